// Send, post, peek with filters and removal, get, translate, dispatch, WM_QUIT, registered
// messages and the order in which the queue's sources are served.
#include "platform/win/Messages.h"

#include "platform/win/tests/WmTestSupport.h"

namespace lc::win::testing {
namespace {

// Adds nothing to WmTest; the subclass only gives these tests a suite name of their own.
class MessageQueueTest : public WmTest {};

TEST_F(MessageQueueTest, PeekWithARangeLeavesOtherMessagesQueued)
{
    const HWND hwnd = MakeTop(0, 0, 10, 10);
    // Drains what creating the window left in the queue, so that only the messages posted below
    // are found.
    Pump();
    // The wParam values 1 to 4 only label the messages. Those labelled 2 and 4 fall within the
    // mouse range, 1 and 3 outside it.
    ASSERT_TRUE(PostMessageA(hwnd, WM_USER, 1, 0));
    ASSERT_TRUE(PostMessageA(hwnd, WM_MOUSEMOVE, 2, 0));
    ASSERT_TRUE(PostMessageA(hwnd, WM_USER + 1, 3, 0));
    ASSERT_TRUE(PostMessageA(hwnd, WM_LBUTTONDOWN, 4, 0));
    MSG msg;
    // Without removal the same message is seen again.
    ASSERT_TRUE(PeekMessageA(&msg, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    ASSERT_TRUE(PeekMessageA(&msg, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    ASSERT_TRUE(PeekMessageA(&msg, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 4u);
    EXPECT_FALSE(PeekMessageA(&msg, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE));
    // The others are still there, in posting order.
    ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 1u);
    ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, PeekingForMouseInputPassesOverQueuedKeys)
{
    const HWND hwnd = MakeTop(0, 0, 100, 100);
    Pump();
    InjectKey('K', true);
    InjectMouseMove(POINT{10, 10});
    InjectMouseButton(MouseButton::Left, true, POINT{10, 10});
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_MOUSEMOVE);
    // A range of a single message reaches past both the key and the move queued before it, and
    // removes neither.
    ASSERT_TRUE(PeekMessageA(&msg, 0, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, hwnd);
    // The key and the move are still waiting, in order.
    ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_MOUSEMOVE);
    // From WM_KEYFIRST to WM_MOUSELAST the range covers keys and mouse alike, so a miss means that
    // all the injected input is used up.
    EXPECT_FALSE(PeekMessageA(&msg, 0, WM_KEYFIRST, WM_MOUSELAST, PM_REMOVE));
}

TEST_F(MessageQueueTest, WindowFilterTakesDescendantsAndThreadMessagesAreApart)
{
    const HWND a = MakeTop(0, 0, 10, 10);
    const HWND child = MakeChild(a, 0, 0, 5, 5);
    const HWND b = MakeTop(0, 0, 10, 10);
    Pump();
    PostMessageA(b, WM_USER, 1, 0);
    PostMessageA(0, WM_USER, 2, 0);
    PostMessageA(child, WM_USER, 3, 0);
    MSG msg;
    // The message for b was posted first and the next one has no window, yet filtering on a skips
    // both and finds its child.
    ASSERT_TRUE(PeekMessageA(&msg, a, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, child);
    EXPECT_FALSE(PeekMessageA(&msg, a, 0, 0, PM_REMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, kThreadMessagesOnly, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    EXPECT_EQ(msg.hwnd, 0u);
    // A window filter of 0 takes messages of any window, so the message for b, passed over until
    // now, comes out last.
    ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, b);
}

TEST_F(MessageQueueTest, SourcesAreServedPostedQuitInputPaintTimer)
{
    const HWND hwnd = MakeTop(0, 0, 50, 50);
    Pump();
    // The sources are filled in the reverse of the order expected below, so that order cannot come
    // from the time of arrival.
    SetTimer(hwnd, 1, 10, nullptr);
    // The timer is set for 10 and the clock moves by 20, so it is due before the loop starts.
    AdvanceClock(20);
    InvalidateRect(hwnd, nullptr, FALSE);
    InjectMouseMove(POINT{5, 5});
    PostQuitMessage(3);
    PostMessageA(hwnd, WM_USER, 0, 0);
    std::vector<UINT> order;
    MSG msg;
    // The limit of 10 ends the loop even if a source never runs dry.
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE) && order.size() < 10) {
        order.push_back(msg.message);
        if (msg.message == WM_QUIT) {
            EXPECT_EQ(msg.wParam, 3u);
        }
        // WM_PAINT must be dispatched, since it stays pending until the window is validated. The
        // timer is killed after its first message, so it cannot fire again.
        if (msg.message != WM_TIMER)
            DispatchMessageA(&msg);
        else
            KillTimer(hwnd, 1);
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_QUIT, WM_MOUSEMOVE, WM_PAINT, WM_TIMER}));
}

TEST_F(MessageQueueTest, PaintIsNotRemovedUntilValidated)
{
    const HWND hwnd = MakeTop(0, 0, 50, 50);
    Pump();
    InvalidateRect(hwnd, nullptr, FALSE);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, 0, WM_PAINT, WM_PAINT, PM_REMOVE));
    // PM_REMOVE does not take WM_PAINT away: it stands for the invalid area, not for a queued
    // entry, and comes back until that area is validated.
    ASSERT_TRUE(PeekMessageA(&msg, 0, WM_PAINT, WM_PAINT, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, hwnd);
    ValidateRect(hwnd, nullptr);
    EXPECT_FALSE(PeekMessageA(&msg, 0, WM_PAINT, WM_PAINT, PM_REMOVE));
}

TEST_F(MessageQueueTest, GetMessageEndsWithQuitAndNeverHangsWhenTheQueueRunsDry)
{
    const HWND hwnd = MakeTop(0, 0, 10, 10);
    Pump();
    PostMessageA(hwnd, WM_USER, 0, 0);
    PostQuitMessage(9);
    MSG msg;
    EXPECT_EQ(GetMessageA(&msg, 0, 0, 0), TRUE);
    EXPECT_EQ(msg.message, WM_USER);
    // FALSE is the signal to end the loop, although msg is filled in as well: the exit code 9
    // arrives in wParam.
    EXPECT_EQ(GetMessageA(&msg, 0, 0, 0), FALSE);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 9u);
    // Nothing queued, no timer, no driver: the loop is told to end.
    EXPECT_EQ(GetMessageA(&msg, 0, 0, 0), FALSE);
    EXPECT_EQ(msg.message, WM_QUIT);
    // The quit made up for a dry queue carries 0, which tells it from the posted one with 9.
    EXPECT_EQ(msg.wParam, 0u);
    // Without a place for the message the answer is -1, neither TRUE nor FALSE, so a loop that
    // tests only for non-zero would go on.
    EXPECT_EQ(GetMessageA(nullptr, 0, 0, 0), -1);
}

TEST_F(MessageQueueTest, GetMessageRunsTheIdleDriverWhenItWouldWait)
{
    const HWND hwnd = MakeTop(0, 0, 10, 10);
    Pump();
    int calls = 0;
    // The driver is called when the queue is empty; true means it made progress and the queue is
    // worth another look. The first call posts a message and the second a quit, so the final
    // branch is never reached here.
    SetIdleDriver([&] {
        ++calls;
        if (calls == 1)
            return PostMessageA(hwnd, WM_USER, 7, 0) != FALSE;
        if (calls == 2) {
            PostQuitMessage(0);
            return true;
        }
        return false;
    });
    MSG msg;
    ASSERT_EQ(GetMessageA(&msg, 0, 0, 0), TRUE);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(GetMessageA(&msg, 0, 0, 0), FALSE);
    EXPECT_EQ(calls, 2);
    // A driver that claims progress but gives nothing cannot hang the loop.
    SetIdleDriver([] { return true; });
    // The driver says true but queues nothing, and the call must still come back with FALSE.
    EXPECT_EQ(GetMessageA(&msg, 0, 0, 0), FALSE);
    SetIdleDriver(nullptr);
    EXPECT_FALSE(RunIdleDriver());
}

TEST_F(MessageQueueTest, SendCallsAtOnceAndPostedMessagesCarryTimeAndDispatch)
{
    const HWND hwnd = MakeTop(0, 0, 10, 10);
    Pump();
    Log().hook = [](HWND, UINT m, WPARAM w, LPARAM, LRESULT* r) {
        if (m != WM_USER)
            return false;
        *r = static_cast<LRESULT>(w * 2);
        return true;
    };
    // The hook answers twice wParam. The send returns its 42 directly, and the dispatch further
    // down gives 10 for 5 in the same way.
    EXPECT_EQ(SendMessageA(hwnd, WM_USER, 21, 0), 42);
    // The clock moves before the post, so 1234 is the time stamped on the message; GetMessageTime
    // then reports that of the last message retrieved.
    AdvanceClock(1234);
    PostMessageA(hwnd, WM_USER, 5, 0);
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, 0, 0, 0));
    EXPECT_EQ(msg.time, 1234u);
    EXPECT_EQ(GetMessageTime(), 1234);
    EXPECT_EQ(DispatchMessageA(&msg), 10);
    // A message whose window died meanwhile is dropped, not dispatched.
    PostMessageA(hwnd, WM_USER, 5, 0);
    DestroyWindow(hwnd);
    EXPECT_FALSE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
    // With the window gone the answer is 0, where a dispatch gave 10 while it lived.
    EXPECT_EQ(DispatchMessageA(&msg), 0);
    EXPECT_EQ(DispatchMessageA(nullptr), 0);
}

TEST_F(MessageQueueTest, TranslateMessagePostsCharactersAheadOfOtherMessages)
{
    const HWND hwnd = MakeTop(0, 0, 10, 10);
    Pump();
    // Keys go to the focus window, so without focus the cases below would test nothing.
    ASSERT_EQ(GetFocus(), hwnd);
    struct Case {
        int vk;
        unsigned modifiers;
        int expected;  // 0: no character
    };
    // Ctrl turns a letter into its place in the alphabet, so Ctrl+C gives 3. Shifted 7 and the
    // shifted minus key, 0xBD, follow the US layout. The arrow key has no character.
    const Case cases[] = {
        {'A', 0, 'a'},         {'A', kModShift, 'A'}, {'7', 0, '7'},      {'7', kModShift, '&'},
        {VK_RETURN, 0, '\r'},  {VK_SPACE, 0, ' '},    {'C', kModControl, 3}, {VK_LEFT, 0, 0},
        {0xBD, kModShift, '_'},
    };
    for (const Case& c : cases) {
        InjectKey(c.vk, true, c.modifiers);
        InjectKey(c.vk, false, c.modifiers);
        // Posted after both key events but served before them, because posted messages come ahead
        // of input.
        PostMessageA(hwnd, WM_USER, 0, 0);
        MSG msg;
        // The posted WM_USER comes first; then the key.
        ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
        ASSERT_EQ(msg.message, WM_USER);
        ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
        ASSERT_EQ(msg.message, WM_KEYDOWN);
        EXPECT_EQ(TranslateMessage(&msg), c.expected ? TRUE : FALSE) << c.vk;
        // A marker posted after the translation: with a character, WM_CHAR comes out before it;
        // without one, the marker itself is next.
        PostMessageA(hwnd, WM_USER + 1, 0, 0);
        ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
        if (c.expected) {
            EXPECT_EQ(msg.message, WM_CHAR) << c.vk;
            EXPECT_EQ(msg.wParam, static_cast<WPARAM>(c.expected)) << c.vk;
            ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
        }
        EXPECT_EQ(msg.message, WM_USER + 1u);
        // Taking the release as well leaves the queue empty for the next case.
        ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, WM_KEYUP);
    }
    // Only presses give characters; a release translated as well would type each letter twice.
    MSG up{hwnd, WM_KEYUP, 'A', 0, 0, {}};
    EXPECT_FALSE(TranslateMessage(&up));
}

TEST_F(MessageQueueTest, RegisteredMessagesAreStableAndInRange)
{
    const UINT a = RegisterWindowMessageA("LC_POST_MSG");
    EXPECT_GE(a, kFirstRegisteredMessage);
    EXPECT_LE(a, kLastRegisteredMessage);
    // Names are matched without regard to case, so both spellings share one number.
    EXPECT_EQ(RegisterWindowMessageA("lc_post_msg"), a);
    const UINT b = RegisterWindowMessageA("Other");
    EXPECT_NE(b, a);
    // With no usable name the answer is 0, which the range check above would not accept as a
    // registered message.
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);
    EXPECT_EQ(RegisterWindowMessageA(nullptr), 0u);
}

TEST_F(MessageQueueTest, WindowProceduresMayDestroyWindowsDuringDispatch)
{
    const HWND a = MakeTop(0, 0, 10, 10);
    const HWND b = MakeTop(0, 0, 10, 10);
    Pump();
    // Destroys b while a's message is being handled, at a time when b's own message is still
    // waiting in the queue.
    Log().hook = [&](HWND hwnd, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m == WM_USER && hwnd == a)
            DestroyWindow(b);
        return false;
    };
    PostMessageA(a, WM_USER, 0, 0);
    PostMessageA(b, WM_USER, 0, 0);
    // Pump's count is 1, for a's message alone: the one for b is dropped with its window and never
    // dispatched.
    EXPECT_EQ(Pump(), 1);
    EXPECT_FALSE(IsWindow(b));
}

}  // namespace
}  // namespace lc::win::testing
