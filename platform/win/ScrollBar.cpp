// The scroll bar: geometry, drawing and mouse tracking shared by the SCROLLBAR control and the
// bar a list box keeps in its frame, and the control's window procedure. A bar never moves its
// own thumb in answer to a click: it asks whoever it notifies, which sets the position.
#include "platform/win/ListControls.h"

#include "platform/win/Controls.h"
#include "platform/win/Input.h"
#include "platform/win/ListControlsInternal.h"
#include "platform/win/Paint.h"
#include "platform/win/ProcessStateInternal.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <unordered_map>

namespace lc::win::listctl {
namespace {

// Shortest thumb, in pixels. ThumbLength raises smaller results to this, and a track shorter than
// 8 pixels shows no thumb at all, because BarThumbRect finds that it does not fit.
constexpr int kMinThumb = 8;

// Layout along the bar's axis, in the coordinates of the rectangle it was taken from. Drawing, hit
// testing and dragging all start from it, so what the mouse hits matches what is drawn.
struct Span {
    int start;   // along the bar, where the track begins (after the first arrow)
    int length;  // of the track
    int arrow;   // length of each arrow box
};

// An arrow box is as long as the bar is wide, but at most half the bar. A vertical bar 16 wide and
// 100 tall with its top at 0 gives arrow 16, start 16 and length 68; at 20 tall the arrows shrink
// to 10 and no track is left.
Span TrackSpan(const RECT& rect, Axis axis)
{
    const bool vertical = axis == Axis::Vertical;
    const int along = vertical ? rect.bottom - rect.top : rect.right - rect.left;
    const int across = vertical ? rect.right - rect.left : rect.bottom - rect.top;
    int arrow = std::min(across, along / 2);
    // A rectangle with its edges reversed would give a negative arrow, so that case counts as
    // zero.
    arrow = std::max(arrow, 0);
    return Span{(vertical ? rect.top : rect.left) + arrow, std::max(along - 2 * arrow, 0), arrow};
}

// The highest position the thumb can reach.
int MaxPos(const SCROLLINFO& info)
{
    // The last page ends at nMax, so the thumb stops nPage - 1 short of it: range 0 to 100 with
    // page 10 gives 91. A page of 0 or 1 takes nothing off, and a page larger than the range gives
    // nMin. The sum runs in 64 bits because nPage is unsigned and the difference may not fit an
    // int.
    const long long top = static_cast<long long>(info.nMax) -
                          std::max<long long>(static_cast<long long>(info.nPage) - 1, 0);
    return static_cast<int>(std::max<long long>(top, info.nMin));
}

// The thumb takes the share of the track that one page takes of the range: a 68 pixel track, range
// 0 to 100 and page 50 give 68 * 50 / 101 = 33. Without a page it is as long as an arrow. The
// result may exceed the track, so callers compare it with span.length.
int ThumbLength(const Span& span, const SCROLLINFO& info)
{
    const long long range = static_cast<long long>(info.nMax) - info.nMin + 1;
    int length = span.arrow;
    if (info.nPage > 0 && range > 0)
        length = static_cast<int>(static_cast<long long>(span.length) * info.nPage / range);
    length = std::max(length, kMinThumb);
    return length;
}

int Along(POINT p, Axis axis) { return axis == Axis::Vertical ? p.y : p.x; }

// The position travels in the high word of WPARAM, so just its low 16 bits arrive. The send
// returns after the receiver has acted, which can include moving the thumb or destroying the
// window; callers therefore test IsWindow before they go on.
void Notify(const BarTracker& tracker, int code, int pos)
{
    SendMessageA(tracker.notify, tracker.axis == Axis::Vertical ? WM_VSCROLL : WM_HSCROLL,
                 MAKEWPARAM(code, pos), static_cast<LPARAM>(tracker.control));
}

// The thumb has no entry because a drag reports through SB_THUMBTRACK and SB_THUMBPOSITION;
// callers branch on BarPart::Thumb before they come here.
int RequestFor(BarPart part)
{
    switch (part) {
    case BarPart::LineUp:
        return SB_LINEUP;
    case BarPart::LineDown:
        return SB_LINEDOWN;
    case BarPart::PageUp:
        return SB_PAGEUP;
    case BarPart::PageDown:
        return SB_PAGEDOWN;
    default:
        return -1;
    }
}

// InvalidateRect reaches the client area. A frame bar's rectangle lies outside it, so the visible
// update of those bars comes from AfterFrameRequest.
void Redraw(HWND window, const BarTracker& tracker)
{
    InvalidateRect(window, &tracker.rect, FALSE);
}

// The half width of the base equals the height, which gives 45 degree sides. In a 16 by 16 box at
// the origin size is 4, so a vertical arrow toward the end has its tip at (8, 11) and its base
// from (4, 7) to (12, 7).
void Triangle(HDC dc, const RECT& box, Axis axis, Toward toward)
{
    const bool towardsEnd = toward == Toward::End;
    const int cx = (box.left + box.right) / 2;
    const int cy = (box.top + box.bottom) / 2;
    const int size = std::max(std::min(box.right - box.left, box.bottom - box.top) / 4, 1);
    POINT points[3];
    if (axis == Axis::Vertical) {
        const int tip = towardsEnd ? cy + size / 2 + 1 : cy - size / 2 - 1;
        const int base = towardsEnd ? tip - size : tip + size;
        points[0] = POINT{cx, tip};
        points[1] = POINT{cx - size, base};
        points[2] = POINT{cx + size, base};
    } else {
        const int tip = towardsEnd ? cx + size / 2 + 1 : cx - size / 2 - 1;
        const int base = towardsEnd ? tip - size : tip + size;
        points[0] = POINT{tip, cy};
        points[1] = POINT{base, cy - size};
        points[2] = POINT{base, cy + size};
    }
    // Polygon outlines with the current pen, and the null pen leaves the fill alone. The old pen
    // and brush go back afterwards because the DC belongs to the caller.
    const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Polygon(dc, points, 3);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}

// The fill comes first, since FrameRect draws its one pixel border inside the same rectangle and
// would be painted over. The frame brush is made for this call and deleted here.
void Box(HDC dc, const RECT& box, Look look)
{
    FillSolid(dc, box, GetSysColor(look == Look::Pressed ? COLOR_BTNSHADOW : COLOR_BTNFACE));
    const HBRUSH frame = MakeSysBrush(COLOR_3DDKSHADOW);
    FrameRect(dc, &box, frame);
    DeleteObject(frame);
}

}  // namespace

void DrawArrowBox(HDC dc, const RECT& box, Axis axis, Toward toward, Look look)
{
    Box(dc, box, look);
    Triangle(dc, box, axis, toward);
}

// When the window has no data for the bar, the answer is all zeros. With nMax not above nMin,
// BarThumbRect then yields no thumb and HitBar ignores the track, so callers need no error path.
SCROLLINFO ReadBar(HWND window, int bar)
{
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (!GetScrollInfo(window, bar, &info))
        info = SCROLLINFO{sizeof(SCROLLINFO), 0, 0, 0, 0, 0, 0};
    return info;
}

// An all-zero rectangle means there is no thumb, and callers test right against left for it. With
// a bar 16 by 100, range 0 to 100, page 10 and position 45, the thumb is 8 long, has 60 pixels of
// room and 91 as its last position, so the offset is 60 * 45 / 91 = 29 and it covers 45 to 53.
RECT BarThumbRect(const RECT& rect, Axis axis, const SCROLLINFO& info)
{
    const Span span = TrackSpan(rect, axis);
    const int thumb = ThumbLength(span, info);
    if (thumb > span.length || info.nMax <= info.nMin)
        return RECT{0, 0, 0, 0};
    const int maxPos = MaxPos(info);
    int offset = 0;
    // This test also keeps the division from a zero divisor, when one page holds the whole range.
    // The clamp keeps the thumb on the track while nPos is outside the reachable positions.
    if (maxPos > info.nMin)
        offset = static_cast<int>(static_cast<long long>(span.length - thumb) *
                                  (std::clamp(info.nPos, info.nMin, maxPos) - info.nMin) /
                                  (maxPos - info.nMin));
    const int start = span.start + offset;
    if (axis == Axis::Vertical)
        return RECT{rect.left, start, rect.right, start + thumb};
    return RECT{start, rect.top, start + thumb, rect.bottom};
}

// The arrows are tested before the thumb, so they still answer on a bar that has no thumb. With
// the thumb at 45 to 53 on a 100 pixel bar, 30 is PageUp, 45 is Thumb, 53 is PageDown and 84 is
// LineDown.
BarPart HitBar(const RECT& rect, Axis axis, const SCROLLINFO& info, POINT p)
{
    if (p.x < rect.left || p.x >= rect.right || p.y < rect.top || p.y >= rect.bottom)
        return BarPart::None;
    const Span span = TrackSpan(rect, axis);
    const int at = Along(p, axis);
    if (at < span.start)
        return BarPart::LineUp;
    if (at >= span.start + span.length)
        return BarPart::LineDown;
    const RECT thumb = BarThumbRect(rect, axis, info);
    if (thumb.right <= thumb.left)
        return BarPart::None;  // no thumb: the track does nothing
    const bool vertical = axis == Axis::Vertical;
    const int thumbStart = vertical ? thumb.top : thumb.left;
    const int thumbEnd = vertical ? thumb.bottom : thumb.right;
    if (at < thumbStart)
        return BarPart::PageUp;
    if (at >= thumbEnd)
        return BarPart::PageDown;
    return BarPart::Thumb;
}

// Only a pressed arrow changes its look; presses on the track or the thumb are drawn like an idle
// bar. The caller owns the track brush.
void PaintBar(HDC dc, const RECT& rect, Axis axis, const SCROLLINFO& info, HBRUSH track,
              BarPart pressed)
{
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    // The whole bar gets the track colour first, and the arrow boxes and thumb are laid over it.
    FillRect(dc, &rect, track);
    const Span span = TrackSpan(rect, axis);
    RECT first = rect;
    RECT second = rect;
    if (axis == Axis::Vertical) {
        first.bottom = rect.top + span.arrow;
        second.top = rect.bottom - span.arrow;
    } else {
        first.right = rect.left + span.arrow;
        second.left = rect.right - span.arrow;
    }
    DrawArrowBox(dc, first, axis, Toward::Start,
                 pressed == BarPart::LineUp ? Look::Pressed : Look::Raised);
    DrawArrowBox(dc, second, axis, Toward::End,
                 pressed == BarPart::LineDown ? Look::Pressed : Look::Raised);
    const RECT thumb = BarThumbRect(rect, axis, info);
    if (thumb.right > thumb.left)
        Box(dc, thumb, Look::Raised);
}

// Returns true when a part was hit, even if the request then destroyed the window, so callers must
// test IsWindow themselves. On a miss the tracker keeps its old content and the mouse is not
// captured.
bool StartBarTracking(BarTracker& tracker, HWND window, int bar, const RECT& rect, Axis axis,
                      HWND notify, HWND control, POINT p)
{
    const SCROLLINFO info = ReadBar(window, bar);
    const BarPart part = HitBar(rect, axis, info, p);
    if (part == BarPart::None)
        return false;
    // Starting from a fresh tracker clears what an earlier press left, such as the repeating flag
    // and the grab offset.
    tracker = BarTracker{};
    tracker.active = true;
    tracker.part = part;
    tracker.bar = bar;
    tracker.axis = axis;
    tracker.rect = rect;
    tracker.notify = notify;
    tracker.control = control;
    tracker.last = p;
    tracker.trackPos = info.nPos;
    // The capture brings moves and the release here even when the pointer leaves the window;
    // without it a press could stay active after the button is up.
    SetCapture(window);
    if (part == BarPart::Thumb) {
        const RECT thumb = BarThumbRect(rect, axis, info);
        // Remembers where inside the thumb it was taken, so that it does not jump to the pointer.
        // A press at 48 on a thumb that starts at 45 gives 3, which TrackBarMove subtracts again.
        tracker.grab = Along(p, axis) - (axis == Axis::Vertical ? thumb.top : thumb.left);
    } else {
        // The first request goes out at the press itself, and the timer then supplies the repeats.
        Notify(tracker, RequestFor(part), 0);
        // The request may have destroyed the window, and the tracker with it.
        if (!IsWindow(window))
            return true;
        // The receiver may have ended the press during the request, for instance by taking the
        // capture, which leads to AbandonBarTracking. A timer started after that would have no
        // press to serve.
        if (tracker.active)
            SetTimer(window, kBarTimerId, kBarFirstRepeatMs, nullptr);
    }
    Redraw(window, tracker);
    return true;
}

// Turns the pointer position into a scroll position, the reverse of BarThumbRect. Range and page
// are read again at each move, because the receiver may change them while the thumb is held.
void TrackBarMove(BarTracker& tracker, HWND window, POINT p)
{
    if (!tracker.active)
        return;
    // Stored for the other parts too: TrackBarTimer tests this point to decide whether a held
    // arrow or page area still repeats.
    tracker.last = p;
    if (tracker.part != BarPart::Thumb)
        return;
    const SCROLLINFO info = ReadBar(window, tracker.bar);
    const Span span = TrackSpan(tracker.rect, tracker.axis);
    const int thumb = ThumbLength(span, info);
    const int room = span.length - thumb;
    const int maxPos = MaxPos(info);
    int pos = info.nMin;
    if (room > 0 && maxPos > info.nMin) {
        const int offset = std::clamp(Along(p, tracker.axis) - tracker.grab - span.start, 0,
                                      room);
        // Adding room / 2 rounds to the nearest position. With 60 pixels of room and positions 0
        // to 91, offset 30 gives (2730 + 30) / 60 = 46, and offset 60 gives exactly the last
        // position, 91.
        pos = info.nMin + static_cast<int>((static_cast<long long>(offset) *
                                                (maxPos - info.nMin) + room / 2) / room);
    }
    // Moves across the bar or within one position's pixels send nothing.
    if (pos == tracker.trackPos)
        return;
    // Stored before the request, because painting and SBM_GETSCROLLINFO read trackPos and may run
    // while the receiver handles the message.
    tracker.trackPos = pos;
    Notify(tracker, SB_THUMBTRACK, pos);
    if (IsWindow(window))
        Redraw(window, tracker);
}

// Repeats the request of a held arrow or page area; a held thumb moves with the mouse and needs no
// timer.
void TrackBarTimer(BarTracker& tracker, HWND window)
{
    if (!tracker.active || tracker.part == BarPart::Thumb)
        return;
    // The first tick ends the longer wait after the press. SetTimer with the same id replaces the
    // running timer, so there is still one.
    if (!tracker.repeating) {
        tracker.repeating = true;
        SetTimer(window, kBarTimerId, kBarRepeatMs, nullptr);
    }
    // A page request repeats only while the pointer stays on that side of the moving thumb.
    const SCROLLINFO info = ReadBar(window, tracker.bar);
    // Leaving the pressed part skips the request but keeps the timer, so repeating goes on when
    // the pointer comes back.
    if (HitBar(tracker.rect, tracker.axis, info, tracker.last) != tracker.part)
        return;
    Notify(tracker, RequestFor(tracker.part), 0);
    if (IsWindow(window))
        Redraw(window, tracker);
}

// Ends a press in a fixed order: a last move to the release point, then state, timer and capture,
// then the closing requests. A thumb drag sends SB_THUMBPOSITION before SB_ENDSCROLL; other parts
// send SB_ENDSCROLL alone.
void EndBarTracking(BarTracker& tracker, HWND window, POINT p)
{
    if (!tracker.active)
        return;
    TrackBarMove(tracker, window, p);
    if (!IsWindow(window))
        return;
    // The closing requests work from a copy, because their receiver may destroy the window and
    // with it the tracker's map entry.
    BarTracker ending = tracker;
    // Must come before ReleaseCapture, which raises WM_CAPTURECHANGED: AbandonBarTracking then
    // finds the press inactive and returns.
    tracker.active = false;
    KillTimer(window, kBarTimerId);
    if (ending.after == AfterPress::ReleaseMouse && GetCapture() == window)
        ReleaseCapture();
    if (ending.part == BarPart::Thumb)
        Notify(ending, SB_THUMBPOSITION, ending.trackPos);
    if (IsWindow(window))
        Notify(ending, SB_ENDSCROLL, 0);
    if (IsWindow(window))
        Redraw(window, ending);
}

// Ends a press whose capture was lost. The receiver gets no closing request, and a dragged thumb
// is drawn at the stored position again, since trackPos counts only while the press is active.
void AbandonBarTracking(BarTracker& tracker, HWND window)
{
    if (!tracker.active)
        return;
    tracker.active = false;
    KillTimer(window, kBarTimerId);
    Redraw(window, tracker);
}

}  // namespace lc::win::listctl

namespace {

using namespace lc::win::listctl;

// A size box being dragged: where the drag began and the parent's size then.
struct SizeDrag {
    bool active = false;
    // In screen coordinates, as SizeBoxMouse converts each pointer position before it takes the
    // difference.
    POINT start{};
    SIZE size{};
};

// The mouse work in progress, by window. The reset, which drops windows without a message,
// drops these with them.
struct ScrollBars : lc::win::StatePart {
    static constexpr lc::win::PartId kPart = lc::win::PartId::ScrollBars;
    // Windows whose frame bar is pressed, and the press: from the press to the release (or
    // the window's end).
    std::unordered_map<HWND, BarTracker> framePresses;
    std::unordered_map<HWND, SizeDrag> sizeDrags;
    // Per control: the mouse tracking in progress. Entries go with WM_NCDESTROY.
    std::unordered_map<HWND, BarTracker> trackers;
    void Reset() override
    {
        framePresses.clear();
        sizeDrags.clear();
        trackers.clear();
    }
};

ScrollBars& Bars()
{
    return lc::win::State().Part<ScrollBars>();
}

// ---- frame bars ----

std::unordered_map<HWND, BarTracker>& FramePresses()
{
    return Bars().framePresses;
}

// The style bit alone decides, so a bar with nothing to scroll is still shown, drawn without a
// thumb.
bool FrameBarShown(HWND hwnd, int bar)
{
    const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    return (style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
}

// In client coordinates: right of the client area, or below it.
RECT FrameBarRect(HWND hwnd, int bar)
{
    // Each bar ends where the client area ends. For a client of 200 by 100 and bars 16 thick the
    // vertical bar is (200, 0, 216, 100) and the horizontal one (0, 100, 200, 116); the corner
    // between them belongs to neither.
    RECT client{};
    GetClientRect(hwnd, &client);
    if (bar == SB_VERT)
        return RECT{client.right, 0, client.right + GetSystemMetrics(SM_CXVSCROLL), client.bottom};
    return RECT{0, client.bottom, client.right, client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
}

bool Inside(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// SB_HORZ is 0, so callers must test for a negative answer and not for zero.
int FrameBarAt(HWND hwnd, POINT client)
{
    for (const int bar : {SB_VERT, SB_HORZ})
        if (FrameBarShown(hwnd, bar) && Inside(FrameBarRect(hwnd, bar), client))
            return bar;
    return -1;
}

// Null also for an entry whose press has ended but which AfterFrameRequest has not yet removed.
// The pointer holds until that entry is erased; inserting other windows does not move it.
BarTracker* FramePress(HWND hwnd)
{
    auto it = FramePresses().find(hwnd);
    return it == FramePresses().end() || !it->second.active ? nullptr : &it->second;
}

// After a request the receiver has moved the thumb: show it, and forget a finished press.
void AfterFrameRequest(HWND hwnd)
{
    if (!IsWindow(hwnd)) {
        FramePresses().erase(hwnd);
        return;
    }
    lc::win::PaintFrameScrollBars(hwnd);
    auto it = FramePresses().find(hwnd);
    if (it != FramePresses().end() && !it->second.active)
        FramePresses().erase(it);
}

bool StartFramePress(HWND hwnd, int bar, POINT client, AfterPress after)
{
    // Drops presses of windows that no longer exist, so a reused handle cannot find an old one.
    for (auto it = FramePresses().begin(); it != FramePresses().end();)
        it = IsWindow(it->first) ? std::next(it) : FramePresses().erase(it);
    BarTracker& tracker = FramePresses()[hwnd];
    const Axis axis = bar == SB_VERT ? Axis::Vertical : Axis::Horizontal;
    // The window itself is notified and the control is 0, which is how a scroll message from a
    // frame bar differs from one sent by a control.
    if (!StartBarTracking(tracker, hwnd, bar, FrameBarRect(hwnd, bar), axis, hwnd, 0, client)) {
        FramePresses().erase(hwnd);
        return false;
    }
    // WM_NCDESTROY erases the map entry, so the tracker reference must not be used once the window
    // is gone.
    if (!IsWindow(hwnd)) {
        FramePresses().erase(hwnd);
        return true;
    }
    // Set after the start, because StartBarTracking replaces the tracker with a fresh one and
    // would wipe it.
    tracker.after = after;
    AfterFrameRequest(hwnd);
    return true;
}

std::unordered_map<HWND, SizeDrag>& SizeDrags()
{
    return Bars().sizeDrags;
}

// The smallest parent a size box leaves: room for the box itself.
constexpr int kMinSizedParent = 32;

std::unordered_map<HWND, BarTracker>& Trackers()
{
    return Bars().trackers;
}

Axis AxisOf(HWND hwnd)
{
    return (static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)) & SBS_VERT) ? Axis::Vertical
                                                                          : Axis::Horizontal;
}

RECT WholeClient(HWND hwnd)
{
    RECT r{};
    GetClientRect(hwnd, &r);
    return r;
}

// The macros give signed values. During capture the pointer may be left of or above the window,
// and reading the words as unsigned would turn -1 into 65535.
POINT PointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

bool IsSizeBox(HWND hwnd)
{
    return (static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)) & (SBS_SIZEBOX | SBS_SIZEGRIP)) !=
           0;
}

void PaintSizeBox(HWND hwnd)
{
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(hwnd, &ps);
    if (!dc)
        return;
    const RECT client = WholeClient(hwnd);
    FillSolid(dc, client, GetSysColor(COLOR_BTNFACE));
    if (static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)) & SBS_SIZEGRIP) {
        // Three pairs of diagonal ridges in the bottom right corner.
        const HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
        const HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
        const HGDIOBJ old = SelectObject(dc, dark);
        const int size = std::min(client.right, client.bottom);
        // Steps outward from the corner, four pixels per pair: a 16 pixel box gets d = 3, 7 and
        // 11, and a smaller box gets fewer pairs.
        for (int d = 3; d + 1 < size; d += 4) {
            SelectObject(dc, light);
            MoveToEx(dc, client.right - d - 1, client.bottom, nullptr);
            LineTo(dc, client.right, client.bottom - d - 1);
            SelectObject(dc, dark);
            MoveToEx(dc, client.right - d, client.bottom, nullptr);
            LineTo(dc, client.right, client.bottom - d);
        }
        // The pens must be out of the DC before they are deleted.
        SelectObject(dc, old);
        DeleteObject(light);
        DeleteObject(dark);
    }
    EndPaint(hwnd, &ps);
}

// The parent's rectangle in the coordinates MoveWindow takes for it.
RECT PlacementOf(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    // MoveWindow places a child in its parent's client coordinates and a top-level window on the
    // screen, while GetWindowRect answers in screen coordinates.
    if (static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) & WS_CHILD) {
        POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
        MapWindowPoints(0, GetParent(window), corners, 2);
        r = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    }
    return r;
}

// The new size is the size at the press plus the whole pointer travel since then, so limits and
// skipped moves do not add up. A parent of 200 by 150 with the pointer 20 right and 10 up of the
// start becomes 220 by 140; its top left corner stays.
LRESULT SizeBoxMouse(HWND hwnd, UINT message, LPARAM lParam)
{
    SizeDrag& drag = SizeDrags()[hwnd];
    POINT p = PointOf(lParam);
    ClientToScreen(hwnd, &p);
    const HWND parent = GetParent(hwnd);
    if (message == WM_LBUTTONDOWN) {
        const RECT r = PlacementOf(parent);
        drag = SizeDrag{true, p, SIZE{r.right - r.left, r.bottom - r.top}};
        SetCapture(hwnd);
        return 0;
    }
    if (!drag.active)
        return 0;
    // The release falls through to the sizing below, so the parent ends at the release point.
    if (message == WM_LBUTTONUP) {
        drag.active = false;
        ReleaseCapture();
    }
    const RECT r = PlacementOf(parent);
    const int width = std::max<int>(drag.size.cx + p.x - drag.start.x, kMinSizedParent);
    const int height = std::max<int>(drag.size.cy + p.y - drag.start.y, kMinSizedParent);
    if (width != r.right - r.left || height != r.bottom - r.top)
        MoveWindow(parent, r.left, r.top, width, height, TRUE);
    return 0;
}

// The request a key makes of a focused bar; -1 for other keys.
int RequestForKey(WPARAM key)
{
    switch (key) {
    case VK_UP:
    case VK_LEFT:
        return SB_LINEUP;
    case VK_DOWN:
    case VK_RIGHT:
        return SB_LINEDOWN;
    case VK_PRIOR:
        return SB_PAGEUP;
    case VK_NEXT:
        return SB_PAGEDOWN;
    case VK_HOME:
        return SB_TOP;
    case VK_END:
        return SB_BOTTOM;
    default:
        return -1;
    }
}

void SendRequest(HWND hwnd, int code)
{
    const HWND parent = GetParent(hwnd);
    if (parent)
        SendMessageA(parent, AxisOf(hwnd) == Axis::Vertical ? WM_VSCROLL : WM_HSCROLL,
                     MAKEWPARAM(code, 0), static_cast<LPARAM>(hwnd));
    // The parent may destroy the control while it handles the request.
    if (IsWindow(hwnd))
        InvalidateRect(hwnd, nullptr, FALSE);
}

void PaintControl(HWND hwnd)
{
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(hwnd, &ps);
    if (!dc)
        return;
    const BarTracker& tracker = Trackers()[hwnd];
    SCROLLINFO info = ReadBar(hwnd, SB_CTL);
    // While the thumb is held it follows the pointer, even if the receiver has not set the
    // position yet.
    if (tracker.active && tracker.part == BarPart::Thumb)
        info.nPos = tracker.trackPos;
    HBRUSH track = AskParentBrush(hwnd, WM_CTLCOLORSCROLLBAR, dc);
    // The brush made here is deleted below; one supplied through the parent is left alone.
    const HBRUSH own = track ? 0 : MakeSysBrush(COLOR_SCROLLBAR);
    PaintBar(dc, WholeClient(hwnd), AxisOf(hwnd), info, track ? track : own,
             tracker.active ? tracker.part : BarPart::None);
    if (own)
        DeleteObject(own);
    EndPaint(hwnd, &ps);
}

LRESULT ScrollBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // The entries exist before any later message needs them, and WM_NCDESTROY removes them.
    case WM_NCCREATE:
        Trackers()[hwnd] = BarTracker{};
        SizeDrags()[hwnd] = SizeDrag{};
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_CREATE: {
        // A control starts with the customary 0..100 range.
        SetScrollRange(hwnd, SB_CTL, 0, 100, FALSE);
        return 0;
    }
    case WM_NCDESTROY:
        Trackers().erase(hwnd);
        SizeDrags().erase(hwnd);
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_PAINT:
        if (IsSizeBox(hwnd))
            PaintSizeBox(hwnd);
        else
            PaintControl(hwnd);
        return 0;
    case WM_ERASEBKGND:
        // WM_PAINT covers the whole client area, so erasing first would only add flicker.
        return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // The class has CS_DBLCLKS, so the second of two quick clicks arrives as a double click.
        // Both count as a press, and the size box is given WM_LBUTTONDOWN because that is the
        // message it starts a drag on.
        if (IsSizeBox(hwnd))
            return SizeBoxMouse(hwnd, WM_LBUTTONDOWN, lParam);
        // Only a bar in the tab order takes the focus. SetFocus sends messages, and a handler may
        // destroy the control.
        if (GetWindowLongA(hwnd, GWL_STYLE) & WS_TABSTOP) {
            SetFocus(hwnd);
            if (!IsWindow(hwnd))
                return 0;
        }
        const HWND parent = GetParent(hwnd);
        BarTracker& tracker = Trackers()[hwnd];
        StartBarTracking(tracker, hwnd, SB_CTL, WholeClient(hwnd), AxisOf(hwnd), parent, hwnd,
                         PointOf(lParam));
        return 0;
    }
    case WM_MOUSEMOVE:
        if (IsSizeBox(hwnd))
            return SizeBoxMouse(hwnd, message, lParam);
        TrackBarMove(Trackers()[hwnd], hwnd, PointOf(lParam));
        return 0;
    case WM_LBUTTONUP:
        if (IsSizeBox(hwnd))
            return SizeBoxMouse(hwnd, message, lParam);
        EndBarTracking(Trackers()[hwnd], hwnd, PointOf(lParam));
        return 0;
    case WM_KEYDOWN: {
        if (wParam == VK_ESCAPE || wParam == VK_RETURN) {
            // They belong to the dialog holding the bar.
            if (const HWND parent = GetParent(hwnd))
                SendMessageA(parent, message, wParam, lParam);
            return 0;
        }
        const int code = RequestForKey(wParam);
        if (code >= 0 && !IsSizeBox(hwnd))
            SendRequest(hwnd, code);
        return 0;
    }
    case WM_KEYUP:
        if (RequestForKey(wParam) >= 0 && !IsSizeBox(hwnd))
            SendRequest(hwnd, SB_ENDSCROLL);
        return 0;
    case WM_TIMER:
        if (wParam == kBarTimerId) {
            TrackBarTimer(Trackers()[hwnd], hwnd);
            return 0;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_CAPTURECHANGED:
        // LPARAM names the window that gains the capture. If that is this window nothing was lost,
        // and the press goes on.
        if (static_cast<HWND>(lParam) != hwnd) {
            AbandonBarTracking(Trackers()[hwnd], hwnd);
            SizeDrags()[hwnd].active = false;
        }
        return 0;
    case WM_GETDLGCODE:
        // Keeps the dialog from using the arrow keys to move the focus, so they reach
        // RequestForKey.
        return DLGC_WANTARROWS;
    case SBM_SETPOS: {
        const int previous = SetScrollPos(hwnd, SB_CTL, static_cast<int>(wParam), lParam != 0);
        InvalidateRect(hwnd, nullptr, FALSE);
        return previous;
    }
    case SBM_GETPOS:
        return GetScrollPos(hwnd, SB_CTL);
    case SBM_SETRANGE: {
        // Read before the range changes, because a new range can shift the position and the answer
        // is the earlier one.
        const int previous = GetScrollPos(hwnd, SB_CTL);
        if (!SetScrollRange(hwnd, SB_CTL, static_cast<int>(wParam), static_cast<int>(lParam),
                            FALSE))
            return 0;
        InvalidateRect(hwnd, nullptr, FALSE);
        return previous;
    }
    case SBM_GETRANGE: {
        int* low = reinterpret_cast<int*>(wParam);
        int* high = reinterpret_cast<int*>(lParam);
        return GetScrollRange(hwnd, SB_CTL, low, high);
    }
    case SBM_SETSCROLLINFO: {
        const auto* info = reinterpret_cast<const SCROLLINFO*>(lParam);
        const int pos = SetScrollInfo(hwnd, SB_CTL, info, static_cast<BOOL>(wParam));
        InvalidateRect(hwnd, nullptr, FALSE);
        return pos;
    }
    case SBM_GETSCROLLINFO: {
        auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
        if (!GetScrollInfo(hwnd, SB_CTL, info))
            return FALSE;
        const BarTracker& tracker = Trackers()[hwnd];
        // During a drag the live position replaces nTrackPos. It is a full int, while
        // SB_THUMBTRACK carries 16 bits, so long ranges have to be read this way.
        if ((info->fMask & SIF_TRACKPOS) && tracker.active && tracker.part == BarPart::Thumb)
            info->nTrackPos = tracker.trackPos;
        return TRUE;
    }
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

}  // namespace

namespace lc::win {

// Lets a window's message handling serve its frame bars. True means the message is used up and
// *result holds the answer; false leaves it to the caller. A null result is allowed.
bool HandleFrameScrollBars(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                           LRESULT* result)
{
    LRESULT ignored = 0;
    LRESULT& answer = result ? *result : ignored;
    answer = 0;
    switch (message) {
    case WM_NCHITTEST: {
        POINT p = PointOf(lParam);
        if (!ScreenToClient(hwnd, &p))
            return false;
        const int bar = FrameBarAt(hwnd, p);
        if (bar < 0)
            return false;
        answer = bar == SB_VERT ? HTVSCROLL : HTHSCROLL;
        return true;
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: {
        if (wParam != static_cast<WPARAM>(HTVSCROLL) && wParam != static_cast<WPARAM>(HTHSCROLL))
            return false;
        POINT p = PointOf(lParam);
        ScreenToClient(hwnd, &p);
        // The message counts as handled even when the press hits no active part of the bar.
        StartFramePress(hwnd, wParam == static_cast<WPARAM>(HTVSCROLL) ? SB_VERT : SB_HORZ, p,
                        AfterPress::ReleaseMouse);
        return true;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // While a bar is pressed the captured mouse messages belong to it; without a press the
        // window gets them. Button-down messages during a press are swallowed.
        BarTracker* press = FramePress(hwnd);
        if (!press)
            return false;
        if (message == WM_MOUSEMOVE)
            TrackBarMove(*press, hwnd, PointOf(lParam));
        else if (message == WM_LBUTTONUP)
            EndBarTracking(*press, hwnd, PointOf(lParam));
        // The press pointer must not be used after this call, which erases an entry whose press
        // has ended.
        AfterFrameRequest(hwnd);
        return true;
    }
    case WM_TIMER: {
        BarTracker* press = FramePress(hwnd);
        if (!press || wParam != kBarTimerId)
            return false;
        TrackBarTimer(*press, hwnd);
        AfterFrameRequest(hwnd);
        return true;
    }
    case WM_CAPTURECHANGED:
        if (BarTracker* press = FramePress(hwnd); press && static_cast<HWND>(lParam) != hwnd) {
            AbandonBarTracking(*press, hwnd);
            AfterFrameRequest(hwnd);
        }
        // The window still sees the message, since it may track a capture of its own.
        return false;
    case WM_NCDESTROY:
        FramePresses().erase(hwnd);
        return false;
    default:
        return false;
    }
}

// Draws straight to the window DC, because the bars lie outside the client area that a client DC
// is clipped to.
void PaintFrameScrollBars(HWND hwnd)
{
    const bool vertical = FrameBarShown(hwnd, SB_VERT);
    const bool horizontal = FrameBarShown(hwnd, SB_HORZ);
    if (!vertical && !horizontal)
        return;
    const HDC dc = GetWindowDC(hwnd);
    if (!dc)
        return;
    // From client to whole-window coordinates.
    RECT window{};
    GetWindowRect(hwnd, &window);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    // Distance from the window's corner to its client area: a window at (100, 100) with its client
    // origin at (104, 123) on the screen gives 4 and 23.
    const int dx = origin.x - window.left;
    const int dy = origin.y - window.top;
    auto shift = [&](RECT r) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; };
    const BarTracker* press = FramePress(hwnd);
    const HBRUSH track = MakeSysBrush(COLOR_SCROLLBAR);
    for (const int bar : {SB_VERT, SB_HORZ}) {
        if (!FrameBarShown(hwnd, bar))
            continue;
        SCROLLINFO info = ReadBar(hwnd, bar);
        // At most one bar of a window is pressed; the other one is drawn from its stored position.
        const bool pressed = press && press->bar == bar;
        if (pressed && press->part == BarPart::Thumb)
            info.nPos = press->trackPos;
        const Axis axis = bar == SB_VERT ? Axis::Vertical : Axis::Horizontal;
        PaintBar(dc, shift(FrameBarRect(hwnd, bar)), axis, info, track,
                 pressed ? press->part : BarPart::None);
    }
    DeleteObject(track);
    // With both bars shown neither covers the corner square, so it is filled here.
    if (vertical && horizontal) {
        const RECT right = FrameBarRect(hwnd, SB_VERT);
        const RECT below = FrameBarRect(hwnd, SB_HORZ);
        FillSolid(dc, shift(RECT{right.left, below.top, right.right, below.bottom}),
                  GetSysColor(COLOR_BTNFACE));
    }
    ReleaseDC(hwnd, dc);
}

}  // namespace lc::win

namespace lc::win::listctl {

// For a caller that has the point in client coordinates and chooses what happens to the capture at
// release. False when the point is on no shown bar or on no active part of it.
bool StartFrameBarAt(HWND hwnd, POINT client, AfterPress after)
{
    const int bar = FrameBarAt(hwnd, client);
    return bar >= 0 && StartFramePress(hwnd, bar, client, after);
}

bool OnFrameBar(HWND hwnd, POINT client) { return FrameBarAt(hwnd, client) >= 0; }

BOOL EnsureScrollBarClass()
{
    return EnsureOneClass("SCROLLBAR", ScrollBarProc, CS_DBLCLKS);
}

}  // namespace lc::win::listctl
