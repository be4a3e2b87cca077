// The bits of the character-class table: one 16-bit class word for each single-byte
// character, loaded at start-up from the code-page tables (compose/CodePages.h keeps the
// table; ComposeServices::charClassFlags answers it below compose/). Composition, find and
// change, spelling and the word scanners all read these bits, and only these.
//
//   const std::uint16_t word = compose->charClassFlags(byte);
//   if (word & kCharClassBlank) ...            // white space between words
//   if (IsMarkerClass(word)) ...               // stepped over inside a word
#pragma once

#include <cstdint>

// Bits of a class word.
inline constexpr std::uint16_t kCharClassLineEnd = 0x0001;       // forced line end (13, 14)
inline constexpr std::uint16_t kCharClassBreakAfter = 0x0002;    // a break may follow
inline constexpr std::uint16_t kCharClassSpaceNoWidth = 0x0004;  // space without width
inline constexpr std::uint16_t kCharClassTab = 0x0008;
inline constexpr std::uint16_t kCharClassHyphen = 0x0010;
inline constexpr std::uint16_t kCharClassWordSpace = 0x0020;
inline constexpr std::uint16_t kCharClassSpecial = 0x0040;       // special code of the text
inline constexpr std::uint16_t kCharClassLower = 0x0080;         // left out of all-caps kerning
inline constexpr std::uint16_t kCharClassLetter = 0x0100;
inline constexpr std::uint16_t kCharClassDigit = 0x0200;
// A special code that holds no place among the letters around it: the inline graphic 17, the
// marker 18, the hyphenation marks 21-23, the page number 24, the discretionary hyphen 31.
inline constexpr std::uint16_t kCharClassMarker = 0x0400;
inline constexpr std::uint16_t kCharClassNoLetterSpace = 0x0800;
inline constexpr std::uint16_t kCharClassVowel = 0x1000;
inline constexpr std::uint16_t kCharClassNoWidthLookup = 0x2000;
// A mark that ends a sentence: the full stop, the question and the exclamation mark.
inline constexpr std::uint16_t kCharClassSentenceEnd = 0x4000;

// What the readers of text take from them.
// White space between words: the word space and the tab.
inline constexpr std::uint16_t kCharClassBlank = kCharClassWordSpace | kCharClassTab;
// A character of a word for find's word tests: a letter or a digit.
inline constexpr std::uint16_t kCharClassWordChar = kCharClassLetter | kCharClassDigit;

inline constexpr bool IsMarkerClass(std::uint16_t word)
{
    return (word & kCharClassMarker) != 0;
}

// Markers are special codes, all below this: a byte at or above it is no marker, and a reader
// need not ask the table.
inline constexpr std::uint8_t kMarkerCodeLimit = 32;
