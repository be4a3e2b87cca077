/*
 * Reads 16-bit and enhanced metafiles into a handle with bounds and units, works out their size in
 * twips, and places them as objects whose data is either the metafile's own bits or, above a size
 * limit, a bitmap preview. The import handler runs these steps in that order and is the one place
 * here that frees the handles of a description once it is filled. A separate pass over the stored
 * objects turns enhanced metafiles into 16-bit ones, for the object and for the copy its link
 * holds. In both paths, lists created before a failure are deleted again before the error is
 * returned.
 */
#include "exchange/filters/MetafileImport.h"

#include "exchange/filters/ImageImport.h"
#include "exchange/filters/PlaceInfo.h"
#include "exchange/filters/PlacedFiles.h"
#include "exchange/filters/TextImport.h"
#include "exchange/links/LinkRecords.h"
#include "foundation/BitmapImage.h"
#include "platform/base/ByteOrder.h"
#include "platform/metafile/Metafile.h"
#include "platform/win/Gdi.h"
#include "store/ObjectRecords.h"
#include "store/PageRecords.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr std::size_t kPlaceableSize = 22;
// This is 32 * 32767, so a side within it, divided by 32 as the scaling in MetafileExtentTwips
// does, still fits 16 bits.
constexpr std::int64_t kMaxSideTwips = 1048544;   // 0xFFFE0

std::int16_t S16(const std::uint8_t* p)
{
    return static_cast<std::int16_t>(lc::LoadLE16(p));
}

// Takes regular files and checks the size before allocating, so an oversized file costs no memory.
// An empty file succeeds with no bytes, and *out is left alone on failure.
lc::ErrCode ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* out)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return lc::Fail(lc::kErrRefused);
    if (static_cast<std::uint64_t>(st.st_size) > kMaxMetafileFileBytes)
        return lc::Fail(kErrMetafileTooLarge);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return lc::Fail(lc::kErrRefused);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that became shorter since the stat is refused, not passed on with zeros at its end.
    if (static_cast<std::size_t>(in.gcount()) != bytes.size())
        return lc::Fail(lc::kErrRefused);
    *out = std::move(bytes);
    return lc::kNoErr;
}

// Rounds to the nearest twip for sizes of 0 and above; upi must be above 0. 100 units at 96 per
// inch give (144000 + 48) / 96 = 1500.
std::int64_t Twips(std::int64_t units, std::int64_t upi)
{
    return (units * 1440 + upi / 2) / upi;
}

// A 16-bit metafile without the placeable header names its picture only through its records:
// the window extent (and the origin set before it) of the first SetWindowExt. False when no
// record sets an extent, or it is empty.
bool PlainMetafileWindow(const std::uint8_t* data, std::size_t size, RECT* out)
{
    constexpr std::uint16_t kSetWindowOrg = 0x020B;
    constexpr std::uint16_t kSetWindowExt = 0x020C;
    if (size < 18)
        return false;
    std::int32_t orgX = 0, orgY = 0;
    // The header names its own length in words, 9 for the usual 18 bytes; the records start right
    // after it.
    std::size_t at = std::size_t{lc::LoadLE16(data + 2)} * 2;
    while (at + 6 <= size) {
        const std::uint64_t bytes = std::uint64_t{lc::LoadLE32(data + at)} * 2;
        const std::uint16_t function = lc::LoadLE16(data + at + 4);
        // A record cannot be shorter than its size and function, 6 bytes. Stopping there keeps a
        // size of 0 from looping forever, and the second test keeps the reads below inside the
        // data. Function 0 ends the file.
        if (bytes < 6 || bytes > size - at || function == 0)
            break;
        // Parameters are stored last to first, so y comes before x, and both together need a
        // record of 10 bytes.
        if ((function == kSetWindowOrg || function == kSetWindowExt) && bytes >= 10) {
            const std::int32_t y = S16(data + at + 6);
            const std::int32_t x = S16(data + at + 8);
            if (function == kSetWindowOrg) {
                orgX = x;
                orgY = y;
            } else {
                // The first extent decides: an empty one fails the picture even if a later record
                // sets another.
                if (x == 0 || y == 0)
                    return false;
                // A negative extent turns the picture over; its box is the same.
                *out = {std::min(orgX, orgX + x), std::min(orgY, orgY + y),
                        std::max(orgX, orgX + x), std::max(orgY, orgY + y)};
                return true;
            }
        }
        at += static_cast<std::size_t>(bytes);
    }
    return false;
}

}  // namespace

lc::ErrCode ReadMetafileFile(const std::string& path, MetafileDescription* out)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
    std::vector<std::uint8_t> bytes;
    if (lc::ErrCode err = ReadWholeFile(path, &bytes); err != lc::kNoErr)
        return err;
    return ParseMetafileBytes(bytes.data(), bytes.size(), out);
}

// Tries the enhanced form, then the placeable header, then takes the bytes as a plain 16-bit
// metafile. On success one of the handles emf and wmf is set and the caller has to delete it. On
// failure *out is untouched and no handle is left open.
lc::ErrCode ParseMetafileBytes(const std::uint8_t* data, std::size_t size, MetafileDescription* out)
{
    if (!out || (!data && size != 0) || size > kMaxMetafileFileBytes)
        return lc::Fail(lc::kErrRefused);
    MetafileDescription mf;
    if (IsEnhMetafileBits(data, size)) {
        mf.emf = SetEnhMetaFileBits(static_cast<std::uint32_t>(size), data);
        if (mf.emf == 0)
            return lc::Fail(lc::kErrRefused);
        ENHMETAHEADER header{};
        lc::IgnoreCode(GetEnhMetaFileHeader(mf.emf, sizeof header, &header) ? lc::kNoErr : lc::kErrRefused,
                       "the handle was just made");
        // The frame is in hundredths of a millimetre, which makes 2540 units to the inch.
        mf.bounds = header.rclFrame;
        mf.unitsPerInch = 2540;
    } else if (size >= kPlaceableSize && lc::LoadLE32(data) == kPlaceableKey) {
        // The placeable header is not part of the metafile proper, so the handle is made from what
        // follows it. The box and the units per inch are read from the header itself.
        mf.wmf = SetMetaFileBitsEx(static_cast<std::uint32_t>(size - kPlaceableSize),
                                   data + kPlaceableSize);
        if (mf.wmf == 0)
            return lc::Fail(lc::kErrRefused);
        mf.bounds = {S16(data + 6), S16(data + 8), S16(data + 10), S16(data + 12)};
        mf.unitsPerInch = lc::LoadLE16(data + 14);
    } else {
        mf.wmf = SetMetaFileBitsEx(static_cast<std::uint32_t>(size), data);
        if (mf.wmf == 0)
            return lc::Fail(lc::kErrRefused);
        if (!PlainMetafileWindow(data, size, &mf.bounds)) {
            // The handle already exists when the window turns out to be missing or empty, and no
            // caller will see it, so it is deleted here.
            lc::IgnoreCode(DeleteMetaFile(mf.wmf) ? lc::kNoErr : lc::kErrRefused, "made above");
            return lc::Fail(kErrMetafileZeroSize);
        }
        mf.unitsPerInch = kScreenUnitsPerInch;
    }
    *out = mf;
    return lc::kNoErr;
}

// Answers a rectangle centred on 0, 0 with sides from 1 to 32767. Bounds that are empty or
// reversed, or that round to 0 twips, answer kErrMetafileZeroSize.
lc::ErrCode MetafileExtentTwips(const RECT& bounds, std::uint32_t unitsPerInch, ShortRect* out)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
    // Units of 0 per inch would divide by zero in Twips; 96 is taken instead.
    const std::int64_t upi = unitsPerInch == 0 ? 96 : unitsPerInch;
    std::int64_t w = Twips(std::int64_t{bounds.right} - bounds.left, upi);
    std::int64_t h = Twips(std::int64_t{bounds.bottom} - bounds.top, upi);
    if (w <= 0 || h <= 0)
        return lc::Fail(kErrMetafileZeroSize);
    if (w > kMaxSideTwips || h > kMaxSideTwips)
        return lc::Fail(kErrMetafileTooLarge);
    if (w > 32767 || h > 32767) {
        std::int64_t& larger = w >= h ? w : h;
        std::int64_t& smaller = w >= h ? h : w;
        // The smaller side is computed first because it needs the old larger one. Here larger / 32
        // is at least 1024, so the divisor is never 0. 65536 x 32768 becomes 32767 x 32768 * 1023
        // / 2048 = 16368, a slightly rough ratio that stays inside 16 bits.
        smaller = std::max<std::int64_t>(1, smaller * 1023 / (larger / 32));
        larger = 32767;
    }
    // The right edge is taken from the left one, so an odd size loses nothing: 1501 runs from -750
    // to 751.
    const auto left = static_cast<std::int16_t>(-(w / 2));
    const auto top = static_cast<std::int16_t>(-(h / 2));
    ShortRect r{};
    r.left = left;
    r.right = static_cast<std::int16_t>(w + left);
    r.top = top;
    r.bottom = static_cast<std::int16_t>(h + top);
    *out = r;
    return lc::kNoErr;
}

lc::ErrCode StoreMetafileBits(PUBCONTEXT* ctx, const MetafileDescription& mf, const char* path,
                              std::int16_t* listId, bool fromFile)
{
    if (!ctx || !ctx->store || !listId)
        return lc::Fail(lc::kErrRefused);
    *listId = -1;
    // The file's bytes are preferred to those of the handle, because the handle was made without
    // the placeable header and cannot give it back. A file of another kind is used when fromFile
    // asks for it; an unreadable one falls through to the handle.
    if (path) {
        std::vector<std::uint8_t> bytes;
        if (ReadWholeFile(path, &bytes) == lc::kNoErr) {
            const bool sameKind =
                mf.emf ? IsEnhMetafileBits(bytes.data(), bytes.size())
                       : bytes.size() >= kPlaceableSize && lc::LoadLE32(bytes.data()) == kPlaceableKey;
            if (sameKind || fromFile)
                return WriteByteList(ctx->store, kMetafileBitsListType, bytes, listId);
        }
    }
    // A call without a buffer answers the size needed; the second call must then fill exactly that
    // much.
    const std::uint32_t size = mf.emf ? GetEnhMetaFileBits(mf.emf, 0, nullptr)
                                      : GetMetaFileBitsEx(mf.wmf, 0, nullptr);
    if (size == 0)
        return lc::Fail(lc::kErrRefused);
    std::vector<std::uint8_t> bits(size);
    if ((mf.emf ? GetEnhMetaFileBits(mf.emf, size, bits.data())
                : GetMetaFileBitsEx(mf.wmf, size, bits.data())) != size)
        return lc::Fail(lc::kErrRefused);
    return WriteByteList(ctx->store, kMetafileBitsListType, bits, listId);
}

// Shrinks a pixel size until its estimated bitmap fits limitKb. A size that already fits is kept,
// and a side that ends below 1 or above 32767 answers kErrMetafileTooLarge with the outputs
// untouched.
lc::ErrCode MetafilePreviewSize(std::int64_t width, std::int64_t height, std::uint32_t limitKb,
                                std::int32_t* outWidth, std::int32_t* outHeight)
{
    const auto dibBytes = [](std::int64_t w, std::int64_t h) {
        // One byte a pixel, rows padded to 4 bytes, plus a fixed 1078.
        return (w * 8 + 31) / 32 * 4 * h + 1078;
    };
    const std::int64_t limit = std::int64_t{limitKb} * 1024;
    if (width > 0 && height > 0 && dibBytes(width, height) > limit) {
        // The bytes grow with the area, so the sides scale by the square root. With 64 KB, 1000 x
        // 800 gives a scale of about 0.2839 and 283 x 227. That needs 284 * 227 + 1078 = 65546
        // bytes, 10 too many, and the loop below narrows it to 280 x 227. A limit of 1078 bytes or
        // less gives scale 0 and so the error.
        const double scale = limit > 1078 ? std::sqrt(double(limit - 1078) /
                                                      double(dibBytes(width, height) - 1078))
                                          : 0.0;
        width = static_cast<std::int64_t>(double(width) * scale);
        height = static_cast<std::int64_t>(double(height) * scale);
        // The rows' padding can leave it a little over: the longer side gives way.
        while (width > 0 && height > 0 && dibBytes(width, height) > limit)
            --(width >= height ? width : height);
    }
    if (width < 1 || height < 1 || width > 32767 || height > 32767)
        return lc::Fail(kErrMetafileTooLarge);
    *outWidth = static_cast<std::int32_t>(width);
    *outHeight = static_cast<std::int32_t>(height);
    return lc::kNoErr;
}

lc::ErrCode DrawMetafilePreview(const MetafileDescription& mf, const RECT& window,
                                std::int32_t width, std::int32_t height, lc::image::Image* out)
{
    if ((!mf.emf && !mf.wmf) || width < 1 || height < 1 || window.right == window.left ||
        window.bottom == window.top)
        return lc::Fail(lc::kErrRefused);
    // Playback below takes bytes, not a handle, so the bits are fetched back from the metafile
    // first.
    const std::uint32_t size = mf.emf ? GetEnhMetaFileBits(mf.emf, 0, nullptr)
                                      : GetMetaFileBitsEx(mf.wmf, 0, nullptr);
    std::vector<std::uint8_t> bits(size);
    if (size == 0 || (mf.emf ? GetEnhMetaFileBits(mf.emf, size, bits.data())
                             : GetMetaFileBitsEx(mf.wmf, size, bits.data())) != size)
        return lc::Fail(lc::kErrRefused);
    const HDC screen = GetDC(0);
    const HDC memory = CreateCompatibleDC(0);
    // Made compatible with the screen and not with the new memory DC, which starts out with a
    // monochrome bitmap and would yield another one.
    const HBITMAP bitmap =
        screen != 0 && memory != 0 ? CreateCompatibleBitmap(screen, width, height) : 0;
    if (screen != 0)
        ReleaseDC(0, screen);
    lc::ErrCode err = bitmap != 0 ? lc::kNoErr : lc::Fail(lc::kErrNoMemory);
    if (err == lc::kNoErr) {
        const HGDIOBJ old = SelectObject(memory, bitmap);
        const RECT all{0, 0, width, height};
        // Done before the mapping mode changes, while one unit is still one pixel, so the
        // rectangle covers the whole bitmap.
        FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // The anisotropic mode scales each axis on its own, so the window fills width x height
        // exactly. It has to be set before the extents, which the default mode ignores.
        SetMapMode(memory, MM_ANISOTROPIC);
        SetWindowOrgEx(memory, window.left, window.top, nullptr);
        SetWindowExtEx(memory, window.right - window.left, window.bottom - window.top, nullptr);
        SetViewportOrgEx(memory, 0, 0, nullptr);
        SetViewportExtEx(memory, width, height, nullptr);
        // A metafile may draw before it selects a pen, brush or colour of its own, so the starting
        // state is fixed here.
        SelectObject(memory, GetStockObject(WHITE_BRUSH));
        SelectObject(memory, GetStockObject(BLACK_PEN));
        SetTextColor(memory, RGB(0, 0, 0));
        SetBkColor(memory, RGB(255, 255, 255));
        SetBkMode(memory, OPAQUE);
        SetROP2(memory, R2_COPYPEN);
        err = mf.emf ? PlayEnhMetafileBits(memory, bits.data(), bits.size(), &window, nullptr, 0)
                     : PlayMetafileBits(memory, bits.data(), bits.size(), nullptr, 0);
        // The bitmap has to be out of the DC before its bits are read and before it is deleted;
        // GDI requires both.
        SelectObject(memory, old);
        if (err == lc::kNoErr)
            err = ReadBitmapImage(memory, bitmap, width, height, 24, out);
    }
    if (bitmap != 0)
        DeleteObject(bitmap);
    if (memory != 0)
        DeleteDC(memory);
    return err;
}

// The stored preference counts for the current publication's store and can lower the limit, never
// raise it; 0 counts as not set.
std::uint32_t MetafilePreviewLimitKb(HSTORE store)
{
    const std::uint32_t preference = CurrentPub().settings.prefWord920;
    if (store != CurrentPub().store || preference == 0)
        return kMetafilePreviewLimitKb;
    return std::min<std::uint32_t>(preference, kMetafilePreviewLimitKb);
}

namespace {

// The bitmap preview of a metafile whose bits pass the preview limit, kept as the object's
// data (data kind 6) over the whole extent (0, 0, width, height) of the picture `window`:
// false (nothing kept) when the bits are small enough or no preview can be made.
bool KeepPreviewIfLarge(HSTORE store, const MetafileDescription& mf, const RECT& window,
                        const ShortRect& twips, SEGMENT* seg)
{
    const std::uint32_t size = mf.emf ? GetEnhMetaFileBits(mf.emf, 0, nullptr)
                                      : GetMetaFileBitsEx(mf.wmf, 0, nullptr);
    const std::uint32_t limitKb = MetafilePreviewLimitKb(store);
    // The same limit decides whether a preview is needed and how big it may be.
    if (size <= limitKb * 1024)
        return false;
    const std::int64_t extentW = std::int64_t{window.right} - window.left;
    const std::int64_t extentH = std::int64_t{window.bottom} - window.top;
    // The extent becomes the 16-bit destination size of the preview's metafile, so a larger one
    // would not survive the casts below.
    if (extentW < 1 || extentH < 1 || extentW > 32767 || extentH > 32767)
        return false;
    // The picture at the screen's 96 pixels per inch, made to fit.
    std::int32_t width = 0, height = 0;
    // 1440 twips are one inch and so 96 pixels.
    if (MetafilePreviewSize((std::int64_t{twips.right} - twips.left) * 96 / 1440,
                            (std::int64_t{twips.bottom} - twips.top) * 96 / 1440,
                            limitKb, &width, &height) != lc::kNoErr)
        return false;
    lc::image::Image preview;
    std::vector<std::uint8_t> metafile;
    std::int16_t listId = -1;
    // Storing comes last in the chain, so a failure on the way leaves no list behind and seg as it
    // was.
    if (DrawMetafilePreview(mf, window, width, height, &preview) != lc::kNoErr ||
        MakeImageMetafile(preview, static_cast<std::int16_t>(extentW),
                          static_cast<std::int16_t>(extentH), &metafile) != lc::kNoErr ||
        StoreScreenCopy(store, metafile, &listId) != lc::kNoErr)
        return false;
    const ShortRect whole(0, 0, static_cast<std::int16_t>(extentW),
                          static_cast<std::int16_t>(extentH));
    seg->graphic.rect32 = whole;
    seg->graphic.rect40 = whole;
    seg->graphic.createdKind = kMetafilePreviewKind;
    seg->graphic.dataListId = listId;
    return true;
}

constexpr std::uint16_t kConvertFlags = 0x2000 | 0x0400;

// The enhanced metafile of list `id` as a new list of 16-bit bits.
lc::ErrCode ConvertEnhList(HSTORE store, std::int16_t id, std::int16_t* out)
{
    std::vector<std::uint8_t> bits;
    if (lc::ErrCode err = ReadByteList(store, id, &bits); err != lc::kNoErr)
        return err;
    const HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<std::uint32_t>(bits.size()), bits.data());
    if (emf == 0)
        return lc::Fail(lc::kErrRefused);
    std::vector<std::uint8_t> converted(GetWinMetaFileBits(emf, 0, nullptr, MM_ANISOTROPIC));
    const bool made = !converted.empty() &&
                      GetWinMetaFileBits(emf, static_cast<std::uint32_t>(converted.size()),
                                         converted.data(), MM_ANISOTROPIC) == converted.size();
    // Deleted before the result is judged, so both outcomes release the handle.
    lc::IgnoreCode(DeleteEnhMetaFile(emf) ? lc::kNoErr : lc::kErrRefused, "made above");
    if (!made)
        return lc::Fail(lc::kErrRefused);
    return WriteByteList(store, kMetafileBitsListType, converted, out);
}

}  // namespace

// Fills the graphic part of seg and writes its data list. The id is also returned in *dataList, so
// that the caller can delete the list if a later step fails.
lc::ErrCode MakeMetafileData(PUBCONTEXT* ctx, const MetafileDescription& mf, const char* path,
                             const ShortRect& twips, SEGMENT* seg, std::int16_t* dataList)
{
    *dataList = -1;
    seg->graphic.createdKind = mf.emf ? 15 : 10;
    if (mf.emf) {
        // An enhanced picture is described in twips from 0, 0, which is why its units are 1440 to
        // the inch. A 16-bit one keeps its own bounds and units.
        seg->graphic.word64 = seg->graphic.word66 = 1440;
        const ShortRect picture(0, 0, static_cast<std::int16_t>(twips.right - twips.left),
                                static_cast<std::int16_t>(twips.bottom - twips.top));
        seg->graphic.rect32 = picture;
        seg->graphic.rect40 = picture;
    } else {
        seg->graphic.word64 = seg->graphic.word66 = static_cast<std::uint16_t>(mf.unitsPerInch);
        const ShortRect picture(static_cast<std::int16_t>(mf.bounds.left),
                                static_cast<std::int16_t>(mf.bounds.top),
                                static_cast<std::int16_t>(mf.bounds.right),
                                static_cast<std::int16_t>(mf.bounds.bottom));
        seg->graphic.rect32 = picture;
        seg->graphic.rect40 = picture;
    }
    // Bits above the preview limit are kept as a bitmap of the picture, else as they are.
    const RECT window = mf.emf ? RECT{0, 0, seg->graphic.rect40.right, seg->graphic.rect40.bottom}
                               : mf.bounds;
    if (KeepPreviewIfLarge(ctx->store, mf, window, twips, seg)) {
        *dataList = seg->graphic.dataListId;
        return lc::kNoErr;
    }
    const lc::ErrCode err = StoreMetafileBits(ctx, mf, path, dataList, false);
    seg->graphic.dataListId = *dataList;
    return err;
}

// Works on the current publication and stops at the first error. Objects converted before that
// stay converted.
lc::ErrCode ConvertStoredEnhMetafiles()
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (!ctx.store || ctx.pageObjects == 0)
        return lc::kNoErr;
    lc::ErrCode err = lc::kNoErr;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects | kWalkGroups | kWalkFrameContent, 0, 1);
         seg; seg = NextSegment(&it, 1)) {
        // Takes undeleted objects of kind 15 that have both conversion flags set.
        if ((seg->flags & kSegDeleted) != 0 || GetSegKind(*seg) != 15 ||
            (seg->flags & kConvertFlags) != kConvertFlags)
            continue;
        std::int16_t bitsList = -1, linkList = -1;
        // A bitmap preview stays as it is; only enhanced bits are converted.
        const bool preview = seg->graphic.createdKind == kMetafilePreviewKind;
        // The new list is made while the old one is still in use, so a failed conversion leaves
        // the object with its data.
        if (!preview)
            err = ConvertEnhList(ctx.store, seg->graphic.dataListId, &bitsList);
        LINKREC link{};
        const std::int32_t linkId = seg->graphic.linkId;
        // No link, a link record that cannot be read and a link without stored data are treated
        // alike: there is no copy to convert.
        const bool linkHasCopy = err == lc::kNoErr && linkId != -1 &&
                                 GetLinkRecord(&ctx, -1, linkId, &link) == lc::kNoErr &&
                                 link.dataListId != -1;
        bool linkWritten = false;
        if (linkHasCopy) {
            err = ConvertEnhList(ctx.store, link.dataListId, &linkList);
            const std::int16_t oldCopy = link.dataListId;
            if (err == lc::kNoErr) {
                link.dataListId = linkList;
                link.format = 10;
                link.holderKind = 10;
                // The old copy is deleted after the record naming the new one is written; the
                // other way round, a failed write would leave the link pointing at a deleted list.
                err = WriteLinkRecord(&ctx, linkId, link);
                linkWritten = err == lc::kNoErr;
            }
            if (err == lc::kNoErr)
                lc::IgnoreCode(FSDeleteList(ctx.store, oldCopy), "an old copy left behind costs only space");
        }
        if (err != lc::kNoErr) {
            DeleteListIfAny(ctx.store, bitsList);
            if (!linkWritten)
                DeleteListIfAny(ctx.store, linkList);
            // The walk is ended by hand on this early return.
            EndSegIter(&it);
            return err;
        }
        const std::int16_t oldBits = seg->graphic.dataListId;
        // The kind bits become 10 and the other flags are kept. This applies to a preview too,
        // whose data and created kind stay as they are.
        seg->flags = static_cast<std::uint16_t>((seg->flags & ~kSegKindMask) | 10);
        DirtyCurSegment(&it);
        if (preview)
            continue;
        seg->graphic.createdKind = 10;
        seg->graphic.dataListId = bitsList;
        lc::IgnoreCode(FSDeleteList(ctx.store, oldBits), "an old copy left behind costs only space");
    }
    return it.error;
}

// Places one metafile file. The first two steps can return directly since no handle or list exists
// yet; after them errors are carried in err down to the common clean-up.
lc::ErrCode LCWMFImportDH(lc::filtermgr::HTRANSFER, const char* path, std::uint32_t registration,
                          void* client)
{
    PLACEINFO* info = nullptr;
    if (lc::ErrCode err = BeginGraphicImport(path, registration, client, &info); err != lc::kNoErr)
        return err;
    MetafileDescription mf;
    if (lc::ErrCode err = ReadMetafileFile(path, &mf); err != lc::kNoErr)
        return err;
    const HSTORE store = info->context->store;
    std::int16_t bitsList = -1, copyList = -1;
    std::int32_t linkId = -1;
    SEGMENT seg;
    std::memset(&seg, 0, sizeof seg);
    ShortRect twips{};
    lc::ErrCode err = MetafileExtentTwips(mf.bounds, mf.unitsPerInch, &twips);
    if (err == lc::kNoErr) {
        const std::uint8_t kind = mf.emf ? 15 : 10;
        // Just the size of the centred rectangle is used; the position comes from the first
        // column.
        InitPlacedSegment(kind,
                          PlacedBoundsAtFirstColumn(twips.right - twips.left, twips.bottom - twips.top),
                          &seg);
        seg.wrapOption = 2;
        seg.graphic.linkId = -1;
        seg.graphic.imageRef = -1;
        err = MakeMetafileData(info->context, mf, path, twips, &seg, &bitsList);
    }
    if (err == lc::kNoErr) {
        err = LinkPlacedGraphic(info, path, "WMF",
                                mf.emf ? kLinkFormatEnhMetafile : kLinkFormatMetafile,
                                GetSegKind(seg), kMetafileBitsListType, &copyList, &linkId);
        seg.graphic.linkId = linkId;
    }
    if (err == lc::kNoErr)
        err = PutPlacedGraphic(info, &seg);
    // The handles are needed for building the data and are released on success and failure alike,
    // before the error is looked at.
    if (mf.emf)
        lc::IgnoreCode(DeleteEnhMetaFile(mf.emf) ? lc::kNoErr : lc::kErrRefused, "made above");
    if (mf.wmf)
        lc::IgnoreCode(DeleteMetaFile(mf.wmf) ? lc::kNoErr : lc::kErrRefused, "made above");
    if (err != lc::kNoErr) {
        if (linkId != -1)
            lc::IgnoreCode(DeleteLink(info->context, linkId), "undoing the place");
        // Either list may never have been made, in which case its id is still -1.
        DeleteListIfAny(store, bitsList);
        DeleteListIfAny(store, copyList);
        return err;
    }
    // The placed object is handed back in the place's record after success alone.
    info->graphic = seg;
    return lc::kNoErr;
}
