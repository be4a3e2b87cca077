// Rounded rectangles, arcs, pies, chords, poly-polygons and hatched brushes.
#include "platform/win/Gdi.h"
#include "platform/win/tests/GdiTestSupport.h"

#include <gtest/gtest.h>

namespace {

using lc::win::testing::MemoryDc;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A DC with a red brush and a black one-pixel pen selected.
struct ShapeDc {
    MemoryDc m{60, 60};
    HBRUSH brush = CreateSolidBrush(kRed);
    HGDIOBJ oldBrush;
    HGDIOBJ oldPen;
    ShapeDc()
    {
        m.Fill(kWhite);
        oldBrush = SelectObject(m.dc(), brush);
        oldPen = SelectObject(m.dc(), GetStockObject(BLACK_PEN));
    }
    ~ShapeDc()
    {
        SelectObject(m.dc(), oldBrush);
        SelectObject(m.dc(), oldPen);
        DeleteObject(brush);
    }
    COLORREF At(int x, int y) const { return GetPixel(m.dc(), x, y); }
};

TEST(GdiShapes, RoundRectLeavesItsCornersOut)
{
    ShapeDc s;
    ASSERT_TRUE(RoundRect(s.m.dc(), 10, 10, 50, 50, 20, 20));
    EXPECT_EQ(s.At(30, 30), kRed);
    EXPECT_EQ(s.At(11, 11), kWhite);   // cut off by the rounding
    EXPECT_EQ(s.At(30, 10), kBlack);   // the top edge
    EXPECT_EQ(s.At(10, 30), kBlack);   // the left edge
    EXPECT_EQ(s.At(51, 30), kWhite);
    // No rounding is a rectangle.
    ShapeDc t;
    ASSERT_TRUE(RoundRect(t.m.dc(), 10, 10, 50, 50, 0, 0));
    EXPECT_EQ(t.At(10, 10), kBlack);
}

TEST(GdiShapes, PieChordAndArcCoverTheirParts)
{
    // The quarter from the ray to the right (start) counterclockwise to the ray upwards (end).
    ShapeDc pie;
    ASSERT_TRUE(Pie(pie.m.dc(), 10, 10, 50, 50, 60, 30, 30, 0));
    EXPECT_EQ(pie.At(38, 22), kRed);     // upper right quarter
    EXPECT_EQ(pie.At(22, 22), kWhite);   // upper left
    EXPECT_EQ(pie.At(38, 38), kWhite);   // lower right

    ShapeDc chord;
    ASSERT_TRUE(Chord(chord.m.dc(), 10, 10, 50, 50, 60, 30, 30, 0));
    EXPECT_EQ(chord.At(42, 20), kRed);   // between the chord and the arc
    EXPECT_EQ(chord.At(33, 27), kWhite); // on the centre's side of the chord

    ShapeDc arc;
    ASSERT_TRUE(Arc(arc.m.dc(), 10, 10, 50, 50, 60, 30, 30, 0));
    EXPECT_EQ(arc.m.CountOf(kRed), 0);   // an arc is never filled
    EXPECT_GT(arc.m.CountOf(kBlack), 20);
    EXPECT_EQ(arc.At(10, 30), kWhite);   // the left side of the ellipse is not on the arc
}

TEST(GdiShapes, PolyPolygonFillsByTheFillMode)
{
    const POINT points[] = {{5, 5}, {55, 5}, {55, 55}, {5, 55}, {20, 20}, {40, 20}, {40, 40}, {20, 40}};
    const int counts[] = {4, 4};
    ShapeDc alternate;
    ASSERT_TRUE(PolyPolygon(alternate.m.dc(), points, counts, 2));
    EXPECT_EQ(alternate.At(10, 30), kRed);
    EXPECT_EQ(alternate.At(30, 30), kWhite);  // the hole
    EXPECT_EQ(alternate.At(20, 30), kBlack);  // the inner outline

    ShapeDc winding;
    SetPolyFillMode(winding.m.dc(), WINDING);
    ASSERT_TRUE(PolyPolygon(winding.m.dc(), points, counts, 2));
    EXPECT_EQ(winding.At(30, 30), kRed);

    const int bad[] = {4, 1};
    EXPECT_FALSE(PolyPolygon(alternate.m.dc(), points, bad, 2));
    EXPECT_FALSE(PolyPolygon(alternate.m.dc(), points, counts, 0));
    EXPECT_FALSE(PolyPolygon(alternate.m.dc(), nullptr, counts, 2));
}

// Figures far larger than the surface are cut to it before they are scan converted: they
// draw at once, and what shows is the same as for a figure that fits.
TEST(GdiShapes, FiguresFarLargerThanTheSurfaceDrawQuickly)
{
    ShapeDc s;
    // A huge rounded rectangle whose top edge crosses the surface; its corners lie far out.
    ASSERT_TRUE(RoundRect(s.m.dc(), -1000000, 10, 2000000, 2000000, 100, 100));
    EXPECT_EQ(s.At(30, 9), kWhite);
    EXPECT_EQ(s.At(30, 10), kBlack);
    EXPECT_EQ(s.At(30, 30), kRed);
    EXPECT_EQ(s.At(0, 59), kRed);
    ShapeDc pie;
    // A quarter pie of radius one million whose centre is on the surface.
    ASSERT_TRUE(Pie(pie.m.dc(), 30 - 1000000, 30 - 1000000, 30 + 1000000, 30 + 1000000,
                    2000000, 30, 30, -2000000));
    EXPECT_EQ(pie.At(45, 15), kRed);
    EXPECT_EQ(pie.At(15, 15), kWhite);
    EXPECT_EQ(pie.At(45, 45), kWhite);
    EXPECT_EQ(pie.At(45, 30), kBlack);  // the straight edge from the centre
    // A polygon with an edge running far out and back: the visible wedge is filled.
    const POINT far[] = {{5, 5}, {3000000, 30}, {5, 55}};
    const int count = 3;
    ShapeDc poly;
    ASSERT_TRUE(PolyPolygon(poly.m.dc(), far, &count, 1));
    EXPECT_EQ(poly.At(40, 30), kRed);
    EXPECT_EQ(poly.At(58, 4), kWhite);
}

TEST(GdiShapes, HatchBrushesDrawLinesInTheirColour)
{
    struct Case {
        int style;
        POINT on;
        POINT off;
    };
    const Case cases[] = {
        {HS_HORIZONTAL, {3, 7}, {3, 6}}, {HS_VERTICAL, {7, 3}, {6, 3}},
        {HS_FDIAGONAL, {3, 3}, {3, 4}},  {HS_BDIAGONAL, {3, 4}, {3, 3}},
        {HS_CROSS, {7, 2}, {2, 2}},      {HS_DIAGCROSS, {2, 5}, {2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        MemoryDc m(16, 16);
        m.Fill(kBlack);
        const HBRUSH brush = CreateHatchBrush(c.style, kRed);
        ASSERT_NE(brush, 0u);
        const RECT all{0, 0, 16, 16};
        FillRect(m.dc(), &all, brush);
        EXPECT_EQ(GetPixel(m.dc(), c.on.x, c.on.y), kRed);
        EXPECT_EQ(GetPixel(m.dc(), c.off.x, c.off.y), kWhite);
        EXPECT_EQ(GetPixel(m.dc(), c.on.x + 8, c.on.y + 8), kRed);  // it repeats every 8
        DeleteObject(brush);
    }
    EXPECT_EQ(CreateHatchBrush(6, kRed), 0u);
    EXPECT_EQ(CreateHatchBrush(-1, kRed), 0u);
}

}  // namespace
