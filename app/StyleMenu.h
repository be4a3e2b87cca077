// The style menu (menu 28): the paragraph-style names of the current publication, in the order
// of its style name list, one item per style, with a check mark on the style of the
// selection. The menu is a long pop-up (LongPopupMenu.h): past what fits on the screen its
// items go on in a chain of sub-menus, so every style of a long list stays reachable.
//
// Items are addressed by their position over the whole menu, from 0. The item at position n
// takes command StyleCommandId(n): 7169 + n while that stays in the menu's group (n < 255);
// further styles take the items of the spare groups 29, 25 and 26 in turn (7425 + n - 255
// ...), kStyleMenuCapacity styles in all. StyleIndexOfCommand turns a command back.
//
//   if (RebuildStyleMenu(names) != 0) ...       // the name list (type 23) of the publication
//   CheckStyleMenuItem(3);
//   ... command 7172 chosen: ApplyStyleCommand for StyleIndexOfCommand(7172) == 3
//
// Each operation answers 0, or 0xFFFF when menu 28 is missing or a menu call fails (the
// menu then stays as far as it got).
#pragma once

#include "platform/base/PlatformTypes.h"
#include "platform/store/Store.h"

#include <cstddef>
#include <cstdint>

struct ShellServices;

inline constexpr std::uint16_t kStyleMenu = 28;
inline constexpr std::uint16_t kFirstStyleCommand = 7169;
inline constexpr int kStyleMenuCapacity = 4 * 255;
// The check-mark index when no item is checked.
inline constexpr std::uint16_t kNoStyleChecked = 0xFFFF;

// The command of position n (0 for a position outside the menu's capacity), and the position
// of a command (-1 for a command that is no style item's).
[[nodiscard]] std::uint16_t StyleCommandId(int n);
[[nodiscard]] int StyleIndexOfCommand(std::uint16_t command);

std::uint16_t GetStyleMenu(HMENU* menu);
// Inserts `name` at `position`: nothing for a position at or past the capacity; in a full
// menu the last item goes first. The item takes the command of the item count before the
// insertion. A check mark at or after `position` moves down with its item.
std::uint16_t InsertStyleMenuItem(int position, const char* name);
// Replaces the text of the item at `position`, keeping its command.
std::uint16_t RenameStyleMenuItem(int position, const char* name);
// Removes the item at `position` (nothing past the end); the items after it move up and take
// the commands of their new positions.
std::uint16_t RemoveStyleMenuItem(int position);
// Removes every item; no item is checked.
std::uint16_t ClearStyleMenu();
// Moves the check mark to `index` (negative or past the end: none).
std::uint16_t CheckStyleMenuItem(int index);
[[nodiscard]] std::uint16_t StyleMenuCheckIndex();
[[nodiscard]] int StyleMenuItemCount();

// Empties the menu and lists the names of `names`, a style name list (type 23, 38-byte
// entries: flags, style key, name), in list order (0: the menu stays empty).
std::uint16_t RebuildStyleMenu(HSTORELIST names);
// The same for the current publication's style name list.
std::uint16_t RebuildStyleMenuOfCurrentPub();

// Forgets the menu without touching it, for when the menu bar it hung on is gone.
void ForgetStyleMenu();

// The text of the style menu's item `commandId` into text[0 .. size), NUL-terminated; false
// when the style menu has no such item (text is then "").
bool GetStyleMenuItemText(std::uint16_t commandId, char* text, std::size_t size);

// Installs the shell's entries for the style menu's items and their texts into `shell`.
void InstallStyleMenuEntries(ShellServices& shell);
