// The control palette's facades: what the rest of the program calls without a palette object.
// Each finds the control palette through the palette manager and does nothing while there is
// none, or while it is hidden.
//
//   ControlPaletteTrackDelta(dx, dy);   // every mouse move of a drag of the selection
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"

#include <cstdint>

// The palette rebuilt from the tool and the selection.
void UpdateControlPalette();
// The ruler zero point taken again, and the palette rebuilt.
void RefreshControlPalette();
// The horizontal and vertical units of the lengths (DEFAULTSREC's unit words; a vertical unit
// 6 is taken as 0).
void SetControlPaletteUnits(std::uint16_t horizontal, std::uint16_t vertical);
// Live tracking: the pointer's page point (mode 4), the offset of a drag of the selection
// since its press, the handle a press found (column 0-2 plus 8 x row 0-2).
void ControlPaletteTrackPoint(ShortPoint point);
void ControlPaletteTrackDelta(std::int16_t dx, std::int16_t dy);
// The angle a rotating drag has turned the selection by since its press (thousandths of a
// degree).
void ControlPaletteTrackRotation(std::int32_t angle);
void ControlPaletteShowHandle(std::int16_t handle);
// The keyboard given back to the publication window when a field of the palette has it.
void ReturnFocusFromControlPalette();
// A window command of the shortcut tables (1313-1316) offered to the shown palette: true
// when it took it.
bool ControlPaletteCommand(std::uint16_t command);
// A key of the key routing offered to the palette while it holds the keyboard (see
// ControlPaletteWindow::OfferKey): true when it took it.
bool OfferControlPaletteKey(std::uint16_t key, bool typed);

// The control palette's entries of PaletteServices, and its step of the palettes' refresh
// order (RefreshPalettes).
struct PaletteServices;
void SetControlPaletteEntries(PaletteServices* table);
