// A fresh window manager per test, one recording window class, and helpers to pump messages.
#pragma once

#include "platform/win/Clock.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace lc::win::testing {

struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Messages the recording class's procedure received, in order, and a per-test hook that may
// answer a message instead of DefWindowProcA (return true and set *result).
struct Recorder {
    std::vector<Seen> seen;
    std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> hook;
    std::vector<RECT> paints;  // rcPaint of each WM_PAINT the procedure handled
};

inline Recorder& Log()
{
    static Recorder recorder;
    return recorder;
}

inline LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Log().seen.push_back(Seen{hwnd, message, wParam, lParam});
    LRESULT result = 0;
    if (Log().hook && Log().hook(hwnd, message, wParam, lParam, &result))
        return result;
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        Log().paints.push_back(ps.rcPaint);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

inline constexpr const char* kClass = "RecordingWindow";

class WmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetWindowManager();
        Log() = Recorder{};
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = kClass;
        ASSERT_NE(RegisterClassA(&wc), 0);
    }
    void TearDown() override
    {
        ResetWindowManager();
        Log() = Recorder{};
    }

    static HWND MakeTop(int x, int y, int w, int h, DWORD style = WS_VISIBLE)
    {
        return CreateWindowExA(0, kClass, "top", WS_POPUP | style, x, y, w, h, 0, 0, 0, nullptr);
    }
    static HWND MakeChild(HWND parent, int x, int y, int w, int h, DWORD style = WS_VISIBLE,
                          int id = 0)
    {
        return CreateWindowExA(0, kClass, "child", WS_CHILD | style, x, y, w, h, parent,
                               static_cast<HMENU>(id), 0, nullptr);
    }
    // Retrieves and dispatches every message that is waiting now; answers how many.
    static int Pump()
    {
        int count = 0;
        MSG msg;
        while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE) && count < 10000) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            ++count;
        }
        return count;
    }
    // The screen point of a client point of `window`.
    static POINT At(HWND window, int x, int y)
    {
        POINT p{x, y};
        ClientToScreen(window, &p);
        return p;
    }
    // Presses and releases a key, then pumps.
    static void Key(int key, unsigned modifiers = 0)
    {
        InjectKey(key, true, modifiers);
        InjectKey(key, false, modifiers);
        Pump();
    }
    // The notification codes the parent got from `control` (WM_COMMAND with its id), in
    // order; forgets every message seen.
    static std::vector<int> TakeNotifications(HWND control)
    {
        std::vector<int> codes;
        for (const Seen& s : Log().seen)
            if (s.message == WM_COMMAND && static_cast<HWND>(s.lParam) == control) {
                EXPECT_EQ(LOWORD(s.wParam), GetDlgCtrlID(control));
                codes.push_back(HIWORD(s.wParam));
            }
        Log().seen.clear();
        return codes;
    }
    static std::vector<Seen> SeenOf(UINT message)
    {
        std::vector<Seen> out;
        for (const Seen& s : Log().seen)
            if (s.message == message)
                out.push_back(s);
        return out;
    }
};

}  // namespace lc::win::testing
