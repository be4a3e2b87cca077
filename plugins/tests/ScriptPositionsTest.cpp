// Positions of script arguments given by reference: columns, ruler guides and the selection
// of the current page, on the left or the right page, less the ruler zero point.
#include "plugins/commands/HandlerFrame.h"
#include "plugins/commands/ScriptParse.h"

#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/plugmgr/ScriptRunner.h"
#include "platform/plugmgr/XvtMgr.h"
#include "store/tests/FrameTestSupport.h"
#include "tools/Autoflow.h"
#include "view/Rulers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct Case {
    const char* line;
    const char* letters;
    lc::ErrCode code;
    const char* values;
};

class ScriptPositions : public frametest::FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        ForgetKeywordTable();
        {
            CurrentPubChange g;
            g->settings.leftMargins = MakeRect(500, 700, 4000, 9000);
            g->settings.rightMargins = MakeRect(6000, 800, 11000, 9500);
            // The right page has two columns across it, the left page none.
            const std::int16_t edges[2][2] = {{1000, 3000}, {3500, 5500}};
            SetPageColumns(&g->page, 1, edges, 2, false);
            SetPageGuideCount(&g->page, GuideAxis::Vertical, 2);
            SetPageGuide(&g->page, GuideAxis::Vertical, 0, 1200);
            SetPageGuide(&g->page, GuideAxis::Vertical, 1, 2400);
            SetPageGuideCount(&g->page, GuideAxis::Horizontal, 1);
            SetPageGuide(&g->page, GuideAxis::Horizontal, 0, 3600);
        }
        RulerState rulers = GetRulerState();
        rulers.zeroX = 100;
        rulers.zeroY = 200;
        rulers.zeroPlaced = 1;
        PutRulerState(rulers);
    }
    void TearDown() override
    {
        ForgetKeywordTable();
        LCXvtMgr_ClearCommands();
        FrameTest::TearDown();
    }

    // Converts the arguments of `line` for a command "t" of `letters`; the block as shown.
    lc::ErrCode Parse(std::string line, const char* letters, std::string* values)
    {
        LCXvtMgr_ClearCommands();
        EXPECT_EQ(LCXvtMgr_AddCommand("t", 1, 0, kKindCommand, letters), lc::kNoErr);
        auto list = std::make_unique<TOKENLIST>();
        list->classes = LCScriptClasses();
        list->transitions = LCScriptTransitions();
        char* cursor = line.data();
        if (lc::ErrCode err = TokenizeScriptLine(list.get(), &cursor); err != lc::kNoErr)
            return err;
        XLCData block;
        XCMDRECORD record{};
        const lc::ErrCode err = ParseScriptArgs(list.get(), &block, &record);
        *values = block.Describe();
        return err;
    }

    // Each case's code, and its block when it converted.
    template <std::size_t N>
    void Check(const Case (&cases)[N])
    {
        for (const Case& c : cases) {
            std::string values;
            EXPECT_EQ(Parse(c.line, c.letters, &values), c.code) << c.line << " " << c.letters;
            if (c.code == lc::kNoErr) {
                EXPECT_EQ(values, c.values) << c.line << " " << c.letters;
            }
        }
    }

    lc::testres::ScopedResourceModule m_resources;
};

TEST_F(ScriptPositions, ColumnsGuidesAndPagesLessTheZeroPoint)
{
    const Case cases[] = {
        // Columns across the page: X their edges, Y the side's margins.
        {"t column", "X", lc::kNoErr, "900"},
        {"t column 2", "X", lc::kNoErr, "3400"},
        {"t column 2 right", "X", lc::kNoErr, "5400"},
        {"t column 7 right", "X", lc::kNoErr, "5400"},        // at most the last column
        {"t rightpage column right", "X", lc::kNoErr, "2900"},
        {"t column", "Y", lc::kNoErr, "600"},
        {"t column 2 bottom", "Y", lc::kNoErr, "9300"},
        {"t column right", "Y", lc::kNoErr, "600"},           // "right" is X's far edge only
        // A page without columns is one column between its margins.
        {"t leftpage column right", "X", lc::kNoErr, "3900"},
        {"t leftpage column", "Y", lc::kNoErr, "500"},
        // Ruler guides of either direction, the number at most the guides there are.
        {"t guide 2", "X", lc::kNoErr, "2300"},
        {"t guide 5", "X", lc::kNoErr, "2300"},
        {"t guide 1", "Y", lc::kNoErr, "3400"},
        // Each of a pair reads its own direction, and a number still is a measurement.
        {"t guide 1, column 2", "XY", lc::kNoErr, "1100,600"},
        // Refused, each with 7227.
        {"t guide", "X", kErrScriptArgument, ""},
        {"t guide 0", "X", kErrScriptArgument, ""},
        {"t column 0", "X", kErrScriptArgument, ""},
        {"t guide -1", "X", kErrScriptArgument, ""},
        {"t leftpage", "X", kErrScriptArgument, ""},
        {"t leftpage 5", "X", kErrScriptArgument, ""},
        {"t -column", "X", kErrScriptArgument, ""},
        {"t nowhere", "X", kErrScriptArgument, ""},
        {"t right", "X", kErrScriptArgument, ""},
        {"t column", "M", kErrScriptArgument, ""},            // only positions take words
        {"t selection", "X", kErrScriptArgument, ""},         // nothing selected
    };
    Check(cases);
}

TEST_F(ScriptPositions, TheSelectionIsItsFrontmostObject)
{
    auto pick = [](SEGMENT& s) { s.flags |= kSegSelected; };
    Append(Page(), kSegKindBox, MakeRect(1000, 2000, 3000, 4000), pick);
    Append(Page(), kSegKindBox, MakeRect(5000, 6000, 7000, 8000), pick);
    Append(Page(), kSegKindBox, MakeRect(9000, 9100, 9200, 9300));   // in front, not selected
    const Case cases[] = {
        {"t selection", "X", lc::kNoErr, "4900"},
        {"t selection right", "X", lc::kNoErr, "6900"},
        {"t selection edge", "X", lc::kNoErr, "4900"},
        {"t selection bottom", "Y", lc::kNoErr, "7800"},
        {"t selection right, selection", "XY", lc::kNoErr, "6900,5800"},
    };
    Check(cases);
}

}  // namespace
