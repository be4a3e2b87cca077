// Feeds arbitrary bytes to the reader of a placed picture's stored copy (the bytes come from
// the publication file, which may be damaged), then halves what it read as the export's
// averaging reader would: a code, never a crash, a hang or a read out of bounds.
#include "exchange/images/ImageExport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    lc::image::Image pixels;
    if (ReadStoredCopyPixels(data, size, &pixels) != lc::kNoErr)
        return 0;
    lc::image::Image half;
    const auto w = static_cast<std::uint32_t>(pixels.width);
    const auto h = static_cast<std::uint32_t>(pixels.height);
    lc::IgnoreCode(ResampleRect(pixels, 0, 0, w, h, w / 2 + 1, h / 2 + 1, &half),
                   "any answer is fine; only crashes count");
    return 0;
}
