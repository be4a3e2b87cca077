// Clipboard DIB blocks. A DIB from another program is outside input: its
// header is read at its own size (never assumed to be 40 bytes), masks are counted only where
// the header's size and compression put them, the colour count is held to the depth, and the
// masks, colours and rows must all lie inside the block before a byte is copied.
#include "platform/win/DibBlock.h"

#include "platform/base/ByteOrder.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace lc::win {

namespace {

// Checks packed DIBs and converts them to and from BMP files, which differ from them by a 14-byte
// header in front. DibLayoutOf is the gate: both conversions call it before they copy anything,
// and DibToBmpFile also takes the offset of the pixels from its result. The three small predicates
// hold the header sizes, depths and compressions it accepts. MakeDibHeader works the other way,
// building a fresh header from known fields with DibRowBytes and PixelsPerMetre.
bool IsKnownHeaderSize(std::uint32_t size)
{
    return size == kDibCoreHeaderSize || size == kDibInfoHeaderSize || size == 52 ||
           size == 56 || size == 108 || size == 124;
}

bool IsKnownDepth(std::uint16_t bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Uncompressed data passes at every depth because IsKnownDepth has already limited the depth when
// this is called.
bool CompressionFitsDepth(std::uint32_t compression, std::uint16_t bits)
{
    switch (compression) {
    case kBiRgb: return true;
    case kBiRle8: return bits == 8;
    case kBiRle4: return bits == 4;
    case kBiBitfields:
    case kBiAlphaBitfields: return bits == 16 || bits == 32;
    default: return false;
    }
}

}  // namespace

// Widening before the multiplication matters: 32 bits times a width near 2^31 needs about 36 bits.
// Three pixels at 24 bits are 72 bits, which round up to 12 bytes.
std::uint64_t DibRowBytes(std::uint16_t bitsPerPixel, std::int64_t width)
{
    if (width <= 0)
        return 0;
    return (static_cast<std::uint64_t>(bitsPerPixel) * static_cast<std::uint64_t>(width) + 31) /
           32 * 4;
}

lc::ErrCode DibLayoutOf(const std::uint8_t* dib, std::size_t size, DibBlockLayout* layout)
{
    if (!dib || !layout || size < 4)
        return lc::Fail(kErrPictureUnreadable);
    DibBlockLayout out;
    out.headerSize = lc::LoadLE32(dib);
    // This also covers the fixed offsets read below: the 12-byte header is read up to byte 12, and
    // the larger ones, 40 bytes or more, up to byte 36.
    if (!IsKnownHeaderSize(out.headerSize) || out.headerSize > size)
        return lc::Fail(kErrPictureUnreadable);
    std::uint16_t planes = 0;
    std::uint32_t colorsUsed = 0;
    std::uint32_t imageSize = 0;
    std::uint32_t entryBytes = 4;
    if (out.headerSize == kDibCoreHeaderSize) {
        // The old header has unsigned 16-bit sizes, so its rows are bottom up. It has no
        // compression or colour count, which leaves both at 0 (uncompressed, full table), and its
        // colour entries take 3 bytes instead of 4.
        out.width = lc::LoadLE16(dib + 4);
        out.height = lc::LoadLE16(dib + 6);
        planes = lc::LoadLE16(dib + 8);
        out.bitsPerPixel = lc::LoadLE16(dib + 10);
        entryBytes = 3;
    } else {
        out.width = static_cast<std::int32_t>(lc::LoadLE32(dib + 4));
        out.height = static_cast<std::int32_t>(lc::LoadLE32(dib + 8));
        planes = lc::LoadLE16(dib + 12);
        out.bitsPerPixel = lc::LoadLE16(dib + 14);
        out.compression = lc::LoadLE32(dib + 16);
        imageSize = lc::LoadLE32(dib + 20);
        colorsUsed = lc::LoadLE32(dib + 32);
    }
    // Tested before the other refusals so that an empty picture gets its own code.
    if (out.width == 0 || out.height == 0)
        return lc::Fail(kErrPictureSizeUnusable);
    // The smallest 32-bit value has no positive counterpart, so it cannot be negated as an int32.
    if (out.width < 0 || out.height == std::numeric_limits<std::int32_t>::min())
        return lc::Fail(kErrPictureUnreadable);
    if (planes != 1 || !IsKnownDepth(out.bitsPerPixel) ||
        !CompressionFitsDepth(out.compression, out.bitsPerPixel))
        return lc::Fail(kErrPictureUnreadable);
    const bool runLength = out.compression == kBiRle8 || out.compression == kBiRle4;
    if (runLength && out.height < 0)
        return lc::Fail(kErrPictureUnreadable);   // run-length pictures are always bottom up

    // Masks follow a 40-byte header only; the larger headers hold them inside.
    std::uint64_t table = 0;
    if (out.headerSize == kDibInfoHeaderSize) {
        if (out.compression == kBiBitfields)
            table += 12;
        else if (out.compression == kBiAlphaBitfields)
            table += 16;
    }
    // Above 8 bits a colour table is optional, but entries the header declares still lie before
    // the pixels and must be counted. At 8 bits or fewer zero means a full table: 16 entries at 4
    // bits, or 64 bytes.
    std::uint64_t colors = colorsUsed;
    if (out.bitsPerPixel <= 8) {
        const std::uint64_t most = std::uint64_t{1} << out.bitsPerPixel;
        if (colors == 0)
            colors = most;
        else if (colors > most)
            return lc::Fail(kErrPictureUnreadable);
    }
    table += colors * entryBytes;

    const std::uint64_t rows = static_cast<std::uint64_t>(std::llabs(out.height));
    // The length of run-length data does not follow from the width and height, so the header's
    // image size is the only measure and zero is refused. For other data that field is ignored.
    // The product cannot wrap: the largest case, 32 bits with both sides at 2^31 - 1, stays just
    // under 2^64.
    out.bitsSize = runLength ? imageSize : DibRowBytes(out.bitsPerPixel, out.width) * rows;
    if (runLength && out.bitsSize == 0)
        return lc::Fail(kErrPictureUnreadable);
    const std::uint64_t available = size - out.headerSize;
    // Subtracting from what is left, instead of adding the two sizes, keeps the test free of
    // wrap-around.
    if (table > available || out.bitsSize > available - table)
        return lc::Fail(kErrPictureUnreadable);
    out.colorTableSize = static_cast<std::uint32_t>(table);
    *layout = out;
    return lc::kNoErr;
}

// `dib` must not point into *bmp, which is cleared before the block is read. The whole block is
// copied, including bytes after the pixels.
lc::ErrCode DibToBmpFile(const std::uint8_t* dib, std::size_t size, std::vector<std::uint8_t>* bmp)
{
    if (!bmp)
        return lc::Fail(kErrPictureUnreadable);
    bmp->clear();
    DibBlockLayout layout;
    if (lc::ErrCode err = DibLayoutOf(dib, size, &layout); err != lc::kNoErr)
        return err;
    // The BMP header holds the file size in 32 bits, so the block and its 14 extra bytes must fit.
    if (size > std::numeric_limits<std::uint32_t>::max() - kBmpFileHeaderSize)
        return lc::Fail(kErrPictureUnreadable);
    bmp->resize(kBmpFileHeaderSize + size);
    std::uint8_t* at = bmp->data();
    lc::StoreLE16(at, kBmpMagic);
    lc::StoreLE32(at + 2, static_cast<std::uint32_t>(size + kBmpFileHeaderSize));
    lc::StoreLE32(at + 6, 0);
    // An 8-bit DIB with a 40-byte header and a full table has its pixels at 14 + 40 + 1024 = 1078.
    lc::StoreLE32(at + 10, kBmpFileHeaderSize + layout.headerSize + layout.colorTableSize);
    std::memcpy(at + kBmpFileHeaderSize, dib, size);
    return lc::kNoErr;
}

std::int32_t PixelsPerMetre(double dotsPerInch)
{
    // Written as a negated comparison so that NaN also gives 0. The upper bound keeps the result
    // within 32 bits: 1e6 gives 39370000.
    if (!(dotsPerInch > 0) || dotsPerInch > 1e6)
        return 0;
    // A metre is 39.37 inches, hence 3937 / 100, and the 50 rounds to nearest: 300 dots per inch
    // give 11811. The fraction is dropped first, so 0.5 gives 0.
    return static_cast<std::int32_t>((static_cast<std::int64_t>(std::trunc(dotsPerInch)) * 3937 + 50) / 100);
}

std::vector<std::uint8_t> MakeDibHeader(const DibHeaderFields& fields)
{
    std::vector<std::uint8_t> header(kDibInfoHeaderSize, 0);
    std::uint8_t* at = header.data();
    // The height is widened before it is negated, so the smallest 32-bit value is handled too. The
    // size uses the row count, while the header keeps the sign that marks top-down rows.
    const std::uint64_t image =
        DibRowBytes(fields.bitsPerPixel, fields.width) *
        static_cast<std::uint64_t>(fields.height < 0 ? -static_cast<std::int64_t>(fields.height)
                                                     : fields.height);
    lc::StoreLE32(at, kDibInfoHeaderSize);
    lc::StoreLE32(at + 4, static_cast<std::uint32_t>(fields.width));
    lc::StoreLE32(at + 8, static_cast<std::uint32_t>(fields.height));
    lc::StoreLE16(at + 12, 1);
    lc::StoreLE16(at + 14, fields.bitsPerPixel);
    lc::StoreLE32(at + 16, kBiRgb);
    // A size too large for the field is stored as 0, which the format allows for uncompressed
    // data.
    lc::StoreLE32(at + 20, image > std::numeric_limits<std::uint32_t>::max()
                               ? 0
                               : static_cast<std::uint32_t>(image));
    lc::StoreLE32(at + 24, static_cast<std::uint32_t>(PixelsPerMetre(fields.xDotsPerInch)));
    lc::StoreLE32(at + 28, static_cast<std::uint32_t>(PixelsPerMetre(fields.yDotsPerInch)));
    return header;
}

// `bmp` must not point into *dib, which is cleared first. The bytes are copied only after the
// check, so a refused file leaves *dib empty.
lc::ErrCode BmpFileToDib(const std::uint8_t* bmp, std::size_t size, std::vector<std::uint8_t>* dib)
{
    if (!dib)
        return lc::Fail(kErrPictureUnreadable);
    dib->clear();
    if (!bmp || size <= kBmpFileHeaderSize || lc::LoadLE16(bmp) != kBmpMagic)
        return lc::Fail(kErrPictureUnreadable);
    DibBlockLayout layout;
    if (lc::ErrCode err = DibLayoutOf(bmp + kBmpFileHeaderSize, size - kBmpFileHeaderSize, &layout);
        err != lc::kNoErr)
        return err;
    dib->assign(bmp + kBmpFileHeaderSize, bmp + size);
    return lc::kNoErr;
}

}  // namespace lc::win
