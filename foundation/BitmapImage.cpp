#include "foundation/BitmapImage.h"

#include "platform/win/Gdi.h"

#include <utility>
#include <vector>

lc::ErrCode ReadBitmapImage(HDC dc, HBITMAP bitmap, std::int32_t width, std::int32_t height,
                            std::uint16_t depth, lc::image::Image* out)
{
    if (out == nullptr || bitmap == 0 || width < 1 || height < 1 || width > 32767 ||
        height > 32767)
        return lc::Fail(lc::kErrRefused);
    // Bottom-up rows of `bits` bits: 32 blue first, or indices into the colour table.
    const WORD bits = depth == 1 || depth == 8 ? WORD(depth) : WORD(32);
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = LONG(width);
    info.header.biHeight = LONG(height);
    info.header.biPlanes = 1;
    info.header.biBitCount = bits;
    info.header.biCompression = BI_RGB;
    const std::int64_t stride = (std::int64_t{width} * bits + 31) / 32 * 4;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(stride * height));
    if (GetDIBits(dc, bitmap, 0, UINT(height), rows.data(), reinterpret_cast<BITMAPINFO*>(&info),
                  DIB_RGB_COLORS) != int(height))
        return lc::Fail(lc::kErrRefused);
    const std::size_t planes = bits == 32 ? 3 : 1;
    lc::image::Image image;
    image.width = width;
    image.height = height;
    image.mode = planes == 3 ? lc::image::PixelMode::Rgb : lc::image::PixelMode::Grey;
    image.planes = static_cast<std::uint16_t>(planes);
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * planes);
    for (std::int64_t y = 0; y < height; ++y) {
        const std::uint8_t* from = rows.data() + (height - 1 - y) * stride;
        std::uint8_t* to = image.pixels.data() + y * width * std::int64_t(planes);
        for (std::int64_t x = 0; x < width; ++x) {
            if (bits == 32) {
                to[x * 3] = from[x * 4 + 2];
                to[x * 3 + 1] = from[x * 4 + 1];
                to[x * 3 + 2] = from[x * 4];
            } else {
                const int index = bits == 8 ? from[x] : (from[x / 8] >> (7 - x % 8)) & 1;
                to[x] = info.colours[index].rgbRed;   // the table is a grey ramp
            }
        }
    }
    *out = std::move(image);
    return lc::kNoErr;
}
