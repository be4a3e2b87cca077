// Raster operations: the sixteen pattern operations, the blit operations the program uses,
// XOR drawing that undoes itself, brush origins, depth conversion and overlapping blits, and
// the masked row operation.
#include "platform/win/Gdi.h"
#include "platform/win/GdiInternal.h"

#include "platform/win/tests/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

using lc::win::testing::FillNoise;
using lc::win::testing::MemoryDc;

// The green bytes AA, 3C and CC of the three colours, read from bit 7 down, give the truth table
// indices 5, 1, 6, 2, 7, 3, 4 and 0, so one pixel reaches all eight table bits. Other values could
// miss an index and let a wrong table bit go unnoticed.
constexpr COLORREF kPattern = RGB(0x33, 0xAA, 0x55);
constexpr COLORREF kSource = RGB(0x0F, 0x3C, 0xF0);
constexpr COLORREF kDest = RGB(0xF0, 0xCC, 0x96);

// The truth table of a ternary code, evaluated one bit at a time.
COLORREF EvaluateTable(DWORD rop, COLORREF p, COLORREF s, COLORREF d)
{
    // Bits 16 to 23 of a ternary code hold its truth table, and the low word plays no part here.
    // For 0x00A000C9 the table is A0, so bits 5 and 7 are set.
    const int table = static_cast<int>((rop >> 16) & 0xFF);
    COLORREF out = 0;
    for (int bit = 0; bit < 24; ++bit) {
        // Pattern weighs 4, source 2 and destination 1. With table A0, P=1 S=0 D=1 gives index 5,
        // whose bit is set, and P=1 S=0 D=0 gives index 4, whose bit is clear, which is P and D.
        const int index = static_cast<int>(((p >> bit) & 1) << 2 | ((s >> bit) & 1) << 1 |
                                           ((d >> bit) & 1));
        if ((table >> index) & 1)
            out |= COLORREF{1} << bit;
    }
    return out;
}

// Pairs an operation with a formula written out by hand, so the formula can contradict both the
// blit and EvaluateTable. Formulas that use ~ mask with 0xFFFFFF, because ~ also sets the top
// byte, which is 0 in an RGB colour.
struct NamedRop {
    DWORD rop;
    std::function<COLORREF(COLORREF, COLORREF, COLORREF)> expected;  // (P, S, D)
    const char* what;
};

// An operation ignores the source when table bits whose indices differ by 2 are equal, so each
// half of the table byte must be 0, 5, A or F. Four choices for P=0 times four for P=1 give these
// sixteen rows.
const NamedRop kPatternRops[] = {
    {BLACKNESS, [](COLORREF, COLORREF, COLORREF) { return COLORREF{0}; }, "BLACKNESS"},
    {WHITENESS, [](COLORREF, COLORREF, COLORREF) { return COLORREF{0xFFFFFF}; }, "WHITENESS"},
    {PATCOPY, [](COLORREF p, COLORREF, COLORREF) { return p; }, "PATCOPY"},
    {PATINVERT, [](COLORREF p, COLORREF, COLORREF d) { return p ^ d; }, "PATINVERT"},
    {DSTINVERT, [](COLORREF, COLORREF, COLORREF d) { return ~d & 0xFFFFFF; }, "DSTINVERT"},
    {0x000F0001, [](COLORREF p, COLORREF, COLORREF) { return ~p & 0xFFFFFF; }, "Pn"},
    {0x00A000C9, [](COLORREF p, COLORREF, COLORREF d) { return p & d; }, "DPa"},
    {0x00FA0089, [](COLORREF p, COLORREF, COLORREF d) { return p | d; }, "DPo"},
    {0x00A50065, [](COLORREF p, COLORREF, COLORREF d) { return ~(p ^ d) & 0xFFFFFF; }, "PDxn"},
    {0x00AA0029, [](COLORREF, COLORREF, COLORREF d) { return d; }, "D"},
    {0x000500A9, [](COLORREF p, COLORREF, COLORREF d) { return ~(p | d) & 0xFFFFFF; }, "DPon"},
    {0x000A0329, [](COLORREF p, COLORREF, COLORREF d) { return d & ~p & 0xFFFFFF; }, "DPna"},
    {0x00500325, [](COLORREF p, COLORREF, COLORREF d) { return p & ~d & 0xFFFFFF; }, "PDna"},
    {0x005F00E9, [](COLORREF p, COLORREF, COLORREF d) { return ~(p & d) & 0xFFFFFF; }, "DPan"},
    {0x00AF0229, [](COLORREF p, COLORREF, COLORREF d) { return (d | ~p) & 0xFFFFFF; }, "DPno"},
    {0x00F50225, [](COLORREF p, COLORREF, COLORREF d) { return (p | ~d) & 0xFFFFFF; }, "PDno"},
};

TEST(RasterOps, PatBltRunsEachOfTheSixteenPatternOperations)
{
    MemoryDc target(20, 3);
    const HBRUSH brush = CreateSolidBrush(kPattern);
    const HGDIOBJ old = SelectObject(target.dc(), brush);
    for (const NamedRop& c : kPatternRops) {
        SCOPED_TRACE(c.what);
        // Most operations read the destination, so each case starts from a fresh fill and not from
        // the result of the one before.
        target.Fill(kDest);
        // 19 pixels wide: the vector body and the scalar tail of a row both run.
        ASSERT_TRUE(PatBlt(target.dc(), 0, 1, 19, 1, c.rop));
        // The source argument is 0 here and in EvaluateTable; any other value would give the same
        // answer, since these tables do not depend on S.
        EXPECT_EQ(GetPixel(target.dc(), 0, 1), c.expected(kPattern, 0, kDest));
        EXPECT_EQ(GetPixel(target.dc(), 18, 1), c.expected(kPattern, 0, kDest));
        // Checks the pixel against the code's own table byte as well, so a formula paired with the
        // wrong code in the list is caught too.
        EXPECT_EQ(GetPixel(target.dc(), 0, 1), EvaluateTable(c.rop, kPattern, 0, kDest));
        EXPECT_EQ(GetPixel(target.dc(), 19, 1), kDest) << "right of the rectangle";
        EXPECT_EQ(GetPixel(target.dc(), 5, 0), kDest) << "above the rectangle";
    }
    // The old brush goes back into the DC first, because GDI does not delete an object that is
    // still selected.
    SelectObject(target.dc(), old);
    DeleteObject(brush);
}

TEST(RasterOps, PatBltRefusesOperationsThatReadASource)
{
    MemoryDc target(4, 4);
    target.Fill(kDest);
    // The tables of these three, CC, 66 and C0, change with the source bit, and PatBlt has no
    // source to give them. The refusal must come before any drawing: all 4 x 4 pixels keep the
    // fill.
    for (DWORD rop : {SRCCOPY, SRCINVERT, MERGECOPY}) {
        EXPECT_FALSE(PatBlt(target.dc(), 0, 0, 4, 4, rop));
        EXPECT_EQ(target.CountOf(kDest), 16);
    }
}

// DSTINVERT and WHITENESS ignore the source although a blit passes one. In DSPDxax the source
// works as a mask, the pattern where its bit is 1 and the old destination where it is 0, which
// sets table bits 7, 6, 5 and 1 only where the formula does. For 0xBA0B09, D alone sets bits 1, 3,
// 5 and 7 (AA), P with S clear adds bits 4 and 5 (30), and together they make BA.
const NamedRop kBlitRops[] = {
    {SRCCOPY, [](COLORREF, COLORREF s, COLORREF) { return s; }, "SRCCOPY"},
    {SRCPAINT, [](COLORREF, COLORREF s, COLORREF d) { return s | d; }, "SRCPAINT"},
    {SRCAND, [](COLORREF, COLORREF s, COLORREF d) { return s & d; }, "SRCAND"},
    {SRCINVERT, [](COLORREF, COLORREF s, COLORREF d) { return s ^ d; }, "SRCINVERT"},
    {SRCERASE, [](COLORREF, COLORREF s, COLORREF d) { return s & ~d & 0xFFFFFF; }, "SRCERASE"},
    {NOTSRCCOPY, [](COLORREF, COLORREF s, COLORREF) { return ~s & 0xFFFFFF; }, "NOTSRCCOPY"},
    {NOTSRCERASE, [](COLORREF, COLORREF s, COLORREF d) { return ~(s | d) & 0xFFFFFF; },
     "NOTSRCERASE"},
    {MERGECOPY, [](COLORREF p, COLORREF s, COLORREF) { return p & s; }, "MERGECOPY"},
    {MERGEPAINT, [](COLORREF, COLORREF s, COLORREF d) { return (~s | d) & 0xFFFFFF; },
     "MERGEPAINT"},
    {PATPAINT, [](COLORREF p, COLORREF s, COLORREF d) { return (p | ~s | d) & 0xFFFFFF; },
     "PATPAINT"},
    {DSTINVERT, [](COLORREF, COLORREF, COLORREF d) { return ~d & 0xFFFFFF; }, "DSTINVERT"},
    {WHITENESS, [](COLORREF, COLORREF, COLORREF) { return COLORREF{0xFFFFFF}; }, "WHITENESS"},
    {ROP_DSxn, [](COLORREF, COLORREF s, COLORREF d) { return ~(s ^ d) & 0xFFFFFF; }, "DSxn"},
    {ROP_DSPDxax, [](COLORREF p, COLORREF s, COLORREF d) { return (s & p) | (~s & d & 0xFFFFFF); },
     "DSPDxax"},
    {ROP_0xBA0B09, [](COLORREF p, COLORREF s, COLORREF d) { return d | (p & ~s & 0xFFFFFF); },
     "0xBA0B09"},
};

TEST(RasterOps, BitBltRunsTheOperationsTheProgramUses)
{
    MemoryDc source(20, 2);
    MemoryDc target(20, 2);
    // One fill serves all the cases, because the blits write to the target alone.
    source.Fill(kSource);
    const HBRUSH brush = CreateSolidBrush(kPattern);
    const HGDIOBJ old = SelectObject(target.dc(), brush);
    for (const NamedRop& c : kBlitRops) {
        SCOPED_TRACE(c.what);
        // The target has to be refilled for each case, as the previous operation has changed the D
        // that the next formula takes.
        target.Fill(kDest);
        ASSERT_TRUE(BitBlt(target.dc(), 0, 0, 19, 2, source.dc(), 0, 0, c.rop));
        EXPECT_EQ(GetPixel(target.dc(), 3, 1), c.expected(kPattern, kSource, kDest));
        // The formula is checked at column 3 and the table at column 18, the last one drawn, so
        // both the start and the end of a row are covered. Column 19 lies just outside the blit.
        EXPECT_EQ(GetPixel(target.dc(), 18, 0), EvaluateTable(c.rop, kPattern, kSource, kDest));
        EXPECT_EQ(GetPixel(target.dc(), 19, 0), kDest);
    }
    SelectObject(target.dc(), old);
    DeleteObject(brush);
}

TEST(RasterOps, XorBlitsAndXorPatternsTwiceRestoreEveryPixel)
{
    MemoryDc target(67, 41);
    MemoryDc source(67, 41);
    FillNoise(target.dc(), 67, 41, 7);
    FillNoise(source.dc(), 67, 41, 99);
    const std::vector<COLORREF> before = target.Pixels();
    // The brush must not be black: PATINVERT with a pattern of 0 would change nothing, and the
    // check that the first pass altered the target would fail.
    const HBRUSH brush = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
    const HGDIOBJ old = SelectObject(target.dc(), brush);

    // Both rectangles fit their surfaces, columns 3 to 62 of 67 in the target and 1 to 60 in the
    // source, so nothing is clipped. The second blit must repeat the same offsets, since (d ^ s) ^
    // s gives d back only if each pixel meets the same s.
    ASSERT_TRUE(BitBlt(target.dc(), 3, 2, 60, 37, source.dc(), 1, 1, SRCINVERT));
    // Without this check a blit that draws nothing would pass as one that undoes itself.
    EXPECT_NE(target.Pixels(), before);
    ASSERT_TRUE(BitBlt(target.dc(), 3, 2, 60, 37, source.dc(), 1, 1, SRCINVERT));
    EXPECT_EQ(target.Pixels(), before);

    // PATINVERT goes through the selected brush and DSTINVERT does not use it, yet both are their
    // own inverse: (d ^ p) ^ p = d and ~~d = d.
    for (DWORD rop : {PATINVERT, DSTINVERT}) {
        ASSERT_TRUE(PatBlt(target.dc(), 5, 5, 50, 30, rop));
        EXPECT_NE(target.Pixels(), before);
        ASSERT_TRUE(PatBlt(target.dc(), 5, 5, 50, 30, rop));
        EXPECT_EQ(target.Pixels(), before);
    }
    SelectObject(target.dc(), old);
    DeleteObject(brush);
}

TEST(RasterOps, XorPenModesDrawnTwiceRestoreEveryPixel)
{
    MemoryDc target(80, 60);
    FillNoise(target.dc(), 80, 60, 3);
    const std::vector<COLORREF> before = target.Pixels();
    // The edges cross each other, so pixels may be touched several times in one draw. That does no
    // harm to the undo as long as both draws touch a pixel equally often: k touches and k more
    // make an even count, which cancels out.
    const POINT star[] = {{40, 2}, {52, 55}, {5, 20}, {75, 20}, {28, 55}};
    struct Shape {
        std::function<void(HDC)> draw;
        const char* what;
    };
    // The line sets its own start with MoveToEx, because LineTo leaves the current position at its
    // end and the second draw would otherwise begin there and cover other pixels.
    const Shape shapes[] = {
        {[](HDC dc) { MoveToEx(dc, 2, 3, nullptr); LineTo(dc, 77, 51); }, "diagonal line"},
        {[](HDC dc) { Rectangle(dc, 10, 10, 70, 50); }, "rectangle"},
        {[](HDC dc) { Ellipse(dc, 4, 6, 73, 57); }, "ellipse"},
        {[&](HDC dc) { Polygon(dc, star, 5); }, "self-crossing polygon"},
        {[&](HDC dc) { Polyline(dc, star, 5); }, "polyline"},
    };
    // The dotted pen is black, and XOR with 0 leaves a pixel as it is. Under R2_XORPEN the change
    // expected of its lines therefore has to come from the gaps, which GDI fills with the
    // background colour in opaque mode.
    const HPEN pens[] = {CreatePen(PS_SOLID, 1, RGB(200, 30, 90)),
                         CreatePen(PS_SOLID, 5, RGB(10, 130, 250)),
                         CreatePen(PS_DOT, 1, RGB(0, 0, 0))};
    const HBRUSH brush = CreateSolidBrush(RGB(0x55, 0xF0, 0x0F));
    // The DC's original pen is kept from this first call. The loop drops what its own SelectObject
    // calls return, which are only the test's pens.
    const HGDIOBJ oldPen = SelectObject(target.dc(), pens[0]);
    const HGDIOBJ oldBrush = SelectObject(target.dc(), brush);
    // Drawn twice, each of the three gives d again: d ^ p ^ p, ~(~(d ^ p) ^ p) and ~~d.
    for (int mode : {R2_XORPEN, R2_NOTXORPEN, R2_NOT}) {
        SetROP2(target.dc(), mode);
        for (HPEN pen : pens) {
            SelectObject(target.dc(), pen);
            for (const Shape& shape : shapes) {
                SCOPED_TRACE(::testing::Message() << shape.what << " mode " << mode);
                shape.draw(target.dc());
                EXPECT_NE(target.Pixels(), before);
                shape.draw(target.dc());
                EXPECT_EQ(target.Pixels(), before);
            }
        }
    }
    // Pen and brush leave the DC before they are deleted, including the last pen the loop
    // selected.
    SelectObject(target.dc(), oldPen);
    SelectObject(target.dc(), oldBrush);
    for (HPEN pen : pens)
        DeleteObject(pen);
    DeleteObject(brush);
}

TEST(RasterOps, PatternBrushesFollowTheBrushOrigin)
{
    // A monochrome 8x8 pattern, white except one black pixel at (0,0).
    const BYTE bits[16] = {0x7F, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0};
    // Rows of a CreateBitmap bitmap are padded to 16 bits, hence the 0 after each pattern byte.
    // The highest bit is the leftmost pixel, so 0x7F is one black pixel followed by seven white
    // ones.
    const HBITMAP tile = CreateBitmap(8, 8, 1, 1, bits);
    const HBRUSH brush = CreatePatternBrush(tile);
    ASSERT_NE(brush, 0u);
    ASSERT_TRUE(DeleteObject(tile)) << "the brush keeps its own copy";

    struct Case {
        POINT origin;
        const char* what;
    };
    // Origins count modulo 8. (-1, 9) puts the first marked pixel at (7, 1), and each case marks 3
    // x 3 = 9 pixels of the 24 x 24 target.
    const Case cases[] = {{{0, 0}, "origin at zero"}, {{3, 2}, "shifted"}, {{-1, 9}, "negative"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryDc target(24, 24);
        SetTextColor(target.dc(), RGB(255, 0, 0));   // black pattern pixels
        SetBkColor(target.dc(), RGB(0, 0, 255));     // white pattern pixels
        SetBrushOrgEx(target.dc(), c.origin.x, c.origin.y, nullptr);
        const RECT all{0, 0, 24, 24};
        ASSERT_TRUE(FillRect(target.dc(), &all, brush));
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                // The & 7 also wraps negative differences, where % would give a negative
                // remainder. With origin x 3, column 0 gives -3 & 7 = 5 and is not marked, while
                // columns 3, 11 and 19 give 0.
                const bool marked = ((x - c.origin.x) & 7) == 0 && ((y - c.origin.y) & 7) == 0;
                ASSERT_EQ(GetPixel(target.dc(), x, y), marked ? RGB(255, 0, 0) : RGB(0, 0, 255))
                    << x << "," << y;
            }
    }
    DeleteObject(brush);
}

TEST(RasterOps, BlitsConvertBetweenMonochromeAndColour)
{
    MemoryDc mono(4, 1, true);
    // One white pixel against three left black gives both mono values in a single row.
    SetPixel(mono.dc(), 0, 0, RGB(255, 255, 255));
    MemoryDc colour(4, 1);
    SetTextColor(colour.dc(), RGB(10, 20, 30));
    SetBkColor(colour.dc(), RGB(200, 100, 50));
    // The colours come from the destination DC, so they are set on it before the blit.
    ASSERT_TRUE(BitBlt(colour.dc(), 0, 0, 4, 1, mono.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(colour.dc(), 0, 0), RGB(200, 100, 50)) << "white becomes background";
    EXPECT_EQ(GetPixel(colour.dc(), 1, 0), RGB(10, 20, 30)) << "black becomes text colour";

    // Colour to monochrome: the source's background colour turns white, the rest black.
    SetPixel(colour.dc(), 2, 0, RGB(255, 255, 255));
    // In this direction the colour is read from the source DC. It is the value pixel 0 received
    // from the first blit, so that pixel alone matches; the test is for equality, not brightness,
    // and white at pixel 2 turns black.
    SetBkColor(colour.dc(), RGB(200, 100, 50));
    ASSERT_TRUE(BitBlt(mono.dc(), 0, 0, 4, 1, colour.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(mono.dc(), 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(mono.dc(), 1, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(mono.dc(), 2, 0), RGB(0, 0, 0)) << "white but not the background";
}

TEST(RasterOps, OverlappingBlitsReadThePixelsFromBefore)
{
    MemoryDc target(10, 10);
    FillNoise(target.dc(), 10, 10, 5);
    // Taken before the blit, since the scroll overwrites part of its own source.
    const std::vector<COLORREF> before = target.Pixels();
    // Scroll down and right by (2, 3) inside the same surface.
    ASSERT_TRUE(BitBlt(target.dc(), 2, 3, 8, 7, target.dc(), 0, 0, SRCCOPY));
    // Pixel (4, 6) must hold the old (2, 3), which is before[32]. The blit also writes (2, 3)
    // itself, from (0, 0), so a plain copy from the top down would read the new value there.
    for (int y = 3; y < 10; ++y)
        for (int x = 2; x < 10; ++x)
            ASSERT_EQ(GetPixel(target.dc(), x, y), before[(y - 3) * 10 + (x - 2)]);
}

TEST(RasterOps, StretchBltScalesAndMirrors)
{
    MemoryDc source(2, 1);
    SetPixel(source.dc(), 0, 0, RGB(255, 0, 0));
    SetPixel(source.dc(), 1, 0, RGB(0, 255, 0));
    MemoryDc target(4, 2);
    ASSERT_TRUE(StretchBlt(target.dc(), 0, 0, 4, 2, source.dc(), 0, 0, 2, 1, SRCCOPY));
    // Each source pixel covers two columns and both rows: columns 0 and 1 are red, 2 and 3 green.
    EXPECT_EQ(GetPixel(target.dc(), 1, 1), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(target.dc(), 2, 0), RGB(0, 255, 0));
    // A negative source width mirrors.
    ASSERT_TRUE(StretchBlt(target.dc(), 0, 0, 4, 2, source.dc(), 2, 0, -2, 1, SRCCOPY));
    // Starting at x 2 with width -2 reads the source columns from right to left, so green now
    // fills columns 0 and 1 and red 2 and 3.
    EXPECT_EQ(GetPixel(target.dc(), 0, 0), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(target.dc(), 3, 1), RGB(255, 0, 0));
}

TEST(RasterOps, BlitsClipToTheDestinationClip)
{
    MemoryDc source(8, 8);
    source.Fill(RGB(1, 2, 3));
    MemoryDc target(8, 8);
    target.Fill(RGB(9, 9, 9));
    // The blit below covers the whole surface, but only columns and rows 2 to 5 may change, which
    // is the count of 16.
    ASSERT_EQ(IntersectClipRect(target.dc(), 2, 2, 6, 6), SIMPLEREGION);
    ASSERT_TRUE(BitBlt(target.dc(), 0, 0, 8, 8, source.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(target.BoundsOf(RGB(1, 2, 3)).left, 2);
    EXPECT_EQ(target.CountOf(RGB(1, 2, 3)), 16);
}

TEST(RasterOps, StaleHandlesAreRefused)
{
    MemoryDc target(4, 4);
    const HDC gone = CreateCompatibleDC(0);
    ASSERT_TRUE(DeleteDC(gone));
    // A dead handle is tried on the source side and on the destination side, as each has to be
    // looked up separately.
    EXPECT_FALSE(BitBlt(target.dc(), 0, 0, 4, 4, gone, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(gone, 0, 0, 4, 4, target.dc(), 0, 0, SRCCOPY));
    EXPECT_FALSE(PatBlt(gone, 0, 0, 4, 4, PATCOPY));
    EXPECT_FALSE(StretchBlt(gone, 0, 0, 4, 4, target.dc(), 0, 0, 2, 2, SRCCOPY));
}

// ---- the masked row operation ----
// Text and masked shapes go through it: it changes exactly the pixels whose mask byte is not
// 0, each as the operation's truth table says, with the pattern aligned to the surface column,
// whatever the mix of empty, full and partly covered groups of eight and however the row ends.

// The pixel the truth table `rop` gives (the source reads as 0); every operation but the one
// that keeps the destination leaves the pixel opaque.
std::uint32_t Expected(std::uint8_t rop, std::uint32_t p, std::uint32_t d)
{
    // Returned as it is, because the opaque top byte set below would alter a destination whose top
    // byte is something else.
    if (rop == 0xAA)
        return d;
    std::uint32_t out = 0;
    for (int bit = 0; bit < 32; ++bit) {
        // With the source bit at 0 only indices 0, 1, 4 and 5 occur. For 5A, bits 1 and 4 are set
        // and 0 and 5 are clear, so the result is P xor D.
        const int index = static_cast<int>(((p >> bit) & 1) << 2 | ((d >> bit) & 1));
        if ((rop >> index) & 1)
            out |= std::uint32_t{1} << bit;
    }
    // Even rop 00 gives 0xFF000000 and not 0.
    return out | 0xFF000000u;
}

TEST(MaskedRop, ChangesExactlyTheCoveredPixelsAsTheTableSays)
{
    lc::win::PatternSource pattern;
    pattern.tiled = true;
    pattern.originX = 3;
    pattern.originY = 1;
    // The 64 tile entries all differ, so a pattern read from the wrong column or line shows up as
    // a wrong colour.
    for (std::size_t i = 0; i < pattern.tile.size(); ++i)
        pattern.tile[i] = 0x00102030u * static_cast<std::uint32_t>(i + 1) ^ 0x005A5A5Au;
    // Groups of eight: empty, full, one pixel, all but one, alternate, then a ragged end.
    std::vector<std::uint8_t> mask = {0, 0, 0, 0, 0, 0, 0, 0,  255, 1, 255, 7, 255, 255, 9, 255,
                                      0, 0, 0, 0, 128, 0, 0, 0, 5, 5, 5, 0, 5, 5, 5, 5,
                                      1, 0, 1, 0, 1, 0, 1, 0,   0, 200, 0, 0, 3};
    // None of these tables depends on the source, in keeping with Expected, which reads it as 0.
    // AA is the one that must leave covered pixels alone.
    const std::uint8_t rops[] = {0xF0, 0x5A, 0xA0, 0xFA, 0x0F, 0x00, 0xFF, 0xAA};
    constexpr int kX = 13;
    constexpr int kY = 6;
    for (const std::uint8_t rop : rops)
        for (int n = 1; n <= static_cast<int>(mask.size()); ++n) {
            // The row has one extra pixel at each end to catch writes outside the run. The mask
            // has 45 entries, five groups of eight and five more, and n takes each length from 1
            // to 45, so a run ends at each place within a group.
            std::vector<std::uint32_t> row(mask.size() + 2);
            for (std::size_t i = 0; i < row.size(); ++i)
                row[i] = 0x00C0FFEEu * static_cast<std::uint32_t>(i + 7);
            const std::vector<std::uint32_t> before = row;
            // The run starts at row[1], so mask[0] and surface column kX both belong to that
            // pixel.
            lc::win::ApplyRopRowMasked(rop, row.data() + 1, pattern, mask.data(), kX, kY, n);
            EXPECT_EQ(row.front(), before.front());
            EXPECT_EQ(row.back(), before.back());
            // Goes over the whole mask and not just n, so pixels past the end of a short run are
            // checked as untouched.
            for (int i = 0; i < static_cast<int>(mask.size()); ++i) {
                const std::uint32_t d = before[static_cast<std::size_t>(i + 1)];
                // The first pixel takes column (13 - 3) & 7 = 2 and line (6 - 1) & 7 = 5, tile
                // entry 42.
                const int column = (kX + i - pattern.originX) & 7;
                const int line = (kY - pattern.originY) & 7;
                const std::uint32_t p = pattern.tile[static_cast<std::size_t>(line * 8 + column)];
                const std::uint32_t want =
                    i < n && mask[static_cast<std::size_t>(i)] != 0 ? Expected(rop, p, d) : d;
                ASSERT_EQ(row[static_cast<std::size_t>(i + 1)], want)
                    << "rop " << int{rop} << ", " << n << " pixels, pixel " << i;
            }
        }
}

}  // namespace
