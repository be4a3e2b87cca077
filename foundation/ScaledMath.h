// Scaled integer arithmetic, 16-bit line geometry and the spacing helpers of line justification.
//
// Page coordinates are 16-bit and their products leave 32 bits, so every product here is formed
// wide and every result that can overflow saturates instead of wrapping. The justification
// helpers work on the small line and item records below; text composition fills them from its
// composed lines and hands them in.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace lc {

// ---------------------------------------------------------------------------------------------
// Scaled arithmetic

// Number of significant bits of v, bit 31 not looked at: 0 for 0, 1 for 1, 31 when bit 30 is set.
[[nodiscard]] std::int32_t BitLength(std::uint32_t v);

// a * b / c rounded half away from zero, plus d. The quotient saturates at +-0x7FFFFFFF before d
// is added, and the sum saturates at +-0x7FFFFFFF (never 0x80000000). c = 0 gives 0 whatever d
// is. Exact for every input: the product is formed in 64 bits.
[[nodiscard]] std::int32_t ScaleMulDivAdd(std::int32_t a, std::int32_t b, std::int32_t c,
                                          std::int32_t d);

// a * b / c and its remainder, both truncated toward zero. c = 0 gives 32767 with remainder 0;
// b = c gives a with remainder 0. The quotient saturates at +-32767; the remainder is exact
// (|remainder| < |c|). remainder may be null.
[[nodiscard]] std::int16_t MulDivRem(std::int32_t a, std::int32_t b, std::int32_t c,
                                     std::int32_t* remainder);

// Spreads value over several parts, part i getting value * b_i / c, so that the parts add up
// exactly: the dropped remainders gather in *carry, and each time they reach |c| the part moves
// one step away from zero and the carry drops by |c|. Start with *carry = 0 and call once per
// part with the same c. c = 0 gives 0 and resets the carry.
//
//   std::int32_t carry = 0;
//   for (int i = 0; i < 3; ++i) part[i] = MulDivCarry(7, 1, 3, &carry);   // 2, 2, 3
[[nodiscard]] std::int16_t MulDivCarry(std::int32_t value, std::int32_t b, std::int32_t c,
                                       std::int32_t* carry);

// Hands out a remainder a over b slots one unit at a time, evenly (a Bresenham stepper). For a
// negative a every slot first takes one unit less and the stepper hands out a + b instead.
// |a| must be below b: the stepper adds at most one unit a slot.
struct SpreadStep {
    std::int32_t sign;          // 0, or -1 for a negative remainder
    std::int32_t remainder;     // units still handed out over the b slots
    std::int32_t accumulator;   // starts at b / 2 + 1 so the extra units fall mid-run
    std::int32_t divisor;       // b, the number of slots
    std::int32_t amount;        // a as given
};
void InitSpreadStep(SpreadStep* out, std::int32_t a, std::int32_t b);
// The extra units for the next slot: sign, plus 1 when the accumulator carries over. A stepper
// over no slots hands out nothing.
[[nodiscard]] std::int32_t TakeSpreadStep(SpreadStep* step);

// ---------------------------------------------------------------------------------------------
// Line geometry

// A point of the line helpers. Coordinates are 16-bit page coordinates: values beyond
// -32768..32767 are pinned to that range when read. Results are 32-bit because two lines can
// meet far off the page.
struct LinePoint {
    std::int32_t x;
    std::int32_t y;
};

// The line through p and q: dx = q.x - p.x, dy = q.y - p.y, and the line's y at x = 0 (rounded,
// saturated) when dx is nonzero, else 0. Any out-parameter may be null.
void LineThrough(LinePoint p, LinePoint q, std::int32_t* dx, std::int32_t* dy,
                 std::int32_t* intercept);

// Where two lines given by LineThrough meet: each line by its direction (dx, dy), one of its
// points and its intercept. Returns 1 and writes *out; returns 0 and leaves *out alone when the
// lines are parallel or one of them has no direction.
[[nodiscard]] std::int16_t IntersectLines(std::int32_t dx1, std::int32_t dy1, LinePoint point1,
                                          std::int32_t intercept1, std::int32_t dx2,
                                          std::int32_t dy2, LinePoint point2,
                                          std::int32_t intercept2, LinePoint* out);

// The foot of the perpendicular from point onto the line p-q, written to *out. Returns 1 when
// the foot lies within the segment's x-range (its y-range for a vertical segment), edges
// included, else 0. A segment of one point has that point as its foot.
[[nodiscard]] std::int16_t FootOnSegment(LinePoint p, LinePoint q, LinePoint point,
                                         LinePoint* out);

// Whether segments a1-a2 and b1-b2 cross. 0 unless their x-ranges overlap and, unless
// skipYRange is nonzero, their y-ranges overlap (edges included); 0 for parallel or collinear
// segments, *out then untouched. Otherwise the crossing of their lines is written to *out and
// the result is 1 when it lies inside both segments' bounding boxes.
[[nodiscard]] std::int16_t SegmentsIntersect(LinePoint a1, LinePoint a2, LinePoint b1,
                                             LinePoint b2, std::int16_t skipYRange,
                                             LinePoint* out);

// dx^2 + dy^2, saturated at 0x7FFFFFFF (points more than 46340 apart).
[[nodiscard]] std::int32_t SquaredDistance(LinePoint p, LinePoint q);

// ---------------------------------------------------------------------------------------------
// Justification helpers
//
// A composed line as justification sees it: its characters (code-page bytes, a double-byte
// character taking two), one advance per character, and items that each cover the next run of
// characters. Percentages come from the line's paragraph: word spacing in percent of the natural
// space (100 = natural), letter and double-byte spacing in percent of the character width
// (0 = natural).

struct SpacingTriple {
    std::int16_t minimum;
    std::int16_t maximum;
    std::int16_t desired;
};

// Item kind flags.
inline constexpr std::uint16_t kItemDoubleByte = 0x0001;          // spaced by the third triple
inline constexpr std::uint16_t kItemAdvancesAdjusted = 0x0002;    // set by SumLineSpacing
inline constexpr std::uint16_t kItemDoubleByteVariantA = 0x0010;  // double-byte as well
inline constexpr std::uint16_t kItemDoubleByteVariantB = 0x0020;  // double-byte as well
inline constexpr std::uint16_t kItemDoubleByteKinds =
    kItemDoubleByte | kItemDoubleByteVariantA | kItemDoubleByteVariantB;

struct JustifyItem {
    std::int16_t charCount;      // characters of the line this item covers
    std::int16_t spaceCount;     // word spaces among them
    std::int16_t unitWidth;      // natural advance of one character
    std::int16_t letterCount;    // letters among them
    std::int16_t kern;           // per letter gap
    std::int16_t tracking;       // thousandths of a unit per letter gap
    std::int16_t adjustment;     // extra width the item carries and can give back
    std::int16_t gapAdjustment;  // per-gap adjustment of double-byte items
    std::uint16_t kindFlags;     // kItem... masks
    std::int16_t width;          // the item's current width
    std::int16_t firstAdvance;   // advance of its first character, kept by SumLineSpacing
};

struct JustifyLine {
    std::int16_t charCount;
    std::span<JustifyItem> items;
    std::span<std::int16_t> advances;        // one per character, at least charCount
    std::span<const std::uint8_t> chars;     // at least charCount
    std::uint8_t takeAllOfLastAdjustment;    // a shortfall takes the last item's whole adjustment
    SpacingTriple wordSpacing;
    SpacingTriple letterSpacing;
    SpacingTriple doubleByteSpacing;
};

// How far the word spaces and letter gaps of one item (or of a line) may shrink and grow.
struct SpacingLimits {
    std::int32_t spaces;          // word spaces
    std::int32_t gaps;            // letter gaps
    std::int32_t wordDesired;     // natural width of the word spaces, W
    std::int32_t wordShrink;      // W at the minimum word spacing, minus W
    std::int32_t wordStretch;     // W at the maximum word spacing, minus W
    std::int32_t letterTotal;     // natural width of the letter gaps, L
    std::int32_t letterMinimum;   // L at the minimum letter spacing
    std::int32_t letterMaximum;   // L at the maximum letter spacing
    std::int32_t letterDesired;   // L at the desired letter spacing
    std::int32_t tracking;        // width kern and tracking add over the gaps
};

struct ItemSpacingTotals {
    SpacingLimits all;            // sums over the single-byte items; double-byte ones add half
                                  // their tracking only
    std::int32_t uncountedChars;  // characters of the line that no item covers
};

struct LineSpacingTotals {
    std::int32_t adjustmentSum;       // the items' adjustments
    std::int32_t spaceTotal;          // width of the word spaces of single-byte items
    std::int32_t letterTotal;         // width of the other characters of single-byte items
    std::int32_t doubleByteTotal;     // half the width of the double-byte items
    std::int32_t doubleByteCount;     // characters of double-byte items, made even
    std::int32_t wordExtraDesired;    // space total at the word percentages, minus 100 %
    std::int32_t wordExtraMaximum;
    std::int32_t wordExtraMinimum;
    std::int32_t letterLimitDesired;  // letter total at the letter percentages plus the extras
    std::int32_t letterLimitMaximum;
    std::int32_t letterLimitMinimum;
    std::int32_t doubleByteLimitDesired;
    std::int32_t doubleByteLimitMaximum;
    std::int32_t doubleByteLimitMinimum;
};

// A line is well formed when its advances and characters hold charCount entries, no count is
// negative and its items cover no more than charCount characters. The helpers below refuse any
// other line and change nothing.

// One limits record for each item with letters, in item order, and the totals over the line.
// Returns the number of records, or -1 (nothing written) for a line that is not well formed or
// when `limits` has room for fewer records than needed.
[[nodiscard]] std::int16_t ComputeItemSpacing(const JustifyLine& line,
                                              std::span<SpacingLimits> limits,
                                              ItemSpacingTotals* totals);

// The line's spacing totals and limits. Also marks double-byte items whose advances differ from
// their unit width (kItemAdvancesAdjusted) and records each one's first advance. kErrRefused for
// a line that is not well formed, *totals then untouched.
[[nodiscard]] ErrCode SumLineSpacing(JustifyLine& line, LineSpacingTotals* totals);

// Splits amount between the word spaces and the letter gaps within the limits. Without spaces
// the letter gaps take it all.
void ClampSpacing(std::int32_t amount, const SpacingLimits& limits, std::int32_t* wordShare,
                  std::int32_t* letterShare);

// Spreads the per-character amounts over item `item` of the line, whose first character is
// firstChar, and returns its new width. Single-byte items: every character with a nonzero
// advance takes letterAmount plus letterStep's extra unit, a space also wordAmount plus
// wordStep's; the line's last character is left alone but counted. Double-byte items keep their
// advances; their width is the sum of the advances plus the gap adjustment over their character
// gaps. Returns 0 and changes nothing when the item or its characters lie outside the line.
[[nodiscard]] std::int32_t ApplyItemSpacing(SpreadStep* wordStep, SpreadStep* letterStep,
                                            std::int32_t wordAmount, std::int32_t letterAmount,
                                            std::size_t item, JustifyLine& line,
                                            std::int32_t firstChar);

// Gives a negative shortfall back out of the items' adjustments: first from the last item's
// (all of it when the line says so, else as much as needed), then from every item in proportion
// to its adjustment, shares adding up exactly. Each share leaves the item's width, its
// adjustment and, for single-byte items, its last advance; totals->adjustmentSum drops by what
// was taken. Returns the part of the shortfall the adjustments could not cover (<= 0). A
// shortfall >= 0 changes nothing and gives 0; a line that is not well formed changes nothing and
// gives the shortfall back.
[[nodiscard]] std::int32_t ReturnShortfall(JustifyLine& line, LineSpacingTotals* totals,
                                           std::int32_t shortfall);

}  // namespace lc
