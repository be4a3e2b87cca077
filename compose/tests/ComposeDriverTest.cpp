// The composition driver over whole stories: threading text through blocks, overset text,
// stop positions, must-reach and limit blocks, incremental recomposition against composing
// from scratch, and placing text into a new block.
#include "compose/ComposeState.h"
#include "compose/tests/ComposeFixture.h"

#include "store/PageRecords.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>

namespace {

// Words of ordinary prose in paragraphs of 40-120 words.
std::string Prose(std::size_t length, unsigned seed)
{
    static const char* const kWords[] = {
        "the", "composition", "of", "text", "into", "lines", "and", "blocks", "is", "lazy",
        "a", "story", "flows", "through", "frames", "page", "after", "page", "while", "type",
        "keeps", "its", "measure", "quick", "brown", "fox", "jumps", "over", "lazy", "dogs"};
    // The engine is used directly with a fixed seed. The standard fixes its sequence, so a given
    // length and seed produce the same text on each run and platform.
    std::mt19937 rng(seed);
    std::string out;
    int words = 0;
    int paragraph = 40 + static_cast<int>(rng() % 80);
    while (out.size() < length) {
        out += kWords[rng() % std::size(kWords)];
        if (++words == paragraph) {
            out += '\r';
            words = 0;
            paragraph = 40 + static_cast<int>(rng() % 80);
        } else {
            out += ' ';
        }
    }
    // The loop may overshoot by part of a word, so the text is cut to the exact length that the
    // tests count on. The last character then becomes a return, ending the final paragraph. The
    // length must be at least 1, since back() needs a character.
    out.resize(length);
    out.back() = '\r';
    return out;
}

class ComposeDriverTest : public testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so tests can assume that the story
    // and its six pages exist.
    void SetUp() override { ASSERT_EQ(f.Build(6), lc::kNoErr); }

    ComposeFixture f;
};

TEST_F(ComposeDriverTest, StoryWithoutBlocksHasNoRecords)
{
    ASSERT_EQ(f.Append("Some text.\r"), lc::kNoErr);
    std::int32_t stop = 0;
    ASSERT_EQ(f.ComposeAll(0, &stop), lc::kNoErr);
    EXPECT_TRUE(f.Blocks().empty());
    EXPECT_TRUE(f.Lines().empty());
    // ComposeAll copies out a variable that it starts at -1, so this 0 comes from the pass itself:
    // no text was placed, and composition stopped at position 0.
    EXPECT_EQ(stop, 0);
}

TEST_F(ComposeDriverTest, ShortStoryFillsOneBlockAndEndsThere)
{
    ASSERT_EQ(f.Append("The first paragraph of a short story.\rA second one.\r"), lc::kNoErr);
    f.AddBlock(0, {1440, 1440, 10080, 14400});
    std::int32_t stop = 0;
    ASSERT_EQ(f.ComposeAll(0, &stop), lc::kNoErr);
    // A stop of -1 means the whole story was placed; overset text gives a character position
    // instead.
    EXPECT_EQ(stop, -1);
    EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
    const std::vector<StoryBlockRecord> blocks = f.Blocks();
    ASSERT_EQ(blocks.size(), 1u);
    // The two paragraph returns count as characters of the block.
    EXPECT_EQ(blocks[0].charCount, f.Text().size());
    EXPECT_GT(blocks[0].usedDepth, 0);
    const SEGMENT seg = f.BlockObject(0);
    // The unary plus hands the macro a plain value, as it takes its arguments by reference. This
    // option is 1 on the block that begins the story and 0 on one that continues it.
    EXPECT_EQ(+seg.text.option40, 1);
    EXPECT_EQ(+seg.text.option41, kThreadEndsHere);
    // The depth is kept twice, in the story's block record and in the object on the page, and a
    // pass has to update both.
    EXPECT_EQ(+seg.text.depth, +blocks[0].usedDepth);
}

TEST_F(ComposeDriverTest, FiftyThousandCharactersThreadThroughThreeBlocks)
{
    // The type must be small enough for all 50,000 characters to fit into the three blocks, or the
    // stop would be a position and the last block would be overset.
    ASSERT_EQ(f.Append(Prose(50000, 7), f.Type(60), ComposeFixture::Para()), lc::kNoErr);
    f.AddBlock(0, {720, 720, 10800, 22000});
    f.AddBlock(1, {720, 720, 10800, 22000});
    f.AddBlock(2, {720, 720, 10800, 32000});
    std::int32_t stop = 0;
    ASSERT_EQ(f.ComposeAll(0, &stop), lc::kNoErr);
    EXPECT_EQ(stop, -1) << f.Dump();
    ASSERT_TRUE(f.CheckInvariants()) << f.Dump();
    const std::vector<StoryBlockRecord> blocks = f.Blocks();
    ASSERT_EQ(blocks.size(), 3u);
    // The sum shows that no character is lost or counted twice where the text passes from one
    // block to the next.
    EXPECT_EQ(blocks[0].charCount + blocks[1].charCount + blocks[2].charCount, 50000);
    for (const StoryBlockRecord& b : blocks)
        EXPECT_GT(b.charCount, 0);
    EXPECT_EQ(+f.BlockObject(0).text.option41, kThreadContinues);
    EXPECT_EQ(+f.BlockObject(1).text.option41, kThreadContinues);
    EXPECT_EQ(+f.BlockObject(2).text.option41, kThreadEndsHere);
    EXPECT_EQ(+f.BlockObject(1).text.option40, 0);
}

}  // namespace

namespace {

// Composed lines, block counts and the text block states of a story, for comparing passes.
struct Composition {
    std::vector<LineRecord> lines;
    std::vector<std::uint16_t> chars;
    std::vector<std::uint16_t> counts;
    // The defaulted comparison goes through the vectors, so lines are compared with the
    // byte-by-byte LineRecord operator of the fixture.
    bool operator==(const Composition&) const = default;
};

// Takes a snapshot that can be held against another pass. Redraw marks are dropped because they
// depend on what a pass touched, which may differ between an incremental and a full pass with
// equal results.
Composition CompositionOf(const ComposeFixture& f)
{
    Composition c;
    c.lines = WithoutRedrawMarks(f.Lines());
    for (const StoryBlockRecord& b : f.Blocks()) {
        c.chars.push_back(b.charCount);
        c.counts.push_back(b.lineCount);
    }
    return c;
}

// Edits a long story at random 60 times. After each edit the incremental result is compared with a
// full composition of the same text, and that full composition is the starting point for the next
// edit.
TEST_F(ComposeDriverTest, RandomEditsRecomposeAsFromScratch)
{
    lc::ParaSpec para = ComposeFixture::Para();
    para.spaceAfter = 60;
    ASSERT_EQ(f.Append(Prose(50000, 11), f.Type(60), para), lc::kNoErr);
    f.AddBlock(0, {720, 720, 10800, 22000});
    f.AddBlock(1, {720, 720, 10800, 22000});
    f.AddBlock(2, {720, 720, 10800, 32000});
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    ASSERT_TRUE(f.CheckInvariants()) << f.Dump();
    std::mt19937 rng(3);
    for (int step = 0; step < 60; ++step) {
        SCOPED_TRACE(step);
        const auto length = static_cast<std::int32_t>(f.Text().size());
        // The remainder gives 0 to length - 2, so an edit always falls before the closing return.
        const std::int32_t at = static_cast<std::int32_t>(rng() % static_cast<unsigned>(length - 1));
        if (rng() % 2 == 0) {
            static const char* const kInserts[] = {"x", " ", "word ", "\r", "longer inserted words "};
            ASSERT_EQ(f.InsertText(at, kInserts[rng() % std::size(kInserts)]), lc::kNoErr);
        } else {
            // Deletes 1 to 30 characters but never the closing return. With 100 characters and a
            // position of 98, the limit is 100 - 1 - 98 = 1.
            const auto n = static_cast<std::int32_t>(
                std::min<unsigned>(1 + rng() % 30, static_cast<unsigned>(length - 1 - at)));
            ASSERT_EQ(f.DeleteText(at, n), lc::kNoErr);
        }
        ASSERT_EQ(f.Recompose(), lc::kNoErr);
        ASSERT_TRUE(f.CheckInvariants()) << f.Dump();
        // Has to be taken before ComposeAll, which throws away the records of the incremental
        // pass.
        const Composition incremental = CompositionOf(f);
        ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
        ASSERT_TRUE(incremental == CompositionOf(f)) << "after an edit at " << at;
    }
}

TEST_F(ComposeDriverTest, OneEditInTwentyPagesRewritesOnlyTheChangedRows)
{
    // The shared fixture has six pages, so this test builds one of its own with twenty.
    ComposeFixture g;
    ASSERT_EQ(g.Build(20), lc::kNoErr);
    ASSERT_EQ(g.Append(Prose(60000, 5), g.Type(100), ComposeFixture::Para()), lc::kNoErr);
    for (int page = 0; page < 20; ++page)
        g.AddBlock(page, {1440, 1440, 10800, 14400});
    ASSERT_EQ(g.ComposeAll(), lc::kNoErr);
    const std::int32_t lines = static_cast<std::int32_t>(g.Lines().size());
    // A word inserted in the middle of the story.
    const std::int32_t at = static_cast<std::int32_t>(g.Text().find(' ', 30000));
    // The position is that of a space, and the insertion brings its own leading space, so the text
    // reads "word inserted next" with single spaces.
    ASSERT_EQ(g.InsertText(at, " inserted"), lc::kNoErr);
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(g.Recompose(), lc::kNoErr);
    const double ms = std::chrono::duration<double, std::milli>(
                          std::chrono::steady_clock::now() - begin).count();
    ASSERT_TRUE(g.CheckInvariants()) << g.Dump();
    // The counters describe the latest pass, so they are read before the full composition below
    // replaces them.
    const ComposeCounters counters = LastComposeCounters();
    EXPECT_GT(counters.linesWritten, 0);
    // An incremental pass is expected to stop rewriting once its lines agree with the stored ones
    // again. Rewriting the rest of the story would go far beyond this bound.
    EXPECT_LT(counters.linesWritten, 12) << "of " << lines << " lines";
    EXPECT_LE(counters.blocksComposed, 2);
    // The time is recorded but not asserted, so a slow machine can't fail the test.
    RecordProperty("recompose_ms", std::to_string(ms));
    const Composition incremental = CompositionOf(g);
    ASSERT_EQ(g.ComposeAll(), lc::kNoErr);
    EXPECT_TRUE(incremental == CompositionOf(g));
}

TEST_F(ComposeDriverTest, OversetTextLeavesThreadStateFourAndItsPosition)
{
    ASSERT_EQ(f.Append(Prose(20000, 2)), lc::kNoErr);
    f.AddBlock(0, {1440, 1440, 10080, 14400});
    std::int32_t stop = -1;
    ASSERT_EQ(f.ComposeAll(0, &stop), lc::kNoErr);
    ASSERT_TRUE(f.CheckInvariants()) << f.Dump();
    const std::vector<StoryBlockRecord> blocks = f.Blocks();
    // The stop is the first character that found no room. With a single block that is the block's
    // own character count.
    EXPECT_EQ(stop, blocks[0].charCount);
    EXPECT_LT(stop, 20000);
    EXPECT_EQ(+f.BlockObject(0).text.option41, kThreadOverset);
}

TEST_F(ComposeDriverTest, StopPositionInBlockTwoOfFiveEndsThePassAfterIt)
{
    ASSERT_EQ(f.Append(Prose(30000, 4)), lc::kNoErr);
    for (int page = 0; page < 5; ++page)
        f.AddBlock(page, {1440, 1440, 10080, 7200});
    // The first composition only serves to learn how many characters each block takes, from which
    // the stop position is worked out.
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    const std::vector<StoryBlockRecord> before = f.Blocks();
    // Text must reach the last block, or the pass could end early for lack of text and not because
    // of the stop position.
    ASSERT_GT(before[4].charCount, 0);
    // Everything stale again; the stop position lies in the middle of block 2.
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    // A finished composition leaves no flag on filled blocks, so all five are flagged by hand.
    // Counts and lines stay as they were.
    for (std::int32_t b = 0; b < 5; ++b) {
        StoryBlockRecord r{};
        ASSERT_EQ(ReadBlockRecord(f.Story(), b, &r), lc::kNoErr);
        r.flags |= kBlockRecompose;
        ASSERT_EQ(WriteBlockRecord(f.Story(), b, r), lc::kNoErr);
    }
    // If the first three blocks held 1,000 characters each, this would be 2,500. The pass still
    // finishes block 2 and reports 3,000.
    const std::int32_t stopAt = before[0].charCount + before[1].charCount + before[2].charCount / 2;
    std::int32_t stop = -1;
    // The three numbers after the mode are the must-reach block, the limit block and the stop
    // position; -1 leaves one unset.
    ASSERT_EQ(ComposeStory(f.Story(), 0, -1, -1, stopAt, kReasonCompose, nullptr,
                           ComposeStart{.block = 0}, &stop, 0),
              lc::kNoErr);
    EXPECT_EQ(LastComposeCounters().blocksComposed, 3);
    EXPECT_EQ(stop, before[0].charCount + before[1].charCount + before[2].charCount);
    const std::vector<StoryBlockRecord> after = f.Blocks();
    EXPECT_EQ(after[2].flags & kBlockRecompose, 0);
    // The blocks after the stop keep their flag, so a later pass can still find them.
    EXPECT_NE(after[3].flags & kBlockRecompose, 0);
}

TEST_F(ComposeDriverTest, PassStopsAtValidBlocksPastMustReachAndAtTheLimit)
{
    ASSERT_EQ(f.Append(Prose(30000, 9)), lc::kNoErr);
    for (int page = 0; page < 5; ++page)
        f.AddBlock(page, {1440, 1440, 10080, 7200});
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    const Composition composed = CompositionOf(f);
    // Nothing is stale: a pass from block 1 with must-reach 0 composes nothing.
    std::int32_t stop = 0;
    // The pass starts at block 2, already past must-reach block 0. It may look at one block, but
    // finding nothing stale it must end without writing a line.
    ASSERT_EQ(ComposeStory(f.Story(), 0, 0, -1, -1, kReasonCompose, nullptr,
                           ComposeStart{.block = 2}, &stop, 0),
              lc::kNoErr);
    EXPECT_LE(LastComposeCounters().blocksComposed, 1);
    EXPECT_EQ(LastComposeCounters().linesWritten, 0);
    EXPECT_TRUE(composed == CompositionOf(f));
    // A limit of block 1 stops before block 2 even when it is flagged.
    StoryBlockRecord r{};
    ASSERT_EQ(ReadBlockRecord(f.Story(), 2, &r), lc::kNoErr);
    r.flags |= kBlockRecompose;
    ASSERT_EQ(WriteBlockRecord(f.Story(), 2, r), lc::kNoErr);
    // The limit is inclusive: starting at block 0 with a limit of 1 composes two blocks, and the
    // flag on block 2 survives.
    ASSERT_EQ(ComposeStory(f.Story(), 0, -1, 1, -1, kReasonCompose, nullptr,
                           ComposeStart{.block = 0}, &stop, 0),
              lc::kNoErr);
    EXPECT_EQ(LastComposeCounters().blocksComposed, 2);
    ASSERT_EQ(ReadBlockRecord(f.Story(), 2, &r), lc::kNoErr);
    EXPECT_NE(r.flags & kBlockRecompose, 0);
}

TEST_F(ComposeDriverTest, PlacingTextMakesABlockFirstAndSwapsSidesForVerticalText)
{
    ASSERT_EQ(f.Append("Placed text.\r"), lc::kNoErr);
    for (const bool vertical : {false, true}) {
        SCOPED_TRACE(vertical);
        // The setting belongs to the current publication and not to the story, so it is put back
        // after the loop.
        CurrentPubChange()->flow.verticalText = vertical;
        const ShortRect rect{1000, 2000, 5000, 9000};   // 4,000 wide, 7,000 high
        std::int32_t stop = 0;
        ASSERT_EQ(ComposeStory(f.Story(), kComposeStartExactly, -1, -1, -1, kReasonPlaceText,
                               &rect, ComposeStart{.block = 0}, &stop, 0),
                  lc::kNoErr);
        const std::vector<StoryBlockRecord> blocks = f.Blocks();
        ASSERT_FALSE(blocks.empty());
        // The rectangle measures 5000 - 1000 = 4000 by 9000 - 2000 = 7000. Vertical text runs its
        // lines along the height, so the record's width becomes 7000.
        EXPECT_EQ(blocks[0].width, vertical ? 7000 : 4000);
        EXPECT_EQ(blocks[0].height, vertical ? 4000 : 7000);
        const SEGMENT seg = f.BlockObject(0);
        EXPECT_EQ(seg.text.storyId, f.StoryId());
        // The object on the page keeps the rectangle's own left edge in both directions; the swap
        // concerns the record.
        EXPECT_EQ(seg.bounds.left, 1000);
    }
    CurrentPubChange()->flow.verticalText = false;
}

}  // namespace
