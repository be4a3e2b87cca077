// Used only inside platform/image: what the file front (ImageFile.cpp) shares with the codecs
// that live in their own sources (JpegFile.cpp, PngWrite.cpp): the message and size limits, the
// decoders' common result and the sink the encoders write to.
#pragma once

#include "platform/image/ImageFile.h"
#include "platform/base/DurableWrite.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace lc::image {

// The largest image (and file) accepted: 2^31 bytes of 8-bit samples.
inline constexpr std::uint64_t kMaxBytes = std::uint64_t{1} << 31;
inline constexpr std::size_t kMessageSize = 512;

// Records the reason of a failure for LastImageError and passes the code through Fail. The
// reason names the file once, at its start ("in.jpg: damaged JPEG: ..."); nothing that calls
// Refuse adds the name again.
ErrCode Refuse(ErrCode code, const char* format, ...) __attribute__((format(printf, 2, 3)));

// width x height x bytesPerPixel <= limit, without overflow for 32-bit sides.
bool Fits(std::uint64_t width, std::uint64_t height, std::uint64_t bytesPerPixel,
          std::uint64_t limit = kMaxBytes);

ErrCode RefuseTooLarge(const char* name, std::uint64_t width, std::uint64_t height,
                       std::uint64_t limit);

std::uint16_t PlanesOf(PixelMode mode);

// A 16-bit sample as the nearest 8-bit one: round(v * 255 / 65535), which is what other image
// programs give (ImageMagick's 8-bit output of a 16-bit file, libpng's accurate scaling).
constexpr std::uint8_t Reduce16To8(unsigned value)
{
    return static_cast<std::uint8_t>((value + 128) / 257);
}

// The decoders' common result: 8-bit samples, one colour group (grey, RGB, CMYK or a palette
// index) plus an optional alpha sample per pixel, rows top first. The buffer is not cleared
// when allocated, so a huge size claimed by a damaged file costs address space but no touched
// memory before the decoder fails.
struct Decoded {
    std::int32_t width = 0, height = 0;
    PixelMode mode = PixelMode::Grey;
    bool hasPalette = false;      // the colour group is one index into `palette`
    std::uint8_t palette[256 * 3] = {};
    bool hasAlpha = false;        // one alpha sample follows the colour group
    bool premultiplied = false;   // the colour samples are already multiplied by alpha
    std::uint64_t byteLimit = kMaxBytes;  // for the samples and for the finished Image
    std::unique_ptr<std::uint8_t[]> samples;

    int ColourSamples() const { return hasPalette ? 1 : PlanesOf(mode); }
    int SamplesPerPixel() const { return ColourSamples() + (hasAlpha ? 1 : 0); }
};

// Allocates decoded->samples for width x height pixels after checking that both the samples
// and the finished Image fit decoded->byteLimit. On failure (kErrImageTooLarge, kErrNoMemory)
// nothing is allocated.
ErrCode AllocateSamples(Decoded* decoded, const char* name);

// The temporary file being written (a DurableFile, which asks the fault injector before every
// disk operation); the first failure is kept, so later writes are no-ops.
struct FileSink {
    DurableFile* file = nullptr;
    bool failed = false;
    char message[kMessageSize] = {};

    int Descriptor() const { return file->Descriptor(); }
    bool Write(const void* data, std::size_t size);
};

// The JPEG reader: baseline, progressive and arithmetic-coded files of grey, YCbCr/RGB and
// CMYK/YCCK, the Exif orientation applied. Damage of any kind, warnings included, is refused
// with kErrImageDamaged; 12-bit and other layouts libjpeg does not take, kErrImageUnsupported.
ErrCode DecodeJpeg(const std::uint8_t* bytes, std::size_t size, const char* name, Decoded* decoded);

// The writers: `image` has passed the front's checks (planes match the mode, the size fits,
// the pixels are all there). `path` only labels the messages.
// `options` (null: quality 90, no density, no segments) from WriteJpegExport.
struct JpegWriteOptions;
ErrCode EncodeJpeg(const Image& image, const std::string& path, FileSink* file,
                   const JpegWriteOptions* options);
ErrCode EncodePng(const Image& image, const std::string& path, FileSink* file);

}  // namespace lc::image
