#include "color/ColorConvert.h"

#include "color/ColorEngine.h"
#include "color/ColorRecords.h"
#include "color/ColorServices.h"
#include "color/tests/ColorListFixture.h"

#include "store/PageRecords.h"
#include "store/services/ColorServices.h"

#include "platform/colorengine/tests/Transicc.h"
#include "platform/memory/Memory.h"

#include <gtest/gtest.h>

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
    for (int i = 0; i < 3; ++i) {
        const int got = static_cast<int>((rgb >> (8 * i)) & 0xFF);
        EXPECT_LE(std::fabs(got - want[i]), 1.0)
            << what << " channel " << i << ": " << got << " against " << want[i];
    }
}

TEST_F(ColorConvertTest, ColourToDrawByModelAndTint)
{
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
        std::uint32_t rgb = 0xDEADBEEF;
        EXPECT_EQ(GetColorRGB(c.index, c.tint, &rgb), lc::kNoErr) << c.what;
        EXPECT_EQ(rgb, c.rgb) << c.what;
    }
    // Tinted CMYK and L*a*b* colours are converted by the engine: the definition scaled (a
    // CMYK tint) or moved toward white (an L*a*b* tint), then judged by transicc.
    const std::string cmyk = CEDefaultCmykProfilePath();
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
    std::memcpy(black.components + 6, &full, sizeof full);
    ASSERT_EQ(FSInsertBytes(m_colors, -2, 1, 0, &paper), lc::kNoErr);
    ASSERT_EQ(FSInsertBytes(m_colors, -2, 1, 0, &black), lc::kNoErr);
    const auto at = static_cast<std::int16_t>(FSGetListElementCount(m_colors) - 2);
    std::uint32_t rgb = 0;
    EXPECT_EQ(GetColorRGB(at, 100, &rgb), lc::kNoErr);
    EXPECT_EQ(rgb, Rgb(255, 255, 255));
    EXPECT_EQ(GetColorRGB(static_cast<std::int16_t>(at + 1), 100, &rgb), lc::kNoErr);
    EXPECT_EQ(rgb, Rgb(0, 0, 0));
    EXPECT_EQ(GetColorRGB(static_cast<std::int16_t>(at + 1), 40, &rgb), lc::kNoErr);
    const auto grey = lc::cmstest::Transicc(CEDefaultCmykProfilePath(), "*sRGB", {{0, 0, 0, 26214 / 655.35}});
    ASSERT_EQ(grey.size(), 1u);
    ExpectWithinOne(rgb, grey[0], "the black of the definition scaled to 40 %");
}

TEST_F(ColorConvertTest, TintedColourKeepsTheStoredRecordAsItWas)
{
    ColorRecord before{};
    ASSERT_EQ(ReadColorRecord(m_colors, kOrange, &before), lc::kNoErr);
    std::uint32_t rgb = 0;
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
    std::uint32_t rgb = 0xDEADBEEF;
    EXPECT_EQ(GetTintedColorRGB(kOrange, 101, &rgb), 0) << "a tint above 100";
    EXPECT_EQ(rgb, 0u);
    rgb = 0xDEADBEEF;
    EXPECT_EQ(GetTintedColorRGB(kOdd, 50, &rgb), 0) << "a model no colour has";
    EXPECT_EQ(rgb, 0u);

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

}  // namespace
