// The Links dialog of lc65k on a private X server (Xvfb), worked with the keyboard only
// (xdotool): File > Links lists a placed text file that changed, Unlink takes its row away,
// and the saved publication's link record no longer names the file; Options switches the
// link to automatic update; a placed picture drawn again in another colour is read again by
// Update and the page shows its new pixels. Skipped where Xvfb is missing.
#include "platform/base/tests/TestPaths.h"
#include "platform/image/ImageFile.h"
#include "platform/win/tests/ProgramDisplayTest.h"
#include "platform/win/tests/XvfbSession.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lc::win::testing::CommandResult;
using lc::win::testing::RunCommand;
using lc::win::testing::WaitUntil;
using lc::win::testing::XvfbSession;

// The information line of a link whose file is newer than the publication's copy (50008).
constexpr const char* kNewerLine = "링크된 파일이 출판물의 사본보다 최근 것입니다.";

class LinksDisplay : public lc::win::testing::ProgramDisplayTest {
protected:
    void SetUp() override
    {
        ProgramDisplayTest::SetUp();
        LC_SKIP_WITHOUT_XVFB();
        std::string why;
        ASSERT_TRUE(x.Start(&why)) << why;
    }

    // A byte of the publication's first link record in hex ("" when none): the first of the
    // dump row at `offset` (four hex digits: "0010" the path, "0130" the flags' low byte).
    std::string FirstLinkByte(const fs::path& pub, const std::string& offset) const
    {
        const std::string store = lc::testpaths::Program("lcstore");
        const CommandResult lists = RunCommand({store, "lists", pub.string()}, {}, 20000);
        std::istringstream in(lists.output);
        std::string line;
        std::string list;
        while (list.empty() && std::getline(in, line)) {
            std::istringstream words(line);
            std::string id, type;
            if (words >> id >> type && type == "16")
                list = id;
        }
        if (list.empty())
            return {};
        const CommandResult dump = RunCommand({store, "dump", pub.string(), list, "0"}, {}, 20000);
        const std::size_t at = dump.output.find("\n" + offset + "  ");
        return at == std::string::npos ? std::string() : dump.output.substr(at + 7, 2);
    }
    // Moves the pointer over `window`: the server gives the keys to the window under it.
    bool PointAt(unsigned long window) const
    {
        return x.Run({"xdotool", "mousemove", "--window", std::to_string(window), "20", "20"})
                   .exitCode == 0;
    }
    bool WaitForText(unsigned long window, const std::string& needle, bool present) const
    {
        return WaitUntil(5000, [&] {
            return (x.PublishedText(window).find(needle) != std::string::npos) == present;
        });
    }
    // A visible window named like `name` other than `except`, once it shows (0: none came).
    unsigned long WaitForOtherWindow(const std::string& name, unsigned long except) const
    {
        unsigned long found = 0;
        WaitUntil(10000, [&] {
            std::istringstream ids(
                x.Run({"xdotool", "search", "--onlyvisible", "--name", name}).output);
            for (unsigned long id = 0; found == 0 && ids >> id;)
                if (id != except)
                    found = id;
            return found != 0;
        });
        return found;
    }
    // lc65k started on `pub` and File > Links (K) chosen from the menu bar: the main window
    // and the dialog's, the pointer over the dialog.
    void StartAndOpenLinks(const fs::path& pub, unsigned long* main, unsigned long* links)
    {
        program = x.Spawn({lc::testpaths::Program("lc65k"), pub.string()}, OnDisplayEnv(), log);
        ASSERT_GT(program, 0);
        *main = x.WaitForWindow("^Leafcraft 6\\.5$", 10000);
        ASSERT_NE(*main, 0u) << x.WindowTree() << Log();
        ASSERT_TRUE(WaitForPublication(*main, pub.filename().string())) << x.PublishedText(*main) << Log();
        ASSERT_TRUE(PointAt(*main));
        ASSERT_TRUE(x.Keys({"F10", "k"}));
        *links = x.WaitForWindow("^링크$", 10000);
        ASSERT_NE(*links, 0u) << "File > Links did not show\n" << x.WindowTree() << Log();
        ASSERT_TRUE(PointAt(*links));
    }
    // The publication changed: File > Exit (the File menu's last item) asks to save it, and
    // Yes saves it before the program ends.
    void ExitSaving(unsigned long main)
    {
        ASSERT_TRUE(PointAt(main));
        ASSERT_TRUE(x.Keys({"F10", "Up", "Return"}));
        const unsigned long question = WaitForOtherWindow("^Leafcraft 6\\.5$", main);
        ASSERT_NE(question, 0u) << "no question to save the changes\n" << x.WindowTree() << Log();
        EXPECT_TRUE(WaitForText(question, "저장하시겠습니까", true)) << x.PublishedText(question);
        ASSERT_TRUE(PointAt(question));
        ASSERT_TRUE(x.Keys({"y"}));
        ASSERT_EQ(lc::win::testing::WaitForExit(program, 10000), 0) << x.WindowTree() << Log();
        program = -1;
    }
    bool WaitGone(unsigned long window) const
    {
        return WaitUntil(5000, [&] {
            return x.Run({"xwininfo", "-id", std::to_string(window)}).exitCode != 0 ||
                   x.Run({"xwininfo", "-id", std::to_string(window)}).output.find("IsViewable") ==
                       std::string::npos;
        });
    }
};

TEST_F(LinksDisplay, UnlinkTakesTheRowAwayAndTheSavedLinkForgetsTheFile)
{
    const fs::path text = root / "kept.txt";
    std::ofstream(text) << "kept text.\n";
    const fs::path pub = root / "linked.G65";
    const CommandResult made =
        Lcpub("new 1\nplace " + text.string() + "\nsaveas " + pub.string() + "\nclose\n");
    ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;
    ASSERT_EQ(FirstLinkByte(pub, "0010"), "2F");
    // The file written again later: the information line of its row says so.
    fs::last_write_time(text, fs::last_write_time(text) + std::chrono::seconds(30));

    unsigned long main = 0;
    unsigned long links = 0;
    StartAndOpenLinks(pub, &main, &links);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(WaitForText(links, kNewerLine, true)) << x.PublishedText(links);

    // Unlink (Alt+L): the row goes, and with it the selection and its information line.
    ASSERT_TRUE(x.Keys({"alt+l"}));
    EXPECT_TRUE(WaitForText(links, kNewerLine, false)) << x.PublishedText(links);
    ASSERT_TRUE(x.Keys({"Return"}));
    ASSERT_TRUE(WaitGone(links)) << x.WindowTree() << Log();

    // The unlink changed the publication: it is saved at the exit.
    ExitSaving(main);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(FirstLinkByte(pub, "0010"), "00") << "the saved link still names the file";
}

TEST_F(LinksDisplay, OptionsSwitchTheLinkToAutomaticUpdate)
{
    const fs::path text = root / "opt.txt";
    std::ofstream(text) << "some text.\n";
    const fs::path pub = root / "options.G65";
    const CommandResult made =
        Lcpub("new 1\nplace " + text.string() + "\nsaveas " + pub.string() + "\nclose\n");
    ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;
    ASSERT_EQ(FirstLinkByte(pub, "0130"), "92");  // stored, not updated automatically

    unsigned long main = 0;
    unsigned long links = 0;
    StartAndOpenLinks(pub, &main, &links);
    ASSERT_FALSE(HasFatalFailure());
    // Options (Alt+O) of the selected row; in it "update automatically" (Alt+U), then OK.
    ASSERT_TRUE(x.Keys({"alt+o"}));
    const unsigned long options = x.WaitForWindow("^링크 옵션$", 10000);
    ASSERT_NE(options, 0u) << "Link options did not show\n" << x.WindowTree() << Log();
    ASSERT_TRUE(PointAt(options));
    EXPECT_TRUE(WaitForText(options, "opt.txt", true)) << x.PublishedText(options);
    ASSERT_TRUE(x.Keys({"alt+u"}));
    ASSERT_TRUE(x.Keys({"Return"}));
    ASSERT_TRUE(WaitGone(options)) << x.WindowTree() << Log();
    ASSERT_TRUE(PointAt(links));
    ASSERT_TRUE(x.Keys({"Return"}));
    ASSERT_TRUE(WaitGone(links)) << x.WindowTree() << Log();

    ExitSaving(main);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(FirstLinkByte(pub, "0130"), "B2") << "the saved link does not update automatically";
}

// Pixels of the window's screenshot near the colour (r, g, b).
int CountPixels(const XvfbSession& x, unsigned long window, const fs::path& shot, int r, int g,
                int b)
{
    if (!x.Screenshot(shot.string(), window))
        return -1;
    lc::image::Image image;
    if (lc::image::ReadImageFile(shot.string(), {}, &image) != lc::kNoErr || image.planes < 3)
        return -1;
    int count = 0;
    const auto near = [](int a, int b) { return a > b - 20 && a < b + 20; };
    for (std::size_t i = 0; i + 2 < image.pixels.size(); i += static_cast<std::size_t>(image.planes))
        count += near(image.pixels[i], r) && near(image.pixels[i + 1], g) &&
                 near(image.pixels[i + 2], b);
    return count;
}

TEST_F(LinksDisplay, UpdateReadsAChangedPictureAndThePageShowsIt)
{
    const fs::path picture = root / "picture.png";
    lc::image::Image first;
    first.width = 120;
    first.height = 60;
    first.planes = 3;
    first.mode = lc::image::PixelMode::Rgb;
    first.pixels.assign(std::size_t(120) * 60 * 3, 0);
    for (std::size_t i = 0; i < first.pixels.size(); i += 3) {
        first.pixels[i] = 230;   // an orange no part of the window shows
        first.pixels[i + 1] = 120;
        first.pixels[i + 2] = 30;
    }
    ASSERT_EQ(lc::image::WriteImageFile(picture.string(), first), lc::kNoErr);
    const fs::path pub = root / "picture.G65";
    const CommandResult made =
        Lcpub("new 1\nplace " + picture.string() + "\nsaveas " + pub.string() + "\nclose\n");
    ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;
    // Drawn again in a blue-grey, later by its time.
    lc::image::Image changed = first;
    for (std::size_t i = 0; i < changed.pixels.size(); i += 3) {
        changed.pixels[i] = 40;
        changed.pixels[i + 1] = 90;
        changed.pixels[i + 2] = 200;
    }
    ASSERT_EQ(lc::image::WriteImageFile(picture.string(), changed), lc::kNoErr);
    fs::last_write_time(picture, fs::last_write_time(picture) + std::chrono::seconds(30));

    unsigned long main = 0;
    unsigned long links = 0;
    StartAndOpenLinks(pub, &main, &links);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(WaitForText(links, kNewerLine, true)) << x.PublishedText(links);
    // Until the update the page shows the first copy.
    const fs::path shot = root / "shot.png";
    const int before = CountPixels(x, main, shot, 230, 120, 30);
    EXPECT_GT(before, 50);
    EXPECT_EQ(CountPixels(x, main, shot, 40, 90, 200), 0);

    // Update (Alt+U) reads the file and closes the dialog; the page shows the new picture.
    ASSERT_TRUE(x.Keys({"alt+u"}));
    ASSERT_TRUE(WaitGone(links)) << x.WindowTree() << Log();
    EXPECT_TRUE(WaitUntil(5000, [&] { return CountPixels(x, main, shot, 40, 90, 200) > 50; }))
        << Log();
    EXPECT_EQ(CountPixels(x, main, shot, 230, 120, 30), 0);

    ExitSaving(main);
}

// A linked object's Link info names its kind by the user type of its class ("Package"), not as
// of an unknown kind, and the Links list tells of no server missing.
TEST_F(LinksDisplay, LinkInfoNamesALinkedObjectsKind)
{
    const fs::path file = root / "notes.txt";
    std::ofstream(file) << "notes kept beside the publication\n";
    const fs::path pub = root / "objects.G65";
    const CommandResult made = Lcpub("new 1\nobject " + file.string() + " link\nsaveas " +
                                     pub.string() + "\nclose\n");
    ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;

    unsigned long main = 0;
    unsigned long links = 0;
    StartAndOpenLinks(pub, &main, &links);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(x.PublishedText(links).find("만든 프로그램을 찾을 수 없어"), std::string::npos)
        << x.PublishedText(links);
    // Link info (Alt+I) of the selected row: the update-link dialog with the link's details.
    ASSERT_TRUE(x.Keys({"alt+i"}));
    unsigned long info = 0;
    std::string shown;
    WaitUntil(10000, [&] {
        std::istringstream ids(x.Run({"xdotool", "search", "--onlyvisible", "--name", "."}).output);
        for (unsigned long id = 0; ids >> id;) {
            if (id == main || id == links)
                continue;
            shown = x.PublishedText(id);
            if (shown.find("notes.txt") != std::string::npos) {
                info = id;
                return true;
            }
        }
        return false;
    });
    ASSERT_NE(info, 0u) << "Link info did not show\n" << x.WindowTree() << Log();
    EXPECT_NE(shown.find("Package"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("알 수 없는 종류"), std::string::npos) << shown;
    ASSERT_TRUE(PointAt(info));
    ASSERT_TRUE(x.Keys({"Escape"}));
    ASSERT_TRUE(WaitGone(info)) << x.WindowTree() << Log();
    ASSERT_TRUE(PointAt(links));
    ASSERT_TRUE(x.Keys({"Escape"}));
    ASSERT_TRUE(WaitGone(links)) << x.WindowTree() << Log();
}

TEST_F(LinksDisplay, AtOpenALinkWithAnAlertAsksBeforeItIsUpdated)
{
    const fs::path text = root / "alert.txt";
    std::ofstream(text) << "first text.\n";
    const fs::path pub = root / "alert.G65";
    const CommandResult made =
        Lcpub("new 1\nplace " + text.string() + "\nsaveas " + pub.string() + "\nclose\n");
    ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;

    // Link options: updated automatically, with an alert first.
    unsigned long main = 0;
    unsigned long links = 0;
    StartAndOpenLinks(pub, &main, &links);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(x.Keys({"alt+o"}));
    const unsigned long options = x.WaitForWindow("^링크 옵션$", 10000);
    ASSERT_NE(options, 0u) << "Link options did not show\n" << x.WindowTree() << Log();
    ASSERT_TRUE(PointAt(options));
    ASSERT_TRUE(x.Keys({"alt+u"}));
    ASSERT_TRUE(x.Keys({"alt+a"}));
    ASSERT_TRUE(x.Keys({"Return"}));
    ASSERT_TRUE(WaitGone(options)) << x.WindowTree() << Log();
    ASSERT_TRUE(PointAt(links));
    ASSERT_TRUE(x.Keys({"Return"}));
    ASSERT_TRUE(WaitGone(links)) << x.WindowTree() << Log();
    ExitSaving(main);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(FirstLinkByte(pub, "0130"), "F2") << "stored, updated automatically, with an alert";

    // The file written again: the next open asks (dialog 47) and Update reads it.
    std::ofstream(text, std::ios::trunc) << "second text.\n";
    fs::last_write_time(text, fs::last_write_time(text) + std::chrono::seconds(30));
    program = x.Spawn({lc::testpaths::Program("lc65k"), pub.string()}, OnDisplayEnv(), log);
    ASSERT_GT(program, 0);
    main = x.WaitForWindow("^Leafcraft 6\\.5$", 10000);
    ASSERT_NE(main, 0u) << x.WindowTree() << Log();
    const unsigned long ask = x.WaitForWindow("^링크 업데이트$", 10000);
    ASSERT_NE(ask, 0u) << "no question before the update\n" << x.WindowTree() << Log();
    EXPECT_TRUE(WaitForText(ask, "alert.txt", true)) << x.PublishedText(ask);
    ASSERT_TRUE(PointAt(ask));
    ASSERT_TRUE(x.Keys({"alt+u"}));
    ASSERT_TRUE(WaitGone(ask)) << x.WindowTree() << Log();
    ASSERT_TRUE(WaitForPublication(main, pub.filename().string())) << x.PublishedText(main) << Log();

    // Its row (selected, the list filled before the dialog shows) no longer says that the
    // file is newer.
    ASSERT_TRUE(PointAt(main));
    ASSERT_TRUE(x.Keys({"F10", "k"}));
    links = x.WaitForWindow("^링크$", 10000);
    ASSERT_NE(links, 0u) << "File > Links did not show\n" << x.WindowTree() << Log();
    EXPECT_EQ(x.PublishedText(links).find(kNewerLine), std::string::npos) << x.PublishedText(links);
    ASSERT_TRUE(PointAt(links));
    ASSERT_TRUE(x.Keys({"Return"}));
    ASSERT_TRUE(WaitGone(links)) << x.WindowTree() << Log();
    ExitSaving(main);
}

}  // namespace
