// The style dialogs: Define styles (22) on its DefineStylesRecord and the edit-style dialog
// (23) on its StyleEditRecord, which the style commands of text/StyleCommands.h run through
// ShellServices::runStyleDialog.
//
//   InstallStyleDialogs(shell);   // at start-up, while the shell table is filled
//
// The procedures only move the user's choices between the items and the records; every
// change to the styles is made by the operations of text/StyleCommands.h.
#pragma once

#include "platform/store/Store.h"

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

// Installs the procedures of dialogs 22 and 23 and the shell's entry for the style dialogs
// into `shell`.
void InstallStyleDialogs(ShellServices& shell);
