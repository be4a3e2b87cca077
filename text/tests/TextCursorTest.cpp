/*
 * Compares the text cursor with a model of the same layout, in which each run is one entry of
 * m_states. Layouts come either from seeds or by hand as runs per block; Open makes a story of
 * them, and StateOf turns a cursor into a form the model's states can be compared with. Seeks are
 * checked against ExpectedSeek, which finds the run by plain counting, while stepping is checked
 * run by run. The last tests cover block moves and block counts that contradict the run list,
 * where a failed step must leave the cursor as it was.
 */
#include "text/TextCursor.h"

#include "text/tests/CursorFixture.h"
#include "text/tests/CursorModel.h"

#include "foundation/DoubleByte.h"
#include "foundation/Scripts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using cursor_model::Layout;
using cursor_model::StateOf;

// A layout of ASCII text whose blocks have the runs given.
Layout HandMade(std::vector<std::vector<cursor_model::Run>> blocks)
{
    // The text gets as many characters as the runs claim, so counts and text agree. A run reads as
    // length, kind, flags, height: {4, 0x40, 0, 200} has four characters and is 200 high.
    Layout layout;
    layout.blocks = std::move(blocks);
    for (const auto& runs : layout.blocks)
        layout.text.append(cursor_model::BlockChars(runs), 'a');
    return layout;
}

class TextCursorTest : public CursorFixture {
protected:
    // Where SeekTextCursor must land: the state index.
    int ExpectedSeek(std::int32_t p, bool atEnd) const
    {
        const auto total = static_cast<std::int32_t>(m_layout.text.size());
        // A position beyond the text keeps this default, the last block.
        int block = static_cast<int>(m_layout.blocks.size()) - 1;
        if (p <= 0) {
            block = 0;
        } else if (p <= total) {
            std::int32_t start = 0;
            for (int b = 0; b < static_cast<int>(m_layout.blocks.size()); ++b) {
                const auto end =
                    start + static_cast<std::int32_t>(cursor_model::BlockChars(m_layout.blocks[b]));
                // Open at the start and closed at the end, so a boundary belongs to the earlier
                // block. With blocks of 7, 5 and 2 characters, position 7 is in block 0 and
                // position 8 in block 1.
                if (start < p && p <= end) {
                    block = b;
                    break;
                }
                start = end;
            }
        }
        // Finds the block's first state. The loop has no bound of its own and relies on each block
        // having a state.
        int i = 0;
        while (m_states[i].block != block)
            ++i;
        // Moves on while the run ends before p, passing runs without text. When none follows, the
        // last one found stands, which covers p beyond the end.
        while (m_states[i].End() < p) {
            const int j = NextWithText(i);
            if (j < 0)
                break;
            i = j;
        }
        // At the exact end of a run, atEnd prefers the next run with text, even in the next block;
        // at the end of the story there is none and the run stays.
        if (atEnd && p == m_states[i].End()) {
            if (const int j = NextWithText(i); j >= 0)
                i = j;
        }
        return i;
    }
};

TEST_F(TextCursorTest, InitRefusesMissingTextAndBlocksOutsideTheList)
{
    Open(HandMade({{{3, 0x20, 0, 100}}, {{2, 0x20, 0, 100}}}));
    // A story of this kind is refused for lack of text although its storage exists.
    StoryStorage* plain = nullptr;
    ASSERT_EQ(CreateStoryOfKind(&m_ctx, 1, &plain), lc::kNoErr);
    TextCursor cursor{};
    struct Case {
        StoryStorage* storage;
        TextCursor* cursor;
        std::int32_t block;
        lc::ErrCode expected;
    } cases[] = {
        {m_story, nullptr, 0, kErrCursorNoText},  {nullptr, &cursor, 0, kErrCursorNoText},
        {plain, &cursor, 0, kErrCursorNoText},    {m_story, &cursor, -1, kErrCursorBadBlock},
        {m_story, &cursor, 2, kErrCursorBadBlock}, {m_story, &cursor, 1, lc::kNoErr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        EXPECT_EQ(InitTextCursor(c.storage, c.cursor, c.block), c.expected);
    }
    // The successful case comes last, so the cursor shows block 1: it starts after the three
    // characters and the single run of block 0.
    EXPECT_EQ(cursor.blockStart, 3);
    EXPECT_EQ(cursor.run, 1);
    EXPECT_EQ(CloseStoryStorage(plain), lc::kNoErr);
}

TEST_F(TextCursorTest, SteppingForwardVisitsEveryRunAsTheModelHasIt)
{
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        EXPECT_EQ(CloseStoryStorage(m_story), lc::kNoErr);
        // Cleared at once, so the fixture does not hold on to a closed story while the next one is
        // opened.
        m_story = nullptr;
        Open(cursor_model::MakeLayout(seed, 1500, 7));
        const std::vector<TextCursor> walk = Walk();
        ASSERT_EQ(walk.size(), m_states.size());
        for (std::size_t i = 0; i < walk.size(); ++i)
            ASSERT_EQ(StateOf(walk[i]), m_states[i]) << "run " << i;

        // NextCursorRun passes over runs without text, and at the end leaves the cursor be.
        TextCursor cursor = Start();
        int at = 0;
        for (int next = NextWithText(at); next >= 0; next = NextWithText(at)) {
            LineRun* run = nullptr;
            ASSERT_EQ(NextCursorRun(&cursor, &run, 0), lc::kNoErr);
            ASSERT_NE(run, nullptr);
            EXPECT_EQ(run->length, m_states[next].runLength);
            ASSERT_EQ(StateOf(cursor), m_states[next]);
            at = next;
        }
        const TextCursor last = cursor;
        // Any non-null pointer will do here: it is never followed, and shows that the call itself
        // writes null at the end.
        LineRun* run = reinterpret_cast<LineRun*>(&cursor);
        EXPECT_EQ(NextCursorRun(&cursor, &run, 0), lc::kNoErr);
        EXPECT_EQ(run, nullptr);
        EXPECT_EQ(StateOf(cursor), StateOf(last));
    }
}

TEST_F(TextCursorTest, SeekLandsOnTheRunHoldingThePosition)
{
    Open(cursor_model::MakeLayout(7, 1200, 6));
    const std::string& text = m_layout.text;
    const auto total = static_cast<std::int32_t>(text.size());
    // Keeps its place from one seek to the next, whereas the fresh cursor seeks from the start
    // each time. Both must land alike, so the result can't depend on where the cursor stood.
    TextCursor roaming = Start();
    for (std::int16_t atEnd : {0, 1}) {
        // Goes one past the text, to cover a position no run holds.
        for (std::int32_t p = 0; p <= total + 1; ++p) {
            SCOPED_TRACE(testing::Message() << "position " << p << " at end " << atEnd);
            const cursor_model::State& expected = m_states[ExpectedSeek(p, atEnd != 0)];
            TextCursor fresh = Start();
            LineRun* run = nullptr;
            ASSERT_EQ(SeekTextCursor(&fresh, p, atEnd, &run), lc::kNoErr);
            ASSERT_EQ(StateOf(fresh), expected);
            ASSERT_NE(run, nullptr);
            EXPECT_EQ(run->length, expected.runLength);
            ASSERT_EQ(SeekTextCursor(&roaming, p, atEnd, nullptr), lc::kNoErr);
            ASSERT_EQ(StateOf(roaming), expected);
            // Runs are cut between characters: the cursor never stands inside one.
            EXPECT_EQ(lc::CharStartAt(lc::kScriptKorean, text.data(), total, fresh.runStart),
                      fresh.runStart);
        }
    }
    // From the far end, backwards.
    for (std::int32_t p = total; p >= 0; p -= 7) {
        ASSERT_EQ(SeekTextCursor(&roaming, p, 0, nullptr), lc::kNoErr);
        ASSERT_EQ(StateOf(roaming), m_states[ExpectedSeek(p, false)]) << p;
    }
}

TEST_F(TextCursorTest, APositionOnABlockBoundaryIsTheEndOfTheEarlierBlock)
{
    Open(HandMade({{{4, 0x20, 0, 100}, {3, 0x20, 0, 100}},
                   {{5, 0x20, 0, 100}},
                   {{2, 0x20, 0, 100}}}));
    TextCursor cursor = Start();
    ASSERT_EQ(SeekTextCursor(&cursor, 7, 0, nullptr), lc::kNoErr);
    EXPECT_EQ(cursor.block, 0);
    EXPECT_EQ(cursor.run, 1);
    EXPECT_EQ(cursor.runStart + cursor.runLength, 7);
    // The first run of the block is 100 high, so the second one's line starts at 100. In the next
    // block the count begins again at 0.
    EXPECT_EQ(cursor.lineY, 100);
    ASSERT_EQ(SeekTextCursor(&cursor, 7, 1, nullptr), lc::kNoErr);
    EXPECT_EQ(cursor.block, 1);
    EXPECT_EQ(cursor.run, 2);
    EXPECT_EQ(cursor.runStart, 7);
    EXPECT_EQ(cursor.lineY, 0);
    // At the story's end there is nothing after: the cursor stays on the last run.
    ASSERT_EQ(SeekTextCursor(&cursor, 14, 1, nullptr), lc::kNoErr);
    EXPECT_EQ(cursor.run, 3);
    EXPECT_EQ(cursor.runStart, 12);
}

TEST_F(TextCursorTest, AnchoredEmptyRunsAtABlockStartPushItsFirstLineDown)
{
    struct Case {
        const char* name;
        std::vector<cursor_model::Run> runs;
        std::int32_t firstReal;
        std::int16_t y;
    } cases[] = {
        {"two anchored runs", {{0, 0x80, 0, 120}, {0, 0x20, 0, 30}, {4, 0x40, 0, 200}}, 2, 150},
        {"an emptied run is text", {{0, 0x80, kLineRunEmpty, 120}, {4, 0x40, 0, 200}}, 0, 0},
        {"a kind-0 run is text", {{0, 0x00, 0, 120}, {4, 0x40, 0, 200}}, 0, 0},
        {"only anchored runs", {{0, 0x80, 0, 120}, {0, 0x20, 0, 30}}, 0, 0},
    };
    // In the first case the two empty runs add 120 + 30 = 150 above the first line. In the last
    // case no real run follows them, so the cursor stays on the first run with no height added.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CloseStoryStorage(m_story), lc::kNoErr);
        m_story = nullptr;
        // The block in front holds one run, which makes index 1 the first run of the block under
        // test and explains the 1 added below.
        Open(HandMade({{{2, 0x20, 0, 90}}, c.runs}));
        TextCursor cursor{};
        ASSERT_EQ(InitTextCursor(m_story, &cursor, 1), lc::kNoErr);
        EXPECT_EQ(cursor.blockFirstRun, 1);
        EXPECT_EQ(cursor.blockFirstReal, 1 + c.firstReal);
        EXPECT_EQ(cursor.leadingHeight, c.y);
        EXPECT_EQ(cursor.lineY, c.y);
        EXPECT_EQ(cursor.run, 1 + c.firstReal);
        EXPECT_EQ(cursor.lineHeight, c.runs[c.firstReal].height);
    }
}

TEST_F(TextCursorTest, BlocksMoveByCountsOrLoadedAndPastTheLastBlock)
{
    Open(HandMade({{{0, 0x80, 0, 50}, {4, 0x20, 0, 100}}, {{5, 0x20, 0, 70}, {2, 0x00, 0, 80}}}));
    TextCursor cursor = Start();
    // Run 0 is empty and anchored, so the start is already at run 1.
    EXPECT_EQ(cursor.run, 1);
    BlockEntry* entry = nullptr;

    // By counts: the block fields move, the line and run stand at the block's first run.
    TextCursor counted = cursor;
    // Nothing is loaded this way: run 2 is the first after the two of block 0, but its length
    // still reads 0. The entry's 7 characters are 5 + 2.
    ASSERT_EQ(NextCursorBlock(&counted, &entry, 0, 0), lc::kNoErr);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->charCount, 7);
    EXPECT_EQ(counted.block, 1);
    EXPECT_EQ(counted.blockStart, 4);
    EXPECT_EQ(counted.run, 2);
    EXPECT_EQ(counted.runLength, 0);

    // Without pastEnd the last block has no next one.
    ASSERT_EQ(NextCursorBlock(&counted, &entry, 1, 0), lc::kNoErr);
    EXPECT_EQ(entry, nullptr);
    EXPECT_EQ(counted.block, 1);

    // With it the cursor leaves for the text no block holds; there are no runs there.
    ASSERT_EQ(NextCursorBlock(&counted, &entry, 1, 1), lc::kNoErr);
    EXPECT_EQ(entry, nullptr);
    EXPECT_EQ(counted.block, kPastLastBlock);
    EXPECT_EQ(counted.run, -1);
    // Four characters in block 0 and seven in block 1 put the end of the blocks at 11.
    EXPECT_EQ(counted.runStart, 11);
    EXPECT_EQ(counted.blockStart, 11);
    // A further step past the end changes nothing.
    ASSERT_EQ(NextCursorBlock(&counted, &entry, 1, 1), lc::kNoErr);
    EXPECT_EQ(counted.block, kPastLastBlock);

    // Back from there: the last block, loaded at its first line; block 0 has no block before.
    ASSERT_EQ(PrevCursorBlock(&counted, &entry, 1), lc::kNoErr);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(counted.block, 1);
    EXPECT_EQ(counted.blockStart, 4);
    EXPECT_EQ(counted.run, 2);
    EXPECT_EQ(counted.runLength, 5);
    ASSERT_EQ(PrevCursorBlock(&counted, &entry, 1), lc::kNoErr);
    EXPECT_EQ(StateOf(counted), StateOf(cursor));
    ASSERT_EQ(PrevCursorBlock(&counted, &entry, 1), lc::kNoErr);
    EXPECT_EQ(entry, nullptr);
    EXPECT_EQ(StateOf(counted), StateOf(cursor));
}

TEST_F(TextCursorTest, CountsThatDoNotFitTheLineRunsAreDamaged)
{
    Open(HandMade({{{4, 0x20, 0, 100}}, {{3, 0x20, 0, 100}}}), 1);
    // The second block claims runs the list does not have.
    const HSTORELIST blocks = m_story->lists[kSlotBlocks];
    // Writes straight into the locked element, then marks the list as changed before releasing it.
    auto* entry = reinterpret_cast<BlockEntry*>(FSLockElement(blocks, 1, 0));
    ASSERT_NE(entry, nullptr);
    // The list holds two runs in all, so 40 can't fit.
    entry->lineRunCount = 40;
    FSSetListChanged(blocks);
    ASSERT_EQ(FSReleaseElement(blocks), lc::kNoErr);

    TextCursor cursor{};
    EXPECT_EQ(InitTextCursor(m_story, &cursor, 1), kErrStoreDamaged);
    cursor = Start();
    const TextCursor before = cursor;
    LineRun* run = nullptr;
    // The cursor stands in the intact first block, and the error arises on entering the second.
    // The run comes back null and the cursor keeps its old state.
    EXPECT_EQ(NextCursorRun(&cursor, &run, 0), kErrStoreDamaged);
    EXPECT_EQ(run, nullptr);
    EXPECT_EQ(StateOf(cursor), StateOf(before));
    // Position 6 lies in the second block, which spans 4 to 7, so the seek can't avoid the damaged
    // counts.
    EXPECT_EQ(SeekTextCursor(&cursor, 6, 0, &run), kErrStoreDamaged);
}

}  // namespace
