// The readers of what a filter library and a replay file hand the host, over arbitrary bytes:
// the first byte picks the property list, the terminology or the JSON descriptor reader.
#include "platform/filterhost/Descriptor.h"
#include "platform/filterhost/FilterResources.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t* body = data + 1;
    const std::size_t length = size - 1;
    switch (data[0] % 3) {
    case 0: {
        lc::filterhost::PiplInfo info;
        lc::IgnoreCode(lc::filterhost::ParsePipl(body, length, &info), "only crashes matter");
        break;
    }
    case 1: {
        lc::filterhost::AeteInfo info;
        lc::IgnoreCode(lc::filterhost::ParseAete(body, length, &info), "only crashes matter");
        break;
    }
    default: {
        lc::filterhost::Descriptor descriptor;
        const std::string json(reinterpret_cast<const char*>(body), length);
        if (lc::filterhost::DescriptorFromJson(json, &descriptor) == lc::kNoErr) {
            // What was read writes out and reads back to the same descriptor.
            lc::filterhost::Descriptor again;
            if (lc::filterhost::DescriptorFromJson(lc::filterhost::DescriptorToJson(descriptor),
                                                   &again) != lc::kNoErr ||
                !(again == descriptor))
                __builtin_trap();
        }
        break;
    }
    }
    return 0;
}
