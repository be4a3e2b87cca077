// Link status: whether a link's file is there, whether it changed since the publication read
// it, and the file-state code a missing file gets. The Links dialog, the update and the check
// walk read a link's state through these.
//
//   LINKINFO info;
//   if (GetLinkSpec(&ctx, id, &info) == lc::kNoErr && IsLinkModified(info))
//       ...   // the file was written after the publication read it
#pragma once

#include "exchange/links/LinkRecords.h"
#include "platform/base/ErrCode.h"
#include "platform/memory/FileSpec.h"
#include "store/PubContext.h"
#include "store/Segment.h"

#include <cstdint>
#include <string>

// File-state codes (LINKSTATUS bits 5-7).
inline constexpr std::uint8_t kFileStateFound = 0;
inline constexpr std::uint8_t kFileStateOther = 1;     // there, but not a readable plain file
inline constexpr std::uint8_t kFileStateNotFound = 4;
inline constexpr std::uint16_t kStatusFileStateShift = 5;
inline constexpr std::uint16_t kStatusFileStateMask = 0x00E0;

// The holder's state (LINKSTATUS bits 9-12), and the bit of a link whose saved import
// settings no filter reads any more.
inline constexpr std::uint16_t kStatusHolderShift = 9;
inline constexpr std::uint16_t kStatusHolderMask = 0x1E00;
inline constexpr std::uint16_t kStatusFilterMissing = 0x2000;
inline constexpr std::uint8_t kHolderStateNothingToCheck = 1;
inline constexpr std::uint8_t kHolderStateFileMissing = 2;
inline constexpr std::uint8_t kHolderStateNotLinked = 5;
inline constexpr std::uint8_t kHolderStateHeldPict = 6;
inline constexpr std::uint8_t kHolderStateStoredPict = 7;
inline constexpr std::uint8_t kHolderStateNotChecked = 8;
inline constexpr std::uint8_t kHolderStateFilterMissing = 9;   // no filter reads its settings
inline constexpr std::uint8_t kHolderStateServerMissing = 10;   // an object's link cannot be bound

// Link kinds (high nibble of LINKREC::kindWord).
inline constexpr std::uint16_t kLinkKindLinkedObject = 1;
inline constexpr std::uint16_t kLinkKindEmbeddedObject = 2;

// Whether the file record names an existing plain file; *code (may be null) the file-state code, and
// its modification time and size (may be null) when it does. A path that is not terminated
// within the record, a folder, a FIFO or a device is not a file (code 1): nothing is opened.
[[nodiscard]] bool GetSpecFileState(const _FILESPEC& spec, std::uint8_t* code,
                                    std::uint32_t* time = nullptr, std::uint32_t* size = nullptr);

// Whether another process holds a write lock (fcntl) on some part of the plain file at `path`:
// the file is in use and is not read. False for anything that is not a plain file.
[[nodiscard]] bool IsFileLockedByOther(const std::string& path);

[[nodiscard]] std::uint16_t LinkKindOf(const LINKREC& link);
[[nodiscard]] bool IsLinkLinked(const LINKREC& link);
[[nodiscard]] bool HasLinkSource(const LINKREC& link);
// Whether a page object of this kind holds a link by its graphic's link id: a placed graphic
// or embedded object, an image, a placed picture or metafile, a built-in graphic.
[[nodiscard]] bool IsLinkHolderKind(std::uint8_t kind);
// The link reads its file when updated automatically or when no copy is stored.
[[nodiscard]] bool LinkReadsFile(const LINKREC& link);

// A fresh status of the link's file: found, file-state code, current time and size; the page,
// the holder reference and the time are -1 (unknown) first.
void ComputeLinkStatus(const LINKREC& link, LINKSTATUS* status);

// Linked, with a source, found, and written at another time than the one recorded.
[[nodiscard]] bool IsLinkFileChanged(const LINKINFO& info);
// The same for a link that reads its file: the Links dialog's "modified" count and its
// Update all.
[[nodiscard]] bool IsLinkModified(const LINKINFO& info);

// The story whose record names the link (-1 and kErrStoreNoId when none does).
[[nodiscard]] lc::ErrCode FindStoryOfLink(const PUBCONTEXT* ctx, std::int32_t linkId,
                                          std::int32_t* storyId);

// What the holder of an object link can tell about its data (kHolderState*, 0 when there is
// nothing to report): a link without a stored copy by its source, its file (`status`) and its
// format; a copy held by the object by the object's data kind; a stored copy by the list that
// holds it and, for pictures, whether it is PICT data. *heldCopyOk (may be null) when the
// object's own copy answers for the file.
[[nodiscard]] std::uint8_t ComputeHolderState(const PUBCONTEXT* ctx, const SEGMENT& holder,
                                              const LINKREC& link, const LINKSTATUS& status,
                                              bool* heldCopyOk = nullptr);
// Whether the filter that read a link (the filter record its format names) is still offered,
// its saved import settings readable: the question the links manager installs over the filter
// manager. Links of the built-in formats, and every link while no question is installed,
// count as having their filter.
using LinkFilterQuery = bool (*)(const PUBCONTEXT* ctx, const LINKREC& link);
void SetLinkFilterQuery(LinkFilterQuery query);
[[nodiscard]] bool IsLinkFilterAvailable(const PUBCONTEXT* ctx, const LINKREC& link);

// The holder's state into bits 9-12 of the link's status (cleared first, with the
// filter-missing bit, set again for kHolderStateFilterMissing); text links and links without
// a holder keep 0.
void UpdateLinkState(const PUBCONTEXT* ctx, const SEGMENT* holder, LINKINFO* info);
[[nodiscard]] std::uint8_t LinkHolderState(const LINKSTATUS& status);

// What the embedded-object code answers for an object's link (through the exchange services;
// nothing without that code): the user type of its class ("" when none reads), the byte size
// of its data (0 when not known), and a linked object pointed at the file of `spec` (`update`
// reads the file's time; 0 or the failure, nothing changed then).
[[nodiscard]] std::string ObjectUserType(const PUBCONTEXT* ctx, const LINKREC& link);
[[nodiscard]] std::uint32_t ObjectDataSize(const PUBCONTEXT* ctx, std::int32_t linkId);
[[nodiscard]] lc::ErrCode PointLinkedObjectAt(const PUBCONTEXT* ctx, std::int32_t linkId,
                                              const _FILESPEC& spec, bool update);
