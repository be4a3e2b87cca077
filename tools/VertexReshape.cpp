/*
 * Edits the stored points of a polygon one vertex at a time. The hit test leaves the pressed
 * vertex in g_hit, and the delete, open and drag commands take their index from there, while
 * insertion finds its edge from the click itself. Deletion and insertion change the point list in
 * place and keep the one vertex in g_undo, from which the undo and redo hooks put it back or
 * remove it. Opening at a later vertex and dragging write a new list and make the polygon name it;
 * a drag leaves its undo to the resize record. Segment iterators are ended before a frame is
 * refitted.
 */
#include "tools/VertexReshape.h"

#include "tools/HitTest.h"
#include "tools/Invalidate.h"
#include "tools/PolygonTool.h"
#include "tools/ShapePoints.h"
#include "tools/ShapeResize.h"
#include "tools/ToolPolygonPoints.h"
#include "tools/ToolTransform.h"
#include "tools/Undo.h"

#include "store/FrameContent.h"
#include "store/FrameOptions.h"
#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "store/PubContext.h"
#include "store/SegXformStore.h"
#include "view/DrawDC.h"
#include "view/ViewTransform.h"
#include "view/XorFeedback.h"

#include "platform/win/Gdi.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

// Filled at the press and read later by the commands, which therefore check the index against the
// list's present size before they use it.
PolyVertexHit g_hit;
// Holds a value only between BeginJoinMarker and EndJoinMarker, that is, while an end vertex of an
// open polygon is dragged. In other drags it is empty and TrackJoinMarker does nothing.
std::optional<CloseMarker> g_joinMarker;

// The vertex undo record: the object, its point list, the vertex and its index.
struct VertexUndo {
    SEGPOS pos{};
    // -1 stands for no saved vertex. The hooks compare this id with the polygon's own before they
    // touch the list.
    std::int16_t listId = -1;
    std::int32_t index = -1;
    ShortPoint point{};
};
VertexUndo g_undo;

// Device pixels: the least reach of a click around an edge, so that thin lines can still be hit.
constexpr int kMinInsertTolerance = 5;

// The reshaping polygon at `pos`, reached through `it` (null when it is not one).
SEGMENT* ReshapingPolygon(SEGITER* it, PUBCONTEXT* ctx, const SEGPOS* pos)
{
    GetPubContext(ctx);
    if (ctx->pageObjects == 0)
        return nullptr;
    // The segment is reached through the caller's iterator, so the caller uses the pointer first
    // and calls EndSegIter afterwards, also when this answers null.
    SEGMENT* seg = SegmentAtPos(it, ctx, pos);
    return seg && IsReshapingPolygon(*seg) ? seg : nullptr;
}

lc::ErrCode ReadPolygonPoints(const SEGMENT& seg, std::vector<ShortPoint>* out)
{
    return ReadStoredPoints(seg.polygon.pointListId, out);
}

// One vertex inserted at `index` (insert) or the one there deleted, in the list `id`.
lc::ErrCode EditVertex(std::int16_t id, std::int32_t index, ShortPoint p, bool insert)
{
    HSTORELIST list = 0;
    if (lc::ErrCode err = OpenStoredPoints(id, 1, &list))
        return err;
    // The list is edited in place and keeps its id, which lets the undo record find it again. A
    // deletion does not use `p`. The edit's result is the one returned; a failure to close is
    // ignored.
    const lc::ErrCode err = insert ? FSInsertBytes(list, index, 1, 0, &p)
                                   : DeleteListElement(list, index);
    lc::IgnoreCode(CloseListHandle(&list), "the list is written");
    return err;
}

// Declared ahead because each undo hook installs its redo partner and the other way round.
void UndoVertexDelete(std::int16_t*);
void RedoVertexDelete(std::int16_t*);
void UndoVertexInsert(std::int16_t*);
void RedoVertexInsert(std::int16_t*);

// The commit hook of both vertex records. There is no list to delete, since these edits made none;
// forgetting the saved vertex is enough.
void ClearVertexUndo(void*)
{
    UndoState& u = CurrentUndo();
    u.undoString = 0;
    u.undoA = nullptr;
    u.commitA = nullptr;
    g_undo = VertexUndo{};
}

// Installs the hooks first and the saved vertex with them; `index` is where the vertex stood
// before a deletion or where an insertion put it. The caller publishes the Undo item.
void RecordVertexUndo(UndoHook hook, std::uint16_t string, const SEGPOS& pos, std::int16_t id,
                      std::int32_t index, ShortPoint p)
{
    UndoState& u = CurrentUndo();
    u.undoA = hook;
    u.commitA = &ClearVertexUndo;
    // The Undo command runs hook B after hook A, so a B left from another operation would run
    // along with this one.
    u.undoB = nullptr;
    u.commitB = nullptr;
    u.undoString = string;
    g_undo = VertexUndo{pos, id, index, p};
}

// The body of the four hooks: the saved vertex put back (insert) or taken away, the object's
// bounds from its points, then `next` installed with `string`.
// A frame with content at `pos` marked for refitting and refitted (its shape changed).
void RefitFrameAt(const SEGPOS& pos)
{
    const HSTORELIST page = CurrentPub().pageObjects;
    // An index means something only within its own list: on another page the same index would name
    // a different object.
    if (page == 0 || pos.listId != FSGetListId(page))
        return;
    auto* frame = reinterpret_cast<SEGMENT*>(FSLockElement(page, pos.index, 0));
    if (!frame)
        return;
    if (IsFrame(frame) && frame->contentKey != -1) {
        frame->frameFlags = static_cast<std::uint16_t>(frame->frameFlags | kFrameRefit);
        // The flag is written straight through the lock, without an iterator's DirtyCurSegment, so
        // the block has to be marked here.
        lc::IgnoreCode(FSMarkModified(FSGetListCurrentBlock(page)), "the refit below writes it");
        lc::IgnoreCode(RefitFrameContent(&frame, nullptr, nullptr, 0),
                       "the content keeps its old fit");
    }
    lc::IgnoreCode(FSReleaseElement(page), "the lock just taken");
}

// The hooks of the vertex records; those of a deletion refit a frame's content too.
void RunVertexHook(bool insert, UndoHook next, std::uint16_t string, bool refit)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    SEGITER it;
    SEGMENT* seg = ctx.pageObjects != 0 ? SegmentAtPos(&it, &ctx, &g_undo.pos) : nullptr;
    // The object must still be a polygon naming the saved list, or the saved index would not fit
    // its points. Otherwise the hook changes nothing and the Undo item stays as it was.
    if (!seg || GetSegKind(*seg) != kSegKindPolygon || seg->polygon.pointListId != g_undo.listId) {
        EndSegIter(&it);
        return;
    }
    // Called before and after the edit, because the bounds may change in between and both the old
    // and the new area need redrawing.
    InvalSegment(seg);
    if (EditVertex(g_undo.listId, g_undo.index, g_undo.point, insert) == lc::kNoErr) {
        lc::IgnoreCode(UpdatePolygonGeometry(seg), "the bounds stay as they were");
        DirtyCurSegment(&it);
    }
    InvalSegment(seg);
    EndSegIter(&it);
    if (refit)
        RefitFrameAt(g_undo.pos);
    // The partner takes the place of this hook, so the next Undo command reverses what was just
    // done.
    CurrentUndo().undoA = next;
    CurrentUndo().undoString = string;
    RefreshUndoItem();
}

// Example: deleting index 1 of A B C D leaves A C D. Undo inserts B at 1 again and shows 10219;
// redo deletes index 1 and shows 10218.
void UndoVertexDelete(std::int16_t*) { RunVertexHook(true, &RedoVertexDelete, kUndoStringVertexDelete + 1, true); }
void RedoVertexDelete(std::int16_t*) { RunVertexHook(false, &UndoVertexDelete, kUndoStringVertexDelete, true); }
// The mirror of the deletion pair: undo removes the vertex and redo inserts it. No refit is asked
// for, as the insertion itself does none.
void UndoVertexInsert(std::int16_t*) { RunVertexHook(false, &RedoVertexInsert, kUndoStringVertexInsert + 1, false); }
void RedoVertexInsert(std::int16_t*) { RunVertexHook(true, &UndoVertexInsert, kUndoStringVertexInsert, false); }

}  // namespace

PolyVertexHit& CurrentPolyVertexHit() { return g_hit; }

// The point, the two ends and the count keep their old values, so look at `hit` before reading
// them.
void ResetPolyVertexHit()
{
    g_hit.hit = false;
    g_hit.index = -1;
    g_hit.joined = false;
    g_hit.joinedIndex = -1;
}

// Sets these two fields alone; HitTestPolyVertices fills in the points and the count itself.
void SetPolyVertexHit(std::int32_t index)
{
    g_hit.hit = true;
    g_hit.index = index;
}

bool IsPolyVertexHit() { return g_hit.hit; }

bool IsReshapingPolygon(const SEGMENT& seg)
{
    return GetSegKind(seg) == kSegKindPolygon && PolyFlag(seg, kPolyIrregular) &&
           PolyFlag(seg, kPolyReshaping);
}

bool HitTestPolyVertices(const SEGMENT& seg, std::int16_t x, std::int16_t y,
                         std::int32_t tolerance, std::int32_t* index)
{
    // Reset before the first test, so that each failing return leaves no hit from an earlier
    // press.
    ResetPolyVertexHit();
    std::vector<ShortPoint> points;
    if (!IsReshapingPolygon(seg) || ReadPolygonPoints(seg, &points) != lc::kNoErr ||
        points.size() < 2)
        return false;
    std::uint16_t at = 0;
    bool onVertex = false;
    // A point on an edge but not on a vertex also counts as a miss here.
    if (!HitTestBoundaryOutline(points.data(), points.size(), x, y, tolerance, &at, &onVertex) ||
        !onVertex)
        return false;
    SetPolyVertexHit(at);
    g_hit.point = points[at];
    g_hit.first = points.front();
    g_hit.last = points.back();
    g_hit.count = static_cast<std::int32_t>(points.size());
    if (index)
        *index = at;
    return true;
}

bool CanUndoVertexEdit(const SEGMENT& polygon)
{
    if (SegHasXform(polygon))
        return false;
    // All three conditions must hold. A polygon with contentKey -1 has no content and can be
    // undone whatever its other fields say.
    const bool fitted = polygon.contentKey != -1 &&
                        (polygon.frameFlags & kFrameContentNotText) != 0 &&
                        polygon.polygon.fitting == 1;
    return !fitted;
}

void DeletePolyVertex(LayoutEvent* event, std::int16_t* state)
{
    if (!event)
        return;
    // Ctrl is tested before the vertex count, so a triangle can be opened although none of its
    // vertices can be deleted.
    if ((event->flags & kLayoutFlagCtrl) != 0) {
        OpenPolygonAtVertex(event, state);
        return;
    }
    PUBCONTEXT ctx{};
    SEGITER it;
    SEGMENT* seg = ReshapingPolygon(&it, &ctx, &event->pos);
    std::vector<ShortPoint> points;
    // Four points are the least that allow a deletion, since three must remain.
    if (!seg || ReadPolygonPoints(*seg, &points) != lc::kNoErr || points.size() <= 3 ||
        g_hit.index < 0 || g_hit.index >= static_cast<std::int32_t>(points.size())) {
        EndSegIter(&it);
        return;
    }
    InvalSegment(seg);
    // Copied before the edit, because the undo record needs the point after it has left the list.
    const ShortPoint p = points[static_cast<std::size_t>(g_hit.index)];
    const std::int16_t id = seg->polygon.pointListId;
    const bool deleted = EditVertex(id, g_hit.index, p, false) == lc::kNoErr;
    if (deleted) {
        MarkPolyReshaped(seg);
        lc::IgnoreCode(UpdatePolygonGeometry(seg), "the bounds stay as they were");
        DirtyCurSegment(&it);
        if (CanUndoVertexEdit(*seg)) {
            RecordVertexUndo(&UndoVertexDelete, kUndoStringVertexDelete, event->pos, id,
                             g_hit.index, p);
            RefreshUndoItem();
        }
    }
    InvalSegment(seg);
    EndSegIter(&it);
    // Waits until the iterator has ended, because the refit locks the same element itself.
    if (deleted)
        RefitFrameAt(event->pos);
}

void OpenPolygonAtVertex(LayoutEvent* event, std::int16_t*)
{
    if (!event)
        return;
    PUBCONTEXT ctx{};
    SEGITER it;
    SEGMENT* seg = ReshapingPolygon(&it, &ctx, &event->pos);
    std::vector<ShortPoint> points;
    if (!seg || ReadPolygonPoints(*seg, &points) != lc::kNoErr || g_hit.index < 0 ||
        g_hit.index >= static_cast<std::int32_t>(points.size())) {
        EndSegIter(&it);
        return;
    }
    // The list already starts at this vertex, so the points can stay and the flag alone decides
    // whether the last point joins the first.
    if (g_hit.index == 0) {
        SetPolyFlag(seg, kPolyClosed, !PolyFlag(*seg, kPolyClosed));
        DirtyCurSegment(&it);
        InvalSegment(seg);
        EndSegIter(&it);
        RefitFrameAt(event->pos);
        return;
    }
    // The gap of an open polygon lies between the last and the first point, so the chosen vertex
    // must come first. Example: A B C D opened at index 2 becomes C D A B, with the gap between B
    // and C.
    std::rotate(points.begin(), points.begin() + g_hit.index, points.end());
    const HSTORE store = CurrentPub().store;
    std::int16_t id = -1;
    HSTORELIST list = 0;
    if (NewPointList(store, 1, &id, &list) != lc::kNoErr) {
        EndSegIter(&it);
        return;
    }
    const lc::ErrCode err =
        FSInsertBytes(list, -2, static_cast<std::uint32_t>(points.size()), 0, points.data());
    lc::IgnoreCode(CloseListHandle(&list), "the new list is written");
    if (err != lc::kNoErr) {
        // The polygon has not been touched yet, so dropping the new list is all the cleanup a
        // failed write needs.
        lc::IgnoreCode(DeleteListById(store, &id), "the polygon keeps its old list");
        EndSegIter(&it);
        return;
    }
    // The old list goes, and with it an undo record that still names it.
    std::int16_t old = seg->polygon.pointListId;
    if (g_undo.listId == old) {
        lc::IgnoreCode(ClearUndo(), "the undo record names the old list");
        // ClearUndo runs no commit hook, so the saved vertex has to be cleared by hand.
        g_undo = VertexUndo{};
    }
    SetPolyFlag(seg, kPolyClosed, false);
    seg->polygon.pointListId = id;
    DirtyCurSegment(&it);
    InvalSegment(seg);
    EndSegIter(&it);
    // Deleted last, once the polygon names the new list, so that it never names a deleted one.
    lc::IgnoreCode(DeleteListById(store, &old), "an orphan list the integrity pass reports");
}

void InsertPolyVertexAtClick(LayoutEvent* event, std::int16_t*)
{
    if (!event)
        return;
    PUBCONTEXT ctx{};
    SEGITER it;
    SEGMENT* seg = ReshapingPolygon(&it, &ctx, &event->pos);
    std::vector<ShortPoint> points;
    // A transformed polygon is refused because the click is compared with the stored points
    // directly, without a transform.
    if (!seg || SegHasXform(*seg) || ReadPolygonPoints(*seg, &points) != lc::kNoErr ||
        points.size() < 2) {
        EndSegIter(&it);
        return;
    }
    // The stroke's width in pixels, taken as a difference so that the view's offset drops out, but
    // at least 5. A stroke 12 pixels wide gives 12, one of 2 pixels gives 5.
    const int tolerance = std::max<int>(
        kMinInsertTolerance, PageToDeviceX(static_cast<std::int16_t>(seg->polygon.strokeWeight >> 6)) -
                                 PageToDeviceX(0));
    // Distances are compared squared, which saves the root: a tolerance of 5 starts at 25, and a
    // foot exactly 5 pixels away is not taken.
    double best = static_cast<double>(tolerance) * tolerance;
    std::int32_t at = -1;
    double footX = 0, footY = 0;
    const double cx = event->x, cy = event->y;
    const std::size_t n = points.size();
    // The edge's number is also the insertion index: a click on the edge from vertex 1 to vertex 2
    // gives 2, and the new point lands between them.
    for (std::size_t i = 0; i < n; ++i) {
        // Edge from vertex i - 1 (the last for i = 0) to vertex i.
        const ShortPoint a = points[(i + n - 1) % n];
        const ShortPoint b = points[i];
        const double ax = PageToDeviceX(a.h), ay = PageToDeviceY(a.v);
        const double bx = PageToDeviceX(b.h), by = PageToDeviceY(b.v);
        const double dx = bx - ax, dy = by - ay;
        const double len2 = dx * dx + dy * dy;
        // Two vertices on the same pixel give no direction, and the division below would be by
        // zero.
        if (len2 == 0)
            continue;
        // The foot of the perpendicular as a fraction of the edge. Example: edge (0,0) to (10,0)
        // and click (4,3) give u = 40 / 100 = 0.4, foot (4,0) and squared distance 9.
        const double u = ((cx - ax) * dx + (cy - ay) * dy) / len2;
        if (u < 0 || u > 1)
            continue;
        const double fx = ax + u * dx, fy = ay + u * dy;
        const double d2 = (cx - fx) * (cx - fx) + (cy - fy) * (cy - fy);
        if (d2 < best) {
            best = d2;
            at = static_cast<std::int32_t>(i);
            footX = fx;
            footY = fy;
        }
    }
    if (at < 0) {
        EndSegIter(&it);
        return;
    }
    // The vertex goes to the foot on the edge, not to the click, so the outline keeps its shape up
    // to rounding. The list holds page units, hence the way back from pixels.
    const ShortPoint p(DeviceToPageX(static_cast<std::int16_t>(footX + 0.5)),
                       DeviceToPageY(static_cast<std::int16_t>(footY + 0.5)));
    const std::int16_t id = seg->polygon.pointListId;
    if (EditVertex(id, at, p, true) == lc::kNoErr) {
        MarkPolyReshaped(seg);
        lc::IgnoreCode(UpdatePolygonGeometry(seg), "the bounds stay as they were");
        DirtyCurSegment(&it);
        InvalSegment(seg);
        RecordVertexUndo(&UndoVertexInsert, kUndoStringVertexInsert, event->pos, id, at, p);
        RefreshUndoItem();
    }
    EndSegIter(&it);
}

void BeginJoinMarker(ShortPoint page)
{
    g_joinMarker = CloseMarker{};
    // The marker works in device pixels, as do the points TrackJoinMarker gets.
    g_joinMarker->at = ShortPoint(PageToDeviceX(page.h), PageToDeviceY(page.v));
}

void TrackJoinMarker(ShortPoint device)
{
    if (!g_joinMarker)
        return;
    if (g_joinMarker->IsNear(device))
        g_joinMarker->Show();
    else
        g_joinMarker->Hide();
}

void EndJoinMarker()
{
    if (!g_joinMarker)
        return;
    // Whether the marker was showing at the end decides the join; the distance is not measured
    // again.
    if (g_joinMarker->shown) {
        g_joinMarker->Hide();
        g_hit.joined = true;
        g_hit.joinedIndex = g_hit.index;
    }
    g_joinMarker.reset();
}

void DragPolyVertex(LayoutEvent* event, std::int16_t* state)
{
    static_cast<void>(state);
    SEGMENT rec;
    std::vector<ShortPoint> points;
    // The drag runs on a copy of the record and its points; the stored object is looked up again
    // once the mouse is released.
    if (!event || !IsPolyVertexHit() || !FindShapeRecord(event->pos, &rec) ||
        !IsReshapingPolygon(rec) || SegHasXform(rec) ||
        ReadPolygonPoints(rec, &points) != lc::kNoErr || g_hit.index < 0 ||
        g_hit.index >= static_cast<std::int32_t>(points.size()))
        return;
    const auto index = static_cast<std::size_t>(g_hit.index);
    const bool closed = PolyFlag(rec, kPolyClosed);
    // An end vertex of an open polygon dragged onto the other end closes it.
    const bool end = !closed && points.size() >= 2 && (index == 0 || index + 1 == points.size());
    if (end)
        BeginJoinMarker(index == 0 ? points.back() : points.front());
    std::vector<ShortPoint> moved = points;
    const ShortPoint last = TrackPagePoint(ShortPoint(event->x, event->y), [&](ShortPoint p) {
        moved[index] = p;
        std::vector<POINT> device;
        device.reserve(moved.size());
        for (const ShortPoint& q : moved)
            device.push_back(POINT{PageToDeviceX(q.h), PageToDeviceY(q.v)});
        // An open polygon is drawn without its closing edge.
        XorPointList(device.data(), static_cast<int>(device.size()), closed);
        TrackJoinMarker(ShortPoint(static_cast<std::int16_t>(device[index].x),
                                   static_cast<std::int16_t>(device[index].y)));
    });
    if (end)
        EndJoinMarker();
    // Built afresh from the original points and the point the tracking returned, not from what the
    // last feedback step left behind.
    moved = points;
    moved[index] = last;
    // Joining drops the dragged vertex, which would double the other end. Example: in an open A B
    // C D with D dropped on A, index 3 goes and A B C is closed. With three points the vertex is
    // just moved.
    const bool join = end && g_hit.joined && moved.size() >= 4;
    if (join)
        moved.erase(moved.begin() + static_cast<std::ptrdiff_t>(index));
    // Nothing moved, so the earlier operation is not made final and can still be undone.
    if (moved == points)
        return;
    lc::IgnoreCode(CommitUndo(nullptr), "the earlier operation is made final as far as it goes");
    // The drag's points go into a list of their own, so that the undo can name the one before.
    std::int16_t copyId = -1;
    HSTORELIST list = 0;
    if (NewListOf(moved, &copyId, &list) != lc::kNoErr)
        return;
    lc::IgnoreCode(CloseListHandle(&list), "the new list is written");
    PUBCONTEXT ctx{};
    SEGITER it;
    SEGMENT* seg = ReshapingPolygon(&it, &ctx, &event->pos);
    if (!seg) {
        EndSegIter(&it);
        lc::IgnoreCode(DeleteListById(CurrentPub().store, &copyId), "nothing names the copy");
        return;
    }
    // Taken before the first write and so still naming the old list, which is kept for the undo.
    // `after` is copied once the list, flag and bounds are all new.
    const SEGMENT before = *seg;
    InvalSegment(seg);
    seg->polygon.pointListId = copyId;
    if (join)
        SetPolyFlag(seg, kPolyClosed, true);
    MarkPolyReshaped(seg);
    lc::IgnoreCode(UpdatePolygonGeometry(seg), "the bounds stay as they were");
    DirtyCurSegment(&it);
    InvalSegment(seg);
    const SEGMENT after = *seg;
    EndSegIter(&it);
    RefitFrameAt(event->pos);
    RecordShapeResizeUndo(event->pos, before, after);
}
