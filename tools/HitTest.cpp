/*
 * Decides by plain geometry whether a point lies on a shape, an outline or a handle, keeping no
 * state between calls. Unfilled boxes and ellipses take two containment tests, inside the grown
 * shape and not inside the shrunk one, which leaves a band around the outline. Polygons and wrap
 * boundaries measure the distance to each edge instead, and the handle tests list candidate places
 * for one shared nearest search. Coordinates are widened before they are multiplied, so 16-bit
 * input cannot wrap.
 */
#include "tools/HitTest.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Clamps where a plain cast would wrap: 40000 becomes 32767, not -25536.
std::int16_t Sat16(std::int32_t v)
{
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767));
}

// Inside the ellipse inscribed in l..r x t..b (edges included), by the half-chord at the
// point's height: dx^2 <= a^2 - (a dy / b)^2. Computed in doubled coordinates, so that half
// units stay exact; an inverted rectangle holds nothing.
bool InsideEllipse(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b,
                   std::int32_t x, std::int32_t y)
{
    if (r < l || b < t)
        return false;
    const double a2 = r - l;            // 2a
    const double b2 = b - t;            // 2b
    // With l = 0 and r = 5 the centre is 2.5; x = 3 gives dx2 = 1, which is half a unit doubled,
    // without rounding.
    const double dx2 = 2.0 * x - (l + r);
    const double dy2 = 2.0 * y - (t + b);
    // A flat ellipse is a line or a point. The general test below would accept every y on the line
    // when the width is 0, so the extent is checked here.
    if (a2 == 0 || b2 == 0)
        return (a2 == 0 ? dx2 == 0 && std::abs(dy2) <= b2 : dy2 == 0 && std::abs(dx2) <= a2);
    // The ellipse equation multiplied out to avoid dividing. For 0..10 both ways, (2, 2) gives
    // 7200 <= 10000 and is inside; (1, 1) gives 12800 and is outside.
    return dx2 * dx2 * b2 * b2 + a2 * a2 * dy2 * dy2 <= a2 * a2 * b2 * b2;
}

}  // namespace

std::int16_t RectHitsPoint(const ShortRect& rect, std::int16_t x, std::int16_t y,
                           std::int16_t slop)
{
    const std::int16_t l = Sat16(rect.left - slop);
    const std::int16_t t = Sat16(rect.top - slop);
    const std::int16_t r = Sat16(rect.right + slop);
    const std::int16_t b = Sat16(rect.bottom + slop);
    // A rectangle shrunk until it inverts holds nothing: 10..14 with slop -3 becomes 13..11, and
    // no x meets both comparisons.
    return static_cast<std::int16_t>(x >= l && x <= r && y >= t && y <= b ? 1 : 0);
}

std::int16_t LineHitsPoint(ShortPoint start, ShortPoint end, std::int16_t x, std::int16_t y,
                           std::int32_t stroke, std::int32_t tolerance,
                           const std::uint8_t sideFlags[2])
{
    const std::int64_t tol = static_cast<std::int64_t>(tolerance) + stroke;
    const bool above = sideFlags && sideFlags[0] != 0;
    const bool left = sideFlags && sideFlags[1] != 0;
    // A line of no length is also settled here, so len2 further down is never 0.
    if (start.v == end.v) {
        if (x < std::min(start.h, end.h) || x > std::max(start.h, end.h))
            return 0;
        const std::int64_t d = static_cast<std::int64_t>(y) - start.v;
        // At v = 100 with tolerance 4 and stroke 2, y from 100 to 106 hits; with the `above` flag
        // it is 94 to 100.
        return static_cast<std::int16_t>(above ? (d <= 0 && -d <= tol) : (d >= 0 && d <= tol));
    }
    if (start.h == end.h) {
        if (y < std::min(start.v, end.v) || y > std::max(start.v, end.v))
            return 0;
        const std::int64_t d = static_cast<std::int64_t>(x) - start.h;
        return static_cast<std::int16_t>(left ? (d <= 0 && -d <= tol) : (d >= 0 && d <= tol));
    }
    // Projection between the ends: 0 <= (p - s) . (e - s) <= |e - s|^2.
    const std::int64_t ex = static_cast<std::int64_t>(end.h) - start.h;
    const std::int64_t ey = static_cast<std::int64_t>(end.v) - start.v;
    const std::int64_t px = static_cast<std::int64_t>(x) - start.h;
    const std::int64_t py = static_cast<std::int64_t>(y) - start.v;
    const std::int64_t dot = px * ex + py * ey;
    const std::int64_t len2 = ex * ex + ey * ey;
    // A point past either end misses however near it is, so a slanted line has no rounded caps.
    if (dot < 0 || dot > len2)
        return 0;
    // Squared distance to the line: cross^2 / len2 <= tol^2 / 4.
    const double cross = static_cast<double>(px * ey - py * ex);
    // For the line (0, 0) to (30, 40) and the point (19, 17), cross is 250 and the distance 5: a
    // grown tolerance of 10 just hits (250000 <= 250000), 9 misses.
    return static_cast<std::int16_t>(4.0 * cross * cross <=
                                             static_cast<double>(tol) * tol * len2
                                         ? 1
                                         : 0);
}

std::int16_t EllipseHitsPoint(const ShortRect& bounds, std::int16_t x, std::int16_t y,
                              std::int32_t tolerance, std::int32_t stroke, bool filled)
{
    const std::int32_t g = tolerance;
    if (!InsideEllipse(bounds.left - g, bounds.top - g, bounds.right + g, bounds.bottom + g, x,
                       y))
        return 0;
    if (filled)
        return 1;
    // Bounds 0..100 with tolerance 3 and stroke 4 leave a hole from 7 to 93: at mid-height x = 6
    // hits and x = 7 does not, as the hole includes its edge.
    const std::int32_t s = tolerance + stroke;
    return static_cast<std::int16_t>(
        InsideEllipse(bounds.left + s, bounds.top + s, bounds.right - s, bounds.bottom - s, x, y)
            ? 0
            : 1);
}

std::int16_t BoxHitsPoint(const ShortRect& bounds, std::int16_t x, std::int16_t y,
                          std::int32_t tolerance, std::int32_t stroke, bool filled)
{
    // The slop is a 16-bit parameter; saturating keeps a large tolerance from wrapping to a
    // negative slop that would shrink the box.
    if (!RectHitsPoint(bounds, x, y, Sat16(tolerance)))
        return 0;
    if (filled)
        return 1;
    // The inside of the outline: the bounds shrunk by tolerance + stroke (nothing once they
    // invert).
    return static_cast<std::int16_t>(
        RectHitsPoint(bounds, x, y, Sat16(-(tolerance + stroke))) ? 0 : 1);
}

namespace {

// The squared distance from (x, y) to the segment from a to b.
double SegmentDistance2(const ShortPoint& a, const ShortPoint& b, double x, double y)
{
    const double ex = static_cast<double>(b.h) - a.h;
    const double ey = static_cast<double>(b.v) - a.v;
    const double px = x - a.h;
    const double py = y - a.v;
    const double len2 = ex * ex + ey * ey;
    // t is the place along the edge nearest the point, 0 at a and 1 at b. An edge of no length
    // takes 0 and measures to a, avoiding a division by zero.
    double t = len2 > 0 ? (px * ex + py * ey) / len2 : 0.0;
    // Beyond an end the distance is to that end: from (13, 4) to the edge (0, 0)-(10, 0), t drops
    // from 1.3 to 1 and the result is 9 + 16 = 25.
    t = std::clamp(t, 0.0, 1.0);
    const double dx = px - t * ex;
    const double dy = py - t * ey;
    return dx * dx + dy * dy;
}

// The winding number of the closed outline around (x, y), a point on no edge.
int WindingAround(const ShortPoint* points, std::size_t count, double x, double y)
{
    int winding = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const ShortPoint& a = points[i];
        const ShortPoint& b = points[(i + 1) % count];
        // The sign tells on which side of the edge the point lies, so only crossings on one side
        // of it are counted.
        const double side = (static_cast<double>(b.h) - a.h) * (y - a.v) -
                            (x - a.h) * (static_cast<double>(b.v) - a.v);
        // An edge counts when one end has v <= y and the other v > y. A vertex exactly at height y
        // is therefore not counted twice, and a horizontal edge never counts.
        if (a.v <= y) {
            if (b.v > y && side > 0)
                ++winding;
        } else if (b.v <= y && side < 0) {
            --winding;
        }
    }
    return winding;
}

}  // namespace

std::int16_t PolygonHitsPoint(const ShortPoint* points, std::size_t count, std::int16_t x,
                              std::int16_t y, std::int32_t tolerance, std::int32_t stroke,
                              bool filled)
{
    if (!points || count < 2)
        return 0;
    // Held at 0 or more because it is squared below, where a negative reach would act as a
    // positive one.
    const double reach = std::max(0.0, tolerance + stroke / 2.0);
    // With two points the closing edge would be the same segment again.
    const std::size_t edges = count == 2 ? 1 : count;
    // The edges come first: any point on the outline returns here, which gives WindingAround the
    // off-edge point it requires.
    for (std::size_t i = 0; i < edges; ++i)
        if (SegmentDistance2(points[i], points[(i + 1) % count], x, y) <= reach * reach)
            return 1;
    return static_cast<std::int16_t>(filled && count > 2 && WindingAround(points, count, x, y) != 0
                                         ? 1
                                         : 0);
}

namespace {

struct Candidate {
    std::int32_t x, y;
    HitHandle handle;
};

// The candidate nearest to (x, y) within `tolerance` on both axes.
template <std::size_t N>
bool NearestHandle(const Candidate (&candidates)[N], std::size_t count, std::int32_t x,
                   std::int32_t y, std::int32_t tolerance, HitHandle* out)
{
    bool found = false;
    std::int64_t best = 0;
    for (std::size_t i = 0; i < count && i < N; ++i) {
        const std::int64_t dx = std::abs(x - candidates[i].x);
        const std::int64_t dy = std::abs(y - candidates[i].y);
        // Each axis is tested alone, so the reach is a square: an offset of (4, 4) passes a
        // tolerance of 4.
        if (dx > tolerance || dy > tolerance)
            continue;
        const std::int64_t d = dx * dx + dy * dy;
        // The comparison is strict, so among equally near candidates the first in the array wins.
        if (!found || d < best) {
            found = true;
            best = d;
            if (out)
                *out = candidates[i].handle;
        }
    }
    return found;
}

}  // namespace

bool HitTestRectHandles(const ShortRect& rect, std::int16_t x, std::int16_t y,
                        std::int32_t tolerance, bool portsOnly, HitHandle* out)
{
    // The sums are formed as int, so two large 16-bit edges do not overflow before the halving.
    const std::int32_t cols[3] = {rect.left, (rect.left + rect.right) / 2, rect.right};
    const std::int32_t rows[3] = {rect.top, (rect.top + rect.bottom) / 2, rect.bottom};
    Candidate candidates[9]{};
    // Ends at 8, or at 2 with portsOnly. The count must go along with the array, or its unused
    // zeroed entries would act as handles at (0, 0).
    std::size_t count = 0;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            // The centre shows no handle: a press there is on the body.
            if ((row != 1 || column != 1) && (!portsOnly || column == 1))
                candidates[count++] = {cols[column], rows[row], MakeHitHandle(column, row)};
    return NearestHandle(candidates, count, x, y, tolerance, out);
}

bool HitTestLineHandles(ShortPoint start, ShortPoint end, std::int16_t x, std::int16_t y,
                        std::int32_t tolerance, HitHandle* out)
{
    // On a line of no length all three places coincide and the first end is answered, as it is
    // listed first.
    const Candidate candidates[3] = {
        {start.h, start.v, MakeHitHandle(0, 0)},
        {(start.h + end.h) / 2, (start.v + end.v) / 2, MakeHitHandle(1, 0)},
        {end.h, end.v, MakeHitHandle(2, 0)},
    };
    return NearestHandle(candidates, 3, x, y, tolerance, out);
}

bool HitTestBoundaryOutline(const ShortPoint* vertices, std::size_t count, std::int16_t x,
                            std::int16_t y, std::int32_t tolerance, std::uint16_t* index,
                            bool* onVertex)
{
    if (!vertices || count < 2 || !index || !onVertex)
        return false;
    // Vertices get a full pass before any edge, since a point at a vertex also lies on the edges
    // that meet there and would otherwise be reported as an edge press.
    bool found = false;
    std::int64_t best = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t dx = std::abs(static_cast<std::int32_t>(x) - vertices[i].h);
        const std::int64_t dy = std::abs(static_cast<std::int32_t>(y) - vertices[i].v);
        if (dx > tolerance || dy > tolerance)
            continue;
        if (!found || dx * dx + dy * dy < best) {
            found = true;
            best = dx * dx + dy * dy;
            *index = static_cast<std::uint16_t>(i);
        }
    }
    if (found) {
        *onVertex = true;
        return true;
    }
    const double reach = static_cast<double>(std::max<std::int32_t>(tolerance, 0));
    // Takes the first edge in reach, not the nearest. With four vertices, edge 0 runs from vertex
    // 3 to vertex 0; with two, both edges are the same segment and index 0 is answered.
    for (std::size_t i = 0; i < count; ++i) {
        const ShortPoint& from = vertices[i == 0 ? count - 1 : i - 1];
        if (SegmentDistance2(from, vertices[i], x, y) <= reach * reach) {
            *index = static_cast<std::uint16_t>(i);
            *onVertex = false;
            return true;
        }
    }
    return false;
}
