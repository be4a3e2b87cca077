// Where an object's handles lie, which resize cursor each shows (also on turned objects), and
// the rectangle a dragged handle or a drawing-tool point must stay in. The handle codes are
// those of tools/ToolTransformCodes.h.
//
//   ShortPoint handle, opposite;
//   std::int16_t cursor = 0;
//   const std::int16_t mask = GetHandlePoints(&seg, kHandleTop, &handle, &opposite, &x, &cursor);
//   // mask 10: the drag moves only y; cursor kResizeCursorVertical
#pragma once

#include "foundation/Geometry.h"
#include "foundation/ItemTransform.h"
#include "platform/base/ErrCode.h"
#include "store/Segment.h"

#include <cstdint>

// Axis masks: the axes a handle drag moves.
inline constexpr std::int16_t kAxisX = 5;
inline constexpr std::int16_t kAxisY = 10;
inline constexpr std::int16_t kAxisBoth = 15;

// The resize cursors of the cursor table.
inline constexpr std::int16_t kCursorPointer = 1;
inline constexpr std::int16_t kResizeCursorHorizontal = 8;
inline constexpr std::int16_t kResizeCursorVertical = 9;
inline constexpr std::int16_t kResizeCursorRising = 11;    // top-right / bottom-left
inline constexpr std::int16_t kResizeCursorFalling = 12;   // top-left / bottom-right

// The cursor direction of handle `ref` on an object turned by x.rotation (a flipped object
// has its corner handles exchanged top for bottom first): 0 keep the upright cursor, 1
// horizontal, 2 rising diagonal, 3 vertical, 4 falling diagonal.
[[nodiscard]] std::int16_t HandleCursorForAngle(const SEGXFORM& x, std::int16_t ref);
// The cursor table entry of a HandleCursorForAngle answer; 0 gives `upright`.
[[nodiscard]] std::int16_t ResizeCursorOfDirection(std::int16_t direction, std::int16_t upright);

// The page point of handle `ref` and of the point the drag keeps fixed, on the base rectangle
// of `xform` when given (else on the object's bounds; a line's handles 0 and 2 are its end
// points); a turned object has the handle point (not the opposite) mapped through its matrix
// and the cursor taken from its angle. *cursor (may be null) gets the cursor; the answer is
// the axis mask. An unknown handle: the pointer and both axes; null arguments: 0.
std::int16_t GetHandlePoints(const SEGMENT* seg, std::int16_t ref, ShortPoint* handle,
                             ShortPoint* opposite, const SEGXFORM* xform, std::int16_t* cursor);

// Narrows *limit, the page rectangle a drawing-tool point may reach, for a drag of `type`
// (0 right edge, 1 bottom edge, 2 left edge, 3 top edge, 4 the first corner of a new shape)
// so that the shape stays within the 16-bit page space from its fixed edges and within its
// wrap standoffs. Each sum is the memory library's coordinate sum (saturating). Untransformed
// objects only; a transformed one or another type leaves *limit alone.
void NarrowToolDragLimits(const SEGMENT& seg, bool transformed, std::int16_t type,
                          ShortRect* limit);

// The page rectangle handle `ref` of `seg` may be dragged in: the pasteboard less the handle
// margins (the in-line margins for an in-line graphic), narrowed so that an untransformed
// object's wrap boundary stays on the pasteboard. 0 or a store code.
[[nodiscard]] lc::ErrCode GetHandleDragLimits(const SEGMENT& seg, std::int16_t ref,
                                              ShortRect* pageRect);
