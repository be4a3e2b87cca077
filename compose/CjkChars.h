// Character rules of double-byte text: numerals, full-width letters and kana by code range
// of each script, the Japanese collation order for sorting index entries and lists, and the
// move to the next or previous word boundary of a story.
//
//   if (IsNumeralChar(lc::kScriptJapanese, code, 0)) ...
//   const std::int16_t order = CompareJapanese(a, b, lengthA, lengthB);   // -1, 0, 1
//   std::int32_t next = 0;
//   if (lc::ErrCode err = MoveByTextUnit(story, position, 1, &next); err != lc::kNoErr) ...
//
// Scripts are those of foundation/Scripts.h (1 Shift-JIS, 2 Big5, 3 KS X 1001, 25 GB 2312);
// a double-byte code is lead byte x 256 + trail byte. Texts are read within the lengths given.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>

struct StoryStorage;

// The error of MoveByTextUnit for a position beyond the story's text.
inline constexpr lc::ErrCode kErrTextUnitPosition = 5504;

// Option bits of the `alt` arguments: the alternative (Han) numeral forms.
inline constexpr std::int16_t kNumeralAlt = 0x0001;

// Kinds of ConvertCharCase.
inline constexpr std::int16_t kConvertCase = 3;          // full-width letters swap case
inline constexpr std::int16_t kConvertToKatakana = 5;    // hiragana to katakana (script 1)
inline constexpr std::int16_t kConvertToHiragana = 7;    // katakana to hiragana (script 1)

// Options of CompareJapanese.
inline constexpr std::uint16_t kCollateKeepKana = 0x0004;    // hiragana not taken as katakana
inline constexpr std::uint16_t kCollateExactCase = 0x0008;   // full-width letters keep case

// Script 1 only: the full-width stop (0x8145 with kNumeralAlt, else 0x8144) and comma (0x8141
// with kNumeralAlt, else 0x8143). 1 or 0.
std::int16_t IsFullWidthStop(std::int16_t script, std::uint16_t c, std::int16_t alt);
std::int16_t IsFullWidthComma(std::int16_t script, std::uint16_t c, std::int16_t alt);
// 1 for a stop or comma as above; without kNumeralAlt for the ten full-width digits of the
// script, with it for the twelve numeral forms of the script (the Han numerals zero to nine,
// ten and hundred). 0 for other characters and scripts.
std::int16_t IsNumeralChar(std::int16_t script, std::uint16_t c, std::int16_t alt);
// With kNumeralAlt numeral form `index` (0-11) of the script, else full-width digit `index`
// (0-9); 0 for another script or an index out of range.
std::uint16_t GetNumeralChar(std::int16_t script, std::int16_t index, std::int16_t alt);
// Script 1 only: the full-width capitals 0x8260-0x8279 and small letters 0x8281-0x829A.
std::int16_t IsFullWidthUpper(std::int16_t script, std::uint16_t c);
std::int16_t IsFullWidthLower(std::int16_t script, std::uint16_t c);
// kConvertCase: a full-width capital of script 1 to its small letter and back;
// kConvertToKatakana / kConvertToHiragana (script 1): hiragana 0x829F-0x82F1 and katakana
// 0x8340-0x8393 into each other. Any other character or kind is answered unchanged.
std::uint16_t ConvertCharCase(std::uint16_t c, std::int16_t script, std::int16_t kind);

// Script 1: the half-width katakana of the full-width kana `c` (hiragana taken as katakana
// first) into out[0..*length): one byte, or two for a voiced or semi-voiced kana (the base and
// 0xDE or 0xDF). 1 when converted; 0 (and *length 0) when `c` has no half-width form.
std::int16_t FullToHalfWidthKana(std::int16_t script, std::uint16_t c, std::uint8_t out[2],
                                 std::int16_t* length);
// Script 1: the full-width code of the half-width katakana at text[0] (with a voiced or
// semi-voiced mark after it that it takes, the marked character: *length 2). 1 when
// converted, 0 (*code 0, *length 0) for other text, other scripts or textLength < 1.
std::int16_t HalfToFullKana(std::int16_t script, const std::uint8_t* text,
                            std::int32_t textLength, std::uint16_t* code, std::int16_t* length);

// Whether text[0..length) in the current script sorts by CompareJapanese: always for scripts
// 2, 3 and 25; otherwise only when every double-byte character is Japanese hiragana, katakana,
// a full-width letter or a symbol of 0x8148-0x81A7.
std::int16_t IsSortableText(const std::uint8_t* text, std::int32_t length);

// The order of a and b (bytes of the current script): -1, 0 or 1. Level 1 compares collation
// codes with voiced kana folded to plain ones, level 2 without that fold, level 3 the bytes.
std::int16_t CompareJapanese(const std::uint8_t* a, const std::uint8_t* b, std::int32_t lengthA,
                             std::int32_t lengthB, std::uint16_t options = 0);

// The next (forward nonzero) or previous word boundary from `position` in the story's text,
// by the character-class table (compose/CodePages.h) and, for double-byte characters, their
// kind. kErrTextUnitPosition for a position beyond the text; kErrRefused for a null storage
// or out; store errors of the reading are answered.
[[nodiscard]] lc::ErrCode MoveByTextUnit(StoryStorage* storage, std::int32_t position,
                                         std::int16_t forward, std::int32_t* out);
