// Keyboard navigation among dialog items, the default button, mnemonics and the message-filter
// hooks of the modal loop, driven by injected keys as a user would press them.
#include "platform/win/Dialog.h"

#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/tests/WmTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lc::win::testing {
namespace {

// Each test builds a dialog from one shared template, feeds it keys or messages, and checks where
// the focus went and which WM_COMMANDs came out. NavigationProc appends those commands to the list
// behind Commands(), which the fixture empties around each test. Modeless tests inject a key and
// then run the message loop themselves through Press. Modal tests queue a responder first, because
// DialogBoxIndirectParamA does not return until the dialog is over. The hook tests also share a
// log and two hook handles, and the hooks have to be removed by the test that installed them.
constexpr int kLabel = 10;
constexpr int kEdit = 11;
constexpr int kCheck = 12;
constexpr int kRadio1 = 13;
constexpr int kRadio2 = 14;
constexpr int kRadio3 = 15;
// This item and the next exist to be stepped over: both carry WS_TABSTOP, yet one is disabled and
// the other lacks WS_VISIBLE, so Tab must pass them.
constexpr int kDisabled = 16;
constexpr int kHidden = 17;
constexpr int kApply = 18;

constexpr DWORD kShown = WS_VISIBLE;

// The order of the items is the Tab order the tests expect, so inserting or moving one changes the
// expected lists below. WS_GROUP on kRadio1 opens the radio group and WS_GROUP on kDisabled closes
// it, which leaves exactly the three radio buttons between them for the arrow keys.
DialogTemplate NavigationTemplate()
{
    DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE;
    dialog.cx = 200;
    dialog.cy = 120;
    dialog.caption = "Navigation";
    dialog.items = {
        {kShown | SS_LEFT, kLabel, "STATIC", 5, 5, 40, 10, "&Name"},
        {kShown | WS_TABSTOP | WS_BORDER, kEdit, "EDIT", 50, 5, 100, 12, "abc"},
        {kShown | WS_TABSTOP | BS_AUTOCHECKBOX, kCheck, "BUTTON", 5, 20, 80, 10, "&Keep"},
        {kShown | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, kRadio1, "BUTTON", 5, 35, 60, 10,
         "One"},
        {kShown | BS_AUTORADIOBUTTON, kRadio2, "BUTTON", 5, 45, 60, 10, "Two"},
        {kShown | BS_AUTORADIOBUTTON, kRadio3, "BUTTON", 5, 55, 60, 10, "Three"},
        {kShown | WS_TABSTOP | WS_GROUP | WS_DISABLED, kDisabled, "BUTTON", 5, 70, 40, 14, "Off"},
        {WS_TABSTOP, kHidden, "BUTTON", 50, 70, 40, 14, "Hidden"},
        {kShown | WS_TABSTOP | BS_PUSHBUTTON, kApply, "BUTTON", 95, 70, 40, 14, "&Apply"},
        {kShown | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, "BUTTON", 5, 95, 40, 14, "OK"},
        {kShown | WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, "BUTTON", 50, 95, 40, 14, "Cancel"},
    };
    return dialog;
}

// The two halves of a WM_COMMAND's wParam: item id from the low word, notification code from the
// high word. The defaulted comparison lets a test compare whole lists, so an extra or misplaced
// command fails as surely as a missing one.
struct Command {
    int id;
    int code;
    bool operator==(const Command&) const = default;
};

// A dialog procedure is a plain function and can capture nothing, so it reaches the test through
// this function-local static. It outlives each dialog and has to be cleared between uses.
std::vector<Command>& Commands()
{
    static std::vector<Command> commands;
    return commands;
}

// What WM_INITDIALOG does: answer TRUE, or give the focus to lParam's item and answer FALSE.
INT_PTR NavigationProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        if (lParam != 0) {
            // The focus must be set before answering FALSE: that answer tells the dialog manager
            // to leave the focus alone, while TRUE makes it focus the first tab stop, here kEdit.
            SetFocus(GetDlgItem(hwnd, static_cast<int>(lParam)));
            return FALSE;
        }
        return TRUE;
    }
    if (message == WM_COMMAND) {
        // The edit's focus notifications come with every move; ControlsTest follows them.
        const WORD code = HIWORD(wParam);
        // Dropped before the recording below, so that a Tab through the edit leaves Commands()
        // empty. Other edit notifications, such as those for typed text, are still recorded.
        if (LOWORD(wParam) == kEdit && (code == EN_SETFOCUS || code == EN_KILLFOCUS))
            return TRUE;
        Commands().push_back(Command{LOWORD(wParam), HIWORD(wParam)});
        // The closing button's id becomes the modal result, so a dialog ended by Esc or Cancel
        // returns IDCANCEL from DialogBoxIndirectParamA.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndDialog(hwnd, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

class DialogNavigationTest : public WmTest {
protected:
    void SetUp() override
    {
        WmTest::SetUp();
        // Clearing here as well as in TearDown means a test starts from an empty list even if
        // something was recorded while the previous one was being torn down.
        Commands().clear();
    }
    void TearDown() override
    {
        Commands().clear();
        WmTest::TearDown();
    }

    // A modeless dialog's own loop: every message through IsDialogMessageA.
    static void PumpDialog(HWND dialog)
    {
        MSG msg;
        // The bound turns a queue that never runs dry into a failed expectation instead of a hung
        // test run.
        for (int i = 0; i < 10000 && PeekMessageA(&msg, 0, 0, 0, PM_REMOVE); ++i) {
            // A message the dialog consumed must not be dispatched again, or one key would act
            // twice. What it leaves alone goes through TranslateMessage, which is what turns a key
            // press into the character an edit receives.
            if (!IsDialogMessageA(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
    }
    // Injects both halves of the keystroke under the same modifiers and then drains the queue, so
    // focus and commands have settled by the time the caller checks them.
    static void Press(HWND dialog, int key, unsigned modifiers = 0)
    {
        InjectKey(key, true, modifiers);
        InjectKey(key, false, modifiers);
        PumpDialog(dialog);
    }
    static int FocusId() { return GetDlgCtrlID(GetFocus()); }
};

// Tab has to skip kRadio2 and kRadio3, which have no WS_TABSTOP, as well as the disabled and the
// hidden button. That leaves six stops.
TEST_F(DialogNavigationTest, TabAndShiftTabFollowTheTemplateOverUsableTabStops)
{
    const DialogTemplate dialog = NavigationTemplate();
    const HWND hDlg = CreateDialogIndirectParamA(0, &dialog, 0, NavigationProc, 0);
    ASSERT_NE(hDlg, 0u);
    EXPECT_EQ(FocusId(), kEdit);  // the first tab stop
    // Six presses for six stops: the list starts after kEdit, where the focus already is, and the
    // last press wraps from IDCANCEL back to it. The backward list then starts from kEdit again
    // and wraps at its first step.
    const std::vector<int> forward = {kCheck, kRadio1, kApply, IDOK, IDCANCEL, kEdit};
    for (const int expected : forward) {
        Press(hDlg, VK_TAB);
        EXPECT_EQ(FocusId(), expected);
    }
    const std::vector<int> backward = {IDCANCEL, IDOK, kApply, kRadio1, kCheck, kEdit};
    for (const int expected : backward) {
        Press(hDlg, VK_TAB, kModShift);
        EXPECT_EQ(FocusId(), expected);
    }
    // Direct calls, wrapping and refusing what is not the dialog's.
    const HWND edit = GetDlgItem(hDlg, kEdit);
    // With no starting control the search begins at an end: the first stop going forward, the last
    // going backward.
    EXPECT_EQ(GetNextDlgTabItem(hDlg, 0, FALSE), edit);
    EXPECT_EQ(GetNextDlgTabItem(hDlg, 0, TRUE), GetDlgItem(hDlg, IDCANCEL));
    EXPECT_EQ(GetNextDlgTabItem(hDlg, GetDlgItem(hDlg, IDCANCEL), FALSE), edit);
    // A plain top-level window serves twice: as a parent without any tab stop to offer, and as a
    // starting control that does not belong to the dialog. Both give 0.
    const HWND other = MakeTop(0, 0, 10, 10);
    EXPECT_EQ(GetNextDlgTabItem(other, 0, FALSE), 0u);
    EXPECT_EQ(GetNextDlgTabItem(hDlg, other, FALSE), 0u);
}

TEST_F(DialogNavigationTest, ATabbedIntoEditHasItsWholeTextSelected)
{
    const DialogTemplate dialog = NavigationTemplate();
    const HWND hDlg = CreateDialogIndirectParamA(0, &dialog, 0, NavigationProc, 0);
    ASSERT_NE(hDlg, 0u);
    const HWND edit = GetDlgItem(hDlg, kEdit);
    // Collapses the selection to a caret after the first letter, so a full selection found later
    // must come from tabbing in and not from the dialog's creation.
    SendMessageA(edit, EM_SETSEL, 1, 1);
    // Shift+Tab leaves the edit for IDCANCEL and Tab wraps back into it, so the edit is truly
    // entered by key.
    Press(hDlg, VK_TAB, kModShift);
    Press(hDlg, VK_TAB);
    // Starts both values at 9, beyond the three characters of "abc", so an EM_GETSEL that wrote
    // nothing could not pass for the expected 0 and 3.
    DWORD start = 9;
    DWORD end = 9;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 3u);
}

TEST_F(DialogNavigationTest, ArrowsMoveInsideTheGroupAndCheckAutoRadioButtons)
{
    const DialogTemplate dialog = NavigationTemplate();
    const HWND hDlg = CreateDialogIndirectParamA(0, &dialog, 0, NavigationProc, kRadio1);
    ASSERT_NE(hDlg, 0u);
    ASSERT_EQ(FocusId(), kRadio1);  // the procedure's choice, as it answered FALSE
    // Sets the starting state by hand, since the template checks none of the three buttons.
    ASSERT_TRUE(CheckRadioButton(hDlg, kRadio1, kRadio3, kRadio1));
    struct Step {
        int key;
        int focus;
        int checked;
    };
    // Each step starts where the one before ended: 1 to 2, 2 to 3, 3 wraps to 1, and 1 wraps back
    // to 3. Reordering them changes the expected values, and the Tab check after the loop relies
    // on kRadio3 being the last one checked.
    const Step steps[] = {
        {VK_DOWN, kRadio2, kRadio2},
        {VK_RIGHT, kRadio3, kRadio3},
        {VK_DOWN, kRadio1, kRadio1},  // wraps inside the group
        {VK_UP, kRadio3, kRadio3},
    };
    for (const Step& step : steps) {
        Commands().clear();
        Press(hDlg, step.key);
        EXPECT_EQ(FocusId(), step.focus);
        for (const int id : {kRadio1, kRadio2, kRadio3})
            EXPECT_EQ(IsDlgButtonChecked(hDlg, id),
                      id == step.checked ? BST_CHECKED : BST_UNCHECKED)
                << id;
        // Moving by arrow must yield exactly one click, from the newly checked button. The button
        // that lost its mark reports nothing.
        EXPECT_EQ(Commands(), (std::vector<Command>{{step.checked, BN_CLICKED}}));
    }
    // The checked radio button holds the group's tab stop: Tab lands on the option chosen.
    SetFocus(GetDlgItem(hDlg, kCheck));
    // The template gives WS_TABSTOP to kRadio1 alone, so landing on kRadio3 shows that the stop
    // moved along with the check mark.
    Press(hDlg, VK_TAB);
    EXPECT_EQ(FocusId(), kRadio3);
    // An edit keeps the arrows for its caret.
    SetFocus(GetDlgItem(hDlg, kEdit));
    Press(hDlg, VK_DOWN);
    EXPECT_EQ(FocusId(), kEdit);
    // The range runs backwards, first id 15 and last id 13, and is refused.
    EXPECT_FALSE(CheckRadioButton(hDlg, kRadio3, kRadio1, kRadio2));
}

// The messages are built by hand and passed straight to IsDialogMessageA, so nothing has to be
// injected or pumped. The focus check after the refusals shows that a refused Tab moved nothing.
TEST_F(DialogNavigationTest, IsDialogMessageTakesOnlyTheDialogsOwnMessages)
{
    const HWND other = MakeTop(0, 0, 50, 50);
    const DialogTemplate dialog = NavigationTemplate();
    const HWND hDlg = CreateDialogIndirectParamA(0, &dialog, 0, NavigationProc, 0);
    ASSERT_NE(hDlg, 0u);
    MSG elsewhere{other, WM_KEYDOWN, VK_TAB, 0, 0, POINT{0, 0}};
    EXPECT_FALSE(IsDialogMessageA(hDlg, &elsewhere));
    EXPECT_FALSE(IsDialogMessageA(other, &elsewhere));  // not a dialog
    EXPECT_FALSE(IsDialogMessageA(hDlg, nullptr));
    EXPECT_EQ(FocusId(), kEdit);
    MSG tab{GetDlgItem(hDlg, kEdit), WM_KEYDOWN, VK_TAB, 0, 0, POINT{0, 0}};
    EXPECT_TRUE(IsDialogMessageA(hDlg, &tab));
    EXPECT_EQ(FocusId(), kCheck);
}

// The meaning of wParam depends on lParam. With FALSE it is a direction, zero for the next stop
// and nonzero for the previous one; with TRUE it is the handle of the control to focus.
TEST_F(DialogNavigationTest, NextDlgCtlMovesByOrderOrToTheItemGiven)
{
    const DialogTemplate dialog = NavigationTemplate();
    const HWND hDlg = CreateDialogIndirectParamA(0, &dialog, 0, NavigationProc, 0);
    ASSERT_NE(hDlg, 0u);
    SendMessageA(hDlg, WM_NEXTDLGCTL, 0, FALSE);
    EXPECT_EQ(FocusId(), kCheck);
    SendMessageA(hDlg, WM_NEXTDLGCTL, 1, FALSE);
    EXPECT_EQ(FocusId(), kEdit);
    SendMessageA(hDlg, WM_NEXTDLGCTL, static_cast<WPARAM>(GetDlgItem(hDlg, IDCANCEL)), TRUE);
    EXPECT_EQ(FocusId(), IDCANCEL);
}

TEST_F(DialogNavigationTest, TheDefaultButtonFollowsTheFocusAmongPushButtons)
{
    const DialogTemplate dialog = NavigationTemplate();
    const HWND hDlg = CreateDialogIndirectParamA(0, &dialog, 0, NavigationProc, 0);
    ASSERT_NE(hDlg, 0u);
    // Reads the button type from the live window style, because the default look is kept there and
    // moves from button to button with the focus.
    auto kind = [&](int id) {
        return static_cast<DWORD>(GetWindowLongA(GetDlgItem(hDlg, id), GWL_STYLE)) & BS_TYPEMASK;
    };
    // The answer packs two things: the default id in the low word and, in the high word, the flag
    // saying that there is one.
    EXPECT_EQ(SendMessageA(hDlg, DM_GETDEFID, 0, 0), MAKELPARAM(IDOK, DC_HASDEFID));
    EXPECT_EQ(kind(IDOK), BS_DEFPUSHBUTTON);
    SendMessageA(hDlg, WM_NEXTDLGCTL, static_cast<WPARAM>(GetDlgItem(hDlg, IDCANCEL)), TRUE);
    EXPECT_EQ(kind(IDOK), BS_PUSHBUTTON);
    EXPECT_EQ(kind(IDCANCEL), BS_DEFPUSHBUTTON);
    // Enter presses the focused push button, not the default one.
    Press(hDlg, VK_RETURN);
    EXPECT_EQ(Commands(), (std::vector<Command>{{IDCANCEL, BN_CLICKED}}));
}

TEST_F(DialogNavigationTest, EnterOutsideAPushButtonPressesTheDefaultOne)
{
    const DialogTemplate dialog = NavigationTemplate();
    struct Case {
        int defaultId;  // 0: keep the template's
        int pressed;
    };
    // The first case presses Enter with the template's default, OK; the second first makes kApply
    // the default by message. In both the focus sits in the edit, so the press has to be passed on
    // to a button.
    for (const Case c : {Case{0, IDOK}, Case{kApply, kApply}}) {
        const HWND hDlg = CreateDialogIndirectParamA(0, &dialog, 0, NavigationProc, 0);
        ASSERT_NE(hDlg, 0u);
        if (c.defaultId != 0) {
            SendMessageA(hDlg, DM_SETDEFID, c.defaultId, 0);
            EXPECT_EQ(SendMessageA(hDlg, DM_GETDEFID, 0, 0), MAKELPARAM(c.defaultId, DC_HASDEFID));
            EXPECT_EQ(GetWindowLongA(GetDlgItem(hDlg, c.defaultId), GWL_STYLE) & BS_TYPEMASK,
                      static_cast<LONG>(BS_DEFPUSHBUTTON));
        }
        ASSERT_EQ(FocusId(), kEdit);
        // Drops whatever creation and DM_SETDEFID may have caused, so the list compared below
        // holds the effect of Enter alone.
        Commands().clear();
        Press(hDlg, VK_RETURN);
        EXPECT_EQ(Commands(), (std::vector<Command>{{c.pressed, BN_CLICKED}})) << c.pressed;
        // Each case gets a fresh dialog, so the default id set in one cannot carry over to the
        // next.
        DestroyWindow(hDlg);
    }
}

TEST_F(DialogNavigationTest, MnemonicsReachTheirItems)
{
    const DialogTemplate dialog = NavigationTemplate();
    // Starts on a push button on purpose: from the edit, the plain 'K' below would be typed as
    // text.
    const HWND hDlg = CreateDialogIndirectParamA(0, &dialog, 0, NavigationProc, kApply);
    ASSERT_NE(hDlg, 0u);
    ASSERT_EQ(FocusId(), kApply);
    // A plain letter works while the focus (a button) wants no characters.
    Press(hDlg, 'K');
    EXPECT_EQ(FocusId(), kCheck);
    EXPECT_EQ(IsDlgButtonChecked(hDlg, kCheck), BST_CHECKED);
    EXPECT_EQ(Commands(), (std::vector<Command>{{kCheck, BN_CLICKED}}));
    // A label passes its letter to the edit after it.
    Press(hDlg, 'N', kModAlt);
    EXPECT_EQ(FocusId(), kEdit);
    // In the edit a plain letter is typed; with Alt it is a mnemonic: a push button is pressed.
    Commands().clear();
    Press(hDlg, 'A');
    char text[16];
    GetDlgItemTextA(hDlg, kEdit, text, sizeof text);
    EXPECT_STREQ(text, "a");  // typed over the selected "abc"
    EXPECT_EQ(FocusId(), kEdit);
    // Typing the letter makes the edit send change notifications, which NavigationProc records, so
    // the list must be emptied before the mnemonic is tested.
    Commands().clear();
    Press(hDlg, 'A', kModAlt);
    EXPECT_EQ(Commands(), (std::vector<Command>{{kApply, BN_CLICKED}}));
}

// ---- the modal loop's hooks ----

struct HookSeen {
    int code;
    UINT message;
    WPARAM key;
};

std::vector<HookSeen>& HookLog()
{
    static std::vector<HookSeen> seen;
    return seen;
}

// The hook procedure needs its own handle to pass a message along the chain and the test needs it
// to unhook, so it lives where both can reach it.
HHOOK& SwallowingHook()
{
    static HHOOK hook = 0;
    return hook;
}

HHOOK& RecordingHook()
{
    static HHOOK hook = 0;
    return hook;
}

// Logs key presses but not releases, so one keystroke makes one entry. It returns what the rest of
// the chain answers and thus takes no message itself.
LRESULT RecordKeys(int code, WPARAM wParam, LPARAM lParam)
{
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (msg->message == WM_KEYDOWN)
        HookLog().push_back(HookSeen{code, msg->message, msg->wParam});
    return CallNextHookEx(RecordingHook(), code, wParam, lParam);
}

// Swallows Esc; passes everything else on.
LRESULT SwallowEscape(int code, WPARAM wParam, LPARAM lParam)
{
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    // Returning nonzero without calling CallNextHookEx does two things: the dialog does not get
    // the key, and hooks installed earlier do not see it.
    if (code == MSGF_DIALOGBOX && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)
        return 1;
    return CallNextHookEx(SwallowingHook(), code, wParam, lParam);
}

TEST_F(DialogNavigationTest, HooksSeeTheKeysADriverInjectsBeforeTheDialogDoes)
{
    HookLog().clear();
    // The order of installation matters, as the newest hook runs first. The recorder goes in first
    // and so sees just what the swallower lets through.
    RecordingHook() = SetWindowsHookExA(WH_MSGFILTER, RecordKeys, 0, GetCurrentThreadId());
    ASSERT_NE(RecordingHook(), 0u);
    SwallowingHook() = SetWindowsHookExA(WH_MSGFILTER, SwallowEscape, 0, 0);
    ASSERT_NE(SwallowingHook(), 0u);
    DialogTemplate dialog = NavigationTemplate();
    dialog.style &= ~WS_VISIBLE;
    // The responder has to be queued before the dialog opens, since the call that opens it blocks.
    // Its 77 is no button id, so getting 77 back shows that no command ended the dialog.
    PushModalResponder(ModalKind::Dialog, [](const ModalCall&) -> LRESULT {
        InjectKey(VK_TAB, true);
        InjectKey(VK_TAB, false);
        InjectKey(VK_ESCAPE, true);  // swallowed by the newest hook: the dialog stays
        InjectKey(VK_ESCAPE, false);
        return 77;
    });
    EXPECT_EQ(DialogBoxIndirectParamA(0, &dialog, 0, NavigationProc, 0), 77);
    ASSERT_EQ(HookLog().size(), 1u);  // the swallowed Esc never reached the older hook
    EXPECT_EQ(HookLog()[0].code, MSGF_DIALOGBOX);
    EXPECT_EQ(HookLog()[0].key, static_cast<WPARAM>(VK_TAB));
    EXPECT_TRUE(Commands().empty());

    // Without the swallowing hook Esc cancels, and the older hook sees it first.
    EXPECT_TRUE(UnhookWindowsHookEx(SwallowingHook()));
    EXPECT_FALSE(UnhookWindowsHookEx(SwallowingHook()));
    HookLog().clear();
    PushModalResponder(ModalKind::Dialog, [](const ModalCall&) -> LRESULT {
        InjectKey(VK_ESCAPE, true);
        InjectKey(VK_ESCAPE, false);
        return 77;
    });
    EXPECT_EQ(DialogBoxIndirectParamA(0, &dialog, 0, NavigationProc, 0), IDCANCEL);
    ASSERT_EQ(HookLog().size(), 1u);
    EXPECT_EQ(HookLog()[0].key, static_cast<WPARAM>(VK_ESCAPE));
    // The recorder must go too: a hook left installed would see messages in later tests, and one
    // of them expects no hook at all.
    EXPECT_TRUE(UnhookWindowsHookEx(RecordingHook()));
}

// Each refusal has its own cause: no procedure, a hook type other than WH_MSGFILTER, a thread id
// that is not the current one, and a handle no installation returned.
TEST_F(DialogNavigationTest, HookInstallationRefusesWhatItCannotServe)
{
    EXPECT_EQ(SetWindowsHookExA(WH_MSGFILTER, nullptr, 0, 0), 0u);
    EXPECT_EQ(SetWindowsHookExA(2 /* a keyboard hook */, RecordKeys, 0, 0), 0u);
    EXPECT_EQ(SetWindowsHookExA(WH_MSGFILTER, RecordKeys, 0, GetCurrentThreadId() + 1), 0u);
    EXPECT_FALSE(UnhookWindowsHookEx(0));
    EXPECT_EQ(CallNextHookEx(12345, 0, 0, 0), 0);
    MSG msg{};
    EXPECT_FALSE(CallMsgFilterA(&msg, MSGF_DIALOGBOX));  // no hook: nothing handled
    EXPECT_FALSE(CallMsgFilterA(nullptr, MSGF_DIALOGBOX));
}

TEST_F(DialogNavigationTest, ADriverCanPumpBetweenSteps)
{
    DialogTemplate dialog = NavigationTemplate();
    std::vector<int> focus;
    PushModalResponder(ModalKind::Dialog, [&](const ModalCall&) -> LRESULT {
        for (int i = 0; i < 3; ++i) {
            InjectKey(VK_TAB, true);
            InjectKey(VK_TAB, false);
            // Pumping inside the responder makes each Tab take effect before the focus is read.
            // Without it the keys would still be waiting and the focus would read kEdit each time.
            EXPECT_GT(PumpDialogMessages(), 0);
            focus.push_back(FocusId());
        }
        // Enter is left unpumped, so it is handled after the responder returns and before its 55
        // is taken as the result. The recorded kApply click shows that it was.
        InjectKey(VK_RETURN, true);
        InjectKey(VK_RETURN, false);
        return 55;
    });
    // Enter pressed the focused Apply button, which ends nothing: the driver's answer stands.
    EXPECT_EQ(DialogBoxIndirectParamA(0, &dialog, 0, NavigationProc, 0), 55);
    EXPECT_EQ(focus, (std::vector<int>{kCheck, kRadio1, kApply}));
    EXPECT_EQ(Commands(), (std::vector<Command>{{kApply, BN_CLICKED}}));
    EXPECT_EQ(PumpDialogMessages(), 0);  // outside a modal dialog
}

}  // namespace
}  // namespace lc::win::testing
