/*
 * Draws boxes, ellipses, polygons and lines through the engine and probes single pixels for their
 * colours, then checks the numbers behind the drawing: line orientation, corner radii, polygon
 * vertices, outline points and path walks. The drawing tests share the canvas, output switch and
 * engine session of EngineCanvasTest, so a case needs Clear() first or it would see the ink of the
 * case before it. Segments are placed in pixels, while their bounds and outline points are in
 * tenths of a pixel and weights in 1/64 of such a unit. The last fixture adds a publication store
 * for shapes whose transform or points live in lists.
 */
#include "view/EngineShapes.h"
#include "view/LineStyles.h"
#include "view/tests/ShapeTestSupport.h"

#include "foundation/ItemTransform.h"
#include "store/PointLists.h"
#include "store/SegXformStore.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using namespace shapetest;

// Collects the segments a builder adds.
class Collector final : public GPathTarget {
public:
    lc::ErrCode AddSegment(const GSegment& s) override
    {
        open.push_back(s);
        return lc::kNoErr;
    }
    lc::ErrCode CloseContour() override
    {
        // Closing with nothing open leaves no trace, so every entry of closed has at least one
        // segment.
        if (!open.empty())
            closed.push_back(open);
        open.clear();
        return lc::kNoErr;
    }
    std::vector<std::vector<GSegment>> closed;
    // Segments added since the last CloseContour; anything left here at the end means the builder
    // did not close its contour.
    std::vector<GSegment> open;
};

class EngineShapesTest : public EngineCanvasTest {};

// The kinds drawn on the pixel box (20, 20)-(120, 100) with a red fill and a 3-pixel blue
// stroke: the fill inside, the stroke on the edge, nothing outside; the corner probe tells the
// square corner from the rounded, elliptic and star outlines.
TEST_F(EngineShapesTest, EachKindFillsInsideStrokesItsEdgeAndLeavesTheRest)
{
    struct Case {
        const char* name;
        SEGMENT seg;
        COLORREF corner;  // at (23, 23)
    };
    SEGMENT rounded = Shape(kSegKindBox, 20, 20, 120, 100, WeightPx(3), kFillSolid);
    rounded.box.corner = 5;  // 450 units = 45 pixels
    // The star must stay last: the two probes after the loop read the canvas as the last case
    // leaves it.
    const Case cases[] = {
        {"box", Shape(kSegKindBox, 20, 20, 120, 100, WeightPx(3), kFillSolid), kRed},
        {"rounded box", rounded, kWhite},
        {"ellipse", Shape(kSegKindEllipse, 20, 20, 120, 100, WeightPx(3), kFillSolid), kWhite},
        {"square polygon", Polygon(20, 20, 120, 100, 4, 0, WeightPx(3), kFillSolid), kRed},
        {"star polygon", Polygon(20, 20, 120, 100, 5, 50, WeightPx(3), kFillSolid), kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        // The draw calls take a pointer to a segment they may write to, so each case is drawn from
        // a copy of its const entry.
        SEGMENT seg = c.seg;
        const std::uint16_t result = GetSegKind(seg) == kSegKindPolygon
                                         ? DrawPolygonSegment(&seg, nullptr)
                                         : DrawBoxOrEllipse(&seg, nullptr);
        ASSERT_EQ(result, 0);
        EXPECT_EQ(At(70, 60), kRed);
        EXPECT_EQ(At(70, 20), kBlue);     // the top edge's middle (a star's tip too)
        EXPECT_EQ(At(70, 16), kWhite);
        EXPECT_EQ(At(125, 60), kWhite);
        EXPECT_EQ(At(70, 105), kWhite);
        EXPECT_EQ(At(23, 23), c.corner);
        // A five-pointed star with a tip straight up has its side tips above mid-height, so its
        // outline does not pass through (20, 60) and the left-edge probes apply only to the other
        // shapes.
        if (GetSegKind(seg) != kSegKindPolygon || seg.polygon.outline65 == 0) {
            EXPECT_EQ(At(20, 60), kBlue);  // the left edge's middle
            EXPECT_EQ(At(16, 60), kWhite);
        }
    }
    // The star: red along its top arm, white in the notch beside it.
    EXPECT_EQ(At(70, 35), kRed);
    EXPECT_EQ(At(39, 37), kWhite);
}

TEST_F(EngineShapesTest, FillKindsPaintNothingPaperColourOrInvertedPatterns)
{
    struct Case {
        std::uint8_t fill;
        COLORREF at40x40, at41x41, at40x41, at41x40;
    };
    // The four probes tell rows from columns. 40 % 8 = 0 lies on a pattern line and 41 % 8 = 1
    // between two, so fill 9 is red at both points with y = 40 and fill 10 at both with x = 40.
    // Counted from the box edge at 20 the answer is the same, since 20 % 8 = 4 is a line too, so
    // the probes do not fix the pattern's origin.
    const Case cases[] = {
        {kFillNone, kWhite, kWhite, kWhite, kWhite},
        {kFillPaper, kPaper, kPaper, kPaper, kPaper},
        {kFillSolid, kRed, kRed, kRed, kRed},
        {9, kRed, kPaper, kPaper, kRed},   // horizontal lines: rows 0 and 4 of each 8
        {10, kRed, kPaper, kRed, kPaper},  // vertical lines: columns 0 and 4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fill));
        Clear();
        // Weight 0 leaves out the stroke, so every colour inside the box comes from the fill
        // alone.
        SEGMENT seg = Shape(kSegKindBox, 20, 20, 120, 100, 0, c.fill);
        ASSERT_EQ(DrawBoxOrEllipse(&seg, nullptr), 0);
        EXPECT_EQ(At(40, 40), c.at40x40);
        EXPECT_EQ(At(41, 41), c.at41x41);
        EXPECT_EQ(At(40, 41), c.at40x41);
        EXPECT_EQ(At(41, 40), c.at41x40);
        EXPECT_EQ(At(10, 10), kWhite);
    }
}

TEST_F(EngineShapesTest, ColourOffTheOutputLeavesOutItsPart)
{
    struct Case {
        bool stroke, fill;
        COLORREF inside, edge;
    };
    for (const Case& c : {Case{true, true, kRed, kBlue}, Case{false, true, kRed, kWhite},
                          Case{true, false, kWhite, kBlue}, Case{false, false, kWhite, kWhite}}) {
        SCOPED_TRACE(testing::Message() << c.stroke << c.fill);
        Clear();
        Output() = OutputSwitch{c.stroke, c.fill};
        SEGMENT seg = Shape(kSegKindEllipse, 20, 20, 120, 100, WeightPx(3), kFillSolid);
        const SEGMENT before = seg;
        EXPECT_EQ(DrawBoxOrEllipse(&seg, nullptr), 0);
        EXPECT_EQ(std::memcmp(&seg, &before, sizeof seg), 0);  // the object is not touched
        EXPECT_EQ(At(70, 60), c.inside);
        // A 3-pixel stroke centred on the edge at x = 20 covers about 18.5 to 21.5, so x = 19 has
        // stroke but no fill and goes white as soon as the stroke is off.
        EXPECT_EQ(At(19, 60), c.edge);  // the stroke outside the fill
    }
    Clear();
    // A line is all stroke: with the stroke off and the fill on it leaves no ink, yet the call
    // still answers 0 because leaving a part out is not a failure.
    Output() = OutputSwitch{false, true};
    SEGMENT line = Line(10, 80, 190, 80, WeightPx(3), kLineStyleSolid);
    EXPECT_EQ(DrawLineSegment(&line, nullptr), 0);
    EXPECT_EQ(At(100, 80), kWhite);
}

// Along row 80 of a horizontal line: solid all ink, dashed ink and gaps, the gaps in paper
// with the gap-paint option.
TEST_F(EngineShapesTest, DashedLinesAlternateAndGapPaintFillsTheGaps)
{
    struct Case {
        std::uint8_t style;
        std::uint16_t flags2;
        bool white, paper;
    };
    for (const Case& c : {Case{kLineStyleSolid, 0, false, false},
                          Case{kLineStyleDashed, 0, true, false},
                          Case{kLineStyleDotted, 0, true, false},
                          Case{kLineStyleDashed, 0x0002, false, true}}) {
        SCOPED_TRACE(static_cast<int>(c.style));
        Clear();
        SEGMENT seg = Line(10, 80, 190, 80, WeightPx(4), c.style);
        seg.flags2 = c.flags2;
        ASSERT_EQ(DrawLineSegment(&seg, nullptr), 0);
        // One row of 188 - 12 = 176 pixels, starting and ending 2 pixels inside the line so that
        // its ends do not count.
        const int ink = Count(kBlue, 12, 80, 188, 81);
        EXPECT_GT(ink, 20);
        // The comparison works both ways: a style with gaps must show more than 20 such pixels and
        // one without must not. The limit is loose so that the exact dash lengths stay free.
        EXPECT_EQ(Count(kWhite, 12, 80, 188, 81) > 20, c.white);
        EXPECT_EQ(Count(kPaper, 12, 80, 188, 81) > 20, c.paper);
        EXPECT_EQ(At(100, 70), kWhite);
    }
}

// Across a horizontal line at y = 80: the strokes of compound styles and their gaps; a line
// drawn right to left (or flipped) lays the parts the other way round.
TEST_F(EngineShapesTest, CompoundLinesShowTheirStrokesOnTheDrawingSide)
{
    struct Case {
        const char* name;
        std::uint8_t style;
        int weight;
        bool leftward, flipped;
        std::vector<std::pair<int, COLORREF>> column;  // (y, colour) at x = 100
    };
    // The stroke is centred on y = 80, so weight 10 covers 75 to 85 and weight 12 covers 74 to 86.
    // For thick-thin drawn rightward, 76 and 78 hit the thick part, 82 the gap and 84 the thin
    // part. Drawn leftward the column is mirrored about 80, the same as thin-thick drawn
    // rightward.
    const Case cases[] = {
        {"double", kLineStyleDouble, 8, false, false,
         {{77, kBlue}, {80, kWhite}, {83, kBlue}, {73, kWhite}, {86, kWhite}}},
        {"thick-thin", kLineStyleThickThin, 10, false, false,
         {{76, kBlue}, {78, kBlue}, {82, kWhite}, {84, kBlue}}},
        {"thick-thin leftward", kLineStyleThickThin, 10, true, false,
         {{76, kBlue}, {78, kWhite}, {82, kBlue}, {84, kBlue}}},
        {"thick-thin leftward flipped", kLineStyleThickThin, 10, true, true,
         {{76, kBlue}, {78, kBlue}, {82, kWhite}, {84, kBlue}}},
        {"thin-thick", kLineStyleThinThick, 10, false, false,
         {{76, kBlue}, {78, kWhite}, {82, kBlue}, {84, kBlue}}},
        {"triple", kLineStyleTriple, 12, false, false,
         {{75, kBlue}, {77, kWhite}, {80, kBlue}, {83, kWhite}, {85, kBlue}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        SEGMENT seg = c.leftward ? Line(190, 80, 10, 80, WeightPx(c.weight), c.style)
                                 : Line(10, 80, 190, 80, WeightPx(c.weight), c.style);
        // The first flip byte swaps the sides of a horizontal line once more, so leftward and
        // flipped together give the rightward picture again.
        seg.line.reserved38[0] = c.flipped ? 1 : 0;
        ASSERT_EQ(DrawLineSegment(&seg, nullptr), 0);
        for (const auto& [y, color] : c.column)
            EXPECT_EQ(At(100, y), color) << "y " << y;
    }
}

TEST(LineOrientation, CodesFollowDirectionAndFlip)
{
    struct Case {
        int x0, y0, x1, y1;
        std::uint8_t flipH, flipV;
        // 0 for a slanted line, 2 for one drawn rightward or upward, 1 for one drawn leftward or
        // downward (y grows downward).
        std::int32_t code;
    };
    // A flip swaps 1 and 2 only along the line's own axis: flipV turns the downward line's 1 into
    // 2, while flipH in the last case leaves it at 1.
    for (const Case& c : {Case{0, 0, 10, 10, 0, 0, 0}, Case{0, 5, 10, 5, 0, 0, 2},
                          Case{10, 5, 0, 5, 0, 0, 1}, Case{0, 5, 10, 5, 1, 0, 1},
                          Case{10, 5, 0, 5, 1, 0, 2}, Case{5, 10, 5, 0, 0, 0, 2},
                          Case{5, 0, 5, 10, 0, 0, 1}, Case{5, 0, 5, 10, 0, 1, 2},
                          Case{5, 0, 5, 10, 1, 0, 1}}) {
        SEGMENT seg = Line(c.x0, c.y0, c.x1, c.y1, 64, 0);
        seg.line.reserved38[0] = c.flipH;
        seg.line.reserved38[1] = c.flipV;
        EXPECT_EQ(LineOrientation(&seg), c.code)
            << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1 << " flips "
            << int{c.flipH} << int{c.flipV};
    }
}

TEST(CornerRadius, NinetyUnitsAnIndexUntilTheStrokeIsHeavy)
{
    struct Case {
        std::uint8_t index;
        std::uint32_t weight;
        std::int32_t radius;
    };
    // Index 0 and index 6 give no radius, and a heavy stroke does not change that for index 0.
    // Above the limit the radius follows the stroke: weight 15360 is 240 units, a quarter of it is
    // 60, and 60 x (3 + 1) = 240 makes index 1 equal to the stroke width. At weight 32768, or 512
    // units, index 5 gives 1024, twice the width.
    for (const Case& c : {Case{0, 640, 0}, Case{1, 640, 90}, Case{5, 640, 450}, Case{6, 640, 0},
                          Case{1, 15359, 90},      // x 64 = 982976, not above 983000
                          Case{1, 15360, 240},     // 983040 / 16384 = 60, x (3 + 1)
                          Case{5, 32768, 1024},    // 2097152 / 16384 = 128, x 8
                          Case{0, 32768, 0}})
        EXPECT_EQ(CornerRadius(c.index, c.weight), c.radius)
            << int{c.index} << " " << c.weight;
}

TEST(RegularPolygon, VerticesAndStarPointsLieWhereTheAnglesSay)
{
    constexpr double r = 1000.0;
    const double pi = std::numbers::pi;
    struct Case {
        std::int32_t sides;
        double inset;
        std::size_t count;
    };
    // Fewer than three sides give no vertices. An inset strictly between 0 and 1 adds one inner
    // point per side, while both ends of that range, 0.0 and 1.0, give the plain polygon with one
    // vertex per side.
    for (const Case& c : {Case{2, 0, 0}, Case{3, 0, 3}, Case{4, 0, 4}, Case{5, 0.5, 10},
                          Case{8, 0.25, 16}, Case{6, 1.0, 6}, Case{6, 0.0, 6}}) {
        SCOPED_TRACE(testing::Message() << c.sides << " sides, inset " << c.inset);
        const std::vector<PolygonVertex> v = RegularPolygonVertices(c.sides, r, c.inset);
        ASSERT_EQ(v.size(), c.count);
        const bool star = c.count == static_cast<std::size_t>(2 * c.sides);
        for (std::size_t k = 0; k < v.size(); ++k) {
            const double radius = std::hypot(v[k].x, v[k].y);
            // Odd entries are the inner points. r cos(pi / sides) is the distance to the middle of
            // a side, and the inset pulls the point in from there: for 5 sides and 0.5 it is 1000
            // x 0.809 x 0.5, about 404.5.
            if (star && k % 2 == 1)
                EXPECT_NEAR(radius, r * std::cos(pi / c.sides) * (1 - c.inset), 1e-6);
            else
                EXPECT_NEAR(radius, r, 1e-6);
        }
    }
    // A triangle stands on its base: a vertex straight up (y down), the base below.
    const auto tri = RegularPolygonVertices(3, r, 0);
    EXPECT_NEAR(tri[1].x, 0, 1e-9);
    EXPECT_NEAR(tri[1].y, -r, 1e-9);
    EXPECT_NEAR(tri[0].y, tri[2].y, 1e-9);
    EXPECT_GT(tri[0].y, 0);
    // A square is upright; the star's inner points sit midway in angle between its tips.
    const auto square = RegularPolygonVertices(4, r, 0);
    EXPECT_NEAR(std::fabs(square[0].x), std::fabs(square[0].y), 1e-9);
    const auto star = RegularPolygonVertices(5, r, 0.5);
    const double tip0 = std::atan2(star[0].y, star[0].x);
    const double inner = std::atan2(star[1].y, star[1].x);
    const double tip1 = std::atan2(star[2].y, star[2].x);
    // atan2 jumps by 2 pi at the negative x axis; remainder folds the difference back so that the
    // step holds wherever the star starts. Both steps are positive, so with y down the vertices
    // run clockwise on the screen.
    EXPECT_NEAR(std::remainder(inner - tip0, 2 * pi), pi / 5, 1e-9);
    EXPECT_NEAR(std::remainder(tip1 - inner, 2 * pi), pi / 5, 1e-9);

    Collector path;
    ASSERT_EQ(BuildRegularPolygon(&path, 5, r, 0.5), lc::kNoErr);
    ASSERT_EQ(path.closed.size(), 1u);
    const auto& contour = path.closed[0];
    ASSERT_EQ(contour.size(), 10u);
    for (std::size_t k = 0; k < contour.size(); ++k) {
        const GSegment& s = contour[k];
        // The index wraps, so the last segment must end exactly where the first one starts.
        const GSegment& next = contour[(k + 1) % contour.size()];
        EXPECT_EQ(s.kind, kGSegLine);
        EXPECT_EQ(s.p2.x, next.p0.x);
        EXPECT_EQ(s.p2.y, next.p0.y);
    }
    Collector none;
    // Two sides are not an error: the builder succeeds and adds nothing. Only a missing target is
    // refused.
    EXPECT_EQ(BuildRegularPolygon(&none, 2, r, 0), lc::kNoErr);
    EXPECT_TRUE(none.closed.empty() && none.open.empty());
    EXPECT_EQ(BuildRegularPolygon(nullptr, 5, r, 0), lc::kErrRefused);
}

TEST(StarOutlineFlag, ProductOrOneOfTheSteps)
{
    struct Case {
        std::int32_t sides, inset, weight, size;
        bool flag;
    };
    // The product alone sets the flag above 400. Below that, sides and inset must both reach a
    // step: 5 x 40 and 20 x 10 are both 200, but only the second can be flagged. Weight limits are
    // exclusive (5760 x 64 is not enough, 5761 x 64 is), size limits inclusive (720 is enough, 719
    // is not).
    for (const Case& c : {Case{5, 80, 0, 0, false},    // 400 is not above 400
                          Case{5, 81, 0, 0, true},
                          Case{6, 40, 5761 * 64, 0, true}, Case{6, 40, 5760 * 64, 0, false},
                          Case{6, 40, 0, 1800, true}, Case{5, 40, 0, 1800, false},
                          Case{6, 39, 0, 1800, false}, Case{8, 30, 0, 1440, true},
                          Case{10, 20, 2881 * 64, 0, true}, Case{20, 10, 0, 720, true},
                          Case{20, 10, 0, 719, false}, Case{30, 5, 0, 360, true},
                          Case{30, 5, 1440 * 64, 0, false}}) {
        EXPECT_EQ(StarOutlineFlag(c.sides, c.inset, c.weight, c.size), c.flag)
            << c.sides << " " << c.inset << " " << c.weight << " " << c.size;
    }
}

TEST_F(EngineShapesTest, OutlinePointsOfBoxesEllipsesAndPolygons)
{
    ShortPoint points[kMaxOutlinePoints + 8];
    std::int32_t count = -1;

    // A box: its corners; inset by its weight (20 units).
    SEGMENT box = Shape(kSegKindBox, 10, 10, 110, 90, 20 * 64, kFillSolid);
    ASSERT_EQ(BuildOutlinePoints(&box, false, 0, points, &count), lc::kNoErr);
    ASSERT_EQ(count, 4);
    const ShortPoint corners[] = {{100, 100}, {1100, 100}, {1100, 900}, {100, 900}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(points[k].h, corners[k].h);
        EXPECT_EQ(points[k].v, corners[k].v);
    }
    // The inset is the whole weight, not half of it: 1280 / 64 = 20 units, so 100 becomes 120,
    // 1100 becomes 1080 and 900 becomes 880.
    ASSERT_EQ(BuildOutlinePoints(&box, true, 0, points, &count), lc::kNoErr);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(points[0].h, 120);
    EXPECT_EQ(points[0].v, 120);
    EXPECT_EQ(points[2].h, 1080);
    EXPECT_EQ(points[2].v, 880);

    // A rounded box (radius 90): per corner its two ends and the samples at 15 and 75.
    box.box.corner = 1;
    // Four corners of four points each make 16. The square corner (100, 100) must not be among
    // them, because the arc cuts it off.
    ASSERT_EQ(BuildOutlinePoints(&box, false, 0, points, &count), lc::kNoErr);
    EXPECT_EQ(count, 16);
    for (int k = 0; k < count; ++k) {
        EXPECT_FALSE(points[k].h == 100 && points[k].v == 100);
        EXPECT_TRUE(points[k].h >= 100 && points[k].h <= 1100 && points[k].v >= 100 &&
                    points[k].v <= 900);
    }

    // A huge ellipse stays within the cap, its points on the ellipse.
    SEGMENT ellipse = Shape(kSegKindEllipse, 0, 0, 0, 0, 0, kFillSolid);
    // Set directly in units: a circle of radius 16000 about the origin, so that hypot of a point
    // gives its distance from the centre.
    ellipse.bounds = ShortRect(-16000, -16000, 16000, 16000);
    ASSERT_EQ(BuildOutlinePoints(&ellipse, false, 0, points, &count), lc::kNoErr);
    EXPECT_LE(count, kMaxOutlinePoints);
    // The lower limit shows that a large ellipse uses nearly all the points allowed, not just some
    // number below the cap.
    EXPECT_GT(count, kMaxOutlinePoints - 40);
    for (int k = 0; k < count; ++k)
        EXPECT_NEAR(std::hypot(points[k].h, points[k].v), 16000, 40) << k;

    // A star: its ten points; inset, a smaller outline inside it.
    SEGMENT star = Polygon(10, 10, 110, 90, 5, 50, 20 * 64, kFillSolid);
    ASSERT_EQ(BuildOutlinePoints(&star, false, 0, points, &count), lc::kNoErr);
    EXPECT_EQ(count, 10);
    ASSERT_EQ(BuildOutlinePoints(&star, true, 0, points, &count), lc::kNoErr);
    // At least ten, since insetting may add points at the joins; each must lie strictly inside the
    // bounds.
    EXPECT_GE(count, 10);
    for (int k = 0; k < count; ++k)
        EXPECT_TRUE(points[k].h > 100 && points[k].h < 1100 && points[k].v > 100 &&
                    points[k].v < 900)
            << points[k].h << "," << points[k].v;

    SEGMENT line = Line(0, 0, 10, 10, 64, 0);
    // A line encloses nothing and has no outline points, so it is refused like a null output
    // array.
    EXPECT_EQ(BuildOutlinePoints(&line, false, 0, points, &count), lc::kErrRefused);
    EXPECT_EQ(BuildOutlinePoints(&box, false, 0, nullptr, &count), lc::kErrRefused);
}

TEST_F(EngineShapesTest, StrokeWidthIsMeasuredAndCached)
{
    SEGMENT square = Polygon(20, 20, 120, 100, 4, 0, 1280, kFillSolid);
    const std::int32_t width = GetEngineStrokeWidth(&square);
    // The tolerance of 64 is one unit, on a stroke of 1280 / 64 = 20 units.
    EXPECT_NEAR(width, 1280, 64);
    // The measured width is kept in the segment itself. The unary plus hands EXPECT_EQ a copy of
    // the value, so no reference is bound to the field.
    EXPECT_EQ(+square.polygon.reserved60, width);
    // Sharp star tips reach further out than half the pen.
    SEGMENT star = Polygon(20, 20, 120, 100, 5, 60, 1280, kFillSolid);
    EXPECT_GT(GetEngineStrokeWidth(&star), 1400);
    SEGMENT thin = Polygon(20, 20, 120, 100, 4, 0, 0, kFillSolid);
    // Weight 0 is answered with 1, not with 0.
    EXPECT_EQ(GetEngineStrokeWidth(&thin), 1);
}

TEST_F(EngineShapesTest, StrokedShapeCoversTheStroke)
{
    SEGMENT line = Line(10, 80, 190, 80, WeightPx(4), kLineStyleSolid);
    GShape* outline = nullptr;
    ASSERT_EQ(BuildStrokedShape(EngineContext(), &line, &outline), lc::kNoErr);
    ASSERT_NE(outline, nullptr);
    GRect bounds{};
    outline->GetBounds(&bounds);
    // The shape belongs to the caller, who has to release it; the bounds were copied out before.
    outline->Release();
    // Shape coordinates are Px() values times 4096, so the tolerance is one such unit. A 4-pixel
    // stroke about y = 80 covers 78 to 82, and the left bound at 10 shows that the stroke ends
    // flush with the line's end.
    EXPECT_NEAR(bounds.top, Px(78) * 4096, 4096);
    EXPECT_NEAR(bounds.bottom, Px(82) * 4096, 4096);
    EXPECT_NEAR(bounds.left, Px(10) * 4096, 4096);
    SEGMENT bare = Shape(kSegKindBox, 20, 20, 120, 100, 0, kFillSolid);
    EXPECT_EQ(BuildStrokedShape(EngineContext(), &bare, &outline), lc::kErrRefused);
    // The pointer still held the released shape before the call, so null here proves that a
    // refusal clears the output.
    EXPECT_EQ(outline, nullptr);
}

struct WalkedPoint {
    std::int32_t x, y;
    std::uint16_t flags;
};
// Callback for EnumSegmentPath: context is the vector to fill, and kNoErr lets the walk go on.
lc::ErrCode CollectPathPoint(void* context, std::int32_t x, std::int32_t y, std::uint16_t flags)
{
    static_cast<std::vector<WalkedPoint>*>(context)->push_back({x, y, flags});
    return lc::kNoErr;
}

TEST_F(EngineShapesTest, PathWalkGivesTheOutlineWithItsFlags)
{
    // A box: one closed contour through its four corners, then the end of the outline.
    SEGMENT box = Shape(kSegKindBox, 20, 20, 120, 100, WeightPx(1), kFillSolid);
    std::vector<WalkedPoint> points;
    ASSERT_EQ(EnumSegmentPath(&box, &CollectPathPoint, &points), lc::kNoErr);
    // The start, three more corners, the closing point and the final call make six.
    ASSERT_GE(points.size(), 6u);
    EXPECT_EQ(points.front().flags, kSegPathStart);
    EXPECT_EQ(points.back().flags, kSegPathDone);
    EXPECT_EQ(points[points.size() - 2].flags, kSegPathEnd | kSegPathClosed);
    // Stops one short, because the last entry only marks the end of the outline and its position
    // is not checked.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const WalkedPoint& p = points[i];
        EXPECT_TRUE(p.x == Px(20) * 4096 || p.x == Px(120) * 4096) << i;
        EXPECT_TRUE(p.y == Px(20) * 4096 || p.y == Px(100) * 4096) << i;
    }
    // An ellipse: more points than a box (curves, or their flattening), control points
    // (flag 0) two before each end point, every point inside its bounds.
    SEGMENT ellipse = Shape(kSegKindEllipse, 20, 20, 120, 100, WeightPx(1), kFillSolid);
    points.clear();
    ASSERT_EQ(EnumSegmentPath(&ellipse, &CollectPathPoint, &points), lc::kNoErr);
    int controls = 0, run = 0;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const WalkedPoint& p = points[i];
        EXPECT_GE(p.x, Px(20) * 4096 - 4096);
        EXPECT_LE(p.x, Px(120) * 4096 + 4096);
        if (p.flags == 0) {
            ++controls;
            ++run;
        } else {
            // A cubic curve gives two control points and then its end point, a straight piece
            // none. A run of one or three would mean a curve was cut up wrongly.
            EXPECT_TRUE(run == 0 || run == 2) << "controls come in pairs";
            run = 0;
        }
    }
    // Holds for either form of the outline. Four curves, for example, would give 1 + 4 x 3 + 1 =
    // 14 calls with 8 controls, 22 in all; a flattened ellipse has no controls and needs more than
    // 12 calls of its own.
    EXPECT_GT(points.size() + static_cast<std::size_t>(controls), 12u);
    // Lines and text blocks have no outline here; a callback's answer stops the walk.
    SEGMENT line = Line(10, 80, 190, 80, WeightPx(4), kLineStyleSolid);
    EXPECT_EQ(EnumSegmentPath(&line, &CollectPathPoint, &points), lc::kErrRefused);
    int calls = 0;
    const auto stop = [](void* context, std::int32_t, std::int32_t, std::uint16_t) {
        ++*static_cast<int*>(context);
        return lc::ErrCode{5903};
    };
    // The callback's code must come back unchanged, and the single call shows that the walk stops
    // at the first answer other than kNoErr.
    EXPECT_EQ(EnumSegmentPath(&box, stop, &calls), 5903);
    EXPECT_EQ(calls, 1);
}

TEST_F(EngineShapesTest, WrongKindsAndMissingEngineAreReportedNotDrawn)
{
    SEGMENT text = Shape(kSegKindText, 20, 20, 120, 100, WeightPx(3), kFillSolid);
    // kShapeNotDrawn means the call could not handle the segment; 0 means it was handled, even
    // where there was nothing to draw.
    EXPECT_EQ(DrawBoxOrEllipse(&text, nullptr), kShapeNotDrawn);
    EXPECT_EQ(DrawLineSegment(&text, nullptr), kShapeNotDrawn);
    EXPECT_EQ(DrawPolygonSegment(&text, nullptr), kShapeNotDrawn);
    EXPECT_EQ(DrawBoxOrEllipse(nullptr, nullptr), kShapeNotDrawn);
    SEGMENT thin = Line(10, 80, 190, 80, 0, kLineStyleSolid);
    EXPECT_EQ(DrawLineSegment(&thin, nullptr), 0);  // nothing to stroke: nothing drawn
    SEGMENT twoSides = Polygon(20, 20, 120, 100, 2, 0, WeightPx(3), kFillSolid);
    EXPECT_EQ(DrawPolygonSegment(&twoSides, nullptr), 0);
    // No Clear() in between, so this one count covers all the calls above.
    EXPECT_EQ(Count(kWhite, 0, 0, kWidth, kHeight), kWidth * kHeight);

    // From here on there is no engine; a box that would otherwise draw must now be reported as not
    // drawn.
    UnbindEngineDC();
    EndEngineSession();
    SEGMENT box = Shape(kSegKindBox, 20, 20, 120, 100, WeightPx(3), kFillSolid);
    EXPECT_EQ(DrawBoxOrEllipse(&box, nullptr), kShapeNotDrawn);
}

}  // namespace

namespace {

using namespace shapetest;

class StoredShapesTest : public EngineCanvasTest {
protected:
    // The canvas and engine come first, then the publication with its lists. The test colours go
    // last because building the publication registers a table of its own.
    void SetUp() override
    {
        EngineCanvasTest::SetUp();
        ASSERT_EQ(pub.Build(), lc::kNoErr);
        ASSERT_EQ(pub.AddLayerAndTransformLists(), lc::kNoErr);
        RegisterTestColors();  // over the quiet table the publication registered
    }
    PubFixture pub;
};

// A box turned by 90 degrees about the canvas centre draws upright 40 x 60 pixels; an
// irregular polygon draws its stored points.
TEST_F(StoredShapesTest, TransformedAndIrregularShapesDrawFromTheirStore)
{
    SEGMENT box = Shape(kSegKindBox, 70, 60, 130, 100, 0, kFillSolid);
    SEGXFORM x{};
    x.rotation = 90000;
    // The untransformed box, 60 x 40 pixels, centred on the origin.
    x.baseRect = ShortRect(-300, -200, 300, 200);
    x.refPoint = ShortPoint{0, 0};
    DMATRIX m{};
    // Built once with a zero reference point just to read the translation that the rotation brings
    // with it.
    BuildSegDMatrix(x, m);
    // Subtracting that translation puts the turned box's centre at (1000, 800) units, pixel (100,
    // 80), which is also the centre of the box's own bounds.
    x.refPoint = ShortPoint{static_cast<std::int16_t>(1000 - m.tx),
                            static_cast<std::int16_t>(800 - m.ty)};
    // Stores the record and links the box to it; without that link the draw would use the plain
    // bounds, 60 wide and 40 tall.
    ASSERT_EQ(CreateSegXformRecord(GetCurrentSegXformContext(), &x, &box), lc::kNoErr);
    ASSERT_TRUE(HasStoredTransform(box));
    ASSERT_EQ(DrawBoxOrEllipse(&box, nullptr), 0);
    EXPECT_EQ(At(100, 80), kRed);
    // Turned, the box covers x 80 to 120 and y 50 to 110. Unturned it would cover 70 to 130 and 60
    // to 100, so (100, 55) would be white and (75, 80) red.
    EXPECT_EQ(At(100, 55), kRed);    // the turned box is 60 pixels tall ...
    EXPECT_EQ(At(75, 80), kWhite);   // ... and 40 wide
    EXPECT_EQ(At(100, 45), kWhite);

    Clear();
    std::int16_t id = -1;
    HSTORELIST list = 0;
    ASSERT_EQ(NewPointList(pub.Store(), 1, &id, &list), lc::kNoErr);
    const ShortPoint triangle[] = {{200, 200}, {1200, 200}, {700, 1000}};
    ASSERT_EQ(FSInsertBytes(list, -2, 3, 0, triangle), lc::kNoErr);
    // The handle is closed before the draw, which is given only the list's id and has to find the
    // points through it.
    ASSERT_EQ(CloseListHandle(&list), lc::kNoErr);
    SEGMENT poly = Polygon(20, 20, 120, 100, 0, 0, 0, kFillSolid);
    // Selects the stored points over a regular outline; the polygon was made with 0 sides, which
    // would give no vertices.
    poly.polygon.outlineSelector = 1;
    poly.polygon.pointListId = id;
    ASSERT_EQ(DrawPolygonSegment(&poly, nullptr), 0);
    EXPECT_EQ(At(70, 40), kRed);
    // The triangle stands on its tip at (70, 100). At y = 95 it is about 3 pixels wide on either
    // side of x = 70, and at y = 90 about 6, so (25, 90) and (115, 90) lie outside although they
    // are within the bounds.
    EXPECT_EQ(At(70, 95), kRed);
    EXPECT_EQ(At(25, 90), kWhite);
    EXPECT_EQ(At(115, 90), kWhite);

    poly.polygon.pointListId = 9999;  // a list that is not there: not drawn, reported
    EXPECT_EQ(DrawPolygonSegment(&poly, nullptr), kShapeNotDrawn);
}

}  // namespace
