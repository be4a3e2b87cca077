// The picture conversions of the clipboard that need a page's units: the page size and
// resolution of a metafile picture from another program. (The DIB blocks themselves are
// platform/win/DibBlock.h.)
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/win/DibBlock.h"

#include <cstdint>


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
