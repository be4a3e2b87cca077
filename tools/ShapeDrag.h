// The drag that draws a new line, box, ellipse or regular polygon or resizes one from a
// handle: the point follows the mouse, is snapped, constrained (Shift or the middle button:
// squares, circles, 0/45/90-degree lines), kept to the minimum size and on the pasteboard, and
// the shape is shown in XOR feedback that the next step erases by drawing it again. The drag
// works on the caller's copy of the record; the caller stores or applies it afterwards
// (tools/DrawShapes.h).
//
//   ShapeTrack t = BeginShapeTrack(&copy, press, press, kTrackBoth);
//   TrackShapeDrag(&t);          // returns when the buttons are up; copy holds the shape
//
// The pieces are separate so that the constraints can be worked without a window:
// ConstrainTrackPoint is one step of the drag on a record.
#pragma once

#include "foundation/Geometry.h"
#include "store/Segment.h"

#include <cstdint>

// Tracking mode bits: the axes that move (either bit of each pair), the constraint (set while
// Shift or the middle button is held), the constrained-line tool's permanent constraint.
inline constexpr std::int16_t kTrackMoveX = 0x05;
inline constexpr std::int16_t kTrackMoveY = 0x0A;
inline constexpr std::int16_t kTrackBoth = 0x0F;
inline constexpr std::int16_t kTrackConstrain = 0x20;
inline constexpr std::int16_t kTrackConstrainedLine = 0x4F;
// A frame holding text or an in-line graphic: no axis longer than this (21 inches).
inline constexpr std::int16_t kTrackSizeLimit = 30240;
// The mouse must move more than this (|dx| + |dy|, pixels) from the press before it counts.
inline constexpr int kShapePressSlack = 3;

// The record's direction bytes of a line (38: the drag went up, 39: it went left).
inline constexpr std::size_t kLineDirYAt = 38;
inline constexpr std::size_t kLineDirXAt = 39;

// One shape drag.
struct ShapeTrack {
    SEGMENT* rec = nullptr;        // the working copy: bounds, or a line's end points
    ShortPoint anchor{};           // page point the drag keeps fixed
    ShortPoint point{};            // the current page point (in: the handle's or press point)
    std::int16_t mode = kTrackBoth;
    std::int16_t unit = 1;         // f: the stroke unit; the minimum extent is 2f
    ShortRect limits{};            // the page rectangle the point stays in
    ShortRect pasteboard{};        // the exact pasteboard, for the clamp's test
    bool sizeLimit = false;        // kTrackSizeLimit applies
    double ratio = 1.0;            // a polygon's width unit / height unit
    ShortRect tracked{};           // the result: the tracked rectangle (a line: its bounds)
};

// The stroke unit of a record: its stroke weight in page units ((w + 32) >> 6), at least 1.
[[nodiscard]] std::int16_t ShapeStrokeUnit(const SEGMENT& rec);

// Fills a track for `rec` from the current publication: the limits (pasteboard less the handle
// margins), the stroke unit, a polygon's aspect, the size limit of a frame holding text.
[[nodiscard]] ShapeTrack BeginShapeTrack(SEGMENT* rec, ShortPoint point, ShortPoint anchor,
                                         std::int16_t mode);

// The 0/45/90-degree constraint of `p` about `a`: vertical when 2|dx| < |dy|, a diagonal of
// |dx| on y when |dx| < |dy|, one of |dy| on x when |dx| < 2|dy|, else horizontal.
[[nodiscard]] ShortPoint ConstrainTo45(ShortPoint a, ShortPoint p);

// Keeps each moving axis of `*p` at least `minimum` from `a` (in the drag's direction, a
// difference below 1 counting as negative). False, *p unchanged, when that crosses `limits`.
bool EnforceMinTrackSize(ShortPoint a, ShortPoint* p, std::int16_t mode, std::int16_t minimum,
                         const ShortRect& limits);

// One step: t->point constrained and the record given the result (a line's end points,
// direction bytes and bounds; t->tracked otherwise, pulled back onto the pasteboard).
void ConstrainTrackPoint(ShapeTrack* t);

// The modal drag itself, in the current publication window: returns when the buttons are up
// with t->rec and t->tracked holding the last step (non-lines: the record's bounds are the
// tracked rectangle). The XOR feedback is gone when it returns.
void TrackShapeDrag(ShapeTrack* t);

// The XOR outline of the record as the drag shows it (drawing it again takes it away): a line
// through its end points, a box as its rectangle, an ellipse inside it, a polygon through
// `points` (device points; may be null for other kinds).
void DrawShapeFeedback(const SEGMENT& rec, const ShortPoint* points, int count);
