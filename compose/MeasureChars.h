// Measuring characters into the line being filled: widths from the current font's table with
// letter and word spacing carried as exact fractions, pair kerning, the spacing of double-byte
// text by its rule set, the widths of the special codes, and the break opportunities the line
// filler may fall back on (the three break candidates).
//
//   LineLayout& layout = state->fill.layout;           // reset by the line filler per piece
//   std::int32_t used = 0;
//   const std::int16_t end = MeasureChars(state, text, count, &used);
//   if (end == kMeasureMore) ... next stretch ...
//
// Widths accumulate in the target device's units within one stretch and are handed to the
// line's totals in twips (v x 1440 / resolution, rounded) when the stretch ends.
#pragma once

#include "compose/ComposeFormat.h"

#include <cstdint>

struct ComposeState;

// End reasons of MeasureChars (the line record's end kinds where they match).
inline constexpr std::int16_t kMeasureMore = 0;       // the stretch ran out
inline constexpr std::int16_t kMeasureFull = 1;       // overfull: choose a break
inline constexpr std::int16_t kMeasureParaEnd = 2;    // character 13 or the story's end
inline constexpr std::int16_t kMeasureTab = 3;
inline constexpr std::int16_t kMeasureForced = 4;     // a forced line end other than 13

// Layout-state flag bits.
inline constexpr std::uint16_t kLayoutFresh = 0x0002;        // no break taken yet
inline constexpr std::uint16_t kLayoutAtBreak = 0x0004;      // the line ends at a break
inline constexpr std::uint16_t kLayoutJustified = 0x0008;    // alignment 3 or 4
inline constexpr std::uint16_t kLayoutKerned = 0x0010;
inline constexpr std::uint16_t kLayoutOverfull = 0x0020;     // overflow kept for shrinking
inline constexpr std::uint16_t kLayoutHyphen = 0x0040;       // ends at a hyphenation mark
inline constexpr std::uint16_t kLayoutBreakClass = 0x0080;   // class bit 0x4000 at the break
inline constexpr std::uint16_t kLayoutGermanCk = 0x0100;
inline constexpr std::uint16_t kLayoutOverWidth = 0x0200;    // a break did not fit
inline constexpr std::uint16_t kLayoutInline = 0x0800;       // an inline graphic in the line
inline constexpr std::uint16_t kLayoutInlineSeen = 0x1000;

// The class bit copied into the layout state at a break.
inline constexpr std::uint16_t kCharClassBreakMark = 0x4000;

// A place the line may end: the story position after it, the formatting runs there and the
// line's totals (twips) up to it.
struct BreakCandidate {
    bool held = false;
    std::int32_t position = 0;
    FormatRunPos runs{};
    std::uint16_t flags = 0;         // kLayoutHyphen, kLayoutKerned, kLayoutGermanCk ...
    std::int32_t width = 0;          // the text's width (a hyphen mark's hyphen not included)
    std::int32_t spaces = 0;         // word spaces inside the text
    std::int32_t stretch = 0;
    std::int32_t shrink = 0;
    std::int16_t trailing = 0;       // spaces after the text that belong to the piece
    std::int16_t height = 0;
    std::int16_t baseline = 0;
};

// Candidate slots: 1 the last ordinary break that fits, 2 a hyphen that did not fit, 3 the
// last hyphen that fits; slot 0 the place just before the first character that overflowed.
inline constexpr int kCandidateOverflow = 0;
inline constexpr int kCandidateBreak = 1;
inline constexpr int kCandidateHyphenOver = 2;
inline constexpr int kCandidateHyphen = 3;

// The layout state of the line piece being filled.
struct LineLayout {
    std::uint16_t flags = kLayoutFresh;
    std::int16_t height = 0;          // largest leading of the runs measured (twips)
    std::int16_t baseline = 0;        // largest baseline distance
    std::int16_t inlineHeight = 0;    // the inline graphic's metrics (twips)
    std::int16_t inlineBaseline = 0;
    std::int32_t width = 0;           // committed text width (twips), trailing spaces left out
    std::int32_t spaces = 0;          // committed word spaces
    std::int32_t stretch = 0;         // their stretch and shrink allowances (twips)
    std::int32_t shrink = 0;
    // Spaces measured after the last other character (device units of `pendingResolution`).
    std::int16_t pendingSpaces = 0;
    std::int32_t pendingWidth = 0;
    std::int32_t pendingStretch = 0;
    std::int32_t pendingShrink = 0;
    std::int16_t pendingResolution = 1440;
    std::int32_t prevChar = -1;       // last character for kerning, -1 none
    std::int32_t prevClass = 0;       // classified code of the last character, 0 none
    std::uint16_t prevClassWord = 0;
    std::uint16_t lastClassWord = 0;  // class word of the last character measured
    std::int32_t available = 0;       // usable width (twips)
    std::int32_t overflowLimit = 0;   // measuring stops beyond this (twips)
    std::int32_t overflowPos = -1;    // the first character that did not fit
    std::int32_t wordStart = -1;      // start of the word after the last break
    std::int32_t pieceStart = 0;
    std::int32_t pieceChars = 0;
    bool trackBreaks = true;
    bool hyphenInWord = false;        // a hyphen character since the word start
    bool decimalPending = false;      // a decimal tab places the piece
    std::uint8_t decimalChar = '.';
    std::int32_t decimalX = -1;       // x of the decimal character in the piece (twips)
    std::int32_t lastDigitX = -1;     // x after the last digit
    std::int32_t pageNumber = 0;      // the number code 24 shows
    BreakCandidate candidates[4]{};
};

// Measures at most `count` characters of `text` (the story's characters from state->position;
// a double-byte character whose trail byte lies beyond `count` is left for the next stretch)
// into state->fill.layout. Answers the end reason; *consumed the characters measured (the
// character that ended the line included, a character before which the line ended not).
std::int16_t MeasureChars(ComposeState* state, const std::uint8_t* text, std::int32_t count,
                          std::int32_t* consumed);

// Raises the layout's height and baseline to the current format's (an inline graphic's own
// metrics when the line holds one) and clears kLayoutInlineSeen.
void UpdateLineMetrics(ComposeState* state);

// True when the four characters x, c, (hyphenation point), k follow the German rule for "ck":
// c is "c" or "C", k is "k" or "K" and x is a vowel.
bool IsGermanCkBreak(std::uint8_t x, std::uint8_t c, std::uint8_t mark, std::uint8_t k);

// Device units to twips and back, rounded to nearest.
[[nodiscard]] std::int32_t DeviceToTwips(std::int32_t value, std::int32_t resolution);
[[nodiscard]] std::int32_t TwipsToDevice(std::int32_t value, std::int32_t resolution);
