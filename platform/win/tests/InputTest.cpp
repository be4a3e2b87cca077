// Injected input to messages, capture, focus and activation, key state, cursor and beeps.
#include "platform/win/Input.h"

#include "platform/win/Settings.h"
#include "platform/win/tests/WmTestSupport.h"

#include <cstring>
#include <filesystem>

#include <unistd.h>

namespace lc::win::testing {
namespace {

// The tests inject raw events and then compare the messages that come out of the queue. Mouse
// targets are settled as messages are retrieved, so what a test does between two retrievals can
// change where the next event goes.
class InputTest : public WmTest {
protected:
    // Removes and dispatches everything waiting; answers the mouse and key messages in order.
    static std::vector<MSG> Drain(UINT min = WM_KEYFIRST, UINT max = WM_MOUSELAST)
    {
        std::vector<MSG> out;
        MSG msg;
        // Each message is dispatched before the next is fetched, so that a window procedure can
        // change the capture, focus or activation in time for the following event. Messages
        // outside the range are dispatched too, but not returned. The cap of 1000 counts the
        // returned ones.
        while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE) && out.size() < 1000) {
            if (msg.message >= min && msg.message <= max)
                out.push_back(msg);
            DispatchMessageA(&msg);
        }
        return out;
    }
};

TEST_F(InputTest, MouseMessagesGoToTheWindowUnderThePointInClientCoordinates)
{
    const HWND top = MakeTop(100, 100, 200, 200);
    const HWND child = MakeChild(top, 50, 50, 50, 50);
    Pump();
    // The child's corner is at (150, 150) on the screen, so (160, 170) is (10, 20) in the child.
    // The button events at (110, 120) are (10, 20) in the top window, whose corner is (100, 100).
    // Equal lParam values with different windows show that each target uses its own origin.
    InjectMouseMove(POINT{160, 170});
    InjectMouseButton(MouseButton::Left, true, POINT{110, 120}, kModShift);
    InjectMouseButton(MouseButton::Left, false, POINT{110, 120});
    const std::vector<MSG> got = Drain();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].hwnd, child);
    EXPECT_EQ(got[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(got[0].lParam, MAKELPARAM(10, 20));
    EXPECT_EQ(got[0].pt.x, 160);
    EXPECT_EQ(got[1].hwnd, top);
    EXPECT_EQ(got[1].message, WM_LBUTTONDOWN);
    EXPECT_EQ(got[1].lParam, MAKELPARAM(10, 20));
    EXPECT_EQ(got[1].wParam, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(got[2].message, WM_LBUTTONUP);
    // The button is no longer down at its own release, and Shift was given for the press alone.
    EXPECT_EQ(got[2].wParam, 0u);
    // Nothing under the point: the event is dropped.
    InjectMouseMove(POINT{5, 5});
    EXPECT_TRUE(Drain().empty());
    EXPECT_EQ(PendingInputCount(), 0u);
}

TEST_F(InputTest, CaptureKeepsMouseMessagesOnItsWindow)
{
    const HWND top = MakeTop(0, 0, 300, 300);
    const HWND left = MakeChild(top, 0, 0, 100, 100);
    const HWND right = MakeChild(top, 200, 0, 100, 100);
    Pump();
    // SetCapture answers the window that held the capture before, here none.
    ASSERT_EQ(SetCapture(left), 0u);
    EXPECT_EQ(GetCapture(), left);
    InjectMouseMove(POINT{250, 50});
    InjectMouseButton(MouseButton::Left, true, POINT{250, 50});
    InjectMouseMove(POINT{400, 400});  // outside every window
    const std::vector<MSG> got = Drain();
    ASSERT_EQ(got.size(), 3u);
    for (const MSG& m : got)
        EXPECT_EQ(m.hwnd, left);
    // The left child starts at the screen origin, so its client coordinates equal the screen ones.
    // Points outside it are passed on as they are, not clipped to its 100 x 100 area.
    EXPECT_EQ(got[0].lParam, MAKELPARAM(250, 50));
    EXPECT_EQ(got[2].lParam, MAKELPARAM(400, 400));
    // Captured moves are always client messages, even over another window's frame.
    EXPECT_EQ(got[0].message, WM_MOUSEMOVE);
    Log().seen.clear();
    ASSERT_TRUE(ReleaseCapture());
    // Nothing is pumped between the release and this check, so WM_CAPTURECHANGED must reach the
    // window procedure before ReleaseCapture returns.
    ASSERT_EQ(SeenOf(WM_CAPTURECHANGED).size(), 1u);
    EXPECT_EQ(SeenOf(WM_CAPTURECHANGED)[0].hwnd, left);
    InjectMouseMove(POINT{250, 50});
    const std::vector<MSG> after = Drain();
    ASSERT_EQ(after.size(), 1u);
    // With the capture gone, the same point goes back to the window under it.
    EXPECT_EQ(after[0].hwnd, right);
}

TEST_F(InputTest, CaptureDecidedWhenTheQueueReachesTheEvent)
{
    const HWND top = MakeTop(0, 0, 300, 300);
    const HWND left = MakeChild(top, 0, 0, 100, 100);
    const HWND right = MakeChild(top, 200, 0, 100, 100);
    Pump();
    // The window procedure takes the capture on the button-down; the move after it, queued
    // before that, still follows the capture.
    Log().hook = [&](HWND hwnd, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m == WM_LBUTTONDOWN)
            SetCapture(hwnd);
        return false;
    };
    // Both events are queued before any is retrieved. Were the move's target fixed at injection,
    // it would be the right child, which covers x 200 to 300.
    InjectMouseButton(MouseButton::Left, true, POINT{50, 50});
    InjectMouseMove(POINT{250, 50});
    const std::vector<MSG> got = Drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].hwnd, left);
    EXPECT_NE(got[1].hwnd, right);
}

TEST_F(InputTest, PeekingForPaintsLeavesInputTargetsUndecided)
{
    const HWND top = MakeTop(0, 0, 300, 300);
    const HWND left = MakeChild(top, 0, 0, 100, 100);
    MakeChild(top, 200, 0, 100, 100);
    Pump();
    InjectMouseButton(MouseButton::Left, true, POINT{50, 50});
    InjectMouseMove(POINT{250, 50});
    MSG msg;
    // The filter lets through paints alone and none is waiting. The peek passes over the two input
    // events and must not settle their targets on the way, because the capture is taken only after
    // the button-down is retrieved.
    EXPECT_FALSE(PeekMessageA(&msg, 0, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_LBUTTONDOWN);
    SetCapture(left);
    ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, left) << "the move follows the capture taken after the paint peek";
}

TEST_F(InputTest, KeyStateAtRetrievalVersusAsynchronousState)
{
    const HWND hwnd = MakeTop(0, 0, 10, 10);
    Pump();
    // Two key states are kept. GetAsyncKeyState follows each injection at once, while GetKeyState
    // moves on only as the key messages are retrieved. The top bit means down, so a held key reads
    // as a negative number.
    InjectKey(VK_SHIFT, true);
    InjectKey('A', true);
    EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0) << "down now";
    EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "not yet seen by the program";
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(VK_SHIFT));
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_GE(GetKeyState('A'), 0);
    // Shift goes up while the press of A is still queued. When A is retrieved, GetKeyState must
    // still show Shift down, or the program would take a typed capital for a small letter.
    InjectKey(VK_SHIFT, false);
    EXPECT_GE(GetAsyncKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetKeyState(VK_SHIFT), 0) << "still down as of the last message retrieved";
    ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>('A'));
    EXPECT_LT(GetKeyState('A'), 0);
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_KEYUP);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    EXPECT_EQ(msg.hwnd, hwnd);
    // Caps Lock toggles on each press.
    InjectKey(VK_CAPITAL, true);
    InjectKey(VK_CAPITAL, false);
    Pump();
    // The low bit is the toggle, apart from the top bit for down. One press and release leaves it
    // set.
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
}

TEST_F(InputTest, KeyMessagesGoToTheFocusWithAltAsSystemKeys)
{
    const HWND top = MakeTop(0, 0, 100, 100);
    const HWND edit = MakeChild(top, 0, 0, 10, 10);
    Pump();
    EXPECT_EQ(GetFocus(), top) << "activation gives the focus";
    Log().seen.clear();
    // SetFocus answers the window that had the focus. The loser hears first-hand who takes over,
    // as the wParam of WM_KILLFOCUS names the window gaining it.
    EXPECT_EQ(SetFocus(edit), top);
    ASSERT_EQ(SeenOf(WM_KILLFOCUS).size(), 1u);
    EXPECT_EQ(SeenOf(WM_KILLFOCUS)[0].hwnd, top);
    EXPECT_EQ(SeenOf(WM_KILLFOCUS)[0].wParam, edit);
    ASSERT_EQ(SeenOf(WM_SETFOCUS).size(), 1u);
    EXPECT_EQ(SeenOf(WM_SETFOCUS)[0].hwnd, edit);
    // Alt is given for this one event, so the second press of F is an ordinary key message. No
    // release comes between them, which makes the second a repeat.
    InjectKey('F', true, kModAlt);
    InjectKey('F', true);
    const std::vector<MSG> got = Drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].hwnd, edit);
    EXPECT_EQ(got[0].message, WM_SYSKEYDOWN);
    // Bit 29 of lParam says that Alt was held, and bit 30 that the key was down before this
    // message.
    EXPECT_NE(got[0].lParam & (1 << 29), 0);
    EXPECT_EQ(got[1].message, WM_KEYDOWN);
    EXPECT_NE(got[1].lParam & (1 << 30), 0) << "the key was already down";
    // No focus: the active window gets them.
    SetFocus(0);
    InjectKey('G', true);
    const std::vector<MSG> unfocused = Drain();
    ASSERT_EQ(unfocused.size(), 1u);
    EXPECT_EQ(unfocused[0].hwnd, top);
}

// A floating tool window owned by another stays above its owner when the owner is activated,
// so that a click on it reaches it; windows owned by none keep their place below.
TEST_F(InputTest, OwnedWindowsStayAboveTheirActivatedOwner)
{
    const HWND owner = MakeTop(0, 0, 400, 400);
    const HWND first = CreateWindowExA(WS_EX_TOOLWINDOW, kClass, "owned", WS_POPUP | WS_VISIBLE,
                                       50, 50, 100, 100, owner, 0, 0, nullptr);
    const HWND second = CreateWindowExA(WS_EX_TOOLWINDOW, kClass, "owned", WS_POPUP | WS_VISIBLE,
                                        100, 100, 100, 100, owner, 0, 0, nullptr);
    const HWND other = MakeTop(300, 300, 50, 50);
    Pump();
    // Activating the other window first puts it on top, so that activating the owner really has to
    // raise it. The owned windows must rise along with it or the owner would cover them.
    SetActiveWindow(other);
    SetActiveWindow(owner);
    // The first owned window spans 50 to 150 and the second 100 to 200 on both axes, so (60, 60)
    // is in the first alone and (120, 120) is in both.
    EXPECT_EQ(WindowFromPoint(POINT{60, 60}), first);
    // Where the two overlap, the one made later (above the other) takes the point.
    EXPECT_EQ(WindowFromPoint(POINT{120, 120}), second);
    EXPECT_EQ(WindowFromPoint(POINT{10, 10}), owner);
    // This point is in the unowned window, at 300 to 350, and in the owner too. The owner was
    // raised last, so it wins.
    EXPECT_EQ(WindowFromPoint(POINT{320, 320}), owner);
}

TEST_F(InputTest, ActivationMovesBetweenTopLevelWindows)
{
    const HWND a = MakeTop(0, 0, 100, 100);
    const HWND b = MakeTop(200, 0, 100, 100);
    const HWND bChild = MakeChild(b, 0, 0, 10, 10);
    Pump();
    // The window made last is the active one, which gives the test its starting point.
    EXPECT_EQ(GetActiveWindow(), b);
    Log().seen.clear();
    EXPECT_EQ(SetActiveWindow(a), b);
    // The window losing activation is told before the one gaining it, so the order of the two
    // records matters.
    const std::vector<Seen> activations = SeenOf(WM_ACTIVATE);
    ASSERT_EQ(activations.size(), 2u);
    EXPECT_EQ(activations[0].hwnd, b);
    EXPECT_EQ(activations[0].wParam, WA_INACTIVE);
    EXPECT_EQ(activations[1].hwnd, a);
    EXPECT_EQ(activations[1].wParam, WA_ACTIVE);
    EXPECT_EQ(GetFocus(), a);
    EXPECT_EQ(GetTopWindow(0), a) << "activation raises";
    // Focusing a child of another window activates that window.
    SetFocus(bChild);
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(GetFocus(), bChild);
    // Clicking activates the window under the point.
    InjectClick(POINT{50, 50});
    Drain();
    EXPECT_EQ(GetActiveWindow(), a);
    // When the active window goes, its owner takes over; without one, the topmost other.
    const HWND dialog = CreateWindowExA(0, kClass, "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, b, 0, 0,
                                        nullptr);
    EXPECT_EQ(GetActiveWindow(), dialog);
    ShowWindow(dialog, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), b);
    ShowWindow(dialog, SW_SHOW);
    DestroyWindow(dialog);
    EXPECT_EQ(GetActiveWindow(), b);
    DestroyWindow(b);
    EXPECT_EQ(GetActiveWindow(), a);
}

TEST_F(InputTest, DoubleClicksNeedTheClassStyleTimeAndPlace)
{
    const HWND hwnd = MakeTop(0, 0, 100, 100);
    Pump();
    struct Case {
        const char* what;
        DWORD gap;
        POINT second;
        UINT expected;
    };
    // The second press is judged against the first click at (10, 10). A gap of 600 ms is over the
    // 500 ms default, and (20, 10) is 10 pixels away, outside the small box round the first press.
    const Case cases[] = {
        {"quick, same place", 100, {10, 10}, WM_LBUTTONDBLCLK},
        {"too slow", 600, {10, 10}, WM_LBUTTONDOWN},
        {"too far", 100, {20, 10}, WM_LBUTTONDOWN},
    };
    for (const Case& c : cases) {
        // A long pause keeps the last press of one case from pairing with the first click of the
        // next.
        AdvanceClock(10000);
        InjectClick(POINT{10, 10});
        AdvanceClock(c.gap);
        InjectMouseButton(MouseButton::Left, true, c.second);
        // The range holds left-button presses, releases and double clicks, so the three messages
        // are the first press, its release and the press under test.
        const std::vector<MSG> got = Drain(WM_LBUTTONDOWN, WM_LBUTTONDBLCLK);
        ASSERT_EQ(got.size(), 3u) << c.what;
        EXPECT_EQ(got[2].message, c.expected) << c.what;
        EXPECT_EQ(got[2].hwnd, hwnd);
        // The button is let go and the queue emptied, so the next case starts with the button up.
        InjectMouseButton(MouseButton::Left, false, c.second);
        Drain();
    }
}

// The interval and the box come from the user's mouse settings, read at each press.
TEST_F(InputTest, DoubleClickTimeAndBoxFollowTheSettings)
{
    // The process id in the name keeps test processes running at the same time apart. The folder
    // is removed first, so that nothing left by an earlier process with the same id counts as a
    // setting.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lc-input-test-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    SetSettingsPath((folder / "settings").string());
    // Writes one mouse setting as registry text. The size passed includes the terminating zero, as
    // REG_SZ data should. Numbers are stored as strings too, which is why a case below can hold
    // text that is not a number.
    const auto set = [](const char* name, const char* text) {
        HKEY key = kNullHandle;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Mouse", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                 static_cast<DWORD>(std::strlen(text) + 1)),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    };
    // Read before any value is written, so this is the built-in default.
    EXPECT_EQ(GetDoubleClickTime(), 500u);
    const HWND hwnd = MakeTop(0, 0, 100, 100);
    Pump();
    struct Case {
        const char* speed;
        const char* width;
        DWORD gap;
        POINT second;
        UINT expected;
    };
    // The 600 ms case passes only because 800 replaces the default of 500. A width of 20 allows
    // about 10 pixels to either side, so a press 9 pixels off still counts, which a width of 4
    // would refuse. Every case writes both values, since settings stay in place from one case to
    // the next.
    const Case cases[] = {
        {"200", "4", 300, {10, 10}, WM_LBUTTONDOWN},
        {"200", "4", 150, {10, 10}, WM_LBUTTONDBLCLK},
        {"800", "4", 600, {10, 10}, WM_LBUTTONDBLCLK},
        {"200", "20", 150, {19, 10}, WM_LBUTTONDBLCLK},
        {"200", "20", 150, {21, 12}, WM_LBUTTONDOWN},  // too far down: the height is still 4
        {"not a number", "4", 450, {10, 10}, WM_LBUTTONDBLCLK},  // the default 500
        {"0", "4", 550, {10, 10}, WM_LBUTTONDOWN},
    };
    for (const Case& c : cases) {
        set("DoubleClickSpeed", c.speed);
        set("DoubleClickWidth", c.width);
        AdvanceClock(10000);
        InjectClick(POINT{10, 10});
        AdvanceClock(c.gap);
        InjectMouseButton(MouseButton::Left, true, c.second);
        const std::vector<MSG> got = Drain(WM_LBUTTONDOWN, WM_LBUTTONDBLCLK);
        ASSERT_EQ(got.size(), 3u) << c.speed << " " << c.gap;
        EXPECT_EQ(got[2].message, c.expected) << c.speed << " " << c.width << " " << c.gap;
        EXPECT_EQ(got[2].hwnd, hwnd);
        InjectMouseButton(MouseButton::Left, false, c.second);
        Drain();
    }
    set("DoubleClickSpeed", "200");
    // The getter sees the new value at once, with no window or message involved.
    EXPECT_EQ(GetDoubleClickTime(), 200u);
    SetSettingsPath("");
    std::filesystem::remove_all(folder);
}

TEST_F(InputTest, FrameClicksAreNonClientMessages)
{
    const HWND hwnd = CreateWindowExA(0, kClass, "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                                      200, 0, 0, 0, nullptr);
    Pump();
    InjectMouseButton(MouseButton::Left, true, POINT{50, 10});
    InjectMouseButton(MouseButton::Left, false, POINT{50, 10});
    // Non-client messages are numbered below WM_KEYFIRST, where the default range of Drain starts,
    // so the lower bound has to be given here.
    const std::vector<MSG> got = Drain(WM_NCMOUSEMOVE, WM_MOUSELAST);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].hwnd, hwnd);
    EXPECT_EQ(got[0].message, WM_NCLBUTTONDOWN);
    EXPECT_EQ(got[0].wParam, static_cast<WPARAM>(HTCAPTION));
    // For non-client messages lParam holds screen coordinates, not client ones. A client position
    // would be smaller in y, as the client area begins below the caption.
    EXPECT_EQ(got[0].lParam, MAKELPARAM(50, 10));
}

TEST_F(InputTest, CursorPositionShowCountCursorsAndBeeps)
{
    POINT p;
    ASSERT_TRUE(SetCursorPos(30, 40));
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, 30);
    EXPECT_EQ(p.y, 40);
    EXPECT_EQ(PendingInputCount(), 1u) << "moving the cursor is a mouse move";
    // ShowCursor answers the new count, not the old one. It starts at 0, so two hides give -1 and
    // -2, and one show brings it back to -1.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);

    const HCURSOR arrow = LoadCursorA(0, MAKEINTRESOURCEA(IDC_ARROW));
    const HCURSOR wait = LoadCursorA(0, MAKEINTRESOURCEA(IDC_WAIT));
    ASSERT_NE(arrow, 0u);
    EXPECT_NE(wait, arrow);
    EXPECT_EQ(LoadCursorA(0, MAKEINTRESOURCEA(IDC_ARROW)), arrow) << "shared";
    EXPECT_EQ(LoadCursorA(0, MAKEINTRESOURCEA(5)), 0u) << "no such standard cursor";
    // Id 5 fails with no module but works with one: the list of standard cursors limits only the
    // system's own ids.
    EXPECT_NE(LoadCursorA(7, MAKEINTRESOURCEA(5)), 0u) << "a module's cursor";
    SetCursor(arrow);
    EXPECT_EQ(SetCursor(wait), arrow);
    // The refused call must leave the current cursor alone, which the next line checks.
    EXPECT_EQ(SetCursor(0x7777777), 0u) << "stale cursor refused";
    EXPECT_EQ(GetCursor(), wait);

    ClearBeeps();
    MessageBeep(MB_ICONEXCLAMATION);
    MessageBeep(MB_OK);
    // Beeps are recorded in call order, so the list can be compared whole. It is cleared first to
    // drop earlier ones.
    EXPECT_EQ(Beeps(), (std::vector<UINT>{MB_ICONEXCLAMATION, MB_OK}));
}

TEST_F(InputTest, ClassCursorIsSetOverTheClientArea)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.hCursor = LoadCursorA(0, MAKEINTRESOURCEA(IDC_CROSS));
    wc.lpszClassName = "CrossCursor";
    ASSERT_NE(RegisterClassA(&wc), 0);
    const HWND top = CreateWindowExA(0, "CrossCursor", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, 0,
                                     0, 0, nullptr);
    // The second class differs from the first only in its cursor and name, so the change of cursor
    // can come from nothing else.
    WNDCLASSA beam = wc;
    beam.hCursor = LoadCursorA(0, MAKEINTRESOURCEA(IDC_IBEAM));
    beam.lpszClassName = "BeamCursor";
    ASSERT_NE(RegisterClassA(&beam), 0);
    CreateWindowExA(0, "BeamCursor", "", WS_CHILD | WS_VISIBLE, 20, 20, 10, 10, top, 0, 0, nullptr);
    Pump();
    // Moving alone is not enough: the cursor is checked after Drain has retrieved and dispatched
    // the move.
    InjectMouseMove(POINT{10, 10});
    Drain();
    EXPECT_EQ(GetCursor(), wc.hCursor);
    // The child covers 20 to 30 on both axes, so (25, 25) is over it and (10, 10) was over the
    // parent alone.
    InjectMouseMove(POINT{25, 25});
    Drain();
    EXPECT_EQ(GetCursor(), beam.hCursor) << "the child's own cursor, not its parent's";
}

TEST_F(InputTest, DisabledWindowsGetNoMouseInput)
{
    const HWND top = MakeTop(0, 0, 100, 100, WS_VISIBLE | WS_DISABLED);
    Pump();
    InjectClick(POINT{10, 10});
    // The click is dropped, not held back: after the window is enabled, just the new click's press
    // and release arrive.
    EXPECT_TRUE(Drain().empty());
    EnableWindow(top, TRUE);
    InjectClick(POINT{10, 10});
    EXPECT_EQ(Drain().size(), 2u);
}

}  // namespace
}  // namespace lc::win::testing
