// Typographic quotes and dashes for imported text (the place dialog's second text option),
// and the check of a story after an import.
//
//   QuoteState quotes;
//   InitQuoteState(&quotes, language, codePage);
//   ConvertQuotes(&quotes, text, &length, language);   // in place; length may shrink
//
// The quote characters come from the resource library by the paragraph's language (data 301,
// ids 131-142, four bytes: opening and closing single, opening and closing double), else 145,
// 146, 147 and 148. In a double-byte code page a replacement that would be a lead byte there
// is not made: the quote, the backquote or the hyphens stay as they are, so that no character
// of the text is turned into the first half of another.
#pragma once

#include "store/PubContext.h"

#include <cstdint>

struct QuoteState {
    std::uint32_t openSeen;
    std::uint32_t backquote;
    std::uint8_t context;        // 0 after a blank or at the start, 1 digit, 2 ', 3 ", 4 other
    std::uint8_t lastOpen;
    std::uint8_t quotes[4];      // opening single, closing single, opening double, closing double
    std::uint8_t single[5];      // what "'" becomes in each context (0: the rules decide)
    std::uint8_t dbl[5];         // what '"' becomes
    std::uint8_t doubleByte;     // the text's code page is a double-byte one
};

inline constexpr std::uint8_t kDefaultQuotes[4] = {145, 146, 147, 148};
inline constexpr std::uint8_t kImportDash = 151;
inline constexpr std::uint8_t kApostrophe = 146;

// The resource id of the quote characters of a language (ParaSpec byte 5).
[[nodiscard]] std::uint16_t QuoteResourceOf(std::uint8_t language);
// Clears the state and loads the language's quote characters; `codePage` the text's.
void InitQuoteState(QuoteState* state, std::uint8_t language, std::uint32_t codePage);
// Converts text[0..*length) in place; *length shrinks by the characters removed.
void ConvertQuotes(QuoteState* state, char* text, std::uint32_t* length, std::uint8_t language);

// 1 when each run list of the story covers its text exactly (after empty runs are removed),
// else 0; ctx null: the current publication.
[[nodiscard]] std::int16_t CheckStoryAfterImport(const PUBCONTEXT* ctx, std::int32_t storyId);
