// What a framework procedure hears from the runner for each kind of item: the sub-event code,
// the key flags and the edit state it sees, from one fixture dialog that holds every kind of
// control; and Shift + right-click asking for the dialog's help topic.
#include "app/framework/DialogRunner.h"

#include "foundation/ResourceStrings.h"
#include "platform/resources/ResourceFormat.h"
#include "platform/resources/Resources.h"
#include "platform/win/Controls.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"
#include "store/NeutralServices.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using lc::win::ModalCall;
using lc::win::ModalKind;

// A framework entry whose owner installs no procedure in this test binary.
constexpr int kEventsDialog = 98;

// Ids of the controls that the tests address. Each has its own value, because the low word of an
// event is this id and is what tells one control's events from another's.
constexpr int kEdit = 100;
constexpr int kPlain = 101;
constexpr int kList = 102;
constexpr int kUserButton = 103;
constexpr int kOwnerDrawn = 104;
constexpr int kBar = 105;
constexpr int kCombo = 106;

// Builds the one dialog that these tests share. Window class and style bits together decide the
// kind of a control: four of the rows are of class BUTTON with non-default styles, and
// BS_PUSHBUTTON, BS_USERBUTTON and BS_OWNERDRAW alone separate the plain, the user and the
// owner-drawn one.
lc::DialogTemplate EventsTemplate()
{
    lc::DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    dialog.cx = 200;
    dialog.cy = 140;
    dialog.caption = "Events";
    // A row reads style, id, window class, x, y, width, height and text.
    dialog.items = {
        // The button first, so that the dialog starts with the focus outside the field.
        {WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, kPlain, "BUTTON", 90, 5, 50, 14, "Plain"},
        {WS_VISIBLE | WS_TABSTOP, kEdit, "EDIT", 5, 5, 80, 12, "1p"},
        {WS_VISIBLE | WS_TABSTOP | LBS_NOTIFY, kList, "LISTBOX", 5, 22, 80, 40, ""},
        {WS_VISIBLE | WS_TABSTOP | BS_USERBUTTON, kUserButton, "BUTTON", 90, 22, 50, 14, "User"},
        {WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, kOwnerDrawn, "BUTTON", 90, 40, 50, 14, ""},
        {WS_VISIBLE | WS_TABSTOP | SBS_VERT, kBar, "SCROLLBAR", 150, 5, 10, 60, ""},
        {WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, kCombo, "COMBOBOX", 5, 70, 80, 60, ""},
        {WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, "BUTTON", 5, 120, 40, 14, "OK"},
        {WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, "BUTTON", 50, 120, 40, 14, "Cancel"},
    };
    return dialog;
}

// Snapshot of one call of the procedure. The fields are copied out of the context during the call,
// since the tests compare them after the dialog has ended.
struct Heard {
    std::uintptr_t event;
    std::int16_t subEvent;
    std::int16_t editState;
    std::uint16_t keyFlags;
};
// Log shared by HearingProc, which appends to it, and Run, which cuts out the part that belongs to
// an action. It outlives a single dialog, so SetUp and Run both clear it.
std::vector<Heard> g_heard;

// Logs the call first and then picks the answer by the low word of the event. OK and Cancel end
// the dialog only when the whole event equals the id: IDOK is 1, so 0x00010001 has the right low
// word but a notification code above it, and is answered as not handled. Other events, the
// initialisation with event 0 among them, count as handled.
std::int16_t HearingProc(DialogContext* context, void*, std::uintptr_t event)
{
    g_heard.push_back({event, context->subEvent, context->editState, context->keyFlags});
    switch (LOWORD(event)) {
    case IDOK: return event == IDOK ? kDlgEndOk : kDlgNotHandled;
    case IDCANCEL: return event == IDCANCEL ? kDlgEndCancel : kDlgNotHandled;
    default: return kDlgHandled;
    }
}

// Joins two 16-bit halves as a message's wParam carries them. Both pass through uint16_t first, so
// that a negative value cannot spread its sign bits into the other half. Pack(SB_THUMBPOSITION,
// 12) is 4 with 12 above it, 0x000C0004.
WPARAM Pack(int low, int high)
{
    return static_cast<WPARAM>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(high)) << 16) |
                               static_cast<std::uint16_t>(low));
}

// Item id in the low word, notification code in the high one: for the list box, 102 with
// LBN_SELCHANGE (1) gives 0x00010066. The tests use the result twice, as the wParam they send and
// as the event they expect, because the runner hands a command's wParam on unchanged.
WPARAM Command(int item, WORD code)
{
    return Pack(item, code);
}

// A control's notification carries the control's window in lParam. The static_cast compiles
// because HWND is an integer type here; a pointer would need a reinterpret_cast.
LPARAM ItemOf(HWND dialog, int item)
{
    return static_cast<LPARAM>(GetDlgItem(dialog, item));
}

class DialogRunnerEventsTest : public ::testing::Test {
protected:
    // Builds a module in memory whose one resource is the fixture dialog, makes it the resource
    // library and installs HearingProc. The fatal assertions matter here: when one fails, the test
    // body is skipped, though TearDown still runs.
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        ResetDialogStack();
        g_heard.clear();
        lc::ResContent content;
        lc::ResDataItem item{RT_DIALOG, static_cast<std::uint16_t>(kEventsDialog), {}, {}};
        ASSERT_EQ(lc::BuildDialogTemplate(EventsTemplate(), &item.bytes), lc::kNoErr);
        content.data.push_back(std::move(item));
        std::vector<std::uint8_t> image;
        ASSERT_EQ(lc::BuildResImage(content, &image), lc::kNoErr);
        ASSERT_EQ(ResLoadModuleMemory(image.data(), image.size(), &m_library), lc::kNoErr);
        lc::SetResourceModules(m_library, 0);
        ASSERT_TRUE(SetDialogProc(kEventsDialog, HearingProc));
    }
    // Undoes what outlives the test object: the installed procedure, the hooks and the resource
    // modules. The modules are unset before the library is freed, so that no lookup is left
    // pointing at a freed one. The null top context shows that the dialogs run by the test have
    // left the stack.
    void TearDown() override
    {
        SetDialogProc(kEventsDialog, nullptr);
        SetDialogHooks({});
        EXPECT_EQ(TopDialogContext(), nullptr);
        lc::SetResourceModules(0, 0);
        lc::IgnoreCode(ResFreeModule(m_library), "loaded in SetUp");
    }
    // Runs the dialog with `act` done in it, then cancelled; answers what the procedure heard
    // from the action (its initialisation and the cancel left out).
    std::vector<Heard> Run(const std::function<void(HWND dialog)>& act)
    {
        g_heard.clear();
        // Positions are kept as counts, not iterators, since g_heard grows while the dialog runs
        // and a reallocation would invalidate iterators.
        std::size_t before = 0;
        std::size_t after = 0;
        // Queued before RunDialog and called from inside it while the dialog is open, with the
        // dialog's window as call.owner. Capturing locals by reference is fine because RunDialog
        // returns before Run does.
        lc::win::PushModalResponder(ModalKind::Dialog, [&](const ModalCall& call) -> LRESULT {
            // Delivers what opening the dialog left in the queue, so that those calls are logged
            // before the mark is taken.
            lc::win::PumpDialogMessages();
            before = g_heard.size();
            act(call.owner);
            // An action may only have queued its messages. Pumping here brings their calls in
            // before the end mark.
            lc::win::PumpDialogMessages();
            after = g_heard.size();
            // Reaches HearingProc as the bare IDCANCEL, which it answers with kDlgEndCancel; that
            // is the 0 expected from RunDialog. The call falls after the end mark and so is not
            // returned.
            SendMessageA(call.owner, WM_COMMAND, IDCANCEL, 0);
            return IDCANCEL;
        });
        EXPECT_EQ(RunDialog(nullptr, kEventsDialog), 0);
        return std::vector<Heard>(g_heard.begin() + static_cast<std::ptrdiff_t>(before),
                                  g_heard.begin() + static_cast<std::ptrdiff_t>(after));
    }
    HMODULE m_library = 0;
};

// Two forms of event appear in the table. A WM_COMMAND notification arrives as its full wParam,
// code included, while an owner-draw request and a scroll message arrive as the bare item id and
// are told apart by the sub-event alone.
TEST_F(DialogRunnerEventsTest, EachKindOfItemGivesItsSubEvent)
{
    struct Case {
        const char* name;
        std::function<void(HWND)> act;
        std::uintptr_t event;  // the one call expected
        std::int16_t subEvent;
        std::uint16_t keyFlags;
    };
    // Makes an action from an item and a code. The inner lambda copies both, because it runs long
    // after this call has returned.
    const auto command = [](int item, WORD code) {
        return [item, code](HWND dialog) {
            SendMessageA(dialog, WM_COMMAND, Command(item, code), ItemOf(dialog, item));
        };
    };
    // Gives the bar the focus first, as a scroll message for a bar without it is not passed on.
    // The focus change must add no call of its own, or the count of one below would fail.
    const auto scroll = [](int code, int position) {
        return [code, position](HWND dialog) {
            SetFocus(GetDlgItem(dialog, kBar));
            SendMessageA(dialog, WM_VSCROLL, Pack(code, position),
                         ItemOf(dialog, kBar));
        };
    };
    // A double click is reported in two ways, by its own sub-event and by kKeyDoubleClick among
    // the key flags. The flag follows from the notification code, as no mouse button is pressed
    // here.
    const Case cases[] = {
        {"list selection", command(kList, LBN_SELCHANGE), Command(kList, LBN_SELCHANGE),
         kSubListNotify, 0},
        {"list double click", command(kList, LBN_DBLCLK), Command(kList, LBN_DBLCLK),
         kSubListDoubleClick, kKeyDoubleClick},
        {"user button click", command(kUserButton, BN_CLICKED), Command(kUserButton, BN_CLICKED),
         kSubButtonClick, 0},
        {"user button paint", command(kUserButton, BN_PAINT), Command(kUserButton, BN_PAINT),
         kSubButtonPaint, 0},
        {"user button double click", command(kUserButton, BN_DOUBLECLICKED),
         Command(kUserButton, BN_DOUBLECLICKED), kSubButtonDoubleClick, kKeyDoubleClick},
        {"owner-drawn button paint",
         [](HWND dialog) { InvalidateRect(GetDlgItem(dialog, kOwnerDrawn), nullptr, TRUE);
                           // InvalidateRect only marks the button as needing paint. UpdateWindow
                           // has it painted at once, so the request to draw falls within the
                           // action.
                           UpdateWindow(GetDlgItem(dialog, kOwnerDrawn)); },
         kOwnerDrawn, kSubButtonPaint, 0},
        {"scroll line up", scroll(SB_LINEUP, 0), kBar, kSubScrollLineUp, 0},
        {"scroll line down", scroll(SB_LINEDOWN, 0), kBar, kSubScrollLineDown, 0},
        {"scroll page up", scroll(SB_PAGEUP, 0), kBar, kSubScrollPageUp, 0},
        {"scroll page down", scroll(SB_PAGEDOWN, 0), kBar, kSubScrollPageDown, 0},
        {"scroll thumb", scroll(SB_THUMBTRACK, 7), kBar, kSubScrollThumb, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Heard> heard = Run(c.act);
        // Must be fatal, since the lines below index the first element.
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].event, c.event);
        EXPECT_EQ(heard[0].subEvent, c.subEvent);
        // Only these four bits are compared; other bits in the flags do not affect the result.
        EXPECT_EQ(heard[0].keyFlags & (kKeyDoubleClick | kKeyShift | kKeyCtrl | kKeyAlt),
                  c.keyFlags);
    }
}

TEST_F(DialogRunnerEventsTest, TheThumbMovesTheBarAndAnUnfocusedBarIsIgnored)
{
    // A value no scroll position in the range can have, so a responder that did not run would show
    // up as -1.
    int position = -1;
    const std::vector<Heard> heard = Run([&](HWND dialog) {
        const HWND bar = GetDlgItem(dialog, kBar);
        // The position is limited to the range, so the range has to contain the 12 sent below.
        SetScrollRange(bar, SB_CTL, 0, 20, FALSE);
        SendMessageA(dialog, WM_VSCROLL, Pack(SB_LINEDOWN, 0),
                     static_cast<LPARAM>(bar));  // the focus is elsewhere: nobody hears it
        // From here the bar is listened to. The message sent before this line must leave no trace,
        // which is why one call in total is expected, and that one is the thumb's.
        SetFocus(bar);
        SendMessageA(dialog, WM_VSCROLL, Pack(SB_THUMBPOSITION, 12),
                     static_cast<LPARAM>(bar));
        // Read inside the action, while the bar still exists. Nothing here sets the position, so
        // 12 shows that the runner moved the bar itself.
        position = GetScrollPos(bar, SB_CTL);
    });
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].subEvent, kSubScrollThumb);
    EXPECT_EQ(position, 12);
}

// Presses a modifier, clicks the plain button by message and looks at the flags of that call. The
// case with key 0 holds nothing down and expects no flag.
TEST_F(DialogRunnerEventsTest, KeyFlagsFollowTheModifiersHeld)
{
    struct Case {
        int key;
        unsigned modifier;
        std::uint16_t flag;
    };
    for (const Case c : {Case{VK_SHIFT, lc::win::kModShift, kKeyShift},
                         Case{VK_CONTROL, lc::win::kModControl, kKeyCtrl},
                         Case{VK_MENU, lc::win::kModAlt, kKeyAlt}, Case{0, 0, 0}}) {
        SCOPED_TRACE(c.key);
        const std::vector<Heard> heard = Run([&](HWND dialog) {
            if (c.key != 0) {
                // The press is pumped through before the command is sent, so that the modifier
                // already counts as held when the runner builds the flags.
                lc::win::InjectKey(c.key, true, c.modifier);
                lc::win::PumpDialogMessages();
            }
            SendMessageA(dialog, WM_COMMAND, Command(kPlain, BN_CLICKED), ItemOf(dialog, kPlain));
            if (c.key != 0) {
                // Released again so that the modifier does not stay down for the next case.
                lc::win::InjectKey(c.key, false);
                lc::win::PumpDialogMessages();
            }
        });
        ASSERT_FALSE(heard.empty());
        // The first call has to be the click, so pressing the modifier alone reaches the procedure
        // with nothing. Later calls are not examined.
        EXPECT_EQ(heard.front().event, Command(kPlain, BN_CLICKED));
        EXPECT_EQ(heard.front().keyFlags & (kKeyShift | kKeyCtrl | kKeyAlt), c.flag);
    }
}

// Moves the focus into the field and out again. The log is filtered by the field's id, so calls
// about other items do not matter, but the order of the two field events does. EN_SETFOCUS is
// 0x0100, so the first event is 0x01000064.
TEST_F(DialogRunnerEventsTest, AFieldIsEnteredThenLeft)
{
    const std::vector<Heard> heard = Run([](HWND dialog) {
        SetFocus(GetDlgItem(dialog, kEdit));
        lc::win::PumpDialogMessages();
        // No pump is needed after this, as Run pumps once the action returns.
        SetFocus(GetDlgItem(dialog, kPlain));
    });
    std::vector<std::pair<std::uintptr_t, std::int16_t>> seen;
    for (const Heard& h : heard)
        if (LOWORD(h.event) == kEdit)
            seen.emplace_back(h.event, h.editState);
    const std::vector<std::pair<std::uintptr_t, std::int16_t>> expected = {
        {Command(kEdit, EN_SETFOCUS), kEditEntered},
        {Command(kEdit, EN_KILLFOCUS), kEditLeft},
    };
    EXPECT_EQ(seen, expected);
}

// A combo box that is bound to no pop-up record: a selection change reaches the procedure at
// once as a pop-up selection, typing in its field as a changed field, and the other
// notifications not at all.
TEST_F(DialogRunnerEventsTest, PopupListCommandsGoThroughTheirHandling)
{
    struct Case {
        WORD code;
        std::size_t heard;   // calls of the procedure
        std::int16_t subEvent;
        std::int16_t editState;
    };
    for (const Case c : {Case{CBN_SELCHANGE, 1, kSubPopupSelection, kEditNone},
                         Case{CBN_EDITCHANGE, 1, 0, kEditChanged}, Case{CBN_DROPDOWN, 0, 0, 0},
                         Case{CBN_CLOSEUP, 0, 0, 0}}) {
        SCOPED_TRACE(c.code);
        const std::vector<Heard> heard = Run([&](HWND dialog) {
            SendMessageA(dialog, WM_COMMAND, Command(kCombo, c.code), ItemOf(dialog, kCombo));
        });
        ASSERT_EQ(heard.size(), c.heard);
        // Two of the cases expect no call at all, and then there is no first element to look at.
        if (!heard.empty()) {
            EXPECT_EQ(heard[0].event, Command(kCombo, c.code));
            EXPECT_EQ(heard[0].subEvent, c.subEvent);
            EXPECT_EQ(heard[0].editState, c.editState);
        }
    }
}

TEST_F(DialogRunnerEventsTest, ShiftRightClickAsksForTheDialogsHelp)
{
    // Static, so that the lambdas below can use them without capturing anything. They keep their
    // contents if the test is repeated in one process, hence the reset.
    static std::vector<std::uint32_t> topics;
    static int closed = 0;
    topics.clear();
    closed = 0;
    // Starts from the neutral services and replaces just the two calls the test watches.
    ShellServices shell = NeutralShell();
    shell.showHelp = [](std::uint32_t topic) { topics.push_back(topic); };
    shell.closeHelp = [] { ++closed; };
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
    Run([](HWND dialog) {
        SendMessageA(dialog, WM_RBUTTONUP, 0, 0);  // without Shift: nothing
        SendMessageA(dialog, WM_RBUTTONUP, MK_SHIFT, 0);
        SendMessageA(dialog, WM_RBUTTONUP, MK_SHIFT, 0);  // the first help is closed
    });
    // The help topic asked for is the dialog's own id. The click without Shift adds nothing, so
    // two entries come from three clicks.
    EXPECT_EQ(topics, (std::vector<std::uint32_t>{kEventsDialog, kEventsDialog}));
    EXPECT_EQ(closed, 2);  // once for the second request, once when the dialog goes
    // TearDown does not do this, and the registered lambdas would otherwise stay in place for
    // later tests.
    UnregisterAllServices();
}

}  // namespace
