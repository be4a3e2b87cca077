/*
 * Turns a handle drag into a stored change of a line, box, ellipse or polygon. The drag runs on a
 * copy of the record; a polygon's points are then refitted or regenerated, ApplyShapeTrack writes
 * the result to the page object and has the text rewrapped, and the geometry before and after goes
 * into g_undo. One undo routine serves both directions by flipping a flag, and the commit routine
 * deletes the point list that the final state does not use. An earlier operation has to be
 * committed before g_undo is overwritten, because it may hold the last reference to a list.
 */
#include "tools/ShapeResize.h"

#include "tools/HitTest.h"
#include "tools/DrawShapes.h"
#include "tools/Invalidate.h"
#include "tools/ObjectResize.h"
#include "tools/PolygonTool.h"
#include "tools/ShapeDrag.h"
#include "tools/ShapePoints.h"
#include "tools/TextWrap.h"
#include "tools/TextWrapBoundary.h"
#include "tools/ToolHandles.h"
#include "tools/ToolPolygonPoints.h"
#include "tools/ToolTransform.h"
#include "tools/TransformUndo.h"
#include "tools/Undo.h"
#include "tools/VertexReshape.h"

#include "store/ObjectRecords.h"
#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "store/PubContext.h"
#include "store/SegXformStore.h"

#include <vector>

namespace {

// What a resize changes of the record.
struct ShapeGeometry {
    ShortRect bounds{};
    ShortPoint start{}, end{};
    std::uint8_t dirY = 0, dirX = 0;
    // Both -1 and 0 count as no list, as HasList tests.
    std::int16_t pointListId = -1;
    bool closed = false;   // a polygon's closed flag (an end vertex dropped on the other)
};
struct ShapeResizeUndo {
    SEGPOS pos{};
    ShapeGeometry before, after;
    // False while `after` stands in the store, true once `before` has been put back. It picks what
    // the next undo or redo writes and which list a commit deletes.
    bool undone = false;
};
ShapeResizeUndo g_undo;

bool HasList(std::int16_t id) { return id != -1 && id != 0; }

ShapeGeometry GeometryOf(const SEGMENT& s)
{
    ShapeGeometry g;
    g.bounds = s.bounds;
    if (GetSegKind(s) == kSegKindLine) {
        g.start = s.line.start;
        g.end = s.line.end;
        g.dirY = s.kindBytes[kLineDirYAt - kSegKindPartOffset];
        g.dirX = s.kindBytes[kLineDirXAt - kSegKindPartOffset];
    } else if (GetSegKind(s) == kSegKindPolygon) {
        g.pointListId = s.polygon.pointListId;
        g.closed = PolyFlag(s, kPolyClosed);
    }
    return g;
}

// The destination's kind decides what is written besides the bounds. A polygon without its own
// points keeps its list id and closed flag here: its points are generated from the rectangle, and
// a saved id may name a list that is gone.
void SetGeometry(SEGMENT* s, const ShapeGeometry& g)
{
    s->bounds = g.bounds;
    if (GetSegKind(*s) == kSegKindLine) {
        s->line.start = g.start;
        s->line.end = g.end;
        s->kindBytes[kLineDirYAt - kSegKindPartOffset] = g.dirY;
        s->kindBytes[kLineDirXAt - kSegKindPartOffset] = g.dirX;
    } else if (GetSegKind(*s) == kSegKindPolygon && HasOwnPoints(*s)) {
        s->polygon.pointListId = g.pointListId;
        SetPolyFlag(s, kPolyClosed, g.closed);
    }
}

// A copy of a polygon's own point list with its points mapped from `from` onto `to`; the new
// list's id in *id.
lc::ErrCode FittedPointListCopy(std::int16_t source, const ShortRect& from, const ShortRect& to,
                                std::int16_t* id)
{
    *id = -1;
    std::vector<ShortPoint> points;
    if (lc::ErrCode err = ReadStoredPoints(source, &points))
        return err;
    HSTORELIST list = 0;
    const HSTORE store = CurrentPub().store;
    if (lc::ErrCode err = NewPointList(store, 1, id, &list))
        return err;
    lc::ErrCode err = points.empty() ? lc::kNoErr
                                     : FSInsertBytes(list, -2, static_cast<std::uint32_t>(points.size()),
                                                     0, points.data());
    // The points go in unchanged and are mapped inside the new list, so the source list stays
    // intact for the undo.
    if (err == lc::kNoErr)
        err = MapPointListBetweenRects(list, from, to, false);
    lc::IgnoreCode(CloseListHandle(&list), "the new list is written");
    if (err != lc::kNoErr)
        lc::IgnoreCode(DeleteListById(store, id), "a half-made copy goes");
    return err;
}

// The polygon's points for its new rectangle: a regular polygon generated again (its old list
// goes: it is made again on undo), one with its own points a fitted copy.
lc::ErrCode FitPolygonPoints(SEGMENT* polygon, const ShortRect& from)
{
    if (!HasOwnPoints(*polygon))
        return RegeneratePolygonPoints(CurrentPub().store, polygon, polygon->bounds, false);
    std::int16_t id = -1;
    if (lc::ErrCode err = FittedPointListCopy(polygon->polygon.pointListId, from, polygon->bounds, &id))
        return err;
    // The id changes only once the copy is complete; after a failure the polygon still names its
    // old list.
    polygon->polygon.pointListId = id;
    return lc::kNoErr;
}

void DiscardShapeResizeUndo(void*)
{
    // The resize stands: the list before it goes; it stands undone: the one it made.
    std::int16_t id = g_undo.undone ? g_undo.after.pointListId : g_undo.before.pointListId;
    // A list that both states name is kept, since the shape still uses it. With 12 before and 12
    // after nothing is deleted; with 12 before and 15 after, a standing resize deletes 12 and an
    // undone one deletes 15.
    if (HasList(id) && id != (g_undo.undone ? g_undo.before.pointListId : g_undo.after.pointListId))
        lc::IgnoreCode(DeleteListById(CurrentPub().store, &id), "an orphan the integrity pass finds");
    // The reset puts both ids back to -1, so a second call finds nothing to delete.
    g_undo = ShapeResizeUndo{};
}

void UndoShapeResize(std::int16_t*)
{
    SEGMENT rec;
    if (!FindShapeRecord(g_undo.pos, &rec))
        return;
    const ShapeGeometry& to = g_undo.undone ? g_undo.after : g_undo.before;
    SetGeometry(&rec, to);
    // SetGeometry has restored the bounds but not the list of such a polygon, so its points are
    // generated from those bounds.
    if (GetSegKind(rec) == kSegKindPolygon && !HasOwnPoints(rec))
        lc::IgnoreCode(RegeneratePolygonPoints(CurrentPub().store, &rec, rec.bounds, false),
                       "the polygon keeps its points");
    // Flipping the flag makes the next call write the other state, so this routine is its own
    // redo.
    g_undo.undone = !g_undo.undone;
    UndoState& u = CurrentUndo();
    u.undoString = g_undo.undone ? kRedoStringShapeResize : kUndoStringShapeResize;
    RefreshUndoItem();
    lc::IgnoreCode(ApplyShapeTrack(g_undo.pos, rec, true), "the shape stays as it is");
}

void RecordResizeUndo(const SEGPOS& pos, const ShapeGeometry& before, const ShapeGeometry& after)
{
    g_undo = ShapeResizeUndo{pos, before, after, false};
    UndoState& u = CurrentUndo();
    u.undoA = &UndoShapeResize;
    u.commitA = &DiscardShapeResizeUndo;
    u.undoB = nullptr;
    u.commitB = nullptr;
    u.undoString = kUndoStringShapeResize;
    RefreshUndoItem();
}

}  // namespace

lc::ErrCode ApplyShapeTrack(const SEGPOS& pos, const SEGMENT& tracked, bool invalidateOld)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.pageObjects == 0)
        return lc::Fail(lc::kErrRefused);
    SEGITER it;
    SEGMENT* seg = SegmentAtPos(&it, &ctx, &pos);
    if (!seg) {
        EndSegIter(&it);
        return lc::Fail(lc::kErrRefused);
    }
    // Taken before any change: the invalidation and the rewrap of the old place need the geometry
    // that is overwritten below.
    const SEGMENT old = *seg;
    if (invalidateOld) {
        InvalSegment(&old);
    } else {
        seg->flags = static_cast<std::uint16_t>(seg->flags | kSegHandlesShown);
        // Only a selected object gets its handles back; for any other the flag just set is taken
        // off again.
        if ((seg->flags & kSegSelected) == 0)
            seg->flags = static_cast<std::uint16_t>(seg->flags & ~kSegHandlesShown);
    }
    // ResizeShapeByHandle sets the busy string just before it calls, so force is false for its
    // write. It is true after UndoShapeResize, which sets an undo or redo string first.
    const bool force = CurrentUndo().undoString != kUndoStringBusy;
    if (old.wrapMode != 1)
        PrepareRewrap(&old, true, force);
    seg->wrapListId = tracked.wrapListId;
    SetGeometry(seg, GeometryOf(tracked));
    // SetGeometry passes over the id of a polygon without its own points, yet regenerating may
    // have given it a new list, so the id is copied here for both sorts.
    if (GetSegKind(*seg) == kSegKindPolygon)
        seg->polygon.pointListId = tracked.polygon.pointListId;
    if (GetSegKind(*seg) == kSegKindLine)
        SetLineSegBounds(seg);
    if (seg->wrapMode == 2)
        lc::IgnoreCode(ClampWrapBoundaryToPasteboard(seg, ctx.store), "the standoffs stay as tracked");
    // Copied while the iterator still holds the object; the invalidation and the rewrap run on
    // this copy after EndSegIter.
    const SEGMENT now = *seg;
    DirtyCurSegment(&it);
    EndSegIter(&it);
    InvalSegment(&now);
    if (old.wrapMode != 1 || now.wrapMode != 1)
        lc::IgnoreCode(RewrapAfterChange(&now, true, force), "the text is rewrapped next time");
    return it.error;
}

void ResizeShapeByHandle(LayoutEvent* event, std::int16_t* state)
{
    if (!event || !state)
        return;
    // A selected in-line shape is resized in its own frame, through its host story.
    if (SelectedInline at; FindSelectedInline(-1, &at, nullptr, &event->pos)) {
        TrackHandleDrag(event, state);
        return;
    }
    SEGMENT rec;
    if (!FindShapeRecord(event->pos, &rec))
        return;
    const std::uint8_t kind = GetSegKind(rec);
    if (IsReshapingPolygon(rec) && IsPolyVertexHit()) {
        DragPolyVertex(event, state);
        return;
    }
    if ((rec.flags & (kSegCounterpart | kSegNoFraming)) != 0 ||
        (kind != kSegKindLine && kind != kSegKindBox && kind != kSegKindEllipse &&
         kind != kSegKindPolygon))
        return;
    if (SegHasXform(rec)) {
        // A turned, skewed or flipped shape is resized in its own frame through its transform.
        if (kind != kSegKindLine)
            TrackHandleDrag(event, state);
        return;
    }
    const auto hit = static_cast<HitHandle>(event->part);
    std::int16_t ref = static_cast<std::int16_t>(ToHandleCode(hit));
    if (kind == kSegKindLine) {
        if (HandleColumn(hit) == 1)
            return;   // the middle of a line moves it
        ref = static_cast<std::int16_t>(LineHandleCode(rec, HandleColumn(hit) == 0 ? 0 : 1));
    }
    ShortPoint handle{}, opposite{};
    std::int16_t cursor = 0;
    const std::int16_t mode = GetHandlePoints(&rec, ref, &handle, &opposite, nullptr, &cursor);
    if (mode == 0)
        return;
    lc::IgnoreCode(CommitUndo(nullptr), "the earlier operation is made final as far as it goes");
    const ShapeGeometry before = GeometryOf(rec);
    {
        // The stored object shows neither highlight nor handles while the copy is tracked.
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        SEGITER it;
        if (SEGMENT* seg = SegmentAtPos(&it, &ctx, &event->pos)) {
            seg->flags = static_cast<std::uint16_t>(seg->flags & ~kSegHandlesShown);
            DirtyCurSegment(&it);
        }
        EndSegIter(&it);
        InvalSegment(&rec);
    }
    SEGMENT copy = rec;
    ShapeTrack track = BeginShapeTrack(&copy, handle, opposite, mode);
    TrackShapeDrag(&track);
    const auto moved = [&](const ShapeGeometry& g) {
        return g.bounds != before.bounds || g.start != before.start || g.end != before.end;
    };
    // The stored points still fit the rectangle from before the drag, so that one is the source of
    // the mapping. On failure copy equals rec again, moved(after) is false and no undo is
    // recorded.
    if (moved(GeometryOf(copy)) && kind == kSegKindPolygon &&
        FitPolygonPoints(&copy, rec.bounds) != lc::kNoErr)
        copy = rec;   // points that cannot be made leave the polygon as it was
    const ShapeGeometry after = GeometryOf(copy);
    CurrentUndo().undoString = kUndoStringBusy;
    // Runs even when nothing moved, because the handles hidden before the drag are shown again
    // here.
    lc::IgnoreCode(ApplyShapeTrack(event->pos, copy, false), "a shape that is gone stays gone");
    if (!moved(after))
        return;
    RecordResizeUndo(event->pos, before, after);
}

void RecordShapeResizeUndo(const SEGPOS& pos, const SEGMENT& before, const SEGMENT& after)
{
    // Nothing is committed here, so the caller must have made any earlier operation final first.
    RecordResizeUndo(pos, GeometryOf(before), GeometryOf(after));
}
