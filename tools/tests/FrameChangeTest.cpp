/*
 * Turns, moves and widens a selected frame that holds an image, and checks that the image keeps
 * the frame's rotation and bounds. The fixture keeps the keys of the pair, and the checks read
 * both records anew, the frame from the page's list and the image from the contents list. A turn
 * about a given pivot needs its undo recorded by a separate call, while the geometry change is
 * undone with no such call.
 */
#include "tools/ApplyTransform.h"
#include "tools/RotationDrag.h"
#include "tools/TransformUndo.h"
#include "tools/Undo.h"

#include "foundation/Matrix.h"
#include "store/SegXformStore.h"
#include "store/tests/FrameTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A selected box frame {1000, 1000, 3000, 2000} holding an image of the same bounds.
class FrameChangeTest : public frametest::FrameTest {
protected:
    void SetUp() override
    {
        frametest::FrameTest::SetUp();
        // The undo record is shared between tests, so one left behind could be run by this test's
        // hooks.
        lc::IgnoreCode(ClearUndo(), "a fresh record");
        m_f = FrameWithContent(kSegKindImage, MakeRect(1000, 1000, 3000, 2000),
                               MakeRect(1000, 1000, 3000, 2000), [](SEGMENT& s) {
                                   s.flags |= kSegSelected | kSegHandlesShown;
                                   s.transformRef = -1;
                               },
                               [](SEGMENT& s) { s.transformRef = -1; });
    }
    SEGXFORM XformOf(HSTORELIST list, std::int32_t key)
    {
        const SEGMENT s = Read(list, key);
        SEGXFORM x{};
        EXPECT_EQ(BuildSegXform(m_xctx, &s, &x), lc::kNoErr);
        return x;
    }
    // Allows two units on each edge, as turned corners are rounded to whole units.
    static void ExpectNear(const ShortRect& a, const ShortRect& b)
    {
        EXPECT_NEAR(a.left, b.left, 2);
        EXPECT_NEAR(a.top, b.top, 2);
        EXPECT_NEAR(a.right, b.right, 2);
        EXPECT_NEAR(a.bottom, b.bottom, 2);
    }
    frametest::Framed m_f;
};

}  // namespace

// A frame turned, about a pivot or about its own centre, turns its content with it; the undo
// turns both back.
TEST_F(FrameChangeTest, AFramesContentTurnsWithIt)
{
    ASSERT_EQ(RotateSelectedSegs(90000, ShortPoint(2000, 1500)), lc::kNoErr);
    EXPECT_EQ(XformOf(Page(), m_f.frame).rotation, 90000);
    EXPECT_EQ(XformOf(Contents(), m_f.content).rotation, 90000);
    ExpectNear(Read(Contents(), m_f.content).bounds, Read(Page(), m_f.frame).bounds);
    // Angles are in thousandths of a degree. About the centre (2000, 1500) a quarter turn swaps
    // the half sizes 1000 and 500, giving 1500 to 2500 across and 500 to 2500 down.
    ExpectNear(Read(Page(), m_f.frame).bounds, MakeRect(1500, 500, 2500, 2500));
    RecordRotationUndo(12, 90000, ShortPoint(2000, 1500));
    std::int16_t state = 12;
    RunUndoHooks(&state);
    // Taken modulo a full turn, so 0 and 360000 both count as upright.
    EXPECT_EQ(XformOf(Contents(), m_f.content).rotation % 360000, 0);
    ExpectNear(Read(Contents(), m_f.content).bounds, MakeRect(1000, 1000, 3000, 2000));

    ShortPoint pivot{};
    ASSERT_EQ(RotateSelectedSegAtCentre(45000, &pivot), lc::kNoErr);
    EXPECT_EQ(XformOf(Contents(), m_f.content).rotation % 360000, 45000);
    ExpectNear(Read(Contents(), m_f.content).bounds, Read(Page(), m_f.frame).bounds);
}

// One frame given a new place and size carries its content there; the undo brings both back.
TEST_F(FrameChangeTest, AFramesNewGeometryCarriesItsContent)
{
    SEGMENT next = Read(Page(), m_f.frame);
    SEGXFORM nx = XformOf(Page(), m_f.frame);
    // The new place is stated three times, in the bounds, the base rectangle and the reference
    // point, and these must agree. The frame in the list is still the old one, so the call below
    // can read the old transform from it.
    next.bounds = MakeRect(1500, 1200, 4500, 2200);
    nx.baseRect = next.bounds;
    nx.refPoint = ShortPoint(1500, 1200);
    ASSERT_EQ(SetSegmentsTransform(next, nx, false, XformOf(Page(), m_f.frame), 6), lc::kNoErr);
    ExpectNear(Read(Contents(), m_f.content).bounds, MakeRect(1500, 1200, 4500, 2200));
    std::int16_t state = 6;
    RunUndoHooks(&state);
    ExpectNear(Read(Page(), m_f.frame).bounds, MakeRect(1000, 1000, 3000, 2000));
    ExpectNear(Read(Contents(), m_f.content).bounds, MakeRect(1000, 1000, 3000, 2000));
}
