// File > Print of lc65k as a person works it on a private X server (Xvfb), with keys only:
// the Print dialog's colour page turns separations on and the cyan plate off, and Print writes
// the job beside the publication; Ghostscript reads it and finds each page once a plate. The
// paper page chooses another paper of the printer description, on which Ghostscript renders.
// The features page chooses an option of the description, whose code the job carries.
#include "platform/base/tests/TestPaths.h"
#include "platform/win/tests/ProgramDisplayTest.h"
#include "platform/win/tests/XvfbSession.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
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

class PrintDialogDisplayTest : public lc::win::testing::ProgramDisplayTest {
protected:
    void SetUp() override
    {
        ProgramDisplayTest::SetUp();
        std::ofstream(root / "config" / "lc65k" / "settings", std::ios::app)
            << "v \"PPDDirectory\" sz \"" << (root / "ppd").string() << "\"\n";
        // One printer description of two papers: the paper list shows A5 first, Letter last.
        fs::create_directories(root / "ppd");
        std::ofstream(root / "ppd" / "proof.ppd")
            << "*PPD-Adobe: \"4.3\"\n*NickName: \"Display Proof\"\n*LanguageLevel: \"2\"\n"
               "*ColorDevice: False\n"
               "*OpenUI *PageSize/Media Size: PickOne\n*DefaultPageSize: Letter\n"
               "*PageSize Letter/Letter: \"<</PageSize[612 792]/ImagingBBox null>>setpagedevice\"\n"
               "*PageSize A5/A5: \"<</PageSize[420 595]/ImagingBBox null>>setpagedevice\"\n"
               "*CloseUI: *PageSize\n"
               "*OpenUI *PageRegion: PickOne\n*DefaultPageRegion: Letter\n"
               "*PageRegion Letter/Letter: \"<</PageSize[612 792]/ImagingBBox null>>setpagedevice\"\n"
               "*PageRegion A5/A5: \"<</PageSize[420 595]/ImagingBBox null>>setpagedevice\"\n"
               "*CloseUI: *PageRegion\n"
               "*ImageableArea Letter: \"18 18 594 774\"\n*ImageableArea A5: \"18 18 402 577\"\n"
               "*PaperDimension Letter: \"612 792\"\n*PaperDimension A5: \"420 595\"\n"
               // An option of its own, listed on the features page as: no choice, On, Off.
               "*OpenUI *ProofStamp/Proof Stamp: PickOne\n*DefaultProofStamp: Off\n"
               "*ProofStamp Off/Off: \"% lc proof stamp off\"\n"
               "*ProofStamp On/On: \"% lc proof stamp on\"\n*CloseUI: *ProofStamp\n";
        // A second description, listed after the first, of one wide paper.
        std::ofstream(root / "ppd" / "wide.ppd")
            << "*PPD-Adobe: \"4.3\"\n*NickName: \"Display Wide\"\n*LanguageLevel: \"2\"\n"
               "*ColorDevice: False\n"
               "*OpenUI *PageSize/Media Size: PickOne\n*DefaultPageSize: Wide\n"
               "*PageSize Wide/Wide: \"<</PageSize[700 500]/ImagingBBox null>>setpagedevice\"\n"
               "*CloseUI: *PageSize\n"
               "*ImageableArea Wide: \"18 18 682 482\"\n*PaperDimension Wide: \"700 500\"\n";
    }

    // lcpub makes a publication of `pages` pages in files/, lc65k opens it, and Ctrl+P
    // opens the Print dialog over it: the dialog's window, 0 after a failed assertion.
    ::Window PrintDialogOver(const std::string& name, int pages)
    {
        std::string why;
        EXPECT_TRUE(x.Start(&why)) << why;
        const fs::path pub = root / "files" / name;
        const CommandResult made =
            Lcpub("new " + std::to_string(pages) + "\nsave " + pub.string() + "\nclose\n");
        EXPECT_EQ(made.exitCode, 0) << made.output << made.errors;
        if (made.exitCode != 0)
            return 0;
        program = x.Spawn({lc::testpaths::Program("lc65k"), pub.string()}, OnDisplayEnv(), log);
        const ::Window main = x.WaitForWindow("^Leafcraft 6\\.5$", 10000);
        EXPECT_NE(main, 0u) << x.WindowTree() << Log();
        const bool shown = main != 0 && WaitUntil(10000, [&] {
            return Count(x.PublishedText(main), name) > 0;
        });
        EXPECT_TRUE(shown) << x.PublishedText(main) << Log();
        if (!shown || !PointAt(main) || !x.Keys({"ctrl+p"}))
            return 0;
        const ::Window print = x.WaitForWindow("^인쇄$", 10000);
        EXPECT_NE(print, 0u) << "Print did not show\n" << x.WindowTree() << Log();
        return print;
    }
};

TEST_F(PrintDialogDisplayTest, TheColourPagesSeparationsPrintEachPageOnceAPlate)
{
    LC_SKIP_WITHOUT_XVFB();
    if (!fs::exists("/usr/bin/gs"))
        GTEST_SKIP() << "gs (package ghostscript) is not installed";
    // Ctrl+P opens the Print dialog; Alt+C its colour page, where Alt+S chooses separations
    // and Alt+P turns the selected (cyan) plate off; Return closes the page with OK and then
    // prints.
    const ::Window print = PrintDialogOver("three.G65", 3);
    ASSERT_NE(print, 0u);
    ASSERT_TRUE(PointAt(print));
    ASSERT_TRUE(x.Keys({"alt+c"}));
    const ::Window colour = x.WaitForWindow("^색상$", 10000);
    ASSERT_NE(colour, 0u) << "the colour page did not show\n" << x.WindowTree() << Log();
    ASSERT_TRUE(PointAt(colour));
    ASSERT_TRUE(x.Keys({"alt+s", "alt+p"}));
    // The keys reach the page in order; the picture is taken once they had time to show.
    static_cast<void>(WaitUntil(500, [] { return false; }));
    static_cast<void>(x.Screenshot((fs::temp_directory_path() / "lc65k_colour_page.png").string(), colour));
    ASSERT_TRUE(x.Keys({"Return"}));
    ASSERT_TRUE(WaitUntil(10000, [&] { return x.WaitForWindow("^색상$", 100) == 0; }))
        << x.WindowTree() << Log();
    ASSERT_TRUE(PointAt(print));
    ASSERT_TRUE(x.Keys({"Return"}));
    const fs::path job = root / "files" / "three.ps";
    ASSERT_TRUE(WaitUntil(20000, [&] { return x.WaitForWindow("^인쇄$", 100) == 0 && fs::exists(job); }))
        << x.WindowTree() << Log();

    // Three pages on the magenta, yellow and black plates: nine pages for Ghostscript.
    const CommandResult gs = RunCommand({"/usr/bin/gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH",
                                         "-sDEVICE=bbox", job.string()},
                                        {}, 30000);
    EXPECT_EQ(gs.exitCode, 0) << gs.output << gs.errors;
    EXPECT_EQ(Count(gs.output + gs.errors, "%%BoundingBox:"), 9) << gs.output << gs.errors;
    EXPECT_EQ(Count(gs.output + gs.errors, "Error"), 0) << gs.output << gs.errors;
}

// The width and height of a PNG file, from its header; 0 x 0 for anything else.
std::pair<int, int> PngSize(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    if (in.gcount() != sizeof header || header[1] != 'P' || header[2] != 'N' || header[3] != 'G')
        return {0, 0};
    auto word = [&](int at) {
        return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
    };
    return {word(16), word(20)};
}

TEST_F(PrintDialogDisplayTest, ThePaperPageChoosesThePaperTheJobPrintsOn)
{
    LC_SKIP_WITHOUT_XVFB();
    if (!fs::exists("/usr/bin/gs"))
        GTEST_SKIP() << "gs (package ghostscript) is not installed";
    // Ctrl+P, then Alt+A opens the paper page with the focus in its paper list: Home picks the
    // list's first paper (A5), Return closes the page with OK and then prints.
    const ::Window print = PrintDialogOver("one.G65", 1);
    ASSERT_NE(print, 0u);
    ASSERT_TRUE(PointAt(print));
    ASSERT_TRUE(x.Keys({"alt+a"}));
    const ::Window paper = x.WaitForWindow("^용지$", 10000);
    ASSERT_NE(paper, 0u) << "the paper page did not show\n" << x.WindowTree() << Log();
    ASSERT_TRUE(PointAt(paper));
    ASSERT_TRUE(x.Keys({"Home"}));
    static_cast<void>(WaitUntil(500, [] { return false; }));
    static_cast<void>(x.Screenshot((fs::temp_directory_path() / "lc65k_paper_page.png").string(), paper));
    ASSERT_TRUE(x.Keys({"Return"}));
    ASSERT_TRUE(WaitUntil(10000, [&] { return x.WaitForWindow("^용지$", 100) == 0; }))
        << x.WindowTree() << Log();
    ASSERT_TRUE(PointAt(print));
    ASSERT_TRUE(x.Keys({"Return"}));
    const fs::path job = root / "files" / "one.ps";
    ASSERT_TRUE(WaitUntil(20000, [&] { return x.WaitForWindow("^인쇄$", 100) == 0 && fs::exists(job); }))
        << x.WindowTree() << x.PublishedText(x.WaitForWindow("^오류$", 100)) << Log();

    // At 72 dots an inch the rendered sheet is A5's 420 x 595 points.
    const fs::path png = root / "one.png";
    const CommandResult gs = RunCommand({"/usr/bin/gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH",
                                         "-sDEVICE=pnggray", "-r72", "-o", png.string(), job.string()},
                                        {}, 30000);
    EXPECT_EQ(gs.exitCode, 0) << gs.output << gs.errors;
    EXPECT_EQ(Count(gs.output + gs.errors, "Error"), 0) << gs.output << gs.errors;
    EXPECT_EQ(PngSize(png), std::make_pair(420, 595));
}

TEST_F(PrintDialogDisplayTest, TheFeaturesPageChoosesAnOptionTheJobCarries)
{
    LC_SKIP_WITHOUT_XVFB();
    // Ctrl+P, then Alt+E opens the features page with the focus in its one pop-up, the proof
    // stamp at no choice: Down chooses On; Return closes the page with OK and then prints.
    const ::Window print = PrintDialogOver("stamp.G65", 1);
    ASSERT_NE(print, 0u);
    ASSERT_TRUE(PointAt(print));
    ASSERT_TRUE(x.Keys({"alt+e"}));
    const ::Window features = x.WaitForWindow("^기능$", 10000);
    ASSERT_NE(features, 0u) << "the features page did not show\n" << x.WindowTree() << Log();
    ASSERT_TRUE(PointAt(features));
    ASSERT_TRUE(x.Keys({"Down"}));
    static_cast<void>(WaitUntil(500, [] { return false; }));
    static_cast<void>(x.Screenshot((fs::temp_directory_path() / "lc65k_features_page.png").string(), features));
    ASSERT_TRUE(x.Keys({"Return"}));
    ASSERT_TRUE(WaitUntil(10000, [&] { return x.WaitForWindow("^기능$", 100) == 0; }))
        << x.WindowTree() << Log();
    ASSERT_TRUE(PointAt(print));
    ASSERT_TRUE(x.Keys({"Return"}));
    const fs::path job = root / "files" / "stamp.ps";
    ASSERT_TRUE(WaitUntil(20000, [&] { return x.WaitForWindow("^인쇄$", 100) == 0 && fs::exists(job); }))
        << x.WindowTree() << Log();
    std::string text;
    ASSERT_TRUE(WaitUntil(10000, [&] {
        std::ifstream in(job);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return text.find("%%EOF") != std::string::npos;
    }));
    EXPECT_EQ(Count(text, "% lc proof stamp on"), 1) << text.substr(0, 4000);
    EXPECT_EQ(Count(text, "% lc proof stamp off"), 0);
}

// The job's text once it is whole.
std::string JobText(const fs::path& job)
{
    std::string text;
    static_cast<void>(WaitUntil(10000, [&] {
        std::ifstream in(job);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return text.find("%%EOF") != std::string::npos;
    }));
    return text;
}

TEST_F(PrintDialogDisplayTest, LandscapeOnTheDialogPrintsTheSheetTurned)
{
    LC_SKIP_WITHOUT_XVFB();
    // Ctrl+P, Alt+L chooses landscape on the dialog itself; Return prints.
    const ::Window print = PrintDialogOver("wide.G65", 1);
    ASSERT_NE(print, 0u);
    ASSERT_TRUE(PointAt(print));
    ASSERT_TRUE(x.Keys({"alt+l"}));
    static_cast<void>(WaitUntil(500, [] { return false; }));
    static_cast<void>(x.Screenshot((fs::temp_directory_path() / "lc65k_print_dialog.png").string(), print));
    ASSERT_TRUE(x.Keys({"Return"}));
    const fs::path job = root / "files" / "wide.ps";
    ASSERT_TRUE(WaitUntil(20000, [&] { return x.WaitForWindow("^인쇄$", 100) == 0 && fs::exists(job); }))
        << x.WindowTree() << Log();
    // The page set-up turns the sheet a quarter (the description has no Plus90 rule).
    const std::string text = JobText(job);
    EXPECT_EQ(Count(text, "-90 k1`65"), 1) << text.substr(0, 4000);
}

TEST_F(PrintDialogDisplayTest, AnotherDescriptionChosenOnTheDialogGivesItsPaper)
{
    LC_SKIP_WITHOUT_XVFB();
    if (!fs::exists("/usr/bin/gs"))
        GTEST_SKIP() << "gs (package ghostscript) is not installed";
    // Ctrl+P opens on the first description; Alt+R goes to the description pop-up, Down
    // chooses the second, whose one paper is 700 x 500 points; Return prints.
    const ::Window print = PrintDialogOver("other.G65", 1);
    ASSERT_NE(print, 0u);
    ASSERT_TRUE(PointAt(print));
    ASSERT_TRUE(x.Keys({"alt+r", "Down"}));
    static_cast<void>(WaitUntil(500, [] { return false; }));
    ASSERT_TRUE(x.Keys({"Return"}));
    const fs::path job = root / "files" / "other.ps";
    ASSERT_TRUE(WaitUntil(20000, [&] { return x.WaitForWindow("^인쇄$", 100) == 0 && fs::exists(job); }))
        << x.WindowTree() << x.PublishedText(x.WaitForWindow("^오류$", 100)) << Log();
    static_cast<void>(JobText(job));
    const fs::path png = root / "other.png";
    const CommandResult gs = RunCommand({"/usr/bin/gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH",
                                         "-sDEVICE=pnggray", "-r72", "-o", png.string(), job.string()},
                                        {}, 30000);
    EXPECT_EQ(gs.exitCode, 0) << gs.output << gs.errors;
    EXPECT_EQ(PngSize(png), std::make_pair(700, 500));
}

TEST_F(PrintDialogDisplayTest, ThePaperPagesPreviewShowsItsLegendAndTheOffsetChoice)
{
    LC_SKIP_WITHOUT_XVFB();
    // Alt+A opens the paper page; a click on its preview (the right column) shows the legend
    // and the offset choice, a click on "Use Printable Area" takes it, and another click on the
    // preview shows the picture, whose text now says the printable area.
    const ::Window print = PrintDialogOver("legend.G65", 1);
    ASSERT_NE(print, 0u);
    ASSERT_TRUE(PointAt(print));
    ASSERT_TRUE(x.Keys({"alt+a"}));
    const ::Window paper = x.WaitForWindow("^용지$", 10000);
    ASSERT_NE(paper, 0u) << "the paper page did not show\n" << x.WindowTree() << Log();
    const std::vector<int> g = Geometry(paper);
    ASSERT_GT(g[2], 0);
    auto click = [&](double across, double down) {
        return x.Run({"xdotool", "mousemove", std::to_string(g[0] + static_cast<int>(g[2] * across)),
                      std::to_string(g[1] + static_cast<int>(g[3] * down)), "click", "1"})
                   .exitCode == 0;
    };
    EXPECT_EQ(Count(x.PublishedText(paper), "Use Printable Area"), 0) << x.PublishedText(paper);
    ASSERT_TRUE(click(0.85, 0.4));
    ASSERT_TRUE(WaitUntil(5000, [&] { return Count(x.PublishedText(paper), "Use Printable Area") > 0; }))
        << x.PublishedText(paper) << Log();
    static_cast<void>(x.Screenshot((fs::temp_directory_path() / "lc65k_paper_legend.png").string(), paper));
    // The second radio lies in the left column's last row.
    ASSERT_TRUE(click(0.42, 0.83));
    ASSERT_TRUE(click(0.85, 0.4));
    ASSERT_TRUE(WaitUntil(5000, [&] { return Count(x.PublishedText(paper), "Use Printable Area") == 0; }))
        << x.PublishedText(paper) << Log();
    static_cast<void>(WaitUntil(500, [] { return false; }));
    static_cast<void>(x.Screenshot((fs::temp_directory_path() / "lc65k_paper_printable.png").string(), paper));
    // Shift, Ctrl and Alt held over a click show the credits.
    ASSERT_EQ(x.Run({"xdotool", "keydown", "shift", "keydown", "ctrl", "keydown", "alt", "click", "1",
                     "keyup", "alt", "keyup", "ctrl", "keyup", "shift"})
                  .exitCode,
              0);
    static_cast<void>(WaitUntil(500, [] { return false; }));
    static_cast<void>(x.Screenshot((fs::temp_directory_path() / "lc65k_paper_credits.png").string(), paper));
    ASSERT_TRUE(click(0.91, 0.94));   // Cancel
    ASSERT_TRUE(WaitUntil(10000, [&] { return x.WaitForWindow("^용지$", 100) == 0; })) << x.WindowTree() << Log();
}

}  // namespace
