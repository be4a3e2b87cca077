// Story editor windows open when a publication is saved come back when it is opened again,
// in the running program: saved with a window open, closed without saving, opened from the
// command line.
#include "app/tests/ProgramRunFixture.h"

#include "store/SaveClose.h"
#include "storyeditor/StoryKeys.h"
#include "storyeditor/StoryWindow.h"
#include "text/EditStory.h"
#include "text/OpenStoryList.h"
#include "text/StoryObject.h"
#include "text/StoryTextBuffer.h"
#include "text/TextRange.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

class StoryWindowsReopenProgramTest : public ProgramRunTest {
protected:
    void SetUp() override { SetUpWithFile("reopen.G65"); }
};

std::string TextOf(StoryEditorWindow* w)
{
    Story* story = w->Selection()->RangeStory();
    std::string text(story->Length(), '\0');
    for (std::uint32_t i = 0; i < story->Length(); ++i)
        text[i] = *story->TextBuffer()->CharAt(i);
    return text;
}

TEST_F(StoryWindowsReopenProgramTest, AWindowOpenAtTheSaveOpensAgainWithThePublication)
{
    static std::int32_t saved = -1;
    saved = -1;
    RunWith(PubPath(), [](HWND) {
        ASSERT_NE(CurrentPub().store, 0u);
        Drain();
        EditStoryCommand(6);
        StoryEditorWindow* w = CurrentStoryEditorWindow();
        ASSERT_NE(w, nullptr);
        Drain();
        ASSERT_EQ(StoryTypeText(w, "kept"), lc::kNoErr);
        saved = w->Selection()->RangeStory()->Ref()->StoryId();
        std::int16_t toolState = CurrentPub().toolState;
        ASSERT_EQ(SavePub(&toolState), lc::kNoErr);
        // Closed without saving again: the window's story, never placed, goes with it.
        w->SetAnswerGiven(true);
        DiscardPub(&toolState);
        EXPECT_EQ(CountStoryWindows(), 0);
    });
    ASSERT_GT(saved, 0);

    RunWith(PubPath(), [](HWND) {
        ASSERT_NE(CurrentPub().store, 0u);
        Drain();
        EXPECT_EQ(CountStoryWindows(), 1) << "the saved window did not come back";
        StoryEditorWindow* w = CurrentStoryEditorWindow();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Selection()->RangeStory()->Ref()->StoryId(), saved);
        EXPECT_EQ(TextOf(w), "kept");
        EXPECT_EQ(FSHasChanges(CurrentPub().store), 0) << "opening the window changed the file";
        w->SetAnswerGiven(true);
        std::int16_t toolState = CurrentPub().toolState;
        DiscardPub(&toolState);
    });
}

}  // namespace
