// Masks: a box, ellipse or polygon whose shape clips other page objects (their mask key, SEGMENT
// bytes 226-229, names it). The commands that set and clear the keys of the selection, and
// the mask clip the page drawing sets up on the engine's port for each masked object.
//
// The clip is the mask's shape (widened by its stroke when it has one). When the engine finds
// the shape too complex for the clip area (kGErrClipTooComplex), the area is split into
// horizontal bands, doubling their number until the clip fits, and the object is drawn once
// per band:
//
//   MaskBandState bands;
//   if (ApplyMaskClip(mask, &bands, true) == lc::kNoErr) {
//       do {
//           ... draw the masked object ...
//       } while (AdvanceMaskBand(&bands, false) == 0);
//   }
//   ... an interrupted drawing ends the clip with AdvanceMaskBand(&bands, true) ...
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/gengine/GEngine.h"
#include "store/Segment.h"

#include <cstdint>

// The plug-in event sent after the masks of the selection changed (no data).
inline constexpr std::int32_t kMaskChangedEvent = 65;

// Makes the object with key `maskKey` (or, for key 0, the first selected box, ellipse or
// polygon that is not a frame) the mask of every other selected object (text blocks whose
// flag byte 2 has bits 6 and 7 count as selected), invalidating each; with `group` the
// selection is then grouped. Then plug-in event 65. kErrRefused without a current
// publication or a mask object; the store's code.
[[nodiscard]] lc::ErrCode MaskSelection(std::int32_t maskKey, bool group);
// Clears the mask key of the selected objects, and of every object masked by a selected
// object; with `group` the selection is then ungrouped. Then plug-in event 65.
[[nodiscard]] lc::ErrCode UnmaskSelection(bool group);

// The most bands a mask clip is split into.
inline constexpr std::int32_t kMaxMaskBands = 4096;
// The overlap of neighbouring bands, device pixels.
inline constexpr std::int32_t kMaskBandOverlap = 2;

// The state of one mask clip: its shape and pen on the port, and the bands.
struct MaskBandState {
    GShape* shape = nullptr;      // the mask's shape, engine coordinates of the mask
    GPenObject* widen = nullptr;  // the mask's stroke pen; null without a stroke
    GMatrix matrix{};             // the mask's own transform, when transformed
    bool transformed = false;
    bool saved = false;           // the port state is saved for the clip
    std::int32_t bandCount = 0;   // bands the area is split into (1: not split)
    std::int32_t band = 0;        // the band set up now, 0 .. bandCount - 1
    // The banded area, whole device pixels: the mask's device bounds within the DC's clip box.
    std::int32_t areaLeft = 0;
    std::int32_t areaTop = 0;
    std::int32_t areaRight = 0;
    std::int32_t areaBottom = 0;
};

// The height of each of `count` bands of an area `height` pixels high: the height divided
// into equal strips rounded up to whole pixels.
[[nodiscard]] std::int32_t MaskBandHeight(std::int32_t height, std::int32_t count);

// Sets up the clip of `mask` (a box, ellipse or polygon) on the port, for its first band. The
// port state is saved; the clip is the shape, widened by the mask's stroke (miter limit
// 1000), through the mask's transform. With `first` the clip starts as one band; otherwise
// with the band count state holds (the one the previous object of the same mask needed).
// When the engine answers kGErrClipTooComplex the band count doubles, up to kMaxMaskBands.
// On failure nothing is left on the port (its state restored) or in *state; the engine's code
// (kGErrClipTooComplex past 4096 bands), kErrRefused without a bound port, a null argument
// or a mask of another kind.
[[nodiscard]] lc::ErrCode ApplyMaskClip(const SEGMENT* mask, MaskBandState* state, bool first);

// After one drawing of the masked object: moves to the next band and sets it up (0), or, after
// the last band (or at once with `finish`), releases the shape and pen and restores the port
// state (1, done). The band count stays in *state for ApplyMaskClip (first false). 1 for a
// state holding no clip.
std::int16_t AdvanceMaskBand(MaskBandState* state, bool finish);
