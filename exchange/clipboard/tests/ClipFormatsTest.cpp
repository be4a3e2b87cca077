// The clipboard's format codes: their order of preference, their system formats both ways, and
// what Paste Special lists for what a source offers.
#include "exchange/clipboard/ClipFormats.h"

#include "exchange/clipboard/PictureConvert.h"
#include "edit/clipboard/SystemClipboard.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/win/Clipboard.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Checks the format table through its public functions, and the metafile page arithmetic apart
// from it. The format tests share a fixture that loads the resource library and then resets the
// format state, and resets it again afterwards, so no test sees formats left by another.
// Availability is always passed in as a predicate over a set of formats, so what a source offers
// is simulated without filling a clipboard. The metafile test needs none of this and stands
// outside the fixture.
class ClipFormatsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        ResetClipboardFormatsForTests();
    }
    void TearDown() override { ResetClipboardFormatsForTests(); }
    // As a member it outlives TearDown, so the closing reset still runs with the library loaded.
    lc::testres::ScopedResourceModule m_resources;
};

TEST_F(ClipFormatsTest, CodesStepInTheOrderOfPreferenceOverThoseWithAFormat)
{
    std::vector<std::uint16_t> order;
    // 0 both starts the walk and ends it, so it can never be a format's code.
    for (std::uint16_t code = NextFormatCode(0); code != 0; code = NextFormatCode(code))
        order.push_back(code);
    // 16 and 64 wait for the OLE objects.
    const std::vector<std::uint16_t> expected = {1, 4, 8, 512, 1024, 2048, 4096, 8192, 0x4000, 0x8000};
    EXPECT_EQ(order, expected);
    // Each code must survive the trip to its system format and back, which also shows that no two
    // codes share a format.
    for (std::uint16_t code : order) {
        const UINT format = FormatOfCode(code);
        ASSERT_NE(format, kNoClipboardFormat) << code;
        EXPECT_EQ(CodeOfFormat(format), code);
    }
    EXPECT_EQ(FormatOfCode(kClipObjects), ObjectClipboardFormat());
    EXPECT_EQ(CodeOfFormat(lc::win::CF_TEXT), kClipText);
    EXPECT_EQ(CodeOfFormat(lc::win::CF_DIB), kClipDib);
    // 2 is a single bit without a format, and 3 is two bits at once; neither may match a
    // neighbouring code.
    EXPECT_EQ(FormatOfCode(2), kNoClipboardFormat);
    EXPECT_EQ(FormatOfCode(3), kNoClipboardFormat);
    EXPECT_EQ(FormatOfCode(kClipEmbedded), kNoClipboardFormat);
    EXPECT_EQ(CodeOfFormat(0), 0);
    // A genuine system format that has no code here gives 0, just like the invalid format 0.
    EXPECT_EQ(CodeOfFormat(lc::win::CF_TIFF), 0);
    char name[64];
    ASSERT_GT(lc::win::GetClipboardFormatNameA(FormatOfCode(kClipEps), name, sizeof name), 0);
    EXPECT_STREQ(name, "LC65K EPS File");
}

TEST_F(ClipFormatsTest, TheFirstOfferedCodeWins)
{
    // The set is captured by value, because the returned predicate outlives the parameter.
    const auto offering = [](std::set<UINT> formats) {
        return [formats](UINT format) { return formats.count(format) != 0; };
    };
    EXPECT_EQ(FindFirstAvailableFormat(offering({})), 0);
    // A set has no order of offering, so text wins over the DIB purely by the order of the codes.
    EXPECT_EQ(FindFirstAvailableFormat(offering({lc::win::CF_DIB, lc::win::CF_TEXT})), kClipText);
    EXPECT_EQ(FindFirstAvailableFormat(
                  offering({lc::win::CF_TEXT, ObjectClipboardFormat(), lc::win::CF_DIB})),
              kClipObjects);
    EXPECT_EQ(FindFirstAvailableFormat(offering({lc::win::CF_PALETTE})), kClipPalette);
    // A missing predicate is answered as if nothing were offered.
    EXPECT_EQ(FindFirstAvailableFormat(nullptr), 0);
}

TEST_F(ClipFormatsTest, PasteSpecialListsNamedFormatsOnly)
{
    // Five formats are offered and three are expected: the bookmark and the palette are left out.
    const std::set<UINT> offered = {ObjectClipboardFormat(), FormatOfCode(kClipBookmark),
                                    lc::win::CF_TEXT, lc::win::CF_DIB, lc::win::CF_PALETTE};
    const std::vector<PasteSpecialEntry> entries =
        PasteSpecialEntries([&](UINT format) { return offered.count(format) != 0; });
    std::vector<std::uint16_t> codes;
    for (const PasteSpecialEntry& e : entries) {
        codes.push_back(e.code);
        EXPECT_FALSE(e.name.empty());
        EXPECT_LE(e.name.size(), 32u);
        EXPECT_EQ(e.option, kPasteOptionPasteOnly);
    }
    EXPECT_EQ(codes, (std::vector<std::uint16_t>{kClipObjects, kClipText, kClipDib}));
    // Filled beforehand so that the empty string below proves the buffer was written even though
    // the returned length is 0.
    char name[8] = "x";
    EXPECT_EQ(GetClipboardFormatName(kClipPalette, name, sizeof name), 0);
    EXPECT_STREQ(name, "");
}

TEST(PictureConvert, AMetafilePicturesPageSizeFollowsItsMappingMode)
{
    struct Case {
        std::int32_t mode, xExt, yExt;
        std::int32_t width, height, xRes, yRes, naturalWidth;
    };
    // Page size is extent x 1440 / resolution: 254 units at 254 to the inch give 1440. In the last
    // row 40000 is halved to 20000 and 1440 to 720, so the width is still 20000 x 1440 / 720 =
    // 40000, while the y axis keeps its 1440.
    const Case cases[] = {
        {6, 1440, 720, 1440, 720, 1440, 1440, 1440},          // MM_TWIPS: one inch by half
        {1, 96, 48, 1440, 720, 96, 96, 96},                   // MM_TEXT at 96 dpi
        {2, 254, 127, 1440, 720, 254, 254, 254},              // MM_LOMETRIC
        {8, 2540, 1270, 1440, 720, 2540, 2540, 2540},         // MM_ANISOTROPIC, HIMETRIC
        {4, 100, 50, 1440, 720, 100, 100, 100},               // MM_LOENGLISH
        {5, 1000, 500, 1440, 720, 1000, 1000, 1000},          // MM_HIENGLISH
        {6, 40000, 720, 40000, 720, 720, 1440, 20000},        // a wide extent halved
    };
    for (const Case& c : cases) {
        MetafileFrame frame;
        ASSERT_EQ(GetMetafileFrame(c.mode, c.xExt, c.yExt, 96, &frame), lc::kNoErr) << c.mode;
        EXPECT_EQ(frame.right - frame.left, c.width);
        EXPECT_EQ(frame.bottom - frame.top, c.height);
        // Centring puts a width of 1440 at -720 to 720.
        EXPECT_EQ(frame.left, -(c.width / 2));
        EXPECT_EQ(frame.xResolution, c.xRes);
        EXPECT_EQ(frame.yResolution, c.yRes);
        EXPECT_EQ(frame.naturalWidth, c.naturalWidth);
    }
    // Modes just outside each end of the range, a zero and a negative extent, and a width that
    // overflows: 0x7FFFFFFF at 1000 to the inch comes to about 3.09 thousand million page units,
    // past the 32-bit limit.
    const std::int32_t refused[][3] = {{0, 100, 100}, {9, 100, 100}, {6, 0, 100},
                                       {6, 100, -5}, {5, 0x7FFFFFFF, 10}};
    for (const auto& r : refused) {
        MetafileFrame frame;
        // A marker value that must still be there after the refusal, showing the frame was left
        // alone.
        frame.xResolution = 77;
        EXPECT_EQ(GetMetafileFrame(r[0], r[1], r[2], 96, &frame), lc::win::kErrPictureSizeUnusable);
        EXPECT_EQ(frame.xResolution, 77);
    }
}

}  // namespace
