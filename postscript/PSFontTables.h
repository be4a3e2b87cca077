// The job's account of the fonts it has made available in the printer. Every font a run uses
// gets a two-character short name (AA, AB, ... AZ, BA, ... ZZ, aA, ...) when it is first
// loaded, inside the save level that was innermost then. Fonts are loaded in font levels
// (kSaveKindFont) that open every so many fonts; when the printer's memory runs short a font
// level is restored and every font, variant and short name it held is forgotten, so that the
// fonts are defined again, under the short names they had, when next used.
//
//   InitFontTables(false);                      // job start, after the save levels
//   char shortName[4];
//   if (FindFont("NimbusSans-Regular", 0, shortName) < 0) ... load it (postscript/PSFontResources.h)
//   FreeFontTables();                            // job end
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::uint16_t kFontTypeBase = 0;
inline constexpr std::uint16_t kFontTypeItalic = 2;      // the "-I" slanted variant
inline constexpr std::uint16_t kFontTypeComposite = 0x8000;

// Sizes the tables from the printer memory and the save depth (one font level of one font
// with `oneLevel`); -1 when they cannot be had.
[[nodiscard]] lc::ErrCode InitFontTables(bool oneLevel);
void FreeFontTables();
std::uint16_t FontTableCapacity();
std::uint16_t FontsPerLevel();

// Index of a loaded font (its short name, with "-I" for kFontTypeItalic, in *shortName), or -1.
// A composite font is found only with kFontTypeComposite, and that type finds nothing else.
int FindFont(std::string_view postScriptName, std::uint16_t type, std::string* shortName);
bool IsFontDefined(std::string_view postScriptName);
// Enters a loaded font; -1 when the table is full. countsDouble: a font the job sent or named in
// a resource comment (three name slots).
int AddFont(std::string_view postScriptName, std::string_view shortName, bool countsDouble);
void SetFontVariantBit(int index, std::uint16_t type, bool on);

// The next short name.
std::string NextShortName();
// False when the tables (or the printer's name slots) are too full for another font.
bool HasRoomForFont();
// True for the first font of a job and every FontsPerLevel-th after it: a font level is due.
bool IsNewFontLevelDue();
// Notes a font level just opened (its save level id), and the short-name counter at it.
lc::ErrCode LogFontSave(std::uint32_t saveId);
// The font level to give up for memory: percent 0 the first logged, 50 about the newer half.
// False when none is logged or percent is above 99.
bool FindLoggedSave(std::uint32_t* saveId, int percent);
// After a restore: forgets the fonts, variants and short names of the levels restored.
void ForgetDiscardedFonts();

// Frees printer memory before large output (a placed EPS file): gives up save levels of
// fonts and objects down to the page's own, enough for 256,000 bytes or two free levels.
// `dropFontLevels`: give up every logged font level at once.
[[nodiscard]] lc::ErrCode MakeRoomInPrinterMemory(bool dropFontLevels = false);
