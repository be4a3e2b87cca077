// The scroll bar control: the requests its arrows, page areas and thumb send to the parent,
// the repeat while the button is held, its range and position messages, and its painting.
#include "platform/win/ListControls.h"

#include "platform/win/ListControlsInternal.h"
#include "platform/win/tests/PngReader.h"
#include "platform/win/tests/WmTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace lc::win::testing {
namespace {

constexpr int kBarId = 7;
constexpr int kLength = 200;
constexpr int kThickness = 16;

// A scroll message taken apart: the low word of wParam is the code and the high word the position.
// The defaulted comparison lets whole lists be checked at once.
struct Request {
    int code;
    int pos;
    bool operator==(const Request&) const = default;
};

// Lets GoogleTest print a request in readable form when a check fails. It must stay in the
// namespace of Request to be found there.
std::ostream& operator<<(std::ostream& out, const Request& r)
{
    return out << "{" << r.code << ", " << r.pos << "}";
}

class ScrollBarTest : public WmTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, as the windows below depend on it, and the control classes
        // must be registered before CreateWindowExA can find "SCROLLBAR" by name.
        WmTest::SetUp();
        ASSERT_TRUE(EnsureListControlClasses());
        m_parent = MakeTop(50, 50, 300, 300);
        ASSERT_NE(m_parent, 0u);
    }

    HWND MakeBar(DWORD style, int y = 10)
    {
        // The style decides which way the long side goes. The default y puts all bars at the same
        // spot, so a test that needs two side by side passes its own.
        const bool vertical = (style & SBS_VERT) != 0;
        const HWND bar = CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | style, 10, y,
                                         vertical ? kThickness : kLength,
                                         vertical ? kLength : kThickness, m_parent,
                                         static_cast<HMENU>(kBarId), 0, nullptr);
        EXPECT_NE(bar, 0u);
        // With a range of 0 to 10 and no page size, the highest position is 10.
        SetScrollRange(bar, SB_CTL, 0, 10, FALSE);
        return bar;
    }

    // The requests the parent got from `bar` as `message`, in order; forgets every message.
    static std::vector<Request> Take(HWND bar, UINT message)
    {
        std::vector<Request> out;
        for (const Seen& s : Log().seen) {
            if (s.message == WM_HSCROLL || s.message == WM_VSCROLL) {
                // A bar must send the message of its own direction with its handle in lParam; a
                // frame bar sends 0 there.
                EXPECT_EQ(s.message, message);
                EXPECT_EQ(static_cast<HWND>(s.lParam), bar);
                // The position travels in 16 bits and is read as signed.
                out.push_back(Request{LOWORD(s.wParam), static_cast<SHORT>(HIWORD(s.wParam))});
            }
        }
        // Each call thus reports what has arrived since the one before, and a test can check its
        // steps one at a time.
        Log().seen.clear();
        return out;
    }

    // Asks the control's own geometry function with the bar's current range, page and position, so
    // the tests hold no thumb pixels of their own. The result is out of date as soon as the
    // position changes.
    static RECT Thumb(HWND bar)
    {
        RECT client{};
        GetClientRect(bar, &client);
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
        GetScrollInfo(bar, SB_CTL, &info);
        const bool vertical = (GetWindowLongA(bar, GWL_STYLE) & SBS_VERT) != 0;
        return listctl::BarThumbRect(
            client, vertical ? listctl::Axis::Vertical : listctl::Axis::Horizontal, info);
    }

    HWND m_parent = 0;
};

TEST_F(ScrollBarTest, ClicksOnArrowsAndPageAreasAskTheParentAndEndTheScroll)
{
    const HWND horizontal = MakeBar(SBS_HORZ);
    // Position 5 of 10 leaves a page area on both sides of the thumb to click on.
    SetScrollPos(horizontal, SB_CTL, 5, FALSE);
    const RECT thumb = Thumb(horizontal);
    ASSERT_GT(thumb.right, thumb.left);
    struct Case {
        int x;
        int code;
    };
    // Each arrow is as long as the bar is thick, 16 pixels, so 3 pixels from either end is well
    // inside one. The two page cases lie 5 pixels beside the thumb.
    const Case cases[] = {
        {3, SB_LINELEFT},
        {kLength - 3, SB_LINERIGHT},
        {thumb.left - 5, SB_PAGELEFT},
        {thumb.right + 5, SB_PAGERIGHT},
    };
    Log().seen.clear();
    for (const Case& c : cases) {
        InjectClick(At(horizontal, c.x, kThickness / 2));
        Pump();
        // A click gives one request and then the end of the scroll, both with position 0; only
        // thumb requests carry one.
        EXPECT_EQ(Take(horizontal, WM_HSCROLL),
                  (std::vector<Request>{{c.code, 0}, {SB_ENDSCROLL, 0}}))
            << "at x " << c.x;
        AdvanceClock(1000);  // no double clicks
    }
    // The bar does not move itself: its parent decides.
    EXPECT_EQ(GetScrollPos(horizontal, SB_CTL), 5);
    EXPECT_EQ(GetCapture(), 0u);

    const HWND vertical = MakeBar(SBS_VERT);
    // Both bars start at the same corner and overlap there. The click at y 197 is far below the 16
    // rows of the horizontal bar and so reaches the vertical one.
    InjectClick(At(vertical, kThickness / 2, kLength - 3));
    Pump();
    EXPECT_EQ(Take(vertical, WM_VSCROLL),
              (std::vector<Request>{{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}));
}

TEST_F(ScrollBarTest, DraggingTheThumbTracksPositionsAndEndsWhereItWasLetGo)
{
    const HWND bar = MakeBar(SBS_HORZ);
    const RECT thumb = Thumb(bar);
    // Grabbed in the middle; what counts for the drag is how far the pointer moves from here.
    const int grabX = (thumb.left + thumb.right) / 2;
    const int y = kThickness / 2;
    Log().seen.clear();
    InjectMouseButton(MouseButton::Left, true, At(bar, grabX, y));
    Pump();
    EXPECT_TRUE(Take(bar, WM_HSCROLL).empty());  // pressing the thumb asks nothing yet
    EXPECT_EQ(GetCapture(), bar);
    // Far past the end, and far off the bar across: the capture keeps the drag.
    InjectMouseMove(At(bar, grabX + 40, y));
    // A second move to the same place gives no new request, which is why four are expected and not
    // five.
    InjectMouseMove(At(bar, grabX + 40, y));
    // Past the end the position stops at the maximum, 10. The distance across the bar, 300 pixels,
    // does not cancel the drag.
    InjectMouseMove(At(bar, kLength + 500, y + 300));
    InjectMouseButton(MouseButton::Left, false, At(bar, kLength + 500, y + 300));
    Pump();
    const std::vector<Request> got = Take(bar, WM_HSCROLL);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].code, SB_THUMBTRACK);
    EXPECT_GT(got[0].pos, 0);
    EXPECT_LT(got[0].pos, 10);
    EXPECT_EQ(got[1], (Request{SB_THUMBTRACK, 10}));
    // Letting go reports the final position once more under its own code before the scroll ends.
    EXPECT_EQ(got[2], (Request{SB_THUMBPOSITION, 10}));
    EXPECT_EQ(got[3], (Request{SB_ENDSCROLL, 0}));
    // The parent here does nothing with the requests, so the bar is still at 0 after a drag to the
    // end.
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
    EXPECT_EQ(GetCapture(), 0u);
}

TEST_F(ScrollBarTest, AHeldArrowRepeatsOnTheTimerUntilReleased)
{
    const HWND bar = MakeBar(SBS_HORZ);
    Log().seen.clear();
    InjectMouseButton(MouseButton::Left, true, At(bar, 3, kThickness / 2));
    Pump();
    // The press itself sends the first request, without waiting for the timer.
    EXPECT_EQ(Take(bar, WM_HSCROLL).size(), 1u);
    // One millisecond short of the first delay nothing may happen, and the single millisecond
    // after that sets off the first repeat.
    AdvanceClock(listctl::kBarFirstRepeatMs - 1);
    Pump();
    EXPECT_TRUE(Take(bar, WM_HSCROLL).empty());
    AdvanceClock(1);
    Pump();
    for (int i = 0; i < 3; ++i) {
        AdvanceClock(listctl::kBarRepeatMs);
        Pump();
    }
    // One request from the first delay and three from the shorter repeats make four.
    EXPECT_EQ(Take(bar, WM_HSCROLL), (std::vector<Request>(4, Request{SB_LINELEFT, 0})));
    // Slid off the arrow, the repeat pauses.
    InjectMouseMove(At(bar, kLength / 2, kThickness / 2 + 100));
    Pump();
    AdvanceClock(listctl::kBarRepeatMs);
    Pump();
    EXPECT_TRUE(Take(bar, WM_HSCROLL).empty());
    // Let go away from the arrow, the bar sends no further line request, just the end.
    InjectMouseButton(MouseButton::Left, false, At(bar, kLength / 2, kThickness / 2 + 100));
    Pump();
    EXPECT_EQ(Take(bar, WM_HSCROLL), (std::vector<Request>{{SB_ENDSCROLL, 0}}));
    // Time goes on after the release to show that no repeat timer is still running.
    AdvanceClock(1000);
    Pump();
    EXPECT_TRUE(Take(bar, WM_HSCROLL).empty());
}

TEST_F(ScrollBarTest, AHeldPageAreaStopsRepeatingOnceTheThumbReachesThePointer)
{
    const HWND bar = MakeBar(SBS_HORZ);
    // With a page of 2 on 0 to 10 the highest position is 10 - 2 + 1 = 9.
    SCROLLINFO page{sizeof(SCROLLINFO), SIF_PAGE, 0, 0, 2, 0, 0};
    SetScrollInfo(bar, SB_CTL, &page, FALSE);
    // The parent moves the thumb a page for each request, as callers do.
    Log().hook = [&](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT*) {
        if (message == WM_HSCROLL && LOWORD(wParam) == SB_PAGERIGHT)
            SetScrollPos(bar, SB_CTL, GetScrollPos(bar, SB_CTL) + 2, TRUE);
        // The hook only watches and moves the thumb; false lets the message take its usual way.
        return false;
    };
    // x is 133, to the right of the thumb while it stands at 0, so the press falls into the page
    // area after it.
    const int x = kLength * 2 / 3;
    InjectMouseButton(MouseButton::Left, true, At(bar, x, kThickness / 2));
    Pump();
    for (int i = 0; i < 10; ++i) {
        // Ten more rounds of 2 would carry the thumb to its end at 9 if the repeat did not stop.
        AdvanceClock(listctl::kBarFirstRepeatMs);
        Pump();
    }
    const RECT thumb = Thumb(bar);
    // The pointer must lie on the thumb when it stops, with the right edge excluded.
    EXPECT_LE(thumb.left, x);
    EXPECT_GT(thumb.right, x);
    const int stoppedAt = GetScrollPos(bar, SB_CTL);
    EXPECT_GT(stoppedAt, 0);
    // The steps are 2 from 0, so the bar has stopped at 2, 4 or 6.
    EXPECT_LT(stoppedAt, 8);
    InjectMouseButton(MouseButton::Left, false, At(bar, x, kThickness / 2));
    Pump();
    // The hook refers to the local bar, so it must not outlive this test.
    Log().hook = nullptr;
}

TEST_F(ScrollBarTest, RangeAndPositionMessagesAgreeWithTheScrollCalls)
{
    const HWND bar = MakeBar(SBS_VERT);
    // The answer is the position before the change, 0. The new range then pulls the position up to
    // its lower end, 10.
    EXPECT_EQ(SendMessageA(bar, SBM_SETRANGE, 10, 20), 0);
    int low = 0;
    int high = 0;
    SendMessageA(bar, SBM_GETRANGE, reinterpret_cast<WPARAM>(&low),
                 reinterpret_cast<LPARAM>(&high));
    EXPECT_EQ(low, 10);
    EXPECT_EQ(high, 20);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 10);
    EXPECT_EQ(SendMessageA(bar, SBM_SETPOS, 15, TRUE), 10);
    EXPECT_EQ(SendMessageA(bar, SBM_GETPOS, 0, 0), 15);
    // 99 is cut to 20, while the answer is again the old position, 15.
    EXPECT_EQ(SendMessageA(bar, SBM_SETPOS, 99, TRUE), 15);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 20);
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_PAGE | SIF_POS, 0, 0, 5, 20, 0};
    // The highest position is 20 - 5 + 1 = 16, so the 20 asked for becomes 16. This message
    // answers with the new position, unlike SBM_SETPOS.
    EXPECT_EQ(SendMessageA(bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info)), 16);
    SCROLLINFO back{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_TRUE(SendMessageA(bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&back)));
    EXPECT_EQ(back.nMin, 10);
    EXPECT_EQ(back.nMax, 20);
    EXPECT_EQ(back.nPage, 5u);
    EXPECT_EQ(back.nPos, 16);
    // Missing out-parameters and an inverted range are refused and change nothing.
    EXPECT_FALSE(SendMessageA(bar, SBM_GETRANGE, 0, 0));
    EXPECT_FALSE(SendMessageA(bar, SBM_GETSCROLLINFO, 0, 0));
    SendMessageA(bar, SBM_SETSCROLLINFO, TRUE, 0);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 16);
    // An inverted range must leave the old one in place, not swap the two ends.
    SendMessageA(bar, SBM_SETRANGE, 30, 0);
    SendMessageA(bar, SBM_GETRANGE, reinterpret_cast<WPARAM>(&low),
                 reinterpret_cast<LPARAM>(&high));
    EXPECT_EQ(low, 10);
    EXPECT_EQ(high, 20);
}

TEST_F(ScrollBarTest, ThePaintedThumbSitsAtThePositionOnTheParentsTrackBrush)
{
    const HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
    // Set before the bar exists, so that its first painting already asks for the brush. The answer
    // is a brush handle passed back as the message result.
    Log().hook = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
        if (message != WM_CTLCOLORSCROLLBAR)
            return false;
        *result = static_cast<LRESULT>(green);
        return true;
    };
    const HWND bar = MakeBar(SBS_HORZ);
    SendMessageA(bar, SBM_SETPOS, 10, TRUE);
    UpdateWindow(bar);
    const RECT thumb = Thumb(bar);
    // At the highest position the thumb touches the right arrow, which begins at 200 - 16 = 184,
    // and all of the track lies to its left.
    ASSERT_EQ(thumb.right, kLength - kThickness);

    const PngImage png = ShotOf(bar, "scrollbar");
    ASSERT_EQ(png.width, kLength);
    const int y = kThickness / 2;
    // AsRgb is not needed here: RGB(0, 160, 0) has equal outer bytes and is 0x00A000 in either
    // byte order. x 21 is just past the left arrow.
    EXPECT_EQ(png.Rgb(kThickness + 5, y), 0x00A000u);  // the track left of the thumb
    EXPECT_EQ(png.Rgb((thumb.left + thumb.right) / 2, y), AsRgb(GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(png.Rgb(thumb.left - 1, y), 0x00A000u);
    // The bar and the hook go before the brush, so nothing can be painted with a deleted one.
    DestroyWindow(bar);
    Log().hook = nullptr;
    EXPECT_TRUE(DeleteObject(green));
}

TEST_F(ScrollBarTest, AParentDestroyingTheBarFromARequestEndsTheTrackingCleanly)
{
    const HWND bar = MakeBar(SBS_HORZ);
    // The bar dies inside the message it has just sent, so once that call returns the control must
    // not go on using its window or its state.
    Log().hook = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message == WM_HSCROLL)
            DestroyWindow(bar);
        return false;
    };
    InjectMouseButton(MouseButton::Left, true, At(bar, 3, kThickness / 2));
    Pump();
    EXPECT_FALSE(IsWindow(bar));
    // No button release is sent in this test; the destruction alone has to give up the capture.
    EXPECT_EQ(GetCapture(), 0u);
    // Leaves time for a repeat timer that might have survived the window.
    AdvanceClock(1000);
    Pump();
    Log().hook = nullptr;
}

TEST_F(ScrollBarTest, AClickFocusesATabStopBarWhoseKeysThenScroll)
{
    const HWND bar = MakeBar(SBS_VERT | WS_TABSTOP);
    InjectClick(At(bar, kThickness / 2, 3));
    Pump();
    EXPECT_EQ(GetFocus(), bar);
    // Drops the requests of the focusing click, which hit the up arrow.
    Log().seen.clear();
    struct Case {
        int key;
        int code;
    };
    // Both arrow directions work on a vertical bar: left counts as up and right as down.
    const Case cases[] = {{VK_UP, SB_LINEUP},     {VK_LEFT, SB_LINEUP}, {VK_DOWN, SB_LINEDOWN},
                          {VK_RIGHT, SB_LINEDOWN}, {VK_PRIOR, SB_PAGEUP}, {VK_NEXT, SB_PAGEDOWN},
                          {VK_HOME, SB_TOP},       {VK_END, SB_BOTTOM}};
    for (const Case& c : cases) {
        InjectKey(c.key, true);
        InjectKey(c.key, false);
        Pump();
        // Pressing and letting go of a key together give one request and one end, like a click.
        EXPECT_EQ(Take(bar, WM_VSCROLL), (std::vector<Request>{{c.code, 0}, {SB_ENDSCROLL, 0}}))
            << "key " << c.key;
    }
    InjectKey('A', true);
    InjectKey('A', false);
    Pump();
    EXPECT_TRUE(Take(bar, WM_VSCROLL).empty());

    // Without WS_TABSTOP a click leaves the focus where it was.
    const HWND plain = MakeBar(SBS_HORZ, 250);
    // The focus is put on the parent first, so that a click which wrongly takes it can be told
    // from one that does not.
    SetFocus(m_parent);
    InjectClick(At(plain, 3, kThickness / 2));
    Pump();
    EXPECT_EQ(GetFocus(), m_parent);
}

TEST_F(ScrollBarTest, DraggingASizeBoxResizesItsParentAndAsksNothing)
{
    const HWND frame = CreateWindowExA(0, kClass, "frame", WS_CHILD | WS_VISIBLE, 20, 30, 200,
                                       150, m_parent, static_cast<HMENU>(2), 0, nullptr);
    const HWND box = CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_SIZEBOX |
                                                             SBS_SIZEGRIP,
                                     200 - kThickness, 150 - kThickness, kThickness, kThickness,
                                     frame, static_cast<HMENU>(kBarId), 0, nullptr);
    ASSERT_NE(box, 0u);
    Log().seen.clear();
    // At is worked out for all three events before Pump delivers them, so each is relative to
    // where the box stood at the start, even if the frame is resized in between.
    InjectMouseButton(MouseButton::Left, true, At(box, 5, 5));
    InjectMouseMove(At(box, 35, 25));
    // The release counts and not the last move: from (5,5) to (45,-15) is 40 to the right and 20
    // up, so 200 x 150 becomes 240 x 130.
    InjectMouseButton(MouseButton::Left, false, At(box, 45, -15));
    Pump();
    RECT r{};
    GetWindowRect(frame, &r);
    POINT origin{r.left, r.top};
    // GetWindowRect gives screen coordinates, but the frame was placed in its parent's. The top
    // left corner must not move during the drag.
    ScreenToClient(m_parent, &origin);
    EXPECT_EQ(origin.x, 20);
    EXPECT_EQ(origin.y, 30);
    EXPECT_EQ(r.right - r.left, 240);
    EXPECT_EQ(r.bottom - r.top, 130);
    EXPECT_TRUE(Take(box, WM_HSCROLL).empty());
    EXPECT_EQ(GetCapture(), 0u);

    // Never below a usable size. (The parent keeps its box in its corner.)
    MoveWindow(box, 240 - kThickness, 130 - kThickness, kThickness, kThickness, TRUE);
    InjectMouseButton(MouseButton::Left, true, At(box, 5, 5));
    InjectMouseButton(MouseButton::Left, false, At(box, -1000, -1000));
    Pump();
    GetWindowRect(frame, &r);
    // Some 1000 pixels up and left would make both sides negative; the size stops at 32 x 32.
    EXPECT_EQ(r.right - r.left, 32);
    EXPECT_EQ(r.bottom - r.top, 32);
}

TEST_F(ScrollBarTest, AWindowsFrameBarsAskTheWindowItselfAndAreDrawnInItsFrame)
{
    // Frame bars have no window of their own. The window's procedure has to pass its messages to
    // this handler, which says whether it has dealt with them.
    Log().hook = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        return HandleFrameScrollBars(hwnd, message, wParam, lParam, result);
    };
    const HWND window = CreateWindowExA(0, kClass, "view", WS_CHILD | WS_VISIBLE | WS_VSCROLL |
                                                                WS_HSCROLL,
                                        10, 10, 216, 116, m_parent, static_cast<HMENU>(3), 0,
                                        nullptr);
    ASSERT_NE(window, 0u);
    RECT client{};
    GetClientRect(window, &client);
    // The bars take 16 pixels each from 216 x 116, on the right and at the bottom.
    ASSERT_EQ(client.right, 200);
    ASSERT_EQ(client.bottom, 100);
    SetScrollRange(window, SB_HORZ, 0, 50, FALSE);
    SetScrollRange(window, SB_VERT, 0, 50, FALSE);
    auto requests = [&](UINT message) {
        std::vector<Request> out;
        for (const Seen& s : Log().seen)
            if (s.hwnd == window && s.message == message) {
                // A window's own bars send 0 in lParam, where a control sends its handle.
                EXPECT_EQ(s.lParam, 0);
                out.push_back(Request{LOWORD(s.wParam), static_cast<SHORT>(HIWORD(s.wParam))});
            }
        Log().seen.clear();
        return out;
    };
    Log().seen.clear();
    // The point is (197, 108) in client coordinates, below the client area and inside the last 16
    // pixels of the bottom bar.
    InjectClick(At(window, client.right - 3, client.bottom + 8));  // right arrow, bottom bar
    Pump();
    EXPECT_EQ(requests(WM_HSCROLL), (std::vector<Request>{{SB_LINERIGHT, 0}, {SB_ENDSCROLL, 0}}));
    EXPECT_TRUE(requests(WM_VSCROLL).empty());

    // The window's own mouse handling does not see a drag of the thumb.
    AdvanceClock(1000);
    // The frame bar lies outside the client area, so in client coordinates it starts at x 200 and
    // is as high as the client.
    const RECT bar{client.right, 0, client.right + kThickness, client.bottom};
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(window, SB_VERT, &info);
    const RECT thumb = listctl::BarThumbRect(bar, listctl::Axis::Vertical, info);
    const int x = client.right + kThickness / 2;
    InjectMouseButton(MouseButton::Left, true, At(window, x, thumb.top + 2));
    // Goes 50 pixels past the lower end of the bar, so the position stops at the top of the range,
    // 50, and the release there repeats it.
    InjectMouseMove(At(window, x, client.bottom + 50));
    InjectMouseButton(MouseButton::Left, false, At(window, x, client.bottom + 50));
    Pump();
    bool clientMouse = false;
    for (const Seen& s : Log().seen)
        clientMouse |= s.hwnd == window && (s.message == WM_LBUTTONUP) &&
                       GET_X_LPARAM(s.lParam) < 0;
    EXPECT_FALSE(clientMouse);
    EXPECT_EQ(requests(WM_VSCROLL), (std::vector<Request>{{SB_THUMBTRACK, 50},
                                                           {SB_THUMBPOSITION, 50},
                                                           {SB_ENDSCROLL, 0}}));
    EXPECT_EQ(GetCapture(), 0u);

    // Drawn where the frame is: arrows and track beside and below the client area.
    SetScrollPos(window, SB_VERT, 0, TRUE);
    // Painted by an explicit call, so the picture below shows position 0, set just before.
    PaintFrameScrollBars(window);
    const PngImage png = ShotOf(window, "framebars");
    ASSERT_EQ(png.width, 216);
    ASSERT_EQ(png.height, 116);
    // x 208 is the middle of the vertical bar. Row 60 lies between the arrows and clear of the
    // thumb, which is at the top.
    EXPECT_EQ(png.Rgb(208, 60), AsRgb(GetSysColor(COLOR_SCROLLBAR)));   // vertical track
    EXPECT_EQ(png.Rgb(100, 108), AsRgb(GetSysColor(COLOR_SCROLLBAR)));  // horizontal track
    // The 16 x 16 square where the bars would meet belongs to neither of them and gets the button
    // colour.
    EXPECT_EQ(png.Rgb(208, 108), AsRgb(GetSysColor(COLOR_BTNFACE)));    // the corner
    Log().hook = nullptr;
}

}  // namespace
}  // namespace lc::win::testing
