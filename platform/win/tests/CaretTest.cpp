// The caret: inverted pixels while shown, blinking on the timer, nested hiding, moves, and
// painting of its window that never leaves half a caret behind.
#include "platform/win/Caret.h"

#include "platform/win/Gdi.h"
#include "platform/win/tests/WmTestSupport.h"

namespace lc::win::testing {
namespace {

class CaretTest : public WmTest {
protected:
    void SetUp() override
    {
        WmTest::SetUp();
        // The window paints itself white.
        Log().hook = [](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT* result) {
            if (message != WM_PAINT)
                return false;
            PAINTSTRUCT ps;
            const HDC dc = BeginPaint(hwnd, &ps);
            FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            EndPaint(hwnd, &ps);
            *result = 0;
            return true;
        };
        window = MakeTop(10, 10, 60, 40);
        Pump();
    }
    void TearDown() override
    {
        DestroyCaret();
        WmTest::TearDown();
    }
    // True when the client pixel is black (the white background inverted).
    bool Dark(int x, int y) const
    {
        const HDC dc = GetDC(window);
        const COLORREF pixel = GetPixel(dc, x, y);
        ReleaseDC(window, dc);
        return pixel == RGB(0, 0, 0);
    }
    void Blink()
    {
        AdvanceClock(GetCaretBlinkTime());
        Pump();
    }
    HWND window = 0;
};

TEST_F(CaretTest, ShowsBlinksAndHidesByCount)
{
    ASSERT_TRUE(CreateCaret(window, 0, 2, 10));
    ASSERT_TRUE(SetCaretPos(5, 4));
    EXPECT_FALSE(Dark(5, 4)) << "a new caret is hidden";
    ASSERT_TRUE(ShowCaret(window));
    EXPECT_TRUE(Dark(5, 4) && Dark(6, 13));
    EXPECT_FALSE(Dark(7, 4) || Dark(5, 14) || Dark(4, 4));
    Blink();
    EXPECT_FALSE(Dark(5, 4)) << "off after one blink period";
    Blink();
    EXPECT_TRUE(Dark(5, 4)) << "on again";
    // Hiding nests: two hides need two shows; a third show is refused.
    ASSERT_TRUE(HideCaret(0));
    ASSERT_TRUE(HideCaret(window));
    EXPECT_FALSE(Dark(5, 4));
    Blink();
    EXPECT_FALSE(Dark(5, 4)) << "a hidden caret does not blink";
    ASSERT_TRUE(ShowCaret(window));
    EXPECT_FALSE(Dark(5, 4));
    ASSERT_TRUE(ShowCaret(window));
    EXPECT_TRUE(Dark(5, 4));
    EXPECT_FALSE(ShowCaret(window));
    // Another window owns no caret.
    const HWND other = MakeTop(100, 10, 20, 20);
    EXPECT_FALSE(HideCaret(other));
    EXPECT_TRUE(Dark(5, 4));
}

TEST_F(CaretTest, MovesAndGoesWithItsPixels)
{
    ASSERT_TRUE(CreateCaret(window, 0, 1, 8));
    ASSERT_TRUE(ShowCaret(window));
    ASSERT_TRUE(SetCaretPos(20, 10));
    EXPECT_FALSE(Dark(0, 0)) << "the old place is restored";
    EXPECT_TRUE(Dark(20, 10) && Dark(20, 17));
    POINT at{};
    ASSERT_TRUE(GetCaretPos(&at));
    EXPECT_EQ(at.x, 20);
    EXPECT_EQ(at.y, 10);
    // A move restarts the blink: the caret stays on for a whole period.
    AdvanceClock(GetCaretBlinkTime() - 100);
    Pump();
    ASSERT_TRUE(SetCaretPos(30, 10));
    AdvanceClock(200);
    Pump();
    EXPECT_TRUE(Dark(30, 10));
    ASSERT_TRUE(DestroyCaret());
    EXPECT_FALSE(Dark(30, 10));
    EXPECT_FALSE(DestroyCaret());
    EXPECT_FALSE(SetCaretPos(1, 1));
    EXPECT_FALSE(CreateCaret(0x7777, 0, 1, 8)) << "a stale window";
}

TEST_F(CaretTest, PaintingTakesItOffAndPutsItBack)
{
    ASSERT_TRUE(CreateCaret(window, 0, 2, 6));
    ASSERT_TRUE(SetCaretPos(8, 8));
    ASSERT_TRUE(ShowCaret(window));
    ASSERT_TRUE(CaretDrawn());
    // The repaint covers the caret; afterwards it is drawn once, not inverted twice.
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    EXPECT_TRUE(Dark(8, 8));
    EXPECT_TRUE(CaretDrawn());
    Blink();
    EXPECT_FALSE(Dark(8, 8)) << "the blink takes the caret off, leaving the white it covered";
    EXPECT_FALSE(Dark(9, 13));
}

}  // namespace
}  // namespace lc::win::testing
