// Placed pictures in PostScript: the picture a placed raster image keeps in the publication
// (its stored copy: a 16-bit metafile of one StretchDIB record of a 24-bit DIB, as the place
// command stores it) written as a Level 2 RGB image dictionary in ASCIIHex over the object's
// bounds, clipped to the part of it that prints, between "cjc^65" and "dsd^65".
//
//   if (IsStoredPicturePS(seg)) err = WriteStoredPicturePS(seg, visible);
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "store/Segment.h"

#include <cstdint>
#include <span>
#include <vector>

// The picture of a stored copy: width x height RGB pixels, rows from the top.
struct PSPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgb;
};

// The picture of a stored copy's bytes. kErrRefused, *out untouched, for a metafile that
// holds no StretchDIB record of an uncompressed 24-bit DIB inside its bytes (a damaged or
// cut copy, a record or a bitmap running past the end, a side of 0 or above 32767).
[[nodiscard]] lc::ErrCode ReadStoredPicture(std::span<const std::uint8_t> bytes, PSPicture* out);

// Whether the object is a placed picture with a stored copy of that kind.
[[nodiscard]] bool IsStoredPicturePS(const SEGMENT& seg);

// The object's picture over its bounds (page units), clipped to `visible`. ReadStoredPicture's
// code for a damaged copy (nothing written); the store's or the channel's code.
[[nodiscard]] lc::ErrCode WriteStoredPicturePS(const SEGMENT& seg, const ShortRect& visible);
