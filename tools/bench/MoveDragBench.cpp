// The mouse moves a second that the drag loops follow with their feedback: a move of 500
// selected boxes (one frame of their bounds, snapped), and a rotation of the same 500 boxes
// (an outline each), in a headless publication window at 100 %. 400 moves are queued and the
// loop timed until it has applied the release. Prints both rates; a rate below the goal
// fails (60; the build gives 0, nothing judged, to sanitized and debug builds).
#include "tools/RotationDrag.h"
#include "tools/SelectionMove.h"
#include "tools/Undo.h"

#include "view/MouseTracking.h"
#include "view/tests/PubWindowFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

using lc::win::InjectMouseButton;
using lc::win::InjectMouseMove;
using lc::win::MouseButton;

namespace {

constexpr int kObjects = 500;
constexpr int kMoves = 400;
constexpr double kGoal = LC_MOVE_DRAG_GOAL;

class MoveDragBench : public pubwindowtest::PubWindowFixture {
protected:
    void SetUp() override
    {
        Build(800, 600, 0);
        ResetDragState();
        lc::IgnoreCode(ClearUndo(), "a fresh record");
        // 25 x 20 boxes of 90 units in 150-unit cells, all selected.
        for (int i = 0; i < kObjects; ++i) {
            const auto l = static_cast<std::int16_t>(150 + (i % 25) * 150);
            const auto t = static_cast<std::int16_t>(150 + (i / 25) * 130);
            const std::int32_t key = AddRedBox(pubwindowtest::SRect(
                l, t, static_cast<std::int16_t>(l + 90), static_cast<std::int16_t>(t + 90)));
            auto* s = reinterpret_cast<SEGMENT*>(
                FSLockElement(m_pub.PageObjects(), FSIndexOfId(m_pub.PageObjects(), key), 0));
            ASSERT_NE(s, nullptr);
            s->flags |= kSegSelected;
            s->transformRef = -1;
            ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(m_pub.PageObjects())), lc::kNoErr);
            ASSERT_EQ(FSReleaseElement(m_pub.PageObjects()), lc::kNoErr);
            if (i == 0)
                m_first = key;
        }
        UpdateWindow(m_window);
        Drain();
    }
    static void Drain()
    {
        MSG msg;
        while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    // Queues a press at `from`, kMoves moves around it and the release; the press event.
    LayoutEvent Queue(POINT from)
    {
        POINT p = from;
        ClientToScreen(m_window, &p);
        InjectMouseButton(MouseButton::Left, true, p, 0);
        MSG msg{};
        EXPECT_TRUE(PeekMessageA(&msg, 0, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
        for (int i = 1; i <= kMoves; ++i) {
            POINT q{p.x + 30 + (i % 40), p.y - 40 - (i % 25)};
            InjectMouseMove(q, 0);
        }
        InjectMouseButton(MouseButton::Left, false, POINT{p.x + 40, p.y - 50}, 0);
        LayoutEvent e{};
        e.kind = kHitSelectedBody;
        e.flags = kLayoutFlagMouse;
        e.x = static_cast<std::int16_t>(from.x);
        e.y = static_cast<std::int16_t>(from.y);
        e.pos = SEGPOS{m_pub.PageObjectsId(), FSIndexOfId(m_pub.PageObjects(), m_first), 1};
        return e;
    }
    static double Rate(const std::chrono::steady_clock::time_point& start)
    {
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return s > 0 ? kMoves / s : 1e9;
    }
    std::int32_t m_first = -1;
};

}  // namespace

TEST_F(MoveDragBench, MovesASecondOfAMoveAndARotationOf500Objects)
{
    const POINT at{PageToDeviceX(195), PageToDeviceY(195)};
    LayoutEvent move = Queue(at);
    std::int16_t state = 6;
    auto start = std::chrono::steady_clock::now();
    TrackSelectionMove(&move, &state);
    const double moveRate = Rate(start);
    EXPECT_EQ(CurrentUndo().undoString, kUndoStringMove);
    Drain();

    LayoutEvent turn = Queue(POINT{PageToDeviceX(2000), PageToDeviceY(1500)});
    state = 13;
    start = std::chrono::steady_clock::now();
    TrackRotationDrag(&turn, &state);
    const double turnRate = Rate(start);
    EXPECT_EQ(CurrentUndo().undoString, kUndoStringRotate);
    std::printf("move drag of %d objects: %.0f mouse moves a second\n", kObjects, moveRate);
    std::printf("rotation drag of %d objects: %.0f mouse moves a second\n", kObjects, turnRate);
    EXPECT_GE(moveRate, kGoal);
    EXPECT_GE(turnRate, kGoal);
}
