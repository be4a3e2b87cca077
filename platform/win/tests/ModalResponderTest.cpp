/*
 * Queues responders in place of a user and checks how message boxes, dialogs, choosers and pop-up
 * menus are answered. A test pushes an answer or a callback under a ModalKind, then makes the
 * Win32 call, which takes the oldest entry of that kind. With nothing queued the call cancels. The
 * queues and the modal log are shared state, and the log indices used here count from the test's
 * own first modal call, so the order of calls matters.
 */
#include "platform/win/ModalResponder.h"

#include "platform/win/CommonDialogs.h"
#include "platform/win/Dialog.h"
#include "platform/win/Menu.h"
#include "platform/win/MessageBox.h"
#include "platform/win/tests/WmTestSupport.h"

#include "platform/base/CodePage.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace lc::win::testing {
namespace {

class ModalResponderTest : public WmTest {
protected:
    // The log is fetched afresh on each call. A line beyond its end gives false, so a missing log
    // line fails the expectation instead of reading out of range.
    static bool LogHas(std::size_t line, const char* part)
    {
        const auto log = ModalLog();
        return line < log.size() && log[line].find(part) != std::string::npos;
    }
};

TEST_F(ModalResponderTest, WithoutAResponderModalCallsCancelAtOnceAndSayWhy)
{
    HWND top = MakeTop(0, 0, 200, 100);
    HMENU menu = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(menu, MF_STRING, 7, "Item"));
    // IDCANCEL comes back even for types that offer no Cancel button, such as MB_YESNO.
    for (UINT type : {MB_OK, MB_YESNO, MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION}) {
        EXPECT_EQ(MessageBoxA(top, "Save changes?", "Title", type), IDCANCEL) << type;
        EXPECT_TRUE(IsWindowEnabled(top));
    }
    // Without TPM_RETURNCMD a choice would arrive as WM_COMMAND, so the queue is pumped before
    // checking that none was sent.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RIGHTBUTTON, 0, 0, 0, top, nullptr), 0);
    Pump();
    EXPECT_TRUE(SeenOf(WM_COMMAND).empty());
    // Three boxes and one menu make four lines, so index 3 is the menu's.
    ASSERT_EQ(ModalLog().size(), 4u);
    EXPECT_TRUE(LogHas(0, "MessageBox \"Title\" \"Save changes?\""));
    EXPECT_TRUE(LogHas(0, "no responder"));
    EXPECT_TRUE(LogHas(3, "TrackPopupMenu: no responder"));
}

TEST_F(ModalResponderTest, ResponderAnswersAreCheckedAgainstTheButtons)
{
    // The answer is what the responder gives and the result is what MessageBoxA returns. A button
    // the box does not have becomes IDCANCEL: IDOK for MB_YESNO, or 0 for MB_RETRYCANCEL. Icon and
    // default-button bits play no part in that check.
    struct Case {
        UINT type;
        LRESULT answer;
        int result;
    };
    const Case cases[] = {
        {MB_OK, IDOK, IDOK},
        {MB_OK, IDYES, IDCANCEL},
        {MB_OKCANCEL, IDCANCEL, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDYES, IDYES},
        {MB_YESNO, IDNO, IDNO},
        {MB_YESNO, IDOK, IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL, IDCANCEL},
        {MB_ABORTRETRYIGNORE, IDABORT, IDABORT},
        {MB_ABORTRETRYIGNORE, IDIGNORE, IDIGNORE},
        {MB_RETRYCANCEL, IDRETRY, IDRETRY},
        {MB_RETRYCANCEL, 0, IDCANCEL},
    };
    for (const Case& c : cases) {
        // Starts each row with empty queues, so the pending count below speaks of this row's
        // answer alone.
        ResetModalResponders();
        PushModalAnswer(ModalKind::MessageBox, c.answer);
        EXPECT_EQ(MessageBoxA(0, "text", "caption", c.type), c.result)
            << "type " << c.type << " answer " << c.answer;
        // An answer is used up even when it names a button the box lacks.
        EXPECT_EQ(PendingModalResponders(ModalKind::MessageBox), 0u);
    }
}

TEST_F(ModalResponderTest, RespondersAreTakenInOrderAndSeeTheCall)
{
    HWND owner = MakeTop(0, 0, 200, 100);
    std::string caption;
    UINT style = 0;
    // Starts as the opposite of what is expected, so a responder that never ran would fail the
    // check.
    bool ownerEnabled = true;
    PushModalResponder(ModalKind::MessageBox, [&](const ModalCall& call) -> LRESULT {
        caption = call.caption;
        style = call.style;
        // Must be sampled inside the responder, because the owner is disabled only while the box
        // is being answered.
        ownerEnabled = IsWindowEnabled(call.owner) != FALSE;
        EXPECT_EQ(call.owner, owner);
        EXPECT_STREQ(call.text, "first");
        return IDNO;
    });
    PushModalAnswer(ModalKind::MessageBox, IDYES);
    // A pop-up menu answer does not serve a message box.
    PushModalAnswer(ModalKind::PopupMenu, 7);

    // A null caption reaches the responder as "Error".
    EXPECT_EQ(MessageBoxA(owner, "first", nullptr, MB_YESNO | MB_ICONEXCLAMATION), IDNO);
    EXPECT_EQ(caption, "Error");
    EXPECT_EQ(style, MB_YESNO | MB_ICONEXCLAMATION);
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(MessageBoxA(owner, "second", "c", MB_YESNO), IDYES);
    // Two calls have used both message box entries, so the third cancels although a pop-up menu
    // answer is still queued.
    EXPECT_EQ(MessageBoxA(owner, "third", "c", MB_YESNO), IDCANCEL);
    EXPECT_EQ(PendingModalResponders(ModalKind::PopupMenu), 1u);
}

TEST_F(ModalResponderTest, AnOwnerDisabledBeforeTheBoxStaysDisabled)
{
    HWND owner = MakeTop(0, 0, 200, 100);
    // The box has to put back the state it found. Enabling the owner unconditionally afterwards
    // would break this case.
    EnableWindow(owner, FALSE);
    PushModalAnswer(ModalKind::MessageBox, IDOK);
    EXPECT_EQ(MessageBoxA(owner, "t", "c", MB_OK), IDOK);
    EXPECT_FALSE(IsWindowEnabled(owner));
}

TEST_F(ModalResponderTest, ANestedModalCallTakesTheNextResponder)
{
    // The outer entry leaves the queue before it runs, so the inner box gets the IDOK pushed after
    // it. That IDOK turns into IDRETRY, a button the outer box has.
    PushModalResponder(ModalKind::MessageBox, [](const ModalCall&) -> LRESULT {
        return MessageBoxA(0, "inner", "c", MB_OKCANCEL) == IDOK ? IDRETRY : IDCANCEL;
    });
    PushModalAnswer(ModalKind::MessageBox, IDOK);
    EXPECT_EQ(MessageBoxA(0, "outer", "c", MB_RETRYCANCEL), IDRETRY);
    // A call is logged once it has been answered, so the inner box comes before the outer one.
    ASSERT_EQ(ModalLog().size(), 2u);
    EXPECT_TRUE(LogHas(0, "\"inner\""));
    EXPECT_TRUE(LogHas(1, "\"outer\""));
}

TEST_F(ModalResponderTest, BadCallsAnswerZeroAndKeepTheResponder)
{
    HWND owner = MakeTop(0, 0, 200, 100);
    ASSERT_TRUE(DestroyWindow(owner));
    PushModalAnswer(ModalKind::MessageBox, IDOK);
    // Zero, unlike IDCANCEL, marks a call refused before a responder is asked, which is why the
    // pushed IDOK is still pending after both calls.
    EXPECT_EQ(MessageBoxA(owner, "t", "c", MB_OK), 0);
    EXPECT_EQ(MessageBoxA(0, "t", "c", 0x7), 0);  // no such buttons
    EXPECT_EQ(PendingModalResponders(ModalKind::MessageBox), 1u);
    EXPECT_TRUE(LogHas(0, "stale owner"));
    EXPECT_TRUE(LogHas(1, "unknown buttons"));
}

TEST_F(ModalResponderTest, TheLogShowsCodePageTextAsUtf8)
{
    std::string korean;
    ASSERT_EQ(Utf8ToCodePage("저장할까요?", 949, &korean), kNoErr);
    const std::uint32_t saved = GetSystemCodePage();
    // The log decodes the box text through the system code page, so this must be in effect during
    // the call. The old value is put back right after it because later tests share the setting.
    SetSystemCodePage(949);
    EXPECT_EQ(MessageBoxA(0, korean.c_str(), "LC", MB_YESNO), IDCANCEL);
    SetSystemCodePage(saved);
    EXPECT_TRUE(LogHas(0, "\"저장할까요?\""));
}

// The value given to EndDialog becomes the result of DialogBoxIndirectParamA. TRUE for
// WM_INITDIALOG lets the dialog set the default focus.
INT_PTR EndsOnOkProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// Each modal call counts as a running modal loop while it is answered, and not after; a
// tracked pop-up menu is no modal loop.
TEST_F(ModalResponderTest, AModalLoopRunsWhileADialogBoxOrChooserIsAnswered)
{
    const HWND top = MakeTop(0, 0, 200, 100);
    DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    dialog.cx = 100;
    dialog.cy = 40;
    dialog.caption = "Modal";
    dialog.items = {{WS_VISIBLE | BS_PUSHBUTTON, IDOK, "BUTTON", 5, 5, 40, 14, "OK"}};
    const HMENU menu = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(menu, MF_STRING, 7, "Item"));
    char file[64] = {};
    std::array<COLORREF, 16> custom{};
    // The file chooser's answer is a pointer carried in an LRESULT, so the string has to outlive
    // the call that reads it.
    static const std::string path = "/tmp/chosen.lmf";
    struct Case {
        const char* what;
        ModalKind kind;
        LRESULT answer;
        bool modal;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"message box", ModalKind::MessageBox, IDOK, true,
         [&] { EXPECT_EQ(MessageBoxA(top, "t", "c", MB_OK), IDOK); }},
        {"dialog", ModalKind::Dialog, IDOK, true,
         [&] { EXPECT_EQ(DialogBoxIndirectParamA(0, &dialog, top, EndsOnOkProc, 0), IDOK); }},
        {"colour chooser", ModalKind::ColourChooser, RGB(1, 2, 3), true,
         [&] {
             CHOOSECOLORA cc{};
             cc.lStructSize = sizeof cc;
             cc.hwndOwner = top;
             cc.lpCustColors = custom.data();
             EXPECT_EQ(ChooseColorA(&cc), TRUE);
         }},
        {"file chooser", ModalKind::FileChooser, reinterpret_cast<LRESULT>(path.c_str()), true,
         [&] {
             OPENFILENAMEA ofn{};
             ofn.lStructSize = sizeof ofn;
             ofn.lpstrFile = file;
             ofn.nMaxFile = sizeof file;
             GetOpenFileNameA(&ofn);
         }},
        {"pop-up menu", ModalKind::PopupMenu, 7, false,
         [&] { EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, top, nullptr), 7); }},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(IsModalLoopRunning()) << c.what;
        // Starts as the opposite of the expected value, so a responder that is never asked fails
        // the check below.
        bool during = !c.modal;
        // Holds references to locals of this iteration, which works because c.call() uses the
        // responder up before the iteration ends.
        PushModalResponder(c.kind, [&](const ModalCall&) {
            during = IsModalLoopRunning();
            return c.answer;
        });
        c.call();
        EXPECT_EQ(during, c.modal) << c.what;
        EXPECT_FALSE(IsModalLoopRunning()) << c.what;
    }
}

}  // namespace
}  // namespace lc::win::testing
