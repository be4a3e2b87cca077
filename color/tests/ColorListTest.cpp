/*
 * Runs the colour list functions on real store lists and checks what they leave behind: adding and
 * releasing named colours, answering name clashes, removing colours, following tint and
 * replacement chains, and merging another publication's colours. Tests build their lists with
 * ColorList in the fixture's store, call the function on the list and its name index, and read the
 * result back through At, Bytes, Index and Find. The four fixed entries take positions 0 to 3, so
 * a case's own records begin at 4, and the literal indexes in tints, replacements and expectations
 * count from there. Refused or failed calls are checked by comparing byte snapshots from before
 * and after.
 */
#include "color/ColorList.h"
#include "color/ColorConvert.h"
#include "color/OtherPubColors.h"
#include "color/TintChains.h"

#include "store/PageRecords.h"
#include "store/StoreLists.h"
#include "store/StyleRecord.h"
#include "color/tests/ColorListBuilder.h"
#include "store/tests/PubFixture.h"
#include "text/NameList.h"

#include "platform/colorengine/ColorEngine.h"
#include "platform/colorengine/tests/Transicc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using colortest::Cmyk;
using colortest::ColorList;

// A tint record with no model or components of its own. The base is a position in the list, so it
// depends on the order of the records given to Build; the factor is a share of 65535, so 32768 is
// about half. The copy stops one short of the field, and the zeroed record supplies the
// terminator.
ColorRecord Tint(const char* name, std::uint16_t base, std::uint16_t factor)
{
    ColorRecord r{};
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.flags = kColorIsTint;
    r.tintBase = base;
    r.tintFactor = factor;
    return r;
}

// Components are stored as bytes, so the 16-bit value i is copied out from byte 2 * i rather than
// read through a cast pointer. For CMYK records i runs 0 to 3; for an ink mix, value 0 is the
// number of inks.
std::uint16_t ComponentOf(const ColorRecord& r, int i)
{
    std::uint16_t v = 0;
    std::memcpy(&v, r.components + 2 * i, sizeof v);
    return v;
}

// Every test gets a fresh fixture and so its own publication store, while a test that loops builds
// several lists side by side in that one store.
class ColorListTest : public testing::Test {
protected:
    // The clash question and the two remembered answers live outside the fixture, so they are put
    // back to none here and again in TearDown; otherwise an answer given in one test would decide
    // clashes in the next.
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        SetColorClashQuestion(nullptr);
        SetReplaceAllAnswer(false);
        SetKeepAllAnswer(false);
    }
    // A test's local ColorList is destroyed, and its handle closed, before this runs. The current
    // publication must therefore drop the handle, or it would keep naming a closed list.
    void TearDown() override
    {
        CurrentPubChange()->colors = 0;
        SetColorClashQuestion(nullptr);
        SetReplaceAllAnswer(false);
        SetKeepAllAnswer(false);
    }

    PubFixture m_pub;
};

TEST(ColorsEqualTest, DefinitionsAreComparedByModelWithinTheTolerance)
{
    ColorRecord rgb{};
    rgb.model = kColorModelRgb;
    rgb.components[0] = 10;
    ColorRecord lab{};
    lab.model = kColorModelLab;
    lab.components[0] = 200;
    ColorRecord mix{};
    mix.model = kColorModelInkMix;
    // Bytes 0 and 1 hold the count, 2, and 6-byte entries follow: ink 7 with amount 0x8000 at
    // bytes 6 and 7, ink 9 with amount 0x4000 at bytes 12 and 13, low byte first. Writing 0x80 to
    // byte 7 changes nothing, while 0x41 in byte 12 gives 0x4041, 65 above 0x4000 and so one past
    // the tolerance of 64.
    const std::uint8_t mixBytes[] = {2, 0, 7, 0, 0, 0, 0x00, 0x80, 9, 0, 0, 0, 0x00, 0x40};
    std::memcpy(mix.components, mixBytes, sizeof mixBytes);
    // Both helpers take the record by value, so the sample stays as it was for the other rows.
    const auto with = [](ColorRecord r, std::size_t at, std::uint8_t v) {
        r.components[at] = v;
        return r;
    };
    const auto flagged = [](ColorRecord r, std::uint16_t flags) {
        r.flags |= flags;
        return r;
    };
    // Paired with itself below: this model compares unequal even when the bytes are identical.
    ColorRecord rgbLike = rgb;
    rgbLike.model = kColorModelRgbLike;
    const struct {
        ColorRecord a, b;
        int equal;
        const char* what;
    } cases[] = {
        {Cmyk("a", 1000, 0, 0, 0), Cmyk("b", 1064, 0, 0, 0), 1, "CMYK 64 apart: equal"},
        {Cmyk("a", 1000, 0, 0, 0), Cmyk("b", 1065, 0, 0, 0), 0, "CMYK 65 apart: not"},
        {Cmyk("a", 0, 0, 0, 500), Cmyk("b", 0, 0, 0, 436), 1, "black 64 below"},
        {Cmyk("a", 0, 0, 0, 0), flagged(Cmyk("b", 0, 0, 0, 0), 0x0100), 0, "spot and process"},
        {Cmyk("a", 0, 0, 0, 0), flagged(Cmyk("b", 0, 0, 0, 0), kColorIsTint), 0, "a tint"},
        {rgb, with(rgb, 0, 11), 0, "RGB: one byte off"},
        {rgb, rgb, 1, "RGB: the same bytes"},
        {rgbLike, rgbLike, 0, "model 1 is never equal"},
        {lab, with(lab, 2, 1), 0, "L*a*b*: one byte off"},
        {lab, lab, 1, "L*a*b*: the same"},
        {mix, with(mix, 7, 0x80), 1, "ink mix: an amount 0 apart in its high byte"},
        {mix, with(mix, 12, 0x41), 0, "ink mix: an amount 256 apart"},
        {mix, with(mix, 8, 8), 0, "ink mix: another ink"},
        {mix, with(mix, 0, 3), 0, "ink mix: another count"},
        {Cmyk("a", 0, 0, 0, 0), rgb, 0, "different models"},
    };
    // Equality has to be symmetric, so a difference counts the same whether the second record lies
    // above or below the first.
    for (const auto& c : cases) {
        EXPECT_EQ(ColorsEqual(c.a, c.b), c.equal) << c.what;
        EXPECT_EQ(ColorsEqual(c.b, c.a), c.equal) << c.what << " (the other way)";
    }
}

TEST(ColorComponentTest, WideningAndFaintComponents)
{
    std::uint16_t wide[4] = {1, 1, 1, 1};
    // Widening multiplies by 257, which maps 255 to 65535 exactly and 128 to 32896. The array
    // starts as ones to show that the unused fourth component is written as 0 too.
    Rgb8To16Bit(wide, 255, 128, 0);
    EXPECT_EQ(wide[0], 65535);
    EXPECT_EQ(wide[1], 32896);
    EXPECT_EQ(wide[2], 0);
    EXPECT_EQ(wide[3], 0);
    std::uint16_t faint[4] = {654, 655, 0, 65535};
    // The cut lies at 655, which is 65535 / 100 in whole numbers: 654 is cleared and 655 stays.
    ClearFaintComponents(faint);
    EXPECT_EQ(faint[0], 0);
    EXPECT_EQ(faint[1], 655);
    EXPECT_EQ(faint[3], 65535);
}

TEST_F(ColorListTest, TheNameIndexBeginsWithTheFixedEntriesAndSkipsRemovedColours)
{
    ColorRecord removed = Cmyk("Gone", 1, 2, 3, 4);
    removed.flags = kColorRemoved;
    removed.replacedBy = 3;
    ColorRecord free = Cmyk("Free", 0, 0, 0, 0);
    free.flags = kColorFreeSlot;
    ColorList list;
    ASSERT_EQ(list.Build(m_pub.Store(), {Cmyk("Teal", 1, 0, 0, 0), removed, free,
                                         Cmyk("Amber", 0, 1, 0, 0)}),
              lc::kNoErr);
    // The fixed entries come in an order of their own, then the rest by name, so Amber precedes
    // Teal. The values are list positions, not ranks: the removed record at 5 and the free slot at
    // 6 are left out, yet Amber keeps 7.
    EXPECT_EQ(list.Index(), "None=0 Paper=2 Black=3 Registration=1 Amber=7 Teal=4");
}

TEST_F(ColorListTest, NamedColoursOfAGraphicAreCountedAndReleased)
{
    ColorList list;
    ASSERT_EQ(list.Build(m_pub.Store()), lc::kNoErr);
    // GetColorName below takes an index but no list, so the list under test has to be the current
    // publication's.
    CurrentPubChange()->colors = list.Colors();
    const std::uint16_t cyan[4] = {65535, 0, 0, 0};
    ASSERT_EQ(AddCmykNamedColor(list.Colors(), 0, list.Names(), "Cyan", kColorKindProcess, cyan),
              lc::kNoErr);
    ASSERT_EQ(list.Find("Cyan"), 4);
    ColorRecord r = list.At(4);
    EXPECT_EQ(r.useCount, 1);
    EXPECT_EQ(r.flags, kColorFromGraphic | 0x0100 | 0x0400);
    // The origin is a small number packed into flags2, so it is masked and shifted down before the
    // comparison.
    EXPECT_EQ((r.flags2 & kColorOriginMask) >> kColorOriginShift, kColorOriginCmyk);
    EXPECT_EQ(ComponentOf(r, 0), 65535);
    char name[32];
    EXPECT_STREQ(GetColorName(4, name), "Cyan");

    // The same definition again (64 off is the same) is one use more; the release takes it off.
    const std::uint16_t nearly[4] = {65535 - 64, 0, 0, 0};
    // 65471 is exactly 64 below the stored cyan, the last value still taken as the same colour, so
    // entry 4 is counted again and no second "Cyan" appears.
    ASSERT_EQ(AddCmykNamedColor(list.Colors(), 0, list.Names(), "Cyan", kColorKindProcess, nearly),
              lc::kNoErr);
    EXPECT_EQ(list.At(4).useCount, 2);
    EXPECT_EQ(FSGetListElementCount(list.Colors()), 5u);
    ASSERT_EQ(ReleaseNamedColorUse(list.Colors(), list.Names(), "Cyan"), lc::kNoErr);
    EXPECT_EQ(list.At(4).useCount, 1);
    // This is the second release for two adds. At 0 the graphic and referenced marks go, but the
    // record keeps its place in the list, so indexes held elsewhere still fit.
    ASSERT_EQ(ReleaseNamedColorUse(list.Colors(), list.Names(), "Cyan"), lc::kNoErr);
    EXPECT_EQ(list.At(4).useCount, 0);
    EXPECT_EQ(list.At(4).flags & (kColorFromGraphic | kColorReferenced), 0);
    // One release too many must succeed without wrapping the unsigned count round to a huge
    // number; releasing an unknown name is likewise no error.
    ASSERT_EQ(ReleaseNamedColorUse(list.Colors(), list.Names(), "Cyan"), lc::kNoErr);
    EXPECT_EQ(list.At(4).useCount, 0) << "a use count of 0 stays 0";
    EXPECT_EQ(ReleaseNamedColorUse(list.Colors(), list.Names(), "Nobody"), lc::kNoErr);

    // An RGB colour, its name cut to 31 characters; an empty name adds nothing.
    const std::uint16_t orange[3] = {65535, 32768, 0};
    const std::string longName(40, 'o');
    ASSERT_EQ(AddRgbNamedColor(list.Colors(), 0, list.Names(), longName.c_str(), kColorKindSpot,
                               orange),
              lc::kNoErr);
    r = list.At(5);
    EXPECT_EQ(std::string(r.name), longName.substr(0, 31));
    EXPECT_EQ(r.model, kColorModelRgb);
    EXPECT_EQ(r.components[0], 255);
    EXPECT_EQ(r.components[1], 128);
    ASSERT_EQ(AddRgbNamedColor(list.Colors(), 0, list.Names(), "", kColorKindSpot, orange),
              lc::kNoErr);
    EXPECT_EQ(FSGetListElementCount(list.Colors()), 6u);

    // A fixed entry of the name is only marked.
    const std::uint16_t blue[4] = {65535, 65535, 0, 0};
    ASSERT_EQ(AddCmykNamedColor(list.Colors(), 0, list.Names(), "Black", kColorKindProcess, blue),
              lc::kNoErr);
    // The blue passed in has no black component, so the 65535 still found in component 3 shows
    // that the definition of the fixed entry was not overwritten.
    EXPECT_EQ(list.At(3).flags, kColorReferenced);
    EXPECT_EQ(ComponentOf(list.At(3), 3), 65535);
    EXPECT_EQ(FSGetListElementCount(list.Colors()), 6u);
}

// A graphic's CMYK and RGB colours come in converted by the colour engine, as the colour
// library's own calculator (transicc) converts them through the default CMYK profile.
TEST_F(ColorListTest, NamedColoursOfAGraphicComeInWithTheirScreenColours)
{
    // The expected values come from an external tool, so without it the test is skipped rather
    // than failed.
    if (!lc::cmstest::HaveTransicc())
        GTEST_SKIP() << "transicc (liblcms2-utils) is not installed";
    ColorList list;
    ASSERT_EQ(list.Build(m_pub.Store()), lc::kNoErr);
    const std::uint16_t cyan[4] = {65535, 0, 0, 0};
    ASSERT_EQ(AddCmykNamedColor(list.Colors(), 0, list.Names(), "Cyan", kColorKindProcess, cyan),
              lc::kNoErr);
    // 32896 is 128 * 257, so narrowing it to 8 bits gives exactly 128 with no rounding in doubt.
    const std::uint16_t orange[3] = {65535, 32896, 0};
    ASSERT_EQ(AddRgbNamedColor(list.Colors(), 0, list.Names(), "Orange", kColorKindSpot, orange),
              lc::kNoErr);
    // The tool takes ink amounts in percent, so the full component 65535 is written as 100.
    const auto want = lc::cmstest::Transicc(CEDefaultCmykProfilePath(), "*sRGB", {{100, 0, 0, 0}});
    ASSERT_EQ(want.size(), 1u) << "transicc did not answer";
    const ColorRecord got = list.At(4);
    EXPECT_NE(std::int32_t{got.engineId}, 0) << "the colour has its engine entry";
    // One level of difference per channel is allowed, since the stored colour is rounded to whole
    // bytes and the tool's answer need not be.
    for (int i = 0; i < 3; ++i)
        EXPECT_LE(std::abs(got.screenRgb[i] - want[0][i]), 1.0) << "channel " << i;
    const ColorRecord rgb = list.At(5);
    EXPECT_NE(std::int32_t{rgb.engineId}, 0);
    EXPECT_EQ(rgb.screenRgb[0], 255);
    EXPECT_EQ(rgb.screenRgb[1], 128);
    EXPECT_EQ(rgb.screenRgb[2], 0);
}

TEST_F(ColorListTest, InkMixColoursHoldAtMostEightInks)
{
    ColorList list;
    ASSERT_EQ(list.Build(m_pub.Store()), lc::kNoErr);
    // Nine entries of 6 bytes each, with the ink number in the first byte and the amount left at
    // 0, enough for the call that asks for one ink too many.
    std::uint8_t entries[9 * 6] = {};
    for (int i = 0; i < 9; ++i)
        entries[6 * i] = static_cast<std::uint8_t>(i + 1);
    const std::uint16_t rgb[3] = {65535, 0, 0};
    const std::vector<std::uint8_t> before = list.Bytes();
    EXPECT_EQ(AddInkMixNamedColor(list.Colors(), 0, list.Names(), "Nine", 0, 9, entries, rgb),
              lc::kErrRefused);
    // A mix of a single ink is refused as well, and neither refusal may touch the list.
    EXPECT_EQ(AddInkMixNamedColor(list.Colors(), 0, list.Names(), "One", 0, 1, entries, rgb),
              lc::kErrRefused);
    EXPECT_EQ(list.Bytes(), before);
    ASSERT_EQ(AddInkMixNamedColor(list.Colors(), 0, list.Names(), "Eight", 0, 8, entries, rgb),
              lc::kNoErr);
    const ColorRecord r = list.At(4);
    EXPECT_EQ(ComponentOf(r, 0), 8);
    // The count takes 2 bytes and the seven entries before it 42, so the eighth begins at byte 44.
    EXPECT_EQ(r.components[2 + 6 * 7], 8) << "the eighth ink";
    EXPECT_EQ(r.screenRgb[0], 255);
    EXPECT_EQ(r.outputRgb[0], 255);
}

TEST_F(ColorListTest, AnAddedColourTakesTheFirstFreeSlot)
{
    ColorRecord free = Cmyk("old", 0, 0, 0, 0);
    free.flags = kColorFreeSlot;
    ColorList list;
    ASSERT_EQ(list.Build(m_pub.Store(), {Cmyk("Teal", 1, 0, 0, 0), free}), lc::kNoErr);
    // The free record stands at 5, the last of six. The new colour reuses that position, so the
    // list does not grow; the final false asks for no use to be counted, which the flag checked
    // below records.
    ASSERT_EQ(AddNamedColor(list.Colors(), 0, list.Names(), Cmyk("New", 0, 9, 0, 0), false),
              lc::kNoErr);
    EXPECT_EQ(list.Find("New"), 5);
    EXPECT_EQ(FSGetListElementCount(list.Colors()), 6u);
    EXPECT_EQ(list.At(5).flags2 & kColorUncounted, kColorUncounted)
        << "added without counting a use";
}

// The name-clash question over a batch: each answer, and the remembered answers that keep
// the question from being asked again.
TEST_F(ColorListTest, TheNameClashQuestionDecidesAndRemembersItsAllAnswers)
{
    // The question is a lambda without captures, so it can reach these vectors only because they
    // are static. It takes the front answer without checking for an empty vector, so a case must
    // supply as many answers as questions it causes.
    static std::vector<ColorClashAnswer> answers;
    static std::vector<std::string> asked;
    SetColorClashQuestion([](const char* name) {
        asked.emplace_back(name);
        const ColorClashAnswer a = answers.front();
        answers.erase(answers.begin());
        return a;
    });
    // In the last row A is replaced on its own answer, then B's answer keeps B and also settles C
    // unasked, giving 9000, 200, 300 after two questions.
    const struct {
        std::vector<ColorClashAnswer> answers;
        std::vector<std::uint16_t> cyanAfter;   // the stored cyan of A, B, C after the batch
        std::size_t asked;
    } cases[] = {
        {{ColorClashAnswer::Keep, ColorClashAnswer::Replace, ColorClashAnswer::Keep},
         {100, 9000, 300}, 3},
        {{ColorClashAnswer::ReplaceAll}, {9000, 9000, 9000}, 1},
        {{ColorClashAnswer::Replace, ColorClashAnswer::KeepAll}, {9000, 200, 300}, 2},
    };
    for (const auto& c : cases) {
        ColorList list;
        ASSERT_EQ(list.Build(m_pub.Store(), {Cmyk("A", 100, 0, 0, 0), Cmyk("B", 200, 0, 0, 0),
                                             Cmyk("C", 300, 0, 0, 0)}),
                  lc::kNoErr);
        answers = c.answers;
        asked.clear();
        // A remembered answer would carry over from the case before and silence the questions this
        // one counts.
        SetReplaceAllAnswer(false);
        SetKeepAllAnswer(false);
        for (const char* name : {"A", "B", "C"}) {
            ColorRecord r = Cmyk(name, 9000, 0, 0, 0);
            // The incoming count must be ignored: the stored count is 0, so one use more gives 1,
            // not 7 or 8, whether the definition is kept or replaced.
            r.useCount = 7;
            ASSERT_EQ(AddNamedColor(list.Colors(), 0, list.Names(), r, true), lc::kNoErr);
        }
        EXPECT_EQ(asked.size(), c.asked);
        for (int i = 0; i < 3; ++i) {
            const ColorRecord r = list.At(4 + i);
            EXPECT_EQ(ComponentOf(r, 0), c.cyanAfter[i]) << r.name;
            EXPECT_EQ(r.useCount, 1) << r.name << ": the stored count, one use more";
        }
        EXPECT_EQ(FSGetListElementCount(list.Colors()), 7u);
    }
    // Without countUse and where no question may be asked, the stored definition stays.
    ColorList list;
    ASSERT_EQ(list.Build(m_pub.Store(), {Cmyk("A", 100, 0, 0, 0)}), lc::kNoErr);
    answers = {ColorClashAnswer::Replace};
    asked.clear();
    ASSERT_EQ(AddNamedColor(list.Colors(), 0, list.Names(), Cmyk("A", 9000, 0, 0, 0), false),
              lc::kNoErr);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(ComponentOf(list.At(4), 0), 100);
}

TEST_F(ColorListTest, RemovingAColourRebasesItsTintsOnBlack)
{
    ColorRecord used = Cmyk("Used", 1, 1, 1, 1);
    used.useCount = 1;
    ColorList list;
    // Positions: Teal 4, Teal 50 at 5 based on 4, Teal 25 at 6 based on 5, Used at 7. The two
    // tints cover a direct and an indirect dependence on the removed colour.
    ASSERT_EQ(list.Build(m_pub.Store(), {Cmyk("Teal", 65535, 0, 32768, 0), Tint("Teal 50", 4, 32768),
                                         Tint("Teal 25", 5, 32768), used}),
              lc::kNoErr);
    bool any = false;
    ASSERT_EQ(HasTintsBasedOn(list.Colors(), 4, &any), lc::kNoErr);
    EXPECT_TRUE(any);
    ASSERT_EQ(RemoveColor(list.Colors(), list.Names(), 4), lc::kNoErr);
    const ColorRecord gone = list.At(4);
    EXPECT_EQ(gone.flags & kColorRemoved, kColorRemoved);
    // The removed record stays in place and names Black, entry 3, as its replacement; deleting it
    // would shift the positions that tints and other records refer to.
    EXPECT_EQ(gone.replacedBy, 3);
    EXPECT_EQ(list.Find("Teal"), -1);
    const ColorRecord half = list.At(5);
    EXPECT_EQ(half.tintBase, 3);
    EXPECT_EQ(ComponentOf(half, 0), 0) << "now a tint of black: no cyan";
    EXPECT_EQ(ComponentOf(half, 3), 32768);
    EXPECT_EQ(half.definitionCmyk[3], 32768);
    const ColorRecord quarter = list.At(6);
    EXPECT_EQ(quarter.tintBase, 5) << "a tint of a tint keeps its base";
    // Half of a half: (32768 * 32768 + 32767) / 65535 is 16384. The record still points at 5, but
    // its derived components had to be computed again because the colour at the root of its chain
    // changed.
    EXPECT_EQ(ComponentOf(quarter, 3), 16384) << "the factors along its chain multiplied";

    // The fixed entries stay; a colour placed graphics use is refused.
    const std::vector<std::uint8_t> before = list.Bytes();
    // Removing a fixed entry reports success and does nothing, whereas a colour with a use count
    // above 0 gives an error.
    EXPECT_EQ(RemoveColor(list.Colors(), list.Names(), 3), lc::kNoErr);
    EXPECT_EQ(RemoveColor(list.Colors(), list.Names(), 7), kErrColorInUse);
    EXPECT_EQ(list.Bytes(), before);
    EXPECT_EQ(list.Find("Used"), 7);
}

// A removal changes the colour, the tints on it and the name index together: whichever store
// operation fails, the list and the index are left as they were.
TEST_F(ColorListTest, ARemovalThatFailsLeavesTheListAndTheIndexAsTheyWere)
{
    int failures = 0;
    // Pass n makes the nth store operation fail, so successive passes walk the failure through the
    // whole removal. Once n exceeds the number of operations nothing is injected, and that pass
    // checks a normal removal and ends the loop; 200 is just an upper bound.
    for (int n = 1; n <= 200; ++n) {
        SCOPED_TRACE("failing store operation " + std::to_string(n));
        ColorList list;
        ASSERT_EQ(list.Build(m_pub.Store(), {Cmyk("Teal", 65535, 0, 32768, 0),
                                             Tint("Teal 50", 4, 32768), Tint("Teal 25", 4, 16384)}),
                  lc::kNoErr);
        const std::vector<std::uint8_t> before = list.Bytes();
        const std::string index = list.Index();
        // Armed after the list is built and the snapshots taken, and disarmed before anything is
        // read back, so that the count covers RemoveColor alone.
        FSFaults().Arm(n, lc::FaultRepeat::Once);
        const lc::ErrCode err = RemoveColor(list.Colors(), list.Names(), 4);
        const int injected = FSFaults().Disarm();
        if (injected == 0) {
            ASSERT_EQ(err, lc::kNoErr);
            EXPECT_NE(list.At(4).flags & kColorRemoved, 0);
            EXPECT_EQ(list.Find("Teal"), -1);
            break;
        }
        if (err == lc::kNoErr) {
            // The failing call was one whose failure does not matter (a read retried).
            EXPECT_EQ(list.Find("Teal"), -1);
            continue;
        }
        ++failures;
        EXPECT_EQ(list.Bytes(), before);
        EXPECT_EQ(list.Index(), index);
    }
    // Guards against an empty proof: at least two passes must really have failed and been compared
    // with the snapshots.
    EXPECT_GT(failures, 1);
}

// Damaged lists: chains that go round, and indexes past the list, are reported and nothing
// changes.
TEST_F(ColorListTest, DamagedChainsAreReportedAndChangeNothing)
{
    // The loop records are placed at 5 and 6, after Teal at 4, so 6 and 5 point at each other; 500
    // and 900 lie far beyond these short lists.
    ColorRecord removedLoopA = Cmyk("RA", 0, 0, 0, 0);
    removedLoopA.flags = kColorRemoved;
    removedLoopA.replacedBy = 6;
    ColorRecord removedLoopB = removedLoopA;
    removedLoopB.replacedBy = 5;
    ColorRecord removedPast = removedLoopA;
    removedPast.replacedBy = 500;
    const struct {
        std::vector<ColorRecord> records;
        const char* what;
    } cases[] = {
        {{Cmyk("Teal", 1, 0, 0, 0), Tint("T1", 6, 100), Tint("T2", 5, 100)}, "two tints of each other"},
        {{Cmyk("Teal", 1, 0, 0, 0), Tint("Self", 5, 100)}, "a tint of itself"},
        {{Cmyk("Teal", 1, 0, 0, 0), Tint("Far", 900, 100)}, "a tint of a colour past the list"},
        {{Cmyk("Teal", 1, 0, 0, 0), removedLoopA, removedLoopB}, "removed colours replaced by each other"},
        {{Cmyk("Teal", 1, 0, 0, 0), removedPast}, "a replacement past the list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ColorList list;
        ASSERT_EQ(list.Build(m_pub.Store(), c.records), lc::kNoErr);
        const std::vector<std::uint8_t> before = list.Bytes();
        const lc::ErrCode flatten = FlattenTintChains(list.Colors());
        const lc::ErrCode recompute = RecomputeTints(list.Colors());
        // The damage may sit in a replacement chain or in a tint chain, so it is enough that one
        // of the two calls reports it. Neither may have written anything by then, not even a
        // partly flattened list.
        EXPECT_TRUE(flatten == kErrColorListDamaged || recompute == kErrColorListDamaged);
        EXPECT_EQ(list.Bytes(), before);
        // Removing Teal recomputes tints, so it fails where RecomputeTints did. Damage confined to
        // the replacement chains does not stop it, and the list then changes as usual.
        EXPECT_EQ(RemoveColor(list.Colors(), list.Names(), 4),
                  recompute == kErrColorListDamaged ? kErrColorListDamaged : lc::kNoErr);
        if (recompute == kErrColorListDamaged) {
            EXPECT_EQ(list.Bytes(), before);
        }
        // A colour of that list brought into another publication brings nothing.
        ColorList other;
        ASSERT_EQ(other.Build(m_pub.Store()), lc::kNoErr);
        const std::vector<std::uint8_t> otherBefore = other.Bytes();
        // Built anew because the removal above may have gone through and altered the first list.
        ColorList damaged;
        ASSERT_EQ(damaged.Build(m_pub.Store(), c.records), lc::kNoErr);
        EXPECT_EQ(MergeOtherPubColors(m_pub.Store(), damaged.Id(), other.Colors(), 0, other.Names()),
                  kErrColorListDamaged);
        EXPECT_EQ(other.Bytes(), otherBefore);
    }
}

TEST_F(ColorListTest, ChainsOfRemovedColoursAreFlattenedAndTintsResolved)
{
    // A at 4 points to B at 5, which points to Teal at 6. Flattening makes both point straight at
    // 6, so a later lookup needs a single step.
    ColorRecord a = Cmyk("A", 0, 0, 0, 0);
    a.flags = kColorRemoved;
    a.replacedBy = 5;
    ColorRecord b = a;
    b.replacedBy = 6;
    ColorList list;
    ASSERT_EQ(list.Build(m_pub.Store(), {a, b, Cmyk("Teal", 1, 0, 0, 0), Tint("T", 6, 32768),
                                         Tint("TT", 7, 16384)}),
              lc::kNoErr);
    ASSERT_EQ(FlattenTintChains(list.Colors()), lc::kNoErr);
    EXPECT_EQ(list.At(4).replacedBy, 6);
    EXPECT_EQ(list.At(5).replacedBy, 6);
    std::int32_t base = -1;
    std::uint16_t factor = 0;
    // From 8 the chain runs through 7 to 6. The factors multiply with rounding: (32768 * 16384 +
    // 32767) / 65535 is 8192, an eighth of full strength.
    ASSERT_EQ(ResolveTintChain(list.Colors(), 8, &base, &factor), lc::kNoErr);
    EXPECT_EQ(base, 6);
    EXPECT_EQ(factor, (32768u * 16384u + 0x7FFF) / 0xFFFF);
    // A colour that is no tint resolves to itself at the full factor, so callers need no special
    // case. Index 9 is one past the last record and is refused.
    ASSERT_EQ(ResolveTintChain(list.Colors(), 6, &base, &factor), lc::kNoErr);
    EXPECT_EQ(base, 6);
    EXPECT_EQ(factor, 65535);
    EXPECT_EQ(ResolveTintChain(list.Colors(), 9, &base, &factor), lc::kErrRefused);

    std::int16_t copyId = -1;
    HSTORELIST copy = 0;
    // The copy is handed back already open, so it has to be closed here; ColorList closes its own
    // handles but knows nothing of this one.
    ASSERT_EQ(CopyRecordList(list.Colors(), m_pub.Store(), &copyId, &copy), lc::kNoErr);
    EXPECT_EQ(FSGetListType(copy), 21);
    ASSERT_EQ(FSGetListElementCount(copy), FSGetListElementCount(list.Colors()));
    ColorRecord copied{};
    ASSERT_EQ(FSReadBytes(copy, 7, 1, &copied), lc::kNoErr);
    EXPECT_STREQ(copied.name, "T");
    EXPECT_EQ(CloseStoreList(&copy), lc::kNoErr);
}

TEST_F(ColorListTest, ColoursOfAnotherPublicationMergeByName)
{
    static ColorClashAnswer answer = ColorClashAnswer::ReplaceAll;
    static int asked = 0;
    SetColorClashQuestion([](const char*) {
        ++asked;
        return answer;
    });
    for (const ColorClashAnswer all : {ColorClashAnswer::ReplaceAll, ColorClashAnswer::KeepAll}) {
        const bool replace = all == ColorClashAnswer::ReplaceAll;
        SCOPED_TRACE(replace ? "replace all" : "keep all");
        answer = all;
        // The remembered answers are not reset between the two passes, yet the second also expects
        // one question, so a merge must not start out with the answer left by the merge before it.
        asked = 0;
        ColorList here;
        ASSERT_EQ(here.Build(m_pub.Store(), {Cmyk("A", 100, 0, 0, 0), Cmyk("B", 200, 0, 0, 0),
                                             Cmyk("Same", 5, 5, 5, 5)}),
                  lc::kNoErr);
        ColorList there;
        ColorRecord removed = Cmyk("Removed", 1, 1, 1, 1);
        removed.flags = kColorRemoved;
        removed.replacedBy = 3;
        // There the tint's base stands at 5; here its base "New" is brought in at 7.
        ColorRecord tint = Tint("New 50", 5, 32768);
        tint.model = kColorModelCmyk;
        ASSERT_EQ(there.Build(m_pub.Store(), {Cmyk("B", 9000, 0, 0, 0), Cmyk("New", 0, 0, 9, 0),
                                              Cmyk("A", 9000, 0, 0, 0), removed, tint,
                                              Cmyk("Same", 5, 5, 5, 5)}),
                  lc::kNoErr);
        // B comes first and raises the question, A follows the remembered answer, and Same matches
        // and raises none. Three records plus four fixed ones make 7, so New lands at 7 and its
        // tint at 8.
        ASSERT_EQ(MergeOtherPubColors(m_pub.Store(), there.Id(), here.Colors(), 0, here.Names()),
                  lc::kNoErr);
        EXPECT_EQ(asked, 1) << "the all answer is remembered for the batch";
        EXPECT_EQ(ComponentOf(here.At(4), 0), replace ? 9000 : 100);
        EXPECT_EQ(ComponentOf(here.At(5), 0), replace ? 9000 : 200);
        EXPECT_EQ(ComponentOf(here.At(6), 0), 5);
        EXPECT_EQ(here.Find("New"), 7);
        EXPECT_EQ(here.Find("New 50"), 8);
        // The base index is translated from the other list to this one; copied as it stood, 5
        // would make the tint one of B.
        EXPECT_EQ(here.At(8).tintBase, 7);
        EXPECT_EQ(here.Find("Removed"), -1);
        EXPECT_EQ(here.At(1).flags & kColorReferenced, kColorReferenced) << "fixed: only marked";
        EXPECT_EQ(FSGetListElementCount(here.Colors()), 9u);
    }
}

}  // namespace
