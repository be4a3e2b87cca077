#include "view/Handles.h"

#include "view/DrawDC.h"

#include "platform/win/Gdi.h"
#include "platform/win/tests/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using lc::win::testing::FillNoise;
using lc::win::testing::MemoryDc;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

class HandlesTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetHandleMetrics(6, 3);
        m_old = SetCurrentDrawDC(m_mem.dc());
        m_mem.Fill(kWhite);
    }
    void TearDown() override
    {
        SetCurrentDrawDC(m_old);
        SetHandleMetrics(6, 3);
    }
    // True when the whole w x w square of a handle at (x, y) is black.
    bool HandleAt(int x, int y) const
    {
        for (int dy = 0; dy < 6; ++dy)
            for (int dx = 0; dx < 6; ++dx)
                if (GetPixel(m_mem.dc(), x - 3 + dx, y - 3 + dy) != kBlack)
                    return false;
        return true;
    }
    MemoryDc m_mem{80, 60};
    HDC m_old = 0;
};

TEST_F(HandlesTest, HollowHandleInvertsOnlyTheBorderOfItsSquare)
{
    DrawHollowHandle(10, 10);
    RECT box = m_mem.BoundsOf(kBlack);
    EXPECT_EQ(box.left, 7);
    EXPECT_EQ(box.top, 7);
    EXPECT_EQ(box.right, 13);
    EXPECT_EQ(box.bottom, 13);
    EXPECT_EQ(m_mem.CountOf(kBlack), 20);
    EXPECT_EQ(GetPixel(m_mem.dc(), 9, 9), kWhite);

    FillNoise(m_mem.dc(), 80, 60, 11);
    const std::vector<COLORREF> before = m_mem.Pixels();
    DrawHollowHandle(40, 30);
    EXPECT_NE(m_mem.Pixels(), before);
    DrawHollowHandle(40, 30);
    EXPECT_EQ(m_mem.Pixels(), before);
}

TEST_F(HandlesTest, RectHandlesSitOnCornersAndEdgeMiddlesByStyle)
{
    const RECT rect{10, 8, 71, 51};   // right and bottom handles at 70 and 50; middles 40, 29
    struct Place {
        int x, y;
    };
    const Place corners[] = {{10, 8}, {70, 8}, {10, 50}, {70, 50}};
    const Place topBottom[] = {{40, 8}, {40, 50}};
    const Place sides[] = {{10, 29}, {70, 29}};
    const struct {
        std::int16_t style;
        bool corners;
        bool topBottom;
    } cases[] = {
        {kHandleStyleCorners, true, false},
        {kHandleStyleAll, true, true},
        {kHandleStyleCornersAndSides, true, false},
        {kHandleStyleMiddles, false, true},
    };
    for (const auto& c : cases) {
        m_mem.Fill(kWhite);
        DrawRectHandles(rect, c.style);
        for (const Place& p : corners)
            EXPECT_EQ(HandleAt(p.x, p.y), c.corners) << "style " << c.style;
        for (const Place& p : topBottom)
            EXPECT_EQ(HandleAt(p.x, p.y), c.topBottom) << "style " << c.style;
        for (const Place& p : sides)
            EXPECT_TRUE(HandleAt(p.x, p.y)) << "style " << c.style;
        const int handles = 2 + (c.corners ? 4 : 0) + (c.topBottom ? 2 : 0);
        EXPECT_EQ(m_mem.CountOf(kBlack), handles * 36) << "style " << c.style;
        DrawRectHandles(rect, c.style);
        EXPECT_EQ(m_mem.CountOf(kBlack), 0) << "style " << c.style;
    }
}

TEST_F(HandlesTest, LineHandlesAtBothEndsFollowTheMetrics)
{
    SetHandleMetrics(4, 1);
    DrawLineHandles(POINT{5, 6}, POINT{50, 40});
    EXPECT_EQ(m_mem.CountOf(kBlack), 32);
    EXPECT_EQ(GetPixel(m_mem.dc(), 4, 5), kBlack);    // (x - e, y - e)
    EXPECT_EQ(GetPixel(m_mem.dc(), 7, 8), kBlack);    // its far corner
    EXPECT_EQ(GetPixel(m_mem.dc(), 8, 9), kWhite);
    EXPECT_EQ(GetPixel(m_mem.dc(), 49, 39), kBlack);
    DrawLineHandles(POINT{5, 6}, POINT{50, 40});
    EXPECT_EQ(m_mem.CountOf(kBlack), 0);
}

}  // namespace
