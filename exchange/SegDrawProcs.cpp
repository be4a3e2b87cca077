#include "exchange/SegDrawProcs.h"

void InitSegDrawProcs(SegDrawProcTable* table, std::int16_t outputKind)
{
    if (!table)
        return;
    *table = {};
    const ViewServices* view = nullptr;
    if (GetServices(&view) != lc::kNoErr || !view->segDrawProc)
        return;
    for (int slot = 0; slot < kSegDrawSlots; ++slot)
        table->slot[slot] = view->segDrawProc(static_cast<std::int16_t>(slot), outputKind);
    const SegDrawProc fallback = table->slot[kSegDrawFallback];
    for (int slot : kPlacedGraphicSlots) {
        if (!table->slot[slot])
            table->slot[slot] = fallback;
    }
}
