/*
 * Provides integer arithmetic for scaling, line geometry and the justification of text lines, with
 * no floating point anywhere. Products are formed in 64 or 128 bits and saturated only when they
 * are narrowed to a result. The geometry functions pin points to 16 bits, describe a line as
 * direction plus intercept, and build on one rounding multiply-divide. The justification functions
 * check the line before they walk its items, then measure it, split an amount between words and
 * letters, write new advances or take width back. Leftover units are spread through state the
 * caller holds, a SpreadStep or a carry, so the order of calls affects which character or item
 * gets them.
 */
#include "foundation/ScaledMath.h"

#include "platform/memory/Memory.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace lc {
namespace {

// Wide enough for the product of two 64-bit values, so no intermediate here can overflow.
__extension__ typedef __int128 Wide;

constexpr std::int64_t kMax31 = 0x7FFFFFFF;
constexpr std::int64_t kMax15 = 0x7FFF;

// The range is symmetric, so -2^31 never comes out and a result can be negated without overflow.
std::int32_t SaturateSymmetric32(Wide v)
{
    return static_cast<std::int32_t>(std::clamp<Wide>(v, -kMax31, kMax31));
}

std::int32_t ClampToInt32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::int16_t ClampToInt16(std::int64_t v)
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

std::int16_t SaturateQuotient16(std::int64_t v)
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -kMax15, kMax15));
}

// With both ends in 16 bits, a coordinate difference is at most 65535 in size, so differences and
// negated coordinates fit 32 bits with room to spare.
std::int32_t PinCoordinate(std::int32_t v)
{
    return std::clamp<std::int32_t>(v, std::numeric_limits<std::int16_t>::min(),
                                    std::numeric_limits<std::int16_t>::max());
}

LinePoint Pinned(LinePoint p)
{
    return {PinCoordinate(p.x), PinCoordinate(p.y)};
}

// Taken in the wide type because the magnitude of -2^31 does not fit 32 bits.
Wide Magnitude(Wide v)
{
    return v < 0 ? -v : v;
}

// The one rounding multiply-divide behind ScaleMulDivAdd and the line helpers, whose products of
// line directions and intercept differences exceed 32 bits. |a| and |b| must stay below 2^63.
std::int32_t RoundedMulDivAdd(Wide a, Wide b, Wide c, Wide d)
{
    // A zero divisor answers 0 and drops the addend d as well.
    if (c == 0)
        return 0;
    const Wide product = a * b;
    const Wide divisor = Magnitude(c);
    // Rounding is done on magnitudes and the sign is put back afterwards, so halves go away from
    // zero on both sides: 7 * 1 / 2 gives (7 + 1) / 2 = 4, and -7 * 1 / 2 gives -4.
    Wide quotient = (Magnitude(product) + divisor / 2) / divisor;
    // The quotient is capped before d is added, so a negative d still lowers a saturated quotient;
    // the sum is then saturated a second time.
    quotient = std::min<Wide>(quotient, kMax31);
    if ((product < 0) != (c < 0))
        quotient = -quotient;
    return SaturateSymmetric32(quotient + d);
}

// A percentage or a thousandth of a value, rounded half away from zero. The addend follows the
// sign of the product: a fixed +half would turn -200/100 into -1 and -1000/1000 into 0.
std::int32_t ScaleRounded(std::int32_t value, std::int32_t factor, std::int32_t divisor)
{
    // The sign is read from a 64-bit product, since a 32-bit one could wrap and pick the wrong
    // direction for the half.
    const bool negative = (static_cast<std::int64_t>(value) * factor) < 0;
    const std::int32_t half = divisor / 2;
    return VMMulDiv(value, factor, negative ? -half : half, divisor);
}

std::int32_t ScalePercent(std::int32_t value, std::int32_t percent)
{
    return ScaleRounded(value, percent, 100);
}

std::int32_t ScaleThousandths(std::int32_t value, std::int32_t factor)
{
    return ScaleRounded(value, factor, 1000);
}

bool IsDoubleByteItem(const JustifyItem& item)
{
    return (item.kindFlags & kItemDoubleByteKinds) != 0;
}

// Items are counted in 16 bits by composition; the bound also keeps every sum of item values
// far inside 32 bits.
constexpr std::size_t kMaxItems = 0x7FFF;

// Expects item counts already known not to be negative; otherwise one item could hide the
// characters of another in the sum.
std::int64_t CoveredChars(const JustifyLine& line)
{
    std::int64_t covered = 0;
    for (const JustifyItem& item : line.items)
        covered += item.charCount;
    return covered;
}

// Memory safety of every walk below rests on this: each item's characters have advances and
// character codes behind them.
bool IsWellFormed(const JustifyLine& line)
{
    // Items are checked before CoveredChars adds them up, and this bound on their number is also
    // what lets ComputeItemSpacing count its records in 16 bits.
    if (line.charCount < 0 || line.items.size() > kMaxItems)
        return false;
    for (const JustifyItem& item : line.items) {
        if (item.charCount < 0 || item.spaceCount < 0 || item.letterCount < 0)
            return false;
    }
    // The arrays must reach the larger of the two counts, because the line may claim more
    // characters than its items cover, or fewer.
    const std::int64_t needed = std::max<std::int64_t>(line.charCount, CoveredChars(line));
    return static_cast<std::int64_t>(line.advances.size()) >= needed &&
           static_cast<std::int64_t>(line.chars.size()) >= needed;
}

// Characters of an item that take part in spacing: the gap after the line's last character
// gets none, and a double-byte character takes two positions.
std::int32_t SpacedCount(std::int32_t count, const JustifyItem& item, bool endsLine)
{
    if (endsLine)
        count -= IsDoubleByteItem(item) ? 2 : 1;
    // A last item with a single character, or with none, would otherwise count below zero and
    // subtract spacing from the line.
    return std::max(count, 0);
}

// Sums the per-item records in 64 bits and narrows once at the end. Clamping after each addition
// would make the result depend on item order when large positive and negative values meet.
struct LimitSums {
    std::int64_t spaces = 0, gaps = 0, wordDesired = 0, wordShrink = 0, wordStretch = 0;
    std::int64_t letterTotal = 0, letterMinimum = 0, letterMaximum = 0, letterDesired = 0;
    std::int64_t tracking = 0;

    void Add(const SpacingLimits& r)
    {
        spaces += r.spaces;
        gaps += r.gaps;
        wordDesired += r.wordDesired;
        wordShrink += r.wordShrink;
        wordStretch += r.wordStretch;
        letterTotal += r.letterTotal;
        letterMinimum += r.letterMinimum;
        letterMaximum += r.letterMaximum;
        letterDesired += r.letterDesired;
        tracking += r.tracking;
    }

    SpacingLimits Saturated() const
    {
        return {ClampToInt32(spaces),        ClampToInt32(gaps),
                ClampToInt32(wordDesired),   ClampToInt32(wordShrink),
                ClampToInt32(wordStretch),   ClampToInt32(letterTotal),
                ClampToInt32(letterMinimum), ClampToInt32(letterMaximum),
                ClampToInt32(letterDesired), ClampToInt32(tracking)};
    }
};

// Works out how far one item can shrink or stretch. The word values for shrink and stretch are
// differences from the natural width of the spaces, while the letter values are whole percentages
// of the letter width. Three spaces of width 10 with a word minimum of 80 and maximum of 150 give
// wordDesired 30, wordShrink 24 - 30 = -6 and wordStretch 45 - 30 = 15.
SpacingLimits ItemLimits(const JustifyLine& line, const JustifyItem& item, bool endsLine)
{
    const SpacingTriple& letterPercent =
        IsDoubleByteItem(item) ? line.doubleByteSpacing : line.letterSpacing;
    SpacingLimits r{};
    r.spaces = item.spaceCount;
    r.wordDesired = std::int32_t{item.spaceCount} * item.unitWidth;
    r.wordShrink = ScalePercent(r.wordDesired, line.wordSpacing.minimum) - r.wordDesired;
    r.wordStretch = ScalePercent(r.wordDesired, line.wordSpacing.maximum) - r.wordDesired;
    // The gap count must be set before the lines below, which derive the letter widths and the
    // tracking from it.
    r.gaps = SpacedCount(item.letterCount, item, endsLine);
    r.letterTotal = r.gaps * item.unitWidth;
    r.letterMinimum = ScalePercent(r.letterTotal, letterPercent.minimum);
    r.letterMaximum = ScalePercent(r.letterTotal, letterPercent.maximum);
    r.letterDesired = ScalePercent(r.letterTotal, letterPercent.desired);
    if (item.kern != 0 || item.tracking != 0)
        r.tracking = item.kern * r.gaps + ScaleThousandths(item.tracking, r.gaps);
    return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Scaled arithmetic

std::int32_t BitLength(std::uint32_t v)
{
    // The top bit is masked off, so the answer lies in 0..31: 5 gives 3, while both 0 and
    // 0x80000000 give 0.
    return static_cast<std::int32_t>(std::bit_width(v & 0x7FFFFFFFu));
}

// Formed wide rather than by shifting both operands into 31 bits first: with a large divisor the
// shifted form loses every bit, 2^30 * 2^29 / (2^29 + 1) coming out 0 instead of 1073741822
// (ScaleMulDivAddRoundsAndSaturates).
std::int32_t ScaleMulDivAdd(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d)
{
    return RoundedMulDivAdd(a, b, c, d);
}

// Divides a * b by c, truncating toward zero, and hands back the remainder with the sign of the
// product: -7 * 1 / 2 gives -3 with remainder -1. The quotient saturates at 32767 either way, but
// the remainder still belongs to the unsaturated quotient.
std::int16_t MulDivRem(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t* remainder)
{
    std::int32_t rest = 0;
    std::int16_t quotient = 0;
    if (c == 0) {
        // Division by zero answers the largest quotient, positive whatever the signs of a and b,
        // with remainder 0.
        quotient = static_cast<std::int16_t>(kMax15);
    } else if (b == c) {
        quotient = SaturateQuotient16(a);
    } else {
        // Exact in 64 bits; a 32-bit product would wrap for operands beyond 16 bits.
        const std::int64_t product = static_cast<std::int64_t>(a) * b;
        quotient = SaturateQuotient16(product / c);
        rest = static_cast<std::int32_t>(product % c);
    }
    if (remainder)
        *remainder = rest;
    return quotient;
}

// Makes a series of truncated shares add up to the exact total by carrying the remainders from
// call to call. Start the carry at 0 and keep the same c throughout the series. Sharing 5 over
// weights 3, 3 and 4 with c = 10 gives 1 (carry 5), then 1 plus the carried unit = 2 (carry 0),
// then 2, which is 5 in all.
std::int16_t MulDivCarry(std::int32_t value, std::int32_t b, std::int32_t c, std::int32_t* carry)
{
    std::int32_t ignoredCarry = 0;
    std::int32_t& held = carry ? *carry : ignoredCarry;
    if (c == 0) {
        held = 0;
        return 0;
    }
    std::int32_t rest = 0;
    std::int64_t part = MulDivRem(value, b, c, &rest);
    // The carry is gathered as a magnitude, because the remainder takes the sign of the product.
    const std::int64_t restSize = rest < 0 ? -std::int64_t{rest} : rest;
    std::int64_t gathered = std::int64_t{held} + restSize;
    const std::int64_t limit = c < 0 ? -std::int64_t{c} : c;
    // The new remainder is smaller than the divisor, so a carry that was also below it can yield
    // one extra unit at most, and a single subtraction brings it back in range.
    if (gathered >= limit) {
        gathered -= limit;
        // Away from zero in the direction of value * b / c: for the usual positive b and c,
        // down for a negative value.
        const bool negative = ((value < 0) != (b < 0)) != (c < 0);
        part += negative ? -1 : 1;
    }
    held = ClampToInt32(gathered);
    return SaturateQuotient16(part);
}

// Prepares the spreading of a units over b calls of TakeSpreadStep. A negative a is turned into a
// base of -1 per step plus a remainder of a + b, so the stepping itself works with a non-negative
// remainder as long as a is not below -b.
void InitSpreadStep(SpreadStep* out, std::int32_t a, std::int32_t b)
{
    if (!out)
        return;
    out->sign = a < 0 ? -1 : 0;
    out->remainder = a < 0 ? ClampToInt32(std::int64_t{a} + b) : a;
    // Starting about halfway places the first extra unit near the middle of its interval instead
    // of at the very end.
    out->accumulator = b / 2 + 1;
    out->divisor = b;
    out->amount = a;
}

// Gives the units for the next step: 0 or 1 for a positive amount, -1 or 0 for a negative one.
// With a = 2 and b = 5 the accumulator starts at 3 and five calls give 0, 1, 0, 1, 0; with a = -2
// they give 0, -1, 0, -1, 0. After b calls the accumulator is back at its start, so the pattern
// repeats.
std::int32_t TakeSpreadStep(SpreadStep* step)
{
    // A null step or one with no positive divisor adds nothing, so callers may pass null where
    // there is nothing to spread.
    if (!step || step->divisor <= 0)
        return 0;
    std::int64_t accumulator = std::int64_t{step->accumulator} + step->remainder;
    std::int32_t extra = step->sign;
    if (accumulator > step->divisor) {
        accumulator -= step->divisor;
        ++extra;
    }
    step->accumulator = ClampToInt32(accumulator);
    return extra;
}

// ---------------------------------------------------------------------------------------------
// Line geometry

void LineThrough(LinePoint p, LinePoint q, std::int32_t* dx, std::int32_t* dy,
                 std::int32_t* intercept)
{
    p = Pinned(p);
    q = Pinned(q);
    const std::int32_t deltaX = q.x - p.x;
    const std::int32_t deltaY = q.y - p.y;
    if (dx)
        *dx = deltaX;
    if (dy)
        *dy = deltaY;
    // Solves y = x * dy / dx + intercept at q. Points (0,1) and (2,5) give dx 2, dy 4 and
    // intercept -2 * 4 / 2 + 5 = 1. A vertical line has no intercept and reports 0, so its users
    // must test dx before relying on the value.
    if (intercept)
        *intercept = deltaX != 0 ? ScaleMulDivAdd(-q.x, deltaY, deltaX, q.y) : 0;
}

// Answers 1 and the rounded meeting point of two endless lines, or 0 with *out untouched when they
// are parallel. A vertical or horizontal line supplies one coordinate exactly from its point, and
// the other line's equation supplies the second. The points are used only in those cases; two
// slanting lines are solved from directions and intercepts alone.
std::int16_t IntersectLines(std::int32_t dx1, std::int32_t dy1, LinePoint point1,
                            std::int32_t intercept1, std::int32_t dx2, std::int32_t dy2,
                            LinePoint point2, std::int32_t intercept2, LinePoint* out)
{
    // Parallel lines, and a "line" without direction, meet nowhere in particular; every branch
    // below divides by a term that is zero exactly then.
    if (Wide{dx1} * dy2 == Wide{dx2} * dy1)
        return 0;
    point1 = Pinned(point1);
    point2 = Pinned(point2);
    LinePoint at{};
    // Since the lines are not parallel, a vertical second line means dx1 is not zero, so the
    // division is sound; the next branch relies on the same argument the other way round.
    if (dx2 == 0) {
        at.x = point2.x;
        at.y = RoundedMulDivAdd(at.x, dy1, dx1, intercept1);
    } else if (dx1 == 0) {
        at.x = point1.x;
        at.y = RoundedMulDivAdd(at.x, dy2, dx2, intercept2);
    } else if (dy1 == 0) {
        at.y = point1.y;
        // Inverts the line equation to x = (y - intercept) * dx / dy for the line that is not
        // horizontal.
        at.x = RoundedMulDivAdd(Wide{at.y} - intercept2, dx2, dy2, 0);
    } else if (dy2 == 0) {
        at.y = point2.y;
        at.x = RoundedMulDivAdd(Wide{at.y} - intercept1, dx1, dy1, 0);
    } else {
        // Comes from setting both equations equal. For y = x and y = -x + 4 this is (4 - 0) * 1 /
        // (1 + 1) = 2, and y then follows from the first line as 2.
        at.x = RoundedMulDivAdd(Wide{intercept2} - intercept1, Wide{dx1} * dx2,
                                Wide{dy1} * dx2 - Wide{dx1} * dy2, 0);
        // The intercept nearer zero was rounded and saturated less.
        const bool useFirst = Magnitude(intercept1) <= Magnitude(intercept2);
        at.y = useFirst ? RoundedMulDivAdd(at.x, dy1, dx1, intercept1)
                        : RoundedMulDivAdd(at.x, dy2, dx2, intercept2);
    }
    if (out)
        *out = at;
    return 1;
}

// Drops a perpendicular from point onto the line through p and q. *out receives the foot even when
// it lies beyond the ends; the result alone says whether it falls within the segment. For p (0,0),
// q (10,0) and point (3,4) the foot is (3,0) and the answer 1.
std::int16_t FootOnSegment(LinePoint p, LinePoint q, LinePoint point, LinePoint* out)
{
    p = Pinned(p);
    q = Pinned(q);
    point = Pinned(point);
    std::int32_t dx = 0, dy = 0, intercept = 0;
    LineThrough(p, q, &dx, &dy, &intercept);
    // When p and q coincide there is no direction to work with, so the foot stays at p and the
    // answer is 1.
    LinePoint foot = p;
    if (dx != 0 || dy != 0) {
        // The perpendicular through point, direction (-dy, dx), built from point and direction
        // rather than from a second point that could leave the 16-bit range.
        const std::int32_t perpDx = -dy;
        const std::int32_t perpDy = dx;
        const std::int32_t perpIntercept =
            perpDx != 0 ? ScaleMulDivAdd(-point.x, perpDy, perpDx, point.y) : 0;
        // A line and its perpendicular always meet.
        (void)IntersectLines(dx, dy, p, intercept, perpDx, perpDy, point, perpIntercept, &foot);
    }
    if (out)
        *out = foot;
    // One axis is enough to place a point along the line: x, unless the segment is vertical and
    // every x is the same.
    if (dx != 0)
        return foot.x >= std::min(p.x, q.x) && foot.x <= std::max(p.x, q.x) ? 1 : 0;
    return foot.y >= std::min(p.y, q.y) && foot.y <= std::max(p.y, q.y) ? 1 : 0;
}

// Touching ends count as meeting, but parallel segments answer 0 even when they overlap. Once the
// lines meet, *out is written before the segments are tested, so it can hold a point outside them
// while the result is 0.
std::int16_t SegmentsIntersect(LinePoint a1, LinePoint a2, LinePoint b1, LinePoint b2,
                               std::int16_t skipYRange, LinePoint* out)
{
    a1 = Pinned(a1);
    a2 = Pinned(a2);
    b1 = Pinned(b1);
    b2 = Pinned(b2);
    const std::int32_t aLeft = std::min(a1.x, a2.x), aRight = std::max(a1.x, a2.x);
    const std::int32_t aTop = std::min(a1.y, a2.y), aBottom = std::max(a1.y, a2.y);
    const std::int32_t bLeft = std::min(b1.x, b2.x), bRight = std::max(b1.x, b2.x);
    const std::int32_t bTop = std::min(b1.y, b2.y), bBottom = std::max(b1.y, b2.y);
    if (aRight < bLeft || bRight < aLeft)
        return 0;
    // A nonzero skipYRange only bypasses this early exit, which lets *out be filled for segments
    // apart in y; the final test still checks y.
    if (skipYRange == 0 && (aBottom < bTop || bBottom < aTop))
        return 0;

    std::int32_t dx1 = 0, dy1 = 0, intercept1 = 0, dx2 = 0, dy2 = 0, intercept2 = 0;
    LineThrough(a1, a2, &dx1, &dy1, &intercept1);
    LineThrough(b1, b2, &dx2, &dy2, &intercept2);
    LinePoint at{};
    if (IntersectLines(dx1, dy1, a1, intercept1, dx2, dy2, b1, intercept2, &at) == 0)
        return 0;
    if (out)
        *out = at;
    const bool inA = at.x >= aLeft && at.x <= aRight && at.y >= aTop && at.y <= aBottom;
    const bool inB = at.x >= bLeft && at.x <= bRight && at.y >= bTop && at.y <= bBottom;
    return inA && inB ? 1 : 0;
}

std::int32_t SquaredDistance(LinePoint p, LinePoint q)
{
    p = Pinned(p);
    q = Pinned(q);
    const std::int64_t dx = std::int64_t{q.x} - p.x;
    const std::int64_t dy = std::int64_t{q.y} - p.y;
    // The sum can reach 2 * 65535^2, beyond 32 bits, so distances above about 46340 all answer
    // 0x7FFFFFFF and can no longer be ranked against each other.
    return static_cast<std::int32_t>(std::min(dx * dx + dy * dy, kMax31));
}

// ---------------------------------------------------------------------------------------------
// Justification helpers

std::int16_t ComputeItemSpacing(const JustifyLine& line, std::span<SpacingLimits> limits,
                                ItemSpacingTotals* totals)
{
    if (!totals || !IsWellFormed(line))
        return Fail(kErrRefused);
    const auto withLetters = std::count_if(line.items.begin(), line.items.end(),
                                           [](const JustifyItem& item) {
                                               return item.letterCount > 0;
                                           });
    // The room is checked before the first write, so a refused call leaves limits and *totals
    // unchanged.
    if (static_cast<std::size_t>(withLetters) > limits.size())
        return Fail(kErrRefused);

    LimitSums sums;
    std::int16_t written = 0;
    for (std::size_t i = 0; i < line.items.size(); ++i) {
        const JustifyItem& item = line.items[i];
        if (item.letterCount <= 0)
            continue;
        // The end of the line is judged among all items, so an item with letters keeps its final
        // gap when an item without letters follows it.
        const SpacingLimits record = ItemLimits(line, item, i + 1 == line.items.size());
        limits[static_cast<std::size_t>(written++)] = record;
        // Double-byte text is spaced by its own triple later; only its tracking weighs on the
        // line, and that at half.
        if (IsDoubleByteItem(item))
            sums.tracking += record.tracking / 2;
        else
            sums.Add(record);
    }
    totals->all = sums.Saturated();
    totals->uncountedChars =
        ClampToInt32(std::max<std::int64_t>(line.charCount - CoveredChars(line), 0));
    return written;
}

// Besides filling *totals, this updates double-byte items in the line: firstAdvance, and the flag
// that tells whether any advance differs from the unit width. A refused line is left unchanged.
ErrCode SumLineSpacing(JustifyLine& line, LineSpacingTotals* totals)
{
    if (!totals || !IsWellFormed(line))
        return Fail(kErrRefused);

    std::int64_t adjustments = 0, spaces = 0, letters = 0, doubleByte = 0, doubleByteCount = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < line.items.size(); ++i) {
        JustifyItem& item = line.items[i];
        const auto count = static_cast<std::size_t>(item.charCount);
        adjustments += item.adjustment;
        const bool doubleByteItem = IsDoubleByteItem(item);
        if (doubleByteItem && count > 0) {
            const auto advances = line.advances.subspan(first, count);
            const bool adjusted =
                std::any_of(advances.begin(), advances.end(),
                            [&](std::int16_t advance) { return advance != item.unitWidth; });
            item.kindFlags = static_cast<std::uint16_t>(
                adjusted ? item.kindFlags | kItemAdvancesAdjusted
                         : item.kindFlags & ~kItemAdvancesAdjusted);
            item.firstAdvance = advances.front();
        }
        // The final character is left out of the widths here too, while the walk through the
        // advances still moves by the full character count.
        const std::int32_t counted = SpacedCount(item.charCount, item, i + 1 == line.items.size());
        if (doubleByteItem) {
            doubleByte += std::int64_t{counted} * item.unitWidth / 2;
            doubleByteCount += counted;
        } else {
            // On the last item fewer characters may count than there are spaces; without this
            // bound the letter width would go negative.
            const std::int32_t spaceChars = std::min<std::int32_t>(item.spaceCount, counted);
            letters += std::int64_t{counted - spaceChars} * item.unitWidth;
            spaces += std::int64_t{spaceChars} * item.unitWidth;
        }
        first += count;
    }

    LineSpacingTotals t{};
    t.adjustmentSum = ClampToInt32(adjustments);
    t.spaceTotal = ClampToInt32(spaces);
    t.letterTotal = ClampToInt32(letters);
    t.doubleByteTotal = ClampToInt32(doubleByte);
    // Clears the lowest bit to leave whole pairs of positions, so 7 becomes 6.
    t.doubleByteCount = ClampToInt32(doubleByteCount & ~std::int64_t{1});
    const SpacingTriple& word = line.wordSpacing;
    // Percentages are of the natural width, so 100 is subtracted to get only the extra. The letter
    // limits below keep their full width and include the word extra: spaces of 40 at 150 add 20,
    // letters of 200 at 110 make 220, and the limit is 240.
    t.wordExtraDesired = ScalePercent(t.spaceTotal, word.desired - 100);
    t.wordExtraMaximum = ScalePercent(t.spaceTotal, word.maximum - 100);
    t.wordExtraMinimum = ScalePercent(t.spaceTotal, word.minimum - 100);
    const SpacingTriple& letter = line.letterSpacing;
    t.letterLimitDesired = ClampToInt32(
        std::int64_t{ScalePercent(t.letterTotal, letter.desired)} + t.wordExtraDesired);
    t.letterLimitMaximum = ClampToInt32(
        std::int64_t{ScalePercent(t.letterTotal, letter.maximum)} + t.wordExtraMaximum);
    t.letterLimitMinimum = ClampToInt32(
        std::int64_t{ScalePercent(t.letterTotal, letter.minimum)} + t.wordExtraMinimum);
    const SpacingTriple& db = line.doubleByteSpacing;
    t.doubleByteLimitDesired = ScalePercent(t.doubleByteTotal, db.desired);
    t.doubleByteLimitMaximum = ScalePercent(t.doubleByteTotal, db.maximum);
    t.doubleByteLimitMinimum = ScalePercent(t.doubleByteTotal, db.minimum);
    *totals = t;
    return kNoErr;
}

// Splits an amount into a word share and a letter share that add up to it. Without spaces the
// letters take everything, with no limit applied. For amount 50, shrink -6, stretch 15,
// letterDesired 0 and letterMaximum 20, the word share starts at 50 and is cut to 15, the letters
// would get 35 but stop at 20, and the words end with 30.
void ClampSpacing(std::int32_t amount, const SpacingLimits& limits, std::int32_t* wordShare,
                  std::int32_t* letterShare)
{
    const std::int64_t a = amount;
    std::int64_t word = 0;
    std::int64_t letter = a;
    if (limits.spaces != 0) {
        letter = limits.letterDesired;
        if (letter != 0)
            letter = std::min<std::int64_t>(letter, a - limits.wordShrink);
        word = a - letter;
        const std::int64_t clamped = std::min<std::int64_t>(
            std::max<std::int64_t>(word, limits.wordShrink), limits.wordStretch);
        if (clamped != word) {
            word = clamped;
            letter = a - word;
            if (letter > limits.letterMaximum) {
                letter = limits.letterMaximum;
                // What the letters cannot take goes back to the words, even past their stretch
                // limit, so that the shares still make up the whole amount.
                word = a - letter;
            }
        }
    }
    if (wordShare)
        *wordShare = ClampToInt32(word);
    if (letterShare)
        *letterShare = ClampToInt32(letter);
}

// Returns the item's width after spacing. Advances change only in items that are not double-byte,
// and the item's own width field is not updated. firstChar must be where the item starts; only its
// bounds are checked. The steps move on with each call, so items sharing them should be processed
// in line order.
std::int32_t ApplyItemSpacing(SpreadStep* wordStep, SpreadStep* letterStep,
                              std::int32_t wordAmount, std::int32_t letterAmount,
                              std::size_t item, JustifyLine& line, std::int32_t firstChar)
{
    if (!IsWellFormed(line) || item >= line.items.size() || firstChar < 0)
        return 0;
    const JustifyItem& it = line.items[item];
    const auto first = static_cast<std::size_t>(firstChar);
    const auto count = static_cast<std::size_t>(it.charCount);
    if (first + count > line.advances.size() || first + count > line.chars.size())
        return 0;
    const bool endsLine = item + 1 == line.items.size();
    const auto advances = line.advances.subspan(first, count);

    std::int64_t width = 0;
    if (IsDoubleByteItem(it)) {
        for (std::int16_t advance : advances)
            width += advance;
        // Gaps are counted in positions, two to a double-byte character.
        width += std::int64_t{it.gapAdjustment} * (SpacedCount(it.letterCount, it, endsLine) / 2);
        return ClampToInt32(width);
    }

    const std::size_t spaced = endsLine && count > 0 ? count - 1 : count;
    for (std::size_t k = 0; k < count; ++k) {
        std::int64_t advance = advances[k];
        // Characters with zero advance get no spacing and consume no step, so leftover units go to
        // characters that have width.
        if (k < spaced && advance != 0) {
            advance += std::int64_t{letterAmount} + TakeSpreadStep(letterStep);
            if (line.chars[first + k] == ' ')
                advance += std::int64_t{wordAmount} + TakeSpreadStep(wordStep);
            advances[k] = ClampToInt16(advance);
        }
        // Adds the stored advance, after clamping to 16 bits, so the returned width matches what
        // is in the line.
        width += advances[k];
    }
    return ClampToInt32(width);
}

// Takes back width from items that were widened, first from the last item and then from the others
// in proportion to their adjustments. Returns what could not be recovered, as a negative number or
// 0. A shortfall of -5 over adjustments 3, 3, 4 and 0 takes 1, 2, 2 and 0 and returns 0; a
// shortfall of -12 takes all 10 and returns -2.
std::int32_t ReturnShortfall(JustifyLine& line, LineSpacingTotals* totals, std::int32_t shortfall)
{
    if (shortfall >= 0)
        return 0;
    if (!IsWellFormed(line) || line.items.empty())
        return shortfall;

    std::int64_t owed = -std::int64_t{shortfall};   // still to be given back, > 0
    std::int64_t taken = 0;
    std::size_t firstOfLast = 0;
    for (std::size_t i = 0; i + 1 < line.items.size(); ++i)
        firstOfLast += static_cast<std::size_t>(line.items[i].charCount);

    // Keeps width, adjustment and the last character's advance in step; double-byte items keep
    // their advances and change only in width and adjustment.
    auto give = [&](std::size_t index, std::size_t first, std::int32_t share) {
        JustifyItem& item = line.items[index];
        item.width = ClampToInt16(std::int64_t{item.width} - share);
        item.adjustment = ClampToInt16(std::int64_t{item.adjustment} - share);
        if (!IsDoubleByteItem(item) && item.charCount > 0) {
            const std::size_t last = first + static_cast<std::size_t>(item.charCount) - 1;
            std::int16_t& lastAdvance = line.advances[last];
            lastAdvance = ClampToInt16(std::int64_t{lastAdvance} - share);
        }
        taken += share;
    };

    // Only positive adjustments are extra width an item can give back.
    const std::size_t lastIndex = line.items.size() - 1;
    const std::int64_t lastAvailable = std::max<std::int16_t>(line.items[lastIndex].adjustment, 0);
    const std::int64_t fromLast = line.takeAllOfLastAdjustment
                                      ? lastAvailable
                                      : std::min<std::int64_t>(lastAvailable, owed);
    if (fromLast > 0) {
        give(lastIndex, firstOfLast, static_cast<std::int32_t>(fromLast));
        // May go below zero when the whole last adjustment is taken; the second pass is then
        // skipped and the final result is held at 0.
        owed -= fromLast;
    }

    if (owed > 0) {
        // Counted again after the first pass. If anything is still owed, the last item's positive
        // adjustment is already used up, so it takes no second share.
        std::int64_t available = 0;
        for (const JustifyItem& item : line.items)
            available += std::max<std::int16_t>(item.adjustment, 0);
        if (available > 0) {
            const bool takeWhole = owed >= available;
            // Used only when owed is less than available, which also guarantees that it fits 32
            // bits and that no share exceeds its item's adjustment.
            const auto spread = static_cast<std::int32_t>(owed);
            std::int32_t carry = 0;
            std::size_t first = 0;
            for (std::size_t i = 0; i < line.items.size(); ++i) {
                const std::int16_t adjustment = line.items[i].adjustment;
                if (adjustment > 0) {
                    const std::int32_t share =
                        takeWhole ? adjustment
                                  : MulDivCarry(spread, adjustment,
                                                static_cast<std::int32_t>(available), &carry);
                    if (share > 0)
                        give(i, first, share);
                }
                first += static_cast<std::size_t>(line.items[i].charCount);
            }
            owed -= takeWhole ? available : owed;
        }
    }

    // Only the adjustment sum follows the change; the other totals are left as they were measured.
    if (totals)
        totals->adjustmentSum = ClampToInt32(std::int64_t{totals->adjustmentSum} - taken);
    return ClampToInt32(std::min<std::int64_t>(-owed, 0));
}

}  // namespace lc
