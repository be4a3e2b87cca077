// Sizing a window by the edges and corners of its sizing frame: the hit test of the frame band
// and the drag that follows a press there.
#include "platform/win/WindowManagerInternal.h"

#include "platform/win/Clock.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Presenter.h"
#include "platform/win/Window.h"

#include <algorithm>

namespace lc::win {

namespace {

// A drag gives up after this many turns of its loop, as a menu's tracking does.
constexpr int kMaxSizingTurns = 1 << 22;

struct Sides {
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
};

Sides SidesOf(LRESULT hit)
{
    Sides s;
    s.left = hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT;
    s.right = hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT;
    s.top = hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT;
    s.bottom = hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT;
    return s;
}

// The window's rectangle in the coordinates MoveWindow takes: its parent's client area for
// a child, the screen otherwise.
RECT PlacedRect(HWND hwnd)
{
    RECT r{};
    GetWindowRect(hwnd, &r);
    const Window* window = LookupWindow(hwnd);
    if (window && (window->style & WS_CHILD) && window->parent) {
        POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
        ScreenToClient(window->parent, &corners[0]);
        ScreenToClient(window->parent, &corners[1]);
        r = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    }
    return r;
}

// The smallest and largest sizes the window takes: the frame alone and no limit, unless its
// procedure says otherwise.
void TrackLimits(HWND hwnd, POINT* least, POINT* most)
{
    const Window* window = LookupWindow(hwnd);
    const RECT insets = window ? WindowInsets(*window) : RECT{};
    MINMAXINFO info{};
    info.ptMinTrackSize = POINT{insets.left + insets.right, insets.top + insets.bottom};
    info.ptMaxTrackSize = POINT{1 << 15, 1 << 15};
    SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    *least = POINT{std::max<LONG>(info.ptMinTrackSize.x, insets.left + insets.right),
                   std::max<LONG>(info.ptMinTrackSize.y, insets.top + insets.bottom)};
    *most = POINT{std::max(info.ptMaxTrackSize.x, least->x),
                  std::max(info.ptMaxTrackSize.y, least->y)};
}

// `start` with the dragged sides moved by (dx, dy), kept within the limits; the sides that
// do not move stay where they were.
RECT SizedRect(const RECT& start, const Sides& s, LONG dx, LONG dy, POINT least, POINT most)
{
    RECT r = start;
    if (s.left)
        r.left = std::clamp<LONG>(start.left + dx, start.right - most.x, start.right - least.x);
    if (s.right)
        r.right = std::clamp<LONG>(start.right + dx, start.left + least.x, start.left + most.x);
    if (s.top)
        r.top = std::clamp<LONG>(start.top + dy, start.bottom - most.y, start.bottom - least.y);
    if (s.bottom)
        r.bottom = std::clamp<LONG>(start.bottom + dy, start.top + least.y, start.top + most.y);
    return r;
}

void Place(HWND hwnd, const RECT& r, RECT* shown)
{
    if (r.left == shown->left && r.top == shown->top && r.right == shown->right &&
        r.bottom == shown->bottom)
        return;
    *shown = r;
    MoveWindow(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

}  // namespace

LRESULT FrameEdgeAt(const RECT& screen, POINT p, LONG band, LONG corner)
{
    if (p.x < screen.left || p.x >= screen.right || p.y < screen.top || p.y >= screen.bottom)
        return HTNOWHERE;
    const bool inLeft = p.x < screen.left + band;
    const bool inRight = p.x >= screen.right - band;
    const bool inTop = p.y < screen.top + band;
    const bool inBottom = p.y >= screen.bottom - band;
    if (!inLeft && !inRight && !inTop && !inBottom)
        return HTNOWHERE;
    // On a side, the stretch near a corner counts as the corner.
    const bool left = inLeft || ((inTop || inBottom) && p.x < screen.left + corner);
    const bool right = !left && (inRight || ((inTop || inBottom) && p.x >= screen.right - corner));
    const bool top = inTop || ((inLeft || inRight) && p.y < screen.top + corner);
    const bool bottom = !top && (inBottom || ((inLeft || inRight) && p.y >= screen.bottom - corner));
    if (top)
        return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
    if (bottom)
        return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
    return left ? HTLEFT : HTRIGHT;
}

WORD SizingCursorOf(LRESULT hit)
{
    switch (hit) {
    case HTLEFT:
    case HTRIGHT:
        return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM:
        return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        return IDC_SIZENESW;
    default:
        return 0;
    }
}

void TrackFrameSize(HWND hwnd, LRESULT hit, POINT screen)
{
    const Sides sides = SidesOf(hit);
    if (!IsWindow(hwnd) || (!sides.left && !sides.right && !sides.top && !sides.bottom))
        return;
    const RECT start = PlacedRect(hwnd);
    RECT shown = start;
    POINT least{}, most{};
    TrackLimits(hwnd, &least, &most);
    const HWND previousCapture = GetCapture();
    SetCapture(hwnd);
    MSG msg;
    bool done = false;
    for (int turn = 0; turn < kMaxSizingTurns && !done; ++turn) {
        if (!IsWindow(hwnd))
            return;
        if (!PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
            if (!IsPresenting() || !RunIdleDriver())
                break;
            continue;
        }
        switch (msg.message) {
        case WM_QUIT:
            PostQuitMessage(static_cast<int>(msg.wParam));
            done = true;
            break;
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE:
        case WM_LBUTTONUP:
        case WM_NCLBUTTONUP:
            Place(hwnd, SizedRect(start, sides, msg.pt.x - screen.x, msg.pt.y - screen.y, least,
                                  most),
                  &shown);
            done = msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP;
            break;
        case WM_KEYDOWN:
            if (msg.wParam == VK_ESCAPE) {
                Place(hwnd, start, &shown);
                done = true;
            }
            break;
        default:
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            break;
        }
    }
    if (IsWindow(hwnd) && GetCapture() == hwnd) {
        ReleaseCapture();
        if (previousCapture && IsWindow(previousCapture))
            SetCapture(previousCapture);
    }
}

}  // namespace lc::win
