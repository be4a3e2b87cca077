// The upkeep of frames and their content that the tools, the control palette and composition
// call when objects move, change size or are selected: a frame moved or resized with its
// content, the content fitted again after a change, the depth of a frame's text, the content
// following its counterpart, the selection and page tests a content mirrors, and the frame
// shape's height and offsets that composition reads.
//
//   SEGMENT* frame = ...;                                     // locked in the page list
//   if (lc::ErrCode err = MoveFrameWithContent(&frame, ShortPoint(240, 0), &ctx, false);
//       err != lc::kNoErr)
//       return err;
//
// Records passed in are the caller's, locked in their lists (the caller marks the frame's
// block changed); the contents and counterparts these functions reach they lock through
// handles of their own, mark and release. Redraws, the pasteboard limits and the shaping of
// polygons go through the tools table of store/Services.h; an operation that needs a table
// not registered answers kErrServiceMissing before it changes anything.
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstdint>

struct PUBCONTEXT;
struct SEGMENT;

// Moves an object by `delta`: its bounds, a line's end points, a polygon's points when it has
// no transform, a transformed object's reference point. A frame's content moves along, pinned
// to the pasteboard (ToolsServices::limitMoveToPasteboard), takes the frame's page and
// pasteboard tests and is realigned; a text content is written to its counterpart (with
// `reassign` its page is reassigned first). *frame is the frame locked again in ctx's page list
// when that list changed. ctx null: the current publication. kErrRefused for a null frame.
[[nodiscard]] lc::ErrCode MoveFrameWithContent(SEGMENT** frame, ShortPoint delta, PUBCONTEXT* ctx,
                                               bool reassign);

// Sets an object's base rectangle: the bounds of an object without a transform; the base
// rectangle of a transformed one, whose bounds then follow from its transform; a polygon's
// through the tools (ToolsServices::resizePolygonBase), which scale its points with it.
// kErrRefused for a null argument; kErrServiceMissing, nothing changed, for a polygon without
// the tools; the store's code of the transform list.
[[nodiscard]] lc::ErrCode ResizeSegBase(SEGMENT* seg, const ShortRect* rect);

// After a frame changed its size or transform: a threaded frame is limited in size first
// (ClampSegSize); a text content takes the frame's transform and base bounds
// (GetSegBaseBoundsInto) and is reshaped (ReshapeTextContent); another content has the
// frame's fitting applied again (fitting 1 once, after which the frame's fitting becomes 0;
// fitting 2 every time); the content takes the frame's page and pasteboard tests and is
// realigned and refitted (AlignFrameContent, RefitFrameContent). Nothing for an empty frame.
// kErrRefused for a null frame or one that is not a frame.
[[nodiscard]] lc::ErrCode FitFrameAfterChange(SEGMENT** frame, PUBCONTEXT* ctx);

// The depth of a frame's text grew or shrank by `delta`: the text block's base bottom moves by
// delta (through its transform when it has one), unless the block would then leave the
// frame's interior, in which case the frame is only redrawn. `list` holds the content. The
// frame is redrawn either way. kErrRefused for a frame without a text content in `list`;
// kErrServiceMissing, nothing changed, without the tools.
[[nodiscard]] lc::ErrCode AdjustTextFrameDepth(const SEGMENT* frame, std::int16_t delta,
                                               HSTORELIST list);

// A frame's text content takes its bounds and depth from its counterpart, the bottom at its
// top plus the depth for horizontal text; a content with an implicit transform also takes the
// counterpart's vertical-text bit. Nothing for a frame without a text content or without a
// counterpart. ctx null: the current publication.
[[nodiscard]] lc::ErrCode SyncContentFromCounterpart(const SEGMENT* frame, PUBCONTEXT* ctx);

// A frame was selected (MarkFrameContentSel) or deselected (UnmarkFrameContent): its content
// in `list` sets or clears frame-flag bit 5 and loses its own selection bits (0x0400, 0x0800);
// a text content is written to its counterpart in the current page list. Nothing for an empty
// frame; kNoErr for a null frame.
[[nodiscard]] lc::ErrCode MarkFrameContentSel(const SEGMENT* frame, HSTORELIST list);
[[nodiscard]] lc::ErrCode UnmarkFrameContent(const SEGMENT* frame, HSTORELIST list);

// Every frame of the object list `pageListId` of `store` (the current publication's) copies its
// left-page test into frame-flag bit 9 of its content and of the content's counterpart.
[[nodiscard]] lc::ErrCode SyncContentPageFlags(HSTORE store, std::int16_t pageListId);
// Every frame of the open object list `list` copies its on-pasteboard test into frame-flag bit
// 8 of its content and of the content's counterpart.
[[nodiscard]] lc::ErrCode SyncContentPasteboardFlags(HSTORELIST list);

// The height of the bounds of a text block's frame-shape outline (through the block's
// transform when it has one), grown by the extent of a stroke of `weight`
// ((weight + 32) >> 6): what composition may fill in a shaped frame. kErrRefused for a null
// argument or a block without a frame-shape list; the store's code of the list.
[[nodiscard]] lc::ErrCode FrameShapeHeight(HSTORE store, const SEGMENT* text, std::uint32_t weight,
                                           std::int16_t* height);

// Maps a content offset as a vector through the rotation, skew and flip of seg's transform (the
// current publication's); without a transform it stays. kErrRefused for a null argument; the
// store's code when the transform cannot be read (*offset unchanged).
[[nodiscard]] lc::ErrCode MapOffsetThroughXform(const SEGMENT* seg, ShortPoint* offset);
