// Resizing by handle with the mouse: a graphic's or a shape's handle, a text block's corners
// and window-shade tabs, a group's handles. The drag follows the handle in the object's own
// (untransformed) frame with an outline; the release gives the object its new geometry
// (tools/HandleResize.h, with its undo offered as the resize's, 10216 / 10217), or scales a
// group's members with it.
//
//   ShortRect column = block.bounds;
//   ConstrainTextBlockRect(point, &column, kTextHandleBottomRight, false, false);
//   // column is 240 to 30240 units wide
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/LayoutEvent.h"

#include <cstdint>

// The Undo text of a group's handle resize (its undo is a return to a checkpoint: no redo).
inline constexpr std::uint16_t kUndoStringGroupResize = 10253;

// A text block's handles, as the hit test numbers them (column + 8 x row).
inline constexpr std::int16_t kTextHandleTopLeft = 0;
inline constexpr std::int16_t kTextHandleTopTab = 1;
inline constexpr std::int16_t kTextHandleTopRight = 2;
inline constexpr std::int16_t kTextHandleBottomLeft = 16;
inline constexpr std::int16_t kTextHandleBottomTab = 17;
inline constexpr std::int16_t kTextHandleBottomRight = 18;
// Width limits of a text block's column.
inline constexpr std::int16_t kTextBlockMinWidth = 240;
inline constexpr std::int16_t kTextBlockMaxWidth = 30240;

// The object handle code (tools/ToolTransformCodes.h) of a text-block handle; -1 for others.
[[nodiscard]] std::int16_t TextBlockHandleRef(std::int16_t part);

// Moves the edges of text-block handle `handle` of *rect to `point` (the block's own frame):
// the left or right edge kept 240 to 30240 units from the other, the top or bottom edge 0 to
// 32767 units from the other; xFixed / yFixed leave that axis alone.
void ConstrainTextBlockRect(ShortPoint point, ShortRect* rect, std::int16_t handle, bool xFixed,
                            bool yFixed);

// Gives the group whose own record is element `index` of `list` the bounds newRect, handle
// `handle` having moved: every member is moved and scaled in proportion about the side the
// handle leaves in place (a turned member through its matrix), then the group bounds and the
// text wrap follow. A member whose new geometry does not fit (kXformOutOfRange) leaves every
// member as it was; kXformTooSmall for an empty rectangle; kErrRefused for an element that is
// not a group's own record; store errors pass up.
[[nodiscard]] lc::ErrCode ResizeGroupTo(HSTORELIST list, std::int32_t index,
                                        const ShortRect& newRect, std::int16_t handle);

// The rectangle a group's handle `ref` spans with Shift, from the fixed point `anchor` (the
// opposite corner, or the middle of the opposite side) toward the handle point *handle,
// keeping `aspect` (the group's height / width at the press). A corner: *handle is first kept
// inside `limits`; the width follows the dragged height, or, when that width would pass
// `limits`, the height follows the dragged width. A side: the other size is the dragged one
// times (or over) the aspect, centred on the anchor's centre line and kept inside `limits`.
// *handle becomes the corner the rectangle ends at; the rectangle is ordered. Without a
// positive aspect, or for a code outside the nine, the rectangle spans anchor and *handle.
[[nodiscard]] ShortRect ConstrainGroupAspect(ShortPoint anchor, ShortPoint* handle,
                                             std::int16_t ref, double aspect,
                                             const ShortRect& limits);

// The drags: a handle of a selected graphic or shape, a corner or tab of a text block, a
// handle of a group. event->part is the hit test's handle number (tools/HitTest.h's
// HitHandle; for a text block its kTextHandle parts).
void TrackHandleDrag(LayoutEvent* event, std::int16_t* state);
void StartTextBlockResize(LayoutEvent* event, std::int16_t* state);
// A group handle drag (Shift or the middle button keeps the group's aspect,
// ConstrainGroupAspect): the release resizes the group (ResizeGroupTo) behind a selection
// checkpoint, which is its undo (string 10253; tools/GroupTransform.h).
void TrackGroupResize(LayoutEvent* event, std::int16_t* state);
