// Multiple paste on a publication of pages: the dialog's values pasted with offsets that add
// up, Esc in the queue stopping the copies, Cancel and a refusing plug-in pasting nothing, the
// plug-in events around it, and no paste without a publication.
#include "app/RepeatPaste.h"

#include "app/Application.h"
#include "app/framework/DialogRunner.h"
#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/resources/Resources.h"
#include "platform/win/Input.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Messages.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Window.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/services/EditServices.h"
#include "store/services/PluginServices.h"
#include "store/services/ToolsServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using lc::win::ModalCall;
using lc::win::ModalKind;

// Shared by the service lambdas, the plug-in listener and the test bodies, which have no other way
// to reach one another. The initial tool state 6 is one in which the command pastes and shows
// kRepeatPasteDialog; 3 leads to the text dialog and 1 stands for no publication. events holds the
// plug-in event numbers in the order they arrived, here 28 and 29.
struct Log {
    std::int16_t toolState = 6;
    std::vector<std::pair<std::int32_t, std::int32_t>> pastes;
    std::vector<std::int32_t> events;
    RepeatPasteValues sent{};
    std::int32_t answer28 = 0;
    int suspended = 0;
    int resumed = 0;
    bool escapeAfterFirst = false;
};
Log& L()
{
    // One object for the whole process, so a test would see the previous test's entries if SetUp
    // did not assign a new Log.
    static Log log;
    return log;
}

std::int32_t Listener(std::int32_t event, void* data, void*)
{
    // The listener hears other plug-in events as well; answering them 0 without recording them
    // keeps the exact comparisons of events valid.
    if (event != kEventBeforeRepeatPaste && event != kEventAfterRepeatPaste)
        return 0;
    L().events.push_back(event);
    // The values are copied while the event is being handled, so the test can compare them after
    // the command has returned.
    if (event == kEventBeforeRepeatPaste && data != nullptr)
        L().sent = *static_cast<const RepeatPasteValues*>(data);
    // Only the event before the paste carries the test's answer. 0 lets the paste go on and 1
    // refuses it, as CancelOrARefusingPlugInPastesNothing shows.
    return event == kEventBeforeRepeatPaste ? L().answer28 : 0;
}

void SetField(HWND dialog, int item, const char* text)
{
    SetDlgItemTextA(dialog, item, text);
}

class RepeatPasteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture object is new for each test but the log, the window manager and the dialog
        // stack are global, so they are reset before anything is built on them.
        L() = Log{};
        lc::win::ResetWindowManager();
        ResetDialogStack();
        lc::SetSystemCodePage(949);
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        m_library = m_resources.Module();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "RepeatPasteTestWindow";
        ASSERT_NE(RegisterClassA(&wc), 0);
        g_mainWindowHandle = CreateWindowExA(0, "RepeatPasteTestWindow", "main",
                                             WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                                             0, 0, 0, nullptr);
        ASSERT_NE(g_mainWindowHandle, 0u);
        SetDialogOwnerWindow(g_mainWindowHandle);

        // The process id in the name keeps test processes that run at the same time from using one
        // file.
        m_path = (std::filesystem::temp_directory_path() /
                  ("repeatpaste_" + std::to_string(::getpid()) + ".pub"))
                     .string();
        std::filesystem::remove(m_path);
        ASSERT_EQ(m_pub.BuildPaged({.pages = 2, .path = m_path}), lc::kNoErr);
        ASSERT_EQ(FSCommit(m_pub.Store()), lc::kNoErr);
        CurrentPubChange()->settings.currentPage = 1;
        // In picas the dialog text 1p becomes 240 units and 2p becomes 480, which the expected
        // offsets below rely on.
        CurrentPubChange()->settings.horizontalUnit = 0;   // picas
        CurrentPubChange()->settings.verticalUnit = 0;

        // Each service table starts from a quiet double and replaces only the functions this test
        // watches. The changes must be made before RegisterServices is called with the table.
        ToolsServices tools = servicetest::QuietTools();
        tools.toolState = [] { return L().toolState; };
        ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
        EditServices edit = servicetest::QuietEdit();
        edit.pasteIntoPub = [](std::int32_t dx, std::int32_t dy) {
            L().pastes.emplace_back(dx, dy);
            // The key is posted from inside the first paste, so it already lies in the main
            // window's queue when the command gets to its next copy. The size is 1 only after the
            // first entry, so one Esc is posted per cleared list.
            if (L().escapeAfterFirst && L().pastes.size() == 1)
                PostMessageA(g_mainWindowHandle, WM_KEYDOWN, VK_ESCAPE, 0);
            return lc::kNoErr;
        };
        ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
        PluginServices plugins = servicetest::QuietPlugins();
        plugins.suspendScriptRecording = [] { ++L().suspended; };
        plugins.resumeScriptRecording = [] { ++L().resumed; };
        ASSERT_EQ(RegisterServices(plugins), lc::kNoErr);
        ASSERT_EQ(LCAddEventListener(&Listener, nullptr, &m_listener), lc::kNoErr);

        ASSERT_TRUE(InstallRepeatPasteDialogs());
        // The last values outlive a test as well. The order is count, a field these tests leave 0,
        // horizontal, vertical.
        LastRepeatPasteValues() = {1, 0, 0, 0};
    }
    void TearDown() override
    {
        // The dialog procedures, the listener and the owner window are registered globally, so
        // they are withdrawn here before the fixture that set them up goes away.
        SetDialogProc(kRepeatPasteDialog, nullptr);
        SetDialogProc(kRepeatPasteTextDialog, nullptr);
        lc::IgnoreCode(LCRemoveEventListener(m_listener), "added in SetUp");
        g_mainWindowHandle = 0;
        SetDialogOwnerWindow(0);
        lc::IgnoreCode(m_resources.Release(), "loaded in SetUp");
    }
    // The body runs before the members are destroyed, so m_path is still valid here. POSIX lets a
    // name be removed even while the file is open.
    ~RepeatPasteTest() override { std::filesystem::remove(m_path); }

    // Answers the dialog with these texts and OK (or Cancel); records which dialog it was.
    void Answer(const char* count, const char* horizontal, const char* vertical, bool ok = true)
    {
        // Must be called before the command, because the dialog is modal and runs inside
        // RepeatPasteCommand. The texts are captured as pointers, so they have to live until then;
        // the tests pass literals.
        lc::win::PushModalResponder(ModalKind::Dialog, [=, this](const ModalCall& call) -> LRESULT {
            // Read while the dialog is up, since its context is on top of the stack only then.
            m_dialogShown = TopDialogContext()->dialogId;
            SetField(call.owner, kRepeatPasteCountItem, count);
            SetField(call.owner, kRepeatPasteHorizontalItem, horizontal);
            SetField(call.owner, kRepeatPasteVerticalItem, vertical);
            // The button arrives as a posted command and the pump lets the dialog's own procedure
            // handle it. The IDCANCEL returned below does not decide the outcome: the OK case
            // returns it too and still pastes.
            PostMessageA(call.owner, WM_COMMAND, ok ? IDOK : IDCANCEL, 0);
            lc::win::PumpDialogMessages();
            return IDCANCEL;
        });
    }

    PubFixture m_pub;
    std::string m_path;
    lc::testres::ScopedResourceModule m_resources;
    HMODULE m_library = 0;
    std::uint32_t m_listener = 0;
    int m_dialogShown = 0;
};

TEST_F(RepeatPasteTest, TheDialogsCountIsPastedWithOffsetsThatAddUp)
{
    struct Case {
        std::int16_t toolState;
        int dialog;
    };
    // The tool state alone selects the dialog; both take the same items and must give the same
    // pastes.
    for (const Case c : {Case{6, kRepeatPasteDialog}, Case{3, kRepeatPasteTextDialog}}) {
        SCOPED_TRACE(c.toolState);
        // The lists start again each round, but suspended and resumed are left to add up, hence
        // the 2 expected after the loop.
        L().pastes.clear();
        L().events.clear();
        L().toolState = c.toolState;
        Answer("3", "1p", "2p");
        ASSERT_EQ(RepeatPasteCommand(0, nullptr), lc::kNoErr);
        EXPECT_EQ(m_dialogShown, c.dialog);
        // Copy n is moved by n times the offsets: 1 x 240 and 1 x 480, then 2 x, then 3 x. The
        // first copy is already moved.
        const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {
            {240, 480}, {480, 960}, {720, 1440}};
        EXPECT_EQ(L().pastes, expected);
        // One pair of events surrounds the whole series, not one pair per copy.
        EXPECT_EQ(L().events, (std::vector<std::int32_t>{28, 29}));
        EXPECT_EQ(L().sent.count, 3);
        EXPECT_EQ(L().sent.horizontal, 240);
        EXPECT_EQ(L().sent.vertical, 480);
        EXPECT_EQ(LastRepeatPasteValues().count, 3);
    }
    EXPECT_EQ(L().suspended, 2);
    EXPECT_EQ(L().resumed, 2);
}

TEST_F(RepeatPasteTest, CancelOrARefusingPlugInPastesNothing)
{
    Answer("3", "1p", "2p", false);
    ASSERT_EQ(RepeatPasteCommand(0, nullptr), lc::kNoErr);
    EXPECT_TRUE(L().pastes.empty());
    // The plug-ins hear of the paste only after the dialog has been accepted, and a cancelled
    // count of 3 does not replace the remembered 1.
    EXPECT_TRUE(L().events.empty());
    EXPECT_EQ(LastRepeatPasteValues().count, 1);

    L().answer28 = 1;
    Answer("3", "1p", "2p");
    ASSERT_EQ(RepeatPasteCommand(0, nullptr), lc::kNoErr);
    EXPECT_TRUE(L().pastes.empty());
    // After a refusal the event that follows a paste is not sent.
    EXPECT_EQ(L().events, (std::vector<std::int32_t>{28}));
    // Covers both rounds: neither Cancel nor a refusal gets as far as suspending the script
    // recording.
    EXPECT_EQ(L().suspended, 0);
}

TEST_F(RepeatPasteTest, EscInTheQueueStopsTheCopiesButNotAScript)
{
    // Shift with a publication open: the last values without asking.
    LastRepeatPasteValues() = {3, 0, 20, 0};
    // Three copies are asked for; Esc is waiting after the first, so only {20, 0} is pasted, and
    // the closing event 29 is still sent.
    L().escapeAfterFirst = true;
    ASSERT_EQ(RepeatPasteCommand(kCommandShiftHeld, nullptr), lc::kNoErr);
    EXPECT_EQ(L().pastes, (std::vector<std::pair<std::int32_t, std::int32_t>>{{20, 0}}));
    EXPECT_EQ(L().events, (std::vector<std::int32_t>{28, 29}));
    EXPECT_EQ(lc::win::PendingModalResponders(ModalKind::Dialog), 0u);

    // escapeAfterFirst stays on, so with the list cleared Esc is posted again after the script's
    // first copy. Both copies arriving shows that values passed by a script are not interrupted.
    L().pastes.clear();
    const RepeatPasteValues script{2, 0, 0, -10};
    ASSERT_EQ(RepeatPasteCommand(0, &script), lc::kNoErr);
    // Negative offsets add up the same way: -10, then -20.
    EXPECT_EQ(L().pastes, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, -10}, {0, -20}}));
    // A script's values become the remembered ones, as accepted dialog values do.
    EXPECT_EQ(LastRepeatPasteValues().vertical, -10);
}

TEST_F(RepeatPasteTest, WithoutAPublicationNothingIsPasted)
{
    L().toolState = 1;
    // Shift does not skip the dialog then.
    Answer("2", "1p", "0");
    ASSERT_EQ(RepeatPasteCommand(kCommandShiftHeld, nullptr), lc::kNoErr);
    EXPECT_EQ(m_dialogShown, kRepeatPasteDialog);
    EXPECT_TRUE(L().pastes.empty());
    // The event before the paste is sent and the recording is suspended and resumed, but without a
    // paste event 29 does not follow.
    EXPECT_EQ(L().events, (std::vector<std::int32_t>{28}));
    // The accepted values are remembered although nothing was pasted.
    EXPECT_EQ(LastRepeatPasteValues().count, 2);
    EXPECT_EQ(L().suspended, 1);
    EXPECT_EQ(L().resumed, 1);
}

TEST_F(RepeatPasteTest, ABadCountKeepsTheDialogOpenWithAnAlert)
{
    int alerts = 0;
    // The responders are used in the order they were pushed: this one answers the paste dialog,
    // the next one the alert, which is a dialog too.
    lc::win::PushModalResponder(ModalKind::Dialog, [&](const ModalCall& call) -> LRESULT {
        SetField(call.owner, kRepeatPasteCountItem, "0");
        PostMessageA(call.owner, WM_COMMAND, IDOK, 0);
        // The refused OK brings up the alert inside this pump, where the second responder answers
        // it, so the count is already 1 on the next line.
        lc::win::PumpDialogMessages();
        EXPECT_EQ(alerts, 1);
        // The dialog is still open after the alert, so it takes a Cancel to end it and let the
        // command return.
        PostMessageA(call.owner, WM_COMMAND, IDCANCEL, 0);
        lc::win::PumpDialogMessages();
        return IDCANCEL;
    });
    lc::win::PushModalResponder(ModalKind::Dialog, [&](const ModalCall& call) -> LRESULT {
        ++alerts;
        PostMessageA(call.owner, WM_COMMAND, IDOK, 0);
        return 0;
    });
    ASSERT_EQ(RepeatPasteCommand(0, nullptr), lc::kNoErr);
    EXPECT_EQ(alerts, 1);
    EXPECT_TRUE(L().pastes.empty());
}

}  // namespace
