// The built-in raster image handler of the place command: a PNG, TIFF or JPEG file read
// through platform/image becomes a placed graphic (kind 10) whose stored screen copy is a
// 16-bit metafile holding one stretched DIB of the picture, put down at the top left of the
// first column of the current spread.
//
//   // registered with the filter manager (FilterSetup.cpp):
//   {kKindImage, kFmImport, kImageImportHandlerId, &LCImageImportDH}
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/filtermgr/FilterManager.h"
#include "platform/image/ImageFile.h"
#include "platform/store/Store.h"

#include <cstdint>
#include <vector>

// A picture the display cannot hold: no pixels, a side of 0, or inconsistent planes.
inline constexpr lc::ErrCode kErrImageNotPlaceable = 28992;

// The longest side, in pixels, of the screen copy kept in the publication.
inline constexpr std::int32_t kScreenCopyMaxSide = 1024;
// Twips per pixel of a picture whose file names no resolution (72 per inch).
inline constexpr std::int32_t kDefaultTwipsPerPixel = 20;

// The screen copy of `image` reduced (by averaging boxes of pixels) so that neither side
// exceeds `maxSide`; Grey, Rgb and Cmyk come back Rgb. kErrImageNotPlaceable for an empty or
// inconsistent image (*out untouched).
[[nodiscard]] lc::ErrCode MakeScreenCopy(const lc::image::Image& image, std::int32_t maxSide,
                                         lc::image::Image* out);

// A 16-bit metafile (no placeable header) that draws the Rgb `image` stretched over
// (0, 0)-(width, height) in its own units: one StretchDIB record of a bottom-up 24-bit DIB.
// kErrImageNotPlaceable for an image that is not Rgb, empty, or above 32767 pixels a side, or
// extents outside 1..32767.
[[nodiscard]] lc::ErrCode MakeImageMetafile(const lc::image::Image& image, std::int16_t width,
                                            std::int16_t height, std::vector<std::uint8_t>* out);

// The page extent of a picture of w x h pixels at the default resolution, scaled down
// (keeping its proportions) so that neither side passes `limit` twips; at least 1 a side.
void PlacedExtent(std::int32_t w, std::int32_t h, std::int32_t limit, std::int16_t* width,
                  std::int16_t* height);

// A new byte list (record type 14) of `store` holding `bytes`, its id in *id (-1 on failure,
// when nothing is left in the store).
[[nodiscard]] lc::ErrCode StoreScreenCopy(HSTORE store, const std::vector<std::uint8_t>& bytes,
                                          std::int16_t* id);

// The data handler: `client` is the place's PLACEINFO. Only a new item is placed (other modes
// answer kErrPlaceModeNotBuilt). The codes of platform/image for a file it refuses (nothing
// is left in the publication), kErrImageNotPlaceable, the store's codes.
lc::ErrCode LCImageImportDH(lc::filtermgr::HTRANSFER transfer, const char* path,
                            std::uint32_t registration, void* client);
