// Fitting and aligning the content of a frame, on the records alone: where the content goes
// inside its frame, the frame sized to its content or the content scaled to its frame, a text
// block placed by the vertical alignment of a square-cornered box, and the attribute words of
// placed content.
//
// Only objects without a transform are handled here: their base rectangle is their bounds.
// A transformed frame or content is refused with kErrRefused and left unchanged (its base
// rectangle lives in the transforms list; that path is not built yet). Nothing here redraws,
// reads lists or moves the content: the callers do.
//
//   ShortPoint at;
//   if (ContentTargetPos(frame, content, nullptr, &at) == lc::kNoErr) {
//       ... move the content's top-left to `at` ...
//   }
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"

struct FRAMEOPTS;
struct SEGMENT;

// The top-left point that the content's rectangle takes inside the frame's rectangle by the
// alignment options: horizontally 0 the frame's left, 1 centred (halves rounded toward zero),
// 2 the frame's right less the content's width, 3 the frame's left plus the frame's stored
// content offset; vertically the same with top and bottom. The stored offset counts only when
// the fitting is 0; with any other fitting alignment 3 takes the frame's left and top. The
// options come from *opts, its 255 fields (and all of them for a null opts) from the frame.
// kErrRefused, with *out unchanged, for a null argument, a frame that is not a frame, an
// alignment above 3, or a transformed frame or content.
[[nodiscard]] lc::ErrCode ContentTargetPos(const SEGMENT* frame, const SEGMENT* content,
                                           const FRAMEOPTS* opts, ShortPoint* out);

// Applies the frame's fitting option. 1: the frame keeps its left and top and takes the
// content's width and height, unless both differ by at most 2 units. 2: the content is scaled
// to the frame (ScaleContentToFrame with the frame's proportional option). 0: nothing.
// *resized (may be null) tells whether the frame's rectangle changed. kErrRefused, with
// nothing changed, for a null frame or content, a record that is not a frame, a transformed
// frame or content, a polygon frame that would be resized (its point list must follow), or
// a fitting above 2; the refusals of ScaleContentToFrame pass through.
[[nodiscard]] lc::ErrCode FitContentToFrame(SEGMENT* frame, SEGMENT* content, bool* resized);

// The content takes the size of the frame's rectangle, keeping its left and top. With
// `proportional` a placed graphic or image keeps its proportions, taken from its present
// rectangle: width = frame width and height = width x height / width; when that is above the
// frame's height, height = frame height and the width follows. Other kinds, and a graphic
// with an empty side, take the frame's size. kErrRefused, with nothing changed, for a null
// argument, a transformed frame or content, or a polygon content (its point list must follow).
[[nodiscard]] lc::ErrCode ScaleContentToFrame(const SEGMENT* frame, SEGMENT* content,
                                              bool proportional);

// Places a text block in a square-cornered box frame by the frame's vertical alignment: the
// interior is the frame's rectangle less the edge ((weight + 32) >> 6 for a stroke weight
// above 63, else 1) and the inset on each side; the block's top goes to the interior's top
// plus half its height less half the block's depth (1) or to the interior's bottom less the
// depth (2), its left to the interior's left; its size and depth stay. Nothing for another
// frame shape or a vertical alignment of 0 or 3. kErrRefused, with nothing changed, for a
// null argument, a content that is not a text block, a frame that is not a frame, or a
// transformed frame or text block.
[[nodiscard]] lc::ErrCode AlignTextInFrame(SEGMENT* text, const SEGMENT* frame);

// A placed graphic or image (kinds 2, 6, 8, 9, 10, 11, 15).
bool IsPlacedGraphic(const SEGMENT* seg);

// Gives a placed graphic or image 0 in its attribute word at byte 4 and 61166 in the word at
// byte 224, any other object 3 and 100. True when it is a placed graphic or image; false, with
// nothing written, for a null record.
bool SetPlacedAttrWords(SEGMENT* seg);
