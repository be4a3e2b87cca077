// A point or vector of two Real values, the coordinate pair of the curve code, the 32-bit
// rectangles and the matrices, and the point arithmetic of the curve and region code.
//
// The arithmetic helpers (Add, Sub, Mid, Scale, ScaleFrac, Shift) keep the low 32 bits of each
// component, as the outlines exchanged with the graphics engine always have. The measures and
// tests (Near, Length, ProjectParam, ClosestOnSegment, Turn, SegmentsCross) work on the exact
// differences of the points, so two points far apart never look near because a difference
// wrapped around.
#pragma once

#include "foundation/FixedPoint.h"

#include <algorithm>
#include <cstdint>

struct FixPoint {
    Real x;
    Real y;

    // A fast estimate of the length, abs(x) + abs(y) - min(abs(x), abs(y)) / 2, used for all
    // length thresholds; (3, 4) gives 6. Computed in 64 bits, so the most negative values
    // do not overflow; an estimate beyond the Real range keeps its low 32 bits.
    [[nodiscard]] static constexpr Real OctNorm(FixPoint v)
    {
        const std::int64_t ax = v.x < 0 ? -std::int64_t{v.x} : std::int64_t{v.x};
        const std::int64_t ay = v.y < 0 ? -std::int64_t{v.y} : std::int64_t{v.y};
        const std::int64_t norm = ax + ay - (std::min(ax, ay) >> 1);
        return static_cast<Real>(static_cast<std::uint32_t>(norm));
    }

    // Component-wise a + b and a - b, low 32 bits.
    [[nodiscard]] static FixPoint Add(FixPoint a, FixPoint b);
    [[nodiscard]] static FixPoint Sub(FixPoint a, FixPoint b);
    // (a.x >> 1) + (b.x >> 1), the same for y: each value is halved first, so the midpoint of
    // (1, 1) and (1, 1) is (0, 0). Never overflows.
    [[nodiscard]] static FixPoint Mid(FixPoint a, FixPoint b);
    // Each component times the Real s, truncated toward zero, low 32 bits.
    [[nodiscard]] static FixPoint Scale(Real s, FixPoint p);
    // Each component times the RealFrac f, truncated toward zero, low 32 bits.
    [[nodiscard]] static FixPoint ScaleFrac(RealFrac f, FixPoint p);
    // Arithmetic right shift of both components by n (0..31; other counts are clamped).
    [[nodiscard]] static FixPoint Shift(FixPoint p, int n);
    [[nodiscard]] static bool Equal(FixPoint a, FixPoint b);
    // abs(a.x - b.x) < tol and abs(a.y - b.y) < tol, on the exact differences. A tolerance
    // of 0 or less makes nothing near, not even a point to itself.
    [[nodiscard]] static bool Near(FixPoint a, FixPoint b, Real tol);
    // The length of v from a table of sqrt(1 + r^2) in 64 steps of r, interpolated: within
    // about 1/30000 of the true length. (0, 0x10000) gives 0x10000. A length beyond the Real
    // range (both components near the ends of the range) gives the largest Real.
    [[nodiscard]] static Real Length(FixPoint v);
    // The direction of v in Real radians (-pi..pi); the zero vector has the angle 0.
    [[nodiscard]] static Real Angle(FixPoint v);
    // (r * cos(angle), r * sin(angle)).
    [[nodiscard]] static FixPoint Polar(Real r, Real angle);
    // The crossing of the line through p with direction angle a and the line through q with
    // direction angle b. Parallel lines are the caller's to avoid: they give p (a zero
    // determinant divides to 0), nearly parallel ones a point far away.
    [[nodiscard]] static FixPoint LineIntersect(FixPoint p, Real a, FixPoint q, Real b);
    // The parameter (Real, 0..1.0) of the point of the segment p0-p1 nearest to q: the
    // perpendicular projection, clamped to the ends. -1.0 (-0x10000) when that point is farther
    // than tol (OctNorm) from q. A segment of zero length answers 0 for any q within tol of it.
    [[nodiscard]] static Real ProjectParam(FixPoint p0, FixPoint p1, FixPoint q, Real tol);
    // The point of the segment p0-p1 nearest to q. A segment within 127 of axis-parallel takes
    // q's coordinate along its longer axis; any other takes the foot of the perpendicular
    // through q. Either is clamped to the segment's ends. A zero-length segment gives p0.
    [[nodiscard]] static FixPoint ClosestOnSegment(FixPoint p0, FixPoint p1, FixPoint q);
    // Which way r lies seen from p toward q: 1 to the left (counterclockwise with y up), -1 to
    // the right. Collinear points give -1 when q and r lie on opposite sides of p, 1 when r is
    // farther from p than q, and 0 when r lies between p and q (ends included). Vectors are
    // quartered until both are at most 100.0 long (OctNorm) before the cross product is taken.
    [[nodiscard]] static int Turn(FixPoint p, FixPoint q, FixPoint r);
    // Whether the segments p-q and r-s cross or touch.
    [[nodiscard]] static bool SegmentsCross(FixPoint p, FixPoint q, FixPoint r, FixPoint s);

    friend constexpr bool operator==(FixPoint, FixPoint) = default;
};
static_assert(sizeof(FixPoint) == 8);
