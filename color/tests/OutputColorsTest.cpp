/*
 * Loads colours from a built colour list through LoadOutputColor and checks what output would
 * receive for them. The list holds Registration, Paper and Black at indexes 1 to 3, and a test's
 * own records follow from index 4 in the order given to Build, so the indexes in the tests and the
 * base numbers in tints depend on that order. A tint is resolved along its chain of bases, which
 * supplies the ink values while the tint factors multiply. The remaining tests cover ink mixes,
 * black, RGB and Lab colours, and the calls that must fail without writing a result.
 */
#include "color/OutputColors.h"

#include "color/ColorList.h"
#include "color/TintChains.h"
#include "color/tests/ColorListBuilder.h"
#include "platform/base/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Makes a tint record: base is the list index of the colour it is a tint of, which may itself be a
// tint, and factor is a share of 65535, so 0x8000 is about a half. The record is marked as a tint
// twice, by the flag and by the kind held in the shifted bits.
ColorRecord TintOf(const char* name, std::uint16_t base, std::uint16_t factor)
{
    ColorRecord r = colortest::Cmyk(name, 1, 2, 3, 4);   // a tint's own CMYK is not output's
    r.flags = static_cast<std::uint16_t>(kColorIsTint | (kColorKindTint << kColorKindShift));
    r.tintBase = base;
    r.tintFactor = factor;
    return r;
}

class OutputColorsTest : public testing::Test {
protected:
    // The publication comes first because the colour list is built in its store. The records in
    // extra take the indexes from 4 on.
    void Build(std::vector<ColorRecord> extra)
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        ASSERT_EQ(m_colors.Build(m_pub.Store(), extra), lc::kNoErr);
    }
    PubFixture m_pub;
    // Declared after m_pub so that it is destroyed before the publication whose store it was built
    // in.
    colortest::ColorList m_colors;
};

TEST_F(OutputColorsTest, TintsTakeTheirBaseColourAndTheProductOfTheirTints)
{
    ColorRecord red = colortest::Cmyk("Warm red", 0, 65535, 52000, 0);   // a spot colour
    red.flags = static_cast<std::uint16_t>(kColorOverprints | kColorSpotPrints);
    ColorRecord cyan = colortest::Cmyk("Cyan", 65535, 0, 0, 0);
    cyan.flags = static_cast<std::uint16_t>(kColorKindProcess << kColorKindShift);
    ColorRecord half = TintOf("Red 50", 4, 0x8000);
    half.flags |= kColorFromGraphic;   // a placed graphic names the tint
    // The indexes run from 4 to 8: Warm red, Red 50, Red 25, Cyan, Black 40. Red 25 is based on 5,
    // itself half of 4, so its tint is 0x8000 x 0x8000 / 0x10000 = 0x4000. 26214 is 40% of 65535.
    Build({red, half, TintOf("Red 25", 5, 0x8000), cyan, TintOf("Black 40", 3, 26214)});
    struct Case {
        const char* what;
        std::int32_t index;
        std::string name;
        std::uint16_t cmyk[4];
        std::uint16_t tint;
        std::int16_t process, paper, registration, overprint, ownPlate;
    };
    // The tints keep the spot colour's own plate but not its overprint, which belongs to the
    // record that sets it. Paper has a tint of 0, and registration fills all four inks without
    // counting as a process colour.
    const Case cases[] = {
        {"a spot colour", 4, "Warm red", {0, 65535, 52000, 0}, 0xFFFF, 0, 0, 0, 1, 1},
        {"a tint of it", 5, "Warm red", {0, 65535, 52000, 0}, 0x8000, 0, 0, 0, 0, 1},
        {"a tint of the tint", 6, "Warm red", {0, 65535, 52000, 0}, 0x4000, 0, 0, 0, 0, 1},
        {"a process colour", 7, "Cyan", {65535, 0, 0, 0}, 0xFFFF, 1, 0, 0, 0, 0},
        {"a tint of black", 8, "Black", {0, 0, 0, 65535}, 26214, 1, 0, 0, 0, 0},
        {"black", 3, "Black", {0, 0, 0, 65535}, 0xFFFF, 1, 0, 0, 0, 0},
        {"the registration colour", 1, "Registration", {65535, 65535, 65535, 65535}, 0xFFFF, 0,
         0, 1, 0, 0},
        {"the paper", 2, "Paper", {0, 0, 0, 0}, 0, 0, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OutputColor out{};
        ASSERT_EQ(LoadOutputColor(m_colors.Colors(), c.index, &out), lc::kNoErr);
        EXPECT_EQ(std::string(out.name), c.name);
        // The braces copy each value into a temporary, so the assertion binds its reference to
        // that and not to the structure's field.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(std::uint16_t{out.cmyk[i]}, c.cmyk[i]) << i;
        EXPECT_EQ(std::uint16_t{out.tint}, c.tint);
        EXPECT_EQ(std::int16_t{out.process}, c.process);
        EXPECT_EQ(std::int16_t{out.paper}, c.paper);
        EXPECT_EQ(std::int16_t{out.registration}, c.registration);
        EXPECT_EQ(std::int16_t{out.overprint}, c.overprint);
        EXPECT_EQ(std::int16_t{out.ownPlate}, c.ownPlate);
        // The mark for a placed graphic is not passed along the chain: Red 25 is based on the
        // marked Red 50 and still reports 0.
        EXPECT_EQ(std::int16_t{out.placedGraphic}, c.index == 5 ? 1 : 0);
    }
    OutputColor tint{};
    ASSERT_EQ(LoadOutputColor(m_colors.Colors(), 5, &tint), lc::kNoErr);
    EXPECT_EQ(std::string(tint.ownName), "Red 50") << "a tint's own name beside its base's";
}

// A colour mixed of inks carries its inks and their amounts, a tint of it its base's; no other
// colour carries any.
TEST_F(OutputColorsTest, AColourMixedOfInksCarriesItsInks)
{
    ColorRecord mix = colortest::Cmyk("Duo", 32768, 0, 65535, 0);
    mix.model = kColorModelInkMix;
    mix.inkCount = 2;
    // An ink entry takes six bytes, a 4-byte id and then a 2-byte amount, both little-endian; the
    // second entry therefore starts at offset 6 and has its amount at 10.
    lc::StoreLE32(mix.inkEntries, 0xFF20);   // process cyan
    lc::StoreLE16(mix.inkEntries + 4, 32768);
    lc::StoreLE32(mix.inkEntries + 6, 7);
    lc::StoreLE16(mix.inkEntries + 10, 65535);
    ColorRecord many = mix;
    std::strcpy(many.name, "Many");
    many.inkCount = 40;   // more than a record holds: its eight
    Build({mix, TintOf("Duo 50", 4, 0x8000), colortest::Cmyk("Plain", 1, 2, 3, 4), many});
    OutputColor out{};
    // Index 5 is the half tint of the mix at 4. Its ink amounts must equal the base's, 32768 and
    // 65535, and not be halved, as the strength is reported separately in the tint field.
    for (std::int32_t index : {4, 5}) {
        SCOPED_TRACE(index);
        ASSERT_EQ(LoadOutputColor(m_colors.Colors(), index, &out), lc::kNoErr);
        ASSERT_EQ(std::uint16_t{out.inkCount}, 2u);
        EXPECT_EQ(std::int32_t{out.inks[0].id}, 0xFF20);
        EXPECT_EQ(std::uint16_t{out.inks[0].amount}, 32768u);
        EXPECT_EQ(std::int32_t{out.inks[1].id}, 7);
        EXPECT_EQ(std::uint16_t{out.inks[1].amount}, 65535u);
    }
    // The same structure is reused and still holds two inks from the loop, so the 0 has to be
    // written by this call.
    ASSERT_EQ(LoadOutputColor(m_colors.Colors(), 6, &out), lc::kNoErr);
    EXPECT_EQ(std::uint16_t{out.inkCount}, 0u);
    ASSERT_EQ(LoadOutputColor(m_colors.Colors(), 7, &out), lc::kNoErr);
    EXPECT_EQ(std::uint16_t{out.inkCount}, 8u);
}

TEST_F(OutputColorsTest, BlackIsProcessBlackWhateverItsRecordSays)
{
    Build({});
    // The lock gives a pointer into the stored record, so the odd values below change the list
    // itself. The element is released before the colour is loaded.
    auto* black = reinterpret_cast<ColorRecord*>(FSLockElement(m_colors.Colors(), 3, 0));
    ASSERT_NE(black, nullptr);
    const std::uint16_t odd[4] = {100, 200, 300, 400};
    std::memcpy(black->definitionCmyk, odd, sizeof odd);
    ASSERT_EQ(FSReleaseElement(m_colors.Colors()), lc::kNoErr);
    OutputColor out{};
    ASSERT_EQ(LoadOutputColor(m_colors.Colors(), 3, &out), lc::kNoErr);
    EXPECT_EQ(std::uint16_t{out.cmyk[0]}, 0);
    EXPECT_EQ(std::uint16_t{out.cmyk[3]}, 0xFFFF);
    EXPECT_EQ(std::int16_t{out.process}, 1);
}

TEST_F(OutputColorsTest, AnIndexOutsideTheListOrADamagedChainIsRefused)
{
    // Loop A at 4 is based on 5 and Loop B at 5 on 4, so following either never ends; Astray at 6
    // names a base far past the end. The last valid index is 6, which makes 7 the first one
    // outside.
    Build({TintOf("Loop A", 5, 0x8000), TintOf("Loop B", 4, 0x8000), TintOf("Astray", 90, 1)});
    OutputColor out{};
    out.tint = 77;
    EXPECT_EQ(LoadOutputColor(m_colors.Colors(), 7, &out), lc::kErrRefused);
    EXPECT_EQ(LoadOutputColor(m_colors.Colors(), -1, &out), lc::kErrRefused);
    EXPECT_EQ(LoadOutputColor(m_colors.Colors(), 4, &out), kErrColorListDamaged);
    EXPECT_EQ(LoadOutputColor(m_colors.Colors(), 6, &out), kErrColorListDamaged);
    EXPECT_EQ(std::uint16_t{out.tint}, 77) << "nothing written on failure";
    // Index 4 has a damaged chain, yet the answer is a refusal, so the null result pointer is
    // caught before the chain is followed.
    EXPECT_EQ(LoadOutputColor(m_colors.Colors(), 4, nullptr), lc::kErrRefused);
}

// An RGB or L*a*b* colour keeps no CMYK of its own: output must not print it as paper.
TEST_F(OutputColorsTest, AnRgbColourPrintsItsInksNotPaper)
{
    ColorRecord orange = colortest::Cmyk("Orange", 0, 0, 0, 0);
    orange.model = kColorModelRgb;
    std::memset(orange.components, 0, sizeof orange.components);
    const std::uint8_t rgb[3] = {255, 128, 0};   // the components; output RGB derives from them
    std::memcpy(orange.components, rgb, sizeof rgb);
    // The copy keeps orange's components, so the values expected for this record can only have
    // come from separationCmyk. The lengths given to memcpy for the names include the NUL, which
    // ends the shorter "White" properly over "Orange".
    ColorRecord lab = orange;
    std::memcpy(lab.name, "Separated", 10);
    lab.model = kColorModelLab;
    const std::uint16_t engine[4] = {1000, 2000, 3000, 4000};
    std::memcpy(lab.separationCmyk, engine, sizeof engine);
    ColorRecord white = orange;
    std::memcpy(white.name, "White", 6);
    const std::uint8_t paper[3] = {255, 255, 255};
    std::memcpy(white.components, paper, sizeof paper);
    Build({orange, lab, white});
    struct Case {
        std::int32_t index;
        std::uint16_t cmyk[4];
    } const cases[] = {
        {4, {0, 32639, 65535, 0}},      // the output RGB separated
        {5, {1000, 2000, 3000, 4000}},  // the engine's separation CMYK
        {6, {0, 0, 0, 0}},              // white stays white
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        OutputColor out{};
        ASSERT_EQ(LoadOutputColor(m_colors.Colors(), c.index, &out), lc::kNoErr);
        // One step of 65535 is allowed either way, for rounding in the conversion.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(std::uint16_t{out.cmyk[i]}, c.cmyk[i], 1) << i;
    }
}

}  // namespace
