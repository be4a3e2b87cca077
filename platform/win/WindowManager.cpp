// The in-process window manager: classes, windows, placement, z-order and the visible regions
// that the drawing side clips to.
//
// Design. One WindowManager (WindowManagerInternal.h), a part of the process state
// (ProcessStateInternal.h, which also owns the menus, dialogs, drawing objects and the rest,
// and resets them for tests), holds every window in a handle table; windows refer to each
// other by HWND only, and every call re-finds a window by its handle after calling into any
// window procedure, since a procedure may destroy it.
// Children are kept in z-order (top first) in their parent; top-level windows in one list.
// New top-level windows go on top, new children at the bottom, so that walking GW_CHILD /
// GW_HWNDNEXT meets children in creation order. Each top-level window owns a cairo image
// surface (made on first use, replaced on resize with the old pixels copied); children draw
// into their top-level window's surface through their visible region.
//
// Files: WindowManager.cpp (this), MessageQueue.cpp (queue, timers, clock), Input.cpp (focus,
// capture, keys, cursor, injected input), Paint.cpp (update regions, painting, scrolling).
#include "platform/win/Window.h"

#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/WindowManagerInternal.h"
#include "platform/win/Menu.h"
#include "platform/win/PresenterInternal.h"
#include "platform/win/WindowSurfaceInternal.h"

#include "platform/base/ByteOrder.h"
#include "platform/base/ErrCode.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace lc::win {

namespace {

// Limit for cbClsExtra and cbWndExtra alike: 1024 is accepted, 1025 refuses the registration. The
// window part is allocated afresh for each window of the class.
constexpr int kMaxExtraBytes = 1024;
// Cap on either side of a top-level window's image. A window may be wider or taller than this; the
// excess simply has no pixels. WindowSurface, ResizeSurface and VisibleRegion must use the same
// cap, or the region would admit drawing outside the image.
constexpr int kMaxSurfaceSide = 16384;
// 16777216 pixels either way. A clamped position plus a clamped size is at most 33554432, far
// inside a 32-bit LONG, so computing right and bottom from them cannot overflow.
constexpr LONG kCoordinateLimit = 1 << 24;
// Size given to a window that is not a child when its width is CW_USEDEFAULT; a child gets 0 by 0
// instead.
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;
// Frame parts, in pixels; FrameInsets and GetSystemMetrics both read these.
constexpr LONG kBorder = 1;
constexpr LONG kDialogFrame = 3;
constexpr LONG kThickFrame = 4;
constexpr LONG kCaption = 19;
constexpr LONG kClientEdge = 2;
constexpr LONG kScrollBar = 16;
constexpr LONG kMenuBar = 19;

// An atom travels in the pointer itself, as a value below 0x10000, and must not be read as a
// string. Null passes this test too, so callers that refuse null check for it separately.
bool IsAtomName(const char* name)
{
    return reinterpret_cast<std::uintptr_t>(name) < 0x10000;
}

// Finds a class by atom when the name is one, otherwise by string without regard to case. Classes
// are held through owning pointers, so the answer stays valid while others are registered, until
// this class is unregistered or the manager is reset.
WindowClass* FindClass(const char* name)
{
    if (!name)
        return nullptr;
    for (auto& cls : Manager().classes) {
        if (IsAtomName(name) ? cls->atom == reinterpret_cast<std::uintptr_t>(name)
                             : strcasecmp(cls->name.c_str(), name) == 0)
            return cls.get();
    }
    return nullptr;
}

LONG ClampCoordinate(LONG v)
{
    return std::clamp(v, -kCoordinateLimit, kCoordinateLimit);
}

LONG ClampSize(LONG v)
{
    return std::clamp(v, 0, kCoordinateLimit);
}

// The z-order list a window belongs to: its parent's children, or the top-level list. Null when a
// child's parent can no longer be found. The pointer reaches into the parent's record, so it must
// not be kept across a message.
std::vector<HWND>* SiblingList(const Window& window)
{
    if (window.style & WS_CHILD) {
        Window* parent = LookupWindow(window.parent);
        return parent ? &parent->children : nullptr;
    }
    return &Manager().topLevel;
}

// Takes the window out of its z-order list but leaves its parent field alone. It relies on style
// and parent still describing the old place, so a caller changing the parent must do that
// afterwards.
void Unlink(HWND hwnd, const Window& window)
{
    if (std::vector<HWND>* list = SiblingList(window))
        list->erase(std::remove(list->begin(), list->end(), hwnd), list->end());
    if (window.style & WS_CHILD)
        NoteTextsChanged(window.parent);
}

RECT OffsetRect(RECT r, LONG dx, LONG dy)
{
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Surface coordinates of a screen rectangle of a window in top-level window `top`.
RECT ToSurface(HWND top, RECT screen)
{
    const Window* t = LookupWindow(top);
    return t ? OffsetRect(screen, -t->rect.left, -t->rect.top) : screen;
}

// Builds the region in pixels of the top-level window's image. It starts from the client
// rectangle, or the full window rectangle when whole is set, and cuts away what ancestors,
// children and higher siblings hide. False means an unknown window; a hidden one answers true with
// an empty region.
bool VisibleRegion(HWND hwnd, pixman_region32_t* out, bool whole)
{
    pixman_region32_clear(out);
    Window* window = LookupWindow(hwnd);
    if (!window)
        return false;
    // Passing this check also proves that the chain of parents up to a top-level window exists,
    // which the use of the top-level record at the end depends on.
    if (!IsShownWithAncestors(hwnd))
        return true;
    const HWND top = TopLevelOf(hwnd);
    OwnedRegion region;
    const RECT screenWindow = ScreenRectOf(hwnd);
    if (whole) {
        region.SetRect(ToSurface(top, screenWindow));
    } else {
        const POINT origin = ScreenClientOrigin(hwnd);
        const RECT client = ClientRectOf(*window);
        region.SetRect(ToSurface(top, OffsetRect(client, origin.x, origin.y)));
    }
    // A child shows nothing beyond the client area of its parent, nor of any ancestor further up.
    // The walk ends at the top-level window; an owner does not clip what it owns.
    for (HWND p = (window->style & WS_CHILD) ? window->parent : 0; p;) {
        const Window* pw = LookupWindow(p);
        if (!pw)
            break;
        const POINT origin = ScreenClientOrigin(p);
        region.IntersectRect(ToSurface(top, OffsetRect(ClientRectOf(*pw), origin.x, origin.y)));
        p = (pw->style & WS_CHILD) ? pw->parent : 0;
    }
    // Subtracting direct children is enough, since deeper descendants are confined to them. The
    // child's full rectangle goes, frame included. Looking at the child's own WS_VISIBLE bit
    // suffices because its ancestors are known to be shown.
    if (window->style & WS_CLIPCHILDREN) {
        for (HWND child : window->children) {
            const Window* cw = LookupWindow(child);
            if (cw && (cw->style & WS_VISIBLE))
                region.SubtractRect(ToSurface(top, ScreenRectOf(child)));
        }
    }
    // Climbs from the window to its top-level window, because something covering an ancestor
    // covers this window as well. Each level counts only if the window at that level has
    // WS_CLIPSIBLINGS. Lists run top first, so siblings before n lie above it and the scan stops
    // at n. Top-level windows are not subtracted from each other, each having its own image.
    for (HWND n = hwnd;;) {
        const Window* nw = LookupWindow(n);
        if (!nw || !(nw->style & WS_CHILD))
            break;
        const Window* pw = LookupWindow(nw->parent);
        if (!pw)
            break;
        if (nw->style & WS_CLIPSIBLINGS) {
            for (HWND sibling : pw->children) {
                if (sibling == n)
                    break;
                const Window* sw = LookupWindow(sibling);
                if (sw && (sw->style & WS_VISIBLE))
                    region.SubtractRect(ToSurface(top, ScreenRectOf(sibling)));
            }
        }
        n = nw->parent;
    }
    // Cuts the result to the size the image is made with, so that drawing through the region stays
    // on existing pixels.
    const Window* t = LookupWindow(top);
    const LONG width = std::min<LONG>(t->rect.right - t->rect.left, kMaxSurfaceSide);
    const LONG height = std::min<LONG>(t->rect.bottom - t->rect.top, kMaxSurfaceSide);
    region.IntersectRect(RECT{0, 0, width, height});
    pixman_region32_copy(out, region.Get());
    return true;
}

// Everything under `rect` (client coordinates of hwnd) needs painting again: the window and
// every visible descendant there, whatever their clipping styles.
void ExposeArea(HWND hwnd, RECT rect)
{
    Window* window = LookupWindow(hwnd);
    if (!window)
        return;
    OwnedRegion area;
    area.SetRect(rect);
    InvalidateInternal(hwnd, area.Get(), true);
    const std::vector<HWND> children = window->children;
    for (HWND child : children) {
        Window* cw = LookupWindow(child);
        if (!cw || !(cw->style & WS_VISIBLE))
            continue;
        const RECT insets = WindowInsets(*cw);
        // A child's frame under the exposed area is drawn again too.
        if (DrawsOwnFrame(*cw) && rect.left < cw->rect.right && cw->rect.left < rect.right &&
            rect.top < cw->rect.bottom && cw->rect.top < rect.bottom)
            cw->frameDirty = true;
        // Moves the rectangle into the child's client coordinates by taking off the child's
        // position and its frame. With a child at left 20 and a 1 pixel border, 25 in the parent
        // becomes 25 - 20 - 1 = 4 in the child.
        const LONG dx = -cw->rect.left - insets.left;
        const LONG dy = -cw->rect.top - insets.top;
        ExposeArea(child, OffsetRect(rect, dx, dy));
    }
}

void ExposeWhole(HWND hwnd)
{
    Window* window = LookupWindow(hwnd);
    if (window)
        ExposeArea(hwnd, ClientRectOf(*window));
}

// Must run after window.rect holds the new size, which it reads from there. A window without an
// image is left alone: WindowSurface makes one at the current size on first use. The old surface
// reference is released here, so a pointer borrowed from WindowSurface earlier should be fetched
// again.
void ResizeSurface(Window& window)
{
    if (!window.surface)
        return;
    const int width = std::min<LONG>(window.rect.right - window.rect.left, kMaxSurfaceSide);
    const int height = std::min<LONG>(window.rect.bottom - window.rect.top, kMaxSurfaceSide);
    if (cairo_image_surface_get_width(window.surface) == width &&
        cairo_image_surface_get_height(window.surface) == height)
        return;
    cairo_surface_t* fresh = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(fresh);
    // The old picture keeps its top left corner. Growing from 100 to 150 pixels wide keeps columns
    // 0 to 99 and leaves 100 to 149 black until something paints them; shrinking drops the excess.
    cairo_set_source_surface(cr, window.surface, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(window.surface);
    window.surface = fresh;
}

// After the active window is hidden or destroyed: its owner if it can take it, otherwise the
// topmost other visible, enabled top-level window, otherwise none.
void ActivateNext(HWND leaving, HWND owner)
{
    // The leaving window is excluded by handle, whatever its flags say at this moment. A minimised
    // window does qualify, since minimising leaves WS_VISIBLE set.
    const auto usable = [&](HWND candidate) {
        const Window* w = LookupWindow(candidate);
        return candidate != leaving && w && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED) &&
               !w->destroying;
    };
    HWND next = usable(owner) ? owner : 0;
    if (!next)
        for (HWND top : Manager().topLevel)
            if (usable(top)) {
                next = top;
                break;
            }
    SetActiveWindow(next);
}

// Copies the minimized and maximized flags into the style bits. The flags lead: a WS_MINIMIZE or
// WS_MAXIMIZE bit written through GWL_STYLE does not alter them, and is overwritten the next time
// this runs.
void SetStateStyles(Window& window)
{
    window.style = window.minimized ? (window.style | WS_MINIMIZE) : (window.style & ~WS_MINIMIZE);
    window.style = window.maximized ? (window.style | WS_MAXIMIZE) : (window.style & ~WS_MAXIMIZE);
}

// Shared by ShowWindow and SetWindowPos. It changes the window's own WS_VISIBLE bit and does
// nothing when that bit already matches. Showing does not activate; hiding the active window
// passes activation on.
void ShowInternal(HWND hwnd, bool show)
{
    Window* window = LookupWindow(hwnd);
    if (!window || bool(window->style & WS_VISIBLE) == show)
        return;
    // The message goes out while the old visibility still holds. The procedure may destroy the
    // window, hence the fresh lookup before the bit is changed.
    SendMessageA(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    window = LookupWindow(hwnd);
    if (!window)
        return;
    NoteTextsChanged(hwnd);
    if (show) {
        window->style |= WS_VISIBLE;
        ExposeWhole(hwnd);
        return;
    }
    // A hidden window must not keep the keyboard, whether it or a descendant has it. Moving the
    // focus can run procedures, so the pointer is fetched once more.
    if (IsDescendantOrSelf(hwnd, Manager().focus))
        SetFocus(0);
    window = LookupWindow(hwnd);
    if (!window)
        return;
    // The bit goes before the parent is exposed, so the hidden window no longer counts as covering
    // its parent or siblings. Pending updates are dropped because showing it again exposes the
    // whole client area anyway.
    window->style &= ~WS_VISIBLE;
    window->update.Clear();
    window->erasePending = false;
    if ((window->style & WS_CHILD) && LookupWindow(window->parent))
        ExposeArea(window->parent, window->rect);
    // Done last, with WS_VISIBLE already clear, so the search for a successor sees the final
    // state.
    if (Manager().active == hwnd) {
        const HWND owner = window->owner;
        ActivateNext(hwnd, owner);
    }
}

// Sends WM_DESTROY to parents before children. Marking each child first makes a DestroyWindow call
// on it from a handler fail, so its teardown is not started twice. The child list is copied
// because handlers may change it.
void SendDestroyTree(HWND hwnd)
{
    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    Window* window = LookupWindow(hwnd);
    if (!window)
        return;
    const std::vector<HWND> children = window->children;
    for (HWND child : children)
        if (Window* cw = LookupWindow(child)) {
            cw->destroying = true;
            SendDestroyTree(child);
        }
}

// Frees descendants before the window itself, so WM_NCDESTROY arrives children first. The record
// stays in the handle table until the last step, which lets the procedure still read its text,
// longs and properties while handling that message.
void FreeTree(HWND hwnd)
{
    Window* window = LookupWindow(hwnd);
    if (!window)
        return;
    const std::vector<HWND> children = window->children;
    for (HWND child : children)
        FreeTree(child);
    SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
    DestroyWindowMenus(hwnd);
    window = LookupWindow(hwnd);
    if (!window)
        return;
    // Children made by a procedure during the destruction go with their parent.
    while (!window->children.empty()) {
        const HWND late = window->children.front();
        if (Window* lw = LookupWindow(late))
            lw->destroying = true;
        FreeTree(late);
        window = LookupWindow(hwnd);
        if (!window)
            return;
        // FreeTree normally unlinks the child itself, but returns at once for a handle that no
        // longer names a window. Erasing the handle here as well guarantees that the list shrinks
        // and the loop ends.
        window->children.erase(std::remove(window->children.begin(), window->children.end(), late),
                               window->children.end());
    }
    // The three fields are cleared directly instead of through SetFocus, ReleaseCapture or
    // SetActiveWindow, so that this step sends nothing to a window that has already had its
    // WM_NCDESTROY.
    WindowManager& wm = Manager();
    if (wm.focus == hwnd)
        wm.focus = 0;
    if (wm.capture == hwnd)
        wm.capture = 0;
    if (wm.active == hwnd)
        wm.active = 0;
    DropWindowFromQueue(hwnd);
    DropWindowFromInput(hwnd);
    // Unlinking and the class count both read the record, so they come before its removal;
    // afterwards the pointer is dead. Once the count is back at 0 the class can be unregistered.
    Unlink(hwnd, *window);
    if (window->windowClass)
        --window->windowClass->windowCount;
    IgnoreCode(wm.windows.Remove(hwnd), "found above");
}

// Common end of both registration calls. Everything is checked before anything is stored, so a
// refusal leaves no trace. Atoms are handed out in rising order from 0xC000 and are not reused
// after an unregistration; a counter at 0 means none are left.
ATOM RegisterClassFields(const WNDCLASSEXA& wc)
{
    WindowManager& wm = Manager();
    if (!wc.lpszClassName || IsAtomName(wc.lpszClassName) || !*wc.lpszClassName ||
        !wc.lpfnWndProc || wc.cbClsExtra < 0 || wc.cbWndExtra < 0 ||
        wc.cbClsExtra > kMaxExtraBytes || wc.cbWndExtra > kMaxExtraBytes ||
        FindClass(wc.lpszClassName) || wm.nextClassAtom == 0) {
        Fail(kErrRefused);
        return 0;
    }
    auto cls = std::make_unique<WindowClass>();
    cls->atom = wm.nextClassAtom++;
    cls->name = wc.lpszClassName;
    cls->style = wc.style;
    cls->proc = wc.lpfnWndProc;
    cls->clsExtra = wc.cbClsExtra;
    cls->wndExtra = wc.cbWndExtra;
    cls->instance = wc.hInstance;
    cls->icon = wc.hIcon;
    cls->cursor = wc.hCursor;
    cls->background = wc.hbrBackground;
    // A menu given by number is not kept: menuName stays empty and GetClassInfoA answers null for
    // it. A menu given by string is copied, so the caller's buffer may go.
    if (wc.lpszMenuName && !IsAtomName(wc.lpszMenuName))
        cls->menuName = wc.lpszMenuName;
    const ATOM atom = cls->atom;
    wm.classes.push_back(std::move(cls));
    return atom;
}

}  // namespace

// ---- OwnedRegion ----

void OwnedRegion::SetRect(const RECT& r)
{
    // The old region is released first, because the init calls overwrite the structure without
    // freeing what it held. An empty or inverted rectangle gives an empty region; without the test
    // a width of -1 would turn into 4294967295 when made unsigned.
    pixman_region32_fini(&m_region);
    if (r.right > r.left && r.bottom > r.top)
        pixman_region32_init_rect(&m_region, r.left, r.top, static_cast<unsigned>(r.right - r.left),
                                  static_cast<unsigned>(r.bottom - r.top));
    else
        pixman_region32_init(&m_region);
}

// An empty or inverted rectangle adds nothing, and the region stays as it was.
void OwnedRegion::UnionRect(const RECT& r)
{
    if (r.right > r.left && r.bottom > r.top)
        pixman_region32_union_rect(&m_region, &m_region, r.left, r.top,
                                   static_cast<unsigned>(r.right - r.left),
                                   static_cast<unsigned>(r.bottom - r.top));
}

// Unlike a union, an intersection with an empty rectangle must leave nothing, so that case clears
// the region instead of skipping the work.
void OwnedRegion::IntersectRect(const RECT& r)
{
    if (r.right > r.left && r.bottom > r.top)
        pixman_region32_intersect_rect(&m_region, &m_region, r.left, r.top,
                                       static_cast<unsigned>(r.right - r.left),
                                       static_cast<unsigned>(r.bottom - r.top));
    else
        Clear();
}

// Goes through a temporary region made from the rectangle. An empty or inverted rectangle becomes
// an empty region there and so subtracts nothing.
void OwnedRegion::SubtractRect(const RECT& r)
{
    OwnedRegion other;
    other.SetRect(r);
    pixman_region32_subtract(&m_region, &m_region, other.Get());
}

RECT OwnedRegion::Extents() const
{
    if (IsEmpty())
        return RECT{0, 0, 0, 0};
    const pixman_box32_t* box = pixman_region32_extents(&m_region);
    return RECT{box->x1, box->y1, box->x2, box->y2};
}

// ---- shared helpers ----

WindowManager& Manager()
{
    return State().Part<WindowManager>();
}

// The pointer lasts until the window leaves the handle table. A procedure can cause that, so code
// that sends a message looks the handle up again before touching the record.
Window* LookupWindow(HWND hwnd)
{
    return Manager().windows.Lookup(hwnd);
}

// Space between the window rectangle and the client area on each side. One border applies, the
// thickest that the styles ask for, and the strips are added to it. WS_OVERLAPPEDWINDOW with a
// menu bar gives 4 left, right and bottom, and 4 + 19 + 19 = 42 at the top.
RECT FrameInsets(DWORD style, DWORD exStyle, bool menuBar)
{
    LONG border = 0;
    if (style & WS_THICKFRAME)
        border = kThickFrame;
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        border = kDialogFrame;
    else if (style & WS_BORDER)
        border = kBorder;
    RECT insets{border, border, border, border};
    // WS_CAPTION is the two bits WS_BORDER and WS_DLGFRAME together. Both must be set, or a
    // plainly bordered window would get a caption strip.
    if ((style & WS_CAPTION) == WS_CAPTION)
        insets.top += kCaption;
    if (menuBar && !(style & WS_CHILD))
        insets.top += kMenuBar;
    if (exStyle & WS_EX_CLIENTEDGE) {
        insets.left += kClientEdge;
        insets.top += kClientEdge;
        insets.right += kClientEdge;
        insets.bottom += kClientEdge;
    }
    // The scroll bar strips lie outside the client area, so switching one of these bits changes
    // the client size although the window rectangle stays the same.
    if (style & WS_VSCROLL)
        insets.right += kScrollBar;
    if (style & WS_HSCROLL)
        insets.bottom += kScrollBar;
    return insets;
}

RECT WindowInsets(const Window& window)
{
    return FrameInsets(window.style, window.exStyle, window.menuBar);
}

// The origin is (0, 0) by definition, so right and bottom are the client size. A window smaller
// than its own frame gets 0 instead of a negative size: 10 wide with a client edge and a vertical
// scroll bar would come to 10 - 2 - 18 = -10.
RECT ClientRectOf(const Window& window)
{
    const RECT insets = WindowInsets(window);
    const LONG width = window.rect.right - window.rect.left - insets.left - insets.right;
    const LONG height = window.rect.bottom - window.rect.top - insets.top - insets.bottom;
    return RECT{0, 0, std::max<LONG>(width, 0), std::max<LONG>(height, 0)};
}

// Works together with ScreenClientOrigin: a child's rectangle is offset by its parent's client
// origin, which in turn needs the parent's screen rectangle, and so on up to a top-level window,
// whose rectangle is already in screen coordinates.
RECT ScreenRectOf(HWND hwnd)
{
    const Window* window = LookupWindow(hwnd);
    if (!window)
        return RECT{0, 0, 0, 0};
    if (!(window->style & WS_CHILD))
        return window->rect;
    const POINT origin = ScreenClientOrigin(window->parent);
    return OffsetRect(window->rect, origin.x, origin.y);
}

// A WS_OVERLAPPEDWINDOW window at (100, 50) without a menu bar has insets of 4 and 23, so its
// client area starts at (104, 73), and a child placed at (10, 10) in it appears at (114, 83).
POINT ScreenClientOrigin(HWND hwnd)
{
    const Window* window = LookupWindow(hwnd);
    if (!window)
        return POINT{0, 0};
    const RECT screen = ScreenRectOf(hwnd);
    const RECT insets = WindowInsets(*window);
    return POINT{screen.left + insets.left, screen.top + insets.top};
}

// Follows parent links until a window without WS_CHILD. Answers 0 when the handle or a parent on
// the way is stale, and thus also for handle 0.
HWND TopLevelOf(HWND hwnd)
{
    for (;;) {
        const Window* window = LookupWindow(hwnd);
        if (!window)
            return 0;
        if (!(window->style & WS_CHILD))
            return hwnd;
        hwnd = window->parent;
    }
}

// Follows parent links only, so an owned popup is not a descendant of its owner. Handle 0 answers
// false, which lets callers pass the focus or capture field without testing it first.
bool IsDescendantOrSelf(HWND ancestor, HWND hwnd)
{
    while (hwnd) {
        if (hwnd == ancestor)
            return true;
        const Window* window = LookupWindow(hwnd);
        if (!window || !(window->style & WS_CHILD))
            return false;
        hwnd = window->parent;
    }
    return false;
}

// A child is shown when it and each parent up to the top-level window have WS_VISIBLE. An owner's
// visibility plays no part.
bool IsShownWithAncestors(HWND hwnd)
{
    while (hwnd) {
        const Window* window = LookupWindow(hwnd);
        if (!window || !(window->style & WS_VISIBLE))
            return false;
        if (!(window->style & WS_CHILD))
            return true;
        hwnd = window->parent;
    }
    return false;
}

// ---- the seam ----

cairo_surface_t* WindowSurface(HWND hwnd)
{
    // One image serves the whole tree under a top-level window, so a child's handle gives the same
    // surface as its top-level window's. The caller borrows the pointer: a resize may replace the
    // surface.
    Window* top = LookupWindow(TopLevelOf(hwnd));
    if (!top)
        return nullptr;
    if (!top->surface) {
        const int width = std::min<LONG>(top->rect.right - top->rect.left, kMaxSurfaceSide);
        const int height = std::min<LONG>(top->rect.bottom - top->rect.top, kMaxSurfaceSide);
        top->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    }
    return top->surface;
}

// The client origin in pixels of the shared image, that is, relative to the top-level window's
// corner. Where the screen origin is (104, 73) and the top-level window stands at (100, 50), the
// answer is (4, 23).
bool WindowClientOrigin(HWND hwnd, POINT* out)
{
    const HWND top = TopLevelOf(hwnd);
    if (!top || !out)
        return false;
    const POINT origin = ScreenClientOrigin(hwnd);
    const Window* t = LookupWindow(top);
    *out = POINT{origin.x - t->rect.left, origin.y - t->rect.top};
    return true;
}

bool WindowVisibleRegion(HWND hwnd, pixman_region32_t* out)
{
    return out && VisibleRegion(hwnd, out, false);
}

// Includes the window's own frame, as needed to draw borders and captions; WindowVisibleRegion
// stops at the client area.
bool WindowVisibleRegionWhole(HWND hwnd, pixman_region32_t* out)
{
    return out && VisibleRegion(hwnd, out, true);
}

// Drops the windows without sending WM_DESTROY or WM_NCDESTROY from here. Windows go before
// classes because their records point at the class records. The atom counter starts over, so a
// fresh run hands out the same atoms.
void WindowManager::Reset()
{
    WindowManager& wm = *this;
    wm.windows.RemoveAll();
    wm.classes.clear();
    wm.nextClassAtom = 0xC000;
    wm.topLevel.clear();
    wm.focus = wm.active = wm.capture = 0;
    wm.asyncKeys.fill(0);
    wm.syncKeys.fill(0);
    wm.cursorPos = POINT{0, 0};
    wm.cursorCount = 0;
    wm.cursor = 0;
    wm.beeps.clear();
    wm.lastClickWindow = 0;
    wm.lastClickButton = -1;
    wm.idleDriver = nullptr;
    wm.timerOnlySince = kNoTimerOnlyRun;
    ResetQueue();
}

}  // namespace lc::win

using namespace lc::win;

// ---- classes ----

ATOM RegisterClassA(const WNDCLASSA* wc)
{
    if (!wc) {
        lc::Fail(lc::kErrRefused);
        return 0;
    }
    WNDCLASSEXA ex{sizeof(WNDCLASSEXA), wc->style, wc->lpfnWndProc, wc->cbClsExtra,
                   wc->cbWndExtra, wc->hInstance, wc->hIcon, wc->hCursor, wc->hbrBackground,
                   wc->lpszMenuName, wc->lpszClassName, 0};
    return RegisterClassFields(ex);
}

ATOM RegisterClassExA(const WNDCLASSEXA* wc)
{
    // The caller must fill in cbSize; a structure of another size is refused before its other
    // fields are read.
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXA)) {
        lc::Fail(lc::kErrRefused);
        return 0;
    }
    return RegisterClassFields(*wc);
}

BOOL UnregisterClassA(const char* name, HINSTANCE)
{
    WindowClass* cls = FindClass(name);
    // Window records hold a plain pointer to their class, so a class with live windows must stay.
    // The count rises in CreateWindowExA and falls in FreeTree.
    if (!cls || cls->windowCount > 0) {
        lc::Fail(lc::kErrRefused);
        return FALSE;
    }
    auto& classes = Manager().classes;
    classes.erase(std::remove_if(classes.begin(), classes.end(),
                                 [&](const auto& c) { return c.get() == cls; }),
                  classes.end());
    return TRUE;
}

// The menu and class names given back are pointers into the class record, valid until the class is
// unregistered. A caller that needs them longer has to copy them.
BOOL GetClassInfoA(HINSTANCE, const char* name, WNDCLASSA* out)
{
    const WindowClass* cls = FindClass(name);
    if (!cls || !out) {
        lc::Fail(lc::kErrRefused);
        return FALSE;
    }
    *out = WNDCLASSA{cls->style, cls->proc, cls->clsExtra, cls->wndExtra, cls->instance,
                     cls->icon, cls->cursor, cls->background,
                     cls->menuName.empty() ? nullptr : cls->menuName.c_str(), cls->name.c_str()};
    return TRUE;
}

int GetClassNameA(HWND hwnd, char* out, int max)
{
    const Window* window = LookupWindow(hwnd);
    if (!window || !out || max <= 0 || !window->windowClass) {
        lc::Fail(lc::kErrBadHandle);
        return 0;
    }
    const std::string& name = window->windowClass->name;
    // One place is kept for the terminator: with max 4, a class named Button comes back as But and
    // the answer is 3.
    const int count = std::min<int>(static_cast<int>(name.size()), max - 1);
    std::memcpy(out, name.data(), static_cast<size_t>(count));
    out[count] = '\0';
    return count;
}

ULONG_PTR GetClassLongPtrA(HWND hwnd, int index)
{
    const Window* window = LookupWindow(hwnd);
    if (!window || !window->windowClass) {
        lc::Fail(lc::kErrBadHandle);
        return 0;
    }
    const WindowClass& cls = *window->windowClass;
    switch (index) {
    case GCLP_HBRBACKGROUND: return cls.background;
    case GCLP_HCURSOR: return cls.cursor;
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(cls.proc);
    case GCL_STYLE: return cls.style;
    default: lc::Fail(lc::kErrRefused); return 0;
    }
}

// ---- creation and destruction ----

HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                     int x, int y, int width, int height, HWND parent, HMENU menu,
                     HINSTANCE instance, void* param)
{
    WindowManager& wm = Manager();
    WindowClass* cls = FindClass(className);
    if (!cls) {
        lc::Fail(lc::kErrRefused);
        return 0;
    }
    const bool child = (style & WS_CHILD) != 0;
    // A child must have a live parent. For other windows 0 simply means no owner, but a handle
    // that is given and stale is still refused.
    if (child ? !LookupWindow(parent) : (parent != 0 && !LookupWindow(parent))) {
        lc::Fail(lc::kErrBadHandle);
        return 0;
    }
    // A default x also replaces whatever y was passed, and a default width replaces the height.
    // CW_USEDEFAULT in y or height alone has no special meaning here.
    if (x == CW_USEDEFAULT) {
        x = 0;
        y = 0;
    }
    if (width == CW_USEDEFAULT) {
        width = child ? 0 : kDefaultWidth;
        height = child ? 0 : kDefaultHeight;
    }
    auto window = std::make_unique<Window>();
    window->windowClass = cls;
    // WS_VISIBLE is held back until the creation messages are done. Were it set now, the
    // ShowWindow call at the end would find the window already visible and skip both WM_SHOWWINDOW
    // and the first exposure. The CREATESTRUCTA still carries the style as passed.
    window->style = style & ~WS_VISIBLE;
    window->exStyle = exStyle;
    window->parent = child ? parent : 0;
    // An owner is resolved to its top-level window: a popup created with a button as its parent is
    // owned by the window that contains the button.
    window->owner = child ? 0 : TopLevelOf(parent);
    const LONG left = ClampCoordinate(x);
    const LONG top = ClampCoordinate(y);
    window->rect = RECT{left, top, left + ClampSize(width), top + ClampSize(height)};
    window->proc = cls->proc;
    window->instance = instance;
    // For a child the menu argument is its control id. For other windows the value just travels on
    // in the CREATESTRUCTA.
    window->id = child ? static_cast<LONG_PTR>(menu) : 0;
    window->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
    // Each scroll bar starts with a range of 0 to 100, page 0 and position 0.
    for (auto& info : window->scroll)
        info = SCROLLINFO{sizeof(SCROLLINFO), 0, 0, 100, 0, 0, 0};
    const HWND hwnd = wm.windows.Add(std::move(window));
    if (!hwnd) {
        lc::Fail(lc::kErrNoMemory);
        return 0;
    }
    ++cls->windowCount;
    // The window is linked before its first message, so a procedure handling WM_NCCREATE already
    // finds it among its siblings, and a cancelled creation can go through the ordinary
    // DestroyWindow.
    if (child)
        LookupWindow(parent)->children.push_back(hwnd);
    else
        wm.topLevel.insert(wm.topLevel.begin(), hwnd);

    CREATESTRUCTA cs{param, instance, menu, parent, height, width, y, x,
                     static_cast<LONG>(style), windowName, className, exStyle};
    // A procedure that handles WM_NCCREATE without passing it to DefWindowProcA must answer
    // nonzero itself, and then the window text is not stored either. The structure lives on this
    // stack frame, so a procedure may not keep its address.
    if (!SendMessageA(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        if (LookupWindow(hwnd))
            DestroyWindow(hwnd);
        return 0;
    }
    // The procedure may have destroyed the window during WM_NCCREATE and still answered TRUE, so
    // the handle is checked before WM_CREATE as well as after it.
    if (!LookupWindow(hwnd) ||
        SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (LookupWindow(hwnd))
            DestroyWindow(hwnd);
        return 0;
    }
    Window* created = LookupWindow(hwnd);
    if (!created)
        return 0;
    const RECT client = ClientRectOf(*created);
    SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    created = LookupWindow(hwnd);
    if (!created)
        return 0;
    const RECT insets = WindowInsets(*created);
    // WM_MOVE reports the corner of the client area, not of the window. A child at (10, 20) with a
    // 1 pixel border is told (11, 21), in its parent's client coordinates.
    SendMessageA(hwnd, WM_MOVE, 0,
                 MAKELPARAM(created->rect.left + insets.left, created->rect.top + insets.top));
    // Decided by the style the caller passed, since the stored one lacks WS_VISIBLE. A child is
    // shown without activation; another window is also activated.
    if ((style & WS_VISIBLE) && LookupWindow(hwnd))
        ShowWindow(hwnd, child ? SW_SHOWNA : SW_SHOW);
    return LookupWindow(hwnd) ? hwnd : 0;
}

HWND CreateWindowA(const char* className, const char* windowName, DWORD style, int x, int y,
                   int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param)
{
    return CreateWindowExA(0, className, windowName, style, x, y, width, height, parent, menu,
                           instance, param);
}

BOOL DestroyWindow(HWND hwnd)
{
    WindowManager& wm = Manager();
    Window* window = LookupWindow(hwnd);
    if (!window || window->destroying) {
        lc::Fail(lc::kErrBadHandle);
        return FALSE;
    }
    // Set before anything else, so that a second DestroyWindow on this window from inside any of
    // the handlers below is refused.
    window->destroying = true;
    // Only windows that are not children have an owner, so searching the top-level list finds what
    // this window owns. The list is copied because each destruction removes entries from it;
    // windows owned by owned ones go in the nested calls.
    const std::vector<HWND> topLevel = wm.topLevel;
    for (HWND other : topLevel) {
        const Window* ow = LookupWindow(other);
        if (ow && ow->owner == hwnd && !ow->destroying)
            DestroyWindow(other);
    }
    window = LookupWindow(hwnd);
    if (!window)
        return TRUE;
    // These facts are saved now because the record will be gone after FreeTree. Only a child
    // leaves a hole to repaint, in its parent; a top-level window has an image of its own.
    const bool wasShownChild = (window->style & WS_CHILD) && IsShownWithAncestors(hwnd);
    const bool wasActive = wm.active == hwnd;
    const HWND owner = window->owner;
    const HWND parent = window->parent;
    const RECT oldRect = window->rect;
    // Focus, capture and activation go before the first WM_DESTROY, so handlers do not find them
    // still pointing into the dying tree.
    if (IsDescendantOrSelf(hwnd, wm.focus))
        wm.focus = 0;
    if (IsDescendantOrSelf(hwnd, wm.capture))
        wm.capture = 0;
    if (wm.active == hwnd)
        wm.active = 0;
    SendDestroyTree(hwnd);
    FreeTree(hwnd);
    if (wasShownChild && LookupWindow(parent))
        ExposeArea(parent, oldRect);
    // A handler may have activated another window in the meantime; that choice stands, and a
    // successor is sought only when nothing is active.
    if (wasActive && !wm.active)
        ActivateNext(hwnd, owner);
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    return LookupWindow(hwnd) ? TRUE : FALSE;
}

// True at any depth below the parent, but not for the parent itself, nor for a window it merely
// owns.
BOOL IsChild(HWND parent, HWND hwnd)
{
    const bool child = parent != hwnd && LookupWindow(parent) && IsDescendantOrSelf(parent, hwnd);
    return child ? TRUE : FALSE;
}

// ---- placement ----

BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags)
{
    Window* window = LookupWindow(hwnd);
    if (!window) {
        lc::Fail(lc::kErrBadHandle);
        return FALSE;
    }
    // The new rectangle and z-order are settled first, then areas are exposed, and only then do
    // WM_SIZE, WM_MOVE and any show or hide follow, so procedures see the final placement. The old
    // rectangle is kept to tell what changed and what was uncovered.
    const RECT oldRect = window->rect;
    const bool child = (window->style & WS_CHILD) != 0;
    RECT rect = window->rect;
    // A move alone keeps the size: (10, 10, 60, 40) moved to (100, 0) becomes (100, 0, 150, 30).
    // If a size is given too, right and bottom are computed again from the new corner.
    if (!(flags & SWP_NOMOVE)) {
        const LONG w = rect.right - rect.left;
        const LONG h = rect.bottom - rect.top;
        rect.left = ClampCoordinate(x);
        rect.top = ClampCoordinate(y);
        rect.right = rect.left + w;
        rect.bottom = rect.top + h;
    }
    if (!(flags & SWP_NOSIZE)) {
        rect.right = rect.left + ClampSize(cx);
        rect.bottom = rect.top + ClampSize(cy);
    }
    bool reordered = false;
    if (!(flags & SWP_NOZORDER)) {
        std::vector<HWND>* list = SiblingList(*window);
        if (list) {
            auto self = std::find(list->begin(), list->end(), hwnd);
            // A handle that is neither a special value nor a sibling leaves the order untouched,
            // while the move and resize still happen. HWND_TOP is 0, so a caller passing 0 without
            // wanting a new order must set SWP_NOZORDER.
            const bool knownAfter = after == HWND_TOP || after == HWND_BOTTOM ||
                                    after == HWND_TOPMOST || after == HWND_NOTOPMOST ||
                                    std::find(list->begin(), list->end(), after) != list->end();
            if (self != list->end() && knownAfter && after != hwnd) {
                // Kept for comparison: a window put back where it already was does not count as
                // reordered and causes no repaint.
                const std::vector<HWND> before = *list;
                list->erase(self);
                if (after == HWND_BOTTOM) {
                    list->push_back(hwnd);
                } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
                    list->insert(list->begin(), hwnd);
                } else {
                    // Places the window directly beneath the given sibling. The sibling is
                    // searched for again because the erase shifted positions: in the order A, B,
                    // C, moving A after C leaves B, C and then gives B, C, A.
                    list->insert(std::find(list->begin(), list->end(), after) + 1, hwnd);
                }
                if (after == HWND_TOPMOST)
                    window->exStyle |= WS_EX_TOPMOST;
                if (after == HWND_NOTOPMOST)
                    window->exStyle &= ~WS_EX_TOPMOST;
                reordered = before != *list;
            }
        }
    }
    const bool moved = rect.left != oldRect.left || rect.top != oldRect.top;
    const bool sized = (rect.right - rect.left) != (oldRect.right - oldRect.left) ||
                       (rect.bottom - rect.top) != (oldRect.bottom - oldRect.top);
    // Stored before the surface is adjusted, because ResizeSurface takes the new size from the
    // record.
    window->rect = rect;
    if (sized) {
        ResizeSurface(*window);
        window->frameDirty = true;
        ClipUpdateToClient(*window);
    }
    const bool shown = IsShownWithAncestors(hwnd);
    if (!(flags & SWP_NOREDRAW) && shown && (moved || sized || reordered)) {
        // A child uncovers its old place in the parent and is then painted whole at the new one. A
        // top-level window that merely moves or changes order needs no painting, since its image
        // goes with it.
        if (child && (moved || sized || reordered))
            ExposeArea(window->parent, oldRect);
        if (child || sized)
            ExposeWhole(hwnd);
    }
    if (sized && LookupWindow(hwnd)) {
        const Window* w = LookupWindow(hwnd);
        const RECT client = ClientRectOf(*w);
        // The maximised state wins over the minimised one when both flags are set.
        const WPARAM kind =
            w->maximized ? SIZE_MAXIMIZED : (w->minimized ? SIZE_MINIMIZED : SIZE_RESTORED);
        SendMessageA(hwnd, WM_SIZE, kind, MAKELPARAM(client.right, client.bottom));
    }
    if (moved && LookupWindow(hwnd)) {
        const Window* w = LookupWindow(hwnd);
        const RECT insets = WindowInsets(*w);
        SendMessageA(hwnd, WM_MOVE, 0,
                     MAKELPARAM(w->rect.left + insets.left, w->rect.top + insets.top));
    }
    // Visibility changes come after the size and move messages and, unlike most ShowWindow
    // commands, do not activate the window being shown.
    if ((flags & SWP_SHOWWINDOW) && LookupWindow(hwnd))
        ShowInternal(hwnd, true);
    if ((flags & SWP_HIDEWINDOW) && LookupWindow(hwnd))
        ShowInternal(hwnd, false);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(hwnd, 0, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL GetWindowRect(HWND hwnd, RECT* out)
{
    if (!LookupWindow(hwnd) || !out) {
        lc::Fail(lc::kErrBadHandle);
        return FALSE;
    }
    *out = ScreenRectOf(hwnd);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* out)
{
    const Window* window = LookupWindow(hwnd);
    if (!window || !out) {
        lc::Fail(lc::kErrBadHandle);
        return FALSE;
    }
    *out = ClientRectOf(*window);
    return TRUE;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle)
{
    if (!rect) {
        lc::Fail(lc::kErrRefused);
        return FALSE;
    }
    // Uses the same insets as ClientRectOf, so a window given the resulting size gets the wanted
    // client area. A client of 300 by 200 with WS_OVERLAPPEDWINDOW and a menu becomes (-4, -42,
    // 304, 204), or 308 by 246.
    const RECT insets = FrameInsets(style, exStyle, menu != FALSE);
    rect->left -= insets.left;
    rect->top -= insets.top;
    rect->right += insets.right;
    rect->bottom += insets.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu)
{
    return AdjustWindowRectEx(rect, style, menu, 0);
}

// ---- visibility and enable state ----

BOOL ShowWindow(HWND hwnd, int command)
{
    Window* window = LookupWindow(hwnd);
    if (!window) {
        lc::Fail(lc::kErrBadHandle);
        return FALSE;
    }
    // Sampled before any change, because the answer is about the earlier state. It looks at the
    // window's own bit and not at its ancestors.
    const BOOL wasVisible = (window->style & WS_VISIBLE) ? TRUE : FALSE;
    if (command == SW_HIDE) {
        ShowInternal(hwnd, false);
        return wasVisible;
    }
    const bool wasMaximized = window->maximized;
    switch (command) {
    // Minimising only sets the flag: the rectangle stays, and maximized stays too, so that
    // SW_RESTORE can later bring the window back maximised.
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        window->minimized = true;
        break;
    case SW_SHOWMAXIMIZED:
        window->maximized = true;
        window->minimized = false;
        break;
    // SW_SHOWNORMAL drops the maximised state in every case. SW_RESTORE drops it too, unless the
    // window is minimised as well, in which case only the minimised state goes.
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        // Restoring a minimised window that was maximised before gives it back maximised.
        window->maximized = window->minimized && command == SW_RESTORE && window->maximized;
        window->minimized = false;
        break;
    default:
        break;
    }
    SetStateStyles(*window);
    // Compares the flag before and after, so maximising twice does not overwrite the saved
    // rectangle with the screen's. A child keeps its rectangle whatever the flag says.
    if (!(window->style & WS_CHILD) && window->maximized != wasMaximized) {
        // A maximised top-level window covers the screen; restoring brings back its place.
        if (window->maximized) {
            // Must be saved before SetWindowPos replaces the rectangle. The maximized flag is
            // already set by then, so the WM_SIZE sent from there says SIZE_MAXIMIZED.
            window->normalRect = window->rect;
            const ScreenConfig screen = GetScreenConfig();
            SetWindowPos(hwnd, 0, 0, 0, screen.width, screen.height, SWP_NOZORDER | SWP_NOACTIVATE);
        } else {
            const RECT normal = window->normalRect;
            SetWindowPos(hwnd, 0, normal.left, normal.top, normal.right - normal.left,
                         normal.bottom - normal.top, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        window = LookupWindow(hwnd);
        if (!window)
            return wasVisible;
    }
    const bool child = (window->style & WS_CHILD) != 0;
    ShowInternal(hwnd, true);
    // The remaining commands, among them SW_SHOWNA, SW_SHOWNOACTIVATE and the minimising ones,
    // show the window without activating it.
    const bool activate = command == SW_SHOWNORMAL || command == SW_SHOW ||
                          command == SW_SHOWMAXIMIZED || command == SW_RESTORE ||
                          command == SW_SHOWDEFAULT;
    if (!child && activate && LookupWindow(hwnd))
        SetActiveWindow(hwnd);
    return wasVisible;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement)
{
    const Window* window = LookupWindow(hwnd);
    if (!window || !placement) {
        lc::Fail(lc::kErrBadHandle);
        return FALSE;
    }
    // A hidden window answers SW_HIDE even when it is also minimised or maximised. The rectangle
    // reported for a maximised window is the saved normal one, so a stored placement does not take
    // the screen's size for the window's own.
    UINT show = SW_HIDE;
    if (window->style & WS_VISIBLE)
        show = window->minimized ? SW_SHOWMINIMIZED
                                 : (window->maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    *placement = WINDOWPLACEMENT{sizeof(WINDOWPLACEMENT), 0, show, POINT{-1, -1}, POINT{-1, -1},
                                 window->maximized ? window->normalRect : window->rect};
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement)
{
    // Placements come back from the settings file: anything odd in one is refused whole.
    Window* window = LookupWindow(hwnd);
    if (!window || !placement || placement->length != sizeof(WINDOWPLACEMENT) ||
        placement->showCmd > static_cast<UINT>(SW_SHOWDEFAULT)) {
        lc::Fail(lc::kErrRefused);
        return FALSE;
    }
    // The range test comes before any subtraction, so width and height are computed from small
    // numbers that cannot overflow. Nothing has been changed yet when a rectangle is refused.
    const RECT r = placement->rcNormalPosition;
    const auto inRange = [](LONG v) { return v >= -kCoordinateLimit && v <= kCoordinateLimit; };
    if (!inRange(r.left) || !inRange(r.top) || !inRange(r.right) || !inRange(r.bottom) ||
        r.right < r.left || r.bottom < r.top) {
        lc::Fail(lc::kErrRefused);
        return FALSE;
    }
    // A maximised top-level window keeps covering the screen; the new rectangle just replaces the
    // one it returns to. If the show command below is SW_SHOWNORMAL, that return happens at once.
    if (window->maximized && !(window->style & WS_CHILD)) {
        window->normalRect = r;
    } else {
        SetWindowPos(hwnd, 0, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        if (Window* w = LookupWindow(hwnd))
            w->normalRect = r;
    }
    if (LookupWindow(hwnd))
        ShowWindow(hwnd, static_cast<int>(placement->showCmd));
    return TRUE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    return IsShownWithAncestors(hwnd) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd)
{
    const Window* window = LookupWindow(hwnd);
    return window && window->minimized ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd)
{
    const Window* window = LookupWindow(hwnd);
    return window && window->maximized ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    Window* window = LookupWindow(hwnd);
    if (!window) {
        lc::Fail(lc::kErrBadHandle);
        return FALSE;
    }
    const BOOL wasDisabled = (window->style & WS_DISABLED) ? TRUE : FALSE;
    // No change means no WM_ENABLE. Enabling a window that is already enabled compares true with
    // true and leaves here.
    if (bool(enable) == !wasDisabled)
        return wasDisabled;
    if (enable) {
        window->style &= ~WS_DISABLED;
    } else {
        window->style |= WS_DISABLED;
        // A disabled window must not keep input. The focus is dropped when it lies anywhere in
        // this window's tree, the capture when this window itself holds it.
        if (IsDescendantOrSelf(hwnd, Manager().focus))
            SetFocus(0);
        if (Manager().capture == hwnd)
            ReleaseCapture();
    }
    SendMessageA(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    const Window* window = LookupWindow(hwnd);
    return window && !(window->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL BringWindowToTop(HWND hwnd)
{
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// ---- text ----

BOOL SetWindowTextA(HWND hwnd, const char* text)
{
    if (!LookupWindow(hwnd)) {
        lc::Fail(lc::kErrBadHandle);
        return FALSE;
    }
    // Goes through a message so that a window's procedure can treat its text in its own way;
    // DefWindowProcA stores it in the window record.
    return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hwnd, char* out, int max)
{
    if (!LookupWindow(hwnd) || !out || max <= 0) {
        lc::Fail(lc::kErrBadHandle);
        return 0;
    }
    // Makes the buffer a valid empty string beforehand, in case the procedure answers WM_GETTEXT
    // without writing anything.
    out[0] = '\0';
    return static_cast<int>(SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(max),
                                         reinterpret_cast<LPARAM>(out)));
}

int GetWindowTextLengthA(HWND hwnd)
{
    if (!LookupWindow(hwnd)) {
        lc::Fail(lc::kErrBadHandle);
        return 0;
    }
    return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// ---- window longs ----

namespace {

// The extra bytes are a record the callers address by offset (a word inside a long, say):
// fixed little-endian fields, whatever the machine.
static_assert(sizeof(LONG) == 4 && sizeof(LONG_PTR) == 8 && sizeof(WORD) == 2);

// The sign is tested before the cast, or a negative index would turn into a huge offset. With 8
// extra bytes a LONG at offset 4 fits, while a LONG_PTR there would need 12 and is refused.
bool ExtraRange(const Window& window, int index, size_t size)
{
    return index >= 0 && static_cast<size_t>(index) + size <= window.extra.size();
}

// Serves the 32-bit and the pointer-sized calls. extraSize matters for the extra bytes alone; for
// the named negative indexes the full value is given and the 32-bit caller cuts it. The separate
// success result tells a stored 0 from a failure.
bool GetLongInternal(HWND hwnd, int index, LONG_PTR* out, size_t extraSize)
{
    const Window* window = LookupWindow(hwnd);
    if (!window) {
        lc::Fail(lc::kErrBadHandle);
        return false;
    }
    if (index >= 0) {
        if (!ExtraRange(*window, index, extraSize)) {
            lc::Fail(lc::kErrRefused);
            return false;
        }
        // A 4 byte field is read as signed, so stored bytes FF FF FF FF come back as -1 and not as
        // 4294967295.
        const BYTE* field = window->extra.data() + index;
        *out = extraSize == sizeof(LONG) ? static_cast<LONG>(lc::LoadLE32(field))
                                         : static_cast<LONG_PTR>(lc::LoadLE64(field));
        return true;
    }
    switch (index) {
    case GWLP_WNDPROC: *out = reinterpret_cast<LONG_PTR>(window->proc); return true;
    case GWLP_HINSTANCE: *out = window->instance; return true;
    case GWLP_HWNDPARENT:
        *out = (window->style & WS_CHILD) ? window->parent : window->owner;
        return true;
    case GWLP_ID: *out = window->id; return true;
    case GWL_STYLE: *out = static_cast<LONG>(window->style); return true;
    case GWL_EXSTYLE: *out = static_cast<LONG>(window->exStyle); return true;
    case GWLP_USERDATA: *out = window->userData; return true;
    default: lc::Fail(lc::kErrRefused); return false;
    }
}

bool SetLongInternal(HWND hwnd, int index, LONG_PTR value, LONG_PTR* previous, size_t extraSize)
{
    // Reading the old value first also validates the handle, the index and the extent of the
    // field, so the write to the extra bytes needs no further check.
    if (!GetLongInternal(hwnd, index, previous, extraSize))
        return false;
    Window* window = LookupWindow(hwnd);
    if (index >= 0) {
        BYTE* field = window->extra.data() + index;
        if (extraSize == sizeof(LONG))
            lc::StoreLE32(field, static_cast<std::uint32_t>(value));
        else
            lc::StoreLE64(field, static_cast<std::uint64_t>(value));
        return true;
    }
    switch (index) {
    case GWLP_WNDPROC:
        // Messages to the window are delivered by calling this pointer, so null is refused and the
        // old procedure stays.
        if (!value) {
            lc::Fail(lc::kErrRefused);
            return false;
        }
        window->proc = reinterpret_cast<WNDPROC>(value);
        return true;
    case GWLP_HINSTANCE: window->instance = static_cast<HINSTANCE>(value); return true;
    case GWLP_HWNDPARENT: {
        const HWND owner = static_cast<HWND>(value);
        // A window may not be owned by itself or by one of its descendants: the owner is resolved
        // to its top-level window, which in that case would be this very window. An owner of 0 is
        // allowed and clears the link.
        if ((window->style & WS_CHILD) || (owner && !LookupWindow(owner)) ||
            IsDescendantOrSelf(hwnd, owner)) {
            lc::Fail(lc::kErrRefused);
            return false;
        }
        window->owner = TopLevelOf(owner);
        return true;
    }
    case GWLP_ID: window->id = value; return true;
    // The remaining bits are stored as given, with no side effects: turning WS_VISIBLE on here
    // sends no WM_SHOWWINDOW and exposes nothing.
    case GWL_STYLE:
        // Whether a window is a child decides where it lives; that cannot change here.
        window->style = (static_cast<DWORD>(value) & ~WS_CHILD) | (window->style & WS_CHILD);
        return true;
    case GWL_EXSTYLE: window->exStyle = static_cast<DWORD>(value); return true;
    case GWLP_USERDATA: window->userData = value; return true;
    default: lc::Fail(lc::kErrRefused); return false;
    }
}

}  // namespace

LONG GetWindowLongA(HWND hwnd, int index)
{
    LONG_PTR value = 0;
    if (index == GWL_WNDPROC) {
        lc::Fail(lc::kErrRefused);
        return 0;
    }
    return GetLongInternal(hwnd, index, &value, sizeof(LONG)) ? static_cast<LONG>(value) : 0;
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value)
{
    LONG_PTR previous = 0;
    if (index == GWL_WNDPROC) {
        lc::Fail(lc::kErrRefused);
        return 0;
    }
    if (!SetLongInternal(hwnd, index, value, &previous, sizeof(LONG)))
        return 0;
    return static_cast<LONG>(previous);
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index)
{
    LONG_PTR value = 0;
    return GetLongInternal(hwnd, index, &value, sizeof(LONG_PTR)) ? value : 0;
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value)
{
    LONG_PTR previous = 0;
    return SetLongInternal(hwnd, index, value, &previous, sizeof(LONG_PTR)) ? previous : 0;
}

WORD GetWindowWord(HWND hwnd, int index)
{
    const Window* window = LookupWindow(hwnd);
    if (!window || !ExtraRange(*window, index, sizeof(WORD))) {
        lc::Fail(lc::kErrRefused);
        return 0;
    }
    return lc::LoadLE16(window->extra.data() + index);
}

WORD SetWindowWord(HWND hwnd, int index, WORD value)
{
    const WORD previous = GetWindowWord(hwnd, index);
    Window* window = LookupWindow(hwnd);
    // The range is tested again because the 0 from GetWindowWord may be either a stored value or a
    // failure.
    if (!window || !ExtraRange(*window, index, sizeof(WORD)))
        return 0;
    lc::StoreLE16(window->extra.data() + index, value);
    return previous;
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!proc) {
        lc::Fail(lc::kErrRefused);
        return 0;
    }
    return proc(hwnd, msg, wParam, lParam);
}

// ---- properties ----

namespace {

// Gives atoms and strings one key space: atom 0xC000 becomes #49152, and strings are raised to
// upper case in the ASCII range, so lookups ignore case. Null would count as atom 0, so callers
// turn it away first.
std::string PropertyKey(const char* name)
{
    if (IsAtomName(name))
        return "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name));
    std::string key(name);
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return key;
}

}  // namespace

BOOL SetPropA(HWND hwnd, const char* name, HANDLE data)
{
    Window* window = LookupWindow(hwnd);
    if (!window || !name) {
        lc::Fail(lc::kErrRefused);
        return FALSE;
    }
    window->properties[PropertyKey(name)] = data;
    return TRUE;
}

// A missing property and one stored as 0 give the same answer, so a caller that must tell them
// apart should not store 0.
HANDLE GetPropA(HWND hwnd, const char* name)
{
    const Window* window = LookupWindow(hwnd);
    if (!window || !name)
        return 0;
    auto it = window->properties.find(PropertyKey(name));
    return it == window->properties.end() ? 0 : it->second;
}

HANDLE RemovePropA(HWND hwnd, const char* name)
{
    Window* window = LookupWindow(hwnd);
    if (!window || !name)
        return 0;
    auto it = window->properties.find(PropertyKey(name));
    if (it == window->properties.end())
        return 0;
    const HANDLE data = it->second;
    window->properties.erase(it);
    return data;
}

// ---- relations ----

HWND GetParent(HWND hwnd)
{
    const Window* window = LookupWindow(hwnd);
    if (!window) {
        lc::Fail(lc::kErrBadHandle);
        return 0;
    }
    return (window->style & WS_CHILD) ? window->parent : window->owner;
}

HWND SetParent(HWND hwnd, HWND newParent)
{
    Window* window = LookupWindow(hwnd);
    if (!window || !LookupWindow(newParent)) {
        lc::Fail(lc::kErrBadHandle);
        return 0;
    }
    // Only a child changes parents here, and never into itself or one of its descendants.
    if (!(window->style & WS_CHILD) || IsDescendantOrSelf(hwnd, newParent)) {
        lc::Fail(lc::kErrRefused);
        return 0;
    }
    const HWND oldParent = window->parent;
    // Naming the present parent again changes nothing, not even the z-order.
    if (oldParent == newParent)
        return oldParent;
    const bool wasShown = IsShownWithAncestors(hwnd);
    // Unlinked before the old place is exposed, so the painting of the old parent and its children
    // no longer includes the departing window.
    Unlink(hwnd, *window);
    if (wasShown && LookupWindow(oldParent))
        ExposeArea(oldParent, window->rect);
    // The rectangle stays as it was: the same position, now in the new parent's client
    // coordinates. The window comes to the top of its new siblings.
    window->parent = newParent;
    LookupWindow(newParent)->children.insert(LookupWindow(newParent)->children.begin(), hwnd);
    NoteTextsChanged(newParent);
    if (IsShownWithAncestors(hwnd))
        ExposeWhole(hwnd);
    return oldParent;
}

HWND GetWindow(HWND hwnd, UINT command)
{
    const Window* window = LookupWindow(hwnd);
    if (!window) {
        lc::Fail(lc::kErrBadHandle);
        return 0;
    }
    if (command == GW_OWNER)
        return window->owner;
    if (command == GW_CHILD)
        return window->children.empty() ? 0 : window->children.front();
    // Lists run top first, so next means the window beneath and previous the one above. A
    // top-level window steps through the other top-level windows, a child through its siblings.
    const std::vector<HWND>* list = SiblingList(*window);
    if (!list || list->empty())
        return 0;
    auto self = std::find(list->begin(), list->end(), hwnd);
    switch (command) {
    case GW_HWNDFIRST: return list->front();
    case GW_HWNDLAST: return list->back();
    case GW_HWNDNEXT: return (self == list->end() || self + 1 == list->end()) ? 0 : *(self + 1);
    case GW_HWNDPREV: return (self == list->end() || self == list->begin()) ? 0 : *(self - 1);
    default: lc::Fail(lc::kErrRefused); return 0;
    }
}

HWND GetTopWindow(HWND hwnd)
{
    if (!hwnd)
        return Manager().topLevel.empty() ? 0 : Manager().topLevel.front();
    return GetWindow(hwnd, GW_CHILD);
}

int GetDlgCtrlID(HWND hwnd)
{
    const Window* window = LookupWindow(hwnd);
    return window ? static_cast<int>(window->id) : 0;
}

HWND GetDlgItem(HWND dialog, int id)
{
    const Window* window = LookupWindow(dialog);
    if (!window) {
        lc::Fail(lc::kErrBadHandle);
        return 0;
    }
    // Looks at direct children, topmost first. When two share an id, the one nearer the top wins,
    // which is the one created earlier unless the order has been changed.
    for (HWND child : window->children)
        if (const Window* cw = LookupWindow(child); cw && cw->id == id)
            return child;
    lc::Fail(lc::kErrRefused);
    return 0;
}

int GetSystemMetrics(int index)
{
    const ScreenConfig screen = GetScreenConfig();
    switch (index) {
    case SM_CXSCREEN: case SM_CXFULLSCREEN: return screen.width;
    case SM_CYSCREEN: return screen.height;
    // The screen less one caption strip: a height of 600 gives 600 - 19 = 581.
    case SM_CYFULLSCREEN: return screen.height - kCaption;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return kScrollBar;
    case SM_CYCAPTION: return kCaption;
    case SM_CXBORDER: case SM_CYBORDER: return kBorder;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return kDialogFrame;
    case SM_CXFRAME: case SM_CYFRAME: return kThickFrame;
    case SM_CYMENU: return kMenuBar;
    case SM_CXICON: case SM_CYICON: return 32;  // DrawIcon's size (Icons.cpp)
    case SM_CXDOUBLECLK: return DoubleClickBoxSetting(true);
    case SM_CYDOUBLECLK: return DoubleClickBoxSetting(false);
    default: return 0;
    }
}

// ---- coordinates and hit testing ----

BOOL ClientToScreen(HWND hwnd, POINT* point)
{
    if (!LookupWindow(hwnd) || !point) {
        lc::Fail(lc::kErrBadHandle);
        return FALSE;
    }
    const POINT origin = ScreenClientOrigin(hwnd);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point)
{
    if (!LookupWindow(hwnd) || !point) {
        lc::Fail(lc::kErrBadHandle);
        return FALSE;
    }
    const POINT origin = ScreenClientOrigin(hwnd);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count)
{
    if ((from && !LookupWindow(from)) || (to && !LookupWindow(to)) || (!points && count)) {
        lc::Fail(lc::kErrBadHandle);
        return 0;
    }
    // Handle 0 stands for the screen, whose origin is (0, 0). Going from a client origin of (104,
    // 73) to one of (10, 10) adds 94 and 63 to each point.
    const POINT a = from ? ScreenClientOrigin(from) : POINT{0, 0};
    const POINT b = to ? ScreenClientOrigin(to) : POINT{0, 0};
    const LONG dx = a.x - b.x;
    const LONG dy = a.y - b.y;
    for (UINT i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // The shift itself is the answer, x in the low word and y in the high word. Two windows with
    // the same client origin therefore answer 0, just as a failure does.
    return static_cast<int>(MAKELPARAM(dx, dy));
}

namespace {

// Right and bottom are outside the rectangle, so of two rectangles that touch, only one contains a
// point on the shared edge.
bool Contains(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Descends from a window already known to contain the point. A point on its frame belongs to the
// window itself, so children are searched only when the client area is hit.
HWND DeepestAt(HWND hwnd, POINT screen)
{
    const Window* window = LookupWindow(hwnd);
    if (!window)
        return 0;
    const POINT origin = ScreenClientOrigin(hwnd);
    const RECT client = OffsetRect(ClientRectOf(*window), origin.x, origin.y);
    if (!Contains(client, screen))
        return hwnd;
    // A copy: a hit test may create or destroy windows.
    const std::vector<HWND> children = window->children;
    for (HWND child : children) {
        const Window* cw = LookupWindow(child);
        if (!cw || !(cw->style & WS_VISIBLE) || (cw->style & WS_DISABLED))
            continue;
        if (!Contains(ScreenRectOf(child), screen))
            continue;
        // A window that answers "transparent" (a group box) leaves the point to those beneath.
        const LRESULT hit = SendMessageA(child, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
        // The hit test runs the child's procedure, which may have destroyed the child; the search
        // then goes on with the sibling beneath.
        if (hit == HTTRANSPARENT || !LookupWindow(child))
            continue;
        // The first child that accepts the point settles the matter. Siblings beneath it are not
        // tried, even if nothing deeper inside it is hit.
        return DeepestAt(child, screen);
    }
    return hwnd;
}

}  // namespace

HWND WindowFromPoint(POINT screen)
{
    for (HWND top : Manager().topLevel) {
        const Window* window = LookupWindow(top);
        // Returning straight from the first match also means the loop does not go on over a list
        // that the hit tests may have altered.
        if (window && (window->style & WS_VISIBLE) && Contains(window->rect, screen))
            return DeepestAt(top, screen);
    }
    return 0;
}

HWND ChildWindowFromPoint(HWND parent, POINT point)
{
    const Window* window = LookupWindow(parent);
    if (!window) {
        lc::Fail(lc::kErrBadHandle);
        return 0;
    }
    if (!Contains(ClientRectOf(*window), point))
        return 0;
    // Child rectangles are already in the parent's client coordinates, so no conversion is needed.
    // Unlike DeepestAt, this sends no hit test, accepts hidden and disabled children and does not
    // descend into them.
    for (HWND child : window->children) {
        const Window* cw = LookupWindow(child);
        if (cw && Contains(cw->rect, point))
            return child;
    }
    return parent;
}

// ---- the default procedure ----

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Window* window = LookupWindow(hwnd);
    if (!window)
        return 0;
    switch (msg) {
    // Stores a copy of the name as the window text. The TRUE is what allows CreateWindowExA to
    // continue.
    case WM_NCCREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        if (cs && cs->lpszName && !IsAtomName(cs->lpszName))
            window->text = cs->lpszName;
        return TRUE;
    }
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        window->text = (text && !IsAtomName(text)) ? text : "";
        NoteTextsChanged(hwnd);
        InvalidateFrame(hwnd);
        return TRUE;
    }
    case WM_NCPAINT:
        PaintNonClient(hwnd);
        return 0;
    case WM_GETTEXT: {
        char* out = reinterpret_cast<char*>(lParam);
        if (!out || wParam == 0)
            return 0;
        // wParam counts the terminator: with room for 4, the text Hello gives Hel and the answer
        // 3. The test above keeps the subtraction from wrapping at 0.
        const size_t count = std::min<size_t>(window->text.size(), wParam - 1);
        std::memcpy(out, window->text.data(), count);
        out[count] = '\0';
        return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(window->text.size());
    // The pair draws nothing of its own but marks the area as painted; without it the same area
    // would stay pending and WM_PAINT would keep coming.
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // Answering 0 says the background has not been erased, which is the case for a class without a
    // background brush.
    case WM_ERASEBKGND: {
        const HBRUSH brush = window->windowClass ? window->windowClass->background : 0;
        if (!brush)
            return 0;
        const RECT client = ClientRectOf(*window);
        FillBackgroundInternal(static_cast<HDC>(wParam), &client, brush);
        return 1;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SETREDRAW:
        // As is customary, redraw off clears WS_VISIBLE quietly: the window takes no update
        // and draws nothing until redraw is on again, and then the caller invalidates it.
        if (wParam)
            window->style |= WS_VISIBLE;
        else
            window->style &= ~WS_VISIBLE;
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !(window->style & WS_MINIMIZE))
            SetFocus(hwnd);
        return 0;
    case WM_MOUSEACTIVATE:
        return 1;  // MA_ACTIVATE
    // The order of the tests matters: sizing edges first, then client area, menu bar and caption,
    // and whatever is left inside the window is plain border. A maximised window offers no sizing
    // edges.
    case WM_NCHITTEST: {
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const RECT screen = ScreenRectOf(hwnd);
        if (!Contains(screen, p))
            return HTNOWHERE;
        if ((window->style & WS_THICKFRAME) && !window->maximized)
            if (const LRESULT edge = FrameEdgeAt(screen, p, kThickFrame, kCaption);
                edge != HTNOWHERE)
                return edge;
        const POINT origin = ScreenClientOrigin(hwnd);
        if (Contains(OffsetRect(ClientRectOf(*window), origin.x, origin.y), p))
            return HTCLIENT;
        const RECT band = OffsetRect(MenuBarBand(hwnd), screen.left, screen.top);
        if (Contains(band, p))
            return HTMENU;
        // The caption is the 19 rows ending where the menu bar begins or, without one, where the
        // client area begins. For a WS_OVERLAPPEDWINDOW window at y 50 without a menu bar, that is
        // rows 54 to 72.
        const LONG captionBottom = window->menuBar ? band.top : origin.y;
        if ((window->style & WS_CAPTION) == WS_CAPTION && p.y < captionBottom &&
            p.y >= captionBottom - kCaption)
            return HTCAPTION;
        return HTBORDER;
    }
    case WM_SETCURSOR:
        if (window->style & WS_CHILD) {
            if (SendMessageA(window->parent, WM_SETCURSOR, wParam, lParam))
                return TRUE;
            window = LookupWindow(hwnd);
            if (!window)
                return FALSE;
        }
        // Ancestors are asked first and may take over; otherwise the window under the
        // pointer shows its own class cursor, or the sizing cursor over its sizing frame.
        if (static_cast<HWND>(wParam) == hwnd) {
            // The hit code is narrowed to a signed 16-bit value first, so that negative codes such
            // as HTTRANSPARENT keep their sign.
            if (const WORD sizing = SizingCursorOf(static_cast<SHORT>(LOWORD(lParam)))) {
                SetCursor(LoadCursorA(0, MAKEINTRESOURCEA(sizing)));
                return TRUE;
            }
        }
        if (static_cast<HWND>(wParam) == hwnd && LOWORD(lParam) == HTCLIENT &&
            window->windowClass && window->windowClass->cursor) {
            SetCursor(window->windowClass->cursor);
            return TRUE;
        }
        return FALSE;
    case WM_RBUTTONUP: {
        // Button messages carry client coordinates, while WM_CONTEXTMENU takes screen coordinates,
        // hence the conversion.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &p);
        SendMessageA(hwnd, WM_CONTEXTMENU, hwnd, MAKELPARAM(p.x, p.y));
        return 0;
    }
    case WM_CONTEXTMENU:
        // Climbs from child to parent until some procedure handles the message or the top-level
        // window is reached. wParam still names the window that was clicked.
        if (window->style & WS_CHILD)
            return SendMessageA(window->parent, WM_CONTEXTMENU, wParam, lParam);
        return 0;
    case WM_NCLBUTTONDOWN:
        // The codes HTLEFT to HTBOTTOMRIGHT are the unbroken run 10 to 17, so one range test
        // covers the edges and corners. Presses elsewhere on the frame are offered to the menu
        // bar.
        if (static_cast<LRESULT>(wParam) >= HTLEFT &&
            static_cast<LRESULT>(wParam) <= HTBOTTOMRIGHT) {
            TrackFrameSize(hwnd, static_cast<LRESULT>(wParam),
                           POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        }
        [[fallthrough]];
    default: {
        LRESULT answer = 0;
        if (HandleMenuBarMessage(hwnd, msg, wParam, lParam, &answer))
            return answer;
        return 0;
    }
    }
}

namespace lc::win {

void SetMenuBarBand(HWND hwnd, bool shown)
{
    Window* window = LookupWindow(hwnd);
    if (!window || (window->style & WS_CHILD) || window->menuBar == shown)
        return;
    // The band takes its 19 rows from the client area while the window rectangle stays, which is
    // why a WM_SIZE follows. The flag is set first because the insets, and so the new client size,
    // are computed from it.
    window->menuBar = shown;
    ClipUpdateToClient(*window);
    InvalidateFrame(hwnd);
    const RECT client = ClientRectOf(*window);
    SendMessageA(hwnd, WM_SIZE, window->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                 MAKELPARAM(client.right, client.bottom));
}

// A top-level window has its frame drawn whatever its styles; a child only when it has a full
// caption.
bool DrawsOwnFrame(const Window& window)
{
    return !(window.style & WS_CHILD) || (window.style & WS_CAPTION) == WS_CAPTION;
}

void InvalidateFrame(HWND hwnd)
{
    Window* window = LookupWindow(hwnd);
    if (!window || !DrawsOwnFrame(*window))
        return;
    window->frameDirty = true;
    // The frame is drawn before the client's next paint: make sure there is one.
    InvalidateRect(hwnd, nullptr, FALSE);
}

RECT MenuBarBand(HWND hwnd)
{
    const Window* window = LookupWindow(hwnd);
    if (!window || !window->menuBar)
        return RECT{0, 0, 0, 0};
    // The answer is relative to the window's corner, not to the client area or the screen. For a
    // WS_OVERLAPPEDWINDOW window 300 wide the top inset is 42, so the band is (4, 23, 296, 42).
    const RECT insets = WindowInsets(*window);
    const LONG width = window->rect.right - window->rect.left;
    return RECT{insets.left, insets.top - kMenuBar, width - insets.right, insets.top};
}

}  // namespace lc::win
