// Files dragged from another program onto lc65k by the display's drag and drop (XDND), on a
// private X server: the text file is placed at the drop point and saved with the publication.
#include "platform/base/tests/TestPaths.h"
#include "platform/win/tests/XdndDragSource.h"
#include "platform/win/tests/ProgramDisplayTest.h"
#include "platform/win/tests/XvfbSession.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using lc::win::testing::CommandResult;
using lc::win::testing::DragSource;
using lc::win::testing::RunCommand;
using lc::win::testing::WaitUntil;
using lc::win::testing::XvfbSession;

std::string Contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DropDisplayTest : public lc::win::testing::ProgramDisplayTest {
protected:
};

TEST_F(DropDisplayTest, ADroppedTextFileIsPlacedAndSaved)
{
    LC_SKIP_WITHOUT_XVFB();
    std::string why;
    ASSERT_TRUE(x.Start(&why)) << why;
    const fs::path pub = root / "drop.G65";
    const CommandResult made = Lcpub("new 1\nsave " + pub.string() + "\nclose\n");
    ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;
    const fs::path text = root / "GPL-3.txt";
    std::ofstream(text) << "Dropped text for the page, marked droptoken-4711.\n";

    std::vector<std::string> env = OnDisplayEnv();
    program = x.Spawn({lc::testpaths::Program("lc65k"), pub.string()}, env, log);
    const ::Window main = x.WaitForWindow("^Leafcraft 6\\.5$", 10000);
    ASSERT_NE(main, 0u) << x.WindowTree() << Contents(log);
    ASSERT_TRUE(WaitUntil(10000, [&] {
        return x.PublishedText(main).find("drop.G65") != std::string::npos;
    })) << x.PublishedText(main);

    // Dropped a little left of the middle of the main window, on the page.
    const std::vector<int> g = Geometry(main);
    DragSource source(x.Display());
    ASSERT_TRUE(source.Ok());
    source.Drag(main, g[0] + g[2] / 2 - 40, g[1] + g[3] / 2 - 40,
                "file://" + text.string() + "\r\nhttp://example.org/\r\n");
    EXPECT_TRUE(source.accepted);
    EXPECT_TRUE(source.finishedAccepted) << Contents(log);

    // File > Save by its key: the placed story is in the file.
    ASSERT_EQ(x.Run({"xdotool", "mousemove", std::to_string(g[0] + g[2] / 2),
                     std::to_string(g[1] + g[3] / 2)})
                  .exitCode,
              0);
    ASSERT_TRUE(x.Keys({"ctrl+s"}));
    EXPECT_TRUE(WaitUntil(10000, [&] {
        return Contents(pub).find("droptoken-4711") != std::string::npos;
    })) << Contents(log);
}

// A picture dropped with a text file: the picture goes to the drop point and the text file after
// it is placed too (the picture once ended the drop, unplaced text and all).
TEST_F(DropDisplayTest, ADroppedPictureDoesNotEndTheDrop)
{
    LC_SKIP_WITHOUT_XVFB();
    std::string why;
    ASSERT_TRUE(x.Start(&why)) << why;
    const fs::path pub = root / "drop2.G65";
    const CommandResult made = Lcpub("new 1\nsave " + pub.string() + "\nclose\n");
    ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;
    const fs::path text = root / "after.txt";
    std::ofstream(text) << "Dropped after a picture, droptoken-8128.\n";
    const std::string png = lc::testpaths::SourcePath("platform/image/fuzz/corpus/rgb.png");

    program = x.Spawn({lc::testpaths::Program("lc65k"), pub.string()}, OnDisplayEnv(), log);
    const ::Window main = x.WaitForWindow("^Leafcraft 6\\.5$", 10000);
    ASSERT_NE(main, 0u) << x.WindowTree() << Contents(log);
    ASSERT_TRUE(WaitUntil(10000, [&] {
        return x.PublishedText(main).find("drop2.G65") != std::string::npos;
    })) << x.PublishedText(main);
    const std::vector<int> g = Geometry(main);
    DragSource source(x.Display());
    ASSERT_TRUE(source.Ok());
    source.Drag(main, g[0] + g[2] / 2 - 40, g[1] + g[3] / 2 - 40,
                "file://" + png + "\r\nfile://" + text.string() + "\r\n");
    EXPECT_TRUE(source.finishedAccepted) << Contents(log);
    ASSERT_EQ(x.Run({"xdotool", "mousemove", std::to_string(g[0] + g[2] / 2),
                     std::to_string(g[1] + g[3] / 2)})
                  .exitCode,
              0);
    ASSERT_TRUE(x.Keys({"ctrl+s"}));
    EXPECT_TRUE(WaitUntil(10000, [&] {
        return Contents(pub).find("droptoken-8128") != std::string::npos;
    })) << Contents(log);
    ::kill(program, SIGTERM);
    lc::win::testing::WaitForExit(program, 5000);
    program = 0;
    const std::string listed = Lcpub("open " + pub.string() + "\nlist\n").output;
    EXPECT_NE(listed.find("2 objects"), std::string::npos) << listed;
}

}  // namespace
