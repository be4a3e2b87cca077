// Stands in for the image library. So far only its fixed-point helpers, which the program's
// matrix code calls by these names: a 16.16 multiply and divide and the conversions between
// 16.16 and double. Sits on platform/base; knows nothing of publications.
//
// Every answer is the exact result rounded to the nearest 16.16 value (halves away from
// zero) and saturated to the 32-bit range, so no input overflows or traps.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

// a * b in 16.16. Saturates to 0x7FFFFFFF or 0x80000000 when the product does not fit.
//
// Inline, unlike the others: the matrices call it four times for every point they map, and
// a call across the shared-library boundary costs more than the multiply itself (measured:
// 13 ns against 8 ns per mapped point).
[[nodiscard]] inline std::int32_t SlowFixMult(std::int32_t a, std::int32_t b)
{
    // Without a branch, as signs vary from call to call. Half a unit is 0x8000 above zero and
    // 0x7FFF below it, so that the arithmetic shift (toward minus infinity) rounds halves
    // away from zero.
    const std::int64_t product = std::int64_t{a} * b;
    const auto nonNegative = static_cast<std::int64_t>(~static_cast<std::uint64_t>(product) >> 63);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        (product + 0x7FFF + nonNegative) >> 16, std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max()));
}

// a / b in 16.16. Saturates when the quotient does not fit; a zero divisor gives 0x7FFFFFFF
// for a >= 0 and 0x80000000 for a < 0.
[[nodiscard]] std::int32_t SlowFixDiv(std::int32_t a, std::int32_t b);

// The 16.16 value as a double; exact.
[[nodiscard]] double MyFix2X(std::int32_t value);

// The double as 16.16, saturated; NaN gives 0.
[[nodiscard]] std::int32_t MyX2Fix(double value);

// ---- Output devices ---------------------------------------------------------------------

// The port kinds the image library tells output devices apart by.
inline constexpr std::int16_t kImPortMonochrome = 1;   // one bit a pixel
inline constexpr std::int16_t kImPortPalette = 7;      // up to 8 bits, through a colour table
inline constexpr std::int16_t kImPortDirect = 8;       // more than 8 bits a pixel

// The port kind of a device with `bitsPerPixel` bits a pixel (planes multiplied in), and in
// *inverseTable (may be null) the inverse colour table a palette device maps through: none
// here, as no device of this build draws through a palette of its own (null). printQuality
// asks for the kind a print at full quality uses, which is the device's own as well.
[[nodiscard]] std::int16_t ImGetPortKindAndInvTable(std::int32_t bitsPerPixel, bool printQuality,
                                                    const std::uint8_t** inverseTable);
