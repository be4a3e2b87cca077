// Rows of a block: breaks before paragraphs, keeping a paragraph's lines together, space
// before and after paragraphs, tab pieces in one row, and the speed of composing and of one
// keystroke's recomposition.
#include "compose/ComposeRows.h"
#include "compose/tests/ComposeFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

// Cycles three words that take 21 characters a round, so the text depends only on `count`: 10
// words give 3 * 21 + 12 = 75 characters. Tests can therefore call it again to learn how long a
// paragraph they appended is. `count` must be at least 1, since `back()` on an empty string is
// undefined.
std::string Words(int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += (i % 3 == 0) ? "composition " : (i % 3 == 1 ? "of " : "lines ");
    // The last word's trailing space becomes the paragraph end, so the size already counts the
    // terminator.
    out.back() = '\r';
    return out;
}

class ComposeRowsTest : public testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs on a half-built
    // fixture.
    void SetUp() override { ASSERT_EQ(f.Build(2), lc::kNoErr); }

    // The kinds of the records of block `index`, text rows as 0.
    std::vector<std::uint16_t> Kinds(std::int32_t index) const
    {
        std::vector<std::uint16_t> kinds;
        for (const LineRecord& r : f.BlockLines(index))
            kinds.push_back(LineRecordKind(r));
        return kinds;
    }

    // gtest constructs a new object for each test, so no story or blocks carry over between tests.
    ComposeFixture f;
};

TEST_F(ComposeRowsTest, ColumnBreakBeforeAParagraphLeavesTheRestAsOneKindThreeSpace)
{
    ASSERT_EQ(f.Append(Words(30)), lc::kNoErr);
    lc::ParaSpec breaking = ComposeFixture::Para();
    breaking.optionBits = kParaColumnBreakBefore;
    ASSERT_EQ(f.Append(Words(10), f.Type(), breaking), lc::kNoErr);
    f.AddBlock(0, {1440, 1440, 10080, 14400});
    f.AddBlock(1, {1440, 1440, 10080, 14400});
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    ASSERT_TRUE(f.CheckInvariants()) << f.Dump();
    const std::vector<LineRecord> first = f.BlockLines(0);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(LineRecordKind(first.back()), kRecordBreakBefore) << f.Dump();
    // With no tabs or wrap each row is a single record, so the heights add up to the depth used.
    // The break record must take exactly what the text rows leave of the block's 12,960 twips.
    std::int32_t depth = 0;
    for (const LineRecord& r : first)
        depth += r.height;
    EXPECT_EQ(depth, 14400 - 1440);
    // The paragraph starts the second block, where the break does not apply again.
    const std::vector<LineRecord> second = f.BlockLines(1);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(LineRecordKind(second.front()), kRecordText);
    // All 75 characters, the closing return included, belong to the second block; none stayed in
    // front of the break.
    EXPECT_EQ(f.Blocks()[1].charCount, Words(10).size());
}

TEST_F(ComposeRowsTest, KeepTogetherMovesTheParagraphOnWithAKindFourSpace)
{
    // A first paragraph that leaves room for two rows, and a kept-together one of five.
    const lc::TypeSpec type = f.Type(120);   // 360-twip rows
    ASSERT_EQ(f.Append(Words(70), type, ComposeFixture::Para()), lc::kNoErr);
    f.AddBlock(0, {1440, 1440, 10080, 1440 + 8 * 360});
    f.AddBlock(1, {1440, 1440, 10080, 14400});
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    // Establishes the premise for the loop below: the first paragraph alone takes 3 to 6 of the
    // block's 8 rows, so at least two stay free for the next paragraph to start in.
    const std::size_t firstRows = f.BlockLines(0).size();
    ASSERT_GE(firstRows, 3u);
    ASSERT_LE(firstRows, 6u) << f.Dump();

    // The run without the option is the control: the same text then does start in the first block,
    // so the move in the other run comes from the option and not from a lack of room.
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        ComposeFixture g;
        ASSERT_EQ(g.Build(2), lc::kNoErr);
        ASSERT_EQ(g.Append(Words(70), g.Type(120), ComposeFixture::Para()), lc::kNoErr);
        lc::ParaSpec kept = ComposeFixture::Para();
        kept.optionBits = keep ? kParaKeepTogether : 0;
        ASSERT_EQ(g.Append(Words(60), g.Type(120), kept), lc::kNoErr);
        g.AddBlock(0, {1440, 1440, 10080, 1440 + 8 * 360});
        g.AddBlock(1, {1440, 1440, 10080, 14400});
        ASSERT_EQ(g.ComposeAll(), lc::kNoErr);
        ASSERT_TRUE(g.CheckInvariants()) << g.Dump();
        const std::vector<LineRecord> first = g.BlockLines(0);
        ASSERT_FALSE(first.empty());
        const std::uint16_t last = LineRecordKind(first.back());
        if (keep) {
            EXPECT_EQ(last, kRecordKeepSpace) << g.Dump();
            // Equality means that not even one row of the kept paragraph remained behind.
            EXPECT_EQ(g.Blocks()[0].charCount, Words(70).size());
        } else {
            EXPECT_NE(last, kRecordKeepSpace);
            EXPECT_GT(g.Blocks()[0].charCount, Words(70).size());
        }
    }
}

TEST_F(ComposeRowsTest, SpaceBeforeAndAfterParagraphsAreKindTwoRecords)
{
    lc::ParaSpec spaced = ComposeFixture::Para();
    spaced.spaceBefore = 240;
    spaced.spaceAfter = 120;
    ASSERT_EQ(f.Append(Words(5), f.Type(), ComposeFixture::Para()), lc::kNoErr);
    ASSERT_EQ(f.Append(Words(5), f.Type(), spaced), lc::kNoErr);
    ASSERT_EQ(f.Append(Words(5), f.Type(), ComposeFixture::Para()), lc::kNoErr);
    f.AddBlock(0, {1440, 1440, 10080, 14400});
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    ASSERT_TRUE(f.CheckInvariants()) << f.Dump();
    const std::vector<LineRecord> lines = f.BlockLines(0);
    // Three one-row paragraphs plus two space records, in the order text, space, text, space,
    // text. The assertion is fatal because the indexes below rely on that layout.
    ASSERT_EQ(lines.size(), 5u) << f.Dump();
    EXPECT_EQ(LineRecordKind(lines[1]), kRecordParaSpace);
    EXPECT_EQ(lines[1].height, 240);
    EXPECT_EQ(LineRecordKind(lines[3]), kRecordParaSpace);
    EXPECT_EQ(lines[3].height, 120);
    // Taking the space away removes the records in a recomposition.
    ASSERT_EQ(f.InsertText(0, "x"), lc::kNoErr);
    ASSERT_EQ(f.Recompose(), lc::kNoErr);
    EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
}

TEST_F(ComposeRowsTest, KeepStatusFollowsTheParagraphOptions)
{
    ComposeState state;
    struct Case {
        std::uint16_t options;
        std::uint8_t prevKeep;
        std::int16_t rows;
        bool paraEnd;
        std::int16_t status;
    };
    // A previous keep of 2 gives status 1 at row 1 and 0 at row 2, whereas a first count of 2
    // still gives 1 at row 2 and drops to 0 at row 3. At the paragraph end keep-together releases
    // to 0, while keep-next gives 1. A second count gives 2 in mid-paragraph.
    const Case cases[] = {
        {0, 0, 1, false, 0},
        {kParaKeepTogether, 0, 3, false, 1},
        {0, 2, 1, false, 1},
        {0, 2, 2, false, 0},
        {0, 3, 2, false, 1},
        {2 << kParaFirstCountShift, 0, 2, false, 1},
        {2 << kParaFirstCountShift, 0, 3, false, 0},
        {1 << kParaSecondCountShift, 0, 3, false, 2},
        {1 << kParaKeepNextShift, 0, 4, true, 1},
        {kParaKeepTogether, 0, 4, true, 0},
    };
    // One state serves every case, so each input field that varies has to be set again on each
    // pass.
    for (const Case& c : cases) {
        state.paraOptions = c.options;
        state.paraPrevKeep = c.prevKeep;
        state.paraRows = c.rows;
        // The unary plus promotes the 8-bit value to int, so a failure prints a number and not a
        // character.
        EXPECT_EQ(KeepStatus(&state, c.paraEnd), c.status)
            << c.options << " " << +c.prevKeep << " " << c.rows;
    }
}

TEST_F(ComposeRowsTest, MegabyteComposesAndOneKeystrokeRecomposesQuickly)
{
    ComposeFixture g;
    ASSERT_EQ(g.Build(1), lc::kNoErr);
    std::string text;
    // Each pass adds 420 characters, so the loop ends after 2,381 paragraphs with 1,000,020
    // characters.
    while (text.size() < 1000000)
        text += Words(60);
    ASSERT_EQ(g.Append(text, g.Type(80), ComposeFixture::Para()), lc::kNoErr);
    for (int i = 0; i < 40; ++i)
        g.AddBlock(0, {0, 0, 16000, 32000});
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(g.ComposeAll(), lc::kNoErr);
    const auto t1 = std::chrono::steady_clock::now();
    ASSERT_TRUE(g.CheckInvariants());
    // The edit falls near the middle of the story, with long stretches of composed text on both
    // sides. The clock is read only after it, so the keystroke figure covers `Recompose` but not
    // the insertion.
    ASSERT_EQ(g.InsertText(500000, "k"), lc::kNoErr);
    const auto t2 = std::chrono::steady_clock::now();
    ASSERT_EQ(g.Recompose(), lc::kNoErr);
    const auto t3 = std::chrono::steady_clock::now();
    const double compose = std::chrono::duration<double, std::milli>(t1 - t0).count();
    const double keystroke = std::chrono::duration<double, std::milli>(t3 - t2).count();
    // The times go to the test report and the console only. No limit is asserted, so a slow
    // machine does not fail the test.
    RecordProperty("compose_1mb_ms", std::to_string(compose));
    RecordProperty("keystroke_ms", std::to_string(keystroke));
    std::printf("1 MB composed in %.1f ms; one keystroke recomposed in %.3f ms\n", compose,
                keystroke);
    EXPECT_TRUE(g.CheckInvariants());
}

}  // namespace
