// The built-in metafile handler of the place command: a 16-bit metafile (placeable, key
// 0x9AC6CDD7, or plain) or an enhanced metafile (" EMF" at byte 40) becomes a placed picture, kind 10 or
// 15, whose bits are kept in the publication (a list of record type 15) and played by the
// display; with its link, and a stored copy of the file when the link options ask for one.
//
//   // registered with the filter manager (FilterSetup.cpp):
//   {kKindMetafile, kFmImport, kMetafileImportHandlerId, &LCWMFImportDH}
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "platform/filtermgr/FilterManager.h"
#include "platform/image/ImageFile.h"
#include "platform/metafile/MetafileHandles.h"
#include "store/PubContext.h"
#include "store/Segment.h"

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr lc::ErrCode kErrMetafileZeroSize = 5309;
inline constexpr lc::ErrCode kErrMetafileTooLarge = 5383;
inline constexpr std::uint8_t kMetafileBitsListType = 15;
// A metafile file above this size is refused (kErrMetafileTooLarge) before it is read.
inline constexpr std::uint64_t kMaxMetafileFileBytes = 64u * 1024u * 1024u;

// What is known of a metafile when it is placed: its handle (one of the two), its bounds and
// their units per inch (an enhanced metafile's frame in hundredths of a millimetre, 2540).
struct MetafileDescription {
    HENHMETAFILE emf = 0;
    HMETAFILE wmf = 0;
    RECT bounds{};
    std::uint32_t unitsPerInch = 0;
};

// The units per inch of a 16-bit metafile without the placeable header: the screen's.
inline constexpr std::uint32_t kScreenUnitsPerInch = 96;

// Reads the file at `path`: -1 for a file that is not a regular file or cannot be read;
// kErrMetafileTooLarge above kMaxMetafileFileBytes; else ParseMetafileBytes' codes. The
// caller deletes the handle.
[[nodiscard]] lc::ErrCode ReadMetafileFile(const std::string& path, MetafileDescription* out);
// The description of a metafile file's bytes: an enhanced metafile by its frame (2540 per
// inch), a placeable 16-bit one by its header, a plain 16-bit one by the window of its first
// SetWindowExt record at the screen's 96 per inch (kErrMetafileZeroSize when none sets a
// window, or an empty one). -1 for bits of neither kind or bits the handles refuse; *out is
// untouched and no handle is left then.
[[nodiscard]] lc::ErrCode ParseMetafileBytes(const std::uint8_t* data, std::size_t size,
                                             MetafileDescription* out);

// The size in twips of `bounds` at `unitsPerInch` (0: 96, the screen's): each side rounded,
// kErrMetafileZeroSize for a side of 0 or less, kErrMetafileTooLarge for one above 1048544;
// when either passes 32767 the larger becomes 32767 and the smaller smaller x 1023 / (larger /
// 32). The rectangle is centred on 0: left = -(width / 2), right = width + left, the same down.
[[nodiscard]] lc::ErrCode MetafileExtentTwips(const RECT& bounds, std::uint32_t unitsPerInch,
                                              ShortRect* out);

// A metafile whose bits pass the preview limit is kept as a bitmap preview (data kind 6)
// instead. The limit is the publication's preview size in KB (DEFAULTSREC word 920, the value
// the More preferences dialog sets), at most kMetafilePreviewLimitKb; a store other than the
// current publication's, and a record that never set the word (0), have the most.
inline constexpr std::uint32_t kMetafilePreviewLimitKb = 64;
[[nodiscard]] std::uint32_t MetafilePreviewLimitKb(HSTORE store);
inline constexpr std::uint8_t kMetafilePreviewKind = 6;

// The size of the bitmap preview of a picture of width x height pixels that keeps within
// `limitKb` as an 8-bit device-independent bitmap (rows of whole 32-bit words, 1,078 bytes of
// header and palette): both sides scaled by the square root of (limit - 1078) / (size - 1078)
// when it does not fit as it is. kErrMetafileTooLarge when a side comes out below 1.
[[nodiscard]] lc::ErrCode MetafilePreviewSize(std::int64_t width, std::int64_t height,
                                              std::uint32_t limitKb, std::int32_t* outWidth,
                                              std::int32_t* outHeight);

// The metafile's handle bits drawn onto a white Rgb bitmap of width x height pixels: the
// picture rectangle `window` (in the metafile's units; an enhanced metafile's frame is mapped
// onto it) fills the bitmap; white brush, black pen, black text on an opaque white
// background. The player's codes for damaged bits; kErrRefused for an empty size or no handle.
[[nodiscard]] lc::ErrCode DrawMetafilePreview(const MetafileDescription& mf, const RECT& window,
                                              std::int32_t width, std::int32_t height,
                                              lc::image::Image* out);

// Keeps the metafile's bits as a new list of record type 15: the file's content when it came
// from a file of the handle's kind (or `fromFile` is set), else the handle's bits. -1 for bits
// of size 0; the store's codes.
[[nodiscard]] lc::ErrCode StoreMetafileBits(PUBCONTEXT* ctx, const MetafileDescription& mf,
                                            const char* path, std::int16_t* listId, bool fromFile);
// The picture part of a placed metafile's object as the place makes it from the file at
// `path` of size `twips`: its data kind, resolution and picture rectangles, and its data (the
// new list in *dataList, -1 on failure): a bitmap preview when the bits pass the preview limit,
// else the bits. The object's kind, place and link are the caller's.
[[nodiscard]] lc::ErrCode MakeMetafileData(PUBCONTEXT* ctx, const MetafileDescription& mf,
                                           const char* path, const ShortRect& twips,
                                           SEGMENT* seg, std::int16_t* dataList);

// The enhanced metafiles of the current page's objects of kind 15 whose first flag word has
// both 0x2000 and 0x400 set, made 16-bit: their own bits and their link's stored copy turned
// into 16-bit bits (GetWinMetaFileBits, MM_ANISOTROPIC) kept as new lists of record type 15
// in place of the old ones, the object becoming kind 10. Stops at the first failure (the
// object it was at is left as it was); the store's codes, -1 for bits that do not convert.
[[nodiscard]] lc::ErrCode ConvertStoredEnhMetafiles();

// The data handler: `client` is the place's PLACEINFO. Only a new item is placed
// (kErrPlaceModeNotBuilt otherwise). ReadMetafileFile's and MetafileExtentTwips' codes, the
// store's; nothing is left in the publication on failure; the handle is deleted in every case.
lc::ErrCode LCWMFImportDH(lc::filtermgr::HTRANSFER transfer, const char* path,
                          std::uint32_t registration, void* client);
