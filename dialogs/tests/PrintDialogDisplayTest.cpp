// File > Print of lc65k as a person works it on a private X server (Xvfb), with keys only:
// the Print dialog's colour page turns separations on and the cyan plate off, and Print writes
// the job beside the publication; Ghostscript reads it and finds each page once a plate.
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

class PrintDialogDisplayTest : public lc::win::testing::ProgramDisplayTest {};

TEST_F(PrintDialogDisplayTest, TheColourPagesSeparationsPrintEachPageOnceAPlate)
{
    LC_SKIP_WITHOUT_XVFB();
    if (!fs::exists("/usr/bin/gs"))
        GTEST_SKIP() << "gs (package ghostscript) is not installed";
    std::string why;
    ASSERT_TRUE(x.Start(&why)) << why;
    const fs::path pub = root / "files" / "three.G65";
    const CommandResult made = Lcpub("new 3\nsave " + pub.string() + "\nclose\n");
    ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;

    std::vector<std::string> env = OnDisplayEnv();
    program = x.Spawn({lc::testpaths::Program("lc65k"), pub.string()}, env, log);
    const ::Window main = x.WaitForWindow("^Leafcraft 6\\.5$", 10000);
    ASSERT_NE(main, 0u) << x.WindowTree() << Log();
    ASSERT_TRUE(WaitUntil(10000, [&] { return Count(x.PublishedText(main), "three.G65") > 0; }))
        << x.PublishedText(main) << Log();

    // Ctrl+P opens the Print dialog; Alt+C its colour page, where Alt+S chooses separations
    // and Alt+P turns the selected (cyan) plate off; Return closes the page with OK and then
    // prints.
    ASSERT_TRUE(PointAt(main));
    ASSERT_TRUE(x.Keys({"ctrl+p"}));
    const ::Window print = x.WaitForWindow("^인쇄$", 10000);
    ASSERT_NE(print, 0u) << "Print did not show\n" << x.WindowTree() << Log();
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

}  // namespace
