// The control palette over a story window in front of the layout view in the running program:
// it shows the window's text and a typed value formats the window's selected characters.
#include "app/tests/ProgramRunFixture.h"

#include "palettes/ControlPaletteModel.h"
#include "palettes/ControlPaletteWindow.h"
#include "palettes/PaletteManager.h"
#include "storyeditor/StoryKeys.h"
#include "storyeditor/StoryWindow.h"
#include "text/AttrRuns.h"
#include "text/EditStory.h"
#include "text/OpenStoryList.h"
#include "text/TextSpecs.h"

#include <gtest/gtest.h>

namespace {

class StoryWindowControlPaletteProgramTest : public ProgramRunTest {
protected:
    void SetUp() override { SetUpWithFile("formats.G65"); }
};

std::uint16_t SizeOf(std::int32_t start, std::int32_t end)
{
    lc::TypeSpec spec{}, mask{};
    EXPECT_EQ(GetRangeTypeSpec(GetCurrentStoryStorage(), start, end, &spec, &mask), lc::kNoErr);
    const std::uint16_t size = spec.size;
    return size;
}

TEST_F(StoryWindowControlPaletteProgramTest, TypedSizeFormatsTheFrontStoryWindowsSelection)
{
    bool ran = false;
    RunWith(PubPath(), [&](HWND) {
        ran = true;
        ASSERT_NE(CurrentPub().store, 0u);
        Drain();
        PaletteManager* manager = ThePaletteManager();
        ASSERT_NE(manager, nullptr);
        auto* palette = dynamic_cast<ControlPaletteWindow*>(manager->ControlPalette());
        ASSERT_NE(palette, nullptr);
        palette->SetTextViewChoice(1);
        palette->ShowControlPalette(true);
        const PalettePane* layers = manager->FindPalettePane(kLayersPane);
        const PalettePane* colours = manager->FindPalettePane(kColorsPane);
        ASSERT_NE(layers, nullptr);
        ASSERT_NE(colours, nullptr);
        const int layoutMode = palette->Mode();
        EXPECT_TRUE(layers->IsEnabled());

        EditStoryCommand(6);
        StoryEditorWindow* w = CurrentStoryEditorWindow();
        ASSERT_NE(w, nullptr) << "Edit Story opened no window on a new story";
        Drain();
        SetFocus(w->Handle());
        ASSERT_EQ(StoryTypeText(w, "abcdef"), lc::kNoErr);
        ASSERT_EQ(SetStoryEdSelection(1, 3, 0), lc::kNoErr);
        ASSERT_TRUE(IsStoryEditorActive());
        const std::uint16_t before = SizeOf(0, 1);
        // The story window in front: the character view of its text, whatever the layout
        // view's tool and selection; the layout view's own panes go grey.
        EXPECT_EQ(palette->Mode(), kCpModeCharacter);
        EXPECT_FALSE(layers->IsEnabled()) << "the layers pane stayed enabled over a story window";
        EXPECT_TRUE(colours->IsEnabled());
        palette->RebuildControlPalette();
        ASSERT_EQ(palette->Mode(), kCpModeCharacter);

        ASSERT_TRUE(palette->SetCurrentField(20));
        ASSERT_NE(palette->FieldView(20), HWND{0});
        SetWindowTextA(palette->FieldView(20), "24");
        EXPECT_TRUE(palette->CommitCurrentField());
        Drain();
        EXPECT_EQ(SizeOf(1, 3), 240) << "the size did not reach the window's selection";
        EXPECT_EQ(SizeOf(0, 1), before);
        EXPECT_EQ(SizeOf(3, 6), before);

        // Back to the layout view: its panes and its mode again.
        w->ReturnToLayout(false);
        Drain();
        EXPECT_FALSE(IsStoryEditorActive());
        EXPECT_TRUE(layers->IsEnabled());
        EXPECT_EQ(palette->Mode(), layoutMode);

        palette->ShowControlPalette(false);
        if ((w = CurrentStoryEditorWindow()) != nullptr) {
            w->SetAnswerGiven(true);
            EXPECT_EQ(w->CloseStoryWindow(0), 1);
        }
    });
    EXPECT_TRUE(ran);
}

}  // namespace
