// Placed pictures and EPS graphics in PostScript. The picture a placed raster image keeps in the publication
// (its stored copy: a 16-bit metafile of one StretchDIB record of a 24-bit DIB, as the place
// command stores it) written over the object's bounds, clipped to the part of it that prints,
// between "cjc^65" and "dsd^65": for a Level 2 printer as an RGB image dictionary in ASCII85,
// for a Level 1 printer as colorimage reading hexadecimal rows.
//
// A placed EPS graphic (kind 11 with its kept EPS data, exchange/filters/EpsImport.h) copies
// the PostScript section of its file between %%BeginDocument and %%EndDocument inside a save
// level, its bounding box mapped onto the object's bounds and clipped to `visible`.
//
//   if (IsStoredPicturePS(seg)) err = WriteStoredPicturePS(seg, visible);
//   if (IsPlacedEpsPS(seg)) err = WritePlacedEpsPS(seg, visible);
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "store/Segment.h"
#include "store/services/ColorServices.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// A picture to print: width x height pixels of `planes` 8-bit samples (1 grey, 3 RGB,
// 4 CMYK ink), rows from the top. A stored copy's is RGB.
struct PSPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 3;
    std::vector<std::uint8_t> samples;
};

// The picture of a stored copy's bytes. kErrRefused, *out untouched, for a metafile that
// holds no StretchDIB record of an uncompressed 24-bit DIB inside its bytes (a damaged or
// cut copy, a record or a bitmap running past the end, a side of 0 or above 32767).
[[nodiscard]] lc::ErrCode ReadStoredPicture(std::span<const std::uint8_t> bytes, PSPicture* out);

// The language level of the printer the job's pictures are written for (the job sets it from
// the printer's capabilities; 2 until then).
void SetPSImageLevel(int level);

// Whether the object is a placed picture with a stored copy of that kind.
[[nodiscard]] bool IsStoredPicturePS(const SEGMENT& seg);

// The object's picture over its bounds (page units), clipped to `visible`: a cropped picture
// (its crop, graphic.rect32, a part of its whole extent, graphic.rect40) the part its crop
// shows at the size the whole has, a turned one through its transform. A stored copy that is
// gone, damaged or cut short prints the pixels of the file the picture's link names (PNG,
// TIFF or JPEG) instead; when that does not read either, ReadStoredPicture's or the store's
// code (nothing written). The channel's code.
[[nodiscard]] lc::ErrCode WriteStoredPicturePS(const SEGMENT& seg, const ShortRect& visible);

// Whether the object is a placed picture with a link (its stored copy of another kind or
// none).
[[nodiscard]] bool IsLinkedPicturePS(const SEGMENT& seg);
// The linked file's pixels over the object's place as WriteStoredPicturePS prints them;
// kErrRefused, nothing written, when the link names no file that reads.
[[nodiscard]] lc::ErrCode WriteLinkedPicturePS(const SEGMENT& seg, const ShortRect& visible);

// An embedded or linked object (kind 2) printed from the picture it keeps of itself
// (ExchangeServices::readObjectPicture) over its place as WriteStoredPicturePS prints;
// kErrRefused, nothing written, when it keeps none that reads.
[[nodiscard]] lc::ErrCode WriteEmbeddedObjectPS(const SEGMENT& seg, const ShortRect& visible);

// What printing an EPS graphic reads of its kept EPS data (the 256-byte head).
struct PSEpsData {
    double box[4] = {};                // x1, y1, x2, y2 in points
    std::uint64_t offset = 0;          // the PostScript section in the file
    std::uint64_t length = 0;
    std::string path;
};
// The head of kept EPS data. kErrRefused, *out untouched, for a head that is short, of
// another layout, with an empty bounding box or without a path.
[[nodiscard]] lc::ErrCode ReadEpsDataHead(std::span<const std::uint8_t> bytes, PSEpsData* out);

// The kept EPS data of a placed EPS graphic: ReadEpsDataHead's code, or the store's.
[[nodiscard]] lc::ErrCode ReadPlacedEpsPS(const SEGMENT& seg, PSEpsData* out);

// The custom colours an EPS graphic's file names in its header comments
// (%%DocumentCustomColors and its continuations, %%CMYKCustomColor, %%RGBCustomColor), each
// once, from the file the graphic prints from; none when its head does not read.
// ReadPlacedEpsPS's code.
[[nodiscard]] lc::ErrCode GetEpsCustomColorsPS(const SEGMENT& seg, std::vector<std::string>* names);

// Each publication spot colour (PSPlates' FindSpotColorPS) of a name the EPS graphic's file
// gives, with its index; a name the publication has no colour of has no plate to print on, and
// a head that does not read names none. The first code of the colour service or the visit.
using EpsSpotColorVisit = std::function<lc::ErrCode(std::uint16_t index, const OutputColor&)>;
[[nodiscard]] lc::ErrCode ForEachEpsSpotColorPS(const SEGMENT& seg, const EpsSpotColorVisit& visit);

// Whether the object is a placed EPS graphic with kept EPS data.
[[nodiscard]] bool IsPlacedEpsPS(const SEGMENT& seg);

// The EPS graphic's file over its bounds, clipped to `visible`: the file its link names when
// that holds the kept PostScript section, else the file it was placed from; when neither
// does, the screen preview it keeps, as a picture. ReadEpsDataHead's code; kErrRefused when
// no file and no preview reads (the start is written, within the save level); the store's or
// the channel's code.
[[nodiscard]] lc::ErrCode WritePlacedEpsPS(const SEGMENT& seg, const ShortRect& visible);
