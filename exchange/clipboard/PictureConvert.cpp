// The metafile picture's page size: every product in 64 bits, a size past 32-bit page
// coordinates refused rather than wrapped. A DIB's pixels are read only inside the layout its
// check answered, which holds the colour table and the rows inside the block.
#include "exchange/clipboard/PictureConvert.h"

#include "platform/base/ByteOrder.h"

#include <bit>
#include <limits>

namespace {

// Page size of an extent: extent x num / den, in 64 bits; false past 32-bit coordinates.
bool PageSize(std::int64_t extent, std::int64_t num, std::int64_t den, std::int32_t* out)
{
    // Extents reach here positive and no factor exceeds 7200, so the product fits easily in 64
    // bits. The division truncates, so a tiny extent can come out as 0 and is refused below: 1 x
    // 7200 / 12700 is 0.
    const std::int64_t value = extent * num / den;
    if (value <= 0 || value > std::numeric_limits<std::int32_t>::max() / 2)
        return false;
    *out = static_cast<std::int32_t>(value);
    return true;
}

// One channel of a bit-field pixel scaled to 8 bits.
std::uint8_t MaskedChannel(std::uint32_t pixel, std::uint32_t mask)
{
    // An absent mask makes its channel 0. It has to return here, since countr_zero would answer 32
    // and shifting a 32-bit value by 32 is undefined.
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const int width = std::popcount(mask >> shift);
    const std::uint32_t value = (pixel & mask) >> shift;
    // A mask of all 32 bits gets its maximum as a constant because 1u << 32 is undefined.
    const std::uint32_t most = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    // Adding half of the maximum rounds to nearest. With mask 0x7C00 the shift is 10 and the
    // maximum 31, so a field of 16 gives (4080 + 15) / 31 = 132, and 31 gives exactly 255.
    return static_cast<std::uint8_t>((static_cast<std::uint64_t>(value) * 255 + most / 2) / most);
}

}  // namespace

// Unpacks each row into top-down RGB triples, through the colour table up to 8 bits, directly at
// 24 and through masks at 16 and 32. The image is built locally and moved to *out at the end, so a
// failure halfway leaves the caller's image as it was.
lc::ErrCode DibToImage(const std::uint8_t* dib, std::size_t size, lc::image::Image* out)
{
    using namespace lc::win;
    DibBlockLayout layout;
    if (lc::ErrCode err = DibLayoutOf(dib, size, &layout); err != lc::kNoErr)
        return err;
    // The loops below find a pixel by its offset in a fixed-length row, which run-length rows do
    // not have.
    if (!out || layout.compression == kBiRle8 || layout.compression == kBiRle4)
        return lc::Fail(kErrPictureUnreadable);
    const std::uint64_t width = static_cast<std::uint64_t>(layout.width);
    // Widened before the negation, because the lowest 32-bit height has no positive 32-bit
    // counterpart.
    const std::uint64_t height = static_cast<std::uint64_t>(
        layout.height < 0 ? -static_cast<std::int64_t>(layout.height) : layout.height);
    // Tested before the resize below, so a header's claimed size cannot ask for an unbounded
    // allocation.
    if (width * height > kMaxDibPixels)
        return lc::Fail(kErrPictureSizeUnusable);

    const std::uint8_t* table = dib + layout.headerSize;
    const std::uint8_t* bits = table + layout.colorTableSize;
    const std::uint16_t depth = layout.bitsPerPixel;
    // Core headers carry three-byte table entries, the later headers four-byte ones; both start
    // blue, green, red.
    const std::uint32_t entryBytes = layout.headerSize == kDibCoreHeaderSize ? 3 : 4;
    const std::uint32_t entries = depth <= 8 ? layout.colorTableSize / entryBytes : 0;
    // The masks: after a 40-byte header, inside the larger ones; 5-5-5 and 8-8-8 without.
    std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (depth == 32)
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    if (layout.compression == kBiBitfields || layout.compression == kBiAlphaBitfields) {
        const std::uint8_t* at = layout.headerSize == kDibInfoHeaderSize ? table : dib + 40;
        for (int i = 0; i < 3; ++i)
            masks[i] = lc::LoadLE32(at + 4 * i);
    }
    const std::uint64_t rowBytes = DibRowBytes(depth, layout.width);

    lc::image::Image image;
    image.width = layout.width;
    image.height = static_cast<std::int32_t>(height);
    image.planes = 3;
    image.mode = lc::image::PixelMode::Rgb;
    image.pixels.resize(static_cast<std::size_t>(width * height * 3));
    for (std::uint64_t y = 0; y < height; ++y) {
        // Bottom-up rows unless the height is negative.
        const std::uint64_t source = layout.height < 0 ? y : height - 1 - y;
        const std::uint8_t* row = bits + source * rowBytes;
        std::uint8_t* to = image.pixels.data() + y * width * 3;
        for (std::uint64_t x = 0; x < width; ++x, to += 3) {
            if (depth <= 8) {
                const std::uint64_t bit = x * depth;
                // The leftmost pixel sits in the highest bits of a byte. At depth 4, x = 2 starts
                // at bit 8 and takes byte 1 shifted by 4; x = 3 starts at bit 12 and takes the
                // same byte unshifted.
                const unsigned shift = 8 - depth - static_cast<unsigned>(bit % 8);
                const std::uint32_t index = (row[bit / 8] >> shift) & ((1u << depth) - 1);
                // A table may hold fewer colours than the depth can index. An index past its end
                // fails the whole picture instead of taking pixel bytes for a colour.
                if (index >= entries)
                    return lc::Fail(kErrPictureUnreadable);
                const std::uint8_t* e = table + index * entryBytes;
                to[0] = e[2], to[1] = e[1], to[2] = e[0];
            } else if (depth == 24) {
                const std::uint8_t* p = row + x * 3;
                to[0] = p[2], to[1] = p[1], to[2] = p[0];
            } else {
                const std::uint32_t pixel = depth == 16 ? lc::LoadLE16(row + x * 2)
                                                        : lc::LoadLE32(row + x * 4);
                for (int i = 0; i < 3; ++i)
                    to[i] = MaskedChannel(pixel, masks[i]);
            }
        }
    }
    *out = std::move(image);
    return lc::kNoErr;
}

// Turns a metafile's extent into a page rectangle centred on the origin, in 1440ths of an inch,
// plus its natural size and units per inch. *frame is written only on success.
lc::ErrCode GetMetafileFrame(std::int32_t mappingMode, std::int32_t xExt, std::int32_t yExt,
                             std::int32_t screenDpi, MetafileFrame* frame)
{
    if (!frame || xExt <= 0 || yExt <= 0)
        return lc::Fail(lc::win::kErrPictureSizeUnusable);
    // num / den takes one unit of the mapping mode to 1440ths of an inch, and resolution is how
    // many such units make an inch. In mode 3 an extent of 2540 is one inch: 2540 x 7200 / 12700 =
    // 1440.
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
    // The far edge is derived from the near one, so an odd size loses nothing to the halving:
    // width 5 runs from -2 to 3.
    out.left = -(width / 2);
    out.right = out.left + width;
    out.top = -(height / 2);
    out.bottom = out.top + height;
    out.naturalWidth = xExt;
    out.naturalHeight = yExt;
    out.xResolution = resolution;
    out.yResolution = resolution;
    // Size and resolution are halved together, so their quotient, the size in inches, stays the
    // same apart from rounding: 40000 at 2540 becomes 20000 at 1270. Each axis is handled alone,
    // so the two resolutions can differ.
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

// Writes a 24-bit bottom-up DIB from a grey or RGB image, replacing *dib only once the whole block
// is built.
lc::ErrCode ImageToDib(const lc::image::Image& image, std::vector<std::uint8_t>* dib)
{
    using lc::image::PixelMode;
    const std::uint16_t planes = image.mode == PixelMode::Grey ? 1 : 3;
    // The pixel count must match the dimensions exactly, since the copy loop walks the buffer
    // without further checks. The signs are tested first so that the casts to unsigned see only
    // positive values.
    if ((image.mode != PixelMode::Grey && image.mode != PixelMode::Rgb) || image.planes != planes ||
        image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != std::size_t(image.width) * std::size_t(image.height) * planes ||
        std::uint64_t(image.width) * std::uint64_t(image.height) > kMaxDibPixels)
        return lc::Fail(lc::win::kErrPictureSizeUnusable);
    lc::win::DibHeaderFields fields;
    fields.width = image.width;
    fields.height = image.height;
    fields.bitsPerPixel = 24;
    std::vector<std::uint8_t> out = lc::win::MakeDibHeader(fields);
    // DIB rows are padded to a multiple of four bytes: three pixels take 9 bytes but a stride of
    // 12. The resize below zeroes the padding, which the loop does not write.
    const auto stride = static_cast<std::size_t>(lc::win::DibRowBytes(24, image.width));
    const std::size_t header = out.size();
    out.resize(header + stride * std::size_t(image.height), 0);
    for (std::int32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* from =
            image.pixels.data() + std::size_t(y) * std::size_t(image.width) * planes;
        // The positive height in the header means bottom-up rows, so the image's top row goes last
        // in the block.
        std::uint8_t* to = out.data() + header + std::size_t(image.height - 1 - y) * stride;
        for (std::int32_t x = 0; x < image.width; ++x, from += planes, to += 3) {
            // Blue comes first in a DIB. For a grey image planes - 1 is 0, so all three bytes
            // repeat the one sample.
            to[0] = from[planes - 1];
            to[1] = from[planes == 1 ? 0 : 1];
            to[2] = from[0];
        }
    }
    dib->swap(out);
    return lc::kNoErr;
}
