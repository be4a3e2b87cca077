/*
 * Computes where palette frames go, on plain rectangles and without calling any window. During a
 * drag, ComputePaletteSnap tries the other frames through SnapEdges first and the edges of the
 * area after them. GroupCascade lays new groups out in columns from the right and is the one part
 * that keeps state between calls, so its results depend on call order. The Keep functions push
 * frames back inside an area. The layout functions turn groups into a little-endian byte block and
 * back, and writer, reader and size count must agree on every field.
 */
#include "palettes/PalettePlacement.h"

#include "platform/base/ByteOrder.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool Near(LONG d)
{
    return std::labs(d) <= kSnapTolerance;
}

RECT Offset(const RECT& r, POINT by)
{
    return RECT{r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y};
}

// Strict comparisons: rectangles that merely share an edge do not overlap.
bool OverlapsWithArea(const RECT& a, const RECT& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

}  // namespace

// Returns how far o must move to sit beside or below or above w. Either both coordinates are set
// or both are kNoSnap. With w.right 100 and o.left 103 the x offset is -2, which puts o.left at
// 101, if that is within the tolerance.
POINT SnapEdges(const RECT& o, const RECT& w)
{
    POINT offset{kNoSnap, kNoSnap};
    // Side by side, one pixel apart.
    if (Near(w.right - o.left + 1))
        offset.x = w.right - o.left + 1;
    else if (Near(w.left - o.right - 1))
        offset.x = w.left - o.right - 1;
    if (offset.x != kNoSnap) {
        // The neighbours also line up at the bottom, or else at the top, when those edges are
        // near; otherwise 0 keeps the height where it is.
        if (Near(w.bottom - o.bottom))
            offset.y = w.bottom - o.bottom;
        else if (Near(w.top - o.top))
            offset.y = w.top - o.top;
        else
            offset.y = 0;
        return offset;
    }
    // Stacked.
    if (Near(w.bottom - o.top + 1))
        offset.y = w.bottom - o.top + 1;
    else if (Near(w.top - o.bottom - 1))
        offset.y = w.top - o.bottom - 1;
    else
        return offset;
    if (Near(w.left - o.left))
        offset.x = w.left - o.left;
    else if (Near(w.right - o.right))
        offset.x = w.right - o.right;
    else
        offset.x = 0;
    return offset;
}

PaletteSnap ComputePaletteSnap(const RECT& outline, const RECT& area,
                               std::span<const RECT> frames, bool shiftHeld, POINT cursor)
{
    PaletteSnap snap;
    RECT o = outline;
    if (shiftHeld) {
        snap.offset = POINT{0, 0};
        // The axis on which the cursor is farther from the centre picks the edge, a tie going to
        // top or bottom. The outline is moved there before the frames are tested, so they are
        // compared with its new position.
        const LONG cx = (area.left + area.right) / 2;
        const LONG cy = (area.top + area.bottom) / 2;
        if (std::labs(cursor.y - cy) >= std::labs(cursor.x - cx))
            snap.offset.y = cursor.y > cy ? area.bottom - o.bottom : area.top - o.top + 2;
        else
            snap.offset.x = cursor.x > cx ? area.right - o.right : area.left - o.left;
        o = Offset(o, snap.offset);
    }
    POINT found{kNoSnap, kNoSnap};
    for (const RECT& frame : frames) {
        const RECT grown{frame.left - kSnapTolerance, frame.top - kSnapTolerance,
                         frame.right + kSnapTolerance, frame.bottom + kSnapTolerance};
        // SnapEdges compares edge positions on one axis alone, so a frame far away on the other
        // axis could match without this test.
        if (!OverlapsWithArea(grown, o))
            continue;
        const POINT edge = SnapEdges(o, frame);
        // A later matching frame replaces an earlier one, so the order of the frames decides.
        if (edge.x != kNoSnap && edge.y != kNoSnap)
            found = edge;
    }
    // Testing x is enough, because found is only ever set with both coordinates valid.
    if (found.x != kNoSnap) {
        snap.kind = 1;
        if (shiftHeld)
            snap.offset = POINT{snap.offset.x + found.x, snap.offset.y + found.y};
        else
            snap.offset = found;
        return snap;
    }
    if (shiftHeld)
        return snap;
    if (Near(o.top - area.top))
        snap.offset.y = area.top - o.top;
    else if (Near(o.bottom - area.bottom))
        snap.offset.y = area.bottom - o.bottom;
    if (Near(o.left - area.left))
        snap.offset.x = area.left - o.left;
    else if (Near(o.right - area.right))
        snap.offset.x = area.right - o.right;
    // With a single edge near, the other axis gets 0 in place of kNoSnap, so the offset can be
    // added as it stands.
    if (snap.offset.x != kNoSnap && snap.offset.y != kNoSnap)
        snap.kind = 3;
    else if (snap.offset.x != kNoSnap)
        snap.offset.y = 0;
    else if (snap.offset.y != kNoSnap)
        snap.offset.x = 0;
    return snap;
}

// Example: area right 1000, top 0, bottom 600 and groups of 200 by 300. The first goes to (790,
// 1). The second would start at 302 and end at 602, so it opens a new column with its right side
// at 783 and goes to (583, 1).
POINT GroupCascade::Next(const RECT& area, LONG width, LONG height)
{
    POINT at{};
    if (m_nextRight == -1 && m_nextTop == -1) {
        at = POINT{area.right - width - 10, area.top + 1};
        m_columnLeft = at.x;
        m_nextRight = area.right - 10;
    } else {
        at = POINT{m_nextRight - width, m_nextTop};
        if (at.y + height > area.bottom) {
            m_nextRight = m_columnLeft - 7;
            at = POINT{m_nextRight - width, area.top + 1};
        }
    }
    // The widest group of the column sets its left side, so the next column clears them all.
    m_columnLeft = std::min(m_columnLeft, at.x);
    m_nextTop = at.y + height + 1;
    return at;
}

// With limitToOutline the top limit drops by the distance from the frame's top to the grab point.
// Grabbed 10 below its top, the frame can rise no higher than client.top + 2.
RECT DragCursorLimits(const RECT& client, POINT start, LONG frameTop, bool limitToOutline)
{
    RECT limits{client.left + 2, client.top + 2, client.right - 2, client.bottom - 2};
    if (limitToOutline)
        limits.top += std::max<LONG>(start.y - frameTop, 0);
    return limits;
}

RECT KeepFrameInArea(const RECT& frame, const RECT& area)
{
    POINT by{0, 0};
    if (frame.right > area.right)
        by.x = area.right - frame.right;
    // Left is tested after right, and top after bottom, so a frame larger than the area keeps its
    // left and top edges inside. In an area from 0 to 100, a frame from 20 to 140 ends at 0 to
    // 120.
    if (frame.left + by.x < area.left)
        by.x = area.left - frame.left;
    if (frame.bottom > area.bottom)
        by.y = area.bottom - frame.bottom;
    if (frame.top + by.y < area.top)
        by.y = area.top - frame.top;
    return Offset(frame, by);
}

RECT KeepResizedFrameInArea(const RECT& resized, const RECT& before, const RECT& area)
{
    LONG width = resized.right - resized.left;
    LONG height = resized.bottom - resized.top;
    RECT r = resized;
    // A frame that lay against the bottom or the right edge keeps its edge there.
    if (area.bottom - before.bottom < 5)
        r = RECT{r.left, before.bottom - height, r.right, before.bottom};
    if (area.right - before.right < 5)
        r = RECT{before.right - width, r.top, before.right, r.bottom};
    // The size is cut to the area first, since KeepFrameInArea only moves a frame.
    width = std::min(width, area.right - area.left);
    height = std::min(height, area.bottom - area.top);
    return KeepFrameInArea(RECT{r.left, r.top, r.left + width, r.top + height}, area);
}

// Must match WritePaletteLayout byte for byte, as that writes through a bare pointer: 2 for the
// group count, 14 per group, 15 per pane plus its title. One group with one pane titled "Layers"
// takes 2 + 14 + 21 = 37 bytes.
std::size_t PaletteLayoutSize(std::span<const GroupLayout> groups)
{
    std::size_t size = 2;
    for (const GroupLayout& group : groups) {
        size += 14;
        for (const PaneLayout& pane : group.panes)
            size += pane.title.size() + 15;
    }
    return size;
}

std::vector<std::uint8_t> WritePaletteLayout(std::span<const GroupLayout> groups)
{
    std::vector<std::uint8_t> block(PaletteLayoutSize(groups));
    std::uint8_t* at = block.data();
    auto u16 = [&at](std::uint16_t v) { lc::StoreLE16(at, v); at += 2; };
    auto u32 = [&at](std::uint32_t v) { lc::StoreLE32(at, v); at += 4; };
    u16(static_cast<std::uint16_t>(groups.size()));
    for (const GroupLayout& group : groups) {
        u16(static_cast<std::uint16_t>(group.panes.size()));
        u32(group.shown);
        // Coordinates are stored as signed 16-bit values in the order top, left, bottom, right,
        // which the reader repeats.
        for (LONG v : {group.frame.top, group.frame.left, group.frame.bottom, group.frame.right})
            u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
        for (const PaneLayout& pane : group.panes) {
            u32(pane.front);
            u32(pane.sizeState);
            u32(pane.savedValue);
            u16(static_cast<std::uint16_t>(pane.id));
            std::copy(pane.title.begin(), pane.title.end(), at);
            at += pane.title.size();
            *at++ = 0;
        }
    }
    return block;
}

// The groups are built in a local list and handed over only when the whole block proved good; on
// failure the caller's list is left empty.
lc::ErrCode ReadPaletteLayout(std::span<const std::uint8_t> block,
                              std::vector<GroupLayout>* groups)
{
    groups->clear();
    std::size_t at = 0;
    bool damaged = false;
    // Only checks; the readers advance. As at never passes the block's end, the subtraction cannot
    // wrap. After one failure every read yields 0.
    auto take = [&](std::size_t n) {
        if (damaged || block.size() - at < n) {
            damaged = true;
            return false;
        }
        return true;
    };
    auto u16 = [&]() -> std::uint16_t {
        if (!take(2))
            return 0;
        const std::uint16_t v = lc::LoadLE16(block.data() + at);
        at += 2;
        return v;
    };
    auto u32 = [&]() -> std::uint32_t {
        if (!take(4))
            return 0;
        const std::uint32_t v = lc::LoadLE32(block.data() + at);
        at += 4;
        return v;
    };
    auto s16 = [&]() -> LONG { return static_cast<std::int16_t>(u16()); };
    std::vector<GroupLayout> read;
    const std::uint16_t groupCount = u16();
    for (std::uint16_t g = 0; g < groupCount && !damaged; ++g) {
        GroupLayout group;
        const std::uint16_t paneCount = u16();
        group.shown = u32();
        group.frame.top = s16();
        group.frame.left = s16();
        group.frame.bottom = s16();
        group.frame.right = s16();
        if (group.frame.right <= group.frame.left || group.frame.bottom <= group.frame.top)
            damaged = true;
        for (std::uint16_t p = 0; p < paneCount && !damaged; ++p) {
            PaneLayout pane;
            pane.front = u32();
            pane.sizeState = u32();
            pane.savedValue = u32();
            pane.id = static_cast<std::int16_t>(u16());
            if (damaged)
                break;
            if (pane.id < -5 || pane.id > -1 || pane.sizeState > 3) {
                damaged = true;
                break;
            }
            const auto* start = block.data() + at;
            // The title's closing zero must lie inside the block.
            const auto* end = std::find(start, block.data() + block.size(), std::uint8_t{0});
            if (end == block.data() + block.size()) {
                damaged = true;
                break;
            }
            pane.title.assign(reinterpret_cast<const char*>(start),
                              static_cast<std::size_t>(end - start));
            at += pane.title.size() + 1;
            group.panes.push_back(std::move(pane));
        }
        read.push_back(std::move(group));
    }
    // Bytes left over after the last group also count as damage.
    if (damaged || at != block.size())
        return kErrLayoutDamaged;
    *groups = std::move(read);
    return lc::kNoErr;
}
