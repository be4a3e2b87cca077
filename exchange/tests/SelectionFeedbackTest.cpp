// The selection feedback a paint puts back: which objects get their handles drawn, in which
// tool states, and what a paint does to the feedback state.
#include "exchange/SelectionFeedback.h"

#include "store/PageRecords.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include "store/services/EditServices.h"
#include "store/services/ToolsServices.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Calls {
    std::vector<std::int32_t> drawn;   // the keys, in order
    int invalidated = 0;
    int highlights = 0;
    std::int16_t toolState = 7;
};
Calls& C()
{
    static Calls calls;
    return calls;
}

class SelectionFeedbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        servicetest::RegisterQuietServices();
        ASSERT_EQ(pub.Build(), lc::kNoErr);
        C() = Calls{};
        ToolsServices tools = servicetest::QuietTools();
        tools.toolState = [] { return C().toolState; };
        tools.drawSegHandles = [](const SEGMENT* seg, std::int16_t show) {
            EXPECT_EQ(show, 1);
            C().drawn.push_back(seg->key);
        };
        tools.invalPubView = [] { ++C().invalidated; };
        ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
        EditServices edit = servicetest::QuietEdit();
        edit.redrawTextHighlight = [] { ++C().highlights; };
        ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
        {
            CurrentPubChange change;
            change->viewGeometry.viewRect = ShortRect{0, 0, 600, 800};
        }
        plain = pub.AddObject(pub.PageObjects(), kSegKindBox);
        shown = pub.AddObject(pub.PageObjects(), kSegKindBox, [](SEGMENT* s) {
            s->flags |= kSegSelected | kSegHandlesShown;
        });
        // A member of a selected group shows its group's handles, not its own.
        member = pub.AddObject(pub.PageObjects(), kSegKindBox, [](SEGMENT* s) {
            s->flags |= kSegHandlesShown;
            s->flags2 |= kSeg2GroupMember | kSeg2GroupSelected;
        });
        selectedMember = pub.AddObject(pub.PageObjects(), kSegKindEllipse, [](SEGMENT* s) {
            s->flags |= kSegSelected | kSegHandlesShown;
            s->flags2 |= kSeg2GroupMember;
        });
    }
    void TearDown() override { UnregisterAllServices(); }

    static void Paint(ShortRect area)
    {
        SetFeedbackDrawArea(&area);
        RedrawSelectionFeedback(1);
    }

    PubFixture pub;
    std::int32_t plain = 0, shown = 0, member = 0, selectedMember = 0;
};

TEST_F(SelectionFeedbackTest, APaintDrawsTheShownHandlesOfTheObjectTools)
{
    EXPECT_EQ(DrawAllSelectionHandles(), 2);
    EXPECT_EQ(C().drawn, (std::vector<std::int32_t>{shown, selectedMember}));
    struct Case {
        std::int16_t toolState;
        bool draws;
    } cases[] = {{2, false}, {3, false}, {5, false}, {6, true}, {7, true}, {27, true}, {39, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toolState);
        C().drawn.clear();
        C().toolState = c.toolState;
        Paint(ShortRect{0, 0, 600, 800});
        EXPECT_EQ(C().drawn.size(), c.draws ? 2u : 0u);
        EXPECT_EQ(CurrentPub().selectionFeedback, kSelectionFeedbackShown);
    }
    EXPECT_EQ(C().invalidated, 0);
    // Of the text states only a selected range (5) has a highlight to put back.
    EXPECT_EQ(C().highlights, 1);
}

// A feedback hidden (or hidden until this paint) is shown by the paint; when the paint covered
// only part of the view, the rest of it is painted again for the handles there.
TEST_F(SelectionFeedbackTest, APaintShowsAHiddenFeedbackOverTheWholeView)
{
    struct Case {
        std::int16_t state;
        ShortRect area;
        int invalidated;
    } cases[] = {
        {kSelectionFeedbackHidden, {0, 0, 600, 800}, 0},
        {kSelectionFeedbackHidden, {0, 0, 300, 800}, 1},
        {kSelectionFeedbackHiddenToPaint, {10, 10, 20, 20}, 1},
        {kSelectionFeedbackShown, {10, 10, 20, 20}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        C().invalidated = 0;
        CurrentPubChange()->selectionFeedback = c.state;
        Paint(c.area);
        EXPECT_EQ(CurrentPub().selectionFeedback, kSelectionFeedbackShown);
        EXPECT_EQ(C().invalidated, c.invalidated);
    }
}

TEST_F(SelectionFeedbackTest, WithoutAPageOrATableNothingIsDrawn)
{
    UnregisterAllServices();
    Paint(ShortRect{0, 0, 600, 800});
    EXPECT_EQ(DrawAllSelectionHandles(), 0);
    EXPECT_TRUE(C().drawn.empty());
}

}  // namespace
