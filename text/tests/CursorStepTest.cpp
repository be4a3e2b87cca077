/*
 * Checks cursor moves, back by run and by line and forward by line, against states computed from
 * the layout without any cursor. All tests but one open a random layout, walk it forward once and
 * then treat walk[i] and m_states[i] as the same place, which holds only once their sizes have
 * been found equal. The expected index comes from searching m_states, and the moved cursor is
 * compared with the state there in all its fields. Fixed seeds make a failure repeatable.
 */
#include "text/CursorStep.h"

#include "text/tests/CursorFixture.h"
#include "text/tests/CursorModel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using cursor_model::StateOf;

class CursorStepTest : public CursorFixture {
protected:
    // Can be called again within a test, as each call closes the story before it. On the first
    // call m_story is still null, and closing that is expected to succeed too.
    void OpenRandom(std::uint32_t seed)
    {
        EXPECT_EQ(CloseStoryStorage(m_story), lc::kNoErr);
        // Cleared so that TearDown does not close the same story twice if Open fails before it
        // sets a new one.
        m_story = nullptr;
        Open(cursor_model::MakeLayout(seed, 1500, 7));
    }
};

TEST_F(CursorStepTest, PrevCursorRunWalksBackOverEveryRunWithText)
{
    for (std::uint32_t seed : {11u, 12u, 13u}) {
        SCOPED_TRACE(seed);
        OpenRandom(seed);
        const std::vector<TextCursor> walk = Walk();
        ASSERT_EQ(walk.size(), m_states.size());
        int at = static_cast<int>(walk.size()) - 1;
        TextCursor cursor = walk[at];
        // One call has to pass over all empty runs in between, so the expected state may lie
        // several indexes back.
        for (int prev = PrevWithText(at); prev >= 0; prev = PrevWithText(at)) {
            LineRun* run = nullptr;
            ASSERT_EQ(PrevCursorRun(&cursor, &run), lc::kNoErr);
            ASSERT_NE(run, nullptr);
            EXPECT_EQ(run->length, m_states[prev].runLength);
            ASSERT_EQ(StateOf(cursor), m_states[prev]) << "from run " << m_states[at].run;
            at = prev;
        }
        // Before the first run with text there is none: the cursor stays.
        const TextCursor first = cursor;
        LineRun* run = nullptr;
        EXPECT_EQ(PrevCursorRun(&cursor, &run), lc::kNoErr);
        EXPECT_EQ(run, nullptr);
        EXPECT_EQ(StateOf(cursor), StateOf(first));
    }
}

TEST_F(CursorStepTest, StepCursorRunBackUndoesAForwardStep)
{
    OpenRandom(21);
    const std::vector<TextCursor> walk = Walk();
    ASSERT_EQ(walk.size(), m_states.size());
    int blockChanges = 0;
    for (std::size_t i = 1; i < walk.size(); ++i) {
        // Forward steps pass over a block's anchored empty runs; back steps visit them.
        if (m_states[i - 1].run != m_states[i].run - 1)
            continue;
        // Counts the steps that cross into an earlier block. If run 30 ends a block and the next
        // one starts with anchored runs 31 and 32, the step back from 33 lands on 32, which has no
        // state, and the pair is skipped above.
        blockChanges += m_states[i - 1].block != m_states[i].block;
        TextCursor cursor = walk[i];
        LineRun* run = nullptr;
        ASSERT_EQ(StepCursorRunBack(&cursor, &run), lc::kNoErr);
        ASSERT_NE(run, nullptr);
        ASSERT_EQ(StateOf(cursor), m_states[i - 1]) << "from run " << m_states[i].run;
    }
    // Fails if every block crossing was skipped, since the test would then have covered steps
    // within blocks only.
    EXPECT_GT(blockChanges, 0);
}

TEST_F(CursorStepTest, StepsBackFromTheStartAndFromPastTheLastBlock)
{
    Open(cursor_model::MakeLayout(31, 300, 3));
    // From run 0 there is nothing before.
    TextCursor cursor = Start();
    // Holds only for a seed whose first block does not put the start after anchored runs.
    ASSERT_EQ(cursor.run, 0);
    const TextCursor start = cursor;
    // Any non-null address will do: it is never read through, and the null found afterwards shows
    // that the call wrote the result.
    LineRun* run = reinterpret_cast<LineRun*>(&cursor);
    EXPECT_EQ(StepCursorRunBack(&cursor, &run), lc::kNoErr);
    EXPECT_EQ(run, nullptr);
    EXPECT_EQ(StateOf(cursor), StateOf(start));

    // Past the last block (no runs there) a step back lands on the last run of the last block,
    // with the block and line fields a forward walk gives it.
    ASSERT_EQ(SeekTextCursor(&cursor, static_cast<std::int32_t>(m_layout.text.size()), 0,
                             nullptr),
              lc::kNoErr);
    ASSERT_EQ(NextCursorBlock(&cursor, nullptr, 1, 1), lc::kNoErr);
    ASSERT_EQ(cursor.block, kPastLastBlock);
    ASSERT_EQ(StepCursorRunBack(&cursor, &run), lc::kNoErr);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(StateOf(cursor), m_states.back());
    // And on from there, as from anywhere in the block.
    ASSERT_EQ(PrevCursorRun(&cursor, &run), lc::kNoErr);
    // The index cannot be -1: each block has 100 characters in runs of at most 8, so many runs
    // have text.
    EXPECT_EQ(StateOf(cursor), m_states[PrevWithText(static_cast<int>(m_states.size()) - 1)]);
}

TEST_F(CursorStepTest, AdvanceCursorRunsGoesToTheStartOfTheNextLine)
{
    OpenRandom(41);
    const std::vector<TextCursor> walk = Walk();
    ASSERT_EQ(walk.size(), m_states.size());
    for (std::size_t i = 0; i < walk.size(); ++i) {
        // If no later line qualifies, the cursor should end on the last run with text, or stay at
        // i when none follows.
        int expected = static_cast<int>(i), lastWithText = static_cast<int>(i);
        bool found = false;
        for (int j = NextWithText(expected); j >= 0; j = NextWithText(j)) {
            lastWithText = j;
            // A line whose first run is empty never matches, because the search skips that run and
            // the line's other runs are not its first. The target is then a later line.
            if (m_states[j].run == m_states[j].lineFirstRun) {
                expected = j;
                found = true;
                break;
            }
        }
        TextCursor cursor = walk[i];
        LineRun* run = nullptr;
        ASSERT_EQ(AdvanceCursorRuns(&cursor, &run, 0), lc::kNoErr);
        EXPECT_EQ(run != nullptr, found) << "from run " << m_states[i].run;
        ASSERT_EQ(StateOf(cursor), m_states[found ? expected : lastWithText])
            << "from run " << m_states[i].run;
    }
}

TEST_F(CursorStepTest, PrevCursorRunLoadedGoesToTheStartOfThePreviousLine)
{
    OpenRandom(51);
    const std::vector<TextCursor> walk = Walk();
    ASSERT_EQ(walk.size(), m_states.size());
    for (std::size_t i = 0; i < walk.size(); ++i) {
        // Turns a run number into an index of m_states; the two differ once anchored runs have
        // been left out.
        const int lineStart = IndexOfRun(m_states[i].lineFirstRun);
        ASSERT_GE(lineStart, 0);
        const int prev = PrevWithText(lineStart);
        // Without text before this line, the cursor goes to its own line's start and run is null.
        // Otherwise it goes to the first run of the line holding that text, even an empty one: if
        // run 6 has the text and its line starts at 5, the target is 5.
        const int expected = prev < 0 ? lineStart : IndexOfRun(m_states[prev].lineFirstRun);
        TextCursor cursor = walk[i];
        LineRun* run = nullptr;
        ASSERT_EQ(PrevCursorRunLoaded(&cursor, &run), lc::kNoErr);
        EXPECT_EQ(run != nullptr, prev >= 0);
        ASSERT_EQ(StateOf(cursor), m_states[expected]) << "from run " << m_states[i].run;
    }
}

}  // namespace
