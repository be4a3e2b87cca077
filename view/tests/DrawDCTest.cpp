/*
 * Draws into small memory DCs and real windows and compares the pixels with hand-counted shapes or
 * with the same drawing made directly through GDI. The line, frame, marker and brush calls take no
 * DC: they draw into a current DC that CurrentDcScope sets for a block or PushWindowDC sets for a
 * window. Inverting drawings are checked by drawing them twice over noise, which must bring back
 * every pixel. The marching phase, the display modes and the button style outlive a single call,
 * so tests set them first and put back those that would disturb others. The last parts check the
 * colours read through the colour services and the look of button faces.
 */
#include "view/DrawDC.h"

#include "view/ButtonFace.h"

#include "store/services/ColorServices.h"
#include "view/tests/CurrentDcScope.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/ListControls.h"
#include "platform/win/tests/GdiTestSupport.h"
#include "platform/win/tests/WmTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace {

using lc::win::testing::FillNoise;
using lc::win::testing::MemoryDc;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A rectangle as comparable values.
std::array<LONG, 4> Box(const RECT& r)
{
    // RECT has no comparison operator, while std::array compares by value and gtest can print it
    // when a check fails.
    return {r.left, r.top, r.right, r.bottom};
}

class DrawDCTest : public testing::Test {
protected:
    // Drawing objects the code keeps between calls are freed after each test, so none is carried
    // into the next one.
    void TearDown() override { FreeDrawObjects(); }
};

// ---- the raster-operation table ----

TEST_F(DrawDCTest, EachTableEntryHasTheEffectOfItsRop2Code)
{
    // The truth table of a pattern-and-destination operation, read from the ROP2 code: bit
    // (2P + D) of n - 1 gives the result for pattern bit P and destination bit D.
    for (int n = 1; n <= 16; ++n) {
        // A ternary raster code has one result bit for each pattern, source and destination bit,
        // at 4P + 2S + D. No source takes part here, so the bits for S = 0 and S = 1 are set
        // alike. For R2_NOT, n - 1 is 5, binary 0101: the result is 1 where D is 0, which sets
        // bits 0, 2, 4 and 6 and gives 0x55.
        unsigned expected = 0;
        for (int p = 0; p < 2; ++p)
            for (int d = 0; d < 2; ++d)
                if (((n - 1) >> (2 * p + d)) & 1)
                    expected |= (1u << (4 * p + d)) | (1u << (4 * p + 2 + d));
        // The truth table of a raster operation sits in bits 16 to 23 of its code; the low word is
        // not compared.
        EXPECT_EQ((RopToPatBlt(n) >> 16) & 0xFF, expected) << "ROP2 code " << n;
    }
    // Codes outside 1 to 16 answer 0 and do not read past the table.
    EXPECT_EQ(RopToPatBlt(0), 0u);
    EXPECT_EQ(RopToPatBlt(17), 0u);
    EXPECT_EQ(RopToPatBlt(-1), 0u);
}

TEST_F(DrawDCTest, PatBltThroughTheTableMatchesDrawingWithTheRop2Mode)
{
    // The three channels have different bit patterns, so a wrong operation is unlikely to give the
    // right pixels by chance.
    const HBRUSH brush = CreateSolidBrush(RGB(0x35, 0xC6, 0x5A));
    for (int n = 1; n <= 16; ++n) {
        MemoryDc byPatBlt(12, 6);
        MemoryDc byRop2(12, 6);
        // Both bitmaps get noise from the same seed, 77, and so start out equal; any later
        // difference comes from the drawing.
        FillNoise(byPatBlt.dc(), 12, 6, 77);
        FillNoise(byRop2.dc(), 12, 6, 77);
        const HGDIOBJ old1 = SelectObject(byPatBlt.dc(), brush);
        const HGDIOBJ old2 = SelectObject(byRop2.dc(), brush);
        {
            CurrentDcScope current(byPatBlt.dc());
            // DrawHLine fills with whatever brush is selected into the current DC, so the brush
            // has to be selected before this call.
            DrawHLine(0, 2, 12, n);
        }
        SelectObject(byRop2.dc(), GetStockObject(NULL_PEN));
        SetROP2(byRop2.dc(), n);
        // A rectangle with the null pen fills one pixel short on the right and bottom.
        Rectangle(byRop2.dc(), 0, 2, 13, 4);
        EXPECT_EQ(byPatBlt.Pixels(), byRop2.Pixels()) << "ROP2 code " << n;
        // The old brushes go back first because GDI does not delete a brush properly while a DC
        // still has it selected.
        SelectObject(byPatBlt.dc(), old1);
        SelectObject(byRop2.dc(), old2);
    }
    DeleteObject(brush);
}

// ---- lines and frames ----

TEST_F(DrawDCTest, LinesDrawOnePixelRunsFromTheirStart)
{
    MemoryDc mem(10, 10);
    mem.Fill(kWhite);
    CurrentDcScope current(mem.dc());
    DrawVLine(2, 3, 4, R2_NOT);
    // The third argument is a length: four pixels from y = 3 are rows 3 to 6, and the bounds end
    // at 7 because right and bottom are exclusive.
    EXPECT_EQ(Box(mem.BoundsOf(kBlack)), Box(RECT{2, 3, 3, 7}));
    // Inverting the same run again takes it away, leaving only the horizontal line for the next
    // two checks.
    DrawVLine(2, 3, 4, R2_NOT);
    DrawHLine(1, 8, 5, R2_BLACK);
    EXPECT_EQ(Box(mem.BoundsOf(kBlack)), Box(RECT{1, 8, 6, 9}));
    EXPECT_EQ(mem.CountOf(kBlack), 5);
}

TEST_F(DrawDCTest, FrameShapesFollowTheRectangleSize)
{
    struct Case {
        RECT rect;
        int pixels;     // pixels changed by one inverting frame
        RECT bounds;
    };
    // The columns are drawn at least one pixel high, the right one only from a width of two, and
    // the rows only fill the gap between the columns. For 5 x 4 that is two columns of 4 and two
    // rows of 3, 14 pixels. A corner covered twice would be inverted back to white and the count
    // would fall short.
    const Case cases[] = {
        {{3, 4, 3, 4}, 1, {3, 4, 4, 5}},      // empty: still one pixel of the left column
        {{3, 4, 9, 4}, 2, {3, 4, 9, 5}},      // zero height: both columns, one pixel each
        {{3, 4, 4, 9}, 5, {3, 4, 4, 9}},      // one wide: the left column only
        {{3, 4, 5, 9}, 10, {3, 4, 5, 9}},     // two wide: two columns, no rows
        {{3, 4, 8, 5}, 2, {3, 4, 8, 5}},      // one high: columns only
        {{3, 4, 8, 8}, 14, {3, 4, 8, 8}},     // 5 x 4: every border pixel once
    };
    for (const Case& c : cases) {
        MemoryDc mem(16, 16);
        mem.Fill(kWhite);
        CurrentDcScope current(mem.dc());
        PatFrameRect(c.rect, R2_NOT);
        EXPECT_EQ(mem.CountOf(kBlack), c.pixels) << c.rect.left << "," << c.rect.top << ","
                                                 << c.rect.right << "," << c.rect.bottom;
        EXPECT_EQ(Box(mem.BoundsOf(kBlack)), Box(c.bounds));
    }
}

TEST_F(DrawDCTest, InvertingFramesDrawnTwiceRestoreEveryPixel)
{
    MemoryDc mem(20, 20);
    FillNoise(mem.dc(), 20, 20, 5);
    const std::vector<COLORREF> before = mem.Pixels();
    // R2_NOT ignores the brush, but the two XOR modes combine it with the pixels, so a brush with
    // bits set in every channel has to be selected for them to show.
    const HBRUSH brush = CreateSolidBrush(RGB(0x80, 0x21, 0xC4));
    const HGDIOBJ oldBrush = SelectObject(mem.dc(), brush);
    CurrentDcScope current(mem.dc());
    const RECT rect{2, 3, 17, 15};
    for (int n : {R2_NOT, R2_XORPEN, R2_NOTXORPEN}) {
        PatFrameRect(rect, n);
        // Without this check a frame that draws nothing would also pass the restore check below.
        EXPECT_NE(mem.Pixels(), before);
        PatFrameRect(rect, n);
        EXPECT_EQ(mem.Pixels(), before) << "ROP2 code " << n;
    }
    PatFrameRectSides(rect, R2_NOT);
    PatFrameRectSides(rect, R2_NOT);
    EXPECT_EQ(mem.Pixels(), before);
    SelectObject(mem.dc(), oldBrush);
    DeleteObject(brush);
}

TEST_F(DrawDCTest, NothingIsDrawnWithoutACurrentDC)
{
    // A scope with 0 removes any current DC for the whole test and puts it back at the end. Each
    // call must then return quietly or answer false.
    CurrentDcScope none(0);
    DrawHLine(0, 0, 5, R2_BLACK);
    PatFrameRect(RECT{0, 0, 5, 5}, R2_BLACK);
    DrawDottedFrame(RECT{0, 0, 5, 5}, POINT{0, 0});
    EXPECT_FALSE(DrawVertexMarker(3, 3, 4));
    ColorBrushSelection selection;
    EXPECT_FALSE(SelectColorBrush(RGB(1, 2, 3), &selection));
    // A refused selection leaves the brush at 0, so the caller is not left with a handle to put
    // back or delete.
    EXPECT_EQ(selection.brush, HBRUSH{0});
}

TEST_F(DrawDCTest, PolygonsStopAtEightyPoints)
{
    MemoryDc mem(40, 20);
    mem.Fill(kWhite);
    // Forty points run along y = 0 from x = 0 to 9 and forty back along y = 10 from x = 10 to 1.
    // The first 80 therefore form a closed shape that stays at x = 10 or less.
    std::vector<POINT> points;
    for (int i = 0; i < 80; ++i)
        points.push_back(POINT{i < 40 ? i / 4 : 10 - (i - 40) / 4, i < 40 ? 0 : 10});
    for (int i = 0; i < 20; ++i)
        points.push_back(POINT{30 + i / 4, 15});   // beyond the limit: far to the right
    const HGDIOBJ old = SelectObject(mem.dc(), GetStockObject(BLACK_BRUSH));
    DrawPolygonPoints(mem.dc(), points.data(), static_cast<int>(points.size()));
    SelectObject(mem.dc(), old);
    const RECT drawn = mem.BoundsOf(kBlack);
    EXPECT_GT(mem.CountOf(kBlack), 0);
    // The points after the 80th have x from 30 to 34, so a single one of them drawn would push the
    // right edge far past 12.
    EXPECT_LE(drawn.right, 12);
}

// ---- the window-DC stack ----

class WindowDCStackTest : public lc::win::testing::WmTest {
protected:
    // The stack of window DCs belongs to the process, not to the fixture. A test that stops at a
    // failed ASSERT may leave pushes behind, so they are popped here, before the base class tears
    // down and while the window still exists.
    void TearDown() override
    {
        while (WindowDCDepth() > 0)
            PopWindowDC(m_window);
        SetCurrentDrawDC(0);
        WmTest::TearDown();
    }
    HWND m_window = 0;
};

TEST_F(WindowDCStackTest, NestedPushesRestoreInReverseOrderAndReleaseEveryDC)
{
    m_window = MakeTop(10, 10, 60, 40);
    ASSERT_NE(m_window, HWND{0});
    const HDC paint = CreateCompatibleDC(0);
    SetCurrentDrawDC(paint);   // a DC current before the first push is not kept

    // Each push takes a DC of its own even for the same window, so every level can be released
    // separately.
    const HDC a = PushWindowDC(m_window);
    const HDC b = PushWindowDC(m_window);
    const HDC c = PushWindowDC(m_window);
    ASSERT_NE(a, HDC{0});
    ASSERT_NE(b, HDC{0});
    ASSERT_NE(c, HDC{0});
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_EQ(CurrentDrawDC(), c);
    EXPECT_EQ(WindowDCDepth(), 3);
    EXPECT_EQ(CurrentDrawWindow(), m_window);

    // A fourth push is refused and changes nothing.
    EXPECT_EQ(PushWindowDC(m_window), HDC{0});
    EXPECT_EQ(WindowDCDepth(), 3);
    EXPECT_EQ(CurrentDrawDC(), c);

    PopWindowDC(m_window);
    EXPECT_EQ(CurrentDrawDC(), b);
    // GetROP2 answers 0 for a handle that is no longer a DC, which shows that the pop released it
    // and did not merely stop using it.
    EXPECT_EQ(GetROP2(c), 0);   // given back
    PopWindowDC(m_window);
    EXPECT_EQ(CurrentDrawDC(), a);
    EXPECT_EQ(GetROP2(b), 0);
    PopWindowDC(m_window);
    // The last pop leaves 0 and not the paint DC that was current before the first push. Code that
    // needs that DC again has to set it itself.
    EXPECT_EQ(CurrentDrawDC(), HDC{0});
    EXPECT_EQ(GetROP2(a), 0);
    EXPECT_EQ(WindowDCDepth(), 0);
    EXPECT_EQ(CurrentDrawWindow(), HWND{0}) << "the last pop leaves no window either";

    // A pop at depth 0 does nothing.
    SetCurrentDrawDC(paint);
    // At depth 0 even a DC set by SetCurrentDrawDC stays current, so an unmatched pop does not
    // take away what another caller set.
    PopWindowDC(m_window);
    EXPECT_EQ(CurrentDrawDC(), paint);
    EXPECT_EQ(WindowDCDepth(), 0);
    SetCurrentDrawDC(0);
    DeleteDC(paint);
}

TEST_F(WindowDCStackTest, AWindowWithoutADCIsRefusedWithoutChangingTheStack)
{
    m_window = MakeTop(0, 0, 30, 30);
    const HDC a = PushWindowDC(m_window);
    ASSERT_NE(a, HDC{0});
    const HWND gone = MakeTop(0, 0, 10, 10);
    // The handle has to be dead before the push, so that getting a DC for it fails. The push must
    // find that out before it touches the depth or the current DC.
    ASSERT_TRUE(DestroyWindow(gone));
    EXPECT_EQ(PushWindowDC(gone), HDC{0});
    EXPECT_EQ(WindowDCDepth(), 1);
    EXPECT_EQ(CurrentDrawDC(), a);
}

TEST_F(WindowDCStackTest, APushedDCDrawsIntoTheWindow)
{
    m_window = MakeTop(0, 0, 30, 30);
    const HDC dc = PushWindowDC(m_window);
    ASSERT_NE(dc, HDC{0});
    // No DC is passed: the push has made the window's DC current. R2_BLACK and R2_WHITE ignore
    // both the brush and the old pixels, so the checks do not depend on what the window showed.
    DrawHLine(0, 5, 30, R2_BLACK);
    EXPECT_EQ(GetPixel(dc, 7, 5), kBlack);
    DrawHLine(0, 5, 30, R2_WHITE);
    EXPECT_EQ(GetPixel(dc, 7, 5), kWhite);
    PopWindowDC(m_window);
}

// ---- vertex markers ----

TEST_F(DrawDCTest, VertexDisplayModes)
{
    // The answer is not the mode that was set: 1 gives 2, 2 gives 1, and the other modes tried,
    // the negative and the too large one included, give 3.
    const struct {
        std::int16_t mode;
        std::uint16_t shown;
    } cases[] = {{0, 3}, {1, 2}, {2, 1}, {3, 3}, {-1, 3}, {7, 3}};
    for (const auto& c : cases) {
        SetVertexDisplayMode(c.mode);
        EXPECT_EQ(GetVertexDisplayMode(), c.shown) << "mode " << c.mode;
    }
    // The mode is kept outside any DC and TearDown does not touch it, so it is put back to 0 here.
    SetVertexDisplayMode(0);
}

TEST_F(DrawDCTest, VertexMarkerIsAFivePixelDiamondThatInvertsAway)
{
    MemoryDc mem(20, 20);
    FillNoise(mem.dc(), 20, 20, 9);
    // Saved before the white fill; the same seed, 9, brings this noise back for the second half of
    // the test.
    const std::vector<COLORREF> noise = mem.Pixels();
    mem.Fill(kWhite);
    CurrentDcScope current(mem.dc());
    ASSERT_TRUE(DrawVertexMarker(10, 10, 4));   // c = -3: the marker box starts at (7, 7)
    // The diamond's rows hold 1, 3, 5, 3 and 1 pixels, 13 in all, in columns and rows 7 to 11. Its
    // tip is therefore at x = 9 and its widest row at y = 9.
    EXPECT_EQ(mem.CountOf(kBlack), 13);
    EXPECT_EQ(Box(mem.BoundsOf(kBlack)), Box(RECT{7, 7, 12, 12}));
    EXPECT_EQ(GetPixel(mem.dc(), 9, 7), kBlack);    // tip
    EXPECT_EQ(GetPixel(mem.dc(), 8, 7), kWhite);
    EXPECT_EQ(GetPixel(mem.dc(), 7, 9), kBlack);    // widest row
    EXPECT_EQ(GetPixel(mem.dc(), 7, 8), kWhite);

    // Freed and made again, over any background, twice restores every pixel.
    FreeVertexMarker();
    FillNoise(mem.dc(), 20, 20, 9);
    // Drawing after the free makes the marker again, so callers need no separate step to create
    // it.
    ASSERT_TRUE(DrawVertexMarker(5, 5, 6));
    EXPECT_NE(mem.Pixels(), noise);
    ASSERT_TRUE(DrawVertexMarker(5, 5, 6));
    EXPECT_EQ(mem.Pixels(), noise);
}

// ---- the colour brush ----

TEST_F(DrawDCTest, ColorBrushFillsWithoutOutlineAndIsPutBack)
{
    MemoryDc mem(12, 12);
    mem.Fill(kWhite);
    CurrentDcScope current(mem.dc());
    const COLORREF colour = RGB(200, 30, 90);
    ColorBrushSelection selection;
    ASSERT_TRUE(SelectColorBrush(colour, &selection));
    ASSERT_NE(selection.brush, HBRUSH{0});
    // Without a pen GDI fills one pixel less on the right and bottom: 2 to 6 in each direction,
    // which is 5 x 5.
    Rectangle(mem.dc(), 2, 2, 8, 8);
    EXPECT_EQ(mem.CountOf(colour), 25);   // no outline: 5 x 5 filled
    EXPECT_EQ(mem.CountOf(kBlack), 0);
    // Kept apart because RestoreColorBrush sets the field to 0, and the handle is still needed to
    // ask whether the brush is gone.
    const HBRUSH brush = selection.brush;
    RestoreColorBrush(&selection);
    EXPECT_EQ(selection.brush, HBRUSH{0});
    EXPECT_EQ(GetObjectType(brush), 0u);  // deleted

    // The DC's own pen and brush are back: a black outline around white.
    mem.Fill(RGB(0, 0, 255));
    // The blue ground keeps the white inside apart from the surroundings. The rectangle is 6 x 6,
    // with 4 x 4 = 16 white pixels inside and 36 - 16 = 20 in the outline.
    Rectangle(mem.dc(), 2, 2, 8, 8);
    EXPECT_EQ(mem.CountOf(kBlack), 20);
    EXPECT_EQ(mem.CountOf(kWhite), 16);
}

// ---- marching and dotted frames ----

TEST_F(DrawDCTest, MarchingFrameStepsByRedrawingAtTheNextPhase)
{
    ASSERT_TRUE(InitMarchingPattern());
    // The phase is kept between calls and is not an argument of the drawing functions, so the test
    // starts it at a known value.
    SetMarchingPhase(4);
    const RECT rect{3, 3, 37, 25};
    const POINT page{5, 2};
    const COLORREF fg = RGB(0, 0, 0);
    const COLORREF bg = RGB(255, 255, 255);

    MemoryDc stepped(40, 28);
    MemoryDc direct(40, 28);
    FillNoise(stepped.dc(), 40, 28, 3);
    FillNoise(direct.dc(), 40, 28, 3);
    const std::vector<COLORREF> before = stepped.Pixels();
    {
        CurrentDcScope current(stepped.dc());
        DrawMarchingFrame(rect, page, fg, bg);
        EXPECT_NE(stepped.Pixels(), before);
        // A step expects the frame to be on screen at the current phase. It leaves the picture as
        // if only the next phase had been drawn, and moves the phase by 2.
        StepMarchingFrame(rect, page, fg, bg);
    }
    EXPECT_EQ(MarchingPhase(), 6);
    {
        CurrentDcScope current(direct.dc());
        // This must come after the step: it draws at the phase the step left, 6, over noise that
        // never had the frame of phase 4.
        DrawMarchingFrame(rect, page, fg, bg);
    }
    EXPECT_EQ(stepped.Pixels(), direct.Pixels());
    // Only the frame's pixels changed, and drawing it again removes it.
    for (int y = 4; y < 24; ++y)
        for (int x = 4; x < 36; ++x)
            ASSERT_EQ(GetPixel(stepped.dc(), x, y), before[y * 40 + x]);
    {
        CurrentDcScope current(stepped.dc());
        // Drawing inverts itself only at the same phase. The phase is still 6 here, so the frame
        // goes away completely.
        DrawMarchingFrame(rect, page, fg, bg);
    }
    EXPECT_EQ(stepped.Pixels(), before);

    // The phase wraps at 16.
    SetMarchingPhase(14);
    {
        CurrentDcScope current(stepped.dc());
        StepMarchingFrame(rect, page, fg, bg);
        StepMarchingFrame(rect, page, fg, bg);
    }
    // From 14 the first step reaches 16, which wraps to 0, and the second gives 2.
    EXPECT_EQ(MarchingPhase(), 2);
    FreeMarchingPattern();
}

TEST_F(DrawDCTest, MarchingPatternIsKeptWhileUsed)
{
    MemoryDc mem(20, 20);
    mem.Fill(kWhite);
    CurrentDcScope current(mem.dc());
    ASSERT_TRUE(InitMarchingPattern());
    // A second init counts as a second user: the first free below leaves the pattern in place, and
    // only the second one gives it up. Each successful init therefore needs its own free.
    ASSERT_TRUE(InitMarchingPattern());
    FreeMarchingPattern();
    DrawMarchingFrame(RECT{2, 2, 18, 18}, POINT{0, 0}, kBlack, kWhite);
    EXPECT_GT(mem.CountOf(kBlack), 0);
    FreeMarchingPattern();
    mem.Fill(kWhite);
    DrawMarchingFrame(RECT{2, 2, 18, 18}, POINT{0, 0}, kBlack, kWhite);   // no pattern: nothing
    EXPECT_EQ(mem.CountOf(kBlack), 0);
}

TEST_F(DrawDCTest, DottedFrameInvertsEveryOtherPixelOfTheGrownFrame)
{
    MemoryDc mem(20, 20);
    mem.Fill(kWhite);
    CurrentDcScope current(mem.dc());
    // The rectangle is taken as one pixel larger at the right and bottom than GDI would take it,
    // so (12, 10) is itself on the frame. Two rows of 9 and two columns of 5 between them make the
    // 28 border pixels.
    DrawDottedFrame(RECT{4, 4, 12, 10}, POINT{0, 0});
    // The frame of (4, 4, 13, 11): 9 x 7, 28 border pixels, half of them dots.
    EXPECT_EQ(Box(mem.BoundsOf(kBlack)), Box(RECT{4, 4, 13, 11}));
    EXPECT_EQ(mem.CountOf(kBlack), 14);
    // With the page origin at (0, 0) the dots on the top row fall on odd x: 5, 7, 9 and 11.
    for (int x = 4; x < 13; ++x)
        EXPECT_EQ(GetPixel(mem.dc(), x, 4) == kBlack, x % 2 == 1) << x;
    DrawDottedFrame(RECT{4, 4, 12, 10}, POINT{0, 0});
    EXPECT_EQ(mem.CountOf(kWhite), 400);
}


// ---- colours to draw with ----

class DrawColorsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The quiet tables come first; registering the colour table below then replaces only that
        // one.
        servicetest::RegisterQuietServices();
        ColorServices color = servicetest::QuietColor();
        // Colour 2 the paper, 5 red, 7 white at full strength, half-tints lightened; 9 unreadable.
        color.getColorRGB = [](std::int16_t index, std::int16_t tint, std::uint32_t* out) {
            *out = 0;
            if (index == 9)
                return lc::kErrRefused;
            // Read as unsigned, so that any tint above 99 is full strength.
            const std::uint16_t t = static_cast<std::uint16_t>(tint);
            // The paper gives (1, 1, 1) at a weaker tint, so asking for it with the tint of the
            // foreground shows up at once in the background check.
            if (index == 2)
                *out = t > 99 ? RGB(250, 240, 200) : RGB(1, 1, 1);
            else if (index == 5)
                *out = t > 99 ? RGB(255, 0, 0) : RGB(255, 128, 128);
            else if (index == 7)
                *out = RGB(255, 255, 255);
            return lc::kNoErr;
        };
        ASSERT_EQ(RegisterServices(color), lc::kNoErr);
    }
    void TearDown() override
    {
        // The monochrome setting is kept between calls and the last rows turn it on, so it is
        // switched off for the tests that follow.
        SetMonochromeDisplay(false);
        UnregisterAllServices();
    }
};

TEST_F(DrawColorsTest, ColoursAndTheirMonochromeForms)
{
    const COLORREF paper = RGB(250, 240, 200);
    // In monochrome, white stays white and every other colour tried turns black, even the light
    // red of a half tint and the paper colour itself when it is the foreground. The background is
    // white there whatever the paper is.
    const struct {
        bool mono;
        std::int16_t color;
        std::int16_t tint;
        COLORREF fg;
        COLORREF bg;
    } cases[] = {
        {false, 5, 100, RGB(255, 0, 0), paper},
        {false, 5, 50, RGB(255, 128, 128), paper},   // the paper stays at full strength
        {false, 7, 100, kWhite, paper},
        {true, 5, 100, kBlack, kWhite},
        {true, 5, 50, kBlack, kWhite},
        {true, 7, 100, kWhite, kWhite},
        {true, 2, 100, kBlack, kWhite},
    };
    for (const auto& c : cases) {
        SetMonochromeDisplay(c.mono);
        // The value 1 is none of the expected colours, so an output left unwritten fails the
        // check.
        COLORREF fg = 1;
        COLORREF bg = 1;
        ASSERT_EQ(GetDrawColors(c.color, c.tint, &fg, &bg), lc::kNoErr);
        EXPECT_EQ(fg, c.fg) << c.mono << " " << c.color << " " << c.tint;
        EXPECT_EQ(bg, c.bg) << c.mono << " " << c.color << " " << c.tint;
    }

    COLORREF fg = 1;
    COLORREF bg = 1;
    // A failed read still writes both outputs, so a caller that ignores the code draws in black on
    // white and not in leftover values.
    EXPECT_EQ(GetDrawColors(9, 100, &fg, &bg), lc::kErrRefused);
    EXPECT_EQ(fg, kBlack) << "black on white when the colour cannot be read";
    EXPECT_EQ(bg, kWhite);
    EXPECT_EQ(GetDrawColors(5, 100, nullptr, &bg), lc::kErrRefused);
    UnregisterAllServices();
    EXPECT_NE(GetDrawColors(5, 100, &fg, &bg), lc::kNoErr) << "no colour table";
    EXPECT_EQ(fg, kBlack);
    EXPECT_EQ(bg, kWhite);
}

// ---- button faces ----

TEST(ButtonFaceTest, BevelWidthIsATenthOfTheSmallerSide)
{
    // The bevel is in whole pixels: a smaller side of 40 gives 4 and 25 gives 2, while 15 also
    // gives 2 and 9 gives no bevel at all.
    const struct {
        RECT rect;
        int bevel;
    } cases[] = {
        {{0, 0, 100, 40}, 4}, {{0, 0, 15, 60}, 2}, {{0, 0, 9, 9}, 0}, {{0, 0, 30, 25}, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ButtonBevelWidth(c.rect), c.bevel) << c.rect.right << " x " << c.rect.bottom;
}

TEST(ButtonFaceTest, FaceBevelBorderAndCentredLabel)
{
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    // The lit and shadow sides are told apart by these two system colours, so the checks would
    // mean nothing if they were the same.
    ASSERT_NE(face, shadow);
    MemoryDc mem(100, 40);
    const RECT button{0, 0, 100, 40};   // bevel 4
    const HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));

    // This colour belongs to no part of a button, so a pixel that was left unpainted cannot pass
    // for one.
    mem.Fill(RGB(1, 2, 3));
    DrawButtonFace(mem.dc(), 0, button, "OK", font);
    EXPECT_EQ(GetPixel(mem.dc(), 0, 20), kBlack) << "border";
    EXPECT_EQ(GetPixel(mem.dc(), 99, 39), kBlack);
    // The border takes pixel 0 and the bevel of 4 takes pixels 1 to 4, so x = 2 lies inside the
    // bevel; 97 is its counterpart on the right.
    EXPECT_EQ(GetPixel(mem.dc(), 2, 20), face) << "bevel, lit side";
    EXPECT_EQ(GetPixel(mem.dc(), 97, 20), shadow) << "bevel, shadow side";
    EXPECT_EQ(GetPixel(mem.dc(), 50, 37), shadow);
    EXPECT_EQ(GetPixel(mem.dc(), 6, 6), face) << "face";
    const RECT label = mem.BoundsOf(kBlack);   // border included: look inside it
    EXPECT_EQ(label.left, 0);
    // The starting values are crossed over: with no black pixel found they stay at 100 and 0, and
    // the check after the loop fails. The scan begins at 5 to skip the border and the bevel.
    int inkLeft = 100;
    int inkRight = 0;
    for (int y = 5; y < 35; ++y)
        for (int x = 5; x < 95; ++x)
            if (GetPixel(mem.dc(), x, y) == kBlack) {
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
            }
    ASSERT_LT(inkLeft, inkRight) << "the label is drawn";
    EXPECT_LE(std::abs((inkLeft + inkRight) / 2 - 50), 3) << "centred";

    // Pressed: the shadow moves to the top and left; white face; no bevel; flat style.
    mem.Fill(RGB(1, 2, 3));
    // A null label with no font draws the face alone, so the pixel at the centre shows the face
    // colour and no ink.
    DrawButtonFace(mem.dc(), kButtonFacePressed | kButtonFaceWhite, button, nullptr, 0);
    EXPECT_EQ(GetPixel(mem.dc(), 2, 20), shadow);
    EXPECT_EQ(GetPixel(mem.dc(), 97, 20), face);
    EXPECT_EQ(GetPixel(mem.dc(), 50, 20), kWhite);
    // The no-bevel flag and the flat style have to give the same picture. The pixels read are just
    // inside the border, where a bevel would show first.
    for (const bool flat : {false, true}) {
        mem.Fill(RGB(1, 2, 3));
        SetFlatButtonStyle(flat ? 1 : 0);
        DrawButtonFace(mem.dc(), flat ? 0 : kButtonFaceNoBevel, button, nullptr, 0);
        EXPECT_EQ(GetPixel(mem.dc(), 1, 20), face) << flat;
        EXPECT_EQ(GetPixel(mem.dc(), 98, 38), face) << flat;
        EXPECT_EQ(GetPixel(mem.dc(), 0, 0), kBlack) << flat;
    }
    // The style applies to every button drawn afterwards, so it is put back before the test ends.
    SetFlatButtonStyle(0);
}

}  // namespace
