/*
 * Turns a decoded raster file into a placed object. The pixels are averaged down to a bounded Rgb
 * copy, the copy is wrapped as a StretchDIB metafile, its bytes go into a new list of the store,
 * and a SEGMENT naming that list is linked and put on the page. The size on the page comes from
 * the full picture, so the reduction costs detail but not extent. Decoding, reducing and building
 * happen in memory before the list is written; after that the handler removes what it added when a
 * later step fails.
 */
#include "exchange/filters/ImageImport.h"

#include "exchange/filters/PlaceInfo.h"
#include "exchange/filters/PlacedFiles.h"
#include "exchange/filters/TextImport.h"
#include "store/ObjectRecords.h"
#include "tools/Autoflow.h"

#include <algorithm>
#include <cstring>

namespace {

using lc::image::Image;
using lc::image::PixelMode;

constexpr std::uint8_t kPlacedKind = 10;       // a placed picture with a stored screen copy
constexpr std::uint8_t kScreenCopyFormat = 10; // the 16-bit metafile
constexpr std::uint8_t kByteListType = 14;
constexpr std::uint16_t kStretchDibFunction = 0x0F43;
constexpr std::uint32_t kSrcCopy = 0x00CC0020;

// Values are written byte by byte, low byte first, so the result does not depend on the byte order
// of the machine.
void Put16(std::vector<std::uint8_t>* out, std::uint32_t v)
{
    out->push_back(static_cast<std::uint8_t>(v));
    out->push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>* out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
// Overwrites four bytes already in place, for sizes known once the rest is written; at + 3 must
// lie inside *out.
void Set32(std::vector<std::uint8_t>* out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        (*out)[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The pixel loops index by width, height and planes without further checks, so a picture has to
// pass here first. A 10 x 10 Rgb picture needs exactly 300 bytes.
bool Consistent(const Image& image)
{
    const std::uint16_t planes = image.mode == PixelMode::Grey ? 1 : image.mode == PixelMode::Rgb ? 3 : 4;
    return image.width > 0 && image.height > 0 && image.planes == planes &&
           image.pixels.size() == std::size_t(image.width) * std::size_t(image.height) * planes;
}

// The Rgb value of one pixel of any mode.
void RgbAt(const Image& image, std::size_t pixel, std::uint32_t rgb[3])
{
    const std::uint8_t* p = image.pixels.data() + pixel * image.planes;
    switch (image.mode) {
    case PixelMode::Grey:
        rgb[0] = rgb[1] = rgb[2] = p[0];
        break;
    case PixelMode::Rgb:
        rgb[0] = p[0];
        rgb[1] = p[1];
        rgb[2] = p[2];
        break;
    case PixelMode::Cmyk:
        // Black dims what the colour ink leaves: cyan 55 with black 155 gives red 200 * 100 / 255
        // = 78, and no ink gives 255.
        for (int i = 0; i < 3; ++i)
            rgb[i] = (255u - p[i]) * (255u - p[3]) / 255u;
        break;
    }
}

}  // namespace

lc::ErrCode MakeScreenCopy(const Image& image, std::int32_t maxSide, Image* out)
{
    if (!Consistent(image) || maxSide <= 0)
        return lc::Fail(kErrImageNotPlaceable);
    const std::int32_t longest = std::max(image.width, image.height);
    // Rounded up so that the longer side fits: 1200 pixels against 1024 give step 2 and a side of
    // 600, where rounding down would leave 1200.
    const std::int32_t step = (longest + maxSide - 1) / maxSide;  // box side, at least 1
    Image copy;
    // The division drops the remainder, so up to step - 1 columns at the right edge stay out of
    // the copy. The floor of 1 keeps a thin picture alive: 3 x 5000 against 1024 has step 5 and
    // becomes 1 x 1000.
    copy.width = std::max<std::int32_t>(1, image.width / step);
    copy.height = std::max<std::int32_t>(1, image.height / step);
    copy.planes = 3;
    copy.mode = PixelMode::Rgb;
    copy.pixels.resize(std::size_t(copy.width) * std::size_t(copy.height) * 3);
    for (std::int32_t y = 0; y < copy.height; ++y) {
        for (std::int32_t x = 0; x < copy.width; ++x) {
            std::uint32_t sum[3] = {};
            std::uint32_t count = 0;
            // The clamp matters for such a thin picture, whose single box would reach past the
            // edge: with width 3 and step 5 it ends at 3. A box thus holds at least one pixel, and
            // the division by count below cannot be by 0.
            const std::int32_t y1 = std::min(image.height, (y + 1) * step);
            const std::int32_t x1 = std::min(image.width, (x + 1) * step);
            for (std::int32_t sy = y * step; sy < y1; ++sy)
                for (std::int32_t sx = x * step; sx < x1; ++sx) {
                    std::uint32_t rgb[3];
                    RgbAt(image, std::size_t(sy) * std::size_t(image.width) + std::size_t(sx), rgb);
                    for (int i = 0; i < 3; ++i)
                        sum[i] += rgb[i];
                    ++count;
                }
            std::uint8_t* d = copy.pixels.data() + (std::size_t(y) * copy.width + x) * 3;
            // Half the count is added to round to the nearest value: a sum of 7 over 4 pixels
            // gives (7 + 2) / 4 = 2.
            for (int i = 0; i < 3; ++i)
                d[i] = static_cast<std::uint8_t>((sum[i] + count / 2) / count);
        }
    }
    *out = std::move(copy);
    return lc::kNoErr;
}

lc::ErrCode MakeImageMetafile(const Image& image, std::int16_t width, std::int16_t height,
                              std::vector<std::uint8_t>* out)
{
    if (!out || image.mode != PixelMode::Rgb || !Consistent(image) || image.width > 32767 ||
        image.height > 32767 || width <= 0 || height <= 0)
        return lc::Fail(kErrImageNotPlaceable);
    // DIB rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and a stride of 16.
    const std::size_t stride = (std::size_t(image.width) * 3 + 3) & ~std::size_t{3};
    const std::size_t bits = stride * std::size_t(image.height);
    // In order: size and function, raster operation, colour usage, eight coordinates, DIB header,
    // rows. Metafile sizes count 16-bit words, so the total has to be even.
    const std::size_t recordBytes = 6 + 4 + 2 + 8 * 2 + 40 + bits;
    if (recordBytes % 2 != 0 || recordBytes / 2 > 0x7FFFFFFF)
        return lc::Fail(kErrImageNotPlaceable);
    std::vector<std::uint8_t> w;
    w.reserve(18 + recordBytes + 6);
    // Header: memory metafile, 9 words, version 3.0, size and largest record filled below.
    Put16(&w, 1);
    Put16(&w, 9);
    Put16(&w, 0x0300);
    Put32(&w, 0);
    Put16(&w, 0);
    Put32(&w, 0);
    Put16(&w, 0);
    // StretchDIB: size, function, rop, usage, then source and destination last to first.
    Put32(&w, static_cast<std::uint32_t>(recordBytes / 2));
    Put16(&w, kStretchDibFunction);
    Put32(&w, kSrcCopy);
    Put16(&w, 0);  // DIB_RGB_COLORS
    for (const std::int32_t v : {image.height, image.width, 0, 0, std::int32_t{height},
                                 std::int32_t{width}, 0, 0})
        Put16(&w, static_cast<std::uint16_t>(v));
    Put32(&w, 40);
    Put32(&w, static_cast<std::uint32_t>(image.width));
    Put32(&w, static_cast<std::uint32_t>(image.height));  // bottom-up
    Put16(&w, 1);
    Put16(&w, 24);
    Put32(&w, 0);
    Put32(&w, static_cast<std::uint32_t>(bits));
    for (int i = 0; i < 4; ++i)
        Put32(&w, 0);
    const std::size_t at = w.size();
    w.resize(at + bits, 0);
    for (std::int32_t y = 0; y < image.height; ++y) {
        // The bottom row is stored first, so y = 0 reads row height - 1. The loop below swaps red
        // and blue, because DIB pixels are stored blue first.
        const std::uint8_t* s = image.pixels.data() + std::size_t(image.height - 1 - y) * image.width * 3;
        std::uint8_t* d = w.data() + at + std::size_t(y) * stride;
        for (std::int32_t x = 0; x < image.width; ++x) {
            d[3 * x] = s[3 * x + 2];
            d[3 * x + 1] = s[3 * x + 1];
            d[3 * x + 2] = s[3 * x];
        }
    }
    // End record.
    Put32(&w, 3);
    Put16(&w, 0);
    // Offsets 6 and 12 are the header's total size and largest record, both in words. The
    // StretchDIB record is larger than the end record, so its size serves as the second.
    Set32(&w, 6, static_cast<std::uint32_t>(w.size() / 2));
    Set32(&w, 12, static_cast<std::uint32_t>(recordBytes / 2));
    *out = std::move(w);
    return lc::kNoErr;
}

void PlacedExtent(std::int32_t w, std::int32_t h, std::int32_t limit, std::int16_t* width,
                  std::int16_t* height)
{
    // 64 bits, because a side in twips times the limit can pass 32.
    std::int64_t tw = std::int64_t{std::max(w, 1)} * kDefaultTwipsPerPixel;
    std::int64_t th = std::int64_t{std::max(h, 1)} * kDefaultTwipsPerPixel;
    limit = std::clamp<std::int32_t>(limit, 1, 32767);
    const std::int64_t longest = std::max(tw, th);
    // Both sides shrink by one ratio: 2000 x 1000 pixels are 40000 x 20000 twips and, against
    // 32767, become 32767 x 16383.
    if (longest > limit) {
        tw = tw * limit / longest;
        th = th * limit / longest;
    }
    *width = static_cast<std::int16_t>(std::max<std::int64_t>(tw, 1));
    *height = static_cast<std::int16_t>(std::max<std::int64_t>(th, 1));
}

lc::ErrCode StoreScreenCopy(HSTORE store, const std::vector<std::uint8_t>& bytes, std::int16_t* id)
{
    *id = -1;
    if (lc::ErrCode err = FSNewList(store, kByteListType, id); err != lc::kNoErr)
        return err;
    HSTORELIST list = 0;
    lc::ErrCode err = FSOpenList(store, *id, 1, &list);
    if (err == lc::kNoErr) {
        err = FSInsertBytes(list, -2, static_cast<std::uint32_t>(bytes.size()), 0, bytes.data());
        // The list is closed even when the insertion failed, and the first of the two errors is
        // the one answered.
        const lc::ErrCode closed = FSCloseList(list);
        if (err == lc::kNoErr)
            err = closed;
    }
    if (err != lc::kNoErr) {
        lc::IgnoreCode(FSDeleteList(store, *id), "the failure of the write is answered");
        *id = -1;
    }
    return err;
}

lc::ErrCode LCImageImportDH(lc::filtermgr::HTRANSFER, const char* path, std::uint32_t registration,
                            void* client)
{
    PLACEINFO* info = nullptr;
    if (lc::ErrCode err = BeginGraphicImport(path, registration, client, &info); err != lc::kNoErr)
        return err;

    Image picture;
    if (lc::ErrCode err = lc::image::ReadImageFile(path, {}, &picture); err != lc::kNoErr)
        return err;
    Image copy;
    if (lc::ErrCode err = MakeScreenCopy(picture, kScreenCopyMaxSide, &copy); err != lc::kNoErr)
        return err;
    // FIXME(image resolution from the file): the resolution the file names; 72 per inch until it is read.
    const ShortRect margins = FlowSideMargins(1);
    const std::int32_t room = std::max(margins.right - margins.left, margins.bottom - margins.top);
    std::int16_t width = 0;
    std::int16_t height = 0;
    // The limit is four times the longer side of the margins, taken as at least 1440, but never so
    // much that left + width or top + height passes 16 bits. With both margins at 1440 that second
    // bound is 31327.
    PlacedExtent(picture.width, picture.height,
                 std::min<std::int32_t>(32767 - std::max<std::int32_t>(margins.left, margins.top),
                                        std::max<std::int32_t>(room, 1440) * 4),
                 &width, &height);
    std::vector<std::uint8_t> metafile;
    if (lc::ErrCode err = MakeImageMetafile(copy, width, height, &metafile); err != lc::kNoErr)
        return err;
    // Stored after the steps that can refuse the picture, so the returns above have no list to
    // remove.
    std::int16_t listId = -1;
    if (lc::ErrCode err = StoreScreenCopy(info->context->store, metafile, &listId);
        err != lc::kNoErr)
        return err;

    SEGMENT seg;
    std::memset(&seg, 0, sizeof seg);
    seg.flags = kPlacedKind | kSegShown | kSegMarqueeSelectable;
    seg.attr4 = kPlacedAttr4;
    seg.attr224 = kPlacedAttr224;
    seg.bounds = ShortRect(margins.left, margins.top,
                           static_cast<std::int16_t>(margins.left + width),
                           static_cast<std::int16_t>(margins.top + height));
    seg.wrapMode = 1;
    seg.wrapListId = -1;
    seg.transformRef = -1;
    // Both rectangles match the extent the metafile was built for, starting at 0, 0; the position
    // on the page is in bounds alone.
    seg.graphic.rect32 = ShortRect(0, 0, width, height);
    seg.graphic.rect40 = ShortRect(0, 0, width, height);
    seg.graphic.dataListId = listId;
    seg.graphic.createdKind = kScreenCopyFormat;
    seg.graphic.linkId = -1;
    seg.graphic.imageRef = -1;
    seg.groupKey = -1;
    seg.contentKey = -1;
    seg.frameKey = -1;
    seg.key = -1;
    // The link keeps the file the picture came from: the export reads it whole, not the
    // reduced screen copy.
    std::int16_t copyList = -1;
    std::int32_t linkId = -1;
    lc::ErrCode err =
        LinkPlacedGraphic(info, path, "Image", kLinkFormatImage, kPlacedKind, kByteListType,
                          &copyList, &linkId);
    seg.graphic.linkId = linkId;
    if (err == lc::kNoErr)
        err = PutPlacedGraphic(info, &seg);
    if (err != lc::kNoErr) {
        // An id still at -1 means there is no link to take back. The screen copy's list was made
        // here, so it goes too.
        if (linkId != -1)
            lc::IgnoreCode(DeleteLink(info->context, linkId), "undoing the place");
        DeleteListIfAny(info->context->store, copyList);
        lc::IgnoreCode(FSDeleteList(info->context->store, listId), "the store's code is answered");
        return err;
    }
    return lc::kNoErr;
}
