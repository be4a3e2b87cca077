// Sample text of the composition tests: words picked from a list in a pseudo-random order,
// and Korean words (KS X 1001 syllables) with Latin words among them.
#pragma once

#include <cstddef>
#include <string>

// `count` words of `words`, in the order a linear congruential generator from `seed` picks,
// separated by spaces and ended by a full stop.
template <std::size_t N>
std::string PickWords(const char* const (&words)[N], int count, unsigned seed)
{
    std::string out;
    for (int k = 0; k < count; ++k) {
        seed = seed * 1103515245u + 12345u;
        if (k)
            out += ' ';
        out += words[(seed >> 16) % N];
    }
    return out + '.';
}

// `count` Korean words of two to four syllables, one word in three `latinA` or `latinB`
// instead, ended by a full stop.
inline std::string MixedKoreanWords(int count, unsigned seed, const char* latinA,
                                    const char* latinB)
{
    std::string out;
    for (int k = 0; k < count; ++k) {
        seed = seed * 1103515245u + 12345u;
        if (k)
            out += ' ';
        if ((seed >> 16) % 3 == 0) {
            out += (seed >> 20) % 2 ? latinA : latinB;
            continue;
        }
        for (unsigned n = 0; n < 2 + (seed >> 18) % 3; ++n) {
            seed = seed * 1103515245u + 12345u;
            out += static_cast<char>(0xB0 + (seed >> 16) % 0x18);
            out += static_cast<char>(0xA1 + (seed >> 8) % 0x5E);
        }
    }
    return out + '.';
}
