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

// A fraction carried from character to character as composition carries letter spacing and
// tracking: each step adds the thousandths set and answers the whole units they bring. The
// accumulator starts at -500, so the carried part rounds to nearest. Set keeps what is carried;
// Start begins a new carry.
struct SpacingCarry {
    std::int32_t whole = 0;
    std::int32_t fraction = 0;   // thousandths, signed
    std::int32_t acc = -500;

    void Set(const PerMilleSplit& a, const PerMilleSplit& b)
    {
        const std::int64_t milli = std::int64_t{a.whole} * 1000 + a.sign * a.remainder +
                                   std::int64_t{b.whole} * 1000 + b.sign * b.remainder;
        whole = static_cast<std::int32_t>(milli / 1000);
        fraction = static_cast<std::int32_t>(milli % 1000);
    }
    void Start(const PerMilleSplit& a, const PerMilleSplit& b)
    {
        Set(a, b);
        acc = -500;
    }
    std::int32_t Step()
    {
        std::int32_t units = whole;
        acc += fraction;
        if (acc >= 0) {
            ++units;
            acc -= 1000;
        } else if (acc < -1000) {
            --units;
            acc += 1000;
        }
        return units;
    }
};
