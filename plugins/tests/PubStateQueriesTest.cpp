// The page, publication-setting and master queries of scripts run by lc65k headless: what each
// answers as the script turns pages, changes the page sides, saves and makes masters, and with
// no publication open.
#include "plugins/tests/ScriptProgramSupport.h"

namespace {

using pluginstest::Outcome;
using pluginstest::ScriptProgram;

TEST_F(ScriptProgram, ScriptsReadThePagesAndSidesOfThePublication)
{
    struct Case {
        const char* lines;   // after "new 5" (double-sided, facing pages)
        const char* out;
    };
    const Case cases[] = {
        {"getpagecount?\ngetpubflags?\n", "5\n1,1\n"},
        {"insertpages 2 1\ngetpagecount?\n", "7\n"},
        {"getcurrentpage?\n", "1\n"},                          // page 1 stands alone
        {"gotopage 3\ngetcurrentpage?\n", "2\n"},              // a spread by its left page
        {"gotopage 5\ngetcurrentpage?\n", "4\n"},
        {"gotopage -4\ngetcurrentpage?\n", "-3\n"},            // both masters on show
        {"setpagesides 1 0\ngetpubflags?\ngotopage 3\ngetcurrentpage?\n", "1,0\n3\n"},
        {"setpagesides 1 0\ngotopage -3\ngetcurrentpage?\ngotopage -4\ngetcurrentpage?\n",
         "-3\n-4\n"},
        {"setpagesides 0 0\ngetpubflags?\ngotopage -4\ngetcurrentpage?\n", "0,0\n-4\n"},
        {"getpubpagesize?\n", "11906,16838\n"},                // A4 in twips
        {"close\ngetpagecount?\n", "0\n"},
        // The file's state: changed by a box, unchanged once saved, changed again.
        {"pubfilestate?\nbox 10 10 40 30\npubfilestate?\nsaveas \"f.G65\"\npubfilestate?\n"
         "box 50 50 60 60\npubfilestate?\n",
         "0\n1\n0\n1\n"},
    };
    for (const Case& k : cases) {
        const Outcome run = Script(std::string("new 5\n") + k.lines);
        EXPECT_EQ(run.exitCode, 0) << k.lines << run.err;
        EXPECT_EQ(run.out, k.out) << k.lines;
    }
    // With no publication the page count is 0 and the others have nothing to read.
    EXPECT_EQ(Script("getpagecount?\n").out, "0\n");
    for (const char* query :
         {"getcurrentpage?\n", "getpubflags?\n", "getpubpagesize?\n", "pubfilestate?\n"})
        EXPECT_EQ(Script(query).err, "line 1: 7215\n") << query;
}

// The masters by record id: the list counts the document master with the others (each by the
// id of its second record, in name order) and a name is read by any of those ids.
TEST_F(ScriptProgram, ScriptsReadTheMastersByTheirRecords)
{
    const Outcome run = Script("new 2\nnewmaster \"Chapter\" 0\nnewmaster \"Appendix\" 1\n"
                               "masterlist?\nmastername? 17\nmastername? 19\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string list = ",19,Appendix,17,Chapter\n";
    const std::size_t names = run.out.find(list);
    EXPECT_EQ(run.out.rfind("3,13,", 0), 0u) << run.out;
    ASSERT_NE(names, std::string::npos) << run.out;
    EXPECT_EQ(run.out.substr(names + list.size()), "Chapter\nAppendix\n");

    struct Case {
        const char* script;
        const char* said;
    };
    const Case refused[] = {
        {"new 2\nmastername? 99\n", "line 2: 6051\n"},   // no master record has that id
        {"new 2\nmastername? 2\n", "line 2: 6051\n"},    // nor a page's
        {"masterlist?\n", "line 1: 7215\n"},              // no publication open
        {"mastername? 13\n", "line 1: 7215\n"},
    };
    for (const Case& k : refused) {
        const Outcome bad = Script(k.script);
        EXPECT_EQ(bad.exitCode, 1) << k.script;
        EXPECT_EQ(bad.err, k.said) << k.script;
    }
}

}  // namespace
