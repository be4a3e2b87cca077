// The story editor's line table kept in step with its story, and the layout's scrolling and
// positions: every repair is checked against a table laid out from scratch.
#include "storyeditor/tests/LayoutFixture.h"

#include "platform/memory/Memory.h"
#include "text/AttrRuns.h"
#include "text/StoryObject.h"
#include "text/TextSpecs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

namespace {

// Drives a layout through edits, notices and scrolling, and uses a second, freshly made layout as
// the reference. Style and Indent write to the storage directly, so they have to tell the layout
// themselves what an ordinary insertion or deletion announces on its own.
class StoryLayoutTest : public LayoutFixture {
protected:
    // Random words (and now and then a paragraph mark) of the generator's choosing.
    static std::string Words(std::mt19937& rng, std::size_t length)
    {
        static const char* kWords[] = {"a", "the", "story", "editor", "wraps", "long-winded",
                                       "lines", "of", "text", "quickly", "x", "paragraphs"};
        std::string out;
        // Each word is followed by a paragraph mark one time in 20, by two spaces one time in 20,
        // and otherwise by one space. The text overshoots and is then cut to the exact length, so
        // the last word may be incomplete. Taking remainders of the raw generator keeps the text
        // the same for a seed, which the library's distribution classes do not promise.
        while (out.size() < length) {
            out += kWords[rng() % 12];
            const unsigned r = rng() % 20;
            out += r == 0 ? "\r" : r == 1 ? "  " : " ";
        }
        out.resize(length);
        return out;
    }

    // The table of `layout` against one laid out afresh from its first element over the same
    // paragraphs, and the order of its indexes.
    void ExpectAsRebuilt(StoryTextLayout* layout)
    {
        StoryLineTable* lines = layout->LineTable();
        ASSERT_EQ(lines->ErrorState(), lc::kNoErr);
        ASSERT_EQ(layout->ErrorState(), lc::kNoErr);
        const std::vector<StoryLineTable::Entry> entries = lines->Entries();
        ASSERT_FALSE(entries.empty());
        // Strictly rising: two entries at one offset would be a line without text.
        for (std::size_t i = 1; i < entries.size(); ++i)
            ASSERT_LT(entries[i - 1].offset, entries[i].offset) << i;
        ASSERT_LE(entries.back().offset, m_story->Length());
        // The lines shown lie inside the paragraphs laid out around them, and those inside the
        // table, so the indexes must stay in this order whatever was inserted or removed in front
        // of them.
        ASSERT_LE(0, lines->ParaFirst());
        ASSERT_LE(lines->ParaFirst(), lines->FirstVisible());
        ASSERT_LE(lines->FirstVisible(), lines->EndVisible());
        ASSERT_LE(lines->EndVisible(), lines->ParaEnd());
        ASSERT_LE(lines->ParaEnd(), lines->Count() - 2);
        if (entries.front().offset >= m_story->Length())
            return;   // only the story end: nothing laid out
        // Starting at the table's first entry, with the same width and height, gives the reference
        // the same paragraphs to break.
        StoryTextLayout* fresh = MakeLayout(entries.front().offset, layout->WrapWidth(),
                                            layout->ViewHeight(), kMonoFont);
        ASSERT_TRUE(lc::toolbox::IsObjectConstructed(fresh));
        StoryLineTable* again = fresh->LineTable();
        // The reference may cover fewer lines than the table under test, which can have grown by
        // scrolling, so lines are added until its last entry reaches the same offset. An error
        // also ends the loop, and the comparison of sizes then reports the shortfall.
        while (again->Entries().back().offset < entries.back().offset &&
               again->ShowNextLine() == lc::kNoErr) {
        }
        std::vector<StoryLineTable::Entry> want = again->Entries();
        // The reference may also have gone further; entries past the table's last offset have
        // nothing to be compared with.
        while (!want.empty() && want.back().offset > entries.back().offset)
            want.pop_back();
        // Deleted before the checks, since a failing ASSERT returns at once and would leak it. The
        // entries are a copy and outlive it.
        delete fresh;
        ASSERT_EQ(entries.size(), want.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            ASSERT_EQ(entries[i].offset, want[i].offset) << i;
            ASSERT_EQ(entries[i].record, want[i].record) << i << " at " << entries[i].offset;
        }
    }

    void Style(std::uint32_t start, std::uint32_t end, std::uint16_t bits)
    {
        lc::TypeSpec type{};
        lc::TypeSpec mask{};
        type.styleBits = bits;
        // The full mask replaces the whole style word, so bits of 0 take every style off instead
        // of changing nothing.
        mask.styleBits = 0xFFFF;
        ASSERT_EQ(SetRangeTypeSpec(m_story->Storage(), static_cast<std::int32_t>(start),
                                   static_cast<std::int32_t>(end), type, mask),
                  lc::kNoErr);
        // The order matters: the buffer must forget its cached block before the layout is
        // notified, or the lines could be measured again from the old formatting.
        m_story->TextBuffer()->DropBlockCache();
        NotifyRangeFormat(m_story, start, end - start, 0);
    }
    void Indent(std::uint32_t start, std::uint32_t end, std::int16_t left, std::int16_t first)
    {
        lc::ParaSpec para{};
        lc::ParaSpec mask{};
        para.leftIndent = left;
        para.firstIndent = first;
        // -1 sets every bit of these mask fields. The rest of the mask stays zero, which leaves
        // the other paragraph settings out of the change.
        mask.leftIndent = -1;
        mask.firstIndent = -1;
        ASSERT_EQ(SetRangeParaSpec(m_story->Storage(), static_cast<std::int32_t>(start),
                                   static_cast<std::int32_t>(end), para, mask, nullptr),
                  lc::kNoErr);
        m_story->TextBuffer()->DropBlockCache();
        NotifyRangeFormat(m_story, start, end - start, 0);
    }
};

TEST_F(StoryLayoutTest, SeededRandomEditsAreRepairedAsARebuildLaysTheTableOut)
{
    // The seed is fixed, so a failure can be repeated, and the traced step number tells which edit
    // first broke the table.
    std::mt19937 rng(20270102);
    ASSERT_NO_FATAL_FAILURE(SetText(Words(rng, 6000) + "\r", kMonoFont));
    // Opened in the middle of the story, so that edits fall before, inside and after the lines the
    // table holds.
    StoryTextLayout* layout = Open(3000, 300, 240, kMonoFont);
    ASSERT_TRUE(lc::toolbox::IsObjectConstructed(layout));
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        const std::uint32_t length = m_story->Length();
        // The length itself is a possible position, so text is also added at the very end of the
        // story.
        const std::uint32_t at = length > 0 ? static_cast<std::uint32_t>(rng() % (length + 1)) : 0;
        switch (rng() % 10) {
        case 0:
        case 1:   // typing-sized insertions
            {
                const std::string text = Words(rng, 1 + rng() % 20);
                ASSERT_EQ(InsertIntoStory(m_story, at, text.data(),
                                          static_cast<std::uint32_t>(text.size()), 0),
                          lc::kNoErr);
            }
            break;
        case 2: {   // pastes on either side of the patch limit
            // 90 to 119 characters, so some pastes are at most 100 long and others longer.
            const std::string text = Words(rng, 90 + rng() % 30);
            ASSERT_EQ(InsertIntoStory(m_story, at, text.data(),
                                      static_cast<std::uint32_t>(text.size()), 0),
                      lc::kNoErr);
            break;
        }
        case 3:
        case 4: {
            // Cut to what is left after the position. At the story end that is 0, and the step
            // passes without a deletion.
            const std::uint32_t count = std::min<std::uint32_t>(1 + rng() % 60, length - std::min(at, length));
            if (count > 0) {
                ASSERT_EQ(DeleteStoryRange(m_story, at, count, true, 0), lc::kNoErr);
            }
            break;
        }
        case 5: {
            const std::uint32_t end = std::min<std::uint32_t>(length, at + 1 + rng() % 80);
            if (end > at) {
                ASSERT_NO_FATAL_FAILURE(Style(at, end, static_cast<std::uint16_t>(rng() % 4)));
            }
            break;
        }
        case 6: {
            const std::uint32_t end = std::min<std::uint32_t>(length, at + 1 + rng() % 200);
            if (end > at) {
                // Left indents of 0, 360 or 720 and first-line indents of 0, 180 or 360. The zeros
                // matter too, as they take an earlier indent away again.
                ASSERT_NO_FATAL_FAILURE(Indent(at, end, static_cast<std::int16_t>(rng() % 3 * 360),
                                               static_cast<std::int16_t>(rng() % 3 * 180)));
            }
            break;
        }
        case 7:   // kinds 3, 4 and the storage given up and taken again (7, 8)
            // These notices come without any change of text, so the repair must arrive at the
            // table it already had.
            NotifyStoryRedraw(m_story, rng() % 2 ? kStoryWiden : 0);
            m_story->Announce(kStoryChangedInStorage, 0, at);
            if (rng() % 4 == 0) {
                ASSERT_EQ(RefreshStory(m_story), lc::kNoErr);
            }
            break;
        case 8:
            ASSERT_EQ(layout->PageDown(), lc::kNoErr);
            break;
        default:
            ASSERT_EQ(layout->ScrollLinesUp(static_cast<std::int16_t>(1 + rng() % 8), true), lc::kNoErr);
            break;
        }
        // Checked after every step and not once at the end, because a later repair could lay out a
        // damaged stretch again and hide the fault.
        ASSERT_NO_FATAL_FAILURE(ExpectAsRebuilt(layout));
    }
}

TEST_F(StoryLayoutTest, APasteOverOneHundredCharactersRelaysItsParagraphFewerArePatched)
{
    std::mt19937 rng(7);
    std::string text;
    for (int p = 0; p < 8; ++p) {
        std::string words = Words(rng, 400);
        // Marks among the random words would split the paragraph. Without them each one is exactly
        // 400 characters and its mark, 401 bytes, which the offset below depends on.
        std::replace(words.begin(), words.end(), '\r', ' ');
        text += words + "\r";
    }
    ASSERT_NO_FATAL_FAILURE(SetText(text, kMonoFont));
    StoryTextLayout* layout = Open(0, 300, 600, kMonoFont);
    ASSERT_TRUE(lc::toolbox::IsObjectConstructed(layout));
    // Into the second paragraph, which is shown but not the first shown.
    const std::uint32_t at = 401 + 150;
    ASSERT_LT(layout->LineOfOffset(at), layout->VisibleLineCount());
    ASSERT_GE(layout->LineOfOffset(at), 0);
    for (const std::size_t size : {std::size_t{100}, std::size_t{101}}) {
        SCOPED_TRACE(size);
        // The count runs on from the time the layout was made, so only the difference belongs to
        // this paste. 100 characters must add nothing and 101 must add one.
        const std::int32_t left = layout->LineEventCount(kLineEventLinesLeft);
        const std::string paste(size, 'p');
        ASSERT_EQ(InsertIntoStory(m_story, at, paste.data(), static_cast<std::uint32_t>(size), 0),
                  lc::kNoErr);
        EXPECT_EQ(layout->LineEventCount(kLineEventLinesLeft) - left, size > 100 ? 1 : 0);
        ASSERT_NO_FATAL_FAILURE(ExpectAsRebuilt(layout));
    }
}

TEST_F(StoryLayoutTest, PageDownKeepsTheLastTwoLinesOnTopAndAtTheEndAllButOne)
{
    std::mt19937 rng(11);
    ASSERT_NO_FATAL_FAILURE(SetText(Words(rng, 20000) + "\r", kMonoFont));
    StoryTextLayout* layout = Open(10000, 300, 200, kMonoFont);
    ASSERT_TRUE(lc::toolbox::IsObjectConstructed(layout));
    // The limit of 400 pages ends the loop if paging stops making progress; the check after the
    // loop then fails instead of the test hanging.
    for (int page = 0; page < 400 && !layout->LineTable()->AtStoryEnd(); ++page) {
        const std::int16_t lines = layout->LineTable()->VisibleCount();
        // Two lines are kept, so at least three are needed for a page to move forward at all.
        ASSERT_GE(lines, 3);
        const std::uint32_t kept = layout->LineStartOffset(static_cast<std::int16_t>(lines - 2));
        ASSERT_EQ(layout->PageDown(), lc::kNoErr);
        if (layout->LineTable()->VisibleCount() > 0) {
            ASSERT_EQ(layout->LineStartOffset(0), kept) << page;
        }
        // Lines far above what is shown are trimmed from the table.
        ASSERT_LE(layout->LineTable()->ParaFirst(), 2 * kKeptLines + 20);
    }
    ASSERT_TRUE(layout->LineTable()->AtStoryEnd());
    // At the end the view scrolls by all but one line, the extra line after the final mark.
    while (layout->LineTable()->VisibleCount() > 1)
        ASSERT_EQ(layout->PageDown(), lc::kNoErr);
    // The extra line holds no text, so it starts at the story's length.
    EXPECT_TRUE(layout->ExtraLineShown());
    EXPECT_EQ(layout->LineStartOffset(static_cast<std::int16_t>(layout->VisibleLineCount() - 1)),
              m_story->Length());
    ASSERT_NO_FATAL_FAILURE(ExpectAsRebuilt(layout));
}

TEST_F(StoryLayoutTest, OffsetAtXSplitsAtHalfACharacterAndThreeQuartersOfATab)
{
    ASSERT_NO_FATAL_FAILURE(SetText("abcd\tef\r", kMonoFont));
    StoryTextLayout* layout = Open(0, 400, 200, kMonoFont);
    ASSERT_TRUE(lc::toolbox::IsObjectConstructed(layout));
    const auto x = [&](std::uint32_t offset) { return layout->XOfOffset(0, offset); };
    // The font has one width for all characters, so the width of the first serves for the others
    // too.
    const std::int16_t a = static_cast<std::int16_t>(x(1) - x(0));
    const std::int16_t tab = static_cast<std::int16_t>(x(5) - x(4));
    // At a width of 1 half a character would be 0, and the points on either side of the split
    // would no longer lie in the same character.
    ASSERT_GT(a, 1);
    ASSERT_GT(tab, a);
    // With a character 8 wide, 3 pixels in still gives the offset before it and 4 the offset
    // after. With a tab 40 wide the change comes at 30, not at 20. The tab is byte 4 and the mark
    // byte 7, so a point far to the right gives 7 and not 8.
    const std::vector<std::pair<std::int32_t, std::uint32_t>> cases = {
        {x(0) - 5, 0},
        {x(0) + a / 2 - 1, 0},
        {x(0) + a / 2, 1},
        {x(1) + a / 2 - 1, 1},
        {x(4) + tab * 3 / 4 - 1, 4},
        {x(4) + tab * 3 / 4, 5},
        {x(6) + a / 2, 7},
        {390, 7},   // never past the paragraph mark
    };
    for (const auto& [at, offset] : cases)
        EXPECT_EQ(layout->OffsetAtX(0, static_cast<std::int16_t>(at)), offset) << at;
}

TEST_F(StoryLayoutTest, AnEmptyStoryShowsOnlyTheExtraLine)
{
    ASSERT_NO_FATAL_FAILURE(SetText("", kMonoFont));
    StoryTextLayout* layout = Open(0, 400, 200, kMonoFont);
    ASSERT_TRUE(lc::toolbox::IsObjectConstructed(layout));
    // An empty story still has one line, so there is a place for offset 0, and any x on it gives
    // that offset.
    EXPECT_EQ(layout->VisibleLineCount(), 1);
    EXPECT_TRUE(layout->ExtraLineShown());
    EXPECT_EQ(layout->OffsetAtX(0, 120), 0u);
    EXPECT_EQ(layout->LineOfOffset(0), 0);
    // The first character typed builds the table again.
    ASSERT_EQ(InsertIntoStory(m_story, 0, "typed", 5, 0), lc::kNoErr);
    // The count stays 1, but it is a different line: the text has no mark at its end, so no extra
    // line follows it. Deleting all five characters brings the extra line back.
    EXPECT_EQ(layout->VisibleLineCount(), 1);
    EXPECT_FALSE(layout->ExtraLineShown());
    EXPECT_EQ(layout->LineEndOffset(0), 5u);
    ASSERT_EQ(DeleteStoryRange(m_story, 0, 5, true, 0), lc::kNoErr);
    EXPECT_EQ(layout->VisibleLineCount(), 1);
    EXPECT_TRUE(layout->ExtraLineShown());
}

TEST_F(StoryLayoutTest, NoticesPastTheStoryEndAreClamped)
{
    std::mt19937 rng(3);
    ASSERT_NO_FATAL_FAILURE(SetText(Words(rng, 3000) + "\r", kMonoFont));
    StoryTextLayout* layout = Open(1500, 300, 200, kMonoFont);
    ASSERT_TRUE(lc::toolbox::IsObjectConstructed(layout));
    const std::uint32_t length = m_story->Length();
    // Each entry is kind, count and position, in the order Announce takes them. Some positions lie
    // past the end, and some counts reach past it from a position inside. The story itself does
    // not change, so after each notice the table must still equal a fresh one.
    const std::vector<std::array<std::uint32_t, 3>> notices = {
        {kStoryFormatted, 5000, length + 1000},
        {kStoryFormatted, 0x0FFFFFFF, 0},
        {kStoryFormatted, 10 | kStoryWiden, 0xFFFFFFF0u},
        {kStoryDeleted, 10, length + 50},
        {kStoryInserted, 500, length + 5},
        {kStoryInserted, 0x0FFFFFFF, length - 1},
    };
    for (const auto& [kind, count, position] : notices) {
        SCOPED_TRACE(kind);
        m_story->Announce(kind, count, position);
        ASSERT_NO_FATAL_FAILURE(ExpectAsRebuilt(layout));
    }
}

TEST_F(StoryLayoutTest, FontsTheMachineOrTheListLacksAreMeasuredInASubstitute)
{
    // The story editor font names a face that is not installed; a run names a font the
    // publication's list does not hold.
    ASSERT_NO_FATAL_FAILURE(AddFontList({"No Such Face Anywhere"}, {0}));
    ASSERT_NO_FATAL_FAILURE(SetText("measured in a substitute face all the same\r", kUnlistedFont));
    StoryTextLayout* layout = Open(0, 150, 200, 0);
    ASSERT_TRUE(lc::toolbox::IsObjectConstructed(layout));
    EXPECT_EQ(layout->FontSlot(), kSlotRoman);
    StoryCharReader reader = layout->MakeReader();
    // More than 8 pixels for 8 characters: a font that failed to load and measured nothing would
    // be caught here, and so would one pixel for each character.
    EXPECT_GT(layout->MeasureSpan(reader, 0, 8, 0), 8);
    EXPECT_GT(layout->LineTable()->VisibleCount(), 1);
    // An id past the list's end: the slot's default face.
    StoryTextLayout* unlisted = MakeLayout(0, 150, 200, 40);
    ASSERT_TRUE(lc::toolbox::IsObjectConstructed(unlisted));
    EXPECT_GT(unlisted->LineTable()->VisibleCount(), 1);
    delete unlisted;
}

// A megabyte without a space breaks into lines of what fits, one character at least, never
// reading past the story, whether its characters are ASCII or Hangul.
TEST_F(StoryLayoutTest, AMegabyteParagraphWithoutASpaceBreaksWhereTheLinesAreFull)
{
    const std::string hangul = ToCp949("\xED\x95\x9C");   // one syllable, two bytes
    ASSERT_EQ(hangul.size(), 2u);
    struct Case {
        std::string unit;
        std::int16_t font;
    };
    // Debug builds move a movable block on every first lock, a check that makes every look at a
    // line start copy the whole table: off for a table of tens of thousands of lines.
    const bool moved = VMSetMoveOnLock(false);
    for (const Case& c : {Case{"a", kMonoFont}, Case{hangul, kHangulFont}}) {
        SCOPED_TRACE(c.font);
        delete m_layout;   // no layout follows the text being written
        m_layout = nullptr;
        std::string text;
        // Both units reach exactly 1000000 bytes: a million letters, or 500000 syllables of two
        // bytes. The middle, 500000, is even and so falls between two syllables.
        while (text.size() < 1000000)
            text += c.unit;
        ASSERT_NO_FATAL_FAILURE(SetText(text, c.font));
        StoryTextLayout* layout = Open(static_cast<std::uint32_t>(text.size() / 2), 400, 300, c.font);
        ASSERT_TRUE(lc::toolbox::IsObjectConstructed(layout));
        StoryLineTable* lines = layout->LineTable();
        ASSERT_EQ(lines->ErrorState(), lc::kNoErr);
        const std::vector<StoryLineTable::Entry> entries = lines->Entries();
        ASSERT_GT(entries.size(), 1000u);
        // The first line is the measure for the others: all characters are the same, so every full
        // line must hold the same number of bytes.
        const std::uint32_t first = entries[1].offset - entries[0].offset;
        // For Hangul the length must be even; an odd one would mean that a line break had cut a
        // syllable in two.
        EXPECT_EQ(first % c.unit.size(), 0u);
        // Every line full but the last, which holds what is left.
        for (std::size_t i = 1; i + 2 < entries.size(); ++i)
            ASSERT_EQ(entries[i + 1].offset - entries[i].offset, first) << i;
        EXPECT_LE(entries.back().offset - entries[entries.size() - 2].offset, first);
        EXPECT_EQ(entries.back().offset, text.size());
    }
    // So narrow that the paragraph needs more lines than a table holds: refused, cleanly.
    StoryTextLayout* narrow = MakeLayout(500000, 145, 300, kMonoFont);
    EXPECT_FALSE(lc::toolbox::IsObjectConstructed(narrow));
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(narrow->ConstructionError(), kErrLayoutNotMade);
    delete narrow;
    VMSetMoveOnLock(moved);
}

}  // namespace
