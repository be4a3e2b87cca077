// Hit testing of page objects: the per-shape tests that decide whether a page point lies on an
// object, within a tolerance (the selection-handle size in page units), and the numbering of
// the handles a press can land on.
//
//   if (EllipseHitsPoint(seg->bounds, x, y, tolerance, stroke, filled)) ... the ellipse ...
//
// Points and shapes are in page units, in the object's own space (a transformed object's point
// is mapped into it first).
#pragma once

#include "foundation/Geometry.h"

#include <cstddef>
#include <cstdint>

// ---- handle numbers ----
// A press on a handle is reported as the handle's place on the object's rectangle, column 0-2
// (left, middle, right) plus 8 x row 0-2 (top, middle, bottom): HitHandle. The transforms and
// the shape tracking name the same handles as row x 16 + column x 2: HandleCode. The two are
// kept apart by type and converted only here.
enum class HitHandle : std::uint16_t {};
enum class HandleCode : std::uint16_t {};

[[nodiscard]] constexpr HitHandle MakeHitHandle(int column, int row)
{
    return static_cast<HitHandle>(column + 8 * row);
}
[[nodiscard]] constexpr int HandleColumn(HitHandle h)
{
    return static_cast<std::uint16_t>(h) & 7;
}
[[nodiscard]] constexpr int HandleRow(HitHandle h)
{
    return static_cast<std::uint16_t>(h) >> 3;
}
[[nodiscard]] constexpr HandleCode ToHandleCode(HitHandle h)
{
    return static_cast<HandleCode>(HandleRow(h) * 16 + HandleColumn(h) * 2);
}
// The handle code of the handle number a press event's part carries.
[[nodiscard]] constexpr std::int16_t HandleCodeOfPart(std::uint16_t part)
{
    return static_cast<std::int16_t>(ToHandleCode(static_cast<HitHandle>(part)));
}
[[nodiscard]] constexpr HitHandle ToHitHandle(HandleCode c)
{
    const auto v = static_cast<std::uint16_t>(c);
    return MakeHitHandle((v & 15) >> 1, v >> 4);
}

// ---- shape tests ----

// 1 when `rect` grown by `slop` on every side contains (x, y), edges included; the growth
// saturates at the 16-bit limits, a negative slop shrinks the rectangle.
[[nodiscard]] std::int16_t RectHitsPoint(const ShortRect& rect, std::int16_t x, std::int16_t y,
                                         std::int16_t slop);

// 1 when (x, y) lies on the line from `start` to `end` drawn `stroke` units wide, within
// `tolerance`: the tolerance grows by the stroke; a line horizontal on the page is hit on one
// side only (within the grown tolerance above it with sideFlags[0] set, below it otherwise),
// a vertical one likewise left (sideFlags[1] set) or right; any other line where the point
// projects between its ends and lies at most half the grown tolerance from it.
[[nodiscard]] std::int16_t LineHitsPoint(ShortPoint start, ShortPoint end, std::int16_t x,
                                         std::int16_t y, std::int32_t stroke,
                                         std::int32_t tolerance, const std::uint8_t sideFlags[2]);

// 1 when (x, y) lies inside the ellipse inscribed in `bounds` grown by `tolerance`; unless
// `filled`, it must also lie outside the ellipse inscribed in `bounds` shrunk by tolerance +
// stroke (an ellipse shrunk to nothing leaves the whole inside a hit).
[[nodiscard]] std::int16_t EllipseHitsPoint(const ShortRect& bounds, std::int16_t x,
                                            std::int16_t y, std::int32_t tolerance,
                                            std::int32_t stroke, bool filled);

// 1 when (x, y) hits a box: a filled box (or a frame) anywhere inside its bounds grown by the
// tolerance; an unfilled one only on its outline, inside the grown bounds but not inside the
// bounds shrunk by tolerance + stroke.
[[nodiscard]] std::int16_t BoxHitsPoint(const ShortRect& bounds, std::int16_t x, std::int16_t y,
                                        std::int32_t tolerance, std::int32_t stroke, bool filled);

// 1 when (x, y) hits the closed polygon through `points` (the last joins the first): within
// tolerance + stroke / 2 of its outline, the outline drawn `stroke` wide and grown by the
// tolerance on both sides (round at the corners); when `filled` also anywhere inside it, by
// the non-zero winding rule the engine fills with. Fewer than 2 points never hit; 2 make one
// edge.
[[nodiscard]] std::int16_t PolygonHitsPoint(const ShortPoint* points, std::size_t count,
                                            std::int16_t x, std::int16_t y,
                                            std::int32_t tolerance, std::int32_t stroke,
                                            bool filled);

// A press on a text-wrap boundary, the closed outline through `vertices` in page units: a
// vertex within `tolerance` on both axes (the nearest) gives *index that vertex and *onVertex
// true; else an edge within `tolerance` of the point gives its index with *onVertex false.
// Edge i joins vertex i - 1 to vertex i (edge 0 the last vertex to the first), so inserting a
// vertex at an edge's index puts it on that edge. False when neither is that close, or for
// fewer than 2 vertices or a null output.
[[nodiscard]] bool HitTestBoundaryOutline(const ShortPoint* vertices, std::size_t count,
                                          std::int16_t x, std::int16_t y,
                                          std::int32_t tolerance, std::uint16_t* index,
                                          bool* onVertex);

// ---- handles ----

// The handle of an object's rectangle nearest to (x, y) among those within `tolerance` on both
// axes: the corners and side middles of `rect` (not its centre, which shows no handle), or with
// portsOnly only its top and bottom middles (a frame's ports). True with *out set; false when
// none is that close.
[[nodiscard]] bool HitTestRectHandles(const ShortRect& rect, std::int16_t x, std::int16_t y,
                                      std::int32_t tolerance, bool portsOnly, HitHandle* out);
// The same for a line's two end points and its middle: column 0 the first end, 2 the second,
// 1 the middle (row 0).
[[nodiscard]] bool HitTestLineHandles(ShortPoint start, ShortPoint end, std::int16_t x,
                                      std::int16_t y, std::int32_t tolerance, HitHandle* out);
