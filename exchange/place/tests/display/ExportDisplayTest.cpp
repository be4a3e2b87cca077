// File > Export > Graphic in lc65k on a private X server, driven with xdotool only: a picture
// placed through the place dialog and a click of the loaded cursor, then saved through the
// save-image dialog under names typed into it. Each written file is read back: the picture's
// size and its two halves' colours.
#include "platform/base/tests/TestPaths.h"
#include "platform/image/ImageFile.h"
#include "platform/win/tests/ProgramDisplayTest.h"
#include "platform/win/tests/XvfbSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using lc::win::testing::WaitUntil;

std::string Contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// 200 x 100 pixels, the left half red, the right half blue.
lc::image::Image TwoHalves()
{
    lc::image::Image image;
    image.width = 200;
    image.height = 100;
    image.planes = 3;
    image.mode = lc::image::PixelMode::Rgb;
    image.pixels.resize(200 * 100 * 3);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            std::uint8_t* p = &image.pixels[(y * 200 + x) * 3];
            p[0] = x < 100 ? 255 : 0;
            p[2] = x < 100 ? 0 : 255;
        }
    return image;
}

class ExportDisplay : public lc::win::testing::ProgramDisplayTest {
protected:
    bool PointAt(int px, int py) const
    {
        return x.Run({"xdotool", "mousemove", std::to_string(px), std::to_string(py)}).exitCode == 0;
    }
    bool PointAt(unsigned long window) const { return ProgramDisplayTest::PointAt(window); }
    // Where the placed picture's red half shows on the screen: the middle of the first run of
    // 40 red pixels in a row (the colour palette's red swatch is narrower), or {-1, -1}.
    std::pair<int, int> RedHalf() const
    {
        const std::string shot = (root / "shot.png").string();
        lc::image::Image image;
        if (!x.Screenshot(shot) || lc::image::ReadImageFile(shot, {}, &image) != lc::kNoErr ||
            image.mode != lc::image::PixelMode::Rgb)
            return {-1, -1};
        for (int py = 0; py < image.height; ++py) {
            int run = 0;
            for (int px = 0; px < image.width; ++px) {
                const std::uint8_t* p = &image.pixels[(std::size_t(py) * image.width + px) * 3];
                run = p[0] > 240 && p[1] < 15 && p[2] < 15 ? run + 1 : 0;
                if (run == 40)
                    return {px - 20, py + 10};
            }
        }
        return {-1, -1};
    }
    bool Gone(const char* title) const
    {
        return WaitUntil(10000, [&] {
            return x.Run({"xdotool", "search", "--name", title}).output.empty();
        });
    }
    // File > Export > Graphic by the menu's keys, the name typed into the save-image dialog.
    void ExportAs(const fs::path& file)
    {
        // The submenu takes its key once it is open.
        ASSERT_TRUE(x.Keys({"alt+f", "e"}));
        usleep(300 * 1000);
        ASSERT_TRUE(x.Keys({"g"}));
        const unsigned long dialog = x.WaitForWindow("^이미지 저장$", 10000);
        ASSERT_NE(dialog, 0u) << "no save-image dialog\n" << x.WindowTree() << Contents(log);
        ASSERT_TRUE(PointAt(dialog));
        ASSERT_TRUE(x.Type(file.string()));
        ASSERT_TRUE(x.Keys({"Return"}));
        ASSERT_TRUE(Gone("^이미지 저장$")) << x.WindowTree();
        ASSERT_TRUE(WaitUntil(10000, [&] { return fs::exists(file); }))
            << file << " was not written\n" << x.WindowTree() << Contents(log);
    }
};

// Reads `file` back: 200 x 100, red at the left, blue at the right (within JPEG's rounding).
void ExpectTwoHalves(const fs::path& file)
{
    lc::image::Image image;
    ASSERT_EQ(lc::image::ReadImageFile(file.string(), {}, &image), lc::kNoErr)
        << file << ": " << lc::image::LastImageError();
    ASSERT_EQ(image.mode, lc::image::PixelMode::Rgb) << file;
    ASSERT_EQ(image.width, 200) << file;
    ASSERT_EQ(image.height, 100) << file;
    const auto at = [&](int px, int py, int plane) {
        return static_cast<int>(image.pixels[(py * 200 + px) * 3 + plane]);
    };
    EXPECT_GE(at(50, 50, 0), 240) << file;
    EXPECT_LE(at(50, 50, 2), 15) << file;
    EXPECT_LE(at(150, 50, 0), 15) << file;
    EXPECT_GE(at(150, 50, 2), 240) << file;
}

TEST_F(ExportDisplay, APlacedPictureSavedAsJpegAndTiffReadsBackWhole)
{
    LC_SKIP_WITHOUT_XVFB();
    std::string why;
    ASSERT_TRUE(x.Start(&why)) << why;
    const fs::path pub = root / "export.G65";
    const auto made = Lcpub("new 1\nsave " + pub.string() + "\nclose\n");
    ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;
    const fs::path png = root / "files" / "halves.png";
    ASSERT_EQ(lc::image::WriteImageFile(png.string(), TwoHalves()), lc::kNoErr);

    program = x.Spawn({lc::testpaths::Program("lc65k"), pub.string()}, OnDisplayEnv(), log);
    const unsigned long main = x.WaitForWindow("^Leafcraft 6\\.5$", 10000);
    ASSERT_NE(main, 0u) << x.WindowTree() << Contents(log);
    ASSERT_TRUE(WaitForPublication(main, "export.G65")) << x.PublishedText(main);
    const std::vector<int> g = Geometry(main);
    const int midX = g[0] + g[2] / 2 - 40;
    const int midY = g[1] + g[3] / 2 - 40;

    // File > Place of the picture and a click of the loaded cursor: the placed object is
    // selected.
    ASSERT_TRUE(PointAt(midX, midY));
    ASSERT_TRUE(x.Keys({"alt+f", "l"}));
    const unsigned long place = x.WaitForWindow("^가져오기$", 10000);
    ASSERT_NE(place, 0u) << "no place dialog\n" << x.WindowTree() << Contents(log);
    ASSERT_TRUE(PointAt(place));
    ASSERT_TRUE(x.Type(png.string()));
    ASSERT_TRUE(x.Keys({"Return"}));
    ASSERT_TRUE(Gone("^가져오기$")) << x.WindowTree();
    ASSERT_TRUE(PointAt(midX, midY));
    ASSERT_EQ(x.Run({"xdotool", "click", "1"}).exitCode, 0);
    // The picture shows on the page; a click on it selects it.
    std::pair<int, int> red{-1, -1};
    ASSERT_TRUE(WaitUntil(10000, [&] {
        red = RedHalf();
        return red.first >= 0;
    })) << "the placed picture does not show\n" << Contents(log);
    ASSERT_TRUE(PointAt(red.first, red.second));
    ASSERT_EQ(x.Run({"xdotool", "click", "1"}).exitCode, 0);

    // The name's extension chooses the format. With the replace option (on by default) the
    // object shows the JPEG, which the TIFF is then made from.
    const fs::path jpeg = root / "files" / "exported.jpg";
    ExportAs(jpeg);
    if (HasFatalFailure())
        return;
    ExpectTwoHalves(jpeg);
    const fs::path tiff = root / "files" / "exported.tif";
    ExportAs(tiff);
    if (HasFatalFailure())
        return;
    ExpectTwoHalves(tiff);
    // The picture's own file is left as it was.
    lc::image::Image original;
    ASSERT_EQ(lc::image::ReadImageFile(png.string(), {}, &original), lc::kNoErr);
    EXPECT_EQ(original.pixels, TwoHalves().pixels);
}

}  // namespace
