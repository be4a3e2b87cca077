/*
 * Turns shape geometry into contours of double points, curves cut finely enough for a tolerance,
 * and derives from them the side lines and dashes of a stroke. Flatten is the way in: it runs
 * FlattenInto under Guarded, so that running out of memory becomes an error code and an empty
 * list. For a stroke, GetDirections runs first and its result feeds OffsetContour, so several
 * offsets of one contour can share it; CutDashes hands each dash to the caller's sink as an open
 * contour. EngineShape wraps a shared geometry and answers bounds and integer contour points from
 * it. The caches for curve pieces are per thread, so they need no lock.
 */
#include "platform/gengine/EngineObjects.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

// Shapes: their bounds, their flattening, the offsetting of flattened contours (both sides
// of a stroke, compound parts) and dashes. The engine's own shapes run clockwise on the page (y down):
// rectangles from the top left corner rightwards, ellipses from their rightmost point
// downwards; a stroke part's offset to the left of that direction is outwards.
namespace lc::gengine {
namespace {

// No curve is cut into more pieces than this, whatever the flatness asked for.
constexpr int kMaxPiecesPerCurve = 4096;

bool Same(const DPoint& a, const DPoint& b) { return a.x == b.x && a.y == b.y; }

DPoint ToD(const GPoint& p) { return {static_cast<double>(p.x), static_cast<double>(p.y)}; }

// Drops a point that exactly repeats the one before it, which keeps zero-length edges out. It
// compares neighbours only: a last point equal to the first is left to the caller, which removes
// it where the contour closes itself.
void AddPoint(std::vector<DPoint>& points, DPoint p)
{
    if (points.empty() || !Same(points.back(), p))
        points.push_back(p);
}

// Pieces of a quarter of an ellipse of radii rx, ry within the tolerance.
int QuarterPieces(double rx, double ry, double tolerance)
{
    const double r = std::max(rx, ry);
    if (r <= tolerance)
        return 1;
    // A page of shapes asks for the same few sizes again and again.
    thread_local double lastR = -1, lastTolerance = -1;
    thread_local int lastPieces = 1;
    if (r != lastR || tolerance != lastTolerance) {
        // A chord over angle s strays r (1 - cos(s / 2)) from its arc; solved for s, that is this
        // step. With r = 100 and a tolerance of 0.25 the step is about 0.1415, and a quarter of
        // 1.5708 takes 12 pieces. If the ratio is so small that the step comes out as 0, the
        // division gives infinity and the clamp brings it to the limit.
        const double step = 2 * std::acos(1 - tolerance / r);
        const double pieces = std::ceil((M_PI / 2) / step);
        lastPieces = static_cast<int>(
            std::clamp(pieces, 1.0, static_cast<double>(kMaxPiecesPerCurve)));
        lastR = r;
        lastTolerance = tolerance;
    }
    return lastPieces;
}

// cos and sin of from + (pi/2) i / pieces for i in [1, pieces], kept for the last few quarters
// asked for (the four of an ellipse or a rounded rectangle of one size).
const std::vector<DPoint>& QuarterTurns(double from, int pieces)
{
    struct Kept {
        double from = 0;
        int pieces = 0;
        std::vector<DPoint> turns;
    };
    constexpr int kKept = 8;
    thread_local Kept kept[kKept];
    thread_local int next = 0;
    for (Kept& k : kept)
        if (k.pieces == pieces && k.from == from)
            return k.turns;
    // The slots are reused in turn, so a returned reference holds only until later calls come
    // round to its slot; AddQuarter is done with it before it asks again.
    Kept& k = kept[next];
    next = (next + 1) % kKept;
    // The slot matches no request while it is being filled, as callers ask for at least 1 piece.
    // If push_back throws, a half-filled list is never taken for a finished one.
    k.pieces = 0;
    k.turns.clear();
    for (int i = 1; i <= pieces; ++i) {
        const double a = from + (M_PI / 2) * i / pieces;
        k.turns.push_back({std::cos(a), std::sin(a)});
    }
    k.from = from;
    k.pieces = pieces;
    return k.turns;
}

// Points of an elliptic arc from angle `from` (excluded) to `from + pi/2` (included).
void AddQuarter(std::vector<DPoint>& points, double cx, double cy, double rx, double ry,
                double from, int pieces)
{
    for (const DPoint& turn : QuarterTurns(from, pieces))
        AddPoint(points, {cx + rx * turn.x, cy + ry * turn.y});
}

// Adds the curve without its start p0, which the caller has added already.
void AddQuadratic(std::vector<DPoint>& points, DPoint p0, DPoint p1, DPoint p2, double tolerance)
{
    // A quadratic's chord over a parameter step h strays at most |p0 - 2 p1 + p2| h^2 / 4.
    const double dx = p0.x - 2 * p1.x + p2.x;
    const double dy = p0.y - 2 * p1.y + p2.y;
    // With p0 = (0, 0), p1 = (50, 100) and p2 = (100, 0) the bend is 200; at a tolerance of 0.5
    // that gives sqrt(200 / 2) = 10 pieces, each straying 200 * 0.01 / 4 = 0.5.
    const double bend = std::hypot(dx, dy);
    int pieces = 1;
    if (bend > 4 * tolerance)
        pieces = static_cast<int>(std::min(std::ceil(std::sqrt(bend / (4 * tolerance))),
                                           static_cast<double>(kMaxPiecesPerCurve)));
    for (int i = 1; i < pieces; ++i) {
        const double t = static_cast<double>(i) / pieces;
        const double u = 1 - t;
        AddPoint(points, {u * u * p0.x + 2 * t * u * p1.x + t * t * p2.x,
                          u * u * p0.y + 2 * t * u * p1.y + t * t * p2.y});
    }
    // The end is added as given, not computed at t = 1, so the next segment's equal start is
    // recognised as a repeat and dropped.
    AddPoint(points, p2);
}

// A segment of kind 0 is taken as a curve: a line's control point is the midpoint of its
// ends, and a quadratic through that point is that line.
bool IsCurve(const GSegment& s) { return s.kind != kGSegLine; }

void AddRectContour(std::vector<FlatContour>& out, double l, double t, double r, double b)
{
    FlatContour c;
    c.closed = true;
    AddPoint(c.points, {l, t});
    AddPoint(c.points, {r, t});
    AddPoint(c.points, {r, b});
    AddPoint(c.points, {l, b});
    out.push_back(std::move(c));
}

void AddRoundRectContour(std::vector<FlatContour>& out, double l, double t, double r, double b,
                         double rx, double ry, double tolerance)
{
    if (rx <= 0 || ry <= 0) {
        AddRectContour(out, l, t, r, b);
        return;
    }
    const int pieces = QuarterPieces(rx, ry, tolerance);
    FlatContour c;
    c.closed = true;
    // AddQuarter leaves out the start of its arc, so each straight side's end is added here first.
    // Where the radii use up a whole side, that point coincides with the end of the previous
    // quarter and AddPoint drops it.
    AddPoint(c.points, {r - rx, t});
    AddQuarter(c.points, r - rx, t + ry, rx, ry, -M_PI / 2, pieces);
    AddPoint(c.points, {r, b - ry});
    AddQuarter(c.points, r - rx, b - ry, rx, ry, 0, pieces);
    AddPoint(c.points, {l + rx, b});
    AddQuarter(c.points, l + rx, b - ry, rx, ry, M_PI / 2, pieces);
    AddPoint(c.points, {l, t + ry});
    AddQuarter(c.points, l + rx, t + ry, rx, ry, M_PI, pieces);
    // A closed contour has an implied edge from its last point to its first, so a repeated first
    // point would add an edge of no length.
    if (c.points.size() > 1 && Same(c.points.front(), c.points.back()))
        c.points.pop_back();
    out.push_back(std::move(c));
}

void AddEllipseContour(std::vector<FlatContour>& out, double cx, double cy, double rx, double ry,
                       double tolerance)
{
    // A flat ellipse becomes its bounding rectangle, which keeps a line or a point for a stroke to
    // follow.
    if (rx <= 0 || ry <= 0) {
        AddRectContour(out, cx - rx, cy - ry, cx + rx, cy + ry);
        return;
    }
    const int pieces = QuarterPieces(rx, ry, tolerance);
    FlatContour c;
    c.closed = true;
    c.points.push_back({cx + rx, cy});
    for (int q = 0; q < 4; ++q)
        AddQuarter(c.points, cx, cy, rx, ry, q * M_PI / 2, pieces);
    if (c.points.size() > 1 && Same(c.points.front(), c.points.back()))
        c.points.pop_back();
    out.push_back(std::move(c));
}

void FlattenInto(const ShapeGeometry& g, double tolerance, std::vector<FlatContour>& out)
{
    const double l = g.rect.left, t = g.rect.top, r = g.rect.right, b = g.rect.bottom;
    switch (g.kind) {
    case kGShapeRect:
        AddRectContour(out, l, t, r, b);
        break;
    case kGShapeRoundRect:
        AddRoundRectContour(out, l, t, r, b, g.rx, g.ry, tolerance);
        break;
    case kGShapeEllipse:
        AddEllipseContour(out, (l + r) / 2, (t + b) / 2, (r - l) / 2, (b - t) / 2, tolerance);
        break;
    case kGShapeLine: {
        FlatContour c;
        // Equal ends leave a contour of one point, which the stroker draws as a dot if the pen's
        // cap is round or square.
        c.points.push_back(ToD(g.from));
        AddPoint(c.points, ToD(g.to));
        out.push_back(std::move(c));
        break;
    }
    case kGShapePath:
        for (const std::vector<GSegment>& segments : g.path) {
            FlatContour c;
            c.closed = g.closed;
            for (const GSegment& s : segments) {
                // A start equal to the previous segment's end is dropped; one that differs is
                // joined to it by a straight edge, so each list of segments stays one contour.
                AddPoint(c.points, ToD(s.p0));
                if (IsCurve(s))
                    AddQuadratic(c.points, ToD(s.p0), ToD(s.p1), ToD(s.p2), tolerance);
                else
                    AddPoint(c.points, ToD(s.p2));
            }
            if (c.closed && c.points.size() > 1 && Same(c.points.front(), c.points.back()))
                c.points.pop_back();
            if (!c.points.empty())
                out.push_back(std::move(c));
        }
        break;
    case kGShapeOutline:
        for (const std::vector<GPoint>& points : g.outline) {
            FlatContour c;
            c.closed = true;
            for (const GPoint& p : points)
                AddPoint(c.points, ToD(p));
            if (c.points.size() > 1 && Same(c.points.front(), c.points.back()))
                c.points.pop_back();
            if (!c.points.empty())
                out.push_back(std::move(c));
        }
        break;
    default:
        break;
    }
}

template <typename Fn>
ErrCode Guarded(Fn&& fn)
{
    // Lets an allocation failure be simulated before fn has done anything. After a real bad_alloc
    // fn may have stopped halfway, so the caller has to discard partial results.
    if (AllocationFaults().ShouldFail())
        return Fail(kErrNoMemory);
    try {
        fn();
    } catch (const std::bad_alloc&) {
        return Fail(kErrNoMemory);
    }
    return kNoErr;
}

void Include(double& lo, double& hi, double v)
{
    lo = std::min(lo, v);
    hi = std::max(hi, v);
}

// The extreme of a quadratic along one axis, when it lies inside the segment.
void IncludeCurveExtreme(double& lo, double& hi, double a, double b, double c)
{
    // The derivative is zero at t = (a - b) / (a - 2b + c). For 0, 100, 0 that is -100 / -200 =
    // 0.5, where the curve reaches 50, half the control point's height. A zero denominator means
    // the coordinate is linear in t, so the ends, which the caller includes, are its extremes.
    const double denom = a - 2 * b + c;
    if (denom == 0)
        return;
    const double t = (a - b) / denom;
    if (t > 0 && t < 1)
        Include(lo, hi, (1 - t) * (1 - t) * a + 2 * t * (1 - t) * b + t * t * c);
}

// NaN gives 0 and values out of range stop at the limits, because converting either to an integer
// directly is undefined.
std::int32_t ToInt32(double v)
{
    if (!(v == v))
        return 0;
    return static_cast<std::int32_t>(
        std::clamp(std::round(v), static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

}  // namespace

// Lines and open paths enclose nothing to fill; every other kind counts as an area.
bool IsFillable(const ShapeGeometry& g)
{
    return g.kind != kGShapeLine && !(g.kind == kGShapePath && !g.closed);
}

GRect GetGeometryBounds(const ShapeGeometry& g)
{
    switch (g.kind) {
    case kGShapeRect:
    case kGShapeRoundRect:
    case kGShapeEllipse:
        return g.rect;
    case kGShapeLine:
        return GRect{std::min(g.from.x, g.to.x), std::min(g.from.y, g.to.y),
                     std::max(g.from.x, g.to.x), std::max(g.from.y, g.to.y)};
    default:
        break;
    }
    // The limits start inside out, so the first point sets all four, and l > r afterwards means
    // there was no point at all.
    double l = std::numeric_limits<double>::infinity(), t = l;
    double r = -l, b = -l;
    for (const std::vector<GSegment>& segments : g.path) {
        for (const GSegment& s : segments) {
            Include(l, r, s.p0.x);
            Include(t, b, s.p0.y);
            Include(l, r, s.p2.x);
            Include(t, b, s.p2.y);
            if (IsCurve(s)) {
                IncludeCurveExtreme(l, r, s.p0.x, s.p1.x, s.p2.x);
                IncludeCurveExtreme(t, b, s.p0.y, s.p1.y, s.p2.y);
            }
        }
    }
    for (const std::vector<GPoint>& points : g.outline) {
        for (const GPoint& p : points) {
            Include(l, r, p.x);
            Include(t, b, p.y);
        }
    }
    if (l > r)
        return GRect{0, 0, 0, 0};
    // Rounds outwards so that the whole curve stays inside: 10.2 to 19.5 becomes 10 to 20. The
    // width of a pen is not included.
    return GRect{ToInt32(std::floor(l)), ToInt32(std::floor(t)), ToInt32(std::ceil(r)),
                 ToInt32(std::ceil(b))};
}

ErrCode Flatten(const ShapeGeometry& g, double tolerance, std::vector<FlatContour>* out)
{
    out->clear();
    // Written as a negation so that NaN also falls back to the default.
    if (!(tolerance > 0))
        tolerance = kDefaultFlatness;
    const ErrCode err = Guarded([&] { FlattenInto(g, tolerance, *out); });
    if (err != kNoErr)
        out->clear();
    return err;
}

// Entry i is the unit vector from point i to the next, and the last entry leads back to the first
// point. Open contours get that closing entry too, and its length counts in the perimeter, so
// callers must not read either as part of an open line. An edge of no length gets (1, 0) instead
// of a division by zero.
void GetDirections(const FlatContour& in, std::vector<DPoint>* directions, double* perimeter)
{
    const std::vector<DPoint>& p = in.points;
    const std::size_t n = p.size();
    directions->resize(n);
    double total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const DPoint a = p[i], b = p[i + 1 < n ? i + 1 : 0];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        total += length;
        (*directions)[i] = length > 0 ? DPoint{(b.x - a.x) / length, (b.y - a.y) / length}
                                      : DPoint{1, 0};
    }
    if (perimeter)
        *perimeter = total;
}

void OffsetContour(const FlatContour& in, double distance, std::int32_t join, double miterLimit,
                   double tolerance, FlatContour* out)
{
    std::vector<DPoint> directions;
    GetDirections(in, &directions);
    out->closed = in.closed;
    OffsetContour(in, directions, distance, join, miterLimit, tolerance, &out->points);
}

// A positive distance moves the line to the right of its direction: from (0, 0) to (10, 0), a
// distance of 2 gives (0, 2) and (10, 2) with y down. The directions must come from GetDirections
// on the same contour, and points must not be the contour's own list, since it is cleared before
// the input is read.
void OffsetContour(const FlatContour& in, const std::vector<DPoint>& directions, double distance,
                   std::int32_t join, double miterLimit, double tolerance,
                   std::vector<DPoint>* points)
{
    points->clear();
    const std::vector<DPoint>& p = in.points;
    const std::size_t n = p.size();
    if (n < 2 || distance == 0) {
        *points = p;
        return;
    }
    auto* out = points;
    auto direction = [&](std::size_t i) { return directions[i]; };
    const double limit = std::max(miterLimit, 1.0);
    const double reach = std::fabs(distance);
    // The same chord rule as for ellipses, used for round joins. At a reach of 10 and a tolerance
    // of 0.1 the step is about 0.283, so a right-angled corner takes 6 steps.
    const double arcStep = join != kGJoinRound ? 0
                           : reach > tolerance && tolerance > 0
                               ? 2 * std::acos(1 - tolerance / reach)
                               : M_PI / 2;
    // A turn whose normals' cosine lies clearly above cos(arcStep) takes one step: most
    // corners of a flattened curve, found without their angles. The margin keeps the angle
    // more than 1e-9 below the step, far beyond the rounding of atan2; near the bound the
    // angles decide.
    const double cosArcStep = std::cos(arcStep);
    for (std::size_t i = 0; i < n; ++i) {
        const bool first = i == 0, last = i == n - 1;
        // The ends of an open line only move sideways along their one edge; caps are the stroker's
        // business. The last point uses entry n - 2, as n - 1 is the closing edge.
        if (!in.closed && (first || last)) {
            const DPoint u = direction(first ? 0 : n - 2);
            out->push_back({p[i].x - u.y * distance, p[i].y + u.x * distance});
            continue;
        }
        const DPoint u1 = direction((i + n - 1) % n);
        const DPoint u2 = direction(i);
        // Right-hand normals (y down).
        const DPoint r1{-u1.y, u1.x}, r2{-u2.y, u2.x};
        const double cosine = u1.x * u2.x + u1.y * u2.y;
        // Positive for a right turn on the page, so the outer side of a right turn is the one with
        // a negative distance.
        const double cross = u1.x * u2.y - u1.y * u2.x;
        const DPoint a{p[i].x + r1.x * distance, p[i].y + r1.y * distance};
        const DPoint b{p[i].x + r2.x * distance, p[i].y + r2.y * distance};
        // The corner lies on the outside of the turn when the offset goes against it; inside
        // the offset edges simply meet.
        const bool outside = cross * distance < 0 || cosine <= -1 + 1e-9;
        // The ratio of the corner's reach to the distance, 1.414 for a right angle. A line that
        // doubles back has no meeting point, so it gets infinity and fails the limit.
        const double miter = cosine > -1 + 1e-9 ? std::sqrt(2 / (1 + cosine)) : HUGE_VAL;
        if (!outside || (join == kGJoinMiter && miter <= limit)) {
            // The sum of the normals projects onto each of them as 1 + cosine, so this scale puts
            // the point at the full distance from both edges. For a corner at (10, 0) turning from
            // right to down, a distance of -2 gives (12, -2).
            const double k = distance / (1 + cosine);
            out->push_back({p[i].x + (r1.x + r2.x) * k, p[i].y + (r1.y + r2.y) * k});
        } else if (join == kGJoinRound) {
            const double dot = r1.x * r2.x + r1.y * r2.y;
            if (dot > cosArcStep + 1e-9) {
                out->push_back(a);
                out->push_back(b);
                continue;
            }
            const double sweep = std::atan2(r1.x * r2.y - r1.y * r2.x, dot);
            const int steps = static_cast<int>(
                std::clamp(std::ceil(std::fabs(sweep) / arcStep), 1.0, 256.0));
            const double from = steps > 1 ? std::atan2(r1.y, r1.x) : 0;
            out->push_back(a);
            for (int k = 1; k < steps; ++k) {
                const double angle = from + sweep * k / steps;
                out->push_back(
                    {p[i].x + std::cos(angle) * distance, p[i].y + std::sin(angle) * distance});
            }
            out->push_back(b);
        } else {
            // Bevel joins, and mitres over the limit, cut the corner straight across.
            out->push_back(a);
            out->push_back(b);
        }
    }
}

// The count must be even, as even entries are dashes and odd ones gaps. The pattern starts afresh
// on each contour, but cutter.pieces is not reset here, so the limit covers all the contours the
// caller cuts with one cutter. False means the limit was passed; dashes already handed out stay
// with the sink.
bool CutDashes(const FlatContour& c, const double* lengths, std::int32_t count, double phase,
               DashCutter& cutter)
{
    double total = 0;
    for (std::int32_t i = 0; i < count; ++i)
        total += lengths[i];
    if (!(total > 0) || c.points.size() < 2)
        return true;
    // fmod keeps the sign of the phase, so a negative one is moved up by a period. With lengths 4
    // and 2, a phase of 5 starts 1 into the gap, with 1 of it left.
    double position = std::fmod(phase, total);
    if (position < 0)
        position += total;
    std::int32_t index = 0;
    while (position >= lengths[index]) {
        position -= lengths[index];
        index = (index + 1) % count;
    }
    double remain = lengths[index] - position;
    bool on = index % 2 == 0;
    FlatContour& piece = cutter.piece;
    piece.closed = false;
    piece.points.clear();
    auto emit = [&] {
        if (++cutter.pieces > kMaxDashPieces)
            return false;
        // The sink has to use or copy the piece before it returns, because its points are cleared
        // for the next dash.
        cutter.sink(piece, cutter.context);
        piece.points.clear();
        return true;
    };
    const std::size_t n = c.points.size();
    const std::size_t edges = c.closed ? n : n - 1;
    if (on)
        piece.points.push_back(c.points[0]);
    for (std::size_t e = 0; e < edges; ++e) {
        const DPoint a = c.points[e], b = c.points[(e + 1) % n];
        const double length = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
        double at = 0;
        // Strictly greater, so an edge of no length never enters the loop and the division by
        // length is defined. An entry ending exactly at a corner is finished on the next edge with
        // nothing remaining, and a gap ending exactly at the contour's end starts no further dash.
        while (length - at > remain) {
            at += remain;
            const double t = at / length;
            const DPoint cut{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
            if (on) {
                AddPoint(piece.points, cut);
                if (!emit())
                    return false;
            } else {
                piece.points.push_back(cut);
            }
            on = !on;
            index = (index + 1) % count;
            remain = lengths[index];
        }
        remain -= length - at;
        // A dash running past a corner keeps the corner as a point, so it is stroked with the
        // pen's join.
        if (on)
            AddPoint(piece.points, b);
    }
    // The last dash may be cut short by the end of the contour. On a closed one it is not merged
    // with the first dash, even where they touch.
    if (on && !piece.points.empty())
        return emit();
    return true;
}

ErrCode EngineShape::NewGeometry(std::shared_ptr<ShapeGeometry>* geometry)
{
    // If the shared pointer cannot allocate its control block, reset deletes the new geometry
    // before throwing, so nothing leaks.
    return Guarded([&] { geometry->reset(new ShapeGeometry); });
}

ErrCode EngineShape::New(std::shared_ptr<const ShapeGeometry> geometry, GShape** shape)
{
    *shape = nullptr;
    if (AllocationFaults().ShouldFail())
        return Fail(kErrNoMemory);
    auto* made = new (std::nothrow) EngineShape(std::move(geometry));
    if (!made)
        return Fail(kErrNoMemory);
    *shape = made;
    return kNoErr;
}

void EngineShape::GetBounds(GRect* bounds)
{
    if (bounds)
        *bounds = GetGeometryBounds(*m_geometry);
}

void EngineShape::SetFlatness(std::int32_t tolerance)
{
    m_tolerance = tolerance > 0 ? tolerance : kDefaultFlatness;
}

ErrCode EngineShape::NewIterator(GContourIterator** iterator)
{
    if (!iterator)
        return Fail(kErrRefused);
    *iterator = nullptr;
    std::vector<FlatContour> flat;
    if (ErrCode err = Flatten(*m_geometry, m_tolerance, &flat); err != kNoErr)
        return err;
    std::vector<PointContour> contours;
    const ErrCode err = Guarded([&] {
        contours.resize(flat.size());
        for (std::size_t i = 0; i < flat.size(); ++i) {
            contours[i].closed = flat[i].closed;
            // Distinct points can round to the same integers, as 10.2 and 10.4 both give 10, so
            // the iterator may meet repeats that flattening had removed.
            for (const DPoint& p : flat[i].points)
                contours[i].points.push_back(GPoint{ToInt32(p.x), ToInt32(p.y)});
        }
    });
    if (err != kNoErr)
        return err;
    return NewPointIterator(contours, iterator);
}

}  // namespace lc::gengine
