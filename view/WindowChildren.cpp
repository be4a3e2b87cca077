/*
 * Creates, places, shows and destroys the child windows round the current publication's view, and
 * scrolls the page between them. Window handles, scroll position and view centre live in the
 * current publication's state, while the metrics and the drag poll are shared by all publications.
 * A layout runs scale, geometry, scroll position, child placement and scroll bar ranges in that
 * order, because each step reads what the earlier ones left. A scroll goes through ScrollPubView,
 * which trims the request, stores the new position and centre and moves the pixels. It leaves the
 * uncovered strip in the window's update region, and its callers here either paint that strip at
 * once or gather it until a drag ends.
 */
#include "view/WindowChildren.h"

#include "view/DrawDC.h"
#include "view/DrawPipeline.h"
#include "view/PageIconBar.h"
#include "view/Rulers.h"
#include "view/ViewTransform.h"

#include "platform/base/ByteOrder.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Region.h"
#include "platform/win/Window.h"
#include "store/PageRecords.h"
#include "store/services/EditServices.h"
#include "store/services/ShellServices.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr const char* kScrollBarClass = "scrollbar";

// One instance serves the whole process, so new metrics or a new poll apply to every publication.
// A null poll selects DefaultDragPoll.
struct ChildrenState {
    PubWindowMetrics metrics;
    DragPollProc poll = nullptr;
};

ChildrenState& State()
{
    static ChildrenState state;
    return state;
}

std::int16_t Clamp16(std::int32_t v)
{
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32767, 32767));
}

const PubWindowParts& Parts()
{
    return CurrentPub().windowParts;
}

// The member pointer names the part, so PlaceChild and DestroyChild can serve every child with one
// body. Each store opens its own change on the current publication.
void SetPart(HWND PubWindowParts::*member, HWND value)
{
    CurrentPubChange change;
    change->windowParts.*member = value;
}

// Reads two little-endian 16-bit words at a byte offset into the page record, horizontal first.
// StorePoint must keep the same order, or the axes would swap on the way back.
ShortPoint LoadPoint(std::size_t at)
{
    const std::uint8_t* bytes = PageBytes(CurrentPub().page) + at;
    return ShortPoint(static_cast<std::int16_t>(lc::LoadLE16(bytes)),
                      static_cast<std::int16_t>(lc::LoadLE16(bytes + 2)));
}

void StorePoint(std::size_t at, ShortPoint p)
{
    CurrentPubChange change;
    std::uint8_t* bytes = PageBytes(&change->page) + at;
    lc::StoreLE16(bytes, static_cast<std::uint16_t>(p.h));
    lc::StoreLE16(bytes + 2, static_cast<std::uint16_t>(p.v));
}

bool RulersShown()
{
    return (CurrentPub().settings.options & kViewOptionRulers) != 0;
}

bool ScrollBarsShown()
{
    return (CurrentPub().settings.options & kViewOptionScrollBars) != 0;
}

int ScrollBarWidth()
{
    return GetSystemMetrics(SM_CXVSCROLL);
}

int ScrollBarHeight()
{
    return GetSystemMetrics(SM_CYHSCROLL);
}

int IconBarHeight()
{
    // By default the bar's top is the horizontal scroll bar's, on the view's bottom edge.
    const std::int16_t h = State().metrics.iconBarHeight;
    // A metric of 0 follows the system's scroll bar: at 17 pixels high the bar gets 16, and its
    // top at bottom - 16 meets the horizontal scroll bar's top at bottom - 17 + 1.
    return h > 0 ? h : ScrollBarHeight() - 1;
}

// Registers only the classes that are not found yet, so repeated calls from each layout cost a
// lookup and do not fail on a second registration.
bool EnsureChildClasses()
{
    if (!lc::win::EnsureListControlClasses())
        return false;
    WNDCLASSA existing{};
    if (!GetClassInfoA(0, kRulerClassName, &existing) && !RegisterRulerClass())
        return false;
    return GetClassInfoA(0, kPageIconBarClassName, &existing) || RegisterPageIconBarClass();
}

// Moves the child in `member` (repainted when its group is shown) and invalidates it, or
// creates it as a hidden child shown with its group. False when it cannot be created.
bool PlaceChild(HWND PubWindowParts::*member, const char* className, const char* name,
                DWORD style, int x, int y, int width, int height, bool shown, bool erase)
{
    // In a small window the subtractions in the callers' sizes go below 0; such a child is kept
    // with no extent instead.
    width = std::max(width, 0);
    height = std::max(height, 0);
    const HWND existing = Parts().*member;
    // The handle is checked as well as the field: one whose window is already gone leads to a new
    // child, not to a move that fails.
    if (existing && IsWindow(existing)) {
        // Moving does not change visibility. For an existing child `shown` only decides whether
        // the move repaints it; showing and hiding is left to ShowPubChildWindows.
        MoveWindow(existing, x, y, width, height, shown ? TRUE : FALSE);
        InvalidateRect(existing, nullptr, erase ? TRUE : FALSE);
        return true;
    }
    const HWND child = CreateWindowExA(0, className, name, WS_CHILD | WS_CLIPSIBLINGS | style, x,
                                       y, width, height, Parts().window, 0, 0, nullptr);
    if (!child)
        return false;
    // The handle is stored before the child is shown, so code that runs during ShowWindow already
    // finds it through Parts().
    SetPart(member, child);
    if (shown)
        ShowWindow(child, SW_SHOW);
    return true;
}

// The field is reset to 0 so that a later layout creates the child again; LayoutRulers tests
// hRuler for exactly this.
void DestroyChild(HWND PubWindowParts::*member)
{
    const HWND child = Parts().*member;
    if (!child)
        return;
    DestroyWindow(child);
    SetPart(member, 0);
}

RECT ViewRECT()
{
    const ShortRect& v = CurrentPub().viewGeometry.viewRect;
    return RECT{v.left, v.top, v.right, v.bottom};
}

// Draws the publication window's pending update area now (after a scroll: the strip it
// uncovered) into the paint's DC, then the caller's feedback.
void PaintUncoveredNow(ScrollRepaintProc callback, void* data, bool raise)
{
    const HWND window = Parts().window;
    if (!window)
        return;
    // BeginPaint validates the update area, so whatever is to appear must be drawn before
    // EndPaint; no later paint message will ask for it. The current draw DC and window are saved
    // because this can run while another drawing target is set.
    PAINTSTRUCT ps{};
    const HDC dc = BeginPaint(window, &ps);
    const HDC previousDC = CurrentDrawDC();
    const HWND previousWindow = CurrentDrawWindow();
    if (raise)
        RaiseRedrawNoInterrupt();
    const bool drawable = dc && CurrentPub().colors != 0;
    if (dc) {
        SetCurrentDrawDC(dc);
        SetCurrentDrawWindow(window);
    }
    if (drawable && ps.rcPaint.right > ps.rcPaint.left && ps.rcPaint.bottom > ps.rcPaint.top) {
        // The painting flag is cleared afterwards only if it was clear before, so a paint already
        // in progress keeps its flag.
        const bool painting = (RedrawFlags() & kRedrawPainting) != 0;
        SetRedrawFlags(kRedrawPainting, true);
        DrawPubArea(&ps.rcPaint, ps.fErase);
        if (!painting)
            SetRedrawFlags(kRedrawPainting, false);
    }
    if (raise)
        LowerRedrawNoInterrupt();
    // The callback runs even when nothing was uncovered, and while the paint's DC is still the
    // current one, so its feedback lands on top of the fresh content.
    if (callback)
        callback(data);
    // The previous target is put back before EndPaint releases the DC; otherwise the current draw
    // DC would name a released one.
    SetCurrentDrawDC(previousDC);
    SetCurrentDrawWindow(previousWindow);
    EndPaint(window, &ps);
}

// Answers false once neither the left nor the middle button is down, which ends the drag loop. The
// keys are read with GetAsyncKeyState because that loop takes no messages, and the message-based
// key state would not advance. The high bit means down now. The point is given in the publication
// window's client coordinates.
bool DefaultDragPoll(ShortPoint* point, std::uint16_t* state)
{
    const bool left = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
    const bool middle = (GetAsyncKeyState(VK_MBUTTON) & 0x8000) != 0;
    if (!left && !middle)
        return false;
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(Parts().window, &p);
    *point = ShortPoint(Clamp16(p.x), Clamp16(p.y));
    std::uint16_t s = 0;
    if (left)
        s |= kDragStateLeft;
    if (middle)
        s |= kDragStateMiddle;
    if (GetAsyncKeyState(VK_SHIFT) & 0x8000)
        s |= kDragStateShift;
    if (GetAsyncKeyState(VK_CONTROL) & 0x8000)
        s |= kDragStateCtrl;
    *state = s;
    return true;
}

}  // namespace

// Stores a corrected copy: the rulers get a least thickness of 16 and width of 18, a negative icon
// bar height becomes 0 (follow the scroll bar), and an icon width of 0 or less becomes the default
// because PlacePageIconBar divides by it. Nothing moves until the next layout.
void SetPubWindowMetrics(const PubWindowMetrics& metrics)
{
    PubWindowMetrics m = metrics;
    m.rulerThickness = std::max<std::int16_t>(m.rulerThickness, 16);
    m.rulerWidth = std::max<std::int16_t>(m.rulerWidth, 18);
    m.iconBarHeight = std::max<std::int16_t>(m.iconBarHeight, 0);
    if (m.pageIconWidth <= 0)
        m.pageIconWidth = PubWindowMetrics{}.pageIconWidth;
    State().metrics = m;
}

PubWindowMetrics GetPubWindowMetrics()
{
    return State().metrics;
}

// ---- view words ----

std::int16_t PageViewKind()
{
    return static_cast<std::int16_t>(
        lc::LoadLE16(PageBytes(CurrentPub().page) + kPageViewKindAt));
}

std::int16_t PageViewPercent()
{
    return static_cast<std::int16_t>(
        lc::LoadLE16(PageBytes(CurrentPub().page) + kPageViewPercentAt));
}

ShortPoint PageViewCenter()
{
    return LoadPoint(kPageViewCenterAt);
}

ShortPoint PageScrollPos()
{
    return LoadPoint(kPageViewDeviceOffsetAt);
}

void SetPageViewCenter(ShortPoint centre)
{
    StorePoint(kPageViewCenterAt, centre);
}

void SetPageScrollPos(ShortPoint position)
{
    StorePoint(kPageViewDeviceOffsetAt, position);
}

// ---- geometry ----

void ApplyPubViewScale()
{
    ApplyViewScale(PageViewKind(), PageViewPercent());
}

void RecalcPubViewGeometry()
{
    if (!Parts().window)
        return;
    RecalcViewGeometry();
}

void ScrollToPubViewCenter()
{
    ScrollToViewCenter();
}

// Derives the scroll position from the stored page centre, the reverse of what ScrollPubView does.
// At 96 pixels per 1440 units a centre of 7200 gives 480; with a right limit of 400 it is stored
// as 400. The centre itself is not written here. The upper bound is raised to the lower one
// because std::clamp needs ordered bounds, so an inverted range yields its lower limit.
void ScrollPosFromViewCenter()
{
    const ShortPoint centre = PageViewCenter();
    const ShortRect& limits = CurrentPub().viewGeometry.scrollLimits;
    const std::int32_t x = std::clamp<std::int32_t>(PageToDeviceDistX(centre.h), limits.left,
                                                    std::max(limits.left, limits.right));
    const std::int32_t y = std::clamp<std::int32_t>(PageToDeviceDistY(centre.v), limits.top,
                                                    std::max(limits.top, limits.bottom));
    SetPageScrollPos(ShortPoint(Clamp16(x), Clamp16(y)));
    ScrollToPubViewCenter();
}

// ---- children ----

std::int16_t LayoutRulers()
{
    // Answers 1 when every child is in place and 0 at the first failure; children placed before
    // the failure stay. It can be called repeatedly, since existing children are only moved.
    const HWND window = Parts().window;
    if (!window || !EnsureChildClasses())
        return 0;
    // The order matters: ScrollPosFromViewCenter converts with the view transform and clamps to
    // the scroll limits, so scale and geometry have to be current first.
    ApplyPubViewScale();
    RecalcPubViewGeometry();
    ScrollPosFromViewCenter();

    RECT c{};
    GetClientRect(window, &c);
    const PubWindowMetrics m = State().metrics;
    const int t = m.rulerThickness;
    const int w = m.rulerWidth;
    const int sw = ScrollBarWidth();
    const int sh = ScrollBarHeight();
    const bool rulers = RulersShown();
    const bool bars = ScrollBarsShown();
    const char* rulerClass = kRulerClassName;

    // The rulers and the zero-point box are made together, with the rulers' marker brushes.
    if (!Parts().hRuler) {
        if (!CreateRulerWindows(window))
            return 0;
        // PlaceChild below finds these three already existing and will not show them, so they are
        // shown here.
        if (rulers)
            for (HWND ruler : {Parts().zeroBox, Parts().hRuler, Parts().vRuler})
                ShowWindow(ruler, SW_SHOW);
    }
    if (!PlaceChild(&PubWindowParts::zeroBox, rulerClass, "zero", 0, c.left, c.top, w, t, rulers,
                    false))
        return 0;
    // Neighbours share one pixel line so that their borders coincide. With a client 800 wide, a
    // ruler width of 18 and a 17 pixel scroll bar, this ruler starts at 17 under the box's last
    // column and ends at 785, one past the vertical bar's left edge of 784. Without bars it ends
    // at 800.
    if (!PlaceChild(&PubWindowParts::hRuler, rulerClass, "horz", 0, c.left + w - 1, c.top,
                    c.right - c.left - w + 1 + (bars ? 2 - sw : 0), t, rulers, false))
        return 0;
    // The same overlap applies downward: for a height of 600, thickness 16 and icon bar 16 the
    // ruler runs from 15 to 585, and the icon bar starts at 584.
    if (!PlaceChild(&PubWindowParts::vRuler, rulerClass, "vert", 0, c.left, c.top + t - 1, w,
                    (c.bottom - c.top) - t + 2 - (bars ? IconBarHeight() : 0), rulers, false))
        return 0;
    SetRulerUnits(CurrentPub().settings.horizontalUnit, CurrentPub().settings.verticalUnit);
    if (!PlacePageIconBar(0))
        return 0;
    // The bar is placed one pixel beyond the top and right client edges, which hides its outer
    // border there. GetPubViewWindowParts therefore reports its width less 1.
    if (!PlaceChild(&PubWindowParts::vScroll, kScrollBarClass, "vert", SBS_VERT,
                    c.right - sw + 1, c.top - 1, sw, (c.bottom - c.top) - sh + 3, bars, false))
        return 0;
    if (!PlaceChild(&PubWindowParts::sizeBox, kScrollBarClass, "", SBS_SIZEBOX | SBS_SIZEGRIP,
                    c.right - sw, c.bottom - sh, sw, sh, bars, true))
        return 0;
    // Ranges and positions are set last, when both bars exist; SetPubScrollBars skips a bar
    // without a handle.
    SetPubScrollBars();
    ScrollToPubViewCenter();
    return 1;
}

// Places the icon bar and the horizontal scroll bar together, because the scroll bar takes the
// width the icons leave. A nonzero `repaint` also paints both before returning.
std::int16_t PlacePageIconBar(std::int16_t repaint)
{
    const HWND window = Parts().window;
    if (!window || !EnsureChildClasses())
        return 0;
    RECT c{};
    GetClientRect(window, &c);
    const PubWindowMetrics m = State().metrics;
    const int sw = ScrollBarWidth();
    const int sh = ScrollBarHeight();
    const int ih = IconBarHeight();
    const bool bars = ScrollBarsShown();
    const DEFAULTSREC& settings = CurrentPub().settings;
    const bool doubleSided = (settings.options & kViewOptionDoubleSided) != 0;

    // The icons may take four sevenths of the width; there is no use for more than one per
    // page and the arrows.
    int n = ((c.right - c.left) * 4 / 7) / m.pageIconWidth;
    // For 3 single-sided pages at most 5 icons are needed. In a client 800 wide with icons of 20,
    // four sevenths is 457, room for 22, so n becomes 5 and the bar 100 wide.
    const int needed = std::max<int>(settings.pageCount, 0) + 2 + (doubleSided ? 1 : 0);
    n = std::clamp(n, 0, needed);
    // With more than two pages, a bar too narrow for the fewest useful icons is given up entirely
    // and the scroll bar takes the row: a client 100 wide has room for 2 icons of 20, fewer than
    // 4, so the width is 0.
    const int fewest = doubleSided ? 5 : 4;
    const int barWidth = (n < fewest && settings.pageCount > 2) ? 0 : n * m.pageIconWidth;

    if (!PlaceChild(&PubWindowParts::iconBar, kPageIconBarClassName, "", 0, c.left,
                    c.bottom - ih, barWidth, ih, bars, false))
        return 0;
    // The extra 2 pixels run the bar under the size box's left edge: 800 wide with 100 of icons
    // and a 17 pixel bar, it ends at 785 and the size box starts at 783.
    if (!PlaceChild(&PubWindowParts::hScroll, kScrollBarClass, "horz", SBS_HORZ,
                    c.left + barWidth, c.bottom - sh + 1, c.right - c.left - sw - barWidth + 2, sh,
                    bars, false))
        return 0;
    if (repaint && bars) {
        UpdateWindow(Parts().iconBar);
        UpdateWindow(Parts().hScroll);
    }
    return 1;
}

void ShowWindowIf(HWND window, std::int16_t show)
{
    if (window)
        ShowWindow(window, show ? SW_SHOW : SW_HIDE);
}

// Only the scroll bars, icon bar and size box follow `show`. The rulers are laid out again when
// their option is on, whatever `show` is.
void ShowPubChildWindows(std::int16_t show)
{
    // A copy of the handles is used, so the list stays fixed while the show calls run.
    const PubWindowParts parts = Parts();
    ShowWindowIf(parts.hScroll, show);
    ShowWindowIf(parts.vScroll, show);
    ShowWindowIf(parts.iconBar, show);
    ShowWindowIf(parts.sizeBox, show);
    RecalcPubViewGeometry();
    if (RulersShown()) {
        LayoutRulers();
        InvalRulers();
    }
}

void DestroyPubChildWindows()
{
    // The marker brushes are shared by the rulers of every publication.
    const ShellServices* shell = nullptr;
    // A count of 1 or less means the publication being closed is the last one, so no other rulers
    // need the brushes.
    if (GetServices(&shell) == lc::kNoErr && shell->countOpenPubs && shell->countOpenPubs() <= 1)
        FreeRulerBrushes();
    DestroyChild(&PubWindowParts::vRuler);
    DestroyChild(&PubWindowParts::hRuler);
    DestroyChild(&PubWindowParts::zeroBox);
    DestroyChild(&PubWindowParts::iconBar);
    DestroyChild(&PubWindowParts::vScroll);
    DestroyChild(&PubWindowParts::hScroll);
    DestroyChild(&PubWindowParts::sizeBox);
    if (const HWND main = RegisteredMainWindow())
        SetFocus(main);
}

// ---- scrolling ----

bool ClampScrollPos(std::int16_t* dx, std::int16_t* dy)
{
    // Trims the delta so that position plus delta stays within the limits, and answers whether
    // either axis was changed. Position 90 with delta 30 and limits 0 to 100 gives delta 10 and
    // true. A delta of 0 can come back nonzero: position 120 gives -20, which SetPubScrollBars
    // uses to pull a stray position back in.
    const ShortRect& limits = CurrentPub().viewGeometry.scrollLimits;
    const ShortPoint pos = PageScrollPos();
    bool clamped = false;
    const auto axis = [&clamped](std::int16_t position, std::int16_t* delta, std::int16_t min,
                                 std::int16_t max) {
        // The sum is formed in 32 bits; two 16-bit values could overflow their own type.
        const std::int32_t wanted = position + *delta;
        const std::int32_t kept = std::clamp<std::int32_t>(wanted, min, std::max(min, max));
        clamped = clamped || kept != wanted;
        *delta = Clamp16(kept - position);
    };
    axis(pos.h, dx, limits.left, limits.right);
    axis(pos.v, dy, limits.top, limits.bottom);
    return clamped;
}

void SetPubScrollBars()
{
    std::int16_t dx = 0;
    std::int16_t dy = 0;
    // Limits may have shrunk since the position was stored, so it is corrected before the bars
    // show it.
    if (ClampScrollPos(&dx, &dy)) {
        const ShortPoint pos = PageScrollPos();
        SetPageScrollPos(ShortPoint(Clamp16(pos.h + dx), Clamp16(pos.v + dy)));
    }
    const ShortRect& limits = CurrentPub().viewGeometry.scrollLimits;
    const ShortPoint pos = PageScrollPos();
    if (const HWND bar = Parts().hScroll) {
        // The range goes first and without a redraw, since SetScrollPos fits the position to the
        // range in force. The position call then redraws once, and not at all when there is
        // nothing to scroll.
        SetScrollRange(bar, SB_CTL, limits.left, std::max(limits.left, limits.right), FALSE);
        SetScrollPos(bar, SB_CTL, pos.h, limits.left < limits.right ? TRUE : FALSE);
    }
    if (const HWND bar = Parts().vScroll) {
        SetScrollRange(bar, SB_CTL, limits.top, std::max(limits.top, limits.bottom), FALSE);
        SetScrollPos(bar, SB_CTL, pos.v, limits.top < limits.bottom ? TRUE : FALSE);
    }
}

// Scrolls by a device distance, positive toward the right and bottom. On return `delta` holds what
// was really scrolled after trimming; the drag loop moves its anchor by that amount. The rulers
// are painted here, but the page's uncovered strip is only left invalid for the caller to deal
// with.
void ScrollPubView(ShortPoint* delta)
{
    if (!delta)
        return;
    ClampScrollPos(&delta->h, &delta->v);
    if (delta->h == 0 && delta->v == 0)
        return;
    ApplyPubViewScale();
    const ShortPoint pos = PageScrollPos();
    const ShortPoint moved(Clamp16(pos.h + delta->h), Clamp16(pos.v + delta->v));
    SetPageScrollPos(moved);
    ShortPoint centre = PageViewCenter();
    // Only an axis that moved gets a new centre. Converting back from pixels rounds: at 96 per
    // 1440 a centre of 7201 is pixel 480, which returns as 7200, so an unmoved axis would drift.
    if (delta->h != 0)
        centre.h = Clamp16(DeviceToPageDistX(moved.h));
    if (delta->v != 0)
        centre.v = Clamp16(DeviceToPageDistY(moved.v));
    SetPageViewCenter(centre);
    ScrollToPubViewCenter();

    const PubWindowParts parts = Parts();
    if (!parts.window)
        return;
    const RECT view = ViewRECT();
    // The text caret is taken off before the pixels move and drawn again where its text went.
    const EditServices* edit = nullptr;
    const bool caret = GetServices(&edit) == lc::kNoErr;
    if (caret)
        edit->caretAroundPaint(0);
    // The signs turn round because a larger scroll position moves the content left and up.
    // Scrolling and clipping to the view rectangle keeps the pixels outside it still.
    ScrollPubContent(parts.window, -delta->h, -delta->v, &view, &view);
    if (caret)
        edit->caretAroundPaint(1);
    if (!RulersShown())
        return;
    // The rulers' marks move with the page; their end pixels are frame.
    if (delta->h != 0 && parts.hRuler) {
        RECT r{};
        GetClientRect(parts.hRuler, &r);
        r.left += 1;
        r.right -= 1;
        ScrollWindowEx(parts.hRuler, -delta->h, 0, &r, &r, 0, nullptr, SW_INVALIDATE);
        UpdateWindow(parts.hRuler);
    }
    if (delta->v != 0 && parts.vRuler) {
        RECT r{};
        GetClientRect(parts.vRuler, &r);
        r.top += 1;
        r.bottom -= 1;
        ScrollWindowEx(parts.vRuler, 0, -delta->v, &r, &r, 0, nullptr, SW_INVALIDATE);
        UpdateWindow(parts.vRuler);
    }
}

// Moves a window's pixels and marks the uncovered part invalid, without painting it.
void ScrollPubContent(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip)
{
    if (!window)
        return;
    if (scroll && window == Parts().window) {
        // Interrupted redraws become pending again, so that they move with the content.
        if (const HRGN deferred = CurrentPub().deferredRedrawRegion)
            InvalidateRgn(window, deferred, FALSE);
        // InvalidateRgn has taken over the area, so the deferred region can go; kept, it would
        // still describe the place before the scroll.
        DiscardDeferredRegion();
    }
    // The window manager moves the pending update region inside the scrolled area with the
    // pixels, and adds the uncovered area to it.
    ScrollWindowEx(window, dx, dy, scroll, clip, 0, nullptr, SW_INVALIDATE);
}

// The bars are updated before the strip is painted, so the callback sees content, position and
// bars in agreement.
void ScrollWithRepaint(ShortPoint* delta, ScrollRepaintProc callback, void* data)
{
    ScrollPubView(delta);
    SetPubScrollBars();
    PaintUncoveredNow(callback, data, true);
}

void TrackPubScrollBar(const LayoutEvent& event)
{
    const bool horizontal = event.kind == kLayoutEventHScroll;
    if (!horizontal && event.kind != kLayoutEventVScroll)
        return;
    const HWND bar = horizontal ? Parts().hScroll : Parts().vScroll;
    if (!bar)
        return;
    int min = 0;
    int max = 0;
    GetScrollRange(bar, SB_CTL, &min, &max);
    const ShortPoint pos = PageScrollPos();
    const std::int32_t p = horizontal ? pos.h : pos.v;
    const ShortRect& view = CurrentPub().viewGeometry.viewRect;
    const std::int32_t extent = horizontal ? view.right - view.left : view.bottom - view.top;
    const std::int32_t h = std::min<std::int32_t>(extent, ((max - min) * 7 + 6) / 12);
    std::int32_t target = p;
    switch (event.part) {
    // Integer division truncates toward zero, so 3 is subtracted for upward steps and added for
    // downward ones; both then round to the nearest and have equal size.
    case kScrollLineUp: target = p + (-h - 3) / 7; break;
    case kScrollLineDown: target = p + (h + 3) / 7; break;
    case kScrollPageUp: target = p + (-6 * h - 3) / 7; break;
    case kScrollPageDown: target = p + (6 * h + 3) / 7; break;
    // The thumb position arrives in event.x for both bars, the vertical one included.
    case kScrollThumbPosition: target = event.x; break;
    default: return;   // tracking, top, bottom, end of scroll
    }
    target = std::clamp<std::int32_t>(target, min, std::max(min, max));
    const std::int16_t d = Clamp16(target - p);
    ShortPoint delta(horizontal ? d : std::int16_t{0}, horizontal ? std::int16_t{0} : d);
    ScrollPubView(&delta);
    SetPubScrollBars();
    // The strip is painted with the no-interrupt count raised only while the left button is held
    // and no caller has raised it already.
    const bool raise = RedrawNoInterruptDepth() == 0 && (GetAsyncKeyState(VK_LBUTTON) & 0x8000);
    PaintUncoveredNow(nullptr, nullptr, raise);
}

// Scrolls one step when the point lies on or beyond an edge of the view. Answers 1 if the content
// moved, and 0 if the point is inside or the limits allow no further step, so a caller can tell
// whether its coordinates were shifted.
std::int16_t AutoScrollPubWindow(ShortPoint point, ShortPoint* anchor, ScrollRepaintProc callback,
                                 ShortRect* feedback, void* data)
{
    const ShortRect& v = CurrentPub().viewGeometry.viewRect;
    const bool bars = ScrollBarsShown();
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    // Beyond an edge the distance sets the speed. Without scroll bars the right and bottom edges
    // give a fixed 8, as does the left edge without rulers.
    if (point.v <= v.top)
        dy = point.v - v.top;
    else if (point.v >= v.bottom - 1)
        dy = bars ? point.v - v.bottom + 1 : 8;
    if (point.h <= v.left)
        dx = RulersShown() ? point.h - v.left : -8;
    else if (point.h >= v.right - 1)
        dx = bars ? point.h - v.right + 1 : 8;
    if (dx == 0 && dy == 0)
        return 0;
    // A step is the distance beyond the edge (at most 16) as a share of the view: the
    // transform's numerators are the display's pixels per inch.
    const ViewTransform& t = CurrentViewTransform();
    const std::int32_t numX = std::max<std::int32_t>(t.numX, 1);
    const std::int32_t numY = std::max<std::int32_t>(t.numY, 1);
    // A point 5 pixels out over a view 960 wide at 96 per inch scrolls 5 * 960 / 96 = 50; at 16 or
    // more it is 160. The product is taken before the division to keep the fraction's effect.
    dx = std::clamp<std::int32_t>(dx, -16, 16) * (v.right - v.left) / numX;
    dy = std::clamp<std::int32_t>(dy, -16, 16) * (v.bottom - v.top) / numY;
    ShortPoint delta(Clamp16(dx), Clamp16(dy));
    // Trimming comes before the shifts below, so anchor and feedback move by exactly the distance
    // the content will.
    ClampScrollPos(&delta.h, &delta.v);
    if (delta.h == 0 && delta.v == 0)
        return 0;
    // Anchor and feedback are window coordinates; shifting them against the delta keeps them on
    // the same spot of the page. It happens before the repaint because the callback may draw from
    // them.
    if (anchor) {
        anchor->h = Clamp16(anchor->h - delta.h);
        anchor->v = Clamp16(anchor->v - delta.v);
    }
    if (feedback) {
        feedback->left = Clamp16(feedback->left - delta.h);
        feedback->right = Clamp16(feedback->right - delta.h);
        feedback->top = Clamp16(feedback->top - delta.v);
        feedback->bottom = Clamp16(feedback->bottom - delta.v);
    }
    ScrollWithRepaint(&delta, callback, data);
    return 1;
}

// Null brings back DefaultDragPoll. The previous poll is returned so that a caller can restore it.
DragPollProc SetDragScrollPoll(DragPollProc poll)
{
    const DragPollProc previous = State().poll;
    State().poll = poll;
    return previous;
}

// Drags the page with the pointer until the poll answers false. Each pass scrolls by the distance
// between anchor and pointer, whitens the uncovered strip and remembers it; the real drawing is
// requested once at the end.
void DragScrollPubWindow(const LayoutEvent& event)
{
    const HWND window = Parts().window;
    if (!window)
        return;
    const DragPollProc poll = State().poll ? State().poll : &DefaultDragPoll;
    // Both regions must exist beforehand, since GetUpdateRgn and CombineRgn write into an existing
    // region. If either cannot be made, the other is deleted and no drag takes place.
    HRGN uncovered = CreateRectRgn(0, 0, 0, 0);
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    if (!uncovered || !update) {
        if (uncovered)
            DeleteObject(uncovered);
        if (update)
            DeleteObject(update);
        return;
    }
    const HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    ShortPoint anchor(event.x, event.y);
    ShortPoint last = anchor;
    std::uint16_t lastState = 0xFFFF;
    bool lockArmed = true;
    enum class Lock { None, X, Y } lock = Lock::None;
    ShortPoint pointer{};
    std::uint16_t state = 0;
    while (poll(&pointer, &state)) {
        // Any change of button or modifier releases the axis lock and lets a new one be chosen.
        if (state != lastState) {
            lastState = state;
            lockArmed = true;
            lock = Lock::None;
        }
        if (pointer.h == last.h && pointer.v == last.v)
            continue;
        last = pointer;
        // With the anchor at 100 and the pointer at 130 the delta is -30, which moves the content
        // 30 to the right, along with the pointer.
        std::int16_t dx = Clamp16(anchor.h - pointer.h);
        std::int16_t dy = Clamp16(anchor.v - pointer.v);
        if (lockArmed && (state & (kDragStateShift | kDragStateMiddle)) != 0) {
            // The direction is not judged until the pointer is 4 pixels from the anchor in total.
            // The anchor stays put meanwhile, so small moves add up.
            if (std::abs(dx) + std::abs(dy) < 4)
                continue;
            // The lock names the axis that is held still, the one with the smaller movement; on a
            // tie the vertical one is held. A move of 3 across and 1 down therefore scrolls only
            // across.
            lock = std::abs(dx) < std::abs(dy) ? Lock::X : Lock::Y;
            lockArmed = false;
        }
        if (lock == Lock::X)
            dx = 0;
        else if (lock == Lock::Y)
            dy = 0;
        if (dx == 0 && dy == 0)
            continue;
        ShortPoint delta(dx, dy);
        ScrollPubView(&delta);
        if (delta.h == 0 && delta.v == 0)
            continue;
        // The anchor advances by the trimmed delta. If only 10 of 30 pixels could be scrolled, the
        // other 20 remain between anchor and pointer, and the page starts back only once the
        // pointer has retraced them.
        anchor.h = Clamp16(anchor.h - delta.h);
        anchor.v = Clamp16(anchor.v - delta.v);
        // What the scrolls uncovered is blank until the drag ends.
        OffsetRgn(uncovered, -delta.h, -delta.v);
        GetUpdateRgn(window, update, FALSE);
        CombineRgn(uncovered, uncovered, update, RGN_OR);
        if (const HDC dc = GetDC(window)) {
            FillRgn(dc, update, white);
            ReleaseDC(window, dc);
        }
        // Validating after the fill leaves the next pass only its own new strip in the update
        // region. The area is not lost, as `uncovered` has it and is shifted with every scroll.
        ValidateRgn(window, update);
    }
    SetPubScrollBars();
    // Strips carried along may have left the view; only the view's part is drawn.
    const ShortRect& v = CurrentPub().viewGeometry.viewRect;
    if (HRGN view = CreateRectRgn(v.left, v.top, v.right, v.bottom)) {
        CombineRgn(uncovered, uncovered, view, RGN_AND);
        DeleteObject(view);
    }
    // All strips are handed back as one invalid area, to be drawn by the window's next paint. The
    // call does not take ownership, so both regions are deleted here.
    InvalidateRgn(window, uncovered, TRUE);
    DeleteObject(update);
    DeleteObject(uncovered);
}

void PlacePageIconBarService(std::int16_t flag)
{
    PlacePageIconBar(flag);
}

// Parts that are switched off report 0, and a missing window leaves the client rectangle empty.
void GetPubViewWindowParts(ViewWindowParts* parts)
{
    if (!parts)
        return;
    *parts = ViewWindowParts{};
    if (const HWND window = Parts().window)
        GetClientRect(window, &parts->client);
    if (RulersShown()) {
        parts->rulerWidth = State().metrics.rulerWidth;
        parts->rulerHeight = State().metrics.rulerThickness;
    }
    if (ScrollBarsShown()) {
        // One pixel of each bar lies outside the client area, so a 17 pixel bar takes 16 from the
        // view.
        parts->scrollBarWidth = Clamp16(ScrollBarWidth() - 1);
        parts->scrollBarHeight = Clamp16(ScrollBarHeight() - 1);
    }
}

void InvalPubRect(const ShortRect* pageRect)
{
    const HWND window = Parts().window;
    if (!window || !pageRect)
        return;
    ShortRect device{};
    // Device edges 10 and 20 become 9 and 22: pixel 20 counts as inside, a RECT's right side is
    // exclusive, and one more pixel allows for rounding.
    PageRectToDevice(pageRect, &device);
    // Edges count as inside, and the rounding may reach one pixel further.
    const RECT r{device.left - 1, device.top - 1, device.right + 2, device.bottom + 2};
    InvalidateRect(window, &r, FALSE);
}

std::int16_t AbortRedraw()
{
    return CheckRedrawInterrupt();
}

bool ShowHelpCursorInHelpMode()
{
    const ShellServices* shell = nullptr;
    return GetServices(&shell) == lc::kNoErr && shell->showHelpCursor();
}

bool LeaveHelpModeOnClick()
{
    const ShellServices* shell = nullptr;
    return GetServices(&shell) == lc::kNoErr && shell->leaveHelpMode();
}
