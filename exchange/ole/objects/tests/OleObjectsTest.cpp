// The class-name record and the size of an object, on a small publication.
#include "exchange/ole/objects/OleObjects.h"

#include "exchange/links/LinkTable.h"
#include "exchange/ole/ObjectPool.h"
#include "store/tests/PubFixture.h"
#include "view/Handles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The writer hands back a list id and the reader gets nothing but that id and the store, so a
// record has to survive in the store to pass.
TEST(OleClassRecord, ReadsBackWhatFitsAndRefusesWhatDoesNotRead)
{
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    std::int16_t id = -1;
    ASSERT_EQ(WriteOleClassRecord(pub.Store(), kOlePackageClass, kOlePackageUserType, &id),
              lc::kNoErr);
    ASSERT_NE(id, -1);
    // The sizes are the buffer lengths passed to the reader. A text that does not fit with its
    // terminator comes back empty, not cut, and the call still succeeds: 38 bytes give an empty
    // class, 39 give the whole one. The two texts are judged separately, since the last row
    // returns the class and drops the user type.
    const struct {
        std::size_t classSize, userSize;
        const char* classText;
        const char* userType;
    } sizes[] = {
        {51, 41, kOlePackageClass, kOlePackageUserType},
        {38, 7, "", ""},                       // each only with room for its terminator
        {39, 7, kOlePackageClass, ""},
    };
    for (const auto& c : sizes) {
        // Both buffers start as "x", so an empty result proves that the reader stored a
        // terminator; an untouched buffer would still compare as "x".
        char classText[64] = "x";
        char userType[64] = "x";
        EXPECT_EQ(ReadOleClassRecord(pub.Store(), id, classText, c.classSize, userType, c.userSize),
                  lc::kNoErr);
        EXPECT_STREQ(classText, c.classText) << c.classSize;
        EXPECT_STREQ(userType, c.userType) << c.userSize;
    }

    // The id starts at 0 so that the -1 expected below must come from the failing writer.
    std::int16_t tooLong = 0;
    EXPECT_NE(WriteOleClassRecord(pub.Store(), std::string(51, 'c'), "", &tooLong), lc::kNoErr);
    EXPECT_EQ(tooLong, -1);

    // Records that do not read: none, short, and lengths past the end or over the limits.
    const std::vector<std::vector<std::uint8_t>> damaged = {
        {1, 0},
        {10, 0, 0, 0, 'a', 'b'},
        {0, 0, 200, 0, 'a'},
        {60, 0, 0, 0},
    };
    char classText[64];
    char userType[64];
    EXPECT_EQ(ReadOleClassRecord(pub.Store(), -1, classText, 64, userType, 64), lc::kErrRefused);
    // The rows go into a list as raw bytes, past the writer and its checks. The second row opens
    // with 10 but has two letters after its four-byte head; the last opens with 60, more than the
    // 51 characters refused above.
    for (const auto& bytes : damaged) {
        std::int16_t list = -1;
        ASSERT_EQ(FSNewList(pub.Store(), 14, &list), lc::kNoErr);
        HSTORELIST open = 0;
        ASSERT_EQ(FSOpenList(pub.Store(), list, 1, &open), lc::kNoErr);
        ASSERT_EQ(FSInsertBytes(open, -2, static_cast<std::uint32_t>(bytes.size()), 0, bytes.data()),
                  lc::kNoErr);
        ASSERT_EQ(FSCloseList(open), lc::kNoErr);
        EXPECT_EQ(ReadOleClassRecord(pub.Store(), list, classText, 64, userType, 64), lc::kErrRefused)
            << bytes.size();
        // A refused record still has to leave a terminated, empty class text, not what an earlier
        // read put there.
        EXPECT_STREQ(classText, "");
    }
}

TEST(OleObjectSize, FrameAtActualSizeCappedByThePasteboard)
{
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    // A handle of 6 pixels is 90 units at 15 units a pixel. The cap subtracts two of them, so the
    // metrics must be set before a size is computed.
    SetHandleMetrics(6, 3);
    const struct {
        std::int16_t width, height;
        ShortRect pasteboard;
        ShortRect bounds;   // around a frame centred on (1000, 2000)
    } cases[] = {
        // 96 pixels are an inch: 1440 units.
        {96, 48, ShortRect(0, 0, 0, 0), ShortRect(280, 1640, 1720, 2360)},
        {1, 1, ShortRect(0, 0, 0, 0), ShortRect(993, 1993, 1008, 2008)},
        // 2000 pixels are 30000 units: capped at the pasteboard less two handles (2 x 90).
        {2000, 2000, ShortRect(0, 0, 20000, 10180), ShortRect(-8910, -3000, 10910, 7000)},
    };
    // The centre stays and the size is replaced. One pixel is 15 units, and half of that rounds
    // down to 7: 1000 - 7 = 993, and 993 + 15 = 1008. The last row is capped on each axis by
    // itself: 20000 - 180 = 19820 wide, from 1000 - 9910 = -8910 to 10910, and 10180 - 180 = 10000
    // high. An empty pasteboard sets no cap.
    for (const auto& c : cases) {
        CurrentPubChange()->settings.pasteboardLimit = c.pasteboard;
        SEGMENT seg{};
        seg.bounds = ShortRect(900, 1900, 1100, 2100);
        SetOleObjectSize(&seg, c.width, c.height);
        const ShortRect bounds = seg.bounds;
        const ShortRect crop = seg.graphic.rect32;
        const ShortRect natural = seg.graphic.rect40;
        EXPECT_EQ(bounds, c.bounds) << c.width;
        // Both graphic rectangles stay in pixels and ignore the cap: the 2000 pixel case keeps
        // 2000 here although its frame shrank.
        EXPECT_EQ(crop, ShortRect(0, 0, c.width, c.height));
        EXPECT_EQ(natural, crop);
    }
}

TEST(OleObjectCreation, TheObjectNamesItsClass)
{
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/lc-olecls-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // object is made from the file.
    std::ofstream(dir + "/a.txt") << "bytes";
    {
        // The inner block ends the fixture's life before the folder that holds its file is
        // removed.
        PubFixture pub;
        ASSERT_EQ(pub.BuildOnFile(dir + "/pub.g65"), lc::kNoErr);
        ASSERT_EQ(pub.AddLayerAndTransformLists(), lc::kNoErr);
        ASSERT_EQ(RegisterLinkServices(), lc::kNoErr);
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        std::int32_t id = -1;
        ASSERT_EQ(CreateOleObjectFromFile(&ctx, kOleKindFromFile, (dir + "/a.txt").c_str(), &id),
                  lc::kNoErr);
        LINKREC link{};
        ASSERT_EQ(GetLinkRecord(&ctx, -1, id, &link), lc::kNoErr);
        char classText[64];
        char userType[64];
        // The link record leads from the object's id to the list that holds its class record.
        const std::int16_t list = link.list326;
        ASSERT_EQ(ReadOleClassRecord(ctx.store, list, classText, 64, userType, 64), lc::kNoErr);
        EXPECT_STREQ(classText, kOlePackageClass);
        EXPECT_STREQ(userType, kOlePackageUserType);

        // Printing reads the icon the package keeps, as RGB rows from the top.
        SEGMENT seg{};
        ASSERT_EQ(FSReadBytes(ctx.pageObjects, 0, 1, &seg), lc::kNoErr);
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::vector<std::uint8_t> rgb;
        ASSERT_EQ(ReadOleObjectPicture(&seg, &width, &height, &rgb), lc::kNoErr);
        ASSERT_EQ(width, 32);
        ASSERT_EQ(height, 32);
        ASSERT_EQ(rgb.size(), 32u * 32u * 3u);
        // Packs three bytes into 0xRRGGBB. Pixel (6, 20) starts at byte (20 * 32 + 6) * 3 = 1938.
        const auto at = [&](int x, int y) {
            const std::size_t i = (static_cast<std::size_t>(y) * 32 + x) * 3;
            return (rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2];
        };
        EXPECT_EQ(at(0, 0), 0xFFFFFF) << "the ground";
        EXPECT_EQ(at(6, 20), 0x282828) << "the page's left edge";
        EXPECT_EQ(at(10, 12), 0x465AA0) << "a line of text, near the top";

        // A presentation that does not read gives nothing to print.
        _FILESPEC* spec = FSGetFileSpec(ctx.store);
        ASSERT_EQ(OpenPubObjectPool(spec), lc::kNoErr);
        HSTORAGE object = 0;
        ASSERT_EQ(OpenObjectStorage(GetPubObjectPool(spec), id, &object), lc::kNoErr);
        HSTREAM stream = 0;
        // STGM_CREATE replaces a stream that already has this name, so the good presentation is
        // gone. The \x02 escape ends at the O, which is no hex digit.
        ASSERT_EQ(StorageCreateStream(object, "\x02OlePres000",
                                      STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &stream),
                  S_OK);
        const char garbage[] = "\xff\xff\xff\xff not a presentation";
        std::uint32_t done = 0;
        ASSERT_EQ(StreamWrite(stream, garbage, sizeof garbage, &done), S_OK);
        // Stream, object and pool are let go from the inside out before the picture is read again,
        // because elements opened for exclusive use cannot be opened a second time.
        ASSERT_EQ(StreamRelease(stream), S_OK);
        ASSERT_EQ(ReleaseSubStorage(GetPubObjectPool(spec), object), lc::kNoErr);
        ClosePubObjectPool(spec);
        EXPECT_EQ(ReadOleObjectPicture(&seg, &width, &height, &rgb), lc::kErrRefused);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
