#include "store/FrameRefit.h"

#include "store/FrameContent.h"
#include "store/FrameFitting.h"
#include "store/FrameInternal.h"
#include "store/FrameOptions.h"
#include "store/PointLists.h"
#include "store/PubContext.h"
#include "store/SegXformStore.h"
#include "store/Segment.h"
#include "store/SegmentAccess.h"
#include "store/Threads.h"
#include "store/services/ComposeServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/ShellServices.h"
#include "store/services/ToolsServices.h"

#include "foundation/ItemTransform.h"
#include "foundation/Matrix.h"

#include <cstring>
#include <vector>

using frameinternal::Coord;
using frameinternal::ElementLock;
using frameinternal::Minus;
using frameinternal::OwnHandle;
using frameinternal::PlacedSpace;

namespace {

constexpr std::int32_t kFullTurn = 360000;
constexpr std::int32_t kQuarterTurn = 90000;

// An angle in thousandths of a degree brought into 0 .. 359999.
std::int32_t WithinTurn(std::int32_t angle)
{
    angle %= kFullTurn;
    return angle < 0 ? angle + kFullTurn : angle;
}

// The page bounds of x's base rectangle placed and turned by x; false when a corner leaves the
// page space.
bool TurnedBounds(const SEGXFORM& x, ShortRect* out)
{
    DMATRIX m;
    BuildSegDMatrix(x, m);
    Quad quad;
    if (!XformRectToQuadD(x.baseRect, quad, m))
        return false;
    QuadToBounds(quad, *out);
    return true;
}

ShortPoint CentreOf(const ShortRect& r)
{
    return ShortPoint(Coord(r.left + (r.right - r.left) / 2),
                      Coord(r.top + (r.bottom - r.top) / 2));
}

// A rectangle whose right or bottom passed its left or top (a frame too small for its insets)
// shrinks to nothing at its left and top.
ShortRect NotInverted(ShortRect r)
{
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

// Gives the text block `rect` of the frame's space as its base rectangle: its bounds, or,
// through its transform, the transform's base rectangle and reference point with the bounds
// that follow. kAlertTextNotMapped when the turned rectangle leaves the page space.
lc::ErrCode PlaceTextBounds(const SegXformContext& xctx, SEGMENT* text, const PlacedSpace& space,
                            const ShortRect& rect)
{
    if (!SegHasXform(*text)) {
        if (!space.turned) {
            text->bounds = rect;
            return lc::kNoErr;
        }
        // A block that does not turn with its frame covers the turned rectangle.
        ShortRect bounds(frameinternal::SpaceToPage(space, ShortPoint(rect.left, rect.top)));
        bounds += frameinternal::SpaceToPage(space, ShortPoint(rect.right, rect.top));
        bounds += frameinternal::SpaceToPage(space, ShortPoint(rect.right, rect.bottom));
        bounds += frameinternal::SpaceToPage(space, ShortPoint(rect.left, rect.bottom));
        text->bounds = bounds;
        return lc::kNoErr;
    }
    SEGXFORM x;
    if (lc::ErrCode err = GetSegXform(xctx, &x, text); err != lc::kNoErr)
        return err;
    ShortRect base = rect;
    (void)CenterRectOnOrigin(base);
    x.baseRect = base;
    x.refPoint = frameinternal::SpaceToPage(space, ShortPoint(rect.left, rect.top));
    ShortRect bounds;
    if (!TurnedBounds(x, &bounds))
        return lc::Fail(kAlertTextNotMapped);
    if (lc::ErrCode err = SetSegXform(xctx, &x, text); err != lc::kNoErr)
        return err;
    text->bounds = bounds;
    return lc::kNoErr;
}

lc::ErrCode DropFrameShapeList(HSTORE store, SEGMENT* text)
{
    std::int16_t id = text->text.frameShapeListId;
    if (lc::ErrCode err = DeleteListById(store, &id); err != lc::kNoErr)
        return err;
    text->text.frameShapeListId = -1;
    return lc::kNoErr;
}

// The interior outline of the frame in its own space, from the tools; *count 0 when the tools
// give none.
lc::ErrCode GetInteriorOutline(const ToolsServices& tools, const SEGMENT& frame,
                               const PlacedSpace& space, std::vector<ShortPoint>* points,
                               std::int32_t* count)
{
    SEGMENT shape;
    std::memcpy(&shape, &frame, sizeof shape);
    if (space.turned) {
        // The outline is wanted before the frame's turn: the frame as it stands untransformed.
        shape.bounds = space.rect;
        shape.transformRef = kNoTransform;
    }
    points->assign(kMaxFrameShapePoints, ShortPoint(0, 0));
    *count = 0;
    if (lc::ErrCode err =
            tools.frameInteriorOutline(&shape, points->data(), kMaxFrameShapePoints, count);
        err != lc::kNoErr)
        return err;
    if (*count > kMaxFrameShapePoints)
        *count = kMaxFrameShapePoints;
    if (*count < 0)
        *count = 0;
    return lc::kNoErr;
}

// The bounds of the outline of `frame` with every inset set to `inset`; false when the tools
// give none.
bool OutlineBoundsWithInset(const ToolsServices& tools, const SEGMENT& frame, std::int16_t inset,
                            ShortRect* out)
{
    SEGMENT shape;
    std::memcpy(&shape, &frame, sizeof shape);
    const std::int16_t insets[4] = {inset, inset, inset, inset};
    const std::size_t at = kSegKindPartOffset + offsetof(SegPolygonPart, insets);
    std::memcpy(reinterpret_cast<std::uint8_t*>(&shape) + at, insets, sizeof insets);
    std::vector<ShortPoint> points(kMaxFrameShapePoints, ShortPoint(0, 0));
    std::int32_t count = 0;
    if (tools.frameInteriorOutline(&shape, points.data(), kMaxFrameShapePoints, &count) !=
            lc::kNoErr ||
        count < 1)
        return false;
    return PointArrayBounds(points.data(),
                            count < kMaxFrameShapePoints ? count : kMaxFrameShapePoints,
                            out) == lc::kNoErr;
}

// Marks the content's list changed. A content the caller holds may be locked through another
// handle of the list: its block is the caller's to mark (the store finds the change when that
// handle is flushed or closed), only the list's changed bit is set here.
lc::ErrCode MarkContentChanged(HSTORELIST list, bool callerHolds)
{
    if (!callerHolds)
        return MarkListDirty(list);
    FSSetListChanged(list);
    return lc::kNoErr;
}

// Refitting a text content: its counterpart, its shape or its counterpart's bounds, its
// place, the frame's tests; the content list is marked changed.
lc::ErrCode RefitTextContent(SEGMENT** frame, SEGMENT** content, SEGMENT* text, ElementLock* lock,
                             PUBCONTEXT* ctx, HSTORELIST list, std::int16_t flag)
{
    const std::int32_t frameKey = (*frame)->key;
    const std::int32_t contentKey = (*frame)->contentKey;
    const HSTORELIST page = ctx->pageObjects;
    const std::uint32_t pageCount = FSGetListElementCount(page);
    // Whether the content is locked through `list` (rather than a handle of the caller's).
    bool inList = !(content && *content);
    // A counterpart created in the page list moves the list's records: the frame is found again.
    auto frameAgain = [&] {
        if (FSGetListElementCount(page) != pageCount)
            if (SEGMENT* again = frameinternal::LockByKey(page, frameKey))
                *frame = again;
    };

    // List ids start at 1: a link of 0, like -1, names no counterpart.
    if (text->text.counterpartListId == -1 || text->text.counterpartListId == 0) {
        if (lc::ErrCode err = CreateSegCounterpart(text, ctx); err != lc::kNoErr)
            return err;
        frameAgain();
    }
    if (((*frame)->frameFlags & kFrameRefit) != 0) {
        SEGMENT frameCopy;
        std::memcpy(&frameCopy, *frame, sizeof frameCopy);
        // The reshape locks the content itself.
        lock->Release();
        if (lc::ErrCode err = ReshapeTextContent(&frameCopy, ctx, flag != 0); err != lc::kNoErr)
            return err;
        text = frameinternal::LockByKey(list, contentKey);
        if (!text)
            return lc::Fail(lc::kErrRefused);
        if (content && *content)
            *content = text;   // the caller's lock, taken again
        else
            lock->Hold(text);
        inList = true;
    } else {
        OwnHandle own(ctx->store, page);
        if (own.Error() != lc::kNoErr)
            return own.Error();
        if (SEGMENT* counterpart = LockSegCounterpart(text, own.Get())) {
            text->bounds = counterpart->bounds;
            lc::IgnoreCode(UnlockListRecord(own.Get()), "the lock taken just above");
        }
    }
    frameAgain();
    (*frame)->frameFlags = static_cast<std::uint16_t>((*frame)->frameFlags & ~kFrameRefit);
    if (lc::ErrCode err = AlignFrameContent(text, *frame); err != lc::kNoErr)
        return err;
    frameinternal::TakeFrameTestBits(text, **frame);
    {
        OwnHandle own(ctx->store, page);
        if (own.Error() != lc::kNoErr)
            return own.Error();
        if (lc::ErrCode err = SyncSegCounterpart(text, own.Get(), false); err != lc::kNoErr)
            return err;
    }
    frameAgain();
    return MarkContentChanged(list, !inList);
}

// Refitting any other content: the fitting option, then its place.
lc::ErrCode RefitOtherContent(SEGMENT* frame, SEGMENT* content, HSTORELIST list, bool callerHolds)
{
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    const PaletteServices* palettes = nullptr;
    if (lc::ErrCode err = GetServices(&palettes); err != lc::kNoErr)
        return err;
    bool resized = false;
    if (lc::ErrCode err = FitContentToFrame(frame, content, &resized); err != lc::kNoErr)
        return err;
    if (resized) {
        tools->invalSegment(frame);
        palettes->refreshControlPalette();
    }
    if (lc::ErrCode err = AlignFrameContent(content, frame); err != lc::kNoErr)
        return err;
    return MarkContentChanged(list, callerHolds);
}

}   // namespace

// ---- Turning a frame ------------------------------------------------------------------------

lc::ErrCode TurnFrameForVertical(SEGMENT* frame, std::int32_t angle)
{
    if (!frame || !frameinternal::IsFrameShapeKind(GetSegKind(*frame)))
        return lc::Fail(lc::kErrRefused);
    // A polygon's points would have to turn back against its transform to keep its outline.
    if (GetSegKind(*frame) == kSegKindPolygon)
        return lc::Fail(lc::kErrRefused);
    const SegXformContext xctx = GetCurrentSegXformContext();
    SEGXFORM x;
    if (lc::ErrCode err = BuildSegXform(xctx, frame, &x); err != lc::kNoErr)
        return err;

    SEGXFORM turned = x;
    turned.rotation = WithinTurn(x.rotation + angle);
    // A quarter turn swaps the sides of the base rectangle, so that the frame keeps its place
    // on the page and only its content's direction turns.
    if (angle % kQuarterTurn == 0 && (angle / kQuarterTurn) % 2 != 0) {
        turned.baseRect = TurnedBaseRect(x.baseRect);
    } else {
        ShortRect base = x.baseRect;
        (void)CenterRectOnOrigin(base);
        turned.baseRect = base;
    }
    turned.refPoint = ShortPoint(0, 0);
    ShortRect atOrigin;
    if (!TurnedBounds(turned, &atOrigin))
        return lc::Fail(lc::kErrRefused);
    const ShortPoint want = CentreOf(frame->bounds);
    turned.refPoint = Minus(want, CentreOf(atOrigin));
    ShortRect bounds;
    if (!TurnedBounds(turned, &bounds))
        return lc::Fail(lc::kErrRefused);

    lc::ErrCode err = lc::kNoErr;
    if (IsIdentityXform(turned))
        err = SegHasXform(*frame) ? RemoveSegXform(xctx, frame, 0) : lc::kNoErr;
    else if (SegHasXform(*frame))
        err = SetSegXform(xctx, &turned, frame);
    else
        err = CreateSegXformRecord(xctx, &turned, frame);
    if (err != lc::kNoErr)
        return err;
    frame->bounds = bounds;
    return lc::kNoErr;
}

// ---- Placing a content ---------------------------------------------------------------------

lc::ErrCode MoveContentTo(const SEGMENT* frame, SEGMENT* content, ShortPoint point)
{
    if (!frame || !content)
        return lc::Fail(lc::kErrRefused);
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    const SegXformContext xctx = GetCurrentSegXformContext();
    PlacedSpace space;
    if (lc::ErrCode err = frameinternal::GetPlacedSpace(xctx, *frame, &space); err != lc::kNoErr)
        return err;
    ShortPoint corner;
    if (lc::ErrCode err = frameinternal::GetPlacedTopLeft(xctx, *content, &corner);
        err != lc::kNoErr)
        return err;
    const ShortPoint delta = Minus(frameinternal::SpaceToPage(space, point), corner);
    std::int32_t move[2] = {delta.h, delta.v};
    tools->limitMoveToPasteboard(content, move);
    return frameinternal::OffsetSegOnPage(xctx, content,
                                          ShortPoint(Coord(move[0]), Coord(move[1])));
}

lc::ErrCode AlignFrameContent(SEGMENT* content, SEGMENT* frame)
{
    if (!content || !frame)
        return lc::Fail(lc::kErrRefused);
    if (GetSegKind(*content) == kSegKindText)
        return AlignTextInFrame(content, frame);
    ShortPoint target;
    if (lc::ErrCode err = ContentTargetPos(frame, content, nullptr, &target); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = MoveContentTo(frame, content, target); err != lc::kNoErr)
        return err;
    // The offset the content now stands at, which alignment 3 keeps.
    const SegXformContext xctx = GetCurrentSegXformContext();
    PlacedSpace space;
    if (lc::ErrCode err = frameinternal::GetPlacedSpace(xctx, *frame, &space); err != lc::kNoErr)
        return err;
    ShortPoint corner;
    if (lc::ErrCode err = frameinternal::GetPlacedTopLeft(xctx, *content, &corner);
        err != lc::kNoErr)
        return err;
    SetFrameContentOffset(frame, Minus(frameinternal::PageToSpace(space, corner), space.ref));
    return lc::kNoErr;
}

lc::ErrCode RefitFrameContent(SEGMENT** frame, SEGMENT** content, PUBCONTEXT* ctx,
                              std::int16_t flag)
{
    if (!frame || !IsFrame(*frame))
        return lc::Fail(lc::kErrRefused);
    if ((*frame)->contentKey == -1)
        return lc::kNoErr;
    PUBCONTEXT local{};
    ctx = frameinternal::ContextOr(ctx, &local);
    HSTORELIST list = 0;
    if (lc::ErrCode err = frameinternal::GetContentListOf(**frame, *ctx, &list); err != lc::kNoErr)
        return err;
    const bool callerHolds = content && *content;
    ElementLock lock(list, callerHolds ? nullptr : LockFrameContent(*frame, list));
    SEGMENT* held = callerHolds ? *content : lock.Get();
    if (!held)
        return lc::Fail(lc::kErrRefused);
    if (GetSegKind(*held) == kSegKindText)
        return RefitTextContent(frame, content, held, &lock, ctx, list, flag);
    return RefitOtherContent(*frame, held, list, callerHolds);
}

// ---- Text in frames ---------------------------------------------------------------------

lc::ErrCode ReshapeTextContent(const SEGMENT* frame, PUBCONTEXT* ctx, bool flag)
{
    if (!IsFrame(frame) || frame->contentKey == -1)
        return lc::Fail(lc::kErrRefused);
    const ComposeServices* compose = nullptr;
    if (lc::ErrCode err = GetServices(&compose); err != lc::kNoErr)
        return err;
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;
    PUBCONTEXT local{};
    ctx = frameinternal::ContextOr(ctx, &local);
    // The frame may lie in a list whose records move below: work from a copy.
    SEGMENT frameCopy;
    std::memcpy(&frameCopy, frame, sizeof frameCopy);
    HSTORELIST list = 0;
    if (lc::ErrCode err = frameinternal::GetContentListOf(frameCopy, *ctx, &list);
        err != lc::kNoErr)
        return err;
    ElementLock lock(list, LockFrameContent(&frameCopy, list));
    SEGMENT* text = lock.Get();
    if (!text || GetSegKind(*text) != kSegKindText)
        return lc::Fail(lc::kErrRefused);

    if (flag) {
        ShortRect r = text->bounds;
        r.bottom = r.top;
        text->bounds = r;
    }
    // The text turns as its frame does: a frame without a transform takes the text's away
    // (a frame turned back from vertical text must not leave its text turned).
    if (!SegHasXform(frameCopy) && SegHasXform(*text))
        if (lc::ErrCode err = RemoveSegXform(SegXformContextOf(*ctx), text, 0); err != lc::kNoErr)
            return err;
    if (lc::ErrCode err = GetSegBaseBoundsInto(&frameCopy, text); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = FitTextToFrameShape(text, &frameCopy, ctx); err != lc::kNoErr) {
        if (err == kAlertTextNotMapped) {
            shell->errorAlertWithReason(kAlertTextNotMapped, kAlertTextNotMappedReason);
        }
        return err;
    }
    {
        OwnHandle own(ctx->store, ctx->pageObjects);
        if (own.Error() != lc::kNoErr)
            return own.Error();
        if (lc::ErrCode err = SyncSegCounterpart(text, own.Get(), false); err != lc::kNoErr)
            return err;
    }
    const std::int32_t counterpartKey = text->text.counterpartKey;
    if (lc::ErrCode err = MarkListDirty(list); err != lc::kNoErr)
        return err;
    lock.Release();

    const std::int32_t index = FSIndexOfId(ctx->pageObjects, counterpartKey);
    if (index >= 0)
        if (lc::ErrCode err = compose->recomposeTextBlock(index, 0, 0); err != lc::kNoErr)
            return err;
    tools->recomputePageTextWrap();
    return lc::kNoErr;
}

lc::ErrCode FitTextToFrameShape(SEGMENT* text, const SEGMENT* frame, PUBCONTEXT* ctx)
{
    if (!text || GetSegKind(*text) != kSegKindText || !IsFrame(frame))
        return lc::Fail(lc::kErrRefused);
    PUBCONTEXT local{};
    ctx = frameinternal::ContextOr(ctx, &local);
    const SegXformContext xctx = SegXformContextOf(*ctx);
    PlacedSpace space;
    if (lc::ErrCode err = frameinternal::GetPlacedSpace(xctx, *frame, &space); err != lc::kNoErr)
        return err;

    std::vector<ShortPoint> points;
    std::int32_t count = 0;
    if (!IsSquareBox(frame) && ShapeNeedsOutline(frame)) {
        const ToolsServices* tools = nullptr;
        if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = GetInteriorOutline(*tools, *frame, space, &points, &count);
            err != lc::kNoErr)
            return err;
    }
    if (count < 1) {
        // A square-cornered box, or a shape whose interior rectangle is enough: no outline.
        const ShortRect interior =
            NotInverted(frameinternal::FrameInterior(*frame, space.rect, true));
        if (lc::ErrCode err = PlaceTextBounds(xctx, text, space, interior); err != lc::kNoErr)
            return err;
        return DropFrameShapeList(ctx->store, text);
    }

    ShortRect box;
    if (lc::ErrCode err = PointArrayBounds(points.data(), count, &box); err != lc::kNoErr)
        return err;
    if (SegHasXform(*text)) {
        // The outline is kept in the block's own space, whose corner is the block's reference
        // point rather than the frame's.
        const ShortPoint corner(box.left, box.top);
        const ShortPoint shift = Minus(frameinternal::SpaceToPage(space, corner), corner);
        for (std::int32_t i = 0; i < count; ++i)
            points[static_cast<std::size_t>(i)] =
                frameinternal::Plus(points[static_cast<std::size_t>(i)], shift);
    }
    SEGMENT placed;
    std::memcpy(&placed, text, sizeof placed);
    if (lc::ErrCode err = PlaceTextBounds(xctx, &placed, space, box); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = StoreFrameShapeList(&placed, frame, ctx->store, points.data(), count);
        err != lc::kNoErr)
        return err;
    std::memcpy(text, &placed, sizeof placed);
    return lc::kNoErr;
}

lc::ErrCode StoreFrameShapeList(SEGMENT* text, const SEGMENT* frame, HSTORE store,
                                const ShortPoint* points, std::int32_t count)
{
    if (!text || GetSegKind(*text) != kSegKindText || !IsFrame(frame) || !points || count < 1)
        return lc::Fail(lc::kErrRefused);
    std::int16_t id = -1;
    HSTORELIST list = 0;
    if (lc::ErrCode err = NewPointList(store, 1, &id, &list); err != lc::kNoErr)
        return err;
    lc::ErrCode err = FSInsertBytes(list, -2, static_cast<std::uint32_t>(count), 0, points);
    if (lc::ErrCode closed = CloseListHandle(&list); err == lc::kNoErr)
        err = closed;
    if (err != lc::kNoErr) {
        lc::IgnoreCode(DeleteListById(store, &id), "a list nothing names yet; the first code wins");
        return err;
    }
    std::int16_t old = text->text.frameShapeListId;
    text->text.frameShapeListId = id;
    // The old outline is named by nothing now; a failure to delete it leaves it unused.
    return DeleteListById(store, &old);
}

bool ShapeNeedsOutline(const SEGMENT* frame)
{
    if (!IsFrame(frame))
        return false;
    if (GetSegKind(*frame) != kSegKindPolygon || frame->polygon.outlineSelector == 0)
        return true;
    const ToolsServices* tools = nullptr;
    if (GetServices(&tools) != lc::kNoErr)
        return true;
    constexpr std::int16_t kProbe = 20;
    ShortRect outer;
    ShortRect inner;
    if (!OutlineBoundsWithInset(*tools, *frame, 0, &outer) ||
        !OutlineBoundsWithInset(*tools, *frame, kProbe, &inner)) {
        lc::IgnoreCode(lc::Fail(lc::kErrRefused), "recorded: the tools gave no outline");
        return true;
    }
    const bool keepsExtent = inner.left == outer.left + kProbe && inner.top == outer.top + kProbe &&
                             inner.right == outer.right - kProbe &&
                             inner.bottom == outer.bottom - kProbe;
    return !keepsExtent;
}
