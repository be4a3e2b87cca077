// Fuzzed bytes read as an EPS: the binary header and the comment reader, then the size its
// bounding box gives.
#include "exchange/filters/EpsFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    EpsInfo eps;
    if (ParseEps(data, size, &eps) != lc::kNoErr)
        return 0;
    // What the reader names lies inside the bytes.
    if (eps.psOffset > size || eps.psLength > size - eps.psOffset)
        __builtin_trap();
    ShortRect r{};
    if (EpsExtentTwips(eps, &r) == lc::kNoErr && (r.right <= r.left || r.bottom <= r.top))
        __builtin_trap();
    return 0;
}
