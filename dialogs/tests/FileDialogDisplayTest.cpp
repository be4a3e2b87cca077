// File > Save as and File > Open of lc65k as a person works them on a private X server
// (Xvfb), with keys only: Save as "brochure" writes brochure.G65 beside the publication, and
// the open dialog lists the folder, a row of it chosen with the arrows, and opens it. And the
// same two dialogs answered by lcdrive's "answer file", headless. The saved publication's
// window takes its new name.
#include "platform/base/tests/TestPaths.h"
#include "platform/win/tests/ProgramDisplayTest.h"
#include "platform/win/tests/XvfbSession.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lc::win::testing::CommandResult;
using lc::win::testing::RunCommand;
using lc::win::testing::WaitUntil;
using lc::win::testing::XvfbSession;

int Count(const std::string& text, const std::string& needle)
{
    int count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

class FileDialogDisplayTest : public lc::win::testing::ProgramDisplayTest {
protected:
    // A publication of one page saved by lcpub.
    void MakePublication(const fs::path& pub)
    {
        const CommandResult made = Lcpub("new 1\nsave " + pub.string() + "\nclose\n");
        ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;
    }

    // lcdrive running `script` headless, with the publication `pub` named on the command line.
    CommandResult DriveHeadless(const std::string& script, const fs::path& pub) const
    {
        const fs::path file = root / "drive.script";
        std::ofstream(file) << script;
        std::vector<std::string> env = Env();
        env.emplace_back("DISPLAY=");
        return RunCommand({lc::testpaths::Program("lcdrive"), file.string(), "--", pub.string()},
                          env, 30000);
    }

    // ---- On the display ----
    bool WaitForText(::Window window, const std::string& needle, int timeoutMs) const
    {
        return WaitUntil(timeoutMs, [&] { return x.PublishedText(window).find(needle) != std::string::npos; });
    }
    bool WaitGone(const std::string& title, int timeoutMs) const
    {
        return WaitUntil(timeoutMs, [&] { return x.WaitForWindow(title, 100) == 0; });
    }
};

TEST_F(FileDialogDisplayTest, SaveAsWritesTheTypedNameAndOpenListsTheFolderAndOpensIt)
{
    LC_SKIP_WITHOUT_XVFB();
    std::string why;
    ASSERT_TRUE(x.Start(&why)) << why;
    const fs::path files = root / "files";
    MakePublication(files / "start.G65");
    ASSERT_FALSE(HasFatalFailure());

    std::vector<std::string> env = Env();
    env.emplace_back("LC65K_HEADLESS=");
    program = x.Spawn({lc::testpaths::Program("lc65k"), (files / "start.G65").string()}, env, log);
    const ::Window main = x.WaitForWindow("^Leafcraft 6\\.5$", 10000);
    ASSERT_NE(main, 0u) << x.WindowTree() << Log();
    ASSERT_TRUE(WaitForText(main, "start.G65", 10000)) << x.PublishedText(main) << Log();

    // File > Save as: the dialog is titled with the publication's name; its field holds the
    // file's path, selected, so typing replaces it.
    ASSERT_TRUE(PointAt(main));
    ASSERT_TRUE(x.Keys({"F10", "a"}));
    const ::Window save = x.WaitForWindow("start\\.G65.*다른 이름으로 저장", 10000);
    ASSERT_NE(save, 0u) << "Save as did not show\n" << x.WindowTree() << Log();
    ASSERT_TRUE(PointAt(save));
    ASSERT_TRUE(x.Type("brochure"));
    ASSERT_TRUE(x.Keys({"Return"}));
    ASSERT_TRUE(WaitUntil(10000, [&] { return fs::exists(files / "brochure.G65"); }))
        << x.WindowTree() << Log();

    // File > Open: Shift+Tab from the name field reaches the folder's list, whose rows are
    // "..", brochure.G65 and start.G65; the third row chosen with Down fills the field, and
    // Return opens it beside the publication now saved as brochure.G65, its window so titled.
    ASSERT_TRUE(PointAt(main));
    ASSERT_TRUE(x.Keys({"F10", "o"}));
    const ::Window open = x.WaitForWindow("^출판물 열기$", 10000);
    ASSERT_NE(open, 0u) << "Open did not show\n" << x.WindowTree() << Log();
    ASSERT_TRUE(WaitForText(open, files.string(), 5000)) << x.PublishedText(open);
    ASSERT_TRUE(PointAt(open));
    ASSERT_TRUE(x.Keys({"shift+Tab", "Down", "Down", "Down"}));
    ASSERT_TRUE(WaitForText(open, "start.G65", 5000)) << x.PublishedText(open);
    ASSERT_TRUE(x.Keys({"Return"}));
    ASSERT_TRUE(WaitGone("^출판물 열기$", 10000)) << x.WindowTree() << Log();
    ASSERT_TRUE(WaitUntil(10000, [&] { return Count(x.PublishedText(main), "start.G65") > 0; }))
        << x.PublishedText(main) << Log();
    EXPECT_TRUE(WaitForText(main, "brochure.G65", 5000)) << x.PublishedText(main) << Log();
}

TEST_F(FileDialogDisplayTest, LcdrivesFileAnswersWorkSaveAsAndOpen)
{
    const fs::path files = root / "files";
    MakePublication(files / "start.G65");
    ASSERT_FALSE(HasFatalFailure());
    const CommandResult run = DriveHeadless("answer file " + (files / "brochure").string() +
                                            "\ncommand 519\n"
                                            "answer file " + (files / "start.G65").string() +
                                            "\ncommand 514\n"
                                            "windows\n"
                                            "quit\n",
                                            files / "start.G65");
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_TRUE(fs::exists(files / "brochure.G65")) << run.output << run.errors;
    // Two publication windows then: the one saved as brochure.G65, so titled, and start.G65
    // opened again.
    const std::size_t listed = run.output.rfind("> windows");
    ASSERT_NE(listed, std::string::npos) << run.output;
    EXPECT_EQ(Count(run.output.substr(listed), "\"brochure.G65\""), 1) << run.output << run.errors;
    EXPECT_EQ(Count(run.output.substr(listed), "\"start.G65\""), 1) << run.output << run.errors;
}

// With the last publication closed, the application's defaults are current again and Open
// makes its publication in them as at start-up.
TEST_F(FileDialogDisplayTest, OpenAfterTheLastPublicationClosedOpensIt)
{
    const fs::path files = root / "files";
    MakePublication(files / "start.G65");
    ASSERT_FALSE(HasFatalFailure());
    const CommandResult run = DriveHeadless("command 517\n"
                                            "windows\n"
                                            "answer file " + (files / "start.G65").string() +
                                            "\ncommand 514\n"
                                            "windows\n"
                                            "quit\n",
                                            files / "start.G65");
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
    const std::size_t closed = run.output.find("> windows");
    const std::size_t opened = run.output.rfind("> windows");
    ASSERT_NE(closed, opened) << run.output;
    EXPECT_EQ(Count(run.output.substr(closed, opened - closed), "\"start.G65\""), 0) << run.output;
    EXPECT_EQ(Count(run.output.substr(opened), "\"start.G65\""), 1) << run.output << run.errors;
}

}  // namespace
