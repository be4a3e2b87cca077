// The selection handles taken off when a publication window loses the activation and put back
// when it gains it: each drawn exactly once per change of the feedback state.
#include "app/ActivationFeedback.h"

#include "edit/TextCaret.h"
#include "edit/TextSelection.h"
#include "store/PageRecords.h"
#include "store/services/ToolsServices.h"
#include "view/tests/PubWindowFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Calls {
    std::vector<std::int32_t> drawn;
    std::int16_t toolState = 7;
};
Calls& C()
{
    static Calls calls;
    return calls;
}

class ActivationFeedbackTest : public pubwindowtest::PubWindowFixture {
protected:
    void SetUp() override
    {
        Build(400, 300, 0);
        C() = Calls{};
        ToolsServices tools = servicetest::QuietTools();
        tools.toolState = [] { return C().toolState; };
        tools.drawSegHandles = [](const SEGMENT* seg, std::int16_t) {
            C().drawn.push_back(std::int32_t{seg->key});
        };
        ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
        m_box = AddRedBox(pubwindowtest::SRect(100, 100, 500, 400));
        auto* s = reinterpret_cast<SEGMENT*>(
            FSLockElement(m_pub.PageObjects(), FSIndexOfId(m_pub.PageObjects(), m_box), 0));
        ASSERT_NE(s, nullptr);
        s->flags |= kSegSelected | kSegHandlesShown;
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(m_pub.PageObjects())), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(m_pub.PageObjects()), lc::kNoErr);
        CurrentPubChange()->selectionFeedback = kSelectionFeedbackHidden;
    }
    static std::int16_t State() { return CurrentPub().selectionFeedback; }
    std::int32_t m_box = -1;
};

}  // namespace

TEST_F(ActivationFeedbackTest, ActivationShowsTheHandlesOnceAndDeactivationTakesThemOff)
{
    struct Case {
        std::int16_t toolState;
        std::size_t drawn;   // handles drawn by each change
    } cases[] = {{7, 1}, {27, 1}, {6, 0}, {3, 0}, {5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toolState);
        C().toolState = c.toolState;
        C().drawn.clear();
        ShowSelectionFeedback(m_window);
        EXPECT_EQ(C().drawn.size(), c.drawn);
        EXPECT_EQ(State(), kSelectionFeedbackShown);
        // Shown twice draws once.
        ShowSelectionFeedback(m_window);
        EXPECT_EQ(C().drawn.size(), c.drawn);
        HideSelectionFeedback(m_window);
        EXPECT_EQ(C().drawn.size(), 2 * c.drawn);
        EXPECT_EQ(State(), kSelectionFeedbackHidden);
        // Hiding a hidden feedback draws nothing.
        HideSelectionFeedback(m_window);
        EXPECT_EQ(C().drawn.size(), 2 * c.drawn);
    }
    // The handles drawn are the selected box's.
    C().toolState = 7;
    C().drawn.clear();
    ShowSelectionFeedback(m_window);
    EXPECT_EQ(C().drawn, (std::vector<std::int32_t>{m_box}));
    HideSelectionFeedback(m_window);
}

// Without a window to draw in nothing changes on the screen, so the state stays; a feedback
// hidden until the next paint is left to that paint.
TEST_F(ActivationFeedbackTest, WithoutAWindowOrUntilThePaintTheStateStays)
{
    ShowSelectionFeedback(0);
    EXPECT_TRUE(C().drawn.empty());
    EXPECT_EQ(State(), kSelectionFeedbackHidden);
    CurrentPubChange()->selectionFeedback = kSelectionFeedbackHiddenToPaint;
    ShowSelectionFeedback(m_window);
    HideSelectionFeedback(m_window);
    EXPECT_TRUE(C().drawn.empty());
    EXPECT_EQ(State(), kSelectionFeedbackHiddenToPaint);
}

// At an insertion point the caret stops when the window loses the activation and shows again
// when it gains it; in other states the activation leaves the caret alone.
TEST_F(ActivationFeedbackTest, TheCaretStopsWithTheDeactivationAndShowsAgainWithTheActivation)
{
    TextSelEnd& anchor = TextEdit().anchor;
    const TextSelEnd kept = anchor;
    anchor.blockId = 7;
    anchor.x = 200;
    anchor.top = 150;
    anchor.bottom = 350;
    C().toolState = 3;
    StartCaret();
    ASSERT_TRUE(Caret().active);
    HideSelectionFeedback(m_window);
    EXPECT_FALSE(Caret().active) << "no caret blinks in an inactive window";
    EXPECT_FALSE(Caret().visible);
    ShowSelectionFeedback(m_window);
    EXPECT_TRUE(Caret().active) << "shown again";
    EXPECT_TRUE(Caret().visible);
    StopCaret();
    for (const std::int16_t state : {std::int16_t{2}, std::int16_t{5}, std::int16_t{7}}) {
        SCOPED_TRACE(state);
        C().toolState = state;
        ShowSelectionFeedback(m_window);
        EXPECT_FALSE(Caret().active);
        HideSelectionFeedback(m_window);
    }
    anchor = kept;
}
