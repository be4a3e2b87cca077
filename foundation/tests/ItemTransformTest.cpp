/*
 * Checks how a packed item transform (rotation and skew in thousandths of a degree, a flip, a base
 * rectangle and a reference point) becomes a matrix and is read back from one. MakeXform fills the
 * record, the Build functions turn it into a double or 16.16 matrix, and Map or XformShortPoint
 * sends single points through for comparison with known coordinates. The decomposition tests run
 * that path backwards, and the device tests put a page-to-device callback in between. Page y grows
 * downwards, so a positive rotation carries a rightward edge upwards.
 */
#include "foundation/ItemTransform.h"

#include "foundation/Matrix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// A copy of a field of a packed record: gtest binds its arguments to references.
template <typename T>
T V(T value)
{
    return value;
}

// The braces zero the record before the fields are filled. The id is left at 0, and a test that
// needs another one sets it on its own copy.
SEGXFORM MakeXform(std::int32_t rotation, std::int32_t skew, std::int16_t flip, ShortRect base,
                   ShortPoint ref)
{
    SEGXFORM x{};
    x.rotation = rotation;
    x.skew = skew;
    x.flip = flip;
    x.baseRect = base;
    x.refPoint = ref;
    x.id = 0;
    return x;
}

// Takes the point by value and returns the mapped copy, so the caller's point stays as it was. A
// clamped result fails here and cannot pass for a plausible coordinate.
ShortPoint Map(const DMATRIX& m, ShortPoint p)
{
    EXPECT_TRUE(XformPointD(p, m));
    return p;
}

TEST(ItemTransform, RecordFieldsSitAtTheirBytes)
{
    const SEGXFORM x = MakeXform(0x01020304, -2, 1, ShortRect(-5, -6, 7, 8), ShortPoint(9, 10));
    SEGXFORM withId = x;
    withId.id = 0x11223344;
    // 4 + 4 + 2 + 8 + 4 + 4 = 26 bytes, which leaves no room for padding between the fields.
    std::uint8_t bytes[26];
    std::memcpy(bytes, &withId, sizeof bytes);
    EXPECT_EQ(bytes[0], 0x04);   // rotation, little-endian
    EXPECT_EQ(bytes[3], 0x01);
    EXPECT_EQ(bytes[4], 0xFE);   // skew -2
    EXPECT_EQ(bytes[8], 0x01);   // flip
    // The byte is 0xFB, which is 251 when read unsigned; the cast brings back -5.
    EXPECT_EQ(static_cast<std::int8_t>(bytes[10]), -5);   // base left
    EXPECT_EQ(bytes[16], 8);     // base bottom
    EXPECT_EQ(bytes[18], 9);     // reference point h
    EXPECT_EQ(bytes[20], 10);    // reference point v
    EXPECT_EQ(bytes[22], 0x44);  // record id
    EXPECT_EQ(bytes[25], 0x11);
}

// The vector (x, y) has y pointing down, and the expected angles are in thousandths of a degree. A
// line has no direction, so its angle is folded by half a turn into -90000 to 90000: (-1, -1)
// gives 135000 as a vector and 135000 - 180000 = -45000 as a line.
struct AngleCase {
    std::int32_t x, y, vector, line;
    const char* what;
};
constexpr AngleCase kAngleCases[] = {
    {0, 0, 0, 0, "zero vector"},
    {0, -5, 90000, 90000, "straight up"},
    {0, 5, -90000, -90000, "straight down"},
    {-5, 0, 180000, 0, "to the left folds to 0 for a line"},
    {5, 0, 0, 0, "to the right"},
    {1, 1, -45000, -45000, "down the diagonal"},
    {1, -1, 45000, 45000, "up the diagonal"},
    {-1, -1, 135000, -45000, "up and left folds by half a turn"},
    {-1, 1, -135000, 45000, "down and left folds by half a turn"},
    {3, -1, 18434, 18434, "truncated toward zero (18434.9)"},
};

TEST(ItemTransform, VectorAndLineAngles)
{
    for (const AngleCase& c : kAngleCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GetVectorAngle(c.x, c.y), c.vector);
        EXPECT_EQ(GetLineAngle(c.x, c.y), c.line);
    }
}

// The rectangle in is shifted by minus its centre to give out. For {-3, 0, 0, 0} the middle is -3
// / 2 = -1 after truncation, so left becomes -3 + 1 = -2 and right 0 + 1 = 1: the width of 3 is
// kept although the result is not quite symmetric.
struct CenterCase {
    ShortRect in, out;
    ShortPoint centre;
    const char* what;
};

TEST(ItemTransform, CentresRectanglesTruncatingTowardZero)
{
    const CenterCase cases[] = {
        {ShortRect(10, 20, 30, 60), ShortRect(-10, -20, 10, 20), ShortPoint(20, 40), "even"},
        {ShortRect(-3, 0, 0, 0), ShortRect(-2, 0, 1, 0), ShortPoint(-1, 0), "-1.5 becomes -1"},
        {ShortRect(-4, -2, 4, 2), ShortRect(-4, -2, 4, 2), ShortPoint(0, 0), "already centred"},
    };
    for (const CenterCase& c : cases) {
        SCOPED_TRACE(c.what);
        // CenterRectOnOrigin shifts its argument in place and returns the old centre, so it works
        // on a copy of the constant row.
        ShortRect r = c.in;
        EXPECT_EQ(CenterRectOnOrigin(r), c.centre);
        EXPECT_EQ(r, c.out);
    }
}

TEST(ItemTransform, TurnedBaseRectSwapsExtentsAboutTheOrigin)
{
    // w = 100, h = 41: left -(41/2) = -20, right 41 - 20 = 21, top -50, bottom 50.
    EXPECT_EQ(TurnedBaseRect(ShortRect(0, 0, 100, 41)), ShortRect(-20, -50, 21, 50));
    // Here w = 3 and h = 0: top is -(3/2) = -1 and bottom 3 - 1 = 2, while left and right both
    // stay 0.
    EXPECT_EQ(TurnedBaseRect(ShortRect(10, 10, 13, 10)), ShortRect(0, -1, 0, 2));
}

TEST(ItemTransform, MatrixPutsTheBaseCornerOnTheReferencePoint)
{
    // A quarter turn counter-clockwise: the top edge, going right, goes up on the page.
    const SEGXFORM x = MakeXform(90000, 0, 0, ShortRect(-50, -20, 50, 20), ShortPoint(500, 800));
    DMATRIX d;
    BuildSegDMatrix(x, d);
    EXPECT_EQ(Map(d, ShortPoint(-50, -20)), ShortPoint(500, 800));
    // The corner is 100 to the right of the base corner, so after the turn it lies 100 above the
    // reference point: 800 - 100 = 700. In the same way the 40 downwards of the next point become
    // 40 to the right, 500 + 40 = 540.
    EXPECT_EQ(Map(d, ShortPoint(50, -20)), ShortPoint(500, 700));
    EXPECT_EQ(Map(d, ShortPoint(-50, 20)), ShortPoint(540, 800));

    FIXMATRIX f;
    BuildSegMatrix(x, f);
    for (const ShortPoint p : {ShortPoint(-50, -20), ShortPoint(50, 20), ShortPoint(0, 0)}) {
        ShortPoint viaFix = p;
        XformShortPoint(viaFix, f);
        const ShortPoint viaDouble = Map(d, p);
        // The two matrices round separately, so a mapped point may differ by one unit in each
        // coordinate.
        EXPECT_LE(std::abs(viaFix.h - viaDouble.h), 1);
        EXPECT_LE(std::abs(viaFix.v - viaDouble.v), 1);
    }

    DMATRIX at;
    // This form takes the anchor pair as arguments: base point (0, 0) lands on (10, 10), whatever
    // corner and reference point the record holds.
    BuildSegDMatrixAt(x, ShortPoint(0, 0), ShortPoint(10, 10), at);
    EXPECT_EQ(Map(at, ShortPoint(0, 0)), ShortPoint(10, 10));
}

// A skew of 85 degrees of a box far from the origin maps its corner past the 16.16 range: the
// matrix still puts the corner on the reference point (the arithmetic wraps; nothing overflows).
TEST(ItemTransform, ASteepSkewFarFromTheOriginStillMeetsTheReferencePoint)
{
    // The tangent of 80 degrees is about 5.67, so even an edge of 12000 is moved by about 68000,
    // past the 32767 that 16.16 can hold.
    for (const std::int32_t skew : {85000, -85000, 80000, -80000}) {
        for (const std::int16_t edge : {std::int16_t{-30000}, std::int16_t{-12000}, std::int16_t{12000},
                                        std::int16_t{30000}}) {
            for (const std::int16_t ref : {std::int16_t{-30000}, std::int16_t{30000}}) {
                const SEGXFORM x = MakeXform(0, skew, 0, ShortRect(edge, edge, 32000, 32000),
                                             ShortPoint(ref, ref));
                FIXMATRIX f;
                BuildSegMatrix(x, f);
                ShortPoint corner(edge, edge);
                XformShortPoint(corner, f);
                // The comparison is exact: the wrapped part of the translation has to cancel the
                // wrapped part of the mapped corner, so clamping either one would break it.
                EXPECT_EQ(corner, ShortPoint(ref, ref)) << skew << " " << edge << " " << ref;
            }
        }
    }
}

TEST(ItemTransform, FlipMirrorsVertically)
{
    const SEGXFORM x = MakeXform(0, 0, 1, ShortRect(0, 0, 100, 50), ShortPoint(0, 0));
    DMATRIX d;
    BuildSegDMatrix(x, d);
    // (left, top) stays on the reference point; the item now extends upwards.
    EXPECT_EQ(Map(d, ShortPoint(0, 0)), ShortPoint(0, 0));
    EXPECT_EQ(Map(d, ShortPoint(100, 50)), ShortPoint(100, -50));
}

// The angles are in thousandths of a degree. A flip of 1 goes in, but the decomposition reports it
// as kXformFlipBit.
struct RoundTripCase {
    std::int32_t rotation, skew;
    std::int16_t flip;
    const char* what;
};
constexpr RoundTripCase kRoundTrips[] = {
    {30000, 0, 0, "rotation 30 degrees"},
    {-45000, 0, 0, "rotation -45 degrees"},
    {179000, 0, 0, "rotation near half a turn"},
    {0, 20000, 0, "skew only"},
    {0, -35000, 0, "negative skew"},
    {0, 0, 1, "flip only"},
    {60000, 15000, 0, "rotation and skew"},
    {-120000, -10000, 1, "rotation, skew and flip"},
    {10000, 40000, 1, "flip with a large skew"},
};

TEST(ItemTransform, DecompositionRoundTrips)
{
    const ShortRect base(-60, -25, 60, 25);
    for (const RoundTripCase& c : kRoundTrips) {
        SCOPED_TRACE(c.what);
        const SEGXFORM x = MakeXform(c.rotation, c.skew, c.flip, base, ShortPoint(300, 400));
        for (const bool fixed : {false, true}) {
            SCOPED_TRACE(fixed ? "16.16" : "double");
            // The record starts with the true base but no angles and another reference point, so
            // the angles found can only come from the matrix, and a write to refPoint would show.
            SEGXFORM back = MakeXform(0, 0, 0, base, ShortPoint(1, 2));
            if (fixed) {
                FIXMATRIX m;
                BuildSegMatrix(x, m);
                DecomposeSegMatrix(back, m);
            } else {
                DMATRIX m;
                BuildSegDMatrix(x, m);
                DecomposeSegMatrix(back, m);
            }
            // Allows 0.01 degree for the coarser 16.16 coefficients and 0.001 degree for doubles.
            const std::int32_t tolerance = fixed ? 10 : 1;
            EXPECT_LE(std::abs(back.rotation - c.rotation), tolerance);
            EXPECT_LE(std::abs(back.skew - c.skew), tolerance);
            EXPECT_EQ(V(back.flip), c.flip ? kXformFlipBit : 0);
            const ShortRect r = back.baseRect;
            EXPECT_EQ(r.left, base.left);
            EXPECT_EQ(r.top, base.top);
            // The matrix holds no scale, so the base must come back with its width of 120 and
            // height of 50, without rounding drift.
            EXPECT_EQ(r.right - r.left, base.right - base.left);
            EXPECT_EQ(r.bottom - r.top, base.bottom - base.top);
            EXPECT_EQ(V(back.refPoint), ShortPoint(1, 2));   // never touched
        }
    }
}

TEST(ItemTransform, DecompositionTakesTheScaleIntoTheBaseRectangle)
{
    DMATRIX m;
    InitDMatrix(m);
    // The scale comes before the rotation, so the sides stay perpendicular and no skew appears.
    // The sides of 100 and 40 become 100 * 2 = 200 and 40 / 2 = 20, measured from the unchanged
    // corner (10, 10).
    ScaleDMatrix(2.0, 0.5, m);
    RotateDMatrix(0.5, m);
    SEGXFORM x = MakeXform(0, 0, 0, ShortRect(10, 10, 110, 50), ShortPoint(0, 0));
    DecomposeSegMatrix(x, m);
    // 0.5 rad is 28.6479 degrees, truncated to 28647.
    EXPECT_EQ(V(x.rotation), 28647);   // 0.5 rad
    EXPECT_EQ(V(x.skew), 0);
    EXPECT_EQ(V(x.baseRect), ShortRect(10, 10, 210, 30));
}

TEST(ItemTransform, DecompositionOfADegenerateBaseHasNoSkew)
{
    DMATRIX m;
    InitDMatrix(m);
    SkewDMatrix(0.3, m);
    // With a height of 0 the left edge has no length, so its direction cannot show the skew held
    // in the matrix; the answer must be 0.
    SEGXFORM x = MakeXform(0, 0, 0, ShortRect(0, 0, 100, 0), ShortPoint(0, 0));
    DecomposeSegMatrix(x, m);
    EXPECT_EQ(V(x.skew), 0);
}

TEST(ItemTransform, DeviceAspectWrapsTheRotation)
{
    const SEGXFORM x = MakeXform(90000, 0, 0, ShortRect(0, 0, 10, 10), ShortPoint(0, 0));
    FIXMATRIX plain;
    InitFixMatrix(plain);
    ApplyXformAngles(x, plain);
    FIXMATRIX square;
    InitFixMatrix(square);
    // Equal pixel sides need no correction, whatever their size, and the result must match the
    // plain matrix bit for bit.
    ApplyXformAnglesForDevice(x, square, DeviceAspect{3, 3});
    EXPECT_EQ(std::memcmp(&plain, &square, sizeof plain), 0);

    // Pixels twice as tall as wide: scale (1, 2), the quarter turn, then scale (1, 1/2).
    FIXMATRIX tall;
    InitFixMatrix(tall);
    ApplyXformAnglesForDevice(x, tall, DeviceAspect{1, 2});
    // The point (1, 0) is untouched by the scale (1, 2), turns to (0, -1), and the last scale
    // halves it to (0, -1/2).
    FixPoint p{kRealOne, 0};
    XformFixPoint(p, tall);
    EXPECT_NEAR(p.x, 0, 2);
    EXPECT_NEAR(p.y, -kRealOne / 2, 2);
}

// Stands in for a zoomed and scrolled view. The two offsets differ, so mixing up h and v would
// show. The context argument is not used, which is why the view below can pass a null one.
void DoubleView(void*, const ShortPoint& page, ShortPoint& device)
{
    device = ShortPoint(static_cast<std::int16_t>(page.h * 2 + 7),
                        static_cast<std::int16_t>(page.v * 2 - 3));
}

TEST(ItemTransform, DeviceMatrixPutsTheDeviceCornerOnTheDeviceReference)
{
    const SEGXFORM x = MakeXform(30000, 0, 0, ShortRect(-20, -10, 20, 10), ShortPoint(100, 200));
    const PageDeviceView view{&DoubleView, nullptr};
    FIXMATRIX m;
    BuildSegDeviceMatrix(x, m, view, DeviceAspect{});
    // The device corner is (-20 * 2 + 7, -10 * 2 - 3) = (-33, -23) and the device reference (207,
    // 397).
    ShortPoint corner;
    DoubleView(nullptr, ShortPoint(-20, -10), corner);
    XformShortPoint(corner, m);
    ShortPoint ref;
    DoubleView(nullptr, ShortPoint(100, 200), ref);
    EXPECT_LE(std::abs(corner.h - ref.h), 1);
    EXPECT_LE(std::abs(corner.v - ref.v), 1);

    // The text matrix takes the device reference back to the device corner.
    FIXMATRIX text;
    BuildSegDeviceTextMatrix(x, text, 1000, view);
    ShortPoint back;
    DoubleView(nullptr, ShortPoint(-20, -10), back);
    XformShortPoint(back, text);
    // The point sent through is the device corner (-33, -23), and it must land on (207, 397)
    // exactly, without the tolerance of 1 used above.
    EXPECT_EQ(back, ref);
}

// The page point goes in and the base point is expected back. A result of -1 means the code was
// refused, and then base repeats page because the coordinates stay unchanged.
struct RefPointCase {
    std::int16_t code, axis, constrain;
    ShortPoint page;
    std::int16_t result;
    ShortPoint base;
    const char* what;
};

TEST(ItemTransform, ReferencePointsFollowTheirLines)
{
    // No angles: the base rectangle {0, 0, 100, 50} stands at (200, 300).
    const SEGXFORM x = MakeXform(0, 0, 0, ShortRect(0, 0, 100, 50), ShortPoint(200, 300));
    // Without angles, mapping back only subtracts (200, 300), so (260, 330) becomes (60, 30)
    // before a line applies. The top middle then forces x to 100 / 2 = 50, and the left middle y
    // to 50 / 2 = 25. On the diagonal with axis 1, x = 60 gives y = 60 * 50 / 100 = 30. On the
    // other diagonal with axis 2, y = 40 gives x = 100 - 80 = 20.
    const RefPointCase cases[] = {
        {RefPointCode(0, 1), 0, 0, ShortPoint(260, 330), 0, ShortPoint(50, 30),
         "top middle keeps to the vertical centre line"},
        {RefPointCode(2, 1), 0, 0, ShortPoint(230, 310), 0, ShortPoint(50, 10),
         "bottom middle too"},
        {RefPointCode(1, 0), 0, 0, ShortPoint(260, 330), 0, ShortPoint(60, 25),
         "left middle keeps to the horizontal centre line"},
        {RefPointCode(0, 0), 0, 0, ShortPoint(260, 340), 0, ShortPoint(60, 40),
         "a free corner is only mapped back"},
        {RefPointCode(0, 0), 1, 1, ShortPoint(260, 340), 0, ShortPoint(60, 30),
         "a constrained corner keeps to its diagonal"},
        {RefPointCode(0, 2), 2, 1, ShortPoint(220, 340), 0, ShortPoint(20, 40),
         "the other diagonal read vertically"},
        {RefPointCode(1, 1), 0, 0, ShortPoint(260, 330), -1, ShortPoint(260, 330),
         "the centre has no line"},
        {7, 0, 0, ShortPoint(260, 330), -1, ShortPoint(260, 330), "not a reference point"},
    };
    for (const RefPointCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The coordinates are passed by pointer and overwritten, so the constant row is copied
        // first.
        std::int16_t px = c.page.h;
        std::int16_t py = c.page.v;
        EXPECT_EQ(GetXformRefPointPos(x, c.code, &px, &py, c.axis, c.constrain), c.result);
        EXPECT_EQ(ShortPoint(px, py), c.base);
    }
}

TEST(ItemTransform, IdentityAndImplicitForms)
{
    // The reference point (5, 5) does not count against identity, but a flip alone does.
    EXPECT_TRUE(IsIdentityXform(MakeXform(0, 0, 0, ShortRect(0, 0, 1, 1), ShortPoint(5, 5))));
    EXPECT_FALSE(IsIdentityXform(MakeXform(0, 0, 1, ShortRect(0, 0, 1, 1), ShortPoint(5, 5))));
    // The rotation must match to the last thousandth of a degree: 270000 passes and 270001 does
    // not, nor does a skew of 1.
    EXPECT_TRUE(IsImplicitXformForm(MakeXform(270000, 0, 0, ShortRect(), ShortPoint())));
    EXPECT_FALSE(IsImplicitXformForm(MakeXform(270001, 0, 0, ShortRect(), ShortPoint())));
    EXPECT_FALSE(IsImplicitXformForm(MakeXform(270000, 1, 0, ShortRect(), ShortPoint())));
}

}   // namespace
