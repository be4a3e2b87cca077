// Moving page objects: the one routine that moves a single object, and the limits that keep
// objects and points on the pasteboard.
//
//   std::int32_t offset[2] = {dx, dy};
//   PinOffsetToPasteboard(seg, offset);        // what is left of the move
//   OffsetSegment(&seg, offset, true, true, &ctx);
//
// The pasteboard limits are the state record's (bytes 72-79) shrunk by the tab half-sizes for a
// text block and by the handle half-sizes for other objects (CurrentRedrawMargins).
#pragma once

#include "foundation/Geometry.h"
#include "store/Segment.h"

#include <cstdint>

struct PUBCONTEXT;

// Limits the move offset[0] (x), offset[1] (y) so that seg's bounds stay inside the limits. On
// an axis where the object already reaches both limits the move on that axis only brings it
// back inside as far as it can (0 when it sits exactly on them); on the other axes a move is
// cut where the leading edge meets its limit. Both axes are limited, so no bounds leave the
// 16-bit range. Null arguments: nothing.
void PinOffsetToPasteboard(const SEGMENT* seg, std::int32_t offset[2]);
// The point clamped to the pasteboard less the handle half-sizes on each side.
[[nodiscard]] ShortPoint PinPagePointToPasteboard(std::int16_t x, std::int16_t y);

// Moves one object by the offset, pinned first: its bounds, a line's end points, a polygon's
// points (movePoints; the store moves them when the polygon is not transformed), a transformed
// object's reference point; a frame with its content. A counterpart is never moved. *seg is
// the record locked again when the store moved it. Answers 1 when a moved text block changed
// page (with reassign), else 0; a store failure leaves the record as it was and answers 0.
std::int16_t OffsetSegment(SEGMENT** seg, const std::int32_t offset[2], bool reassign,
                           bool movePoints, PUBCONTEXT* ctx);
