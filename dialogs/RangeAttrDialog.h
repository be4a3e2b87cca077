// The range-attribute dialogs: 118 an annotation over the selected text (kind 1), 119 and 120
// a marker at the insertion point (kinds 2 and 4), 121 a mark character over the selected text
// (kind 3). One procedure serves all four. Items: 3 the annotation or marker text, 4 the
// range's own characters, 7 the mark character (entry n is character n + 62; for kind 1 the
// font, its first entry leaving the font as the text's own), 8 the size and
// 9 the set width (typed or picked; the first entry leaves the value as it is, "normal" set
// width is -1), 10 the colour, 11-14 the style (11 none given, which
// disables 12-14; 12 no bits, 13 bit 0, 14 bit 1), 15 the offset in points with 16 above and
// 17 below, 18 the text's own size; for kind 1 the placement radios 20-22 and the options 23
// and 24.
//
//   RangeAttrSpec spec{};                      // gathered from the selection
//   spec.run.kind = kRangeAttrOverText;
//   if (RunRangeAttrDialog(kRangeAttrOverTextDialog, reinterpret_cast<std::uint8_t*>(&spec)) == 1)
//       ... ApplyRangeAttrs(storage, spec) ...
#pragma once

#include "platform/base/PlatformTypes.h"

#include <cstdint>

inline constexpr int kRangeAttrOverTextDialog = 118;
inline constexpr int kRangeAttrMarkerDialog = 119;
inline constexpr int kRangeAttrMarker4Dialog = 120;
inline constexpr int kRangeAttrMarkDialog = 121;
inline constexpr int kCharChooserDialog = 122;

inline constexpr int kRangeAttrItemText = 3;
inline constexpr int kRangeAttrItemChars = 4;
inline constexpr int kRangeAttrItemMarkChar = 7;
inline constexpr int kRangeAttrItemFont = 7;   // dialog 118
inline constexpr int kRangeAttrItemSize = 8;
inline constexpr int kRangeAttrItemSetWidth = 9;
inline constexpr int kRangeAttrItemColor = 10;
inline constexpr int kRangeAttrItemNoStyle = 11;   // .. 14
inline constexpr int kRangeAttrItemStyleBit1 = 14;
inline constexpr int kRangeAttrItemOffset = 15;
inline constexpr int kRangeAttrItemAbove = 16;
inline constexpr int kRangeAttrItemBelow = 17;
inline constexpr int kRangeAttrItemBaseSize = 18;
inline constexpr int kRangeAttrItemPlaceNone = 20;   // .. 22
inline constexpr int kRangeAttrItemPlaceBit5 = 22;
inline constexpr int kRangeAttrItemOption7 = 23;
inline constexpr int kRangeAttrItemOption8 = 24;
inline constexpr int kRangeAttrItemChooseChar = 27;   // dialog 120: opens dialog 122

// Dialog 122, the character chooser: 3 the font, 4 the character, 7 the preview (the
// character drawn in the font in a framed box).
inline constexpr int kCharItemFont = 3;
inline constexpr int kCharItemChar = 4;
inline constexpr int kCharItemPreview = 7;

// Flag word bits of the run.
inline constexpr std::uint16_t kRangeAttrFontGiven = 0x0001;
inline constexpr std::uint16_t kRangeAttrColorGiven = 0x0002;
inline constexpr std::uint16_t kRangeAttrSizeGiven = 0x0004;
inline constexpr std::uint16_t kRangeAttrSetWidthGiven = 0x0008;
inline constexpr std::uint16_t kRangeAttrStyleGiven = 0x0010;
inline constexpr std::uint16_t kRangeAttrPlaceBit5 = 0x0020;
inline constexpr std::uint16_t kRangeAttrPlaceBit6 = 0x0040;
inline constexpr std::uint16_t kRangeAttrOption7 = 0x0080;
inline constexpr std::uint16_t kRangeAttrOption8 = 0x0100;

// Dialog `dialog` (118-121) on the RangeAttrSpec at `spec`: 1 for OK with the run written back
// and byte 104 set, 0 for Cancel or a dialog that is none of the four (nothing changed).
std::int16_t RunRangeAttrDialog(std::int16_t dialog, std::uint8_t* spec);
// Dialog 122 on a character (one byte, or a lead and a trail byte; NUL-ended) and a font of the
// publication (-1 none): 1 for OK with both written back, 0 for Cancel (nothing changed).
std::int16_t RunCharChooserDialog(char chars[3], std::int16_t* font);
// Installs the procedure of the five dialogs; `fillFontPopup` fills dialog 118's font list
// with the publication's font names (0, or 0xFFFF when it could not; null: no list).
void InstallRangeAttrDialogs(std::uint16_t (*fillFontPopup)(HWND dialog, int item) = nullptr);
