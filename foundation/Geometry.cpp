// The geometry value classes. The 16-bit arithmetic wraps as the exported operations always
// have: sums are formed in int and narrowed, which C++20 defines as modular. The 32-bit
// rectangle forms midpoints and distances in 64 bits, so that values near the ends of the
// range give the true midpoint instead of overflowing.
#include "foundation/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Keeps the low 16 bits, so 32767 + 1 comes back as -32768. The sums and differences reach it as
// int, where two 16-bit values cannot overflow.
constexpr std::int16_t Wrap16(int value)
{
    return static_cast<std::int16_t>(value);
}

constexpr std::int32_t Wrap32(std::int64_t value)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// Clamps to the ends of the 32-bit range, where Wrap32 would keep the low bits. It serves
// distances and radii, for which a wrapped value could turn negative.
constexpr std::int32_t Saturate32(std::int64_t value)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(std::clamp(value, kMin, kMax));
}

// Widens a 16-bit coordinate for the Windows structures, but through PinLong, so what leaves is
// held to -32000..32000 too.
LONG PinToLong(std::int16_t value)
{
    return PinLong(value);
}

}  // namespace

// The limits lie inside the 16-bit range: 32767 becomes 32000, and a value already within
// -32000..32000 passes unchanged.
std::int16_t PinLong(long x)
{
    if (x < -32000)
        return -32000;
    if (x > 32000)
        return 32000;
    return static_cast<std::int16_t>(x);
}

// ShortPoint ---------------------------------------------------------------------------------

ShortPoint::ShortPoint(std::int16_t h, std::int16_t v) : h(h), v(v) {}

// Coming in from a POINT the coordinates wrap, while operator tagPOINT pins them on the way out.
// An x of 70000 is stored as 4464.
ShortPoint::ShortPoint(const POINT& point) : h(Wrap16(point.x)), v(Wrap16(point.y)) {}

void ShortPoint::operator+=(const ShortPoint& other)
{
    h = Wrap16(h + other.h);
    v = Wrap16(v + other.v);
}

void ShortPoint::operator-=(const ShortPoint& other)
{
    h = Wrap16(h - other.h);
    v = Wrap16(v - other.v);
}

ShortPoint::operator tagPOINT() const
{
    return tagPOINT{PinToLong(h), PinToLong(v)};
}

ShortPoint operator+(const ShortPoint& a, const ShortPoint& b)
{
    return ShortPoint(Wrap16(a.h + b.h), Wrap16(a.v + b.v));
}

ShortPoint operator-(const ShortPoint& a, const ShortPoint& b)
{
    return ShortPoint(Wrap16(a.h - b.h), Wrap16(a.v - b.v));
}

bool operator==(const ShortPoint& a, const ShortPoint& b)
{
    return a.h == b.h && a.v == b.v;
}

bool operator!=(const ShortPoint& a, const ShortPoint& b)
{
    return !(a == b);
}

// -32768 has no positive 16-bit counterpart: its negation, 32768, wraps back to -32768, so the
// result can still be negative for that one input.
ShortPoint abs(const ShortPoint& p)
{
    return ShortPoint(Wrap16(p.h < 0 ? -p.h : p.h), Wrap16(p.v < 0 ? -p.v : p.v));
}

// ShortRect ----------------------------------------------------------------------------------

ShortRect::ShortRect(std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t d)
    : left(std::min(a, c)), top(std::min(b, d)), right(std::max(a, c)), bottom(std::max(b, d))
{
}

// Accepts any two opposite corners in either order, because the constructor it delegates to sorts
// each pair of edges.
ShortRect::ShortRect(const ShortPoint& p, const ShortPoint& q) : ShortRect(p.h, p.v, q.h, q.v) {}

ShortRect::ShortRect(const ShortPoint& p) : left(p.h), top(p.v), right(p.h), bottom(p.v) {}

// The edges are taken over as they stand, without the sorting of the four-number constructor, so
// an inverted Rect stays inverted until Valid is called.
ShortRect::ShortRect(const Rect& rect)
    : left(rect.left), top(rect.top), right(rect.right), bottom(rect.bottom)
{
}

// Narrows each edge by wrapping and does not sort: 40000 becomes -25536, which may leave an edge
// pair in reverse order.
ShortRect::ShortRect(const RECT& rect)
    : left(Wrap16(rect.left)), top(Wrap16(rect.top)), right(Wrap16(rect.right)),
      bottom(Wrap16(rect.bottom))
{
}

// All four edges take the sentinel although Empty reads only left, so two rectangles emptied here
// also compare equal.
void ShortRect::SetEmpty()
{
    left = top = right = bottom = kEmptyCoord;
}

bool ShortRect::Empty() const
{
    return left == kEmptyCoord;
}

// Only a strictly inverted rectangle becomes empty. Equal edges are kept, so a rectangle of zero
// width or height, such as one built from a single point, still counts as non-empty.
void ShortRect::Valid()
{
    if (right < left || bottom < top)
        SetEmpty();
}

// The unsigned result holds the full span of ordered edges: from -32768 to 32767 the width is
// 65535, which a signed 16-bit value could not express.
std::uint16_t ShortRect::Width() const
{
    return static_cast<std::uint16_t>(right - left);
}

std::uint16_t ShortRect::Height() const
{
    return static_cast<std::uint16_t>(bottom - top);
}

// The shift rounds toward minus infinity, not toward zero: edges -3 and 0 have the middle -2, so
// the rounding goes the same way on both sides of the origin.
ShortPoint ShortRect::Center() const
{
    return ShortPoint(Wrap16((left + right) >> 1), Wrap16((top + bottom) >> 1));
}

void ShortRect::Inset(std::int16_t dh, std::int16_t dv)
{
    left = Wrap16(left + dh);
    right = Wrap16(right - dh);
    top = Wrap16(top + dv);
    bottom = Wrap16(bottom - dv);
    // An inset past the middle empties the rectangle. With edges 0 and 10, dh = 5 leaves 5..5,
    // which is kept, and dh = 6 gives 6..4, which becomes empty.
    Valid();
}

void ShortRect::Offset(std::int16_t dh, std::int16_t dv)
{
    left = Wrap16(left + dh);
    right = Wrap16(right + dh);
    top = Wrap16(top + dv);
    bottom = Wrap16(bottom + dv);
}

// Indexes 0 to 3 are the corners, from top left by way of top right; 4 to 7 are the edge middles,
// starting with the top one. Any other index gives the center.
ShortPoint ShortRect::Point(std::int16_t index) const
{
    const ShortPoint center = Center();
    switch (index) {
    case 0: return ShortPoint(left, top);
    case 1: return ShortPoint(right, top);
    case 2: return ShortPoint(right, bottom);
    case 3: return ShortPoint(left, bottom);
    case 4: return ShortPoint(center.h, top);
    case 5: return ShortPoint(right, center.v);
    case 6: return ShortPoint(center.h, bottom);
    case 7: return ShortPoint(left, center.v);
    default: return center;
    }
}

bool ShortRect::PointIn(const ShortPoint& p) const
{
    return left <= p.h && p.h <= right && top <= p.v && p.v <= bottom;
}

void ShortRect::operator+=(const ShortPoint& p)
{
    // The sentinel must not take part in the minimum and maximum below, or it would survive as an
    // edge; the first point therefore replaces the empty rectangle outright.
    if (Empty()) {
        *this = ShortRect(p);
        return;
    }
    left = std::min(left, p.h);
    right = std::max(right, p.h);
    top = std::min(top, p.v);
    bottom = std::max(bottom, p.v);
}

// Grows this rectangle to the bounding box of both. An empty operand adds nothing, whichever side
// it is on.
void ShortRect::operator+=(const ShortRect& r)
{
    if (r.Empty())
        return;
    if (Empty()) {
        *this = r;
        return;
    }
    left = std::min(left, r.left);
    top = std::min(top, r.top);
    right = std::max(right, r.right);
    bottom = std::max(bottom, r.bottom);
}

// Intersects in place; an empty operand on either side makes the result empty. The larger of the
// low edges and the smaller of the high ones may cross when the two are apart, and Valid turns
// that into the empty rectangle.
void ShortRect::operator*=(const ShortRect& r)
{
    if (Empty())
        return;
    if (r.Empty()) {
        *this = r;
        return;
    }
    left = std::max(left, r.left);
    top = std::max(top, r.top);
    right = std::min(right, r.right);
    bottom = std::min(bottom, r.bottom);
    Valid();
}

ShortRect::operator Rect() const
{
    Rect out;
    out.top = PinLong(top);
    out.left = PinLong(left);
    out.bottom = PinLong(bottom);
    out.right = PinLong(right);
    return out;
}

ShortRect::operator tagRECT() const
{
    return tagRECT{PinToLong(left), PinToLong(top), PinToLong(right), PinToLong(bottom)};
}

// Addition means the bounding box and multiplication the intersection; neither moves or scales a
// rectangle.
ShortRect operator+(const ShortRect& a, const ShortRect& b)
{
    ShortRect out = a;
    out += b;
    return out;
}

ShortRect operator*(const ShortRect& a, const ShortRect& b)
{
    ShortRect out = a;
    out *= b;
    return out;
}

bool operator==(const ShortRect& a, const ShortRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool operator!=(const ShortRect& a, const ShortRect& b)
{
    return !(a == b);
}

// The comparisons include the edges, so rectangles that merely touch intersect. This agrees with
// operator*=: 0..10 and 10..20 share 10..10, which Valid keeps.
bool Intersect(const ShortRect& a, const ShortRect& b)
{
    return b.right >= a.left && a.right >= b.left && b.bottom >= a.top && a.bottom >= b.top;
}

bool GFFill::IsNull() const
{
    return Kind() == 3;
}

// LongRect -----------------------------------------------------------------------------------

void LongRect::Set(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d)
{
    left = std::min(a, c);
    right = std::max(a, c);
    top = std::min(b, d);
    bottom = std::max(b, d);
}

void LongRect::SetPoint(FixPoint p)
{
    left = right = p.x;
    top = bottom = p.y;
}

void LongRect::SetCorners(FixPoint p, FixPoint q)
{
    Set(p.x, p.y, q.x, q.y);
}

void LongRect::SetEmpty()
{
    left = top = right = bottom = kEmptyLongCoord;
}

bool LongRect::Empty() const
{
    return left == kEmptyLongCoord;
}

void LongRect::Valid()
{
    if (right < left || bottom < top)
        SetEmpty();
}

void LongRect::Offset(std::int32_t dh, std::int32_t dv)
{
    // Shifting an empty rectangle would move left off the sentinel and make it look like a real
    // one.
    if (Empty())
        return;
    left = Wrap32(std::int64_t{left} + dh);
    right = Wrap32(std::int64_t{right} + dh);
    top = Wrap32(std::int64_t{top} + dv);
    bottom = Wrap32(std::int64_t{bottom} + dv);
}

void LongRect::Inset(std::int32_t dh, std::int32_t dv)
{
    if (Empty())
        return;
    left = Wrap32(std::int64_t{left} + dh);
    right = Wrap32(std::int64_t{right} - dh);
    top = Wrap32(std::int64_t{top} + dv);
    bottom = Wrap32(std::int64_t{bottom} - dv);
    // Unlike ShortRect, an axis inset too far collapses to its middle instead of emptying the
    // rectangle: edges 0 and 10 with dh = 8 become 8 and 2, then both 5. Each axis is treated on
    // its own, so the other keeps its extent.
    if (right < left)
        left = right = static_cast<std::int32_t>((std::int64_t{left} + right) >> 1);
    if (bottom < top)
        top = bottom = static_cast<std::int32_t>((std::int64_t{top} + bottom) >> 1);
}

bool LongRect::PointIn(FixPoint p) const
{
    return left <= p.x && p.x <= right && top <= p.y && p.y <= bottom;
}

FixPoint LongRect::Point(std::int16_t index) const
{
    const auto middle = [](std::int32_t a, std::int32_t b) {
        return static_cast<std::int32_t>((std::int64_t{a} + b) >> 1);
    };
    const Real midH = middle(left, right);
    const Real midV = middle(top, bottom);
    switch (index) {
    case 0: return FixPoint{left, top};
    case 1: return FixPoint{right, top};
    case 2: return FixPoint{right, bottom};
    case 3: return FixPoint{left, bottom};
    case 4: return FixPoint{midH, top};
    case 5: return FixPoint{right, midV};
    case 6: return FixPoint{midH, bottom};
    case 7: return FixPoint{left, midV};
    default: return FixPoint{midH, midV};
    }
}

// The differences keep their low 32 bits, so they are the true extents only while opposite edges
// lie less than 2^31 apart.
FixPoint LongRect::Size() const
{
    return FixPoint{Wrap32(std::int64_t{right} - left), Wrap32(std::int64_t{bottom} - top)};
}

void LongRect::AddPoint(FixPoint p)
{
    if (Empty()) {
        SetPoint(p);
        return;
    }
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
}

void LongRect::Union(const LongRect& r)
{
    if (r.Empty())
        return;
    if (Empty()) {
        *this = r;
        return;
    }
    left = std::min(left, r.left);
    top = std::min(top, r.top);
    right = std::max(right, r.right);
    bottom = std::max(bottom, r.bottom);
}

void LongRect::Union(const LongRect& r, LongRect& out) const
{
    // The work is done in a copy, so out may be this rectangle or r itself without disturbing the
    // inputs.
    LongRect result = *this;
    result.Union(r);
    out = result;
}

void LongRect::Intersection(const LongRect& r)
{
    if (Empty())
        return;
    if (r.Empty()) {
        *this = r;
        return;
    }
    left = std::max(left, r.left);
    top = std::max(top, r.top);
    right = std::min(right, r.right);
    bottom = std::min(bottom, r.bottom);
    Valid();
}

void LongRect::Intersection(const LongRect& r, LongRect& out) const
{
    LongRect result = *this;
    result.Intersection(r);
    out = result;
}

bool LongRect::Overlaps(const LongRect& r) const
{
    return r.right >= left && right >= r.left && r.bottom >= top && bottom >= r.top;
}

bool LongRect::Contains(const LongRect& r) const
{
    return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
}

// Gives 0 for a point inside or on an edge. Straight out from a side the distance is exact; off a
// corner it is an estimate that never falls below the Euclidean one: gaps of 30 and 40 give 70 -
// 15 = 55, not 50.
Real LongRect::DistanceTo(FixPoint p) const
{
    const auto gap = [](std::int64_t value, std::int64_t low, std::int64_t high) -> std::int64_t {
        if (value < low)
            return low - value;
        if (value > high)
            return value - high;
        return 0;
    };
    const std::int64_t dx = gap(p.x, left, right);
    const std::int64_t dy = gap(p.y, top, bottom);
    // The octagonal norm of FixPoint, in 64 bits: a gap across the whole 32-bit range does
    // not fit in a Real, and the farthest distance is the honest answer for it.
    return Saturate32(dx + dy - (std::min(dx, dy) >> 1));
}

// First rejects segments with both ends beyond the same side, then looks at where the segment's
// line meets two opposite edges of the rectangle. Touching an edge counts as crossing.
bool LongRect::SegmentMayCross(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                               std::int32_t y2) const
{
    if ((y1 < top && y2 < top) || (y1 > bottom && y2 > bottom) || (x1 > right && x2 > right) ||
        (x1 < left && x2 < left))
        return false;
    // A horizontal segment that passed the test above does reach the rectangle. Leaving here also
    // disposes of single points, so the divisor chosen below, the larger of the two differences,
    // is never zero.
    if (y1 == y2)
        return true;
    const std::int64_t dx = std::int64_t{x2} - x1;
    const std::int64_t dy = std::int64_t{y2} - y1;
    // The crossings are formed in double, where the truncated offsets and the sums cannot
    // overflow.
    if (std::llabs(dx) < std::llabs(dy)) {
        // A steep line is measured along the top and bottom edges, which keeps the slope below 1
        // in size. For a rectangle 0..10 both ways and the segment (8, -6) to (16, 4), the slope
        // is 0.8, atTop is 12 and atBottom 20; both lie right of 10, so the answer is false.
        const double slope = static_cast<double>(dx) / static_cast<double>(dy);
        const double atTop = x1 + std::trunc(slope * (static_cast<double>(top) - y1));
        const double atBottom = x1 + std::trunc(slope * (static_cast<double>(bottom) - y1));
        if (atTop < left && atBottom < left)
            return false;
        // Both crossings must lie beyond the same side for a miss. One left of the rectangle and
        // one right of it means the line runs through, and this returns true.
        return atTop <= right || atBottom <= right;
    }
    const double slope = static_cast<double>(dy) / static_cast<double>(dx);
    const double atLeft = y1 + std::trunc(slope * (static_cast<double>(left) - x1));
    const double atRight = y1 + std::trunc(slope * (static_cast<double>(right) - x1));
    if (atLeft < top && atRight < top)
        return false;
    return atLeft <= bottom || atRight <= bottom;
}

void RoundedLongRect::Inset(std::int32_t dh, std::int32_t dv)
{
    rect.Inset(dh, dv);
    // The radii shrink with the edges but stop at 0, giving square corners: a radius of 6 inset by
    // 8 becomes 0. A negative inset enlarges them, up to the 32-bit maximum.
    radiusH = Saturate32(std::max<std::int64_t>(std::int64_t{radiusH} - dh, 0));
    radiusV = Saturate32(std::max<std::int64_t>(std::int64_t{radiusV} - dv, 0));
}

// DRect --------------------------------------------------------------------------------------

void MapRectProportional(const DRect& rect, const DRect& from, const DRect& to, DRect& out)
{
    // Linear interpolation of one edge: 5 within 0..10 maps to 150 within 100..200. The source
    // rectangle needs a nonzero width and height, since both are divisors.
    const auto mapEdge = [](double value, double fromLow, double fromHigh, double toLow,
                            double toHigh) {
        return toLow + (toHigh - toLow) * (value - fromLow) / (fromHigh - fromLow);
    };
    // Filled separately and copied at the end, so out may be the same object as any of the inputs.
    DRect result;
    result.left = mapEdge(rect.left, from.left, from.right, to.left, to.right);
    result.right = mapEdge(rect.right, from.left, from.right, to.left, to.right);
    result.top = mapEdge(rect.top, from.top, from.bottom, to.top, to.bottom);
    result.bottom = mapEdge(rect.bottom, from.top, from.bottom, to.top, to.bottom);
    out = result;
}

// Each byte adds 256ths to its edge, in the order left, top, right, bottom: left 10 with fraction
// 128 gives 10.5. The fraction is added for negative edges too, so -3 with 64 gives -2.75.
void AddRectFractions(const ShortRect& rect, const std::uint8_t (&fractions)[4], DRect& out)
{
    constexpr double kStep = 1.0 / 256.0;
    out.left = rect.left + fractions[0] * kStep;
    out.top = rect.top + fractions[1] * kStep;
    out.right = rect.right + fractions[2] * kStep;
    out.bottom = rect.bottom + fractions[3] * kStep;
}
