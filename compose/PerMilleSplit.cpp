/*
 * Multiplies in 64 bits, then splits toward zero: -1250 becomes whole -1, remainder 250, sign -1.
 */
#include "compose/PerMilleSplit.h"

#include <cstdlib>

std::int32_t SplitPerMille(std::int32_t value, std::int32_t factor, PerMilleSplit* out)
{
    const std::int64_t v = std::int64_t{value} * factor;
    PerMilleSplit split;
    split.whole = static_cast<std::int32_t>(v / 1000);
    split.remainder = static_cast<std::int32_t>(std::llabs(v % 1000));
    // The sign is stored apart because a whole part of 0 cannot carry it, as with -250.
    split.sign = split.remainder == 0 ? 0 : (v < 0 ? -1 : 1);
    if (out)
        *out = split;
    return split.whole;
}
