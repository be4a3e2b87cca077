// Displacement row routines: rows of coordinate pairs (gradient offsets, random offsets) and the
// rows that sample an image block at those pairs, with the reflections that keep a coordinate
// inside the image.
//
// A pair row is 2 x count int16_t values, x then y for each pixel (four bytes a pixel, the layout
// of the pair caches); an image block holds height rows of width x planes bytes, one after the
// other, without pad. A call with a null pointer or a non-positive size writes nothing.
#pragma once

#include <cstdint>

namespace lc::shell {

// v reflected into 0 ... n: v when below n; otherwise, with q = v / n, v mod n for an even q and
// n - (v mod n) for an odd q. n = 0 gives 0.
uint16_t MirrorModulo(uint16_t v, uint16_t n);

// For each of count pixels, the planes bytes of source pixel (x, y) of its pair go to out. A
// coordinate above the last index bounces back and forth (v = n gives n - 2, v = 2 (n - 1) gives
// 0), a negative one becomes 0; in a source one pixel wide or high that coordinate is 0.
void DisplacedSampleRow(const int16_t* pairs, uint8_t* out, const uint8_t* source, int32_t count,
                        int32_t width, int32_t height, int32_t planes);

// For each of width pixels, the planes bytes of source pixel (x, y) of its pair go to out, each
// coordinate reflected once at the edges: above n - 1 it becomes 2 (n - 1) - v (n - 1 when that
// would still be outside), below 0 it becomes -v (0 when that would still be outside).
void DisplacedCopyRow(const int16_t* pairs, uint8_t* out, const uint8_t* source, int32_t width,
                      int32_t height, int32_t planes);

// Fills the two 511-entry offset tables, indexed by a pixel difference d + 255 (d = -255 ... 255):
// entry 255 is 0, entry i is trunc(0.5 + atan(1 / (255 - i)) x (n - 1) / pi) with n - 1 added
// when that is negative. tableX is scaled by `width` (n = width) and tableY by `height`. Note
// the order: the height comes first.
void BuildGradientOffsetTables(int32_t height, int32_t width, int16_t* tableX, int16_t* tableY);

// One pair per pixel from a two-row one-plane window: the ring of a 2-row cache (half 1, pad at
// least 1) whose first row is `top`, at a ready answer. nextOut is the counter after that call,
// so the output row is y = nextOut - 1 and the ring holds rows y and y + 1 (slot (r - top) mod 2).
// x = the pixel's column where it equals its right neighbour, else tableX[pixel - right neighbour
// + 255]; y = y - top where the pixel equals the pixel below, else tableY[pixel - pixel below +
// 255].
void GradientOffsetRow(const uint8_t* const* window, int32_t top, int32_t nextOut,
                       int32_t width, int32_t pad, const int16_t* tableX, const int16_t* tableY,
                       int16_t* pairs);

// GradientOffsetRow's variant with the left neighbour and caller-given coordinates: x = xStart + i
// where pixel i equals its left neighbour, else tableX[pixel - left neighbour + 255]; y =
// nextOut - 1 - yOrigin (the output row measured from yOrigin) where the pixel equals the one of
// the other window row, else tableY[pixel - that pixel + 255].
void GradientPairRow(const uint8_t* const* window, int32_t top, int32_t nextOut,
                     int32_t width, int32_t pad, int32_t xStart, int32_t yOrigin,
                     const int16_t* tableX, const int16_t* tableY, int16_t* pairs);

// Random pairs around (i, row) for i = 0 ... count - 1: b = CrtRand(); x = i - amplitudes[b >> 9]
// for an even b, i + amplitudes[b >> 9] for an odd one; y the same around row with a second
// draw; both pinned to 0 ... limit (limit itself pinned to 0 ... 32767). Uses the first 64
// entries of amplitudes and draws two numbers per pixel.
void RandomOffsetsRow(int16_t* pairs, int32_t row, int32_t count, const uint8_t* amplitudes,
                      int32_t limit);

}  // namespace lc::shell
