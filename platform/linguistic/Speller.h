// Spelling engines, one per language dictionary: check a word, give alternatives.
//
//   std::uint32_t id = 0;
//   if (ErrCode err = OpenSpeller("ko_KR", 949, &id); err != kNoErr) ...  // kErrLingNoDictionary
//   bool right = false;
//   CheckWord(id, word, &right);
//   char alternatives[kAlternativesBytes]; std::uint16_t count = 0;
//   GetAlternatives(id, word, alternatives, sizeof alternatives, &count);
//   const char* second = NthAlternative(alternatives, sizeof alternatives, count, 2);
//   CloseSpeller(id);
//
// Words go in and alternatives come out in the code page the speller was opened with (949
// for Korean text, 1252 for English); the dictionary's own encoding stays inside.
// Dictionaries are <folder>/<language code>.aff and .dic; the folder is /usr/share/hunspell
// unless SetDictionaryFolder or the environment variable LC_DICTIONARY_DIR names another.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lc {

// The linguistic modules' codes lie in 28672-28927.
// No dictionary is installed for the language (a normal answer: the caller reports and skips
// that language's text).
inline constexpr ErrCode kErrLingNoDictionary = 28704;
// The dictionary files are there but cannot be used (no word count, unknown encoding).
inline constexpr ErrCode kErrLingBadDictionary = 28705;
// The word is empty, longer than kMaxWordBytes, or not text of the speller's code page.
inline constexpr ErrCode kErrLingBadWord = 28706;

// The longest word, and the longest single alternative, in bytes without its NUL.
inline constexpr std::size_t kMaxWordBytes = 159;
// The alternatives buffer of the word reader.
inline constexpr std::size_t kAlternativesBytes = 1024;

// The dictionary folder for the rest of the process (tests); empty restores the default.
void SetDictionaryFolder(std::string folder);
std::string DictionaryFolder();

// True when both files of the language's dictionary are present.
[[nodiscard]] bool HasDictionary(std::string_view languageCode);

// Opens the language's dictionary for text of `codePage`. A language code is letters, digits,
// '_' and '-' only (at most 15); anything else is refused with kErrLingNoDictionary. Missing
// files give kErrLingNoDictionary, damaged ones kErrLingBadDictionary, an unknown code page
// kErrRefused.
[[nodiscard]] ErrCode OpenSpeller(std::string_view languageCode, std::uint32_t codePage,
                                  std::uint32_t* outId);
[[nodiscard]] ErrCode CloseSpeller(std::uint32_t id);

// *correct tells whether the dictionary knows the word.
[[nodiscard]] ErrCode CheckWord(std::uint32_t id, std::string_view word, bool* correct);

// Fills `buffer` with the dictionary's alternatives for the word, each NUL-terminated, best
// first, as many as fit whole; *count is their number. An alternative longer than
// kMaxWordBytes, or one the code page cannot write, is left out rather than cut or garbled.
[[nodiscard]] ErrCode GetAlternatives(std::uint32_t id, std::string_view word, char* buffer,
                                      std::size_t size, std::uint16_t* count);

// The n-th (1-based) alternative of a buffer GetAlternatives filled, anywhere in the buffer;
// null when n is 0 or above count, or the buffer holds fewer.
[[nodiscard]] const char* NthAlternative(const char* buffer, std::size_t size,
                                         std::uint16_t count, std::uint16_t n);

}  // namespace lc
