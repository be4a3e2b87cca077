// Two publications open in the running program: the one opened while the other was current
// has devices of its own to compose with and window children of its own, and the other is made
// current for a while when its window paints.
#include "app/tests/ProgramRunFixture.h"

#include "app/CommandLineFiles.h"
#include "app/DocWindows.h"
#include "app/Help.h"
#include "app/framework/DialogRunner.h"
#include "compose/FontCache.h"
#include "dialogs/AddWordDialog.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/win/Dialog.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "store/PubDocument.h"
#include "store/SaveClose.h"
#include "store/services/ShellServices.h"
#include "tools/ToolState.h"
#include "view/Rulers.h"
#include "view/ViewSize.h"
#include "view/WindowChildren.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

namespace {

class TwoPublicationsProgramTest : public ProgramRunTest {
protected:
    void SetUp() override
    {
        ProgramRunTest::SetUpWithFile("first.G65");
        m_second = (Folder() / "second.G65").string();
        std::filesystem::copy_file(PubPath(), m_second);
    }
    std::string m_second;
};

TEST_F(TwoPublicationsProgramTest, ThePublicationOpenedSecondHasItsOwnDevices)
{
    const std::string second = m_second;
    RunWith(PubPath(), [second](HWND) {
        ASSERT_NE(CurrentPub().store, 0u);
        ASSERT_NE(GetTargetDevice(), nullptr);
        const PubWindowParts firstParts = CurrentPub().windowParts;
        ASSERT_NE(firstParts.hRuler, 0u);
        std::int16_t toolState = 1;
        OpenCommandLineFiles(&toolState, second.c_str());
        ASSERT_EQ(std::string(FSGetFileSpec(CurrentPub().store)->path), second);
        EXPECT_NE(GetViewDevice(), nullptr);
        EXPECT_NE(GetTargetDevice(), nullptr) << "composition would find no font for a run";
        // Its window has rulers, scroll bars and a page icon bar of its own.
        const PubWindowParts parts = CurrentPub().windowParts;
        EXPECT_NE(parts.window, firstParts.window);
        for (const auto& [mine, first] : {std::pair{parts.hRuler, firstParts.hRuler},
                                          std::pair{parts.vRuler, firstParts.vRuler},
                                          std::pair{parts.iconBar, firstParts.iconBar},
                                          std::pair{parts.hScroll, firstParts.hScroll}}) {
            EXPECT_NE(mine, 0u);
            EXPECT_NE(mine, first) << "the first publication's child, moved into the other window";
        }
    });
}

// A window of the publication not current paints, sizes and takes the mouse with its own
// publication made current for the while (the view's scope swaps the shell's current one).
TEST_F(TwoPublicationsProgramTest, TheOtherPublicationIsMadeCurrentForAWhileAndBackAgain)
{
    const std::string second = m_second;
    const std::string first = PubPath();
    RunWith(PubPath(), [second, first](HWND) {
        PubDocument* const firstDoc = CurrentPubDocument();
        ASSERT_NE(firstDoc, nullptr);
        std::int16_t toolState = 1;
        OpenCommandLineFiles(&toolState, second.c_str());
        PubDocument* const secondDoc = CurrentPubDocument();
        ASSERT_NE(secondDoc, firstDoc);
        const ShellServices* shell = nullptr;
        ASSERT_EQ(GetServices(&shell), lc::kNoErr);
        PubDocument* const previous = shell->swapCurrentPub(firstDoc);
        EXPECT_EQ(previous, secondDoc);
        EXPECT_EQ(CurrentPubDocument(), firstDoc);
        EXPECT_EQ(std::string(FSGetFileSpec(CurrentPub().store)->path), first);
        shell->restoreCurrentPub(previous);
        EXPECT_EQ(CurrentPubDocument(), secondDoc);
        EXPECT_EQ(std::string(FSGetFileSpec(CurrentPub().store)->path), second);
    });
}

// Bringing the current publication forward puts its window in front of the other's.
TEST_F(TwoPublicationsProgramTest, TheCurrentPublicationsWindowIsBroughtInFrontOfTheOther)
{
    const std::string second = m_second;
    RunWith(PubPath(), [second](HWND) {
        const HWND first = CurrentPub().windowParts.window;
        std::int16_t toolState = 1;
        OpenCommandLineFiles(&toolState, second.c_str());
        const HWND current = CurrentPub().windowParts.window;
        ASSERT_NE(current, first);
        const HWND frame = GetParent(current);
        ASSERT_EQ(GetParent(first), frame);
        BringWindowToTop(first);
        ASSERT_EQ(GetWindow(frame, GW_CHILD), first);
        BringPubWindowToFront();
        EXPECT_EQ(GetWindow(frame, GW_CHILD), current);
    });
}

// A press in the window of the publication that is not current makes that one current and
// brings its window to the front, so that the menus work on what the user pointed at (they
// went on with the other one). In help mode, so that the press only leaves it.
TEST_F(TwoPublicationsProgramTest, APressInTheOtherWindowMakesItsPublicationCurrent)
{
    const std::string second = m_second;
    RunWith(PubPath(), [second](HWND main) {
        const HSTORE first = CurrentPub().store;
        const HWND firstWindow = CurrentPub().windowParts.window;
        SendMessageA(main, WM_COMMAND, kCmdContextHelp, 0);
        ASSERT_EQ(CurrentToolState(), kToolStateHelp);
        std::int16_t toolState = 1;
        OpenCommandLineFiles(&toolState, second.c_str());
        ASSERT_NE(CurrentPub().store, first);
        SendMessageA(firstWindow, WM_LBUTTONDOWN, 0, MAKELPARAM(40, 40));
        EXPECT_EQ(CurrentPub().store, first);
        EXPECT_EQ(GetWindow(GetParent(firstWindow), GW_CHILD), firstWindow);
        EXPECT_NE(CurrentToolState(), kToolStateHelp) << "the press left help mode";
    });
}

// Choosing the other publication's window from the Window menu makes that publication current,
// so the next command acts on it.
TEST_F(TwoPublicationsProgramTest, AWindowMenuEntryMakesItsPublicationCurrent)
{
    const std::string second = m_second;
    RunWith(PubPath(), [second](HWND main) {
        const HSTORE first = CurrentPub().store;
        const HWND firstWindow = CurrentPub().windowParts.window;
        std::int16_t toolState = 1;
        OpenCommandLineFiles(&toolState, second.c_str());
        ASSERT_NE(CurrentPub().store, first);
        const std::uint16_t entry = TheDocWindowManager().EntryIdOf(firstWindow);
        ASSERT_NE(entry, 0);
        SendMessageA(main, WM_COMMAND, entry, 0);
        EXPECT_EQ(CurrentPub().store, first);
        EXPECT_EQ(GetWindow(GetParent(firstWindow), GW_CHILD), firstWindow);
    });
}

// A dialog hands back the publication that was current when it opened, whatever its work made
// current meanwhile.
TEST_F(TwoPublicationsProgramTest, ADialogLeavesThePublicationCurrentThatWasWhenItOpened)
{
    const std::string second = m_second;
    RunWith(PubPath(), [second](HWND) {
        static PubDocument* firstDoc = nullptr;
        firstDoc = CurrentPubDocument();
        ASSERT_NE(firstDoc, nullptr);
        std::int16_t toolState = 1;
        OpenCommandLineFiles(&toolState, second.c_str());
        PubDocument* const secondDoc = CurrentPubDocument();
        ASSERT_NE(secondDoc, firstDoc);
        static bool swapped = false;
        swapped = false;
        lc::win::PushModalResponder(lc::win::ModalKind::Dialog, [](const lc::win::ModalCall& call) {
            lc::win::PumpDialogMessages();
            const ShellServices* shell = nullptr;
            if (GetServices(&shell) == lc::kNoErr) {
                shell->swapCurrentPub(firstDoc);
                swapped = CurrentPubDocument() == firstDoc;
            }
            SendMessageA(call.owner, WM_COMMAND, IDCANCEL, 0);
            return static_cast<LRESULT>(IDCANCEL);
        });
        // A procedure of the dialog's own that only closes it (the program installs none for
        // this template before its first use).
        ASSERT_FALSE(HasDialogProc(kAddWordDialog));
        ASSERT_TRUE(SetDialogProc(kAddWordDialog, [](DialogContext*, void*, std::uintptr_t event) {
            return LOWORD(event) == IDCANCEL ? std::int16_t{kDlgEndCancel} : std::int16_t{kDlgHandled};
        }));
        AddWordRecord record{};
        RunDialog(&record, kAddWordDialog);
        SetDialogProc(kAddWordDialog, nullptr);
        EXPECT_TRUE(swapped) << "the other publication was current inside the dialog";
        EXPECT_EQ(CurrentPubDocument(), secondDoc);
    });
}

// The tick marks a ruler window shows: its dark pixels above its bottom line and left of its
// right edge (a blank ruler has none).
int RulerTicks(HWND ruler)
{
    RECT box{};
    GetClientRect(ruler, &box);
    const HDC dc = GetDC(ruler);
    int dark = 0;
    for (int y = 0; y < box.bottom - 1; ++y)
        for (int x = 0; x < box.right - 1; ++x)
            dark += GetPixel(dc, x, y) == RGB(0, 0, 0) ? 1 : 0;
    ReleaseDC(ruler, dc);
    return dark;
}

// The rulers of the window whose publication is not current draw that publication's scale
// (they were blank strips), and stay drawn when the current publication closes and leaves that
// window alone, whichever of the two was opened first.
TEST_F(TwoPublicationsProgramTest, TheRulersOfTheOtherWindowAreDrawnAndStaySoWhenTheCurrentCloses)
{
    const std::string second = m_second;
    for (const bool firstStays : {true, false}) {
        SCOPED_TRACE(firstStays ? "the second opened closes" : "the first opened closes");
        RunWith(PubPath(), [second, firstStays](HWND) {
            const HSTORE first = CurrentPub().store;
            std::int16_t toolState = 1;
            OpenCommandLineFiles(&toolState, second.c_str());
            const HSTORE other = CurrentPub().store;
            const ShellServices* shell = nullptr;
            ASSERT_EQ(GetServices(&shell), lc::kNoErr);
            // Both with their rulers on (View > Rulers); the one that stays not current.
            ShowRulers(true);
            ASSERT_TRUE(shell->activatePubWindow(first));
            ShowRulers(true);
            const HSTORE stays = firstStays ? first : other;
            ASSERT_TRUE(shell->activatePubWindow(stays));
            const PubWindowParts parts = CurrentPub().windowParts;
            ASSERT_TRUE(shell->activatePubWindow(firstStays ? other : first));
            for (const HWND ruler : {parts.hRuler, parts.vRuler}) {
                ASSERT_TRUE(IsWindowVisible(ruler));
                InvalidateRect(ruler, nullptr, TRUE);
                UpdateWindow(ruler);
                EXPECT_GT(RulerTicks(ruler), 0) << "the window not current";
            }
            toolState = 6;
            CloseOrDiscardPub(&toolState);
            ASSERT_EQ(CurrentPub().store, stays);
            ASSERT_EQ(CurrentPub().windowParts.hRuler, parts.hRuler);
            UpdateWindow(parts.window);
            for (const HWND ruler : {parts.hRuler, parts.vRuler}) {
                UpdateWindow(ruler);
                EXPECT_TRUE(IsWindowVisible(ruler));
                EXPECT_GT(RulerTicks(ruler), 0) << "the window left";
            }
        });
    }
}

}  // namespace
