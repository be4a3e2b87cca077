// Sizing a window by its frame: which edge or corner a point of the frame band is, and the
// drag that follows a press there (in the parent's coordinates for a child window, kept at
// the size WM_GETMINMAXINFO asks, Escape putting the window back).
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Window.h"
#include "platform/win/tests/WmTestSupport.h"

#include <algorithm>

namespace lc::win::testing {
namespace {

class FrameSizingTest : public WmTest {
protected:
    // A child with a caption and a sizing frame at (40, 30), 200 x 150, in a plain top-level
    // window at the screen origin.
    void SetUp() override
    {
        WmTest::SetUp();
        m_top = MakeTop(0, 0, 600, 400);
        m_child = MakeChild(m_top, 40, 30, 200, 150, WS_VISIBLE | WS_CAPTION | WS_THICKFRAME);
        ASSERT_NE(m_child, 0);
        Pump();
    }
    RECT Placed() const
    {
        RECT r{};
        GetWindowRect(m_child, &r);
        return r;
    }
    void Drag(POINT from, POINT to, bool escape = false)
    {
        InjectMouseButton(MouseButton::Left, true, from);
        InjectMouseMove(POINT{(from.x + to.x) / 2, (from.y + to.y) / 2});
        InjectMouseMove(to);
        if (escape)
            InjectKey(VK_ESCAPE, true, 0);
        InjectMouseButton(MouseButton::Left, false, to);
        Pump();
    }

    HWND m_top = 0;
    HWND m_child = 0;
};

TEST_F(FrameSizingTest, TheFrameBandNamesItsEdgesAndCorners)
{
    // Window rectangle on the screen: 40..240 across, 30..180 down.
    struct Case {
        POINT p;
        LRESULT hit;
    } const cases[] = {
        {{40, 100}, HTLEFT},        {{239, 100}, HTRIGHT},      {{120, 30}, HTTOP},
        {{120, 179}, HTBOTTOM},     {{40, 30}, HTTOPLEFT},      {{239, 179}, HTBOTTOMRIGHT},
        {{239, 31}, HTTOPRIGHT},    {{41, 178}, HTBOTTOMLEFT},
        // A side near a corner counts as the corner; the caption and the client stay theirs.
        {{50, 179}, HTBOTTOMLEFT},  {{239, 170}, HTBOTTOMRIGHT}, {{120, 40}, HTCAPTION},
        {{120, 100}, HTCLIENT},     {{300, 100}, HTNOWHERE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendMessageA(m_child, WM_NCHITTEST, 0, MAKELPARAM(c.p.x, c.p.y)), c.hit)
            << c.p.x << "," << c.p.y;
    // A window without a sizing frame has none.
    const HWND plain = MakeChild(m_top, 300, 30, 100, 100, WS_VISIBLE | WS_CAPTION | WS_BORDER);
    EXPECT_EQ(SendMessageA(plain, WM_NCHITTEST, 0, MAKELPARAM(300, 80)), HTBORDER);
}

// The pointer over an edge or a corner of the sizing frame shows the sizing cursor of that
// direction; over the caption and the client it is the window's own again.
TEST_F(FrameSizingTest, TheFrameShowsTheSizingCursorOfItsEdge)
{
    const HCURSOR arrow = LoadCursorA(0, MAKEINTRESOURCEA(IDC_ARROW));
    struct Case {
        POINT p;
        WORD cursor;
    } const cases[] = {
        {{40, 100}, IDC_SIZEWE},    {{239, 100}, IDC_SIZEWE},   {{120, 30}, IDC_SIZENS},
        {{120, 179}, IDC_SIZENS},   {{40, 30}, IDC_SIZENWSE},   {{239, 179}, IDC_SIZENWSE},
        {{239, 31}, IDC_SIZENESW},  {{41, 178}, IDC_SIZENESW},  {{120, 40}, IDC_ARROW},
        {{120, 100}, IDC_ARROW},
    };
    for (const Case& c : cases) {
        SetCursor(arrow);
        InjectMouseMove(c.p);
        Pump();
        EXPECT_EQ(GetCursor(), LoadCursorA(0, MAKEINTRESOURCEA(c.cursor))) << c.p.x << "," << c.p.y;
    }
}

TEST_F(FrameSizingTest, AnEdgeFollowsTheMouseAndTheOppositeOneStays)
{
    struct Case {
        const char* what;
        POINT from;
        POINT to;
        RECT after;
    } const cases[] = {
        {"right edge", {239, 100}, {279, 90}, {40, 30, 280, 180}},
        {"bottom right corner", {279, 179}, {199, 219}, {40, 30, 200, 220}},
        {"left edge", {40, 100}, {10, 100}, {10, 30, 200, 220}},
        {"top edge", {100, 30}, {100, 50}, {10, 50, 200, 220}},
    };
    for (const Case& c : cases) {
        Drag(c.from, c.to);
        const RECT r = Placed();
        EXPECT_EQ(r.left, c.after.left) << c.what;
        EXPECT_EQ(r.top, c.after.top) << c.what;
        EXPECT_EQ(r.right, c.after.right) << c.what;
        EXPECT_EQ(r.bottom, c.after.bottom) << c.what;
    }
    EXPECT_EQ(GetCapture(), static_cast<HWND>(0)) << "the drag kept the mouse";
    // The client was told its new size.
    RECT client{};
    GetClientRect(m_child, &client);
    bool told = false;
    for (const Seen& s : SeenOf(WM_SIZE))
        told = told || (s.hwnd == m_child && s.lParam == MAKELPARAM(client.right, client.bottom));
    EXPECT_TRUE(told);
}

TEST_F(FrameSizingTest, TheWindowKeepsItsLeastSizeAndEscapePutsItBack)
{
    Log().hook = [this](HWND hwnd, UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
        if (hwnd != m_child || message != WM_GETMINMAXINFO)
            return false;
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = POINT{120, 90};
        *result = 0;
        return true;
    };
    // Dragged past the opposite edge: stopped at the least size, the far edge in place.
    Drag(POINT{239, 179}, POINT{0, 0});
    RECT r = Placed();
    EXPECT_EQ(r.right - r.left, 120);
    EXPECT_EQ(r.bottom - r.top, 90);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 30);
    Drag(POINT{40, 100}, POINT{400, 100});
    r = Placed();
    EXPECT_EQ(r.left, 40) << "the left edge passed the least width";
    EXPECT_EQ(r.right, 160);

    const RECT before = Placed();
    Drag(POINT{159, 100}, POINT{300, 100}, true);
    r = Placed();
    EXPECT_EQ(r.right, before.right) << "Escape did not put the window back";
    EXPECT_EQ(GetCapture(), static_cast<HWND>(0));
}

}  // namespace
}  // namespace lc::win::testing
