// Regions: combinations and their result codes, polygon fill rules, tests on points and
// rectangles, and drawing regions on a DC.
#include "platform/win/Region.h"

#include "platform/win/tests/GdiTestSupport.h"

#include <gtest/gtest.h>

namespace {

using lc::win::testing::MemoryDc;

// The pixels of a region inside a 0..20 square, as a string of '#' and '.'.
std::string Picture(HRGN region)
{
    // Rows follow one another without separators, 400 characters in all. What lies outside the
    // square is not seen, and a handle that PtInRegion refuses gives dots throughout.
    std::string out;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            out += PtInRegion(region, x, y) ? '#' : '.';
    return out;
}

// Counts inside Picture's 20 x 20 square only, so a region that reaches further has a larger true
// area than this returns.
int Area(HRGN region)
{
    int n = 0;
    for (char c : Picture(region))
        n += c == '#' ? 1 : 0;
    return n;
}

TEST(Regions, CombineGivesTheSetAndItsKind)
{
    // a = [0,10)x[0,10), b = [5,15)x[5,15): 100 pixels each, 25 shared.
    struct Case {
        int mode;
        int kind;
        int area;
        const char* what;
    };
    // Or is 100 + 100 - 25, xor is 200 - 2 x 25 and diff is 100 - 25. Those three shapes are not
    // single rectangles and so are complex. Copy takes a and ignores b.
    const Case cases[] = {
        {RGN_AND, SIMPLEREGION, 25, "and"},
        {RGN_OR, COMPLEXREGION, 175, "or"},
        {RGN_XOR, COMPLEXREGION, 150, "xor"},
        {RGN_DIFF, COMPLEXREGION, 75, "diff"},
        {RGN_COPY, SIMPLEREGION, 100, "copy"},
    };
    const HRGN a = CreateRectRgn(0, 0, 10, 10);
    const HRGN b = CreateRectRgn(5, 5, 15, 15);
    // CombineRgn replaces the contents of an existing region and creates none, so the destination
    // starts as an empty one.
    const HRGN out = CreateRectRgn(0, 0, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.kind);
        EXPECT_EQ(Area(out), c.area);
    }
    const HRGN far = CreateRectRgn(30, 30, 40, 40);
    EXPECT_EQ(CombineRgn(out, a, far, RGN_AND), NULLREGION);
    // Starts at ones, so that a zero afterwards shows the call really wrote the box.
    RECT box{1, 1, 1, 1};
    EXPECT_EQ(GetRgnBox(out, &box), NULLREGION);
    EXPECT_EQ(box.right, 0) << "an empty region's box is all zero";

    // The destination may be a source.
    EXPECT_EQ(CombineRgn(a, a, b, RGN_OR), COMPLEXREGION);
    EXPECT_EQ(Area(a), 175);
    // Mode 9 is none of the five combine modes. At this point out is still the empty result of the
    // combine with far, which is what the next check finds again.
    EXPECT_EQ(CombineRgn(out, a, b, 9), RGN_ERROR);
    EXPECT_EQ(Area(out), 0) << "unchanged by a failed combine";
    for (HRGN r : {a, b, out, far})
        EXPECT_TRUE(DeleteObject(r));
}

TEST(Regions, PolygonsFollowTheirFillRule)
{
    // A square wound twice: the inner square is crossed twice.
    const POINT twice[] = {{2, 2}, {18, 2}, {18, 18}, {2, 18}, {2, 2},
                           {6, 6}, {14, 6}, {14, 14}, {6, 14}, {6, 6}};
    // The ten points are one figure. Its closing edge from (6,6) to (2,2) runs back along the edge
    // that led inwards, so the two cancel. Both squares turn the same way, which gives the middle
    // a winding number of 2: not zero, but even.
    const HRGN alternate = CreatePolygonRgn(twice, 10, ALTERNATE);
    const HRGN winding = CreatePolygonRgn(twice, 10, WINDING);
    EXPECT_FALSE(PtInRegion(alternate, 10, 10)) << "even-odd leaves the middle out";
    EXPECT_TRUE(PtInRegion(winding, 10, 10)) << "nonzero fills it";
    EXPECT_TRUE(PtInRegion(alternate, 3, 3));
    EXPECT_EQ(Area(winding), 16 * 16);
    EXPECT_EQ(Area(alternate), 16 * 16 - 8 * 8);

    // A right triangle: the pixels whose centres lie inside.
    const POINT triangle[] = {{0, 0}, {10, 0}, {0, 10}};
    const HRGN tri = CreatePolygonRgn(triangle, 3, ALTERNATE);
    // A pixel belongs to the triangle if (x + 0.5) + (y + 0.5) < 10. Row y therefore keeps 9 - y
    // pixels, having lost the one centred on the hypotenuse, and 9 + 8 + ... + 0 = 45.
    EXPECT_EQ(Area(tri), 55 - 10) << "rows 0..9 hold 10, 9, ..., 1 pixels";
    EXPECT_TRUE(PtInRegion(tri, 0, 8));
    EXPECT_FALSE(PtInRegion(tri, 1, 8)) << "its centre lies on the hypotenuse";
    EXPECT_FALSE(PtInRegion(tri, 0, 9));

    const POINT two[] = {{0, 0}, {5, 5}};
    const HRGN line = CreatePolygonRgn(two, 2, ALTERNATE);
    RECT box{};
    // Two points enclose nothing, yet the call gives a real handle to an empty region, which has
    // to be deleted. The two calls below return 0 and leave nothing to delete.
    EXPECT_EQ(GetRgnBox(line, &box), NULLREGION);
    EXPECT_EQ(CreatePolygonRgn(triangle, 3, 7), 0u) << "unknown fill mode";
    EXPECT_EQ(CreatePolygonRgn(nullptr, 3, ALTERNATE), 0u);
    for (HRGN r : {alternate, winding, tri, line})
        DeleteObject(r);
}

TEST(Regions, PointRectangleAndEqualityTests)
{
    const HRGN r = CreateRectRgn(2, 3, 6, 8);
    struct Case {
        int x, y;
        bool in;
        const char* what;
    };
    // The rectangle is half open: columns 2 to 5 and rows 3 to 7 belong to it, 6 and 8 do not.
    const Case points[] = {{2, 3, true, "top-left corner"},
                           {5, 7, true, "last pixel"},
                           {6, 7, false, "right edge is outside"},
                           {5, 8, false, "bottom edge is outside"},
                           {1, 3, false, "left of it"}};
    for (const Case& c : points) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PtInRegion(r, c.x, c.y) != FALSE, c.in);
    }
    // Shares just the edge x = 6, which is outside the region. The next rectangle shares exactly
    // the pixel (5,7).
    const RECT touching{6, 3, 9, 8};
    const RECT overlapping{5, 7, 9, 9};
    EXPECT_FALSE(RectInRegion(r, &touching));
    EXPECT_TRUE(RectInRegion(r, &overlapping));

    const RECT rect{2, 3, 6, 8};
    const HRGN same = CreateRectRgnIndirect(&rect);
    EXPECT_TRUE(EqualRgn(r, same));
    // Moves the rectangle to (3,2)-(7,7). Its size is unchanged, so EqualRgn has to compare the
    // place as well.
    EXPECT_EQ(OffsetRgn(same, 1, -1), SIMPLEREGION);
    EXPECT_FALSE(EqualRgn(r, same));
    RECT box{};
    EXPECT_EQ(GetRgnBox(same, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 3);
    EXPECT_EQ(box.top, 2);
    // Gives the existing handle new contents; the region is equal to r again without a second
    // object.
    EXPECT_TRUE(SetRectRgn(same, 2, 3, 6, 8));
    EXPECT_TRUE(EqualRgn(r, same));
    DeleteObject(r);
    DeleteObject(same);
}

TEST(Regions, FillFrameInvertAndPaintDrawThroughTheDc)
{
    MemoryDc target(12, 12);
    target.Fill(RGB(255, 255, 255));
    const HRGN r = CreateRectRgn(2, 2, 10, 10);
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));

    ASSERT_TRUE(FrameRgn(target.dc(), r, red, 2, 1));
    // The 8 x 8 square keeps an inside of 8 - 2 x 2 = 4 columns and 8 - 2 x 1 = 6 rows, so 40
    // pixels are red.
    EXPECT_EQ(target.CountOf(RGB(255, 0, 0)), 64 - 4 * 6) << "2 wide at the sides, 1 high";
    EXPECT_EQ(GetPixel(target.dc(), 3, 5), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(target.dc(), 4, 5), RGB(255, 255, 255));

    ASSERT_TRUE(FillRgn(target.dc(), r, red));
    EXPECT_EQ(target.CountOf(RGB(255, 0, 0)), 64);
    // Inverting red gives RGB(0, 255, 255), and the next step needs that colour to tell newly
    // painted pixels from old ones.
    ASSERT_TRUE(InvertRgn(target.dc(), r));
    EXPECT_EQ(target.CountOf(RGB(0, 255, 255)), 64);

    // PaintRgn uses the selected brush; logical coordinates follow the window origin.
    const HGDIOBJ old = SelectObject(target.dc(), red);
    // Logical (2,2) now falls on device (0,0), so the region is painted on pixels 0 to 7 and not 2
    // to 9.
    SetWindowOrgEx(target.dc(), 2, 2, nullptr);
    ASSERT_TRUE(PaintRgn(target.dc(), r));
    // Put back before the checks, because GetPixel takes logical coordinates as well.
    SetWindowOrgEx(target.dc(), 0, 0, nullptr);
    EXPECT_EQ(target.BoundsOf(RGB(255, 0, 0)).left, 0);
    EXPECT_EQ(GetPixel(target.dc(), 7, 7), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(target.dc(), 9, 9), RGB(0, 255, 255));
    SelectObject(target.dc(), old);

    EXPECT_FALSE(FrameRgn(target.dc(), r, red, 0, 1)) << "a zero-width frame";
    DeleteObject(red);
    DeleteObject(r);
}

TEST(Regions, StaleAndWrongKindHandlesAreRefused)
{
    const HRGN gone = CreateRectRgn(0, 0, 4, 4);
    ASSERT_TRUE(DeleteObject(gone));
    // Created right after the deletion: if the old handle came to name this new region, the calls
    // below that expect a refusal would succeed.
    const HRGN live = CreateRectRgn(0, 0, 4, 4);
    // A live handle of another kind, so a check that merely asks whether the handle exists would
    // let it through.
    const HGDIOBJ pen = GetStockObject(BLACK_PEN);
    RECT box{};
    EXPECT_EQ(CombineRgn(live, gone, live, RGN_OR), RGN_ERROR);
    EXPECT_EQ(CombineRgn(pen, live, live, RGN_OR), RGN_ERROR);
    EXPECT_EQ(OffsetRgn(gone, 1, 1), RGN_ERROR);
    EXPECT_EQ(GetRgnBox(gone, &box), RGN_ERROR);
    EXPECT_FALSE(PtInRegion(gone, 1, 1));
    EXPECT_FALSE(EqualRgn(live, gone));
    // The first combine named this region as its destination, so a refused call must not have
    // cleared it beforehand.
    EXPECT_EQ(Area(live), 16) << "untouched";
    MemoryDc target(4, 4);
    EXPECT_FALSE(FillRgn(target.dc(), gone, GetStockObject(BLACK_BRUSH)));
    EXPECT_FALSE(FillRgn(target.dc(), live, pen));
    EXPECT_FALSE(InvertRgn(target.dc(), gone));
    DeleteObject(live);
}

}  // namespace
