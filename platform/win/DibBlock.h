// Device-independent bitmaps as clipboard blocks (CF_DIB): a block from another program
// checked against its own size, wrapped as a BMP file (the display's image/bmp) and unwrapped
// again, and the header of the DIB made from an image's rows.
//
//   std::vector<std::uint8_t> bmp;
//   if (lc::ErrCode err = DibToBmpFile(dib, dibSize, &bmp); err != lc::kNoErr) ...;  // 5601, 5604
//   DibHeaderFields fields{width, height, 24, 300.0, 150.0};
//   std::vector<std::uint8_t> dib = MakeDibHeader(fields);   // then the rows, BGR, bottom up
//
// Every size is worked out in 64-bit arithmetic and held against the block it comes from:
// nothing is read past the DIB's own bytes, whatever its header claims.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lc::win {

// A picture from the clipboard cannot be read, or its size or mapping mode is unusable.
inline constexpr lc::ErrCode kErrPictureUnreadable = 5601;
inline constexpr lc::ErrCode kErrPictureSizeUnusable = 5604;

// BMP files and DIB headers.
inline constexpr std::uint16_t kBmpMagic = 19778;            // "BM"
inline constexpr std::uint32_t kBmpFileHeaderSize = 14;
inline constexpr std::uint32_t kDibCoreHeaderSize = 12;      // the old header: 16-bit sizes
inline constexpr std::uint32_t kDibInfoHeaderSize = 40;
inline constexpr std::uint32_t kBiRgb = 0;
inline constexpr std::uint32_t kBiRle8 = 1;
inline constexpr std::uint32_t kBiRle4 = 2;
inline constexpr std::uint32_t kBiBitfields = 3;
inline constexpr std::uint32_t kBiAlphaBitfields = 6;

// What a DIB's header says, once checked (DibLayoutOf).
struct DibBlockLayout {
    std::uint32_t headerSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;          // negative: rows top down
    std::uint16_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    std::uint32_t colorTableSize = 0; // bytes after the header: masks and colour entries
    std::uint64_t bitsSize = 0;       // bytes of pixel data the picture needs
};

// Checks the DIB at dib[0..size): the header's own size (12, 40, 52, 56, 108 or 124 bytes),
// a non-zero width and height (kErrPictureSizeUnusable), one plane, a depth of 1, 4, 8, 16,
// 24 or 32 bits, an uncompressed, run-length (8 or 4 bits) or bit-field (16 or 32 bits)
// compression, a colour count within the depth's, and the masks, colour table and pixel
// data within the block (else kErrPictureUnreadable). *layout is filled only on success.
[[nodiscard]] lc::ErrCode DibLayoutOf(const std::uint8_t* dib, std::size_t size,
                                      DibBlockLayout* layout);

// The DIB behind a 14-byte BMP file header ("BM", the file size (the DIB's size + 14), two
// zero words, the offset of the bits: 14 + header + colour table). On failure *bmp is empty
// and the code is DibLayoutOf's.
[[nodiscard]] lc::ErrCode DibToBmpFile(const std::uint8_t* dib, std::size_t size,
                                       std::vector<std::uint8_t>* bmp);

// The resolution fields of a DIB: (trunc(dots per inch) x 3937 + 50) / 100 pixels per metre,
// 0 for a resolution that is not positive.
[[nodiscard]] std::int32_t PixelsPerMetre(double dotsPerInch);

// A 40-byte uncompressed DIB header for rows of `bitsPerPixel` (1, 4, 8 or 24), the image size
// filled, no used or important colour counts. Answers the header alone; the caller appends
// the colour table (2^bits entries for 8 bits or fewer) and the rows.
struct DibHeaderFields {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t bitsPerPixel = 24;
    double xDotsPerInch = 0;
    double yDotsPerInch = 0;
};
[[nodiscard]] std::vector<std::uint8_t> MakeDibHeader(const DibHeaderFields& fields);
// Bytes of one row of a DIB: ((bits x width + 31) / 32) x 4, in 64 bits.
[[nodiscard]] std::uint64_t DibRowBytes(std::uint16_t bitsPerPixel, std::int64_t width);

// The DIB inside a BMP file (the display's image/bmp): the bytes after its 14-byte file
// header, checked as DibLayoutOf checks a DIB. On failure *dib is empty.
[[nodiscard]] lc::ErrCode BmpFileToDib(const std::uint8_t* bmp, std::size_t size,
                                       std::vector<std::uint8_t>* dib);

}  // namespace lc::win
