// Drawing: lines, shapes, rectangle fills, pixels and device-independent bitmaps, checked by
// what the drawing must contain (colours at points, bounding boxes, pixel counts).
#include "platform/win/Gdi.h"

#include "platform/win/Region.h"
#include "platform/win/tests/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using lc::win::testing::FillNoise;
using lc::win::testing::MemoryDc;

// Tests that first fill the surface white read a white pixel as untouched. Black is what the
// device context's initial pen draws, so counting black pixels counts what the pen did.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A line is half open: it paints its start and stops before its end, so a line that stays on the
// surface has max(|dx|, |dy|) pixels. Joined lines rely on this, since the shared point is painted
// once, by the next line.
TEST(Drawing, LinesLeaveOutTheirLastPoint)
{
    struct Case {
        POINT from, to;
        int pixels;
        const char* what;
    };
    // From (1,1) to (9,1) the columns 1 to 8 are painted, 8 pixels. Upwards from (4,9) to (4,2)
    // the rows 9 down to 3 are painted, 7 pixels. From x = -5 to 5 the line covers -5 to 4, of
    // which 0 to 4 lie on the surface, 5 pixels.
    const Case cases[] = {
        {{1, 1}, {9, 1}, 8, "horizontal"},
        {{4, 9}, {4, 2}, 7, "vertical, upwards"},
        {{0, 0}, {7, 7}, 7, "diagonal"},
        {{2, 3}, {2, 3}, 0, "a point"},
        {{-5, 5}, {5, 5}, 5, "starting outside the surface"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh surface for each case keeps the count to one line's pixels.
        MemoryDc target(10, 10);
        target.Fill(kWhite);
        MoveToEx(target.dc(), c.from.x, c.from.y, nullptr);
        ASSERT_TRUE(LineTo(target.dc(), c.to.x, c.to.y));
        EXPECT_EQ(target.CountOf(kBlack), c.pixels);
        if (c.pixels > 0) {
            EXPECT_EQ(GetPixel(target.dc(), c.to.x, c.to.y), kWhite);
        }
        POINT now{};
        // MoveToEx hands back the position it replaces, so moving away to the origin is how the
        // position left by LineTo is read.
        MoveToEx(target.dc(), 0, 0, &now);
        EXPECT_EQ(now.x, c.to.x) << "the current position moved to the end";
    }
}

TEST(Drawing, DottedPensAlternateAndPaintGapsWhenOpaque)
{
    // The line from 0 to 12 leaves out x = 12 and so covers the 12 pixels of this one-row surface
    // exactly; dots and gaps must add up to 12.
    MemoryDc target(12, 1);
    target.Fill(kWhite);
    const HPEN dot = CreatePen(PS_DOT, 1, RGB(255, 0, 0));
    const HGDIOBJ old = SelectObject(target.dc(), dot);
    SetBkColor(target.dc(), RGB(0, 0, 255));
    // The transparent pass has to come first. It needs gaps that are still white, and the opaque
    // pass then paints those same gaps blue; in the other order the first pass would already have
    // coloured them.
    SetBkMode(target.dc(), TRANSPARENT);
    MoveToEx(target.dc(), 0, 0, nullptr);
    LineTo(target.dc(), 12, 0);
    EXPECT_EQ(target.CountOf(RGB(255, 0, 0)), 6);
    EXPECT_EQ(target.CountOf(kWhite), 6) << "transparent gaps";
    SetBkMode(target.dc(), OPAQUE);
    // LineTo left the current position at (12, 0), so the start must be set again or the second
    // line would have no length.
    MoveToEx(target.dc(), 0, 0, nullptr);
    LineTo(target.dc(), 12, 0);
    EXPECT_EQ(target.CountOf(RGB(0, 0, 255)), 6) << "opaque gaps take the background colour";
    // The pen must be out of the device context before it is deleted, hence the old one goes back
    // first.
    SelectObject(target.dc(), old);
    DeleteObject(dot);
}

TEST(Drawing, RectanglesFrameWithThePenAndFillWithTheBrush)
{
    MemoryDc target(12, 12);
    target.Fill(kWhite);
    const HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    const HGDIOBJ oldBrush = SelectObject(target.dc(), green);
    // The right and bottom edges are excluded: columns 1 to 8 and rows 2 to 9 make an 8 x 8 box.
    // Its frame has 2 * 8 + 2 * 6 = 28 pixels and its inside 6 * 6 = 36, together the 64 of the
    // box.
    ASSERT_TRUE(Rectangle(target.dc(), 1, 2, 9, 10));
    EXPECT_EQ(target.BoundsOf(kBlack).left, 1);
    // Bounds are half open as well: the last black row is 9, so bottom is 10.
    EXPECT_EQ(target.BoundsOf(kBlack).bottom, 10);
    EXPECT_EQ(target.CountOf(kBlack), 2 * 8 + 2 * 6);
    EXPECT_EQ(target.CountOf(RGB(0, 255, 0)), 6 * 6);

    // Without a pen the fill stops one pixel short on the right and at the bottom.
    target.Fill(kWhite);
    const HGDIOBJ oldPen = SelectObject(target.dc(), GetStockObject(NULL_PEN));
    ASSERT_TRUE(Rectangle(target.dc(), 1, 2, 9, 10));
    const RECT fill = target.BoundsOf(RGB(0, 255, 0));
    // The fill now covers columns 1 to 7 and rows 2 to 8, one less each way than the framed box,
    // so its exclusive edges are 8 and 9.
    EXPECT_EQ(fill.right, 8);
    EXPECT_EQ(fill.bottom, 9);
    EXPECT_EQ(target.CountOf(kBlack), 0);

    // With a null brush only the frame is drawn.
    target.Fill(kWhite);
    // The black pen returns before the next call, since this part needs a frame to be drawn.
    SelectObject(target.dc(), oldPen);
    // The handle given back here is the green brush, which is still held in `green`; `oldBrush`
    // remains the one to restore at the end.
    SelectObject(target.dc(), GetStockObject(NULL_BRUSH));
    ASSERT_TRUE(Rectangle(target.dc(), 0, 0, 12, 12));
    // A one-pixel frame around 12 x 12 leaves 10 x 10 pixels untouched.
    EXPECT_EQ(target.CountOf(kWhite), 10 * 10);
    SelectObject(target.dc(), oldBrush);
    DeleteObject(green);
}

TEST(Drawing, EllipsesStayInsideTheirRectangle)
{
    MemoryDc target(40, 30);
    target.Fill(kWhite);
    const HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    const HGDIOBJ old = SelectObject(target.dc(), blue);
    // The shape may use columns 5 to 34 and rows 5 to 24 and must touch all four sides. Since 5 +
    // 34 = 39 and 5 + 24 = 29, the mirror image of (x, y) is (39 - x, 29 - y), which the loop
    // below compares pixel by pixel.
    ASSERT_TRUE(Ellipse(target.dc(), 5, 5, 35, 25));
    const RECT outline = target.BoundsOf(kBlack);
    EXPECT_EQ(outline.left, 5);
    EXPECT_EQ(outline.top, 5);
    EXPECT_EQ(outline.right, 35);
    EXPECT_EQ(outline.bottom, 25);
    EXPECT_EQ(GetPixel(target.dc(), 20, 15), RGB(0, 0, 255)) << "filled in the middle";
    EXPECT_EQ(GetPixel(target.dc(), 5, 5), kWhite) << "corners stay out";
    // The opposite corner: (34, 24) is the last pixel inside the half-open rectangle.
    EXPECT_EQ(GetPixel(target.dc(), 34, 24), kWhite);
    // Symmetric about both axes of the rectangle.
    for (int y = 5; y < 25; ++y)
        for (int x = 5; x < 35; ++x)
            ASSERT_EQ(GetPixel(target.dc(), x, y), GetPixel(target.dc(), 39 - x, 29 - y));
    SelectObject(target.dc(), old);
    DeleteObject(blue);
}

TEST(Drawing, PolygonsCoverTheSamePixelsAsTheirRegion)
{
    // The five points are joined so that the sides cross. The middle of the star is wound around
    // twice: WINDING fills it and ALTERNATE leaves it empty, so the two modes must give different
    // pictures.
    const POINT star[] = {{20, 1}, {32, 38}, {1, 14}, {39, 14}, {8, 38}};
    for (int mode : {ALTERNATE, WINDING}) {
        SCOPED_TRACE(mode);
        MemoryDc target(40, 40);
        target.Fill(kWhite);
        SetPolyFillMode(target.dc(), mode);
        // A region has no outline, so the polygon is drawn without a pen; outline pixels would
        // otherwise count as extra coverage.
        const HGDIOBJ oldPen = SelectObject(target.dc(), GetStockObject(NULL_PEN));
        const HGDIOBJ oldBrush = SelectObject(target.dc(), GetStockObject(BLACK_BRUSH));
        ASSERT_TRUE(Polygon(target.dc(), star, 5));
        // The region takes its fill mode as an argument, while Polygon reads it from the device
        // context. Both must be given the same mode for the comparison to hold.
        const HRGN region = CreatePolygonRgn(star, 5, mode);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(GetPixel(target.dc(), x, y) == kBlack, PtInRegion(region, x, y) != FALSE)
                    << x << "," << y;
        DeleteObject(region);
        SelectObject(target.dc(), oldPen);
        SelectObject(target.dc(), oldBrush);
    }
}

// Under a pen a polygon's fill is what lies inside its outline: no pixel inside the outline
// is left out and none outside it is filled, in either fill mode. The 4 x 4 octagon of a round
// dot comes out round, its corners cut.
TEST(Drawing, APolygonUnderAPenFillsInsideItsOutline)
{
    // The corners run from 0 to 4, and the pen paints the pixel at coordinate 4 too, so the
    // outlined figure is 5 x 5 pixels although its sides span 4.
    const POINT dot[] = {{0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 3}, {3, 4}, {1, 4}, {0, 3}};
    // `round` is the whole silhouette, pen and fill together; `inside` marks the 3 x 3 pixels that
    // belong to the fill. What is '#' in the first and not 'r' in the second is the pen's.
    const std::vector<std::string> round = {".###.", "#####", "#####", "#####", ".###."};
    const std::vector<std::string> inside = {".....", ".rrr.", ".rrr.", ".rrr.", "....."};
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    for (int mode : {ALTERNATE, WINDING}) {
        SCOPED_TRACE(mode);
        // The black fill checks the silhouette as a whole. The red one tells fill from pen and so
        // shows a fill that runs over the outline.
        for (bool redFill : {false, true}) {
            // Two pixels more than the figure each way leave a white border, where anything
            // painted outside the outline shows up.
            MemoryDc target(7, 7);
            target.Fill(kWhite);
            SetPolyFillMode(target.dc(), mode);
            // Shifts the figure by one pixel, so its pixel (x, y) lands at (x + 1, y + 1) of the
            // surface.
            SetViewportOrgEx(target.dc(), 1, 1, nullptr);
            const HGDIOBJ oldPen = SelectObject(target.dc(), GetStockObject(BLACK_PEN));
            const HGDIOBJ oldBrush =
                SelectObject(target.dc(), redFill ? red : GetStockObject(BLACK_BRUSH));
            ASSERT_TRUE(Polygon(target.dc(), dot, 8));
            // GetPixel takes logical coordinates too; with the shifted origin the loop would read
            // one pixel off.
            SetViewportOrgEx(target.dc(), 0, 0, nullptr);
            std::vector<std::string> rows;
            for (int y = 0; y < 7; ++y) {
                std::string row;
                for (int x = 0; x < 7; ++x) {
                    const COLORREF p = GetPixel(target.dc(), x, y);
                    // A colour that is none of the three becomes '?', so it cannot match a wanted
                    // row and shows in the failure's printout.
                    row += p == kWhite ? '.' : p == kBlack ? '#' : p == RGB(255, 0, 0) ? 'r' : '?';
                }
                rows.push_back(row);
            }
            // Example: round[1][1] is '#' and inside[1][1] is 'r', so want[2][2] is 'r' under a
            // red fill and '#' under a black one. round[0][1] is '#' with no 'r' beneath it and
            // stays '#' in both.
            std::vector<std::string> want(7, ".......");
            for (std::size_t y = 0; y < 5; ++y)
                for (std::size_t x = 0; x < 5; ++x)
                    if (round[y][x] == '#')
                        want[y + 1][x + 1] = redFill && inside[y][x] == 'r' ? 'r' : '#';
            EXPECT_EQ(rows, want) << (redFill ? "a red fill" : "a black fill");
            SelectObject(target.dc(), oldPen);
            SelectObject(target.dc(), oldBrush);
        }
    }
    DeleteObject(red);

    // Larger figures: a fill pixel never touches a pixel the figure leaves white, and the
    // outline of a convex figure encloses no white pixel.
    const std::vector<std::vector<POINT>> figures = {
        {{2, 2}, {30, 5}, {12, 27}},
        {{15, 1}, {29, 15}, {15, 29}, {1, 15}},
        {{3, 9}, {9, 3}, {21, 3}, {27, 9}, {27, 21}, {21, 27}, {9, 27}, {3, 21}},
    };
    const HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    for (const std::vector<POINT>& figure : figures) {
        SCOPED_TRACE(figure.size());
        MemoryDc target(32, 32);
        target.Fill(kWhite);
        const HGDIOBJ oldPen = SelectObject(target.dc(), GetStockObject(BLACK_PEN));
        const HGDIOBJ oldBrush = SelectObject(target.dc(), blue);
        ASSERT_TRUE(Polygon(target.dc(), figure.data(), static_cast<int>(figure.size())));
        // Points off the surface count as white. Fill at the very edge would therefore fail, and
        // the CLR_INVALID that GetPixel gives out there is not taken for ink.
        const auto at = [&](int x, int y) {
            return x < 0 || y < 0 || x >= 32 || y >= 32 ? kWhite : GetPixel(target.dc(), x, y);
        };
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // The four direct neighbours of a fill pixel must be fill or pen. Diagonal
                // neighbours are not looked at, because the fill may meet white across a corner of
                // a thin outline.
                if (at(x, y) == RGB(0, 0, 255)) {
                    for (const POINT n : {POINT{x - 1, y}, POINT{x + 1, y}, POINT{x, y - 1},
                                          POINT{x, y + 1}}) {
                        ASSERT_NE(at(n.x, n.y), kWhite) << "fill beyond the outline at " << x << "," << y;
                    }
                }
                // A row cuts a convex figure in a single run, so a white pixel with ink on both
                // sides is a hole. The test holds for convex figures only; a concave one has such
                // pixels rightly.
                if (at(x, y) == kWhite) {
                    bool leftInk = false, rightInk = false;
                    for (int k = 0; k < x; ++k)
                        leftInk = leftInk || at(k, y) != kWhite;
                    for (int k = x + 1; k < 32; ++k)
                        rightInk = rightInk || at(k, y) != kWhite;
                    ASSERT_FALSE(leftInk && rightInk) << "a gap inside the outline at " << x << "," << y;
                }
            }
        SelectObject(target.dc(), oldPen);
        SelectObject(target.dc(), oldBrush);
    }
    DeleteObject(blue);
}

TEST(Drawing, FillFrameAndInvertRectangles)
{
    MemoryDc target(10, 10);
    target.Fill(kWhite);
    // 6 wide and 5 high, 30 pixels in all: a frame of 2 * 6 + 2 * 3 = 18 around an inside of 4 * 3
    // = 12.
    const RECT r{2, 2, 8, 7};
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    ASSERT_NE(FrameRect(target.dc(), &r, red), 0);
    EXPECT_EQ(target.CountOf(RGB(255, 0, 0)), 2 * 6 + 2 * 3);
    // Inverting flips each colour channel: the 18 red pixels become cyan and the 12 white ones
    // black. This relies on the frame drawn just before.
    ASSERT_TRUE(InvertRect(target.dc(), &r));
    EXPECT_EQ(target.CountOf(RGB(0, 255, 255)), 18);
    EXPECT_EQ(target.CountOf(kBlack), 4 * 3);
    ASSERT_NE(FillRect(target.dc(), &r, red), 0);
    EXPECT_EQ(target.CountOf(RGB(255, 0, 0)), 30);
    // Without a rectangle there is nothing to fill, and the call answers 0 for failure.
    EXPECT_EQ(FillRect(target.dc(), nullptr, red), 0);
    DeleteObject(red);
}

TEST(Drawing, SetPixelAndGetPixelRespectTheSurface)
{
    MemoryDc target(3, 3);
    // SetPixel answers the colour that was really stored, which is the one asked for on a
    // full-colour surface.
    EXPECT_EQ(SetPixel(target.dc(), 1, 1, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(target.dc(), 1, 1), RGB(1, 2, 3));
    // Columns run from 0 to 2, so 3 is the first one outside.
    EXPECT_EQ(GetPixel(target.dc(), 3, 0), CLR_INVALID);
    EXPECT_EQ(SetPixel(target.dc(), -1, 0, 0), CLR_INVALID);
    MemoryDc mono(2, 1, true);
    // A surface of two colours stores the nearer one and reports that: a light grey of 200 becomes
    // white, the dark (90, 20, 20) black.
    EXPECT_EQ(SetPixel(mono.dc(), 0, 0, RGB(200, 200, 200)), kWhite) << "nearest of two";
    EXPECT_EQ(SetPixel(mono.dc(), 1, 0, RGB(90, 20, 20)), kBlack);
}

// One bitmap layout for the round trip below; `topDown` is passed on as a negative height.
struct DibCase {
    int bits;
    bool topDown;
    const char* what;
};

TEST(Drawing, DibRowsRoundTripAtEachDepth)
{
    const DibCase cases[] = {{32, false, "32-bit bottom-up"}, {24, true, "24-bit top-down"},
                             {8, false, "8-bit grey"}, {1, true, "1-bit"}};
    for (const DibCase& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryDc source(7, 5);
        // Arbitrary colours suit 24 and 32 bits. Shallower depths could not keep them, so their
        // pictures are overwritten below with colours they can hold.
        FillNoise(source.dc(), 7, 5, 11);
        if (c.bits <= 8) {
            // Grey levels (and black and white for one bit) survive these depths exactly.
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 7; ++x) {
                    // One bit gets a chessboard of 0 and 255. Eight bits get spread grey levels: x
                    // = 6, y = 4 gives 222 + 44 = 266, which wraps to 10.
                    const int v = c.bits == 1 ? ((x + y) % 2) * 255 : (x * 37 + y * 11) % 256;
                    SetPixel(source.dc(), x, y, RGB(v, v, v));
                }
        }
        // BITMAPINFO itself has room for one colour entry. GetDIBits writes a colour table behind
        // the header at 8 bits and below, so space for 256 entries is set aside.
        std::vector<std::uint8_t> header(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        auto* info = reinterpret_cast<BITMAPINFO*>(header.data());
        info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info->bmiHeader.biWidth = 7;
        info->bmiHeader.biHeight = c.topDown ? -5 : 5;
        info->bmiHeader.biPlanes = 1;
        info->bmiHeader.biBitCount = static_cast<WORD>(c.bits);
        info->bmiHeader.biCompression = BI_RGB;
        // Rows are padded to whole 32-bit words. Seven pixels take 28 bytes at 32 bits, 24 at 24
        // bits (21 padded), 8 at 8 bits and 4 at 1 bit.
        const int rowBytes = ((c.bits * 7 + 31) / 32) * 4;
        std::vector<std::uint8_t> bits(static_cast<std::size_t>(rowBytes) * 5, 0xCD);
        ASSERT_EQ(GetDIBits(source.dc(), source.bitmap(), 0, 5, bits.data(), info,
                            DIB_RGB_COLORS),
                  5);
        // A bottom-up bitmap stores the picture's top row last, at index 4 of 5: at 32 bits that
        // is byte 4 * 28 = 112.
        const std::size_t firstRow = c.topDown ? 0 : static_cast<std::size_t>(rowBytes) * 4;
        if (c.bits == 32) {
            const COLORREF topLeft = GetPixel(source.dc(), 0, 0);
            EXPECT_EQ(bits[firstRow + 2], GetRValue(topLeft)) << "BGR order, top row placed";
            EXPECT_EQ(bits[firstRow + 0], GetBValue(topLeft));
        }
        MemoryDc copy(7, 5);
        // The header is used again as GetDIBits left it, colour table included; the indexed depths
        // could not be turned back into colours without it.
        ASSERT_EQ(SetDIBits(copy.dc(), copy.bitmap(), 0, 5, bits.data(), info, DIB_RGB_COLORS),
                  5);
        EXPECT_EQ(copy.Pixels(), source.Pixels());

        // StretchDIBits draws the same picture upright.
        MemoryDc drawn(7, 5);
        // Source and target are both 7 x 5, so nothing is scaled and the pixels can be compared
        // exactly. The answer is the number of rows, 5.
        ASSERT_EQ(StretchDIBits(drawn.dc(), 0, 0, 7, 5, 0, 0, 7, 5, bits.data(), info,
                                DIB_RGB_COLORS, SRCCOPY),
                  5);
        EXPECT_EQ(drawn.Pixels(), source.Pixels());
    }
}

TEST(Drawing, DibHeadersAreCheckedBeforeUse)
{
    MemoryDc target(4, 4);
    BITMAPINFO info{};
    // Only the size is filled in. The zero bit count tells GetDIBits to describe the bitmap rather
    // than convert it.
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // A null bits pointer asks for the description.
    ASSERT_NE(GetDIBits(target.dc(), target.bitmap(), 0, 4, nullptr, &info, DIB_RGB_COLORS), 0);
    EXPECT_EQ(info.bmiHeader.biWidth, 4);
    EXPECT_EQ(info.bmiHeader.biBitCount, 32);
    // 4 pixels * 4 bytes * 4 rows.
    EXPECT_EQ(info.bmiHeader.biSizeImage, 64u);

    // Each case damages a good header in one way; `spoil` is a plain function pointer, so its
    // lambdas may not capture anything.
    struct Bad {
        void (*spoil)(BITMAPINFOHEADER&);
        const char* what;
    };
    const Bad cases[] = {
        {[](BITMAPINFOHEADER& h) { h.biBitCount = 16; }, "16 bits"},
        {[](BITMAPINFOHEADER& h) { h.biCompression = 1; }, "compressed"},
        {[](BITMAPINFOHEADER& h) { h.biHeight = 0; }, "no rows"},
        {[](BITMAPINFOHEADER& h) { h.biWidth = -4; }, "negative width"},
        {[](BITMAPINFOHEADER& h) { h.biSize = 12; }, "short header"},
        {[](BITMAPINFOHEADER& h) { h.biBitCount = 8; h.biClrUsed = 300; }, "oversized table"},
    };
    // Exactly what the undamaged header describes, so a refusal is owed to the header and not to
    // the data.
    std::vector<std::uint8_t> bits(64, 0);
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the good header again, so the damage of one does not carry over
        // to the next.
        BITMAPINFO spoilt = info;
        c.spoil(spoilt.bmiHeader);
        EXPECT_EQ(SetDIBits(target.dc(), target.bitmap(), 0, 4, bits.data(), &spoilt,
                            DIB_RGB_COLORS),
                  0);
        EXPECT_EQ(StretchDIBits(target.dc(), 0, 0, 4, 4, 0, 0, 4, 4, bits.data(), &spoilt,
                                DIB_RGB_COLORS, SRCCOPY),
                  0);
    }
}

TEST(Drawing, InformationContextsDrawNothingAndStaleDcsAreRefused)
{
    const HDC ic = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
    // An information context accepts drawing calls and reports success, but it has no pixels to
    // read back.
    EXPECT_TRUE(Rectangle(ic, 0, 0, 5, 5));
    EXPECT_EQ(GetPixel(ic, 0, 0), CLR_INVALID);
    DeleteDC(ic);
    // `ic` still holds the old handle value on purpose: from here on each call is given a deleted
    // device context and must fail.
    EXPECT_FALSE(Rectangle(ic, 0, 0, 5, 5));
    EXPECT_FALSE(LineTo(ic, 1, 1));
    EXPECT_FALSE(MoveToEx(ic, 1, 1, nullptr));
    EXPECT_FALSE(Ellipse(ic, 0, 0, 5, 5));
    // Three points make a valid polygon, so the refusal comes from the handle alone.
    const POINT pts[] = {{0, 0}, {1, 1}, {2, 0}};
    EXPECT_FALSE(Polygon(ic, pts, 3));
    EXPECT_EQ(SetPixel(ic, 0, 0, 0), CLR_INVALID);
}

}  // namespace
