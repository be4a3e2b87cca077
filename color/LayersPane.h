// The layers pane (palette id -4) of the palette framework: the layers list of
// color/LayersList drawn row by row (eye and lock columns, the colour swatch, the selection
// mark, the current layer's pen, the name; the default layer's in square brackets), a header
// with the delete and new-layer buttons, and the 12-item palette menu of the layer commands of
// store/LayerCommands.
#pragma once

#include "palettes/PaletteWindows.h"

#include "platform/base/ErrCode.h"
#include "platform/win/Gdi.h"

#include <memory>
#include <string>

// The pane's maker for the palette framework (RegisterPaneFactory).
[[nodiscard]] std::unique_ptr<PalettePane> MakeLayersPane(std::int16_t id, std::string title,
                                                          std::uint16_t modeFlags);

// The palette menu's items (0-based; separators at 3, 5 and 8).
inline constexpr std::int16_t kLayersMenuNew = 0;
inline constexpr std::int16_t kLayersMenuDelete = 1;
inline constexpr std::int16_t kLayersMenuMerge = 2;
inline constexpr std::int16_t kLayersMenuOptions = 4;
inline constexpr std::int16_t kLayersMenuHideOthers = 6;
inline constexpr std::int16_t kLayersMenuLockOthers = 7;
inline constexpr std::int16_t kLayersMenuPasteRemembers = 9;
inline constexpr std::int16_t kLayersMenuSelectObjects = 10;
inline constexpr std::int16_t kLayersMenuDeleteUnused = 11;

// The part of a row at x (row width `rowRight`): 1 the eye column, 2 the lock column, 3 the
// selection mark (only on a row that holds selected objects), 0 the name.
[[nodiscard]] int HitTestLayerPart(int x, int rowRight, bool holdsSelection);

// The drop position of a drag of the selected rows at list y `y` (a list `height` high of
// `rows` rows `rowHeight` high, first row shown `top`): the row boundary nearest the point
// (0 above the first row .. rows below the last); above the list the first row shown, below
// it the boundary after the last row shown. -1 without rows.
[[nodiscard]] int LayerDropPosition(int y, int height, int rowHeight, int top, int rows);
// Whether the selection mark of row `source` may be dropped on row `target`: another row of
// the list whose layer is not both hidden and locked.
[[nodiscard]] bool SelectionMarkTargetAllowed(int source, int target);
// The insertion marker of the layer drags, drawn in XOR at list y `y` (a second drawing takes
// it off): a line from x 45 to `right` - 2 with small arrow heads at both ends.
void DrawLayerInsertionMarker(HDC dc, int y, int right);

// Runs palette menu command `item` on the selected rows (Alt: without the confirming dialog;
// Shift: select-objects adds to the selection). While one runs (its dialog open) another does
// nothing (kNoErr), and the palette's list takes no clicks (IsLayersCommandRunning).
[[nodiscard]] lc::ErrCode DoLayersCommand(std::int16_t item, bool alt, bool shift);
[[nodiscard]] bool IsLayersCommandRunning();
