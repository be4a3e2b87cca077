// Placed graphics on the page: the grey placeholders drawn where an object cannot be drawn,
// and the playback of a placed graphic's stored preview metafile into the drawing DC.
//
//   // a drawing procedure of the table (SegDrawProc):
//   if (DrawPlacedGraphic(seg, &area) != 0) {
//       lc::IgnoreCode(DrawFallbackPlaceholder(seg, &area), "the placeholder is best effort");
//   }
//
// Everything draws into CurrentDrawDC() in device coordinates from the view transform. A
// placed graphic (kinds 10 and 15) keeps in its kind part its visible part (byte 32, the crop
// the cropping tool sets) within its whole extent (byte 40, in the same units),
// the list id of its stored preview metafile (byte 48), that metafile's format (byte 50: 10 the
// 16-bit metafile, 15 the enhanced one, 6 the bitmap preview of a large one) and its link
// record id (byte 52, -1 none).
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "platform/image/ImageFile.h"
#include "platform/store/StoreDesc.h"
#include "store/Segment.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The two stored metafile formats the player plays, and the bitmap preview of a metafile too
// large to keep (data kind 6: a 16-bit metafile of one 24-bit bitmap over the whole extent).
inline constexpr std::uint8_t kPlacedFormatWmf = 10;
inline constexpr std::uint8_t kPlacedFormatEmf = 15;
inline constexpr std::uint8_t kPlacedFormatPreview = 6;
// The format a stored picture of data kind `dataKind` (byte 50) plays in: 10 for kinds 10 and
// 6, 15 for 15; 0 for any other.
[[nodiscard]] std::uint8_t PlayedFormat(std::uint8_t dataKind);

// The answer of a drawing procedure that could not draw the object: the pipeline then draws
// DrawFallbackPlaceholder in its place.
inline constexpr std::uint16_t kPlacedNotDrawn = 0xFFFF;

// ---- drawing procedures (SegDrawProc) ----

// The grey box: clipped to the object's device bounds, the bounds filled light grey under a
// black frame through R2_MASKPEN and the two diagonals of the whole extent (mapped onto the
// device bounds as the visible part fills them; of the bounds for an object that is not a placed
// graphic). The DC is left as it was. 0; 0xFFFF with no current DC.
std::uint16_t DrawPlaceholderBox(SEGMENT* seg, const ShortRect* area);

// The placeholder of an object that could not be drawn: the same brush, pen and raster
// operation; a transformed object draws the four device corners of its transformed base
// rectangle as a polygon, any other its device bounds as a rectangle. The previous pen, brush
// and raster operation are put back. 0; 0xFFFF when the transform cannot be read or there is
// no current DC.
std::uint16_t DrawFallbackPlaceholder(SEGMENT* seg, const ShortRect* area);

// Plays the object's stored preview metafile (format 10, 15 or 6, byte 50; list at byte 48) into
// the current drawing DC. 0 drawn, also when the redraw check interrupted the playback (then
// PlacedRedrawAborted() is set and the rest is left to a later paint); 0xFFFF not drawn (no
// metafile, a damaged one, another format, no current DC): the caller draws the fallback
// placeholder. Linked files draw from the object's own preview: link records are not kept
// by this store.
std::uint16_t DrawPlacedGraphic(SEGMENT* seg, const ShortRect* area);

// ---- playback ----

// Reads the stored metafile bytes of list `listId` (record type 14, byte records) of `store`
// into *out. kErrRefused for a list id of -1 or 0, no store or a null out; kErrStoreTooLarge
// for a list above 64 MiB; store errors pass up (*out untouched on failure).
[[nodiscard]] lc::ErrCode ReadStoredMetafile(HSTORE store, std::int16_t listId,
                                             std::vector<std::uint8_t>* out);

// Loads the metafile of list `recordId` of `store`, saves the DC, sets it up for the object
// (SetupMetafileDC), plays it (format 10 or 15) with GRMFInterrupt as the interrupt callback
// when `screen` is set and none otherwise, restores the DC. The player's code: 0 played,
// 29770 interrupted, its kErrMetafile* code for refused data (platform/metafile/Metafile.h);
// 0xFFFF when there is nothing to play. A format-15 picture fills the whole extent.
std::uint16_t PlayPlacedMetafile(HSTORE store, HDC dc, const SEGMENT* seg,
                                 std::int16_t recordId, std::uint8_t format, bool screen = true);

// Plays metafile bytes already in memory as PlayPlacedMetafile does after loading them.
std::uint16_t PlayPlacedMetafileBytes(HDC dc, const SEGMENT* seg, const std::uint8_t* data,
                                      std::size_t size, std::uint8_t format, bool screen = true);

// The object's stored picture (the metafile of byte 48 in the format of byte 50: a placed
// metafile, or the preview of an EPS) rendered without its transform onto a white bitmap at
// actual size and *resolution pixels per inch (0 on entry: the screen's, answered there), the
// visible part filling it; rows top first. `depth` 1 gives a Grey image of black and white,
// 8 one of the device-independent bitmap's 256 greys, anything else Rgb. kErrRefused for no
// picture, another format, an empty object or one whose sides pass 32767 pixels; the player's
// code for refused data (*out untouched on failure).
[[nodiscard]] lc::ErrCode RenderPlacedPicture(HSTORE store, const SEGMENT& seg,
                                              std::int32_t* resolution, std::uint16_t depth,
                                              lc::image::Image* out);

// Sets `dc` up to play the object's metafile: MM_ANISOTROPIC; the clip intersected with the
// device bounds; the viewport the whole extent mapped onto the device bounds as the visible
// part fills them (origin added to the DC's current viewport origin); the window the whole
// extent; white brush, black pen, pen at (0, 0), black text on white, opaque background,
// R2_COPYPEN, BLACKONWHITE stretching, no extra character spacing, alternate fill, text
// alignment 0. `printerPostScriptEmbedded` leaves the clip alone (PostScript output of an
// embedded object).
void SetupMetafileDC(HDC dc, const SEGMENT* seg, bool printerPostScriptEmbedded = false);

// The metafile player's interrupt callback: for event code 13, when the redraw check answers
// 1, marks the redraw aborted and answers 29770 (stop); else 0.
std::int32_t GRMFInterrupt(std::int32_t event, std::int32_t data);

// The redraw check GRMFInterrupt asks (null: never interrupted).
using PlacedRedrawCheck = std::int16_t (*)();
void SetPlacedRedrawCheck(PlacedRedrawCheck check);
// Whether GRMFInterrupt stopped a playback since the last clearing.
[[nodiscard]] bool PlacedRedrawAborted();
void ClearPlacedRedrawAborted();

// Scales the extents of `source` from width x height onto the target extents c x d that *out
// holds on entry as its right and bottom (unsigned 16-bit): out = (0, 0, (c * (right - left)
// + width / 2) / width, (d * (bottom - top) + height / 2) / height). 0 (out untouched) when
// width or height is 0 or an argument is null; else 1.
std::int16_t FitRectAspect(const ShortRect* source, std::uint16_t width, std::uint16_t height,
                           ShortRect* out);
