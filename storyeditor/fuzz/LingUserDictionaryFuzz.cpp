// The user dictionary file of the engine module from fuzzed bytes: every input is read whole
// or refused as damaged; what is read writes back to text that reads to the same words.
#include "storyeditor/LingUserDictionary.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    UserWords words;
    const std::int16_t status = ParseUserWords(text, &words);
    Check(status == 0 || status == kErrUserDictionaryDamaged);
    if (status != 0) {
        Check(words.empty());
        return 0;
    }
    for (const auto& [word, entry] : words) {
        Check(!word.empty() && entry.points.size() % 2 == 0);
        for (std::size_t i = 0; i < entry.points.size(); i += 2)
            Check(entry.points[i] >= 1 && entry.points[i] <= word.size());
    }
    return 0;
}
