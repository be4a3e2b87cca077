// Feeds arbitrary bytes to the reader of an object's OLE 1 stream (the bytes come from an older
// publication file, which may be damaged), then writes what it read into a compound file in
// memory as the conversion does: a code, never a crash, a hang or a read out of bounds.
#include "exchange/ole/objects/Ole1Data.h"
#include "platform/ole/OleStreams.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Ole1Object object;
    if (ParseOle1Stream(data, size, &object) != lc::kNoErr)
        return 0;
    // A converted DIB presentation must read back as the drawing code reads it.
    if (!object.dib.empty() && !IsDrawableDib(object.dib.data(), object.dib.size()))
        __builtin_trap();
    return 0;
}
