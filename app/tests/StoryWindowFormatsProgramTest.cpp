// The Type menu's commands and the control palette's type and paragraph writers over a story
// window's selection in the running program: the selected characters take the type style,
// their paragraph the alignment and the language, the selection the kerning.
#include "app/tests/ProgramRunFixture.h"

#include "storyeditor/StoryKeys.h"
#include "storyeditor/StoryWindow.h"
#include "text/AttrRuns.h"
#include "text/EditStory.h"
#include "text/OpenStoryList.h"
#include "text/StoryObject.h"
#include "text/TextRange.h"
#include "text/TextSpecs.h"
#include "text/TypeCommands.h"
#include "tools/ToolState.h"

#include <gtest/gtest.h>

namespace {

class StoryWindowFormatsProgramTest : public ProgramRunTest {
protected:
    void SetUp() override { SetUpWithFile("formats.G65"); }
};

lc::TypeSpec TypeOf(std::int32_t start, std::int32_t end)
{
    lc::TypeSpec spec{}, mask{};
    EXPECT_EQ(GetRangeTypeSpec(GetCurrentStoryStorage(), start, end, &spec, &mask), lc::kNoErr);
    return spec;
}

lc::ParaSpec ParaOf(std::int32_t start, std::int32_t end)
{
    lc::ParaSpec spec{}, mask{};
    EXPECT_EQ(GetRangeParaSpec(GetCurrentStoryStorage(), start, end, &spec, &mask), lc::kNoErr);
    return spec;
}

TEST_F(StoryWindowFormatsProgramTest, TypeParagraphAndKerningChangesFormatTheWindowsSelection)
{
    bool ran = false;
    RunWith(PubPath(), [&](HWND main) {
        ran = true;
        ASSERT_NE(CurrentPub().store, 0u);
        Drain();
        EditStoryCommand(6);
        StoryEditorWindow* w = CurrentStoryEditorWindow();
        ASSERT_NE(w, nullptr) << "Edit Story opened no window on a new story";
        Drain();
        SetFocus(w->Handle());
        ASSERT_EQ(StoryTypeText(w, "abcd"), lc::kNoErr);
        PressKey(VK_RETURN, 0);
        ASSERT_EQ(StoryTypeText(w, "efgh"), lc::kNoErr);
        ASSERT_EQ(w->Selection()->RangeStory()->Length(), 9u);
        ASSERT_EQ(SetStoryEdSelection(1, 3, 0), lc::kNoErr);
        std::int32_t start = -1, end = -1;
        ASSERT_EQ(GetStoryEdSelection(&start, &end), lc::kNoErr);
        ASSERT_EQ(start, 1);
        ASSERT_EQ(end, 3);

        // Type > Type style > Bold: the two selected characters, not their neighbours.
        SendMessageA(main, WM_COMMAND, kCmdTypeStyleBold, 0);
        Drain();
        EXPECT_NE(TypeOf(1, 3).styleBits & lc::kStyleBold, 0) << "bold did not reach the text";
        EXPECT_EQ(TypeOf(0, 1).styleBits & lc::kStyleBold, 0);
        EXPECT_EQ(TypeOf(3, 4).styleBits & lc::kStyleBold, 0);

        // Type > Alignment > Centre: the whole first paragraph, not the second.
        SendMessageA(main, WM_COMMAND, kCmdAlignCenter, 0);
        Drain();
        EXPECT_EQ(ParaOf(0, 5).alignment, lc::kAlignCenter) << "the alignment did not reach it";
        EXPECT_NE(ParaOf(6, 9).alignment, lc::kAlignCenter);

        // The paragraph's language, as the control palette's paragraph view writes it.
        lc::ParaSpec para = ParaOf(1, 3);
        lc::ParaSpec mask{};
        para.language = static_cast<std::uint8_t>(para.language + 1);
        mask.language = 0xFF;
        EXPECT_EQ(SetSelParaSpec(CurrentToolState(), para, mask, 1), lc::kNoErr);
        EXPECT_EQ(ParaOf(0, 5).language, para.language);
        EXPECT_NE(ParaOf(6, 9).language, para.language);

        // The control palette's kerning field over the selection.
        EXPECT_EQ(SetSelKerning(0, 1, 50), lc::kNoErr);
        EXPECT_EQ(TypeOf(1, 3).kerning, 50);
        EXPECT_EQ(TypeOf(3, 4).kerning, 0);

        w->SetAnswerGiven(true);
        EXPECT_EQ(w->CloseStoryWindow(0), 1);
    });
    EXPECT_TRUE(ran);
}

}  // namespace
