// Frames named by reference, for the frame interface of the plug-ins and the frame commands of
// scripts: a new frame drawn as the drawing commands draw, text started and typed into an
// empty frame, the content of a frame named, placed, deleted and taken out, and the content's
// offset and fit. A reference names its object by key among the objects of the current page;
// a null reference, where allowed, means the selection.
//
//   SEGREF frame{};
//   const std::int32_t rect[4] = {0, 0, 4320, 2880};      // from the zero point
//   if (CreateFrameByRect(rect, kFrameShapeBox, &frame) == lc::kNoErr)
//       lc::IgnoreCode(TypeTextInFrameRef(&frame, "Hello"), "shown with alert 8101");
#pragma once

#include "platform/base/ErrCode.h"
#include "store/Segment.h"

#include <cstdint>

// Typing into a frame: no insertion point can be placed in it; it holds content already. (The
// other codes are those of the frame interface, plugins/interfaces/FrameInterface.h.)
inline constexpr lc::ErrCode kErrNoTextInsertion = 7270;
inline constexpr lc::ErrCode kErrFrameNotEmpty = 7274;

// The shapes a new frame takes: a box, an ellipse, a polygon drawn as a frame, a polygon drawn
// as a plain shape (no frame flag, as the polygon tool draws it).
inline constexpr std::int16_t kFrameShapeBox = 1;
inline constexpr std::int16_t kFrameShapeEllipse = 2;
inline constexpr std::int16_t kFrameShapePolygonFrame = 3;
inline constexpr std::int16_t kFrameShapePolygon = 4;

// A new empty frame of `shape` (kFrameShapePolygon: a plain polygon) over rect (left, top, right, bottom, twips from the ruler zero
// point), drawn, stored and selected as the drawing tools do (CreateDrawnObject); *out (may be
// null) names it. 7209 for another shape, a null rect or a corner off the pasteboard, nothing
// made; 7269 when it cannot be made or found again.
[[nodiscard]] lc::ErrCode CreateFrameByRect(const std::int32_t rect[4], std::int16_t shape,
                                            SEGREF* out);

// Text editing started at the centre of the empty frame *ref: the selection ends, the tool
// state becomes 4 with the text tool's button, and the first text typed makes a story whose
// block goes into the frame. 7209 for a null reference or no frame, 7272 when no object of the
// page has the key, 7274 for a frame with content, 7270 when its layer takes no text.
[[nodiscard]] lc::ErrCode StartTextInFrameRef(const SEGREF* ref);
// StartTextInFrameRef, then `text` typed there in one change (shown with alert 8101 and
// answered 7269 when typing fails). 7209 also for a null or empty text, nothing started.
[[nodiscard]] lc::ErrCode TypeTextInFrameRef(const SEGREF* ref, const char* text);

// *out names the content of the frame *frame in the frame-content list. 7209 for a null out,
// 7273 for an empty frame, 7261 when the content is not in the list.
[[nodiscard]] lc::ErrCode GetFrameContentRef(SEGREF* out, const SEGREF* frame);
// Both null: the selected object into the selected empty frame (AttachFrameContent, quiet),
// 7269 when nothing was placed; one null: 7209. Else *object goes into the empty frame *frame
// without alerts (7269 when the store refuses) and *object then names it as the content.
[[nodiscard]] lc::ErrCode PlaceInFrameRef(SEGREF* frame, SEGREF* object);
// Null: the contents of the selected frames deleted (7269 when there is none). Else the
// content record of the frame *ref removed; nothing for an empty frame.
[[nodiscard]] lc::ErrCode DeleteFrameContentRef(const SEGREF* ref);
// The selected frames' contents taken out (quiet); with a reference the pointer tool and the
// frame alone selected first. 7215 without a publication, 7269 when nothing came out.
[[nodiscard]] lc::ErrCode DetachFrameContentRef(const SEGREF* ref);
// The content placed at (x, y) from the frame's left and top: both alignments become 3 and
// the frame keeps the offset. 7261 for an empty frame, 7209 for an offset beyond 16 bits.
[[nodiscard]] lc::ErrCode SetContentOffsetRef(const SEGREF* ref, std::int32_t x, std::int32_t y);
// The content fitted once by `mode` (the fitting option's values: 0 none, 1 the frame to the
// content, 2 the content to the frame; the frame keeps its own option): a text content is
// reshaped to the frame whatever the mode. 7209 for another mode, 7261 for an empty frame.
[[nodiscard]] lc::ErrCode FitContentToFrameRef(const SEGREF* ref, std::int32_t mode);
// The frame and its content moved by (dx, dy) twips (a polygon's points too), redrawn before
// and after. 7209 when the moved frame would leave the pasteboard, nothing moved; 7269 when
// the store refuses.
[[nodiscard]] lc::ErrCode MoveFrameRef(const SEGREF* ref, std::int32_t dx, std::int32_t dy);
// The frame given rect (left, top, right, bottom, twips from the ruler zero point) as its base
// rectangle, its content fitted again as after a resize. 7209 for a null rect, a corner off the
// pasteboard or an empty rectangle, nothing changed; 7269 when the store refuses.
[[nodiscard]] lc::ErrCode SetFrameBoundsRef(const SEGREF* ref, const std::int32_t rect[4]);
