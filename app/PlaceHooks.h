// File > Place and the loaded place cursor in the program: the menu's place entries, the
// text place cursor's click, the filter manager's start and end, and the selection the place
// command reads.
#pragma once

// Puts the place command, Layout > Autoflow, the loaded cursor's hooks and the filter manager's
// set-up into the program's hook tables.
void InstallPlaceCommand();
