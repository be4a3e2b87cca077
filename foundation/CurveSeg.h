// One segment of an outline, a straight line or a quadratic Bezier curve with one control
// point in Real coordinates, and the operations on it: classification, bounds, evaluation,
// tangents, splitting, offsetting, searches and the crossings of two segments.
//
// Parameters t along a segment are RealFrac values from 0 (p0) to 1.0 (p2); the searches
// answer kNoCurveParam (-1.0) when the point is not on the segment. Distances and tolerances
// are Real and measured with FixPoint::OctNorm. No operation fails: degenerate input (points
// that coincide, parameters outside 0..1.0) gives the stated fallbacks.
//
// Operations that depend on whether the segment is a line classify a segment of an unknown
// kind first and keep the result in `kind`, which is why they are not const.
#pragma once

#include "foundation/FixPoint.h"
#include "foundation/FixedPoint.h"
#include "foundation/Geometry.h"

#include <cstddef>
#include <cstdint>

enum class CurveSegKind : std::int32_t {
    Unclassified = 0,
    Line = 1,
    Curve = 2,
};

inline constexpr RealFrac kNoCurveParam{static_cast<std::int32_t>(0xC0000000u)};

// One crossing of two segments: the parameter on each, and whether the two run together
// there (an overlap, reported by its two ends).
struct Crossing {
    RealFrac t1;
    RealFrac t2;
    bool coincident;
};

// The crossings of two segments, at most four, in the order they were found.
struct CrossingList {
    static constexpr int kMaxCrossings = 4;
    Crossing crossings[kMaxCrossings];
    std::int16_t count;
};

// The layout in which the graphics engine's path objects hand segments over. extraLong and
// extraWord belong to the caller: they are copied to every piece and result made from a
// segment, never read. Passed and copied by value.
struct CurveSeg {
    CurveSegKind kind;
    FixPoint p0;   // start
    FixPoint p1;   // control point; the chord's midpoint for a line
    FixPoint p2;   // end
    std::int32_t extraLong;
    std::int16_t extraWord;

    // Sets the points and classifies.
    void Set(FixPoint a, FixPoint b, FixPoint c);
    // A line from a to b, with its control point at FixPoint::Mid(a, b).
    void SetLine(FixPoint a, FixPoint b);
    // A line when p1 is within 127 (FixPoint::Near) of the midpoint of p0 and p2, else a
    // curve; returns whether it is a line.
    bool Classify();
    // Makes the segment a line when its control point lies within 127 of the chord (ends
    // included); else leaves it as it is.
    void Straighten();

    // The rectangle of the three points.
    [[nodiscard]] LongRect PolyBounds() const;
    // The rectangle of the curve itself: the ends, and per axis the extremum of the curve
    // where the control point lies beyond both ends.
    [[nodiscard]] LongRect Bounds() const;
    // FixPoint::OctNorm of p2 - p0 (the largest Real when beyond it).
    [[nodiscard]] Real ChordLength() const;
    // The point at t; t outside 0..1.0 is taken as the nearer end.
    [[nodiscard]] FixPoint PointAt(RealFrac t) const;
    // The point at one half, p0/4 + p1/2 + p2/4 by shifts.
    [[nodiscard]] FixPoint MidPoint() const;
    // The direction (Real radians, -pi..pi) in which the segment runs at t. At an end whose
    // control handle is shorter than 64 the chord's direction is taken instead. A segment
    // whose points all coincide has the direction 0 at its start and pi at its end.
    [[nodiscard]] Real TangentAt(RealFrac t);

    // The two halves at t = one half, by midpoints; both keep the kind. first and second may
    // be this segment.
    void SplitHalf(CurveSeg& first, CurveSeg& second) const;
    // The two pieces before and after t (clamped to 0..1.0); both keep the kind. A line's
    // control points are the midpoints of its pieces, and a horizontal or vertical line keeps
    // its constant coordinate exactly. first and second may be this segment.
    void SplitAt(RealFrac t, CurveSeg& first, CurveSeg& second);
    // The pieces before t1, between t1 and t2, and after t2 (t1 and t2 are ordered first). A
    // piece before 0 or after 1.0 is the end point itself. All three take the kind of the
    // segment. The outputs may be this segment.
    void Piece(RealFrac t1, RealFrac t2, CurveSeg& before, CurveSeg& between, CurveSeg& after);
    // Runs the segment the other way: (p2, p1, p0). The kind is kept.
    void Reverse();
    // The segment parallel to this one at distance d to its left (a negative d to its right).
    // A curve whose offset end handles would cross, or whose control point is in line with its
    // ends, gives the line between the two offset ends.
    [[nodiscard]] CurveSeg Offset(Real d);
    // Whether a and b have the same ends within tol (FixPoint::Near), in the same or in the
    // reversed order, and their control points are within tol of each other.
    [[nodiscard]] static bool Coincide(const CurveSeg& a, const CurveSeg& b, Real tol);

    // Whether p lies within about d of the segment: always when it is within d / 2 of it,
    // never when it is farther than about twice d (or than 16, for a d below 8).
    [[nodiscard]] bool HitTest(FixPoint p, Real d) const;
    // The parameter of the point p of the segment: for a line the ratio of the lengths from
    // p0 (at most 1.0), for a curve the parameter of the smallest piece near p (within 16).
    // kNoCurveParam when a curve does not pass near p.
    [[nodiscard]] RealFrac ParamOf(FixPoint p);
    // The parameter of the point of the segment nearest to p, kNoCurveParam when that point is
    // farther than 384 from p. An end within 127 of p answers exactly 0 or 1.0.
    [[nodiscard]] RealFrac NearestParam(FixPoint p);

    // Fills list with the crossings of a and b, at most four; two crossings found within
    // 1/1024 of each other on either segment count once. Two segments that run together
    // between two crossings report just those two, flagged coincident.
    static void Intersect(CurveSeg a, CurveSeg b, CrossingList& list);
};
static_assert(sizeof(CurveSeg) == 36);
static_assert(offsetof(CurveSeg, p0) == 4 && offsetof(CurveSeg, p1) == 12 &&
              offsetof(CurveSeg, p2) == 20 && offsetof(CurveSeg, extraLong) == 28 &&
              offsetof(CurveSeg, extraWord) == 32);
