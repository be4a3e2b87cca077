// Sliding-window row filters over the windows of a row cache: mode, rank (straight, slanted and
// pair forms), range and box means. Each call writes one output row and never allocates.
//
// Windows. `window` is the ring of `count` padded rows of a FeedRowCache whose ring is `count`
// rows deep (depth = count, half = count / 2), at the moment it answers "ready". For an odd count
// that is rows y - half ... y + half around the output row y; for an even count the ring holds
// rows y - half + 1 ... y + half. The straight filters take every ring row and do not care about
// the order of the slots.
//
// Columns. The window of output pixel x covers the n columns x - n/2 ... x - n/2 + n - 1
// (x - half ... x + half for odd n; one more on the left than on the right for even n). Rows are
// padded by `pad` pixels (image pixel x at byte (x + pad) x planes) and the pad must cover the
// window: pad >= n / 2 for the straight filters, pad >= count / 2 + n / 2 for the slanted ones.
// A call whose geometry does not fit (count or n below 1, pad too small, width below 1, a null
// row) writes nothing.
//
// Ranks are 1-based: rank 1 is the minimum, rank count x n the maximum; a rank outside 1 ...
// count x n is taken as the nearer of the two. The output row must not be one of the window's
// rows (the row just fed to the cache is fine: the cache keeps its own copy).
//
// A 5 x 5 median and a 9-row, 3-pixel rising stroke, each through its own cache:
//   if (FeedRowCache(2, 2, 5, width, rect, &in5, &out5, 1, row, cache5, have) == 1)
//       RankFilterRow(5, 5, 13, width, 2, row, cache5);
//   if (FeedRowCache(4, 5, 9, width, rect, &in9, &out9, 1, row, cache9, have) == 1)
//       DiagonalRankFilterRow(9, 3, kDiagonalRising, 20, width, 5, rect.top, out9, row, cache9);
#pragma once


#include <cstdint>

namespace lc::shell {

// The most frequent value of each count x n window of one-plane rows; among equally frequent
// values the lowest.
void ModeFilterRow(int32_t count, int32_t n, int32_t width, int32_t pad, uint8_t* out,
                   const uint8_t* const* window);

// The rank-th smallest value of each count x n window of one-plane rows.
void RankFilterRow(int32_t count, int32_t n, int32_t rank, int32_t width, int32_t pad,
                   uint8_t* out, const uint8_t* const* window);

// RankFilterRow for each channel of RGB rows (three planes), channels apart.
void RankFilterRgbRow(int32_t count, int32_t n, int32_t rank, int32_t width, int32_t pad,
                      uint8_t* out, const uint8_t* const* window);

// Which way a slanted window leans.
//   Rising (flag 0): a row k rows above the output row contributes the run of n pixels centred
//     k pixels to the right of x (upper rows to the right).
//   Falling (flag 1): the runs of the rows are the same offsets in reverse row order (upper rows
//     to the left).
// Precisely, the cache row yi contributes the n pixels that start at offset o from the left end
// of the run x - m ... x + m, m = count / 2 + n / 2, where o = count / 2 + y - yi (Rising) or
// count - 1 - (count / 2 + y - yi) (Falling).
inline constexpr int32_t kDiagonalRising = 0;
inline constexpr int32_t kDiagonalFalling = 1;

// The rank-th smallest value of the slanted count x n window of one-plane rows; flag picks the
// diagonal (kDiagonalRising / kDiagonalFalling; any other value counts as Falling). The ring slots
// are placed by the cache's top row (its rectangle's top) and its output counter (nextOut: the
// value after the ready call, so the output row is nextOut - 1): absolute row r sits in slot
// (r - top) mod count. Rows need pad >= count / 2 + n / 2.
void DiagonalRankFilterRow(int32_t count, int32_t n, int32_t flag, int32_t rank, int32_t width,
                           int32_t pad, int32_t top, int32_t nextOut, uint8_t* out,
                           const uint8_t* const* window);

// DiagonalRankFilterRow for each channel of RGB rows.
void DiagonalRankFilterRgbRow(int32_t count, int32_t n, int32_t flag, int32_t rank, int32_t width,
                              int32_t pad, int32_t top, int32_t nextOut, uint8_t* out,
                              const uint8_t* const* window);

// Maximum minus minimum of each count x n window of one-plane rows.
void RangeFilterRow(int32_t count, int32_t n, int32_t width, int32_t pad, uint8_t* out,
                    const uint8_t* const* window);

// The rank rule on rows of 16-bit (x, y) pairs (four bytes a pixel, x first, native byte order):
// each output pair takes, per component, the rank-th smallest of the window's x values and of its
// y values. countsX and countsY are the caller's count arrays of countSize entries each; the
// components must lie in 0 ... countSize - 1 (a value outside is counted as the nearer end).
// `out` receives width pairs (2 x width values, x first).
void RankFilterPairRow(int32_t count, int32_t n, int32_t rank, int32_t width, int32_t pad,
                       int32_t countSize, int16_t* out, const uint8_t* const* window,
                       uint32_t* countsX, uint32_t* countsY);
// The same with a rank of its own for each component: x takes the rankX-th smallest x value,
// y the rankY-th smallest y value. An even window reaches one column further left and one row
// further down, so the middle of its own positions is the upper of the two middle x values and
// the lower of the two middle y values.
void RankFilterPairRow(int32_t count, int32_t n, int32_t rankX, int32_t rankY, int32_t width,
                       int32_t pad, int32_t countSize, int16_t* out, const uint8_t* const* window,
                       uint32_t* countsX, uint32_t* countsY);

// The integer mean (sum / (count x n), truncated) of each count x n window of one-plane rows.
void BoxMeanRow(int32_t count, int32_t n, int32_t width, int32_t pad, uint8_t* out,
                const uint8_t* const* window);

// BoxMeanRow for each channel of RGB rows.
void BoxMeanRgbRow(int32_t count, int32_t n, int32_t width, int32_t pad, uint8_t* out,
                   const uint8_t* const* window);

// The mean of each component of the window's 16-bit pairs, truncated toward zero. `out` receives
// width pairs (2 x width values, x first).
void BoxMeanPairRow(int32_t count, int32_t n, int32_t width, int32_t pad, int16_t* out,
                    const uint8_t* const* window);

}  // namespace lc::shell
