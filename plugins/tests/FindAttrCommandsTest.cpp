// The find and change type options and the find, change and spelling windows set by script in
// the story window: each value checked before anything is stored, and the lines refused outside
// the story editor.
#include "plugins/tests/ScriptProgramSupport.h"

#include "platform/base/tests/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

using pluginstest::Outcome;
using pluginstest::ScriptProgram;

TEST_F(ScriptProgram, FindTypeOptionsTakeOnlyTheirValuesInTheStoryWindow)
{
    Write("cats.txt", "The cat sat on the mat.\r\n");
    Write("make.txt", "new 1\nplace " + (m_root / "cats.txt").string() + "\nsaveas " +
                          (m_root / "cats.G65").string() + "\nclose\n");
    const Outcome made = Shell("'" + lc::testpaths::Program("lcpub") + "' --defaults config run make.txt");
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
    // The story window opened on the placed story, the script run there, back to the layout.
    const auto drive = [this](const std::string& script) {
        Write("s.lcs", script);
        Write("drive.txt", "wait 500\ncommand 2050\nwait 100\nclick 784 160\nwait 100\nkey ctrl+e\n"
                           "wait 300\nscript s.lcs\ncommand 787\nwait 200\nquit\n");
        return Shell("'" + lc::testpaths::Program("lcdrive") + "' drive.txt -- cats.G65");
    };
    struct Case {
        const char* line;
        const char* said;   // null: accepted
    };
    const Case cases[] = {
        {"setfindtypeoptions 1000, -3, \"\", 1004\n", nullptr},
        {"definecolor \"Leaf\", 3, 80, 0, 100, 0\nsetfindtypeoptions2 -2, 5, \"Leaf\", -3\n", nullptr},
        {"setfindtypeoptions 50, 0, \"\", 0\n", nullptr},
        {"setfindtypeoptions 49, 0, \"\", 0\n", "line 1: 7209"},
        {"setfindtypeoptions 2501, -2, \"\", -2\n", "line 1: 7209"},
        {"setfindtypeoptions -2, 6, \"\", -2\n", "line 1: 7209"},
        {"setfindtypeoptions -2, -1, \"\", -2\n", "line 1: 7209"},
        {"setfindtypeoptions -2, -2, \"\", -1\n", "line 1: 7209"},
        {"setfindtypeoptions2 -2, -2, \"\", 1006\n", "line 1: 7209"},
        {"setfindtypeoptions -2, -2, \"No such colour\", -2\n", "line 1: 7209"},
        {"changewindow 1\nchangewindow 0\nfindwindow 1\nfindwindow 0\n", nullptr},
        {"findwindow 2\n", "line 1: 7209"},
        {"spellingwindow -1\n", "line 1: 7209"},
    };
    for (const Case& k : cases) {
        const Outcome run = drive(k.line);
        if (!k.said) {
            EXPECT_EQ(run.exitCode, 0) << k.line << run.out << run.err;
        } else {
            EXPECT_NE(run.exitCode, 0) << k.line;
            EXPECT_NE(run.err.find(k.said), std::string::npos) << k.line << ": " << run.err;
        }
    }
    // Outside the story window.
    EXPECT_EQ(Script("new 1\nsetfindtypeoptions -2, -2, \"\", -2\n").err, "line 2: 7230\n");
    EXPECT_EQ(Script("new 1\nfindwindow 1\n").err, "line 2: 7230\n");
}

}  // namespace
