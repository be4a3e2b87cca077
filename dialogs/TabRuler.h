// The working tabs of the tab ruler: a stored TabSpec taken in within its limits (40 stops,
// the 32-entry leader table), stops added in position order, the marker under a position,
// and a position written in the measurement system of the preferences.
//
//   TabRulerTabs tabs;
//   LoadTabSpec(stored, &tabs);                       // clamped: never past 40 stops
//   if (InsertTab(&tabs, {1440, 0, 1}) == kErrTooManyTabStops) ... alert 8526 / 5253 ...
//   std::string text = FormatTabPosition(1441, lc::kUnitInches, '.');   // "1.001"
#pragma once

#include "foundation/Units.h"
#include "platform/base/ErrCode.h"
#include "text/TextSpecs.h"

#include <cstdint>
#include <string>

// The alert context of a refused stop.
inline constexpr std::int16_t kAlertTooManyTabs = 8526;
inline constexpr lc::ErrCode kErrTooManyTabsReason = 5253;
// The answers of HitTabMarker besides a stop's index.
inline constexpr std::int16_t kTabHitNone = -1;
inline constexpr std::int16_t kTabHitLeftIndent = 62;
inline constexpr std::int16_t kTabHitRightIndent = 63;
inline constexpr std::int16_t kTabHitFirstIndent = 64;

struct TabRulerTabs {
    lc::TabSpec spec{};   // count at most lc::kMaxTabStops, leaders below lc::kMaxLeaders
    std::int16_t current = -1;
};

// The stored record taken in: a count past 40 becomes 40, a leader index outside the table
// becomes 0 (none), a kind outside 0-3 becomes left.
void LoadTabSpec(const lc::TabSpec& stored, TabRulerTabs* tabs);
// A stop added in position order (after stops of the same position); it becomes current.
// kErrTooManyTabStops with 40 stops, nothing changed.
[[nodiscard]] lc::ErrCode InsertTab(TabRulerTabs* tabs, lc::TabStop stop);
// The stop within half a marker width of `position` (the first in order), else the right,
// left and first-line indent markers whose spans hold it, else kTabHitNone.
[[nodiscard]] std::int16_t HitTabMarker(const TabRulerTabs& tabs, std::int32_t position,
                                        std::int32_t markerWidth, std::int32_t leftIndent,
                                        std::int32_t firstIndent, std::int32_t rightIndent);
// A position of `twips` in the measurement system `unit` (foundation/Units.h), trailing zeros and point dropped.
[[nodiscard]] std::string FormatTabPosition(std::int32_t twips, std::int16_t unit, char decimal);
