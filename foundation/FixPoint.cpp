// The point arithmetic of the curve and region code. Sums that must keep the 32-bit wrap are
// formed in unsigned arithmetic; measures are formed in 64 bits or in doubles, where the
// differences of two Real values always fit.
#include "foundation/FixPoint.h"

#include "foundation/FixedPoint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

constexpr std::int32_t Wrap32(std::int64_t value)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

constexpr std::int32_t Saturate32(std::int64_t value)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(std::clamp(value, kMin, kMax));
}

// sqrt(1 + (i / 64)^2) with 30 fraction bits, rounded, for i = 0..64; the last entry repeats
// so that the interpolation at a ratio of exactly 1 needs no special case.
constexpr std::int32_t kLengthTable[66] = {
    1073741824, 1073872888, 1074265984, 1074920825, 1075836932, 1077013639, 1078450093,
    1080145258, 1082097918, 1084306681, 1086769986, 1089486107, 1092453157, 1095669100,
    1099131748, 1102838780, 1106787739, 1110976045, 1115401003, 1120059807, 1124949552,
    1130067241, 1135409791, 1140974043, 1146756771, 1152754686, 1158964447, 1165382668,
    1172005924, 1178830760, 1185853694, 1193071229, 1200479854, 1208076055, 1215856315,
    1223817123, 1231954981, 1240266402, 1248747921, 1257396097, 1266207514, 1275178788,
    1284306569, 1293587545, 1303018442, 1312596028, 1322317116, 1332178565, 1342177280,
    1352310217, 1362574382, 1372966831, 1383484673, 1394125071, 1404885240, 1415762448,
    1426754019, 1437857331, 1449069814, 1460388955, 1471812291, 1483337417, 1494961978,
    1506683672, 1518500250, 1518500250,
};

// The largest value the vectors of Turn are quartered down to: 100.0.
constexpr std::int64_t kTurnScale = 0x640000;

constexpr std::int64_t OctNorm64(std::int64_t dx, std::int64_t dy)
{
    const std::int64_t ax = dx < 0 ? -dx : dx;
    const std::int64_t ay = dy < 0 ? -dy : dy;
    return ax + ay - (std::min(ax, ay) >> 1);
}

// The parameter, in doubles, of the perpendicular projection of q on the line p0-p1, not
// clamped; 0 for a zero-length segment.
double ProjectionRatio(FixPoint p0, FixPoint p1, FixPoint q)
{
    const double dx = static_cast<double>(p1.x) - p0.x;
    const double dy = static_cast<double>(p1.y) - p0.y;
    const double lengthSquared = dx * dx + dy * dy;
    if (lengthSquared == 0.0)
        return 0.0;
    const double qx = static_cast<double>(q.x) - p0.x;
    const double qy = static_cast<double>(q.y) - p0.y;
    return (qx * dx + qy * dy) / lengthSquared;
}

}  // namespace

FixPoint FixPoint::Add(FixPoint a, FixPoint b)
{
    return FixPoint{Wrap32(std::int64_t{a.x} + b.x), Wrap32(std::int64_t{a.y} + b.y)};
}

FixPoint FixPoint::Sub(FixPoint a, FixPoint b)
{
    return FixPoint{Wrap32(std::int64_t{a.x} - b.x), Wrap32(std::int64_t{a.y} - b.y)};
}

FixPoint FixPoint::Mid(FixPoint a, FixPoint b)
{
    return FixPoint{(a.x >> 1) + (b.x >> 1), (a.y >> 1) + (b.y >> 1)};
}

FixPoint FixPoint::Scale(Real s, FixPoint p)
{
    return FixPoint{MulShiftFix(s, p.x, 16), MulShiftFix(s, p.y, 16)};
}

FixPoint FixPoint::ScaleFrac(RealFrac f, FixPoint p)
{
    return FixPoint{f * p.x, f * p.y};
}

FixPoint FixPoint::Shift(FixPoint p, int n)
{
    n = std::clamp(n, 0, 31);
    return FixPoint{p.x >> n, p.y >> n};
}

bool FixPoint::Equal(FixPoint a, FixPoint b)
{
    return a.x == b.x && a.y == b.y;
}

bool FixPoint::Near(FixPoint a, FixPoint b, Real tol)
{
    return std::llabs(std::int64_t{a.x} - b.x) < tol && std::llabs(std::int64_t{a.y} - b.y) < tol;
}

Real FixPoint::Length(FixPoint v)
{
    const std::int64_t ax = std::llabs(std::int64_t{v.x});
    const std::int64_t ay = std::llabs(std::int64_t{v.y});
    const std::int64_t longer = std::max(ax, ay);
    if (longer == 0)
        return 0;
    const std::int64_t shorter = std::min(ax, ay);
    // The ratio shorter / longer with 30 fraction bits, 0..1.0; its top bits pick the table
    // cell and the remaining 24 bits, widened to 30, interpolate within it.
    const std::int64_t ratio = (shorter << 30) / longer;
    const int index = static_cast<int>(ratio >> 24);
    const std::int64_t fraction = (ratio & 0xFFFFFF) << 6;
    const std::int64_t scale = ((fraction * kLengthTable[index + 1]) >> 30) +
                               (((0x40000000 - fraction) * kLengthTable[index]) >> 30);
    return Saturate32((longer * scale) >> 30);
}

Real FixPoint::Angle(FixPoint v)
{
    if (v.x == 0 && v.y == 0)
        return 0;
    return RealAtan2(v.y, v.x);
}

FixPoint FixPoint::Polar(Real r, Real angle)
{
    return FixPoint{r * RealCos(angle), r * RealSin(angle)};
}

FixPoint FixPoint::LineIntersect(FixPoint p, Real a, FixPoint q, Real b)
{
    // p + s (cos a, sin a) = q + u (cos b, sin b), solved for s by Cramer's rule.
    const RealFrac cosA = RealCos(a);
    const RealFrac sinA = RealSin(a);
    const RealFrac cosB = RealCos(b);
    const RealFrac sinB = RealSin(b);
    const RealFrac det{Wrap32(std::int64_t{MulShiftFix(cosA.raw, sinB.raw, 30)} -
                              MulShiftFix(sinA.raw, cosB.raw, 30))};
    const FixPoint e = Sub(q, p);
    const Real numerator = Wrap32(std::int64_t{e.x * sinB} - e.y * cosB);
    const Real s = numerator / det;
    return Add(p, FixPoint{s * cosA, s * sinA});
}

Real FixPoint::ProjectParam(FixPoint p0, FixPoint p1, FixPoint q, Real tol)
{
    const double t = std::clamp(ProjectionRatio(p0, p1, q), 0.0, 1.0);
    const double px = p0.x + t * (static_cast<double>(p1.x) - p0.x);
    const double py = p0.y + t * (static_cast<double>(p1.y) - p0.y);
    const double dx = std::abs(q.x - px);
    const double dy = std::abs(q.y - py);
    const double distance = dx + dy - std::min(dx, dy) / 2.0;
    if (distance > tol)
        return -kRealOne;
    return static_cast<Real>(std::floor(t * kRealOne));
}

FixPoint FixPoint::ClosestOnSegment(FixPoint p0, FixPoint p1, FixPoint q)
{
    const std::int64_t dx = std::int64_t{p1.x} - p0.x;
    const std::int64_t dy = std::int64_t{p1.y} - p0.y;
    if (dx == 0 && dy == 0)
        return p0;
    constexpr std::int64_t kAxisTolerance = 127;
    const bool nearlyAxisParallel =
        std::llabs(dx) < kAxisTolerance || std::llabs(dy) < kAxisTolerance;
    if (nearlyAxisParallel && std::llabs(dx) < std::llabs(dy)) {
        // Along y: q's y, held to the ends, and x on the segment there.
        const Real y = std::clamp(q.y, std::min(p0.y, p1.y), std::max(p0.y, p1.y));
        const double along = (static_cast<double>(y) - p0.y) / static_cast<double>(dy);
        return FixPoint{static_cast<Real>(std::lround(p0.x + along * static_cast<double>(dx))), y};
    }
    // Along x: q's x for a nearly horizontal segment, else the x of the perpendicular's foot;
    // held to the ends either way, and y on the segment there.
    const double low = std::min(p0.x, p1.x);
    const double high = std::max(p0.x, p1.x);
    const double foot = nearlyAxisParallel
                            ? static_cast<double>(q.x)
                            : p0.x + ProjectionRatio(p0, p1, q) * static_cast<double>(dx);
    const Real x = static_cast<Real>(std::lround(std::clamp(foot, low, high)));
    const double along = (static_cast<double>(x) - p0.x) / static_cast<double>(dx);
    return FixPoint{x, static_cast<Real>(std::lround(p0.y + along * static_cast<double>(dy)))};
}

int FixPoint::Turn(FixPoint p, FixPoint q, FixPoint r)
{
    std::int64_t ux = std::int64_t{q.x} - p.x;
    std::int64_t uy = std::int64_t{q.y} - p.y;
    std::int64_t vx = std::int64_t{r.x} - p.x;
    std::int64_t vy = std::int64_t{r.y} - p.y;
    while (OctNorm64(ux, uy) > kTurnScale || OctNorm64(vx, vy) > kTurnScale) {
        ux >>= 2;
        uy >>= 2;
        vx >>= 2;
        vy >>= 2;
    }
    // Both vectors are now below 2^23 in each component, so the products fit easily.
    const std::int64_t cross = ux * vy - uy * vx;
    if (cross > 0)
        return 1;
    if (cross < 0)
        return -1;
    if (ux * vx < 0 || uy * vy < 0)
        return -1;
    const Real toQ = Length(FixPoint{static_cast<Real>(ux), static_cast<Real>(uy)});
    const Real toR = Length(FixPoint{static_cast<Real>(vx), static_cast<Real>(vy)});
    return toR > toQ ? 1 : 0;
}

bool FixPoint::SegmentsCross(FixPoint p, FixPoint q, FixPoint r, FixPoint s)
{
    return Turn(p, q, s) * Turn(p, q, r) <= 0 && Turn(r, s, q) * Turn(r, s, p) <= 0;
}
