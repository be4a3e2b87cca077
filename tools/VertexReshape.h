// Reshaping a polygon vertex by vertex. While a polygon with its own points is in reshaping
// mode (its flag byte, tools/PolygonTool.h), a click on a vertex deletes it (never below three
// vertices), Ctrl+click on a vertex opens the polygon there (or, on the first vertex, toggles
// it closed), and a click near an edge inserts a vertex on it. Deletions and insertions have a
// one-level undo and redo (Undo strings 10218/10219 and 10241/10242); opening has none.
//
//   SetPolyVertexHit(2);                 // the hit test found vertex 2 under the press
//   DeletePolyVertex(&press, &state);    // the caller resets the hit record afterwards
//
// The hit record is shared by the hit test, the vertex commands and the vertex drag.
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "store/LayoutEvent.h"
#include "store/Segment.h"

#include <cstdint>

inline constexpr std::uint16_t kUndoStringVertexDelete = 10218;
inline constexpr std::uint16_t kUndoStringVertexInsert = 10241;

// What the last press on a reshaping polygon hit.
struct PolyVertexHit {
    bool hit = false;
    std::int32_t index = -1;
    ShortPoint point{};
    ShortPoint first{};
    ShortPoint last{};
    std::int32_t count = 0;
    bool joined = false;
    std::int32_t joinedIndex = -1;
};
[[nodiscard]] PolyVertexHit& CurrentPolyVertexHit();
void ResetPolyVertexHit();
void SetPolyVertexHit(std::int32_t index);
[[nodiscard]] bool IsPolyVertexHit();

// Whether `seg` is a polygon with its own points in reshaping mode.
[[nodiscard]] bool IsReshapingPolygon(const SEGMENT& seg);
// The hit test's look at a reshaping polygon's vertices, the point in the polygon's own space:
// the vertex nearest to (x, y) within `tolerance` on both axes is recorded as the hit (its
// index and point, the first and last vertices, the count) and its index goes to *index (may
// be null). False, the record reset, when none is that close or `seg` is no reshaping polygon.
[[nodiscard]] bool HitTestPolyVertices(const SEGMENT& seg, std::int16_t x, std::int16_t y,
                                       std::int32_t tolerance, std::int32_t* index);

// The three commands (each acts only on a reshaping polygon with its own points at the
// event's object position).
void DeletePolyVertex(LayoutEvent* event, std::int16_t* state);
void OpenPolygonAtVertex(LayoutEvent* event, std::int16_t* state);
void InsertPolyVertexAtClick(LayoutEvent* event, std::int16_t* state);
// The drag of the recorded vertex of the reshaping polygon at event->pos (not a turned one): it
// follows the mouse in XOR feedback; an end vertex of an open polygon of four or more dropped
// on the other end closes it (the dragged end goes). A frame with content is refitted. The
// moved points go into a new list: the drag is undone and redone as a resize (10216 / 10217,
// RecordShapeResizeUndo), the list the standing state does not name deleted when it is made
// final.
void DragPolyVertex(LayoutEvent* event, std::int16_t* state);

// False for a transformed polygon and for a frame whose content may not flow on and is fitted
// to the frame (word 218 bit 4 and frame option byte 81 = 1).
[[nodiscard]] bool CanUndoVertexEdit(const SEGMENT& polygon);

// The closing marker of a vertex drag: begun at the other end vertex (page point), shown while
// the dragged point (device) is within 5 pixels, ended with the joined flag recorded.
void BeginJoinMarker(ShortPoint page);
void TrackJoinMarker(ShortPoint device);
void EndJoinMarker();
