#include "color/ColorConvert.h"
#include "color/ColorRecords.h"

#include "color/ColorServices.h"

#include "store/PageRecords.h"
#include "store/services/ColorServices.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t Rgb(int r, int g, int b)
{
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
           (static_cast<std::uint32_t>(b) << 16);
}

ColorRecord Named(const char* name, std::uint16_t model, std::uint32_t screen)
{
    ColorRecord r{};
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.model = model;
    r.engineId = 1;   // converted by the colour engine: its derived values stand
    r.screenRgb[0] = static_cast<std::uint8_t>(screen);
    r.screenRgb[1] = static_cast<std::uint8_t>(screen >> 8);
    r.screenRgb[2] = static_cast<std::uint8_t>(screen >> 16);
    return r;
}

ColorRecord RgbColor(const char* name, std::uint32_t components, std::uint32_t screen)
{
    ColorRecord r = Named(name, kColorModelRgb, screen);
    r.components[0] = static_cast<std::uint8_t>(components);
    r.components[1] = static_cast<std::uint8_t>(components >> 8);
    r.components[2] = static_cast<std::uint8_t>(components >> 16);
    return r;
}

// The list every case reads:
//   0 "None" (white), 1 "Registration", 2 "Paper" (cream), 3 "Black", 4 orange RGB whose
//   stored screen colour differs from its components, 5 cyan CMYK, 6 black L*a*b*, 7 an ink
//   mix shown black, 8 a record of a model no colour has.
enum : std::int16_t { kNone, kRegistration, kPaper, kBlack, kOrange, kCyan, kLabBlack, kMix, kOdd };

class ColorRecordsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        std::vector<ColorRecord> records;
        records.push_back(Named("None", kColorModelRgb, Rgb(255, 255, 255)));
        records.push_back(Named("Registration", kColorModelCmyk, Rgb(0, 0, 0)));
        records.push_back(RgbColor("Paper", Rgb(250, 240, 200), Rgb(250, 240, 200)));
        records.push_back(Named("Black", kColorModelCmyk, Rgb(0, 0, 0)));
        records.push_back(RgbColor("Orange", Rgb(200, 100, 0), Rgb(210, 110, 10)));
        ColorRecord cyan = Named("Cyan", kColorModelCmyk, Rgb(0, 160, 230));
        cyan.definitionCmyk[0] = 65535;
        records.push_back(cyan);
        ColorRecord lab = Named("Lab black", kColorModelLab, Rgb(0, 0, 0));
        lab.components[1] = 128;
        lab.components[2] = 128;
        records.push_back(lab);
        records.push_back(Named("Mix", kColorModelInkMix, Rgb(0, 0, 0)));
        records.push_back(Named("Odd", 9, Rgb(1, 2, 3)));

        std::int16_t id = -1;
        ASSERT_EQ(FSNewList(m_pub.Store(), 21, &id), lc::kNoErr);
        ASSERT_EQ(FSOpenList(m_pub.Store(), id, 1, &m_colors), lc::kNoErr);
        ASSERT_EQ(FSInsertBytes(m_colors, -2, static_cast<std::uint32_t>(records.size()), 0,
                                records.data()),
                  lc::kNoErr);
        CurrentPubChange()->colors = m_colors;
    }
    void TearDown() override
    {
        CurrentPubChange()->colors = 0;
        if (m_colors) {
            EXPECT_EQ(FSCloseList(m_colors), lc::kNoErr);
        }
    }

    PubFixture m_pub;
    HSTORELIST m_colors = 0;
};

TEST_F(ColorRecordsTest, ColourToDrawByModelAndTint)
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
        {kCyan, 50, Rgb(127, 255, 255), "CMYK: the definition scaled, then converted"},
        {kCyan, 99, Rgb(3, 255, 255), "CMYK just below full strength"},
        {kLabBlack, 0, Rgb(255, 255, 255), "L*a*b*: tint 0 moves all the way to white"},
        {kMix, 20, Rgb(204, 204, 204), "ink mix: the stored screen colour lightened"},
    };
    for (const auto& c : cases) {
        std::uint32_t rgb = 0xDEADBEEF;
        EXPECT_EQ(GetColorRGB(c.index, c.tint, &rgb), lc::kNoErr) << c.what;
        EXPECT_EQ(rgb, c.rgb) << c.what;
    }
}

TEST_F(ColorRecordsTest, AColourTheEngineNeverConvertedIsDrawnFromItsDefinition)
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
    EXPECT_EQ(rgb, Rgb(153, 153, 153)) << "the black of the definition scaled to 40 %";
}

TEST_F(ColorRecordsTest, TheColourListIsOpenedForItsUsersAndClosedWithTheLast)
{
    CurrentPubChange()->colors = 0;
    const std::int16_t id = FSGetListId(m_colors);
    CurrentPubChange()->settings.colorListId = id;
    ASSERT_EQ(OpenColorArrays(true, false), lc::kNoErr);
    const HSTORELIST opened = CurrentPub().colors;
    EXPECT_NE(opened, 0u);
    ASSERT_EQ(OpenColorArrays(true, false), lc::kNoErr);
    EXPECT_EQ(CurrentPub().colors, opened) << "a second user shares the open list";
    CloseColorArrays(true, false);
    EXPECT_EQ(CurrentPub().colors, opened);
    CloseColorArrays(true, false);
    EXPECT_EQ(CurrentPub().colors, 0u) << "the last user closes what was opened for it";

    // A list the publication keeps open itself stays open.
    CurrentPubChange()->colors = m_colors;
    ASSERT_EQ(OpenColorArrays(true, false), lc::kNoErr);
    CloseColorArrays(true, false);
    EXPECT_EQ(CurrentPub().colors, m_colors);

    CurrentPubChange()->colors = 0;
    CurrentPubChange()->settings.colorListId = -1;
    EXPECT_EQ(OpenColorArrays(true, false), kErrColorListOpen);
    CurrentPubChange()->colors = m_colors;
}

TEST_F(ColorRecordsTest, TintedColourKeepsTheStoredRecordAsItWas)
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
    EXPECT_EQ(rgb, Rgb(0, 0, 0));
}

TEST_F(ColorRecordsTest, FailuresAnswerNoColour)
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

TEST_F(ColorRecordsTest, RegisteredEntryDrawsTheColour)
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
