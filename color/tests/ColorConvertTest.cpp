/*
 * Checks how a colour record becomes the colour drawn on screen, both for records already in the
 * publication's colour list and for definitions converted from scratch. GetColorRGB and
 * GetTintedColorRGB read a record by index and apply a tint, while ConvertNewColor fills the
 * derived values of a record in memory that tints and drawing later start from. Results of the
 * colour engine are compared with transicc run on the same profiles, so the tests that do so need
 * that program installed. Other tests compare whole records byte for byte to show what a call
 * leaves alone, and one closes the engine's session to imitate reopening a publication.
 */
#include "color/ColorConvert.h"

#include "color/ColorEngine.h"
#include "color/ColorRecords.h"
#include "color/ColorServices.h"
#include "color/tests/ColorListFixture.h"

#include "store/PageRecords.h"
#include "store/services/ColorServices.h"

#include "platform/base/ByteOrder.h"
#include "platform/colorengine/tests/Transicc.h"
#include "platform/memory/Memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace colortest;

class ColorConvertTest : public ColorListFixture {};

// Each channel of a COLORREF within 1 of the reference.
void ExpectWithinOne(std::uint32_t rgb, const std::array<double, 3>& want, const std::string& what)
{
    // A COLORREF holds red in its lowest byte, then green and blue, so channel i sits at bit 8 *
    // i. The reference keeps its fractions, and the allowance of 1 covers the rounding of the
    // drawn value to a byte.
    for (int i = 0; i < 3; ++i) {
        const int got = static_cast<int>((rgb >> (8 * i)) & 0xFF);
        EXPECT_LE(std::fabs(got - want[i]), 1.0)
            << what << " channel " << i << ": " << got << " against " << want[i];
    }
}

TEST_F(ColorConvertTest, ColourToDrawByModelAndTint)
{
    // Exact values, since these cases are plain arithmetic. For orange at 50, moving the stored
    // 210 halfway to white would give about 232; the expected 227 shows that a tint starts from
    // the definition's components and not from the stored screen colour. The ink mix does start
    // from its stored screen colour: 204 is 255 less a fifth of 255, a black lightened to 20 %.
    const struct {
        std::int16_t index;
        std::uint16_t tint;
        std::uint32_t rgb;
        const char* what;
    } cases[] = {
        {kOrange, 100, Rgb(210, 110, 10), "full strength: the stored screen colour"},
        {kOrange, 61166, Rgb(210, 110, 10), "any tint above 99 is full strength"},
        {kOrange, 50, Rgb(227, 177, 127), "RGB: the components lightened halfway"},
        {kOrange, 0, Rgb(255, 255, 255), "RGB at tint 0: white"},
        {kPaper, 10, Rgb(250, 240, 200), "the paper colour is never tinted"},
        {kNone, 0, Rgb(255, 255, 255), "nor is the first fixed colour"},
        {kMix, 20, Rgb(204, 204, 204), "ink mix: the stored screen colour lightened"},
    };
    for (const auto& c : cases) {
        // A recognisable wrong value, so a call that reports success without writing the colour
        // cannot pass.
        std::uint32_t rgb = 0xDEADBEEF;
        EXPECT_EQ(GetColorRGB(c.index, c.tint, &rgb), lc::kNoErr) << c.what;
        EXPECT_EQ(rgb, c.rgb) << c.what;
    }
    // Tinted CMYK and L*a*b* colours are converted by the engine: the definition scaled (a
    // CMYK tint) or moved toward white (an L*a*b* tint), then judged by transicc.
    const std::string cmyk = CEDefaultCmykProfilePath();
    // The references are in transicc's units, percent for CMYK, so a 16-bit amount is divided by
    // 655.35. The tint is first scaled to 16 bits with rounding: 50 gives (50 * 65535 + 50) / 100
    // = 32768, and 99 gives 64880. Using these integers instead of a plain 50 or 99 percent keeps
    // the reference on the value the engine is given.
    const struct {
        std::int16_t index;
        std::uint16_t tint;
        std::string from;
        std::vector<double> reference;
        const char* what;
    } engine[] = {
        {kCyan, 50, cmyk, {32768 / 655.35, 0, 0, 0}, "CMYK: the definition scaled, then converted"},
        {kCyan, 99, cmyk, {64880 / 655.35, 0, 0, 0}, "CMYK just below full strength"},
        {kLabBlack, 0, "*Lab", {100, 0, 0}, "L*a*b*: tint 0 moves all the way to white"},
    };
    for (const auto& c : engine) {
        std::uint32_t rgb = 0xDEADBEEF;
        EXPECT_EQ(GetColorRGB(c.index, c.tint, &rgb), lc::kNoErr) << c.what;
        const auto want = lc::cmstest::Transicc(c.from, "*sRGB", {c.reference});
        ASSERT_EQ(want.size(), 1u) << "transicc (liblcms2-utils) did not answer";
        ExpectWithinOne(rgb, want[0], c.what);
    }
}

TEST_F(ColorConvertTest, AColourTheEngineNeverConvertedIsDrawnFromItsDefinition)
{
    // Records as a new publication holds them: definitions only, no derived values.
    ColorRecord paper{};
    paper.model = kColorModelRgb;
    paper.components[0] = paper.components[1] = paper.components[2] = 255;
    ColorRecord black{};
    black.model = kColorModelCmyk;
    const std::uint16_t full = 65535;
    // CMYK components are 16-bit values side by side, so black, the fourth, starts at byte 6. The
    // RGB record above uses one byte a component instead.
    std::memcpy(black.components + 6, &full, sizeof full);
    ASSERT_EQ(FSInsertBytes(m_colors, -2, 1, 0, &paper), lc::kNoErr);
    ASSERT_EQ(FSInsertBytes(m_colors, -2, 1, 0, &black), lc::kNoErr);
    // Both records went in at the end of the list, so the paper is at the count less 2 and the
    // black follows it.
    const auto at = static_cast<std::int16_t>(FSGetListElementCount(m_colors) - 2);
    std::uint32_t rgb = 0;
    EXPECT_EQ(GetColorRGB(at, 100, &rgb), lc::kNoErr);
    EXPECT_EQ(rgb, Rgb(255, 255, 255));
    EXPECT_EQ(GetColorRGB(static_cast<std::int16_t>(at + 1), 100, &rgb), lc::kNoErr);
    EXPECT_EQ(rgb, Rgb(0, 0, 0));
    EXPECT_EQ(GetColorRGB(static_cast<std::int16_t>(at + 1), 40, &rgb), lc::kNoErr);
    // A tint of 40 scales full black to (40 * 65535 + 50) / 100 = 26214, about 40 % black with no
    // other ink.
    const auto grey = lc::cmstest::Transicc(CEDefaultCmykProfilePath(), "*sRGB", {{0, 0, 0, 26214 / 655.35}});
    ASSERT_EQ(grey.size(), 1u);
    ExpectWithinOne(rgb, grey[0], "the black of the definition scaled to 40 %");
}

TEST_F(ColorConvertTest, TintedColourKeepsTheStoredRecordAsItWas)
{
    ColorRecord before{};
    ASSERT_EQ(ReadColorRecord(m_colors, kOrange, &before), lc::kNoErr);
    std::uint32_t rgb = 0;
    // GetTintedColorRGB answers 1 for success and 0 for failure, the reverse sense of the error
    // codes GetColorRGB returns.
    EXPECT_EQ(GetTintedColorRGB(kOrange, 30, &rgb), 1);
    ColorRecord after{};
    ASSERT_EQ(ReadColorRecord(m_colors, kOrange, &after), lc::kNoErr);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);

    // Through the tinted path directly, full strength of an L*a*b* colour keeps its lightness.
    EXPECT_EQ(GetTintedColorRGB(kLabBlack, 100, &rgb), 1);
    ExpectWithinOne(rgb, {0, 0, 0}, "L*a*b* black at full strength");

}

TEST_F(ColorConvertTest, FailuresAnswerNoColour)
{
    // Failure has to overwrite the output with 0, so a caller that ignores the answer draws black
    // and not whatever the variable held before. The tint limit also differs between the two
    // functions: 101 is refused here, while GetColorRGB takes anything above 99 as full strength.
    std::uint32_t rgb = 0xDEADBEEF;
    EXPECT_EQ(GetTintedColorRGB(kOrange, 101, &rgb), 0) << "a tint above 100";
    EXPECT_EQ(rgb, 0u);
    rgb = 0xDEADBEEF;
    EXPECT_EQ(GetTintedColorRGB(kOdd, 50, &rgb), 0) << "a model no colour has";
    EXPECT_EQ(rgb, 0u);

    // Index 9 is tried at full strength and at a tint because the two take different paths, and
    // both have to fail on an index that names no colour.
    const struct {
        std::int16_t index;
        std::uint16_t tint;
    } bad[] = {{9, 100}, {9, 50}, {-1, 100}, {kOdd, 50}};
    for (const auto& c : bad) {
        rgb = 0xDEADBEEF;
        EXPECT_NE(GetColorRGB(c.index, c.tint, &rgb), lc::kNoErr) << c.index;
        EXPECT_EQ(rgb, 0u) << c.index;
    }
    EXPECT_EQ(GetColorRGB(kOrange, 100, nullptr), lc::kErrRefused);

    // Kept for last: with the current publication's list taken away, each further lookup in this
    // test would be refused for that reason alone.
    CurrentPubChange()->colors = 0;
    rgb = 0xDEADBEEF;
    EXPECT_EQ(GetColorRGB(kBlack, 100, &rgb), lc::kErrRefused) << "no colour list open";
    EXPECT_EQ(rgb, 0u);
}

TEST_F(ColorConvertTest, RegisteredEntryDrawsTheColour)
{
    ASSERT_EQ(RegisterColorServices(), lc::kNoErr);
    const ColorServices* color = nullptr;
    ASSERT_EQ(GetServices(&color), lc::kNoErr);
    std::uint32_t rgb = 0;
    // 61166 reaches the table as a negative 16-bit value and still means full strength.
    EXPECT_EQ(color->getColorRGB(kPaper, static_cast<std::int16_t>(61166), &rgb), lc::kNoErr);
    EXPECT_EQ(rgb, Rgb(250, 240, 200));
    EXPECT_EQ(color->getColorRGB(kOrange, static_cast<std::int16_t>(61166), &rgb), lc::kNoErr);
    EXPECT_EQ(rgb, Rgb(210, 110, 10));
    EXPECT_EQ(color->getColorRGB(kOrange, 50, &rgb), lc::kNoErr);
    EXPECT_EQ(rgb, Rgb(227, 177, 127));
    EXPECT_EQ(color->isColorOnOutput(nullptr, 0), 1);
    EXPECT_EQ(color->inkSetupTrapLimit(), 0);
}

// The application's colour settings as the colour table flattens them (empty on failure).
std::vector<std::uint8_t> FlattenedSettings(const ColorServices& color)
{
    // Starts at 0 so that the clean-up below can tell whether the call handed over a block. The
    // bytes are copied out while the handle is locked, since the pointer is good only until the
    // unlock.
    HGLOBAL flat = 0;
    void* bytes = nullptr;
    std::vector<std::uint8_t> block;
    if (color.flattenColorSettings(&flat) == lc::kNoErr && VMLockHandle(flat, &bytes) == lc::kNoErr) {
        const auto* data = static_cast<const std::uint8_t*>(bytes);
        block.assign(data, data + VMGetHandleSize(flat));
        lc::IgnoreCode(VMUnlockHandle(flat), "locked above");
    }
    // Outside the branch above, so the block is also released when it was made but could not be
    // locked.
    if (flat)
        lc::IgnoreCode(VMDisposeHandle(flat), "ours");
    return block;
}

// A colour as a placed graphic names it: a zeroed record with its name, one use, spot kind,
// added by the graphic, its definition in `model`.
ColorRecord GraphicColor(const char* name, std::uint16_t model)
{
    // Zeroing the record first matters twice: strncpy stops one byte short of the name's size,
    // which leaves a terminating 0, and the comparisons of whole records further down need each
    // unset field to be equal.
    ColorRecord r{};
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.model = model;
    r.useCount = 1;
    r.flags = 0x0008;
    // The value goes in from bit 3 up: 1 for CMYK gives 0x0008, 3 for the other models gives
    // 0x0018.
    r.flags2 = static_cast<std::uint16_t>((model == kColorModelCmyk ? 1 : 3) << 3);
    return r;
}

ColorRecord CmykColor(const char* name, std::uint16_t c, std::uint16_t m, std::uint16_t y,
                      std::uint16_t k)
{
    ColorRecord r = GraphicColor(name, kColorModelCmyk);
    const std::uint16_t v[4] = {c, m, y, k};
    // Amounts run from 0 to 65535 for full ink and are stored low byte first, two bytes each.
    for (int i = 0; i < 4; ++i)
        lc::StoreLE16(r.components + 2 * i, v[i]);
    return r;
}

std::uint32_t ScreenOf(const ColorRecord& r)
{
    // Packs the converted screen bytes the way GetColorRGB answers them, so both kinds of result
    // can go through ExpectWithinOne.
    return ColorRefOf(r.screenRgb[0], r.screenRgb[1], r.screenRgb[2]);
}

// A definition in each model, converted as a new colour, against transicc on the same profiles.
TEST_F(ColorConvertTest, NewColoursAreConvertedAsTheLibrarysCalculatorDoes)
{
    const std::string cmyk = CEDefaultCmykProfilePath();
    ColorRecord cyan = CmykColor("Cyan", 65535, 0, 0, 0);
    ASSERT_EQ(ConvertNewColor(&cyan, 0), lc::kNoErr);
    // A nonzero id shows that the engine made an entry for the colour.
    EXPECT_NE(std::int32_t{cyan.engineId}, 0);
    const auto want = lc::cmstest::Transicc(cmyk, "*sRGB", {{100, 0, 0, 0}});
    ASSERT_EQ(want.size(), 1u) << "transicc (liblcms2-utils) did not answer";
    ExpectWithinOne(ScreenOf(cyan), want[0], "Cyan on the screen");
    EXPECT_EQ(std::memcmp(cyan.outputRgb, cyan.screenRgb, 4), 0) << "the output is not RGB";
    EXPECT_EQ(cyan.separationCmyk[0], 65535);
    EXPECT_EQ(cyan.definitionCmyk[0], 65535) << "the base a tint of it scales";

    ColorRecord rgb = GraphicColor("Leaf", kColorModelRgb);
    rgb.components[0] = 40;
    rgb.components[1] = 160;
    rgb.components[2] = 60;
    ColorRecord lab = GraphicColor("Clay", kColorModelLab);
    // L*a*b* is held in three bytes: L is scaled from 0-100 to 0-255, a and b are shifted up by
    // 128. So 150 is L = 150 * 100 / 255 = 58.8 in the first byte but a = 150 - 128 = 22 in the
    // second.
    lab.components[0] = 150;   // L 58.8
    lab.components[1] = 150;   // a 22
    lab.components[2] = 160;   // b 32
    // Each reference restates its record in transicc's units: for the mixed colour 13107 / 655.35
    // is 20, 39321 is 60, 52428 is 80, and 6553 is just under 10.
    const struct {
        ColorRecord record;
        std::string from;
        std::vector<double> reference;
    } cases[] = {
        {CmykColor("Magenta", 0, 65535, 0, 0), cmyk, {0, 100, 0, 0}},
        {CmykColor("Yellow", 0, 0, 65535, 0), cmyk, {0, 0, 100, 0}},
        {CmykColor("Black", 0, 0, 0, 65535), cmyk, {0, 0, 0, 100}},
        {CmykColor("Mixed", 13107, 39321, 52428, 6553), cmyk, {20, 60, 80, 10}},
        {rgb, "*sRGB", {40, 160, 60}},
        {lab, "*Lab", {150 * 100.0 / 255, 22, 32}},
    };
    for (const auto& c : cases) {
        // ConvertNewColor writes its results into the record it is given, so it works on a copy of
        // the constant case.
        ColorRecord r = c.record;
        ASSERT_EQ(ConvertNewColor(&r, 0), lc::kNoErr) << r.name;
        const auto screen = lc::cmstest::Transicc(c.from, "*sRGB", {c.reference});
        ASSERT_EQ(screen.size(), 1u);
        ExpectWithinOne(ScreenOf(r), screen[0], r.name);
        const auto inLab = lc::cmstest::Transicc(c.from, "*Lab", {c.reference});
        ASSERT_EQ(inLab.size(), 1u);
        // The reference is brought to the record's byte form, not the other way round, so the
        // allowance of 1 means one stored step: about 0.4 of L, but a whole unit of a or b.
        ExpectWithinOne(ColorRefOf(r.lab[0], r.lab[1], r.lab[2]),
                        {inLab[0][0] * 2.55, inLab[0][1] + 128, inLab[0][2] + 128},
                        std::string(r.name) + " in L*a*b*");
    }

    // Unprinted paper in L*a*b*.
    ColorRecord paper = CmykColor("Paper", 0, 0, 0, 0);
    // No ink at all has to come out as exactly L 100, a 0, b 0, that is 255, 128, 128. The values
    // are thus measured relative to the paper, and its own tone does not show in them.
    ASSERT_EQ(ConvertNewColor(&paper, 0), lc::kNoErr);
    EXPECT_EQ(paper.lab[0], 255);
    EXPECT_EQ(paper.lab[1], 128);
    EXPECT_EQ(paper.lab[2], 128);
}

TEST_F(ColorConvertTest, InkMixesConvertFromTheirInksProcessValues)
{
    ColorRecord green = GraphicColor("Green mix", kColorModelInkMix);
    // An ink mix stores a 16-bit count and then six bytes an ink: a 32-bit ink number and a 16-bit
    // amount. The first ink is therefore at 2 with its amount at 6, the second at 8 with its
    // amount at 12.
    lc::StoreLE16(green.components, 2);
    lc::StoreLE32(green.components + 2, 0xFF20);   // cyan, full
    lc::StoreLE16(green.components + 6, 65535);
    lc::StoreLE32(green.components + 8, 0xFF22);   // yellow, full
    lc::StoreLE16(green.components + 12, 65535);
    ColorRecord same = CmykColor("Green", 65535, 0, 65535, 0);
    ASSERT_EQ(ConvertNewColor(&green, 0), lc::kNoErr);
    ASSERT_EQ(ConvertNewColor(&same, 0), lc::kNoErr);
    // Exact equality and no allowance: full cyan and yellow as inks have to give the same result
    // as the same amounts written directly as CMYK.
    EXPECT_EQ(ScreenOf(green), ScreenOf(same));
    EXPECT_EQ(std::memcmp(green.lab, same.lab, 3), 0);

    // Copied after the conversion, so the record already carries derived values, and the refusal
    // has to leave those as they were too. Only the count is changed, which shows that it is
    // checked before any ink past the second is used.
    ColorRecord nine = green;
    lc::StoreLE16(nine.components, 9);
    const ColorRecord before = nine;
    EXPECT_EQ(ConvertNewColor(&nine, 0), lc::kErrRefused) << "more inks than a record holds";
    EXPECT_EQ(std::memcmp(&nine, &before, sizeof nine), 0);
}

TEST_F(ColorConvertTest, ATintIsLighterThanItsColour)
{
    // One colour each of CMYK, RGB and L*a*b*, because each model is tinted in its own way.
    for (const std::int16_t index : {kCyan, kOrange, kLabBlack}) {
        std::uint32_t full = 0;
        std::uint32_t half = 0;
        ASSERT_EQ(GetTintedColorRGB(index, 100, &full), 1) << index;
        ASSERT_EQ(GetTintedColorRGB(index, 50, &half), 1) << index;
        int sumFull = 0;
        int sumHalf = 0;
        for (int i = 0; i < 3; ++i) {
            const int f = (full >> (8 * i)) & 0xFF;
            const int h = (half >> (8 * i)) & 0xFF;
            // A channel may stay equal, since one already at 255 cannot rise. The sum of the three
            // has to grow, which rules out a tint that changes nothing.
            EXPECT_GE(h, f) << "colour " << index << " channel " << i;
            sumFull += f;
            sumHalf += h;
        }
        EXPECT_GT(sumHalf, sumFull) << "colour " << index;
    }
}

// Unknown models and unreadable settings: a clear code and nothing changed.
TEST_F(ColorConvertTest, BadDefinitionsAndSettingsChangeNothing)
{
    ASSERT_EQ(RegisterColorServices(), lc::kNoErr);
    const ColorServices* color = nullptr;
    ASSERT_EQ(GetServices(&color), lc::kNoErr);

    ColorRecord odd = CmykColor("Odd", 1, 2, 3, 4);
    odd.model = 9;
    const ColorRecord before = odd;
    // The kind passed beside the record does not override the record's own model: with model 9,
    // both 2 and 7 are refused with the same code.
    EXPECT_EQ(ConvertNewColor(&odd, 0), kErrCmsUnknownModel);
    EXPECT_EQ(color->setColorEngineValue(reinterpret_cast<std::uint8_t*>(&odd), 2),
              kErrCmsUnknownModel);
    EXPECT_EQ(color->setColorEngineValue(reinterpret_cast<std::uint8_t*>(&odd), 7),
              kErrCmsUnknownModel);
    ColorEngineHandles handles;
    EXPECT_EQ(GetColorEngineHandles(&odd, &handles, true, false, true, true), kErrCmsUnknownModel);
    // One comparison after all four calls is enough, as a change made by any of them would still
    // show here.
    EXPECT_EQ(std::memcmp(&odd, &before, sizeof odd), 0);

    const std::vector<std::uint8_t> block = FlattenedSettings(*color);
    ASSERT_FALSE(block.empty());
    HCMSSETTINGS current = 0;
    ASSERT_EQ(CurrentCmsSettings(&current), lc::kNoErr);
    // Blocks cut after the first byte, early on, and one byte before the end. The last is the
    // hardest case, because nearly everything reads well before the damage is found, so nothing
    // may be put in force until the whole block has been read.
    for (std::uint32_t cut : {1u, 15u, static_cast<std::uint32_t>(block.size() - 1)}) {
        // A length at or past the block's size would not be a cut, and a longer one would read
        // beyond the vector.
        if (cut >= block.size())
            continue;
        EXPECT_EQ(color->installColorSettings(block.data(), cut), kErrCmsSettingsDamaged) << cut;
        HCMSSETTINGS after = 0;
        ASSERT_EQ(CurrentCmsSettings(&after), lc::kNoErr);
        EXPECT_EQ(after, current) << "the settings in use stay after a block cut at " << cut;
    }
}

// What a publication keeps (its colour records and its flattened settings), read in a later
// session: the first conversion makes every colour's entry again with the same values, and
// no new id is one the publication already holds.
TEST_F(ColorConvertTest, AReopenedPublicationConvertsItsColoursAgainToTheSameValues)
{
    ASSERT_EQ(RegisterColorServices(), lc::kNoErr);
    const ColorServices* color = nullptr;
    ASSERT_EQ(GetServices(&color), lc::kNoErr);
    // Called without a block, this sets up settings for a publication that has none saved, which
    // gives both sessions the same starting point.
    ASSERT_EQ(color->installColorSettings(nullptr, 0), lc::kNoErr);

    std::vector<ColorRecord> saved = {CmykColor("Cyan", 65535, 0, 0, 0),
                                      CmykColor("Rust", 0, 45000, 60000, 9000)};
    saved.push_back(GraphicColor("Sky", kColorModelRgb));
    saved.back().components[0] = 90;
    saved.back().components[1] = 160;
    saved.back().components[2] = 230;
    for (ColorRecord& r : saved)
        ASSERT_EQ(color->setColorEngineValue(reinterpret_cast<std::uint8_t*>(&r),
                                             static_cast<std::int16_t>(EngineModelKindOf(r.model))),
                  lc::kNoErr)
            << r.name;
    // The old ids stay in the saved records, so the largest of them is the bar each new id has to
    // clear.
    std::int32_t highest = 0;
    for (const ColorRecord& r : saved)
        highest = std::max(highest, std::int32_t{r.engineId});
    // Flattened only after the three conversions, as a publication saved with these colours would
    // be.
    const std::vector<std::uint8_t> block = FlattenedSettings(*color);
    ASSERT_FALSE(block.empty());

    // A later session, where other colours were made before the publication opens.
    ASSERT_EQ(CloseCmsSession(), lc::kNoErr);
    ASSERT_EQ(color->installColorSettings(nullptr, 0), lc::kNoErr);
    // This colour takes an id in the new session before the publication's settings arrive, so a
    // saved id could by now belong to another colour. It must come before the block is installed.
    ColorRecord other = GraphicColor("Other", kColorModelLab);
    ASSERT_EQ(ConvertNewColor(&other, 0), lc::kNoErr);
    ASSERT_EQ(color->installColorSettings(block.data(), static_cast<std::uint32_t>(block.size())),
              lc::kNoErr);

    std::int16_t id = -1;
    HSTORELIST list = 0;
    ASSERT_EQ(FSNewList(m_pub.Store(), 21, &id), lc::kNoErr);
    ASSERT_EQ(FSOpenList(m_pub.Store(), id, 1, &list), lc::kNoErr);
    // The records go in with their old ids and derived values, just as a reopened file would
    // supply them.
    ASSERT_EQ(FSInsertBytes(list, -2, static_cast<std::uint32_t>(saved.size()), 0, saved.data()),
              lc::kNoErr);
    ASSERT_EQ(ReconvertAllColors(list, 0), lc::kNoErr);
    for (std::size_t i = 0; i < saved.size(); ++i) {
        ColorRecord again{};
        ASSERT_EQ(FSReadBytes(list, static_cast<std::int32_t>(i), 1, &again), lc::kNoErr);
        EXPECT_GT(std::int32_t{again.engineId}, highest) << saved[i].name << ": a new entry, never an old id";
        ColorRecord expected = saved[i];
        // The id is the one field allowed to differ, so it is carried over before the comparison.
        // Every other byte, from the definition to the screen, separation and L*a*b* values, has
        // to match the first session's.
        expected.engineId = again.engineId;
        EXPECT_EQ(std::memcmp(&again, &expected, sizeof again), 0)
            << saved[i].name << ": the same derived values";
    }
    EXPECT_EQ(FSCloseList(list), lc::kNoErr);
}

}  // namespace
