// Exporting a placed graphic that is not a raster image: a 16-bit metafile, an enhanced one and
// an EPS are rendered at actual size at the screen's resolution and written; with the replace
// option the object becomes a picture of the exported file; its own file is never a target.
#include "exchange/images/ImageExport.h"
#include "exchange/links/LinkRecords.h"
#include "exchange/place/ImageExportCommand.h"
#include "exchange/place/tests/GraphicPlaceFixture.h"

#include "platform/image/ImageFile.h"
#include "platform/metafile/tests/MetafileWriter.h"
#include "platform/win/Gdi.h"
#include "store/PageRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lc::image::Image;
using lc::metafile::testing::EmfWriter;
using lc::metafile::testing::WmfWriter;

// 2 x 1 inches: a blue box over the left half.
std::vector<std::uint8_t> BlueWmf()
{
    WmfWriter w;
    w.WindowExt(200, 100);
    w.Brush(0, 0xFF0000, 0);   // COLORREF blue
    w.Select(0);
    w.Rectangle(0, 0, 100, 100);
    return w.Bytes(true, {0, 0, 200, 100}, 100);
}

// 2 x 1 inches at 96 per inch: a line from the top left.
std::vector<std::uint8_t> LineEmf()
{
    EmfWriter w;
    w.Record(27, {0, 0});
    w.Record(54, {191, 95});
    return w.Bytes(192, 96, 0);
}

// 100 x 50 points, red over the left half.
const char kRedEps[] = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 50\n%%EndComments\n"
                       "1 0 0 setrgbcolor 0 0 50 50 rectfill\n%%EOF\n";

bool HaveGhostscript()
{
    return ::access("/usr/bin/gs", X_OK) == 0;
}

class GraphicExportTest : public GraphicPlaceFixture {
protected:
    static SEGMENT Object()
    {
        SEGMENT seg{};
        EXPECT_EQ(FSReadBytes(CurrentPub().pageObjects, 0, 1, &seg), lc::kNoErr);
        return seg;
    }
    ImageExportOptions Options(const std::string& name, bool replace)
    {
        ImageExportOptions options{};
        SetImageExportDefaults(&options);
        std::strncpy(options.spec.path, (m_folder + "/" + name).c_str(), sizeof options.spec.path - 1);
        options.replace = replace ? 1 : 0;
        return options;
    }
    static bool ListExists(std::int16_t id)
    {
        HSTORELIST list = 0;
        if (FSOpenList(CurrentPub().store, id, 0, &list) != lc::kNoErr)
            return false;
        lc::IgnoreCode(FSCloseList(list), "read only");
        return true;
    }
    static std::int32_t ScreenPpi()
    {
        const HDC screen = GetDC(0);
        const int ppi = screen != 0 ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
        if (screen != 0)
            ReleaseDC(0, screen);
        return ppi;
    }
    // Component i of pixel (x, y); a grey image's grey for each.
    static std::uint8_t At(const Image& image, int x, int y, int i)
    {
        const std::size_t at = (std::size_t(y) * image.width + x) * image.planes;
        return image.pixels[at + (image.planes == 1 ? 0 : i)];
    }
};

TEST_F(GraphicExportTest, MetafilesAndEpsAreRenderedAndExported)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::uint8_t kind;
        std::uint8_t leftRgb[3];    // a pixel of the left half, a pixel of the right half
        std::uint8_t rightRgb[3];
    };
    const auto wmf = BlueWmf();
    const auto emf = LineEmf();
    std::vector<Case> cases = {
        {"blue.wmf", std::string(wmf.begin(), wmf.end()), 10, {0, 0, 255}, {255, 255, 255}},
        {"line.emf", std::string(emf.begin(), emf.end()), 15, {255, 255, 255}, {255, 255, 255}},
    };
    if (HaveGhostscript())
        cases.push_back({"red.eps", kRedEps, kSegKindBuiltInGraphic, {255, 0, 0}, {255, 255, 255}});
    const std::int32_t ppi = ScreenPpi();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (const std::uint32_t n = FSGetListElementCount(CurrentPub().pageObjects); n > 0) {
            ASSERT_EQ(FSChangeElements(CurrentPub().pageObjects, 1, 0, n, 0, 0), lc::kNoErr);
        }
        ASSERT_EQ(Place(File(c.name, c.bytes)), lc::kNoErr);
        const SEGMENT placed = Object();
        ASSERT_EQ(GetSegKind(placed), c.kind);
        const ShortRect bounds = placed.bounds;
        const int width = ((bounds.right - bounds.left) * ppi + 720) / 1440;
        const int height = ((bounds.bottom - bounds.top) * ppi + 720) / 1440;

        // Without replace: the file at actual size, the object as it was.
        const std::string tiff = std::string(c.name) + ".tif";
        ASSERT_EQ(ExportSelectedImage(Options(tiff, false), false), lc::kNoErr);
        Image file;
        ASSERT_EQ(lc::image::ReadImageFile(m_folder + "/" + tiff, {}, &file), lc::kNoErr);
        EXPECT_EQ(file.width, width);
        EXPECT_EQ(file.height, height);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(At(file, width / 4, height / 2, i), c.leftRgb[i]) << i;
            EXPECT_EQ(At(file, width * 3 / 4, height / 4, i), c.rightRgb[i]) << i;
        }
        if (c.kind == 15) {   // the line crosses the middle
            int dark = 0;
            for (int y = height / 2 - 2; y <= height / 2 + 2; ++y)
                dark += At(file, width / 2, y, 0) < 128 ? 1 : 0;
            EXPECT_GT(dark, 0);
        }
        SEGMENT after = Object();
        EXPECT_EQ(std::memcmp(&after, &placed, sizeof after), 0);

        // Its own file is not a target: refused, the file kept.
        const std::string own = m_folder + "/" + c.name;
        const auto size = fs::file_size(own);
        EXPECT_EQ(ExportSelectedImage(Options(c.name, true), false), kErrExportSameFile);
        EXPECT_EQ(fs::file_size(own), size);

        // With replace: a picture of the exported file in the object's place and size.
        const std::string png = std::string(c.name) + ".jpg";
        const std::int16_t epsData = c.kind == kSegKindBuiltInGraphic ? placed.builtIn.dataListId
                                                                      : std::int16_t{-1};
        ASSERT_EQ(ExportSelectedImage(Options(png, true), false), lc::kNoErr);
        after = Object();
        EXPECT_EQ(GetSegKind(after), 10);
        EXPECT_EQ(after.graphic.createdKind, 10);
        const ShortRect afterBounds = after.bounds;
        EXPECT_EQ(std::memcmp(&afterBounds, &bounds, sizeof bounds), 0);
        const ShortRect whole = after.graphic.rect40;
        EXPECT_EQ(whole.right, bounds.right - bounds.left);
        EXPECT_EQ(whole.bottom, bounds.bottom - bounds.top);
        EXPECT_FALSE(ListExists(placed.graphic.dataListId));
        if (epsData > 0) {
            EXPECT_FALSE(ListExists(epsData));
        }
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        LINKREC link{};
        ASSERT_EQ(GetLinkRecord(&ctx, -1, after.graphic.linkId, &link), lc::kNoErr);
        link.spec.path[sizeof link.spec.path - 1] = '\0';
        EXPECT_EQ(std::string(link.spec.path), m_folder + "/" + png);
        // Now a picture: exported again from its linked file.
        ASSERT_EQ(ExportSelectedImage(Options(std::string(c.name) + ".gif", false), false), lc::kNoErr);
    }
}

TEST_F(GraphicExportTest, TheTiffColourOptionSetsTheRenderedDepth)
{
    const auto wmf = BlueWmf();
    ASSERT_EQ(Place(File("blue.wmf", std::string(wmf.begin(), wmf.end()))), lc::kNoErr);
    const struct {
        std::uint16_t format;
        std::uint16_t colour;
        const char* name;
        std::uint16_t planes;
        int boxLow, boxHigh;   // the range of the box's first sample
    } cases[] = {
        {kExportTiff, 1, "bilevel.tif", 1, 0, 0},     // blue is nearer black than white
        {kExportTiff, 3, "grey.tif", 1, 1, 254},      // one of the greys between
        {kExportTiff, 4, "colour.tif", 3, 0, 8},      // red 0 of blue
        {kExportJpeg, 1, "colour.jpg", 3, 0, 8},      // other formats render in colour
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageExportOptions options = Options(c.name, false);
        options.format = c.format;
        options.tifColour = c.colour;
        ASSERT_EQ(ExportSelectedImage(options, false), lc::kNoErr);
        Image file;
        ASSERT_EQ(lc::image::ReadImageFile(m_folder + "/" + c.name, {}, &file), lc::kNoErr);
        EXPECT_EQ(file.planes, c.planes);
        const int box = At(file, file.width / 4, file.height / 2, 0);
        EXPECT_GE(box, c.boxLow);
        EXPECT_LE(box, c.boxHigh);
        EXPECT_GE(At(file, file.width * 3 / 4, file.height / 2, 0), 250);
        if (c.planes == 3) {
            EXPECT_GE(At(file, file.width / 4, file.height / 2, 2), 240);
        }
    }
}

TEST_F(GraphicExportTest, AGraphicWithoutItsPictureWritesNothing)
{
    const auto wmf = BlueWmf();
    ASSERT_EQ(Place(File("blue.wmf", std::string(wmf.begin(), wmf.end()))), lc::kNoErr);
    const SEGMENT seg = Object();
    ASSERT_EQ(FSDeleteList(CurrentPub().store, seg.graphic.dataListId), lc::kNoErr);
    EXPECT_NE(ExportSelectedImage(Options("none.tif", true), false), lc::kNoErr);
    EXPECT_FALSE(fs::exists(m_folder + "/none.tif"));
    const SEGMENT after = Object();
    EXPECT_EQ(std::memcmp(&after, &seg, sizeof after), 0);
}

}  // namespace
