// The picture conversions of the clipboard that need a page's units or pixels: the page size
// and resolution of a metafile picture from another program, and the pixels of its DIB.
// (The DIB blocks themselves are checked in platform/win/DibBlock.h.)
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/image/ImageFile.h"
#include "platform/win/DibBlock.h"

#include <cstdint>
#include <vector>


// A metafile picture's page size in 1/1440 inch and its resolution in units per inch, from
// its mapping mode and extents (the screen's dots per inch for MM_TEXT). Extents of 32768
// or more are halved with their axis's resolution. The frame is centred on the origin.
struct MetafileFrame {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;   // page units, centred
    std::int32_t naturalWidth = 0, naturalHeight = 0;        // the picture's own units
    std::int32_t xResolution = 0, yResolution = 0;
};
// kErrPictureSizeUnusable for a mapping mode outside 1-8, an extent that is not positive or
// a page size past 32-bit coordinates; *frame is filled only on success.
[[nodiscard]] lc::ErrCode GetMetafileFrame(std::int32_t mappingMode, std::int32_t xExt,
                                           std::int32_t yExt, std::int32_t screenDpi,
                                           MetafileFrame* frame);

// The pixels of a DIB from another program as an 8-bit Rgb image, rows top first: 1, 4 and
// 8 bits through the colour table, 16 bits as 5-5-5, 24 and 32 bits as BGR, bit fields by
// their masks (alpha left out). The block is checked by DibLayoutOf first (its codes);
// run-length pictures, a colour index past the table and more than kMaxDibPixels pixels are
// refused with kErrPictureUnreadable and kErrPictureSizeUnusable; *out is filled only on
// success.
inline constexpr std::uint64_t kMaxDibPixels = std::uint64_t{1} << 28;
[[nodiscard]] lc::ErrCode DibToImage(const std::uint8_t* dib, std::size_t size,
                                     lc::image::Image* out);
// The other way: an 8-bit Grey or Rgb image as an uncompressed 24-bit DIB (rows bottom up, BGR).
// kErrPictureSizeUnusable for an empty image or one whose pixels do not match its size, and
// for other modes; *dib is filled only on success.
[[nodiscard]] lc::ErrCode ImageToDib(const lc::image::Image& image, std::vector<std::uint8_t>* dib);
