// The handlers to which the tool dispatch (tools/ToolDispatch.h) hands a mouse press for the
// pointer, rotating, drawing, cropping and zoom tools. Each looks at the press's hit code, its
// modifier flags and the tool state, commits the undo record where it must, and then changes
// the selection or starts the tracking loop that moves, resizes, rotates, crops, draws or
// zooms. The dispatch runs the after-command housekeeping after them.
//
//   PointerToolDown(&press, &state);   // state 6: a click selects, a drag draws a marquee
#pragma once

#include "foundation/Geometry.h"
#include "store/LayoutEvent.h"

#include <cstdint>

// State 6; states 7 and 39; states 12 and 13; states 8-11 and 14-19; states 26 and 27.
void PointerToolDown(LayoutEvent* event, std::int16_t* state);
void PointerSelectionDown(LayoutEvent* event, std::int16_t* state);
void RotateToolDown(LayoutEvent* event, std::int16_t* state);
void DrawingToolDown(LayoutEvent* event, std::int16_t* state);
void CropToolDown(LayoutEvent* event, std::int16_t* state);
// The marquee: an inverted frame from the device point `start` of the publication window to
// the mouse while the button is down, taken away when it comes up; *rect the device rectangle.
// False when the mouse never left the starting point (or there is no publication window).
bool TrackMarquee(ShortPoint start, ShortRect* rect);
// The click-by-click polygon from `start` (device point of the publication window).
void StartPolygonTrack(LayoutEvent* event, std::int16_t* state, ShortPoint start);

// The zoom tool: states 20/21 (in), 22/23 (out). ZoomViewAtPoint makes one zoom step about
// the press: direction 1 in, 2 out, any other only recentres (and tells no plug-in).
void ZoomInToolDown(LayoutEvent* event);
void ZoomOutToolDown(LayoutEvent* event);
void ZoomViewAtPoint(std::int16_t direction, LayoutEvent* event);
