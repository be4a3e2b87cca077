// An amount in thousandths of a unit split into its whole units and the remainder, as
// composition carries spacing fractions.
#pragma once

#include <cstdint>

// whole: v / 1000 truncated toward zero; remainder: |v| mod 1000; sign: that of v, 0 when the
// remainder is 0.
struct PerMilleSplit {
    std::int32_t whole = 0;
    std::int32_t remainder = 0;
    std::int32_t sign = 0;
};

// v = value x factor split as above; answers the whole part.
std::int32_t SplitPerMille(std::int32_t value, std::int32_t factor, PerMilleSplit* out);
