#include "compose/TextDrawCallbacks.h"

namespace {

std::int32_t DrawNoRun(LineImageHeader* image, std::int32_t run, std::int32_t firstSlot,
                       std::int32_t, std::int32_t, const SEGMENT*)
{
    if (!image || run < 0 || run >= image->runCount) return 0;
    const std::int32_t slots = image->runs[run].spec.runLength;
    return slots > firstSlot ? slots - firstSlot : 0;
}

lc::ErrCode DrawNoObject(SEGMENT*)
{
    return lc::kNoErr;
}

TextDrawCallbacks g_callbacks{DrawNoRun, DrawNoObject};

}  // namespace

TextDrawCallbacks& CurrentTextDrawCallbacks()
{
    return g_callbacks;
}

void ResetTextDrawCallbacks()
{
    g_callbacks = {DrawNoRun, DrawNoObject};
}
