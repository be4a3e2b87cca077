/*
 * Pins down where the tabs of a palette lie, what shape they have, which one a point hits and in
 * what order they are drawn. The slots from LayOutTabs feed the shape and hit functions, so the
 * second test builds on a squeezed layout of the first. Where tabs overlap, the front tab is hit
 * first and drawn last; these two rules have to agree, or a click would land on a tab hidden at
 * that spot.
 */
#include "palettes/TabLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<LONG> Xs(const std::vector<TabSlot>& slots)
{
    std::vector<LONG> xs;
    for (const TabSlot& s : slots)
        xs.push_back(s.x);
    return xs;
}

TEST(TabLayoutTest, TabsSitSideBySideAndOverlapAwayFromTheFrontTabWhenTheStripIsNarrow)
{
    // With the middle tab in front, the first gives up 30 pixels, which moves the front tab from
    // 59 to 29; the last gives up 44 more and moves from 124 to 50. A front index past the end,
    // such as 9, means no front tab, so the middle one is squeezed too.
    struct Case {
        const char* what;
        std::vector<LONG> titles;
        std::size_t front;
        LONG strip;
        std::vector<LONG> xs;
    };
    // Titles 40, 50 and 60 wide need 207 pixels; in 150 the 75 too many come off the tabs
    // other than the front one, in proportion to their widths.
    const Case cases[] = {
        {"room enough", {40, 50}, 0, 208, {4, 59}},
        {"exactly enough", {40, 50, 60}, 1, 225, {4, 59, 124}},
        {"front in the middle", {40, 50, 60}, 1, 150, {4, 29, 50}},
        {"front first", {40, 50, 60}, 0, 150, {4, 25, 50}},
        {"front last", {40, 50, 60}, 2, 150, {4, 26, 50}},
        {"no front tab", {40, 50, 60}, 9, 150, {4, 39, 79}},
        {"one tab wider than the strip", {300}, 0, 150, {4}},
        {"no tabs", {}, 0, 150, {}},
    };
    for (const Case& c : cases) {
        const std::vector<TabSlot> slots = LayOutTabs(c.titles, c.front, c.strip);
        EXPECT_EQ(Xs(slots), c.xs) << c.what;
        for (std::size_t i = 0; i < slots.size(); ++i)
            EXPECT_EQ(slots[i].textWidth, c.titles[i] + 1) << c.what;
    }
}

TEST(TabLayoutTest, TabShapesSlantOnTheRightAndTheFrontTabIsHitFirst)
{
    const std::vector<TabSlot> slots = LayOutTabs({40, 50, 60}, 1, 150);
    // The first tab starts at the strip's left, the last ends at the menu button.
    EXPECT_EQ(TabShapeRect(slots, 0, 0, 16, 150).left, 0);
    EXPECT_EQ(TabShapeRect(slots, 2, 0, 16, 150).right, 150 - kMenuButtonWidth);
    const RECT front = TabShapeRect(slots, 1, 0, 16, 150);
    EXPECT_EQ(front.left, 29);
    EXPECT_EQ(front.right, 29 + 51 + 7);
    EXPECT_EQ(front.top, 1);
    EXPECT_EQ(front.bottom, 15);
    // Right of the rectangle only below the 45-degree edge.
    EXPECT_TRUE(TabShapeContains(front, POINT{front.right + 3, front.top + 5}));
    EXPECT_FALSE(TabShapeContains(front, POINT{front.right + 5, front.top + 2}));
    EXPECT_FALSE(TabShapeContains(front, POINT{front.left - 1, front.top + 2}));

    struct Case {
        const char* what;
        POINT at;
        std::size_t tab;
    };
    // The front tab spans 29 to 87 and the last starts at 50, so x = 60 lies in both. The bottom,
    // 15, is already outside. An answer of 3, the number of slots, means no tab.
    const Case cases[] = {
        {"where the front tab covers the last", {60, 8}, 1},
        {"where the front tab covers the first", {35, 8}, 1},
        {"the first tab's uncovered part", {10, 8}, 0},
        {"the last tab's uncovered part", {110, 8}, 2},
        {"below the tabs", {60, 15}, 3},
        {"the menu button", {140, 2}, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitTabSlot(slots, 1, c.at, 0, 16, 150), c.tab) << c.what;
}

TEST(TabLayoutTest, TabsAreDrawnTowardTheFrontTabWhichComesLast)
{
    // Tabs right of the front one come from the far end inward, then those on its left, so a
    // nearer tab covers its outer neighbour.
    EXPECT_EQ(TabDrawOrder(5, 2), (std::vector<std::size_t>{4, 3, 0, 1, 2}));
    EXPECT_EQ(TabDrawOrder(3, 0), (std::vector<std::size_t>{2, 1, 0}));
    EXPECT_EQ(TabDrawOrder(3, 2), (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(TabDrawOrder(3, 7), (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_TRUE(TabDrawOrder(0, 0).empty());
}

}  // namespace
