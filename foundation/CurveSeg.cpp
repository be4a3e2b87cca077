// Quadratic segments.
//
// A segment is B(t) = (1 - t)^2 p0 + 2 t (1 - t) p1 + t^2 p2. The searches (hit test, the
// parameter of a point, the nearest point, the crossings of two segments) all work the same
// way: a piece of the segment is known by its parameter window, a centre and a half-width
// that start at one half; a piece is rejected when its rectangle rules it out, answered when
// it is small or flat enough, and otherwise halved (SplitHalf), the halves taking the two
// halves of the window. The control polygon's rectangle holds the curve, so a rejection never
// loses a point of it. Halving a window below a half-width of 4 parameter units is not useful,
// so every search takes such a piece as final; this bounds the depth of every search.
//
// The crossings of two segments are found in four stages: the ends of each segment lying on
// the other (NearestParam); when exactly two were found, whether the stretches between them
// run together (then those two are the answer, flagged coincident); two lines crossed in
// doubles; anything else by halving both segments until their pieces are flat enough to be
// crossed as chords. A crossing within 1/1024 of one already listed, on either segment, is
// the same crossing.
//
// Coordinates are Real, but differences of two of them are formed in 64 bits (and products
// of those in doubles or unsigned 64 bits), since two points of an outline may lie further
// apart than a Real can hold.
#include "foundation/CurveSeg.h"

#include "foundation/FixPoint.h"
#include "foundation/FixedPoint.h"
#include "foundation/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

namespace {

// Points this close are the same point; a control point this close to the chord's midpoint
// makes a line.
constexpr Real kSamePointTolerance = 127;
// A point this close to a segment is on it, for crossings.
constexpr Real kOnSegmentTolerance = 384;
// Two segments run together between two crossings when the pieces between are longer than
// this and their control points this close.
constexpr Real kOverlapMinLength = 256;
constexpr Real kOverlapControlTolerance = 512;
// A piece whose midpoint is this far from its control point is split by the nearest-point
// search.
constexpr std::int64_t kNearestFlatness = 0x4000;
// The best distance of the nearest-point search starts this much above the caller's limit.
constexpr Real kNearestMargin = 32;
// A curve passes near a point for ParamOf when its piece's rectangle grown by this holds it.
constexpr std::int64_t kParamOfMargin = 16;
// Crossings this close on either segment are one crossing.
constexpr std::int32_t kSameCrossingGap = 0x100000;
// A window this narrow or narrower may hold a flat piece for the crossing search.
constexpr std::int32_t kIntersectFlatWindow = 0x2000000;
// The narrowest window any search still halves.
constexpr std::int32_t kSearchStepFloor = 4;

constexpr std::int32_t kOneRaw = kFracOne.raw;
constexpr std::int32_t kHalfRaw = kFracOne.raw / 2;

constexpr std::int32_t Saturate32(std::int64_t value)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(std::clamp(value, kMin, kMax));
}

constexpr std::int64_t OctNorm64(std::int64_t dx, std::int64_t dy)
{
    const std::int64_t ax = dx < 0 ? -dx : dx;
    const std::int64_t ay = dy < 0 ? -dy : dy;
    return ax + ay - (std::min(ax, ay) >> 1);
}

// FixPoint::OctNorm of b - a, on the exact difference.
std::int64_t Distance(FixPoint a, FixPoint b)
{
    return OctNorm64(std::int64_t{b.x} - a.x, std::int64_t{b.y} - a.y);
}

// The direction of the vector (dx, dy), which may be longer than a Real holds.
Real AngleOf(std::int64_t dx, std::int64_t dy)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    while (std::llabs(dx) > kMax || std::llabs(dy) > kMax) {
        dx /= 2;
        dy /= 2;
    }
    return FixPoint::Angle(FixPoint{static_cast<Real>(dx), static_cast<Real>(dy)});
}

Real AngleFromTo(FixPoint from, FixPoint to)
{
    return AngleOf(std::int64_t{to.x} - from.x, std::int64_t{to.y} - from.y);
}

// FixPoint::Length of b - a, on the exact difference.
std::int64_t LengthBetween(FixPoint a, FixPoint b)
{
    std::int64_t dx = std::int64_t{b.x} - a.x;
    std::int64_t dy = std::int64_t{b.y} - a.y;
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    if (std::llabs(dx) <= kMax && std::llabs(dy) <= kMax)
        return FixPoint::Length(FixPoint{static_cast<Real>(dx), static_cast<Real>(dy)});
    dx /= 2;
    dy /= 2;
    return std::int64_t{FixPoint::Length(FixPoint{static_cast<Real>(dx), static_cast<Real>(dy)})} * 2;
}

RealFrac ClampParam(RealFrac t)
{
    return RealFrac{std::clamp(t.raw, 0, kOneRaw)};
}

// a + (c - a) * t, t in 0..1.0, truncated toward zero; always between a and c.
Real Lerp(Real a, Real c, RealFrac t)
{
    const std::int64_t step = (std::int64_t{c} - a) * t.raw / (std::int64_t{1} << 30);
    return static_cast<Real>(a + step);
}

Real Half(Real a, Real b)
{
    return (a >> 1) + (b >> 1);
}

std::int64_t Extent(const LongRect& r)
{
    return std::max(std::int64_t{r.right} - r.left, std::int64_t{r.bottom} - r.top);
}

// Whether r grown by margin on every side holds p.
bool HoldsGrown(const LongRect& r, FixPoint p, std::int64_t margin)
{
    return p.x >= r.left - margin && p.x <= r.right + margin && p.y >= r.top - margin &&
           p.y <= r.bottom + margin;
}

// How far the control point lies from the chord's midpoint.
std::int64_t ChordDeviation(const CurveSeg& s)
{
    const std::int64_t midX = (std::int64_t{s.p0.x} + s.p2.x) / 2;
    const std::int64_t midY = (std::int64_t{s.p0.y} + s.p2.y) / 2;
    return OctNorm64(midX - s.p1.x, midY - s.p1.y);
}

// The range of one coordinate of the curve, from its end values a, c and control value b.
void AxisRange(Real a, Real b, Real c, std::int32_t& low, std::int32_t& high)
{
    low = std::min(a, c);
    high = std::max(a, c);
    if (b >= low && b <= high)
        return;
    // The extremum a - (b - a)^2 / ((c - b) - (b - a)), with both quotients truncated toward
    // zero as the 16.16 products are; it always lies between a and b. (b - a)^2 can take 64
    // bits, so the magnitudes are formed unsigned.
    const std::int64_t rise = std::int64_t{b} - a;
    const std::uint64_t magnitude = static_cast<std::uint64_t>(rise < 0 ? -rise : rise);
    const std::uint64_t square = (magnitude * magnitude) >> 16;
    const std::int64_t bend = (std::int64_t{c} - b) - (std::int64_t{b} - a);
    const std::uint64_t bendMagnitude = static_cast<std::uint64_t>(bend < 0 ? -bend : bend);
    const auto shift = static_cast<std::int64_t>((square << 16) / bendMagnitude);
    const std::int64_t extremum = bend < 0 ? std::int64_t{a} + shift : std::int64_t{a} - shift;
    if (b > high)
        high = Saturate32(std::max<std::int64_t>(high, extremum));
    else
        low = Saturate32(std::min<std::int64_t>(low, extremum));
}

// The parameter of c on the chord a-b, along the chord's longer axis, 0..1.0.
RealFrac ChordRatio(FixPoint a, FixPoint b, FixPoint c)
{
    std::int64_t span = std::int64_t{b.x} - a.x;
    std::int64_t offset = std::int64_t{c.x} - a.x;
    const std::int64_t spanY = std::int64_t{b.y} - a.y;
    if (std::llabs(spanY) > std::llabs(span)) {
        span = spanY;
        offset = std::int64_t{c.y} - a.y;
    }
    if (span == 0)
        return RealFrac{0};
    const double ratio = std::clamp(static_cast<double>(offset) / static_cast<double>(span), 0.0, 1.0);
    return RealFrac{static_cast<std::int32_t>(ratio * kOneRaw)};
}

// A window of parameters: centre and half-width.
struct Window {
    std::int32_t centre;
    std::int32_t half;

    [[nodiscard]] Window First() const { return Window{centre - half / 2, half / 2}; }
    [[nodiscard]] Window Second() const { return Window{centre + half / 2, half / 2}; }
    // The parameter at ratio s (0..1) of the window, truncated.
    [[nodiscard]] RealFrac At(double s) const
    {
        const double low = static_cast<double>(centre) - half;
        return RealFrac{static_cast<std::int32_t>(low + s * 2.0 * half)};
    }
};

constexpr Window kWholeSegment{kHalfRaw, kHalfRaw};

// CurveSeg::HitTest ---------------------------------------------------------------------------

bool SearchHit(const CurveSeg& piece, FixPoint p, Real d, std::int32_t step)
{
    const LongRect bounds = piece.PolyBounds();
    if (!HoldsGrown(bounds, p, d / 2))
        return false;
    const std::int64_t extent = Extent(bounds);
    if (extent < d || extent <= 8 || step <= kSearchStepFloor)
        return true;
    CurveSeg first;
    CurveSeg second;
    piece.SplitHalf(first, second);
    return SearchHit(first, p, d, step / 2) || SearchHit(second, p, d, step / 2);
}

// CurveSeg::ParamOf ---------------------------------------------------------------------------

struct ParamSearch {
    FixPoint p;
    std::int32_t bestT;
    std::int64_t bestSize;
};

void SearchParam(const CurveSeg& piece, Window window, ParamSearch& search)
{
    const LongRect bounds = piece.PolyBounds();
    if (!HoldsGrown(bounds, search.p, kParamOfMargin))
        return;
    const std::int64_t extent = Extent(bounds);
    if (extent < search.bestSize) {
        search.bestSize = extent;
        search.bestT = window.centre;
    }
    if (extent < kNearestSearchFlatness || window.half <= kSearchStepFloor)
        return;
    CurveSeg first;
    CurveSeg second;
    piece.SplitHalf(first, second);
    SearchParam(first, window.First(), search);
    SearchParam(second, window.Second(), search);
}

// The nearest-point search ---------------------------------------------------------------------

struct NearestSearch {
    FixPoint p;
    std::int64_t flatness;
    std::int64_t best;
    std::int32_t bestT;
};

void SearchNearest(const CurveSeg& piece, Window window, NearestSearch& search)
{
    if (piece.PolyBounds().DistanceTo(search.p) > search.best)
        return;
    const FixPoint middle = piece.MidPoint();
    if (Distance(middle, piece.p1) > search.flatness && window.half > kSearchStepFloor) {
        CurveSeg first;
        CurveSeg second;
        piece.SplitHalf(first, second);
        const bool firstNearer =
            Distance(first.MidPoint(), search.p) <= Distance(second.MidPoint(), search.p);
        if (firstNearer) {
            SearchNearest(first, window.First(), search);
            SearchNearest(second, window.Second(), search);
        } else {
            SearchNearest(second, window.Second(), search);
            SearchNearest(first, window.First(), search);
        }
        return;
    }
    const FixPoint closest = FixPoint::ClosestOnSegment(piece.p0, piece.p2, search.p);
    const std::int64_t distance = Distance(closest, search.p);
    if (distance < search.best) {
        search.best = distance;
        const RealFrac along = ChordRatio(piece.p0, piece.p2, closest);
        search.bestT = window.centre - window.half + MulShiftFix(along.raw, 2 * window.half, 30);
    }
}

// The parameter of the point of the curve nearest to p within limit + 32, or kNoCurveParam.
RealFrac FindNearest(const CurveSeg& segment, FixPoint p, Real limit)
{
    const std::int64_t radius = std::int64_t{limit} + kNearestMargin;
    // A flat piece stands for the curve by its chord, so the chord must lie closer to the
    // curve than the search radius, or points on the curve are not found at all.
    NearestSearch search{p, std::min<std::int64_t>(kNearestFlatness, radius / 2), radius,
                         kNoCurveParam.raw};
    SearchNearest(segment, kWholeSegment, search);
    return RealFrac{search.bestT};
}

// CurveSeg::Intersect ---------------------------------------------------------------------------

// Adds a crossing unless the list is full or holds one within 1/1024 on either segment.
void AddCrossing(CrossingList& list, RealFrac t1, RealFrac t2)
{
    if (list.count >= CrossingList::kMaxCrossings)
        return;
    for (int i = 0; i < list.count; ++i) {
        const Crossing& c = list.crossings[i];
        if (std::llabs(std::int64_t{t1.raw} - c.t1.raw) <= kSameCrossingGap ||
            std::llabs(std::int64_t{t2.raw} - c.t2.raw) <= kSameCrossingGap)
            return;
    }
    list.crossings[list.count++] = Crossing{t1, t2, false};
}

double Snap(double v)
{
    constexpr double kSnap = 0.00001;
    if (std::abs(v) < kSnap)
        return 0.0;
    if (std::abs(v - 1.0) < kSnap)
        return 1.0;
    return v;
}

// The crossing of the chords a0-a2 and b0-b2 in doubles (units of 1.0): the ratios s on the
// first and u on the second, when the chords are not parallel and cross within both.
bool CrossChords(FixPoint a0, FixPoint a2, FixPoint b0, FixPoint b2, double& s, double& u)
{
    const auto units = [](std::int64_t v) { return std::ldexp(static_cast<double>(v), -16); };
    const double d1x = units(std::int64_t{a2.x} - a0.x);
    const double d1y = units(std::int64_t{a2.y} - a0.y);
    const double d2x = units(std::int64_t{b2.x} - b0.x);
    const double d2y = units(std::int64_t{b2.y} - b0.y);
    const double ex = units(std::int64_t{a0.x} - b0.x);
    const double ey = units(std::int64_t{a0.y} - b0.y);
    const double det = d1y * d2x - d1x * d2y;
    if (std::abs(det) <= 0.0001)
        return false;
    s = Snap((ex * d2y - ey * d2x) / det);
    u = Snap((ex * d1y - ey * d1x) / det);
    return s >= 0.0 && s <= 1.0 && u >= 0.0 && u <= 1.0;
}

void CrossFlatPieces(const CurveSeg& a, Window wa, const CurveSeg& b, Window wb,
                     CrossingList& list)
{
    double s = 0.0;
    double u = 0.0;
    if (CrossChords(a.p0, a.p2, b.p0, b.p2, s, u))
        AddCrossing(list, wa.At(s), wb.At(u));
}

bool IsFlatPiece(const CurveSeg& piece, Window window, bool segmentIsLine)
{
    if (segmentIsLine || window.half <= kSearchStepFloor)
        return true;
    return window.half <= kIntersectFlatWindow && ChordDeviation(piece) < kIntersectFlatness;
}

bool IsFull(const CrossingList& list)
{
    return list.count >= CrossingList::kMaxCrossings;
}

// Searches the pieces a and b for crossings; true when the list became full.
bool SearchCrossings(const CurveSeg& a, Window wa, bool lineA, const CurveSeg& b, Window wb,
                     bool lineB, CrossingList& list)
{
    if (!a.PolyBounds().Overlaps(b.PolyBounds()))
        return false;
    const bool flatA = IsFlatPiece(a, wa, lineA);
    const bool flatB = IsFlatPiece(b, wb, lineB);
    if (flatA && flatB) {
        CrossFlatPieces(a, wa, b, wb, list);
        return IsFull(list);
    }
    if (IsFull(list))
        return true;
    if (!flatA && flatB) {
        CurveSeg a1;
        CurveSeg a2;
        a.SplitHalf(a1, a2);
        return SearchCrossings(a1, wa.First(), lineA, b, wb, lineB, list) ||
               SearchCrossings(a2, wa.Second(), lineA, b, wb, lineB, list);
    }
    if (flatA && !flatB) {
        CurveSeg b1;
        CurveSeg b2;
        b.SplitHalf(b1, b2);
        return SearchCrossings(a, wa, lineA, b1, wb.First(), lineB, list) ||
               SearchCrossings(a, wa, lineA, b2, wb.Second(), lineB, list);
    }
    CurveSeg a1;
    CurveSeg a2;
    CurveSeg b1;
    CurveSeg b2;
    a.SplitHalf(a1, a2);
    b.SplitHalf(b1, b2);
    return SearchCrossings(a1, wa.First(), lineA, b2, wb.Second(), lineB, list) ||
           SearchCrossings(a2, wa.Second(), lineA, b1, wb.First(), lineB, list) ||
           SearchCrossings(a1, wa.First(), lineA, b1, wb.First(), lineB, list) ||
           SearchCrossings(a2, wa.Second(), lineA, b2, wb.Second(), lineB, list);
}

}  // namespace

// CurveSeg ------------------------------------------------------------------------------------

void CurveSeg::Set(FixPoint a, FixPoint b, FixPoint c)
{
    p0 = a;
    p1 = b;
    p2 = c;
    Classify();
}

void CurveSeg::SetLine(FixPoint a, FixPoint b)
{
    kind = CurveSegKind::Line;
    p0 = a;
    p1 = FixPoint::Mid(a, b);
    p2 = b;
}

bool CurveSeg::Classify()
{
    const bool line = FixPoint::Near(p1, FixPoint::Mid(p0, p2), kSamePointTolerance);
    kind = line ? CurveSegKind::Line : CurveSegKind::Curve;
    return line;
}

namespace {

// The kind of s, classifying it first when it is not known; true for a line.
bool KnowKind(CurveSeg& s)
{
    if (s.kind != CurveSegKind::Line && s.kind != CurveSegKind::Curve)
        return s.Classify();
    return s.kind == CurveSegKind::Line;
}

}  // namespace

void CurveSeg::Straighten()
{
    if (FixPoint::ProjectParam(p0, p2, p1, kSamePointTolerance) == -kRealOne)
        return;
    p1 = FixPoint::Mid(p0, p2);
    kind = CurveSegKind::Line;
}

LongRect CurveSeg::PolyBounds() const
{
    return LongRect{std::min({p0.x, p1.x, p2.x}), std::min({p0.y, p1.y, p2.y}),
                    std::max({p0.x, p1.x, p2.x}), std::max({p0.y, p1.y, p2.y})};
}

LongRect CurveSeg::Bounds() const
{
    LongRect r{};
    AxisRange(p0.x, p1.x, p2.x, r.left, r.right);
    AxisRange(p0.y, p1.y, p2.y, r.top, r.bottom);
    return r;
}

Real CurveSeg::ChordLength() const
{
    return Saturate32(Distance(p0, p2));
}

FixPoint CurveSeg::PointAt(RealFrac t) const
{
    t = ClampParam(t);
    const std::int32_t rest = kOneRaw - t.raw;
    const RealFrac w0{MulShiftFix(rest, rest, 30)};
    const RealFrac w1{MulShiftFix(t.raw, rest, 30) * 2};
    const RealFrac w2{MulShiftFix(t.raw, t.raw, 30)};
    return FixPoint::Add(FixPoint::Add(FixPoint::ScaleFrac(w0, p0), FixPoint::ScaleFrac(w1, p1)),
                         FixPoint::ScaleFrac(w2, p2));
}

FixPoint CurveSeg::MidPoint() const
{
    return FixPoint{(p0.x >> 2) + (p1.x >> 1) + (p2.x >> 2),
                    (p0.y >> 2) + (p1.y >> 1) + (p2.y >> 2)};
}

Real CurveSeg::TangentAt(RealFrac t)
{
    if (t.raw <= 0) {
        const FixPoint to = Distance(p0, p1) < kMinTangentHandle ? p2 : p1;
        return AngleFromTo(p0, to);
    }
    if (t.raw >= kOneRaw) {
        const FixPoint from = Distance(p2, p1) < kMinTangentHandle ? p0 : p1;
        return NormalizeAngle(AngleFromTo(p2, from) + kRealPi);
    }
    CurveSeg first;
    CurveSeg second;
    SplitAt(t, first, second);
    if (t.raw >= kHalfRaw)
        return first.TangentAt(kFracOne);
    return second.TangentAt(RealFrac{0});
}

void CurveSeg::SplitHalf(CurveSeg& first, CurveSeg& second) const
{
    const FixPoint c0 = FixPoint::Mid(p0, p1);
    const FixPoint c1 = FixPoint::Mid(p1, p2);
    const FixPoint m = FixPoint::Mid(c0, c1);
    CurveSeg a = *this;
    CurveSeg b = *this;
    a.p1 = c0;
    a.p2 = m;
    b.p0 = m;
    b.p1 = c1;
    first = a;
    second = b;
}

void CurveSeg::SplitAt(RealFrac t, CurveSeg& first, CurveSeg& second)
{
    t = ClampParam(t);
    const bool line = KnowKind(*this);
    CurveSeg a = *this;
    CurveSeg b = *this;
    if (!line) {
        const RealFrac rest{kOneRaw - t.raw};
        const auto blend = [&](FixPoint u, FixPoint v) {
            return FixPoint::Add(FixPoint::ScaleFrac(rest, u), FixPoint::ScaleFrac(t, v));
        };
        const FixPoint q0 = blend(p0, p1);
        const FixPoint q1 = blend(p1, p2);
        const FixPoint m = blend(q0, q1);
        a.p1 = q0;
        a.p2 = m;
        b.p0 = m;
        b.p1 = q1;
    } else if (p0.x == p2.x) {
        const Real y = Lerp(p0.y, p2.y, t);
        a.p1 = FixPoint{p0.x, Half(p0.y, y)};
        a.p2 = FixPoint{p0.x, y};
        b.p0 = a.p2;
        b.p1 = FixPoint{p0.x, Half(y, p2.y)};
    } else if (p0.y == p2.y) {
        const Real x = Lerp(p0.x, p2.x, t);
        a.p1 = FixPoint{Half(p0.x, x), p0.y};
        a.p2 = FixPoint{x, p0.y};
        b.p0 = a.p2;
        b.p1 = FixPoint{Half(x, p2.x), p0.y};
    } else {
        const FixPoint m{Lerp(p0.x, p2.x, t), Lerp(p0.y, p2.y, t)};
        a.p1 = FixPoint::Mid(p0, m);
        a.p2 = m;
        b.p0 = m;
        b.p1 = FixPoint::Mid(m, p2);
    }
    first = a;
    second = b;
}

void CurveSeg::Piece(RealFrac t1, RealFrac t2, CurveSeg& before, CurveSeg& between,
                     CurveSeg& after)
{
    KnowKind(*this);
    t1 = ClampParam(t1);
    t2 = ClampParam(t2);
    if (t2 < t1)
        std::swap(t1, t2);
    CurveSeg whole = *this;
    const auto pointPiece = [&](FixPoint p) {
        CurveSeg s = whole;
        s.p0 = s.p1 = s.p2 = p;
        return s;
    };
    CurveSeg first;
    CurveSeg rest;
    if (t1.raw == 0) {
        first = pointPiece(whole.p0);
        rest = whole;
    } else {
        whole.SplitAt(t1, first, rest);
    }
    CurveSeg middle;
    CurveSeg last;
    if (t2.raw == kOneRaw) {
        middle = rest;
        last = pointPiece(whole.p2);
    } else {
        RealFrac onRest = rest.ParamOf(whole.PointAt(t2));
        if (onRest.raw < 0) {
            // The point lies on the rest by construction; should the search still miss it,
            // the window is mapped directly.
            onRest = RealFrac{static_cast<std::int32_t>(
                (std::int64_t{t2.raw} - t1.raw) * kOneRaw / (kOneRaw - std::int64_t{t1.raw}))};
        }
        rest.SplitAt(onRest, middle, last);
    }
    first.kind = middle.kind = last.kind = whole.kind;
    before = first;
    between = middle;
    after = last;
}

void CurveSeg::Reverse()
{
    std::swap(p0, p2);
}

CurveSeg CurveSeg::Offset(Real d)
{
    CurveSeg result = *this;
    if (KnowKind(*this)) {
        const FixPoint shift = FixPoint::Polar(d, NormalizeAngle(AngleFromTo(p0, p2) + kRealHalfPi));
        result.SetLine(FixPoint::Add(p0, shift), FixPoint::Add(p2, shift));
        return result;
    }
    const Real startAngle = TangentAt(RealFrac{0});
    const Real endAngle = TangentAt(kFracOne);
    const FixPoint start =
        FixPoint::Add(p0, FixPoint::Polar(d, NormalizeAngle(startAngle + kRealHalfPi)));
    const FixPoint end =
        FixPoint::Add(p2, FixPoint::Polar(d, NormalizeAngle(endAngle + kRealHalfPi)));
    // The two terms of the cross product of p1 - p0 and p2 - p0, as 16.16 products of the
    // vectors shifted right by 4.
    const std::int64_t hx = (std::int64_t{p1.x} - p0.x) >> 4;
    const std::int64_t hy = (std::int64_t{p1.y} - p0.y) >> 4;
    const std::int64_t cx = (std::int64_t{p2.x} - p0.x) >> 4;
    const std::int64_t cy = (std::int64_t{p2.y} - p0.y) >> 4;
    const std::int64_t term1 = hx * cy / 0x10000;
    const std::int64_t term2 = hy * cx / 0x10000;
    const bool bent = std::llabs(term1 - term2) >= kSamePointTolerance;
    if (bent && !FixPoint::SegmentsCross(p0, start, p2, end)) {
        result.Set(start, FixPoint::LineIntersect(start, startAngle, end, endAngle), end);
        return result;
    }
    result.SetLine(start, end);
    return result;
}

bool CurveSeg::Coincide(const CurveSeg& a, const CurveSeg& b, Real tol)
{
    const bool sameOrder = FixPoint::Near(a.p0, b.p0, tol) && FixPoint::Near(a.p2, b.p2, tol);
    const bool reversed = FixPoint::Near(a.p0, b.p2, tol) && FixPoint::Near(a.p2, b.p0, tol);
    return (sameOrder || reversed) && FixPoint::Near(a.p1, b.p1, tol);
}

bool CurveSeg::HitTest(FixPoint p, Real d) const
{
    return SearchHit(*this, p, d, kHalfRaw);
}

RealFrac CurveSeg::ParamOf(FixPoint p)
{
    if (KnowKind(*this)) {
        const std::int64_t toPoint = LengthBetween(p0, p);
        const std::int64_t chord = LengthBetween(p0, p2);
        if (chord == 0)
            return RealFrac{0};
        return RealFrac{static_cast<std::int32_t>(
            std::min<std::int64_t>((toPoint << 30) / chord, kOneRaw))};
    }
    ParamSearch search{p, kNoCurveParam.raw, 0x3FFFFFFF};
    SearchParam(*this, kWholeSegment, search);
    return RealFrac{search.bestT};
}

RealFrac CurveSeg::NearestParam(FixPoint p)
{
    if (KnowKind(*this)) {
        const Real t = FixPoint::ProjectParam(p0, p2, p, kOnSegmentTolerance);
        return t < 0 ? kNoCurveParam : RealFrac{t * 0x4000};
    }
    if (FixPoint::Near(p, p0, kSamePointTolerance))
        return RealFrac{0};
    if (FixPoint::Near(p, p2, kSamePointTolerance))
        return kFracOne;
    const RealFrac t = FindNearest(*this, p, 0);
    if (t.raw < 0 || Distance(PointAt(t), p) > kOnSegmentTolerance)
        return kNoCurveParam;
    return t;
}

void CurveSeg::Intersect(CurveSeg a, CurveSeg b, CrossingList& list)
{
    list.count = 0;
    const bool lineA = KnowKind(a);
    const bool lineB = KnowKind(b);

    // The ends of each segment lying on the other.
    for (const auto& [end, t] : {std::pair{b.p0, RealFrac{0}}, std::pair{b.p2, kFracOne}}) {
        const RealFrac onA = a.NearestParam(end);
        if (onA.raw >= 0)
            AddCrossing(list, onA, t);
    }
    for (const auto& [end, t] : {std::pair{a.p0, RealFrac{0}}, std::pair{a.p2, kFracOne}}) {
        const RealFrac onB = b.NearestParam(end);
        if (onB.raw >= 0)
            AddCrossing(list, t, onB);
    }

    // Two such crossings may be the ends of a stretch where the segments run together.
    if (list.count == 2) {
        const Crossing& c0 = list.crossings[0];
        const Crossing& c1 = list.crossings[1];
        CurveSeg unused;
        CurveSeg pieceA;
        CurveSeg pieceB;
        a.Piece(c0.t1, c1.t1, unused, pieceA, unused);
        b.Piece(c0.t2, c1.t2, unused, pieceB, unused);
        if (pieceA.ChordLength() > kOverlapMinLength && pieceB.ChordLength() > kOverlapMinLength &&
            FixPoint::Near(pieceA.p1, pieceB.p1, kOverlapControlTolerance)) {
            list.crossings[0].coincident = true;
            list.crossings[1].coincident = true;
            return;
        }
        if (lineA && lineB)
            return;
    }

    if (lineA && lineB) {
        CrossFlatPieces(a, kWholeSegment, b, kWholeSegment, list);
        return;
    }
    SearchCrossings(a, kWholeSegment, lineA, b, kWholeSegment, lineB, list);
}
