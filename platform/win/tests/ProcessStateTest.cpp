// The one reset of the process state: what ResetWindowManager drops, and what it keeps for
// the libraries and callers that hold it across tests.
#include "platform/win/Input.h"

#include "platform/win/Accelerator.h"
#include "platform/win/Clock.h"
#include "platform/win/Controls.h"
#include "platform/win/Dialog.h"
#include "platform/win/Gdi.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/Menu.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Messages.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Window.h"

#include <gtest/gtest.h>

#include <functional>

namespace lc::win {
namespace {

// Makes one object of each kind, resets the window manager and then asks for each object again
// through the ordinary calls. Two tables sort the outcome into what must be gone and what must
// still work. Afterwards the system classes and a new window are made, to show that the state is
// usable and that an old handle stays dead.
LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT PassOn(int code, WPARAM wParam, LPARAM lParam)
{
    return CallNextHookEx(0, code, wParam, lParam);
}

// The question is kept as a function because the tables are filled first and asked afterwards,
// entry by entry, with `what` naming the one that failed.
struct Check {
    const char* what;
    std::function<bool()> holds;
};

TEST(ProcessState, TheResetDropsTheSessionAndKeepsWhatCallersHold)
{
    // Clears whatever earlier tests in the same process left behind.
    ResetWindowManager();
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "ResetProbe";
    ASSERT_NE(RegisterClassA(&wc), 0);
    const HWND window =
        CreateWindowExA(0, "ResetProbe", "", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(PostMessageA(window, WM_USER, 0, 0));
    // A timer without a window, so that it cannot vanish merely because its window was destroyed.
    const UINT_PTR timer = SetTimer(0, 0, 10, nullptr);
    ASSERT_NE(timer, 0u);
    // Moves the clock off zero, so that reading 0 after the reset means something.
    AdvanceClock(500);
    const HMENU menu = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(menu, MF_STRING, 1, "&Item"));
    const ACCEL accel{FVIRTKEY, VK_F1, 1};
    const HACCEL table = CreateAcceleratorTableA(&accel, 1);
    ASSERT_NE(table, 0u);
    PushModalAnswer(ModalKind::MessageBox, IDOK);
    const HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    const HGLOBAL block = GlobalAlloc(GHND, 16);
    const HHOOK hook = SetWindowsHookExA(WH_MSGFILTER, PassOn, 0, 0);
    ASSERT_NE(hook, 0u);
    const HCURSOR arrow = LoadCursorA(0, MAKEINTRESOURCEA(IDC_ARROW));
    ASSERT_NE(arrow, 0u);

    ResetWindowManager();

    WNDCLASSA info{};
    MSG msg{};
    const Check dropped[] = {
        {"the window", [&] { return !IsWindow(window); }},
        {"the class", [&] { return !GetClassInfoA(0, "ResetProbe", &info); }},
        {"the posted message", [&] { return !PeekMessageA(&msg, 0, 0, 0, PM_REMOVE); }},
        {"the timer", [&] { return !KillTimer(0, timer); }},
        {"the clock", [&] { return GetTickCount() == 0; }},
        {"the menu", [&] { return GetMenuItemCount(menu) == -1; }},
        {"the accelerator table", [&] { return CopyAcceleratorTableA(table, nullptr, 0) == 0; }},
        {"the scripted answer", [&] { return PendingModalResponders(ModalKind::MessageBox) == 0; }},
    };
    for (const Check& c : dropped)
        EXPECT_TRUE(c.holds()) << c.what << " outlived the reset";

    // Asking about the hook also removes it, so it needs no clean-up at the end.
    const Check kept[] = {
        {"the brush", [&] { return GetObjectType(brush) == OBJ_BRUSH; }},
        {"the memory block", [&] { return GlobalSize(block) == 16; }},
        {"the cursor", [&] { return LoadCursorA(0, MAKEINTRESOURCEA(IDC_ARROW)) == arrow; }},
        {"the hook", [&] { return UnhookWindowsHookEx(hook) == TRUE; }},
    };
    for (const Check& c : kept)
        EXPECT_TRUE(c.holds()) << c.what << " was lost in the reset";

    // The system classes come back as at start-up, on demand.
    ASSERT_TRUE(EnsureControlClasses());
    const HWND button =
        CreateWindowExA(0, "BUTTON", "OK", WS_POPUP, 0, 0, 40, 20, 0, 0, 0, nullptr);
    EXPECT_NE(button, 0u);
    EXPECT_TRUE(DestroyWindow(button));

    // The dropped window's handle is not given out again.
    ASSERT_NE(RegisterClassA(&wc), 0);
    // The class had to be registered again first, since the reset dropped it with the window.
    const HWND again =
        CreateWindowExA(0, "ResetProbe", "", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
    EXPECT_NE(again, 0u);
    EXPECT_NE(again, window);
    EXPECT_FALSE(IsWindow(window));

    // The reset keeps the brush and the block, so the test frees them itself; GlobalFree returns 0
    // on success.
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_EQ(GlobalFree(block), 0u);
    ResetWindowManager();
}

}  // namespace
}  // namespace lc::win
