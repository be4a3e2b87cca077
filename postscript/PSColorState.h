// The colours of the PostScript page as the writers last set them: the text colour, the
// stroke slot and the fill slot of the shape procset, each with its overprint. A colour line
// or an overprint line is written only when the slot's value changes; the state is forgotten
// at the start of every page and whenever a save level is restored (the procset's slots come
// back as they were at the save). Black overprints on its own where the publication's trap
// settings ask for it (DEFAULTSREC inkOptions bits 2 text, 3 strokes, 4 fills, at or above
// the black limit).
//
//   ResetPSColorState();                                   // a new page
//   err = SetFillColorPS(seg.attr4, seg.attr224, false, 1000);
//   err = SetStrokeColorPS(0, 0, false, false);            // no stroke
#pragma once

#include "platform/base/ErrCode.h"
#include "store/services/ColorServices.h"

#include <cstdint>

// The trap settings' flags that ask for black to overprint.
inline constexpr std::uint16_t kAutoOverprintText = 0x0004;
inline constexpr std::uint16_t kAutoOverprintStrokes = 0x0008;
inline constexpr std::uint16_t kAutoOverprintFills = 0x0010;

// Forgets every slot: the next colour of each is written.
void ResetPSColorState();

// The text colour `color` at `percent` (0-100) for text of `size` (page units); written
// again with `force`. The colour service's or the channel's code; the slot keeps its old
// value on an error, so that the next call writes the colour.
[[nodiscard]] lc::ErrCode SetTextColorPS(std::uint16_t color, std::int16_t percent,
                                         std::int32_t size, bool force);
// Whether the text colour last set overprints and has no ink on the page's plate: its text
// paints nothing there (the plate's grey would knock it out of what lies under it).
[[nodiscard]] bool IsPSTextInkless();
// The stroke slot: `color` at `percent`, overprinting when the colour does, when `overprint`
// is set or when it is black enough; no stroke when `present` is false or the colour is 0.
[[nodiscard]] lc::ErrCode SetStrokeColorPS(std::uint16_t color, std::int16_t percent,
                                           bool overprint, bool present);
// The fill slot: `color` at `percent` times `shade` thousandths.
[[nodiscard]] lc::ErrCode SetFillColorPS(std::uint16_t color, std::int16_t percent,
                                         bool overprint, std::int16_t shade);
// No fill.
[[nodiscard]] lc::ErrCode ClearFillColorPS();

// Whether `color` at `percent` is black as automatic overprinting counts it: no cyan,
// magenta or yellow, and black (with the colour's tint) at or above the black limit of the
// current publication's trap settings.
[[nodiscard]] bool IsAutoOverprintBlack(const OutputColor& color, std::int16_t percent);
// Whether text of `size` (page units) in `color` overprints on its own: the text flag, black
// enough, and smaller than the text size limit.
[[nodiscard]] bool IsAutoOverprintText(const OutputColor& color, std::int16_t percent,
                                       std::int32_t size);
