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

std::vector<std::uint8_t> Annotation(std::int16_t kind, const std::string& text,
                                     std::uint16_t storedLength)
{
    RangeAttrRun run{};
    run.kind = kind;
    run.textLength = storedLength;
    std::memcpy(run.text, text.data(), std::min(text.size(), sizeof run.text));
    std::vector<std::uint8_t> bytes(sizeof run);
    std::memcpy(bytes.data(), &run, sizeof run);
    return bytes;
}

lc::ErrCode Insert(StoryStorage* story, const std::string& text, const std::uint8_t* range = nullptr)
{
    const std::vector<std::uint8_t> type = Record(kSlotTypeSpecs, 0);
    return InsertStoryText(story, -2, static_cast<std::uint16_t>(text.size()), text.data(),
                           type.data(), nullptr, nullptr, nullptr, nullptr, range, nullptr);
}

std::int32_t RunCount(const StoryStorage* story)
{
    return static_cast<std::int32_t>(FSGetListElementCount(story->lists[kSlotRangeAttrs]));
}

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
    std::fill(want.begin() + 20, want.begin() + 26, 3);   // "marked" is not touched
    EXPECT_EQ(kinds, want);
    ASSERT_EQ(DeleteStoryText(s, 20, 2), lc::kNoErr);
    kinds = PerChar(s, kSlotRangeAttrs);
    EXPECT_EQ(kinds, std::vector<std::uint16_t>(kinds.size(), 0));
    EXPECT_EQ(TextOf(s), "plain annotaed more rked end");
    // Equal neighbours merged into one run.
    EXPECT_EQ(RunCount(s), 1);
    EXPECT_EQ(CheckStoryStreams(s), lc::kNoErr);
    ASSERT_EQ(CloseStoryStorage(s), lc::kNoErr);
}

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
