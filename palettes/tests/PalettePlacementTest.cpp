/*
 * Checks with plain numbers where palette frames land and how their layout is saved. The first
 * tests hand rectangles and points to the placement functions and compare the offsets, limits or
 * frames that come back. The last two turn the pair of groups from TwoGroups into a byte block,
 * read it back, and then feed damaged copies to the same reader. Both rely on the sizes of that
 * pair, so changing its titles or counts shifts the byte positions they use.
 */
#include "palettes/PalettePlacement.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Uses EXPECT for the four sides, so one wrong side does not hide the others.
void ExpectRect(const RECT& got, const RECT& want, const char* what)
{
    EXPECT_EQ(got.left, want.left) << what;
    EXPECT_EQ(got.top, want.top) << what;
    EXPECT_EQ(got.right, want.right) << what;
    EXPECT_EQ(got.bottom, want.bottom) << what;
}

// The offset is the distance the outline has to move, not the place where it ends up.
struct SnapCase {
    const char* what;
    RECT outline;
    RECT window;
    POINT offset;
};

TEST(PalettePlacementTest, SnapEdgesLinesOutlinesUpWithinSixteenPixels)
{
    const RECT w{100, 100, 200, 200};
    // A snapped outline stops one pixel off the window: a left side at 210 moves by -9 to 201,
    // beside the edge at 200. The other axis then lines up near edges, as in 195 + 5 = 200, or
    // stays at 0. The sixteen pixels count from that stopping place: 217 - 201 = 16 snaps, while
    // 218 gives kNoSnap in both axes even though the tops are level.
    const SnapCase cases[] = {
        {"right side, tops near", {210, 105, 260, 150}, w, {-9, -5}},
        {"right side, bottoms near", {210, 120, 260, 195}, w, {-9, 5}},
        {"right side, neither aligned", {210, 130, 260, 160}, w, {-9, 0}},
        {"left side", {40, 100, 90, 150}, w, {9, 0}},
        {"below, lefts near", {110, 210, 150, 250}, w, {-10, -9}},
        {"above, rights near", {150, 40, 195, 92}, w, {5, 7}},
        {"seventeen away", {218, 100, 260, 150}, w, {kNoSnap, kNoSnap}},
        {"exactly sixteen", {217, 100, 260, 150}, w, {-16, 0}},
    };
    for (const SnapCase& c : cases) {
        const POINT got = SnapEdges(c.outline, c.window);
        EXPECT_EQ(got.x, c.offset.x) << c.what;
        EXPECT_EQ(got.y, c.offset.y) << c.what;
    }
}

TEST(PalettePlacementTest, ComputePaletteSnapPrefersPalettesThenTheWorkArea)
{
    const RECT area{0, 0, 800, 600};
    const std::vector<RECT> frames{{100, 100, 200, 200}};
    // Near a palette: kind 1, flush beside it.
    PaletteSnap snap = ComputePaletteSnap({205, 100, 255, 150}, area, frames, false, {230, 120});
    EXPECT_EQ(snap.kind, 1);
    // 205 - 4 = 201, the same one-pixel gap that SnapEdges leaves.
    EXPECT_EQ(snap.offset.x, -4);
    EXPECT_EQ(snap.offset.y, 0);
    // Near two work-area edges: kind 3.
    snap = ComputePaletteSnap({790 - 50, 590 - 40, 790, 590}, area, frames, false, {770, 570});
    EXPECT_EQ(snap.kind, 3);
    // 790 + 10 = 800 and 590 + 10 = 600: against the work area the outline lies flush, without the
    // gap pixel.
    EXPECT_EQ(snap.offset.x, 10);
    EXPECT_EQ(snap.offset.y, 10);
    // One work-area axis only: kind 0, the other axis 0.
    snap = ComputePaletteSnap({400, 5, 450, 50}, area, frames, false, {420, 20});
    // Kind 0 comes with a real offset here, so a caller can't take it to mean that nothing
    // snapped; kNoSnap in the offsets tells that.
    EXPECT_EQ(snap.kind, 0);
    EXPECT_EQ(snap.offset.x, 0);
    EXPECT_EQ(snap.offset.y, -5);
    // Nothing near.
    snap = ComputePaletteSnap({400, 300, 450, 350}, area, frames, false, {420, 320});
    EXPECT_EQ(snap.offset.x, kNoSnap);
    EXPECT_EQ(snap.offset.y, kNoSnap);
    // Shift: to the edge toward the cursor, the top 2 pixels inside.
    snap = ComputePaletteSnap({400, 300, 450, 350}, area, {}, true, {400, 10});
    EXPECT_EQ(snap.offset.x, 0);
    // 300 - 298 = 2. The sixteen-pixel reach does not apply here, as the top starts 300 pixels
    // from the edge.
    EXPECT_EQ(snap.offset.y, -298);
}

TEST(PalettePlacementTest, FiveGroupsOf116InA300HighAreaMakeTwoColumns)
{
    const RECT area{0, 0, 800, 300};
    // The cascade carries its place from one call to the next, so the five calls have to go to the
    // same object.
    GroupCascade cascade;
    std::vector<POINT> at;
    for (int i = 0; i < 5; ++i)
        at.push_back(cascade.Next(area, 208, 116));
    EXPECT_EQ(at[0].x, 800 - 208 - 10);
    EXPECT_EQ(at[0].y, 1);
    EXPECT_EQ(at[1].x, at[0].x);
    // 1 + 116 + 1 = 118 leaves one pixel between groups. A third one below would start at 235 and
    // end at 351, past the height of 300.
    EXPECT_EQ(at[1].y, 118);
    // The third does not fit under the second: a new column 7 pixels left of the first.
    EXPECT_EQ(at[2].x, at[0].x - 7 - 208);
    EXPECT_EQ(at[2].y, 1);
    EXPECT_EQ(at[3].x, at[2].x);
    EXPECT_EQ(at[3].y, 118);
    // The second column, at x = 367, is full too, so the fifth group goes on to x = 367 - 7 - 208
    // = 152.
    EXPECT_EQ(at[4].x, at[2].x - 7 - 208);
}

TEST(PalettePlacementTest, DragCursorLimitsKeepADraggedTabsOutlineTopInside)
{
    const RECT client{100, 50, 900, 650};
    // A press at y = 88 on a frame whose top is 60 has a depth of 28, so the upper limit becomes
    // 52 + 28 = 80 and the frame's top stays at 52 or below. The depth of 40 - 60 is negative and
    // counts as 0.
    const struct {
        const char* what;
        POINT start;
        LONG frameTop;
        bool limit;
        RECT limits;
    } cases[] = {
        {"a caption drag: the client area inset by 2", {300, 80}, 60, false, {102, 52, 898, 648}},
        {"a tab drag: the top lowered by the press's depth", {300, 88}, 60, true,
         {102, 80, 898, 648}},
        {"a press at the frame's top lowers nothing", {300, 60}, 60, true, {102, 52, 898, 648}},
        {"a press above the frame raises nothing", {300, 40}, 60, true, {102, 52, 898, 648}},
    };
    for (const auto& c : cases)
        ExpectRect(DragCursorLimits(client, c.start, c.frameTop, c.limit), c.limits, c.what);
}

TEST(PalettePlacementTest, KeepFrameInAreaMovesLeastAndKeepsSize)
{
    const RECT area{0, 0, 300, 200};
    // The input comes first, the expected frame second. The second case sticks out on two sides
    // and moves by 20 and -50, still 100 by 100.
    const RECT cases[][2] = {
        {{250, 10, 350, 60}, {200, 10, 300, 60}},
        {{-20, 150, 80, 250}, {0, 100, 100, 200}},
        {{10, 10, 60, 60}, {10, 10, 60, 60}},
    };
    for (const auto& c : cases) {
        const RECT got = KeepFrameInArea(c[0], area);
        EXPECT_EQ(got.left, c[1].left);
        EXPECT_EQ(got.top, c[1].top);
        EXPECT_EQ(got.right, c[1].right);
        EXPECT_EQ(got.bottom, c[1].bottom);
    }
}

TEST(PalettePlacementTest, AResizedFrameOnTheBottomOrRightEdgeGrowsAwayFromIt)
{
    const RECT area{0, 0, 300, 200};
    struct Case {
        const char* what;
        RECT before;
        RECT resized;
        RECT expected;
    };
    // The frame before resizing decides which side is held, and a few pixels short still counts as
    // on the edge: 197 of 200, 298 of 300. The held side stays and the opposite one moves: a
    // height of 77 above 197 gives the top 120, a width of 130 left of 298 gives 168.
    const Case cases[] = {
        {"free: grows down and right", {10, 10, 110, 60}, {10, 10, 150, 100}, {10, 10, 150, 100}},
        {"on the bottom edge: grows upward", {10, 150, 110, 197}, {10, 150, 110, 227},
         {10, 120, 110, 197}},
        {"on the right edge: grows leftward", {200, 10, 298, 60}, {200, 10, 330, 60},
         {168, 10, 298, 60}},
        {"taller than the area: cut to it", {10, 10, 110, 60}, {10, 10, 110, 400},
         {10, 0, 110, 200}},
        {"shrinking on the bottom edge keeps the bottom", {10, 100, 110, 199}, {10, 100, 110, 140},
         {10, 159, 110, 199}},
    };
    // The resized frame is passed before the earlier one, the reverse of their order in Case.
    for (const Case& c : cases)
        ExpectRect(KeepResizedFrameInArea(c.resized, c.before, area), c.expected, c.what);
}

std::vector<GroupLayout> TwoGroups()
{
    GroupLayout a;
    a.frame = RECT{500, 1, 708, 117};
    a.panes = {{0, 3, 0, -2, "Styles"}, {1, 3, 0, -1, "Colors"}};
    GroupLayout b;
    b.shown = 0;
    b.frame = RECT{500, 118, 708, 234};
    b.panes = {{1, 2, 0, -4, "Layers"}};
    return {a, b};
}

TEST(PalettePlacementTest, LayoutBlockHasItsSizeAndReadsBackAsWritten)
{
    const std::vector<GroupLayout> groups = TwoGroups();
    const std::vector<std::uint8_t> block = WritePaletteLayout(groups);
    // A pane takes 14 fixed bytes, six title characters and a NUL, which makes 93 bytes in all.
    EXPECT_EQ(block.size(), 2u + 14 * 2 + (6 + 15) + (6 + 15) + (6 + 15));
    EXPECT_EQ(block.size(), PaletteLayoutSize(groups));
    std::vector<GroupLayout> read;
    ASSERT_EQ(ReadPaletteLayout(block, &read), lc::kNoErr);
    // The lines below index into the list, so a wrong size has to end the test here.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].shown, 0u);
    EXPECT_EQ(read[0].frame.left, 500);
    EXPECT_EQ(read[1].frame.bottom, 234);
    ASSERT_EQ(read[0].panes.size(), 2u);
    EXPECT_EQ(read[0].panes[1].id, -1);
    EXPECT_EQ(read[0].panes[1].front, 1u);
    EXPECT_EQ(read[1].panes[0].title, "Layers");
}

TEST(PalettePlacementTest, DamagedLayoutBlocksAreRefusedWhole)
{
    const std::vector<std::uint8_t> good = WritePaletteLayout(TwoGroups());
    std::vector<std::vector<std::uint8_t>> damaged;
    // A group count past the end.
    damaged.push_back(good);
    damaged.back()[0] = 9;
    // A pane count past the end.
    damaged.push_back(good);
    damaged.back()[2] = 200;
    // The last title without its NUL.
    damaged.push_back(good);
    damaged.back().pop_back();
    // Cut inside a record.
    damaged.push_back(std::vector<std::uint8_t>(good.begin(), good.begin() + 20));
    // Bytes left over.
    damaged.push_back(good);
    damaged.back().push_back(0);
    // An unregistered palette number.
    damaged.push_back(good);
    // Skips the group count and the first group's 14 bytes, then goes 12 bytes into its first pane
    // record.
    damaged.back()[2 + 14 + 12] = 7;
    // An empty block lacks even the group count and is an error, not a layout of zero groups.
    damaged.push_back({});
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        // Starts with one element, so the check for emptiness shows that a failed read clears what
        // the caller passed in.
        std::vector<GroupLayout> read(1);
        EXPECT_EQ(ReadPaletteLayout(damaged[i], &read), kErrLayoutDamaged) << i;
        EXPECT_TRUE(read.empty()) << i;
    }
}

}  // namespace
