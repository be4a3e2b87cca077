// Conversion of colours between red-green-blue and hue-lightness-saturation, 16-bit components.
//
// Hue runs a full turn in 65536 steps: 0 red, 10923 yellow, 21846 green, 32768 cyan, 43690 blue,
// 54614 magenta. Lightness and saturation, like the RGB components, run 0..65535. Both functions
// are pure and total: every input gives a defined result.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lc {

// An RGB colour as the colour code and the plug-in colour commands pass it.
//   offset  size  meaning
//   0       2     red
//   2       2     green
//   4       2     blue
//   6       2     reserved, 0 after HLSToRGB
//   8       4     reserved, 0 after HLSToRGB
//   12      4     reserved, 0 after HLSToRGB
struct RgbColor {
    std::uint16_t red;
    std::uint16_t green;
    std::uint16_t blue;
    std::uint16_t reserved;
    std::uint32_t reserved2;
    std::uint32_t reserved3;
};
static_assert(sizeof(RgbColor) == 16);
static_assert(offsetof(RgbColor, blue) == 4);
static_assert(offsetof(RgbColor, reserved2) == 8);
static_assert(offsetof(RgbColor, reserved3) == 12);

// An HLS colour.
//   offset  size  meaning
//   0       2     hue (65536 a full turn)
//   2       2     lightness
//   4       2     saturation
//   6       2     reserved, 0 after RGBToHLS
struct HlsColor {
    std::uint16_t hue;
    std::uint16_t lightness;
    std::uint16_t saturation;
    std::uint16_t reserved;
};
static_assert(sizeof(HlsColor) == 8);
static_assert(offsetof(HlsColor, saturation) == 4);

// The RGB colour of hls. A null out is ignored.
void HLSToRGB(RgbColor* out, const HlsColor& hls);

// The HLS colour of rgb. Greys (all three components equal) have hue 0 and saturation 0. Reds
// leaning to blue get hues just below 65536. A null out is ignored.
void RGBToHLS(HlsColor* out, const RgbColor& rgb);

}  // namespace lc
