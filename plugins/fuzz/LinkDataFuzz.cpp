// Link data blocks of any bytes through the payload's conversion and bounds: a payload handed
// out lies inside the block, and a second look at a converted block finds the same payload.
#include "plugins/interfaces/ObjectInfoInterface.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> block(data, data + size);
    std::size_t offset = 0, length = 0;
    if (LinkDataPayload(block.data(), block.size(), &offset, &length) != lc::kNoErr)
        return 0;
    if (length == 0 || offset > block.size() || length > block.size() - offset)
        std::abort();
    std::size_t again = 0, againLength = 0;
    if (LinkDataPayload(block.data(), block.size(), &again, &againLength) != lc::kNoErr ||
        again != offset || againLength != length)
        std::abort();
    volatile std::uint8_t sum = 0;
    for (std::size_t i = 0; i < length; ++i)
        sum = static_cast<std::uint8_t>(sum + block[offset + i]);
    return 0;
}
