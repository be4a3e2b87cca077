// Line justification: spreads the difference between a justified line's interval and its
// natural text over the word spaces and letter gaps of its line image, within the paragraph's
// spacing limits, as per-run 16.16 increments whose remainders are handed out one unit at a
// time, so that the line comes out exactly as wide as asked.
//
//   // after the image is built, with the image locked:
//   lc::IgnoreCode(JustifyLineImage(image, availableWidth - sumOfRunWidths),
//                  "an unjustified line is still drawn");
//
// Units: device units of the image. Percentages are the paragraph's (LineParaDrawInfo): word
// spacing in percent of the natural space (100 = natural), letter spacing in percent of the
// space width and double-byte spacing in percent of the full width (0 = natural).
//
// Which characters take what, run by run (RunExtraStepper in LineImage.h hands it out):
//   - letter gaps: in single-byte runs every slot with a nonzero advance, spaces included;
//     in double-byte runs every character; the line's last character and the characters of
//     fixed-space runs take none;
//   - word spaces: the spaces (byte 32) of single-byte runs among those letter gaps;
//   - double-byte runs weigh their gaps twice when the letter share is spread over the runs.
// A line that must shrink beyond its minimum first gives back what its last character holds
// beyond its glyph: a space's whole advance, or the tracking after a letter.
#pragma once

#include "compose/LineImage.h"

#include "platform/base/ErrCode.h"

#include <cstdint>

// Spreads `extra` (signed; negative to shrink) over the locked image. Increments left by an
// earlier justification of the same image are taken off first. Answers kNoErr also when there
// was nothing to do; kErrNoMemory when the work table cannot be had, kErrRefused for a null
// image, an extra beyond +-32767, an image whose counts do not agree or whose advances,
// widths or increments leave 16 bits (device coordinates are 16-bit): the image is then left
// unjustified, exactly as it was.
[[nodiscard]] lc::ErrCode JustifyLineImage(LineImageHeader* image, std::int32_t extra);
