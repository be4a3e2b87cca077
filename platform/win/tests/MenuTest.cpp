/*
 * Exercises menus on their own, as a window's bar and as tracked pop-ups, from editing items to
 * the message that a choice produces. A menu owns the sub-menus hung in it: lookups by command
 * search down into them, lookups by position stay in the menu given, and destroying the parent
 * destroys them. A destroyed handle is stale, and calls refuse it with kNoMenuItem, -1, 0 or
 * FALSE. Tracking first sends the initialising messages, then asks a queued responder for the
 * choice, and ModalLog() says why a choice or a call came to nothing.
 */
#include "platform/win/Menu.h"

#include "platform/win/ModalResponder.h"
#include "platform/win/tests/WmTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace lc::win::testing {
namespace {

// Ids starting at 101 sit in the Edit menu itself and those from 201 in its View sub-menu, so a
// lookup of 201 or 202 from Edit succeeds only by searching downwards.
constexpr UINT kCut = 101;
constexpr UINT kCopy = 102;
constexpr UINT kPaste = 103;
constexpr UINT kRulers = 201;
constexpr UINT kGrid = 202;

class MenuTest : public WmTest {
protected:
    // Edit (Cut, Copy, separator, Paste, View > (Rulers, Grid)).
    static HMENU MakeEditMenu(HMENU* view = nullptr)
    {
        HMENU edit = CreatePopupMenu();
        HMENU sub = CreatePopupMenu();
        // EXPECT and not ASSERT, because googletest's ASSERT macros work only in functions
        // returning void.
        EXPECT_TRUE(AppendMenuA(edit, MF_STRING, kCut, "Cu&t"));
        EXPECT_TRUE(AppendMenuA(edit, MF_STRING, kCopy, "&Copy"));
        // The separator takes a position of its own, which puts Paste at 3 and View at 4.
        EXPECT_TRUE(AppendMenuA(edit, MF_SEPARATOR, 0, nullptr));
        EXPECT_TRUE(AppendMenuA(edit, MF_STRING, kPaste, "&Paste"));
        EXPECT_TRUE(AppendMenuA(sub, MF_STRING, kRulers, "&Rulers"));
        EXPECT_TRUE(AppendMenuA(sub, MF_STRING | MF_CHECKED, kGrid, "&Grid"));
        // From here on edit owns sub: destroying edit destroys it too, so a caller that asks for
        // `view` must not destroy it separately.
        EXPECT_TRUE(AppendMenuA(edit, MF_POPUP, sub, "&View"));
        if (view)
            *view = sub;
        return edit;
    }

    static std::string TextOf(HMENU menu, UINT item, UINT flags)
    {
        char buffer[64] = {};
        GetMenuStringA(menu, item, buffer, sizeof buffer, flags);
        return buffer;
    }
};

TEST_F(MenuTest, ItemsAreFoundByCommandInSubMenusAndByPosition)
{
    HMENU view = 0;
    HMENU edit = MakeEditMenu(&view);
    EXPECT_EQ(GetMenuItemCount(edit), 5);
    EXPECT_EQ(GetMenuItemID(edit, 0), kCut);
    EXPECT_EQ(GetMenuItemID(edit, 4), kNoMenuItem);  // the pop-up item
    EXPECT_EQ(GetSubMenu(edit, 4), view);
    EXPECT_EQ(GetSubMenu(edit, 0), 0u);
    EXPECT_EQ(TextOf(edit, kGrid, MF_BYCOMMAND), "&Grid");
    EXPECT_EQ(TextOf(edit, 4, MF_BYPOSITION), "&View");
    // Without a buffer the call answers the text's length. "&Paste" counts 6, ampersand included.
    EXPECT_EQ(GetMenuStringA(edit, kPaste, nullptr, 0, MF_BYCOMMAND), 6);
    EXPECT_EQ(GetMenuStringA(edit, 2, nullptr, 0, MF_BYPOSITION), 0);  // separator
    EXPECT_EQ(GetMenuState(edit, kGrid, MF_BYCOMMAND), MF_CHECKED);
    // For a pop-up item the state packs the sub-menu's item count above the low byte: View holds 2
    // items, so 0x200 together with MF_POPUP, 0x10, makes 0x210.
    EXPECT_EQ(GetMenuState(edit, 4, MF_BYPOSITION), (2u << 8) | MF_POPUP);
    EXPECT_EQ(GetMenuState(edit, 999, MF_BYCOMMAND), kNoMenuItem);
    // Five items take positions 0 to 4, so 5 is the first one past the end.
    EXPECT_EQ(GetMenuState(edit, 5, MF_BYPOSITION), kNoMenuItem);

    char small[4];
    // Four bytes hold three characters and the terminator; the answer counts the characters
    // copied, not the full length of 6.
    EXPECT_EQ(GetMenuStringA(edit, kPaste, small, sizeof small, MF_BYCOMMAND), 3);
    EXPECT_STREQ(small, "&Pa");
}

TEST_F(MenuTest, EnableAndCheckAnswerThePreviousState)
{
    HMENU edit = MakeEditMenu();
    // The answer is the state before the call. MF_ENABLED is 0, a valid previous state, so a
    // missing item has to be reported as kNoMenuItem instead.
    EXPECT_EQ(EnableMenuItem(edit, kCopy, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(EnableMenuItem(edit, kCopy, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    // MF_DISABLED and MF_GRAYED are separate states, and the next line expects back exactly the
    // one that was set.
    EXPECT_EQ(EnableMenuItem(edit, 0, MF_BYPOSITION | MF_DISABLED), MF_ENABLED);
    EXPECT_EQ(GetMenuState(edit, kCut, MF_BYCOMMAND), MF_DISABLED);
    EXPECT_EQ(CheckMenuItem(edit, kGrid, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
    // Unchecking twice shows that the first call really stored the change.
    EXPECT_EQ(CheckMenuItem(edit, kGrid, MF_BYCOMMAND | MF_UNCHECKED), MF_UNCHECKED);
    EXPECT_EQ(CheckMenuItem(edit, 999, MF_BYCOMMAND | MF_CHECKED), kNoMenuItem);
    EXPECT_EQ(EnableMenuItem(edit, 9, MF_BYPOSITION | MF_GRAYED), kNoMenuItem);
}

TEST_F(MenuTest, InsertModifyRemoveAndDelete)
{
    HMENU view = 0;
    HMENU edit = MakeEditMenu(&view);
    // By command, the new item goes in front of the one named: 104 takes position 3 and Paste
    // moves to 4.
    ASSERT_TRUE(InsertMenuA(edit, kPaste, MF_BYCOMMAND | MF_STRING, 104, "Paste &Special"));
    EXPECT_EQ(GetMenuItemID(edit, 3), 104u);
    ASSERT_TRUE(InsertMenuA(edit, 0, MF_BYPOSITION | MF_STRING, 100, "&Undo"));
    // Position 0xFFFFFFFF, which is -1 as a UINT, means the end of the menu.
    ASSERT_TRUE(InsertMenuA(edit, 0xFFFFFFFFu, MF_BYPOSITION | MF_STRING, 105, "Last"));
    EXPECT_EQ(GetMenuItemID(edit, 0), 100u);
    EXPECT_EQ(GetMenuItemID(edit, GetMenuItemCount(edit) - 1), 105u);
    // By command into the sub-menu that holds the command.
    ASSERT_TRUE(InsertMenuA(edit, kGrid, MF_BYCOMMAND | MF_STRING, 203, "&Guides"));
    // View held Rulers and Grid; the item inserted before Grid takes position 1 and Grid moves to
    // 2.
    EXPECT_EQ(GetMenuItemID(view, 1), 203u);
    EXPECT_FALSE(InsertMenuA(edit, 999, MF_BYCOMMAND | MF_STRING, 1, "x"));

    // One call replaces state, id and text together, so the item answers to 110 afterwards and
    // kCut is no longer found.
    ASSERT_TRUE(ModifyMenuA(edit, kCut, MF_BYCOMMAND | MF_STRING | MF_GRAYED, 110, "Cut All"));
    EXPECT_EQ(TextOf(edit, 110, MF_BYCOMMAND), "Cut All");
    EXPECT_EQ(GetMenuState(edit, 110, MF_BYCOMMAND), MF_GRAYED);
    EXPECT_EQ(GetMenuState(edit, kCut, MF_BYCOMMAND), kNoMenuItem);

    const HBITMAP bitmap = 0x1234;
    // With MF_BITMAP the last argument carries a bitmap handle in place of a text pointer, hence
    // the cast; the handle here is an arbitrary number.
    ASSERT_TRUE(AppendMenuA(edit, MF_BITMAP, 120, reinterpret_cast<const char*>(UINT_PTR{bitmap})));
    EXPECT_EQ(GetMenuState(edit, 120, MF_BYCOMMAND), MF_BITMAP);

    const int count = GetMenuItemCount(edit);
    ASSERT_TRUE(RemoveMenu(edit, 104, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemCount(edit), count - 1);
    EXPECT_FALSE(RemoveMenu(edit, 104, MF_BYCOMMAND));

    // RemoveMenu keeps the sub-menu alive; DeleteMenu destroys it.
    HMENU sub = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(sub, MF_STRING, 301, "a"));
    ASSERT_TRUE(AppendMenuA(edit, MF_POPUP, sub, "Sub"));
    // Sub was appended just before, so the last position is its item.
    ASSERT_TRUE(RemoveMenu(edit, static_cast<UINT>(GetMenuItemCount(edit) - 1), MF_BYPOSITION));
    EXPECT_EQ(GetMenuItemCount(sub), 1);
    // By now the order is Undo, Cut All, Copy, separator, Paste, View, Last and the bitmap: 104
    // and Sub are gone again, which leaves View at 5.
    const int viewAt = 5;
    ASSERT_EQ(GetSubMenu(edit, viewAt), view);
    ASSERT_TRUE(DeleteMenu(edit, viewAt, MF_BYPOSITION));
    // A count of -1 marks a handle that is no longer a menu, as opposed to 0 for an empty one.
    EXPECT_EQ(GetMenuItemCount(view), -1);
}

TEST_F(MenuTest, ModifyingAPopUpItemDestroysTheOldSubMenu)
{
    HMENU view = 0;
    HMENU edit = MakeEditMenu(&view);
    // The item stops being a pop-up, so nothing would own View any longer; it is destroyed with
    // the change instead of being left behind.
    ASSERT_TRUE(ModifyMenuA(edit, 4, MF_BYPOSITION | MF_STRING, 130, "Plain"));
    EXPECT_EQ(GetMenuItemCount(view), -1);
    EXPECT_EQ(GetMenuItemID(edit, 4), 130u);
}

TEST_F(MenuTest, StaleMenusAndCyclesAreRefused)
{
    HMENU view = 0;
    HMENU edit = MakeEditMenu(&view);
    // A menu may not become its own descendant.
    EXPECT_FALSE(AppendMenuA(view, MF_POPUP, edit, "loop"));
    // The shortest cycle. Command lookups go down through sub-menus, so a menu inside itself would
    // give them no end.
    EXPECT_FALSE(AppendMenuA(edit, MF_POPUP, edit, "self"));
    EXPECT_FALSE(AppendMenuA(edit, MF_POPUP, 0x77777, "unknown"));
    EXPECT_EQ(GetMenuItemCount(view), 2);
    // A sub-menu hangs under one item only; a modify may keep it.
    HMENU other = CreatePopupMenu();
    // View already hangs under edit. With a second parent, destroying one of them would leave the
    // other holding a dead sub-menu.
    EXPECT_FALSE(AppendMenuA(other, MF_POPUP, view, "again"));
    // Here the modify names the sub-menu that the item already has, so it must not be destroyed as
    // a replaced one would be.
    EXPECT_TRUE(ModifyMenuA(edit, 4, MF_BYPOSITION | MF_POPUP, view, "&View Again"));
    EXPECT_EQ(GetSubMenu(edit, 4), view);
    EXPECT_EQ(GetMenuItemCount(view), 2);
    EXPECT_EQ(GetMenuItemCount(edit), 5);

    ASSERT_TRUE(DestroyMenu(edit));
    EXPECT_EQ(GetMenuItemCount(view), -1);  // sub-menus go with it
    EXPECT_FALSE(DestroyMenu(edit));
    EXPECT_FALSE(AppendMenuA(edit, MF_STRING, 1, "x"));
    EXPECT_FALSE(InsertMenuA(edit, 0, MF_BYPOSITION, 1, "x"));
    EXPECT_FALSE(ModifyMenuA(edit, 0, MF_BYPOSITION, 1, "x"));
    EXPECT_FALSE(DeleteMenu(edit, 0, MF_BYPOSITION));
    // MF_BYCOMMAND is 0, so plain MF_GRAYED looks the item up by command.
    EXPECT_EQ(EnableMenuItem(edit, kCut, MF_GRAYED), kNoMenuItem);
    EXPECT_EQ(GetMenuItemID(edit, 0), kNoMenuItem);
    EXPECT_EQ(GetSubMenu(edit, 4), 0u);
    EXPECT_EQ(GetMenuStringA(edit, kCut, nullptr, 0, MF_BYCOMMAND), 0);
    EXPECT_EQ(GetMenuItemCount(0), -1);
}

TEST_F(MenuTest, AWindowsMenuBar)
{
    HWND top = MakeTop(0, 0, 200, 100);
    HWND child = MakeChild(top, 0, 0, 10, 10);
    HMENU bar = CreateMenu();
    // The Edit menu's handle is not kept: the bar owns it once it is appended.
    ASSERT_TRUE(AppendMenuA(bar, MF_POPUP, MakeEditMenu(), "&Edit"));
    EXPECT_EQ(GetMenu(top), 0u);
    ASSERT_TRUE(SetMenu(top, bar));
    EXPECT_EQ(GetMenu(top), bar);
    EXPECT_TRUE(DrawMenuBar(top));
    EXPECT_FALSE(SetMenu(child, bar));
    // A refused handle must leave the present bar in place, which the next line checks.
    EXPECT_FALSE(SetMenu(top, 0x55555));
    EXPECT_EQ(GetMenu(top), bar);
    ASSERT_TRUE(SetMenu(top, 0));
    EXPECT_EQ(GetMenu(top), 0u);
    EXPECT_EQ(GetMenuItemCount(bar), 1);  // detached, not destroyed

    ASSERT_TRUE(SetMenu(top, bar));
    // Destroying an attached bar also clears it from its window, so GetMenu answers 0 and not a
    // stale handle.
    ASSERT_TRUE(DestroyMenu(bar));
    EXPECT_EQ(GetMenu(top), 0u);
    ASSERT_TRUE(DestroyWindow(top));
    EXPECT_FALSE(SetMenu(top, CreateMenu()));
    EXPECT_FALSE(DrawMenuBar(top));
}

TEST_F(MenuTest, ADestroyedWindowTakesItsMenuBarAndSystemMenuWithIt)
{
    HWND top = MakeTop(0, 0, 200, 100);
    HMENU bar = CreateMenu();
    ASSERT_TRUE(AppendMenuA(bar, MF_POPUP, MakeEditMenu(), "&Edit"));
    ASSERT_TRUE(SetMenu(top, bar));
    const HMENU system = GetSystemMenu(top, FALSE);
    ASSERT_NE(system, 0u);
    // The control case: never attached to a window, it must outlive top. It is empty, so its count
    // of 0 tells it from the -1 of the destroyed menus.
    HMENU detached = CreateMenu();
    ASSERT_TRUE(DestroyWindow(top));
    EXPECT_EQ(GetMenuItemCount(bar), -1);
    EXPECT_EQ(GetMenuItemCount(system), -1);
    EXPECT_EQ(GetMenuItemCount(detached), 0) << "a menu no window holds stays";
    EXPECT_TRUE(DestroyMenu(detached));
}

// The owner sets the states in WM_INITMENUPOPUP; the responder sees them and its choice
// arrives as WM_COMMAND.
TEST_F(MenuTest, TrackPopupMenuShowsTheStatesInitMenuPopupSet)
{
    HMENU view = 0;
    HMENU edit = MakeEditMenu(&view);
    HWND top = MakeTop(0, 0, 200, 100);
    Log().hook = [&](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
        if (message != WM_INITMENUPOPUP)
            return false;
        const HMENU menu = static_cast<HMENU>(wParam);
        if (menu == edit) {
            EnableMenuItem(menu, kPaste, MF_BYCOMMAND | MF_GRAYED);
            EnableMenuItem(menu, kCopy, MF_BYCOMMAND | MF_ENABLED);
        } else if (menu == view) {
            CheckMenuItem(menu, kRulers, MF_BYCOMMAND | MF_CHECKED);
        }
        *result = 0;
        // Unlike the fixed-state hook of the bar test, this one takes the message, so the states
        // must reach the responder without any default handling.
        return true;
    };
    // Copy starts out greyed, so seeing it enabled in the responder proves that the hook ran
    // first.
    EnableMenuItem(edit, kCopy, MF_BYCOMMAND | MF_GRAYED);
    UINT pasteSeen = 0, rulersSeen = 0, copySeen = 0;
    POINT atSeen{};
    PushModalResponder(ModalKind::PopupMenu, [&](const ModalCall& call) -> LRESULT {
        pasteSeen = GetMenuState(call.menu, kPaste, MF_BYCOMMAND);
        copySeen = GetMenuState(call.menu, kCopy, MF_BYCOMMAND);
        // Read through the outer menu: Rulers lies in View, so its check mark is there only if the
        // sub-menu was initialised before the responder ran.
        rulersSeen = GetMenuState(call.menu, kRulers, MF_BYCOMMAND);
        atSeen = call.at;
        return kRulers;
    });
    Log().seen.clear();
    ASSERT_TRUE(TrackPopupMenu(edit, TPM_RIGHTBUTTON, 40, 50, 0, top, nullptr));
    EXPECT_EQ(pasteSeen, MF_GRAYED);
    EXPECT_EQ(copySeen, MF_ENABLED);
    EXPECT_EQ(rulersSeen, MF_CHECKED);
    EXPECT_EQ(atSeen.x, 40);
    EXPECT_EQ(atSeen.y, 50);

    auto inits = SeenOf(WM_INITMENUPOPUP);
    // Both menus are announced, outer one first. The low word of lParam is the position of the
    // item that opens the menu, 0 for the outer menu and 4 for View; the high word is 0 because
    // neither is a system menu.
    ASSERT_EQ(inits.size(), 2u);
    EXPECT_EQ(inits[0].wParam, edit);
    EXPECT_EQ(inits[0].lParam, MAKELPARAM(0, 0));
    EXPECT_EQ(inits[1].wParam, view);
    EXPECT_EQ(inits[1].lParam, MAKELPARAM(4, 0));
    EXPECT_TRUE(SeenOf(WM_COMMAND).empty());  // posted, not sent
    Pump();
    auto commands = SeenOf(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].hwnd, top);
    EXPECT_EQ(commands[0].wParam, MAKEWPARAM(kRulers, 0));
}

TEST_F(MenuTest, TrackPopupMenuChoicesThatAreNotCommands)
{
    HMENU edit = MakeEditMenu();
    HWND top = MakeTop(0, 0, 200, 100);
    EnableMenuItem(edit, kPaste, MF_BYCOMMAND | MF_GRAYED);
    struct Case {
        LRESULT choice;
        const char* logged;
    };
    // Zero is a dismissal, Paste was greyed above, and 999 and -5 name nothing in the menu. All
    // four give 0, so only the log text tells the reasons apart.
    const Case cases[] = {
        {0, "dismissed by the responder"},
        {kPaste, "which is disabled"},
        {999, "not a command of the menu"},
        {-5, "not a command of the menu"},
    };
    for (const Case& c : cases) {
        // The reset empties the log as well, which is why exactly one entry is expected in each
        // round.
        ResetModalResponders();
        PushModalAnswer(ModalKind::PopupMenu, c.choice);
        EXPECT_EQ(TrackPopupMenu(edit, TPM_RETURNCMD, 0, 0, 0, top, nullptr), 0) << c.choice;
        ASSERT_EQ(ModalLog().size(), 1u);
        EXPECT_NE(ModalLog()[0].find(c.logged), std::string::npos) << ModalLog()[0];
    }
    Pump();
    EXPECT_TRUE(SeenOf(WM_COMMAND).empty());

    PushModalAnswer(ModalKind::PopupMenu, kCopy);
    // With TPM_RETURNCMD the BOOL result carries the command id itself, here 102, and 0 stands for
    // no choice.
    EXPECT_EQ(TrackPopupMenu(edit, TPM_RETURNCMD, 0, 0, 0, top, nullptr), static_cast<BOOL>(kCopy));
    Pump();
    EXPECT_TRUE(SeenOf(WM_COMMAND).empty());  // TPM_RETURNCMD answers instead of posting
}

TEST_F(MenuTest, TrackPopupMenuRefusesStaleMenuAndOwner)
{
    HMENU edit = MakeEditMenu();
    HWND top = MakeTop(0, 0, 200, 100);
    // One answer for two calls that must both fail before asking for it; it is still pending
    // afterwards.
    PushModalAnswer(ModalKind::PopupMenu, kCopy);
    EXPECT_EQ(TrackPopupMenu(0x66666, 0, 0, 0, 0, top, nullptr), 0);
    EXPECT_EQ(TrackPopupMenu(edit, 0, 0, 0, 0, 0x66666, nullptr), 0);
    EXPECT_EQ(PendingModalResponders(ModalKind::PopupMenu), 1u);  // not consumed
    ASSERT_EQ(ModalLog().size(), 2u);
    EXPECT_NE(ModalLog()[0].find("stale menu"), std::string::npos);
    EXPECT_NE(ModalLog()[1].find("stale owner"), std::string::npos);
}

TEST_F(MenuTest, MenuBarPopUpGetsInitMenuThenInitMenuPopupThenCommand)
{
    HWND top = MakeTop(0, 0, 200, 100);
    HMENU file = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(file, MF_STRING, 11, "&New"));
    HMENU bar = CreateMenu();
    ASSERT_TRUE(AppendMenuA(bar, MF_POPUP, file, "&File"));
    ASSERT_TRUE(AppendMenuA(bar, MF_POPUP, MakeEditMenu(), "&Edit"));
    ASSERT_TRUE(SetMenu(top, bar));
    Log().hook = [&](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT*) {
        if (message == WM_INITMENUPOPUP)
            CheckMenuItem(static_cast<HMENU>(wParam), kCut, MF_BYCOMMAND | MF_CHECKED);
        return false;
    };
    UINT cutSeen = 0;
    PushModalResponder(ModalKind::PopupMenu, [&](const ModalCall& call) -> LRESULT {
        cutSeen = GetMenuState(call.menu, kCut, MF_BYCOMMAND);
        return kCut;
    });
    Log().seen.clear();
    // Title 1 is Edit. The chosen command is both returned and posted, so Pump is needed before
    // WM_COMMAND shows in the log.
    EXPECT_EQ(TrackMenuBar(top, 1), kCut);
    Pump();
    EXPECT_EQ(cutSeen, MF_CHECKED);
    std::vector<UINT> order;
    for (const Seen& s : Log().seen)
        if (s.message == WM_INITMENU || s.message == WM_INITMENUPOPUP || s.message == WM_COMMAND)
            order.push_back(s.message);
    // WM_INITMENUPOPUP comes twice, for Edit and then for the View sub-menu inside it. The hook
    // looks for kCut in both, which changes nothing in View.
    EXPECT_EQ(order, (std::vector<UINT>{WM_INITMENU, WM_INITMENUPOPUP, WM_INITMENUPOPUP,
                                        WM_COMMAND}));
    EXPECT_EQ(SeenOf(WM_INITMENUPOPUP)[0].lParam, MAKELPARAM(1, 0));

    // Position 7 lies past the two titles, and the new window on the next line has no bar; both
    // answer 0, the same as no command.
    EXPECT_EQ(TrackMenuBar(top, 7), 0u);
    EXPECT_EQ(TrackMenuBar(MakeTop(0, 0, 10, 10), 0), 0u);
}

TEST_F(MenuTest, SystemMenuChoicesArriveAsSysCommand)
{
    HWND top = MakeTop(0, 0, 200, 100, WS_VISIBLE | WS_SYSMENU);
    HMENU system = GetSystemMenu(top, FALSE);
    ASSERT_NE(system, 0u);
    // Repeated calls give the same menu, so a program's changes to it last.
    EXPECT_EQ(GetSystemMenu(top, FALSE), system);
    for (UINT command : {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE})
        EXPECT_NE(GetMenuState(system, command, MF_BYCOMMAND), kNoMenuItem) << command;
    EXPECT_EQ(EnableMenuItem(system, SC_MAXIMIZE, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    ASSERT_TRUE(AppendMenuA(system, MF_STRING, 262, "Clipboard"));

    PushModalAnswer(ModalKind::PopupMenu, 262);
    Log().seen.clear();
    ASSERT_TRUE(TrackPopupMenu(system, 0, 0, 0, 0, top, nullptr));
    ASSERT_EQ(SeenOf(WM_INITMENUPOPUP).size(), 1u);
    // The high word 1 marks a system menu, and that is also what turns the choice into
    // WM_SYSCOMMAND instead of WM_COMMAND.
    EXPECT_EQ(SeenOf(WM_INITMENUPOPUP)[0].lParam, MAKELPARAM(0, 1));
    Pump();
    ASSERT_EQ(SeenOf(WM_SYSCOMMAND).size(), 1u);
    // 262 is 0x106, so the id has to arrive whole, its low four bits included.
    EXPECT_EQ(SeenOf(WM_SYSCOMMAND)[0].wParam, 262u);
    EXPECT_TRUE(SeenOf(WM_COMMAND).empty());

    // TRUE discards the edited menu and answers 0. The next call with FALSE makes a standard one
    // under a new handle, without item 262.
    EXPECT_EQ(GetSystemMenu(top, TRUE), 0u);
    EXPECT_EQ(GetMenuItemCount(system), -1);
    HMENU fresh = GetSystemMenu(top, FALSE);
    EXPECT_NE(fresh, system);
    EXPECT_EQ(GetMenuState(fresh, 262, MF_BYCOMMAND), kNoMenuItem);
    EXPECT_EQ(GetSystemMenu(0x66666, FALSE), 0u);
}

}  // namespace
}  // namespace lc::win::testing
