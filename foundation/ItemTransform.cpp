// Item transforms. Every matrix is built in the order the item's transform happens: the base
// rectangle is flipped, then skewed, then rotated about the origin, and finally moved so
// that its (left, top) corner lands on the reference point. The decomposition peels the same
// steps off in reverse (rotation first, then the skew), which is why a matrix built here
// decomposes back into the angles it was built from.
#include "foundation/ItemTransform.h"

#include "foundation/FixPoint.h"
#include "foundation/FixedPoint.h"
#include "foundation/ScaledMath.h"
#include "platform/image/ImageLib.h"

#include <cmath>
#include <cstdint>

namespace {

// pi / 180, and its inverse scaled to thousandths of a degree.
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kThousandthsPerRadian = 57295.7795130823;
// The negative sign turns atan2's result around: v grows downward on the page, and GetVectorAngle
// counts an upward vector as a positive angle.
constexpr double kNegThousandthsPerRadian = -57295.77951308232;

double ThousandthsToRadians(std::int32_t angle)
{
    return angle * 0.001 * kRadiansPerDegree;
}

// An integer as a 16.16 value. Shifting as unsigned keeps negative input well defined (-3 becomes
// 0xFFFD0000, still -3.0); only the low 16 bits of v survive, so v must lie in -32768..32767.
Real ToReal(std::int32_t v)
{
    return static_cast<Real>(static_cast<std::uint32_t>(v) << 16);
}

// The page point through the view; a view without a converter keeps it.
ShortPoint PageToDevice(const ShortPoint& page, const PageDeviceView& view)
{
    ShortPoint device = page;
    if (view.pagePointToDevice)
        view.pagePointToDevice(view.context, page, device);
    return device;
}

// A zero or negative aspect counts as square, which also keeps both divisors in ApplyAngles above
// zero.
bool AspectDiffers(const DeviceAspect& aspect)
{
    return aspect.aspectX > 0 && aspect.aspectY > 0 && aspect.aspectX != aspect.aspectY;
}

// Appends the flip, skew and rotation to whatever m already holds, without a translation. A zero
// field skips its step, so an item without angles leaves m untouched. A null aspect means square
// units.
void ApplyAngles(const SEGXFORM& x, FIXMATRIX& m, const DeviceAspect* aspect)
{
    if (x.flip != 0)
        ScaleFixMatrix(kRealOne, -kRealOne, m);
    if (x.skew != 0)
        SkewFixMatrix(DegreesToRadiansFix(x.skew, 1000), m);
    // A rotation mixes h and v, so on a device with unequal units it would distort the shape. v is
    // therefore scaled by aspectY / aspectX before the turn and by the inverse after it: with
    // aspects 2 and 1, v is halved, turned, then doubled.
    if (x.rotation != 0) {
        const bool wrap = aspect && AspectDiffers(*aspect);
        if (wrap)
            ScaleFixMatrix(kRealOne, SlowFixDiv(ToReal(aspect->aspectY), ToReal(aspect->aspectX)),
                           m);
        RotateFixMatrix(DegreesToRadiansFix(x.rotation, 1000), m);
        if (wrap)
            ScaleFixMatrix(kRealOne, SlowFixDiv(ToReal(aspect->aspectX), ToReal(aspect->aspectY)),
                           m);
    }
}

// m followed by the translation that puts the mapped `from` on `to` (16.16).
void TranslateOnto(FIXMATRIX& m, const ShortPoint& from, const ShortPoint& to)
{
    // The corner goes through the finished linear part first; the gap left to the target is then
    // already in output coordinates and can be appended as a plain translation.
    FixPoint mapped{ToReal(from.h), ToReal(from.v)};
    XformFixPoint(mapped, m);
    // 16.16 arithmetic wraps, as the matrix code's does: a steep skew of a corner far from
    // the origin maps it past the 32-bit range, and the difference must wrap back.
    const auto wrappedDifference = [](Real a, Real b) {
        return static_cast<Real>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
    };
    TranslateFixMatrix(wrappedDifference(ToReal(to.h), mapped.x),
                       wrappedDifference(ToReal(to.v), mapped.y), m);
}

// The double counterpart of TranslateOnto. It maps the corner by hand, including any translation
// already in m, and needs no wrapping.
void TranslateOntoD(DMATRIX& m, const ShortPoint& from, const ShortPoint& to)
{
    const double fx = from.h;
    const double fy = from.v;
    const double mx = m.a * fx + m.c * fy + m.tx;
    const double my = m.b * fx + m.d * fy + m.ty;
    TranslateDMatrix(to.h - mx, to.v - my, m);
}

// Truncates toward zero and drops a lone thousandth, so rounding noise does not leave an unrotated
// item with a tiny angle that IsIdentityXform would reject. 1.9 thousandths gives 0, 2.5 gives 2.
std::int32_t TruncThousandths(double radians)
{
    const auto value = static_cast<std::int32_t>(radians * kThousandthsPerRadian);
    return (value == 1 || value == -1) ? 0 : value;
}

}   // namespace

bool IsImplicitXformForm(const SEGXFORM& x)
{
    return x.rotation == kImplicitXformRotation && x.skew == 0 && x.flip == 0;
}

// Looks at the angles alone: the matrix of such an item can still move it, by refPoint minus the
// base corner.
bool IsIdentityXform(const SEGXFORM& x)
{
    return x.rotation == 0 && x.skew == 0 && x.flip == 0;
}

// m must be initialised beforehand, since the steps are added to its present contents.
void ApplyXformAngles(const SEGXFORM& x, FIXMATRIX& m)
{
    ApplyAngles(x, m, nullptr);
}

void ApplyXformAnglesForDevice(const SEGXFORM& x, FIXMATRIX& m, const DeviceAspect& aspect)
{
    ApplyAngles(x, m, &aspect);
}

void ApplyXformAnglesD(const SEGXFORM& x, DMATRIX& m)
{
    if (x.flip != 0)
        ScaleDMatrix(1.0, -1.0, m);
    if (x.skew != 0)
        SkewDMatrix(ThousandthsToRadians(x.skew), m);
    if (x.rotation != 0)
        RotateDMatrix(ThousandthsToRadians(x.rotation), m);
}

// Without angles, a base corner at (10, 20) and a reference point at (100, 50) give a pure
// translation by (90, 30).
void BuildSegMatrix(const SEGXFORM& x, FIXMATRIX& out)
{
    InitFixMatrix(out);
    ApplyXformAngles(x, out);
    const ShortRect base = x.baseRect;
    TranslateOnto(out, ShortPoint(base.left, base.top), x.refPoint);
}

void BuildSegDMatrix(const SEGXFORM& x, DMATRIX& out)
{
    InitDMatrix(out);
    ApplyXformAnglesD(x, out);
    const ShortRect base = x.baseRect;
    TranslateOntoD(out, ShortPoint(base.left, base.top), x.refPoint);
}

// Uses only the angles of x; the caller's pair of points replaces the base corner and the
// reference point as anchor.
void BuildSegDMatrixAt(const SEGXFORM& x, const ShortPoint& from, const ShortPoint& to,
                       DMATRIX& out)
{
    InitDMatrix(out);
    ApplyXformAnglesD(x, out);
    TranslateOntoD(out, from, to);
}

// The matrix takes device points, not page points: both anchor points go through the view before
// the translation is worked out.
void BuildSegDeviceMatrix(const SEGXFORM& x, FIXMATRIX& out, const PageDeviceView& view,
                          const DeviceAspect& aspect)
{
    InitFixMatrix(out);
    ApplyXformAnglesForDevice(x, out, aspect);
    const ShortRect base = x.baseRect;
    const ShortPoint deviceCorner = PageToDevice(ShortPoint(base.left, base.top), view);
    TranslateOnto(out, deviceCorner, PageToDevice(x.refPoint, view));
}

// Moves the device corner to the origin first, so that scaling, flip, skew and rotation leave it
// in place and the last translation lands it on the reference point. hScale is in thousandths:
// 1000 keeps the width, 500 halves it. Skew and rotation enter with the opposite sign to
// BuildSegMatrix.
void BuildSegDeviceTextMatrix(const SEGXFORM& x, FIXMATRIX& out, std::int32_t hScale,
                              const PageDeviceView& view)
{
    InitFixMatrix(out);
    const ShortRect base = x.baseRect;
    const ShortPoint corner = PageToDevice(ShortPoint(base.left, base.top), view);
    TranslateFixMatrix(-ToReal(corner.h), -ToReal(corner.v), out);
    ScaleFixMatrix(SlowFixDiv(ToReal(hScale), ToReal(1000)), kRealOne, out);
    if (x.flip != 0)
        ScaleFixMatrix(kRealOne, -kRealOne, out);
    if (x.skew != 0)
        SkewFixMatrix(DegreesToRadiansFix(-x.skew, 1000), out);
    if (x.rotation != 0)
        RotateFixMatrix(DegreesToRadiansFix(-x.rotation, 1000), out);
    const ShortPoint ref = PageToDevice(x.refPoint, view);
    TranslateFixMatrix(ToReal(ref.h), ToReal(ref.v), out);
}

// Writes flip, rotation, skew and the size of baseRect. The matrix's translation is not carried
// into refPoint, which keeps its old value. The existing baseRect is an input too: its width and
// height are the edges whose images are measured.
void DecomposeSegMatrix(SEGXFORM& x, const DMATRIX& matrix)
{
    DMATRIX m = matrix;
    const double r = std::atan2(-m.b, m.a);
    UnrotateDMatrix(r, m);

    ShortRect base = x.baseRect;
    const double w = static_cast<double>(base.right) - base.left;
    const double h = static_cast<double>(base.bottom) - base.top;
    double s = 0.0;
    const double ux = w * m.a;
    const double uy = w * m.b;
    const double vx = h * m.c;
    const double vy = h * m.d;
    // k is the cosine of the angle between the two mapped edges, so s is how far they are from a
    // right angle. An empty extent, a collapsed edge or parallel edges have no usable angle and
    // give skew 0 instead of a division by zero.
    if (w != 0.0 && h != 0.0) {
        const double lengths = std::hypot(ux, uy) * std::hypot(vx, vy);
        double k = lengths != 0.0 ? (ux * vx + uy * vy) / lengths : 0.0;
        // Rounding can carry |k| just past 1 for a degenerate matrix; keep the root real.
        k = std::fmax(-1.0, std::fmin(1.0, k));
        const double root = std::sqrt(1.0 - k * k);
        s = root != 0.0 ? -std::atan(k / root) : 0.0;
    }
    // A negative cross product of the mapped edges means the item is mirrored: (10, 0) and (0,
    // -10) give -100. The mirrored vertical edge points the other way, so the measured skew
    // changes sign with it.
    if (ux * vy - vx * uy < 0.0) {
        x.flip = kXformFlipBit;
        s = -s;
    } else {
        x.flip = 0;
    }
    x.rotation = TruncThousandths(r);
    x.skew = TruncThousandths(s);

    // Uses the full-precision s, not the truncated x.skew, so the scales left on the diagonal are
    // not disturbed by rounding. The absolute values drop the sign a flip leaves in d.
    UnskewDMatrix(s, m);
    const double sx = std::fabs(m.a);
    const double sy = std::fabs(m.d);
    // The remaining scale goes into the rectangle's size, with left and top fixed: a width of 100
    // at scale 1.996 gives 199.6, rounded to 200.
    base.right = static_cast<std::int16_t>(base.left + static_cast<std::int32_t>(w * sx + 0.5));
    base.bottom = static_cast<std::int16_t>(base.top + static_cast<std::int32_t>(h * sy + 0.5));
    x.baseRect = base;
}

void DecomposeSegMatrix(SEGXFORM& x, const FIXMATRIX& m)
{
    const DMATRIX d{MyFix2X(m.a), MyFix2X(m.b), MyFix2X(m.c),
                    MyFix2X(m.d), MyFix2X(m.tx), MyFix2X(m.ty)};
    DecomposeSegMatrix(x, d);
}

// Thousandths of a degree in -179999..180000, positive for negative y; the zero vector gives 0.
// The axis cases return exact values, and (-1, 0) gives 180000 where the formula would give
// -180000.
std::int32_t GetVectorAngle(std::int32_t x, std::int32_t y)
{
    if (x == 0 && y == 0)
        return 0;
    if (x == 0)
        return y < 0 ? 90000 : -90000;
    if (y == 0 && x < 0)
        return 180000;
    return static_cast<std::int32_t>(std::atan2(static_cast<double>(y), static_cast<double>(x)) *
                                     kNegThousandthsPerRadian);
}

// Folds opposite directions of a line together, into -90000..90000: (-5, 0) gives 0, not 180000.
// The two vertical directions stay distinct, at 90000 and -90000.
std::int32_t GetLineAngle(std::int32_t x, std::int32_t y)
{
    std::int32_t angle = GetVectorAngle(x, y);
    if (angle > 90000)
        angle -= 180000;
    else if (angle < -90000)
        angle += 180000;
    return angle;
}

// Takes a page point, moves it onto a mapped diagonal or centre line of the item where asked, and
// returns it in base-rectangle coordinates through the inverse matrix. code picks the line.
// Returns 0, or -1 for a null pointer, an unknown code or a failed or out-of-range mapping; *px
// and *py change only on success.
std::int16_t GetXformRefPointPos(const SEGXFORM& x, std::int16_t code, std::int16_t* px,
                                 std::int16_t* py, std::int16_t axis, std::int16_t constrain)
{
    if (!px || !py)
        return -1;
    const ShortRect base = x.baseRect;
    const auto midX = static_cast<std::int16_t>((base.left + base.right) >> 1);
    const auto midY = static_cast<std::int16_t>((base.top + base.bottom) >> 1);
    ShortPoint p;
    ShortPoint q;
    bool useLine = true;
    switch (code) {
    case 0:
    case 36:
        p = ShortPoint(base.left, base.top);
        q = ShortPoint(base.right, base.bottom);
        // A diagonal binds the point only under constrain; the centre lines of the other codes
        // keep useLine set.
        useLine = constrain != 0;
        break;
    case 4:
    case 32:
        p = ShortPoint(base.left, base.bottom);
        q = ShortPoint(base.right, base.top);
        useLine = constrain != 0;
        break;
    case 2:
    case 34:
        p = ShortPoint(midX, base.top);
        q = ShortPoint(midX, base.bottom);
        break;
    case 16:
    case 20:
        p = ShortPoint(base.left, midY);
        q = ShortPoint(base.right, midY);
        break;
    default:
        return -1;
    }

    DMATRIX m;
    BuildSegDMatrix(x, m);
    std::int32_t px32 = *px;
    std::int32_t py32 = *py;
    if (useLine) {
        if (!XformPointD(p, m) || !XformPointD(q, m))
            return -1;
        const std::int32_t c = p.h;
        const std::int32_t e = p.v;
        const std::int32_t d = q.h;
        const std::int32_t f = q.v;
        // The line's value at x = 0; unused for a vertical line.
        const std::int32_t w = c != d ? lc::ScaleMulDivAdd(-c, f - e, d - c, e) : 0;
        // In the implicit form the line is ignored and the point goes to the inverse as given.
        if (x.rotation != kImplicitXformRotation) {
            const bool horizontalLine = code == 16 || code == 20;
            const bool verticalLine = code == 2 || code == 34;
            // A centre line fixes its own coordinate whatever axis says. On a diagonal, axis 1
            // keeps x and solves for y, axis 2 the reverse, and another value leaves the point
            // alone. For a line from (0, 10) to (100, 60), x = 50 gives y = 35.
            if (horizontalLine || (constrain != 0 && axis == 1)) {
                py32 = c == d ? e : lc::ScaleMulDivAdd(f - e, px32, d - c, w);
                // Checked while still 32-bit, because the narrowing to ShortPoint below would wrap
                // silently.
                if (py32 < -32767 || py32 > 32767)
                    return -1;
            } else if (verticalLine || (constrain != 0 && axis == 2)) {
                // A line that stays vertical on the page (no rotation) fixes x outright; the
                // slope form would divide by its zero width and put the point at x = 0.
                if (c == d)
                    px32 = c;
                else
                    px32 = e == f ? c : lc::ScaleMulDivAdd(py32 - w, d - c, f - e, 0);
                if (px32 < -32767 || px32 > 32767)
                    return -1;
            }
        }
    }
    DMATRIX inverse = m;
    InvertDMatrix(inverse);
    ShortPoint result(static_cast<std::int16_t>(px32), static_cast<std::int16_t>(py32));
    if (!XformPointD(result, inverse))
        return -1;
    *px = result.h;
    *py = result.v;
    return 0;
}

// Returns the old centre; offsetting the rectangle by it undoes the move. The division rounds
// toward zero, unlike the shift in ShortRect::Center: left 10 and right 21 give centre 15 and
// edges -5 and 6.
ShortPoint CenterRectOnOrigin(ShortRect& rect)
{
    const auto cx = static_cast<std::int16_t>((rect.left + rect.right) / 2);
    const auto cy = static_cast<std::int16_t>((rect.top + rect.bottom) / 2);
    rect.left = static_cast<std::int16_t>(rect.left - cx);
    rect.right = static_cast<std::int16_t>(rect.right - cx);
    rect.top = static_cast<std::int16_t>(rect.top - cy);
    rect.bottom = static_cast<std::int16_t>(rect.bottom - cy);
    return ShortPoint(cx, cy);
}

// Swaps width and height and centres the result on the origin, dropping the position of bounds.
// Subtracting the half from the whole keeps odd sizes exact: 10 wide by 5 high gives left -2,
// right 3, top -5, bottom 5.
ShortRect TurnedBaseRect(const ShortRect& bounds)
{
    const std::int32_t w = bounds.right - bounds.left;
    const std::int32_t h = bounds.bottom - bounds.top;
    ShortRect r;
    r.left = static_cast<std::int16_t>(-(h / 2));
    r.right = static_cast<std::int16_t>(h - h / 2);
    r.top = static_cast<std::int16_t>(-(w / 2));
    r.bottom = static_cast<std::int16_t>(w - w / 2);
    return r;
}
