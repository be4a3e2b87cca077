// The object-list reader over any stream image: never a crash or a hang, and what it keeps
// writes and reads back to the same records.
#include "hyperlinks/HyperContentStorage.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    HcmContext context(1);
    lc::IgnoreCode(DecodeObjectList(data, size, &context), "any answer will do");
    const std::vector<std::uint8_t> again = EncodeObjectList(context);
    HcmContext reread(1);
    const lc::ErrCode err = DecodeObjectList(again.data(), again.size(), &reread);
    if ((err != lc::kNoErr && err != kErrHcmNoHyperContent) || reread.Count() != context.Count() ||
        EncodeObjectList(reread) != again)
        std::abort();
    return 0;
}
