#include "tools/ApplyTransform.h"

#include "tools/Invalidate.h"
#include "tools/TextWrap.h"
#include "tools/ToolTransformCodes.h"
#include "tools/TransformUndo.h"
#include "tools/Undo.h"

#include "foundation/Matrix.h"
#include "store/Groups.h"
#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "store/PubContext.h"
#include "store/SegXformStore.h"

#include <vector>

namespace {

bool Takes(const SEGMENT& s)
{
    return IsSegmentSelected(s) && (s.flags & (kSegDeleted | kSegCounterpart)) == 0 &&
           GetSegKind(s) != kSegKindGroup;
}

lc::ErrCode Finish()
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (lc::ErrCode err = UpdateGroupBounds(&ctx, 0, nullptr); err != lc::kNoErr)
        return err;
    return RecomputePageTextWrap();
}

struct Planned {
    std::int32_t index;
    SEGMENT before;
    SEGMENT after;
    SEGXFORM xAfter;
};

void DropCopies(const std::vector<Planned>& plan)
{
    for (const Planned& p : plan) {
        std::int16_t id = p.after.wrapListId;
        if (id != p.before.wrapListId && id != -1 && id != 0)
            lc::IgnoreCode(DeleteListById(CurrentPub().store, &id), "a copy nothing names");
    }
}

}  // namespace

lc::ErrCode SetSegmentsTransform(const SEGMENT& newRecord, const SEGXFORM& newXform,
                                 bool wholeSelection, const SEGXFORM& oldXform,
                                 std::int16_t toolState)
{
    const HSTORELIST page = CurrentPub().pageObjects;
    if (page == 0)
        return lc::Fail(lc::kErrRefused);
    const SegXformContext xc = GetCurrentSegXformContext();
    const std::int32_t n = static_cast<std::int32_t>(FSGetListElementCount(page));
    if (!wholeSelection) {
        for (std::int32_t i = 0; i < n; ++i) {
            SEGMENT s;
            if (lc::ErrCode err = FSReadBytes(page, i, 1, &s); err != lc::kNoErr)
                return err;
            if (!Takes(s) || s.key != newRecord.key)
                continue;
            SEGXFORM x{};
            if (lc::ErrCode err = BuildSegXform(xc, &s, &x); err != lc::kNoErr)
                return err;
            if (lc::ErrCode err = WriteSegGeometry(page, i, newRecord, newXform, true); err != lc::kNoErr)
                return err;
            RecordTransformUndo(toolState, s, x, newRecord, newXform);
            return Finish();
        }
        return lc::Fail(lc::kErrRefused);
    }
    DMATRIX undoOld, change;
    BuildSegDMatrix(oldXform, undoOld);
    InvertDMatrix(undoOld);
    DMATRIX toNew;
    BuildSegDMatrix(newXform, toNew);
    ConcatDMatrix(undoOld, toNew, change);
    std::vector<Planned> plan;
    const RedrawMargins margins = CurrentRedrawMargins();
    const PasteboardLimits limits{CurrentPub().settings.pasteboardLimit, margins.hx, margins.hy};
    for (std::int32_t i = 0; i < n; ++i) {
        Planned p{};
        p.index = i;
        if (lc::ErrCode err = FSReadBytes(page, i, 1, &p.before); err != lc::kNoErr) {
            DropCopies(plan);
            return err;
        }
        if (!Takes(p.before))
            continue;
        SEGXFORM x{};
        lc::ErrCode err = BuildSegXform(xc, &p.before, &x);
        if (err == lc::kNoErr && ApplyMatrixToSegment(change, p.before, x, &p.after, &p.xAfter) != lc::kNoErr)
            err = kXformOutOfRange;
        else if (err == lc::kNoErr && !FitsPasteboard(p.after.bounds, limits))
            err = kXformOutOfRange;
        if (err != lc::kNoErr) {
            if (err == kXformOutOfRange)
                plan.push_back(p);   // its boundary copy goes too
            DropCopies(plan);
            return err;
        }
        plan.push_back(p);
    }
    lc::IgnoreCode(CommitUndo(nullptr), "committing cannot fail");
    for (const Planned& p : plan) {
        if (lc::ErrCode err = WriteSegGeometry(page, p.index, p.after, p.xAfter, true); err != lc::kNoErr)
            return err;
        std::int16_t superseded = p.before.wrapListId;
        if (superseded != p.after.wrapListId && superseded != -1 && superseded != 0)
            lc::IgnoreCode(DeleteListById(CurrentPub().store, &superseded), "nothing names it now");
    }
    return Finish();
}
