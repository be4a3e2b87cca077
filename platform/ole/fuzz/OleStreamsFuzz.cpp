// Fuzz target over the readers of an object's cached presentation and packaged file: the
// input is read as both. A crash, a hang, a leak or a presentation called drawable whose DIB
// runs past its bytes is a finding.
#include "platform/ole/OleStreams.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    OlePresentation pres;
    if (ParseOlePresentation(data, size, &pres) == S_OK && pres.data.size() > size)
        __builtin_trap();
    if (IsDrawableDib(pres.data.data(), pres.data.size()) && pres.data.size() < 44)
        __builtin_trap();
    OlePackage package;
    if (ParseOlePackage(data, size, &package) == S_OK && package.bytes.size() > size)
        __builtin_trap();
    return 0;
}
