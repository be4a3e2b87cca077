/*
 * Opens dialogs from in-memory templates, modal and modeless, and checks their results,
 * notifications, focus and item calls. A modal test queues a lambda with PushModalResponder before
 * it opens the dialog; the lambda then plays the user from inside the modal call, working on the
 * dialog handle it finds in call.owner. The dialog procedures record what reaches them in
 * DialogLog, one static list that the fixture empties before and after each test. Results are
 * therefore read in two places: in variables the lambda fills by reference, and in the log once
 * the call has returned.
 */
#include "platform/win/Dialog.h"

#include "platform/resources/ResourceFormat.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/MessageBox.h"
#include "platform/win/tests/WmTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace lc::win::testing {
namespace {

constexpr int kEditId = 10;
constexpr int kCheckId = 11;
constexpr int kLabelId = 12;
constexpr int kDefaultId = 13;

// What the dialog procedure saw: the message, and for WM_COMMAND the id and notification.
struct DialogSeen {
    UINT message;
    int id;
    int code;
    // For WM_INITDIALOG this is the creation parameter. EndsAtOnceProc stores the dialog's
    // visibility here instead.
    LPARAM lParam;
};

// A dialog procedure is a plain function pointer and can capture nothing, so it shares this static
// list with the tests. The reference stays valid for the whole run, and so do the entries unless
// someone clears them.
std::vector<DialogSeen>& DialogLog()
{
    static std::vector<DialogSeen> seen;
    return seen;
}

// Returning FALSE leaves a message to the dialog's default handling; TRUE for WM_INITDIALOG lets
// the dialog place the initial focus itself. Commands are logged before the id is examined, so
// notifications from the edit and the checkbox are recorded too although they end nothing.
INT_PTR TestDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        DialogLog().push_back(DialogSeen{message, 0, 0, lParam});
        return TRUE;
    }
    if (message == WM_COMMAND) {
        DialogLog().push_back(DialogSeen{message, LOWORD(wParam), HIWORD(wParam), lParam});
        // The id itself becomes the dialog result: pressing the button with kDefaultId makes the
        // modal call return 13. The notification code is not looked at.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == kDefaultId) {
            EndDialog(hwnd, LOWORD(wParam));
            return TRUE;
        }
    }
    return FALSE;
}

DialogTemplate MakeTemplate(bool withDefaultButton)
{
    DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    dialog.x = 10;
    dialog.y = 20;
    dialog.cx = 160;
    dialog.cy = 80;
    dialog.caption = "Options";
    // The order matters: the edit is the first tab stop and so gets the initial focus. One class
    // name is in lower case, so a template only works if class names are matched without regard to
    // case.
    dialog.items = {
        {WS_VISIBLE | WS_TABSTOP, kEditId, "EDIT", 5, 5, 100, 12, "start"},
        {WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, kCheckId, "BUTTON", 5, 20, 100, 10, "Keep"},
        {WS_VISIBLE, kLabelId, "STATIC", 5, 35, 100, 10, "Label"},
        {WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, IDOK, "BUTTON", 5, 60, 40, 14, "OK"},
        {WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, "button", 50, 60, 40, 14, "Cancel"},
    };
    // With this button present Return gives kDefaultId; without it no button carries the default
    // style and Return falls back to IDOK.
    if (withDefaultButton)
        dialog.items.push_back(
            {WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, kDefaultId, "BUTTON", 95, 60, 40, 14, "Go"});
    return dialog;
}

// The template as it travels: written out and read back.
DialogTemplate RoundTrip(const DialogTemplate& dialog)
{
    std::vector<std::uint8_t> bytes;
    // ASSERT_EQ cannot be used in a function that returns a value, so a failed build is reported
    // and the parse still runs on whatever bytes there are.
    EXPECT_EQ(BuildDialogTemplate(dialog, &bytes), kNoErr);
    DialogTemplate parsed;
    EXPECT_EQ(ParseDialogTemplate(bytes.data(), bytes.size(), &parsed), kNoErr);
    return parsed;
}

class DialogTest : public WmTest {
protected:
    // The log outlives the fixture. Clearing it here as well as in TearDown drops anything logged
    // while the previous test's base fixture was being torn down.
    void SetUp() override
    {
        WmTest::SetUp();
        DialogLog().clear();
    }
    void TearDown() override
    {
        DialogLog().clear();
        WmTest::TearDown();
    }
};

TEST_F(DialogTest, DriverFillsTheDialogAndPressesOk)
{
    const HWND owner = MakeTop(0, 0, 400, 300);
    const DialogTemplate dialog = RoundTrip(MakeTemplate(false));
    std::string seenText;
    // No button state has the value 99, and the flag below starts at the value that fails, so a
    // responder that never ran cannot pass the checks.
    UINT seenCheck = 99;
    bool ownerEnabledWhileModal = true;
    RECT editRect{};
    SIZE units{0, 0};
    // The lambda runs inside DialogBoxIndirectParamA, while the locals it captures by reference
    // are still alive. It must be queued before that call.
    PushModalResponder(ModalKind::Dialog, [&](const ModalCall& call) -> LRESULT {
        const HWND hDlg = call.owner;
        EXPECT_EQ(GetDialogBaseUnitsOf(hDlg, &units), kNoErr);
        EXPECT_EQ(std::string(call.caption), "Options");
        ownerEnabledWhileModal = IsWindowEnabled(owner) != FALSE;
        char text[32];
        EXPECT_EQ(GetDlgItemTextA(hDlg, kEditId, text, sizeof text), 5u);
        EXPECT_STREQ(text, "start");
        EXPECT_TRUE(SetDlgItemTextA(hDlg, kEditId, "typed"));
        // The box has the BS_AUTOCHECKBOX style, so the click toggles it without help from the
        // dialog procedure, and the state read next is already the new one.
        SendDlgItemMessageA(hDlg, kCheckId, BM_CLICK, 0, 0);
        seenCheck = IsDlgButtonChecked(hDlg, kCheckId);
        GetDlgItemTextA(hDlg, kEditId, text, sizeof text);
        seenText = text;
        GetWindowRect(GetDlgItem(hDlg, kEditId), &editRect);
        // GetWindowRect answers in screen coordinates, while template positions count from the
        // dialog's client area. Subtracting the client origin makes the two comparable.
        POINT origin{0, 0};
        ClientToScreen(hDlg, &origin);
        editRect = RECT{editRect.left - origin.x, editRect.top - origin.y,
                        editRect.right - origin.x, editRect.bottom - origin.y};
        // The click reaches TestDialogProc as WM_COMMAND and ends the dialog with IDOK, so the 0
        // returned afterwards does not become the result.
        SendDlgItemMessageA(hDlg, IDOK, BM_CLICK, 0, 0);
        return 0;
    });
    EXPECT_EQ(DialogBoxIndirectParamA(0, &dialog, owner, TestDialogProc, 77), IDOK);

    EXPECT_FALSE(ownerEnabledWhileModal);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(seenText, "typed");
    EXPECT_EQ(seenCheck, BST_CHECKED);
    // Dialog units follow the dialog font's base units.
    EXPECT_GT(units.cx, 0);
    // Horizontal units are quarters of the base width and vertical ones eighths of the base
    // height; adding half the divisor rounds to the nearest pixel. With a base width of 6, x = 5
    // gives (30 + 2) / 4 = 8, and the width of 100 gives 602 / 4 = 150.
    EXPECT_EQ(editRect.left, (5 * units.cx + 2) / 4);
    EXPECT_EQ(editRect.top, (5 * units.cy + 4) / 8);
    EXPECT_EQ(editRect.right - editRect.left, (100 * units.cx + 2) / 4);
    EXPECT_EQ(editRect.bottom - editRect.top, (12 * units.cy + 4) / 8);

    // The focus and update notifications are followed in DialogNavigationTest.
    std::vector<DialogSeen> commands;
    for (const DialogSeen& seen : DialogLog())
        if (seen.message != WM_COMMAND || (seen.code != EN_SETFOCUS && seen.code != EN_KILLFOCUS &&
                                           seen.code != EN_UPDATE))
            commands.push_back(seen);
    // One entry for each step of the responder: the new edit text, the checkbox click, the OK
    // click. The initial text "start" must not add an EN_CHANGE, or the count would be five.
    const std::vector<std::pair<UINT, int>> expected = {
        {WM_INITDIALOG, 0}, {WM_COMMAND, kEditId}, {WM_COMMAND, kCheckId}, {WM_COMMAND, IDOK}};
    // Has to stop the test on a mismatch, because the lines below index four entries.
    ASSERT_EQ(commands.size(), expected.size());
    EXPECT_EQ(commands[0].lParam, 77);
    EXPECT_EQ(commands[1].code, EN_CHANGE);
    EXPECT_EQ(commands[2].code, BN_CLICKED);
    EXPECT_EQ(commands[3].code, BN_CLICKED);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(commands[i].message, expected[i].first) << i;
        EXPECT_EQ(commands[i].id, expected[i].second) << i;
    }
}

TEST_F(DialogTest, KeysAndCloseGiveCancelOrTheDefaultButton)
{
    struct Case {
        bool withDefault;
        UINT message;
        WPARAM key;
        bool toItem;   // sent to the edit rather than the dialog itself
        INT_PTR result;
    };
    // The fourth row, traced: Return is posted to the edit, the dialog turns it into a command
    // from the default button, and TestDialogProc ends with 13. WM_CLOSE must arrive as IDCANCEL
    // in the same way, since the procedure has no branch for it.
    const Case cases[] = {
        {false, WM_KEYDOWN, VK_ESCAPE, false, IDCANCEL},
        {true, WM_KEYDOWN, VK_ESCAPE, true, IDCANCEL},
        {false, WM_KEYDOWN, VK_RETURN, false, IDOK},
        {true, WM_KEYDOWN, VK_RETURN, true, kDefaultId},
        {true, WM_CLOSE, 0, false, IDCANCEL},
    };
    for (const Case& c : cases) {
        const DialogTemplate dialog = MakeTemplate(c.withDefault);
        PushModalResponder(ModalKind::Dialog, [&](const ModalCall& call) -> LRESULT {
            const HWND target = c.toItem ? GetDlgItem(call.owner, kEditId) : call.owner;
            // Posted rather than sent: the message waits in the queue for the dialog's own loop,
            // whereas a sent one would go straight to the target's window procedure and bypass the
            // dialog's key handling.
            PostMessageA(target, c.message, c.key, 0);
            return 1234;  // the posted key ends the dialog first
        });
        EXPECT_EQ(DialogBoxIndirectParamA(0, &dialog, 0, TestDialogProc, 0), c.result)
            << c.message << " " << c.key << " " << c.toItem;
    }
}

TEST_F(DialogTest, DriverAnswerEndsTheDialogWhenItDidNot)
{
    const HWND owner = MakeTop(0, 0, 400, 300);
    const DialogTemplate dialog = MakeTemplate(false);
    HWND seenDialog = 0;
    // Presses nothing, so the dialog is still open when the lambda returns. Its return value then
    // serves as the result, and the window must be destroyed, not merely hidden.
    PushModalResponder(ModalKind::Dialog, [&](const ModalCall& call) -> LRESULT {
        seenDialog = call.owner;
        return 42;
    });
    EXPECT_EQ(DialogBoxIndirectParamA(0, &dialog, owner, TestDialogProc, 0), 42);
    EXPECT_FALSE(IsWindow(seenDialog));
    EXPECT_TRUE(IsWindowEnabled(owner));
}

// A window whose child had the keyboard focus runs a modal call; when it ends the owner is
// active again, the child has the focus back, and the next key typed reaches the child.
TEST_F(DialogTest, TheFocusGoesBackToTheWindowThatHadItWhenAModalCallEnds)
{
    enum class How { ReturnKey, EscapeKey, DriverAnswer, MessageBox };
    const How cases[] = {How::ReturnKey, How::EscapeKey, How::DriverAnswer, How::MessageBox};
    for (const How how : cases) {
        // Prints the enumerator's number on a failure, for example 2 for DriverAnswer.
        SCOPED_TRACE(static_cast<int>(how));
        const HWND owner = MakeTop(0, 0, 400, 300);
        const HWND view = MakeChild(owner, 10, 10, 200, 100);
        // A floating window that could take the activation if the owner were still disabled.
        const HWND other = MakeTop(500, 0, 100, 100);
        // The child must hold the focus before the modal call starts, as that is the state to be
        // restored.
        SetFocus(view);
        Pump();
        const DialogTemplate dialog = MakeTemplate(false);
        HWND activeInside = 0;
        if (how == How::MessageBox) {
            PushModalResponder(ModalKind::MessageBox, [&](const ModalCall&) -> LRESULT {
                activeInside = GetFocus();
                return IDOK;
            });
            EXPECT_EQ(MessageBoxA(owner, "Saved.", "Note", MB_OK), IDOK);
            EXPECT_EQ(activeInside, 0u);  // the disabled owner lost the focus meanwhile
        } else {
            PushModalResponder(ModalKind::Dialog, [&](const ModalCall& call) -> LRESULT {
                // Keeps the handle only if the dialog is the active window; 0 therefore means it
                // was not, which the check after the call rejects.
                activeInside = GetActiveWindow() == call.owner ? call.owner : 0;
                if (how == How::ReturnKey || how == How::EscapeKey) {
                    const int key = how == How::ReturnKey ? VK_RETURN : VK_ESCAPE;
                    // InjectKey names no window, so unlike the posted keys of the earlier test
                    // these depend on the dialog really having the keyboard.
                    InjectKey(key, true, 0);
                    InjectKey(key, false, 0);
                }
                // Becomes the result only for DriverAnswer. In the two key cases the injected key
                // ends the dialog first, with IDOK or IDCANCEL.
                return 77;
            });
            const INT_PTR expected = how == How::ReturnKey   ? IDOK
                                     : how == How::EscapeKey ? IDCANCEL
                                                             : 77;
            EXPECT_EQ(DialogBoxIndirectParamA(0, &dialog, owner, TestDialogProc, 0), expected);
            EXPECT_NE(activeInside, 0u);  // the dialog had the activation while it ran
        }
        EXPECT_TRUE(IsWindowEnabled(owner));
        EXPECT_EQ(GetActiveWindow(), owner);
        EXPECT_EQ(GetFocus(), view);
        // Drains what the modal call left queued before the log is emptied, so that the key
        // messages found below stem from the injected S. Only the last one is examined, which
        // leaves room for an earlier key-down such as one for Ctrl.
        Pump();
        Log().seen.clear();
        InjectKey('S', true, kModControl);
        InjectKey('S', false, kModControl);
        Pump();
        const std::vector<Seen> keys = SeenOf(WM_KEYDOWN);
        ASSERT_FALSE(keys.empty());
        EXPECT_EQ(keys.back().hwnd, view);
        EXPECT_EQ(keys.back().wParam, static_cast<WPARAM>('S'));
        // Each pass builds its own windows. Destroying the owner takes its child with it, so no
        // window of this pass can draw the activation or focus in the next.
        DestroyWindow(other);
        DestroyWindow(owner);
    }
}

// The focus is not forced back onto a window that went away or was hidden meanwhile.
TEST_F(DialogTest, AFocusWindowThatWentAwayDuringTheDialogIsLeftAlone)
{
    const HWND owner = MakeTop(0, 0, 400, 300);
    const HWND view = MakeChild(owner, 10, 10, 200, 100);
    const HWND hidden = MakeChild(owner, 10, 120, 200, 100);
    // The two passes share the owner and use different children, since the first child no longer
    // exists after its pass. The owner must become active again even though the remembered focus
    // window cannot take the focus.
    for (const bool destroy : {true, false}) {
        const HWND focused = destroy ? view : hidden;
        SetFocus(focused);
        const DialogTemplate dialog = MakeTemplate(false);
        PushModalResponder(ModalKind::Dialog, [&](const ModalCall&) -> LRESULT {
            if (destroy)
                DestroyWindow(focused);
            else
                ShowWindow(focused, SW_HIDE);
            return IDOK;
        });
        EXPECT_EQ(DialogBoxIndirectParamA(0, &dialog, owner, TestDialogProc, 0), IDOK);
        EXPECT_EQ(GetActiveWindow(), owner);
        EXPECT_NE(GetFocus(), focused);
    }
}

// Ends the dialog from within WM_INITDIALOG, before it would be shown. The log keeps the
// visibility at that moment, and an entry for WM_SHOWWINDOW would betray a dialog that was shown
// after all.
INT_PTR EndsAtOnceProc(HWND hwnd, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG) {
        DialogLog().push_back(DialogSeen{message, 0, 0, IsWindowVisible(hwnd)});
        EndDialog(hwnd, 7);
        return TRUE;
    }
    if (message == WM_SHOWWINDOW)
        DialogLog().push_back(DialogSeen{message, 0, 0, 0});
    return FALSE;
}

TEST_F(DialogTest, ADialogEndedDuringInitialisationIsNeverShownNorDriven)
{
    const DialogTemplate dialog = MakeTemplate(false);
    bool driven = false;
    PushModalResponder(ModalKind::Dialog, [&](const ModalCall&) -> LRESULT {
        driven = true;
        return 1;
    });
    // The 7 comes from EndDialog; a 1 would mean that the responder had been consulted.
    EXPECT_EQ(DialogBoxIndirectParamA(0, &dialog, 0, EndsAtOnceProc, 0), 7);
    EXPECT_FALSE(driven);
    ASSERT_EQ(DialogLog().size(), 1u);  // no WM_SHOWWINDOW came
    EXPECT_EQ(DialogLog()[0].lParam, FALSE);
    // A modeless one stays hidden too, whatever its template says.
    DialogTemplate visible = dialog;
    // WS_VISIBLE asks for the dialog to be shown on creation, yet the EndDialog call during
    // initialisation must win. The handle is still returned, because ending a modeless dialog
    // hides it without destroying it.
    visible.style |= WS_VISIBLE;
    const HWND hDlg = CreateDialogIndirectParamA(0, &visible, 0, EndsAtOnceProc, 0);
    ASSERT_NE(hDlg, 0u);
    EXPECT_FALSE(IsWindowVisible(hDlg));
}

TEST_F(DialogTest, WithoutAResponderTheDialogCancelsAtOnce)
{
    const HWND owner = MakeTop(0, 0, 400, 300);
    const DialogTemplate dialog = MakeTemplate(false);
    EXPECT_EQ(DialogBoxIndirectParamA(0, &dialog, owner, TestDialogProc, 0), IDCANCEL);
    EXPECT_TRUE(DialogLog().empty());  // never created
    EXPECT_TRUE(IsWindowEnabled(owner));
    // The refusal leaves one line that names the dialog by its caption and gives the reason, so a
    // test that forgot its responder can be diagnosed.
    const auto log = ModalLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("Options"), std::string::npos);
    EXPECT_NE(log[0].find("no responder"), std::string::npos);
}

TEST_F(DialogTest, BadArgumentsAreRefused)
{
    const DialogTemplate dialog = MakeTemplate(false);
    // Creating and then destroying a window yields a handle that was once real, which tests more
    // than an invented number would.
    const HWND stale = MakeTop(0, 0, 10, 10);
    ASSERT_TRUE(DestroyWindow(stale));
    // Modal calls report failure as -1 and modeless ones as a null handle. The -1 cannot be
    // confused with a button id such as IDCANCEL.
    EXPECT_EQ(DialogBoxIndirectParamA(0, nullptr, 0, TestDialogProc, 0), -1);
    EXPECT_EQ(DialogBoxIndirectParamA(0, &dialog, 0, nullptr, 0), -1);
    EXPECT_EQ(DialogBoxIndirectParamA(0, &dialog, stale, TestDialogProc, 0), -1);
    EXPECT_EQ(DialogBoxParamA(0, 5, 0, TestDialogProc, 0), -1);
    EXPECT_EQ(CreateDialogIndirectParamA(0, &dialog, stale, TestDialogProc, 0), 0u);
    EXPECT_FALSE(EndDialog(stale, 1));
    EXPECT_FALSE(EndDialog(MakeTop(0, 0, 10, 10), 1));  // not a dialog
}

TEST_F(DialogTest, ModelessDialogFromAResourceTemplate)
{
    // Dialog 129 is sound; dialog 130 is the same bytes cut short.
    ResDataItem sound{RT_DIALOG, 129, {}, {}};
    ASSERT_EQ(BuildDialogTemplate(MakeTemplate(false), &sound.bytes), kNoErr);
    // Copies the bytes just built, so it has to come after BuildDialogTemplate; halving the copy
    // leaves the sound item intact.
    ResDataItem damaged{RT_DIALOG, 130, {}, sound.bytes};
    damaged.bytes.resize(damaged.bytes.size() / 2);
    ResContent content;
    content.data = {sound, damaged};
    std::vector<std::uint8_t> image;
    ASSERT_EQ(BuildResImage(content, &image), kNoErr);
    HMODULE module = 0;
    ASSERT_EQ(ResLoadModuleMemory(image.data(), image.size(), &module), kNoErr);

    const HWND owner = MakeTop(0, 0, 400, 300);
    const HWND hDlg = CreateDialogParamA(module, 129, owner, TestDialogProc, 7);
    ASSERT_NE(hDlg, 0u);
    // Created at once, with no driver and no modal loop; the owner stays enabled.
    ASSERT_FALSE(DialogLog().empty());
    EXPECT_EQ(DialogLog()[0].message, static_cast<UINT>(WM_INITDIALOG));
    EXPECT_EQ(DialogLog()[0].lParam, 7);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetWindow(hDlg, GW_OWNER), owner);
    char text[32] = {};
    EXPECT_EQ(GetDlgItemTextA(hDlg, kEditId, text, sizeof text), 5u);
    EXPECT_STREQ(text, "start");
    EXPECT_TRUE(ModalLog().empty());
    EXPECT_TRUE(DestroyWindow(hDlg));

    // Three separate reasons for a null handle: a damaged template, an id the module does not
    // contain, and a sound template without a procedure.
    EXPECT_EQ(CreateDialogParamA(module, 130, owner, TestDialogProc, 0), 0u);
    EXPECT_EQ(CreateDialogParamA(module, 131, owner, TestDialogProc, 0), 0u);
    EXPECT_EQ(CreateDialogParamA(module, 129, owner, nullptr, 0), 0u);
    EXPECT_EQ(ResFreeModule(module), kNoErr);
}

TEST_F(DialogTest, ItemCallsOnAModelessDialogAndStaleHandles)
{
    const DialogTemplate dialog = MakeTemplate(false);
    const HWND hDlg = CreateDialogIndirectParamA(0, &dialog, 0, TestDialogProc, 5);
    ASSERT_NE(hDlg, 0u);
    // The first tab stop, the edit, has the focus once the dialog is initialised.
    ASSERT_EQ(DialogLog().size(), 2u);
    EXPECT_EQ(DialogLog()[0].message, static_cast<UINT>(WM_INITDIALOG));
    EXPECT_EQ(DialogLog()[1].code, EN_SETFOCUS);
    EXPECT_EQ(GetFocus(), GetDlgItem(hDlg, kEditId));

    struct IntCase {
        const char* text;
        BOOL isSigned;
        BOOL translated;
        UINT value;
    };
    // Text converts only if all of it is a decimal number, surrounding spaces aside, and fits 32
    // bits in the chosen signedness. So 4294967295 passes unsigned and 4294967296 does not, while
    // -2147483648 passes signed and comes back as the bit pattern 0x80000000. A refusal gives the
    // value 0 and FALSE.
    const IntCase ints[] = {
        {"42", FALSE, TRUE, 42u},          {" -17 ", TRUE, TRUE, static_cast<UINT>(-17)},
        {"-17", FALSE, FALSE, 0u},         {"4294967295", FALSE, TRUE, 4294967295u},
        {"4294967296", FALSE, FALSE, 0u},  {"2147483648", TRUE, FALSE, 0u},
        {"-2147483648", TRUE, TRUE, 0x80000000u}, {"12x", FALSE, FALSE, 0u},
        {"", FALSE, FALSE, 0u},
    };
    for (const IntCase& c : ints) {
        ASSERT_TRUE(SetDlgItemTextA(hDlg, kEditId, c.text));
        // Neither TRUE nor FALSE, so the check notices if the call leaves the flag unwritten.
        BOOL translated = 7;
        EXPECT_EQ(GetDlgItemInt(hDlg, kEditId, &translated, c.isSigned), c.value) << c.text;
        EXPECT_EQ(translated, c.translated) << c.text;
    }
    // The cast passes 4294967291; the signed flag is what turns it back into "-5".
    EXPECT_TRUE(SetDlgItemInt(hDlg, kLabelId, static_cast<UINT>(-5), TRUE));
    char text[16];
    GetDlgItemTextA(hDlg, kLabelId, text, sizeof text);
    EXPECT_STREQ(text, "-5");

    EXPECT_TRUE(CheckDlgButton(hDlg, kCheckId, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(hDlg, kCheckId), BST_CHECKED);
    SendDlgItemMessageA(hDlg, kCheckId, BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(hDlg, kCheckId), BST_UNCHECKED);
    // The value 7 is not a button state and must be refused.
    EXPECT_FALSE(CheckDlgButton(hDlg, kCheckId, 7));

    ASSERT_TRUE(DestroyWindow(hDlg));
    // Destroying the dialog can itself log notifications. Clearing afterwards lets the last check
    // show that no call on the stale handle reached the procedure.
    DialogLog().clear();
    // The buffer and the flag are preset to wrong answers, so a failing call has to write an empty
    // string and FALSE rather than leave its outputs alone.
    std::strcpy(text, "junk");
    BOOL translated = TRUE;
    EXPECT_FALSE(SetDlgItemTextA(hDlg, kEditId, "x"));
    EXPECT_EQ(GetDlgItemTextA(hDlg, kEditId, text, sizeof text), 0u);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(GetDlgItemInt(hDlg, kEditId, &translated, FALSE), 0u);
    EXPECT_FALSE(translated);
    EXPECT_FALSE(SetDlgItemInt(hDlg, kEditId, 1, FALSE));
    EXPECT_EQ(SendDlgItemMessageA(hDlg, kCheckId, BM_GETCHECK, 0, 0), 0);
    EXPECT_FALSE(CheckDlgButton(hDlg, kCheckId, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(hDlg, kCheckId), 0u);
    EXPECT_FALSE(EndDialog(hDlg, 1));
    EXPECT_TRUE(DialogLog().empty());
}

}  // namespace
}  // namespace lc::win::testing
