// The drags of the list panes: the row a held drag reaches with the list scrolling one row at
// a time past its ends, the drop position of a drag of layer rows, which rows take the
// selection mark, and the layers' insertion marker drawn in XOR (a second drawing leaves no
// trace).
#include "color/LayersList.h"
#include "color/LayersPane.h"
#include "color/ListPane.h"

#include "platform/win/Gdi.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A list 100 pixels high of rows 20 high: five rows shown.
TEST(AutoScrollRow, ReachesTheRowUnderThePointOrScrollsOneRowPastTheEnds)
{
    struct Case {
        int y, rows, top;
        int row, topAfter;
    } const cases[] = {
        {0, 10, 0, 0, 0},      // the first row
        {59, 10, 2, 4, 2},     // inside: the row under the point, no scroll
        {99, 3, 0, 2, 0},      // past the rows: the last row
        {-1, 10, 3, 2, 2},     // above: up one row, the first row shown
        {-40, 10, 0, 0, 0},    // above at the top: no further
        {100, 10, 0, 5, 1},    // below: down one row, the last row shown
        {250, 10, 5, 9, 5},    // below at the last page: no further
        {120, 4, 0, 3, 0},     // below a list that fits: nothing to scroll
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "y " << c.y << " rows " << c.rows << " top " << c.top);
        int top = c.top;
        EXPECT_EQ(AutoScrollRow(c.y, 100, 20, c.rows, &top), c.row);
        EXPECT_EQ(top, c.topAfter);
    }
    int top = 0;
    EXPECT_EQ(AutoScrollRow(10, 100, 20, 0, &top), -1);
    EXPECT_EQ(top, 0);
}

TEST(LayerDropPosition, IsTheNearestRowBoundaryWithinTheRows)
{
    struct Case {
        int y, top, rows;
        int position;
    } const cases[] = {
        {0, 0, 6, 0},      // above the first row
        {9, 0, 6, 0},      // upper half of row 0
        {10, 0, 6, 1},     // lower half of row 0: below it
        {45, 2, 6, 4},     // lower half of the third row shown
        {99, 0, 3, 3},     // past the rows: the end
        {-5, 2, 6, 2},     // above the list: the first row shown
        {130, 1, 8, 6},    // below the list: after the last row shown
        {130, 4, 6, 6},    // ... never past the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "y " << c.y << " top " << c.top);
        EXPECT_EQ(LayerDropPosition(c.y, 100, 20, c.top, c.rows), c.position);
    }
    EXPECT_EQ(LayerDropPosition(10, 100, 20, 0, 0), -1);
}

TEST(SelectionMarkTarget, IsAnotherRowWhoseLayerIsNotBothHiddenAndLocked)
{
    LayersListState saved = LayersList();
    LayersList().rows = std::vector<LayerRow>(4);
    LayersList().rows[1].hidden = 1;
    LayersList().rows[2].locked = 1;
    LayersList().rows[3].hidden = 1;
    LayersList().rows[3].locked = 1;
    EXPECT_FALSE(SelectionMarkTargetAllowed(0, 0));   // its own row
    EXPECT_TRUE(SelectionMarkTargetAllowed(0, 1));    // hidden only
    EXPECT_TRUE(SelectionMarkTargetAllowed(0, 2));    // locked only
    EXPECT_FALSE(SelectionMarkTargetAllowed(0, 3));   // both
    EXPECT_FALSE(SelectionMarkTargetAllowed(0, 4));   // past the rows
    EXPECT_FALSE(SelectionMarkTargetAllowed(0, -1));
    LayersList() = saved;
}

TEST(LayerInsertionMarker, DrawnTwiceLeavesThePixelsAsTheyWere)
{
    constexpr int kWidth = 120, kHeight = 20;
    HDC dc = CreateCompatibleDC(0);
    ASSERT_NE(dc, HDC{0});
    HBITMAP bitmap = CreateCompatibleBitmap(dc, kWidth, kHeight);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // Rows of white and a grey band: the XOR must restore both.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            SetPixel(dc, x, y, x >= 60 && x < 80 ? RGB(128, 64, 32) : RGB(255, 255, 255));
    std::vector<COLORREF> before;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            before.push_back(GetPixel(dc, x, y));

    DrawLayerInsertionMarker(dc, 10, kWidth);
    EXPECT_EQ(GetPixel(dc, 45, 10), RGB(0, 0, 0));          // the line starts at x 45
    EXPECT_EQ(GetPixel(dc, kWidth - 3, 10), RGB(0, 0, 0));  // ... and ends before right - 2
    EXPECT_EQ(GetPixel(dc, kWidth - 2, 10), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 44, 10), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 46, 7), RGB(0, 0, 0));           // an arrow head above the line
    EXPECT_EQ(GetPixel(dc, 46, 13), RGB(0, 0, 0));          // ... and below it
    EXPECT_NE(GetPixel(dc, 70, 10), RGB(128, 64, 32));      // the band inverted too

    DrawLayerInsertionMarker(dc, 10, kWidth);
    std::size_t differing = 0;
    for (int y = 0, i = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x, ++i)
            if (GetPixel(dc, x, y) != before[static_cast<std::size_t>(i)])
                ++differing;
    EXPECT_EQ(differing, 0u);

    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

}  // namespace
