// Script codes of double-byte text and the script of the system code page.
#pragma once

#include <cstdint>

namespace lc {

inline constexpr std::int16_t kScriptRoman = 0;
inline constexpr std::int16_t kScriptJapanese = 1;
inline constexpr std::int16_t kScriptTraditionalChinese = 2;
inline constexpr std::int16_t kScriptKorean = 3;
inline constexpr std::int16_t kScriptSimplifiedChinese = 25;

// The script whose double-byte text a code page holds: 932 Japanese, 950 Traditional
// Chinese, 949 Korean, 936 Simplified Chinese, any other code page single-byte (0).
std::int16_t ScriptOfCodePage(std::uint32_t codePage);

// The script of the system code page, the one the program's own texts are written in.
// FIXME: it should follow the script of the system's stock font once the double-byte text
// helpers keep it; until then the system code page decides.
std::int16_t CurrentScript();

}  // namespace lc
