// Fitting and aligning the content of a frame on the records: where the content goes inside
// its frame, the frame sized to its content or the content scaled to its frame, a text block
// placed by the vertical alignment of a square-cornered box, the attribute words of placed
// content, and the small geometry tests of text frames.
//
// Positions are worked out in the frame's space: its base rectangle placed at its reference
// point, before its rotation, skew and flip (for a frame without a transform, the page and its
// bounds). A transformed frame's or content's base rectangle is read from the current
// publication's transform list; objects without transforms need no publication at all.
//
//   ShortPoint at;
//   if (ContentTargetPos(frame, content, nullptr, &at) == lc::kNoErr) {
//       ... MoveContentTo(frame, content, at) (FrameRefit.h) ...
//   }
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"

#include <cstdint>

struct FRAMEOPTS;
struct SEGMENT;

// The top-left point, in the frame's space, that the content's base rectangle takes inside
// the frame's placed base rectangle by the alignment options: horizontally 0 the frame's left,
// 1 centred (halves rounded toward zero), 2 the frame's right less the content's width, 3 the
// frame's left plus the frame's stored content offset; vertically the same with top and
// bottom. The stored offset counts only when the fitting is 0; with any other fitting
// alignment 3 takes the frame's left and top. The options come from *opts, its 255 fields
// (and all of them for a null opts) from the frame. kErrRefused, with *out unchanged, for a
// null argument, a frame that is not a frame or an alignment above 3; the store's code when a
// transform cannot be read.
[[nodiscard]] lc::ErrCode ContentTargetPos(const SEGMENT* frame, const SEGMENT* content,
                                           const FRAMEOPTS* opts, ShortPoint* out);

// Applies the frame's fitting option. 1: the frame's base rectangle keeps its left and top and
// takes the content's base width and height, unless both differ by at most 2 units
// (ResizeSegBase: a polygon through the tools, a transformed frame through its transform).
// 2: the content is scaled to the frame (ScaleContentToFrame with the frame's proportional
// option). 0: nothing. *resized (may be null) tells whether the frame's rectangle changed.
// kErrRefused, with nothing changed, for a null frame or content, a record that is not a
// frame or a fitting above 2; the codes of ResizeSegBase and ScaleContentToFrame pass up.
[[nodiscard]] lc::ErrCode FitContentToFrame(SEGMENT* frame, SEGMENT* content, bool* resized);

// The content's base rectangle takes the size of the frame's, keeping its left and top. With
// `proportional` a placed graphic or image keeps its proportions, taken from its present
// rectangle: width = frame width and height = width x height / width; when that is above the
// frame's height, height = frame height and the width follows. Other kinds, and a graphic
// with an empty side, take the frame's size. A transformed content is scaled through its
// transform (ResizeSegBase). kErrRefused, with nothing changed, for a null argument; the codes
// of ResizeSegBase pass up.
[[nodiscard]] lc::ErrCode ScaleContentToFrame(const SEGMENT* frame, SEGMENT* content,
                                              bool proportional);

// Places a text block in a square-cornered box frame by the frame's vertical alignment: the
// interior is the frame's placed base rectangle less the edge ((weight + 32) >> 6 for a stroke
// weight above 63, else 1) and the inset on each side; the block's top goes to the interior's
// top plus half its height less half the block's depth (1) or to the interior's bottom less
// the depth (2), its left to the interior's left; its size and depth stay. A block that turns
// with its frame is moved in the frame's space. Nothing for another frame shape or a vertical
// alignment of 0 or 3. kErrRefused, with nothing changed, for a null argument, a content that
// is not a text block or a frame that is not a frame; the store's code of a transform.
[[nodiscard]] lc::ErrCode AlignTextInFrame(SEGMENT* text, const SEGMENT* frame);
// The move on the page that AlignTextInFrame would make, without making it ({0, 0} where it
// does nothing); its refusals.
[[nodiscard]] lc::ErrCode GetTextAlignMove(const SEGMENT* text, const SEGMENT* frame,
                                           ShortPoint* move);

// A graphic or image of any kind that scales by its natural proportions (kinds 2, 6, 8, 9, 10,
// 11, 15).
bool IsGraphicOrImage(const SEGMENT* seg);

// Gives a placed graphic (IsPlacedGraphicSeg) 0 in its attribute word at byte 4 and 61166 in
// the word at byte 224, any other object 3 and 100. True when it is a placed graphic; false,
// with nothing written, for a null record.
bool SetPlacedAttrWords(SEGMENT* seg);

// Whether a frame is too small to hold text: a square-cornered box whose width is below its
// left plus right inset or whose height is below its top plus bottom inset; another shape
// narrower or lower than twice its top inset. Measured on the bounds (the base rectangle of a
// transformed frame when it can be read). False for a null record or one that is not a frame.
bool TextFrameTooSmall(const SEGMENT* frame);

// The bounding box {min x, min y, max x, max y} of `count` points. kErrRefused, *out
// unchanged, for a null argument or a count below 1.
[[nodiscard]] lc::ErrCode PointArrayBounds(const ShortPoint* points, std::int32_t count,
                                           ShortRect* out);
