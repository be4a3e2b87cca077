// Classes, creation and destruction, placement, z-order, longs, subclassing, properties,
// coordinates, hit testing and the visible regions drawing is clipped to.
#include "platform/win/Window.h"

#include "platform/win/Paint.h"
#include "platform/win/WindowSurfaceInternal.h"
#include "platform/win/tests/WmTestSupport.h"

#include <cstring>
#include <string>

namespace lc::win::testing {
namespace {

// Drives the window layer through its Win32-style calls, from registering a class to reading the
// region a window may draw to, and checks return values, message order and geometry. The tests
// build windows with MakeTop and MakeChild and read back Log().seen, the messages their procedure
// recorded; clearing it just before a step leaves only that step's messages to assert on.
// Log().hook runs inside message delivery: returning false lets handling go on, while returning
// true makes the value put in its result pointer the answer. Expected coordinates follow from the
// creation rectangles, so changing a size or style in a set-up line changes the numbers asserted
// after it.
class WindowTest : public WmTest {};

// Leaves no trace in Log(), for tests where only the class description matters.
LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(WindowTest, RegisterClassRefusesBadDescriptions)
{
    struct Case {
        const char* what;
        const char* name;
        WNDPROC proc;
        int clsExtra;
        int wndExtra;
    };
    // Each row spoils one thing in a description that would otherwise register, so a failure
    // points at a single check. The last row relies on the fixture's class being registered
    // already and on names being compared without regard to case.
    const Case cases[] = {
        {"null name", nullptr, PlainProc, 0, 0},
        {"empty name", "", PlainProc, 0, 0},
        {"no procedure", "NoProc", nullptr, 0, 0},
        {"negative extra", "NegExtra", PlainProc, 0, -4},
        {"huge extra", "HugeExtra", PlainProc, 1 << 20, 0},
        {"duplicate, other case", "recordingwindow", PlainProc, 0, 0},
    };
    for (const Case& c : cases) {
        // Zeroed afresh on each pass, so nothing from the previous row can cause the refusal.
        WNDCLASSA wc{};
        wc.lpfnWndProc = c.proc;
        wc.cbClsExtra = c.clsExtra;
        wc.cbWndExtra = c.wndExtra;
        wc.lpszClassName = c.name;
        EXPECT_EQ(RegisterClassA(&wc), 0) << c.what;
    }
    EXPECT_EQ(RegisterClassA(nullptr), 0);
    WNDCLASSEXA ex{};
    // One byte short, with the other fields valid. The same structure registers once the size is
    // corrected, which shows that the size alone was refused.
    ex.cbSize = sizeof ex - 1;
    ex.lpfnWndProc = PlainProc;
    ex.lpszClassName = "BadSize";
    EXPECT_EQ(RegisterClassExA(&ex), 0);
    ex.cbSize = sizeof ex;
    const ATOM atom = RegisterClassExA(&ex);
    // Atoms for strings lie from 0xC000 up to 0xFFFF, so this bound also rules out the failure
    // value 0.
    EXPECT_GE(atom, 0xC000);
    // A window can be created by the class atom too.
    const HWND byAtom = CreateWindowExA(0, MAKEINTATOM(atom), "", WS_POPUP, 0, 0, 5, 5, 0, 0, 0,
                                        nullptr);
    ASSERT_NE(byAtom, 0u);
    char name[32];
    // The count leaves out the terminator: "BadSize" gives 7. With a buffer of 4 the name is cut
    // to three characters plus the terminator, and the return value is what was copied, not the
    // full length.
    EXPECT_EQ(GetClassNameA(byAtom, name, sizeof name), 7);
    EXPECT_STREQ(name, "BadSize");
    EXPECT_EQ(GetClassNameA(byAtom, name, 4), 3);
    EXPECT_STREQ(name, "Bad");
}

TEST_F(WindowTest, UnregisterClassWaitsForItsWindows)
{
    const HWND top = MakeTop(0, 0, 10, 10);
    // A single living window is enough to keep its class registered.
    EXPECT_FALSE(UnregisterClassA(kClass, 0));
    ASSERT_TRUE(DestroyWindow(top));
    EXPECT_TRUE(UnregisterClassA("RECORDINGWINDOW", 0));
    // The name went with the successful call before it, so a second removal finds nothing, and
    // MakeTop, which needs that class, can no longer create a window.
    EXPECT_FALSE(UnregisterClassA(kClass, 0));
    EXPECT_EQ(MakeTop(0, 0, 10, 10), 0u);
}

TEST_F(WindowTest, CreationSendsMessagesInOrderAndPassesParameters)
{
    int parameter = 7;
    void* seenParam = nullptr;
    // Only watches: it returns false so that creation runs its normal course. lParam is read as a
    // CREATESTRUCTA for WM_CREATE alone, because other messages put other things in it.
    Log().hook = [&](HWND, UINT message, WPARAM, LPARAM lParam, LRESULT*) {
        if (message == WM_CREATE)
            seenParam = reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams;
        return false;
    };
    const HWND hwnd = CreateWindowExA(0, kClass, "Title", WS_POPUP, 10, 20, 100, 50, 0, 0, 0,
                                      &parameter);
    ASSERT_NE(hwnd, 0u);
    std::vector<UINT> order;
    for (const Seen& s : Log().seen)
        order.push_back(s.message);
    // The whole log is compared, so an additional message during creation fails the test just as a
    // missing one does.
    EXPECT_EQ(order, (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
    EXPECT_EQ(seenParam, &parameter);
    // Index 2 is WM_SIZE by the order just checked. The popup has no border, so its client size
    // equals the requested 100 by 50, width in the low word.
    EXPECT_EQ(Log().seen[2].lParam, MAKELPARAM(100, 50));
    char text[16];
    EXPECT_EQ(GetWindowTextA(hwnd, text, sizeof text), 5);
    EXPECT_STREQ(text, "Title");
    EXPECT_FALSE(IsWindowVisible(hwnd));
}

TEST_F(WindowTest, CreateCanBeCancelled)
{
    // The two messages cancel with different answers: FALSE from WM_NCCREATE, -1 from WM_CREATE.
    for (UINT cancelAt : {WM_NCCREATE, WM_CREATE}) {
        Log().seen.clear();
        Log().hook = [cancelAt](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
            if (message != cancelAt)
                return false;
            *result = message == WM_NCCREATE ? FALSE : -1;
            return true;
        };
        EXPECT_EQ(MakeTop(0, 0, 10, 10), 0u);
        // A cancelled window still receives WM_NCDESTROY, so a procedure that allocated something
        // early in creation has a place to free it.
        EXPECT_FALSE(SeenOf(WM_NCDESTROY).empty());
    }
    // The hook must go before anything else is created or destroyed, as it would still be
    // answering for the last cancelled message. Unregistering then succeeds only if neither
    // cancelled window is still counted against the class.
    Log().hook = nullptr;
    EXPECT_TRUE(UnregisterClassA(kClass, 0)) << "cancelled windows must not keep the class";
}

TEST_F(WindowTest, CreateRefusesMissingClassAndParents)
{
    const HWND top = MakeTop(0, 0, 10, 10);
    // The destroyed window now serves as a stale handle, tried below both as the parent of a child
    // and as the owner of a popup.
    ASSERT_TRUE(DestroyWindow(top));
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr), 0u);
    // A WS_CHILD window cannot exist without a parent, whereas the same call with WS_POPUP would
    // be accepted.
    EXPECT_EQ(CreateWindowExA(0, kClass, "", WS_CHILD, 0, 0, 1, 1, 0, 0, 0, nullptr), 0u);
    EXPECT_EQ(MakeChild(top, 0, 0, 1, 1), 0u);
    EXPECT_EQ(CreateWindowExA(0, kClass, "", WS_POPUP, 0, 0, 1, 1, top, 0, 0, nullptr), 0u);
}

TEST_F(WindowTest, DestroySendsDestroyParentsFirstAndNcDestroyChildrenFirst)
{
    const HWND top = MakeTop(0, 0, 100, 100);
    const HWND child = MakeChild(top, 0, 0, 50, 50);
    const HWND grandchild = MakeChild(child, 0, 0, 10, 10);
    // For a popup the parent argument names an owner. Passing `child` is deliberate: ownership
    // climbs from it to `top`, so destroying `top` must take this window along too.
    const HWND owned = CreateWindowExA(0, kClass, "", WS_POPUP, 0, 0, 5, 5, child, 0, 0, nullptr);
    ASSERT_NE(owned, 0u);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), top) << "the owner is the top-level window";
    // Focus, capture, a timer and a posted message are each attached to a window in the tree, so
    // that the checks after the destruction can show that none of them outlives its window.
    SetFocus(grandchild);
    SetCapture(child);
    const UINT_PTR timer = SetTimer(child, 5, 100, nullptr);
    ASSERT_NE(timer, 0u);
    PostMessageA(grandchild, WM_USER, 0, 0);
    Log().seen.clear();
    ASSERT_TRUE(DestroyWindow(top));
    std::vector<std::pair<HWND, UINT>> order;
    for (const Seen& s : Log().seen)
        if (s.message == WM_DESTROY || s.message == WM_NCDESTROY)
            order.emplace_back(s.hwnd, s.message);
    // The owned popup is finished completely before `top` hears anything. WM_DESTROY then travels
    // down from top to child to grandchild, and WM_NCDESTROY comes back up, so a parent's last
    // message arrives after those of its children.
    const std::vector<std::pair<HWND, UINT>> expected{
        {owned, WM_DESTROY},      {owned, WM_NCDESTROY},      {top, WM_DESTROY},
        {child, WM_DESTROY},      {grandchild, WM_DESTROY},   {grandchild, WM_NCDESTROY},
        {child, WM_NCDESTROY},    {top, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    for (HWND gone : {top, child, grandchild, owned})
        EXPECT_FALSE(IsWindow(gone));
    EXPECT_EQ(GetFocus(), 0u);
    EXPECT_EQ(GetCapture(), 0u);
    EXPECT_EQ(GetActiveWindow(), 0u);
    EXPECT_FALSE(KillTimer(child, 5));
    MSG msg;
    // No window or message filter is given, so this also proves that the WM_USER posted to
    // `grandchild` was dropped with its window.
    EXPECT_FALSE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_FALSE(DestroyWindow(top));
}

TEST_F(WindowTest, DestroyFromInsideItsOwnDestroyMessageIsRefusedNotRepeated)
{
    int destroys = 0;
    // Re-enters DestroyWindow while the outer call is still delivering WM_DESTROY. The inner call
    // has to fail without sending the message again; otherwise the hook would call itself over and
    // over and the count would pass 1.
    Log().hook = [&](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message == WM_DESTROY) {
            ++destroys;
            EXPECT_FALSE(DestroyWindow(hwnd));
        }
        return false;
    };
    const HWND top = MakeTop(0, 0, 10, 10);
    ASSERT_TRUE(DestroyWindow(top));
    EXPECT_EQ(destroys, 1);
}

TEST_F(WindowTest, StaleHandlesAreRefusedEverywhere)
{
    const HWND stale = MakeTop(0, 0, 10, 10);
    ASSERT_TRUE(DestroyWindow(stale));
    const HWND unknown = 0x12345678;
    // One handle was valid once and the other is just a number, so both a lookup that trusts old
    // handles and one that trusts unknown values would show up here.
    for (HWND bad : {stale, unknown}) {
        RECT r{};
        POINT p{};
        char text[8] = "x";
        MSG msg{};
        EXPECT_EQ(SendMessageA(bad, WM_USER, 0, 0), 0);
        EXPECT_FALSE(PostMessageA(bad, WM_USER, 0, 0));
        EXPECT_EQ(PeekMessageA(&msg, bad, 0, 0, PM_REMOVE), FALSE);
        // The answer is -1 and comes at once, without waiting for a message. As -1 is not zero,
        // loops have to test for > 0, not merely for non-zero.
        EXPECT_EQ(GetMessageA(&msg, bad, 0, 0), -1);
        EXPECT_FALSE(ShowWindow(bad, SW_SHOW));
        EXPECT_FALSE(MoveWindow(bad, 0, 0, 1, 1, TRUE));
        EXPECT_FALSE(SetWindowPos(bad, 0, 0, 0, 1, 1, 0));
        EXPECT_FALSE(GetWindowRect(bad, &r));
        EXPECT_FALSE(GetClientRect(bad, &r));
        EXPECT_FALSE(ClientToScreen(bad, &p));
        EXPECT_FALSE(ScreenToClient(bad, &p));
        EXPECT_FALSE(SetWindowTextA(bad, "a"));
        EXPECT_EQ(GetWindowTextA(bad, text, sizeof text), 0);
        EXPECT_EQ(GetWindowLongA(bad, GWL_STYLE), 0);
        EXPECT_EQ(SetWindowLongPtrA(bad, GWLP_USERDATA, 5), 0);
        EXPECT_FALSE(SetPropA(bad, "p", 1));
        EXPECT_EQ(GetPropA(bad, "p"), 0u);
        EXPECT_EQ(GetParent(bad), 0u);
        EXPECT_EQ(GetWindow(bad, GW_CHILD), 0u);
        EXPECT_FALSE(EnableWindow(bad, FALSE));
        EXPECT_FALSE(IsWindowVisible(bad));
        EXPECT_EQ(ChildWindowFromPoint(bad, p), 0u);
        EXPECT_EQ(SetFocus(bad), 0u);
        EXPECT_EQ(SetCapture(bad), 0u);
        EXPECT_EQ(SetActiveWindow(bad), 0u);
        EXPECT_EQ(SetTimer(bad, 1, 100, nullptr), 0u);
        EXPECT_FALSE(InvalidateRect(bad, nullptr, TRUE));
        EXPECT_FALSE(ValidateRect(bad, nullptr));
        EXPECT_FALSE(GetUpdateRect(bad, &r, FALSE));
        EXPECT_FALSE(UpdateWindow(bad));
        PAINTSTRUCT ps;
        EXPECT_EQ(BeginPaint(bad, &ps), 0u);
        EXPECT_EQ(ScrollWindowEx(bad, 1, 1, nullptr, nullptr, 0, nullptr, 0), RGN_ERROR);
        EXPECT_EQ(SetScrollPos(bad, SB_VERT, 1, TRUE), 0);
        EXPECT_EQ(WindowSurface(bad), nullptr);
        // The region is initialised before the call and released after it even though the call
        // fails, since pixman requires both whatever happens in between.
        pixman_region32_t region;
        pixman_region32_init(&region);
        EXPECT_FALSE(WindowVisibleRegion(bad, &region));
        pixman_region32_fini(&region);
    }
}

TEST_F(WindowTest, PlacementAndCoordinateMapping)
{
    // The one-pixel border takes two pixels from each dimension: 202 by 102 outside leaves a
    // client area of 200 by 100.
    const HWND top = CreateWindowExA(0, kClass, "", WS_POPUP | WS_BORDER | WS_VISIBLE, 100, 50,
                                     202, 102, 0, 0, 0, nullptr);
    const HWND child = MakeChild(top, 10, 20, 30, 40);
    RECT r;
    ASSERT_TRUE(GetClientRect(top, &r));
    EXPECT_EQ(r.right, 200);
    EXPECT_EQ(r.bottom, 100);
    ASSERT_TRUE(GetWindowRect(child, &r));
    EXPECT_EQ(r.left, 111);  // 100 + 1 border + 10
    EXPECT_EQ(r.top, 71);
    POINT p{0, 0};
    ASSERT_TRUE(ClientToScreen(child, &p));
    EXPECT_EQ(p.x, 111);
    EXPECT_EQ(p.y, 71);
    // `p` still holds the screen point 111,71. The client origin of `top` is 101,51 because of its
    // border, which gives 10,20, the place where the child was created.
    ASSERT_TRUE(ScreenToClient(top, &p));
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20);
    POINT pts[2] = {{0, 0}, {5, 5}};
    // Maps straight from child to parent client coordinates: 5,5 plus the child's offset 10,20 is
    // 15,25.
    MapWindowPoints(child, top, pts, 2);
    EXPECT_EQ(pts[1].x, 15);
    EXPECT_EQ(pts[1].y, 25);

    Log().seen.clear();
    ASSERT_TRUE(MoveWindow(child, 5, 6, 70, 80, TRUE));
    ASSERT_EQ(SeenOf(WM_SIZE).size(), 1u);
    EXPECT_EQ(SeenOf(WM_SIZE)[0].lParam, MAKELPARAM(70, 80));
    ASSERT_EQ(SeenOf(WM_MOVE).size(), 1u);
    // WM_MOVE carries the position within the parent's client area, not the screen position.
    EXPECT_EQ(SeenOf(WM_MOVE)[0].lParam, MAKELPARAM(5, 6));
    ASSERT_TRUE(MoveWindow(child, 5, 6, -9, 80, TRUE));
    ASSERT_TRUE(GetClientRect(child, &r));
    EXPECT_EQ(r.right, 0) << "negative sizes become empty";

    RECT adjust{0, 0, 200, 100};
    ASSERT_TRUE(AdjustWindowRect(&adjust, WS_POPUP | WS_BORDER, FALSE));
    EXPECT_EQ(adjust.right - adjust.left, 202);
    // The frame metrics callers lay out with agree with the frames windows get.
    RECT framed{0, 0, 100, 100};
    ASSERT_TRUE(AdjustWindowRect(&framed, WS_OVERLAPPEDWINDOW | WS_VSCROLL, FALSE));
    // The client rectangle starts at 0, so the negated top is exactly the height added above it:
    // sizing frame plus caption.
    EXPECT_EQ(-framed.top, GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION));
    // A vertical scroll bar widens the right side only, so its width is added to the frame there.
    EXPECT_EQ(framed.right - 100, GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
    // An unknown index gives 0 and not an error.
    EXPECT_EQ(GetSystemMetrics(-5), 0);
}

TEST_F(WindowTest, ZOrderAndRelations)
{
    const HWND top = MakeTop(0, 0, 100, 100);
    const HWND a = MakeChild(top, 0, 0, 10, 10, WS_VISIBLE, 1);
    const HWND b = MakeChild(top, 0, 0, 10, 10, WS_VISIBLE, 2);
    const HWND c = MakeChild(top, 0, 0, 10, 10, WS_VISIBLE, 3);
    // Children meet in creation order from GW_CHILD.
    EXPECT_EQ(GetWindow(top, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), 0u);
    EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
    EXPECT_EQ(GetWindow(b, GW_HWNDLAST), c);
    // The move and size flags make the four zeros ignored, so only the order changes. Starting
    // from a, b, c it becomes c, a, b here; inserting c after a gives a, c, b; sending a to the
    // bottom gives c, b, a.
    ASSERT_TRUE(SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(GetTopWindow(top), c);
    ASSERT_TRUE(SetWindowPos(c, a, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), c);
    ASSERT_TRUE(SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(GetWindow(b, GW_HWNDLAST), a);
    EXPECT_EQ(GetParent(b), top);
    EXPECT_TRUE(IsChild(top, b));
    EXPECT_FALSE(IsChild(b, top));
    EXPECT_EQ(GetDlgItem(top, 2), b);
    EXPECT_EQ(GetDlgItem(top, 9), 0u);
    EXPECT_EQ(GetDlgCtrlID(c), 3);
}

TEST_F(WindowTest, SetParentMovesAChildUnderAnotherWindowKeepingItsPosition)
{
    const HWND first = MakeTop(0, 0, 100, 100);
    const HWND second = MakeTop(300, 200, 100, 100);
    const HWND sibling = MakeChild(second, 0, 0, 5, 5);
    const HWND child = MakeChild(first, 10, 20, 30, 40);
    const HWND grandchild = MakeChild(child, 1, 1, 5, 5);
    // Empties the old parent's update region, so that the update found after SetParent can only
    // come from the child leaving.
    ValidateRect(first, nullptr);

    EXPECT_EQ(SetParent(child, second), first);
    EXPECT_EQ(GetParent(child), second);
    EXPECT_EQ(GetWindow(first, GW_CHILD), 0u) << "gone from the old parent's children";
    EXPECT_EQ(GetTopWindow(second), child) << "on top of its new siblings";
    EXPECT_EQ(GetWindow(child, GW_HWNDNEXT), sibling);
    RECT r{};
    ASSERT_TRUE(GetWindowRect(child, &r));
    // The offset within the parent is kept, not the place on the screen: 10,20 inside a window at
    // 300,200 is 310,220. The grandchild's own offset of 1 puts its left edge at 311.
    EXPECT_EQ(r.left, 310);
    EXPECT_EQ(r.top, 220);
    EXPECT_EQ(r.right - r.left, 30);
    EXPECT_EQ(r.bottom - r.top, 40);
    ASSERT_TRUE(GetWindowRect(grandchild, &r));
    EXPECT_EQ(r.left, 311) << "its own children go with it";
    EXPECT_TRUE(GetUpdateRect(first, &r, FALSE)) << "the place it left is painted again";
    EXPECT_EQ(ChildWindowFromPoint(second, POINT{15, 25}), child);

    struct Refusal {
        const char* what;
        HWND window;
        HWND parent;
    };
    // The second and third rows would turn the window tree into a loop. After each refusal the
    // child's parent is checked again, so a call that fails but has already moved something is
    // caught.
    const Refusal refusals[] = {
        {"a top-level window", first, second},
        {"into itself", child, child},
        {"under its own child", child, grandchild},
        {"a stale parent", sibling, static_cast<HWND>(0x7777)},
        {"no parent", sibling, 0},
    };
    for (const Refusal& c : refusals) {
        EXPECT_EQ(SetParent(c.window, c.parent), 0u) << c.what;
        EXPECT_EQ(GetParent(child), second) << c.what;
    }
    EXPECT_EQ(SetParent(child, second), second) << "the same parent again changes nothing";
}

TEST_F(WindowTest, VisibilityAndEnableState)
{
    const HWND top = MakeTop(0, 0, 100, 100, 0);
    const HWND child = MakeChild(top, 0, 0, 10, 10);
    EXPECT_FALSE(IsWindowVisible(child)) << "a hidden parent hides the child";
    // The return value tells whether the window was visible before, not whether the call worked:
    // false here for a successful show, true further down when a visible window is hidden.
    EXPECT_FALSE(ShowWindow(top, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_EQ(GetActiveWindow(), top);
    EXPECT_TRUE(ShowWindow(child, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(child));
    EXPECT_TRUE(ShowWindow(top, SW_MINIMIZE));
    EXPECT_TRUE(IsIconic(top));
    ShowWindow(top, SW_RESTORE);
    EXPECT_FALSE(IsIconic(top));

    Log().seen.clear();
    // Returns whether the window was disabled before, so the first call gives false and the repeat
    // gives true. The repeat sends no WM_ENABLE.
    EXPECT_FALSE(EnableWindow(child, FALSE));
    EXPECT_TRUE(EnableWindow(child, FALSE));
    EXPECT_FALSE(IsWindowEnabled(child));
    EXPECT_EQ(SeenOf(WM_ENABLE).size(), 1u) << "only a change is reported";
    EXPECT_TRUE(EnableWindow(child, TRUE));
    EXPECT_TRUE(IsWindowEnabled(child));
}

TEST_F(WindowTest, MaximiseRestoreAndPlacement)
{
    const HWND top = MakeTop(10, 20, 300, 200);
    ShowWindow(top, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(top));
    RECT r;
    GetWindowRect(top, &r);
    EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXSCREEN));
    WINDOWPLACEMENT wp{};
    // The structure goes in with its length left at zero and is still filled.
    ASSERT_TRUE(GetWindowPlacement(top, &wp));
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    // While maximised, the placement still reports the rectangle to restore to: left 10, and right
    // 10 + 300 = 310. SW_RESTORE then brings that rectangle back, with its bottom at 20 + 200 =
    // 220.
    EXPECT_EQ(wp.rcNormalPosition.left, 10);
    EXPECT_EQ(wp.rcNormalPosition.right, 310);
    ShowWindow(top, SW_RESTORE);
    GetWindowRect(top, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 220);

    // A placement read back from settings: a damaged one changes nothing.
    struct Case {
        const char* what;
        UINT length;
        UINT show;
        RECT rect;
    };
    const Case bad[] = {
        {"wrong length", sizeof(WINDOWPLACEMENT) + 4, SW_SHOWNORMAL, {0, 0, 50, 50}},
        {"unknown show command", sizeof(WINDOWPLACEMENT), 99, {0, 0, 50, 50}},
        {"inverted", sizeof(WINDOWPLACEMENT), SW_SHOWNORMAL, {50, 50, 0, 0}},
        {"far away", sizeof(WINDOWPLACEMENT), SW_SHOWNORMAL, {0, 0, 0x7FFFFFFF, 10}},
    };
    for (const Case& c : bad) {
        const WINDOWPLACEMENT p{c.length, 0, c.show, {0, 0}, {0, 0}, c.rect};
        EXPECT_FALSE(SetWindowPlacement(top, &p)) << c.what;
        // The window must still be where it was, so a refused placement may not be applied in
        // part.
        GetWindowRect(top, &r);
        EXPECT_EQ(r.left, 10) << c.what;
    }
    const WINDOWPLACEMENT good{sizeof(WINDOWPLACEMENT), 0, SW_SHOWNORMAL, {0, 0}, {0, 0},
                               {40, 50, 140, 150}};
    ASSERT_TRUE(SetWindowPlacement(top, &good));
    GetWindowRect(top, &r);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.bottom, 150);
}

TEST_F(WindowTest, WindowLongsExtraBytesAndSubclassing)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingProc;
    // Twelve bytes hold a 32-bit value at offset 0 and a 64-bit one at offset 4, filling offsets 0
    // to 11 exactly.
    wc.cbWndExtra = 12;
    wc.lpszClassName = "WithExtra";
    ASSERT_NE(RegisterClassA(&wc), 0);
    const HWND hwnd = CreateWindowExA(0, "WithExtra", "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
    ASSERT_NE(hwnd, 0u);
    // The setter returns the previous value, so 0 shows that extra bytes start zeroed. A refused
    // write returns 0 as well, which is why each write is followed by a read.
    EXPECT_EQ(SetWindowLongA(hwnd, 0, 0x11223344), 0);
    EXPECT_EQ(GetWindowLongA(hwnd, 0), 0x11223344);
    EXPECT_EQ(SetWindowLongPtrA(hwnd, 4, 0x0102030405060708LL), 0);
    EXPECT_EQ(GetWindowLongPtrA(hwnd, 4), 0x0102030405060708LL);
    // The 64-bit value occupies offsets 4 to 11 with its lowest byte first, so offsets 10 and 11
    // hold 0x02 and 0x01, read as the word 0x0102.
    EXPECT_EQ(GetWindowWord(hwnd, 10), 0x0102);
    // Past the end of the extra bytes.
    EXPECT_EQ(GetWindowLongA(hwnd, 9), 0);
    // The whole value must fit, not just its first byte: eight bytes from offset 5 would reach
    // offset 12, one beyond the last. Four bytes from offset 9 fail in the same way.
    EXPECT_EQ(GetWindowLongPtrA(hwnd, 5), 0);
    EXPECT_EQ(SetWindowLongA(hwnd, 12, 1), 0);
    EXPECT_EQ(GetWindowLongA(hwnd, -99), 0);
    // A procedure is a pointer: the 32-bit forms refuse it.
    EXPECT_EQ(GetWindowLongA(hwnd, GWL_WNDPROC), 0);
    EXPECT_EQ(SetWindowLongA(hwnd, GWL_WNDPROC, 1), 0);
    EXPECT_EQ(SetWindowLongPtrA(hwnd, GWLP_WNDPROC, 0), 0) << "a null procedure is refused";
    EXPECT_EQ(SetWindowLongPtrA(hwnd, GWLP_USERDATA, 42), 0);
    EXPECT_EQ(GetWindowLongPtrA(hwnd, GWLP_USERDATA), 42);
    EXPECT_EQ(GetWindowLongA(hwnd, GWL_STYLE) & static_cast<LONG>(WS_POPUP),
              static_cast<LONG>(WS_POPUP));

    // Subclass: the new procedure sees WM_USER first and passes it on.
    static WNDPROC previous = nullptr;
    // The replacement procedure has to convert to a plain function pointer, so it cannot capture
    // locals; what it shares with the test is static. Statics survive a repeated run in one
    // process, hence the reset that follows.
    static int subclassed = 0;
    subclassed = 0;
    previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) {
            if (m == WM_USER) {
                ++subclassed;
                return CallWindowProcA(previous, h, m, w, l) + 100;
            }
            return CallWindowProcA(previous, h, m, w, l);
        })));
    ASSERT_EQ(previous, &RecordingProc);
    Log().hook = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m != WM_USER)
            return false;
        *r = 5;
        return true;
    };
    // 5 from the hook behind the original procedure plus 100 from the subclass: the sum shows that
    // both ran and that the result came back through the chain.
    EXPECT_EQ(SendMessageA(hwnd, WM_USER, 0, 0), 105);
    EXPECT_EQ(subclassed, 1);
    // A null procedure is answered with 0 and not called.
    EXPECT_EQ(CallWindowProcA(nullptr, hwnd, WM_USER, 0, 0), 0);
}

TEST_F(WindowTest, PropertiesByNameAndAtom)
{
    const HWND hwnd = MakeTop(0, 0, 1, 1);
    EXPECT_TRUE(SetPropA(hwnd, "Owner", 77));
    EXPECT_EQ(GetPropA(hwnd, "owner"), 77u) << "names are case-insensitive";
    EXPECT_TRUE(SetPropA(hwnd, MAKEINTATOM(0xC123), 5));
    EXPECT_EQ(GetPropA(hwnd, MAKEINTATOM(0xC123)), 5u);
    EXPECT_EQ(GetPropA(hwnd, "Missing"), 0u);
    EXPECT_FALSE(SetPropA(hwnd, nullptr, 1));
    // Removal hands back the stored value, again ignoring case. Afterwards the property reads as
    // 0, the same as one that was never set.
    EXPECT_EQ(RemovePropA(hwnd, "OWNER"), 77u);
    EXPECT_EQ(GetPropA(hwnd, "Owner"), 0u);
    EXPECT_EQ(RemovePropA(hwnd, "Owner"), 0u);
}

TEST_F(WindowTest, WindowTextRoundTripsAndTruncates)
{
    const HWND hwnd = MakeTop(0, 0, 1, 1);
    ASSERT_TRUE(SetWindowTextA(hwnd, "Publication 1"));
    EXPECT_EQ(GetWindowTextLengthA(hwnd), 13);
    // Room for four characters and the terminator. The return value counts the characters copied,
    // while GetWindowTextLengthA reports the full 13.
    char small[5];
    EXPECT_EQ(GetWindowTextA(hwnd, small, sizeof small), 4);
    EXPECT_STREQ(small, "Publ");
    // Null is accepted and clears the title.
    ASSERT_TRUE(SetWindowTextA(hwnd, nullptr));
    EXPECT_EQ(GetWindowTextLengthA(hwnd), 0);
}

TEST_F(WindowTest, HitTestingSkipsHiddenAndDisabledChildren)
{
    const HWND top = MakeTop(100, 100, 200, 200);
    const HWND a = MakeChild(top, 0, 0, 100, 100);
    const HWND hidden = MakeChild(top, 100, 0, 100, 100, 0);
    const HWND disabled = MakeChild(top, 0, 100, 100, 100, WS_VISIBLE | WS_DISABLED);
    const HWND inner = MakeChild(a, 10, 10, 20, 20);
    struct Case {
        POINT screen;
        HWND expected;
    };
    // Screen points against a window covering 100 to 300 each way. 250,150 is client 150,50, over
    // the hidden child, and 150,250 is over the disabled one; both fall through to `top`. 300,300
    // misses because right and bottom edges are exclusive.
    const Case cases[] = {
        {{150, 150}, a},       {{115, 115}, inner}, {{250, 150}, top},
        {{150, 250}, top},     {{99, 99}, 0},       {{300, 300}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowFromPoint(c.screen), c.expected) << c.screen.x << "," << c.screen.y;
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{150, 50}), hidden) << "hidden children count";
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{50, 150}), disabled);
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{15, 15}), a) << "only immediate children";
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{-1, 5}), 0u);
    // The topmost of overlapping top-level windows wins.
    const HWND over = MakeTop(120, 120, 10, 10);
    EXPECT_EQ(WindowFromPoint(POINT{125, 125}), over);
}

// Reads visible regions in the coordinates of the top-level window's surface, neither screen nor
// child coordinates: a window at 500,500 is probed with points such as 60,60.
class VisibleRegionTest : public WmTest {
protected:
    // pixman owns the box array, so the boxes are copied out before the region is released. A
    // hidden window still succeeds and yields an empty list.
    static std::vector<RECT> Boxes(HWND hwnd)
    {
        pixman_region32_t region;
        pixman_region32_init(&region);
        EXPECT_TRUE(WindowVisibleRegion(hwnd, &region));
        int count = 0;
        const pixman_box32_t* boxes = pixman_region32_rectangles(&region, &count);
        std::vector<RECT> out;
        for (int i = 0; i < count; ++i)
            out.push_back(RECT{boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
        pixman_region32_fini(&region);
        return out;
    }
    // Edges are half-open like those of the boxes: left and top belong to the rectangle, right and
    // bottom do not.
    static bool Contains(HWND hwnd, int x, int y)
    {
        for (const RECT& r : Boxes(hwnd))
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                return true;
        return false;
    }
};

TEST_F(VisibleRegionTest, ChildUnderASiblingIsClipped)
{
    const HWND top = MakeTop(500, 500, 200, 200);
    const HWND above = MakeChild(top, 0, 0, 100, 100, WS_VISIBLE | WS_CLIPSIBLINGS);
    // The children cover 0 to 100 and 50 to 150 on both axes, so 60,60 lies in the overlap while
    // 120,60 and 140,140 belong to `below` alone.
    const HWND below = MakeChild(top, 50, 50, 100, 100, WS_VISIBLE | WS_CLIPSIBLINGS);
    // `above` was created first, so it is on top: `below` loses the overlap.
    EXPECT_FALSE(Contains(below, 60, 60));
    EXPECT_TRUE(Contains(below, 120, 60));
    EXPECT_TRUE(Contains(below, 140, 140));
    EXPECT_TRUE(Contains(above, 60, 60));
    // Raising `below` gives it the overlap back and takes it from `above`.
    ASSERT_TRUE(SetWindowPos(below, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_TRUE(Contains(below, 60, 60));
    EXPECT_FALSE(Contains(above, 60, 60));
    // Hiding the sibling on top uncovers the area.
    ShowWindow(below, SW_HIDE);
    EXPECT_TRUE(Contains(above, 60, 60));
    EXPECT_TRUE(Boxes(below).empty());
}

TEST_F(VisibleRegionTest, ClippingFollowsTheStyles)
{
    const HWND top = MakeTop(0, 0, 200, 200, WS_VISIBLE | WS_CLIPCHILDREN);
    const HWND a = MakeChild(top, 0, 0, 100, 100);  // no WS_CLIPSIBLINGS
    // Overlaps `a` at 60,60, and neither has the clipping style, so the point remains in this
    // window's region although `a` is above it.
    const HWND b = MakeChild(top, 50, 50, 100, 100);
    EXPECT_TRUE(Contains(b, 60, 60)) << "without WS_CLIPSIBLINGS siblings overlap";
    EXPECT_FALSE(Contains(top, 10, 10)) << "WS_CLIPCHILDREN removes the children";
    // `b` ends at 150, so 180,10 is covered by no child and stays with the parent.
    EXPECT_TRUE(Contains(top, 180, 10));
    // A grandchild is clipped to its parent's client area.
    const HWND inner = MakeChild(a, 80, 80, 50, 50);
    EXPECT_TRUE(Contains(inner, 90, 90));
    // `inner` spans 80 to 130 and would contain 110,110, but its parent `a` ends at 100.
    EXPECT_FALSE(Contains(inner, 110, 110));
    // Surface coordinates: a top-level window's client origin with a frame.
    const HWND framed = CreateWindowExA(0, kClass, "", WS_POPUP | WS_BORDER | WS_VISIBLE, 300, 300,
                                        50, 50, 0, 0, 0, nullptr);
    POINT origin{};
    ASSERT_TRUE(WindowClientOrigin(framed, &origin));
    EXPECT_EQ(origin.x, 1);
    EXPECT_EQ(origin.y, 1);
    EXPECT_EQ(Boxes(framed).size(), 1u);
    // The border takes one pixel on each side of the 50, so the client area runs from 1 to 49 on
    // the surface. The surface itself includes the frame and is the full 50 wide.
    EXPECT_EQ(Boxes(framed)[0].right, 49);
    cairo_surface_t* surface = WindowSurface(framed);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(surface), 50);
    EXPECT_EQ(WindowSurface(MakeChild(framed, 0, 0, 5, 5)), surface) << "children share it";
    ASSERT_TRUE(MoveWindow(framed, 300, 300, 80, 60, TRUE));
    // The surface is asked for again after the resize instead of reusing the earlier pointer, and
    // it has the new outer width.
    EXPECT_EQ(cairo_image_surface_get_width(WindowSurface(framed)), 80);
}

}  // namespace
}  // namespace lc::win::testing
