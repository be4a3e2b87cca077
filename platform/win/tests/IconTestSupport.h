// Icons for tests: small PNGs written through libpng and a resource module holding them as
// RT_ICON resources, as a script's `data 3 <id> { file "x.png" }` compiles them.
#pragma once

#include "platform/resources/ResourceFormat.h"
#include "platform/resources/Resources.h"
#include "platform/win/Gdi.h"

#include <png.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace lc::win::testing {

// A PNG of `width` x `height` whose pixel (x, y) is paint(x, y): 0xAARRGGBB, straight alpha.
inline std::vector<std::uint8_t> MakePng(int width, int height,
                                         const std::function<std::uint32_t(int, int)>& paint)
{
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = paint(x, y);
            for (int shift : {16, 8, 0, 24})
                rgba.push_back(static_cast<std::uint8_t>(p >> shift));
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr))
        return {};
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr))
        return {};
    out.resize(size);
    return out;
}

// 32 x 32: opaque red in the top-left quarter, blue at alpha 128 in the bottom-right quarter,
// clear elsewhere.
inline std::vector<std::uint8_t> QuartersIconPng()
{
    return MakePng(32, 32, [](int x, int y) -> std::uint32_t {
        if (x < 16 && y < 16)
            return 0xFFFF0000u;
        if (x >= 16 && y >= 16)
            return 0x800000FFu;
        return 0;
    });
}

// 32 x 32: an opaque black frame 4 pixels wide round a clear middle.
inline std::vector<std::uint8_t> FrameIconPng()
{
    return MakePng(32, 32, [](int x, int y) -> std::uint32_t {
        const bool inside = x >= 4 && x < 28 && y >= 4 && y < 28;
        return inside ? 0u : 0xFF000000u;
    });
}

// A resource module holding each (id, bytes) as an RT_ICON resource; 0 when it cannot be
// built. The caller frees it with ResFreeModule.
inline HMODULE MakeIconModule(const std::vector<std::pair<WORD, std::vector<std::uint8_t>>>& icons)
{
    lc::ResContent content;
    for (const auto& [id, bytes] : icons)
        content.data.push_back(lc::ResDataItem{RT_ICON, id, {}, bytes});
    std::vector<std::uint8_t> image;
    HMODULE module = 0;
    if (lc::BuildResImage(content, &image) != lc::kNoErr ||
        ResLoadModuleMemory(image.data(), image.size(), &module) != lc::kNoErr)
        return 0;
    return module;
}

}  // namespace lc::win::testing
