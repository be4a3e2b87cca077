// Drawing frames and their content on the current drawing device -- the screen, a drag's
// off-screen bitmap or the print job -- through the view table of store/Services.h: a frame
// and its content clipped to the frame's interior, the diagonals of an empty frame, the edge
// of a frame without a visible stroke, its thread marks, and its content for PostScript.
//
//   SEGMENT* frame = ...;   // locked in the page list
//   if (lc::ErrCode err = DrawFrame(&frame, &updateRect); err != lc::kNoErr) return err;
//
// Nothing here changes a record for longer than one drawing call: DrawFrameEdge gives the
// frame a fixed stroke while it is drawn and restores the record's own values afterwards.
// Every function answers kErrServiceMissing, drawing nothing, while the view table is not
// registered, and kErrRefused for a record that is not a frame.
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"

#include <cstdint>

struct SEGMENT;

// Bit 0 of the state record's second byte (bit 8 of its first word): frame edges are shown.
inline constexpr std::uint16_t kShowFrameEdges = 0x0100;

// The fixed stroke of a drawn frame edge.
inline constexpr std::uint32_t kFrameEdgeWeight = 640;
inline constexpr std::uint16_t kFrameEdgeAttr40 = 3;
inline constexpr std::uint16_t kFrameEdgeAttr44 = 30;

// Draws a frame and, clipped to its interior (and to `clip` when given), its content. An
// empty frame is not drawn at all while the device prints; on screen it is drawn with its
// diagonals (DrawEmptyFrameCross). On screen, with the publication's frame edges shown, a
// frame without a visible stroke (weight 0 or attribute word 40 zero) gets its edge drawn
// (DrawFrameEdge).
[[nodiscard]] lc::ErrCode DrawFrame(SEGMENT** frame, const ShortRect* clip);
// The two diagonals of the frame's rectangle, turned with the frame.
[[nodiscard]] lc::ErrCode DrawEmptyFrameCross(const SEGMENT* frame);
// Draws the frame with the edge stroke (bytes 32, 33 and 38 zero, weight 640, word 40 = 3,
// word 44 = 30, word 4 = 0), then gives the record its own values back.
[[nodiscard]] lc::ErrCode DrawFrameEdge(SEGMENT* frame);
// The frame's thread marks: the second pattern when its text content's option byte 41 is 4 or
// both its links name frames, else `pattern`.
[[nodiscard]] lc::ErrCode DrawThreadMarks(SEGMENT** frame, std::int16_t pattern);
// Writes the frame's content for PostScript output, clipped to the frame's interior and to
// `bounds` when given, through the same drawing calls while the device prints. Nothing for an
// empty frame.
[[nodiscard]] lc::ErrCode WriteFrameContentPS(const SEGMENT* frame, const ShortRect* bounds);
// Draws the content of a frame dragged by `delta` into an off-screen bitmap of the frame's
// dragged rectangle, clipped to its dragged interior. Nothing for an empty frame.
[[nodiscard]] lc::ErrCode DrawFrameDragFeedback(const SEGMENT* frame, ShortPoint delta);
