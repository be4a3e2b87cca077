// The list box: item calls, what a user's clicks and keys select and report, the scroll bar in
// its frame, owner drawing, and what it paints.
#include "platform/win/ListControls.h"

#include "platform/win/Controls.h"
#include "platform/win/Fonts.h"
#include "platform/win/ListControlsInternal.h"
#include "platform/win/tests/PngReader.h"
#include "platform/win/tests/WmTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace lc::win::testing {
namespace {

constexpr int kListId = 42;
// The row height of a list that was given no font. Click positions are built from it: row 1 is hit
// at y = 16 + 3 = 19.
constexpr int kRowHeight = 16;

// Only the pointer travels in the LPARAM, so the string must live until SendMessageA returns.
LPARAM Text(const char* s) { return reinterpret_cast<LPARAM>(s); }

class ListBoxTest : public WmTest {
protected:
    void SetUp() override
    {
        // The base sets up first, and the classes must be registered before any "LISTBOX" window
        // is made. A failed assertion here makes gtest skip the test body.
        WmTest::SetUp();
        ASSERT_TRUE(EnsureListControlClasses());
        m_parent = MakeTop(100, 100, 300, 300);
        ASSERT_NE(m_parent, 0u);
    }

    // A list at (10, 10) in the parent, 120 wide and four rows tall.
    HWND MakeList(DWORD style, const std::vector<const char*>& items = {}, int height = 64)
    {
        // For a child window the menu argument carries the control id, which owner-draw messages
        // hand back to the parent. The default height of 64 gives 64 / 16 = 4 rows when there is
        // no border.
        const HWND list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | style, 10, 10,
                                          120, height, m_parent, static_cast<HMENU>(kListId), 0,
                                          nullptr);
        // Items go in one by one through LB_ADDSTRING, so under LBS_SORT they end up in sorted
        // order, not in the order given.
        for (const char* item : items)
            SendMessageA(list, LB_ADDSTRING, 0, Text(item));
        return list;
    }

    std::string ItemText(HWND list, int index)
    {
        // The length is asked for first to size the buffer. A bad index answers a negative value,
        // which must be caught before it is cast to an unsigned size.
        const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, index, 0);
        if (length < 0)
            return "<err>";
        // One extra byte takes the terminating zero that LB_GETTEXT writes; the resize below cuts
        // it off again so the result compares equal to a plain string.
        std::string text(static_cast<std::size_t>(length) + 1, '\0');
        EXPECT_EQ(SendMessageA(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data())),
                  length);
        text.resize(static_cast<std::size_t>(length));
        return text;
    }

    std::vector<std::string> Items(HWND list)
    {
        std::vector<std::string> out;
        // A negative answer runs the loop zero times and gives an empty vector.
        const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
        for (int i = 0; i < count; ++i)
            out.push_back(ItemText(list, i));
        return out;
    }

    HWND m_parent = 0;
};

TEST_F(ListBoxTest, SortedListsInsertInCaseInsensitiveOrderAndInsertStringKeepsItsPlace)
{
    const HWND list = MakeList(LBS_SORT, {"pear", "Apple", "banana", "apple"});
    ASSERT_NE(list, 0u);
    // "Apple" and "apple" are equal when case is ignored, so the one added first stays in front.
    EXPECT_EQ(Items(list), (std::vector<std::string>{"Apple", "apple", "banana", "pear"}));
    EXPECT_EQ(SendMessageA(list, LB_ADDSTRING, 0, Text("Cherry")), 3);
    // LB_INSERTSTRING ignores the sort order even under LBS_SORT: "zebra" goes to the top, and -1
    // appends. With six items already in the list, the appended one gets index 6.
    EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, 0, Text("zebra")), 0);
    EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(-1), Text("aaa")), 6);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"zebra", "Apple", "apple", "banana",
                                                     "Cherry", "pear", "aaa"}));

    const HWND plain = MakeList(0, {"pear", "Apple"});
    EXPECT_EQ(Items(plain), (std::vector<std::string>{"pear", "Apple"}));
}

TEST_F(ListBoxTest, FindsPrefixesAndWholeTextsCaseInsensitivelyWrappingAfterTheStart)
{
    // Item 5 is a double-byte character whose second byte is a capital 'A', then 'x'.
    const HWND list = MakeList(0, {"Alpha", "beta", "Bravo", "gamma", "b", "\x81\x41x"});
    struct Case {
        UINT message;
        int start;
        const char* key;
        LRESULT expected;
    };
    // The start is the item before the first one looked at, and it is itself tried last. From 4,
    // the prefix "b" passes items 5 and 0 and finds "beta" at 1, while the exact "b" goes all the
    // way round and finds item 4 again. The double-byte cases show that case is folded by whole
    // characters: the final 'X' matches 'x', but second bytes 0x41 and 0x61 stay different.
    const Case cases[] = {
        {LB_FINDSTRING, -1, "b", 1},        {LB_FINDSTRING, 1, "b", 2},
        {LB_FINDSTRING, 2, "B", 4},         {LB_FINDSTRING, 4, "b", 1},
        {LB_FINDSTRING, -1, "GAM", 3},      {LB_FINDSTRING, -1, "z", LB_ERR},
        {LB_FINDSTRING, -1, "alphabet", LB_ERR},
        {LB_FINDSTRINGEXACT, -1, "BRAVO", 2}, {LB_FINDSTRINGEXACT, -1, "bra", LB_ERR},
        {LB_FINDSTRINGEXACT, -1, "B", 4},   {LB_FINDSTRINGEXACT, 4, "b", 4},
        {LB_FINDSTRINGEXACT, -1, "\x81\x41X", 5},
        {LB_FINDSTRINGEXACT, -1, "\x81\x61x", LB_ERR},
        {LB_FINDSTRING, -1, "\x81\x61", LB_ERR},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendMessageA(list, c.message, static_cast<WPARAM>(c.start), Text(c.key)),
                  c.expected)
            << c.key << " after " << c.start;
    // A null key is answered with LB_ERR.
    EXPECT_EQ(SendMessageA(list, LB_FINDSTRING, static_cast<WPARAM>(-1), 0), LB_ERR);

    // Selecting by prefix moves the selection but reports nothing.
    EXPECT_EQ(SendMessageA(list, LB_SELECTSTRING, static_cast<WPARAM>(-1), Text("gA")), 3);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3);
    // A prefix that matches nothing leaves the earlier selection, 3, in place.
    EXPECT_EQ(SendMessageA(list, LB_SELECTSTRING, static_cast<WPARAM>(-1), Text("q")), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3);
    EXPECT_TRUE(TakeNotifications(list).empty());
}

TEST_F(ListBoxTest, BadIndexesAnswerLbErrAndChangeNothing)
{
    const HWND list = MakeList(0, {"one", "two", "three"});
    // A selection and an item value are set beforehand so that a refused call that still changed
    // something would show up below.
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    SendMessageA(list, LB_SETITEMDATA, 1, 77);
    char buffer[32] = "untouched";
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    // Each index lies just past what its message accepts. With three items, 3 is the first bad
    // index for most, but LB_INSERTSTRING takes 3 as an append, so its first bad one is 4, and as
    // -1 also appends, -2 is used there. Heights 0 and 256 fall on either side of the range 1 to
    // 255.
    const Case cases[] = {
        {LB_GETTEXT, 3, reinterpret_cast<LPARAM>(buffer)},
        {LB_GETTEXT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(buffer)},
        {LB_GETTEXT, 0, 0},
        {LB_GETTEXTLEN, 3, 0},
        {LB_DELETESTRING, 3, 0},
        {LB_DELETESTRING, static_cast<WPARAM>(-2), 0},
        {LB_INSERTSTRING, 4, Text("x")},
        {LB_INSERTSTRING, static_cast<WPARAM>(-2), Text("x")},
        {LB_ADDSTRING, 0, 0},
        {LB_SETCURSEL, 3, 0},
        {LB_GETITEMDATA, 3, 0},
        {LB_SETITEMDATA, 3, 5},
        {LB_SETTOPINDEX, 3, 0},
        {LB_SETITEMHEIGHT, 0, 0},
        {LB_SETITEMHEIGHT, 0, 256},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendMessageA(list, c.message, c.wParam, c.lParam), LB_ERR)
            << "message " << std::hex << c.message << " wParam " << c.wParam;
    // The refused LB_GETTEXT calls must not have written even a terminating zero into the buffer.
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(Items(list), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 1, 0), 77);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0), kRowHeight);
}

TEST_F(ListBoxTest, DeletingAndInsertingKeepTheSelectionOnItsItem)
{
    const HWND list = MakeList(0, {"a", "b", "c", "d"});
    SendMessageA(list, LB_SETCURSEL, 2, 0);
    SendMessageA(list, LB_SETITEMDATA, 2, 0xC0FFEE);
    // LB_DELETESTRING answers the number of items left. Removing item 0 shifts "c" from 2 to 1 and
    // the insertion moves it back to 2; the selection and the item data travel with it.
    EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 0, 0), 3);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
    SendMessageA(list, LB_INSERTSTRING, 0, Text("z"));
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 2, 0), 0xC0FFEE);
    // Deleting the selected item itself leaves no selection; it does not pass to a neighbour.
    EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 2, 0), 3);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
    // -1 clears the selection and answers LB_ERR though nothing went wrong.
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
    // Something is selected before the reset, so the LB_ERR below proves that the reset cleared
    // it.
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_FINDSTRING, static_cast<WPARAM>(-1), Text("")), LB_ERR);
}

TEST_F(ListBoxTest, AFullListAnswersLbErrSpace)
{
    const HWND list = MakeList(0);
    // Each addition is appended, so its answer equals the loop counter. ASSERT_EQ stops at the
    // first failure instead of reporting thousands.
    for (int i = 0; i < 32767; ++i)
        ASSERT_EQ(SendMessageA(list, LB_ADDSTRING, 0, Text("x")), i);
    EXPECT_EQ(SendMessageA(list, LB_ADDSTRING, 0, Text("y")), LB_ERRSPACE);
    // Index 0 is valid here, so the answer is about space and differs from the LB_ERR of a bad
    // index.
    EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, 0, Text("y")), LB_ERRSPACE);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 32767);
}

TEST_F(ListBoxTest, ClicksKeysAndDoubleClicksReportInTheOrderTheUserMadeThem)
{
    const HWND list = MakeList(LBS_NOTIFY, {"a", "b", "c", "d"});
    // Whatever was recorded while the window was made is dropped, so that only the user's input is
    // seen from here on.
    Pump();
    Log().seen.clear();

    InjectClick(At(list, 5, kRowHeight + 3));  // row 1
    Pump();
    EXPECT_EQ(GetFocus(), list);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
    // TakeNotifications also empties the record, which is why the next check can expect an empty
    // list.
    EXPECT_EQ(TakeNotifications(list), (std::vector<int>{LBN_SELCHANGE}));

    // The same item again changes nothing, so nothing is reported.
    AdvanceClock(1000);
    // The clock was moved on first; otherwise this click could pair with the last one on the same
    // spot and count as a double click.
    InjectClick(At(list, 5, kRowHeight + 3));
    Pump();
    EXPECT_TRUE(TakeNotifications(list).empty());

    // The key reaches the list because the click above gave it the focus.
    Key(VK_DOWN);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(TakeNotifications(list), (std::vector<int>{LBN_SELCHANGE}));

    AdvanceClock(1000);
    // No time passes between the two clicks, so the second is a double click. The first one
    // already moved the selection, so LBN_SELCHANGE comes once and before LBN_DBLCLK.
    InjectClick(At(list, 5, 3 * kRowHeight + 3));  // row 3, twice
    InjectClick(At(list, 5, 3 * kRowHeight + 3));
    Pump();
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(TakeNotifications(list), (std::vector<int>{LBN_SELCHANGE, LBN_DBLCLK}));

    // Below the last item nothing is hit.
    AdvanceClock(1000);
    DestroyWindow(list);
    // One item fills y 0 to 15, and the click at 3 * 16 + 3 = 51 lands in the empty part.
    const HWND roomy = MakeList(LBS_NOTIFY, {"a"});
    InjectClick(At(roomy, 5, 3 * kRowHeight + 3));
    Pump();
    EXPECT_EQ(SendMessageA(roomy, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_TRUE(TakeNotifications(roomy).empty());
}

TEST_F(ListBoxTest, WithoutLbsNotifyTheUserSelectsSilently)
{
    const HWND list = MakeList(0, {"a", "b", "c"});
    Log().seen.clear();
    InjectClick(At(list, 5, kRowHeight + 3));
    Pump();
    Key(VK_DOWN);
    // The click selects 1 and the key moves on to 2, so the selection works as usual and just the
    // reports are absent.
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(TakeNotifications(list).empty());
}

TEST_F(ListBoxTest, DraggingWithTheButtonDownReportsOnceOnRelease)
{
    const HWND list = MakeList(LBS_NOTIFY, {"a", "b", "c", "d"});
    Log().seen.clear();
    InjectMouseButton(MouseButton::Left, true, At(list, 5, 3));
    InjectMouseMove(At(list, 5, kRowHeight + 3));
    InjectMouseMove(At(list, 5, 2 * kRowHeight + 3));
    Pump();
    // The selection follows the mouse while the button is down, but the report waits for the
    // release. However many rows are crossed, the parent hears once.
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(TakeNotifications(list).empty());
    InjectMouseButton(MouseButton::Left, false, At(list, 5, 2 * kRowHeight + 3));
    Pump();
    EXPECT_EQ(TakeNotifications(list), (std::vector<int>{LBN_SELCHANGE}));
    // The list captures the mouse during a drag and must let go of it on release, or later input
    // would still go to it.
    EXPECT_EQ(GetCapture(), 0u);

    // Dragged past the bottom, each move brings the next hidden row in; past the top, back.
    DestroyWindow(list);
    const HWND longList = MakeList(LBS_NOTIFY, {"0", "1", "2", "3", "4", "5", "6"});
    AdvanceClock(1000);
    InjectMouseButton(MouseButton::Left, true, At(longList, 5, 3));
    // Both moves are below the 64-pixel client. The first selects row 4 and makes 1 the top row;
    // the second selects row 5 and makes 2 the top row.
    InjectMouseMove(At(longList, 5, 100));
    InjectMouseMove(At(longList, 5, 101));
    Pump();
    EXPECT_EQ(SendMessageA(longList, LB_GETCURSEL, 0, 0), 5);
    EXPECT_EQ(SendMessageA(longList, LB_GETTOPINDEX, 0, 0), 2);
    InjectMouseMove(At(longList, 5, -10));
    Pump();
    // One move above the client selects the row just over the old top: 2 - 1 = 1, which becomes
    // the new top.
    EXPECT_EQ(SendMessageA(longList, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageA(longList, LB_GETTOPINDEX, 0, 0), 1);
    InjectMouseButton(MouseButton::Left, false, At(longList, 5, -10));
    Pump();
    EXPECT_EQ(TakeNotifications(longList), (std::vector<int>{LBN_SELCHANGE}));
}

TEST_F(ListBoxTest, KeysMoveTheSelectionAndLettersJumpToTheNextItemStartingWithThem)
{
    const HWND list = MakeList(LBS_NOTIFY, {"apple", "Banana", "berry", "cherry", "blue", "date",
                                            "egg", "fig"});
    // Keys go to the focused window, and no click has given this list the focus.
    SetFocus(list);
    struct Step {
        int key;
        LRESULT expected;
    };
    // Four rows show: a page moves three.
    const Step steps[] = {
        {VK_DOWN, 0}, {VK_UP, 0},   {VK_NEXT, 3}, {VK_NEXT, 6}, {VK_NEXT, 7},
        {VK_PRIOR, 4}, {VK_HOME, 0}, {VK_END, 7}, {VK_DOWN, 7}, {'B', 1},
        {'B', 2},     {'B', 4},     {'B', 1},     {'F', 7},     {'Q', 7},
    };
    // Each step starts from the selection the last one left. Down selects 0 when nothing is
    // selected yet. Paging goes 0, 3, 6 and then stops at the last item, 7. 'B' from 7 wraps to
    // "Banana" at 1, then visits 2 and 4 and wraps to 1 again. 'Q' starts no item, so the
    // selection stays.
    for (const Step& s : steps) {
        Key(s.key);
        EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), s.expected) << "key " << s.key;
    }
    // The selection stays in view.
    Key(VK_END);
    // With eight items and four rows showing, the last item is in view when the top is 8 - 4 = 4.
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 4);
    Key(VK_HOME);
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0);
}

TEST_F(ListBoxTest, TheFrameBarShowsWhileItemsOverflowAndScrollsTheItems)
{
    const HWND list = MakeList(WS_VSCROLL, {"0", "1", "2"});
    ASSERT_NE(list, 0u);
    // The bar was asked for, but three items fit in four rows, so the list takes the style bit off
    // and keeps the full client width.
    EXPECT_EQ(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL, 0);
    RECT client{};
    GetClientRect(list, &client);
    EXPECT_EQ(client.right, 120);

    for (const char* item : {"3", "4", "5", "6", "7", "8", "9"})
        SendMessageA(list, LB_ADDSTRING, 0, Text(item));
    EXPECT_NE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL, 0);
    GetClientRect(list, &client);
    // The bar lies in the frame, so the client area gets narrower by its width while the window
    // keeps its size.
    EXPECT_EQ(client.right, 120 - GetSystemMetrics(SM_CXVSCROLL));
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &info));
    EXPECT_EQ(info.nMin, 0);
    // The range counts item indexes, 0 to 9 for ten items, and the page is the number of rows
    // showing.
    EXPECT_EQ(info.nMax, 9);
    EXPECT_EQ(info.nPage, 4u);

    // The down arrow at the bottom of the bar scrolls one row.
    const int barX = client.right + 8;
    // This x is past the client's right edge, so the click lands on the bar in the frame and not
    // on a row.
    InjectClick(At(list, barX, client.bottom - 4));
    Pump();
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 1);
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 1);
    // Below the thumb is the next page.
    InjectClick(At(list, barX, client.bottom - 20));
    Pump();
    // A page is the four rows showing: 1 + 4 = 5.
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 5);
    // Dragging the thumb to the top scrolls back to the first row.
    SCROLLINFO now{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    // The scroll state is read again because the thumb's place depends on the current top index,
    // which the two clicks changed.
    GetScrollInfo(list, SB_VERT, &now);
    const RECT bar{client.right, 0, client.right + 16, client.bottom};
    // The thumb's rectangle comes from the list controls' own calculation, so the press lands on
    // the thumb and not on the track beside it.
    const RECT thumb = listctl::BarThumbRect(bar, listctl::Axis::Vertical, now);
    const int thumbY = (thumb.top + thumb.bottom) / 2;
    InjectMouseButton(MouseButton::Left, true, At(list, barX, thumbY));
    InjectMouseMove(At(list, barX, thumbY - 200));
    Pump();
    // The list scrolls during the drag, before the button is released, and a thumb pulled far
    // above the bar stops at row 0.
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0);
    InjectMouseButton(MouseButton::Left, false, At(list, barX, thumbY - 200));
    Pump();
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 0);
    EXPECT_EQ(GetCapture(), 0u);

    // Emptied, the bar goes.
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL, 0);
}

TEST_F(ListBoxTest, TopIndexIsKeptWithinTheItems)
{
    const HWND list = MakeList(0, {"0", "1", "2", "3", "4", "5"});
    EXPECT_EQ(SendMessageA(list, LB_SETTOPINDEX, 1, 0), LB_OKAY);
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 1);
    // Four rows show: the last top that still fills them is 2.
    EXPECT_EQ(SendMessageA(list, LB_SETTOPINDEX, 5, 0), LB_OKAY);
    // Six items less four rows gives 2. The request for 5 is cut down to that and still answers
    // LB_OKAY.
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 2);
    // Item 5 goes first, since deleting 4 first would leave no item 5. The four items left fit
    // exactly, so the top falls back to 0.
    SendMessageA(list, LB_DELETESTRING, 5, 0);
    SendMessageA(list, LB_DELETESTRING, 4, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0);
    EXPECT_EQ(SendMessageA(list, LB_SETITEMHEIGHT, 0, 32), LB_OKAY);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0), 32);
    SendMessageA(list, LB_SETCURSEL, 3, 0);
    // At 32 pixels only two rows show, so bringing item 3 into view makes 2 the top.
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 2);
}

// What the owner was asked to measure and draw, copied while the structures were valid.
struct DrawSeen {
    UINT type;
    UINT id;
    UINT item;
    UINT action;
    UINT state;
    HWND control;
    RECT rect;
    ULONG_PTR data;
};

TEST_F(ListBoxTest, OwnerDrawnItemsAreMeasuredOnceAndDrawnWithTheirActionsAndStates)
{
    std::vector<MEASUREITEMSTRUCT> measured;
    std::vector<DrawSeen> drawn;
    // The hook must be in place before MakeList, because WM_MEASUREITEM arrives while the list is
    // being created. Returning true means the message was handled and *result is the answer; false
    // leaves it to the usual handling.
    Log().hook = [&](HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        if (message == WM_MEASUREITEM) {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            EXPECT_EQ(wParam, static_cast<WPARAM>(kListId));
            // The copy is taken before the height is overwritten, so it keeps the 16 the list
            // proposed.
            measured.push_back(*mis);
            mis->itemHeight = 20;
            *result = TRUE;
            return true;
        }
        if (message == WM_DRAWITEM) {
            const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            EXPECT_NE(dis->hDC, 0u);
            drawn.push_back(DrawSeen{dis->CtlType, dis->CtlID, dis->itemID, dis->itemAction,
                                     dis->itemState, dis->hwndItem, dis->rcItem, dis->itemData});
            *result = TRUE;
            return true;
        }
        return false;
    };
    const HWND list = MakeList(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, {"a", "b", "c", "d"}, 70);
    // One measurement serves all rows of a fixed-height list, although four items were added.
    ASSERT_EQ(measured.size(), 1u);
    EXPECT_EQ(measured[0].CtlType, ODT_LISTBOX);
    EXPECT_EQ(measured[0].CtlID, static_cast<UINT>(kListId));
    EXPECT_EQ(measured[0].itemHeight, static_cast<UINT>(kRowHeight));
    EXPECT_EQ(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0), 20);
    SendMessageA(list, LB_SETITEMDATA, 1, 1001);

    // The list paints within this call, so the draw requests are recorded without a Pump.
    UpdateWindow(list);
    // Three rows show in 70 pixels; the fourth item is cut but drawn.
    ASSERT_EQ(drawn.size(), 4u);
    for (UINT i = 0; i < 4; ++i) {
        EXPECT_EQ(drawn[i].type, ODT_LISTBOX);
        EXPECT_EQ(drawn[i].id, static_cast<UINT>(kListId));
        EXPECT_EQ(drawn[i].item, i);
        EXPECT_EQ(drawn[i].action, ODA_DRAWENTIRE);
        EXPECT_EQ(drawn[i].state, 0u);
        EXPECT_EQ(drawn[i].control, list);
        // Rectangles are whole rows and are not cut to the client: the fourth spans 60 to 80
        // although the client ends at 70.
        EXPECT_EQ(drawn[i].rect.top, static_cast<LONG>(i * 20));
        EXPECT_EQ(drawn[i].rect.bottom, static_cast<LONG>(i * 20 + 20));
    }
    EXPECT_EQ(drawn[1].data, 1001u);

    struct Expect {
        UINT item;
        UINT action;
        UINT state;
    };
    // Each check clears the record at its end, so the next one sees just the draws made in
    // between. A failed ASSERT_EQ leaves only the lambda, and the record is then not cleared.
    auto check = [&](const std::vector<Expect>& expected) {
        ASSERT_EQ(drawn.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(drawn[i].item, expected[i].item) << i;
            EXPECT_EQ(drawn[i].action, expected[i].action) << i;
            EXPECT_EQ(drawn[i].state, expected[i].state) << i;
        }
        drawn.clear();
    };
    drawn.clear();
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    // The row is drawn inside the LB_SETCURSEL call, with no UpdateWindow. The list lacks the
    // focus, so ODS_FOCUS is not set.
    check({{1, ODA_SELECT, ODS_SELECTED}});
    SendMessageA(list, LB_SETCURSEL, 2, 0);
    // The row that loses the selection is drawn before the one that gains it.
    check({{1, ODA_SELECT, 0}, {2, ODA_SELECT, ODS_SELECTED}});
    SetFocus(list);
    // A focus change redraws just the selected row, with ODA_FOCUS as the action; the state still
    // says that the row is selected.
    check({{2, ODA_FOCUS, ODS_SELECTED | ODS_FOCUS}});
    Key(VK_UP);
    check({{2, ODA_SELECT, 0}, {1, ODA_SELECT, ODS_SELECTED | ODS_FOCUS}});
    SetFocus(m_parent);
    check({{1, ODA_FOCUS, ODS_SELECTED}});
}

TEST_F(ListBoxTest, OwnerDrawnItemsWithoutStringsKeepTheValueGiven)
{
    // Without LBS_HASSTRINGS the LPARAM is a value to store and not a pointer to text, so plain
    // numbers can be passed.
    const HWND list = MakeList(LBS_OWNERDRAWFIXED | LBS_SORT);
    EXPECT_EQ(SendMessageA(list, LB_ADDSTRING, 0, 30), 0);
    // 10 goes in after 30 despite LBS_SORT: the list does not order the values by their size.
    EXPECT_EQ(SendMessageA(list, LB_ADDSTRING, 0, 10), 1);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 1, 0), 10);
    EXPECT_EQ(SendMessageA(list, LB_FINDSTRING, static_cast<WPARAM>(-1), 10), 1);
    ULONG_PTR value = 0;
    // LB_GETTEXT copies the stored value itself, so the buffer must hold a ULONG_PTR, and the
    // answer is its size in bytes.
    EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(&value)),
              static_cast<LRESULT>(sizeof(value)));
    EXPECT_EQ(value, 30u);
}

TEST_F(ListBoxTest, RowsFollowTheFontGivenAndTheDialogHearsWhatKeysTheListWants)
{
    const HWND list = MakeList(WS_VSCROLL, {"0", "1", "2", "3"}, 64);
    // Four rows of 16 fill the 64 pixels exactly, which does not count as overflow.
    EXPECT_EQ(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL, 0);
    LOGFONTA big{};
    big.lfHeight = 32;  // a 32-pixel cell
    const HFONT font = CreateFontIndirectA(&big);
    ASSERT_NE(font, 0u);
    // The new font raises the row height to 32, so 64 / 32 = 2 of the four rows fit, and the list
    // must work out its bar again.
    SendMessageA(list, WM_SETFONT, font, TRUE);
    EXPECT_EQ(static_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0)), font);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0), 32);
    // Two rows show now: the bar comes.
    EXPECT_NE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL, 0);
    UpdateWindow(list);
    EXPECT_EQ(SendMessageA(list, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTCHARS);
    // The list goes before the font it was using, and the font remains the test's to delete.
    DestroyWindow(list);
    EXPECT_TRUE(DeleteObject(font));
}

TEST_F(ListBoxTest, TheSelectedRowIsPaintedInTheHighlightColourOnTheParentsBrush)
{
    const HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    // The parent's answer to WM_CTLCOLORLISTBOX is the brush that the list paints its background
    // with.
    Log().hook = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
        if (message != WM_CTLCOLORLISTBOX)
            return false;
        *result = static_cast<LRESULT>(yellow);
        return true;
    };
    const HWND list = MakeList(WS_BORDER, {"a", "b", "c"});
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    UpdateWindow(list);

    const PngImage png = ShotOf(list, "selected");
    ASSERT_EQ(png.width, 120);
    ASSERT_EQ(png.height, 64);
    // Row 1 inside the one-pixel border, the whole client width.
    const RECT box = png.BoundsOf(GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.top, 1 + kRowHeight);
    // The right and bottom edges are exclusive: 120 less the one-pixel border is 119, and row 1
    // ends at 1 + 32 = 33.
    EXPECT_EQ(box.right, 119);
    EXPECT_EQ(box.bottom, 1 + 2 * kRowHeight);
    // The first pixel is in row 0, well right of the text. The second is below the three rows,
    // which end at 1 + 48 = 49, so the empty part is filled too. The third is on the left border.
    EXPECT_EQ(png.Rgb(110, 5), 0xFFFF00u);
    EXPECT_EQ(png.Rgb(5, 60), 0xFFFF00u);
    EXPECT_EQ(png.Rgb(0, 30), AsRgb(GetSysColor(COLOR_WINDOWFRAME)));
    DestroyWindow(list);
    // The hook hands out the brush, so it is removed before the brush is deleted.
    Log().hook = nullptr;
    EXPECT_TRUE(DeleteObject(yellow));
}

TEST_F(ListBoxTest, AParentMayDestroyTheListFromItsNotification)
{
    const HWND list = MakeList(LBS_NOTIFY, {"a", "b"});
    // The list is destroyed while it is still inside its own mouse handling, waiting for the
    // parent to return from WM_COMMAND. Code that runs in the list after a notification must
    // therefore allow for the window being gone.
    Log().hook = [&](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT*) {
        if (message == WM_COMMAND && HIWORD(wParam) == LBN_SELCHANGE)
            DestroyWindow(list);
        return false;
    };
    InjectClick(At(list, 5, kRowHeight + 3));
    Pump();
    EXPECT_FALSE(IsWindow(list));
    // The mouse must not stay captured by a window that no longer exists.
    EXPECT_EQ(GetCapture(), 0u);
}

}  // namespace
}  // namespace lc::win::testing
