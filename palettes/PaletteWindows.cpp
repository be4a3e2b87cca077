/*
 * Draws and runs the floating palette windows, the panes inside them and the groups that show
 * several panes as tabs. Each window keeps its object's pointer in GWLP_USERDATA; the window
 * procedures read it there and hand messages to the object, and a null pointer means default
 * handling. A press on a caption, tab or size grip runs its own polling loop, which draws inverted
 * outlines and leaves the real window to be changed once at the end. A group's size state is
 * worked out from its current frame, so the frame is set before the state is read and the front
 * pane placed.
 */
#include "palettes/PaletteWindows.h"

#include "palettes/PaletteManager.h"

#include "platform/win/Clock.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/Menu.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Presenter.h"
#include "platform/win/Region.h"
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

PaletteGroupWindow* GroupOf(HWND hwnd);
void DrawSizeGrip(HDC dc, const RECT& r);

// The front pane covers its group below the tab strip; the group's size grip shows in the
// pane's bottom-right corner, and presses there go through to the group.
LRESULT PaneProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null when the parent holds no group object, as after the group's destructor has cleared its
    // pointer; the grip then neither shows nor takes hits.
    const PaletteGroupWindow* group = GroupOf(GetParent(hwnd));
    const auto gripInPane = [&](RECT* grip) {
        if (!group || !group->SizeGripShown())
            return false;
        // The group knows the grip in its own client coordinates, while the pane paints and
        // hit-tests in its own, which start below the tab strip, so the corner is mapped across.
        const RECT inGroup = group->SizeGripRect();
        POINT corner{inGroup.left, inGroup.top};
        MapWindowPoints(group->Handle(), hwnd, &corner, 1);
        *grip = RECT{corner.x, corner.y, corner.x + PaletteGroupWindow::kGripSize,
                     corner.y + PaletteGroupWindow::kGripSize};
        return true;
    };
    if (message == WM_PAINT) {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(hwnd, &ps);
        RECT client{};
        GetClientRect(hwnd, &client);
        // White for an enabled pane, grey for a disabled one. A change of the enabled state
        // therefore needs a repaint, which UpdateVisibilityForMode asks for.
        HBRUSH face = CreateSolidBrush(IsWindowEnabled(hwnd) ? RGB(255, 255, 255)
                                                             : RGB(224, 224, 224));
        FillRect(dc, &client, face);
        DeleteObject(face);
        if (RECT grip{}; gripInPane(&grip))
            DrawSizeGrip(dc, grip);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // HTTRANSPARENT makes the window system offer the point to the window beneath, here the group,
    // whose OnClick then finds the grip and starts the resize. Hit-test positions arrive in screen
    // coordinates, hence the conversion.
    if (message == WM_NCHITTEST) {
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(hwnd, &at);
        if (RECT grip{}; gripInPane(&grip) && at.x >= grip.left && at.x < grip.right &&
                         at.y >= grip.top && at.y < grip.bottom)
            return HTTRANSPARENT;
    }
    // The pane object lays out its view and takes its mouse input.
    auto* pane = reinterpret_cast<PalettePane*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // Size messages sent before CreateView has stored the pane find a null pointer and take the
    // default path.
    if (pane && message == WM_SIZE) {
        pane->LayOut(SIZE{LOWORD(lParam), HIWORD(lParam)});
        return 0;
    }
    const bool mouse = message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK ||
                       message == WM_LBUTTONUP || message == WM_MOUSEMOVE ||
                       message == WM_RBUTTONDOWN || message == WM_RBUTTONUP;
    // A mouse message the pane declines, or one that comes while it is disabled, goes on to the
    // default handling.
    if (pane && mouse && pane->IsEnabled() &&
        pane->HandleMouse(message, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, wParam))
        return 0;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Runs before each window is created. Both names are looked up before registering, because
// registering a class name twice fails. False means that a class could be neither found nor
// registered, and the callers then create no window.
bool RegisterPaletteClasses()
{
    static bool registered = false;
    if (registered && GetClassInfoA(0, kPaletteClass, nullptr))
        return true;
    WNDCLASSA palette{};
    // Without this style a second quick press would arrive as another WM_LBUTTONDOWN, and
    // OnDoubleClick would not be reached.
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
    // A release over a caption or border arrives as the non-client message, so both kinds are
    // looked for. The message stays in the queue, so the next call sees it again.
    if (!PeekMessageA(&msg, 0, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE) &&
        !PeekMessageA(&msg, 0, WM_NCLBUTTONUP, WM_NCLBUTTONUP, PM_NOREMOVE))
        return false;
    *at = msg.pt;
    return true;
}

// Where a held press is now: the cursor (the release point once the button is up), whether
// it was released, and whether more input can still come (headless, nothing more comes once
// the injected input is used up).
struct PressState {
    POINT cursor{};
    bool released = false;
    // The press loops end when this turns false. Without a display, a press whose release was
    // never injected would otherwise be polled for ever.
    bool more = true;
};

PressState ReadPress()
{
    PressState state;
    GetCursorPos(&state.cursor);
    // On a display the button's state may lag behind the events still coming in, so only the
    // release message counts there.
    const bool buttonUp = !(GetAsyncKeyState(VK_LBUTTON) & 0x8000);
    // ButtonReleasePending comes first because it also overwrites the cursor with the release
    // point. The key state is consulted only when no release message waits and there is no
    // display.
    state.released =
        ButtonReleasePending(&state.cursor) || (!lc::win::IsPresenting() && buttonUp);
    state.more = lc::win::IsPresenting() || lc::win::PendingInputCount() != 0;
    return state;
}

// Lets the next mouse move of a held press come in.
void AwaitPressInput()
{
    // The move's contents are dropped, because ReadPress asks for the cursor position itself. The
    // short sleep keeps the polling loop from taking up a whole processor on a display.
    MSG msg{};
    PeekMessageA(&msg, 0, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE);
    if (lc::win::IsPresenting())
        Sleep(2);
}

RECT Moved(const RECT& r, LONG dx, LONG dy)
{
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Takes the points by value, so the caller's shape stays as it was and can be moved afresh for
// each new offset.
std::vector<POINT> Moved(std::vector<POINT> points, POINT by)
{
    for (POINT& p : points)
        p = POINT{p.x + by.x, p.y + by.y};
    return points;
}

// Lists the corners in order around the rectangle; CreatePolygonRgn closes the shape itself, so
// the first corner is not repeated.
std::vector<POINT> RectShape(const RECT& r)
{
    return {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
}

// The greys of a drag's outlines and of a drop target's highlight.
constexpr COLORREF kOutlineGrey = RGB(129, 129, 129);
// Both greys are combined with the screen by exclusive or: white (255) becomes 126 under 129, and
// a second pass gives 255 again. Outlines are erased by drawing them a second time.
constexpr COLORREF kDropTargetGrey = RGB(130, 130, 130);

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

SIZE SizeOf(const RECT& r)
{
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// The grip's diagonal lines in the corner square `r`: light at 12, 8 and 4 pixels from the
// corner, dark at 11, 10, 7, 6, 3 and 2.
void DrawSizeGrip(HDC dc, const RECT& r)
{
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &r, face);
    DeleteObject(face);
    HPEN light = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HPEN dark = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    const HGDIOBJ old = SelectObject(dc, light);
    // Each k gives one 45-degree line: for 8 it runs from 8 pixels left of the corner to 8 pixels
    // above it. The multiples of 4 take the light pen.
    for (int k : {12, 8, 4, 11, 10, 7, 6, 3, 2}) {
        SelectObject(dc, (k % 4 == 0) ? light : dark);
        MoveToEx(dc, r.right - k, r.bottom, nullptr);
        LineTo(dc, r.right, r.bottom - k);
    }
    SelectObject(dc, old);
    DeleteObject(light);
    DeleteObject(dark);
}

// Null for a window without an object and for a palette that is not a group. It must be given a
// palette window: a pane's window keeps a PalettePane pointer in the same slot, which this cast
// would misread.
PaletteGroupWindow* GroupOf(HWND hwnd)
{
    auto* window = reinterpret_cast<PaletteWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    return dynamic_cast<PaletteGroupWindow*>(window);
}

}  // namespace

// Decides whether a palette or pane is enabled after a mode notice. Each mode listed first is a
// single bit, and the flags name the modes that disable: with flags 20 (16 + 4), mode 4 gives
// false and mode 8 gives true. Two further modes leave the current state as it is. Any other mode,
// such as the general refresh 0, ignores the current state and judges by the context.
bool EnabledForMode(std::uint16_t flags, int mode, bool enabled, const ModeContext& context)
{
    switch (mode) {
    case 1: case 2: case 4: case 8: case 16: case 32: case 256: case 512: case 1024:
        return (flags & mode) == 0;
    case kModeFrame64:
    case kModeSystemPalette:
        return enabled;
    default:
        // Each context test counts only for flags that ask for it; with none of these three flags
        // set the result is true.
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

// Clearing the pointer first makes WindowProc see a window without an object, so the WM_DESTROY
// sent by DestroyWindow neither reaches this half-ended object nor saves the layout. IsWindow
// covers a window that has already gone with the main window.
PaletteWindow::~PaletteWindow()
{
    if (m_hwnd && IsWindow(m_hwnd)) {
        SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hwnd);
    }
}

// Measures with the style bits that Create uses, apart from child or pop-up, so that a window
// given this frame size gets the wanted client size. AdjustWindowRectEx moves left and top below
// 0, hence the subtractions.
SIZE PaletteWindow::FrameSizeForClient(LONG width, LONG height)
{
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, kPaletteStyle, FALSE, WS_EX_TOOLWINDOW);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// The frame is in the owner's client coordinates, or in screen coordinates without an owner. The
// window starts hidden, as the style does not include WS_VISIBLE; Show brings it up.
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
    // Messages sent during creation came before this and took the default path in WindowProc. The
    // value is stored as a PaletteWindow pointer, the type that WindowProc and GroupOf read back.
    SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // Puts a new palette above the main window's other children without activating it.
    SetWindowPos(m_hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return true;
}

bool PaletteWindow::IsVisible() const
{
    return m_hwnd && IsWindowVisible(m_hwnd);
}

// Showing does not activate, so the window in use keeps the keyboard. OnShown runs on each call
// once there is a window, also when the visibility stays the same.
void PaletteWindow::Show(bool show)
{
    if (!m_hwnd)
        return;
    ShowWindow(m_hwnd, show ? SW_SHOWNOACTIVATE : SW_HIDE);
    OnShown(show);
}

RECT PaletteWindow::ScreenFrame() const
{
    RECT r{};
    if (m_hwnd)
        GetWindowRect(m_hwnd, &r);
    return r;
}

// The screen frame less the main window's client origin: with that origin at (100, 80), a palette
// at (130, 200) on the screen has its frame at (30, 120). SetFrame takes the same coordinates, so
// a frame read here can be altered and written back.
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

// An offset measured on the screen applies unchanged to the frame in client coordinates, because
// the two systems differ only by a fixed shift.
void PaletteWindow::MoveBy(POINT offset)
{
    const RECT r = Frame();
    SetWindowPos(m_hwnd, 0, r.left + offset.x, r.top + offset.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Direction 1 raises the count, any other value lowers it, and it never rises above 0. From -2 the
// first raise gives -1, the second 0, and a third leaves it at 0, so surplus raises are not stored
// up against a later lowering.
void PaletteWindow::AdjustHideNesting(int direction)
{
    if (direction == 1)
        m_hideNesting = static_cast<std::int16_t>(std::min(0, m_hideNesting + 1));
    else
        --m_hideNesting;
}

// Fills the whole client area with the button face colour; a group calls this first and draws its
// strip on top.
void PaletteWindow::OnPaint(HDC dc, const RECT& client)
{
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &client, face);
    DeleteObject(face);
}

void PaletteWindow::DragByCaption(POINT start)
{
    // No tab shape is passed, so this drag cannot end on a group. A cancelled drag comes back as
    // kNoSnap and a press without movement as (0, 0); neither moves the window.
    const POINT offset = DragOutline(start, OutlineDrag{ScreenFrame(), {}, false}).offset;
    if (offset.x != kNoSnap && (offset.x != 0 || offset.y != 0))
        MoveBy(offset);
}

// Runs the whole drag within this call. Each pass reads the press, works out the snap, the limits
// and the group under the cursor, and redraws if something changed. The result is the offset from
// the press, snap included, and the group dropped on, if any.
PaletteWindow::DragOutcome PaletteWindow::DragOutline(POINT start, const OutlineDrag& drag)
{
    // The outline follows the cursor and sticks to a snap position while the cursor stays
    // within the snap's dead zone; the caller moves the window once, at the release.
    SetCapture(m_hwnd);
    const RECT& frame = drag.frame;
    const bool docking = !drag.dock.empty() && m_manager;
    const RECT area = m_manager ? m_manager->ScreenWorkArea() : frame;
    // A release outside the main window's client area (inset by 2) cancels the drag.
    RECT limits = area;
    if (const HWND main = m_manager ? m_manager->Host().mainWindow : 0) {
        RECT client{};
        GetClientRect(main, &client);
        POINT origin{0, 0};
        ClientToScreen(main, &origin);
        limits = DragCursorLimits(RECT{origin.x, origin.y, origin.x + client.right,
                                       origin.y + client.bottom},
                                  start, frame.top, drag.limitToOutline);
    }
    // The dragged window is left out of the snap targets, or the outline would be drawn back to
    // the place it came from; with snapToSelf set, none is left out.
    const std::vector<RECT> others = m_manager
                                         ? m_manager->SnapFrames(drag.snapToSelf ? nullptr : this)
                                         : std::vector<RECT>{};
    const auto groupAt = [&](POINT at) {
        return docking ? m_manager->GroupAtPoint(at) : nullptr;
    };
    auto* const self = dynamic_cast<PaletteGroupWindow*>(this);
    POINT reference = start;
    bool escaped = false;
    bool sticking = false;
    bool inside = true;
    // A tab starts over its own group; once it has left it, dropping it back shows as well.
    PaletteGroupWindow* target = docking ? self : nullptr;
    bool movedOff = false;
    // What is on the screen now: the outlines at `drawnAt` (an offset from the start) and
    // the highlighted group, if any.
    bool drawn = false;
    POINT drawnAt{};
    bool framed = false;
    PaletteGroupWindow* lit = nullptr;
    // The tab's shape and the frame share edges: they are drawn as one outline.
    const auto draw = [&] {
        // The drawing inverts pixels, so a second call with the same drawnAt, framed and lit
        // removes what the first one drew. These three may change only after the erasing call.
        std::vector<std::vector<POINT>> shapes;
        if (docking)
            shapes.push_back(Moved(drag.dock, drawnAt));
        if (framed)
            shapes.push_back(RectShape(Moved(frame, drawnAt.x, drawnAt.y)));
        DrawOutlineShapes(shapes, 2, kOutlineGrey);
        if (lit)
            lit->HighlightDropTarget();
    };
    for (;;) {
        const PressState press = ReadPress();
        POINT cursor = press.cursor;
        const bool shift = (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
        const RECT outline = Moved(frame, cursor.x - start.x, cursor.y - start.y);
        // Over a group no snap applies, nor where the snap would put the cursor over one.
        PaletteSnap snap;
        // Kind 1 without an offset: over a group nothing snaps, yet the dead zone below still
        // measures 6 pixels.
        snap.kind = 1;
        // This is the target found in the previous pass, because the group under the cursor is
        // looked up after the snap has been applied.
        if (!target) {
            snap = ComputePaletteSnap(outline, area, others, shift, cursor);
            if (docking && snap.offset.x != kNoSnap && snap.offset.y != kNoSnap &&
                groupAt(POINT{cursor.x + snap.offset.x, cursor.y + snap.offset.y}))
                snap.offset = POINT{kNoSnap, kNoSnap};
        }
        const bool hasSnap = snap.offset.x != kNoSnap && snap.offset.y != kNoSnap &&
                             (snap.offset.x != 0 || snap.offset.y != 0);
        // The dead zone: a snap holds while the cursor stays within 6 pixels per snap kind.
        const LONG d = 6 * snap.kind;
        // The distance is measured from the press, and escaped is never cleared. Kind 1 asks for
        // more than 6 pixels on an axis and kind 3 for more than 18; kind 0 gives 0, so any
        // movement with no snap near is enough. A palette that already lies close to a snap
        // position thus does not jump at a slight move, unless Shift is held.
        if (shift || std::labs(cursor.x - start.x) > d || std::labs(cursor.y - start.y) > d)
            escaped = true;
        // Sticking starts when there is a snap with a non-zero offset and the cursor has escaped,
        // and ends when no such snap is left. Each pass adds its own offset to the unsnapped
        // cursor, so offsets do not pile up.
        if (!sticking)
            sticking = hasSnap && escaped;
        else if (!hasSnap)
            sticking = false;
        if (sticking)
            cursor = POINT{cursor.x + snap.offset.x, cursor.y + snap.offset.y};
        reference = cursor;
        // The test uses the snapped position, so a snap that carries it beyond the limits hides
        // the outline as well. The right and bottom limits are exclusive.
        inside = cursor.x >= limits.left && cursor.x < limits.right &&
                 cursor.y >= limits.top && cursor.y < limits.bottom;
        if (inside && docking) {
            target = groupAt(reference);
            if (!target || target != self)
                movedOff = true;
        }
        // Outside the limits no outline shows.
        const POINT at{reference.x - start.x, reference.y - start.y};
        PaletteGroupWindow* const wantLit =
            inside && target && (target != self || movedOff) ? target : nullptr;
        const bool wantFramed = inside && !target;
        const bool same = drawn && inside && at.x == drawnAt.x && at.y == drawnAt.y &&
                          lit == wantLit && framed == wantFramed;
        // An unchanged outline is left alone, which avoids flicker. Nothing is redrawn on the
        // release pass, so drawnAt still describes what is on the screen when the loop ends and
        // the outline is erased.
        if (!same && !press.released) {
            // The erase has to run before the variables take their new values.
            if (drawn)
                draw();
            drawn = inside;
            drawnAt = at;
            lit = wantLit;
            framed = wantFramed;
            if (drawn)
                draw();
        }
        if (press.released || !press.more)
            break;
        AwaitPressInput();
    }
    if (drawn)
        draw();
    ReleaseCapture();
    // A release outside the limits cancels the drag.
    if (!inside)
        return DragOutcome{};
    // The offset comes from the last reference point, not from drawnAt, so a release at a place
    // where no outline was drawn still counts.
    return DragOutcome{POINT{reference.x - start.x, reference.y - start.y}, target};
}

// A second call with the same rectangle erases it, which ResizeByGrip relies on.
void PaletteWindow::DrawDragOutline(const RECT& screen) const
{
    DrawOutlineShapes({RectShape(screen)}, 2, kOutlineGrey);
}

// Takes shapes in screen coordinates and inverts their outlines in the main window's client area;
// without a main window nothing is drawn. A shape of fewer than three points encloses nothing and
// is left out.
void PaletteWindow::DrawOutlineShapes(const std::vector<std::vector<POINT>>& screen,
                                      int thickness, COLORREF grey) const
{
    const HWND main = m_manager ? m_manager->Host().mainWindow : 0;
    if (!main)
        return;
    POINT origin{0, 0};
    ClientToScreen(main, &origin);
    // Each shape's frame: the shape less what stays of it when moved `thickness` pixels
    // every way. The frames are joined before the one inversion, so that an edge two shapes
    // share is not inverted twice (and gone).
    HRGN outer = CreateRectRgn(0, 0, 0, 0);
    // A scratch region, reused for each shift of each shape, while outer gathers the finished
    // rings.
    HRGN moved = CreateRectRgn(0, 0, 0, 0);
    bool any = false;
    for (const std::vector<POINT>& points : screen) {
        if (points.size() < 3 || !outer || !moved)
            continue;
        const std::vector<POINT> shape = Moved(points, POINT{-origin.x, -origin.y});
        const int count = static_cast<int>(shape.size());
        HRGN ring = CreatePolygonRgn(shape.data(), count, WINDING);
        HRGN inner = CreatePolygonRgn(shape.data(), count, WINDING);
        if (ring && inner) {
            // Each shift trims the inner region on one side. For a square from 0 to 100 and a
            // thickness of 2, the shifts to the right and left leave 2 to 98 across, and those
            // down and up leave 2 to 98 in height, so the ring is 2 pixels wide on all four sides.
            for (const POINT step : {POINT{thickness, 0}, POINT{-thickness, 0},
                                     POINT{0, thickness}, POINT{0, -thickness}}) {
                CombineRgn(moved, ring, 0, RGN_COPY);
                OffsetRgn(moved, step.x, step.y);
                CombineRgn(inner, inner, moved, RGN_AND);
            }
            CombineRgn(ring, ring, inner, RGN_DIFF);
            CombineRgn(outer, outer, ring, RGN_OR);
            any = true;
        }
        for (HRGN r : {ring, inner})
            if (r)
                DeleteObject(r);
    }
    if (any) {
        RECT box{};
        GetRgnBox(outer, &box);
        // The outline crosses the main window's children (the palettes, the publication
        // windows): for the drawing the main window does not clip them away.
        const LONG style = GetWindowLongA(main, GWL_STYLE);
        SetWindowLongA(main, GWL_STYLE, style & ~static_cast<LONG>(WS_CLIPCHILDREN));
        if (HDC dc = GetDC(main)) {
            SelectClipRgn(dc, outer);
            HBRUSH brush = CreateSolidBrush(grey);
            const HGDIOBJ old = SelectObject(dc, brush);
            // One call paints the box around all rings, and the clip region confines the inversion
            // to the rings themselves.
            PatBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, PATINVERT);
            SelectObject(dc, old);
            DeleteObject(brush);
            SelectClipRgn(dc, 0);
            ReleaseDC(main, dc);
        }
        // Put back even when no DC was obtained, since without this style the main window would go
        // on painting over its children.
        SetWindowLongA(main, GWL_STYLE, style);
    }
    for (HRGN r : {outer, moved})
        if (r)
            DeleteObject(r);
}

// Gives a caption box in screen coordinates, sized from the caption's height. With 25 pixels
// between the frame's top and the client area, the side is 19 and the box starts 3 pixels below
// the frame's top; the close box ends 4 pixels from the right edge and the zoom box 21 pixels
// further left. Hit-testing and painting both use it, so the box drawn is the box clicked.
RECT PaletteWindow::CaptionBoxRect(LRESULT hit) const
{
    // Square boxes at the caption's right end: the close box outermost, the zoom box beside.
    const RECT frame = ScreenFrame();
    POINT client{0, 0};
    if (m_hwnd)
        ClientToScreen(m_hwnd, &client);
    const LONG side = std::max<LONG>(client.y - frame.top - 6, 4);
    const LONG top = client.y - side - 3;
    LONG right = frame.right - 4;
    if (hit == kHitZoomBox)
        right -= side + 2;
    return RECT{right - side, top, right, top + side};
}

LRESULT PaletteWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<PaletteWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_PAINT: {
        // The window system draws only top-level frames: a palette, a child of the main
        // window, draws its caption and border itself whenever it paints.
        SendMessageA(hwnd, WM_NCPAINT, 1, 0);
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(hwnd, &ps);
        RECT client{};
        GetClientRect(hwnd, &client);
        self->OnPaint(dc, client);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        // Reports the background as erased without painting it; OnPaint fills the area, and
        // erasing it as well would flicker.
        return 1;
    case WM_SIZE:
        self->OnResized();
        return 0;
    case WM_NCHITTEST: {
        const LRESULT hit = DefWindowProcA(hwnd, message, wParam, lParam);
        const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const auto in = [&at](const RECT& r) {
            return at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom;
        };
        // The two box codes come back as wParam of WM_NCLBUTTONDOWN. Only points that the default
        // handling calls caption are examined, so borders and the client area keep their own
        // codes.
        if (hit == HTCAPTION && in(self->CaptionBoxRect(kHitCloseBox)))
            return kHitCloseBox;
        if (hit == HTCAPTION && self->HasZoomBox() && in(self->CaptionBoxRect(kHitZoomBox)))
            return kHitZoomBox;
        return hit;
    }
    case WM_NCPAINT: {
        DefWindowProcA(hwnd, message, wParam, lParam);
        if (HDC dc = GetWindowDC(hwnd)) {
            const RECT frame = self->ScreenFrame();
            HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
            HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
            for (LRESULT box : {kHitCloseBox, kHitZoomBox}) {
                if (box == kHitZoomBox && !self->HasZoomBox())
                    continue;
                // A window DC counts from the frame's top-left corner, while the box comes in
                // screen coordinates.
                const RECT r = Moved(self->CaptionBoxRect(box), -frame.left, -frame.top);
                FillRect(dc, &r, face);
                FrameRect(dc, &r, black);
                // The close box is crossed; the zoom box holds a smaller square.
                if (box == kHitCloseBox) {
                    // LineTo leaves out its end point, so the ends are set one pixel further. In a
                    // box from 0 to 16 the lines cover (2, 2) to (13, 13) and (13, 2) to (2, 13),
                    // which makes an even cross.
                    MoveToEx(dc, r.left + 2, r.top + 2, nullptr);
                    LineTo(dc, r.right - 2, r.bottom - 2);
                    MoveToEx(dc, r.right - 3, r.top + 2, nullptr);
                    LineTo(dc, r.left + 1, r.bottom - 2);
                } else {
                    // In a 16-pixel box the inner square runs from 2 to 10, so it sits toward the
                    // top left.
                    const RECT inner{r.left + 2, r.top + 2, r.right - 2 - (r.right - r.left) / 4,
                                     r.bottom - 2 - (r.bottom - r.top) / 4};
                    FrameRect(dc, &inner, black);
                }
            }
            DeleteObject(face);
            DeleteObject(black);
            ReleaseDC(hwnd, dc);
        }
        return 0;
    }
    case WM_NCLBUTTONDOWN:
        if (wParam == HTCAPTION) {
            // The default handling would start the system's own move loop, which knows neither the
            // snapping nor the limits. Non-client messages carry screen coordinates, as the drag
            // needs.
            self->DragByCaption(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        }
        if (wParam == static_cast<WPARAM>(kHitCloseBox)) {
            // The close request hides the palette.
            SendMessageA(hwnd, WM_CLOSE, 0, 0);
            return 0;
        }
        if (wParam == static_cast<WPARAM>(kHitZoomBox)) {
            self->OnZoom();
            return 0;
        }
        break;
    case WM_LBUTTONDOWN:
        self->OnClick(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_LBUTTONDBLCLK:
        self->OnDoubleClick(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_COMMAND:
        // lParam is the control's window; it is 0 for menu and accelerator commands, which take
        // the default path.
        if (lParam != 0 && self->OnControlNotify(LOWORD(wParam), HIWORD(wParam),
                                                 static_cast<HWND>(lParam)))
            return 0;
        break;
    case WM_DESTROY:
        // Only the main window's end destroys a palette window that still has its object
        // (the object's own end lets go of it first): the layout is kept while the frames
        // can still be read.
        if (self->m_manager)
            self->m_manager->SavePaletteLayout();
        break;
    case WM_CLOSE:
        // The close box hides the palette; it is never destroyed.
        static_cast<void>(SetPaletteShown(self->Kind(), 0));
        // Returning here keeps the window alive, as the default handling of WM_CLOSE destroys it.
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
    // An unchanged state ends the call here, so repeated notices cause no repainting.
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // The palette's own state: its client area refuses clicks while it is disabled, but the
    // window stays enabled, so that its caption still moves it and its close box hides it.
    if (Handle() && IsVisible())
        InvalidateRect(Handle(), nullptr, FALSE);
}

// ---- PalettePane -------------------------------------------------------------------------

PalettePane::PalettePane(std::int16_t id, std::string title, std::uint32_t savedValue,
                         std::uint16_t modeFlags)
    : m_id(id), m_title(std::move(title)), m_savedValue(savedValue), m_modeFlags(modeFlags)
{
}

// The pane owns both its window and its menu.
PalettePane::~PalettePane()
{
    DestroyView();
    if (m_menu)
        DestroyMenu(m_menu);
}

// Takes over the menu: the previous one is destroyed, and the new one lives until it is replaced
// or the pane ends. Setting the same handle again must not destroy it, hence the comparison.
void PalettePane::SetPaletteMenu(HMENU menu)
{
    if (m_menu && m_menu != menu)
        DestroyMenu(m_menu);
    m_menu = menu;
}

// Creates the pane's window hidden and at a provisional size; PlaceFrontPane puts it in place when
// its tab comes to the front. A mode notice may have changed the enabled state before there was a
// window, so it is applied here. Returns false when the class or the window cannot be made.
bool PalettePane::CreateView(HWND group)
{
    if (!RegisterPaletteClasses())
        return false;
    m_hwnd = CreateWindowExA(0, kPaneClass, m_title.c_str(), WS_CHILD, 0, 0, kDefaultWidth,
                             kDefaultHeight, group, 0, 0, nullptr);
    if (m_hwnd) {
        SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        EnableWindow(m_hwnd, m_enabled ? TRUE : FALSE);
    }
    return m_hwnd != 0;
}

// A child window ends with its parent, so the handle may already be dead. The pointer is cleared
// before the destruction, so that messages sent during it do not reach the pane. Calling this
// again does nothing, as the handle is reset.
void PalettePane::DestroyView()
{
    if (m_hwnd && IsWindow(m_hwnd)) {
        SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hwnd);
    }
    m_hwnd = 0;
}

// Unlike a floating palette, the pane's window itself is disabled, so the window system gives it
// no mouse input. The group's window is not touched, and its caption, tabs and menu button go on
// working.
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
    : PaletteWindow(manager, kind), m_tabHeight(GetPaletteTabHeight())
{
}

// Appends the pane without bringing it to the front; its window stays hidden until SelectPaneTab.
// The list holds plain pointers, so a pane that ends before its group has to be taken out with
// RemovePaneTab first.
void PaletteGroupWindow::AddPaneTab(PalettePane* pane)
{
    m_panes.push_back(pane);
    pane->owner = this;
    if (pane->Handle())
        ShowWindow(pane->Handle(), SW_HIDE);
}

// Returns 4 when the pane is not in this group, otherwise 0. When the front pane leaves, the one
// that moves up into its position comes to the front, or the first if it was the last: from A, B,
// C, removing a front B selects C, and removing a front C selects A. A group left empty has no
// front pane and is not destroyed here.
int PaletteGroupWindow::RemovePaneTab(PalettePane* pane)
{
    auto at = std::find(m_panes.begin(), m_panes.end(), pane);
    if (at == m_panes.end())
        return 4;
    std::size_t index = static_cast<std::size_t>(at - m_panes.begin());
    m_panes.erase(at);
    if (m_front == pane)
        pane->Deactivate();
    if (pane->Handle())
        ShowWindow(pane->Handle(), SW_HIDE);
    pane->front = 0;
    pane->owner = nullptr;
    if (m_front == pane) {
        // Cleared before SelectPaneTab, which would otherwise deactivate the removed pane a second
        // time.
        m_front = nullptr;
        if (!m_panes.empty())
            SelectPaneTab(m_panes[index < m_panes.size() ? index : 0]);
    }
    if (Handle())
        InvalidateRect(Handle(), nullptr, FALSE);
    return 0;
}

// Returns 4 for a pane that is not in this group, and does nothing when it is in front already.
// The old front pane is deactivated and hidden before the new one is set. m_front has to change
// before the two size steps, which work on it, and the new pane's window is shown last, so that it
// does not appear at its old place.
int PaletteGroupWindow::SelectPaneTab(PalettePane* pane)
{
    if (std::find(m_panes.begin(), m_panes.end(), pane) == m_panes.end())
        return 4;
    if (m_front == pane)
        return 0;
    if (m_front) {
        m_front->Deactivate();
        m_front->front = 0;
        if (m_front->Handle())
            ShowWindow(m_front->Handle(), SW_HIDE);
    }
    pane->Activate();
    m_front = pane;
    pane->front = 1;
    ApplyPaneSize();
    PlaceFrontPane();
    if (pane->Handle())
        ShowWindow(pane->Handle(), SW_SHOWNOACTIVATE);
    if (Handle())
        InvalidateRect(Handle(), nullptr, FALSE);
    return 0;
}

// Only tells the panes; the list and the front pane stay as they are.
void PaletteGroupWindow::Close()
{
    for (PalettePane* pane : m_panes)
        pane->GroupClosing();
}

void PaletteGroupWindow::PlaceFrontPane()
{
    if (!m_front || !m_front->Handle() || !Handle())
        return;
    RECT client{};
    GetClientRect(Handle(), &client);
    // A collapsed group (only its strip, or the pane's collapsed size) parks its pane out of
    // view.
    const std::uint32_t state = SizeState();
    // A parked pane keeps its shown state, so leaving the collapsed state takes just another
    // placement and no ShowWindow.
    const LONG park = state == 0 || state == 1 ? -16000 : 0;
    MoveWindow(m_front->Handle(), park, m_tabHeight + park, client.right,
               std::max<LONG>(client.bottom - m_tabHeight, 0), TRUE);
}

// A collapsed height of 0 counts as having no collapsed size, and the group then folds to its
// strip alone.
bool PaletteGroupWindow::PaneCollapsedArea(SIZE* area) const
{
    *area = SIZE{0, 0};
    return m_front && m_front->CollapsedSize(area) && area->cy > 0;
}

// Works the state out from the frame: 0 the strip alone, 1 the pane's collapsed height, 2 the size
// that fits the pane, 3 any other size. The order matters when sizes coincide: a collapsed height
// equal to the fitting one counts as 1. Without a window or front pane the state is 3.
std::uint32_t PaletteGroupWindow::SizeState() const
{
    if (!m_front || !Handle())
        return 3;
    RECT client{};
    GetClientRect(Handle(), &client);
    if (client.bottom <= m_tabHeight)
        return 0;
    // The width of a collapsed pane is the user's when the user sized it.
    if (SIZE collapsed{}; PaneCollapsedArea(&collapsed) &&
                          client.bottom - m_tabHeight == collapsed.cy)
        return 1;
    const SIZE size = SizeOf(Frame());
    SIZE fit{};
    return FitSize(&fit) && size.cx == fit.cx && size.cy == fit.cy ? 2 : 3;
}

// Stores the state in the front pane. The size is kept as the user's only in state 3 and with
// remember, as the size grip passes it, so that zooming and unfolding do not replace it.
void PaletteGroupWindow::DeriveSizeState(bool remember)
{
    if (!m_front)
        return;
    m_front->sizeState = SizeState();
    if (m_front->sizeState == 3 && remember)
        m_front->userSize = SizeOf(Frame());
}

// Gives the frame size at which the front pane's content fits, held to 4 pixels less than the main
// window's client area, which matches the inset of 2 on each side in ApplySize. Without a fitting
// size it gives the current size and false.
bool PaletteGroupWindow::FitSize(SIZE* size) const
{
    SIZE pane{};
    if (!m_front || !m_front->FitSize(&pane)) {
        *size = SizeOf(Frame());
        return false;
    }
    SIZE fit = FrameSizeForClient(pane.cx, pane.cy + m_tabHeight);
    if (const HWND main = m_manager ? m_manager->Host().mainWindow : 0) {
        RECT client{};
        GetClientRect(main, &client);
        fit.cx = std::min<LONG>(fit.cx, client.right - 4);
        fit.cy = std::min<LONG>(fit.cy, client.bottom - 4);
    }
    *size = fit;
    return true;
}

// A pane with a collapsed size of its own sets both sides; otherwise the group keeps its width and
// shrinks to the height of the strip.
SIZE PaletteGroupWindow::CollapsedSize() const
{
    if (SIZE area{}; PaneCollapsedArea(&area))
        return FrameSizeForClient(area.cx, area.cy + m_tabHeight);
    return SIZE{SizeOf(Frame()).cx, FrameSizeForClient(0, m_tabHeight).cy};
}

// Clamps the size, then keeps the frame within the main window's client area inset by 2, which may
// move or shrink it again. The upper bounds are raised to the lower ones where needed, because
// std::clamp requires them in order. The height may go down to the strip whatever the pane asks
// for, since folding a group comes through here too.
void PaletteGroupWindow::ApplySize(SIZE size, bool remember)
{
    if (!Handle())
        return;
    const SIZE least = FrameSizeForClient(kMinPaneWidth, m_tabHeight);
    size.cx = std::clamp(size.cx, least.cx, std::max(least.cx, m_most.cx));
    size.cy = std::clamp(size.cy, least.cy, std::max(least.cy, m_most.cy));
    const RECT old = Frame();
    RECT wanted{old.left, old.top, old.left + size.cx, old.top + size.cy};
    if (const HWND main = m_manager ? m_manager->Host().mainWindow : 0) {
        RECT client{};
        GetClientRect(main, &client);
        wanted = KeepResizedFrameInArea(
            wanted, old, RECT{2, 2, client.right - 2, client.bottom - 2});
    }
    SetFrame(wanted);
    // The state is read from the frame just set, not from the size asked for, and PlaceFrontPane
    // then parks the pane or brings it back accordingly.
    DeriveSizeState(remember);
    PlaceFrontPane();
    InvalidateRect(Handle(), nullptr, FALSE);
}

// At the fitting size, or when the pane has none, the group folds; from any other state, the
// folded ones included, it takes the fitting size. The user's size is left alone.
void PaletteGroupWindow::OnZoom()
{
    SIZE fit{};
    const bool hasFit = FitSize(&fit);
    ApplySize(SizeState() == 2 || !hasFit ? CollapsedSize() : fit, false);
}

// Unfolds a collapsed group to the user's size and folds any other. A side of the user's size that
// is 0 has not been stored and is taken from the pane's default.
void PaletteGroupWindow::ToggleCollapsed()
{
    if (!m_front)
        return;
    const std::uint32_t state = SizeState();
    if (state == 0 || state == 1) {
        SIZE size = m_front->userSize;
        const SIZE pane = m_front->DefaultSize();
        const SIZE byDefault = FrameSizeForClient(pane.cx, pane.cy + m_tabHeight);
        if (size.cx == 0)
            size.cx = byDefault.cx;
        if (size.cy == 0)
            size.cy = byDefault.cy;
        ApplySize(size, false);
        return;
    }
    // The size the user gave is kept to come back to, and its width stays.
    SIZE collapsed = CollapsedSize();
    if (state == 3) {
        m_front->userSize = SizeOf(Frame());
        collapsed.cx = m_front->userSize.cx;
    }
    ApplySize(collapsed, false);
}

RECT PaletteGroupWindow::SizeGripRect() const
{
    RECT client{};
    if (Handle())
        GetClientRect(Handle(), &client);
    return RECT{client.right - kGripSize, client.bottom - kGripSize, client.right, client.bottom};
}

// Resizes by outline and changes the window once, at the end. Each pass starts from the original
// frame and the whole distance from the press, so nothing adds up: a frame 200 wide with the
// cursor 30 to the right gives 230, before the limits apply.
void PaletteGroupWindow::ResizeByGrip(POINT start)
{
    const RECT frame = ScreenFrame();
    const SIZE strip = FrameSizeForClient(kMinPaneWidth, m_tabHeight);
    // The least height is the strip's, not the pane's, so dragging the grip far enough up folds
    // the group. The pane's least width still holds.
    const SIZE least{std::max(strip.cx, m_least.cx), strip.cy};
    const SIZE most{std::max(least.cx, m_most.cx), std::max(least.cy, m_most.cy)};
    const auto outlineAt = [&](POINT cursor) {
        return RECT{frame.left, frame.top,
                    frame.left + std::clamp(frame.right - frame.left + cursor.x - start.x,
                                            least.cx, most.cx),
                    frame.top + std::clamp(frame.bottom - frame.top + cursor.y - start.y,
                                           least.cy, most.cy)};
    };
    SetCapture(Handle());
    RECT drawn = frame;
    // Each drawing is matched by one erase; this one is undone at the first change or after the
    // loop.
    DrawDragOutline(drawn);
    for (;;) {
        const PressState press = ReadPress();
        const RECT outline = outlineAt(press.cursor);
        if (!SameRect(outline, drawn)) {
            DrawDragOutline(drawn);
            drawn = outline;
            DrawDragOutline(drawn);
        }
        if (press.released || !press.more)
            break;
        AwaitPressInput();
    }
    DrawDragOutline(drawn);
    ReleaseCapture();
    // The last pass has already brought drawn up to the release point. The size is the user's own
    // choice, so it is remembered.
    ApplySize(SizeOf(drawn), true);
}

// Tells a click from a drag. The press becomes a drag when it lasts as long as the delay, which is
// set separately for the front tab and for a back tab, or when the cursor moves more than
// kTabDeadBox pixels on an axis; a release before that is a click. Nothing is selected or moved
// here, as OnClick acts on the result.
PaletteGroupWindow::TabPress PaletteGroupWindow::TrackTab(PalettePane* pane, POINT start)
{
    const std::uint32_t delay = pane == m_front ? kFrontTabDelay : kBackTabDelay;
    const DWORD began = GetTickCount();
    const auto leftBox = [&start](POINT at) {
        return std::labs(at.x - start.x) > kTabDeadBox || std::labs(at.y - start.y) > kTabDeadBox;
    };
    // The timer only wakes the headless wait below; the delay itself is measured by the tick
    // count. The timer repeats, so a delay longer than its period is waited out over several
    // ticks.
    SetTimer(Handle(), kTabTimer, kFrontTabDelay, nullptr);
    SetCapture(Handle());
    // A back tab shows pressed at once.
    m_pressed = pane;
    InvalidateRect(Handle(), nullptr, FALSE);
    // Painted at once, because the loop below does not dispatch paint messages.
    UpdateWindow(Handle());
    TabPress result = TabPress::Click;
    for (;;) {
        const PressState press = ReadPress();
        // The unsigned difference stays right when the tick count wraps round to 0. The time is
        // tested before the release, so an overdue press is a drag even if the button is already
        // up.
        if (GetTickCount() - began >= delay || leftBox(press.cursor)) {
            result = TabPress::Drag;
            break;
        }
        if (press.released)
            break;
        MSG msg{};
        if (PeekMessageA(&msg, 0, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE))
            continue;
        if (lc::win::IsPresenting()) {
            Sleep(2);
            continue;
        }
        // Headless: input still queued is read; with none, the wait lasts until the timer.
        if (press.more) {
            PeekMessageA(&msg, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE);
            continue;
        }
        // GetMessage returns 0 for a quit message, which ends the wait with the result still a
        // click.
        if (!GetMessageA(&msg, Handle(), WM_TIMER, WM_TIMER))
            break;
    }
    KillTimer(Handle(), kTabTimer);
    ReleaseCapture();
    m_pressed = nullptr;
    InvalidateRect(Handle(), nullptr, FALSE);
    return result;
}

// Fits the group to the limits of the pane that has just come to the front. The limits, given for
// the pane, become frame sizes by adding the border and the strip, and ApplySize and ResizeByGrip
// use them later. The frame changes only when the pane's present size lies outside the limits.
void PaletteGroupWindow::ApplyPaneSize()
{
    if (!m_front || !Handle())
        return;
    PaneSizeLimits limits = m_front->SizeLimits();
    limits.least.cx = std::max(limits.least.cx, kMinPaneWidth);
    limits.most.cx = std::max(limits.most.cx, kMinPaneWidth);
    limits.most.cy = std::max(limits.most.cy, limits.least.cy);
    m_resizable = limits.resizable;
    const SIZE border = FrameSizeForClient(0, m_tabHeight);
    m_least = SIZE{limits.least.cx + border.cx, limits.least.cy + border.cy};
    m_most = SIZE{limits.most.cx + border.cx, limits.most.cy + border.cy};
    RECT client{};
    GetClientRect(Handle(), &client);
    // Taken now, because client is reused below for the main window's area.
    const SIZE now{client.right, std::max<LONG>(client.bottom - m_tabHeight, 0)};
    SIZE wanted{std::clamp(now.cx, limits.least.cx, limits.most.cx), now.cy};
    // A collapsed group stays collapsed.
    if (wanted.cy != 0)
        wanted.cy = std::clamp(wanted.cy, limits.least.cy, limits.most.cy);
    if (wanted.cx != now.cx || wanted.cy != now.cy) {
        const RECT old = Frame();
        RECT frame{old.left, old.top, old.left + wanted.cx + border.cx,
                   old.top + wanted.cy + border.cy};
        if (const HWND main = m_manager ? m_manager->Host().mainWindow : 0) {
            GetClientRect(main, &client);
            frame = KeepResizedFrameInArea(frame, old,
                                           RECT{2, 2, client.right - 2, client.bottom - 2});
        }
        SetFrame(frame);
    }
    InvalidateRect(Handle(), nullptr, FALSE);
}

namespace {

// The tab strip's font: the palette font, bold for measuring the titles and for the front
// tab's; the caller deletes it.
HFONT StripFont(bool bold)
{
    const LOGFONTA font = PaletteLogFont(bold);
    return CreateFontIndirectA(&font);
}

}  // namespace

// Measures the titles and leaves their placing to LayOutTabs. All are measured in bold, so a width
// does not depend on which tab is in front. A front index equal to the number of panes means that
// there is no front pane. Without a window the default width stands in and the titles measure 0.
std::vector<TabSlot> PaletteGroupWindow::TabSlots() const
{
    RECT client{0, 0, kDefaultWidth, kDefaultHeight};
    if (Handle())
        GetClientRect(Handle(), &client);
    std::vector<LONG> widths;
    std::size_t front = m_panes.size();
    HDC dc = Handle() ? GetDC(Handle()) : 0;
    HFONT bold = dc ? StripFont(true) : 0;
    const HGDIOBJ old = bold ? SelectObject(dc, bold) : 0;
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        SIZE extent{0, 0};
        const std::string& title = m_panes[i]->Title();
        if (dc)
            GetTextExtentPoint32A(dc, title.c_str(), static_cast<int>(title.size()), &extent);
        widths.push_back(extent.cx);
        if (m_panes[i] == m_front)
            front = i;
    }
    // The previous font goes back first, as a font must not be deleted while a DC has it selected.
    if (old)
        SelectObject(dc, old);
    if (bold)
        DeleteObject(bold);
    if (dc)
        ReleaseDC(Handle(), dc);
    return LayOutTabs(widths, front, client.right);
}

RECT PaletteGroupWindow::TabRect(std::size_t index) const
{
    RECT client{0, 0, kDefaultWidth, kDefaultHeight};
    if (Handle())
        GetClientRect(Handle(), &client);
    return TabShapeRect(TabSlots(), index, 0, m_tabHeight, client.right);
}

// The menu button is tested first and wins over a tab that reaches under it. Returns null when no
// tab lies at the point. Like TabSlots, it passes the number of panes as the index when there is
// no front pane.
PalettePane* PaletteGroupWindow::HitTab(POINT at) const
{
    RECT client{0, 0, kDefaultWidth, kDefaultHeight};
    if (Handle())
        GetClientRect(Handle(), &client);
    const RECT button = MenuButtonRect();
    if (at.x >= button.left && at.x < button.right && at.y >= button.top && at.y < button.bottom)
        return nullptr;
    const auto front = std::find(m_panes.begin(), m_panes.end(), m_front);
    const std::size_t hit =
        HitTabSlot(TabSlots(), static_cast<std::size_t>(front - m_panes.begin()), at, 0,
                   m_tabHeight, client.right);
    return hit < m_panes.size() ? m_panes[hit] : nullptr;
}

RECT PaletteGroupWindow::MenuButtonRect() const
{
    RECT client{0, 0, kDefaultWidth, kDefaultHeight};
    if (Handle())
        GetClientRect(Handle(), &client);
    // The bottom is exclusive and leaves out the row m_tabHeight - 1, where the strip's line is
    // drawn.
    return RECT{client.right - kMenuButtonWidth, -1, client.right, m_tabHeight - 1};
}

void PaletteGroupWindow::OpenPaletteMenu()
{
    if (!m_front)
        return;
    m_front->UpdatePaletteMenu();
    // The handle is read after the update, because a pane that sets a new menu there destroys the
    // old one.
    const HMENU menu = m_front->PaletteMenu();
    if (!menu)
        return;
    // The menu of a disabled pane still opens, but with its items greyed.
    if (!m_front->IsEnabled())
        for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i)
            EnableMenuItem(menu, static_cast<UINT>(i), MF_BYPOSITION | MF_GRAYED);
    const RECT button = MenuButtonRect();
    POINT at{button.left, button.bottom};
    ClientToScreen(Handle(), &at);
    // Only an enabled item is chosen.
    const UINT command = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RETURNCMD, at.x, at.y, 0, Handle(), nullptr));
    // 0 means that the menu was closed without a choice. Messages are handled while it is open, so
    // the front pane is tested again.
    if (command != 0 && m_front)
        m_front->DoPaletteCommand(command);
}

// The area below the strip; for a group folded to its strip the height is 0, never negative.
RECT PaletteGroupWindow::ScreenPaneArea() const
{
    RECT client{};
    if (Handle())
        GetClientRect(Handle(), &client);
    POINT origin{0, 0};
    if (Handle())
        ClientToScreen(Handle(), &origin);
    return RECT{origin.x, origin.y + m_tabHeight, origin.x + client.right,
                origin.y + std::max(client.bottom, m_tabHeight)};
}

// Gives the outline of a tab joined to its pane as one polygon in screen coordinates. The tab's
// right side falls at 45 degrees: with its right at 80 and its bottom at 19, it runs from (80, 1)
// to (98, 19), both before the shift to the screen.
std::vector<POINT> PaletteGroupWindow::TabDragShape(std::size_t index) const
{
    const RECT tab = TabRect(index);
    RECT client{};
    if (Handle())
        GetClientRect(Handle(), &client);
    const LONG bottom = tab.bottom;
    const LONG width = client.right;
    const LONG height = std::max<LONG>(client.bottom - m_tabHeight, 0);
    std::vector<POINT> shape{{1, bottom},
                             {tab.left, bottom},
                             {tab.left, 1},
                             {tab.right, 1},
                             {tab.right + bottom - 1, bottom},
                             {width, bottom},
                             {width, bottom + height},
                             {1, bottom + height}};
    POINT origin{0, 0};
    if (Handle())
        ClientToScreen(Handle(), &origin);
    return Moved(shape, origin);
}

// Inverts a ring 3 pixels wide, so a second call takes the highlight away again.
void PaletteGroupWindow::HighlightDropTarget() const
{
    const RECT area = ScreenPaneArea();
    DrawOutlineShapes({RectShape(RECT{area.left, area.top, area.right + 1, area.bottom + 1})}, 3,
                      kDropTargetGrey);
}

// Paints the tabs, the strip's bottom line and the menu button. Each tab is first filled without a
// pen and then traced with an open line along three sides, so that its bottom edge gets no line of
// its own.
void PaletteGroupWindow::DrawTabStrip(HDC dc, const RECT& client) const
{
    const std::vector<TabSlot> slots = TabSlots();
    const auto frontAt = std::find(m_panes.begin(), m_panes.end(), m_front);
    const std::size_t front = static_cast<std::size_t>(frontAt - m_panes.begin());
    SetBkMode(dc, TRANSPARENT);
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    HBRUSH pressed = CreateSolidBrush(RGB(160, 160, 160));
    HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HPEN none = CreatePen(PS_NULL, 1, 0);
    HFONT plain = StripFont(false);
    HFONT bold = StripFont(true);
    const HGDIOBJ oldPen = SelectObject(dc, black);
    const HGDIOBJ oldBrush = SelectObject(dc, face);
    const HGDIOBJ oldFont = SelectObject(dc, plain);
    const auto drawTab = [&](std::size_t i) {
        const bool isFront = i == front;
        RECT r = TabShapeRect(slots, i, 0, m_tabHeight, client.right);
        // The front tab is open toward its pane: it covers the strip's bottom line.
        const LONG bottom = isFront ? m_tabHeight : r.bottom;
        const POINT shape[] = {{r.left, bottom},
                               {r.left, r.top},
                               {r.right, r.top},
                               {r.right + (bottom - r.top), bottom}};
        SelectObject(dc, m_panes[i] == m_pressed ? pressed : isFront ? white : face);
        SelectObject(dc, none);
        Polygon(dc, shape, 4);
        SelectObject(dc, black);
        Polyline(dc, shape, 4);
        SelectObject(dc, isFront ? bold : plain);
        // The room for the title has the width measured in bold, so a plain title is centred in
        // the space its bold form would take.
        RECT text{slots[i].x + 6, r.top + 1, slots[i].x + slots[i].textWidth + 6, r.bottom};
        const std::string& title = m_panes[i]->Title();
        DrawTextA(dc, title.c_str(), static_cast<int>(title.size()), &text,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    };
    for (const std::size_t i : TabDrawOrder(m_panes.size(), front)) {
        // Drawn just before the front tab, which then covers its own stretch of the line.
        if (i == front) {
            // The line along the strip's bottom closes the other tabs.
            MoveToEx(dc, 0, m_tabHeight - 1, nullptr);
            LineTo(dc, client.right, m_tabHeight - 1);
        }
        drawTab(i);
    }
    // Without a front pane the loop has not drawn the line, so it follows here.
    if (front >= m_panes.size()) {
        MoveToEx(dc, 0, m_tabHeight - 1, nullptr);
        LineTo(dc, client.right, m_tabHeight - 1);
    }
    // The palette menu button: a small triangle pointing down.
    const RECT button = MenuButtonRect();
    RECT box{button.left, 0, button.right, m_tabHeight - 1};
    FillRect(dc, &box, face);
    HBRUSH frame = CreateSolidBrush(RGB(0, 0, 0));
    FrameRect(dc, &box, frame);
    DeleteObject(frame);
    const LONG cx = (box.left + box.right) / 2;
    const POINT arrow[] = {{cx - 4, 6}, {cx + 4, 6}, {cx, 10}};
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Polygon(dc, arrow, 3);
    // The DC gets its own objects back before the deletions, since a selected object must not be
    // deleted. The black stock brush is not in the list, as stock objects need no deleting.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(face), static_cast<HGDIOBJ>(white),
                           static_cast<HGDIOBJ>(pressed), static_cast<HGDIOBJ>(black),
                           static_cast<HGDIOBJ>(none), static_cast<HGDIOBJ>(plain),
                           static_cast<HGDIOBJ>(bold)})
        DeleteObject(object);
}

void PaletteGroupWindow::OnPaint(HDC dc, const RECT& client)
{
    PaletteWindow::OnPaint(dc, client);
    DrawTabStrip(dc, client);
    // Collapsed, the grip is not shown; otherwise the front pane shows it (a group without a
    // pane shows it itself).
    if (SizeGripShown() && !m_front)
        DrawSizeGrip(dc, SizeGripRect());
}

// Tries a press in turn as size grip, menu button and tab. The position comes in client
// coordinates, while the tracking loops compare it with the cursor on the screen.
void PaletteGroupWindow::OnClick(POINT at)
{
    POINT start = at;
    ClientToScreen(Handle(), &start);
    const RECT grip = SizeGripRect();
    if (SizeGripShown() && at.x >= grip.left && at.y >= grip.top) {
        ResizeByGrip(start);
        return;
    }
    const RECT button = MenuButtonRect();
    if (at.x >= button.left && at.y < button.bottom) {
        OpenPaletteMenu();
        return;
    }
    PalettePane* pane = HitTab(at);
    if (!pane)
        return;
    // A click only brings the tab to the front; a press held or moved drags the pane out
    // with its tab-shaped outline.
    if (TrackTab(pane, start) == TabPress::Click || !m_manager) {
        // Without a manager no pane can change groups, so even a drag just selects the tab.
        SelectPaneTab(pane);
        return;
    }
    const std::size_t index =
        static_cast<std::size_t>(std::find(m_panes.begin(), m_panes.end(), pane) -
                                 m_panes.begin());
    OutlineDrag drag{ScreenFrame(), TabDragShape(index), TabCount() > 1, true};
    // The frame outline ends where the tab's outline does.
    RECT bounds{};
    for (const POINT& p : drag.dock) {
        bounds.right = std::max(bounds.right, p.x);
        bounds.bottom = std::max(bounds.bottom, p.y);
    }
    // An edge up to 2 pixels beyond the tab's outline is left alone, and any other is set to it:
    // with 300 as the outline's right, a frame edge at 302 stays, while 299 and 303 become 300.
    if (drag.frame.right < bounds.right || drag.frame.right > bounds.right + 2)
        drag.frame.right = bounds.right;
    if (drag.frame.bottom < bounds.bottom || drag.frame.bottom > bounds.bottom + 2)
        drag.frame.bottom = bounds.bottom;
    const DragOutcome outcome = DragOutline(start, drag);
    if (outcome.offset.x == kNoSnap) {
        InvalidateRect(Handle(), nullptr, FALSE);   // cancelled
        return;
    }
    // The manager carries out the drop. It gets the source group, the pane, the group dropped on
    // (null for none), the offset and the size of the outline. A back tab dragged out has not been
    // selected on the way here.
    m_manager->DropPaneTab(this, pane, outcome.target, outcome.offset, SizeOf(drag.frame));
}

// The first press of the pair has already gone through OnClick, which brings a clicked back tab to
// the front, so this test sees the front tab as it is after that. A double click elsewhere on the
// group does nothing.
void PaletteGroupWindow::OnDoubleClick(POINT at)
{
    if (m_front && HitTab(at) == m_front)
        ToggleCollapsed();
}
