// The Indents/Tabs dialog of lc65k on a private X server (Xvfb), worked with xdotool: Type >
// Indents/Tabs opens it, clicks on its ruler set stops (the position field shows the last),
// a stop dragged off the ruler goes, and OK keeps the others: the dialog opened again shows
// the first stop's position.
#include "platform/base/tests/TestPaths.h"
#include "platform/win/tests/ProgramDisplayTest.h"
#include "platform/win/tests/XvfbSession.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <X11/Xlib.h>

#include <csignal>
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

constexpr const char* kTabsTitle = "^들여쓰기/탭$";

class TabsDialogDisplayTest : public lc::win::testing::ProgramDisplayTest {
protected:
    // The pointer moved to (x, y) of `window`, then the actions given ("click", "mousedown",
    // "mouseup" or another "move x y").
    bool Mouse(::Window window, const std::vector<std::string>& steps) const
    {
        std::vector<std::string> argv = {"xdotool"};
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (steps[i] == "move") {
                argv.insert(argv.end(), {"mousemove", "--window", std::to_string(window),
                                         steps[i + 1], steps[i + 2]});
                i += 2;
            } else {
                argv.insert(argv.end(), {steps[i], "1"});
            }
        }
        return x.Run(argv).exitCode == 0;
    }
    // The position field's text: the line after the label "위치:" of what the dialog publishes
    // (the next button's name follows the label directly while the field is empty).
    std::string Position(::Window dialog) const
    {
        const std::string text = x.PublishedText(dialog);
        const std::string label = "위치:\n";
        const std::size_t at = text.find(label);
        if (at == std::string::npos)
            return "(no position field)";
        const std::size_t from = at + label.size();
        const std::string line = text.substr(from, text.find('\n', from) - from);
        return line == "추가" ? "" : line;   // an empty field publishes no line
    }
    ::Window OpenTabs(::Window main) const
    {
        if (x.Run({"xdotool", "mousemove", "--window", std::to_string(main), "640", "500"}).exitCode != 0 ||
            !x.Keys({"alt+t", "i"}))
            return 0;
        return x.WaitForWindow(kTabsTitle, 10000);
    }
};

TEST_F(TabsDialogDisplayTest, StopsClickedOnTheRulerAreKeptByOk)
{
    LC_SKIP_WITHOUT_XVFB();
    std::string why;
    ASSERT_TRUE(x.Start(&why)) << why;
    const fs::path pub = root / "files" / "tabs.G65";
    const CommandResult made = Lcpub("new 1\nsave " + pub.string() + "\nclose\n");
    ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;
    program = x.Spawn({lc::testpaths::Program("lc65k"), pub.string()}, OnDisplayEnv(), log);
    const ::Window main = x.WaitForWindow("^Leafcraft 6\\.5$", 10000);
    ASSERT_NE(main, 0u) << x.WindowTree() << Log();
    ASSERT_TRUE(WaitUntil(10000, [&] {
        return x.PublishedText(main).find("tabs.G65") != std::string::npos;
    })) << x.PublishedText(main) << Log();

    ::Window tabs = OpenTabs(main);
    ASSERT_NE(tabs, 0u) << "Indents/Tabs did not show\n" << x.WindowTree() << Log();
    ASSERT_EQ(Position(tabs), "");
    // The ruler lies along the top of the dialog, under its caption.
    ASSERT_TRUE(Mouse(tabs, {"move", "300", "50", "click"}));
    std::string first;
    ASSERT_TRUE(WaitUntil(5000, [&] { return !(first = Position(tabs)).empty(); }))
        << x.PublishedText(tabs) << Log();
    ASSERT_TRUE(Mouse(tabs, {"move", "400", "50", "mousedown", "move", "450", "52", "mouseup"}));
    std::string dragged;
    ASSERT_TRUE(WaitUntil(5000, [&] { return (dragged = Position(tabs)) != first; }))
        << x.PublishedText(tabs);
    // A third stop taken down below the ruler is removed again.
    ASSERT_TRUE(Mouse(tabs, {"move", "520", "50", "mousedown", "move", "520", "130", "mouseup"}));
    static_cast<void>(x.Screenshot((fs::temp_directory_path() / "lc65k_tabs_dialog.png").string(), tabs));
    ASSERT_TRUE(x.Keys({"Return"}));
    ASSERT_TRUE(WaitUntil(10000, [&] { return x.WaitForWindow(kTabsTitle, 100) == 0; }))
        << x.WindowTree() << Log();

    // Opened again, the dialog shows its first stop: the one clicked first.
    tabs = OpenTabs(main);
    ASSERT_NE(tabs, 0u) << x.WindowTree() << Log();
    EXPECT_TRUE(WaitUntil(5000, [&] { return Position(tabs) == first; }))
        << "shows \"" << Position(tabs) << "\", the first stop was at \"" << first << "\"";
}

}  // namespace
