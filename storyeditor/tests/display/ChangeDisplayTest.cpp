// The change window of lc65k on a private X server, driven with xdotool as a person would:
// Utilities > Change, "cat" typed, the attribute dialog given a size for the changed text,
// Change All; the text stays and the publication saved holds the three words at that size.
// And the spelling window's Add: a word typed, the add-word dialog's dictionary of words as
// typed chosen, the word in the user dictionary file.
#include "platform/base/tests/TestPaths.h"
#include "platform/win/tests/ProgramDisplayTest.h"
#include "platform/win/tests/XvfbSession.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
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

class ChangeDisplayTest : public lc::win::testing::ProgramDisplayTest {
protected:
    bool PointAt(unsigned long window) const
    {
        const std::string shell =
            x.Run({"xdotool", "getwindowgeometry", "--shell", std::to_string(window)}).output;
        std::vector<int> g;
        for (const char* name : {"X=", "Y=", "WIDTH=", "HEIGHT="}) {
            const std::size_t at = shell.find(name);
            g.push_back(at == std::string::npos ? 0 : std::atoi(shell.c_str() + at + std::strlen(name)));
        }
        return x.Run({"xdotool", "mousemove", std::to_string(g[0] + g[2] / 2),
                      std::to_string(g[1] + g[3] / 2)})
                   .exitCode == 0;
    }
    // lcstore's dump of every record of the list of record type `type` (empty when none).
    std::string DumpList(const fs::path& pub, int type) const
    {
        const std::string lcstore = lc::testpaths::Program("lcstore");
        const CommandResult lists = RunCommand({lcstore, "lists", pub.string()}, {}, 20000);
        std::istringstream lines(lists.output);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string id;
            int listType = 0, size = 0, count = 0;
            if (!(fields >> id >> listType >> size >> count) || listType != type)
                continue;
            std::string out;
            for (int i = 0; i < count; ++i)
                out += RunCommand({lcstore, "dump", pub.string(), id, std::to_string(i)}, {}, 20000)
                           .output;
            return out;
        }
        return {};
    }

    // The type runs (TypeSpec records) of the publication whose size word is `tenths`.
    int RunsOfSize(const fs::path& pub, unsigned tenths) const
    {
        char want[16];
        std::snprintf(want, sizeof want, "%02X %02X", tenths & 0xFF, tenths >> 8);
        std::istringstream lines(DumpList(pub, kTypeRunList));
        std::string line;
        int runs = 0;
        while (std::getline(lines, line))
            if (line.rfind("0000  ", 0) == 0 && line.compare(18, 5, want) == 0)
                ++runs;
        return runs;
    }

    static constexpr int kTypeRunList = 28;
};

TEST_F(ChangeDisplayTest, ChangeAllWithASizeKeepsTheTextAndSetsTheSize)
{
    LC_SKIP_WITHOUT_XVFB();
    std::string why;
    ASSERT_TRUE(x.Start(&why)) << why;
    const fs::path pub = root / "cats.G65";
    const fs::path text = root / "cats.txt";
    std::ofstream(text, std::ios::binary) << "The cat sat on the mat. A CAT and a Cat.\r\n";
    const CommandResult made =
        Lcpub("new 1\nplace " + text.string() + "\nsaveas " + pub.string() + "\nclose\n");
    ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;
    // No type run of 18 points before; the story's text as placed.
    EXPECT_EQ(RunsOfSize(pub, 180), 0);
    ASSERT_NE(Contents(pub).find("A CAT and a Cat."), std::string::npos);

    const std::vector<std::string> env = OnDisplayEnv();
    program = x.Spawn({lc::testpaths::Program("lc65k"), pub.string()}, env, log);
    const unsigned long main = x.WaitForWindow("^Leafcraft 6\\.5$", 10000);
    ASSERT_NE(main, 0u) << x.WindowTree() << Contents(log);
    ASSERT_TRUE(WaitUntil(10000, [&] {
        return x.PublishedText(main).find("cats.G65") != std::string::npos;
    })) << x.PublishedText(main);

    // Window > Tile lays the publication over the main window; a click on the text block,
    // Ctrl+E opens its story in a story window; then Utilities > Change by its keys.
    ASSERT_TRUE(PointAt(main));
    ASSERT_TRUE(x.Keys({"alt+w", "t"}));
    usleep(500000);
    // The story's line on the tiled page (the main window lies at the screen's corner).
    ASSERT_EQ(x.Run({"xdotool", "mousemove", "825", "203", "click", "1"}).exitCode, 0);
    usleep(300000);
    ASSERT_TRUE(x.Keys({"ctrl+e"}));
    usleep(800000);
    ASSERT_TRUE(x.Keys({"alt+u", "c"}));
    const unsigned long change = x.WaitForWindow("^바꾸기$", 10000);
    ASSERT_NE(change, 0u) << "the change window did not show\n" << x.WindowTree() << Contents(log);
    ASSERT_TRUE(PointAt(change));
    ASSERT_TRUE(x.Type("cat"));
    // The attribute dialog: Tab to the change column's size, 18, Enter (OK).
    ASSERT_TRUE(x.Keys({"alt+r"}));
    const unsigned long attrs = x.WaitForWindow("^서식 바꾸기$", 10000);
    ASSERT_NE(attrs, 0u) << "the attribute dialog did not show\n" << x.WindowTree() << Contents(log);
    ASSERT_TRUE(PointAt(attrs));
    ASSERT_TRUE(x.Keys({"Tab", "Tab", "Tab"}));
    ASSERT_TRUE(x.Type("18"));
    ASSERT_TRUE(x.Keys({"Return"}));
    ASSERT_TRUE(WaitUntil(10000, [&] {
        return x.PublishedText(change).find("서식 조건이 있습니다.") != std::string::npos;
    })) << x.PublishedText(change) << x.WindowTree();
    // Change All (Alt+A): three changes, the text as it was.
    ASSERT_TRUE(PointAt(change));
    ASSERT_TRUE(x.Keys({"alt+a"}));
    ASSERT_TRUE(WaitUntil(10000, [&] {
        return x.PublishedText(change).find("3곳을 바꾸었습니다.") != std::string::npos;
    })) << x.PublishedText(change) << Contents(log);
    // Closed with Esc; File > Save by its key.
    ASSERT_TRUE(x.Keys({"Escape"}));
    ASSERT_TRUE(PointAt(main));
    const auto saved = fs::last_write_time(pub);
    ASSERT_TRUE(x.Keys({"ctrl+s"}));
    ASSERT_TRUE(WaitUntil(10000, [&] { return fs::last_write_time(pub) != saved; }))
        << Contents(log);
    // The program ended (the file is saved) before lcstore reads it.
    kill(program, SIGKILL);
    lc::win::testing::WaitForExit(program, 3000);
    program = -1;
    // The three words set in 18 points, each a run of its own; the text as it was.
    EXPECT_EQ(RunsOfSize(pub, 180), 3) << DumpList(pub, kTypeRunList);
    EXPECT_NE(Contents(pub).find("The cat sat on the mat. A CAT and a Cat."), std::string::npos);
}

TEST_F(ChangeDisplayTest, TheSpellingWindowsAddPutsTheWordIntoTheUserDictionary)
{
    LC_SKIP_WITHOUT_XVFB();
    std::string why;
    ASSERT_TRUE(x.Start(&why)) << why;
    const fs::path pub = root / "zorb.G65";
    const fs::path text = root / "zorb.txt";
    std::ofstream(text, std::ios::binary) << "Zorblax sat on the mat.\r\n";
    const CommandResult made =
        Lcpub("new 1\nplace " + text.string() + "\nsaveas " + pub.string() + "\nclose\n");
    ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;

    const std::vector<std::string> env = OnDisplayEnv();
    program = x.Spawn({lc::testpaths::Program("lc65k"), pub.string()}, env, log);
    const unsigned long main = x.WaitForWindow("^Leafcraft 6\\.5$", 10000);
    ASSERT_NE(main, 0u) << x.WindowTree() << Contents(log);
    ASSERT_TRUE(WaitUntil(10000, [&] {
        return x.PublishedText(main).find("zorb.G65") != std::string::npos;
    })) << x.PublishedText(main);
    // The story in its window (Window > Tile, a click on the text block, Ctrl+E), then
    // Utilities > Spelling by its keys.
    ASSERT_TRUE(PointAt(main));
    ASSERT_TRUE(x.Keys({"alt+w", "t"}));
    usleep(500000);
    ASSERT_EQ(x.Run({"xdotool", "mousemove", "825", "203", "click", "1"}).exitCode, 0);
    usleep(300000);
    ASSERT_TRUE(x.Keys({"ctrl+e"}));
    usleep(800000);
    ASSERT_TRUE(x.Keys({"alt+u", "s"}));
    const unsigned long spelling = x.WaitForWindow("^맞춤법 검사$", 10000);
    ASSERT_NE(spelling, 0u) << "the spelling window did not show\n" << x.WindowTree() << Contents(log);
    ASSERT_TRUE(PointAt(spelling));
    // The window's first button starts the walk; the suggestions are listed by a check box.
    const std::string items = x.PublishedText(spelling);
    EXPECT_NE(items.find("시작(&S)"), std::string::npos) << items;
    EXPECT_NE(items.find("추천 단어 표시(&G)"), std::string::npos) << items;
    ASSERT_TRUE(x.Type("Zorblax"));
    // Add (Alt+D): the dialog on the word typed; its dictionary of words as typed (Alt+E),
    // Enter (Add).
    ASSERT_TRUE(x.Keys({"alt+d"}));
    const unsigned long add = x.WaitForWindow("^단어 추가$", 10000);
    ASSERT_NE(add, 0u) << "the add-word dialog did not show\n" << x.WindowTree() << Contents(log);
    ASSERT_TRUE(PointAt(add));
    EXPECT_NE(x.PublishedText(add).find("Zorblax"), std::string::npos) << x.PublishedText(add);
    ASSERT_TRUE(x.Keys({"alt+e", "Return"}));
    const fs::path dictionary = root / "config" / "lc65k" / "userdict" / "ko_KR.txt";
    ASSERT_TRUE(WaitUntil(10000, [&] { return Contents(dictionary) == "Zorblax\n"; }))
        << "the user dictionary holds \"" << Contents(dictionary) << "\"\n" << x.WindowTree()
        << Contents(log);
}

}  // namespace
