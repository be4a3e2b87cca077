#include "foundation/Hls.h"

#include <algorithm>
#include <utility>

namespace lc {
namespace {

enum class Slope { Down, Up };

// One step of linear interpolation across a hue sector: base moved by range * (x - start) /
// width, rounded. All callers keep x - start within 0..width, so the product stays below 2^30
// and the result within 0..65535; the hue of RGBToHLS wraps below 0 on purpose.
std::uint16_t Ramp(std::uint32_t x, std::uint32_t start, std::uint32_t width, std::uint32_t base,
                   std::uint32_t range, Slope slope)
{
    const std::uint32_t g = (range * (x - start) + width / 2) / width;
    const std::uint32_t result = slope == Slope::Up ? base + g : base - g;
    return static_cast<std::uint16_t>(result & 0xFFFFu);
}

struct HueSector {
    std::uint32_t base;
    std::uint32_t width;
    Slope slope;
};

}  // namespace

void HLSToRGB(RgbColor* out, const HlsColor& hls)
{
    if (!out)
        return;
    const std::uint32_t h = hls.hue;
    const std::uint32_t l = hls.lightness;
    // Half the chroma: the distance of the brightest and the darkest component from lightness.
    const std::uint32_t c = (std::min(l, 65535u - l) * hls.saturation + 32767u) / 65535u;
    const std::uint32_t lo = l - c;
    const std::uint32_t hi = l + c;
    const std::uint32_t range = 2 * c;
    const auto lo16 = static_cast<std::uint16_t>(lo);
    const auto hi16 = static_cast<std::uint16_t>(hi);

    RgbColor rgb{};
    if (h <= 10922) {
        rgb = {hi16, Ramp(h, 0, 10923, lo, range, Slope::Up), lo16, 0, 0, 0};
    } else if (h <= 21845) {
        rgb = {Ramp(h, 10923, 10923, hi, range, Slope::Down), hi16, lo16, 0, 0, 0};
    } else if (h <= 32767) {
        rgb = {lo16, hi16, Ramp(h, 21846, 10922, lo, range, Slope::Up), 0, 0, 0};
    } else if (h <= 43689) {
        rgb = {lo16, Ramp(h, 32768, 10922, hi, range, Slope::Down), hi16, 0, 0, 0};
    } else if (h <= 54613) {
        rgb = {Ramp(h, 43690, 10924, lo, range, Slope::Up), lo16, hi16, 0, 0, 0};
    } else {
        rgb = {hi16, lo16, Ramp(h, 54614, 10922, hi, range, Slope::Down), 0, 0, 0};
    }
    *out = rgb;
}

void RGBToHLS(HlsColor* out, const RgbColor& rgb)
{
    if (!out)
        return;
    // Three compare-and-swap steps sort the components; which of them swapped tells the order
    // of red, green and blue, and so the hue sector.
    std::uint32_t v[3] = {rgb.red, rgb.green, rgb.blue};
    unsigned code = 0;
    if (v[1] < v[0]) {
        std::swap(v[0], v[1]);
        code |= 1;
    }
    if (v[2] < v[1]) {
        std::swap(v[1], v[2]);
        code |= 2;
    }
    if (v[1] < v[0]) {
        std::swap(v[0], v[1]);
        code |= 4;
    }
    const std::uint32_t min = v[0], mid = v[1], max = v[2];

    HlsColor hls{};
    hls.lightness = static_cast<std::uint16_t>((min + max) / 2);
    if (min != max) {
        std::uint32_t sum = min + max;
        if (sum > 65535)
            sum = 131070 - sum;
        hls.saturation = static_cast<std::uint16_t>((max - min) * 65535u / sum);

        // Indexed by the swap code; codes 4 and 5 cannot arise from the three steps.
        static constexpr HueSector kSectors[8] = {
            {43690, 10922, Slope::Down},  // 0: red <= green <= blue
            {43690, 10924, Slope::Up},    // 1: green < red <= blue
            {21846, 10922, Slope::Up},    // 2: red <= blue < green
            {0, 10922, Slope::Down},      // 3: green <= blue < red
            {0, 10923, Slope::Up},        // 4: unreachable
            {0, 10923, Slope::Up},        // 5: unreachable
            {21846, 10923, Slope::Down},  // 6: blue < red <= green
            {0, 10923, Slope::Up},        // 7: blue < green < red
        };
        const HueSector& sector = kSectors[code];
        // Here the component range is Ramp's divisor and the sector width its scale.
        hls.hue = Ramp(mid, min, max - min, sector.base, sector.width, sector.slope);
    }
    *out = hls;
}

}  // namespace lc
