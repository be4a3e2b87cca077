/*
 * Checks how a selection over a story behaves when it is read for formatting, edited, pasted into
 * and extended. The fixture opens a file-backed story; the tests write text, build a selection
 * with a chosen bias at either end, call an operation and compare the resulting text and offsets.
 * Bias settles where a caret goes when text is inserted right at it: 0 stays in front, 1 moves
 * behind. The link test registers fake hyperlink services that read the story through a global
 * pointer and log their calls in global vectors, so it sets the pointer and clears the logs before
 * it edits.
 */
#include "text/TextRange.h"

#include "platform/base/ByteOrder.h"
#include "store/NeutralServices.h"
#include "store/PubContext.h"
#include "store/services/HyperlinkServices.h"
#include "text/EditLog.h"
#include "text/Paragraphs.h"
#include "text/RunLists.h"
#include "text/ScratchStory.h"
#include "text/Story.h"
#include "text/StoryObject.h"
#include "text/StoryTextBuffer.h"
#include "text/TextSpecs.h"
#include "text/tests/CharClassFixture.h"
#include "text/tests/OpenStoryFixture.h"
#include "text/tests/StoryEditFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The story the fake link services read, and the calls they saw.
Story* g_linkStory = nullptr;
// Offsets of both markers of a pair that deleteTextLinks found whole inside its range, the earlier
// marker first.
std::vector<std::pair<std::uint32_t, std::uint32_t>> g_droppedPairs;
// Markers that had no partner between the range start and themselves.
std::vector<std::uint32_t> g_openMarkers;
// Ranges handed to deleteRangeHyperlinks, which show at what offsets the old text stood when the
// service was called.
std::vector<std::pair<std::uint32_t, std::uint32_t>> g_rangeDeletes;

bool IsMarker(std::uint32_t offset)
{
    // Needs g_linkStory to point at the edited story before a fake service runs.
    return *g_linkStory->TextBuffer()->CharAt(offset) == kMarkerChar18;
}

// Pairs the markers 18 of the range from its end: the last one with the one before it.
HyperlinkServices FakeLinks()
{
    // Starts from the neutral set, so the services not replaced below keep their neutral
    // behaviour.
    HyperlinkServices t = NeutralHyperlinks();
    t.deleteRangeHyperlinks = [](HSTORE, std::int32_t, std::uint32_t start, std::uint32_t end) {
        g_rangeDeletes.emplace_back(start, end);
    };
    t.rangeHasLinkMarkers = [](HSTORE, std::int32_t, std::uint32_t start, std::uint32_t end) {
        for (std::uint32_t i = start; i < end; ++i)
            if (IsMarker(i))
                return true;
        return false;
    };
    // Handles one piece per call, working from the end: *pieceStart is where that piece begins,
    // and *open is 1 when the marker there has no partner in the range. For 3 to 9 with markers at
    // 4 and 7, last stops at 8 and first at 5, giving piece start 4 and the pair 4, 7.
    t.deleteTextLinks = [](HSTORE, std::int32_t, std::uint32_t start, std::uint32_t end,
                           std::uint32_t* pieceStart, std::int16_t* open) {
        *pieceStart = start;
        *open = 0;
        // last and first stand one past the marker they found, so reaching start means there was
        // none, and the unsigned offsets cannot run below start.
        std::uint32_t last = end;
        while (last > start && !IsMarker(last - 1))
            --last;
        if (last == start)
            return lc::kNoErr;
        std::uint32_t first = last - 1;
        while (first > start && !IsMarker(first - 1))
            --first;
        if (first == start) {
            *pieceStart = last - 1;
            *open = 1;
            g_openMarkers.push_back(last - 1);
        } else {
            *pieceStart = first - 1;
            g_droppedPairs.emplace_back(first - 1, last - 1);
        }
        return lc::kNoErr;
    };
    return t;
}

class TextRangeTest : public OpenStoryTest {
protected:
    void SetUp() override
    {
        BuildStory(Backing::File, "text_range_");   // registers the quiet services first
        RegisterCharClasses();
        ResetDbcsCache();
    }
    void TearDown() override
    {
        OpenStoryTest::TearDown();
        // The neutral services go back in before g_linkStory is cleared, so the fakes are no
        // longer registered once they have no story to read.
        EXPECT_EQ(RegisterServices(NeutralCompose()), lc::kNoErr);
        EXPECT_EQ(RegisterServices(NeutralHyperlinks()), lc::kNoErr);
        g_linkStory = nullptr;
    }

    std::string Text() { return story_edit_test::TextOf(m_story->Storage()); }

    // A selection [start, end) with the given biases.
    TextSelection* Select(std::uint32_t start, std::uint32_t end, std::int32_t startBias,
                          std::int32_t endBias)
    {
        // The same TextPos serves for both ends, so it is released before it is set up again. The
        // caller deletes the returned selection.
        TextPos at;
        InitTextPos(&at, m_story, startBias);
        SetTextPosOffset(&at, start);
        auto* sel = new TextSelection(&at);
        ReleaseTextPos(&at);
        InitTextPos(&at, m_story, endBias);
        SetTextPosOffset(&at, end);
        // The end itself and the position passed to SetRangeEnd both carry endBias, so the result
        // does not depend on which of the two biases the call keeps.
        sel->End()->bias = endBias;
        sel->SetRangeEnd(&at);
        ReleaseTextPos(&at);
        // Anchors the start, which leaves the end as the active side.
        sel->SetRangeAnchor(0);
        return sel;
    }

    static std::pair<std::uint32_t, std::uint32_t> Offsets(TextRange* range)
    {
        return {TextPosOffset(range->Start()), TextPosOffset(range->End())};
    }
};

TEST_F(TextRangeTest, ACaretTakesItsTypeFromTheNextCharacterOnlyAtAWordStart)
{
    Write("ab cd");
    // The runs split at 1, 2, 3 and 4 and are numbered from 100, so the font tells which character
    // was read. A caret at 4 gives 103, from the character before it; a caret at 3 gives 103 too,
    // from the one after it. The range 1 to 4 gives 101, its first character.
    NumberRuns(kSlotTypeSpecs, {1, 2, 3, 4}, offsetof(lc::TypeSpec, font));
    struct Case {
        std::uint32_t start, end;
        std::uint8_t font;
    };
    // 3 follows the space: the word's first character; 1 and 4 are inside words.
    for (const Case& c : {Case{0, 0, 100}, Case{1, 1, 100}, Case{3, 3, 103}, Case{4, 4, 103},
                          Case{1, 4, 101}}) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        TextSelection* sel = Select(c.start, c.end, 1, 1);
        lc::TypeSpec spec{};
        ASSERT_EQ(sel->GetRangeSpec(kSpecType, reinterpret_cast<std::uint8_t*>(&spec)),
                  lc::kNoErr);
        EXPECT_EQ(spec.font, c.font);
        delete sel;
    }
}

TEST_F(TextRangeTest, ACaretAfterAParagraphMarkTakesTheNewParagraphsFormat)
{
    Write("ab\rcd");
    // Characters 0 to 2, the mark included, have alignment 100 and the rest 101. A caret at 3 must
    // give 101 although the character before it is the mark with 100.
    NumberRuns(kSlotParaSpecs, {3}, offsetof(lc::ParaSpec, alignment));
    for (const auto& [at, alignment] :
         std::vector<std::pair<std::uint32_t, std::uint8_t>>{{2, 100}, {3, 101}, {4, 101}}) {
        SCOPED_TRACE(at);
        TextSelection* sel = Select(at, at, 1, 1);
        lc::ParaSpec spec{};
        ASSERT_EQ(sel->GetRangeSpec(kSpecPara, reinterpret_cast<std::uint8_t*>(&spec)),
                  lc::kNoErr);
        EXPECT_EQ(spec.alignment, alignment);
        delete sel;
    }
    TextSelection* sel = Select(0, 0, 1, 1);
    std::uint8_t out[kTypeSpecSize];
    // A spec kind that GetRangeSpec does not know is reported as an error; out is not read
    // afterwards.
    EXPECT_EQ(sel->GetRangeSpec(7, out), kErrRangeSpec);
    delete sel;
}

TEST_F(TextRangeTest, ReplacingTextLeavesTheNewTextSelectedOrACaretInFrontByTheEndsBias)
{
    struct Case {
        std::int32_t startBias, endBias;
        std::uint32_t start, end;
    };
    // The new text takes 2 to 5. With end bias 1 the end goes behind it; with 0 both ends stay at
    // 2. The start stays at 2 even with bias 1, and its bias must be unchanged after the edit.
    for (const Case& c : {Case{1, 1, 2, 5}, Case{0, 1, 2, 5}, Case{1, 0, 2, 2}, Case{0, 0, 2, 2}}) {
        SCOPED_TRACE(testing::Message() << c.startBias << "/" << c.endBias);
        Write("0123456789");
        TextSelection* sel = Select(2, 7, c.startBias, c.endBias);
        ASSERT_EQ(sel->InsertRangeText("abc", 0, 1, false, nullptr), lc::kNoErr);
        EXPECT_EQ(Text(), "01abc789");
        EXPECT_EQ(Offsets(sel), (std::pair<std::uint32_t, std::uint32_t>{c.start, c.end}));
        EXPECT_TRUE(sel->IsAnchoredAtStart());
        EXPECT_EQ(sel->Start()->bias, c.startBias);
        delete sel;
        // The cases share one story, so it is emptied before the next one writes its ten digits.
        ASSERT_EQ(DeleteStoryRange(m_story, 0, m_story->Length(), true, 1), lc::kNoErr);
    }
}

TEST_F(TextRangeTest, InsertingIntoACaretPutsTheTextThereAndNothingElse)
{
    Write("0123");
    // Both carets stand at 3, and the insertion goes through only one of them. The other must
    // still follow the edit: with bias 1 it moves behind the two new characters, to 5.
    TextSelection* before = Select(3, 3, 0, 0);
    TextSelection* after = Select(3, 3, 1, 1);
    ASSERT_EQ(before->InsertRangeText("xy", 2, 1, false, nullptr), lc::kNoErr);
    EXPECT_EQ(Text(), "012xy3");
    EXPECT_EQ(Offsets(before), (std::pair<std::uint32_t, std::uint32_t>{3, 3}));
    EXPECT_EQ(Offsets(after), (std::pair<std::uint32_t, std::uint32_t>{5, 5}));
    delete before;
    delete after;
}

TEST_F(TextRangeTest, DeletingLeavesACaretAtTheStartWithTheRecordedOffsetsInStep)
{
    Write("0123456");
    TextSelection* sel = Select(2, 5, 1, 1);
    ASSERT_EQ(sel->DeleteRangeText(1), lc::kNoErr);
    EXPECT_EQ(Text(), "0156");
    EXPECT_EQ(Offsets(sel), (std::pair<std::uint32_t, std::uint32_t>{2, 2}));
    // The active offset was 5 before the deletion; left alone, it would point past the four
    // characters that remain.
    EXPECT_EQ(sel->AnchorOffset(), 2);
    EXPECT_EQ(sel->ActiveOffset(), 2);
    delete sel;
}

TEST_F(TextRangeTest, PastingReplacesTheRangeByTheReadersText)
{
    Write("0123456");
    std::unique_ptr<ScratchStory> reader;
    ASSERT_EQ(ScratchStory::Create(&m_ctx, -1, false, &reader), lc::kNoErr);
    // The reader holds "01". Deleting 3 to 5 leaves "01256", and the paste at 3 makes it
    // "0120156".
    ASSERT_EQ(reader->CopyIn(m_story->Storage(), 0, 2, false), lc::kNoErr);
    TextSelection* sel = Select(3, 5, 1, 1);
    ASSERT_EQ(sel->PasteIntoRange(reader.get()), lc::kNoErr);
    EXPECT_EQ(Text(), "0120156");
    // The caret left by the deletion goes behind the pasted text.
    EXPECT_EQ(sel->ActiveOffset(), 5);
    EXPECT_EQ(Offsets(sel), (std::pair<std::uint32_t, std::uint32_t>{5, 5}));
    delete sel;
}

TEST_F(TextRangeTest, ExtendingSwapsTheEndsWhenTheActiveEndPassesTheAnchor)
{
    Write("0123456");
    TextSelection* sel = Select(2, 2, 1, 1);
    // The anchor stays at 2 throughout. The active end goes from 2 to -3, held at 0, and then from
    // 0 to 9, held at the text length 7; crossing the anchor swaps which end of the range is the
    // anchored one.
    sel->ExtendBy(-5);   // past the story start
    EXPECT_EQ(Offsets(sel), (std::pair<std::uint32_t, std::uint32_t>{0, 2}));
    EXPECT_FALSE(sel->IsAnchoredAtStart());
    sel->ExtendBy(9);    // past the anchor and the story end
    EXPECT_EQ(Offsets(sel), (std::pair<std::uint32_t, std::uint32_t>{2, 7}));
    EXPECT_TRUE(sel->IsAnchoredAtStart());

    TextPos q;
    InitTextPos(&q, m_story, 0);
    SetTextPosOffset(&q, 1);
    sel->ExtendTo(&q);   // before the anchor at 2
    EXPECT_EQ(Offsets(sel), (std::pair<std::uint32_t, std::uint32_t>{1, 2}));
    EXPECT_FALSE(sel->IsAnchoredAtStart());
    EXPECT_EQ(TextPosOffset(sel->AnchorPos()), 2u);
    SetTextPosOffset(&q, 4);
    sel->ExtendTo(&q);
    EXPECT_EQ(Offsets(sel), (std::pair<std::uint32_t, std::uint32_t>{2, 4}));
    EXPECT_TRUE(sel->IsAnchoredAtStart());
    sel->SetRangeAnchor(0);
    EXPECT_EQ(sel->IsForward(), 1);
    TextPos anchor;
    // AnchorOffsetPos sets up the position it is given, so it is released here like one made with
    // InitTextPos.
    sel->AnchorOffsetPos(&anchor);
    EXPECT_EQ(TextPosOffset(&anchor), 2u);
    ReleaseTextPos(&anchor);
    ReleaseTextPos(&q);
    delete sel;
}

TEST_F(TextRangeTest, ReplacingTextThatHoldsLinkMarkersDeletesThemWithIt)
{
    ASSERT_EQ(RegisterServices(FakeLinks()), lc::kNoErr);
    g_linkStory = m_story;
    // The logs are globals that outlive a test, so they are emptied before the first edit.
    g_droppedPairs.clear();
    g_openMarkers.clear();
    g_rangeDeletes.clear();
    // A pair inside the old text, then a marker whose partner lies before the range.
    Write("ab\x12" "cd\x12" "ef");
    TextSelection* sel = Select(1, 7, 1, 1);
    ASSERT_EQ(sel->InsertRangeText("XY", 0, 1, false, nullptr), lc::kNoErr);
    EXPECT_EQ(Text(), "aXYf");
    EXPECT_EQ(Offsets(sel), (std::pair<std::uint32_t, std::uint32_t>{1, 3}));
    // The new text goes in at 1 before the old text is deleted, so the old range 1 to 7 stands at
    // 3 to 9 when the services are called, and its markers at 4 and 7.
    EXPECT_EQ(g_rangeDeletes, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{3, 9}}));
    EXPECT_EQ(g_droppedPairs, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{4, 7}}));
    EXPECT_TRUE(g_openMarkers.empty());
    delete sel;

    ASSERT_EQ(DeleteStoryRange(m_story, 0, m_story->Length(), true, 1), lc::kNoErr);
    // The literals are split because b, c and d are hex digits and would otherwise be read as part
    // of the \x12 escape.
    Write("a\x12" "bc\x12" "d");
    sel = Select(3, 6, 1, 1);
    ASSERT_EQ(sel->InsertRangeText("Z", 0, 1, false, nullptr), lc::kNoErr);
    EXPECT_EQ(Text(), "a\x12" "bZ");
    // "Z" pushes the marker from 4 to 5. Its partner at 1 lies before the range and stays in the
    // text, while the marker at 5 goes with the old text.
    EXPECT_EQ(g_openMarkers, (std::vector<std::uint32_t>{5}));
    delete sel;
}

}  // namespace
