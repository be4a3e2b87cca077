/*
 * Adds, moves and removes a page's ruler guides and column guides, by mouse drag or by command. A
 * drag is followed in device units with an inverted line, converted to page units on release, and
 * then written into the current page record. Both kinds of guide share one undo slot holding a
 * copy of the page record, which has to be taken after the new position is known and before the
 * page is changed. Undo swaps the guide part of that copy with the page, so the same hook serves
 * as redo. Column changes go through a limit check first, so that a boundary cannot squeeze its
 * neighbours below the minimum width.
 */
#include "tools/Guides.h"

#include "platform/base/ByteOrder.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/win/Window.h"
#include "store/LayoutEvent.h"
#include "tools/Autoflow.h"
#include "tools/Invalidate.h"
#include "tools/Undo.h"
#include "view/DrawDC.h"
#include "view/MouseTracking.h"
#include "view/Rulers.h"
#include "view/ViewTransform.h"
#include "view/WindowChildren.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

inline constexpr std::int32_t kEventGuidesChanged = 39;
inline constexpr std::uint16_t kUndoStringPage = 10230;
// The flag bits that travel with an undo; the page's other flags keep their present value.
inline constexpr std::uint16_t kGuideUndoFlags = 0x0004 | 0x0008 | 0x0020;
// Half-open byte range of the page record that undo swaps: bytes 16 to 467, 452 bytes in all.
inline constexpr std::size_t kGuideUndoFrom = 16;
inline constexpr std::size_t kGuideUndoTo = 468;

// The single undo slot. `copy` means something only while `held` is true; after an undo it
// contains the state to redo.
struct GuidesUndo {
    bool held = false;
    PageRecord copy{};
};

GuidesUndo& Held()
{
    static GuidesUndo undo;
    return undo;
}

void SendEvent(std::int32_t event)
{
    lc::IgnoreCode(static_cast<lc::ErrCode>(LCSetupAndDispatchEvent(event, nullptr)),
                   "the guide change stands whatever a plug-in answers");
}

// The gutters are two 16-bit words side by side, side 0 first.
std::size_t GutterAt(int side)
{
    return kPageLayoutWord2At + 2 * static_cast<std::size_t>(side);
}

// round(a / n) in integer division.
std::int32_t RoundDiv(std::int32_t a, std::int32_t n)
{
    // Adding half the divisor rounds to nearest: RoundDiv(200, 3) is 201 / 3 = 67. This holds for
    // a not below 0, and n must not be 0.
    return (a + n / 2) / n;
}

}  // namespace

bool IsGuideAt(const PageRecord& page, GuideAxis axis, std::int16_t position)
{
    // Works from the clamped counts, so a damaged count in the record cannot lead the loop past
    // the guide slots.
    const GuideCounts c = ClampedGuideCounts(page);
    const std::int16_t n = axis == GuideAxis::Vertical ? c.vertical : c.horizontal;
    for (std::int16_t i = 0; i < n; ++i)
        if (GetPageGuide(page, axis, static_cast<std::size_t>(i)) == position)
            return true;
    return false;
}

// Answers 1 for a guide added, 0 for one already at that position, and an error code for a null
// page or a full array. Vertical and horizontal guides share kPageGuideSlots, so the sum of both
// counts is what decides. Fullness is tested first: on a full page even a duplicate is refused.
std::int16_t AddRulerGuide(PageRecord* page, GuideAxis axis, std::int16_t position)
{
    if (!page)
        return static_cast<std::int16_t>(lc::Fail(lc::kErrRefused));
    GuideCounts c = ClampedGuideCounts(*page);
    if (c.vertical + c.horizontal >= static_cast<std::int16_t>(kPageGuideSlots))
        return static_cast<std::int16_t>(lc::Fail(lc::kErrRefused));
    // Writes the clamped counts back, so that the new guide is appended behind a valid count.
    SetPageGuideCount(page, GuideAxis::Vertical, c.vertical);
    SetPageGuideCount(page, GuideAxis::Horizontal, c.horizontal);
    // Set before the duplicate test, so the page keeps its own guides even when nothing is added.
    page->flags |= kPageOwnGuides;
    if (IsGuideAt(*page, axis, position))
        return 0;
    // A reference into `c`: the count that is raised is the one for this axis, and its old value
    // is the free slot.
    std::int16_t& n = axis == GuideAxis::Vertical ? c.vertical : c.horizontal;
    SetPageGuide(page, axis, static_cast<std::size_t>(n), position);
    ++n;
    SetPageGuideCount(page, axis, n);
    return 1;
}

// Closes the gap so the live guides stay contiguous from slot 0. Removing slot 1 of 10, 20, 30
// leaves 10, 30, 0 with a count of 2. A slot outside the live ones answers false and changes
// nothing.
bool RemoveRulerGuide(PageRecord* page, GuideAxis axis, std::int16_t slot)
{
    if (!page)
        return false;
    const GuideCounts c = ClampedGuideCounts(*page);
    const std::int16_t n = axis == GuideAxis::Vertical ? c.vertical : c.horizontal;
    if (slot < 0 || slot >= n)
        return false;
    for (std::int16_t i = slot; i + 1 < n; ++i)
        SetPageGuide(page, axis, static_cast<std::size_t>(i),
                     GetPageGuide(*page, axis, static_cast<std::size_t>(i + 1)));
    SetPageGuide(page, axis, static_cast<std::size_t>(n - 1), 0);
    SetPageGuideCount(page, axis, static_cast<std::int16_t>(n - 1));
    page->flags |= kPageOwnGuides;
    return true;
}

// Clears the guide bytes and both counts together; a count left standing would show guides at
// position 0. No undo is recorded here, so a caller wanting one calls SetGuidesUndo first.
void ClearAllGuides()
{
    if (CurrentPub().store == 0)
        return;
    {
        CurrentPubChange pub;
        std::memset(PageBytes(&pub->page) + kPageGuidesAt, 0, kPageGuideBytes);
        SetPageGuideCount(&pub->page, GuideAxis::Vertical, 0);
        SetPageGuideCount(&pub->page, GuideAxis::Horizontal, 0);
        pub->page.flags |= kPageOwnGuides;
    }
    InvalPubView();
}

// Call this before changing the page, because the copy is the before state. It replaces whatever
// undo was pending.
void SetGuidesUndo(std::int16_t stringId)
{
    // The commit comes before the slot is filled: FreeGuidesUndo, the commit hook of an earlier
    // guide step, would otherwise drop the new copy.
    lc::IgnoreCode(CommitUndo(nullptr), "a commit answers kNoErr");
    GuidesUndo& held = Held();
    held.copy = CurrentPub().page;
    held.held = true;
    UndoState& u = CurrentUndo();
    u.undoA = &UndoGuides;
    u.commitA = &FreeGuidesUndo;
    u.undoB = nullptr;
    u.commitB = nullptr;
    u.undoString = static_cast<std::uint16_t>(stringId);
    RefreshUndoItem();
}

// Exchanges page and copy instead of just restoring, so calling it again brings the change back.
// `held` stays true for that reason.
void UndoGuides(std::int16_t*)
{
    GuidesUndo& held = Held();
    if (!held.held)
        return;
    UndoState& u = CurrentUndo();
    // Flips the menu text between undo and redo along with the state: 10230 becomes 10231 and
    // back. Other strings are left alone.
    switch (u.undoString) {
    case kUndoStringGuides: u.undoString = kRedoStringGuides; break;
    case kRedoStringGuides: u.undoString = kUndoStringGuides; break;
    case kUndoStringPage: u.undoString = kUndoStringPage + 1; break;
    case kUndoStringPage + 1: u.undoString = kUndoStringPage; break;
    default: break;
    }
    RefreshUndoItem();
    {
        CurrentPubChange pub;
        PageRecord& page = pub->page;
        // The guide flags are swapped through the mask in both directions; a plain swap of the
        // whole word would also turn back unrelated page flags.
        const std::uint16_t mine = page.flags & kGuideUndoFlags;
        const std::uint16_t theirs = held.copy.flags & kGuideUndoFlags;
        page.flags = static_cast<std::uint16_t>((page.flags & ~kGuideUndoFlags) | theirs);
        held.copy.flags = static_cast<std::uint16_t>((held.copy.flags & ~kGuideUndoFlags) | mine);
        std::swap_ranges(PageBytes(&page) + kGuideUndoFrom, PageBytes(&page) + kGuideUndoTo,
                         PageBytes(&held.copy) + kGuideUndoFrom);
    }
    InvalPubView();
}

// The copy is static storage, so letting go of it is just a matter of the flag. UndoGuides does
// nothing afterwards.
void FreeGuidesUndo(void*)
{
    Held().held = false;
}

std::int16_t DropNewGuide(GuideAxis axis, std::int16_t position)
{
    if (CurrentPub().store == 0)
        return static_cast<std::int16_t>(lc::Fail(lc::kErrRefused));
    // Checked ahead of SetGuidesUndo, so that a refused guide does not cost the user the pending
    // undo.
    const GuideCounts c = ClampedGuideCounts(CurrentPub().page);
    if (c.vertical + c.horizontal >= static_cast<std::int16_t>(kPageGuideSlots))
        return static_cast<std::int16_t>(lc::Fail(lc::kErrRefused));
    SetGuidesUndo(static_cast<std::int16_t>(kUndoStringGuides));
    std::int16_t added = 0;
    {
        CurrentPubChange pub;
        added = AddRulerGuide(&pub->page, axis, position);
    }
    // Plug-ins hear of the change only when a guide was really added, not for a duplicate.
    if (added == 1)
        SendEvent(kEventGuidesChanged);
    InvalPubView();
    return added;
}

namespace {

// The device rectangle of the spread's pages on show, within the visible page view; empty
// when they do not meet.
RECT GuideArea()
{
    const DocumentState& pub = CurrentPub();
    // With one page of the spread on show, `first` and `last` are the same rectangle; with both,
    // the area runs from the left page's left edge to the right page's right edge.
    const ShortRect& first = pub.leftPageAbsent == 1 ? pub.settings.rightPage : pub.settings.leftPage;
    const ShortRect& last = pub.rightPagePresent == 0 ? pub.settings.leftPage : pub.settings.rightPage;
    const ShortRect view = pub.viewGeometry.viewRect;
    RECT r{};
    // Clipping to the view can turn the rectangle inside out (left not below right). Callers test
    // for that before they use it.
    r.left = std::max<std::int32_t>(PageToDeviceX(first.left), view.left);
    r.right = std::min<std::int32_t>(PageToDeviceX(last.right), view.right);
    r.top = std::max<std::int32_t>(PageToDeviceY(std::min(first.top, last.top)), view.top);
    r.bottom = std::min<std::int32_t>(PageToDeviceY(std::max(first.bottom, last.bottom)), view.bottom);
    return r;
}

// A guide position snapped to the guides and rulers as the view options ask: a vertical
// guide's x with the middle of the area's height as the other coordinate, a horizontal
// guide's y with the middle of its width. Device units.
std::int32_t SnapGuide(bool vertical, ShortPoint at, const RECT& area)
{
    // The free coordinate is fixed at the middle of the area, so moving the pointer along the
    // guide does not change what it snaps to.
    ShortPoint probe = vertical ? ShortPoint(at.h, static_cast<std::int16_t>((area.top + area.bottom) / 2))
                                : ShortPoint(static_cast<std::int16_t>((area.left + area.right) / 2), at.v);
    ShortPoint snapped = probe;
    SnapDevicePoint(&probe, &snapped, kSnapModeAll);
    return vertical ? snapped.h : snapped.v;
}

// The guide's line across the area, inverted (drawn twice it is gone).
void InvertGuideLine(bool vertical, std::int32_t at, const RECT& area)
{
    constexpr int kInvert = 6;
    // Leaves out the area's first pixel: for a top of 0 and a bottom of 100 the line starts at 1
    // and is 99 long.
    if (vertical)
        DrawVLine(at, area.top + 1, area.bottom - area.top - 1, kInvert);
    else
        DrawHLine(area.left + 1, at, area.right - area.left - 1, kInvert);
}

// Follows a guide line from device point `start` until the button comes up: the line
// inverted at each new snapped position, the ruler markers following. Answers the last
// snapped device position on the guide's axis, clamped to [low, high]; *last the pointer's
// last device point.
std::int32_t FollowGuideLine(HWND window, bool vertical, ShortPoint start, const RECT& area,
                             std::int32_t low, std::int32_t high, ShortPoint* last)
{
    // Without a device context the drag is still followed and answers a position; just the line
    // and markers are missing.
    const bool drawing = PushWindowDC(window) != 0;
    // Clamping comes after snapping, so a snap target outside the limits cannot pull the line past
    // them. `low` must not exceed `high`, as std::clamp requires.
    const auto place = [&](ShortPoint p) {
        return std::clamp<std::int32_t>(SnapGuide(vertical, p, area), low, high);
    };
    ShortPoint at = start;
    std::int32_t shown = place(at);
    if (drawing)
        InvertGuideLine(vertical, shown, area);
    while (GetDragState(window, &at) != 0) {
        // Compares the snapped place, not the pointer, so small moves that snap to the same spot
        // cause no redraw.
        const std::int32_t next = place(at);
        if (next == shown)
            continue;
        if (drawing) {
            // Inverting the old place again erases it. `shown` therefore has to match what is on
            // the screen at all times.
            InvertGuideLine(vertical, shown, area);
            InvertGuideLine(vertical, next, area);
            MoveRulerMarkers(vertical ? ShortPoint(static_cast<std::int16_t>(next), at.v)
                                      : ShortPoint(at.h, static_cast<std::int16_t>(next)));
        }
        shown = next;
    }
    if (drawing) {
        // The last line is erased before the context is given back; the caller's invalidation
        // draws the real guide.
        InvertGuideLine(vertical, shown, area);
        PopWindowDC(window);
        HideRulerMarkers();
    }
    *last = at;
    return shown;
}

}  // namespace

// Answers whether the guide was dropped inside the page area, and sets *position only in that
// case. False also covers a missing window and an area with nothing on show.
bool TrackGuideDrag(bool vertical, ShortPoint start, std::int16_t* position)
{
    const HWND window = CurrentPub().windowParts.window;
    if (window == 0)
        return false;
    const RECT area = GuideArea();
    if (area.left >= area.right || area.top >= area.bottom)
        return false;
    ShortPoint last = start;
    // The limits span the whole 16-bit range: the line may leave the area, and the result still
    // fits the casts below.
    const std::int32_t at = FollowGuideLine(window, vertical, start, area, INT16_MIN, INT16_MAX, &last);
    // Judges the raw pointer, not the snapped line, and only across the guide's axis. The right
    // and bottom edges count as outside.
    const bool inside = vertical ? last.h >= area.left && last.h < area.right
                                 : last.v >= area.top && last.v < area.bottom;
    if (inside)
        *position = vertical ? DeviceToPageX(static_cast<std::int16_t>(at))
                             : DeviceToPageY(static_cast<std::int16_t>(at));
    return inside;
}

// Turns a press on a ruler into a new guide. It stops early when rulers are hidden or the guide
// array is full, so that no drag starts that could not end in a guide.
void DragGuideFromRuler(const LayoutEvent& event)
{
    const DocumentState& pub = CurrentPub();
    if (pub.store == 0 || (pub.settings.options & kViewOptionRulers) == 0)
        return;
    const GuideCounts c = ClampedGuideCounts(pub.page);
    if (c.vertical + c.horizontal >= static_cast<std::int16_t>(kPageGuideSlots))
        return;
    const bool vertical = static_cast<std::int16_t>(event.kind) == kGuideEventVertical;
    const HWND window = pub.windowParts.window;
    const HWND ruler = vertical ? pub.windowParts.vRuler : pub.windowParts.hRuler;
    if (window == 0)
        return;
    // The event is in the ruler's own coordinates, while tracking works in those of the
    // publication window. With no ruler window the point is taken as it is.
    POINT start{event.x, event.y};
    if (ruler != 0)
        MapWindowPoints(ruler, window, &start, 1);
    std::int16_t position = 0;
    if (!TrackGuideDrag(vertical,
                        ShortPoint(static_cast<std::int16_t>(start.x), static_cast<std::int16_t>(start.y)),
                        &position))
        return;
    // A duplicate adds nothing; a full array was refused above.
    DropNewGuide(vertical ? GuideAxis::Vertical : GuideAxis::Horizontal, position);
}

// Moves the guide that event->part names, or removes it when it is dropped outside the area or on
// top of another guide of the same axis.
void DragExistingGuide(LayoutEvent* event)
{
    if (!event || CurrentPub().store == 0)
        return;
    const GuideCounts c = ClampedGuideCounts(CurrentPub().page);
    // Parts count slots from 1. Vertical guides count up from the first slot, horizontal ones down
    // from the last, so part kPageGuideSlots is horizontal guide 0. Part 0 gives slot -1 and fails
    // both range tests.
    const std::int32_t slot = std::int32_t{event->part} - 1;
    const bool vertical = slot >= 0 && slot < c.vertical;
    const std::int32_t hIndex = static_cast<std::int32_t>(kPageGuideSlots) - 1 - slot;
    if (!vertical && (hIndex < 0 || hIndex >= c.horizontal))
        return;   // no guide in that slot
    const GuideAxis axis = vertical ? GuideAxis::Vertical : GuideAxis::Horizontal;
    const auto index = static_cast<std::int16_t>(vertical ? slot : hIndex);
    std::int16_t position = 0;
    const bool inside = TrackGuideDrag(vertical, ShortPoint(event->x, event->y), &position);
    // Recorded after the drag, when the page record is still unchanged.
    SetGuidesUndo(static_cast<std::int16_t>(kUndoStringGuides));
    {
        CurrentPubChange pub;
        PageRecord& page = pub->page;
        bool remove = !inside;
        if (inside) {
            // The guide must not find itself at its new place.
            SetPageGuide(&page, axis, static_cast<std::size_t>(index), 32767);
            // With guides at 100 and 200, dropping the second at 100 removes it instead of leaving
            // two on one spot.
            if (IsGuideAt(page, axis, position))
                remove = true;
            else
                SetPageGuide(&page, axis, static_cast<std::size_t>(index), position);
        }
        // Removal also gets rid of the placeholder position, since the slot is overwritten by its
        // successor or zeroed.
        if (remove)
            RemoveRulerGuide(&page, axis, index);
        page.flags |= kPageOwnGuides;
    }
    SendEvent(kEventGuidesChanged);
    InvalPubView();
}

// ---- Columns ------------------------------------------------------------------------------

std::uint16_t FitColumnCount(std::uint16_t count, std::int16_t gutter, std::int32_t span)
{
    const std::uint16_t orientation = count & kColumnsRunDown;
    std::int32_t n = count & 0x7FFF;
    const std::int32_t g = std::max<std::int32_t>(gutter, 0);
    // n columns need n minimum widths and n - 1 gutters; adding one gutter to the span makes that
    // a plain division. With a minimum of 240, a span of 1000 and a gutter of 100 give 1100 / 340
    // = 3.
    std::int32_t most = (std::max<std::int32_t>(span, 0) + g) / (g + kMinColumnWidth);
    most = std::clamp<std::int32_t>(most, 1, kMaxColumns);
    n = std::clamp<std::int32_t>(n, 1, most);
    return static_cast<std::uint16_t>(orientation | n);
}

bool SpreadColumnGuides(PageRecord* page, int side, std::uint16_t count, std::int16_t gutter,
                        std::int16_t start, std::int16_t end)
{
    if (!page || (side != 0 && side != 1))
        return false;
    const std::uint16_t fitted = FitColumnCount(count, gutter, std::int32_t{end} - start);
    const int n = fitted & 0x7FFF;
    std::int16_t edges[kMaxColumns][2] = {};
    // One extra gutter makes every column step equal to width plus gutter, so step c starts at
    // total * c / n.
    const std::int32_t total = std::int32_t{end} - start + gutter;
    for (int c = 0; c < n; ++c) {
        // Ends mirror the starts, which spreads rounding evenly. For 0 to 1000, gutter 100 and
        // three columns the offsets are 0, 367 and 733, giving columns 0-267, 367-633 and 733-1000
        // with both gutters exactly 100.
        const std::int32_t offset = RoundDiv(total * c, n);
        edges[c][0] = static_cast<std::int16_t>(start + offset);
        edges[n - 1 - c][1] = static_cast<std::int16_t>(end - offset);
    }
    SetPageColumns(page, side, edges, n, (fitted & kColumnsRunDown) != 0);
    lc::StoreLE16(PageBytes(page) + GutterAt(side), static_cast<std::uint16_t>(gutter));
    return true;
}

// Lays the same column count on both sides of each master given; either master may be null.
// Without settings it falls back to a single column without gutter over an empty area.
void SetDefaultMasterColumnGuides(const DEFAULTSREC* settings, std::uint16_t columns,
                                  std::uint16_t gutter, MasterPageRecord* left,
                                  MasterPageRecord* right)
{
    if (!settings) {
        columns = 1;
        gutter = 0;
    }
    // Capped before the cast, because a larger unsigned gutter would turn negative.
    const auto g = static_cast<std::int16_t>(std::min<std::uint16_t>(gutter, INT16_MAX));
    for (MasterPageRecord* master : {left, right}) {
        if (!master)
            continue;
        for (int side = 0; side < 2; ++side) {
            const ShortRect area = settings ? (side == 0 ? settings->leftMargins : settings->rightMargins)
                                            : ShortRect{};
            SpreadColumnGuides(&master->page, side, columns, g, area.left, area.right);
        }
    }
}

// Works out which column edge a part number means and how far it may move. The low byte is the
// boundary index, 0x0100 picks the side, and 0x0200 asks for the edge of the column after the
// gutter. Boundary i lies between columns i - 1 and i; 0 and the column count are the outer edges.
// An index beyond the count answers an empty ColumnBoundary.
ColumnBoundary FindColumnBoundary(const PageRecord& page, std::uint16_t part, const ShortRect& area)
{
    ColumnBoundary b{};
    b.side = (part & 0x0100) != 0 ? 1 : 0;
    const std::int32_t count = PageColumnCount(page, b.side);
    b.runDown = PageColumnsRunDown(page, b.side);
    b.index = static_cast<std::int32_t>(part & 0x00FF);
    const bool nextEdge = (part & 0x0200) != 0;
    if (count <= 0 || b.index < 0 || b.index > count)
        return ColumnBoundary{};
    const std::int32_t areaLow = b.runDown ? area.top : area.left;
    const std::int32_t areaHigh = b.runDown ? area.bottom : area.right;
    // The column before the boundary and the column after it, each kept 240 wide.
    std::int32_t lowest = INT32_MIN, highest = INT32_MAX;
    std::int16_t beforeEnd = 0, afterStart = 0;
    if (b.index > 0) {
        std::int16_t first = 0;
        GetPageColumn(page, b.side, b.index - 1, &first, &beforeEnd);
        lowest = first + kMinColumnWidth - beforeEnd;
    }
    if (b.index < count) {
        std::int16_t end = 0;
        GetPageColumn(page, b.side, b.index, &afterStart, &end);
        highest = end - kMinColumnWidth - afterStart;
    }
    // An outer boundary has a column on one side only; the page area limits the other. This also
    // replaces the INT32 start values, so the sums below cannot overflow from them.
    if (b.index == 0)
        lowest = areaLow - afterStart;
    if (b.index == count)
        highest = areaHigh - beforeEnd;
    // Boundary 0 has no column before it and the last one none after it, so in those cases the
    // 0x0200 bit has no say.
    b.at = (b.index == 0 || (nextEdge && b.index < count)) ? afterStart : beforeEnd;
    b.low = b.at + lowest;
    b.high = b.at + highest;
    // Not valid when the present place already breaks a limit, such as a column narrower than the
    // minimum. A valid boundary also has low <= high, which the clamps in DragColumnGuide rely on.
    b.valid = lowest <= 0 && 0 <= highest;
    return b;
}

// Shifts the end of the column before and the start of the column after by the same offset, so the
// gutter keeps its width: 267 and 367 moved by 20 become 287 and 387. The offset is not checked
// here; the caller clamps it to b.low and b.high.
bool MoveColumnBoundary(PageRecord* page, const ColumnBoundary& b, std::int32_t offset)
{
    if (!page || !b.valid || offset == 0)
        return false;
    const std::int32_t n = std::min<std::int32_t>(PageColumnCount(*page, b.side), kMaxColumns + 1);
    std::int16_t edges[kMaxColumns + 1][2] = {};
    for (std::int32_t c = 0; c < n; ++c)
        GetPageColumn(*page, b.side, c, &edges[c][0], &edges[c][1]);
    // An outer boundary passes just one of these two tests and moves a single edge.
    if (b.index > 0 && b.index - 1 < n)
        edges[b.index - 1][1] = static_cast<std::int16_t>(edges[b.index - 1][1] + offset);
    if (b.index < n)
        edges[b.index][0] = static_cast<std::int16_t>(edges[b.index][0] + offset);
    SetPageColumns(page, b.side, edges, n, b.runDown);
    // Marks this side as having its own column layout; the other side's word is left as it is.
    lc::StoreLE16(PageBytes(page) + kPageOwnLayoutAt + 2 * static_cast<std::size_t>(b.side), 1);
    return true;
}

// Moves a column boundary, either following the mouse or, when `interactive` is 0, straight to the
// event's position. Unlike a ruler guide, a boundary cannot be dragged away: wherever the button
// comes up, the clamped position counts.
void DragColumnGuide(LayoutEvent* event, std::int16_t interactive, std::int16_t /*flag*/)
{
    if (!event || CurrentPub().store == 0)
        return;
    const DocumentState& pub = CurrentPub();
    const int side = (event->part & 0x0100) != 0 ? 1 : 0;
    const ShortRect area = side == 0 ? pub.settings.leftMargins : pub.settings.rightMargins;
    const ColumnBoundary b = FindColumnBoundary(pub.page, event->part, area);
    if (!b.valid)
        return;
    std::int32_t target = 0;
    if (interactive != 0) {
        const HWND window = pub.windowParts.window;
        const RECT guideArea = GuideArea();
        if (window == 0 || guideArea.left >= guideArea.right || guideArea.top >= guideArea.bottom)
            return;
        // Columns that run down are divided by horizontal lines, so the drag follows y for them.
        const bool vertical = !b.runDown;
        // The limits go to device units so that the line visibly stops where the boundary has to.
        const std::int32_t low = vertical ? PageToDeviceX(static_cast<std::int16_t>(b.low))
                                          : PageToDeviceY(static_cast<std::int16_t>(b.low));
        const std::int32_t high = vertical ? PageToDeviceX(static_cast<std::int16_t>(b.high))
                                           : PageToDeviceY(static_cast<std::int16_t>(b.high));
        ShortPoint last{};
        const std::int32_t at = FollowGuideLine(window, vertical, ShortPoint(event->x, event->y),
                                                guideArea, low, high, &last);
        target = vertical ? DeviceToPageX(static_cast<std::int16_t>(at))
                          : DeviceToPageY(static_cast<std::int16_t>(at));
    } else {
        // A plug-in command: the boundary set to the event's position.
        target = b.runDown ? event->y : event->x;
    }
    // Clamped again in page units, since converting to pixels and back can round past a limit and
    // a command's position was not limited at all.
    const std::int32_t offset = std::clamp<std::int32_t>(target, b.low, b.high) - b.at;
    if (offset == 0)
        return;
    // Comes after the test for no movement, so a click that moves nothing keeps the pending undo.
    SetGuidesUndo(static_cast<std::int16_t>(kUndoStringGuides));
    {
        CurrentPubChange change;
        MoveColumnBoundary(&change->page, b, offset);
    }
    InvalPubView();
}
