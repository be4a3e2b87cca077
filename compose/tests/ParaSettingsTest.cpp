// Paragraph settings for composition: leading and baseline, spacing allowances, break classes
// of the hyphenation marks and dashes, and the keep and break options.
#include "compose/ParaSettings.h"

#include "compose/CodePages.h"
#include "compose/ComposeState.h"

#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/Resources.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

// Checks the paragraph settings that line composition reads from a ComposeState. The settings
// calls write their results into `state.format`, where the tests read them back, while the
// rounding helpers are checked by their return values. Font and type values must be in place
// before a leading or spacing call, because those results are derived from them. Break classes are
// different: they live in a character table outside the state, so those tests load the table first
// and reset it afterwards.
TEST(LeadingTwips, AutomaticAndFixedLeadings)
{
    struct Case { std::int32_t leading, size, percent; std::int16_t twips; const char* what; };
    // Sizes and fixed leadings are in tenths of a point, results in twips, two to a tenth.
    // Rounding comes before doubling: 125 at 110 % is 137.5, rounded to 138 and doubled to 276,
    // where doubling first would give 275. Both -1 and 0xFFFF mean automatic, so a value read back
    // as unsigned 16 bits still works.
    constexpr Case kCases[] = {
        {-1, 120, 120, 288, "12 pt at 120 %"},
        {0xFFFF, 120, 120, 288, "the stored automatic value"},
        {-1, 125, 110, 276, "137.5 tenths round up to 138"},
        {-1, 121, 120, 290, "145.2 tenths round to 145"},
        {140, 120, 120, 280, "a fixed leading ignores size and percent"},
        {0, 120, 120, 0, "zero leading"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LeadingTwips(c.leading, c.size, c.percent), c.twips);
    }
}

// Halves round toward positive infinity, not away from zero: 2.5 gives 3, but -2.5 gives -2 and
// -3.5 gives -3. A zero divisor yields 0 instead of a division fault.
TEST(MulDivHalfUp, HalvesGoUpOnBothSides)
{
    EXPECT_EQ(MulDivHalfUp(5, 1, 2), 3);
    EXPECT_EQ(MulDivHalfUp(-5, 1, 2), -2);
    EXPECT_EQ(MulDivHalfUp(-7, 1, 2), -3);
    EXPECT_EQ(MulDivHalfUp(2500, -25, 1000), -62);
    EXPECT_EQ(MulDivHalfUp(1, 1, 0), 0);
}

class ParaSettingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_widths.fill(100);
        // The space (32) and character 20 get widths of their own, so a spacing result shows which
        // one it was derived from: 250 leads to the 2500 in the word and letter sums, 1000 to the
        // 10000 in the double-byte ones.
        m_widths[32] = 250;
        m_widths[20] = 1000;
        MeasureFont& font = m_state.format.font;
        font.widths = m_widths.data();
        // At 1440 units to the inch one unit is one twip, so the line height of 300 comes back
        // unscaled as a baseline.
        font.resolution = 1440;
        font.lineHeight = 300;
        font.size = 120;
        lc::InitDefaultParaSpec(m_state.format.para, 1, lc::MeasureSystem::Inch);
        m_state.format.type.size = 120;
        m_state.format.type.leading = lc::kLeadingAuto;
    }

    std::array<std::int32_t, 256> m_widths{};
    ComposeState m_state{};
};

TEST_F(ParaSettingsTest, BaselineByLeadingMethod)
{
    struct Case { std::int16_t method; bool vertical; std::int16_t baseline; const char* what; };
    // The method moves only the baseline; the leading stays 288 in every row. Vertical text
    // changes method 1, which then averages line height and leading, but leaves method 2 alone.
    constexpr Case kCases[] = {
        {1, false, 192, "proportional: two thirds of 288"},
        {2, false, 288, "baseline method: the leading"},
        {0, false, 300, "top of caps: the font's line height"},
        {1, true, 294, "vertical, proportional: (300 + 288) / 2"},
        {2, true, 288, "vertical, baseline method"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        m_state.format.vertical = c.vertical;
        SetLineLeading(&m_state, -1, 120, c.method);
        EXPECT_EQ(m_state.format.leading, 288);
        EXPECT_EQ(m_state.format.baseline, c.baseline);
    }
}

TEST_F(ParaSettingsTest, MinimumSizeAndAnnotationsRaiseTheLeading)
{
    // The minimum replaces the smaller type size of 120 before the percentage is applied: 140 at
    // 120 % is 168 tenths, or 336 twips. The baseline of 280 is below the font's line height of
    // 300, so the larger of the two is not what gets chosen.
    m_state.format.para.optionCount90 = 140;   // minimum size 14 pt
    SetLineLeading(&m_state, -1, 120, 0);
    EXPECT_EQ(m_state.format.leading, 336);
    EXPECT_EQ(m_state.format.baseline, 280) << "twice the minimum size";

    // An annotation above the text of half the type size (6 pt) and 2 pt spacing: 160 twips,
    // added only to an automatic leading of a paragraph that asks for it.
    m_state.format.para.optionCount90 = 0;
    m_state.format.range.kind = kRangeKindAboveKeep;
    // A size of -1 stands for half the type size, here 60 tenths; with the spacing of 20 that
    // makes 80 tenths, or 160 twips.
    m_state.format.range.size = -1;
    m_state.format.range.spacing = 20;
    SetLineLeading(&m_state, -1, 120, 1);
    EXPECT_EQ(m_state.format.leading, 288);
    m_state.format.para.breakOptions = 0x20;
    SetLineLeading(&m_state, -1, 120, 1);
    EXPECT_EQ(m_state.format.leading, 288 + 160);
    // The room is added after the two-thirds rule: 192 + 160 is 352, whereas two thirds of the
    // raised leading of 448 would be about 299.
    EXPECT_EQ(m_state.format.baseline, 192 + 160);
    SetLineLeading(&m_state, 140, 120, 1);
    EXPECT_EQ(m_state.format.leading, 280) << "a fixed leading gets no room";
}

TEST_F(ParaSettingsTest, SpacingAllowancesAreExactFractions)
{
    lc::ParaSpec& p = m_state.format.para;
    // The triples are ordered minimum, maximum, desired, and the deltas are taken from the desired
    // value: 75 - 100 is -25 and 150 - 100 is 50, which on a space of 250 give -62.5 and 125.
    p.wordSpacing = {75, 150, 100};
    p.letterSpacing = {-5, 10, 0};
    p.doubleByteSpacing = {-10, 12, 3};
    SetSpacingFractions(&m_state);
    EXPECT_EQ(m_state.format.wordDesired, 250);
    EXPECT_EQ(m_state.format.wordMinDelta, -62) << "-62.5 rounds up";
    EXPECT_EQ(m_state.format.wordMaxDelta, 125);
    // Letter allowances keep their fraction instead of rounding it: -12500 splits into -12 whole
    // and 500 thousandths, with the sign held apart because the remainder is stored as a positive
    // number.
    const PerMilleSplit letterMin = m_state.format.letterMinDelta;   // 2500 x -5
    EXPECT_EQ(letterMin.whole, -12);
    EXPECT_EQ(letterMin.remainder, 500);
    EXPECT_EQ(letterMin.sign, -1);
    const PerMilleSplit letterMax = m_state.format.letterMaxDelta;   // 2500 x 10
    EXPECT_EQ(letterMax.whole, 25);
    EXPECT_EQ(letterMax.sign, 0) << "an exact multiple of 1000 has no remainder";
    const PerMilleSplit cjk = m_state.format.cjkDesired;             // 10000 x 3
    EXPECT_EQ(cjk.whole, 30);
    const PerMilleSplit cjkMax = m_state.format.cjkMaxDelta;         // 10000 x 9
    EXPECT_EQ(cjkMax.whole, 90);
}

class BreakClassesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        m_library = m_resources.Module();
        ASSERT_EQ(InitCodePageTables(), lc::kNoErr);
    }
    // GoogleTest runs this even when an assertion in SetUp fails. The tables are reset while the
    // resource module is still loaded.
    void TearDown() override
    {
        ResetCodePageTables();
        EXPECT_EQ(m_resources.Release(), lc::kNoErr);
    }
    static bool Breaks(std::uint8_t c) { return CharClassWord(c) & kCharClassBreakAfter; }

    lc::testres::ScopedResourceModule m_resources;
    HMODULE m_library = 0;
};

TEST_F(BreakClassesTest, HyphenationLevelChoosesTheMarks)
{
    struct Case { std::int32_t level; bool b21, b22, b23, b31; };
    // Level 1 lets all four marks break, and each level up to 5 drops one more, in the order 21,
    // 22, 23, 31. Level 0 allows none. 258 has 2 as its low byte, so it would act like level 2 if
    // the level were cut to eight bits.
    constexpr Case kCases[] = {
        {0, false, false, false, false}, {1, true, true, true, true},
        {2, false, true, true, true},    {3, false, false, true, true},
        {4, false, false, false, true},  {5, false, false, false, false},
        {258, false, false, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.level);
        SetBreakClasses(c.level, 0);
        EXPECT_EQ(Breaks(21), c.b21);
        EXPECT_EQ(Breaks(22), c.b22);
        EXPECT_EQ(Breaks(23), c.b23);
        EXPECT_EQ(Breaks(31), c.b31);
    }
    // The loop ended on level 258 with the break bit clear; level 1 sets it again, so the
    // comparison spans a real change of that bit.
    const std::uint16_t other = CharClassWord(21) & ~kCharClassBreakAfter;
    SetBreakClasses(1, 0);
    EXPECT_EQ(CharClassWord(21) & ~kCharClassBreakAfter, other) << "only the break bit moves";
}

TEST_F(BreakClassesTest, DashesBreakUnlessTheParagraphSaysNo)
{
    for (const std::uint8_t dash : {45, 5, 6, 150, 151}) {
        SCOPED_TRACE(static_cast<int>(dash));
        // Forbidding first and allowing second shows that the call both clears and sets the bit,
        // whatever an earlier call left in the shared table.
        SetBreakClasses(0, 1);
        EXPECT_FALSE(Breaks(dash));
        SetBreakClasses(0, 0);
        EXPECT_TRUE(Breaks(dash));
    }
}

TEST_F(BreakClassesTest, LoadingAParagraphSetsItsHyphenationLevel)
{
    ComposeState state{};
    std::array<std::int32_t, 256> widths{};
    state.format.font.widths = widths.data();
    lc::ParaSpec spec{};
    lc::InitDefaultParaSpec(spec, 1, lc::MeasureSystem::Inch);   // hyphenation on, level 2
    EXPECT_EQ(LoadParaSpecForLine(&state, spec), 1);
    EXPECT_FALSE(Breaks(21));
    EXPECT_TRUE(Breaks(22));
    // Clearing this flag acts as level 0 even though the spec still holds level 2. The dashes do
    // not depend on it, so 45 goes on breaking.
    spec.flags = static_cast<std::uint8_t>(spec.flags & ~0x08);   // hyphenation off
    EXPECT_EQ(LoadParaSpecForLine(&state, spec), 1);
    EXPECT_FALSE(Breaks(22));
    EXPECT_TRUE(Breaks(45));
}

TEST(ParaBreakOptions, OptionBitsAndThePreviousParagraphsKeep)
{
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    std::int16_t id = 0;
    ASSERT_EQ(FSNewList(ctx.store, 11, &id), lc::kNoErr);
    HSTORELIST list = 0;
    ASSERT_EQ(FSOpenList(ctx.store, id, 1, &list), lc::kNoErr);
    lc::ParaSpec records[2]{};
    records[0].optionBits = 0x06;   // keep with next: 1 + 2
    ASSERT_EQ(FSInsertBytes(list, -2, 2, 0, records), lc::kNoErr);

    ComposeState state{};
    lc::ParaSpec spec{};
    struct Case { std::uint16_t options; std::uint8_t before, keep, first; };
    // Bits 4 and 5 become `breakBefore`, bits 7 and 8 become `keep`, and bit 0 becomes
    // `firstOption`: 0x0181 has bits 8, 7 and 0 set, giving keep 3 and first 1.
    constexpr Case kCases[] = {
        {0x0000, 0, 0, 0}, {0x0010, 1, 0, 0}, {0x0030, 3, 0, 0}, {0x0080, 0, 1, 0},
        {0x0100, 0, 2, 0}, {0x0181, 0, 3, 1}, {0x0001, 0, 0, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.options);
        spec.optionBits = c.options;
        // With the third argument false the previous record is not consulted, so `prevKeep` stays
        // 0 although record 0 holds a keep of 3.
        SetParaBreakOptions(&state, spec, false, list, 1);
        EXPECT_EQ(state.format.breakBefore, c.before);
        EXPECT_EQ(state.format.keep, c.keep);
        EXPECT_EQ(state.format.firstOption, c.first);
        EXPECT_EQ(state.format.prevKeep, 0);
    }
    // Paragraph 1 now looks back at record 0, whose 0x06 shifted right by one gives 3.
    SetParaBreakOptions(&state, spec, true, list, 1);
    EXPECT_EQ(state.format.prevKeep, 3);
    // The 3 from the call before must be cleared here, not carried over.
    SetParaBreakOptions(&state, spec, true, list, 0);
    EXPECT_EQ(state.format.prevKeep, 0) << "the first paragraph has no previous one";
    SetParaBreakOptions(&state, spec, true, list, 7);
    EXPECT_EQ(state.format.prevKeep, 0) << "a record that cannot be read counts as none";
    EXPECT_EQ(FSCloseList(list), lc::kNoErr);
}

TEST_F(ParaSettingsTest, RangeAttributeRecord)
{
    std::uint8_t record[64]{};
    record[2] = 1;                          // kind 1
    record[50] = 0x84;                      // flag one, size given
    // Bytes 50 and 51 form one little-endian word, 0x0184, so bit 0 of this byte is bit 8 of the
    // word.
    record[51] = 0x01;                      // flag two (bit 8, bit 5 clear)
    record[56] = 50;                        // 5 pt
    record[46] = 10;                        // 1 pt spacing
    EXPECT_EQ(LoadRangeAttrForLine(&m_state, record, sizeof record), 1);
    const RangeAnnotation r = m_state.format.range;
    EXPECT_EQ(r.kind, 1);
    EXPECT_TRUE(r.flagOne);
    EXPECT_TRUE(r.flagTwo);
    EXPECT_EQ(r.size, 50);
    EXPECT_EQ(r.spacing, 10);
    EXPECT_EQ(LoadRangeAttrForLine(&m_state, record, 10), 0) << "a short record is refused";
    EXPECT_EQ(m_state.format.range.kind, 1) << "and changes nothing";
    // A null record is accepted, unlike a short one: it means no annotation and puts back kind 0
    // and size -1.
    EXPECT_EQ(LoadRangeAttrForLine(&m_state, nullptr, 0), 1);
    EXPECT_EQ(m_state.format.range.kind, 0);
    EXPECT_EQ(m_state.format.range.size, -1);
}

}  // namespace
