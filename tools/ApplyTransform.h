// Writing a new geometry into the selection, as the control palette, the plug-in commands and
// the layout adjustment give it: one object's new record and transform, or one change of the
// whole selection from an old transform to a new one (a move, a turn, a mirror of all of it).
//
//   SEGMENT next = stored;  SEGXFORM nx = x;
//   ... next.bounds = ...;  nx.rotation = ...;
//   SetSegmentsTransform(next, nx, false, x, toolState);   // only the object next names
#pragma once

#include "foundation/ItemTransform.h"
#include "platform/base/ErrCode.h"
#include "store/Segment.h"

#include <cstdint>

// Single form (wholeSelection false): the selected, unlocked object of the current page whose
// key is newRecord's takes newRecord and newXform (tools/TransformUndo.h's WriteSegGeometry),
// recorded as the transform undo; every other object stays as it is. kErrRefused when no
// selected object has that key.
// Whole form: every selected, unlocked object is mapped by the inverse of oldXform's matrix,
// then newXform's; every new geometry is worked out before any is written, so a change one
// object cannot take (kXformOutOfRange) changes none. The whole form is not offered for undo
// (the undo record keeps one transform, not the pair).
// Then the text wrap and the group bounds follow. Store errors pass up.
[[nodiscard]] lc::ErrCode SetSegmentsTransform(const SEGMENT& newRecord, const SEGXFORM& newXform,
                                               bool wholeSelection, const SEGXFORM& oldXform,
                                               std::int16_t toolState);

// Takes the rotation, skew and reflection away from every selected, unlocked object of the
// current page that has a stored transform: each keeps its untransformed width and height
// about the same centre, slid inside the pasteboard less the handle margins when it would pass
// it (text blocks: less the tab margins). A change of exactly one object is the one-level undo
// (string 10259); a change of several is not offered for undo. Every new geometry is worked
// out before any is written. A selected group that keeps a transform of its own has it folded
// into its members first (RemoveGroupTransforms), behind a selection checkpoint which is then
// the undo (string 10259, no redo); a failure returns to the checkpoint. Store errors pass up.
[[nodiscard]] lc::ErrCode ApplyElementTransform(std::int16_t toolState);

// Slides the rectangle (32-bit edges) of width w and height h inside `limits`: a left edge
// before the limit moves to it, then the top, the right and the bottom likewise.
void KeepRectInLimits(LongRect* rect, const ShortRect& limits, std::int32_t w, std::int32_t h);
