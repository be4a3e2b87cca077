// The styles pane (palette id -2) of the palette framework: the style rows of
// color/StylesPalette, the 11-item palette menu of the style commands (labels formatted with
// the selected style's name into a bounded 64-character buffer) and the outside program.
#pragma once

#include "palettes/PaletteWindows.h"

#include "platform/base/ErrCode.h"

#include <memory>
#include <string>

// The pane's maker for the palette framework (RegisterPaneFactory).
[[nodiscard]] std::unique_ptr<PalettePane> MakeStylesPane(std::int16_t id, std::string title,
                                                          std::uint16_t modeFlags);

// The palette menu's items (0-based; separators at 3, 5 and 8).
inline constexpr UINT kStylesMenuNew = 0;
inline constexpr UINT kStylesMenuEdit = 1;
inline constexpr UINT kStylesMenuDuplicate = 2;
inline constexpr UINT kStylesMenuRemove = 4;
inline constexpr UINT kStylesMenuTool = 6;
inline constexpr UINT kStylesMenuSecond = 7;
inline constexpr UINT kStylesMenuOption1 = 9;
inline constexpr UINT kStylesMenuOption2 = 10;

// The palette menu's command `command` on the palette's selected row (the pane's menu runs
// it). While one runs (its dialog open) a second one does nothing. A failure of duplicate,
// remove, reset base and the outside program is shown and answered; the others' answered.
[[nodiscard]] lc::ErrCode DoStylesCommand(UINT command);
[[nodiscard]] bool IsStylesCommandRunning();
