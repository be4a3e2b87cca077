// The shell's palette hooks: the palette manager made with the main window at start-up, its
// layout saved at the end, and the Window menu, Tab key and mode messages handed to it.
#pragma once

// Fills the palette entries of the command, start-up and frame hooks.
void InstallPaletteHooks();
