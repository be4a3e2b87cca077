// Where palette windows go: the snapping of a dragged outline to other palettes and to the
// edges of the work area, the cascade of default group positions, keeping palettes inside a
// work area that became smaller, and the palette layout block kept between runs.
//
// Everything here works on plain rectangles (screen coordinates unless said otherwise) so that
// the drag loop, the start-up placement and the tests share one piece of code:
//
//   PaletteSnap snap = ComputePaletteSnap(outline, area, frames, shiftHeld, cursor);
//   if (snap.kind != 0) outline = Offset(outline, snap.offset);
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformGeometry.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A point or offset of (kNoSnap, kNoSnap) means none; each axis may be none on its own.
inline constexpr LONG kNoSnap = -32768;
inline constexpr LONG kSnapTolerance = 16;

struct PaletteSnap {
    POINT offset{kNoSnap, kNoSnap};
    // 0 no snap or the work area on one axis, 1 another palette, 3 both work-area axes.
    int kind = 0;
};

// The offset that puts outline `o` flush beside (one pixel apart) or above or below window
// frame `w` when a side lies within 16 pixels, aligning the other axis when its edges are
// within 16 pixels too; (kNoSnap, kNoSnap) when no side is near.
[[nodiscard]] POINT SnapEdges(const RECT& o, const RECT& w);

// The snap of a dragged outline: with Shift to the work-area edge toward the cursor from the
// area's centre; then to the last of `frames` (the visible palettes, the dragged one left out)
// that lies within 16 pixels; else to the edges of work area `area` within 16 pixels.
[[nodiscard]] PaletteSnap ComputePaletteSnap(const RECT& outline, const RECT& area,
                                             std::span<const RECT> frames, bool shiftHeld,
                                             POINT cursor);

// Where the cursor of an outline drag counts (a release outside cancels it): the main
// window's client area `client` (screen coordinates) inset by 2; with `limitToOutline` its top
// is lowered by the distance from the frame's top `frameTop` down to the press at `start`, so
// that the outline's top stays inside.
[[nodiscard]] RECT DragCursorLimits(const RECT& client, POINT start, LONG frameTop,
                                    bool limitToOutline);

// The cascade of default group positions: columns from the top right of the work area, each
// new column 7 pixels left of the previous column's leftmost group.
class GroupCascade {
public:
    // The top-left corner of the next group of size (width, height) in `area`.
    [[nodiscard]] POINT Next(const RECT& area, LONG width, LONG height);

private:
    LONG m_nextRight = -1;
    LONG m_nextTop = -1;
    LONG m_columnLeft = 0;
};

// The frame moved as little as needed to lie inside `area` (a frame larger than the area keeps
// its top-left corner on the area's).
[[nodiscard]] RECT KeepFrameInArea(const RECT& frame, const RECT& area);
// A frame resized from `before` to `resized` (same top-left) kept inside `area`: a frame whose
// bottom (right) edge lay within 5 pixels of the area's grows upward (leftward), and it is
// made no larger than the area and moved as little as needed to lie inside it.
[[nodiscard]] RECT KeepResizedFrameInArea(const RECT& resized, const RECT& before,
                                          const RECT& area);

// The layout block: the group windows and their panes as they were at the last exit.
// Little-endian, no gaps: u16 group count; per group u16 pane count, u32 shown, i16 top,
// left, bottom, right; per pane u32 front, u32 size state, u32 saved value, i16 id, the title
// NUL-terminated.
struct PaneLayout {
    std::uint32_t front = 0;
    std::uint32_t sizeState = 0;
    std::uint32_t savedValue = 0;
    std::int16_t id = 0;
    std::string title;
};
struct GroupLayout {
    std::uint32_t shown = 1;
    RECT frame{};
    std::vector<PaneLayout> panes;
};

inline constexpr lc::ErrCode kErrLayoutDamaged = 1;

// The block's size: 2 + 14 per group + (title + 15) per pane.
[[nodiscard]] std::size_t PaletteLayoutSize(std::span<const GroupLayout> groups);
[[nodiscard]] std::vector<std::uint8_t> WritePaletteLayout(std::span<const GroupLayout> groups);
// Reads a block written by WritePaletteLayout. kErrLayoutDamaged, with `groups` emptied, when
// a count or a title runs past the end, bytes are left over, a pane id is not one of the list
// panes (-1 to -5) or a frame is empty.
[[nodiscard]] lc::ErrCode ReadPaletteLayout(std::span<const std::uint8_t> block,
                                            std::vector<GroupLayout>* groups);
