// Colour services for drawing and printing placed images: the colour class of an output
// device as the image library sees it, the text and background colours of the current
// drawing DC that one-bit images are drawn with, and the RGB triples of an image's ink and
// paper.
//
// An image's colour value is a colour id of the publication's list, or kImageColorPair,
// which stands for the ink 65301 and the paper 65302; any other value has paper colour 2.
// Tints above 99 mean the full colour.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>

inline constexpr std::uint16_t kImageColorPair = 65300;
inline constexpr std::uint16_t kImageColorPairInk = 65301;
inline constexpr std::uint16_t kImageColorPairPaper = 65302;

// The output kinds the image output passes (2 and 3 the PostScript kinds).
inline constexpr std::int16_t kImageClassDirect = 8;

// The colour class of `dc` (0: the display information context) for output kind
// `outputKind`: the library's port kind, then 0 -> 8 on a device of more than 8 bits a pixel,
// 3 -> 1, 4 -> 4 unless the library said 7, 5 -> 5, 6 -> 12; 1 and 2 keep the library's.
// Without any context, 8.
[[nodiscard]] std::int16_t GetDeviceColorClass(HDC dc, std::int16_t outputKind);

// Ink colourId (3 when 0) at `tint`, paper colour 2 at full strength, set as the text and
// background colour of the current drawing DC (palette-relative where the DC uses the
// application palette); the previous ones into *oldText and *oldBackground (may be null; 0
// without a DC).
void SetImageColors(std::uint16_t colourId, std::uint16_t tint, COLORREF* oldText,
                    COLORREF* oldBackground);
// The same for two given colours (to put the previous ones back).
void SetDrawColors(COLORREF text, COLORREF background);

// The RGB triples (red, green, blue) of the colour value's ink at `tint` and its paper at
// full strength. A colour that cannot be read leaves its triple black; the ink's lookup
// result is answered (the paper's when the ink's succeeded).
lc::ErrCode GetColorPairRGB(std::uint16_t colourValue, std::uint16_t tint, std::uint8_t ink[3],
                            std::uint8_t paper[3]);
