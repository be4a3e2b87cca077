// The metafile picture's page size: every product in 64 bits, a size past 32-bit page
// coordinates refused rather than wrapped.
#include "exchange/clipboard/PictureConvert.h"

#include <limits>

namespace {

// Page size of an extent: extent x num / den, in 64 bits; false past 32-bit coordinates.
bool PageSize(std::int64_t extent, std::int64_t num, std::int64_t den, std::int32_t* out)
{
    const std::int64_t value = extent * num / den;
    if (value <= 0 || value > std::numeric_limits<std::int32_t>::max() / 2)
        return false;
    *out = static_cast<std::int32_t>(value);
    return true;
}

}  // namespace

lc::ErrCode GetMetafileFrame(std::int32_t mappingMode, std::int32_t xExt, std::int32_t yExt,
                             std::int32_t screenDpi, MetafileFrame* frame)
{
    if (!frame || xExt <= 0 || yExt <= 0)
        return lc::Fail(lc::win::kErrPictureSizeUnusable);
    std::int64_t num = 0;
    std::int64_t den = 1;
    std::int32_t resolution = 0;
    switch (mappingMode) {
    case 1:   // MM_TEXT
        if (screenDpi <= 0)
            return lc::Fail(lc::win::kErrPictureSizeUnusable);
        num = 1440; den = screenDpi; resolution = screenDpi;
        break;
    case 2: num = 7200; den = 1270; resolution = 254; break;      // MM_LOMETRIC
    case 3:                                                         // MM_HIMETRIC
    case 7:                                                         // MM_ISOTROPIC
    case 8: num = 7200; den = 12700; resolution = 2540; break;     // MM_ANISOTROPIC
    case 4: num = 1440; den = 100; resolution = 100; break;        // MM_LOENGLISH
    case 5: num = 1440; den = 1000; resolution = 1000; break;      // MM_HIENGLISH
    case 6: num = 1; den = 1; resolution = 1440; break;            // MM_TWIPS
    default: return lc::Fail(lc::win::kErrPictureSizeUnusable);
    }
    MetafileFrame out;
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (!PageSize(xExt, num, den, &width) || !PageSize(yExt, num, den, &height))
        return lc::Fail(lc::win::kErrPictureSizeUnusable);
    out.left = -(width / 2);
    out.right = out.left + width;
    out.top = -(height / 2);
    out.bottom = out.top + height;
    out.naturalWidth = xExt;
    out.naturalHeight = yExt;
    out.xResolution = resolution;
    out.yResolution = resolution;
    if (out.naturalWidth >= 32768) {
        out.naturalWidth /= 2;
        out.xResolution /= 2;
    }
    if (out.naturalHeight >= 32768) {
        out.naturalHeight /= 2;
        out.yResolution /= 2;
    }
    *frame = out;
    return lc::kNoErr;
}
