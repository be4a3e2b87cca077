/*
 * Checks that a selection checkpoint lets undo bring a page back after a group resize and after an
 * element transform. The fixture registers tool and view services whose tool word lives in one
 * file-level variable, and its helpers add selected boxes, group them and read segments back by
 * key. Both tests keep one order: build the group, note the bounds, change the page, then run the
 * undo hooks and compare. Segments are read afresh after the undo, not held across it.
 */
#include "tools/ApplyTransform.h"
#include "tools/GroupTransform.h"
#include "tools/ObjectResize.h"
#include "tools/RotationDrag.h"
#include "tools/ToolTransformCodes.h"
#include "tools/TransformUndo.h"
#include "tools/Undo.h"

#include "store/Groups.h"
#include "store/SegXformStore.h"
#include "store/tests/SaveCloseFixture.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Read and written by the service lambdas, which capture nothing, so it sits outside the fixture.
// It outlasts a single test, hence the reset to 6 in SetUp.
std::int16_t g_tool = 6;

// A publication on a file, so that a selection checkpoint can be taken and returned to, with
// the tools' and the view's tables answering for the tool word.
class CheckpointUndoTest : public savetest::SaveCloseFixture {
protected:
    void SetUp() override
    {
        savetest::SaveCloseFixture::SetUp();
        g_tool = 6;
        ToolsServices tools = servicetest::QuietTools();
        tools.toolState = [] { return g_tool; };
        tools.setToolState = [](std::int16_t state) { g_tool = state; };
        ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
        ViewServices view = servicetest::QuietView();
        ASSERT_EQ(RegisterServices(view), lc::kNoErr);
        lc::IgnoreCode(ClearUndo(), "a fresh record");
    }
    static HSTORELIST Page() { return CurrentPub().pageObjects; }
    // Looks up the page list and the index anew on each call, so a key stays usable after an undo.
    // A failed read is reported without ending the test.
    static SEGMENT Read(std::int32_t key)
    {
        SEGMENT s{};
        EXPECT_EQ(FSReadBytes(Page(), FSIndexOfId(Page(), key), 1, &s), lc::kNoErr);
        return s;
    }
    static SEGXFORM Xform(std::int32_t key)
    {
        const SEGMENT s = Read(key);
        SEGXFORM x{};
        EXPECT_EQ(BuildSegXform(GetCurrentSegXformContext(), &s, &x), lc::kNoErr);
        return x;
    }
    std::int32_t Box(ShortRect r)
    {
        // The lambda below captures nothing, so the rectangle reaches it through this static,
        // which must be set before AddObject runs.
        s_rect = r;
        return m_pub.AddObject(Page(), kSegKindBox, [](SEGMENT* s) {
            s->bounds = s_rect;
            // Both boxes have to be left selected, because GroupSelection is given no list of
            // members.
            s->flags |= kSegSelected | kSegHandlesShown;
            s->wrapMode = 1;
            s->transformRef = -1;
        });
    }
    // Two boxes grouped; the key of the group's header.
    std::int32_t Group(std::int32_t* a, std::int32_t* b)
    {
        *a = Box({1000, 1000, 2000, 1500});
        *b = Box({3000, 1200, 4000, 2000});
        EXPECT_EQ(GroupSelection(1), lc::kNoErr);
        const std::int32_t n = static_cast<std::int32_t>(FSGetListElementCount(Page()));
        for (std::int32_t i = 0; i < n; ++i) {
            SEGMENT s{};
            EXPECT_EQ(FSReadBytes(Page(), i, 1, &s), lc::kNoErr);
            // A header is recognised by holding its own key as groupKey.
            if (GetSegKind(s) == kSegKindGroup && s.groupKey == s.key)
                return s.key;
        }
        // Callers check for a key of at least 0, so this ends the test before the key is used.
        return -1;
    }
    static inline ShortRect s_rect{};
};

}  // namespace

// A group resized behind a checkpoint: the undo (10253) brings the members back where they
// were, selected, and leaves nothing more to undo.
TEST_F(CheckpointUndoTest, AGroupResizeIsUndoneToTheCheckpoint)
{
    std::int32_t a = -1, b = -1;
    const std::int32_t header = Group(&a, &b);
    ASSERT_GE(header, 0);
    const ShortRect aBefore = Read(a).bounds, bBefore = Read(b).bounds;
    ASSERT_EQ(CheckpointSelection(), lc::kNoErr);
    ASSERT_EQ(ResizeGroupTo(Page(), FSIndexOfId(Page(), header), ShortRect{1000, 1000, 7000, 2000},
                            kHandleRight),
              lc::kNoErr);
    // The group spans 1000 to 4000 across and is widened to 7000, doubling 3000 to 6000. So b's
    // left goes to 1000 + 2 * 2000 = 5000 and its right to 1000 + 2 * 3000 = 7000, while top and
    // bottom stay.
    ASSERT_EQ(Read(b).bounds, (ShortRect{5000, 1200, 7000, 2000}));
    RecordCheckpointUndo(g_tool, kUndoStringGroupResize);
    EXPECT_EQ(RefreshUndoItem(), kUndoStringGroupResize);
    EXPECT_EQ(Read(a).flags2 & kSeg2RememberedSelection, 0) << "the marks are cleared";

    std::int16_t state = 6;  // the tool word before the checkpoint
    RunUndoHooks(&state);
    ASSERT_NE(Page(), 0u);
    EXPECT_EQ(Read(a).bounds, aBefore);
    EXPECT_EQ(Read(b).bounds, bBefore);
    EXPECT_NE(Read(header).flags & kSegSelected, 0) << "the group selected again";
    EXPECT_EQ(RefreshUndoItem(), 0) << "nothing more to undo";
}

// The element transform of a selection holding a turned group: the members stand upright
// about the group's centre and the group keeps no transform; the undo returns to the page as
// it was, the group turned.
TEST_F(CheckpointUndoTest, TheElementTransformOfATurnedGroupIsUndoneToTheCheckpoint)
{
    std::int32_t a = -1, b = -1;
    const std::int32_t header = Group(&a, &b);
    ASSERT_GE(header, 0);
    const ShortRect aBefore = Read(a).bounds, bBefore = Read(b).bounds;
    // The turning point is the middle of the two boxes together: (1000 + 4000) / 2 = 2500 and
    // (1000 + 2000) / 2 = 1500.
    ASSERT_EQ(RotateSelectedSegs(90000, ShortPoint(2500, 1500)), lc::kNoErr);
    SEGMENT g = Read(header);
    // The new record's reference is delivered in the segment's plain transformRef, while a group
    // keeps its own in group.transformRef. A copy receives it first, so the header's plain field
    // is left alone.
    SEGMENT carrier = g;
    carrier.transformRef = -1;
    SEGXFORM gx{};
    gx.rotation = 90000;
    gx.baseRect = g.bounds;
    gx.refPoint = ShortPoint(g.bounds.left, g.bounds.top);
    ASSERT_EQ(CreateSegXformRecord(GetCurrentSegXformContext(), &gx, &carrier), lc::kNoErr);
    {
        auto* s = reinterpret_cast<SEGMENT*>(FSLockElement(Page(), FSIndexOfId(Page(), header), 0));
        ASSERT_NE(s, nullptr);
        s->group.transformRef = carrier.transformRef;
        // The mark goes on the list's current block, so it is made before the element is released.
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(Page())), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(Page()), lc::kNoErr);
    }
    // Taken after the turn: this, not aBefore, is the state the undo must return to.
    const ShortRect aTurned = Read(a).bounds;

    // No checkpoint is taken by the test here; the call makes its own undo entry, as the menu
    // string checked below shows.
    ASSERT_EQ(ApplyElementTransform(g_tool), lc::kNoErr);
    const std::int32_t cleared = Read(header).group.transformRef;  // packed: copied out
    EXPECT_EQ(cleared, -1);
    for (const auto& [key, want] : {std::pair{a, aBefore}, std::pair{b, bBefore}}) {
        const ShortRect now = Read(key).bounds;
        // Turning there and back may round, so each edge is allowed to be 2 units off.
        EXPECT_NEAR(now.left, want.left, 2) << key;
        EXPECT_NEAR(now.top, want.top, 2) << key;
        EXPECT_NEAR(now.right, want.right, 2) << key;
        EXPECT_NEAR(now.bottom, want.bottom, 2) << key;
    }
    EXPECT_EQ(RefreshUndoItem(), kUndoStringElementTransform);
    std::int16_t state = g_tool;
    RunUndoHooks(&state);
    ASSERT_NE(Page(), 0u);
    EXPECT_EQ(Read(a).bounds, aTurned);
    EXPECT_EQ(Xform(a).rotation, 90000);
    const std::int32_t restored = Read(header).group.transformRef;
    const std::int32_t made = carrier.transformRef;
    EXPECT_EQ(restored, made);
    EXPECT_EQ(RefreshUndoItem(), 0);
}
