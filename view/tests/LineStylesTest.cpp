/*
 * Checks the line style, dash and fill pattern tables for values that drawing code can rely on,
 * and the stroke widths computed for PostScript from a style and a weight. No drawing surface is
 * needed.
 */
#include "view/LineStyles.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Every style keeps its strokes inside the weight, and every dashed style names a usable dash
// row: the pens made from them are what the weight promises.
TEST(LineStyles, StrokesStayWithinTheWeightAndDashesAreUsable)
{
    for (std::uint8_t index = 0; index < kLineStyleCount; ++index) {
        SCOPED_TRACE(static_cast<int>(index));
        const LineStyleRow& row = GetLineStyle(index);
        ASSERT_GE(row.strokeCount, 1);
        ASSERT_LE(row.strokeCount, 3);
        ASSERT_GT(row.divisor, 0);
        for (int k = 0; k < row.strokeCount; ++k) {
            const LineStyleStroke s = row.strokes[k];
            EXPECT_GT(s.width, 0);
            // Offsets are measured from the middle of the line, in units of weight / divisor. A
            // stroke reaches |offset| + width / 2 from the middle and may not pass divisor / 2;
            // doubling both sides avoids fractions. With divisor 8, a stroke of width 2 fits up to
            // offset 3.
            EXPECT_LE(2 * std::abs(s.offset) + s.width, row.divisor);
        }
        if (IsDashedStyle(row)) {
            // The high byte of the dash value is the index of the dash row.
            const DashRow& dash = GetDashRow(static_cast<std::uint8_t>(row.dash >> 8));
            // Dashes and gaps come in pairs, so an odd count would leave a dash without its gap.
            EXPECT_EQ(dash.count % 2, 0);
            EXPECT_GE(dash.count, 2);
            for (int k = 0; k < dash.count; ++k)
                EXPECT_GT(dash.lengths[k], 0);
        }
    }
    // Comparing addresses shows that an index past the table gives the solid row itself.
    EXPECT_EQ(&GetLineStyle(200), &GetLineStyle(kLineStyleSolid));
    EXPECT_TRUE(IsDashedStyle(GetLineStyle(kLineStyleDashed)));
    EXPECT_FALSE(IsDashedStyle(GetLineStyle(kLineStyleDouble)));
}

TEST(FillPatterns, PatternKindsGiveTheirBitmapInvertedOthersNone)
{
    std::uint8_t rows[8] = {};
    ASSERT_TRUE(FillPatternRows(9, rows));  // horizontal lines
    const std::uint8_t lines[8] = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(rows[k], lines[k]) << k;
    ASSERT_TRUE(FillPatternRows(kFillFirstPattern, rows));  // 10 %: two ink pixels
    int ink = 0;
    for (std::uint8_t row : rows)
        for (int bit = 0; bit < 8; ++bit)
            ink += (row >> bit) & 1;
    EXPECT_EQ(ink, 2);
    for (std::uint8_t kind : {kFillNone, kFillPaper, kFillSolid, kFillKindCount}) {
        // Marked values show that a refused kind does not write to the caller's buffer.
        std::uint8_t untouched[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_FALSE(FillPatternRows(kind, untouched)) << int{kind};
        EXPECT_EQ(untouched[0], 1);
    }
    EXPECT_EQ(FillPatternBits(999), nullptr);
}

TEST(PostScriptStrokeWidths, ShareOfTheWeightRoundedHairlineBelowOne)
{
    struct Case {
        std::uint8_t style;
        std::uint32_t weight;
        std::int16_t psKind;
        std::int32_t count;
        std::int32_t widths[3];
    };
    // Kind 0 counts 1280 as 20 and kind 2 counts it as 1, so 640 under kind 2 is below one and
    // becomes 0, the hairline. The double style reports 5 + 5 of 20; the gap is not listed.
    for (const Case& c : {Case{kLineStyleSolid, 1280, 0, 1, {20, 0, 0}},
                          Case{kLineStyleSolid, 1280, 2, 1, {1, 0, 0}},
                          Case{kLineStyleSolid, 640, 2, 1, {0, 0, 0}},  // half a point
                          Case{kLineStyleDouble, 1280, 0, 2, {5, 5, 0}},
                          Case{kLineStyleTriple, 1280, 0, 3, {3, 7, 3}},
                          Case{kLineStyleThickThin, 1280, 0, 2, {12, 4, 0}}}) {
        std::int32_t widths[3] = {};
        std::int32_t count = 0;
        PostScriptStrokeWidths(GetLineStyle(c.style), c.weight, c.psKind, widths, &count);
        ASSERT_EQ(count, c.count) << int{c.style};
        for (int k = 0; k < count; ++k)
            EXPECT_EQ(widths[k], c.widths[k]) << int{c.style} << " part " << k;
    }
}

}  // namespace
