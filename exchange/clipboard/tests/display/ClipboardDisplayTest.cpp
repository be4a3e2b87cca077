// lc65k and another program of a private X server (Xvfb) sharing the clipboard: text that
// xclip holds is pasted by Edit > Paste's key as a new text block and saved with the
// publication, and copied back out as text; a placed picture copied is read back as PNG and
// as BMP.
#include "platform/base/tests/TestPaths.h"
#include "platform/image/ImageFile.h"
#include "platform/win/tests/ProgramDisplayTest.h"
#include "platform/win/tests/XvfbSession.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using lc::win::testing::CommandResult;
using lc::win::testing::WaitForExit;
using lc::win::testing::WaitUntil;

std::string Contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ClipboardDisplay : public lc::win::testing::ProgramDisplayTest {
protected:
    // xclip holding `file` as another program's copy under `target`, once it is on offer.
    pid_t Hold(const fs::path& file, const std::string& target = "image/png")
    {
        const pid_t holder = x.Spawn({"xclip", "-i", "-selection", "clipboard", "-quiet", "-t",
                                      target, file.string()});
        EXPECT_GT(holder, 0);
        EXPECT_TRUE(WaitUntil(5000, [&] {
            return x.Run({"xclip", "-selection", "clipboard", "-o", "-t", "TARGETS"})
                       .output.find(target) != std::string::npos;
        }));
        return holder;
    }
    // The targets the display's clipboard offers once it is ours again (after a copy).
    std::string OurTargets()
    {
        std::string targets;
        EXPECT_TRUE(WaitUntil(5000, [&] {
            targets = x.Run({"xclip", "-selection", "clipboard", "-o", "-t", "TARGETS"}).output;
            return targets.find("LC65K Objects") != std::string::npos;
        })) << targets << Contents(log);
        return targets;
    }
    // lc65k started on `pub`, once its window names the publication; 0 when it did not.
    ::Window OpenInProgram(const fs::path& pub)
    {
        program = x.Spawn({lc::testpaths::Program("lc65k"), pub.string()}, OnDisplayEnv(), log);
        const ::Window main = x.WaitForWindow("^Leafcraft 6\\.5$", 10000);
        EXPECT_NE(main, 0u) << x.WindowTree() << Contents(log);
        if (main == 0)
            return 0;
        const std::string name = pub.filename().string();
        const bool named = WaitUntil(10000, [&] {
            return x.PublishedText(main).find(name) != std::string::npos;
        });
        EXPECT_TRUE(named) << x.PublishedText(main);
        return named ? main : 0;
    }
};

TEST_F(ClipboardDisplay, AnotherProgramsTextIsPastedAsANewTextBlock)
{
    LC_SKIP_WITHOUT_XVFB();
    std::string why;
    ASSERT_TRUE(x.Start(&why)) << why;
    const fs::path pub = root / "paste.G65";
    const CommandResult made = Lcpub("new 1\nsave " + pub.string() + "\nclose\n");
    ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;
    const fs::path text = root / "GPL-3.txt";
    std::ofstream(text) << "GNU GENERAL PUBLIC LICENSE\nVersion 3, pastetoken-5150.\n";
    const pid_t holder =
        x.Spawn({"xclip", "-i", "-selection", "clipboard", "-quiet", "-t", "UTF8_STRING",
                 text.string()});
    ASSERT_GT(holder, 0);

    program = x.Spawn({lc::testpaths::Program("lc65k"), pub.string()}, OnDisplayEnv(), log);
    const ::Window main = x.WaitForWindow("^Leafcraft 6\\.5$", 10000);
    ASSERT_NE(main, 0u) << x.WindowTree() << Contents(log);
    ASSERT_TRUE(WaitUntil(10000, [&] {
        return x.PublishedText(main).find("paste.G65") != std::string::npos;
    })) << x.PublishedText(main);

    const std::vector<int> g = Geometry(main);
    ASSERT_EQ(x.Run({"xdotool", "mousemove", std::to_string(g[0] + g[2] / 2),
                     std::to_string(g[1] + g[3] / 2)})
                  .exitCode,
              0);
    ASSERT_TRUE(x.Keys({"ctrl+v"}));
    // The pasted block is the selection: Edit > Copy takes the clipboard from xclip and offers
    // the block's text back, rendered when asked for, with the display's line ends.
    ASSERT_TRUE(x.Keys({"ctrl+c"}));
    std::string targets;
    EXPECT_TRUE(WaitUntil(5000, [&] {
        targets = x.Run({"xclip", "-selection", "clipboard", "-o", "-t", "TARGETS"}).output;
        return targets.find("LC65K Objects") != std::string::npos;
    })) << targets << Contents(log);
    EXPECT_NE(targets.find("UTF8_STRING"), std::string::npos) << targets;
    EXPECT_EQ(x.Run({"xclip", "-selection", "clipboard", "-o", "-t", "UTF8_STRING"}).output,
              "GNU GENERAL PUBLIC LICENSE\nVersion 3, pastetoken-5150.\n");
    ::kill(holder, SIGTERM);
    WaitForExit(holder, 2000);

    // File > Save by its key: the new story is in the file, one paragraph a line.
    ASSERT_TRUE(x.Keys({"ctrl+s"}));
    EXPECT_TRUE(WaitUntil(10000, [&] {
        return Contents(pub).find("pastetoken-5150") != std::string::npos;
    })) << Contents(log);
    EXPECT_NE(Contents(pub).find("LICENSE\rVersion 3"), std::string::npos);
}

// A picture that another program holds only as image/png (a browser's or an image viewer's
// copy) is pasted by Edit > Paste's key as a placed picture of the page, and saved with the
// publication.
TEST_F(ClipboardDisplay, AnotherProgramsPictureIsPastedAsAPlacedPicture)
{
    LC_SKIP_WITHOUT_XVFB();
    std::string why;
    ASSERT_TRUE(x.Start(&why)) << why;
    const fs::path pub = root / "picture.G65";
    const CommandResult made = Lcpub("new 1\nsave " + pub.string() + "\nclose\n");
    ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;
    const pid_t holder =
        Hold(lc::testpaths::SourcePath("platform/image/fuzz/corpus/rgb.png"));
    ASSERT_FALSE(HasFailure());
    ASSERT_NE(OpenInProgram(pub), 0u);
    const std::string before = Contents(pub);
    ASSERT_TRUE(x.Keys({"ctrl+v", "ctrl+s"}));
    EXPECT_TRUE(WaitUntil(10000, [&] { return Contents(pub) != before; })) << Contents(log);
    ::kill(holder, SIGTERM);
    WaitForExit(holder, 2000);
    // The program lets the file go before another reads it.
    ::kill(program, SIGTERM);
    WaitForExit(program, 5000);
    program = 0;
    std::string listed;
    EXPECT_TRUE(WaitUntil(10000, [&] {
        listed = Lcpub("open " + pub.string() + "\nlist\n").output;
        return listed.find("1 object") != std::string::npos;
    })) << listed << Contents(log);
}

// A placed picture copied by Edit > Copy's key: another program finds it among the targets as
// image/png and image/bmp and reads back the picture's own pixels in both.
TEST_F(ClipboardDisplay, ACopiedPlacedPictureIsReadBackAsPngAndBmp)
{
    LC_SKIP_WITHOUT_XVFB();
    std::string why;
    ASSERT_TRUE(x.Start(&why)) << why;
    const fs::path pub = root / "copied.G65";
    const fs::path source = lc::testpaths::SourcePath("platform/image/fuzz/corpus/rgb.png");
    const CommandResult made = Lcpub("new 1\nsave " + pub.string() + "\nclose\n");
    ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;
    // The picture comes in as another program's PNG and stays selected on the page.
    const pid_t holder = Hold(source);
    ASSERT_FALSE(HasFailure());
    ASSERT_NE(OpenInProgram(pub), 0u);
    ASSERT_TRUE(x.Keys({"ctrl+v", "ctrl+c"}));
    const std::string targets = OurTargets();
    EXPECT_NE(targets.find("image/png\n"), std::string::npos) << targets;
    EXPECT_NE(targets.find("image/bmp\n"), std::string::npos) << targets;
    WaitForExit(holder, 2000);

    lc::image::Image want;
    ASSERT_EQ(lc::image::ReadImageFile(source.string(), {}, &want), lc::kNoErr);
    // The PNG, made when asked for, decodes to the pixels placed.
    const fs::path png = root / "back.png";
    const CommandResult read =
        x.Run({"sh", "-c", "xclip -selection clipboard -o -t image/png > " + png.string()}, 5000);
    ASSERT_EQ(read.exitCode, 0) << read.errors << Contents(log);
    lc::image::Image got;
    ASSERT_EQ(lc::image::ReadImageFile(png.string(), {}, &got), lc::kNoErr)
        << fs::file_size(png) << " bytes\n" << Contents(log);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.mode, want.mode);
    EXPECT_EQ(got.pixels, want.pixels);
    // The BMP: a file header, then a bottom-up picture of the same size, 24 bits a pixel,
    // whose first stored row is the picture's last.
    const std::string bmp =
        x.Run({"xclip", "-selection", "clipboard", "-o", "-t", "image/bmp"}, 5000).output;
    ASSERT_GE(bmp.size(), 54u) << Contents(log);
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 3])) << 24;
    };
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(u32(2), bmp.size());
    EXPECT_EQ(static_cast<std::int32_t>(u32(18)), want.width);
    EXPECT_EQ(static_cast<std::int32_t>(u32(22)), want.height);
    EXPECT_EQ(static_cast<unsigned char>(bmp[28]), 24);
    const std::size_t bits = u32(10);
    ASSERT_LE(bits + 3, bmp.size());
    const std::size_t last = static_cast<std::size_t>(want.height - 1) *
                             static_cast<std::size_t>(want.width) * 3;
    // Blue, green, red in the file; red, green, blue in the picture.
    EXPECT_EQ(static_cast<unsigned char>(bmp[bits]), want.pixels[last + 2]);
    EXPECT_EQ(static_cast<unsigned char>(bmp[bits + 1]), want.pixels[last + 1]);
    EXPECT_EQ(static_cast<unsigned char>(bmp[bits + 2]), want.pixels[last]);
}

// Another program's EPS under the program's EPS format is pasted by Edit > Paste's key as a
// placed EPS graphic; copied again, another program reads back the same file.
TEST_F(ClipboardDisplay, AnotherProgramsEpsIsPastedAndCopiedBackAsItsFile)
{
    LC_SKIP_WITHOUT_XVFB();
    std::string why;
    ASSERT_TRUE(x.Start(&why)) << why;
    const fs::path pub = root / "eps.G65";
    const CommandResult made = Lcpub("new 1\nsave " + pub.string() + "\nclose\n");
    ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;
    const fs::path eps = root / "drawing.eps";
    const std::string drawing = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 144 72\n"
                                "%%EndComments\n0 0 moveto 144 72 lineto stroke\n%%EOF\n";
    std::ofstream(eps, std::ios::binary) << drawing;
    const pid_t holder = Hold(eps, "LC65K EPS File");
    ASSERT_FALSE(HasFailure());
    ASSERT_NE(OpenInProgram(pub), 0u);
    ASSERT_TRUE(x.Keys({"ctrl+v", "ctrl+c"}));
    const std::string targets = OurTargets();
    EXPECT_NE(targets.find("LC65K EPS File\n"), std::string::npos) << targets;
    EXPECT_EQ(targets.find("image/bmp"), std::string::npos) << targets;
    WaitForExit(holder, 2000);
    EXPECT_EQ(x.Run({"xclip", "-selection", "clipboard", "-o", "-t", "LC65K EPS File"}, 5000)
                  .output,
              drawing)
        << Contents(log);
}

// Text typed with the text tool and selected whole is what another program reads after Copy,
// and after Cut too: what a cut takes from the story is on the clipboard, and pastes back.
TEST_F(ClipboardDisplay, TextCopiedOrCutInALayoutStoryIsReadAsTextAndPastesBack)
{
    LC_SKIP_WITHOUT_XVFB();
    std::string why;
    ASSERT_TRUE(x.Start(&why)) << why;
    const fs::path pub = root / "cut.G65";
    const CommandResult made = Lcpub("new 1\nsave " + pub.string() + "\nclose\n");
    ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;
    program = x.Spawn({lc::testpaths::Program("lc65k"), pub.string()}, OnDisplayEnv(), log);
    const ::Window main = x.WaitForWindow("^Leafcraft 6\\.5$", 10000);
    ASSERT_NE(main, 0u) << x.WindowTree() << Contents(log);
    ASSERT_TRUE(WaitUntil(10000, [&] {
        return x.PublishedText(main).find("cut.G65") != std::string::npos;
    })) << x.PublishedText(main);
    const std::vector<int> g = Geometry(main);
    const auto click = [&](int dx, int dy) {
        return x.Run({"xdotool", "mousemove", std::to_string(g[0] + dx), std::to_string(g[1] + dy),
                      "click", "1"})
                   .exitCode == 0;
    };
    const auto clipboard = [&] {
        return x.Run({"xclip", "-selection", "clipboard", "-o", "-t", "UTF8_STRING"}, 5000).output;
    };
    // The toolbox's text tool, then a click on the page starts a story there.
    ASSERT_TRUE(click(66, 123));
    ASSERT_TRUE(click(575, 261));
    ASSERT_TRUE(x.Type("clip-7301 "));
    ASSERT_TRUE(x.Keys({"ctrl+a", "ctrl+c"}));
    std::string copied;
    EXPECT_TRUE(WaitUntil(5000, [&] { return (copied = clipboard()) == "clip-7301 "; }))
        << "the clipboard holds \"" << copied << "\"\n" << Contents(log);
    // Another text, cut: the clipboard holds it, not the copy before.
    ASSERT_TRUE(x.Type("cut-8402"));
    ASSERT_TRUE(x.Keys({"ctrl+a", "ctrl+x"}));
    EXPECT_TRUE(WaitUntil(5000, [&] { return (copied = clipboard()) == "cut-8402"; }))
        << "the clipboard holds \"" << copied << "\"\n" << Contents(log);
    // Pasted twice at the caret the cut left, and copied again.
    ASSERT_TRUE(x.Keys({"ctrl+v", "ctrl+v", "ctrl+a", "ctrl+c"}));
    EXPECT_TRUE(WaitUntil(5000, [&] { return (copied = clipboard()) == "cut-8402cut-8402"; }))
        << "the clipboard holds \"" << copied << "\"\n" << Contents(log);
}

}  // namespace
