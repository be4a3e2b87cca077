/*
 * Tests rectangle, point and fill operations against hand-worked values, first in 16 bits, then in
 * 32 bits and in double, and finally looks up exported symbols in the built library. Inputs are
 * built by two small helpers that keep coordinates in the given order, so inverted rectangles can
 * be fed in as well. Table-driven tests copy a case, change the copy in place and compare it with
 * the expected result. The tests share only constants, so they can run alone or in another order.
 */
#include "foundation/Geometry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <set>
#include <string>

namespace {

// Must be -32768: offsetting an empty rectangle by 1 is expected to give -32767 further down.
constexpr std::int16_t kE = kEmptyCoord;

// Sets the fields one by one because the four-value constructor sorts each pair. Through that
// constructor R(6, 0, 5, 10) would become left 5, right 6, and the inverted inputs for Valid()
// could not be built.
ShortRect R(std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b)
{
    ShortRect rect;
    rect.left = l;
    rect.top = t;
    rect.right = r;
    rect.bottom = b;
    return rect;
}

// Aggregate initialisation keeps the order given; LongRect::Set, by contrast, sorts each pair.
LongRect L(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
{
    return LongRect{l, t, r, b};
}

// Holds the mark in all four fields, as SetEmpty() leaves it. Comparing with it is stricter than
// calling Empty(), which looks at left alone.
const ShortRect kEmpty = R(kE, kE, kE, kE);

::testing::AssertionResult SameRect(const ShortRect& actual, const ShortRect& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    // Prints both rectangles in the order left, top, right, bottom, so a failing table row shows
    // which side differs.
    return ::testing::AssertionFailure()
           << "{" << actual.left << ", " << actual.top << ", " << actual.right << ", "
           << actual.bottom << "} != {" << expected.left << ", " << expected.top << ", "
           << expected.right << ", " << expected.bottom << "}";
}

TEST(PinLong, ClampsTo32000NotTo32767)
{
    struct Case {
        long in;
        std::int16_t out;
    };
    // The limit is symmetric and lies inside the 16-bit range, so 32767, which would fit, still
    // comes out as 32000. The two ends of long check that the clamp happens before the value is
    // narrowed.
    constexpr Case kCases[] = {
        {0, 0},          {32000, 32000},   {32001, 32000},
        {32767, 32000},  {-32000, -32000}, {-32001, -32000},
        {-40000, -32000}, {std::numeric_limits<long>::max(), 32000},
        {std::numeric_limits<long>::min(), -32000},
    };
    for (const Case& c : kCases) {
        // The loop shares one EXPECT line, so the trace is what tells the failing input apart.
        SCOPED_TRACE(c.in);
        EXPECT_EQ(PinLong(c.in), c.out);
    }
}

TEST(ShortPoint, ArithmeticWrapsInSixteenBits)
{
    // The same p runs through the next steps: x goes from 32767 to -32768 and back to 32767, while
    // y changes only in the subtraction, from -32768 to 32767.
    ShortPoint p(32767, -32768);
    p += ShortPoint(1, 0);
    EXPECT_EQ(p, ShortPoint(-32768, -32768)) << "32767 + 1 wraps";
    p -= ShortPoint(1, 1);
    EXPECT_EQ(p, ShortPoint(32767, 32767)) << "-32768 - 1 wraps";
    EXPECT_EQ(ShortPoint(3, 4) + ShortPoint(-5, 6), ShortPoint(-2, 10));
    EXPECT_EQ(ShortPoint(3, 4) - ShortPoint(-5, 6), ShortPoint(8, -2));
    EXPECT_EQ(ShortPoint(-32768, 0) - ShortPoint(1, 0), ShortPoint(32767, 0));
    EXPECT_TRUE(ShortPoint(1, 2) != ShortPoint(1, 3));
    EXPECT_FALSE(ShortPoint(1, 2) != ShortPoint(1, 2));
    // Works on each coordinate separately. 32768 has no 16-bit signed form, so -32768 is returned
    // unchanged and callers can't assume a non-negative result.
    EXPECT_EQ(abs(ShortPoint(-7, 7)), ShortPoint(7, 7));
    EXPECT_EQ(abs(ShortPoint(-32768, -32767)), ShortPoint(-32768, 32767))
        << "abs(-32768) stays -32768";
}

TEST(ShortPoint, ConvertsToAndFromThePlatformPoint)
{
    // 70000 - 65536 = 4464, and the negative value mirrors it. Reading a POINT truncates; it does
    // not pin.
    EXPECT_EQ(ShortPoint(POINT{70000, -70000}), ShortPoint(4464, -4464)) << "low 16 bits";
    EXPECT_EQ(ShortPoint(POINT{-1, 32768}), ShortPoint(-1, -32768));

    // Writing a POINT pins to 32000 on either side, so the two directions are not inverses: -32768
    // goes out as -32000.
    const POINT pinned = ShortPoint(-32768, 32767);
    EXPECT_EQ(pinned.x, -32000);
    EXPECT_EQ(pinned.y, 32000);
    const POINT plain = ShortPoint(-5, 31999);
    EXPECT_EQ(plain.x, -5);
    EXPECT_EQ(plain.y, 31999);
}

TEST(ShortRect, ConstructorsOrderEachPair)
{
    EXPECT_TRUE(SameRect(ShortRect(10, 20, 0, 5), R(0, 5, 10, 20)));
    EXPECT_TRUE(SameRect(ShortRect(-1, -2, -3, -4), R(-3, -4, -1, -2)));
    // Each axis is sorted on its own, so the result may take left from one point and top from the
    // other: here left 2 comes from the second point and top 1 from the first.
    EXPECT_TRUE(SameRect(ShortRect(ShortPoint(9, 1), ShortPoint(2, 8)), R(2, 1, 9, 8)));
    EXPECT_TRUE(SameRect(ShortRect(ShortPoint(4, -6)), R(4, -6, 4, -6)));
    // The platform records are taken as they are: no ordering.
    EXPECT_TRUE(SameRect(ShortRect(Rect{1, 2, 3, 4}), R(2, 1, 4, 3))) << "{top, left, bottom, right}";
    // Top 30 with bottom 10 and left 20 with right 0 stay inverted. Code that needs ordered sides
    // has to call Valid(), which empties such a rectangle instead of swapping its sides.
    EXPECT_TRUE(SameRect(ShortRect(Rect{30, 20, 10, 0}), R(20, 30, 0, 10)));
    EXPECT_TRUE(SameRect(ShortRect(RECT{70000, 5, -3, -70000}), R(4464, 5, -3, -4464)))
        << "low 16 bits of each value";
}

TEST(ShortRect, ConvertsToPlatformRecordsThroughPinLong)
{
    // The empty mark does not survive this conversion: -32768 is pinned to -32000, and a ShortRect
    // read back from that RECT is no longer Empty().
    const RECT empty = kEmpty;
    EXPECT_EQ(empty.left, -32000);
    EXPECT_EQ(empty.top, -32000);
    EXPECT_EQ(empty.right, -32000);
    EXPECT_EQ(empty.bottom, -32000);

    const RECT plain = R(1, 2, 32767, 4);
    EXPECT_EQ(plain.left, 1);
    EXPECT_EQ(plain.top, 2);
    EXPECT_EQ(plain.right, 32000);
    EXPECT_EQ(plain.bottom, 4);

    // Rect stores top before left, so the fields are checked by name; mixing up the axes would
    // show as 2 in the wrong place.
    const Rect toolbox = R(-32001, 2, 3, 32001);
    EXPECT_EQ(toolbox.top, 2);
    EXPECT_EQ(toolbox.left, -32000);
    EXPECT_EQ(toolbox.bottom, 32000);
    EXPECT_EQ(toolbox.right, 3);
}

TEST(ShortRect, EmptinessLooksAtLeftAlone)
{
    EXPECT_TRUE(R(kE, 5, 10, 20).Empty()) << "only left is tested";
    EXPECT_FALSE(R(0, kE, kE, kE).Empty());
    ShortRect r = R(1, 2, 3, 4);
    r.SetEmpty();
    EXPECT_TRUE(SameRect(r, kEmpty));

    // ShortRect::Offset does not test for emptiness, so -32768 + 1 destroys the mark. Callers must
    // test Empty() first; LongRect::Offset makes that test itself.
    r.Offset(1, 1);
    EXPECT_FALSE(r.Empty()) << "an offset empty rectangle is no longer recognised";
    EXPECT_TRUE(SameRect(r, R(-32767, -32767, -32767, -32767)));

    struct ValidCase {
        ShortRect in, out;
        const char* what;
    };
    const ValidCase kCases[] = {
        {R(0, 0, 10, 10), R(0, 0, 10, 10), "ordered stays"},
        {R(5, 5, 5, 5), R(5, 5, 5, 5), "degenerate stays"},
        {R(6, 0, 5, 10), kEmpty, "right < left empties"},
        {R(0, 6, 10, 5), kEmpty, "bottom < top empties"},
        {kEmpty, kEmpty, "empty stays empty"},
    };
    for (const ValidCase& c : kCases) {
        SCOPED_TRACE(c.what);
        // Valid() changes its object, so it runs on a copy and the table stays const.
        ShortRect v = c.in;
        v.Valid();
        EXPECT_TRUE(SameRect(v, c.out));
    }
}

TEST(ShortRect, MeasuresAndPointsByIndex)
{
    // 64000 does not fit a signed 16-bit value and would read as -1536, hence the unsigned result.
    EXPECT_EQ(R(-32000, 0, 32000, 0).Width(), 64000u) << "unsigned width";
    EXPECT_EQ(R(0, -100, 0, 200).Height(), 300u);
    // -3 >> 1 is -2, whereas division by 2 would give -1.
    EXPECT_EQ(R(-3, 0, 0, 0).Center(), ShortPoint(-2, 0)) << "arithmetic shift";
    // 32767 + 32767 = 65534 would wrap to -2 in 16 bits and put the centre at -1.
    EXPECT_EQ(R(32767, 32767, 32767, 32767).Center(), ShortPoint(32767, 32767))
        << "sums in 32 bits";

    // Indices 0 to 3 go round the corners from the top left by way of the top right, 4 to 7 are
    // the midpoints of the top, right, bottom and left sides, and other values give the centre.
    // The odd sum 10 + 31 = 41 halves to 20.
    const ShortRect r = R(0, 10, 20, 31);
    struct PointCase {
        std::int16_t index;
        ShortPoint point;
    };
    const PointCase kCases[] = {
        {0, {0, 10}},  {1, {20, 10}}, {2, {20, 31}}, {3, {0, 31}},  {4, {10, 10}},
        {5, {20, 20}}, {6, {10, 31}}, {7, {0, 20}},  {8, {10, 20}}, {-1, {10, 20}},
        {32767, {10, 20}},
    };
    for (const PointCase& c : kCases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(r.Point(c.index), c.point);
    }
}

TEST(ShortRect, InsetEmptiesWhenOverdone)
{
    struct Case {
        ShortRect in;
        std::int16_t dh, dv;
        ShortRect out;
        const char* what;
    };
    // An inset of 5 leaves left and right both at 5, which is still valid. With 6, left becomes 6
    // and right 4, and this overrun on one axis empties the whole rectangle, not just that axis.
    const Case kCases[] = {
        {R(0, 0, 10, 10), 2, 3, R(2, 3, 8, 7), "plain inset"},
        {R(0, 0, 10, 10), 5, 0, R(5, 0, 5, 10), "exactly to the centre line"},
        {R(0, 0, 10, 10), 6, 0, kEmpty, "over-inset becomes empty"},
        {R(0, 0, 10, 10), 0, 6, kEmpty, "over-inset vertically"},
        {R(0, 0, 10, 10), -2, -1, R(-2, -1, 12, 11), "negative amount grows"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ShortRect r = c.in;
        r.Inset(c.dh, c.dv);
        EXPECT_TRUE(SameRect(r, c.out));
    }
}

TEST(ShortRect, PointInCountsEdgesAndAddingPointsGrows)
{
    const ShortRect r = R(0, 0, 10, 10);
    EXPECT_TRUE(r.PointIn(ShortPoint(0, 0)));
    EXPECT_TRUE(r.PointIn(ShortPoint(10, 10)));
    EXPECT_FALSE(r.PointIn(ShortPoint(11, 5)));
    EXPECT_FALSE(r.PointIn(ShortPoint(5, -1)));
    // Only the coordinates are compared, so a point lying on the empty mark counts as inside.
    EXPECT_TRUE(kEmpty.PointIn(ShortPoint(kE, kE))) << "no emptiness test";

    ShortRect grown = kEmpty;
    // The first point replaces an empty rectangle. Plain minimum and maximum would keep left at
    // -32768 for good.
    grown += ShortPoint(5, 6);
    EXPECT_TRUE(SameRect(grown, R(5, 6, 5, 6))) << "empty becomes the degenerate rectangle";
    grown += ShortPoint(-1, 9);
    grown += ShortPoint(3, 2);
    EXPECT_TRUE(SameRect(grown, R(-1, 2, 5, 9)));
}

TEST(ShortRect, UnionAndIntersection)
{
    const ShortRect a = R(0, 0, 10, 10);
    struct Case {
        ShortRect a, b, unionAB, intersectionAB;
        const char* what;
    };
    // For the disjoint row the intersection has left max(0, 11) = 11 and right min(10, 20) = 10;
    // crossed sides turn into the empty rectangle. The union covers the gap between the two. In
    // the last row the empty left operand comes back with its other fields intact, not reset to
    // the full empty value.
    const Case kCases[] = {
        {a, R(5, 5, 20, 20), R(0, 0, 20, 20), R(5, 5, 10, 10), "overlapping"},
        {a, R(10, 10, 20, 20), R(0, 0, 20, 20), R(10, 10, 10, 10), "corners touch: degenerate"},
        {a, R(11, 0, 20, 10), R(0, 0, 20, 10), kEmpty, "disjoint: empty"},
        {a, R(2, 2, 3, 3), a, R(2, 2, 3, 3), "nested"},
        {kEmpty, a, a, kEmpty, "empty with r: union is r, intersection stays empty"},
        {a, kEmpty, a, kEmpty, "r empty: union unchanged, intersection empty"},
        {R(kE, 1, 2, 3), a, a, R(kE, 1, 2, 3), "empty by left only stays as it is"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(SameRect(c.a + c.b, c.unionAB));
        EXPECT_TRUE(SameRect(c.a * c.b, c.intersectionAB));
        // The compound operators must agree with the binary ones, so both forms are checked
        // against the same expected values.
        ShortRect inPlace = c.a;
        inPlace += c.b;
        EXPECT_TRUE(SameRect(inPlace, c.unionAB));
        inPlace = c.a;
        inPlace *= c.b;
        EXPECT_TRUE(SameRect(inPlace, c.intersectionAB));
    }
    EXPECT_TRUE(a == R(0, 0, 10, 10));
    EXPECT_TRUE(a != R(0, 0, 10, 11));
}

TEST(ShortRect, IntersectCountsTouchingAndIgnoresEmptiness)
{
    const ShortRect a = R(0, 0, 10, 10);
    EXPECT_TRUE(Intersect(a, R(10, 10, 20, 20))) << "touching corners";
    EXPECT_TRUE(Intersect(a, R(-5, 3, 0, 4))) << "touching left edge";
    EXPECT_FALSE(Intersect(a, R(11, 0, 20, 10)));
    EXPECT_FALSE(Intersect(a, R(0, -5, 10, -1)));
    // Touching counts, and equal coordinates touch, so two empty rectangles pass. Where emptiness
    // matters, test it before calling Intersect.
    EXPECT_TRUE(Intersect(kEmpty, kEmpty)) << "two empty rectangles intersect";
}

// Returns a chosen number from the virtual Kind(), so that IsNull() of the base class can be
// tested without a real fill.
class FillOfKind : public GFFill {
public:
    explicit FillOfKind(std::int32_t kind) : m_kind(kind) {}
    std::int32_t Kind() const override { return m_kind; }

private:
    std::int32_t m_kind;
};

TEST(GFFill, IsNullOnlyForKindThree)
{
    EXPECT_TRUE(FillOfKind(3).IsNull());
    EXPECT_FALSE(FillOfKind(0).IsNull());
    EXPECT_FALSE(FillOfKind(1).IsNull());
    EXPECT_FALSE(FillOfKind(-3).IsNull());
}

TEST(LongRect, InsetCollapsesToTheCentreAndSkipsEmpty)
{
    struct Case {
        LongRect in;
        std::int32_t dh, dv;
        LongRect out;
        const char* what;
    };
    // Unlike ShortRect, an overrun collapses only the axis concerned, onto its midpoint: 0 + 6
    // passes 10 - 6, so left and right both become 5 while top and bottom stay. In the last row
    // the sides add up to 4294966600, beyond 32 bits, yet the midpoint must be 2147483300.
    const Case kCases[] = {
        {L(0, 0, 10, 10), 6, 0, L(5, 0, 5, 10), "over-inset collapses horizontally"},
        {L(0, 0, 10, 10), 0, 7, L(0, 5, 10, 5), "over-inset collapses vertically"},
        {L(-3, 0, 0, 0), 2, 0, L(-2, 0, -2, 0), "collapse rounds toward minus infinity"},
        {L(0, 0, 10, 10), -1, 1, L(-1, 1, 11, 9), "grows and shrinks"},
        {L(kEmptyLongCoord, 0, 10, 10), 1, 1, L(kEmptyLongCoord, 0, 10, 10), "empty untouched"},
        {L(2147483000, 0, 2147483600, 0), 400, 0, L(2147483300, 0, 2147483300, 0),
         "midpoint of values near the end of the range"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        LongRect r = c.in;
        r.Inset(c.dh, c.dv);
        EXPECT_EQ(r.left, c.out.left);
        EXPECT_EQ(r.top, c.out.top);
        EXPECT_EQ(r.right, c.out.right);
        EXPECT_EQ(r.bottom, c.out.bottom);
    }

    // Each radius shrinks by the inset of its own axis: 5 - 8 is held at 0, and 20 - 3 leaves 17.
    RoundedLongRect rounded{L(0, 0, 100, 100), 5, 20};
    rounded.Inset(8, 3);
    EXPECT_EQ(rounded.rect.left, 8);
    EXPECT_EQ(rounded.radiusH, 0) << "a radius never falls below 0";
    EXPECT_EQ(rounded.radiusV, 17);
}

TEST(LongRect, SetOffsetUnionAndIntersection)
{
    LongRect r;
    r.Set(10, 20, 0, 5);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(r.bottom, 20);
    // The extra parentheses keep the macro from splitting the braced value at its comma.
    EXPECT_EQ(r.Size(), (FixPoint{10, 15}));
    // Index 5 is the middle of the right side, as for ShortRect: (5 + 20) / 2 gives 12.
    EXPECT_EQ(r.Point(5), (FixPoint{10, 12}));

    LongRect empty;
    empty.SetEmpty();
    EXPECT_TRUE(empty.Empty());
    empty.Offset(5, 5);
    EXPECT_TRUE(empty.Empty()) << "offset does nothing to an empty rectangle";

    LongRect u = empty;
    u.AddPoint(FixPoint{3, -4});
    EXPECT_EQ(u.left, 3);
    EXPECT_EQ(u.bottom, -4);

    LongRect out;
    // Union and Intersection write to out and leave r alone, which lets the later checks go on
    // using r as it was set.
    r.Union(L(-5, 0, 1, 1), out);
    EXPECT_EQ(out.left, -5);
    EXPECT_EQ(out.top, 0);
    EXPECT_EQ(out.right, 10);
    r.Intersection(L(11, 0, 20, 30), out);
    EXPECT_TRUE(out.Empty()) << "disjoint";
    r.Intersection(L(10, 20, 30, 30), out);
    EXPECT_EQ(out.left, 10);
    EXPECT_EQ(out.bottom, 20) << "touching corner is a degenerate rectangle";
    empty.Intersection(r, out);
    EXPECT_TRUE(out.Empty());

    EXPECT_TRUE(r.Overlaps(L(10, 20, 11, 21)));
    EXPECT_FALSE(r.Overlaps(L(11, 20, 12, 21)));
    EXPECT_TRUE(r.Contains(L(0, 5, 10, 20))) << "edges included";
    EXPECT_FALSE(r.Contains(L(0, 4, 10, 20)));
    EXPECT_TRUE(r.PointIn(FixPoint{10, 20}));
    EXPECT_FALSE(r.PointIn(FixPoint{10, 21}));
}

TEST(LongRect, DistanceToUsesTheOctagonalNorm)
{
    const LongRect r = L(0, 0, 10, 10);
    EXPECT_EQ(r.DistanceTo(FixPoint{5, 5}), 0);
    EXPECT_EQ(r.DistanceTo(FixPoint{10, 0}), 0) << "on the edge";
    // The gaps are 3 and 4, and the result 6 is larger than the straight-line distance of 5. With
    // a gap on one axis only, as in the next check, the result is that gap itself.
    EXPECT_EQ(r.DistanceTo(FixPoint{13, 14}), 6) << "(3, 4) gives 6";
    EXPECT_EQ(r.DistanceTo(FixPoint{-7, 5}), 7);
    // The gap is 2147483647 + 2147483648 = 4294967295, too large for 32 bits, so the result is
    // held at the maximum instead of wrapping.
    EXPECT_EQ(L(std::numeric_limits<std::int32_t>::max(), 0, std::numeric_limits<std::int32_t>::max(), 0)
                  .DistanceTo(FixPoint{std::numeric_limits<std::int32_t>::min(), 0}),
              std::numeric_limits<std::int32_t>::max())
        << "a gap beyond the Real range is the farthest distance";
}

TEST(LongRect, SegmentMayCrossRejectsOnlySureMisses)
{
    const LongRect r = L(0, 0, 100, 100);
    struct Case {
        std::int32_t x1, y1, x2, y2;
        bool may;
        const char* what;
    };
    // The steep misses can't be found by comparing end points with the sides alone. From (-100,
    // -50) to (50, 200), x is -70 at y = 0 and -10 at y = 100, so the line passes left of the
    // rectangle over its whole height. Shallow lines work the same way with the axes exchanged:
    // from (-300, -20) to (300, 0), y is -10 at x = 0 and still negative at x = 100.
    constexpr Case kCases[] = {
        {-10, -5, 200, -1, false, "both above"},
        {-10, 101, 200, 150, false, "both below"},
        {-1, -50, -20, 150, false, "both left"},
        {101, -50, 120, 150, false, "both right"},
        {-50, 50, 150, 50, true, "horizontal through"},
        {50, -50, 50, 150, true, "vertical through"},
        {-100, -50, 50, 200, false, "steep, crosses top and bottom left of the rectangle"},
        {150, -50, 90, 250, false, "steep, crosses top and bottom right of it"},
        {-20, -50, 80, 200, true, "steep, crosses the top edge inside"},
        {-300, -20, 300, 0, false, "shallow, passes above the rectangle"},
        {-300, 90, 300, 110, true, "shallow, crosses the left and right edges inside"},
        {-40, 120, 120, -20, true, "diagonal through"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(r.SegmentMayCross(c.x1, c.y1, c.x2, c.y2), c.may);
    }
}

TEST(DRect, MapsProportionallyAndAddsFractions)
{
    const DRect from{0.0, 0.0, 100.0, 50.0};
    const DRect to{10.0, 20.0, 210.0, 70.0};
    DRect out;
    // The horizontal scale is 200 / 100 = 2 and the vertical one 50 / 50 = 1, so left is 10 + 25 *
    // 2 = 60 and top is 20 + 10 = 30.
    MapRectProportional(DRect{25.0, 10.0, 100.0, 50.0}, from, to, out);
    EXPECT_DOUBLE_EQ(out.left, 60.0);
    EXPECT_DOUBLE_EQ(out.top, 30.0);
    EXPECT_DOUBLE_EQ(out.right, 210.0);
    EXPECT_DOUBLE_EQ(out.bottom, 70.0);

    // One byte per side, in the order left, top, right, bottom, counted in 256ths: 128 adds 0.5
    // and 255 stays just below a whole unit. The fraction is added to negative values too, so -2
    // moves up towards -1.
    const std::uint8_t fractions[4] = {128, 1, 0, 255};
    AddRectFractions(R(1, -2, 3, 4), fractions, out);
    // Out is overwritten, not added to. Multiples of 1/256 are exact in a double, so plain
    // equality is enough.
    EXPECT_EQ(out.left, 1.5);
    EXPECT_EQ(out.top, -2.0 + 0.00390625);
    EXPECT_EQ(out.right, 3.0);
    EXPECT_EQ(out.bottom, 4.0 + 255.0 / 256.0);
}

// The operations that plug-ins and loaded libraries call are visible, defined symbols of the
// library, under their own names. nm reads the library as the linker will; the library sits
// in lib/ beside the bin/ folder of this test program.
TEST(ExportedInterface, GeometryAndFixedPointOperatorsAreDefinedSymbols)
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    ASSERT_FALSE(error) << error.message();
    // The first parent_path() drops the program name, the second the folder holding it.
    const std::filesystem::path library =
        program.parent_path().parent_path() / "lib" / "liblc_foundation.a";
    ASSERT_TRUE(std::filesystem::exists(library)) << library;
    // With -C the names are demangled, parameter types included, so overloads can be told apart.
    const std::string command = "nm -C --defined-only '" + library.string() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> defined;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        // A line end left in place would become part of the name and no lookup would match.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // T marks a global symbol in the code section. Weak symbols, such as inline functions
        // usually produce, carry another letter, so making one of the listed functions inline
        // would fail this test.
        const std::size_t marker = text.find(" T ");
        if (marker != std::string::npos)
            defined.insert(text.substr(marker + 3));
    }
    // The exit status of nm arrives only here; a failed run is reported as such and not as a long
    // list of absent names.
    ASSERT_EQ(pclose(pipe), 0) << command;

    // The spelling must match the demangled output to the letter: short and not std::int16_t,
    // const after the type. _FPTrigInit has no parameter list because its symbol is not mangled.
    const char* const kExports[] = {
        "PinLong(long)",
        "ShortPoint::ShortPoint(short, short)",
        "ShortPoint::ShortPoint(tagPOINT const&)",
        "ShortPoint::operator+=(ShortPoint const&)",
        "ShortPoint::operator-=(ShortPoint const&)",
        "ShortPoint::operator tagPOINT() const",
        "operator+(ShortPoint const&, ShortPoint const&)",
        "operator-(ShortPoint const&, ShortPoint const&)",
        "operator==(ShortPoint const&, ShortPoint const&)",
        "operator!=(ShortPoint const&, ShortPoint const&)",
        "abs(ShortPoint const&)",
        "ShortRect::ShortRect(short, short, short, short)",
        "ShortRect::ShortRect(ShortPoint const&, ShortPoint const&)",
        "ShortRect::ShortRect(ShortPoint const&)",
        "ShortRect::ShortRect(Rect const&)",
        "ShortRect::ShortRect(tagRECT const&)",
        "ShortRect::SetEmpty()",
        "ShortRect::Empty() const",
        "ShortRect::Valid()",
        "ShortRect::Width() const",
        "ShortRect::Height() const",
        "ShortRect::Center() const",
        "ShortRect::Inset(short, short)",
        "ShortRect::Offset(short, short)",
        "ShortRect::Point(short) const",
        "ShortRect::PointIn(ShortPoint const&) const",
        "ShortRect::operator+=(ShortPoint const&)",
        "ShortRect::operator+=(ShortRect const&)",
        "ShortRect::operator*=(ShortRect const&)",
        "ShortRect::operator Rect() const",
        "ShortRect::operator tagRECT() const",
        "operator+(ShortRect const&, ShortRect const&)",
        "operator*(ShortRect const&, ShortRect const&)",
        "operator==(ShortRect const&, ShortRect const&)",
        "operator!=(ShortRect const&, ShortRect const&)",
        "Intersect(ShortRect const&, ShortRect const&)",
        "GFFill::IsNull() const",
        "operator*(RealFactor, int)",
        "operator*(int, RealFactor)",
        "operator*(RealFrac, int)",
        "operator*(int, RealFrac)",
        "operator/(RealFrac, int)",
        "operator/(int, RealFrac)",
        "FracRatio(int, int)",
        "_FPTrigInit",
    };
    // EXPECT lets the loop go on, so one run names all absent symbols. The set drops duplicates,
    // so the count is 0 or 1.
    for (const char* name : kExports)
        EXPECT_EQ(defined.count(name), 1u) << name;
}

}  // namespace
