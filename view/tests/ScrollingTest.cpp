#include "view/tests/PubWindowFixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace pubwindowtest;

class ScrollingTest : public PubWindowFixture {
protected:
    // A window whose view is `viewWidth` x `viewHeight` with rulers and scroll bars.
    void BuildView(int viewWidth, int viewHeight)
    {
        Build(viewWidth + 18 + GetSystemMetrics(SM_CXVSCROLL) - 1,
              viewHeight + 16 + GetSystemMetrics(SM_CYHSCROLL) - 1);
    }
    void SetLimits(std::int16_t minX, std::int16_t minY, std::int16_t maxX, std::int16_t maxY)
    {
        {
            CurrentPubChange change;
            change->viewGeometry.scrollLimits = SRect(minX, minY, maxX, maxY);
        }
        SetPubScrollBars();
    }
    void ScrollTo(std::int16_t x, std::int16_t y)
    {
        SetPageScrollPos(ShortPoint(x, y));
        ScrollToPubViewCenter();
        SetPubScrollBars();
        InvalidateRect(m_window, nullptr, FALSE);
        UpdateWindow(m_window);
    }
    ShortRect View() const { return CurrentPub().viewGeometry.viewRect; }
};

TEST_F(ScrollingTest, BarsShowTheLimitsAndThePosition)
{
    ASSERT_NO_FATAL_FAILURE(BuildView(600, 300));
    // The pasteboard is -533..800 x -200..400 pixels; the view's centre stays half a view
    // inside it.
    const ShortRect limits = CurrentPub().viewGeometry.scrollLimits;
    EXPECT_EQ(limits.left, -533 + 300);
    EXPECT_EQ(limits.right, 800 - 300);
    EXPECT_EQ(limits.top, -200 + 150);
    EXPECT_EQ(limits.bottom, 400 - 150);
    int min = 0;
    int max = 0;
    ASSERT_TRUE(GetScrollRange(CurrentPub().windowParts.hScroll, SB_CTL, &min, &max));
    EXPECT_EQ(min, limits.left);
    EXPECT_EQ(max, limits.right);
    ASSERT_TRUE(GetScrollRange(CurrentPub().windowParts.vScroll, SB_CTL, &min, &max));
    EXPECT_EQ(min, limits.top);
    EXPECT_EQ(max, limits.bottom);
    ScrollTo(120, -30);
    EXPECT_EQ(GetScrollPos(CurrentPub().windowParts.hScroll, SB_CTL), 120);
    EXPECT_EQ(GetScrollPos(CurrentPub().windowParts.vScroll, SB_CTL), -30);
    // A position outside the limits is brought inside them.
    SetPageScrollPos(ShortPoint(2000, -2000));
    SetPubScrollBars();
    EXPECT_EQ(PageScrollPos().h, limits.right);
    EXPECT_EQ(PageScrollPos().v, limits.top);
}

struct StepCase {
    std::uint16_t code;
    std::int16_t thumb;
    int moved;
};

TEST_F(ScrollingTest, LineIsASeventhAndPageSixSeventhsOfTheView)
{
    ASSERT_NO_FATAL_FAILURE(BuildView(600, 300));
    // Range 0..1000, view 600: h = min(600, (1000 x 7 + 6) / 12 = 583).
    const StepCase cases[] = {
        {kScrollLineDown, 0, 83},     {kScrollLineUp, 0, -83},
        {kScrollPageDown, 0, 500},    {kScrollPageUp, 0, -500},
        {kScrollThumbPosition, 930, 430},
        {kScrollThumbTrack, 930, 0},  // nothing until the thumb is released
        {6, 0, 0},                    {8, 0, 0},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        SetLimits(0, 0, 1000, 1000);
        ScrollTo(500, 500);
        const std::int16_t originBefore = CurrentViewTransform().originX;
        SendMessageA(m_window, WM_HSCROLL,
                     static_cast<WPARAM>(c.code | (static_cast<std::uint16_t>(c.thumb) << 16)),
                     static_cast<LPARAM>(CurrentPub().windowParts.hScroll));
        EXPECT_EQ(PageScrollPos().h, 500 + c.moved);
        EXPECT_EQ(PageScrollPos().v, 500);
        EXPECT_EQ(CurrentViewTransform().originX, originBefore - c.moved);
        EXPECT_EQ(GetScrollPos(CurrentPub().windowParts.hScroll, SB_CTL), 500 + c.moved);
        // The uncovered strip was drawn at once.
        EXPECT_FALSE(GetUpdateRect(m_window, nullptr, FALSE));
    }
    // The target is kept in the range.
    SetLimits(0, 0, 1000, 1000);
    ScrollTo(950, 950);
    SendMessageA(m_window, WM_VSCROLL, kScrollPageDown, 0);
    EXPECT_EQ(PageScrollPos().v, 1000);
}

struct ClampCase {
    std::int16_t dx, dy;
    std::int16_t wantX, wantY;
    bool clamped;
};

TEST_F(ScrollingTest, ClampCutsTheDeltaAtTheLimits)
{
    ASSERT_NO_FATAL_FAILURE(BuildView(400, 300));
    SetLimits(-100, -50, 100, 50);
    ScrollTo(0, 0);
    const ClampCase cases[] = {
        {30, -20, 30, -20, false}, {150, 0, 100, 0, true},   {0, -80, 0, -50, true},
        {-100, 50, -100, 50, false}, {-32000, 32000, -100, 50, true},
    };
    for (const ClampCase& c : cases) {
        std::int16_t dx = c.dx;
        std::int16_t dy = c.dy;
        EXPECT_EQ(ClampScrollPos(&dx, &dy), c.clamped) << c.dx << "," << c.dy;
        EXPECT_EQ(dx, c.wantX);
        EXPECT_EQ(dy, c.wantY);
    }
    // ScrollPubView goes only as far as the limit.
    ShortPoint delta(500, 0);
    ScrollPubView(&delta);
    EXPECT_EQ(delta.h, 100);
    EXPECT_EQ(PageScrollPos().h, 100);
}

TEST_F(ScrollingTest, ScrollInvalidatesOnlyTheUncoveredStrip)
{
    ASSERT_NO_FATAL_FAILURE(BuildView(400, 300));
    SetLimits(-1000, -1000, 1000, 1000);
    ScrollTo(0, 0);
    const ShortRect v = View();
    const int width = v.right - v.left;
    const int height = v.bottom - v.top;
    ASSERT_EQ(PendingPixels(), 0);

    ShortPoint down(0, 40);
    ScrollPubView(&down);
    RECT box{};
    // The strip, less the corner pixel under the size box, plus the pixel its content was
    // to move to (the window system cannot move what a child covers).
    EXPECT_EQ(PendingPixels(&box), static_cast<long>(width) * 40);
    EXPECT_EQ(box.left, v.left);
    EXPECT_EQ(box.right, v.right);
    EXPECT_EQ(box.bottom, v.bottom);
    {
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        GetUpdateRgn(m_window, region, FALSE);
        EXPECT_TRUE(PtInRegion(region, v.left, v.bottom - 40));
        EXPECT_FALSE(PtInRegion(region, v.left, v.bottom - 41));
        EXPECT_TRUE(PtInRegion(region, v.right - 2, v.bottom - 1));
        DeleteObject(region);
    }
    UpdateWindow(m_window);

    ShortPoint left(-25, 0);
    ScrollPubView(&left);
    EXPECT_EQ(PendingPixels(&box), static_cast<long>(height) * 25);
    EXPECT_EQ(box.left, v.left);
    EXPECT_EQ(box.right, v.left + 25);
    UpdateWindow(m_window);

    // Pending repaints, and the area of an interrupted redraw, move with the content.
    const RECT pending{100, 100, 110, 110};
    InvalidateRect(m_window, &pending, FALSE);
    {
        CurrentPubChange change;
        change->deferredRedrawRegion = CreateRectRgn(200, 150, 220, 160);
    }
    ShortPoint up(0, -30);
    ScrollPubView(&up);
    EXPECT_EQ(CurrentPub().deferredRedrawRegion, 0u);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(m_window, region, FALSE);
    EXPECT_TRUE(PtInRegion(region, 105, 135));
    EXPECT_FALSE(PtInRegion(region, 105, 105));
    EXPECT_TRUE(PtInRegion(region, 210, 185));
    EXPECT_FALSE(PtInRegion(region, 210, 155));
    DeleteObject(region);
    EXPECT_EQ(PendingPixels(), static_cast<long>(width) * 30 + 100 + 200);
}

TEST_F(ScrollingTest, ScrollWithRepaintDrawsWhatAFullPaintDraws)
{
    ASSERT_NO_FATAL_FAILURE(BuildView(400, 300));
    AddRedBox(SRect(300, 300, 1500, 900));
    AddRedBox(SRect(2500, 1800, 3900, 2900));
    ScrollTo(40, 60);
    static int callbacks = 0;
    callbacks = 0;
    ShortPoint delta(37, 23);
    ScrollWithRepaint(&delta, [](void*) { ++callbacks; }, nullptr);
    EXPECT_EQ(callbacks, 1);
    EXPECT_FALSE(GetUpdateRect(m_window, nullptr, FALSE));
    const ShortRect v = View();
    std::vector<COLORREF> scrolled;
    for (int y = v.top; y < v.bottom; y += 2)
        for (int x = v.left; x < v.right; x += 2)
            scrolled.push_back(At(x, y));
    InvalidateRect(m_window, nullptr, FALSE);
    UpdateWindow(m_window);
    std::size_t i = 0;
    int differing = 0;
    int red = 0;
    for (int y = v.top; y < v.bottom; y += 2)
        for (int x = v.left; x < v.right; x += 2, ++i) {
            const COLORREF now = At(x, y);
            differing += now != scrolled[i];
            red += now == kRed;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(red, 100);
}

TEST_F(ScrollingTest, AutoScrollStepsByTheDistanceBeyondTheEdge)
{
    // Neither rulers nor scroll bars: the view is the client area, 480 x 384.
    ASSERT_NO_FATAL_FAILURE(Build(480, 384, 0));
    SetLimits(-1000, -1000, 1000, 1000);
    ScrollTo(0, 0);
    ShortPoint anchor(200, 100);
    ShortRect feedback = SRect(10, 20, 30, 40);
    // Inside: nothing.
    EXPECT_EQ(AutoScrollPubWindow(ShortPoint(200, 200), &anchor, nullptr, &feedback, nullptr), 0);
    // 5 pixels above the top: 5 / 96 of the view's height; left of the left edge without
    // rulers: a fixed 8, as a share of the width.
    EXPECT_EQ(AutoScrollPubWindow(ShortPoint(-3, -5), &anchor, nullptr, &feedback, nullptr), 1);
    EXPECT_EQ(PageScrollPos().h, -8 * 480 / 96);
    EXPECT_EQ(PageScrollPos().v, -5 * 384 / 96);
    EXPECT_EQ(anchor.h, 200 + 40);
    EXPECT_EQ(anchor.v, 100 + 20);
    EXPECT_EQ(feedback.left, 50);
    EXPECT_EQ(feedback.bottom, 60);
    EXPECT_FALSE(GetUpdateRect(m_window, nullptr, FALSE));
    // Below the bottom without scroll bars: a fixed 8; far beyond an edge the step stops at 16.
    SetLimits(-1000, -1000, 1000, 1000);
    ScrollTo(0, 0);
    EXPECT_EQ(AutoScrollPubWindow(ShortPoint(200, 383), nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(PageScrollPos().v, 8 * 384 / 96);
    ScrollTo(0, 0);
    EXPECT_EQ(AutoScrollPubWindow(ShortPoint(200, -500), nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(PageScrollPos().v, -16 * 384 / 96);
    // At the limit nothing is left to scroll.
    SetLimits(0, 0, 0, 0);
    ScrollTo(0, 0);
    EXPECT_EQ(AutoScrollPubWindow(ShortPoint(-3, -5), nullptr, nullptr, nullptr, nullptr), 0);
}

struct PollStep {
    ShortPoint point;
    std::uint16_t state;
};
std::vector<PollStep> t_script;
std::size_t t_next = 0;
HWND t_window = 0;
long t_pendingDuringDrag = 0;

bool ScriptedPoll(ShortPoint* point, std::uint16_t* state)
{
    if (t_next > 0)
        t_pendingDuringDrag += GetUpdateRect(t_window, nullptr, FALSE) ? 1 : 0;
    if (t_next >= t_script.size())
        return false;
    *point = t_script[t_next].point;
    *state = t_script[t_next].state;
    ++t_next;
    return true;
}

LayoutEvent PressAt(std::int16_t x, std::int16_t y)
{
    LayoutEvent event{};
    event.kind = kLayoutEventView;
    event.x = x;
    event.y = y;
    return event;
}

TEST_F(ScrollingTest, HandDragFollowsThePointerAndDrawsOnceAtTheEnd)
{
    ASSERT_NO_FATAL_FAILURE(BuildView(400, 300));
    AddRedBox(SRect(300, 300, 1500, 900));
    SetLimits(-1000, -1000, 1000, 1000);
    ScrollTo(0, 0);
    t_window = m_window;
    SetDragScrollPoll(&ScriptedPoll);

    t_script = {{ShortPoint(290, 200), kDragStateLeft},
                {ShortPoint(290, 200), kDragStateLeft},   // no move: nothing
                {ShortPoint(280, 195), kDragStateLeft}};
    t_next = 0;
    t_pendingDuringDrag = 0;
    DragScrollPubWindow(PressAt(300, 200));
    EXPECT_EQ(PageScrollPos().h, 20);
    EXPECT_EQ(PageScrollPos().v, 5);
    EXPECT_EQ(t_pendingDuringDrag, 0);   // the uncovered strips are blank, not pending
    const ShortRect v = View();
    const int width = v.right - v.left;
    const int height = v.bottom - v.top;
    // At the end the union of the strips is drawn: 20 columns and 5 rows.
    EXPECT_EQ(PendingPixels(), static_cast<long>(height) * 20 + (width - 20) * 5);
    UpdateWindow(m_window);

    // Shift locks the axis of the smaller movement once the pointer has moved 4 pixels.
    ScrollTo(0, 0);
    t_script = {{ShortPoint(301, 200), kDragStateLeft | kDragStateShift},
                {ShortPoint(298, 210), kDragStateLeft | kDragStateShift},
                {ShortPoint(290, 220), kDragStateLeft | kDragStateShift}};
    t_next = 0;
    DragScrollPubWindow(PressAt(300, 200));
    EXPECT_EQ(PageScrollPos().h, 0);
    EXPECT_EQ(PageScrollPos().v, -20);
    SetDragScrollPoll(nullptr);
}

// The hand tool across a full-HD window at 60 moves a second: each move (scroll, blank strip)
// must take less than a frame.
std::vector<double> t_moveMs;
std::chrono::steady_clock::time_point t_lastPoll;

bool TimedPoll(ShortPoint* point, std::uint16_t* state)
{
    const auto now = std::chrono::steady_clock::now();
    if (t_next > 0)
        t_moveMs.push_back(std::chrono::duration<double, std::milli>(now - t_lastPoll).count());
    if (t_next >= 60) {
        t_lastPoll = std::chrono::steady_clock::now();
        return false;
    }
    // Back and forth, 12 and 7 pixels a move.
    const int leg = static_cast<int>(t_next % 20);
    const int phase = leg < 10 ? leg + 1 : 20 - leg - 1;
    *point = ShortPoint(static_cast<std::int16_t>(900 - 12 * phase),
                        static_cast<std::int16_t>(500 - 7 * phase));
    *state = kDragStateLeft;
    ++t_next;
    t_lastPoll = std::chrono::steady_clock::now();
    return true;
}

TEST_F(ScrollingTest, HandDragOfAFullHdWindowKeepsUpWithSixtyMovesASecond)
{
    ASSERT_NO_FATAL_FAILURE(Build(1920, 1080));
    {
        CurrentPubChange change;
        change->settings.pasteboardLimit = SRect(-30000, -20000, 30000, 20000);
    }
    ASSERT_EQ(LayoutRulers(), 1);
    for (int i = 0; i < 40; ++i)
        AddRedBox(SRect(static_cast<std::int16_t>(100 * i), 200,
                        static_cast<std::int16_t>(100 * i + 80), 2800));
    InvalidateRect(m_window, nullptr, FALSE);
    UpdateWindow(m_window);
    SetDragScrollPoll(&TimedPoll);
    t_moveMs.clear();
    t_next = 0;
    const auto start = std::chrono::steady_clock::now();
    DragScrollPubWindow(PressAt(900, 500));
    const double total =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    SetDragScrollPoll(nullptr);
    ASSERT_EQ(t_moveMs.size(), 60u);
    std::vector<double> sorted = t_moveMs;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double ms : t_moveMs)
        sum += ms;
    std::printf("hand drag 1920 x 1080: mean %.2f ms, median %.2f ms, worst %.2f ms a move; "
                "%.1f ms with the final invalidation\n",
                sum / 60.0, sorted[30], sorted.back(), total);
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
    // Only an optimised build is held to the frame; the sanitizers take most of it.
    EXPECT_LT(sorted[30], 16.0);
    EXPECT_LT(sum / 60.0, 16.0);
#endif
}

}  // namespace
