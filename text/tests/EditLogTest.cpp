/*
 * Checks how text positions keep up with a story's edits without being moved at each edit. An
 * insertion or deletion is recorded in the story's EditLog, and a TextPos replays the entries it
 * has missed when its offset is read, its bias deciding which side of text inserted right at it it
 * ends on. Entries stay in the log while a position still has to replay them, so a test that reads
 * EntryCount must first read or release the positions it made. The later tests cover PositionList,
 * which keeps sorted positions in front of a sentinel at the story's end, and the text queries
 * made from a position.
 */
#include "text/EditLog.h"

#include "text/Story.h"
#include "text/StoryObject.h"

#include "foundation/Scripts.h"
#include "platform/memory/Memory.h"
#include "store/NeutralServices.h"
#include "store/PubContext.h"
#include "store/services/ComposeServices.h"
#include "text/Paragraphs.h"
#include "text/tests/OpenStoryFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// A story of `text` in a publication on file, open as a Story.
class EditLogTest : public OpenStoryTest {
protected:
    void SetUp() override
    {
        BuildStory(Backing::File, "edit_log_");
        const std::string text(30, 'a');
        // No position exists yet when this insertion is made, so a test starts with 30 characters
        // and the log at its smallest size, one entry.
        ASSERT_EQ(InsertIntoStory(m_story, 0, text.data(), 30, 0), lc::kNoErr);
    }

    // A position at `offset`, up to date.
    TextPos At(std::uint32_t offset, std::int32_t bias)
    {
        // The bias is given at initialisation and stays with the position. Pair each position made
        // here with one ReleaseTextPos: until it is read or released, it holds the entries it has
        // not seen in the log.
        TextPos pos;
        InitTextPos(&pos, m_story, bias);
        SetTextPosOffset(&pos, offset);
        return pos;
    }
    void Insert(std::uint32_t at, std::uint32_t count)
    {
        const std::string text(count, 'x');
        // A failed ASSERT returns from this helper only; the calling test runs on with the failure
        // recorded.
        ASSERT_EQ(InsertIntoStory(m_story, at, text.data(), count, 0), lc::kNoErr);
    }
    void Delete(std::uint32_t at, std::uint32_t count)
    {
        ASSERT_EQ(DeleteStoryRange(m_story, at, count, true, 0), lc::kNoErr);
    }

};

TEST_F(EditLogTest, APositionFollowsTheEditsItMissedByItsBias)
{
    const struct {
        std::uint32_t offset;
        std::int32_t bias;
        bool insert;
        std::uint32_t at, count, expected;
    } cases[] = {
        {10, 0, true, 10, 3, 10},   // text typed at the position goes behind it
        {10, 1, true, 10, 3, 13},   // ... or in front of it
        {10, 0, true, 4, 3, 13},
        {10, 0, true, 11, 3, 10},
        {10, 0, false, 8, 5, 8},    // the deletion covered it
        {20, 0, false, 8, 5, 15},
        {8, 0, false, 8, 5, 8},     // a deletion that begins at it never moves it
        {8, 1, false, 8, 5, 8},
        {13, 1, false, 8, 5, 8},    // the deletion ends at it
    };
    // For {20, 0, false, 8, 5} the deletion takes 8 to 13, all in front of 20, so the result is 20
    // - 5 = 15. For {10, 0, false, 8, 5} the position lies inside the cut and falls back to 8,
    // where the cut begins.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " bias " << c.bias << (c.insert ? " +" : " -")
                                        << c.count << " at " << c.at);
        TextPos pos = At(c.offset, c.bias);
        if (c.insert)
            Insert(c.at, c.count);
        else
            Delete(c.at, c.count);
        // The position was made before the edit and is first read here, so this read is what
        // replays the entry.
        EXPECT_EQ(TextPosOffset(&pos), c.expected);
        // Released before the story is restored, so the restoring edit is not replayed on it and
        // its entry is free to go.
        ReleaseTextPos(&pos);
        // Put the story back to 30 characters for the next case.
        if (c.insert)
            Delete(c.at, c.count);
        else
            Insert(c.at, c.count);
    }
    EXPECT_EQ(m_story->Log()->EntryCount(), 1);
}

TEST_F(EditLogTest, EntriesAreDroppedOnceTheLastPositionOnThemMovesOn)
{
    EditLog* log = m_story->Log();
    ASSERT_EQ(log->EntryCount(), 1);   // the edit of SetUp, which nobody had to see, was not kept
    // All three stand on the oldest entry. The log cannot shrink until each of them has been read
    // or released, whatever newer positions do.
    TextPos a = At(1, 0), b = At(2, 0), c = At(3, 1);
    Insert(0, 2);
    TextPos late = At(1, 0);           // on the newest entry
    Insert(0, 2);
    ASSERT_EQ(log->EntryCount(), 3);

    // A position on the newest entry changes nothing.
    TextPos now = At(5, 0);
    // Taken while all three entries are there, so that the stamp can be compared once the front of
    // the log is gone.
    const std::int32_t base = log->BaseStamp();
    EXPECT_EQ(TextPosOffset(&now), 5u);
    EXPECT_EQ(log->EntryCount(), 3);

    // One edit was missed: 1 + 2 = 3.
    EXPECT_EQ(TextPosOffset(&late), 3u);   // not on the oldest entry: nothing dropped
    EXPECT_EQ(log->EntryCount(), 3);
    // Two edits were missed: 1 + 2 + 2 = 5. Reading moves this position off the oldest entry, but
    // b and c still stand there.
    EXPECT_EQ(TextPosOffset(&a), 5u);
    // Releasing counts as leaving the entry too, though b never replayed anything; c alone now
    // holds the log.
    ReleaseTextPos(&b);
    EXPECT_EQ(log->EntryCount(), 3);
    EXPECT_EQ(TextPosOffset(&c), 7u);      // the last of the three
    EXPECT_EQ(log->EntryCount(), 1);
    // Two of three entries went, so the stamp of the oldest remaining entry is two higher.
    EXPECT_EQ(log->BaseStamp(), base + 2);

    for (TextPos* pos : {&a, &c, &late, &now})
        ReleaseTextPos(pos);
    EXPECT_EQ(log->EntryCount(), 1);       // never below the newest entry
}

TEST_F(EditLogTest, PositionsStayInsideTheStory)
{
    // A reset followed by insertions would put a bias-1 position past the end.
    TextPos end = At(30, 1), start = At(12, 0);
    // Detaching and reattaching resets the positions: start no longer counts from 12, or it would
    // read 16 after the insertion below. With bias 0 it stays at 0, in front of the four
    // characters inserted there.
    ASSERT_EQ(SetStoryAttachment(m_story, kStoryDetach), lc::kNoErr);
    ASSERT_EQ(SetStoryAttachment(m_story, kStoryReattach), lc::kNoErr);
    Insert(0, 4);
    EXPECT_EQ(TextPosOffset(&end), 34u);
    EXPECT_EQ(TextPosOffset(&start), 0u);

    const struct {
        std::uint32_t from;
        std::int32_t delta;
        std::uint32_t expected;
    } moves[] = {{3, -5, 0}, {31, 5, 34}, {10, 4, 14}, {0, INT32_MIN, 0}, {34, INT32_MAX, 34}};
    // With 34 characters, 3 - 5 stops at 0 and 31 + 5 stops at 34. The two INT32 extremes check
    // that the sum neither wraps nor overflows before it is limited.
    for (const auto& m : moves) {
        SCOPED_TRACE(m.delta);
        SetTextPosOffset(&start, m.from);
        OffsetTextPos(&start, m.delta);
        EXPECT_EQ(TextPosOffset(&start), m.expected);
    }
    // An offset beyond the text is limited as well: 99 reads back as 34, and a step forward from
    // there stays put.
    SetTextPosOffset(&start, 99);
    EXPECT_EQ(TextPosOffset(&start), 34u);
    NextTextPos(&start);
    EXPECT_EQ(TextPosOffset(&start), 34u);
    EXPECT_TRUE(IsParaStartPos(&start));   // the end, though no paragraph mark ends the text
    SetTextPosOffset(&start, 0);
    PrevTextPos(&start);
    EXPECT_EQ(TextPosOffset(&start), 0u);
    ReleaseTextPos(&end);
    ReleaseTextPos(&start);
}

TEST_F(EditLogTest, AFullLogRefusesTheEditAndLeavesTextAndPositionsAlone)
{
    TextPos pos = At(3, 0);   // holds every entry
    EditLog* log = m_story->Log();
    std::int32_t recorded = 0;
    // Entries of zero characters fill the log without touching the text. One entry was there
    // already, so kMaxEditLogEntries - 1 more fit before RecordEdit refuses.
    while (log->RecordEdit(kEditInsert, 0, 0) == lc::kNoErr)
        ++recorded;
    EXPECT_EQ(recorded, kMaxEditLogEntries - 1);
    EXPECT_EQ(log->EntryCount(), kMaxEditLogEntries);

    // The refusal must come before any text is changed. Text changed without an entry would leave
    // the positions with no way to learn of it.
    EXPECT_EQ(InsertIntoStory(m_story, 0, "abc", 3, 0), kErrEditLogFull);
    EXPECT_EQ(m_story->ErrorState(), kErrEditLogFull);
    EXPECT_EQ(m_story->Length(), 30u);
    EXPECT_EQ(DeleteStoryRange(m_story, 0, 1, true, 0), kErrEditLogFull);
    EXPECT_EQ(m_story->Length(), 30u);

    // Replaying all 32,766 entries wraps nothing.
    EXPECT_EQ(TextPosOffset(&pos), 3u);
    // That one read carried the only holder to the newest entry, so the whole backlog is dropped
    // at once.
    EXPECT_EQ(log->EntryCount(), 1);
    ReleaseTextPos(&pos);
}

// Random edits against a plain model that moves every position at once.
TEST_F(EditLogTest, LazyReplayMatchesEagerlyMovedPositions)
{
    // A fixed seed makes a failing edit number repeatable.
    std::mt19937 random(26);
    constexpr int kPositions = 1000;
    std::vector<TextPos> positions(kPositions);
    std::vector<std::uint32_t> model(kPositions);
    std::vector<std::int32_t> biases(kPositions);
    PositionList lines(m_story, 0, 4);
    ASSERT_TRUE(lines.IsConstructed());
    for (int i = 0; i < kPositions; ++i) {
        biases[i] = static_cast<std::int32_t>(random() % 2);
        // Modulo 31 gives 0 to 30, so the end of the 30 characters is among the offsets tried.
        model[i] = static_cast<std::uint32_t>(random() % 31);
        positions[i] = At(model[i], biases[i]);
        if (i % 10 == 0) {
            ASSERT_GE(lines.InsertPosition(&positions[i]), 0);
        }
    }
    // The list's elements all take its bias, 0.
    std::vector<std::uint32_t> listModel;
    for (int i = 0; i < kPositions; i += 10)
        listModel.push_back(model[i]);
    std::sort(listModel.begin(), listModel.end());
    // InsertPosition keeps one element per offset, so the model drops duplicates here. It does so
    // only once: elements that a later deletion brings together stay separate in both.
    listModel.erase(std::unique(listModel.begin(), listModel.end()), listModel.end());
    // An insertion at the offset itself moves it only with a bias of 1; the list passes no biases
    // and so acts as bias 0.
    auto insertInto = [](std::vector<std::uint32_t>& offsets, const std::vector<std::int32_t>* bias,
                         std::uint32_t at, std::uint32_t count) {
        for (std::size_t i = 0; i < offsets.size(); ++i)
            if (at < offsets[i] || (bias && (*bias)[i] && at == offsets[i]))
                offsets[i] += count;
    };
    // With a deletion of 5 at 8, offset 20 becomes 15 since 13 < 20, offset 10 becomes 8, and
    // offset 8 stays.
    auto deleteFrom = [](std::vector<std::uint32_t>& offsets, std::uint32_t at,
                         std::uint32_t count) {
        for (std::uint32_t& p : offsets)
            if (at < p)
                p = at + count < p ? p - count : at;
    };
    std::uint32_t length = 30;
    for (int edit = 0; edit < 300; ++edit) {
        SCOPED_TRACE(edit);
        // Below five characters the edit is always an insertion, which keeps the story from
        // running empty.
        const bool insert = length < 5 || random() % 2 == 0;
        const auto at = static_cast<std::uint32_t>(random() % (length + 1));
        if (insert) {
            const auto count = static_cast<std::uint32_t>(1 + random() % 6);
            Insert(at, count);
            insertInto(model, &biases, at, count);
            insertInto(listModel, nullptr, at, count);
            length += count;
        } else {
            // When `at` is the story's end this gives 0, so deletions of nothing are tried too.
            const auto count = std::min<std::uint32_t>(length - at, 1 + random() % 6);
            Delete(at, count);
            deleteFrom(model, at, count);
            deleteFrom(listModel, at, count);
            length -= count;
        }
        // Some positions are read after every edit, the rest now and then, all at once.
        for (int i = 0; i < kPositions; i += 97)
            ASSERT_EQ(TextPosOffset(&positions[i]), model[i]) << i;
        if (edit % 7 == 0) {
            m_story->Log()->ReplayEditLogMany(positions.data(), sizeof(TextPos), kPositions);
            // Reads the field directly, since TextPosOffset would replay by itself and hide an
            // entry that ReplayEditLogMany left out.
            for (int i = 0; i < kPositions; ++i)
                ASSERT_EQ(positions[i].offset, model[i]) << i;
        }
    }
    // The list was not touched during the loop, so this one call has to bring it through the edits
    // of the whole run.
    lines.ReplayPositionList();
    std::vector<std::uint32_t> listed;
    // Stops one short of Count to leave out the sentinel, which is checked by itself against the
    // story's length.
    for (std::int16_t i = 0; i + 1 < lines.Count(); ++i)
        listed.push_back(lines.PositionOffsetAt(i));
    EXPECT_EQ(listed, listModel);
    EXPECT_EQ(lines.PositionOffsetAt(static_cast<std::int16_t>(lines.Count() - 1)), length);

    m_story->Log()->ReplayEditLogMany(positions.data(), sizeof(TextPos), kPositions);
    EXPECT_EQ(m_story->Log()->EntryCount(), 1);   // everyone has seen every edit
    for (TextPos& pos : positions)
        ReleaseTextPos(&pos);
}

TEST_F(EditLogTest, APositionListKeepsOneSortedElementPerOffsetAndItsSentinel)
{
    PositionList list(m_story, 0, 2);
    ASSERT_TRUE(list.IsConstructed());
    EXPECT_EQ(list.GetFirstListStory(), m_story);
    ASSERT_EQ(list.Count(), 1);   // the sentinel, at the end
    EXPECT_EQ(list.PositionOffsetAt(0), 30u);

    TextPos p = At(30, 0);
    EXPECT_FALSE(list.HasPosition(&p));
    EXPECT_EQ(list.InsertPosition(&p), 0);   // at the end: in front of the sentinel
    EXPECT_TRUE(list.HasPosition(&p));
    for (std::uint32_t offset : {10u, 20u, 0u, 20u}) {
        SetTextPosOffset(&p, offset);
        ASSERT_GE(list.InsertPosition(&p), 0);
    }
    SetTextPosOffset(&p, 20);
    // Inserting an offset that is present returns the index of its element and adds none: 20
    // stands third in 0, 10, 20, 30.
    EXPECT_EQ(list.InsertPosition(&p), 2);   // there already
    ASSERT_EQ(list.Count(), 5);
    const std::vector<std::uint32_t> offsets = {0, 10, 20, 30, 30};
    for (std::int16_t i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list.PositionOffsetAt(i), offsets[static_cast<std::size_t>(i)]) << i;

    const std::uint16_t tag = 0xBEEF;
    list.SetPositionData(1, &tag, 0, 0);
    std::uint16_t read = 0;
    ASSERT_TRUE(list.ReadPositionData(1, &read));
    EXPECT_EQ(read, tag);

    // The list follows an edit after a replay; a deletion brings two elements together.
    Delete(5, 10);
    // The cut takes 5 to 15: 10 falls back to 5, while 20 and both 30s lose ten. The sentinel
    // lands on 20, the new length.
    list.ReplayPositionList();
    const std::vector<std::uint32_t> moved = {0, 5, 10, 20, 20};
    for (std::int16_t i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list.PositionOffsetAt(i), moved[static_cast<std::size_t>(i)]) << i;

    list.RemoveLeadingPositions(1);
    list.RemovePositionsBeforeEnd(1);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.PositionOffsetAt(0), 5u);
    list.ClearPositionList();
    ASSERT_EQ(list.Count(), 1);
    list.RemovePositionAt(0);                // the sentinel stays
    ASSERT_EQ(list.Count(), 1);
    ReleaseTextPos(&p);
}

TEST_F(EditLogTest, TextIsCopiedFromAPositionOnlyWhenEnoughRemains)
{
    Delete(0, 30);
    ASSERT_EQ(InsertIntoStory(m_story, 0, "abcdefgh", 8, 0), lc::kNoErr);
    TextPos pos = At(5, 0);
    HGLOBAL handle = 0;
    // 5 + 3 = 8 just reaches the end and is allowed. The text comes in a locked handle that the
    // caller must unlock and then dispose of, and it is compared by length, not as a terminated
    // string.
    const char* text = CopyTextFromPos(&pos, 3, &handle);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text, 3), "fgh");
    EXPECT_EQ(VMUnlockHandle(handle), lc::kNoErr);
    EXPECT_EQ(VMDisposeHandle(handle), lc::kNoErr);

    // Starts as nonzero to show that a failed copy, 5 + 4 = 9 of 8 characters, sets the handle to
    // 0.
    handle = 1;
    EXPECT_EQ(CopyTextFromPos(&pos, 4, &handle), nullptr);
    EXPECT_EQ(handle, 0u);
    ReleaseTextPos(&pos);
}

TEST(DbcsBoundary, TellsWhetherAByteCountSplitsADoubleByteCharacter)
{
    // The literal is split before b because a hex escape takes every hex digit that follows, and b
    // is one.
    const std::string text = "a\xB0\xA1" "b\xB0\xA2";   // a, a syllable, b, a syllable
    const struct {
        std::uint32_t count;
        std::int32_t kind;
    } cases[] = {{0, 0}, {1, -1}, {2, 1}, {3, 0}, {4, -1}, {5, 1}, {6, 0}, {9, 0}};
    // -1 means a double-byte character begins right at the count, 1 that the count falls between
    // its two bytes, 0 neither. Counts at or beyond the six bytes give 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(DbcsBoundaryKind(lc::kScriptKorean, text.data(),
                                   static_cast<std::uint32_t>(text.size()), c.count),
                  c.kind);
    }
    // The same bytes under a script without double-byte characters: count 2 splits nothing.
    EXPECT_EQ(DbcsBoundaryKind(0, text.data(), static_cast<std::uint32_t>(text.size()), 2), 0);
}

// Gives only the space the word-ending class. The carriage return gets none, so offset 8 below
// starts a paragraph but not a word.
std::uint16_t EndsWordAtSpace(std::uint8_t c) { return c == ' ' ? kClassEndsWord : 0; }

TEST_F(EditLogTest, WordAndParagraphStartsAreReadBeforeThePosition)
{
    ComposeServices compose = NeutralCompose();
    compose.charClassFlags = &EndsWordAtSpace;
    ASSERT_EQ(RegisterServices(compose), lc::kNoErr);
    Delete(0, 30);
    ASSERT_EQ(InsertIntoStory(m_story, 0, "one two\rthree", 13, 0), lc::kNoErr);
    TextPos pos = At(0, 0);
    const struct {
        std::uint32_t offset;
        bool word, para;
    } cases[] = {{0, true, true}, {2, false, false}, {4, true, false},
                 {8, false, true}, {10, false, false}, {13, true, true}};
    // The character in front of the position decides: offset 4 follows the space at 3, and offset
    // 8 the return at 7. The start and the end of the story count as both.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        SetTextPosOffset(&pos, c.offset);
        EXPECT_EQ(IsWordStartPos(&pos), c.word);
        EXPECT_EQ(IsParaStartPos(&pos), c.para);
    }
    TextPos clone;
    CloneTextPos(&pos, &clone);
    EXPECT_EQ(CompareTextPos(&clone, &pos), 0);
    SetTextPosOffset(&clone, 3);
    // The result is the difference of the offsets, 3 - 13, not just a sign.
    EXPECT_EQ(CompareTextPos(&clone, &pos), -10);
    ReleaseTextPos(&clone);
    ReleaseTextPos(&pos);
    // Puts the neutral services back so that the classifier does not stay registered after this
    // test.
    EXPECT_EQ(RegisterServices(NeutralCompose()), lc::kNoErr);
}

}  // namespace
