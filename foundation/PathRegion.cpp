// Path regions.
//
// The graph. Every edge is one segment, owned by the region's edge list. Each end of an edge
// sits in a ring of the edge ends that meet at the same vertex, linked both ways (NextLink,
// PrevLink); a new edge's ends are rings of one. Once a vertex is ordered its ring runs by
// increasing leaving angle, counterclockwise with y up. Side 0 of an edge (face 0) is its
// left, at +pi/2 from its direction; side 1 its right. Each side carries a tag word: the bits
// of the outlines whose inside lies on that side.
//
// The stages and what each leaves behind:
//   AddSegment / CloseContour   chains of edges, each contour's last end joined to its first
//   Cross (RemoveSelfIntersections, Merge)
//                               edges split where they cross, crossing ends joined into one
//                               vertex, edges that run together merged into one
//   Resolve                     every vertex ordered
//   BuildContours               one contour per face: the walk that keeps the face on its left,
//                               with the tags of every region met in its part of the graph
//   Classify                    tags on the sides of the faces found inside the outline
//   Nest, Output                the contours as a tree by containment; the selected faces
//                               written out
// Anything that changes the graph drops the contours, which hold pointers into it: a contour
// is only ever walked over the links it was built from.
//
// What the tags promise. Once a region is classified, the tag bit of a side is set exactly
// when that side lies inside the region whose tag it is, for every edge that borders that
// region (its `sources`). Edges run together are one edge standing for several source
// segments (`layers`, `winding`), so that classifying by either rule counts a crossing of
// it as often as the outline crosses there. A face of a merged graph bordered by no edge of
// some region still lies inside or outside it as a whole; BuildContours completes its tags
// from the neighbouring faces (CompleteTags), and the contour tree carries the tags of
// enclosing faces down to the parts of the graph nested in them (Output).
//
// Walking a face. A face is (edge, side), walked along the edge away from the end with the
// side's number, so the face is always on the walker's left. At the vertex where the edge is
// left, the next edge around that face is the previous end in the ring (the clockwise
// neighbour), and the end met there is the number of the face on the next edge. Every step
// marks its face, so a walk that does not come back to its start meets a marked face within
// twice the edge count steps and is dropped.
//
// Bounds on the work: a ring is followed for at most 24 steps and a vertex holds at most 25
// ends; a crossing of two edges is looked at again after each split, at most
// kMaxCrossRounds times; a region makes at most kMaxRegionEdges edges; walks are bounded by
// their marks; the contour tree is walked without recursion over parent links. Nothing
// here recurses, so a deep nesting cannot exhaust the stack.
#include "foundation/PathRegion.h"

#include "foundation/CurveSeg.h"
#include "foundation/EngineLoader.h"
#include "foundation/FixPoint.h"
#include "foundation/FixedPoint.h"
#include "foundation/Geometry.h"

#include "platform/base/ErrCode.h"
#include "platform/gengine/GEngine.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <utility>

class PathEdge {
public:
    // One end of an edge, as the rings link them.
    struct Link {
        PathEdge* edge = nullptr;
        std::uint8_t end = 0;
        friend bool operator==(const Link&, const Link&) = default;
    };

    std::unique_ptr<PathEdge> next;   // the edge list
    bool visited[2] = {false, false};
    bool deleted = false;
    bool ordered[2] = {false, false};
    CurveSeg seg{};
    LongRect bounds{};
    // End 0: next and previous around its vertex; end 1: previous and next.
    Link links[4];
    std::uint16_t tags[2] = {0, 0};
    // The source segments the edge stands for once coincident edges are merged: how many,
    // and how many more run its way than against it. A ray that crosses the edge crosses all
    // of them, so the inside of the outline is decided by these counts, not by one crossing.
    std::int32_t layers = 1;
    std::int32_t winding = 1;
    // The regions the edge is a border of: the tag of each classification it was made in and
    // the tags it was given. Only crossing such an edge changes whether one is inside them.
    std::uint16_t sources = 0;
    // While contours are built: the contour walking each side.
    PathContour* contourOf[2] = {nullptr, nullptr};

    Link& NextLink(int end) { return links[end == 0 ? 0 : 3]; }
    Link& PrevLink(int end) { return links[end == 0 ? 1 : 2]; }
    [[nodiscard]] FixPoint EndPoint(int end) const { return end == 0 ? seg.p0 : seg.p2; }
    void LinkToSelf();
    void UpdateBounds();
    // Puts the end at p: a line is rebuilt, a curve keeps its control point.
    void MoveEnd(int end, FixPoint p);
    // The direction in which the edge leaves the vertex of `end`, looked at `offset` along it.
    [[nodiscard]] Real LeavingAngle(int end, RealFrac offset);

    // Makes one vertex of the vertices of this edge's `end` and other's `otherEnd`, at this
    // edge's end point.
    void Join(int end, PathEdge* other, int otherEnd);
    // Links the ring of `end` by leaving angle.
    void OrderVertex(int end);
    // Cuts the edge at t; this edge keeps the first piece. The new edge, right after this one
    // in owner's list, or null (reported) when none could be made; then nothing changed.
    [[nodiscard]] PathEdge* Split(RealFrac t, PathRegion& owner);
    // Takes other, which runs together with this edge, into it: other is deleted and its
    // tags added to the matching sides of this edge.
    void MergeWith(PathEdge* other);
    // Splits a and b (of the regions owning them) where they cross and joins the crossing
    // ends; merges them when they run together. kErrNoMemory when a split failed.
    [[nodiscard]] static lc::ErrCode Cross(PathEdge* a, PathRegion& ownerA, PathEdge* b,
                                           PathRegion& ownerB);
};

class PathContour {
public:
    PathEdge* startEdge = nullptr;
    std::uint8_t startFace = 0;
    std::unique_ptr<PathContour> next;         // next sibling
    std::unique_ptr<PathContour> firstChild;   // contours nested inside this one
    PathContour* parent = nullptr;
    std::uint16_t tags = 0;        // whether the face lies inside each region in `known`
    std::uint16_t known = 0;       // the regions whose edges belong to the walk's part of the graph
    std::uint16_t inherited = 0;   // set while writing: what the enclosing contours add
    std::int32_t length = 0;       // faces on the walk
    LongRect bounds{};
    // The queue of CompleteTags.
    PathContour* queueNext = nullptr;
    bool queued = false;
};

namespace {

constexpr Real kJoinTolerance = 127;
constexpr Real kBridgeGap = 1040;
constexpr Real kBoundsMargin = 256;
// Two leaving directions closer than this (Real radians) are looked at farther along.
constexpr Real kSameDirection = 32;
constexpr int kVertexTableSize = 25;
constexpr int kMaxRingSteps = 24;
constexpr int kOrderRounds = 8;
// A crossing of two edges is looked at again after each split: Intersect gives at most four
// crossings, and each split leaves its crossing at an end of the first pieces.
constexpr int kMaxCrossRounds = 8;

constexpr std::int32_t Saturate32(std::int64_t value)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(std::clamp(value, kMin, kMax));
}

// FixPoint::OctNorm of b - a, on the exact difference.
std::int64_t Distance(FixPoint a, FixPoint b)
{
    const std::int64_t dx = std::int64_t{b.x} - a.x;
    const std::int64_t dy = std::int64_t{b.y} - a.y;
    const std::int64_t ax = dx < 0 ? -dx : dx;
    const std::int64_t ay = dy < 0 ? -dy : dy;
    return ax + ay - (std::min(ax, ay) >> 1);
}

void ReportGeometry(std::uint32_t code)
{
    if (GSession* session = lc::GetEngineSession())
        session->ReportError(kGErrClassGeometry, code);
}

[[nodiscard]] lc::ErrCode ReportWorkspace()
{
    if (GSession* session = lc::GetEngineSession())
        session->ReportError(kGErrClassWorkspace, kRegionErrWorkspace);
    return lc::Fail(lc::kErrNoMemory);
}

bool AbortPending()
{
    GSession* session = lc::GetEngineSession();
    return session && session->GetState() == kGStateAbortPending;
}

bool InRange(FixPoint p)
{
    return p.x >= -kMaxRegionCoordinate && p.x <= kMaxRegionCoordinate &&
           p.y >= -kMaxRegionCoordinate && p.y <= kMaxRegionCoordinate;
}

Real ExtentOf(const LongRect& r)
{
    return r.Empty() ? 0 : FixPoint::OctNorm(r.Size());
}

CurveSeg FromEngine(const GSegment& g)
{
    CurveSeg s{};
    s.kind = static_cast<CurveSegKind>(g.kind);
    s.p0 = FixPoint{g.p0.x, g.p0.y};
    s.p1 = FixPoint{g.p1.x, g.p1.y};
    s.p2 = FixPoint{g.p2.x, g.p2.y};
    s.extraLong = g.extraLong;
    s.extraWord = g.extraWord;
    return s;
}

GSegment ToEngine(const CurveSeg& s)
{
    GSegment g{};
    g.kind = static_cast<std::int32_t>(s.kind);
    g.p0 = GPoint{s.p0.x, s.p0.y};
    g.p1 = GPoint{s.p1.x, s.p1.y};
    g.p2 = GPoint{s.p2.x, s.p2.y};
    g.extraLong = s.extraLong;
    g.extraWord = s.extraWord;
    return g;
}

// A segment whose kind is known and, for a line, whose control point is its midpoint.
CurveSeg WithKnownKind(CurveSeg s)
{
    if (s.kind == CurveSegKind::Line)
        s.SetLine(s.p0, s.p2);
    else if (s.kind != CurveSegKind::Curve)
        s.Classify();
    return s;
}

// The edge ends gathered around one vertex.
struct VertexEntry {
    RealFrac offset;   // how far along the edge its leaving direction is looked at
    PathEdge* edge;
    std::uint8_t end;
    Real angle;
};

struct VertexTable {
    VertexEntry entries[kVertexTableSize];
    int count = 0;

    [[nodiscard]] bool Holds(PathEdge::Link link) const
    {
        for (int i = 0; i < count; ++i)
            if (entries[i].edge == link.edge && entries[i].end == link.end)
                return true;
        return false;
    }
};

// Adds the live ends of the ring through `start` to the table, once each; false (reported)
// when the table is full or the ring does not close within kMaxRingSteps steps.
bool CollectRing(PathEdge::Link start, VertexTable& table)
{
    PathEdge::Link at = start;
    for (int step = 0;; ++step) {
        if (!at.edge->deleted && !table.Holds(at)) {
            if (table.count == kVertexTableSize) {
                ReportGeometry(kRegionErrVertexFull);
                return false;
            }
            table.entries[table.count++] = VertexEntry{RealFrac{0}, at.edge, at.end, 0};
        }
        at = at.edge->NextLink(at.end);
        if (at == start)
            return true;
        if (step + 1 >= kMaxRingSteps || !at.edge) {
            ReportGeometry(kRegionErrRingTooLong);
            return false;
        }
    }
}

// Links the table's ends into one ring in table order.
void LinkInOrder(const VertexTable& table)
{
    for (int i = 0; i < table.count; ++i) {
        const VertexEntry& from = table.entries[i];
        const VertexEntry& to = table.entries[(i + 1) % table.count];
        from.edge->NextLink(from.end) = PathEdge::Link{to.edge, to.end};
        to.edge->PrevLink(to.end) = PathEdge::Link{from.edge, from.end};
    }
}

// Where a crossing at t lies on seg: 0 at its start, 1 at its end (the piece on that side
// shorter than 1024), 2 inside.
int ClassByLength(CurveSeg seg, RealFrac t)
{
    CurveSeg before;
    CurveSeg after;
    seg.SplitAt(t, before, after);
    if (before.ChordLength() < kMinContourSegmentLength)
        return 0;
    if (after.ChordLength() < kMinContourSegmentLength)
        return 1;
    return 2;
}

// Where a probe's crossing at t lies: 0 near the start, 1 near the end, 2 inside.
int ClassByParam(RealFrac t, std::int32_t tolerance)
{
    if (t.raw <= tolerance)
        return 0;
    if (t.raw >= kFracOne.raw - tolerance)
        return 1;
    return 2;
}

struct Face {
    PathEdge* edge;
    std::uint8_t face;
    friend bool operator==(const Face&, const Face&) = default;
};

// The face after f on its walk.
Face NextFace(Face f)
{
    const PathEdge::Link to = f.edge->PrevLink(1 - f.face);
    return Face{to.edge, to.end};
}

// A probe: the line from the point at t on f's edge into f, `length` long, and its angle.
CurveSeg ProbeRay(Face f, RealFrac t, Real length, Real& angle)
{
    CurveSeg& seg = f.edge->seg;
    const FixPoint from = seg.PointAt(t);
    angle = NormalizeAngle(seg.TangentAt(t) + (f.face == 0 ? kRealHalfPi : -kRealHalfPi));
    const FixPoint reach = FixPoint::Polar(length, angle);
    // Within kMaxRegionCoordinate the sum fits; it saturates rather than wraps otherwise.
    const FixPoint to{Saturate32(std::int64_t{from.x} + reach.x),
                      Saturate32(std::int64_t{from.y} + reach.y)};
    CurveSeg ray{};
    ray.SetLine(from, to);
    return ray;
}

// What a crossing of an edge adds to a probe's count.
enum class Counting : std::uint8_t {
    Edges,     // 1: the edge as a border of a face
    Layers,    // the source segments the edge stands for (the even-odd rule)
    Winding,   // their winding, signed by the direction the edge crosses in (the nonzero rule)
};

Counting CountingOf(FillRule rule)
{
    return rule == FillRule::NonZero ? Counting::Winding : Counting::Layers;
}

// Adds the crossings of the probe ray with edge e to count; false when a crossing is too
// close to an end of either, or the two run together, to be counted surely.
bool CountCrossings(const CurveSeg& ray, Real rayAngle, const PathEdge* probeEdge, PathEdge* e,
                    Counting counting, std::int64_t& count)
{
    if (!e->bounds.SegmentMayCross(ray.p0.x, ray.p0.y, ray.p2.x, ray.p2.y))
        return true;
    CrossingList list{};
    CurveSeg::Intersect(ray, e->seg, list);
    const bool own = e == probeEdge;
    const std::int32_t tolerance = own ? kCrossingOwnEdgeTolerance.raw : kCrossingEndTolerance.raw;
    for (int i = 0; i < list.count; ++i) {
        const Crossing& c = list.crossings[i];
        const int onRay = ClassByParam(c.t1, tolerance);
        if (own && onRay == 0)
            continue;   // where the probe starts
        if (c.coincident || onRay != 2 || ClassByParam(c.t2, tolerance) != 2)
            return false;
        switch (counting) {
        case Counting::Edges:
            ++count;
            break;
        case Counting::Layers:
            count += e->layers;
            break;
        case Counting::Winding:
            count += NormalizeAngle(e->seg.TangentAt(c.t2) - rayAngle) < 0 ? e->winding
                                                                             : -e->winding;
            break;
        }
    }
    return true;
}

// Probes contour c from each of its faces in turn, at the first and then the second probe
// parameter, until a probe counts its crossings with the edges forEachEdge offers surely.
// count is that probe's count, or when no probe was sure (false) the last probe's count up
// to where it became unsure.
template <typename ForEachEdge>
bool ProbeContour(const PathContour& c, Real length, Counting counting, ForEachEdge forEachEdge,
                  std::int64_t& count)
{
    for (const RealFrac t : {kFirstProbeParameter, kSecondProbeParameter}) {
        Face at{c.startEdge, c.startFace};
        for (std::int32_t i = 0; i < c.length; ++i, at = NextFace(at)) {
            Real angle = 0;
            const CurveSeg ray = ProbeRay(at, t, length, angle);
            count = 0;
            bool sure = true;
            forEachEdge([&](PathEdge* e) {
                sure = CountCrossings(ray, angle, at.edge, e, counting, count);
                return sure;
            });
            if (sure)
                return true;
        }
    }
    return false;
}

// Calls visit(face) for each face on c's walk.
template <typename Visit>
void ForEachWalkFace(const PathContour& c, Visit visit)
{
    Face at{c.startEdge, c.startFace};
    for (std::int32_t i = 0; i < c.length; ++i, at = NextFace(at))
        visit(at);
}

// Completes the tags of the walks in the list `first`, so that each walk knows, for every
// region whose edges belong to its connected part of the graph, whether its face lies inside
// that region. A face learns this from its own sides only where an edge of that region
// borders it; a face that only touches such an edge at a vertex (a triangle standing on a
// side of a square) learns it from its neighbours instead: crossing an edge that is not the
// region's own does not change whether one is inside the region. Each walk is queued again
// only when it learned something, at most once per tag bit, so this ends.
void CompleteTags(PathContour* first)
{
    PathContour* head = nullptr;
    PathContour* tail = nullptr;
    const auto enqueue = [&](PathContour* c) {
        if (c->queued)
            return;
        c->queued = true;
        c->queueNext = nullptr;
        (tail ? tail->queueNext : head) = c;
        tail = c;
    };
    for (PathContour* c = first; c; c = c->next.get())
        enqueue(c);
    while (head) {
        PathContour* c = head;
        head = c->queueNext;
        if (!head)
            tail = nullptr;
        c->queued = false;
        ForEachWalkFace(*c, [&](Face f) {
            PathContour* other = f.edge->contourOf[1 - f.face];
            if (!other || other == c)
                return;
            const std::uint16_t learned =
                static_cast<std::uint16_t>(c->known & ~f.edge->sources & ~other->known);
            if (learned == 0)
                return;
            other->known |= learned;
            other->tags |= static_cast<std::uint16_t>(c->tags & learned);
            enqueue(other);
        });
    }
}

// Calls visit(edge) for the edge of each face on c's walk while visit answers true.
template <typename Visit>
void ForEachWalkEdge(const PathContour& c, Visit visit)
{
    Face at{c.startEdge, c.startFace};
    for (std::int32_t i = 0; i < c.length; ++i, at = NextFace(at))
        if (!visit(at.edge))
            return;
}

// Whether contour b lies inside contour a: inside its bounds, and a probe from b crosses
// a's edges an odd number of times.
bool LiesInside(const PathContour& b, const PathContour& a)
{
    if (!a.bounds.Contains(b.bounds))
        return false;
    LongRect both{};
    a.bounds.Union(b.bounds, both);
    std::int64_t count = 0;
    const bool sure = ProbeContour(b, ExtentOf(both), Counting::Edges,
                                   [&](auto&& visit) { ForEachWalkEdge(a, visit); }, count);
    if (!sure)
        ReportGeometry(kRegionErrContainment);
    return (count & 1) != 0;
}

// Calls visit(contour) for every contour of the tree under `first`, each before the
// contours nested in it, while visit answers true. An abort pending in the session skips
// the nested contours.
template <typename Visit>
void ForEachContour(PathContour* first, Visit visit)
{
    PathContour* c = first;
    while (c) {
        if (!visit(c))
            return;
        if (c->firstChild && !AbortPending()) {
            c = c->firstChild.get();
            continue;
        }
        while (c && !c->next)
            c = c->parent;
        if (c)
            c = c->next.get();
    }
}

}  // namespace

// PathEdge ------------------------------------------------------------------------------------

void PathEdge::LinkToSelf()
{
    links[0] = links[1] = Link{this, 0};
    links[2] = links[3] = Link{this, 1};
}

void PathEdge::UpdateBounds()
{
    const LongRect r = seg.Bounds();
    bounds = LongRect{Saturate32(std::int64_t{r.left} - kBoundsMargin),
                      Saturate32(std::int64_t{r.top} - kBoundsMargin),
                      Saturate32(std::int64_t{r.right} + kBoundsMargin),
                      Saturate32(std::int64_t{r.bottom} + kBoundsMargin)};
}

void PathEdge::MoveEnd(int end, FixPoint p)
{
    if (EndPoint(end) == p)
        return;
    if (seg.kind == CurveSegKind::Line) {
        if (end == 0)
            seg.SetLine(p, seg.p2);
        else
            seg.SetLine(seg.p0, p);
    } else {
        (end == 0 ? seg.p0 : seg.p2) = p;
        seg.kind = CurveSegKind::Unclassified;
    }
    UpdateBounds();
}

Real PathEdge::LeavingAngle(int end, RealFrac offset)
{
    if (end == 0)
        return seg.TangentAt(offset);
    return NormalizeAngle(seg.TangentAt(RealFrac{kFracOne.raw - offset.raw}) + kRealPi);
}

void PathEdge::Join(int end, PathEdge* other, int otherEnd)
{
    // A ring that cannot be gathered whole is left as it is: linking part of it would leave
    // the rest pointing into a ring that no longer points back.
    VertexTable table;
    if (!CollectRing(Link{this, static_cast<std::uint8_t>(end)}, table) ||
        !CollectRing(Link{other, static_cast<std::uint8_t>(otherEnd)}, table) || table.count == 0)
        return;
    LinkInOrder(table);
    const FixPoint point = table.entries[0].edge->EndPoint(table.entries[0].end);
    for (int i = 0; i < table.count; ++i)
        table.entries[i].edge->MoveEnd(table.entries[i].end, point);
}

void PathEdge::OrderVertex(int end)
{
    VertexTable table;
    if (!CollectRing(Link{this, static_cast<std::uint8_t>(end)}, table))
        return;
    for (int i = 0; i < table.count; ++i) {
        VertexEntry& e = table.entries[i];
        e.angle = e.edge->LeavingAngle(e.end, e.offset);
    }
    for (int round = 0; round < kOrderRounds; ++round) {
        for (bool exchanged = true; exchanged;) {
            exchanged = false;
            for (int i = 0; i + 1 < table.count; ++i) {
                if (table.entries[i + 1].angle < table.entries[i].angle) {
                    std::swap(table.entries[i], table.entries[i + 1]);
                    exchanged = true;
                }
            }
        }
        // Ends that leave in the same direction are told apart farther along the edges.
        bool nudge[kVertexTableSize] = {};
        bool anyClose = false;
        for (int i = 0; table.count >= 2 && i < table.count; ++i) {
            const int j = (i + 1) % table.count;
            const Real gap = j == 0 ? table.entries[0].angle + kRealTwoPi - table.entries[i].angle
                                    : table.entries[j].angle - table.entries[i].angle;
            if (gap < kSameDirection) {
                nudge[i] = nudge[j] = true;
                anyClose = true;
            }
        }
        if (!anyClose)
            break;
        for (int i = 0; i < table.count; ++i) {
            if (!nudge[i])
                continue;
            VertexEntry& e = table.entries[i];
            e.offset = e.offset.raw == 0 ? kFirstCrossingNudge : RealFrac{e.offset.raw * 2};
            e.angle = e.edge->LeavingAngle(e.end, e.offset);
        }
    }
    LinkInOrder(table);
    for (int i = 0; i < table.count; ++i)
        table.entries[i].edge->ordered[table.entries[i].end] = true;
}

PathEdge* PathEdge::Split(RealFrac t, PathRegion& owner)
{
    PathEdge* made = owner.NewEdge(this, seg, tags[0], tags[1]);
    if (!made)
        return nullptr;
    CurveSeg first;
    CurveSeg second;
    seg.SplitAt(t, first, second);
    seg = first;
    made->seg = second;
    UpdateBounds();
    made->UpdateBounds();

    // The new edge's end 1 takes this edge's end 1's place in its ring.
    const Link oldEnd{this, 1};
    const Link newEnd{made, 1};
    const Link prev = PrevLink(1);
    const Link following = NextLink(1);
    if (!(prev == oldEnd)) {
        made->PrevLink(1) = prev;
        made->NextLink(1) = following;
        prev.edge->NextLink(prev.end) = newEnd;
        following.edge->PrevLink(following.end) = newEnd;
    }
    made->layers = layers;
    made->winding = winding;
    made->sources = sources;
    made->ordered[1] = ordered[1];
    ordered[1] = false;
    NextLink(1) = PrevLink(1) = Link{made, 0};
    made->NextLink(0) = made->PrevLink(0) = oldEnd;
    return made;
}

void PathEdge::MergeWith(PathEdge* other)
{
    other->deleted = true;
    const bool sameWay = Distance(seg.p2, other->seg.p2) + Distance(seg.p0, other->seg.p0) <
                         Distance(seg.p2, other->seg.p0) + Distance(seg.p0, other->seg.p2);
    Join(0, other, sameWay ? 0 : 1);
    Join(1, other, sameWay ? 1 : 0);
    tags[0] |= other->tags[sameWay ? 0 : 1];
    tags[1] |= other->tags[sameWay ? 1 : 0];
    layers += other->layers;
    winding += sameWay ? other->winding : -other->winding;
    sources |= other->sources;
}

lc::ErrCode PathEdge::Cross(PathEdge* a, PathRegion& ownerA, PathEdge* b, PathRegion& ownerB)
{
    // Only the first crossing that splits is acted on in a round: the other crossings'
    // parameters belong to the uncut edges. The pieces after the cut follow in the edge lists
    // and meet their crossings there; the pieces before it are crossed again here, since a
    // crossing on them would otherwise be lost.
    for (int round = 0; round < kMaxCrossRounds; ++round) {
        if (a->deleted || b->deleted || !a->bounds.Overlaps(b->bounds))
            return lc::kNoErr;
        if (CurveSeg::Coincide(a->seg, b->seg, kCoincidentSegmentTolerance)) {
            a->MergeWith(b);
            return lc::kNoErr;
        }
        CrossingList list{};
        CurveSeg::Intersect(a->seg, b->seg, list);
        bool split = false;
        for (int i = 0; i < list.count && !split; ++i) {
            const Crossing& c = list.crossings[i];
            int endA = ClassByLength(a->seg, c.t1);
            int endB = ClassByLength(b->seg, c.t2);
            if (endA == 2) {
                if (!a->Split(c.t1, ownerA))
                    return lc::kErrNoMemory;
                endA = 1;
                split = true;
            }
            if (endB == 2) {
                if (!b->Split(c.t2, ownerB))
                    return lc::kErrNoMemory;
                endB = 1;
                split = true;
            }
            a->Join(endA, b, endB);
        }
        if (!split)
            return lc::kNoErr;
    }
    return lc::kNoErr;
}

// PathRegion ----------------------------------------------------------------------------------

PathRegion::PathRegion()
{
    m_bounds.SetEmpty();
}

PathRegion::~PathRegion()
{
    Clear();
}

PathEdge* PathRegion::NewEdge(PathEdge* after, const CurveSeg& segment, std::uint16_t tags0,
                              std::uint16_t tags1)
{
    if (m_edgeCount >= kMaxRegionEdges) {
        lc::IgnoreCode(ReportWorkspace(), "the caller answers kErrNoMemory for a null edge");
        return nullptr;
    }
    std::unique_ptr<PathEdge> made(new (std::nothrow) PathEdge);
    if (!made) {
        lc::IgnoreCode(ReportWorkspace(), "the caller answers kErrNoMemory for a null edge");
        return nullptr;
    }
    made->seg = segment;
    made->tags[0] = tags0;
    made->tags[1] = tags1;
    made->sources = static_cast<std::uint16_t>(tags0 | tags1);
    made->LinkToSelf();
    made->UpdateBounds();
    PathEdge* edge = made.get();
    if (after) {
        made->next = std::move(after->next);
        after->next = std::move(made);
        if (m_lastInList == after)
            m_lastInList = edge;
    } else {
        if (m_lastInList)
            m_lastInList->next = std::move(made);
        else
            m_edges = std::move(made);
        m_lastInList = edge;
    }
    ++m_edgeCount;
    return edge;
}

lc::ErrCode PathRegion::AddEdge(const CurveSeg& segment, std::uint16_t tags0, std::uint16_t tags1)
{
    PathEdge* edge = NewEdge(nullptr, segment, tags0, tags1);
    if (!edge)
        return lc::kErrNoMemory;
    m_bounds.Union(edge->bounds);
    if (m_lastEdge)
        m_lastEdge->Join(1, edge, 0);
    else
        m_firstEdge = edge;
    m_lastEdge = edge;
    return lc::kNoErr;
}

lc::ErrCode PathRegion::AddSegment(const CurveSeg& segment, std::uint16_t tags0,
                                   std::uint16_t tags1)
{
    FreeContours();
    const CurveSeg seg = WithKnownKind(segment);
    if (!InRange(seg.p0) || !InRange(seg.p1) || !InRange(seg.p2)) {
        ReportGeometry(kRegionErrCoordinateRange);
        return lc::kNoErr;
    }
    // Where the contour stands: the end of its last edge, or before it has one the start of
    // its first segment, so that a contour of many short segments still makes edges.
    if (!m_lastEdge && !m_contourStarted) {
        m_contourStart = seg.p0;
        m_contourStarted = true;
    }
    const FixPoint pen = m_lastEdge ? m_lastEdge->seg.p2 : m_contourStart;
    if (Distance(pen, seg.p0) > kBridgeGap) {
        CurveSeg bridge = seg;
        bridge.SetLine(pen, seg.p0);
        if (lc::ErrCode err = AddEdge(bridge, tags0, tags1); err != lc::kNoErr)
            return err;
    }
    if (seg.ChordLength() <= kMinContourSegmentLength)
        return lc::kNoErr;
    return AddEdge(seg, tags0, tags1);
}

lc::ErrCode PathRegion::CloseContour()
{
    FreeContours();
    if (!m_firstEdge) {
        if (m_contourStarted)
            ReportGeometry(kRegionErrEmptyContour);
        ResetContourInProgress();
        return lc::kNoErr;
    }
    lc::ErrCode result = lc::kNoErr;
    PathEdge* last = m_lastEdge;
    if (!FixPoint::Near(last->seg.p2, m_firstEdge->seg.p0, kJoinTolerance)) {
        CurveSeg closing = last->seg;
        closing.SetLine(last->seg.p2, m_firstEdge->seg.p0);
        if (closing.ChordLength() > kMinContourSegmentLength) {
            result = AddEdge(closing, last->tags[0], last->tags[1]);
            last = m_lastEdge;
        }
    }
    // Without its closing line the contour stays open: joining its ends across the gap
    // would drag its first edge over to the last one's end.
    if (result == lc::kNoErr)
        last->Join(1, m_firstEdge, 0);
    ResetContourInProgress();
    return result;
}

void PathRegion::ResetContourInProgress()
{
    m_firstEdge = nullptr;
    m_lastEdge = nullptr;
    m_contourStarted = false;
}

lc::ErrCode PathRegion::Build(GPathSource& source, std::uint16_t tag, FillRule rule,
                              CurveMode curves)
{
    Clear();
    GContourIterator* iterator = nullptr;
    if (lc::ErrCode err = source.NewIterator(&iterator); err != lc::kNoErr)
        return err;
    if (!iterator)
        return lc::Fail(lc::kErrRefused);
    const bool straighten = curves == CurveMode::Straighten;
    lc::ErrCode result = lc::kNoErr;
    while (result == lc::kNoErr && iterator->NextContour() != 0) {
        GSegment g{};
        while (result == lc::kNoErr && iterator->NextSegment(&g) != 0) {
            CurveSeg seg = FromEngine(g);
            if (straighten)
                seg.Straighten();
            result = AddSegment(seg, 0, 0);
        }
        const lc::ErrCode closed = CloseContour();
        if (result == lc::kNoErr)
            result = closed;
    }
    iterator->Release();
    if (straighten) {
        const lc::ErrCode err = RemoveSelfIntersections();
        if (result == lc::kNoErr)
            result = err;
    }
    const lc::ErrCode built = BuildContours();
    if (result == lc::kNoErr)
        result = built;
    Classify(tag, rule);
    return result;
}

lc::ErrCode PathRegion::RemoveSelfIntersections()
{
    FreeContours();
    lc::ErrCode result = lc::kNoErr;
    for (PathEdge* e = m_edges.get(); e && result == lc::kNoErr; e = e->next.get()) {
        if (e->deleted)
            continue;
        for (PathEdge* f = e->next.get(); f; f = f->next.get()) {
            if (f->deleted)
                continue;
            if (lc::ErrCode err = PathEdge::Cross(e, *this, f, *this); err != lc::kNoErr) {
                result = err;
                break;
            }
        }
    }
    Resolve();
    return result;
}

void PathRegion::Resolve()
{
    for (PathEdge* e = m_edges.get(); e; e = e->next.get()) {
        e->visited[0] = e->visited[1] = false;
        e->ordered[0] = e->ordered[1] = false;
    }
    for (PathEdge* e = m_edges.get(); e; e = e->next.get()) {
        if (e->deleted)
            continue;
        for (PathEdge* f = e->next.get(); f; f = f->next.get()) {
            if (!f->deleted && e->bounds.Overlaps(f->bounds) &&
                CurveSeg::Coincide(e->seg, f->seg, kCoincidentSegmentTolerance))
                e->MergeWith(f);
        }
    }
    for (PathEdge* e = m_edges.get(); e; e = e->next.get()) {
        for (int end = 0; end < 2 && !e->deleted; ++end)
            if (!e->ordered[end])
                e->OrderVertex(end);
    }
}

lc::ErrCode PathRegion::Merge(PathRegion& other)
{
    if (&other == this)
        return lc::Fail(lc::kErrRefused);
    FreeContours();
    other.FreeContours();
    lc::ErrCode result = lc::kNoErr;
    if (!m_bounds.Empty() && !other.m_bounds.Empty()) {
        for (PathEdge* o = other.m_edges.get(); o && result == lc::kNoErr; o = o->next.get()) {
            if (o->deleted || !o->bounds.Overlaps(m_bounds))
                continue;
            for (PathEdge* t = m_edges.get(); t && !o->deleted; t = t->next.get()) {
                if (t->deleted)
                    continue;
                if (lc::ErrCode err = PathEdge::Cross(t, *this, o, other); err != lc::kNoErr) {
                    result = err;
                    break;
                }
            }
        }
    }
    m_bounds.Union(other.m_bounds);
    if (other.m_edges) {
        if (m_lastInList)
            m_lastInList->next = std::move(other.m_edges);
        else
            m_edges = std::move(other.m_edges);
        m_lastInList = other.m_lastInList;
        m_edgeCount += other.m_edgeCount;
    }
    other.m_lastInList = nullptr;
    other.m_edgeCount = 0;
    other.m_bounds.SetEmpty();
    other.ResetContourInProgress();
    Resolve();
    return result;
}

void PathRegion::ClearVisited()
{
    for (PathEdge* e = m_edges.get(); e; e = e->next.get())
        e->visited[0] = e->visited[1] = false;
}

Real PathRegion::Extent() const
{
    return ExtentOf(m_bounds);
}

lc::ErrCode PathRegion::BuildContours()
{
    FreeContours();
    for (PathEdge* e = m_edges.get(); e; e = e->next.get()) {
        e->visited[0] = e->visited[1] = false;
        e->contourOf[0] = e->contourOf[1] = nullptr;
    }
    // Every face walk becomes a contour here, the small ones too: they take part in
    // completing the tags below and are dropped afterwards.
    std::unique_ptr<PathContour> walks;
    lc::ErrCode result = lc::kNoErr;
    const std::int64_t maxSteps = 2 * std::int64_t{m_edgeCount};
    for (PathEdge* e = m_edges.get(); e && result == lc::kNoErr; e = e->next.get()) {
        for (std::uint8_t side = 0; side < 2 && !e->deleted; ++side) {
            if (e->visited[side])
                continue;
            const Face start{e, side};
            Face at = start;
            std::int32_t length = 0;
            bool valid = true;
            do {
                if (at.edge->deleted || at.edge->visited[at.face] || length >= maxSteps) {
                    valid = false;
                    break;
                }
                at.edge->visited[at.face] = true;
                ++length;
                at = NextFace(at);
            } while (!(at == start));
            if (!valid) {
                ReportGeometry(kRegionErrFaceWalk);
                continue;
            }
            std::unique_ptr<PathContour> contour(new (std::nothrow) PathContour);
            if (!contour) {
                result = ReportWorkspace();
                break;
            }
            contour->startEdge = e;
            contour->startFace = side;
            contour->length = length;
            contour->bounds.SetEmpty();
            ForEachWalkFace(*contour, [&](Face f) {
                f.edge->contourOf[f.face] = contour.get();
                contour->tags |= f.edge->tags[f.face];
                contour->known |= f.edge->sources;
                contour->bounds.Union(f.edge->bounds);
            });
            contour->next = std::move(walks);
            walks = std::move(contour);
        }
    }
    CompleteTags(walks.get());
    // The walks large enough to keep go to the contour list; the others are freed.
    while (walks) {
        std::unique_ptr<PathContour> contour = std::move(walks);
        walks = std::move(contour->next);
        if (ExtentOf(contour->bounds) < kMinContourExtent)
            continue;
        contour->next = std::move(m_contours);
        m_contours = std::move(contour);
    }
    return result;
}

void PathRegion::Classify(std::uint16_t tag, FillRule rule)
{
    ClearVisited();
    const Real length = Extent();
    ForEachContour(m_contours.get(), [&](PathContour* c) {
        std::int64_t count = 0;
        const bool sure = ProbeContour(*c, length, CountingOf(rule),
                                       [&](auto&& visit) {
                                           for (PathEdge* e = m_edges.get(); e; e = e->next.get())
                                               if (!e->deleted && !visit(e))
                                                   return;
                                       },
                                       count);
        if (!sure)
            ReportGeometry(kRegionErrClassification);
        const bool inside = rule == FillRule::NonZero ? count != 0 : (count & 1) != 0;
        if (inside) {
            Face at{c->startEdge, c->startFace};
            for (std::int32_t i = 0; i < c->length; ++i, at = NextFace(at))
                at.edge->tags[at.face] |= tag;
        }
        return true;
    });
    for (PathEdge* e = m_edges.get(); e; e = e->next.get())
        e->sources |= tag;
    FreeContours();
}

bool PathRegion::InsertContour(std::unique_ptr<PathContour> contour)
{
    // Down the tree while a listed contour holds the new one; the depth is bounded by the
    // number of contours already in the tree.
    std::unique_ptr<PathContour>* list = &m_contours;
    PathContour* parent = nullptr;
    bool complete = true;
    for (;;) {
        PathContour* holder = nullptr;
        for (PathContour* x = list->get(); x && !holder; x = x->next.get())
            if (LiesInside(*contour, *x))
                holder = x;
        if (!holder)
            break;
        if (AbortPending()) {
            complete = false;
            break;
        }
        parent = holder;
        list = &holder->firstChild;
    }
    // The listed contours that the new one holds move under it.
    for (std::unique_ptr<PathContour>* link = list; *link;) {
        if (!LiesInside(**link, *contour)) {
            link = &(*link)->next;
            continue;
        }
        std::unique_ptr<PathContour> moved = std::move(*link);
        *link = std::move(moved->next);
        moved->parent = contour.get();
        moved->next = std::move(contour->firstChild);
        contour->firstChild = std::move(moved);
    }
    contour->parent = parent;
    contour->next = std::move(*list);
    *list = std::move(contour);
    return complete;
}

bool PathRegion::Nest()
{
    std::unique_ptr<PathContour> pending = std::move(m_contours);
    bool complete = true;
    while (pending) {
        std::unique_ptr<PathContour> contour = std::move(pending);
        pending = std::move(contour->next);
        if (!InsertContour(std::move(contour)))
            complete = false;
    }
    m_nested = true;
    return complete;
}

lc::ErrCode PathRegion::Output(GPathTarget& target, std::uint16_t mask)
{
    lc::ErrCode result = lc::kNoErr;
    if (!m_contours)
        result = BuildContours();
    // A tree whose nesting an abort cut short is used for this output only.
    const bool keepTree = m_nested || Nest();
    ClearVisited();
    lc::ErrCode written = lc::kNoErr;
    // What a nested contour adds to its own tags: the enclosing face's tags, less those of
    // the regions whose edges make up the nested part of the graph, which its own tags state.
    ForEachContour(m_contours.get(), [&](PathContour* c) {
        const PathContour* parent = c->parent;
        c->inherited = parent ? static_cast<std::uint16_t>(parent->inherited ^ parent->tags)
                              : std::uint16_t{0};
        if ((c->inherited | c->tags) != mask)
            return true;
        Face at{c->startEdge, c->startFace};
        for (std::int32_t i = 0; i < c->length; ++i, at = NextFace(at)) {
            if (at.edge->visited[at.face]) {
                ReportGeometry(kRegionErrOutputWalk);
                break;
            }
            at.edge->visited[at.face] = true;
            CurveSeg seg = at.edge->seg;
            if (at.face == 1)
                seg.Reverse();
            if (lc::ErrCode err = target.AddSegment(ToEngine(WithKnownKind(seg)));
                err != lc::kNoErr) {
                written = err;
                return false;
            }
        }
        written = target.CloseContour();
        return written == lc::kNoErr;
    });
    if (!keepTree)
        FreeContours();
    return result != lc::kNoErr ? result : written;
}

void PathRegion::FreeContours()
{
    // Without recursion: each contour's children are spliced in front of its next siblings
    // before it is freed, so no contour is freed while it still holds others.
    std::unique_ptr<PathContour> head = std::move(m_contours);
    while (head) {
        if (head->firstChild) {
            std::unique_ptr<PathContour> child = std::move(head->firstChild);
            PathContour* last = child.get();
            while (last->next)
                last = last->next.get();
            last->next = std::move(head->next);
            head->next = std::move(child);
        }
        head = std::move(head->next);
    }
    m_nested = false;
}

void PathRegion::Clear()
{
    FreeContours();
    while (m_edges)
        m_edges = std::move(m_edges->next);
    m_lastInList = nullptr;
    m_edgeCount = 0;
    m_bounds.SetEmpty();
    ResetContourInProgress();
}
