// The affine matrices. The 16.16 path keeps the 32-bit wrap-around of its sums, computed in
// unsigned arithmetic so that it is defined; callers that must not overflow use the checked
// path in doubles.
#include "foundation/Matrix.h"

#include "foundation/FixPoint.h"
#include "foundation/FixedPoint.h"
#include "foundation/Geometry.h"
#include "platform/image/ImageLib.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace {

// 1.0 in the engine matrices, whose a, b, c and d carry 20 fraction bits against the 16 of a
// FIXMATRIX. Their tx and ty stay in the units of the points they are added to.
constexpr std::int32_t kEngineOne = 0x100000;
constexpr std::int32_t kCheckedLimit = 32767;
// Floor for both extents of a rectangle mapping, in raw units. It keeps the divisor in
// InitEngineRectMapping away from zero when a rectangle is flat.
constexpr std::int32_t kMinMappedExtent = 8192;

// a + b (+ c) keeping the low 32 bits.
constexpr std::int32_t Add32(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// The order of the additions does not matter: a partial sum may wrap, yet the total is exact
// whenever it fits in 32 bits.
constexpr std::int32_t Add32(std::int32_t a, std::int32_t b, std::int32_t c)
{
    return Add32(Add32(a, b), c);
}

// Subtracting in unsigned arithmetic keeps the most negative value defined; it comes back as
// itself.
constexpr std::int32_t Negate32(std::int32_t a)
{
    return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a));
}

std::int32_t Mul20(std::int32_t a, std::int32_t b)
{
    return MulShiftFix(a, b, 20);
}

// m followed by n in place.
void AppendFix(FIXMATRIX& m, const FIXMATRIX& n)
{
    ConcatFixMatrix(m, n, m);
}

void AppendD(DMATRIX& m, const DMATRIX& n)
{
    ConcatDMatrix(m, n, m);
}

DMATRIX ToDMatrix(const FIXMATRIX& m)
{
    return DMATRIX{MyFix2X(m.a), MyFix2X(m.b), MyFix2X(m.c), MyFix2X(m.d), MyFix2X(m.tx),
                   MyFix2X(m.ty)};
}

// A mapped 16.16 value rounded half away from zero to an integer, keeping 16 bits: for
// v > 0 (v + 0x8000) >> 16, for v < 0 -((-v + 0x8000) >> 16), which is (v + 0x7FFF) >> 16
// with an arithmetic shift. Without a branch, as signs vary from point to point.
std::int16_t RoundFixedToShort(std::int32_t value)
{
    // Widened to 64 bits so that adding the rounding term cannot overflow near the top of the
    // 32-bit range. For example 0x18000 (1.5) becomes 0x20000 >> 16 = 2, and -0x18000 becomes
    // -65537 >> 16 = -2.
    const std::int64_t v = value;
    const auto nonNegative = static_cast<std::int64_t>(~static_cast<std::uint64_t>(v) >> 63);
    return static_cast<std::int16_t>((v + 0x7FFF + nonNegative) >> 16);
}

// A mapped double rounded half away from zero and clamped to the checked range; false when
// it had to be clamped.
bool RoundChecked(double value, std::int16_t& out)
{
    // A NaN fails both range comparisons below and would reach the integer cast, where its
    // conversion is undefined, so it is caught first.
    if (std::isnan(value)) {
        out = 0;
        return false;
    }
    // Rounding comes before the range test, so 32767.4 passes as 32767 while 32767.5 becomes 32768
    // and is clamped. The range is symmetric: -32768 is refused as well.
    const double rounded = std::trunc(value > 0 ? value + 0.5 : value - 0.5);
    if (rounded > kCheckedLimit) {
        out = kCheckedLimit;
        return false;
    }
    if (rounded < -kCheckedLimit) {
        out = -kCheckedLimit;
        return false;
    }
    out = static_cast<std::int16_t>(rounded);
    return true;
}

// x' = a x + c y + tx, y' = b x + d y + ty in 16.16, the sums wrapping. Shared by the
// FixPoint and ShortPoint forms so that neither calls the other: mapping points is the inner
// loop of drawing and hit testing.
inline void MapFixed(const FIXMATRIX& m, Real x, Real y, Real& outX, Real& outY)
{
    outX = Add32(SlowFixMult(m.a, x), SlowFixMult(m.c, y), m.tx);
    outY = Add32(SlowFixMult(m.b, x), SlowFixMult(m.d, y), m.ty);
}

// Works on whole page units: -1 becomes 0xFFFF0000, which read as signed 16.16 is -1.0. The mapped
// values go to locals and are rounded only at the end, so both coordinates are computed from the
// unrounded point.
inline void MapShort(const FIXMATRIX& m, ShortPoint& p)
{
    // Shifted left by 16 in unsigned arithmetic: the 16-bit value becomes a 16.16 one.
    const auto x = static_cast<Real>(static_cast<std::uint32_t>(p.h) << 16);
    const auto y = static_cast<Real>(static_cast<std::uint32_t>(p.v) << 16);
    Real mappedX = 0;
    Real mappedY = 0;
    MapFixed(m, x, y, mappedX, mappedY);
    p.h = RoundFixedToShort(mappedX);
    p.v = RoundFixedToShort(mappedY);
}

// The corners in the order of a Quad.
void GetRectCorners(const ShortRect& rect, ShortPoint (&corners)[4])
{
    corners[0].h = rect.left;
    corners[0].v = rect.top;
    corners[1].h = rect.left;
    corners[1].v = rect.bottom;
    corners[2].h = rect.right;
    corners[2].v = rect.bottom;
    corners[3].h = rect.right;
    corners[3].v = rect.top;
}

// Starts from the first point rather than from zero, so points that all lie on one side of the
// origin get tight bounds. The result has left <= right and top <= bottom even after a flip or a
// half turn.
ShortRect BoundsOf(const ShortPoint (&points)[4])
{
    ShortRect bounds;
    bounds.left = bounds.right = points[0].h;
    bounds.top = bounds.bottom = points[0].v;
    for (int i = 1; i < 4; ++i) {
        bounds.left = std::min(bounds.left, points[i].h);
        bounds.right = std::max(bounds.right, points[i].h);
        bounds.top = std::min(bounds.top, points[i].v);
        bounds.bottom = std::max(bounds.bottom, points[i].v);
    }
    return bounds;
}

// Accepts a difference of at most 6 raw units either way, which absorbs rounding left by earlier
// products. The subtraction is done in 64 bits because two 32-bit values can differ by more than
// 32 bits hold.
bool IsNear(std::int32_t value, std::int32_t target)
{
    const std::int64_t difference = std::int64_t{value} - target;
    return difference > -7 && difference < 7;
}

// Picks the cheapest form that still maps correctly within the IsNear tolerance. A kind already
// stored is returned without looking at the coefficients, so code that changes a coefficient must
// also set kind back to kEngineKindUnknown. A zero a or d with no cross terms counts as general,
// not as scale.
std::uint8_t ClassifyEngineMatrix(const EngineMatrix& m)
{
    if (m.kind != kEngineKindUnknown)
        return m.kind;
    if (!IsNear(m.b, 0) || !IsNear(m.c, 0))
        return kEngineKindGeneral;
    if (IsNear(m.a, kEngineOne) && IsNear(m.d, kEngineOne))
        return IsNear(m.tx, 0) && IsNear(m.ty, 0) ? kEngineKindIdentity : kEngineKindTranslate;
    if (m.a != 0 && m.d != 0)
        return kEngineKindScale;
    return kEngineKindGeneral;
}

// An extent, at least kMinMappedExtent, within the Real range.
std::int32_t MappedExtent(std::int32_t low, std::int32_t high)
{
    // The difference of two 32-bit edges may need 33 bits, hence the 64-bit subtraction before
    // clamping. An inverted rectangle gives a negative extent and is raised to the minimum too, so
    // no mirrored scale results.
    const std::int64_t extent = std::int64_t{high} - low;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        extent, kMinMappedExtent, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// FIXMATRIX ----------------------------------------------------------------------------------

void InitFixMatrix(FIXMATRIX& m)
{
    m = FIXMATRIX{kRealOne, 0, 0, kRealOne, 0, 0};
}

void CopyFixMatrix(const FIXMATRIX& src, FIXMATRIX& dst)
{
    dst = src;
}

// Points are row vectors, so the result applies m first and n second. Scaling by 2 and then
// translating by 5 gives tx = 5; translating by 5 and then scaling by 2 gives tx = 10. The product
// is built in a local because out may be m or n, as it is in AppendFix.
void ConcatFixMatrix(const FIXMATRIX& m, const FIXMATRIX& n, FIXMATRIX& out)
{
    FIXMATRIX result;
    result.a = Add32(SlowFixMult(m.a, n.a), SlowFixMult(m.b, n.c));
    result.b = Add32(SlowFixMult(m.b, n.d), SlowFixMult(m.a, n.b));
    result.c = Add32(SlowFixMult(m.c, n.a), SlowFixMult(m.d, n.c));
    result.d = Add32(SlowFixMult(m.d, n.d), SlowFixMult(m.c, n.b));
    result.tx = Add32(SlowFixMult(m.tx, n.a), SlowFixMult(m.ty, n.c), n.tx);
    result.ty = Add32(SlowFixMult(m.ty, n.d), SlowFixMult(m.tx, n.b), n.ty);
    out = result;
}

void TranslateFixMatrix(Real tx, Real ty, FIXMATRIX& m)
{
    AppendFix(m, FIXMATRIX{kRealOne, 0, 0, kRealOne, tx, ty});
}

void ScaleFixMatrix(Real sx, Real sy, FIXMATRIX& m)
{
    AppendFix(m, FIXMATRIX{sx, 0, 0, sy, 0, 0});
}

// The angle is in radians as 16.16. With y pointing down, b = -sine makes a positive angle turn
// counter-clockwise: a quarter turn takes (1, 0) to (0, -1), which is up.
void RotateFixMatrix(Real angle, FIXMATRIX& m)
{
    const double radians = MyFix2X(angle);
    const Real cosine = MyX2Fix(std::cos(radians));
    const Real sine = MyX2Fix(std::sin(radians));
    AppendFix(m, FIXMATRIX{cosine, Negate32(sine), sine, cosine, 0, 0});
}

// Shifts x by minus y times the tangent and leaves y alone, so at 45 degrees (0, -10) goes to (10,
// -10) and the top leans right. The tangent is the quotient of the already rounded sine and
// cosine, unlike in SkewDMatrix, so the two may differ in the last bits.
void SkewFixMatrix(Real angle, FIXMATRIX& m)
{
    const double radians = MyFix2X(angle);
    const Real cosine = MyX2Fix(std::cos(radians));
    const Real sine = MyX2Fix(std::sin(radians));
    AppendFix(m, FIXMATRIX{kRealOne, 0, SlowFixDiv(Negate32(sine), cosine), kRealOne, 0, 0});
}

Real DegreesToRadiansFix(std::int32_t value, std::int32_t divisor)
{
    // 180 degrees over pi truncated to 16 fraction bits (205887), not over the rounded
    // kRealPi (205888): keep the two apart.
    const Real degrees = MyX2Fix(static_cast<double>(value) / static_cast<double>(divisor));
    return SlowFixDiv(degrees, SlowFixDiv(0xB40000, 205887));
}

void InvertFixMatrix(FIXMATRIX& m)
{
    const Real determinant = Add32(SlowFixMult(m.a, m.d), Negate32(SlowFixMult(m.b, m.c)));
    // A singular matrix is left as it was, with no signal to the caller. The test sees only 16
    // fraction bits: a uniform scale of 1/512 has determinant 1/262144, less than one 16.16 step,
    // and counts as singular.
    if (determinant == 0)
        return;
    FIXMATRIX inverse;
    inverse.a = SlowFixDiv(m.d, determinant);
    inverse.b = SlowFixDiv(Negate32(m.b), determinant);
    inverse.c = SlowFixDiv(Negate32(m.c), determinant);
    inverse.d = SlowFixDiv(m.a, determinant);
    // The translation is the old one taken through the inverted coefficients and negated, so those
    // four must be final before this point.
    inverse.tx = Negate32(Add32(SlowFixMult(inverse.a, m.tx), SlowFixMult(inverse.c, m.ty)));
    inverse.ty = Negate32(Add32(SlowFixMult(inverse.b, m.tx), SlowFixMult(inverse.d, m.ty)));
    m = inverse;
}

void XformFixPoint(FixPoint& p, const FIXMATRIX& m)
{
    // Passing p.x and p.y as both input and output works because MapFixed takes its inputs by
    // value.
    MapFixed(m, p.x, p.y, p.x, p.y);
}

void XformShortPoint(ShortPoint& p, const FIXMATRIX& m)
{
    MapShort(m, p);
}

void XformRectBounds(const FIXMATRIX& m, const ShortRect& rect, ShortRect& out)
{
    ShortPoint corners[4];
    GetRectCorners(rect, corners);
    for (ShortPoint& corner : corners)
        MapShort(m, corner);
    out = BoundsOf(corners);
}

void XformRectToQuad(const ShortRect& rect, Quad& out, const FIXMATRIX& m)
{
    Quad quad;
    GetRectCorners(rect, quad.points);
    for (ShortPoint& corner : quad.points)
        MapShort(m, corner);
    out = quad;
}

// Converts first and inverts in doubles, so small scales that vanish in a 16.16 determinant can
// still be inverted. With a zero determinant, out receives the plain conversion of m.
void FixToDMatrixInverse(const FIXMATRIX& m, DMATRIX& out)
{
    DMATRIX converted = ToDMatrix(m);
    InvertDMatrix(converted);
    out = converted;
}

// On false the point has still been written, with the offending coordinate clamped to the checked
// range or set to 0 for a NaN.
bool XformPointChecked(ShortPoint& p, const FIXMATRIX& m)
{
    return XformPointD(p, ToDMatrix(m));
}

bool XformRectBoundsChecked(const FIXMATRIX& m, const ShortRect& rect, ShortRect& out,
                            const PasteboardLimits& limits)
{
    return XformRectBoundsCheckedD(ToDMatrix(m), rect, out, limits);
}

bool XformRectToQuadChecked(const ShortRect& rect, Quad& out, const FIXMATRIX& m)
{
    return XformRectToQuadD(rect, out, ToDMatrix(m));
}

bool XformRectToDeviceQuad(const ShortRect& rect, Quad& out, const FIXMATRIX& m,
                           const PageDeviceView& view)
{
    Quad page;
    // The range check applies to the page coordinates, before the view conversion. On failure out
    // is not touched.
    if (!XformRectToQuadD(rect, page, ToDMatrix(m)))
        return false;
    MapQuadToDevice(page, out, view);
    return true;
}

// DMATRIX ------------------------------------------------------------------------------------

void InitDMatrix(DMATRIX& m)
{
    m = DMATRIX{1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
}

void CopyDMatrix(const DMATRIX& src, DMATRIX& dst)
{
    dst = src;
}

void ConcatDMatrix(const DMATRIX& m, const DMATRIX& n, DMATRIX& out)
{
    DMATRIX result;
    result.a = m.a * n.a + m.b * n.c;
    result.b = m.b * n.d + m.a * n.b;
    result.c = m.c * n.a + m.d * n.c;
    result.d = m.d * n.d + m.c * n.b;
    result.tx = m.tx * n.a + m.ty * n.c + n.tx;
    result.ty = m.ty * n.d + m.tx * n.b + n.ty;
    out = result;
}

void TranslateDMatrix(double tx, double ty, DMATRIX& m)
{
    AppendD(m, DMATRIX{1.0, 0.0, 0.0, 1.0, tx, ty});
}

void ScaleDMatrix(double sx, double sy, DMATRIX& m)
{
    AppendD(m, DMATRIX{sx, 0.0, 0.0, sy, 0.0, 0.0});
}

void RotateDMatrix(double angle, DMATRIX& m)
{
    const double cosine = std::cos(angle);
    const double sine = std::sin(angle);
    AppendD(m, DMATRIX{cosine, -sine, sine, cosine, 0.0, 0.0});
}

// The rotation matrix with its sines negated, which is its inverse; appended directly after
// RotateDMatrix with the same angle, it cancels that turn up to rounding.
void UnrotateDMatrix(double angle, DMATRIX& m)
{
    const double cosine = std::cos(angle);
    const double sine = std::sin(angle);
    AppendD(m, DMATRIX{cosine, sine, -sine, cosine, 0.0, 0.0});
}

void SkewDMatrix(double angle, DMATRIX& m)
{
    AppendD(m, DMATRIX{1.0, 0.0, -std::tan(angle), 1.0, 0.0, 0.0});
}

// Cancels a SkewDMatrix of the same angle only when appended directly after it. A skew followed by
// a rotation is undone in reverse order, rotation first.
void UnskewDMatrix(double angle, DMATRIX& m)
{
    AppendD(m, DMATRIX{1.0, 0.0, std::tan(angle), 1.0, 0.0, 0.0});
}

// Moves the centre to the origin, turns, and moves it back, all after what m already does. With
// 90000 about (100, 50), the point (110, 50) goes to (10, 0), then (0, -10), then (100, 40).
void RotateDMatrixAbout(std::int32_t angleThousandths, const ShortPoint& centre, DMATRIX& m)
{
    TranslateDMatrix(-static_cast<double>(centre.h), -static_cast<double>(centre.v), m);
    RotateDMatrix(angleThousandths * 0.001 * std::numbers::pi / 180.0, m);
    TranslateDMatrix(centre.h, centre.v, m);
}

void InvertDMatrix(DMATRIX& m)
{
    const double determinant = m.d * m.a - m.b * m.c;
    // Only an exact zero is refused, and m then stays unchanged; a tiny determinant is still
    // divided by and gives very large coefficients.
    if (determinant == 0.0)
        return;
    DMATRIX inverse;
    inverse.a = m.d / determinant;
    inverse.b = -m.b / determinant;
    inverse.c = -m.c / determinant;
    inverse.d = m.a / determinant;
    inverse.tx = -(m.tx * inverse.a + m.ty * inverse.c);
    inverse.ty = -(m.tx * inverse.b + m.ty * inverse.d);
    m = inverse;
}

bool XformPointD(ShortPoint& p, const DMATRIX& m)
{
    // Both sums are taken before either coordinate is stored, since the second one still needs the
    // original p.h.
    const double x = m.a * p.h + m.c * p.v + m.tx;
    const double y = m.b * p.h + m.d * p.v + m.ty;
    // Both values are written even when the first one was clamped.
    const bool fitsH = RoundChecked(x, p.h);
    const bool fitsV = RoundChecked(y, p.v);
    return fitsH && fitsV;
}

// All or nothing: the corners are mapped in a local quad, and the first one outside the checked
// range ends the call with out unchanged.
bool XformRectToQuadD(const ShortRect& rect, Quad& out, const DMATRIX& m)
{
    Quad quad;
    GetRectCorners(rect, quad.points);
    for (ShortPoint& corner : quad.points) {
        if (!XformPointD(corner, m))
            return false;
    }
    out = quad;
    return true;
}

// A false result has two forms. If a corner leaves the checked range, out keeps its old value; if
// only the pasteboard test fails, out already holds the new bounds.
bool XformRectBoundsCheckedD(const DMATRIX& m, const ShortRect& rect, ShortRect& out,
                             const PasteboardLimits& limits)
{
    Quad quad;
    if (!XformRectToQuadD(rect, quad, m))
        return false;
    return GetQuadBounds(quad, out, limits);
}

bool GetQuadBounds(const Quad& quad, ShortRect& out, const PasteboardLimits& limits)
{
    QuadToBounds(quad, out);
    return FitsPasteboard(out, limits);
}

void QuadToBounds(const Quad& quad, ShortRect& out)
{
    out = BoundsOf(quad.points);
}

// The pasteboard is narrowed by the handle size on each side, and touching the narrowed edge still
// fits. With a left edge of -1000 and handleH of 10, a rectangle starting at -990 passes and one
// at -991 does not.
bool FitsPasteboard(const ShortRect& rect, const PasteboardLimits& limits)
{
    const ShortRect& p = limits.pasteboard;
    return rect.left >= p.left + limits.handleH && rect.right <= p.right - limits.handleH &&
           rect.top >= p.top + limits.handleV && rect.bottom <= p.bottom - limits.handleV;
}

void MapQuadToDevice(const Quad& quad, Quad& out, const PageDeviceView& view)
{
    // The copy serves two purposes: without a conversion callback the points pass through
    // unchanged, and with one out may be the same object as quad.
    Quad device = quad;
    if (view.pagePointToDevice != nullptr) {
        for (int i = 0; i < 4; ++i)
            view.pagePointToDevice(view.context, quad.points[i], device.points[i]);
    }
    out = device;
}

// EngineMatrix -------------------------------------------------------------------------------

std::uint8_t EngineMatrix::Kind()
{
    kind = ClassifyEngineMatrix(*this);
    return kind;
}

// The shorter cases drop terms that IsNear treated as zero or one. Each case builds a new point
// from the old x and y before assigning, which the general form needs because both results use
// both coordinates.
void EngineMatrix::MapPoint(FixPoint& p)
{
    switch (Kind()) {
    case kEngineKindIdentity:
        return;
    case kEngineKindTranslate:
        p = FixPoint{Add32(p.x, tx), Add32(p.y, ty)};
        return;
    case kEngineKindScale:
        p = FixPoint{Add32(Mul20(a, p.x), tx), Add32(Mul20(d, p.y), ty)};
        return;
    default:
        // General, and any kind byte this code does not know, which is mapped in full.
        p = FixPoint{Add32(Mul20(c, p.y), Mul20(a, p.x), tx),
                     Add32(Mul20(d, p.y), Mul20(b, p.x), ty)};
        return;
    }
}

void EngineMatrix::MapRect(LongRect& r)
{
    if (r.Empty())
        return;
    switch (Kind()) {
    case kEngineKindIdentity:
        return;
    case kEngineKindTranslate:
        r.Offset(tx, ty);
        return;
    case kEngineKindScale: {
        // Without cross terms the sides stay parallel to the axes, so two opposite corners
        // determine the mapped rectangle.
        FixPoint bottomRight = r.Point(2);
        FixPoint topLeft = r.Point(0);
        MapPoint(bottomRight);
        MapPoint(topLeft);
        r.SetCorners(bottomRight, topLeft);
        return;
    }
    default: {
        // A turned or skewed rectangle is replaced by the upright box around its four mapped
        // corners. The box can be larger than the shape, so mapping it back through the inverse
        // need not restore the original rectangle.
        LongRect bounds;
        for (std::int16_t i = 0; i < 4; ++i) {
            FixPoint corner = r.Point(i);
            MapPoint(corner);
            // The first corner replaces whatever bounds started with; adding it instead would let
            // that initial rectangle widen the result.
            if (i == 0)
                bounds.SetPoint(corner);
            else
                bounds.AddPoint(corner);
        }
        r = bounds;
        return;
    }
    }
}

void InitEngineMatrixIdentity(EngineMatrix& m)
{
    m.kind = kEngineKindIdentity;
    m.a = kEngineOne;
    m.b = 0;
    m.c = 0;
    m.d = kEngineOne;
    m.tx = 0;
    m.ty = 0;
}

void InitEngineMatrix(EngineMatrix& m, Real a, Real b, Real c, Real d, std::int32_t tx,
                      std::int32_t ty)
{
    // A shift of -4 raises 16 fraction bits to 20, so 0x10000 becomes 0x100000. The 20-bit form
    // holds factors from -2048 to just under 2048. The translation is passed on unshifted.
    InitEngineMatrixRaw(m, RoundShiftFix(a, -4), RoundShiftFix(b, -4), RoundShiftFix(c, -4),
                        RoundShiftFix(d, -4), tx, ty);
}

void InitEngineMatrix(EngineMatrix& m, Real a, Real b, Real c, Real d)
{
    InitEngineMatrix(m, a, b, c, d, 0, 0);
}

void InitEngineScaleMatrix(EngineMatrix& m, Real sx, Real sy)
{
    InitEngineMatrix(m, sx, 0, 0, sy);
}

void InitEngineTranslateMatrix(EngineMatrix& m, FixPoint offset)
{
    InitEngineMatrix(m, kRealOne, 0, 0, kRealOne, offset.x, offset.y);
}

void InitEngineMatrixRaw(EngineMatrix& m, std::int32_t a, std::int32_t b, std::int32_t c,
                         std::int32_t d, std::int32_t tx, std::int32_t ty)
{
    // New coefficients invalidate any earlier classification, so the next call to Kind examines
    // them afresh.
    m.kind = kEngineKindUnknown;
    m.a = a;
    m.b = b;
    m.c = c;
    m.d = d;
    m.tx = tx;
    m.ty = ty;
}

// The signs of the sine terms are opposite to those in RotateFixMatrix: here (1, 0) goes to
// (cosine, sine), so the same positive angle turns the other way. The shift by 10 brings the raw
// values down to 20 fraction bits.
void InitEngineRotateMatrix(EngineMatrix& m, Real angle)
{
    const std::int32_t cosine = RoundShiftFix(RealCos(angle).raw, 10);
    const std::int32_t sine = RoundShiftFix(RealSin(angle).raw, 10);
    InitEngineMatrixRaw(m, cosine, sine, Negate32(sine), cosine, 0, 0);
}

void ConcatEngineMatrix(EngineMatrix& out, const EngineMatrix& m, const EngineMatrix& n)
{
    // An operand within the identity tolerance is skipped and the other is copied whole, including
    // its stored kind. Offsets of up to 6 raw units in the skipped operand are dropped with it.
    if (ClassifyEngineMatrix(m) == kEngineKindIdentity) {
        out = n;
        return;
    }
    if (ClassifyEngineMatrix(n) == kEngineKindIdentity) {
        out = m;
        return;
    }
    EngineMatrix result;
    InitEngineMatrixRaw(result,
                        Add32(Mul20(m.a, n.a), Mul20(m.b, n.c)),
                        Add32(Mul20(m.b, n.d), Mul20(m.a, n.b)),
                        Add32(Mul20(m.c, n.a), Mul20(m.d, n.c)),
                        Add32(Mul20(m.d, n.d), Mul20(m.c, n.b)),
                        Add32(Mul20(m.tx, n.a), Mul20(m.ty, n.c), n.tx),
                        Add32(Mul20(m.ty, n.d), Mul20(m.tx, n.b), n.ty));
    out = result;
}

// Scales by the ratio of the extents, then anchors left on left and bottom on bottom. Mapping
// 0..0x20000 onto 0x10000..0x50000 gives a factor of 2.0 and tx = 0x10000. When an extent was
// raised to the minimum, the anchored edges still correspond but the opposite ones may not.
void InitEngineRectMapping(EngineMatrix& out, const LongRect& from, const LongRect& to)
{
    const Real sx =
        DivShiftFix(MappedExtent(to.left, to.right), MappedExtent(from.left, from.right), 16);
    const Real sy =
        DivShiftFix(MappedExtent(to.top, to.bottom), MappedExtent(from.top, from.bottom), 16);
    const std::int32_t tx = Add32(to.left, Negate32(MulShiftFix(from.left, sx, 16)));
    const std::int32_t ty = Add32(to.bottom, Negate32(MulShiftFix(from.bottom, sy, 16)));
    InitEngineMatrix(out, sx, 0, 0, sy, tx, ty);
}
