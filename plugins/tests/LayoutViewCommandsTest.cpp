// The layout-view commands and queries of scripts run by lc65k headless: what they leave in
// the saved publication, what the queries answer, and how bad arguments stop the script.
#include "plugins/tests/ScriptProgramSupport.h"

#include <cstdint>

namespace {

using pluginstest::Outcome;
using pluginstest::ScriptProgram;
namespace fs = std::filesystem;

// The queries of the current page answer its guides (twips from the zero point, which starts
// at the page's top left) and its page ids; ids and numbers go both ways.
TEST_F(ScriptProgram, ScriptsReadTheGuidesAndPageIdsOfThePage)
{
    const Outcome run = Script("new 4\n"
                               "rulerguides?\nrulerguides2?\n"
                               "addhguide 30\naddhguide 60\naddvguide 20\n"
                               "rulerguides?\nrulerguides2?\n"
                               "columnguides?\ncolumnguides2?\n"
                               "pageidornumber2? 2\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // 30 and 60 mm are 1701 and 3402 twips, 20 mm 1134; one column between the margins.
    EXPECT_EQ(run.out, "0\n0\n2,1701,3402\n1,1134\n1,1417,10772\n0,0,1,1\n15\n");

    const Outcome back = Script("new 4\npageidornumber? 15\npageidornumber2? 4\n");
    ASSERT_EQ(back.exitCode, 0) << back.err;
    EXPECT_EQ(back.out, "2\n17\n");

    struct Case {
        const char* line;
        const char* said;
    };
    const Case refused[] = {
        {"pageidornumber? 99", "line 2: 7209\n"},     // no page has that id
        {"pageidornumber? -1", "line 2: 7209\n"},     // nor one of the special ids
        {"pageidornumber2? 5", "line 2: 7209\n"},     // past the last page
        {"pageidornumber2? 0", "line 2: 7209\n"},     // before the first
    };
    for (const Case& c : refused) {
        const Outcome bad = Script(std::string("new 4\n") + c.line + "\n");
        EXPECT_EQ(bad.exitCode, 1) << c.line;
        EXPECT_EQ(bad.err, c.said) << c.line;
    }
    EXPECT_EQ(Script("rulerguides?\n").err, "line 1: 7215\n");
}

// The selected objects become non-printing (second flag word, bit 2) and printing again; the
// others keep their mark; without an object tool the command is refused.
TEST_F(ScriptProgram, SelectedObjectsAreMarkedNonPrinting)
{
    const Outcome run = Script("new 1\nbox 10 10 40 30\nline 50 50 90 50\nsetobjectflag 1\n"
                               "saveas \"off.G65\"\nselectobject 1 1\nsetobjectflag2 1\n"
                               "selectobject 1 2\nsetobjectflag 0\nsaveas \"swapped.G65\"\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto marks = [this](const std::string& file) {
        std::string out;
        for (int i = 0; i < 2; ++i) {
            const std::vector<unsigned char> rec = Record(file, 22, i);
            out += rec.size() > 2 ? ((rec[2] & 0x04) != 0 ? "N" : "p") : "?";
        }
        return out;
    };
    EXPECT_EQ(marks("off.G65"), "pN");       // the line was selected
    EXPECT_EQ(marks("swapped.G65"), "Np");
    EXPECT_EQ(Shell("'" + lc::testpaths::Program("lcstore") + "' check swapped.G65").exitCode, 0);
    EXPECT_EQ(Script("new 1\nsetobjectflag 1\n").err, "line 2: 7215\n");   // the bare pointer
}

// A master renamed keeps its pages and answers to its new name only; bad names are refused
// by their argument's number and change nothing.
TEST_F(ScriptProgram, AMasterIsRenamedByScript)
{
    const Outcome run = Script("new 2\nnewmaster \"Chapter\" 0\napplymaster \"Chapter\" \"\" \"all\" 0 0\n"
                               "renamemaster \"Chapter\" \"Part\" 0\nsaveas \"renamed.G65\"\n"
                               "applymaster \"Part\" \"\" \"1\" 0 0\napplymaster \"Chapter\" \"\" \"1\" 0 0\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "line 7: 6051\n");
    const Outcome list = Shell("'" + lc::testpaths::Program("lcstore") +
                               "' lists renamed.G65 | awk '$2 == 47 { print $1; exit }'");
    ASSERT_FALSE(list.out.empty());
    const std::vector<unsigned char> master = Record("renamed.G65", std::stoi(list.out), 2);
    ASSERT_GT(master.size(), 8u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(master.data()), 4), "Part");
    EXPECT_EQ(master[4], 0);

    struct Case {
        const char* line;
        const char* said;
    };
    const Case refused[] = {
        {"renamemaster \"\" \"Part\" 0", "7223, argument 1"},
        {"renamemaster \"Chapter\" \"\" 0", "7223, argument 2"},
        {"renamemaster \"Chapter\" \"Part\" 2", "7223, argument 3"},
        {"renamemaster \"Nobody\" \"Part\" 0", "6051"},
        {"renamemaster \"Chapter\" \"[Part]\" 0", "7223, argument 2"},
        {"renamemaster \"Chapter\" \"Other\" 0", "6053"},
    };
    for (const Case& c : refused) {
        const Outcome bad = Script(std::string("new 2\nnewmaster \"Chapter\" 0\nnewmaster \"Other\" 0\n") +
                                   c.line + "\nsaveas \"after.G65\"\n");
        EXPECT_EQ(bad.exitCode, 1) << c.line;
        EXPECT_EQ(bad.err, std::string("line 4: ") + c.said + "\n") << c.line;
        EXPECT_FALSE(fs::exists(m_root / "after.G65")) << c.line;
    }
    // A name that is there already with flag 1 is no error, and nothing is renamed.
    const Outcome kept = Script("new 2\nnewmaster \"Chapter\" 0\nnewmaster \"Other\" 0\n"
                                "renamemaster \"Chapter\" \"Other\" 1\napplymaster \"Chapter\" \"\" \"1\" 0 0\n");
    EXPECT_EQ(kept.exitCode, 0) << kept.err;
}

// The view option of the scroll bars is kept in the publication state (bit 12 of its first
// word); redrawing held back and resumed, the dialog asked for and the story editor opened
// leave a publication that passes the store check.
TEST_F(ScriptProgram, ViewLinesLeaveASoundPublication)
{
    const Outcome run = Script("new 2\nsaveas \"before.G65\"\nsetpubflag1000 0\nsaveas \"hidden.G65\"\n"
                               "setpubflag1000 1\nsaveas \"shown.G65\"\n"
                               "deferredraw 0\nbox 10 10 40 30\nbox 50 50 60 60\ndeferredraw -5\n"
                               "gotopagedialog\nsaveas \"drawn.G65\"\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto option = [this](const std::string& file) {
        const std::vector<unsigned char> state = Record(file, 1, 0);
        return state.size() > 2 ? (state[1] & 0x10) != 0 : false;
    };
    EXPECT_FALSE(option("hidden.G65"));
    EXPECT_TRUE(option("shown.G65"));
    EXPECT_EQ(PageObjects("drawn.G65"), "2\n");
    EXPECT_EQ(Shell("'" + lc::testpaths::Program("lcstore") + "' check drawn.G65").exitCode, 0);
    // Clear with an object tool deletes the selection only; with nothing open it does nothing.
    const Outcome cleared = Script("new 1\nbox 10 10 40 30\nline 50 50 90 50\nselectobject 1 1\nclear2\n"
                                   "saveas \"cleared.G65\"\n");
    EXPECT_EQ(cleared.exitCode, 0) << cleared.err;
    EXPECT_EQ(PageObjects("cleared.G65"), "1\n");
    EXPECT_EQ(Record("cleared.G65", 22, 0).at(0), 3);   // the line is left
    EXPECT_EQ(Script("clear2\n").exitCode, 0);
    // The windows tiled and cascaded, from the layout view and from a story window.
    const Outcome arranged = Script("new 1\nnew 1\nwindowarrangeone\nwindowarrangetwo\nbox 10 10 40 30\n"
                                    "editstory\nwindowarrangeone\nwindowarrangetwo\n");
    EXPECT_EQ(arranged.exitCode, 0) << arranged.err;
    for (const char* line : {"setpubflag1000 1", "gotopagedialog", "editstory", "windowarrangeone",
                             "windowarrangetwo"})
        EXPECT_EQ(Script(std::string(line) + "\n").err, "line 1: 7215\n") << line;
}

}  // namespace

namespace {

using pluginstest::Outcome;
using pluginstest::ScriptProgram;
namespace fs = std::filesystem;

// A column guide moved by script stays inside its range (the column at least 240 twips, the
// margin beyond the last); the view centre becomes the page record's (its words 8 and 10, page
// units: x from the spine, y from the page's middle); bad numbers are refused by position.
TEST_F(ScriptProgram, ColumnGuidesAndTheViewCentreAreSetByScript)
{
    const Outcome run = Script("new 1\nmovecolumnguide 1 0 150 0\ncolumnguides?\n"
                               "movecolumnguide 1 0 20 2\ncolumnguides?\n"
                               "movecolumnguide 1 0 200 0\ncolumnguides?\n"
                               "setviewcenter 100 150\nsaveas \"c.G65\"\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // 150 mm is 8504 twips; 20 mm would leave less than 240: the edge stops at 1417 + 240;
    // 200 mm lies beyond the right margin: the edge stops at it.
    EXPECT_EQ(run.out, "1,1417,8504\n1,1417,1657\n1,1417,10772\n");
    const std::vector<unsigned char> page = Record("c.G65", 2, 0);
    ASSERT_GT(page.size(), 12u);
    EXPECT_EQ(static_cast<std::int16_t>(page[8] | page[9] << 8), 5669);   // 100 mm
    EXPECT_EQ(static_cast<std::int16_t>(page[10] | page[11] << 8), 8504 - 16838 / 2);

    struct Case {
        const char* line;
        const char* said;
    };
    const Case refused[] = {
        {"movecolumnguide 0 0 150 0", "7223, argument 1"},
        {"movecolumnguide 21 0 150 0", "7223, argument 1"},
        {"movecolumnguide 1 1 150 0", "7223, argument 2"},
        {"movecolumnguide 1 0 150 3", "7223, argument 4"},
        {"movecolumnguide 1 0 9000 0", "7223, argument 3"},
        {"setviewcenter 9000 10", "7223, argument 1"},
        {"setviewcenter 10 9000", "7223, argument 2"},
    };
    for (const Case& c : refused) {
        const Outcome bad = Script(std::string("new 1\n") + c.line + "\nsaveas \"after.G65\"\n");
        EXPECT_EQ(bad.exitCode, 1) << c.line;
        EXPECT_EQ(bad.err, std::string("line 2: ") + c.said + "\n") << c.line;
        EXPECT_FALSE(fs::exists(m_root / "after.G65")) << c.line;
    }
}

}  // namespace
