// A placed illustration printed through its renderer: the plates it prints on announced as
// colour definitions ("... c1`65" lines ending in "d1`65"), its placement ("kHu$65"), its
// PostScript between %%BeginDocument and %%EndDocument, and "V1`65" after it. An illustration
// whose renderer cannot write it is never dropped: its placeholder prints instead.
//
//   if (IsRenderedGraphicPS(seg)) err = WritePlacedGraphicToPS(seg);
#pragma once

#include "postscript/GraphicRenderer.h"

#include "platform/base/ErrCode.h"
#include "store/Segment.h"
#include "store/services/ColorServices.h"

#include <cstdint>
#include <functional>

// The renderer's output function: the bytes into the job's channel; 11 when that fails.
int RendererOutputToPS(const char* data, std::uint32_t length, void* context);

// The placement line of a graphic whose box is `bounds` (left, top, right, bottom; points, y
// upwards) over the object's place: width, height, left, top; the box's origin; the scale onto
// the object's frame; the frame's corner; the object's turn, "kHu$65".
[[nodiscard]] lc::ErrCode PlaceGraphicMatrixPS(const std::int32_t bounds[4], const SEGMENT& seg);

// The plates of the graphic: the publication colours it names, then its process plates (black
// when nothing else was announced), "d1`65". The channel's code, kErrRefused when the renderer
// fails on its colours (the list is ended all the same).
[[nodiscard]] lc::ErrCode WriteRendererColorDefs(IGraphicRenderer* renderer);

// The graphic through its renderer; a placeholder, result 0, when it does not open ("EPS_FILTER_BUG")
// or cannot write.
[[nodiscard]] lc::ErrCode WritePlacedGraphicToPS(const SEGMENT& seg);

// The publication's spot colours a placed illustration names, for the plates of its sheet;
// nothing for one whose renderer does not open. The visitor's code.
using GraphicSpotVisit = std::function<lc::ErrCode(std::uint16_t index, const OutputColor& color)>;
[[nodiscard]] lc::ErrCode ForEachGraphicSpotColorPS(const SEGMENT& seg, const GraphicSpotVisit& visit);
