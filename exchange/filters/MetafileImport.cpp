#include "exchange/filters/MetafileImport.h"

#include "exchange/filters/PlaceInfo.h"
#include "exchange/filters/PlacedFiles.h"
#include "exchange/filters/TextImport.h"
#include "exchange/links/LinkRecords.h"
#include "platform/base/ByteOrder.h"
#include "platform/win/Gdi.h"
#include "store/ObjectRecords.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr std::size_t kPlaceableSize = 22;
constexpr std::int64_t kMaxSideTwips = 1048544;   // 0xFFFE0

std::int16_t S16(const std::uint8_t* p)
{
    return static_cast<std::int16_t>(lc::LoadLE16(p));
}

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
    if (static_cast<std::size_t>(in.gcount()) != bytes.size())
        return lc::Fail(lc::kErrRefused);
    *out = std::move(bytes);
    return lc::kNoErr;
}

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
    std::size_t at = std::size_t{lc::LoadLE16(data + 2)} * 2;
    while (at + 6 <= size) {
        const std::uint64_t bytes = std::uint64_t{lc::LoadLE32(data + at)} * 2;
        const std::uint16_t function = lc::LoadLE16(data + at + 4);
        if (bytes < 6 || bytes > size - at || function == 0)
            break;
        if ((function == kSetWindowOrg || function == kSetWindowExt) && bytes >= 10) {
            const std::int32_t y = S16(data + at + 6);
            const std::int32_t x = S16(data + at + 8);
            if (function == kSetWindowOrg) {
                orgX = x;
                orgY = y;
            } else {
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
        mf.bounds = header.rclFrame;
        mf.unitsPerInch = 2540;
    } else if (size >= kPlaceableSize && lc::LoadLE32(data) == kPlaceableKey) {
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
            lc::IgnoreCode(DeleteMetaFile(mf.wmf) ? lc::kNoErr : lc::kErrRefused, "made above");
            return lc::Fail(kErrMetafileZeroSize);
        }
        mf.unitsPerInch = kScreenUnitsPerInch;
    }
    *out = mf;
    return lc::kNoErr;
}

lc::ErrCode MetafileExtentTwips(const RECT& bounds, std::uint32_t unitsPerInch, ShortRect* out)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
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
        smaller = std::max<std::int64_t>(1, smaller * 1023 / (larger / 32));
        larger = 32767;
    }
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

namespace {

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
    lc::IgnoreCode(DeleteEnhMetaFile(emf) ? lc::kNoErr : lc::kErrRefused, "made above");
    if (!made)
        return lc::Fail(lc::kErrRefused);
    return WriteByteList(store, kMetafileBitsListType, converted, out);
}

}  // namespace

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
        if ((seg->flags & kSegDeleted) != 0 || GetSegKind(*seg) != 15 ||
            (seg->flags & kConvertFlags) != kConvertFlags)
            continue;
        std::int16_t bitsList = -1, linkList = -1;
        err = ConvertEnhList(ctx.store, seg->graphic.dataListId, &bitsList);
        LINKREC link{};
        const std::int32_t linkId = seg->graphic.linkId;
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
            EndSegIter(&it);
            return err;
        }
        const std::int16_t oldBits = seg->graphic.dataListId;
        seg->flags = static_cast<std::uint16_t>((seg->flags & ~kSegKindMask) | 10);
        seg->graphic.createdKind = 10;
        seg->graphic.dataListId = bitsList;
        DirtyCurSegment(&it);
        lc::IgnoreCode(FSDeleteList(ctx.store, oldBits), "an old copy left behind costs only space");
    }
    return it.error;
}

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
        InitPlacedSegment(kind,
                          PlacedBoundsAtFirstColumn(twips.right - twips.left, twips.bottom - twips.top),
                          &seg);
        seg.wrapOption = 2;
        seg.graphic.createdKind = kind;
        seg.graphic.linkId = -1;
        seg.graphic.imageRef = -1;
        if (mf.emf) {
            seg.graphic.word64 = seg.graphic.word66 = 1440;
            const ShortRect picture(0, 0, static_cast<std::int16_t>(twips.right - twips.left),
                                    static_cast<std::int16_t>(twips.bottom - twips.top));
            seg.graphic.rect32 = picture;
            seg.graphic.rect40 = picture;
        } else {
            seg.graphic.word64 = seg.graphic.word66 = static_cast<std::uint16_t>(mf.unitsPerInch);
            const ShortRect picture(static_cast<std::int16_t>(mf.bounds.left),
                                    static_cast<std::int16_t>(mf.bounds.top),
                                    static_cast<std::int16_t>(mf.bounds.right),
                                    static_cast<std::int16_t>(mf.bounds.bottom));
            seg.graphic.rect32 = picture;
            seg.graphic.rect40 = picture;
        }
        // FIXME(metafile import): bits above the preview limit (preference word 428) are kept
        // as they are until the 8-bit preview bitmap (data kind 6) has its image storage.
        err = StoreMetafileBits(info->context, mf, path, &bitsList, false);
        seg.graphic.dataListId = bitsList;
    }
    if (err == lc::kNoErr) {
        err = LinkPlacedGraphic(info, path, "WMF", seg.graphic.createdKind, kMetafileBitsListType,
                                &copyList, &linkId);
        seg.graphic.linkId = linkId;
    }
    if (err == lc::kNoErr)
        err = PutPlacedGraphic(info, &seg);
    if (mf.emf)
        lc::IgnoreCode(DeleteEnhMetaFile(mf.emf) ? lc::kNoErr : lc::kErrRefused, "made above");
    if (mf.wmf)
        lc::IgnoreCode(DeleteMetaFile(mf.wmf) ? lc::kNoErr : lc::kErrRefused, "made above");
    if (err != lc::kNoErr) {
        if (linkId != -1)
            lc::IgnoreCode(DeleteLink(info->context, linkId), "undoing the place");
        DeleteListIfAny(store, bitsList);
        DeleteListIfAny(store, copyList);
        return err;
    }
    info->graphic = seg;
    return lc::kNoErr;
}
