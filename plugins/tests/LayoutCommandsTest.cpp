// The layout commands' own rules, in the process: the reference-point maths, the crop clamp,
// the number prefix, and the clipboard commands' answers with the copy and the delete probed.
#include "plugins/handlers/EditCommands.h"
#include "plugins/handlers/GeometryCommands.h"
#include "plugins/handlers/SetupCommands.h"

#include "plugins/commands/HandlerFrame.h"
#include "tools/ToolState.h"
#include "tools/ToolTransformCodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Calls the geometry helpers, the prefix copier and the clipboard handlers directly, mostly
// through tables of inputs and expected answers. The clipboard tests replace the real copy, delete
// and offset routines with probes that count calls and return chosen codes, so the order of the
// steps inside a handler can be seen without a real selection. Those probes and the tool state are
// shared by the whole process, so the fixture sets them before each test and puts them back after
// it.
TEST(LayoutGeometry, PluginCodesMapToTheToolsHandles)
{
    // The index is the plug-in's code and the entry is the tool's handle. Code 5 gives 0, so 0 is
    // a real handle and a code outside 0 to 8 has to be answered with -1.
    const std::int16_t expected[9] = {16, 38, 20, 2, 34, 0, 32, 4, 36};
    for (std::int16_t code = 0; code < 9; ++code)
        EXPECT_EQ(MapRefPointCode(code), expected[code]) << code;
    EXPECT_EQ(MapRefPointCode(-1), -1);
    EXPECT_EQ(MapRefPointCode(9), -1);
}

TEST(LayoutGeometry, ScaleDeltasMoveTheHandleByTheScaledExtent)
{
    const ShortRect box(0, 0, 1440, 720);
    struct Case {
        std::int16_t code;
        std::int32_t fx, fy;
        std::int32_t dx, dy;
    };
    // Factors are in thousandths, and the move is the extent times (factor - 1000) / 1000. With a
    // width of 1440, 2000 gives 1440 and 500 gives -720; 1001 gives 1.44, which becomes 1. Handles
    // on the left or top turn the sign round.
    const Case cases[] = {
        {kHandleBottomRight, 1000, 1000, 0, 0},
        {kHandleBottomRight, 2000, 1000, 1440, 0},
        {kHandleTopLeft, 2000, 2000, -1440, -720},      // the left and top edges move out
        {kHandleTop, 2000, 2000, 0, -720},              // a side handle moves on its own axis
        {kHandleRight, 500, 3000, -720, 0},            // half as wide: the edge comes in
        {kHandleCentre, 1500, 1500, 720, 360},
        {kHandleBottomRight, 1001, 1000, 1, 0},         // 1.44 rounds down, 0.5 rounds up
    };
    for (const Case& c : cases) {
        // 99 is an answer no case expects, so a result of 0 must have been written by the call.
        std::int32_t dx = 99, dy = 99;
        ASSERT_TRUE(ScaleDeltas(c.code, box, c.fx, c.fy, &dx, &dy)) << c.code;
        EXPECT_EQ(dx, c.dx) << c.code << " " << c.fx;
        EXPECT_EQ(dy, c.dy) << c.code << " " << c.fy;
    }
    std::int32_t dx = 0, dy = 0;
    EXPECT_FALSE(ScaleDeltas(7, box, 2000, 2000, &dx, &dy));
}

TEST(LayoutGeometry, PointDeltasHaveNoRuleForTheCentre)
{
    const ShortRect box(100, 200, 300, 400);
    std::int32_t dx = 0, dy = 0;
    // The handle sits at (300, 400), so reaching (350, 380) takes 50 and -20. The left handle
    // below moves only across: 50 - 100 is -50, and the 999 is ignored.
    ASSERT_TRUE(PointDeltas(kHandleBottomRight, box, 350, 380, &dx, &dy));
    EXPECT_EQ(dx, 50);
    EXPECT_EQ(dy, -20);
    ASSERT_TRUE(PointDeltas(kHandleLeft, box, 50, 999, &dx, &dy));
    EXPECT_EQ(dx, -50);
    EXPECT_EQ(dy, 0);
    EXPECT_FALSE(PointDeltas(kHandleCentre, box, 0, 0, &dx, &dy));
}

// A far edge is clamped as asked, not after losing its high bits (70000 would wrap to 4464,
// inside the item).
TEST(LayoutGeometry, CropRectanglesClampBeforeNarrowing)
{
    const ShortRect full(0, 0, 8000, 6000);
    struct Case {
        std::int32_t l, t, r, b;
        ShortRect want;
    };
    // In the last row the right edge, 100, lies before the left, 500, and is raised to 500, which
    // leaves an empty rectangle. When all four values are too large the result is empty as well,
    // at the far corner.
    const Case cases[] = {
        {100, 100, 7000, 5000, ShortRect(100, 100, 7000, 5000)},
        {-70000, -5, 70000, 70000, ShortRect(0, 0, 8000, 6000)},
        {70000, 70000, 70000, 70000, ShortRect(8000, 6000, 8000, 6000)},
        {500, 500, 100, 100, ShortRect(500, 500, 500, 500)},   // never inside out
    };
    for (const Case& c : cases) {
        const ShortRect got = ClampCropRect(c.l, c.t, c.r, c.b, full);
        EXPECT_EQ(got.left, c.want.left) << c.l;
        EXPECT_EQ(got.top, c.want.top) << c.t;
        EXPECT_EQ(got.right, c.want.right) << c.r;
        EXPECT_EQ(got.bottom, c.want.bottom) << c.b;
    }
}

TEST(LayoutSetup, TheNumberPrefixKeepsItsTerminator)
{
    struct Case {
        const char* text;
        std::string kept;
    };
    const Case cases[] = {
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNO"},   // 20 characters: 15 and the zero
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNO"},       // exactly the field
        {"A-", "A-"},
        {"", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        char field[16];
        // Filled with x so that the zeros checked below must come from the copy. The whole rest of
        // the field is cleared, not just one byte: for "A-" that is bytes 2 to 15.
        std::memset(field, 'x', sizeof field);
        CopyNumberPrefix(c.text, field, sizeof field);
        EXPECT_EQ(field[15], 0) << c.kept;
        EXPECT_EQ(std::string(field), c.kept);
        for (std::size_t i = c.kept.size(); i < sizeof field; ++i)
            EXPECT_EQ(field[i], 0) << c.kept << " at " << i;
    }
}

// The clipboard commands with the copy and the delete probed.
class EditCommandTest : public ::testing::Test {
protected:
    // Static because the probes are lambdas without captures and cannot reach members of the
    // fixture object. Static values outlive a test, so SetUp resets each of them.
    static inline lc::ErrCode copyAnswer = lc::kNoErr;
    static inline lc::ErrCode deleteAnswer = lc::kNoErr;
    static inline int copies = 0;
    static inline int deletes = 0;
    static inline std::int32_t offsets[2] = {0, 0};

    void SetUp() override
    {
        copyAnswer = deleteAnswer = lc::kNoErr;
        copies = deletes = 0;
        offsets[0] = offsets[1] = 0;
        m_state = CurrentToolState();
        // The clipboard commands refuse to run in the state kToolNoPub, so the tests start in one
        // that lets them reach the probes.
        CurrentToolState() = kToolPointerSelection;
        EditCommandHooks& h = EditCommandHooksNow();
        h.copySelection = [] {
            ++copies;
            return copyAnswer;
        };
        h.deleteSelection = [](std::int16_t*) {
            ++deletes;
            return deleteAnswer;
        };
        h.setPasteOffsets = [](std::int32_t x, std::int32_t y) {
            offsets[0] = x;
            offsets[1] = y;
        };
    }
    void TearDown() override
    {
        ResetEditCommandHooks();
        CurrentToolState() = m_state;
    }

    std::int16_t m_state = 0;
};

TEST_F(EditCommandTest, ACutDeletesOnlyAfterAGoodCopyAndAnswersWhatFailed)
{
    struct Case {
        lc::ErrCode copy, remove;
        lc::ErrCode answer;
        int deletes;
    };
    const Case cases[] = {
        {lc::kNoErr, lc::kNoErr, lc::kNoErr, 1},
        {6023, lc::kNoErr, 6023, 0},          // the copy refused: the selection stays
        {lc::kNoErr, 7212, 7212, 1},          // the delete's own failure is answered
    };
    for (const Case& c : cases) {
        copyAnswer = c.copy;
        deleteAnswer = c.remove;
        // Reset for each row, since the count would otherwise add up over the table and hide
        // whether this cut deleted anything.
        deletes = 0;
        CMDCONTEXT cmd{};
        EXPECT_EQ(CmdCut(&cmd), c.answer) << c.copy << " " << c.remove;
        EXPECT_EQ(deletes, c.deletes) << c.copy << " " << c.remove;
    }
}

TEST_F(EditCommandTest, CopyAndClearAnswerTheirRoutinesCodes)
{
    CMDCONTEXT cmd{};
    copyAnswer = 6023;
    EXPECT_EQ(CmdCopy(&cmd), 6023);
    deleteAnswer = 7212;
    EXPECT_EQ(CmdClear(&cmd), 7212);
    EXPECT_EQ(deletes, 1);
    // Without a publication nothing is copied or cut.
    CurrentToolState() = kToolNoPub;
    // The first copy of this test was counted, so the counter goes back to 0. It must stay there,
    // because the refusal has to come before the copy routine is called.
    copies = 0;
    EXPECT_EQ(CmdCopy(&cmd), kErrNotAvailable);
    EXPECT_EQ(CmdCut(&cmd), kErrNotAvailable);
    EXPECT_EQ(copies, 0);
}

TEST_F(EditCommandTest, PasteOffsetsStayWithinTheirRange)
{
    struct Case {
        std::int32_t x, y;
        lc::ErrCode answer;
    };
    const Case cases[] = {
        {65535, -65535, lc::kNoErr},
        {65536, 0, kErrBadValue},
        {0, -65536, kErrBadValue},
    };
    for (const Case& c : cases) {
        // 7 marks offsets that were not touched. A pair is taken or refused as a whole: with 65536
        // and 0 the second value is in range, yet both must still read 7.
        offsets[0] = offsets[1] = 7;
        XLCData params;
        ASSERT_EQ(params.PutNextParm(kXLong, &c.x, 0), lc::kNoErr);
        ASSERT_EQ(params.PutNextParm(kXLong, &c.y, 0), lc::kNoErr);
        CMDCONTEXT cmd{{}, &params, nullptr};
        EXPECT_EQ(CmdSetPasteOffsets(&cmd), c.answer) << c.x << " " << c.y;
        EXPECT_EQ(offsets[0], c.answer == lc::kNoErr ? c.x : 7) << c.x;
        EXPECT_EQ(offsets[1], c.answer == lc::kNoErr ? c.y : 7) << c.y;
    }
}

}  // namespace
