// Marker characters put into story text and taken out again, composed lines marked for
// composing again, and a formatted range of the layout selection composed again.
#include "edit/TextChanges.h"

#include "edit/TextSelection.h"
#include "store/NeutralServices.h"
#include "store/services/ComposeServices.h"
#include "store/services/EditServices.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "text/TextCursor.h"
#include "text/tests/StoryEditFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace story_edit_test;

struct SelectionCall {
    StoryStorage* storage;
    std::int32_t position;
    std::int32_t delta;
};
std::vector<SelectionCall>& SelectionCalls()
{
    static std::vector<SelectionCall> calls;
    return calls;
}

// Letters are stepped over on the walk back to a word's start, a space is a clean break.
std::uint16_t WordClasses(std::uint8_t c)
{
    if ((c >= 'a' && c <= 'z') || c == 17)
        return kClassWordRun;
    if (c == ' ')
        return kClassCleanBreak;
    return 0;
}

class TextChanges : public TwoPubsTest {
protected:
    void SetUp() override
    {
        TwoPubsTest::SetUp();
        ComposeServices compose = NeutralCompose();
        compose.charClassFlags = &WordClasses;
        ASSERT_EQ(RegisterServices(compose), lc::kNoErr);
        EditServices edit = NeutralEdit();
        SetTextChangeEntries(&edit);
        edit.adjustSelectionForEdit = [](StoryStorage* storage, std::int32_t position,
                                         std::int32_t delta) {
            SelectionCalls().push_back({storage, position, delta});
        };
        ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
        SelectionCalls().clear();
    }
    void TearDown() override
    {
        EXPECT_EQ(RegisterServices(NeutralCompose()), lc::kNoErr);
        EXPECT_EQ(RegisterServices(NeutralEdit()), lc::kNoErr);
        TwoPubsTest::TearDown();
    }
    static void Insert(StoryStorage* story, const std::string& text, std::uint16_t font,
                       const std::vector<std::uint8_t>& object = {})
    {
        const std::vector<std::uint8_t> type = Record(kSlotTypeSpecs, font);
        ASSERT_EQ(InsertStoryText(story, -2, static_cast<std::uint16_t>(text.size()),
                                  text.data(), type.data(), nullptr, nullptr,
                                  object.empty() ? nullptr : object.data(), nullptr, nullptr,
                                  nullptr),
                  lc::kNoErr);
    }
};

// A marker goes between the letters it was put between: after an inline graphic the graphic
// stays anchored at its own character, and at a change of format the marker takes the
// format of the letter before it. Every run list still covers the text.
TEST_F(TextChanges, AMarkerTakesTheRunsOfTheCharacterBeforeIt)
{
    StoryStorage* story = ComposedStory(&m_a, cursor_model::Layout{});
    ASSERT_NE(story, nullptr);
    Insert(story, "sil", 1);
    Insert(story, "\x11", 1, InlineBoxRecord());   // an inline graphic inside the word
    Insert(story, "ben", 1);
    Insert(story, "trennung", 2);
    ASSERT_EQ(AnchorsOf(story, kSlotInlineObjects), std::vector<std::uint32_t>{3});

    ASSERT_EQ(InsertMarkerChar(story, 4, kMarkerHyphen), lc::kNoErr);        // "sil\x11" | "ben"
    ASSERT_EQ(InsertMarkerChar(story, 8, kMarkerHyphenKind4), lc::kNoErr);   // "ben" | "trennung"
    ASSERT_EQ(InsertMarkerChar(story, 13, kMarkerHyphenKind5), lc::kNoErr);  // "tren" | "nung"
    EXPECT_EQ(TextOf(story), std::string("sil\x11\x15" "ben\x16tren\x17nung"));
    EXPECT_EQ(AnchorsOf(story, kSlotInlineObjects), std::vector<std::uint32_t>{3});
    std::vector<std::uint16_t> fonts(9, 1);
    fonts.insert(fonts.end(), 9, 2);
    EXPECT_EQ(PerChar(story, kSlotTypeSpecs), fonts);
    EXPECT_EQ(CheckStoryStreams(story), lc::kNoErr);

    ASSERT_EQ(SelectionCalls().size(), 3u);
    EXPECT_EQ(SelectionCalls()[1].storage, story);
    EXPECT_EQ(SelectionCalls()[1].position, 8);
    EXPECT_EQ(SelectionCalls()[1].delta, 1);

    ASSERT_EQ(InsertMarkerChar(story, 0, kMarkerHyphen), lc::kNoErr);
    ASSERT_EQ(InsertMarkerChar(story, 19, kMarkerHyphen), lc::kNoErr);   // at the end
    EXPECT_EQ(TextOf(story), std::string("\x15sil\x11\x15" "ben\x16tren\x17nung\x15"));
    EXPECT_EQ(CheckStoryStreams(story), lc::kNoErr);
    ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);
}

TEST_F(TextChanges, AMarkerIsRefusedWhereItCannotGo)
{
    StoryStorage* story = ComposedStory(&m_a, cursor_model::Layout{});
    ASSERT_NE(story, nullptr);
    Insert(story, "word", 1);
    StoryStorage* plain = nullptr;
    ASSERT_EQ(CreateStoryOfKind(&m_a, 1, &plain), lc::kNoErr);
    Insert(plain, "word", 1);
    const StoryImage before = ImageOf(story);
    const StoryImage plainBefore = ImageOf(plain);

    struct Case {
        StoryStorage* storage;
        std::int32_t position;
        std::uint8_t code;
    } const cases[] = {
        {nullptr, 0, kMarkerHyphen}, {story, -1, kMarkerHyphen}, {story, 5, kMarkerHyphen},
        {plain, 2, kMarkerHyphen},   {story, 2, 24},             {story, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << " code " << int{c.code});
        EXPECT_EQ(InsertMarkerChar(c.storage, c.position, c.code), kErrMarkerRefused);
    }
    EXPECT_EQ(ImageOf(story), before);
    EXPECT_EQ(ImageOf(plain), plainBefore);
    EXPECT_TRUE(SelectionCalls().empty());
    ASSERT_EQ(CloseStoryStorage(plain), lc::kNoErr);
    ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);
}

// A paragraph change takes the markers out again: only the three marker codes of the range
// go, the runs and the composed blocks shrink with them, and the layout selection's ends
// beyond each one move back.
TEST_F(TextChanges, MarkersOfTheRangeAreRemovedWithTheirRuns)
{
    StoryStorage* story = ComposedStory(&m_a, cursor_model::Layout{});
    ASSERT_NE(story, nullptr);
    Insert(story, "silben", 1);
    Insert(story, "trennung", 2);
    ASSERT_EQ(InsertMarkerChar(story, 3, kMarkerHyphen), lc::kNoErr);        // "sil" | "ben"
    ASSERT_EQ(InsertMarkerChar(story, 7, kMarkerHyphenKind4), lc::kNoErr);   // "ben" | "tren"
    ASSERT_EQ(InsertMarkerChar(story, 12, kMarkerHyphenKind5), lc::kNoErr);  // "tren" | "nung"
    ASSERT_EQ(TextOf(story), std::string("sil\x15" "ben\x16tren\x17nung"));
    SelectionCalls().clear();

    std::int32_t removed = -1;
    // The range ends before the last marker: that one stays.
    ASSERT_EQ(RemoveMarkerChars(story, 0, 12, &removed), lc::kNoErr);
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(TextOf(story), std::string("silbentren\x17nung"));
    std::vector<std::uint16_t> fonts(6, 1);
    fonts.insert(fonts.end(), 9, 2);
    EXPECT_EQ(PerChar(story, kSlotTypeSpecs), fonts);
    EXPECT_EQ(CheckStoryStreams(story), lc::kNoErr);
    ASSERT_EQ(SelectionCalls().size(), 2u);
    EXPECT_EQ(SelectionCalls()[0].position, 7);   // from the end backwards
    EXPECT_EQ(SelectionCalls()[0].delta, -1);
    EXPECT_EQ(SelectionCalls()[1].position, 3);

    // A range without markers, and ranges that cannot be, change nothing.
    const StoryImage before = ImageOf(story);
    ASSERT_EQ(RemoveMarkerChars(story, 0, 10, &removed), lc::kNoErr);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(RemoveMarkerChars(story, 10, 6, &removed), kErrStoreBadArgument);
    EXPECT_EQ(RemoveMarkerChars(story, -1, 2, &removed), lc::kErrRefused);
    EXPECT_EQ(RemoveMarkerChars(nullptr, 0, 2, &removed), lc::kErrRefused);
    EXPECT_EQ(RemoveMarkerChars(story, 0, 2, nullptr), lc::kErrRefused);
    EXPECT_EQ(ImageOf(story), before);
    ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);
}

// The marking starts at the word holding the position and ends with the line and the block
// that reach the range's end.
TEST_F(TextChanges, TheLinesAndBlocksOfTheRangeAndItsWordAreMarked)
{
    cursor_model::Layout layout;
    layout.text = "one two thr" "ee four";   // lines 0-3, 4-10 | 11-17
    layout.blocks = {Lines({4, 7}), Lines({7})};
    struct Case {
        std::int32_t position;
        std::int32_t length;
        std::vector<bool> lines;
        std::vector<bool> blocks;
    } const cases[] = {
        {0, 2, {true, false, false}, {true, false}},
        {5, 0, {false, true, false}, {true, false}},
        {10, 1, {false, true, false}, {true, false}},    // "thr": back to 8, ends at 11
        {12, 1, {false, true, true}, {true, true}},      // "three" starts on the line before
        {15, 3, {false, false, true}, {false, true}},    // after the space
        {2, 14, {true, true, true}, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << "+" << c.length);
        StoryStorage* story = ComposedStory(&m_a, layout);
        ASSERT_NE(story, nullptr);
        ASSERT_EQ(story->flags & kStoryNeedsCompose, 0);
        ASSERT_EQ(InvalStoryRange(story, c.position, c.length), lc::kNoErr);
        const std::vector<LineRun> lines = LineRunsOf(story);
        const std::vector<BlockEntry> blocks = BlocksOf(story);
        ASSERT_EQ(lines.size(), c.lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ((lines[i].flags & kLineRunChanged) != 0, c.lines[i]) << "line " << i;
        for (std::size_t i = 0; i < blocks.size(); ++i)
            EXPECT_EQ((blocks[i].flags & kBlockEntryRecompose) != 0, c.blocks[i]) << "block " << i;
        EXPECT_NE(story->flags & kStoryNeedsCompose, 0);
        ExpectComposedInStep(story);
        ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);
    }
}

TEST_F(TextChanges, StoriesWithoutComposedLinesAndBadRangesAreLeftAlone)
{
    StoryStorage* empty = ComposedStory(&m_a, cursor_model::Layout{});
    ASSERT_NE(empty, nullptr);
    Insert(empty, "not composed", 1);
    EXPECT_EQ(InvalStoryRange(empty, 2, 3), lc::kNoErr) << "an empty block list";
    EXPECT_EQ(empty->flags & kStoryNeedsCompose, 0);
    StoryStorage* plain = nullptr;
    ASSERT_EQ(CreateStoryOfKind(&m_a, 1, &plain), lc::kNoErr);
    Insert(plain, "plain", 1);
    EXPECT_EQ(InvalStoryRange(plain, 1, 1), lc::kNoErr);
    EXPECT_EQ(InvalStoryRange(nullptr, 0, 1), lc::kErrRefused);

    cursor_model::Layout layout;
    layout.text = "one two";
    layout.blocks = {Lines({7})};
    StoryStorage* story = ComposedStory(&m_a, layout);
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(InvalStoryRange(story, -1, 1), lc::kErrRefused);
    EXPECT_EQ(InvalStoryRange(story, 1, -1), lc::kErrRefused);
    EXPECT_EQ(InvalStoryRange(story, 8, 0), kErrStoreBadArgument);
    EXPECT_EQ(LineRunsOf(story)[0].flags & kLineRunChanged, 0);
    EXPECT_EQ(story->flags & kStoryNeedsCompose, 0);
    for (StoryStorage* s : {story, plain, empty})
        ASSERT_EQ(CloseStoryStorage(s), lc::kNoErr);
}

// A formatted range is composed again only in a story the layout selection holds, and with
// `locate` only where a text block holds its start: else nothing is marked.
TEST_F(TextChanges, AFormattedRangeNeedsTheSelectionsStoryAndABlockHoldingIt)
{
    ResetTextEdit();
    EXPECT_EQ(RecomposeSpecRange(0, 1, 1), lc::kErrRefused) << "no selection story";
    StoryStorage* story = ComposedStory(&m_a, cursor_model::Layout{});
    ASSERT_NE(story, nullptr);
    Insert(story, "not placed", 1);
    TextEdit().selStory = story;
    EXPECT_EQ(RecomposeSpecRange(2, 3, 1), kErrSpecRangeNotPlaced);
    EXPECT_EQ(RecomposeSpecRange(-1, 3, 1), lc::kErrRefused);
    EXPECT_EQ(story->flags & kStoryNeedsCompose, 0) << "nothing marked";
    ResetTextEdit();
    ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);
}

// By story id, in the current publication and in another one open beside it: the story is
// opened, marked and closed, and what was marked is kept.
TEST_F(TextChanges, AStoryNamedByItsIdIsOpenedMarkedAndClosed)
{
    cursor_model::Layout layout;
    layout.text = "one two thr" "ee four";
    layout.blocks = {Lines({4, 7}), Lines({7})};
    for (PUBCONTEXT* ctx : {&m_a, &m_b}) {
        SCOPED_TRACE(ctx == &m_a ? "current" : "other");
        StoryStorage* story = ComposedStory(ctx, layout);
        ASSERT_NE(story, nullptr);
        const std::int32_t id = story->storyId;
        ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);

        ASSERT_EQ(InvalStoryRangeOf(ctx->store, id, 12, 1), lc::kNoErr);
        ASSERT_EQ(OpenStoryStorage(ctx, id, 0, &story), lc::kNoErr);
        const std::vector<LineRun> lines = LineRunsOf(story);
        EXPECT_EQ(lines[0].flags & kLineRunChanged, 0);
        EXPECT_NE(lines[1].flags & kLineRunChanged, 0);
        EXPECT_NE(lines[2].flags & kLineRunChanged, 0);
        EXPECT_NE(BlocksOf(story)[1].flags & kBlockEntryRecompose, 0);
        EXPECT_NE(story->flags & kStoryNeedsCompose, 0);
        ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);

        EXPECT_EQ(InvalStoryRangeOf(ctx->store, id + 1000, 0, 1), kErrStoreNoId);
    }
}

}  // namespace
