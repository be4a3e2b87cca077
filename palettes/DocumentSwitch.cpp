#include "palettes/DocumentSwitch.h"

#include "store/PageRecords.h"

void SwitchDocumentState(std::int16_t /*flag*/, std::uint8_t* leave, const std::uint8_t* enter,
                         std::int16_t /*keepPalettes*/)
{
    // No palette shows per-publication contents yet, so keeping or rebuilding them is the
    // same: the state moves and nothing else.
    if (leave)
        SaveDocumentState(leave);
    if (enter && enter != leave)
        LoadDocumentState(enter);
}
