/*
 * Exercises the runs that annotate ranges of a story's text: kind 0 is plain text, 1 text set over
 * the range, 2 a marker and 3 a mark. Stories are built by appending pieces of text with or
 * without an annotation record, then changed by deleting, clearing or applying. PerChar turns the
 * run list into one kind per character, while RunCount shows how many runs hold them, so a wrong
 * split or merge is seen even when the kinds are right. Pub m_b serves the tests where a story has
 * lost its range-attribute list; one of them reopens it to check what was stored.
 */
#include "text/RangeAttrs.h"

#include "text/RunLists.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "text/tests/StoryEditFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace story_edit_test;
using RangeAttrs = TwoPubsTest;

// Builds the bytes of a run record in the form InsertStoryText takes for its range argument.
// storedLength is written as given and not derived from text, so the two agree only when the
// caller passes the text's size, as with "ruby" and 4. Callers keep the vector alive while they
// use its data().
std::vector<std::uint8_t> Annotation(std::int16_t kind, const std::string& text,
                                     std::uint16_t storedLength)
{
    RangeAttrRun run{};
    run.kind = kind;
    run.textLength = storedLength;
    // The copy is cut to the field. A text that fills it leaves no terminating zero, so readers
    // have to go by the length.
    std::memcpy(run.text, text.data(), std::min(text.size(), sizeof run.text));
    std::vector<std::uint8_t> bytes(sizeof run);
    std::memcpy(bytes.data(), &run, sizeof run);
    return bytes;
}

// Appends text: position -2 means the end of the story, so successive calls lay their pieces side
// by side, "plain " at 0..5 and then "annotated" at 6..14. A null range gives the new characters
// kind 0, even right after an annotated piece, and does not carry that annotation on. The size is
// narrowed to 16 bits, so a text must stay below 65536 bytes.
lc::ErrCode Insert(StoryStorage* story, const std::string& text, const std::uint8_t* range = nullptr)
{
    const std::vector<std::uint8_t> type = Record(kSlotTypeSpecs, 0);
    return InsertStoryText(story, -2, static_cast<std::uint16_t>(text.size()), text.data(),
                           type.data(), nullptr, nullptr, nullptr, nullptr, range, nullptr);
}

// Counts stored runs, not characters. Two neighbouring runs of the same kind look like one in
// PerChar and differ only here.
std::int32_t RunCount(const StoryStorage* story)
{
    return static_cast<std::int32_t>(FSGetListElementCount(story->lists[kSlotRangeAttrs]));
}

// Losing even one character costs an annotated range its whole annotation, on both sides of the
// cut. The cleared runs then equal the plain text beside them and have to merge with it.
TEST_F(RangeAttrs, DeletingAnnotatedTextLeavesNoAnnotationAndTheRunsMerge)
{
    StoryStorage* s = nullptr;
    ASSERT_EQ(CreateStory(&m_a, &s), lc::kNoErr);
    const std::vector<std::uint8_t> over = Annotation(kRangeAttrOverText, "ruby", 4);
    const std::vector<std::uint8_t> mark = Annotation(kRangeAttrMark, ".", 1);
    ASSERT_EQ(Insert(s, "plain "), lc::kNoErr);          // 0..5
    ASSERT_EQ(Insert(s, "annotated", over.data()), lc::kNoErr);   // 6..14, kind 1
    ASSERT_EQ(Insert(s, " more "), lc::kNoErr);          // 15..20
    ASSERT_EQ(Insert(s, "marked", mark.data()), lc::kNoErr);      // 21..26, kind 3
    ASSERT_EQ(Insert(s, " end"), lc::kNoErr);
    // Part of each annotated range goes: what is left of it has no annotation.
    ASSERT_EQ(DeleteStoryText(s, 12, 1), lc::kNoErr);   // "annotated" -> "annotaed"
    std::vector<std::uint16_t> kinds = PerChar(s, kSlotRangeAttrs);
    std::vector<std::uint16_t> want(kinds.size(), 0);
    // "marked" was inserted at 21..26; with one character gone before it, it lies at 20..25, and
    // 26 is the exclusive end.
    std::fill(want.begin() + 20, want.begin() + 26, 3);   // "marked" is not touched
    EXPECT_EQ(kinds, want);
    // Takes "ma" from the front of "marked"; the "rked" that stays must lose kind 3, which leaves
    // all 28 characters at kind 0.
    ASSERT_EQ(DeleteStoryText(s, 20, 2), lc::kNoErr);
    kinds = PerChar(s, kSlotRangeAttrs);
    EXPECT_EQ(kinds, std::vector<std::uint16_t>(kinds.size(), 0));
    EXPECT_EQ(TextOf(s), "plain annotaed more rked end");
    // Equal neighbours merged into one run.
    EXPECT_EQ(RunCount(s), 1);
    EXPECT_EQ(CheckStoryStreams(s), lc::kNoErr);
    ASSERT_EQ(CloseStoryStorage(s), lc::kNoErr);
}

// The deletion at 4 begins right behind the annotated "cd" at 2..3 and touches none of it, so kind
// 1 stays. The marker moves from 6 to 5 and keeps its text.
TEST_F(RangeAttrs, MarkersAndOtherRunsOutsideTheDeletionKeepTheirAnnotations)
{
    StoryStorage* s = nullptr;
    ASSERT_EQ(CreateStory(&m_a, &s), lc::kNoErr);
    const std::vector<std::uint8_t> over = Annotation(kRangeAttrOverText, "ruby", 4);
    const std::vector<std::uint8_t> marker = Annotation(kRangeAttrMarker, "note", 4);
    ASSERT_EQ(Insert(s, "ab"), lc::kNoErr);
    ASSERT_EQ(Insert(s, "cd", over.data()), lc::kNoErr);     // 2..3
    ASSERT_EQ(Insert(s, "ef"), lc::kNoErr);                  // 4..5
    ASSERT_EQ(Insert(s, "\x14", marker.data()), lc::kNoErr);  // 6, a marker
    ASSERT_EQ(Insert(s, "gh"), lc::kNoErr);
    ASSERT_EQ(DeleteStoryText(s, 4, 1), lc::kNoErr);
    EXPECT_EQ(PerChar(s, kSlotRangeAttrs),
              (std::vector<std::uint16_t>{0, 0, 1, 1, 0, 2, 0, 0}));
    RangeAttrRun run{};
    ASSERT_EQ(ReadRangeAttrRun(s, 5, &run), lc::kNoErr);
    EXPECT_TRUE(IsRangeAttrMarker(run));
    EXPECT_EQ(RangeAttrTextLength(run), 4);
    // Removing the annotations of a range takes kinds 1 and 3 only, within the range.
    ASSERT_EQ(ClearRangeAnnotations(s, 0, 8), lc::kNoErr);
    EXPECT_EQ(PerChar(s, kSlotRangeAttrs),
              (std::vector<std::uint16_t>{0, 0, 0, 0, 0, 2, 0, 0}));
    EXPECT_EQ(CheckStoryStreams(s), lc::kNoErr);
    ASSERT_EQ(CloseStoryStorage(s), lc::kNoErr);
}

// The story's record with no range-attribute list (a story made before there was one).
void DropRangeAttrList(const PUBCONTEXT& ctx, StoryStorage* story)
{
    // The id is read from the open handle first, because FSDeleteList needs it after the handle is
    // closed. The list has to go from three places: the handle in memory, the list in the store
    // and the id in the story's record.
    const std::int16_t id = FSGetListId(story->lists[kSlotRangeAttrs]);
    ASSERT_EQ(FSCloseList(story->lists[kSlotRangeAttrs]), lc::kNoErr);
    story->lists[kSlotRangeAttrs] = 0;
    ASSERT_EQ(FSDeleteList(ctx.store, id), lc::kNoErr);
    HSTORELIST stories = 0;
    ASSERT_EQ(FSOpenList(ctx.store, ctx.storyListId, 1, &stories), lc::kNoErr);
    // The record is found by story id, since its index in the list of stories need not equal the
    // id.
    auto* record = reinterpret_cast<StoryRecord*>(
        FSLockElement(stories, FSIndexOfId(stories, story->storyId), 0));
    ASSERT_NE(record, nullptr);
    record->listIds[kSlotRangeAttrs] = -1;
    // The change is reported while the element is still locked, before release and close, so that
    // the -1 is what a later open of the story reads.
    FSSetListChanged(stories);
    ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(stories)), lc::kNoErr);
    ASSERT_EQ(FSReleaseElement(stories), lc::kNoErr);
    ASSERT_EQ(FSCloseList(stories), lc::kNoErr);
}

// Describes an annotation for the characters from start up to but not including end. distinct says
// how many values the range held when gathered: 1 means uniform, and 2 makes ApplyRangeAttrs treat
// the range as mixed.
RangeAttrSpec SpecOf(std::int16_t kind, const std::string& text, std::int32_t start,
                     std::int32_t end, std::int16_t distinct = 1)
{
    RangeAttrSpec spec{};
    spec.run.runLength = 1;
    spec.run.kind = kind;
    spec.run.textLength = static_cast<std::uint16_t>(text.size());
    std::memcpy(spec.run.text, text.data(), std::min(text.size(), sizeof spec.run.text));
    spec.distinct = distinct;
    spec.start = start;
    spec.end = end;
    return spec;
}

// Returns the annotation text of the run over a character. EXPECT is used because gtest's ASSERT
// macros return without a value and so do not compile in a function that returns a string.
std::string TextAt(StoryStorage* s, std::int32_t at)
{
    RangeAttrRun run{};
    EXPECT_EQ(ReadRangeAttrRun(s, at, &run), lc::kNoErr);
    return std::string(run.text, RangeAttrTextLength(run));
}

TEST_F(RangeAttrs, AStoryWithoutTheListGetsItDurablyWhenAnnotated)
{
    StoryStorage* s = nullptr;
    ASSERT_EQ(CreateStory(&m_b, &s), lc::kNoErr);
    // Kept apart because s is closed before the story is opened again by this id.
    const std::int32_t id = s->storyId;
    ASSERT_EQ(Insert(s, "one two three"), lc::kNoErr);
    DropRangeAttrList(m_b, s);
    ASSERT_EQ(CloseStoryStorage(s), lc::kNoErr);
    ReopenB();
    ASSERT_EQ(OpenStoryStorage(&m_b, id, 1, &s), lc::kNoErr);
    ASSERT_EQ(s->lists[kSlotRangeAttrs], 0u);
    RangeAttrSpec gathered{};
    // Gathering works without the list and answers as for plain text: one value, of kind 0. It is
    // ApplyRangeAttrs that makes the list.
    ASSERT_EQ(GatherRangeAttrs(s, 4, 7, &gathered), lc::kNoErr);
    // The unary plus passes an int value, so EXPECT_EQ binds no reference to the record's field.
    EXPECT_EQ(+gathered.distinct, 1);
    EXPECT_EQ(+gathered.run.kind, 0);
    ASSERT_EQ(ApplyRangeAttrs(s, SpecOf(kRangeAttrOverText, "two!", 4, 7)), lc::kNoErr);
    EXPECT_EQ(CheckStoryStreams(s), lc::kNoErr);
    ASSERT_EQ(CloseStoryStorage(s), lc::kNoErr);
    // Saved and opened again, the story names its new list and the annotation is there.
    ReopenB();
    ASSERT_EQ(OpenStoryStorage(&m_b, id, 1, &s), lc::kNoErr);
    ASSERT_NE(s->lists[kSlotRangeAttrs], 0u);
    std::vector<std::uint16_t> want(13, 0);
    std::fill(want.begin() + 4, want.begin() + 7, 1);
    EXPECT_EQ(PerChar(s, kSlotRangeAttrs), want);
    EXPECT_EQ(TextAt(s, 5), "two!");
    ASSERT_EQ(CloseStoryStorage(s), lc::kNoErr);
}

TEST_F(RangeAttrs, AListThatCannotBeRecordedIsNotLeftBehind)
{
    StoryStorage* s = nullptr;
    ASSERT_EQ(CreateStory(&m_b, &s), lc::kNoErr);
    ASSERT_EQ(Insert(s, "abc"), lc::kNoErr);
    DropRangeAttrList(m_b, s);
    // The story's record cannot be found: the list made for it goes again.
    const std::int32_t id = s->storyId;
    // With an id that no record has, the new list's id has nowhere to be written, so the call must
    // fail and leave the handle at 0.
    s->storyId = 0x7FFFFFF0;
    EXPECT_NE(ApplyRangeAttrs(s, SpecOf(kRangeAttrMark, "A", 0, 2)), lc::kNoErr);
    EXPECT_EQ(s->lists[kSlotRangeAttrs], 0u);
    std::int16_t next = -1;
    // Makes a list only to learn the latest id. The attempt in EnsureRangeAttrList then takes the
    // next one, so next + 1 must not open afterwards; this relies on ids being given out in
    // sequence.
    ASSERT_EQ(FSNewList(m_b.store, kRangeAttrRunType, &next), lc::kNoErr);
    EXPECT_EQ(EnsureRangeAttrList(s), kErrStoreNoId);
    EXPECT_EQ(s->lists[kSlotRangeAttrs], 0u);
    HSTORELIST made = 0;
    EXPECT_NE(FSOpenList(m_b.store, static_cast<std::int16_t>(next + 1), 0, &made), lc::kNoErr)
        << "the failed make deleted its list";
    // The real id is put back before the check and the close, which work on the story again.
    s->storyId = id;
    EXPECT_EQ(CheckStoryStreams(s), lc::kNoErr);
    ASSERT_EQ(CloseStoryStorage(s), lc::kNoErr);
}

TEST_F(RangeAttrs, ApplyGivesTheRangeOneRunAndGatherCountsValues)
{
    StoryStorage* s = nullptr;
    ASSERT_EQ(CreateStory(&m_a, &s), lc::kNoErr);
    const std::vector<std::uint8_t> over = Annotation(kRangeAttrOverText, "x", 1);
    const std::vector<std::uint8_t> mark = Annotation(kRangeAttrMark, ".", 1);
    ASSERT_EQ(Insert(s, "aa"), lc::kNoErr);                 // 0..1
    ASSERT_EQ(Insert(s, "bb", over.data()), lc::kNoErr);    // 2..3 kind 1 "x"
    ASSERT_EQ(Insert(s, "cc", mark.data()), lc::kNoErr);    // 4..5 kind 3
    ASSERT_EQ(Insert(s, "dd"), lc::kNoErr);                 // 6..7
    RangeAttrSpec gathered{};
    // Characters 2..5 hold kind 1 and kind 3, hence two values; the run returned is that of the
    // first character.
    ASSERT_EQ(GatherRangeAttrs(s, 2, 6, &gathered), lc::kNoErr);
    EXPECT_EQ(+gathered.distinct, 2);
    EXPECT_EQ(+gathered.run.kind, kRangeAttrOverText);
    ASSERT_EQ(GatherRangeAttrs(s, 2, 4, &gathered), lc::kNoErr);
    EXPECT_EQ(+gathered.distinct, 1);

    struct Case {
        const char* name;
        RangeAttrSpec spec;
        std::vector<std::uint16_t> kinds;
        std::int32_t runs;   // range-attribute runs after
    };
    // The middle case counts five runs for four stretches of kinds: "aa", the "b" left with kind
    // 1, the new "*" at 3..4, the old "." at 5, and "dd". The two marks are both kind 3 but differ
    // in text, so they must not merge.
    const std::vector<Case> cases = {
        // One annotation over a range that held three values: one run of its own.
        {"kind 1 over three runs", SpecOf(kRangeAttrOverText, "new", 1, 7),
         {0, 1, 1, 1, 1, 1, 1, 0}, 3},
        // A mark over part of an annotation clears what it covers first; the rest of the
        // other mark stays a run of its own.
        {"kind 3 over kinds 1 and 3", SpecOf(kRangeAttrMark, "*", 3, 5),
         {0, 0, 1, 3, 3, 3, 0, 0}, 5},
        // Kind 1 without text over a uniform range removes the annotations there.
        {"kind 1 without text", SpecOf(kRangeAttrOverText, "", 2, 4),
         {0, 0, 0, 0, 3, 3, 0, 0}, 3},
    };
    // The cases work on their own story t, so s still holds its four original pieces for the mixed
    // range below.
    for (const Case& c : cases) {
        // Each case starts from the story as built above.
        StoryStorage* t = nullptr;
        ASSERT_EQ(CreateStory(&m_a, &t), lc::kNoErr);
        ASSERT_EQ(Insert(t, "aa"), lc::kNoErr);
        ASSERT_EQ(Insert(t, "bb", over.data()), lc::kNoErr);
        ASSERT_EQ(Insert(t, "cc", mark.data()), lc::kNoErr);
        ASSERT_EQ(Insert(t, "dd"), lc::kNoErr);
        ASSERT_EQ(ApplyRangeAttrs(t, c.spec), lc::kNoErr) << c.name;
        EXPECT_EQ(PerChar(t, kSlotRangeAttrs), c.kinds) << c.name;
        EXPECT_EQ(RunCount(t), c.runs) << c.name;
        EXPECT_EQ(CheckStoryStreams(t), lc::kNoErr) << c.name;
        ASSERT_EQ(CloseStoryStorage(t), lc::kNoErr);
    }
    // A mixed range keeps each annotation's own text and gives it the other fields.
    RangeAttrSpec mixed = SpecOf(kRangeAttrOverText, "", 0, 8, 2);
    // With distinct at 2 the empty text does not remove annotations, unlike the last case above,
    // where distinct is 1.
    mixed.run.offset = 7;
    ASSERT_EQ(ApplyRangeAttrs(s, mixed), lc::kNoErr);
    EXPECT_EQ(TextAt(s, 2), "x");
    RangeAttrRun run{};
    ASSERT_EQ(ReadRangeAttrRun(s, 3, &run), lc::kNoErr);
    EXPECT_EQ(+run.offset, 7);
    // The mark lies inside the range too, but its kind is not the one applied, so it keeps kind 3
    // and offset 0.
    ASSERT_EQ(ReadRangeAttrRun(s, 4, &run), lc::kNoErr);
    EXPECT_EQ(+run.kind, kRangeAttrMark);
    EXPECT_EQ(+run.offset, 0);
    // Ranges off the story, or no kind, are refused and change nothing.
    for (const RangeAttrSpec& bad : {SpecOf(kRangeAttrMark, "*", 6, 9), SpecOf(0, "x", 0, 2),
                                     SpecOf(kRangeAttrMark, "*", 3, 3), SpecOf(5, "x", 0, 1)})
        EXPECT_EQ(ApplyRangeAttrs(s, bad), lc::kErrRefused);
    // The story has 8 characters: the four specs were refused for an end of 9, kind 0, the empty
    // range 3 to 3, and kind 5.
    EXPECT_EQ(CheckStoryStreams(s), lc::kNoErr);
    ASSERT_EQ(CloseStoryStorage(s), lc::kNoErr);
}

// A length read from a record may be larger than the 40 bytes of text, so it is capped: 40 stays
// 40, 41 becomes 40. 0xFFFF also gives 40, which shows it is not taken as a negative number.
TEST(RangeAttrRecord, TheStoredTextLengthNeverReachesPastTheField)
{
    for (const auto& [stored, want] : std::vector<std::pair<std::uint16_t, std::uint16_t>>{
             {0, 0}, {4, 4}, {40, 40}, {41, 40}, {200, 40}, {0xFFFF, 40}}) {
        RangeAttrRun run{};
        run.textLength = stored;
        EXPECT_EQ(RangeAttrTextLength(run), want) << stored;
    }
}

}  // namespace
