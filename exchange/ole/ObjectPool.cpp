/*
 * Keeps the storage that holds a publication's embedded objects: one sub-storage in its compound
 * file, with a child storage for each object, named by the object's decimal id. The open handle
 * lives in the _FILESPEC, so opening or creating the pool sets that field and the later calls read
 * it back. A publication with no storage and an empty path gets a scratch pool in a private folder
 * instead, tracked in a process-wide table until a file-backed pool is opened or created for the
 * same spec, or it is discarded. The copy functions carry pools, single objects or the remaining
 * root elements from one publication to another. Storage failures are turned into the program's
 * own error codes on the way out.
 */
#include "exchange/ole/ObjectPool.h"

#include "exchange/ole/PrivateFolder.h"
#include "store/StorageCallbacks.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Sub-storages are direct in our compound files (only a root is transacted): the pool and the
// objects' storages are opened read-write, share-exclusive.
constexpr std::uint32_t kPoolWriteMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
// Still exclusive, so a storage opened for reading must be released before the same element can be
// opened again; the helpers below therefore release what they open on each path.
constexpr std::uint32_t kPoolReadMode = STGM_READ | STGM_SHARE_EXCLUSIVE;
// One byte of the name buffer is kept for the terminating zero.
constexpr std::size_t kMaxNamedLength = kStorageNameSize - 1;
// 1 MiB, the most one read moves: a stream of 2.5 MiB is copied in reads of at most this size, and
// a last read of 0 bytes ends the loop.
constexpr std::uint32_t kCopyChunk = 1u << 20;

// The pools of publications that have no file yet, by pool handle: each in a compound file of
// its own in a private folder. Such a pool stays open while its publication lives, in the
// _FILESPEC's pool field, so that the store's copy at the first save carries it into the new file.
struct ScratchPool {
    // The pool is a sub-storage of this root, so the root stays open as long as the pool handle is
    // in use and is released after it.
    HSTORAGE root = 0;
    std::string folder;
    // Only compared by address here, never followed: the entry is found again only while the
    // publication keeps the same _FILESPEC object.
    const _FILESPEC* holder = nullptr;   // the publication's spec it was made for
};

// At exit the files go; their handles are left to the storage layer, which may be gone by then.
struct ScratchPoolTable {
    std::map<HSTORAGE, ScratchPool> pools;
    ~ScratchPoolTable()
    {
        for (const auto& [pool, scratch] : pools) {
            ::unlink((scratch.folder + "/pool").c_str());
            ::rmdir(scratch.folder.c_str());
        }
    }
};

// The table is built at the first call, and its destructor then runs at normal program exit to
// remove files that were not discarded earlier.
std::map<HSTORAGE, ScratchPool>& ScratchPools()
{
    static ScratchPoolTable table;
    return table.pools;
}

// Tells a pool in a private folder from one inside a publication's file. Closing depends on this,
// because the two kinds have different lifetimes.
bool IsScratchPool(HSTORAGE pool)
{
    return pool != 0 && ScratchPools().count(pool) != 0;
}

// Makes the folder, the compound file and the pool inside it, then records them and puts the pool
// in the spec. On failure nothing is recorded and the spec is left untouched.
lc::ErrCode CreateScratchPool(_FILESPEC* spec)
{
    ScratchPool scratch;
    if (!MakePrivateFolder("lc-pool-", &scratch.folder))
        return lc::Fail(lc::kErrRefused);
    const std::string file = scratch.folder + "/pool";
    HSTORAGE pool = 0;
    HRESULT hr = StgCreateDocfile(file.c_str(), STGM_CREATE | kPoolWriteMode, &scratch.root);
    if (SUCCEEDED(hr))
        hr = StorageCreateStorage(scratch.root, kObjectPoolName, kPoolWriteMode, &pool);
    if (FAILED(hr)) {
        // The root is nonzero when the file was made but the pool in it was not. The file goes
        // before the folder, since rmdir removes only an empty folder.
        if (scratch.root)
            IgnoreResult(StorageRelease(scratch.root), "unused");
        ::unlink(file.c_str());
        ::rmdir(scratch.folder.c_str());
        return lc::Fail(MapStorageError(hr));
    }
    scratch.holder = spec;
    ScratchPools()[pool] = scratch;
    SetSpecPool(spec, pool);
    return lc::kNoErr;
}

bool NameFits(const char* name)
{
    return name && name[0] != '\0' && std::strlen(name) <= kMaxNamedLength;
}

// Shared by the id-based and the name-based calls. A null or empty name, or one that does not fit
// the name buffer, is refused before the storage layer is asked.
lc::ErrCode OpenSub(HSTORAGE pool, const char* name, bool create, HSTORAGE* out)
{
    // Cleared before any check, so that after a refusal the caller holds 0, which
    // ReleaseSubStorage accepts; CopyObjectStorage relies on this.
    if (out)
        *out = 0;
    if (!pool || !out || !NameFits(name))
        return lc::Fail(lc::kErrRefused);
    HRESULT hr = create ? StorageCreateStorage(pool, name, kPoolWriteMode, out)
                        : StorageOpenStorage(pool, name, kPoolWriteMode, out);
    // A pool read from a file opened for reading gives its objects for reading.
    if (hr == STG_E_ACCESSDENIED && !create)
        hr = StorageOpenStorage(pool, name, kPoolReadMode, out);
    return SUCCEEDED(hr) ? lc::kNoErr : lc::Fail(MapStorageError(hr));
}

lc::ErrCode SubName(std::int32_t id, char (&name)[kStorageNameSize])
{
    return FormatStorageName(id, name, sizeof name);
}

// Copies the whole stream `name` of `from` into a new stream of `to`; false when either cannot
// be had (the element is then skipped).
bool CopyRootStream(HSTORAGE from, HSTORAGE to, const char* name)
{
    HSTREAM in = 0;
    if (FAILED(StorageOpenStream(from, name, kPoolReadMode, &in)))
        return false;
    HSTREAM out = 0;
    bool done = false;
    if (SUCCEEDED(StorageCreateStream(to, name, kPoolWriteMode, &out))) {
        std::vector<std::uint8_t> buffer(kCopyChunk);
        done = true;
        for (;;) {
            std::uint32_t got = 0;
            if (FAILED(StreamRead(in, buffer.data(), kCopyChunk, &got))) {
                done = false;
                break;
            }
            // A successful read of no bytes is the end of the stream; an empty stream gets here on
            // the first pass and counts as copied.
            if (got == 0)
                break;
            std::uint32_t put = 0;
            // A short write counts as a failure even when the call itself succeeds, otherwise
            // bytes would be missing without notice.
            if (FAILED(StreamWrite(out, buffer.data(), got, &put)) || put != got) {
                done = false;
                break;
            }
        }
        IgnoreResult(StreamCommit(out, STGC_DEFAULT), "streams are direct");
        IgnoreResult(StreamRelease(out), "copied");
    }
    IgnoreResult(StreamRelease(in), "read only");
    return done;
}

// Copies a whole sub-storage with everything below it. It reports success only if both the copy
// and the commit of the new storage succeed.
bool CopyRootStorage(HSTORAGE from, HSTORAGE to, const char* name)
{
    HSTORAGE in = 0;
    if (FAILED(StorageOpenStorage(from, name, kPoolReadMode, &in)))
        return false;
    HSTORAGE out = 0;
    bool done = false;
    if (SUCCEEDED(StorageCreateStorage(to, name, kPoolWriteMode, &out))) {
        done = SUCCEEDED(StorageCopyTo(in, out)) && SUCCEEDED(StorageCommit(out, STGC_DEFAULT));
        IgnoreResult(StorageRelease(out), "copied");
    }
    IgnoreResult(StorageRelease(in), "read only");
    return done;
}

// Adds the byte sizes of the streams in this storage and, by recursion, in the storages under it.
// Names and directory entries are not counted. Depth 0 is the storage asked about; 64 is the
// deepest level still read.
lc::ErrCode AddStorageSize(HSTORAGE storage, std::uint64_t* sum, int depth)
{
    // Our compound files keep a tree, but a damaged directory is not trusted to end.
    if (depth > 64)
        return lc::Fail(lc::kErrRefused);
    std::vector<StorageElementInfo> elements;
    if (FAILED(StorageEnumElements(storage, &elements)))
        return lc::Fail(lc::kErrRefused);
    for (const StorageElementInfo& element : elements) {
        if (element.type == STGTY_STREAM) {
            *sum += element.size;
        } else if (element.type == STGTY_STORAGE) {
            HSTORAGE sub = 0;
            if (FAILED(StorageOpenStorage(storage, element.name.c_str(), kPoolReadMode, &sub)))
                return lc::Fail(lc::kErrRefused);
            const lc::ErrCode err = AddStorageSize(sub, sum, depth + 1);
            IgnoreResult(StorageRelease(sub), "read only");
            if (err != lc::kNoErr)
                return err;
        }
        // Checked after each element, so the sum is below 4 GiB on success and GetStorageSize can
        // narrow it to 32 bits without loss. A total of exactly 4294967296 is already refused.
        if (*sum >= (std::uint64_t{1} << 32))
            return lc::Fail(lc::kErrRefused);
    }
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode MapStorageError(HRESULT result)
{
    // The mask clears bits 29 and 30, so results that differ only there map alike: 0xC0030005
    // becomes 0x80030005 and gives 7251. Anything not listed becomes the general refusal.
    switch (static_cast<std::uint32_t>(result) & 0x9FFFFFFFu) {
    case 0x80030002u: return 2;
    case 0x80030004u: return 4;
    case 0x80030005u: return 7251;
    case 0x80030008u: return lc::kErrNoMemory;
    case 0x80030019u: return 7249;
    case 0x80030050u: return 7237;
    case 0x80030070u: return 99;
    case 0x80030100u: return 7252;
    default: return lc::kErrRefused;
    }
}

// The id is written in plain decimal, 12 as "12" and -5 as "-5". This text is the object's key in
// the pool, so changing the format would make objects in existing files impossible to find.
lc::ErrCode FormatStorageName(std::int32_t id, char* name, std::size_t size)
{
    if (!name || size < kStorageNameSize)
        return lc::Fail(lc::kErrRefused);
    std::snprintf(name, size, "%d", static_cast<int>(id));
    return lc::kNoErr;
}

HSTORAGE GetPubObjectPool(const _FILESPEC* spec)
{
    return GetSpecPool(spec);
}

// Does nothing when the spec already has a pool. kPoolMissing is returned without lc::Fail because
// it is an ordinary answer, which OpenOrCreatePubObjectPool and CopyPubObjectPool act on. A spec
// with a path but no open storage is refused.
lc::ErrCode OpenPubObjectPool(_FILESPEC* spec)
{
    if (!spec)
        return lc::Fail(lc::kErrRefused);
    if (GetSpecPool(spec))
        return lc::kNoErr;
    const HSTORAGE root = GetSpecStorage(spec);
    // A publication without a file has no pool until its first object makes one.
    if (!root)
        return spec->path[0] == '\0' ? kPoolMissing : lc::Fail(lc::kErrRefused);
    // Its first save carried its private pool into the file: that one is done with.
    DiscardScratchPoolOf(spec);
    HSTORAGE pool = 0;
    HRESULT hr = StorageOpenStorage(root, kObjectPoolName, kPoolWriteMode, &pool);
    // A file opened for reading gives its pool for reading.
    if (hr == STG_E_ACCESSDENIED)
        hr = StorageOpenStorage(root, kObjectPoolName, kPoolReadMode, &pool);
    if (hr == STG_E_FILENOTFOUND)
        return kPoolMissing;
    if (FAILED(hr))
        return lc::Fail(MapStorageError(hr));
    SetSpecPool(spec, pool);
    return lc::kNoErr;
}

// Requires that the spec has no pool yet. If the file already contains one, kPoolExists comes back
// and the spec's field stays 0; the existing pool is not opened.
lc::ErrCode CreatePubObjectPool(_FILESPEC* spec)
{
    if (!spec || GetSpecPool(spec))
        return lc::Fail(lc::kErrRefused);
    const HSTORAGE root = GetSpecStorage(spec);
    if (!root)
        return spec->path[0] == '\0' ? CreateScratchPool(spec) : lc::Fail(lc::kErrRefused);
    DiscardScratchPoolOf(spec);
    HSTORAGE pool = 0;
    const HRESULT hr = StorageCreateStorage(root, kObjectPoolName, kPoolWriteMode, &pool);
    if (hr == STG_E_FILEALREADYEXISTS)
        return kPoolExists;
    if (FAILED(hr))
        return lc::Fail(MapStorageError(hr));
    SetSpecPool(spec, pool);
    return lc::kNoErr;
}

void DiscardScratchPool(HSTORAGE pool)
{
    const auto found = ScratchPools().find(pool);
    if (pool == 0 || found == ScratchPools().end())
        return;
    // Copied out first, because erasing the entry destroys the folder name and root handle needed
    // below.
    const ScratchPool scratch = found->second;
    ScratchPools().erase(found);
    IgnoreResult(StorageRelease(pool), "the pool is given up");
    IgnoreResult(StorageRelease(scratch.root), "the pool is given up");
    ::unlink((scratch.folder + "/pool").c_str());
    ::rmdir(scratch.folder.c_str());
}

// Finds a scratch pool by its publication rather than by its handle, for when the spec's pool
// field no longer holds it. A null holder matches nothing.
void DiscardScratchPoolOf(const _FILESPEC* holder)
{
    for (const auto& [pool, scratch] : ScratchPools()) {
        if (holder && scratch.holder == holder) {
            // This erases the entry the loop stands on, so the loop must be left at once; going on
            // would use an invalid iterator.
            DiscardScratchPool(pool);
            return;
        }
    }
}

lc::ErrCode OpenOrCreatePubObjectPool(_FILESPEC* spec)
{
    const lc::ErrCode err = OpenPubObjectPool(spec);
    // Only a missing pool leads to creation; other errors are passed on, so an unreadable pool is
    // not answered by trying to make a new one.
    return err == kPoolMissing ? CreatePubObjectPool(spec) : err;
}

lc::ErrCode CommitPubObjectPool(_FILESPEC* spec)
{
    const HSTORAGE pool = GetSpecPool(spec);
    if (!pool)
        return lc::Fail(lc::kErrRefused);
    const HRESULT hr = StorageCommit(pool, STGC_DEFAULT);
    return SUCCEEDED(hr) ? lc::kNoErr : lc::Fail(MapStorageError(hr));
}

// A scratch pool is left open and in the spec, since its private file is the only place its
// objects are kept. Closing with no pool open also succeeds.
lc::ErrCode ClosePubObjectPool(_FILESPEC* spec)
{
    if (const HSTORAGE pool = GetSpecPool(spec); pool && !IsScratchPool(pool)) {
        IgnoreResult(StorageRelease(pool), "sub-storages are direct: nothing is dropped");
        SetSpecPool(spec, 0);
    }
    return lc::kNoErr;
}

// The target's pool is left open in its spec afterwards, for the caller to close. Any failure to
// open or create it is reported as the general refusal, not as its own code.
lc::ErrCode CopyPoolStorage(HSTORAGE pool, _FILESPEC* target)
{
    if (!pool || !target)
        return lc::Fail(lc::kErrRefused);
    // A target file that already holds a pool gets the objects added to it.
    if (OpenOrCreatePubObjectPool(target) != lc::kNoErr)
        return lc::Fail(lc::kErrRefused);
    const HSTORAGE to = GetSpecPool(target);
    HRESULT hr = StorageCopyTo(pool, to);
    if (SUCCEEDED(hr))
        hr = StorageCommit(to, STGC_DEFAULT);
    return SUCCEEDED(hr) ? lc::kNoErr : lc::Fail(MapStorageError(hr));
}

lc::ErrCode CopyPubObjectPool(_FILESPEC* source, _FILESPEC* target)
{
    if (!source || !target)
        return lc::Fail(lc::kErrRefused);
    // Remembers whether this call opens the source's pool, so that a pool the caller already had
    // open, scratch pools included, stays open afterwards.
    const bool openHere = GetSpecPool(source) == 0;
    if (openHere && !GetSpecStorage(source))
        return lc::kNoErr;   // no file, and no object made a pool
    if (openHere) {
        const lc::ErrCode err = OpenPubObjectPool(source);
        if (err == kPoolMissing)
            return lc::kNoErr;
        if (err != lc::kNoErr)
            return err;
    }
    const lc::ErrCode err = CopyPoolStorage(GetSpecPool(source), target);
    if (openHere)
        ClosePubObjectPool(source);
    return err;
}

// Copies the root's elements except the object pool, which CopyPubObjectPool handles, and the main
// stream. Both publications must have an open storage. Since skipped elements are ignored, kNoErr
// does not prove that each one was copied.
lc::ErrCode CopyRootElements(_FILESPEC* source, _FILESPEC* target)
{
    const HSTORAGE from = GetSpecStorage(source);
    const HSTORAGE to = GetSpecStorage(target);
    if (!from || !to)
        return lc::Fail(lc::kErrRefused);
    std::vector<StorageElementInfo> elements;
    if (FAILED(StorageEnumElements(from, &elements)))
        return lc::Fail(lc::kErrRefused);
    for (const StorageElementInfo& element : elements) {
        const char* name = element.name.c_str();
        if (element.type == STGTY_STORAGE && element.name != kObjectPoolName)
            lc::IgnoreCode(CopyRootStorage(from, to, name) ? lc::kNoErr : lc::kErrRefused,
                           "an element that cannot be copied is skipped");
        else if (element.type == STGTY_STREAM && element.name != kMainStreamName)
            lc::IgnoreCode(CopyRootStream(from, to, name) ? lc::kNoErr : lc::kErrRefused,
                           "an element that cannot be copied is skipped");
    }
    return lc::kNoErr;
}

lc::ErrCode OpenObjectStorage(HSTORAGE pool, std::int32_t id, HSTORAGE* out)
{
    char name[kStorageNameSize];
    if (lc::ErrCode err = SubName(id, name); err != lc::kNoErr)
        return err;
    return OpenSub(pool, name, false, out);
}

lc::ErrCode CreateObjectStorage(HSTORAGE pool, std::int32_t id, HSTORAGE* out)
{
    char name[kStorageNameSize];
    if (lc::ErrCode err = SubName(id, name); err != lc::kNoErr)
        return err;
    return OpenSub(pool, name, true, out);
}

lc::ErrCode OpenNamedSubStorage(HSTORAGE pool, const char* name, HSTORAGE* out)
{
    return OpenSub(pool, name, false, out);
}

lc::ErrCode CreateNamedSubStorage(HSTORAGE pool, const char* name, HSTORAGE* out)
{
    return OpenSub(pool, name, true, out);
}

// The pool only has to be nonzero; it is not used for the release. A storage of 0 is accepted, so
// cleanup code can call this without checking.
lc::ErrCode ReleaseSubStorage(HSTORAGE pool, HSTORAGE storage)
{
    if (!pool)
        return lc::Fail(lc::kErrRefused);
    if (storage)
        IgnoreResult(StorageRelease(storage), "sub-storages are direct");
    return lc::kNoErr;
}

lc::ErrCode DestroyObjectStorage(HSTORAGE pool, std::int32_t id)
{
    if (!pool)
        return lc::Fail(lc::kErrRefused);
    char name[kStorageNameSize];
    if (lc::ErrCode err = SubName(id, name); err != lc::kNoErr)
        return err;
    const HRESULT hr = StorageDestroyElement(pool, name);
    // An object that has no storage counts as destroyed, so repeating the call does no harm.
    if (hr == STG_E_FILENOTFOUND || SUCCEEDED(hr))
        return lc::kNoErr;
    return lc::Fail(MapStorageError(hr));
}

// Copies one object into the target's pool under a new id, so it can take a free number there:
// object 3 may become object 8. The target's pool is opened or made if needed and stays open in
// its spec.
lc::ErrCode CopyObjectStorage(HSTORAGE pool, std::int32_t id, _FILESPEC* target,
                              std::int32_t newId)
{
    if (!pool)
        return lc::Fail(lc::kErrRefused);
    if (OpenOrCreatePubObjectPool(target) != lc::kNoErr)
        return lc::Fail(lc::kErrRefused);
    HSTORAGE to = 0;
    if (lc::ErrCode err = CreateObjectStorage(GetSpecPool(target), newId, &to);
        err != lc::kNoErr)
        return err;
    HSTORAGE from = 0;
    lc::ErrCode err = OpenObjectStorage(pool, id, &from);
    if (err == lc::kNoErr) {
        HRESULT hr = StorageCopyTo(from, to);
        if (SUCCEEDED(hr))
            hr = StorageCommit(to, STGC_DEFAULT);
        if (FAILED(hr))
            err = lc::Fail(MapStorageError(hr));
    }
    // Both releases run whether or not the copy worked, and their results are dropped so that the
    // first error is the one returned. If the source did not open, from is still 0 and is passed
    // over.
    lc::IgnoreCode(ReleaseSubStorage(pool, from), "copied or failed");
    lc::IgnoreCode(ReleaseSubStorage(GetSpecPool(target), to), "copied or failed");
    return err;
}

// The result is written only on success; a total of 4 GiB or more, or a sub-storage that cannot be
// read, gives an error and leaves *bytes as it was.
lc::ErrCode GetStorageSize(HSTORAGE storage, std::uint32_t* bytes)
{
    if (!storage || !bytes)
        return lc::Fail(lc::kErrRefused);
    std::uint64_t sum = 0;
    if (lc::ErrCode err = AddStorageSize(storage, &sum, 0); err != lc::kNoErr)
        return err;
    *bytes = static_cast<std::uint32_t>(sum);
    return lc::kNoErr;
}
