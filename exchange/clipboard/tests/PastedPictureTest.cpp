// Pictures of other programs pasted: the pixels of their DIBs in every depth a clipboard
// carries, and a DIB or a PNG placed as a picture of the current page, kept in the
// publication.
#include "exchange/clipboard/PasteSpecial.h"
#include "exchange/clipboard/PictureConvert.h"

#include "edit/clipboard/CopyPaste.h"
#include "edit/clipboard/EditOps.h"

#include "exchange/filters/FilterSetup.h"
#include "exchange/place/LoadedCursor.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/image/ImageFile.h"
#include "platform/win/Clipboard.h"
#include "platform/win/GlobalMemory.h"
#include "store/ObjectRecords.h"
#include "store/NeutralServices.h"
#include "store/PageRecords.h"
#include "store/services/ShellServices.h"
#include "store/tests/PubFixture.h"
#include "tools/ToolState.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Rgb = std::array<std::uint8_t, 3>;

// A DIB of `width` x `height` (negative: top down) with a header of `headerSize` bytes, the
// masks or colour table `table` after it and the rows `rows` (each padded by the caller).
std::vector<std::uint8_t> Dib(std::uint32_t headerSize, std::int32_t width, std::int32_t height,
                              std::uint16_t bits, std::uint32_t compression,
                              const std::vector<std::uint8_t>& table,
                              const std::vector<std::uint8_t>& rows,
                              const std::vector<std::uint32_t>& innerMasks = {})
{
    std::vector<std::uint8_t> dib(headerSize, 0);
    lc::StoreLE32(dib.data(), headerSize);
    lc::StoreLE32(dib.data() + 4, static_cast<std::uint32_t>(width));
    lc::StoreLE32(dib.data() + 8, static_cast<std::uint32_t>(height));
    lc::StoreLE16(dib.data() + 12, 1);
    lc::StoreLE16(dib.data() + 14, bits);
    lc::StoreLE32(dib.data() + 16, compression);
    for (std::size_t i = 0; i < innerMasks.size(); ++i)
        lc::StoreLE32(dib.data() + 40 + 4 * i, innerMasks[i]);
    dib.insert(dib.end(), table.begin(), table.end());
    dib.insert(dib.end(), rows.begin(), rows.end());
    return dib;
}

std::vector<std::uint8_t> Le32(std::initializer_list<std::uint32_t> values)
{
    std::vector<std::uint8_t> out;
    for (std::uint32_t v : values) {
        out.resize(out.size() + 4);
        lc::StoreLE32(out.data() + out.size() - 4, v);
    }
    return out;
}

Rgb Pixel(const lc::image::Image& image, int x, int y)
{
    const std::uint8_t* p = image.pixels.data() + (std::size_t(y) * image.width + x) * 3;
    return {p[0], p[1], p[2]};
}

// Each row: red at the left, blue at the right; the bottom row is stored first unless the
// height says top down, and the top row (y 0) is the one with green on the left.
TEST(DibPixels, EveryDepthReadsAsRgb)
{
    const Rgb red{255, 0, 0}, blue{0, 0, 255}, green{0, 255, 0};
    const std::vector<std::uint8_t> palette = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
    struct Case {
        const char* name;
        std::vector<std::uint8_t> dib;
    };
    const Case cases[] = {
        {"24 bits", Dib(40, 2, 2, 24, 0, {}, {0, 0, 255, 255, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0, 0})},
        {"24 bits top down", Dib(40, 2, -2, 24, 0, {}, {0, 255, 0, 255, 0, 0, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0})},
        {"32 bits BI_RGB", Dib(40, 2, 2, 32, 0, {}, Le32({0xFF0000, 0x0000FF, 0x00FF00, 0x0000FF}))},
        {"32 bits bit fields after the header",
         Dib(40, 2, 2, 32, 3, Le32({0xFF, 0xFF00, 0xFF0000}), Le32({0x0000FF, 0xFF0000, 0x00FF00, 0xFF0000}))},
        {"32 bits bit fields in a 124-byte header",
         Dib(124, 2, 2, 32, 3, {}, Le32({0xFF000000u | 0xFF0000, 0x0000FF, 0x00FF00, 0x0000FF}),
             {0xFF0000, 0xFF00, 0xFF})},
        {"16 bits 5-5-5", Dib(40, 2, 2, 16, 0, {}, {0x00, 0x7C, 0x1F, 0x00, 0xE0, 0x03, 0x1F, 0x00})},
        {"8 bits", Dib(40, 2, 2, 8, 0, palette, {0, 2, 0, 0, 1, 2, 0, 0})},
        {"4 bits", Dib(40, 2, 2, 4, 0, palette, {0x02, 0, 0, 0, 0x12, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        // The 8- and 4-bit cases name three colours of their table (0 red, 1 green, 2 blue).
        std::vector<std::uint8_t> dib = c.dib;
        if (lc::LoadLE16(dib.data() + 14) <= 8)
            lc::StoreLE32(dib.data() + 32, 3);
        lc::image::Image image;
        ASSERT_EQ(DibToImage(dib.data(), dib.size(), &image), lc::kNoErr) << c.name;
        ASSERT_EQ(image.width, 2) << c.name;
        ASSERT_EQ(image.height, 2) << c.name;
        EXPECT_EQ(Pixel(image, 0, 0), green) << c.name;
        EXPECT_EQ(Pixel(image, 1, 0), blue) << c.name;
        EXPECT_EQ(Pixel(image, 0, 1), red) << c.name;
        EXPECT_EQ(Pixel(image, 1, 1), blue) << c.name;
    }
}

TEST(DibPixels, DamagedOrOutlandishPicturesAreRefused)
{
    lc::image::Image image;
    image.width = 7;
    // A colour index past a table of one entry; run-length bits; rows past the block; a
    // height of a million rows in a small block; more pixels than a picture may have.
    const std::vector<std::uint8_t> pastTable = [] {
        std::vector<std::uint8_t> d = Dib(40, 2, 1, 8, 0, {0, 0, 0, 0}, {0, 1, 0, 0});
        lc::StoreLE32(d.data() + 32, 1);
        return d;
    }();
    const std::vector<std::uint8_t> runLength = [] {
        std::vector<std::uint8_t> d = Dib(40, 2, 1, 8, 1, std::vector<std::uint8_t>(1024, 0), {2, 0, 0, 1});
        lc::StoreLE32(d.data() + 20, 4);
        return d;
    }();
    const std::vector<std::uint8_t> cut = Dib(40, 4, 4, 24, 0, {}, std::vector<std::uint8_t>(20, 0));
    const std::vector<std::uint8_t> tall = Dib(124, 100, 1000000, 32, 0, {}, std::vector<std::uint8_t>(16, 0));
    for (const auto* dib : {&pastTable, &runLength, &cut, &tall}) {
        EXPECT_NE(DibToImage(dib->data(), dib->size(), &image), lc::kNoErr);
        EXPECT_EQ(image.width, 7) << "nothing written on failure";
    }
    EXPECT_NE(DibToImage(nullptr, 0, &image), lc::kNoErr);
}

HGLOBAL Block(const std::vector<std::uint8_t>& bytes)
{
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// A publication on a file with the filter manager open, as the program has them.
class PastedPictureTest : public testing::Test {
protected:
    void SetUp() override
    {
        lc::SetSystemCodePage(949);
        m_folder = testing::TempDir() + "/pasted_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(m_folder);
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        ASSERT_EQ(m_pub.BuildOnFile(m_folder + "/a.g65"), lc::kNoErr);
        ASSERT_EQ(m_pub.AddLayerAndTransformLists(), lc::kNoErr);
        ASSERT_EQ(InitFilterManager(), lc::kNoErr);
        ResetClipboardFormatsForTests();
        CurrentToolState() = kToolPointer;
    }
    void TearDown() override
    {
        ThePendingPlace() = PendingPlace{};
        ResetClipboardForTests();
        CloseFilterManager();
        ResetClipboardFormatsForTests();
        fs::remove_all(m_folder);
    }
    static void Offer(UINT format, const std::vector<std::uint8_t>& bytes)
    {
        ASSERT_TRUE(lc::win::OpenClipboard(0));
        ASSERT_TRUE(lc::win::EmptyClipboard());
        lc::win::SetClipboardData(format, Block(bytes));
        ASSERT_TRUE(lc::win::CloseClipboard());
    }
    // The page's one object: a placed picture with its link and stored copy, its size.
    static void ExpectOnePicture(std::int32_t width, std::int32_t height)
    {
        const HSTORELIST list = CurrentPub().pageObjects;
        ASSERT_EQ(FSGetListElementCount(list), 1u);
        SEGMENT seg{};
        ASSERT_EQ(FSReadBytes(list, 0, 1, &seg), lc::kNoErr);
        EXPECT_EQ(GetSegKind(seg), 10);
        const ShortRect bounds = seg.bounds;
        EXPECT_EQ(bounds.right - bounds.left, width);
        EXPECT_EQ(bounds.bottom - bounds.top, height);
        const std::int32_t linkId = seg.graphic.linkId;
        EXPECT_NE(linkId, -1) << "the picture keeps its link and stored copy";
    }

    lc::testres::ScopedResourceModule m_resources;
    PubFixture m_pub;
    std::string m_folder;
};

TEST_F(PastedPictureTest, ADibIsPlacedOnThePage)
{
    // 4 x 2 pixels of 32 bits with the masks in a 124-byte header, as browsers copy them.
    Offer(lc::win::CF_DIB, Dib(124, 4, 2, 32, 3, {}, std::vector<std::uint8_t>(32, 0x80),
                               {0xFF0000, 0xFF00, 0xFF}));
    EXPECT_TRUE(SystemClipboardOffers(lc::win::CF_DIB));
    EXPECT_EQ(FindFirstAvailableFormat(SystemClipboardOffers), kClipDib);
    ASSERT_EQ(PasteClipboardFormat(kClipDib), lc::kNoErr);
    ExpectOnePicture(80, 40);   // 20 twips a pixel
}

TEST_F(PastedPictureTest, APngAloneIsPastedAsThePicture)
{
    lc::image::Image image;
    image.width = 3;
    image.height = 5;
    image.planes = 3;
    image.mode = lc::image::PixelMode::Rgb;
    image.pixels.assign(3 * 5 * 3, 200);
    const std::string path = m_folder + "/in.png";
    ASSERT_EQ(lc::image::WriteImageFile(path, image), lc::kNoErr);
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> png{std::istreambuf_iterator<char>(in), {}};
    Offer(PngClipboardFormat(), png);
    EXPECT_TRUE(SystemClipboardOffers(lc::win::CF_DIB)) << "a PNG counts as the picture code";
    EXPECT_EQ(FindFirstAvailableFormat(SystemClipboardOffers), kClipDib);
    ASSERT_EQ(PasteClipboardFormat(kClipDib), lc::kNoErr);
    ExpectOnePicture(60, 100);

    // Bytes that are no PNG leave nothing.
    Offer(PngClipboardFormat(), {'n', 'o', 't', ' ', 'p', 'n', 'g', '!', '!'});
    EXPECT_EQ(PasteClipboardFormat(kClipDib), kErrFormatUnreadable);
    EXPECT_EQ(FSGetListElementCount(CurrentPub().pageObjects), 1u);
}

// A picture's paste is one paste operation of the clipboard: refused, with its alert, once the
// program has rendered everything for its end, and a failure alerts once.
TEST_F(PastedPictureTest, APicturePasteIsOnePasteOperation)
{
    static std::vector<std::pair<std::int16_t, std::int16_t>> alerts;
    alerts.clear();
    ShellServices shell = NeutralShell();
    shell.errorAlertWithReason = [](std::int16_t context, std::int16_t reason) {
        alerts.emplace_back(context, reason);
    };
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
    ASSERT_EQ(EnsureClipboardSlots(), lc::kNoErr);
    const std::vector<std::uint8_t> dib =
        Dib(40, 2, 2, 24, 0, {}, std::vector<std::uint8_t>(16, 0x40));

    SetEditOpState(kEditStateRendered);
    Offer(lc::win::CF_DIB, dib);
    EXPECT_EQ(PasteIntoPub(kPasteNudged), kErrEditOpRefused);
    EXPECT_EQ(FSGetListElementCount(CurrentPub().pageObjects), 0u);
    EXPECT_EQ(alerts, (std::vector<std::pair<std::int16_t, std::int16_t>>{
                          {kEditOpPaste, kErrEditOpRefused}}));

    SetEditOpState(kEditStateReady);
    alerts.clear();
    Offer(PngClipboardFormat(), {'n', 'o', 't', ' ', 'p', 'n', 'g', '!', '!'});
    EXPECT_EQ(PasteIntoPub(kPasteNudged), kErrFormatUnreadable);
    EXPECT_EQ(alerts, (std::vector<std::pair<std::int16_t, std::int16_t>>{
                          {kEditOpPaste, kErrFormatUnreadable}}));

    alerts.clear();
    Offer(lc::win::CF_DIB, dib);
    const std::uint32_t answered = EditOpsAnswered();
    ASSERT_EQ(PasteIntoPub(kPasteNudged), lc::kNoErr);
    EXPECT_EQ(FSGetListElementCount(CurrentPub().pageObjects), 1u);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(EditOpsAnswered(), answered + 1) << "the paste was ended";
    EXPECT_EQ(GetEditOpState(), kEditStateReady);
    ASSERT_EQ(RegisterServices(NeutralShell()), lc::kNoErr);
}

}  // namespace

// Another program's EPS and metafiles are placed as files of their kind, kept in the
// publication; bytes that are no such picture leave nothing behind.
TEST_F(PastedPictureTest, EpsAndMetafilesArePlacedAsTheirFiles)
{
    const auto fileBytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<std::uint8_t>{std::istreambuf_iterator<char>(in), {}};
    };
    const std::string eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 72 36\n%%EndComments\n"
                            "newpath 0 0 moveto 72 36 lineto stroke\n%%EOF\n";
    const std::string corpus = lc::testpaths::SourcePath("platform/metafile/fuzz/metafiles/");
    struct Case {
        std::uint16_t code;
        UINT format;
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {kClipEps, FormatOfCode(kClipEps), {eps.begin(), eps.end()}},
        {kClipEnhMetafile, lc::win::CF_ENHMETAFILE, fileBytes(corpus + "shapes.emf")},
        {kClipMetafilePict, lc::win::CF_METAFILEPICT, fileBytes(corpus + "shapes.wmf")},
    };
    std::uint32_t placed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_NE(c.format, kNoClipboardFormat);
        ASSERT_FALSE(c.bytes.empty());
        Offer(c.format, c.bytes);
        EXPECT_EQ(FindFirstAvailableFormat(SystemClipboardOffers), c.code);
        ASSERT_EQ(PasteClipboardFormat(c.code), lc::kNoErr);
        ++placed;
        const HSTORELIST list = CurrentPub().pageObjects;
        ASSERT_EQ(FSGetListElementCount(list), placed);
        SEGMENT seg{};
        ASSERT_EQ(FSReadBytes(list, placed - 1, 1, &seg), lc::kNoErr);
        const std::int32_t linkId = seg.graphic.linkId;
        EXPECT_NE(linkId, -1) << "the picture keeps its link and stored copy";

        // Damaged bytes under the same format: refused, nothing more on the page.
        std::vector<std::uint8_t> damaged(c.bytes.begin(), c.bytes.begin() + 6);
        damaged[0] = 'x';
        Offer(c.format, damaged);
        EXPECT_EQ(PasteClipboardFormat(c.code), kErrFormatUnreadable);
        EXPECT_EQ(FSGetListElementCount(list), placed);
    }
}
