// The export writers: an image written as TIFF with the layout and compression a caller chooses,
// as JPEG with a quality, a resolution and APP13 segments, or as a GIF89a file of palette
// indices (LZW of our own). Each file is encoded in memory and published whole through
// lc::WriteFileDurably, so a failure at any step leaves an earlier file of that name as it was.
//
//   lc::image::TiffWriteOptions tiff;
//   tiff.compression = lc::image::kTiffLzw;
//   tiff.predictor = 2;
//   if (lc::ErrCode err = lc::image::WriteTiffExport(path, picture, tiff); err != lc::kNoErr) ...
#pragma once

#include "platform/image/ImageFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lc::image {

inline constexpr std::uint16_t kTiffNone = 1;
inline constexpr std::uint16_t kTiffLzw = 5;
inline constexpr std::uint16_t kTiffPackBits = 32773;

struct TiffWriteOptions {
    std::uint16_t compression = kTiffNone;  // TIFF tag 259: 1, 5 or 32773
    std::uint16_t predictor = 1;            // tag 317 with LZW: 2 = horizontal differencing
    std::uint16_t planar = 1;               // tag 284: 1 chunky, 2 one plane after another
    bool tiles = false;                     // tiles instead of strips
    std::uint32_t budget = 20480;           // bytes of one strip or tile
    double xResolution = 72, yResolution = 72;  // pixels per inch
    bool bilevel = false;                   // a Grey image of 0 and 255 only, written 1 bit
};

// `quality` is libjpeg's scale (1-100). Each entry of `app13` is one APP13 segment's data
// (at most 65533 bytes), written after the JFIF header in order.
struct JpegWriteOptions {
    int quality = 75;
    std::uint16_t xResolution = 72, yResolution = 72;  // pixels per inch (JFIF density)
    std::vector<std::vector<std::uint8_t>> app13;
};

// Palette indices, one byte a pixel, rows top first, and the palette's RGB triples (1-256
// entries; the file's colour table is padded to a power of two with black).
struct GifPicture {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint8_t> indices;
    std::vector<std::uint8_t> palette;
};

// The codes of ImageFile.h: kErrImageBadImage for an inconsistent image or option, and
// kErrImageWrite when the file cannot be created, written or renamed (LastImageError says why).
[[nodiscard]] ErrCode WriteTiffExport(const std::string& path, const Image& image,
                                      const TiffWriteOptions& options);
[[nodiscard]] ErrCode WriteJpegExport(const std::string& path, const Image& image,
                                      const JpegWriteOptions& options);
[[nodiscard]] ErrCode WriteGifExport(const std::string& path, const GifPicture& picture);

// The GIF89a stream itself (header, global colour table, one image, trailer): for tests and
// for callers that publish the bytes themselves.
[[nodiscard]] ErrCode EncodeGif(const GifPicture& picture, std::vector<std::uint8_t>* out);

}  // namespace lc::image
