// The crop of a placed graphic as its frame changes. A graphic shows the part of its image
// named by its crop rectangle (image coordinates, each edge with a 1/256 fraction byte,
// SEGMENT bytes 32-39 and 56-59), stretched over its frame (the base rectangle). The
// arithmetic is done in doubles (DRect) and rounded back.
//
//   ShortRect crop;
//   std::uint8_t fractions[4];
//   const std::int16_t r = MapCropToFrame(newFrame, &crop, fractions, oldFrame,
//                                         seg.graphic.rect32, oldFractions, image, true);
//   // r == 1: the new frame would show more than the whole image
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"

#include <cstdint>

// The answer of the proportional maps for a frame of no width or height.
inline constexpr std::uint16_t kCropDegenerate = 0xFFFF;

[[nodiscard]] DRect ShortRectToDRect(const ShortRect& r);
[[nodiscard]] DRect LongRectToDRect(const LongRect& r);

// Half away from zero (2.5 -> 3, -2.5 -> -3), then clamped to -32767..32767.
[[nodiscard]] std::int16_t RoundToInt16Clamped(double x);
// Each edge through RoundToInt16Clamped.
[[nodiscard]] ShortRect DRectToShortRect(const DRect& r);
// The rectangle in whole units and 1/256 fraction bytes (left, top, right, bottom), exact in
// 1/256 units: left = floor(left) with the rounded fraction (a fraction of 256 carries into
// the whole part), right = left + the width in 1/256 units with the left fraction. Answers
// the bottom's whole part.
std::int16_t DRectToShortRectFractions(const DRect& r, ShortRect* out, std::uint8_t fractions[4]);

// rect mapped from the frame `from` onto `to` (each axis scaled by to's extent over from's).
// kCropDegenerate when `from` has no width or height; *out is then untouched.
[[nodiscard]] std::uint16_t MapDRectProportional(const DRect& rect, DRect* out, const DRect& from,
                                                 const DRect& to);
// Keeps *rect inside bounds: an extent larger than the bounds' is reduced to it (answer
// true), then the rectangle slides back inside, keeping its size.
bool KeepDRectInside(DRect* rect, const DRect& bounds);

// The crop that shows, through newFrame, the part of the image that stays where it is on the
// page when the frame changes from oldFrame: newFrame mapped from oldFrame onto the crop
// rectangle. With keepInside the result is kept inside the image (answer 1 when it had to be
// reduced: the frame would show more than the image). 0, 1, or kCropDegenerate for an old
// frame or a crop without extent (outputs untouched).
[[nodiscard]] std::uint16_t MapCropToFrame(const LongRect& newFrame, ShortRect* outCrop,
                                           std::uint8_t outFractions[4], const ShortRect& oldFrame,
                                           const ShortRect& crop,
                                           const std::uint8_t (&fractions)[4],
                                           const ShortRect& image, bool keepInside);
// The page rectangle the whole image would cover: the image mapped from the crop rectangle
// onto the frame. 0 or kCropDegenerate.
[[nodiscard]] std::uint16_t FullImageRect(const ShortRect& image,
                                          const std::uint8_t (&imageFractions)[4],
                                          ShortRect* out, const ShortRect& crop,
                                          const std::uint8_t (&cropFractions)[4],
                                          const ShortRect& frame);
// width(b) x 10 / width(a) and the same for the heights, integer division. An `a` of no
// width or height (a damaged record) answers 12, too small, and leaves the outputs alone.
[[nodiscard]] lc::ErrCode SizeRatioTimesTen(const ShortRect& a, const ShortRect& b,
                                            std::int32_t* width, std::int32_t* height);
