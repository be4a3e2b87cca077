// The two rings of Layout > Back and Forward.
#include "hyperlinks/NavigationHistory.h"

#include <gtest/gtest.h>

namespace {

TEST(NavigationHistoryTest, SeventeenTurnsKeepTheLastSixteen)
{
    NavigationHistory h;
    for (std::int32_t page = 1; page <= 17; ++page)
        h.PushPosition(page);
    EXPECT_EQ(h.BackCount(), 16);
    std::int32_t here = 18;
    for (std::int32_t expect = 17; expect >= 2; --expect) {
        ASSERT_TRUE(h.CanGoBack());
        const std::int32_t to = h.Back(here);
        EXPECT_EQ(to, expect);
        here = to;
    }
    EXPECT_FALSE(h.CanGoBack());   // the first page turn was lost
    EXPECT_EQ(h.ForwardCount(), 16);
    EXPECT_EQ(h.Forward(2), 3);
}

TEST(NavigationHistoryTest, ForwardIsClearedByATurnAndNeverRepeatsItsNewest)
{
    NavigationHistory h;
    h.PushPosition(1);
    h.PushPosition(2);
    EXPECT_EQ(h.Back(3), 2);
    EXPECT_EQ(h.Forward(2), 3);
    EXPECT_EQ(h.Back(3), 2);
    // 3 was stored once on forward, not twice in a row.
    EXPECT_EQ(h.ForwardCount(), 1);
    h.PushPosition(2);
    EXPECT_FALSE(h.CanGoForward());
    // Busy: the page switch of a jump leaves no entry of its own.
    h.SetBusy(true);
    h.PushPosition(9);
    h.SetBusy(false);
    EXPECT_EQ(h.BackCount(), 2);
}

TEST(NavigationHistoryTest, CommitsSaveAndRevertsRestore)
{
    NavigationHistory h;
    h.PushPosition(EncodePosition(5, true));
    h.SaveHistory();
    h.PushPosition(6);
    h.RestoreHistory();
    EXPECT_EQ(h.BackCount(), 1);
    const std::int32_t to = h.Back(7);
    EXPECT_TRUE(PositionIsMaster(to));
    EXPECT_EQ(PositionPageId(to), 5);
    EXPECT_EQ(h.BuildHistoryList(true, 5), 2);
    EXPECT_EQ(h.ListEntry(0), 5);
    EXPECT_EQ(h.ListEntry(1), 7);
    h.ClearAll();
    EXPECT_FALSE(h.CanGoBack());
    EXPECT_FALSE(h.CanGoForward());
    EXPECT_EQ(h.ListEntry(0), kNoPosition);
}

}  // namespace
