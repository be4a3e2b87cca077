// Resizing a line, box, ellipse or polygon by one of its handles with the pointer tool: the
// shape drag (tools/ShapeDrag.h) on a copy, the result written into the store with the text
// rewrapped around both places, and the one-level undo and redo of the resize (Undo strings
// 10216 / 10217).
//
//   ResizeShapeByHandle(&press, &state);   // press: the object's position, the handle hit
//
// A polygon with its own points gets a copy of its point list fitted to the new rectangle (the
// old list stays for the undo until the resize is made final); a regular polygon has its points
// generated again for each rectangle.
#pragma once

#include "platform/base/ErrCode.h"
#include "store/LayoutEvent.h"
#include "store/Segment.h"

#include <cstdint>

inline constexpr std::uint16_t kUndoStringShapeResize = 10216;
inline constexpr std::uint16_t kRedoStringShapeResize = 10217;

// The resize of the shape at event->pos by the handle in event->part (the hit test's handle
// number; for a line column 0 its first end, 2 its second). Nothing for a locked object or
// another kind; a transformed shape other than a line, and a selected in-line graphic (through
// its host story), are resized in their own frame (TrackHandleDrag, tools/ObjectResize.h). A
// reshaping polygon whose vertex the hit test recorded has that vertex dragged instead
// (DragPolyVertex, tools/VertexReshape.h).
void ResizeShapeByHandle(LayoutEvent* event, std::int16_t* state);

// Writes the tracked geometry of `tracked` (bounds, or a line's end points and direction
// bytes; its wrap-boundary and point-list ids) into the stored object at `pos`: the old area
// invalidated (with invalidateOld; else the handles shown again), the text around the old and
// new places rewrapped, a rectangular wrap kept on the pasteboard. kErrRefused when the object
// is gone; the store's codes.
[[nodiscard]] lc::ErrCode ApplyShapeTrack(const SEGPOS& pos, const SEGMENT& tracked,
                                          bool invalidateOld);

// The one-level undo of a change of the shape at `pos` from `before` to `after` (bounds, a
// line's end points, a polygon's point list and closed flag): Undo and Redo (10216 / 10217)
// write one and the other back; the point list the standing state does not name is deleted
// when the change is made final.
void RecordShapeResizeUndo(const SEGPOS& pos, const SEGMENT& before, const SEGMENT& after);
