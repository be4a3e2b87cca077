// The style dialogs in the shell and the style commands of the menus: Define styles (22) on
// its DefineStylesRecord and the edit-style dialog (23) on its StyleEditRecord, which the
// style commands of text/StyleCommands.h run through ShellServices::runStyleDialog; the
// style menu's items and the Define styles command in the command table.
//
//   InstallStyleCommandHooks(shell);   // at start-up, while the shell table is filled
//
// The procedures only move the user's choices between the items and the records; every
// change to the styles is made by the operations of text/StyleCommands.h.
#pragma once

#include "platform/store/Store.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ShellServices;

// The styles of a style name list (type 23) in its order, without its fixed entries, with
// their names as the dialogs' lists and pop-ups show them.
struct ListedStyle {
    std::int32_t key;
    std::string shown;
};
[[nodiscard]] std::vector<ListedStyle> ListedStyles(HSTORELIST names);

// The description item of the edit-style dialog (its other items are text/StyleCommands.h's
// kEditItemName, kEditItemBasedOn and kEditItemNext).
inline constexpr int kEditItemDescription = 6;
// The reason shown when the name typed is another style's.
inline constexpr std::int16_t kReasonStyleNameTaken = 5510;

// Runs dialog 22 on its DefineStylesRecord or dialog 23 on its StyleEditRecord: 1 for OK, 2
// for Cancel (also for another id, a null record, or a dialog that cannot be shown). Dialog 23
// writes the name, the based-on and the next style into the record only on OK.
std::int16_t RunStyleDialog(std::int16_t id, void* record);

// The text of the style menu's item `commandId` into text[0 .. size), NUL-terminated; false
// when the style menu has no such item (text is then "").
bool GetStyleMenuItemText(std::uint16_t commandId, char* text, std::size_t size);

// Installs the procedures of dialogs 22 and 23, the command-table entries of the style menu
// and of Define styles, and the shell's entries for the style dialogs, the style menu's items
// and their texts into `shell`.
void InstallStyleCommandHooks(ShellServices& shell);
