// The colour to draw a colour of the current publication with, and the conversions of colour
// definitions behind it.
//
//   std::uint32_t rgb = 0;
//   if (GetColorRGB(seg->attr4, 100, &rgb) == lc::kNoErr) ... draw with rgb (0x00BBGGRR) ...
//
// Only the screen is drawn for yet: there is no output context, so the screen RGB of a colour
// is what every lookup answers. Tints are worked out from the colour's own definition; without
// the colour engine a tinted CMYK colour goes to RGB by the plain formula
// r = 255 (1 - c)(1 - k), and a tinted L*a*b* colour by the CIE formulas (D65 white, sRGB).
#pragma once

#include "color/ColorRecords.h"

#include "platform/base/ErrCode.h"

#include <cstdint>

// The COLORREF (0x00BBGGRR) to draw colour `index` of the current publication with at `tint`
// percent: above 99 the colour at full strength, the screen RGB of its record; colours 0 and
// 2 always at full strength; any other colour below full strength through GetTintedColorRGB.
// The tint is read as an unsigned value, so that 61166 and any other value above 99 mean full
// strength. kNoErr with *out set; on failure *out is 0 and the code is answered (kErrRefused
// for a null out, a closed list or an index outside it; the store's codes).
[[nodiscard]] lc::ErrCode GetColorRGB(std::int16_t index, std::uint16_t tint, std::uint32_t* out);

// The screen colour of colour `index` at `tint` percent (0-100), worked out from a copy of its
// record (nothing stored changes). 1 with *out set; 0 with *out 0 for a tint above 100, a null
// out or a record that cannot be read.
[[nodiscard]] std::int16_t GetTintedColorRGB(std::int16_t index, std::uint16_t tint,
                                             std::uint32_t* out);

// A COLORREF (0x00BBGGRR) of three bytes.
[[nodiscard]] std::uint32_t ColorRefOf(std::uint8_t r, std::uint8_t g, std::uint8_t b);
// Four 16-bit CMYK components (cyan, magenta, yellow, black) as a screen COLORREF.
[[nodiscard]] std::uint32_t PlainCmykToRgb(const std::uint16_t* cmyk);
// L*a*b* bytes (L 0-255 for 0-100, a and b with 128 neutral) as a screen COLORREF.
[[nodiscard]] std::uint32_t PlainLabToRgb(std::uint8_t l, std::uint8_t a, std::uint8_t b);
