// The system code page and conversions between it and UTF-8, done only at the platform edge.
// The system code page is a program setting (default 949), never the Linux locale.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace lc {

inline constexpr std::uint32_t kDefaultCodePage = 949;
inline constexpr std::uint32_t kCodePageUtf8 = 65001;

// The code page in which A-style calls hand out and take text. Read once from the
// environment variable LC65K_CODEPAGE when set to a number, else kDefaultCodePage.
std::uint32_t GetSystemCodePage();
// Changes it for the rest of the process (settings, tests).
void SetSystemCodePage(std::uint32_t codePage);

// Converts UTF-8 text into bytes of `codePage`. A character the code page lacks becomes '?'.
// Text that is not valid UTF-8, or an unknown code page, gives kErrRefused and an empty *out.
[[nodiscard]] ErrCode Utf8ToCodePage(std::string_view utf8, std::uint32_t codePage,
                                     std::string* out);
// Converts bytes of `codePage` into UTF-8. A byte sequence the code page does not define
// becomes U+FFFD. An unknown code page gives kErrRefused and an empty *out.
[[nodiscard]] ErrCode CodePageToUtf8(std::string_view bytes, std::uint32_t codePage,
                                     std::string* out);

// True when `text` is well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
[[nodiscard]] bool IsValidUtf8(std::string_view text);

}  // namespace lc
