/*
 * Checks the geometry used to crop, resize and turn page objects, from single rounding helpers up
 * to whole handle drags. The first tests are pure arithmetic on rectangles, angles and matrices;
 * those built on TransformSegmentTest first build a publication, since they depend on its
 * pasteboard limit and its stored point lists. A typical drag test makes a segment with Shape,
 * drags a handle through Run, then reads back the bounds or the vertices. Shapes hold their
 * vertices by list id, so these tests also check which list a change rewrites, copies or leaves
 * behind.
 */
#include "tools/Invalidate.h"
#include "tools/TextWrap.h"
#include "tools/ToolCrop.h"
#include "tools/ToolHandles.h"
#include "tools/ToolPolygonPoints.h"
#include "tools/ToolTransform.h"
#include "tools/ToolTransformCodes.h"

#include "foundation/ItemTransform.h"
#include "foundation/Matrix.h"
#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "store/PubContext.h"
#include "store/tests/PubFixture.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// ---- Crop arithmetic ---------------------------------------------------------------------

TEST(CropRects, RoundingAndFractions)
{
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. Clamping is symmetric: the
    // low end stops at -32767, not at -32768, the lowest value the type holds.
    EXPECT_EQ(RoundToInt16Clamped(2.5), 3);
    EXPECT_EQ(RoundToInt16Clamped(-2.5), -3);
    EXPECT_EQ(RoundToInt16Clamped(40000.0), 32767);
    EXPECT_EQ(RoundToInt16Clamped(-40000.0), -32767);

    struct Case {
        double left, right;
        std::int16_t wantLeft, wantRight;
        std::uint8_t fracLeft, fracRight;
    };
    // Each edge splits into a whole part and a fraction in 256ths: 3.25 gives 3 and 0.25 x 256 =
    // 64. For -1.25 the floor is -2 and the remainder 0.75 gives 192. For 10.999 the fraction is
    // 255.7, which rounds to 256 and no longer fits a byte.
    const Case cases[] = {
        {1.5, 3.25, 1, 3, 128, 64},
        {10.999, 20.999, 11, 21, 0, 0},     // a fraction of 256 carries into the whole part
        {-1.25, 0.5, -2, 0, 192, 128},       // floor, so a negative edge keeps a 0..255 byte
    };
    for (const Case& c : cases) {
        ShortRect out{};
        std::uint8_t f[4]{};
        // The whole part of the bottom edge comes back as the return value, while its fraction
        // goes in the last byte: 7.5 gives 7 and 128. Bytes 0 and 2 belong to the left and right
        // edges.
        const std::int16_t bottom = DRectToShortRectFractions({c.left, 0.0, c.right, 7.5}, &out, f);
        EXPECT_EQ(out.left, c.wantLeft) << c.left;
        EXPECT_EQ(out.right, c.wantRight) << c.right;
        EXPECT_EQ(f[0], c.fracLeft) << c.left;
        EXPECT_EQ(f[2], c.fracRight) << c.right;
        EXPECT_EQ(bottom, 7);
        EXPECT_EQ(f[3], 128);
    }
}

TEST(CropRects, DegenerateFramesAreRefusedNotDivided)
{
    DRect out{1, 2, 3, 4};
    // The third rectangle runs from 5 to 5, so its width would be a zero divisor. The call has to
    // refuse before it writes anything, which the starting values 1, 2, 3, 4 make visible.
    EXPECT_EQ(MapDRectProportional({0, 0, 10, 10}, &out, {5, 0, 5, 10}, {0, 0, 100, 100}),
              kCropDegenerate);
    EXPECT_EQ(out.left, 1.0);   // untouched
    // The value -7 could not come from a real ratio here, so finding it afterwards proves the
    // refused call wrote nothing.
    std::int32_t w = -7, h = -7;
    EXPECT_EQ(SizeRatioTimesTen(ShortRect{0, 0, 0, 10}, ShortRect{0, 0, 50, 50}, &w, &h),
              kXformTooSmall);
    EXPECT_EQ(w, -7);
    // The result is the second size over the first, times ten, with the fraction dropped: 50 / 100
    // gives 5, and 50 / 200 gives 2.5, stored as 2.
    EXPECT_EQ(SizeRatioTimesTen(ShortRect{0, 0, 100, 200}, ShortRect{0, 0, 50, 50}, &w, &h),
              lc::kNoErr);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 2);
    const std::uint8_t none[4] = {0, 0, 0, 0};
    ShortRect crop{};
    std::uint8_t f[4]{};
    EXPECT_EQ(MapCropToFrame(LongRect{0, 0, 10, 10}, &crop, f, ShortRect{0, 0, 100, 100},
                             ShortRect{5, 5, 5, 50}, none, ShortRect{0, 0, 100, 100}, true),
              kCropDegenerate);
}

TEST(CropRects, AFrameGrownPastTheImageIsReported)
{
    const std::uint8_t none[4] = {0, 0, 0, 0};
    ShortRect crop{};
    std::uint8_t f[4]{};
    // Frame 0..100 shows image 0..50; the frame halved on the right shows 0..25.
    EXPECT_EQ(MapCropToFrame(LongRect{0, 0, 50, 100}, &crop, f, ShortRect{0, 0, 100, 100},
                             ShortRect{0, 0, 50, 50}, none, ShortRect{0, 0, 50, 50}, true),
              0);
    // Half the old frame width shows half the old crop: 50 x 50 / 100 = 25. The frame height stays
    // 100, so only the right edge of the crop is in play.
    EXPECT_EQ(crop.right, 25);
    // Grown to 300 it would need 150 of an image 50 wide.
    EXPECT_EQ(MapCropToFrame(LongRect{0, 0, 300, 100}, &crop, f, ShortRect{0, 0, 100, 100},
                             ShortRect{0, 0, 50, 50}, none, ShortRect{0, 0, 50, 50}, true),
              1);
}

// ---- Cursors -------------------------------------------------------------------------------

TEST(HandleCursors, FollowTheRotation)
{
    struct Case {
        std::int32_t rotation;
        std::int16_t flip, ref, want;
    };
    // Angles are in thousandths of a degree, so 90000 is a quarter turn. Negative angles wrap
    // round: -45000 is treated as 315000. The centre handle gives 0 even on a turned object, since
    // no edge direction applies to it.
    const Case cases[] = {
        {0, 0, kHandleTopLeft, 4},        {0, 0, kHandleTopRight, 2},
        {0, 0, kHandleTop, 0},            {90000, 0, kHandleTop, 1},
        {-45000, 0, kHandleTopLeft, 3},   // 315000: the third row
        {45000, 1, kHandleTopLeft, 3},    // flipped: handle 0 acts as 32
        {45000, 0, kHandleTopLeft, 1},    {200000, 0, kHandleLeft, 0},
        {100000, 0, kHandleCentre, 0},
    };
    for (const Case& c : cases) {
        SEGXFORM x{};
        x.rotation = c.rotation;
        x.flip = c.flip;
        EXPECT_EQ(HandleCursorForAngle(x, c.ref), c.want) << c.rotation << " " << c.ref;
    }
    SEGMENT box{};
    SetSegKind(&box, kSegKindBox);
    box.bounds = ShortRect{0, 0, 100, 50};
    ShortPoint h, o;
    std::int16_t cursor = 0;
    // With a null transform the box is taken as upright. The centre handle frees both axes and
    // gets the pointer, not a resize cursor.
    EXPECT_EQ(GetHandlePoints(&box, kHandleCentre, &h, &o, nullptr, &cursor), kAxisBoth);
    EXPECT_EQ(cursor, kCursorPointer);
    SEGXFORM turned{};
    turned.rotation = 90000;
    turned.baseRect = ShortRect{-50, -25, 50, 25};
    turned.refPoint = ShortPoint(1000, 1000);
    // The axis is given in the object's own frame and the cursor as seen on the page. After a
    // quarter turn the top handle still changes the height, yet the mouse has to move sideways to
    // do it.
    EXPECT_EQ(GetHandlePoints(&box, kHandleTop, &h, &o, &turned, &cursor), kAxisY);
    EXPECT_EQ(cursor, kResizeCursorHorizontal);
}

// ---- Transforms by handle -------------------------------------------------------------------

class TransformSegmentTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works on a publication
    // that was not built. The limit set here is what the refusal tests count against: 30000 units
    // to either side and 20000 up or down.
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        CurrentPubChange change;
        change->settings.pasteboardLimit = ShortRect{-30000, -20000, 30000, 20000};
    }

    // Makes a zeroed segment with no wrap and with -1 for both the wrap list and the transform,
    // meaning none. The stroke weight is stored for boxes and lines only; for other kinds the
    // argument has no effect.
    static SEGMENT Shape(std::uint8_t kind, ShortRect r, std::uint32_t weight = 64)
    {
        SEGMENT s{};
        SetSegKind(&s, kind);
        s.bounds = r;
        s.wrapMode = kWrapModeNone;
        s.wrapListId = -1;
        s.transformRef = -1;
        if (kind == kSegKindBox || kind == kSegKindLine)
            s.line.strokeWeight = weight;
        return s;
    }
    // Builds an upright transform: rotation, skew and flip stay zero, the base is the segment's
    // own rectangle and the reference point is its top left corner.
    static SEGXFORM XformOf(const SEGMENT& s)
    {
        SEGXFORM x{};
        x.baseRect = s.bounds;
        x.refPoint = ShortPoint(s.bounds.left, s.bounds.top);
        return x;
    }
    // Drags one handle by (dx, dy) from the current bounds. The starting rectangle is copied first
    // because the call changes the bounds of the segment it is measured against. The transform is
    // a local, so whatever the call writes to it is dropped; tests that need it call
    // TransformSegment themselves.
    static lc::ErrCode Run(SEGMENT* s, std::int16_t ref, std::int32_t dx, std::int32_t dy)
    {
        SEGXFORM x = XformOf(*s);
        const ShortRect start = s->bounds;
        return TransformSegment(ref, dx, dy, s, &x, &start, TransformOptions{});
    }

    PubFixture m_pub;
};

TEST_F(TransformSegmentTest, HandlesMoveTheirEdges)
{
    struct Case {
        const char* what;
        std::int16_t ref;
        std::int32_t dx, dy;
        ShortRect from, want;
    };
    // The centre handle resizes about the centre instead of moving the object. Width 10 plus 3 is
    // 13: the centre 5 less 13 / 2 = 6 gives left -1, and right is -1 + 13 = 12. Width 9 has its
    // whole-number centre at 4, so the new width 12 runs from -2 to 10. The odd unit therefore
    // falls on different sides.
    const Case cases[] = {
        {"top centre ignores dx", kHandleTop, 50, -30, {0, 0, 100, 100}, {0, -30, 100, 100}},
        {"bottom right", kHandleBottomRight, 20, 10, {0, 0, 100, 100}, {0, 0, 120, 110}},
        {"left side", kHandleLeft, -40, 99, {0, 0, 100, 100}, {-40, 0, 100, 100}},
        {"centre, even width", kHandleCentre, 3, 0, {0, 0, 10, 10}, {-1, 0, 12, 10}},
        {"centre, odd width", kHandleCentre, 3, 0, {0, 0, 9, 10}, {-2, 0, 10, 10}},
    };
    for (const Case& c : cases) {
        SEGMENT s = Shape(kSegKindBox, c.from);
        ASSERT_EQ(Run(&s, c.ref, c.dx, c.dy), lc::kNoErr) << c.what;
        EXPECT_EQ(s.bounds, c.want) << c.what;
    }
}

TEST_F(TransformSegmentTest, RefusalsLeaveTheGeometry)
{
    struct Case {
        const char* what;
        std::uint8_t kind;
        std::uint32_t weight;
        std::int16_t ref;
        std::int32_t dx, dy;
        ShortRect from;
        lc::ErrCode want;
    };
    // Each row just crosses one limit. 100 + 32668 is 32768, one more than 16 bits hold; 100 +
    // 30000 passes the pasteboard edge at 30000; 100 - 82 leaves 18 where 19 is the least at that
    // weight. The last text block becomes 30300 wide while its right edge, 20300, is still on the
    // pasteboard, so its size alone causes the refusal.
    const Case cases[] = {
        {"unknown handle", kSegKindBox, 64, 18, 10, 10, {0, 0, 100, 100}, kXformUnknownHandle},
        {"beyond 16 bits", kSegKindBox, 64, kHandleRight, 32668, 0, {0, 0, 100, 100},
         kXformOutOfRange},
        {"off the pasteboard", kSegKindBox, 64, kHandleRight, 30000, 0, {0, 0, 100, 100},
         kXformOutOfRange},
        {"weight 640 keeps 19", kSegKindBox, 640, kHandleRight, -82, 0, {0, 0, 100, 100},
         kXformTooSmall},
        {"inverted", kSegKindBox, 64, kHandleRight, -150, 0, {0, 0, 100, 100}, kXformTooSmall},
        {"text 239 wide", kSegKindText, 0, kHandleRight, -761, 0, {0, 0, 1000, 500},
         kXformTooSmall},
        {"text over 30240 wide", kSegKindText, 0, kHandleRight, 10300, 0, {-10000, 0, 10000, 500},
         kXformTooLarge},
    };
    for (const Case& c : cases) {
        SEGMENT s = Shape(c.kind, c.from, c.weight);
        EXPECT_EQ(Run(&s, c.ref, c.dx, c.dy), c.want) << c.what;
        EXPECT_EQ(s.bounds, c.from) << c.what;
    }
    // Weight 640: 19 units stand, and a text block may lose all its height.
    SEGMENT box = Shape(kSegKindBox, {0, 0, 100, 100}, 640);
    // One unit less than the refused drag of -82: 100 - 81 leaves exactly 19, the smallest width
    // accepted at weight 640.
    EXPECT_EQ(Run(&box, kHandleRight, -81, 0), lc::kNoErr);
    EXPECT_EQ(box.bounds.right, 19);
    SEGMENT text = Shape(kSegKindText, {0, 0, 1000, 500}, 0);
    EXPECT_EQ(Run(&text, kHandleBottom, 0, -500), lc::kNoErr);
    EXPECT_EQ(text.bounds.bottom, 0);
    // An object held in place answers 0 and keeps its geometry.
    SEGMENT held = Shape(kSegKindBox, {0, 0, 100, 100});
    // The return code cannot tell a held object from a moved one, so a caller has to compare the
    // bounds: the right edge stays at 100 instead of going to 150.
    held.flags |= kSegCounterpart;
    EXPECT_EQ(Run(&held, kHandleRight, 50, 0), lc::kNoErr);
    EXPECT_EQ(held.bounds.right, 100);
}

TEST_F(TransformSegmentTest, AStandoffKeepsItsDistanceFromThePasteboardEdge)
{
    SEGMENT s = Shape(kSegKindBox, {0, 0, 100, 100});
    s.wrapMode = kWrapModeRect;
    for (std::int16_t& v : s.wrapStandoffs)
        v = 100;
    const std::int32_t edge = 30000 - CurrentRedrawMargins().hx;
    // The new right edge plus the standoff of 100 may reach the limit but not pass it. This drag
    // gives 100 + (edge - 199) + 100 = edge + 1 and is refused; the next, one unit shorter, lands
    // on the edge. The refusal leaves the bounds alone, so both drags start from the same box.
    EXPECT_EQ(Run(&s, kHandleRight, edge - 100 - 100 + 1, 0), kXformOutOfRange);
    EXPECT_EQ(Run(&s, kHandleRight, edge - 100 - 100, 0), lc::kNoErr);
}

TEST_F(TransformSegmentTest, AReversedLineGrowsFromTheEndOnTheRight)
{
    SEGMENT line = Shape(kSegKindLine, {100, 0, 0, 0});
    line.line.start = ShortPoint(100, 0);
    line.line.end = ShortPoint(0, 0);
    // The bounds are emptied and set field by field because the four-value constructor puts edges
    // in order, which would lose the reversal. Here left is 100 and right stays 0, matching a line
    // that starts on the right.
    line.bounds = ShortRect{};
    line.bounds.left = 100;
    SEGXFORM x{};
    // The ratio of 1 to 2 doubles the line. The top right handle drags the end that lies on the
    // right, which is the start point, so 100 becomes 200 and the other end stays at 0.
    ASSERT_EQ(ResizeSegmentByRatio(kHandleTopRight, &line, &x, 1, 1, 2, 2), lc::kNoErr);
    EXPECT_EQ(line.line.start.h, 200);
    EXPECT_EQ(line.line.end.h, 0);
}

TEST_F(TransformSegmentTest, AFailedStretchLeavesNoCopiedList)
{
    // A wrap polygon well outside its box: stretching the box pushes it off the pasteboard.
    std::int16_t id = -1;
    HSTORELIST list = 0;
    ASSERT_EQ(NewPointList(m_pub.Store(), 1, &id, &list), lc::kNoErr);
    // The wrap outline reaches to 5000 while the box is 100 wide, so stretching the box moves the
    // outline much further than the box's own edge.
    const std::vector<ShortPoint> pts = {{-10, -10}, {5000, -10}, {5000, 110}, {-10, 110}};
    ASSERT_EQ(FSInsertBytes(list, -2, 4, 0, pts.data()), lc::kNoErr);
    ASSERT_EQ(CloseListHandle(&list), lc::kNoErr);
    SEGMENT s = Shape(kSegKindBox, {20000, 0, 20100, 100});
    s.wrapMode = kWrapModePolygon;
    s.wrapListId = id;
    // The ids a new list would take from here on: none of them may stay alive.
    std::int16_t probe = -1;
    // Making a list and deleting it again shows which id the store hands out next. The id is
    // copied to firstFree before the delete, which gets the address of probe and may change it.
    ASSERT_EQ(NewPointList(m_pub.Store(), 1, &probe, &list), lc::kNoErr);
    ASSERT_EQ(CloseListHandle(&list), lc::kNoErr);
    const std::int16_t firstFree = probe;
    ASSERT_EQ(DeleteListById(m_pub.Store(), &probe), lc::kNoErr);
    // The box itself would fit, as 20100 + 9000 = 29100 is inside 30000. Its width grows 91 times,
    // though, and that throws the outline off the pasteboard. The segment must then still name its
    // old list.
    EXPECT_EQ(Run(&s, kHandleRight, 9000, 0), kXformOutOfRange);
    EXPECT_EQ(s.wrapListId, id);
    // Opening has to fail for the next eight ids, which shows that the refused stretch left no
    // half-used copy. If one does open, its handle is closed so that the failure does not leave
    // the store with an open list.
    for (std::int16_t candidate = firstFree; candidate < firstFree + 8; ++candidate) {
        HSTORELIST leaked = 0;
        EXPECT_NE(FSOpenList(m_pub.Store(), candidate, 0, &leaked), lc::kNoErr) << candidate;
        if (leaked != 0) {
            ASSERT_EQ(CloseListHandle(&leaked), lc::kNoErr);
        }
    }
    // A stretch that fits names a scaled copy; the old list stays for the undo.
    SEGMENT ok = Shape(kSegKindBox, {0, 0, 100, 100});
    ok.wrapMode = kWrapModePolygon;
    ok.wrapListId = id;
    ASSERT_EQ(Run(&ok, kHandleRight, 100, 0), lc::kNoErr);
    EXPECT_NE(ok.wrapListId, id);
    ShortRect b{};
    ASSERT_EQ(GetWrapBoundaryBounds(&ok, true, 0, &b), lc::kNoErr);
    EXPECT_EQ(b.right, 10000);   // 5000 scaled by 2 about the fixed left edge
}

// A polygon given a new base rectangle (a frame fitted to its content) takes its vertices
// with it, mapped from the old rectangle; a list id naming no list is an error, not a crash.
TEST_F(TransformSegmentTest, APolygonsVerticesFollowItsNewBase)
{
    std::int16_t id = -1;
    HSTORELIST list = 0;
    ASSERT_EQ(NewPointList(m_pub.Store(), 1, &id, &list), lc::kNoErr);
    const std::vector<ShortPoint> pts = {{100, 100}, {300, 100}, {200, 300}};
    ASSERT_EQ(FSInsertBytes(list, -2, 3, 0, pts.data()), lc::kNoErr);
    ASSERT_EQ(CloseListHandle(&list), lc::kNoErr);
    SEGMENT s = Shape(kSegKindPolygon, {100, 100, 300, 300});
    s.polygon.pointListId = id;
    // The base goes from 200 x 200 to 400 x 100, so the axes scale separately. The vertex (200,
    // 300) maps to 1000 + 100 x 400 / 200 = 1200 across and 0 + 200 x 100 / 200 = 100 down.
    const ShortRect target{1000, 0, 1400, 100};
    ASSERT_EQ(ResizePolygonBase(&s, &target), lc::kNoErr);
    EXPECT_EQ(s.bounds, target);
    // Opening the same id shows that the vertices were rewritten in place. This differs from a
    // handle drag, which gives the shape a new list and keeps the old one.
    ASSERT_EQ(FSOpenList(m_pub.Store(), id, 0, &list), lc::kNoErr);
    std::vector<ShortPoint> got(3);
    ASSERT_EQ(FSReadBytes(list, 0, 3, got.data()), lc::kNoErr);
    ASSERT_EQ(CloseListHandle(&list), lc::kNoErr);
    EXPECT_EQ(got[0], ShortPoint(1000, 0));
    EXPECT_EQ(got[1], ShortPoint(1400, 0));
    EXPECT_EQ(got[2], ShortPoint(1200, 100));
    SEGMENT box = Shape(kSegKindBox, {0, 0, 10, 10});
    EXPECT_EQ(ResizePolygonBase(&box, &target), lc::kErrRefused);
    s.polygon.pointListId = 12345;
    EXPECT_NE(ResizePolygonBase(&s, &target), lc::kNoErr);
}

TEST_F(TransformSegmentTest, AnImageWithoutNaturalSizeConstrainsWithoutDividingByZero)
{
    ShortRect r{0, 0, 200, 100};
    // Zero for both natural sizes leaves no aspect ratio to work from. The width of 200 must
    // survive, and the height is only required not to turn upside down.
    EXPECT_EQ(ConstrainRectAspect(kSegKindImage, &r, kHandleBottomRight, 100, 100, 0.0, 0.0, 1,
                                  nullptr),
              0);
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_GE(r.bottom, r.top);
}

// ---- Matrices against cairo ------------------------------------------------------------------

cairo_matrix_t ToCairo(const DMATRIX& m)
{
    cairo_matrix_t c;
    // Cairo takes its values in the order xx, yx, xy, yy, x0, y0, so b pairs with yx and c with
    // xy. The comparisons further down rely on this pairing; swapping the two would transpose the
    // rotation.
    cairo_matrix_init(&c, m.a, m.b, m.c, m.d, m.tx, m.ty);
    return c;
}

TEST(TransformMatrices, ProductsAndInversesAgreeWithCairo)
{
    struct Case {
        std::int32_t rotation, skew;
        std::int16_t flip;
    };
    const Case cases[] = {{30000, 0, 0}, {-45000, 10000, 0}, {90000, 0, 1}, {123456, -20000, 1}};
    for (const Case& c : cases) {
        SEGXFORM x{};
        x.rotation = c.rotation;
        x.skew = c.skew;
        x.flip = c.flip;
        x.baseRect = ShortRect{-500, -200, 500, 200};
        x.refPoint = ShortPoint(3000, 4000);
        DMATRIX m;
        BuildSegDMatrix(x, m);
        FIXMATRIX f;
        BuildSegMatrix(x, f);
        DMATRIX inv;
        // This inverse starts from the fixed-point matrix, while cairo inverts the double one, so
        // the tolerances are wide. The offsets get 0.5 because coefficient errors are multiplied
        // by the reference point: an error of 0.0001 times 4000 is already 0.4.
        FixToDMatrixInverse(f, inv);
        cairo_matrix_t ci = ToCairo(m);
        // Cairo inverts in place, so ci is a separate copy and m stays usable for the product
        // below. The status is checked first because a singular matrix has no inverse to compare.
        ASSERT_EQ(cairo_matrix_invert(&ci), CAIRO_STATUS_SUCCESS);
        EXPECT_NEAR(inv.a, ci.xx, 1e-3) << c.rotation;
        EXPECT_NEAR(inv.b, ci.yx, 1e-3);
        EXPECT_NEAR(inv.c, ci.xy, 1e-3);
        EXPECT_NEAR(inv.d, ci.yy, 1e-3);
        EXPECT_NEAR(inv.tx, ci.x0, 0.5);
        EXPECT_NEAR(inv.ty, ci.y0, 0.5);

        DMATRIX other;
        // The matrix has no values until it is set to identity, so this comes before the scale and
        // the shift. Both libraries get the same finished matrix, so the comparison tests only the
        // product.
        InitDMatrix(other);
        ScaleDMatrix(2.0, 0.5, other);
        TranslateDMatrix(-100, 40, other);
        DMATRIX product;
        ConcatDMatrix(m, other, product);   // m first, then other
        cairo_matrix_t cm = ToCairo(m), co = ToCairo(other), cp;
        // Cairo also applies its first operand first, so the operand order matches. Both sides
        // work in doubles, which allows far tighter tolerances than the inverse does.
        cairo_matrix_multiply(&cp, &cm, &co);
        EXPECT_NEAR(product.a, cp.xx, 1e-9);
        EXPECT_NEAR(product.b, cp.yx, 1e-9);
        EXPECT_NEAR(product.c, cp.xy, 1e-9);
        EXPECT_NEAR(product.d, cp.yy, 1e-9);
        EXPECT_NEAR(product.tx, cp.x0, 1e-6);
        EXPECT_NEAR(product.ty, cp.y0, 1e-6);
    }
}

}  // namespace

namespace {

// Reads a whole list by id through a handle of its own, which it closes again. The checks are the
// non-fatal kind because fatal ones need a function returning void; a list that cannot be opened
// therefore records a failure and yields no points.
std::vector<ShortPoint> PointsOf(HSTORE store, std::int16_t id)
{
    HSTORELIST list = 0;
    std::vector<ShortPoint> out;
    EXPECT_EQ(FSOpenList(store, id, 0, &list), lc::kNoErr);
    if (list == 0)
        return out;
    EXPECT_EQ(ReadPointList(list, &out), lc::kNoErr);
    EXPECT_EQ(CloseListHandle(&list), lc::kNoErr);
    return out;
}

// Starts with the edges inside out, so the first point sets all four. With no points the rectangle
// stays inverted, with left 32767 and right -32767, which fails any sensible bounds check.
ShortRect BoundsOfPoints(const std::vector<ShortPoint>& pts)
{
    ShortRect r;   // the constructor would order the starting edges
    r.left = r.top = 32767;
    r.right = r.bottom = -32767;
    for (const ShortPoint& p : pts) {
        r.left = std::min(r.left, p.h);
        r.top = std::min(r.top, p.v);
        r.right = std::max(r.right, p.h);
        r.bottom = std::max(r.bottom, p.v);
    }
    return r;
}

}  // namespace

// Regular polygons and stars are generated on the circle and fill their rectangle; resizing
// one by a handle generates it again (the same points as a new one of that size), and the
// list the old size used stays for the undo.
TEST_F(TransformSegmentTest, RegularPolygonsAreGeneratedNotScaled)
{
    struct Case {
        std::uint8_t sides, inset;
        std::size_t count;
    };
    // The side count is held to 3..100, so 2 gives a triangle and 200 gives 100 vertices. A
    // non-zero inset makes a star with an inner vertex between each pair of outer ones, so 5 sides
    // give 10 points.
    for (const Case c : {Case{3, 0, 3}, Case{5, 0, 5}, Case{5, 50, 10}, Case{2, 0, 3},
                         Case{200, 0, 100}, Case{4, 250, 8}}) {
        SCOPED_TRACE(testing::Message() << int(c.sides) << "/" << int(c.inset));
        SEGMENT s = Shape(kSegKindPolygon, {1000, 1000, 3000, 2000});
        s.polygon.pointListId = -1;
        s.polygon.outline64 = c.sides;
        s.polygon.outline65 = c.inset;
        ASSERT_EQ(RegeneratePolygonPoints(m_pub.Store(), &s, s.bounds, false), lc::kNoErr);
        const std::vector<ShortPoint> pts = PointsOf(m_pub.Store(), s.polygon.pointListId);
        EXPECT_EQ(pts.size(), c.count);
        const ShortRect b = BoundsOfPoints(pts);
        // Vertices are whole units, so rounding may leave an extreme one unit away from the
        // rectangle's edge.
        EXPECT_NEAR(b.left, 1000, 1);
        EXPECT_NEAR(b.right, 3000, 1);
        EXPECT_NEAR(b.top, 1000, 1);
        EXPECT_NEAR(b.bottom, 2000, 1);
        EXPECT_GT(s.polygon.reserved48, 0);
        EXPECT_GT(s.polygon.reserved52, 0);
    }
    // A square stretched to twice its width by its bottom-right handle.
    SEGMENT tri = Shape(kSegKindPolygon, {0, 0, 2000, 2000});
    tri.polygon.pointListId = -1;
    tri.polygon.outline64 = 4;
    ASSERT_EQ(RegeneratePolygonPoints(m_pub.Store(), &tri, tri.bounds, false), lc::kNoErr);
    // The id is kept from before the drag, because afterwards the segment names a different list
    // and the old one could not be found through it.
    const std::int16_t before = tri.polygon.pointListId;
    SEGXFORM x = XformOf(tri);
    const ShortRect start = tri.bounds;
    ASSERT_EQ(TransformSegment(kHandleBottomRight, 2000, 0, &tri, &x, &start, TransformOptions{}),
              lc::kNoErr);
    EXPECT_NE(tri.polygon.pointListId, before);
    SEGMENT fresh = Shape(kSegKindPolygon, {0, 0, 4000, 2000});
    fresh.polygon.pointListId = -1;
    fresh.polygon.outline64 = 4;
    ASSERT_EQ(RegeneratePolygonPoints(m_pub.Store(), &fresh, fresh.bounds, false), lc::kNoErr);
    const std::vector<ShortPoint> resized = PointsOf(m_pub.Store(), tri.polygon.pointListId);
    const std::vector<ShortPoint> made = PointsOf(m_pub.Store(), fresh.polygon.pointListId);
    // The sizes must match before the loop, which indexes both lists by the length of one. The
    // points are then compared exactly: scaling already rounded vertices could be a unit off,
    // while generating them again from the same rectangle gives equal results.
    ASSERT_EQ(resized.size(), made.size());
    for (std::size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(resized[i], made[i]) << i;
    EXPECT_EQ(PointsOf(m_pub.Store(), before).size(), 4u) << "the old list stays for the undo";
}

TEST_F(TransformSegmentTest, ScalingAPointListRefusesPointsOffThePasteboard)
{
    std::int16_t id = -1;
    HSTORELIST src = 0;
    ASSERT_EQ(NewPointList(m_pub.Store(), 1, &id, &src), lc::kNoErr);
    const std::vector<ShortPoint> pts = {{0, 0}, {100, 50}, {-100, 50}};
    ASSERT_EQ(FSInsertBytes(src, -2, 3, 0, pts.data()), lc::kNoErr);
    // Points are scaled by new over old size and then shifted. The width factor is 300 / 100 = 3
    // and the height factor 1, so (100, 50) becomes (310, 70) and (-100, 50) becomes (-290, 70).
    ScaleRecord scale{};
    scale.list = src;
    scale.dx = 10;
    scale.dy = 20;
    scale.oldWidth = 100;
    scale.newWidth = 300;
    scale.oldHeight = 50;
    scale.newHeight = 50;
    HSTORELIST out = 0;
    std::int16_t outId = -1;
    bool ok = false;
    ASSERT_EQ(ScalePointList(&scale, nullptr, &out, &outId, &ok), lc::kNoErr);
    ASSERT_TRUE(ok);
    std::vector<ShortPoint> got;
    ASSERT_EQ(ReadPointList(out, &got), lc::kNoErr);
    EXPECT_EQ(got, (std::vector<ShortPoint>{{10, 20}, {310, 70}, {-290, 70}}));
    // The result handle belongs to the caller and has to be closed here, since the next call
    // writes to the same variable.
    ASSERT_EQ(CloseListHandle(&out), lc::kNoErr);
    // Through a matrix that throws the points past the pasteboard: no list is left.
    DMATRIX far{};
    InitDMatrix(far);
    far.tx = 29990;
    // A point off the pasteboard is not an error code: the call succeeds and reports the refusal
    // through ok, so callers need to check both. The shift of 29990 leaves only 10 units before
    // the edge at 30000, and one point lies 100 units to the right even before scaling.
    ASSERT_EQ(ScalePointList(&scale, &far, &out, &outId, &ok), lc::kNoErr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(outId, -1);
    EXPECT_EQ(out, HSTORELIST{0});
    ASSERT_EQ(CloseListHandle(&src), lc::kNoErr);
}

// Images sized in whole printer dots: at 300 dpi an image 300 pixels wide covers 1440 units
// per 300 pixels, so widths come in steps of 1440 x crop / 300.
TEST_F(TransformSegmentTest, PrinterFitSizesInWholeDots)
{
    // crop 300 x 150 pixels at 300 dpi: one count is 1440 x 720 units.
    const ShortRect old{0, 0, 1440, 720};
    ShortRect n{0, 0, 3000, 700};
    ShortPoint at{};
    // Each side goes to a whole count: 3000 / 1440 is about 2.08, giving 2 x 1440 = 2880, and 700
    // / 720 is just under 1, giving 720. The return value 1 tells of a changed size, and the last
    // argument receives the fitted position of the dragged corner.
    EXPECT_EQ(FitRectToPrinterResolution(old, &n, kHandleBottomRight, 300, 150, 300, 300, false,
                                         0, &at),
              1);
    EXPECT_EQ(n, (ShortRect{0, 0, 2880, 720}));
    EXPECT_EQ(at, ShortPoint(2880, 720));
    // With Shift both counts follow the smaller.
    n = ShortRect{0, 0, 4400, 1500};
    // Alone, the sides would take 4400 / 1440, about 3, and 1500 / 720, about 2; the smaller count
    // 2 then sets both. The corner output may be null when it is not wanted.
    FitRectToPrinterResolution(old, &n, kHandleBottomRight, 300, 150, 300, 300, true, 0, nullptr);
    EXPECT_EQ(n, (ShortRect{0, 0, 2880, 1440}));
    // A resolution of 0 counts as 300 dpi; the same size answers 0.
    n = old;
    EXPECT_EQ(FitRectToPrinterResolution(old, &n, kHandleBottomRight, 300, 150, 0, 0, false, 0,
                                         nullptr),
              0);
    EXPECT_EQ(n, old);
}

// An in-line polygon takes its vertices' bounds as its base rectangle. Turned (or asked to
// re-centre) with a transform record, its vertices and base rectangle are first centred on
// (0, 0) in the stored list, and its reference point becomes the centred base corner through
// the transform; untransformed and not asked, the vertices stay where they are.
TEST_F(TransformSegmentTest, AnInlinePolygonIsCentredOnItsOrigin)
{
    struct Case {
        const char* what;
        std::int32_t rotation;
        bool recentre;
        bool record;
        bool centred;
    };
    const Case cases[] = {
        {"untransformed", 0, false, true, false},
        {"turned without a transform record", 90000, false, false, false},
        {"turned", 90000, false, true, true},
        {"turned by 30 degrees", 30000, false, true, true},
        {"untransformed, re-centred", 0, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::int16_t id = -1;
        HSTORELIST list = 0;
        ASSERT_EQ(NewPointList(m_pub.Store(), 1, &id, &list), lc::kNoErr);
        const std::vector<ShortPoint> pts = {{100, 100}, {300, 100}, {200, 300}};
        ASSERT_EQ(FSInsertBytes(list, -2, 3, 0, pts.data()), lc::kNoErr);
        ASSERT_EQ(CloseListHandle(&list), lc::kNoErr);
        SEGMENT s = Shape(kSegKindPolygon, {1000, 1000, 1200, 1200});
        s.flags |= kSegNoFraming;
        s.polygon.pointListId = id;
        s.polygon.outlineSelector = 1;   // the vertex list is the shape
        // The segment only names a transform record by number here; the values used are those in
        // x, passed directly. With -1 the turned polygon keeps its vertices in place, whatever
        // rotation x holds.
        s.transformRef = c.record ? 7 : -1;
        SEGXFORM x{};
        x.rotation = c.rotation;
        x.baseRect = ShortRect{0, 0, 50, 50};   // not the vertices' bounds
        x.refPoint = ShortPoint(1000, 1000);
        DMATRIX given;
        // The matrix is built before the call because the call replaces the base rectangle and the
        // reference point in x. The expected corner has to go through the transform as it was
        // given.
        BuildSegDMatrix(x, given);
        const ShortRect start = s.bounds;
        TransformOptions options;
        options.recentre = c.recentre;
        // The drag distance is zero, so changes to the vertices come from the centring step and
        // not from resizing.
        ASSERT_EQ(TransformSegment(kHandleBottomRight, 0, 0, &s, &x, &start, options), lc::kNoErr);
        const std::vector<ShortPoint> stored = PointsOf(m_pub.Store(), id);
        if (!c.centred) {
            EXPECT_EQ(x.baseRect, (ShortRect{100, 100, 300, 300}));
            EXPECT_EQ(stored, pts) << "the vertices stay";
            continue;
        }
        EXPECT_EQ(x.baseRect, (ShortRect{-100, -100, 100, 100}));
        // The vertices span 100..300 both ways, so their centre (200, 200) is taken from each:
        // (200, 300) becomes (0, 100). They are read back under the original id, so centring
        // rewrites that list and makes no copy.
        EXPECT_EQ(stored, (std::vector<ShortPoint>{{-100, -100}, {100, -100}, {0, 100}}));
        // Untransformed, the object's bounds are its base rectangle, whose corner is the
        // reference point.
        ShortPoint corner(-100, -100);
        if (c.rotation != 0) {
            ASSERT_TRUE(XformPointD(corner, given));
        }
        // The reference point is stored in whole units while the turned corner is worked out
        // through a matrix, so a turn such as 30 degrees may differ by one unit of rounding.
        EXPECT_NEAR(x.refPoint.h, corner.h, 1);
        EXPECT_NEAR(x.refPoint.v, corner.v, 1);
    }
}
