// Layout > Back and Forward over a publication of 20 pages turned the way the program turns
// them: the history the page switches leave, the steps back and forward, a listener's veto.
#include "hyperlinks/HyperlinkController.h"

#include "store/PageSwitching.h"
#include "store/PubDocument.h"
#include "store/tests/PubFixture.h"

#include "platform/plugmgr/EventDispatch.h"

#include <gtest/gtest.h>

namespace {

// Drives the page history from both ends: SwitchPage records the page being left, and StepHistory
// walks those records back or forward. The fixture opens 20 pages, starting on page 1, and
// registers one callback for events 41 and 42. That callback is a plain function, so the veto and
// the counters live at file level, outlast each fixture and have to be reset in SetUp.
std::int32_t g_veto = 0;
int g_before = 0;
int g_after = 0;

// Event 41 comes before the turn, and a nonzero answer stops it. Whatever is not 41 counts as 42,
// which holds because the fixture registers no other event.
std::int32_t OnPageTurn(std::int32_t event, void*, void*)
{
    if (event == 41) {
        ++g_before;
        return g_veto;
    }
    ++g_after;
    return 0;
}

class NavigationStepTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.BuildPaged({.options = 0, .pages = 20}), lc::kNoErr);
        ASSERT_EQ(RegisterHyperlinkServices(), lc::kNoErr);
        m_doc = new PubDocument;
        ASSERT_TRUE(lc::toolbox::IsObjectConstructed(m_doc));
        SetCurrentPubDocument(m_doc);
        ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
        ASSERT_EQ(LCAddEventListenerFor(41, &OnPageTurn, nullptr, &m_before), lc::kNoErr);
        ASSERT_EQ(LCAddEventListenerFor(42, &OnPageTurn, nullptr, &m_after), lc::kNoErr);
        // Reset last, so that nothing raised while the page lists open is counted.
        g_veto = 0;
        g_before = g_after = 0;
    }
    void TearDown() override
    {
        lc::IgnoreCode(LCRemoveEventListener(m_before), "test teardown");
        lc::IgnoreCode(LCRemoveEventListener(m_after), "test teardown");
        // Cleared before the delete, or the current document would point at freed memory.
        SetCurrentPubDocument(nullptr);
        delete m_doc;
    }
    std::int16_t Page() const { return CurrentPub().settings.currentPage; }

    PubFixture m_pub;
    PubDocument* m_doc = nullptr;
    std::uint32_t m_before = 0;
    std::uint32_t m_after = 0;
    std::int16_t m_state = 6;
};

TEST_F(NavigationStepTest, SeventeenTurnsWalkBackSixteenAndForwardAgain)
{
    EXPECT_FALSE(CanStepHistory(false));
    // Pages 1 to 17 are left in turn, 17 entries for 16 places, so page 1 drops out and 17 down to
    // 2 remain.
    for (std::int16_t page = 2; page <= 18; ++page)
        ASSERT_EQ(SwitchPage(&m_state, page, 1, 0, 0, 0), lc::kNoErr);
    ASSERT_EQ(Page(), 18);
    for (std::int16_t expect = 17; expect >= 2; --expect) {
        ASSERT_TRUE(CanStepHistory(false));
        ASSERT_EQ(StepHistory(false, &m_state), lc::kNoErr);
        EXPECT_EQ(Page(), expect);
    }
    // The first page left fell out of the ring of 16: the seventeenth step does nothing.
    EXPECT_FALSE(CanStepHistory(false));
    ASSERT_EQ(StepHistory(false, &m_state), lc::kNoErr);
    EXPECT_EQ(Page(), 2);
    // Sixteen, although SwitchPage ran 17 times too: neither the direct switches nor the empty
    // step reach the listener.
    EXPECT_EQ(g_before, 16);
    EXPECT_EQ(g_after, 16);
    ASSERT_TRUE(CanStepHistory(true));
    ASSERT_EQ(StepHistory(true, &m_state), lc::kNoErr);
    EXPECT_EQ(Page(), 3);
    // A page turned by other means ends the way forward.
    ASSERT_EQ(SwitchPage(&m_state, 10, 1, 0, 0, 0), lc::kNoErr);
    EXPECT_FALSE(CanStepHistory(true));
    ASSERT_EQ(StepHistory(false, &m_state), lc::kNoErr);
    EXPECT_EQ(Page(), 3);
}

TEST_F(NavigationStepTest, AVetoOfTheTurnLeavesPageAndRingsAsTheyWere)
{
    ASSERT_EQ(SwitchPage(&m_state, 5, 1, 0, 0, 0), lc::kNoErr);
    ASSERT_EQ(SwitchPage(&m_state, 9, 1, 0, 0, 0), lc::kNoErr);
    g_veto = 1;
    // A vetoed step still returns kNoErr, so only the page, the counter and the rings can show
    // that nothing moved.
    ASSERT_EQ(StepHistory(false, &m_state), lc::kNoErr);
    EXPECT_EQ(Page(), 9);
    EXPECT_EQ(g_after, 0);
    EXPECT_FALSE(CanStepHistory(true));
    g_veto = 0;
    ASSERT_EQ(StepHistory(false, &m_state), lc::kNoErr);
    EXPECT_EQ(Page(), 5);
    ASSERT_EQ(StepHistory(false, &m_state), lc::kNoErr);
    EXPECT_EQ(Page(), 1);
    EXPECT_FALSE(CanStepHistory(false));
    // Pages removed: nothing leads anywhere.
    ClearCurrentHistory();
    EXPECT_FALSE(CanStepHistory(true));
    EXPECT_FALSE(CanStepHistory(false));
}

}  // namespace
