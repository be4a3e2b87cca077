// The "Slider" control: geometry, its messages, and the notifications of a drag.
#include "filters/shell/Slider.h"

#include "platform/win/Clock.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/Paint.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace lc::shell {
namespace {

using namespace lc::win;

// One message from the slider to its parent, taken apart: wParam is the control's id, the high
// word of lParam the code and the low word the value.
struct Notification {
    WPARAM id;
    uint16_t code;
    int16_t value;
};

// Kept in a function's static because a window procedure is a plain function and has no fixture to
// store into. SetUp empties it, since it would otherwise carry entries from test to test.
std::vector<Notification>& Notifications()
{
    static std::vector<Notification> seen;
    return seen;
}

LRESULT ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The message number is obtained at run time. The test for 0 keeps WM_NULL, which is message
    // 0, from counting as a notification if there is no number yet.
    if (message != 0 && message == GetSliderMessage()) {
        Notifications().push_back({wParam, HIWORD(static_cast<std::uintptr_t>(lParam)),
                                   static_cast<int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam)))});
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

constexpr int kSliderId = 1004;
// The parent is a popup at 0,0 without a border, so adding this point to a slider pixel gives the
// screen position that the injected mouse events need.
constexpr POINT kSliderAt{10, 10};

class SliderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window manager is reset before the classes are registered, and both classes must
        // exist before the windows that use them are created.
        ResetWindowManager();
        Notifications().clear();
        WNDCLASSA parentClass{};
        parentClass.lpfnWndProc = ParentProc;
        parentClass.lpszClassName = "SliderParent";
        ASSERT_NE(RegisterClassA(&parentClass), 0);
        ASSERT_TRUE(RegisterSliderClass(0));
        m_parent = CreateWindowExA(0, "SliderParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, 0,
                                   0, 0, nullptr);
        ASSERT_NE(m_parent, 0u);
        // Class names match without regard to case, as the templates spell them.
        m_slider = CreateWindowExA(0, "slider", "", WS_CHILD | WS_VISIBLE, kSliderAt.x,
                                   kSliderAt.y, 130, 9, m_parent,
                                   static_cast<HMENU>(kSliderId), 0, nullptr);
        ASSERT_NE(m_slider, 0u);
    }
    void TearDown() override
    {
        // A driver may refer to locals of a test that is already over, so it goes first.
        // Destroying the parent destroys the slider too, and the slider's class can be
        // unregistered only once no window uses it.
        lc::win::SetIdleDriver({});
        DestroyWindow(m_parent);
        UnregisterSliderClass(0);
        ResetWindowManager();
    }
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return SendMessageA(m_slider, message, wParam, lParam);
    }
    // Presses at slider pixel x; the idle driver then runs `step` on each pass with the pass
    // number, and the drag ends when it answers false (after releasing the button).
    void Drag(int x, std::function<bool(int)> step)
    {
        // Incremented before each step, so the first pass is number 1.
        int pass = 0;
        lc::win::SetIdleDriver([&] { return step(++pass); });
        InjectMouseButton(MouseButton::Left, true, POINT{kSliderAt.x + x, kSliderAt.y + 3});
        MSG msg;
        // PeekMessageA ends the loop on an empty queue, where GetMessageA would wait for a message
        // that never comes.
        while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        // The driver holds references to `pass` and `step`, which end with this call, so it must
        // not stay installed.
        lc::win::SetIdleDriver({});
    }
    // Static, so that the step lambdas can call it without capturing the fixture.
    static void Release(int x)
    {
        InjectMouseButton(MouseButton::Left, false, POINT{kSliderAt.x + x, kSliderAt.y + 3});
    }

    HWND m_parent = 0;
    HWND m_slider = 0;
};

// Value 1 in 0..20 lies 116 / 20 = 5.8 pixels along, rounded to 6, plus the half-width 7: pixel
// 13. Back again, (6 * 20 + 58) / 116 is 1. Pixels and values beyond the ends are held at the
// ends, so -5 gives 7 and pixel 200 gives 20.
TEST_F(SliderTest, ConvertsBetweenValuesAndPixels)
{
    SliderState state{};
    state.minimum = 0;
    state.maximum = 20;
    state.thumbWidth = 14;
    state.thumbHeight = 7;
    struct Case {
        int32_t position;
        bool toPixel;
        int32_t expected;
    };
    // 130 pixels wide: usable length 116, thumb half-width 7.
    const Case cases[] = {
        {10, true, 65},  {65, false, 10}, {0, true, 7},     {20, true, 123},  {7, false, 0},
        {0, false, 0},   {123, false, 20}, {200, false, 20}, {-5, true, 7},    {99, true, 123},
        {1, true, 13},   {13, false, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertSliderPosition(state, 130, c.position, c.toPixel), c.expected)
            << c.position << (c.toPixel ? " to pixel" : " to value");
    // A range that does not grow is refused by the conversions instead of dividing by zero.
    state.maximum = 0;
    // With an empty range the answers are the left end of the track, pixel 7, and the minimum, 0.
    EXPECT_EQ(ConvertSliderPosition(state, 130, 5, true), 7);
    EXPECT_EQ(ConvertSliderPosition(state, 130, 60, false), 0);
}

TEST_F(SliderTest, AnswersItsMessages)
{
    EXPECT_EQ(Send(kSliderGetRange), (20 << 16) | 0);
    // wParam 1 asks for the thumb's pixel and 0 for the value; a new slider stands at value 0,
    // which is pixel 7.
    EXPECT_EQ(Send(kSliderGetPosition, 1), 7);
    EXPECT_EQ(Send(kSliderGetPosition, 0), 0);
    struct Case {
        int minimum;
        int maximum;
        int value;
        int expectedValue;
        int expectedPixel;
    };
    // The slider keeps a pixel and derives the value from it, so fine ranges lose precision: 1 in
    // 0..255 is 0.45 pixels along, rounds to pixel 7 and reads back as 0. For 100 in 50..200 the
    // offset is 50 * 116 / 150 = 38.7, rounded to 39, which gives pixel 46 and still reads back as
    // 100.
    const Case cases[] = {
        {0, 20, 10, 10, 65},      {50, 200, 100, 100, 46},  {0, 50, 999, 50, 123},
        {-24, 24, -24, -24, 7},   {-24, 24, 0, 0, 65},      {0, 255, 1, 0, 7},
    };
    for (const Case& c : cases) {
        Send(kSliderSetRange, 0, MAKELPARAM(c.minimum, c.maximum));
        // The range comes back as the maximum in the high word and the minimum in the low one. The
        // mask keeps the sign bits of a minimum such as -24 out of the maximum's half.
        EXPECT_EQ(Send(kSliderGetRange),
                  static_cast<LRESULT>((static_cast<uint32_t>(c.maximum) << 16) |
                                       (static_cast<uint32_t>(c.minimum) & 0xffffu)));
        Send(kSliderSetPosition, static_cast<WPARAM>(static_cast<uint16_t>(c.value)));
        EXPECT_EQ(static_cast<int>(Send(kSliderGetPosition, 0)), c.expectedValue) << c.value;
        EXPECT_EQ(static_cast<int>(Send(kSliderGetPosition, 1)), c.expectedPixel) << c.value;
    }

    // Thumb size and track offset: -1 puts the track at client height - thumb height - 1.
    Send(kSliderSetThumbSize, 0, MAKELPARAM(10, 5));
    // Sent after the thumb size because -1 is worked out from the thumb height in force: 9 - 5 - 1
    // = 3.
    Send(kSliderSetTrackOffset, static_cast<WPARAM>(-1));
    // The control's state lives in a global memory block whose handle is a window property. The
    // pointer is valid only while locked, so the block is locked anew after the next messages.
    auto* state = static_cast<SliderState*>(GlobalLock(GetPropA(m_slider, kSliderProperty)));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->thumbWidth, 10);
    EXPECT_EQ(state->thumbHeight, 5);
    EXPECT_EQ(state->trackOffset, 9 - 5 - 1);
    EXPECT_EQ(state->vertical, 0);
    EXPECT_EQ(state->trackProc, &DrawSliderTrack);
    GlobalUnlock(GetPropA(m_slider, kSliderProperty));
    Send(kSliderSetTrackOffset, 3);
    Send(kSliderSetStyle, 0, 0x55);
    // wParam 1 replaces the track procedure alone; the thumb procedure checked below stays the
    // default one.
    Send(kSliderSetDrawProc, 1, 0);  // no track procedure: painting must still work
    state = static_cast<SliderState*>(GlobalLock(GetPropA(m_slider, kSliderProperty)));
    EXPECT_EQ(state->trackOffset, 3);
    EXPECT_EQ(state->style, 0x55);
    EXPECT_EQ(state->trackProc, nullptr);
    EXPECT_EQ(state->thumbProc, &DrawSliderThumb);
    GlobalUnlock(GetPropA(m_slider, kSliderProperty));
    InvalidateRect(m_slider, nullptr, TRUE);
    // Forces the paint message now, so the missing track procedure is met within this test.
    UpdateWindow(m_slider);
}

// The clock moves 100 ms per pass, so a quarter second is first exceeded at 300 ms and, counted
// anew from there, at 600 ms. The release on pass 9, at 900 ms, is handled before a third repeat.
// Pixel 65 is the middle of the track, hence the value 10 throughout.
TEST_F(SliderTest, HoldingStillSendsRepeatsEveryQuarterSecondThenTheFinalValue)
{
    Send(kSliderSetRange, 0, MAKELPARAM(0, 20));
    Drag(65, [](int pass) {
        lc::win::AdvanceClock(100);
        if (pass == 9)
            Release(65);
        return true;
    });
    const std::vector<Notification> expected = {
        {kSliderId, kSliderMoved, 10},
        {kSliderId, kSliderFirstRepeat, 10},
        {kSliderId, kSliderRepeat, 10},
        {kSliderId, kSliderReleased, 10},
    };
    ASSERT_EQ(Notifications().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(Notifications()[i].id, expected[i].id) << i;
        EXPECT_EQ(Notifications()[i].code, expected[i].code) << i;
        EXPECT_EQ(Notifications()[i].value, expected[i].value) << i;
    }
    // The mouse capture must be given back when the drag ends, or later mouse input would still go
    // to the slider.
    EXPECT_EQ(GetCapture(), 0u);
}

TEST_F(SliderTest, TheThumbFollowsThePointerAndSettlesOnTheValue)
{
    Send(kSliderSetRange, 0, MAKELPARAM(0, 20));
    // A move past the end is held at the last pixel the thumb can reach.
    Drag(30, [](int pass) {
        if (pass == 1)
            InjectMouseMove(POINT{kSliderAt.x + 200, kSliderAt.y + 3});
        if (pass == 2)
            Release(200);
        return true;
    });
    ASSERT_EQ(Notifications().size(), 3u);
    EXPECT_EQ(Notifications()[0].code, kSliderMoved);
    EXPECT_EQ(Notifications()[0].value, 4);  // (23 * 20 + 58) / 116
    EXPECT_EQ(Notifications()[1].code, kSliderMoved);
    // Pixel 200 is held at 123, the centre of a thumb at the right end, which is the maximum.
    EXPECT_EQ(Notifications()[1].value, 20);
    EXPECT_EQ(Notifications()[2].code, kSliderReleased);
    EXPECT_EQ(Notifications()[2].value, 20);
    // After the release the thumb stands at the pixel that belongs to the reported value.
    EXPECT_EQ(Send(kSliderGetPosition, 1), 123);
}

// The button is never released here; the driver's false alone has to end the drag. The parent
// still gets a closing kSliderReleased with the current value, so it is not left waiting for one.
TEST_F(SliderTest, ADragEndsWhenNothingDrivesTheSessionAnyMore)
{
    Drag(65, [](int) { return false; });
    ASSERT_EQ(Notifications().size(), 2u);
    EXPECT_EQ(Notifications()[1].code, kSliderReleased);
    EXPECT_EQ(Notifications()[1].value, 10);
}

}  // namespace
}  // namespace lc::shell
