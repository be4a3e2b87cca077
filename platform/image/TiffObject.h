// TIFF image objects over a caller's bytes: the image library's file objects, whose every byte
// goes through three callbacks (read, write, size) so that a file, a memory block or a byte
// array kept in a publication serve alike. An object reads its tags and rows, or is laid out
// and written row by row and committed at its close. Sits on libtiff, which never prints to
// stderr nor aborts through it; knows nothing of publications.
//
//   lc::image::TiffObject* tiff = nullptr;
//   if (lc::ErrCode err = lc::image::OpenTiffObject(source, false, &tiff); err != lc::kNoErr)
//       return err;
//   lc::image::TiffFacts facts;
//   lc::ErrCode err = lc::image::ReadTiffFacts(tiff, &facts);
//   lc::IgnoreCode(lc::image::CloseTiffObject(tiff, false), "read only");
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>

namespace lc::image {

// The source's bytes. read answers an error when fewer than `count` bytes are there; write may
// grow the source; size answers its length in bytes.
struct TiffByteSource {
    void* user = nullptr;
    ErrCode (*read)(void* user, std::uint32_t offset, std::uint32_t count, void* buffer) = nullptr;
    ErrCode (*write)(void* user, std::uint32_t offset, std::uint32_t count,
                     const void* buffer) = nullptr;
    ErrCode (*size)(void* user, std::uint32_t* size) = nullptr;
};

class TiffObject;

// Opens the TIFF in the source for reading, or makes an empty one in it for writing (the
// source's old bytes are written over from its start). Bytes that are no TIFF, or a TIFF whose
// first directory does not read, answer kErrImageDamaged (ImageFile.h); a source without the
// callbacks it needs kErrRefused. *out is null on failure.
[[nodiscard]] ErrCode OpenTiffObject(const TiffByteSource& source, bool forWriting,
                                     TiffObject** out);

// Closes and frees the object (null is taken). With commit, an object opened for writing writes
// its last directory and flushes it first, and any failure of that is answered; without commit
// nothing more is written.
ErrCode CloseTiffObject(TiffObject* tiff, bool commit);

// Moves a read object to its first reduced-resolution image (subfile type bit 0, tag 254): a
// later directory of the file. *found says whether there is one; without it the object stays on
// its image.
[[nodiscard]] ErrCode SelectReducedImage(TiffObject* tiff, bool* found);

// What the current image says of itself.
struct TiffFacts {
    std::uint32_t width = 0, height = 0;
    std::uint16_t bitsPerSample = 0;    // tag 258
    std::uint16_t samplesPerPixel = 0;  // tag 277
    std::uint16_t photometric = 0;      // tag 262
    std::uint16_t planar = 1;           // tag 284
    std::uint16_t compression = 1;      // tag 259
    std::uint16_t predictor = 1;        // tag 317
    std::uint16_t extraSamples = 0;     // the count of tag 338
    std::uint32_t subfileType = 0;      // tag 254
    bool indexed = false;               // tag 346 set
    bool hasColorMap = false;           // tag 320 present
    bool tiled = false;
    // The grey test: a min-is-white or min-is-black image, or a palette image whose every
    // entry has equal red, green and blue.
    bool grey = false;
    double xResolution = 0, yResolution = 0;  // tags 282, 283; 0 when absent
};
// kErrImageDamaged when the image has no size or no sample layout.
[[nodiscard]] ErrCode ReadTiffFacts(TiffObject* tiff, TiffFacts* out);

// The colour map (tag 320) of a palette image of at most 8 bits: 2^bits entries into each of
// the three arrays of 256. kErrImageUnsupported for a deeper image, kErrImageDamaged when the
// image has none.
[[nodiscard]] ErrCode ReadTiffColorMap(TiffObject* tiff, std::uint16_t red[256],
                                       std::uint16_t green[256], std::uint16_t blue[256]);

// The layout of an image to write: set once, before its first row.
struct TiffLayout {
    std::uint32_t width = 0, height = 0;
    std::uint16_t bitsPerSample = 8;  // 1, 2, 4, 8 or 16
    std::uint16_t samplesPerPixel = 1;
    std::uint16_t photometric = 1;
    std::uint16_t extraSamples = 0;   // of samplesPerPixel, the last ones: tag 338, unspecified
    std::uint16_t compression = 1;    // tag 259: 1 none, 5 LZW, 32773 PackBits
    std::uint16_t predictor = 1;      // tag 317, LZW only
    std::uint32_t rowsPerStrip = 0;   // 0: libtiff's default
    std::uint32_t subfileType = 0;    // tag 254; bit 0 a reduced-resolution image
    double xResolution = 0, yResolution = 0;  // written in pixels per inch when positive
    // Tag 320 for a palette image (photometric 3): 2^bits entries of each, or null for none.
    const std::uint16_t* red = nullptr;
    const std::uint16_t* green = nullptr;
    const std::uint16_t* blue = nullptr;
};
// kErrImageBadImage for an empty side, a depth other than those above, no samples (or no more
// than the extra ones), a predictor
// without LZW or a palette image without a colour map; kErrRefused on an object opened for
// reading.
[[nodiscard]] ErrCode SetTiffLayout(TiffObject* tiff, const TiffLayout& layout);

// Ends the image being written and starts another in the same file (a reduced-resolution child
// after its parent, say), to be laid out afresh.
[[nodiscard]] ErrCode StartNextTiffImage(TiffObject* tiff);

// The bytes of one row of chunky samples: (width x bits x samples + 7) / 8.
[[nodiscard]] std::uint64_t TiffRowBytes(const TiffFacts& facts);

// Row `row` of a stripped, chunky image, in `size` bytes (at least TiffRowBytes). Rows of a
// tiled or planar image answer kErrImageUnsupported, a row past the image or that does not
// decode kErrImageDamaged.
[[nodiscard]] ErrCode ReadTiffRow(TiffObject* tiff, std::uint32_t row, std::uint8_t* out,
                                  std::uint64_t size);
// Writes rows in order from 0, after SetTiffLayout.
[[nodiscard]] ErrCode WriteTiffRow(TiffObject* tiff, std::uint32_t row, const std::uint8_t* bytes);

// libtiff's first error message on this object, "" when there was none.
const char* TiffObjectError(const TiffObject* tiff);

}  // namespace lc::image
