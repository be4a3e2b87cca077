// Names compared as the font and settings files spell them: ASCII letters match in either
// case, every other byte (the code page's own letters included) only itself.
#pragma once

#include <cstddef>
#include <string_view>

namespace lc {

[[nodiscard]] constexpr bool SameIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    const auto lower = [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
    };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace lc
