/*
 * Free functions forward calls to the control palette window and look it up again on each call, so
 * a caller holds no pointer to it. Shown yields null for a missing or hidden palette, which turns
 * the call into a no-op or a false answer. The unit setter skips that visibility test.
 * SetControlPaletteEntries publishes three of the functions in a service table and registers the
 * rebuild as a refresh step.
 */
#include "palettes/ControlPaletteFacades.h"

#include "palettes/ControlPaletteWindow.h"
#include "palettes/PaletteManager.h"
#include "palettes/PaletteRefresh.h"

#include "platform/win/Input.h"
#include "store/PageRecords.h"
#include "store/services/PaletteServices.h"

namespace {

// The palette while it is shown.
ControlPaletteWindow* Shown()
{
    ControlPaletteWindow* cp = TheControlPalette();
    return cp && IsPaletteShown(kControlPaletteType) != 0 ? cp : nullptr;
}

}  // namespace

void UpdateControlPalette()
{
    if (ControlPaletteWindow* cp = Shown())
        cp->RebuildControlPalette();
}

void RefreshControlPalette()
{
    if (ControlPaletteWindow* cp = Shown())
        cp->RebuildControlPalette();
}

void SetControlPaletteUnits(std::uint16_t horizontal, std::uint16_t vertical)
{
    // A hidden palette takes the new units too, so they are in place when it is next shown. A pair
    // (2, 6) reaches the fields as (2, 0).
    if (ControlPaletteWindow* cp = TheControlPalette())
        cp->SetControlPaletteFieldUnits(static_cast<std::int16_t>(horizontal),
                                        static_cast<std::int16_t>(vertical == 6 ? 0 : vertical));
}

void ControlPaletteTrackPoint(ShortPoint point)
{
    if (ControlPaletteWindow* cp = Shown())
        cp->TrackPointerPosition(point);
}

void ControlPaletteTrackDelta(std::int16_t dx, std::int16_t dy)
{
    if (ControlPaletteWindow* cp = Shown())
        cp->TrackDragDelta(dx, dy);
}

void ControlPaletteTrackRotation(std::int32_t angle)
{
    if (ControlPaletteWindow* cp = Shown())
        cp->TrackRotation(angle);
}

void ControlPaletteShowHandle(std::int16_t handle)
{
    if (ControlPaletteWindow* cp = Shown())
        cp->ShowHandleRefPoint(handle);
}

void ReturnFocusFromControlPalette()
{
    if (Shown() && ControlPaletteLacksFocus() == 0)
        SetFocus(CurrentPub().windowParts.window);
}

bool ControlPaletteCommand(std::uint16_t command)
{
    ControlPaletteWindow* cp = Shown();
    return cp && cp->HandleControlPaletteCommand(command);
}

bool OfferControlPaletteKey(std::uint16_t key, bool typed)
{
    ControlPaletteWindow* cp = Shown();
    return cp && cp->OfferKey(key, typed);
}

void SetControlPaletteEntries(PaletteServices* table)
{
    // The table is written without a null test, so the caller has to pass a live one.
    table->refreshControlPalette = &RefreshControlPalette;
    table->setControlPaletteUnits = &SetControlPaletteUnits;
    table->setControlPaletteHandle = &ControlPaletteShowHandle;
    lc::IgnoreCode(RegisterPaletteRefresh(PaletteRefreshStep::ControlPalette, &UpdateControlPalette),
                   "a step of the refresh order always takes its entry");
}
