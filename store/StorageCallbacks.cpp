// The storage callbacks over the compound-file layer.
//
// A spec is in one of two states, told apart by its storage and stream fields:
//
//        smCDOpen / smCDOpenCreate (both fields set together, or neither)
//   CLOSED ----------------------------------------------------------> OPEN
//      ^                                                               |
//      +------------------------- smCDClose ---------------------------+
//
//   CLOSED  storage == 0 and stream == 0. Read, write, flush, size calls answer -1.
//   OPEN    both fields hold live handles of platform/ole. smCDOpen and smCDOpenCreate
//           answer -1, so a handle is never overwritten and lost.
// smCDCreateSpec clears the fields without releasing: it is for copies of an open spec,
// whose handles belong to the original.
//
// Promises:
//   1. A failed open or create leaves the file spec CLOSED and releases whatever it opened.
//   2. smCDOpenCreate never changes the file under the file spec's name: the new compound file is
//      created transacted, so nothing reaches the path until the first smCDFlush commits a
//      complete file (written beside and renamed over). A failed create, or a save released
//      before its flush, leaves no new file and an old file as it was. A target that is open
//      elsewhere is not replaced.
//   3. Reads and writes move all the bytes asked for or report an error; a count is never cut.
//   4. Probing a folder for writability creates only a file of a fresh unique name.
#include "store/StorageCallbacks.h"

#include "platform/memory/FileSpecOps.h"
#include "platform/ole/OleFile.h"
#include "platform/ole/Storage.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr const char* kStreamName = "Leafcraft";
constexpr std::uint32_t kMaxCount = 0xFFFF;

struct CallbackState {
    bool registered = false;
    std::uint16_t oleStorageWord = 0;
};

CallbackState& State()
{
    static CallbackState state;
    return state;
}

// The file spec's path, or null when the field is empty or lacks its NUL (a damaged record).
const char* SpecPath(const _FILESPEC* spec)
{
    if (!std::memchr(spec->path, 0, kFileSpecPathSize) || spec->path[0] == '\0')
        return nullptr;
    return spec->path;
}

bool IsOpen(const _FILESPEC* spec)
{
    return spec->storage != 0 || spec->stream != 0;
}

// Releases what a failed or trial open made; nothing was written through it that matters.
void ReleaseUnused(HSTORAGE storage, HSTREAM stream)
{
    if (stream && FAILED(StreamRelease(stream)))
        lc::IgnoreCode(lc::kErrRefused, "a stream opened here is live");
    if (storage && FAILED(StorageRelease(storage)))
        lc::IgnoreCode(lc::kErrRefused, "a storage opened here is live");
}

// The file interface under compound files: the one in place, so that tests which swap in
// files in memory reach these files too.
lc::ole::OleFileSystem& FileSystem()
{
    return lc::ole::CurrentOleFileSystem();
}

// Makes an empty file of a fresh name in the folder of `target`, with the permissions of
// `target` when it exists; its name in *tempPath.
bool CreateTempBeside(const std::string& target, std::string* tempPath)
{
    std::unique_ptr<lc::ole::OleFile> file;
    if (FAILED(FileSystem().CreateBeside(target, lc::ole::FileLock::None, &file, tempPath)))
        return false;
    file.reset();   // closed: only its name is wanted
    return true;
}

void RemoveTemp(const std::string& tempPath)
{
    if (FAILED(FileSystem().Remove(tempPath)))
        lc::IgnoreCode(lc::kErrRefused, "a stray temporary file harms nothing");
}

lc::ErrCode MapOpenFailure(HRESULT result, std::int16_t mode)
{
    if ((result == STG_E_SHAREVIOLATION || result == STG_E_LOCKVIOLATION) && mode == 0)
        return kErrFileInUse;
    // A damaged compound file is as unusable as one that is none at all.
    if (result == STG_E_INVALIDHEADER || result == STG_E_DOCFILECORRUPT)
        return kErrNotCompoundFile;
    return kErrNotOpened;
}

}  // namespace

lc::ErrCode smCDCreateSpec(_FILESPEC* spec, std::int32_t /*unused*/)
{
    if (!spec)
        return lc::Fail(lc::kErrRefused);
    spec->storage = 0;
    spec->stream = 0;
    spec->pool = 0;
    return lc::kNoErr;
}

lc::ErrCode smCDOpenCreate(_FILESPEC* spec)
{
    if (!spec)
        return lc::Fail(lc::kErrRefused);
    if (spec->mark != kFileSpecMark)
        return lc::Fail(kErrSpecNotMarked);
    if (IsOpen(spec))
        return lc::Fail(lc::kErrRefused);
    lc::ErrCode failure = kErrCreateFailed;
    if (spec->flags & kSpecPrepareBeforeCreate) {
        if (VMPrepareFileSpec(spec) != lc::kNoErr)
            return lc::Fail(kErrPreparedCreateFailed);
        failure = kErrPreparedCreateFailed;
    }
    const char* path = SpecPath(spec);
    // Nothing reaches the folder before the first flush, so ask now whether a file can be
    // made there at all.
    if (!path || IsFolderReadOnly(spec))
        return lc::Fail(failure);

    // A transacted create writes nothing under the path until the first flush commits it: an
    // old file there stays whole, and locked against other openers, until the new one is
    // complete; a save that fails before its flush leaves it as it was.
    HSTORAGE storage = 0;
    HSTREAM stream = 0;
    if (FAILED(StgCreateDocfile(path, STGM_CREATE | STGM_TRANSACTED | STGM_READWRITE |
                                          STGM_SHARE_EXCLUSIVE,
                                &storage)) ||
        FAILED(StorageCreateStream(storage, kStreamName, STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                   &stream))) {
        ReleaseUnused(storage, stream);
        return lc::Fail(failure);
    }
    spec->storage = storage;
    spec->stream = stream;
    return lc::kNoErr;
}

lc::ErrCode smCDOpen(_FILESPEC* spec, std::int16_t mode)
{
    if (!spec)
        return lc::Fail(lc::kErrRefused);
    if (mode != 0 && mode != 1)
        return lc::Fail(kErrBadOpenMode);
    if (IsOpen(spec))
        return lc::Fail(lc::kErrRefused);
    const char* path = SpecPath(spec);
    if (!path)
        return lc::Fail(kErrNotOpened);
    if (mode == 1 && IsFolderReadOnly(spec))
        return lc::Fail(kErrNotOpened);

    const std::uint32_t storageMode =
        mode == 0 ? STGM_READ | STGM_SHARE_EXCLUSIVE
                  : STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    HSTORAGE storage = 0;
    if (const HRESULT result = StgOpenStorage(path, storageMode, &storage); FAILED(result))
        return lc::Fail(MapOpenFailure(result, mode));
    const std::uint32_t streamMode = (mode == 0 ? STGM_READ : STGM_READWRITE) | STGM_SHARE_EXCLUSIVE;
    HSTREAM stream = 0;
    if (FAILED(StorageOpenStream(storage, kStreamName, streamMode, &stream))) {
        ReleaseUnused(storage, 0);
        return lc::Fail(kErrNotCompoundFile);
    }
    spec->storage = storage;
    spec->stream = stream;
    return lc::kNoErr;
}

lc::ErrCode smCDDelete(_FILESPEC* spec)
{
    if (!spec)
        return lc::Fail(lc::kErrRefused);
    _FILESPEC copy = *spec;
    copy.mark = 0;
    return VMDeleteFile(&copy);
}

lc::ErrCode smCDClose(_FILESPEC* spec)
{
    if (!spec)
        return lc::Fail(lc::kErrRefused);
    bool refused = false;
    if (spec->stream)
        refused |= FAILED(StreamRelease(spec->stream));
    if (spec->storage)
        refused |= FAILED(StorageRelease(spec->storage));
    spec->stream = 0;
    spec->storage = 0;
    return refused ? lc::Fail(lc::kErrRefused) : lc::kNoErr;
}

lc::ErrCode smCDRead(_FILESPEC* spec, std::uint32_t offset, std::uint32_t count, void* buffer)
{
    if (!spec || !spec->stream || count > kMaxCount || (count && !buffer))
        return lc::Fail(lc::kErrRefused);
    std::uint64_t position = 0;
    if (FAILED(StreamSeek(spec->stream, offset, STREAM_SEEK_SET, &position)))
        return lc::Fail(kErrSeekFailed);
    std::uint32_t done = 0;
    if (FAILED(StreamRead(spec->stream, buffer, count, &done)) || done != count)
        return lc::Fail(lc::kErrRefused);
    return lc::kNoErr;
}

lc::ErrCode smCDWrite(_FILESPEC* spec, std::uint32_t offset, std::uint32_t count,
                      const void* buffer)
{
    if (!spec || !spec->stream || count > kMaxCount || (count && !buffer))
        return lc::Fail(lc::kErrRefused);
    std::uint64_t position = 0;
    if (FAILED(StreamSeek(spec->stream, offset, STREAM_SEEK_SET, &position)))
        return lc::Fail(kErrSeekFailed);
    std::uint32_t done = 0;
    if (FAILED(StreamWrite(spec->stream, buffer, count, &done)) || done != count)
        return lc::Fail(lc::kErrRefused);
    return lc::kNoErr;
}

lc::ErrCode smCDFlush(_FILESPEC* spec)
{
    if (!spec || !spec->stream)
        return lc::Fail(lc::kErrRefused);
    if (FAILED(StreamCommit(spec->stream, STGC_DEFAULT)))
        return lc::Fail(lc::kErrRefused);
    if (FAILED(StorageCommit(spec->storage, STGC_DEFAULT)))
        return lc::Fail(kErrDiskFull);
    return lc::kNoErr;
}

lc::ErrCode smCDSetEOF(_FILESPEC* spec, std::uint32_t length)
{
    if (!spec || !spec->stream)
        return lc::Fail(lc::kErrRefused);
    std::uint64_t size = 0;
    if (FAILED(StreamGetSize(spec->stream, &size)))
        return lc::Fail(kErrDiskFull);
    // In 64 bits: in 32 the last kilobyte of lengths would wrap to a size of 0.
    const std::uint64_t newSize = (std::uint64_t{length} & ~std::uint64_t{1023}) + 1024;
    if (newSize > size) {
        std::uint32_t volume = 0;
        DiskSpace space{};
        // A failed query skips the early answer; the writes still report a full disk.
        if (VMGetVolumeFlags(spec->path, &volume) == lc::kNoErr &&
            (volume & (kVolumeRemote | kVolumeCompressed)) &&
            VMGetDiskFreeSpace(spec->path, &space) == lc::kNoErr) {
            const std::uint64_t freeBytes = std::uint64_t{space.sectorsPerCluster} *
                                            space.bytesPerSector * space.freeClusters;
            if (newSize - size > freeBytes)
                return lc::Fail(kErrDiskFull);
        }
    }
    if (FAILED(StreamSetSize(spec->stream, newSize)))
        return lc::Fail(kErrDiskFull);
    return lc::kNoErr;
}

lc::ErrCode smCDGetEOF(_FILESPEC* spec, std::uint32_t* length)
{
    if (length)
        *length = 0;
    if (!spec || !spec->stream || !length)
        return lc::Fail(lc::kErrRefused);
    std::uint64_t size = 0;
    if (FAILED(StreamGetSize(spec->stream, &size)) || size > 0xFFFFFFFFull)
        return lc::Fail(lc::kErrRefused);
    *length = static_cast<std::uint32_t>(size);
    return lc::kNoErr;
}

std::int16_t smCDSameFile(const _FILESPEC* a, const _FILESPEC* b)
{
    if (!a || !b)
        return 0;
    _FILESPEC copyA = *a;
    _FILESPEC copyB = *b;
    copyA.mark = 0;
    copyB.mark = 0;
    return VMSameFile(&copyA, &copyB);
}

lc::ErrCode RegisterStorageCallbacks()
{
    CallbackState& state = State();
    if (state.registered)
        return lc::kNoErr;
    const StorageCallbacks table{
        smCDCreateSpec, smCDOpenCreate, smCDOpen, smCDDelete,  smCDClose,   smCDRead,
        smCDWrite,      smCDFlush,      smCDSetEOF, smCDGetEOF, smCDSameFile,
    };
    std::int16_t version = kStorageCallbacksVersion;
    if (const lc::ErrCode err = VMRegisterStorageCallbacks(&table, &version); err != lc::kNoErr)
        return err;
    if (version != kStorageCallbacksVersion)
        return lc::Fail(lc::kErrRefused);
    state.registered = true;
    return lc::kNoErr;
}

lc::ErrCode UnregisterStorageCallbacks()
{
    CallbackState& state = State();
    if (!state.registered)
        return lc::kNoErr;
    state.registered = false;
    return VMUnregisterStorageCallbacks(kStorageCallbacksVersion);
}

std::int16_t IsFolderReadOnly(const _FILESPEC* spec)
{
    if (!spec || !std::memchr(spec->path, 0, kFileSpecPathSize))
        return 1;
    char folder[kFileSpecPathSize];
    if (VMGetPathFolder(spec->path, folder, sizeof folder) != lc::kNoErr)
        return 1;
    // The probe file gets a fresh name, made exclusively: no file of the user's is touched.
    // Nothing here can raise a critical-error box, so no error mode is set around it.
    std::string probe;
    if (!CreateTempBeside(std::string(folder) + "/lc.tmp", &probe))
        return 1;
    RemoveTemp(probe);
    return 0;
}

std::int16_t IsStoreSpecUsable(_FILESPEC* spec)
{
    if (!spec)
        return 0;
    if (spec->flags & kSpecAlreadyOpen)
        return spec->mark == kFileSpecMark ? 1 : 0;
    const lc::ErrCode err = smCDOpen(spec, 0);
    if (err == lc::kNoErr) {
        lc::IgnoreCode(smCDClose(spec), "only a trial open");
        return 1;
    }
    return err == kErrNotCompoundFile ? 0 : 1;
}

std::int16_t MakeFileSpec(_FILESPEC* spec, const char* path, std::uint32_t fileType)
{
    if (!spec)
        return 0;
    if (VMMakeFileSpec(spec, path, fileType) != lc::kNoErr) {
        spec->mark = 0;
        spec->path[0] = '\0';
        return 0;
    }
    const std::int16_t usable = IsStoreSpecUsable(spec);
    if (usable)
        spec->mark = kFileSpecMark;
    return usable;
}

void ClearSpecStorage(_FILESPEC* spec)
{
    if (spec)
        lc::IgnoreCode(smCDCreateSpec(spec, 0), "cannot fail for a spec");
}

std::uint32_t GetSpecStorage(const _FILESPEC* spec)
{
    return spec ? spec->storage : 0;
}

std::uint32_t GetSpecPool(const _FILESPEC* spec)
{
    return spec ? spec->pool : 0;
}

_FILESPEC* SetSpecPool(_FILESPEC* spec, std::uint32_t pool)
{
    if (spec)
        spec->pool = pool;
    return spec;
}

std::uint16_t GetOleStorageWord()
{
    return State().oleStorageWord;
}

void SetOleStorageWord(std::uint16_t word)
{
    State().oleStorageWord = word;
}
