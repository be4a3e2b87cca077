// Text selected with the text tool in a text block of lc65k's layout view, on a private X
// server (Xvfb), worked with xdotool: Type > annotation opens dialog 118, the text typed there
// and OK annotate the selected characters, and the saved publication holds the run; a marker
// put in at the caret is expanded into its text by the same menu.
#include "platform/base/tests/TestPaths.h"
#include "platform/win/tests/ProgramDisplayTest.h"
#include "platform/win/tests/XvfbSession.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lc::win::testing::CommandResult;
using lc::win::testing::RunCommand;
using lc::win::testing::WaitUntil;

constexpr const char* kAnnotationTitle = "^덧말 넣기$";
constexpr const char* kMarkerTitle = "^주석 표시 넣기$";

class LayoutAnnotationDisplayTest : public lc::win::testing::ProgramDisplayTest {
protected:
    bool ClickAt(::Window window, int x0, int y0) const
    {
        return x.Run({"xdotool", "mousemove", "--window", std::to_string(window),
                      std::to_string(x0), std::to_string(y0), "click", "1"})
                   .exitCode == 0;
    }
    // The first range-attribute run of the saved file, as lcstore dumps its first 16 bytes.
    std::vector<std::string> SavedRuns(const fs::path& pub) const
    {
        std::vector<std::string> rows;
        const CommandResult lists =
            RunCommand({lc::testpaths::Program("lcstore"), "lists", pub.string()}, {}, 10000);
        std::istringstream in(lists.output);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string id, type, size;
            if (!(fields >> id >> type >> size) || type != "50" || size != "64")
                continue;
            for (int index = 0; index < 3; ++index) {
                const CommandResult dump = RunCommand(
                    {lc::testpaths::Program("lcstore"), "dump", pub.string(), id,
                     std::to_string(index)},
                    {}, 10000);
                const std::size_t at = dump.output.find("\n0000  ");
                if (at != std::string::npos)
                    rows.push_back(dump.output.substr(at + 7, 47));
            }
        }
        return rows;
    }
    // The characters of the saved file's story (the one list of one-byte records of type 13).
    std::string SavedText(const fs::path& pub) const
    {
        const CommandResult lists =
            RunCommand({lc::testpaths::Program("lcstore"), "lists", pub.string()}, {}, 10000);
        std::istringstream in(lists.output);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string id, type, size;
            int count = 0;
            if (!(fields >> id >> type >> size >> count) || type != "13" || size != "1")
                continue;
            std::string text;
            for (int index = 0; index < count; ++index) {
                const CommandResult dump = RunCommand(
                    {lc::testpaths::Program("lcstore"), "dump", pub.string(), id,
                     std::to_string(index)},
                    {}, 10000);
                const std::size_t at = dump.output.find("\n0000  ");
                if (at != std::string::npos)
                    text += static_cast<char>(std::stoi(dump.output.substr(at + 7, 2), nullptr, 16));
            }
            return text;
        }
        return "(no story text)";
    }
};

TEST_F(LayoutAnnotationDisplayTest, TextSelectedInTheLayoutIsAnnotatedThroughTheTypeMenu)
{
    LC_SKIP_WITHOUT_XVFB();
    std::string why;
    ASSERT_TRUE(x.Start(&why)) << why;
    const fs::path text = root / "files" / "story.txt";
    std::ofstream(text) << "alpha beta gamma delta epsilon zeta eta theta iota kappa.\n";
    const fs::path pub = root / "files" / "annotated.G65";
    const CommandResult made =
        Lcpub("new 1\nplace " + text.string() + "\nsaveas " + pub.string() + "\nclose\n");
    ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;
    program = x.Spawn({lc::testpaths::Program("lc65k"), pub.string()}, OnDisplayEnv(), log);
    const ::Window main = x.WaitForWindow("^Leafcraft 6\\.5$", 10000);
    ASSERT_NE(main, 0u) << x.WindowTree() << Log();
    ASSERT_TRUE(WaitUntil(10000, [&] {
        return x.PublishedText(main).find("annotated.G65") != std::string::npos;
    })) << x.PublishedText(main) << Log();

    // Window > Tile, the toolbox's text tool, a click into the block's first line and five
    // Shift+Right.
    ASSERT_TRUE(x.Keys({"alt+w", "t"}));
    // (Points of the main X window: the toolbox's text button; the block's first line.)
    ASSERT_TRUE(ClickAt(main, 73, 131));
    ASSERT_TRUE(ClickAt(main, 760, 203));
    ASSERT_TRUE(x.Keys({"shift+Right", "shift+Right", "shift+Right", "shift+Right", "shift+Right"}));
    static_cast<void>(x.Screenshot((fs::temp_directory_path() / "lc65k_layout_selection.png").string(), main));

    ASSERT_TRUE(x.Keys({"alt+t", "m", "r"}));
    const ::Window dialog = x.WaitForWindow(kAnnotationTitle, 10000);
    ASSERT_NE(dialog, 0u) << "the annotation dialog did not show\n" << x.WindowTree() << Log();
    ASSERT_TRUE(x.Type("ruby"));
    ASSERT_TRUE(x.Keys({"Return"}));
    ASSERT_TRUE(WaitUntil(10000, [&] { return x.WaitForWindow(kAnnotationTitle, 100) == 0; }))
        << x.WindowTree() << Log();
    // Saved, and the program ended (Ctrl+Q), so that the file can be read.
    ASSERT_TRUE(x.Keys({"ctrl+s"}));
    ASSERT_TRUE(x.Keys({"ctrl+q"}));
    ASSERT_EQ(lc::win::testing::WaitForExit(program, 10000), 0) << x.WindowTree() << Log();
    program = -1;

    std::vector<std::string> runs;
    EXPECT_TRUE(WaitUntil(10000, [&] {
        runs = SavedRuns(pub);
        for (const std::string& row : runs)
            if (row.rfind("05 00 01 00 04 00 72 75 62 79", 0) == 0)
                return true;
        return false;
    })) << "no run of five characters annotated \"ruby\" in the saved file\n"
        << ::testing::PrintToString(runs) << Log();
}

// Type > marker at the caret puts a marker with its text in; with the story selected (Ctrl+A)
// Type > markers into text puts that text in its place, and the saved story holds it.
TEST_F(LayoutAnnotationDisplayTest, AMarkerInTheLayoutIsExpandedIntoItsText)
{
    LC_SKIP_WITHOUT_XVFB();
    std::string why;
    ASSERT_TRUE(x.Start(&why)) << why;
    const fs::path text = root / "files" / "short.txt";
    std::ofstream(text) << "ab cd.\n";
    const fs::path pub = root / "files" / "expanded.G65";
    const CommandResult made =
        Lcpub("new 1\nplace " + text.string() + "\nsaveas " + pub.string() + "\nclose\n");
    ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;
    program = x.Spawn({lc::testpaths::Program("lc65k"), pub.string()}, OnDisplayEnv(), log);
    const ::Window main = x.WaitForWindow("^Leafcraft 6\\.5$", 10000);
    ASSERT_NE(main, 0u) << x.WindowTree() << Log();
    ASSERT_TRUE(WaitUntil(10000, [&] {
        return x.PublishedText(main).find("expanded.G65") != std::string::npos;
    })) << x.PublishedText(main) << Log();

    ASSERT_TRUE(x.Keys({"alt+w", "t"}));
    ASSERT_TRUE(ClickAt(main, 73, 131));
    ASSERT_TRUE(ClickAt(main, 760, 203));
    ASSERT_TRUE(x.Keys({"alt+t", "m", "n"}));
    const ::Window dialog = x.WaitForWindow(kMarkerTitle, 10000);
    ASSERT_NE(dialog, 0u) << "the marker dialog did not show\n" << x.WindowTree() << Log();
    ASSERT_TRUE(x.Type("note"));
    ASSERT_TRUE(x.Keys({"Return"}));
    ASSERT_TRUE(WaitUntil(10000, [&] { return x.WaitForWindow(kMarkerTitle, 100) == 0; }))
        << x.WindowTree() << Log();
    ASSERT_TRUE(x.Keys({"ctrl+a"}));
    ASSERT_TRUE(x.Keys({"alt+t", "m", "x"}));
    static_cast<void>(x.Screenshot((fs::temp_directory_path() / "lc65k_markers_expanded.png").string(), main));
    ASSERT_TRUE(x.Keys({"ctrl+s"}));
    ASSERT_TRUE(x.Keys({"ctrl+q"}));
    ASSERT_EQ(lc::win::testing::WaitForExit(program, 10000), 0) << x.WindowTree() << Log();
    program = -1;

    const std::string saved = SavedText(pub);
    EXPECT_NE(saved.find("note"), std::string::npos) << saved << Log();
    EXPECT_EQ(saved.find('\x14'), std::string::npos) << "a marker is left" << Log();
    EXPECT_EQ(saved.size(), std::string("ab cd.\r").size() + 4) << saved;
}

}  // namespace
