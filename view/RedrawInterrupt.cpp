// CheckRedrawInterrupt: whether the input waiting in the queue should stop a redraw.
//
// The first queued message is examined without removing it, again and again: messages that
// cannot matter (modifier keys, cursor and timer traffic, a mouse move with no button) are
// removed and dispatched or dropped, and the next one is examined; a click or a key press
// answers 1 (stop); a message for the publication window or none ends the looking, and a
// final test of the mouse button and the active window answers. Other windows that want
// painting paint at once, so that they do not stop the redraw.
#include "view/DrawPipeline.h"

#include "view/DrawDC.h"

#include "store/PageRecords.h"

#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Region.h"
#include "platform/win/Window.h"

namespace {

constexpr UINT kWmPaintIcon = 0x0026;
constexpr UINT kWmEnterIdle = 0x0121;
constexpr UINT kWmSystemTimer = 280;
constexpr UINT kPrivateMessage1 = 49303;
constexpr UINT kPrivateMessage2 = 49305;
// The non-client mouse messages whose hit-test codes 0 (nowhere) and -2 (transparent) are
// dropped.
constexpr UINT kNcMouseFirst = 161;
constexpr UINT kNcMouseLast = 169;
constexpr LPARAM kKeyWasDown = 1 << 30;
constexpr LPARAM kKeyContextAlt = 1 << 29;

bool PointerEditingState(std::int16_t state)
{
    return state == 3 || state == 5;
}

void RemoveNext(MSG* message)
{
    PeekMessageA(message, 0, 0, 0, PM_REMOVE);
}

void RemoveAndDispatch()
{
    MSG message{};
    if (PeekMessageA(&message, 0, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
}

// The publication window's pending update joins the deferred region; the window is
// validated so that the paint that would follow does not stop the redraw.
void DeferPubWindowUpdate(HWND window)
{
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    if (!update) {
        ValidateRect(window, nullptr);
        return;
    }
    GetUpdateRgn(window, update, FALSE);
    {
        CurrentPubChange change;
        if (change->deferredRedrawRegion) {
            CombineRgn(change->deferredRedrawRegion, change->deferredRedrawRegion, update,
                       RGN_OR);
            DeleteObject(update);
        } else {
            change->deferredRedrawRegion = update;
        }
    }
    ValidateRect(window, nullptr);
}

bool LeftButtonQueued()
{
    MSG message{};
    return PeekMessageA(&message, 0, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE) != FALSE;
}

std::int16_t FinalTest(HWND pubWindow, HWND mainWindow)
{
    if (lc::win::IsKeyDown(VK_LBUTTON))
        return 1;
    const HWND active = GetActiveWindow();
    if (active == 0 || active == pubWindow || active == mainWindow)
        return 0;
    const DWORD style = static_cast<DWORD>(GetWindowLongA(active, GWL_STYLE));
    if (IsWindowVisible(active) && (style & WS_BORDER) != 0)
        return 0;
    return 1;
}

}  // namespace

std::int16_t CheckRedrawInterrupt()
{
    if (RedrawNoInterruptDepth() != 0)
        return 0;
    const HWND pubWindow = PubWindow();
    for (;;) {
        MSG message{};
        if (!PeekMessageA(&message, 0, 0, 0, PM_NOREMOVE))
            break;
        const HWND target = message.hwnd;
        const int key = static_cast<int>(message.wParam);
        switch (message.message) {
        case WM_PAINT:
        case WM_ERASEBKGND:
            if (target != 0 && target == pubWindow) {
                if ((RedrawFlags() & kRedrawPainting) == 0)
                    return FinalTest(pubWindow, RegisteredMainWindow());
                DeferPubWindowUpdate(target);
                continue;
            }
            {
                const HDC drawDC = CurrentDrawDC();
                const HWND drawWindow = CurrentDrawWindow();
                RemoveNext(&message);
                DispatchMessageA(&message);
                SetCurrentDrawDC(drawDC);
                SetCurrentDrawWindow(drawWindow);
                if (message.message == WM_PAINT && target != 0 &&
                    GetUpdateRect(target, nullptr, FALSE))
                    return 1;
            }
            continue;
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONUP:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
            return 1;
        case WM_KEYDOWN: {
            const bool ctrl = key == VK_CONTROL || lc::win::IsKeyDown(VK_CONTROL);
            const bool space = key == VK_SPACE || lc::win::IsKeyDown(VK_SPACE);
            if (ctrl && space) {
                if (LeftButtonQueued())
                    return 1;
                return FinalTest(pubWindow, RegisteredMainWindow());
            }
            if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU) {
                RemoveAndDispatch();
                continue;
            }
            if (PointerEditingState(ToolsToolState()) || (message.lParam & kKeyWasDown) == 0)
                return 1;
            RemoveNext(&message);   // an auto-repeat: dropped
            continue;
        }
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if ((key == VK_TAB && (message.lParam & kKeyContextAlt) != 0) || key == VK_MENU)
                return 1;
            RemoveAndDispatch();
            continue;
        case WM_SYSKEYDOWN:
            if (key == VK_MENU) {
                RemoveAndDispatch();
                continue;
            }
            return 1;
        case WM_MOUSEMOVE:
            if ((message.wParam & MK_LBUTTON) != 0) {
                if (target != 0 && target == pubWindow && PointerEditingState(ToolsToolState()))
                    return 0;
                return 1;
            }
            RemoveAndDispatch();
            continue;
        case WM_RBUTTONUP:
        case kWmEnterIdle:
            RemoveNext(&message);
            continue;
        case WM_SETCURSOR:
        case kWmPaintIcon:
        case WM_NCMOUSEMOVE:
        case WM_TIMER:
        case kWmSystemTimer:
        case kPrivateMessage1:
        case kPrivateMessage2:
            RemoveAndDispatch();
            continue;
        default:
            break;
        }
        // WM_LBUTTONDBLCLK and every other message.
        if (target == 0 || target == pubWindow)
            break;
        if (message.message >= kNcMouseFirst && message.message <= kNcMouseLast) {
            const auto hit = static_cast<std::int32_t>(static_cast<std::int16_t>(key));
            if (hit == 0 || hit == -2) {
                MSG dropped{};
                while (PeekMessageA(&dropped, 0, kNcMouseFirst, kNcMouseLast, PM_REMOVE)) {
                }
                continue;
            }
        }
        return 1;
    }
    return FinalTest(pubWindow, RegisteredMainWindow());
}
