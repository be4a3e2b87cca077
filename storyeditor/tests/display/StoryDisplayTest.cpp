// A story window of lc65k on a private X server (Xvfb), worked with keys only: a new story
// typed, selected and copied; another program (xclip) then reads the copied text from the
// display's clipboard, and text that program copies is pasted into the story.
#include "platform/base/tests/TestPaths.h"
#include "platform/win/tests/ProgramDisplayTest.h"
#include "platform/win/tests/XvfbSession.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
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
    // selected: a window on a new story (titled "Untitled") takes the keys. The main window.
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
        const std::string untitled = "\n제목 없음\n";
        EXPECT_EQ(x.PublishedText(main).find(untitled), std::string::npos) << x.PublishedText(main);
        if (x.Run({"xdotool", "mousemove", "640", "500"}).exitCode != 0 || !x.Keys({"ctrl+e"}) ||
            !WaitUntil(10000, [&] { return x.PublishedText(main).find(untitled) != std::string::npos; })) {
            ADD_FAILURE() << "no story window\n" << x.PublishedText(main) << Log();
            return 0;
        }
        return main;
    }
};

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
