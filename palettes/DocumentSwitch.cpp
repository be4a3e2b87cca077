#include "palettes/DocumentSwitch.h"

#include "store/NeutralServices.h"
#include "store/PageRecords.h"
#include "store/services/PaletteServices.h"

void SwitchDocumentState(std::int16_t /*flag*/, std::uint8_t* leave, const std::uint8_t* enter,
                         std::int16_t /*keepPalettes*/)
{
    // No palette shows per-publication contents yet, so keeping or rebuilding them is the
    // same: the state moves and nothing else.
    MoveDocumentState(leave, enter);
}

lc::ErrCode RegisterPaletteServices()
{
    const PaletteServices* current = nullptr;
    PaletteServices table = GetServices(&current) == lc::kNoErr ? *current : NeutralPalettes();
    table.switchDocumentState = &SwitchDocumentState;
    return RegisterServices(table);
}
