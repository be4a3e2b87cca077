#include "postscript/TrapColours.h"

#include "store/services/ColorServices.h"

#include <gtest/gtest.h>

#include <cstdio>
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

namespace {

PSColorSpec Process(float c, float m, float y, float k)
{
    PSColorSpec s;
    s.colorIndex = 5;
    s.kind = kSpecProcess;
    s.cyan = c, s.magenta = m, s.yellow = y, s.black = k;
    s.componentCount = 4;
    const float v[4] = {c, m, y, k};
    for (int i = 0; i < 4; ++i) {
        s.componentInks[i] = static_cast<std::uint8_t>(i);
        s.componentAmounts[i] = v[i];
    }
    return s;
}

PSColorSpec Spot(const char* name)
{
    PSColorSpec s;
    s.colorIndex = 6;
    s.kind = kSpecSpot;
    std::snprintf(s.name, sizeof s.name, "%s", name);
    s.componentCount = 1;
    s.componentInks[0] = name[0] == 'G' ? 4 : 5;   // each its own trap ink
    s.componentAmounts[0] = 1;
    return s;
}

TrapLimits Limits()
{
    TrapLimits l;
    l.blackLimit = 0.95f;
    l.centreline = 0.7f;
    l.stepLimit = 10;
    l.defaultWidth = 5;
    l.blackWidth = 10;
    return l;
}

}  // namespace

TEST(TrapDecisions, WhatTheTrappingKnowsOfOutputColours)
{
    std::vector<TrapInk> inks(5);
    std::snprintf(inks[4].name, sizeof inks[4].name, "Gold");
    OutputColor c{};
    c.process = 1;
    c.cmyk[0] = 0xFFFF;
    c.cmyk[3] = 0x8000;
    c.tint = 0xFFFF;
    PSColorSpec s;
    BuildPSColorSpec(&s, 7, c, inks, false);
    EXPECT_FLOAT_EQ(s.componentAmounts[0], 1.0f) << "no tint: amounts unchanged";
    c.tint = 0x8000;
    BuildPSColorSpec(&s, 7, c, inks, false);
    EXPECT_NEAR(s.componentAmounts[0], 0.5, 1e-4) << "a half tint halves every amount";
    EXPECT_NEAR(s.componentAmounts[3], 0.25, 1e-4);

    OutputColor spot{};
    spot.tint = 0xFFFF;
    std::snprintf(spot.name, sizeof spot.name, "Gold");
    BuildPSColorSpec(&s, 8, spot, inks, false);
    EXPECT_EQ(s.kind, kSpecSpot);
    EXPECT_EQ(s.componentInks[0], 4);
    EXPECT_FLOAT_EQ(s.componentAmounts[0], 1.0f);
    std::snprintf(spot.name, sizeof spot.name, "gold");   // names compare exactly
    BuildPSColorSpec(&s, 8, spot, inks, false);
    EXPECT_EQ(s.componentInks[0], 0);
    EXPECT_EQ(s.componentAmounts[0], 0.0f);
    BuildPSColorSpec(&s, 8, spot, inks, true);
    EXPECT_EQ(s.kind, kSpecProcess) << "spots as process";
}

TEST(TrapDecisions, WhetherAndWhichWayTwoColoursTrap)
{
    const TrapLimits l = Limits();
    struct Case {
        const char* what;
        PSColorSpec a, b;
        double da, db;
        std::int16_t direction;
    };
    const Case cases[] = {
        {"inks all within 0.05", Process(0.5f, 0.3f, 0, 0), Process(0.52f, 0.27f, 0, 0), 0.3, 0.4,
         kTrapNone},
        {"one lacks an ink the other has", Process(0.5f, 0.3f, 0, 0), Process(0.5f, 0, 0.2f, 0),
         0.2, 0.4, kTrapChoke},
        {"the lower colour is the lighter", Process(1, 0, 0, 0), Process(0, 0, 1, 0), 0.6, 0.2,
         kTrapSpread},
        {"spots of one name", Spot("Gold"), Spot("Gold"), 0.3, 0.5, kTrapNone},
        {"spots of two names, densities 0.5 and 0.6: centreline", Spot("Gold"), Spot("Blue"),
         0.5, 0.6, kTrapCentreline},
        {"a rich black", Process(0.6f, 0, 0, 1), Process(0, 1, 0, 0), 1.9, 0.7, kTrapRichBlack},
        {"the same rich black twice", Process(0.6f, 0, 0, 1), Process(0.6f, 0, 0, 1), 1.9, 1.9,
         kTrapNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ChooseTrapDirection(c.a, c.da, c.b, c.db, l), c.direction);
    }
    EXPECT_EQ(TrapWidthFor(Process(0, 0, 0, 1), Spot("Gold"), l), 10.0f);
    EXPECT_EQ(TrapWidthFor(Process(1, 0, 0, 0), Spot("Gold"), l), 5.0f);
}

TEST(TrapDecisions, TrapColours)
{
    const TrapLimits l = Limits();
    TrapPaint p;
    // Cyan over yellow, yellow the lighter and lower: yellow spreads, less nothing (cyan has
    // none of it); the width doubles.
    ASSERT_TRUE(SetupTrapColours(Process(1, 0, 0, 0), 100, Process(0, 0, 1, 0), 100,
                                 kTrapSpread, 5, l, &p));
    EXPECT_EQ(p.width, 10.0f);
    EXPECT_EQ(p.first.yellow, 1.0f);
    EXPECT_EQ(p.first.cyan, 0.0f);
    EXPECT_FALSE(p.twice);
    // A lower colour all of whose inks the upper holds as strongly spreads nothing.
    EXPECT_FALSE(SetupTrapColours(Process(1, 1, 0, 0), 100, Process(1, 0, 0, 0), 100,
                                  kTrapSpread, 5, l, &p));
    // Centreline of two spots: both colours, stroked twice, at the width as set.
    ASSERT_TRUE(SetupTrapColours(Spot("Gold"), 100, Spot("Blue"), 100, kTrapCentreline, 5, l, &p));
    EXPECT_TRUE(p.twice);
    EXPECT_EQ(p.width, 5.0f);
    EXPECT_STREQ(p.first.name, "Blue");
    EXPECT_STREQ(p.second.name, "Gold");
    // A spot colour over a rich black: a near-white process stroke, then the spot's own.
    ASSERT_TRUE(SetupTrapColours(Spot("Gold"), 100, Process(0.6f, 0, 0, 1), 100, kTrapRichBlack,
                                 10, l, &p));
    EXPECT_TRUE(p.twice);
    EXPECT_EQ(p.first.kind, kSpecProcess);
    EXPECT_FLOAT_EQ(p.first.cyan, 0.002f);
    EXPECT_STREQ(p.second.name, "Gold");
    // No colour: never a trap.
    PSColorSpec none = Spot("Gold");
    none.colorIndex = 0;
    EXPECT_FALSE(SetupTrapColours(none, 100, Spot("Blue"), 100, kTrapSpread, 5, l, &p));
}
