// Reads a PNG file back for the screenshot tests through libpng: an independent decoder, so a
// test sees what any viewer would.
#pragma once

#include "platform/win/Gdi.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace lc::win::testing {

// A COLORREF as the 0x00RRGGBB a PNG pixel reads as.
inline std::uint32_t AsRgb(COLORREF c)
{
    return (std::uint32_t{GetRValue(c)} << 16) | (std::uint32_t{GetGValue(c)} << 8) |
           GetBValue(c);
}

struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, rows top to bottom

    // 0x00RRGGBB of pixel (x, y), the window system's COLORREF order turned around.
    std::uint32_t Rgb(int x, int y) const
    {
        const std::uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
        return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    }

    // The bounding box of the pixels of one colour; {width, height, 0, 0} when there are none.
    RECT BoundsOf(COLORREF color) const
    {
        RECT box{width, height, 0, 0};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (Rgb(x, y) == AsRgb(color)) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    }
};

// False when the file is missing or is not a PNG libpng can read.
inline bool ReadPng(const std::string& path, PngImage* out)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    out->width = static_cast<int>(image.width);
    out->height = static_cast<int>(image.height);
    out->rgb.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

// The window as a saved PNG file shows it: written under a scratch name, read back and
// removed. A failed step fails the test and leaves the image empty.
inline PngImage ShotOf(HWND window, const char* name)
{
    const std::string path = "/tmp/lc-shot-" + std::to_string(getpid()) + "-" + name + ".png";
    PngImage png;
    EXPECT_EQ(SaveWindowPng(window, path.c_str()), kNoErr);
    EXPECT_TRUE(ReadPng(path, &png));
    std::remove(path.c_str());
    return png;
}

}  // namespace lc::win::testing
