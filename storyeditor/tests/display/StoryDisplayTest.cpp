// A story window of lc65k on a private X server (Xvfb), worked with keys only: a new story
// typed, selected and copied; another program (xclip) then reads the copied text from the
// display's clipboard, and text that program copies is pasted into the story. The window's
// frame (caption and border) as the server shows it.
#include "platform/base/tests/TestPaths.h"
#include "platform/win/tests/ProgramDisplayTest.h"
#include "platform/win/tests/XvfbSession.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lc::win::testing::CommandResult;
using lc::win::testing::RunCommand;
using lc::win::testing::WaitUntil;
using lc::win::testing::XvfbSession;

class StoryDisplayTest : public lc::win::testing::ProgramDisplayTest {
protected:
    // The display's clipboard as text, read by another program.
    std::string Clipboard() const
    {
        return x.Run({"xclip", "-o", "-selection", "clipboard"}, 5000).output;
    }

    // A publication of one page, made by lcpub, open in lc65k, and Edit Story with no text
    // selected: a window on a new story (titled "<name>:Untitled:1") takes the keys. The main
    // window.
    ::Window OpenNewStoryWindow(const std::string& name)
    {
        std::string why;
        EXPECT_TRUE(x.Start(&why)) << why;
        const fs::path pub = root / "files" / name;
        const CommandResult made = Lcpub("new 1\nsave " + pub.string() + "\nclose\n");
        EXPECT_EQ(made.exitCode, 0) << made.output << made.errors;
        program = x.Spawn({lc::testpaths::Program("lc65k"), pub.string()}, OnDisplayEnv(), log);
        const ::Window main = x.WaitForWindow("^Leafcraft 6\\.5$", 10000);
        if (main == 0 || !WaitUntil(10000, [&] {
                return x.PublishedText(main).find(name) != std::string::npos;
            })) {
            ADD_FAILURE() << x.WindowTree() << Log();
            return 0;
        }
        // The window's title: the publication, the story's (none yet) and the window's number.
        const std::string untitled = name + ":제목 없음:1\n";
        EXPECT_EQ(x.PublishedText(main).find(untitled), std::string::npos) << x.PublishedText(main);
        if (x.Run({"xdotool", "mousemove", "640", "500"}).exitCode != 0 || !x.Keys({"ctrl+e"}) ||
            !WaitUntil(10000, [&] { return x.PublishedText(main).find(untitled) != std::string::npos; })) {
            ADD_FAILURE() << "no story window\n" << x.PublishedText(main) << Log();
            return 0;
        }
        return main;
    }
};

// The screen as the server shows it: pixels 0xRRGGBB, row by row.
struct ScreenImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned long> pixels;
    [[nodiscard]] unsigned long At(int x0, int y0) const
    {
        return pixels[static_cast<std::size_t>(y0) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x0)];
    }
};

ScreenImage ReadScreen(const std::string& display)
{
    ScreenImage screen;
    Display* d = XOpenDisplay(display.c_str());
    if (!d)
        return screen;
    const ::Window root = DefaultRootWindow(d);
    XWindowAttributes attributes{};
    XGetWindowAttributes(d, root, &attributes);
    XImage* image = XGetImage(d, root, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image) {
        screen.width = attributes.width;
        screen.height = attributes.height;
        screen.pixels.reserve(static_cast<std::size_t>(screen.width * screen.height));
        for (int y0 = 0; y0 < screen.height; ++y0)
            for (int x0 = 0; x0 < screen.width; ++x0)
                screen.pixels.push_back(XGetPixel(image, x0, y0) & 0xFFFFFF);
        XDestroyImage(image);
    }
    XCloseDisplay(d);
    return screen;
}

constexpr unsigned long kCaptionColour = 0x000080;
constexpr unsigned long kCaptionTextColour = 0xFFFFFF;
constexpr unsigned long kFaceColour = 0xC0C0C0;

// The story window opens at the main window's left, below its menu bar and ruler, wider than
// any palette: its caption is the one caption-coloured run of 300 pixels or more that starts
// in the left sixth of the screen below the main window's own caption. Its title is drawn in
// the caption and a raised border of face colour frames it.
TEST_F(StoryDisplayTest, AStoryWindowShowsItsCaptionAndBorder)
{
    LC_SKIP_WITHOUT_XVFB();
    ASSERT_NE(OpenNewStoryWindow("frame.G65"), 0u);
    ScreenImage screen;
    int left = -1;
    int row = -1;
    const bool found = WaitUntil(5000, [&] {
        screen = ReadScreen(x.Display());
        for (int y0 = 40; y0 < screen.height && row < 0; ++y0) {
            for (int x0 = 0; x0 < screen.width / 6; ++x0) {
                if (screen.At(x0, y0) != kCaptionColour ||
                    (x0 > 0 && screen.At(x0 - 1, y0) == kCaptionColour))
                    continue;
                int end = x0;
                while (end < screen.width && screen.At(end, y0) == kCaptionColour)
                    ++end;
                if (end - x0 >= 300) {
                    left = x0;
                    row = y0;
                    break;
                }
            }
        }
        return row >= 0;
    });
    ASSERT_TRUE(found) << "no story window caption on the screen\n" << x.WindowTree() << Log();
    // The band's first rows run to the border; the title's pixels lie a few rows lower.
    int title = 0;
    for (int y0 = row; y0 < row + 18 && y0 < screen.height; ++y0)
        for (int x0 = left; x0 < left + 120; ++x0)
            title += screen.At(x0, y0) == kCaptionTextColour ? 1 : 0;
    EXPECT_GT(title, 20) << "the caption carries no title";
    EXPECT_EQ(screen.At(left - 2, row + 5), kFaceColour) << "no border left of the caption";
    EXPECT_EQ(screen.At(left + 20, row - 2), kFaceColour) << "no border above the caption";
}

TEST_F(StoryDisplayTest, TextCopiedInAStoryWindowIsOnTheDisplaysClipboard)
{
    LC_SKIP_WITHOUT_XVFB();
    // What is typed in a new story's window, selected whole and copied, another program reads.
    ASSERT_NE(OpenNewStoryWindow("story.G65"), 0u);
    ASSERT_TRUE(x.Type("Hello story"));
    ASSERT_TRUE(x.Keys({"ctrl+a", "ctrl+c"}));
    std::string copied;
    EXPECT_TRUE(WaitUntil(5000, [&] {
        copied = Clipboard();
        return copied == "Hello story";
    })) << "the clipboard holds \"" << copied << "\"\n" << x.WindowTree() << Log();
}

// Text another program (xclip) put on the display's clipboard goes into the story window at
// the caret with Paste, its line break a paragraph mark; the story copied again reads it back.
TEST_F(StoryDisplayTest, AnotherProgramsTextIsPastedIntoAStoryWindow)
{
    LC_SKIP_WITHOUT_XVFB();
    ASSERT_NE(OpenNewStoryWindow("paste.G65"), 0u);
    ASSERT_TRUE(x.Type("abc"));
    // xclip keeps the clipboard in the background until another program takes it.
    const fs::path theirs = root / "theirs.txt";
    std::ofstream(theirs) << "XYZ\nnext";
    ASSERT_EQ(x.Run({"sh", "-c", "xclip -selection clipboard < '" + theirs.string() + "' >/dev/null 2>&1"}).exitCode, 0);
    ASSERT_TRUE(WaitUntil(5000, [&] { return Clipboard() == "XYZ\nnext"; }));
    ASSERT_TRUE(x.Keys({"ctrl+v"}));
    ASSERT_TRUE(x.Type("!"));
    ASSERT_TRUE(x.Keys({"ctrl+a", "ctrl+c"}));
    std::string copied;
    EXPECT_TRUE(WaitUntil(5000, [&] {
        copied = Clipboard();
        return copied == "abcXYZ\nnext!";
    })) << "the clipboard holds \"" << copied << "\"\n" << Log();
}

}  // namespace
