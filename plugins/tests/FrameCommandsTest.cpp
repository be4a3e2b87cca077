// The frame command handlers over the store's frame operations, on a page of boxes, ellipses
// and frames: their checks (refused arguments named by their 1-based position), what they
// leave on a refusal, and the replies of the frame queries.
#include "plugins/handlers/FrameCommands.h"

#include "plugins/commands/CmdTable.h"
#include "plugins/commands/HandlerFrame.h"

#include "platform/plugmgr/ParamBlock.h"
#include "platform/plugmgr/XvtMgr.h"
#include "store/tests/FrameTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

namespace {

using frametest::FrameTest;

void Pick(SEGMENT& s)
{
    s.flags |= kSegSelected | kSegHandlesShown;
}

struct Arg {
    std::int16_t type;
    std::int32_t value;
};

class FrameCommands : public FrameTest {
protected:
    // Runs `handler` with the arguments; the reply block's text in *reply.
    lc::ErrCode Run(CmdHandler handler, std::initializer_list<Arg> args, std::string* reply = nullptr)
    {
        XLCData params;
        XLCData answers;
        for (const Arg& a : args) {
            if (a.type == kXLong) {
                EXPECT_EQ(params.PutNextParm(kXLong, &a.value, 0), lc::kNoErr);
            } else {
                const auto v = static_cast<std::int16_t>(a.value);
                EXPECT_EQ(params.PutNextParm(kXShort, &v, 0), lc::kNoErr);
            }
        }
        CMDCONTEXT c{};
        c.params = &params;
        c.reply = &answers;
        LCXvtMgr_clearErr();
        const lc::ErrCode err = handler(&c);
        if (reply)
            *reply = answers.Describe();
        return err;
    }
    static Arg S(std::int32_t v) { return {kXShort, v}; }
    static Arg L(std::int32_t v) { return {kXLong, v}; }
};

TEST_F(FrameCommands, OptionsAreCheckedByTheirPositionAndReadBack)
{
    const std::int32_t box = EmptyFrame(kSegKindBox, MakeRect(0, 0, 2000, 1000), Pick);
    std::string reply;
    ASSERT_EQ(Run(&CmdSetFrameOptions, {S(1), S(2), S(0), S(1)}), lc::kNoErr);
    ASSERT_EQ(Run(&QueryFrameOptions, {}, &reply), lc::kNoErr);
    EXPECT_EQ(reply, "1,2,0,1");

    // Each refused value names its own argument, counted from 1; nothing changes.
    struct Case {
        std::int16_t v[4];
        std::int16_t argument;
    };
    const Case refused[] = {
        {{3, -2, -2, -2}, 1}, {{-2, -1, -2, -2}, 2}, {{-2, -2, 3, -2}, 3}, {{-2, -2, -2, 2}, 4}};
    for (const Case& c : refused) {
        EXPECT_EQ(Run(&CmdSetFrameOptions, {S(c.v[0]), S(c.v[1]), S(c.v[2]), S(c.v[3])}),
                  kErrOutOfRange);
        EXPECT_EQ(LCXvtMgr_lastErrArgument(), c.argument);
    }
    // All four left as they are: nothing applied, and still success.
    EXPECT_EQ(Run(&CmdSetFrameOptions, {S(-2), S(-2), S(-2), S(-2)}), lc::kNoErr);
    ASSERT_EQ(Run(&QueryFrameOptions, {}, &reply), lc::kNoErr);
    EXPECT_EQ(reply, "1,2,0,1");
    const SEGMENT frame = Read(Page(), box);
    EXPECT_EQ(frame.box.vAlign, 1);
    EXPECT_EQ(frame.box.hAlign, 2);
}

TEST_F(FrameCommands, InsetsOfBoxesTakeAllSidesAndOfEllipsesOnlyTheTop)
{
    const std::int32_t box = EmptyFrame(kSegKindBox, MakeRect(0, 0, 2000, 1000), Pick);
    std::string reply;
    ASSERT_EQ(Run(&CmdSetFrameInsets, {L(10), L(20), L(30), L(40)}), lc::kNoErr);
    ASSERT_EQ(Run(&QueryFrameInsets, {}, &reply), lc::kNoErr);
    EXPECT_EQ(reply, "10,20,30,40");
    // An inset beyond the frame's height is argument 3, beyond its width argument 4.
    EXPECT_EQ(Run(&CmdSetFrameInsets, {L(-2), L(-2), L(1001), L(-2)}), kErrOutOfRange);
    EXPECT_EQ(LCXvtMgr_lastErrArgument(), 3);
    EXPECT_EQ(Run(&CmdSetFrameInsets, {L(-2), L(-2), L(-2), L(2001)}), kErrOutOfRange);
    EXPECT_EQ(LCXvtMgr_lastErrArgument(), 4);
    ASSERT_EQ(Run(&QueryFrameInsets, {}, &reply), lc::kNoErr);
    EXPECT_EQ(reply, "10,20,30,40");

    Change(Page(), box, [](SEGMENT& s) { s.flags &= static_cast<std::uint16_t>(~kSegSelected); });
    const std::int32_t ellipse = EmptyFrame(kSegKindEllipse, MakeRect(0, 0, 2000, 1000), Pick);
    ASSERT_EQ(Run(&CmdSetFrameInsets, {L(50), L(60), L(70), L(80)}), lc::kNoErr);
    const SEGMENT e = Read(Page(), ellipse);
    EXPECT_EQ(e.box.insets[1], 50);
    EXPECT_NE(e.box.insets[0], 60);
    ASSERT_EQ(Run(&QueryFrameInsets, {}, &reply), lc::kNoErr);
    EXPECT_EQ(reply, "50,0,0,0");
}

TEST_F(FrameCommands, PlacingAnUnknownKeyLeavesTheSelection)
{
    const std::int32_t frame = EmptyFrame(kSegKindBox, MakeRect(0, 0, 2000, 1000), Pick);
    const std::int32_t ellipse = Append(Page(), kSegKindEllipse, MakeRect(100, 100, 300, 300));
    EXPECT_EQ(Run(&CmdPlaceInFrame, {L(ellipse + 1000)}), kErrNoSuchKey);
    EXPECT_NE(Read(Page(), frame).flags & kSegSelected, 0);
    EXPECT_EQ(Read(Page(), ellipse).flags & kSegSelected, 0);
}

TEST_F(FrameCommands, SelectionQueriesAnswerWhatIsSelected)
{
    std::string reply;
    ASSERT_EQ(Run(&QuerySelectionIsFrame, {}, &reply), lc::kNoErr);
    EXPECT_EQ(reply, "0");   // nothing selected
    EXPECT_EQ(Run(&QueryFrameContentKind, {}, &reply), kErrNoSuchObject);
    EXPECT_EQ(reply, "-1");

    const std::int32_t box = Append(Page(), kSegKindBox, MakeRect(0, 0, 500, 500), Pick);
    ASSERT_EQ(Run(&QuerySelectionIsFrame, {}, &reply), lc::kNoErr);
    EXPECT_EQ(reply, "0");   // a box, not a frame
    ASSERT_EQ(Run(&CmdMakeFrames, {}), lc::kNoErr);
    EXPECT_NE(Read(Page(), box).frameFlags & kFrameIsFrame, 0);
    ASSERT_EQ(Run(&QuerySelectionIsFrame, {}, &reply), lc::kNoErr);
    EXPECT_EQ(reply, "1");
    ASSERT_EQ(Run(&QueryFrameContentKind, {}, &reply), lc::kNoErr);
    EXPECT_EQ(reply, "0");   // empty

    Append(Page(), kSegKindBox, MakeRect(600, 0, 900, 500), Pick);
    EXPECT_EQ(Run(&QuerySelectionIsFrame, {}), kErrNoSuchObject);
    EXPECT_EQ(Run(&CmdMakeFrames, {}), kErrNoSuchObject);   // a frame and a plain box
}

TEST_F(FrameCommands, ThreadingRefusesAnUnknownKeyByItsPosition)
{
    const std::int32_t a = EmptyFrame(kSegKindBox, MakeRect(0, 0, 500, 500));
    EXPECT_EQ(Run(&CmdThreadFrames, {S(2), L(a), L(a + 1000)}), kErrNoSuchKey);
    EXPECT_EQ(LCXvtMgr_lastErrArgument(), 3);
    EXPECT_EQ(Run(&CmdThreadFrames, {S(0)}), lc::kNoErr);
    EXPECT_EQ(Run(&CmdUnthreadFrames, {}), kErrNoSuchObject);
}

}  // namespace
