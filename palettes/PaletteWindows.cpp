#include "palettes/PaletteWindows.h"

#include "palettes/PaletteManager.h"

#include "platform/win/Clock.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Presenter.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr const char* kPaletteClass = "lcPaletteWindow";
constexpr const char* kPaneClass = "lcPalettePane";
// Palette windows float above the main window's other children, inside its client area: the
// drag limits keep them there, and so they are part of the main window's picture on a display
// and headless alike. Without a main window they are pop-ups of their own.
constexpr DWORD kPaletteStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;

LRESULT PaneProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(hwnd, &ps);
        RECT client{};
        GetClientRect(hwnd, &client);
        HBRUSH face = CreateSolidBrush(IsWindowEnabled(hwnd) ? RGB(255, 255, 255)
                                                             : RGB(224, 224, 224));
        FillRect(dc, &client, face);
        DeleteObject(face);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool RegisterPaletteClasses()
{
    static bool registered = false;
    if (registered && GetClassInfoA(0, kPaletteClass, nullptr))
        return true;
    WNDCLASSA palette{};
    palette.style = CS_DBLCLKS;
    palette.lpfnWndProc = &PaletteWindow::WindowProc;
    palette.lpszClassName = kPaletteClass;
    WNDCLASSA pane{};
    pane.lpfnWndProc = &PaneProc;
    pane.lpszClassName = kPaneClass;
    WNDCLASSA existing{};
    if (!GetClassInfoA(0, kPaletteClass, &existing) && !RegisterClassA(&palette))
        return false;
    if (!GetClassInfoA(0, kPaneClass, &existing) && !RegisterClassA(&pane))
        return false;
    registered = true;
    return true;
}

// Whether the left button's release is waiting in the queue (left there), and where it
// happened in screen coordinates.
bool ButtonReleasePending(POINT* at)
{
    MSG msg{};
    if (!PeekMessageA(&msg, 0, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE) &&
        !PeekMessageA(&msg, 0, WM_NCLBUTTONUP, WM_NCLBUTTONUP, PM_NOREMOVE))
        return false;
    *at = msg.pt;
    return true;
}

}  // namespace

bool EnabledForMode(std::uint16_t flags, int mode, bool enabled, const ModeContext& context)
{
    switch (mode) {
    case 1: case 2: case 4: case 8: case 16: case 32: case 256: case 512: case 1024:
        return (flags & mode) == 0;
    case kModeFrame64:
    case kModeSystemPalette:
        return enabled;
    default:
        if ((flags & kModeNoPub) && context.toolState <= 1)
            return false;
        if ((flags & kModeStoryEditor) && context.storyEditorActive)
            return false;
        if ((flags & kModeLayoutView) && context.layoutViewActive)
            return false;
        return true;
    }
}

// ---- PaletteWindow -----------------------------------------------------------------------

PaletteWindow::PaletteWindow(PaletteManager* manager, std::int16_t kind)
    : m_manager(manager), m_kind(kind)
{
}

PaletteWindow::~PaletteWindow()
{
    if (m_hwnd && IsWindow(m_hwnd)) {
        SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hwnd);
    }
}

SIZE PaletteWindow::FrameSizeForClient(LONG width, LONG height)
{
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, kPaletteStyle, FALSE, WS_EX_TOOLWINDOW);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

bool PaletteWindow::Create(HWND owner, const RECT& frame, const char* title)
{
    if (!RegisterPaletteClasses())
        return false;
    m_hwnd = CreateWindowExA(WS_EX_TOOLWINDOW, kPaletteClass, title ? title : "",
                             kPaletteStyle | (owner ? WS_CHILD : WS_POPUP), frame.left, frame.top,
                             frame.right - frame.left, frame.bottom - frame.top, owner, 0, 0,
                             nullptr);
    if (!m_hwnd)
        return false;
    SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowPos(m_hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return true;
}

bool PaletteWindow::IsVisible() const
{
    return m_hwnd && IsWindowVisible(m_hwnd);
}

void PaletteWindow::Show(bool show)
{
    if (m_hwnd)
        ShowWindow(m_hwnd, show ? SW_SHOWNOACTIVATE : SW_HIDE);
}

RECT PaletteWindow::ScreenFrame() const
{
    RECT r{};
    if (m_hwnd)
        GetWindowRect(m_hwnd, &r);
    return r;
}

RECT PaletteWindow::Frame() const
{
    RECT r = ScreenFrame();
    const HWND owner = m_manager ? m_manager->Host().mainWindow : 0;
    if (owner) {
        POINT origin{0, 0};
        ClientToScreen(owner, &origin);
        r = RECT{r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
    }
    return r;
}

void PaletteWindow::SetFrame(const RECT& frame)
{
    // A child is placed in its parent's client coordinates, which are the frame's.
    if (m_hwnd)
        SetWindowPos(m_hwnd, 0, frame.left, frame.top, frame.right - frame.left,
                     frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void PaletteWindow::MoveBy(POINT offset)
{
    const RECT r = Frame();
    SetWindowPos(m_hwnd, 0, r.left + offset.x, r.top + offset.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void PaletteWindow::AdjustHideNesting(int direction)
{
    if (direction == 1)
        m_hideNesting = static_cast<std::int16_t>(std::min(0, m_hideNesting + 1));
    else
        --m_hideNesting;
}

void PaletteWindow::OnPaint(HDC dc, const RECT& client)
{
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &client, face);
    DeleteObject(face);
}

void PaletteWindow::DragByCaption(POINT start)
{
    const POINT offset = DragOutline(start, ScreenFrame(), false);
    if (offset.x != kNoSnap && (offset.x != 0 || offset.y != 0))
        MoveBy(offset);
}

POINT PaletteWindow::DragOutline(POINT start, const RECT& frame, bool snapToSelf)
{
    // The outline follows the cursor and sticks to a snap position while the cursor stays
    // within the snap's dead zone; the caller moves the window once, at the release.
    SetCapture(m_hwnd);
    const RECT area = m_manager ? m_manager->ScreenWorkArea() : frame;
    // A release outside the main window's client area (inset by 2) cancels the drag.
    RECT limits = area;
    if (const HWND main = m_manager ? m_manager->Host().mainWindow : 0) {
        RECT client{};
        GetClientRect(main, &client);
        POINT origin{0, 0};
        ClientToScreen(main, &origin);
        limits = RECT{origin.x + 2, origin.y + 2, origin.x + client.right - 2,
                      origin.y + client.bottom - 2};
    }
    const std::vector<RECT> others =
        m_manager ? m_manager->SnapFrames(snapToSelf ? nullptr : this) : std::vector<RECT>{};
    POINT reference = start;
    bool escaped = false;
    bool sticking = false;
    bool inside = true;
    for (;;) {
        POINT cursor{};
        GetCursorPos(&cursor);
        // The release ends the drag where it happened. On a display the button's state may
        // lag behind the events still coming in, so only the release message counts there.
        const bool buttonUp = !(GetAsyncKeyState(VK_LBUTTON) & 0x8000);
        const bool released =
            ButtonReleasePending(&cursor) || (!lc::win::IsPresenting() && buttonUp);
        const bool shift = (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
        const RECT outline{frame.left + cursor.x - start.x, frame.top + cursor.y - start.y,
                           frame.right + cursor.x - start.x, frame.bottom + cursor.y - start.y};
        const PaletteSnap snap = ComputePaletteSnap(outline, area, others, shift, cursor);
        const bool hasSnap = snap.offset.x != kNoSnap && snap.offset.y != kNoSnap &&
                             (snap.offset.x != 0 || snap.offset.y != 0);
        // The dead zone: a snap holds while the cursor stays within 6 pixels per snap kind.
        const LONG d = 6 * snap.kind;
        if (shift || std::labs(cursor.x - start.x) > d || std::labs(cursor.y - start.y) > d)
            escaped = true;
        if (!sticking)
            sticking = hasSnap && escaped;
        else if (!hasSnap)
            sticking = false;
        if (sticking)
            cursor = POINT{cursor.x + snap.offset.x, cursor.y + snap.offset.y};
        reference = cursor;
        inside = cursor.x >= limits.left && cursor.x < limits.right &&
                 cursor.y >= limits.top && cursor.y < limits.bottom;
        if (released)
            break;
        // Headless nothing more can come once the injected input is used up.
        if (!lc::win::IsPresenting() && lc::win::PendingInputCount() == 0)
            break;
        // Let the display's events come in; headless the next injected event is read.
        MSG msg{};
        PeekMessageA(&msg, 0, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE);
        if (lc::win::IsPresenting())
            Sleep(2);
    }
    ReleaseCapture();
    // A release outside the limits cancels the drag.
    if (!inside)
        return POINT{kNoSnap, kNoSnap};
    return POINT{reference.x - start.x, reference.y - start.y};
}

LRESULT PaletteWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<PaletteWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(hwnd, &ps);
        RECT client{};
        GetClientRect(hwnd, &client);
        self->OnPaint(dc, client);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_NCLBUTTONDOWN:
        if (wParam == HTCAPTION) {
            self->DragByCaption(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        }
        break;
    case WM_LBUTTONDOWN:
        self->OnClick(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_LBUTTONDBLCLK:
        self->OnDoubleClick(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_CLOSE:
        // The close box hides the palette; it is never destroyed.
        static_cast<void>(SetPaletteShown(self->Kind(), 0));
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// ---- FloatingPaletteWindow ---------------------------------------------------------------

FloatingPaletteWindow::FloatingPaletteWindow(PaletteManager* manager, std::int16_t kind,
                                             std::uint16_t modeFlags)
    : PaletteWindow(manager, kind), m_modeFlags(modeFlags)
{
}

void FloatingPaletteWindow::OnMode(int mode)
{
    const ModeContext context = m_manager ? m_manager->CurrentModeContext() : ModeContext{};
    const bool enabled = EnabledForMode(m_modeFlags, mode, m_enabled, context);
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (Handle()) {
        EnableWindow(Handle(), enabled ? TRUE : FALSE);
        if (IsVisible())
            InvalidateRect(Handle(), nullptr, FALSE);
    }
}

// ---- PalettePane -------------------------------------------------------------------------

PalettePane::PalettePane(std::int16_t id, std::string title, std::uint32_t savedValue,
                         std::uint16_t modeFlags)
    : m_id(id), m_title(std::move(title)), m_savedValue(savedValue), m_modeFlags(modeFlags)
{
}

PalettePane::~PalettePane()
{
    DestroyView();
}

bool PalettePane::CreateView(HWND group)
{
    if (!RegisterPaletteClasses())
        return false;
    m_hwnd = CreateWindowExA(0, kPaneClass, m_title.c_str(), WS_CHILD, 0, 0, kDefaultWidth,
                             kDefaultHeight, group, 0, 0, nullptr);
    return m_hwnd != 0;
}

void PalettePane::DestroyView()
{
    if (m_hwnd && IsWindow(m_hwnd))
        DestroyWindow(m_hwnd);
    m_hwnd = 0;
}

void PalettePane::UpdateVisibilityForMode(int mode, const ModeContext& context)
{
    const bool enabled = EnabledForMode(m_modeFlags, mode, m_enabled, context);
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (m_hwnd) {
        EnableWindow(m_hwnd, enabled ? TRUE : FALSE);
        if (IsWindowVisible(m_hwnd))
            InvalidateRect(m_hwnd, nullptr, FALSE);
    }
}

// ---- PaletteGroupWindow ------------------------------------------------------------------

PaletteGroupWindow::PaletteGroupWindow(PaletteManager* manager, std::int16_t kind)
    : PaletteWindow(manager, kind)
{
}

void PaletteGroupWindow::AddPaneTab(PalettePane* pane)
{
    m_panes.push_back(pane);
    pane->owner = this;
    if (pane->Handle())
        ShowWindow(pane->Handle(), SW_HIDE);
}

int PaletteGroupWindow::RemovePaneTab(PalettePane* pane)
{
    auto at = std::find(m_panes.begin(), m_panes.end(), pane);
    if (at == m_panes.end())
        return 4;
    std::size_t index = static_cast<std::size_t>(at - m_panes.begin());
    m_panes.erase(at);
    if (pane->Handle())
        ShowWindow(pane->Handle(), SW_HIDE);
    pane->front = 0;
    pane->owner = nullptr;
    if (m_front == pane) {
        m_front = nullptr;
        if (!m_panes.empty())
            SelectPaneTab(m_panes[index < m_panes.size() ? index : 0]);
    }
    if (Handle())
        InvalidateRect(Handle(), nullptr, FALSE);
    return 0;
}

int PaletteGroupWindow::SelectPaneTab(PalettePane* pane)
{
    if (std::find(m_panes.begin(), m_panes.end(), pane) == m_panes.end())
        return 4;
    if (m_front == pane)
        return 0;
    if (m_front) {
        m_front->front = 0;
        if (m_front->Handle())
            ShowWindow(m_front->Handle(), SW_HIDE);
    }
    m_front = pane;
    pane->front = 1;
    PlaceFrontPane();
    if (pane->Handle())
        ShowWindow(pane->Handle(), SW_SHOWNOACTIVATE);
    if (Handle())
        InvalidateRect(Handle(), nullptr, FALSE);
    return 0;
}

void PaletteGroupWindow::PlaceFrontPane()
{
    if (!m_front || !m_front->Handle() || !Handle())
        return;
    RECT client{};
    GetClientRect(Handle(), &client);
    MoveWindow(m_front->Handle(), 0, kTabHeight, client.right, client.bottom - kTabHeight, FALSE);
}

RECT PaletteGroupWindow::TabRect(std::size_t index) const
{
    // Fixed-width tabs side by side; narrower when they do not all fit.
    RECT client{0, 0, kDefaultWidth, kDefaultHeight};
    if (Handle())
        GetClientRect(Handle(), &client);
    const LONG count = static_cast<LONG>(std::max<std::size_t>(m_panes.size(), 1));
    const LONG width = std::min<LONG>(72, (client.right - 17) / count);
    const LONG left = static_cast<LONG>(index) * width;
    return RECT{left, 1, left + width, kTabHeight - 1};
}

PalettePane* PaletteGroupWindow::HitTab(POINT at) const
{
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        const RECT r = TabRect(i);
        if (at.x >= r.left && at.x < r.right && at.y >= 0 && at.y < kTabHeight)
            return m_panes[i];
    }
    return nullptr;
}

void PaletteGroupWindow::OnPaint(HDC dc, const RECT& client)
{
    PaletteWindow::OnPaint(dc, client);
    SetBkMode(dc, TRANSPARENT);
    HBRUSH frontBrush = CreateSolidBrush(RGB(255, 255, 255));
    HBRUSH frameBrush = CreateSolidBrush(RGB(0, 0, 0));
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        RECT r = TabRect(i);
        if (m_panes[i] == m_front) {
            r.bottom = kTabHeight;
            FillRect(dc, &r, frontBrush);
        }
        FrameRect(dc, &r, frameBrush);
        RECT text = r;
        DrawTextA(dc, m_panes[i]->Title().c_str(), -1, &text,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    DeleteObject(frontBrush);
    DeleteObject(frameBrush);
}

void PaletteGroupWindow::OnClick(POINT at)
{
    PalettePane* pane = HitTab(at);
    if (!pane)
        return;
    // A press that stays within 10 pixels only brings the tab to the front; one that goes
    // further drags the pane out with the group's outline.
    POINT start = at;
    ClientToScreen(Handle(), &start);
    const POINT offset = DragOutline(start, ScreenFrame(), TabCount() > 1);
    const bool dragged =
        offset.x != kNoSnap && (std::labs(offset.x) > 10 || std::labs(offset.y) > 10);
    if (!dragged || !m_manager) {
        SelectPaneTab(pane);
        return;
    }
    m_manager->DropPaneTab(this, pane, POINT{start.x + offset.x, start.y + offset.y}, offset);
}
