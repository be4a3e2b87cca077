/*
 * Computes tab positions, outlines, hits and paint order for a strip from plain numbers, keeping
 * no state. LayOutTabs gives the slots that TabShapeRect and HitTabSlot read, so those calls need
 * the same strip width. With a front tab, hit testing looks through the tabs on the point's side
 * in the reverse of their drawing order, so an overlap goes to the tab on top.
 */
#include "palettes/TabLayout.h"

std::vector<TabSlot> LayOutTabs(const std::vector<LONG>& titleWidths, std::size_t front,
                                LONG stripWidth)
{
    std::vector<TabSlot> slots(titleWidths.size());
    LONG x = kFirstTabX;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        slots[i] = TabSlot{x, titleWidths[i] + 1};
        x += slots[i].textWidth + kTabGap;
    }
    const LONG needed =
        slots.empty() ? kTabTail : slots.back().x + slots.back().textWidth + kTabTail;
    const LONG room = stripWidth - (kMenuButtonWidth + 1);
    if (room >= needed)
        return slots;
    // The excess is taken from the tabs other than the front one, in proportion to their
    // widths: left of the front tab each tab slides under the next, right of it under the
    // one before.
    const LONG excess = needed - room;
    LONG others = 0;
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (i != front)
            others += slots[i].textWidth;
    // A lone front tab has no neighbour to slide under; returning here also avoids dividing by
    // zero.
    if (others <= 0)
        return slots;
    LONG shift = 0;
    for (std::size_t i = 1; i < slots.size(); ++i) {
        // Titles 40 and 50 in a strip of 120 need 132 of a room of 102. With tab 1 in front, the
        // excess of 30 falls on tab 0 (width 41), so tab 1 moves from 59 to 29. Only x changes;
        // the widths stay and make the overlap.
        const LONG width = i <= front ? slots[i - 1].textWidth : slots[i].textWidth;
        shift += width * excess / others;
        slots[i].x -= shift;
    }
    return slots;
}

RECT TabShapeRect(const std::vector<TabSlot>& slots, std::size_t index, LONG top, LONG bottom,
                  LONG stripWidth)
{
    if (index >= slots.size())
        return RECT{};
    const TabSlot& slot = slots[index];
    RECT r{slot.x, top + 1, slot.x + slot.textWidth + 7, bottom - 1};
    if (index == 0)
        r.left = 0;
    if (index + 1 == slots.size())
        r.right = stripWidth - kMenuButtonWidth;
    return r;
}

bool TabShapeContains(const RECT& tab, POINT at)
{
    if (at.x < tab.left || at.y < tab.top || at.y >= tab.bottom)
        return false;
    // With right = 50 and top = 1, x = 55 is on the tab from y = 6 down.
    return at.x < tab.right || at.y - tab.top >= at.x - tab.right;
}

std::size_t HitTabSlot(const std::vector<TabSlot>& slots, std::size_t front, POINT at, LONG top,
                       LONG bottom, LONG stripWidth)
{
    const std::size_t none = slots.size();
    const auto hits = [&](std::size_t i) {
        return TabShapeContains(TabShapeRect(slots, i, top, bottom, stripWidth), at);
    };
    if (front < slots.size()) {
        if (hits(front))
            return front;
        if (at.x < slots[front].x) {
            // Testing before the decrement lets the unsigned index stop after tab 0.
            for (std::size_t i = front; i-- > 0;)
                if (hits(i))
                    return i;
            return none;
        }
        for (std::size_t i = front + 1; i < slots.size(); ++i)
            if (hits(i))
                return i;
        return none;
    }
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (hits(i))
            return i;
    return none;
}

// Five tabs with tab 2 in front give 4, 3, 0, 1, 2.
std::vector<std::size_t> TabDrawOrder(std::size_t count, std::size_t front)
{
    std::vector<std::size_t> order;
    order.reserve(count);
    const std::size_t split = front < count ? front : count;
    for (std::size_t i = count; i-- > split + 1;)
        order.push_back(i);
    for (std::size_t i = 0; i < split; ++i)
        order.push_back(i);
    if (front < count)
        order.push_back(front);
    return order;
}
