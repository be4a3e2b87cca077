// The raster side of an image export: the placed object's pixels (its stored copy) cropped,
// resampled by one of three band readers, converted to the target's colour model and written
// as TIFF, JPEG or GIF through platform/image, whole or not at all (a failure keeps an earlier
// file of the chosen name as it was).
//
//   lc::image::Image pixels;
//   ReadStoredCopyPixels(bytes.data(), bytes.size(), &pixels);
//   ExportRequest request;  request.source = &pixels;  request.path = "/tmp/out.jpg";
//   ExportResult result;
//   lc::ErrCode err = ExportRasterImage(request, options, &result);
#pragma once

#include "exchange/images/ImageExportOptions.h"
#include "platform/base/ErrCode.h"
#include "platform/image/ImageExportWrite.h"
#include "platform/image/ImageFile.h"

#include <cstdint>
#include <string>
#include <vector>

// Nothing suitable is selected to export.
inline constexpr lc::ErrCode kErrExportNothing = 5614;
// The chosen file is the export's source file.
inline constexpr lc::ErrCode kErrExportSameFile = 5617;
// A CMYK image with ink names cannot be written as JPEG / as GIF.
inline constexpr lc::ErrCode kErrJpegColourModel = 5626;
inline constexpr lc::ErrCode kErrGifColourModel = 5631;
// The format is not one this export writes (DCS).
inline constexpr lc::ErrCode kErrExportFormat = 5639;
// The stored copy is not the picture metafile the place command writes.
inline constexpr lc::ErrCode kErrStoredCopyUnreadable = 5640;
// The file could not be written (its folder refuses it, the disk is full); an earlier file of
// that name is kept.
inline constexpr lc::ErrCode kErrExportWrite = 5628;
// Cancelled or vetoed: told to nobody.
inline constexpr lc::ErrCode kErrExportCancelled = 29770;

// The pixels of a stored copy (a metafile holding one 24-bit StretchDIB record), Rgb, rows top
// first. kErrStoredCopyUnreadable for anything else; *out untouched then.
[[nodiscard]] lc::ErrCode ReadStoredCopyPixels(const std::uint8_t* bytes, std::size_t size,
                                               lc::image::Image* out);

// ---- Band readers ------------------------------------------------------------------------
enum class BandReader : std::uint8_t {
    Rect,       // the same size: the rectangle's rows copied
    Averaging,  // smaller in both directions: each output pixel the mean of the source area
    Sampling,   // larger in a direction: the nearest source pixel
};
[[nodiscard]] BandReader ChooseBandReader(std::uint32_t sourceWidth, std::uint32_t sourceHeight,
                                          std::uint32_t outWidth, std::uint32_t outHeight);
// The rectangle (left, top, width, height; inside the image) of `source` at outWidth x
// outHeight, band by band (about 8 KB of output rows a band) through the chosen reader.
[[nodiscard]] lc::ErrCode ResampleRect(const lc::image::Image& source, std::uint32_t left,
                                       std::uint32_t top, std::uint32_t width,
                                       std::uint32_t height, std::uint32_t outWidth,
                                       std::uint32_t outHeight, lc::image::Image* out);

// ---- Colour conversion -------------------------------------------------------------------
// True when every pixel of an Rgb image has equal components (an Rgb image of greys).
[[nodiscard]] bool HoldsOnlyGrey(const lc::image::Image& image);
// Grey from an Rgb image of greys; Rgb from Cmyk (ink values); others unchanged.
void ConvertToGrey(lc::image::Image* image);
void ConvertToRgb(lc::image::Image* image);

// ---- JPEG --------------------------------------------------------------------------------
// The quality factor of the JPEG option 1-4 (1.3, 0.76, 0.4, 0.15: quality index 2q - 2 of the
// table 1.3, 1.0, 0.76, 0.65, 0.4, 0.25, 0.15) and the libjpeg quality that scales libjpeg's
// base tables (those of its quality 50) by that factor: 50 / f above 1, 100 - 50 f up to 1,
// rounded. Quality 1 gives 1.3 and libjpeg 38, 3 gives 0.4 and 80, 4 gives 0.15 and 93.
[[nodiscard]] double JpegQualityFactor(std::uint16_t quality);
[[nodiscard]] int LibjpegQuality(double factor);

// An image resource block: signature, id, the empty name, big-endian size, data.
void AppendResourceBlock(std::vector<std::uint8_t>* buffer, const char signature[4],
                         std::uint16_t id, const std::uint8_t* data, std::uint32_t size);
// The resource blocks of a JPEG export with no blocks of its own: 1005 (the resolutions),
// 1030 (the quality index).
[[nodiscard]] std::vector<std::uint8_t> JpegResourceBlocks(double xResolution, double yResolution,
                                                           std::uint16_t qualityIndex);
// The APP13 segments of a resource buffer: pieces of at most 32,000 bytes, each after the
// 14 bytes "Lumenedit 3.0" and its zero (libjpeg adds the marker and the length, piece + 16).
[[nodiscard]] std::vector<std::vector<std::uint8_t>> SplitApp13(
    const std::vector<std::uint8_t>& resources);

// ---- GIF ---------------------------------------------------------------------------------
// Colours of the GIF colour option: 1 -> 4, 2 -> 8 ... 6 -> 128, anything else 256.
[[nodiscard]] std::uint32_t GifColourCount(std::uint16_t colourOption);
// The fixed palettes of palette options 4 (216 entries, six levels a component) and 5 (256:
// the same 216 and 38 greys between them, entries 254 and 255 black).
[[nodiscard]] std::vector<std::uint8_t> FixedGifPalette(std::uint16_t paletteOption);
// A Grey or Rgb image as palette indices: Grey with its 256 greys; Rgb with the fixed palette
// of options 4 and 5, else with at most GifColourCount colours (the image's own when it has
// that few, else the most used of its 4-bit-a-component colours, each pixel mapped to the
// nearest).
[[nodiscard]] lc::ErrCode QuantiseForGif(const lc::image::Image& image,
                                         const ImageExportOptions& options,
                                         lc::image::GifPicture* out);

// ---- The whole export --------------------------------------------------------------------
// Whether `target` is the file `source` (the same file by another name too); never for "".
[[nodiscard]] bool IsExportSource(const std::string& target, const std::string& source);

struct ExportRequest {
    const lc::image::Image* source = nullptr;
    double xResolution = 72, yResolution = 72;  // of the source, pixels per inch
    bool cropped = false;                       // `crop` holds the area to export
    double crop[4] = {};                        // left, top, right, bottom in source pixels
    bool inkNames = false;                      // a CMYK source whose inks are named
    std::string path;
    std::string sourcePath;                     // the file the source came from ("" none)
};
struct ExportResult {
    std::uint32_t width = 0, height = 0;   // of the written image
    BandReader reader = BandReader::Rect;
    lc::image::Image written;              // GIF: the colours the file holds, as pixels
};

// Writes options.format (TIFF, JPEG or GIF) to request.path. Codes: kErrExportSameFile,
// kErrJpegColourModel, kErrGifColourModel, kErrExportFormat, and platform/image's.
[[nodiscard]] lc::ErrCode ExportRasterImage(const ExportRequest& request,
                                            const ImageExportOptions& options,
                                            ExportResult* result);
