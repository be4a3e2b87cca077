// Image files: reads PNG, TIFF and JPEG into plain 8-bit pixel buffers and writes them back. The
// filter host and the developer tools use it to get images in and out; nothing here knows of
// publications. Sits on libpng, libtiff, libjpeg and zlib, which never print to stderr nor abort
// through it.
//
//   lc::image::Image picture;
//   if (lc::ErrCode err = lc::image::ReadImageFile("in.png", {}, &picture); err != lc::kNoErr)
//       std::fprintf(stderr, "%s\n", lc::image::LastImageError());
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/FaultInjector.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lc::image {

// The failures of this file, in the range reserved for it.
inline constexpr ErrCode kErrImageOpen = -301;         // missing or unreadable file
inline constexpr ErrCode kErrImageFormat = -302;       // not PNG, TIFF or JPEG, or unknown extension
inline constexpr ErrCode kErrImageDamaged = -303;      // the file's data is damaged or cut short
inline constexpr ErrCode kErrImageUnsupported = -304;  // a layout this reader does not handle
inline constexpr ErrCode kErrImageTooLarge = -305;     // pixel data above 2^31 bytes
inline constexpr ErrCode kErrImageBadImage = -306;     // the Image to write is inconsistent
inline constexpr ErrCode kErrImageWrite = -307;        // writing or renaming the file failed

enum class PixelMode : std::uint16_t { Grey = 1, Rgb = 3, Cmyk = 4 };

// Rows top first, planes interleaved, stride width * planes, no padding. planes is 1 for
// Grey, 3 for Rgb and 4 for Cmyk.
struct Image {
    std::int32_t width = 0, height = 0;
    std::uint16_t planes = 0;
    PixelMode mode = PixelMode::Grey;
    std::vector<std::uint8_t> pixels;
};

// With fillAlpha an alpha channel is composited over `fill` (grey images use fill[0]);
// without it the alpha channel is dropped and the colour kept as stored.
struct ReadOptions {
    bool fillAlpha = true;
    std::uint8_t fill[3] = {255, 255, 255};
};

// Reads a PNG, TIFF or JPEG file (recognised by its first bytes, not its name) into *out as
// 8-bit Grey, Rgb or Cmyk: palettes are expanded, 16-bit samples are rounded to the nearest
// 8-bit value (v * 255 / 65535), 1/2/4-bit grey is scaled to 0..255 and min-is-white grey is
// inverted. TIFF layouts beyond those (YCbCr, JPEG-compressed colour, ...) are read through
// libtiff's RGBA reader and come back Rgb. Only the first image of a multi-image TIFF is read.
// JPEG files, baseline or progressive, come back Grey, Rgb (from YCbCr or RGB) or Cmyk (from
// CMYK or YCCK, as ink values), turned upright as their Exif orientation says; a JPEG with any
// damage, even one libjpeg would only warn about, is refused. On failure (one of the codes
// above, or kErrNoMemory) *out is left as it was and LastImageError() says why.
[[nodiscard]] ErrCode ReadImageFile(const std::string& path, const ReadOptions& options, Image* out);

// Writes `image` as PNG (.png), TIFF (.tif, .tiff) or JPEG (.jpg, .jpeg), chosen by the
// extension, case-blind. PNG takes Grey and Rgb; TIFF and JPEG also take Cmyk. JPEG is written
// at quality 90, colour with 4:2:0 chroma, and holds at most 65500 pixels a side. The file is
// written beside the target and renamed over it only once complete, so a failure leaves any
// existing file untouched.
[[nodiscard]] ErrCode WriteImageFile(const std::string& path, const Image& image);

// Whether WriteImageFile knows a format by this name: kNoErr, or kErrImageFormat with
// LastImageError() saying which extensions it takes. Lets a caller refuse a name before it
// does the work whose result it would write.
[[nodiscard]] ErrCode CheckImageFileName(const std::string& path);

// The human-readable reason of the last failure of this thread's read or write, naming the
// file once at its start ("in.jpg: damaged JPEG: ..."), so that a caller prints it as it
// stands; "" when the last call succeeded.
const char* LastImageError();

// For tests: the creation of the temporary file and every write, flush and rename that
// WriteImageFile makes on the disk ask this injector first, so a test can fail the Nth of them
// and check that the old file survives.
FaultInjector& ImageWriteFaults();

}  // namespace lc::image
