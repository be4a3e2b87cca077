/*
 * Reads the selected objects into a snapshot and turns a requested position, size, angle, skew,
 * mirror or line length into stored geometry. A caller fills a CpSnapshot with
 * GetControlPaletteSnapshot and hands it to one of the ApplyCp functions, which work on copies of
 * its record and transform. One plain object is stored through Write; several objects or a group
 * go through ChangeWholeSelection, or ResizeCpGroup for a group's size, behind a selection
 * checkpoint. Changes are worked out against the snapshot's values and do not update it, so a
 * further change needs a fresh snapshot.
 */
#include "palettes/ControlPaletteApply.h"

#include "palettes/ControlPaletteModel.h"

#include "app/framework/MeasureField.h"

#include "tools/ApplyTransform.h"
#include "tools/GroupTransform.h"
#include "tools/ObjectResize.h"
#include "tools/RefPointTransform.h"
#include "tools/RotationDrag.h"
#include "tools/ToolTransform.h"
#include "tools/ToolTransformCodes.h"
#include "tools/TransformUndo.h"
#include "tools/Undo.h"

#include "foundation/Matrix.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/store/Store.h"
#include "store/Groups.h"
#include "store/Layers.h"
#include "store/ObjectRecords.h"
#include "store/PageRecords.h"
#include "store/SegXformStore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Whether a record counts in the selection (deleted and counterpart records do not).
bool Counts(const SEGMENT& s)
{
    return IsSegmentSelected(s) && (s.flags & kSegDeleted) == 0;
}

// The sums are cut to 16 bits without a check here; ApplyCpMove tests its target against the
// pasteboard before it calls this.
ShortRect Moved(ShortRect r, std::int32_t dx, std::int32_t dy)
{
    r.left = static_cast<std::int16_t>(r.left + dx);
    r.right = static_cast<std::int16_t>(r.right + dx);
    r.top = static_cast<std::int16_t>(r.top + dy);
    r.bottom = static_cast<std::int16_t>(r.bottom + dy);
    return r;
}

// Decides two things: whether a move must shift baseRect along with the reference point, and
// whether a group has angles worth storing.
bool IsUntransformed(const SEGXFORM& x)
{
    return x.rotation == 0 && x.skew == 0 && (x.flip & kXformFlipBit) == 0;
}

// The common store step for a single object. The snapshot's transform goes along as the state
// before the change, and the false is where ChangeWholeSelection passes true.
lc::ErrCode Write(const CpSnapshot& snap, const SEGMENT& record, const SEGXFORM& xform,
                  std::int16_t toolState)
{
    return SetSegmentsTransform(record, xform, false, snap.xform, toolState);
}

// The selection taken as one object (several objects, or one group): a plain box over its
// bounds, and that box's transform.
SEGMENT WholeSelectionRecord(const CpSnapshot& snap)
{
    // Just the key comes from the first selected object's record. No transform, wrap list or group
    // is carried over, so the box stands for its bounds alone.
    SEGMENT box{};
    box.flags = kSegKindBox;
    box.key = snap.record.key;
    box.bounds = snap.bounds;
    box.transformRef = kNoTransform;
    box.wrapListId = -1;
    box.groupKey = -1;
    return box;
}

SEGXFORM PlainXform(const ShortRect& bounds)
{
    SEGXFORM x{};
    x.baseRect = bounds;
    // With zero angles and the top-left corner as reference point, a move of the whole box can be
    // expressed by shifting refPoint alone, as ApplyCpMove does.
    x.refPoint = ShortPoint(bounds.left, bounds.top);
    return x;
}

// Maps every selected object from `before` to `after` (one change of the whole selection)
// behind a selection checkpoint, which is the change's one undo. A change one object cannot
// take changes nothing: kCpErrPasteboard. Events `begin` and `end` (0: none) go around it.
lc::ErrCode ChangeWholeSelection(const SEGMENT& box, const SEGXFORM& before, const SEGXFORM& after,
                                 std::int16_t toolState, std::int32_t begin, std::int32_t end,
                                 std::uint16_t undoString)
{
    // The order matters: the pending undo is committed before the checkpoint is taken, and the
    // checkpoint is taken before anything changes, because the failure path below returns to it.
    lc::IgnoreCode(CommitUndo(nullptr), "committing cannot fail");
    if (lc::ErrCode err = CheckpointSelection(); err != lc::kNoErr)
        return err;  // without its undo the change is not made
    if (begin != 0)
        LCSetupAndDispatchEvent(begin, nullptr);
    const lc::ErrCode err = SetSegmentsTransform(box, after, true, before, toolState);
    // Sent before the result is looked at, so a begin event gets its end event when the change
    // fails too.
    if (end != 0)
        LCSetupAndDispatchEvent(end, nullptr);
    if (err == kXformOutOfRange || err == kXformTooSmall) {
        lc::IgnoreCode(ClearCheckpointMarks(), "nothing was changed since the checkpoint");
        return kCpErrPasteboard;
    }
    // Unlike the two refusals above, another error may come after some objects were changed, so
    // the selection is put back from the checkpoint instead of just dropping the marks. The
    // restore takes a pointer, hence the local copy of toolState.
    if (err != lc::kNoErr) {
        std::int16_t state = toolState;
        RestoreSelectionCheckpoint(&state);
        return err;
    }
    // Reached only after a successful change. For a single group, KeepGroupTransform still writes
    // the group's own angles after this and relies on the same checkpoint.
    RecordCheckpointUndo(toolState, undoString);
    return lc::kNoErr;
}

// A group's header with the reference of the group's own transform where the transform
// functions look for an object's (a header keeps it at byte 42, not 28).
SEGMENT GroupTransformProbe(const SEGMENT& header)
{
    // The probe is a copy, so a reference that CreateSegXformRecord puts into it does not reach
    // the stored header by itself; StoreGroupTransform carries it back.
    SEGMENT probe = header;
    probe.transformRef = header.group.transformRef;
    return probe;
}

// The group `header` given its own transform: the rotation, skew and flip of `angles` on its
// present bounds.
lc::ErrCode StoreGroupTransform(std::int32_t headerKey, const SEGXFORM& angles)
{
    const HSTORELIST page = CurrentPub().pageObjects;
    // The header is read again by its key, since the change just made has given the group new
    // bounds and the snapshot's record still holds the old ones. A key no longer in the list is
    // refused.
    const std::int32_t at = FSIndexOfId(page, headerKey);
    SEGMENT header{};
    if (lc::ErrCode err = at < 0 ? lc::Fail(lc::kErrRefused) : FSReadBytes(page, at, 1, &header);
        err != lc::kNoErr)
        return err;
    SEGMENT probe = GroupTransformProbe(header);
    SEGXFORM x = PlainXform(header.bounds);
    x.rotation = angles.rotation;
    x.skew = angles.skew;
    x.flip = angles.flip;
    const SegXformContext xc = GetCurrentSegXformContext();
    // A reference of -1 or 0 counts as no stored transform and leads to a new record; another
    // value has its existing record overwritten.
    const bool stored = probe.transformRef != -1 && probe.transformRef != 0;
    if (lc::ErrCode err = stored ? SetSegXform(xc, &x, &probe) : CreateSegXformRecord(xc, &x, &probe);
        err != lc::kNoErr)
        return err;
    // An unchanged reference means the existing record was updated in place, so the header needs
    // no write.
    if (probe.transformRef == header.group.transformRef)
        return lc::kNoErr;
    auto* locked = reinterpret_cast<SEGMENT*>(FSLockElement(page, FSIndexOfId(page, headerKey), 0));
    if (!locked)
        return lc::Fail(lc::kErrLockFailed);
    locked->group.transformRef = probe.transformRef;
    // The block is marked before the element is released, and the release is done even when
    // marking fails, so the lock is not left behind. The first of the two errors is returned.
    const lc::ErrCode marked = FSMarkModified(FSGetListCurrentBlock(page));
    const lc::ErrCode released = FSReleaseElement(page);
    return marked != lc::kNoErr ? marked : released;
}

// After a change of the whole selection, behind its checkpoint: the one group's own transform
// given `angles` on the group's new bounds (its undo takes the transform back too). Nothing for
// several objects, or a group without angles before or after.
lc::ErrCode KeepGroupTransform(const CpSnapshot& snap, const SEGXFORM& angles, std::int16_t toolState)
{
    if (snap.count != 1 || (IsUntransformed(snap.xform) && IsUntransformed(angles)))
        return lc::kNoErr;
    // When the angles cannot be stored, the whole change is taken back, so the members do not stay
    // turned under a group that still shows its old angles.
    if (lc::ErrCode err = StoreGroupTransform(snap.record.key, angles); err != lc::kNoErr) {
        std::int16_t state = toolState;
        RestoreSelectionCheckpoint(&state);
        return err;
    }
    return lc::kNoErr;
}

// A rotation, skew or mirror of the whole selection about proxy point `point`: the angles are
// changes of the ones shown (a group's own, else none). A group keeps the angles it is given
// as its own.
lc::ErrCode TurnWholeSelection(const CpSnapshot& snap, int point, std::int32_t rotation,
                               std::int32_t skew, std::int16_t flip, std::int16_t toolState)
{
    SEGMENT box = WholeSelectionRecord(snap);
    SEGXFORM after = PlainXform(snap.bounds);
    const ShortPoint pivot = CpRefPointPosition(snap.bounds, point);
    if (lc::ErrCode err = RotateSegmentAtRefPoint(&box, &after, ProxyToRefPoint(point), pivot,
                                                  rotation, skew, flip, false);
        err != lc::kNoErr)
        return err == kXformOutOfRange ? kCpErrPasteboard : err;
    // The box untransformed in the base space the turn centred on the origin.
    SEGXFORM before = PlainXform(snap.bounds);
    before.baseRect = after.baseRect;
    if (lc::ErrCode err = ChangeWholeSelection(box, before, after, toolState, kCpEventTransformBegin,
                                               kCpEventTransformEnd, kUndoStringElementTransform);
        err != lc::kNoErr)
        return err;
    // The group's new angles are the shown ones plus the change: a rotation of 30,000 turned by
    // 15,000 becomes 45,000. A mirror is applied last, to the sums.
    SEGXFORM angles = snap.xform;
    angles.rotation = AddRotation(snap.xform.rotation, rotation);
    angles.skew = snap.xform.skew + skew;
    if (flip != 0)
        angles = FlippedXform(angles, flip);
    return KeepGroupTransform(snap, angles, toolState);
}

}  // namespace

bool IsCpWholeSelection(const CpSnapshot& snap)
{
    return snap.count > 1 || (snap.count == 1 && GetSegKind(snap.record) == kSegKindGroup);
}

bool GetControlPaletteSnapshot(CpSnapshot* out)
{
    *out = CpSnapshot{};
    const HSTORELIST page = CurrentPub().pageObjects;
    if (page == 0)
        return false;
    const std::int32_t n = static_cast<std::int32_t>(FSGetListElementCount(page));
    // Set field by field: the four-value constructor would order the pairs.
    ShortRect all;
    // The start values are inside out, so the first counted object's bounds take over all four
    // sides and later ones can only widen them.
    all.left = all.top = 32767;
    all.right = all.bottom = -32767;
    for (std::int32_t i = 0; i < n; ++i) {
        SEGMENT s;
        if (FSReadBytes(page, i, 1, &s) != lc::kNoErr || !Counts(s))
            continue;
        // A group's members count with their group, which its header stands for (its end
        // record, selected too, is no second object).
        if ((s.flags2 & kSeg2GroupMember) != 0 && GetSegKind(s) != kSegKindGroup)
            continue;
        if (GetSegKind(s) == kSegKindGroup && s.group.hiddenFromKeySearch == kGroupEndWord)
            continue;
        // With several objects, record, kindWord and groupKey keep describing the first one in
        // list order, while the bounds and anyUnlocked take in the others as well.
        if (++out->count == 1) {
            out->record = s;
            out->kindWord = s.flags;
            // A group's header carries its own key as its group key; it is in no group.
            out->groupKey = GetSegKind(s) == kSegKindGroup ? -1 : s.groupKey;
        }
        // One object on an unlocked layer is enough to set this, and locked ones found later do
        // not clear it.
        if ((s.flags & kSegCounterpart) == 0 && IsLayerLocked(s.layerKey) == 0)
            out->anyUnlocked = true;
        all.left = std::min(all.left, s.bounds.left);
        all.top = std::min(all.top, s.bounds.top);
        all.right = std::max(all.right, s.bounds.right);
        all.bottom = std::max(all.bottom, s.bounds.bottom);
    }
    // An empty selection is still a success: count is 0 and the bounds stay at their defaults, not
    // at the inside-out start values.
    if (out->count == 0)
        return true;
    out->bounds = all;
    // With several objects xform keeps its default, so ApplyCpRotation and ApplyCpSkew take a
    // typed angle as the whole change.
    if (out->count == 1) {
        const SEGMENT own = GetSegKind(out->record) == kSegKindGroup ? GroupTransformProbe(out->record)
                                                                     : out->record;
        lc::IgnoreCode(BuildSegXform(GetCurrentSegXformContext(), &own, &out->xform),
                       "an object without a stored transform keeps the plain one");
    }
    return true;
}

std::int16_t ProxyToRefPoint(int point)
{
    // Points run down the columns: 0 to 2 on the left, 3 to 5 in the centre, 6 to 8 on the right.
    // The codes add 2 per column and 16 per row, except the centre point 4, which has 38 and not
    // 18. A point out of range gets the code of point 0, so the caller cannot tell the two apart.
    static constexpr std::int16_t kCodes[9] = {0, 16, 32, 2, 38, 34, 4, 20, 36};
    return point >= 0 && point < 9 ? kCodes[point] : std::int16_t{0};
}

ShortPoint CpRefPointPosition(const ShortRect& b, int point)
{
    // Point 5 gives column 1 and row 2, the middle of the bottom side. A middle is the near edge
    // plus half the extent with the odd unit dropped: 10 to 15 gives 12.
    const int column = point / 3, row = point % 3;
    const std::int32_t x = column == 0 ? b.left : (column == 1 ? b.left + (b.right - b.left) / 2 : b.right);
    const std::int32_t y = row == 0 ? b.top : (row == 1 ? b.top + (b.bottom - b.top) / 2 : b.bottom);
    return ShortPoint(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
}

std::int32_t RoundToNearest(double value)
{
    // Truncation goes toward zero, so the rest keeps the value's sign: 2.6 leaves 0.6 and becomes
    // 3, -2.6 leaves -0.6 and becomes -3. The strict comparisons below leave an exact half on the
    // truncated value.
    const double whole = std::trunc(value);
    const double rest = value - whole;
    if (rest > 0.5)
        return static_cast<std::int32_t>(whole + 1);
    if (rest < -0.5)
        return static_cast<std::int32_t>(whole - 1);
    return static_cast<std::int32_t>(whole);
}

lc::ErrCode ApplyCpMove(const CpSnapshot& snap, std::int32_t dx, std::int32_t dy,
                        std::int16_t toolState)
{
    if (snap.count < 1)
        return lc::Fail(lc::kErrRefused);
    if (dx == 0 && dy == 0)
        return lc::kNoErr;
    const ShortRect limits = PasteboardLessMargins();
    const bool whole = IsCpWholeSelection(snap);
    const ShortRect& b = whole ? snap.bounds : snap.record.bounds;
    // Tested on 32-bit sums, before any coordinate is narrowed to 16 bits, so an oversized move is
    // refused and cannot wrap round to a valid position.
    if (b.left + dx < limits.left || b.right + dx > limits.right || b.top + dy < limits.top ||
        b.bottom + dy > limits.bottom)
        return kCpErrPasteboard;
    if (whole) {
        const SEGXFORM before = PlainXform(snap.bounds);
        // The two transforms differ in refPoint alone, which makes the mapping a pure shift. The
        // zeros passed below for the events keep a move silent.
        SEGXFORM after = before;
        after.refPoint = ShortPoint(static_cast<std::int16_t>(before.refPoint.h + dx),
                                    static_cast<std::int16_t>(before.refPoint.v + dy));
        SEGMENT box = WholeSelectionRecord(snap);
        box.bounds = Moved(snap.bounds, dx, dy);
        return ChangeWholeSelection(box, before, after, toolState, 0, 0, kUndoStringMove);
    }
    SEGMENT next = snap.record;
    SEGXFORM x = snap.xform;
    next.bounds = Moved(next.bounds, dx, dy);
    // An untransformed object's baseRect lies where the object is and has to move with it. For a
    // rotated, skewed or flipped one baseRect stays, and the reference point alone carries the
    // move.
    if (IsUntransformed(x))
        x.baseRect = Moved(x.baseRect, dx, dy);
    x.refPoint = ShortPoint(static_cast<std::int16_t>(x.refPoint.h + dx),
                            static_cast<std::int16_t>(x.refPoint.v + dy));
    // A line holds its end points besides its bounds, so both have to shift by the same amount.
    if (GetSegKind(next) == kSegKindLine) {
        next.line.start = ShortPoint(static_cast<std::int16_t>(next.line.start.h + dx),
                                     static_cast<std::int16_t>(next.line.start.v + dy));
        next.line.end = ShortPoint(static_cast<std::int16_t>(next.line.end.h + dx),
                                   static_cast<std::int16_t>(next.line.end.v + dy));
    }
    return Write(snap, next, x, toolState);
}

lc::ErrCode ApplyCpOffset(const CpSnapshot& snap, std::int32_t offset, std::int16_t toolState)
{
    if (snap.count != 1)
        return lc::Fail(lc::kErrRefused);
    SEGMENT next = snap.record;
    // This copy gets its bounds from the end points for the height test alone; the record that is
    // written starts again from the snapshot.
    if (GetSegKind(next) == kSegKindLine)
        SetLineSegBounds(&next);
    const std::int32_t height = std::abs(next.bounds.bottom - next.bounds.top);
    if (offset < 0 || offset > height)
        return kCpErrOffsetRange;
    // The stored word is read back as a signed 16-bit value. With 20 stored, an offset of 50 moves
    // the object down by 30; a stored 65,526 reads as -10, so an offset of 5 moves it by 15.
    const std::int32_t dy = offset - static_cast<std::int16_t>(next.reserved24);
    if (dy == 0)
        return lc::kNoErr;
    SEGMENT moved = snap.record;
    SEGXFORM x = snap.xform;
    moved.bounds = Moved(moved.bounds, 0, dy);
    if (IsUntransformed(x))
        x.baseRect = Moved(x.baseRect, 0, dy);
    x.refPoint = ShortPoint(x.refPoint.h, static_cast<std::int16_t>(x.refPoint.v + dy));
    if (GetSegKind(moved) == kSegKindLine) {
        moved.line.start = ShortPoint(moved.line.start.h, static_cast<std::int16_t>(moved.line.start.v + dy));
        moved.line.end = ShortPoint(moved.line.end.h, static_cast<std::int16_t>(moved.line.end.v + dy));
    }
    moved.reserved24 = static_cast<std::uint16_t>(offset);
    return Write(snap, moved, x, toolState);
}

ShortRect CpResizedRect(const ShortRect& b, int point, std::int32_t dw, std::int32_t dh)
{
    // The column chooses what stays in place horizontally, the row vertically. For sides 0 and 100
    // made 20 wider, the left column gives 0 to 120, the right gives -20 to 100, and the centre
    // gives 50 - 60, so -10 to 110.
    const std::int32_t w = b.right - b.left + dw, h = b.bottom - b.top + dh;
    const int column = point / 3, row = point % 3;
    std::int32_t left = column == 0   ? b.left
                        : column == 2 ? b.right - w
                                      : b.left + (b.right - b.left) / 2 - w / 2;
    std::int32_t top = row == 0   ? b.top
                       : row == 2 ? b.bottom - h
                                  : b.top + (b.bottom - b.top) / 2 - h / 2;
    ShortRect r;
    // Clamping keeps the narrowing to 16 bits from wrapping. A clamped rectangle no longer has the
    // size asked for; ResizeCpGroup tests the result against the pasteboard before using it.
    r.left = static_cast<std::int16_t>(std::clamp(left, -32767, 32767));
    r.top = static_cast<std::int16_t>(std::clamp(top, -32767, 32767));
    r.right = static_cast<std::int16_t>(std::clamp(left + w, -32767, 32767));
    r.bottom = static_cast<std::int16_t>(std::clamp(top + h, -32767, 32767));
    return r;
}

namespace {

// The one group given the size (dw, dh) about proxy point `point`, its members scaled in
// proportion, behind a selection checkpoint that is the one undo.
lc::ErrCode ResizeCpGroup(const CpSnapshot& snap, int point, std::int32_t dw, std::int32_t dh,
                          std::int16_t toolState)
{
    if (dw == 0 && dh == 0)
        return lc::kNoErr;
    const ShortRect& b = snap.record.bounds;
    // A group 100 wide with dw -100 would have no width left to scale its members into, so it is
    // refused before a checkpoint is taken or an event sent.
    if (b.right - b.left + dw <= 0 || b.bottom - b.top + dh <= 0)
        return kXformTooSmall;
    const ShortRect next = CpResizedRect(b, point, dw, dh);
    const ShortRect limits = PasteboardLessMargins();
    if (next.left < limits.left || next.right > limits.right || next.top < limits.top ||
        next.bottom > limits.bottom)
        return kCpErrPasteboard;
    lc::IgnoreCode(CommitUndo(nullptr), "committing cannot fail");
    if (lc::ErrCode err = CheckpointSelection(); err != lc::kNoErr)
        return err;  // without its undo the resize is not made
    const HSTORELIST page = CurrentPub().pageObjects;
    const std::int32_t index = page == 0 ? -1 : FSIndexOfId(page, snap.record.key);
    LCSetupAndDispatchEvent(kCpEventResizeBegin, nullptr);
    // The handle that moves is the one opposite the reference point.
    const lc::ErrCode err = ResizeGroupTo(page, index, next, ProxyToRefPoint(8 - point));
    LCSetupAndDispatchEvent(kCpEventResizeEnd, nullptr);
    if (err == kXformOutOfRange || err == kXformTooSmall) {
        lc::IgnoreCode(ClearCheckpointMarks(), "nothing was changed since the checkpoint");
        // The outcomes are handled as in ChangeWholeSelection, except that kXformTooSmall is
        // returned as itself and not as kCpErrPasteboard.
        return err == kXformOutOfRange ? kCpErrPasteboard : err;
    }
    if (err != lc::kNoErr) {
        std::int16_t state = toolState;
        RestoreSelectionCheckpoint(&state);
        return err;
    }
    RecordCheckpointUndo(toolState, kUndoStringGroupResize);
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode ApplyCpResize(const CpSnapshot& snap, int point, std::int32_t dw, std::int32_t dh,
                          std::int16_t toolState, bool proportional, bool printerFit, bool crop)
{
    if (snap.count != 1)
        return lc::Fail(lc::kErrRefused);
    if (GetSegKind(snap.record) == kSegKindGroup)
        return ResizeCpGroup(snap, point, dw, dh, toolState);
    // No change of size still brings the object into a constraint just switched on.
    if (dw == 0 && dh == 0 && !proportional && !printerFit)
        return lc::kNoErr;
    // The handle that moves is the one opposite the reference point.
    const int index = 8 - point;
    // TransformSegment gets the travel of the handle, not the growth. On the left column (0 to 2)
    // and the top row (0, 3, 6) growing means moving toward smaller coordinates, so the sign
    // turns. With point 8 kept, growth of (20, 10) becomes handle 0 dragged by (-20, -10).
    if (index <= 2)
        dw = -dw;
    if (index == 0 || index == 3 || index == 6)
        dh = -dh;
    SEGMENT next = snap.record;
    SEGXFORM x = snap.xform;
    const ShortRect start = x.baseRect;
    TransformOptions options;
    // The axis is 2 when the height alone changes. It is 1 when the width changes, with or without
    // the height, and also when neither does and a constraint alone is being applied.
    options.axis = dw != 0 || dh == 0 ? 1 : 2;
    options.keepProportions = proportional;
    options.printerFit = printerFit;
    options.crop = crop;
    if (lc::ErrCode err = TransformSegment(ProxyToRefPoint(index), dw, dh, &next, &x, &start, options);
        err != lc::kNoErr)
        return err;
    // An object that already meets its constraint comes out unchanged and returns here, with no
    // write and no events.
    if (next.bounds == snap.record.bounds && x.baseRect == start)
        return lc::kNoErr;
    LCSetupAndDispatchEvent(kCpEventResizeBegin, nullptr);
    const lc::ErrCode err = Write(snap, next, x, toolState);
    LCSetupAndDispatchEvent(kCpEventResizeEnd, nullptr);
    return err;
}

lc::ErrCode ApplyCpRotation(const CpSnapshot& snap, int point, std::int32_t rotation,
                            std::int16_t toolState)
{
    if (snap.count < 1)
        return lc::Fail(lc::kErrRefused);
    if (rotation == snap.xform.rotation)
        return lc::kNoErr;
    // The whole selection is turned by the difference: a group showing 30,000 and set to 45,000
    // turns by 15,000.
    if (IsCpWholeSelection(snap))
        return TurnWholeSelection(snap, point, rotation - snap.xform.rotation, 0, 0, toolState);
    SEGMENT next = snap.record;
    SEGXFORM x = snap.xform;
    const ShortPoint pivot = CpRefPointPosition(snap.record.bounds, point);
    if (lc::ErrCode err = RotateSegGeometry(&next, &x, rotation - snap.xform.rotation, pivot);
        err != lc::kNoErr)
        return err;
    // A geometry error has returned by now without events; an error from Write is returned after
    // the end event, so the pair stays complete.
    LCSetupAndDispatchEvent(kCpEventTransformBegin, nullptr);
    const lc::ErrCode err = Write(snap, next, x, toolState);
    LCSetupAndDispatchEvent(kCpEventTransformEnd, nullptr);
    return err;
}

lc::ErrCode ApplyCpSkew(const CpSnapshot& snap, int point, std::int32_t skew,
                        std::int16_t toolState)
{
    // A line on its own cannot be skewed, but lines among several selected objects do not stop the
    // change.
    if (snap.count < 1 || (snap.count == 1 && GetSegKind(snap.record) == kSegKindLine))
        return lc::Fail(lc::kErrRefused);
    if (skew == snap.xform.skew)
        return lc::kNoErr;
    if (IsCpWholeSelection(snap))
        return TurnWholeSelection(snap, point, 0, skew - snap.xform.skew, 0, toolState);
    SEGMENT next = snap.record;
    SEGXFORM x = snap.xform;
    // The angle is set outright, not added, and baseRect stays. The bounds are then worked out
    // anew by sending baseRect through the new matrix, since a skew alters the space the object
    // covers.
    x.skew = skew;
    FIXMATRIX m;
    BuildSegMatrix(x, m);
    ShortRect bounds{};
    XformRectBounds(m, x.baseRect, bounds);
    next.bounds = bounds;
    LCSetupAndDispatchEvent(kCpEventTransformBegin, nullptr);
    const lc::ErrCode err = Write(snap, next, x, toolState);
    LCSetupAndDispatchEvent(kCpEventTransformEnd, nullptr);
    return err;
}

// A mirror is a change from the present state and not a value to compare with it, so there is no
// early return for an unchanged setting as in ApplyCpRotation and ApplyCpSkew.
lc::ErrCode ApplyCpFlip(const CpSnapshot& snap, int point, std::int16_t flip,
                        std::int16_t toolState)
{
    if (snap.count < 1)
        return lc::Fail(lc::kErrRefused);
    if (IsCpWholeSelection(snap))
        return TurnWholeSelection(snap, point, 0, 0, flip, toolState);
    SEGMENT next = snap.record;
    SEGXFORM x = snap.xform;
    const ShortPoint centre = CpRefPointPosition(snap.record.bounds, point);
    if (lc::ErrCode err = FlipSegGeometry(&next, &x, flip, centre); err != lc::kNoErr)
        return err;
    LCSetupAndDispatchEvent(kCpEventTransformBegin, nullptr);
    const lc::ErrCode err = Write(snap, next, x, toolState);
    LCSetupAndDispatchEvent(kCpEventTransformEnd, nullptr);
    return err;
}

LineLengthDelta CpLineLengthDelta(std::int32_t x, std::int32_t y, std::int32_t previous,
                                  std::int32_t length)
{
    // This test comes first, so a line of zero length, with both extents 0, grows horizontally:
    // from 0 to 100 gives (100, 0).
    if (y == 0)
        return {length - previous, 0};
    if (x == 0)
        return {0, length - previous};
    constexpr double kRadiansPerThousandth = 0.000017453292519943296;
    // For extents 30 and 40 and a length of 100, the cosine 0.6 and the sine 0.8 give 60 and 80,
    // so the change is (30, 40). Taking absolute values makes the result a growth of each extent,
    // whichever way the line points.
    const double a = GetLineAngle(x, y) * kRadiansPerThousandth;
    return {std::abs(RoundToNearest(length * std::cos(a))) - std::abs(x),
            std::abs(RoundToNearest(length * std::sin(a))) - std::abs(y)};
}

lc::ErrCode ApplyCpLineLength(const CpSnapshot& snap, std::int32_t previous, std::int32_t length,
                              std::int16_t toolState)
{
    if (snap.count != 1 || GetSegKind(snap.record) != kSegKindLine)
        return lc::Fail(lc::kErrRefused);
    // Zero is allowed and brings the second end onto the first.
    if (length < 0)
        return lc::kErrMeasureBelowMinimum;
    const SegLinePart& line = snap.record.line;
    const std::int32_t x = line.end.h - line.start.h;
    // Page coordinates grow downward, so the vertical extent is taken as start minus end to count
    // upward; endY below subtracts it again.
    const std::int32_t y = line.start.v - line.end.v;
    const LineLengthDelta d = CpLineLengthDelta(x, y, previous, length);
    if (d.dx == 0 && d.dy == 0)
        return lc::kNoErr;
    // The first end stays; the second moves along the line.
    const std::int32_t nx = (x < 0 ? -1 : 1) * (std::abs(x) + d.dx);
    // The sign puts the direction back on the grown extent: y of -40 with a dy of 40 gives -80, so
    // the end lies 80 below the start. An extent of 0 counts as positive.
    const std::int32_t ny = (y < 0 ? -1 : 1) * (std::abs(y) + d.dy);
    const std::int32_t endX = line.start.h + nx;
    const std::int32_t endY = line.start.v - ny;
    const ShortRect limits = PasteboardLessMargins();
    // Testing the second end is enough to judge the move, as the first keeps its place. The test
    // runs before the end is narrowed to 16 bits.
    if (endX < limits.left || endX > limits.right || endY < limits.top || endY > limits.bottom)
        return kCpErrPasteboard;
    SEGMENT next = snap.record;
    next.line.end = ShortPoint(static_cast<std::int16_t>(endX), static_cast<std::int16_t>(endY));
    // The bounds must follow the new end point before they are copied into baseRect, or the stored
    // transform would still describe the old length.
    SetLineSegBounds(&next);
    SEGXFORM xf = snap.xform;
    xf.baseRect = next.bounds;
    LCSetupAndDispatchEvent(kCpEventResizeBegin, nullptr);
    const lc::ErrCode err = Write(snap, next, xf, toolState);
    LCSetupAndDispatchEvent(kCpEventResizeEnd, nullptr);
    return err;
}
