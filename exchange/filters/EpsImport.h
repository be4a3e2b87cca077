// The built-in EPS handler of the place command: an EPS file becomes a placed graphic drawn by
// the built-in renderer (kind 11), sized by its bounding box, with its kept EPS data (a list of
// record type 29), a screen preview painted by the interpreter (exchange/images/EpsPreview),
// its custom colours in the publication's colour list, a stored copy of the file when the link
// options ask for one, and its link.
//
//   // registered with the filter manager (FilterSetup.cpp):
//   {kKindEps, kFmImport, kEpsImportHandlerId, &LCEPSImportDH}
//
// The kept EPS data: a 256-byte head, then the file's colour comments as text.
//    0  4  "EPSD"
//    4  2  1 (this layout)
//    6  2  flags: 1 the file has a binary header
//    8 16  bounding box x1, y1, x2, y2 in thousandths of a point (32-bit each)
//   24  8  offset of the PostScript section
//   32  8  its length
//   40  4  length of the colour text after the head
//   44 212 the file's path when placed (UTF-8, 0-terminated; empty when it did not fit)
#pragma once

#include "exchange/filters/EpsFile.h"
#include "exchange/images/EpsPreview.h"
#include "platform/base/ErrCode.h"
#include "platform/filtermgr/FilterManager.h"
#include "platform/store/Store.h"
#include "store/PubContext.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::uint8_t kEpsDataListType = 29;
inline constexpr std::uint32_t kEpsDataHeadSize = 256;
// The longest side of the screen preview, in pixels at 72 per inch.
inline constexpr std::int32_t kEpsPreviewSide = 1024;

// The kept EPS data of the file at `path` in a new list of `store`: *listId its id.
// ReadEpsFile's codes; the store's. Nothing is left on failure.
[[nodiscard]] lc::ErrCode BuildEPSData(HSTORE store, const char* path, std::int16_t* listId);

// The kept EPS data of an EPS kept in memory (an older publication's PostScript text): the
// filter manager's import of EPSF files kept in memory. ParseEps's codes; kErrEpsDamaged without a bounding
// box.
[[nodiscard]] lc::ErrCode EpsDataFromText(const std::uint8_t* data, std::uint32_t size,
                                          std::vector<std::uint8_t>* out);

// The colours the kept EPS data of list `listId` names, read back.
[[nodiscard]] lc::ErrCode ReadEPSData(HSTORE store, std::int16_t listId, EpsInfo* out,
                                      std::string* path);

// The preview of the EPS at `path` painted onto `rect` (pixels) at `resolution` and kept in a new
// list of ctx's store as a stored screen copy (a 16-bit metafile of the picture spread over
// extent x extent units, format 10): PaintEpsPreview's codes, the store's.
[[nodiscard]] std::uint16_t MakeEpsPreview(PUBCONTEXT* ctx, const ShortRect* rect,
                                           std::uint16_t resolution, std::uint16_t depth,
                                           const char* path, const ShortRect* extent,
                                           std::int16_t* listId);

// Installs the colour source that gives a kind-11 object's colours from its kept EPS data.
void InstallEpsColorSource();

// The data handler: `client` is the place's PLACEINFO. Only a new item is placed
// (kErrPlaceModeNotBuilt otherwise). -1 for an EPS without a usable bounding box,
// kErrEpsDamaged for a damaged one, the preview's and the store's codes; nothing is left in
// the publication on failure.
lc::ErrCode LCEPSImportDH(lc::filtermgr::HTRANSFER transfer, const char* path,
                          std::uint32_t registration, void* client);
