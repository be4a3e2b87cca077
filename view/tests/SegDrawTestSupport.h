// The exchange folder's filling of the drawing-procedure table, as far as the page display's
// tests need it (they may not include exchange/): every slot the display's own procedure.
#pragma once

#include "store/services/ViewServices.h"

inline void FillFromView(SegDrawProcTable* table, std::int16_t outputKind)
{
    *table = {};
    const ViewServices* view = nullptr;
    if (GetServices(&view) != lc::kNoErr)
        return;
    for (int slot = 0; slot < kSegDrawSlots; ++slot)
        table->slot[slot] = view->segDrawProc(static_cast<std::int16_t>(slot), outputKind);
}
