// A placed picture's link updated from its file: the new pixels shown over the object's own
// extent, its stored copy and time renewed, the old copies gone; a file that no longer reads
// leaves object and link as they were.
#include "exchange/filters/FilterSetup.h"
#include "exchange/filters/EpsFile.h"
#include "exchange/filters/EpsImport.h"
#include "exchange/filters/PlacedFiles.h"
#include "exchange/links/LinkRecords.h"
#include "exchange/links/LinkStatus.h"
#include "exchange/links/manager/LinkCheck.h"
#include "exchange/links/manager/LinkPrintCheck.h"
#include "exchange/links/manager/LinkUpdate.h"
#include "exchange/links/manager/LinksDialog.h"
#include "exchange/images/ImageExport.h"
#include "exchange/place/PlaceCommand.h"

#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/image/ImageFile.h"
#include "platform/win/ModalResponder.h"
#include "store/PageRecords.h"
#include "store/tests/PubFixture.h"
#include "tools/ToolState.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lc::image::Image;
using lc::image::PixelMode;

// Builds a picture of one colour, three bytes a pixel in the order red, green, blue and without
// padding between rows: 60 by 30 pixels take 5400 bytes.
Image Filled(std::int32_t w, std::int32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    Image image;
    image.width = w;
    image.height = h;
    image.planes = 3;
    image.mode = PixelMode::Rgb;
    image.pixels.resize(std::size_t(w) * h * 3);
    for (std::size_t i = 0; i < image.pixels.size(); i += 3) {
        image.pixels[i] = r;
        image.pixels[i + 1] = g;
        image.pixels[i + 2] = b;
    }
    return image;
}

// Gives the whole content of a list whose elements are single bytes, since the element count is
// used as the byte count. A list that does not open gives an empty vector, so a comparison with
// real content fails without ending the test.
std::vector<std::uint8_t> ListBytes(std::int16_t id)
{
    HSTORELIST list = 0;
    if (FSOpenList(CurrentPub().store, id, 0, &list) != lc::kNoErr)
        return {};
    std::vector<std::uint8_t> bytes(FSGetListElementCount(list));
    EXPECT_EQ(FSReadBytes(list, 0, static_cast<std::uint32_t>(bytes.size()), bytes.data()),
              lc::kNoErr);
    EXPECT_EQ(FSCloseList(list), lc::kNoErr);
    return bytes;
}

// Takes any failure to open as absence. A list that does open is closed again, so the probe leaves
// no handle behind.
bool ListExists(std::int16_t id)
{
    HSTORELIST list = 0;
    if (FSOpenList(CurrentPub().store, id, 0, &list) != lc::kNoErr)
        return false;
    EXPECT_EQ(FSCloseList(list), lc::kNoErr);
    return true;
}

// Starts each test with a red 60 by 30 picture placed as the first page object. Its segment and
// link id are kept as the state to compare with after an update.
class PictureLinkTest : public testing::Test {
protected:
    void SetUp() override
    {
        lc::SetSystemCodePage(949);
        m_folder = testing::TempDir() + "/picturelink_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(m_folder);
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        ASSERT_EQ(m_pub.BuildOnFile(m_folder + "/a.g65"), lc::kNoErr);
        // The filter manager has to be running before the file is placed, and TearDown closes it
        // again.
        ASSERT_EQ(InitFilterManager(), lc::kNoErr);
        ASSERT_EQ(m_pub.AddLayerAndTransformLists(), lc::kNoErr);
        m_source = m_folder + "/picture.png";
        ASSERT_EQ(lc::image::WriteImageFile(m_source, Filled(60, 30, 255, 0, 0)), lc::kNoErr);
        _FILESPEC spec{};
        std::strncpy(spec.path, m_source.c_str(), sizeof spec.path - 1);
        PLACEREQ request = NewPlaceRequest(&spec, CurrentToolState());
        ASSERT_EQ(PlaceFileIntoPub(&request), lc::kNoErr);
        m_placed = Object();
        // The tests read a placed picture through the segment's graphic member, so its kind is
        // checked first. The EPS test gets another kind and reads the builtIn member instead.
        ASSERT_EQ(GetSegKind(m_placed), 10);
        m_link = m_placed.graphic.linkId;
        ASSERT_GE(m_link, 0);
    }
    void TearDown() override
    {
        CloseFilterManager();
        fs::remove_all(m_folder);
    }
    // Reads the object from the store on each call, so it shows the current state, while m_placed
    // keeps the one from before. Index 0 is the picture placed by SetUp.
    static SEGMENT Object()
    {
        SEGMENT seg{};
        EXPECT_EQ(FSReadBytes(CurrentPub().pageObjects, 0, 1, &seg), lc::kNoErr);
        return seg;
    }
    static LINKINFO Link(std::int32_t id)
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        LINKINFO info{};
        EXPECT_EQ(GetLinkSpec(&ctx, id, &info), lc::kNoErr);
        return info;
    }
    // The file rewritten (image or bytes) with a time after the one the link records.
    void Later()
    {
        // The time is counted from the link's record and not from the clock, so the file is newer
        // even when the test runs within one second. Call this after the last write to the file,
        // because another write would replace the time.
        const auto t = static_cast<time_t>(Link(m_link).rec.fileTime + 10);
        const utimbuf times{t, t};
        ASSERT_EQ(::utime(m_source.c_str(), &times), 0);
    }
    // Follows the object's list id to the stored bytes and decodes them, so the checks are made on
    // the pixels the object would show.
    static Image Shown(const SEGMENT& seg)
    {
        const std::vector<std::uint8_t> bytes = ListBytes(seg.graphic.dataListId);
        Image image;
        EXPECT_EQ(ReadStoredCopyPixels(bytes.data(), bytes.size(), &image), lc::kNoErr);
        return image;
    }
    // Gives the link a stored copy after placing. The list is created first, then its id and the
    // flags go into the record in one write, so the record never names a copy that does not exist.
    // It works on m_source and m_link, which a test may point at another file and link.
    void KeepCopy()
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        LINKREC rec = Link(m_link).rec;
        std::int16_t copy = -1;
        ASSERT_EQ(CopyFileToList(ctx.store, 14, m_source, &copy), lc::kNoErr);
        rec.flags = static_cast<std::uint16_t>(rec.flags | kLinkStoreCopy | kLinkAutoUpdate);
        rec.dataListId = copy;
        ASSERT_EQ(WriteLinkRecord(&ctx, m_link, rec), lc::kNoErr);
    }

    lc::testres::ScopedResourceModule m_resources;
    PubFixture m_pub;
    std::string m_folder;
    std::string m_source;
    SEGMENT m_placed{};
    std::int32_t m_link = -1;
};

TEST_F(PictureLinkTest, AModifiedPictureShowsItsFileAfterUpdateAll)
{
    KeepCopy();
    const std::int16_t oldCopy = Link(m_link).rec.dataListId;
    // The new picture differs in shape as well as colour, 40 by 40 instead of 60 by 30, so
    // unchanged bounds show that the update does not resize the object.
    ASSERT_EQ(lc::image::WriteImageFile(m_source, Filled(40, 40, 0, 255, 0)), lc::kNoErr);
    Later();
    // Confirms that the link counts as modified before the update, so the result below comes from
    // a stale link.
    ASSERT_TRUE(IsLinkModified(Link(m_link)));

    bool changed = false;
    ASSERT_EQ(UpdateAllLinks(&changed), lc::kNoErr);
    EXPECT_TRUE(changed);
    const SEGMENT after = Object();
    // The object keeps its place, size and crop; its screen copy is the new picture.
    EXPECT_EQ(after.bounds, m_placed.bounds);
    EXPECT_EQ(after.graphic.rect32, m_placed.graphic.rect32);
    EXPECT_EQ(after.graphic.rect40, m_placed.graphic.rect40);
    EXPECT_EQ(after.graphic.linkId, m_link);
    // The new picture goes into a new list. A different id and the failed opening of the old one
    // together show that the list was replaced and released, not overwritten.
    EXPECT_NE(after.graphic.dataListId, m_placed.graphic.dataListId);
    EXPECT_FALSE(ListExists(m_placed.graphic.dataListId));
    const Image shown = Shown(after);
    ASSERT_FALSE(shown.pixels.empty());
    // Red and green of the first pixel: the old picture had 255 and 0, the new one has 0 and 255.
    EXPECT_EQ(shown.pixels[0], 0);
    EXPECT_EQ(shown.pixels[1], 255);
    // The stored copy is the new file, byte for byte; the old one is gone.
    const LINKINFO link = Link(m_link);
    EXPECT_FALSE(IsLinkModified(link));
    EXPECT_NE(link.rec.dataListId, oldCopy);
    EXPECT_FALSE(ListExists(oldCopy));
    std::ifstream in(m_source, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(ListBytes(link.rec.dataListId), file);
}

// The Links list names a placed picture's kind as an image, not as text.
TEST_F(PictureLinkTest, TheListNamesAPlacedPictureAnImage)
{
    std::vector<LinkRow> rows;
    std::int32_t modified = 0;
    ASSERT_EQ(CollectLinkRows(&rows, &modified), lc::kNoErr);
    ASSERT_EQ(rows.size(), 1u);
    // The columns of a row are separated by tabs. Searching with the tabs included ties the kind
    // to the column right after the file name, so the same word elsewhere in the row does not
    // count.
    EXPECT_NE(rows[0].text.find("\tpicture.png\t" + lc::ResText(50004) + "\t"), std::string::npos)
        << rows[0].text;    // By the format placing recorded, not by the file's name.
    EXPECT_EQ(Link(m_link).rec.format, kLinkFormatImage);
}

// A placed EPS updates from its changed file: new kept EPS data and preview over the
// object's own extent, a new stored copy, the link's time; the old lists gone.
TEST_F(PictureLinkTest, APlacedEpsReadsItsChangedFileAgain)
{
    // Without Ghostscript at this path the test is skipped, not failed.
    if (::access("/usr/bin/gs", X_OK) != 0)
        GTEST_SKIP() << "ghostscript is not installed";
    const std::string eps = m_folder + "/drawing.eps";
    // Only the width in the bounding box varies; the drawing itself stays the same. The temporary
    // stream is closed at the end of the statement, so the file is complete before it is placed or
    // its time is set.
    const auto write = [&eps](int width) {
        std::ofstream(eps, std::ios::binary)
            << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 " << width
            << " 50\n%%EndComments\n1 0 0 setrgbcolor 0 0 50 50 rectfill\n%%EOF\n";
    };
    write(100);
    _FILESPEC spec{};
    std::strncpy(spec.path, eps.c_str(), sizeof spec.path - 1);
    PLACEREQ request = NewPlaceRequest(&spec, CurrentToolState());
    ASSERT_EQ(PlaceFileIntoPub(&request), lc::kNoErr);
    // The picture from SetUp holds index 0, so the EPS is the second object.
    const auto placed = [] {
        SEGMENT seg{};
        EXPECT_EQ(FSReadBytes(CurrentPub().pageObjects, 1, 1, &seg), lc::kNoErr);
        return seg;
    };
    const SEGMENT before = placed();
    ASSERT_EQ(GetSegKind(before), kSegKindBuiltInGraphic);
    // For this kind of segment the link id is in word52, and two lists belong to the object:
    // dataListId and word48.
    const std::int32_t link = before.builtIn.word52;
    ASSERT_GE(link, 0);
    // Points the fixture at the EPS, because KeepCopy and Later work on these two members.
    m_source = eps;
    m_link = link;
    KeepCopy();
    const std::int16_t oldCopy = Link(link).rec.dataListId;

    write(80);
    Later();
    ASSERT_TRUE(IsLinkModified(Link(link)));
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    bool changed = false;
    ASSERT_EQ(UpdateLink(&ctx, link, &changed), lc::kNoErr);
    EXPECT_TRUE(changed);
    const SEGMENT after = placed();
    EXPECT_EQ(after.bounds, before.bounds);
    EXPECT_EQ(after.builtIn.rect40, before.builtIn.rect40);
    // Both lists of the object must be new and both old ones gone; replacing just one would leave
    // data and preview from different versions of the file.
    EXPECT_NE(after.builtIn.dataListId, before.builtIn.dataListId);
    EXPECT_NE(after.builtIn.word48, before.builtIn.word48);
    EXPECT_FALSE(ListExists(before.builtIn.dataListId));
    EXPECT_FALSE(ListExists(before.builtIn.word48));
    EpsInfo kept;
    std::string keptPath;
    ASSERT_EQ(ReadEPSData(CurrentPub().store, after.builtIn.dataListId, &kept, &keptPath),
              lc::kNoErr);
    // The right edge of the bounding box tells the versions apart: 100 when placed, 80 after the
    // rewrite.
    EXPECT_EQ(kept.x2, 80) << "the kept data are the new file's";
    const LINKINFO now = Link(link);
    EXPECT_FALSE(IsLinkModified(now));
    EXPECT_NE(now.rec.dataListId, oldCopy);
    EXPECT_FALSE(ListExists(oldCopy));
    std::ifstream in(eps, std::ios::binary);
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(ListBytes(now.rec.dataListId), file);
}

TEST_F(PictureLinkTest, TheCheckAtOpenReadsAnAutomaticPictureAgain)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    LINKREC rec = Link(m_link).rec;
    // Turns automatic updating on and the alert off, and leaves the other flag bits as placing set
    // them.
    rec.flags = static_cast<std::uint16_t>((rec.flags | kLinkAutoUpdate) & ~kLinkAlert);
    ASSERT_EQ(WriteLinkRecord(&ctx, m_link, rec), lc::kNoErr);
    // The size stays 60 by 30 and just the colour changes, so nothing but the file's time and
    // content marks it as changed.
    ASSERT_EQ(lc::image::WriteImageFile(m_source, Filled(60, 30, 0, 0, 255)), lc::kNoErr);
    Later();
    const LinkCheckResult result = CheckPubLinks(&ctx, kLinkCheckAtOpen);
    EXPECT_EQ(result.updated, 1);
    EXPECT_EQ(result.first, lc::kNoErr);
    // The third byte is the blue of the first pixel: 0 in the red picture, 255 in the new one.
    EXPECT_EQ(Shown(Object()).pixels[2], 255);
}

// Takes one link through three failures in turn: an unreadable file, a missing file and a deleted
// holder. Each step starts from what the one before left.
TEST_F(PictureLinkTest, AFileThatNoLongerReadsLeavesObjectAndLinkAsTheyWere)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    bool changed = false;
    // The file exists and is newer than the record, so the update gets past the time and fails on
    // the content.
    std::ofstream(m_source, std::ios::binary | std::ios::trunc) << "not a picture any more";
    Later();
    EXPECT_NE(UpdateLink(&ctx, m_link, &changed), lc::kNoErr);
    EXPECT_FALSE(changed);
    EXPECT_EQ(Object().graphic.dataListId, m_placed.graphic.dataListId);
    EXPECT_TRUE(ListExists(m_placed.graphic.dataListId));
    // The recorded time was not renewed, so the link still counts as modified and can be updated
    // once the file reads again.
    EXPECT_TRUE(IsLinkModified(Link(m_link)));

    fs::remove(m_source);
    EXPECT_EQ(UpdateLink(&ctx, m_link, &changed), kErrLinkFileMissing);
    EXPECT_FALSE(changed);

    // A link whose holder is gone has nothing to update.
    ASSERT_EQ(lc::image::WriteImageFile(m_source, Filled(4, 4, 0, 0, 0)), lc::kNoErr);
    // Marks the object deleted in place, through a lock on its element. The element is released
    // before UpdateLink goes through the same list.
    std::uint8_t* element = FSLockElement(CurrentPub().pageObjects, 0, 0);
    ASSERT_NE(element, nullptr);
    reinterpret_cast<SEGMENT*>(element)->flags |= kSegDeleted;
    ASSERT_EQ(FSReleaseElement(CurrentPub().pageObjects), lc::kNoErr);
    EXPECT_EQ(UpdateLink(&ctx, m_link, &changed), kErrNoLink);
}

TEST(PrintedPages, EveryRangeOfThePageTextCounts)
{
    // 32 one-page ranges in a 63-character text: the last one is checked like the first.
    std::string many;
    // Adds odd pages while they fit. Pages 1 to 9 take nine characters, then each two-digit page
    // takes three with its comma: eighteen of them, up to 45, make 63 characters and 23 ranges.
    // The gaps between the pages keep neighbours from forming one range.
    for (int page = 1; page <= 63 && many.size() + std::to_string(page).size() + 1 <= 63;
         page += 2)
        many += (many.empty() ? "" : ",") + std::to_string(page);
    const PrintedPages odd = PrintedPagesOf(many.c_str(), 64, false, 1, 99, false);
    ASSERT_GE(odd.ranges.size(), 20u);
    const std::int32_t last = odd.ranges.back().first;
    EXPECT_TRUE(IsPagePrinted(odd, last, false));
    // The page after the last one is even and is not in the text, so it must not print.
    EXPECT_FALSE(IsPagePrinted(odd, last + 1, false));

    // Master pages are asked for by the numbers 0x7FF0 (left) and 0x7FF1 (right) with onMaster
    // set. In a double-sided publication a master prints only if the range has a page of its side:
    // "4" has a left page only, "4-5" has both.
    const struct {
        const char* text;
        bool all, doubleSided;
        std::int32_t page;
        bool onMaster, printed;
    } cases[] = {
        {"2-3", false, false, 2, false, true},
        {"2-3", false, false, 3, false, true},
        {"2-3", false, false, 5, false, false},
        {"2-3", false, false, 1, false, false},
        {"", true, false, 5, false, true},
        {"4", false, false, 0x7FF0, true, true},     // single-sided: masters print
        {"4", false, true, 0x7FF0, true, true},      // left master, even page
        {"4", false, true, 0x7FF1, true, false},     // right master, even page only
        {"4-5", false, true, 0x7FF1, true, true},    // a range of two pages has both sides
        {"x", false, false, 1, false, false},        // a text that does not parse prints none
    };
    for (const auto& c : cases) {
        const PrintedPages pages = PrintedPagesOf(c.text, 64, c.all, 1, 20, c.doubleSided);
        EXPECT_EQ(IsPagePrinted(pages, c.page, c.onMaster), c.printed)
            << c.text << " page " << c.page;
    }
}

TEST_F(PictureLinkTest, APrintWarnsOnceAboutAChangedLinkOnAPrintedPage)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    std::int32_t page = -1;
    bool onMaster = true;
    // The picture's page is taken from the link itself, so the test does not assume a number; the
    // page three further on stands for a print without the picture.
    ASSERT_EQ(LinkPageOf(&ctx, Link(m_link), &page, &onMaster), lc::kNoErr);
    ASSERT_NE(page, kLinkPageUnknown);   // the page column knows a picture's page
    EXPECT_FALSE(onMaster);
    const std::string here = std::to_string(page);
    const std::string elsewhere = std::to_string(page + 3);

    std::int32_t warn = 0;
    ASSERT_EQ(FindLinkToWarnBeforePrint(&ctx, PrintedPagesOf(here.c_str(), 64, false, 1, 99, false),
                                        &warn),
              lc::kNoErr);
    EXPECT_EQ(warn, -1);   // unchanged: nothing to say

    ASSERT_EQ(lc::image::WriteImageFile(m_source, Filled(60, 30, 0, 0, 255)), lc::kNoErr);
    Later();
    ASSERT_EQ(FindLinkToWarnBeforePrint(&ctx, PrintedPagesOf(here.c_str(), 64, false, 1, 99, false),
                                        &warn),
              lc::kNoErr);
    EXPECT_EQ(warn, m_link);
    // The variable still holds the link found by the call before, so -1 here shows that a search
    // without a result writes it too.
    ASSERT_EQ(FindLinkToWarnBeforePrint(
                  &ctx, PrintedPagesOf(elsewhere.c_str(), 64, false, 1, 99, false), &warn),
              lc::kNoErr);
    EXPECT_EQ(warn, -1);

    // Through the print's slot: another page prints without a question; this page asks
    // dialog 60 (headless nobody answers: the print stops).
    InstallPrintLinkWarning();
    // Starts with no queued answers, so the questions below go unanswered and the log sizes belong
    // to this part of the test.
    lc::win::ResetModalResponders();
    char ranges[64] = {};
    std::strncpy(ranges, elsewhere.c_str(), sizeof ranges - 1);
    EXPECT_EQ(CheckLinksBeforePrint(ranges, 0), kPrintCheckGoOn);
    EXPECT_TRUE(lc::win::ModalLog().empty());
    // strncpy fills the rest of the buffer with zeros, so nothing of the earlier page text remains
    // behind a shorter one.
    std::strncpy(ranges, here.c_str(), sizeof ranges - 1);
    EXPECT_EQ(CheckLinksBeforePrint(ranges, 0), kPrintCheckStop);
    // One entry in all: the print of the other page added none.
    EXPECT_EQ(lc::win::ModalLog().size(), 1u);
    // A missing file warns as well.
    fs::remove(m_source);
    EXPECT_EQ(CheckLinksBeforePrint(nullptr, 1), kPrintCheckStop);
}

TEST_F(PictureLinkTest, UnlinkingAnUnstoredPictureOffersToStoreItsFileFirst)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    // Brings the link to the state without a copy. ReleaseStoredCopy also changes the record in
    // memory, so the record is written back last, with the new list id and the cleared flag
    // together.
    const auto unstored = [&] {
        LINKREC rec = Link(m_link).rec;
        ASSERT_EQ(ReleaseStoredCopy(&ctx, &rec), lc::kNoErr);
        rec.flags = static_cast<std::uint16_t>(rec.flags & ~kLinkStoreCopy);
        ASSERT_EQ(WriteLinkRecord(&ctx, m_link, rec), lc::kNoErr);
    };
    unstored();
    ASSERT_LT(Link(m_link).rec.dataListId, 0);
    int asked = 0;
    // Makes a callback that counts its calls and gives a fixed answer, so one counter covers both
    // unlinkings.
    const auto answer = [&asked](int with) {
        return [&asked, with](const LINKINFO&) {
            ++asked;
            return with;
        };
    };
    // Stands in for the question about a missing file. The file exists throughout, so any call is
    // a failure.
    const auto never = [](const LINKINFO&) {
        ADD_FAILURE() << "query 33 asked where the file is there";
        return false;
    };
    // Cancel keeps the link as it was.
    EXPECT_EQ(UnlinkLink(&ctx, m_link, never, answer(2)), kErrLinkKept);
    EXPECT_TRUE(HasLinkSource(Link(m_link).rec));
    // Yes: the file goes into a stored copy, then the link forgets the file.
    EXPECT_EQ(UnlinkLink(&ctx, m_link, never, answer(kAnswerStoreFirst)), lc::kNoErr);
    // Unlinking keeps the record: it loses its source but still has the flag and the list of the
    // copy made just before.
    const LINKREC unlinked = Link(m_link).rec;
    EXPECT_FALSE(HasLinkSource(unlinked));
    EXPECT_NE(unlinked.flags & kLinkStoreCopy, 0);
    ASSERT_GE(unlinked.dataListId, 0);
    std::ifstream in(m_source, std::ios::binary);
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(ListBytes(unlinked.dataListId), file);
    // One question for each of the two unlinkings, the cancelled one included.
    EXPECT_EQ(asked, 2);
}

}  // namespace
