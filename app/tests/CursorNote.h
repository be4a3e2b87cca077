// The housekeeping after a command, watched where the user sees it: the palettes brought up to
// date, its last step. While a ScopedHousekeepingNote lives, the palette table's
// refreshPalettes calls `note`; the table registered before comes back when it goes. (The
// tool's cursor is no witness: it follows the window under the mouse, and in a test the mouse
// lies over none.)
//
//   ScopedHousekeepingNote watch([] { Log().push_back("after"); });
#pragma once

#include "store/NeutralServices.h"
#include "store/services/PaletteServices.h"

class ScopedHousekeepingNote {
public:
    explicit ScopedHousekeepingNote(void (*note)())
    {
        const PaletteServices* palettes = nullptr;
        m_before = GetServices(&palettes) == lc::kNoErr ? *palettes : NeutralPalettes();
        PaletteServices watched = m_before;
        watched.refreshPalettes = note;
        lc::IgnoreCode(RegisterServices(watched), "a complete table is taken");
    }
    ~ScopedHousekeepingNote()
    {
        lc::IgnoreCode(RegisterServices(m_before), "it was registered before");
    }
    ScopedHousekeepingNote(const ScopedHousekeepingNote&) = delete;
    ScopedHousekeepingNote& operator=(const ScopedHousekeepingNote&) = delete;

private:
    PaletteServices m_before{};
};
