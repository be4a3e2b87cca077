// Feeds arbitrary bytes to the PNG and TIFF reader: it must answer a code, never crash, hang
// or read out of bounds.
#include "platform/image/ImageFileInternal.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Images above 16 MB are refused: real images of that size are fine, but a fuzz run would
    // spend its time and memory decoding them.
    constexpr std::uint64_t kFuzzByteLimit = std::uint64_t{16} << 20;
    lc::image::ReadOptions options;
    options.fillAlpha = size % 2 == 0;  // both alpha paths, chosen by the input itself
    lc::image::Image image;
    lc::IgnoreCode(lc::image::ReadImageBytes(data, size, "fuzz input", options, &image, kFuzzByteLimit),
                   "any answer is fine; only crashes count");
    return 0;
}
