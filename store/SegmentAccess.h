// The accessors of page objects that reach beyond one record: the content of a frame (its
// kind, its direction of text), the base bounds and transform a frame's content takes from
// its frame, the content offset read through a transform, the size limit of objects, and
// switching a frame's text between horizontal and vertical.
//
//   PUBCONTEXT ctx{};
//   GetPubContext(&ctx);
//   if (GetFrameContentKind(frame, &ctx) == kSegKindText && !IsFrameTextVertical(frame, &ctx))
//       if (lc::ErrCode err = SetFrameTextVertical(frame, true); err != lc::kNoErr)
//           return err;
//
// The caller owns the SEGMENT records it passes (locked in their lists) and marks their blocks
// changed; records these functions lock themselves (frame contents) they mark and release.
// Redrawing and the tools' object transformation go through the tools table of
// store/Services.h, the clipboard's frame-content list through the edit table; an operation
// that needs a table not registered answers kErrServiceMissing before it changes anything.
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "store/Segment.h"

#include <cstdint>

struct PUBCONTEXT;

// The largest base width and height of an object, in page units.
inline constexpr std::int32_t kMaxSegExtent = 30240;
// The turn a frame takes for vertical text (thousandths of a degree); back is the negation.
inline constexpr std::int32_t kVerticalFrameTurn = 270000;

// The kind byte of a frame's content; 0 when frame is null, no frame, empty, or its content
// cannot be found. The content is looked up in ctx's frame-content list (the current
// publication's when ctx is null), or in the clipboard's for a frame the internal clipboard
// holds (0 too while the edit table that names that list is not registered). Locks and
// releases an element of that list: a pointer the caller held into the same list handle is no
// longer valid afterwards.
std::uint8_t GetFrameContentKind(const SEGMENT* frame, const PUBCONTEXT* ctx);
// Whether the content of `frame` has vertical text (bit 0x0008 of its second flag word); false
// wherever GetFrameContentKind answers 0. Locks and releases as GetFrameContentKind.
bool IsFrameTextVertical(const SEGMENT* frame, const PUBCONTEXT* ctx);

// Gives `target` seg's base bounds: when seg has a stored transform, target's transform
// becomes a copy of it (written over target's own transform, or created when target has none),
// then target's bounds become seg's bounds. The current publication's transform list is used.
// kErrRefused for a null argument; a store code leaves target's bounds as they were (a failed
// creation leaves target's transform reference -1).
[[nodiscard]] lc::ErrCode GetSegBaseBoundsInto(const SEGMENT* seg, SEGMENT* target);

// The content offset of a frame shape (kinds 4, 5 at byte 190, kind 12 at 210) in *out. With
// `mapped` set and a `target` (the content) that has a transform, the offset is mapped as a
// vector through the rotation, skew and flip of target's transform (the current publication's
// transform list). kErrRefused, *out untouched, for a null seg or out or another kind; a store
// code, *out untouched, when target's transform cannot be read.
[[nodiscard]] lc::ErrCode GetFrameContentOffset(const SEGMENT* seg, const SEGMENT* target,
                                                ShortPoint* out, bool mapped);

// Limits the base width and height of seg to kMaxSegExtent, keeping the base rectangle's left
// and top: the bounds of an object without a transform, the base rectangle of a transformed
// one (its bounds are recomputed from the transform), and a polygon through the tools'
// resizePolygonBase (its points move with it). An object within the limit is not touched. A
// changed object is redrawn before and after (tools table: kErrServiceMissing, nothing
// changed, without it); with `refit` a frame with content gets its refit bit and its content
// refitted (RefitFrameContent). ctx null: the current publication. kErrRefused for a null
// seg; the store's code of the transform list.
[[nodiscard]] lc::ErrCode ClampSegSize(SEGMENT* seg, bool refit, PUBCONTEXT* ctx);

// Sets (vertical true) or clears the vertical-text bit 0x0008 of a text block's second flag
// word and sets its recompose bit 0x8000, on the block and on its counterpart
// (SetCounterpartTextVertical, whose code is answered). Null: nothing, kNoErr.
[[nodiscard]] lc::ErrCode SetContentTextVertical(SEGMENT* content, bool vertical);
// Switches the text of a frame of the current publication to vertical (true) or horizontal:
// turns the frame (TurnFrameForVertical, by kVerticalFrameTurn or its negation), sets the
// content's direction (SetContentTextVertical), sets frame flag bit 14 to match and the refit
// bit, realigns and refits the content (AlignFrameContent, RefitFrameContent) and redraws the
// frame. A content already in the requested direction changes nothing: turning twice would
// leave the frame upside down. kErrRefused, nothing changed, for a null frame, no frame, an
// empty frame or a content that is not a text block; kErrServiceMissing, nothing changed,
// without the tools table (or the edit table, for a frame on the clipboard); the turn's code
// stops the change before anything else is written; the store's code of marking the content
// list.
[[nodiscard]] lc::ErrCode SetFrameTextVertical(SEGMENT* frame, bool vertical);
