/*
 * Narrows 16-bit colour components to bytes by rounded integer division that keeps both ends
 * exact: 0 stays 0, 0x8000 becomes 128 and 0xFFFF becomes 255.
 */
#include "color/ColorComponents.h"

namespace {

std::uint8_t ReduceComponent(std::uint16_t value)
{
    // At most 65535 x 255 + 0x8000, well inside 32 bits.
    return static_cast<std::uint8_t>((std::uint32_t{value} * 255 + 0x8000) / 0xFFFF);
}

}  // namespace

void RgbTo8Bit(std::uint8_t* out, std::uint16_t red, std::uint16_t green, std::uint16_t blue)
{
    if (!out)
        return;
    out[0] = ReduceComponent(red);
    out[1] = ReduceComponent(green);
    out[2] = ReduceComponent(blue);
    out[3] = 0;
}
