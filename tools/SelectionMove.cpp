/*
 * Drags the selected objects with the mouse and holds the steps the drag is built from.
 * TrackSelectionMove measures the selection once, then turns each new mouse position into a page
 * delta that is clamped, locked to an axis and snapped, and shows it as an XOR frame. No object is
 * moved before the buttons are up. The release point then decides whether MoveSelectionBy applies
 * the delta, the drop hook gets the selection, or nothing moves. The hook and the window test are
 * file-wide pointers that start null, so both must be set before a drop on another publication can
 * copy anything.
 */
#include "tools/SelectionMove.h"

#include "tools/Invalidate.h"
#include "tools/MoveSegments.h"
#include "tools/TextWrap.h"
#include "tools/ToolDispatch.h"
#include "tools/Undo.h"

#include "platform/plugmgr/EventDispatch.h"
#include "platform/win/Gdi.h"
#include "platform/win/Window.h"
#include "store/FrameMaintenance.h"
#include "store/FrameOptions.h"
#include "store/Groups.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "view/DrawDC.h"
#include "view/MouseTracking.h"
#include "view/Rulers.h"
#include "view/ViewTransform.h"
#include "view/WindowChildren.h"
#include "view/XorFeedback.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::int32_t kEventMoveBegin = 79;
constexpr std::int32_t kEventMoveEnd = 80;

SelectionDropHook g_dropHook = nullptr;
PubWindowTest g_pubWindowTest = nullptr;

// A deleted record is rejected even if its selection bits are still set. The measuring walk and
// the moving walk share this test; the moving walk also leaves out counterparts.
bool Counts(const SEGMENT& s)
{
    return (s.flags & kSegDeleted) == 0 && IsSegmentSelected(s);
}

// Puts the sides of r in order on the way: a line with start 300 and end 100 still gives left 100
// and right 300. *acc must be EmptyBounds() or already in order.
void Unite(ShortRect* acc, const ShortRect& r)
{
    acc->left = std::min(acc->left, std::min(r.left, r.right));
    acc->top = std::min(acc->top, std::min(r.top, r.bottom));
    acc->right = std::max(acc->right, std::max(r.left, r.right));
    acc->bottom = std::max(acc->bottom, std::max(r.top, r.bottom));
}

// Sums are formed in 32 bits and brought back here, so they stop at the limit instead of wrapping:
// 30000 + 5000 gives 32767, not -30536.
std::int16_t Clamp16(std::int32_t v)
{
    return static_cast<std::int16_t>(std::clamp(v, -32767, 32767));
}

// The nearer of the two snap candidates of one axis, the first edge (left or top) on a tie:
// 1 the first, 2 the second, 0 neither (not snapped or not allowed); *move how far it moved.
int PickSnap(bool firstOk, std::int32_t firstMove, bool secondOk, std::int32_t secondMove,
             std::int32_t* move)
{
    // Sizes are compared but the signed move goes out: -3 against 3 takes the first, -5 against 3
    // the second.
    if (firstOk && (!secondOk || std::abs(firstMove) <= std::abs(secondMove))) {
        *move = firstMove;
        return 1;
    }
    if (secondOk) {
        *move = secondMove;
        return 2;
    }
    // *move keeps its old value here, so callers look at the result before they use it.
    return 0;
}

// The result holds for the view as it is now; after a scroll the same page rectangle has to be
// converted again.
ShortRect DeviceRectOf(const ShortRect& page)
{
    return ShortRect(PageToDeviceX(page.left), PageToDeviceY(page.top), PageToDeviceX(page.right),
                     PageToDeviceY(page.bottom));
}

// XOR drawing: a second call with the same rectangle takes the first one off, so calls must come
// in pairs.
void DrawMoveFrame(const ShortRect& device)
{
    Quad q;
    q.points[0] = ShortPoint(device.left, device.top);
    q.points[1] = ShortPoint(device.right, device.top);
    q.points[2] = ShortPoint(device.right, device.bottom);
    q.points[3] = ShortPoint(device.left, device.bottom);
    XorQuadOutline(q, false, PS_DOT);
}

// Where a release lands: the current publication's window, another publication's, or none.
enum class DropTarget { Origin, OtherPub, Nowhere };

DropTarget FindDropTarget(HWND origin, ShortPoint device, HWND* other, POINT* screen)
{
    POINT p{device.h, device.v};
    ClientToScreen(origin, &p);
    *screen = p;
    const HWND under = WindowFromPoint(p);
    // IsChild reaches windows at any depth, so a release over a child of the publication's window
    // still counts as inside it.
    if (under == origin || (under != 0 && IsChild(origin, under)))
        return DropTarget::Origin;
    // The window under the point may be a child of a publication's window, so its parents are
    // tried too. With no window there, or no test set, the search ends in Nowhere.
    for (HWND w = under; w != 0; w = GetParent(w)) {
        if (g_pubWindowTest && g_pubWindowTest(w)) {
            *other = w;
            return DropTarget::OtherPub;
        }
    }
    return DropTarget::Nowhere;
}

}  // namespace

SelectionBounds GetMovingSelectionBounds(ShortPoint press)
{
    SelectionBounds out;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (CurrentPub().pageObjects == 0)
        return out;
    SEGITER it;
    for (SEGMENT* s = FirstSegment(&it, &ctx, kWalkObjects | kWalkGroups | kWalkReadOnly, 0, 1); s;
         s = NextSegment(&it, 1)) {
        if (!Counts(*s))
            continue;
        // One object that is not a counterpart makes the selection movable. Counterparts still add
        // to the count and the bounds, though MoveSelectionBy leaves them in place.
        if ((s->flags & kSegCounterpart) == 0)
            out.movable = true;
        // Group records count, other group members do not; the members still widen the bounds
        // below.
        const bool member = (s->flags2 & kSeg2GroupMember) != 0;
        if (!member || GetSegKind(*s) == kSegKindGroup)
            ++out.count;
        // A line inside a group is measured by its end points, in whatever order they lie, and not
        // by the record's bounds.
        if (GetSegKind(*s) == kSegKindLine && member)
            Unite(&out.bounds,
                  ShortRect(s->line.start.h, s->line.start.v, s->line.end.h, s->line.end.v));
        else
            Unite(&out.bounds, s->bounds);
    }
    // Callers test count alone, so a selection of nothing but counterparts must read as empty even
    // though its bounds are filled.
    if (!out.movable)
        out.count = 0;
    if (out.count == 0)
        return out;
    const RedrawMargins m = CurrentRedrawMargins();
    const ShortRect board = CurrentPub().settings.pasteboardLimit;
    // The limits are for the press point, not for the selection. With a pasteboard from 0 to 1000,
    // a selection from 200 to 300, a margin of 10 and a press at 250, l is 190 and r is 310, so
    // the press point may go from 0 + 60 = 60 to 1000 - 60 = 940.
    const std::int32_t l = out.bounds.left - m.hx, t = out.bounds.top - m.hy;
    const std::int32_t r = out.bounds.right + m.hx, b = out.bounds.bottom + m.hy;
    out.limits =
        ShortRect(Clamp16(board.left + (press.h - l)), Clamp16(board.top + (press.v - t)),
                  Clamp16(board.right - (r - press.h)), Clamp16(board.bottom - (b - press.v)));
    // A selection wider than the pasteboard cannot move on that axis.
    if (out.limits.left > out.limits.right)
        out.limits.left = out.limits.right = press.h;
    // With both limits at the press point, the clamp in the drag answers press.v for every mouse
    // position, which gives a delta of 0.
    if (out.limits.top > out.limits.bottom)
        out.limits.top = out.limits.bottom = press.v;
    return out;
}

// One vertical and one horizontal edge come back, those nearest the press. In bounds from 0 to
// 100, a press at 30 gives top (30 against 70), and one at 50 gives bottom, since a tie goes to
// bottom and right.
std::int16_t PressSnapEdges(const ShortRect& bounds, ShortPoint press)
{
    const std::int16_t v =
        (press.v - bounds.top >= bounds.bottom - press.v) ? kSnapEdgeBottom : kSnapEdgeTop;
    const std::int16_t h =
        (bounds.right - press.h <= press.h - bounds.left) ? kSnapEdgeRight : kSnapEdgeLeft;
    return static_cast<std::int16_t>(v | h);
}

// With constrain, a movement of (4, -5) gives 0, (6, 6) the horizontal edges and (3, -9) the
// vertical ones. The sums run from the press and not from the last position, so the locked axis
// can change during a drag.
std::int16_t LockMoveAxis(std::int32_t sumX, std::int32_t sumY, bool constrain,
                          std::int16_t* cursor)
{
    std::int16_t edges = kSnapEdgesAll;
    std::int16_t shown = kCursorMove;
    if (constrain) {
        const std::int32_t ax = std::abs(sumX), ay = std::abs(sumY);
        if (ax <= kAxisLockSlack && ay <= kAxisLockSlack) {
            edges = 0;
        } else if (ax >= ay) {
            edges = kSnapEdgesHorizontal;
            shown = kCursorMoveHorizontal;
        } else {
            edges = kSnapEdgesVertical;
            shown = kCursorMoveVertical;
        }
    }
    if (cursor)
        *cursor = shown;
    return edges;
}

std::int16_t SnapMoveRect(ShortRect* rect, std::int16_t edges)
{
    if (!rect)
        return 0;
    // Two opposite corners are enough to probe all four sides: lt answers for left and top, rb for
    // right and bottom. The unsnapped points are kept beside the snapped ones because their
    // difference is the move.
    ShortPoint lt(rect->left, rect->top), rb(rect->right, rect->bottom);
    ShortPoint slt = lt, srb = rb;
    const std::uint16_t f1 = SnapPagePoint(&lt, &slt, kSnapModeAll);
    const std::uint16_t f2 = SnapPagePoint(&rb, &srb, kSnapModeAll);
    std::int16_t snapped = 0;
    std::int32_t move = 0;
    const bool h = (edges & kSnapEdgesHorizontal) != 0, v = (edges & kSnapEdgesVertical) != 0;
    // If left would go from 100 to 104 and right from 200 to 198, right wins with -2, and both
    // sides shift by it to 98 and 198, so the width stays.
    if (const int which =
            !h ? 0
               : PickSnap((edges & kSnapEdgeLeft) != 0 && (f1 & kSnapX) != 0, slt.h - lt.h,
                          (edges & kSnapEdgeRight) != 0 && (f2 & kSnapX) != 0, srb.h - rb.h,
                          &move)) {
        snapped =
            static_cast<std::int16_t>(snapped | (which == 1 ? kSnapEdgeLeft : kSnapEdgeRight));
        rect->left = Clamp16(rect->left + move);
        rect->right = Clamp16(rect->right + move);
    }
    if (const int which =
            !v ? 0
               : PickSnap((edges & kSnapEdgeTop) != 0 && (f1 & kSnapY) != 0, slt.v - lt.v,
                          (edges & kSnapEdgeBottom) != 0 && (f2 & kSnapY) != 0, srb.v - rb.v,
                          &move)) {
        snapped =
            static_cast<std::int16_t>(snapped | (which == 1 ? kSnapEdgeTop : kSnapEdgeBottom));
        rect->top = Clamp16(rect->top + move);
        rect->bottom = Clamp16(rect->bottom + move);
    }
    return snapped;
}

void SnapMoveDelta(bool snapOn, std::int16_t edges, std::int32_t delta[2], const ShortRect& bounds)
{
    if (!snapOn || !delta)
        return;
    ShortRect moved(Clamp16(bounds.left + delta[0]), Clamp16(bounds.top + delta[1]),
                    Clamp16(bounds.right + delta[0]), Clamp16(bounds.bottom + delta[1]));
    if (SnapMoveRect(&moved, edges) == 0)
        return;
    // Left and top are enough to read the new delta, because SnapMoveRect shifts opposite sides by
    // the same amount.
    delta[0] = moved.left - bounds.left;
    delta[1] = moved.top - bounds.top;
}

// Each object is handled in two halves around OffsetSegment: its old place is marked for wrap and
// redraw while the record still holds it, then the new place is.
void MoveSelectionBy(const std::int32_t delta[2])
{
    if (!delta || (delta[0] == 0 && delta[1] == 0) || CurrentPub().pageObjects == 0)
        return;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    SEGITER it;
    // Unlike the measuring walk, this one goes without kWalkReadOnly, since it changes the records
    // and reports each with DirtyCurSegment.
    for (SEGMENT* s = FirstSegment(&it, &ctx, kWalkObjects | kWalkGroups, 0, 1); s;
         s = NextSegment(&it, 1)) {
        if (!Counts(*s) || (s->flags & kSegCounterpart) != 0)
            continue;
        MarkWrapAffectedBlocks(s, true, true);
        InvalSegment(s);
        // OffsetSegment gets the address of the pointer and may change it, so from here on the
        // code uses moved and no longer s.
        SEGMENT* moved = s;
        static_cast<void>(OffsetSegment(&moved, delta, true, true, &ctx));
        // A null pointer ends the loop, but the group bounds and the wrap are still brought up to
        // date for the objects moved so far.
        if (!moved)
            break;
        InvalSegment(moved);
        MarkWrapAffectedBlocks(moved, true, false);
        DirtyCurSegment(&it);
    }
    // Both updates wait until the loop is over: group bounds depend on the final place of all
    // members, and the wrap pass works on the blocks marked above.
    lc::IgnoreCode(UpdateGroupBounds(&ctx, 0, nullptr), "group bounds follow at the next change");
    lc::IgnoreCode(RecomputePageTextWrap(), "the blocks stay marked for the next pass");
}

// Goes through the page list by index and not with a segment walk. The first error ends it, and
// records already handled stay cleared.
lc::ErrCode ClearSelectedMarks()
{
    const HSTORELIST page = CurrentPub().pageObjects;
    if (page == 0)
        return lc::kNoErr;
    const HSTORELIST contents = CurrentPub().frameContents;
    constexpr std::uint16_t kMemberSelected = kSeg2GroupMember | kSeg2GroupSelected;
    const std::int32_t n = static_cast<std::int32_t>(FSGetListElementCount(page));
    for (std::int32_t i = 0; i < n; ++i) {
        SEGMENT s;
        if (lc::ErrCode err = FSReadBytes(page, i, 1, &s); err != lc::kNoErr)
            return err;
        // A group's end record keeps both member bits by its make-up.
        const bool member = (s.flags2 & kMemberSelected) == kMemberSelected &&
                            GetSegKind(s) != kSegKindGroup;
        // Records without any of the marks are passed over, so they are neither locked nor marked
        // modified.
        if ((s.flags & (kSegSelected | kSegHandlesShown)) == 0 && !member)
            continue;
        // Done on the copy in s, before the page element is locked and while its selected bit
        // still tells that the content was marked.
        if ((s.flags & kSegSelected) != 0 && IsFrame(&s) && s.contentKey != -1) {
            if (lc::ErrCode err = UnmarkFrameContent(&s, contents); err != lc::kNoErr)
                return err;
        }
        auto* stored = reinterpret_cast<SEGMENT*>(FSLockElement(page, i, 0));
        if (!stored)
            return lc::Fail(lc::kErrLockFailed);
        stored->flags =
            static_cast<std::uint16_t>(stored->flags & ~(kSegSelected | kSegHandlesShown));
        if (member)
            stored->flags2 = static_cast<std::uint16_t>(stored->flags2 & ~kSeg2GroupSelected);
        const lc::ErrCode marked = FSMarkModified(FSGetListCurrentBlock(page));
        // The element is released even when marking failed, so no lock is left behind; the marking
        // error is the one reported.
        if (lc::ErrCode err = FSReleaseElement(page); err != lc::kNoErr || marked != lc::kNoErr)
            return marked != lc::kNoErr ? marked : err;
    }
    return lc::kNoErr;
}

void SetSelectionDropHook(SelectionDropHook hook)
{
    g_dropHook = hook;
}
void SetPubWindowTest(PubWindowTest test)
{
    g_pubWindowTest = test;
}

void TrackSelectionMove(LayoutEvent* event, std::int16_t* state)
{
    if (!event || !state)
        return;
    const HWND window = CurrentPub().windowParts.window;
    if (window == 0)
        return;
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        SEGITER it;
        const SEGMENT* hit = SegmentAtPos(&it, &ctx, &event->pos);
        // The answer is worked out before EndSegIter, because hit points to a record reached
        // through the iterator; the iterator is ended on both outcomes.
        const bool refused = !hit || (hit->flags & kSegCounterpart) != 0;
        EndSegIter(&it);
        if (refused)
            return;
    }
    const ShortPoint centreBefore = PageViewCenter();
    const ShortPoint pressDevice(event->x, event->y);
    // Page units stay valid while the view scrolls, so delta, limits and the drop hook are all
    // based on this point and not on pressDevice.
    const ShortPoint press(DeviceToPageX(event->x), DeviceToPageY(event->y));
    const SelectionBounds sel = GetMovingSelectionBounds(press);
    if (sel.count == 0)
        return;
    const std::int16_t pressEdges = PressSnapEdges(sel.bounds, press);
    const bool snapOn =
        (CurrentPub().settings.options & (kViewSnapToGuides | kViewSnapToRulers)) != 0;

    ShortPoint device = pressDevice;
    // If the buttons are already up it was a click: leave before any frame is drawn or any event
    // sent.
    std::uint16_t buttons = GetDragState(window, &device);
    if (buttons == 0)
        return;
    // Without a device context the drag still works, just without the frame and the moving ruler
    // markers.
    const bool drawing = PushWindowDC(window) != 0;
    std::int32_t delta[2] = {0, 0};
    // A toggle that reads the current delta. It has to run before delta or the view changes, to
    // take the old frame off, and again after, to draw the new one.
    const auto feedback = [&] {
        if (!drawing)
            return;
        const ShortRect moved(
            Clamp16(sel.bounds.left + delta[0]), Clamp16(sel.bounds.top + delta[1]),
            Clamp16(sel.bounds.right + delta[0]), Clamp16(sel.bounds.bottom + delta[1]));
        DrawMoveFrame(DeviceRectOf(moved));
    };
    HideRulerMarkers();
    ShowToolCursor(kCursorMove);
    feedback();
    // No path returns between this event and the end event, so plug-ins get the two as a pair.
    lc::IgnoreCode(static_cast<lc::ErrCode>(LCSetupAndDispatchEvent(kEventMoveBegin, nullptr)),
                   "the move goes on whatever a plug-in answers");
    ShortPoint last = device;
    // buttons is not 0 here, so the first pass differs from lastButtons and computes a delta even
    // if the mouse has not moved.
    std::uint16_t lastButtons = 0;
    std::int16_t shownCursor = kCursorMove;
    ShortPoint pressAnchor = pressDevice;  // the press in device units, moved by a scroll
    while (buttons != 0) {
        // At the view's edge the view scrolls: the feedback is taken off first and drawn again
        // over the same page place after, and the page under the mouse is taken again.
        // Over another publication's window the drag is heading for a drop there: the view
        // stays.
        const ShortRect& view = CurrentPub().viewGeometry.viewRect;
        HWND over = 0;
        POINT overScreen{};
        if ((device.h <= view.left || device.h >= view.right - 1 || device.v <= view.top ||
             device.v >= view.bottom - 1) &&
            FindDropTarget(window, device, &over, &overScreen) != DropTarget::OtherPub) {
            feedback();
            // After a scroll the same device point lies over another page point. The inverted
            // value can't equal buttons, so the block below runs even when the mouse is still.
            if (AutoScrollPubWindow(device, &pressAnchor, nullptr, nullptr, nullptr) != 0)
                lastButtons = static_cast<std::uint16_t>(~buttons);
            feedback();
        }
        if (device != last || buttons != lastButtons) {
            last = device;
            lastButtons = buttons;
            std::int16_t cursor = kCursorMove;
            const bool constrain = (buttons & (kDragShift | kDragMiddle)) != 0;
            const std::int16_t lock = LockMoveAxis(device.h - pressAnchor.h,
                                                   device.v - pressAnchor.v, constrain, &cursor);
            if (cursor != shownCursor) {
                ShowToolCursor(cursor);
                shownCursor = cursor;
            }
            feedback();
            // The mouse point is clamped, not the delta. With press 250 and limits 60 to 940, a
            // mouse at 1000 gives 940 and a delta of 690.
            const std::int32_t px = std::clamp<std::int32_t>(DeviceToPageX(device.h),
                                                             sel.limits.left, sel.limits.right);
            const std::int32_t py = std::clamp<std::int32_t>(DeviceToPageY(device.v),
                                                             sel.limits.top, sel.limits.bottom);
            // The delta is the whole way from the press, not a step, so rounding does not add up
            // and releasing Shift brings the other axis back.
            delta[0] = (lock & kSnapEdgesHorizontal) != 0 ? px - press.h : 0;
            delta[1] = (lock & kSnapEdgesVertical) != 0 ? py - press.v : 0;
            // Press edges bottom and left (9) under a horizontal lock (5) leave left (1). A lock
            // of 0 leaves no edge, so nothing snaps.
            SnapMoveDelta(snapOn, static_cast<std::int16_t>(pressEdges & lock), delta, sel.bounds);
            feedback();
            CallToolHook(TheToolLoopHooks().controlPaletteTrackDelta, Clamp16(delta[0]),
                         Clamp16(delta[1]));
            if (drawing)
                MoveRulerMarkers(ShortPoint(PageToDeviceX(Clamp16(press.h + delta[0])),
                                            PageToDeviceY(Clamp16(press.v + delta[1]))));
        }
        buttons = GetDragState(window, &device);
    }
    // Takes the last frame off; this has to come before PopWindowDC.
    feedback();
    if (drawing)
        PopWindowDC(window);
    HideRulerMarkers();

    HWND other = 0;
    POINT screen{};
    // Uses last and not device, because last is the position that delta was computed for.
    switch (FindDropTarget(window, last, &other, &screen)) {
        case DropTarget::Origin: {
            CurrentUndo().undoString = kUndoStringBusy;
            MoveSelectionBy(delta);
            // Recorded after the move, with the view centre from before the drag and the one it
            // scrolled to; MoveSelectionBy is handed over as the function that undo moves with.
            RecordMoveUndo(*state, centreBefore, PageViewCenter(), delta, false, &MoveSelectionBy);
            RefreshUndoItem();
            break;
        }
        case DropTarget::OtherPub:
            // The origin's view goes back to where the drag found it (it scrolled while the
            // mouse crossed its edge); the objects there stay.
            if (pressAnchor != pressDevice) {
                // pressAnchor took part in every scroll, so its distance from the original press
                // is the whole way the view went.
                ShortPoint back(Clamp16(pressAnchor.h - pressDevice.h),
                                Clamp16(pressAnchor.v - pressDevice.v));
                ScrollWithRepaint(&back, nullptr, nullptr);
            }
            lc::IgnoreCode(CommitUndo(nullptr), "committing cannot fail");
            // Undo is cleared when the hook reports a copy; with no hook, or a refusal, it stays
            // as CommitUndo left it.
            if (g_dropHook && g_dropHook(event, press, other, screen))
                lc::IgnoreCode(ClearUndo(), "the copy is not undone from here");
            break;
        case DropTarget::Nowhere:
            break;
    }
    lc::IgnoreCode(static_cast<lc::ErrCode>(LCSetupAndDispatchEvent(kEventMoveEnd, nullptr)),
                   "the move is done");
    UpdateToolCursor();
}

void RefuseDragUntilRelease()
{
    ShowToolCursor(kCursorRefused);
    const HWND window = CurrentPub().windowParts.window;
    if (window == 0)
        return;
    ShortPoint at{};
    // Polls for the button state alone; the position is not used.
    while (GetDragState(window, &at) != 0) {
    }
    UpdateToolCursor();
}
