/*
 * Connects an idle check and an input handler to the main window's timer and message stream, one
 * pair at a time. The pair lives in the static Host, which AttachPageTurner fills as a whole and
 * DetachPageTurner empties as a whole.
 */
#include "app/PageTurnerHost.h"

#include "app/Application.h"
#include "platform/win/Window.h"

namespace {

struct Host {
    void (*idle)() = nullptr;
    std::int32_t (*input)() = nullptr;
    HWND window = 0;
};

Host& TheHost()
{
    static Host host;
    return host;
}

void RunIdleCheck(HWND, UINT, UINT_PTR, DWORD)
{
    // A copy: the check may detach the turner (a failed turn stops it).
    if (void (*idle)() = TheHost().idle)
        idle();
}

// The input that stops the turner: presses, not releases or moves.
bool IsTurnerInput(UINT message)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        return true;
    default:
        return false;
    }
}

}  // namespace

bool AttachPageTurner(void (*idle)(), std::int32_t (*input)())
{
    if (!idle || !input || g_mainWindowHandle == 0)
        return false;
    // Ends the earlier timer first; if SetTimer then fails, nothing stays attached.
    DetachPageTurner();
    if (SetTimer(g_mainWindowHandle, kPageTurnerTimer, kPageTurnerTick, &RunIdleCheck) == 0)
        return false;
    Host& host = TheHost();
    host.idle = idle;
    host.input = input;
    host.window = g_mainWindowHandle;
    return true;
}

void DetachPageTurner()
{
    Host& host = TheHost();
    // Uses the window the timer was made on, not the present main window, and skips one already
    // destroyed.
    if (host.window != 0 && IsWindow(host.window))
        KillTimer(host.window, kPageTurnerTimer);
    host = Host{};
}

bool IsPageTurnerAttached()
{
    return TheHost().input != nullptr;
}

bool OfferInputToPageTurner(MSG* message)
{
    std::int32_t (*input)() = TheHost().input;
    if (!message || !input || !IsTurnerInput(message->message))
        return false;
    input();
    // Blanked after the handler returns, so the press is swallowed even when the handler has
    // detached the turner.
    message->message = WM_NULL;
    message->wParam = 0;
    message->lParam = 0;
    return true;
}
