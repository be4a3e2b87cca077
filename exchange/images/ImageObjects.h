// Image file objects: the TIFF images the program reads and writes, their bytes flowing through
// the image I/O callback (ImVio) of an open record, so that a file, a memory block and a byte
// array kept in the publication are opened alike.
//
//   IMAGEOPENREC open{};
//   open.io.kind = kImageIoStore;  open.io.list = list;
//   lc::image::TiffObject* image = nullptr;
//   lc::image::TiffObject* reduced = nullptr;
//   if (lc::ErrCode err = OpenImageFileObject(kImageOpenTags, &open, &image, true, &reduced);
//       err != lc::kNoErr)
//       return err;
//   std::uint8_t flags = 0;
//   lc::ErrCode err = GetImageFlags(image, &flags);
//   lc::IgnoreCode(CloseImageFileObject(kImageOpenTags, image, reduced, false), "read only");
#pragma once

#include "exchange/images/ImageIO.h"
#include "platform/base/ErrCode.h"
#include "platform/image/TiffObject.h"

#include <cstdint>

// The open record of an image source, zeroed by its owner. The I/O record's callback is set by
// the open; its type code is "TIF" when left zero.
struct IMAGEOPENREC {
    IMAGEIOREC io;
};

// Open kinds.
inline constexpr std::uint16_t kImageOpenCreate = 1;      // a new image, for writing
inline constexpr std::uint16_t kImageOpenRead = 2;        // read, with row access
inline constexpr std::uint16_t kImageOpenWrite = 3;       // write, with row access
inline constexpr std::uint16_t kImageOpenTags = 4;        // read its tags only

// Answered for a type code other than "TIF": those images are not read as file objects.
inline constexpr lc::ErrCode kErrImageNotTiff = 28996;

// Opens the image of the record's source. With lowResolution (read kinds) *subImage is the
// image's reduced-resolution child, a second object over the same bytes, or null when the file
// has none; subImage may be null otherwise. On failure nothing stays open and *image (and
// *subImage) are null: kErrRefused for an unknown kind or a record without a source,
// kErrImageNotTiff, or the image library's code (kErrImageDamaged for bytes that are no TIFF).
[[nodiscard]] lc::ErrCode OpenImageFileObject(std::uint16_t kind, IMAGEOPENREC* open,
                                              lc::image::TiffObject** image, bool lowResolution,
                                              lc::image::TiffObject** subImage);

// Closes the sub-image (may be null) and the image; with commit a written image is completed
// first. The first failure is answered; both are closed whatever happens.
lc::ErrCode CloseImageFileObject(std::uint16_t kind, lc::image::TiffObject* image,
                                 lc::image::TiffObject* subImage, bool commit);

// The flag byte an image segment keeps of its picture: the low nibble the photometric
// interpretation (tag 262); 0x10 indexed colour (tag 346 or a colour map, tag 320); 0x20 extra
// samples; 0x40 more than one bit a sample; 0x80 the grey test (a grey image, or a palette of
// greys).
[[nodiscard]] lc::ErrCode GetImageFlags(lc::image::TiffObject* image, std::uint8_t* flags);
