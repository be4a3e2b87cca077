// The dialogs of the Create index command: the index options dialog (38) and, inside it, the
// index format dialog (39) on the records of text/IndexGen.h.
//
//   InstallIndexGenDialogs(shell);   // at start-up, while the shell's table is filled
//
// The procedures only move the user's choices between the items and the records; the options
// are stored and the index is made by text/IndexGen.h.
#pragma once

#include <cstdint>

struct ShellServices;

// Dialog 38 on its INDEXOPTIONS: 1 for OK, the record written back (rebuildTopics set when OK
// was pressed with Ctrl); 0 for Cancel, a null record or a dialog that could not be shown, the
// record as it was.
std::int16_t RunIndexOptionsDialog(void* options);

// Installs the procedures of dialogs 38 and 39 and the shell's entry for dialog 38 into
// `shell`.
void InstallIndexGenDialogs(ShellServices& shell);
