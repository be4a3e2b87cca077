// Exporting a placed picture: the stored copy read back as pixels, the export of the selection
// as TIFF, JPEG and GIF, the object then showing the exported file (or not, without the
// replace option), a linked picture exported from its file and then linked to the export, and
// failures that keep the earlier file and the object as they were.
#include "exchange/filters/FilterSetup.h"
#include "exchange/filters/ImageImport.h"
#include "exchange/links/LinkRecords.h"
#include "exchange/images/DcsExport.h"
#include "exchange/images/ImageExport.h"
#include "exchange/place/ImageExportCommand.h"
#include "exchange/place/PlaceCommand.h"

#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/image/ImageFile.h"
#include "platform/plugmgr/EventRecorder.h"
#include "store/PageRecords.h"
#include "store/tests/PubFixture.h"
#include "tools/ToolState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lc::image::Image;
using lc::image::PixelMode;

// Red left half, blue right half.
Image Halves(std::int32_t w, std::int32_t h)
{
    // Each pixel gets a single sample of 255: sample 0 (red) where x < w / 2, sample 2 (blue)
    // elsewhere. With an odd width the blue half is the wider one: for 37, w / 2 is 18, so columns
    // 0 to 17 are red and 18 to 36 blue.
    Image image;
    image.width = w;
    image.height = h;
    image.planes = 3;
    image.mode = PixelMode::Rgb;
    // The resize fills with zeros, and the loop relies on it, as it writes only the one bright
    // sample of a pixel. The first factor is widened to size_t, so the product is not formed in 32
    // bits.
    image.pixels.resize(std::size_t(w) * h * 3);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            image.pixels[(std::size_t(y) * w + x) * 3 + (x < w / 2 ? 0 : 2)] = 255;
    return image;
}

// A round trip through MakeImageMetafile and ReadStoredCopyPixels must give back every sample. The
// width of 37 is deliberately awkward: a row is 37 * 3 = 111 bytes, and bitmap rows are padded to
// a multiple of 4, so a reader that forgot the padding byte would shear the picture.
TEST(StoredCopyPixels, TheMetafileOfThePlaceReadsBackAsItsPixels)
{
    Image picture = Halves(37, 11);
    // Index 5 is the blue sample of the second pixel in the top row. Swapped red and blue would
    // move the 77 to index 3, and rows read in the wrong order would move it to the bottom row,
    // which the plain halves alone would not show.
    picture.pixels[5] = 77;  // one odd sample, to see the rows and the byte order
    std::vector<std::uint8_t> wmf;
    ASSERT_EQ(MakeImageMetafile(picture, 740, 220, &wmf), lc::kNoErr);
    Image back;
    ASSERT_EQ(ReadStoredCopyPixels(wmf.data(), wmf.size(), &back), lc::kNoErr);
    EXPECT_EQ(back.width, 37);
    EXPECT_EQ(back.height, 11);
    EXPECT_EQ(back.pixels, picture.pixels);

    // Cut short, a record claiming more than there is, another bit depth: refused, untouched.
    const struct {
        const char* what;
        // Offset of the byte to overwrite; 0 means that nothing is overwritten and the case only
        // shortens the data.
        std::size_t at;
        std::uint8_t value;
        // Number of bytes kept from the start of the good metafile. The offset must lie below it,
        // since the write into the copy is not range-checked.
        std::size_t size;
    } cases[] = {
        {"cut in the bits", 0, 0, wmf.size() / 2},
        {"cut in the header", 0, 0, 20},
        {"record past the end", 19, 0x7F, wmf.size()},
        {"8 bits a pixel", 18 + 28 + 14, 8, wmf.size()},
        {"compressed", 18 + 28 + 16, 1, wmf.size()},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh copy of the good bytes, so one damage never adds to
        // another. The offsets count from the 18-byte metafile header: byte 19 is the second byte
        // of the first record's size, so 0x7F there claims at least 0x7F00 words. A further 28
        // bytes of record fields lead to the bitmap header, whose bit count is at 14 and whose
        // compression is at 16.
        std::vector<std::uint8_t> bad(wmf.begin(), wmf.begin() + static_cast<std::ptrdiff_t>(c.size));
        if (c.at)
            bad[c.at] = c.value;
        // The output starts as a valid 2 x 2 picture, so a reader that sets the size before it
        // finds the damage is caught by the width check below.
        Image untouched = Halves(2, 2);
        EXPECT_EQ(ReadStoredCopyPixels(bad.data(), bad.size(), &untouched), kErrStoredCopyUnreadable)
            << c.what;
        EXPECT_EQ(untouched.width, 2) << c.what;
    }
}

// Every test starts with one placed and selected picture, and m_placed holds its record as it was
// then. Tests compare that record byte for byte with the current one to prove that an export left
// the object alone. The folder then holds two files, a.g65 and halves.png, on which the file
// counts in the tests rest.
class ImageExportCommandTest : public testing::Test {
protected:
    void SetUp() override
    {
        lc::SetSystemCodePage(949);
        // Process id and test name keep the folders of parallel runs and of different tests apart,
        // which matters because some tests count the files in it.
        m_folder = testing::TempDir() + "/imgexport_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(m_folder);
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        ASSERT_EQ(m_pub.BuildOnFile(m_folder + "/a.g65"), lc::kNoErr);
        ASSERT_EQ(InitFilterManager(), lc::kNoErr);
        ASSERT_EQ(m_pub.AddLayerAndTransformLists(), lc::kNoErr);
        const std::string source = m_folder + "/halves.png";
        // The size comes from the members, not from constants, so a derived fixture can place a
        // larger picture through this same SetUp.
        ASSERT_EQ(lc::image::WriteImageFile(source, Halves(m_width, m_height)), lc::kNoErr);
        _FILESPEC spec{};
        std::strncpy(spec.path, source.c_str(), sizeof spec.path - 1);
        PLACEREQ request = NewPlaceRequest(&spec, CurrentToolState());
        ASSERT_EQ(PlaceFileIntoPub(&request), lc::kNoErr);
        m_placed = Object();
        ASSERT_EQ(GetSegKind(m_placed), 10);
        // The export takes its picture from the selection, so the tests depend on the place
        // command leaving the new object selected.
        ASSERT_TRUE(IsSegmentSelected(m_placed));
    }
    void TearDown() override
    {
        // A test that stops early at a failed ASSERT may leave a write fault armed, and it would
        // then hit the first image written by a later test.
        lc::image::ImageWriteFaults().Disarm();
        CloseFilterManager();
        fs::remove_all(m_folder);
    }
    // Reads element 0 of the page's objects, which is enough while the page holds one object. The
    // record is returned by value, so a result kept from before an export is a snapshot that the
    // export cannot change.
    static SEGMENT Object()
    {
        SEGMENT seg{};
        EXPECT_EQ(FSReadBytes(CurrentPub().pageObjects, 0, 1, &seg), lc::kNoErr);
        return seg;
    }
    // The defaults are set first, then the path and the replace choice on top. The format is left
    // at its default, and the tests get TIFF, JPEG, GIF or DCS by the extension of the name alone.
    ImageExportOptions Options(const std::string& name, bool replace)
    {
        ImageExportOptions options{};
        SetImageExportDefaults(&options);
        std::strncpy(options.spec.path, (m_folder + "/" + name).c_str(), sizeof options.spec.path - 1);
        options.replace = replace ? 1 : 0;
        return options;
    }
    // Decodes what the object displays: the list named by its dataListId is read whole and passed
    // to ReadStoredCopyPixels. It works on the given record, so a record from before a replacing
    // export is no use here, as its list is gone by then.
    static Image Shown(const SEGMENT& seg)
    {
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(CurrentPub().store, seg.graphic.dataListId, 0, &list), lc::kNoErr);
        std::vector<std::uint8_t> bytes(FSGetListElementCount(list));
        EXPECT_EQ(FSReadBytes(list, 0, static_cast<std::uint32_t>(bytes.size()), bytes.data()), lc::kNoErr);
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        Image image;
        EXPECT_EQ(ReadStoredCopyPixels(bytes.data(), bytes.size(), &image), lc::kNoErr);
        return image;
    }

    // SetUp reads these, so a derived fixture has to change them in its constructor; a change in a
    // test body comes too late.
    std::int32_t m_width = 60, m_height = 30;   // of the placed picture
    lc::testres::ScopedResourceModule m_resources;
    PubFixture m_pub;
    std::string m_folder;
    SEGMENT m_placed{};
};

// The three exports run on the same object, so the JPEG is made from the object that already shows
// the TIFF, and the GIF from the one showing the JPEG. That is why the record is read anew in each
// round instead of using m_placed.
TEST_F(ImageExportCommandTest, EachFormatIsWrittenAndTheObjectShowsIt)
{
    for (const char* name : {"out.tif", "out.jpg", "out.gif"}) {
        SCOPED_TRACE(name);
        const SEGMENT before = Object();
        ASSERT_EQ(ExportSelectedImage(Options(name, true), false), lc::kNoErr);
        // The file holds the picture: its halves red and blue (GIF is judged by its copy).
        if (std::string(name) != "out.gif") {
            Image file;
            ASSERT_EQ(lc::image::ReadImageFile(m_folder + "/" + name, {}, &file), lc::kNoErr);
            EXPECT_EQ(file.width, 60);
            EXPECT_EQ(file.height, 30);
            // Row 15, column 10: the index is (15 * 60 + 10) * 3 = 2730, a red sample well inside
            // the left half. The next check takes column 50 and the blue sample, index 2852. The
            // limit is 240 and not 255 because JPEG is lossy, and both columns keep clear of the
            // edge at column 30.
            EXPECT_GT(file.pixels[(15 * 60 + 10) * 3], 240);
            EXPECT_GT(file.pixels[(15 * 60 + 50) * 3 + 2], 240);
        }
        // A new stored copy, made from the file; the old one is gone.
        const SEGMENT after = Object();
        const std::int16_t oldList = before.graphic.dataListId, newList = after.graphic.dataListId;
        EXPECT_NE(newList, oldList);
        HSTORELIST gone = 0;
        // The old list must no longer open; otherwise each replacing export would leave an unused
        // copy in the publication.
        EXPECT_NE(FSOpenList(CurrentPub().store, oldList, 0, &gone), lc::kNoErr);
        const Image shown = Shown(after);
        EXPECT_EQ(shown.width, 60);
        EXPECT_GT(shown.pixels[(15 * 60 + 10) * 3], 240);
        EXPECT_GT(shown.pixels[(15 * 60 + 50) * 3 + 2], 240);
        const ShortRect b0 = before.bounds, b1 = after.bounds;
        EXPECT_EQ(b0.left, b1.left);
        EXPECT_EQ(b0.right, b1.right);
    }
}

TEST_F(ImageExportCommandTest, WithoutReplaceTheObjectIsUnchanged)
{
    ASSERT_EQ(ExportSelectedImage(Options("keep.jpg", false), false), lc::kNoErr);
    EXPECT_TRUE(fs::exists(m_folder + "/keep.jpg"));
    const SEGMENT after = Object();
    // The whole record is compared, so a changed list id, link id, rectangle or flag would each
    // fail the test.
    EXPECT_EQ(std::memcmp(&after, &m_placed, sizeof after), 0);
}

TEST_F(ImageExportCommandTest, TheCropOptionExportsTheVisibleArea)
{
    // The right half visible: 600 of the 1200 twips.
    {
        SEGMENT seg = Object();
        // The placed picture is 60 pixels over 1200 twips, 20 twips a pixel. Showing 600 to 1200
        // therefore leaves columns 30 to 59, the blue half, and the file must come out 30 pixels
        // wide.
        seg.graphic.rect32 = ShortRect(600, 0, 1200, 600);
        // A record is changed by taking the old element out and inserting the new one at the same
        // index. Without the removal the page would hold two objects.
        ASSERT_EQ(FSChangeElements(CurrentPub().pageObjects, 1, 0, 1, 0, 0), lc::kNoErr);
        ASSERT_EQ(FSInsertBytes(CurrentPub().pageObjects, 0, 1, 0, &seg), lc::kNoErr);
    }
    ImageExportOptions options = Options("crop.tif", true);
    options.crop = 1;
    ASSERT_EQ(ExportSelectedImage(options, false), lc::kNoErr);
    Image file;
    ASSERT_EQ(lc::image::ReadImageFile(m_folder + "/crop.tif", {}, &file), lc::kNoErr);
    EXPECT_EQ(file.width, 30);
    EXPECT_EQ(file.height, 30);
    for (std::size_t i = 0; i < file.pixels.size(); i += 3)
        ASSERT_EQ(file.pixels[i + 2], 255) << i;  // all blue
    // The object now shows the area as its whole picture.
    const SEGMENT after = Object();
    const ShortRect visible = after.graphic.rect32, whole = after.graphic.rect40;
    // The visible area ran from 600 to 1200 before. Now that the file holds only that part, the
    // rectangle starts again at 0, and the whole picture is just as wide. Keeping the old offset
    // would crop the picture a second time.
    EXPECT_EQ(visible.right, 600);
    EXPECT_EQ(whole.left, 0);
    EXPECT_EQ(whole.right, 600);
}

TEST_F(ImageExportCommandTest, AFailedWriteKeepsTheFileAndTheObject)
{
    const std::string path = m_folder + "/kept.tif";
    // The first export succeeds and leaves the file that the failing ones try to overwrite. It
    // runs without replace, so m_placed still describes the object.
    ASSERT_EQ(ExportSelectedImage(Options("kept.tif", false), false), lc::kNoErr);
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> before{std::istreambuf_iterator<char>(in), {}};
    for (int step = 1; step <= 4; ++step) {
        // Each round makes a different step of the image write fail, once. The export asks for
        // replace, so the object would change if the failure were noticed too late.
        lc::image::ImageWriteFaults().Arm(step, lc::FaultRepeat::Once);
        EXPECT_EQ(ExportSelectedImage(Options("kept.tif", true), false), kErrExportWrite) << step;
        std::ifstream again(path, std::ios::binary);
        EXPECT_EQ(std::vector<char>(std::istreambuf_iterator<char>(again), {}), before) << step;
        const SEGMENT after = Object();
        EXPECT_EQ(std::memcmp(&after, &m_placed, sizeof after), 0) << step;
    }
    // The publication, the source picture and kept.tif: a temporary file left behind by any of the
    // four failures would make it four or more.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 3);
}

TEST_F(ImageExportCommandTest, AVetoOfEvent71WritesNothingAndSends72Not)
{
    std::unique_ptr<lc::EventRecorder> events;
    ASSERT_EQ(lc::EventRecorder::Create(&events), lc::kNoErr);
    // The answer 1 is given to the first such event only, so the second export below runs without
    // a veto while the same recorder goes on counting.
    events->AnswerOnce(kEventBeforeImageExport, 1);
    EXPECT_EQ(ExportSelectedImage(Options("vetoed.gif", true), false), kErrExportCancelled);
    EXPECT_FALSE(fs::exists(m_folder + "/vetoed.gif"));
    EXPECT_EQ(events->Count(kEventAfterImageExport), 0u);
    const SEGMENT after = Object();
    EXPECT_EQ(std::memcmp(&after, &m_placed, sizeof after), 0);
    // Without the veto: both events, the file.
    ASSERT_EQ(ExportSelectedImage(Options("vetoed.gif", true), false), lc::kNoErr);
    EXPECT_TRUE(fs::exists(m_folder + "/vetoed.gif"));
    // The vetoed export counts here as well, so this event comes to 2 while the one after the
    // export stays at 1.
    EXPECT_EQ(events->Count(kEventBeforeImageExport), 2u);
    EXPECT_EQ(events->Count(kEventAfterImageExport), 1u);
}

TEST_F(ImageExportCommandTest, DcsOfAnRgbCopyHasNoPlates)
{
    ImageExportOptions options = Options("plates.eps", true);
    EXPECT_EQ(ExportSelectedImage(options, false), kErrDcsNoColourSource);
    // Only a.g65 and halves.png are there: the refusal comes with neither a composite nor a plate
    // file left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 2);
    const SEGMENT after = Object();
    EXPECT_EQ(std::memcmp(&after, &m_placed, sizeof after), 0);
}

// DCS of a CMYK picture with the replace option: the object becomes the placed composite EPS
// (kind 11, in the picture's place), linked to it; without the option it stays as it was.
TEST_F(ImageExportCommandTest, ADcsExportWithReplaceShowsTheComposite)
{
    if (::access("/usr/bin/gs", X_OK) != 0)
        GTEST_SKIP() << "ghostscript is not installed";
    Image cmyk;
    cmyk.width = 40;
    cmyk.height = 20;
    cmyk.planes = 4;
    cmyk.mode = PixelMode::Cmyk;
    // All four inks start at 0, and the loop sets every fourth byte, the first ink of each pixel,
    // to 255.
    cmyk.pixels.assign(std::size_t(40) * 20 * 4, 0);
    for (std::size_t i = 0; i < cmyk.pixels.size(); i += 4)
        cmyk.pixels[i] = 255;   // cyan
    const std::string source = m_folder + "/cyan.tif";
    ASSERT_EQ(lc::image::WriteImageFile(source, cmyk), lc::kNoErr);
    // The CMYK picture placed beside the first one, and selected alone.
    _FILESPEC spec{};
    std::strncpy(spec.path, source.c_str(), sizeof spec.path - 1);
    PLACEREQ place = NewPlaceRequest(&spec, CurrentToolState());
    ASSERT_EQ(PlaceFileIntoPub(&place), lc::kNoErr);
    const HSTORELIST objects = CurrentPub().pageObjects;
    ASSERT_EQ(FSGetListElementCount(objects), 2u);
    std::uint32_t cyan = 0;
    for (std::uint32_t i = 0; i < 2; ++i) {
        SEGMENT seg{};
        ASSERT_EQ(FSReadBytes(objects, i, 1, &seg), lc::kNoErr);
        // The objects are told apart by key, so the test does not depend on where the second
        // picture was put in the list. The loop notes its index in cyan, clears the selected flag
        // of the first picture and sets it on the second.
        const bool first = seg.key == m_placed.key;
        cyan = first ? cyan : i;
        seg.flags = static_cast<std::uint16_t>(first ? seg.flags & ~kSegSelected : seg.flags | kSegSelected);
        ASSERT_EQ(FSChangeElements(objects, 1, i, 1, 0, 0), lc::kNoErr);
        ASSERT_EQ(FSInsertBytes(objects, i, 1, 0, &seg), lc::kNoErr);
    }
    // Reads the picture at the index found above; Object() would always give element 0, which may
    // be the other one.
    const auto object = [&] {
        SEGMENT seg{};
        EXPECT_EQ(FSReadBytes(objects, cyan, 1, &seg), lc::kNoErr);
        return seg;
    };
    const SEGMENT before = object();
    ASSERT_EQ(GetSegKind(before), 10);

    ASSERT_EQ(ExportSelectedImage(Options("kept.eps", false), false), lc::kNoErr);
    EXPECT_TRUE(fs::exists(m_folder + "/kept.eps"));
    SEGMENT after = object();
    EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0);

    ASSERT_EQ(ExportSelectedImage(Options("shown.eps", true), false), lc::kNoErr);
    // Still two objects: the composite takes over the picture's index and key and is not added as
    // a third item.
    ASSERT_EQ(FSGetListElementCount(objects), 2u);
    after = object();
    EXPECT_EQ(GetSegKind(after), kSegKindBuiltInGraphic);
    const std::int32_t keyAfter = after.key, keyBefore = before.key;
    EXPECT_EQ(keyAfter, keyBefore);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    LINKINFO link{};
    // For this kind of object the link id is read from builtIn.word52, not from graphic.linkId as
    // for the placed pictures.
    ASSERT_EQ(GetLinkSpec(&ctx, after.builtIn.word52, &link), lc::kNoErr);
    link.rec.spec.path[sizeof link.rec.spec.path - 1] = '\0';
    EXPECT_EQ(std::string(link.rec.spec.path), m_folder + "/shown.eps");
    EXPECT_EQ(GetLinkCount(&ctx), 2);   // the first picture's and the composite's
}

// A script names a format this export does not write: refused, no file, the object as it was.
TEST_F(ImageExportCommandTest, AFormatOfNoNameIsRefused)
{
    ImageExportOptions options = Options("odd.bmp", true);
    // The number is set by hand after Options, so here the format does not come from the name.
    options.format = 9;
    EXPECT_EQ(ExportSelectedImage(options, false), kErrExportFormat);
    EXPECT_FALSE(fs::exists(m_folder + "/odd.bmp"));
    const SEGMENT after = Object();
    EXPECT_EQ(std::memcmp(&after, &m_placed, sizeof after), 0);
}

TEST_F(ImageExportCommandTest, NothingSuitableSelected)
{
    SEGMENT seg = Object();
    // The picture stays on the page and only loses its selected flag, so the refusal shows that
    // the export does not fall back on an unselected object.
    seg.flags = static_cast<std::uint16_t>(seg.flags & ~kSegSelected);
    ASSERT_EQ(FSChangeElements(CurrentPub().pageObjects, 1, 0, 1, 0, 0), lc::kNoErr);
    ASSERT_EQ(FSInsertBytes(CurrentPub().pageObjects, 0, 1, 0, &seg), lc::kNoErr);
    EXPECT_EQ(ExportSelectedImage(Options("none.tif", true), false), kErrExportNothing);
    EXPECT_FALSE(fs::exists(m_folder + "/none.tif"));
}

// A picture larger than its screen copy (at most 1024 pixels a side).
class LinkedImageExportTest : public ImageExportCommandTest {
protected:
    LinkedImageExportTest()
    {
        // 2000 is above the limit of 1024, so the screen copy is halved to 1000 x 500. File and
        // copy then differ in size, and the size of an export tells which of them it was made
        // from.
        m_width = 2000;
        m_height = 1000;
    }
    static LINKREC Link(std::int32_t id)
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        LINKREC rec{};
        EXPECT_EQ(GetLinkRecord(&ctx, -1, id, &rec), lc::kNoErr);
        rec.spec.path[sizeof rec.spec.path - 1] = '\0';
        return rec;
    }
    static std::int32_t Links()
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        return GetLinkCount(&ctx);
    }
};

TEST_F(LinkedImageExportTest, TheExportReadsTheLinkedFileAndTheLinkThenNamesTheExport)
{
    const std::int32_t placedLink = m_placed.graphic.linkId;
    // -1 stands for no link; the tests here need a placed picture that is linked to its file.
    ASSERT_NE(placedLink, -1);
    EXPECT_EQ(std::string(Link(placedLink).spec.path), m_folder + "/halves.png");
    ASSERT_EQ(Shown(m_placed).width, 1000);   // reduced by boxes of 2 x 2

    // The file's own 2000 x 1000 pixels, not the screen copy's 1000 x 500.
    ASSERT_EQ(ExportSelectedImage(Options("full.tif", false), false), lc::kNoErr);
    Image file;
    ASSERT_EQ(lc::image::ReadImageFile(m_folder + "/full.tif", {}, &file), lc::kNoErr);
    EXPECT_EQ(file.width, 2000);
    EXPECT_EQ(file.height, 1000);
    // Columns 999 and 1000 are the last red and the first blue one, as 2000 / 2 = 1000. TIFF keeps
    // the samples exactly, so 255 is expected right at the edge.
    EXPECT_EQ(file.pixels[(500 * 2000 + 999) * 3], 255);
    EXPECT_EQ(file.pixels[(500 * 2000 + 1000) * 3 + 2], 255);

    // The source file itself is not a target: refused, the file and the object kept.
    const auto sourceSize = fs::file_size(m_folder + "/halves.png");
    EXPECT_EQ(ExportSelectedImage(Options("halves.png", true), false), kErrExportSameFile);
    EXPECT_EQ(fs::file_size(m_folder + "/halves.png"), sourceSize);
    SEGMENT after = Object();
    EXPECT_EQ(std::memcmp(&after, &m_placed, sizeof after), 0);

    // With the replace option the object is linked to the exported file; the old link goes.
    ASSERT_EQ(ExportSelectedImage(Options("shown.jpg", true), false), lc::kNoErr);
    after = Object();
    const std::int32_t newLink = after.graphic.linkId;
    ASSERT_NE(newLink, -1);
    EXPECT_NE(newLink, placedLink);
    EXPECT_EQ(std::string(Link(newLink).spec.path), m_folder + "/shown.jpg");
    // One link remains, the one to shown.jpg. The link to halves.png went with the replacement,
    // and full.tif never got one because it was exported without replace.
    EXPECT_EQ(Links(), 1);
    // A later export reads the exported file.
    ASSERT_EQ(ExportSelectedImage(Options("again.gif", false), false), lc::kNoErr);
    ASSERT_EQ(lc::image::ReadImageFile(m_folder + "/shown.jpg", {}, &file), lc::kNoErr);
    EXPECT_EQ(file.width, 2000);
}

TEST_F(LinkedImageExportTest, AMissingLinkedFileExportsTheStoredCopy)
{
    // The file is removed after the place, so the object still has its link but nothing can be
    // read through it. The export succeeds with the 1000 x 500 pixels of the stored copy.
    fs::remove(m_folder + "/halves.png");
    ASSERT_EQ(ExportSelectedImage(Options("copy.tif", false), false), lc::kNoErr);
    Image file;
    ASSERT_EQ(lc::image::ReadImageFile(m_folder + "/copy.tif", {}, &file), lc::kNoErr);
    EXPECT_EQ(file.width, 1000);
    EXPECT_EQ(file.height, 500);
}

}  // namespace
