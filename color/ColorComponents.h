// Conversions between the component widths of colour values: the 16-bit components of
// colour definitions and the byte components that records and drawing keep.
#pragma once

#include <cstdint>

// Reduces three 16-bit components to bytes with rounding, each byte
// (v x 255 + 0x8000) / 0xFFFF: out[0] red, out[1] green, out[2] blue, out[3] = 0.
// A null out does nothing.
void RgbTo8Bit(std::uint8_t* out, std::uint16_t red, std::uint16_t green, std::uint16_t blue);
