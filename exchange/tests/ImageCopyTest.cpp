// The layout of image copies: sizes for a budget, tiles and strips, and the refusal of the
// zero bit depths and sides a damaged file names.
#include "exchange/images/ImageCopy.h"

#include <gtest/gtest.h>

namespace {

TEST(ImageCopyLayout, StripsKeepToTheBudget)
{
    const struct {
        std::uint32_t width;
        std::uint16_t bits, samples;
        std::uint32_t budget;
        std::uint16_t rows;
    } cases[] = {
        {100, 8, 3, 0, 68},       // 300-byte rows in 20,480 bytes
        {1, 1, 1, 0, 10240},      // one 2-byte word a row
        {40000, 8, 4, 0, 10},     // a row above the budget: 0 becomes 10
        {1000, 8, 1, 5000, 5},
    };
    for (const auto& c : cases) {
        std::uint16_t rows = 0;
        ASSERT_EQ(StripRows(c.width, c.bits, c.samples, c.budget, &rows), lc::kNoErr) << c.width;
        EXPECT_EQ(rows, c.rows) << c.width;
    }
}

TEST(ImageCopyLayout, TilesAreSquaresOfSixteensSpreadDown)
{
    const struct {
        std::uint16_t bits, samples;
        std::uint32_t budget, width, height, tileWidth, tileLength;
    } cases[] = {
        {8, 3, 0, 4000, 3000, 80, 86},   // 6,826 pixels: side 80, 86 rows over 35 tiles down
        {8, 1, 0, 50, 50, 50, 50},       // never wider than the image
        {8, 4, 1, 100, 10, 16, 1},       // a budget of one pixel: side 16
    };
    for (const auto& c : cases) {
        std::uint32_t w = 0, l = 0;
        ASSERT_EQ(TileSize(c.bits, c.samples, c.budget, c.width, c.height, &w, &l), lc::kNoErr);
        EXPECT_EQ(w, c.tileWidth) << c.width;
        EXPECT_EQ(l, c.tileLength) << c.width;
    }
}

TEST(ImageCopyLayout, BudgetSizesScaleTheResolution)
{
    CopySize size;
    // 20,480 bytes of RGB: 6,826 pixels, a side of 82 rounded up to 96; 71 rows.
    ASSERT_EQ(FitToByteBudget(20480, 8, 3, 4000, 3000, 300, 300, &size), lc::kNoErr);
    EXPECT_EQ(size.width, 96u);
    EXPECT_EQ(size.height, 71u);
    EXPECT_DOUBLE_EQ(size.xResolution, 300.0 * 96 / 4000);
    // A negative budget keeps the source's size; a small source caps the width and height.
    ASSERT_EQ(FitToByteBudget(-1, 8, 1, 64, 48, 72, 72, &size), lc::kNoErr);
    EXPECT_EQ(size.width, 64u);
    EXPECT_EQ(size.height, 48u);
    ASSERT_EQ(FitToByteBudget(20480, 8, 1, 10, 5, 72, 72, &size), lc::kNoErr);
    EXPECT_EQ(size.width, 10u);
    EXPECT_EQ(size.height, 5u);
}

TEST(ImageCopyLayout, ZeroDepthsAndSidesAreRefused)
{
    std::uint16_t rows = 7;
    std::uint32_t w = 7, l = 7;
    CopySize size;
    size.width = 7;
    const struct {
        std::uint16_t bits, samples;
        std::uint32_t width, height;
    } cases[] = {{0, 3, 100, 100}, {8, 0, 100, 100}, {8, 3, 0, 100}, {8, 3, 100, 0}};
    for (const auto& c : cases) {
        if (c.height != 0) {   // strips do not depend on the height
            EXPECT_EQ(StripRows(c.width, c.bits, c.samples, 0, &rows), kErrImageLayout);
        }
        EXPECT_EQ(TileSize(c.bits, c.samples, 0, c.width, c.height, &w, &l), kErrImageLayout);
        EXPECT_EQ(FitToByteBudget(20480, c.bits, c.samples, c.width, c.height, 72, 72, &size),
                  kErrImageLayout);
    }
    EXPECT_EQ(rows, 7);
    EXPECT_EQ(w, 7u);
    EXPECT_EQ(size.width, 7u);
}

}  // namespace
