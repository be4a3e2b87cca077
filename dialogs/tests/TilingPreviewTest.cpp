// The tiling and marks preview: the scale and tiles it shows are the job's, the margins left
// around the page, and the picture painted off-screen as pixels and a PNG file.
#include "dialogs/TilingPreview.h"

#include "print/PrintJob.h"

#include "app/framework/tests/DialogFixture.h"
#include "foundation/Units.h"
#include "platform/win/Gdi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

TilingPreviewInput Letter(std::int32_t pageWidth, std::int32_t pageHeight)
{
    TilingPreviewInput in;
    in.paperWidth = 12240;
    in.paperHeight = 15840;
    in.printable = {360, 360, 11880, 15480};
    in.pageWidth = pageWidth;
    in.pageHeight = pageHeight;
    return in;
}

class TilingPreviewTest : public DialogFixture {};

TEST_F(TilingPreviewTest, AutomaticTilingShowsTheJobsTileCount)
{
    struct Case {
        std::int32_t width, height, overlap;
        bool marks;
    };
    const Case cases[] = {{24480, 15840, 0, false}, {24480, 31680, 720, false},
                          {12240, 15840, 0, true}, {5000, 5000, 0, false}};
    for (const Case& c : cases) {
        TilingPreviewInput in = Letter(c.width, c.height);
        in.tiling = 1;
        in.overlap = c.overlap;
        in.marks = c.marks;
        const TilingPreviewLayout layout = ComputeTilingPreview(in, 208, 240);
        std::int16_t across = 0, down = 0;
        ASSERT_EQ(TileCount(in.paperWidth, c.width, c.overlap, c.marks, false, &across), lc::kNoErr);
        ASSERT_EQ(TileCount(in.paperHeight, c.height, c.overlap, c.marks, false, &down), lc::kNoErr);
        const std::vector<std::string> text = TilingPreviewText(in, layout, lc::kUnitPicas);
        ASSERT_EQ(text.size(), 3u);
        EXPECT_EQ(text[0], std::to_string(across * down) + " Tiles per Publication Page.") << c.width;
    }
    TilingPreviewInput two = Letter(24480, 15840);
    two.tiling = 1;
    EXPECT_EQ(TilingPreviewText(two, ComputeTilingPreview(two, 208, 240), 0)[0],
              "2 Tiles per Publication Page.");
}

TEST_F(TilingPreviewTest, ReduceToFitShowsTheScaleThatPrints)
{
    TilingPreviewInput in = Letter(24480, 31680);
    in.reduceToFit = true;
    in.scale = 1.0;
    const TilingPreviewLayout layout = ComputeTilingPreview(in, 208, 240);
    EXPECT_DOUBLE_EQ(layout.scale, std::min(FitPageScale(12240, 24480, false, false),
                                            FitPageScale(15840, 31680, false, false)) / 1000.0);
    EXPECT_DOUBLE_EQ(layout.scale, 0.5);
}

// Reduced to fit with marks, the page and the room the job keeps for its marks fill the
// limiting side of the paper: nothing is left over there, as on the sheet that prints.
TEST_F(TilingPreviewTest, ReducedWithMarksThePageAndItsMarksFillThePaper)
{
    for (const bool cjk : {false, true}) {
        TilingPreviewInput in = Letter(12240, 15840);
        in.reduceToFit = true;
        in.marks = true;
        in.cjkMarks = cjk;
        in.scale = 1.0;
        const TilingPreviewLayout layout = ComputeTilingPreview(in, 208, 240);
        EXPECT_DOUBLE_EQ(layout.scale, FitPageScale(12240, 12240, true, cjk) / 1000.0);
        EXPECT_GE(layout.margins[0], 0) << cjk;
        EXPECT_LE(layout.margins[0], 6) << cjk << ": only the thousandths' rounding is left";
    }
}

TEST_F(TilingPreviewTest, MarginsAreWhatIsLeftAroundThePageOrTheMarks)
{
    TilingPreviewInput in = Letter(10240, 13840);
    TilingPreviewLayout layout = ComputeTilingPreview(in, 208, 240);
    EXPECT_EQ(layout.margins, (std::array<std::int32_t, 4>{1000, 1000, 1000, 1000}));
    in.marks = true;   // a small page still keeps 8900 twips each way for its marks
    in.pageWidth = in.pageHeight = 1440;
    layout = ComputeTilingPreview(in, 208, 240);
    EXPECT_EQ(layout.margins[0], (12240 - 8900) / 2);
    EXPECT_EQ(layout.margins[1], (15840 - 8900) / 2);
    in = Letter(14240, 15840);   // wider than the paper
    layout = ComputeTilingPreview(in, 208, 240);
    EXPECT_EQ(layout.margins[0], -1000);
    EXPECT_EQ(TilingPreviewText(in, layout, lc::kUnitPicas)[1], "L: -4p2");
}

// The marks lie where the sheet has them: a registration mark at the middle of each side 360
// twips out (the CJK style's 567), the page-information strip 280 twips above the page; with
// crop marks only, the plain style has no registration marks.
TEST_F(TilingPreviewTest, RegistrationMarksPageInformationAndTheGlyphArePainted)
{
    const int width = 208, height = 240;
    auto paint = [&](const TilingPreviewInput& in, auto&& probe) {
        const TilingPreviewLayout layout = ComputeTilingPreview(in, width, height);
        const HDC screen = GetDC(0);
        const HDC dc = CreateCompatibleDC(screen);
        const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(0, screen);
        const HGDIOBJ old = SelectObject(dc, bitmap);
        PaintTilingPreview(dc, in, layout, lc::kUnitPicas);
        probe(dc, layout);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    };
    auto dark = [](HDC dc, const RECT& box) {
        int count = 0;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x)
                count += GetPixel(dc, x, y) == RGB(0, 0, 0) ? 1 : 0;
        return count;
    };
    for (const bool cjk : {false, true}) {
        TilingPreviewInput in = Letter(8640, 11520);
        in.marks = true;
        in.pageInfo = true;
        in.cjkMarks = cjk;
        paint(in, [&](HDC dc, const TilingPreviewLayout& layout) {
            const TilingPreviewMarks marks = TilingPreviewMarksOf(in, layout);
            const double distance = (cjk ? 566.92914 : 360) * layout.factor;
            EXPECT_NEAR(layout.page.left - marks.registration[0].x, distance, 1.0) << cjk;
            EXPECT_NEAR(marks.registration[1].y, layout.page.top - distance, 1.0) << cjk;
            for (const POINT& c : marks.registration)
                EXPECT_EQ(GetPixel(dc, c.x, c.y), RGB(0, 0, 0)) << cjk << " the cross's middle";
            EXPECT_NEAR(layout.page.top - marks.pageInfo.bottom, 280 * layout.factor, 1.0);
            EXPECT_GT(dark(dc, marks.pageInfo), 0) << "the page-information labels";
            // The glyph's stem left of the page's centre, its bar above.
            const int cx = (layout.page.left + layout.page.right) / 2;
            const int cy = (layout.page.top + layout.page.bottom) / 2;
            EXPECT_GT(dark(dc, RECT{layout.page.left + 1, cy - 2, cx, cy + 2}), 0);
        });
    }
    TilingPreviewInput plain = Letter(8640, 11520);
    plain.marks = true;
    plain.marksOption = true;   // crop marks only
    paint(plain, [&](HDC dc, const TilingPreviewLayout& layout) {
        const POINT c = TilingPreviewMarksOf(plain, layout).registration[0];
        EXPECT_NE(GetPixel(dc, c.x, c.y), RGB(0, 0, 0));
    });
}

// The legend tells the sizes: the marking area is the page with the room the job keeps for its
// marks (1440 twips, 2267 in the CJK style), turned when wide, at the scale that prints.
TEST_F(TilingPreviewTest, TheLegendTellsThePaperPrintableAndMarkingAreas)
{
    TilingPreviewInput in = Letter(10240, 13840);
    in.marks = true;
    std::vector<std::string> lines = TilingPreviewLegend(in, ComputeTilingPreview(in, 208, 240), lc::kUnitPicas);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "Paper Size:");
    EXPECT_EQ(lines[6], "Marking Area:");
    EXPECT_EQ(lines[7], "Width : 48p8");    // 10240 + 1440 twips
    EXPECT_EQ(lines[8], "Height : 63p8");   // 13840 + 1440
    in.wide = true;
    in.scale = 0.5;
    lines = TilingPreviewLegend(in, ComputeTilingPreview(in, 208, 240), lc::kUnitPicas);
    EXPECT_EQ(lines[7], "Width : 31p10");   // (13840 + 1440) / 2 = 7640 twips
    in.tiling = 1;
    lines = TilingPreviewLegend(in, ComputeTilingPreview(in, 208, 240), lc::kUnitPicas);
    EXPECT_NE(lines[6].find("Tiles per Publication Page."), std::string::npos) << lines[6];
}

// The glyph turns with the page and mirrors with it: the top bar runs right of the stem upright,
// left of it mirrored, and a wide page turns the stem across.
TEST_F(TilingPreviewTest, TheOrientationGlyphTurnsAndMirrorsWithThePage)
{
    const auto upright = OrientationGlyph(0, false);
    const auto mirrored = OrientationGlyph(0, true);
    const auto wide = OrientationGlyph(1, false);
    const auto round = OrientationGlyph(3, false);
    ASSERT_FALSE(upright.empty());
    const POINT stemTop = upright[0][1], barEnd = upright[0][2];
    EXPECT_GT(barEnd.x, stemTop.x);
    EXPECT_LT(mirrored[0][2].x, mirrored[0][1].x);
    EXPECT_EQ(wide[0][1].x, stemTop.y);
    EXPECT_EQ(wide[0][1].y, stemTop.x);
    EXPECT_EQ(round[0][2].x, -barEnd.x);
    EXPECT_EQ(round[0][2].y, -barEnd.y);
}

// Off-screen pixels: the paper white, the page's outline blue, a negative margin in red, and
// a PNG file of the same picture.
TEST_F(TilingPreviewTest, ThePictureIsPaintedOffScreen)
{
    TilingPreviewInput in = Letter(14240, 15840);
    in.marks = true;
    const int width = 208, height = 240;
    const TilingPreviewLayout layout = ComputeTilingPreview(in, width, height);
    const HDC screen = GetDC(0);
    const HDC dc = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(0, screen);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    PaintTilingPreview(dc, in, layout, lc::kUnitPicas);
    const RECT& page = layout.page;
    EXPECT_EQ(GetPixel(dc, page.left, (page.top + page.bottom) / 2), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, (page.left + page.right) / 2, (page.top + page.bottom) / 2),
              RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(238, 238, 238));
    int red = 0;
    for (int y = layout.drawing.bottom; y < height; ++y)
        for (int x = 0; x < width; ++x)
            red += GetPixel(dc, x, y) == RGB(255, 0, 0) ? 1 : 0;
    EXPECT_GT(red, 0) << "the negative margins in red";
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);

    const std::string path =
        (std::filesystem::temp_directory_path() / ("lc-preview-" + std::to_string(::getpid()) + ".png")).string();
    ASSERT_EQ(RenderTilingPreviewPng(in, width, height, lc::kUnitPicas, path.c_str()), lc::kNoErr);
    std::ifstream png(path, std::ios::binary);
    char magic[8] = {};
    png.read(magic, sizeof magic);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    std::filesystem::remove(path);
    EXPECT_NE(RenderTilingPreviewPng(in, 0, height, lc::kUnitPicas, path.c_str()), lc::kNoErr);
}

}  // namespace
