/*
 * Checks three kinds of affine matrix: 16.16 fixed point, double, and the packed engine matrix
 * with 20 fraction bits and a cached kind. Steps are appended to an initialised matrix, so the
 * order of calls is the order in which a point meets them. Points and rectangles are then mapped
 * either by the plain path, which wraps on overflow, or by the checked one, which clamps and
 * reports it. The engine tests follow the kind from unknown through its first determination to the
 * shortcut it selects. The trig mode is the one piece of global state changed, and it is put back.
 */
#include "foundation/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>

namespace {

// 1.0 with 16 fraction bits, the scale of the FIXMATRIX coefficients.
constexpr Real kOne = 0x10000;
// 1.0 with 20 fraction bits, the scale of the engine matrix coefficients; it is kOne shifted left
// by 4.
constexpr std::int32_t kEngineOne = 0x100000;

ShortRect R(std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b)
{
    ShortRect rect;
    rect.left = l;
    rect.top = t;
    rect.right = r;
    rect.bottom = b;
    return rect;
}

// The identity has to be set first, since a scale step multiplies what the matrix already holds.
FIXMATRIX FixScale(Real sx, Real sy)
{
    FIXMATRIX m;
    InitFixMatrix(m);
    ScaleFixMatrix(sx, sy, m);
    return m;
}

DMATRIX DScale(double sx, double sy)
{
    DMATRIX m;
    InitDMatrix(m);
    ScaleDMatrix(sx, sy, m);
    return m;
}

::testing::AssertionResult SameRect(const ShortRect& actual, const ShortRect& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "{" << actual.left << ", " << actual.top << ", " << actual.right << ", "
           << actual.bottom << "} != {" << expected.left << ", " << expected.top << ", "
           << expected.right << ", " << expected.bottom << "}";
}

TEST(FixMatrix, MapsShortPointsRoundingHalvesAwayFromZero)
{
    struct Case {
        FIXMATRIX m;
        ShortPoint in, out;
        const char* what;
    };
    // FIXMATRIX lists a, b, c, d, tx, ty, with x' = a*x + c*y + tx and y' = b*x + d*y + ty. The
    // wrapping row gives 20000 + 20000 = 40000, which becomes 40000 - 65536 = -25536 in 16 bits.
    const Case kCases[] = {
        {FixScale(kOne / 2, kOne), {-3, 0}, {-2, 0}, "-1.5 rounds to -2"},
        {FixScale(kOne / 2, kOne), {3, 0}, {2, 0}, "1.5 rounds to 2"},
        {FixScale(kOne / 2, kOne / 2), {1, -1}, {1, -1}, "halves of one"},
        {FixScale(kOne / 4, kOne), {5, 0}, {1, 0}, "1.25 rounds to 1"},
        {FIXMATRIX{kOne, 0, 0, kOne, kOne / 2, -kOne / 2}, {0, 0}, {1, -1}, "translation by halves"},
        {FIXMATRIX{kOne, 0, 0, kOne, 20000 * kOne, 0}, {20000, 7}, {-25536, 7},
         "no clamping: the sum 40000 wraps"},
        {FIXMATRIX{0, kOne, kOne, 0, 0, 0}, {3, 9}, {9, 3}, "c takes y into x, b takes x into y"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ShortPoint p = c.in;
        XformShortPoint(p, c.m);
        EXPECT_EQ(p, c.out);
    }
}

TEST(FixMatrix, ComposesInTheOrderTheStepsHappen)
{
    FIXMATRIX m;
    InitFixMatrix(m);
    // (1, 1) moves to (11, 1) and is then scaled to (22, 3). With the steps swapped below, it is
    // scaled to (2, 3) and then moved to (12, 3).
    TranslateFixMatrix(10 * kOne, 0, m);
    ScaleFixMatrix(2 * kOne, 3 * kOne, m);
    ShortPoint p(1, 1);
    XformShortPoint(p, m);
    EXPECT_EQ(p, ShortPoint(22, 3)) << "translated first, then scaled";

    FIXMATRIX n;
    InitFixMatrix(n);
    ScaleFixMatrix(2 * kOne, 3 * kOne, n);
    TranslateFixMatrix(10 * kOne, 0, n);
    p = ShortPoint(1, 1);
    XformShortPoint(p, n);
    EXPECT_EQ(p, ShortPoint(12, 3)) << "scaled first, then translated";

    FIXMATRIX copy;
    CopyFixMatrix(m, copy);
    // The first operand acts first: (1, 1) goes through m to (22, 3), and through n to (2 * 22 +
    // 10, 3 * 3) = (54, 9). Writing the output before both operands are read would spoil this
    // in-place call.
    ConcatFixMatrix(copy, n, copy);   // out may be an operand
    FixPoint q{kOne, kOne};
    XformFixPoint(q, copy);
    EXPECT_EQ(q, (FixPoint{54 * kOne, 9 * kOne}));
}

TEST(FixMatrix, RotatesCounterClockwiseOnThePage)
{
    FIXMATRIX m;
    InitFixMatrix(m);
    RotateFixMatrix(kRealHalfPi, m);
    FixPoint p{kOne, 0};
    XformFixPoint(p, m);
    // The tolerance is 2 units of 1/65536, for the rounding of the fixed-point sine and cosine.
    EXPECT_NEAR(p.x, 0, 2);
    EXPECT_NEAR(p.y, -kOne, 2) << "with y pointing down, (1, 0) turns up";

    // The same error is far too small to show once the result is rounded to whole units.
    ShortPoint s(100, 0);
    XformShortPoint(s, m);
    EXPECT_EQ(s, ShortPoint(0, -100));
}

TEST(FixMatrix, SkewsByMinusTangent)
{
    FIXMATRIX m;
    InitFixMatrix(m);
    const Real angle = DegreesToRadiansFix(30000, 1000);
    SkewFixMatrix(angle, m);
    FixPoint p{0, kOne};
    XformFixPoint(p, m);
    // x' = x - tan(angle) * y, so the point (0, 1) slides left by tan 30° = 0.577, about 37837 in
    // 16.16. A skew leaves y alone, so y is compared exactly.
    EXPECT_NEAR(p.x, -std::tan(std::numbers::pi / 6) * kOne, 6);
    EXPECT_EQ(p.y, kOne);
}

TEST(FixMatrix, ConvertsThousandthsOfADegreeToRadians)
{
    for (std::int32_t thousandths : {0, 1000, 45000, 90000, -90000, 180000, 359999}) {
        SCOPED_TRACE(thousandths);
        // The result is radians in 16.16: 90000 thousandths give 1.5708 * 65536, about 102944.
        EXPECT_NEAR(DegreesToRadiansFix(thousandths, 1000),
                    thousandths / 1000.0 * std::numbers::pi / 180.0 * 65536.0, 2.0);
    }
    // The second argument says how many units make a degree, so 45 of 1 and 45000 of 1000 are the
    // same angle.
    EXPECT_EQ(DegreesToRadiansFix(45, 1), DegreesToRadiansFix(45000, 1000)) << "any divisor";
}

TEST(MatrixInverse, SingularMatricesAreLeftUnchanged)
{
    // The translation is not zero, so a matrix that was cleared or partly written would show in
    // the comparison.
    const FIXMATRIX singular{0, 0, 0, 0, 5, 6};
    FIXMATRIX zero = singular;
    InvertFixMatrix(zero);
    EXPECT_EQ(std::memcmp(&zero, &singular, sizeof zero), 0);

    // No coefficient is zero here, yet the determinant is 1 * 4 - 2 * 2 = 0, so testing single
    // entries for zero would not find this case.
    FIXMATRIX collinear{kOne, 2 * kOne, 2 * kOne, 4 * kOne, 0, 0};
    InvertFixMatrix(collinear);
    EXPECT_EQ(collinear.a, kOne);
    EXPECT_EQ(collinear.d, 4 * kOne);

    DMATRIX dzero{0, 0, 0, 0, 5, 6};
    InvertDMatrix(dzero);
    EXPECT_EQ(dzero.a, 0.0);
    EXPECT_EQ(dzero.tx, 5.0);
    EXPECT_EQ(dzero.ty, 6.0);

    DMATRIX converted;
    // Conversion and inversion are separate steps: the translation must arrive as doubles, 1.0 and
    // -1.0, even though the inversion then gives up.
    FixToDMatrixInverse(FIXMATRIX{0, 0, 0, 0, kOne, -kOne}, converted);
    EXPECT_EQ(converted.a, 0.0);
    EXPECT_EQ(converted.tx, 1.0) << "converted, then left as it is";
    EXPECT_EQ(converted.ty, -1.0);
}

// A transform built from every kind of step, inverted, brings mapped points back.
TEST(MatrixInverse, RoundTripsThroughEveryKindOfStep)
{
    FIXMATRIX m;
    InitFixMatrix(m);
    // The two translations stand at the ends, so the inverse has to undo a shift on both sides of
    // the linear part.
    TranslateFixMatrix(-300 * kOne, 120 * kOne, m);
    RotateFixMatrix(DegreesToRadiansFix(33000, 1000), m);
    ScaleFixMatrix(kOne * 3 / 2, kOne * 3 / 4, m);
    SkewFixMatrix(DegreesToRadiansFix(-12000, 1000), m);
    TranslateFixMatrix(45 * kOne, 7 * kOne, m);

    FIXMATRIX inverse = m;
    InvertFixMatrix(inverse);
    DMATRIX dInverse;
    // Starts from the same 16.16 matrix but inverts it in doubles, so both inverses can be tried
    // on the same mapped points.
    FixToDMatrixInverse(m, dInverse);

    FIXMATRIX both;
    ConcatFixMatrix(m, inverse, both);
    EXPECT_NEAR(both.a, kOne, 8);
    EXPECT_NEAR(both.b, 0, 8);
    EXPECT_NEAR(both.c, 0, 8);
    EXPECT_NEAR(both.d, kOne, 8);
    // Errors in the coefficients are multiplied by translations in the hundreds, so the tolerance
    // here is wider: 800 / 65536 is still only about 0.012 of a unit.
    EXPECT_NEAR(both.tx, 0, 800);
    EXPECT_NEAR(both.ty, 0, 800);

    for (ShortPoint start : {ShortPoint(0, 0), ShortPoint(1000, -250), ShortPoint(-4000, 3000)}) {
        SCOPED_TRACE(start.h);
        ShortPoint p = start;
        XformShortPoint(p, m);
        ShortPoint back = p;
        XformShortPoint(back, inverse);
        // The mapped point was rounded to whole units before it came back, so the start is met to
        // within 1 and not exactly.
        EXPECT_NEAR(back.h, start.h, 1);
        EXPECT_NEAR(back.v, start.v, 1);
        ShortPoint dBack = p;
        EXPECT_TRUE(XformPointD(dBack, dInverse));
        EXPECT_NEAR(dBack.h, start.h, 1);
        EXPECT_NEAR(dBack.v, start.v, 1);
    }

    DMATRIX d;
    InitDMatrix(d);
    RotateDMatrix(0.7, d);
    SkewDMatrix(0.3, d);
    // The negative y scale adds a mirror, so the inverse is also tested with a negative
    // determinant.
    ScaleDMatrix(2.0, -0.5, d);
    TranslateDMatrix(11.0, -13.0, d);
    DMATRIX dInv = d;
    InvertDMatrix(dInv);
    DMATRIX identity;
    ConcatDMatrix(d, dInv, identity);
    EXPECT_NEAR(identity.a, 1.0, 1e-12);
    EXPECT_NEAR(identity.b, 0.0, 1e-12);
    EXPECT_NEAR(identity.c, 0.0, 1e-12);
    EXPECT_NEAR(identity.d, 1.0, 1e-12);
    EXPECT_NEAR(identity.tx, 0.0, 1e-12);
    EXPECT_NEAR(identity.ty, 0.0, 1e-12);
}

TEST(DMatrix, UndoStepsAndRotateAboutAPoint)
{
    DMATRIX m;
    InitDMatrix(m);
    RotateDMatrix(0.4, m);
    // Each undo follows its own step directly. Undoing the rotation only after the skew would not
    // lead back to the identity, because the two do not commute.
    UnrotateDMatrix(0.4, m);
    SkewDMatrix(0.25, m);
    UnskewDMatrix(0.25, m);
    EXPECT_NEAR(m.a, 1.0, 1e-12);
    EXPECT_NEAR(m.b, 0.0, 1e-12);
    EXPECT_NEAR(m.c, 0.0, 1e-12);
    EXPECT_NEAR(m.d, 1.0, 1e-12);

    DMATRIX about;
    InitDMatrix(about);
    // The angle is in thousandths of a degree here, while RotateDMatrix above takes radians.
    RotateDMatrixAbout(90000, ShortPoint(100, 100), about);
    ShortPoint centre(100, 100);
    EXPECT_TRUE(XformPointD(centre, about));
    EXPECT_EQ(centre, ShortPoint(100, 100)) << "the centre stays";
    ShortPoint p(200, 100);
    EXPECT_TRUE(XformPointD(p, about));
    // The point lies 100 to the right of the centre, so it ends 100 above it, at (100, 100 - 100).
    EXPECT_EQ(p, ShortPoint(100, 0)) << "a quarter turn counter-clockwise on the page";

    DMATRIX copy;
    CopyDMatrix(about, copy);
    EXPECT_EQ(std::memcmp(&copy, &about, sizeof copy), 0);
}

TEST(CheckedMapping, ClampsToTheSixteenBitPageSpace)
{
    struct Case {
        DMATRIX m;
        ShortPoint in, out;
        bool fits;
        const char* what;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The range is symmetric, -32767 to 32767, and is tested after rounding: 32766.6 rounds to
    // 32767 and fits, 32767.5 rounds to 32768 and does not. Each coordinate is handled on its own,
    // so in the last row x becomes 0 while y is still mapped to 4.
    const Case kCases[] = {
        {DScale(2, 2), {30000, 0}, {32767, 0}, false, "60000 clamps to 32767"},
        {DScale(1.5, 1.5), {-1, -1}, {-2, -2}, true, "-1.5 rounds away from zero"},
        {DScale(1.5, 1.5), {1, 1}, {2, 2}, true, "1.5 rounds away from zero"},
        {DScale(1, 2), {5, -20000}, {5, -32767}, false, "clamps at -32767, not -32768"},
        {DScale(1, 1), {-32768, 0}, {-32767, 0}, false, "-32768 itself is outside"},
        {DMATRIX{1, 0, 0, 1, 32766.6, 0}, {0, 0}, {32767, 0}, true, "32767 itself fits"},
        {DMATRIX{1, 0, 0, 1, 32767.5, 0}, {0, 0}, {32767, 0}, false, "rounds to 32768: clamped"},
        {DMATRIX{nan, 0, 0, 1, 0, 0}, {3, 4}, {0, 4}, false, "not a number"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ShortPoint p = c.in;
        EXPECT_EQ(XformPointD(p, c.m), c.fits);
        EXPECT_EQ(p, c.out) << "written even when clamped";
    }

    ShortPoint p(30000, 0);
    // The product is 60000, which XformShortPoint would let wrap; the checked path clamps it and
    // returns false.
    EXPECT_FALSE(XformPointChecked(p, FixScale(2 * kOne, kOne)));
    EXPECT_EQ(p, ShortPoint(32767, 0)) << "the 16.16 matrix through the checked path";
}

TEST(CheckedMapping, QuadsAndBoundsAreWrittenOnlyWhenEveryCornerFits)
{
    const ShortRect rect = R(10, 20, 30, 40);
    Quad quad;
    EXPECT_TRUE(XformRectToQuadD(rect, quad, DScale(2, 1)));
    // The corner order matters to callers that compare or draw quads: it starts at left, top and
    // runs down the left side first.
    EXPECT_EQ(quad.points[0], ShortPoint(20, 20)) << "left, top";
    EXPECT_EQ(quad.points[1], ShortPoint(20, 40)) << "left, bottom";
    EXPECT_EQ(quad.points[2], ShortPoint(60, 40)) << "right, bottom";
    EXPECT_EQ(quad.points[3], ShortPoint(60, 20)) << "right, top";

    Quad untouched = quad;
    // Only the right corners leave the range, 20000 * 2 = 40000, but the left ones must not be
    // written either.
    EXPECT_FALSE(XformRectToQuadD(R(0, 0, 20000, 10), quad, DScale(2, 1)));
    EXPECT_EQ(std::memcmp(&quad, &untouched, sizeof quad), 0) << "not written on failure";

    Quad fixQuad;
    XformRectToQuad(rect, fixQuad, FixScale(2 * kOne, kOne));
    EXPECT_EQ(std::memcmp(&fixQuad, &untouched, sizeof quad), 0) << "the 16.16 path agrees";
    EXPECT_TRUE(XformRectToQuadChecked(rect, fixQuad, FixScale(2 * kOne, kOne)));

    ShortRect bounds;
    // Takes the smallest and largest h and v over the four points, which need not form a
    // rectangle.
    QuadToBounds(Quad{{{5, 9}, {-3, 2}, {7, -1}, {0, 0}}}, bounds);
    EXPECT_TRUE(SameRect(bounds, R(-3, -1, 7, 9)));

    // The mirror sends left 10 to -10 and right 30 to -30, so the two have to trade places to keep
    // left below right.
    FIXMATRIX flip = FixScale(-kOne, kOne);
    XformRectBounds(flip, rect, bounds);
    EXPECT_TRUE(SameRect(bounds, R(-30, 20, -10, 40))) << "bounds are ordered";
}

TEST(CheckedMapping, FitsPasteboardKeepsTheHandlesInside)
{
    // The pasteboard is followed by the horizontal and vertical handle sizes. A rectangle must
    // keep that distance from the edges, so h may run from -1000 + 4 = -996 to 996 and v from -500
    // + 3 = -497 to 497, limits included.
    const PasteboardLimits limits{R(-1000, -500, 1000, 500), 4, 3};
    struct Case {
        ShortRect rect;
        bool fits;
        const char* what;
    };
    const Case kCases[] = {
        {R(0, 0, 10, 10), true, "well inside"},
        {R(-996, -497, 996, 497), true, "exactly a handle from every edge"},
        {R(-997, 0, 10, 10), false, "too near the left"},
        {R(0, 0, 997, 10), false, "too near the right"},
        {R(0, -498, 10, 10), false, "too near the top"},
        {R(0, 0, 10, 498), false, "too near the bottom"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FitsPasteboard(c.rect, limits), c.fits);
    }

    // A false result has two meanings: the rectangle was mapped but is off the pasteboard, and
    // bounds is written, or a corner left the 16-bit range, and bounds keeps its old value. The
    // odd starting value makes the difference visible.
    ShortRect bounds = R(1, 1, 1, 1);
    EXPECT_TRUE(XformRectBoundsCheckedD(DScale(2, 2), R(0, 0, 100, 100), bounds, limits));
    EXPECT_TRUE(SameRect(bounds, R(0, 0, 200, 200)));
    EXPECT_FALSE(XformRectBoundsCheckedD(DScale(20, 1), R(0, 0, 100, 100), bounds, limits));
    EXPECT_TRUE(SameRect(bounds, R(0, 0, 2000, 100))) << "off the pasteboard: still written";
    bounds = R(1, 1, 1, 1);
    // 100 * 400 = 40000 is past 32767, so this fails before the pasteboard is considered.
    EXPECT_FALSE(XformRectBoundsCheckedD(DScale(400, 1), R(0, 0, 100, 100), bounds, limits));
    EXPECT_TRUE(SameRect(bounds, R(1, 1, 1, 1))) << "clamped: not written";
    EXPECT_TRUE(XformRectBoundsChecked(FixScale(2 * kOne, 2 * kOne), R(0, 0, 100, 100), bounds,
                                       limits));

    // The quad already holds page points, so only the pasteboard can refuse it: 600 is past 497,
    // and the bounds are still written.
    EXPECT_FALSE(GetQuadBounds(Quad{{{0, 0}, {0, 600}, {5, 600}, {5, 0}}}, bounds, limits));
    EXPECT_TRUE(SameRect(bounds, R(0, 0, 5, 600)));
}

// Reads its shift through the context pointer, so the test also proves that the view hands its
// context on. The pointer must lead to an int16_t that is still alive when the view is used.
void DoubleAndShift(void* context, const ShortPoint& page, ShortPoint& device)
{
    const std::int16_t shift = *static_cast<const std::int16_t*>(context);
    device = ShortPoint(static_cast<std::int16_t>(page.h * 2 + shift),
                        static_cast<std::int16_t>(page.v * 2 + shift));
}

TEST(CheckedMapping, MapsQuadsToTheDeviceThroughTheView)
{
    std::int16_t shift = 7;
    const PageDeviceView view{&DoubleAndShift, &shift};
    // These are the corners of R(1, 2, 3, 4) in the order XformRectToQuad gives them, so the
    // result can be compared with XformRectToDeviceQuad further down.
    const Quad page{{{1, 2}, {1, 4}, {3, 4}, {3, 2}}};
    Quad device;
    MapQuadToDevice(page, device, view);
    // 1 * 2 + 7 = 9 and 2 * 2 + 7 = 11.
    EXPECT_EQ(device.points[0], ShortPoint(9, 11));
    EXPECT_EQ(device.points[2], ShortPoint(13, 15));

    Quad same;
    MapQuadToDevice(page, same, PageDeviceView{nullptr, nullptr});
    EXPECT_EQ(std::memcmp(&same, &page, sizeof page), 0) << "no converter: unchanged";

    Quad out;
    EXPECT_TRUE(XformRectToDeviceQuad(R(1, 2, 3, 4), out, FixScale(kOne, kOne), view));
    EXPECT_EQ(std::memcmp(&out, &device, sizeof out), 0);
    Quad kept = out;
    EXPECT_FALSE(XformRectToDeviceQuad(R(0, 0, 30000, 1), out, FixScale(2 * kOne, kOne), view));
    EXPECT_EQ(std::memcmp(&out, &kept, sizeof out), 0) << "not written on failure";
}

TEST(EngineMatrix, LaysOutTwentyFivePackedBytes)
{
    EngineMatrix m;
    // The low byte comes first in memory, so 0x04030201 fills bytes 1 to 4 with 1, 2, 3, 4, and
    // each later byte holds its own offset.
    InitEngineMatrixRaw(m, 0x04030201, 0x08070605, 0x0C0B0A09, 0x100F0E0D, 0x14131211,
                        0x18171615);
    // Set after the initialiser, which writes kEngineKindUnknown into this field.
    m.kind = 0x2A;
    std::uint8_t bytes[25];
    // One byte of kind and six 4-byte values make 25; padding after kind would make the matrix
    // larger and stop the build.
    static_assert(sizeof bytes == sizeof m);
    std::memcpy(bytes, &m, sizeof bytes);
    EXPECT_EQ(bytes[0], 0x2A) << "kind first";
    for (int i = 1; i < 25; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bytes[i], i) << "six little-endian values from byte 1";
    }
}

TEST(EngineMatrix, KindIsDeterminedOnceAndStored)
{
    struct Case {
        std::int32_t a, b, c, d, tx, ty;
        std::uint8_t kind;
        const char* what;
    };
    // Coefficients are compared with 0 and 1.0 with some slack: a difference of 6 is ignored,
    // while a tx of 7 already makes a translation. A b of 1.0 rules out every shortcut, and so
    // does an a of 0, even with b and c at 0.
    constexpr Case kCases[] = {
        {kEngineOne, 0, 0, kEngineOne, 5, -6, kEngineKindIdentity, "translation within 6 of 0"},
        {kEngineOne, 0, 0, kEngineOne, 7, -6, kEngineKindTranslate, "tx = 7"},
        {2 * kEngineOne, 0, 0, kEngineOne, 5, -6, kEngineKindScale, "a = 2.0"},
        {kEngineOne, 6, 0, kEngineOne, 5, -6, kEngineKindIdentity, "b = 6 is still near 0"},
        {kEngineOne, kEngineOne, 0, kEngineOne, 5, -6, kEngineKindGeneral, "b = 1.0"},
        {kEngineOne + 6, 0, 0, kEngineOne - 6, 0, 0, kEngineKindIdentity, "near 1.0"},
        {0, 0, 0, kEngineOne, 0, 0, kEngineKindGeneral, "a = 0 cannot be a scale"},
        {-kEngineOne, 0, 0, kEngineOne, 0, 0, kEngineKindScale, "a mirror is a scale"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EngineMatrix m;
        InitEngineMatrixRaw(m, c.a, c.b, c.c, c.d, c.tx, c.ty);
        // The raw initialiser leaves the kind open; the call to Kind() works it out and writes it
        // back, as the last check of the loop shows.
        EXPECT_EQ(m.kind, kEngineKindUnknown);
        EXPECT_EQ(m.Kind(), c.kind);
        EXPECT_EQ(m.kind, c.kind) << "stored";
    }
    EngineMatrix stored;
    InitEngineMatrixRaw(stored, 2 * kEngineOne, kEngineOne, 0, kEngineOne, 0, 0);
    // By its coefficients this matrix would be general, since b is 1.0. The stored kind wins, so
    // code that edits the coefficients must set kind back to unknown or the old shortcut stays in
    // use.
    stored.kind = kEngineKindTranslate;
    EXPECT_EQ(stored.Kind(), kEngineKindTranslate) << "a stored kind is not re-determined";
}

// Every kind maps as the general formula would, within what its shortcut leaves out.
TEST(EngineMatrix, MapsPointsAndRectanglesByKind)
{
    struct Case {
        std::int32_t a, b, c, d, tx, ty;
        std::uint8_t kind;
    };
    constexpr Case kCases[] = {
        {kEngineOne, 0, 0, kEngineOne, 0, 0, kEngineKindIdentity},
        {kEngineOne, 0, 0, kEngineOne, 300, -40, kEngineKindTranslate},
        {3 * kEngineOne, 0, 0, -kEngineOne / 2, 300, -40, kEngineKindScale},
        {0, kEngineOne, -2 * kEngineOne, 0, 300, -40, kEngineKindGeneral},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        EngineMatrix m;
        InitEngineMatrixRaw(m, c.a, c.b, c.c, c.d, c.tx, c.ty);
        // Confirms that the row reaches the shortcut it is meant for; otherwise the checks below
        // could pass through another one.
        ASSERT_EQ(m.Kind(), c.kind);
        // The full formula, with each product shifted down by 20 bits. For the scale row, (1000,
        // -2000) gives 3 * 1000 + 300 = 3300 and 1000 - 40 = 960.
        const auto general = [&c](FixPoint p) {
            return FixPoint{MulShiftFix(c.a, p.x, 20) + MulShiftFix(c.c, p.y, 20) + c.tx,
                            MulShiftFix(c.b, p.x, 20) + MulShiftFix(c.d, p.y, 20) + c.ty};
        };
        FixPoint p{1000, -2000};
        m.MapPoint(p);
        EXPECT_EQ(p, general(FixPoint{1000, -2000}));

        // In the scale row d is -1/2, so 50 and 90 map to -65 and -85: top and bottom must change
        // places to keep the rectangle ordered.
        LongRect r{-100, 50, 400, 90};
        m.MapRect(r);
        const FixPoint corners[4] = {general({-100, 50}), general({400, 50}), general({400, 90}),
                                     general({-100, 90})};
        // The expected rectangle is the bounding box of the mapped corners; SetPoint starts it at
        // the first one, so no earlier content takes part.
        LongRect expected;
        expected.SetPoint(corners[0]);
        for (int i = 1; i < 4; ++i)
            expected.AddPoint(corners[i]);
        EXPECT_EQ(r.left, expected.left);
        EXPECT_EQ(r.top, expected.top);
        EXPECT_EQ(r.right, expected.right);
        EXPECT_EQ(r.bottom, expected.bottom);

        LongRect empty;
        empty.SetEmpty();
        // Mapping the marker coordinates like real ones would shift them by the translation, and
        // the rectangle would no longer be recognised as empty.
        m.MapRect(empty);
        EXPECT_TRUE(empty.Empty());
        EXPECT_EQ(empty.right, kEmptyLongCoord) << "an empty rectangle stays exactly empty";
    }
}

TEST(EngineMatrix, BuildersConvertToTwentyFractionBits)
{
    EngineMatrix m;
    InitEngineMatrixIdentity(m);
    EXPECT_EQ(m.kind, kEngineKindIdentity);
    EXPECT_EQ(m.a, kEngineOne);
    EXPECT_EQ(m.d, kEngineOne);

    // The coefficients come in as 16.16 and gain 4 fraction bits, but the translation is stored
    // unchanged, so it stays in the units of the points being mapped.
    InitEngineMatrix(m, kOne / 2, 1, -1, 3 * kOne, 77, -88);
    EXPECT_EQ(m.kind, kEngineKindUnknown);
    EXPECT_EQ(m.a, kEngineOne / 2);
    EXPECT_EQ(m.b, 16) << "shifted left by 4";
    EXPECT_EQ(m.c, -16);
    EXPECT_EQ(m.d, 3 * kEngineOne);
    EXPECT_EQ(m.tx, 77) << "translation as given";
    EXPECT_EQ(m.ty, -88);

    InitEngineScaleMatrix(m, 2 * kOne, kOne);
    EXPECT_EQ(m.Kind(), kEngineKindScale);
    EXPECT_EQ(m.tx, 0);
    InitEngineTranslateMatrix(m, FixPoint{kOne, 0});
    EXPECT_EQ(m.Kind(), kEngineKindTranslate);
    EXPECT_EQ(m.tx, kOne);

    // The trig mode is global, so it is saved and put back before the checks; the tests that run
    // later then see the mode they expect.
    const std::uint8_t savedMode = TrigMode();
    _FPTrigInit(0);
    InitEngineRotateMatrix(m, kRealHalfPi);
    _FPTrigInit(savedMode);
    EXPECT_EQ(m.kind, kEngineKindUnknown);
    EXPECT_NEAR(m.a, 0, 2);
    // b is plus the sine, so (1, 0) goes to (0, 1), whereas RotateFixMatrix sends it to (0, -1)
    // for the same angle.
    EXPECT_EQ(m.b, kEngineOne) << "sine of pi/2 in the table path is exactly 1.0";
    EXPECT_EQ(m.c, -kEngineOne);
    EXPECT_NEAR(m.d, 0, 2);
}

TEST(EngineMatrix, ConcatenatesWithIdentityShortcuts)
{
    EngineMatrix identity;
    InitEngineMatrixIdentity(identity);
    EngineMatrix scale;
    InitEngineMatrixRaw(scale, 2 * kEngineOne, 0, 0, 3 * kEngineOne, 10, 20);
    EngineMatrix shift;
    InitEngineMatrixRaw(shift, kEngineOne, 0, 0, kEngineOne, 1000, -1000);

    EngineMatrix out;
    // The output is the first argument here, while ConcatFixMatrix takes it last. The comparison
    // covers the kind byte as well as the coefficients.
    ConcatEngineMatrix(out, identity, scale);
    EXPECT_EQ(std::memcmp(&out, &scale, sizeof out), 0) << "identity first: a copy of n";
    ConcatEngineMatrix(out, scale, identity);
    EXPECT_EQ(std::memcmp(&out, &scale, sizeof out), 0) << "identity second: a copy of m";

    ConcatEngineMatrix(out, scale, shift);
    EXPECT_EQ(out.kind, kEngineKindUnknown);
    FixPoint p{100, 100};
    out.MapPoint(p);
    // (100, 100) is scaled to (210, 320) and then shifted to (1210, -680). In the other order the
    // shift would be scaled too.
    EXPECT_EQ(p, (FixPoint{2 * 100 + 10 + 1000, 3 * 100 + 20 - 1000})) << "scale, then shift";

    ConcatEngineMatrix(scale, scale, scale);   // out may be an operand
    EXPECT_EQ(scale.a, 4 * kEngineOne);
    // The first translation passes through the second scale: 10 * 2 + 10 = 30.
    EXPECT_EQ(scale.tx, 30);
}

TEST(EngineMatrix, RectMappingUsesAMinimumExtent)
{
    EngineMatrix m;
    // Widths below 8192 are raised to 8192 before the division, so the ratio is 1 and not 2. The
    // left edges still meet, but right 100 lands on 150 and not on 250.
    InitEngineRectMapping(m, LongRect{0, 0, 100, 100}, LongRect{50, 0, 250, 100});
    EXPECT_EQ(m.a, kEngineOne) << "100 and 200 both count as 8192";
    EXPECT_EQ(m.tx, 50);

    // These sides are all above the minimum, so the true ratios apply: 0x40000 / 0x20000 = 2
    // across and 0x30000 / 0x10000 = 3 down.
    const LongRect from{0x10000, 0x10000, 0x30000, 0x20000};
    const LongRect to{-0x40000, 0, 0, 0x30000};
    InitEngineRectMapping(m, from, to);
    EXPECT_EQ(m.a, 2 * kEngineOne);
    EXPECT_EQ(m.d, 3 * kEngineOne);
    FixPoint leftBottom{from.left, from.bottom};
    m.MapPoint(leftBottom);
    EXPECT_EQ(leftBottom, (FixPoint{to.left, to.bottom})) << "left and bottom meet";
    FixPoint rightTop{from.right, from.top};
    m.MapPoint(rightTop);
    // With tx = -0x40000 - 2 * 0x10000 = -0x60000, the right edge gives 2 * 0x30000 - 0x60000 = 0,
    // so the opposite corner meets as well.
    EXPECT_EQ(rightTop, (FixPoint{to.right, to.top}));
}

}  // namespace
