/*
 * Checks how a segment's wrap boundary is opened, stepped through, edited, converted and clamped.
 * Each test works on a segment held by value, not one added to a page, and passes it to the
 * boundary calls with the fixture's store. A rectangle boundary follows from the bounds and four
 * standoffs, while a polygon's points sit in a store list named by wrapListId. The publication has
 * to be built first, because those lists live in its store.
 */
#include "tools/Invalidate.h"
#include "tools/TextWrap.h"
#include "tools/TextWrapBoundary.h"

#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

class WrapBoundaryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        CurrentPubChange change;
        // Left, top, right, bottom; the clamp expectations below depend on this limit.
        change->settings.pasteboardLimit = ShortRect{-30000, -20000, 30000, 20000};
    }
    // Returns only the id: the handle is closed here, so a boundary call has to reopen the list
    // through wrapListId. With no points the list stays empty.
    std::int16_t NewList(const std::vector<ShortPoint>& points)
    {
        std::int16_t id = -1;
        HSTORELIST list = 0;
        // EXPECT, not ASSERT, because ASSERT's bare return does not compile in a function that
        // returns a value.
        EXPECT_EQ(NewPointList(m_pub.Store(), 1, &id, &list), lc::kNoErr);
        if (!points.empty()) {
            EXPECT_EQ(FSInsertBytes(list, -2, static_cast<std::uint32_t>(points.size()), 0,
                                    points.data()),
                      lc::kNoErr);
        }
        EXPECT_EQ(CloseListHandle(&list), lc::kNoErr);
        return id;
    }
    static SEGMENT Box(std::uint8_t mode)
    {
        // Zeroed standoffs make a rectangle boundary coincide with the bounds until a test sets
        // them.
        SEGMENT s{};
        SetSegKind(&s, kSegKindBox);
        s.bounds = ShortRect{100, 200, 300, 400};
        s.wrapMode = mode;
        s.wrapListId = -1;
        s.transformRef = -1;
        return s;
    }
    PubFixture m_pub;
};

TEST_F(WrapBoundaryTest, BoundariesThatMakeNoAreaAreRefused)
{
    SEGMENT s = Box(kWrapModePolygon);
    HSTORELIST list = 0;
    std::int32_t last = -5;
    // Polygon mode with wrapListId still -1, so there are no points to open.
    EXPECT_EQ(OpenWrapBoundaryPoints(&s, m_pub.Store(), false, &list, &last), lc::kErrRefused);
    s.wrapListId = NewList({{0, 0}, {10, 0}});                 // two points: no area
    EXPECT_EQ(OpenWrapBoundaryPoints(&s, m_pub.Store(), false, &list, &last), lc::kErrRefused);
    EXPECT_EQ(list, HSTORELIST{0});
    s.wrapListId = 4000;                                      // names no list
    EXPECT_NE(OpenWrapBoundaryPoints(&s, m_pub.Store(), false, &list, &last), lc::kNoErr);
    EXPECT_EQ(list, HSTORELIST{0});
}

TEST_F(WrapBoundaryTest, SteppingAndWritingVertices)
{
    SEGMENT rect = Box(kWrapModeRect);
    rect.wrapStandoffs[0] = 10;   // left
    rect.wrapStandoffs[1] = 20;   // right
    rect.wrapStandoffs[2] = 30;   // top
    rect.wrapStandoffs[3] = 40;   // bottom
    HSTORELIST list = 0;
    std::int32_t last = 0;
    ASSERT_EQ(OpenWrapBoundaryPoints(&rect, m_pub.Store(), true, &list, &last), lc::kNoErr);
    EXPECT_EQ(last, 3);
    struct Step {
        std::int32_t index;
        std::int16_t step;
        std::int32_t wantIndex;
        ShortPoint want;
    };
    // Corners run from the top left: 100 - 10 = 90 and 200 - 30 = 170 give vertex 0, 300 + 20 =
    // 320 gives the x of vertex 1, and 400 + 40 = 440 the y of vertex 3.
    const Step steps[] = {
        {3, kWrapStepForward, 0, {90, 170}},   // forward from the last vertex: 0
        {0, kWrapStepBack, 3, {90, 440}},      // back from 0: the last
        {9, 0, 3, {90, 440}},                  // an index beyond the last is lowered
        {1, 0, 1, {320, 170}},
    };
    for (const Step& s : steps) {
        std::int32_t i = s.index;
        ShortPoint p;
        ASSERT_EQ(GetWrapBoundaryPoint(m_pub.Store(), &rect, list, last, 0, 0, s.step, &i, &p),
                  lc::kNoErr);
        EXPECT_EQ(i, s.wantIndex);
        EXPECT_EQ(p, s.want) << s.index;
    }
    // Vertex 1 sets the top standoff only, whatever its x.
    const ShortPoint moved(5000, 150);
    ASSERT_EQ(SetWrapBoundaryPoint(m_pub.Store(), &rect, list, 1, &moved), lc::kNoErr);
    // The bounds' top less the new y: 200 - 150 = 50.
    EXPECT_EQ(rect.wrapStandoffs[2], 50);
    EXPECT_EQ(rect.wrapStandoffs[0], 10);
    EXPECT_EQ(rect.wrapStandoffs[1], 20);

    // A rectangle dragged inside out comes back from the clamp with its edges exchanged.
    rect.wrapStandoffs[0] = -250;   // left edge at 350, right of the right edge at 320
    ASSERT_EQ(ClampWrapBoundaryToPasteboard(&rect, m_pub.Store()), lc::kNoErr);
    ShortRect b{};
    ASSERT_EQ(GetWrapBoundaryBounds(&rect, true, 0, &b), lc::kNoErr);
    EXPECT_EQ(b.left, 320);
    EXPECT_EQ(b.right, 350);
    // Compares the stored standoffs themselves, so the exchange must have been written to the
    // segment and not just made while computing the bounds.
    EXPECT_LE(100 - rect.wrapStandoffs[0], 300 + rect.wrapStandoffs[1]);
}

TEST_F(WrapBoundaryTest, ARectangleBecomesAPolygonAndStaysOnThePasteboard)
{
    SEGMENT s = Box(kWrapModeRect);
    s.bounds = ShortRect{-29990, 0, -29000, 100};
    s.wrapStandoffs[0] = 100;   // left edge at -30090, past the pasteboard
    HSTORELIST list = 0;
    ASSERT_EQ(MakeWrapBoundaryPolygon(&s, m_pub.Store(), &list), lc::kNoErr);
    EXPECT_EQ(s.wrapMode, kWrapModePolygon);
    ASSERT_NE(list, HSTORELIST{0});
    EXPECT_EQ(FSGetListElementCount(list), 4u);
    // The conversion hands back an open list that the caller closes; the clamp then reaches the
    // points through the segment.
    ASSERT_EQ(CloseListHandle(&list), lc::kNoErr);
    ASSERT_EQ(ClampWrapBoundaryToPasteboard(&s, m_pub.Store()), lc::kNoErr);
    ShortRect b{};
    ASSERT_EQ(GetWrapBoundaryBounds(&s, true, 0, &b), lc::kNoErr);
    EXPECT_EQ(b.left, -30000 + CurrentRedrawMargins().hx);
    // The right edge has not moved, so the clamp pulls in the vertices that lie outside instead of
    // shifting the whole polygon.
    EXPECT_EQ(b.right, -29000);
}

}  // namespace
