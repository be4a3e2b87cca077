/*
 * Carries a change of a group's transform to its members and, on top of that, folds a kept
 * transform into the members until the group stands upright. A change runs in two passes over the
 * page's object list: the first works out every new geometry into a plan in memory, the second
 * writes it, so a member that does not fit stops the change before anything is stored. Folding
 * calls this once per selected group, then removes the group's transform record and clears the
 * references in its header. The last two functions tie such an operation to the selection
 * checkpoint as its undo, which has to exist before the pages are changed.
 */
#include "tools/GroupTransform.h"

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

// Both -1 and 0 stand for "no list", so neither may reach DeleteListById.
bool HasList(std::int16_t id) { return id != -1 && id != 0; }

// A header is the group record whose groupKey is its own key; members carry the header's key there
// instead.
bool IsHeader(const SEGMENT& s)
{
    return GetSegKind(s) == kSegKindGroup && s.group.hiddenFromKeySearch == kGroupHeaderWord &&
           s.groupKey == s.key && (s.flags & kSegDeleted) == 0;
}

bool KeepsTransform(const SEGMENT& header)
{
    const std::int32_t ref = header.group.transformRef;
    return ref != -1 && ref != 0;
}

// One member's place in the page list with its record before and after the change, kept until the
// whole group is known to fit.
struct Planned {
    std::int32_t index;
    SEGMENT before;
    SEGMENT after;
    SEGXFORM xAfter;
};

// Deletes the boundary lists made for an abandoned plan. An id equal to the one in `before` still
// belongs to the stored member and has to stay.
void DropCopies(const std::vector<Planned>& plan)
{
    for (const Planned& p : plan) {
        std::int16_t id = p.after.wrapListId;
        if (id != p.before.wrapListId && HasList(id))
            lc::IgnoreCode(DeleteListById(CurrentPub().store, &id), "a copy nothing names");
    }
}

}  // namespace

lc::ErrCode TransformGroupMembers(std::int32_t groupKey, const SEGXFORM& newXform,
                                  const SEGXFORM& oldXform)
{
    const HSTORELIST page = CurrentPub().pageObjects;
    if (page == 0)
        return lc::Fail(lc::kErrRefused);
    // `change` is the inverse of the old matrix followed by the new one. For a turned old
    // transform and an upright new one about the same point it takes just the turn out, and the
    // members keep their places relative to one another.
    DMATRIX change, toNew;
    BuildSegDMatrix(oldXform, change);
    InvertDMatrix(change);
    BuildSegDMatrix(newXform, toNew);
    ConcatDMatrix(change, toNew, change);
    const SegXformContext xc = GetCurrentSegXformContext();
    const RedrawMargins margins = CurrentRedrawMargins();
    const PasteboardLimits limits{CurrentPub().settings.pasteboardLimit, margins.hx, margins.hy};
    std::vector<Planned> plan;
    const std::int32_t n = static_cast<std::int32_t>(FSGetListElementCount(page));
    for (std::int32_t i = 0; i < n; ++i) {
        Planned p{};
        p.index = i;
        if (lc::ErrCode err = FSReadBytes(page, i, 1, &p.before); err != lc::kNoErr) {
            DropCopies(plan);
            return err;
        }
        const SEGMENT& s = p.before;
        // Skips group records, objects of other groups and deleted ones, so the header is not
        // transformed as a member of itself.
        if (GetSegKind(s) == kSegKindGroup || s.groupKey != groupKey ||
            (s.flags2 & kSeg2GroupMember) == 0 || (s.flags & kSegDeleted) != 0)
            continue;
        SEGXFORM x{};
        lc::ErrCode err = BuildSegXform(xc, &s, &x);
        if (err == lc::kNoErr &&
            (ApplyMatrixToSegment(change, s, x, &p.after, &p.xAfter) != lc::kNoErr ||
             !FitsPasteboard(p.after.bounds, limits)))
            err = kXformOutOfRange;
        if (err != lc::kNoErr) {
            // `p` starts zeroed, so a matching key shows that `after` was filled in before the
            // range check failed. Without this push the failing member's new list would be missed,
            // since it is not in the plan yet.
            if (err == kXformOutOfRange && p.after.key == s.key)
                plan.push_back(p);  // its boundary copy goes too
            DropCopies(plan);
            return err;
        }
        plan.push_back(p);
    }
    // Second pass: everything fits, so from here on only store errors can stop the work, and
    // members already written then stay written.
    for (const Planned& p : plan) {
        if (lc::ErrCode err = WriteSegGeometry(page, p.index, p.after, p.xAfter, true);
            err != lc::kNoErr)
            return err;
        // The old boundary list goes after the write, so the stored record does not name a deleted
        // list at any point.
        std::int16_t superseded = p.before.wrapListId;
        if (superseded != p.after.wrapListId && HasList(superseded))
            lc::IgnoreCode(DeleteListById(CurrentPub().store, &superseded), "nothing names it now");
        if (lc::ErrCode err = CarryChangeToFrameContent(page, p.index, change); err != lc::kNoErr)
            return err;
    }
    // Wrap and group bounds depend on the final geometry of all members, hence after the loop.
    if (lc::ErrCode err = RecomputePageTextWrap(); err != lc::kNoErr)
        return err;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    return UpdateGroupBounds(&ctx, 0, nullptr);
}

bool AnySelectedGroupTransformed()
{
    // No page counts as zero objects, and a failed read answers false.
    const HSTORELIST page = CurrentPub().pageObjects;
    const std::int32_t n = page == 0 ? 0 : static_cast<std::int32_t>(FSGetListElementCount(page));
    for (std::int32_t i = 0; i < n; ++i) {
        SEGMENT s;
        if (FSReadBytes(page, i, 1, &s) != lc::kNoErr)
            return false;
        if (IsHeader(s) && (s.flags & kSegSelected) != 0 && KeepsTransform(s))
            return true;
    }
    return false;
}

lc::ErrCode RemoveGroupTransforms(bool* changed)
{
    if (changed)
        *changed = false;
    const HSTORELIST page = CurrentPub().pageObjects;
    if (page == 0)
        return lc::kNoErr;
    // Reading the count once is enough: the loop rewrites records but looks up by key where an
    // index may have shifted.
    const SegXformContext xc = GetCurrentSegXformContext();
    const std::int32_t n = static_cast<std::int32_t>(FSGetListElementCount(page));
    for (std::int32_t i = 0; i < n; ++i) {
        SEGMENT header;
        if (lc::ErrCode err = FSReadBytes(page, i, 1, &header); err != lc::kNoErr)
            return err;
        if (!IsHeader(header) || (header.flags & kSegSelected) == 0 || !KeepsTransform(header))
            continue;
        // Walks take a transform at byte 28 for the object's own: the group's is read there.
        SEGMENT own = header;
        own.transformRef = header.group.transformRef;
        SEGXFORM current{};
        if (lc::ErrCode err = GetSegXform(xc, &current, &own); err != lc::kNoErr)
            return err;
        const ShortRect b = header.bounds;
        // Rotation, skew and mirror are undone about the centre of the group's present bounds,
        // whatever reference point the record held. With left 100 and right 301 the centre is 100
        // + 201 / 2 = 200.
        current.baseRect = b;
        current.refPoint = ShortPoint(static_cast<std::int16_t>(b.left + (b.right - b.left) / 2),
                                      static_cast<std::int16_t>(b.top + (b.bottom - b.top) / 2));
        // Shares baseRect and refPoint with `current`, so the two matrices differ in nothing but
        // the turn, skew and mirror.
        SEGXFORM upright = current;
        upright.rotation = 0;
        upright.skew = 0;
        upright.flip = 0;
        if (lc::ErrCode err = TransformGroupMembers(header.key, upright, current);
            err != lc::kNoErr)
            return err;
        // The record goes after the members are written: had TransformGroupMembers refused, the
        // header would still describe them correctly.
        if (lc::ErrCode err = RemoveSegXform(xc, &own, 0); err != lc::kNoErr)
            return err;
        // The members' writes may have moved the header: it is found again by its key.
        const std::int32_t at = FSIndexOfId(page, header.key);
        auto* stored = at < 0 ? nullptr : reinterpret_cast<SEGMENT*>(FSLockElement(page, at, 0));
        if (!stored)
            return lc::Fail(lc::kErrLockFailed);
        // Clears the reference at both places a walk may read it; one left behind would name the
        // removed record.
        stored->transformRef = -1;
        stored->group.transformRef = -1;
        // The block is marked while the element is still locked, and the lock is released even
        // when marking failed. The marking error is then the one reported.
        const lc::ErrCode marked = FSMarkModified(FSGetListCurrentBlock(page));
        if (lc::ErrCode err = FSReleaseElement(page); err != lc::kNoErr || marked != lc::kNoErr)
            return marked != lc::kNoErr ? marked : err;
        if (changed)
            *changed = true;
    }
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    return UpdateGroupBounds(&ctx, 0, nullptr);
}

void RecordCheckpointUndo(std::int16_t toolState, std::uint16_t string)
{
    lc::IgnoreCode(ClearCheckpointMarks(), "stale marks only select again after a revert");
    // Neither commit hook is needed, because the before state lives in the checkpoint and not in
    // memory held here.
    UndoState& u = CurrentUndo();
    u.undoA = &UndoToCheckpoint;
    u.commitA = nullptr;
    u.undoB = nullptr;
    u.commitB = nullptr;
    u.savedToolWord = toolState;
    u.undoString = string;
    RefreshUndoItem();
}

void UndoToCheckpoint(std::int16_t* toolState)
{
    // The publication is reopened first; clearing the undo afterwards leaves the Undo item empty
    // for the restored state.
    RestoreSelectionCheckpoint(toolState);
    lc::IgnoreCode(ClearUndo(), "the checkpoint is the whole undo");
    CurrentUndo().undoString = kUndoStringNone;
    RefreshUndoItem();
}
