// What the spelling and hyphenation engines share about their data files: language codes that
// name files in a folder, and the folder itself.
#pragma once

#include <string>
#include <string_view>

namespace lc::ling {

// A language code ("en_US", "de-CH") names files in the engine's folder, so it may not reach
// outside it: 1 to 15 letters, digits, '_' or '-'.
bool IsLanguageCode(std::string_view code);

bool IsReadableFile(const std::string& path);

// The folder an engine reads: `chosen` when set, else the environment variable `variable`
// when set, else `fallback`.
std::string EngineFolder(const std::string& chosen, const char* variable, const char* fallback);

}  // namespace lc::ling
