// The shell's palette hooks: the palette manager made with the main window at start-up, its
// layout saved at the end, and the Window menu, Tab key and mode messages handed to it.
#pragma once

// The palette manager made with the main window and its palettes shown (start-up step 19);
// its layout and settings saved and the manager let go (the end).
void ShowPalettesAtStartup();
void SavePalettesAtEnd();

// Fills the palette entries of the frame hooks.
void InstallPaletteHooks();
