// The colour to draw with and the conversions behind it (ColorConvert.h).
#include "color/ColorConvert.h"

#include "store/PageRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr std::uint32_t kFullComponent = 0xFFFF;

std::uint8_t ToByte(double v)
{
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

void LightenRgb(std::uint8_t* rgb, std::uint16_t tint)
{
    for (int i = 0; i < 3; ++i)
        rgb[i] = LightenForTint(rgb[i], tint);
}

void StoreComponent(ColorRecord* record, int i, std::uint16_t v)
{
    std::memcpy(record->components + 2 * i, &v, sizeof v);
}

}  // namespace

std::uint32_t ColorRefOf(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
           (static_cast<std::uint32_t>(b) << 16);
}

// Scaled CMYK to RGB by the plain formula, each channel 255 (1 - ink)(1 - black).
std::uint32_t PlainCmykToRgb(const std::uint16_t* cmyk)
{
    const double k = 1.0 - cmyk[3] / 65535.0;
    const auto channel = [k](std::uint16_t ink) { return ToByte(255.0 * (1.0 - ink / 65535.0) * k); };
    return ColorRefOf(channel(cmyk[0]), channel(cmyk[1]), channel(cmyk[2]));
}

// L*a*b* bytes (L 0-255 for 0-100, a and b with 128 neutral) to sRGB, D65 white.
std::uint32_t PlainLabToRgb(std::uint8_t l8, std::uint8_t a8, std::uint8_t b8)
{
    const double l = l8 * 100.0 / 255.0;
    const double a = static_cast<double>(a8) - 128.0;
    const double b = static_cast<double>(b8) - 128.0;
    const double fy = (l + 16.0) / 116.0;
    const double fx = fy + a / 500.0;
    const double fz = fy - b / 200.0;
    const auto inverse = [](double f) {
        constexpr double kDelta = 6.0 / 29.0;
        return f > kDelta ? f * f * f : 3.0 * kDelta * kDelta * (f - 4.0 / 29.0);
    };
    const double x = 0.95047 * inverse(fx);
    const double y = 1.00000 * inverse(fy);
    const double z = 1.08883 * inverse(fz);
    const auto gamma = [](double c) {
        c = std::clamp(c, 0.0, 1.0);
        return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
    };
    const double r = gamma(3.2404542 * x - 1.5371385 * y - 0.4985314 * z);
    const double g = gamma(-0.9692660 * x + 1.8760108 * y + 0.0415560 * z);
    const double bl = gamma(0.0556434 * x - 0.2040259 * y + 1.0572252 * z);
    return ColorRefOf(ToByte(r * 255.0), ToByte(g * 255.0), ToByte(bl * 255.0));
}

lc::ErrCode GetColorRGB(std::int16_t index, std::uint16_t tint, std::uint32_t* out)
{
    if (out == nullptr)
        return lc::Fail(lc::kErrRefused);
    *out = 0;
    const bool fullStrength = tint > 99;
    if (index != kFirstFixedColor && index != kPaperColor && !fullStrength) {
        std::uint32_t tinted = 0;
        if (GetTintedColorRGB(index, tint, &tinted) == 0)
            return lc::Fail(lc::kErrRefused);
        *out = tinted;
        return lc::kNoErr;
    }
    ColorRecord record;
    if (lc::ErrCode err = ReadColorRecord(CurrentPub().colors, index, &record);
        err != lc::kNoErr)
        return err;
    *out = ScreenColorOf(record);
    return lc::kNoErr;
}

std::int16_t GetTintedColorRGB(std::int16_t index, std::uint16_t tint, std::uint32_t* out)
{
    if (out == nullptr)
        return 0;
    *out = 0;
    if (tint > 100)
        return 0;
    ColorRecord copy;
    if (ReadColorRecord(CurrentPub().colors, index, &copy) != lc::kNoErr)
        return 0;
    const std::uint32_t f = std::min<std::uint32_t>((tint * kFullComponent + 50) / 100,
                                                    kFullComponent);
    const std::uint16_t flags = copy.flags;
    const bool lightenStored = (flags & kColorTintLightensRgb) != 0;
    switch (copy.model) {
    case kColorModelCmyk: {
        std::uint16_t cmyk[4];
        for (int i = 0; i < 4; ++i) {
            const std::uint16_t base = copy.definitionCmyk[i];
            cmyk[i] = static_cast<std::uint16_t>((f * base + 0x7FFF) / kFullComponent);
            StoreComponent(&copy, i, cmyk[i]);
        }
        if (lightenStored) {
            LightenRgb(copy.screenRgb, tint);
            LightenRgb(copy.outputRgb, tint);
        }
        *out = PlainCmykToRgb(cmyk);
        return 1;
    }
    case kColorModelLab: {
        copy.flags = static_cast<std::uint16_t>(flags & ~kColorTintLightensRgb);
        const double x = 1.0 - static_cast<double>(f) / kFullComponent;
        const auto toward = [x](std::uint8_t v, double target) {
            return static_cast<std::uint8_t>(v + x * (target - v));
        };
        copy.components[0] = toward(copy.components[0], 255.0);
        copy.components[1] = toward(copy.components[1], 128.0);
        copy.components[2] = toward(copy.components[2], 128.0);
        *out = PlainLabToRgb(copy.components[0], copy.components[1], copy.components[2]);
        return 1;
    }
    case kColorModelInkMix:
        LightenRgb(copy.screenRgb, tint);
        *out = ScreenColorOf(copy);
        return 1;
    case kColorModelRgbLike:
    case kColorModelRgb:
        LightenRgb(copy.components, tint);
        if (lightenStored) {
            LightenRgb(copy.screenRgb, tint);
            LightenRgb(copy.outputRgb, tint);
        }
        *out = ColorRefOf(copy.components[0], copy.components[1], copy.components[2]);
        return 1;
    default:
        return 0;   // a model this program does not define
    }
}
