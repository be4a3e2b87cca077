// The children of the publication window and scrolling.
//
// The window is the page-view area framed by child windows: the rulers with the zero-point box
// at their corner along the top and left edges, the vertical scroll bar on the right, and along
// the bottom the page icon bar, then the horizontal scroll bar, with the size box in the
// corner. Their handles are the current publication's PubWindowParts (DocumentState).
//
//   LayoutRulers();                          // creates or moves every child (on create, size)
//   ShortPoint delta{0, 40};
//   ScrollWithRepaint(&delta, nullptr, nullptr);   // 40 pixels down; the strip painted now
//
// The scroll position of each axis (page record words 12 and 14) is the device distance from
// page point (0, 0) to the centre of the view rectangle at the current scale; the view centre
// (words 8 and 10) is the same point in page units. The view origin follows from them:
// origin = centre of the view rectangle - scroll position. The scroll limits keep the view
// inside the pasteboard.
#pragma once

#include "store/LayoutEvent.h"
#include "view/ViewSize.h"

#include "foundation/Geometry.h"
#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>

// Bits of the publication state's options word that the children follow.
inline constexpr std::uint16_t kViewOptionDoubleSided = 0x0001;
inline constexpr std::uint16_t kViewOptionRulers = 0x0008;
inline constexpr std::uint16_t kViewOptionScrollBars = 0x1000;

// Sizes of the children (pixels). The ruler thickness and width come from the icon font at
// start-up; a zero icon-bar height means one less than the height of the horizontal scroll
// bar, so that the bar's top is the scroll bar's.
struct PubWindowMetrics {
    std::int16_t rulerThickness = 16;   // height of the horizontal ruler, at least 16
    std::int16_t rulerWidth = 18;       // width of the vertical ruler, at least 18
    std::int16_t iconBarHeight = 0;
    std::int16_t pageIconWidth = 24;
};
void SetPubWindowMetrics(const PubWindowMetrics& metrics);
[[nodiscard]] PubWindowMetrics GetPubWindowMetrics();

// ---- the page record's view words (of the current page) ----
[[nodiscard]] std::int16_t PageViewKind();
[[nodiscard]] std::int16_t PageViewPercent();
[[nodiscard]] ShortPoint PageViewCenter();
[[nodiscard]] ShortPoint PageScrollPos();
void SetPageViewCenter(ShortPoint centre);
void SetPageScrollPos(ShortPoint position);

// ---- geometry ----
// The view-size code (view/ViewSize.h) owns the scale and the geometry; these apply it to the
// publication window.
// The display's scale for the page's view kind and percent (ApplyViewScale).
void ApplyPubViewScale();
// The view rectangle from the window's client size and the ruler and scroll-bar options, and
// the scroll limits from the pasteboard limits (RecalcViewGeometry); nothing without a window.
void RecalcPubViewGeometry();
// The view origin from the scroll position (ScrollToViewCenter).
void ScrollToPubViewCenter();
// The scroll position from the view centre, kept inside the limits, then the origin.
void ScrollPosFromViewCenter();

// ---- children ----
// Creates or moves every child; 1, or 0 when a child cannot be created.
std::int16_t LayoutRulers();
// Creates or moves the page icon bar and the horizontal scroll bar; with `repaint` and the
// scroll bars shown both are painted at once. 1, or 0 when one cannot be created.
std::int16_t PlacePageIconBar(std::int16_t repaint);
// The scroll bars, icon bar and size box shown (nonzero) or hidden; the geometry recomputed,
// and with rulers shown the children placed again and the rulers invalidated.
void ShowPubChildWindows(std::int16_t show);
// Destroys every child and clears its handle; the focus goes to the main window.
void DestroyPubChildWindows();
void ShowWindowIf(HWND window, std::int16_t show);

// ---- scrolling ----
// Limits scroll position + delta to the scroll limits on each axis; the delta becomes what is
// left of it. True when a limit applied.
bool ClampScrollPos(std::int16_t* dx, std::int16_t* dy);
// The scroll position brought inside the limits; the bars' ranges and thumbs set.
void SetPubScrollBars();
// Scrolls the view by `delta` (device units; clamped in place, nothing when it becomes 0):
// the position and centre moved, the origin set, the pixels moved and the rulers scrolled.
void ScrollPubView(ShortPoint* delta);
// Moves the pixels of `scroll` (null: the client area) of `window` by (dx, dy), clipped to
// `clip`; with a scroll rectangle the interrupted-redraw region of the publication window is
// made pending first, so that every pending repaint moves with its content.
void ScrollPubContent(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip);

// Redraws the caller's drag feedback after the uncovered area is drawn.
using ScrollRepaintProc = void (*)(void* data);
// ScrollPubView, SetPubScrollBars, then the uncovered area drawn at once, uninterrupted, and
// the callback called (may be null).
void ScrollWithRepaint(ShortPoint* delta, ScrollRepaintProc callback, void* data);
// A scroll-bar request (kind kLayoutEventHScroll / kLayoutEventVScroll, the scroll code in
// `code`, the thumb position in x): a line is 1/7 of the view, a page 6/7; the thumb scrolls
// when released; tracking changes nothing.
void TrackPubScrollBar(const LayoutEvent& event);
// One poll of a drag loop near the view's edge: scrolls by the distance beyond the edge (scaled
// by the view), moves `anchor` and `feedback` (each may be null) along so that they stay over
// the same page position, and repaints at once. 1 when it scrolled.
std::int16_t AutoScrollPubWindow(ShortPoint point, ShortPoint* anchor, ScrollRepaintProc callback,
                                 ShortRect* feedback, void* data);

// What the hand tool's drag loop polls: false when no button is down any more; otherwise the
// pointer in client coordinates of the publication window and a state word of the buttons
// and modifiers (kDragState*), whose changes re-arm axis locking.
using DragPollProc = bool (*)(ShortPoint* point, std::uint16_t* state);
inline constexpr std::uint16_t kDragStateLeft = 0x0001;
inline constexpr std::uint16_t kDragStateMiddle = 0x0002;
inline constexpr std::uint16_t kDragStateShift = 0x0004;
inline constexpr std::uint16_t kDragStateCtrl = 0x0008;
// Replaces the poll (null: the mouse and keyboard state of the window system); answers the
// previous one.
DragPollProc SetDragScrollPoll(DragPollProc poll);
// The hand tool's drag from the event's point: the page follows the pointer (Shift or the
// middle button locks the axis of the smaller movement after 4 pixels), the uncovered strips
// are blank while dragging and drawn once at the end.
void DragScrollPubWindow(const LayoutEvent& event);

// The view table's placePageIconBar: PlacePageIconBar with the entry's signature.
void PlacePageIconBarService(std::int16_t flag);
// What the view-size code asks of the publication window: its client rectangle and by how much
// the rulers and scroll bars shown narrow the view (0 when hidden), so that both compute the
// same view rectangle.
void GetPubViewWindowParts(ViewWindowParts* parts);

// Invalidates the page rectangle's area of the publication window.
void InvalPubRect(const ShortRect* pageRect);
// Nonzero when the user has interrupted the redraw in progress.
std::int16_t AbortRedraw();

// Context help over the publication window and its children, the shell's (false without a
// shell): in help mode the help cursor shown; help mode left (a click that leaves it does
// nothing else). Each answers true when help mode was on.
[[nodiscard]] bool ShowHelpCursorInHelpMode();
[[nodiscard]] bool LeaveHelpModeOnClick();
