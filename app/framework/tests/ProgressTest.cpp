// The progress indicator: the bar over nested levels, the 500 ms spacing of cancel polls, a
// cancelled operation, the delay before it shows and its lines.
#include "app/framework/Progress.h"

#include "app/framework/DialogRunner.h"
#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/Resources.h"
#include "platform/win/Clock.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Window.h"
#include "store/Progress.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace {

// Runs the progress indicator against a clock that the tests move by hand, so delays and poll
// spacing are exact and nothing really waits. A test opens levels with BeginProgress, moves the
// clock, calls StepProgress and then looks at a copy of the indicator's state or at its dialog. A
// result of 1 from the step and end calls means carry on, and 0 means that the user cancelled.
// Levels must be closed as often as they were opened, because the state is released only with the
// last one.
constexpr UINT kProbe = WM_USER + 77;

int g_probes = 0;
// The dialog's own procedure while CountingProc stands in for it. It is global because a window
// procedure receives no pointer to the test.
WNDPROC g_dialogProc = nullptr;

// Counts the probes and hands every message on, so the dialog behaves as before while it is
// watched.
LRESULT CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kProbe)
        ++g_probes;
    return CallWindowProcA(g_dialogProc, window, message, wParam, lParam);
}

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        m_library = m_resources.Module();
        // With a query that answers false BeginProgress would open nothing, so the tests start
        // from an active application.
        SetProgressActiveQuery([] { return true; });
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "ProgressTestMain";
        ASSERT_NE(RegisterClassA(&wc), 0);
        // The indicator needs an owner whose window procedure it can replace while it is up; a
        // plain window with the default procedure is enough.
        SetDialogOwnerWindow(CreateWindowExA(0, "ProgressTestMain", "main",
                                             WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                                             0, 0, 0, nullptr));
        ASSERT_NE(DialogMainWindow(), 0u);
    }
    void TearDown() override
    {
        // Closes levels that a test left open, by design or after a failure. The limit of 8 is
        // above the deepest nesting used here, 5, and keeps a broken EndProgress from looping for
        // ever.
        for (int i = 0; i < 8 && ProgressStateHandle() != 0; ++i)
            EndProgress();
        EXPECT_EQ(ProgressStateHandle(), 0u);
        SetDialogOwnerWindow(0);
        SetProgressActiveQuery(nullptr);
        lc::IgnoreCode(m_resources.Release(), "loaded in SetUp");
    }
    // A copy of the state as it is now.
    static ProgressState State()
    {
        // With no indicator open the handle is 0, the lock fails and the copy stays all zero. The
        // copy does not follow later changes, so tests ask again after each call.
        ProgressState copy{};
        if (void* p = GlobalLock(ProgressStateHandle())) {
            std::memcpy(&copy, p, sizeof copy);
            GlobalUnlock(ProgressStateHandle());
        }
        return copy;
    }
    static std::string Item(int id)
    {
        char text[128] = {};
        GetDlgItemTextA(State().dialog, id, text, sizeof text);
        return text;
    }
    static void PressCancel()
    {
        // Posted, not sent: the press stays in the queue like a real click until a poll takes it
        // out. That makes the moment of polling visible to the tests.
        const HWND dialog = State().dialog;
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(kProgressCancelItem, 0),
                     static_cast<LPARAM>(GetDlgItem(dialog, kProgressCancelItem)));
    }

    lc::testres::ScopedResourceModule m_resources;
    HMODULE m_library = 0;
};

TEST_F(ProgressTest, NestedLevelsGiveTheCombinedBarPosition)
{
    struct Case {
        // Units of the outer level, then the share of them that the inner level stands for, then
        // the units of the inner level.
        std::uint32_t outerTotal, outerDone, chunk, innerTotal, innerDone;
        // Expected position from the bar width w.
        std::uint32_t (*expected)(std::uint32_t w);
    };
    // The outer level gives its done part and the inner one fills the chunk. For a width of 200
    // the first row gives 40 + 100 * 50 / 100 = 90. In the third row a chunk of 9 is held to the 2
    // units left, which gives 160 + 40 / 2 = 180. The divisions are of whole numbers, so their
    // order is part of the expected value.
    const Case cases[] = {
        {10, 2, 5, 100, 50, [](std::uint32_t w) { return w * 2 / 10 + (w * 5 / 10) * 50 / 100; }},
        {10, 0, 10, 4, 4, [](std::uint32_t w) { return w; }},
        // The chunk is held to what is left of the outer level.
        {10, 8, 9, 2, 1, [](std::uint32_t w) { return w * 8 / 10 + (w * 2 / 10) / 2; }},
        // An inner level of no units adds nothing.
        {4, 1, 2, 0, 5, [](std::uint32_t w) { return w / 4; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outerTotal * 1000 + c.chunk);
        ASSERT_EQ(BeginProgress(0, 0, c.outerTotal), lc::kNoErr);
        const std::uint32_t width = static_cast<std::uint32_t>(State().barWidth);
        ASSERT_GT(width, 100u);
        // The clock is moved by the full interval before a step so that the step is not passed
        // over as coming too soon.
        lc::win::AdvanceClock(kProgressInterval);
        EXPECT_EQ(StepProgress(c.outerDone), 1);
        // Has to come before the inner level is opened, as it says how much of the outer level
        // that next level covers.
        SetProgressChunk(c.chunk);
        ASSERT_EQ(BeginProgress(0, 0, c.innerTotal), lc::kNoErr);
        lc::win::AdvanceClock(kProgressInterval);
        EXPECT_EQ(StepProgress(c.innerDone), 1);
        EXPECT_EQ(static_cast<std::uint32_t>(State().drawnPosition), c.expected(width));
        // A smaller count never moves the bar back.
        lc::win::AdvanceClock(kProgressInterval);
        EXPECT_EQ(StepProgress(0), 1);
        EXPECT_EQ(static_cast<std::uint32_t>(State().drawnPosition), c.expected(width));
        EXPECT_EQ(EndProgress(), 1);
        // Closing the inner level uses up the chunk, so a later inner level needs a new one.
        EXPECT_EQ(State().levels[0].chunk, 0u);
        EXPECT_EQ(EndProgress(), 1);
        EXPECT_EQ(ProgressStateHandle(), 0u);
    }
}

TEST_F(ProgressTest, AFifthLevelSharesTheFourthAndItsStepsAreIgnored)
{
    // There are slots for four levels. The fifth only raises the depth to 5 while the index stays
    // at 3, so its step must not change the fourth level's count. The first close takes the depth
    // to 4 with the index still at 3; only the next one moves the index.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(BeginProgress(0, 0, 10), lc::kNoErr);
    EXPECT_EQ(State().depth, 5);
    EXPECT_EQ(State().levelIndex, 3);
    lc::win::AdvanceClock(kProgressInterval);
    EXPECT_EQ(StepProgress(10), 1);
    EXPECT_EQ(State().levels[3].done, 0u);
    EXPECT_EQ(EndProgress(), 1);
    EXPECT_EQ(State().depth, 4);
    EXPECT_EQ(State().levelIndex, 3);
    EXPECT_EQ(EndProgress(), 1);
    EXPECT_EQ(State().levelIndex, 2);
}

TEST_F(ProgressTest, CancelIsPolledAtMostOnceIn500Milliseconds)
{
    ASSERT_EQ(BeginProgress(0, 0, 1000), lc::kNoErr);
    const HWND dialog = State().dialog;
    g_probes = 0;
    // The dialog's procedure is saved before it is replaced, since CountingProc calls it from the
    // first message on.
    g_dialogProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(dialog, GWL_WNDPROC));
    SetWindowLongPtrA(dialog, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingProc));
    // A step every 40 ms for 4 seconds, each with a message waiting for the dialog: a poll
    // takes every waiting message, so the polls are the steps after which the queue emptied.
    int polls = 0;
    for (std::uint32_t i = 1; i <= 100; ++i) {
        PostMessageA(dialog, kProbe, 0, 0);
        const int before = g_probes;
        lc::win::AdvanceClock(40);
        EXPECT_EQ(StepProgress(i), 1);
        if (g_probes != before)
            ++polls;
    }
    // With steps of 40 ms, 500 ms have passed only at the 13th step (520 ms). The 100 steps hold
    // seven such gaps, and the bounds leave room for one poll more.
    EXPECT_GE(polls, 7);
    EXPECT_LE(polls, 8);
    // PollProgressCancel does not wait for the spacing: it takes what is waiting now.
    const int before = g_probes;
    // Probes posted since the last poll are still waiting here, so the count must rise although
    // the clock has not moved.
    EXPECT_EQ(PollProgressCancel(), 1);
    EXPECT_GT(g_probes, before);
    MSG msg{};
    EXPECT_FALSE(PeekMessageA(&msg, dialog, kProbe, kProbe, PM_NOREMOVE));
    // The original procedure goes back before TearDown closes the indicator and its dialog.
    SetWindowLongPtrA(dialog, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(g_dialogProc));
}

// A long operation that writes into `data` one unit at a time and puts it back when the user
// cancels.
lc::ErrCode FillBuffer(std::array<char, 64>& data, int cancelAt, void (*pressCancel)())
{
    const std::array<char, 64> saved = data;
    // The data size is the number of units, so unit i is reported as i + 1 steps done.
    if (const lc::ErrCode err = BeginProgress(0, 0, data.size()); err != lc::kNoErr)
        return err;
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = 'x';
        if (static_cast<int>(i) == cancelAt)
            pressCancel();
        // At 100 ms a unit a poll falls due only every few units. A press is therefore noticed
        // some units after it was made, and all that was written in between has to be undone too.
        lc::win::AdvanceClock(100);
        if (StepProgress(static_cast<std::uint32_t>(i + 1)) == 0) {
            data = saved;
            // The level is closed on the cancelled path as well; otherwise the indicator would
            // stay open after the operation has returned.
            EndProgress();
            return kErrUserCancelled;
        }
    }
    return EndProgress() != 0 ? lc::kNoErr : kErrUserCancelled;
}

TEST_F(ProgressTest, ACancelledOperationLeavesItsDataAsBefore)
{
    std::array<char, 64> data{};
    data.fill('a');
    const std::array<char, 64> original = data;
    std::string line2;
    EXPECT_EQ(FillBuffer(data, 20, [] { PressCancel(); }), kErrUserCancelled);
    EXPECT_EQ(data, original);
    EXPECT_EQ(ProgressStateHandle(), 0u);

    // Not cancelled: the work stays.
    EXPECT_EQ(FillBuffer(data, -1, [] {}), lc::kNoErr);
    EXPECT_EQ(data[63], 'x');
}

TEST_F(ProgressTest, CancelShowsItsLineAndHoldsUntilTheLastLevelCloses)
{
    ASSERT_EQ(BeginProgress(0, 0, 10), lc::kNoErr);
    ASSERT_EQ(BeginProgress(0, 0, 10), lc::kNoErr);
    PressCancel();
    lc::win::AdvanceClock(kProgressInterval);
    const DWORD before = GetTickCount();
    EXPECT_EQ(StepProgress(1), 0);
    // The clock moves only when it is told to, so this second was added inside StepProgress while
    // it held the line.
    EXPECT_GE(GetTickCount() - before, 1000u);  // the line stays up a second
    char cancelled[kProgressLineSize] = {};
    ASSERT_GT(lc::GetResString(0, kProgressCancelledString, cancelled, sizeof cancelled), 0);
    EXPECT_EQ(Item(kProgressLine2Item), cancelled);
    EXPECT_EQ(SetProgressLine1(10764, "a", nullptr), 0);
    // The cancel outlasts the inner level: both closes still answer 0, so the outer operation
    // learns of it too.
    EXPECT_EQ(EndProgress(), 0);
    EXPECT_EQ(EndProgress(), 0);
    EXPECT_EQ(ProgressStateHandle(), 0u);
}

TEST_F(ProgressTest, ALevelWithoutCancelIgnoresThePress)
{
    // The 1 opens a level that cannot be cancelled. The button is hidden, but the press is posted
    // to the dialog all the same.
    ASSERT_EQ(BeginProgress(1, 0, 10), lc::kNoErr);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(State().dialog, kProgressCancelItem)));
    PressCancel();
    lc::win::AdvanceClock(kProgressInterval);
    EXPECT_EQ(StepProgress(1), 1);
    // Made cancellable again, the press waiting in the queue is seen at the next poll.
    EXPECT_EQ(SetProgressCancellable(0), 0);
    lc::win::AdvanceClock(kProgressInterval);
    EXPECT_EQ(StepProgress(2), 0);
}

TEST_F(ProgressTest, TheDialogShowsOnlyAfterTheDelay)
{
    ASSERT_EQ(BeginProgress(0, 0, 10), lc::kNoErr);
    EXPECT_TRUE(IsProgressShown());
    EXPECT_TRUE(IsWindowVisible(State().dialog));
    EXPECT_EQ(EndProgress(), 1);

    // Ends after one second of a two-second delay: never shown.
    ASSERT_EQ(BeginProgress(0, 2, 10), lc::kNoErr);
    // The handle is kept because the state, and the dialog handle in it, are gone after
    // EndProgress.
    const HWND dialog = State().dialog;
    lc::win::AdvanceClock(1000);
    EXPECT_EQ(StepProgress(5), 1);
    EXPECT_FALSE(IsProgressShown());
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_EQ(EndProgress(), 1);
    EXPECT_FALSE(IsWindow(dialog));

    // Past the delay, the next step shows it with the lines set so far.
    ASSERT_EQ(BeginProgress(0, 2, 10), lc::kNoErr);
    EXPECT_EQ(SetProgressLine1(10764, "pub.lc6", nullptr), 1);
    lc::win::AdvanceClock(1999);
    EXPECT_EQ(StepProgress(1), 1);
    EXPECT_FALSE(IsProgressShown());
    lc::win::AdvanceClock(1);
    EXPECT_EQ(StepProgress(2), 1);
    EXPECT_TRUE(IsProgressShown());
    EXPECT_TRUE(IsWindowVisible(State().dialog));
    EXPECT_NE(Item(kProgressLine1Item).find("pub.lc6"), std::string::npos);
    EXPECT_EQ(EndProgress(), 1);
}

TEST_F(ProgressTest, TextsAreInsertedAsTheyAreAndLinesCut)
{
    char format[kProgressLineSize] = {};
    ASSERT_GT(lc::GetResString(0, 10764, format, sizeof format), 0);
    const std::string prefix = std::string(format).substr(0, std::string(format).find("%s"));
    char line[kProgressLineSize] = {};
    // The inserted text is full of format signs. It has to come out letter by letter, which shows
    // that it is not itself used as a format.
    FormatProgressLine(10764, "%s%n%x%%", nullptr, line);
    EXPECT_EQ(std::string(line), prefix + "%s%n%x%%");
    // Without a first text the line ends where that text would begin, and the second text does not
    // take its place.
    FormatProgressLine(10764, nullptr, "ignored", line);
    EXPECT_EQ(std::string(line), prefix);
    const std::string longText(300, 'p');
    FormatProgressLine(10764, longText.c_str(), nullptr, line);
    EXPECT_EQ(std::strlen(line), kProgressLineSize - 1);
    // The line still holds the long text from before, so an unknown string number has to empty it.
    FormatProgressLine(1, "a", "b", line);  // no such string
    EXPECT_STREQ(line, "");
}

TEST_F(ProgressTest, NothingWhileTheApplicationIsInactiveOrSuppressed)
{
    SetProgressSuppressed(true);
    // Success without an indicator: no state is made, yet the code says no error, so an operation
    // goes on as usual.
    EXPECT_EQ(BeginProgress(0, 0, 10), lc::kNoErr);
    EXPECT_EQ(ProgressStateHandle(), 0u);
    SetProgressSuppressed(false);
    SetProgressActiveQuery([] { return false; });
    EXPECT_EQ(BeginProgress(0, 0, 10), lc::kNoErr);
    EXPECT_EQ(ProgressStateHandle(), 0u);
    // Steps and closes without an open indicator answer 1, so a caller does not take a missing
    // indicator for a cancel.
    EXPECT_EQ(StepProgress(3), 1);
    EXPECT_EQ(EndProgress(), 1);
    SetProgressActiveQuery([] { return true; });
    // The main window ignores activation changes while the indicator is up.
    ASSERT_EQ(BeginProgress(0, 0, 10), lc::kNoErr);
    // The owner's procedure is exchanged while the indicator is up, and the last close has to put
    // the original one back.
    EXPECT_EQ(GetWindowLongPtrA(DialogMainWindow(), GWL_WNDPROC),
              reinterpret_cast<LONG_PTR>(&PIWndProc));
    EXPECT_EQ(EndProgress(), 1);
    EXPECT_EQ(GetWindowLongPtrA(DialogMainWindow(), GWL_WNDPROC),
              reinterpret_cast<LONG_PTR>(&DefWindowProcA));
}

}  // namespace
