/*
 * Checks the tab list behind the ruler: loading a stored spec, inserting stops, finding the marker
 * under a position and writing a position as text. The tests pass a TabRulerTabs straight to the
 * functions, so no window is needed. InsertTab keeps the stops sorted and records the new one as
 * current, and HitTabMarker then searches those stops and the three indents.
 */
#include "dialogs/TabRuler.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TabRuler, AStoredSpecIsTakenInWithinItsLimits)
{
    lc::TabSpec stored{};
    stored.count = 60;   // past the 40 stops the record holds
    // Only the 40 real entries are filled; the largest position, 720 * 40 = 28800, still fits in
    // 16 bits.
    for (std::size_t i = 0; i < lc::kMaxTabStops; ++i) {
        stored.stops[i].position = static_cast<std::int16_t>(720 * (i + 1));
        stored.stops[i].kind = static_cast<std::uint8_t>(i % 6);
        stored.stops[i].leader = static_cast<std::uint8_t>(i == 3 ? 99 : i % 4);
    }
    TabRulerTabs tabs;
    LoadTabSpec(stored, &tabs);
    EXPECT_EQ(tabs.spec.count, lc::kMaxTabStops);
    EXPECT_EQ(tabs.spec.stops[3].leader, 0);   // leader 99: none
    EXPECT_EQ(tabs.spec.stops[2].leader, 2);
    EXPECT_EQ(tabs.spec.stops[4].kind, 0);     // kind 4: left
    EXPECT_EQ(tabs.spec.stops[3].kind, 3);
    // Full: the 41st stop is refused and nothing changes.
    const lc::TabSpec before = tabs.spec;
    // Position 100 would sort before 720, so a wrongly accepted stop would show up in stops[0].
    EXPECT_EQ(InsertTab(&tabs, lc::TabStop{100, 0, 0}), lc::kErrTooManyTabStops);
    EXPECT_EQ(tabs.spec.count, before.count);
    EXPECT_EQ(tabs.spec.stops[0].position, before.stops[0].position);
    // 725 lies 5 from the stop at 720, within the reach of 20, so index 0 is returned. The indents
    // are placed far off to keep them out of it.
    EXPECT_EQ(HitTabMarker(tabs, 725, 20, -1000, -1000, 99999), 0);
}

TEST(TabRuler, StopsGoInPositionOrderAfterEqualOnes)
{
    TabRulerTabs tabs;
    for (const std::int16_t at : {1440, 720, 2160, 1440}) {
        // Kind 2 marks the second stop at 1440, inserted when three are present, so the two equal
        // positions can be told apart.
        ASSERT_EQ(InsertTab(&tabs, lc::TabStop{at, static_cast<std::uint8_t>(at == 1440 && tabs.spec.count == 3 ? 2 : 0), 40}),
                  lc::kNoErr);
    }
    ASSERT_EQ(tabs.spec.count, 4);
    EXPECT_EQ(tabs.spec.stops[0].position, 720);
    EXPECT_EQ(tabs.spec.stops[2].position, 1440);
    EXPECT_EQ(tabs.spec.stops[2].kind, 2);     // the second stop at 1440 comes after the first
    // The current stop is the one inserted last, at its sorted index.
    EXPECT_EQ(tabs.current, 2);
    EXPECT_EQ(tabs.spec.stops[2].leader, 0);   // leader 40 is outside the table
    EXPECT_EQ(HitTabMarker(tabs, 5000, 20, 0, 0, 5005), kTabHitRightIndent);
    // The left and first indents both stand at 0 here, and the left one wins.
    EXPECT_EQ(HitTabMarker(tabs, 3, 20, 0, 0, 9000), kTabHitLeftIndent);
    EXPECT_EQ(HitTabMarker(tabs, 300, 20, 0, 300, 9000), kTabHitFirstIndent);
    EXPECT_EQ(HitTabMarker(tabs, 3000, 20, 0, 0, 9000), kTabHitNone);
}

TEST(TabRuler, PositionsAreWrittenInTheMeasurementSystem)
{
    struct Case {
        std::int32_t twips;
        std::int16_t unit;
        char decimal;
        const char* text;
    };
    // An inch is 1440 twips and is written to three decimals: 1441 / 1440 = 1.0007 gives 1.001. A
    // pica is 240 twips and a point 20, so 250 is one pica and half a point, 1p0.5.
    const Case cases[] = {
        {1441, lc::kUnitInches, '.', "1.001"}, {1440, lc::kUnitInches, '.', "1"},
        {-720, lc::kUnitInches, '.', "-0.5"},  {-240, lc::kUnitPicas, '.', "-1p0"},
        {250, lc::kUnitPicas, '.', "1p0.5"},   {1440, lc::kUnitMillimetres, '.', "25.4"},
        {1441, lc::kUnitInches, ',', "1,001"}, {0, lc::kUnitInches, '.', "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatTabPosition(c.twips, c.unit, c.decimal), c.text) << c.twips;
}

}  // namespace
