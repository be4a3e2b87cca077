// Toolbox menus by number, on a menu bar of the window system (the main window's).
//
// A command id is menu number * 256 + item (items from 1). A pop-up's menu number is the high
// byte of its first command item (searching its sub-menus depth first); a pop-up without
// command items has number 0 and is found by no number.
//
//   const HMENU bar = MainMenuBar();
//   RemoveMenuNumber(bar, 7);                       // the pop-up stays alive
//   InsertMenuBefore(bar, editMenu, "Edit", 3);     // before menu 3, or at the end
//   MenuItem item{};
//   if (FindCommandItem(bar, 1797, &item)) ...      // the item's pop-up and position
#pragma once

#include "platform/base/PlatformTypes.h"

#include <cstdint>

namespace lc::toolbox {

// The menu bar of the application's main window; 0 when there is none.
[[nodiscard]] HMENU MainMenuBar();

// The number of a pop-up, as above; 0 for none or a stale menu.
[[nodiscard]] std::uint16_t MenuNumberOf(HMENU popup);

// The pop-up of `number` on `bar` (directly on the bar) and its position there (when
// `position` is not null); 0 when the bar has none (number 0 finds nothing).
[[nodiscard]] HMENU FindMenu(HMENU bar, std::uint16_t number, int* position = nullptr);

// Puts `popup` with `title` on `bar` before the pop-up of `beforeNumber`, or at the end when
// the bar has none of that number. FALSE for a stale bar or pop-up, or one that hangs on a
// menu already.
BOOL InsertMenuBefore(HMENU bar, HMENU popup, const char* title, std::uint16_t beforeNumber);

// Takes the pop-up of `number` off `bar`, keeping it alive, and answers it; 0 when the bar
// has none.
HMENU RemoveMenuNumber(HMENU bar, std::uint16_t number);

// The item of a command id: the menu that holds it and its position there.
struct MenuItem {
    HMENU menu;
    int position;
};
// True, with *item set, for the first item of `commandId` on `bar` or its pop-ups (depth
// first); false for none, a stale bar or a null item.
[[nodiscard]] bool FindCommandItem(HMENU bar, std::uint16_t commandId, MenuItem* item);

// Inserts a text item of `commandId` before position `position` of `menu` (-1: at the end),
// and removes the item of `commandId` from `bar` or its pop-ups. FALSE when nothing was done.
BOOL InsertCommandItem(HMENU menu, int position, std::uint16_t commandId, const char* text);
BOOL RemoveCommandItem(HMENU bar, std::uint16_t commandId);

}  // namespace lc::toolbox
