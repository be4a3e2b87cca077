#include "text/StoryEdit.h"

#include "text/RunLists.h"
#include "text/Story.h"
#include "text/tests/StoryEditFixture.h"

#include "platform/store/Store.h"
#include "store/NeutralServices.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/Segment.h"
#include "store/services/ColorServices.h"
#include "store/services/ComposeServices.h"
#include "store/services/ToolsServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace story_edit_test;

// `syllables` Hangul syllables of the KS X 1001 block, two bytes each in CP949.
std::string Hangul(int syllables, int seed = 0)
{
    std::string text;
    for (int i = 0; i < syllables; ++i) {
        text += static_cast<char>(0xB0 + (seed + i) % 25);
        text += static_cast<char>(0xA1 + (seed * 7 + i) % 94);
    }
    return text;
}

lc::ErrCode Insert(StoryStorage* story, std::int32_t at, const std::string& text,
                   std::uint16_t font, const std::uint8_t* range = nullptr,
                   const std::uint8_t* link = nullptr, const std::uint8_t* object = nullptr)
{
    const std::vector<std::uint8_t> type = Record(kSlotTypeSpecs, font);
    return InsertStoryText(story, at, static_cast<std::uint16_t>(text.size()), text.data(),
                           type.data(), nullptr, nullptr, object, link, range, nullptr);
}

using TwoPubs = TwoPubsTest;

TEST_F(TwoPubs, KoreanTextWithSeveralTypeSpecsIsEditedAndCopiedIntoAnotherPublication)
{
    StoryStorage* a = nullptr;
    ASSERT_EQ(CreateStory(&m_a, &a), lc::kNoErr);
    const std::string k1 = Hangul(10), k2 = Hangul(6, 3), k3 = Hangul(4, 11);
    ASSERT_EQ(Insert(a, -2, k1, 1), lc::kNoErr);
    ASSERT_EQ(Insert(a, -2, " and ", 2), lc::kNoErr);
    ASSERT_EQ(Insert(a, -2, k2, 3), lc::kNoErr);
    ASSERT_EQ(Insert(a, 6, k3, 4), lc::kNoErr);        // inside the first run
    ASSERT_EQ(Insert(a, 0, "", 9), lc::kNoErr);        // nothing at all
    std::string text = k1.substr(0, 6) + k3 + k1.substr(6) + " and " + k2;
    std::vector<std::uint16_t> fonts;
    fonts.insert(fonts.end(), 6, 1);
    fonts.insert(fonts.end(), k3.size(), 4);
    fonts.insert(fonts.end(), k1.size() - 6, 1);
    fonts.insert(fonts.end(), 5, 2);
    fonts.insert(fonts.end(), k2.size(), 3);
    EXPECT_EQ(TextOf(a), text);
    EXPECT_EQ(PerChar(a, kSlotTypeSpecs), fonts);

    // A deletion across three runs; the runs of the same font meet and merge.
    ASSERT_EQ(DeleteStoryText(a, 4, 24), lc::kNoErr);
    text.erase(4, 24);
    fonts.erase(fonts.begin() + 4, fonts.begin() + 28);
    EXPECT_EQ(TextOf(a), text);
    EXPECT_EQ(PerChar(a, kSlotTypeSpecs), fonts);
    EXPECT_EQ(CheckStoryStreams(a), lc::kNoErr);

    // Copies into a story of the second publication: all of it, then a part in the middle.
    StoryStorage* b = nullptr;
    ASSERT_EQ(CreateStory(&m_b, &b), lc::kNoErr);
    const std::int32_t bId = b->storyId;
    ASSERT_EQ(Insert(b, -2, "[]", 7), lc::kNoErr);
    ASSERT_EQ(CopyStoryText(a, b, 0, static_cast<std::int32_t>(text.size()), 1), lc::kNoErr);
    ASSERT_EQ(CopyStoryText(a, b, 2, 8, -2), lc::kNoErr);
    const std::string expected = "[" + text + "]" + text.substr(2, 8);
    std::vector<std::uint16_t> expectedFonts{7};
    expectedFonts.insert(expectedFonts.end(), fonts.begin(), fonts.end());
    expectedFonts.push_back(7);
    expectedFonts.insert(expectedFonts.end(), fonts.begin() + 2, fonts.begin() + 10);
    EXPECT_EQ(TextOf(b), expected);
    EXPECT_EQ(PerChar(b, kSlotTypeSpecs), expectedFonts);
    EXPECT_EQ(CheckStoryStreams(b), lc::kNoErr);
    EXPECT_EQ(TextOf(a), text);   // the source is as it was
    ASSERT_EQ(CloseStoryStorage(b), lc::kNoErr);
    ASSERT_EQ(CloseStoryStorage(a), lc::kNoErr);

    // The copy is in the second publication's file.
    ReopenB();
    ASSERT_EQ(OpenStoryStorage(&m_b, bId, 0, &b), lc::kNoErr);
    EXPECT_EQ(TextOf(b), expected);
    EXPECT_EQ(PerChar(b, kSlotTypeSpecs), expectedFonts);
    ASSERT_EQ(CloseStoryStorage(b), lc::kNoErr);
}

TEST_F(TwoPubs, ArgumentsOutsideTheTextAreRefused)
{
    StoryStorage* a = nullptr;
    ASSERT_EQ(CreateStory(&m_a, &a), lc::kNoErr);
    ASSERT_EQ(Insert(a, -2, "abcdef", 1), lc::kNoErr);
    EXPECT_EQ(Insert(a, 7, "x", 1), kErrStoreBadArgument);
    EXPECT_EQ(Insert(a, -1, "x", 1), kErrStoreBadArgument);
    EXPECT_EQ(DeleteStoryText(a, 4, 3), kErrStoreBadArgument);
    EXPECT_EQ(CopyStoryText(a, nullptr, 0, 1, 0), lc::kErrRefused);
    EXPECT_EQ(CopyStoryText(a, a, 0, 4, 2), kErrStoreBadArgument);   // into itself
    ASSERT_EQ(CopyStoryText(a, a, 1, 2, 0), lc::kNoErr);            // before itself
    ASSERT_EQ(CopyStoryText(a, a, 0, 2, -2), lc::kNoErr);           // after itself
    EXPECT_EQ(TextOf(a), "bcabcdefbc");
    EXPECT_EQ(CheckStoryStreams(a), lc::kNoErr);
    ASSERT_EQ(CloseStoryStorage(a), lc::kNoErr);
}

// Pieces of a copy: at most 65535 characters, never past the end of a run.
TEST_F(TwoPubs, SeventyThousandCharactersAreCopiedInPieces)
{
    struct Insertion {
        std::uint16_t length;
        std::uint16_t font;
        std::uint16_t para;
    };
    struct Case {
        const char* name;
        std::vector<Insertion> insertions;   // appended in turn; a run takes what fits
        std::vector<std::uint32_t> pieces;
    };
    const Case cases[] = {
        {"one font", {{65535, 1, 1}, {4465, 1, 1}}, {65535, 4465}},
        {"two fonts", {{40000, 1, 1}, {30000, 2, 1}}, {40000, 30000}},
        // TypeSpec runs 65010 + 4990, ParaSpec runs 10 + 65000 + 4990.
        {"the shortest run", {{10, 1, 1}, {65000, 1, 2}, {4990, 2, 2}}, {10, 65000, 4990}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoryStorage* a = nullptr;
        StoryStorage* b = nullptr;
        ASSERT_EQ(CreateStory(&m_a, &a), lc::kNoErr);
        ASSERT_EQ(CreateStory(&m_b, &b), lc::kNoErr);
        std::vector<std::uint16_t> fonts;
        for (const Insertion& i : c.insertions) {
            const std::string text(i.length, 'x');
            const std::vector<std::uint8_t> type = Record(kSlotTypeSpecs, i.font);
            const std::vector<std::uint8_t> para = Record(kSlotParaSpecs, i.para);
            ASSERT_EQ(InsertStoryText(a, -2, i.length, text.data(), type.data(), para.data(),
                                      nullptr, nullptr, nullptr, nullptr, nullptr),
                      lc::kNoErr);
            fonts.insert(fonts.end(), i.length, i.font);
        }
        ASSERT_EQ(StoryCharCount(a), 70000u);
        std::vector<std::uint32_t> pieces;
        StoryRunRecords records;
        for (std::int32_t at = 0; at < 70000;) {
            std::uint32_t piece = 0;
            ASSERT_EQ(GetRunSpecsAt(a, at, std::min<std::uint32_t>(70000 - at, kMaxInsertCount),
                                    &records, &piece),
                      lc::kNoErr);
            ASSERT_GT(piece, 0u);
            pieces.push_back(piece);
            at += static_cast<std::int32_t>(piece);
        }
        EXPECT_EQ(pieces, c.pieces);
        ASSERT_EQ(CopyStoryText(a, b, 0, 70000, -2), lc::kNoErr);
        EXPECT_EQ(StoryCharCount(b), 70000u);
        EXPECT_EQ(PerChar(b, kSlotTypeSpecs), fonts);
        EXPECT_EQ(CheckStoryStreams(b), lc::kNoErr);
        ASSERT_EQ(CloseStoryStorage(b), lc::kNoErr);
        ASSERT_EQ(CloseStoryStorage(a), lc::kNoErr);
    }
}

TEST_F(TwoPubs, APieceEndsWithTheCharacterOfAnObjectOrMarkerAndTakesAFeatureOnlyWhole)
{
    StoryStorage* a = nullptr;
    ASSERT_EQ(CreateStory(&m_a, &a), lc::kNoErr);
    const std::vector<std::uint8_t> box = InlineBoxRecord();
    const std::vector<std::uint8_t> link = LinkRecord(2);
    const std::vector<std::uint8_t> feature = Record(kSlotRangeAttrs, 3);
    ASSERT_EQ(Insert(a, -2, "0123456789", 1, nullptr, nullptr, box.data()), lc::kNoErr);  // object at 9
    ASSERT_EQ(Insert(a, -2, "abcde", 1, feature.data()), lc::kNoErr);                      // 10..14
    ASSERT_EQ(Insert(a, -2, "fghi", 1, nullptr, link.data()), lc::kNoErr);                 // marker at 18
    ASSERT_EQ(Insert(a, -2, "z", 1), lc::kNoErr);
    struct Case {
        std::int32_t at;
        std::uint32_t limit;
        std::uint32_t piece;
        bool object;
        bool marker;
        std::uint16_t feature;
    };
    const Case cases[] = {
        {0, 100, 10, true, false, 0},    // ends with the object's character
        {0, 9, 9, false, false, 0},      // stops short of it: no object
        {4, 100, 6, true, false, 0},
        {10, 100, 5, false, false, 3},   // the feature run whole
        {10, 4, 4, false, false, 0},     // part of it: no feature
        {12, 100, 3, false, false, 0},
        {15, 100, 4, false, true, 0},    // ends with the marker's character
        {15, 3, 3, false, false, 0},
        {19, 100, 1, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        SCOPED_TRACE(c.limit);
        StoryRunRecords records;
        std::uint32_t piece = 0;
        ASSERT_EQ(GetRunSpecsAt(a, c.at, c.limit, &records, &piece), lc::kNoErr);
        EXPECT_EQ(piece, c.piece);
        EXPECT_EQ(HasInlineObject(records), c.object);
        EXPECT_EQ(HasLinkMarker(records), c.marker);
        EXPECT_EQ(lc::LoadLE16(records.rangeAttr + kRangeFeatureAt), c.feature);
    }

    // Copies take the object, the marker and the feature where the pieces hold them whole.
    StoryStorage* b = nullptr;
    ASSERT_EQ(CreateStory(&m_b, &b), lc::kNoErr);
    ASSERT_EQ(CopyStoryText(a, b, 0, 20, -2), lc::kNoErr);
    ASSERT_EQ(CopyStoryText(a, b, 4, 5, -2), lc::kNoErr);   // ends inside the object's run
    EXPECT_EQ(AnchorsOf(b, kSlotInlineObjects), (std::vector<std::uint32_t>{9}));
    EXPECT_EQ(AnchorsOf(b, kSlotLinkMarkers), (std::vector<std::uint32_t>{18}));
    std::vector<std::uint16_t> features(25, 0);
    std::fill(features.begin() + 10, features.begin() + 15, 3);
    EXPECT_EQ(PerChar(b, kSlotRangeAttrs), features);
    EXPECT_EQ(CheckStoryStreams(b), lc::kNoErr);
    ASSERT_EQ(CloseStoryStorage(b), lc::kNoErr);
    // A copy in the same publication has a key of its own.
    StoryStorage* c = nullptr;
    ASSERT_EQ(CreateStory(&m_a, &c), lc::kNoErr);
    ASSERT_EQ(CopyStoryText(a, c, 0, 10, -2), lc::kNoErr);
    const std::uint8_t* source = FSLockElement(a->lists[kSlotInlineObjects], 0, 0);
    const std::uint32_t sourceKey = lc::LoadLE32(source + 258);
    const std::uint8_t* copied = FSLockElement(c->lists[kSlotInlineObjects], 0, 0);
    EXPECT_NE(lc::LoadLE32(copied + 258), sourceKey);
    ASSERT_EQ(CloseStoryStorage(c), lc::kNoErr);
    ASSERT_EQ(CloseStoryStorage(a), lc::kNoErr);
}

// A placed graphic in the text names colours: each copy of it counts their uses once more,
// and a story that goes takes the uses of its graphics with it.
TEST_F(TwoPubs, APlacedGraphicsColoursCountForEachCopyAndGoWithTheStory)
{
    static std::vector<std::string> calls;
    calls.clear();
    ColorServices color = servicetest::QuietColor();
    color.addGraphicColors = [](const SEGMENT* seg) {
        calls.push_back("add " + std::to_string(GetSegKind(*seg)));
        return lc::kNoErr;
    };
    color.releaseGraphicColors = [](SEGMENT* seg) {
        calls.push_back("release " + std::to_string(GetSegKind(*seg)));
    };
    ASSERT_EQ(RegisterServices(color), lc::kNoErr);

    std::vector<std::uint8_t> graphic = InlineBoxRecord();
    SEGMENT seg{};
    std::memcpy(&seg, graphic.data() + 4, sizeof seg);
    SetSegKind(&seg, kSegKindBuiltInGraphic);
    seg.builtIn.word48 = -1;
    seg.builtIn.word52 = -1;
    seg.builtIn.dataListId = -1;
    std::memcpy(graphic.data() + 4, &seg, sizeof seg);
    StoryStorage* a = nullptr;
    ASSERT_EQ(CreateStory(&m_a, &a), lc::kNoErr);
    ASSERT_EQ(Insert(a, -2, "0123", 1, nullptr, nullptr, graphic.data()), lc::kNoErr);
    StoryStorage* c = nullptr;
    ASSERT_EQ(CreateStory(&m_a, &c), lc::kNoErr);
    ASSERT_EQ(CopyStoryText(a, c, 0, 4, -2), lc::kNoErr);
    ASSERT_EQ(CopyStoryText(a, c, 0, 3, -2), lc::kNoErr);   // without the graphic
    EXPECT_EQ(calls, (std::vector<std::string>{"add 11"}));
    const std::int32_t copy = c->storyId;
    ASSERT_EQ(CloseStoryStorage(c), lc::kNoErr);
    ASSERT_EQ(DeleteStory(&m_a, copy), lc::kNoErr);
    EXPECT_EQ(calls, (std::vector<std::string>{"add 11", "release 11"}));
    ASSERT_EQ(CloseStoryStorage(a), lc::kNoErr);
}

// Every asking store call of an insertion and of a copy fails in turn: the story reads as it
// did before the call each time, until the call runs through.
TEST_F(TwoPubs, AFailingStepLeavesTheStoryAsItWas)
{
    const std::vector<std::uint8_t> feature = Record(kSlotRangeAttrs, 3);
    const std::vector<std::uint8_t> link = LinkRecord(3);
    const std::vector<std::uint8_t> box = InlineBoxRecord();
    struct Step {
        const char* name;
        std::int32_t at;
        const std::uint8_t* link;
        const std::uint8_t* object;
    };
    // The insertion inside the feature breaks it and makes the marker list; the object comes
    // with the marker list already there.
    const Step steps[] = {{"inside the feature", 43, link.data(), nullptr},
                          {"object and marker", 10, link.data(), box.data()},
                          {"plain", 0, nullptr, nullptr}};
    // A story with the steps before `upTo` done.
    const auto build = [&](std::size_t upTo) {
        StoryStorage* story = nullptr;
        EXPECT_EQ(CreateStory(&m_a, &story), lc::kNoErr);
        EXPECT_EQ(Insert(story, -2, Hangul(20), 1), lc::kNoErr);
        EXPECT_EQ(Insert(story, -2, "feature", 2, feature.data()), lc::kNoErr);
        EXPECT_EQ(Insert(story, -2, Hangul(20, 5), 3), lc::kNoErr);
        for (std::size_t i = 0; i < upTo; ++i)
            EXPECT_EQ(Insert(story, steps[i].at, "XY", 5, nullptr, steps[i].link, steps[i].object),
                      lc::kNoErr);
        return story;
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(s.name);
        int failures = 0;
        for (int n = 1;; ++n) {
            StoryStorage* a = build(i);
            ASSERT_NE(a, nullptr);
            const StoryImage before = ImageOf(a);
            const bool hadLinks = a->lists[kSlotLinkMarkers] != 0;
            FSFaults().Arm(n, lc::FaultRepeat::Once);
            const lc::ErrCode err = Insert(a, s.at, "XY", 5, nullptr, s.link, s.object);
            const int injected = FSFaults().Disarm();
            if (err == lc::kNoErr) {
                // A failed merge of two runs is no failure of the insertion: the runs stay
                // apart.
                EXPECT_EQ(CheckStoryStreams(a), lc::kNoErr);
                const StoryImage after = ImageOf(a);
                EXPECT_EQ(after.text.substr(static_cast<std::size_t>(s.at), 2), "XY");
                EXPECT_EQ(after.markers.size(), before.markers.size() + (s.link ? 1 : 0));
            } else {
                ++failures;
                EXPECT_EQ(ImageOf(a), before) << "failure " << n;
                EXPECT_EQ(a->lists[kSlotLinkMarkers] != 0, hadLinks) << "failure " << n;
                EXPECT_EQ(CheckStoryStreams(a), lc::kNoErr);
            }
            const std::int32_t id = a->storyId;
            ASSERT_EQ(CloseStoryStorage(a), lc::kNoErr);
            ASSERT_EQ(DeleteStory(&m_a, id), lc::kNoErr);
            if (injected == 0 || testing::Test::HasFailure())
                break;
        }
        EXPECT_GT(failures, 3);
    }

    // A copy of 70,000 characters into the other publication fails in turn at each of its
    // first steps and at steps of its later pieces.
    StoryStorage* big = nullptr;
    ASSERT_EQ(CreateStory(&m_a, &big), lc::kNoErr);
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(Insert(big, -2, std::string(10000, static_cast<char>('a' + i)), 1), lc::kNoErr);
    StoryStorage* b = nullptr;
    ASSERT_EQ(CreateStory(&m_b, &b), lc::kNoErr);
    ASSERT_EQ(Insert(b, -2, "<>", 8), lc::kNoErr);
    const StoryImage before = ImageOf(b);
    for (int n : {1, 2, 5, 17, 40, 80}) {
        SCOPED_TRACE(n);
        FSFaults().Arm(n, lc::FaultRepeat::Once);
        const lc::ErrCode err = CopyStoryText(big, b, 0, 70000, 1);
        FSFaults().Disarm();
        if (err == lc::kNoErr)
            break;
        EXPECT_EQ(ImageOf(b), before);
    }
    ASSERT_EQ(CloseStoryStorage(b), lc::kNoErr);
    ASSERT_EQ(CloseStoryStorage(big), lc::kNoErr);
}


// ---- Composed text ------------------------------------------------------------------------

// Classes for the walk back to a word's start: letters are stepped over, a space is a clean
// break, '-' stops the walk and is composed with the word, '|' stops it as a clean break.
std::uint16_t WordClasses(std::uint8_t c)
{
    if (c >= 'a' && c <= 'z')
        return kClassWordRun;
    if (c == ' ')
        return kClassCleanBreak;
    if (c == '|')
        return kClassWordRun | kClassWordStop | kClassCleanBreak;
    return 0;
}

class Composed : public TwoPubsTest {
protected:
    void SetUp() override
    {
        TwoPubsTest::SetUp();
        ComposeServices compose = NeutralCompose();
        compose.charClassFlags = &WordClasses;
        ASSERT_EQ(RegisterServices(compose), lc::kNoErr);
    }
    void TearDown() override
    {
        EXPECT_EQ(RegisterServices(NeutralCompose()), lc::kNoErr);
        TwoPubsTest::TearDown();
    }

    // Inserts `text` at `at` into the composed story, with its blocks and lines.
    static void InsertComposed(StoryStorage* story, std::int32_t at, const std::string& text)
    {
        ASSERT_EQ(Insert(story, at, text, 1), lc::kNoErr);
        ASSERT_EQ(GrowRunsForInsert(story, at, static_cast<std::uint32_t>(text.size())),
                  lc::kNoErr);
    }
};

TEST_F(Composed, TheWordStartIsFoundByTheClassTable)
{
    StoryStorage* story = nullptr;
    ASSERT_EQ(CreateStory(&m_a, &story), lc::kNoErr);
    ASSERT_EQ(Insert(story, 0, "ab cd-ef|gh", 1), lc::kNoErr);
    const HSTORELIST chars = story->lists[kSlotChars];
    struct Case {
        std::int32_t position;
        std::int32_t start;
    } const cases[] = {
        {0, 0},    // nothing before
        {2, 0},    // the walk reaches the start
        {3, 3},    // after the space: a clean break stops it at once
        {5, 3},    // back over "cd" to the space
        {8, 5},    // back over "ef" to '-', which goes with the word
        {11, 9},   // back over "gh" to '|', a clean break
        {9, 9},    // '|' itself stops the walk
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        std::int32_t start = -1;
        ASSERT_EQ(FindWordStartBefore(chars, c.position, &start), lc::kNoErr);
        EXPECT_EQ(start, c.start);
    }
    std::int32_t start = 0;
    EXPECT_EQ(FindWordStartBefore(chars, 12, &start), kErrStoreBadArgument);
    ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);
}

TEST_F(Composed, AFullBlockPassesTheRestOnToTheNextEntry)
{
    cursor_model::Layout layout;
    layout.text = std::string(16349, 'x') + " " + std::string(40, 'y');
    layout.blocks = {Lines({16000, 350}), Lines({30, 10})};
    StoryStorage* story = ComposedStory(&m_a, layout);
    ASSERT_NE(story, nullptr);
    InsertComposed(story, 16350, std::string(100, ' '));
    ExpectComposedInStep(story);
    const std::vector<BlockEntry> blocks = BlocksOf(story);
    EXPECT_EQ(blocks[0].charCount, 16383);
    EXPECT_EQ(blocks[1].charCount, 40 + 67);
    const std::vector<LineRun> lines = LineRunsOf(story);
    EXPECT_EQ(lines[1].length, 350 + 33);
    EXPECT_EQ(lines[2].length, 30 + 67);
    EXPECT_EQ(lines[3].length, 10);
    // Everything the insertion reached is to be composed again; the last line is not.
    for (const BlockEntry& b : blocks)
        EXPECT_NE(b.flags & kBlockEntryRecompose, 0);
    EXPECT_EQ(lines[0].flags & kLineRunChanged, 0);
    EXPECT_NE(lines[1].flags & kLineRunChanged, 0);
    EXPECT_NE(lines[2].flags & kLineRunChanged, 0);
    EXPECT_EQ(lines[3].flags & kLineRunChanged, 0);
    EXPECT_NE(story->flags & kStoryNeedsCompose, 0);

    // A full last block: the rest stays outside the blocks.
    cursor_model::Layout full;
    full.text = std::string(16380, 'z');
    full.blocks = {Lines({16380})};
    StoryStorage* last = ComposedStory(&m_a, full);
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(Insert(last, -2, "12345", 1), lc::kNoErr);
    EXPECT_EQ(GrowRunsForInsert(last, 16380, 5), lc::kNoErr);
    EXPECT_EQ(BlocksOf(last)[0].charCount, kMaxBlockChars);
    EXPECT_EQ(LineRunsOf(last)[0].length, kMaxBlockChars);
    EXPECT_EQ(CheckBlockListTotal(last), 0);
    ASSERT_EQ(CloseStoryStorage(last), lc::kNoErr);
    ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);
}

TEST_F(Composed, TheLinesOfTheWordBeforeTheInsertionAreComposedAgain)
{
    cursor_model::Layout layout;
    layout.text = "one two thr" "ee four";   // "thr|ee" breaks across the second line
    layout.blocks = {Lines({4, 7}), Lines({7})};
    StoryStorage* story = ComposedStory(&m_a, layout);
    ASSERT_NE(story, nullptr);
    InsertComposed(story, 13, "x");   // "eex": the word starts at 8, on the second line
    ExpectComposedInStep(story);
    const std::vector<BlockEntry> blocks = BlocksOf(story);
    const std::vector<LineRun> lines = LineRunsOf(story);
    EXPECT_EQ(lines[0].flags & kLineRunChanged, 0);
    EXPECT_NE(lines[1].flags & kLineRunChanged, 0);
    EXPECT_NE(lines[2].flags & kLineRunChanged, 0);
    EXPECT_EQ(lines[2].length, 8);
    EXPECT_NE(blocks[0].flags & kBlockEntryRecompose, 0);
    EXPECT_NE(blocks[1].flags & kBlockEntryRecompose, 0);
    ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);
}

TEST_F(Composed, DeletedCharactersLeaveBlocksAndLinesAndALineLeftWithoutAnyIsFlaggedEmpty)
{
    cursor_model::Layout layout;
    layout.text = std::string(12, 'a') + std::string(9, 'b');
    layout.blocks = {Lines({5, 3, 4}), Lines({6, 3})};
    StoryStorage* story = ComposedStory(&m_a, layout);
    ASSERT_NE(story, nullptr);
    // The second line whole, then from the middle of the third line into the next block.
    for (auto [at, n] : {std::pair{5, 3}, std::pair{7, 5}}) {
        ASSERT_EQ(ShrinkRunsForDelete(story, at, static_cast<std::uint32_t>(n)), lc::kNoErr);
        ASSERT_EQ(DeleteStoryText(story, at, static_cast<std::uint32_t>(n)), lc::kNoErr);
        ExpectComposedInStep(story);
    }
    const std::vector<BlockEntry> blocks = BlocksOf(story);
    EXPECT_EQ(blocks[0].charCount, 7);
    EXPECT_EQ(blocks[1].charCount, 6);
    const std::vector<LineRun> lines = LineRunsOf(story);
    const std::uint16_t lengths[] = {5, 0, 2, 3, 3};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].length, lengths[i]);
        EXPECT_EQ((lines[i].flags & kLineRunEmpty) != 0, i == 1);
    }
    EXPECT_NE(lines[3].flags & kLineRunChanged, 0);
    EXPECT_EQ(lines[4].flags & kLineRunChanged, 0);
    ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);
}

TEST_F(Composed, APlainStoryHasNoComposedRuns)
{
    StoryStorage* plain = nullptr;
    ASSERT_EQ(CreateStoryOfKind(&m_a, 1, &plain), lc::kNoErr);
    ASSERT_EQ(Insert(plain, 0, "abc", 1), lc::kNoErr);
    EXPECT_EQ(GrowRunsForInsert(plain, 0, 3), kErrPlainStory);
    EXPECT_EQ(ShrinkRunsForDelete(plain, 0, 1), kErrPlainStory);
    ASSERT_EQ(CloseStoryStorage(plain), lc::kNoErr);
}

// ---- The story's text blocks -------------------------------------------------------------

// A paged publication on its first page, and a story threaded through two text blocks: the
// first a plain block on the current page, the second the text of a frame on page 2 (its
// content in the frame-content list, its counterpart beside the frame). Every block names
// inline-object list kInline. A block of another story names the first entry too.
class StoryTextBlocks : public testing::Test {
protected:
    static constexpr std::int16_t kInline = 77;

    void SetUp() override
    {
        ASSERT_EQ(m_pub.BuildPaged({.pages = 3}), lc::kNoErr);
        ToolsServices tools = servicetest::QuietTools();
        tools.invalSegment = [](const SEGMENT* seg) { Redrawn().push_back(std::int32_t{seg->key}); };
        ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
        Redrawn().clear();
        ASSERT_EQ(FSCommit(m_pub.Store()), lc::kNoErr);
        ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
        GetPubContext(&m_ctx);
        ASSERT_EQ(CreateStory(&m_ctx, &m_story), lc::kNoErr);

        const HSTORELIST blocks = m_story->lists[kSlotBlocks];
        ASSERT_EQ(FSInsertElements(blocks, -2, 2, 0, nullptr), lc::kNoErr);
        m_entries = {FSIdAtIndex(blocks, 0), FSIdAtIndex(blocks, 1)};
        for (std::int32_t i = 0; i < 2; ++i) {
            auto* entry = reinterpret_cast<BlockEntry*>(FSLockElement(blocks, i, 0));
            ASSERT_NE(entry, nullptr);
            entry->pageId = m_pub.PageIds().at(static_cast<std::size_t>(i));
            ASSERT_EQ(MarkListDirty(blocks), lc::kNoErr);
        }
        ASSERT_EQ(FSReleaseElement(blocks), lc::kNoErr);

        const HSTORELIST current = CurrentPub().pageObjects;
        m_plain = m_pub.AddTextBlock(current, m_story->storyId, m_entries[0], kInline);
        m_otherStory = m_pub.AddTextBlock(current, m_story->storyId + 1, m_entries[0], kInline);

        HSTORELIST second = 0;
        ASSERT_EQ(FSOpenList(m_pub.Store(), PageList(1), 1, &second), lc::kNoErr);
        std::tie(m_frame, m_content) = m_pub.AddFrame(second, kSegKindText);
        m_counterpart = m_pub.AddTextBlock(second, m_story->storyId, m_entries[1], kInline);
        const HSTORELIST contents = m_pub.FrameContents();
        Edit(second, m_counterpart, [&](SEGMENT* s) {
            s->flags |= kSegCounterpart;
            s->frameFlags |= kFrameIsContent;
            s->text.counterpartListId = FSGetListId(contents);
            s->text.counterpartKey = m_content;
        });
        Edit(contents, m_content, [&](SEGMENT* s) {
            s->text.storyId = m_story->storyId;
            s->text.blockEntryId = m_entries[1];
            s->text.inlineListId = kInline;
            s->text.counterpartListId = FSGetListId(second);
            s->text.counterpartKey = m_counterpart;
        });
        ASSERT_EQ(FSCloseList(second), lc::kNoErr);
        m_handleBefore = CurrentPub().pageObjects;
    }
    void TearDown() override { EXPECT_EQ(CloseStoryStorage(m_story), lc::kNoErr); }

    static std::vector<std::int32_t>& Redrawn()
    {
        static std::vector<std::int32_t> keys;
        return keys;
    }
    std::int16_t PageList(std::size_t index) const { return m_pub.PageObjectListIds().at(index); }

    template <typename Fn>
    static void Edit(HSTORELIST list, std::int32_t key, Fn fn)
    {
        auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(list, FSIndexOfId(list, key), 0));
        ASSERT_NE(seg, nullptr);
        fn(seg);
        ASSERT_EQ(MarkListDirty(list), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(list), lc::kNoErr);
    }

    // The record of `key` in list `listId`, read through a handle of its own; false when the
    // list does not hold it.
    bool Read(std::int16_t listId, std::int32_t key, SEGMENT* out) const
    {
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(m_pub.Store(), listId, 0, &list), lc::kNoErr);
        const std::int32_t at = FSIndexOfId(list, key);
        const bool found = at >= 0 && FSReadBytes(list, at, 1, out) == lc::kNoErr;
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        return found;
    }
    std::int16_t InlineOf(std::int16_t listId, std::int32_t key) const
    {
        SEGMENT seg{};
        EXPECT_TRUE(Read(listId, key, &seg)) << key;
        return seg.text.inlineListId;
    }
    std::int16_t ContentList() const { return CurrentPub().settings.frameContentListId; }

    // The first page is open again, through new handles: it was left and entered again.
    void ExpectPageReentered() const
    {
        EXPECT_EQ(CurrentPub().settings.currentPage, 1);
        EXPECT_NE(CurrentPub().pageObjects, 0u);
        EXPECT_NE(CurrentPub().pageObjects, m_handleBefore);
        EXPECT_EQ(std::int32_t{CurrentPub().page.id}, m_pub.PageIds().at(0));
    }

    PubFixture m_pub;
    PUBCONTEXT m_ctx{};
    StoryStorage* m_story = nullptr;
    std::vector<std::int32_t> m_entries;
    std::int32_t m_plain = -1, m_otherStory = -1, m_frame = -1, m_content = -1, m_counterpart = -1;
    HSTORELIST m_handleBefore = 0;
};

TEST_F(StoryTextBlocks, ModeOneMakesEveryBlockAndItsFrameContentForgetTheInlineList)
{
    ASSERT_EQ(UpdateStoryTextBlocks(m_story, kBlocksForgetInlineList), lc::kNoErr);
    EXPECT_EQ(InlineOf(PageList(0), m_plain), -1) << "the block on the current page";
    EXPECT_EQ(InlineOf(PageList(1), m_counterpart), -1) << "the frame's text on page 2";
    EXPECT_EQ(InlineOf(ContentList(), m_content), -1) << "and the content it stands for";
    EXPECT_EQ(InlineOf(PageList(0), m_otherStory), kInline) << "another story's block";
    SEGMENT frame{};
    ASSERT_TRUE(Read(PageList(1), m_frame, &frame));
    EXPECT_EQ(std::int32_t{frame.contentKey}, m_content) << "the frame keeps its text";
    ExpectPageReentered();
    EXPECT_EQ(CheckBlockListTotal(m_story), 1) << "the block list is left as it was";
    EXPECT_EQ(FSGetListElementCount(m_story->lists[kSlotBlocks]), 2u);
}

TEST_F(StoryTextBlocks, ModeTwoDeletesEveryBlockAndTheContentOfItsFrame)
{
    ASSERT_EQ(UpdateStoryTextBlocks(m_story, kBlocksDelete), lc::kNoErr);
    SEGMENT seg{};
    EXPECT_FALSE(Read(PageList(0), m_plain, &seg));
    EXPECT_FALSE(Read(PageList(1), m_counterpart, &seg));
    EXPECT_FALSE(Read(ContentList(), m_content, &seg));
    EXPECT_TRUE(Read(PageList(0), m_otherStory, &seg));
    ASSERT_TRUE(Read(PageList(1), m_frame, &seg));
    EXPECT_EQ(std::int32_t{seg.contentKey}, -1) << "an empty frame";
    EXPECT_EQ(Redrawn(), std::vector<std::int32_t>{m_frame});
    ExpectPageReentered();
    EXPECT_EQ(FSGetListElementCount(m_story->lists[kSlotBlocks]), 2u);
}

TEST_F(StoryTextBlocks, BlocksOnlyOnOtherPagesLeaveTheCurrentPageOpen)
{
    // Without its first entry the story lies on page 2 alone.
    ASSERT_EQ(FSChangeElements(m_story->lists[kSlotBlocks], 1, 0, 1, 0, 0), lc::kNoErr);
    ASSERT_EQ(UpdateStoryTextBlocks(m_story, kBlocksForgetInlineList), lc::kNoErr);
    EXPECT_EQ(CurrentPub().pageObjects, m_handleBefore) << "the page was not left";
    EXPECT_EQ(InlineOf(PageList(1), m_counterpart), -1);
    EXPECT_EQ(InlineOf(PageList(0), m_plain), kInline);
}

TEST_F(StoryTextBlocks, ABlockKeptInTheListOfTheOtherPageOfItsSpreadIsFound)
{
    // The second entry names page 3, whose neighbour in the page list keeps the block.
    const HSTORELIST blocks = m_story->lists[kSlotBlocks];
    auto* entry = reinterpret_cast<BlockEntry*>(FSLockElement(blocks, 1, 0));
    ASSERT_NE(entry, nullptr);
    entry->pageId = m_pub.PageIds().at(2);
    ASSERT_EQ(MarkListDirty(blocks), lc::kNoErr);
    ASSERT_EQ(FSReleaseElement(blocks), lc::kNoErr);
    ASSERT_EQ(UpdateStoryTextBlocks(m_story, kBlocksForgetInlineList), lc::kNoErr);
    EXPECT_EQ(InlineOf(PageList(1), m_counterpart), -1);
    EXPECT_EQ(InlineOf(ContentList(), m_content), -1);
}

TEST_F(StoryTextBlocks, RefusedArgumentsAndStoriesWithoutBlocksChangeNothing)
{
    EXPECT_EQ(UpdateStoryTextBlocks(nullptr, kBlocksDelete), lc::kErrRefused);
    EXPECT_EQ(UpdateStoryTextBlocks(m_story, 3), lc::kErrRefused);
    StoryStorage* plain = nullptr;
    ASSERT_EQ(CreateStoryOfKind(&m_ctx, 1, &plain), lc::kNoErr);
    EXPECT_EQ(UpdateStoryTextBlocks(plain, kBlocksDelete), lc::kNoErr);
    ASSERT_EQ(CloseStoryStorage(plain), lc::kNoErr);
    EXPECT_EQ(CurrentPub().pageObjects, m_handleBefore);
    EXPECT_EQ(InlineOf(PageList(0), m_plain), kInline);
}

}  // namespace
