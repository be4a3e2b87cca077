// File > Place in lc65k on a private X server, driven with xdotool only: the place dialog
// opened from the File menu's keys, the file's path typed into it, and a click of the loaded
// text cursor inside an empty frame; the saved publication's frame holds the story.
#include "platform/base/tests/TestPaths.h"
#include "platform/win/tests/ProgramDisplayTest.h"
#include "platform/win/tests/XvfbSession.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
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
using lc::win::testing::XvfbSession;

std::string Contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class PlaceDisplayTest : public lc::win::testing::ProgramDisplayTest {
protected:
    bool PointAt(int px, int py) const
    {
        return x.Run({"xdotool", "mousemove", std::to_string(px), std::to_string(py)}).exitCode == 0;
    }
    // lcstore's lines for `args` on the publication.
    std::string Store(const std::vector<std::string>& args) const
    {
        std::vector<std::string> argv = {lc::testpaths::Program("lcstore")};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunCommand(argv, {}, 20000).output;
    }
    // The frame's content key as lcstore dumps it (bytes 246-249 of the page list's first
    // record, the frame), "" when the dump has no such line.
    std::string FrameContentKey(const fs::path& pub) const
    {
        std::istringstream lists(Store({"lists", pub.string()}));
        std::string line;
        while (std::getline(lists, line)) {
            std::istringstream row(line);
            int id = 0, type = 0, size = 0, count = 0;
            if (!(row >> id >> type >> size >> count) || type != 25 || size != 258 || count < 1)
                continue;
            const std::string dump = Store({"dump", pub.string(), std::to_string(id), "0"});
            if (dump.find("\n0000  04 ") == std::string::npos)
                continue;   // not the list whose first record is the box
            const std::size_t at = dump.find("\n00F0  ");
            return at == std::string::npos ? std::string() : dump.substr(at + 7 + 18, 11);
        }
        return {};
    }
};

TEST_F(PlaceDisplayTest, AClickInsideAnEmptyFramePutsThePlacedStoryIntoIt)
{
    LC_SKIP_WITHOUT_XVFB();
    std::string why;
    ASSERT_TRUE(x.Start(&why)) << why;
    const fs::path pub = root / "frame.G65";
    const fs::path script = root / "lcpub.script";
    // An empty frame over the middle of the page.
    std::ofstream(script) << "new 1\nshape box 50 150 500 400 frame\nsave " << pub.string()
                          << "\nclose\n";
    const CommandResult made = RunCommand({lc::testpaths::Program("lcpub"), "--defaults",
                                           (root / "lcpub").string(), "run", script.string()},
                                          {}, 20000);
    ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;
    ASSERT_EQ(FrameContentKey(pub), "FF FF FF FF") << "the frame starts empty";
    const fs::path text = root / "story.txt";
    std::ofstream(text) << "Placed into the frame, marked frametoken-5521.\n";

    program = x.Spawn({lc::testpaths::Program("lc65k"), pub.string()}, OnDisplayEnv(), log);
    const unsigned long main = x.WaitForWindow("^Leafcraft 6\\.5$", 10000);
    ASSERT_NE(main, 0u) << x.WindowTree() << Contents(log);
    ASSERT_TRUE(WaitUntil(10000, [&] {
        return x.PublishedText(main).find("frame.G65") != std::string::npos;
    })) << x.PublishedText(main);
    const std::vector<int> g = Geometry(main);
    const int midX = g[0] + g[2] / 2 - 40;
    const int midY = g[1] + g[3] / 2 - 40;

    // File > Place (the File menu's L), the path typed into the dialog.
    ASSERT_TRUE(PointAt(midX, midY));
    ASSERT_TRUE(x.Keys({"alt+f", "l"}));
    const unsigned long dialog = x.WaitForWindow("^가져오기$", 10000);
    ASSERT_NE(dialog, 0u) << "no place dialog\n" << x.WindowTree() << Contents(log);
    // Keys go to the window under the pointer.
    const std::vector<int> d = Geometry(dialog);
    ASSERT_TRUE(PointAt(d[0] + d[2] / 2, d[1] + d[3] / 2));
    ASSERT_TRUE(x.Type(text.string()));
    ASSERT_TRUE(x.Keys({"Return"}));
    ASSERT_TRUE(WaitUntil(10000, [&] {
        return x.Run({"xdotool", "search", "--name", "^가져오기$"}).output.empty();
    })) << x.WindowTree();

    // The loaded cursor clicked on the page's middle, inside the frame; then File > Save.
    ASSERT_TRUE(PointAt(midX, midY));
    ASSERT_EQ(x.Run({"xdotool", "click", "1"}).exitCode, 0);
    // Quit, answering the save question (a second window of the program's title) with its
    // default: save.
    ASSERT_TRUE(x.Keys({"ctrl+q"}));
    unsigned long question = 0;
    WaitUntil(10000, [&] {
        std::istringstream ids(
            x.Run({"xdotool", "search", "--name", "^Leafcraft 6\\.5$"}).output);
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
    const std::string key = FrameContentKey(pub);
    EXPECT_FALSE(key.empty());
    EXPECT_NE(key, "FF FF FF FF") << "the frame holds no content after the click";
    EXPECT_NE(Contents(pub).find("frametoken-5521"), std::string::npos);
}

}  // namespace
