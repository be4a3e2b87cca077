// The colour list the colour tests read: nine records of every model, open in the current
// publication of a test store.
#pragma once

#include "color/ColorRecords.h"

#include "store/PageRecords.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace colortest {

inline constexpr std::uint32_t Rgb(int r, int g, int b)
{
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
           (static_cast<std::uint32_t>(b) << 16);
}

inline ColorRecord Named(const char* name, std::uint16_t model, std::uint32_t screen)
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

inline ColorRecord RgbColor(const char* name, std::uint32_t components, std::uint32_t screen)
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

class ColorListFixture : public testing::Test {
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

}  // namespace colortest
