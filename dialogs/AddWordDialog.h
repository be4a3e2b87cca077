// The add-word dialog (59): the word to put into a language's user dictionary, with its
// hyphenation points marked, and that language, chosen from the installed languages. The
// caller adds the word and reports what came of it.
//
//   InstallAddWordDialog();                       // at start-up
//   AddWordRecord record{};
//   record.language = paragraphLanguage;
//   if (RunDialog(&record, kAddWordDialog) == 1) { ... add record.word for record.language ... }
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kAddWordDialog = 59;
inline constexpr int kAddWordItemWord = 4;
inline constexpr int kAddWordItemLanguage = 6;
inline constexpr std::size_t kAddWordSize = 64;   // the word and its NUL

struct AddWordRecord {
    // In: the word proposed (may be empty). Out after OK: the word typed, NUL-terminated,
    // never empty.
    char word[kAddWordSize];
    // In: the language proposed (1-255; 0 none). Out after OK: the language chosen; one not
    // installed stays as it came in.
    std::int16_t language;
};

// Installs the dialog's procedure.
void InstallAddWordDialog();
