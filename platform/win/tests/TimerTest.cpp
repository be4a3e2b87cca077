// Timers over the virtual clock: due times, both forms, replacement, priority, Sleep.
#include "platform/win/Clock.h"
#include "platform/win/Messages.h"

#include "platform/win/tests/WmTestSupport.h"

namespace lc::win::testing {
namespace {

class TimerTest : public WmTest {
protected:
    static bool TimerWaiting(MSG* msg)
    {
        return PeekMessageA(msg, 0, WM_TIMER, WM_TIMER, PM_REMOVE) != FALSE;
    }
};

TEST_F(TimerTest, FiresAtItsDueTimeAndNotBefore)
{
    const HWND hwnd = MakeTop(0, 0, 10, 10);
    Pump();
    const DWORD start = GetTickCount();
    ASSERT_EQ(SetTimer(hwnd, 17, 500, nullptr), 17u);
    MSG msg;
    AdvanceClock(499);
    EXPECT_FALSE(TimerWaiting(&msg)) << "at 499 ms";
    AdvanceClock(1);
    ASSERT_TRUE(TimerWaiting(&msg)) << "at 500 ms";
    EXPECT_EQ(msg.hwnd, hwnd);
    EXPECT_EQ(msg.wParam, 17u);
    EXPECT_EQ(msg.time, start + 500);
    // One message per period, however late it is retrieved; the next is due a period later.
    EXPECT_FALSE(TimerWaiting(&msg));
    AdvanceClock(1700);
    EXPECT_TRUE(TimerWaiting(&msg));
    EXPECT_FALSE(TimerWaiting(&msg));
    AdvanceClock(499);
    EXPECT_FALSE(TimerWaiting(&msg));
    AdvanceClock(1);
    EXPECT_TRUE(TimerWaiting(&msg));
    ASSERT_TRUE(KillTimer(hwnd, 17));
    AdvanceClock(5000);
    EXPECT_FALSE(TimerWaiting(&msg));
    EXPECT_FALSE(KillTimer(hwnd, 17));
}

TEST_F(TimerTest, SleepAndAWaitingGetMessageMoveTheClock)
{
    const HWND hwnd = MakeTop(0, 0, 10, 10);
    Pump();
    const DWORD start = GetTickCount();
    Sleep(250);
    EXPECT_EQ(GetTickCount(), start + 250);
    SetTimer(hwnd, 1, 500, nullptr);
    MSG msg;
    ASSERT_EQ(GetMessageA(&msg, 0, 0, 0), TRUE);
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(GetTickCount(), start + 750) << "the wait jumps to the due time";
}

TEST_F(TimerTest, TimerProceduresAreCalledByDispatch)
{
    static std::vector<std::pair<UINT_PTR, DWORD>> calls;
    calls.clear();
    const TIMERPROC proc = [](HWND, UINT message, UINT_PTR id, DWORD time) {
        EXPECT_EQ(message, WM_TIMER);
        calls.emplace_back(id, time);
    };
    const UINT_PTR first = SetTimer(0, 0, 100, proc);
    const UINT_PTR second = SetTimer(0, 0, 300, proc);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, first) << "thread timers get fresh ids";
    const HWND hwnd = MakeTop(0, 0, 10, 10);
    Pump();
    Log().seen.clear();
    SetTimer(hwnd, 4, 200, proc);
    AdvanceClock(300);
    Pump();
    // Due at 100, 200 and 300: served earliest first, none through the window procedure.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].first, first);
    EXPECT_EQ(calls[1].first, 4u);
    EXPECT_EQ(calls[2].first, second);
    EXPECT_TRUE(SeenOf(WM_TIMER).empty());
}

TEST_F(TimerTest, SettingAgainReplacesAndShortElapsesAreRaised)
{
    const HWND hwnd = MakeTop(0, 0, 10, 10);
    Pump();
    SetTimer(hwnd, 1, 1000, nullptr);
    AdvanceClock(600);
    SetTimer(hwnd, 1, 500, nullptr);  // due 500 ms from now, not from the first call
    MSG msg;
    AdvanceClock(499);
    EXPECT_FALSE(TimerWaiting(&msg));
    AdvanceClock(1);
    EXPECT_TRUE(TimerWaiting(&msg));
    KillTimer(hwnd, 1);
    SetTimer(hwnd, 2, 0, nullptr);
    AdvanceClock(9);
    EXPECT_FALSE(TimerWaiting(&msg));
    AdvanceClock(1);
    EXPECT_TRUE(TimerWaiting(&msg));
}

TEST_F(TimerTest, TimersWaitBehindEveryOtherMessage)
{
    const HWND hwnd = MakeTop(0, 0, 10, 10);
    Pump();
    SetTimer(hwnd, 1, 100, nullptr);
    AdvanceClock(100);
    PostMessageA(hwnd, WM_USER, 0, 0);
    InvalidateRect(hwnd, nullptr, FALSE);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER);
    ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_PAINT);
    DispatchMessageA(&msg);
    ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_TIMER);
}

TEST_F(TimerTest, APostedTimerMessageCannotCallAnArbitraryAddress)
{
    const HWND hwnd = MakeTop(0, 0, 10, 10);
    Pump();
    PostMessageA(hwnd, WM_TIMER, 3, static_cast<LPARAM>(0x1234));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(DispatchMessageA(&msg), 0);  // refused: no live timer has that procedure
}

TEST_F(TimerTest, TimersDieWithTheirWindow)
{
    const HWND hwnd = MakeTop(0, 0, 10, 10);
    SetTimer(hwnd, 1, 100, nullptr);
    DestroyWindow(hwnd);
    AdvanceClock(1000);
    MSG msg;
    EXPECT_FALSE(TimerWaiting(&msg));
}

}  // namespace
}  // namespace lc::win::testing

namespace lc::win::testing {
namespace {

// Headless, a repeating timer alone (a caret's blink) carries a message loop on for a bounded
// stretch of virtual time; then GetMessage answers the end, so that a program nobody can answer
// never runs for ever. Any other message starts the stretch anew.
TEST_F(TimerTest, ARepeatingTimerAloneEndsTheLoopAfterABoundedTime)
{
    const HWND hwnd = MakeTop(0, 0, 10, 10);
    Pump();
    ASSERT_EQ(SetTimer(hwnd, 1949, 500, nullptr), 1949u);
    const DWORD start = GetTickCount();
    MSG msg;
    int timers = 0;
    bool posted = false;
    while (GetMessageA(&msg, 0, 0, 0) > 0) {
        if (msg.message == WM_TIMER)
            ++timers;
        // One other message half way: the stretch begins again after it.
        if (!posted && GetTickCount() - start >= 5 * 60 * 1000) {
            posted = true;
            PostMessageA(hwnd, WM_USER, 0, 0);
        }
        ASSERT_LT(timers, 10000) << "the loop did not end";
    }
    const DWORD ran = GetTickCount() - start;
    EXPECT_GE(ran, 15u * 60 * 1000) << "ten minutes after the last other message";
    EXPECT_LE(ran, 16u * 60 * 1000);
    EXPECT_TRUE(posted);
}

}  // namespace
}  // namespace lc::win::testing
