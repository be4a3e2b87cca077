/*
 * Keeps one current drawing device in a function-local static that starts as the do-nothing
 * device. A ScopedTextDrawDevice saves a copy of it and assigns its own; its destructor assigns
 * the copy back, so nested scopes must end in reverse order.
 */
#include "compose/TextDrawCallbacks.h"

namespace {

std::int32_t DrawNoRun(LineImageHeader* image, std::int32_t run, std::int32_t firstSlot,
                       std::int32_t, std::int32_t, const SEGMENT*)
{
    // A run of 5 slots asked from slot 2 answers 3; a run index out of range answers 0.
    if (!image || run < 0 || run >= image->runCount) return 0;
    const std::int32_t slots = image->runs[run].spec.runLength;
    return slots > firstSlot ? slots - firstSlot : 0;
}

TextDrawDevice& Current()
{
    static TextDrawDevice device = NoTextDrawDevice();
    return device;
}

}  // namespace

TextDrawDevice NoTextDrawDevice()
{
    return TextDrawDevice{
        &DrawNoRun,
        [](SEGMENT*) { return lc::kNoErr; },
        [](const ShortRect*, std::int16_t) {},
        [](const ShortRect*) {},
        [](const SEGMENT*) {},
        [] { return HDC{0}; },
        [] {},
    };
}

const TextDrawDevice& CurrentTextDrawDevice()
{
    return Current();
}

ScopedTextDrawDevice::ScopedTextDrawDevice(const TextDrawDevice& device) : m_saved(Current())
{
    Current() = device;
}

ScopedTextDrawDevice::~ScopedTextDrawDevice()
{
    Current() = m_saved;
}
