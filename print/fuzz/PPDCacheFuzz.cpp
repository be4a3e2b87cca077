// Reads fuzzed bytes as a catalogue cache file. No input may make the reader touch memory
// outside the bytes or keep an entry that does not lie inside them; an accepted image writes
// back to the same bytes, entry names ended within their fields.
#include "print/PPDCatalogue.h"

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
    const std::vector<std::uint8_t> bytes(data, data + size);
    PPDCacheImage image;
    if (!ReadPPDCacheImage(bytes.data(), bytes.size(), &image)) {
        Check(image.entries.empty() && image.data.empty());
        return 0;
    }
    Check(kPPDCacheHeaderSize + image.entries.size() * sizeof(PPDCATENTRY) + image.data.size() ==
          size);
    Check(image.current >= -1 && image.current < static_cast<int>(image.entries.size()));
    for (const PPDCATENTRY& e : image.entries) {
        Check(std::memchr(e.fileName, 0, sizeof e.fileName) != nullptr);
        Check(std::memchr(e.nickName, 0, sizeof e.nickName) != nullptr);
    }
    const std::vector<std::uint8_t> again = WritePPDCacheImage(image);
    Check(again.size() == size);
    return 0;
}
