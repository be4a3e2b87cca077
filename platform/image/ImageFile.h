// Image files: reads PNG and TIFF into plain 8-bit pixel buffers and writes them back. The
// filter host and the developer tools use it to get images in and out; nothing here knows of
// publications. Sits on libpng and libtiff, which never print to stderr nor abort through it.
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
inline constexpr ErrCode kErrImageFormat = -302;       // neither PNG nor TIFF, or unknown extension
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

// Reads a PNG or TIFF file (recognised by its first bytes, not its name) into *out as 8-bit
// Grey, Rgb or Cmyk: palettes are expanded, 16-bit samples keep their high byte, 1/2/4-bit
// grey is scaled to 0..255 and min-is-white grey is inverted. TIFF layouts beyond those
// (YCbCr, JPEG-compressed colour, ...) are read through libtiff's RGBA reader and come back
// Rgb. Only the first image of a multi-image TIFF is read. On failure (one of the codes
// above, or kErrNoMemory) *out is left as it was and LastImageError() says why.
[[nodiscard]] ErrCode ReadImageFile(const std::string& path, const ReadOptions& options, Image* out);

// Writes `image` as PNG (.png) or TIFF (.tif, .tiff), chosen by the extension, case-blind.
// PNG takes Grey and Rgb; TIFF also takes Cmyk. The file is written beside the target and
// renamed over it only once complete, so a failure leaves any existing file untouched.
[[nodiscard]] ErrCode WriteImageFile(const std::string& path, const Image& image);

// The human-readable reason of the last failure of this thread's read or write; "" when
// the last call succeeded.
const char* LastImageError();

// For tests: the creation of the temporary file and every write, flush and rename that
// WriteImageFile makes on the disk ask this injector first, so a test can fail the Nth of them
// and check that the old file survives.
FaultInjector& ImageWriteFaults();

}  // namespace lc::image
