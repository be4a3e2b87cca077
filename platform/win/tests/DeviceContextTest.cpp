// Device contexts: map modes, the save stack, clipping, attributes, capabilities, object
// selection and deletion rules, and refusal of stale handles.
#include "platform/win/Gdi.h"

#include "platform/win/Region.h"
#include "platform/win/tests/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using lc::win::testing::MemoryDc;

TEST(DeviceContext, TwipsMapYUpwardsAtTheScreenResolution)
{
    MemoryDc target(200, 200);
    target.Fill(RGB(255, 255, 255));
    // SetMapMode answers the mode that was in force, so this also shows that a new device context
    // starts in MM_TEXT.
    ASSERT_EQ(SetMapMode(target.dc(), MM_TWIPS), MM_TEXT);
    // There are 1440 twips to an inch and 96 pixels to an inch here, so 720 becomes 48. The y axis
    // points up in this mode, which flips its sign. LPtoDP overwrites the array in place.
    POINT points[] = {{1440, 1440}, {720, -1440}, {0, 0}};
    ASSERT_TRUE(LPtoDP(target.dc(), points, 3));
    EXPECT_EQ(points[0].x, 96);
    EXPECT_EQ(points[0].y, -96) << "one inch up is 96 pixels up";
    EXPECT_EQ(points[1].x, 48);
    EXPECT_EQ(points[1].y, 96);
    EXPECT_EQ(points[2].y, 0);

    // With the viewport origin at the bottom, a rectangle one inch high above y = 0 lands in
    // the bottom 96 rows.
    SetViewportOrgEx(target.dc(), 0, 200, nullptr);
    const HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0));
    // The top is the larger number because y grows upwards. The top edge maps to 200 - 96 = 104
    // and the bottom edge to 200.
    const RECT inch{0, 1440, 1440, 0};
    ASSERT_TRUE(FillRect(target.dc(), &inch, brush));
    DeleteObject(brush);
    // Puts logical units back on pixels counted from the top left before the painted area is
    // measured.
    SetMapMode(target.dc(), MM_TEXT);
    SetViewportOrgEx(target.dc(), 0, 0, nullptr);
    const RECT box = target.BoundsOf(RGB(0, 0, 0));
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 104);
    EXPECT_EQ(box.right, 96);
    EXPECT_EQ(box.bottom, 200);
}

TEST(DeviceContext, AnisotropicMappingUsesBothOriginsAndExtents)
{
    MemoryDc target(10, 10);
    ASSERT_EQ(SetMapMode(target.dc(), MM_ANISOTROPIC), MM_TEXT);
    ASSERT_TRUE(SetWindowOrgEx(target.dc(), 100, 100, nullptr));
    ASSERT_TRUE(SetWindowExtEx(target.dc(), 1000, 1000, nullptr));
    ASSERT_TRUE(SetViewportOrgEx(target.dc(), 5, 7, nullptr));
    // The scale is viewport extent over window extent: 250 / 1000 across and -500 / 1000 down, the
    // minus sign flipping the axis.
    ASSERT_TRUE(SetViewportExtEx(target.dc(), 250, -500, nullptr));
    struct Case {
        POINT logical;
        POINT device;
        const char* what;
    };
    // The offset from the window origin is scaled and rounded before the viewport origin is added.
    // For {102, 101} the offsets 2 and 1 scale to 0.5 and -0.5, round to 1 and -1, and land on 6
    // and 6. Rounding the sum 6.5 instead would give 7. For {-900, 300}, -1000 and 200 scale to
    // -250 and -100, giving -245 and -93.
    const Case cases[] = {
        {{100, 100}, {5, 7}, "window origin lands on viewport origin"},
        {{1100, 1100}, {255, -493}, "one extent away"},
        {{102, 101}, {6, 6}, "rounds halves away from zero"},
        {{-900, 300}, {-245, -93}, "negative side"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        POINT p = c.logical;
        ASSERT_TRUE(LPtoDP(target.dc(), &p, 1));
        EXPECT_EQ(p.x, c.device.x);
        EXPECT_EQ(p.y, c.device.y);
    }
    // The inverse undoes the second case: (255 - 5) * 4 + 100 = 1100, and (-493 - 7) * -2 + 100 =
    // 1100.
    POINT back = {255, -493};
    ASSERT_TRUE(DPtoLP(target.dc(), &back, 1));
    EXPECT_EQ(back.x, 1100);
    EXPECT_EQ(back.y, 1100);
    // The window extent is the divisor of the mapping, so zero has to be refused when it is set.
    EXPECT_FALSE(SetWindowExtEx(target.dc(), 0, 5, nullptr)) << "a zero extent";
    EXPECT_FALSE(LPtoDP(target.dc(), nullptr, 1));
}

TEST(DeviceContext, FixedModesKeepTheirExtents)
{
    MemoryDc target(4, 4);
    SetMapMode(target.dc(), MM_TWIPS);
    // In a fixed mode the call reports success but changes nothing, so a program that sets extents
    // regardless of mode still runs. The 1440 read back belongs to the mode.
    EXPECT_TRUE(SetWindowExtEx(target.dc(), 5, 5, nullptr));
    SIZE ext{};
    ASSERT_TRUE(GetWindowExtEx(target.dc(), &ext));
    EXPECT_EQ(ext.cx, 1440);
    EXPECT_EQ(SetMapMode(target.dc(), 3), 0) << "a mode this platform does not offer";
    EXPECT_EQ(GetMapMode(target.dc()), MM_TWIPS);
}

TEST(DeviceContext, RestoreDcReturnsToEachSavedState)
{
    MemoryDc target(4, 4);
    const HDC dc = target.dc();
    const HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    SetTextColor(dc, RGB(1, 1, 1));
    // SaveDC answers the new depth of the stack, which RestoreDC later accepts as an absolute
    // level.
    ASSERT_EQ(SaveDC(dc), 1);
    SetTextColor(dc, RGB(2, 2, 2));
    SetMapMode(dc, MM_TWIPS);
    // The default pen is kept so that it can be selected again at the end; from here on the pen is
    // in the current state and in the two saved below.
    const HGDIOBJ defaultPen = SelectObject(dc, pen);
    IntersectClipRect(dc, 0, 0, 1, 1);
    ASSERT_EQ(SaveDC(dc), 2);
    SetTextColor(dc, RGB(3, 3, 3));
    ASSERT_EQ(SaveDC(dc), 3);

    // A negative number counts back from the top, so this pops level 3 and leaves two levels. That
    // is why 5 is out of range next, and 0 names no level.
    ASSERT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetTextColor(dc), RGB(3, 3, 3));
    EXPECT_FALSE(RestoreDC(dc, 5)) << "no such depth";
    EXPECT_FALSE(RestoreDC(dc, 0));
    EXPECT_FALSE(DeleteObject(pen)) << "selected in the current state";
    // Going to level 1 also discards level 2 above it. The colour, map mode, pen and clip come
    // back together, as they were before the twips mode was set.
    ASSERT_TRUE(RestoreDC(dc, 1));
    EXPECT_EQ(GetTextColor(dc), RGB(1, 1, 1));
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);
    RECT clip{};
    EXPECT_EQ(GetClipBox(dc, &clip), SIMPLEREGION);
    EXPECT_EQ(clip.right, 4) << "the clip came back too";
    // Selecting the default pen gets the default pen back, so the restore had already taken the
    // other one out.
    EXPECT_EQ(SelectObject(dc, defaultPen), defaultPen);
    EXPECT_TRUE(DeleteObject(pen)) << "no state names it any more";
    EXPECT_FALSE(RestoreDC(dc, -1)) << "the stack is empty";
}

TEST(DeviceContext, ClipRectanglesAndRegionsLimitDrawing)
{
    MemoryDc target(10, 10);
    const HDC dc = target.dc();
    const HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const RECT all{0, 0, 10, 10};

    EXPECT_EQ(IntersectClipRect(dc, 2, 2, 8, 8), SIMPLEREGION);
    // Cutting the middle out of a 6 by 6 square leaves a ring, which one rectangle can't describe,
    // hence the complex answer. The clip box is still the outer rectangle, 2 to 8.
    EXPECT_EQ(ExcludeClipRect(dc, 4, 4, 6, 6), COMPLEXREGION);
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.bottom, 8);
    target.Fill(RGB(255, 255, 255));
    ASSERT_TRUE(FillRect(dc, &all, black));
    // The fill asks for the full 100 pixels, but the ring lets through 6 * 6 less the 2 * 2 hole,
    // 32 in total.
    EXPECT_EQ(target.CountOf(RGB(0, 0, 0)), 36 - 4);
    EXPECT_EQ(GetPixel(dc, 5, 5), CLR_INVALID) << "outside the clip";

    const HRGN region = CreateRectRgn(0, 0, 3, 3);
    EXPECT_EQ(SelectClipRgn(dc, region), SIMPLEREGION);
    DeleteObject(region);  // the DC keeps a copy
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 3);
    // A null region removes the clip, so the box is the full bitmap again.
    EXPECT_EQ(SelectClipRgn(dc, 0), SIMPLEREGION);
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 10);
    // The rectangle lies wholly outside the 10 by 10 bitmap, so nothing is left to draw on. That
    // is an empty clip and not an error.
    EXPECT_EQ(IntersectClipRect(dc, 20, 20, 30, 30), NULLREGION);
}

TEST(DeviceContext, AttributesAnswerTheirPreviousValues)
{
    MemoryDc target(2, 2);
    const HDC dc = target.dc();
    EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), RGB(0, 0, 0));
    EXPECT_EQ(SetBkColor(dc, PALETTERGB(4, 5, 6)), RGB(255, 255, 255));
    EXPECT_EQ(GetBkColor(dc), RGB(4, 5, 6)) << "palette-relative colours are plain RGB";
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    // Zero reports an invalid mode, and the next line shows that the old mode stays in force.
    EXPECT_EQ(SetBkMode(dc, 7), 0);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    EXPECT_EQ(SetROP2(dc, R2_NOTXORPEN), R2_COPYPEN);
    // The raster operations run from 1 to 16, so 17 is the first value past the end.
    EXPECT_EQ(SetROP2(dc, 17), 0);
    POINT previous{};
    ASSERT_TRUE(SetBrushOrgEx(dc, 3, 4, &previous));
    EXPECT_EQ(previous.x, 0);
    ASSERT_TRUE(GetBrushOrgEx(dc, &previous));
    EXPECT_EQ(previous.y, 4);
}

TEST(DeviceContext, CapabilitiesDescribeTheConfiguredScreen)
{
    const HDC ic = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(ic, 0u);
    EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(ic, HORZRES), 1280);
    EXPECT_EQ(GetDeviceCaps(ic, PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(ic, BITSPIXEL), 32);
    // With 32 bits to a pixel the number of colours has no useful count, and -1 says so.
    EXPECT_EQ(GetDeviceCaps(ic, NUMCOLORS), -1);
    EXPECT_EQ(GetDeviceCaps(ic, RASTERCAPS) & RC_PALETTE, 0) << "a true-colour screen";
    EXPECT_NE(GetDeviceCaps(ic, RASTERCAPS) & RC_STRETCHBLT, 0);
    EXPECT_EQ(GetDeviceCaps(ic, ASPECTX), GetDeviceCaps(ic, ASPECTY));
    EXPECT_EQ(GetDeviceCaps(ic, 9999), 0);

    const lc::win::ScreenConfig saved = lc::win::GetScreenConfig();
    lc::win::ScreenConfig wide = saved;
    wide.width = 1920;
    wide.dpi = 120;
    ASSERT_EQ(lc::win::SetScreenConfig(wide), lc::kNoErr);
    // The context was created before the change, yet it answers the new width: screen capabilities
    // are looked up at the time of the call, not fixed at creation.
    EXPECT_EQ(GetDeviceCaps(ic, HORZRES), 1920);
    EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSY), 120);
    // A resolution of zero is refused. The saved configuration is then put back, because later
    // tests read the same shared settings.
    wide.dpi = 0;
    EXPECT_NE(lc::win::SetScreenConfig(wide), lc::kNoErr);
    ASSERT_EQ(lc::win::SetScreenConfig(saved), lc::kNoErr);
    EXPECT_TRUE(DeleteDC(ic));

    EXPECT_EQ(CreateICA("WINSPOOL", "Some Printer", nullptr, nullptr), 0u);
    // The name may also come as the second argument, and its case does not matter.
    const HDC display = CreateDCA(nullptr, "display", nullptr, nullptr);
    EXPECT_NE(display, 0u);
    EXPECT_EQ(GetDeviceCaps(display, PHYSICALWIDTH), 0) << "the screen has no sheet";
    EXPECT_TRUE(DeleteDC(display));
}

// The built-in PostScript printer: a Letter sheet at 300 dpi with a quarter-inch margin,
// whatever the screen is.
TEST(DeviceContext, TheBuiltInPrinterDescribesItsPage)
{
    const lc::win::ScreenConfig saved = lc::win::GetScreenConfig();
    lc::win::ScreenConfig screen = saved;
    // Makes the screen differ from its usual 96, so a printer value that wrongly followed the
    // screen would show up.
    screen.dpi = 120;
    ASSERT_EQ(lc::win::SetScreenConfig(screen), lc::kNoErr);
    struct Cap {
        int index;
        int value;
    };
    // Letter is 8.5 by 11 inches, so 2550 by 3300 dots. A margin of 75 on both sides leaves 2400
    // by 3150. In millimetres that is 8 * 25.4 = 203.2 and 10.5 * 25.4 = 266.7, rounded to 203 and
    // 267.
    constexpr Cap kCaps[] = {
        {TECHNOLOGY, DT_RASPRINTER}, {LOGPIXELSX, 300},      {LOGPIXELSY, 300},
        {PHYSICALWIDTH, 2550},       {PHYSICALHEIGHT, 3300}, {PHYSICALOFFSETX, 75},
        {PHYSICALOFFSETY, 75},       {HORZRES, 2400},        {VERTRES, 3150},
        {HORZSIZE, 203},             {VERTSIZE, 267},        {ASPECTX, 300},
    };
    // Two spellings of one printer: driver and device names match whatever their case.
    for (const auto& [driver, device] : {std::pair{"PostScript", "File"},
                                         std::pair{"POSTSCRIPT", "file"}}) {
        SCOPED_TRACE(driver);
        const HDC ic = CreateICA(driver, device, "FILE:", nullptr);
        ASSERT_NE(ic, 0u);
        for (const Cap& c : kCaps)
            EXPECT_EQ(GetDeviceCaps(ic, c.index), c.value) << "index " << c.index;
        EXPECT_EQ(GetDeviceCaps(ic, 9999), 0);

        // Twips map onto the printer's dots, and the clip box is the printable area.
        EXPECT_EQ(SetMapMode(ic, MM_TWIPS), MM_TEXT);
        // One inch across is 300 dots, and half an inch below the origin is 150 dots down.
        POINT p{1440, -720};
        ASSERT_TRUE(LPtoDP(ic, &p, 1));
        EXPECT_EQ(p.x, 300);
        EXPECT_EQ(p.y, 150);
        // Back to dots before the clip box is read, since GetClipBox answers in logical units.
        ASSERT_EQ(SetMapMode(ic, MM_TEXT), MM_TWIPS);
        RECT box{};
        EXPECT_EQ(GetClipBox(ic, &box), SIMPLEREGION);
        EXPECT_EQ(box.right, 2400);
        EXPECT_EQ(box.bottom, 3150);
        EXPECT_TRUE(DeleteDC(ic));
    }
    // Both names have to match: a different device, a different driver and a null driver are each
    // refused.
    EXPECT_EQ(CreateICA("PostScript", "Proof Printer", nullptr, nullptr), 0u);
    EXPECT_EQ(CreateICA("PSCRIPT5", "File", nullptr, nullptr), 0u);
    EXPECT_EQ(CreateICA(nullptr, "File", nullptr, nullptr), 0u);
    ASSERT_EQ(lc::win::SetScreenConfig(saved), lc::kNoErr);
}

TEST(DeviceContext, BitmapsGoIntoOneMemoryDcAtATime)
{
    const HDC first = CreateCompatibleDC(0);
    const HDC second = CreateCompatibleDC(0);
    const HBITMAP bitmap = CreateCompatibleBitmap(first, 4, 4);
    // A memory DC starts with a monochrome bitmap, so its compatible bitmaps are monochrome.
    BITMAP info{};
    // GetObjectA answers the number of bytes it wrote, here the full BITMAP.
    ASSERT_EQ(GetObjectA(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmBitsPixel, 1);
    EXPECT_EQ(info.bmWidth, 4);

    const HGDIOBJ original = SelectObject(first, bitmap);
    ASSERT_NE(original, 0u);
    EXPECT_EQ(SelectObject(second, bitmap), 0u) << "already in another DC";
    EXPECT_FALSE(DeleteObject(bitmap)) << "selected";
    // Deleting the context lets go of the bitmap without deleting it, so the second context can
    // take it.
    EXPECT_TRUE(DeleteDC(first));
    EXPECT_NE(SelectObject(second, bitmap), 0u) << "free again once its DC is gone";
    // The default bitmap is shared between memory contexts, so the one taken from the first fits
    // here. This frees the test's bitmap, which could not be deleted while selected.
    SelectObject(second, original);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteDC(second));
    EXPECT_EQ(GetObjectType(bitmap), 0u);
}

TEST(DeviceContext, StockObjectsSurviveDeleteObject)
{
    const HGDIOBJ white = GetStockObject(WHITE_BRUSH);
    ASSERT_NE(white, 0u);
    // Deleting a stock object reports success but does nothing, so a program may delete brushes
    // without checking where they came from.
    EXPECT_TRUE(DeleteObject(white));
    EXPECT_EQ(GetStockObject(WHITE_BRUSH), white);
    EXPECT_EQ(GetObjectType(white), static_cast<DWORD>(OBJ_BRUSH));
    EXPECT_EQ(GetObjectType(GetStockObject(NULL_PEN)), static_cast<DWORD>(OBJ_PEN));
    EXPECT_EQ(GetStockObject(99), 0u);
}

TEST(DeviceContext, ObjectsAndDcsDoNotLeak)
{
    { MemoryDc warm(1, 1); }  // shared objects (stock, default bitmap) are made once
    // Taken after the warm-up, so objects made once and kept do not look like leaks.
    const int objects = lc::win::CountGdiObjects();
    const int dcs = lc::win::CountDeviceContexts();
    {
        MemoryDc target(3, 3);
        const HPEN pen = CreatePen(PS_DOT, 1, 0);
        const HGDIOBJ old = SelectObject(target.dc(), pen);
        SaveDC(target.dc());
        SelectObject(target.dc(), old);
        EXPECT_FALSE(DeleteObject(pen)) << "a saved state still names it";
        // The restore makes the pen current again, so it has to be selected out a second time
        // before it can be deleted.
        RestoreDC(target.dc(), 1);
        SelectObject(target.dc(), old);
        EXPECT_TRUE(DeleteObject(pen));
    }
    // The inner scope has closed, so the target's own context and bitmap are gone too before the
    // counts are compared.
    EXPECT_EQ(lc::win::CountGdiObjects(), objects);
    EXPECT_EQ(lc::win::CountDeviceContexts(), dcs);
}

TEST(DeviceContext, StaleAndWrongKindHandlesAreRefused)
{
    const HDC dc = CreateCompatibleDC(0);
    const HPEN pen = CreatePen(PS_SOLID, 1, 0);
    // The handles are kept after deletion on purpose. The calls below must recognise them as dead
    // and answer their own failure value: FALSE, 0, CLR_INVALID or RGN_ERROR.
    ASSERT_TRUE(DeleteDC(dc));
    ASSERT_TRUE(DeleteObject(pen));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(SaveDC(dc), 0);
    EXPECT_FALSE(RestoreDC(dc, -1));
    EXPECT_EQ(SetMapMode(dc, MM_TWIPS), 0);
    EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 0);
    EXPECT_EQ(SelectClipRgn(dc, 0), RGN_ERROR);
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_EQ(GetObjectA(pen, 0, nullptr), 0);
    EXPECT_EQ(CreatePatternBrush(GetStockObject(BLACK_PEN)), 0u) << "a pen is not a bitmap";

    // A live context shows that a refusal comes from the object handle and not from the context.
    MemoryDc live(2, 2);
    EXPECT_EQ(SelectObject(live.dc(), pen), 0u);
    EXPECT_EQ(SelectObject(live.dc(), live.dc()), 0u) << "a DC is not an object";
    const RECT r{0, 0, 1, 1};
    EXPECT_EQ(FillRect(live.dc(), &r, pen), 0);
    EXPECT_EQ(CreatePen(7, 1, 0), 0u) << "unknown style";
    // A negative width and one of 40000 are both turned down, so an impossible size fails here and
    // not at the first drawing call.
    EXPECT_EQ(CreateCompatibleBitmap(live.dc(), -1, 4), 0u);
    EXPECT_EQ(CreateCompatibleBitmap(live.dc(), 40000, 4), 0u);
    EXPECT_EQ(CreateBitmap(4, 4, 1, 8, nullptr), 0u) << "only monochrome";
}

}  // namespace
