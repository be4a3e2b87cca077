// The control palette's rules that need no window: which mode the tool and the selection give,
// which of the 36 fields each mode shows and in which state, how Tab walks the fields, how a
// unit-bearing field's unit cycles, the limits a typed value must keep and the alert each
// error code shows. ControlPaletteWindow (palettes/ControlPaletteWindow.h) holds the fields
// and calls these.
//
//   const int mode = ChooseControlPaletteMode(input);
//   for (int f = 0; f < kCpFieldCount; ++f) states[f] = FieldStateForMode(f, mode, locked);
//   current = NextTabField(mode, current, backwards, states);
#pragma once

#include "platform/base/ErrCode.h"

#include <array>
#include <cstdint>

struct StoryStorage;

// Field numbers 0-35; 36 names none.
inline constexpr int kCpFieldCount = 36;
inline constexpr int kCpNoField = 36;

// Field states.
inline constexpr std::int32_t kCpHidden = 0;
inline constexpr std::int32_t kCpDisabled = 1;
inline constexpr std::int32_t kCpShownBare = 2;   // no unit label, no nudge arrows
inline constexpr std::int32_t kCpEnabled = 3;
inline constexpr std::int32_t kCpDisplayOnly = 4;

// Modes.
inline constexpr int kCpModeUnbuilt = 0;
inline constexpr int kCpModeInactive = 1;
inline constexpr int kCpModeNothing = 2;
inline constexpr int kCpModeSeveral = 3;
inline constexpr int kCpModeToolOnly = 4;
inline constexpr int kCpModeOffset = 5;   // one object with kind-word bit 0x4000
inline constexpr int kCpModeObject = 6;
inline constexpr int kCpModeLine = 7;
inline constexpr int kCpModeImage = 8;
inline constexpr int kCpModeCharacter = 9;
inline constexpr int kCpModeParagraph = 10;
inline constexpr int kCpModeGroup = 11;

// The window commands of the shortcut tables (Ctrl+` 1313, Shift+Ctrl+` 1314, Ctrl+Tab 1315,
// Shift+Ctrl+Tab 1316).
inline constexpr int kCpCommandToggleFocus = 1313;
inline constexpr int kCpCommandToggleTextView = 1314;
inline constexpr int kCpCommandNextField = 1315;
inline constexpr int kCpCommandPreviousField = 1316;
inline constexpr unsigned kCpFocusKey = 0xC0;  // the virtual key of `

// The palette's key code of a virtual key the key routing hands it (bit 8 set: Shift was
// down): the arrows Left, Right, Up and Down are the nudge and step codes 1-4, Esc is 20
// (revert); 0 for any other key.
[[nodiscard]] int CpKeyCode(std::uint16_t key);

// The kind-and-flags word's bit that gives mode 5.
inline constexpr std::uint16_t kCpOffsetKindBit = 0x4000;

[[nodiscard]] bool IsCpObjectMode(int mode);   // 3, 5, 6, 7, 8, 11
[[nodiscard]] bool IsCpTextMode(int mode);     // 9, 10
// Whether a field may be enabled in the mode (3, 5-11): else an enabled state is stored as
// disabled.
[[nodiscard]] bool CpModeTakesInput(int mode);

// What the mode choice is made from.
struct CpModeInput {
    std::int16_t toolState = 0;
    bool layoutViewFront = true;
    std::int32_t textViewChoice = 1;   // 1 character, 2 paragraph
    // The selection summary: objects counted, whether any of them is unlocked, whether the
    // selection counts as one object; the one object's kind word (kind in the low byte, flags
    // above) and its group key (-1 none).
    std::int32_t count = 0;
    bool anyUnlocked = true;
    bool countsAsOne = false;
    std::uint16_t kindWord = 0;
    std::int32_t groupKey = -1;
};
struct CpModeChoice {
    int mode = kCpModeNothing;
    bool locked = false;
    // Mode 5 puts the proxy on its centre point.
    bool proxyToCentre = false;
};
[[nodiscard]] CpModeChoice ChooseControlPaletteMode(const CpModeInput& in);

// The field-by-mode table's value for (field, mode), after the rule of SetFieldState (an
// enabled state outside the modes that take input is disabled) and the lock (an enabled
// field of a locked selection is disabled, except the reference-point proxy).
[[nodiscard]] std::int32_t FieldStateForMode(int field, int mode, bool locked);
// The stored form of a requested state (SetFieldState's rule; tracking stores nothing, which
// the caller decides).
[[nodiscard]] std::int32_t StoredFieldState(int mode, std::int32_t requested);

// The field ranges: 18-25 in mode 9, 26-35 in mode 10, 1-16 otherwise.
struct CpFieldRange {
    int first;
    int last;
};
[[nodiscard]] CpFieldRange FieldRangeOfMode(int mode);
// The field Tab (or Shift+Tab) moves to from `current`: the walk of the mode's range that
// wraps through field 17 in the text modes; only an enabled field is taken. `current` itself
// when no other field is enabled (kCpNoField when none is current either).
[[nodiscard]] int NextTabField(int mode, int current, bool backwards,
                               const std::array<std::int32_t, kCpFieldCount>& states);

// Whether the field shows a length in a unit the keyboard can cycle.
[[nodiscard]] bool IsCpUnitField(int field);
// The unit after `unit` in the cycle of the next-unit key (5 -> 0, 1 -> 3, u -> u + 1), and
// the unit stored for a given one (1 is kept as 2).
[[nodiscard]] std::int16_t NextFieldUnit(std::int16_t unit);
[[nodiscard]] std::int16_t StoredFieldUnit(std::int16_t unit);
// The fields that follow the horizontal and the vertical ruler unit.
[[nodiscard]] bool IsCpHorizontalUnitField(int field);   // 2, 5, 7, 28-31
[[nodiscard]] bool IsCpVerticalUnitField(int field);     // 3, 4, 6, 25, 32, 33

// The error codes of the palette's checks, and the alert each shows.
inline constexpr lc::ErrCode kCpErrOffsetRange = 300;
inline constexpr lc::ErrCode kCpErrPasteboard = 301;
inline constexpr lc::ErrCode kCpErrLineStep = 302;
inline constexpr lc::ErrCode kCpErrRotation = 303;
inline constexpr lc::ErrCode kCpErrSkew = 304;
inline constexpr lc::ErrCode kCpErrStyleQuestion = 330;
inline constexpr lc::ErrCode kCpErrFontName = 331;
inline constexpr lc::ErrCode kCpErrTrackName = 332;
inline constexpr lc::ErrCode kCpErrTypeSize = 333;
inline constexpr lc::ErrCode kCpErrLeading = 334;
inline constexpr lc::ErrCode kCpErrSetWidth = 335;
inline constexpr lc::ErrCode kCpErrKerning = 336;
inline constexpr lc::ErrCode kCpErrBaselineShift = 337;
inline constexpr lc::ErrCode kCpErrIndent = 338;
inline constexpr lc::ErrCode kCpErrParaSpace = 339;
inline constexpr lc::ErrCode kCpErrGridSize = 340;
inline constexpr lc::ErrCode kCpErrDefineMixed = 341;
inline constexpr lc::ErrCode kCpErrDefineFailed = 343;
// Error -1: already shown, no alert.
inline constexpr lc::ErrCode kCpErrSilent = -1;
// The alert of `code` while `field` is current (the number parser's range codes depend on
// the field); `marker` chooses the leading alert of a marked range.
[[nodiscard]] std::int16_t ControlPaletteAlertOf(lc::ErrCode code, int field, bool marker);

// The limits of the object fields (thousandths of a degree; percentages as fractions).
inline constexpr std::int32_t kCpMaxRotation = 360000;   // exclusive both ways
inline constexpr std::int32_t kCpMaxSkew = 85000;        // inclusive both ways
// 0 when the angle may be typed into field 13 (rotation) or 14 (skew), else 303 or 304.
[[nodiscard]] lc::ErrCode CheckCpAngle(int field, double degrees);

// The limits of the text fields (values as the fields deliver them: sizes, leading and grid in
// tenths of a point, set width in tenths of a percent, indents and spaces in page units).
// 0, or the field's error code. Field 30 (first-line indent) is checked against the left
// indent, field 29 against the first-line indent.
[[nodiscard]] lc::ErrCode CheckCpTextValue(int field, std::int32_t value, bool marker,
                                           std::int32_t leftIndent, std::int32_t firstIndent);
// The contexts of the error alerts of a selection's type or paragraph settings that could not be read or
// written.
inline constexpr std::int16_t kCpReadSpecContext = 8104;
inline constexpr std::int16_t kCpWriteSpecContext = 8105;

// Field 28's cursor position is shown only in the text tool states 2-5 of a layout view.
[[nodiscard]] bool CpShowsCursorPosition(bool layoutViewFront, std::int16_t toolState);

// The one character of the apply button (field 0), drawn in the palette font: by the mode, in
// mode 4 by the tool, in the one-object modes by the object's kind. 0 for none.
struct CpIconInput {
    int mode = kCpModeNothing;
    std::int16_t toolState = 0;
    std::int16_t toolboxButton = 0;
    std::uint8_t kind = 0;
    bool secondFlagBit8 = false;   // a text block's second flag word, bit 8
    bool byte218Bit0 = false;      // boxes, ellipses and polygons: bit 0 of byte 218
    bool slantedLine = false;      // a line with both extents non-zero
    std::int16_t imageSubtype = 0;
};
[[nodiscard]] char ApplyButtonIcon(const CpIconInput& in);

// The proxy point that stays on the same corner of a group flipped left-right (field 15:
// the columns change places) or top-bottom (field 16: the rows do).
[[nodiscard]] constexpr int CpMirroredPoint(int point, int flipField)
{
    if (point < 0 || point > 8)
        return point;
    const int column = point / 3, row = point % 3;
    return flipField == 15 ? (2 - column) * 3 + row : column * 3 + (2 - row);
}

// The texts of the buttons, one character a button, each drawn as its picture in the palette
// font: the strips' buttons in order (10 resize and crop; 17 the character and paragraph
// views; 19 normal, bold, italic, underline, reverse, strikethrough, small caps, all caps,
// superscript, subscript; 27 left, right, centred, justified, force-justified; 35 grid off
// and on), the toggles on and off (11 proportional, 12 printer resolution) and the flips
// (15 horizontal, 16 vertical). Empty for any other field.
[[nodiscard]] constexpr const char* CpButtonLabels(int field)
{
    switch (field) {
    case 10: return "zy";
    case 11: return "UV";
    case 12: return "op";
    case 15: return "h";
    case 16: return "v";
    case 17: return "tq";
    case 19: return "nbiurskc^_";
    case 27: return "12345";
    case 35: return "-#";
    default: return "";
    }
}

// The base of a marked range's automatic leading: the anchored marker found from `start` must
// lie exactly at `start`; its object's height (bottom - top of its record's bounds, page
// units) gives ((height / 2 + 2) / 5) * 5 in tenths of a point. 0 without such a marker.
[[nodiscard]] std::int32_t ComputeAlternateLeading(StoryStorage* storage, std::int32_t start);
