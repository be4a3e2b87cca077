// Measuring characters into a line: widths, spacing carried as fractions, pending spaces, end
// reasons, break candidates, other resolutions and the German "ck" rule. The state is filled
// by hand; the character classes are the program's (the Korean resource library's tables).
#include "compose/MeasureChars.h"

#include "compose/CodePages.h"
#include "compose/ComposeState.h"
#include "compose/ParaSettings.h"
#include "compose/RuleSets.h"

#include "foundation/DoubleByte.h"
#include "foundation/Scripts.h"

#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/Resources.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

class MeasureCharsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The library has to be loaded first, as the character classes are set up from its tables;
        // TearDown goes the other way round.
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        m_library = m_resources.Module();
        ASSERT_EQ(InitCodePageTables(), lc::kNoErr);
        m_widths.fill(100);
        m_widths[' '] = 50;
        m_widths['-'] = 40;
        for (int c : {16, 21, 22, 23, 31})
            m_widths[static_cast<std::size_t>(c)] = 40;   // the hyphen a mark shows
        m_widths[20] = 240;
        // The state keeps a pointer to m_widths, so a test can change the widths afterwards
        // without setting this again.
        m_state.format.font.widths = m_widths.data();
        // 1440 units an inch makes a device unit one twip, so expected widths can be added up from
        // the table.
        m_state.format.font.resolution = 1440;
        m_state.format.para.wordSpacing = {100, 100, 100};
        SetSpacingFractions(&m_state);
        Reset(10000);
    }
    void TearDown() override
    {
        ResetCodePageTables();
        EXPECT_EQ(m_resources.Release(), lc::kNoErr);
    }

    // A fresh line of `available` twips at position 0.
    void Reset(std::int32_t available)
    {
        m_state.position = 0;
        m_state.fill.layout = LineLayout{};
        m_state.fill.layout.available = available;
        // The limit is twice the width, which leaves room for measuring past the full line up to
        // the next break.
        m_state.fill.layout.overflowLimit = available * 2;
    }
    // Measures `text` as one stretch from the current position; the position moves on.
    std::int16_t Measure(const std::string& text, std::int32_t* used = nullptr)
    {
        std::int32_t n = 0;
        const std::int16_t end = MeasureChars(
            &m_state, reinterpret_cast<const std::uint8_t*>(text.data()),
            static_cast<std::int32_t>(text.size()), &n);
        // Layout and position are kept between calls, so a second Measure continues the same line
        // until Reset starts a new one.
        m_state.position += n;
        if (used)
            *used = n;
        return end;
    }
    LineLayout& Layout() { return m_state.fill.layout; }

    lc::testres::ScopedResourceModule m_resources;
    HMODULE m_library = 0;
    std::array<std::int32_t, 256> m_widths{};
    ComposeState m_state{};
};

TEST_F(MeasureCharsTest, LetterSpacingFractionCarriesToTheNearestUnit)
{
    // A quarter unit a character, the accumulator starting at -500: the 2nd, 6th, 10th ...
    // character gets the extra unit.
    m_state.format.letterDesired = {0, 250, 1};
    struct Case { int count; std::int32_t width; };
    // Each character adds 250 to the accumulator. From -500 it reaches 0 at the 2nd character,
    // which takes the extra unit and sets it back by 1000; four more characters bring the next, at
    // the 6th. Two characters are therefore 201 wide, six 602.
    constexpr Case kCases[] = {{1, 100}, {2, 201}, {5, 501}, {6, 602}, {9, 902}, {10, 1003}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.count);
        Reset(100000);
        EXPECT_EQ(Measure(std::string(static_cast<std::size_t>(c.count), 'a')), kMeasureMore);
        EXPECT_EQ(Layout().width, c.width);
    }
    // A negative fraction takes units off the same way.
    m_state.format.letterDesired = {0, 250, -1};
    Reset(100000);
    Measure(std::string(6, 'a'));
    // Six quarters make 1.5 units. Added they come to 602, taken off to 599: the half goes upward
    // in both directions.
    EXPECT_EQ(Layout().width, 600 - 1);
}

TEST_F(MeasureCharsTest, TrailingSpacesWaitForTheNextCharacter)
{
    EXPECT_EQ(Measure("ab  "), kMeasureMore);
    EXPECT_EQ(Layout().width, 200) << "spaces at the end of a stretch add no width yet";
    EXPECT_EQ(Layout().pendingSpaces, 2);
    EXPECT_EQ(Layout().spaces, 0);
    // The spaces held back by the first call are added when a character follows; at a line's end
    // they would have stayed out of the width.
    EXPECT_EQ(Measure("c"), kMeasureMore);
    EXPECT_EQ(Layout().width, 200 + 2 * 50 + 100);
    EXPECT_EQ(Layout().spaces, 2);
    EXPECT_EQ(Layout().pendingSpaces, 0);
}

TEST_F(MeasureCharsTest, WordSpaceTakesTheParagraphsDesiredWidthAndAllowances)
{
    // Least, most and desired. Of a space 50 wide, 120 % is 60; it may grow by the 30 % up to 150,
    // which is 15, and shrink by the 40 % down to 80, which is 20.
    m_state.format.para.wordSpacing = {80, 150, 120};   // percent of the space
    SetSpacingFractions(&m_state);
    Measure("a a");
    EXPECT_EQ(Layout().width, 100 + 60 + 100);
    EXPECT_EQ(Layout().stretch, 15);
    EXPECT_EQ(Layout().shrink, 20);
}

TEST_F(MeasureCharsTest, LineEndsTabsAndTheirReasons)
{
    struct Case { std::string text; std::int16_t end; std::int32_t used; const char* what; };
    // The character that ends the stretch counts as used, hence 3. The literal is split after \x0E
    // because the hex escape would otherwise take in the c and d.
    const Case kCases[] = {
        {"ab\rcd", kMeasureParaEnd, 3, "paragraph end, line not full"},
        {std::string("ab\x0E" "cd"), kMeasureForced, 3, "a forced line end other than 13"},
        {"ab\tcd", kMeasureTab, 3, "tab"},
        {"ab  ", kMeasureMore, 4, "the stretch runs out (its spaces pending)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Reset(10000);
        std::int32_t used = 0;
        EXPECT_EQ(Measure(c.text, &used), c.end);
        EXPECT_EQ(used, c.used);
        EXPECT_EQ(Layout().width, 200) << "the line end and the tab have no width";
    }
}

TEST_F(MeasureCharsTest, BreakAfterASpaceThatFitsIsCandidateOneEvenWhenTheWordOverflows)
{
    // The two a's and the space take 250, two b's bring it to 450 and the third to 550. The whole
    // word ends at 850, still under the limit of 1000, so measuring goes on to the next space.
    Reset(500);
    const std::int16_t end = Measure("aa bbbbbb cc");
    EXPECT_EQ(end, kMeasureFull) << "the space after the overflowing word ends the line";
    const BreakCandidate& c1 = Layout().candidates[kCandidateBreak];
    ASSERT_TRUE(c1.held);
    EXPECT_EQ(c1.position, 3);
    EXPECT_EQ(c1.width, 200) << "its space is not part of the width";
    EXPECT_EQ(c1.trailing, 1);
    EXPECT_EQ(Layout().overflowPos, 5) << "the third b is the first that does not fit";
    EXPECT_EQ(m_state.position, 10);
}

TEST_F(MeasureCharsTest, HyphenationMarksAreBreaksWithoutWidth)
{
    SetBreakClasses(1, 0);   // every mark breaks
    Reset(10000);
    Measure("ab\x15" "cd");
    EXPECT_EQ(Layout().width, 400) << "a mark adds nothing to the line";
    const BreakCandidate& c3 = Layout().candidates[kCandidateHyphen];
    ASSERT_TRUE(c3.held);
    EXPECT_EQ(c3.position, 3);
    EXPECT_EQ(c3.width, 240) << "the hyphen it shows counts when the line breaks there";
    EXPECT_TRUE(c3.flags & kLayoutHyphen);

    // A mark whose hyphen no longer fits is candidate 2.
    Reset(220);
    // Here the letters before the mark take 200 and fit into 220, but with the hyphen they need
    // 240.
    Measure("ab\x15" "cd");
    EXPECT_TRUE(Layout().candidates[kCandidateHyphenOver].held);
    EXPECT_FALSE(Layout().candidates[kCandidateHyphen].held);

    // A real hyphen is part of the text.
    Reset(10000);
    Measure("ab-cd");
    EXPECT_EQ(Layout().width, 440);
    EXPECT_EQ(Layout().candidates[kCandidateHyphen].width, 240);
    EXPECT_FALSE(Layout().candidates[kCandidateHyphen].flags & kLayoutHyphen);
    EXPECT_TRUE(Layout().hyphenInWord);
}

TEST_F(MeasureCharsTest, GermanCkRuleMarksTheCandidate)
{
    SetBreakClasses(1, 0);
    m_state.format.para.language = 4;
    Measure("zuc\x15" "ker");
    EXPECT_TRUE(Layout().candidates[kCandidateHyphen].flags & kLayoutGermanCk);
    m_state.format.para.language = 1;
    // The candidate of the first measuring, flag included, would otherwise still be in the layout.
    Reset(10000);
    Measure("zuc\x15" "ker");
    EXPECT_FALSE(Layout().candidates[kCandidateHyphen].flags & kLayoutGermanCk)
        << "only German uses the rule";

    // The four bytes are the two before the break, the break itself and the one after. A vowel
    // before the c passes in capitals or small letters, as u, U and a do; an r there, or an x in
    // place of the c or the k, does not.
    struct Case { const char* four; bool ck; };
    constexpr Case kCases[] = {{"uc-k", true}, {"UC-K", true}, {"rc-k", false},
                               {"ux-k", false}, {"uc-x", false}, {"ac-K", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.four);
        const auto* b = reinterpret_cast<const std::uint8_t*>(c.four);
        EXPECT_EQ(IsGermanCkBreak(b[0], b[1], b[2], b[3]), c.ck);
    }
}

TEST_F(MeasureCharsTest, WidthsOfOtherResolutionsAreTwipsRounded)
{
    // 600 units per inch: 41 units are 98.4 twips; a stretch is converted as a whole.
    m_widths.fill(41);
    m_state.format.font.resolution = 600;
    Reset(10000);
    Measure("aaa");
    EXPECT_EQ(Layout().width, 295);   // 123 x 1440 / 600 = 295.2
    Measure("aa");
    // The second stretch is rounded by itself: 82 units are 196.8 twips, added as 197.
    EXPECT_EQ(Layout().width, 295 + 197);

    // The available width is compared in the device's units: 3 x 41 = 123 units fit into
    // 296 twips (123.3 units), a fourth letter does not.
    Reset(296);
    Measure("aaaa ");
    EXPECT_EQ(Layout().overflowPos, 3);
}

TEST_F(MeasureCharsTest, OverflowLimitStopsAStretchWithoutBreaks)
{
    Reset(500);
    Layout().overflowLimit = 1000;
    std::int32_t used = 0;
    EXPECT_EQ(Measure(std::string(40, 'a'), &used), kMeasureFull);
    // Ten letters make exactly 1000, which does not pass the limit; the eleventh does. In the same
    // way the fifth still fits at exactly 500, so the cut comes at 5.
    EXPECT_EQ(used, 11) << "the character that passes the limit is the last measured";
    const BreakCandidate& cut = Layout().candidates[kCandidateOverflow];
    ASSERT_TRUE(cut.held);
    EXPECT_EQ(cut.position, 5);
    EXPECT_EQ(cut.width, 500);
}

TEST_F(MeasureCharsTest, LineMetricsTakeTheLargestFormat)
{
    m_state.format.leading = 288;
    m_state.format.baseline = 192;
    Measure("ab");
    EXPECT_EQ(Layout().height, 288);
    m_state.format.leading = 200;
    m_state.format.baseline = 250;
    Measure("c");
    EXPECT_EQ(Layout().height, 288);
    EXPECT_EQ(Layout().baseline, 250);
}

// Font 2 is set in the Korean character set (code page 949).
bool KoreanFontCharset(std::int16_t font, std::uint8_t* charset)
{
    *charset = font == 2 ? 129 : 0;
    return font >= 0 && font <= 2;
}

TEST_F(MeasureCharsTest, DoubleByteTextBreaksBetweenCharacters)
{
    lc::SetFontCharsetLookup(&KoreanFontCharset);
    SelectRuleSet(nullptr, false);   // no rule set: no extra spacing
    m_state.format.font.script = lc::kScriptKorean;
    m_state.format.font.fontId = 2;
    Reset(500);
    // Four hangul syllables of the em width (240) each.
    const std::string text = "\xB0\xA1\xB3\xAA\xB4\xD9\xB6\xF3";
    std::int32_t used = 0;
    EXPECT_EQ(Measure(text, &used), kMeasureFull);
    EXPECT_EQ(used, 6) << "the line ends before the fourth, the third did not fit";
    EXPECT_TRUE(Layout().flags & kLayoutOverWidth);
    const BreakCandidate& c1 = Layout().candidates[kCandidateBreak];
    ASSERT_TRUE(c1.held);
    EXPECT_EQ(c1.position, 4) << "a break before the third syllable";
    // Positions count bytes, widths twips: two syllables are 4 bytes and 480, the third makes 720
    // and is over 500 but is still counted in the layout's width.
    EXPECT_EQ(c1.width, 480);
    EXPECT_EQ(Layout().width, 720);
    // TearDown does not clear the lookup, so the test does it.
    lc::SetFontCharsetLookup(nullptr);
}

}  // namespace
