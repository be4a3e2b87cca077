// The colours pane (palette id -1) of the palette framework: a header with the fill, line and
// both target buttons and the tint field, the list of the publication's colours (a swatch and
// the name per row) and the information line below it, and the palette menu of the colour
// commands. It shows ColoursPalette() and sends clicks back to it.
#pragma once

#include "palettes/PaletteWindows.h"

#include "platform/base/ErrCode.h"

#include <memory>
#include <string>

// The pane's maker for the palette framework (RegisterPaneFactory).
[[nodiscard]] std::unique_ptr<PalettePane> MakeColoursPane(std::int16_t id, std::string title,
                                                           std::uint16_t modeFlags);

// The palette menu's items (0-based; separators at 3, 6 and 9).
inline constexpr UINT kColoursMenuNew = 0;
inline constexpr UINT kColoursMenuRemove = 1;
inline constexpr UINT kColoursMenuEdit = 2;
inline constexpr UINT kColoursMenuTint = 4;
inline constexpr UINT kColoursMenuKind = 5;
inline constexpr UINT kColoursMenuCopy = 7;
inline constexpr UINT kColoursMenuRemoveUnused = 8;
inline constexpr UINT kColoursMenuModelIcons = 10;
inline constexpr UINT kColoursMenuKindIcons = 11;

// The palette command a colour row dropped on a target button runs: on the fill button a
// user colour's row is removed, on the line button a row the edit-colour dialog takes is
// edited and another one (paper, black, registration) starts a new colour from it. -1 for no
// command (the both button, a row past the list, a fixed row on the fill button).
[[nodiscard]] int ColourRowDropCommand(std::int32_t row, std::int16_t button);

// The pane's geometry, for the tests and the drivers: the list's first row, the row height,
// the header's height and the buttons' rectangles (pane client coordinates).
[[nodiscard]] int ColoursHeaderHeight();
[[nodiscard]] RECT ColoursButtonRect(std::int16_t id);
