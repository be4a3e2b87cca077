// Row routines the effects are built from: lookup tables, relief lighting, the contrast and
// auto-levels curves, grey and HSV conversions, blends, histograms and small row fills. (The
// sliding-window filters are in WindowFilters.h, displacement in Displacement.h.)
//
// Every routine works on one row at a time, on bytes interleaved by plane (1 grey, 3 RGB), and
// never allocates. A `ring` is the 3-row ring of a FeedRowCache (RowCache.h) at a ready answer:
// its rows are padded by one pixel on both sides, image pixel x at byte (x + 1) x planes. All
// other rows are plain (pixel x at byte x x planes). A source and a destination may be the same row wherever the
// comment says "in place"; otherwise they must not overlap.
//
// Factors are doubles: callers pass single-precision constants widened to double
// (`static_cast<double>(0.7f)`), which is how the results are defined.
#pragma once

#include "platform/filterhost/FilterInterface.h"

#include <cstdint>

namespace lc::shell {

inline constexpr int kTable766 = 766;    // sums of three pixels
inline constexpr int kTable1024 = 1024;  // sums of four pixels

// ---- Relief lighting ------------------------------------------------------------------------
// Light directions 1-8: bottom, bottom left, left, top left, top, top right, right, bottom right.
// Each lights one group of three neighbours and shades the opposite group.

// The 3x3 window is the 3-row ring of a cache (half 1, pad 1) whose output counter has just
// advanced: its centre row is ring[(nextOut - rect.top - 1) mod 3]. Every byte of the width x
// planes output row becomes clamp(t[sum of lit] + centre - t[sum of shaded], 0, 255), the
// neighbours taken one pixel (planes bytes) apart in the same plane. A direction outside 1-8
// writes nothing.
void EmbossRows(int32_t direction, const uint16_t* table766, int32_t width, int32_t planes,
                const lc::filter::FilterRect& rect, int32_t nextOut, uint8_t* out,
                uint8_t* const* ring);

// The same lighting taken from a one-plane texture window (ring as for EmbossRows) and applied
// to an image row: every plane of pixel x of `out` becomes clamp(t[lit] + image - t[shaded]).
// `out` may be `image` (in place). A direction outside 1-8 writes nothing.
void ApplyTextureRelief(int32_t direction, const uint16_t* table766, int32_t width,
                        int32_t planes, const lc::filter::FilterRect& rect, int32_t nextOut,
                        uint8_t* out, uint8_t* const* textureRing, const uint8_t* image);

// t[i] = i x rounded to the nearest integer, i = 0..765; results above 65535 are held there and
// a negative factor gives zeros.
void BuildScaleTable766(double factor, uint16_t* table766);

// The relief factor of a relief setting 0-50: relief x 0.025 up to 40, then 1.25, 1.5, 1.75,
// 2, 2.5, 3, 4, 5, 7.5 and 10 (50 and above). Negative settings give 0.
double ReliefFactor(int32_t relief);

// ---- Curves -------------------------------------------------------------------------------------

// The contrast slope of a ratio c: 2c up to 0.5, then 0.5 / (1 - c), a ratio of 1 taken as
// 0.9999.
double ContrastSlope(double ratio);

// A brightness and contrast curve. Both values are raised to at least 4; the pivot is
// (hi1 - brightness) / (hi1 - lo1), at most 0.95; the ratio is contrast / (hi2 - lo2), at most
// 1. The table is a straight line of that slope through (pivot x 256, 128) in 8.8 fixed
// point, clamped to 0..255. An empty range (hi <= lo) gives the identity table.
void BuildContrastTable(int32_t brightness, int32_t contrast, int32_t lo1, int32_t hi1,
                        int32_t lo2, int32_t hi2, uint8_t* table);

// Stretches the levels of a width x height area so that `darkPercent` of it turns 0 and
// `lightPercent` turns 255 (both may be fractional). See the .cpp for the exact cut rules.
void BuildAutoLevelsTable(double darkPercent, double lightPercent, int32_t width,
                          int32_t height, const uint32_t* histogram, uint8_t* table);

// The level below which `percent` of a width x height area lies, from its histogram, and the
// threshold table at that level (0 below, 255 from it). Answers the level: -1 for a negative
// target, 255 when no level reaches it, at most 254 unless percent is 100.
int32_t PercentileLevel(double percent, int32_t width, int32_t height,
                        const uint32_t* histogram, uint8_t* table);

// ---- Tables -------------------------------------------------------------------------------------
// Rounding is to the nearest integer, halves up.

void BuildScaleTable(double factor, uint8_t* table);          // min(255, round(i x)), 0 if < 0
void BuildInvertedScaleTable(double factor, uint8_t* table);  // 255 - round((255 - i) x), >= 0
void BuildScaleTable1024(double factor, uint16_t* table1024); // round(i x), held in 0..65535
void BuildSignedContrastTable(double factor, int16_t* table); // (i - 128) x toward zero
void BuildInvertTable(uint8_t* table);                        // 255 - i
void BuildThresholdTable(int32_t level, uint8_t* table);      // 0 below level, 255 from it
// clamp(255 (i - lo) / (hi - lo), 0, 255) with integer division toward zero. An empty range
// (hi <= lo) gives the threshold table at lo instead of dividing by zero.
void BuildRampTable(int32_t lo, int32_t hi, uint8_t* table);
// a[i] = round(i x), b[i] = i - a[i] over 256 entries; x is held in 0..1 so that both fit.
void BuildSplitTables(double factor, uint8_t* a, uint8_t* b);
// The same over `entries` 16-bit entries (entries <= 65536).
void BuildSplitTables16(double factor, int32_t entries, uint16_t* a, uint16_t* b);

// ---- Row arithmetic (count bytes unless said) -----------------------------------------------

void FillRow(uint8_t* row, int32_t count, uint8_t value);
// An RGB row of a 16-bit colour: each component >> 8.
void FillRowWithColor(uint8_t* row, int32_t width, uint16_t red, uint16_t green, uint16_t blue);
// Mode 3: every pixel the colour's high bytes; mode 1: every byte red's high byte; other modes
// write nothing.
void FillRowWithColorByMode(uint8_t* row, int32_t width, int32_t mode, uint16_t red,
                            uint16_t green, uint16_t blue);
// Every byte = CrtRand() / 128: one draw per byte, from the shared C run-time generator.
void FillRandomRow(uint8_t* row, int32_t count);
// Every byte becomes value where CrtRand() < probability (0..32768), one draw per byte.
void SprinkleRow(uint8_t* row, int32_t count, uint8_t value, int32_t probability);
// In place: row[i] = table[row[i]].
void ApplyTable(uint8_t* row, int32_t count, const uint8_t* table);
// dst = b[dst] + a[src].
void MixRowsBySplitTables(uint8_t* dst, const uint8_t* src, int32_t count, const uint8_t* a,
                          const uint8_t* b);
// dst = b[dst] + a[src] over count 16-bit values (a pair row is 2 x width values); values are
// read as indexes held in 0..entries-1.
void MixRows16(int16_t* dst, const int16_t* src, int32_t count, const uint16_t* a,
               const uint16_t* b, int32_t entries);
void AddTableClamped(uint8_t* dst, const uint8_t* src, int32_t count, const int16_t* table);
void AddRowsSaturated(uint8_t* dst, const uint8_t* src, int32_t count);     // min(255, s + d)
void SubtractRowsClamped(uint8_t* dst, const uint8_t* src, int32_t count);  // max(0, s - d)
void AverageRows(uint8_t* dst, const uint8_t* src, int32_t count);          // (d + s) >> 1

// ---- Blends -------------------------------------------------------------------------------------
// Masks hold one byte per pixel.

// Where m > 0: dst = (dst (255 - m) + src m) / 255, per plane of an RGB row / per grey byte.
void BlendRgbRowByMask(const uint8_t* src, const uint8_t* mask, uint8_t* dst, int32_t width);
void BlendGreyRowByMask(const uint8_t* src, const uint8_t* mask, uint8_t* dst, int32_t width);
// out = (base (255 - m) + toward m) / 255 per plane, the base itself where m = 0. `out` may be
// either input row.
void BlendRowsByMask(const uint8_t* toward, const uint8_t* mask, const uint8_t* base,
                     uint8_t* out, int32_t width, int32_t planes);
// One pixel (planes bytes) mixed with src by one mask byte in 8.24 fixed point: every byte of
// out = ((out (255 - m) 65793 + 2^23) >> 24) + ((src m 65793 + 2^23) >> 24).
void BlendByMask(uint8_t* out, const uint8_t* src, int32_t planes, uint8_t mask);
// Per byte, with k = trunc(255 x): w = k a / 255 (brightnessWeighted) or (255 - a) k / 255,
// then out = (a w + b (255 - w)) / 255. `out` may be either input row.
void BlendTowardByMask(bool brightnessWeighted, double factor, const uint8_t* a,
                       const uint8_t* b, uint8_t* out, int32_t count);

// ---- Channels and colour ----------------------------------------------------------------------
// In place where the one-plane row is the start of the RGB row.

void RgbToGreyRow(const uint8_t* rgb, uint8_t* grey, int32_t width);   // (r + g + b + 2) / 3
void MaxChannelRow(const uint8_t* rgb, uint8_t* grey, int32_t width);  // max(r, g, b)
void ExtractChannel(const uint8_t* rgb, uint8_t* channelRow, int32_t width, int32_t channel);
void PutChannelInRgbRow(const uint8_t* channelRow, uint8_t* rgb, int32_t width,
                        int32_t channel);
void GreyToRgbRow(const uint8_t* grey, uint8_t* rgb, int32_t width);   // r = g = b

// In place: RGB pixels to (hue, saturation, value) bytes and back. Hue runs 0..254 in six
// sextants of 42.5 steps; the pair loses a few levels of precision each way.
void RgbToHsvRow(uint8_t* row, int32_t width);
void HsvToRgbRow(uint8_t* row, int32_t width);

// Scales the three channels by t[m] / m, m = the largest; all three t[0] when m is 0.
void ApplyLevelToRgbPixel(uint8_t* pixel, const uint8_t* table);
// Mode 1: t per byte; mode 3: ApplyLevelToRgbPixel per pixel (hue kept); other modes: nothing.
void ApplyLevelTable(uint8_t* row, int32_t width, int32_t mode, const uint8_t* table);

// ---- Cross neighbourhoods (window as for EmbossRows) ------------------------------------------

// clamp(t[4 C] + C - t[N + W + E + S], 0, 255) per plane.
void SharpenRow(const uint16_t* table1024, int32_t width, int32_t planes,
                const lc::filter::FilterRect& rect, int32_t nextOut, uint8_t* out,
                uint8_t* const* ring);
// (N + S + W + E + w C) / (w + 4) per plane; a weight below 0 counts as 0.
void SmoothCrossRow(int32_t weight, int32_t width, int32_t planes,
                    const lc::filter::FilterRect& rect, int32_t nextOut, uint8_t* out,
                    uint8_t* const* ring);

// ---- Pairs --------------------------------------------------------------------------------------
// A pair row holds a 16-bit x and a 16-bit y per pixel, x first (the layout of Displacement.h).

// Pairs (x = i, y = row) for i = 0..count-1.
void InitCoordinateRow(int16_t* pairs, int32_t count, int32_t row);
// tile where the pair's y mod p > 1 and x mod q > 1, else grout (C remainders: a negative
// coordinate is grout). A period below 1 makes everything grout.
void GridPatternRow(const int16_t* pairs, uint8_t* out, int32_t periodY, int32_t periodX,
                    uint8_t grout, uint8_t tile, int32_t count);
// A light ramp over an a x b area sampled at each pair, its coordinates folded into the area by
// MirrorModulo; types 0-7 (see the .cpp); other types, or an empty area, write nothing.
void DirectionalRampRow(const int16_t* pairs, uint8_t* out, int32_t type, int32_t count,
                        int32_t width, int32_t height);

// ---- Histograms, rows of a block, misc ----------------------------------------------------------

void ClearHistogram(uint32_t* histogram);
void AddRowToHistogram(uint32_t* histogram, const uint8_t* row, int32_t count);
// value x 327: a percentage as a probability against CrtRand's 0..32767.
int32_t PercentScale(int32_t percent);
// Copy row k of a block of rows of rowBytes in / out.
void PutRow(const uint8_t* row, uint8_t* block, int32_t k, int32_t rowBytes);
void GetRow(uint8_t* row, const uint8_t* block, int32_t k, int32_t rowBytes);

}  // namespace lc::shell
