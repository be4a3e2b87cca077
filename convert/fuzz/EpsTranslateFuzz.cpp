// The search for the translation line before a PostScript graphic's bounding box, and its
// removal, over any text: the line found lies within the text and ends at the comment, and the
// text loses exactly its bytes.
#include "convert/Convert4x.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::size_t offset = 0, length = 0;
    Check(FindEpsBoundingBox4(data, size, &offset, &length) == lc::kNoErr);
    if (length != 0) {
        Check(offset + length + 13 <= size);
        Check(std::memcmp(data + offset + length, "%%BoundingBox", 13) == 0);
    }
    std::vector<std::uint8_t> text(data, data + size);
    Check(StripEpsTranslate4(&text) == lc::kNoErr);
    Check(text.size() == size - length);
    return 0;
}
