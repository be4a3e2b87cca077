// Small menu services the menus share: menus by number, item operations by position and by
// command, tenths of a point as text, and the sample pictures of the Element menu's line and
// fill items.
//
// Positions count from 1. The operations by command take the command id plus one (n stands
// for command n - 1), as the command-state tables keep them. Each answers 0 when done and -1
// when a menu call fails.
//
//   HMENU sizes = GetMenuHandle(22);
//   EnableMenuItemBy(sizes, 5633 + 1, false);        // greys command 5633
//   InstallLineBitmaps();                            // the line menu opens with pictures
//   ...
//   if (BitmapMenuFlags() != 0) RemoveMainMenuBitmaps();   // after any command
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <cstddef>
#include <cstdint>

// ---- menus by number -------------------------------------------------------------------------

// The pop-up of menu `number` anywhere on `bar` (the bar's pop-ups and their sub-menus, depth
// first). A pop-up is known by the menu number of its first command; the menus the program
// fills while it runs (fonts 21, styles 28, the Additions 60, plug-in palettes 82) start
// empty and are then found by where they sit: the fonts just before the sizes, the styles
// just after the alignment, the other two as the last pop-up of the Utilities and the Window
// menu. 0 when there is none.
[[nodiscard]] HMENU FindMenuHandle(HMENU bar, std::uint16_t number);
// The same on the main window's menu bar.
[[nodiscard]] HMENU GetMenuHandle(std::uint16_t number);

// ---- items -----------------------------------------------------------------------------------

// The text of the item at `position` (NUL-terminated, cut to size - 1 bytes); the bytes
// copied, 0 for an item without text or a bad position.
int GetMenuItemTextAt(HMENU menu, int position, char* buffer, int size);
// Replaces the text of command `command`'s item, keeping its id and state.
int SetMenuItemText(HMENU menu, std::uint16_t command, const char* text);
int RemoveMenuItemAt(HMENU menu, int position);
// Appends a text item of command n - 1.
int AppendMenuItem(HMENU menu, const char* text, std::uint32_t n);
// Greys and disables command n - 1, or enables it.
int EnableMenuItemBy(HMENU menu, std::uint32_t n, bool enable);
int EnableMenuItemAt(HMENU menu, int position, bool enable);
int CheckMenuItemBy(HMENU menu, std::uint32_t n, bool check);
int CheckMenuItemAt(HMENU menu, int position, bool check);
// Compares each item's text (its first 128 bytes) with `text`. When one is equal, *found is
// true and its position (from 1) is added to *position; otherwise *found is false.
void FindMenuItemByText(HMENU menu, const char* text, bool* found, int* position);
// The offset of the first `byte` in `text` that is not the trail byte of a double-byte
// character of the system code page; -1 when there is none.
int FindByteInDbcsText(const char* text, std::uint8_t byte);

// ---- sample pictures of the line and fill menus ------------------------------------------------

// Which picture sets are in the menus is the bitmap-menu flag word of the command dispatch
// (BitmapMenuFlags, kBitmapMenuLine and kBitmapMenuFill in MenuDispatch.h), kept here.

// The first and last command of each set: the line menu's rules 8196-8211, the fill menu's
// fills 8450-8459.
inline constexpr std::uint16_t kFirstLineSample = 8196;
inline constexpr std::uint16_t kLastLineSample = 8211;
inline constexpr std::uint16_t kFirstFillSample = 8450;
inline constexpr std::uint16_t kLastFillSample = 8459;
// Labels: string 2476 + the line item's number, 2201 + the fill item's (at most 24 bytes).
inline constexpr std::uint32_t kLineLabelStrings = 2476;
inline constexpr std::uint32_t kFillLabelStrings = 2201;

// Draws each sample (its label, then the rule or the fill) into a bitmap and makes the item
// of the main menu bar that bitmap. Nothing when the set is in already. 0, or -1 when no
// drawing context can be made or a menu call fails (the items done so far stay pictures and
// are removed as usual; with none done the set does not count as in).
int InstallLineBitmaps();
int InstallFillBitmaps();
// Puts every picture item of `menu` (and its sub-menus) back as the text item it was and
// deletes the bitmaps; the flag word is cleared.
void RemoveMenuBitmaps(HMENU menu);
void RemoveMainMenuBitmaps();
// The bitmap of a sample's item while it is installed, 0 otherwise (for tests and drawing).
[[nodiscard]] HBITMAP SampleBitmapOf(std::uint16_t command);

// The line samples: thickness in pixels, up to five stripes (line, gap, line ... from the
// top), dash and gap lengths (0: solid). The layout is the menu's own table.
struct LineSampleRecord {
    std::uint32_t command;
    std::uint8_t total;
    std::uint8_t stripes[5];
    std::uint8_t dash;
    std::uint8_t gap;
};
static_assert(sizeof(LineSampleRecord) == 12);
inline constexpr std::size_t kLineSampleCount = 16;
[[nodiscard]] const LineSampleRecord* LineSamples();
