/*
 * Reads waiting characters and runs a nested message loop for mouse tracking. While TrackMouse
 * runs, other messages are still dispatched, so handlers can run before it returns.
 */
#include "platform/toolbox/ModalInput.h"

#include "platform/win/Input.h"
#include "platform/win/Messages.h"

namespace lc::toolbox {

namespace {

bool NextChar(HWND window, std::uint8_t* character, UINT remove)
{
    MSG message{};
    // Both ends of the filter are WM_CHAR, so mouse or key messages waiting ahead of a character
    // do not hide it.
    if (!PeekMessageA(&message, window, WM_CHAR, WM_CHAR, remove))
        return false;
    *character = static_cast<std::uint8_t>(message.wParam);
    return true;
}

}  // namespace

bool PeekNextChar(HWND window, std::uint8_t* character)
{
    return NextChar(window, character, PM_NOREMOVE);
}

bool TakeNextChar(HWND window, std::uint8_t* character)
{
    return NextChar(window, character, PM_REMOVE);
}

POINT TrackMouse(HWND window, TrackMouseProc proc, void* context)
{
    POINT last{0, 0};
    if (window != 0)
        SetCapture(window);
    for (;;) {
        MSG message{};
        const BOOL got = GetMessageA(&message, 0, 0, 0);
        if (got == 0) {
            // WM_QUIT: left for the loop that waits for it.
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (got < 0)
            break;
        if (message.message == WM_MOUSEMOVE || message.message == WM_LBUTTONUP) {
            // The macros sign-extend: with the capture set, a point left of the window has a
            // negative x.
            last = {GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
            const bool released = message.message == WM_LBUTTONUP;
            if (!proc(context, last, released) || released)
                break;
            continue;
        }
        DispatchMessageA(&message);
    }
    // A handler dispatched above may have moved the capture elsewhere; that one is left alone.
    if (window != 0 && GetCapture() == window)
        ReleaseCapture();
    return last;
}

}  // namespace lc::toolbox
