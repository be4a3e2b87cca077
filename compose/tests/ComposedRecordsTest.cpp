// The block and line lists of a composed story: passing count changes along the blocks,
// space records, the sweep of obsolete lines, and finding a block's text block object.
#include "compose/ComposedRecords.h"
#include "compose/ComposeState.h"
#include "compose/tests/ComposeFixture.h"
#include "store/PageObjectLists.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each test starts from a newly built story without blocks, so a block's index follows from the
// order in which the test adds them.
class ComposedRecordsTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(f.Build(2), lc::kNoErr); }

    // Blocks holding `chars` characters each (no lines), flags clear.
    void MakeBlocks(const std::vector<std::uint16_t>& chars)
    {
        // The record is read back before it is written, so that whatever else AddBlock put in it
        // stays.
        for (std::uint16_t n : chars) {
            const std::int32_t index = f.AddBlock(0, {0, 0, 7200, 7200});
            StoryBlockRecord r{};
            ASSERT_EQ(ReadBlockRecord(f.Story(), index, &r), lc::kNoErr);
            r.charCount = n;
            ASSERT_EQ(WriteBlockRecord(f.Story(), index, r), lc::kNoErr);
        }
    }
    std::vector<std::uint16_t> Counts() const
    {
        std::vector<std::uint16_t> out;
        for (const StoryBlockRecord& b : f.Blocks())
            out.push_back(b.charCount);
        return out;
    }

    ComposeFixture f;
};

TEST_F(ComposedRecordsTest, ShiftBlockCountsPassesWhatABlockCannotTake)
{
    struct Case {
        std::vector<std::uint16_t> before;
        std::int32_t difference;
        std::vector<std::uint16_t> after;
        std::vector<bool> flagged;
    };
    // Block 0 is the one whose count has already changed, so it stays 500 and unflagged. A
    // positive difference is taken from the blocks after it, a negative one is added to them. The
    // full block is flagged although its count cannot grow. In the last case 5 and 6 use up 11 of
    // the 1000, and the other 989 are dropped without an error.
    const Case cases[] = {
        // The first block took 100 more: the next two give them back, 60 and then 40.
        {{500, 60, 80}, 100, {500, 0, 40}, {false, true, true}},
        // The first block gave 10 back to a block already full: the rest goes on.
        {{500, 65535, 7}, -10, {500, 65535, 17}, {false, true, true}},
        // Nothing to pass: nothing is touched.
        {{500, 60, 80}, 0, {500, 60, 80}, {false, false, false}},
        // More than the following blocks hold: they all go to 0.
        {{500, 5, 6}, 1000, {500, 0, 0}, {false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difference);
        ComposeFixture g;
        ASSERT_EQ(g.Build(1), lc::kNoErr);
        for (std::uint16_t n : c.before) {
            const std::int32_t index = g.AddBlock(0, {0, 0, 7200, 7200});
            StoryBlockRecord r{};
            ASSERT_EQ(ReadBlockRecord(g.Story(), index, &r), lc::kNoErr);
            r.charCount = n;
            ASSERT_EQ(WriteBlockRecord(g.Story(), index, r), lc::kNoErr);
        }
        // Cleared just before the call, so that kStoryNeedsCompose below can only come from the
        // shift.
        g.Story()->flags = 0;
        ASSERT_EQ(ShiftBlockCounts(g.Story(), 1, c.difference, false), lc::kNoErr);
        const std::vector<StoryBlockRecord> blocks = g.Blocks();
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i].charCount, c.after[i]) << i;
            EXPECT_EQ((blocks[i].flags & kBlockRecompose) != 0, c.flagged[i]) << i;
        }
        EXPECT_EQ((g.Story()->flags & kStoryNeedsCompose) != 0, c.difference != 0);
    }
}

TEST_F(ComposedRecordsTest, ShiftBlockCountsOfLinesLeavesTheCharactersAlone)
{
    MakeBlocks({10, 20});
    StoryBlockRecord r{};
    ASSERT_EQ(ReadBlockRecord(f.Story(), 1, &r), lc::kNoErr);
    r.lineCount = 3;
    ASSERT_EQ(WriteBlockRecord(f.Story(), 1, r), lc::kNoErr);
    // The last argument picks the line counts. A difference of -2 hands two lines on to block 1,
    // so 3 becomes 5 while its 20 characters stay.
    ASSERT_EQ(ShiftBlockCounts(f.Story(), 1, -2, true), lc::kNoErr);
    const std::vector<StoryBlockRecord> blocks = f.Blocks();
    EXPECT_EQ(blocks[1].lineCount, 5);
    EXPECT_EQ(blocks[1].charCount, 20);
}

TEST_F(ComposedRecordsTest, BlockRecordsKeepTheirKeyAndRefuseOtherIndexes)
{
    MakeBlocks({1});
    StoryBlockRecord r{};
    ASSERT_EQ(ReadBlockRecord(f.Story(), 0, &r), lc::kNoErr);
    const std::int32_t key = r.key;
    EXPECT_NE(key, 0);
    // The write ignores the key in the record passed in: 12345 is dropped and the old key stays,
    // while usedDepth is stored as given.
    r.key = 12345;
    r.usedDepth = 77;
    ASSERT_EQ(WriteBlockRecord(f.Story(), 0, r), lc::kNoErr);
    ASSERT_EQ(ReadBlockRecord(f.Story(), 0, &r), lc::kNoErr);
    EXPECT_EQ(r.key, key);
    EXPECT_EQ(r.usedDepth, 77);
    // With one block, index 0 alone is valid; a write just past the end is refused rather than
    // appending.
    EXPECT_EQ(ReadBlockRecord(f.Story(), -1, &r), kErrCursorBadBlock);
    EXPECT_EQ(ReadBlockRecord(f.Story(), 1, &r), kErrCursorBadBlock);
    EXPECT_EQ(WriteBlockRecord(f.Story(), 1, r), kErrCursorBadBlock);
}

TEST_F(ComposedRecordsTest, SpaceRecordsHoldNoCharactersAndZeroHeightMakesNone)
{
    LineRecord r{};
    // 9 is a marker: a zero height has to return false and leave the record as it was, while a
    // record that is made gets its count reset to 0.
    r.charCount = 9;
    EXPECT_FALSE(MakeSpaceRecord(0, kEndFull, 0, 0, 100, kRecordBottomSpace, &r));
    EXPECT_EQ(r.charCount, 9);
    ASSERT_TRUE(MakeSpaceRecord(300, kEndFull, 2, 40, 5000, kRecordKeepSpace, &r));
    EXPECT_EQ(r.charCount, 0);
    EXPECT_EQ(LineRecordKind(r), kRecordKeepSpace);
    EXPECT_EQ(LineEndKind(r), kEndFull);
    EXPECT_EQ(LineAlignment(r), 2);
    EXPECT_EQ(r.height, 300);
    EXPECT_EQ(r.x, 40);
    EXPECT_EQ(r.intervalWidth, 5000);
}

TEST_F(ComposedRecordsTest, ReadingAnObsoleteLineSweepsTheEmptyOnesAfterIt)
{
    auto line = [](std::uint16_t chars, bool obsolete) {
        LineRecord r{};
        r.charCount = chars;
        r.flagsB = obsolete ? kLineBObsolete : 0;
        r.flagsA = kEndFull << kLineAEndShift;
        return r;
    };
    // The counter is shared and returned by reference; zeroed so that the six inserts below read
    // as exactly 6.
    ComposeInsertedLines() = 0;
    for (const LineRecord& r : {line(5, false), line(0, true), line(0, true), line(4, true),
                                line(0, true), line(6, false)})
        ASSERT_EQ(InsertLineRecord(f.Story(), -1, r), lc::kNoErr);
    EXPECT_EQ(ComposeInsertedLines(), 6);
    LineRecord r{};
    // Index 1 holds an empty obsolete line. It and the next one are removed, which brings the
    // obsolete line of 4 characters to index 1; having text, it is kept and returned with the bit
    // clear. The empty one behind it goes as well, leaving 5, 4 and 6, and the counter falls from
    // 6 to 3.
    ASSERT_EQ(ReadLineRecord(f.Story(), 1, &r), lc::kNoErr);
    EXPECT_EQ(r.charCount, 4);
    EXPECT_EQ(r.flagsB & kLineBObsolete, 0);
    const std::vector<LineRecord> lines = f.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].charCount, 6);
    EXPECT_EQ(ComposeInsertedLines(), 3);
    EXPECT_EQ(ReadLineRecord(f.Story(), 3, &r), kErrStoreNoElement);
}

TEST_F(ComposedRecordsTest, FindStoryTextBlockMatchesStoryAndKey)
{
    MakeBlocks({0, 0});
    const std::vector<StoryBlockRecord> blocks = f.Blocks();
    std::int32_t index = -1;
    SEGMENT seg{};
    ASSERT_EQ(FindStoryTextBlock(f.StoryId(), blocks[1].key, f.PageList(0), &index, &seg),
              lc::kNoErr);
    EXPECT_EQ(seg.text.blockEntryId, blocks[1].key);
    EXPECT_GE(index, 0);
    // index still holds the position found above, so the -1 afterwards shows that a failed search
    // resets it. The segment pointer may be null.
    EXPECT_EQ(FindStoryTextBlock(f.StoryId() + 1000, blocks[1].key, f.PageList(0), &index,
                                 nullptr),
              kErrStoreNoId);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(FindStoryTextBlock(f.StoryId(), blocks[1].key, f.PageList(1), &index, nullptr),
              kErrStoreNoId);
}

}  // namespace
