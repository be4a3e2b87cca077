#include "view/LineStyles.h"

#include "platform/gengine/GEngine.h"

#include <array>
#include <cmath>

namespace {

constexpr std::uint16_t Dashed(std::uint8_t row)
{
    return static_cast<std::uint16_t>(kDashKindDashed | (row << 8));
}

// The strokes are laid out as the line menu's samples draw them, the first stroke on top of a
// line drawn left to right (to the left of its direction).
constexpr std::array<LineStyleRow, kLineStyleCount> kLineStyles{{
    // solid
    {1, 1, {{0, 1}, {0, 0}, {0, 0}}, kGCapButt, 0, 0, 0},
    // double: two strokes of a quarter of the width with half the width between them
    {2, 8, {{-3, 2}, {3, 2}, {0, 0}}, kGCapButt, 0, 0, 0},
    // thick-thin: 3 : 1 : 1 of the width, the thick stroke first
    {2, 10, {{-2, 6}, {4, 2}, {0, 0}}, kGCapButt, 0, 0, 0},
    // thin-thick: 1 : 1 : 3
    {2, 10, {{-4, 2}, {2, 6}, {0, 0}}, kGCapButt, 0, 0, 0},
    // triple: 1 : 1 : 2 : 1 : 1, the thick stroke in the middle
    {3, 12, {{-5, 2}, {0, 4}, {5, 2}}, kGCapButt, 0, 0, 0},
    // dashed
    {1, 1, {{0, 1}, {0, 0}, {0, 0}}, kGCapButt, 0, Dashed(0), 0},
    // dotted: square dots
    {1, 1, {{0, 1}, {0, 0}, {0, 0}}, kGCapButt, 0, Dashed(1), 0},
    // round dots
    {1, 1, {{0, 1}, {0, 0}, {0, 0}}, kGCapRound, 0, Dashed(2), 0},
}};

// Lengths in eighths of the pen's width.
constexpr std::array<DashRow, kDashRowCount> kDashRows{{
    {2, {32, 16}, 0},  // dashes four widths long, gaps of two
    {2, {8, 8}, 0},    // squares one width long, gaps of one
    {2, {1, 15}, 0},   // round dots (the round ends make them), two widths apart
}};

// The fill menu's patterns in its order, then the line patterns; a set bit is white.
constexpr std::array<std::array<std::uint16_t, 8>, 12> kPatternBits{{
    {0x7F, 0xFF, 0xFF, 0xFF, 0xF7, 0xFF, 0xFF, 0xFF},  // 10 %
    {0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF},  // 20 %
    {0x55, 0xFF, 0xBB, 0xFF, 0x55, 0xFF, 0xEE, 0xFF},  // 30 %
    {0x55, 0xBB, 0x55, 0xEE, 0x55, 0xBB, 0x55, 0xEE},  // 40 %
    {0xAA, 0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA, 0x11},  // 60 %
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // 80 %
    {0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF},  // horizontal lines
    {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77},  // vertical lines
    {0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F},  // diagonal, rising to the right
    {0x7F, 0xBF, 0xDF, 0xEF, 0xF7, 0xFB, 0xFD, 0xFE},  // diagonal, falling to the right
    {0x00, 0x77, 0x77, 0x77, 0x00, 0x77, 0x77, 0x77},  // cross-hatch
    {0x7E, 0xBD, 0xDB, 0xE7, 0xE7, 0xDB, 0xBD, 0x7E},  // diagonal cross-hatch
}};

constexpr FillPatternEntry kSolidEntry{kFillPatternSolid, 0, 0, 0};

constexpr std::array<FillPatternEntry, kFillKindCount - kFillFirstPattern> kFillEntries{{
    {kFillPatternBitmap, 0, 0, 0},  {kFillPatternBitmap, 0, 1, 0},
    {kFillPatternBitmap, 0, 2, 0},  {kFillPatternBitmap, 0, 3, 0},
    {kFillPatternBitmap, 0, 4, 0},  {kFillPatternBitmap, 0, 5, 0},
    {kFillPatternBitmap, 0, 6, 0},  {kFillPatternBitmap, 0, 7, 0},
    {kFillPatternBitmap, 0, 8, 0},  {kFillPatternBitmap, 0, 9, 0},
    {kFillPatternBitmap, 0, 10, 0}, {kFillPatternBitmap, 0, 11, 0},
}};

}  // namespace

const LineStyleRow& GetLineStyle(std::uint8_t index)
{
    return index < kLineStyles.size() ? kLineStyles[index] : kLineStyles[kLineStyleSolid];
}

bool IsDashedStyle(const LineStyleRow& row)
{
    return row.strokeCount <= 1 && (row.dash & kDashKindMask) == kDashKindDashed;
}

const DashRow& GetDashRow(std::uint8_t index)
{
    return index < kDashRows.size() ? kDashRows[index] : kDashRows[0];
}

const FillPatternEntry& GetFillPattern(std::uint8_t kind)
{
    if (kind < kFillFirstPattern || kind >= kFillKindCount)
        return kSolidEntry;
    return kFillEntries[kind - kFillFirstPattern];
}

const std::uint16_t* FillPatternBits(std::uint16_t number)
{
    return number < kPatternBits.size() ? kPatternBits[number].data() : nullptr;
}

bool FillPatternRows(std::uint8_t kind, std::uint8_t rows[8])
{
    const FillPatternEntry& entry = GetFillPattern(kind);
    if (entry.kind != kFillPatternBitmap)
        return false;
    const std::uint16_t* bits = FillPatternBits(entry.bitmap);
    if (!bits)
        return false;
    for (int row = 0; row < 8; ++row)
        rows[row] = static_cast<std::uint8_t>(~bits[row] & 0xFF);
    return true;
}

std::int32_t CornerRadius(std::uint8_t cornerIndex, std::uint32_t weight)
{
    if (cornerIndex == 0 || cornerIndex > kMaxCornerIndex)
        return 0;
    const std::int64_t width = static_cast<std::int64_t>(weight) * 64;
    if (width > kHeavyStrokeWidth)
        return static_cast<std::int32_t>((width / 16384) * (3 + cornerIndex));
    return 90 * cornerIndex;
}

void PostScriptStrokeWidths(const LineStyleRow& row, std::uint32_t weight, std::int16_t psKind,
                            std::int32_t widths[3], std::int32_t* count)
{
    const int n = row.strokeCount < 1 ? 1 : (row.strokeCount > 3 ? 3 : row.strokeCount);
    const double divisor = row.divisor == 0 ? 1.0 : row.divisor;
    for (int i = 0; i < n; ++i) {
        // Page units: the stroke's share of the weight, the weight in 1/64 page unit.
        double width = row.strokes[i].width / divisor * (weight / 64.0);
        if (psKind == 2)
            width /= 20.0;
        widths[i] = width < 1.0 ? 0 : static_cast<std::int32_t>(std::floor(width + 0.5));
    }
    if (count)
        *count = n;
}
