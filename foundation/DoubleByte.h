// Double-byte text helpers: lead, trail and single bytes of a script's code page, stepping
// by character, character kinds, half-width and full-width forms, the character classes of
// CJK line breaking and the width of a script's reference double-byte character.
//
//   // Where does the character holding byte 7 start?
//   const std::int32_t start = lc::CharStartAt(lc::kScriptKorean, text, 7);
//   // May a line break between two characters?
//   const std::int32_t a = lc::ClassifyChar(-1, first, 0);
//   const std::int32_t b = lc::ClassifyChar(-1, second, 0);
//   if (lc::CanBreakBetween(-1, a, b, 0)) { ... }
//
// Texts are bytes of the script's code page (foundation/Scripts.h): 1 CP932, 2 CP950,
// 3 CP949, 25 CP936; script 0 and any other script are single-byte. Texts are read only up
// to the offset asked about, or up to an explicit length; none of them is written.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "platform/store/Store.h"

#include <cstdint>

namespace lc {

// ---- bytes and characters ----------------------------------------------------------------

// Byte kinds answered by GetDBCSByteKindCP.
inline constexpr std::int16_t kByteSingle = 0;
inline constexpr std::int16_t kByteLead = -1;
inline constexpr std::int16_t kByteTrail = 1;

// Whether `byte` starts a double-byte character of `script` (0x81-0x9F and 0xE0-0xFC for
// script 1, 0x81-0xFE for scripts 2, 3 and 25; never for other scripts).
[[nodiscard]] bool IsLeadByteOfScript(std::int16_t script, std::uint8_t byte);

// The kind of the byte at `offset` of `text` in `script`: kByteSingle, kByteLead or
// kByteTrail. Steps back from `offset` over bytes that have lead-byte values (never before
// `text`), then forward by character to `offset`. Script 0 always answers kByteSingle. Reads
// text[0 .. offset] only; a negative offset or null text answers kByteSingle. Remembers the
// script as the last one asked.
std::int16_t GetDBCSByteKindCP(std::int16_t script, const char* text, std::int32_t offset);
// GetDBCSByteKindCP in the current script.
std::int16_t GetDBCSByteKind(const char* text, std::int32_t offset);
// The script last passed to GetDBCSByteKindCP (-1 before any).
std::int16_t GetLastByteKindScript();

// The current script: that of the system code page.
std::int16_t GetCurCodePage();

// Stepping by character over text[0 .. length) in `script`. A lead byte that is the text's
// last byte counts as a character of its own.
//   CharStartAt: the start of the character holding byte `offset` (offset itself for a
//     single or lead byte, offset - 1 for a trail byte); offsets are clamped to 0..length.
//   NextCharOffset: the offset of the character after the one starting at `offset`; length
//     at or after the end.
//   PrevCharOffset: the start of the character before `offset`; 0 at or before the start.
std::int32_t CharStartAt(std::int16_t script, const char* text, std::int32_t length,
                         std::int32_t offset);
std::int32_t NextCharOffset(std::int16_t script, const char* text, std::int32_t length,
                            std::int32_t offset);
std::int32_t PrevCharOffset(std::int16_t script, const char* text, std::int32_t length,
                            std::int32_t offset);

// The no-memory code of GetStoredTextRange.
inline constexpr ErrCode kErrTextRangeNoMemory = 0x4000;

// Copies the characters from min(start, end) to max(start, end) of a stored character
// stream (an open list of one-byte elements, double-byte characters in the current script)
// into `destination`: at most size - 1 bytes and a NUL, a double-byte character whole or not
// at all, the characters 13, 14, 17, 18, 21, 22, 23, 24 and 31 left out. A start at or past
// the stream's length copies nothing; the range ends at the stream's end. kErrRefused for a
// null destination or a size of 0 (nothing written); kErrTextRangeNoMemory when the work
// buffer cannot be had (destination empty); a store error while stepping ends the copy
// there and is answered, with what was copied before it in the destination.
[[nodiscard]] ErrCode GetStoredTextRange(HSTORELIST chars, std::int32_t start, std::int32_t end,
                                         char* destination, std::int32_t size);

// ---- character kinds and forms -----------------------------------------------------------

// Kinds answered by GetDBCSCharKind.
inline constexpr std::int16_t kCharSingle = 0;
inline constexpr std::int16_t kCharHalfWidthKana = 2;        // script 1 bytes 0xA0-0xDF
inline constexpr std::int16_t kCharSymbol = static_cast<std::int16_t>(0x8000);
inline constexpr std::int16_t kCharFullWidthAlnum = static_cast<std::int16_t>(0x8001);
inline constexpr std::int16_t kCharKatakana = static_cast<std::int16_t>(0x8002);
inline constexpr std::int16_t kCharHiragana = static_cast<std::int16_t>(0x8003);
inline constexpr std::int16_t kCharIdeograph = static_cast<std::int16_t>(0x8004);
inline constexpr std::int16_t kCharHangul = static_cast<std::int16_t>(0x800C);
inline constexpr std::int16_t kCharHangulJamo = static_cast<std::int16_t>(0x800D);
inline constexpr std::int16_t kCharProlongedSound = static_cast<std::int16_t>(0x800F);

// The kind of the character starting at `text` (NUL-terminated: a lead byte reads the byte
// after it). Script 0 and unknown scripts answer kCharSingle; so does a null text.
std::int16_t GetDBCSCharKind(std::int16_t script, const char* text);

// The byte drawn in place of `byte` in `script`: the quote characters 10 and 11 become the
// curly quotes of script 0 (147, 148) or '"' in the double-byte scripts; 160 becomes 10
// (script 1) or 9 (scripts 2, 3, 25). Any other byte is itself.
std::uint8_t GetSubstituteChar(std::int16_t script, std::uint8_t byte);

// The full-width double-byte code of the single byte `byte` in `script`, 0 when it has none.
std::uint16_t HalfToFullWidth(std::int16_t script, std::uint8_t byte);
// The single byte whose full-width form is `code` in `script`, 0 when `code` is none.
std::uint8_t FullToHalfWidth(std::int16_t script, std::uint16_t code);

// ---- fonts -------------------------------------------------------------------------------

// Script of a Windows character set: 128 -> 1, 129 -> 3, 134 -> 25, 136 -> 2, 255 -> the
// current script, any other -> 0.
std::int16_t ScriptOfCharset(std::uint8_t charset);

// The character set of font `fontId` of the current publication's font list, as the owner of
// that list answers it: false when the list has no such record.
using FontCharsetLookup = bool (*)(std::int16_t fontId, std::uint8_t* charset);
// Installs the lookup GetFontCodePage asks (null: none, every font id answers 0) and forgets
// the cached font.
void SetFontCharsetLookup(FontCharsetLookup lookup);

// The script of font `fontId`: -1 the current script; the font asked last answers from the
// cache; any other through the installed lookup and ScriptOfCharset, cached; 0 when the
// font has no record or no lookup is installed.
std::int16_t GetFontCodePage(std::int16_t fontId);
// Empties the font cache, as when the font list changes.
void ForgetFontCodePage();

// The width on `dc` of the reference double-byte character of a character set (128 0x889F,
// 129, 134 and 136 0xA1A1), measured with GetTextExtentPoint32A; 0 for any other set or when
// the width cannot be read.
std::int32_t GetDBCSEmWidth(std::uint8_t charset, HDC dc);

// A 256-byte block from VMAllocate with entry i = i, for VMFree; null when memory fails.
[[nodiscard]] std::uint8_t* NewIdentityTable();

// ---- character classes of line breaking --------------------------------------------------

// A classified code: the class in bits 16-21, the character code in bits 0-15.
inline constexpr std::int32_t ClassOf(std::int32_t classified) { return (classified >> 16) & 0x3F; }
inline constexpr std::int32_t CodeOf(std::int32_t classified) { return classified & 0xFFFF; }

// Classes. 44-47 are mapped into 32-43 through the rule set's remapping table.
inline constexpr std::int32_t kClassSpace = 31;
inline constexpr std::int32_t kClassOther = 32;
inline constexpr std::int32_t kClassIdeograph = 33;
inline constexpr std::int32_t kClassOpening = 34;
inline constexpr std::int32_t kClassClosing = 35;
inline constexpr std::int32_t kClassSmallKana = 36;
inline constexpr std::int32_t kClassExclamation = 37;
inline constexpr std::int32_t kClassColon = 38;
inline constexpr std::int32_t kClassFullStop = 39;
inline constexpr std::int32_t kClassDash = 40;
inline constexpr std::int32_t kClassPrefix = 41;
inline constexpr std::int32_t kClassPostfix = 42;
inline constexpr std::int32_t kClassIdeographicSpace = 43;

// Flags of ClassifyChar.
inline constexpr std::int16_t kClassifyNoBit7 = 1;       // codes marked bit 7 stay class 33
inline constexpr std::int16_t kClassifyJapaneseBytes = 2;  // script 1: no ASCII punctuation
inline constexpr std::int16_t kClassifyStops = 4;        // codes marked bit 6 become class 39

// The class of `code` (a single byte, or lead * 256 + trail) in the script of `fontId`
// (GetFontCodePage; -1 the current script), as a classified code. The script becomes the
// newest of the two remembered for CanBreakBetween.
std::int32_t ClassifyChar(std::int16_t fontId, std::uint16_t code, std::int16_t flags);

// Whether the line-break table allows a break between two classified codes from
// ClassifyChar, `first` classified before `second` (their scripts are the two remembered).
// 1 when either class is below 32. With `flag` a second class of 36 counts as 33.
std::int16_t CanBreakBetween(std::int16_t fontId, std::int32_t first, std::int32_t second,
                             std::int16_t flag);

// 1 for class 34; else 1 when (class, code) is one of the special pairs (0 with `flag` when
// the pair is marked bit 7); else 0.
std::int16_t IsSpecialClassPair(std::int32_t classified, std::int16_t flag);

// The rule set's map of classes 44-47 into 32-43 (entries for 44, 45, 46, 47); composition
// installs it with the rule set. Until then each maps to 33. Entries outside 31-43 are
// taken as 33.
void SetBreakClassRemap(const std::uint8_t remap[4]);

// The scripts of the last two characters classified: [0] the newest, [1] the one before
// (-1 before any).
void GetClassifiedScripts(std::int16_t out[2]);

// Forgets the remembered scripts, the font cache and the remapping table (start-up, tests).
void ResetDoubleByteState();

}  // namespace lc
