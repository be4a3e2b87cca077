/*
 * Gives callers one vertex-by-index view of a wrap boundary, whether it is four standoffs kept in
 * the SEGMENT or a polygon kept in a point list. A walk starts with OpenWrapBoundaryPoints, hands
 * its list and last index to the point calls, and ends by closing the list when it is not 0.
 * Polygon points are stored relative to the bounds' (left, top), so reads add that corner and
 * writes subtract it. Rectangle edits change only the caller's SEGMENT, while polygon edits go
 * into the list itself.
 */
#include "tools/TextWrapBoundary.h"

#include "tools/Invalidate.h"
#include "tools/TextWrap.h"
#include "tools/ToolTransform.h"

#include "foundation/Matrix.h"
#include "platform/memory/Memory.h"
#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "store/SegXformStore.h"

#include <algorithm>
#include <cstring>

namespace {

// Both -1 and 0 stand for no list, so neither may reach FSOpenList.
bool HasList(std::int16_t id) { return id != -1 && id != 0; }

std::int16_t Neg(std::int16_t v) { return static_cast<std::int16_t>(-v); }

// Standoffs are measured from the untransformed rectangle. Without a transform that is simply the
// bounds; with one, the base rectangle has to be asked for through the transform context.
lc::ErrCode BaseRect(const SEGMENT& seg, ShortRect* out)
{
    *out = seg.bounds;
    if (!SegHasXform(seg))
        return lc::kNoErr;
    return GetSegBaseBounds(GetCurrentSegXformContext(), &seg, out);
}

// The standoff rectangle's vertex i (0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left).
ShortPoint RectVertex(const SEGMENT& seg, const ShortRect& base, std::int32_t i, std::int16_t dx,
                      std::int16_t dy)
{
    const std::int16_t* s = seg.wrapStandoffs;
    // Standoffs are outward distances in the order left, right, top, bottom, so left and top are
    // subtracted while right and bottom are added. With base.left 100, s[0] 12 and dx 0, vertices
    // 0 and 3 get x 88.
    const std::int16_t x = (i == 0 || i == 3) ? VMCoordSum(base.left, Neg(s[0]), Neg(dx))
                                              : VMCoordSum(base.right, s[1], Neg(dx));
    const std::int16_t y = (i == 0 || i == 1) ? VMCoordSum(base.top, Neg(s[2]), Neg(dy))
                                              : VMCoordSum(base.bottom, s[3], Neg(dy));
    return ShortPoint(x, y);
}

// Overwrites one element in place. Once the read has succeeded the element must be released, even
// when marking the block fails; the first error is the one answered.
lc::ErrCode WritePoint(HSTORELIST list, std::int32_t index, const ShortPoint& p)
{
    std::uint8_t* element = nullptr;
    if (lc::ErrCode err = FSReadElement(list, index, &element, nullptr); err != lc::kNoErr)
        return err;
    std::memcpy(element, &p, sizeof p);
    FSSetListChanged(list);
    lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(list));
    if (lc::ErrCode released = FSReleaseElement(list); err == lc::kNoErr)
        err = released;
    return err;
}

}  // namespace

lc::ErrCode OpenWrapBoundaryPoints(const SEGMENT* seg, HSTORE store, bool writable,
                                   HSTORELIST* list, std::int32_t* last)
{
    if (!seg || !list || !last)
        return lc::Fail(lc::kErrRefused);
    *list = 0;
    if (seg->wrapMode == kWrapModeRect) {
        *last = 3;
        return lc::kNoErr;
    }
    if (!HasList(seg->wrapListId))
        return lc::Fail(lc::kErrRefused);
    // Opened into a local, so *list stays 0 on a refusal and the caller has nothing to close.
    HSTORELIST opened = 0;
    if (lc::ErrCode err = FSOpenList(store, seg->wrapListId, writable ? 1 : 0, &opened);
        err != lc::kNoErr)
        return err;
    const std::int32_t n = static_cast<std::int32_t>(FSGetListElementCount(opened));
    if (FSGetListType(opened) != kPointRecordType || n < kMinWrapBoundaryPoints) {
        lc::IgnoreCode(CloseListHandle(&opened), "the refusal is what counts");
        return lc::Fail(lc::kErrRefused);
    }
    *list = opened;
    *last = n - 1;
    return lc::kNoErr;
}

lc::ErrCode GetWrapBoundaryPoint(HSTORE, const SEGMENT* seg, HSTORELIST list, std::int32_t last,
                                 std::int16_t dx, std::int16_t dy, std::int16_t step,
                                 std::int32_t* index, ShortPoint* out)
{
    if (!seg || !index || !out || last < 0)
        return lc::Fail(lc::kErrRefused);
    // The index is brought into 0..last before the step: 7 with last 3 and a forward step becomes
    // 3, then 0. The result is handed back through *index before the point is read, so it has
    // moved even if that read fails. A step of 0 reads the vertex itself.
    std::int32_t i = *index > last ? last : *index;
    if (i < 0)
        i = 0;
    if (step == kWrapStepForward)
        i = i >= last ? 0 : i + 1;
    else if (step == kWrapStepBack)
        i = i <= 0 ? last : i - 1;
    *index = i;
    if (seg->wrapMode == kWrapModeRect) {
        ShortRect base;
        if (lc::ErrCode err = BaseRect(*seg, &base); err != lc::kNoErr)
            return err;
        *out = RectVertex(*seg, base, i, dx, dy);
        return lc::kNoErr;
    }
    ShortPoint p;
    if (lc::ErrCode err = FSReadBytes(list, i, 1, &p); err != lc::kNoErr)
        return err;
    *out = ShortPoint(VMCoordSum(p.h, seg->bounds.left, Neg(dx)),
                      VMCoordSum(p.v, seg->bounds.top, Neg(dy)));
    return lc::kNoErr;
}

lc::ErrCode SetWrapBoundaryPoint(HSTORE, SEGMENT* seg, HSTORELIST list, std::int32_t index,
                                 const ShortPoint* p)
{
    if (!seg || !p)
        return lc::Fail(lc::kErrRefused);
    if (seg->wrapMode == kWrapModeRect) {
        ShortRect base;
        if (lc::ErrCode err = BaseRect(*seg, &base); err != lc::kNoErr)
            return err;
        // The inverse of RectVertex without an offset: with base.left 100, a point at x 88 gives a
        // left standoff of 12. The point's other coordinate is ignored, so moving the top-left
        // corner both ways takes vertex 0 for the left and vertex 1 for the top.
        switch (index) {
        case 0: seg->wrapStandoffs[0] = VMCoordSum(base.left, Neg(p->h), 0); break;
        case 1: seg->wrapStandoffs[2] = VMCoordSum(base.top, Neg(p->v), 0); break;
        case 2: seg->wrapStandoffs[1] = VMCoordSum(p->h, Neg(base.right), 0); break;
        case 3: seg->wrapStandoffs[3] = VMCoordSum(p->v, Neg(base.bottom), 0); break;
        default: break;
        }
        return lc::kNoErr;
    }
    const ShortPoint rel(VMCoordSum(p->h, Neg(seg->bounds.left), 0),
                         VMCoordSum(p->v, Neg(seg->bounds.top), 0));
    return WritePoint(list, index, rel);
}

lc::ErrCode InsertWrapBoundaryPoint(const SEGMENT* seg, HSTORELIST list, std::int32_t index,
                                    std::int16_t x, std::int16_t y)
{
    if (!seg || list == 0)
        return lc::Fail(lc::kErrRefused);
    const ShortPoint rel(VMCoordSum(x, Neg(seg->bounds.left), 0),
                         VMCoordSum(y, Neg(seg->bounds.top), 0));
    // The caller's last index is out of date after this, since the list has grown by one.
    if (lc::ErrCode err = FSInsertBytes(list, index, 1, 0, &rel); err != lc::kNoErr)
        return err;
    FSSetListChanged(list);
    return lc::kNoErr;
}

lc::ErrCode MakeWrapBoundaryPolygon(SEGMENT* seg, HSTORE store, HSTORELIST* out)
{
    if (!seg || !out)
        return lc::Fail(lc::kErrRefused);
    *out = 0;
    ShortRect base;
    if (lc::ErrCode err = BaseRect(*seg, &base); err != lc::kNoErr)
        return err;
    // RectVertex works in the untransformed frame but polygon points are page points, so a
    // transformed rectangle's corners must go through the matrix before they are stored.
    const bool mapped = SegHasXform(*seg) && seg->wrapMode == kWrapModeRect;
    FIXMATRIX m;
    InitFixMatrix(m);
    if (mapped) {
        if (lc::ErrCode err = GetSegMatrix(GetCurrentSegXformContext(), seg, &m);
            err != lc::kNoErr)
            return err;
    }
    std::int16_t id = -1;
    HSTORELIST list = 0;
    if (lc::ErrCode err = NewPointList(store, 1, &id, &list); err != lc::kNoErr)
        return err;
    lc::ErrCode err = lc::kNoErr;
    for (std::int32_t i = 0; i < 4 && err == lc::kNoErr; ++i) {
        ShortPoint p = RectVertex(*seg, base, i, 0, 0);
        if (mapped && !XformPointChecked(p, m)) {
            err = lc::Fail(lc::kErrRefused);
            break;
        }
        // Without a transform the base is the bounds themselves, so a left standoff of 12 and a
        // top standoff of 8 store the first point as (-12, -8).
        const ShortPoint rel(VMCoordSum(p.h, Neg(seg->bounds.left), 0),
                             VMCoordSum(p.v, Neg(seg->bounds.top), 0));
        err = FSInsertBytes(list, -2, 1, 0, &rel);
    }
    // The open handle is closed before the list is deleted by its id.
    if (err != lc::kNoErr) {
        lc::IgnoreCode(CloseListHandle(&list), "the conversion's failure is answered");
        lc::IgnoreCode(DeleteListById(store, &id), "the conversion's failure is answered");
        return err;
    }
    FSSetListChanged(list);
    // The mode and the id change together, and only after all four points are in, so *seg never
    // names a half-built polygon.
    seg->wrapMode = kWrapModePolygon;
    seg->wrapListId = id;
    *out = list;
    return lc::kNoErr;
}

// Vertices are read and written back one at a time, so an error part way leaves the earlier ones
// already moved.
lc::ErrCode ClampWrapBoundaryToPasteboard(SEGMENT* seg, HSTORE store)
{
    if (!seg)
        return lc::Fail(lc::kErrRefused);
    HSTORELIST list = 0;
    std::int32_t last = 0;
    if (lc::ErrCode err = OpenWrapBoundaryPoints(seg, store, true, &list, &last);
        err != lc::kNoErr)
        return err;
    const ShortRect board = CurrentPub().settings.pasteboardLimit;
    const RedrawMargins half = CurrentRedrawMargins();
    lc::ErrCode err = lc::kNoErr;
    for (std::int32_t i = 0; i <= last && err == lc::kNoErr; ++i) {
        // GetWrapBoundaryPoint writes the index back, so it gets a copy of the loop counter.
        std::int32_t index = i;
        ShortPoint p;
        err = GetWrapBoundaryPoint(store, seg, list, last, 0, 0, 0, &index, &p);
        if (err != lc::kNoErr)
            break;
        const ShortPoint before = p;
        // A vertex exactly on the limit stays put. One beyond it lands inside by the half-size,
        // not on the edge: with a left limit of 0 and hx 3, x -5 becomes 3.
        if (p.h < board.left)
            p.h = VMCoordSum(board.left, half.hx, 0);
        else if (p.h > board.right)
            p.h = VMCoordSum(board.right, Neg(half.hx), 0);
        if (p.v < board.top)
            p.v = VMCoordSum(board.top, half.hy, 0);
        else if (p.v > board.bottom)
            p.v = VMCoordSum(board.bottom, Neg(half.hy), 0);
        // An unmoved vertex is not written, so a polygon already within the limits does not get
        // its block marked changed.
        if (p == before)
            continue;
        // A rectangle's vertex i writes the one standoff it owns, so the walk sets all four.
        err = SetWrapBoundaryPoint(store, seg, list, i, &p);
    }
    // Edges can cross when negative standoffs pull them past each other. With a base of 100 to
    // 200, s[0] -80 and s[1] -50, left is 180 and right 150; the exchange gives s[0] -50 and s[1]
    // -20, so left is 150 and right 180.
    if (err == lc::kNoErr && seg->wrapMode == kWrapModeRect) {
        ShortRect base;
        err = BaseRect(*seg, &base);
        if (err == lc::kNoErr) {
            std::int16_t* s = seg->wrapStandoffs;
            const std::int32_t left = base.left - s[0], right = base.right + s[1];
            if (left > right) {
                // The edges are 32-bit sums, so the difference is limited before narrowing.
                // Stopping at -32767 keeps the standoff negatable in 16 bits, which RectVertex
                // relies on.
                s[0] = static_cast<std::int16_t>(std::clamp(base.left - right, -32767, 32767));
                s[1] = static_cast<std::int16_t>(std::clamp(left - base.right, -32767, 32767));
            }
            const std::int32_t top = base.top - s[2], bottom = base.bottom + s[3];
            if (top > bottom) {
                s[2] = static_cast<std::int16_t>(std::clamp(base.top - bottom, -32767, 32767));
                s[3] = static_cast<std::int16_t>(std::clamp(top - base.bottom, -32767, 32767));
            }
        }
    }
    if (list != 0) {
        if (lc::ErrCode closed = CloseListHandle(&list); err == lc::kNoErr)
            err = closed;
    }
    return err;
}

// Must run while seg still holds the old bounds, because they are the source rectangle of the
// scaling. The list comes from the current publication's store. A standoff rectangle needs no
// work, as its distances follow the base rectangle.
lc::ErrCode FitWrapBoundaryToBounds(const SEGMENT* seg, const ShortRect* newBounds)
{
    if (!seg || !newBounds)
        return lc::Fail(lc::kErrRefused);
    if (seg->wrapMode == kWrapModeNone || seg->wrapMode == kWrapModeRect ||
        !HasList(seg->wrapListId))
        return lc::kNoErr;
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(CurrentPub().store, seg->wrapListId, 1, &list);
        err != lc::kNoErr)
        return err;
    // A list of the wrong type is not returned on at once, so that it still reaches the close
    // below.
    lc::ErrCode err = FSGetListType(list) == kPointRecordType
                          ? MapPointListBetweenRects(list, seg->bounds, *newBounds, true)
                          : lc::Fail(kErrStoreWrongType);
    if (lc::ErrCode closed = CloseListHandle(&list); err == lc::kNoErr)
        err = closed;
    return err;
}
