// Find over all stories in the running program, from the layout: the story window the search
// opens for a match moves to the story of the next match instead of a second window opening,
// and once it is closed the next match opens another.
#include "app/tests/ProgramRunFixture.h"

#include "store/SaveClose.h"
#include "storyeditor/FindChangeController.h"
#include "storyeditor/FindWindows.h"
#include "storyeditor/StoryEditCommands.h"
#include "storyeditor/StoryWindow.h"
#include "platform/win/Dialog.h"
#include "store/PubContext.h"
#include "text/OpenStoryList.h"
#include "text/StoryObject.h"
#include "text/TextRange.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

class FindRetargetProgramTest : public ProgramRunTest {
protected:
    void SetUp() override { SetUpWithFile("retarget.G65"); }
    void TearDown() override
    {
        TheFindChange().scope = kFindScopeStory;
        ProgramRunTest::TearDown();
    }
};

// A story of the current publication holding `text`, no window showing it; its id.
std::int32_t StoryWithText(const std::string& text)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    auto* story = new Story(new StoryRef(ctx, -1));
    std::int32_t id = -1;
    if (lc::toolbox::IsObjectConstructed(story) &&
        InsertIntoStory(story, 0, text.data(), static_cast<std::uint32_t>(text.size()), 0) ==
            lc::kNoErr)
        id = story->Ref()->StoryId();
    delete story;
    return id;
}

TEST_F(FindRetargetProgramTest, TheSearchWindowMovesToTheNextMatchesStory)
{
    RunWith(PubPath(), [](HWND main) {
        ASSERT_NE(CurrentPub().store, 0u);
        Drain();
        const std::vector<std::int32_t> ids = {StoryWithText("One cat."), StoryWithText("No dog."),
                                               StoryWithText("Two cats.")};
        for (const std::int32_t id : ids)
            ASSERT_GT(id, 0);
        ASSERT_EQ(OpenFindWindow(FindWindowKind::Find, main), lc::kNoErr);
        const HWND find = FindWindowHandle(FindWindowKind::Find);
        SetDlgItemTextA(find, kFindItemFindText, "cat");
        CheckRadioButton(find, kFindItemScopeSelection, kFindItemScopeAllStories,
                         kFindItemScopeAllStories);
        FindChangeController& fc = TheFindChange();
        const auto shownStory = [] {
            StoryEditorWindow* w = CurrentStoryEditorWindow();
            return w ? w->Selection()->RangeStory()->Ref()->StoryId() : -1;
        };

        SendMessageA(find, WM_COMMAND, MAKEWPARAM(kFindItemFind, BN_CLICKED), 0);
        ASSERT_TRUE(fc.HasFound());
        EXPECT_EQ(CountStoryWindows(), 1);
        const std::int32_t first = shownStory();
        EXPECT_TRUE(first == ids[0] || first == ids[2]) << first;
        StoryEditorWindow* window = CurrentStoryEditorWindow();
        ASSERT_NE(window, nullptr);
        const HWND handle = window->Handle();

        SendMessageA(find, WM_COMMAND, MAKEWPARAM(kFindItemFind, BN_CLICKED), 0);
        ASSERT_TRUE(fc.HasFound());
        EXPECT_EQ(CountStoryWindows(), 1) << "a second window opened for the next story";
        EXPECT_EQ(CurrentStoryEditorWindow()->Handle(), handle);
        const std::int32_t second = shownStory();
        EXPECT_EQ(second, first == ids[0] ? ids[2] : ids[0]);
        std::uint32_t start = 0, end = 0;
        StorySelectionOffsets(CurrentStoryEditorWindow()->Selection(), &start, &end);
        EXPECT_EQ(end - start, 3u) << "the match is the window's selection";
        EXPECT_EQ(fc.FoundStart(), static_cast<std::int32_t>(start));

        // The search's window closed (its story, never placed, discarded): the next match
        // opens a window of its own.
        CurrentStoryEditorWindow()->SetAnswerGiven(true);
        EXPECT_EQ(CurrentStoryEditorWindow()->CloseStoryWindow(0), 1);
        EXPECT_EQ(CountStoryWindows(), 0);
        SendMessageA(find, WM_COMMAND, MAKEWPARAM(kFindItemFind, BN_CLICKED), 0);
        ASSERT_TRUE(fc.HasFound());
        EXPECT_EQ(CountStoryWindows(), 1);
        EXPECT_EQ(shownStory(), first);

        CloseFindWindow(FindWindowKind::Find);
        CurrentStoryEditorWindow()->SetAnswerGiven(true);
        std::int16_t toolState = CurrentPub().toolState;
        DiscardPub(&toolState);
    });
}

}  // namespace
