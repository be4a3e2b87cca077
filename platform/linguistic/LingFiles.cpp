/*
 * Checks language codes, probes files and picks data folders for the spelling and hyphenation
 * engines, keeping no state of its own.
 */
#include "platform/linguistic/LingFiles.h"

#include <cstdlib>
#include <fstream>

namespace lc::ling {

namespace {
constexpr std::size_t kMaxLanguageCodeBytes = 15;
}

bool IsLanguageCode(std::string_view code)
{
    if (code.empty() || code.size() > kMaxLanguageCodeBytes)
        return false;
    // Compares ranges directly, so the locale has no say in what counts as a letter.
    for (const char c : code) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

bool IsReadableFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return file.good();
}

std::string EngineFolder(const std::string& chosen, const char* variable, const char* fallback)
{
    if (!chosen.empty())
        return chosen;
    const char* env = std::getenv(variable);
    // A variable that is set but empty counts as unset.
    if (env && *env)
        return env;
    return fallback;
}

}  // namespace lc::ling
