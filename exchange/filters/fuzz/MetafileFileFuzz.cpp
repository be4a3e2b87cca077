// Fuzzed bytes read as a placed metafile file (enhanced, placeable or plain 16-bit), then the
// page size its bounds give.
#include "exchange/filters/MetafileImport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MetafileDescription mf;
    if (ParseMetafileBytes(data, size, &mf) != lc::kNoErr)
        return 0;
    // Exactly one handle, and it holds bits.
    if ((mf.emf == 0) == (mf.wmf == 0))
        __builtin_trap();
    if ((mf.emf ? GetEnhMetaFileBits(mf.emf, 0, nullptr) : GetMetaFileBitsEx(mf.wmf, 0, nullptr)) == 0)
        __builtin_trap();
    ShortRect r{};
    if (MetafileExtentTwips(mf.bounds, mf.unitsPerInch, &r) == lc::kNoErr &&
        (r.right <= r.left || r.bottom <= r.top))
        __builtin_trap();
    if (mf.emf ? !DeleteEnhMetaFile(mf.emf) : !DeleteMetaFile(mf.wmf))
        __builtin_trap();
    return 0;
}
