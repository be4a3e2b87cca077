#include "palettes/DocumentSwitch.h"

#include "palettes/ControlPaletteFacades.h"
#include "palettes/PaletteManager.h"
#include "palettes/PaletteRefresh.h"

#include "store/NeutralServices.h"
#include "store/PageRecords.h"
#include "store/PubDocument.h"
#include "store/services/ColorServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/TextServices.h"

namespace {

struct PushedPub {
    void* pub = nullptr;
    std::int32_t nesting = 0;
};

PushedPub& Pushed()
{
    static PushedPub pushed;
    return pushed;
}

// The block left is the current publication object's stored copy (the one being left): it
// is marked as saved into.
void MarkSaved(const std::uint8_t* leave)
{
    PubDocument* current = CurrentPubDocument();
    if (leave && current && reinterpret_cast<const std::uint8_t*>(current->StateCopy()) == leave)
        current->MarkStateSaved();
}

// The palettes that show the current publication's lists take those of the publication just
// entered, in this order. A folder whose table is not registered has nothing to show.
void ReloadPalettesForPub()
{
    const DocumentState& g = CurrentPub();
    const TextServices* text = nullptr;
    if (g.tempListHandles[kTempStyleNames] != 0 && GetServices(&text) == lc::kNoErr) {
        text->rebindStyleNameList(g.tempListHandles[kTempStyleNames]);
        InvalPalette(kStylesPane);
    }
    const ColorServices* color = nullptr;
    const bool colors = GetServices(&color) == lc::kNoErr;
    if (colors && g.colors != 0) {
        lc::IgnoreCode(color->reloadColorList(g.tempListHandles[kTempColorArray]),
                       "the colours palette shows the colours again at its next refresh");
        InvalPalette(kColorsPane);
    }
    if (const PaletteManager* m = ThePaletteManager(); m && m->Host().toolState)
        ShowToolStateInToolbox(m->Host().toolState());
    // FIXME(the control palette): the control palette takes the publication's zero point,
    // units and the values that go with them.
    // FIXME(the layers, master pages and styles palettes): the master pages palette reloaded
    // for the store and the master page list of the publication state, and brought to the
    // current page.
    if (colors)
        color->bindLayersPalette(g.store, g.settings.layerListId);
    // FIXME(the layers, master pages and styles palettes): the layers palette's rows brought
    // up to date after the reload.
    // FIXME(the hyperlinks palette): the hyper-content manager bound to the publication
    // window's parts.
}

}  // namespace

void SwitchDocumentState(std::int16_t /*flag*/, std::uint8_t* leave, const std::uint8_t* enter,
                         std::int16_t keepPalettes)
{
    if (leave == enter && leave != nullptr) {
        SaveDocumentState(leave);
        MarkSaved(leave);
        return;
    }
    if (leave == enter)
        return;
    // The progress indicator's state is not part of the block (it is the dialog framework's
    // own), so it stays with the running operation whatever is switched.
    MoveDocumentState(leave, enter);
    MarkSaved(leave);
    if (!enter) {
        NotifyPalettesOfMode(kModeNoPub);
        return;
    }
    // Quiet: the palettes only hear that a publication is current. A publication without a
    // window (opened for a script or an export) leaves them as with none.
    if (keepPalettes)
        NotifyPalettesOfMode(kModePubCurrent);
    else if (CurrentPub().windowParts.window == 0)
        NotifyPalettesOfMode(kModeNoPub);
    else {
        ReloadPalettesForPub();
        NotifyPalettesOfMode(kModePubCurrent);
        // FIXME(application palette rebuild on a switch): the application palette rebuilt for the publication window.
    }
}

std::int32_t PushCurrentPubWindow()
{
    PushedPub& pushed = Pushed();
    const PaletteManager* m = ThePaletteManager();
    const PaletteHost* host = m ? &m->Host() : nullptr;
    if (!pushed.pub) {
        pushed.pub = host && host->currentPub ? host->currentPub() : nullptr;
    } else if (host && host->restoreCurrentPub) {
        host->restoreCurrentPub(pushed.pub);
    }
    ++pushed.nesting;
    return 1;
}

void RestorePushedPubWindow()
{
    const PushedPub& pushed = Pushed();
    const PaletteManager* m = ThePaletteManager();
    if (!pushed.pub || !m || !m->Host().currentPub || !m->Host().restoreCurrentPub)
        return;
    if (m->Host().currentPub() != pushed.pub)
        m->Host().restoreCurrentPub(pushed.pub);
}

void PopCurrentPubWindow()
{
    PushedPub& pushed = Pushed();
    RestorePushedPubWindow();
    if (pushed.nesting > 0 && --pushed.nesting == 0)
        pushed.pub = nullptr;
}

lc::ErrCode RegisterPaletteServices()
{
    const PaletteServices* current = nullptr;
    PaletteServices table = GetServices(&current) == lc::kNoErr ? *current : NeutralPalettes();
    table.switchDocumentState = &SwitchDocumentState;
    table.refreshPalettes = &RefreshPalettes;
    SetControlPaletteEntries(&table);
    // The facades answer for the palettes they know; with no manager they do nothing.
    table.isPaletteShown = [](std::int16_t type) { return IsPaletteShown(type) != 0; };
    table.hidePalette = [](std::int16_t id) { HidePalette(id); };
    table.showPalette = [](std::int16_t id) { ShowPalette(id); };
    table.toolboxButton = &GetToolboxButton;
    table.setToolboxButton = &SetToolboxButton;
    table.setToolboxVariant = [](std::int16_t vertical) { static_cast<void>(SetToolboxVariant(vertical)); };
    table.hidePalettes = [] {
        if (PaletteManager* m = ThePaletteManager(); m && m->PalettesShown())
            m->TogglePalettes(false);
    };
    table.showPalettes = [] {
        if (PaletteManager* m = ThePaletteManager(); m && !m->PalettesShown())
            m->TogglePalettes(false);
    };
    return RegisterServices(table);
}
