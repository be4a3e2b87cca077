// lc65k and another program of a private X server (Xvfb) sharing the clipboard: text that
// xclip holds is pasted by Edit > Paste's key as a new text block and saved with the
// publication, and copied back out as text.
#include "platform/base/tests/TestPaths.h"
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

class ClipboardDisplay : public lc::win::testing::ProgramDisplayTest {};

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
        x.Spawn({"xclip", "-i", "-selection", "clipboard", "-quiet", "-t", "image/png",
                 lc::testpaths::SourcePath("platform/image/fuzz/corpus/rgb.png")});
    ASSERT_GT(holder, 0);
    ASSERT_TRUE(WaitUntil(5000, [&] {
        return x.Run({"xclip", "-selection", "clipboard", "-o", "-t", "TARGETS"}).output.find(
                   "image/png") != std::string::npos;
    }));

    program = x.Spawn({lc::testpaths::Program("lc65k"), pub.string()}, OnDisplayEnv(), log);
    const ::Window main = x.WaitForWindow("^Leafcraft 6\\.5$", 10000);
    ASSERT_NE(main, 0u) << x.WindowTree() << Contents(log);
    ASSERT_TRUE(WaitUntil(10000, [&] {
        return x.PublishedText(main).find("picture.G65") != std::string::npos;
    })) << x.PublishedText(main);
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
