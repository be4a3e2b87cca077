#include "postscript/TrapColours.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr std::uint16_t kProcess[4] = {610, 760, 160, 1700};

TEST(ColourDensity, ATintCountsOnceForEachKindOfColour)
{
    // 50 % cyan: -1.7 log10(1 - (1 - 0.1^(0.6 x 0.61)) x 0.5), worked by hand.
    PSColorSpec cyan;
    cyan.kind = kSpecProcess;
    cyan.cyan = 1;
    cyan.tint = 0.5f;
    EXPECT_NEAR(ColourDensity(cyan, 100, kProcess, {}), 0.247408, 1e-5);
    // The same through the percentage instead of the tint.
    cyan.tint = 1;
    EXPECT_NEAR(ColourDensity(cyan, 50, kProcess, {}), 0.247408, 1e-5);
    // Cyan and black at 50 %: the terms add.
    PSColorSpec dark = cyan;
    dark.black = 1;
    dark.tint = 0.5f;
    EXPECT_NEAR(ColourDensity(dark, 100, kProcess, {}), 0.691818, 1e-5);
    // A spot colour takes the process formula over its equivalents.
    PSColorSpec spot = cyan;
    spot.kind = kSpecSpot;
    spot.tint = 0.5f;
    EXPECT_NEAR(ColourDensity(spot, 100, kProcess, {}), 0.247408, 1e-5);

    // Multi-ink: the amounts hold the tint already (0.3 of an ink at a 50 % tint is 0.15).
    std::vector<TrapInk> inks(5);
    inks[4].defaultDensity = 500;
    PSColorSpec hifi;
    hifi.kind = kSpecMultiInk;
    hifi.tint = 0.5f;
    hifi.componentCount = 1;
    hifi.componentInks[0] = 4;
    hifi.componentAmounts[0] = 0.15f;
    EXPECT_NEAR(ColourDensity(hifi, 100, kProcess, inks), 0.057417, 1e-5);
    // A custom ink density takes the default's place; an entry past the table adds nothing.
    inks[4].custom = 1;
    inks[4].customDensity = 610;
    hifi.componentAmounts[0] = 0.5f;
    EXPECT_NEAR(ColourDensity(hifi, 100, kProcess, inks), 0.247408, 1e-5);
    hifi.componentInks[0] = 9;
    EXPECT_EQ(ColourDensity(hifi, 100, kProcess, inks), 0.0);

    // The lighter of two colours is the one that spreads: 50 % cyan against solid cyan.
    PSColorSpec solid = cyan;
    EXPECT_LT(ColourDensity(cyan, 50, kProcess, {}), ColourDensity(solid, 100, kProcess, {}));
}

TEST(ColourDensity, CustomDensitiesAndOtherKinds)
{
    PSColorSpec custom;
    custom.kind = kSpecSpot;
    custom.customDensitySet = 1;
    custom.customDensity = 800;
    custom.tint = 0.5f;
    EXPECT_NEAR(ColourDensity(custom, 100, kProcess, {}), 0.4, 1e-6);
    PSColorSpec odd;
    odd.kind = 7;
    odd.cyan = 1;
    EXPECT_EQ(ColourDensity(odd, 100, kProcess, {}), 0.0);
    EXPECT_EQ(DensityToThousandths(1.7), 1700);
    EXPECT_EQ(DensityToThousandths(65.5), 0xFFFF);
    EXPECT_EQ(DensityToThousandths(-0.1), 0xFFFF);
}

}  // namespace
