/*
 * Tests how text areas are cut around obstacles, from the edge arithmetic up to the stored form. A
 * block starts as a full rectangle in a WrapWorkRecord, obstacles are clipped out of it one by
 * one, and the tests then ask which horizontal stretches stay free at a given y. Coordinates are
 * relative to the block, with y growing downward. The mode passed to SkipWrapObstacle goes with
 * the clip call that follows: 1 takes out whole rows, 2 ends the text at the object, and 4 lets it
 * flow around both sides.
 */
#include "compose/WrapContours.h"

#include "store/PointLists.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using Spans = std::vector<std::pair<int, int>>;

// Turns the flat array of left and right ends into pairs that compare and print easily. The array
// holds two numbers for each stretch, hence twice kMaxWrapStretches; only the first count pairs
// are read.
Spans StretchesAt(const std::vector<ShortPoint>& points, int y, int minWidth = 1)
{
    std::int16_t count = 0;
    std::int16_t raw[2 * kMaxWrapStretches];
    FreeStretchesOfPoints(points, y, minWidth, &count, raw);
    Spans out;
    for (int i = 0; i < count; ++i)
        out.push_back({raw[2 * i], raw[2 * i + 1]});
    return out;
}

// Rebuilds the point list from the work record on each call, so it reflects the obstacles added so
// far.
Spans StretchesAt(const WrapWorkRecord& work, int y, int minWidth = 1)
{
    return StretchesAt(WrapRegionPoints(work), y, minWidth);
}

WrapWorkRecord Block(std::int16_t w, std::int16_t h)
{
    WrapWorkRecord work;
    InitWrapWork(&work, w, h);
    return work;
}

// Applies an obstacle that must matter: the test fails if the skip check would drop it. The
// assertions leave only this helper, so a caller carries on after a failure.
void Around(WrapWorkRecord* work, const WrapObstacle& o)
{
    ASSERT_FALSE(SkipWrapObstacle(work, o, 4));
    ASSERT_EQ(ClipWrapRegionAround(work, o, 4), lc::kNoErr);
}

}  // namespace

TEST(WrapContours, EdgeXAtYRoundsToNearest)
{
    struct Case {
        WrapPoint a, b;
        std::int32_t y, x;
        const char* what;
    };
    // Halves move away from zero on both sides: x 0.5 becomes 1 and -0.5 becomes -1. The upward
    // edge gives the same x as the downward one, so the order of the end points does not matter.
    const Case cases[] = {
        {{0, 0}, {10, 10}, 5, 5, "diagonal"},
        {{0, 0}, {1, 2}, 1, 1, "half rounds up"},
        {{0, 0}, {-1, 2}, 1, -1, "negative half rounds away from zero"},
        {{0, 0}, {1, 3}, 1, 0, "a third rounds down"},
        {{0, 0}, {2, 3}, 1, 1, "two thirds rounds up"},
        {{10, 10}, {0, 0}, 5, 5, "upward edge"},
        {{100, 0}, {100, 1000}, 700, 100, "vertical edge"},
        {{0, 0}, {30000, 2}, 1, 15000, "no overflow in the product"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::int32_t x = -999;
        ASSERT_EQ(EdgeXAtY(c.a, c.b, c.y, &x), lc::kNoErr);
        EXPECT_EQ(x, c.x);
    }
    std::int32_t x = 77;
    // A horizontal edge has no single x at its y, so the call fails and leaves the output as it
    // was.
    EXPECT_NE(EdgeXAtY({0, 5}, {10, 5}, 5, &x), lc::kNoErr);
    EXPECT_EQ(x, 77);
}

TEST(WrapContours, TurnDirectionAndOutcodes)
{
    // With y growing downward, 2 is a clockwise turn on the page and 1 a counterclockwise one.
    // Points in line, or a repeated point, give 0.
    EXPECT_EQ(TurnDirection({0, 0}, {10, 0}, {10, 10}), 2);
    EXPECT_EQ(TurnDirection({0, 0}, {10, 0}, {10, -10}), 1);
    EXPECT_EQ(TurnDirection({0, 0}, {5, 5}, {10, 10}), 0);
    EXPECT_EQ(TurnDirection({0, 0}, {5, 5}, {5, 5}), 0);

    struct Case {
        std::int32_t ya, yb;
        std::uint8_t code;
    };
    // The low bits place the first point and the high bits the second: 1, 2 and 4 stand for above,
    // inside and below, shifted up by four for the second. From 500 to -5 is 4 + 16 = 20. Both
    // limits count as inside, so 0 to 100 gives 2 + 32 = 34.
    const Case cases[] = {{-5, -1, 17}, {50, -5, 18}, {500, -5, 20}, {-5, 50, 33}, {0, 100, 34},
                          {500, 50, 36}, {-5, 500, 65}, {50, 500, 66}, {500, 600, 68}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        EXPECT_EQ(ClassifyEdgeInBand({0, c.ya}, {10, c.yb}, 0, 100), c.code);
    }
}

TEST(WrapContours, BandClipKeepsThePartInsideTheBand)
{
    // A diamond from y -100 to 300 clipped to [0, 200].
    const WrapOutline diamond{{100, -100}, {300, 100}, {100, 300}, {-100, 100}};
    const std::vector<WrapPoint> c = ClipOutlineToBand(diamond, 0, 200);
    // The top and bottom corners are each replaced by two crossings, and the corners at x 300 and
    // -100 stay: 4 + 2 = 6.
    ASSERT_EQ(c.size(), 6u);
    for (const WrapPoint& p : c) {
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.y, 200);
    }
    // The crossings of the top edge lie at x 0 and 200.
    int onTop = 0;
    // The edge from (100, -100) to (300, 100) meets y 0 at x 200, and its mirror image meets it at
    // x 0.
    for (const WrapPoint& p : c)
        if (p.y == 0) {
            EXPECT_TRUE(p.x == 0 || p.x == 200);
            ++onTop;
        }
    EXPECT_EQ(onTop, 2);
    EXPECT_TRUE(ClipOutlineToBand(diamond, 400, 500).empty()) << "wholly above the band";
    EXPECT_TRUE(ClipOutlineToBand(diamond, -500, -200).empty()) << "wholly below the band";
}

TEST(WrapContours, TraceOfAnOutlineAgainstTheBlock)
{
    // A standoff rectangle wider than the block, across its full width: one contour of four.
    auto full = TraceOutlineInRect({{-100, 300}, {1100, 300}, {1100, 600}, {-100, 600}}, 0, 0,
                                   1000, 1000);
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(full[0].size(), 4u);
    for (const WrapPoint& p : full[0]) {
        EXPECT_TRUE(p.x == 0 || p.x == 1000);
        EXPECT_TRUE(p.y == 300 || p.y == 600);
    }
    // Inside: the outline itself; around the block: the block; apart: nothing.
    auto inside = TraceOutlineInRect({{100, 100}, {200, 100}, {150, 200}}, 0, 0, 1000, 1000);
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(inside[0].size(), 3u);
    auto around = TraceOutlineInRect({{-50, -50}, {2000, -50}, {2000, 2000}, {-50, 2000}}, 0, 0,
                                     1000, 1000);
    ASSERT_EQ(around.size(), 1u);
    EXPECT_EQ(around[0].size(), 4u);
    EXPECT_TRUE(TraceOutlineInRect({{2000, 0}, {3000, 0}, {3000, 50}}, 0, 0, 1000, 1000).empty());
    // A U shape whose two arms reach down into the block gives two pieces.
    auto arms = TraceOutlineInRect({{100, -500}, {900, -500}, {900, 400}, {700, 400},
                                    {700, -100}, {300, -100}, {300, 400}, {100, 400}},
                                   0, 0, 1000, 1000);
    EXPECT_EQ(arms.size(), 2u);
}

TEST(WrapContours, OnlyTheFirstThirtyCrossingsAreFollowed)
{
    // A comb of 20 teeth hanging from above into a block of height 1000: 40 crossings with the
    // block's top edge. The first 30 along the outline make 15 teeth.
    WrapOutline comb;
    comb.push_back({0, -500});
    // Each tooth is 20 wide and starts 50 after the last, crossing the top edge once going down
    // and once coming back up. The outline closes at y -600, above the block, and so adds no
    // crossings.
    for (int t = 0; t < 20; ++t) {
        const int x = 20 + t * 50;
        comb.push_back({x, -500});
        comb.push_back({x, 200});
        comb.push_back({x + 20, 200});
        comb.push_back({x + 20, -500});
    }
    comb.push_back({1100, -500});
    comb.push_back({1100, -600});
    comb.push_back({0, -600});
    WrapWorkRecord work = Block(1200, 1000);
    Around(&work, WrapObstacleFromOutline(comb));
    // The block's wide enough that every tooth is its own contour: more than 16 would stop the
    // text instead, so the cap on crossings is what keeps this to 15 teeth.
    const Spans row = StretchesAt(work, 100);
    // 15 teeth blocked: 16 stretches would be 15 gaps plus the part right of the last tooth.
    EXPECT_EQ(work.depthLimit, 0);
    ASSERT_EQ(work.contours.size(), 15u);
    EXPECT_EQ(row.size(), 16u);
    // The 15th tooth has index 14 and spans 720 to 740. The five teeth after it are ignored, which
    // leaves the row free from 740 on.
    EXPECT_EQ(row.back().first, 20 + 14 * 50 + 20) << "right of the 15th tooth is free";
}

TEST(WrapContours, BoxInTheMiddleSplitsItsRows)
{
    WrapWorkRecord work = Block(4000, 3000);
    Around(&work, WrapObstacleFromRect(1500, 1000, 2500, 2000));
    EXPECT_TRUE(work.changed);
    EXPECT_EQ(StretchesAt(work, 500), (Spans{{0, 4000}})) << "above the box";
    EXPECT_EQ(StretchesAt(work, 999), (Spans{{0, 4000}})) << "the row touching its top";
    // An obstacle owns its top row but not its bottom one, so two boxes that share an edge never
    // both block the same row.
    EXPECT_EQ(StretchesAt(work, 1000), (Spans{{0, 1500}, {2500, 4000}})) << "its first row";
    EXPECT_EQ(StretchesAt(work, 1999), (Spans{{0, 1500}, {2500, 4000}})) << "its last row";
    EXPECT_EQ(StretchesAt(work, 2000), (Spans{{0, 4000}})) << "the row under it";
    EXPECT_EQ(StretchesAt(work, 2999), (Spans{{0, 4000}})) << "the block's last row";
    EXPECT_TRUE(StretchesAt(work, 3000).empty()) << "below the block";
    EXPECT_TRUE(StretchesAt(work, -1).empty()) << "above the block";
    // Each side is 1500 wide, so a minimum of 1600 rejects both.
    EXPECT_EQ(StretchesAt(work, 1000, 1600), (Spans{})) << "narrower than the minimum";
}

TEST(WrapContours, OverlappingObstaclesBlockTheirUnion)
{
    // Two boxes that overlap, and a polygon standing out of the block on the right.
    WrapWorkRecord work = Block(4000, 3000);
    Around(&work, WrapObstacleFromRect(500, 500, 1500, 1500));
    Around(&work, WrapObstacleFromRect(1000, 1000, 2000, 2000));
    Around(&work, WrapObstacleFromOutline({{3000, 0}, {5000, 0}, {5000, 3000}}));
    // The slanted edge runs from (3000, 0) to (5000, 3000) and stands at 3000 + 2000 * 1200 / 3000
    // = 3800 here. The two boxes block 500 to 2000 as one piece, with no stretch between them.
    EXPECT_EQ(StretchesAt(work, 1200), (Spans{{0, 500}, {2000, 3800}}));
    // Only the first box reaches this row. The slanted edge is at 3466.67, rounded to 3467.
    EXPECT_EQ(StretchesAt(work, 700), (Spans{{0, 500}, {1500, 3467}}));
    // Order does not matter, nor does the outline's own direction.
    WrapWorkRecord other = Block(4000, 3000);
    Around(&other, WrapObstacleFromOutline({{5000, 3000}, {5000, 0}, {3000, 0}}));
    Around(&other, WrapObstacleFromRect(1000, 1000, 2000, 2000));
    Around(&other, WrapObstacleFromRect(500, 500, 1500, 1500));
    for (int y : {0, 700, 1200, 1800, 2500})
        EXPECT_EQ(StretchesAt(other, y), StretchesAt(work, y)) << y;
}

TEST(WrapContours, ObjectsAboveOrBelowAddNothing)
{
    WrapWorkRecord work = Block(4000, 3000);
    // An obstacle that only touches a side of the block counts as outside.
    EXPECT_TRUE(SkipWrapObstacle(&work, WrapObstacleFromRect(0, -900, 4000, -10), 4));
    EXPECT_TRUE(SkipWrapObstacle(&work, WrapObstacleFromRect(0, 3000, 4000, 3500), 4))
        << "touching the bottom";
    EXPECT_TRUE(SkipWrapObstacle(&work, WrapObstacleFromRect(4000, 0, 4500, 3000), 4))
        << "touching the right side";
    // Clipping one anyway changes nothing either.
    ASSERT_EQ(AddWrapContour(&work, WrapObstacleFromRect(0, -900, 4000, -10)), lc::kNoErr);
    EXPECT_FALSE(work.changed);
    EXPECT_TRUE(work.contours.empty());
}

TEST(WrapContours, JumpWrapLowersTheDepthLimitAndTheSmallerWins)
{
    for (bool lowerFirst : {false, true}) {
        SCOPED_TRACE(lowerFirst);
        WrapWorkRecord work = Block(4000, 6000);
        const WrapObstacle upper = WrapObstacleFromRect(-100, 2000, 4100, 2500);
        const WrapObstacle lower = WrapObstacleFromRect(-100, 4000, 4100, 4500);
        for (const WrapObstacle* o : lowerFirst ? std::vector{&lower, &upper}
                                                : std::vector{&upper, &lower}) {
            // Once the upper object has set the limit, the lower one may be skipped, so either
            // answer is accepted here.
            if (!SkipWrapObstacle(&work, *o, 2)) {
                ASSERT_EQ(ClipWrapRegionMode2(&work, *o), lc::kNoErr);
            }
        }
        // Both objects span the block, and the smaller top, 2000, must win in either order. The
        // limit is exclusive: row 1999 is still free and row 2000 is not.
        EXPECT_EQ(work.depthLimit, 2000);
        EXPECT_TRUE(StretchesAt(work, 2000).empty());
        EXPECT_EQ(StretchesAt(work, 1999), (Spans{{0, 4000}}));
    }
    // A narrower object leaves the limit but still ends the area at its top.
    WrapWorkRecord narrow = Block(4000, 6000);
    const WrapObstacle box = WrapObstacleFromRect(1000, 3000, 2000, 3500);
    ASSERT_FALSE(SkipWrapObstacle(&narrow, box, 2));
    ASSERT_EQ(ClipWrapRegionMode2(&narrow, box), lc::kNoErr);
    // Only an object across the full width sets the limit. This one covers 1000 to 2000 of 4000,
    // yet the text beside it is gone as well.
    EXPECT_EQ(narrow.depthLimit, 0);
    EXPECT_TRUE(StretchesAt(narrow, 3200).empty());
}

TEST(WrapContours, JumpOverTakesOutWholeRows)
{
    WrapWorkRecord work = Block(4000, 6000);
    const WrapObstacle box = WrapObstacleFromRect(1000, 3000, 2000, 3500);
    ASSERT_FALSE(SkipWrapObstacle(&work, box, 1));
    ASSERT_EQ(ClipWrapRegionMode1(&work, box), lc::kNoErr);
    // The box leaves room on both sides, but in this mode its rows are lost across the whole
    // width. Text resumes at 3500, and no depth limit is set.
    EXPECT_TRUE(StretchesAt(work, 3000).empty());
    EXPECT_TRUE(StretchesAt(work, 3499).empty());
    EXPECT_EQ(StretchesAt(work, 3500), (Spans{{0, 4000}}));
    EXPECT_EQ(work.depthLimit, 0);
    EXPECT_EQ(ClipWrapRegionAround(&work, box, 3), lc::kErrRefused) << "not a wrap-around mode";
}

TEST(WrapContours, AFullBlockStopsTheTextAtTheNextObject)
{
    // Sixteen small boxes fill the contour table; a seventeenth cannot be wrapped around, so the
    // text stops above it rather than running over it.
    WrapWorkRecord work = Block(20000, 6000);
    // The boxes lie 500 apart, so none merge and each takes a contour of its own. The last one
    // ends at 15600, clear of the seventeenth at 17000.
    for (int i = 0; i < kMaxWrapContours; ++i)
        Around(&work, WrapObstacleFromRect(i * 1000 + 100, 100, i * 1000 + 600, 500));
    ASSERT_EQ(work.contours.size(), static_cast<std::size_t>(kMaxWrapContours));
    // A full table is not reported as an error: the call succeeds and moves the depth limit to
    // this object's top instead.
    Around(&work, WrapObstacleFromRect(17000, 2000, 18000, 2500));
    EXPECT_EQ(work.contours.size(), static_cast<std::size_t>(kMaxWrapContours));
    EXPECT_EQ(work.depthLimit, 2000);
    EXPECT_TRUE(StretchesAt(work, 2100).empty());
}

TEST(WrapContours, TopOfWhatIsLeft)
{
    WrapWorkRecord work = Block(4000, 6000);
    EXPECT_EQ(WrapRegionTop(work, 240), 0);
    // The object starts above the block and covers its full width, which removes rows 0 to 799.
    ASSERT_EQ(ClipWrapRegionMode1(&work, WrapObstacleFromRect(-10, -50, 4100, 800)), lc::kNoErr);
    EXPECT_EQ(WrapRegionTop(work, 240), 800);
}

TEST(WrapContours, StoredAreaReadsBackTheSameStretches)
{
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    WrapWorkRecord work = Block(4000, 3000);
    Around(&work, WrapObstacleFromRect(1500, 1000, 2500, 2000));
    // The triangle sticks out below the block, so what is stored must be its clipped part. Its
    // slanted edge is at x 900 in row 2600.
    Around(&work, WrapObstacleFromOutline({{0, 2500}, {1000, 2500}, {0, 3500}}));
    std::int16_t id = -1;
    ASSERT_EQ(FinishWrapRegion(&work, pub.Store(), &id), lc::kNoErr);
    ASSERT_NE(id, -1);
    HSTORELIST list = 0;
    ASSERT_EQ(FSOpenList(pub.Store(), id, 0, &list), lc::kNoErr);
    // Two separators between three contours.
    const std::uint32_t n = FSGetListElementCount(list);
    std::vector<ShortPoint> points(n);
    ASSERT_EQ(FSReadBytes(list, 0, n, points.data()), lc::kNoErr);
    // The block's own outline counts as a contour beside the two obstacles. Separators stand
    // between contours, so three contours need two.
    EXPECT_EQ(std::count_if(points.begin(), points.end(), IsWrapContourEnd), 2);
    for (int y : {0, 1000, 1500, 2600, 2999}) {
        SCOPED_TRACE(y);
        std::int16_t count = 0;
        std::int16_t raw[2 * kMaxWrapStretches];
        // Reads the rows from the stored list, with the same minimum width as the work record
        // below; a different minimum would make the two disagree over narrow stretches.
        ASSERT_EQ(BandFreeStretches(nullptr, list, static_cast<std::int16_t>(y), 240, &count, raw),
                  lc::kNoErr);
        Spans got;
        for (int i = 0; i < count; ++i)
            got.push_back({raw[2 * i], raw[2 * i + 1]});
        EXPECT_EQ(got, StretchesAt(work, y, 240));
    }
    ASSERT_EQ(FSCloseList(list), lc::kNoErr);

    // A list of another record type is refused.
    HSTORELIST objects = pub.PageObjects();
    // Set to 5 so that the 0 below proves that the count is reset on refusal.
    std::int16_t count = 5;
    std::int16_t raw[2 * kMaxWrapStretches];
    EXPECT_EQ(BandFreeStretches(nullptr, objects, 0, 240, &count, raw), kErrStoreWrongType);
    EXPECT_EQ(count, 0);

    // Nothing left of the area: one separator, no stretch anywhere.
    WrapWorkRecord gone = Block(4000, 3000);
    // The object begins above the block, so the text would have to stop before its first row. Row
    // 100 lies below the object and must still be empty.
    ASSERT_EQ(ClipWrapRegionMode2(&gone, WrapObstacleFromRect(0, -100, 4000, 50)), lc::kNoErr);
    ASSERT_EQ(FinishWrapRegion(&gone, pub.Store(), &id), lc::kNoErr);
    ASSERT_EQ(FSOpenList(pub.Store(), id, 0, &list), lc::kNoErr);
    // An area with nothing left is stored as a list holding a lone separator, not as an empty
    // list.
    EXPECT_EQ(FSGetListElementCount(list), 1u);
    ASSERT_EQ(BandFreeStretches(nullptr, list, 100, 240, &count, raw), lc::kNoErr);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(FSCloseList(list), lc::kNoErr);
}
