// Reshaping a selected object's text-wrap boundary with the mouse while boundaries are shown:
// a press on an edge drags it (a rectangular boundary's side sets its standoff and stops one
// unit short of the opposite side; a polygon's edge moves with both its vertices), a press on
// a vertex drags the vertex (a rectangle first becomes a polygon), a click on an edge inserts a
// vertex there, and a vertex dropped on a neighbour is deleted unless only three are left
// (alert 8408, reason 5606, and it goes back). A transformed object's rectangle is edited in
// the object's own frame (a side that would leave the page space through the transform keeps
// its last place; a vertex edit makes it the polygon of its transformed corners). Each edit
// rewraps the text and is undoable (10212/10213 moves, 10218/10219 deletions, 10241/10242
// insertions).
//
//   DragWrapEdge(&press, &state);     // press.part: the edge as the hit test numbers it (0 left,
//                                     // 1 top, 2 right, 3 bottom of a rectangle; edge i of a
//                                     // polygon from vertex i - 1 to vertex i)
#pragma once

#include "foundation/Geometry.h"
#include "store/LayoutEvent.h"

#include <cstdint>
#include <vector>

// The context and reason of the alert shown for a vertex that would leave fewer than three.
inline constexpr std::int16_t kAlertWrapVertex = 8408;
inline constexpr std::int16_t kReasonThreeVertices = 5606;

void DragWrapEdge(LayoutEvent* event, std::int16_t* state);
void DragWrapVertex(LayoutEvent* event, std::int16_t* state);
// A vertex at the press point on the edge in event->part (a rectangle first becomes a polygon);
// the cursor moves onto it.
void InsertWrapVertex(LayoutEvent* event, std::int16_t* state);

// A vertex dropped at `index` of `points` (page points): the index of the neighbour it lies
// within `reach` (page units, on both axes) of, else -1.
[[nodiscard]] std::int32_t DroppedOnNeighbour(const std::vector<ShortPoint>& points,
                                              std::int32_t index, std::int32_t reach);

// Where a rectangle's side `edge` (0 left, 1 top, 2 right, 3 bottom) may go: `to` kept at least
// one unit inside the opposite side of `boundary`.
[[nodiscard]] std::int16_t ClampStandoffEdge(const ShortRect& boundary, std::int16_t edge,
                                             std::int16_t to);
