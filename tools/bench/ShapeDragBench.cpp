// A box drawn with the box tool over a page of 500 objects, the drag snapping to 120 ruler
// guides (60 on each axis) at every mouse move: the whole modal drag with its XOR feedback in
// a headless publication window, 600 moves a drag, five drags. Prints the median time per
// mouse move; fails (exit 1) when the median move takes 2 ms or more, or when the drag did not
// snap or make its box.
#include "tools/DrawShapes.h"
#include "tools/ToolState.h"

#include "store/PageRecords.h"
#include "view/MouseTracking.h"
#include "view/Rulers.h"
#include "view/ViewTransform.h"
#include "view/tests/PubWindowFixture.h"

#include "platform/win/Input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kObjects = 500;
constexpr int kGuidesPerAxis = 60;
constexpr int kMoves = 600;
constexpr int kDrags = 5;
constexpr double kGoalMs = 2.0;

int g_next = 0;

// Boxes, ellipses and hollow boxes on a 25 x 20 grid over the 4000 x 3000 page.
void Place(SEGMENT* s)
{
    const int i = g_next++;
    s->flags |= kSegShown | kSegMarqueeSelectable;
    const auto l = static_cast<std::int16_t>((i % 25) * 160);
    const auto t = static_cast<std::int16_t>((i / 25) * 150);
    s->bounds = ShortRect(l, t, static_cast<std::int16_t>(l + 120), static_cast<std::int16_t>(t + 110));
    s->box.fill = static_cast<std::uint8_t>(i % 2);
    s->box.strokeWeight = 64 * (1 + i % 3);
}

class ShapeDragBench : public pubwindowtest::PubWindowFixture {
protected:
    void SetUp() override
    {
        Build(800, 600, 0);
        SetSnapDistance(4);
        for (int i = 0; i < kObjects; ++i)
            m_pub.AddObject(m_pub.PageObjects(), i % 3 == 1 ? kSegKindEllipse : kSegKindBox, &Place);
        CurrentPubChange change;
        change->settings.options = static_cast<std::uint16_t>(change->settings.options | kViewSnapToGuides);
        change->settings.lineWeight = 64;
        SetPageGuideCount(&change->page, GuideAxis::Vertical, kGuidesPerAxis);
        SetPageGuideCount(&change->page, GuideAxis::Horizontal, kGuidesPerAxis);
        for (int g = 0; g < kGuidesPerAxis; ++g) {
            SetPageGuide(&change->page, GuideAxis::Vertical, static_cast<std::size_t>(g),
                         static_cast<std::int16_t>(33 + g * 66));
            SetPageGuide(&change->page, GuideAxis::Horizontal, static_cast<std::size_t>(g),
                         static_cast<std::int16_t>(25 + g * 50));
        }
    }

    POINT Screen(int x, int y) const
    {
        POINT p{x, y};
        ClientToScreen(m_window, &p);
        return p;
    }
};

TEST_F(ShapeDragBench, ABoxDragSnappingToGuidesOverAFullPage)
{
    UpdateWindow(m_window);
    std::vector<double> perMove;
    for (int drag = 0; drag < kDrags; ++drag) {
        const std::uint32_t before = FSGetListElementCount(m_pub.PageObjects());
        ResetDragState();
        // The press at page (100, 100); the moves over the page, which 15 twips a pixel fits.
        const int x0 = PageToDeviceX(100), y0 = PageToDeviceY(100);
        lc::win::InjectMouseButton(lc::win::MouseButton::Left, true, Screen(x0, y0), 0);
        MSG msg{};
        ASSERT_TRUE(PeekMessageA(&msg, 0, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
        // Out and back across the page: every move changes both coordinates.
        POINT last{x0, y0};
        for (int i = 1; i <= kMoves; ++i) {
            const int k = i % 200 < 100 ? i % 100 : 100 - i % 100;
            last = POINT{x0 + 20 + 2 * k + drag, y0 + 10 + k + (i & 1)};
            lc::win::InjectMouseMove(Screen(last.x, last.y), 0);
        }
        lc::win::InjectMouseButton(lc::win::MouseButton::Left, false, Screen(last.x, last.y), 0);
        LayoutEvent e{};
        e.kind = kHitNothing;
        e.flags = kLayoutFlagMouse;
        e.x = static_cast<std::int16_t>(x0);
        e.y = static_cast<std::int16_t>(y0);
        std::int16_t state = kToolRectangle;
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(DrawNewShape(&e, &state, false), lc::kNoErr);
        const auto end = std::chrono::steady_clock::now();
        MSG left{};
        while (PeekMessageA(&left, 0, 0, 0, PM_REMOVE))   // the release the drag left queued
            DispatchMessageA(&left);
        perMove.push_back(std::chrono::duration<double, std::milli>(end - start).count() / kMoves);
        ASSERT_EQ(FSGetListElementCount(m_pub.PageObjects()), before + 1) << "the box is made";
        SEGMENT made{};
        std::memcpy(&made, FSLockElement(m_pub.PageObjects(), static_cast<std::int32_t>(before), 0),
                    sizeof made);
        lc::IgnoreCode(FSReleaseElement(m_pub.PageObjects()), "read only");
        const ShortRect b = made.bounds;
        // The drag snaps the device point: the edge lands on the pixel nearest the guide.
        const int px = DeviceToPageDistX(1), py = DeviceToPageDistY(1);
        bool onGuideX = false, onGuideY = false;
        for (int g = 0; g < kGuidesPerAxis; ++g) {
            onGuideX = onGuideX || std::abs(b.right - (33 + g * 66)) < px;
            onGuideY = onGuideY || std::abs(b.bottom - (25 + g * 50)) < py;
        }
        EXPECT_TRUE(onGuideX && onGuideY) << "the box's edges snapped to the guides: "
                                          << b.left << "," << b.top << "," << b.right << ","
                                          << b.bottom;
    }
    std::sort(perMove.begin(), perMove.end());
    const double median = perMove[perMove.size() / 2];
    std::printf("tools_shape_drag_bench: %d objects, %d guides; a mouse move of a box drag takes "
                "%.4f ms (median of %d drags of %d moves; slowest %.4f ms; goal under %.1f ms)\n",
                kObjects, 2 * kGuidesPerAxis, median, kDrags, kMoves, perMove.back(), kGoalMs);
    EXPECT_LT(median, kGoalMs);
}

}  // namespace
