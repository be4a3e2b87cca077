// One open compound file and its transaction.
//
// The promises on disk:
//   1. The base file (the one the path named when we opened or last committed) is never
//      written. Every change lives in the working tree (pages in memory) until a commit.
//   2. A commit writes the whole new file under a fresh name in the same folder, syncs it,
//      and only then renames it over the path; then it syncs the folder. So the path names a
//      complete old file or a complete new one at every instant, and after a crash.
//   3. A commit that fails before the rename removes its new file and changes nothing else:
//      the old file, the working tree and the dirty mark stay as they were, and the commit
//      can be retried.
//   4. From the rename on, the new file is the base: every live stream's committed bytes are
//      one extent of it, no page is dirty, and m_committed is a copy of m_nodes.
//   5. While open, the file the path names carries our lock (when the mode asks for one): the
//      new file is locked from its creation, before anybody can find it under the path, and
//      the old file's lock goes with the old file.
//   6. m_committed always equals the tree that parsing the base file would give, so a revert
//      needs no I/O; it needs memory for its copy, which it takes before it changes anything.
//   7. Running out of memory is a failure like any other. A commit allocates everything it
//      needs (the new file's layout, the snapshot the new file answers to) before the rename,
//      and nothing from the rename on, so promise 3 holds for it and promise 4 cannot be left
//      half kept.
//
//   Open/Create --> Clean --(edit: MarkDirty)--> Dirty --Commit--> [writing beside]
//                     ^  ^                        |                   |         |
//                     |  +------Revert------------+    failure before |         | rename done
//                     |                                the rename     v         v
//                     |                               Dirty (temp removed)   Clean, folder sync
//                     +---------------------------------------------------- pending until synced
//   Clean/Dirty --Close--> Closed (the base file and its lock are let go)
//
//   Clean:  m_nodes == m_committed; no page is dirty.
//   Dirty:  m_nodes holds changes that no file has; m_committed still describes the base.
//   Closed: nothing is held; every handle of the file answers STG_E_REVERTED.
// A folder sync that fails after the rename leaves the new file as the base and
// m_folderSyncPending set: the next commit retries the sync before it reports success.
#include "platform/ole/CompoundFile.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <new>

namespace lc::ole {

CompoundFile::CompoundFile(OleFileSystem& fs, std::string path, const RootMode& mode)
    : m_fs(fs), m_path(std::move(path)), m_mode(mode)
{
}

CompoundFile::~CompoundFile() = default;

HRESULT CompoundFile::Open(OleFileSystem& fs, const std::string& path, const RootMode& mode,
                           std::unique_ptr<CompoundFile>* out)
{
    out->reset();
    std::unique_ptr<CompoundFile> file(new CompoundFile(fs, path, mode));
    // Write access asks for a file we may write although we never write into it: a read-only
    // file is not replaced behind its owner's back.
    const FileAccess access = mode.write ? FileAccess::ReadWrite : FileAccess::Read;
    if (HRESULT hr = fs.Open(path, access, mode.lock, &file->m_base); FAILED(hr))
        return hr;
    if (HRESULT hr = ParseCompoundFile(*file->m_base, ParseMode::Open, &file->m_nodes); FAILED(hr))
        return hr;
    file->TakeSnapshot();
    *out = std::move(file);
    return S_OK;
}

HRESULT CompoundFile::Create(OleFileSystem& fs, const std::string& path, const RootMode& mode,
                             bool replace, std::unique_ptr<CompoundFile>* out)
{
    out->reset();
    std::unique_ptr<CompoundFile> file(new CompoundFile(fs, path, mode));
    bool exists = false;
    if (HRESULT hr = fs.Exists(path, &exists); FAILED(hr))
        return hr;
    if (exists) {
        if (!replace)
            return StgFail(STG_E_FILEALREADYEXISTS);
        // Holding the old file's lock until the rename keeps out anybody who has it open, and
        // anybody who tries to open it meanwhile. A file we may not write is not replaced.
        if (HRESULT hr = fs.Open(path, FileAccess::ReadWrite, FileLock::Exclusive, &file->m_base); FAILED(hr))
            return hr;
        file->m_renameMode = RenameMode::Replace;
    } else {
        file->m_renameMode = RenameMode::NoReplace;
    }
    file->m_nodes.emplace_back();
    file->m_nodes[kRootNode].kind = NodeKind::Root;
    file->m_dirty = true;
    // Until the first commit an old file under the path stays as it was (and locked), so a
    // save into it that fails midway, or is released uncommitted, leaves it whole. A direct
    // create's caller commits at once, through the same commit as every later change.
    file->TakeSnapshot();   // a revert comes back to the empty root
    file->m_unwritten = true;
    *out = std::move(file);
    return S_OK;
}

void CompoundFile::TakeSnapshot()
{
    m_committed = CloneCommittedTree(m_nodes);
}

std::uint32_t CompoundFile::FindChild(std::uint32_t storage, std::u16string_view name) const
{
    for (std::uint32_t child : m_nodes[storage].children)
        if (ElementNamesEqual(m_nodes[child].name, name))
            return child;
    return kNoNode;
}

void CompoundFile::ReserveChild(std::uint32_t storage)
{
    MakeRoomForOne(m_nodes);
    MakeRoomForOne(m_nodes[storage].children);
}

std::uint32_t CompoundFile::AddChild(std::uint32_t storage, std::u16string name, NodeKind kind)
{
    assert(FindChild(storage, name) == kNoNode && "names are unique within a storage");
    ReserveChild(storage);   // the two push_backs below cannot throw after it
    const auto index = static_cast<std::uint32_t>(m_nodes.size());
    Node node;
    node.name = std::move(name);
    node.kind = kind;
    node.parent = storage;
    m_nodes.push_back(std::move(node));
    m_nodes[storage].children.push_back(index);
    m_dirty = true;
    return index;
}

std::vector<std::uint32_t> CompoundFile::CollectElement(std::uint32_t node) const
{
    std::vector<std::uint32_t> collected{node};
    for (std::size_t i = 0; i < collected.size(); ++i) {
        const std::vector<std::uint32_t>& children = m_nodes[collected[i]].children;
        collected.insert(collected.end(), children.begin(), children.end());
    }
    return collected;
}

void CompoundFile::DestroyCollected(const std::vector<std::uint32_t>& doomed)
{
    assert(!doomed.empty() && "the element itself comes first");
    std::vector<std::uint32_t>& siblings = m_nodes[m_nodes[doomed.front()].parent].children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), doomed.front()));
    for (std::uint32_t index : doomed) {
        Node& n = m_nodes[index];
        assert(!n.open && "open elements are not destroyed");
        n.live = false;
        n.children.clear();
        n.base.clear();
        n.pages.clear();
        n.size = n.baseLimit = 0;
    }
    m_dirty = true;
}

void CompoundFile::DestroyElement(std::uint32_t node)
{
    DestroyCollected(CollectElement(node));
}

bool CompoundFile::IsWithin(std::uint32_t node, std::uint32_t ancestor) const
{
    for (std::uint32_t at = node; at != kNoNode; at = m_nodes[at].parent)
        if (at == ancestor)
            return true;
    return false;
}

HRESULT CompoundFile::ReadStream(std::uint32_t node, std::uint64_t offset, void* buffer, std::size_t count)
{
    return ReadNodeContent(m_base.get(), m_nodes[node], offset, buffer, count);
}

HRESULT CompoundFile::WriteStream(std::uint32_t node, std::uint64_t offset, const void* buffer,
                                  std::size_t count)
{
    if (HRESULT hr = WriteNodeContent(m_base.get(), m_nodes[node], offset, buffer, count); FAILED(hr))
        return hr;
    m_dirty = true;
    return S_OK;
}

HRESULT CompoundFile::SetStreamSize(std::uint32_t node, std::uint64_t size)
{
    if (HRESULT hr = SetNodeSize(m_nodes[node], size); FAILED(hr))
        return hr;
    m_dirty = true;
    return S_OK;
}

HRESULT CompoundFile::CopyStream(CompoundFile& from, std::uint32_t source, std::uint32_t target)
{
    constexpr std::size_t kChunk = 64 * 1024;
    std::unique_ptr<std::uint8_t[]> chunk(new (std::nothrow) std::uint8_t[kChunk]);
    if (!chunk)
        return StgFail(STG_E_INSUFFICIENTMEMORY);
    if (HRESULT hr = SetStreamSize(target, 0); FAILED(hr))
        return hr;
    const std::uint64_t size = from.NodeAt(source).size;
    for (std::uint64_t at = 0; at < size;) {
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - at));
        if (HRESULT hr = from.ReadStream(source, at, chunk.get(), take); FAILED(hr))
            return hr;
        if (HRESULT hr = WriteStream(target, at, chunk.get(), take); FAILED(hr))
            return hr;
        at += take;
    }
    return S_OK;
}

HRESULT CompoundFile::Commit()
{
    if (m_closed)
        return StgFail(STG_E_REVERTED);
    if (!m_mode.write)
        return StgFail(STG_E_ACCESSDENIED);
    if (m_dirty || m_unwritten) {
        if (HRESULT hr = WriteBesideAndRename(); FAILED(hr))
            return hr;
    }
    if (m_folderSyncPending) {
        if (HRESULT hr = m_fs.SyncFolder(m_path); FAILED(hr))
            return hr;
        m_folderSyncPending = false;
    }
    return S_OK;
}

HRESULT CompoundFile::WriteBesideAndRename()
{
    std::unique_ptr<OleFile> fresh;
    std::string freshPath;
    if (HRESULT hr = m_fs.CreateBeside(m_path, m_mode.lock, &fresh, &freshPath); FAILED(hr))
        return hr;
    std::vector<std::vector<Extent>> newBase;
    std::vector<Node> snapshot;
    HRESULT hr = RefuseOutOfMemory([&] {
        if (HRESULT written = WriteCompoundFile(m_nodes, m_base.get(), *fresh, &newBase); FAILED(written))
            return written;
        // The committed tree as the new file will hold it, made now so that nothing after the
        // rename can run out of memory (promise 7).
        snapshot.reserve(m_nodes.size());
        for (std::size_t i = 0; i < m_nodes.size(); ++i) {
            Node& committed = snapshot.emplace_back(CloneElement(m_nodes[i]));
            committed.base = newBase[i];
            committed.baseLimit = committed.size;
        }
        return fresh->Sync();
    });
    if (SUCCEEDED(hr))
        hr = m_fs.Rename(freshPath, m_path, m_renameMode);
    if (FAILED(hr)) {
        fresh.reset();
        IgnoreResult(m_fs.Remove(freshPath), "the commit's failure is what the caller needs");
        return hr;
    }
    // The path names the new file from here on (promise 4); nothing below allocates.
    m_base = std::move(fresh);
    m_renameMode = RenameMode::Replace;
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        Node& node = m_nodes[i];
        node.pages.clear();
        node.base = std::move(newBase[i]);
        node.baseLimit = node.size;
    }
    m_committed = std::move(snapshot);
    m_dirty = false;
    m_unwritten = false;
    m_folderSyncPending = true;
    return S_OK;
}

void CompoundFile::Revert()
{
    if (m_closed)
        return;
    std::vector<Node> restored = CloneCommittedTree(m_committed);   // may throw; nothing changed
    m_nodes.swap(restored);
    m_dirty = false;
}

void CompoundFile::Close()
{
    m_base.reset();
    m_nodes.clear();
    m_committed.clear();
    m_closed = true;
}

}  // namespace lc::ole
