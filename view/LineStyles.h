// The application's line styles, dash patterns and fill patterns, and the corner radius of
// rounded boxes: the tables the engine's pens and paints are made from.
//
// A page object's stroke is its line-style index (SEGMENT byte 32) and its weight (32 bits at
// byte 34, 1/64 page unit): the weight is the whole width, the style says how it is laid out,
// solid, as parallel strokes (double, thick-thin, thin-thick, triple) or dashed. Its fill kind
// (byte 38) is 0 none, 1 paper, 2 solid colour, then the patterns of the fill menu in its
// order (10 % to 80 %, horizontal lines, vertical lines) and four line patterns (diagonals and
// cross-hatches).
//
//   const LineStyleRow& row = GetLineStyle(seg->box.stroke32);
//   if (row.strokeCount > 1) ... parts from StrokePartsOf(row, ...) ...
#pragma once

#include <cstddef>
#include <cstdint>

// ---- line styles --------------------------------------------------------------------------

// One row of the line-style table, 20 bytes:
//   offset  size  meaning
//   0       1     number of parallel strokes, 1-3
//   1       1     divisor: the offsets and widths below are in units of weight / divisor
//   2       12    three strokes {16-bit centre offset, 16-bit width}: the offset of the
//                 stroke's centre from the outline (negative: to the left of the outline's
//                 direction, outwards on a box) and its width; unused strokes are 0
//   14      1     the end style handed to the pen (GEngine.h kGCap*)
//   15      1     reserved
//   16      2     bits 0-5 the dash kind (kDashKindDashed: dashed, else solid), bits 8-15 the
//                 dash table row of a dashed style
//   18      2     reserved
struct LineStyleStroke {
    std::int16_t offset;
    std::int16_t width;
};
struct LineStyleRow {
    std::uint8_t strokeCount;
    std::uint8_t divisor;
    LineStyleStroke strokes[3];
    std::uint8_t cap;
    std::uint8_t reserved15;
    std::uint16_t dash;
    std::uint16_t reserved18;
};
static_assert(sizeof(LineStyleRow) == 20);
static_assert(offsetof(LineStyleRow, strokes) == 2 && offsetof(LineStyleRow, cap) == 14 &&
              offsetof(LineStyleRow, dash) == 16);

inline constexpr std::uint16_t kDashKindMask = 0x3F;
inline constexpr std::uint16_t kDashKindDashed = 6;

// The styles, by index.
inline constexpr std::uint8_t kLineStyleSolid = 0;
inline constexpr std::uint8_t kLineStyleDouble = 1;
inline constexpr std::uint8_t kLineStyleThickThin = 2;
inline constexpr std::uint8_t kLineStyleThinThick = 3;
inline constexpr std::uint8_t kLineStyleTriple = 4;
inline constexpr std::uint8_t kLineStyleDashed = 5;
inline constexpr std::uint8_t kLineStyleDotted = 6;
inline constexpr std::uint8_t kLineStyleRoundDots = 7;
inline constexpr std::uint8_t kLineStyleCount = 8;

// The row of a style index; an index past the table gives the solid style.
[[nodiscard]] const LineStyleRow& GetLineStyle(std::uint8_t index);
// Whether the row is drawn dashed (one stroke of dash kind kDashKindDashed).
[[nodiscard]] bool IsDashedStyle(const LineStyleRow& row);

// ---- dashes -------------------------------------------------------------------------------

// One row of the dash table, 36 bytes:
//   offset  size  meaning
//   0       2     number of lengths, even, 2-16
//   2       32    sixteen lengths, alternately dash and gap, in eighths of the pen's width
//   34      2     phase, eighths of the pen's width into the pattern
struct DashRow {
    std::uint16_t count;
    std::uint16_t lengths[16];
    std::uint16_t phase;
};
static_assert(sizeof(DashRow) == 36);
static_assert(offsetof(DashRow, lengths) == 2 && offsetof(DashRow, phase) == 34);

inline constexpr std::uint16_t kDashUnitsPerWidth = 8;
inline constexpr std::uint8_t kDashRowCount = 3;

// The dash row `index`; an index past the table gives row 0.
[[nodiscard]] const DashRow& GetDashRow(std::uint8_t index);

// ---- fill patterns ------------------------------------------------------------------------

// One entry of the fill-pattern table, 6 bytes:
//   offset  size  meaning
//   0       1     kind: 0 solid, 1 an 8 x 8 pattern bitmap
//   1       1     reserved
//   2       2     the pattern bitmap's number (FillPatternBits)
//   4       2     reserved
struct FillPatternEntry {
    std::uint8_t kind;
    std::uint8_t reserved1;
    std::uint16_t bitmap;
    std::uint16_t reserved4;
};
static_assert(sizeof(FillPatternEntry) == 6);
static_assert(offsetof(FillPatternEntry, bitmap) == 2);

inline constexpr std::uint8_t kFillPatternSolid = 0;
inline constexpr std::uint8_t kFillPatternBitmap = 1;

// Fill kinds (SEGMENT byte 38).
inline constexpr std::uint8_t kFillNone = 0;
inline constexpr std::uint8_t kFillPaper = 1;
inline constexpr std::uint8_t kFillSolid = 2;
inline constexpr std::uint8_t kFillFirstPattern = 3;
inline constexpr std::uint8_t kFillKindCount = 15;

// The entry of fill kind `kind` (kFillFirstPattern and above); a kind past the table, or one
// below the patterns, gives the solid entry.
[[nodiscard]] const FillPatternEntry& GetFillPattern(std::uint8_t kind);
// The eight 16-bit rows of pattern bitmap `number`, as a monochrome bitmap keeps them: the
// low byte of each row holds its eight pixels, bit 7 the leftmost, a set bit white. Null for
// a number past the table.
[[nodiscard]] const std::uint16_t* FillPatternBits(std::uint16_t number);
// The engine's pattern rows of fill kind `kind` (one byte a row, a set bit the foreground):
// the bitmap's rows inverted. False (rows untouched) when the kind is not a pattern.
[[nodiscard]] bool FillPatternRows(std::uint8_t kind, std::uint8_t rows[8]);

// ---- corners and stroke widths ------------------------------------------------------------

inline constexpr std::uint8_t kMaxCornerIndex = 5;
// The weight x 64 above which a rounded box's radius follows its stroke.
inline constexpr std::int64_t kHeavyStrokeWidth = 983000;

// The corner radius of a box with corner index 1-5 and line weight `weight`, in page units:
// 90 x index; with weight x 64 above kHeavyStrokeWidth, (weight x 64 / 16384) x (3 + index)
// instead. 0 for index 0 or above 5 (square corners).
[[nodiscard]] std::int32_t CornerRadius(std::uint8_t cornerIndex, std::uint32_t weight);

// The widths of a style's strokes for PostScript output, `count` of them into widths[0..2]:
// width / divisor x weight / 64 page units, rounded; for PostScript output of kind 2 taken to
// points (20 page units a point), rounded; 0 (a hairline) where that is below 1.
void PostScriptStrokeWidths(const LineStyleRow& row, std::uint32_t weight,
                            std::int16_t psKind, std::int32_t widths[3], std::int32_t* count);
