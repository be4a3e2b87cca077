// Script files run end to end: lc65k started headless in a process of its own with
// --script, and lcdrive's script line, in a folder of the test's; the publication the script
// saved read back by lcstore.
#include "plugins/tests/ScriptProgramSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using pluginstest::Outcome;
using pluginstest::ScriptProgram;

TEST_F(ScriptProgram, FileCommandsMakeAPublicationThatOutsideReadersAccept)
{
    const Outcome run = Script("-- made by a test\n"
                           "new 3\n"
                           "saveas \"a.G65\"\n"
                           "close\n"
                           "open \"a.G65\"\n"
                           "save\n"
                           "recorder \"r.txt\" 1\n"
                           "recorder?\n"
                           "quit\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "r.txt,1,6.52\n");
    ASSERT_TRUE(fs::is_regular_file(m_root / "a.G65"));
    EXPECT_TRUE(fs::exists(m_root / "r.txt"));
    const Outcome check = Shell("'" + lc::testpaths::Program("lcstore") + "' check a.G65");
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    // Debian's interpreter, where python3-olefile is installed.
    ASSERT_EQ(std::system("/usr/bin/python3 -c 'import olefile' 2>/dev/null"), 0)
        << "python3-olefile is missing (scripts/setup installs it)";
    const Outcome ole = Shell("/usr/bin/python3 -c \"import olefile,sys; o=olefile.OleFileIO('a.G65'); "
                              "sys.exit(0 if o.exists('Leafcraft') else 1)\"");
    EXPECT_EQ(ole.exitCode, 0) << ole.err;
}

// The Addition built with the program, run by name from a script: its Nth run makes a
// publication of 2 + N pages (its count kept through the utility interface), which the
// script saves; an Addition of no loaded name is a bad first argument.
TEST_F(ScriptProgram, ScriptsRunTheSampleAdditionThroughItsInterfaces)
{
    const Outcome run = Script("invokeaddition \"LCSample\"\n"
                               "saveas \"one.G65\"\n"
                               "invokeaddition \"LCSample\" 0\n"
                               "saveas \"two.G65\"\n"
                               "invokeaddition \"LCSample\" 2\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "line 5: 7223\n");
    for (const auto& [file, pages] : {std::pair{"one.G65", "3"}, std::pair{"two.G65", "4"}}) {
        const Outcome lists = Shell("'" + lc::testpaths::Program("lcstore") + "' lists " + file +
                                    " | awk 'NR > 2 && $2 == 5 { print $4 }'");
        EXPECT_EQ(lists.out, std::string(pages) + "\n") << file << lists.err;
    }
    EXPECT_EQ(Script("invokeaddition \"Nobody\"\n").err, "line 1: 7223\n");
    // The Additions loaded, and the folders searched: beside bin/, then the user's data folder.
    const Outcome query = Script("additions?\nadditionsfolders?\n");
    EXPECT_EQ(query.exitCode, 0) << query.err;
    EXPECT_EQ(query.out, "1,LCSample.add,LCSample\n" + lc::testpaths::BuildDir() +
                             "/lib/lc65k/additions," + (m_root / "data").string() +
                             "/lc65k/additions\n");
}

// Each bad line stops the script with its code and its number, and nothing after it runs.
TEST_F(ScriptProgram, BadLinesStopTheScriptWithTheirCodeAndNumber)
{
    std::string tokens = "new";
    for (int i = 0; i < 160; ++i)
        tokens += " 1";
    const std::string huge = "saveas \"" + std::string(1 << 20, 'x') + "\"";
    struct Case {
        std::string line;
        const char* said;
    };
    const Case cases[] = {
        {"5 new", "line 2: 7226"},
        {"nosuch 1", "line 2: 7226"},
        {"new abc", "line 2: 7227"},
        {"new 123456789012345678901234567890", "line 2: 7227"},
        {tokens, "line 2: 7227"},
        {"saveas \"a\rb.G65\"", "line 2: 7227"},
        {"saveas", "line 2: 7223"},                // the path reads empty
        {huge, "line 2: 7227"},
        {"recorder \"" + std::string(256, 'r') + "\" 1", "line 2: 7223"},
        {"new 1000", "line 2: 7209"},
        {"openurl \"http://example.org/a%2F..%2Fx\"", "line 2: 7223"},   // a name out of its folder
        {"openurl \"http://example.org/..\"", "line 2: 7223"},
    };
    for (const Case& c : cases) {
        const Outcome run = Script("new 1\n" + c.line + "\nsaveas \"after.G65\"\nquit\n");
        EXPECT_EQ(run.exitCode, 1) << c.line.substr(0, 60);
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.line.substr(0, 60) << ": " << run.err;
        EXPECT_FALSE(fs::exists(m_root / "after.G65")) << c.line.substr(0, 60);
    }
}

// The sample Addition's first menu item (15361, the first of Utilities > Plug-ins) run as the
// menu runs it: a new publication of 3 pages, which a script line then saves.
TEST_F(ScriptProgram, ThePlugInsMenuRunsTheSampleAddition)
{
    Write("save.lcs", "saveas \"menu.G65\"\n");
    Write("drive.txt", "command 15361\nwait 100\nscript save.lcs\nquit\n");
    const Outcome run = Shell("'" + lc::testpaths::Program("lcdrive") + "' drive.txt");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const Outcome lists = Shell("'" + lc::testpaths::Program("lcstore") +
                                "' lists menu.G65 | awk 'NR > 2 && $2 == 5 { print $4 }'");
    EXPECT_EQ(lists.out, "3\n") << lists.err;
}

TEST_F(ScriptProgram, LcdriveRunsAScriptLine)
{
    Write("make.lcs", "new 3\nsaveas \"d.G65\"\nrecorder?\n");
    Write("drive.txt", "script make.lcs\nquit\n");
    const Outcome run = Shell("'" + lc::testpaths::Program("lcdrive") + "' drive.txt");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(",0,6.52"), std::string::npos) << run.out;
    EXPECT_TRUE(fs::is_regular_file(m_root / "d.G65"));

    Write("bad.lcs", "new 1000\n");
    Write("drive.txt", "script bad.lcs\nquit\n");
    const Outcome bad = Shell("'" + lc::testpaths::Program("lcdrive") + "' drive.txt");
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_NE(bad.err.find("line 1: 7209"), std::string::npos) << bad.err;
}

}  // namespace
