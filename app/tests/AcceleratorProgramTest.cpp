// Command keys in the running program, taken through its own loop: a key's command is judged
// as its menu would be when it opens, so that what became allowed since the menu was last open
// (Save after File > Links updated a story; Undo of typing in a story window) runs.
#include "app/tests/ProgramRunFixture.h"

#include "exchange/filters/FilterSetup.h"
#include "exchange/links/manager/LinksDialog.h"
#include "exchange/place/LoadedCursor.h"
#include "exchange/place/PlaceCommand.h"
#include "foundation/ResourceStrings.h"
#include "platform/toolbox/Menus.h"
#include "platform/win/Dialog.h"
#include "platform/win/Menu.h"
#include "platform/win/ModalResponder.h"
#include "storyeditor/StoryEditCommands.h"
#include "storyeditor/StoryKeys.h"
#include "storyeditor/StoryWindow.h"
#include "text/EditStory.h"
#include "text/StoryObject.h"
#include "text/TextRange.h"
#include "tools/ToolState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr UINT kCmdSave = 518;
constexpr UINT kCmdLinks = 527;
constexpr UINT kCmdUndo = 769;

class AcceleratorProgramTest : public ProgramRunTest {
protected:
    void SetUp() override { SetUpWithFile("keys.G65"); }
};

std::string ItemText(HMENU menu, UINT command)
{
    char text[128] = {};
    GetMenuStringA(menu, command, text, sizeof text, MF_BYCOMMAND);
    return text;
}

std::string ModalLines()
{
    std::string lines;
    for (const std::string& line : lc::win::ModalLog())
        lines += line + '\n';
    return lines;
}

// File opens for Links while there is nothing to save, so Save is grayed; after the dialog
// the publication changes (a text file placed), and Ctrl+S then saves it.
TEST_F(AcceleratorProgramTest, CtrlSSavesAfterFileLinks)
{
    const std::filesystem::path text = Folder() / "story.txt";
    std::ofstream(text) << "placed text.\n";
    RunWith(PubPath(), [&](HWND main) {
        ASSERT_NE(CurrentPub().store, 0u);
        Drain();
        ASSERT_EQ(FSHasChanges(CurrentPub().store), 0);
        const HMENU file = OpenMenu(main, 2);
        ASSERT_NE(file, 0u);
        EXPECT_TRUE(Grayed(file, kCmdSave));
        InstallLinksDialog();   // as the program's own start-up hooks do
        lc::win::PushModalAnswer(lc::win::ModalKind::Dialog, 1);
        SendMessageA(main, WM_COMMAND, kCmdLinks, 0);
        Drain();
        ASSERT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::Dialog), 0u) << ModalLines();

        // The file placed as File > Place places it.
        _FILESPEC spec{};
        std::strncpy(spec.path, text.c_str(), sizeof spec.path - 1);
        PLACEREQ request = NewPlaceRequest(&spec, CurrentToolState());
        const bool ownFilters = FilterManagerHandle() == 0;
        if (ownFilters) {
            ASSERT_EQ(InitFilterManager(), lc::kNoErr);
        }
        const lc::ErrCode placed = PlaceFileIntoPub(&request);
        if (ownFilters)
            CloseFilterManager();
        ThePendingPlace() = PendingPlace{};
        CurrentToolState() = kToolPointer;
        ASSERT_EQ(placed, lc::kNoErr);
        ASSERT_NE(FSHasChanges(CurrentPub().store), 0) << "the place changed nothing";

        PressKey('S', lc::win::kModControl);
        EXPECT_EQ(FSHasChanges(CurrentPub().store), 0) << "Ctrl+S did not save\n" << ModalLines();
    });
}

// Typing in a story window, then Ctrl+Z: the typing goes; again: it comes back. The Undo item
// shows what it would undo or redo, and is grayed with nothing of the window's to undo.
TEST_F(AcceleratorProgramTest, CtrlZUndoesTypingInAStoryWindow)
{
    RunWith(PubPath(), [](HWND main) {
        ASSERT_NE(CurrentPub().store, 0u);
        Drain();
        // Edit opened in the layout view with nothing to undo there: Undo is grayed.
        const HMENU edit = OpenMenu(main, 3);
        ASSERT_NE(edit, 0u);
        EXPECT_TRUE(Grayed(edit, kCmdUndo));
        EditStoryCommand(6);
        StoryEditorWindow* w = CurrentStoryEditorWindow();
        ASSERT_NE(w, nullptr) << "Edit Story opened no window on a new story";
        Drain();
        SetFocus(w->Handle());
        for (const WPARAM key : {WPARAM{'A'}, WPARAM{'B'}, WPARAM{'C'}})
            PressKey(key, 0);
        ASSERT_EQ(w->Selection()->RangeStory()->Length(), 3u) << "the keys typed nothing";
        PressKey('Z', lc::win::kModControl);
        EXPECT_EQ(w->Selection()->RangeStory()->Length(), 0u) << "Ctrl+Z did not undo the typing";
        OpenMenu(main, 3);
        EXPECT_FALSE(Grayed(edit, kCmdUndo));
        EXPECT_EQ(ItemText(edit, kCmdUndo), lc::ResText(kLabelTypingRedo));
        PressKey('Z', lc::win::kModControl);
        EXPECT_EQ(w->Selection()->RangeStory()->Length(), 3u) << "the second Ctrl+Z did not redo";
        OpenMenu(main, 3);
        EXPECT_EQ(ItemText(edit, kCmdUndo), lc::ResText(kLabelTypingUndo));

        // The command forgotten, as leaving the window forgets it: nothing to undo.
        StoryEdCommands().Forget(false);
        OpenMenu(main, 3);
        EXPECT_TRUE(Grayed(edit, kCmdUndo));
        w->SetAnswerGiven(true);
        EXPECT_EQ(w->CloseStoryWindow(0), 1);
    });
}

}  // namespace
