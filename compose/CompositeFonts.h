// Composite fonts: font names defined by the program's definition files that set double-byte
// text in one or more double-byte component fonts, chosen by code range, and single-byte text
// in a roman component at its own size and baseline. They appear in the font list as records
// with flag 0x40, so menus, runs and styles use them like any face. Also the type of text inside
// a range record, and the program's temporary scalable font.
//
//   InitCompositeFonts(0);                       // start-up: the definition files read
//   RegisterCompositeFonts(list);                // with every rebuild of the font list
//   const std::int16_t font = GetComponentFont(run.font, bytes);   // the face that sets them
//
// A definition file holds one definition a line:
//   name "=" component { "," component }        at most 7 components
//   component: face [":" range] ["(" size "," ["+"|"-"] baseline ")"]
//   range:     "R" (codes 0-127) | hex "-" hex | hex | nothing (every double-byte code)
// The first component is the main double-byte face, the second the roman one (its parenthesis
// gives its size percentage, 50-200, and baseline shift percentage, -100 to 100); the others
// serve the double-byte codes of their ranges. Lines that do not follow this are skipped; a
// name defined already is skipped.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lc {
struct TypeSpec;
}

inline constexpr std::size_t kCompositeNameSize = 32;
inline constexpr int kMaxCompositeComponents = 7;
inline constexpr std::size_t kMaxDefinitionLine = 512;
inline constexpr std::size_t kMaxDefinitionLineKept = 255;

// Resource strings: the two definition files (read in this order), the default double-byte
// font, the temporary scalable font's base name.
inline constexpr std::uint32_t kStringUserCompositeFile = 11712;
inline constexpr std::uint32_t kStringCompositeFile = 11711;
inline constexpr std::uint32_t kStringDefaultCjkFont = 11713;
inline constexpr std::uint32_t kStringTempFontResource = 11714;
inline constexpr std::int16_t kCompositeErrorDialog = 124;

struct CompositeComponent {
    std::uint16_t rangeStart = 0;    // 0-0: every double-byte code
    std::uint16_t rangeEnd = 0;
    std::int16_t fontIndex = 0;      // in the font list, set at registration
    std::int16_t size = 0;           // per cent; 0: 100 (the roman component only)
    std::int16_t baseline = 0;       // per cent of the size, positive up
    char faceName[kCompositeNameSize + 1] = {};
};

struct CompositeDefinition {
    char name[kCompositeNameSize + 1] = {};
    std::int16_t componentCount = 0;
    CompositeComponent components[kMaxCompositeComponents];
};

// Parses definition lines (bytes of the system code page; lines end at CR, LF or both) into
// the definitions, skipping lines that do not parse and names already in `out`. Answers the
// number of definitions added. Never reads past `size`.
std::int32_t ParseCompositeDefinitions(const char* text, std::size_t size,
                                       std::vector<CompositeDefinition>* out);

// The folder holding the definition files and the temporary font (empty: none). The shell
// sets it from the program's data folder.
void SetCompositeFontFolder(const char* folder);
[[nodiscard]] const std::string& CompositeFontFolder();

// Reads both definition files (reload: the old table dropped first) and installs the
// temporary font resource.
void InitCompositeFonts(int reload);
// Parses the lines read when the table is empty, then adds or updates one record and its
// vertical twin per definition, every component face looked up and marked used. -1 when there
// is no table (no definitions), else 0, or a store error.
lc::ErrCode RegisterCompositeFonts(HSTORELIST list);
// InitCompositeFonts(1), the font-mapping state cleared and the font list refreshed.
void ReloadCompositeFonts();
// The definitions parsed (tests).
[[nodiscard]] const std::vector<CompositeDefinition>& GetCompositeTable();
// Whether `name` is a defined composite font.
[[nodiscard]] bool IsDefinedCompositeFont(const char* name);
// Drops the lines and the table (tests, shutdown).
void ResetCompositeFonts();

// ---- questions about a font of the list ----

[[nodiscard]] int IsCompositeFont(std::int16_t font);
// The composite number of the record (its definition), *mainComponent its otherIndex; -1
// (and *mainComponent -1) when the font is not composite.
std::int16_t GetCompositeNumber(std::int16_t font, std::int16_t* mainComponent);
// The roman component's font, or the font itself.
[[nodiscard]] std::int16_t GetRomanComponent(std::int16_t font);
// The type spec's size times the roman percentage / 100 (nearest), or the size.
[[nodiscard]] std::uint16_t GetRomanSize(const lc::TypeSpec& spec);
// 2 x value x the roman baseline percentage / 100 (nearest), or 0.
[[nodiscard]] std::int32_t GetRomanBaseline(std::int16_t font, std::int32_t value);
// The font of the definition's first component, or the font itself.
[[nodiscard]] std::int16_t GetMainComponent(std::int16_t font);
// The font that sets the character at `bytes` (a double-byte character when its first byte is
// a lead byte of the font's script; bytes[1] is read only then).
[[nodiscard]] std::int16_t GetComponentFont(std::int16_t font, const std::uint8_t* bytes);
// The default double-byte font (resource string 11713) found in the list.
[[nodiscard]] std::int16_t DefaultCjkFont();
// With add: the temporary scalable font made and added (remembered when it worked); without:
// removed again when it was added.
void InstallTempFontResource(int add);
// Whether the temporary font is added (tests).
[[nodiscard]] bool IsTempFontResourceAdded();
// Shows the composite error dialog.
void ShowCompositeError();

// ---- range records ----

// The range record (a story's range-attribute run, 64 bytes):
//   offset  size  meaning
//   2       2     kind: 1-4
//   50      1     flags: 0x01 font, 0x02 word 4, 0x04 size, 0x08 set width, 0x10 style given;
//                 0x80 its text is spread over the base text (kind 1)
//   52      2     font (word 26)
//   54      2     the type spec's word 4 (word 27)
//   56      2     size (word 28)
//   58      2     set width (word 29)
//   60      2     style (word 30)
inline constexpr std::size_t kRangeRecordSize = 64;

// The type of the text inside the range record, from the base spec.
void RangeRecordSpec(const lc::TypeSpec& base, const std::uint8_t* range, lc::TypeSpec* out);

// The words of a range record's text spread over the base text: cut at blanks; each call of
// Next gives the next word and moves past the blanks after it.
class RangeTextWords {
public:
    RangeTextWords(const char* text, std::size_t length);
    // False when the text is used up.
    bool Next(std::string* word);
    // Whether the word Next gave last is the text's last one.
    [[nodiscard]] bool IsLastWord() const;

private:
    std::string m_text;
    std::size_t m_at = 0;
};
