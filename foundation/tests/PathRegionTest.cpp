#include "foundation/PathRegion.h"

#include "foundation/CurveSeg.h"
#include "foundation/EngineLoader.h"
#include "foundation/FixPoint.h"
#include "foundation/FixedPoint.h"
#include "foundation/Geometry.h"
#include "foundation/tests/RegionOracle.h"

#include "platform/base/ErrCode.h"
#include "platform/gengine/GEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

using lc::ErrCode;
using lc::kNoErr;

constexpr double kU = 65536.0;   // one unit in Real

FixPoint P(double x, double y)
{
    return FixPoint{static_cast<Real>(std::llround(x * kU)),
                    static_cast<Real>(std::llround(y * kU))};
}

FixPoint Raw(Real x, Real y)
{
    return FixPoint{x, y};
}

CurveSeg Line(FixPoint a, FixPoint b)
{
    CurveSeg s{};
    s.SetLine(a, b);
    return s;
}

CurveSeg Curve(FixPoint a, FixPoint b, FixPoint c)
{
    CurveSeg s{};
    s.Set(a, b, c);
    return s;
}

using Contour = std::vector<CurveSeg>;
using Outline = std::vector<Contour>;

Contour Polygon(const std::vector<FixPoint>& points)
{
    Contour c;
    for (std::size_t i = 0; i < points.size(); ++i)
        c.push_back(Line(points[i], points[(i + 1) % points.size()]));
    return c;
}

// Counterclockwise with y up.
Contour Rect(double x0, double y0, double x1, double y1)
{
    return Polygon({P(x0, y0), P(x1, y0), P(x1, y1), P(x0, y1)});
}

Contour Reversed(Contour c)
{
    Contour r;
    for (auto it = c.rbegin(); it != c.rend(); ++it) {
        CurveSeg s = *it;
        s.Reverse();
        r.push_back(s);
    }
    return r;
}

// A star of `points` tips on radius outer, the notches on radius inner, the first tip at
// angle `turn` (radians).
Contour Star(double cx, double cy, int points, double outer, double inner, double turn)
{
    std::vector<FixPoint> corners;
    for (int i = 0; i < 2 * points; ++i) {
        const double r = i % 2 == 0 ? outer : inner;
        const double a = turn + i * std::numbers::pi / points;
        corners.push_back(P(cx + r * std::cos(a), cy + r * std::sin(a)));
    }
    return Polygon(corners);
}

// Four quadratic arcs through the points of a circle's compass, controls on its square.
Contour RoundShape(double cx, double cy, double r)
{
    return {Curve(P(cx + r, cy), P(cx + r, cy + r), P(cx, cy + r)),
            Curve(P(cx, cy + r), P(cx - r, cy + r), P(cx - r, cy)),
            Curve(P(cx - r, cy), P(cx - r, cy - r), P(cx, cy - r)),
            Curve(P(cx, cy - r), P(cx + r, cy - r), P(cx + r, cy))};
}

double X(FixPoint p)
{
    return p.x / kU;
}

double Y(FixPoint p)
{
    return p.y / kU;
}

double CrossProduct(FixPoint a, FixPoint b)
{
    return X(a) * Y(b) - Y(a) * X(b);
}

// The signed area (counterclockwise positive) of the outline, exact for quadratic segments.
double Area(const Outline& outline)
{
    double twice = 0.0;
    for (const Contour& c : outline)
        for (const CurveSeg& s : c)
            twice += 2.0 / 3.0 * CrossProduct(s.p0, s.p1) + 1.0 / 3.0 * CrossProduct(s.p0, s.p2) +
                     2.0 / 3.0 * CrossProduct(s.p1, s.p2);
    return twice / 2.0;
}

int SegmentCount(const Outline& outline)
{
    int n = 0;
    for (const Contour& c : outline)
        n += static_cast<int>(c.size());
    return n;
}

// Every written contour is a closed chain: each segment starts exactly where the one
// before it ends.
void ExpectClosedChains(const Outline& outline)
{
    for (const Contour& c : outline) {
        ASSERT_FALSE(c.empty());
        for (std::size_t i = 0; i < c.size(); ++i) {
            const CurveSeg& s = c[i];
            const CurveSeg& following = c[(i + 1) % c.size()];
            EXPECT_EQ(s.p2, following.p0) << "segment " << i << " of a contour of " << c.size();
        }
    }
}

// Takes what a region writes.
class Recorder final : public GPathTarget {
public:
    Outline contours;
    int failAt = 0;   // the AddSegment call (1 = the first) that fails with kErrNoMemory; 0 never

    ErrCode AddSegment(const GSegment& g) override
    {
        if (++m_calls == failAt)
            return lc::kErrNoMemory;
        CurveSeg s{};
        s.kind = static_cast<CurveSegKind>(g.kind);
        s.p0 = FixPoint{g.p0.x, g.p0.y};
        s.p1 = FixPoint{g.p1.x, g.p1.y};
        s.p2 = FixPoint{g.p2.x, g.p2.y};
        m_current.push_back(s);
        return kNoErr;
    }

    ErrCode CloseContour() override
    {
        if (!m_current.empty())
            contours.push_back(m_current);
        m_current.clear();
        return kNoErr;
    }

private:
    Contour m_current;
    int m_calls = 0;
};

// A source that cannot give an iterator.
class FailingSource final : public GPathSource {
public:
    ErrCode NewIterator(GContourIterator** iterator) override
    {
        *iterator = nullptr;
        return lc::kErrNoMemory;
    }
};

GSegment ToEngine(const CurveSeg& s)
{
    GSegment g{};
    g.kind = static_cast<std::int32_t>(s.kind);
    g.p0 = GPoint{s.p0.x, s.p0.y};
    g.p1 = GPoint{s.p1.x, s.p1.y};
    g.p2 = GPoint{s.p2.x, s.p2.y};
    return g;
}

// The flattened points of a contour for the oracle: a line by its start, a curve by 256
// points along it.
std::vector<FixPoint> Flatten(const Contour& c)
{
    std::vector<FixPoint> points;
    for (CurveSeg s : c) {
        if (s.kind == CurveSegKind::Line) {
            points.push_back(s.p0);
            continue;
        }
        for (int k = 0; k < 256; ++k) {
            const RealFrac t{static_cast<std::int32_t>(kFracOne.raw / 256 * k)};
            points.push_back(s.PointAt(t));
        }
    }
    return points;
}

std::vector<OracleRing> Rings(const Outline& outline)
{
    std::vector<OracleRing> rings;
    for (const Contour& c : outline) {
        OracleRing& ring = rings.emplace_back();
        for (FixPoint p : Flatten(c))
            ring.emplace_back(X(p), Y(p));
    }
    return rings;
}

// One judgement for the oracle: `result` should be the shape `op` makes of a and b.
struct OracleCase {
    std::string what;
    Outline a;
    Outline b;
    const char* op;   // "and", "a-b", "b-a" or "a"
    Outline result;
    double tolerance;   // of the area of result xor expected, as a share of the expected area
};

// Runs the GEOS oracle (RegionOracle.h) on all cases at once and checks each result's shape
// and its signed area.
void JudgeWithOracle(const std::vector<OracleCase>& cases)
{
    std::vector<RegionOracleCase> asked;
    for (const OracleCase& c : cases)
        asked.push_back(RegionOracleCase{Rings(c.a), Rings(c.b), c.op, Rings(c.result)});
    std::vector<RegionOracleVerdict> verdicts;
    std::string why;
    ASSERT_TRUE(RunRegionOracle(asked, &verdicts, &why)) << why;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const OracleCase& c = cases[i];
        SCOPED_TRACE(c.what + " (" + c.op + ")");
        const double allowed = c.tolerance * std::max(verdicts[i].expected, 1.0);
        EXPECT_LE(verdicts[i].mismatch, allowed) << "expected area " << verdicts[i].expected;
        // Every face is written with itself on the left, so the signed area is the area.
        EXPECT_NEAR(Area(c.result), verdicts[i].expected, allowed);
    }
}

// Every test has the engine's session, to which the regions report, with no reports yet.
class PathRegionTest : public testing::Test {
protected:
    void SetUp() override
    {
        ErrCode err = kNoErr;
        m_session = GNewSession(&err);
        ASSERT_NE(m_session, nullptr) << err;
        ASSERT_EQ(lc::GetEngineSession(), m_session);
    }

    void TearDown() override
    {
        if (m_session)
            m_session->Release();
        lc::IgnoreCode(lc::FreeGraphicsEngine(), "always 0");
        _FPTrigInit(0);
    }

    // An engine path holding the outline; the caller releases it.
    GPath* MakePath(const Outline& outline)
    {
        GPath* path = nullptr;
        EXPECT_EQ(m_session->NewPath(&path), kNoErr);
        for (const Contour& c : outline) {
            for (const CurveSeg& s : c)
                EXPECT_EQ(path->AddSegment(ToEngine(s)), kNoErr);
            EXPECT_EQ(path->CloseContour(), kNoErr);
        }
        return path;
    }

    ErrCode Build(PathRegion& region, const Outline& outline, std::uint16_t tag,
                  FillRule rule = FillRule::EvenOdd, CurveMode curves = CurveMode::Straighten)
    {
        GPath* path = MakePath(outline);
        const ErrCode err = region.Build(*path, tag, rule, curves);
        path->Release();
        return err;
    }

    static Outline Write(PathRegion& region, std::uint16_t mask)
    {
        Recorder recorder;
        EXPECT_EQ(region.Output(recorder, mask), kNoErr);
        return recorder.contours;
    }

    // How many reports the session has; the first into *first.
    std::uint32_t Reports(GErrorReport* first = nullptr) { return m_session->GetErrors(first); }

    GSession* m_session = nullptr;
};

TEST_F(PathRegionTest, ClosesAContourWithALineOnlyWhenItsEndsLieApart)
{
    struct Case {
        Real gap;   // how far the last segment ends from the first one's start (Real)
        int segments;
        const char* what;
    };
    const Case cases[] = {
        {0, 3, "ends meet"},
        {100, 3, "100 apart: joined without a closing line"},
        {126, 3, "126 apart: still joined"},
        {2000, 4, "2000 apart: a closing line is added"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last segment ends beside the start, off the line of the first segment.
        const Outline triangle{{Line(P(0, 0), P(100, 0)), Line(P(100, 0), P(50, 80)),
                                Line(P(50, 80), Raw(0, c.gap))}};
        PathRegion region;
        ASSERT_EQ(Build(region, triangle, 1), kNoErr);
        const Outline written = Write(region, 1);
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(SegmentCount(written), c.segments);
        ExpectClosedChains(written);
        EXPECT_NEAR(Area(written), 4000.0, 1.0);
        EXPECT_EQ(Reports(), 0u);
    }
}

TEST_F(PathRegionTest, DropsShortSegmentsAndSmallContours)
{
    struct Case {
        Outline outline;
        int segments;
        const char* what;
    };
    // A square whose corner (100, 0) has a spur of the given length along x.
    const auto spurred = [](Real spur) {
        const FixPoint corner = P(100, 0);
        const FixPoint tip{corner.x + spur, corner.y};
        return Outline{{Line(P(0, 0), corner), Line(corner, tip), Line(corner, P(100, 100)),
                        Line(P(100, 100), P(0, 100)), Line(P(0, 100), P(0, 0))}};
    };
    const Case cases[] = {
        {spurred(1024), 4, "a segment of 1024 makes no edge"},
        {spurred(1025), 5, "one of 1025 does"},
        // A lens 1100 across and 20 high: its faces measure less than 2048 across.
        {Outline{{Line(Raw(0, 0), Raw(1100, 10)), Line(Raw(1100, 10), Raw(0, 20))}}, 0,
         "a contour smaller than 2048 writes nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PathRegion region;
        ASSERT_EQ(Build(region, c.outline, 1), kNoErr);
        const Outline written = Write(region, 1);
        EXPECT_EQ(SegmentCount(written), c.segments);
        ExpectClosedChains(written);
        EXPECT_EQ(Reports(), 0u) << "dropping short pieces is no problem to report";
    }
}

TEST_F(PathRegionTest, KeepsAContourMadeOfManyShortSegments)
{
    // A circle of radius 1 in 2,000 steps of about 205 each: every step alone is too short
    // for an edge, but the contour bridges them into lines once it has moved far enough.
    Contour fine;
    const int steps = 2000;
    for (int i = 0; i < steps; ++i) {
        const double a0 = 2 * std::numbers::pi * i / steps;
        const double a1 = 2 * std::numbers::pi * (i + 1) / steps;
        fine.push_back(Line(P(std::cos(a0), std::sin(a0)), P(std::cos(a1), std::sin(a1))));
    }
    PathRegion region;
    ASSERT_EQ(Build(region, Outline{fine}, 1), kNoErr);
    const Outline written = Write(region, 1);
    ASSERT_EQ(written.size(), 1u);
    ExpectClosedChains(written);
    EXPECT_NEAR(Area(written), std::numbers::pi, 0.01);
    EXPECT_EQ(Reports(), 0u);
}

TEST_F(PathRegionTest, ReportsDegenerateContoursAndKeepsTheRest)
{
    const FixPoint far{std::numeric_limits<Real>::max(), std::numeric_limits<Real>::max()};
    const FixPoint farNegative{std::numeric_limits<Real>::min(), 0};
    struct Case {
        Outline outline;
        std::uint32_t firstReport;
        int segments;   // written for mask 1
        const char* what;
    };
    const Case cases[] = {
        {Outline{{Line(P(5, 5), P(5, 5))}}, kRegionErrEmptyContour, 0, "zero length"},
        {Outline{{Line(P(5, 5), P(5, 5)), Curve(P(5, 5), P(5, 5), P(5, 5)),
                  Line(P(5, 5), P(5, 5))}},
         kRegionErrEmptyContour, 0, "all points equal"},
        {Outline{{Line(far, FixPoint{0, far.y}), Line(FixPoint{0, far.y}, FixPoint{0, 0}),
                  Line(FixPoint{0, 0}, far)}},
         kRegionErrCoordinateRange, 0, "a point at the end of the Real range"},
        {Outline{{Line(farNegative, P(0, 0)), Line(P(0, 0), P(0, 10)),
                  Line(P(0, 10), farNegative)}},
         kRegionErrCoordinateRange, 0, "a point at the other end"},
        {Outline{{Curve(P(0, 0), P(9000, 0), P(10, 10)), Line(P(10, 10), P(0, 0))}},
         kRegionErrCoordinateRange, 0, "a control point beyond 8191"},
        // The square's far corner is dropped with both its sides; the gap they leave is
        // bridged, so the rest is a triangle.
        {Outline{{Line(P(0, 0), P(100, 0)), Line(P(100, 0), far), Line(far, P(0, 100)),
                  Line(P(0, 100), P(0, 0))}},
         kRegionErrCoordinateRange, 3, "one huge point in a square"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_session->ClearErrors();
        PathRegion region;
        ASSERT_EQ(Build(region, c.outline, 1), kNoErr);
        GErrorReport first{};
        ASSERT_GE(Reports(&first), 1u);
        EXPECT_EQ(first.errClass, kGErrClassGeometry);
        EXPECT_EQ(first.code, c.firstReport);
        const Outline written = Write(region, 1);
        EXPECT_EQ(SegmentCount(written), c.segments);
        ExpectClosedChains(written);
    }
}

TEST_F(PathRegionTest, MergedRegionsMatchTheOracle)
{
    struct Case {
        const char* what;
        Outline a;
        Outline b;
        CurveMode curves;
        int inBoth;    // contours written for mask 3; -1 not checked
        int inAOnly;   // mask 1
        int inBOnly;   // mask 2
    };
    const Case cases[] = {
        {"overlapping squares", {Rect(0, 0, 100, 100)}, {Rect(50, 50, 150, 150)},
         CurveMode::Straighten, 1, 1, 1},
        {"identical squares, opposite ways", {Rect(0, 0, 100, 100)},
         {Reversed(Rect(0, 0, 100, 100))}, CurveMode::Straighten, 1, 0, 0},
        {"identical squares, the same way", {Rect(0, 0, 100, 100)}, {Rect(0, 0, 100, 100)},
         CurveMode::Straighten, 1, 0, 0},
        {"a square inside a square", {Rect(0, 0, 100, 100)}, {Rect(25, 25, 75, 75)},
         CurveMode::Straighten, 1, 2, 0},
        {"disjoint squares", {Rect(0, 0, 10, 10)}, {Rect(20, 0, 30, 10)}, CurveMode::Straighten,
         0, 1, 1},
        {"squares sharing part of a side", {Rect(0, 0, 100, 100)}, {Rect(50, 0, 150, 100)},
         CurveMode::Straighten, 1, 1, 1},
        {"a rectangle on part of a side, drawn the other way", {Rect(0, 0, 100, 100)},
         {Reversed(Rect(30, 0, 70, 50))}, CurveMode::Straighten, 1, 1, 0},
        // The curve meets the side first where the side is far along: the cut there leaves
        // the other crossing on the first piece of the side.
        {"a bump crossing one side twice", {Rect(0, 0, 100, 100)},
         {{Curve(P(80, -20), P(50, 60), P(20, -20)), Line(P(20, -20), P(80, -20))}},
         CurveMode::Keep, 1, 1, 1},
        // The curves are found crossing first at 0.43 and 0.68 along them, then at 0.10 and
        // 0.48: the second crossing lies on the first pieces of both cuts.
        {"two curves crossing twice",
         {{Curve(P(40, 20), P(10, 80), P(90, 10)), Line(P(90, 10), P(40, 20))}},
         {{Curve(P(30, 20), P(40, 10), P(30, 90)), Line(P(30, 90), P(30, 20))}}, CurveMode::Keep,
         -1, -1, -1},
        // Faces bounded only by the second outline's sides, touching the first one's sides
        // at corners: they lie inside the first outline all the same.
        {"a diamond with its corners on the sides of a square", {Rect(0, 0, 100, 100)},
         {Polygon({P(50, 0), P(100, 50), P(50, 100), P(0, 50)})}, CurveMode::Straighten, 1, 4, 0},
        {"a triangle standing on a side of a square", {Rect(0, 0, 100, 100)},
         {Polygon({P(50, 0), P(70, 50), P(30, 50)})}, CurveMode::Straighten, 1, 1, 0},
        {"squares touching at a corner", {Rect(0, 0, 10, 10)}, {Rect(10, 10, 20, 20)},
         CurveMode::Straighten, 0, 1, 1},
        {"a square and a triangle", {Rect(0, 0, 100, 100)},
         {Polygon({P(50, -20), P(130, 50), P(50, 120)})}, CurveMode::Straighten, 1, 3, 3},
        {"two stars", {Star(0, 0, 5, 100, 40, 0.0)}, {Star(0, 0, 5, 100, 40, 0.3)},
         CurveMode::Straighten, -1, -1, -1},
        {"a frame and a bar", {Rect(0, 0, 100, 100), Rect(30, 30, 70, 70)},
         {Rect(-10, 40, 110, 60)}, CurveMode::Straighten, 2, 2, 3},
        {"large squares", {Rect(-8000, -8000, 8000, 8000)}, {Rect(0, 0, 8100, 8100)},
         CurveMode::Straighten, 1, 1, 1},
        {"a round shape and a square, curves kept", {RoundShape(50, 50, 50)},
         {Rect(50, 0, 150, 100)}, CurveMode::Keep, 1, 1, 1},
        {"two round shapes, curves kept", {RoundShape(0, 0, 50)}, {RoundShape(60, 10, 40)},
         CurveMode::Keep, 1, 1, 1},
    };
    std::vector<OracleCase> judged;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_session->ClearErrors();
        PathRegion a;
        PathRegion b;
        ASSERT_EQ(Build(a, c.a, 1, FillRule::EvenOdd, c.curves), kNoErr);
        ASSERT_EQ(Build(b, c.b, 2, FillRule::EvenOdd, c.curves), kNoErr);
        ASSERT_EQ(a.Merge(b), kNoErr);
        EXPECT_TRUE(b.Bounds().Empty()) << "the merged region is left empty";
        // Crossings of lines land within about 2^-16 of an edge's length of the true point;
        // crossings of curves are found on pieces flat to within 1/16, and curves are
        // compared flattened.
        const double tolerance = c.curves == CurveMode::Keep ? 5e-3 : 2e-4;
        const struct {
            std::uint16_t mask;
            const char* op;
            int contours;
        } masks[] = {{3, "and", c.inBoth}, {1, "a-b", c.inAOnly}, {2, "b-a", c.inBOnly}};
        for (const auto& m : masks) {
            const Outline written = Write(a, m.mask);
            ExpectClosedChains(written);
            if (m.contours >= 0) {
                EXPECT_EQ(static_cast<int>(written.size()), m.contours) << "mask " << m.mask;
            }
            judged.push_back(OracleCase{c.what, c.a, c.b, m.op, written, tolerance});
        }
        EXPECT_EQ(Reports(), 0u);
    }
    JudgeWithOracle(judged);
}

TEST_F(PathRegionTest, SelfCrossingOutlinesMatchTheOracle)
{
    struct Case {
        const char* what;
        Outline outline;
        FillRule rule;
        int contours;
    };
    const Outline figureEight{Polygon({P(0, 0), P(100, 100), P(100, 0), P(0, 100)})};
    std::vector<FixPoint> pentagramPoints;
    for (int k = 0; k < 5; ++k) {
        const double a = std::numbers::pi / 2 + k * 4 * std::numbers::pi / 5;
        pentagramPoints.push_back(P(100 * std::cos(a), 100 * std::sin(a)));
    }
    const Case cases[] = {
        {"a figure eight splits into two faces", figureEight, FillRule::EvenOdd, 2},
        {"a figure eight by the nonzero rule", figureEight, FillRule::NonZero, 2},
        {"a pentagram by the even-odd rule", Outline{Polygon(pentagramPoints)},
         FillRule::EvenOdd, 5},
        {"a square with a hole", Outline{Rect(0, 0, 100, 100), Rect(20, 20, 50, 50)},
         FillRule::EvenOdd, 2},
        {"a spike out and back along a side",
         Outline{Polygon({P(0, 30), P(30, 10), P(0, 10), P(20, 10)})}, FillRule::EvenOdd, 1},
        {"a square crossing itself through a loop",
         Outline{Polygon({P(0, 0), P(100, 0), P(100, 100), P(40, 100), P(40, -30), P(60, -30),
                          P(60, 110), P(0, 110)})},
         FillRule::EvenOdd, -1},
    };
    std::vector<OracleCase> judged;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_session->ClearErrors();
        PathRegion region;
        ASSERT_EQ(Build(region, c.outline, 1, c.rule), kNoErr);
        const Outline written = Write(region, 1);
        ExpectClosedChains(written);
        if (c.contours >= 0) {
            EXPECT_EQ(static_cast<int>(written.size()), c.contours);
        }
        EXPECT_EQ(Reports(), 0u);
        judged.push_back(OracleCase{c.what, c.outline, {}, "a", written, 2e-4});   // as for merges
    }
    JudgeWithOracle(judged);
}

TEST_F(PathRegionTest, FillRulesDecideWhatOverlappingContoursEnclose)
{
    // A pentagram of radius 100: by the nonzero rule the whole star, by the even-odd rule
    // the star without its inner pentagon.
    const double outer = 100.0;
    const double inner =
        outer * std::cos(2 * std::numbers::pi / 5) / std::cos(std::numbers::pi / 5);
    const double star = 5 * outer * inner * std::sin(std::numbers::pi / 5);
    const double pentagon = 2.5 * inner * inner * std::sin(2 * std::numbers::pi / 5);
    std::vector<FixPoint> pentagram;
    for (int k = 0; k < 5; ++k) {
        const double a = std::numbers::pi / 2 + k * 4 * std::numbers::pi / 5;
        pentagram.push_back(P(outer * std::cos(a), outer * std::sin(a)));
    }
    struct Case {
        Outline outline;
        FillRule rule;
        double area;
        const char* what;
    };
    const Case cases[] = {
        {{Rect(0, 0, 100, 100), Rect(25, 25, 75, 75)}, FillRule::EvenOdd, 7500,
         "hole the same way, even-odd"},
        {{Rect(0, 0, 100, 100), Rect(25, 25, 75, 75)}, FillRule::NonZero, 10000,
         "hole the same way, nonzero"},
        {{Rect(0, 0, 100, 100), Reversed(Rect(25, 25, 75, 75))}, FillRule::EvenOdd, 7500,
         "hole the other way, even-odd"},
        {{Rect(0, 0, 100, 100), Reversed(Rect(25, 25, 75, 75))}, FillRule::NonZero, 7500,
         "hole the other way, nonzero"},
        {{Polygon(pentagram)}, FillRule::EvenOdd, star - pentagon, "pentagram, even-odd"},
        {{Polygon(pentagram)}, FillRule::NonZero, star, "pentagram, nonzero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PathRegion region;
        ASSERT_EQ(Build(region, c.outline, 1, c.rule), kNoErr);
        const Outline written = Write(region, 1);
        ExpectClosedChains(written);
        EXPECT_NEAR(Area(written), c.area, 0.01);
        EXPECT_EQ(Reports(), 0u);
    }
}

TEST_F(PathRegionTest, SidesSharedWithinOneOutlineCountForBothContours)
{
    // Two squares side by side in one outline: the shared side is two sides run together, so
    // a probe crossing it crosses both. Every order of the contours and every first corner
    // starts the face walks, and so the probes, somewhere else.
    const auto square = [](double x0, int firstCorner) {
        const std::vector<FixPoint> corners{P(x0, 0), P(x0 + 10, 0), P(x0 + 10, 10), P(x0, 10)};
        std::vector<FixPoint> turned;
        for (int i = 0; i < 4; ++i)
            turned.push_back(corners[(i + firstCorner) % 4]);
        return Polygon(turned);
    };
    for (const FillRule rule : {FillRule::EvenOdd, FillRule::NonZero}) {
        for (int first = 0; first < 4; ++first) {
            for (int second = 0; second < 4; ++second) {
                for (const bool leftFirst : {true, false}) {
                    SCOPED_TRACE(testing::Message()
                                 << "rule " << static_cast<int>(rule) << ", corners " << first
                                 << " and " << second << ", left first " << leftFirst);
                    const Contour left = square(0, first);
                    const Contour right = square(10, second);
                    PathRegion region;
                    const Outline outline = leftFirst ? Outline{left, right} : Outline{right, left};
                    ASSERT_EQ(Build(region, outline, 1, rule), kNoErr);
                    const Outline written = Write(region, 1);
                    EXPECT_EQ(written.size(), 2u);
                    EXPECT_NEAR(Area(written), 200.0, 0.01);
                }
            }
        }
    }
    EXPECT_EQ(Reports(), 0u);
}

TEST_F(PathRegionTest, SuccessiveClipsThroughEnginePaths)
{
    // The clip of a clip: each result goes to an engine path and is built again, as the
    // clipping outline of printing is narrowed step by step.
    const Outline shapes[] = {{Rect(0, 0, 100, 100)},
                              {Star(50, 50, 6, 70, 30, 0.1)},
                              {RoundShape(60, 40, 45)}};
    GPath* clip = MakePath(shapes[0]);
    for (int i = 1; i < 3; ++i) {
        PathRegion current;
        PathRegion next;
        ASSERT_EQ(current.Build(*clip, 1, FillRule::NonZero, CurveMode::Straighten), kNoErr);
        ASSERT_EQ(Build(next, shapes[i], 2, FillRule::NonZero), kNoErr);
        ASSERT_EQ(current.Merge(next), kNoErr);
        clip->Release();
        ASSERT_EQ(m_session->NewPath(&clip), kNoErr);
        ASSERT_EQ(current.Output(*clip, 3), kNoErr);
    }
    PathRegion last;
    ASSERT_EQ(last.Build(*clip, 1, FillRule::NonZero, CurveMode::Keep), kNoErr);
    clip->Release();
    const Outline written = Write(last, 1);
    ExpectClosedChains(written);
    EXPECT_EQ(Reports(), 0u);

    // The oracle intersects the three shapes; the round shape is flattened on both sides.
    PathRegion firstTwo;
    PathRegion star;
    ASSERT_EQ(Build(firstTwo, shapes[0], 1), kNoErr);
    ASSERT_EQ(Build(star, shapes[1], 2), kNoErr);
    ASSERT_EQ(firstTwo.Merge(star), kNoErr);
    JudgeWithOracle({OracleCase{"square and star, then the round shape", Write(firstTwo, 3),
                                shapes[2], "and", written, 2e-3}});
}

TEST_F(PathRegionTest, ReportsAVertexOfMoreThan25EdgeEnds)
{
    // n thin wedges meeting at the origin: each brings two edge ends to that vertex.
    const auto wedges = [](int n) {
        Outline outline;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * std::numbers::pi * i / n + 0.03;
            const double b = 2 * std::numbers::pi * (i + 1) / n - 0.03;
            outline.push_back(Polygon({P(0, 0), P(100 * std::cos(a), 100 * std::sin(a)),
                                       P(100 * std::cos(b), 100 * std::sin(b))}));
        }
        return outline;
    };
    const auto wedgeArea = [](int n) {
        return n * 0.5 * 100 * 100 * std::sin(2 * std::numbers::pi / n - 0.06);
    };
    {
        SCOPED_TRACE("12 wedges: 24 ends");
        PathRegion region;
        ASSERT_EQ(Build(region, wedges(12), 1), kNoErr);
        EXPECT_EQ(Reports(), 0u);
        const Outline written = Write(region, 1);
        EXPECT_EQ(written.size(), 12u);
        ExpectClosedChains(written);
        EXPECT_NEAR(Area(written), wedgeArea(12), 0.01);
    }
    {
        SCOPED_TRACE("13 wedges: 26 ends");
        m_session->ClearErrors();
        PathRegion region;
        ASSERT_EQ(Build(region, wedges(13), 1), kNoErr);
        GErrorReport first{};
        ASSERT_GE(Reports(&first), 1u);
        EXPECT_EQ(first.errClass, kGErrClassGeometry);
        EXPECT_EQ(first.code, kRegionErrVertexFull);
        // The join that would overfill the vertex is not made: the last wedge keeps a vertex
        // of its own at the same point, and every wedge is still written whole.
        const Outline written = Write(region, 1);
        EXPECT_EQ(written.size(), 13u);
        ExpectClosedChains(written);
        EXPECT_NEAR(Area(written), wedgeArea(13), 0.01);
    }
}

TEST_F(PathRegionTest, NestsDeeplyWithoutLosingTheParity)
{
    // 120 concentric squares by the even-odd rule: every other ring is inside, and each
    // inside ring is written as its outer border and the border of its hole.
    Outline squares;
    double expected = 0.0;
    const int n = 120;
    for (int i = 0; i < n; ++i) {
        const double half = 1000.0 - 8.0 * i;
        squares.push_back(Rect(-half, -half, half, half));
        expected += (i % 2 == 0 ? 1 : -1) * 4 * half * half;
    }
    PathRegion region;
    ASSERT_EQ(Build(region, squares, 1), kNoErr);
    const Outline written = Write(region, 1);
    EXPECT_EQ(written.size(), static_cast<std::size_t>(n));
    ExpectClosedChains(written);
    EXPECT_NEAR(Area(written), expected, 0.5);
    EXPECT_EQ(Reports(), 0u);
}

std::int32_t AbortAlways(void*)
{
    return 1;
}

TEST_F(PathRegionTest, AnAbortPendingSkipsNestedContoursUntilItIsCleared)
{
    PathRegion outer;
    PathRegion inner;
    ASSERT_EQ(Build(outer, {Rect(0, 0, 100, 100)}, 1), kNoErr);
    ASSERT_EQ(Build(inner, {Rect(25, 25, 75, 75)}, 2), kNoErr);
    ASSERT_EQ(outer.Merge(inner), kNoErr);

    m_session->SetInterruptProc(AbortAlways, nullptr);
    EXPECT_TRUE(Write(outer, 3).empty()) << "the inner square lies nested in the outer one";
    m_session->SetInterruptProc(nullptr, nullptr);
    m_session->ClearAbort();

    const Outline written = Write(outer, 3);
    ASSERT_EQ(written.size(), 1u) << "the tree cut short by the abort is not kept";
    EXPECT_NEAR(Area(written), 2500.0, 0.01);
    EXPECT_EQ(Reports(), 0u);
}

TEST_F(PathRegionTest, FailuresOfSourceAndTargetAreAnswered)
{
    PathRegion region;
    ASSERT_EQ(Build(region, {Rect(0, 0, 10, 10)}, 1), kNoErr);
    FailingSource source;
    EXPECT_EQ(region.Build(source, 1, FillRule::EvenOdd, CurveMode::Straighten), lc::kErrNoMemory);
    EXPECT_TRUE(region.Bounds().Empty()) << "a build empties the region first";
    EXPECT_TRUE(Write(region, 1).empty());

    ASSERT_EQ(Build(region, {Rect(0, 0, 10, 10), Rect(20, 0, 30, 10)}, 1), kNoErr);
    for (int failAt = 1; failAt <= 8; ++failAt) {
        SCOPED_TRACE(failAt);
        Recorder failing;
        failing.failAt = failAt;
        EXPECT_EQ(region.Output(failing, 1), lc::kErrNoMemory);
        EXPECT_EQ(failing.contours.size(), static_cast<std::size_t>(failAt > 4 ? 1 : 0));
    }
    const Outline written = Write(region, 1);
    EXPECT_EQ(written.size(), 2u) << "a failed output leaves the region as it was";
    EXPECT_NEAR(Area(written), 200.0, 0.01);
}

TEST_F(PathRegionTest, RefusesToMergeWithItselfAndEmptiesTheOther)
{
    PathRegion a;
    PathRegion b;
    ASSERT_EQ(Build(a, {Rect(0, 0, 10, 10)}, 1), kNoErr);
    ASSERT_EQ(Build(b, {Rect(5, 5, 15, 15)}, 2), kNoErr);
    EXPECT_EQ(a.Merge(a), lc::kErrRefused);
    EXPECT_NEAR(Area(Write(a, 1)), 100.0, 0.01) << "a refused merge changes nothing";

    ASSERT_EQ(a.Merge(b), kNoErr);
    EXPECT_TRUE(Write(b, 2).empty());
    EXPECT_NEAR(Area(Write(a, 3)), 25.0, 0.01);
    ASSERT_EQ(a.Merge(b), kNoErr) << "merging an empty region adds nothing";
    EXPECT_NEAR(Area(Write(a, 3)), 25.0, 0.01);

    a.Clear();
    EXPECT_TRUE(a.Bounds().Empty());
    EXPECT_TRUE(Write(a, 3).empty());
}

TEST_F(PathRegionTest, StopsMakingEdgesAtTheLimit)
{
    // A zigzag of kMaxRegionEdges + 1 segments, each 0.05 long: the last one finds the region
    // full.
    PathRegion region;
    ErrCode last = kNoErr;
    for (int i = 0; i <= kMaxRegionEdges && last == kNoErr; ++i)
        last = region.AddSegment(
            Line(P(i * 0.05, (i % 2) * 0.05), P((i + 1) * 0.05, ((i + 1) % 2) * 0.05)), 0, 0);
    EXPECT_EQ(last, lc::kErrNoMemory);
    GErrorReport first{};
    ASSERT_EQ(Reports(&first), 1u);
    EXPECT_EQ(first.errClass, kGErrClassWorkspace);
    EXPECT_EQ(first.code, kRegionErrWorkspace);
    EXPECT_EQ(region.CloseContour(), lc::kErrNoMemory) << "the closing line does not fit either";
    region.Clear();   // a long edge list is freed without recursion
    EXPECT_TRUE(region.Bounds().Empty());
}

TEST_F(PathRegionTest, RandomOutlinesOnACoarseGridEndWithClosedContours)
{
    // Points on a 5 x 5 grid make every hard case often: shared corners, sides lying on
    // sides, crossings at vertices, zero-length segments and spikes. Whatever is reported,
    // every merge ends and writes closed chains.
    std::uint32_t state = 12345;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    const auto randomOutline = [&] {
        Outline outline;
        const int contours = 1 + static_cast<int>(next() % 2);
        for (int c = 0; c < contours; ++c) {
            std::vector<FixPoint> points;
            const int corners = 3 + static_cast<int>(next() % 5);
            for (int i = 0; i < corners; ++i)
                points.push_back(P(10.0 * (next() % 5), 10.0 * (next() % 5)));
            outline.push_back(Polygon(points));
        }
        return outline;
    };
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const FillRule rule = round % 2 == 0 ? FillRule::EvenOdd : FillRule::NonZero;
        PathRegion a;
        PathRegion b;
        ASSERT_EQ(Build(a, randomOutline(), 1, rule), kNoErr);
        ASSERT_EQ(Build(b, randomOutline(), 2, rule), kNoErr);
        ASSERT_EQ(a.Merge(b), kNoErr);
        for (std::uint16_t mask = 0; mask < 4; ++mask)
            ExpectClosedChains(Write(a, mask));
    }
}

}  // namespace
