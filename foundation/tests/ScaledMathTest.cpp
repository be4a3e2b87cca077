/*
 * Tests integer arithmetic that rounds and saturates, the line geometry built on such values, and
 * the helpers that spread spacing over a line of text. Most tests run a table of worked cases, and
 * many outputs start from a value such as 99 or -1, so that an unwritten result shows. The
 * justification tests share one sample line whose totals appear again and again: 47 units of
 * adjustment and a width of 1725. Several of them check that the parts handed out add up exactly
 * to the amount given.
 */
#include "foundation/ScaledMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

namespace lc {
namespace {

// Saturation is symmetric: results stop at kMax and -kMax. kMin, which is one below -kMax, is used
// as an input but is never an expected result.
constexpr std::int32_t kMax = 0x7FFFFFFF;
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// ---------------------------------------------------------------------------------------------
// Scaled arithmetic

TEST(ScaledMath, BitLengthCountsSignificantBitsBelowBit31)
{
    struct Case { std::uint32_t v; std::int32_t bits; };
    constexpr Case kCases[] = {
        {0, 0}, {1, 1}, {2, 2}, {3, 2}, {0x7FFF, 15}, {0x8000, 16},
        {0x40000000, 31}, {0x7FFFFFFF, 31},
        {0x80000000, 0}, {0xFFFFFFFF, 31},   // bit 31 is not looked at
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(BitLength(c.v), c.bits);
    }
}

// One call ScaleMulDivAdd(a, b, c, d), whose result is a * b / c rounded, plus d. The fields are
// filled by position, so their order matters to the table below.
struct MulDivAddCase {
    std::int32_t a, b, c, d, result;
    const char* what;
};
// Values beyond 31-bit products were computed exactly with Python's fractions.Fraction,
// rounding half away from zero.
constexpr MulDivAddCase kMulDivAddCases[] = {
    {3, 1, 2, 0, 2, "1.5 rounds away from zero"},
    {-3, 1, 2, 0, -2, "-1.5 rounds away from zero"},
    {5, 7, 0, 9, 0, "divisor 0 gives 0, d not added"},
    {30000, 30000, 1, 0, 900000000, "product fits 31 bits"},
    {60000, 60000, 1, 0, kMax, "product beyond 31 bits saturates"},
    {1, 1, 1, kMax, kMax, "the sum saturates"},
    {-60000, 60000, 1, 0, -kMax, "negative quotient saturates at -0x7FFFFFFF"},
    {0, 5, 3, kMin, -kMax, "the sum never reaches 0x80000000"},
    {-1, 1, 1, -kMax, -kMax, "negative sum saturates"},
    {60000, 60000, 1, -10, kMax - 10, "quotient saturates before d is added"},
    {7, 1, 3, 0, 2, "2.33 rounds down"},
    {8, 1, 3, 0, 3, "2.67 rounds up"},
    {-3, -1, 2, 0, 2, "two negative signs"},
    {3, 1, -2, 0, -2, "negative divisor"},
    {-3, 1, -2, 4, 6, "signs of a and c cancel, then d"},
    {1 << 30, 1 << 29, (1 << 29) + 1, 0, 1073741822, "large divisor keeps precision"},
    {kMax, kMax, kMax, 0, kMax, "x * y / y at the top of the range"},
    {kMin, kMin, kMin, 0, -kMax, "the most negative operands"},
    {kMin, 1, 1, 0, -kMax, "-2^31 saturates"},
    {100000, 20000, 7, 0, 285714286, "31+ bit product, small divisor"},
    {70000, 70000, -70001, 5, -69994, "32+ bit product, large divisor"},
    {123456789, -987, 654321, -1000, -187226, "mixed signs with d"},
    {46341, 46341, 1, 0, kMax, "just beyond 31 bits"},
    {46340, 46340, 1, 0, 2147395600, "just inside 31 bits"},
};

// The quotient is rounded and saturated before d is added, and the sum is saturated again. For
// 60000 * 60000 / 1 - 10 the quotient stops at 2147483647, so the result is 2147483637. For 70000
// * 70000 / -70001 + 5 the quotient rounds to -69999 and the result is -69994.
TEST(ScaledMath, ScaleMulDivAddRoundsAndSaturates)
{
    for (const MulDivAddCase& c : kMulDivAddCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ScaleMulDivAdd(c.a, c.b, c.c, c.d), c.result);
    }
}

// The quotient is cut toward zero and limited to 16 bits, while the remainder stays 32 bits wide
// and takes the product's sign. 7 * 3 / -2 gives -10 with remainder 1, since -10 * -2 + 1 = 21.
// Saturation does not disturb the remainder: 300000 / 7 is 42857 remainder 1, and the call returns
// 32767 with 1.
TEST(ScaledMath, MulDivRemTruncatesTowardZero)
{
    struct Case {
        std::int32_t a, b, c;
        std::int16_t quotient;
        std::int32_t remainder;
        const char* what;
    };
    constexpr Case kCases[] = {
        {7, 3, 2, 10, 1, "21 / 2"},
        {-7, 3, 2, -10, -1, "negative value"},
        {7, -3, 2, -10, -1, "negative factor"},
        {7, 3, -2, -10, 1, "negative divisor: remainder takes the product's sign"},
        {5, 9, 0, 32767, 0, "divisor 0"},
        {12345, 77, 77, 12345, 0, "b = c returns a"},
        {40000, 5, 5, 32767, 0, "b = c, a beyond 16 bits saturates"},
        {300, 300, 1, 32767, 0, "quotient beyond 16 bits saturates"},
        {-300, 300, 1, -32767, 0, "negative quotient saturates"},
        {100000, 100000, 1000000, 10000, 0, "product beyond 32 bits is exact"},
        {100000, 3, 7, 32767, 1, "saturated quotient keeps the true remainder"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // -99 is no expected remainder, so the comparison also proves that the output was written.
        std::int32_t remainder = -99;
        EXPECT_EQ(MulDivRem(c.a, c.b, c.c, &remainder), c.quotient);
        EXPECT_EQ(remainder, c.remainder);
    }
}

// Each call adds the carry to its product, cuts the quotient and leaves the new remainder as the
// carry. Three times 7 * 1 / 3 runs as 7 = 2 * 3 + 1, then 8 = 2 * 3 + 2, then 9 = 3 * 3 + 0. The
// parts 2, 2 and 3 make up the full 7.
TEST(ScaledMath, MulDivCarryCarriesRemaindersIntoLaterParts)
{
    std::int32_t carry = 0;
    EXPECT_EQ(MulDivCarry(7, 1, 3, &carry), 2);
    EXPECT_EQ(MulDivCarry(7, 1, 3, &carry), 2);
    EXPECT_EQ(MulDivCarry(7, 1, 3, &carry), 3);
    EXPECT_EQ(carry, 0);

    // Starts with a carry left over, because a divisor of 0 must clear it as well as return 0.
    carry = 5;
    EXPECT_EQ(MulDivCarry(7, 1, 0, &carry), 0);
    EXPECT_EQ(carry, 0) << "divisor 0 resets the carry";
}

TEST(ScaledMath, MulDivCarryPartsAddUpExactly)
{
    struct Case { std::int32_t value; std::vector<std::int32_t> weights; std::int32_t divisor; };
    // The weights of each case add up to the divisor or to its negative. That is why the division
    // comes out even at the end and the carry must be 0.
    const Case kCases[] = {
        {10, {1, 1, 1}, 3},
        {-10, {1, 1, 1}, 3},
        {1000, {3, 5, 7, 11}, 26},
        {-7, {2, 2, 3}, 7},
        {32000, {1, 2, 3, 4, 5, 6, 7}, 28},
        {7, {1, 1, 1}, -3},   // negative divisor: the parts add up to -7
        {1, {1, 1, 1, 1, 1}, 5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        // The carry must start at 0 for each case and live through all its parts. A fresh carry
        // for each part would lose the remainders: 10 over three equal weights would give 3 + 3 +
        // 3 = 9.
        std::int32_t carry = 0;
        std::int64_t sum = 0;
        for (std::int32_t w : c.weights) {
            const std::int32_t part = MulDivCarry(c.value, w, c.divisor, &carry);
            const double exact = static_cast<double>(c.value) * w / c.divisor;
            // A part may differ from its own share because it takes up earlier remainders. The
            // third part of 10 over 3 is 4, although its share is 3.33.
            EXPECT_LE(std::abs(part - exact), 1.0) << "each part within one unit of its share";
            sum += part;
        }
        const std::int64_t weightSum = std::accumulate(c.weights.begin(), c.weights.end(), 0);
        // Compared after multiplying by the divisor, so the check needs no division and no
        // rounding of its own. For 7 with divisor -3 the sum is -7, and -7 * -3 equals 7 * 3.
        EXPECT_EQ(sum * c.divisor, std::int64_t{c.value} * weightSum);
        EXPECT_EQ(carry, 0);
    }
}

// Pins the stepper's starting state for a positive and a negative amount. A negative one keeps a
// non-negative remainder: -1 over 3 has sign -1 and remainder 2, and 3 * -1 + 2 = -1.
TEST(ScaledMath, InitSpreadStepSetsUpTheStepper)
{
    SpreadStep step{};
    InitSpreadStep(&step, 1, 3);
    EXPECT_EQ(step.sign, 0);
    EXPECT_EQ(step.remainder, 1);
    EXPECT_EQ(step.accumulator, 2);
    EXPECT_EQ(step.divisor, 3);
    EXPECT_EQ(step.amount, 1);

    InitSpreadStep(&step, -1, 3);
    EXPECT_EQ(step.sign, -1);
    EXPECT_EQ(step.remainder, 2) << "a + b";
    EXPECT_EQ(step.accumulator, 2);
    EXPECT_EQ(step.divisor, 3);
    EXPECT_EQ(step.amount, -1);
}

// Over b calls the stepper hands out a in units of one, spaced evenly and not all at the start.
// For 2 over 5 the units fall on the second and fourth call. The amounts here are smaller than the
// number of slots, or equal to it.
TEST(ScaledMath, SpreadStepHandsOutTheRemainderEvenly)
{
    struct Case { std::int32_t a, b; std::vector<std::int32_t> extras; };
    const Case kCases[] = {
        {1, 3, {0, 1, 0}},
        {-1, 3, {0, -1, 0}},
        {2, 5, {0, 1, 0, 1, 0}},
        {-4, 5, {-1, -1, 0, -1, -1}},
        {0, 4, {0, 0, 0, 0}},
        {6, 7, {1, 1, 1, 0, 1, 1, 1}},
        {1, 1, {1}},
        {-1, 2, {0, -1}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.a << " over " << c.b);
        SpreadStep step{};
        InitSpreadStep(&step, c.a, c.b);
        std::vector<std::int32_t> extras;
        // Exactly b calls make one full round; the sum check below holds for that number of calls.
        for (std::int32_t i = 0; i < c.b; ++i)
            extras.push_back(TakeSpreadStep(&step));
        EXPECT_EQ(extras, c.extras);
        EXPECT_EQ(std::accumulate(extras.begin(), extras.end(), 0), c.a);
    }

    SpreadStep none{};
    // With no slots a step must give 0 and not divide by zero or hand out anything. A null stepper
    // gives 0 as well.
    InitSpreadStep(&none, 0, 0);
    EXPECT_EQ(TakeSpreadStep(&none), 0) << "no slots";
    EXPECT_EQ(TakeSpreadStep(nullptr), 0);
}

// ---------------------------------------------------------------------------------------------
// Line geometry

TEST(LineGeometry, LineThroughGivesDirectionAndInterceptAtZero)
{
    struct Case { LinePoint p, q; std::int32_t dx, dy, intercept; const char* what; };
    // The intercept is the line's y at x = 0. For (10,10) and (20,30) it is 30 - 20 * 20 / 10 =
    // -10. In the last case x is pinned to -32768 and 32767, which makes dx 65535: a direction
    // needs more than 16 bits even though the coordinates do not.
    constexpr Case kCases[] = {
        {{0, 0}, {10, 5}, 10, 5, 0, "through the origin"},
        {{10, 10}, {20, 30}, 10, 20, -10, "steep"},
        {{5, 0}, {5, 9}, 0, 9, 0, "vertical: no intercept"},
        {{0, 1}, {3, 2}, 3, 1, 1, "intercept is q.y - q.x * dy / dx"},
        {{1, 0}, {3, 1}, 2, 1, -1, "-0.5 rounds away from zero"},
        {{-40000, 7}, {40000, 7}, 65535, 0, 7, "coordinates pinned to 16 bits"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::int32_t dx = -1, dy = -1, intercept = -1;
        LineThrough(c.p, c.q, &dx, &dy, &intercept);
        EXPECT_EQ(dx, c.dx);
        EXPECT_EQ(dy, c.dy);
        EXPECT_EQ(intercept, c.intercept);
    }
}

// IntersectLines on the lines through two pairs of points.
std::int16_t MeetLines(LinePoint a1, LinePoint a2, LinePoint b1, LinePoint b2, LinePoint* out)
{
    // The intercepts handed on are already rounded to whole units, so the expected crossings are
    // those of the rounded lines.
    std::int32_t dx1 = 0, dy1 = 0, i1 = 0, dx2 = 0, dy2 = 0, i2 = 0;
    LineThrough(a1, a2, &dx1, &dy1, &i1);
    LineThrough(b1, b2, &dx2, &dy2, &i2);
    return IntersectLines(dx1, dy1, a1, i1, dx2, dy2, b1, i2, out);
}

// Vertical lines have no intercept, so each arrangement of vertical, horizontal and sloping lines
// has a case, with the two lines in either order. If the lines have no single crossing, the result
// is 0 and the output point keeps its 99s.
TEST(LineGeometry, IntersectLinesCoversEveryOrientation)
{
    struct Case { LinePoint a1, a2, b1, b2; std::int16_t met; LinePoint at; const char* what; };
    // In the case with intercepts 25 and -16, x comes out as 19. The second line then gives y =
    // -16 + 19 * 9 / 31 = -10.5, stored as -10, while the first would give 25 - 19 * 21 / 11 =
    // -11.3. The choice of line therefore shows in the result.
    constexpr Case kCases[] = {
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, 1, {5, 5}, "general crossing"},
        {{0, 0}, {10, 10}, {3, -5}, {3, 20}, 1, {3, 3}, "second line vertical"},
        {{3, -5}, {3, 20}, {0, 0}, {10, 10}, 1, {3, 3}, "first line vertical"},
        {{0, 4}, {10, 4}, {0, 0}, {10, 20}, 1, {2, 4}, "first line horizontal"},
        {{0, 0}, {10, 20}, {0, 4}, {10, 4}, 1, {2, 4}, "second line horizontal"},
        {{0, 4}, {10, 4}, {7, 0}, {7, 1}, 1, {7, 4}, "horizontal and vertical"},
        {{0, 0}, {32767, 1}, {0, 10}, {32767, 12}, 1, {-327670, -10},
         "nearly parallel lines meet far off the page"},
        {{-32768, -32768}, {32767, 32767}, {-32768, 32767}, {32767, -32768}, 1, {-1, -1},
         "products of directions beyond 32 bits; -0.5 rounds away"},
        {{-1, 27}, {10, 6}, {28, -8}, {-3, -17}, 1, {19, -10},
         "y from the second line, whose intercept (-16) is nearer zero than the first's (25)"},
        {{0, 0}, {10, 10}, {0, 2}, {10, 12}, 0, {99, 99}, "parallel"},
        {{1, 0}, {1, 5}, {4, 0}, {4, 5}, 0, {99, 99}, "both vertical"},
        {{0, 0}, {10, 0}, {0, 3}, {10, 3}, 0, {99, 99}, "both horizontal"},
        {{2, 2}, {2, 2}, {0, 0}, {10, 3}, 0, {99, 99}, "a line without direction"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        LinePoint out{99, 99};
        EXPECT_EQ(MeetLines(c.a1, c.a2, c.b1, c.b2, &out), c.met);
        EXPECT_EQ(out.x, c.at.x);
        EXPECT_EQ(out.y, c.at.y);
    }
}

// The foot of the perpendicular is written whether or not it lies on the segment; the return value
// alone tells which. For the point (30,0) and the diagonal from (10,10) to (0,0) the foot is
// (15,15), outside the range, so the result is 0.
TEST(LineGeometry, FootOnSegmentProjectsAndTestsTheRange)
{
    struct Case { LinePoint p, q, point; std::int16_t within; LinePoint foot; const char* what; };
    constexpr Case kCases[] = {
        {{0, 0}, {10, 0}, {4, 7}, 1, {4, 0}, "horizontal segment"},
        {{0, 0}, {10, 0}, {15, 3}, 0, {15, 0}, "beyond the x-range"},
        {{0, 0}, {10, 0}, {10, -5}, 1, {10, 0}, "range edges included"},
        {{2, 0}, {2, 10}, {9, 5}, 1, {2, 5}, "vertical segment tests its y-range"},
        {{2, 0}, {2, 10}, {9, -3}, 0, {2, -3}, "beyond the y-range"},
        {{0, 0}, {10, 10}, {0, 10}, 1, {5, 5}, "diagonal"},
        {{10, 10}, {0, 0}, {30, 0}, 0, {15, 15}, "reversed diagonal, foot beyond its start"},
        {{3, 3}, {3, 3}, {8, 1}, 1, {3, 3}, "a segment of one point"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        LinePoint foot{99, 99};
        EXPECT_EQ(FootOnSegment(c.p, c.q, c.point, &foot), c.within);
        EXPECT_EQ(foot.x, c.foot.x);
        EXPECT_EQ(foot.y, c.foot.y);
    }
}

// Unlike a crossing of lines, the point must lie within both segments. Collinear segments count as
// not meeting even where they overlap, because they have no single crossing.
TEST(LineGeometry, SegmentsIntersectOnlyInsideBothSegments)
{
    struct Case {
        LinePoint a1, a2, b1, b2;
        std::int16_t skipYRange, result;
        LinePoint at;
        const char* what;
    };
    // The last two cases use the same segments. With the y-ranges tested, 0 to 2 and 3 to 4 rule
    // out a meeting early and the point stays untouched. Without that test the lines' crossing at
    // x = 13.3, y = 2.7 is written as (13,3) while the result is still 0, so the point means
    // nothing to a caller unless the result is 1.
    constexpr Case kCases[] = {
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, 0, 1, {5, 5}, "crossing"},
        {{0, 0}, {10, 0}, {5, 0}, {5, 10}, 0, 1, {5, 0}, "touching an end point"},
        {{0, 0}, {4, 4}, {6, 0}, {10, 4}, 0, 0, {99, 99}, "x-ranges apart"},
        {{0, 0}, {10, 10}, {5, 5}, {15, 15}, 0, 0, {99, 99}, "collinear, overlapping"},
        {{0, 0}, {10, 10}, {0, 2}, {10, 12}, 0, 0, {99, 99}, "parallel, boxes overlapping"},
        {{0, 0}, {10, 2}, {0, 4}, {10, 3}, 0, 0, {99, 99}, "y-ranges apart"},
        {{0, 0}, {10, 2}, {0, 4}, {10, 3}, 1, 0, {13, 3},
         "y-ranges not tested: the lines' crossing lies off both segments"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        LinePoint out{99, 99};
        EXPECT_EQ(SegmentsIntersect(c.a1, c.a2, c.b1, c.b2, c.skipYRange, &out), c.result);
        EXPECT_EQ(out.x, c.at.x);
        EXPECT_EQ(out.y, c.at.y);
    }
}

// The limit lies between the squares of 46340 and 46341: the second is 2147488281, above
// 2147483647. Both directions of one pair are tried, since the order of the points must not
// matter.
TEST(LineGeometry, SquaredDistanceSaturates)
{
    EXPECT_EQ(SquaredDistance({0, 0}, {3, 4}), 25);
    EXPECT_EQ(SquaredDistance({3, 4}, {0, 0}), 25);
    EXPECT_EQ(SquaredDistance({-20000, 0}, {26340, 0}), 2147395600) << "46340^2 fits";
    EXPECT_EQ(SquaredDistance({-20000, 0}, {26341, 0}), kMax) << "46341^2 does not";
    EXPECT_EQ(SquaredDistance({-32768, -32768}, {32767, 32767}), kMax);
}

// ---------------------------------------------------------------------------------------------
// Justification helpers

// A line of four items, 15 characters of which the items cover 14:
//   A  0-5   "ab cd "  single-byte, 2 spaces, 4 letters, unit 100
//   D  6     " "       single-byte, 1 space, no letters
//   B  7-10  two double-byte characters, unit 200, kern 10, tracking 500
//   C  11-13 "ef."     single-byte, the line's last item, unit 75, kern 2, tracking -1000
// Word spacing 75/150/100 %, letter spacing -5/10/0 %, double-byte spacing -10/10/0 %.
class SampleLine {
public:
    // The items are filled by position, so a change in the order of JustifyItem's fields would
    // silently change the sample.
    SampleLine()
    {
        m_items = {{
            {6, 2, 100, 4, 0, 0, 30, 0, 0, 600, 0},
            {1, 1, 100, 0, 0, 0, 0, 0, 0, 100, 0},
            {4, 0, 200, 4, 10, 500, 12, 3, kItemDoubleByte, 800, 0},
            {3, 0, 75, 3, 2, -1000, 5, 0, 0, 225, 0},
        }};
        // The literal is split before "ef" because e and f are hexadecimal digits and would
        // otherwise become part of the escape \xA2. The final x is the fifteenth character, which
        // belongs to no item and has advance 0.
        const char* text = "ab cd  \xB0\xA1\xB0\xA2" "ef.x";
        for (std::size_t i = 0; i < m_chars.size(); ++i)
            m_chars[i] = static_cast<std::uint8_t>(text[i]);
        m_advances = {100, 100, 100, 100, 100, 100, 100, 200, 200, 200, 200, 75, 75, 75, 0};
        line.charCount = 15;
        line.items = m_items;
        line.advances = m_advances;
        line.chars = m_chars;
        line.takeAllOfLastAdjustment = 0;
        line.wordSpacing = {75, 150, 100};
        line.letterSpacing = {-5, 10, 0};
        line.doubleByteSpacing = {-10, 10, 0};
    }
    // The line refers to this object's own arrays. A copied line would still refer to the arrays
    // of the object it was copied from.
    SampleLine(const SampleLine&) = delete;
    SampleLine& operator=(const SampleLine&) = delete;

    // Changes made through this and Advances() are seen by the line, which views the same storage.
    JustifyItem& Item(std::size_t i) { return m_items[i]; }
    std::array<std::int16_t, 15>& Advances() { return m_advances; }

    JustifyLine line{};

private:
    std::array<JustifyItem, 4> m_items{};
    std::array<std::int16_t, 15> m_advances{};
    std::array<std::uint8_t, 15> m_chars{};
};

// Compares field by field, so a failure names the limit that is wrong. The braced lists passed in
// below follow this same order.
void ExpectLimits(const SpacingLimits& got, const SpacingLimits& want)
{
    EXPECT_EQ(got.spaces, want.spaces);
    EXPECT_EQ(got.gaps, want.gaps);
    EXPECT_EQ(got.wordDesired, want.wordDesired);
    EXPECT_EQ(got.wordShrink, want.wordShrink);
    EXPECT_EQ(got.wordStretch, want.wordStretch);
    EXPECT_EQ(got.letterTotal, want.letterTotal);
    EXPECT_EQ(got.letterMinimum, want.letterMinimum);
    EXPECT_EQ(got.letterMaximum, want.letterMaximum);
    EXPECT_EQ(got.letterDesired, want.letterDesired);
    EXPECT_EQ(got.tracking, want.tracking);
}

// The limits are the percentages applied to the natural widths. A has 200 units of spaces, so 75 %
// and 150 % allow -50 and +100, and 400 units of letters, so -5 % and 10 % allow -20 and +40. An
// item without letters gets no entry, which puts B at index 1 and C at index 2.
TEST(Justification, ComputeItemSpacingGivesLimitsPerItemWithLetters)
{
    SampleLine sample;
    std::array<SpacingLimits, 4> limits{};
    ItemSpacingTotals totals{};
    ASSERT_EQ(ComputeItemSpacing(sample.line, limits, &totals), 3) << "D has no letters";

    {
        SCOPED_TRACE("A");
        ExpectLimits(limits[0], {2, 4, 200, -50, 100, 400, -20, 40, 0, 0});
    }
    {
        SCOPED_TRACE("B: double-byte triple; tracking 10 * 4 + 500 * 4 / 1000");
        ExpectLimits(limits[1], {0, 4, 0, 0, 0, 800, -80, 80, 0, 42});
    }
    {
        SCOPED_TRACE("C ends the line: one gap fewer; -7.5 rounds to -8; -1000 * 2 / 1000 = -2");
        ExpectLimits(limits[2], {0, 2, 0, 0, 0, 150, -8, 15, 0, 2});
    }
    {
        SCOPED_TRACE("totals: A + C, and half of B's tracking");
        // B adds nothing to the totals but half its tracking, 21 of 42. D's space is missing too,
        // as D gets no entry.
        ExpectLimits(totals.all, {2, 6, 200, -50, 100, 550, -28, 55, 0, 2 + 21});
    }
    // The line has 15 characters and its items cover 6 + 1 + 4 + 3 = 14.
    EXPECT_EQ(totals.uncountedChars, 1);
}

// Room is needed for each of the three items with letters, and the advances must cover the line's
// 15 characters. On failure the result is -1 and the totals stay as they were.
TEST(Justification, ComputeItemSpacingRefusesWithoutRoomOrWithABrokenLine)
{
    SampleLine sample;
    std::array<SpacingLimits, 2> tooFew{};
    ItemSpacingTotals totals{};
    totals.uncountedChars = 77;
    EXPECT_EQ(ComputeItemSpacing(sample.line, tooFew, &totals), -1);
    EXPECT_EQ(totals.uncountedChars, 77) << "untouched";

    std::array<SpacingLimits, 4> limits{};
    sample.line.advances = sample.line.advances.first(10);
    EXPECT_EQ(ComputeItemSpacing(sample.line, limits, &totals), -1);
    EXPECT_EQ(totals.uncountedChars, 77);
}

// Unlike the totals per item, these include D's space. The letter limits also contain the word
// limits: 10 % of 550 is 55, and with the 150 that the spaces may stretch the maximum is 205.
TEST(Justification, SumLineSpacingTotalsTheLine)
{
    SampleLine sample;
    sample.Item(2).kindFlags |= kItemAdvancesAdjusted;   // stale from an earlier pass
    LineSpacingTotals t{};
    ASSERT_EQ(SumLineSpacing(sample.line, &t), kNoErr);
    EXPECT_EQ(t.adjustmentSum, 47);
    EXPECT_EQ(t.spaceTotal, 300) << "A's two spaces and D's";
    EXPECT_EQ(t.letterTotal, 550) << "A's four letters, C less its last character";
    EXPECT_EQ(t.doubleByteTotal, 400) << "half of B's width";
    EXPECT_EQ(t.doubleByteCount, 4);
    EXPECT_EQ(t.wordExtraDesired, 0);
    EXPECT_EQ(t.wordExtraMaximum, 150);
    EXPECT_EQ(t.wordExtraMinimum, -75);
    EXPECT_EQ(t.letterLimitDesired, 0);
    EXPECT_EQ(t.letterLimitMaximum, 55 + 150);
    EXPECT_EQ(t.letterLimitMinimum, -28 - 75) << "-27.5 rounds to -28";
    EXPECT_EQ(t.doubleByteLimitDesired, 0);
    EXPECT_EQ(t.doubleByteLimitMaximum, 40);
    EXPECT_EQ(t.doubleByteLimitMinimum, -40);
    EXPECT_EQ(sample.Item(2).kindFlags & kItemAdvancesAdjusted, 0) << "advances are natural";
    EXPECT_EQ(sample.Item(2).firstAdvance, 200);

    // Position 7 is B's first character. An advance of 203 instead of the natural 200 is enough to
    // mark the item as adjusted.
    sample.Advances()[7] = 203;
    ASSERT_EQ(SumLineSpacing(sample.line, &t), kNoErr);
    EXPECT_NE(sample.Item(2).kindFlags & kItemAdvancesAdjusted, 0);
    EXPECT_EQ(sample.Item(2).firstAdvance, 203);
}

// One double-byte item of 5 characters fills the line. The total of 150 is half of 3 * 100, so it
// is taken before the count of 3 is made even.
TEST(Justification, SumLineSpacingMakesTheDoubleByteCountEven)
{
    JustifyItem item{5, 0, 100, 5, 0, 0, 0, 0, kItemDoubleByteVariantA, 500, 0};
    std::array<std::int16_t, 5> advances{100, 100, 100, 100, 100};
    const std::array<std::uint8_t, 5> chars{0xB0, 0xA1, 0xB0, 0xA2, 0xB0};
    JustifyLine line{};
    line.charCount = 5;
    line.items = std::span(&item, 1);
    line.advances = advances;
    line.chars = chars;
    line.wordSpacing = {75, 150, 100};
    LineSpacingTotals t{};
    ASSERT_EQ(SumLineSpacing(line, &t), kNoErr);
    EXPECT_EQ(t.doubleByteCount, 2) << "5 less 2 for the line's end, made even";
    EXPECT_EQ(t.doubleByteTotal, 150);

    // Four advances for five characters make the line inconsistent, and it is refused before any
    // total is written.
    line.advances = line.advances.first(4);
    t.adjustmentSum = 123;
    EXPECT_EQ(SumLineSpacing(line, &t), kErrRefused);
    EXPECT_EQ(t.adjustmentSum, 123) << "untouched";
}

// The two shares must always add up to the amount, even if that breaks a limit. With 200 to place,
// spaces take 100 and letters 40, and the last 60 go to the spaces after all, giving 160 and 40.
TEST(Justification, ClampSpacingSplitsWithinTheLimits)
{
    SpacingLimits limits{};
    limits.spaces = 2;
    limits.wordShrink = -50;
    limits.wordStretch = 100;
    limits.letterMaximum = 40;
    struct Case { std::int32_t amount, letterDesired, word, letter; const char* what; };
    // In the last case letters want 20, but shrinking the spaces by at most 50 leaves them no more
    // than -40 + 50 = 10. In the fourth the spaces stop at -50 and the letters take the other -30.
    constexpr Case kCases[] = {
        {60, 0, 60, 0, "within the word range"},
        {130, 0, 100, 30, "word spaces full, letters take the rest"},
        {200, 0, 160, 40, "letters full too: word spaces take what is left"},
        {-80, 0, -50, -30, "shrinking beyond the word minimum"},
        {60, 20, 40, 20, "letters start at their desired limit"},
        {-40, 20, -50, 10, "desired limit capped at amount - word shrink"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        limits.letterDesired = c.letterDesired;
        std::int32_t word = -1, letter = -1;
        ClampSpacing(c.amount, limits, &word, &letter);
        EXPECT_EQ(word, c.word);
        EXPECT_EQ(letter, c.letter);
        EXPECT_EQ(word + letter, c.amount);
    }

    // Without spaces the letters take the whole amount, here 50, although their maximum is 40.
    limits.spaces = 0;
    std::int32_t word = -1, letter = -1;
    ClampSpacing(50, limits, &word, &letter);
    EXPECT_EQ(word, 0) << "no spaces";
    EXPECT_EQ(letter, 50);
}

// The arguments after the two steppers are the units for each space and each letter, then the
// item's index, the line and the item's first character. A space counts as a character too and
// gets both: 100 + 3 + 1 + 10 = 114 at position 2. The result is the item's new width.
TEST(Justification, ApplyItemSpacingSpreadsOverSingleByteCharacters)
{
    SampleLine sample;
    sample.Advances()[4] = 0;   // 'd' of A has no advance and gets nothing
    SpreadStep word{}, letter{};
    InitSpreadStep(&word, 0, 2);
    // Five slots and not six, because the character without an advance takes no step.
    InitSpreadStep(&letter, 1, 5);
    // A: a b ' ' c (d) ' ': the five characters with advances take 3 each and one of them, the
    // third, a carried unit; the two spaces take 10 more each.
    EXPECT_EQ(ApplyItemSpacing(&word, &letter, 10, 3, 0, sample.line, 0), 500 + 15 + 1 + 20);
    const std::array<std::int16_t, 6> expected{103, 103, 114, 103, 0, 113};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sample.Advances()[i], expected[i]);
    }
}

// Nothing follows the last character of the last item, so space added after it would only move the
// line's end. The position of item C's first character, 11, must match the item index 3.
TEST(Justification, ApplyItemSpacingLeavesTheLinesLastCharacterAlone)
{
    SampleLine sample;
    SpreadStep word{}, letter{};
    // A stepper set up with nothing to hand out, as C has no spaces.
    InitSpreadStep(&word, 0, 0);
    InitSpreadStep(&letter, -1, 2);
    // C: 'e' and 'f' take -2 each, one of them a unit less; '.' keeps its advance but counts.
    EXPECT_EQ(ApplyItemSpacing(&word, &letter, 0, -2, 3, sample.line, 11), 225 - 5);
    EXPECT_EQ(sample.Advances()[11], 73);
    EXPECT_EQ(sample.Advances()[12], 72);
    EXPECT_EQ(sample.Advances()[13], 75);
}

// The units of 10 passed for spaces and letters have no effect here; the returned width counts
// only the item's own gap adjustment.
TEST(Justification, ApplyItemSpacingMeasuresDoubleByteItemsWithoutChangingThem)
{
    SampleLine sample;
    SpreadStep word{}, letter{};
    // B: four positions of advance 200, gap adjustment 3 over its 4 / 2 character gaps.
    EXPECT_EQ(ApplyItemSpacing(&word, &letter, 10, 10, 2, sample.line, 7), 800 + 3 * 2);
    for (std::size_t i = 7; i <= 10; ++i)
        EXPECT_EQ(sample.Advances()[i], 200);
}

// Item 0 has 6 characters, so starting at 12 it would end at 18, beyond the line's 15. Such calls
// return 0 and must leave all advances as they were.
TEST(Justification, ApplyItemSpacingRefusesItemsOutsideTheLine)
{
    SampleLine sample;
    const std::array<std::int16_t, 15> before = sample.Advances();
    SpreadStep word{}, letter{};
    EXPECT_EQ(ApplyItemSpacing(&word, &letter, 1, 1, 4, sample.line, 0), 0) << "no item 4";
    EXPECT_EQ(ApplyItemSpacing(&word, &letter, 1, 1, 0, sample.line, 12), 0) << "past the end";
    EXPECT_EQ(ApplyItemSpacing(&word, &letter, 1, 1, 0, sample.line, -1), 0);
    EXPECT_EQ(sample.Advances(), before);
}

// A negative shortfall is the amount to take back from the adjustments, and the result is what
// could not be covered. Each unit taken lowers the item's adjustment, its width and the line's sum
// together. The last item gives first, up to its own 5 units.
TEST(Justification, ReturnShortfallTakesFromTheLastItemFirst)
{
    {
        SampleLine sample;
        LineSpacingTotals totals{};
        totals.adjustmentSum = 47;
        EXPECT_EQ(ReturnShortfall(sample.line, &totals, -3), 0);
        EXPECT_EQ(sample.Item(3).adjustment, 2) << "as much as needed";
        EXPECT_EQ(sample.Item(3).width, 222);
        EXPECT_EQ(sample.Advances()[13], 72) << "from C's last character";
        EXPECT_EQ(sample.Item(0).adjustment, 30);
        EXPECT_EQ(totals.adjustmentSum, 44);
    }
    {
        SampleLine sample;
        // With this set the last item gives up all 5 units although only 3 are owed. The result is
        // still 0, but the sum drops by 5 to 42.
        sample.line.takeAllOfLastAdjustment = 1;
        LineSpacingTotals totals{};
        totals.adjustmentSum = 47;
        EXPECT_EQ(ReturnShortfall(sample.line, &totals, -3), 0);
        EXPECT_EQ(sample.Item(3).adjustment, 0) << "all of it";
        EXPECT_EQ(sample.Item(3).width, 220);
        EXPECT_EQ(totals.adjustmentSum, 42);
    }
}

// Once C is used up, the other items share the rest by the size of their adjustments. 20 * 30 =
// 600 gives 14 with remainder 12, and 20 * 12 + 12 = 252 gives exactly 6, so nothing is lost to
// rounding. D has no adjustment and gives nothing.
TEST(Justification, ReturnShortfallSpreadsTheRestInProportion)
{
    SampleLine sample;
    LineSpacingTotals totals{};
    totals.adjustmentSum = 47;
    // C gives 5; the other 20 come from A (30) and B (12): 20 * 30 / 42 = 14.3 and
    // 20 * 12 / 42 = 5.7, the carried remainder making them 14 and 6.
    EXPECT_EQ(ReturnShortfall(sample.line, &totals, -25), 0);
    EXPECT_EQ(sample.Item(3).adjustment, 0);
    EXPECT_EQ(sample.Item(0).adjustment, 16);
    EXPECT_EQ(sample.Item(0).width, 586);
    // The whole 14 comes off one advance, 100 down to 86, and not a little off each character.
    EXPECT_EQ(sample.Advances()[5], 86) << "A's last character";
    EXPECT_EQ(sample.Item(2).adjustment, 6);
    EXPECT_EQ(sample.Item(2).width, 794);
    for (std::size_t i = 7; i <= 10; ++i)
        EXPECT_EQ(sample.Advances()[i], 200) << "double-byte advances stay";
    EXPECT_EQ(totals.adjustmentSum, 22);
}

// Runs through amounts below, at and beyond the 47 units available, and through zero and positive
// values, for which nothing may change. For -60 all 47 are given and -13 is returned.
TEST(Justification, ReturnShortfallGivesBackExactlyWhatItCan)
{
    for (std::int32_t shortfall = -60; shortfall <= 5; ++shortfall) {
        SCOPED_TRACE(shortfall);
        // A fresh line for each amount, since the call changes the items and their advances.
        SampleLine sample;
        LineSpacingTotals totals{};
        totals.adjustmentSum = 47;
        const std::int32_t left = ReturnShortfall(sample.line, &totals, shortfall);
        const std::int32_t owed = shortfall < 0 ? -shortfall : 0;
        const std::int32_t given = std::min(owed, 47);
        EXPECT_EQ(left, given - owed);
        std::int32_t adjustments = 0, widths = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_GE(sample.Item(i).adjustment, 0);
            adjustments += sample.Item(i).adjustment;
            widths += sample.Item(i).width;
        }
        // The adjustments, the widths and the stored sum must all fall by the same amount.
        // Otherwise later passes would work from figures that no longer agree.
        EXPECT_EQ(adjustments, 47 - given);
        EXPECT_EQ(widths, 1725 - given);
        EXPECT_EQ(totals.adjustmentSum, 47 - given);
    }
}

// The items now claim 6 + 20 + 4 + 3 = 33 characters of a line of 15. The whole shortfall comes
// back unpaid, and not even the last item, which normally gives first, is changed.
TEST(Justification, ReturnShortfallRefusesABrokenLine)
{
    SampleLine sample;
    sample.Item(1).charCount = 20;   // the items now cover more characters than there are
    LineSpacingTotals totals{};
    totals.adjustmentSum = 47;
    EXPECT_EQ(ReturnShortfall(sample.line, &totals, -10), -10);
    EXPECT_EQ(sample.Item(3).adjustment, 5);
    EXPECT_EQ(totals.adjustmentSum, 47);
}

}  // namespace
}  // namespace lc
