// Layout > Back and Forward in the running program: a publication of 20 pages turned page by
// page with Layout > Next page, then walked back and forward through the menu commands.
#include "app/tests/ProgramRunFixture.h"

#include "store/PageSwitching.h"

#include <gtest/gtest.h>

namespace {

constexpr WPARAM kNextPage = 0x412;
constexpr WPARAM kGoBack = 1030;
constexpr WPARAM kGoForward = 1031;

// Writes a paged publication to disk before the program runs, since RunWith is given only its
// path. Any file left by an earlier run is removed before the new one is built.
class PageHistoryProgramTest : public ProgramRunTest {
protected:
    void SetUp() override
    {
        ProgramRunTest::SetUpWithFile("history.G65");
        std::filesystem::remove(PubPath());
        PubFixture pub;
        ASSERT_EQ(pub.BuildPaged({.options = 0, .pages = 19, .path = PubPath()}), lc::kNoErr);
        ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
        ASSERT_EQ(pub.SaveToFile(), lc::kNoErr);
    }
};

std::int16_t Page()
{
    return CurrentPub().settings.currentPage;
}

TEST_F(PageHistoryProgramTest, BackAndForwardWalkThePagesTurned)
{
    RunWith(PubPath(), [](HWND main) {
        ASSERT_NE(CurrentPub().store, 0u);
        ASSERT_GE(CurrentPub().settings.pageCount, 19);
        // Seventeen turns end on page 18. Sixteen Backs then show 17 down to 2, and one more stays
        // on 2, so the walk back stops at the first page reached by a turn.
        for (int turn = 0; turn < 17; ++turn)
            SendMessageA(main, WM_COMMAND, kNextPage, 0);
        ASSERT_EQ(Page(), 18);
        for (std::int16_t expect = 17; expect >= 2; --expect) {
            SendMessageA(main, WM_COMMAND, kGoBack, 0);
            EXPECT_EQ(Page(), expect);
        }
        SendMessageA(main, WM_COMMAND, kGoBack, 0);
        EXPECT_EQ(Page(), 2) << "the seventeenth Back has nowhere to go";
        // The Back that went nowhere must not use up a step: the first Forward leads from 2 to 3.
        SendMessageA(main, WM_COMMAND, kGoForward, 0);
        EXPECT_EQ(Page(), 3);
        SendMessageA(main, WM_COMMAND, kGoForward, 0);
        EXPECT_EQ(Page(), 4);
    });
}

}  // namespace
