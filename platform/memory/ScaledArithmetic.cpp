// The scaled multiply-divides. Each forms its product in a type twice as wide as its
// operands, so no input overflows before the final saturation.
#include "platform/memory/Memory.h"

#include <cstdint>
#include <limits>

namespace {

__extension__ typedef __int128 Int128;

template <typename Narrow, typename Wide>
Narrow Saturate(Wide value)
{
    if (value > static_cast<Wide>(std::numeric_limits<Narrow>::max()))
        return std::numeric_limits<Narrow>::max();
    if (value < static_cast<Wide>(std::numeric_limits<Narrow>::min()))
        return std::numeric_limits<Narrow>::min();
    return static_cast<Narrow>(value);
}

// numerator / divisor toward zero; divisor 0 saturates by the numerator's sign. The
// numerator never is the wide type's minimum (products of narrow operands cannot reach
// it), so the division cannot overflow.
template <typename Narrow, typename Wide>
Narrow DivideSaturating(Wide numerator, Wide divisor)
{
    if (divisor == 0) {
        if (numerator > 0)
            return std::numeric_limits<Narrow>::max();
        if (numerator < 0)
            return std::numeric_limits<Narrow>::min();
        return 0;
    }
    return Saturate<Narrow>(numerator / divisor);
}

}  // namespace

std::int32_t VMMulDiv(std::int32_t value, std::int32_t factor, std::int32_t addend,
                      std::int32_t divisor)
{
    const std::int64_t numerator = std::int64_t{value} * factor + addend;
    return DivideSaturating<std::int32_t>(numerator, std::int64_t{divisor});
}

std::int64_t VMMulDivWide(std::int64_t value, std::int64_t factor, std::int64_t addend,
                          std::int64_t divisor)
{
    const Int128 numerator = Int128{value} * factor + addend;
    return DivideSaturating<std::int64_t>(numerator, Int128{divisor});
}

std::int16_t VMMulDivRound16(std::int32_t value, std::int32_t factor, std::int32_t divisor,
                             std::int32_t addend)
{
    std::int64_t product = std::int64_t{value} * factor;
    std::int64_t quotient;
    if (divisor == 0) {
        quotient = product > 0 ? std::numeric_limits<std::int32_t>::max()
                 : product < 0 ? std::numeric_limits<std::int32_t>::min()
                               : 0;
    } else {
        std::int64_t positiveDivisor = divisor;
        if (positiveDivisor < 0) {
            positiveDivisor = -positiveDivisor;
            product = -product;
        }
        // Floor division of product + half: the nearest integer, halves up, on both sides
        // of zero (truncation would round negative quotients the other way).
        const std::int64_t shifted = product + positiveDivisor / 2;
        quotient = shifted / positiveDivisor;
        if (shifted % positiveDivisor < 0)
            --quotient;
    }
    return Saturate<std::int16_t>(quotient + addend);
}

std::int16_t VMCoordSum(std::int16_t a, std::int16_t b, std::int16_t c)
{
    return Saturate<std::int16_t>(std::int32_t{a} + b + c);
}
