// The column-guide questions: columns set by hand against an even spread, two records' columns
// compared, and the settings record without a publication.
#include "tools/ColumnGuideQueries.h"

#include "tools/Autoflow.h"
#include "tools/Guides.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Two columns over 0-5040 with gutter 240 on the left side, three over 0-7200 on the right.
PageRecord TwoSides()
{
    // Starts zeroed, so two calls give equal records and a test can alter one copy and compare it
    // with another.
    PageRecord page{};
    EXPECT_TRUE(SpreadColumnGuides(&page, 0, 2, 240, 0, 5040));
    EXPECT_TRUE(SpreadColumnGuides(&page, 1, 3, 240, 0, 7200));
    return page;
}

TEST(ColumnGuideQueries, ASideIsCustomOnceABoundaryMovedOrTheSpreadDiffers)
{
    PageRecord page = TwoSides();
    struct Case {
        const char* what;
        int side;
        std::uint16_t count;
        std::int16_t gutter, start, end;
        bool custom;
    };
    // The rows that expect true each change one argument from the spread TwoSides made, so a
    // failure points at one comparison. Side 2 does not exist and must answer false, not custom.
    const Case cases[] = {
        {"the even spread itself", 0, 2, 240, 0, 5040, false},
        {"the right side's own", 1, 3, 240, 0, 7200, false},
        {"another gutter", 0, 2, 480, 0, 5040, true},
        {"another area", 0, 2, 240, 0, 6000, true},
        {"another count", 1, 2, 240, 0, 7200, true},
        {"no such side", 2, 2, 240, 0, 5040, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColumnsAreCustom(page, c.side, c.count, c.gutter, c.start, c.end), c.custom)
            << c.what;

    // Code 1 picks a boundary of the left side, and the code 0x0101 in the next test picks one of
    // the right. The rectangle passed is that side's area.
    const ColumnBoundary b = FindColumnBoundary(page, 1, ShortRect{0, 0, 5040, 100});
    ASSERT_TRUE(MoveColumnBoundary(&page, b, 300));
    EXPECT_TRUE(ColumnsAreCustom(page, 0, 2, 240, 0, 5040)) << "a boundary dragged";
    EXPECT_FALSE(ColumnsAreCustom(page, 1, 3, 240, 0, 7200)) << "the other side untouched";

    // The spec repeats the counts and gutters of the original spread, so the moved left boundary
    // is the one difference left for MarkCustomColumns to find.
    ColumnGuideSpec spec{};
    spec.leftCount = 2;
    spec.rightCount = 3;
    spec.leftGutter = spec.rightGutter = 240;
    // Indexed by side, left first, with the same 0-5040 and 0-7200 extents used for the spread.
    const ShortRect areas[2] = {{0, 0, 5040, 100}, {0, 0, 7200, 100}};
    MarkCustomColumns(page, &spec, areas);
    EXPECT_EQ(spec.keepLeft, 1);
    EXPECT_EQ(spec.keepRight, 0);
}

TEST(ColumnGuideQueries, SameColumnGuidesComparesCountGutterAndEveryEdge)
{
    const PageRecord a = TwoSides();
    PageRecord b = TwoSides();
    EXPECT_TRUE(SameColumnGuides(a, b, 0));
    EXPECT_TRUE(SameColumnGuides(a, b, 1));
    ASSERT_TRUE(MoveColumnBoundary(&b, FindColumnBoundary(b, 0x0101, ShortRect{0, 0, 7200, 100}), -120));
    EXPECT_TRUE(SameColumnGuides(a, b, 0));
    EXPECT_FALSE(SameColumnGuides(a, b, 1)) << "one edge pair moved";
    // Same count and area as before, with the gutter alone raised from 240 to 480.
    PageRecord c = TwoSides();
    ASSERT_TRUE(SpreadColumnGuides(&c, 0, 2, 480, 0, 5040));
    EXPECT_FALSE(SameColumnGuides(a, c, 0)) << "another gutter";
    // A side out of range counts as not the same, even though neither record has it.
    EXPECT_FALSE(SameColumnGuides(a, b, 5));
}

TEST(ColumnGuideQueries, WithoutAPublicationTheSpecHoldsTheDefaultsOnTheRightPage)
{
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    {
        CurrentPubChange change;
        // Settings and page disagree on purpose: 3 columns with gutter 360 against 2 and 3 columns
        // with 240. The left count then tells which source was used, 3 for the settings and 2 for
        // the page record.
        change->settings.columnCount = 3;
        change->settings.columnGutter = 360;
        change->page = TwoSides();
    }
    ColumnGuideSpec k{};
    // Set beforehand to prove that the call overwrites the old value with 0.
    k.keepLeft = 1;
    GetColumnGuideSpec(1, &k);
    EXPECT_EQ(k.leftPresent, 0);
    EXPECT_EQ(k.rightPresent, 1);
    EXPECT_EQ(k.leftCount, 3);
    EXPECT_EQ(k.rightCount, 3);
    EXPECT_EQ(k.leftGutter, 360);
    EXPECT_EQ(k.rightGutter, 360);
    EXPECT_EQ(k.keepLeft, 0);
    EXPECT_EQ(k.separate, 0);

    GetColumnGuideSpec(7, &k);
    EXPECT_EQ(k.leftCount, 2) << "the page record's own";
    EXPECT_EQ(k.rightCount, 3);
    // The counts 2 and 3 differ, so the expected value depends only on whether both sides are
    // present.
    EXPECT_EQ(k.separate, k.leftPresent != 0 && k.rightPresent != 0 ? 1 : 0)
        << "the counts differ";
}

}  // namespace
