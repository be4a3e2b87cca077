/*
 * Checks fixed-point vector arithmetic and quadratic curve segments against hand-worked points and
 * against the curve formula evaluated in doubles. Small helpers turn doubles into coordinates and
 * curve parameters and build the segments; most tests then walk a table of cases, with a trace
 * naming the one that failed. Distances and tolerances are in raw coordinate steps unless a helper
 * converts them. Tests that depend on angles run once for each trigonometry mode, a shared setting
 * that their fixture saves and restores.
 */
#include "foundation/CurveSeg.h"

#include "foundation/FixPoint.h"
#include "foundation/FixedPoint.h"
#include "foundation/Geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace {

// Coordinates are 16.16 fixed point, so the raw tolerances in the tests are tiny: 127 is about
// 0.002 of a unit, and 384 about 0.006.
constexpr Real kU = 0x10000;   // one unit
constexpr Real kMaxReal = std::numeric_limits<Real>::max();
constexpr Real kMinReal = std::numeric_limits<Real>::min();

// Rounds to the nearest raw step, so P(1, -3) is {65536, -196608}. The values must stay inside
// about -32768..32768, or the cast no longer holds them.
FixPoint P(double x, double y)
{
    return FixPoint{static_cast<Real>(std::llround(x * kU)), static_cast<Real>(std::llround(y * kU))};
}

// Parameters use a finer scale than coordinates: 1.0 is 0x40000000, so T(0.5) is 0x20000000 and
// T(0.25) is 0x10000000.
RealFrac T(double t)
{
    return RealFrac{static_cast<std::int32_t>(std::llround(t * kFracOne.raw))};
}

double Param(RealFrac t)
{
    return t.raw / static_cast<double>(kFracOne.raw);
}

double Radians(Real angle)
{
    return angle / 65536.0;
}

// The distance between two angles around the circle, in Real radians.
std::int64_t AngleGap(Real a, Real b)
{
    // Widened to 64 bits before subtracting, then reduced to less than a turn; the line below
    // takes the shorter way round. Angles one step inside +pi and -pi differ by almost a full turn
    // as numbers, yet come out about two steps apart.
    std::int64_t gap = std::llabs(std::int64_t{a} - b) % kRealTwoPi;
    return std::min<std::int64_t>(gap, kRealTwoPi - gap);
}

double Dist(FixPoint a, FixPoint b)
{
    // Converts before subtracting, so points at opposite ends of the range do not overflow. The
    // result is in raw steps, not units.
    return std::hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y);
}

// The two extra fields get recognisable values before Set is called, so that tests can see them
// survive Set and travel into pieces and offsets. Set classifies the segment, so the result is of
// kind Line when the control point lies close enough to the middle of the chord.
CurveSeg Curve(FixPoint a, FixPoint b, FixPoint c)
{
    CurveSeg s{};
    s.extraLong = 0x12345678;
    s.extraWord = 0x5A5A;
    s.Set(a, b, c);
    return s;
}

CurveSeg Line(FixPoint a, FixPoint b)
{
    CurveSeg s{};
    s.extraLong = 0x12345678;
    s.extraWord = 0x5A5A;
    s.SetLine(a, b);
    return s;
}

// The exact point of the curve at t, in doubles.
FixPoint Exact(const CurveSeg& s, double t)
{
    const double u = 1.0 - t;
    const double x = u * u * s.p0.x + 2 * t * u * s.p1.x + t * t * s.p2.x;
    const double y = u * u * s.p0.y + 2 * t * u * s.p1.y + t * t * s.p2.y;
    return FixPoint{static_cast<Real>(std::llround(x)), static_cast<Real>(std::llround(y))};
}

// Compares the three points only; kind and the extra fields are left for separate checks.
bool SameCurvePoints(const CurveSeg& a, const CurveSeg& b)
{
    return a.p0 == b.p0 && a.p1 == b.p1 && a.p2 == b.p2;
}

// The arch used by many cases: from (0, 0) over the control point (2, 2) to (4, 0).
CurveSeg Arch()
{
    // On this curve x = 4t and y = 4t(1 - t), so its top is (2, 1) at t = 0.5, one unit below the
    // control point. Many expected values below follow from these two formulas.
    return Curve(P(0, 0), P(2, 2), P(4, 0));
}

// FixPoint ---------------------------------------------------------------------------------------

TEST(FixPoint, ArithmeticKeepsTheLow32Bits)
{
    EXPECT_EQ(FixPoint::Add(FixPoint{kMaxReal, -5}, FixPoint{1, 7}), (FixPoint{kMinReal, 2}));
    EXPECT_EQ(FixPoint::Sub(FixPoint{kMinReal, 5}, FixPoint{1, 7}), (FixPoint{kMaxReal, -2}));
    // Halving rounds down before the sum is made: 1 becomes 0 twice, giving 0, and -3 becomes -2
    // twice, giving -4. In return the sum cannot overflow.
    EXPECT_EQ(FixPoint::Mid(FixPoint{1, 1}, FixPoint{1, 1}), (FixPoint{0, 0}))
        << "each value is halved first";
    EXPECT_EQ(FixPoint::Mid(FixPoint{-3, 6}, FixPoint{-3, 10}), (FixPoint{-4, 8}));
    EXPECT_EQ(FixPoint::Mid(FixPoint{kMaxReal, kMinReal}, FixPoint{kMaxReal, kMinReal}),
              (FixPoint{kMaxReal - 1, kMinReal}))
        << "no overflow at the ends of the range";
    EXPECT_EQ(FixPoint::Scale(0x8000, P(1, -3)), P(0.5, -1.5));
    EXPECT_EQ(FixPoint::Scale(0x10000, FixPoint{-3, 3}), (FixPoint{-3, 3}));
    // Scaling and shifting round negative values differently: here -1.5 becomes -1, while the
    // shift by one below takes -5 to -3.
    EXPECT_EQ(FixPoint::Scale(0x8000, FixPoint{-3, 3}), (FixPoint{-1, 1})) << "toward zero";
    EXPECT_EQ(FixPoint::ScaleFrac(RealFrac{0x20000000}, P(3, -5)), P(1.5, -2.5));
    EXPECT_EQ(FixPoint::ScaleFrac(kFracOne, FixPoint{kMinReal, kMaxReal}),
              (FixPoint{kMinReal, kMaxReal}));
    EXPECT_EQ(FixPoint::Shift(FixPoint{-5, 5}, 1), (FixPoint{-3, 2})) << "arithmetic shift";
    EXPECT_EQ(FixPoint::Shift(FixPoint{-5, 5}, 40), (FixPoint{-1, 0})) << "count clamped to 31";
    EXPECT_TRUE(FixPoint::Equal(P(1, 2), P(1, 2)));
    EXPECT_FALSE(FixPoint::Equal(P(1, 2), FixPoint{kU, 2 * kU + 1}));
}

TEST(FixPoint, NearIsStrictAndUsesTheExactDifference)
{
    struct Case {
        FixPoint a;
        FixPoint b;
        Real tol;
        bool near;
    };
    // The tolerance applies to each axis by itself: the first case is about 178 away in a straight
    // line, yet counts as near because both differences are 126. A tolerance of 0 refuses even
    // equal points.
    const Case kCases[] = {
        {FixPoint{0, 0}, FixPoint{126, -126}, 127, true},
        {FixPoint{0, 0}, FixPoint{127, 0}, 127, false},
        {FixPoint{0, 0}, FixPoint{0, -127}, 127, false},
        {FixPoint{5, 5}, FixPoint{5, 5}, 1, true},
        {FixPoint{5, 5}, FixPoint{5, 5}, 0, false},
        // 2^32 - 2 apart: the 32-bit difference would be -2.
        {FixPoint{kMaxReal, 0}, FixPoint{kMinReal + 1, 0}, 127, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y);
        EXPECT_EQ(FixPoint::Near(c.a, c.b, c.tol), c.near);
    }
}

TEST(FixPoint, LengthFollowsTheSquareRoot)
{
    EXPECT_EQ(FixPoint::Length(FixPoint{0, 0x10000}), 0x10000);
    EXPECT_EQ(FixPoint::Length(FixPoint{0, 0}), 0);
    EXPECT_EQ(FixPoint::Length(FixPoint{-0x10000, 0}), 0x10000);
    const FixPoint kVectors[] = {
        P(3, 4),  P(-3, 4), P(1, 1),       P(-7, -0.25),       P(100, 99.9),
        P(1, 0.0078125),    FixPoint{1, 1}, FixPoint{3, 4000}, P(20000, -15000),
    };
    for (const FixPoint v : kVectors) {
        SCOPED_TRACE(testing::Message() << v.x << "," << v.y);
        const double exact = std::hypot(static_cast<double>(v.x), static_cast<double>(v.y));
        // The allowance grows with the length, with two raw steps on top for short vectors. For
        // P(3, 4) the exact length is 327680 and the result may be off by about 15.
        EXPECT_NEAR(FixPoint::Length(v), exact, exact * 4e-5 + 2.0);
    }
    // The true length is 2^31 times the square root of 2, about 3.04 thousand million, which no
    // 32-bit value can hold.
    EXPECT_EQ(FixPoint::Length(FixPoint{kMinReal, kMinReal}), kMaxReal)
        << "a length beyond the Real range saturates";
}

TEST(FixPoint, AnglesAndPolarVectors)
{
    EXPECT_EQ(FixPoint::Angle(FixPoint{0, 0}), 0);
    struct Case {
        FixPoint v;
        double radians;
    };
    // Angles below the x axis are negative: (-1, -1) gives -3/4 pi rather than 5/4 pi. The zero
    // vector, which has no direction, is given the angle 0 above.
    const Case kCases[] = {
        {P(1, 0), 0.0},
        {P(1, 1), std::numbers::pi / 4},
        {P(0, 2), std::numbers::pi / 2},
        {P(-1, -1), -3 * std::numbers::pi / 4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.radians);
        EXPECT_NEAR(Radians(FixPoint::Angle(c.v)), c.radians, 1e-3);
    }
    const FixPoint up = FixPoint::Polar(2 * kU, kRealHalfPi);
    EXPECT_NEAR(up.x, 0, 4);
    EXPECT_NEAR(up.y, 2 * kU, 4);
    const FixPoint diagonal = FixPoint::Polar(kU, -kRealHalfPi / 2);
    EXPECT_NEAR(diagonal.x, kU * std::numbers::sqrt2 / 2, 8);
    EXPECT_NEAR(diagonal.y, -kU * std::numbers::sqrt2 / 2, 8);
}

TEST(FixPoint, LineIntersectMeetsBothLines)
{
    struct Case {
        FixPoint p;
        Real a;
        FixPoint q;
        Real b;
        FixPoint meet;
    };
    // Each line is a point and an angle. The second case runs at 45 degrees from the origin and at
    // 135 degrees from (4, 0), so y = x meets y = 4 - x at (2, 2). The expected points are
    // compared with a margin, since the angles themselves are rounded.
    const Case kCases[] = {
        {P(0, 0), 0, P(3, -2), kRealHalfPi, P(3, 0)},
        {P(0, 0), kRealHalfPi / 2, P(4, 0), kRealHalfPi + kRealHalfPi / 2, P(2, 2)},
        {P(1, 1), kRealPi, P(-5, 7), -kRealHalfPi, P(-5, 1)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.meet.x << "," << c.meet.y);
        const FixPoint meet = FixPoint::LineIntersect(c.p, c.a, c.q, c.b);
        EXPECT_LT(Dist(meet, c.meet), 64.0);
    }
    const FixPoint parallel = FixPoint::LineIntersect(P(1, 2), 0, P(5, 5), 0);
    EXPECT_EQ(parallel, P(1, 2)) << "parallel lines give p";
}

TEST(FixPoint, ProjectParamClampsAndRefusesFarPoints)
{
    struct Case {
        FixPoint p0;
        FixPoint p1;
        FixPoint q;
        Real tol;
        Real param;
    };
    // The answer is the fraction of the way from p0 to p1, so one unit along four is 0x4000. A
    // point beyond the tolerance gives -1.0, which is no fraction and marks the refusal. In the
    // sloped case the point is off by 60 on both axes, about 85 from the line, and projects onto
    // its middle.
    const Case kCases[] = {
        {P(0, 0), P(4, 0), P(1, 0), 127, 0x4000},
        {P(0, 0), P(4, 0), FixPoint{2 * kU, 100}, 127, 0x8000},
        {P(0, 0), P(4, 0), FixPoint{2 * kU, 200}, 127, -kRealOne},
        {P(0, 0), P(4, 0), FixPoint{4 * kU + 50, 0}, 127, kRealOne},   // just past the end
        {P(0, 0), P(4, 0), P(5, 0), 127, -kRealOne},                   // far past the end
        {P(0, 0), P(0, -4), P(0, -3), 127, 0xC000},                    // vertical
        {P(1, 1), P(3, 3), FixPoint{2 * kU - 60, 2 * kU + 60}, 384, 0x8000},
        {P(2, 2), P(2, 2), FixPoint{2 * kU + 10, 2 * kU}, 127, 0},     // zero length
        {P(2, 2), P(2, 2), P(3, 2), 127, -kRealOne},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.q.x << "," << c.q.y << " tol " << c.tol);
        EXPECT_EQ(FixPoint::ProjectParam(c.p0, c.p1, c.q, c.tol), c.param);
    }
}

TEST(FixPoint, ClosestOnSegment)
{
    struct Case {
        FixPoint p0;
        FixPoint p1;
        FixPoint q;
        FixPoint closest;
    };
    // For the sloped line to (4, 4), the point (0, 2) projects to (0 * 4 + 2 * 4) / 32 = 0.25 of
    // the way, which is (1, 1). For (6, 8) the fraction is 56 / 32, past the end, so the end
    // itself is the answer.
    const Case kCases[] = {
        {P(0, 0), P(4, 0), P(1, 3), P(1, 0)},                       // horizontal
        {P(0, 0), P(4, 0), P(-2, 1), P(0, 0)},                      // held to the start
        {P(0, 0), FixPoint{4 * kU, 100}, P(2, 5), FixPoint{2 * kU, 50}},   // nearly horizontal
        {P(1, 0), P(1, 4), P(9, 3), P(1, 3)},                       // vertical
        {P(1, 4), P(1, 0), P(0, 7), P(1, 4)},                       // held to the end
        {P(0, 0), P(4, 4), P(0, 2), P(1, 1)},                       // sloped: the perpendicular
        {P(0, 0), P(4, 4), P(6, 8), P(4, 4)},                       // sloped, held by x
        {P(2, 3), P(2, 3), P(5, 5), P(2, 3)},                       // zero length
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.q.x << "," << c.q.y);
        // Allows one raw step of rounding on each axis, which is a distance of about 1.41.
        EXPECT_LE(Dist(FixPoint::ClosestOnSegment(c.p0, c.p1, c.q), c.closest), 1.5);
    }
}

TEST(FixPoint, TurnAndSegmentsCross)
{
    struct TurnCase {
        FixPoint p;
        FixPoint q;
        FixPoint r;
        int turn;
    };
    // For points in line, the sign tells where r lies: 1 beyond q, -1 behind p, and 0 only from p
    // to q. A zero therefore means that r is on the segment, not merely on the line through it. In
    // the last case the difference between p and q does not fit in 32 bits.
    const TurnCase kTurns[] = {
        {P(0, 0), P(1, 0), P(0.5, 1), 1},          // left
        {P(0, 0), P(1, 0), P(0.5, -1), -1},        // right
        {P(0, 0), P(1, 0), P(2, 0), 1},            // in line, beyond q
        {P(0, 0), P(1, 0), P(0.5, 0), 0},          // in line, between
        {P(0, 0), P(1, 0), P(1, 0), 0},            // at q
        {P(0, 0), P(1, 0), P(-1, 0), -1},          // in line, behind p
        {P(0, 0), P(0, 0), P(0, 0), 0},
        // Vectors far beyond 100.0 are quartered first; the answer stays.
        {P(-30000, -30000), P(30000, 30000), P(0, 1), 1},
        {FixPoint{kMinReal, kMinReal}, FixPoint{kMaxReal, kMaxReal}, P(0, -1), -1},
    };
    for (const TurnCase& c : kTurns) {
        SCOPED_TRACE(testing::Message() << c.r.x << "," << c.r.y);
        EXPECT_EQ(FixPoint::Turn(c.p, c.q, c.r), c.turn);
    }

    struct CrossCase {
        FixPoint p;
        FixPoint q;
        FixPoint r;
        FixPoint s;
        bool cross;
    };
    // Touching counts as crossing, and so does overlapping along one line. The last pair has an
    // intersection only where the two lines are extended, which does not count.
    const CrossCase kCrosses[] = {
        {P(0, 0), P(2, 2), P(0, 2), P(2, 0), true},     // an X
        {P(0, 0), P(2, 0), P(1, 0), P(1, 3), true},     // touching (a T)
        {P(0, 0), P(2, 0), P(0, 1), P(2, 1), false},    // parallel
        {P(0, 0), P(2, 0), P(1, 0), P(3, 0), true},     // in line, overlapping
        {P(0, 0), P(2, 0), P(3, 0), P(4, 0), false},    // in line, apart
        {P(0, 0), P(2, 2), P(3, 0), P(2, 1), false},    // would cross only if extended
    };
    for (const CrossCase& c : kCrosses) {
        SCOPED_TRACE(testing::Message() << c.r.x << "," << c.r.y << " " << c.s.x << "," << c.s.y);
        EXPECT_EQ(FixPoint::SegmentsCross(c.p, c.q, c.r, c.s), c.cross);
    }
}

// Classification, bounds and evaluation ------------------------------------------------------------

TEST(CurveSeg, ClassifiesByTheControlPointsDistanceFromTheChordMiddle)
{
    struct Case {
        Real dx;
        Real dy;
        bool line;
    };
    // The limit is below 127 on each axis separately, so an offset of (126, 126) is still a line
    // although it is about 178 away, while (127, 0) is a curve.
    const Case kCases[] = {
        {0, 0, true},    {100, 0, true},   {0, -100, true}, {126, 126, true},
        {127, 0, false}, {0, 200, false},  {200, 0, false}, {-200, -200, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        CurveSeg s{};
        s.kind = CurveSegKind::Unclassified;
        s.p0 = P(0, 0);
        s.p2 = P(4, 0);
        s.p1 = FixPoint{2 * kU + c.dx, c.dy};
        EXPECT_EQ(s.Classify(), c.line);
        EXPECT_EQ(s.kind, c.line ? CurveSegKind::Line : CurveSegKind::Curve);
        // Set must reach the same kind as the explicit call, because other tests build their
        // segments through it.
        CurveSeg set{};
        set.Set(s.p0, s.p1, s.p2);
        EXPECT_EQ(set.kind, s.kind);
    }
}

TEST(CurveSeg, SetLineAndStraighten)
{
    // The exact middle is (3, 5), but each coordinate is halved before adding: 0 + 2 and 0 + 4.
    const CurveSeg line = Line(FixPoint{1, 1}, FixPoint{5, 9});
    EXPECT_EQ(line.kind, CurveSegKind::Line);
    EXPECT_EQ(line.p1, (FixPoint{2, 4})) << "FixPoint::Mid, halving first";

    struct Case {
        FixPoint control;
        bool straightened;
    };
    // All five controls lie far from the middle of the chord, so they start as curves. Straighten
    // looks at the distance from the chord itself: 100 and 126 become lines, and 200 does not. A
    // control at (6, 0) is no distance from the extended chord but lies past its end, so the curve
    // doubles back and has to stay a curve.
    const Case kCases[] = {
        {FixPoint{kU, 100}, true},            // 100 off the chord, far from its middle
        {FixPoint{3 * kU, -126}, true},
        {FixPoint{kU, 200}, false},
        {P(6, 0), false},                      // in line with the chord, beyond its end
        {P(2, 1), false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.control.x << "," << c.control.y);
        CurveSeg s = Curve(P(0, 0), c.control, P(4, 0));
        const CurveSeg before = s;
        s.Straighten();
        if (c.straightened) {
            EXPECT_EQ(s.kind, CurveSegKind::Line);
            // The control point is moved to the middle of the chord, where a line keeps it.
            EXPECT_EQ(s.p1, P(2, 0));
        } else {
            EXPECT_TRUE(SameCurvePoints(s, before));
            EXPECT_EQ(s.kind, before.kind);
        }
    }
}

TEST(CurveSeg, OperationsClassifyASegmentOfUnknownKindFirst)
{
    CurveSeg s{};
    s.kind = CurveSegKind::Unclassified;
    s.p0 = P(0, 0);
    // 100 steps off the middle of the chord, so classification must find a line. The kind is also
    // stored in the segment being split, which is why these operations may change the object they
    // are called on.
    s.p1 = FixPoint{2 * kU, 100};
    s.p2 = P(4, 0);
    CurveSeg first;
    CurveSeg second;
    s.SplitAt(T(0.5), first, second);
    EXPECT_EQ(s.kind, CurveSegKind::Line);
    EXPECT_EQ(first.kind, CurveSegKind::Line);
    EXPECT_EQ(second.kind, CurveSegKind::Line);

    CurveSeg odd{};
    odd.kind = static_cast<CurveSegKind>(7);
    odd.p0 = P(0, 0);
    odd.p1 = P(2, 2);
    odd.p2 = P(4, 0);
    EXPECT_EQ(odd.NearestParam(P(0, 0)).raw, 0);
    EXPECT_EQ(odd.kind, CurveSegKind::Curve) << "a kind that is neither is classified too";
}

TEST(CurveSeg, BoundsHoldTheCurveExactly)
{
    struct Case {
        CurveSeg s;
        LongRect bounds;
    };
    // The hook has x = 12t - 8t^2, largest at t = 0.75 where it is 9 - 4.5 = 4.5, and y = -8t(1 -
    // t), lowest at -2 half-way. The rectangles give left, top, right, bottom, with top as the
    // smaller y.
    const Case kCases[] = {
        // Control point between the ends on both axes: the ends alone.
        {Curve(P(0, 0), P(1, 3), P(4, 4)), LongRect{0, 0, 4 * kU, 4 * kU}},
        // Above both ends: the top of the arch is at y = 1.
        {Arch(), LongRect{0, 0, 4 * kU, kU}},
        // Below both ends, and beyond the end on x: a hook.
        {Curve(P(0, 0), P(6, -4), P(4, 0)), LongRect{0, -2 * kU, static_cast<Real>(4.5 * kU), 0}},
        {Line(P(3, -1), P(-2, 5)), LongRect{-2 * kU, -kU, 3 * kU, 5 * kU}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.s.p1.x << "," << c.s.p1.y);
        const LongRect b = c.s.Bounds();
        EXPECT_NEAR(b.left, c.bounds.left, 1);
        EXPECT_NEAR(b.top, c.bounds.top, 1);
        EXPECT_NEAR(b.right, c.bounds.right, 1);
        EXPECT_NEAR(b.bottom, c.bounds.bottom, 1);
        // Samples 65 points along the segment, so that a rectangle with plausible edges still
        // fails if the curve leaves it anywhere. One step of slack covers the rounding.
        for (int i = 0; i <= 64; ++i) {
            const FixPoint p = Exact(c.s, i / 64.0);
            EXPECT_TRUE(p.x >= b.left - 1 && p.x <= b.right + 1 && p.y >= b.top - 1 &&
                        p.y <= b.bottom + 1)
                << "t = " << i << "/64";
        }
        // This is the rectangle round all three points, control point included, so it can be
        // larger than the curve needs: for the arch it reaches y = 2, while Bounds stops at 1.
        const LongRect poly = c.s.PolyBounds();
        EXPECT_EQ(poly.left, std::min({c.s.p0.x, c.s.p1.x, c.s.p2.x}));
        EXPECT_EQ(poly.bottom, std::max({c.s.p0.y, c.s.p1.y, c.s.p2.y}));
    }
}

TEST(CurveSeg, MeasuresAtTheEndsOfTheRangeStayExact)
{
    // Neither the square of the control offset nor the chord fits in 32 bits here.
    const CurveSeg wide = Curve(FixPoint{kMinReal, 0}, FixPoint{kMaxReal, 0}, FixPoint{kMinReal, 0});
    const LongRect b = wide.Bounds();
    EXPECT_EQ(b.left, kMinReal);
    // The curve is farthest right at t = 0.5, where x is a quarter of each end plus half the
    // control: (minimum + maximum) / 2 = -0.5, rounded down to -1.
    EXPECT_EQ(b.right, -1) << "the curve turns back half-way";
    const CurveSeg across = Line(FixPoint{kMinReal, kMinReal}, FixPoint{kMaxReal, kMaxReal});
    EXPECT_EQ(across.ChordLength(), kMaxReal) << "saturates instead of wrapping";
    // The longer side plus half the shorter, 4 + 3 / 2 = 5.5, where the true length is 5. Callers
    // get an estimate here, not a distance to compare exactly.
    EXPECT_EQ(Line(P(0, 0), P(3, 4)).ChordLength(), static_cast<Real>(5.5 * kU))
        << "the octagonal estimate";
    CurveSeg first;
    CurveSeg second;
    // SplitAt may classify the segment it is called on, so the constant one is copied first.
    CurveSeg copy = across;
    copy.SplitAt(T(0.5), first, second);
    EXPECT_LE(std::llabs(first.p2.x), 1);
    EXPECT_LE(std::llabs(first.p2.y), 1);
}

TEST(CurveSeg, PointAtAndMidPoint)
{
    const CurveSeg s = Curve(P(1, -3), P(7, 5), P(-2, 4));
    EXPECT_EQ(s.PointAt(RealFrac{0}), s.p0);
    EXPECT_EQ(s.PointAt(kFracOne), s.p2);
    // A caller that passes on a failed search without checking it gets the start point, not an
    // error.
    EXPECT_EQ(s.PointAt(kNoCurveParam), s.p0) << "outside 0..1.0: the nearer end";
    EXPECT_EQ(s.PointAt(RealFrac{std::numeric_limits<std::int32_t>::max()}), s.p2);
    for (const double t : {0.1, 0.25, 0.5, 0.8, 0.999}) {
        SCOPED_TRACE(t);
        EXPECT_LE(Dist(s.PointAt(T(t)), Exact(s, t)), 3.0);
    }
    EXPECT_LE(Dist(s.MidPoint(), s.PointAt(T(0.5))), 2.0);
    EXPECT_EQ(Arch().MidPoint(), P(2, 1));
}

// Runs the body with the table trigonometry and with the C library's, which the program
// switches to at start-up, and restores the mode.
class BothTrigonometries : public testing::TestWithParam<std::int16_t> {
protected:
    void SetUp() override
    {
        // Read before the switch below changes it. The mode is shared by the whole program, so
        // without the restore in TearDown every later test would run in the last mode chosen here.
        m_savedMode = TrigMode();
        _FPTrigInit(GetParam());
    }
    void TearDown() override { _FPTrigInit(m_savedMode); }

private:
    std::uint8_t m_savedMode = 0;
};

INSTANTIATE_TEST_SUITE_P(CurveSeg, BothTrigonometries, testing::Values(0, 1));

TEST_P(BothTrigonometries, TangentRunsForwardAtBothEnds)
{
    // A line has one direction; its two ends must agree on it, including lines running left,
    // where the angle wraps at pi. The end's direction is the reversed handle's plus pi: with
    // the tables that is within one unit, with the C library the program's pi (0.6 units
    // above the library's) and the library's truncation add one more.
    const std::int64_t tolerance = GetParam() == 0 ? 1 : 2;
    // The third end is only 66 steps below the axis and the fourth lies right on it, so their
    // angles sit at the wrap between +pi and -pi. AngleGap is needed there because a plain
    // difference would be close to a full turn.
    const FixPoint kEnds[] = {P(3, 1), P(-3, 1), P(-3, -0.001), P(-3, 0), P(0, -2), P(1e-3, 5)};
    for (const FixPoint end : kEnds) {
        SCOPED_TRACE(testing::Message() << end.x << "," << end.y);
        CurveSeg line = Line(P(0, 0), end);
        EXPECT_LE(AngleGap(line.TangentAt(RealFrac{0}), line.TangentAt(kFracOne)), tolerance);
        EXPECT_LE(AngleGap(line.TangentAt(T(0.3)), line.TangentAt(RealFrac{0})), 2);
    }

    struct Case {
        double t;
        double radians;
    };
    // The arch has the derivative (4, 4 - 8t). At t = 0.25 that is (4, 2), a slope of 0.5, and at
    // the top it is level.
    const Case kCases[] = {
        {0.0, std::numbers::pi / 4}, {0.25, std::atan2(0.5, 1.0)}, {0.5, 0.0},
        {0.75, std::atan2(-0.5, 1.0)}, {1.0, -std::numbers::pi / 4},
    };
    CurveSeg arch = Arch();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(Radians(arch.TangentAt(T(c.t))), c.radians, 2e-3);
    }

    // A control handle shorter than 64 gives way to the chord.
    CurveSeg shortStart = Curve(P(0, 0), FixPoint{0, 63}, P(4, 0));
    EXPECT_NEAR(shortStart.TangentAt(RealFrac{0}), 0, 1);
    CurveSeg shortEnd = Curve(P(0, 0), FixPoint{4 * kU - 40, 40}, P(4, 0));
    EXPECT_LE(AngleGap(shortEnd.TangentAt(kFracOne), 0), 1);
    CurveSeg dot = Curve(P(1, 1), P(1, 1), P(1, 1));
    EXPECT_EQ(dot.TangentAt(RealFrac{0}), 0);
    // A single point has no direction, and its two ends disagree: the end takes the angle of the
    // reversed handle, 0, and adds pi.
    EXPECT_EQ(dot.TangentAt(kFracOne), kRealPi);
}

// Splitting -------------------------------------------------------------------------------------

TEST(CurveSeg, SplitsACurve)
{
    CurveSeg s = Curve(FixPoint{0, 0}, FixPoint{0x20000, 0x20000}, FixPoint{0x40000, 0});
    CurveSeg first;
    CurveSeg second;
    s.SplitAt(T(0.5), first, second);
    // Splitting in the middle averages neighbouring points: the controls become (1, 1) and (3, 1),
    // and their average (2, 1) is where the pieces join. All the raw values are even, so halving
    // loses nothing and the comparison can be exact.
    EXPECT_EQ(first.p2, (FixPoint{0x20000, 0x10000}));
    EXPECT_EQ(second.p0, first.p2);
    EXPECT_EQ(first.p0, s.p0);
    EXPECT_EQ(first.p1, (FixPoint{0x10000, 0x10000}));
    EXPECT_EQ(second.p1, (FixPoint{0x30000, 0x10000}));
    EXPECT_EQ(second.p2, s.p2);
    EXPECT_EQ(first.kind, CurveSegKind::Curve);
    EXPECT_EQ(second.extraLong, 0x12345678) << "the caller's values travel with the pieces";
    EXPECT_EQ(second.extraWord, 0x5A5A);

    CurveSeg halfA;
    CurveSeg halfB;
    s.SplitHalf(halfA, halfB);
    EXPECT_TRUE(SameCurvePoints(halfA, first));
    EXPECT_TRUE(SameCurvePoints(halfB, second));

    // The pieces at any t trace the curve they came from.
    CurveSeg w = Curve(P(1, -3), P(7, 5), P(-2, 4));
    // The parameter u of the first piece corresponds to u * t on the whole curve, and that of the
    // second to t + u(1 - t). Splitting at 0 or 1.0 shrinks one piece to a point, which must still
    // satisfy both.
    for (const double t : {0.0, 0.1, 0.37, 0.9, 1.0}) {
        SCOPED_TRACE(t);
        w.SplitAt(T(t), first, second);
        EXPECT_EQ(first.p2, second.p0);
        for (const double u : {0.25, 0.5, 0.75}) {
            EXPECT_LE(Dist(first.PointAt(T(u)), Exact(w, u * t)), 4.0);
            EXPECT_LE(Dist(second.PointAt(T(u)), Exact(w, t + u * (1 - t))), 4.0);
        }
    }

    // The outputs may be the segment itself.
    CurveSeg self = s;
    CurveSeg rest;
    // The source is overwritten by its own first piece, so the second must not be worked out from
    // points already replaced. The SplitHalf call below puts the source in the other output
    // position.
    self.SplitAt(T(0.5), self, rest);
    EXPECT_TRUE(SameCurvePoints(self, halfA));
    EXPECT_TRUE(SameCurvePoints(rest, halfB));
    self = s;
    self.SplitHalf(rest, self);
    EXPECT_TRUE(SameCurvePoints(rest, halfA));
    EXPECT_TRUE(SameCurvePoints(self, halfB));
}

TEST(CurveSeg, SplitsALine)
{
    struct Case {
        FixPoint a;
        FixPoint b;
        double t;
        FixPoint split;
        FixPoint firstControl;
        FixPoint secondControl;
    };
    // In the first case x is 65537, and halving it twice would give 65536. In the second, the
    // first control's x is made from -3 halved to -2 and 2 * 65536 - 3 halved to 65534, which
    // together give 65532.
    const Case kCases[] = {
        // Vertical at an odd x: x stays exact, where a midpoint would lose its last bit.
        {FixPoint{kU + 1, 0}, FixPoint{kU + 1, 4 * kU}, 0.25, FixPoint{kU + 1, kU},
         FixPoint{kU + 1, kU / 2}, FixPoint{kU + 1, static_cast<Real>(2.5 * kU)}},
        // Horizontal at an odd y: y stays exact; the moving x is halved as midpoints are.
        {FixPoint{-3, -5}, FixPoint{4 * kU - 3, -5}, 0.5, FixPoint{2 * kU - 3, -5},
         FixPoint{kU - 4, -5}, FixPoint{3 * kU - 4, -5}},
        {P(0, 0), P(4, -8), 0.75, P(3, -6), P(1.5, -3), P(3.5, -7)},
        {P(2, 2), P(2, 2), 0.5, P(2, 2), P(2, 2), P(2, 2)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.split.x << "," << c.split.y);
        CurveSeg line = Line(c.a, c.b);
        CurveSeg first;
        CurveSeg second;
        line.SplitAt(T(c.t), first, second);
        EXPECT_EQ(first.p0, c.a);
        EXPECT_EQ(first.p2, c.split);
        EXPECT_EQ(second.p0, c.split);
        EXPECT_EQ(second.p2, c.b);
        EXPECT_EQ(first.p1, c.firstControl);
        EXPECT_EQ(second.p1, c.secondControl);
        EXPECT_EQ(first.kind, CurveSegKind::Line);
        EXPECT_EQ(second.kind, CurveSegKind::Line);
    }
}

TEST(CurveSeg, PiecesBetweenTwoParameters)
{
    CurveSeg s = Curve(P(1, -3), P(7, 5), P(-2, 4));
    struct Case {
        double t1;
        double t2;
    };
    // The parameters may come in either order and may be equal, in which case the piece between
    // shrinks to a point. The checks sort them first, since the pieces come out in curve order
    // whichever way they were asked for.
    const Case kCases[] = {{0.25, 0.75}, {0.75, 0.25}, {0.0, 0.5}, {0.5, 1.0}, {0.0, 1.0},
                           {0.4, 0.4}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.t1 << ".." << c.t2);
        CurveSeg before;
        CurveSeg between;
        CurveSeg after;
        s.Piece(T(c.t1), T(c.t2), before, between, after);
        const double low = std::min(c.t1, c.t2);
        const double high = std::max(c.t1, c.t2);
        EXPECT_EQ(before.p0, s.p0);
        EXPECT_EQ(after.p2, s.p2);
        // Neighbouring pieces must share their joint exactly; only its place on the curve has a
        // margin. A gap of a single step would leave the outline open.
        EXPECT_EQ(before.p2, between.p0);
        EXPECT_EQ(between.p2, after.p0);
        EXPECT_LE(Dist(between.p0, Exact(s, low)), 4.0);
        // The second split is found by searching for the point, to within the search's
        // margin of 16 plus its smallest piece.
        EXPECT_LE(Dist(between.p2, Exact(s, high)), 32.0);
        EXPECT_LE(Dist(between.PointAt(T(0.5)), Exact(s, (low + high) / 2)), 32.0);
        for (const CurveSeg* piece : {&before, &between, &after})
            EXPECT_EQ(piece->kind, CurveSegKind::Curve) << "every piece takes the segment's kind";
        if (low == 0.0) {
            EXPECT_EQ(before.p1, s.p0);
            EXPECT_EQ(before.p2, s.p0) << "the piece before 0 is the start point";
        }
        if (high == 1.0) {
            EXPECT_EQ(after.p0, s.p2);
            EXPECT_EQ(after.p1, s.p2) << "the piece after 1.0 is the end point";
        }
    }

    CurveSeg line = Line(P(0, 0), P(8, 4));
    CurveSeg before;
    CurveSeg between;
    CurveSeg after;
    line.Piece(T(0.25), T(0.5), before, between, after);
    EXPECT_LE(Dist(between.p0, P(2, 1)), 2.0);
    EXPECT_LE(Dist(between.p2, P(4, 2)), 2.0);
    EXPECT_EQ(between.kind, CurveSegKind::Line);
}

TEST(CurveSeg, ReverseAndCoincide)
{
    CurveSeg s = Curve(P(1, -3), P(7, 5), P(-2, 4));
    CurveSeg r = s;
    // Only the ends change places: the same three points trace the same curve backwards, so
    // neither the control point nor the kind has to change.
    r.Reverse();
    EXPECT_EQ(r.p0, s.p2);
    EXPECT_EQ(r.p1, s.p1);
    EXPECT_EQ(r.p2, s.p0);
    EXPECT_EQ(r.kind, CurveSegKind::Curve);
    CurveSeg line = Line(P(0, 0), P(1, 1));
    line.Reverse();
    EXPECT_EQ(line.kind, CurveSegKind::Line);

    // Copies the curve with its start shifted along x and its control shifted along y, so that
    // each case breaks one condition at a time.
    const auto moved = [&](Real dx, Real dy1) {
        CurveSeg m = s;
        m.p0.x += dx;
        m.p1.y += dy1;
        return m;
    };
    struct Case {
        CurveSeg b;
        Real tol;
        bool coincide;
    };
    // The tolerance is strict, so 383 passes against 384 and 384 does not. The reversed curve
    // coincides even with a tolerance of 1, so a caller learns nothing about direction from the
    // answer.
    const Case kCases[] = {
        {s, 1, true},
        {r, 1, true},                    // reversed
        {moved(383, 0), 384, true},
        {moved(384, 0), 384, false},     // an end too far
        {moved(0, -383), 384, true},
        {moved(0, 400), 384, false},     // control point too far
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.b.p0.x << " " << c.b.p1.y);
        EXPECT_EQ(CurveSeg::Coincide(s, c.b, c.tol), c.coincide);
    }
}

// Offsetting ------------------------------------------------------------------------------------

TEST_P(BothTrigonometries, OffsetsALineToItsLeft)
{
    struct Case {
        FixPoint a;
        FixPoint b;
        Real d;
        FixPoint shift;
    };
    // Positive distances go to the left of the running direction, and negative ones to the right.
    // For the line at 45 degrees, moving by 2 splits evenly over the axes into (-1.41, 1.41).
    const Case kCases[] = {
        {P(0, 0), P(4, 0), kU, P(0, 1)},
        {P(0, 0), P(4, 0), -kU, P(0, -1)},
        {P(2, 4), P(2, 1), kU / 2, P(0.5, 0)},       // running down: left is +x
        {P(0, 0), P(3, 3), 2 * kU, P(-std::numbers::sqrt2, std::numbers::sqrt2)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.b.x << "," << c.b.y << " by " << c.d);
        CurveSeg line = Line(c.a, c.b);
        const CurveSeg o = line.Offset(c.d);
        EXPECT_EQ(o.kind, CurveSegKind::Line);
        EXPECT_LE(Dist(o.p0, FixPoint::Add(c.a, c.shift)), 8.0);
        EXPECT_LE(Dist(o.p2, FixPoint::Add(c.b, c.shift)), 8.0);
        // The control point is made anew from the moved ends, so it matches exactly, whereas the
        // ends carry the rounding of the angle and need a margin.
        EXPECT_EQ(o.p1, FixPoint::Mid(o.p0, o.p2));
        EXPECT_EQ(o.extraLong, 0x12345678);
    }
}

TEST_P(BothTrigonometries, OffsetsACurveAlongItsEndNormals)
{
    // The arch's end tangents run at +45 and -45 degrees, so its ends move along the normals
    // at 135 and 45 degrees, and the offset control point sits on the axis of symmetry where
    // the offset tangents meet: sqrt(2) * d above the old one.
    CurveSeg arch = Arch();
    const double d = 0.5;
    const CurveSeg o = arch.Offset(static_cast<Real>(d * kU));
    // With d = 0.5 each end moves by about 0.354 on both axes, so the start goes to (-0.354,
    // 0.354). The control point rises by 0.707 to (2, 2.707).
    const double h = d / std::numbers::sqrt2;
    EXPECT_EQ(o.kind, CurveSegKind::Curve);
    EXPECT_LE(Dist(o.p0, P(-h, h)), 16.0);
    EXPECT_LE(Dist(o.p2, P(4 + h, h)), 16.0);
    EXPECT_LE(Dist(o.p1, P(2, 2 + d * std::numbers::sqrt2)), 64.0);
    EXPECT_EQ(o.extraWord, 0x5A5A);

    // Inwards by more than the arch can take, the offset end handles would cross: a line.
    const CurveSeg inward = arch.Offset(-3 * kU);
    EXPECT_EQ(inward.kind, CurveSegKind::Line);
    // g is about 2.12, so the start lands at x = 2.12 and the end at x = 1.88: the two ends have
    // passed each other, and no curve bending the same way can join them.
    const double g = 3 / std::numbers::sqrt2;
    EXPECT_LE(Dist(inward.p0, P(g, -g)), 16.0);
    EXPECT_LE(Dist(inward.p2, P(4 - g, -g)), 16.0);

    // A curve whose control point lies in line with its ends (it doubles back over its own
    // chord) has no offset curve: the line between the offset ends.
    CurveSeg hook = Curve(P(0, 0), P(6, 0), P(4, 0));
    ASSERT_EQ(hook.kind, CurveSegKind::Curve);
    const CurveSeg straight = hook.Offset(kU);
    EXPECT_EQ(straight.kind, CurveSegKind::Line);
    EXPECT_LE(Dist(straight.p0, P(0, 1)), 8.0);
}

// Searches --------------------------------------------------------------------------------------

TEST(CurveSeg, HitTest)
{
    const CurveSeg arch = Arch();
    struct Case {
        FixPoint p;
        Real d;
        bool hit;
    };
    // The point (2, 0) is one unit below the top of the arch, so it misses with a distance of half
    // a unit and hits with three. With a distance of 0 only a point right on the curve counts.
    const Case kCases[] = {
        {Exact(arch, 0.3), 64, true},
        {Exact(arch, 0.5), 0, true},                          // exactly on it
        {FixPoint::Add(Exact(arch, 0.5), FixPoint{0, 30}), 64, true},      // within d / 2
        {FixPoint::Add(Exact(arch, 0.5), FixPoint{0, 400}), 64, false},
        {P(2, 2), 64, false},                                 // the control point is off the curve
        {P(2, 0), kU / 2, false},                             // under the arch
        {P(2, 0), 3 * kU, true},                              // a generous distance
        {P(5, 0), 64, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << " d " << c.d);
        EXPECT_EQ(arch.HitTest(c.p, c.d), c.hit);
    }
    // All three points are equal, so there is no length to search along; the point itself still
    // hits, and one a unit away does not.
    const CurveSeg dot = Curve(P(1, 1), P(1, 1), P(1, 1));
    EXPECT_TRUE(dot.HitTest(P(1, 1), 0));
    EXPECT_FALSE(dot.HitTest(P(1, 2), 64));
}

TEST(CurveSeg, ParamOfAPointOnTheSegment)
{
    CurveSeg line = Line(P(0, 0), P(6, 8));
    EXPECT_EQ(line.ParamOf(P(3, 4)).raw, 0x20000000);
    EXPECT_NEAR(Param(line.ParamOf(P(1.5, 2))), 0.25, 1e-5);
    // This point is twice as far as the end, and the answer is held to 1.0. For a line, then, a
    // result of 1.0 does not prove that the point is at the end; the curve below reports a far
    // point as not found.
    EXPECT_EQ(line.ParamOf(P(12, 16)), kFracOne) << "capped at 1.0";
    CurveSeg dotLine = Line(P(1, 1), P(1, 1));
    // With no length to divide by, the start is the answer.
    EXPECT_EQ(dotLine.ParamOf(P(1, 1)).raw, 0);

    CurveSeg s = Curve(P(1, -3), P(7, 5), P(-2, 4));
    for (const double t : {0.0, 0.05, 0.3, 0.5, 0.77, 1.0}) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(Param(s.ParamOf(Exact(s, t))), t, 1e-4);
    }
    EXPECT_EQ(s.ParamOf(P(20, 20)), kNoCurveParam);
}

TEST(CurveSeg, NearestParamOfALine)
{
    CurveSeg line = Line(P(0, 0), P(4, 0));
    struct Case {
        FixPoint p;
        RealFrac t;
    };
    // Points are accepted up to a margin of about 384 on either side, so -383 passes and 400 does
    // not. A point 100 before the start is held to 0, while one a whole unit past the end is
    // refused.
    const Case kCases[] = {
        {FixPoint{2 * kU, 300}, T(0.5)},
        {FixPoint{2 * kU, -383}, T(0.5)},
        {FixPoint{2 * kU, 400}, kNoCurveParam},
        {FixPoint{-100, 0}, RealFrac{0}},
        {P(4, 0), kFracOne},
        {P(5, 0), kNoCurveParam},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        EXPECT_EQ(line.NearestParam(c.p), c.t);
    }
}

TEST(CurveSeg, NearestParamOfACurveFindsEveryPointOnIt)
{
    // The ends answer exactly.
    CurveSeg s = Curve(P(1, -3), P(7, 5), P(-2, 4));
    // Close to an end the answer must be exactly 0 or 1.0, not merely near it, so these compare
    // raw values without a margin.
    EXPECT_EQ(s.NearestParam(FixPoint::Add(s.p0, FixPoint{100, -100})).raw, 0);
    EXPECT_EQ(s.NearestParam(FixPoint::Add(s.p2, FixPoint{-126, 0})), kFracOne);
    // A point of the curve, anywhere along it, is on the curve.
    for (const double t : {0.01, 0.2, 0.5, 0.63, 0.9, 0.99}) {
        SCOPED_TRACE(t);
        const RealFrac found = s.NearestParam(Exact(s, t));
        ASSERT_GE(found.raw, 0);
        // Compares places rather than parameters: the search may settle on a slightly different
        // parameter, and what counts is that it leads back to within 64 steps of the point.
        EXPECT_LE(Dist(s.PointAt(found), Exact(s, t)), 64.0);
    }
    // Off the curve by more than 384 is not on it.
    CurveSeg arch = Arch();
    EXPECT_EQ(arch.NearestParam(FixPoint::Add(Exact(arch, 0.5), FixPoint{0, 1000})), kNoCurveParam);
    // The control point is a full unit above the top of the arch, far outside the search margin.
    EXPECT_EQ(arch.NearestParam(P(2, 2)), kNoCurveParam);
}

// Crossings -------------------------------------------------------------------------------------

struct ExpectedCrossing {
    // The parameter on the first segment, with the one on the second below it; swapping the
    // segments swaps the two.
    double t1;
    double t2;
};

struct IntersectCase {
    const char* name;
    CurveSeg a;
    CurveSeg b;
    std::vector<ExpectedCrossing> crossings;
    // Holds for every crossing of the case, and is true where the segments share a stretch. The
    // listed crossings are then the two ends of that stretch.
    bool coincident;
};

std::vector<IntersectCase> IntersectCases()
{
    const CurveSeg arch = Arch();
    CurveSeg unused;
    CurveSeg middle;
    CurveSeg archCopy = arch;
    // Piece is called on a copy because the arch is constant. The outer pieces both go into the
    // same variable, since only the middle one is used.
    archCopy.Piece(T(0.25), T(0.75), unused, middle, unused);
    CurveSeg reversedArch = arch;
    reversedArch.Reverse();
    // y = x^2 - 2 for x in -2.5..2.5, and its mirror x = y^2 - 2: they cross four times, at
    // (2, 2), (-1, -1), and ((-1 +- sqrt 5) / 2, (-1 -+ sqrt 5) / 2).
    const CurveSeg upward = Curve(P(-2.5, 4.25), P(0, -8.25), P(2.5, 4.25));
    const CurveSeg sideways = Curve(P(4.25, -2.5), P(-8.25, 0), P(4.25, 2.5));
    const double r = (std::sqrt(5.0) - 1) / 2;
    // The line at y = 0.5 meets the arch where 4t(1 - t) = 0.5, at t = 0.146 and 0.854, so x is
    // 0.586 and 3.414. The line starts at -1 and is 6 long, which makes its own parameters (x + 1)
    // / 6, or 0.264 and 0.736.
    return {
        {"crossing lines", Line(FixPoint{0, 0}, FixPoint{0x20000, 0x20000}),
         Line(FixPoint{0, 0x20000}, FixPoint{0x20000, 0}), {{0.5, 0.5}}, false},
        {"parallel lines", Line(P(0, 0), P(4, 0)), Line(P(0, 1), P(4, 1)), {}, false},
        {"lines apart", Line(P(0, 0), P(1, 1)), Line(P(3, 0), P(2, 1)), {}, false},
        {"a line ending on another", Line(P(0, 0), P(4, 0)), Line(P(1, 0), P(1, 3)),
         {{0.25, 0.0}}, false},
        {"lines sharing an end", Line(P(0, 0), P(4, 0)), Line(P(4, 0), P(4, 3)),
         {{1.0, 0.0}}, false},
        {"overlapping lines", Line(P(0, 0), P(4, 0)), Line(P(2, 0), P(6, 0)),
         {{0.5, 0.0}, {1.0, 0.5}}, true},
        {"identical curves", arch, arch, {{0.0, 0.0}, {1.0, 1.0}}, true},
        {"a curve and its reverse", arch, reversedArch, {{0.0, 1.0}, {1.0, 0.0}}, true},
        {"a curve and a piece of it", arch, middle, {{0.25, 0.0}, {0.75, 1.0}}, true},
        {"a line through an arch", Line(P(-1, 0.5), P(5, 0.5)), arch,
         {{(2 - std::sqrt(2.0)) / 6 + 1.0 / 6, 0.5 - std::sqrt(2.0) / 4},
          {(2 + std::sqrt(2.0)) / 6 + 1.0 / 6, 0.5 + std::sqrt(2.0) / 4}},
         false},
        {"an arch and a line through it", arch, Line(P(-1, 0.5), P(5, 0.5)),
         {{0.5 - std::sqrt(2.0) / 4, (2 - std::sqrt(2.0)) / 6 + 1.0 / 6},
          {0.5 + std::sqrt(2.0) / 4, (2 + std::sqrt(2.0)) / 6 + 1.0 / 6}},
         false},
        {"an arch above a line", arch, Line(P(0, 2), P(4, 2)), {}, false},
        {"two parabolas crossing four times", upward, sideways,
         {{0.9, 0.9}, {0.3, 0.3}, {(r + 2.5) / 5, (-r - 1 + 2.5) / 5},
          {(-r - 1 + 2.5) / 5, (r + 2.5) / 5}},
         false},
    };
}

TEST(CurveSeg, IntersectFindsEveryCrossingOnce)
{
    for (const IntersectCase& c : IntersectCases()) {
        SCOPED_TRACE(c.name);
        CrossingList list;
        // A wrong starting count shows that Intersect sets the count itself instead of adding to
        // what it finds there.
        list.count = 99;
        CurveSeg::Intersect(c.a, c.b, list);
        // Stops this test on a mismatch, because the searches below read as many entries as the
        // list claims. Equal counts, together with a match for each expected crossing, also rule
        // out duplicates.
        ASSERT_EQ(list.count, static_cast<std::int16_t>(c.crossings.size()));
        for (const ExpectedCrossing& e : c.crossings) {
            // Searches the whole list, so the order in which crossings are reported is left open.
            // Both parameters must match within 0.002.
            const auto match = std::find_if(
                list.crossings, list.crossings + list.count, [&](const Crossing& found) {
                    return std::abs(Param(found.t1) - e.t1) < 2e-3 &&
                           std::abs(Param(found.t2) - e.t2) < 2e-3;
                });
            EXPECT_NE(match, list.crossings + list.count) << "no crossing at " << e.t1 << ", " << e.t2;
        }
        for (int i = 0; i < list.count; ++i) {
            const Crossing& found = list.crossings[i];
            EXPECT_EQ(found.coincident, c.coincident);
            // Each crossing is checked on the segments themselves, so a pair of parameters that is
            // close to the expected one but leads to two different places still fails.
            EXPECT_LE(Dist(c.a.PointAt(found.t1), c.b.PointAt(found.t2)), 2.0 * kIntersectFlatness)
                << "crossing " << i << " lies on both";
        }
    }
}

TEST(CurveSeg, IntersectOfCrossingLinesIsExact)
{
    CrossingList list;
    CurveSeg::Intersect(Line(FixPoint{0, 0}, FixPoint{0x20000, 0x20000}),
                        Line(FixPoint{0, 0x20000}, FixPoint{0x20000, 0}), list);
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.crossings[0].t1.raw, 0x20000000);
    EXPECT_EQ(list.crossings[0].t2.raw, 0x20000000);
    EXPECT_FALSE(list.crossings[0].coincident);
}

TEST(CurveSeg, IntersectClassifiesSegmentsOfUnknownKind)
{
    CurveSeg a{};
    a.kind = CurveSegKind::Unclassified;
    a.p0 = P(0, 0);
    a.p1 = P(1, 1);
    a.p2 = P(2, 2);
    // Takes over the control point (1, 1) and the unknown kind. That point is the middle of both
    // chords, so each segment has to be recognised as a line before the exact answer of 0.5 can
    // come out.
    CurveSeg b = a;
    b.p0 = P(0, 2);
    b.p2 = P(2, 0);
    CrossingList list;
    CurveSeg::Intersect(a, b, list);
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.crossings[0].t1.raw, 0x20000000);
}

}  // namespace
