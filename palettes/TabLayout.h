// Where the tabs of a group window's tab strip go. Each tab is as wide as its title; when the
// strip is too narrow for them all they overlap, each tab lying partly under its neighbour
// nearer the front tab, so that the front tab is never covered. The palette menu button takes
// the strip's right end.
#pragma once

#include "platform/base/PlatformGeometry.h"

#include <cstddef>
#include <vector>

// A tab's place in the strip: its left x and the width of its title + 1.
struct TabSlot {
    LONG x = 0;
    LONG textWidth = 0;
};

// Room the strip keeps beside the tabs: the first tab's x, the gap from one tab's title to the
// next tab, what the last tab needs after its title, and the menu button's width.
inline constexpr LONG kFirstTabX = 4;
inline constexpr LONG kTabGap = 14;
inline constexpr LONG kTabTail = 22;
inline constexpr LONG kMenuButtonWidth = 17;

// The slots of tabs whose titles measure `titleWidths` in a strip `stripWidth` wide with the
// tab at `front` in front (any index past the end: none in front).
[[nodiscard]] std::vector<TabSlot> LayOutTabs(const std::vector<LONG>& titleWidths,
                                              std::size_t front, LONG stripWidth);

// The rectangle of tab `index` in a strip from `top` to `bottom`: the first tab starts at the
// strip's left, the last one ends at the menu button.
[[nodiscard]] RECT TabShapeRect(const std::vector<TabSlot>& slots, std::size_t index, LONG top,
                                LONG bottom, LONG stripWidth);
// Whether `at` lies on the tab of rectangle `tab`: its right side slants outward at 45 degrees
// going down.
[[nodiscard]] bool TabShapeContains(const RECT& tab, POINT at);
// The tab under `at` (slots.size() for none): the front tab first, then the tabs on the side
// of the point, from the front tab outward.
[[nodiscard]] std::size_t HitTabSlot(const std::vector<TabSlot>& slots, std::size_t front,
                                     POINT at, LONG top, LONG bottom, LONG stripWidth);
// The order the tabs are drawn in, so that each covers its neighbour farther from the front
// tab: those right of the front from the rightmost, those left of it from the leftmost, the
// front tab last.
[[nodiscard]] std::vector<std::size_t> TabDrawOrder(std::size_t count, std::size_t front);
