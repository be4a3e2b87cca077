/*
 * Supplies the shared groundwork for frame code: reading and locking records by key, choosing the
 * content list, collecting page objects and converting between a frame's space and the page.
 * Records are found by key through the list's index, and a pointer to one may be used only while
 * its lock is held, so ReadByKey hands out a copy instead. GetPlacedSpace must succeed before
 * SpaceToPage or PageToSpace is used, as both rely on the reference point and matrices it fills
 * in. OffsetSegOnPage moves whichever data holds an object's position and then its bounds, so that
 * the two stay in step.
 */
#include "store/FrameInternal.h"

#include "store/FrameContent.h"
#include "store/FrameOptions.h"
#include "store/PointLists.h"
#include "store/Predicates.h"
#include "store/PubContext.h"
#include "store/services/EditServices.h"

#include "foundation/FixedPoint.h"
#include "foundation/ItemTransform.h"

#include <cstring>

namespace frameinternal {

// The result may point to the caller's `local`, so it must not be kept beyond that variable's
// life.
PUBCONTEXT* ContextOr(PUBCONTEXT* ctx, PUBCONTEXT* local)
{
    if (ctx)
        return ctx;
    *local = PUBCONTEXT{};
    GetPubContext(local);
    return local;
}

// A null answer for key -1, list 0 or an unknown key means no lock was taken, so callers unlock
// only after a non-null one.
SEGMENT* LockByKey(HSTORELIST list, std::int32_t key)
{
    if (list == 0 || key == -1)
        return nullptr;
    const std::int32_t index = FSIndexOfId(list, key);
    if (index < 0)
        return nullptr;
    return reinterpret_cast<SEGMENT*>(FSLockElement(list, index, 0));
}

bool ReadByKey(HSTORELIST list, std::int32_t key, SEGMENT* out)
{
    SEGMENT* seg = LockByKey(list, key);
    if (!seg)
        return false;
    // The copy is made before the unlock, while the pointer is still good. On failure `out` is
    // left as it was.
    std::memcpy(out, seg, sizeof *out);
    lc::IgnoreCode(UnlockListRecord(list), "the lock taken just above");
    return true;
}

void ElementLock::Release()
{
    if (m_seg)
        lc::IgnoreCode(UnlockListRecord(m_list), "the lock this scope holds");
    // Clearing the pointer makes a second Release do nothing, so the lock is given back once.
    m_seg = nullptr;
}

OwnHandle::OwnHandle(HSTORE store, HSTORELIST list)
{
    const StoreListFields* fields = FSGetListFields(list);
    if (!fields) {
        m_error = lc::Fail(lc::kErrBadHandle);
        return;
    }
    // The list is opened again by its id, which gives this scope a handle of its own to close,
    // apart from the caller's.
    m_error = FSOpenList(store, fields->listId, 1, &m_list);
    if (m_error != lc::kNoErr)
        m_list = 0;
}

OwnHandle::~OwnHandle()
{
    if (m_list != 0)
        lc::IgnoreCode(FSCloseList(m_list), "a handle of this scope; its changes are marked");
}

// The frame's clipboard flag decides which list its content key belongs to; the same key looked up
// in the other list could miss or find another record. `*list` is not written when the edit
// services are missing.
lc::ErrCode GetContentListOf(const SEGMENT& frame, const PUBCONTEXT& ctx, HSTORELIST* list)
{
    if ((frame.frameFlags & kFrameOnClipboard) == 0) {
        *list = ctx.frameContents;
        return lc::kNoErr;
    }
    const EditServices* edit = nullptr;
    if (lc::ErrCode err = GetServices(&edit); err != lc::kNoErr)
        return err;
    *list = edit->clipboardContentList();
    return lc::kNoErr;
}

// A key that is not on the page still gives a reference, holding the negative index of the failed
// search.
SEGREF RefOnPage(const PUBCONTEXT& ctx, std::int32_t key)
{
    SEGREF ref = kClearedSegRef;
    ref.pos.listId = FSGetListId(ctx.pageObjects);
    ref.pos.index = FSIndexOfId(ctx.pageObjects, key);
    ref.pos.state = kIterObject;
    ref.key = key;
    return ref;
}

lc::ErrCode RefitFrameByKey(PUBCONTEXT* ctx, std::int32_t key)
{
    SEGMENT* frame = LockByKey(ctx->pageObjects, key);
    if (!frame)
        return lc::Fail(lc::kErrRefused);
    lc::ErrCode err = RefitFrameContent(&frame, nullptr, ctx, 0);
    if (err == lc::kNoErr) {
        // The key is looked up again because the refit may have changed the list; only a frame
        // that is still there marks it dirty.
        if (LockByKey(ctx->pageObjects, key))
            err = MarkListDirty(ctx->pageObjects);
        else
            err = lc::Fail(lc::kErrRefused);
    }
    lc::IgnoreCode(UnlockListRecord(ctx->pageObjects), "the frame locked for the refit");
    return err;
}

bool IsFrameShapeKind(std::uint8_t kind)
{
    return kind == kSegKindBox || kind == kSegKindEllipse || kind == kSegKindPolygon;
}

// Tests the key alone and does not look the record up, so reading the content can still fail
// afterwards.
bool HasFrameContent(const SEGMENT& seg)
{
    return IsFrameShapeKind(GetSegKind(seg)) && (seg.frameFlags & kFrameIsFrame) != 0 &&
           seg.contentKey != -1;
}

std::uint16_t FrameTestBits(const SEGMENT& frame)
{
    // The exported predicate reads a copy: it answers a group member's stored bit as the
    // frame's own.
    SEGMENT copy;
    std::memcpy(&copy, &frame, sizeof copy);
    std::uint16_t bits = 0;
    if (IsSegOnPasteBdInPlace(&copy) != 0)
        bits |= kFrameOnPasteboard;
    if (IsSegOnLeftPage(&copy))
        bits |= kFrameLeftPage;
    return bits;
}

void TakeFrameTestBits(SEGMENT* content, const SEGMENT& frame)
{
    constexpr std::uint16_t kBoth = kFrameOnPasteboard | kFrameLeftPage;
    // Both bits are cleared before the frame's are put in, so a bit the frame lacks goes away too:
    // content with both bits in a frame with only kFrameLeftPage keeps just that one. Its other
    // flags are untouched.
    content->frameFlags =
        static_cast<std::uint16_t>((content->frameFlags & ~kBoth) | FrameTestBits(frame));
}

lc::ErrCode CollectPageObjects(PUBCONTEXT* ctx, bool (*accept)(const SEGMENT&), bool backwards,
                               std::vector<SEGMENT>* out)
{
    out->clear();
    SEGITER it;
    const std::int32_t start = backwards ? -2 : 0;
    const std::int32_t step = backwards ? -1 : 1;
    for (SEGMENT* seg = FirstSegment(&it, ctx, kWalkObjects | kWalkReadOnly, start, step); seg;
         seg = NextSegment(&it, step)) {
        // Inline objects and frame contents are passed over before `accept` is asked, so the
        // callback sees neither.
        if ((it.state & (kIterInline | kIterContent)) != 0 || !accept(*seg))
            continue;
        SEGMENT copy;
        std::memcpy(&copy, seg, sizeof copy);
        out->push_back(copy);
    }
    EndSegIter(&it);
    // The walk gives null at its end and on an error alike; this code tells them apart. After an
    // error `out` may hold part of the objects.
    return it.error;
}

bool IsSelectedFrame(const SEGMENT& seg)
{
    return IsFrameShapeKind(GetSegKind(seg)) && (seg.frameFlags & kFrameIsFrame) != 0 &&
           (seg.flags & kSegDeleted) == 0 && IsSegmentSelected(seg);
}

// ---- A frame's space ------------------------------------------------------------------------

lc::ErrCode GetPlacedSpace(const SegXformContext& xctx, const SEGMENT& seg, PlacedSpace* out)
{
    ShortRect rect;
    if (lc::ErrCode err = GetSegPlacedBaseBounds(xctx, &seg, &rect); err != lc::kNoErr)
        return err;
    out->rect = rect;
    // The top left corner is the fixed point of the turn: SpaceToPage and PageToSpace both leave
    // it where it is.
    out->ref = ShortPoint(rect.left, rect.top);
    out->turned = SegHasXform(seg);
    InitFixMatrix(out->linear);
    InitFixMatrix(out->inverse);
    if (out->turned) {
        // On a failure here the rectangle is already written but the matrices are not complete, so
        // `out` counts only after kNoErr.
        if (lc::ErrCode err = BuildSegLinearMatrix(xctx, &seg, kRealOne, kRealOne, &out->linear);
            err != lc::kNoErr)
            return err;
        out->inverse = out->linear;
        InvertFixMatrix(out->inverse);
    }
    return lc::kNoErr;
}

ShortPoint MapVector(const FIXMATRIX& m, ShortPoint v)
{
    FIXMATRIX linear = m;
    // The translation is dropped because `v` is a difference between two points, which may be
    // turned but not shifted.
    linear.tx = 0;
    linear.ty = 0;
    XformShortPoint(v, linear);
    return v;
}

ShortPoint SpaceToPage(const PlacedSpace& space, ShortPoint q)
{
    if (!space.turned)
        return q;
    // With a reference of (100, 100) and a matrix that maps (h, v) to (-v, h), the point (150,
    // 100) becomes the vector (50, 0), then (0, 50), and lands at (100, 150).
    return Plus(space.ref, MapVector(space.linear, Minus(q, space.ref)));
}

ShortPoint PageToSpace(const PlacedSpace& space, ShortPoint p)
{
    if (!space.turned)
        return p;
    // The inverse path takes (100, 150) from that example back to (150, 100). Results are whole
    // units, so at other angles a round trip need not return exactly.
    return Plus(space.ref, MapVector(space.inverse, Minus(p, space.ref)));
}

lc::ErrCode GetPlacedTopLeft(const SegXformContext& xctx, const SEGMENT& seg, ShortPoint* out)
{
    ShortRect rect;
    if (lc::ErrCode err = GetSegPlacedBaseBounds(xctx, &seg, &rect); err != lc::kNoErr)
        return err;
    *out = ShortPoint(rect.left, rect.top);
    return lc::kNoErr;
}

lc::ErrCode OffsetSegOnPage(const SegXformContext& xctx, SEGMENT* seg, ShortPoint delta)
{
    if (delta.h == 0 && delta.v == 0)
        return lc::kNoErr;
    // The position lives in one of several places: the reference point of a stored transform, the
    // implicit rectangle and point in the record, or the point list of a polygon without a
    // transform. A polygon with a stored transform moves by its reference point, so its points
    // must not be shifted as well.
    if (HasStoredTransform(*seg)) {
        SEGXFORM x;
        if (lc::ErrCode err = GetSegXform(xctx, &x, seg); err != lc::kNoErr)
            return err;
        x.refPoint = Plus(x.refPoint, delta);
        if (lc::ErrCode err = SetSegXform(xctx, &x, seg); err != lc::kNoErr)
            return err;
    } else if (seg->transformRef == kImplicitTransform) {
        ShortRect base = seg->text.implicitRect;
        OffsetRect16(&base, delta);
        seg->text.implicitRect = base;
        seg->text.implicitPoint = Plus(seg->text.implicitPoint, delta);
    } else if (GetSegKind(*seg) == kSegKindPolygon) {
        DMATRIX identity;
        InitDMatrix(identity);
        if (lc::ErrCode err = TransformPointList(xctx.store, seg, &identity, &delta, false);
            err != lc::kNoErr)
            return err;
    }
    // The steps that can fail are done by now, so an error leaves the line's ends and the bounds
    // unchanged.
    if (GetSegKind(*seg) == kSegKindLine) {
        seg->line.start = Plus(seg->line.start, delta);
        seg->line.end = Plus(seg->line.end, delta);
    }
    ShortRect bounds = seg->bounds;
    OffsetRect16(&bounds, delta);
    seg->bounds = bounds;
    return lc::kNoErr;
}

ShortRect FrameInterior(const SEGMENT& frame, const ShortRect& placed, bool withEdge)
{
    std::int32_t edge = 0;
    if (withEdge) {
        // Bytes 34-37 hold the weight in boxes, ellipses and polygons alike.
        const std::uint32_t weight = frame.box.strokeWeight;
        // Rounds to the nearest 64th part: a weight of 640 gives 672 >> 6 = 10 and 96 gives 2,
        // while 63 or less, even 0, counts as 1.
        edge = weight > 63 ? static_cast<std::int32_t>((weight + 32) >> 6) : 1;
    }
    std::int16_t insets[4];
    GetFrameInsets(&frame, insets);
    // Shapes other than a square-cornered box use the top inset on all four sides, as
    // TextFrameTooSmall does.
    if (!IsSquareBox(&frame))
        insets[0] = insets[2] = insets[3] = insets[1];
    // With insets wider than the rectangle the edges cross and are returned so: 100 to 200 with 60
    // on each side gives left 160 and right 140.
    ShortRect r = placed;
    r.left = Coord(r.left + edge + insets[0]);
    r.top = Coord(r.top + edge + insets[1]);
    r.right = Coord(r.right - edge - insets[2]);
    r.bottom = Coord(r.bottom - edge - insets[3]);
    return r;
}

}   // namespace frameinternal
