// The embedded-object pool of a publication file: the storage "ObjectPool" beside the main
// stream "Leafcraft" in the file's root storage, holding one sub-storage per embedded or linked
// object, named by the decimal record id of the object's link record. The hyper-content code
// keeps its own storage "HyperContent" in the same pool.
//
//   if (lc::ErrCode err = OpenPubObjectPool(spec); err == kPoolMissing)
//       err = CreatePubObjectPool(spec);
//   HSTORAGE object = 0;
//   ... CreateObjectStorage(GetPubObjectPool(spec), 12, &object) ... write ...
//   lc::IgnoreCode(ReleaseSubStorage(GetPubObjectPool(spec), object), "written");
//   ClosePubObjectPool(spec);
//
// The open pool's storage handle is kept in the _FILESPEC's pool field (GetSpecPool). A
// publication has at most one open pool. Sub-storages of our compound files are direct: what is
// written into the pool is in the root's state at once, and the root's commit (the store's
// flush or save) makes it durable, so closing the pool loses nothing. The pool is closed again
// after each pass that needed it, so that the hyper-content code can open it in its turn.
// A publication that has no file yet (an empty path) keeps its pool in a compound file of its
// own in a private folder; that pool stays open in its _FILESPEC while the publication lives, so that
// the store's copy at its first save carries the objects into the new file.
//
// Codes: 0 done; 2 no pool in the file (open); 1 the file has one already (create); else the
// MapStorageError code of the failure, -1 (0xFFFF) for a refused call or an empty holder.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/memory/FileSpec.h"
#include "platform/ole/Storage.h"

#include <cstddef>
#include <cstdint>

inline constexpr const char* kObjectPoolName = "ObjectPool";
inline constexpr const char* kMainStreamName = "Leafcraft";

inline constexpr lc::ErrCode kPoolExists = 1;
inline constexpr lc::ErrCode kPoolMissing = 2;
// A sub-storage name buffer must hold this many characters (32 and the terminator).
inline constexpr std::size_t kStorageNameSize = 33;

// Structured-storage failure to program code: masked with 0x9FFFFFFF, then 2, 4, 7251, 16385,
// 7249, 7237, 99, 7252 for file not found, too many open files, access denied, no memory, seek
// error, already exists, medium full, in use; 0xFFFF for any other.
[[nodiscard]] lc::ErrCode MapStorageError(HRESULT result);

// The sub-storage name of an object id ("%d") into `name`, which holds `size` characters; -1 and
// nothing written when `size` is below kStorageNameSize.
[[nodiscard]] lc::ErrCode FormatStorageName(std::int32_t id, char* name, std::size_t size);

// ---- The pool of a publication ------------------------------------------------------------

// The open pool's storage, 0 when none is open.
[[nodiscard]] HSTORAGE GetPubObjectPool(const _FILESPEC* spec);
// 0 at once when the pool is open; else opens "ObjectPool" read-write (read-only when the file
// is open only for reading): 0, 2 when the file has none (or there is no file yet), -1 when a
// named file is not open.
[[nodiscard]] lc::ErrCode OpenPubObjectPool(_FILESPEC* spec);
// -1 when a pool is open; creates "ObjectPool": 0, 1 when the file has one already.
[[nodiscard]] lc::ErrCode CreatePubObjectPool(_FILESPEC* spec);
// Discards the pool of a publication without a file (its private compound file and folder go);
// nothing for any other pool. For a publication closed before its first save.
void DiscardScratchPool(HSTORAGE pool);
// Discards the private pool made for `holder` (only its address is compared), which the
// store's copy at the first save carried into the new file: the pool of that file is opened
// or made for that file now, and the file's close goes through here too. Nothing when there is
// none.
void DiscardScratchPoolOf(const _FILESPEC* holder);
// Open, and create when the answer is 2: the callers' pattern everywhere.
[[nodiscard]] lc::ErrCode OpenOrCreatePubObjectPool(_FILESPEC* spec);
// Commits the open pool (its changes then wait for the root's commit); 0xFFFF when none is open.
[[nodiscard]] lc::ErrCode CommitPubObjectPool(_FILESPEC* spec);
// Releases the open pool and clears the field; nothing for a spec without one, or for the pool
// of a publication without a file. Always 0.
lc::ErrCode ClosePubObjectPool(_FILESPEC* spec);
// Copies the whole pool of `source`'s file into `target`'s (opening the source's when it is
// not open, and closing it again then); a source without a pool copies nothing and answers 0.
[[nodiscard]] lc::ErrCode CopyPubObjectPool(_FILESPEC* source, _FILESPEC* target);
// Copies the pool storage into the target's pool: the target's open pool, or the one its file
// holds, or a new one; the target pool is committed. -1 for an empty holder or no target pool.
[[nodiscard]] lc::ErrCode CopyPoolStorage(HSTORAGE pool, _FILESPEC* target);
// Copies every root element of `source`'s file into `target`'s except the storage "ObjectPool"
// and the stream "Leafcraft" (a stream named like the pool, or a storage named like the main
// stream, is copied). Elements that cannot be opened or created are skipped; 0xFFFF when a root
// is missing or the walk fails.
[[nodiscard]] lc::ErrCode CopyRootElements(_FILESPEC* source, _FILESPEC* target);

// ---- Sub-storages of a pool ---------------------------------------------------------------

[[nodiscard]] lc::ErrCode OpenObjectStorage(HSTORAGE pool, std::int32_t id, HSTORAGE* out);
[[nodiscard]] lc::ErrCode CreateObjectStorage(HSTORAGE pool, std::int32_t id, HSTORAGE* out);
// By a name of at most 32 characters (-1 for a longer one).
[[nodiscard]] lc::ErrCode OpenNamedSubStorage(HSTORAGE pool, const char* name, HSTORAGE* out);
[[nodiscard]] lc::ErrCode CreateNamedSubStorage(HSTORAGE pool, const char* name, HSTORAGE* out);
[[nodiscard]] lc::ErrCode ReleaseSubStorage(HSTORAGE pool, HSTORAGE storage);
// Removes the object's sub-storage; one that is not there counts as removed.
[[nodiscard]] lc::ErrCode DestroyObjectStorage(HSTORAGE pool, std::int32_t id);
// Copies sub-storage `id` into the target file's pool (opened or created) as `newId`; both
// sub-storages are released in every case.
[[nodiscard]] lc::ErrCode CopyObjectStorage(HSTORAGE pool, std::int32_t id, _FILESPEC* target,
                                            std::int32_t newId);
// The bytes of every stream under `storage`, recursively; -1 and *bytes untouched when a step
// fails or the sum reaches 2^32.
[[nodiscard]] lc::ErrCode GetStorageSize(HSTORAGE storage, std::uint32_t* bytes);
