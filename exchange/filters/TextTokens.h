// The attribute tokens of a text import and export: which field of the TypeSpec, ParaSpec
// or TabSpec each token code sets, and how its value maps to the field. The token processor
// (TextImport.cpp) sets fields from tokens and the export handler (TextExport.cpp) writes
// tokens from fields, both from the one table here.
//
//   std::uint8_t typeSpec[kTypeSpecSize] = {};
//   ApplyAttributeToken(9, 240, false, typeSpec, paraSpec);   // 12 pt
//   std::int32_t value = 0;
//   AttributeTokenValue(9, typeSpec, paraSpec, &value);       // 240
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/TextSpecSizes.h"

#include <cstdint>
#include <span>

// Token codes named where the code reads them.
inline constexpr std::uint16_t kTokFont = 8;
inline constexpr std::uint16_t kTokColorByName = 15;
inline constexpr std::uint16_t kTokStyleByName = 58;
inline constexpr std::uint16_t kTokTabsApplied = 31;
inline constexpr std::uint16_t kTokTabs = 34;
inline constexpr std::uint16_t kTokParaFlagBit6 = 44;
inline constexpr std::uint16_t kTokParaFlag45 = 45;
inline constexpr std::uint16_t kTokParaFlag46 = 46;
inline constexpr std::uint16_t kTokParaInvert47 = 47;
inline constexpr std::uint16_t kTokStyleBegin = 70;
inline constexpr std::uint16_t kTokStyleEnd = 71;
inline constexpr std::uint16_t kTokStyleBasedOn = 72;
inline constexpr std::uint16_t kTokStyleNext = 73;
inline constexpr std::uint16_t kTokIndexEntry = 74;
inline constexpr std::uint16_t kTokFontTable = 77;
inline constexpr std::uint16_t kTokColorTable = 78;
inline constexpr std::uint16_t kTokTypeByte = 96;

// Sizes of the table tokens' entries and the limits the import keeps to.
inline constexpr std::uint32_t kTabEntryBytes = 6;
inline constexpr std::uint32_t kFontEntryBytes = 66;
inline constexpr std::uint32_t kColorEntryBytes = 41;
inline constexpr std::uint32_t kMaxColorEntries = 256;
inline constexpr std::uint32_t kIndexLevelBytes = 156;
inline constexpr std::uint32_t kIndexHeadBytes = 4;
inline constexpr std::uint32_t kMaxIndexLevels = 3;

// The record a simple attribute token sets.
enum class TokenRecord : std::uint8_t { Type, Para };

// How a token's value becomes its field.
enum class TokenMapping : std::uint8_t {
    Word,          // word = value
    Byte,          // byte = value
    HalfWord,      // word = value / 2 (the export writes word x 2)
    TenthWord,     // word = value x 10 (outside a style definition only)
    NonNegative,   // word = value, a negative value as 0
    StyleBits,     // word = value AND 0x1F1F, of the pairs (9,10), (11,12), (5,6) the lower bit
    Leading,       // word = 0xFFFF for 0xFFFF (-1), else value / 2
    FlagBit3,      // byte bit 3 = (value != 0)
    NotInStyle,    // word = value, outside a style definition only
};

struct AttributeToken {
    std::uint16_t code;
    TokenRecord record;
    std::uint16_t offset;
    TokenMapping mapping;
};

// The simple attribute tokens, in the order the export writes them: the character
// attributes, then the paragraph attributes.
[[nodiscard]] std::span<const AttributeToken> CharAttributeTokens();
[[nodiscard]] std::span<const AttributeToken> ParaAttributeTokens();

// Sets the field of token `code` from `value` in `typeSpec` or `paraSpec` (each of its full
// size). false for a code the table does not hold. `inStyleDefinition` makes the tokens
// that are only read outside one do nothing.
bool ApplyAttributeToken(std::uint16_t code, std::int32_t value, bool inStyleDefinition,
                         std::uint8_t* typeSpec, std::uint8_t* paraSpec);

// The value the export writes for token `code` from the records; false when the table lacks
// the code.
bool AttributeTokenValue(std::uint16_t code, const std::uint8_t* typeSpec,
                         const std::uint8_t* paraSpec, std::int32_t* value);

// Token 96: TypeSpec byte (33 + value) = the payload's first byte. Only the bytes 33 to 37
// of the record may be set: any other value, or an empty payload, is ignored (false).
bool ApplyTypeByteToken(std::int32_t value, const std::uint8_t* payload, std::uint32_t size,
                        std::uint8_t* typeSpec);

// A publication's tab leaders: 32 pairs of characters, codes 0-3 fixed, 4-31 taken by the
// pairs that come in (a pair of two zero bytes is a free code).
inline constexpr std::uint8_t kFirstCustomLeader = 4;
inline constexpr std::uint8_t kLeaderCodes = 32;
// The code of the leader pair {a, b} in `leaders` (32 pairs): a code of 4 to 31 holding the
// same pair, else the first free one, which takes it; 0 (no leader) when all are taken or
// without a table.
[[nodiscard]] std::uint8_t LeaderCodeOfPair(char a, char b, char (*leaders)[2]);

// Tokens 31 and 34: a tab ruler of min(value, 40, entries in the payload) stops into
// `tabSpec` from the payload's 6-byte entries {u16 position, kind, leader, two leader
// characters}; a leader above 3 is a pair of characters, given its code in `leaders`
// (LeaderCodeOfPair; without a table it becomes leader 0).
void ApplyTabToken(std::int32_t value, const std::uint8_t* payload, std::uint32_t size,
                   std::uint8_t* tabSpec, char (*leaders)[2] = nullptr);
// The payload of token 34 for `tabSpec`: 6 bytes for each of its stops, a leader above 3
// with its two characters from `leaders` (zero without a table).
[[nodiscard]] std::uint32_t TabTokenPayload(const std::uint8_t* tabSpec, std::uint8_t* out,
                                            std::uint32_t capacity,
                                            const char (*leaders)[2] = nullptr);

// How many entries of `entryBytes` a table token of `value` entries may read from a payload
// of `size` bytes (never more than `limit`).
[[nodiscard]] std::uint32_t TableEntryCount(std::int32_t value, std::uint32_t size,
                                            std::uint32_t entryBytes, std::uint32_t limit);

// How many topic levels an index-entry token (74) of `value` levels may read from a payload
// of `size` bytes: at most 3, each 156 bytes after the 4-byte head.
[[nodiscard]] std::uint32_t IndexEntryLevels(std::int32_t value, std::uint32_t size);

// How many characters a text token (61) of `value` carries in a payload of `size` bytes:
// value - 1, none for a value of 0 or 1, never more than the payload.
[[nodiscard]] std::uint32_t TextTokenLength(std::int32_t value, std::uint32_t size);

// Token 58: the key of the style named `name` (the first `size` bytes, at most 31, cut at a
// NUL) in the open style list `styles`, kNoStyleKey (-1) for an empty name or one the list
// lacks (the import makes the style it lacks).
[[nodiscard]] std::int32_t StyleKeyOfName(HSTORELIST styles, const std::uint8_t* name,
                                          std::uint32_t size);
// The name of the style with `key` in `styles` into `out` (32 bytes); false when there is none.
[[nodiscard]] bool StyleNameOfKey(HSTORELIST styles, std::int32_t key, char* out);
// Token 15: the index of the first colour of `colors` named exactly `name` (the first `size`
// bytes, at most 31, cut at a NUL; the letter case counts) that is not hidden (flag bit 2);
// kDefaultTextColor when there is none.
inline constexpr std::int16_t kDefaultTextColor = 3;
[[nodiscard]] std::int16_t ColorIndexOfName(HSTORELIST colors, const std::uint8_t* name,
                                            std::uint32_t size);
// Whether a colour of `colors`, hidden or not, is named exactly `name` (at most 31 bytes).
[[nodiscard]] bool ColorNameTaken(HSTORELIST colors, const char* name);
// The name of colour `index` of `colors` into `out` (32 bytes); false when there is none.
[[nodiscard]] bool ColorNameOfIndex(HSTORELIST colors, std::int16_t index, char* out);

// An entry of the colour table (token 78), kColorEntryBytes bytes: the name (32 bytes, an
// entry of an empty name is skipped), the colour model byte (kColorModelCmyk or
// kColorModelRgb) and four 16-bit components (CMYK, or RGB and 0).
struct ColorTableEntry {
    char name[32] = {};
    std::uint8_t model = 0;
    std::uint16_t components[4] = {};
};
// Entry `index` of a token-78 payload of `size` bytes; false past the payload or for an
// entry of no name.
[[nodiscard]] bool ReadColorTableEntry(const std::uint8_t* payload, std::uint32_t size,
                                       std::uint32_t index, ColorTableEntry* out);
// The entry of colour `index` of `colors` into `out` (kColorEntryBytes): an RGB colour by
// its RGB, any other by its CMYK separation values; false for a colour of no name or one
// the list lacks.
[[nodiscard]] bool WriteColorTableEntry(HSTORELIST colors, std::int16_t index, std::uint8_t* out);

// The style key of a ParaSpec (its bytes 6 to 9), and setting it.
[[nodiscard]] std::int32_t ParaStyleKey(const std::uint8_t* paraSpec);
void SetParaStyleKey(std::uint8_t* paraSpec, std::int32_t key);
