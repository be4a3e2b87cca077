// The view transform: one rational scale per axis with a device origin, kept in 16-bit terms
// so that every conversion is one multiply, one add and one divide.
//
// Where the axis denominator is 32767 or less the 16-bit results go through the memory
// library's rounded multiply-divide (a wide intermediate: no overflow); above it, and for every
// 32-bit result, the formula is computed here with a wide intermediate as well. Every
// conversion rounds to the nearest integer, halves up (toward plus infinity), on both sides of
// zero: the half term is added and the sum divided rounding toward minus infinity.
//
// No term of the transform is ever 0 after a set: the reduction keeps a nonzero term from
// shifting down to 0 and the sets refuse zero terms. A state block loaded with zero terms
// still converts without dividing by 0: a zero divisor counts as 1.
#include "view/ViewTransform.h"

#include "platform/memory/Memory.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::uint32_t kMax16 = 65535;
constexpr std::uint32_t kSmallTerm = 32767;

struct Axis {
    std::int32_t num;
    std::int32_t den;
    std::int32_t halfNum;
    std::int32_t halfDen;
    std::int32_t origin;
};

std::int32_t NonZero(std::int32_t v)
{
    return v == 0 ? 1 : v;
}

Axis AxisX()
{
    const ViewTransform& t = CurrentPub().view;
    return {NonZero(t.numX), NonZero(t.denX), t.halfNumX, t.halfDenX, t.originX};
}

Axis AxisY()
{
    const ViewTransform& t = CurrentPub().view;
    return {NonZero(t.numY), NonZero(t.denY), t.halfNumY, t.halfDenY, t.originY};
}

bool SmallDen(const Axis& a)
{
    return static_cast<std::uint32_t>(a.den) <= kSmallTerm;
}

// (v x mul + add) / div rounded toward minus infinity, wide intermediate, taken as 32 bits.
// With the half term as addend this rounds to the nearest integer, halves up, on both sides of
// zero, as the memory library's rounded form does: an exact multiple maps exactly also when it
// is negative (truncation would take -6 / 2 + half to -2).
std::int32_t Inline32(std::int64_t v, std::int32_t mul, std::int32_t add, std::int32_t div)
{
    std::int64_t n = v * mul + add;
    std::int64_t d = div;
    if (d < 0) {
        n = -n;
        d = -d;
    }
    std::int64_t q = n / d;
    if (n % d < 0)
        --q;
    return static_cast<std::int32_t>(q);
}

std::int16_t ToDevice16(const Axis& a, std::int32_t v)
{
    if (SmallDen(a))
        return VMMulDivRound16(v, a.num, a.den, a.origin);
    return static_cast<std::int16_t>(a.origin + Inline32(v, a.num, a.halfDen, a.den));
}

std::int16_t ClampPage16(std::int32_t v)
{
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32767, 32767));
}

std::int16_t ToPage16(const Axis& a, std::int16_t v)
{
    const std::int32_t offset = std::int32_t{v} - a.origin;
    if (SmallDen(a))
        return ClampPage16(VMMulDivRound16(offset, a.den, a.num, 0));
    return ClampPage16(Inline32(offset, a.den, a.halfNum, a.num));
}

std::int32_t ToPage32(const Axis& a, std::int16_t v)
{
    return Inline32(std::int32_t{v} - a.origin, a.den, a.halfNum, a.num);
}

// Lengths keep their sign's rounding: the memory library's 32-bit multiply-divide truncates
// toward zero, which would put every negative length one unit short, so they are computed
// here on both paths.
std::int32_t DistToDevice(const Axis& a, std::int16_t v)
{
    return Inline32(v, a.num, a.halfDen, a.den);
}

std::int32_t DistToPage(const Axis& a, std::int16_t v)
{
    return Inline32(v, a.den, a.halfNum, a.num);
}

std::int16_t ScaleToDevice16(const Axis& a, std::int32_t v)
{
    if (SmallDen(a))
        return VMMulDivRound16(v, a.num, a.den, 0);
    return static_cast<std::int16_t>(Inline32(v, a.num, a.halfDen, a.den));
}

// The greatest common divisor; 1 when either term is 0.
std::uint32_t Gcd(std::uint32_t a, std::uint32_t b)
{
    if (a == 0 || b == 0)
        return 1;
    while (b != 0) {
        const std::uint32_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

std::int16_t HalfMagnitude(std::int16_t v)
{
    return static_cast<std::int16_t>(std::abs(v / 2));
}

void StoreTerms(ViewTransform* t, std::int16_t numX, std::uint16_t denX, std::int16_t numY,
                std::uint16_t denY)
{
    t->numX = numX;
    t->numY = numY;
    t->denX = denX;
    t->denY = denY;
    t->halfNumX = HalfMagnitude(numX);
    t->halfNumY = HalfMagnitude(numY);
    t->halfDenX = static_cast<std::uint16_t>(denX >> 1);
    t->halfDenY = static_cast<std::uint16_t>(denY >> 1);
}

}  // namespace

const ViewTransform& CurrentViewTransform()
{
    return CurrentPub().view;
}

std::int16_t CurrentZoomStamp()
{
    return CurrentPub().zoomStamp;
}

void ReduceRatio16(std::uint32_t a, std::uint32_t b, std::uint16_t* outA, std::uint16_t* outB)
{
    if (a > kMax16 || b > kMax16) {
        const std::uint32_t g = Gcd(a, b);
        a /= g;
        b /= g;
        // A nonzero term stays nonzero: a ratio of 1 : 200000 becomes 1 : 50000, not 0.
        while (a > kMax16 || b > kMax16) {
            a = a > 1 ? a >> 1 : a;
            b = b > 1 ? b >> 1 : b;
        }
    }
    if (((a | b) & 1) != 0 && a <= kSmallTerm && b <= kSmallTerm) {
        a <<= 1;
        b <<= 1;
    }
    if (outA)
        *outA = static_cast<std::uint16_t>(a);
    if (outB)
        *outB = static_cast<std::uint16_t>(b);
}

std::int16_t SetViewTransform(const ViewRecord& record)
{
    if (record.numX == 0 || record.numY == 0 || record.denX == 0 || record.denY == 0 ||
        record.zoom == 0)
        return 0;
    const auto scaledDen = [&](std::int16_t den) {
        return static_cast<std::uint32_t>((std::int32_t{den} * record.zoom + 128) >> 8);
    };
    std::uint16_t numX = 0, denX = 0, numY = 0, denY = 0;
    ReduceRatio16(static_cast<std::uint32_t>(std::int32_t{record.numX}), scaledDen(record.denX),
                  &numX, &denX);
    ReduceRatio16(static_cast<std::uint32_t>(std::int32_t{record.numY}), scaledDen(record.denY),
                  &numY, &denY);
    // A zoom so small that the scaled denominator rounds to 0 leaves no usable ratio.
    if (numX == 0 || denX == 0 || numY == 0 || denY == 0)
        return 0;
    CurrentPubChange change;
    ViewTransform& t = change->view;
    StoreTerms(&t, static_cast<std::int16_t>(numX), denX, static_cast<std::int16_t>(numY), denY);
    t.originX = record.originX;
    t.originY = record.originY;
    t.zoom = record.zoom;
    change->zoomStamp = static_cast<std::int16_t>(record.zoom / 32);
    return 1;
}

void SetViewRatio(std::uint32_t num, std::uint32_t den, std::int16_t originX,
                  std::int16_t originY)
{
    std::uint16_t a = 0, b = 0;
    ReduceRatio16(num, den, &a, &b);
    SetPlainViewTransform(static_cast<std::int16_t>(a), static_cast<std::int16_t>(b), originX,
                          originY);
}

void SetPlainViewTransform(std::int16_t num, std::int16_t den, std::int16_t originX,
                           std::int16_t originY)
{
    // A zero term would divide by 0 in every conversion of the other direction.
    if (num == 0 || den == 0)
        return;
    CurrentPubChange change;
    ViewTransform& t = change->view;
    const auto d = static_cast<std::uint16_t>(den);
    StoreTerms(&t, num, d, num, d);
    t.originX = originX;
    t.originY = originY;
    t.zoom = 256;
    change->zoomStamp = 8;
}

std::uint32_t SetViewOrigin(std::int16_t originX, std::int16_t originY)
{
    CurrentPubChange change;
    ViewTransform& t = change->view;
    const std::uint32_t previous = static_cast<std::uint16_t>(t.originX) |
                                   (std::uint32_t{static_cast<std::uint16_t>(t.originY)} << 16);
    t.originX = originX;
    t.originY = originY;
    return previous;
}

std::int16_t PageToDeviceX(std::int16_t v)
{
    return ToDevice16(AxisX(), v);
}
std::int16_t PageToDeviceY(std::int16_t v)
{
    return ToDevice16(AxisY(), v);
}
std::int16_t LongPageToDeviceX(std::int32_t v)
{
    return ToDevice16(AxisX(), v);
}
std::int16_t LongPageToDeviceY(std::int32_t v)
{
    return ToDevice16(AxisY(), v);
}
std::int16_t DeviceToPageX(std::int16_t v)
{
    return ToPage16(AxisX(), v);
}
std::int16_t DeviceToPageY(std::int16_t v)
{
    return ToPage16(AxisY(), v);
}
std::int32_t DeviceToPageXLong(std::int16_t v)
{
    return ToPage32(AxisX(), v);
}
std::int32_t DeviceToPageYLong(std::int16_t v)
{
    return ToPage32(AxisY(), v);
}
std::int32_t PageToDeviceDistX(std::int16_t v)
{
    return DistToDevice(AxisX(), v);
}
std::int32_t PageToDeviceDistY(std::int16_t v)
{
    return DistToDevice(AxisY(), v);
}
std::int32_t DeviceToPageDistX(std::int16_t v)
{
    return DistToPage(AxisX(), v);
}
std::int32_t DeviceToPageDistY(std::int16_t v)
{
    return DistToPage(AxisY(), v);
}
std::int16_t ScaleToDeviceX(std::int32_t v)
{
    return ScaleToDevice16(AxisX(), v);
}
std::int16_t ScaleToDeviceY(std::int32_t v)
{
    return ScaleToDevice16(AxisY(), v);
}
std::int32_t ScaleToDeviceXLong(std::int32_t v)
{
    const Axis a = AxisX();
    return Inline32(v, a.num, a.halfDen, a.den);
}
std::int32_t ScaleToDeviceYLong(std::int32_t v)
{
    const Axis a = AxisY();
    return Inline32(v, a.num, a.halfDen, a.den);
}
std::int32_t ScaleToPageX(std::int32_t v)
{
    const Axis a = AxisX();
    return Inline32(v, a.den, a.halfNum, a.num);
}
std::int32_t ScaleToPageY(std::int32_t v)
{
    const Axis a = AxisY();
    return Inline32(v, a.den, a.halfNum, a.num);
}

void PagePointToDevice(const ShortPoint* in, ShortPoint* out)
{
    const ShortPoint p = *in;
    out->h = PageToDeviceX(p.h);
    out->v = PageToDeviceY(p.v);
}

void DevicePointToPage(const ShortPoint* in, ShortPoint* out)
{
    const ShortPoint p = *in;
    out->h = DeviceToPageX(p.h);
    out->v = DeviceToPageY(p.v);
}

void PageRectToDevice(const ShortRect* in, ShortRect* out)
{
    const ShortRect r = *in;
    out->left = PageToDeviceX(r.left);
    out->top = PageToDeviceY(r.top);
    out->right = PageToDeviceX(r.right);
    out->bottom = PageToDeviceY(r.bottom);
}

void DeviceRectToPage(const ShortRect* in, ShortRect* out)
{
    const ShortRect r = *in;
    out->left = DeviceToPageX(r.left);
    out->top = DeviceToPageY(r.top);
    out->right = DeviceToPageX(r.right);
    out->bottom = DeviceToPageY(r.bottom);
}

void PageVectorToDevice(const ShortPoint* in, ShortPoint* out)
{
    const ShortPoint p = *in;
    out->h = static_cast<std::int16_t>(PageToDeviceDistX(p.h));
    out->v = static_cast<std::int16_t>(PageToDeviceDistY(p.v));
}

void PageRectToDeviceDist(const ShortRect* in, ShortRect* out)
{
    const ShortRect r = *in;
    out->left = static_cast<std::int16_t>(PageToDeviceDistX(r.left));
    out->top = static_cast<std::int16_t>(PageToDeviceDistY(r.top));
    out->right = static_cast<std::int16_t>(PageToDeviceDistX(r.right));
    out->bottom = static_cast<std::int16_t>(PageToDeviceDistY(r.bottom));
}

namespace {

// One edge from the source frame onto the target: halves away from zero.
std::int32_t MapEdge(std::int32_t edge, std::int32_t fromOrigin, std::int32_t fromSize,
                     std::int32_t toOrigin, std::int32_t toSize)
{
    const std::int64_t offset = std::int64_t{edge} - fromOrigin;
    const std::int64_t magnitude = offset < 0 ? -offset : offset;
    std::int64_t scaled = (magnitude * toSize + fromSize / 2) / fromSize;
    if (offset <= 0)
        scaled = -scaled;
    return static_cast<std::int32_t>(toOrigin + scaled);
}

}  // namespace

void MapLongRectBetween(const LongRect* rect, LongRect* out, const LongRect* from,
                        const LongRect* to)
{
    const LongRect r = *rect;
    const LongRect f = *from;
    const LongRect t = *to;
    std::int64_t w = std::int64_t{f.right} - f.left;
    std::int64_t h = std::int64_t{f.bottom} - f.top;
    const auto width = static_cast<std::int32_t>(w == 0 ? 1 : w);
    const auto height = static_cast<std::int32_t>(h == 0 ? 1 : h);
    const auto targetW = static_cast<std::int32_t>(std::int64_t{t.right} - t.left);
    const auto targetH = static_cast<std::int32_t>(std::int64_t{t.bottom} - t.top);
    // A frame so wide its width wraps to 0 in 32 bits counts as 1 as well.
    const std::int32_t wDiv = width == 0 ? 1 : width;
    const std::int32_t hDiv = height == 0 ? 1 : height;
    out->left = MapEdge(r.left, f.left, wDiv, t.left, targetW);
    out->top = MapEdge(r.top, f.top, hDiv, t.top, targetH);
    out->right = MapEdge(r.right, f.left, wDiv, t.left, targetW);
    out->bottom = MapEdge(r.bottom, f.top, hDiv, t.top, targetH);
}

void MapRectBetween(const ShortRect* rect, ShortRect* out, const ShortRect* from,
                    const ShortRect* to)
{
    const auto widen = [](const ShortRect& s) {
        LongRect l;
        l.left = s.left;
        l.top = s.top;
        l.right = s.right;
        l.bottom = s.bottom;
        return l;
    };
    const LongRect r = widen(*rect);
    const LongRect f = widen(*from);
    const LongRect t = widen(*to);
    LongRect mapped;
    MapLongRectBetween(&r, &mapped, &f, &t);
    out->left = static_cast<std::int16_t>(std::max<std::int32_t>(mapped.left, -32767));
    out->top = static_cast<std::int16_t>(std::max<std::int32_t>(mapped.top, -32767));
    out->right = static_cast<std::int16_t>(std::min<std::int32_t>(mapped.right, 32767));
    out->bottom = static_cast<std::int16_t>(std::min<std::int32_t>(mapped.bottom, 32767));
}
