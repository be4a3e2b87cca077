#include "tools/HandleResize.h"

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

namespace {

bool HasList(std::int16_t id) { return id != -1 && id != 0; }

// Deletes a list the transform copied when the record before names another one.
void DropCopy(std::int16_t copy, std::int16_t original)
{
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
        SEGPOS at{};
        static_cast<void>(GetSegIterPos(&it, &at));
        *out = *s;
        *index = at.index;
        ok = at.index >= 0;
    }
    EndSegIter(&it);
    return ok;
}

lc::ErrCode ResizeObjectByHandle(HSTORELIST list, std::int32_t index, std::int16_t ref,
                                 std::int32_t dx, std::int32_t dy, std::int16_t toolState,
                                 const TransformOptions& options)
{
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
    SEGMENT after = before;
    SEGXFORM xAfter = xBefore;
    const ShortRect start = xBefore.baseRect;
    if (lc::ErrCode err = TransformSegment(ref, dx, dy, &after, &xAfter, &start, options);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = WriteSegGeometry(list, index, after, xAfter, true); err != lc::kNoErr) {
        DropCopy(after.wrapListId, before.wrapListId);
        if (GetSegKind(before) == kSegKindPolygon)
            DropCopy(after.polygon.pointListId, before.polygon.pointListId);
        return err;
    }
    RecordTransformUndo(toolState, before, xBefore, after, xAfter);
    return RecomputePageTextWrap();
}

lc::ErrCode ResizeInlineByHandle(const SelectedInline& at, std::int16_t ref, std::int32_t dx,
                                 std::int32_t dy, std::int16_t toolState,
                                 const TransformOptions& options)
{
    const std::uint8_t kind = GetSegKind(at.record);
    if (kind == kSegKindLine || kind == kSegKindPolygon)
        return lc::Fail(lc::kErrRefused);
    // The handles move the base rectangle placed with its corner on the reference point (the
    // same shape on the page); the write centres it again.
    SEGMENT after = at.record;
    SEGXFORM xAfter = at.xform;
    ShortRect placed = at.xform.baseRect;
    const std::int32_t dh = xAfter.refPoint.h - placed.left;
    const std::int32_t dv = xAfter.refPoint.v - placed.top;
    const std::int32_t right = placed.right + dh, bottom = placed.bottom + dv;
    if (right > 32767 || bottom > 32767 || right < -32767 || bottom < -32767 || dh > 32767 ||
        dh < -32767 || dv > 32767 || dv < -32767)
        return kXformOutOfRange;
    placed.Offset(static_cast<std::int16_t>(dh), static_cast<std::int16_t>(dv));
    xAfter.baseRect = placed;
    const ShortRect start = placed;
    if (lc::ErrCode err = TransformSegment(ref, dx, dy, &after, &xAfter, &start, options);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = WriteInlineSegGeometry(at, after, xAfter); err != lc::kNoErr) {
        return err;
    }
    RecordTransformUndo(toolState, at.record, at.xform, after, xAfter);
    return lc::kNoErr;
}
