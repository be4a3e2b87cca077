/*
 * Works out which parts of a text block stay free beside the objects laid over it. A work record,
 * set up first by InitWrapWork, holds the block's width, its current bottom and a list of obstacle
 * contours. An object's outline is cut to the block and stored as a contour wound opposite to the
 * block's own rectangle, or it lowers the bottom instead. WrapRegionPoints joins rectangle and
 * contours into one point list, which FinishWrapRegion stores and BandFreeStretches reads back.
 * FreeStretchesOfPoints then adds up the windings along a horizontal line, and text fits where the
 * sum is positive.
 */
#include "compose/WrapContours.h"

#include "store/PointLists.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// The range is symmetric, so -32768 never comes out, not even for an input of -32768.
std::int16_t Clamp16(std::int64_t v)
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32767, 32767));
}

// The X and Y overloads let SignedArea2 work on both point types, and widen the coordinates before
// any arithmetic.
std::int64_t X(const WrapPoint& p) { return p.x; }
std::int64_t Y(const WrapPoint& p) { return p.y; }
std::int64_t X(const ShortPoint& p) { return p.h; }
std::int64_t Y(const ShortPoint& p) { return p.v; }

// Twice the signed area of a closed contour (shoelace). The text-area orientation (down the
// left side, y growing downwards) gives a negative value, the obstacle orientation a positive
// one.
template <typename P>
double SignedArea2(const std::vector<P>& pts)
{
    // Example: (0,0), (0,20), (10,20), (10,0) runs down the left side and gives -400; the same
    // corners in reverse give 400. An empty contour gives 0.
    double sum = 0.0;
    const std::size_t n = pts.size();
    for (std::size_t i = 0; i < n; ++i) {
        const P& a = pts[i];
        const P& b = pts[(i + 1) % n];
        sum += static_cast<double>(X(a)) * static_cast<double>(Y(b)) -
               static_cast<double>(X(b)) * static_cast<double>(Y(a));
    }
    return sum;
}

// Drops repeated points and points collinear with their neighbours, around the closed contour,
// until none is left to drop.
std::vector<WrapPoint> Simplify(std::vector<WrapPoint> pts)
{
    bool dropped = true;
    while (dropped && pts.size() >= 3) {
        dropped = false;
        // The index stays put after an erase, so that the point moved into the gap is tested too.
        // An erase also gives earlier points a new neighbour, hence the outer loop runs again
        // until a full pass drops nothing.
        for (std::size_t i = 0; i < pts.size() && pts.size() >= 3;) {
            const std::size_t n = pts.size();
            const WrapPoint& p = pts[(i + n - 1) % n];
            const WrapPoint& q = pts[i];
            const WrapPoint& r = pts[(i + 1) % n];
            // A spike that doubles back on itself is collinear as well and goes the same way. In
            // (0,0), (5,0), (10,0), (10,10) the point (5,0) is dropped.
            if (q == p || TurnDirection(p, q, r) == 0) {
                pts.erase(pts.begin() + static_cast<std::ptrdiff_t>(i));
                dropped = true;
            } else {
                ++i;
            }
        }
    }
    // Fewer than three points enclose nothing. The empty result is what the callers test for.
    if (pts.size() < 3)
        pts.clear();
    return pts;
}

// The rectangle is closed: a point exactly on a side counts as inside, which matches what
// ClipSegment accepts.
bool InsideRect(const WrapPoint& p, std::int32_t l, std::int32_t t, std::int32_t r,
                std::int32_t b)
{
    return p.x >= l && p.x <= r && p.y >= t && p.y <= b;
}

// Even-odd test of a point against a closed outline, in doubles.
bool PointInOutline(const WrapOutline& outline, double x, double y)
{
    bool inside = false;
    const std::size_t n = outline.size();
    // j trails i by one, starting at the last point, so the closing edge is tested as well. For an
    // empty outline n - 1 wraps around, but the loop body does not run.
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = outline[i].x, yi = outline[i].y;
        const double xj = outline[j].x, yj = outline[j].y;
        // The one-sided comparisons count a vertex lying exactly at y for one of its two edges
        // when the outline passes through there. They also rule out horizontal edges, so the
        // division cannot be by zero.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

// Where segment a-b lies in the closed rectangle: its parameter range [t0, t1] (Liang-Barsky);
// false when it misses the rectangle.
bool ClipSegment(const WrapPoint& a, const WrapPoint& b, std::int32_t l, std::int32_t t,
                 std::int32_t r, std::int32_t bo, double* t0, double* t1)
{
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    double lo = 0.0, hi = 1.0;
    // Each side k gives the condition p[k] * u <= q[k]. A negative p means the segment enters
    // through that side and raises the lower bound; a positive p lowers the upper one. Example:
    // from x -10 to 30 against sides 0 and 20, u runs from 10/40 = 0.25 to 30/40 = 0.75.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {static_cast<double>(a.x) - l, static_cast<double>(r) - a.x,
                         static_cast<double>(a.y) - t, static_cast<double>(bo) - a.y};
    for (int k = 0; k < 4; ++k) {
        // Parallel to this side: the segment is either wholly beyond it or not limited by it.
        // Lying exactly on the side (q of 0) still counts as in.
        if (p[k] == 0.0) {
            if (q[k] < 0.0)
                return false;
            continue;
        }
        const double u = q[k] / p[k];
        if (p[k] < 0.0)
            lo = std::max(lo, u);
        else
            hi = std::min(hi, u);
        // Equal bounds pass: a segment that touches the rectangle in one point gives true with *t0
        // equal to *t1, and the caller has to deal with it.
        if (lo > hi)
            return false;
    }
    *t0 = lo;
    *t1 = hi;
    return true;
}

// Rounds to the nearest integer, so the small floating-point error of a crossing goes away and its
// coordinate lands on the side itself. PerimeterPlace relies on that when it compares with the
// sides.
WrapPoint PointAt(const WrapPoint& a, const WrapPoint& b, double u)
{
    return {static_cast<std::int32_t>(std::lround(a.x + (static_cast<double>(b.x) - a.x) * u)),
            static_cast<std::int32_t>(std::lround(a.y + (static_cast<double>(b.y) - a.y) * u))};
}

// A crossing of an outline with the rectangle's edge.
struct Crossing {
    WrapPoint point;
    std::int32_t edge;     // the outline edge (from point `edge` to the next)
    double position;       // edge + parameter along it: the order along the outline
    bool entry;            // into the rectangle (else out of it)
};

// The place of a point on the rectangle's edge, walked in the text-area orientation: down the
// left side, along the bottom to the right, up the right side, along the top to the left.
double PerimeterPlace(const WrapPoint& p, std::int32_t l, std::int32_t t, std::int32_t r,
                      std::int32_t b)
{
    // Example for a rectangle 100 wide and 50 high at the origin: (0,20) is at 20, (30,50) at 80,
    // (100,10) at 190 and (70,0) at 230, of a perimeter of 300. The order of the tests settles the
    // corners: the top left one is at 0, not at 300.
    const double w = static_cast<double>(r) - l;
    const double h = static_cast<double>(b) - t;
    if (p.x <= l)
        return static_cast<double>(p.y) - t;
    if (p.y >= b)
        return h + (static_cast<double>(p.x) - l);
    if (p.x >= r)
        return h + w + (static_cast<double>(b) - p.y);
    return 2 * h + w + (static_cast<double>(r) - p.x);
}

}  // namespace

// ---- Contour operations --------------------------------------------------------------------

ShortPoint WrapContourEnd()
{
    return ShortPoint{kWrapSeparatorCoord, kWrapSeparatorCoord};
}

// The comparison is with *last, which the caller keeps between calls, and not with the end of the
// list. A first point equal to the initial *last is therefore left out.
void AppendPointIfNew(std::vector<ShortPoint>* points, std::int16_t x, std::int16_t y,
                      ShortPoint* last)
{
    if (!points || !last)
        return;
    if (last->h == x && last->v == y)
        return;
    points->push_back(ShortPoint{x, y});
    *last = ShortPoint{x, y};
}

// Only a horizontal edge is refused; y is not checked against the edge's ends, so a height outside
// them extrapolates the line. Callers choose edges that reach y.
lc::ErrCode EdgeXAtY(WrapPoint a, WrapPoint b, std::int32_t y, std::int32_t* x)
{
    if (!x || a.y == b.y)
        return lc::Fail(lc::kErrRefused);
    std::int64_t num = (static_cast<std::int64_t>(y) - a.y) * (static_cast<std::int64_t>(b.x) - a.x);
    std::int64_t den = static_cast<std::int64_t>(b.y) - a.y;
    // The rounding below needs a positive denominator, so both signs are flipped for an edge that
    // runs upwards.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    // Integer division truncates towards zero, so the half is added to the magnitude and the sign
    // put back: ties go away from zero. From (0,0) to (5,2) at y 1, num is 5 and den 2, giving (5
    // + 1) / 2 = 3; towards (-5,2) it gives -3.
    const std::int64_t q = num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
    *x = static_cast<std::int32_t>(a.x + q);
    return lc::kNoErr;
}

// Answers 2 for a positive cross product, 1 for a negative one and 0 for no turn. For (0,0),
// (10,0), (10,10) the product is 100, so 2, a clockwise turn with y growing downwards. Simplify
// uses just the difference between 0 and the rest.
std::int16_t TurnDirection(WrapPoint p, WrapPoint q, WrapPoint r)
{
    if (q == r)
        return 0;
    const double cross = (static_cast<double>(q.x) - p.x) * (static_cast<double>(r.y) - p.y) -
                         (static_cast<double>(q.y) - p.y) * (static_cast<double>(r.x) - p.x);
    if (std::fabs(cross) < 0.00001)
        return 0;
    return cross > 0 ? 2 : 1;
}

// Packs the places of both ends into one byte, the start in the low half and the end in the high
// half. A point exactly on top or bottom counts as inside. An edge from inside (2) to above (1)
// gives 2 + 16 * 1 = 18, the form ClipOutlineToBand switches on.
std::uint8_t ClassifyEdgeInBand(WrapPoint a, WrapPoint b, std::int32_t top, std::int32_t bottom)
{
    auto code = [&](const WrapPoint& p) -> std::uint8_t {
        return p.y < top ? kBandAbove : (p.y > bottom ? kBandBelow : kBandInside);
    };
    return static_cast<std::uint8_t>(code(a) + 16 * code(b));
}

// Cuts in y alone, so x may still lie outside the block. Each edge contributes its start point if
// that is inside, then its crossings in walking order; its end point is left to the next edge. For
// a band 0 to 100, the edge (50,-50) to (50,150) has class 65 and gives (50,0), then (50,100).
std::vector<WrapPoint> ClipOutlineToBand(const WrapOutline& outline, std::int32_t top,
                                         std::int32_t bottom)
{
    std::vector<WrapPoint> out;
    const std::size_t n = outline.size();
    if (n < 3 || top > bottom)
        return out;
    auto add = [&](WrapPoint p) {
        // A vertex exactly on the band's edge would otherwise come twice: going from (10,0) up to
        // (20,-10) with top 0 gives (10,0) both as the start point and as the crossing.
        if (out.empty() || !(out.back() == p))
            out.push_back(p);
    };
    auto crossing = [&](const WrapPoint& a, const WrapPoint& b, std::int32_t y) {
        std::int32_t x = 0;
        // An edge that is horizontal where a crossing is needed gives no point.
        if (EdgeXAtY(a, b, y, &x) == lc::kNoErr)
            add({x, y});
    };
    for (std::size_t i = 0; i < n; ++i) {
        const WrapPoint& a = outline[i];
        const WrapPoint& b = outline[(i + 1) % n];
        switch (ClassifyEdgeInBand(a, b, top, bottom)) {
        case 17:   // wholly above
        case 68:   // wholly below: the contour closes along the band's edge
            break;
        case 18:   // from inside up out of the band
            add(a);
            crossing(a, b, top);
            break;
        case 20:   // from below to above
            crossing(a, b, bottom);
            crossing(a, b, top);
            break;
        case 33:   // from above into the band
            crossing(a, b, top);
            break;
        case 34:   // inside
            add(a);
            break;
        case 36:   // from below into the band
            crossing(a, b, bottom);
            break;
        case 65:   // from above to below
            crossing(a, b, top);
            crossing(a, b, bottom);
            break;
        case 66:   // from inside down out of the band
            add(a);
            crossing(a, b, bottom);
            break;
        default:
            break;
        }
    }
    // The check in add compares neighbours in the list only, so a repeat across the closing point
    // is removed here.
    if (out.size() > 1 && out.front() == out.back())
        out.pop_back();
    return Simplify(std::move(out));
}

// Cuts the outline into the pieces that run inside the rectangle, then joins them along the
// rectangle's sides, so one outline may give several contours. The joined contours follow the
// text-area orientation; AddContourEntry turns them round. No contour comes back when outline and
// rectangle are apart.
std::vector<std::vector<WrapPoint>> TraceOutlineInRect(const WrapOutline& source,
                                                       std::int32_t l, std::int32_t t,
                                                       std::int32_t r, std::int32_t b)
{
    std::vector<std::vector<WrapPoint>> result;
    if (source.size() < 3 || l >= r || t >= b)
        return result;
    WrapOutline outline = source;
    const std::size_t n = outline.size();

    // The crossings in order along the outline; on one edge in order of distance from its
    // start. The first kMaxWrapCrossings are kept.
    std::vector<Crossing> items;
    for (std::size_t i = 0; i < n && items.size() < kMaxWrapCrossings; ++i) {
        const WrapPoint& a = outline[i];
        const WrapPoint& c = outline[(i + 1) % n];
        const bool aIn = InsideRect(a, l, t, r, b);
        const bool cIn = InsideRect(c, l, t, r, b);
        // A rectangle is convex, so an edge with both ends in it cannot leave it between them.
        if (aIn && cIn)
            continue;
        double t0 = 0, t1 = 0;
        if (!ClipSegment(a, c, l, t, r, b, &t0, &t1))
            continue;
        if (!aIn && !cIn && t1 <= t0)
            continue;   // grazes a corner
        const auto edge = static_cast<std::int32_t>(i);
        // For an edge that passes right through, the entry goes in before the exit; t0 is smaller
        // than t1, so the list stays in order along the outline.
        if (!aIn && items.size() < kMaxWrapCrossings)
            items.push_back({PointAt(a, c, t0), edge, edge + t0, true});
        if (!cIn && items.size() < kMaxWrapCrossings)
            items.push_back({PointAt(a, c, t1), edge, edge + t1, false});
    }

    // Walk the outline in the rectangle's orientation, so that the pieces join up along it;
    // the crossings kept are still the first ones along the outline as it was given. Reversed,
    // edge i (p[i] to p[i + 1]) is edge n - 2 - i, walked from its other end.
    if (SignedArea2(outline) > 0) {
        // PerimeterPlace counts in the text-area direction, which has a negative area, so a
        // positive outline has to be walked backwards for exits and entries to pair up.
        std::reverse(outline.begin(), outline.end());
        for (Crossing& c : items) {
            // Must be read before the edge number changes, as position still includes the old one.
            const double along = c.position - c.edge;
            // The added 2 * n keeps the unsigned value from going below zero for the last edge.
            // With n = 4, edge 0 becomes 6 % 4 = 2 and edge 3 becomes 3 % 4 = 3. A crossing at
            // 0.25 on edge 0 moves to 2.75, and an entry turns into an exit.
            c.edge = static_cast<std::int32_t>((2 * n - 2 - static_cast<std::size_t>(c.edge)) % n);
            c.position = c.edge + (1.0 - along);
            c.entry = !c.entry;
        }
        std::sort(items.begin(), items.end(),
                  [](const Crossing& a, const Crossing& b) { return a.position < b.position; });
    }

    if (items.empty()) {
        // Without crossings all the vertices lie on the same side of the rectangle's border, so
        // the first one answers for the whole outline.
        if (InsideRect(outline[0], l, t, r, b)) {
            std::vector<WrapPoint> whole = Simplify(outline);
            if (!whole.empty())
                result.push_back(std::move(whole));
        } else if (PointInOutline(outline, (static_cast<double>(l) + r) / 2,
                                  (static_cast<double>(t) + b) / 2)) {
            // The outline surrounds the rectangle, so all of it is covered. The corners are listed
            // in the same orientation as the traced contours.
            result.push_back({{l, t}, {l, b}, {r, b}, {r, t}});
        }
        return result;
    }

    // The pieces inside: from an entry along the outline to the next crossing, when that is
    // an exit.
    struct Piece {
        std::vector<WrapPoint> points;
        double entryPlace;
        double exitPlace;
        bool used = false;
    };
    std::vector<Piece> pieces;
    const std::size_t m = items.size();
    for (std::size_t k = 0; k < m; ++k) {
        if (!items[k].entry)
            continue;
        const Crossing& in = items[k];
        // The modulo pairs the last entry with the first exit, for a piece that runs through the
        // outline's starting point.
        const Crossing& out = items[(k + 1) % m];
        if (out.entry)
            continue;   // its exit was not among the crossings kept
        Piece piece;
        piece.points.push_back(in.point);
        // The outline's vertices from the entry's edge end up to the exit's edge start.
        if (!(out.edge == in.edge && out.position >= in.position)) {
            // Skipped when entry and exit follow each other on one edge, as no vertex lies between
            // them. If the exit comes earlier on that same edge, the walk goes right round the
            // outline. With n = 4, an entry on edge 2 and an exit on edge 0 collect vertices 3 and
            // 0.
            std::size_t v = (static_cast<std::size_t>(in.edge) + 1) % n;
            for (std::size_t guard = 0; guard < n; ++guard) {
                if (piece.points.back() != outline[v])
                    piece.points.push_back(outline[v]);
                if (v == static_cast<std::size_t>(out.edge))
                    break;
                v = (v + 1) % n;
            }
        }
        if (piece.points.back() != out.point)
            piece.points.push_back(out.point);
        piece.entryPlace = PerimeterPlace(in.point, l, t, r, b);
        piece.exitPlace = PerimeterPlace(out.point, l, t, r, b);
        pieces.push_back(std::move(piece));
    }

    const double w = static_cast<double>(r) - l;
    const double h = static_cast<double>(b) - t;
    const double perimeter = 2 * (w + h);
    const double cornerPlaces[4] = {0, h, h + w, 2 * h + w};
    const WrapPoint corners[4] = {{l, t}, {l, b}, {r, b}, {r, t}};
    // The distance walked forward along the border, wrapping past the top left corner. With a
    // perimeter of 300, going from place 280 to place 20 is -260 + 300 = 40.
    auto ahead = [&](double from, double to) {
        double d = to - from;
        while (d < 0)
            d += perimeter;
        return d;
    };

    // Each round starts a contour at a piece not yet taken and follows the border from exit to
    // entry until it is back at that piece. Every piece ends up in one contour.
    for (std::size_t s = 0; s < pieces.size(); ++s) {
        if (pieces[s].used)
            continue;
        std::vector<WrapPoint> contour;
        std::size_t cur = s;
        for (std::size_t guard = 0; guard <= pieces.size(); ++guard) {
            pieces[cur].used = true;
            for (const WrapPoint& p : pieces[cur].points)
                if (contour.empty() || contour.back() != p)
                    contour.push_back(p);
            // The nearest entry ahead along the rectangle's edge among the pieces not taken
            // yet, and the first piece of this contour, which closes it.
            const double from = pieces[cur].exitPlace;
            // The first piece is already marked used and the loop below skips it, so it enters the
            // comparison here as the starting candidate. On a tie it wins, which closes the
            // contour.
            std::size_t next = s;
            double best = ahead(from, pieces[s].entryPlace);
            for (std::size_t k = 0; k < pieces.size(); ++k) {
                if (pieces[k].used)
                    continue;
                const double d = ahead(from, pieces[k].entryPlace);
                if (d < best) {
                    best = d;
                    next = k;
                }
            }
            // The rectangle's corners passed on the way.
            std::vector<std::pair<double, WrapPoint>> passed;
            for (int c = 0; c < 4; ++c) {
                const double d = ahead(from, cornerPlaces[c]);
                // A corner at the exit or at the next entry is already in the contour as a
                // crossing point. Example: with sides 100 by 50, an exit at place 40 and an entry
                // at 60 pass the corner at 50, so the bottom left corner goes between them.
                if (d > 0 && d < best)
                    passed.push_back({d, corners[c]});
            }
            // The walk may wrap past place 0, so the order of the corner table is not the order of
            // passing.
            std::sort(passed.begin(), passed.end(),
                      [](const auto& x, const auto& y) { return x.first < y.first; });
            for (const auto& c : passed)
                if (contour.back() != c.second)
                    contour.push_back(c.second);
            if (next == s)
                break;
            cur = next;
        }
        if (contour.size() > 1 && contour.front() == contour.back())
            contour.pop_back();
        contour = Simplify(std::move(contour));
        if (!contour.empty())
            result.push_back(std::move(contour));
    }
    return result;
}

WrapObstacle WrapObstacleFromRect(std::int32_t left, std::int32_t top, std::int32_t right,
                                  std::int32_t bottom)
{
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    // With the sides put in order above, these corners run in the obstacle orientation: a 10 by 20
    // rectangle has a SignedArea2 of 400.
    return WrapObstacleFromOutline({{left, top}, {right, top}, {right, bottom}, {left, bottom}});
}

WrapObstacle WrapObstacleFromOutline(WrapOutline outline)
{
    WrapObstacle o;
    o.outline = std::move(outline);
    if (o.outline.empty())
        return o;
    // The box starts from the first point and not from 0, which would otherwise pull it towards
    // the origin. An empty outline has returned above, so the callers test the outline before
    // using the box.
    o.left = o.right = o.outline[0].x;
    o.top = o.bottom = o.outline[0].y;
    for (const WrapPoint& p : o.outline) {
        o.left = std::min(o.left, p.x);
        o.right = std::max(o.right, p.x);
        o.top = std::min(o.top, p.y);
        o.bottom = std::max(o.bottom, p.y);
    }
    return o;
}

// ---- The block's wrap area -----------------------------------------------------------------

void InitWrapWork(WrapWorkRecord* work, std::int16_t width, std::int16_t height)
{
    *work = WrapWorkRecord{};
    // A negative size becomes 0, for which WrapRegionPoints gives no points at all.
    work->width = std::max<std::int16_t>(width, 0);
    work->height = std::max<std::int16_t>(height, 0);
    // The bottom starts at the full height; the functions below only ever lower it.
    work->areaBottom = work->height;
}

void LowerDepthForJumpWrap(WrapWorkRecord* work, const WrapObstacle& obstacle, std::uint8_t kind)
{
    if (!work || kind != 2 || obstacle.outline.empty())
        return;
    // Only an object that covers the block's full width stops the text; one that leaves a gap on
    // either side does not.
    if (obstacle.left > 0 || obstacle.right < work->width)
        return;
    // A limit of 0 means none: an object at the very top stops the text after one twip.
    const std::int16_t depth = Clamp16(std::max<std::int32_t>(obstacle.top, 1));
    if (work->depthLimit == 0 || depth < work->depthLimit)
        work->depthLimit = depth;
}

bool SkipWrapObstacle(WrapWorkRecord* work, const WrapObstacle& obstacle, std::uint8_t flowMode)
{
    if (!work || work->error != lc::kNoErr || obstacle.outline.size() < 2)
        return true;
    // This comes before the tests for position, so the depth limit is lowered even when the object
    // is then skipped, for example because it starts below the current bottom.
    if (flowMode == 2)
        LowerDepthForJumpWrap(work, obstacle, flowMode);
    if (work->areaBottom <= 0)
        return true;
    // Merely touching counts as apart: an object whose right side is at 0, or whose top is at the
    // area's bottom, takes no room.
    const bool apart = obstacle.right <= 0 || obstacle.left >= work->width ||
                       obstacle.bottom <= 0 || obstacle.top >= work->areaBottom;
    if (apart)
        return true;
    // Text already stops above the object.
    return work->depthLimit > 0 && obstacle.top >= work->depthLimit && flowMode != 2;
}

namespace {

void AddContourEntry(WrapWorkRecord* work, const std::vector<WrapPoint>& contour)
{
    // The obstacle orientation, opposite to the text area's.
    std::vector<ShortPoint> points;
    points.reserve(contour.size());
    // Becomes the contour's leftmost x, the key by which the contours are sorted.
    std::int16_t offset = 32767;
    for (const WrapPoint& p : contour) {
        points.push_back(ShortPoint{Clamp16(p.x), Clamp16(p.y)});
        offset = std::min(offset, Clamp16(p.x));
    }
    // The two orientations make the windings cancel: the area adds 1 and each obstacle takes 1
    // away. A contour left in the area's orientation would add free space instead of removing it.
    if (SignedArea2(points) < 0)
        std::reverse(points.begin(), points.end());
    WrapContourEntry entry{offset, std::move(points)};
    // Inserting after equal offsets keeps contours with the same left end in the order they came.
    auto at = std::upper_bound(
        work->contours.begin(), work->contours.end(), entry.offset,
        [](std::int16_t off, const WrapContourEntry& e) { return off < e.offset; });
    work->contours.insert(at, std::move(entry));
    work->changed = true;
}

// Stops the text at the object's top, for an object whose contour the block cannot keep.
void StopAtObstacle(WrapWorkRecord* work, std::int32_t top)
{
    // The limit is at least 1 because 0 stands for no limit. The area's bottom has no such meaning
    // and may become 0, which leaves the block without a free area.
    const std::int16_t depth = Clamp16(std::max<std::int32_t>(top, 1));
    if (work->depthLimit == 0 || depth < work->depthLimit)
        work->depthLimit = depth;
    const std::int16_t bottom = Clamp16(std::clamp<std::int32_t>(top, 0, work->areaBottom));
    if (bottom < work->areaBottom) {
        work->areaBottom = bottom;
        work->changed = true;
    }
}

void AddContours(WrapWorkRecord* work, const std::vector<std::vector<WrapPoint>>& contours,
                 std::int32_t top)
{
    if (contours.empty())
        return;
    // Tested for the object's whole set before any of it goes in, so an object is kept entirely or
    // replaced by a stop at its top, never kept in part.
    if (work->contours.size() + contours.size() > kMaxWrapContours) {
        StopAtObstacle(work, top);
        return;
    }
    for (const auto& c : contours)
        AddContourEntry(work, c);
}

}  // namespace

// Blocks the full width of the block over the object's height, whatever its shape, and leaves the
// space above and below free. An object from -10 to 30 blocks 0 to 30. The corners are in the
// area's orientation; AddContourEntry reverses them.
lc::ErrCode ClipWrapRegionMode1(WrapWorkRecord* work, const WrapObstacle& obstacle)
{
    if (!work)
        return lc::Fail(lc::kErrRefused);
    if (work->error != lc::kNoErr)
        return work->error;
    const std::int32_t top = std::max<std::int32_t>(obstacle.top, 0);
    const std::int32_t bottom = std::min<std::int32_t>(obstacle.bottom, work->areaBottom);
    if (obstacle.outline.empty() || top >= bottom || work->width <= 0)
        return lc::kNoErr;
    AddContours(work, {{{0, top}, {0, bottom}, {work->width, bottom}, {work->width, top}}}, top);
    return lc::kNoErr;
}

// Ends the area at the object's top, so nothing beneath it is free. With a bottom of 700 and an
// object starting at 300 the bottom becomes 300; an object starting above the block leaves an area
// of height 0.
lc::ErrCode ClipWrapRegionMode2(WrapWorkRecord* work, const WrapObstacle& obstacle)
{
    if (!work)
        return lc::Fail(lc::kErrRefused);
    if (work->error != lc::kNoErr)
        return work->error;
    if (obstacle.outline.empty() || obstacle.top >= work->areaBottom)
        return lc::kNoErr;
    const std::int16_t bottom = Clamp16(std::max<std::int32_t>(obstacle.top, 0));
    work->areaBottom = bottom;
    work->changed = true;
    // Contours wholly below the new bottom no longer matter.
    std::erase_if(work->contours, [&](const WrapContourEntry& e) {
        // One point above the new bottom is enough to keep a contour. It may then reach below the
        // area, where the windings do not add up to free space.
        return std::all_of(e.points.begin(), e.points.end(),
                           [&](const ShortPoint& p) { return p.v >= bottom; });
    });
    return lc::kNoErr;
}

lc::ErrCode AddWrapContour(WrapWorkRecord* work, const WrapObstacle& obstacle)
{
    if (!work)
        return lc::Fail(lc::kErrRefused);
    if (work->error != lc::kNoErr)
        return work->error;
    if (obstacle.outline.size() < 3 || work->areaBottom <= 0 || work->width <= 0)
        return lc::kNoErr;
    const bool startsAbove = obstacle.top < 0;
    const bool endsBelow = obstacle.bottom > work->areaBottom;
    std::vector<std::vector<WrapPoint>> contours;
    if (startsAbove && endsBelow) {
        // An object that sticks out at both top and bottom is cut in y only, into at most one
        // contour. Its x may reach beyond the block: outside the area the winding sum is 0 or
        // less, so nothing there counts as free.
        std::vector<WrapPoint> c = ClipOutlineToBand(obstacle.outline, 0, work->areaBottom);
        if (!c.empty())
            contours.push_back(std::move(c));
    } else {
        contours = TraceOutlineInRect(obstacle.outline, 0, 0, work->width, work->areaBottom);
    }
    AddContours(work, contours, std::max<std::int32_t>(obstacle.top, 0));
    return lc::kNoErr;
}

lc::ErrCode ClipWrapRegionAround(WrapWorkRecord* work, const WrapObstacle& obstacle,
                                 std::uint8_t flag)
{
    // Both accepted values lead to the same treatment. Any other is refused before the work record
    // is touched.
    if (flag != 4 && flag != 8)
        return lc::Fail(lc::kErrRefused);
    return AddWrapContour(work, obstacle);
}

std::vector<ShortPoint> WrapRegionPoints(const WrapWorkRecord& work)
{
    std::vector<ShortPoint> out;
    if (work.areaBottom <= 0 || work.width <= 0)
        return out;
    const std::int16_t w = work.width;
    const std::int16_t h = work.areaBottom;
    // The area itself comes first, down its left side, so its left edge counts +1 and its right
    // edge -1 in FreeStretchesOfPoints.
    out = {ShortPoint{0, 0}, ShortPoint{0, h}, ShortPoint{w, h}, ShortPoint{w, 0}};
    for (const WrapContourEntry& e : work.contours) {
        // The separator goes before each obstacle contour and so between contours; the list does
        // not end with one.
        out.push_back(WrapContourEnd());
        out.insert(out.end(), e.points.begin(), e.points.end());
    }
    return out;
}

// Finds the first tested height at which a stretch of at least minWidth is free, and answers the
// block's full height when there is none.
std::int16_t WrapRegionTop(const WrapWorkRecord& work, std::int16_t minWidth)
{
    const std::vector<ShortPoint> points = WrapRegionPoints(work);
    if (points.empty())
        return work.height;
    // The free stretches change only at the heights of the contours' points.
    std::vector<std::int32_t> heights{0};
    // Separators are not points and must not give heights. The area's bottom is left out too, as
    // its line lies outside the area.
    for (const ShortPoint& p : points)
        if (!IsWrapContourEnd(p) && p.v > 0 && p.v < work.areaBottom)
            heights.push_back(p.v);
    std::sort(heights.begin(), heights.end());
    heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
    // Each stretch takes two values, its left and right end.
    std::int16_t stretches[2 * kMaxWrapStretches];
    for (std::int32_t y : heights) {
        std::int16_t count = 0;
        FreeStretchesOfPoints(points, y, minWidth, &count, stretches);
        if (count > 0)
            return static_cast<std::int16_t>(y);
    }
    return work.height;
}

lc::ErrCode FinishWrapRegion(WrapWorkRecord* work, HSTORE store, std::int16_t* listId)
{
    if (!work || !listId)
        return lc::Fail(lc::kErrRefused);
    *listId = -1;
    if (work->error != lc::kNoErr)
        return work->error;
    std::vector<ShortPoint> points = WrapRegionPoints(*work);
    // An area without points is stored as a lone separator, so the list is not empty. Read back,
    // it holds no contour and gives no free stretches.
    if (points.empty())
        points.push_back(WrapContourEnd());
    std::int16_t id = -1;
    HSTORELIST list = 0;
    lc::ErrCode err = NewPointList(store, 1, &id, &list);
    if (err == lc::kNoErr) {
        err = FSInsertBytes(list, -2, static_cast<std::uint32_t>(points.size()), 0, points.data());
        // The handle is closed even when the insertion failed. The code from closing counts only
        // if nothing failed before it.
        if (lc::ErrCode closed = CloseListHandle(&list); err == lc::kNoErr)
            err = closed;
        if (err != lc::kNoErr)
            lc::IgnoreCode(DeleteListById(store, &id), "a list nothing names; the first code wins");
    }
    if (err != lc::kNoErr) {
        // Kept in the record, so that further steps on it return this code instead of carrying on.
        // *listId is still -1 here.
        work->error = err;
        return err;
    }
    *listId = id;
    return lc::kNoErr;
}

// ---- Reading a stored area -----------------------------------------------------------------

void FreeStretchesOfPoints(const std::vector<ShortPoint>& points, std::int32_t y,
                           std::int32_t minWidth, std::int16_t* count, std::int16_t* stretches)
{
    *count = 0;
    struct Cross {
        std::int32_t x;
        int winding;
    };
    std::vector<Cross> crossings;
    auto contourEdges = [&](std::size_t first, std::size_t end) {
        const std::size_t n = end - first;
        if (n < 2)
            return;
        for (std::size_t i = 0; i < n; ++i) {
            const ShortPoint& a = points[first + i];
            const ShortPoint& b = points[first + (i + 1) % n];
            if (a.v == b.v)
                continue;
            const bool down = b.v > a.v;
            const std::int32_t upper = down ? a.v : b.v;
            const std::int32_t lower = down ? b.v : a.v;
            // The upper end belongs to the edge and the lower one does not, so a vertex where two
            // edges continue downwards counts once. With edges from 0 to 10 and from 10 to 20, a
            // line at y 10 meets just the second.
            if (y < upper || y >= lower)
                continue;
            std::int32_t x = 0;
            if (EdgeXAtY({a.h, a.v}, {b.h, b.v}, y, &x) != lc::kNoErr)
                continue;
            crossings.push_back({x, down ? 1 : -1});
        }
    };
    std::size_t first = 0;
    for (std::size_t i = 0; i <= points.size(); ++i) {
        // The end of the list closes the last contour like a separator. A separator without points
        // before it gives an empty range, which contourEdges ignores.
        if (i == points.size() || IsWrapContourEnd(points[i])) {
            contourEdges(first, i);
            first = i + 1;
        }
    }
    std::sort(crossings.begin(), crossings.end(),
              [](const Cross& a, const Cross& b) { return a.x < b.x; });
    int sum = 0;
    std::int32_t start = 0;
    bool open = false;
    std::vector<std::pair<std::int32_t, std::int32_t>> spans;
    // Example for a width of 100 with overlapping objects at 20 to 50 and 40 to 60: the sum is 1
    // from 0, 0 from 20, -1 from 40, 0 from 50, 1 from 60 and 0 from 100. The free stretches are 0
    // to 20 and 60 to 100.
    for (std::size_t i = 0; i < crossings.size();) {
        const std::int32_t x = crossings[i].x;
        // Every crossing at one x at once: a stretch of no width is none.
        while (i < crossings.size() && crossings[i].x == x)
            sum += crossings[i++].winding;
        if (!open && sum > 0) {
            open = true;
            start = x;
        } else if (open && sum <= 0) {
            open = false;
            if (!spans.empty() && spans.back().second == start)
                spans.back().second = x;
            else
                spans.push_back({start, x});
        }
    }
    std::int16_t n = 0;
    for (const auto& s : spans) {
        // Measured before the ends are clamped to 16 bits. A width equal to minWidth is enough.
        if (s.second - s.first < minWidth)
            continue;
        // The spans run from left to right, so the leftmost ones are kept. The caller's array
        // needs room for 2 * kMaxWrapStretches values.
        if (n == kMaxWrapStretches)
            break;
        stretches[2 * n] = Clamp16(s.first);
        stretches[2 * n + 1] = Clamp16(s.second);
        ++n;
    }
    *count = n;
}

// Reads the whole stored list on each call and works the stretches out afresh for height y. *count
// is left alone when the arguments or the handle are refused; after that it is 0 on failure.
lc::ErrCode BandFreeStretches(const PUBCONTEXT* /*ctx*/, HSTORELIST list, std::int16_t y,
                              std::int16_t minWidth, std::int16_t* count, std::int16_t* stretches)
{
    if (!count || !stretches || list == 0)
        return lc::Fail(lc::kErrRefused);
    if (FSGetListFields(list) == nullptr)
        return lc::Fail(lc::kErrBadHandle);
    *count = 0;
    // The element type is checked before the read, since the bytes go straight into an array of
    // points.
    if (FSGetListType(list) != kPointRecordType)
        return lc::Fail(kErrStoreWrongType);
    const std::uint32_t n = FSGetListElementCount(list);
    std::vector<ShortPoint> points(n);
    if (n > 0) {
        if (lc::ErrCode err = FSReadBytes(list, 0, n, points.data()); err != lc::kNoErr)
            return err;
    }
    FreeStretchesOfPoints(points, y, minWidth, count, stretches);
    return lc::kNoErr;
}
