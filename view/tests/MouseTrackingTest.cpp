/*
 * Feeds made-up mouse and key input to the functions that tell a click from a drag or a hold, and
 * follows a drag until its release. Input is queued before the call under test, and time moves by
 * a test clock, so no real waiting is involved. The tests share one set of state, the window
 * manager, the drag state and the idle driver, which the fixture resets around each test. The last
 * test leaves the queue aside and checks how the cursor snaps to a guide.
 */
#include "view/MouseTracking.h"

#include "view/DrawPipeline.h"
#include "view/Rulers.h"
#include "view/ViewTransform.h"
#include "view/tests/SnapPageSupport.h"

#include "store/PageRecords.h"

#include "platform/win/Clock.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Window.h"

#include <gtest/gtest.h>

namespace {

using lc::win::InjectKey;
using lc::win::InjectMouseButton;
using lc::win::InjectMouseMove;
using lc::win::MouseButton;

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

constexpr POINT kPress{100, 80};

// Takes and dispatches everything queued (a paint stays queued until it is dispatched).
void Drain()
{
    MSG msg;
    // Emptying the queue matters between loop rounds: a leftover move or release would be read as
    // part of the next press.
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

class MouseTrackingTest : public testing::Test {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        ResetDragState();
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "TrackTestWindow";
        ASSERT_NE(RegisterClassA(&wc), 0);
        m_window = CreateWindowExA(0, "TrackTestWindow", "pub", WS_POPUP | WS_VISIBLE, 0, 0,
                                   400, 300, 0, 0, 0, nullptr);
        // A second window that can hold the mouse capture before a drag, to show whether the drag
        // hands it back.
        m_other = CreateWindowExA(0, "TrackTestWindow", "other", WS_POPUP | WS_VISIBLE, 500, 0,
                                  100, 100, 0, 0, 0, nullptr);
        ASSERT_NE(m_window, 0u);
        ASSERT_NE(m_other, 0u);
        SetActiveWindow(m_window);
        // Injected keys go to the window with the focus.
        SetFocus(m_window);
        SetPubWindow(m_window);
    }
    void TearDown() override
    {
        SetPubWindow(0);
        ResetDragState();
        // The hold test installs a driver that refers to a local variable, so it must not outlive
        // that test.
        lc::win::SetIdleDriver({});
        lc::win::ResetWindowManager();
    }

    // The button goes down at kPress and the caller takes its message, as a tool does
    // before it starts tracking.
    PressRecord Press()
    {
        InjectMouseButton(MouseButton::Left, true, kPress);
        MSG msg{};
        // Takes just the press off the queue, so the tracking functions start from what comes
        // after it, with the position and time in the record.
        EXPECT_TRUE(PeekMessageA(&msg, 0, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
        return PressRecord{static_cast<std::int16_t>(kPress.x),
                           static_cast<std::int16_t>(kPress.y), GetTickCount()};
    }

    HWND m_window = 0;
    HWND m_other = 0;
};

struct MoveCase {
    int dx, dy;
    bool dragged;
    const char* what;
};
constexpr MoveCase kMoveCases[] = {
    {0, 0, false, "released where pressed"},
    {3, 3, false, "six pixels, split over both axes"},
    {0, -6, false, "six pixels upwards"},
    {4, 3, true, "seven pixels, split over both axes"},
    {-7, 0, true, "seven pixels to the left"},
    {40, 25, true, "a long move"},
};

// The distance is the sum of both axes without sign, not a straight line: (4, 3) counts as 7 and
// drags, although it is 5 pixels away, while (3, 3) counts as 6 and stays a click.
TEST_F(MouseTrackingTest, SevenPixelsMakeADragSixDoNot)
{
    for (const MoveCase& c : kMoveCases) {
        SCOPED_TRACE(c.what);
        const PressRecord press = Press();
        const POINT to{kPress.x + c.dx, kPress.y + c.dy};
        InjectMouseMove(to, 0);
        // Move and release are both queued before TrackClick runs, so it finds its answer without
        // waiting.
        InjectMouseButton(MouseButton::Left, false, to);
        EXPECT_EQ(TrackClick(press), c.dragged);
        Drain();
    }
}

TEST_F(MouseTrackingTest, ReadClickMessageStopsOnReleaseAndOnAnotherPress)
{
    const PressRecord press = Press();
    // A value that neither ending gives, so the checks on `code` show that it was written.
    std::int16_t code = -1;
    EXPECT_EQ(ReadClickMessage(press, &code), 1) << "an empty queue goes on";
    InjectKey(VK_SHIFT, true);
    InjectKey(VK_SPACE, true);
    // Each call takes one message, so the two keys need two calls.
    EXPECT_EQ(ReadClickMessage(press, &code), 1);
    EXPECT_EQ(ReadClickMessage(press, &code), 1);
    EXPECT_EQ(CurrentDragState().buttons, 0) << "a key alone starts no drag";
    EXPECT_EQ(SpaceBarUp(), 0);
    InjectMouseButton(MouseButton::Right, true, kPress);
    EXPECT_EQ(ReadClickMessage(press, &code), 0);
    EXPECT_EQ(code, 0) << "another button went down";
    MSG msg;
    // Takes the press that ended the read off the queue, so that the release comes next.
    ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
    InjectMouseButton(MouseButton::Left, false, kPress);
    EXPECT_EQ(ReadClickMessage(press, &code), 0);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(PeekMessageA(&msg, 0, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE))
        << "the release stays queued for the caller";
}

struct HoldCase {
    DWORD heldMs;
    int moveBy;   // pixels moved before the release (0: none)
    bool release;
    bool hold;
    const char* what;
};
constexpr HoldCase kHoldCases[] = {
    {299, 0, true, false, "released after 299 ms: a click"},
    {300, 0, true, true, "300 ms passed before the release was read"},
    {300, 0, false, true, "still held at 300 ms"},
    {100, 7, true, true, "a drag counts as a hold"},
    {100, 6, true, false, "six pixels and a release: a click"},
};

// The limit is inclusive: 299 ms and a release is a click, 300 ms is a hold even with the release
// already queued. Moving seven pixels counts as a hold at once, here after 100 ms.
TEST_F(MouseTrackingTest, PressAndHoldNeedsThreeHundredMilliseconds)
{
    for (const HoldCase& c : kHoldCases) {
        SCOPED_TRACE(c.what);
        const PressRecord press = Press();
        lc::win::AdvanceClock(c.heldMs);
        const POINT to{kPress.x + c.moveBy, kPress.y};
        if (c.moveBy)
            InjectMouseMove(to, 0);
        if (c.release)
            InjectMouseButton(MouseButton::Left, false, to);
        EXPECT_EQ(IsPressAndHold(press), c.hold);
        Drain();
        // For the case that is still held the button comes up only after the answer. The second
        // drain removes that release before the next press.
        if (!c.release)
            InjectMouseButton(MouseButton::Left, false, to);
        Drain();
    }
}

TEST_F(MouseTrackingTest, HoldWaitsForTheClockThroughTheIdleDriver)
{
    const PressRecord press = Press();
    int rounds = 0;
    // The driver runs when the queue is empty and stands for time passing. Six rounds of 50 ms
    // reach the 300 ms, and returning true keeps the wait going.
    lc::win::SetIdleDriver([&rounds] {
        ++rounds;
        lc::win::AdvanceClock(50);
        return true;
    });
    EXPECT_TRUE(IsPressAndHold(press));
    EXPECT_EQ(rounds, 6);
    EXPECT_GE(GetTickCount() - press.time, kPressHoldMs);
}

TEST_F(MouseTrackingTest, DragEndsOnReleaseAndGivesTheCaptureBack)
{
    SetCapture(m_other);
    Press();
    ShortPoint at(0, 0);
    // The first call starts the drag: it takes the capture for the window and remembers who had
    // it.
    EXPECT_EQ(GetDragState(m_window, &at), kDragLeft);
    EXPECT_EQ(GetCapture(), m_window);

    InjectMouseMove(POINT{130, 90}, 0);
    EXPECT_EQ(GetDragState(m_window, &at), kDragLeft);
    EXPECT_EQ(at.h, 130);
    EXPECT_EQ(at.v, 90);

    InjectMouseMove(POINT{140, 95}, lc::win::kModShift);
    // The modifier comes from the mouse message and is added to the button bit in the result.
    EXPECT_EQ(GetDragState(m_window, &at), kDragLeft | kDragShift);

    InjectMouseButton(MouseButton::Left, false, POINT{140, 95});
    EXPECT_EQ(GetDragState(m_window, &at), 0);
    EXPECT_EQ(CurrentDragState().buttons, 0);
    EXPECT_EQ(GetCapture(), m_other) << "the capture goes back to the window that had it";
    // Once ended, a drag is not started again by a further call while the button is up.
    EXPECT_EQ(GetDragState(m_window, &at), 0) << "no button: no new drag";
}

TEST_F(MouseTrackingTest, SpaceBarTogglesTheFlagWithoutEndingTheDrag)
{
    Press();
    ShortPoint at(0, 0);
    ASSERT_EQ(GetDragState(m_window, &at), kDragLeft);
    EXPECT_EQ(SpaceBarUp(), 1);
    InjectKey(VK_SPACE, true);
    // The key changes what SpaceBarUp reports, but not the drag's result or its capture.
    EXPECT_EQ(GetDragState(m_window, &at), kDragLeft);
    EXPECT_EQ(SpaceBarUp(), 0);
    InjectKey(VK_SPACE, false);
    // This variant shares the drag state with GetDragState, so a drag begun with one can be
    // continued and ended with the other.
    EXPECT_EQ(GetDragStateNoDispatch(m_window, &at), kDragLeft);
    EXPECT_EQ(SpaceBarUp(), 1);
    EXPECT_EQ(GetCapture(), m_window);
    InjectMouseButton(MouseButton::Left, false, kPress);
    EXPECT_EQ(GetDragStateNoDispatch(m_window, &at), 0);
    EXPECT_EQ(GetCapture(), 0u) << "nobody had the capture before: it is released";
}

TEST_F(MouseTrackingTest, PollMouseDragHoldsTheCaptureOnlyWhileItPolls)
{
    SetCapture(m_other);
    Press();
    InjectMouseMove(POINT{120, 85}, 0);
    ShortPoint at(0, 0);
    EXPECT_EQ(PollMouseDrag(m_window, &at), kDragLeft);
    EXPECT_EQ(at.h, 120);
    // Already given back although the button is still down, unlike GetDragState, which holds the
    // capture until the release.
    EXPECT_EQ(GetCapture(), m_other);
    InjectMouseButton(MouseButton::Left, false, POINT{120, 85});
    EXPECT_EQ(PollMouseDrag(m_window, &at), 0);
    EXPECT_EQ(PollMouseDrag(m_window, &at), 0) << "an empty queue and no driver end the wait";
}

TEST_F(MouseTrackingTest, WaitHoldStillWantsAStillCursorForHalfASecond)
{
    PressRecord press = Press();
    EXPECT_EQ(WaitHoldStill(press), 1);
    EXPECT_GE(GetTickCount() - press.time, kHoldStillMs);

    // A new record with the current time starts the half second again; the button has stayed down
    // since the first press.
    press = PressRecord{static_cast<std::int16_t>(kPress.x), static_cast<std::int16_t>(kPress.y),
                        GetTickCount()};
    InjectMouseMove(POINT{kPress.x + 4, kPress.y + 3}, 0);
    EXPECT_EQ(WaitHoldStill(press), 0) << "the cursor wandered seven pixels";
}

// A vertical guide at 1500 twips, 100 pixels at 100 % and 96 dpi, on a page snapped to its
// guides within 4 pixels.
TEST_F(MouseTrackingTest, SnappedAxisKeepsItsOffsetAndTheCursorFollows)
{
    *CurrentPubChange() = DocumentState{};
    // At 96 pixels and 1440 twips to the inch, 1500 * 96 / 1440 = 100, the guide's pixel.
    ASSERT_EQ(SetViewTransform(ViewRecord{96, 96, 1440, 1440, 256, 0, 0}), 1);
    SetUpSnapPage(1500);
    CurrentPubChange()->settings.options = kViewSnapToGuides;
    SetSnapDistance(4);
    SetCursorPos(103, 47);
    Drain();
    ShortPoint at(103, 47);
    // The cursor at 103 is 3 pixels from the guide, within the 4 allowed, so x moves to 100 and
    // the real cursor with it. There is no guide near y, which stays at 47.
    EXPECT_EQ(FollowScrollWithCursor(0, &at, kSnapModeAll), kSnapX);
    EXPECT_EQ(at.h, 100);
    EXPECT_EQ(at.v, 47);
    // The 3 pixels taken away, 103 - 100, are kept so that the hand's true position is not lost.
    EXPECT_EQ(CurrentDragState().pendingX, 3);
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 100);
    EXPECT_EQ(cursor.y, 47);

    // With the y flag alone the cursor takes 20 from the point but stays at x = 100; the 60 is not
    // used, and the kept x offset is cleared.
    PlaceCursorOnSnap(ShortPoint(60, 20), kSnapY, 0);
    EXPECT_EQ(CurrentDragState().pendingX, 0);
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 100);
    EXPECT_EQ(cursor.y, 20);
    CurrentPubChange()->settings.options = 0;
    ShortPoint raw(103, 8);
    EXPECT_EQ(FollowScrollWithCursor(0, &raw, kSnapModeAll), 0)
        << "no snapping while both snap options are off";
    EXPECT_EQ(raw.h, 103);
    *CurrentPubChange() = DocumentState{};
}

}  // namespace
