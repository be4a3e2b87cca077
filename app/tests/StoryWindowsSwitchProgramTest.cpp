// Two story windows in the running program, the second opened a step off the first: a click
// brings the other one forward with its own Story menu checks and takes the menu commands; a
// story closed to be placed brings the layout forward with the place tool armed, and the next
// click into a story window disarms it.
#include "app/tests/ProgramRunFixture.h"

#include "storyeditor/StoryEditCommands.h"
#include "storyeditor/StoryKeys.h"
#include "storyeditor/StoryWindow.h"
#include "store/services/ToolsServices.h"
#include "text/EditStory.h"
#include "text/OpenStoryList.h"
#include "text/StoryObject.h"
#include "text/TextRange.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

class StoryWindowsSwitchProgramTest : public ProgramRunTest {
protected:
    void SetUp() override { SetUpWithFile("switch.G65"); }
};

std::int16_t ToolState()
{
    const ToolsServices* tools = nullptr;
    return GetServices(&tools) == lc::kNoErr ? tools->toolState() : -1;
}

bool Checked(HWND main, std::uint16_t command)
{
    return (GetMenuState(GetMenu(main), command, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

// A click in the window's text, as the mouse gives it.
void ClickInto(StoryEditorWindow* w)
{
    const LPARAM at = MAKELPARAM(60, 8);
    SendMessageA(w->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(w->Handle(), WM_LBUTTONUP, 0, at);
}

std::int32_t StoryIdOf(StoryEditorWindow* w)
{
    return w->Selection()->RangeStory()->Ref()->StoryId();
}

TEST_F(StoryWindowsSwitchProgramTest, ClicksSwitchTheFrontWindowItsMenuChecksAndTheArmedStory)
{
    bool ran = false;
    RunWith(PubPath(), [&](HWND main) {
        ran = true;
        ASSERT_NE(CurrentPub().store, 0u);
        Drain();
        EditStoryCommand(6);
        StoryEditorWindow* a = CurrentStoryEditorWindow();
        ASSERT_NE(a, nullptr) << "Edit Story opened no window on a new story";
        Drain();
        ASSERT_EQ(StoryTypeText(a, "first"), lc::kNoErr);
        // Story > New story from the menu bar, with the first window in front.
        ASSERT_NE(GetMenuState(GetMenu(main), kCmdNewStory, MF_BYCOMMAND), static_cast<UINT>(-1))
            << "the Story menu is not in the bar";
        SendMessageA(main, WM_COMMAND, kCmdNewStory, 0);
        Drain();
        StoryEditorWindow* b = CurrentStoryEditorWindow();
        ASSERT_NE(b, nullptr);
        ASSERT_NE(b, a) << "New story opened no second window";
        ASSERT_EQ(StoryTypeText(b, "second"), lc::kNoErr);
        // The second window opens a step down and to the right: the first one's edges show.
        RECT ra{}, rb{};
        GetWindowRect(a->Handle(), &ra);
        GetWindowRect(b->Handle(), &rb);
        EXPECT_GT(rb.left, ra.left);
        EXPECT_GT(rb.top, ra.top);
        const std::int32_t storyA = StoryIdOf(a);
        const std::int32_t storyB = StoryIdOf(b);
        const bool columnA = a->StyleColumnWanted();
        const bool columnB = b->StyleColumnWanted();

        // Special characters on in the second window, from the menu bar: the first keeps its
        // own setting.
        SendMessageA(main, WM_COMMAND, kCmdToggleSpecialChars, 0);
        Drain();
        EXPECT_TRUE(b->SpecialCharsShown());
        EXPECT_FALSE(a->SpecialCharsShown());
        EXPECT_TRUE(Checked(main, kCmdToggleSpecialChars));
        EXPECT_EQ(Checked(main, kCmdToggleStyleColumn), columnB);

        // A click into the first window brings it forward with its own checks.
        ClickInto(a);
        Drain();
        EXPECT_EQ(CurrentStoryEditorWindow(), a);
        EXPECT_TRUE(IsStoryEditorActive());
        EXPECT_FALSE(Checked(main, kCmdToggleSpecialChars))
            << "the check stayed with the window behind";
        EXPECT_EQ(Checked(main, kCmdToggleStyleColumn), columnA);
        SendMessageA(main, WM_COMMAND, kCmdToggleStyleColumn, 0);
        Drain();
        EXPECT_EQ(a->StyleColumnWanted(), !columnA);
        EXPECT_EQ(b->StyleColumnWanted(), columnB) << "the command went to the window behind";
        EXPECT_EQ(Checked(main, kCmdToggleStyleColumn), !columnA);

        ClickInto(b);
        Drain();
        EXPECT_EQ(CurrentStoryEditorWindow(), b);
        EXPECT_TRUE(Checked(main, kCmdToggleSpecialChars));
        EXPECT_EQ(Checked(main, kCmdToggleStyleColumn), columnB);

        // The second story, never placed, closed to be placed: the layout comes forward with
        // the place tool armed with it, although a story window is left.
        b->SetAnswerGiven(true);
        EXPECT_EQ(b->CloseStoryWindow(1), 0);
        Drain();
        EXPECT_EQ(CountStoryWindows(), 1);
        EXPECT_FALSE(IsStoryEditorActive()) << "the story window left came forward instead";
        EXPECT_EQ(ToolState(), kToolStatePlaceStory);
        EXPECT_EQ(ArmedStoryId(), storyB);
        EXPECT_EQ(GetMenuState(GetMenu(main), kCmdNewStory, MF_BYCOMMAND), static_cast<UINT>(-1))
            << "the Story menu stayed in the bar over the layout";

        // A click into the story window left: the story editor again, the pointer tool.
        ClickInto(a);
        Drain();
        EXPECT_EQ(CurrentStoryEditorWindow(), a);
        EXPECT_TRUE(IsStoryEditorActive());
        EXPECT_EQ(ToolState(), kToolStatePointer);
        EXPECT_EQ(StoryIdOf(a), storyA);

        a->SetAnswerGiven(true);
        EXPECT_EQ(a->CloseStoryWindow(0), 1);
    });
    EXPECT_TRUE(ran);
}

}  // namespace
