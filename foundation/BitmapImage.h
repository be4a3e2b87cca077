// The pixels of a bitmap that a device context drew into, as an Image of platform/image.
//
//   const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
//   ... draw into it through a memory DC ...
//   lc::image::Image pixels;
//   lc::ErrCode err = ReadBitmapImage(memory, bitmap, width, height, 24, &pixels);
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "platform/image/ImageFile.h"

#include <cstdint>

// The width x height pixels of `bitmap` (not selected into a DC while it is read; `dc` a DC of
// its device), rows top first: `depth` 1 gives a Grey image of black and white, 8 one of the
// device-independent bitmap's 256 greys, anything else Rgb. kErrRefused for sides below 1 or
// above 32767, or a bitmap that does not read (*out untouched on failure).
[[nodiscard]] lc::ErrCode ReadBitmapImage(HDC dc, HBITMAP bitmap, std::int32_t width,
                                          std::int32_t height, std::uint16_t depth,
                                          lc::image::Image* out);
