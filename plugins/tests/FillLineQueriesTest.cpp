// The fill and line of the selection as scripts read it, and the fill-and-line dialog run on a
// plug-in's values: what reaches the dialog, what is answered, and the values refused.
#include "plugins/tests/PluginTestSupport.h"
#include "plugins/tests/ScriptProgramSupport.h"

#include "plugins/commands/HandlerFrame.h"
#include "platform/plugmgr/ParamBlock.h"
#include "tools/FillAndLine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using pluginstest::Outcome;
using pluginstest::ScriptProgram;

// A colour and a tint applied to a box (its fill and its line): the query answers them, and the
// default line, the line menu's fourth entry after the custom one (1 point).
TEST_F(ScriptProgram, TheFillAndLineOfTheSelection)
{
    const Outcome run = Script("new 1\ndefinecolor \"Leaf\", 3, 80, 0, 100, 0\n"
                               "box 10 10 40 30\ncolor \"Leaf\", 50.0\nfillandline?\n"
                               "box 50 50 80 80\nselectall\nfillandline?\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // With a second box of the default colour and tint selected too those are mixed.
    EXPECT_EQ(run.out, "0,Leaf,0,3,0,10,0,Leaf,0,500,500\n0,,0,3,0,10,0,,0,-2,-2\n");
}

// The dialog's values are checked before it runs, each by its number; headless the dialog
// answers Cancel: 7212.
TEST_F(ScriptProgram, TheFillAndLineDialogRefusesBadValues)
{
    const std::string start = "new 1\ndefinecolor \"Leaf\", 3, 80, 0, 100, 0\nfillandlinedialog ";
    struct Case {
        const char* args;
        const char* said;
    };
    const Case cases[] = {
        {"1 \"Leaf\" 0 31 0 2.5 0 \"\" 0 50.0 100.0", "line 3: 7212"},      // cancelled
        {"5 \"\" 0 3 0 0 0 \"\" 0 0 0", "line 3: 7223, argument 1"},        // no style 3-8
        {"17 \"\" 0 3 0 0 0 \"\" 0 0 0", "line 3: 7223, argument 1"},
        {"0 \"Nobody\" 0 3 0 0 0 \"\" 0 0 0", "line 3: 7223, argument 2"},
        {"0 \"\" 2 3 0 0 0 \"\" 0 0 0", "line 3: 7223, argument 3"},
        {"0 \"\" 0 18 0 0 0 \"\" 0 0 0", "line 3: 7223, argument 4"},       // 0-17 and 31 only
        {"0 \"\" 0 3 0 0 -1 \"\" 0 0 0", "line 3: 7223, argument 7"},
        {"0 \"\" 0 3 0 0 0 \"Nobody\" 0 0 0", "line 3: 7223, argument 8"},
        {"0 \"\" 0 3 0 0 0 \"\" 0 100.5 0", "line 3: 7223, argument 10"},
        {"0 \"\" 0 3 0 0 0 \"\" 0 0 -1.0", "line 3: 7223, argument 11"},
    };
    for (const Case& c : cases) {
        const Outcome run = Script(start + c.args + "\n");
        EXPECT_EQ(run.exitCode, 1) << c.args;
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.said) << c.args;
    }
}

FillAndLineRecord g_seen;

class FillAndLineDialogRow : public pluginstest::PluginTest {
protected:
    void TearDown() override
    {
        SetFillAndLineDialog(nullptr);
        PluginTest::TearDown();
    }
    // Runs the row with the eleven values (no colour names); its answer in *reply.
    lc::ErrCode Run(const std::int16_t (&values)[9], std::string* reply)
    {
        CmdTable table;
        EXPECT_EQ(table.LoadCmdTable(), 0);
        CMDROW row{};
        EXPECT_GE(table.FindByName("fillandlinedialog", &row), 0);
        XLCData params;
        XLCData answers;
        const char* none = "";
        int next = 0;
        for (int position = 1; position <= 11; ++position) {
            if (position == 2 || position == 8)
                EXPECT_EQ(params.PutNextParm(kXString, none, 0), lc::kNoErr);
            else
                EXPECT_EQ(params.PutNextParm(kXShort, &values[next++], 0), lc::kNoErr);
        }
        const lc::ErrCode err = table.RunById(row.id, &params, &answers);
        *reply = answers.Describe();
        return err;
    }
};

// The values reach the dialog as its fields; what it gives back is answered in the order and
// encoding of the query. A custom line keeps the weight given with it.
TEST_F(FillAndLineDialogRow, ChosenValuesAreAnsweredAsTheQueryAnswers)
{
    SetFillAndLineDialog([](FillAndLineRecord* r) {
        g_seen = *r;
        return true;
    });
    std::string reply;
    // Fill style 10 (pattern 4), overprint, a custom solid line of 2.5 points, tints 50 and 99.5 %.
    ASSERT_EQ(Run({10, 1, 31, 1, 25, 0, 0, 500, 995}, &reply), lc::kNoErr);
    EXPECT_EQ(g_seen.fillPattern, 4);
    EXPECT_EQ(g_seen.fillOverprint, 1);
    EXPECT_EQ(g_seen.lineEntry, 0);
    EXPECT_EQ(g_seen.lineFlag, 1);
    EXPECT_EQ(g_seen.lineOption, 0);
    EXPECT_EQ(g_seen.fillTint, 50);
    EXPECT_EQ(g_seen.lineTint, 100);
    EXPECT_EQ(g_seen.fillColour, -1);
    EXPECT_EQ(reply, "10,,1,31,1,25,0,,0,500,1000");

    // The user picks pattern 2, the line menu's 1-point entry and leaves the line tint blank.
    SetFillAndLineDialog([](FillAndLineRecord* r) {
        r->fillPattern = 2;
        r->lineEntry = 4;
        r->lineTint = -1;
        return true;
    });
    ASSERT_EQ(Run({0, 0, 16, 0, 0, 1, 1, 0, 0}, &reply), lc::kNoErr);
    EXPECT_EQ(reply, "2,,0,3,0,10,1,,1,0,-2");

    SetFillAndLineDialog([](FillAndLineRecord*) { return false; });
    EXPECT_EQ(Run({0, 0, 3, 0, 0, 0, 0, 0, 0}, &reply), kErrCmdFailed);
}

}  // namespace
