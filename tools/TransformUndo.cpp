/*
 * Records the geometry an object had before and after a change by handle, and swaps the two sides
 * on undo and redo. A record copied byte for byte into the publication holds both sides, or for a
 * whole selection just the change. UndoTransform picks the side from the current undo string,
 * builds a working copy and writes it through WriteSegGeometry, or WriteInlineSegGeometry for an
 * in-line graphic. Wrap and polygon point lists belong to one side or are shared by both, so the
 * one that no longer applies is deleted when the undo is committed or a write has replaced it. The
 * remaining functions map a record through a matrix, find an in-line graphic and its host's
 * transform, and carry a frame's change to its content.
 */
#include "tools/TransformUndo.h"

#include "tools/Invalidate.h"
#include "tools/ShapeResize.h"
#include "tools/TextWrap.h"
#include "tools/ToolTransform.h"
#include "tools/ToolTransformCodes.h"
#include "tools/Undo.h"

#include "foundation/ScaledMath.h"
#include "view/Rulers.h"
#include "view/WindowChildren.h"
#include "compose/Recompose.h"
#include "store/FrameMaintenance.h"
#include "store/FrameOptions.h"
#include "store/ObjectRecords.h"
#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "store/PubContext.h"
#include "store/Predicates.h"
#include "store/SegXformStore.h"
#include "store/Scopes.h"
#include "store/StoreLists.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstring>
#include <vector>

// The record is copied whole into and out of the publication's transformUndo bytes, so the two
// sizes must agree exactly.
static_assert(sizeof(TransformUndoRecord) == kDocumentTransformUndoSize);

namespace {

// Both -1 and 0 stand for "no list"; every deletion here goes through this test.
bool HasList(std::int16_t id) { return id != -1 && id != 0; }

// The kinds whose crop rectangle and the four bytes at reserved56 are saved, restored and written;
// for other kinds those fields are left alone.
bool IsGraphicKind(std::uint8_t kind)
{
    return kind == 2 || (kind >= 6 && kind <= 11) || kind == 15;
}

// A line's two ends are packed into a rectangle without sorting, so its direction survives. A line
// from (300, 50) to (100, 200) gives left 300 and right 100; TakeSide unpacks it in the same
// order. The result is therefore not always a well-formed rectangle.
ShortRect GeometryOf(const SEGMENT& s)
{
    if (GetSegKind(s) != kSegKindLine)
        return s.bounds;
    ShortRect r;   // the end points as they stand, unordered
    r.left = s.line.start.h;
    r.top = s.line.start.v;
    r.right = s.line.end.h;
    r.bottom = s.line.end.v;
    return r;
}

// Deletes a list unless it is also the one being kept. A change that left the list alone records
// the same id on both sides, and deleting it then would take the list from the stored object.
void DeleteIfOnly(std::int16_t drop, std::int16_t keep)
{
    if (HasList(drop) && drop != keep)
        lc::IgnoreCode(DeleteListById(CurrentPub().store, &drop), "a list nothing names");
}

// The saved geometry of one side written into a working copy of the object.
void TakeSide(const TransformUndoRecord& r, bool before, SEGMENT* s, SEGXFORM* x)
{
    // The caller passes a copy of the stored record, so fields not set here, such as key and
    // flags, keep their present values.
    s->wrapListId = before ? r.wrapListBefore : r.wrapListAfter;
    const ShortRect g = before ? r.boundsBefore : r.boundsAfter;
    const std::uint8_t kind = GetSegKind(*s);
    if (kind == kSegKindLine) {
        // Only the ends are set; a line's bounds are derived from them when the record is written.
        s->line.start = ShortPoint(g.left, g.top);
        s->line.end = ShortPoint(g.right, g.bottom);
    } else {
        s->bounds = g;
    }
    if (kind == kSegKindPolygon)
        s->polygon.pointListId = before ? r.polygonListBefore : r.polygonListAfter;
    // The record keeps this value signed and the object keeps it unsigned; the casts carry the
    // same 16 bits both ways.
    s->reserved24 = static_cast<std::uint16_t>(before ? r.offsetBefore : r.offsetAfter);
    if (IsGraphicKind(kind)) {
        s->graphic.rect32 = before ? r.cropBefore : r.cropAfter;
        std::memcpy(s->graphic.reserved56, before ? r.fractionsBefore : r.fractionsAfter, 4);
    }
    *x = before ? r.xformBefore : r.xformAfter;
}

}  // namespace

// Returns a copy. Edits to it reach the publication only through SetCurrentTransformUndo.
TransformUndoRecord CurrentTransformUndo()
{
    TransformUndoRecord r;
    std::memcpy(&r, CurrentPub().transformUndo, sizeof r);
    return r;
}

void SetCurrentTransformUndo(const TransformUndoRecord& record)
{
    CurrentPubChange change;
    std::memcpy(change->transformUndo, &record, sizeof record);
}

// Makes a finished change undoable; the object itself is not written here. The undo takes charge
// of the point lists named on either side, so the caller must not delete the earlier ones.
void RecordTransformUndo(std::int16_t toolState, const SEGMENT& before, const SEGXFORM& xBefore,
                         const SEGMENT& after, const SEGXFORM& xAfter)
{
    // The pending undo is committed before the new record is stored: DiscardTransformUndoLists
    // reads the stored record to learn which lists to drop, and would otherwise see the new ids.
    lc::IgnoreCode(CommitUndo(nullptr), "committing cannot fail");
    TransformUndoRecord r{};
    r.toolState = toolState;
    r.viewBefore = r.viewAfter = PageScrollPos();
    r.wrapListBefore = before.wrapListId;
    r.wrapListAfter = after.wrapListId;
    // Only a polygon has a vertex list id at this place in its record. For other kinds -1 keeps
    // the discard from deleting anything.
    const bool polygon = GetSegKind(before) == kSegKindPolygon;
    r.polygonListBefore = polygon ? before.polygon.pointListId : std::int16_t{-1};
    r.polygonListAfter = polygon ? after.polygon.pointListId : std::int16_t{-1};
    r.boundsBefore = GeometryOf(before);
    r.boundsAfter = GeometryOf(after);
    if (IsGraphicKind(GetSegKind(before))) {
        r.cropBefore = before.graphic.rect32;
        r.cropAfter = after.graphic.rect32;
        std::memcpy(r.fractionsBefore, before.graphic.reserved56, 4);
        std::memcpy(r.fractionsAfter, after.graphic.reserved56, 4);
    }
    r.offsetBefore = static_cast<std::int16_t>(before.reserved24);
    r.offsetAfter = static_cast<std::int16_t>(after.reserved24);
    r.xformBefore = xBefore;
    r.xformAfter = xAfter;
    SetCurrentTransformUndo(r);
    UndoState& u = CurrentUndo();
    u.undoString = kUndoStringTransform;
    // One function serves both undo and redo; undoString tells it which is due.
    // RetitleTransformUndo also recognises a transform's undo by this pointer.
    u.undoA = &UndoTransform;
    u.commitA = &DiscardTransformUndoLists;
    u.undoB = nullptr;
    u.commitB = nullptr;
    RefreshUndoItem();
}

// Adds to the ordinary record what a polygon needs when both sides name the same vertex list. That
// list holds only one state at a time, so the base rectangle sizes are kept and the vertices are
// scaled between them on undo and redo.
void RecordInlineTransformUndo(std::int16_t toolState, const SEGMENT& before,
                               const SEGXFORM& xBefore, const SEGMENT& after,
                               const SEGXFORM& xAfter)
{
    RecordTransformUndo(toolState, before, xBefore, after, xAfter);
    if (GetSegKind(before) != kSegKindPolygon ||
        before.polygon.pointListId != after.polygon.pointListId)
        return;   // a list of its own on each side holds each side's vertices
    // The sizes go into a copy of the record just stored, which is then stored again. Without this
    // step they stay zero on both sides, which ScaleInlinePolygonPoints takes as nothing to scale.
    TransformUndoRecord r = CurrentTransformUndo();
    const ShortRect b = xBefore.baseRect;
    const ShortRect a = xAfter.baseRect;
    const std::int32_t sizeBefore[2] = {b.right - b.left, b.bottom - b.top};
    const std::int32_t sizeAfter[2] = {a.right - a.left, a.bottom - a.top};
    std::memcpy(r.inlineSizeBefore, sizeBefore, sizeof sizeBefore);
    std::memcpy(r.inlineSizeAfter, sizeAfter, sizeof sizeAfter);
    SetCurrentTransformUndo(r);
}

// Stores one change for all selected objects instead of two geometries. The change sits in
// xformAfter; undo applies its inverse and redo the change itself. With every list id at -1, the
// later discard has nothing to delete.
void RecordSelectionTransformUndo(std::int16_t toolState, const SEGXFORM& change)
{
    lc::IgnoreCode(CommitUndo(nullptr), "committing cannot fail");
    TransformUndoRecord r{};
    r.toolState = toolState;
    r.viewBefore = r.viewAfter = PageScrollPos();
    r.wrapListBefore = r.wrapListAfter = -1;
    r.polygonListBefore = r.polygonListAfter = -1;
    r.xformAfter = change;
    r.wholeSelection = 1;
    SetCurrentTransformUndo(r);
    UndoState& u = CurrentUndo();
    u.undoString = kUndoStringTransform;
    u.undoA = &UndoTransform;
    u.commitA = &DiscardTransformUndoLists;
    u.undoB = nullptr;
    u.commitB = nullptr;
    RefreshUndoItem();
}

// Undoes or redoes according to the current undo string, then flips the string so that the next
// call goes the other way. A string that is not one of the transform strings makes the call do
// nothing.
void UndoTransform(std::int16_t* toolState)
{
    UndoState& u = CurrentUndo();
    const std::uint16_t string = u.undoString;
    bool undo = false;
    if (!IsTransformUndoString(string, &undo))
        return;
    TransformUndoRecord r = CurrentTransformUndo();
    // The view goes back to where it stood on that side.
    const ShortPoint view = PageScrollPos();
    const ShortPoint saved = undo ? r.viewBefore : r.viewAfter;
    SetPageScrollPos(saved);
    const bool whole = r.wholeSelection != 0;
    DMATRIX change;
    // For a whole selection the matrix is built once and, for an undo, inverted once; each
    // selected object is then mapped from where it stands now.
    if (whole) {
        BuildSegDMatrix(r.xformAfter, change);
        if (undo)
            InvertDMatrix(change);
    }
    const HSTORELIST page = CurrentPub().pageObjects;
    const std::int32_t n = page == 0 ? 0 : static_cast<std::int32_t>(FSGetListElementCount(page));
    bool taken = false;
    for (std::int32_t i = 0; i < n; ++i) {
        SEGMENT s;
        if (FSReadBytes(page, i, 1, &s) != lc::kNoErr)
            return;
        if (!IsSegmentSelected(s) || (s.flags & kSegCounterpart) != 0 ||
            (s.flags & kSegDeleted) != 0)
            continue;
        // Of the group records, only one whose groupKey is its own key is handled.
        if (GetSegKind(s) == kSegKindGroup && s.groupKey != s.key)
            continue;
        SEGMENT next = s;
        SEGXFORM nextX{};
        if (whole) {
            SEGXFORM x{};
            // ApplyMatrixToSegment gives an object with an irregular wrap boundary a new point
            // list, so from here on there may be two lists, and exactly one of them must survive.
            if (BuildSegXform(GetCurrentSegXformContext(), &s, &x) != lc::kNoErr ||
                ApplyMatrixToSegment(change, s, x, &next, &nextX) != lc::kNoErr)
                return;
            // The write comes before the old boundary is deleted, because until it succeeds the
            // stored record still names the old list. If it fails, the new copy is the one
            // dropped.
            if (WriteSegGeometry(page, i, next, nextX, true) != lc::kNoErr) {
                DeleteIfOnly(next.wrapListId, s.wrapListId);
                return;
            }
            // The boundary the change superseded.
            DeleteIfOnly(s.wrapListId, next.wrapListId);
            if (CarryChangeToFrameContent(page, i, change) != lc::kNoErr)
                return;
            continue;
        }
        TakeSide(r, undo, &next, &nextX);
        // When both sides share one vertex list, the points must be brought to this side's size
        // before the record is written. With equal or unset sizes the call changes nothing.
        if (GetSegKind(next) == kSegKindPolygon && (next.flags & kSegNoFraming) != 0 &&
            string <= kRedoStringTransform &&
            ScaleInlinePolygonPoints(&next, undo) != lc::kNoErr)
            return;
        // The present transform is taken before the write replaces it; it is the starting point of
        // the change passed on to the frame's content below.
        SEGXFORM now{};
        if (BuildSegXform(GetCurrentSegXformContext(), &s, &now) != lc::kNoErr)
            return;
        if (WriteSegGeometry(page, i, next, nextX, true) != lc::kNoErr)
            return;
        if (CarryChangeToFrameContent(page, i, ChangeBetweenXforms(now, nextX)) != lc::kNoErr)
            return;
        taken = true;
        break;   // the single-object form handles the first object only
    }
    // Else the first selected in-line graphic takes it, through its host story.
    if (!whole && !taken) {
        // Key -1 accepts any selected in-line graphic, and the walk returns the first.
        SelectedInline at;
        if (!FindSelectedInline(-1, &at))
            return;
        SEGMENT next = at.record;
        SEGXFORM nextX{};
        TakeSide(r, undo, &next, &nextX);
        if (GetSegKind(next) == kSegKindPolygon && string <= kRedoStringTransform &&
            ScaleInlinePolygonPoints(&next, undo) != lc::kNoErr)
            return;
        if (WriteInlineSegGeometry(at, next, nextX) != lc::kNoErr)
            return;
    }
    // The tool states trade places: the caller receives the saved one, and the record keeps the
    // caller's for the opposite direction.
    if (toolState) {
        std::swap(*toolState, r.toolState);
        SetCurrentTransformUndo(r);
    }
    // Each undo string is followed directly by its redo string, so adding or subtracting one
    // switches between the two.
    u.undoString = static_cast<std::uint16_t>(undo ? string + 1 : string - 1);
    RefreshUndoItem();
    lc::IgnoreCode(RecomputePageTextWrap(), "the blocks stay marked for the next pass");
    // Scrolling and redrawing the whole view are needed only when the saved position differs from
    // the one at entry.
    if (saved != view) {
        ScrollToPubViewCenter();
        InvalPubView();
        InvalRulers();
    }
}

// Each of the four kinds of change has two consecutive strings, the first for undo and the next
// for redo. *undo is set only when the string is recognised, and may be null if the direction is
// not wanted.
bool IsTransformUndoString(std::uint16_t string, bool* undo)
{
    static constexpr std::uint16_t kFirsts[] = {kUndoStringCrop, kUndoStringShapeResize,
                                                kUndoStringTransform, kUndoStringElementTransform};
    for (const std::uint16_t first : kFirsts) {
        if (string == first || string == first + 1) {
            if (undo)
                *undo = string == first;
            return true;
        }
    }
    return false;
}

// Gives a transform's undo another wording, such as that of a crop. It is refused when the current
// undo is not a transform or when `string` is a redo string, so the direction read from undoString
// stays right.
void RetitleTransformUndo(std::uint16_t string)
{
    UndoState& u = CurrentUndo();
    bool undo = false;
    if (u.undoA != &UndoTransform || !IsTransformUndoString(string, &undo) || !undo)
        return;
    u.undoString = string;
    RefreshUndoItem();
}

// Drops the lists of the side that can no longer be reached. While an undo is on offer the object
// stands in its after state, so the before lists go; once undone, the object names the before
// lists and the after lists go. A list shared by both sides is kept.
void DiscardTransformUndoLists(void*)
{
    const std::uint16_t string = CurrentUndo().undoString;
    const TransformUndoRecord r = CurrentTransformUndo();
    bool undo = false;
    if (!IsTransformUndoString(string, &undo))
        return;
    if (undo) {
        DeleteIfOnly(r.wrapListBefore, r.wrapListAfter);
        DeleteIfOnly(r.polygonListBefore, r.polygonListAfter);
    } else {
        DeleteIfOnly(r.wrapListAfter, r.wrapListBefore);
        DeleteIfOnly(r.polygonListAfter, r.polygonListBefore);
    }
}

// Unlike DiscardTransformUndoLists, this looks at neither the undo string nor the wrap lists: it
// drops the earlier vertex list if the later side has a different one.
void DiscardInlineUndoList(void*)
{
    const TransformUndoRecord r = CurrentTransformUndo();
    DeleteIfOnly(r.polygonListBefore, r.polygonListAfter);
}

// Scales the vertices in place from the size of the side being left to that of the side being
// restored. With widths 200 before and 300 after, an undo takes a point at h = 150 to 150 x 200 /
// 300 = 100. The scaling is about coordinate 0, not about a corner.
lc::ErrCode ScaleInlinePolygonPoints(SEGMENT* record, bool undo)
{
    if (!record)
        return lc::Fail(lc::kErrRefused);
    const TransformUndoRecord r = CurrentTransformUndo();
    // Copied out of the packed record (its fields are not aligned).
    std::int32_t from[2], to[2];
    std::memcpy(from, undo ? r.inlineSizeAfter : r.inlineSizeBefore, sizeof from);
    std::memcpy(to, undo ? r.inlineSizeBefore : r.inlineSizeAfter, sizeof to);
    // Equal sizes, including the zeros of a record that never had sizes, mean the list already
    // fits; this is tested before the list id is.
    if (from[0] == to[0] && from[1] == to[1])
        return lc::kNoErr;
    if (!HasList(record->polygon.pointListId))
        return lc::Fail(lc::kErrRefused);
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(CurrentPub().store, record->polygon.pointListId, 1, &list);
        err != lc::kNoErr)
        return err;
    std::vector<ShortPoint> points;
    lc::ErrCode err = ReadPointList(list, &points);
    const auto axis = [](std::int32_t v, std::int32_t num, std::int32_t den) {
        // An axis with no extent on the side being left cannot give a ratio, so its coordinates
        // stay as they are.
        const std::int32_t scaled = (num == den || den == 0) ? v : lc::ScaleMulDivAdd(v, num, den, 0);
        return static_cast<std::int16_t>(std::clamp(scaled, -32767, 32767));
    };
    for (ShortPoint& p : points)
        p = ShortPoint(axis(p.h, to[0], from[0]), axis(p.v, to[1], from[1]));
    // Points are written back only after a complete read. The list is closed in either case, and
    // the first error is the one returned.
    if (err == lc::kNoErr)
        err = WritePointList(list, points);
    if (lc::ErrCode closed = CloseListHandle(&list); err == lc::kNoErr)
        err = closed;
    return err;
}

// Maps an object through a page matrix without writing it to the store. The outputs are set only
// on success. An irregular wrap boundary is copied to a new list named by *outRecord, so the
// caller must delete the old list after storing the result, or the new one if it does not store
// it.
lc::ErrCode ApplyMatrixToSegment(const DMATRIX& matrix, const SEGMENT& record,
                                 const SEGXFORM& xform, SEGMENT* outRecord, SEGXFORM* outXform)
{
    if (!outRecord || !outXform)
        return lc::Fail(lc::kErrRefused);
    SEGMENT s = record;
    SEGXFORM x = xform;
    const std::uint8_t kind = GetSegKind(s);
    ScaleRecord wrap{};
    const bool wrapCopy = kind != kSegKindGroup && s.wrapMode == kWrapModePolygon;
    // The id before copying lets the failure path tell a new copy from the object's own list,
    // which must not be deleted.
    const std::int16_t oldWrap = s.wrapListId;
    DMATRIX none;
    InitDMatrix(none);
    if (wrapCopy) {
        if (CopyWrapPointsForScale(kHandleBottomRight, ShortPoint(0, 0), &s, &wrap, s.bounds,
                                   false, none) != lc::kNoErr)
            return -1;
    }
    // An open copy is closed before it is deleted.
    const auto failed = [&] {
        if (wrap.list != 0)
            lc::IgnoreCode(CloseListHandle(&wrap.list), "an abandoned copy");
        if (wrapCopy && s.wrapListId != oldWrap)
            lc::IgnoreCode(DeleteListById(CurrentPub().store, &s.wrapListId), "nothing names it");
        return lc::ErrCode{-1};
    };
    // A line is carried entirely by its two ends, so its transform is passed on unchanged.
    if (kind == kSegKindLine) {
        ShortPoint a = s.line.start, b = s.line.end;
        if (!XformPointD(a, matrix) || !XformPointD(b, matrix))
            return failed();
        s.line.start = a;
        s.line.end = b;
        s.bounds = ShortRect(a, b);
        SetLineSegBounds(&s);
    } else {
        DMATRIX own, combined;
        BuildSegDMatrix(x, own);
        // The object's own transform acts first and the page change second; the other order would
        // apply the change in the object's base frame.
        ConcatDMatrix(own, matrix, combined);
        // The reference point is mapped on its own and put back after the decomposition, so the
        // object's position comes straight from the change.
        ShortPoint ref = x.refPoint;
        if (!XformPointD(ref, matrix))
            return failed();
        DecomposeSegMatrix(x, combined);
        // The decomposition truncates the angle: a turn by whole thousandths that the doubles
        // computed a hair short of them is the whole turn (90000, not 89999).
        const double exact = std::atan2(-combined.b, combined.a) * 180000.0 / std::numbers::pi;
        const double nearest = std::round(exact);
        // Values are in thousandths of a degree. 89999.99998 lies within 0.0001 of a whole number
        // and becomes 90000, while 89999.5 keeps the decomposed value.
        if (std::fabs(exact - nearest) < 1e-4)
            x.rotation = static_cast<std::int32_t>(nearest);
        x.refPoint = ref;
        // A group's bounds are left as they were; other kinds get the bounds of the turned base
        // rectangle. These must be set before the wrap points, which are stored relative to them.
        if (kind != kSegKindGroup) {
            FIXMATRIX m;
            BuildSegMatrix(x, m);
            ShortRect bounds;
            XformRectBounds(m, x.baseRect, bounds);
            s.bounds = bounds;
        }
    }
    if (wrap.list != 0) {
        // The copied points are page points: they go through the change and back relative to
        // the new bounds.
        if (ApplyPointScale(&s, &wrap, &matrix, true) != lc::kNoErr)
            return failed();
    }
    *outRecord = s;
    *outXform = x;
    return lc::kNoErr;
}

// Finds the first text block on the page list that shows the story. Success with *hasXform false
// means the host is upright, and *out is then untouched. A story with no block there gives -1.
lc::ErrCode GetInlineHostXform(std::int32_t storyId, SEGXFORM* out, bool* hasXform)
{
    if (!out || !hasXform)
        return lc::Fail(lc::kErrRefused);
    const HSTORELIST page = CurrentPub().pageObjects;
    const std::int32_t n = page == 0 ? 0 : static_cast<std::int32_t>(FSGetListElementCount(page));
    for (std::int32_t i = 0; i < n; ++i) {
        SEGMENT s;
        if (FSReadBytes(page, i, 1, &s) != lc::kNoErr)
            return -1;
        if (GetSegKind(s) != kSegKindText || s.text.storyId != storyId)
            continue;
        *hasXform = SegHasXform(s);
        if (*hasXform && GetSegXform(GetCurrentSegXformContext(), out, &s) != lc::kNoErr)
            return -1;
        return lc::kNoErr;
    }
    return -1;
}

lc::ErrCode GetInlineHostMatrix(std::int32_t storyId, FIXMATRIX* out, bool* hasXform)
{
    if (!out || !hasXform)
        return lc::Fail(lc::kErrRefused);
    SEGXFORM x{};
    if (lc::ErrCode err = GetInlineHostXform(storyId, &x, hasXform); err != lc::kNoErr)
        return err;
    // An upright host yields the identity, so callers can combine the matrix without testing for a
    // turn.
    if (*hasXform)
        BuildSegMatrix(x, *out);
    else
        InitFixMatrix(*out);
    return lc::kNoErr;
}

namespace {

// WriteSegGeometry for an in-line graphic: element `index` of a story's in-line object list.
lc::ErrCode WriteInlineGeometry(HSTORELIST list, std::int32_t index, const SEGMENT& newRecord,
                                const SEGXFORM& newXform, std::int32_t storyId)
{
    // The element is read twice: first to copy the record out, then to write it back. It is not
    // held during the host lookup and centring in between, so the pointer is fetched afresh for
    // the write.
    std::uint8_t* run = nullptr;
    if (lc::ErrCode err = FSReadElement(list, index, &run, nullptr); err != lc::kNoErr)
        return err;
    SEGMENT s;
    std::memcpy(&s, run + kInlineRunSegmentAt, sizeof s);
    const bool present = run[kInlineRunPresentAt] != 0;
    lc::IgnoreCode(FSReleaseElement(list), "read only so far");
    // The position must still hold the same object; a different key means the list has changed,
    // and writing would overwrite another graphic.
    if (!present || s.key != newRecord.key)
        return lc::Fail(lc::kErrRefused);
    FIXMATRIX host;
    bool hostTurned = false;
    if (GetInlineHostMatrix(storyId, &host, &hostTurned) != lc::kNoErr)
        return -1;
    const std::uint8_t kind = GetSegKind(s);
    if (IsGraphicKind(kind)) {
        s.graphic.rect32 = newRecord.graphic.rect32;
        std::memcpy(s.graphic.reserved56, newRecord.graphic.reserved56, 4);
    }
    // A polygon takes the point list of its new geometry (a working copy when it was scaled)
    // before its base rectangle is centred: the centring moves those points.
    if (kind == kSegKindPolygon)
        s.polygon.pointListId = newRecord.polygon.pointListId;
    SEGXFORM x = newXform;
    if (kind == kSegKindLine) {
        ShortPoint a = newRecord.line.start, b = newRecord.line.end;
        // The new ends are given in the host's frame and stored as page points, so they pass
        // through the host's transform. InlineRecordInHostFrame goes the opposite way.
        if (!XformPointChecked(a, host) || !XformPointChecked(b, host))
            return -1;
        s.line.start = a;
        s.line.end = b;
        s.bounds = ShortRect(a, b);
        SetLineSegBounds(&s);
    } else {
        // Centring may change x.baseRect, so it comes before the matrix and the quad are built
        // from x.
        if (lc::ErrCode err = CenterSegBaseRect(GetCurrentSegXformContext(), &x.baseRect, &s);
            err != lc::kNoErr)
            return err;
        FIXMATRIX own, both;
        BuildSegMatrix(x, own);
        // The graphic's own transform comes first and the host's after it, which makes the stored
        // bounds those seen on the page, with the host's turn included.
        ConcatFixMatrix(own, host, both);
        Quad quad;
        if (!XformRectToQuadChecked(x.baseRect, quad, both))
            return -1;
        ShortRect bounds{};
        QuadToBounds(quad, bounds);
        s.bounds = bounds;
    }
    // Read as signed, so 0xFFFF counts as -1, then clamped against the new bounds, which must be
    // set by now.
    std::int32_t offset = static_cast<std::int16_t>(newRecord.reserved24);
    static_cast<void>(ClampCountToRange(&offset, s.bounds));
    s.reserved24 = static_cast<std::uint16_t>(offset);
    if (lc::ErrCode err = FSReadElement(list, index, &run, nullptr); err != lc::kNoErr)
        return err;
    std::memcpy(run + kInlineRunSegmentAt, &s, sizeof s);
    std::memcpy(run + kInlineRunTransformAt, &x, sizeof x);
    FSSetListChanged(list);
    lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(list));
    if (lc::ErrCode released = FSReleaseElement(list); err == lc::kNoErr)
        err = released;
    return err;
}

}  // namespace

// Writes only the geometry of newRecord into the stored object; flags, keys and the rest stay. The
// element size tells an in-line run from a page object, and storyId matters only for the former.
// Redrawing and rewrapping are requested twice, around the write: once for the area the object
// leaves and once for the area it takes.
lc::ErrCode WriteSegGeometry(HSTORELIST list, std::int32_t index, const SEGMENT& newRecord,
                             const SEGXFORM& newXform, bool restorePoints, std::int32_t storyId)
{
    if (list != 0 && FSGetListElementSize(list) == kInlineRunSize)
        return WriteInlineGeometry(list, index, newRecord, newXform, storyId);
    if (list == 0 || FSGetListElementSize(list) != sizeof(SEGMENT))
        return lc::Fail(lc::kErrRefused);
    SEGMENT s;
    if (lc::ErrCode err = FSReadBytes(list, index, 1, &s); err != lc::kNoErr)
        return err;
    // As for an in-line graphic, a record with another key is refused before anything is touched.
    if (s.key != newRecord.key)
        return lc::Fail(lc::kErrRefused);
    const std::uint8_t kind = GetSegKind(s);
    const bool wraps = kind == kSegKindText || s.wrapMode != kWrapModeNone;
    // A frame's content is drawn, and its crop kept, by its frame.
    const bool inFrame = s.frameKey != -1;
    // Kept from before the change, since ReassignSegPage needs to know where the text block was.
    const ShortRect oldBounds = s.bounds;
    if (wraps)
        PrepareRewrap(&s, true, true);
    if (!inFrame)
        InvalSegment(&s);
    s.reserved24 = newRecord.reserved24;
    s.wrapListId = newRecord.wrapListId;
    if (kind == kSegKindPolygon)
        s.polygon.pointListId = newRecord.polygon.pointListId;
    if (IsGraphicKind(kind) && !inFrame) {
        s.graphic.rect32 = newRecord.graphic.rect32;
        std::memcpy(s.graphic.reserved56, newRecord.graphic.reserved56, 4);
    }
    if (kind == kSegKindLine) {
        s.line.start = newRecord.line.start;
        s.line.end = newRecord.line.end;
        s.bounds = ShortRect(newRecord.line.start, newRecord.line.end);
        SetLineSegBounds(&s);
    } else {
        s.bounds = newRecord.bounds;
        SEGXFORM x = newXform;
        // An object without a transform that is given the identity needs no transform record. The
        // update still runs when one exists, even for the identity, so that the old turn is
        // cleared.
        if (SegHasXform(s) || !IsIdentityXform(x)) {
            if (lc::ErrCode err = UpdateSegXform(GetCurrentSegXformContext(), &s, &x,
                                                 restorePoints ? 1 : 0);
                err != lc::kNoErr)
                return err;
        }
    }
    // The store is written only after the transform update has succeeded, because that update
    // works on `s` as well.
    std::uint8_t* element = nullptr;
    if (lc::ErrCode err = FSReadElement(list, index, &element, nullptr); err != lc::kNoErr)
        return err;
    std::memcpy(element, &s, sizeof s);
    FSSetListChanged(list);
    lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(list));
    if (lc::ErrCode released = FSReleaseElement(list); err == lc::kNoErr)
        err = released;
    if (err != lc::kNoErr)
        return err;
    // A text block keeps the page it now lies on in its story's block list.
    if (kind == kSegKindText)
        static_cast<void>(ReassignSegPage(&s, &oldBounds));
    if (wraps)
        MarkWrapAffectedBlocks(&s, true, true);
    if (!inFrame)
        InvalSegment(&s);
    return lc::kNoErr;
}

// Returns copies, so the result remains usable after the walk ends. Key -1 matches any graphic,
// and `at` narrows the search to one position. When nothing is found, *err separates a walk that
// failed from one that simply had no match.
bool FindSelectedInline(std::int32_t key, SelectedInline* out, lc::ErrCode* err,
                        const SEGPOS* at)
{
    if (err)
        *err = lc::kNoErr;
    if (!out)
        return false;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.pageObjects == 0)
        return false;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    SegWalkEnder ender(&it);
    for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkInline | kWalkReadOnly, 0, 1); seg;
         seg = NextSegment(&it, 1)) {
        SEGPOS pos{-1, -1, 0};
        GetSegIterPos(&it, &pos);
        const std::uint8_t* run = CurInlineObjectRun(&it);
        if (!run || !IsSegmentSelected(*seg) || (key != -1 && seg->key != key) ||
            (at && (at->listId != pos.listId || at->index != pos.index)))
            continue;
        out->storyId = it.storyId;
        out->listId = pos.listId;
        out->index = pos.index;
        std::memcpy(&out->record, seg, sizeof out->record);
        std::memcpy(&out->xform, run + kInlineRunTransformAt, sizeof out->xform);
        return true;
    }
    if (err)
        *err = it.error;
    return false;
}

// Gives the host's matrix in doubles, or the identity for an upright host. False means the host
// block could not be found or read.
bool InlineHostDMatrix(std::int32_t storyId, DMATRIX& host, bool* turned)
{
    SEGXFORM hx{};
    *turned = false;
    InitDMatrix(host);
    if (GetInlineHostXform(storyId, &hx, turned) != lc::kNoErr)
        return false;
    if (*turned)
        BuildSegDMatrix(hx, host);
    return true;
}

// Only a line under a turned host needs converting: its ends are stored as page points and are
// taken back through the inverse of the host's transform. Other kinds are returned as stored.
bool InlineRecordInHostFrame(const SelectedInline& at, SEGMENT* out)
{
    *out = at.record;
    DMATRIX host;
    bool turned = false;
    if (!InlineHostDMatrix(at.storyId, host, &turned))
        return false;
    if (GetSegKind(*out) != kSegKindLine || !turned)
        return true;
    InvertDMatrix(host);
    ShortPoint a = out->line.start, b = out->line.end;
    if (!XformPointD(a, host) || !XformPointD(b, host))
        return false;
    out->line.start = a;
    out->line.end = b;
    out->bounds = ShortRect(a, b);
    SetLineSegBounds(out);
    return true;
}

// Writes an in-line graphic and then recomposes the block that shows its story. `stored`, when
// given, receives the transform as written, which can differ from newXform because the base
// rectangle is centred on the way.
lc::ErrCode WriteInlineSegGeometry(const SelectedInline& at, const SEGMENT& newRecord,
                                   const SEGXFORM& newXform, SEGXFORM* stored)
{
    const DocumentState& g = CurrentPub();
    HSTORELIST runs = 0;
    if (lc::ErrCode err = OpenStoreList(g.store, at.listId, 1, &runs); err != lc::kNoErr)
        return err;
    lc::ErrCode err = WriteSegGeometry(runs, at.index, newRecord, newXform, true, at.storyId);
    if (err == lc::kNoErr && stored) {
        std::uint8_t* run = nullptr;
        err = FSReadElement(runs, at.index, &run, nullptr);
        if (err == lc::kNoErr) {
            std::memcpy(stored, run + kInlineRunTransformAt, sizeof *stored);
            err = FSReleaseElement(runs);
        }
    }
    // The list is closed before the host is recomposed, and a failed write returns before any
    // recomposition.
    if (lc::ErrCode closed = CloseStoreList(&runs); err == lc::kNoErr)
        err = closed;
    if (err != lc::kNoErr)
        return err;
    // The host's lines make room for the new size.
    const HSTORELIST page = g.pageObjects;
    const std::int32_t n = static_cast<std::int32_t>(FSGetListElementCount(page));
    for (std::int32_t i = 0; i < n; ++i) {
        SEGMENT s;
        if (lc::ErrCode read = FSReadBytes(page, i, 1, &s); read != lc::kNoErr)
            return read;
        if (GetSegKind(s) != kSegKindText || s.text.storyId != at.storyId ||
            (s.flags & kSegDeleted) != 0)
            continue;
        lc::IgnoreCode(RecomposeTextBlock(i, 0, 1), "the block stays marked for the next pass");
        InvalSegment(&s);
        break;
    }
    return lc::kNoErr;
}

DMATRIX ChangeBetweenXforms(const SEGXFORM& xBefore, const SEGXFORM& xAfter)
{
    // Page to the old base frame, the old base rectangle onto the new one (a transform made
    // for the first time has its base rectangle centred), the new base frame to the page.
    DMATRIX change;
    BuildSegDMatrix(xBefore, change);
    InvertDMatrix(change);
    const ShortRect b = xBefore.baseRect, a = xAfter.baseRect;
    const double bw = b.right - b.left, bh = b.bottom - b.top;
    const double aw = a.right - a.left, ah = a.bottom - a.top;
    DMATRIX step;
    InitDMatrix(step);
    TranslateDMatrix(-b.left, -b.top, step);
    // From a base rectangle (0, 0, 100, 50) to (-100, -50, 100, 50) both axes scale by 2, so the
    // point (50, 25) becomes (100, 50) and then, moved to the new corner, (0, 0). An axis with no
    // old extent is only moved, which avoids dividing by zero.
    ScaleDMatrix(bw != 0 ? aw / bw : 1.0, bh != 0 ? ah / bh : 1.0, step);
    TranslateDMatrix(a.left, a.top, step);
    ConcatDMatrix(change, step, change);
    DMATRIX place;
    BuildSegDMatrix(xAfter, place);
    ConcatDMatrix(change, place, change);
    return change;
}

// Applies a frame's change to the object inside it, then fits the frame to the result. Callers may
// pass any object: one that is not a frame, or an empty frame, succeeds without effect. The frame
// itself must already have been written.
lc::ErrCode CarryChangeToFrameContent(HSTORELIST list, std::int32_t index, const DMATRIX& change)
{
    SEGMENT frame;
    if (lc::ErrCode err = FSReadBytes(list, index, 1, &frame); err != lc::kNoErr)
        return err;
    if (!IsFrame(&frame) || frame.contentKey == -1)
        return lc::kNoErr;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    const HSTORELIST contents = ctx.frameContents;
    SEGMENT content{};
    // The content is copied and its list unlocked at once, because WriteSegGeometry reads and
    // writes that same list below.
    if (SEGMENT* locked = LockFrameContent(&frame, contents)) {
        content = *locked;
        lc::IgnoreCode(UnlockListRecord(contents), "read only");
    } else {
        return lc::Fail(lc::kErrRefused);
    }
    // Text content is not mapped; for it, only the fitting of the frame below takes place.
    if (GetSegKind(content) != kSegKindText) {
        SEGXFORM x{};
        if (lc::ErrCode err = BuildSegXform(GetCurrentSegXformContext(), &content, &x);
            err != lc::kNoErr)
            return err;
        SEGMENT next{};
        SEGXFORM nx{};
        if (ApplyMatrixToSegment(change, content, x, &next, &nx) != lc::kNoErr)
            return -1;
        // The content's position in its list is looked up by key, since `index` refers to the
        // frame's list.
        const std::int32_t at = FSIndexOfId(contents, content.key);
        if (lc::ErrCode err = WriteSegGeometry(contents, at, next, nx, true); err != lc::kNoErr) {
            DeleteIfOnly(next.wrapListId, content.wrapListId);
            return err;
        }
        DeleteIfOnly(content.wrapListId, next.wrapListId);
    }
    auto* locked = reinterpret_cast<SEGMENT*>(FSLockElement(list, index, 0));
    if (!locked)
        return lc::Fail(lc::kErrLockFailed);
    SEGMENT* held = locked;
    // The frame is fitted while locked in its list. The list is marked and the element released
    // even if fitting fails, and the first error is returned.
    lc::ErrCode err = FitFrameAfterChange(&held, &ctx);
    if (lc::ErrCode marked = MarkListDirty(list); err == lc::kNoErr)
        err = marked;
    if (lc::ErrCode released = FSReleaseElement(list); err == lc::kNoErr)
        err = released;
    return err;
}
