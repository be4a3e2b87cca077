// Feeds arbitrary bytes that start as a JPEG file does to the image reader: the JPEG decoder and
// the Exif orientation it applies must answer a code, never crash, hang, print or read out of
// bounds. (The general reader's target reaches JPEG too, but spends its time on PNG and TIFF.)
#include "platform/image/ImageFileInternal.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF)
        return 0;
    // Images above 16 MB are refused: a few bytes can claim a large picture that libjpeg would
    // fill with grey at length before it noticed the data was missing.
    constexpr std::uint64_t kFuzzByteLimit = std::uint64_t{16} << 20;
    lc::image::Image image;
    lc::IgnoreCode(lc::image::ReadImageBytes(data, size, "fuzz input", {}, &image, kFuzzByteLimit),
                   "any answer is fine; only crashes count");
    return 0;
}
