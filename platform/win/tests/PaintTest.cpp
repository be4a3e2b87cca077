// Update regions, synthesized WM_PAINT, BeginPaint/EndPaint, scrolling and scroll bars.
#include "platform/win/Paint.h"

#include "platform/win/Gdi.h"
#include "platform/win/WindowSurfaceInternal.h"
#include "platform/win/tests/WmTestSupport.h"

#include <climits>
#include <cstring>

namespace lc::win::testing {
namespace {

class PaintTest : public WmTest {
protected:
    static bool SameRect(const RECT& a, const RECT& b)
    {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
    // Gives an empty rectangle at zero when nothing waits to be painted. FALSE asks for no
    // erasing, so looking does not disturb the update.
    static RECT UpdateRect(HWND hwnd)
    {
        RECT r{};
        GetUpdateRect(hwnd, &r, FALSE);
        return r;
    }
};

TEST_F(PaintTest, AnInvalidatedRectangleArrivesAsOneWmPaintWithThatRectangle)
{
    const HWND hwnd = MakeTop(0, 0, 200, 100);
    // Uses up the paint caused by creating the window, so the log and the counts below concern
    // only the test's own calls.
    Pump();
    Log().paints.clear();
    const RECT a{10, 20, 30, 40};
    const RECT b{25, 35, 60, 50};
    ASSERT_TRUE(InvalidateRect(hwnd, &a, TRUE));
    ASSERT_TRUE(InvalidateRect(hwnd, &b, FALSE));
    EXPECT_EQ(Pump(), 1);
    ASSERT_EQ(Log().paints.size(), 1u);
    // The two overlapping rectangles are joined into the one that bounds both: left and top come
    // from a, right and bottom from b.
    EXPECT_TRUE(SameRect(Log().paints[0], RECT{10, 20, 60, 50}));
    EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
    EXPECT_EQ(Pump(), 0);
    // Outside the client area there is nothing to paint.
    const RECT outside{300, 300, 400, 400};
    InvalidateRect(hwnd, &outside, TRUE);
    EXPECT_EQ(Pump(), 0);
}

TEST_F(PaintTest, ValidationRemovesPartsAndBeginPaintReportsTheEraseFlag)
{
    const HWND hwnd = MakeTop(0, 0, 100, 100);
    Pump();
    InvalidateRect(hwnd, nullptr, FALSE);
    // Taking away the left half at full height leaves the rectangle from 50 to 100, so the bounds
    // show the result exactly.
    const RECT left{0, 0, 50, 100};
    ValidateRect(hwnd, &left);
    EXPECT_TRUE(SameRect(UpdateRect(hwnd), RECT{50, 0, 100, 100}));
    ValidateRect(hwnd, nullptr);
    EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));

    // The class has no background: WM_ERASEBKGND answers 0, so the painter must erase.
    struct Case {
        BOOL erase;
        BOOL expectedErase;
    };
    for (const Case c : {Case{TRUE, TRUE}, Case{FALSE, FALSE}}) {
        InvalidateRect(hwnd, nullptr, c.erase);
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        const bool dcMade = ps.hdc != 0;
        EndPaint(hwnd, &ps);
        // If BeginPaint could make no device context, the flag is checked only for the row that
        // asked for no erasing.
        if (dcMade || !c.erase) {
            EXPECT_EQ(ps.fErase, c.expectedErase);
        }
        EXPECT_TRUE(SameRect(ps.rcPaint, RECT{0, 0, 100, 100}));
        EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE)) << "BeginPaint validates";
    }
}

// A window made smaller with part of it waiting to be painted: what lay outside the new client
// area is no longer waiting, so validating the whole window leaves nothing (a paint loop that
// validates and peeks again would otherwise spin).
TEST_F(PaintTest, ShrinkingAWindowDropsTheUpdateOutsideItsNewClientArea)
{
    const HWND hwnd = MakeTop(0, 0, 200, 200);
    Pump();
    InvalidateRect(hwnd, nullptr, TRUE);
    // SWP_NOREDRAW asks for no repainting, so the size change itself has to cut the waiting update
    // down to the new client area.
    ASSERT_TRUE(SetWindowPos(hwnd, 0, 0, 0, 80, 60, SWP_NOZORDER | SWP_NOMOVE | SWP_NOREDRAW));
    RECT client{};
    GetClientRect(hwnd, &client);
    const RECT update = UpdateRect(hwnd);
    EXPECT_LE(update.right, client.right);
    EXPECT_LE(update.bottom, client.bottom);
    ValidateRect(hwnd, nullptr);
    EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
    // WM_PAINT is made up from the update region and not stored in the queue, so an empty region
    // must give no message.
    MSG message{};
    EXPECT_FALSE(PeekMessageA(&message, hwnd, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

TEST_F(PaintTest, ParentsPaintBeforeChildrenAndClipChildrenKeepsChildrenOut)
{
    const HWND plain = MakeTop(0, 0, 200, 200);
    const HWND child = MakeChild(plain, 50, 50, 50, 50);
    const HWND clipping = MakeTop(300, 0, 200, 200, WS_VISIBLE | WS_CLIPCHILDREN);
    const HWND kept = MakeChild(clipping, 50, 50, 50, 50);
    Pump();
    // In the child's own coordinates this is {10, 10, 20, 20}, as the child sits at 50, 50 in its
    // parent. The area lies wholly inside the child in both windows.
    const RECT area{60, 60, 70, 70};
    InvalidateRect(plain, &area, FALSE);
    InvalidateRect(clipping, &area, FALSE);
    EXPECT_TRUE(SameRect(UpdateRect(child), RECT{10, 10, 20, 20}))
        << "without WS_CLIPCHILDREN the child is painted over and must repaint";
    EXPECT_FALSE(GetUpdateRect(kept, nullptr, FALSE));
    Log().seen.clear();
    Pump();
    std::vector<HWND> painted;
    for (const Seen& s : SeenOf(WM_PAINT))
        painted.push_back(s.hwnd);
    // The three are plain, child and clipping; kept stays out.
    EXPECT_EQ(painted.size(), 3u);
    const auto at = [&](HWND h) { return std::find(painted.begin(), painted.end(), h); };
    EXPECT_LT(at(plain), at(child));
    EXPECT_EQ(at(kept), painted.end());
}

TEST_F(PaintTest, ShowingMovingAndHidingExposeWhatChanged)
{
    const HWND top = MakeTop(0, 0, 200, 200, WS_VISIBLE | WS_CLIPCHILDREN);
    // A style of 0 leaves out WS_VISIBLE, so the child starts hidden and ShowWindow has something
    // to expose.
    const HWND child = MakeChild(top, 10, 10, 50, 50, 0);
    Pump();
    ShowWindow(child, SW_SHOWNA);
    EXPECT_TRUE(SameRect(UpdateRect(child), RECT{0, 0, 50, 50}));
    // The parent has WS_CLIPCHILDREN, so a child appearing on top of it leaves nothing for the
    // parent to repaint.
    EXPECT_FALSE(GetUpdateRect(top, nullptr, FALSE));
    Pump();
    MoveWindow(child, 100, 100, 50, 50, TRUE);
    EXPECT_TRUE(SameRect(UpdateRect(top), RECT{10, 10, 60, 60})) << "the old place";
    EXPECT_TRUE(GetUpdateRect(child, nullptr, FALSE));
    Pump();
    ShowWindow(child, SW_HIDE);
    // Hiding the child uncovers the 50 by 50 place it had moved to, now in the parent's
    // coordinates.
    EXPECT_TRUE(SameRect(UpdateRect(top), RECT{100, 100, 150, 150}));
    Pump();
    // Hidden windows collect no update.
    InvalidateRect(child, nullptr, TRUE);
    EXPECT_FALSE(GetUpdateRect(child, nullptr, FALSE));
}

TEST_F(PaintTest, RedrawOffCollectsNoUpdateUntilTurnedOnAgain)
{
    const HWND hwnd = MakeTop(0, 0, 100, 100);
    Pump();
    SendMessageA(hwnd, WM_SETREDRAW, FALSE, 0);
    // An invalidation made while redraw is off is dropped and not saved up, so the window has to
    // be invalidated again after redraw is turned on.
    InvalidateRect(hwnd, nullptr, TRUE);
    EXPECT_EQ(Pump(), 0);
    SendMessageA(hwnd, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd, nullptr, TRUE);
    EXPECT_EQ(Pump(), 1);
}

TEST_F(PaintTest, UpdateWindowPaintsAtOnce)
{
    const HWND top = MakeTop(0, 0, 100, 100);
    const HWND child = MakeChild(top, 0, 0, 10, 10);
    Pump();
    InvalidateRect(top, nullptr, FALSE);
    Log().seen.clear();
    ASSERT_TRUE(UpdateWindow(top));
    // The child lies inside the invalid area and its parent does not clip children, so both are
    // painted, without any pumping of the queue.
    EXPECT_EQ(SeenOf(WM_PAINT).size(), 2u);
    EXPECT_FALSE(GetUpdateRect(child, nullptr, FALSE));
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, 0, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

TEST_F(PaintTest, PaintOfOtherWindowsCanBeDispatchedFromInsideAPaint)
{
    const HWND a = MakeTop(0, 0, 100, 100);
    const HWND b = MakeTop(200, 0, 100, 100);
    Pump();
    std::vector<HWND> order;
    // Returning true from the hook means that the message has been dealt with; false leaves it to
    // the recording procedure's usual handling.
    Log().hook = [&](HWND hwnd, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m != WM_PAINT)
            return false;
        order.push_back(hwnd);
        if (hwnd == b) {
            PAINTSTRUCT ps;
            // Must come before the inner loop. It validates b; otherwise the loop would keep
            // finding b's own WM_PAINT and enter this hook again without end.
            BeginPaint(hwnd, &ps);
            MSG msg;
            while (PeekMessageA(&msg, 0, WM_PAINT, WM_PAINT, PM_REMOVE))
                DispatchMessageA(&msg);
            EndPaint(hwnd, &ps);
            return true;
        }
        return false;
    };
    InvalidateRect(a, nullptr, FALSE);
    InvalidateRect(b, nullptr, FALSE);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, 0, WM_PAINT, WM_PAINT, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, b) << "b was created last, so it is on top";
    DispatchMessageA(&msg);
    // Window a is painted from inside b's paint, so b is noted first and nothing is left for the
    // queue afterwards.
    EXPECT_EQ(order, (std::vector<HWND>{b, a}));
    EXPECT_FALSE(PeekMessageA(&msg, 0, WM_PAINT, WM_PAINT, PM_REMOVE));
}

TEST_F(PaintTest, ScrollWindowMovesPixelsAndInvalidatesTheUncoveredStrip)
{
    const HWND hwnd = MakeTop(0, 0, 100, 100);
    Pump();
    cairo_surface_t* surface = WindowSurface(hwnd);
    ASSERT_NE(surface, nullptr);
    // Cairo needs a flush before its pixels are touched directly, and a mark_dirty after they have
    // been written.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // The stride is in bytes and may exceed the width times 4, so rows are found by stride and
    // columns by 4 bytes each.
    const auto pixel = [&](int x, int y) -> std::uint32_t& {
        return *reinterpret_cast<std::uint32_t*>(data + y * stride + x * 4);
    };
    // Each pixel stores where it started: 10005 means row 10, column 5. After a scroll the value
    // tells which pixel arrived.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            pixel(x, y) = static_cast<std::uint32_t>(y * 1000 + x);
    cairo_surface_mark_dirty(surface);
    // An existing update in the scrolled area moves with it.
    const RECT pending{40, 40, 50, 50};
    InvalidateRect(hwnd, &pending, FALSE);

    RECT uncovered{};
    // Moving up by 10 puts row 10 into row 0 and row 99 into row 89, and uncovers rows 90 to 99.
    const int kind = ScrollWindowEx(hwnd, 0, -10, nullptr, nullptr, 0, &uncovered, SW_INVALIDATE);
    EXPECT_EQ(kind, SIMPLEREGION);
    EXPECT_TRUE(SameRect(uncovered, RECT{0, 90, 100, 100}));
    cairo_surface_flush(surface);
    EXPECT_EQ(pixel(5, 0), 10u * 1000 + 5);
    EXPECT_EQ(pixel(7, 89), 99u * 1000 + 7);
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
    // The pending {40, 40, 50, 50} has moved up to {40, 30, 50, 40}. Together with the uncovered
    // strip {0, 90, 100, 100} its bounds are {0, 30, 100, 100}.
    EXPECT_TRUE(SameRect(update, RECT{0, 30, 100, 100}));
    ValidateRect(hwnd, nullptr);
    const RECT stripe{0, 30, 100, 40};
    const RECT inStripe{10, 30, 20, 40};
    InvalidateRect(hwnd, &inStripe, FALSE);
    // The stripe is both the area scrolled and the clip, so pixels move 5 to the right only within
    // rows 30 to 39, and columns 0 to 4 are uncovered.
    ScrollWindowEx(hwnd, 5, 0, &stripe, &stripe, 0, &uncovered, 0);
    EXPECT_TRUE(SameRect(uncovered, RECT{0, 30, 5, 40}));
    EXPECT_TRUE(SameRect(UpdateRect(hwnd), RECT{15, 30, 25, 40}))
        << "without SW_INVALIDATE only the moved update is kept";
    cairo_surface_flush(surface);
    // Row 30 has held the values of row 40 since the first scroll, and column 5 now holds what was
    // in column 0.
    EXPECT_EQ(pixel(5, 30), 40u * 1000 + 0);
    EXPECT_EQ(pixel(0, 29), 39u * 1000 + 0) << "outside the scrolled stripe nothing moves";
}

// Source and target overlap in one surface: whichever way the pixels go, each lands where it
// was less the distance, none is read after it was overwritten.
TEST_F(PaintTest, ScrollWindowMovesEveryPixelWhicheverWayItGoes)
{
    const HWND hwnd = MakeTop(0, 0, 60, 40);
    Pump();
    cairo_surface_t* surface = WindowSurface(hwnd);
    ASSERT_NE(surface, nullptr);
    RECT client{};
    ASSERT_TRUE(GetClientRect(hwnd, &client));
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    // The surface covers the whole window, so client coordinates need the client origin added
    // before they index a pixel.
    POINT origin{};
    ASSERT_TRUE(WindowClientOrigin(hwnd, &origin));
    const int stride = cairo_image_surface_get_stride(surface);
    const auto pixel = [&](int x, int y) -> std::uint32_t& {
        return *reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface) +
                                                 (y + origin.y) * stride + (x + origin.x) * 4);
    };
    // The added 1 keeps pixel 0, 0 from being zero, so it cannot pass for a blank one. Values stay
    // distinct as long as the width is below 1000.
    const auto seed = [](int x, int y) { return static_cast<std::uint32_t>(y * 1000 + x + 1); };
    // Both signs on each axis, four diagonals and steps of a single pixel, where source and target
    // overlap the most.
    const POINT moves[] = {{0, 7}, {0, -7}, {9, 0}, {-9, 0}, {3, 5}, {-3, 5}, {3, -5},
                           {-4, -6}, {0, 1}, {1, 0}};
    for (const POINT d : moves) {
        SCOPED_TRACE(::testing::Message() << d.x << ", " << d.y);
        cairo_surface_flush(surface);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixel(x, y) = seed(x, y);
        cairo_surface_mark_dirty(surface);
        ScrollWindowEx(hwnd, d.x, d.y, nullptr, nullptr, 0, nullptr, 0);
        cairo_surface_flush(surface);
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The pixel expected here came from the position less the distance. If that lies
                // outside the client area nothing arrives, and with flags of 0 the old value
                // stays: for a move of 0, 7 row 7 holds row 0, while row 3 keeps its own values.
                const int sx = x - d.x, sy = y - d.y;
                const bool moved = sx >= 0 && sx < width && sy >= 0 && sy < height;
                // Mismatches are counted, so a broken copy reports one number per move and not one
                // failure per pixel.
                wrong += pixel(x, y) != (moved ? seed(sx, sy) : seed(x, y)) ? 1 : 0;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(PaintTest, ScrollingByAnyDistanceIsSafe)
{
    const HWND hwnd = MakeTop(0, 0, 50, 50);
    Pump();
    // INT_MIN has no positive counterpart in an int, so the distance cannot simply be negated. All
    // four values exceed the window's 50 pixels, so everything leaves and the whole client area is
    // uncovered.
    for (int d : {INT_MIN, INT_MAX, -51, 51}) {
        RECT uncovered{};
        EXPECT_EQ(ScrollWindowEx(hwnd, d, d, nullptr, nullptr, 0, &uncovered, SW_INVALIDATE),
                  SIMPLEREGION);
        EXPECT_TRUE(SameRect(uncovered, RECT{0, 0, 50, 50})) << d;
    }
}

TEST_F(PaintTest, ScrollWindowCanMoveChildren)
{
    const HWND top = MakeTop(0, 0, 100, 100);
    const HWND child = MakeChild(top, 10, 10, 20, 20);
    Pump();
    // With no rectangle given, the children move along: 10, 10 becomes 15, 17. The parent stands
    // at the screen's origin, so screen coordinates can be compared directly.
    ASSERT_TRUE(ScrollWindow(top, 5, 7, nullptr, nullptr));
    RECT r;
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, 15);
    EXPECT_EQ(r.top, 17);
}

TEST_F(PaintTest, ScrollBarsStoreAndClampPositions)
{
    const HWND hwnd = MakeTop(0, 0, 100, 100);
    ASSERT_TRUE(SetScrollRange(hwnd, SB_VERT, 0, 200, TRUE));
    // The call returns the position before the change, not the new one.
    EXPECT_EQ(SetScrollPos(hwnd, SB_VERT, 50, TRUE), 0);
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 50);
    struct Case {
        int pos;
        UINT page;
        int expected;
    };
    // With a page set, the highest position is the maximum less the page plus 1: for page 21 that
    // is 200 - 21 + 1 = 180. A page of 500 exceeds the whole range, which leaves only position 0.
    // Without a page the limit is 200 itself.
    const Case cases[] = {{-5, 0, 0}, {250, 0, 200}, {250, 21, 180}, {100, 500, 0}};
    for (const Case& c : cases) {
        // Puts range, page and position back, so one row's page does not limit the next.
        const SCROLLINFO reset{sizeof reset, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 200, 0, 0, 0};
        EXPECT_EQ(SetScrollInfo(hwnd, SB_HORZ, &reset, TRUE), 0);
        // SIF_RANGE is absent, so the zeros given for the range are ignored and the maximum read
        // back is still 200.
        const SCROLLINFO si{sizeof si, SIF_POS | SIF_PAGE, 0, 0, c.page, c.pos, 0};
        EXPECT_EQ(SetScrollInfo(hwnd, SB_HORZ, &si, TRUE), c.expected)
            << c.pos << " page " << c.page;
        SCROLLINFO out{sizeof out, SIF_ALL, 0, 0, 0, 0, 0};
        ASSERT_TRUE(GetScrollInfo(hwnd, SB_HORZ, &out));
        EXPECT_EQ(out.nPos, c.expected);
        EXPECT_EQ(out.nMax, 200);
    }
    // A minimum above the maximum is refused, and the range set at the start stays.
    EXPECT_FALSE(SetScrollRange(hwnd, SB_VERT, 10, 5, TRUE));
    int lo = 0;
    int hi = 0;
    ASSERT_TRUE(GetScrollRange(hwnd, SB_VERT, &lo, &hi));
    EXPECT_EQ(hi, 200) << "a refused range changes nothing";
    EXPECT_EQ(SetScrollPos(hwnd, 7, 1, TRUE), 0) << "no such bar";
    RECT before;
    GetClientRect(hwnd, &before);
    ASSERT_TRUE(ShowScrollBar(hwnd, SB_VERT, TRUE));
    RECT after;
    GetClientRect(hwnd, &after);
    EXPECT_LT(after.right, before.right) << "a shown bar takes client width";
}

TEST_F(PaintTest, ErasedBackgroundsReachTheSurfaceOnlyThroughTheVisibleRegion)
{
    // Two overlapping siblings with their own class backgrounds, painted by the queue alone.
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    const HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    const struct {
        const char* name;
        HBRUSH brush;
    } classes[] = {{"RedPane", red}, {"BluePane", blue}, {"WhiteFrame", white}};
    for (const auto& c : classes) {
        // Each class brings its own background brush, so the colours checked below come from
        // erasing, with no drawing done by the test.
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.hbrBackground = c.brush;
        wc.lpszClassName = c.name;
        ASSERT_NE(RegisterClassA(&wc), 0);
    }
    const HWND top = CreateWindowExA(0, "WhiteFrame", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                                     0, 0, 100, 100, 0, 0, 0, nullptr);
    // Of these two children the one created first is on top, so red covers the shared square from
    // 30, 30 to 50, 50. Top-level windows go the other way, with the newest on top.
    const HWND above = CreateWindowExA(0, "RedPane", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                                       10, 10, 40, 40, top, 0, 0, nullptr);
    const HWND below = CreateWindowExA(0, "BluePane", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                                       30, 30, 40, 40, top, 0, 0, nullptr);
    ASSERT_NE(above, 0u);
    ASSERT_NE(below, 0u);
    Pump();
    cairo_surface_t* surface = WindowSurface(top);
    ASSERT_NE(surface, nullptr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // The mask drops the top byte, which holds no colour, so the comparison is by red, green and
    // blue alone.
    const auto pixel = [&](int x, int y) {
        return *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4) & 0xFFFFFFu;
    };
    // The five points are the frame, red alone, the overlap, blue alone and the frame beyond both
    // panes.
    EXPECT_EQ(pixel(5, 5), 0xFFFFFFu);
    EXPECT_EQ(pixel(20, 20), 0xFF0000u);
    EXPECT_EQ(pixel(40, 40), 0xFF0000u) << "the lower sibling is clipped under the upper";
    EXPECT_EQ(pixel(60, 60), 0x0000FFu);
    EXPECT_EQ(pixel(90, 90), 0xFFFFFFu);
    // Raising the lower sibling repaints the overlap in its colour.
    SetWindowPos(below, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Pump();
    cairo_surface_flush(surface);
    EXPECT_EQ(pixel(40, 40), 0x0000FFu);
    // Red outside the overlap must survive the change of order.
    EXPECT_EQ(pixel(20, 20), 0xFF0000u);
    for (HBRUSH b : {red, blue, white})
        DeleteObject(b);
}

}  // namespace
}  // namespace lc::win::testing
