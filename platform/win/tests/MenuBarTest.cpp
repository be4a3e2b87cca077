/*
 * Drives a window's menu bar with injected mouse and keyboard input, then checks which pop-up
 * opens, what the window procedure sees and what is drawn. The fixture builds the bar but leaves
 * attaching it with SetMenu to the tests, so a test can measure the window before and after. A
 * pop-up gets its answer from a responder queued beforehand, so a responder still pending at the
 * end shows that no menu opened. Injected input takes effect when Pump runs; Log() records the
 * messages, and its hook may take a message before the default handling does.
 */
#include "platform/win/Menu.h"

#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/Paint.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/tests/WmTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace lc::win::testing {
namespace {

// The ids differ across both pop-ups, so the SetUp hook can name kPaste and kCut whichever pop-up
// opens; for File, which has neither, its calls change nothing.
constexpr UINT kNew = 11;
constexpr UINT kCut = 21;
constexpr UINT kPaste = 22;

// A captioned window with the bar "&File" (New) and "&Edit" (Cut, Paste); WM_INITMENUPOPUP
// greys Paste and checks Cut, as a program's menu update would.
class MenuBarTest : public WmTest {
protected:
    void SetUp() override
    {
        WmTest::SetUp();
        top = CreateWindowExA(0, kClass, "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300,
                              200, 0, 0, 0, nullptr);
        ASSERT_NE(top, 0u);
        HMENU file = CreatePopupMenu();
        HMENU edit = CreatePopupMenu();
        ASSERT_TRUE(AppendMenuA(file, MF_STRING, kNew, "&New"));
        ASSERT_TRUE(AppendMenuA(edit, MF_STRING, kCut, "Cu&t"));
        ASSERT_TRUE(AppendMenuA(edit, MF_STRING, kPaste, "&Paste"));
        bar = CreateMenu();
        ASSERT_TRUE(AppendMenuA(bar, MF_POPUP, file, "&File"));
        ASSERT_TRUE(AppendMenuA(bar, MF_POPUP, edit, "&Edit"));
        // For WM_INITMENUPOPUP, wParam carries the handle of the pop-up about to open. Returning
        // false lets the message go on to its normal handling; a hook that takes a message sets
        // *result and returns true.
        Log().hook = [](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT*) {
            if (message == WM_INITMENUPOPUP) {
                const HMENU popup = static_cast<HMENU>(wParam);
                EnableMenuItem(popup, kPaste, MF_BYCOMMAND | MF_GRAYED);
                CheckMenuItem(popup, kCut, MF_BYCOMMAND | MF_CHECKED);
            }
            return false;
        };
        // Keyboard input goes to the focus window, and the drawing test expects the caption in the
        // active colour, so top needs both.
        SetActiveWindow(top);
        SetFocus(top);
    }

    // Queues a pop-up responder that notes the pop-up's item states and picks `command`.
    void AnswerWith(UINT command)
    {
        // The responder runs where the pop-up would be shown, after WM_INITMENUPOPUP, so the
        // states it reads are those the hook has just set. `command` is captured by value because
        // AnswerWith has returned by then. An answer of 0 counts as dismissing the menu.
        PushModalResponder(ModalKind::PopupMenu, [this, command](const ModalCall& call) {
            shownMenu = call.menu;
            cutState = GetMenuState(call.menu, kCut, MF_BYCOMMAND);
            pasteState = GetMenuState(call.menu, kPaste, MF_BYCOMMAND);
            return static_cast<LRESULT>(command);
        });
    }
    std::vector<WPARAM> Commands()
    {
        std::vector<WPARAM> out;
        // For a menu choice the high word of wParam is 0, so the whole value equals the command
        // id: Cut arrives as plain 21.
        for (const Seen& s : SeenOf(WM_COMMAND))
            out.push_back(s.wParam);
        return out;
    }
    void Press(int key, unsigned modifiers = 0)
    {
        // Both halves are queued before Pump runs. Modifiers travel as held state with each event
        // and are not injected as keys of their own, so Alt+E is just an E carrying kModAlt.
        InjectKey(key, true, modifiers);
        InjectKey(key, false, modifiers);
        Pump();
    }

    HWND top = 0;
    HMENU bar = 0;
    // Stays 0 while no pop-up has opened, which is how a test tells "no menu" from a wrong one.
    HMENU shownMenu = 0;
    UINT cutState = 0;
    UINT pasteState = 0;
};

TEST_F(MenuBarTest, BarTakesABandAboveTheClientArea)
{
    RECT before{};
    ASSERT_TRUE(GetClientRect(top, &before));
    // Drops the messages of window creation, so the WM_SIZE counted below can only come from
    // SetMenu.
    Log().seen.clear();
    ASSERT_TRUE(SetMenu(top, bar));
    RECT after{};
    ASSERT_TRUE(GetClientRect(top, &after));
    // A client rectangle starts at 0, so its bottom is its height and the difference is exactly
    // the one menu line the bar took.
    EXPECT_EQ(before.bottom - after.bottom, GetSystemMetrics(SM_CYMENU));
    ASSERT_EQ(SeenOf(WM_SIZE).size(), 1u);

    RECT frame{0, 0, 100, 50};
    ASSERT_TRUE(AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, TRUE));
    RECT plain{0, 0, 100, 50};
    ASSERT_TRUE(AdjustWindowRect(&plain, WS_OVERLAPPEDWINDOW, FALSE));
    // The adjustment grows the rectangle outwards, so tops go negative and the menu pushes its top
    // further up. With a caption and border of 30 and a menu line of 20, plain.top is -30 and
    // frame.top is -50, a difference of 20.
    EXPECT_EQ(plain.top - frame.top, GetSystemMetrics(SM_CYMENU));

    ASSERT_TRUE(SetMenu(top, 0));
    ASSERT_TRUE(GetClientRect(top, &after));
    EXPECT_EQ(after.bottom, before.bottom);
}

TEST_F(MenuBarTest, ClickOnATitleOpensThatPopUpWithItsStatesSet)
{
    ASSERT_TRUE(SetMenu(top, bar));
    RECT title{};
    // The rectangle is in screen coordinates, so its centre can go to InjectClick unconverted.
    ASSERT_TRUE(GetMenuItemRect(top, bar, 1, &title));
    RECT none{};
    // The bar has titles 0 and 1, so 2 is one past the end. A menu the window does not hold has no
    // rectangle in it either.
    EXPECT_FALSE(GetMenuItemRect(top, bar, 2, &none));
    EXPECT_FALSE(GetMenuItemRect(top, CreateMenu(), 0, &none));
    AnswerWith(kCut);
    Log().seen.clear();
    InjectClick(POINT{(title.left + title.right) / 2, (title.top + title.bottom) / 2});
    Pump();
    EXPECT_EQ(shownMenu, GetSubMenu(bar, 1));
    // Compared whole, not masked: MF_STRING and MF_ENABLED are 0, so a checked text item reads as
    // MF_CHECKED alone.
    EXPECT_EQ(cutState, MF_CHECKED);
    EXPECT_EQ(pasteState, MF_GRAYED);
    ASSERT_FALSE(SeenOf(WM_INITMENU).empty());
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{kCut}));
}

TEST_F(MenuBarTest, KeyboardWaysInReachTheBarThroughSysCommand)
{
    ASSERT_TRUE(SetMenu(top, bar));
    struct Case {
        const char* name;
        int key;
        unsigned modifiers;
        int popup;  // -1: no menu opens
    };
    // `popup` is the title's position in the bar. Alt and F10 open the first title, and Alt+E
    // finds the E marked in "&Edit" at position 1. Alt+Q matches no title, yet WM_SYSCOMMAND must
    // still be sent.
    const Case cases[] = {
        {"Alt alone", VK_MENU, 0, 0},
        {"F10", VK_F10, 0, 0},
        {"Alt+E", 'E', kModAlt, 1},
        {"Alt+Q (no title)", 'Q', kModAlt, -1},
    };
    for (const Case& c : cases) {
        // An answer that one case left unused must not serve the next one.
        ResetModalResponders();
        AnswerWith(0);
        shownMenu = 0;
        Log().seen.clear();
        if (c.key == VK_MENU) {
            InjectKey(VK_MENU, true);
            InjectKey(VK_MENU, false);
            Pump();
        } else {
            Press(c.key, c.modifiers);
        }
        const auto sys = SeenOf(WM_SYSCOMMAND);
        ASSERT_FALSE(sys.empty()) << c.name;
        // The low four bits of a WM_SYSCOMMAND wParam are kept for the system, so they are masked
        // off before comparing.
        EXPECT_EQ(sys[0].wParam & 0xFFF0, SC_KEYMENU) << c.name;
        EXPECT_EQ(shownMenu, c.popup < 0 ? 0u : GetSubMenu(bar, c.popup)) << c.name;
        EXPECT_TRUE(Commands().empty()) << c.name;  // dismissed
    }
}

TEST_F(MenuBarTest, AltWithAnotherKeyDoesNotEnterTheBar)
{
    ASSERT_TRUE(SetMenu(top, bar));
    AnswerWith(kNew);
    Log().seen.clear();
    InjectKey(VK_MENU, true);
    // Shift goes down and up while Alt is held, so the release of Alt that follows no longer ends
    // a lone Alt.
    InjectKey(VK_SHIFT, true, kModAlt);
    InjectKey(VK_SHIFT, false, kModAlt);
    InjectKey(VK_MENU, false);
    Pump();
    EXPECT_TRUE(SeenOf(WM_SYSCOMMAND).empty());
    EXPECT_EQ(PendingModalResponders(ModalKind::PopupMenu), 1u);
}

// A key the program takes for itself (Ctrl+Alt+M remapped, say) or an Alt-click still ends the
// lone Alt: the release does not open the menu bar.
TEST_F(MenuBarTest, AltWithAKeyOrClickTheProgramTookDoesNotEnterTheBar)
{
    ASSERT_TRUE(SetMenu(top, bar));
    AnswerWith(kNew);
    // Replaces the fixture's hook. Key presses are taken here and never reach the default
    // handling, so the lone Alt has to be ended without its help. Key releases still pass,
    // including the release of Alt that would open the bar.
    Log().hook = [](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
        if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_LBUTTONDOWN) {
            *result = 0;
            return true;
        }
        return false;
    };
    InjectKey(VK_MENU, true, kModControl);
    InjectKey('M', true, kModControl | kModAlt);
    InjectKey('M', false, kModControl | kModAlt);
    InjectKey(VK_MENU, false, kModControl);
    Pump();
    EXPECT_TRUE(SeenOf(WM_SYSCOMMAND).empty());
    // This time keys pass untouched and only the button press is taken, so nothing but the click
    // can end the lone Alt.
    Log().hook = [](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
        if (message == WM_LBUTTONDOWN) {
            *result = 0;
            return true;
        }
        return false;
    };
    RECT client{};
    GetClientRect(top, &client);
    // The middle of the client area lies clear of the bar. It is converted because mouse input is
    // injected in screen coordinates.
    POINT at{client.right / 2, client.bottom / 2};
    ClientToScreen(top, &at);
    InjectKey(VK_MENU, true);
    InjectMouseButton(MouseButton::Left, true, at, kModAlt);
    InjectMouseButton(MouseButton::Left, false, at, kModAlt);
    InjectKey(VK_MENU, false);
    Pump();
    EXPECT_TRUE(SeenOf(WM_SYSCOMMAND).empty());
    // One answer was queued for both halves of the test, so finding it here covers the keys and
    // the click.
    EXPECT_EQ(PendingModalResponders(ModalKind::PopupMenu), 1u);
}

TEST_F(MenuBarTest, ProgramMayTakeSysCommandKeyMenuFirst)
{
    ASSERT_TRUE(SetMenu(top, bar));
    AnswerWith(kNew);
    // Taking SC_KEYMENU keeps it from the default procedure, which is what opens the bar, so F10
    // leaves the answer unused.
    Log().hook = [](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
        if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU) {
            *result = 0;
            return true;
        }
        return false;
    };
    Press(VK_F10);
    EXPECT_EQ(PendingModalResponders(ModalKind::PopupMenu), 1u);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(MenuBarTest, FrameIsDrawnWithCaptionAndMenuTitlesBeforeTheClient)
{
    ASSERT_TRUE(SetMenu(top, bar));
    Log().seen.clear();
    // UpdateWindow paints at once, without Pump, so both messages are already in the log on the
    // next line.
    UpdateWindow(top);
    const auto ncpaints = SeenOf(WM_NCPAINT);
    ASSERT_EQ(ncpaints.size(), 1u);
    const auto paints = SeenOf(WM_PAINT);
    ASSERT_FALSE(paints.empty());

    RECT window{};
    ASSERT_TRUE(GetWindowRect(top, &window));
    RECT title{};
    ASSERT_TRUE(GetMenuItemRect(top, bar, 0, &title));
    // This device context starts at the window's outer corner, frame included. Screen positions
    // such as title.top therefore have window.left or window.top subtracted before GetPixel.
    const HDC dc = GetWindowDC(top);
    ASSERT_NE(dc, 0u);
    const int border = GetSystemMetrics(SM_CXFRAME);
    // Halfway down the caption: a border of 4 and a caption of 18 give row 13.
    const int captionY = border + GetSystemMetrics(SM_CYCAPTION) / 2;
    // The caption's far end holds no text: the caption colour only.
    EXPECT_EQ(GetPixel(dc, (window.right - window.left) - border - 3, captionY),
              GetSysColor(COLOR_ACTIVECAPTION));
    // The menu band is the menu colour, with ink of the first title inside its rectangle.
    const int bandY = title.top - window.top + 1;
    // Sampled in the top rows of the band and just inside the right border, clear of the two short
    // titles at the left.
    EXPECT_EQ(GetPixel(dc, (window.right - window.left) - border - 3, bandY),
              GetSysColor(COLOR_MENU));
    int ink = 0;
    for (int y = title.top; y < title.bottom; ++y)
        for (int x = title.left; x < title.right; ++x)
            if (GetPixel(dc, x - window.left, y - window.top) == GetSysColor(COLOR_MENUTEXT))
                ++ink;
    // The threshold asks for real lettering, not a stray pixel, without depending on the exact
    // font.
    EXPECT_GT(ink, 10);
    ReleaseDC(top, dc);

    // The frame is drawn again only when it changes.
    Log().seen.clear();
    // Only the client area becomes invalid here, so the frame needs no repaint; a new caption text
    // below does call for one.
    InvalidateRect(top, nullptr, TRUE);
    UpdateWindow(top);
    EXPECT_TRUE(SeenOf(WM_NCPAINT).empty());
    SetWindowTextA(top, "renamed");
    UpdateWindow(top);
    EXPECT_EQ(SeenOf(WM_NCPAINT).size(), 1u);
}

TEST_F(MenuBarTest, SystemCommandsOfTheDefaultProcedure)
{
    SendMessageA(top, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(IsZoomed(top));
    SendMessageA(top, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsZoomed(top));
    // Close comes last because it destroys the window that the other commands need.
    SendMessageA(top, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(top));
}

}  // namespace
}  // namespace lc::win::testing
