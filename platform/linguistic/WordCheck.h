// The word check under spelling: the first word of a run of text that needs attention, with
// the context (the word before, a sentence end before) carried from one run to the next.
//
//   WordCheckContext context;
//   std::int32_t offset = 0, length = 0;
//   switch (FindWordProblem(speller, 1252, text, size, &context, known, &offset, &length)) ...
//
// A word is a run of letters (ASCII letters; in code page 1252 the letters from 192 up) and
// digits, with apostrophes between letters and the marker characters (14, 17, 18, 21-24, 31)
// inside it; the markers are left out when the word is checked. Words with digits, and words
// longer than kMaxWordBytes, are not checked.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace lc {

enum class WordProblem : std::uint8_t { None, Misspelled, Repeated, Capital, Stop };

struct WordCheckContext {
    std::string previousWord;      // lower case; empty after a break
    bool afterSentenceEnd = false;
};

[[nodiscard]] bool IsWordMarker(unsigned char c);
// ASCII lower case.
[[nodiscard]] std::string LowerWord(std::string_view word);

// Misspelled: the speller does not know the word and `known` (may be empty) does not accept
// it or its lower case; Repeated: a right word equal (case aside) to the word before it;
// Capital: a right word in lower case after a full stop, '!' or '?'. Stop for a speller that
// cannot be asked.
[[nodiscard]] WordProblem FindWordProblem(std::uint32_t speller, std::uint32_t codePage,
                                          const char* text, std::int32_t length,
                                          WordCheckContext* context,
                                          const std::function<bool(const std::string&)>& known,
                                          std::int32_t* offset, std::int32_t* wordLength);

}  // namespace lc
