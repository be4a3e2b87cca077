/*
 * Keeps one callback per refresh step in a small table. Registering fills a slot, and a refresh
 * walks the slots in a fixed order, with the mode notice and the style refresh called directly in
 * between.
 */
#include "palettes/PaletteRefresh.h"

#include "palettes/PaletteManager.h"

#include "platform/store/Store.h"
#include "store/PageNumberMarkers.h"
#include "store/PageRecords.h"

namespace {

using Entry = void (*)();

Entry* Entries()
{
    // Being a local static, the table exists at its first use, even from another file's static
    // initialisation.
    static Entry entries[kPaletteRefreshSteps] = {};
    return entries;
}

void Run(PaletteRefreshStep step)
{
    if (const Entry entry = Entries()[static_cast<int>(step)])
        entry();
}

}  // namespace

lc::ErrCode RegisterPaletteRefresh(PaletteRefreshStep step, void (*entry)())
{
    const int at = static_cast<int>(step);
    if (at < 0 || at >= kPaletteRefreshSteps)
        return kErrBadRefreshStep;
    // Registering a step again replaces its entry.
    Entries()[at] = entry;
    return lc::kNoErr;
}

void RefreshPalettes()
{
    const HSTORE store = CurrentPub().store;
    if (!store || FSIsDamaged(store) != 0)
        return;
    NotifyPalettesOfMode(0);
    Run(PaletteRefreshStep::Hyperlinks);
    lc::IgnoreCode(RefreshCurrentSpecs(), "the style list shows what it can");
    Run(PaletteRefreshStep::Colors);
    if (IsPaletteShown(2) != 0)
        Run(PaletteRefreshStep::ControlPalette);
    Run(PaletteRefreshStep::Layers);
    Run(PaletteRefreshStep::Masters);
    Run(PaletteRefreshStep::Additions);
}
