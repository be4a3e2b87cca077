// lcdrive run as a user runs it: a process of its own with a settings file, a runtime folder
// and a sample publication of the test's.
#include "platform/base/tests/TestPaths.h"
#include "platform/win/tests/PngReader.h"
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Quote(const std::string& text)
{
    return "'" + text + "'";
}

class LcDriveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = fs::temp_directory_path() / ("lcdrive_test_" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "config" / "lc65k");
        fs::create_directories(m_root / "run");
        fs::permissions(m_root / "run", fs::perms::owner_all);
        std::ofstream(m_root / "config" / "lc65k" / "settings")
            << "lc65k-settings 1\n"
               "k \"HKCU\\\\software\\\\velmo\\\\Leafcraft65\"\n"
               "v \"LC65DBCSLangDir\" sz \"ko\"\n";
    }
    void TearDown() override { fs::remove_all(m_root); }

    std::string Env() const
    {
        return "env " + Quote("XDG_CONFIG_HOME=" + (m_root / "config").string()) + " " +
               Quote("XDG_RUNTIME_DIR=" + (m_root / "run").string()) + " LC65K_TRACE=0 ";
    }

    // The command run with the test's environment, its output captured under `name`.
    Result Shell(const std::string& command, const std::string& name) const
    {
        const fs::path out = m_root / (name + ".out");
        const fs::path err = m_root / (name + ".err");
        const int status = std::system((Env() + command + " >" + Quote(out.string()) + " 2>" +
                                        Quote(err.string()))
                                           .c_str());
        return Result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(out), ReadAll(err)};
    }

    Result Drive(const std::string& script, const std::vector<std::string>& arguments = {},
                 const std::string& name = "drive") const
    {
        const fs::path path = m_root / (name + ".script");
        std::ofstream(path) << script;
        std::string command =
            Quote(lc::testpaths::Program("lcdrive")) + " " + Quote(path.string()) + " --";
        for (const std::string& argument : arguments)
            command += " " + Quote(argument);
        return Shell(command, name);
    }

    // A one-page publication saved by lcpub with two boxes of 2 x 2 inches, one and four
    // inches from the page's left edge, an inch down; lcpub leaves both selected.
    fs::path MakeTwoBoxes() const
    {
        const fs::path two = m_root / "two.G65";
        const fs::path script = m_root / "two.script";
        std::ofstream(script) << "new 1\nshape box 72 72 144 144 fill=1\n"
                                 "shape box 288 72 144 144 fill=1\nsave "
                              << two.string() << "\nclose\n";
        const Result made = Shell(Quote(lc::testpaths::Program("lcpub")) + " --defaults " +
                                      Quote((m_root / "lcpub").string()) + " run " +
                                      Quote(script.string()),
                                  "lcpub");
        EXPECT_EQ(made.exitCode, 0) << made.out << made.err;
        return two;
    }

    // A one-page publication saved by lcpub.
    fs::path MakeSample() const
    {
        const fs::path sample = m_root / "brochure.G65";
        const fs::path script = m_root / "lcpub.script";
        std::ofstream(script) << "new 1\nsave " << sample.string() << "\nclose\n";
        const Result made = Shell(Quote(lc::testpaths::Program("lcpub")) + " --defaults " +
                                      Quote((m_root / "lcpub").string()) + " run " +
                                      Quote(script.string()),
                                  "lcpub");
        EXPECT_EQ(made.exitCode, 0) << made.out << made.err;
        return sample;
    }

    fs::path m_root;
};

// Width and height from a PNG's header chunk; false for anything else.
bool PngSize(const fs::path& path, int* width, int* height)
{
    const std::string bytes = ReadAll(path);
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0)
        return false;
    auto word = [&](std::size_t at) {
        int value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    *width = word(16);
    *height = word(20);
    return true;
}

TEST_F(LcDriveTest, TheFileMenusExitEndsTheProgramWithCodeZero)
{
    const Result run = Drive("wait 100\ncommand 535\nwindows\n");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("> command 535\n  command 535 posted"), std::string::npos) << run.out;
    // The program ended on the command: the line after it never ran.
    EXPECT_NE(run.out.find("> windows: not run, the program had ended"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("the program ended with code 0"), std::string::npos) << run.out;
}

TEST_F(LcDriveTest, ABadLineEndsWithTwoAndItsNumber)
{
    // One that does not parse: the program is not started.
    const Result parse = Drive("wait 10\n\nfly 3\nquit\n");
    EXPECT_EQ(parse.exitCode, 2);
    EXPECT_NE(parse.err.find("line 3: unknown command \"fly\""), std::string::npos) << parse.err;
    EXPECT_EQ(parse.out, "");

    // One that cannot be carried out: the program is closed and the rest not run.
    const Result carried = Drive("wait 10\nscreenshot " + (m_root / "no" / "such.png").string() +
                                 "\nwindows\n");
    EXPECT_EQ(carried.exitCode, 2) << carried.out;
    EXPECT_NE(carried.err.find("script line 2: the screenshot cannot be written"),
              std::string::npos)
        << carried.err;
    EXPECT_EQ(carried.out.find("> windows"), std::string::npos) << carried.out;
}

TEST_F(LcDriveTest, AScreenshotIsAPngOfTheMainWindowsSize)
{
    const fs::path png = m_root / "main.png";
    const Result run = Drive("screenshot " + png.string() + "\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    std::smatch size;
    ASSERT_TRUE(std::regex_search(run.out, size,
                                  std::regex(R"(the main window \((\d+) x (\d+)\) written)")))
        << run.out;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(PngSize(png, &width, &height));
    EXPECT_EQ(width, std::stoi(size[1]));
    EXPECT_EQ(height, std::stoi(size[2]));
    EXPECT_GT(width, 100);
}

TEST_F(LcDriveTest, APublicationNamedOnTheCommandLineOpensInAWindow)
{
    const fs::path sample = MakeSample();
    const fs::path png = m_root / "pub.png";
    const Result run =
        Drive("windows\nscreenshot " + png.string() + " brochure.G65\nquit\n", {sample.string()});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // The main window lists it as a child.
    EXPECT_NE(run.out.find("    \"brochure.G65\" "), std::string::npos) << run.out;
    int width = 0;
    int height = 0;
    EXPECT_TRUE(PngSize(png, &width, &height));
}

// With the right-button preference in the settings a plain right click on the page zooms the
// publication window (fit to actual size), so the window looks different afterwards (without
// it the click asks for the context menu and the picture stays the same).
TEST_F(LcDriveTest, TheRightButtonPreferenceZoomsWithARightClick)
{
    std::ofstream(m_root / "config" / "lc65k" / "settings", std::ios::app)
        << "k \"HKCU\\\\software\\\\velmo\\\\Leafcraft65\\\\ko\\\\Preferences\"\n"
           "v \"RightButtonZoom\" dword 1\n";
    const fs::path sample = MakeSample();
    const fs::path before = m_root / "before.png";
    const fs::path after = m_root / "after.png";
    // The pointer comes first, so that the rulers' markers stand in both pictures.
    const Result run = Drive("move 400 300\nwait 100\nscreenshot " + before.string() +
                                 "\nclick 400 300 right\nwait 100\nscreenshot " + after.string() +
                                 "\nquit\n",
                             {sample.string()});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string a = ReadAll(before);
    const std::string b = ReadAll(after);
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b) << "the view size changed";
}

// Drags (plain and with each key) and a held press on the page reach the tools and end; a
// held press where nothing lies changes nothing in the publication window (the palettes show
// what the command after it leaves them, which may differ from their state at the start).
TEST_F(LcDriveTest, DragsAndHeldPressesOnThePageEnd)
{
    const fs::path sample = MakeSample();
    const fs::path before = m_root / "before.png";
    const fs::path held = m_root / "held.png";
    const std::string window = " \"brochure.G65\"";
    const Result run = Drive("move 400 300\nwait 100\nscreenshot " + before.string() + window +
                                 "\nhold 600\nwait 100\nscreenshot " + held.string() + window +
                                 "\ndrag 400 300 300 200\ndrag 300 200 420 330 shift\n"
                                 "drag 420 330 400 300 ctrl\ndrag 400 300 380 280 alt\nquit\n",
                             {sample.string()});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("mouse dragged from"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("mouse held 600 ms"), std::string::npos) << run.out;
    const std::string a = ReadAll(before);
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == ReadAll(held));
}

TEST_F(LcDriveTest, MenuCommandsReachTheirHandlers)
{
    const fs::path sample = MakeSample();
    // Tile lays the publication window over the main window's client area; the about box is
    // answered OK by the driver.
    const fs::path script = m_root / "menus.script";
    std::ofstream(script) << "windows\ncommand 2050\nwindows\nanswer dialog 1\ncommand 257\n"
                             "wait 100\nquit\n";
    const Result run = Shell(Quote(lc::testpaths::Program("lcdrive")) + " --trace " +
                                 Quote(script.string()) + " -- " + Quote(sample.string()),
                             "menus");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string listed = "    \"brochure.G65\" ";
    const std::size_t before = run.out.find(listed);
    const std::size_t after = run.out.find(listed, before + 1);
    ASSERT_NE(after, std::string::npos) << run.out;
    const auto sizeAt = [&](std::size_t at) {
        const std::size_t from = at + listed.size();
        return run.out.substr(from, run.out.find('\n', from) - from);
    };
    EXPECT_NE(sizeAt(before), sizeAt(after)) << "the window was tiled: " << run.out;
    EXPECT_NE((run.out + run.err).find("the driver answered 1"), std::string::npos)
        << run.out << run.err;
}

// A dialog answered with a plain number is over before the next line runs: the lines after
// it run in the program's own loop, with the main window active again, not inside the
// dialog's loop.
TEST_F(LcDriveTest, LinesAfterAPlainDialogAnswerRunOnceTheDialogIsGone)
{
    const fs::path script = m_root / "about.script";
    std::ofstream(script) << "answer dialog 1\ncommand 257\nwindows\nquit\n";
    const Result run = Shell(Quote(lc::testpaths::Program("lcdrive")) + " --trace " +
                                 Quote(script.string()),
                             "about");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::size_t from = run.out.find("> windows\n");
    const std::size_t to = run.out.find("> quit");
    ASSERT_NE(from, std::string::npos) << run.out;
    ASSERT_NE(to, std::string::npos) << run.out;
    // Each top-level window listed starts at two spaces: the main window alone.
    std::istringstream listed(run.out.substr(from, to - from));
    int tops = 0;
    for (std::string line; std::getline(listed, line);)
        tops += line.rfind("  \"", 0) == 0 ? 1 : 0;
    EXPECT_EQ(tops, 1) << "the about box was still up when the next line ran:\n" << run.out;
    const std::string both = run.out + run.err;
    EXPECT_NE(both.find("the driver answered 1"), std::string::npos) << both;
}

TEST_F(LcDriveTest, ACommandCommitsThePublicationOpenedOnTheCommandLine)
{
    // Type > Define styles commits the publication before its dialog: the publication named
    // on the command line is the current one when the command runs, so the dialog comes up
    // (answered Cancel by the driver) and no error alert does.
    const fs::path sample = MakeSample();
    const fs::path script = m_root / "styles.script";
    std::ofstream(script) << "answer dialog 2\ncommand 1297\nwindows\nquit\n";
    const Result run = Shell(Quote(lc::testpaths::Program("lcdrive")) + " --trace " +
                                 Quote(script.string()) + " -- " + Quote(sample.string()),
                             "styles");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string both = run.out + run.err;
    EXPECT_NE(both.find("DialogBox \"스타일 정의\": the driver answered 2"), std::string::npos)
        << both;
    EXPECT_EQ(both.find("DialogBox \"오류\""), std::string::npos) << both;
}

TEST_F(LcDriveTest, ASecondStartHandsItsPathToTheFirst)
{
    const fs::path sample = MakeSample();
    const fs::path script = m_root / "first.script";
    std::ofstream(script) << "await 1567 10000\nwait 10\nwindows\nquit\n";
    const fs::path out = m_root / "first.out";
    const std::string first = Env() + Quote(lc::testpaths::Program("lcdrive")) + " " +
                              Quote(script.string()) + " >" + Quote(out.string()) + " 2>&1";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", first.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }

    // The first listens once its channel is in the runtime folder.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto listening = [&] {
        for (const auto& entry : fs::directory_iterator(m_root / "run"))
            if (entry.is_socket())
                return true;
        return false;
    };
    while (!listening() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(listening());

    // The second start ends at its start-up checks once it has handed the path over.
    const Result second = Shell("LC65K_TRACE=1 " + Quote(lc::testpaths::Program("lc65k")) + " " +
                                    Quote(sample.string()),
                                "second");
    EXPECT_NE(second.err.find("start-up ends at step 5"), std::string::npos) << second.err;

    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string firstOut = ReadAll(out);
    EXPECT_NE(firstOut.find("message 1567 arrived"), std::string::npos) << firstOut << second.err;
    // The frame's handler opened it.
    EXPECT_NE(firstOut.find("    \"brochure.G65\" "), std::string::npos) << firstOut;
    EXPECT_NE(firstOut.find("the program ended with code 0"), std::string::npos) << firstOut;
}

// Selecting on the page of a publication with two boxes, as a user does: a click selects one
// box, a Shift-click adds the other, a marquee over both selects both; Backspace deletes the
// selection and Edit > Undo (Ctrl+Z) brings it back. What was selected is read from the saved
// file: saving makes the delete final, so the page keeps exactly the objects not deleted.
TEST_F(LcDriveTest, ClicksShiftClicksAndMarqueesSelectWhatBackspaceDeletes)
{
    const fs::path two = MakeTwoBoxes();
    ASSERT_FALSE(HasFailure());

    // The page fits the main window (1280 x 1024): the boxes' middles lie at these points of
    // its client area, the page's empty middle below them. The box tool leaves a new box
    // selected; choosing the box tool and then the pointer in the toolbox clears that.
    const std::string clear = "click 37 151\nclick 37 81\n";
    const std::string first = "click 536 176\n";
    const std::string shiftSecond = "drag 679 176 679 176 shift\n";
    const std::string marquee = "drag 470 110 750 240\n";
    struct Case {
        const char* what;
        std::string steps;
        int objectsLeft;
        const char* leftOfFirstLeft;   // the first remaining box's left edge, as lcstore dumps it
    } cases[] = {
        {"nothing selected", clear + "key back\n", 2, "A0 05"},
        {"a click", clear + first + "key back\n", 1, "80 16"},
        {"a click and a Shift-click", clear + first + shiftSecond + "key back\n", 0, nullptr},
        {"a marquee", clear + marquee + "key back\n", 0, nullptr},
        {"a marquee, then Undo", clear + marquee + "key back\nkey ctrl+z\n", 2, "A0 05"},
        {"a click on the page's empty middle", clear + marquee + "click 623 376\nkey back\n", 2,
         "A0 05"},
        // lcpub saves the file with both boxes selected, and it opens with them selected.
        {"the selection the file was saved with", "key back\n", 0, nullptr},
        {"a click on empty space after opening", "click 623 376\nkey back\n", 2, "A0 05"},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path pub = m_root / ("select" + std::to_string(++run) + ".G65");
        fs::copy_file(two, pub);
        const Result drive = Drive(c.steps + "key ctrl+s\nwait 100\nquit\n", {pub.string()},
                                   "select" + std::to_string(run));
        ASSERT_EQ(drive.exitCode, 0) << drive.out << drive.err;
        const std::string lcstore = Quote(lc::testpaths::Program("lcstore"));
        const Result lists = Shell(lcstore + " lists " + Quote(pub.string()), "lists");
        ASSERT_EQ(lists.exitCode, 0) << lists.out << lists.err;
        // Object lists hold 258-byte records of type 25.
        int objects = 0;
        const std::regex row(R"(^ +(\d+) +25 +258 +(\d+)$)");
        std::istringstream in(lists.out);
        std::string line;
        std::string listWithObjects;
        for (std::smatch m; std::getline(in, line);)
            if (std::regex_match(line, m, row) && std::stoi(m[2]) > 0) {
                objects += std::stoi(m[2]);
                listWithObjects = m[1];
            }
        EXPECT_EQ(objects, c.objectsLeft) << lists.out;
        if (c.leftOfFirstLeft && !listWithObjects.empty()) {
            const Result dump =
                Shell(lcstore + " dump " + Quote(pub.string()) + " " + listWithObjects + " 0", "dump");
            ASSERT_EQ(dump.exitCode, 0) << dump.out << dump.err;
            EXPECT_NE(dump.out.find(std::string("0000  04 ") ), std::string::npos) << dump.out;
            EXPECT_EQ(dump.out.substr(dump.out.find("0000  ") + 6 + 18, 5), c.leftOfFirstLeft)
                << dump.out;
        }
    }
}

// The pixels of the publication's page area (left of the vertical scroll bar, below the rulers,
// in screenshot coordinates) where two screenshots differ.
struct PageDifference {
    int count = 0;
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
PageDifference DifferOnPage(const fs::path& a, const fs::path& b)
{
    lc::win::testing::PngImage one;
    lc::win::testing::PngImage two;
    PageDifference d;
    EXPECT_TRUE(lc::win::testing::ReadPng(a.string(), &one)) << a;
    EXPECT_TRUE(lc::win::testing::ReadPng(b.string(), &two)) << b;
    if (one.width != two.width || one.height != two.height || one.width < 850 ||
        one.height < 690) {
        ADD_FAILURE() << "screenshots of other sizes";
        return d;
    }
    for (int y = 100; y < 690; ++y)
        for (int x = 60; x < 850; ++x)
            if (one.Rgb(x, y) != two.Rgb(x, y)) {
                ++d.count;
                d.left = std::min(d.left, x);
                d.top = std::min(d.top, y);
                d.right = std::max(d.right, x);
                d.bottom = std::max(d.bottom, y);
            }
    return d;
}

// The handles are drawn by inversion: a publication opened with a selection shows them, the
// paints of a scroll put them back where they paint, and deselecting takes them all away
// again, leaving the page as a publication saved without a selection shows it.
TEST_F(LcDriveTest, SelectionHandlesShowAfterOpeningAndAfterRepaints)
{
    const fs::path two = MakeTwoBoxes();
    ASSERT_FALSE(HasFailure());
    const fs::path plain = m_root / "plain.G65";
    const fs::path selected = m_root / "selected.G65";
    fs::copy_file(two, plain);
    fs::copy_file(two, selected);
    // A click on the page's empty middle deselects; the save keeps that.
    const Result cleared =
        Drive("click 623 376\nkey ctrl+s\nwait 100\nquit\n", {plain.string()}, "clear");
    ASSERT_EQ(cleared.exitCode, 0) << cleared.out << cleared.err;
    const fs::path unselected = m_root / "unselected.png";
    const Result shot =
        Drive("wait 300\nscreenshot " + unselected.string() + "\nquit\n", {plain.string()}, "plain");
    ASSERT_EQ(shot.exitCode, 0) << shot.out << shot.err;

    // The vertical scroll bar's arrows (six lines down, six up) and its trough below and above
    // the thumb (a page down and up) scroll the page away and back.
    std::string lines;
    for (int i = 0; i < 6; ++i)
        lines += "click 856 646\n";
    for (int i = 0; i < 6; ++i)
        lines += "click 856 23\n";
    const fs::path opened = m_root / "opened.png";
    const fs::path byLines = m_root / "lines.png";
    const fs::path byPages = m_root / "pages.png";
    const fs::path deselected = m_root / "deselected.png";
    const Result run = Drive("wait 300\nscreenshot " + opened.string() + "\n" + lines +
                                 "wait 100\nscreenshot " + byLines.string() +
                                 "\nclick 856 600\nwait 100\nclick 856 40\nwait 100\n"
                                 "screenshot " + byPages.string() +
                                 "\nclick 623 376\nwait 100\nscreenshot " +
                                 deselected.string() + "\nquit\n",
                             {selected.string()}, "selected");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

    // Eight square handles on each box, around the boxes and nowhere else.
    const PageDifference handles = DifferOnPage(opened, unselected);
    EXPECT_GT(handles.count, 0) << "no handles after opening";
    EXPECT_EQ(handles.count % 16, 0) << handles.count;
    EXPECT_GE(handles.left, 470);
    EXPECT_LE(handles.right, 760);
    EXPECT_GE(handles.top, 150);
    EXPECT_LE(handles.bottom, 300);
    EXPECT_EQ(DifferOnPage(byLines, opened).count, 0) << "after scrolling by lines";
    EXPECT_EQ(DifferOnPage(byPages, opened).count, 0) << "after scrolling by pages";
    EXPECT_EQ(DifferOnPage(deselected, unselected).count, 0) << "after deselecting";
}

}  // namespace
