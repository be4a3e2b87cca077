/*
 * Draws selection handles and text-block tabs into an in-memory bitmap and checks the result by
 * reading and counting pixels. HandlesTest makes the bitmap the current draw DC, and the fixtures
 * derived from it add a view transform or the tab symbols on top, undoing their own part before
 * the base tears down. Much of the checking rests on inversion: black handles flip the pixels
 * below them, so a second drawing must bring the old page back, noise included. Pixel counts back
 * up the position checks, because a stray or overlapping handle changes the total. One test uses a
 * real window instead, since a repaint request needs an update region.
 */
#include "view/Handles.h"

#include "view/DrawDC.h"
#include "view/ViewTransform.h"

#include "store/Layers.h"
#include "store/PageRecords.h"

#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"
#include "platform/win/tests/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

namespace {

using lc::win::testing::FillNoise;
using lc::win::testing::MemoryDc;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

class HandlesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A handle is a square of side 6 that starts 3 pixels left of and above its point, so one
        // at (10, 10) covers 7 to 12 on both axes.
        SetHandleMetrics(6, 3);
        // The DC that was current is kept for TearDown. The draw functions take no DC argument and
        // draw into the current one.
        m_old = SetCurrentDrawDC(m_mem.dc());
        m_mem.Fill(kWhite);
    }
    void TearDown() override
    {
        SetCurrentDrawDC(m_old);
        // The metrics outlive a test, and the line handle test changes them to 4 and 1, so the
        // usual pair is set again here.
        SetHandleMetrics(6, 3);
    }
    // True when the whole w x w square of a handle at (x, y) is black.
    bool HandleAt(int x, int y) const
    {
        // The side and offset are fixed here, so this answers correctly only under metrics of 6
        // and 3. Pixels outside the square are not looked at, so callers count the black pixels as
        // well.
        for (int dy = 0; dy < 6; ++dy)
            for (int dx = 0; dx < 6; ++dx)
                if (GetPixel(m_mem.dc(), x - 3 + dx, y - 3 + dy) != kBlack)
                    return false;
        return true;
    }
    MemoryDc m_mem{80, 60};
    HDC m_old = 0;
};

TEST_F(HandlesTest, HollowHandleInvertsOnlyTheBorderOfItsSquare)
{
    DrawHollowHandle(10, 10);
    RECT box = m_mem.BoundsOf(kBlack);
    EXPECT_EQ(box.left, 7);
    EXPECT_EQ(box.top, 7);
    EXPECT_EQ(box.right, 13);
    // Right and bottom are exclusive: the last black column and row are 12, and 7 + 6 = 13.
    EXPECT_EQ(box.bottom, 13);
    // A 6 x 6 square has 36 pixels and its inside 4 x 4 = 16, which leaves 20 for a border one
    // pixel wide.
    EXPECT_EQ(m_mem.CountOf(kBlack), 20);
    EXPECT_EQ(GetPixel(m_mem.dc(), 9, 9), kWhite);

    // On noise a handle painted in a fixed colour could not be undone by a second drawing, so this
    // tells inverting from painting.
    FillNoise(m_mem.dc(), 80, 60, 11);
    const std::vector<COLORREF> before = m_mem.Pixels();
    DrawHollowHandle(40, 30);
    EXPECT_NE(m_mem.Pixels(), before);
    DrawHollowHandle(40, 30);
    EXPECT_EQ(m_mem.Pixels(), before);
}

TEST_F(HandlesTest, RectHandlesSitOnCornersAndEdgeMiddlesByStyle)
{
    // Right and bottom are exclusive here, so the far handles sit on the last pixel inside the
    // rectangle, at 71 - 1 and 51 - 1.
    const RECT rect{10, 8, 71, 51};   // right and bottom handles at 70 and 50; middles 40, 29
    struct Place {
        int x, y;
    };
    const Place corners[] = {{10, 8}, {70, 8}, {10, 50}, {70, 50}};
    const Place topBottom[] = {{40, 8}, {40, 50}};
    const Place sides[] = {{10, 29}, {70, 29}};
    const struct {
        std::int16_t style;
        bool corners;
        bool topBottom;
    } cases[] = {
        {kHandleStyleCorners, true, false},
        {kHandleStyleAll, true, true},
        {kHandleStyleCornersAndSides, true, false},
        {kHandleStyleMiddles, false, true},
    };
    for (const auto& c : cases) {
        m_mem.Fill(kWhite);
        DrawRectHandles(rect, kNoLayerColor, true, c.style);
        for (const Place& p : corners)
            EXPECT_EQ(HandleAt(p.x, p.y), c.corners) << "style " << c.style;
        for (const Place& p : topBottom)
            EXPECT_EQ(HandleAt(p.x, p.y), c.topBottom) << "style " << c.style;
        // The two side middles are expected in each of the four styles, which is why the table has
        // no column for them.
        for (const Place& p : sides)
            EXPECT_TRUE(HandleAt(p.x, p.y)) << "style " << c.style;
        // Two side handles are the base count. With corners and top and bottom middles it is 2 + 4
        // + 2 = 8 handles, or 8 * 36 = 288 black pixels. Two overlapping handles would cancel each
        // other where they meet and lower the count.
        const int handles = 2 + (c.corners ? 4 : 0) + (c.topBottom ? 2 : 0);
        EXPECT_EQ(m_mem.CountOf(kBlack), handles * 36) << "style " << c.style;
        // The show flag is still true: the second drawing removes the handles by inverting again,
        // not by a hide.
        DrawRectHandles(rect, kNoLayerColor, true, c.style);
        EXPECT_EQ(m_mem.CountOf(kBlack), 0) << "style " << c.style;
    }
}

TEST_F(HandlesTest, LineHandlesAtBothEndsFollowTheMetrics)
{
    SetHandleMetrics(4, 1);
    DrawLineHandles(RECT{5, 6, 50, 40}, kNoLayerColor, true);
    // Two handles of 4 x 4 pixels, 16 each.
    EXPECT_EQ(m_mem.CountOf(kBlack), 32);
    EXPECT_EQ(GetPixel(m_mem.dc(), 4, 5), kBlack);    // (x - e, y - e)
    EXPECT_EQ(GetPixel(m_mem.dc(), 7, 8), kBlack);    // its far corner
    EXPECT_EQ(GetPixel(m_mem.dc(), 8, 9), kWhite);
    // The second handle starts at (50 - 1, 40 - 1). Unlike the rectangle handles, a line's right
    // and bottom are taken as the end point itself, with no pixel subtracted first.
    EXPECT_EQ(GetPixel(m_mem.dc(), 49, 39), kBlack);
    DrawLineHandles(RECT{5, 6, 50, 40}, kNoLayerColor, true);
    EXPECT_EQ(m_mem.CountOf(kBlack), 0);
}


TEST_F(HandlesTest, HandleColourDecidesHowItIsDrawn)
{
    const COLORREF red = GetLayerColorRef(1);
    // The colour checks below compare with this value, so the test stops here if layer colour 1 is
    // something else.
    ASSERT_EQ(red, RGB(255, 0, 0));
    EXPECT_EQ(HandleColorOf(kNoLayerColor), kBlack);
    EXPECT_EQ(HandleColorOf(0), kBlack);

    // The default black colour inverts: drawn twice over any page, the handle is gone.
    FillNoise(m_mem.dc(), 80, 60, 5);
    const std::vector<COLORREF> page = m_mem.Pixels();
    for (const std::int16_t colour : {kNoLayerColor, std::int16_t{0}}) {
        DrawHandle(colour, 20, 20, true, false);
        // Checked before the hide, so that a call which draws nothing cannot pass the comparison
        // that follows.
        EXPECT_NE(m_mem.Pixels(), page) << colour;
        DrawHandle(colour, 20, 20, false, false);
        EXPECT_EQ(m_mem.Pixels(), page) << "show then hide of colour " << colour;
    }
    // Without layer colour the DC's brush inverts the square: twice, gone again.
    DrawHandle(1, 20, 20, true, true);
    EXPECT_NE(m_mem.Pixels(), page);
    DrawHandle(1, 20, 20, true, true);
    EXPECT_EQ(m_mem.Pixels(), page);

    // A layer colour is copied on show, whatever lies under it, and a hide leaves white.
    DrawHandle(1, 20, 20, true, false);
    // A second show tells copying from inverting: an inverted square would be back to the page by
    // now, while a copied one is still red.
    DrawHandle(1, 20, 20, true, false);
    for (int dy = 0; dy < 6; ++dy)
        for (int dx = 0; dx < 6; ++dx)
            EXPECT_EQ(GetPixel(m_mem.dc(), 17 + dx, 17 + dy), red);
    // Pixels() is row by row and 80 wide, so (x, y) is at y * 80 + x. The handle covers 17 to 22,
    // which makes (16, 16) the nearest pixel diagonally outside it, as (23, 23) is at the far
    // corner.
    EXPECT_EQ(GetPixel(m_mem.dc(), 16, 16), page[16 * 80 + 16]);
    DrawHandle(1, 20, 20, false, false);
    for (int dy = 0; dy < 6; ++dy)
        for (int dx = 0; dx < 6; ++dx)
            EXPECT_EQ(GetPixel(m_mem.dc(), 17 + dx, 17 + dy), kWhite);
    EXPECT_EQ(GetPixel(m_mem.dc(), 23, 23), page[23 * 80 + 23]);
}

// Gives the window default handling, so the handle pixels checked below come from DrawHandle.
LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST(HandlesWindowTest, HidingAColouredHandleAsksForThePageUnderIt)
{
    lc::win::ResetWindowManager();
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "HandlesTestWindow";
    ASSERT_NE(RegisterClassA(&wc), 0);
    const HWND window = CreateWindowExA(0, "HandlesTestWindow", "pub", WS_POPUP | WS_VISIBLE, 0,
                                        0, 100, 80, 0, 0, 0, nullptr);
    ASSERT_NE(window, 0u);
    // A new visible window starts with its client area waiting for paint. Clearing that lets the
    // update rectangle below show just what DrawHandle asks for.
    ValidateRect(window, nullptr);
    // This test does not use the HandlesTest fixture, so it has to set the metrics itself.
    SetHandleMetrics(6, 3);

    // Makes the window's DC the current one and ties it to the window, which is how a hide can
    // know what to invalidate. PopWindowDC below must match it.
    const HDC dc = PushWindowDC(window);
    ASSERT_NE(dc, 0u);
    EXPECT_EQ(CurrentDrawWindow(), window);
    DrawHandle(2, 40, 30, true, false);
    EXPECT_EQ(GetPixel(dc, 40, 30), RGB(0, 255, 0));
    RECT update{};
    EXPECT_FALSE(GetUpdateRect(window, &update, FALSE)) << "showing needs no repaint";

    DrawHandle(2, 40, 30, false, false);
    // White stands in until the window repaints. The handle was copied over the page, so drawing
    // it again could not restore what was there.
    EXPECT_EQ(GetPixel(dc, 40, 30), kWhite);
    ASSERT_TRUE(GetUpdateRect(window, &update, FALSE));
    // The update rectangle is exactly the handle's square: 40 - 3 = 37 and 37 + 6 = 43 across, 27
    // to 33 down.
    EXPECT_EQ(update.left, 37);
    EXPECT_EQ(update.top, 27);
    EXPECT_EQ(update.right, 43);
    EXPECT_EQ(update.bottom, 33);
    PopWindowDC(window);
    EXPECT_EQ(CurrentDrawWindow(), 0u);

    // An off-screen DC has no window: the hide only paints white.
    MemoryDc mem(20, 20);
    const HDC old = SetCurrentDrawDC(mem.dc());
    // Drops the rectangle left by the hide above, which would otherwise still be reported after
    // the off-screen hide.
    ValidateRect(window, nullptr);
    DrawHandle(2, 10, 10, false, false);
    EXPECT_EQ(GetPixel(mem.dc(), 10, 10), kWhite);
    EXPECT_FALSE(GetUpdateRect(window, &update, FALSE));
    // Must come before the end of the test, where the memory DC that is still current is
    // destroyed.
    SetCurrentDrawDC(old);
    lc::win::ResetWindowManager();
}

// ---- handles of objects through the view transform ----

class SegmentHandlesTest : public HandlesTest {
protected:
    void SetUp() override
    {
        HandlesTest::SetUp();
        // Comes after the base SetUp and turns document units into pixels by dividing by 20, so
        // 200 becomes 10 and 1000 becomes 50.
        SetPlainViewTransform(1, 20, 0, 0);   // 20 twips a pixel
    }
    // The document state is shared, so it is put back to its defaults before the base restores the
    // DC.
    void TearDown() override
    {
        *CurrentPubChange() = DocumentState{};
        HandlesTest::TearDown();
    }
};

TEST_F(SegmentHandlesTest, HandlesSitOnTheObjectsQuadrilateral)
{
    SEGMENT box{};
    SetSegKind(&box, kSegKindBox);
    box.bounds = ShortRect(200, 200, 1000, 800);   // (10, 10) - (50, 40) on the screen
    box.transformRef = kNoTransform;
    box.layerKey = kNoLayerKey;
    // The weight counts 64ths of a twip: 6400 / 64 = 100 twips, and 100 / 20 = 5 pixels. The
    // middles therefore move from 10 to 15 and from 50 to 45 across, and from 10 to 15 and 40 to
    // 35 down.
    const std::uint32_t weight = 6400;   // 100 twips: style 3 insets by 5 pixels
    // The weight sits at byte 34 of the record, which is no multiple of four, so it is copied as
    // bytes rather than written through a 32-bit pointer. The offset has to follow the layout of
    // SEGMENT.
    std::memcpy(reinterpret_cast<std::uint8_t*>(&box) + 34, &weight, sizeof weight);

    struct Place {
        int x, y;
    };
    const struct {
        std::int16_t style;
        std::vector<Place> at;
    } cases[] = {
        {kHandleStyleCorners, {{10, 10}, {10, 40}, {50, 40}, {50, 10}, {10, 25}, {50, 25}}},
        {kHandleStyleAll,
         {{10, 10}, {10, 40}, {50, 40}, {50, 10}, {30, 10}, {30, 40}, {10, 25}, {50, 25}}},
        {kHandleStyleMiddles, {{30, 15}, {30, 35}, {15, 25}, {45, 25}}},
    };
    for (const auto& c : cases) {
        m_mem.Fill(kWhite);
        ASSERT_EQ(DrawSegmentHandles(&box, true, c.style), lc::kNoErr);
        for (const Place& p : c.at)
            EXPECT_TRUE(HandleAt(p.x, p.y)) << "style " << c.style << " at " << p.x << ", " << p.y;
        // The count shows that no handle appears beyond the listed ones: the corner style has six
        // places here, so 6 * 36 = 216 pixels.
        EXPECT_EQ(m_mem.CountOf(kBlack), static_cast<int>(c.at.size()) * 36) << c.style;
        // For these colourless handles a hide is the same inversion as a show, so it clears the
        // square again.
        ASSERT_EQ(DrawSegmentHandles(&box, false, c.style), lc::kNoErr);
        EXPECT_EQ(m_mem.CountOf(kBlack), 0) << c.style;
    }
    EXPECT_EQ(DrawSegmentHandles(nullptr, true, kHandleStyleAll), lc::kErrRefused);
}

// ---- text-block tabs ----

class TextBlockTabsTest : public HandlesTest {
protected:
    void SetUp() override
    {
        HandlesTest::SetUp();
        // If this fails, googletest skips the test body but still runs TearDown.
        ASSERT_TRUE(BeginPatternBitmap());
    }
    void TearDown() override
    {
        EndPatternBitmap();
        HandlesTest::TearDown();
    }
    // Whether the 9 x 8 area from (x, y) shows symbol `index` inverted on white.
    bool SymbolAt(std::int16_t index, int x, int y, COLORREF ink) const
    {
        const std::uint16_t* rows = PatternBitmapRows(index);
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 9; ++col) {
                // The leftmost pixel is the top bit: column 0 reads bit 15 and column 8 reads bit
                // 7. The seven bits below are not part of the symbol's width.
                const bool on = (rows[row] >> (15 - col)) & 1;
                if (GetPixel(m_mem.dc(), x + col, y + row) != (on ? ink : kWhite))
                    return false;
            }
        return true;
    }
};

TEST_F(TextBlockTabsTest, EachSymbolSitsAtItsEdgeWithTheEdgeLine)
{
    const RECT block{20, 20, 61, 40};   // symbols at x = 35
    // A top symbol is eight rows high and ends right above the block, 20 - 8 = 12, with its line
    // on the block's first row, 20. A bottom symbol starts at 40 + 1 = 41, and its line is on the
    // last row inside the block, 39.
    const struct {
        std::int16_t index;
        int symbolTop;
        int lineY;
        COLORREF ink;
    } cases[] = {
        {kTabTopPlus, 12, 20, kBlack},
        {kTabTopEmpty, 12, 20, kBlack},
        {kTabBottomEmpty, 41, 39, kBlack},
        {kTabBottomPlus, 41, 39, kBlack},
        {kTabBottomMore, 41, 39, RGB(255, 64, 64)},   // white XOR RGB(0, 191, 191)
    };
    for (const auto& c : cases) {
        m_mem.Fill(kWhite);
        ASSERT_TRUE(SetPatternBitmap(c.index));
        EXPECT_EQ(PatternBitmapIndex(), c.index);
        DrawTextBlockTabs(block, kNoLayerColor, true, true, nullptr, false);
        EXPECT_TRUE(SymbolAt(c.index, 35, c.symbolTop, c.ink)) << "symbol " << c.index;
        for (int x = 20; x < 61; ++x)
            ASSERT_EQ(GetPixel(m_mem.dc(), x, c.lineY), kBlack) << "symbol " << c.index;
        // The line covers x = 20 to 60, the block's exclusive width, and must not run over either
        // end.
        EXPECT_EQ(GetPixel(m_mem.dc(), 19, c.lineY), kWhite);
        EXPECT_EQ(GetPixel(m_mem.dc(), 61, c.lineY), kWhite);
        // The tab and the line, nothing else: no corner handles were asked for.
        const int ink = m_mem.CountOf(c.ink) + (c.ink == kBlack ? 0 : m_mem.CountOf(kBlack));
        int symbolInk = 0;
        // Counts the set bits of whole 16-bit rows, so the total below also relies on the bits
        // right of the ninth column being clear.
        for (int row = 0; row < 8; ++row)
            symbolInk += std::popcount(PatternBitmapRows(c.index)[row]);
        // The line gives 61 - 20 = 41 pixels. Symbol and line must not overlap, or the sum would
        // not hold.
        EXPECT_EQ(ink, 41 + symbolInk) << "symbol " << c.index;
    }
    EXPECT_FALSE(SetPatternBitmap(5));
    // A refused index leaves the symbol chosen last, here the final one of the loop, in place.
    EXPECT_EQ(PatternBitmapIndex(), kTabBottomMore);
}

TEST_F(TextBlockTabsTest, ZeroHeightBlockShowsABottomTabButNoEdgeLine)
{
    ASSERT_TRUE(SetPatternBitmap(kTabBottomPlus));
    // Top and bottom are equal, so the block has no row of its own to carry a bottom line.
    const RECT flat{20, 30, 61, 30};
    DrawTextBlockTabs(flat, kNoLayerColor, true, false, nullptr, false);
    EXPECT_TRUE(SymbolAt(kTabBottomPlus, 35, 31, kBlack));
    for (int x = 0; x < 80; ++x) {
        // Row 29 is where a bottom line would fall (30 - 1) and row 30 is the block's top. A
        // handle on either edge would cross these rows too, so this also rules out handles.
        EXPECT_EQ(GetPixel(m_mem.dc(), x, 29), kWhite) << x;
        EXPECT_EQ(GetPixel(m_mem.dc(), x, 30), kWhite) << x;
    }

    // A top tab on the same block has its line and the handles at its ends.
    m_mem.Fill(kWhite);
    ASSERT_TRUE(SetPatternBitmap(kTabTopEmpty));
    DrawTextBlockTabs(flat, kNoLayerColor, true, false, nullptr, false);
    // The left handle is centred on (20, 30) and covers 17 to 22 by 27 to 32, so this pixel
    // belongs to the handle and lies clear of the line.
    EXPECT_EQ(GetPixel(m_mem.dc(), 18, 28), kBlack) << "the handle at the line's left end";
    EXPECT_EQ(GetPixel(m_mem.dc(), 20, 30), kWhite) << "handle and line both invert here";
    EXPECT_EQ(GetPixel(m_mem.dc(), 40, 30), kBlack) << "the line";
    // The line's last pixel is at 60, so this handle covers 57 to 62 and (62, 32) is its far
    // corner.
    EXPECT_EQ(GetPixel(m_mem.dc(), 62, 32), kBlack) << "the handle at its right end";
}

TEST_F(TextBlockTabsTest, TabsDrawnTwiceAreGone)
{
    FillNoise(m_mem.dc(), 80, 60, 9);
    const std::vector<COLORREF> page = m_mem.Pixels();
    Quad outline{};
    // A rectangle turned on the page: its sides (-10, 20) and (30, 15) are at right angles, as
    // -300 + 300 = 0.
    outline.points[0] = ShortPoint(30, 20);
    outline.points[1] = ShortPoint(20, 40);
    outline.points[2] = ShortPoint(50, 55);
    outline.points[3] = ShortPoint(60, 35);
    for (std::int16_t index = 0; index < kTabSymbolCount; ++index) {
        ASSERT_TRUE(SetPatternBitmap(index));
        // The outline is passed both times; the flag decides whether the tab follows it or the
        // upright rectangle.
        for (const bool rotated : {false, true}) {
            DrawTextBlockTabs(RECT{20, 20, 61, 40}, kNoLayerColor, true, false, &outline,
                              rotated);
            EXPECT_NE(m_mem.Pixels(), page) << index << " " << rotated;
            DrawTextBlockTabs(RECT{20, 20, 61, 40}, kNoLayerColor, true, false, &outline,
                              rotated);
            EXPECT_EQ(m_mem.Pixels(), page) << index << " " << rotated;
        }
    }
}

}  // namespace
