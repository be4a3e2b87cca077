// The page-range text of the print settings: items separated by commas, each a page "n", a
// range "n-m", "-m" (first page to m), "n-" (n to the last page) or "-" (every page), with
// blanks allowed around numbers and hyphens. The texts are at most 63 characters.
//
//   std::int16_t from = 0, to = 0;
//   for (std::int16_t at = 0; at >= 0 && at < length;)   // after CheckPageRanges passed
//       at = ParseNextPageRange(text, first, count, true, at, &from, &to);
#pragma once

#include <cstdint>

inline constexpr std::int16_t kPageRangeSyntax = -10;  // a bad, empty or too long text
inline constexpr std::int16_t kPageRangeNone = -5;     // no item left
inline constexpr int kPageRangeMaxLength = 63;

// Parses the item at `position` (forward: the item starting there; backward: the item ending
// there) of a publication whose pages are first .. first + count - 1. *from and *to its pages.
// Answers the position of the next item (forward: after the comma; backward: the character
// before the comma before the item, -1 at the start), kPageRangeSyntax or kPageRangeNone.
// A null text is kPageRangeSyntax; the out-parameters are left alone on any refusal.
std::int16_t ParseNextPageRange(const char* text, std::int16_t first, std::int16_t count,
                                bool forward, std::int16_t position, std::int16_t* from,
                                std::int16_t* to);

// kPageRangeSyntax for an empty or too long text, a syntax error or a range not wholly within
// the publication's pages (or backwards); else the text's length less one, where a backward
// parse starts.
std::int16_t CheckPageRanges(const char* text, std::int16_t first, std::int16_t count);

// The pages of all ranges together, parsed forward; the ranges before a syntax error when the
// text has one, 0 for a null text.
std::int32_t CountRangePages(const char* text, std::int16_t first, std::int16_t count);

// The answer of parsing the item after the one at `position`; kPageRangeNone when the text
// holds only that one.
std::int16_t ParseSecondRange(const char* text, std::int16_t first, std::int16_t count,
                              bool forward, std::int16_t position, std::int16_t* from,
                              std::int16_t* to);
