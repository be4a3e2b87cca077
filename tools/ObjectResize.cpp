/*
 * Runs the mouse drags that resize objects, text blocks and groups, and does the arithmetic that
 * limits them. A drag first copies the pressed object into a HandleTrack, then RunTrack follows
 * the mouse with an XOR outline while a step function turns the handle's offset into a new frame.
 * The store is not changed until the buttons are up: ApplyHandleResize then passes on the offset,
 * while a group passes its final rectangle to ResizeGroupTo. Offsets and frames are in the
 * object's own untransformed space, and the track's two matrices lead to the page and back.
 */
#include "tools/ObjectResize.h"

#include "tools/GroupTransform.h"
#include "tools/HandleResize.h"
#include "tools/HitTest.h"
#include "tools/Invalidate.h"
#include "tools/TextWrap.h"
#include "tools/ToolDispatch.h"
#include "tools/ToolHandles.h"
#include "tools/ToolTransform.h"
#include "tools/ShapeResize.h"
#include "tools/ToolTransformCodes.h"
#include "tools/TransformUndo.h"
#include "tools/Undo.h"

#include "foundation/Matrix.h"
#include "platform/win/Gdi.h"
#include "store/Groups.h"
#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "store/PubContext.h"
#include "store/SegXformStore.h"
#include "view/DrawDC.h"
#include "view/MouseTracking.h"
#include "view/Rulers.h"
#include "view/ViewTransform.h"
#include "view/XorFeedback.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Takes 64 bits so that a sum can be formed before it is limited: 32000 + 2000 arrives as 34000
// and becomes 32767, where a plain cast would wrap to a negative number.
std::int16_t Clamp16(std::int64_t v)
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32767, 32767));
}

// The rectangle with handle `ref`'s edges moved by (dx, dy); the centre handle moves nothing.
ShortRect MovedEdges(const ShortRect& r, std::int16_t ref, std::int32_t dx, std::int32_t dy)
{
    // The edges are not put back in order: with left 100, right 200 and dx 150, a left handle
    // gives left 250.
    ShortRect out = r;
    if (HandleMovesLeft(ref))
        out.left = Clamp16(r.left + dx);
    if (HandleMovesRight(ref))
        out.right = Clamp16(r.right + dx);
    if (HandleMovesTop(ref))
        out.top = Clamp16(r.top + dy);
    if (HandleMovesBottom(ref))
        out.bottom = Clamp16(r.bottom + dy);
    return out;
}

// One handle drag on a copy of the object: its place, its frame and matrices, the handle.
struct HandleTrack {
    // Stays 0 for an in-line graphic, which is reached through inlineAt instead.
    HSTORELIST list = 0;
    std::int32_t index = -1;
    SEGMENT rec{};
    SEGXFORM x{};
    // Leads from the frame to the page; inverse leads from the page to the frame.
    DMATRIX matrix{};
    DMATRIX inverse{};
    std::int16_t ref = kHandleBottomRight;
    // The untransformed rectangle at the press. It stays fixed during the drag, so each step
    // starts from it and rounding does not add up.
    ShortRect frame{};
    ShortPoint handle{};
    ShortRect shown{};  // the frame the outline shows
    // The handle's offset from its place at the press, measured in the frame and not on the page.
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::uint16_t buttons = 0;  // the buttons and keys of the last step
    bool inLine = false;        // an in-line graphic, in its story's in-line list
    SelectedInline inlineAt{};
};

// Fills the track from the object at the press: a page object is tried first, then a selected
// in-line graphic. On false the track may be half filled and must be dropped.
bool BeginTrack(const LayoutEvent* event, std::int16_t ref, HandleTrack* t)
{
    if (!event)
        return false;
    if (ReadPageObjectAt(event->pos, &t->rec, &t->index)) {
        t->list = CurrentPub().pageObjects;
        if (BuildSegXform(GetCurrentSegXformContext(), &t->rec, &t->x) != lc::kNoErr)
            return false;
    } else if (FindSelectedInline(-1, &t->inlineAt, nullptr, &event->pos) &&
               InlineRecordInHostFrame(t->inlineAt, &t->rec)) {
        // Its own transform is in its run (a line's end points in its host's frame); the
        // host's turns the frame onto the page.
        t->inLine = true;
        t->x = t->inlineAt.xform;
    } else {
        return false;
    }
    t->ref = ref;
    // A line is dragged by its bounds, with the identity as its own matrix. Other objects use
    // their base rectangle, which the matrix turns into the outline on the page.
    if (GetSegKind(t->rec) == kSegKindLine) {
        InitDMatrix(t->matrix);
        t->frame = t->rec.bounds;
    } else {
        BuildSegDMatrix(t->x, t->matrix);
        t->frame = t->x.baseRect;
    }
    if (t->inLine) {
        DMATRIX host;
        bool turned = false;
        if (!InlineHostDMatrix(t->inlineAt.storyId, host, &turned))
            return false;
        if (turned)
            ConcatDMatrix(t->matrix, host, t->matrix);
    }
    // Inverted in a copy, because DrawFrame still needs the forward matrix.
    CopyDMatrix(t->matrix, t->inverse);
    InvertDMatrix(t->inverse);
    const std::int16_t cx =
        static_cast<std::int16_t>(t->frame.left + (t->frame.right - t->frame.left) / 2);
    const std::int16_t cy =
        static_cast<std::int16_t>(t->frame.top + (t->frame.bottom - t->frame.top) / 2);
    // A corner takes both coordinates from edges, while a side handle takes the middle of the
    // other axis. In a frame from (100, 100) to (300, 200) the right handle is at (300, 150).
    t->handle = ShortPoint(HandleMovesLeft(ref)    ? t->frame.left
                           : HandleMovesRight(ref) ? t->frame.right
                                                   : cx,
                           HandleMovesTop(ref)      ? t->frame.top
                           : HandleMovesBottom(ref) ? t->frame.bottom
                                                    : cy);
    t->shown = t->frame;
    return true;
}

// Draws by XOR, so a second call with the same t.shown erases the first. Calls must come in pairs,
// with shown unchanged between the two. A frame that cannot be transformed is skipped both times,
// which keeps the pairing.
void DrawFrame(const HandleTrack& t)
{
    Quad page{};
    if (!XformRectToQuadD(t.shown, page, t.matrix))
        return;
    Quad device{};
    for (int i = 0; i < 4; ++i)
        device.points[i] =
            ShortPoint(PageToDeviceX(page.points[i].h), PageToDeviceY(page.points[i].v));
    XorQuadOutline(device, false, PS_DOT);
}

// Follows the mouse until the buttons are up. `step` turns the handle's offset in the frame
// into the frame shown (and may correct the offset).
void RunTrack(HandleTrack* t, void (*step)(HandleTrack* t))
{
    // Without a window, or with the buttons already up, the track keeps a zero offset and shown
    // equal to frame, which the callers take as no resize.
    const HWND window = CurrentPub().windowParts.window;
    if (window == 0)
        return;
    ShortPoint device{};
    t->buttons = GetDragState(window, &device);
    if (t->buttons == 0)
        return;
    // If no DC can be had, the drag still runs and resizes; only the outline and the ruler markers
    // are left out.
    const bool drawing = PushWindowDC(window) != 0;
    if (drawing)
        DrawFrame(*t);
    ShortPoint last(-32767, -32767);
    std::uint16_t lastButtons = 0;
    for (std::uint16_t buttons = t->buttons; buttons != 0;
         buttons = GetDragState(window, &device)) {
        // Buttons and keys are compared too, so pressing Shift with the mouse at rest runs the
        // step again. On the first pass lastButtons is 0 and buttons is not, so the step runs even
        // if the mouse has not moved.
        if (device == last && buttons == lastButtons)
            continue;
        last = device;
        lastButtons = buttons;
        // Set only inside the loop, so after the release it still tells which buttons and keys
        // were last held; TrackHandleDrag picks its options from it.
        t->buttons = buttons;
        ShortPoint snapped = device;
        static_cast<void>(SnapDevicePoint(&device, &snapped, kSnapModeAll));
        ShortPoint p(DeviceToPageX(snapped.h), DeviceToPageY(snapped.v));
        // Brings the page point into the frame, so that a turned object resizes along its own
        // sides. A point that cannot be mapped leaves the last outline standing.
        if (!XformPointD(p, t->inverse))
            continue;
        // The old outline has to go before the step changes shown.
        if (drawing)
            DrawFrame(*t);
        // Measured from the handle itself and not from the press, so the handle jumps to the
        // snapped pointer. With the handle at (200, 100) and the pointer at (230, 90) the offset
        // is (30, -10).
        t->dx = p.h - t->handle.h;
        t->dy = p.v - t->handle.v;
        step(t);
        if (drawing) {
            DrawFrame(*t);
            MoveRulerMarkers(snapped);
        }
    }
    // Erases the last outline while the window's DC is still pushed.
    if (drawing) {
        DrawFrame(*t);
        PopWindowDC(window);
    }
    HideRulerMarkers();
}

void PlainStep(HandleTrack* t)
{
    t->shown = MovedEdges(t->frame, t->ref, t->dx, t->dy);
}

// A group's handle: with Shift or the middle button the aspect of the group at the press.
void GroupStep(HandleTrack* t)
{
    if ((t->buttons & (kDragShift | kDragMiddle)) == 0) {
        PlainStep(t);
        return;
    }
    const ShortRect& f = t->frame;
    const double w = f.right - f.left, h = f.bottom - f.top;
    const std::int16_t cx = static_cast<std::int16_t>(f.left + (f.right - f.left) / 2);
    const std::int16_t cy = static_cast<std::int16_t>(f.top + (f.bottom - f.top) / 2);
    // The anchor is the corner or side opposite the handle, which stays in place; on an axis the
    // handle does not move it is the middle.
    const ShortPoint anchor(HandleMovesLeft(t->ref)    ? f.right
                            : HandleMovesRight(t->ref) ? f.left
                                                       : cx,
                            HandleMovesTop(t->ref)      ? f.bottom
                            : HandleMovesBottom(t->ref) ? f.top
                                                        : cy);
    ShortPoint p(Clamp16(t->handle.h + t->dx), Clamp16(t->handle.v + t->dy));
    // The aspect is height over width, 0.5 for a group 400 wide and 200 high. A group without
    // width gives 0, which ConstrainGroupAspect treats as no constraint.
    t->shown = ConstrainGroupAspect(anchor, &p, t->ref, w > 0 ? h / w : 0.0,
                                    PasteboardLessMargins());
}

// The text-block handle being dragged and whether Shift keeps the height.
std::int16_t g_textPart = 0;

// Limits the block's size while it is dragged. A tab holds the width; on a corner, Shift or the
// middle button holds the height.
void TextBlockStep(HandleTrack* t)
{
    const bool tab = g_textPart == kTextHandleTopTab || g_textPart == kTextHandleBottomTab;
    const bool widthOnly = !tab && (t->buttons & (kDragShift | kDragMiddle)) != 0;
    ShortRect r = t->frame;
    ConstrainTextBlockRect(ShortPoint(Clamp16(t->handle.h + t->dx), Clamp16(t->handle.v + t->dy)),
                           &r, g_textPart, tab, widthOnly);
    t->shown = r;
    // The offset is worked out again from the limited rectangle, so that the stored resize matches
    // the outline. If the pointer asks for 50 but the width limit allows 30, dx becomes 30; an
    // axis the handle does not move gets 0.
    t->dx = HandleMovesLeft(t->ref)    ? r.left - t->frame.left
            : HandleMovesRight(t->ref) ? r.right - t->frame.right
                                       : 0;
    t->dy = HandleMovesTop(t->ref)      ? r.top - t->frame.top
            : HandleMovesBottom(t->ref) ? r.bottom - t->frame.bottom
                                        : 0;
}

void ApplyHandleResize(const HandleTrack& t, std::int16_t* state, const TransformOptions& options)
{
    // A press without movement changes nothing and leaves the undo alone.
    if (t.dx == 0 && t.dy == 0)
        return;
    if (t.inLine) {
        if (ResizeInlineByHandle(t.inlineAt, t.ref, t.dx, t.dy, *state, options) == lc::kNoErr)
            RetitleTransformUndo(kUndoStringShapeResize);
        return;
    }
    // The undo gets its title only after the resize has succeeded.
    if (ResizeObjectByHandle(t.list, t.index, t.ref, t.dx, t.dy, *state, options) == lc::kNoErr)
        RetitleTransformUndo(kUndoStringShapeResize);
    // else a size the object cannot take leaves it as it was
}

}  // namespace

// A tab becomes the handle in the middle of its side, so it moves only the top or bottom edge. -1
// means that the part is no text handle; StartTextBlockResize then starts no drag.
std::int16_t TextBlockHandleRef(std::int16_t part)
{
    switch (part) {
        case kTextHandleTopLeft:
            return kHandleTopLeft;
        case kTextHandleTopTab:
            return kHandleTop;
        case kTextHandleTopRight:
            return kHandleTopRight;
        case kTextHandleBottomLeft:
            return kHandleBottomLeft;
        case kTextHandleBottomTab:
            return kHandleBottom;
        case kTextHandleBottomRight:
            return kHandleBottomRight;
        default:
            return -1;
    }
}

void ConstrainTextBlockRect(ShortPoint point, ShortRect* rect, std::int16_t handle, bool xFixed,
                            bool yFixed)
{
    if (!rect)
        return;
    // Held in 32 bits, because the range ends below can lie outside 16 bits, such as b - 32767 for
    // a negative b.
    const std::int32_t l = rect->left, r = rect->right, t = rect->top, b = rect->bottom;
    if (!xFixed) {
        // The range is counted from the opposite edge, so the left edge can neither cross the
        // right one nor come nearer than the minimum width.
        if (handle == kTextHandleTopLeft || handle == kTextHandleBottomLeft)
            rect->left = Clamp16(
                std::clamp<std::int32_t>(point.h, r - kTextBlockMaxWidth, r - kTextBlockMinWidth));
        else if (handle == kTextHandleTopRight || handle == kTextHandleBottomRight)
            rect->right = Clamp16(
                std::clamp<std::int32_t>(point.h, l + kTextBlockMinWidth, l + kTextBlockMaxWidth));
    }
    if (!yFixed) {
        // The height may shrink to 0 but does not turn negative: with the bottom at 500, a point
        // at 700 puts the top at 500.
        if (handle == kTextHandleTopLeft || handle == kTextHandleTopTab ||
            handle == kTextHandleTopRight)
            rect->top = Clamp16(std::clamp<std::int32_t>(point.v, b - 32767, b));
        else if (handle == kTextHandleBottomLeft || handle == kTextHandleBottomTab ||
                 handle == kTextHandleBottomRight)
            rect->bottom = Clamp16(std::clamp<std::int32_t>(point.v, t, t + 32767));
    }
}

// Scales the group at index to newRect in two passes: the first works out and checks each member,
// the second writes them. An error in the second pass can leave some members already written, so
// the caller needs a checkpoint to return to, as TrackGroupResize has.
lc::ErrCode ResizeGroupTo(HSTORELIST list, std::int32_t index, const ShortRect& newRect,
                          std::int16_t handle)
{
    if (list == 0 || index < 0 || index >= static_cast<std::int32_t>(FSGetListElementCount(list)))
        return lc::Fail(lc::kErrRefused);
    SEGMENT group;
    if (lc::ErrCode err = FSReadBytes(list, index, 1, &group); err != lc::kNoErr)
        return err;
    // Only the group's own record carries its own key as groupKey; another record of the group
    // kind is refused.
    if (GetSegKind(group) != kSegKindGroup || group.groupKey != group.key)
        return lc::Fail(lc::kErrRefused);
    const ShortRect old = group.bounds;
    const double ow = old.right - old.left, oh = old.bottom - old.top;
    const double nw = newRect.right - newRect.left, nh = newRect.bottom - newRect.top;
    // Keeps the divisions below from a zero size, and turns down a group dragged through its
    // opposite side, whose new width or height is negative.
    if (ow <= 0 || oh <= 0 || nw <= 0 || nh <= 0)
        return kXformTooSmall;
    // The scale about the side the handle leaves in place (the centre for a handle that moves
    // neither edge of an axis), which keeps its place on the new rectangle.
    const double fx = HandleMovesLeft(handle)    ? old.right
                      : HandleMovesRight(handle) ? old.left
                                                 : (old.left + old.right) / 2.0;
    const double fy = HandleMovesTop(handle)      ? old.bottom
                      : HandleMovesBottom(handle) ? old.top
                                                  : (old.top + old.bottom) / 2.0;
    const double tx = HandleMovesLeft(handle)    ? newRect.right
                      : HandleMovesRight(handle) ? newRect.left
                                                 : (newRect.left + newRect.right) / 2.0;
    const double ty = HandleMovesTop(handle)      ? newRect.bottom
                      : HandleMovesBottom(handle) ? newRect.top
                                                  : (newRect.top + newRect.bottom) / 2.0;
    // Moves the fixed point to the origin, scales, then moves it to its new place. If a right
    // handle widens 100..300 to 100..400, the factor is 1.5 and a member edge at 200 goes to (200
    // - 100) * 1.5 + 100 = 250.
    DMATRIX scale;
    InitDMatrix(scale);
    TranslateDMatrix(-fx, -fy, scale);
    ScaleDMatrix(nw / ow, nh / oh, scale);
    TranslateDMatrix(tx, ty, scale);
    // Every member's new geometry is worked out before any is written, so that a member that
    // cannot take its size leaves the whole group as it was.
    struct Member {
        std::int32_t index;
        SEGMENT next;
        SEGXFORM nx;
        // Tells which result counts: the rectangle to for an untransformed polygon, next and nx
        // for other members.
        bool polygon;
        ShortRect to;
    };
    std::vector<Member> members;
    const RedrawMargins margins = CurrentRedrawMargins();
    const PasteboardLimits limits{CurrentPub().settings.pasteboardLimit, margins.hx, margins.hy};
    const SegXformContext xc = GetCurrentSegXformContext();
    const std::int32_t n = static_cast<std::int32_t>(FSGetListElementCount(list));
    // Deletes the wrap lists made for members that will not be written. A list whose id the stored
    // record also has belongs to that record and must stay.
    const auto dropCopies = [&] {
        for (const Member& mb : members) {
            SEGMENT stored;
            std::int16_t id = mb.next.wrapListId;
            if (FSReadBytes(list, mb.index, 1, &stored) == lc::kNoErr && id != stored.wrapListId &&
                id != -1 && id != 0)
                lc::IgnoreCode(DeleteListById(CurrentPub().store, &id), "a copy nothing names");
        }
    };
    for (std::int32_t i = 0; i < n; ++i) {
        SEGMENT m;
        if (lc::ErrCode err = FSReadBytes(list, i, 1, &m); err != lc::kNoErr) {
            dropCopies();
            return err;
        }
        // Takes the live objects that carry the group's key and leaves out group records, which
        // are dealt with after the members.
        if (i == index || (m.flags2 & kSeg2GroupMember) == 0 || m.groupKey != group.key ||
            GetSegKind(m) == kSegKindGroup || (m.flags & kSegDeleted) != 0)
            continue;
        Member mb{i, m, {}, false, {}};
        SEGXFORM x{};
        lc::ErrCode err = BuildSegXform(xc, &m, &x);
        if (err == lc::kNoErr && GetSegKind(m) == kSegKindPolygon && !SegHasXform(m)) {
            // Its vertices are page points: they follow its bounds to their new place.
            ShortPoint a(m.bounds.left, m.bounds.top), b(m.bounds.right, m.bounds.bottom);
            mb.polygon = true;
            err = XformPointD(a, scale) && XformPointD(b, scale) ? lc::kNoErr : kXformOutOfRange;
            mb.to = ShortRect(a, b);
            mb.nx = x;
        } else if (err == lc::kNoErr) {
            // Any failure becomes kXformOutOfRange, which TrackGroupResize takes as a refusal that
            // changed nothing.
            err = ApplyMatrixToSegment(scale, m, x, &mb.next, &mb.nx) == lc::kNoErr
                      ? lc::kNoErr
                      : kXformOutOfRange;
        }
        // The polygon's next still has its old bounds here, so its target rectangle is checked
        // instead.
        if (err == lc::kNoErr && !FitsPasteboard(mb.polygon ? mb.to : mb.next.bounds, limits))
            err = kXformOutOfRange;
        if (err != lc::kNoErr) {
            // The failing member is added first, so that dropCopies also finds a wrap list made
            // for it.
            members.push_back(mb);
            dropCopies();
            return err;
        }
        members.push_back(mb);
    }
    for (Member& mb : members) {
        if (mb.polygon) {
            if (lc::ErrCode err = ResizePolygonBase(&mb.next, &mb.to); err != lc::kNoErr)
                return err;
            // The transform record must follow the polygon's new bounds before both are written
            // together.
            mb.nx.baseRect = mb.next.bounds;
            mb.nx.refPoint = ShortPoint(mb.next.bounds.left, mb.next.bounds.top);
        }
        if (lc::ErrCode err = WriteSegGeometry(list, mb.index, mb.next, mb.nx, true);
            err != lc::kNoErr)
            return err;
        // Follows the member's own write and uses the same matrix, so that a frame's content keeps
        // its place in the frame.
        if (lc::ErrCode err = CarryChangeToFrameContent(list, mb.index, scale); err != lc::kNoErr)
            return err;
    }
    // The group's own record takes the new rectangle; its end record follows its members.
    auto* own = reinterpret_cast<SEGMENT*>(FSLockElement(list, index, 0));
    if (!own)
        return lc::Fail(lc::kErrLockFailed);
    own->bounds = newRect;
    // The result is kept and not returned at once, because the element has to be released even
    // when marking fails. If both fail, the marking error is returned.
    const lc::ErrCode marked = FSMarkModified(FSGetListCurrentBlock(list));
    if (lc::ErrCode err = FSReleaseElement(list); err != lc::kNoErr || marked != lc::kNoErr)
        return marked != lc::kNoErr ? marked : err;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (lc::ErrCode err = UpdateGroupBounds(&ctx, 0, nullptr); err != lc::kNoErr)
        return err;
    // Comes last, when the members and the group's bounds have their final places.
    return RecomputePageTextWrap();
}

ShortRect ConstrainGroupAspect(ShortPoint anchor, ShortPoint* handle, std::int16_t ref,
                               double aspect, const ShortRect& limits)
{
    if (!handle)
        return ShortRect(anchor, anchor);
    ShortPoint p = *handle;
    const auto span = [](ShortPoint a, ShortPoint b) {
        return ShortRect(std::min(a.h, b.h), std::min(a.v, b.v), std::max(a.h, b.h),
                         std::max(a.v, b.v));
    };
    // Without a usable aspect, or for the centre handle, the plain rectangle between anchor and
    // handle is returned and *handle stays as it was.
    if (aspect <= 0 || !IsHandleCode(ref) || ref == kHandleCentre)
        return span(anchor, p);
    const auto clampX = [&](std::int64_t v) {
        return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, limits.left, limits.right));
    };
    const auto clampY = [&](std::int64_t v) {
        return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, limits.top, limits.bottom));
    };
    const bool movesX = HandleMovesLeft(ref) || HandleMovesRight(ref);
    const bool movesY = HandleMovesTop(ref) || HandleMovesBottom(ref);
    // A corner keeps its height and derives its width: with aspect 0.5, anchor (0, 0) and handle
    // (300, 100), x becomes 100 / 0.5 = 200.
    if (movesX && movesY) {
        p = ShortPoint(clampX(p.h), clampY(p.v));
        // The sign keeps the rectangle on the side of the anchor where the pointer is; when the
        // two are level, the handle's own side decides.
        const int sx = p.h < anchor.h || (p.h == anchor.h && HandleMovesLeft(ref)) ? -1 : 1;
        const int sy = p.v < anchor.v || (p.v == anchor.v && HandleMovesTop(ref)) ? -1 : 1;
        const std::int64_t x = anchor.h + sx * static_cast<std::int64_t>(
                                                  std::abs(p.v - anchor.v) / aspect);
        if (x >= limits.left && x <= limits.right) {
            p.h = static_cast<std::int16_t>(x);
        } else {
            // The width that fits now sets the height: if the right limit in that example is 150,
            // the corner becomes (150, 75).
            p.h = clampX(x);
            p.v = clampY(anchor.v + sy * static_cast<std::int64_t>(
                                             std::abs(p.h - anchor.h) * aspect));
        }
        *handle = p;
        return span(anchor, p);
    }
    // A side: the dragged size gives the other, centred on the anchor's centre line.
    ShortRect r{};
    // A side dragged to a width of 300 with aspect 0.5 gives a height of 150, 75 on each side of
    // the anchor. Only the dragged coordinate of the handle changes.
    if (movesX) {
        p.h = clampX(p.h);
        const std::int64_t half =
            static_cast<std::int64_t>(std::abs(p.h - anchor.h) * aspect) / 2;
        r = span(ShortPoint(anchor.h, clampY(anchor.v - half)),
                 ShortPoint(p.h, clampY(anchor.v + half)));
    } else {
        p.v = clampY(p.v);
        const std::int64_t half =
            static_cast<std::int64_t>(std::abs(p.v - anchor.v) / aspect) / 2;
        r = span(ShortPoint(clampX(anchor.h - half), anchor.v),
                 ShortPoint(clampX(anchor.h + half), p.v));
    }
    *handle = p;
    return r;
}

void TrackHandleDrag(LayoutEvent* event, std::int16_t* state)
{
    if (!event || !state)
        return;
    HandleTrack t;
    if (!BeginTrack(event, HandleCodeOfPart(event->part), &t) || !IsHandleCode(t.ref))
        return;
    RunTrack(&t, &PlainStep);
    TransformOptions options;
    options.keepProportions = (t.buttons & (kDragShift | kDragMiddle)) != 0;
    const std::uint8_t kind = GetSegKind(t.rec);
    // Ctrl counts only for kSegKindImage and the kind numbered next after it.
    options.printerFit =
        (t.buttons & kDragCtrl) != 0 && (kind == kSegKindImage || kind == kSegKindImage + 1);
    ApplyHandleResize(t, state, options);
}

void StartTextBlockResize(LayoutEvent* event, std::int16_t* state)
{
    if (!event || !state)
        return;
    const std::int16_t part = static_cast<std::int16_t>(event->part);
    HandleTrack t;
    const std::int16_t ref = TextBlockHandleRef(part);
    // The part is tested first, so that BeginTrack never gets -1 as a handle.
    if (ref < 0 || !BeginTrack(event, ref, &t) || GetSegKind(t.rec) != kSegKindText)
        return;
    // RunTrack passes its step nothing but the track, so TextBlockStep reads the part from this
    // variable, which must be set before the drag starts.
    g_textPart = part;
    RunTrack(&t, &TextBlockStep);
    ApplyHandleResize(t, state, TransformOptions{});
}

void TrackGroupResize(LayoutEvent* event, std::int16_t* state)
{
    if (!event || !state)
        return;
    HandleTrack t;
    if (!BeginTrack(event, HandleCodeOfPart(event->part), &t) || !IsHandleCode(t.ref) ||
        GetSegKind(t.rec) != kSegKindGroup)
        return;
    RunTrack(&t, &GroupStep);
    // Tested before the undo is touched, so a click on a handle leaves no undo entry.
    if (t.shown == t.frame)
        return;
    // The page before is a selection checkpoint, which the undo returns to.
    lc::IgnoreCode(CommitUndo(nullptr), "committing cannot fail");
    if (CheckpointSelection() != lc::kNoErr)
        return;  // without its undo the resize is not made
    const HSTORELIST page = CurrentPub().pageObjects;
    // The group is looked up again by its key instead of trusting the index from the press.
    // Without a page list the index is -1, which ResizeGroupTo refuses.
    const std::int32_t index = page == 0 ? -1 : FSIndexOfId(page, t.rec.key);
    const lc::ErrCode err = ResizeGroupTo(page, index, t.shown, t.ref);
    if (err == kXformOutOfRange || err == kXformTooSmall) {
        // A size a member cannot take changed nothing.
        lc::IgnoreCode(ClearCheckpointMarks(), "nothing was changed since the checkpoint");
        return;
    }
    if (err != lc::kNoErr) {
        // A store error part way: the page goes back to the checkpoint whole.
        RestoreSelectionCheckpoint(state);
        return;
    }
    // Reached only when the whole group was written, so the checkpoint becomes the undo of a
    // finished resize.
    RecordCheckpointUndo(*state, kUndoStringGroupResize);
}
