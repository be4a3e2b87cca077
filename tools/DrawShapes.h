// Drawing new lines, boxes, ellipses and regular polygons with the drawing tools: the new
// record is built from the publication's defaults, dragged out with the shape drag
// (tools/ShapeDrag.h) from the press point and stored as the new selected object.
//
//   std::int16_t state = kToolRectangle;
//   if (lc::ErrCode err = DrawNewShape(&press, &state, false)) ...;   // state 15 after it
//
// Whether the toolbox's frame variant of the tool is chosen (the new shape becomes an empty
// frame) is asked of the hook that SetFrameToolQuery installs (null: never).
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "store/DefaultsRecord.h"
#include "store/LayoutEvent.h"
#include "store/Segment.h"

#include <cstdint>

// The kind a drawing tool state draws (lines for 8-11, boxes 14/15, ellipses 16/17, polygons
// 18/19); 0 for another state.
[[nodiscard]] std::uint8_t ShapeKindOfTool(std::int16_t state);

// The new record of `kind` at page point `at` from the defaults (a line's colour from the line
// colour, a shape's from the fill colour; a box takes the default corner only from the
// rectangle tool, `cornered`): bounds and a line's end points at the point, no lists, no
// transform, no frame content, cleared thread links; a polygon also its sides and inset.
void NewShapeRecord(std::uint8_t kind, bool cornered, const DEFAULTSREC& d, ShortPoint at,
                    SEGMENT* out);

// The corner handle code (0, 4, 32, 36) of a line's bounding box where end `part` (0 the
// first, else the second) lies.
[[nodiscard]] std::uint16_t LineHandleCode(const SEGMENT& line, std::uint16_t part);

// The drag of a drawing tool from the press (device point of the event): the shape is
// tracked, stored and selected (the event's part word takes a line's handle), the text it
// wraps is rewrapped and the tool state takes its acting form. kErrRefused for another tool
// state or a null argument; the store's code (nothing added) when it cannot be stored.
[[nodiscard]] lc::ErrCode DrawNewShape(LayoutEvent* event, std::int16_t* state,
                                       bool updatePalette);

// The end of a drawing: the shape in *rec (bounds, or a line's end points, as the drag left
// them) stored as the new selected object of the current page, a polygon with its points, an
// empty frame with `frame` (not a line), its wrap standoffs kept on the pasteboard, and the
// text it wraps rewrapped. The store's code, nothing added, when it cannot be stored.
[[nodiscard]] lc::ErrCode StoreDrawnShape(SEGMENT* rec, bool frame);

// The query of the frame tool buttons (toolbox buttons 8, 10, 12).
void SetFrameToolQuery(bool (*query)());
