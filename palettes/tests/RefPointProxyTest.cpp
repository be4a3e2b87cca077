#include "palettes/RefPointProxy.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The keypad digits choose the point they sit on; the line shapes keep their own points.
TEST(RefPointProxyTest, KeysAndLineShapesChooseThePoint)
{
    RefPointProxy p;
    const char digits[] = "123456789";
    const std::vector<int> points = {2, 5, 8, 1, 4, 7, 0, 3, 6};
    for (int i = 0; i < 9; ++i) {
        EXPECT_TRUE(p.TakeKey(digits[i]));
        EXPECT_EQ(p.Point(), points[static_cast<std::size_t>(i)]) << digits[i];
    }
    EXPECT_FALSE(p.TakeKey('x'));
    p.SetShape(RefPointProxy::Vertical);
    p.SetPoint(0);
    EXPECT_EQ(p.Point(), 3);
    p.SetShape(RefPointProxy::Horizontal);
    p.SetPoint(6);
    EXPECT_EQ(p.Point(), 7);
    p.SetShape(RefPointProxy::Rising);
    p.SetPoint(0);
    EXPECT_EQ(p.Point(), 2);
    EXPECT_EQ(p.VisibleMask(), 84);
}

// A slightly turned object never shows upright; a turn off the right angles is a diamond.
TEST(RefPointProxyTest, TheRotationShowsAsTheProxysShape)
{
    struct Case {
        float degrees;
        int shown;
        int shape;
    };
    const std::vector<Case> cases = {
        {90.25f, 91, RefPointProxy::Diamond}, {90.0f, 90, RefPointProxy::Upright},
        {-0.5f, 359, RefPointProxy::Diamond}, {-90.0f, 270, RefPointProxy::Upright},
        {45.0f, 45, RefPointProxy::Diamond},  {0.0f, 0, RefPointProxy::Upright},
    };
    for (const Case& c : cases) {
        RefPointProxy p;
        p.SetRotation(33.0f);
        p.SetRotation(c.degrees);
        EXPECT_EQ(p.Rotation(), c.shown) << c.degrees;
        EXPECT_EQ(p.ShapeKind(), c.shape) << c.degrees;
    }
}

// The display table turns and mirrors the cell of the chosen point, and a click finds the
// logical point back through it.
TEST(RefPointProxyTest, FlipsAndTurnsMoveTheDrawnCell)
{
    RefPointProxy p;
    p.SetPoint(0);
    EXPECT_EQ(p.DrawnCell(), 0);
    p.SetFlip(true);
    EXPECT_EQ(p.DrawnCell(), 2);
    p.SetFlip(false);
    p.SetRotation(180.0f);
    EXPECT_EQ(p.DrawnCell(), 8);
    // A click on the top-left cell of an object turned by 180 degrees is its point 8.
    EXPECT_TRUE(p.ClickAt(1, 1, 30, 30));
    EXPECT_EQ(p.Point(), 8);
    EXPECT_FALSE(p.ClickAt(40, 1, 30, 30));
    for (int q = 0; q < 4; ++q)
        for (int flip = 0; flip < 2; ++flip)
            EXPECT_EQ(RefPointProxy::DisplayCell(q, flip != 0, 4), 4);
}

// The step codes walk the columns and the points; a click on the chosen point toggles the
// moving point, a click on another only moves the choice; a disabled proxy shows no arrow.
TEST(RefPointProxyTest, StepsClicksAndTheMovingPoint)
{
    RefPointProxy p;
    p.SetPoint(7);
    p.MovePoint(1);
    EXPECT_EQ(p.Point(), 2);
    p.SetPoint(1);
    p.MovePoint(2);
    EXPECT_EQ(p.Point(), 6);
    p.SetPoint(8);
    p.MovePoint(4);
    EXPECT_EQ(p.Point(), 0);
    EXPECT_FALSE(p.MovePoint(5));

    p.Press(1, 1, 30, 30);
    p.Release(1, 1, 30, 30);
    EXPECT_TRUE(p.MovingPoint()) << "the chosen point clicked";
    p.Press(29, 29, 30, 30);
    p.Release(29, 29, 30, 30);
    EXPECT_EQ(p.Point(), 8);
    EXPECT_TRUE(p.MovingPoint()) << "another point only moves the choice";
    p.SetEnabled(false);
    EXPECT_FALSE(p.MovingPoint());
    p.TakeKey(' ');
    EXPECT_FALSE(p.MovingPoint());
}

}  // namespace
