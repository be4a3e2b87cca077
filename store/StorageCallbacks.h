// The storage callbacks: the eleven operations through which the store library reads and
// writes a publication file (a compound file holding the store in its "Leafcraft" stream),
// their registration with the memory library, and the file-spec helpers built on them.
//
//   _FILESPEC spec;
//   if (MakeFileSpec(&spec, "/home/me/brochure.g65", VMMakeFileType("G65")) == 0) ...;
//   if (lc::ErrCode err = smCDOpen(&spec, 0); err != lc::kNoErr) return err;
//   std::uint32_t length = 0;
//   if (lc::ErrCode err = smCDGetEOF(&spec, &length); err != lc::kNoErr) ...;
//   ... smCDRead(&spec, offset, count, buffer) ...
//   lc::IgnoreCode(smCDClose(&spec), "read-only: nothing to lose");
//
// A spec's storage and stream fields (offsets 280 and 284) hold the open storage and stream
// between smCDOpen / smCDOpenCreate and smCDClose, and are 0 otherwise. Codes (named in
// platform/memory/FileSpec.h beside the callback table):
//   16401 seek failed                     16402 spec not marked usable
//   16403 create failed                   16411 create failed after the preparation step
//   16404 folder not writable, or the compound file could not be opened
//   16405 bad open mode                   16406 not a compound file, or no "Leafcraft" stream
//   16418 the file is in use (read-only open)
//   99    out of disk space, or a size or commit failure
//   -1    no stream open, already open, bad argument, or a stream call failed or fell short
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/memory/FileSpec.h"

#include <cstdint>

// ---- The callbacks, in their registration order -------------------------------------------

// Clears the file spec's storage, stream and pool fields without releasing anything: a copy of an
// open spec gets its own fields cleared before reuse. The second argument is ignored. 0, or
// -1 for a null spec.
[[nodiscard]] lc::ErrCode smCDCreateSpec(_FILESPEC* spec, std::int32_t unused);

// Creates the file spec's file as a compound file with an empty "Leafcraft" stream and leaves
// both open for writing (direct: what is written reaches the file at smCDFlush or smCDClose).
// The new file is built and committed under a temporary name beside the target and renamed
// over it only once its stream exists, so a failure leaves no file behind and an old file of
// that name as it was; only a failure to open the renamed file again (another program seizing
// it at that instant, an I/O error) comes after the old file is gone, and then the new one is
// removed too. 16402 without the mark; with flag 0x04 the file is prepared first
// (VMPrepareFileSpec), and then every failure is 16411, else 16403; a target that is open
// elsewhere is not replaced (the failure code). -1 when the file spec is already open.
[[nodiscard]] lc::ErrCode smCDOpenCreate(_FILESPEC* spec);

// Opens the file spec's file: mode 0 read-only, mode 1 read-write (transacted: nothing reaches the
// file before smCDFlush). 16405 for another mode, -1 when the file spec is already open; for mode
// 1, 16404 when no file can be made in its folder. Open failures: the file in use 16418 in
// mode 0 and 16404 in mode 1; not a compound file 16406; anything else 16404. A compound file
// without a "Leafcraft" stream is released again and gives 16406. On failure the file spec's
// fields stay 0.
[[nodiscard]] lc::ErrCode smCDOpen(_FILESPEC* spec, std::int16_t mode);

// Deletes the file spec's file (VMDeleteFile on a copy whose mark is 0); its code passes up.
[[nodiscard]] lc::ErrCode smCDDelete(_FILESPEC* spec);

// Releases the stream, then the storage, and clears both fields. A read-write open drops
// what was not flushed; a created file keeps it (its release commits). The pool field stays:
// the embedded-object code owns it. -1 when a handle was refused or the closing commit failed
// (the fields are cleared all the same); 0 for a closed spec.
[[nodiscard]] lc::ErrCode smCDClose(_FILESPEC* spec);

// Reads / writes exactly `count` bytes at `offset` of the stream. `count` is at most 65,535:
// a larger count is refused whole (-1), never cut. -1 without a stream or for a null buffer
// with a nonzero count; 16401 when the seek fails; -1 when the stream call fails or moves
// fewer bytes than asked (a read past the end, a full disk).
[[nodiscard]] lc::ErrCode smCDRead(_FILESPEC* spec, std::uint32_t offset, std::uint32_t count,
                                   void* buffer);
[[nodiscard]] lc::ErrCode smCDWrite(_FILESPEC* spec, std::uint32_t offset, std::uint32_t count,
                                    const void* buffer);

// Commits the stream (failure -1) and then the storage (failure 99). -1 without a stream.
[[nodiscard]] lc::ErrCode smCDFlush(_FILESPEC* spec);

// Sets the stream's size to (length with its low 10 bits cleared) + 1024, which is always
// more than `length` (2048 gives 3072, 1 gives 1024, 0xFFFFFFFF gives 4 GB). Growth on a
// remote or compressed volume is checked against the free space first (99 when it does not
// fit). -1 without a stream; 99 when the size query or change fails.
[[nodiscard]] lc::ErrCode smCDSetEOF(_FILESPEC* spec, std::uint32_t length);

// The stream's size in *length. -1 without a stream, when the size query fails or when the
// size needs more than 32 bits; *length is 0 after any failure, so only the code tells a
// failure from an empty stream.
[[nodiscard]] lc::ErrCode smCDGetEOF(_FILESPEC* spec, std::uint32_t* length);

// 1 when both specs name the same file (VMSameFile on copies whose mark is 0), else 0.
[[nodiscard]] std::int16_t smCDSameFile(const _FILESPEC* a, const _FILESPEC* b);

// ---- Registration ------------------------------------------------------------------------

// Registers the eleven callbacks with the memory library, once: while registered a call does
// nothing and answers 0. A registration error passes up unchanged; a version word the
// library changed gives -1. Called once at start-up, before any store is opened.
[[nodiscard]] lc::ErrCode RegisterStorageCallbacks();

// Ends the registration, when there is one; the memory library's code passes up (0 when
// nothing was registered). Called at shutdown.
[[nodiscard]] lc::ErrCode UnregisterStorageCallbacks();

// ---- Spec helpers ------------------------------------------------------------------------

// Nonzero when no file can be made in the folder of the file spec's path (also for a null spec or
// an unterminated path). Probes by creating and removing a file of a new, unique name, so no
// file of the user's is ever touched.
[[nodiscard]] std::int16_t IsFolderReadOnly(const _FILESPEC* spec);

// 1 when the file spec may be used with these callbacks, else 0: a spec flagged as naming an open
// file (0x08) answers by its mark; any other is opened read-only and closed again. Only a
// file that is not a compound file or lacks the "Leafcraft" stream answers 0; a missing or
// busy file answers 1 (it may be created or become free).
[[nodiscard]] std::int16_t IsStoreSpecUsable(_FILESPEC* spec);

// Fills the file spec from `path` and the file-type code (VMMakeFileSpec) and marks it -98 when
// IsStoreSpecUsable answers 1; answers that. A path the memory library refuses (null, 260
// bytes or more) answers 0 and leaves the file spec with no mark and an empty path, which callers
// take as "unusable path". 0 for a null spec.
[[nodiscard]] std::int16_t MakeFileSpec(_FILESPEC* spec, const char* path, std::uint32_t fileType);

// smCDCreateSpec on the file spec: done before a copy of a spec is reused for save as, revert or
// reopen. A null spec is ignored.
void ClearSpecStorage(_FILESPEC* spec);

// The storage field, the pool field (0 for a null spec), and a setter of the pool field that
// answers the file spec.
std::uint32_t GetSpecStorage(const _FILESPEC* spec);
std::uint32_t GetSpecPool(const _FILESPEC* spec);
_FILESPEC* SetSpecPool(_FILESPEC* spec, std::uint32_t pool);

// The process-wide word the embedded-object storage code keeps; 0 until it sets one.
std::uint16_t GetOleStorageWord();
// Kept by the embedded-object storage code, which sits above this folder.
void SetOleStorageWord(std::uint16_t word);
