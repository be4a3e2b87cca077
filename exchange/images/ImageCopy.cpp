/*
 * Works out the measures of an image copy from a byte budget and a pixel format. The three public
 * functions are independent of each other; each refuses zero sizes before it divides and writes
 * its results only on success.
 */
#include "exchange/images/ImageCopy.h"

#include <algorithm>
#include <cmath>

namespace {

std::uint64_t IntSqrt(std::uint64_t v)
{
    // The double can be rounded either way for large values, so the loops step to the exact floor.
    auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(v)));
    while (r * r > v)
        --r;
    while ((r + 1) * (r + 1) <= v)
        ++r;
    return r;
}

}  // namespace

lc::ErrCode FitToByteBudget(std::int64_t budget, std::uint16_t bits, std::uint16_t samples,
                            std::uint32_t sourceWidth, std::uint32_t sourceHeight,
                            double xResolution, double yResolution, CopySize* out)
{
    const std::uint64_t perPixel = std::uint64_t{bits} * samples;
    if (!out || perPixel == 0 || sourceWidth == 0 || sourceHeight == 0)
        return lc::Fail(kErrImageLayout);
    const std::uint64_t pixels = budget < 0
                                     ? std::uint64_t{sourceWidth} * sourceHeight
                                     : static_cast<std::uint64_t>(budget) * 8 / perPixel;
    // 20480 bytes at 8 bits x 3 samples hold 6826 pixels; the root 82 becomes width 96, and the
    // height 6826 / 96 = 71.
    std::uint64_t width = (IntSqrt(pixels) + 15) & ~std::uint64_t{15};
    if (width == 0 || width > 65535)
        width = std::max<std::uint64_t>(sourceWidth / 3, 1);
    width = std::min<std::uint64_t>(width, sourceWidth);
    const std::uint64_t height = std::clamp<std::uint64_t>(pixels / width, 1, sourceHeight);
    out->width = static_cast<std::uint32_t>(width);
    out->height = static_cast<std::uint32_t>(height);
    out->xResolution = xResolution * static_cast<double>(width) / sourceWidth;
    out->yResolution = yResolution * static_cast<double>(height) / sourceHeight;
    return lc::kNoErr;
}

lc::ErrCode TileSize(std::uint16_t bits, std::uint16_t samples, std::uint32_t budget,
                     std::uint32_t width, std::uint32_t height, std::uint32_t* tileWidth,
                     std::uint32_t* tileLength)
{
    const std::uint64_t perPixel = std::uint64_t{bits} * samples;
    if (!tileWidth || !tileLength || perPixel == 0 || width == 0 || height == 0)
        return lc::Fail(kErrImageLayout);
    const std::uint64_t pixels = std::uint64_t{budget ? budget : kDefaultCopyBudget} * 8 / perPixel;
    std::uint64_t side = (IntSqrt(pixels) + 8) & ~std::uint64_t{15};
    side = side == 0 ? 16 : std::min<std::uint64_t>(side, width);
    // The added 1 keeps rows above zero for the next division. With 6826 pixels and side 80 it is
    // 86; a height of 800 then needs 10 tiles, each 80 rows long.
    const std::uint64_t rows = pixels / side + 1;
    const std::uint64_t down = (height + rows - 1) / rows;
    *tileWidth = static_cast<std::uint32_t>(side);
    *tileLength = static_cast<std::uint32_t>((height + down - 1) / down);
    return lc::kNoErr;
}

lc::ErrCode StripRows(std::uint32_t width, std::uint16_t bits, std::uint16_t samples,
                      std::uint32_t budget, std::uint16_t* rows)
{
    const std::uint64_t rowBytes = (std::uint64_t{width} * bits * samples + 15) / 16 * 2;
    if (!rows || rowBytes == 0)
        return lc::Fail(kErrImageLayout);
    const std::uint64_t b = budget ? budget : kDefaultCopyBudget;
    // Adding half a row rounds to nearest: rows of 3000 bytes give 21980 / 3000 = 7. A row longer
    // than twice the budget gives 0.
    const auto n = static_cast<std::uint16_t>((b + rowBytes / 2) / rowBytes);
    *rows = n == 0 ? 10 : n;
    return lc::kNoErr;
}
