// File > Place of an EPS in lc65k on a private X server, driven with xdotool only: the place
// dialog opened from the File menu's keys, the file's path typed into it and a click of the
// loaded cursor on the page. The interpreter's preview shows on the screen where there was
// only white, and the saved publication holds a built-in graphic (kind 11) sized by the file's
// bounding box with the file's custom colour in its colour list.
#include "platform/base/tests/TestPaths.h"
#include "platform/image/ImageFile.h"
#include "platform/win/tests/ProgramDisplayTest.h"
#include "platform/win/tests/XvfbSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using lc::win::testing::CommandResult;
using lc::win::testing::RunCommand;
using lc::win::testing::WaitUntil;

// Tk's logo: %%BoundingBox 251 331 371 512 (120 x 181 points), the custom colour "TCL RED".
const char kLogo[] = "/usr/share/tcltk/tk8.6/images/logo.eps";

std::string Contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class EpsPlaceDisplay : public lc::win::testing::ProgramDisplayTest {
protected:
    bool PointAt(int px, int py) const
    {
        return x.Run({"xdotool", "mousemove", std::to_string(px), std::to_string(py)}).exitCode == 0;
    }
    std::string Store(const std::vector<std::string>& args) const
    {
        std::vector<std::string> argv = {lc::testpaths::Program("lcstore")};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunCommand(argv, {}, 20000).output;
    }
    // The pixels of the window that are the logo's orange-red: red high, blue low.
    int ReddishPixels(unsigned long window) const
    {
        const std::string shot = (root / "shot.png").string();
        if (!x.Screenshot(shot, window))
            return -1;
        lc::image::Image image;
        if (lc::image::ReadImageFile(shot, {}, &image) != lc::kNoErr)
            return -1;
        // A window of greys only (its palettes not drawn yet) is written as a grey image.
        if (image.mode == lc::image::PixelMode::Grey)
            return 0;
        if (image.mode != lc::image::PixelMode::Rgb)
            return -1;
        int n = 0;
        for (std::size_t i = 0; i + 2 < image.pixels.size(); i += 3)
            n += image.pixels[i] > 180 && image.pixels[i + 1] < 170 && image.pixels[i + 2] < 90;
        return n;
    }
    // The first kind-11 record of the publication's page object lists: its width and height
    // (bytes 6-13, little-endian), or {-1, -1}.
    std::pair<int, int> BuiltInGraphicSize(const fs::path& pub) const
    {
        std::istringstream lists(Store({"lists", pub.string()}));
        std::string line;
        while (std::getline(lists, line)) {
            std::istringstream row(line);
            int id = 0, type = 0, size = 0, count = 0;
            if (!(row >> id >> type >> size >> count) || type != 25 || size != 258 || count < 1)
                continue;
            for (int record = 0; record < count; ++record) {
                const std::string dump =
                    Store({"dump", pub.string(), std::to_string(id), std::to_string(record)});
                const std::size_t at = dump.find("\n0000  0B ");
                if (at == std::string::npos)
                    continue;
                std::istringstream bytes(dump.substr(at + 7, 16 * 3));
                std::vector<int> b;
                for (std::string hex; bytes >> hex;)
                    b.push_back(std::stoi(hex, nullptr, 16));
                if (b.size() < 14)
                    continue;
                const auto word = [&](int i) {
                    return static_cast<int>(static_cast<std::int16_t>(b[i] | b[i + 1] << 8));
                };
                return {word(10) - word(6), word(12) - word(8)};
            }
        }
        return {-1, -1};
    }
};

TEST_F(EpsPlaceDisplay, APlacedEpsShowsItsPreviewAndKeepsItsBoxAndColour)
{
    LC_SKIP_WITHOUT_XVFB();
    if (::access(kLogo, R_OK) != 0 || ::access("/usr/bin/gs", X_OK) != 0)
        GTEST_SKIP() << "Tk's logo.eps (libtk8.6) or ghostscript is not installed";
    std::string why;
    ASSERT_TRUE(x.Start(&why)) << why;
    const fs::path pub = root / "logo.G65";
    const fs::path script = root / "lcpub.script";
    std::ofstream(script) << "new 1\nsave " << pub.string() << "\nclose\n";
    const CommandResult made = RunCommand({lc::testpaths::Program("lcpub"), "--defaults",
                                           (root / "lcpub").string(), "run", script.string()},
                                          {}, 20000);
    ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;
    const fs::path eps = root / "files" / "logo.eps";
    fs::copy_file(kLogo, eps);

    program = x.Spawn({lc::testpaths::Program("lc65k"), pub.string()}, OnDisplayEnv(), log);
    const unsigned long main = x.WaitForWindow("^Leafcraft 6\\.5$", 10000);
    ASSERT_NE(main, 0u) << x.WindowTree() << Contents(log);
    ASSERT_TRUE(WaitUntil(10000, [&] {
        return x.PublishedText(main).find("logo.G65") != std::string::npos;
    })) << x.PublishedText(main);
    const std::vector<int> g = Geometry(main);
    const int midX = g[0] + g[2] / 2 - 40;
    const int midY = g[1] + g[3] / 2 - 40;
    // The colour palette's swatches are red already; the page is white.
    const int before = ReddishPixels(main);
    ASSERT_GE(before, 0);

    ASSERT_TRUE(PointAt(midX, midY));
    ASSERT_TRUE(x.Keys({"alt+f", "l"}));
    const unsigned long dialog = x.WaitForWindow("^가져오기$", 10000);
    ASSERT_NE(dialog, 0u) << "no place dialog\n" << x.WindowTree() << Contents(log);
    const std::vector<int> d = Geometry(dialog);
    ASSERT_TRUE(PointAt(d[0] + d[2] / 2, d[1] + d[3] / 2));
    ASSERT_TRUE(x.Type(eps.string()));
    ASSERT_TRUE(x.Keys({"Return"}));
    ASSERT_TRUE(WaitUntil(10000, [&] {
        return x.Run({"xdotool", "search", "--name", "^가져오기$"}).output.empty();
    })) << x.WindowTree();

    // The file passes the size below which a copy is stored without asking: the question's
    // default keeps it linked only.
    const unsigned long large = x.WaitForWindow("^사본 저장$", 10000);
    ASSERT_NE(large, 0u) << "no question about storing a copy\n" << x.WindowTree();
    const std::vector<int> l = Geometry(large);
    ASSERT_TRUE(PointAt(l[0] + l[2] / 2, l[1] + l[3] / 4));
    ASSERT_TRUE(x.Keys({"Return"}));
    ASSERT_TRUE(WaitUntil(10000, [&] {
        return x.Run({"xdotool", "search", "--name", "^사본 저장$"}).output.empty();
    })) << x.WindowTree();

    // The loaded cursor clicked on the page: the interpreter's preview is drawn there.
    ASSERT_TRUE(PointAt(midX, midY));
    ASSERT_EQ(x.Run({"xdotool", "click", "1"}).exitCode, 0);
    int red = 0;
    EXPECT_TRUE(WaitUntil(10000, [&] {
        red = ReddishPixels(main);
        return red > before + 500;
    })) << red << " reddish pixels after the place, " << before << " before\n" << Contents(log);

    // Quit, saving.
    ASSERT_TRUE(x.Keys({"ctrl+q"}));
    unsigned long question = 0;
    WaitUntil(10000, [&] {
        std::istringstream ids(x.Run({"xdotool", "search", "--name", "^Leafcraft 6\\.5$"}).output);
        for (unsigned long id = 0; ids >> id;)
            if (id != main)
                question = id;
        return question != 0;
    });
    ASSERT_NE(question, 0u) << "no save question\n" << x.WindowTree();
    const std::vector<int> q = Geometry(question);
    ASSERT_TRUE(PointAt(q[0] + q[2] / 2, q[1] + q[3] / 2));
    ASSERT_TRUE(x.Keys({"Return"}));
    const int code = lc::win::testing::WaitForExit(program, 10000);
    if (code != -2)
        program = -1;
    EXPECT_EQ(code, 0) << x.WindowTree() << Contents(log);

    // 120 x 181 points: 2400 x 3620 twips; the custom colour is in the colour list.
    const auto [width, height] = BuiltInGraphicSize(pub);
    EXPECT_EQ(width, 2400);
    EXPECT_EQ(height, 3620);
    EXPECT_NE(Contents(pub).find("TCL RED"), std::string::npos);
}

}  // namespace
