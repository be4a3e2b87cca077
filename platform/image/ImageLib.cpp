// The image library's fixed-point helpers, computed exactly in 64-bit integers: a 32-bit
// value shifted left by 16 always fits. The multiply is inline in the header.
#include "platform/image/ImageLib.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();

std::int32_t Saturate(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp(value, kMin, kMax));
}

// numerator / denominator rounded to the nearest integer, halves away from zero; the
// denominator is positive.
std::int64_t DivideRounded(std::int64_t numerator, std::int64_t denominator)
{
    const std::int64_t magnitude = numerator < 0 ? -numerator : numerator;
    const std::int64_t rounded = (magnitude + denominator / 2) / denominator;
    return numerator < 0 ? -rounded : rounded;
}

}  // namespace

std::int32_t SlowFixDiv(std::int32_t a, std::int32_t b)
{
    if (b == 0)
        return static_cast<std::int32_t>(a < 0 ? kMin : kMax);
    std::int64_t numerator = std::int64_t{a} * 0x10000;
    std::int64_t denominator = b;
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    return Saturate(DivideRounded(numerator, denominator));
}

double MyFix2X(std::int32_t value)
{
    return static_cast<double>(value) / 65536.0;
}

std::int32_t MyX2Fix(double value)
{
    if (std::isnan(value))
        return 0;
    const double scaled = std::round(value * 65536.0);   // halves away from zero
    if (scaled >= static_cast<double>(kMax))
        return static_cast<std::int32_t>(kMax);
    if (scaled <= static_cast<double>(kMin))
        return static_cast<std::int32_t>(kMin);
    return static_cast<std::int32_t>(scaled);
}

std::int16_t ImGetPortKindAndInvTable(std::int32_t bitsPerPixel, bool printQuality,
                                      const std::uint8_t** inverseTable)
{
    static_cast<void>(printQuality);
    if (inverseTable)
        *inverseTable = nullptr;
    if (bitsPerPixel <= 1)
        return kImPortMonochrome;
    return bitsPerPixel <= 8 ? kImPortPalette : kImPortDirect;
}
