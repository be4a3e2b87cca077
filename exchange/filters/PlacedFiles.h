// What the graphic handlers of the place command share: the rectangle a new graphic takes at
// the top left of the first column, byte lists written whole or copied from a file, and the
// rule that decides whether a placed file is kept in the publication.
#pragma once

#include "exchange/filters/PlaceInfo.h"
#include "exchange/links/LinkRecords.h"
#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/Segment.h"

#include <cstdint>
#include <string>
#include <vector>

// A graphic of w x h twips put down at the top left of the first column of the current
// spread; scaled (keeping its proportions) so that it stays within the 16-bit page range.
[[nodiscard]] ShortRect PlacedBoundsAtFirstColumn(std::int32_t w, std::int32_t h);

// The first steps of a graphic handler: *info the place's PLACEINFO (`client`) with the
// registration's cursor tool and handler word. kErrRefused without a context, a store or a
// path; kErrPlaceModeNotBuilt for a mode other than a new item, a replacement or an insert
// into the text.
[[nodiscard]] lc::ErrCode BeginGraphicImport(const char* path, std::uint32_t registration,
                                             void* client, PLACEINFO** info);
// The last step of a graphic handler: the new graphic stored as a new object of the current
// page (AddNewSegment), for the insert mode put into the text at the text selection as an
// in-line graphic (that insertion's codes, 6005 with its alert for one too large), for the
// replace mode in the place of the first selected object of the current page, which keeps its
// key and place in the stacking order (kErrRefused, nothing stored, when none is selected).
// With PLACEINFO::handBack the graphic is only copied there.
[[nodiscard]] lc::ErrCode PutPlacedGraphic(const PLACEINFO* info, SEGMENT* seg);

// A new placed graphic of `kind` over `bounds`, zeroed first: shown and marquee-selectable,
// the placed attributes, wrap mode 1 and no wrap boundary, no transform, and no group,
// content, frame or key of its own.
void InitPlacedSegment(std::uint8_t kind, const ShortRect& bounds, SEGMENT* seg);

// `bytes` as a new list of record type `type` of `store`; nothing is left on failure.
[[nodiscard]] lc::ErrCode WriteByteList(HSTORE store, std::uint8_t type,
                                        const std::vector<std::uint8_t>& bytes, std::int16_t* id);
// The bytes of list `id` of `store`, whole; *out untouched on failure.
[[nodiscard]] lc::ErrCode ReadByteList(HSTORE store, std::int16_t id, std::vector<std::uint8_t>* out);
// The file at `path` copied, in pieces, into a new list of record type `type`; nothing is left
// on failure (-1 for a file that cannot be read).
[[nodiscard]] lc::ErrCode CopyFileToList(HSTORE store, std::uint8_t type, const std::string& path,
                                         std::int16_t* id);
// Deletes list `id` of `store` when it is not -1 (undoing a place that failed).
void DeleteListIfAny(HSTORE store, std::int16_t id);

// The question before a large file is copied into the publication: dialog 62 shows the file's
// name (item 3, shortened to fit) and its size (item 4's text formatted with `kb`); button 2
// answers 1 (copy it), button 1 and a cancel 0 (keep it linked only). 1 without a question when
// link prompts are off.
inline constexpr int kStoreLargeFileDialog = 62;
[[nodiscard]] std::int16_t AskStoreLargeFile(const char* name, std::uint32_t kb);

// The stored-copy rule of the link options: with their store option, a file smaller than the
// preference at word 22, or not larger than the copy size at word 16, is kept in the
// publication; of a larger one the user is asked (AskStoreLargeFile), else it stays linked
// only. Never for a file that cannot be looked at.
[[nodiscard]] bool ShouldStoreCopy(const LINKOPTIONS& options, const std::string& path);

// The link of a graphic placed from `path` with the place's link options (none: no link, *linkId
// -1): the file kept as a list of record type `copyType` when ShouldStoreCopy says so (its id
// in *copyList, else -1), then a link of source kind 1 with the file's built-in format code
// `format` (kPlacedFormat*) and holder kind `kind`, read by the filter named `filter`. Nothing is
// left on failure.
[[nodiscard]] lc::ErrCode LinkPlacedGraphic(PLACEINFO* info, const char* path, const char* filter,
                                            std::uint16_t format, std::uint8_t kind,
                                            std::uint8_t copyType, std::int16_t* copyList,
                                            std::int32_t* linkId);
