// A resize by handle carried out on a stored object: the handle transform (TransformSegment),
// the new geometry written back (WriteSegGeometry), the transform undo recorded and the text
// wrap of the page recomputed around the old and new places.
//
//   if (lc::ErrCode err = ResizeObjectByHandle(page, index, kHandleBottomRight, 200, 100,
//                                              toolState); err != lc::kNoErr) ... refused ...
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/Segment.h"
#include "tools/ToolTransform.h"
#include "tools/TransformUndo.h"

#include <cstdint>

// Moves handle `ref` of element `index` of the current page's object list `list` by (dx, dy)
// in the object's untransformed frame. A refusal of the transform (the codes of
// tools/ToolTransformCodes.h: an unknown handle, a result beyond the 16-bit range or the
// pasteboard, too small, too large) answers its code with the object, its lists, the undo and
// the text wrap as they were. Else the resize becomes the one-level undo of `toolState` and
// the re-wrap's code is answered. kErrRefused for a missing list or index; store codes pass
// up. `options` as TransformSegment takes them (a crop, the proportions, printer dots).
[[nodiscard]] lc::ErrCode ResizeObjectByHandle(HSTORELIST list, std::int32_t index,
                                               std::int16_t ref, std::int32_t dx,
                                               std::int32_t dy, std::int16_t toolState,
                                               const TransformOptions& options = {});

// The same for the selected in-line graphic `at` (FindSelectedInline), in its own frame (a
// line in its host's frame; a polygon's vertices scaled into a list of their own): the new
// geometry goes through its host story (WriteInlineSegGeometry) and becomes the undo.
[[nodiscard]] lc::ErrCode ResizeInlineByHandle(const SelectedInline& at, std::int16_t ref,
                                               std::int32_t dx, std::int32_t dy,
                                               std::int16_t toolState,
                                               const TransformOptions& options = {});

// The object at `pos` when it is an element of the current page's object list and no
// counterpart (what the handle and crop drags act on): a copy in *out, its index in *index.
// False for anything else (a frame's content, an in-line graphic, a master item, nothing).
[[nodiscard]] bool ReadPageObjectAt(const SEGPOS& pos, SEGMENT* out, std::int32_t* index);
