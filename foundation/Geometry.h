// The 16-bit point and rectangle of the whole program (ShortPoint, ShortRect), their 32-bit
// and double twins (LongRect, RoundedLongRect, DRect), and PinLong.
//
// ShortPoint and ShortRect and all their operations are exported to plug-ins and loaded
// libraries, so their exact semantics are part of the program's interface, including the odd
// ones, which callers rely on:
// - Arithmetic is 16-bit and wraps.
// - The empty rectangle has all four values -32768, but only left is tested: any rectangle
//   with left = -32768 is empty, and an empty rectangle that is offset is no longer empty.
// - Every containment and overlap test counts the edges as inside.
// - Conversions to the window system's and the toolbox's records clamp each value to
//   -32000..32000 (PinLong); conversions from them keep the low 16 bits.
// - An over-inset ShortRect becomes empty; an over-inset LongRect collapses to its centre line.
//
// The default constructors leave the values unset, as the exported ones do; `ShortRect r{}`
// gives zeros.
#pragma once

#include "foundation/FixPoint.h"
#include "platform/base/PlatformGeometry.h"

#include <cstddef>
#include <cstdint>

// -32000 for x < -32000, 32000 for x > 32000, else x. The limit is 32000, not 32767, on
// every conversion to a window-system or toolbox record.
[[nodiscard]] std::int16_t PinLong(long x);

struct ShortPoint {
    std::int16_t h;   // horizontal (x)
    std::int16_t v;   // vertical (y)

    ShortPoint() = default;
    ShortPoint(std::int16_t h, std::int16_t v);
    // The low 16 bits of x and y; no clamping.
    ShortPoint(const POINT& point);

    void operator+=(const ShortPoint& other);
    void operator-=(const ShortPoint& other);

    // Each value through PinLong: -32768 becomes -32000.
    operator tagPOINT() const;
};
static_assert(sizeof(ShortPoint) == 4);
static_assert(offsetof(ShortPoint, v) == 2);

[[nodiscard]] ShortPoint operator+(const ShortPoint& a, const ShortPoint& b);
[[nodiscard]] ShortPoint operator-(const ShortPoint& a, const ShortPoint& b);
[[nodiscard]] bool operator==(const ShortPoint& a, const ShortPoint& b);
[[nodiscard]] bool operator!=(const ShortPoint& a, const ShortPoint& b);
// Component-wise; abs(-32768) stays -32768.
[[nodiscard]] ShortPoint abs(const ShortPoint& p);

// Four 16-bit values in the order left, top, right, bottom: the top-left point, then the
// bottom-right point. A valid rectangle has left <= right and top <= bottom.
struct ShortRect {
    std::int16_t left;
    std::int16_t top;
    std::int16_t right;
    std::int16_t bottom;

    ShortRect() = default;
    // Orders each pair: left = min(a, c), right = max(a, c), top = min(b, d), bottom =
    // max(b, d); (10, 20, 0, 5) gives {0, 5, 10, 20}.
    ShortRect(std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t d);
    // The rectangle spanned by two corners, in any order.
    ShortRect(const ShortPoint& p, const ShortPoint& q);
    // The degenerate rectangle at p. Explicit: a point is not silently a rectangle.
    explicit ShortRect(const ShortPoint& p);
    // Reorders the toolbox's {top, left, bottom, right}; no ordering or clamping.
    ShortRect(const Rect& rect);
    // The low 16 bits of each value; no ordering or clamping.
    ShortRect(const RECT& rect);

    void SetEmpty();
    // Tests left alone.
    [[nodiscard]] bool Empty() const;
    // Makes the rectangle empty when right < left or bottom < top.
    void Valid();
    // right - left and bottom - top as unsigned 16-bit values.
    [[nodiscard]] std::uint16_t Width() const;
    [[nodiscard]] std::uint16_t Height() const;
    // ((left + right) >> 1, (top + bottom) >> 1), rounding toward minus infinity.
    [[nodiscard]] ShortPoint Center() const;
    // Moves left and top in by dh and dv and right and bottom back by them, then Valid: an
    // over-inset rectangle becomes empty, a negative amount grows it.
    void Inset(std::int16_t dh, std::int16_t dv);
    // Moves all four values; an empty rectangle is not kept empty.
    void Offset(std::int16_t dh, std::int16_t dv);
    // 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left, 4..7 the middles of the top,
    // right, bottom and left edges, any other index the centre.
    [[nodiscard]] ShortPoint Point(std::int16_t index) const;
    // Edges count as inside; an empty rectangle is not treated specially.
    [[nodiscard]] bool PointIn(const ShortPoint& p) const;

    // Grows to include p; an empty rectangle becomes the degenerate rectangle at p.
    void operator+=(const ShortPoint& p);
    // Union: an empty r changes nothing; an empty this becomes a copy of r.
    void operator+=(const ShortRect& r);
    // Intersection: an empty this stays as it is; an empty r makes this a copy of r; disjoint
    // rectangles give the empty rectangle, touching ones their common edge.
    void operator*=(const ShortRect& r);

    // Each value through PinLong.
    operator Rect() const;
    operator tagRECT() const;
};
static_assert(sizeof(ShortRect) == 8);
static_assert(offsetof(ShortRect, top) == 2 && offsetof(ShortRect, right) == 4 &&
              offsetof(ShortRect, bottom) == 6);

inline constexpr std::int16_t kEmptyCoord = -32768;

// a combined with b by += or *=.
[[nodiscard]] ShortRect operator+(const ShortRect& a, const ShortRect& b);
[[nodiscard]] ShortRect operator*(const ShortRect& a, const ShortRect& b);
// All four values equal.
[[nodiscard]] bool operator==(const ShortRect& a, const ShortRect& b);
[[nodiscard]] bool operator!=(const ShortRect& a, const ShortRect& b);
// Whether a and b overlap or touch; no emptiness test, so two empty rectangles intersect.
[[nodiscard]] bool Intersect(const ShortRect& a, const ShortRect& b);

// The graphics engine's fill description. Kind 3 is no fill; the other kinds are the
// engine's own.
class GFFill {
public:
    virtual ~GFFill() = default;
    [[nodiscard]] virtual std::int32_t Kind() const = 0;
    // Whether this is no fill at all (kind 3).
    [[nodiscard]] bool IsNull() const;
};

// The 32-bit rectangle of the curve and region code, in the same order and with the same
// meaning as ShortRect; empty is left = 0x80000000. Points are FixPoints. Not exported.
struct LongRect {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;

    // Orders each pair as the four-value ShortRect constructor does.
    void Set(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);
    void SetPoint(FixPoint p);
    void SetCorners(FixPoint p, FixPoint q);
    void SetEmpty();
    [[nodiscard]] bool Empty() const;
    void Valid();
    // Does nothing to an empty rectangle.
    void Offset(std::int32_t dh, std::int32_t dv);
    // Does nothing to an empty rectangle. An over-inset pair of edges collapses to its
    // midpoint: {0, 0, 10, 10} inset by (6, 0) gives {5, 0, 5, 10}.
    void Inset(std::int32_t dh, std::int32_t dv);
    [[nodiscard]] bool PointIn(FixPoint p) const;
    // The same index table as ShortRect::Point.
    [[nodiscard]] FixPoint Point(std::int16_t index) const;
    // (right - left, bottom - top).
    [[nodiscard]] FixPoint Size() const;
    void AddPoint(FixPoint p);
    void Union(const LongRect& r);
    void Union(const LongRect& r, LongRect& out) const;
    void Intersection(const LongRect& r);
    void Intersection(const LongRect& r, LongRect& out) const;
    // As Intersect of two ShortRects: edges included, no emptiness test.
    [[nodiscard]] bool Overlaps(const LongRect& r) const;
    // Whether r lies inside, edges included.
    [[nodiscard]] bool Contains(const LongRect& r) const;
    // 0 for a point inside (edges included); else the octagonal estimate of the distance to
    // the nearest point of the rectangle.
    [[nodiscard]] Real DistanceTo(FixPoint p) const;
    // A quick reject for the segment (x1, y1)-(x2, y2): false when it surely misses the
    // rectangle, true when it may cross it.
    [[nodiscard]] bool SegmentMayCross(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                       std::int32_t y2) const;
};
static_assert(sizeof(LongRect) == 16);

inline constexpr std::int32_t kEmptyLongCoord = static_cast<std::int32_t>(0x80000000u);

// A rectangle with rounded corners for PostScript output: the horizontal and vertical radii.
struct RoundedLongRect {
    LongRect rect;
    std::int32_t radiusH;
    std::int32_t radiusV;

    // Insets the rectangle as LongRect::Inset, then reduces the radii by dh and dv, never
    // below 0.
    void Inset(std::int32_t dh, std::int32_t dv);
};
static_assert(sizeof(RoundedLongRect) == 24);

// The double rectangle of image cropping and scaling.
struct DRect {
    double left;
    double top;
    double right;
    double bottom;
};

// Maps each edge of rect linearly from the frame `from` onto the frame `to`. A zero extent of
// `from` is the caller's to avoid (the answer is then infinite or NaN).
void MapRectProportional(const DRect& rect, const DRect& from, const DRect& to, DRect& out);

// Each value of rect plus its fraction byte / 256, in the order left, top, right, bottom.
void AddRectFractions(const ShortRect& rect, const std::uint8_t (&fractions)[4], DRect& out);
