// The layout of an image copy: its size for a byte budget, its tiles and its strips. A damaged
// file that names 0 bits per sample, 0 samples per pixel or an empty side gives no layout: it
// is refused with kErrImageLayout instead of dividing by zero.
//
//   std::uint16_t rows = 0;
//   if (StripRows(width, bits, samples, 0, &rows) != lc::kNoErr) ... refuse the file ...
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>

inline constexpr lc::ErrCode kErrImageLayout = 28995;
// The budget of one strip or tile when none is given.
inline constexpr std::uint32_t kDefaultCopyBudget = 20480;

struct CopySize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double xResolution = 0;
    double yResolution = 0;
};

// The size of a copy that holds `budget` bytes (negative: the source's own size) of
// bits x samples per pixel: the width the square root of the pixels rounded up to a multiple
// of 16 (a third of the source's width when that is 0 or above 65535), never above the
// source's width; the height the rows that keep the budget, at least 1 and never above the
// source's; the resolutions scaled with the width and height.
[[nodiscard]] lc::ErrCode FitToByteBudget(std::int64_t budget, std::uint16_t bits,
                                          std::uint16_t samples, std::uint32_t sourceWidth,
                                          std::uint32_t sourceHeight, double xResolution,
                                          double yResolution, CopySize* out);

// Tile width and length for `budget` bytes a tile (0: kDefaultCopyBudget): the side the integer
// square root of the pixels plus 8 with the low four bits cleared (16 when that is 0, never
// above the width); the length spreads the rows evenly over the tiles down.
[[nodiscard]] lc::ErrCode TileSize(std::uint16_t bits, std::uint16_t samples, std::uint32_t budget,
                                   std::uint32_t width, std::uint32_t height,
                                   std::uint32_t* tileWidth, std::uint32_t* tileLength);

// Rows per strip for `budget` bytes a strip (0: kDefaultCopyBudget) of rows of whole 16-bit
// words; 10 when the rounding gives 0.
[[nodiscard]] lc::ErrCode StripRows(std::uint32_t width, std::uint16_t bits, std::uint16_t samples,
                                    std::uint32_t budget, std::uint16_t* rows);
