// Feeds arbitrary bytes to the layered image file reader: it must answer a code, never crash,
// hang or read out of bounds, and it must never let the caller allocate more pixel bytes than
// 64 times the input (the most a PackBits pair can expand), however large the sizes claimed.
#include "platform/image/LayeredImage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    lc::image::LayeredImageReader reader(data, size);
    lc::image::LayeredImageInfo info;
    if (reader.ReadHeader(&info) != 0)
        return 0;
    if (info.pixelBytes == 0 || info.pixelBytes > 64 * std::uint64_t{size})
        std::abort();  // the bound before allocation does not hold
    std::vector<std::uint8_t> pixels(info.pixelBytes);
    const std::int16_t code = reader.ReadImageData(pixels.data(), pixels.size());
    if (code != 0 && code != lc::image::kLayeredBadPixels && code != lc::image::kLayeredNoMemory)
        std::abort();  // a code the loader does not expect from the pixel data
    return 0;
}
