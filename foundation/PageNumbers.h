// Page-number texts: a page number in the publication's numbering style, the names that
// stand in for the special page numbers of master pages and pseudo-pages, and the widest
// page-number text a publication can show.
//
//   char text[64];
//   const std::int32_t prefixLength =
//       FormatPageNumber(page, kPageStyleUpperRoman, "p. ", text, sizeof text, false);
//   // text is "p. XII" for page 12; the number starts at text + prefixLength.
//
// Texts are bytes of the system code page (lc::GetSystemCodePage). Double-byte digits and
// ideographic numerals are written in the script of that code page: 932 Japanese (1), 950
// Traditional Chinese (2), 949 Korean (3), 936 Simplified Chinese (25); any other code page
// is single-byte (0) and keeps arabic digits.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace lc {

// Numbering styles. Any value outside 1-6 numbers in arabic.
inline constexpr std::int16_t kPageStyleArabic = 0;
inline constexpr std::int16_t kPageStyleUpperRoman = 1;
inline constexpr std::int16_t kPageStyleLowerRoman = 2;
inline constexpr std::int16_t kPageStyleUpperLetters = 3;
inline constexpr std::int16_t kPageStyleLowerLetters = 4;
inline constexpr std::int16_t kPageStyleDoubleByteDigits = 5;   // full-width digits
inline constexpr std::int16_t kPageStyleIdeographic = 6;        // ideographic numerals

// Special page numbers, shown by name (resource strings 50023-50028).
inline constexpr std::int32_t kPageLeftMaster = 0x7FF0;
inline constexpr std::int32_t kPageRightMaster = 0x7FF1;
inline constexpr std::int32_t kPagePasteboard = 0x7FF2;
inline constexpr std::int32_t kPageOverset = 0x7FF3;       // text beyond the last text block
inline constexpr std::int32_t kPageUnplaced = 0x7FF4;      // text never composed onto a page
inline constexpr std::int32_t kPageHiddenLayer = 0x7FF5;   // text on a hidden layer

// Room for any single number these functions write, with its NUL: a 32-bit number in
// arabic with its sign, twice over for double-byte digits.
inline constexpr std::size_t kPageNumberTextSize = 32;

// The three formatters write a NUL-terminated text into out and answer its length. A
// number they do not cover gives the empty text (and 0), as does an out of fewer than
// kPageNumberTextSize bytes; a null out is not written.
//
// Decimal digits, '-' before a negative number.
std::int32_t FormatArabic(std::int32_t n, char* out, std::size_t size);
// Upper-case roman numeral for -4999..4999 ('-' before a negative one, "0" for 0).
std::int32_t FormatRoman(std::int32_t n, char* out, std::size_t size);
// Letters for -52..52: the letter of (|n| - 1) mod 26, (|n| - 1) / 26 + 1 times (27 gives
// AA, 52 gives ZZ), '-' before a negative number, "0" for 0.
std::int32_t FormatLetters(std::int32_t n, char* out, std::size_t size);

// Replaces each digit of the NUL-terminated `text` by its double-byte form in `script`:
// the full-width digit, or with `ideographic` the ideographic numeral. Other bytes stay.
// Script 0 and unknown scripts have no double-byte forms and leave the text alone.
// kErrRefused, with the text unchanged, for a null text or when the result and its NUL
// do not fit in `capacity` bytes.
[[nodiscard]] ErrCode DigitsToDoubleByte(std::int16_t script, char* text, std::size_t capacity,
                                         bool ideographic);

// Writes `prefix` (none when null) and then the text of page `number` in `style` into out,
// NUL-terminated, within size bytes. Neither the prefix nor the number is cut inside a
// double-byte character; what does not fit is left off, and a prefix that does not fit
// whole is all the text there is. With `master`, a number other than
// 0x7FF0-0x7FF4 stands for the left master page when even and the right one when odd. A
// special number appends its name; an ordinary one its numeral, falling back to arabic
// where the style has none (roman beyond 4999, letters beyond 52). Lower-case styles
// change only the letters A-Z.
// Answers the length of the prefix written for an ordinary number, the length of the name
// written for a special one; 0 with nothing written for a null out or a size below 1.
std::int32_t FormatPageNumber(std::int32_t number, std::int16_t style, const char* prefix,
                              char* out, std::int32_t size, bool master);

// `number` when it lies in 0..9999 and the style writes arabic or double-byte digits
// (0, 5 or 6): among such numbers the largest has the widest text. 0 otherwise, and the
// caller measures each text.
[[nodiscard]] std::int32_t PageNumberWidthHint(std::int32_t number, std::int16_t style);

// Character widths of a font, indexed by byte; entry 20 is the width of every double-byte
// character.
using CharWidthTable = std::span<const std::int16_t, 256>;

// The width of the NUL-terminated `text`: widths[byte] for each single-byte character and
// widths[20] for each double-byte one, recognised by the lead bytes of `fontScript` (the
// script of the font the text is drawn in; script 0 has no double-byte characters). A lead
// byte without a trail byte counts as a single byte. 0 for a null text.
[[nodiscard]] std::int32_t TextWidthFromTable(const char* text, CharWidthTable widths,
                                              std::int16_t fontScript);

// The page numbering of a publication, as its state record holds it.
struct PageNumbering {
    std::int16_t firstPage = 1;   // number of the first page
    std::int16_t pageCount = 0;
    std::int16_t style = kPageStyleArabic;
};

// The widest page-number text the publication can show in a font: the widest number of
// its pages in its style, and the names of the two master pages.
[[nodiscard]] std::int32_t WidestPageNumberWidth(const PageNumbering& numbering,
                                                 CharWidthTable widths,
                                                 std::int16_t fontScript);

}  // namespace lc
