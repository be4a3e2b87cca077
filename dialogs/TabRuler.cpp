/*
 * Keeps a working copy of a paragraph's tab stops and answers the ruler's questions about it.
 * Loading brings the count and indexes into range, which lets insertion and hit testing index the
 * stop array directly; both still clamp the count themselves. Positions are in twips, and
 * formatting turns them into text without touching the tabs.
 */
#include "dialogs/TabRuler.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

void LoadTabSpec(const lc::TabSpec& stored, TabRulerTabs* tabs)
{
    *tabs = TabRulerTabs{};
    // The record was reset just above, so `stored` must not refer to this same record's spec, or
    // it would be cleared before the copy.
    tabs->spec = stored;
    const std::uint8_t count = std::min<std::uint8_t>(stored.count, lc::kMaxTabStops);
    tabs->spec.count = count;
    // Only stops below the count are corrected, and their order is kept as stored, not sorted.
    for (std::uint8_t i = 0; i < count; ++i) {
        lc::TabStop& stop = tabs->spec.stops[i];
        if (stop.leader >= lc::kMaxLeaders)
            stop.leader = 0;
        if (stop.kind > 3)
            stop.kind = 0;
    }
    tabs->current = count > 0 ? 0 : -1;
}

lc::ErrCode InsertTab(TabRulerTabs* tabs, lc::TabStop stop)
{
    lc::TabSpec& spec = tabs->spec;
    const std::uint8_t count = std::min<std::uint8_t>(spec.count, lc::kMaxTabStops);
    if (count >= lc::kMaxTabStops)
        return lc::Fail(lc::kErrTooManyTabStops);
    if (stop.leader >= lc::kMaxLeaders)
        stop.leader = 0;
    std::uint8_t at = 0;
    // Passing equal positions puts a new stop after its equals: with stops at 720 and 1440,
    // another 1440 goes to index 2, while 1000 goes to index 1. This relies on the stops already
    // being in ascending order.
    while (at < count && spec.stops[at].position <= stop.position)
        ++at;
    // The ranges overlap by one place, so the copy runs from the end. The full-table check above
    // leaves room for the extra stop.
    std::copy_backward(spec.stops + at, spec.stops + count, spec.stops + count + 1);
    spec.stops[at] = stop;
    spec.count = static_cast<std::uint8_t>(count + 1);
    tabs->current = at;
    return lc::kNoErr;
}

std::int16_t HitTabMarker(const TabRulerTabs& tabs, std::int32_t position, std::int32_t markerWidth,
                          std::int32_t leftIndent, std::int32_t firstIndent, std::int32_t rightIndent)
{
    // Halving drops the remainder and both ends count: a width of 9 accepts distances up to 4 on
    // either side.
    const std::int32_t half = markerWidth / 2;
    const std::uint8_t count = std::min<std::uint8_t>(tabs.spec.count, lc::kMaxTabStops);
    for (std::uint8_t i = 0; i < count; ++i)
        if (std::abs(position - tabs.spec.stops[i].position) <= half)
            return i;
    // Stops were tried first, so a stop lying over an indent marker wins; their indexes stay below
    // 40, clear of the indent codes.
    if (std::abs(position - rightIndent) <= half)
        return kTabHitRightIndent;
    if (std::abs(position - leftIndent) <= half)
        return kTabHitLeftIndent;
    if (firstIndent != leftIndent && std::abs(position - firstIndent) <= half)
        return kTabHitFirstIndent;
    return kTabHitNone;
}

std::string FormatTabPosition(std::int32_t twips, std::int16_t unit, char decimal)
{
    char text[48] = {};
    const char* sign = twips < 0 ? "-" : "";
    const std::int32_t value = std::abs(twips);
    switch (unit) {
    case lc::kUnitPicas:
        // A pica is 240 twips and a point 20, so 300 gives "1p3.0", trimmed below to "1p3".
        std::snprintf(text, sizeof text, "%s%dp%.1f", sign, value / 240, (value % 240) / 20.0);
        break;
    case lc::kUnitMillimetres:
        std::snprintf(text, sizeof text, "%s%.1f", sign,
                      static_cast<double>((static_cast<std::int64_t>(value) * 254 + 720) / 1440) / 10.0);
        break;
    case lc::kUnitCiceros: {
        // The added 281 counts a value just short of a whole cicero as that cicero: 245 twips
        // gives 1. The remainder is then negative, and the max below turns it into 0.
        const std::int64_t ciceros = (static_cast<std::int64_t>(value) * 25 + 281) / 6394;
        // One cicero is 12 Didot points, 6394 / 25 twips.
        const double rest = value - ciceros * 6394.0 / 25.0;
        std::snprintf(text, sizeof text, "%s%ldc%.1f", sign, static_cast<long>(ciceros),
                      std::max(0.0, rest * 12.0 * 25.0 / 6394.0));
        break;
    }
    default:
        std::snprintf(text, sizeof text, "%.3f", twips / 1440.0);
        break;
    }
    std::string out(text);
    if (const std::size_t point = out.find('.'); point != std::string::npos) {
        // Stripping stops at the point at the latest, so zeros of the whole part survive: "10.000"
        // becomes "10".
        while (!out.empty() && out.back() == '0')
            out.pop_back();
        if (!out.empty() && out.back() == '.')
            out.pop_back();
        if (decimal != '.' && decimal != '\0')
            std::replace(out.begin(), out.end(), '.', decimal);
    }
    return out;
}
