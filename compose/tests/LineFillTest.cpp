// Line filling: interval alignment, interval set-up, tab stops, the justified-overflow rule,
// and whole pieces made from a story (break choice, tabs, alignment, the 3,840 cut, narrow
// intervals). The font is a width table filled by hand; the character classes are the
// program's (the Korean resource library's tables).
#include "compose/LineFill.h"

#include "compose/CodePages.h"
#include "compose/ComposeState.h"
#include "compose/FreeIntervals.h"

#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/Resources.h"
#include "store/tests/PubFixture.h"
#include "text/Story.h"
#include "text/StoryEdit.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// With several intervals in a row, only the first and last pieces can carry the paragraph's own
// edge; the edges that face an obstacle are straightened. A centred paragraph (2) gives 1 for the
// first piece, 3 for the middle and 0 for the last, so the text hugs the obstacles from both
// sides.
TEST(IntervalAlignment, OuterEdgesKeepTheParagraphsAlignment)
{
    // {alignment, first, middle, last} for a row of three intervals.
    constexpr std::int16_t kTable[5][4] = {
        {0, 3, 3, 0}, {1, 1, 3, 3}, {2, 1, 3, 0}, {3, 3, 3, 3}, {4, 4, 3, 4}};
    for (const auto& row : kTable) {
        SCOPED_TRACE(row[0]);
        EXPECT_EQ(IntervalAlignment(row[0], 0, 3), row[1]);
        EXPECT_EQ(IntervalAlignment(row[0], 1, 3), row[2]);
        EXPECT_EQ(IntervalAlignment(row[0], 2, 3), row[3]);
        // A count of one or zero has no inner edge, so the paragraph's alignment comes back
        // unchanged.
        EXPECT_EQ(IntervalAlignment(row[0], 0, 1), row[0]) << "one interval";
        EXPECT_EQ(IntervalAlignment(row[0], 0, 0), row[0]) << "no intervals";
    }
}

// The rows agree with one inequality: accept when b x c is at least a x d / 3. Both sides are zero
// in the first row, which passes; in the last, c = 0 makes the left side zero while the right is
// positive, so it fails.
TEST(TolerateJustifiedOverflow, ShrinkAtMostThreeTimesTheStretch)
{
    struct Case { std::int32_t a, b, c, d; bool ok; const char* what; };
    constexpr Case kCases[] = {
        {100, 0, 0, 0, true, "a candidate of no measure"},
        {90, 10, 3, 1, true, "10 x 3 >= 90 x 1 / 3"},
        {99, 11, 3, 1, true, "33 >= 99 / 3"},
        {100, 10, 3, 1, false, "30 < 100 / 3"},
        {200, 10, 3, 1, false, "30 < 66"},
        {10, 100, 0, 2, false, "no tolerance"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TolerateJustifiedOverflow(c.a, c.b, c.c, c.d), c.ok);
    }
}

TEST(FindTabStop, StopsDefaultsAndTheRightLimit)
{
    // Each stop is given as position and kind, in ascending order of position. Stop numbers count
    // from 1, and a default stop beyond the table gets the table's count plus one, hence 4 for x =
    // 7001.
    lc::TabSpec tabs{};
    tabs.count = 3;
    tabs.stops[0] = {2000, 0, 0};
    tabs.stops[1] = {5000, 1, 0};
    tabs.stops[2] = {7000, 9, 0};   // an unknown kind is a left stop
    struct Case { std::int32_t x, limit; std::int16_t kind, stop, number; const char* what; };
    constexpr Case kCases[] = {
        {100, 10000, kTabLeft, 2000, 1, "the first stop"},
        {2000, 10000, kTabLeft, 2000, 1, "a stop at x is not left of it"},
        {2001, 10000, kTabRight, 5000, 2, "right stop"},
        {6000, 10000, kTabLeft, 7000, 3, "unknown kind"},
        {7001, 10000, kTabLeft, 7200, 4, "past the table: the next multiple of 720"},
        {2001, 4000, kTabNone, 0, 0, "the stop lies beyond the limit"},
        {7001, 7100, kTabNone, 0, 0, "the default stop lies beyond the limit"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::int16_t stop = 0, number = 0;
        EXPECT_EQ(FindTabStop(tabs, c.x, c.limit, 720, &stop, &number), c.kind);
        // For kTabNone only the return value is checked; the zeros in those rows are fillers.
        if (c.kind != kTabNone) {
            EXPECT_EQ(stop, c.stop);
            EXPECT_EQ(number, c.number);
        }
    }
    lc::TabSpec none{};
    std::int16_t stop = 0, number = 0;
    EXPECT_EQ(FindTabStop(none, 1000, 10000, 720, &stop, &number), kTabLeft);
    EXPECT_EQ(stop, 1440);
    // A default stop must lie strictly beyond x, so 1440 moves on to 2160. A stop in the table
    // differs: one exactly at x is still taken, as the 2000 row above shows.
    EXPECT_EQ(FindTabStop(none, 1440, 10000, 720, &stop, &number), kTabLeft);
    EXPECT_EQ(stop, 2160) << "the next multiple after x";
    // A default distance of zero means there are no default stops, so an empty table yields none.
    EXPECT_EQ(FindTabStop(none, 1000, 10000, 0, &stop, &number), kTabNone);
}

TEST(SetupInterval, UsablePartInsideTheRowLimits)
{
    ComposeState state{};
    state.intervals.count = 2;
    state.intervals.starts[0] = 0;
    state.intervals.ends[0] = 3000;
    state.intervals.starts[1] = 4000;
    state.intervals.ends[1] = 9000;
    state.rowLeft = 500;
    state.rowRight = 8000;
    std::int16_t left = 0, width = 0;
    // The row's left limit cuts 0..3000 down to 500..3000, which leaves 2500.
    EXPECT_TRUE(SetupInterval(&state, 0, 0, &left, &width));
    EXPECT_EQ(left, 500);
    EXPECT_EQ(width, 2500);
    EXPECT_TRUE(SetupInterval(&state, 1, 0, &left, &width));
    EXPECT_EQ(left, 4000);
    EXPECT_EQ(width, 4000) << "the right limit cuts the interval";
    // The fourth value the function works from is a lower bound for the left edge: 6000 up to the
    // row limit of 8000 leaves 2000.
    EXPECT_TRUE(SetupInterval(&state, 1, 6000, &left, &width));
    EXPECT_EQ(left, 6000);
    EXPECT_EQ(width, 2000);
    // On failure the outputs are still set: a strip 240 wide measured back from the interval's own
    // end (9000), not from the row limit (8000).
    EXPECT_FALSE(SetupInterval(&state, 1, 8500, &left, &width)) << "a tab x past the limit";
    EXPECT_EQ(left, 9000 - 240);
    EXPECT_EQ(width, 240);
}

// Runs FillLinePiece over a real story with a made-up font. A test sets the formats, calls Write,
// then Start, then Piece once for each piece; BeginRowPieces between pieces opens the next row at
// the position already reached.
class LineFillTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        m_library = m_resources.Module();
        ASSERT_EQ(InitCodePageTables(), lc::kNoErr);
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        GetPubContext(&m_ctx);
        ASSERT_EQ(CreateStory(&m_ctx, &m_storage), lc::kNoErr);
        // Round widths let results be checked by hand: "aaaa bbbb" is 8 x 100 + 50 = 850. The 'x'
        // is very narrow so that thousands of them fit in one interval.
        m_widths.fill(100);
        m_widths[' '] = 50;
        m_widths['x'] = 2;
        m_widths[20] = 240;
        lc::InitDefaultTypeSpec(m_type);
        lc::InitDefaultParaSpec(m_para, 1, lc::MeasureSystem::Inch);
        m_para.alignment = lc::kAlignLeft;
        m_para.flags = static_cast<std::uint8_t>(m_para.flags & ~0x08);   // no hyphenation
        m_para.wordSpacing = {100, 100, 100};
        m_para.letterSpacing = {0, 0, 0};
        lc::ClearTabSpec(m_tabs);
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp: the story is closed first, and the resource
        // module is released only after the tables have been reset.
        EXPECT_EQ(CloseStoryStorage(m_storage), lc::kNoErr);
        ResetCodePageTables();
        EXPECT_EQ(m_resources.Release(), lc::kNoErr);
    }

    // Appends at the story's end with the type, paragraph and tab settings held at that moment, so
    // a test must change them before the call. The length is passed in 16 bits, which limits one
    // call to 65,535 characters.
    void Write(const std::string& text)
    {
        ASSERT_EQ(InsertTextWithRuns(m_storage, static_cast<std::int32_t>(StoryCharCount(m_storage)),
                                     static_cast<std::uint16_t>(text.size()), text.data(),
                                     reinterpret_cast<const std::uint8_t*>(&m_type),
                                     reinterpret_cast<const std::uint8_t*>(&m_para),
                                     reinterpret_cast<const std::uint8_t*>(&m_tabs), nullptr,
                                     nullptr),
                  lc::kNoErr);
    }
    // A row of the given intervals (one from 0 to `right` when empty) at position 0.
    void Start(std::int16_t right, std::vector<std::pair<std::int16_t, std::int16_t>> set = {})
    {
        m_state.storage = m_storage;
        // The length is taken here once, so Start has to follow the last Write or the new text is
        // not counted.
        m_state.storyLength = static_cast<std::int32_t>(StoryCharCount(m_storage));
        m_state.position = 0;
        if (set.empty())
            set = {{0, right}};
        m_state.intervals = FreeIntervals{};
        m_state.intervals.count = static_cast<std::int16_t>(set.size());
        for (std::size_t i = 0; i < set.size(); ++i) {
            m_state.intervals.starts[i] = set[i].first;
            m_state.intervals.ends[i] = set[i].second;
        }
        m_state.rowLeft = 0;
        // The row limit applies to a given set as well, so `right` should equal the end of the
        // last interval unless a cut is wanted.
        m_state.rowRight = right;
        // The state only points into m_widths. At this resolution a table entry of 100 measures
        // 100 twips, with no scaling.
        m_state.format.font.widths = m_widths.data();
        m_state.format.font.resolution = 1440;
        ASSERT_EQ(LoadComposeFormat(&m_state, 0), lc::kNoErr);
        BeginRowPieces(&m_state);
    }
    std::int16_t Piece(LineRecord* out)
    {
        const std::int16_t end = FillLinePiece(&m_state, out, false);
        EXPECT_EQ(m_state.error, lc::kNoErr);
        return end;
    }

    lc::testres::ScopedResourceModule m_resources;
    HMODULE m_library = 0;
    PubFixture m_pub;
    PUBCONTEXT m_ctx{};
    StoryStorage* m_storage = nullptr;
    std::array<std::int32_t, 256> m_widths{};
    lc::TypeSpec m_type{};
    lc::ParaSpec m_para{};
    lc::TabSpec m_tabs{};
    // Start does not reset every field: blockChars keeps what a test has put there beforehand.
    ComposeState m_state{};
};

TEST_F(LineFillTest, BreaksAtTheLastSpaceThatFits)
{
    // The first 'c' still fits at exactly 1000 and the second does not, so the line goes back to
    // the space before "cccc". That space counts among the 10 characters but not in the width of
    // 850.
    Write("aaaa bbbb cccc dd");
    Start(1000);
    LineRecord r{};
    EXPECT_EQ(Piece(&r), kEndFull);
    EXPECT_EQ(r.charCount, 10);
    EXPECT_EQ(r.width, 850);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(LineTrailingSpaces(r), 1);
    EXPECT_EQ(r.intervalWidth, 1000);
    EXPECT_EQ(m_state.position, 10);
    BeginRowPieces(&m_state);
    EXPECT_EQ(Piece(&r), kEndParagraph);
    EXPECT_EQ(r.charCount, 7);
    EXPECT_EQ(r.width, 650);
    EXPECT_EQ(Piece(&r), -1) << "no piece at the story's end";
}

TEST_F(LineFillTest, AlignmentsPlaceThePiece)
{
    struct Case { std::uint8_t align; std::int16_t x, width; bool cut; const char* what; };
    constexpr Case kCases[] = {
        {lc::kAlignLeft, 0, 850, false, "left"},
        {lc::kAlignRight, 150, 850, false, "right"},
        {lc::kAlignCenter, 75, 850, false, "centre: (1000 - 850 + 1) / 2"},
        {lc::kAlignJustify, 0, 850, false, "a justified paragraph's last line keeps its width"},
        {lc::kAlignForceJustify, 0, 1000, true, "a force-justified one is stretched and flagged"},
    };
    Write("aaaa bbbb");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        m_para.alignment = c.align;
        // The nine characters are replaced on each pass because the alignment is stored with the
        // text when it is written; changing m_para alone would leave the old one in force.
        ASSERT_EQ(DeleteStoryText(m_storage, 0, 9), lc::kNoErr);
        Write("aaaa bbbb");
        Start(1000);
        LineRecord r{};
        EXPECT_EQ(Piece(&r), kEndParagraph);
        EXPECT_EQ(r.x, c.x);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(LineAlignment(r), c.align);
        EXPECT_EQ((r.flagsB & kLineBCut) != 0, c.cut);
    }
}

TEST_F(LineFillTest, JustifiedLineFillsTheInterval)
{
    m_para.alignment = lc::kAlignJustify;
    Write("aaaa bbbb cccc dd");
    Start(1000);
    LineRecord r{};
    EXPECT_EQ(Piece(&r), kEndFull);
    EXPECT_EQ(r.charCount, 10);
    // The same break gave a natural width of 850 in the flush-left test; here the record reports
    // the whole interval.
    EXPECT_EQ(r.width, 1000);
    EXPECT_EQ(LineAlignment(r), 3);
}

TEST_F(LineFillTest, TabStopsPlaceTheFollowingPiece)
{
    struct Case { std::uint8_t kind; std::int32_t cWidth; std::int16_t x; std::uint16_t align;
                  const char* what; };
    constexpr Case kCases[] = {
        {1, 100, 8000, 1, "right stop at 10,000, a 2,000-twip piece"},
        {2, 101, 8999, 2, "centre stop there, a 2,001-twip piece"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // The width of 'c' makes the piece 2,000 or 2,001 twips. The odd one shows the rounding:
        // half of 2,001 is taken as 1,001, so the piece starts at 10,000 - 1,001 = 8,999.
        m_widths['c'] = c.cWidth;
        m_tabs.count = 1;
        m_tabs.stops[0] = {10000, c.kind, 0};
        const std::int32_t length = static_cast<std::int32_t>(StoryCharCount(m_storage));
        if (length > 0) {
            ASSERT_EQ(DeleteStoryText(m_storage, 0, length), lc::kNoErr);
        }
        Write("ab\tc" + std::string(19, 'd'));
        Start(12000);
        LineRecord first{}, second{};
        EXPECT_EQ(Piece(&first), kEndTab);
        // The tab belongs to the piece it ends, so it is counted among the characters, but it adds
        // nothing to the width.
        EXPECT_EQ(first.charCount, 3);
        EXPECT_EQ(first.width, 200);
        EXPECT_EQ(Piece(&second), kEndParagraph);
        EXPECT_EQ(second.charCount, 20);
        EXPECT_EQ(second.width, 1900 + c.cWidth);
        EXPECT_EQ(second.x, c.x);
        EXPECT_EQ(LineAlignment(second), c.align);
        EXPECT_EQ((second.flagsA & kLineATabMask) >> kLineATabShift, 1) << "the stop's number";
    }
}

TEST_F(LineFillTest, DefaultTabDistance)
{
    Write(std::string(10, 'a') + "\tb");
    Start(12000);
    LineRecord first{}, second{};
    EXPECT_EQ(Piece(&first), kEndTab);
    EXPECT_EQ(Piece(&second), kEndParagraph);
    EXPECT_EQ(second.x, 1440) << "a tab at 1,000 moves to the next multiple of 720";
}

TEST_F(LineFillTest, LongStretchWithoutBreaksIsCutAt3840)
{
    // All 4,000 characters measure 8,000, less than the interval's 10,000, so the character limit
    // and not the width ends the piece. The 160 left over finish the paragraph unflagged.
    Write(std::string(4000, 'x'));
    Start(10000);
    LineRecord r{};
    EXPECT_EQ(Piece(&r), kEndFull);
    EXPECT_EQ(r.charCount, kMaxPieceChars);
    EXPECT_TRUE(r.flagsB & kLineBCut);
    EXPECT_EQ(r.width, 3840 * 2);
    BeginRowPieces(&m_state);
    EXPECT_EQ(Piece(&r), kEndParagraph);
    EXPECT_EQ(r.charCount, 160);
    EXPECT_FALSE(r.flagsB & kLineBCut);
}

TEST_F(LineFillTest, TooLongWordLeavesANarrowIntervalEmpty)
{
    Write("abcdefgh ij");
    // This value decides the outcome: "abcdefgh" measures 800 against an interval of 500, and
    // because the block holds text the interval is passed over instead of the word being cut.
    m_state.blockChars = 10;   // the block already holds text
    Start(5000, {{0, 500}, {1000, 5000}});
    LineRecord r{};
    EXPECT_EQ(Piece(&r), kEndContinues);
    EXPECT_EQ(r.charCount, 0);
    EXPECT_EQ(LineRecordKind(r), kRecordEmpty);
    EXPECT_EQ(r.height, 1);
    EXPECT_EQ(m_state.position, 0) << "the text moves on to the next interval";
    EXPECT_EQ(m_state.fill.x, 1000);
    EXPECT_EQ(Piece(&r), kEndParagraph);
    EXPECT_EQ(r.charCount, 11);
    EXPECT_EQ(r.x, 1000);
}

TEST_F(LineFillTest, TooLongWordInAnEmptyBlockIsCut)
{
    Write("abcdefgh ij");
    // Here blockChars stays zero, so the word is cut where the width runs out: five characters of
    // 100 fill 500 exactly.
    Start(500);
    LineRecord r{};
    EXPECT_EQ(Piece(&r), kEndFull);
    EXPECT_EQ(r.charCount, 5);
    EXPECT_EQ(r.width, 500);
}

TEST_F(LineFillTest, CentredRowAroundAnObstacle)
{
    m_para.alignment = lc::kAlignCenter;
    std::string text;
    // Twenty words are enough to overfill the row: at 350 a word, less the last space, 8 fit in
    // 3,000 and 11 in 4,000. One word remains, so the second piece ends as full and not as a
    // paragraph's end.
    for (int i = 0; i < 20; ++i)
        text += "aaa ";
    Write(text);
    Start(8000, {{0, 3000}, {4000, 8000}});
    LineRecord first{}, second{};
    EXPECT_EQ(Piece(&first), kEndContinues);
    EXPECT_EQ(LineAlignment(first), 1);
    EXPECT_EQ(first.x + first.width, 3000) << "flush right against the obstacle";
    EXPECT_EQ(Piece(&second), kEndFull);
    EXPECT_EQ(LineAlignment(second), 0);
    EXPECT_EQ(second.x, 4000) << "flush left after it";
}

}  // namespace
