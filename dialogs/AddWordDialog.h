// The add-word dialog (59): the word to put into a language's user dictionary, with its
// hyphenation points marked, and that language, chosen from the installed languages. The
// caller adds the word and reports what came of it. The spelling window's run also offers
// the dictionary (the word's case kept, or any case) and Remove beside Add.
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
inline constexpr int kAddWordItemRemove = 9;
inline constexpr int kAddWordItemExactCase = 7;   // radio: the dictionary of words as typed
inline constexpr int kAddWordItemAnyCase = 8;     // radio: the dictionary of words in any case
inline constexpr std::size_t kAddWordSize = 128;  // the word and its NUL

// The action chosen with the choices shown.
inline constexpr std::int16_t kAddWordActionAdd = 1;
inline constexpr std::int16_t kAddWordActionCancel = 2;
inline constexpr std::int16_t kAddWordActionRemove = 3;

struct AddWordRecord {
    // In: the word proposed (may be empty). Out after OK: the word typed, NUL-terminated,
    // never empty.
    char word[kAddWordSize];
    // In: the language proposed (1-255; 0 none). Out after OK: the language chosen; one not
    // installed stays as it came in.
    std::int16_t language;
    // In: the dictionary choice and Remove are shown (else hidden, and the fields below left
    // alone).
    bool choices;
    // In and out: 1 the dictionary of words as typed, 0 that of words in any case.
    std::int32_t exactCase;
    // Out: kAddWordAction...; the dialog ends with 1 for add and remove alike.
    std::int16_t action;
};

// Installs the dialog's procedure.
void InstallAddWordDialog();
// The dialog with its choices on `word` (NUL-terminated in word[0..size)), *language and
// *exactCase, which take what was chosen: kAddWordAction...
std::int16_t RunAddWordWithChoices(char* word, std::size_t size, std::int16_t* language,
                                   std::int32_t* exactCase);
