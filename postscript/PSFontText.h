// Text of a PostScript page: the line output's runs (compose/LineOutput.h's PSTextRun) written
// as "show" in the fonts the story uses. Each face and style is found once a page under a short
// name (/F0, /F1, ...), re-encoded into the system code page's Latin vector; a double-byte run
// is shown in the composite font of the face and the code page's CMap ("-H", "-V" vertical).
// Every run's bytes reach the string through postscript/PSText.h's escape, so a parenthesis or
// backslash of the text (also inside double-byte text) never ends the string.
//
// The page's text space is twips from the page's top left corner, y downward; the font
// matrices turn the glyphs upright in it.
//
//   BeginPSPageText(pageHeightTwips);   // after the page set-up
//   InstallPSTextWriter();              // the line output's runs now come here
//   err = DrawTextBlockPS(seg, &clip);
//   err = EndPSPageText();
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <string>
#include <string_view>

struct PSTextRun;

// The PostScript name of a face and its bold/italic style bits: "Nimbus Sans" bold is
// "NimbusSans-Bold", plain "NimbusSans-Regular"; a name that already has a hyphen is kept
// (with the style suffix when it has none); a name beginning "@" (a vertical face) loses it.
std::string PostScriptFontName(std::string_view face, std::uint16_t styleFlags);

// The CMap of double-byte text in the code page (foundation/Scripts.h classes), "-V" for
// vertical text; empty for a single-byte code page.
std::string DoubleByteCMapName(std::int16_t codePage, bool vertical);

// Forgets the fonts and the text colour of the page before (the page frame of
// postscript/PageDispatch.h is the text space then).
void ResetPSPageText();
// Closes the font levels the page's text opened since (before its text space ends).
[[nodiscard]] lc::ErrCode ClosePSPageFontLevels();
// Opens the page's text space (twips, y down, from the top left of a page `pageHeight` twips
// high) and forgets the fonts of the page before.
[[nodiscard]] lc::ErrCode BeginPSPageText(std::int32_t pageHeightTwips);
[[nodiscard]] lc::ErrCode EndPSPageText();

// Writes one run: its font (found and re-encoded the first time on the page), its colour
// (when it differs from the run's before), its position and its bytes, and its underline
// and strike-through, with the track and justification extras between the characters.
[[nodiscard]] lc::ErrCode WritePSTextRun(const PSTextRun& run);

// Puts WritePSTextRun in the line output's PostScript hook, with coordinates as they come.
void InstallPSTextWriter();

// The code page double-byte runs are read in (foundation/Scripts.h class); the job sets it.
void SetPSTextCodePage(std::int16_t codePage);

// Composite font names: a base, optional CMap parts, "RKSJ-" and the direction "H" or "V",
// joined by "-" (at most 15 parts).
// Puts `part` ("Ext-", "Add-", ...) before "RKSJ-" (in place of a "83pv-", "90pv-" or "90ms-"
// part there) and sets the direction; false, the name unchanged, for a name of another form.
bool CMapInsertPart(std::string* name, std::string_view part, bool vertical);
// The job's character-set choice: 0 inserts "Ext-", 1 "Add-", 2 keeps the name; false for
// other choices.
bool ApplyCharacterSetCMap(std::string* name, std::uint8_t choice, bool vertical);
// "<base>-83pv-RKSJ-H" for vertical text: "<base>-RKSJ-V", "<base>-Ext-RKSJ-V" when `extended`
// (text beginning with the extended-character lead byte 0x87); false for other names.
bool MakeVerticalCMapName(std::string* name, bool extended);
// Inserts "Ext-" before "RKSJ-" of a name that has no CMap part of its own.
bool AddExtCMapPart(std::string* name);
