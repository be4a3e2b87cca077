// The button, static and edit controls under injected mouse and keys, their notifications,
// and what they draw.
#include "platform/win/Controls.h"

#include "platform/base/CodePage.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/ListControls.h"
#include "platform/win/tests/WmTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lc::win::testing {
namespace {

// Controls made by Make share this id, so a test with several of them tells notifications apart by
// code and order, not by sender.
constexpr int kId = 7;

// One WM_COMMAND, unpacked. The defaulted equality lets a test compare a whole vector of these
// with the sequence it expects.
struct Note {
    int id;
    int code;
    bool operator==(const Note&) const = default;
};

// The recording parent's WM_COMMAND notifications and owner-draw requests.
struct ParentLog {
    std::vector<Note> notes;
    std::vector<DRAWITEMSTRUCT> draws;
    HBRUSH staticBrush = 0;  // answered to WM_CTLCOLORSTATIC when set
};

// The message hook captures nothing and reaches the log through this function. The object lives as
// long as the process, so the fixture clears it before and after a test.
ParentLog& Parent()
{
    static ParentLog log;
    return log;
}

// Gives a test a visible parent window whose hook records what its child controls send. A typical
// test makes a control, injects input or sends messages, pumps the queue, then compares Parent()
// with the expected record.
class ControlsTest : public WmTest {
protected:
    void SetUp() override
    {
        WmTest::SetUp();
        Parent() = ParentLog{};
        ASSERT_TRUE(EnsureControlClasses());
        // Returning true means the hook has answered and *result holds the reply; false leaves the
        // message to the usual handling. It is set before the parent is created, so the parent's
        // first messages pass through it too.
        Log().hook = [](HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            if (message == WM_COMMAND) {
                // The low word of wParam is the control's id and the high word is the notification
                // code.
                Parent().notes.push_back(Note{LOWORD(wParam), HIWORD(wParam)});
                *result = 0;
                return true;
            }
            if (message == WM_DRAWITEM) {
                // The structure is copied because the sender's pointer is good just for the length
                // of the message. The device context named in the copy must not be drawn to later.
                Parent().draws.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
                *result = TRUE;
                return true;
            }
            if (message == WM_CTLCOLORSTATIC && Parent().staticBrush != 0) {
                *result = static_cast<LRESULT>(Parent().staticBrush);
                return true;
            }
            return false;
        };
        m_parent = MakeTop(100, 100, 300, 200);
        ASSERT_NE(m_parent, 0u);
    }
    void TearDown() override
    {
        // The brush goes before the log is reset, since the reset forgets the handle and the brush
        // would then leak.
        if (Parent().staticBrush != 0)
            DeleteObject(Parent().staticBrush);
        Parent() = ParentLog{};
        WmTest::TearDown();
    }

    // Makes a visible child of m_parent at client coordinates. For a child window the menu
    // argument carries the control id, which is why kId is cast to HMENU.
    HWND Make(const char* className, DWORD style, const char* text, int x = 10, int y = 10,
              int w = 100, int h = 24)
    {
        return CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h,
                               m_parent, static_cast<HMENU>(kId), 0, nullptr);
    }
    // Posts one WM_CHAR per byte to the window that has the focus, then pumps until they are
    // handled, so a test must set the focus first. The cast to unsigned char keeps a byte such as
    // 0xB0 from being sign-extended into a huge wParam.
    static void Type(const std::string& text)
    {
        for (const char c : text)
            PostMessageA(GetFocus(), WM_CHAR, static_cast<unsigned char>(c), 0);
        Pump();
    }
    static std::string TextOf(HWND window)
    {
        // Holds up to 255 bytes and the terminator; longer text would come back cut.
        char text[256];
        GetWindowTextA(window, text, sizeof text);
        return text;
    }
    // Asks through the two pointers, which give full 32-bit positions; the message's return value
    // packs them into 16 bits apiece.
    static std::pair<DWORD, DWORD> Selection(HWND edit)
    {
        DWORD start = 0;
        DWORD end = 0;
        SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }

    HWND m_parent = 0;
};

// ---- buttons ----

TEST_F(ControlsTest, AClickIsAPressAndAReleaseInsideWithTheMouseCaptured)
{
    const HWND button = Make("BUTTON", BS_PUSHBUTTON, "Go");
    InjectMouseButton(MouseButton::Left, true, At(button, 5, 5));
    Pump();
    // Without the capture, the move and the release beyond the button's edge would go to another
    // window and the button could stay pushed.
    EXPECT_EQ(GetCapture(), button);
    EXPECT_EQ(GetFocus(), button);
    EXPECT_EQ(SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED,
              static_cast<LRESULT>(BST_PUSHED));
    // Leaving the button lets it out; coming back pushes it again.
    InjectMouseMove(At(button, 200, 5));
    Pump();
    // The button is 100 wide, so x = 200 is outside it. It still hears of the move through the
    // capture, and draws itself up while keeping the capture.
    EXPECT_EQ(SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
    InjectMouseMove(At(button, 6, 6));
    InjectMouseButton(MouseButton::Left, false, At(button, 6, 6));
    Pump();
    EXPECT_EQ(GetCapture(), 0u);
    EXPECT_EQ(Parent().notes, (std::vector<Note>{{kId, BN_CLICKED}}));

    // Released outside: nothing.
    Parent().notes.clear();
    InjectMouseButton(MouseButton::Left, true, At(button, 5, 5));
    // At x = 150 the release is past the right edge. The press ends and the button comes up, but
    // it counts as a change of mind and not as a click.
    InjectMouseButton(MouseButton::Left, false, At(button, 150, 5));
    Pump();
    EXPECT_TRUE(Parent().notes.empty());
    EXPECT_EQ(SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
}

TEST_F(ControlsTest, SpaceClicksTheFocusedButtonOnRelease)
{
    // An automatic check box shows both effects of the release at once: the notification and the
    // changed check.
    const HWND button = Make("BUTTON", BS_AUTOCHECKBOX, "Keep");
    SetFocus(button);
    InjectKey(VK_SPACE, true);
    Pump();
    // The whole state is compared, not just the pushed bit, so this also proves that the box is
    // still unchecked while the key is down.
    EXPECT_EQ(SendMessageA(button, BM_GETSTATE, 0, 0),
              static_cast<LRESULT>(BST_PUSHED | BST_FOCUS));
    EXPECT_TRUE(Parent().notes.empty());
    InjectKey(VK_SPACE, false);
    Pump();
    EXPECT_EQ(Parent().notes, (std::vector<Note>{{kId, BN_CLICKED}}));
    EXPECT_EQ(SendMessageA(button, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
}

TEST_F(ControlsTest, AutomaticKindsChangeTheirCheckBeforeReporting)
{
    // One row gives a button kind and its check state after successive BM_CLICKs from a fresh,
    // unchecked button. BS_CHECKBOX stays unchecked because changing it is left to the parent,
    // while an automatic radio button stays checked however often it is clicked.
    struct Case {
        DWORD kind;
        std::vector<UINT> checks;  // after each of three clicks
    };
    const Case cases[] = {
        {BS_AUTOCHECKBOX, {BST_CHECKED, BST_UNCHECKED, BST_CHECKED}},
        {BS_AUTO3STATE, {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}},
        {BS_CHECKBOX, {BST_UNCHECKED, BST_UNCHECKED, BST_UNCHECKED}},
        {BS_AUTORADIOBUTTON, {BST_CHECKED, BST_CHECKED, BST_CHECKED}},
        {BS_PUSHBUTTON, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const HWND button = Make("BUTTON", c.kind, "b");
        Parent().notes.clear();
        for (const UINT expected : c.checks) {
            SendMessageA(button, BM_CLICK, 0, 0);
            EXPECT_EQ(SendMessageA(button, BM_GETCHECK, 0, 0), static_cast<LRESULT>(expected))
                << c.kind;
        }
        // The count is the same for kinds that change their check and kinds that don't: one
        // notification per click.
        EXPECT_EQ(Parent().notes.size(), 3u) << c.kind;
        DestroyWindow(button);
    }
    // BM_SETCHECK refuses nonsense and keeps two-state boxes two-state; disabled buttons
    // ignore clicks.
    const HWND box = Make("BUTTON", BS_CHECKBOX, "b");
    // The check values are 0, 1 and 2, so 9 is refused and the box stays at 0. The value 2,
    // indeterminate, has no place in a two-state box and becomes 1, checked.
    SendMessageA(box, BM_SETCHECK, 9, 0);
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), 0);
    SendMessageA(box, BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
    EnableWindow(box, FALSE);
    Parent().notes.clear();
    SendMessageA(box, BM_CLICK, 0, 0);
    EXPECT_TRUE(Parent().notes.empty());
}

TEST_F(ControlsTest, AnAutoRadioButtonClearsTheRestOfItsGroupOnly)
{
    // A group runs from a WS_GROUP control up to the next one in window order, which here is the
    // order of creation. So a, b and c form one group and the last button starts another; creating
    // them in another order would change the groups.
    const HWND a = Make("BUTTON", WS_GROUP | BS_AUTORADIOBUTTON, "a", 10, 10);
    const HWND b = Make("BUTTON", BS_AUTORADIOBUTTON, "b", 10, 40);
    const HWND c = Make("BUTTON", BS_AUTORADIOBUTTON, "c", 10, 70);
    const HWND other = Make("BUTTON", WS_GROUP | BS_AUTORADIOBUTTON, "d", 10, 100);
    SendMessageA(a, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(other, BM_SETCHECK, BST_CHECKED, 0);
    // The click on c has to find a, two controls back, and clear it, but must stop before the next
    // WS_GROUP button, which keeps its check.
    SendMessageA(c, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageA(a, BM_GETCHECK, 0, 0), 0);
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), 0);
    EXPECT_EQ(SendMessageA(c, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
    EXPECT_EQ(SendMessageA(other, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
}

TEST_F(ControlsTest, DialogCodesAndStyleChanges)
{
    // The codes are compared whole, so an extra bit fails as much as a missing one. A dialog uses
    // them to choose the default button and to decide which keys a control keeps for itself.
    struct Case {
        const char* className;
        DWORD style;
        LRESULT code;
    };
    const Case cases[] = {
        {"BUTTON", BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
        {"BUTTON", BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
        {"BUTTON", BS_OWNERDRAW, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
        {"BUTTON", BS_AUTOCHECKBOX, DLGC_BUTTON},
        {"BUTTON", BS_RADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {"BUTTON", BS_GROUPBOX, DLGC_STATIC},
        {"STATIC", SS_LEFT, DLGC_STATIC},
        {"EDIT", 0, DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS},
    };
    for (const Case& c : cases) {
        const HWND control = Make(c.className, c.style, "x");
        EXPECT_EQ(SendMessageA(control, WM_GETDLGCODE, 0, 0), c.code) << c.className << c.style;
        DestroyWindow(control);
    }
    const HWND button = Make("BUTTON", WS_TABSTOP | BS_PUSHBUTTON, "x");
    // BM_SETSTYLE carries button bits only. The handler must merge them into the style word,
    // because replacing the word would lose WS_TABSTOP and take the button out of the tab order.
    SendMessageA(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(button, GWL_STYLE));
    EXPECT_EQ(style & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_NE(style & WS_TABSTOP, 0u);  // the window bits stay
    // Fonts are kept and answered.
    const HFONT font = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                                   nullptr);
    for (const char* name : {"BUTTON", "STATIC", "EDIT"}) {
        const HWND control = Make(name, 0, "x");
        // Zero means that no font was set and the control draws with the system font.
        EXPECT_EQ(SendMessageA(control, WM_GETFONT, 0, 0), 0);
        SendMessageA(control, WM_SETFONT, font, FALSE);
        EXPECT_EQ(SendMessageA(control, WM_GETFONT, 0, 0), static_cast<LRESULT>(font)) << name;
        DestroyWindow(control);
    }
    // The controls were handed this font but do not own it. It is deleted after they are
    // destroyed, so no control is left with a dead handle.
    DeleteObject(font);
}

TEST_F(ControlsTest, OwnerDrawnButtonsAskTheirParentToDrawEveryChange)
{
    const HWND button = Make("BUTTON", BS_OWNERDRAW, "swatch", 10, 10, 40, 30);
    // Paints at once instead of waiting for the queue, so the first draw request is already in the
    // log on the next line.
    UpdateWindow(button);
    ASSERT_FALSE(Parent().draws.empty());
    const DRAWITEMSTRUCT first = Parent().draws.back();
    EXPECT_EQ(first.CtlType, ODT_BUTTON);
    EXPECT_EQ(first.CtlID, static_cast<UINT>(kId));
    EXPECT_EQ(first.itemAction, ODA_DRAWENTIRE);
    EXPECT_EQ(first.hwndItem, button);
    // The item rectangle is in the button's own coordinates, so its right and bottom equal the 40
    // by 30 size and not the position in the parent.
    EXPECT_EQ(first.rcItem.right, 40);
    EXPECT_EQ(first.rcItem.bottom, 30);
    // Dropping the paint requests makes index 0 the first request caused by the mouse.
    Parent().draws.clear();
    InjectMouseButton(MouseButton::Left, true, At(button, 3, 3));
    Pump();
    // The focus came, then the press.
    ASSERT_GE(Parent().draws.size(), 2u);
    EXPECT_EQ(Parent().draws[0].itemAction, ODA_FOCUS);
    EXPECT_EQ(Parent().draws[0].itemState & ODS_FOCUS, ODS_FOCUS);
    EXPECT_EQ(Parent().draws[1].itemAction, ODA_SELECT);
    EXPECT_EQ(Parent().draws[1].itemState & ODS_SELECTED, ODS_SELECTED);
    Parent().draws.clear();
    InjectMouseButton(MouseButton::Left, false, At(button, 3, 3));
    Pump();
    ASSERT_FALSE(Parent().draws.empty());
    EXPECT_EQ(Parent().draws[0].itemAction, ODA_SELECT);
    // The release is reported with the same action as the press; the selected bit, now clear,
    // tells the owner which of the two it was.
    EXPECT_EQ(Parent().draws[0].itemState & ODS_SELECTED, 0u);
    EXPECT_EQ(Parent().notes, (std::vector<Note>{{kId, BN_CLICKED}}));
}

TEST_F(ControlsTest, UserAndNotifyButtonsReportWhatHappensToThem)
{
    // The four notes come from four calls in order: the paint, the state set, the state cleared
    // and the disabling. BM_SETSTATE changes just the look, so no BN_CLICKED is among them.
    const HWND user = Make("BUTTON", BS_USERBUTTON, "u");
    UpdateWindow(user);
    SendMessageA(user, BM_SETSTATE, TRUE, 0);
    SendMessageA(user, BM_SETSTATE, FALSE, 0);
    EnableWindow(user, FALSE);
    const std::vector<Note> userNotes = {
        {kId, BN_PAINT}, {kId, BN_HILITE}, {kId, BN_UNHILITE}, {kId, BN_DISABLE}};
    EXPECT_EQ(Parent().notes, userNotes);

    Parent().notes.clear();
    // BS_NOTIFY is what makes the focus notes appear. The plain push button in the first test also
    // takes the focus, yet its log holds BN_CLICKED alone.
    const HWND notify = Make("BUTTON", BS_NOTIFY | BS_PUSHBUTTON, "n", 10, 50);
    SetFocus(notify);
    SetFocus(0);
    EXPECT_EQ(Parent().notes, (std::vector<Note>{{kId, BN_SETFOCUS}, {kId, BN_KILLFOCUS}}));
}

// ---- edit ----

TEST_F(ControlsTest, TypingAndKeysEditTheTextAtTheCaret)
{
    // One step types its characters, then presses its key, then states the text and selection
    // expected. Steps share one edit control, so each starts where the last one ended and their
    // order can't be changed.
    struct Step {
        const char* typed;  // WM_CHARs; "\b" is Backspace
        int key;            // then one key (0: none)
        unsigned modifiers;
        const char* text;
        DWORD selStart;
        DWORD selEnd;
    };
    // Two Lefts, the second with Shift, take the caret from 5 to 3 and select the second l at 3 to
    // 4. Typing X replaces it, giving helXo with the caret at 4. Shift+Home then selects 0 to 4
    // and Delete leaves the o. Selections are reported low end first, even when made leftwards.
    const Step steps[] = {
        {"hello", 0, 0, "hello", 5, 5},
        {"", VK_LEFT, 0, "hello", 4, 4},
        {"", VK_LEFT, kModShift, "hello", 3, 4},
        {"X", 0, 0, "helXo", 4, 4},
        {"", VK_HOME, kModShift, "helXo", 0, 4},
        {"", VK_DELETE, 0, "o", 0, 0},
        {"", VK_END, 0, "o", 1, 1},
        {"\b", 0, 0, "", 0, 0},
        {"\b", VK_DELETE, 0, "", 0, 0},  // nothing to delete either way
    };
    const HWND edit = Make("EDIT", WS_BORDER | ES_AUTOHSCROLL, "", 10, 10, 200, 24);
    SetFocus(edit);
    for (const Step& step : steps) {
        Type(step.typed);
        if (step.key != 0)
            Key(step.key, step.modifiers);
        EXPECT_EQ(TextOf(edit), step.text) << step.typed << " " << step.key;
        EXPECT_EQ(Selection(edit), std::make_pair(step.selStart, step.selEnd))
            << step.typed << " " << step.key;
    }
}

TEST_F(ControlsTest, TheEditReportsChangesAndFocusInOrder)
{
    // The text given at creation sends no change notes: the expected list starts with the focus.
    const HWND edit = Make("EDIT", WS_BORDER, "ab");
    SetFocus(edit);
    Type("c");
    // Text set by the program sends the same EN_UPDATE and EN_CHANGE pair as a typed character,
    // but also clears the modified mark that the typed c had raised.
    SetWindowTextA(edit, "new");
    SetFocus(0);
    const std::vector<Note> expected = {{kId, EN_SETFOCUS}, {kId, EN_UPDATE}, {kId, EN_CHANGE},
                                        {kId, EN_UPDATE},   {kId, EN_CHANGE}, {kId, EN_KILLFOCUS}};
    EXPECT_EQ(Parent().notes, expected);
    // Typing marks the text modified; the program's text does not.
    EXPECT_EQ(SendMessageA(edit, EM_GETMODIFY, 0, 0), FALSE);
    SetFocus(edit);
    Type("x");
    EXPECT_EQ(SendMessageA(edit, EM_GETMODIFY, 0, 0), TRUE);
    SendMessageA(edit, EM_SETMODIFY, FALSE, 0);
    EXPECT_EQ(SendMessageA(edit, EM_GETMODIFY, 0, 0), FALSE);
}

TEST_F(ControlsTest, SelectionCallsClampAndReplace)
{
    const HWND edit = Make("EDIT", ES_AUTOHSCROLL, "abcdef");
    // Positions as passed to EM_SETSEL, then as read back. The text has six characters, so 6 is
    // the last valid position.
    struct Case {
        WPARAM start;
        LPARAM end;
        DWORD selStart;
        DWORD selEnd;
    };
    const Case cases[] = {
        {1, 3, 1, 3},
        {4, 2, 2, 4},                   // given backwards: the same range
        {0, -1, 0, 6},                  // -1: to the end
        {2, 99, 2, 6},                  // clamped
        {static_cast<WPARAM>(-1), 0, 6, 6},  // -1: no selection, the caret stays
    };
    // The cases build on one another: the fourth leaves the selection at 2 to 6 with the caret at
    // 6, and the -1 in the fifth drops the selection there, giving 6 to 6.
    for (const Case& c : cases) {
        SendMessageA(edit, EM_SETSEL, c.start, c.end);
        EXPECT_EQ(Selection(edit), std::make_pair(c.selStart, c.selEnd)) << c.start << " " << c.end;
    }
    SendMessageA(edit, EM_SETSEL, 1, 3);
    // With null pointers the answer comes packed in the return value, the start in the low word
    // and the end in the high word.
    EXPECT_EQ(SendMessageA(edit, EM_GETSEL, 0, 0), MAKELPARAM(1, 3));
    // Positions 1 to 3 cover bc. Three new characters take their place, so the caret lands at 1 +
    // 3 = 4 with nothing selected. FALSE means the change can't be undone.
    SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("XYZ"));
    EXPECT_EQ(TextOf(edit), "aXYZdef");
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{4}, DWORD{4}));
}

TEST_F(ControlsTest, TheLimitAndTheStylesRefuseWhatDoesNotFit)
{
    const HWND edit = Make("EDIT", ES_AUTOHSCROLL, "");
    SendMessageA(edit, EM_LIMITTEXT, 3, 0);
    EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 3);
    SetFocus(edit);
    // Drops the note for the focus just gained.
    Parent().notes.clear();
    Type("abcd");
    EXPECT_EQ(TextOf(edit), "abc");
    // The refusal is the last note because the d, the fourth character, meets a limit of three
    // after abc has gone in.
    EXPECT_EQ(Parent().notes.back(), (Note{kId, EN_MAXTEXT}));
    // EM_REPLACESEL puts in what fits.
    SendMessageA(edit, EM_SETSEL, 0, -1);
    // The selected text is replaced, so its three places are free again and 123 fits; 45 is
    // dropped.
    SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("12345"));
    EXPECT_EQ(TextOf(edit), "123");

    const HWND number = Make("EDIT", ES_NUMBER | ES_AUTOHSCROLL, "", 10, 50);
    SetFocus(number);
    ClearBeeps();
    Type("4a2");
    EXPECT_EQ(TextOf(number), "42");
    // The a is refused with one beep, while the digits on either side of it go in silently.
    EXPECT_EQ(Beeps().size(), 1u);

    // Without ES_AUTOHSCROLL the text stays within the control's width.
    const HWND narrow = Make("EDIT", 0, "", 10, 90, 30, 24);
    SetFocus(narrow);
    Type("WWWWWWWWWWWWWWWWWWWW");
    const std::string kept = TextOf(narrow);
    // How many letters fit in 30 pixels depends on the font, so the test asks just that some went
    // in and some of the twenty were refused.
    EXPECT_GT(kept.size(), 0u);
    EXPECT_LT(kept.size(), 20u);
}

TEST_F(ControlsTest, DoubleByteCharactersMoveAndGoWhole)
{
    // The code page decides which bytes start a two-byte character, so it is set before the edit
    // control gets its text.
    SetSystemCodePage(949);
    // Two Hangul syllables in code page 949, then "a".
    const std::string text = "\xB0\xA1\xB3\xAA" "a";
    const HWND edit = Make("EDIT", ES_AUTOHSCROLL, text.c_str(), 10, 10, 200, 24);
    SetFocus(edit);
    // Byte offsets 0, 2 and 4 are character starts and 3 is a trail byte. The position moves back
    // to 2, and Right then steps over both bytes to 4.
    SendMessageA(edit, EM_SETSEL, 3, 3);  // inside the second syllable: moves to its start
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{2}, DWORD{2}));
    Key(VK_RIGHT);
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{4}, DWORD{4}));
    Type("\b");
    // Backspace at 4 took bytes 2 and 3 together. The literal is split because a hex escape would
    // otherwise swallow the a that follows as another digit.
    EXPECT_EQ(TextOf(edit), "\xB0\xA1" "a");
    // A syllable typed as two WM_CHARs goes in whole.
    PostMessageA(edit, WM_CHAR, 0xB4, 0);
    // The lead byte 0xB4 can't be inserted alone, so the pair goes in once this trail byte
    // arrives, at the caret left at 2 by the Backspace.
    PostMessageA(edit, WM_CHAR, 0xD9, 0);
    Pump();
    EXPECT_EQ(TextOf(edit), "\xB0\xA1\xB4\xD9" "a");
    // The limit never cuts one in half.
    SendMessageA(edit, EM_LIMITTEXT, 6, 0);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    // The a and two syllables take 1 + 2 + 2 = 5 bytes. A third syllable would make 7, over the
    // limit of 6, so it is left out and one byte of room stays unused.
    SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("a\xB0\xA1\xB0\xA1\xB0\xA1"));
    EXPECT_EQ(TextOf(edit), "a\xB0\xA1\xB0\xA1");
}

// ---- drawing ----

TEST_F(ControlsTest, ControlsDrawInTheSystemColoursOrTheParentsBrush)
{
    // Captions and text are empty so that no glyph can cover a sampled pixel.
    const HWND push = Make("BUTTON", BS_PUSHBUTTON, "", 10, 10, 60, 24);
    const HWND edit = Make("EDIT", WS_BORDER, "", 10, 50, 60, 24);
    // Set before the Pump that paints the controls, because the hook hands the brush over while
    // the check box is painting. TearDown deletes it.
    Parent().staticBrush = CreateSolidBrush(RGB(200, 0, 0));
    const HWND check = Make("BUTTON", BS_AUTOCHECKBOX, "", 10, 90, 60, 24);
    Pump();
    const HDC dc = GetDC(m_parent);
    // Takes a point in a control's own coordinates, goes through the screen to the parent's client
    // area, and reads the pixel there.
    auto pixel = [&](HWND control, int x, int y) {
        RECT r{};
        GetWindowRect(control, &r);
        POINT origin{r.left, r.top};
        ScreenToClient(m_parent, &origin);
        return GetPixel(dc, origin.x + x, origin.y + y);
    };
    // A raised button: highlight at the top left, the darkest shadow at the bottom right.
    EXPECT_EQ(pixel(push, 0, 0), GetSysColor(COLOR_3DHILIGHT));
    // The button is 60 by 24, so its last pixel is at 59, 23.
    EXPECT_EQ(pixel(push, 59, 23), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(pixel(push, 30, 12), GetSysColor(COLOR_3DFACE));
    // The edit: its frame, then the window colour.
    EXPECT_EQ(pixel(edit, 0, 0), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(pixel(edit, 30, 12), GetSysColor(COLOR_WINDOW));
    // The check box stands on the parent's brush, its box in the window colour.
    EXPECT_EQ(pixel(check, 50, 12), RGB(200, 0, 0));
    EXPECT_EQ(pixel(check, 6, 12), GetSysColor(COLOR_WINDOW));
    SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
    UpdateWindow(check);
    bool ink = false;
    // Looks through the inside of the box for one pixel in the text colour. One is enough, so the
    // test does not depend on the exact shape of the tick.
    for (int y = 5; y < 18; ++y)
        for (int x = 2; x < 11; ++x)
            ink = ink || pixel(check, x, y) == GetSysColor(COLOR_WINDOWTEXT);
    EXPECT_TRUE(ink);  // the tick
    ReleaseDC(m_parent, dc);
}

TEST_F(ControlsTest, StaticsPlaceTheirText)
{
    // Which halves of a 200-pixel label should hold text-coloured pixels. The text is two narrow
    // letters, so left or right alignment keeps it in one half, while centred text straddles the
    // middle and marks both.
    struct Case {
        DWORD style;
        bool inkLeftHalf;
        bool inkRightHalf;
    };
    const Case cases[] = {
        {SS_LEFT, true, false},
        {SS_RIGHT, false, true},
        {SS_CENTER, true, true},
    };
    for (const Case& c : cases) {
        const HWND label = Make("STATIC", c.style, "Il", 10, 10, 200, 20);
        // The label must be painted before its pixels are read.
        UpdateWindow(label);
        const HDC dc = GetDC(label);
        bool left = false;
        bool right = false;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 200; ++x)
                if (GetPixel(dc, x, y) == GetSysColor(COLOR_WINDOWTEXT))
                    (x < 100 ? left : right) = true;
        ReleaseDC(label, dc);
        EXPECT_EQ(left, c.inkLeftHalf) << c.style;
        EXPECT_EQ(right, c.inkRightHalf) << c.style;
        DestroyWindow(label);
    }
}

}  // namespace
}  // namespace lc::win::testing
