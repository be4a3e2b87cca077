// The list palettes' menu options that are kept between runs of the program: the colours
// palette's model and kind icons and the master pages palette's prompt and adjust-layout
// items. One binary value of four 32-bit little-endian words (0 off, anything else on) under
// the palettes' settings key:
//   offset  size  option
//   0       4     colours palette: model icons
//   4       4     colours palette: kind icons
//   8       4     master pages palette: prompt (menu item 9)
//   12      4     master pages palette: adjust layout (menu item 10)
//
//   ListPaletteOptions o = LoadListPaletteOptions();
//   o.masterPrompt = !o.masterPrompt;
//   SaveListPaletteOptions(o);
#pragma once

struct ListPaletteOptions {
    bool colourModelIcons = false;
    bool colourKindIcons = false;
    bool masterPrompt = false;
    bool masterAdjustLayout = false;
};

// The options as last saved; a missing value, or one of another size, gives the defaults.
[[nodiscard]] ListPaletteOptions LoadListPaletteOptions();
// Writes all four; a settings file that cannot be written keeps the old value.
void SaveListPaletteOptions(const ListPaletteOptions& options);
