// Text left after a frame's block flowing on into the empty next frame of its thread, composed
// for real: the new text block is made, put into the frame and filled by the same pass.
#include "tools/Autoflow.h"

#include "compose/ComposeState.h"
#include "compose/ComposedRecords.h"
#include "compose/tests/ComposeFixture.h"
#include "store/FrameInternal.h"
#include "store/Threads.h"
#include "store/services/ToolsServices.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Words(std::size_t length)
{
    static const char* const kWords[] = {"text", "runs", "on", "from", "frame", "to", "frame"};
    std::string out;
    for (std::size_t i = 0; out.size() < length; ++i) {
        out += kWords[i % std::size(kWords)];
        out += i % 40 == 39 ? '\r' : ' ';
    }
    out.resize(length);
    out.back() = '\r';
    return out;
}

const ShortRect kFirstFrame{1440, 1440, 10080, 4320};
const ShortRect kSecondFrame{1440, 5760, 10080, 14400};

class FlowIntoFrameTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(f.Build(2), lc::kNoErr);
        ToolsServices tools = servicetest::QuietTools();
        SetAutoflowEntries(&tools);
        ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
    }

    HSTORELIST Page(int page = 0) { return f.PageList(page); }
    HSTORELIST Contents() { return f.Fonts().Pub().FrameContents(); }

    SEGMENT Read(HSTORELIST list, std::int32_t key)
    {
        SEGMENT seg{};
        EXPECT_EQ(FSReadBytes(list, FSIndexOfId(list, key), 1, &seg), lc::kNoErr);
        return seg;
    }
    SEGMENT* Lock(HSTORELIST list, std::int32_t key)
    {
        return reinterpret_cast<SEGMENT*>(FSLockElement(list, FSIndexOfId(list, key), 0));
    }
    void Release(HSTORELIST list)
    {
        ASSERT_EQ(MarkListDirty(list), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(list), lc::kNoErr);
    }

    std::int32_t EmptyFrame(const ShortRect& bounds, int page = 0)
    {
        return f.AddEmptyFrame(page, bounds);
    }
    // Block 0 (on page 0) put into a new frame at its bounds; the frame's key.
    std::int32_t FrameBlockZero() { return f.FrameBlock(0, kFirstFrame); }
    void Link(std::int32_t from, std::int32_t to) { f.LinkFrames(from, to); }

    ComposeFixture f;
};

// The text the first frame cannot hold goes on in the second: a second block whose text block
// is the second frame's content, filled by the same pass, and the thread states say so.
TEST_F(FlowIntoFrameTest, TheTextLeftGoesOnInTheNextFrame)
{
    ASSERT_EQ(f.Append(Words(1000)), lc::kNoErr);
    f.AddBlock(0, kFirstFrame);
    const std::int32_t first = FrameBlockZero();
    const std::int32_t second = EmptyFrame(kSecondFrame);
    Link(first, second);

    std::int32_t stop = 0;
    ASSERT_EQ(f.ComposeAll(0, &stop), lc::kNoErr) << f.Dump();
    EXPECT_EQ(stop, -1) << "all text is placed";
    const std::vector<StoryBlockRecord> blocks = f.Blocks();
    ASSERT_EQ(blocks.size(), 2u) << f.Dump();
    EXPECT_GT(blocks[0].charCount, 0);
    EXPECT_GT(blocks[1].charCount, 0);
    EXPECT_EQ(blocks[0].charCount + blocks[1].charCount, 1000);
    EXPECT_TRUE(f.CheckInvariants()) << f.Dump();

    // The second frame holds the new block's text content; its counterpart is the block.
    const SEGMENT frame = Read(Page(), second);
    ASSERT_NE(+frame.contentKey, -1);
    const SEGMENT content = Read(Contents(), frame.contentKey);
    EXPECT_EQ(+content.frameKey, second);
    const SEGMENT block = f.BlockObject(1);
    EXPECT_NE(block.flags & kSegCounterpart, 0);
    EXPECT_EQ(+block.text.counterpartKey, +frame.contentKey);
    EXPECT_EQ(+block.text.blockEntryId, +blocks[1].key);
    // The block lies inside the frame, and its record has the block's size.
    EXPECT_GE(block.bounds.left, kSecondFrame.left);
    EXPECT_GE(block.bounds.top, kSecondFrame.top);
    EXPECT_LE(block.bounds.right, kSecondFrame.right);
    EXPECT_EQ(+blocks[1].width, block.bounds.right - block.bounds.left);
    EXPECT_EQ(+f.BlockObject(0).text.option41, kThreadContinues);
    EXPECT_EQ(+f.BlockObject(1).text.option41, kThreadEndsHere);
}

// A next frame of another page takes nothing during the pass: the first block is overset,
// and nothing was made.
TEST_F(FlowIntoFrameTest, ANextFrameOfAnotherPageLeavesTheTextOverset)
{
    ASSERT_EQ(f.Append(Words(1500)), lc::kNoErr);
    f.AddBlock(0, kFirstFrame);
    const std::int32_t first = FrameBlockZero();
    const std::int32_t other = EmptyFrame(kSecondFrame, 1);
    SEGREF next = kClearedSegRef;
    ASSERT_EQ(FindSegByKey(other, &next), 0);
    Lock(Page(), first)->box.nextLink = next;
    Release(Page());

    const std::uint32_t objects = FSGetListElementCount(Page());
    std::int32_t stop = 0;
    ASSERT_EQ(f.ComposeAll(0, &stop), lc::kNoErr) << f.Dump();
    EXPECT_GT(stop, 0);
    EXPECT_EQ(f.Blocks().size(), 1u);
    EXPECT_EQ(FSGetListElementCount(Page()), objects);
    EXPECT_EQ(+Read(Page(1), other).contentKey, -1);
    EXPECT_EQ(+f.BlockObject(0).text.option41, kThreadOverset);
}

// A frame that leads to no empty frame is refused with nothing made.
TEST_F(FlowIntoFrameTest, AFrameWithoutAnEmptyNextFrameIsRefused)
{
    ASSERT_EQ(f.Append(Words(300)), lc::kNoErr);
    f.AddBlock(0, kFirstFrame);
    const std::int32_t first = FrameBlockZero();
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    ComposeState state{};
    state.storage = f.Story();
    state.blockIndex = 0;
    const SEGMENT frame = Read(Page(), first);
    EXPECT_EQ(FlowIntoNextFrame(&state, &frame, 0), lc::kErrRefused);
    EXPECT_EQ(FlowIntoNextFrame(nullptr, &frame, 0), lc::kErrRefused);
    EXPECT_EQ(f.Blocks().size(), 1u);
}

}  // namespace
