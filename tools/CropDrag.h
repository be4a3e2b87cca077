// The cropping tool's drags on a placed graphic: a handle moves the crop edges on its side
// (the image stays where it is on the page and more or less of it shows), a press inside pans
// the image behind the frame (the frame stays). The release writes the new frame and crop and
// records them for undo (tools/TransformUndo.h), offered as the crop's (10214 / 10215).
//
//   ShortRect frame = graphic.bounds;
//   ShortPoint p = mouse;
//   ConstrainCropEdges(&frame, &p, kHandleRight, &wholeImage, minimum);
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/LayoutEvent.h"
#include "store/Segment.h"

#include <cstdint>

// Moves handle `ref`'s edges of *rect to *point, no closer than `minimum` (width, height) to
// the opposite edge and not beyond `bounds` (the page rectangle of the whole image, may be
// null); *point takes the corrected place.
void ConstrainCropEdges(ShortRect* rect, ShortPoint* point, std::int16_t ref,
                        const ShortRect* bounds, ShortPoint minimum);

// The smallest frame a crop handle leaves: per axis 8 handle margins, or 10 image units at the
// graphic's scale when that is larger.
[[nodiscard]] ShortPoint MinimumCropSize(const SEGMENT& graphic);

// The page rectangle the whole image of an untransformed graphic covers through its crop.
// kErrRefused for a graphic whose crop has no extent.
[[nodiscard]] lc::ErrCode WholeImageRect(const SEGMENT& graphic, ShortRect* out);

// The graphic's image slid by (dx, dy) page units behind its frame: the new crop and its
// fractions on the copy, the image never uncovering the frame (the pan stops at its edges).
// kErrRefused for a graphic whose frame or crop has no extent.
[[nodiscard]] lc::ErrCode PanCrop(SEGMENT* graphic, std::int32_t dx, std::int32_t dy);

// Writes the pan of element `index` of `list` by (dx, dy) with its undo (10214). 0 or the codes of
// PanCrop and the store.
[[nodiscard]] lc::ErrCode PanCropOf(HSTORELIST list, std::int32_t index, std::int32_t dx,
                                    std::int32_t dy, std::int16_t toolState);

// The drag of the cropping tool on a graphic (a handle, or the body to pan).
void TrackSegDrag(std::int16_t* state, LayoutEvent* event);
