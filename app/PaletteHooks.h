// The shell's palettes: the palette manager made with the main window at start-up and its
// layout saved at the end.
#pragma once

// The palette manager made with the main window and its palettes shown (start-up step 19);
// its layout and settings saved and the manager let go (the end).
void ShowPalettesAtStartup();
void SavePalettesAtEnd();

