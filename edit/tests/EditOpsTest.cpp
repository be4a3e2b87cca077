// The clipboard's operation machine: which operation each state allows, which refusals show
// an alert, where each finished operation leaves the state, and how the slots take turns.
#include "edit/clipboard/EditOps.h"

#include "store/services/ShellServices.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Drives the operation state machine and the clipboard slots through their free functions, and
// compares states, alerts and slot pointers with expected values. CheckEditOp answers whether an
// operation may run in the present state, and FinishEditOp then moves the state on or reports a
// failure. The machine's state lives outside the fixture, so it is reset before and after each
// test. The registered alert callback appends its message and reason to the one vector returned
// here, which lets the tests read alerts as data.
std::vector<std::pair<std::int16_t, std::int16_t>>& Alerts()
{
    // The vector is a function static because the alert callback captures nothing and must still
    // reach it. It outlives a single test, so SetUp has to clear it.
    static std::vector<std::pair<std::int16_t, std::int16_t>> alerts;
    return alerts;
}

class EditOpsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetEditOps();
        Alerts().clear();
        ShellServices shell = servicetest::QuietShell();
        shell.errorAlertWithReason = [](std::int16_t message, std::int16_t reason) {
            Alerts().push_back({message, reason});
        };
        ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
    }
    void TearDown() override
    {
        ResetEditOps();
        UnregisterAllServices();
    }
};

TEST_F(EditOpsTest, EachStateAllowsAndRefusesAsItsRowSays)
{
    // state, op, allowed, alert when refused, state after a successful finish
    struct Case {
        std::int16_t state;
        std::int16_t op;
        bool allowed;
        bool alert;
        std::int16_t after;
    };
    // Row {2, kEditOpRenderAll, true, false, 3} reads: state 2 allows the operation, the check
    // leaves 2 in place, and the successful finish moves it to 3. The last column is compared for
    // allowed rows; a refused row repeats its own state there.
    const Case cases[] = {
        {0, kEditOpStartup, true, false, 1},    {0, kEditOpPaste, false, false, 0},
        {0, kEditOpCopy, false, false, 0},      {1, kEditOpStartup, false, true, 1},
        {1, kEditOpPaste, true, false, 1},      {1, kEditOpCopy, true, false, 2},
        {1, kEditOpLost, false, false, 1},      {1, kEditOpShutdown, true, false, 0},
        {2, kEditOpPaste, true, false, 2},      {2, kEditOpCopy, true, false, 2},
        {2, kEditOpLost, true, false, 1},       {2, kEditOpRenderOne, true, false, 2},
        {2, kEditOpRenderAll, true, false, 3},  {3, kEditOpPaste, false, true, 3},
        {3, kEditOpCopy, false, true, 3},       {3, kEditOpRenderOne, false, false, 3},
        {3, kEditOpShutdown, true, false, 0},   {2, 8700, false, false, 2},
        {2, 8708, false, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " op " << c.op);
        SetEditOpState(c.state);
        Alerts().clear();
        const lc::ErrCode err = CheckEditOp(c.op);
        EXPECT_EQ(err, c.allowed ? lc::kNoErr : kErrEditOpRefused);
        // Asking must not move the state, whether the answer is yes or no; the move belongs to
        // FinishEditOp.
        EXPECT_EQ(GetEditOpState(), c.state);
        if (c.alert) {
            // This is an ASSERT so that element 0 is not read from an empty vector when the alert
            // did not come.
            ASSERT_EQ(Alerts().size(), 1u);
            EXPECT_EQ(Alerts()[0], std::make_pair(c.op, kErrEditOpRefused));
        } else {
            EXPECT_TRUE(Alerts().empty());
        }
        if (c.allowed) {
            FinishEditOp(c.op, lc::kNoErr);
            EXPECT_EQ(GetEditOpState(), c.after);
        }
    }
}

TEST_F(EditOpsTest, AFailedOperationShowsItsCodeAndKeepsTheState)
{
    SetEditOpState(kEditStateReady);
    ASSERT_EQ(CheckEditOp(kEditOpCopy), lc::kNoErr);
    // A finish with a code other than kNoErr takes the other path: the pair (operation, 6024) goes
    // to the alert, and the state stays where the check found it.
    FinishEditOp(kEditOpCopy, 6024);
    EXPECT_EQ(GetEditOpState(), kEditStateReady);
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0], std::make_pair(kEditOpCopy, lc::ErrCode{6024}));
}

TEST_F(EditOpsTest, CopiesTakeTurnsBetweenSlotsOneAndZero)
{
    // After the reset the index stands at slot 0, so the first request gives slot 1. The words 3
    // and 1 are set beforehand to show that taking a slot clears both format words.
    SetOfferedClipboardFormats(3);
    SetRenderedClipboardFormats(1);
    EXPECT_EQ(GetClipboardSlot(), ClipboardSlotAt(1));
    EXPECT_EQ(OfferedClipboardFormats(), 0u);
    EXPECT_EQ(RenderedClipboardFormats(), 0u);
    EXPECT_EQ(GetClipboardSlot(), ClipboardSlotAt(0));
    // A copy that copied nothing asks again and is back where it was.
    EXPECT_EQ(GetClipboardSlot(), ClipboardSlotAt(1));
    EXPECT_EQ(GetClipboardSlot(), ClipboardSlotAt(0));
    EXPECT_EQ(CurrentClipboardSlot(), ClipboardSlotAt(0));
    // Indexes past either end, here 3 and -1, give a null pointer, not a neighbouring slot.
    EXPECT_EQ(ClipboardSlotAt(3), nullptr);
    EXPECT_EQ(ClipboardSlotAt(-1), nullptr);
}

TEST_F(EditOpsTest, TheDragSlotIsEmptiedAndTheSavedWordsComeBack)
{
    EXPECT_EQ(GetClipboardSlot(), ClipboardSlotAt(1));
    // The values 5 and 4 differ so that a restore which swapped the two words would show. Saving
    // moves to the drag slot and clears the offered word; restoring brings back index 1 together
    // with both values.
    SetOfferedClipboardFormats(5);
    SetRenderedClipboardFormats(4);
    SavedClipboardSlot saved;
    PUBCONTEXT* drag = SaveClipboardSlot(&saved);
    EXPECT_EQ(drag, ClipboardSlotAt(kDragSlot));
    EXPECT_EQ(ClipboardSlotIndex(), kDragSlot);
    EXPECT_EQ(OfferedClipboardFormats(), 0u);
    // Slot 2 stays slot 2 when asked for the next slot.
    EXPECT_EQ(GetClipboardSlot(), drag);
    // Content flags without a store: the slot is emptied by clearing them.
    drag->flags = kSlotHasObjects | kSlotHasGroup | 0x0100;
    // Restoring clears the two content flags in the drag slot and leaves the unrelated bit 0x0100
    // as it was.
    EXPECT_EQ(RestoreClipboardSlot(saved), lc::kNoErr);
    EXPECT_EQ(drag->flags, 0x0100);
    EXPECT_EQ(ClipboardSlotIndex(), 1);
    EXPECT_EQ(OfferedClipboardFormats(), 5u);
    EXPECT_EQ(RenderedClipboardFormats(), 4u);
}

}  // namespace
