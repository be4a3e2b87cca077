// Stands in for structured storage: compound files (the published compound-file binary format,
// version 3, 512-byte sectors) opened read-only or read-write, direct or transacted, with
// storages and streams inside them. Only the operations the program calls, under the names it
// calls them by, over 32-bit handle ids. Sits on platform/base and libc.
//
//   HSTORAGE root = 0;
//   if (FAILED(StgOpenStorage(path, STGM_READWRITE | STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE, &root)))
//       return ...;
//   HSTREAM stream = 0;
//   HRESULT hr = StorageOpenStream(root, "Leafcraft", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &stream);
//   ... StreamSeek / StreamRead / StreamWrite / StreamSetSize ...
//   hr = StorageCommit(root, STGC_DEFAULT);     // the new file replaces the old one whole
//   IgnoreResult(StreamRelease(stream), "done");
//   IgnoreResult(StorageRelease(root), "done");
//
// Rules every call keeps:
// - A handle that was never issued, was released or belongs to the other table gives
//   STG_E_INVALIDHANDLE; an out-parameter is set to 0 on every failure.
// - Element names are UTF-8, at most 31 UTF-16 units, none of / \ : ! and not empty
//   (STG_E_INVALIDNAME); they compare with ASCII case folding.
// - Streams and sub-storages are opened and created STGM_SHARE_EXCLUSIVE (anything else is
//   STG_E_INVALIDFLAG) and at most once at a time (a second open is STG_E_ACCESSDENIED). They
//   are direct: their changes go straight into their root's state, and the root's commit makes
//   them durable. STGM_TRANSACTED is accepted only on the root.
// - Releasing a storage reverts every element opened beneath it: those handles then answer
//   STG_E_REVERTED to everything but their own release. Releasing or reverting the root does so
//   for every handle of the file and, for the root, unlocks the file.
// - A root commit writes the whole new file beside the old one, flushes it, renames it over the
//   old one and flushes the folder. A failed commit leaves the old file and the open state as
//   they were, so the commit can be retried.
// - A transacted root released without a commit drops its changes. A direct read-write root
//   commits when released (and reports that commit's result); either way the handle is gone.
// - A root holds an OS file lock while open: STGM_SHARE_EXCLUSIVE / STGM_SHARE_DENY_READ and
//   every writer take it exclusively, a STGM_SHARE_DENY_WRITE reader shared, and a
//   STGM_SHARE_DENY_NONE reader none. A conflicting open in this or another process gets
//   STG_E_SHAREVIOLATION.
// - Damaged or hostile files give STG_E_INVALIDHEADER (not a compound file, or one of a kind we
//   do not read) or STG_E_DOCFILECORRUPT; no input makes a call crash or loop.
// - Running out of memory gives STG_E_INSUFFICIENTMEMORY; no call throws. A call refused for
//   memory has changed nothing and handed out no handle (StorageCopyTo keeps what it copied
//   before the refusal), the handles it was given stay usable, and a file on disk is the old
//   one or, for a commit refused after its rename, the new one. Releases never fail for want
//   of memory.
// Calls are serialised by one lock; handles may be used from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using HRESULT = std::int32_t;
using HSTORAGE = std::uint32_t;   // 0 = none
using HSTREAM = std::uint32_t;    // 0 = none

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001u);
inline constexpr HRESULT STG_E_FILENOTFOUND = static_cast<HRESULT>(0x80030002u);
inline constexpr HRESULT STG_E_PATHNOTFOUND = static_cast<HRESULT>(0x80030003u);
inline constexpr HRESULT STG_E_TOOMANYOPENFILES = static_cast<HRESULT>(0x80030004u);
inline constexpr HRESULT STG_E_ACCESSDENIED = static_cast<HRESULT>(0x80030005u);
inline constexpr HRESULT STG_E_INVALIDHANDLE = static_cast<HRESULT>(0x80030006u);
inline constexpr HRESULT STG_E_INSUFFICIENTMEMORY = static_cast<HRESULT>(0x80030008u);
inline constexpr HRESULT STG_E_INVALIDPOINTER = static_cast<HRESULT>(0x80030009u);
inline constexpr HRESULT STG_E_WRITEFAULT = static_cast<HRESULT>(0x8003001Du);
inline constexpr HRESULT STG_E_READFAULT = static_cast<HRESULT>(0x8003001Eu);
inline constexpr HRESULT STG_E_SHAREVIOLATION = static_cast<HRESULT>(0x80030020u);
inline constexpr HRESULT STG_E_LOCKVIOLATION = static_cast<HRESULT>(0x80030021u);
inline constexpr HRESULT STG_E_FILEALREADYEXISTS = static_cast<HRESULT>(0x80030050u);
inline constexpr HRESULT STG_E_INVALIDPARAMETER = static_cast<HRESULT>(0x80030057u);
inline constexpr HRESULT STG_E_MEDIUMFULL = static_cast<HRESULT>(0x80030070u);
inline constexpr HRESULT STG_E_INVALIDHEADER = static_cast<HRESULT>(0x800300FBu);
inline constexpr HRESULT STG_E_INVALIDNAME = static_cast<HRESULT>(0x800300FCu);
inline constexpr HRESULT STG_E_INVALIDFLAG = static_cast<HRESULT>(0x800300FFu);
inline constexpr HRESULT STG_E_REVERTED = static_cast<HRESULT>(0x80030102u);
inline constexpr HRESULT STG_E_DOCFILECORRUPT = static_cast<HRESULT>(0x80030109u);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Open and create modes: one access value, one share value and the flags, or-ed together.
inline constexpr std::uint32_t STGM_READ = 0x0;
inline constexpr std::uint32_t STGM_WRITE = 0x1;
inline constexpr std::uint32_t STGM_READWRITE = 0x2;
inline constexpr std::uint32_t STGM_SHARE_DENY_NONE = 0x40;
inline constexpr std::uint32_t STGM_SHARE_DENY_READ = 0x30;
inline constexpr std::uint32_t STGM_SHARE_DENY_WRITE = 0x20;
inline constexpr std::uint32_t STGM_SHARE_EXCLUSIVE = 0x10;
inline constexpr std::uint32_t STGM_DIRECT = 0x0;
inline constexpr std::uint32_t STGM_TRANSACTED = 0x10000;
inline constexpr std::uint32_t STGM_CREATE = 0x1000;
inline constexpr std::uint32_t STGM_FAILIFTHERE = 0x0;

inline constexpr std::uint32_t STGC_DEFAULT = 0;

inline constexpr std::uint32_t STREAM_SEEK_SET = 0;
inline constexpr std::uint32_t STREAM_SEEK_CUR = 1;
inline constexpr std::uint32_t STREAM_SEEK_END = 2;

// Element kinds as StorageEnumElements reports them.
inline constexpr std::uint32_t STGTY_STORAGE = 1;
inline constexpr std::uint32_t STGTY_STREAM = 2;

// Creates the compound file at pathUtf8 holding an empty root storage, and opens it. The mode
// needs write access. STGM_CREATE replaces an existing file (STG_E_SHAREVIOLATION while it is
// locked); without it an existing path gives STG_E_FILEALREADYEXISTS. In direct mode the empty
// file is on disk when the call returns; with STGM_TRANSACTED nothing is written until the first
// StorageCommit, and an old file under the path stays whole (and locked) until then -- a release
// without a commit leaves it as it was. On failure *out is 0 and an existing file is untouched.
// A direct create whose new file is in place but whose folder could not be flushed succeeds:
// the next StorageCommit, or the release, flushes it again and reports a failure.
[[nodiscard]] HRESULT StgCreateDocfile(const char* pathUtf8, std::uint32_t mode, HSTORAGE* out);

// Opens an existing compound file. A missing file gives STG_E_FILENOTFOUND, a file that is not
// a compound file STG_E_INVALIDHEADER, a damaged one STG_E_DOCFILECORRUPT, a locked one
// STG_E_SHAREVIOLATION. Write access needs a file we may write (else STG_E_ACCESSDENIED).
[[nodiscard]] HRESULT StgOpenStorage(const char* pathUtf8, std::uint32_t mode, HSTORAGE* out);

// S_OK when the file starts with a compound-file header, S_FALSE when it does not, an error
// (STG_E_FILENOTFOUND, ...) when it cannot be read. Looks at the header only.
[[nodiscard]] HRESULT StgIsStorageFile(const char* pathUtf8);

// Creates a stream (or storage) in the storage and opens it. STGM_CREATE replaces an element of
// that name (unless it is open: STG_E_ACCESSDENIED); without it the name gives
// STG_E_FILEALREADYEXISTS. Needs write access to the storage and in the mode.
[[nodiscard]] HRESULT StorageCreateStream(HSTORAGE storage, const char* nameUtf8, std::uint32_t mode,
                                          HSTREAM* out);
// Opens a stream (or storage) of the storage; a missing name, or an element of the other kind,
// gives STG_E_FILENOTFOUND. Write access in the mode needs write access to the storage.
[[nodiscard]] HRESULT StorageOpenStream(HSTORAGE storage, const char* nameUtf8, std::uint32_t mode,
                                        HSTREAM* out);
[[nodiscard]] HRESULT StorageCreateStorage(HSTORAGE storage, const char* nameUtf8, std::uint32_t mode,
                                           HSTORAGE* out);
[[nodiscard]] HRESULT StorageOpenStorage(HSTORAGE storage, const char* nameUtf8, std::uint32_t mode,
                                         HSTORAGE* out);
// Removes an element (a storage with everything in it). STG_E_FILENOTFOUND when there is none,
// STG_E_ACCESSDENIED when it is open or the storage is read-only.
[[nodiscard]] HRESULT StorageDestroyElement(HSTORAGE storage, const char* nameUtf8);
// Root: writes the new file beside the old one and renames it over (nothing to do when nothing
// changed). Sub-storage: S_OK, its changes are already in its root's state.
[[nodiscard]] HRESULT StorageCommit(HSTORAGE storage, std::uint32_t flags);
// Transacted root: drops every change since the last commit and reverts every open element.
// Anything else: S_OK, nothing to drop.
[[nodiscard]] HRESULT StorageRevert(HSTORAGE storage);
[[nodiscard]] HRESULT StorageRelease(HSTORAGE storage);

struct StorageElementInfo {
    std::string name;            // UTF-8; a lone surrogate in the file reads as U+FFFD
    std::uint32_t type = 0;      // STGTY_STORAGE or STGTY_STREAM
    std::uint64_t size = 0;      // streams: bytes; storages: 0
    std::uint8_t clsid[16] = {};
};
// The storage's elements, in the order of the directory (names ascending by length, then
// case-folded units). *out is cleared first and stays empty on failure.
[[nodiscard]] HRESULT StorageEnumElements(HSTORAGE storage, std::vector<StorageElementInfo>* out);
// Copies every element of `from` into `to`, and the class id of `from`: streams replace streams
// of the same name, storages merge into storages of the same name, an element of the other kind
// is replaced. Refused before anything changes when an element it would replace is open
// (STG_E_ACCESSDENIED) or `to` lies inside `from` (STG_E_ACCESSDENIED). A failure midway (a
// read fault, no memory) keeps the elements copied so far; the copy can be run again.
[[nodiscard]] HRESULT StorageCopyTo(HSTORAGE from, HSTORAGE to);

// Moves the position; a position before 0 gives STG_E_INVALIDFUNCTION and moves nothing. A
// position past the end is allowed: a write there fills the gap with zeros.
[[nodiscard]] HRESULT StreamSeek(HSTREAM stream, std::int64_t move, std::uint32_t origin,
                                 std::uint64_t* newPosition /*nullable*/);
// Reads up to count bytes from the position; fewer at the end (S_OK with *done < count).
[[nodiscard]] HRESULT StreamRead(HSTREAM stream, void* buffer, std::uint32_t count,
                                 std::uint32_t* done /*nullable*/);
// Writes count bytes at the position, growing the stream. STG_E_MEDIUMFULL when the stream
// would pass 2 GiB - 1; *done is then 0 and nothing is written.
[[nodiscard]] HRESULT StreamWrite(HSTREAM stream, const void* buffer, std::uint32_t count,
                                  std::uint32_t* done /*nullable*/);
// Truncates or grows (with zeros) the stream; the position does not move.
[[nodiscard]] HRESULT StreamSetSize(HSTREAM stream, std::uint64_t size);
[[nodiscard]] HRESULT StreamGetSize(HSTREAM stream, std::uint64_t* size);
// S_OK: streams are direct, their root's commit makes them durable.
[[nodiscard]] HRESULT StreamCommit(HSTREAM stream, std::uint32_t flags);
[[nodiscard]] HRESULT StreamRelease(HSTREAM stream);

// Marks a result that is ignored on purpose; `why` documents the reason at the call site.
inline void IgnoreResult(HRESULT, const char* /*why*/) {}
