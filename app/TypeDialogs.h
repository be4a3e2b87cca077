// The Type menu's commands in the shell: the menu dispatch (app/MenuDispatch.h) runs the type
// and paragraph commands of text/TypeCommands.h on the tool state, and the commands get the
// shell's help with the values only it knows (the standard sizes of the size steps), the
// text attribute dialog (123), and the type and paragraph dialogs of dialogs/ with the size,
// leading and font lists the shell fills.
//
//   InstallTypeCommandEntries(shell);   // at start-up, into the shell's table
#pragma once

#include "store/services/ShellServices.h"

#include <cstdint>

// Dialog 123 on the editable bytes of a character-feature record (text/TypeCommands.h
// kTextAttrSize, from its byte kTextAttrAt): two values (record bytes 6 and 8), two colours
// (words 10 and 12, indexes in the colour list) and their tints (words 14 and 16, percent).
inline constexpr int kTextAttrDialog = 123;
inline constexpr int kTextAttrItemValue1 = 4;
inline constexpr int kTextAttrItemValue2 = 5;
inline constexpr int kTextAttrItemColor1 = 6;
inline constexpr int kTextAttrItemColor2 = 7;
inline constexpr int kTextAttrItemTint1 = 8;
inline constexpr int kTextAttrItemTint2 = 9;

// Runs dialog 123 on `attributes`: 1 OK (the fields written back), 0 cancelled.
std::int16_t RunTextAttrDialog(std::uint8_t* attributes);

// The type commands' entries of the shell's table (text/TypeCommands.h), with the text
// attribute dialog and the type and paragraph dialogs (dialogs/TypeSpecsDialog.h,
// dialogs/ParaDialogs.h) they run.
void InstallTypeCommandEntries(ShellServices& shell);
