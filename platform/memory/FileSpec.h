// File specs and the storage callback table: the record the memory, store and
// plug-in layers pass to name a file, and the eleven callbacks through which the store
// library reads and writes files without touching them itself.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <cstddef>
#include <cstdint>

// A 292-byte file spec, little-endian; readers address its fields by offset.
//   offset  size  meaning
//   0       2     mark: -98 once the file spec was found usable for the storage callbacks
//   2       4     reserved for the memory library
//   6       1     flags: 0x04 prepare the file before it is created (read by the create
//                 callback), and in the file spec a store keeps, the store has no file of
//                 its own yet (read by the store library and the program's save); 0x08 the
//                 file spec names a file that is already open (its validity is only the mark)
//   7       1     reserved for the memory library
//   8       4     file-type code: three letters and a zero byte ("G65", "T65", ...)
//   12      4     reserved for the memory library
//   16      260   path: UTF-8, POSIX, NUL-terminated
//   276     4     reserved for the memory library
//   280     4     open compound-file storage (a storage handle id), 0 when closed
//   284     4     open store stream of that storage (a stream handle id), 0 when closed
//   288     4     the publication's embedded-object pool kept with the file spec, 0 when none
// The file spec is stored inside some publication records, so its size and offsets never change.
struct _FILESPEC {
    std::int16_t mark;
    std::uint8_t reserved2[4];
    std::uint8_t flags;
    std::uint8_t reserved7;
    std::uint8_t fileType[4];
    std::uint8_t reserved12[4];
    char path[260];
    std::uint8_t reserved276[4];
    std::uint32_t storage;
    std::uint32_t stream;
    std::uint32_t pool;
};
static_assert(sizeof(_FILESPEC) == 292);
static_assert(offsetof(_FILESPEC, flags) == 6);
static_assert(offsetof(_FILESPEC, fileType) == 8);
static_assert(offsetof(_FILESPEC, path) == 16);
static_assert(offsetof(_FILESPEC, storage) == 280);
static_assert(offsetof(_FILESPEC, stream) == 284);
static_assert(offsetof(_FILESPEC, pool) == 288);

inline constexpr std::int16_t kFileSpecMark = -98;
inline constexpr std::uint8_t kSpecPrepareBeforeCreate = 0x04;
inline constexpr std::uint8_t kSpecNoOwnFile = 0x04;   // the same bit, in a store's own spec
inline constexpr std::uint8_t kSpecAlreadyOpen = 0x08;
inline constexpr std::size_t kFileSpecPathSize = 260;

// The storage callbacks, in their registration order. Each answers a 16-bit code, 0 for
// success. Reads and writes move at most 65,535 bytes a call.
//
// The codes they answer, which the store library tells apart at an open:
inline constexpr lc::ErrCode kErrSeekFailed = 16401;        // a seek failed
inline constexpr lc::ErrCode kErrSpecNotMarked = 16402;     // the file spec is not marked usable
inline constexpr lc::ErrCode kErrCreateFailed = 16403;      // the file could not be created
inline constexpr lc::ErrCode kErrNotOpened = 16404;         // not opened (for writing), missing
inline constexpr lc::ErrCode kErrBadOpenMode = 16405;       // an open mode other than 0 and 1
inline constexpr lc::ErrCode kErrNotCompoundFile = 16406;   // no compound file, or no store stream
inline constexpr lc::ErrCode kErrPreparedCreateFailed = 16411;   // create after the preparation
inline constexpr lc::ErrCode kErrFileInUse = 16418;         // in use, on a read-only open
inline constexpr lc::ErrCode kErrDiskFull = 99;             // out of space, a size or commit failed

using SMCreateSpecProc = std::int16_t (*)(_FILESPEC* spec, std::int32_t unused);
using SMOpenCreateProc = std::int16_t (*)(_FILESPEC* spec);
using SMOpenProc = std::int16_t (*)(_FILESPEC* spec, std::int16_t mode);   // 0 read, 1 read-write
using SMDeleteProc = std::int16_t (*)(_FILESPEC* spec);
using SMCloseProc = std::int16_t (*)(_FILESPEC* spec);
using SMReadProc = std::int16_t (*)(_FILESPEC* spec, std::uint32_t offset, std::uint32_t count,
                                    void* buffer);
using SMWriteProc = std::int16_t (*)(_FILESPEC* spec, std::uint32_t offset, std::uint32_t count,
                                     const void* buffer);
using SMFlushProc = std::int16_t (*)(_FILESPEC* spec);
using SMSetEOFProc = std::int16_t (*)(_FILESPEC* spec, std::uint32_t length);
// The stream's length in *length; a failure is a code, never a length of 0.
using SMGetEOFProc = std::int16_t (*)(_FILESPEC* spec, std::uint32_t* length);
// 1 when both specs name the same file, else 0.
using SMSameFileProc = std::int16_t (*)(const _FILESPEC* a, const _FILESPEC* b);

struct StorageCallbacks {
    SMCreateSpecProc createSpec;
    SMOpenCreateProc openCreate;
    SMOpenProc open;
    SMDeleteProc deleteFile;
    SMCloseProc close;
    SMReadProc read;
    SMWriteProc write;
    SMFlushProc flush;
    SMSetEOFProc setEOF;
    SMGetEOFProc getEOF;
    SMSameFileProc sameFile;
};

inline constexpr std::int16_t kStorageCallbacksVersion = -98;

// Registers the table the store library will call (copied). *version must be
// kStorageCallbacksVersion and comes back unchanged on success; another version is refused
// with kErrRefused and the version word set to the one this library speaks. A table with a
// null entry is refused. A second registration replaces the first.
[[nodiscard]] lc::ErrCode VMRegisterStorageCallbacks(const StorageCallbacks* table,
                                                     std::int16_t* version);
// Ends the registration of `version`; kErrRefused when that version is not registered.
[[nodiscard]] lc::ErrCode VMUnregisterStorageCallbacks(std::int16_t version);
// The registered table, or null while none is registered.
const StorageCallbacks* VMGetStorageCallbacks();
