/*
 * Carries the drag of one handle through to a stored object: the record is read, a copy is
 * transformed, its geometry is written back, and the states before and after are recorded for
 * undo. The stored geometry is untouched until the transform has succeeded. A failed write deletes
 * copied point lists that the original record does not name. Page objects finish with a text
 * re-wrap, while an in-line graphic is first placed at its reference point and written through its
 * host story.
 */
#include "tools/HandleResize.h"

#include "tools/ShapePoints.h"
#include "tools/TextWrap.h"
#include "tools/ToolTransformCodes.h"
#include "tools/ToolTransform.h"
#include "tools/TransformUndo.h"

#include "foundation/ItemTransform.h"
#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "store/PubContext.h"
#include "store/SegXformStore.h"
#include "store/Segment.h"

#include <algorithm>
#include <vector>

namespace {

// Both -1 and 0 stand for no list, so neither ever reaches a delete.
bool HasList(std::int16_t id) { return id != -1 && id != 0; }

// Deletes a list the transform copied when the record before names another one.
void DropCopy(std::int16_t copy, std::int16_t original)
{
    // Equal ids mean the copy still shares the original's list; deleting it would take the list
    // from the stored record.
    if (HasList(copy) && copy != original)
        lc::IgnoreCode(DeleteListById(CurrentPub().store, &copy), "a copy nothing names");
}

}  // namespace

bool ReadPageObjectAt(const SEGPOS& pos, SEGMENT* out, std::int32_t* index)
{
    const HSTORELIST page = CurrentPub().pageObjects;
    if (page == 0 || !out || !index)
        return false;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    SEGITER it;
    const SEGMENT* s = SegmentAtPos(&it, &ctx, &pos);
    // The walk opens the list by id a handle of its own: the ids tell the page list.
    const HSTORELIST list = s ? CurSegList(&it) : HSTORELIST{0};
    bool ok = s && (s->flags & kSegCounterpart) == 0 && list != 0 &&
              FSGetListId(list) == FSGetListId(page);
    if (ok) {
        // Record and index are taken before EndSegIter, while the walk that supplied `s` is still
        // open.
        SEGPOS at{};
        static_cast<void>(GetSegIterPos(&it, &at));
        *out = *s;
        *index = at.index;
        // Both outputs are already written when a negative index turns the answer to false, so
        // callers must go by the result.
        ok = at.index >= 0;
    }
    EndSegIter(&it);
    return ok;
}

lc::ErrCode ResizeObjectByHandle(HSTORELIST list, std::int32_t index, std::int16_t ref,
                                 std::int32_t dx, std::int32_t dy, std::int16_t toolState,
                                 const TransformOptions& options)
{
    // The element size matters as much as the range: the read below fills one SEGMENT, and a list
    // of other records would not fit it.
    if (list == 0 || FSGetListElementSize(list) != sizeof(SEGMENT) || index < 0 ||
        index >= static_cast<std::int32_t>(FSGetListElementCount(list)))
        return lc::Fail(lc::kErrRefused);
    SEGMENT before;
    if (lc::ErrCode err = FSReadBytes(list, index, 1, &before); err != lc::kNoErr)
        return err;
    SEGXFORM xBefore{};
    if (lc::ErrCode err = BuildSegXform(GetCurrentSegXformContext(), &before, &xBefore);
        err != lc::kNoErr)
        return err;
    // Only the copies are transformed; the originals are needed for the undo and to tell copied
    // lists from shared ones.
    SEGMENT after = before;
    SEGXFORM xAfter = xBefore;
    const ShortRect start = xBefore.baseRect;
    if (lc::ErrCode err = TransformSegment(ref, dx, dy, &after, &xAfter, &start, options);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = WriteSegGeometry(list, index, after, xAfter, true); err != lc::kNoErr) {
        DropCopy(after.wrapListId, before.wrapListId);
        // The point list id is read only when the record is a polygon's.
        if (GetSegKind(before) == kSegKindPolygon)
            DropCopy(after.polygon.pointListId, before.polygon.pointListId);
        return err;
    }
    // Recorded before the re-wrap, so the resize can be undone even when the re-wrap answers a
    // failure.
    RecordTransformUndo(toolState, before, xBefore, after, xAfter);
    return RecomputePageTextWrap();
}

lc::ErrCode ResizeInlineByHandle(const SelectedInline& at, std::int16_t ref, std::int32_t dx,
                                 std::int32_t dy, std::int16_t toolState,
                                 const TransformOptions& options)
{
    SEGMENT before{};
    if (!InlineRecordInHostFrame(at, &before))
        return kXformOutOfRange;
    const std::uint8_t kind = GetSegKind(before);
    SEGMENT after = before;
    SEGXFORM xAfter = at.xform;
    ShortRect start = before.bounds;   // a line: its end points in its host's frame
    std::int16_t placedPoints = -1;     // a polygon's vertices placed as its base rectangle
    if (kind != kSegKindLine) {
        // The handles move the base rectangle placed with its corner on the reference point
        // (the same shape on the page); the write centres it again.
        ShortRect placed = at.xform.baseRect;
        // A base rectangle from (-50, -20) to (50, 20) with reference point (300, 200) gives dh
        // 350 and dv 220, so it is placed from (300, 200) to (400, 240).
        const std::int32_t dh = xAfter.refPoint.h - placed.left;
        const std::int32_t dv = xAfter.refPoint.v - placed.top;
        const std::int32_t right = placed.right + dh, bottom = placed.bottom + dv;
        // Checked in 32 bits before the narrowing casts: a right edge of 100 moved by 32700 is
        // 32800, which a 16-bit cast would turn into -32736.
        if (right > 32767 || bottom > 32767 || right < -32767 || bottom < -32767 ||
            dh > 32767 || dh < -32767 || dv > 32767 || dv < -32767)
            return kXformOutOfRange;
        placed.Offset(static_cast<std::int16_t>(dh), static_cast<std::int16_t>(dv));
        xAfter.baseRect = placed;
        start = placed;
        if (kind == kSegKindPolygon && HasList(before.polygon.pointListId) &&
            (dh != 0 || dv != 0)) {
            // The vertices live in the base rectangle's frame: a working copy moves with it.
            std::vector<ShortPoint> points;
            if (lc::ErrCode err = ReadStoredPoints(before.polygon.pointListId, &points);
                err != lc::kNoErr)
                return err;
            // The range check above covers the rectangle only, so each vertex is clamped by itself
            // to keep its cast from wrapping.
            for (ShortPoint& p : points)
                p = ShortPoint(static_cast<std::int16_t>(std::clamp(p.h + dh, -32767, 32767)),
                               static_cast<std::int16_t>(std::clamp(p.v + dv, -32767, 32767)));
            HSTORELIST list = 0;
            if (lc::ErrCode err = NewListOf(points, &placedPoints, &list); err != lc::kNoErr)
                return err;
            if (lc::ErrCode err = CloseListHandle(&list); err != lc::kNoErr) {
                // No record in the store names this list yet; -1 as the original matches no list
                // id, so it is deleted.
                DropCopy(placedPoints, -1);
                return err;
            }
            after.polygon.pointListId = placedPoints;
        }
    }
    // Afterwards the working copy goes on a failure or when `after` names a newer list; if `after`
    // still names it, the write needs it.
    lc::ErrCode err = TransformSegment(ref, dx, dy, &after, &xAfter, &start, options);
    // The transform scaled the placed vertices into a list of its own.
    if (placedPoints != -1 && (err != lc::kNoErr || after.polygon.pointListId != placedPoints))
        DropCopy(placedPoints, before.polygon.pointListId);
    if (err != lc::kNoErr)
        return err;
    SEGXFORM written{};
    if (err = WriteInlineSegGeometry(at, after, xAfter, &written); err != lc::kNoErr) {
        if (kind == kSegKindPolygon)
            DropCopy(after.polygon.pointListId, before.polygon.pointListId);
        return err;
    }
    // The undo takes the transform the write handed back, since xAfter still holds the rectangle
    // as placed for the handles.
    RecordInlineTransformUndo(toolState, before, at.xform, after, written);
    return lc::kNoErr;
}
