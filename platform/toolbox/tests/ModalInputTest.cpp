/*
 * Exercises the helpers that read input straight from the message queue: peeking at or taking the
 * next character, and following the mouse until its button is released. Each test posts its
 * messages first and then checks what the helper reported and what it left in the queue.
 */
#include "platform/toolbox/ModalInput.h"

#include "platform/win/Input.h"
#include "platform/win/Messages.h"

#include <gtest/gtest.h>

#include <vector>

namespace lc::toolbox {
namespace {

class ModalInputTest : public testing::Test {
protected:
    // The queue is shared between tests, so it is reset on both sides of each one.
    void SetUp() override { lc::win::ResetWindowManager(); }
    void TearDown() override { lc::win::ResetWindowManager(); }
};

TEST_F(ModalInputTest, TheNextCharacterIsSeenThenTakenPastOtherMessages)
{
    // Stands ahead of the characters: the helpers must look past it without removing it.
    ASSERT_TRUE(PostMessageA(0, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1)));
    ASSERT_TRUE(PostMessageA(0, WM_CHAR, 'a', 0));
    // Has its top bit set, so it must come back as an unsigned byte.
    ASSERT_TRUE(PostMessageA(0, WM_CHAR, 0xB0, 0));
    std::uint8_t c = 0;
    ASSERT_TRUE(PeekNextChar(0, &c));
    EXPECT_EQ(c, 'a');
    ASSERT_TRUE(TakeNextChar(0, &c));
    EXPECT_EQ(c, 'a');
    ASSERT_TRUE(TakeNextChar(0, &c));
    EXPECT_EQ(c, 0xB0);
    EXPECT_FALSE(PeekNextChar(0, &c));
    EXPECT_FALSE(TakeNextChar(0, &c));
    MSG left{};
    ASSERT_TRUE(PeekMessageA(&left, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(left.message, WM_MOUSEMOVE);
}

struct Track {
    std::vector<POINT> points;
    std::vector<bool> released;
    std::size_t stopAfter = 100;
};

bool Record(void* context, POINT at, bool released)
{
    auto* track = static_cast<Track*>(context);
    track->points.push_back(at);
    track->released.push_back(released);
    // False ends the tracking. The default of 100 is more than any test here posts, so only a
    // lower stopAfter makes this happen.
    return track->points.size() < track->stopAfter;
}

TEST_F(ModalInputTest, TrackingFollowsTheMouseToTheReleaseAndLeavesWhatComesAfter)
{
    const std::vector<std::pair<UINT, POINT>> posted = {
        {WM_MOUSEMOVE, {10, 20}}, {WM_MOUSEMOVE, {30, -5}}, {WM_LBUTTONUP, {40, 50}},
        {WM_MOUSEMOVE, {99, 99}}};
    for (const auto& [message, at] : posted)
        ASSERT_TRUE(PostMessageA(0, message, 0, MAKELPARAM(at.x, at.y)));
    Track track;
    // The procedure is called for both moves and for the release, and the release point is the
    // result. The move to 99 comes later and must stay queued.
    const POINT end = TrackMouse(0, &Record, &track);
    EXPECT_EQ(end.x, 40);
    EXPECT_EQ(end.y, 50);
    ASSERT_EQ(track.points.size(), 3u);
    // A negative coordinate has to keep its sign when it is unpacked from the message.
    EXPECT_EQ(track.points[1].y, -5);
    EXPECT_EQ(track.released, (std::vector<bool>{false, false, true}));
    MSG after{};
    ASSERT_TRUE(PeekMessageA(&after, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(GET_X_LPARAM(after.lParam), 99);

    // A procedure that stops early; a queue that runs dry ends the tracking too.
    ASSERT_TRUE(PostMessageA(0, WM_MOUSEMOVE, 0, MAKELPARAM(1, 2)));
    ASSERT_TRUE(PostMessageA(0, WM_MOUSEMOVE, 0, MAKELPARAM(3, 4)));
    Track early;
    // Stops at the first move, (1, 2). The second stays in the queue for the next TrackMouse,
    // which reports (3, 4) and ends when nothing is left.
    early.stopAfter = 1;
    EXPECT_EQ(TrackMouse(0, &Record, &early).x, 1);
    EXPECT_EQ(early.points.size(), 1u);
    Track dry;
    EXPECT_EQ(TrackMouse(0, &Record, &dry).x, 3);
    EXPECT_EQ(dry.points.size(), 1u);
}

}  // namespace
}  // namespace lc::toolbox
