// The box corner dialog of lc65k on a private X server (Xvfb), worked with xdotool: with a box
// selected, Element > corner style opens it showing the six corners; Escape closes it, and
// opened again, Return takes the box's own corner and closes it.
#include "platform/base/tests/TestPaths.h"
#include "platform/win/tests/ProgramDisplayTest.h"
#include "platform/win/tests/XvfbSession.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using lc::win::testing::CommandResult;
using lc::win::testing::WaitUntil;

constexpr const char* kCornersTitle = "^모서리 모양$";

class BoxCornerDialogDisplayTest : public lc::win::testing::ProgramDisplayTest {
protected:
    ::Window OpenCorners(::Window main) const
    {
        if (x.Run({"xdotool", "mousemove", "--window", std::to_string(main), "640", "500"}).exitCode != 0 ||
            !x.Keys({"ctrl+a", "alt+m", "r"}))
            return 0;
        return x.WaitForWindow(kCornersTitle, 10000);
    }
};

TEST_F(BoxCornerDialogDisplayTest, ElementCornerStyleOpensTheDialogOnTheSelectedBox)
{
    LC_SKIP_WITHOUT_XVFB();
    std::string why;
    ASSERT_TRUE(x.Start(&why)) << why;
    const fs::path pub = root / "files" / "corners.G65";
    const CommandResult made = Lcpub("new 1\nbox\nsave " + pub.string() + "\nclose\n");
    ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;
    program = x.Spawn({lc::testpaths::Program("lc65k"), pub.string()}, OnDisplayEnv(), log);
    const ::Window main = x.WaitForWindow("^Leafcraft 6\\.5$", 10000);
    ASSERT_NE(main, 0u) << x.WindowTree() << Log();
    ASSERT_TRUE(WaitUntil(10000, [&] {
        return x.PublishedText(main).find("corners.G65") != std::string::npos;
    })) << x.PublishedText(main) << Log();

    ::Window corners = OpenCorners(main);
    ASSERT_NE(corners, 0u) << "the corner dialog did not show\n" << x.WindowTree() << Log();
    const std::string text = x.PublishedText(corners);
    for (const char* corner : {"직각", "약간 둥글게", "둥글게", "많이 둥글게", "오목하게", "비스듬하게"})
        EXPECT_NE(text.find(corner), std::string::npos) << corner << " missing from\n" << text;
    static_cast<void>(x.Screenshot((fs::temp_directory_path() / "lc65k_box_corners.png").string(), corners));
    ASSERT_TRUE(x.Keys({"Escape"}));
    ASSERT_TRUE(WaitUntil(10000, [&] { return x.WaitForWindow(kCornersTitle, 100) == 0; }))
        << x.WindowTree() << Log();

    // The box's own corner is checked, so OK is there to take at once.
    corners = OpenCorners(main);
    ASSERT_NE(corners, 0u) << x.WindowTree() << Log();
    ASSERT_TRUE(x.Keys({"Return"}));
    EXPECT_TRUE(WaitUntil(10000, [&] { return x.WaitForWindow(kCornersTitle, 100) == 0; }))
        << "Return did not close the dialog\n" << x.WindowTree() << Log();
}

}  // namespace
