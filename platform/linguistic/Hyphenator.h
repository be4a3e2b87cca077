// Hyphenation engines, one per language's pattern file: the hyphenation points of a word.
//
//   std::uint32_t id = 0;
//   if (ErrCode err = OpenHyphenator("de_DE", 1252, &id); err != kNoErr) ...  // no patterns
//   std::uint8_t points[kMaxHyphenationWord];
//   std::size_t count = 0;
//   if (HyphenationPoints(id, word, length, points, &count) == kNoErr) ...
//   CloseHyphenator(id);
//
// Words go in as bytes of the code page the engine was opened with (1252 for German and
// English text), one byte a character; the pattern file's own encoding (named on its first
// line) stays inside. Pattern files are <folder>/hyph_<language code>.dic; the folder is
// /usr/share/hyphen unless SetHyphenationFolder or the environment variable
// LC_HYPHENATION_DIR names another.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/linguistic/Speller.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lc {

// No pattern file is installed for the language (a normal answer: the language is not
// hyphenated).
inline constexpr ErrCode kErrLingNoPatterns = 28707;
// The pattern file is there but cannot be used (unreadable, or an encoding iconv lacks).
inline constexpr ErrCode kErrLingBadPatterns = 28708;

// The longest word a hyphenator takes, in characters.
inline constexpr std::size_t kMaxHyphenationWord = 127;

// The point code of HyphenationPoints: a word may be broken after that character.
inline constexpr std::uint8_t kHyphenPointPlain = 1;

// The pattern folder for the rest of the process (tests); empty restores the default.
void SetHyphenationFolder(std::string folder);
std::string HyphenationFolder();

// The folder of the compiled copies of pattern files (CompiledPatterns.h) for the rest of
// the process (tests); empty restores the default, $XDG_CACHE_HOME/lc65k/hyphen or else
// $HOME/.cache/lc65k/hyphen. Opening a language reads its copy when the copy is sound and
// made from the pattern file as it is now; otherwise the patterns are built from the file
// and the copy is written again.
void SetHyphenationCacheFolder(std::string folder);
std::string HyphenationCacheFolder();

// How often this process loaded a language's patterns, by the way they came.
struct PatternLoads {
    std::uint32_t fromPatternFile = 0;
    std::uint32_t fromCompiledCopy = 0;
};
[[nodiscard]] PatternLoads HyphenationPatternLoads(std::string_view languageCode);

// True when the language's pattern file is present.
[[nodiscard]] bool HasHyphenationPatterns(std::string_view languageCode);

// Opens the language's patterns for words of `codePage` (a single-byte code page). A language
// code is letters, digits, '_' and '-' only (at most 15); anything else, and a missing file,
// give kErrLingNoPatterns; a file that cannot be used kErrLingBadPatterns; a code page iconv
// does not know kErrRefused.
[[nodiscard]] ErrCode OpenHyphenator(std::string_view languageCode, std::uint32_t codePage,
                                     std::uint32_t* outId);
[[nodiscard]] ErrCode CloseHyphenator(std::uint32_t id);

// Fills points[0, length) with one code per character of word[0, length): kHyphenPointPlain
// where the word may be broken after the character, else 0. Case does not matter. No point
// falls within the first two or the last two characters, nor where the patterns would change
// the letters around the break (the old spellings "ck" -> "k-k" and the like). *count (may be
// null) is the number of points. A word that is empty, longer than kMaxHyphenationWord,
// holds a NUL or a character the pattern file's encoding lacks gets kErrLingBadWord and no
// points.
[[nodiscard]] ErrCode HyphenationPoints(std::uint32_t id, const char* word, std::size_t length,
                                        std::uint8_t* points, std::size_t* count);

}  // namespace lc
