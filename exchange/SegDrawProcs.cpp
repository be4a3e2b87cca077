#include "exchange/SegDrawProcs.h"

namespace {

SegDrawProc& EmbeddedObjectDrawProc()
{
    static SegDrawProc proc = nullptr;
    return proc;
}

}  // namespace

void SetEmbeddedObjectDrawProc(SegDrawProc proc)
{
    EmbeddedObjectDrawProc() = proc;
}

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
    // Placed pictures (kinds 10 and 15) and placed EPS graphics (kind 11) play their stored
    // screen copy; one that cannot be played answers 0xFFFF and the pipeline draws the
    // placeholder.
    if (table->slot[kSegDrawStoredCopy]) {
        table->slot[kPlacedPictureSlot] = table->slot[kSegDrawStoredCopy];
        table->slot[kPlacedEpsSlot] = table->slot[kSegDrawStoredCopy];
    }
    if (EmbeddedObjectDrawProc() && outputKind != kSegDrawPostScript)
        table->slot[kEmbeddedObjectSlot] = EmbeddedObjectDrawProc();
    const SegDrawProc fallback = table->slot[kSegDrawFallback];
    for (int slot : kPlacedGraphicSlots) {
        if (!table->slot[slot])
            table->slot[slot] = fallback;
    }
}
