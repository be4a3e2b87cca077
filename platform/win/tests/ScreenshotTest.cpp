// Window DCs and screenshots: drawing into windows and their children through GetDC and
// BeginPaint, then saving a window as a PNG and reading it back with libpng.
#include "platform/win/Gdi.h"

#include "platform/win/tests/GdiTestSupport.h"
#include "platform/win/tests/PngReader.h"
#include "platform/win/tests/WmTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

using lc::win::testing::Log;
using lc::win::testing::AsRgb;
using lc::win::testing::PngImage;
using lc::win::testing::ReadPng;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);

// The process id keeps test runs at the same time from writing to one file, and the name keeps the
// files of one run apart.
std::string TempPng(const char* name)
{
    return "/tmp/lc-gdi-" + std::to_string(getpid()) + "-" + name + ".png";
}

// The brush is handed to FillRect directly and never selected, so it can be deleted at once and
// the DC's own brush stays as it was.
void Fill(HDC dc, const RECT& r, COLORREF color)
{
    const HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

class ScreenshotTest : public lc::win::testing::WmTest {};

TEST_F(ScreenshotTest, AWindowWithChildrenIsSavedAsAPng)
{
    const HWND top = MakeTop(10, 10, 120, 80);
    const HWND child = MakeChild(top, 20, 10, 40, 30);
    ASSERT_NE(top, 0u);
    ASSERT_NE(child, 0u);

    const HDC topDc = GetDC(top);
    ASSERT_NE(topDc, 0u);
    // The parent is filled before the child is drawn, so anything it puts on the child's area is
    // painted over afterwards.
    Fill(topDc, RECT{0, 0, 120, 80}, kWhite);
    EXPECT_EQ(ReleaseDC(top, topDc), 1);

    const HDC childDc = GetDC(child);
    ASSERT_NE(childDc, 0u);
    Fill(childDc, RECT{0, 0, 40, 30}, kRed);
    // The empty brush keeps the red inside the outline; Rectangle would otherwise fill it with the
    // DC's brush.
    const HGDIOBJ oldBrush = SelectObject(childDc, GetStockObject(NULL_BRUSH));
    const HPEN bluePen = CreatePen(PS_SOLID, 1, kBlue);
    const HGDIOBJ oldPen = SelectObject(childDc, bluePen);
    // GDI leaves out the right and bottom edges, so the outline runs from (5,5) to (14,11).
    ASSERT_TRUE(Rectangle(childDc, 5, 5, 15, 12));
    // Drawing past the child's edge stays inside the child.
    Fill(childDc, RECT{30, 20, 200, 200}, kGreen);
    // The blue pen has to be out of the DC before it is deleted.
    SelectObject(childDc, oldPen);
    SelectObject(childDc, oldBrush);
    DeleteObject(bluePen);
    EXPECT_EQ(ReleaseDC(child, childDc), 1);

    const std::string path = TempPng("top");
    ASSERT_EQ(lc::win::SaveWindowPng(top, path.c_str()), lc::kNoErr);
    PngImage png;
    ASSERT_TRUE(ReadPng(path, &png));
    // Removed as soon as it has been read, so that a failing check below leaves no file behind.
    std::remove(path.c_str());
    ASSERT_EQ(png.width, 120);
    ASSERT_EQ(png.height, 80);
    EXPECT_EQ(png.Rgb(2, 2), AsRgb(kWhite));
    // The child sits at (20,10), so its pixel (x,y) appears at (20 + x, 10 + y). This one is the
    // child's (1,1), and its last pixel (39,29) appears at (59,39).
    EXPECT_EQ(png.Rgb(21, 11), AsRgb(kRed)) << "the child at its place";
    EXPECT_EQ(png.Rgb(25, 15), AsRgb(kBlue)) << "the outline's corner, child (5,5)";
    EXPECT_EQ(png.Rgb(34, 21), AsRgb(kBlue)) << "child (14,11)";
    EXPECT_EQ(png.Rgb(35, 22), AsRgb(kRed)) << "right and bottom edges left out";
    EXPECT_EQ(png.Rgb(59, 39), AsRgb(kGreen)) << "child's last pixel";
    EXPECT_EQ(png.Rgb(60, 39), AsRgb(kWhite)) << "clipped to the child";
    EXPECT_EQ(png.Rgb(59, 40), AsRgb(kWhite));

    // The child alone.
    const std::string childPath = TempPng("child");
    ASSERT_EQ(lc::win::SaveWindowPng(child, childPath.c_str()), lc::kNoErr);
    PngImage small;
    ASSERT_TRUE(ReadPng(childPath, &small));
    std::remove(childPath.c_str());
    EXPECT_EQ(small.width, 40);
    EXPECT_EQ(small.height, 30);
    // Saved by itself, the child starts at (0,0), so the outline's corner is at (5,5) with no
    // offset.
    EXPECT_EQ(small.Rgb(5, 5), AsRgb(kBlue));
    EXPECT_EQ(small.Rgb(0, 0), AsRgb(kRed));
}

TEST_F(ScreenshotTest, ADcOfAChildUnderASiblingIsClippedByIt)
{
    const HWND top = MakeTop(0, 0, 100, 60);
    // Siblings stack in creation order, the first on top.
    const HWND above = MakeChild(top, 30, 20, 50, 30, WS_VISIBLE | WS_CLIPSIBLINGS);
    const HWND below = MakeChild(top, 10, 10, 50, 40, WS_VISIBLE | WS_CLIPSIBLINGS);
    // The upper sibling is drawn first. Were the lower one not clipped, its red would cover the
    // blue and the last check would fail.
    const HDC aboveDc = GetDC(above);
    Fill(aboveDc, RECT{0, 0, 50, 30}, kBlue);
    ReleaseDC(above, aboveDc);
    const HDC belowDc = GetDC(below);
    Fill(belowDc, RECT{0, 0, 50, 40}, kRed);
    // The lower child's (25,15) is (35,25) in the parent, inside the upper one, which covers
    // columns 30 to 79 and rows 20 to 49 there.
    EXPECT_EQ(GetPixel(belowDc, 25, 15), CLR_INVALID) << "under the sibling";
    RECT clip{};
    // The lower window without the corner under its sibling is L-shaped, which no single rectangle
    // can describe.
    EXPECT_EQ(GetClipBox(belowDc, &clip), COMPLEXREGION);
    ReleaseDC(below, belowDc);

    const HDC topDc = GetDC(top);
    EXPECT_EQ(GetPixel(topDc, 15, 15), kRed);
    EXPECT_EQ(GetPixel(topDc, 35, 25), kBlue) << "the sibling above kept its pixels";
    ReleaseDC(top, topDc);
}

TEST_F(ScreenshotTest, AWindowDcStartsAtTheWindowCornerAndAClientDcInsideTheBorder)
{
    const HWND top = MakeTop(0, 0, 60, 60);
    const HWND framed = MakeChild(top, 10, 10, 20, 20, WS_VISIBLE | WS_BORDER);
    const HDC topDc = GetDC(top);
    Fill(topDc, RECT{0, 0, 60, 60}, kWhite);
    ReleaseDC(top, topDc);

    const HDC whole = GetWindowDC(framed);
    ASSERT_NE(whole, 0u);
    // The window DC has to be filled before the client DC, because the whole window includes the
    // client area and blue would cover the red.
    Fill(whole, RECT{0, 0, 100, 100}, kBlue);  // clipped to the window rectangle
    ReleaseDC(framed, whole);
    const HDC client = GetDC(framed);
    Fill(client, RECT{0, 0, 100, 100}, kRed);  // clipped to the client area
    ReleaseDC(framed, client);

    const HDC check = GetDC(top);
    EXPECT_EQ(GetPixel(check, 9, 10), kWhite);
    EXPECT_EQ(GetPixel(check, 10, 10), kBlue) << "the border";
    // The window covers 10 to 29 in both directions. One border pixel on each side leaves 11 to 28
    // for the client area.
    EXPECT_EQ(GetPixel(check, 29, 29), kBlue);
    EXPECT_EQ(GetPixel(check, 11, 11), kRed) << "the client area, one pixel in";
    EXPECT_EQ(GetPixel(check, 28, 28), kRed);
    EXPECT_EQ(GetPixel(check, 30, 30), kWhite);
    ReleaseDC(top, check);
}

TEST_F(ScreenshotTest, APaintDcDrawsOnlyOnTheUpdateRegion)
{
    const HWND top = MakeTop(0, 0, 40, 40);
    // Lets paint messages from the window's creation go by before the hook is set; a larger update
    // region left pending would give more green than the dirty rectangle.
    Pump();
    const HDC dc = GetDC(top);
    Fill(dc, RECT{0, 0, 40, 40}, kWhite);
    ReleaseDC(top, dc);

    // Returning false passes a message on, and true means that it has been dealt with and result
    // holds the answer.
    Log().hook = [](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT* result) {
        if (message != WM_PAINT)
            return false;
        PAINTSTRUCT ps;
        // BeginPaint clips the DC to the update region and also clears that region. Without it the
        // window would count as needing paint and keep getting WM_PAINT.
        const HDC paint = BeginPaint(hwnd, &ps);
        Fill(paint, RECT{0, 0, 40, 40}, kGreen);  // everything; the clip decides
        EndPaint(hwnd, &ps);
        *result = 0;
        return true;
    };
    const RECT dirty{5, 6, 15, 12};
    ASSERT_TRUE(InvalidateRect(top, &dirty, FALSE));
    Pump();
    // Paint messages that arrive later must not draw green on what is being counted.
    Log().hook = nullptr;

    const HDC check = GetDC(top);
    int green = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            green += GetPixel(check, x, y) == kGreen ? 1 : 0;
    // The dirty rectangle is 10 wide and 6 high, and its right edge at 15 is outside.
    EXPECT_EQ(green, 10 * 6);
    EXPECT_EQ(GetPixel(check, 5, 6), kGreen);
    EXPECT_EQ(GetPixel(check, 15, 6), kWhite);
    ReleaseDC(top, check);
}

TEST_F(ScreenshotTest, DcsOfDestroyedWindowsAndBadPathsAreRefused)
{
    const HWND top = MakeTop(0, 0, 20, 20);
    const HDC dc = GetDC(top);
    ASSERT_NE(dc, 0u);
    // The refused calls here and on the next line must leave the DC with its window, since the
    // steps below still work on it and finally release it.
    EXPECT_EQ(ReleaseDC(MakeTop(0, 0, 5, 5), dc), 0) << "not that window's DC";
    EXPECT_FALSE(DeleteDC(dc)) << "window DCs are released";
    ASSERT_TRUE(DestroyWindow(top));
    EXPECT_FALSE(PatBlt(dc, 0, 0, 5, 5, WHITENESS)) << "the window is gone";
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
    // Releasing still names the destroyed window, so the DC has to remember its owner by handle
    // after the window itself is gone.
    EXPECT_EQ(ReleaseDC(top, dc), 1) << "the DC itself is still given back";
    EXPECT_EQ(GetDC(top), 0u);
    EXPECT_EQ(lc::win::SaveWindowPng(top, TempPng("gone").c_str()), lc::kErrBadHandle);

    const HWND live = MakeTop(0, 0, 8, 8);
    // The window is live, so these failures come from the path. Any error code will do.
    EXPECT_NE(lc::win::SaveWindowPng(live, "/nonexistent-folder/x.png"), lc::kNoErr);
    EXPECT_NE(lc::win::SaveWindowPng(live, ""), lc::kNoErr);
}

TEST(Screenshot, ABitmapIsSavedAsAPng)
{
    lc::win::testing::MemoryDc target(6, 4);
    target.Fill(kBlue);
    // Marks the last pixel, so that a picture saved upside down, mirrored or cut short would show
    // it somewhere else or not at all.
    SetPixel(target.dc(), 5, 3, kRed);
    const std::string path = TempPng("bitmap");
    ASSERT_EQ(lc::win::SaveBitmapPng(target.bitmap(), path.c_str()), lc::kNoErr);
    PngImage png;
    ASSERT_TRUE(ReadPng(path, &png));
    std::remove(path.c_str());
    EXPECT_EQ(png.width, 6);
    EXPECT_EQ(png.Rgb(0, 0), AsRgb(kBlue));
    EXPECT_EQ(png.Rgb(5, 3), AsRgb(kRed));
    // A stock pen is a live object but not a bitmap.
    EXPECT_EQ(lc::win::SaveBitmapPng(GetStockObject(BLACK_PEN), path.c_str()), lc::kErrBadHandle);
}

}  // namespace
