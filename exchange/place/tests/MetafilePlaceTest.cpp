// Placing metafiles: the size rule, a placeable 16-bit metafile and an enhanced one placed as
// pictures of kinds 10 and 15 with their bits kept, a plain 16-bit one sized by its window,
// damaged files leaving nothing behind, and marked enhanced ones made 16-bit.
#include "exchange/filters/MetafileImport.h"
#include "exchange/images/ImageExport.h"
#include "exchange/links/LinkRecords.h"
#include "exchange/place/tests/GraphicPlaceFixture.h"
#include "exchange/place/tests/SampleMetafiles.h"

#include "edit/Select.h"

#include "platform/metafile/tests/MetafileWriter.h"
#include "store/ObjectRecords.h"
#include "store/PageRecords.h"
#include "store/services/EditServices.h"
#include "view/PlacedGraphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lc::metafile::testing::EmfWriter;
using lc::metafile::testing::WmfWriter;
using lc::image::Image;

TEST(MetafileSize, TheLargerSideCapsAndTheSmallerFollows)
{
    const struct {
        RECT bounds;
        std::uint32_t upi;
        ShortRect want;
    } cases[] = {
        // 30 x 20 inches: 43200 x 28800 twips become 32767 x 21824.
        {{0, 0, 30 * 1440, 20 * 1440}, 1440, ShortRect(-16383, -10912, 16384, 10912)},
        {{0, 0, 20 * 1440, 30 * 1440}, 1440, ShortRect(-10912, -16383, 10912, 16384)},
        // 2000 x 1000 points: 40000 x 20000 twips become 32767 x 16368.
        {{0, 0, 2000, 1000}, 72, ShortRect(-16383, -8184, 16384, 8184)},
        {{10, 20, 210, 120}, 100, ShortRect(-1440, -720, 1440, 720)},
        {{0, 0, 96, 48}, 0, ShortRect(-720, -360, 720, 360)},   // 0: the screen's 96
        // Hundredths of a millimetre of an enhanced metafile's frame.
        {{0, 0, 2540, 5080}, 2540, ShortRect(-720, -1440, 720, 1440)},
    };
    for (const auto& c : cases) {
        ShortRect r{};
        ASSERT_EQ(MetafileExtentTwips(c.bounds, c.upi, &r), lc::kNoErr) << c.bounds.right;
        EXPECT_EQ(r.left, c.want.left) << c.bounds.right;
        EXPECT_EQ(r.top, c.want.top) << c.bounds.right;
        EXPECT_EQ(r.right, c.want.right) << c.bounds.right;
        EXPECT_EQ(r.bottom, c.want.bottom) << c.bounds.right;
    }
    ShortRect r{};
    EXPECT_EQ(MetafileExtentTwips({0, 0, 0, 100}, 1440, &r), kErrMetafileZeroSize);
    EXPECT_EQ(MetafileExtentTwips({10, 0, 5, 100}, 1440, &r), kErrMetafileZeroSize);
    EXPECT_EQ(MetafileExtentTwips({0, 0, 1048545, 10}, 1440, &r), kErrMetafileTooLarge);
    EXPECT_EQ(MetafileExtentTwips({0, 0, 1048544, 10}, 1440, &r), lc::kNoErr);
}

class MetafilePlaceTest : public GraphicPlaceFixture {
protected:
};

std::vector<std::uint8_t> Wmf()
{
    return SampleWmf();
}

std::vector<std::uint8_t> Emf()
{
    return SampleEmf();
}

TEST_F(MetafilePlaceTest, PlaceableAndEnhancedMetafilesBecomeKinds10And15)
{
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::uint8_t kind;
        std::uint16_t resolution;
        std::uint16_t format;   // the link's, which the Links list names
    } cases[] = {
        {"blue.wmf", Wmf(), 10, 100, kLinkFormatMetafile},
        {"line.emf", Emf(), 15, 1440, kLinkFormatEnhMetafile},
    };
    std::uint32_t placed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Place(File(c.name, c.bytes)), lc::kNoErr);
        ASSERT_EQ(FSGetListElementCount(CurrentPub().pageObjects), ++placed);
        SEGMENT seg{};
        ASSERT_EQ(FSReadBytes(CurrentPub().pageObjects, static_cast<std::int32_t>(placed - 1), 1, &seg),
                  lc::kNoErr);
        EXPECT_EQ(GetSegKind(seg), c.kind);
        EXPECT_EQ(seg.graphic.createdKind, c.kind);
        const std::uint16_t resolution = seg.graphic.word64;
        EXPECT_EQ(resolution, c.resolution);
        const ShortRect bounds = seg.bounds;
        EXPECT_EQ(bounds.right - bounds.left, 2880);
        EXPECT_EQ(bounds.bottom - bounds.top, 1440);
        // The file's own bytes are kept.
        EXPECT_EQ(StoredBits(seg.graphic.dataListId), c.bytes);
        const std::int32_t link = seg.graphic.linkId;
        ASSERT_NE(link, -1);
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        LINKREC rec{};
        ASSERT_EQ(GetLinkRecord(&ctx, -1, link, &rec), lc::kNoErr);
        EXPECT_EQ(rec.format, c.format);
        EXPECT_EQ(rec.holderKind, c.kind);
    }
}

TEST(MetafilePreview, TheBitmapFitsTheLimitKeepingItsShape)
{
    const auto dib = [](std::int64_t w, std::int64_t h) { return (w * 8 + 31) / 32 * 4 * h + 1078; };
    const struct {
        std::int64_t w, h;
        std::uint32_t limitKb;
    } cases[] = {{192, 96, 64}, {1000, 1000, 64}, {4000, 1000, 64}, {300, 2000, 16}, {101, 7, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        std::int32_t w = 0, h = 0;
        ASSERT_EQ(MetafilePreviewSize(c.w, c.h, c.limitKb, &w, &h), lc::kNoErr);
        const std::int64_t limit = std::int64_t{c.limitKb} * 1024;
        EXPECT_LE(dib(w, h), limit);
        if (dib(c.w, c.h) <= limit) {   // small enough as it is
            EXPECT_EQ(w, c.w);
            EXPECT_EQ(h, c.h);
            continue;
        }
        // Scaled by one factor: the shape kept, the limit nearly filled.
        EXPECT_NEAR(double(w) / h, double(c.w) / c.h, double(c.w) / c.h * 0.02 + 1.0 / h);
        EXPECT_GT(dib(w + 2, h + 2), limit);
    }
    std::int32_t w = 0, h = 0;
    EXPECT_EQ(MetafilePreviewSize(100, 100, 1, &w, &h), kErrMetafileTooLarge);   // no room
    EXPECT_EQ(MetafilePreviewSize(100000, 1, 64, &w, &h), kErrMetafileTooLarge);  // a side of 0
}

// Bits above 64 KB: the object keeps a bitmap of the picture (data kind 6) that draws it, and
// the link still names the file.
TEST_F(MetafilePlaceTest, ALargeMetafileIsKeptAsABitmapPreview)
{
    WmfWriter w;
    w.WindowExt(200, 100);
    w.Brush(0, 0x00FF0000, 0);   // blue (COLORREF 0x00BBGGRR)
    w.Select(0);
    for (int i = 0; i < 5000; ++i)   // 14 bytes a record: 70,000 bytes of bits
        w.Rectangle(0, 0, 100, 100);
    const std::vector<std::uint8_t> bytes = w.Bytes(true, {0, 0, 200, 100}, 100);
    ASSERT_GT(bytes.size(), 64u * 1024u);
    ASSERT_EQ(Place(File("large.wmf", bytes)), lc::kNoErr);
    SEGMENT seg{};
    ASSERT_EQ(FSReadBytes(CurrentPub().pageObjects, 0, 1, &seg), lc::kNoErr);
    EXPECT_EQ(GetSegKind(seg), 10);
    EXPECT_EQ(seg.graphic.createdKind, kMetafilePreviewKind);
    const ShortRect bounds = seg.bounds;
    EXPECT_EQ(bounds.right - bounds.left, 2880);
    EXPECT_EQ(bounds.bottom - bounds.top, 1440);
    const ShortRect whole = seg.graphic.rect40;
    EXPECT_EQ(whole.left, 0);
    EXPECT_EQ(whole.right, 200);
    EXPECT_EQ(whole.bottom, 100);
    // The kept bitmap: 2 x 1 inches at 96 per inch, blue on the left, white on the right.
    Image kept;
    ASSERT_EQ(ReadStoredCopyPixels(StoredBits(seg.graphic.dataListId).data(),
                                   StoredBits(seg.graphic.dataListId).size(), &kept),
              lc::kNoErr);
    EXPECT_EQ(kept.width, 192);
    EXPECT_EQ(kept.height, 96);
    const auto at = [](const Image& image, int x, int y) {
        const std::uint8_t* p = image.pixels.data() + (std::size_t(y) * image.width + x) * 3;
        return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    };
    EXPECT_EQ(at(kept, 40, 48), 0x0000FFu);
    EXPECT_EQ(at(kept, 150, 48), 0xFFFFFFu);
    // The display plays it over the object: rendered at 96 per inch, the same halves.
    std::int32_t ppi = 96;
    Image shown;
    ASSERT_EQ(RenderPlacedPicture(CurrentPub().store, seg, &ppi, 24, &shown), lc::kNoErr);
    EXPECT_EQ(shown.width, 192);
    EXPECT_EQ(at(shown, 40, 48), 0x0000FFu);
    EXPECT_EQ(at(shown, 150, 48), 0xFFFFFFu);
    // The file stays linked.
    LINKREC link{};
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    EXPECT_EQ(GetLinkRecord(&ctx, -1, seg.graphic.linkId, &link), lc::kNoErr);

    // A small one keeps its bits.
    ASSERT_EQ(Place(File("small.wmf", Wmf())), lc::kNoErr);
    ASSERT_EQ(FSReadBytes(CurrentPub().pageObjects, 1, 1, &seg), lc::kNoErr);
    EXPECT_EQ(seg.graphic.createdKind, 10);

    // An enhanced one of 80,000 bytes: kind 15 with the preview over its twips.
    EmfWriter e;
    for (int i = 0; i < 5000; ++i)
        e.Record(27, {10, 10});
    e.Record(54, {50, 40});
    ASSERT_EQ(Place(File("large.emf", e.Bytes(192, 96, 0))), lc::kNoErr);
    ASSERT_EQ(FSReadBytes(CurrentPub().pageObjects, 2, 1, &seg), lc::kNoErr);
    EXPECT_EQ(GetSegKind(seg), 15);
    EXPECT_EQ(seg.graphic.createdKind, kMetafilePreviewKind);
    const ShortRect emfWhole = seg.graphic.rect40;
    EXPECT_EQ(emfWhole.right, 2880);
    EXPECT_EQ(emfWhole.bottom, 1440);
    ASSERT_EQ(ReadStoredCopyPixels(StoredBits(seg.graphic.dataListId).data(),
                                   StoredBits(seg.graphic.dataListId).size(), &kept),
              lc::kNoErr);
    EXPECT_EQ(kept.width, 192);
    EXPECT_EQ(kept.height, 96);
    // The line from (10, 10) to (50, 40) is drawn in black; the rest stays white.
    bool black = false;
    for (std::size_t i = 0; i + 2 < kept.pixels.size(); i += 3)
        black = black || (kept.pixels[i] == 0 && kept.pixels[i + 1] == 0 && kept.pixels[i + 2] == 0);
    EXPECT_TRUE(black);
    EXPECT_EQ(at(kept, 150, 80), 0xFFFFFFu);
    // Converted to a 16-bit one, it keeps its preview.
    const std::int16_t preview = seg.graphic.dataListId;
    seg.flags = static_cast<std::uint16_t>(seg.flags | 0x2000 | 0x0400);
    ASSERT_EQ(FSChangeElements(CurrentPub().pageObjects, 1, 2, 1, 0, 0), lc::kNoErr);
    ASSERT_EQ(FSInsertBytes(CurrentPub().pageObjects, 2, 1, 0, &seg), lc::kNoErr);
    ASSERT_EQ(ConvertStoredEnhMetafiles(), lc::kNoErr);
    ASSERT_EQ(FSReadBytes(CurrentPub().pageObjects, 2, 1, &seg), lc::kNoErr);
    EXPECT_EQ(GetSegKind(seg), 10);
    EXPECT_EQ(seg.graphic.createdKind, kMetafilePreviewKind);
    const std::int16_t keptList = seg.graphic.dataListId;
    EXPECT_EQ(keptList, preview);
}

// Replace (115) with a placed picture selected: the enhanced metafile takes the picture's
// place and key on the page, with its own kind and bits, stays selected with the pointer
// acting on it, and nothing is left pending.
TEST_F(MetafilePlaceTest, AGraphicReplacesTheSelectedPicture)
{
    const EditServices* current = nullptr;
    ASSERT_EQ(GetServices(&current), lc::kNoErr);
    const EditServices saved = *current;
    EditServices select = saved;
    SetSelectEntries(&select);
    ASSERT_EQ(RegisterServices(select), lc::kNoErr);
    ASSERT_EQ(Place(File("blue.wmf", Wmf())), lc::kNoErr);
    ASSERT_EQ(FSGetListElementCount(CurrentPub().pageObjects), 1u);
    SEGMENT before{};
    ASSERT_EQ(FSReadBytes(CurrentPub().pageObjects, 0, 1, &before), lc::kNoErr);
    ASSERT_TRUE(IsSegmentSelected(before));
    // The picture's link is set to keep a copy, update on its own and ask first (the
    // preferences do not update): the replacement's link takes these options.
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    LINKREC oldLink{};
    ASSERT_NE(before.graphic.linkId, -1);
    ASSERT_EQ(GetLinkRecord(&ctx, -1, before.graphic.linkId, &oldLink), lc::kNoErr);
    LINKOPTIONS defaults{};
    GetLinkOptions(kLinkSourceObject, nullptr, CurrentPub().settings.options916, nullptr,
                   &defaults);
    ASSERT_EQ(defaults.update, 0);
    oldLink.flags |= kLinkStoreCopy | kLinkAutoUpdate | kLinkAlert;
    ASSERT_EQ(WriteLinkRecord(&ctx, oldLink.id, oldLink), lc::kNoErr);
    const PlaceHooks savedHooks = ThePlaceHooks();
    // A graphic (0x0010) object that is no text block (0x0800) is selected.
    ThePlaceHooks().selection = [](PlaceSelection* out) { out->w0 = 0x0810; };
    const std::vector<std::uint8_t> emf = Emf();
    _FILESPEC spec{};
    const std::string path = File("line.emf", emf);
    std::strncpy(spec.path, path.c_str(), sizeof spec.path - 1);
    CurrentToolState() = kToolPointerSelection;
    PLACEREQ request = NewPlaceRequest(&spec, CurrentToolState());
    request.mode = kPlaceReplace;
    const lc::ErrCode err = PlaceFileIntoPub(&request);
    ThePlaceHooks() = savedHooks;
    ASSERT_EQ(RegisterServices(saved), lc::kNoErr);
    ASSERT_EQ(err, lc::kNoErr);
    EXPECT_EQ(request.mode, kPlaceReplace);
    EXPECT_EQ(request.toolWord, kToolPointerSelection);
    EXPECT_EQ(CurrentToolState(), kToolPointerSelection);
    ASSERT_EQ(FSGetListElementCount(CurrentPub().pageObjects), 1u);
    SEGMENT after{};
    ASSERT_EQ(FSReadBytes(CurrentPub().pageObjects, 0, 1, &after), lc::kNoErr);
    const std::int32_t keyBefore = before.key;
    const std::int32_t keyAfter = after.key;
    EXPECT_EQ(keyAfter, keyBefore);
    EXPECT_EQ(GetSegKind(after), 15);
    EXPECT_EQ(StoredBits(after.graphic.dataListId), emf);
    EXPECT_TRUE(IsSegmentSelected(after));
    EXPECT_EQ(ThePendingPlace().storyId, -1);
    LINKINFO newLink{};
    ASSERT_EQ(GetObjectLink(&ctx, after, &newLink), lc::kNoErr);
    ASSERT_NE(newLink.rec.id, -1);
    EXPECT_NE(newLink.rec.id, oldLink.id);
    EXPECT_EQ(newLink.rec.flags & (kLinkAutoUpdate | kLinkAlert), kLinkAutoUpdate | kLinkAlert);
    EXPECT_NE(std::string(newLink.rec.spec.path).find("line.emf"), std::string::npos);
}

TEST_F(MetafilePlaceTest, DamagedFilesLeaveNothingBehind)
{
    std::vector<std::uint8_t> overrun = Wmf();
    const std::uint32_t huge = 0x00FFFFFF;
    std::memcpy(overrun.data() + 22 + 18, &huge, 4);   // the first record passes the end
    std::vector<std::uint8_t> claims = Emf();
    const std::uint32_t records = 1000000000u;
    std::memcpy(claims.data() + 52, &records, 4);       // 10^9 records
    std::vector<std::uint8_t> empty = Wmf();
    std::memset(empty.data() + 6, 0, 8);                // a bounding box of nothing
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        lc::ErrCode code;
    } cases[] = {
        {"overrun.wmf", overrun, lc::kErrRefused},
        {"claims.emf", claims, lc::kErrRefused},
        {"empty.wmf", empty, kErrMetafileZeroSize},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Place(File(c.name, c.bytes)), c.code) << c.name;
        EXPECT_EQ(FSGetListElementCount(CurrentPub().pageObjects), 0u) << c.name;
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        EXPECT_EQ(GetLinkCount(&ctx), 0) << c.name;
    }
}

// A 16-bit metafile without the placeable header: its window gives the picture's box.
std::vector<std::uint8_t> PlainWmf(int orgX, int orgY, int extX, int extY, bool window = true)
{
    WmfWriter w;
    if (window) {
        w.WindowOrg(orgX, orgY);
        w.WindowExt(extX, extY);
    }
    w.Brush(0, 0x00FF00, 0);
    w.Select(0);
    w.Rectangle(orgX, orgY, orgX + extX, orgY + extY);
    return w.Bytes(false);
}

TEST(PlainMetafile, TheWindowGivesTheBoxAtTheScreensResolution)
{
    const struct {
        std::vector<std::uint8_t> bytes;
        lc::ErrCode code;
        RECT bounds;
    } cases[] = {
        {PlainWmf(0, 0, 192, 96), lc::kNoErr, {0, 0, 192, 96}},
        {PlainWmf(-50, 20, 300, 100), lc::kNoErr, {-50, 20, 250, 120}},
        // A negative extent turns the picture over; the box stays.
        {PlainWmf(100, 100, -100, -50), lc::kNoErr, {0, 50, 100, 100}},
        {PlainWmf(0, 0, 0, 96), kErrMetafileZeroSize, {}},
        {PlainWmf(0, 0, 0, 0, false), kErrMetafileZeroSize, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bounds.right);
        MetafileDescription mf;
        ASSERT_EQ(ParseMetafileBytes(c.bytes.data(), c.bytes.size(), &mf), c.code);
        if (c.code != lc::kNoErr) {
            EXPECT_EQ(mf.wmf, 0u);
            continue;
        }
        EXPECT_NE(mf.wmf, 0u);
        EXPECT_EQ(mf.emf, 0u);
        EXPECT_EQ(mf.unitsPerInch, kScreenUnitsPerInch);
        EXPECT_EQ(mf.bounds.left, c.bounds.left);
        EXPECT_EQ(mf.bounds.top, c.bounds.top);
        EXPECT_EQ(mf.bounds.right, c.bounds.right);
        EXPECT_EQ(mf.bounds.bottom, c.bounds.bottom);
        EXPECT_TRUE(DeleteMetaFile(mf.wmf));
    }
}

TEST_F(MetafilePlaceTest, APlainMetafileIsPlacedByItsWindow)
{
    const std::vector<std::uint8_t> bytes = PlainWmf(0, 0, 192, 96);   // 2 x 1 inches at 96
    ASSERT_EQ(Place(File("plain.wmf", bytes)), lc::kNoErr);
    ASSERT_EQ(FSGetListElementCount(CurrentPub().pageObjects), 1u);
    SEGMENT seg{};
    ASSERT_EQ(FSReadBytes(CurrentPub().pageObjects, 0, 1, &seg), lc::kNoErr);
    EXPECT_EQ(GetSegKind(seg), 10);
    const std::uint16_t resolution = seg.graphic.word64;
    EXPECT_EQ(resolution, 96);
    const ShortRect bounds = seg.bounds;
    EXPECT_EQ(bounds.right - bounds.left, 2880);
    EXPECT_EQ(bounds.bottom - bounds.top, 1440);
    const ShortRect picture = seg.graphic.rect40;
    EXPECT_EQ(picture.right, 192);
    EXPECT_EQ(picture.bottom, 96);
    EXPECT_EQ(StoredBits(seg.graphic.dataListId), bytes);

    // One that names no window is refused and leaves nothing.
    EXPECT_EQ(Place(File("nowindow.wmf", PlainWmf(0, 0, 0, 0, false))), kErrMetafileZeroSize);
    EXPECT_EQ(FSGetListElementCount(CurrentPub().pageObjects), 1u);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    EXPECT_EQ(GetLinkCount(&ctx), 1);
}

TEST_F(MetafilePlaceTest, MarkedEnhancedMetafilesBecomeSixteenBitOnes)
{
    LINKOPTIONS options;
    InitLinkOptions(&options, nullptr);
    options.sizeKb = 1000;   // the file is kept in the publication as well
    ASSERT_EQ(Place(File("marked.emf", Emf()), &options), lc::kNoErr);
    ASSERT_EQ(Place(File("plain.emf", Emf()), &options), lc::kNoErr);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    SEGMENT marked{};
    ASSERT_EQ(FSReadBytes(CurrentPub().pageObjects, 0, 1, &marked), lc::kNoErr);
    marked.flags = static_cast<std::uint16_t>(marked.flags | 0x2000 | 0x0400);
    ASSERT_EQ(FSChangeElements(CurrentPub().pageObjects, 1, 0, 1, 0, 0), lc::kNoErr);
    ASSERT_EQ(FSInsertBytes(CurrentPub().pageObjects, 0, 1, 0, &marked), lc::kNoErr);
    SEGMENT other{};
    ASSERT_EQ(FSReadBytes(CurrentPub().pageObjects, 1, 1, &other), lc::kNoErr);
    LINKREC before{};
    ASSERT_EQ(GetLinkRecord(&ctx, -1, marked.graphic.linkId, &before), lc::kNoErr);
    ASSERT_NE(before.dataListId, -1);

    ASSERT_EQ(ConvertStoredEnhMetafiles(), lc::kNoErr);
    SEGMENT after{};
    ASSERT_EQ(FSReadBytes(CurrentPub().pageObjects, 0, 1, &after), lc::kNoErr);
    EXPECT_EQ(GetSegKind(after), 10);
    EXPECT_EQ(after.graphic.createdKind, 10);
    // Its bits and its link's copy are 16-bit metafiles that draw the line; the old lists go.
    LINKREC link{};
    ASSERT_EQ(GetLinkRecord(&ctx, -1, after.graphic.linkId, &link), lc::kNoErr);
    for (const std::int16_t id : {after.graphic.dataListId, link.dataListId}) {
        const std::vector<std::uint8_t> bits = StoredBits(id);
        const HMETAFILE wmf = SetMetaFileBitsEx(static_cast<std::uint32_t>(bits.size()), bits.data());
        ASSERT_NE(wmf, 0u) << id;
        EXPECT_TRUE(DeleteMetaFile(wmf));
        const std::uint8_t lineTo[] = {0x13, 0x02};
        EXPECT_NE(std::search(bits.begin(), bits.end(), std::begin(lineTo), std::end(lineTo)), bits.end());
    }
    HSTORELIST gone = 0;
    EXPECT_NE(FSOpenList(CurrentPub().store, marked.graphic.dataListId, 0, &gone), lc::kNoErr);
    EXPECT_NE(FSOpenList(CurrentPub().store, before.dataListId, 0, &gone), lc::kNoErr);
    // An object without the marks stays as it was.
    SEGMENT untouched{};
    ASSERT_EQ(FSReadBytes(CurrentPub().pageObjects, 1, 1, &untouched), lc::kNoErr);
    EXPECT_EQ(std::memcmp(&untouched, &other, sizeof other), 0);
}

}  // namespace
