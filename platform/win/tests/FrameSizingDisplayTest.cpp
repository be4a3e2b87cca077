// A window sized by its frame on a real X server: xdotool presses on the bottom right corner
// of a child window's sizing frame, moves the pointer and lets go, as a person would; the
// window follows the pointer and ends at the size the drag made. Skipped where Xvfb or
// xdotool is missing.
#include "platform/win/Clock.h"
#include "platform/win/Presenter.h"
#include "platform/win/Window.h"
#include "platform/win/tests/WmTestSupport.h"
#include "platform/win/tests/XServerProbe.h"
#include "platform/win/tests/XvfbSession.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace lc::win::testing {
namespace {

using Clock = std::chrono::steady_clock;

class FrameSizingDisplayTest : public OnXServerTest {
protected:
    // The pointer moved to `at`, then the button pressed or let go (`button` "mousedown",
    // "mouseup"), or only moved (empty).
    bool Pointer(POINT at, const char* button) const
    {
        std::vector<std::string> args{std::string(kXdotoolPath), std::string("mousemove"),
                                      std::to_string(at.x), std::to_string(at.y)};
        if (button[0] != '\0') {
            args.emplace_back(button);
            args.emplace_back("1");
        }
        return m_x.Run(args).exitCode == 0;
    }
};

TEST_F(FrameSizingDisplayTest, APersonDragsTheCornerOfTheFrameAndTheWindowFollows)
{
    if (!Ready())
        return;
    const HWND top = CreateWindowExA(0, kClass, "sizing", WS_OVERLAPPEDWINDOW, 100, 80, 600,
                                     400, 0, 0, 0, nullptr);
    ShowWindow(top, SW_SHOW);
    const HWND child = CreateWindowExA(0, kClass, "sized", WS_CHILD | WS_VISIBLE | WS_CAPTION |
                                       WS_THICKFRAME, 40, 30, 200, 150, top, 0, 0, nullptr);
    ASSERT_NE(child, 0);
    UpdateWindow(top);
    Pump();
    PresenterFlush();
    // A timer keeps the loop turning while the display has nothing to say.
    SetTimer(top, 1, 20, nullptr);
    RECT before{};
    GetWindowRect(child, &before);
    const POINT corner{before.right - 2, before.bottom - 2};

    // The person's steps, one per idle turn once the previous one is done; the last one
    // waits for the window to reach the size and ends the loop.
    const std::vector<std::function<bool()>> steps = {
        [&] { return Pointer(corner, "mousedown"); },
        [&] { return Pointer(POINT{corner.x + 30, corner.y + 20}, ""); },
        [&] { return Pointer(POINT{corner.x + 60, corner.y + 40}, "mouseup"); },
        [&] {
            RECT now{};
            GetWindowRect(child, &now);
            if (now.right != before.right + 60 || now.bottom != before.bottom + 40)
                return false;
            PostQuitMessage(0);
            return true;
        },
    };
    std::size_t step = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    SetIdleDriver([&] {
        if (Clock::now() > deadline) {
            PostQuitMessage(1);
            return true;
        }
        if (step < steps.size() && steps[step]())
            ++step;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Nothing of its own to say: the loop then waits on the display for what xdotool did.
        return false;
    });
    MSG msg;
    while (GetMessageA(&msg, 0, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    SetIdleDriver({});
    EXPECT_EQ(step, steps.size()) << "stuck at step " << step;
    RECT after{};
    GetWindowRect(child, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right + 60);
    EXPECT_EQ(after.bottom, before.bottom + 40);
    EXPECT_EQ(GetCapture(), static_cast<HWND>(0)) << "the drag kept the mouse";
}

}  // namespace
}  // namespace lc::win::testing
