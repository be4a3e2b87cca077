// The store descriptions the program hands the store library, their record-type tables (the
// catalogue of record sizes of publication files, and that of the intermediate store of a 4.x
// conversion), and the callbacks the descriptions carry.
//
//   STOREDESC desc;
//   if (lc::ErrCode err = InitStoreDesc(&desc, true, true); err != lc::kNoErr) return err;
//   lc::ErrCode err = FSOpenStore(&spec, 0, 0, &desc, &store, &id);
//   FreeStoreDesc(&desc);   // as soon as the store call returns
//
// Entry i of a table describes record type i + 4 (kFirstRecordType).
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/memory/FileSpec.h"
#include "platform/store/Store.h"
#include "platform/store/StoreDesc.h"

#include <cstdint>

// Table sizes: the extended and plain publication sets (types 4-52 and 4-50), and the
// extended and plain sets of the 4.x-conversion intermediate store (types 4-48 and 4-46).
inline constexpr std::uint8_t kStoreTypeCountExtended = 49;
inline constexpr std::uint8_t kStoreTypeCountPlain = 47;
inline constexpr std::uint8_t kOldStoreTypeCountExtended = 45;
inline constexpr std::uint8_t kOldStoreTypeCountPlain = 43;
// The 6.0 layout (6.0 publications and the intermediate store of a 5.x or 4.x conversion):
// types 4-51 and 4-49.
inline constexpr std::uint8_t kOld6StoreTypeCountExtended = 48;
inline constexpr std::uint8_t kOld6StoreTypeCountPlain = 46;

// Format words: the current publication layout, and the 4.x-conversion intermediate store.
inline constexpr std::uint16_t kFormatWordExtended = 0x8632;
inline constexpr std::uint16_t kFormatWordPlain = 0x0632;
inline constexpr std::uint16_t kOldFormatWordExtended = 0x8500;
inline constexpr std::uint16_t kOldFormatWordPlain = 0x0500;
inline constexpr std::uint16_t kOld6FormatWordExtended = 0x8600;
inline constexpr std::uint16_t kOld6FormatWordPlain = 0x0600;

inline constexpr std::uint8_t kPublicationDescKind = 3;
inline constexpr std::uint8_t kOld6DescKind = 2;
inline constexpr std::uint32_t kStoreDescWord24 = 0x10000;

// The values every entry starts with; an entry the builder does not set keeps them.
inline constexpr STORETYPEENTRY kDefaultStoreTypeEntry{0x000A, 5, 8, 1, 8000, 2000, 0, 0};

// Fills `desc` as the publication description: clears it, builds the record-type table
// (extended: 49 entries, format word 0x8632; plain: 47 entries, 0x0632), and sets the
// signature, the callbacks (with callbacks: ForwardConvertFile and TranslateRecord; without:
// NoConvertFile and NoTranslateRecord), the
// word 0x10000, a file spec of type "G65" with an empty path and the mark -98, the kind 3 and
// StoreCopyCallback. kErrNoMemory (0x4001) when the table cannot be allocated, and then the
// description is all zero and must not be passed to the store library. kErrRefused for a
// null description.
[[nodiscard]] lc::ErrCode InitStoreDesc(STOREDESC* desc, bool withCallbacks, bool extended);

// Allocates the publication record-type table (49 or 47 entries) from the memory library,
// writes every entry and stores its count and pointer in `desc`; nothing else is touched. A
// table the description already holds is not freed: call it on a cleared description.
// kErrNoMemory when the table cannot be allocated (the description unchanged), kErrRefused
// for a null description.
[[nodiscard]] lc::ErrCode BuildStoreTypeTable(STOREDESC* desc, bool extended);

// Fills `desc` as the description of the intermediate store of a 4.x conversion: cleared,
// the 4.x table (45 or 43 entries), signature, format word 0x8500 or 0x0500, the word 0x10000
// and a file spec of type "LC5" with an empty path and no mark; kind 0 and no copy callback.
// With callbacks the conversion is ForwardConvertFile; the byte-order callback is
// NoTranslateRecord all the same, because the byte-order translation knows only the current
// record layouts and would overrun the shorter records of this store. Without callbacks both
// are null. Codes as InitStoreDesc.
[[nodiscard]] lc::ErrCode InitOldStoreDesc4(STOREDESC* desc, bool withCallbacks, bool extended);

// As BuildStoreTypeTable for the 4.x-conversion table.
[[nodiscard]] lc::ErrCode BuildOldStoreTypeTable(STOREDESC* desc, bool extended);

// Fills `desc` as the description of a store in the 6.0 layout: cleared, the 6.0 table (48 or
// 46 entries), signature, format word 0x8600 or 0x0600, the word 0x10000, a file spec of type
// "LC6" with an empty path and the mark -98, kind 2 and StoreCopyCallback. With callbacks the
// conversion is ForwardConvertFile and the byte-order callback NoTranslateRecord (the
// translation knows only the current record sizes); without callbacks both are null. Codes as
// InitStoreDesc.
[[nodiscard]] lc::ErrCode InitOldStoreDesc5(STOREDESC* desc, bool withCallbacks, bool extended);

// As BuildStoreTypeTable for the 6.0 table.
[[nodiscard]] lc::ErrCode BuildOldStoreTypeTable5(STOREDESC* desc, bool extended);

// Frees the description's table, when it has one, through the memory library and clears the
// whole description. A null description is ignored.
void FreeStoreDesc(STOREDESC* desc);

// The answer of the inert callbacks of a description built without callbacks.
inline constexpr lc::ErrCode kErrCallbackInert = 20487;

// The inert callbacks of a description built without callbacks: they do nothing and answer
// kErrCallbackInert (20487), which the store library passes to the opener as a failed open.
[[nodiscard]] std::int16_t NoConvertFile(HSTORE source, HSTORE target);
[[nodiscard]] std::int16_t NoTranslateRecord(std::uint8_t recordType, void* records,
                                             std::uint16_t count);

// The conversion callback of a description built with callbacks: the convert folder's
// convertFile (store/Services.h), asked for at each call, its answer passed up;
// kErrServiceMissing while that table is not registered.
[[nodiscard]] std::int16_t ForwardConvertFile(HSTORE source, HSTORE target);

// The copy callback of the publication description, called by the store library while it
// copies a store into another file.
// - Null source: `other` is a StoreCopyMessage for StoreCopyProgress, whose code is answered.
// - Otherwise `other` is the target's spec (null is refused with kErrRefused). The source's
//   embedded-object pool is copied into the target file through the exchange table and the
//   target's pool closed, and after a copy that succeeded the finishing step runs for both
//   files. A source spec not flagged as already open (0x08) is opened read-only through the
//   registered storage callbacks first, its failure answered at once (kErrRefused while no
//   callbacks are registered), and closed again afterwards. Answers the code of the copy;
//   kErrServiceMissing, neither spec touched, while the exchange table is not registered.
[[nodiscard]] std::int16_t StoreCopyCallback(_FILESPEC* source, void* other);

// Drives the progress indicator during a store copy; the text names the file being written
// (a UTF-8 path, shown in the system code page; text that is not UTF-8 is shown as it
// stands).
// - kind 0: clears the running count, opens one level of `value` units shown after 3 seconds
//   without Cancel, and sets its first line to string 10763 with the text;
// - kind 1: adds `value` to the running count (kept within 32 bits) and steps to it;
// - kind 2: steps to `value` and closes the level.
// Kinds 1 and 2 reach the indicator only while that level is open; its cancel answers are not
// passed on.
// The indicator is the app table's (store/Services.h): kErrServiceMissing, nothing counted,
// while it is not registered. A null message or another kind shows nothing: kNoErr.
[[nodiscard]] lc::ErrCode StoreCopyProgress(const StoreCopyMessage* message);

// 1 when the character counts of a story's block list add up to the length of its character
// stream, else 0. Story storage comes later, so the caller passes the two open lists: the
// block list (records of type 27, each starting with its 16-bit character count) and the
// character stream (type 13). The walk starts at the block list's first element and leaves
// no element locked. 0 for a bad handle, a block list whose records are shorter than two
// bytes, or a walk that ends on an error; an empty block list matches an empty stream.
[[nodiscard]] std::int16_t CheckBlockListTotal(HSTORELIST blockList, HSTORELIST charStream);
