// Update regions, WM_PAINT, scrolling a window's pixels, and scroll bar state.
#include "platform/win/Paint.h"

#include "platform/win/Caret.h"
#include "platform/win/ListControls.h"

#include "platform/win/Messages.h"
#include "platform/win/Window.h"
#include "platform/win/PresenterInternal.h"
#include "platform/win/WindowManagerInternal.h"
#include "platform/win/WindowSurfaceInternal.h"

#include "platform/base/ErrCode.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace lc::win {

namespace {

// Where the child's client area starts in its parent's client coordinates: rect.left 10 with a
// left inset of 2 gives 12. Only left and top are meaningful.
RECT ChildClientOffset(const Window& child)
{
    const RECT insets = WindowInsets(child);
    return RECT{child.rect.left + insets.left, child.rect.top + insets.top, 0, 0};
}

int RegionKind(const pixman_region32_t* region)
{
    const int boxes = pixman_region32_n_rects(region);
    return boxes == 0 ? NULLREGION : (boxes == 1 ? SIMPLEREGION : COMPLEXREGION);
}

// The client-coordinate region of a rectangle or region argument; null means the client area.
bool ArgumentRegion(const Window& window, const RECT* rect, HRGN hrgn, OwnedRegion* out)
{
    // A region wins over a rectangle. Only a bad region handle makes this fail; the other two
    // cases always succeed.
    if (hrgn) {
        if (!RegionOf(hrgn, out->Get()))
            return false;
    } else if (rect) {
        out->SetRect(*rect);
    } else {
        out->SetRect(ClientRectOf(window));
    }
    return true;
}

// Erases the pending update area right away but leaves the update region in place, so a WM_PAINT
// still follows.
void EraseNow(HWND hwnd)
{
    Window* window = LookupWindow(hwnd);
    if (!window || !window->erasePending)
        return;
    POINT origin{};
    WindowClientOrigin(hwnd, &origin);
    OwnedRegion clip;
    pixman_region32_copy(clip.Get(), window->update.Get());
    // The update region is in client coordinates while the device context is clipped in surface
    // coordinates, hence the shift by the client origin before cutting it to the visible part.
    clip.Translate(origin.x, origin.y);
    OwnedRegion visible;
    WindowVisibleRegion(hwnd, visible.Get());
    pixman_region32_intersect(clip.Get(), clip.Get(), visible.Get());
    const HDC dc = CreateWindowDCInternal(hwnd, clip.Get(), false);
    const LRESULT erased = dc ? SendMessageA(hwnd, WM_ERASEBKGND, dc, 0) : 0;
    if (dc)
        ReleaseWindowDCInternal(dc);
    // The window is looked up again because its procedure may have destroyed it. An answer of 0
    // keeps the erase pending for BeginPaint.
    if (erased)
        if (Window* w = LookupWindow(hwnd))
            w->erasePending = false;
}

// Finds the first window that needs painting, depth first with a parent before its children. A
// hidden window ends the search of its whole subtree.
HWND PaintSearch(HWND hwnd, HWND filter)
{
    const Window* window = LookupWindow(hwnd);
    if (!window || !(window->style & WS_VISIBLE))
        return 0;
    // With a filter, windows outside its subtree are passed over, but their children are still
    // searched, as the filter may lie further down.
    if (!window->update.IsEmpty() && (filter == 0 || IsDescendantOrSelf(filter, hwnd)))
        return hwnd;
    for (HWND child : window->children)
        if (const HWND found = PaintSearch(child, filter))
            return found;
    return 0;
}

// Paints a window and then its descendants at once by sending the messages directly, parents
// first.
void UpdateTree(HWND hwnd)
{
    const Window* window = LookupWindow(hwnd);
    if (!window || !(window->style & WS_VISIBLE))
        return;
    if (!window->update.IsEmpty()) {
        SendMessageA(hwnd, WM_PAINT, 0, 0);
    } else if (window->frameDirty && (window->style & WS_CHILD) && DrawsOwnFrame(*window)) {
        // Only a child's frame was uncovered: it is drawn without a client paint.
        Window* framed = LookupWindow(hwnd);
        // Cleared before sending, so that a nested update from the handler does not draw the frame
        // again.
        framed->frameDirty = false;
        SendMessageA(hwnd, WM_NCPAINT, 1, 0);
    }
    // The handler may have destroyed the window, so the old pointer must not be used.
    window = LookupWindow(hwnd);
    if (!window)
        return;
    // A copy, since painting a child can change the parent's list during the walk.
    const std::vector<HWND> children = window->children;
    for (HWND child : children)
        UpdateTree(child);
}

// Moves pixels within the window's surface. `moved` is the destination in client coordinates; each
// pixel is read from (x - dx, y - dy).
void MovePixels(HWND hwnd, const OwnedRegion& moved, int dx, int dy)
{
    cairo_surface_t* surface = WindowSurface(hwnd);
    POINT origin{};
    if (!surface || moved.IsEmpty() || !WindowClientOrigin(hwnd, &origin))
        return;
    // Cairo requires a flush before its pixels are touched directly, and mark_dirty afterwards.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    if (!data)
        return;
    OwnedRegion target;
    pixman_region32_copy(target.Get(), moved.Get());
    target.Translate(origin.x, origin.y);
    target.IntersectRect(RECT{0, 0, width, height});
    OwnedRegion source;
    pixman_region32_copy(source.Get(), target.Get());
    // The source is the destination shifted back. After it is cut to the surface it is shifted
    // forward again, and the target is reduced to that, so no pixel is read from outside the
    // surface.
    source.Translate(-dx, -dy);
    source.IntersectRect(RECT{0, 0, width, height});
    if (source.IsEmpty())
        return;
    pixman_region32_intersect(target.Get(), target.Get(), target.Get());
    OwnedRegion reachable;
    pixman_region32_copy(reachable.Get(), source.Get());
    reachable.Translate(dx, dy);
    pixman_region32_intersect(target.Get(), target.Get(), reachable.Get());
    auto rowAt = [&](int x, int y) {
        // Each pixel takes 4 bytes, while rows are stride bytes apart, which can be more than
        // width * 4.
        return data + static_cast<size_t>(y) * static_cast<size_t>(stride) +
               static_cast<size_t>(x) * 4;
    };
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(target.Get(), &count);
    if (count == 1) {
        // One rectangle (a scrolled client area): moved in place, row by row in the order
        // that reads each source row before it is written (memmove takes the overlap in a row).
        const pixman_box32_t& b = boxes[0];
        const auto bytes = static_cast<size_t>(b.x2 - b.x1) * 4;
        // Moving down goes from the bottom row up: with dy = 2, row 9 reads row 7 before row 7 is
        // itself overwritten. Moving up needs the opposite order.
        if (dy > 0) {
            for (int y = b.y2 - 1; y >= b.y1; --y)
                std::memmove(rowAt(b.x1, y), rowAt(b.x1 - dx, y - dy), bytes);
        } else {
            for (int y = b.y1; y < b.y2; ++y)
                std::memmove(rowAt(b.x1, y), rowAt(b.x1 - dx, y - dy), bytes);
        }
        cairo_surface_mark_dirty(surface);
        NoteSurfaceDamage(hwnd, target.Get());
        return;
    }
    // Take a copy of the source first: source and target overlap in the same surface.
    const RECT box = source.Extents();
    const int boxWidth = box.right - box.left;
    std::vector<std::uint32_t> copy(static_cast<size_t>(boxWidth) *
                                    static_cast<size_t>(box.bottom - box.top));
    // Copies the whole bounding box of the source, gaps included, so that one row width serves for
    // all indexing below.
    for (int y = box.top; y < box.bottom; ++y)
        std::memcpy(&copy[static_cast<size_t>(y - box.top) * static_cast<size_t>(boxWidth)],
                    data + static_cast<size_t>(y) * static_cast<size_t>(stride) +
                        static_cast<size_t>(box.left) * 4,
                    static_cast<size_t>(boxWidth) * 4);
    for (int i = 0; i < count; ++i) {
        const pixman_box32_t& b = boxes[i];
        for (int y = b.y1; y < b.y2; ++y) {
            // Turns a target row into a row of the copy: y = 20 with dy = 5 and box.top = 10 gives
            // row 5.
            const size_t sy = static_cast<size_t>(y - dy - box.top);
            const size_t sx = static_cast<size_t>(b.x1 - dx - box.left);
            std::memcpy(data + static_cast<size_t>(y) * static_cast<size_t>(stride) +
                            static_cast<size_t>(b.x1) * 4,
                        &copy[sy * static_cast<size_t>(boxWidth) + sx],
                        static_cast<size_t>(b.x2 - b.x1) * 4);
        }
    }
    cairo_surface_mark_dirty(surface);
    NoteSurfaceDamage(hwnd, target.Get());
}

// The stored state of one bar, or null with the failure recorded. SB_HORZ, SB_VERT and SB_CTL
// serve as array indexes, so SB_BOTH is refused. The pointer leads into the Window and is good
// only while that window lives.
SCROLLINFO* ScrollInfoOf(HWND hwnd, int bar)
{
    Window* window = LookupWindow(hwnd);
    if (!window) {
        Fail(kErrBadHandle);
        return nullptr;
    }
    if (bar < SB_HORZ || bar > SB_CTL) {
        Fail(kErrRefused);
        return nullptr;
    }
    return &window->scroll[static_cast<size_t>(bar)];
}

// Brings page and positions back into the range. With range 0 to 99 and page 10 the last position
// is 99 - 9 = 90, so 95 becomes 90; with page 0 the position can reach 99.
void ClampScroll(SCROLLINFO& info)
{
    // Computed in 64 bits, since a range spanning most of int would overflow an int.
    const long long span = static_cast<long long>(info.nMax) - info.nMin + 1;
    // A page larger than the range shrinks to it: for 0 to 4 a page of 10 becomes 5, which leaves
    // 0 as the only position.
    if (static_cast<long long>(info.nPage) > span)
        info.nPage = static_cast<UINT>(std::max<long long>(span, 0));
    long long maxPos = static_cast<long long>(info.nMax) -
                       std::max<long long>(static_cast<long long>(info.nPage) - 1, 0);
    // std::clamp needs its lower bound to be no greater than its upper one.
    maxPos = std::max<long long>(maxPos, info.nMin);
    info.nPos = static_cast<int>(std::clamp<long long>(info.nPos, info.nMin, maxPos));
    info.nTrackPos = static_cast<int>(std::clamp<long long>(info.nTrackPos, info.nMin, maxPos));
}

}  // namespace

// Adds a client-coordinate region to the window's update region and passes it on to its visible
// children. Nothing is recorded for a window that is hidden or has a hidden ancestor.
void InvalidateInternal(HWND hwnd, const pixman_region32_t* clientRegion, bool erase)
{
    Window* window = LookupWindow(hwnd);
    if (!window || !IsShownWithAncestors(hwnd))
        return;
    OwnedRegion area;
    pixman_region32_copy(area.Get(), clientRegion);
    area.IntersectRect(ClientRectOf(*window));
    if (area.IsEmpty())
        return;
    pixman_region32_union(window->update.Get(), window->update.Get(), area.Get());
    // Once set, the erase request stays; a later call without erase does not withdraw it.
    window->erasePending = window->erasePending || erase;
    // Such a window does not paint over its children, so they need no repaint on its account.
    if (window->style & WS_CLIPCHILDREN)
        return;
    for (HWND child : window->children) {
        const Window* cw = LookupWindow(child);
        if (!cw || !(cw->style & WS_VISIBLE))
            continue;
        const RECT offset = ChildClientOffset(*cw);
        OwnedRegion part;
        pixman_region32_copy(part.Get(), area.Get());
        // Into the child's client coordinates: with an offset of 12, x = 50 here is 38 there. The
        // recursive call cuts the part to the child's client area.
        part.Translate(-offset.left, -offset.top);
        InvalidateInternal(child, part.Get(), erase);
    }
}

void ClipUpdateToClient(Window& window)
{
    // Drops the update parts outside the present client area; if nothing remains there is nothing
    // to erase either.
    window.update.IntersectRect(ClientRectOf(window));
    if (window.update.IsEmpty())
        window.erasePending = false;
}

// The reverse of InvalidateInternal, stopping at WS_CLIPCHILDREN in the same way. Hidden children
// are visited too, so validating leaves no old update area in them.
void ValidateInternal(HWND hwnd, const pixman_region32_t* clientRegion)
{
    Window* window = LookupWindow(hwnd);
    if (!window)
        return;
    pixman_region32_subtract(window->update.Get(), window->update.Get(), clientRegion);
    // With no area left to paint, a pending erase would have nothing to act on.
    if (window->update.IsEmpty())
        window->erasePending = false;
    if (window->style & WS_CLIPCHILDREN)
        return;
    for (HWND child : window->children) {
        const Window* cw = LookupWindow(child);
        if (!cw)
            continue;
        const RECT offset = ChildClientOffset(*cw);
        OwnedRegion part;
        pixman_region32_copy(part.Get(), clientRegion);
        part.Translate(-offset.left, -offset.top);
        ValidateInternal(child, part.Get());
    }
}

// Tries the top-level windows in the manager's order; a filter of 0 accepts any window.
HWND FindWindowNeedingPaint(HWND filter)
{
    for (HWND top : Manager().topLevel)
        if (const HWND found = PaintSearch(top, filter))
            return found;
    return 0;
}

}  // namespace lc::win

using namespace lc::win;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    // A null window invalidates all top-level windows completely; the rectangle is ignored.
    if (!hwnd) {
        const std::vector<HWND> all = Manager().topLevel;
        for (HWND top : all)
            InvalidateRect(top, nullptr, erase);
        return TRUE;
    }
    const Window* window = LookupWindow(hwnd);
    if (!window) {
        lc::Fail(lc::kErrBadHandle);
        return FALSE;
    }
    OwnedRegion area;
    // The result needs no check, as only a region argument can fail and none is given.
    ArgumentRegion(*window, rect, 0, &area);
    InvalidateInternal(hwnd, area.Get(), erase != FALSE);
    return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN hrgn, BOOL erase)
{
    const Window* window = LookupWindow(hwnd);
    OwnedRegion area;
    // A null region means the whole client area, so this fails only for a bad window or a bad
    // region handle.
    if (!window || !ArgumentRegion(*window, nullptr, hrgn, &area)) {
        lc::Fail(lc::kErrBadHandle);
        return FALSE;
    }
    InvalidateInternal(hwnd, area.Get(), erase != FALSE);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    const Window* window = LookupWindow(hwnd);
    if (!window) {
        lc::Fail(lc::kErrBadHandle);
        return FALSE;
    }
    OwnedRegion area;
    ArgumentRegion(*window, rect, 0, &area);
    ValidateInternal(hwnd, area.Get());
    return TRUE;
}

BOOL ValidateRgn(HWND hwnd, HRGN hrgn)
{
    const Window* window = LookupWindow(hwnd);
    OwnedRegion area;
    if (!window || !ArgumentRegion(*window, nullptr, hrgn, &area)) {
        lc::Fail(lc::kErrBadHandle);
        return FALSE;
    }
    ValidateInternal(hwnd, area.Get());
    return TRUE;
}

// Reports the bounds of the update region without validating it, so asking does not cancel the
// coming WM_PAINT. Answers FALSE when nothing is pending.
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase)
{
    if (!LookupWindow(hwnd)) {
        lc::Fail(lc::kErrBadHandle);
        return FALSE;
    }
    // Erasing sends a message to the window, which may destroy it; hence the second lookup.
    if (erase)
        EraseNow(hwnd);
    const Window* window = LookupWindow(hwnd);
    if (!window)
        return FALSE;
    if (rect)
        *rect = window->update.Extents();
    return window->update.IsEmpty() ? FALSE : TRUE;
}

int GetUpdateRgn(HWND hwnd, HRGN hrgn, BOOL erase)
{
    OwnedRegion probe;
    // The probe only tests the region handle, so that a bad one is refused before any erasing is
    // done.
    if (!LookupWindow(hwnd) || !RegionOf(hrgn, probe.Get())) {
        lc::Fail(lc::kErrBadHandle);
        return RGN_ERROR;
    }
    if (erase)
        EraseNow(hwnd);
    const Window* window = LookupWindow(hwnd);
    if (!window || !SetRegionOf(hrgn, window->update.Get()))
        return RGN_ERROR;
    return RegionKind(window->update.Get());
}

BOOL UpdateWindow(HWND hwnd)
{
    if (!LookupWindow(hwnd)) {
        lc::Fail(lc::kErrBadHandle);
        return FALSE;
    }
    // Works synchronously: the tree's WM_PAINT messages have been handled when this returns.
    UpdateTree(hwnd);
    return TRUE;
}

// Takes the update region, clears it and answers a device context clipped to its visible part.
// EndPaint must follow, to release the context and bring the caret back.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps)
{
    Window* window = LookupWindow(hwnd);
    if (!window || !ps) {
        lc::Fail(lc::kErrBadHandle);
        return 0;
    }
    if (window->frameDirty && DrawsOwnFrame(*window)) {
        // The frame first, as the window system does before the client paints.
        window->frameDirty = false;
        // Sending can destroy the window, so it is looked up again before anything else is read
        // from it.
        SendMessageA(hwnd, WM_NCPAINT, 1, 0);
        window = LookupWindow(hwnd);
        if (!window) {
            lc::Fail(lc::kErrBadHandle);
            return 0;
        }
    }
    *ps = PAINTSTRUCT{};
    // Matched by ShowCaretAfterPaint in EndPaint; without the hiding, painting would mix with the
    // caret's pixels.
    HideCaretForPaint(hwnd);
    OwnedRegion update;
    pixman_region32_copy(update.Get(), window->update.Get());
    update.IntersectRect(ClientRectOf(*window));
    // Read before the flag is cleared below. What the erase handler invalidates afterwards is kept
    // for the next paint.
    const bool erase = window->erasePending;
    // Validate first: whatever the procedure does, this update has been handed out.
    window->update.Clear();
    window->erasePending = false;
    ps->rcPaint = update.Extents();

    POINT origin{};
    WindowClientOrigin(hwnd, &origin);
    OwnedRegion clip;
    pixman_region32_copy(clip.Get(), update.Get());
    clip.Translate(origin.x, origin.y);
    OwnedRegion visible;
    WindowVisibleRegion(hwnd, visible.Get());
    // rcPaint keeps the bounds of the whole update, while drawing is limited to the part that can
    // be seen.
    pixman_region32_intersect(clip.Get(), clip.Get(), visible.Get());
    const HDC dc = CreateWindowDCInternal(hwnd, clip.Get(), true);
    ps->hdc = dc;
    ps->fErase = erase ? TRUE : FALSE;
    // If the procedure erased the background fErase ends as FALSE; an answer of 0 leaves it TRUE,
    // telling the painter to erase it itself.
    if (erase && dc && LookupWindow(hwnd))
        ps->fErase = SendMessageA(hwnd, WM_ERASEBKGND, dc, 0) ? FALSE : TRUE;
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    // Without a record there is no context to release, and the caret is left as it is.
    if (!ps)
        return FALSE;
    if (ps->hdc)
        ReleaseWindowDCInternal(ps->hdc);
    ShowCaretAfterPaint(hwnd);
    return TRUE;
}

// Shifts the pixels of the scroll area, works out what the move uncovered, and moves the pending
// update area along. The uncovered part is invalidated only with SW_INVALIDATE, but it is reported
// in either case. The answer is the kind of the uncovered region.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* prcScroll, const RECT* prcClip,
                   HRGN hrgnUpdate, RECT* prcUpdate, UINT flags)
{
    Window* window = LookupWindow(hwnd);
    OwnedRegion probe;
    // The caller's region is tested up front, before any pixel has moved.
    if (!window || (hrgnUpdate && !RegionOf(hrgnUpdate, probe.Get()))) {
        lc::Fail(lc::kErrBadHandle);
        return RGN_ERROR;
    }
    // Beyond the largest coordinate a window can have, every distance uncovers everything.
    constexpr int kLimit = 1 << 24;
    dx = std::clamp(dx, -kLimit, kLimit);
    dy = std::clamp(dy, -kLimit, kLimit);
    const RECT client = ClientRectOf(*window);
    OwnedRegion scrollArea;
    scrollArea.SetRect(client);
    if (prcScroll)
        scrollArea.IntersectRect(*prcScroll);
    OwnedRegion clipArea;
    clipArea.SetRect(client);
    if (prcClip)
        clipArea.IntersectRect(*prcClip);

    POINT origin{};
    WindowClientOrigin(hwnd, &origin);
    OwnedRegion visible;
    WindowVisibleRegion(hwnd, visible.Get());
    // Brought into client coordinates, to match the scroll and clip areas.
    visible.Translate(-origin.x, -origin.y);

    OwnedRegion moved;
    // Cut to the visible part before the shift, as hidden pixels have no valid source, and again
    // after it, so that nothing is written over other windows. For a 100 by 100 client and dy =
    // -10, rows 0 to 100 become -10 to 90 and are cut to 0 to 90.
    pixman_region32_intersect(moved.Get(), scrollArea.Get(), visible.Get());
    moved.Translate(dx, dy);
    pixman_region32_intersect(moved.Get(), moved.Get(), clipArea.Get());
    pixman_region32_intersect(moved.Get(), moved.Get(), visible.Get());
    MovePixels(hwnd, moved, dx, dy);

    OwnedRegion uncovered;
    // What no moved pixel covers, within both areas: rows 90 to 100 in the same example. Places
    // whose source was hidden are included.
    pixman_region32_intersect(uncovered.Get(), scrollArea.Get(), clipArea.Get());
    pixman_region32_subtract(uncovered.Get(), uncovered.Get(), moved.Get());

    // The part of the update region that was scrolled moves with the pixels.
    OwnedRegion inScroll;
    pixman_region32_intersect(inScroll.Get(), window->update.Get(), scrollArea.Get());
    // The old position is taken out before the shifted part is added. With dy = -10, pending rows
    // 40 to 50 become 30 to 40; what leaves the clip area is dropped.
    pixman_region32_subtract(window->update.Get(), window->update.Get(), inScroll.Get());
    inScroll.Translate(dx, dy);
    pixman_region32_intersect(inScroll.Get(), inScroll.Get(), clipArea.Get());
    pixman_region32_union(window->update.Get(), window->update.Get(), inScroll.Get());

    // Must come after the pending area has moved, or the newly uncovered strip would be shifted as
    // well.
    if (flags & SW_INVALIDATE)
        InvalidateInternal(hwnd, uncovered.Get(), (flags & SW_ERASE) != 0);
    if (hrgnUpdate)
        SetRegionOf(hrgnUpdate, uncovered.Get());
    if (prcUpdate)
        *prcUpdate = uncovered.Extents();
    const int kind = RegionKind(uncovered.Get());

    if (flags & SW_SCROLLCHILDREN) {
        // A copy, because SetWindowPos can run window procedures that change the list; each child
        // is looked up again for the same reason.
        const std::vector<HWND> children = window->children;
        for (HWND child : children) {
            Window* cw = LookupWindow(child);
            if (!cw)
                continue;
            const RECT r = cw->rect;
            // A child that only partly overlaps the scroll rectangle still moves as a whole.
            // Without a rectangle all children move.
            const bool touches =
                !prcScroll || (r.left < prcScroll->right && r.right > prcScroll->left &&
                               r.top < prcScroll->bottom && r.bottom > prcScroll->top);
            if (touches)
                SetWindowPos(child, 0, r.left + dx, r.top + dy, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    return kind;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* rect, const RECT* clip)
{
    // Children move along only when the whole client area scrolls; with a rectangle they stay in
    // place.
    const UINT flags = SW_INVALIDATE | SW_ERASE | (rect ? 0 : SW_SCROLLCHILDREN);
    return ScrollWindowEx(hwnd, dx, dy, rect, clip, 0, nullptr, flags) != RGN_ERROR ? TRUE : FALSE;
}

namespace {

// A change asked to be redrawn: a scroll bar control repaints itself, a window's frame bars
// are drawn at once.
void RedrawScrollBar(HWND hwnd, int bar, BOOL redraw)
{
    if (!redraw)
        return;
    // A bar control's window is the bar itself, so it is repainted through its own WM_PAINT.
    if (bar == SB_CTL)
        InvalidateRect(hwnd, nullptr, TRUE);
    else
        PaintFrameScrollBars(hwnd);
}

}  // namespace

// Updates only the fields named in fMask and answers the position after clamping, which can differ
// from the one asked for.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* si, BOOL redraw)
{
    SCROLLINFO* info = ScrollInfoOf(hwnd, bar);
    if (!info || !si) {
        lc::Fail(lc::kErrRefused);
        return 0;
    }
    if (si->fMask & SIF_RANGE) {
        // A reversed range is refused before any field is changed; the answer is then the current
        // position.
        if (si->nMin > si->nMax) {
            lc::Fail(lc::kErrRefused);
            return info->nPos;
        }
        info->nMin = si->nMin;
        info->nMax = si->nMax;
    }
    if (si->fMask & SIF_PAGE)
        info->nPage = si->nPage;
    if (si->fMask & SIF_POS)
        info->nPos = si->nPos;
    if (si->fMask & SIF_TRACKPOS)
        info->nTrackPos = si->nTrackPos;
    // Clamped once after all fields are set, so that a new range and position given together are
    // judged against each other. Shrinking the range to 0 to 20 with position 50 and page 0 gives
    // 20.
    ClampScroll(*info);
    // Read before the redraw, so the answer does not depend on info still pointing into a living
    // window.
    const int pos = info->nPos;
    RedrawScrollBar(hwnd, bar, redraw);
    return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* si)
{
    const SCROLLINFO* info = ScrollInfoOf(hwnd, bar);
    // A mask that asks for none of the fields is refused; otherwise only the requested fields are
    // written.
    if (!info || !si || !(si->fMask & SIF_ALL)) {
        lc::Fail(lc::kErrRefused);
        return FALSE;
    }
    if (si->fMask & SIF_RANGE) {
        si->nMin = info->nMin;
        si->nMax = info->nMax;
    }
    if (si->fMask & SIF_PAGE)
        si->nPage = info->nPage;
    if (si->fMask & SIF_POS)
        si->nPos = info->nPos;
    if (si->fMask & SIF_TRACKPOS)
        si->nTrackPos = info->nTrackPos;
    return TRUE;
}

// Answers the position before the change, unlike SetScrollInfo, which answers the new one.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw)
{
    SCROLLINFO* info = ScrollInfoOf(hwnd, bar);
    if (!info)
        return 0;
    const int previous = info->nPos;
    info->nPos = pos;
    ClampScroll(*info);
    RedrawScrollBar(hwnd, bar, redraw);
    return previous;
}

int GetScrollPos(HWND hwnd, int bar)
{
    const SCROLLINFO* info = ScrollInfoOf(hwnd, bar);
    // 0 is also the answer for a bad window or bar, so it does not prove that the bar stands at 0.
    return info ? info->nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw)
{
    SCROLLINFO* info = ScrollInfoOf(hwnd, bar);
    if (!info || minPos > maxPos) {
        lc::Fail(lc::kErrRefused);
        return FALSE;
    }
    info->nMin = minPos;
    info->nMax = maxPos;
    // Page and position are kept as far as the new range allows.
    ClampScroll(*info);
    RedrawScrollBar(hwnd, bar, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos)
{
    const SCROLLINFO* info = ScrollInfoOf(hwnd, bar);
    if (!info || !minPos || !maxPos) {
        lc::Fail(lc::kErrRefused);
        return FALSE;
    }
    *minPos = info->nMin;
    *maxPos = info->nMax;
    return TRUE;
}

// Shows or hides frame bars by changing the style bits; for SB_CTL the window is itself the bar
// and is shown or hidden.
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show)
{
    Window* window = LookupWindow(hwnd);
    if (!window || bar < SB_HORZ || bar > SB_BOTH) {
        lc::Fail(lc::kErrRefused);
        return FALSE;
    }
    if (bar == SB_CTL)
        return ShowWindow(hwnd, show ? SW_SHOWNA : SW_HIDE), TRUE;
    DWORD bits = 0;
    if (bar == SB_HORZ || bar == SB_BOTH)
        bits |= WS_HSCROLL;
    if (bar == SB_VERT || bar == SB_BOTH)
        bits |= WS_VSCROLL;
    const DWORD before = window->style;
    window->style = show ? (window->style | bits) : (window->style & ~bits);
    // Nothing is repainted or sent when the bars already are as asked, which also keeps a WM_SIZE
    // handler that calls this again from looping.
    if (window->style != before) {
        // Measured after the style change, so WM_SIZE carries the client size with the bars added
        // or removed.
        const RECT client = ClientRectOf(*window);
        InvalidateRect(hwnd, nullptr, TRUE);
        SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    }
    return TRUE;
}
