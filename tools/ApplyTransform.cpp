/*
 * Gives selected objects new geometry. One entry point writes a given record and transform to a
 * single object, or carries the same change over the whole selection; the other removes rotation,
 * skew and flip and sets objects upright about their centres. Where several objects may change,
 * the results are planned before the first of them is written, so an object out of range is found
 * early. Planning can create copies of wrap boundaries, which DropCopies deletes when a plan is
 * given up. Successful writes end in Finish.
 */
#include "tools/ApplyTransform.h"

#include "tools/GroupTransform.h"
#include "tools/Invalidate.h"
#include "tools/ShapePoints.h"
#include "tools/TextWrap.h"
#include "tools/ToolTransform.h"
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

// Groups are left out because their members are changed one by one; Finish then brings the group
// bounds up to date.
bool Takes(const SEGMENT& s)
{
    return IsSegmentSelected(s) && (s.flags & (kSegDeleted | kSegCounterpart)) == 0 &&
           GetSegKind(s) != kSegKindGroup;
}

// Maps the vertices of point list `id` from rectangle `from` onto `to`.
lc::ErrCode MapPolygonPoints(std::int16_t id, const ShortRect& from, const ShortRect& to)
{
    HSTORELIST list = 0;
    if (lc::ErrCode err = OpenStoredPoints(id, 1, &list); err != lc::kNoErr)
        return err;
    // The list is closed even when the mapping fails, and the mapping's error takes precedence
    // over one from closing.
    lc::ErrCode err = MapPointListBetweenRects(list, from, to, false);
    if (lc::ErrCode closed = CloseListHandle(&list); err == lc::kNoErr)
        err = closed;
    return err;
}

lc::ErrCode Finish()
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    // Group bounds come first; if they cannot be updated, the text wrap is not recomputed and the
    // error is returned.
    if (lc::ErrCode err = UpdateGroupBounds(&ctx, 0, nullptr); err != lc::kNoErr)
        return err;
    return RecomputePageTextWrap();
}

// One object's change, worked out but not yet written. If `after` names another wrap list than
// `before`, that list is a copy made for this plan.
struct Planned {
    std::int32_t index;
    SEGMENT before;
    SEGMENT after;
    SEGXFORM xAfter;
};

void DropCopies(const std::vector<Planned>& plan)
{
    for (const Planned& p : plan) {
        // With list 12 before and 31 after, 31 is deleted; with 12 in both, the object on the page
        // still uses it and it stays. The ids 0 and -1 are passed over.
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
    // For a single object, `newRecord` supplies the key and the final geometry, and `oldXform` is
    // not used. For the whole selection, the two transforms serve to define a change and the
    // record is not used.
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
            // The old transform is read before the write, because the undo record and the change
            // passed to the frame's content both need it.
            SEGXFORM x{};
            if (lc::ErrCode err = BuildSegXform(xc, &s, &x); err != lc::kNoErr)
                return err;
            if (lc::ErrCode err = WriteSegGeometry(page, i, newRecord, newXform, true);
                err != lc::kNoErr)
                return err;
            RecordTransformUndo(toolState, s, x, newRecord, newXform);
            if (lc::ErrCode err =
                    CarryChangeToFrameContent(page, i, ChangeBetweenXforms(x, newXform));
                err != lc::kNoErr)
                return err;
            return Finish();
        }
        // An in-line graphic, written through its host story.
        SelectedInline at;
        lc::ErrCode walkErr = lc::kNoErr;
        // Not finding the key is a refusal, unless the search itself failed; then that error is
        // returned.
        if (!FindSelectedInline(newRecord.key, &at, &walkErr))
            return walkErr != lc::kNoErr ? walkErr : lc::Fail(lc::kErrRefused);
        // A polygon that keeps its vertex list at a new size has its vertices follow.
        const ShortRect from = at.xform.baseRect;
        const ShortRect to = newXform.baseRect;
        // Compares sizes, not positions: moving from 0..100 to 50..150 keeps the width of 100 and
        // leaves the vertices alone, while 0..200 rescales them. The polygon fields are read only
        // after the kind has matched.
        const bool rescaled = GetSegKind(at.record) == kSegKindPolygon &&
                              newRecord.polygon.pointListId == at.record.polygon.pointListId &&
                              (from.right - from.left != to.right - to.left ||
                               from.bottom - from.top != to.bottom - to.top);
        if (rescaled) {
            if (lc::ErrCode err = MapPolygonPoints(newRecord.polygon.pointListId, from, to);
                err != lc::kNoErr)
                return err;
        }
        SEGXFORM written{};
        if (lc::ErrCode err = WriteInlineSegGeometry(at, newRecord, newXform, &written);
            err != lc::kNoErr) {
            if (rescaled)
                lc::IgnoreCode(MapPolygonPoints(newRecord.polygon.pointListId, to, from),
                               "the vertices go back to the size the polygon keeps");
            return err;
        }
        // Undo gets the transform that was actually written, not the one asked for.
        RecordInlineTransformUndo(toolState, at.record, at.xform, newRecord, written);
        return Finish();
    }
    // The change takes a point back through the old transform, then forward through the new one.
    // If the two differ by a shift of 50 to the right, the matrix is that shift, and it applies to
    // the selected objects whatever their own transforms are.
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
        // Zeroed, so a failure before `after` is filled in leaves a wrap list id of 0, which
        // DropCopies ignores.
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
        if (err == lc::kNoErr &&
            ApplyMatrixToSegment(change, p.before, x, &p.after, &p.xAfter) != lc::kNoErr)
            err = kXformOutOfRange;
        else if (err == lc::kNoErr && !FitsPasteboard(p.after.bounds, limits))
            err = kXformOutOfRange;
        if (err != lc::kNoErr) {
            if (err == kXformOutOfRange)
                plan.push_back(p);  // its boundary copy goes too
            DropCopies(plan);
            return err;
        }
        plan.push_back(p);
    }
    // The pending undo is committed only now that the whole selection has passed, so a refused
    // change leaves it in place.
    lc::IgnoreCode(CommitUndo(nullptr), "committing cannot fail");
    for (const Planned& p : plan) {
        if (lc::ErrCode err = WriteSegGeometry(page, p.index, p.after, p.xAfter, true);
            err != lc::kNoErr)
            return err;
        // The old boundary is deleted after the new record is written, so the page does not name a
        // deleted list in between.
        std::int16_t superseded = p.before.wrapListId;
        if (superseded != p.after.wrapListId && superseded != -1 && superseded != 0)
            lc::IgnoreCode(DeleteListById(CurrentPub().store, &superseded), "nothing names it now");
        if (lc::ErrCode err = CarryChangeToFrameContent(page, p.index, change); err != lc::kNoErr)
            return err;
    }
    return Finish();
}

// Slides the rectangle inside the limits without resizing it; w and h must be its own size. Right
// and bottom are checked last and win. With limits 0..100, a width of 120 starting at -10 moves to
// 0..120 and then to -20..100. A left edge still below the limit thus tells the caller that the
// rectangle is too wide.
void KeepRectInLimits(LongRect* rect, const ShortRect& limits, std::int32_t w, std::int32_t h)
{
    if (!rect)
        return;
    if (rect->left < limits.left) {
        rect->left = limits.left;
        rect->right = rect->left + w;
    }
    if (rect->top < limits.top) {
        rect->top = limits.top;
        rect->bottom = rect->top + h;
    }
    if (rect->right > limits.right) {
        rect->right = limits.right;
        rect->left = rect->right - w;
    }
    if (rect->bottom > limits.bottom) {
        rect->bottom = limits.bottom;
        rect->top = rect->bottom - h;
    }
}

lc::ErrCode ApplyElementTransform(std::int16_t toolState)
{
    if (CurrentPub().pageObjects == 0)
        return lc::kNoErr;
    lc::IgnoreCode(CommitUndo(nullptr), "committing cannot fail");
    // Turned groups are folded into their members: the page before is the checkpoint the
    // undo returns to.
    // The groups go first: their members turn back about the group's centre by the group's
    // own turn, and what is left of each member's own turn is then taken away about its own
    // centre (the other order would leave every member turned by minus the group's angle).
    const bool groups = AnySelectedGroupTransformed();
    if (groups) {
        if (lc::ErrCode err = CheckpointSelection(); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = RemoveGroupTransforms(nullptr); err != lc::kNoErr) {
            std::int16_t state = toolState;
            RestoreSelectionCheckpoint(&state);
            return err;
        }
    }
    // Read after the group step, so the loop works on the page as that step left it.
    const HSTORELIST page = CurrentPub().pageObjects;
    if (page == 0)
        return lc::kNoErr;
    const SegXformContext xc = GetCurrentSegXformContext();
    const RedrawMargins margins = CurrentRedrawMargins();
    const ShortRect board = CurrentPub().settings.pasteboardLimit;
    struct Untransformed {
        Planned p;
        SEGXFORM xBefore;
        DMATRIX change;
    };
    std::vector<Untransformed> plan;
    const std::int32_t n = static_cast<std::int32_t>(FSGetListElementCount(page));
    // Common exit while planning: deletes the boundary copies of the objects planned so far and,
    // if groups were folded, goes back to the checkpoint.
    const auto fail = [&](lc::ErrCode err) {
        std::vector<Planned> copies;
        for (const Untransformed& u : plan)
            copies.push_back(u.p);
        DropCopies(copies);
        if (groups) {
            std::int16_t state = toolState;
            RestoreSelectionCheckpoint(&state);  // the groups were changed already
        }
        return err;
    };
    for (std::int32_t i = 0; i < n; ++i) {
        Untransformed u{};
        u.p.index = i;
        if (lc::ErrCode err = FSReadBytes(page, i, 1, &u.p.before); err != lc::kNoErr)
            return fail(err);
        // Lines are left as they are, and so are objects whose transformRef is 0, -1 or -2.
        const SEGMENT& s = u.p.before;
        if (!Takes(s) || GetSegKind(s) == kSegKindLine || s.transformRef == -1 ||
            s.transformRef == 0 || s.transformRef == -2)
            continue;
        if (lc::ErrCode err = GetSegXform(xc, &u.xBefore, &s); err != lc::kNoErr)
            return fail(err);
        const SEGXFORM& x = u.xBefore;
        const std::int32_t w = x.baseRect.right - x.baseRect.left;
        const std::int32_t h = x.baseRect.bottom - x.baseRect.top;
        DMATRIX own;
        BuildSegDMatrix(x, own);
        // The centre is carried through the object's own matrix and the rectangle is rebuilt
        // around it at its old size. With a matrix that changes nothing, 100 to 205 gives centre
        // 152 and left edge 152 - 52 = 100, so the odd width of 105 does not shift it.
        ShortPoint centre(static_cast<std::int16_t>((x.baseRect.left + x.baseRect.right) / 2),
                          static_cast<std::int16_t>((x.baseRect.top + x.baseRect.bottom) / 2));
        if (!XformPointD(centre, own))
            return fail(kXformOutOfRange);
        LongRect r;
        r.left = centre.h - (w >> 1);
        r.top = centre.v - (h >> 1);
        r.right = r.left + w;
        r.bottom = r.top + h;
        // Text has margins of its own. They are taken off all four sides of the pasteboard before
        // the rectangle is fitted.
        const std::int16_t mx = GetSegKind(s) == kSegKindText ? margins.tx : margins.hx;
        const std::int16_t my = GetSegKind(s) == kSegKindText ? margins.ty : margins.hy;
        const ShortRect limits(static_cast<std::int16_t>(board.left + mx),
                               static_cast<std::int16_t>(board.top + my),
                               static_cast<std::int16_t>(board.right - mx),
                               static_cast<std::int16_t>(board.bottom - my));
        KeepRectInLimits(&r, limits, w, h);
        if (r.left < limits.left || r.top < limits.top)
            return fail(kXformTooLarge);  // wider or taller than the pasteboard
        // The base rectangle put straight onto the new rectangle: the object's matrix undone,
        // then the translation of the base rectangle's corner to the new one's. The wrap
        // boundary and the points follow through the same matrix.
        DMATRIX undo = own, place, change;
        InvertDMatrix(undo);
        InitDMatrix(place);
        TranslateDMatrix(static_cast<double>(r.left) - x.baseRect.left,
                         static_cast<double>(r.top) - x.baseRect.top, place);
        ConcatDMatrix(undo, place, change);
        if (ApplyMatrixToSegment(change, s, x, &u.p.after, &u.p.xAfter) != lc::kNoErr)
            return fail(kXformOutOfRange);
        u.change = change;
        // The matrix removes the turn in floating-point arithmetic, so exact zeros and the exact
        // rectangle replace the computed values. The rectangle has passed the limits check, so
        // narrowing it to 16 bits loses nothing.
        u.p.xAfter.rotation = 0;
        u.p.xAfter.skew = 0;
        u.p.xAfter.flip = 0;
        u.p.xAfter.baseRect =
            ShortRect(static_cast<std::int16_t>(r.left), static_cast<std::int16_t>(r.top),
                      static_cast<std::int16_t>(r.right), static_cast<std::int16_t>(r.bottom));
        u.p.xAfter.refPoint =
            ShortPoint(static_cast<std::int16_t>(r.left), static_cast<std::int16_t>(r.top));
        u.p.after.bounds = u.p.xAfter.baseRect;
        plan.push_back(u);
    }
    for (const Untransformed& u : plan) {
        lc::ErrCode err = WriteSegGeometry(page, u.p.index, u.p.after, u.p.xAfter, true);
        if (err == lc::kNoErr)
            err = CarryChangeToFrameContent(page, u.p.index, u.change);
        if (err != lc::kNoErr) {
            if (groups)
                RestoreSelectionCheckpoint(&toolState);
            return err;
        }
    }
    if (groups) {
        for (const Untransformed& u : plan) {
            std::int16_t old = u.p.before.wrapListId;
            if (old != u.p.after.wrapListId && old != -1 && old != 0)
                lc::IgnoreCode(DeleteListById(CurrentPub().store, &old), "nothing names it now");
        }
        RecordCheckpointUndo(toolState, kUndoStringElementTransform);
        return Finish();
    }
    // The undo record takes `before` with its old wrap list id, so that boundary is not deleted
    // here. The record is read back so that undo holds what the page now stores; if that read
    // fails, no undo is recorded and the change stands.
    if (plan.size() == 1) {
        SEGMENT after;
        if (FSReadBytes(page, plan[0].p.index, 1, &after) == lc::kNoErr) {
            RecordTransformUndo(toolState, plan[0].p.before, plan[0].xBefore, after,
                                plan[0].p.xAfter);
            CurrentUndo().undoString = kUndoStringElementTransform;
            RefreshUndoItem();
        }
    } else {
        // Several objects' geometry before is not kept: the superseded boundaries go.
        for (const Untransformed& u : plan) {
            std::int16_t old = u.p.before.wrapListId;
            if (old != u.p.after.wrapListId && old != -1 && old != 0)
                lc::IgnoreCode(DeleteListById(CurrentPub().store, &old), "nothing names it now");
        }
    }
    return Finish();
}
