// The structured-storage calls: argument and mode checks, the handle tables, and which open
// elements a release or revert takes with it. The file itself is CompoundFile's business.
//
// Invariants:
//   1. A node is marked open exactly while one unreverted handle names it; so each element
//      is open at most once, and an element that is not open has nothing open inside it
//      (opening an element goes through its open parent, and releasing a storage reverts
//      everything opened beneath it).
//   2. A reverted handle refuses everything but its release, and never touches its node again
//      (the node may be gone: a revert rebuilds the tree, a release of the root closes it).
//   3. Each compound file has exactly one root handle; releasing it closes the file, which
//      lets its lock go.
//   4. No exception leaves a call: each runs inside RefuseOutOfMemory, and running out of
//      memory answers STG_E_INSUFFICIENTMEMORY. Each call takes the memory it needs before
//      it changes anything, so a refused call has changed nothing (StorageCopyTo keeps what
//      it copied before the refusal, as it does after a read fault), and a release cannot
//      fail for want of memory.
#include "platform/ole/Storage.h"

#include "platform/base/HandleSeeds.h"
#include "platform/base/HandleTable.h"
#include "platform/ole/CompoundFile.h"
#include "platform/ole/CompoundFormatInternal.h"
#include "platform/ole/OleFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace lc::ole {
namespace {

// Maps storage and stream handles onto nodes of a CompoundFile, with one process-wide mutex around
// all of it. A handle call takes the lock, looks its handle up, tests the handle's access where it
// matters and only then touches the tree. Roots come in through OpenRoot and elements through
// OpenElement, which mark what they open; the releases clear the marks and drop the handles.
// Handles of one file share its CompoundFile, so releasing or reverting the root must first or
// last deal with all the others, which RevertInside does. Changes reach the disk through the root:
// by StorageCommit, by a direct create, or by the release of a direct file.
constexpr std::uint32_t kAccessMask = 0x3;
constexpr std::uint32_t kShareMask = 0x70;
// Any mix of these bits is accepted and any other bit refused. Past that check the flags change
// nothing in the commit calls.
constexpr std::uint32_t kKnownCommitFlags = 0xF;

// What a storage handle stands for. The file is shared, so a handle that outlives the root's
// release can still ask it IsClosed().
struct StorageObject {
    std::shared_ptr<CompoundFile> file;
    // OpenRoot leaves this default in place; comparing with kRootNode is how the calls tell a root
    // handle from a nested one.
    std::uint32_t node = kRootNode;
    bool canRead = false;
    bool canWrite = false;
    // Set by RevertInside and never cleared; after that the node number must not be used.
    bool reverted = false;
};

// What a stream handle stands for: a node and a position of its own.
struct StreamObject {
    std::shared_ptr<CompoundFile> file;
    std::uint32_t node = kNoNode;
    bool canRead = false;
    bool canWrite = false;
    bool reverted = false;
    // May lie beyond the end of the stream, as StreamSeek allows and a shrinking StreamSetSize
    // leaves it. A read from there gives 0 bytes.
    std::uint64_t position = 0;
};

struct OleState {
    // Guards the tables, the objects in them, the trees of all open files and the file system
    // pointer. It is not recursive: code that holds it must not call one of the public functions
    // here.
    std::mutex mutex;
    HandleTable<StorageObject> storages{lc::kOleStorageSeed};
    HandleTable<StreamObject> streams{lc::kOleStreamSeed};
    // Not owned. Null stands for the POSIX file system.
    OleFileSystem* fileSystem = nullptr;
};

// Built on first use, which the language makes safe between threads.
OleState& State()
{
    static OleState state;
    return state;
}

// For callers that hold the mutex, or the pointer could change between the test and the use.
OleFileSystem& FileSystem(OleState& state)
{
    return state.fileSystem ? *state.fileSystem : PosixFileSystem();
}

struct Mode {
    bool read = false;
    bool write = false;
    std::uint32_t share = 0;
    bool transacted = false;
    bool create = false;
};

// Which kind of call the mode bits came with; it decides what ParseMode lets through.
enum class ModeUse { Root, CreateRoot, Element, CreateElement };

// Starts from the bits every call may carry and widens them by use. STGM_TRANSACTED therefore
// passes for a root and is refused for an element, and STGM_CREATE is refused when merely opening.
HRESULT ParseMode(std::uint32_t bits, ModeUse use, Mode* mode)
{
    const std::uint32_t access = bits & kAccessMask;
    const std::uint32_t share = bits & kShareMask;
    std::uint32_t allowed = kAccessMask | kShareMask;
    if (use == ModeUse::Root || use == ModeUse::CreateRoot)
        allowed |= STGM_TRANSACTED;
    if (use == ModeUse::CreateRoot || use == ModeUse::CreateElement)
        allowed |= STGM_CREATE;
    // The access and share fields hold values, not separate flags, so the patterns that name no
    // mode have to be refused by comparison: access 3, and shares above the highest known one.
    if (access == 3 || share > STGM_SHARE_DENY_NONE || (bits & ~allowed) != 0)
        return StgFail(STG_E_INVALIDFLAG);
    // With 3 ruled out, each test excludes just the one opposite mode, so STGM_READWRITE sets
    // both.
    mode->read = access != STGM_WRITE;
    mode->write = access != STGM_READ;
    mode->share = share;
    mode->transacted = (bits & STGM_TRANSACTED) != 0;
    mode->create = (bits & STGM_CREATE) != 0;
    // Elements are opened by one handle at a time, and made only to be written.
    if ((use == ModeUse::Element || use == ModeUse::CreateElement) && share != STGM_SHARE_EXCLUSIVE)
        return StgFail(STG_E_INVALIDFLAG);
    if ((use == ModeUse::CreateRoot || use == ModeUse::CreateElement) && !mode->write)
        return StgFail(STG_E_INVALIDFLAG);
    return S_OK;
}

// A writer gets the exclusive lock whatever sharing it asked for, and so does a reader that denies
// others reading.
RootMode RootModeOf(const Mode& mode)
{
    RootMode root;
    root.write = mode.write;
    root.transacted = mode.transacted;
    if (mode.write || mode.share == STGM_SHARE_EXCLUSIVE || mode.share == STGM_SHARE_DENY_READ)
        root.lock = FileLock::Exclusive;
    else if (mode.share == STGM_SHARE_DENY_WRITE)
        root.lock = FileLock::Shared;
    else
        root.lock = FileLock::None;   // a reader that denies nothing keeps its own snapshot
    return root;
}

// A live storage or stream handle (STG_E_INVALIDHANDLE, STG_E_REVERTED otherwise).
template <typename Object>
HRESULT FindLive(const lc::HandleTable<Object>& table, std::uint32_t handle, Object** out)
{
    *out = table.Lookup(handle);
    // Zero or an already released handle ends here. In the next case *out is not null, so callers
    // must go by the result and not by the pointer.
    if (!*out)
        return StgFail(STG_E_INVALIDHANDLE);
    if ((*out)->reverted || (*out)->file->IsClosed())
        return StgFail(STG_E_REVERTED);
    return S_OK;
}

HRESULT FindStorage(OleState& state, HSTORAGE handle, StorageObject** out)
{
    return FindLive(state.storages, handle, out);
}

HRESULT FindStream(OleState& state, HSTREAM handle, StreamObject** out)
{
    return FindLive(state.streams, handle, out);
}

// Reverts the open handles of `file` that lie inside `storage` (not `storage` itself), and
// clears their nodes' open marks; or every handle of the file but `except` when storage is
// kNoNode, leaving the nodes alone, since the caller then rebuilds or closes the tree (a
// revert may already have rebuilt it, so the handles' nodes may be gone). Cannot fail.
void RevertInside(OleState& state, CompoundFile* file, std::uint32_t storage, HSTORAGE except)
{
    // Node numbers repeat from file to file, so both loops below compare the file before they call
    // this.
    auto revert = [&](std::uint32_t node, bool& reverted) {
        if (reverted || node == storage)
            return;
        // Only the limited form asks the tree. With kNoNode the numbers may belong to a tree that
        // has been rebuilt.
        if (storage != kNoNode && !file->IsWithin(node, storage))
            return;
        // Only flags change in this walk, never the shape of the tree, so the order in which
        // handles are visited does not matter.
        reverted = true;
        if (storage != kNoNode)
            file->NodeAt(node).open = false;
    };
    state.storages.ForEach([&](std::uint32_t id, StorageObject& object) {
        if (object.file.get() == file && id != except)
            revert(object.node, object.reverted);
    });
    state.streams.ForEach([&](std::uint32_t, StreamObject& object) {
        if (object.file.get() == file)
            revert(object.node, object.reverted);
    });
}

// Drops a handle and its object; retiring a handle never allocates, so dropping cannot fail.
template <typename Object>
void DropHandle(lc::HandleTable<Object>& table, std::uint32_t handle)
{
    lc::IgnoreCode(table.Remove(handle), "the caller found it");
}

// Needs no lock, so callers run it before they take the mutex.
HRESULT CheckName(const char* nameUtf8, std::u16string* name)
{
    if (!nameUtf8)
        return StgFail(STG_E_INVALIDPOINTER);
    return MakeElementName(nameUtf8, name);
}

// Both root calls end here. The mutex is held through the file's opening and a direct create's
// first commit, so other storage calls wait meanwhile.
HRESULT OpenRoot(const char* pathUtf8, std::uint32_t modeBits, bool create, HSTORAGE* out)
{
    if (!out)
        return StgFail(STG_E_INVALIDPOINTER);
    *out = 0;
    if (!pathUtf8)
        return StgFail(STG_E_INVALIDPOINTER);
    if (*pathUtf8 == '\0')
        return StgFail(STG_E_INVALIDNAME);
    Mode mode;
    if (HRESULT hr = ParseMode(modeBits, create ? ModeUse::CreateRoot : ModeUse::Root, &mode); FAILED(hr))
        return hr;
    OleState& state = State();
    std::lock_guard lock(state.mutex);
    // Allocated before the file is opened or created, so that running out of memory here leaves
    // the disk alone.
    auto object = std::make_unique<StorageObject>();
    object->canRead = mode.read;
    object->canWrite = mode.write;
    std::unique_ptr<CompoundFile> file;
    const RootMode rootMode = RootModeOf(mode);
    HRESULT hr = create ? CompoundFile::Create(FileSystem(state), pathUtf8, rootMode, mode.create, &file)
                        : CompoundFile::Open(FileSystem(state), pathUtf8, rootMode, &file);
    if (FAILED(hr))
        return hr;
    object->file = std::move(file);
    // Taken before the object moves into the table, as the commit below still needs the file.
    CompoundFile& opened = *object->file;
    const HSTORAGE handle = state.storages.Add(std::move(object));
    if (handle == 0)
        return StgFail(STG_E_TOOMANYOPENFILES);
    // A direct create puts the empty file under the path now, as the last step that can fail,
    // so that a failure leaves an existing file untouched. Once the new file is in place only
    // the folder's flush can have failed; the handle is handed out then, and the next commit
    // or the release retries the flush and reports it.
    if (create && !mode.transacted) {
        // Both conditions are needed to give the handle up. A commit that failed after the file
        // was written falls through to S_OK with the handle.
        if (hr = opened.Commit(); FAILED(hr) && opened.IsUnwritten()) {
            DropHandle(state.storages, handle);
            return hr;
        }
    }
    *out = handle;
    return S_OK;
}

// Creates (or opens) an element of `kind` in the storage and hands out its handle.
template <typename Object, typename Table>
HRESULT OpenElement(HSTORAGE storageHandle, const char* nameUtf8, std::uint32_t modeBits, bool create,
                    NodeKind kind, Table OleState::*table, std::uint32_t* out)
{
    if (!out)
        return StgFail(STG_E_INVALIDPOINTER);
    *out = 0;
    std::u16string name;
    if (HRESULT hr = CheckName(nameUtf8, &name); FAILED(hr))
        return hr;
    Mode mode;
    if (HRESULT hr = ParseMode(modeBits, create ? ModeUse::CreateElement : ModeUse::Element, &mode); FAILED(hr))
        return hr;
    OleState& state = State();
    std::lock_guard lock(state.mutex);
    StorageObject* storage = nullptr;
    if (HRESULT hr = FindStorage(state, storageHandle, &storage); FAILED(hr))
        return hr;
    // An element cannot be opened for writing through a storage handle that may not write.
    if (mode.write && !storage->canWrite)
        return StgFail(STG_E_ACCESSDENIED);
    CompoundFile& file = *storage->file;
    // For a create this is the element to be replaced, or kNoNode when the name is free.
    std::uint32_t node = file.FindChild(storage->node, name);
    // Everything that can fail, memory included, comes before the tree changes.
    std::vector<std::uint32_t> replaced;
    if (create) {
        if (node != kNoNode) {
            if (!mode.create)
                return StgFail(STG_E_FILEALREADYEXISTS);
            // The element's own mark is enough: by the first invariant a closed element has
            // nothing open inside it.
            if (file.NodeAt(node).open)
                return StgFail(STG_E_ACCESSDENIED);
            // Gathering the nodes takes memory, so it is done now; destroying them waits until
            // nothing can fail any more.
            replaced = file.CollectElement(node);
        }
        file.ReserveChild(storage->node);
    } else {
        // An element of the other kind is reported as missing, just like a name that is not there.
        const bool wantStorage = kind != NodeKind::Stream;
        if (node == kNoNode || file.NodeAt(node).IsStorage() != wantStorage)
            return StgFail(STG_E_FILENOTFOUND);
        if (file.NodeAt(node).open)
            return StgFail(STG_E_ACCESSDENIED);
    }
    auto object = std::make_unique<Object>();
    object->file = storage->file;
    object->node = node;
    object->canRead = mode.read;
    object->canWrite = mode.write;
    // The pointer is about to move into the table, and a create has yet to fill in its node.
    Object& opened = *object;
    // The last step that can fail. The pointer to member selects the table, storages or streams,
    // that belongs to Object.
    const std::uint32_t handle = (state.*table).Add(std::move(object));
    if (handle == 0)
        return StgFail(STG_E_TOOMANYOPENFILES);
    if (create) {
        // The old element goes first, so the storage never holds two children of one name.
        if (!replaced.empty())
            file.DestroyCollected(replaced);
        node = file.AddChild(storage->node, std::move(name), kind);   // room was made above
        opened.node = node;
    }
    *out = handle;
    // Makes the first invariant true for the new handle. Until it is released or reverted,
    // opening, replacing or destroying this element gives STG_E_ACCESSDENIED.
    file.NodeAt(node).open = true;
    return S_OK;
}

// StorageCopyTo, first pass: whatever the copy would replace or merge into must be closed
// and must not hold the source.
HRESULT CheckCopy(CompoundFile& from, std::uint32_t source, CompoundFile& to, std::uint32_t target)
{
    // Pairs of storages still to compare. The list stands in for recursion, so deep nesting costs
    // heap and not call stack.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pending{{source, target}};
    while (!pending.empty()) {
        const auto [src, dst] = pending.back();
        pending.pop_back();
        for (std::uint32_t child : from.NodeAt(src).children) {
            const std::uint32_t existing = to.FindChild(dst, from.NodeAt(child).name);
            if (existing == kNoNode)
                continue;
            // The second test protects the source itself. Copying A/B to the root when B has a
            // child named A would replace, or merge into, the very A that holds B.
            if (to.NodeAt(existing).open || (&from == &to && from.IsWithin(source, existing)))
                return StgFail(STG_E_ACCESSDENIED);
            // Only two storages are merged, so only they are looked into. In other cases the
            // existing element is replaced whole, and its closed mark already speaks for all
            // inside it.
            if (from.NodeAt(child).IsStorage() && to.NodeAt(existing).IsStorage())
                pending.emplace_back(child, existing);
        }
    }
    return S_OK;
}

// Relies on CheckCopy having passed for the same four arguments. Storages present on both sides
// are merged, so target children that the source lacks stay; anything else of the same name is
// replaced.
HRESULT CopyElements(CompoundFile& from, std::uint32_t source, CompoundFile& to, std::uint32_t target)
{
    to.NodeAt(target).clsid = from.NodeAt(source).clsid;
    // The class id was written straight into the node, and a source without children would
    // otherwise leave no sign of a change.
    to.MarkDirty();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pending{{source, target}};
    while (!pending.empty()) {
        const auto [src, dst] = pending.back();
        pending.pop_back();
        // A copy of the list: adding to `to` may add to the very storage we read.
        const std::vector<std::uint32_t> children = from.NodeAt(src).children;
        for (std::uint32_t child : children) {
            const Node& original = from.NodeAt(child);
            std::uint32_t existing = to.FindChild(dst, original.name);
            if (existing != kNoNode && original.IsStorage() && to.NodeAt(existing).IsStorage()) {
                // A merge carries over the class id alone; state bits and times are copied only
                // for elements made below.
                to.NodeAt(existing).clsid = original.clsid;
                pending.emplace_back(child, existing);
                continue;
            }
            // Reached for a stream over a stream, or when the kinds differ. A storage replaced by
            // a stream takes its contents with it.
            if (existing != kNoNode)
                to.DestroyElement(existing);
            const std::uint32_t made = to.AddChild(dst, from.NodeAt(child).name, from.NodeAt(child).kind);
            const Node& copied = from.NodeAt(child);   // AddChild may have moved the nodes
            Node& copy = to.NodeAt(made);
            copy.clsid = copied.clsid;
            copy.stateBits = copied.stateBits;
            copy.created = copied.created;
            copy.modified = copied.modified;
            if (copied.IsStorage()) {
                // The new storage is still empty; its children follow when this pair is taken off
                // the list.
                pending.emplace_back(child, made);
            } else if (HRESULT hr = to.CopyStream(from, child, made); FAILED(hr)) {
                return hr;
            }
        }
    }
    return S_OK;
}

}  // namespace

// Answers the address of the POSIX file system, not null, when none was set, so handing the answer
// back later restores the earlier choice.
OleFileSystem* SetOleFileSystem(OleFileSystem* fileSystem)
{
    OleState& state = State();
    std::lock_guard lock(state.mutex);
    OleFileSystem* before = &FileSystem(state);
    state.fileSystem = fileSystem;
    return before;
}

// The lock covers only the choice. The reference is used after it is let go, so the file system
// must stay alive as long as its callers need it.
OleFileSystem& CurrentOleFileSystem()
{
    OleState& state = State();
    std::lock_guard lock(state.mutex);
    return FileSystem(state);
}

}  // namespace lc::ole

using namespace lc::ole;

HRESULT StgCreateDocfile(const char* pathUtf8, std::uint32_t mode, HSTORAGE* out)
{
    return RefuseOutOfMemory([&] {
        return OpenRoot(pathUtf8, mode, true, out);
    });
}

HRESULT StgOpenStorage(const char* pathUtf8, std::uint32_t mode, HSTORAGE* out)
{
    return RefuseOutOfMemory([&] {
        return OpenRoot(pathUtf8, mode, false, out);
    });
}

// Has three kinds of answer: S_OK for a compound file, S_FALSE for any other content, and a
// failure when the file cannot be opened or read. S_FALSE passes SUCCEEDED, so callers have to
// compare with S_OK.
HRESULT StgIsStorageFile(const char* pathUtf8)
{
    return RefuseOutOfMemory([&]() -> HRESULT {
        if (!pathUtf8)
            return StgFail(STG_E_INVALIDPOINTER);
        OleState& state = State();
        std::lock_guard lock(state.mutex);
        std::unique_ptr<OleFile> file;
        // Takes no lock, so a file that someone holds exclusively can still be examined.
        if (HRESULT hr = FileSystem(state).Open(pathUtf8, FileAccess::Read, FileLock::None, &file); FAILED(hr))
            return hr;
        std::uint8_t header[kHeaderSize];
        std::size_t done = 0;
        if (HRESULT hr = file->ReadAt(0, header, sizeof header, &done); FAILED(hr))
            return hr;
        // A file shorter than a header is S_FALSE, an empty one included. Only the signature is
        // compared; the rest of the header is not looked at.
        return done == sizeof header && std::memcmp(header, kSignature, sizeof kSignature) == 0 ? S_OK : S_FALSE;
    });
}

// An existing element of the name, stream or storage, is replaced only with STGM_CREATE; otherwise
// the answer is STG_E_FILEALREADYEXISTS. The new handle stands at position 0.
HRESULT StorageCreateStream(HSTORAGE storage, const char* nameUtf8, std::uint32_t mode, HSTREAM* out)
{
    return RefuseOutOfMemory([&] {
        return OpenElement<StreamObject>(storage, nameUtf8, mode, true, NodeKind::Stream, &OleState::streams, out);
    });
}

HRESULT StorageOpenStream(HSTORAGE storage, const char* nameUtf8, std::uint32_t mode, HSTREAM* out)
{
    return RefuseOutOfMemory([&] {
        return OpenElement<StreamObject>(storage, nameUtf8, mode, false, NodeKind::Stream, &OleState::streams, out);
    });
}

// The new storage belongs to the same file as its parent, and its handle is reverted when the
// parent's is released.
HRESULT StorageCreateStorage(HSTORAGE storage, const char* nameUtf8, std::uint32_t mode, HSTORAGE* out)
{
    return RefuseOutOfMemory([&] {
        return OpenElement<StorageObject>(storage, nameUtf8, mode, true, NodeKind::Storage, &OleState::storages, out);
    });
}

HRESULT StorageOpenStorage(HSTORAGE storage, const char* nameUtf8, std::uint32_t mode, HSTORAGE* out)
{
    return RefuseOutOfMemory([&] {
        return OpenElement<StorageObject>(storage, nameUtf8, mode, false, NodeKind::Storage, &OleState::storages, out);
    });
}

HRESULT StorageDestroyElement(HSTORAGE storageHandle, const char* nameUtf8)
{
    return RefuseOutOfMemory([&]() -> HRESULT {
        std::u16string name;
        if (HRESULT hr = CheckName(nameUtf8, &name); FAILED(hr))
            return hr;
        OleState& state = State();
        std::lock_guard lock(state.mutex);
        StorageObject* storage = nullptr;
        if (HRESULT hr = FindStorage(state, storageHandle, &storage); FAILED(hr))
            return hr;
        if (!storage->canWrite)
            return StgFail(STG_E_ACCESSDENIED);
        CompoundFile& file = *storage->file;
        const std::uint32_t node = file.FindChild(storage->node, name);
        if (node == kNoNode)
            return StgFail(STG_E_FILENOTFOUND);
        // As in OpenElement, a closed element has nothing open inside, so no live handle can be
        // left pointing at a destroyed node.
        if (file.NodeAt(node).open)
            return StgFail(STG_E_ACCESSDENIED);
        file.DestroyElement(node);
        return S_OK;
    });
}

HRESULT StorageCommit(HSTORAGE storageHandle, std::uint32_t flags)
{
    return RefuseOutOfMemory([&]() -> HRESULT {
        if ((flags & ~kKnownCommitFlags) != 0)
            return StgFail(STG_E_INVALIDFLAG);
        OleState& state = State();
        std::lock_guard lock(state.mutex);
        StorageObject* storage = nullptr;
        if (HRESULT hr = FindStorage(state, storageHandle, &storage); FAILED(hr))
            return hr;
        if (!storage->canWrite)
            return StgFail(STG_E_ACCESSDENIED);
        // A nested storage shares its tree with the root, so there is nothing to pass upwards. Its
        // changes reach the file with the root's commit, and S_OK here does not mean they are on
        // disk.
        if (storage->node != kRootNode)
            return S_OK;
        return storage->file->Commit();
    });
}

HRESULT StorageRevert(HSTORAGE storageHandle)
{
    return RefuseOutOfMemory([&]() -> HRESULT {
        OleState& state = State();
        std::lock_guard lock(state.mutex);
        StorageObject* storage = nullptr;
        if (HRESULT hr = FindStorage(state, storageHandle, &storage); FAILED(hr))
            return hr;
        CompoundFile& file = *storage->file;
        // Succeeds without doing anything for a nested storage or a direct file; changes made
        // there stay.
        if (storage->node != kRootNode || !file.IsTransacted())
            return S_OK;
        file.Revert();   // first: out of memory, it throws and nothing has changed
        // Every other handle of the file is lost, even one to an element that had not changed. The
        // root's own is spared and goes on with the rebuilt tree, so callers must open their
        // elements again.
        RevertInside(state, &file, kNoNode, storageHandle);
        return S_OK;
    });
}

// The handle is gone afterwards even when a failure is returned, so the call cannot be repeated to
// try the commit again.
HRESULT StorageRelease(HSTORAGE storageHandle)
{
    return RefuseOutOfMemory([&]() -> HRESULT {
        OleState& state = State();
        std::lock_guard lock(state.mutex);
        // Looked up directly, because FindStorage would refuse a reverted handle, and releasing is
        // the one thing such a handle may still do.
        StorageObject* storage = state.storages.Lookup(storageHandle);
        if (!storage)
            return StgFail(STG_E_INVALIDHANDLE);
        HRESULT hr = S_OK;
        CompoundFile& file = *storage->file;
        // For a reverted handle, or one whose file is closed, only the table entry is dropped; its
        // node may no longer exist.
        if (!storage->reverted && !file.IsClosed()) {
            if (storage->node == kRootNode) {
                // Everything else opened from the file is cut off before the close, so no live
                // handle is left on a closed tree.
                RevertInside(state, &file, kNoNode, storageHandle);
                // Only a direct file is written on release. A transacted one loses whatever was
                // not committed.
                if (file.IsWritable() && !file.IsTransacted())
                    hr = file.Commit();
                // Closes whether or not the commit worked, which lets the lock go; hr still
                // carries the commit's failure.
                file.Close();
            } else {
                // Handles inside go first, while the tree can still say what lies within this
                // storage. Then its own mark is cleared so that it can be opened again.
                RevertInside(state, &file, storage->node, storageHandle);
                file.NodeAt(storage->node).open = false;
            }
        }
        // Comes last because it destroys the object, and perhaps with it the last reference to the
        // file used above.
        DropHandle(state.storages, storageHandle);
        return hr;
    });
}

// Lists the direct children only and opens none of them, so elements that are open elsewhere are
// listed too.
HRESULT StorageEnumElements(HSTORAGE storageHandle, std::vector<StorageElementInfo>* out)
{
    return RefuseOutOfMemory([&]() -> HRESULT {
        if (!out)
            return StgFail(STG_E_INVALIDPOINTER);
        out->clear();
        OleState& state = State();
        std::lock_guard lock(state.mutex);
        StorageObject* storage = nullptr;
        if (HRESULT hr = FindStorage(state, storageHandle, &storage); FAILED(hr))
            return hr;
        const CompoundFile& file = *storage->file;
        std::vector<StorageElementInfo> elements;   // *out stays empty should memory run out
        elements.reserve(file.NodeAt(storage->node).children.size());
        for (std::uint32_t child : file.NodeAt(storage->node).children) {
            const Node& node = file.NodeAt(child);
            StorageElementInfo info;
            info.name = ElementNameToUtf8(node.name);
            info.type = node.IsStorage() ? STGTY_STORAGE : STGTY_STREAM;
            info.size = node.IsStorage() ? 0 : node.size;
            std::memcpy(info.clsid, node.clsid.data(), sizeof info.clsid);
            elements.push_back(std::move(info));
        }
        // A swap allocates nothing, so the caller gets the whole list or an empty one.
        out->swap(elements);
        return S_OK;
    });
}

// The two handles may belong to one file or to two. The changes stay in the target's tree until
// its root is committed or, for a direct file, released.
HRESULT StorageCopyTo(HSTORAGE fromHandle, HSTORAGE toHandle)
{
    return RefuseOutOfMemory([&]() -> HRESULT {
        OleState& state = State();
        std::lock_guard lock(state.mutex);
        StorageObject* from = nullptr;
        StorageObject* to = nullptr;
        if (HRESULT hr = FindStorage(state, fromHandle, &from); FAILED(hr))
            return hr;
        if (HRESULT hr = FindStorage(state, toHandle, &to); FAILED(hr))
            return hr;
        if (!from->canRead || !to->canWrite)
            return StgFail(STG_E_ACCESSDENIED);
        CompoundFile& source = *from->file;
        CompoundFile& target = *to->file;
        // A target inside the source would receive copies that the walk then finds as new source
        // children, without end.
        if (&source == &target && target.IsWithin(to->node, from->node))
            return StgFail(STG_E_ACCESSDENIED);
        if (HRESULT hr = CheckCopy(source, from->node, target, to->node); FAILED(hr))
            return hr;
        return CopyElements(source, from->node, target, to->node);
    });
}

HRESULT StreamSeek(HSTREAM streamHandle, std::int64_t move, std::uint32_t origin, std::uint64_t* newPosition)
{
    return RefuseOutOfMemory([&]() -> HRESULT {
        // Zeroed first, so a refused seek reports 0 although the position itself has not moved.
        if (newPosition)
            *newPosition = 0;
        OleState& state = State();
        std::lock_guard lock(state.mutex);
        StreamObject* stream = nullptr;
        if (HRESULT hr = FindStream(state, streamHandle, &stream); FAILED(hr))
            return hr;
        std::int64_t from = 0;
        switch (origin) {
        case STREAM_SEEK_SET: from = 0; break;
        case STREAM_SEEK_CUR: from = static_cast<std::int64_t>(stream->position); break;
        case STREAM_SEEK_END: from = static_cast<std::int64_t>(stream->file->NodeAt(stream->node).size); break;
        default: return StgFail(STG_E_INVALIDFUNCTION);
        }
        std::int64_t to = 0;
        // Overflow and a result before the start are refused alike. From position 10 a move of -11
        // gives -1 and fails; 20 past the end of a 100-byte stream gives 120 and is allowed.
        if (__builtin_add_overflow(from, move, &to) || to < 0)
            return StgFail(STG_E_INVALIDFUNCTION);
        stream->position = static_cast<std::uint64_t>(to);
        if (newPosition)
            *newPosition = stream->position;
        return S_OK;
    });
}

HRESULT StreamRead(HSTREAM streamHandle, void* buffer, std::uint32_t count, std::uint32_t* done)
{
    return RefuseOutOfMemory([&]() -> HRESULT {
        if (done)
            *done = 0;
        // A null buffer is accepted when no bytes are asked for.
        if (!buffer && count > 0)
            return StgFail(STG_E_INVALIDPOINTER);
        OleState& state = State();
        std::lock_guard lock(state.mutex);
        StreamObject* stream = nullptr;
        if (HRESULT hr = FindStream(state, streamHandle, &stream); FAILED(hr))
            return hr;
        if (!stream->canRead)
            return StgFail(STG_E_ACCESSDENIED);
        const std::uint64_t size = stream->file->NodeAt(stream->node).size;
        // The comparison comes first because size - position would wrap beyond the end. With size
        // 100, position 90 and a count of 50, 10 bytes are available; at position 120 there are
        // none.
        const std::uint32_t available = stream->position >= size
            ? 0 : static_cast<std::uint32_t>(std::min<std::uint64_t>(count, size - stream->position));
        if (HRESULT hr = stream->file->ReadStream(stream->node, stream->position, buffer, available); FAILED(hr))
            return hr;
        // Moves only after a successful read, so a failed one can be tried again from the same
        // place. Reading fewer bytes than asked, or none at the end, is still S_OK, and only *done
        // tells.
        stream->position += available;
        if (done)
            *done = available;
        return S_OK;
    });
}

HRESULT StreamWrite(HSTREAM streamHandle, const void* buffer, std::uint32_t count, std::uint32_t* done)
{
    return RefuseOutOfMemory([&]() -> HRESULT {
        if (done)
            *done = 0;
        if (!buffer && count > 0)
            return StgFail(STG_E_INVALIDPOINTER);
        OleState& state = State();
        std::lock_guard lock(state.mutex);
        StreamObject* stream = nullptr;
        if (HRESULT hr = FindStream(state, streamHandle, &stream); FAILED(hr))
            return hr;
        if (!stream->canWrite)
            return StgFail(STG_E_ACCESSDENIED);
        if (HRESULT hr = stream->file->WriteStream(stream->node, stream->position, buffer, count); FAILED(hr))
            return hr;
        // The write counts as all or nothing: on failure the position stays and *done remains 0.
        stream->position += count;
        if (done)
            *done = count;
        return S_OK;
    });
}

// The handle's position is not moved, so after shrinking it may lie past the new end.
HRESULT StreamSetSize(HSTREAM streamHandle, std::uint64_t size)
{
    return RefuseOutOfMemory([&]() -> HRESULT {
        OleState& state = State();
        std::lock_guard lock(state.mutex);
        StreamObject* stream = nullptr;
        if (HRESULT hr = FindStream(state, streamHandle, &stream); FAILED(hr))
            return hr;
        if (!stream->canWrite)
            return StgFail(STG_E_ACCESSDENIED);
        return stream->file->SetStreamSize(stream->node, size);
    });
}

// Needs neither read nor write access, only a live handle.
HRESULT StreamGetSize(HSTREAM streamHandle, std::uint64_t* size)
{
    return RefuseOutOfMemory([&]() -> HRESULT {
        if (!size)
            return StgFail(STG_E_INVALIDPOINTER);
        *size = 0;
        OleState& state = State();
        std::lock_guard lock(state.mutex);
        StreamObject* stream = nullptr;
        if (HRESULT hr = FindStream(state, streamHandle, &stream); FAILED(hr))
            return hr;
        *size = stream->file->NodeAt(stream->node).size;
        return S_OK;
    });
}

// Checks the flags and the handle and writes nothing. The stream's data goes to disk with the
// root's commit.
HRESULT StreamCommit(HSTREAM streamHandle, std::uint32_t flags)
{
    return RefuseOutOfMemory([&]() -> HRESULT {
        if ((flags & ~kKnownCommitFlags) != 0)
            return StgFail(STG_E_INVALIDFLAG);
        OleState& state = State();
        std::lock_guard lock(state.mutex);
        StreamObject* stream = nullptr;
        return FindStream(state, streamHandle, &stream);
    });
}

// Writes nothing either; what it does is free the element to be opened again.
HRESULT StreamRelease(HSTREAM streamHandle)
{
    return RefuseOutOfMemory([&]() -> HRESULT {
        OleState& state = State();
        std::lock_guard lock(state.mutex);
        StreamObject* stream = state.streams.Lookup(streamHandle);
        if (!stream)
            return StgFail(STG_E_INVALIDHANDLE);
        // Only a live handle may touch its node. After a revert that number could name another
        // element, whose open mark would be cleared by mistake.
        if (!stream->reverted && !stream->file->IsClosed())
            stream->file->NodeAt(stream->node).open = false;
        DropHandle(state.streams, streamHandle);
        return S_OK;
    });
}
