// Fitting a frame's content again after the frame or its options changed: moving a content to
// its place, and the text of shaped frames (the interior outline kept as the text block's
// frame-shape point list). The entry points the other folders call -- RefitFrameContent,
// AlignFrameContent, ReshapeTextContent, FitTextToFrameShape and TurnFrameForVertical -- are
// declared in FrameContent.h; this file is where they are built (FrameRefit.cpp).
//
// Every position is in the frame's space (FrameFitting.h); the outline of a shaped frame comes
// from the tools (ToolsServices::frameInteriorOutline) and is kept in the text block's space,
// which is the page for a text block without a transform.
//
//   SEGMENT* frame = ...;                        // locked in the page list
//   frame->frameFlags |= kFrameRefit;           // its insets changed
//   if (lc::ErrCode err = RefitFrameContent(&frame, nullptr, &ctx, 0); err != lc::kNoErr)
//       return err;                             // frame may have been locked again
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstdint>

struct SEGMENT;

// The alert of a text block whose transform cannot be mapped into its frame, and its reason.
inline constexpr std::int16_t kAlertTextNotMapped = 8546;
inline constexpr std::int16_t kAlertTextNotMappedReason = 5638;

// The most points an interior outline may have.
inline constexpr std::int32_t kMaxFrameShapePoints = 2048;

// Moves the content so that the (left, top) corner of its base rectangle lands on `point` of
// the frame's space: its bounds and, when it has one, its transform's reference point; the
// move is first limited to the pasteboard (ToolsServices::limitMoveToPasteboard). kErrRefused
// for a null argument; kErrServiceMissing, nothing moved, without the tools; the store's code
// of a transform.
[[nodiscard]] lc::ErrCode MoveContentTo(const SEGMENT* frame, SEGMENT* content, ShortPoint point);

// Stores `count` points as a new point list in `store` and makes it the text block's
// frame-shape list (bytes 44-45), deleting the list it had. kErrRefused, nothing changed, for
// a null argument, a count below 1, a text block that is not one or a frame that is not a
// frame; the store's code, the old list kept, when the new one cannot be written.
[[nodiscard]] lc::ErrCode StoreFrameShapeList(SEGMENT* text, const SEGMENT* frame, HSTORE store,
                                              const ShortPoint* points, std::int32_t count);

// Whether the text of a shaped frame needs the frame's interior outline: always for boxes and
// ellipses, and for a polygon whose outline is generated from its shape parameters (byte 56
// zero); a polygon whose own points make its outline (byte 56 nonzero) needs it unless its
// outline inset by 20 units keeps the outline's extent less 20 on every side, in which case
// its interior rectangle does. The outlines come from the tools; without them (or when they
// fail) the answer is true and the failure is recorded. False for what is not a frame.
bool ShapeNeedsOutline(const SEGMENT* frame);
