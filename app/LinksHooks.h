// File > Links in the program: the menu command and the Links dialog's procedure.
#pragma once

// Puts the links command into the program's hook table and installs the dialog.
void InstallLinksCommand();
