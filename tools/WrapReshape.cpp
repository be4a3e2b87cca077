#include "tools/WrapReshape.h"

#include "tools/ShapePoints.h"
#include "tools/TextWrap.h"
#include "tools/TextWrapBoundary.h"
#include "tools/ToolTransform.h"
#include "tools/Undo.h"

#include "app/framework/Alerts.h"
#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "store/PubContext.h"
#include "store/SegXformStore.h"
#include "foundation/ItemTransform.h"
#include "foundation/Matrix.h"
#include "view/DrawDC.h"
#include "view/MouseTracking.h"
#include "view/Rulers.h"
#include "view/ViewTransform.h"
#include "view/XorFeedback.h"

#include "platform/win/Input.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::uint16_t kUndoStringWrapMove = 10212;
constexpr std::uint16_t kUndoStringWrapDelete = 10218;
constexpr std::uint16_t kUndoStringWrapInsert = 10241;
// Pixels of the pick distance; a vertex dropped within three of them plus two of a neighbour
// lands on it.
constexpr int kPickPixels = 3;

// What an edit changed: the boundary before and after it.
struct WrapState {
    std::uint8_t mode = 1;
    std::int16_t listId = -1;
    std::int16_t standoffs[4] = {};
    std::vector<ShortPoint> points;   // relative to the bounds' left and top
};
struct WrapUndo {
    SEGPOS pos{};
    WrapState before, after;
    bool undone = false;
};
WrapUndo g_undo;

// Writes the boundary fields of `rec` into the stored object at `pos`.
bool StoreBoundary(const SEGPOS& pos, const SEGMENT& rec)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    SEGITER it;
    SEGMENT* seg = ctx.pageObjects != 0 ? SegmentAtPos(&it, &ctx, &pos) : nullptr;
    if (seg) {
        seg->wrapMode = rec.wrapMode;
        seg->wrapListId = rec.wrapListId;
        std::copy(rec.wrapStandoffs, rec.wrapStandoffs + 4, seg->wrapStandoffs);
        DirtyCurSegment(&it);
    }
    EndSegIter(&it);
    return seg != nullptr;
}

// The list's records replaced by `points`.
lc::ErrCode RewriteList(std::int16_t id, const std::vector<ShortPoint>& points)
{
    HSTORELIST list = 0;
    if (lc::ErrCode err = OpenStoredPoints(id, 1, &list))
        return err;
    const std::uint32_t had = FSGetListElementCount(list);
    lc::ErrCode err = had > 0 ? FSChangeElements(list, 1, 0, had, 0, 0) : lc::kNoErr;
    if (err == lc::kNoErr && !points.empty())
        err = FSInsertBytes(list, -2, static_cast<std::uint32_t>(points.size()), 0, points.data());
    lc::IgnoreCode(CloseListHandle(&list), "the list is written");
    return err;
}

WrapState StateOf(const SEGMENT& rec, const std::vector<ShortPoint>& points)
{
    WrapState s;
    s.mode = rec.wrapMode;
    s.listId = rec.wrapListId;
    std::copy(rec.wrapStandoffs, rec.wrapStandoffs + 4, s.standoffs);
    s.points = points;
    return s;
}

void ApplyState(SEGMENT* rec, const WrapState& s)
{
    rec->wrapMode = s.mode;
    rec->wrapListId = s.listId;
    std::copy(s.standoffs, s.standoffs + 4, rec->wrapStandoffs);
}

// The standoffs are stored left, right, top, bottom (bytes 16, 18, 20, 22), around `base`
// (the bounds, or a transformed object's base rectangle).
ShortRect StandoffRect(const SEGMENT& s, const ShortRect& base)
{
    return ShortRect(static_cast<std::int16_t>(base.left - s.wrapStandoffs[0]),
                     static_cast<std::int16_t>(base.top - s.wrapStandoffs[2]),
                     static_cast<std::int16_t>(base.right + s.wrapStandoffs[1]),
                     static_cast<std::int16_t>(base.bottom + s.wrapStandoffs[3]));
}

// The frame a rectangular boundary is edited in: the object's base rectangle and its matrix
// and inverse (the identity for an untransformed object). False when the transform cannot be
// built.
struct BoundaryFrame {
    ShortRect base{};
    bool turned = false;
    DMATRIX matrix{};
    DMATRIX inverse{};
};
bool FrameOf(const SEGMENT& rec, BoundaryFrame* f)
{
    f->base = rec.bounds;
    f->turned = SegHasXform(rec);
    if (!f->turned)
        return true;
    SEGXFORM x{};
    if (BuildSegXform(GetCurrentSegXformContext(), &rec, &x) != lc::kNoErr)
        return false;
    f->base = x.baseRect;
    BuildSegDMatrix(x, f->matrix);
    CopyDMatrix(f->matrix, f->inverse);
    InvertDMatrix(f->inverse);
    return true;
}

// The boundary of the object at event->pos as the polygon an edit works on (a transformed
// object's rectangle through its transform):
// *rec the object, *work its copy to edit, *rel the points (relative to the bounds), *before
// the boundary's state; a rectangle gets a new list of its corners in work->wrapListId. False
// when there is no boundary to edit or it cannot be read or made.
bool PolygonForEdit(const LayoutEvent* event, SEGMENT* recOut, SEGMENT* work,
                    std::vector<ShortPoint>* rel, WrapState* before)
{
    if (!event || !FindShapeRecord(event->pos, recOut))
        return false;
    const SEGMENT& rec = *recOut;
    *work = rec;
    if (rec.wrapMode != kWrapModeRect && rec.wrapMode != kWrapModePolygon)
        return false;
    rel->clear();
    if (rec.wrapMode == kWrapModePolygon &&
        (ReadStoredPoints(rec.wrapListId, rel) != lc::kNoErr || rel->size() < 3))
        return false;
    *before = StateOf(rec, *rel);
    if (rec.wrapMode == kWrapModeRect) {
        HSTORELIST list = 0;
        if (MakeWrapBoundaryPolygon(work, CurrentPub().store, &list) != lc::kNoErr)
            return false;
        lc::IgnoreCode(ReadPointList(list, rel), "a list of four just written");
        lc::IgnoreCode(CloseListHandle(&list), "the new list is written");
    }
    return true;
}

// Where vertex `v` of the dragged edge (a, b) goes when it slides along the line through its
// neighbour `n` and itself: onto the line through the edge moved by `d`. False when that line
// and the edge are parallel (or the neighbour lies on the vertex).
bool SlideOnto(ShortPoint n, ShortPoint v, ShortPoint a, ShortPoint b, ShortPoint d, ShortPoint* out)
{
    const double ex = b.h - a.h, ey = b.v - a.v;            // the edge's direction
    const double nx = v.h - n.h, ny = v.v - n.v;            // the neighbouring edge's
    const double cross = nx * ey - ny * ex;
    if (cross == 0)
        return false;
    // n + t (v - n) on the line through a + d along the edge.
    const double qx = a.h + d.h - n.h, qy = a.v + d.v - n.v;
    const double t = (qx * ey - qy * ex) / cross;
    const auto clamp = [](double c) {
        return static_cast<std::int16_t>(std::clamp(std::lround(c), -32767L, 32767L));
    };
    *out = ShortPoint(clamp(n.h + t * nx), clamp(n.v + t * ny));
    return true;
}

// The XOR outline of a boundary: its page points (absolute), closed.
void XorBoundary(const std::vector<ShortPoint>& page)
{
    std::vector<POINT> device;
    device.reserve(page.size());
    for (const ShortPoint& p : page)
        device.push_back(POINT{PageToDeviceX(p.h), PageToDeviceY(p.v)});
    XorPointList(device.data(), static_cast<int>(device.size()), true);
}

std::vector<ShortPoint> RectCorners(const ShortRect& r)
{
    return {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
}

std::vector<ShortPoint> Absolute(const SEGMENT& s, const std::vector<ShortPoint>& rel)
{
    std::vector<ShortPoint> out;
    out.reserve(rel.size());
    for (const ShortPoint& p : rel)
        out.emplace_back(static_cast<std::int16_t>(p.h + s.bounds.left),
                         static_cast<std::int16_t>(p.v + s.bounds.top));
    return out;
}

void WrapUndoHook(std::int16_t*);

void WrapCommitHook(void*)
{
    // An edit that stands undone and made its polygon from a rectangle leaves that list.
    if (g_undo.undone && g_undo.before.mode == kWrapModeRect && g_undo.after.listId != -1) {
        std::int16_t id = g_undo.after.listId;
        lc::IgnoreCode(DeleteListById(CurrentPub().store, &id), "an orphan the integrity pass finds");
    }
    g_undo = WrapUndo{};
}

void WrapUndoHook(std::int16_t*)
{
    SEGMENT rec;
    if (!FindShapeRecord(g_undo.pos, &rec))
        return;
    PrepareRewrap(&rec, true, true);
    const WrapState& to = g_undo.undone ? g_undo.after : g_undo.before;
    if (to.mode == kWrapModePolygon)
        lc::IgnoreCode(RewriteList(to.listId, to.points), "the boundary stays as it is");
    ApplyState(&rec, to);
    static_cast<void>(StoreBoundary(g_undo.pos, rec));
    g_undo.undone = !g_undo.undone;
    UndoState& u = CurrentUndo();
    u.undoString = static_cast<std::uint16_t>(g_undo.undone ? u.undoString + 1 : u.undoString - 1);
    RefreshUndoItem();
    lc::IgnoreCode(RewrapAfterChange(&rec, true, true), "the text is rewrapped next time");
}

void RecordWrapUndo(const SEGPOS& pos, WrapState before, WrapState after, std::uint16_t string)
{
    UndoState& u = CurrentUndo();
    u.undoA = &WrapUndoHook;
    u.commitA = &WrapCommitHook;
    u.undoB = nullptr;
    u.commitB = nullptr;
    u.undoString = string;
    g_undo = WrapUndo{pos, std::move(before), std::move(after), false};
    RefreshUndoItem();
}

}  // namespace

std::int16_t ClampStandoffEdge(const ShortRect& b, std::int16_t edge, std::int16_t to)
{
    switch (edge) {
    case 0: return std::min<std::int16_t>(to, static_cast<std::int16_t>(b.right - 1));
    case 1: return std::min<std::int16_t>(to, static_cast<std::int16_t>(b.bottom - 1));
    case 2: return std::max<std::int16_t>(to, static_cast<std::int16_t>(b.left + 1));
    default: return std::max<std::int16_t>(to, static_cast<std::int16_t>(b.top + 1));
    }
}

std::int32_t DroppedOnNeighbour(const std::vector<ShortPoint>& points, std::int32_t index,
                                std::int32_t reach)
{
    const std::int32_t n = static_cast<std::int32_t>(points.size());
    if (n < 2 || index < 0 || index >= n)
        return -1;
    const ShortPoint p = points[static_cast<std::size_t>(index)];
    for (const std::int32_t k : {(index + n - 1) % n, (index + 1) % n}) {
        const ShortPoint q = points[static_cast<std::size_t>(k)];
        if (std::abs(q.h - p.h) <= reach && std::abs(q.v - p.v) <= reach)
            return k;
    }
    return -1;
}

void DragWrapEdge(LayoutEvent* event, std::int16_t*)
{
    SEGMENT rec;
    BoundaryFrame frame;
    if (!event || !FindShapeRecord(event->pos, &rec) || !FrameOf(rec, &frame))
        return;
    const std::int16_t edge = static_cast<std::int16_t>(event->part);
    const ShortPoint press(event->x, event->y);
    std::vector<ShortPoint> rel;
    if (rec.wrapMode == kWrapModePolygon) {
        if (ReadStoredPoints(rec.wrapListId, &rel) != lc::kNoErr || rel.size() < 3)
            return;
    } else if (rec.wrapMode != kWrapModeRect || edge > 3) {
        return;
    }
    const WrapState before = StateOf(rec, rel);
    const ShortPoint start = SnappedPagePoint(press);
    const ShortRect boundary = StandoffRect(rec, frame.base);
    SEGMENT work = rec;
    std::vector<ShortPoint> moved = rel;
    bool slide = true;
    // A transformed object's rectangle is dragged in its own frame; a pointer or a side that
    // leaves the page space through the transform keeps the last side that fitted.
    std::vector<ShortPoint> shown = RectCorners(boundary);
    if (frame.turned)
        for (ShortPoint& c : shown)
            if (!XformPointD(c, frame.matrix))
                return;
    const auto shape = [&](ShortPoint p) {
        if (rec.wrapMode == kWrapModeRect) {
            if (frame.turned && !XformPointD(p, frame.inverse))
                return shown;
            ShortRect b = boundary;
            switch (edge) {
            case 0: b.left = ClampStandoffEdge(boundary, 0, p.h); break;
            case 1: b.top = ClampStandoffEdge(boundary, 1, p.v); break;
            case 2: b.right = ClampStandoffEdge(boundary, 2, p.h); break;
            default: b.bottom = ClampStandoffEdge(boundary, 3, p.v); break;
            }
            std::vector<ShortPoint> corners = RectCorners(b);
            if (frame.turned)
                for (ShortPoint& c : corners)
                    if (!XformPointD(c, frame.matrix))
                        return shown;
            work.wrapStandoffs[0] = static_cast<std::int16_t>(frame.base.left - b.left);
            work.wrapStandoffs[1] = static_cast<std::int16_t>(b.right - frame.base.right);
            work.wrapStandoffs[2] = static_cast<std::int16_t>(frame.base.top - b.top);
            work.wrapStandoffs[3] = static_cast<std::int16_t>(b.bottom - frame.base.bottom);
            shown = corners;
            return corners;
        }
        // Edge i runs from vertex i - 1 to vertex i (edge 0 closes the outline), as the hit
        // test numbers them.
        const std::size_t n = rel.size();
        const std::size_t j = static_cast<std::size_t>(edge) % n, i = (j + n - 1) % n;
        moved = rel;
        const ShortPoint d(static_cast<std::int16_t>(p.h - start.h),
                           static_cast<std::int16_t>(p.v - start.v));
        // With Shift (or the middle button) the two vertices slide along their neighbouring
        // edges; a neighbour parallel to the edge turns that off for the rest of the drag.
        if (slide && ((GetKeyState(VK_SHIFT) | GetKeyState(VK_MBUTTON)) & 0x8000) != 0) {
            const ShortPoint before = rel[(i + n - 1) % n], after = rel[(j + 1) % n];
            ShortPoint a{}, b{};
            if (SlideOnto(before, rel[i], rel[i], rel[j], d, &a) &&
                SlideOnto(after, rel[j], rel[i], rel[j], d, &b)) {
                moved[i] = a;
                moved[j] = b;
                return Absolute(rec, moved);
            }
            slide = false;
        }
        for (const std::size_t k : {i, j}) {
            moved[k].h = static_cast<std::int16_t>(rel[k].h + d.h);
            moved[k].v = static_cast<std::int16_t>(rel[k].v + d.v);
        }
        return Absolute(rec, moved);
    };
    const ShortPoint last = TrackPagePoint(press, [&](ShortPoint p) { XorBoundary(shape(p)); });
    static_cast<void>(shape(last));
    const bool changed = rec.wrapMode == kWrapModeRect
                             ? !std::equal(work.wrapStandoffs, work.wrapStandoffs + 4, rec.wrapStandoffs)
                             : moved != rel;
    if (!changed)
        return;
    PrepareRewrap(&rec, true, false);
    if (rec.wrapMode == kWrapModePolygon && RewriteList(rec.wrapListId, moved) != lc::kNoErr)
        return;
    static_cast<void>(StoreBoundary(event->pos, work));
    lc::IgnoreCode(RewrapAfterChange(&work, true, false), "the text is rewrapped next time");
    RecordWrapUndo(event->pos, before, StateOf(work, moved), kUndoStringWrapMove);
}

void DragWrapVertex(LayoutEvent* event, std::int16_t*)
{
    SEGMENT rec, work;
    std::vector<ShortPoint> rel;
    WrapState before;
    if (!PolygonForEdit(event, &rec, &work, &rel, &before))
        return;
    const HSTORE store = CurrentPub().store;
    const std::int32_t index = std::min<std::int32_t>(event->part, static_cast<std::int32_t>(rel.size()) - 1);
    std::vector<ShortPoint> moved = rel;
    const auto shape = [&](ShortPoint p) {
        moved = rel;
        moved[static_cast<std::size_t>(index)] =
            ShortPoint(static_cast<std::int16_t>(p.h - rec.bounds.left),
                       static_cast<std::int16_t>(p.v - rec.bounds.top));
        return Absolute(rec, moved);
    };
    const ShortPoint last = TrackPagePoint(ShortPoint(event->x, event->y),
                                           [&](ShortPoint p) { XorBoundary(shape(p)); });
    static_cast<void>(shape(last));
    if (moved == rel) {
        if (rec.wrapMode == kWrapModeRect) {
            std::int16_t id = work.wrapListId;
            lc::IgnoreCode(DeleteListById(store, &id), "a list made only for the drag");
        }
        return;
    }
    std::uint16_t string = kUndoStringWrapMove;
    const std::int32_t reach =
        DeviceToPageX(static_cast<std::int16_t>(3 * kPickPixels + 2)) - DeviceToPageX(0);
    if (DroppedOnNeighbour(moved, index, reach) >= 0) {
        if (moved.size() > 3) {
            moved.erase(moved.begin() + index);
            string = kUndoStringWrapDelete;
        } else {
            ErrorAlert(0, kAlertWrapVertex, kReasonThreeVertices);
            moved = rel;   // the vertex goes back
        }
    }
    PrepareRewrap(&rec, true, false);
    if (RewriteList(work.wrapListId, moved) != lc::kNoErr)
        return;
    work.wrapMode = kWrapModePolygon;
    static_cast<void>(StoreBoundary(event->pos, work));
    lc::IgnoreCode(RewrapAfterChange(&work, true, false), "the text is rewrapped next time");
    RecordWrapUndo(event->pos, before, StateOf(work, moved), string);
}

void InsertWrapVertex(LayoutEvent* event, std::int16_t*)
{
    SEGMENT rec, work;
    std::vector<ShortPoint> rel;
    WrapState before;
    if (!PolygonForEdit(event, &rec, &work, &rel, &before))
        return;
    const HSTORE store = CurrentPub().store;
    // The edge's index is the insertion index: edge i runs into vertex i.
    const std::size_t index = std::min<std::size_t>(event->part, rel.size());
    const ShortPoint page = SnappedPagePoint(ShortPoint(event->x, event->y));
    std::vector<ShortPoint> inserted = rel;
    inserted.insert(inserted.begin() + static_cast<std::ptrdiff_t>(index),
                    ShortPoint(static_cast<std::int16_t>(page.h - rec.bounds.left),
                               static_cast<std::int16_t>(page.v - rec.bounds.top)));
    PrepareRewrap(&rec, true, false);
    if (RewriteList(work.wrapListId, inserted) != lc::kNoErr) {
        if (rec.wrapMode == kWrapModeRect) {
            std::int16_t id = work.wrapListId;   // the conversion is undone
            lc::IgnoreCode(DeleteListById(store, &id), "a list made only for the insertion");
        }
        return;
    }
    work.wrapMode = kWrapModePolygon;
    static_cast<void>(StoreBoundary(event->pos, work));
    lc::IgnoreCode(RewrapAfterChange(&work, true, false), "the text is rewrapped next time");
    RecordWrapUndo(event->pos, before, StateOf(work, inserted), kUndoStringWrapInsert);
    if (const HWND window = CurrentPub().windowParts.window; window != 0) {
        POINT cursor{PageToDeviceX(page.h), PageToDeviceY(page.v)};
        ClientToScreen(window, &cursor);
        SetCursorPos(cursor.x, cursor.y);
    }
}
