// The combo box: its item calls, the field and the dropped list's size and place, what the
// user's clicks and keys open, pick and close and the order they are reported in, owner
// drawing of the field and the items, and what it paints.
#include "platform/win/ListControls.h"

#include "platform/win/Controls.h"
#include "platform/win/Dialog.h"
#include "platform/win/Fonts.h"
#include "platform/win/ListControlsInternal.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/tests/PngReader.h"
#include "platform/win/tests/WmTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace lc::win::testing {
namespace {

constexpr int kComboId = 31;
constexpr int kWidth = 150;
// The height given to CreateWindowExA covers the field and the open list together: 100 less the 22
// of the field leaves 78 for the list.
constexpr int kDroppedHeight = 100;
// A 16-pixel text line with 3 pixels above it and 3 below.
constexpr int kFieldHeight = 16 + 6;
constexpr int kRowHeight = 16;
constexpr int kKeyF4 = 0x73;

LPARAM Text(const char* s) { return reinterpret_cast<LPARAM>(s); }

// Gives a test a parent window and the means to build, click and inspect a combo box in it. The
// parent receives the CBN_ notifications, which tests fetch with TakeNotifications; a fetch leaves
// nothing behind, so an expected list covers what happened since the last fetch or the last
// clearing of the log.
class ComboBoxTest : public WmTest {
protected:
    void SetUp() override
    {
        WmTest::SetUp();
        ASSERT_TRUE(EnsureListControlClasses());
        m_parent = MakeTop(100, 100, 300, 300);
        ASSERT_NE(m_parent, 0u);
    }

    // Creates a combo box and adds the items in the given order through CB_ADDSTRING. A parent of
    // 0 stands for the fixture's own window. With CBS_SORT an item's index follows from the
    // sorting, not from its place in the argument.
    HWND MakeCombo(DWORD style, const std::vector<const char*>& items = {}, int x = 10,
                   int y = 10, HWND parent = 0)
    {
        const HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | style, x, y,
                                           kWidth, kDroppedHeight, parent ? parent : m_parent,
                                           static_cast<HMENU>(kComboId), 0, nullptr);
        for (const char* item : items)
            SendMessageA(combo, CB_ADDSTRING, 0, Text(item));
        return combo;
    }

    // The dropped list: the visible top-level window of the list class.
    static HWND DroppedList()
    {
        // Walks the top-level windows from the top of the z-order. The list is not a child of the
        // combo box, so it can reach past the parent's edge; the visibility check makes a hidden
        // list count as closed.
        for (HWND w = GetTopWindow(0); w; w = GetWindow(w, GW_HWNDNEXT)) {
            char name[32] = {};
            GetClassNameA(w, name, sizeof(name));
            if (std::strcmp(name, listctl::kDroppedListClass) == 0 && IsWindowVisible(w))
                return w;
        }
        return 0;
    }

    static void Click(POINT p)
    {
        InjectClick(p);
        Pump();
        AdvanceClock(1000);  // the next click is no double click
    }

    HWND m_parent = 0;
};

// Works through the item messages on one combo box whose contents change along the way, so the
// order of the calls matters. After Grey is inserted at 1 the list is red, Grey, green, blue;
// deleting item 0 leaves Grey, green, blue, which the table of bad calls relies on.
TEST_F(ComboBoxTest, ItemCallsWorkOnTheListAndBadIndexesAnswerCbErr)
{
    const HWND combo = MakeCombo(CBS_DROPDOWNLIST, {"red", "green", "blue"});
    ASSERT_NE(combo, 0u);
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(combo, CB_INSERTSTRING, 1, Text("Grey")), 1);
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXTLEN, 1, 0), 4);
    char text[16] = {};
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text)), 4);
    EXPECT_STREQ(text, "Grey");
    // A search begins after the given index and ignores case: from -1 it starts at the top and
    // finds Grey at 1, from 1 it goes on to green at 2.
    EXPECT_EQ(SendMessageA(combo, CB_FINDSTRING, static_cast<WPARAM>(-1), Text("GR")), 1);
    EXPECT_EQ(SendMessageA(combo, CB_FINDSTRING, 1, Text("gr")), 2);
    EXPECT_EQ(SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), Text("BLUE")), 3);
    EXPECT_EQ(SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), Text("b")), 3);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(SendMessageA(combo, CB_SETITEMDATA, 0, 99), CB_OKAY);
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, 0, 0), 99);
    // Deleting answers with the number of items left. The selection stays on blue, so its index
    // drops from 3 to 2.
    EXPECT_EQ(SendMessageA(combo, CB_DELETESTRING, 0, 0), 3);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);

    char untouched[8] = "same";
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    // With three items left, 3 is the first index out of range, yet inserting at 3 would append,
    // so the bad insert uses 4. The text gre begins two items but equals none, which fails an
    // exact search. Heights of 0 and 300 are refused as too small and too large.
    const Case cases[] = {
        {CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(untouched)},
        {CB_GETLBTEXTLEN, static_cast<WPARAM>(-1), 0},
        {CB_DELETESTRING, 3, 0},
        {CB_INSERTSTRING, 4, Text("x")},
        {CB_SETCURSEL, 3, 0},
        {CB_GETITEMDATA, 3, 0},
        {CB_SETITEMDATA, 3, 1},
        {CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), Text("gre")},
        {CB_SELECTSTRING, static_cast<WPARAM>(-1), Text("q")},
        {CB_SETITEMHEIGHT, 0, 0},
        {CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 300},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendMessageA(combo, c.message, c.wParam, c.lParam), CB_ERR)
            << "message " << std::hex << c.message;
    EXPECT_STREQ(untouched, "same");
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);

    // A drop-down list's text is its selected item's.
    char shown[16] = {};
    EXPECT_EQ(GetWindowTextA(combo, shown, sizeof(shown)), 4);
    EXPECT_STREQ(shown, "blue");
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(GetWindowTextLengthA(combo), 0);
    // Adding, deleting, selecting and resetting by message send the parent no notification, unlike
    // CB_SHOWDROPDOWN, which does.
    EXPECT_TRUE(TakeNotifications(combo).empty());

    const HWND sorted = MakeCombo(CBS_DROPDOWNLIST | CBS_SORT, {"pear", "Apple", "fig"});
    char first[8] = {};
    SendMessageA(sorted, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
    EXPECT_STREQ(first, "Apple");
    EXPECT_EQ(SendMessageA(sorted, CB_ADDSTRING, 0, Text("banana")), 1);
}

// Compares the window rectangles of the field and the open list. The list hangs directly under the
// field with the same left and right edges and takes the 78 pixels left over from the creation
// height, though two rows need just 32.
TEST_F(ComboBoxTest, TheWindowIsTheFieldAndTheRestOfTheHeightIsTheDroppedList)
{
    const HWND combo = MakeCombo(CBS_DROPDOWNLIST, {"a", "b"});
    RECT field{};
    GetWindowRect(combo, &field);
    EXPECT_EQ(field.bottom - field.top, kFieldHeight);
    EXPECT_EQ(field.right - field.left, kWidth);
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 16);
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0), kRowHeight);
    EXPECT_EQ(DroppedList(), 0u);

    EXPECT_TRUE(SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0));
    EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    const HWND list = DroppedList();
    ASSERT_NE(list, 0u);
    RECT dropped{};
    GetWindowRect(list, &dropped);
    EXPECT_EQ(dropped.left, field.left);
    EXPECT_EQ(dropped.top, field.bottom);
    EXPECT_EQ(dropped.right, field.right);
    EXPECT_EQ(dropped.bottom - dropped.top, kDroppedHeight - kFieldHeight);
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(DroppedList(), 0u);
    EXPECT_EQ(TakeNotifications(combo),
              (std::vector<int>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));

    // Near the bottom of the screen the list opens above the field.
    const HWND low = MakeTop(0, GetSystemMetrics(SM_CYSCREEN) - 40, 300, 40);
    // The parent starts 40 pixels above the screen's bottom edge, too little for a 22-pixel field
    // with a 78-pixel list below it.
    const HWND lowCombo = MakeCombo(CBS_DROPDOWNLIST, {"a"}, 0, 0, low);
    SendMessageA(lowCombo, CB_SHOWDROPDOWN, TRUE, 0);
    GetWindowRect(lowCombo, &field);
    GetWindowRect(DroppedList(), &dropped);
    EXPECT_EQ(dropped.bottom, field.top);
}

// Follows the mouse through picks and cancels. A pick reports CBN_SELCHANGE if the item is a new
// one, then CBN_SELENDOK and CBN_CLOSEUP. A cancel reports CBN_SELENDCANCEL and CBN_CLOSEUP, so a
// parent can tell the two apart before the list is gone.
TEST_F(ComboBoxTest, OpeningPickingAndClosingWithTheMouseReportInOrder)
{
    const HWND combo = MakeCombo(CBS_DROPDOWNLIST, {"apple", "banana", "cherry", "date"});
    Log().seen.clear();
    Click(At(combo, 10, 5));
    EXPECT_EQ(GetFocus(), combo);
    EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    const HWND list = DroppedList();
    ASSERT_NE(list, 0u);
    // The open list holds the mouse capture, so that a click outside it still reaches it and can
    // close it.
    EXPECT_EQ(GetCapture(), list);
    EXPECT_EQ(TakeNotifications(combo), (std::vector<int>{CBN_DROPDOWN}));

    // Hovering moves the highlight only; the click on a row picks it.
    InjectMouseMove(At(list, 10, kRowHeight + 3));
    Pump();
    EXPECT_TRUE(TakeNotifications(combo).empty());
    // Rows are 16 pixels high, so y = 35 lies in row 2, cherry.
    Click(At(list, 10, 2 * kRowHeight + 3));
    EXPECT_EQ(TakeNotifications(combo),
              (std::vector<int>{CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(DroppedList(), 0u);
    EXPECT_EQ(GetCapture(), 0u);

    // Pressing on the field, dragging into the list and letting go on an item picks it too.
    InjectMouseButton(MouseButton::Left, true, At(combo, 10, 5));
    // The press has to be handled here, since the next line looks up the list that it opens.
    Pump();
    InjectMouseMove(At(DroppedList(), 10, 3 * kRowHeight + 3));
    InjectMouseButton(MouseButton::Left, false, At(DroppedList(), 10, 3 * kRowHeight + 3));
    Pump();
    // This gesture does not go through Click, so the clock is moved on by hand to keep the next
    // press from pairing with it.
    AdvanceClock(1000);
    EXPECT_EQ(TakeNotifications(combo), (std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE,
                                                          CBN_SELENDOK, CBN_CLOSEUP}));
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 3);
    SendMessageA(combo, CB_SETCURSEL, 2, 0);

    // Picking the item already selected confirms without a change.
    Click(At(combo, 10, 5));
    Click(At(DroppedList(), 10, 2 * kRowHeight + 3));
    EXPECT_EQ(TakeNotifications(combo),
              (std::vector<int>{CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP}));

    // A click outside the list, or on the field again, closes it and keeps the selection.
    for (const POINT outside : {At(m_parent, 250, 250), At(combo, 10, 5)}) {
        Click(At(combo, 10, 5));
        // Moving the highlight to row 0 first shows that a cancel keeps item 2 and does not take
        // the highlighted row.
        InjectMouseMove(At(DroppedList(), 10, 3));
        Click(outside);
        EXPECT_EQ(TakeNotifications(combo),
                  (std::vector<int>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
        EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
        EXPECT_EQ(DroppedList(), 0u);
    }
}

// Feeds keys one at a time and checks the report, the selection and the dropped state after each.
// Closed, a key that moves the selection reports CBN_SELCHANGE at once. Open, moves stay
// unreported until Return or Alt+Up confirms them, and Escape puts back the selection from before
// the opening.
TEST_F(ComboBoxTest, KeysChangeTheSelectionWhileClosedAndOpenPickAndCancelTheList)
{
    const HWND combo = MakeCombo(CBS_DROPDOWNLIST, {"apple", "banana", "cherry", "date", "egg"});
    SetFocus(combo);
    Log().seen.clear();
    struct Step {
        int key;
        unsigned modifiers;
        std::vector<int> reported;
        LRESULT sel;
        bool dropped;
    };
    // While the list is open CB_GETCURSEL follows the highlight: F4 opens at 2, Down and End go to
    // 3 and 4 unreported, and Return then sends a single CBN_SELCHANGE. Up at item 0 changes
    // nothing and so reports nothing.
    const std::vector<Step> steps = {
        {VK_DOWN, 0, {CBN_SELCHANGE}, 0, false},
        {VK_DOWN, 0, {CBN_SELCHANGE}, 1, false},
        {VK_UP, 0, {CBN_SELCHANGE}, 0, false},
        {VK_UP, 0, {}, 0, false},
        {'C', 0, {CBN_SELCHANGE}, 2, false},
        {kKeyF4, 0, {CBN_DROPDOWN}, 2, true},
        {VK_DOWN, 0, {}, 3, true},
        {VK_END, 0, {}, 4, true},
        {VK_RETURN, 0, {CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}, 4, false},
        {VK_DOWN, kModAlt, {CBN_DROPDOWN}, 4, true},
        {VK_HOME, 0, {}, 0, true},
        {VK_ESCAPE, 0, {CBN_SELENDCANCEL, CBN_CLOSEUP}, 4, false},
        {VK_DOWN, kModAlt, {CBN_DROPDOWN}, 4, true},
        {VK_UP, 0, {}, 3, true},
        {VK_UP, kModAlt, {CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}, 3, false},
        {VK_HOME, 0, {CBN_SELCHANGE}, 0, false},
    };
    for (const Step& s : steps) {
        Key(s.key, s.modifiers);
        EXPECT_EQ(TakeNotifications(combo), s.reported) << "key " << s.key;
        EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), s.sel) << "key " << s.key;
        EXPECT_EQ(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) != 0, s.dropped)
            << "key " << s.key;
    }
    // Closed, Esc and Enter belong to the dialog around the combo box.
    Key(VK_ESCAPE);
    bool parentGotEscape = false;
    // The log is searched for the key arriving at the parent; the closed combo box passes it on
    // instead of using it up.
    for (const Seen& s : Log().seen)
        parentGotEscape |= s.hwnd == m_parent && s.message == WM_KEYDOWN && s.wParam == VK_ESCAPE;
    EXPECT_TRUE(parentGotEscape);
}

// The list is opened with nothing selected and Down highlights a row, so the cancel has to restore
// having no selection, which CB_GETCURSEL answers with CB_ERR.
TEST_F(ComboBoxTest, LosingTheFocusCancelsTheDrop)
{
    const HWND combo = MakeCombo(CBS_DROPDOWNLIST, {"a", "b"});
    SetFocus(combo);
    Key(kKeyF4);
    Key(VK_DOWN);
    Log().seen.clear();
    SetFocus(m_parent);
    EXPECT_EQ(TakeNotifications(combo), (std::vector<int>{CBN_SELENDCANCEL, CBN_CLOSEUP}));
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(GetCapture(), 0u);
}

// Ten rows of 16 pixels need 160, more than the 78-pixel list has, so it gets a scroll bar. The
// bar lies outside the client area, and a click there must scroll without counting as a click
// outside the list, which would cancel.
TEST_F(ComboBoxTest, TheDroppedListScrollsWithItsBarWithoutClosing)
{
    const HWND combo = MakeCombo(CBS_DROPDOWNLIST, {"0", "1", "2", "3", "4", "5", "6", "7", "8",
                                                    "9"});
    Click(At(combo, 10, 5));
    const HWND list = DroppedList();
    ASSERT_NE(list, 0u);
    RECT client{};
    GetClientRect(list, &client);
    EXPECT_EQ(client.right, kWidth - 2 - GetSystemMetrics(SM_CXVSCROLL));
    Log().seen.clear();
    Click(At(list, client.right + 8, client.bottom - 4));  // the bar's down arrow
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 1);
    EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(GetCapture(), list);
    EXPECT_TRUE(TakeNotifications(combo).empty());
    // The first row shown is now item 1.
    Click(At(list, 10, 3));
    // A row becomes an item by adding the top index: row 0 plus 1 is item 1.
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(TakeNotifications(combo),
              (std::vector<int>{CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
}

// A new font resizes the existing window: the field grows from 22 to 30 pixels without a separate
// call. The second half covers WM_GETDLGCODE, by which a dialog learns whether Return belongs to
// the control.
TEST_F(ComboBoxTest, TheFontSizesFieldAndListAndEnterAndEscStayWithAnOpenList)
{
    const HWND combo = MakeCombo(CBS_DROPDOWNLIST, {"a", "b"});
    LOGFONTA big{};
    big.lfHeight = 24;
    const HFONT font = CreateFontIndirectA(&big);
    ASSERT_NE(font, 0u);
    SendMessageA(combo, WM_SETFONT, font, TRUE);
    EXPECT_EQ(static_cast<HFONT>(SendMessageA(combo, WM_GETFONT, 0, 0)), font);
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 24);
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0), 24);
    RECT field{};
    GetWindowRect(combo, &field);
    EXPECT_EQ(field.bottom - field.top, 24 + 6);
    UpdateWindow(combo);

    // WM_GETDLGCODE carries the pending message in lParam. Return is claimed with DLGC_WANTMESSAGE
    // while the list is open, or the dialog would use it for its default button; with no message
    // passed, the answer stays at the base codes.
    MSG enter{combo, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    const LRESULT base = DLGC_WANTARROWS | DLGC_WANTCHARS;
    EXPECT_EQ(SendMessageA(combo, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)),
              base);
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    EXPECT_EQ(SendMessageA(combo, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)),
              base | DLGC_WANTMESSAGE);
    EXPECT_EQ(SendMessageA(combo, WM_GETDLGCODE, 0, 0), base);
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
    // WM_SETFONT hands over no ownership, so the test deletes the font itself, after the window
    // that uses it is gone.
    DestroyWindow(combo);
    EXPECT_TRUE(DeleteObject(font));
}

// Keeps values copied out of a DRAWITEMSTRUCT, whose pointer is good only while its WM_DRAWITEM
// message is being handled.
struct DrawSeen {
    UINT type;
    UINT id;
    UINT item;
    UINT action;
    UINT state;
    HWND control;
    ULONG_PTR data;
};

// The hook answers for the parent and records the requests. The combo box asks for its measures
// while it is being created, so the hook must be in place before MakeCombo. Draw requests come
// with painting, and drawn is cleared between stages to tell one paint from the next.
TEST_F(ComboBoxTest, OwnerDrawnFieldAndItemsAreMeasuredAndDrawnAsTheComboBox)
{
    std::vector<MEASUREITEMSTRUCT> measured;
    std::vector<DrawSeen> drawn;
    Log().hook = [&](HWND, UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
        if (message == WM_MEASUREITEM) {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            measured.push_back(*mis);
            // Index -1 stands for the field and gets 20; the items get 18. The copy was taken
            // first and so holds the values as they arrived.
            mis->itemHeight = mis->itemID == static_cast<UINT>(-1) ? 20 : 18;
            *result = TRUE;
            return true;
        }
        if (message == WM_DRAWITEM) {
            const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            drawn.push_back(DrawSeen{dis->CtlType, dis->CtlID, dis->itemID, dis->itemAction,
                                     dis->itemState, dis->hwndItem, dis->itemData});
            *result = TRUE;
            return true;
        }
        return false;
    };
    const HWND combo = MakeCombo(CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                                 {"a", "b", "c"});
    // Besides the field, a fixed-height list is measured once for its items, under index 0, and
    // not once per item.
    ASSERT_EQ(measured.size(), 2u);
    EXPECT_EQ(measured[0].CtlType, ODT_COMBOBOX);
    EXPECT_EQ(measured[0].CtlID, static_cast<UINT>(kComboId));
    EXPECT_EQ(measured[0].itemID, static_cast<UINT>(-1));
    EXPECT_EQ(measured[1].itemID, 0u);
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 20);
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0), 18);
    RECT field{};
    GetWindowRect(combo, &field);
    EXPECT_EQ(field.bottom - field.top, 26);

    SendMessageA(combo, CB_SETITEMDATA, 1, 555);
    UpdateWindow(combo);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].type, ODT_COMBOBOX);
    EXPECT_EQ(drawn[0].item, static_cast<UINT>(-1));  // nothing selected yet
    EXPECT_EQ(drawn[0].state, ODS_COMBOBOXEDIT);
    EXPECT_EQ(drawn[0].control, combo);
    drawn.clear();

    SendMessageA(combo, CB_SETCURSEL, 1, 0);
    SetFocus(combo);
    // Selecting and focusing both change the field, but they end up in one paint, so one draw
    // request carries both states.
    UpdateWindow(combo);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].item, 1u);
    EXPECT_EQ(drawn[0].state, ODS_COMBOBOXEDIT | ODS_SELECTED | ODS_FOCUS);
    EXPECT_EQ(drawn[0].data, 555u);
    drawn.clear();

    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    UpdateWindow(DroppedList());
    // The list's items, leaving out any repaint of the field.
    auto listItems = [&] {
        std::vector<DrawSeen> out;
        for (const DrawSeen& d : drawn)
            if (!(d.state & ODS_COMBOBOXEDIT))
                out.push_back(d);
        drawn.clear();
        return out;
    };
    const std::vector<DrawSeen> items = listItems();
    ASSERT_EQ(items.size(), 3u);
    for (UINT i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i].type, ODT_COMBOBOX);
        EXPECT_EQ(items[i].id, static_cast<UINT>(kComboId));
        EXPECT_EQ(items[i].item, i);
        EXPECT_EQ(items[i].action, ODA_DRAWENTIRE);
        EXPECT_EQ(items[i].control, combo);
        // The open list shows its caret on the selection.
        EXPECT_EQ(items[i].state, i == 1 ? ODS_SELECTED | ODS_FOCUS : 0u);
    }
    Key(VK_DOWN);
    const std::vector<DrawSeen> moved = listItems();
    // Moving the highlight redraws the row left, then the row entered, and leaves item 0 alone.
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0].item, 1u);
    EXPECT_EQ(moved[0].action, ODA_SELECT);
    EXPECT_EQ(moved[0].state, 0u);
    EXPECT_EQ(moved[1].item, 2u);
    EXPECT_EQ(moved[1].action, ODA_SELECT);
    EXPECT_EQ(moved[1].state, ODS_SELECTED | ODS_FOCUS);
    // The hook refers to local variables, so it must be removed before they go out of scope.
    Log().hook = nullptr;
}


TEST_F(ComboBoxTest, TheFocusedFieldAndTheDroppedRowShowTheSelectionHighlight)
{
    const HWND combo = MakeCombo(CBS_DROPDOWNLIST, {"apple", "banana", "cherry"});
    SendMessageA(combo, CB_SETCURSEL, 1, 0);
    UpdateWindow(combo);
    PngImage png = ShotOf(combo, "unfocused");
    ASSERT_EQ(png.width, kWidth);
    ASSERT_EQ(png.height, kFieldHeight);
    EXPECT_EQ(png.BoundsOf(GetSysColor(COLOR_HIGHLIGHT)).right, 0);

    SetFocus(combo);
    UpdateWindow(combo);
    png = ShotOf(combo, "focused");
    const RECT field = png.BoundsOf(GetSysColor(COLOR_HIGHLIGHT));
    const int button = GetSystemMetrics(SM_CXVSCROLL);
    // The highlight starts 3 pixels in. On the right it stops 2 pixels before the button, which
    // itself stands inside the 1-pixel frame; from top 3 to bottom 19 it is 16 high, one text
    // line.
    EXPECT_EQ(field.left, 3);
    EXPECT_EQ(field.top, 3);
    EXPECT_EQ(field.right, kWidth - 1 - button - 2);
    EXPECT_EQ(field.bottom, kFieldHeight - 3);
    EXPECT_EQ(png.Rgb(0, 10), AsRgb(GetSysColor(COLOR_WINDOWFRAME)));

    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    const HWND list = DroppedList();
    ASSERT_NE(list, 0u);
    UpdateWindow(list);
    png = ShotOf(list, "dropped");
    ASSERT_EQ(png.width, kWidth);
    const RECT row = png.BoundsOf(GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(row.left, 1);
    // Below the 1-pixel border, row 1 covers y from 17 up to 33.
    EXPECT_EQ(row.top, 1 + kRowHeight);
    EXPECT_EQ(row.right, kWidth - 1);
    EXPECT_EQ(row.bottom, 1 + 2 * kRowHeight);
}

// CBN_SELCHANGE is the first of the three messages of a pick, so the combo box is destroyed
// halfway through its own sequence. After sending it, the control must notice that its window is
// gone before it goes on, and the list and the mouse capture must be given up with it.
TEST_F(ComboBoxTest, AParentMayDestroyTheComboBoxFromANotificationWhileItIsDropped)
{
    const HWND combo = MakeCombo(CBS_DROPDOWNLIST, {"a", "b", "c"});
    Log().hook = [&](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT*) {
        if (message == WM_COMMAND && HIWORD(wParam) == CBN_SELCHANGE)
            DestroyWindow(combo);
        return false;
    };
    Click(At(combo, 10, 5));
    const HWND list = DroppedList();
    ASSERT_NE(list, 0u);
    Click(At(list, 10, kRowHeight + 3));
    EXPECT_FALSE(IsWindow(combo));
    EXPECT_FALSE(IsWindow(list));
    EXPECT_EQ(GetCapture(), 0u);
    Log().hook = nullptr;
}

// The edit is a child window that holds the text and the focus, while the list holds the
// selection. Typing changes the text alone; choosing from the list changes both. CBN_EDITCHANGE is
// sent for typing but not for text set by the list or the program.
TEST_F(ComboBoxTest, AnEditableFieldTakesTypingAndFollowsTheSelection)
{
    const HWND combo = MakeCombo(CBS_DROPDOWN, {"one", "two", "three"});
    const HWND edit = GetDlgItem(combo, 1001);
    ASSERT_NE(edit, 0u);
    char name[16] = {};
    GetClassNameA(edit, name, sizeof(name));
    EXPECT_STREQ(name, "EDIT");
    SetFocus(combo);
    EXPECT_EQ(GetFocus(), edit);
    Log().seen.clear();

    Key('T');
    Key('W');
    EXPECT_EQ(TakeNotifications(combo), (std::vector<int>{CBN_EDITCHANGE, CBN_EDITCHANGE}));
    char text[16] = {};
    GetWindowTextA(combo, text, sizeof(text));
    EXPECT_STREQ(text, "tw");
    // The text tw begins the item two, yet typing selects nothing. That is why the next Down goes
    // to item 0 and not past two.
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);

    // The arrows and F4 work the list from the edit; the text follows without an edit change.
    Key(VK_DOWN);
    EXPECT_EQ(TakeNotifications(combo), (std::vector<int>{CBN_SELCHANGE}));
    GetWindowTextA(combo, text, sizeof(text));
    EXPECT_STREQ(text, "one");
    Key(kKeyF4);
    Key(VK_DOWN);
    Key(VK_RETURN);
    EXPECT_EQ(TakeNotifications(combo), (std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE,
                                                          CBN_SELENDOK, CBN_CLOSEUP}));
    GetWindowTextA(combo, text, sizeof(text));
    EXPECT_STREQ(text, "two");
    EXPECT_EQ(GetFocus(), edit);

    // The program's own text is no edit change either.
    EXPECT_TRUE(SetWindowTextA(combo, "typed"));
    GetWindowTextA(edit, text, sizeof(text));
    EXPECT_STREQ(text, "typed");
    EXPECT_TRUE(TakeNotifications(combo).empty());

    // Leaving the field for another window cancels an open list.
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    SetFocus(m_parent);
    EXPECT_EQ(TakeNotifications(combo),
              (std::vector<int>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));

    // A drop-down list has no text of its own to set.
    const HWND fixed = MakeCombo(CBS_DROPDOWNLIST, {"one"});
    EXPECT_FALSE(SetWindowTextA(fixed, "typed"));
    EXPECT_EQ(GetDlgItem(fixed, 1001), 0u);
}

// What a dialog procedure heard from its items.
std::vector<MEASUREITEMSTRUCT>& DialogMeasures()
{
    // Static because a dialog procedure is a plain function and cannot capture a local. The
    // contents outlive a test, so a test must clear them before use.
    static std::vector<MEASUREITEMSTRUCT> seen;
    return seen;
}

INT_PTR MeasuringDialogProc(HWND, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_MEASUREITEM) {
        DialogMeasures().push_back(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
        return TRUE;
    }
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

INT_PTR FruitDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        for (const char* item : {"apple", "banana", "cherry", "date"})
            SendDlgItemMessageA(hwnd, kComboId, CB_ADDSTRING, 0, Text(item));
        SendDlgItemMessageA(hwnd, kComboId, CB_SETCURSEL, 0, 0);
        // The focus is set here, and FALSE tells the dialog manager not to move it to the first
        // control.
        SetFocus(GetDlgItem(hwnd, kComboId));
        return FALSE;
    }
    // A Return or Escape that slipped past an open list would arrive here as IDOK or IDCANCEL and
    // end the dialog.
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(hwnd, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// In a modal dialog, with the list dropped, the arrows move in the list, Return picks and
// closes it and Escape closes it without picking; neither ends the dialog. Closed, Return
// is the dialog's again.
TEST_F(ComboBoxTest, InAModalDialogTheDroppedListTakesArrowsReturnAndEscape)
{
    // Both styles go through the same steps, since with CBS_DROPDOWN the keys go to the child edit
    // and not to the combo box itself.
    for (const DWORD kind : {DWORD{CBS_DROPDOWNLIST}, DWORD{CBS_DROPDOWN}}) {
        SCOPED_TRACE(kind);
        DialogTemplate dialog;
        dialog.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
        dialog.cx = 160;
        dialog.cy = 100;
        dialog.caption = "Fruit";
        dialog.items = {
            {WS_VISIBLE | WS_TABSTOP | kind, kComboId, "COMBOBOX", 5, 5, 80, 60, ""},
            {WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, "BUTTON", 5, 70, 40, 14, "OK"},
            {WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, "BUTTON", 50, 70, 40, 14, "Cancel"},
        };
        struct Step {
            int key;
            unsigned modifiers;
            LRESULT sel;
            bool dropped;
        };
        const Step steps[] = {
            {VK_DOWN, kModAlt, 0, true},
            {VK_DOWN, 0, 1, true},
            {VK_DOWN, 0, 2, true},
            {VK_UP, 0, 1, true},
            {VK_RETURN, 0, 1, false},  // picked, and the dialog goes on
            {kKeyF4, 0, 1, true},
            {VK_DOWN, 0, 2, true},
            {VK_ESCAPE, 0, 1, false},  // back to the one picked before, the dialog goes on
        };
        std::vector<std::string> wrong;
        LRESULT finalSel = -1;
        // Runs in place of the user while the dialog is up. The keys go through
        // PumpDialogMessages, so the dialog gets its chance to act on them as it would in real
        // use; mismatches are gathered as text and checked after the dialog has returned.
        PushModalResponder(ModalKind::Dialog, [&](const ModalCall& call) -> LRESULT {
            const HWND combo = GetDlgItem(call.owner, kComboId);
            PumpDialogMessages();
            for (const Step& step : steps) {
                InjectKey(step.key, true, step.modifiers);
                InjectKey(step.key, false, step.modifiers);
                PumpDialogMessages();
                const LRESULT sel = SendMessageA(combo, CB_GETCURSEL, 0, 0);
                const bool dropped = SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) != 0;
                if (!IsWindowVisible(call.owner) || sel != step.sel || dropped != step.dropped)
                    wrong.push_back("key " + std::to_string(step.key) + ": sel " +
                                    std::to_string(sel) + (dropped ? " dropped" : " closed") +
                                    (IsWindowVisible(call.owner) ? "" : ", the dialog ended"));
            }
            finalSel = SendMessageA(combo, CB_GETCURSEL, 0, 0);
            // With the list closed, Return presses the default button, so the result is IDOK and
            // not 99.
            InjectKey(VK_RETURN, true, 0);
            InjectKey(VK_RETURN, false, 0);
            return 99;  // the Return ends the dialog first
        });
        EXPECT_EQ(DialogBoxIndirectParamA(0, &dialog, m_parent, FruitDialogProc, 0), IDOK);
        EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
        EXPECT_EQ(finalSel, 1);
        EXPECT_EQ(DroppedList(), 0u);
    }
}

// The template's height of 60 dialog units is that of field and list together. The test maps the
// template's rectangle to pixels and compares its height with the span from the top of the field
// to the bottom of the open list.
TEST_F(ComboBoxTest, ADialogsComboBoxTakesItsTemplateHeightAsTheDroppedHeight)
{
    DialogMeasures().clear();
    DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    dialog.cx = 160;
    dialog.cy = 100;
    dialog.caption = "Pick";
    dialog.items = {
        {WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
         kComboId, "COMBOBOX", 5, 5, 80, 60, ""},
        {WS_VISIBLE | WS_TABSTOP | LBS_NOTIFY, 43, "LISTBOX", 5, 30, 80, 40, ""},
    };
    const HWND hDlg = CreateDialogIndirectParamA(0, &dialog, 0, MeasuringDialogProc, 0);
    ASSERT_NE(hDlg, 0u);
    // The owner-drawn combo box asked the dialog for its field and its items.
    ASSERT_EQ(DialogMeasures().size(), 2u);
    EXPECT_EQ(DialogMeasures()[0].CtlID, static_cast<UINT>(kComboId));
    EXPECT_EQ(DialogMeasures()[0].itemID, static_cast<UINT>(-1));
    const HWND combo = GetDlgItem(hDlg, kComboId);
    RECT field{};
    GetWindowRect(combo, &field);
    const int fieldHeight = field.bottom - field.top;
    // The dialog procedure sets no height of its own, so the field is checked against the combo
    // box's own answer plus the 6 pixels around it.
    EXPECT_EQ(fieldHeight, static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT,
                                                         static_cast<WPARAM>(-1), 0)) + 6);
    EXPECT_EQ(SendDlgItemMessageA(hDlg, kComboId, CB_ADDSTRING, 0, Text("x")), 0);
    EXPECT_TRUE(SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0));
    RECT dropped{};
    GetWindowRect(DroppedList(), &dropped);
    RECT asked{5, 5, 85, 65};  // the template's rectangle in dialog units
    ASSERT_TRUE(MapDialogRect(hDlg, &asked));
    EXPECT_EQ(dropped.bottom - field.top, asked.bottom - asked.top);
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_EQ(SendDlgItemMessageA(hDlg, 43, LB_ADDSTRING, 0, Text("y")), 0);
    DestroyWindow(hDlg);
}

}  // namespace
}  // namespace lc::win::testing
