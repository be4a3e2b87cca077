// The story editor's keys in the running program: the keys the key remap turns into tool keys
// and tool characters (Left, Delete, Shift+Up) still edit the story window that has the
// keyboard.
#include "app/tests/ProgramRunFixture.h"

#include "storyeditor/StoryEditCommands.h"
#include "storyeditor/StoryKeys.h"
#include "storyeditor/StoryWindow.h"
#include "text/EditStory.h"
#include "text/StoryObject.h"
#include "text/TextRange.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

class StoryEditorKeysProgramTest : public ProgramRunTest {
protected:
    void SetUp() override { SetUpWithFile("keys.G65"); }
};

std::pair<std::uint32_t, std::uint32_t> Sel(StoryEditorWindow* w)
{
    std::uint32_t start = 0, end = 0;
    StorySelectionOffsets(w->Selection(), &start, &end);
    return {start, end};
}

TEST_F(StoryEditorKeysProgramTest, RemappedKeysMoveTheCaretAndDeleteInTheStoryWindow)
{
    RunWith(PubPath(), [](HWND) {
        ASSERT_NE(CurrentPub().store, 0u);
        // The activation's own messages first: they give the main window the keyboard.
        Drain();
        EditStoryCommand(6);
        StoryEditorWindow* w = CurrentStoryEditorWindow();
        ASSERT_NE(w, nullptr) << "Edit Story opened no window on a new story";
        Drain();
        SetFocus(w->Handle());
        ASSERT_EQ(StoryTypeText(w, "abcd"), lc::kNoErr);
        ASSERT_EQ(Sel(w), std::make_pair(4u, 4u));
        PressKey(VK_LEFT, 0);
        EXPECT_EQ(Sel(w), std::make_pair(3u, 3u)) << "Left did not move the caret";
        PressKey(VK_LEFT, lc::win::kModShift);
        EXPECT_EQ(Sel(w), std::make_pair(2u, 3u)) << "Shift+Left did not extend the selection";
        PressKey(VK_DELETE, 0);
        EXPECT_EQ(w->Selection()->RangeStory()->Length(), 3u) << "Delete left the text";
        w->SetAnswerGiven(true);
        EXPECT_EQ(w->CloseStoryWindow(0), 1);
    });
}

}  // namespace
