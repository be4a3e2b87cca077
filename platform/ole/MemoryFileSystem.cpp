/*
 * Keeps each file's bytes twice, as seen now and as a crash would find them, and keeps the table
 * of names twice in the same way. Writes and name changes reach the current side at once and are
 * queued; File::Sync carries one file's bytes over to the durable side, SyncFolder the names.
 * Sync, Rename and SyncFolder also pass through CrashHere, which may run Crash to settle the
 * queues by chance and make the durable side current. Recover or Clear then lets new calls
 * through, and both raise m_epoch, which cuts off the File objects opened before.
 */
#include "platform/ole/MemoryFileSystem.h"

#include "platform/ole/CompoundFormatInternal.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace lc::ole {

// A file apart from its names. Both name tables, queued name changes and open Files share it, so
// it outlives its removal. Applying pending in order to durable gives current; Crash depends on
// that.
struct MemoryFileSystem::Inode {
    std::vector<std::uint8_t> current;
    std::vector<std::uint8_t> durable;
    struct Write {
        std::uint64_t offset;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Write> pending;   // since the last Sync, in order
    // Open never lets shared and exclusive locks stand together. An open with FileLock::None
    // neither looks at these nor changes them.
    int sharedLocks = 0;
    bool exclusiveLock = false;
    bool readOnly = false;
};

class MemoryFileSystem::File final : public OleFile {
public:
    File(MemoryFileSystem& fs, std::shared_ptr<Inode> inode, FileLock lock)
        : m_fs(fs), m_inode(std::move(inode)), m_lock(lock), m_epoch(fs.m_epoch)
    {
    }

    ~File() override
    {
        // Recover has already set the counts to zero, so a late release would take sharedLocks to
        // -1 or clear an exclusive lock that a new File holds.
        if (m_epoch != m_fs.m_epoch)
            return;   // the locks died with the process that took them
        if (m_lock == FileLock::Exclusive)
            m_inode->exclusiveLock = false;
        else if (m_lock == FileLock::Shared)
            --m_inode->sharedLocks;
    }

    HRESULT ReadAt(std::uint64_t offset, void* buffer, std::size_t count, std::size_t* done) override
    {
        *done = 0;
        HRESULT hr = S_OK;
        if (Dead(true, &hr))
            return hr;
        const std::vector<std::uint8_t>& bytes = m_inode->current;
        // Reading at or past the end succeeds with nothing done, and a read across it is cut: 5
        // bytes at offset 8 of a 10-byte file give 2.
        if (offset >= bytes.size())
            return S_OK;
        *done = static_cast<std::size_t>(std::min<std::uint64_t>(count, bytes.size() - offset));
        std::memcpy(buffer, bytes.data() + offset, *done);
        return S_OK;
    }

    HRESULT WriteAt(std::uint64_t offset, const void* buffer, std::size_t count) override
    {
        HRESULT hr = S_OK;
        if (Dead(false, &hr))
            return hr;
        return RefuseOutOfMemory([&] {
            const auto* in = static_cast<const std::uint8_t*>(buffer);
            Inode::Write write{offset, std::vector<std::uint8_t>(in, in + count)};
            // The copy of the bytes and the room in the queue come before current is changed, so
            // that a write is never visible without being queued for Crash.
            MakeRoomForOne(m_inode->pending);
            std::vector<std::uint8_t>& bytes = m_inode->current;
            if (bytes.size() < offset + count)
                bytes.resize(static_cast<std::size_t>(offset + count));
            std::memcpy(bytes.data() + offset, in, count);
            m_inode->pending.push_back(std::move(write));
            return S_OK;
        });
    }

    HRESULT GetSize(std::uint64_t* size) override
    {
        HRESULT hr = S_OK;
        if (Dead(true, &hr))
            return hr;
        *size = m_inode->current.size();
        return S_OK;
    }

    HRESULT Sync() override
    {
        HRESULT hr = S_OK;
        if (Dead(false, &hr))
            return hr;
        std::vector<std::uint8_t> durable;
        // Copied before CrashHere, so running out of memory doesn't use up a sync point, and the
        // move into durable afterwards can't fail.
        if (HRESULT copied = RefuseOutOfMemory([&] { durable = m_inode->current; return S_OK; }); FAILED(copied))
            return copied;
        if (m_fs.CrashHere())
            return STG_E_WRITEFAULT;
        m_inode->durable = std::move(durable);
        m_inode->pending.clear();
        return S_OK;
    }

private:
    bool Dead(bool reading, HRESULT* hr)
    {
        // Tested before Refuse: once Recover has cleared m_crashed, the epoch alone keeps old
        // files failing, and they don't ask the fault injector.
        if (m_epoch != m_fs.m_epoch) {
            *hr = reading ? STG_E_READFAULT : STG_E_WRITEFAULT;
            return true;
        }
        return m_fs.Refuse(reading, hr);
    }

    // A plain reference: the file system must outlive its open files, since even their destructor
    // reads its epoch.
    MemoryFileSystem& m_fs;
    std::shared_ptr<Inode> m_inode;
    const FileLock m_lock;
    const std::uint32_t m_epoch;
};

MemoryFileSystem::MemoryFileSystem() = default;
MemoryFileSystem::~MemoryFileSystem() = default;

void MemoryFileSystem::PutFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // A new inode, even when the name is in use: Files open on the old one keep its bytes and
    // locks.
    auto inode = std::make_shared<Inode>();
    inode->current = bytes;
    inode->durable = bytes;
    m_names[path] = inode;
    m_durableNames[path] = inode;
}

bool MemoryFileSystem::GetFile(const std::string& path, std::vector<std::uint8_t>* bytes) const
{
    // Doesn't ask Refuse, so a test can look at what survived a crash even before Recover.
    const auto it = m_names.find(path);
    if (it == m_names.end())
        return false;
    *bytes = it->second->current;
    return true;
}

std::vector<std::string> MemoryFileSystem::ListFiles() const
{
    std::vector<std::string> names;
    for (const auto& [name, inode] : m_names)
        names.push_back(name);
    return names;
}

void MemoryFileSystem::SetReadOnly(const std::string& path, bool readOnly)
{
    // The flag sits on the inode, so it follows a rename; an unknown path is ignored.
    if (const auto it = m_names.find(path); it != m_names.end())
        it->second->readOnly = readOnly;
}

void MemoryFileSystem::Clear()
{
    m_names.clear();
    m_durableNames.clear();
    m_pendingNames.clear();
    m_crashed = false;
    m_crashAt = 0;
    ++m_epoch;
}

void MemoryFileSystem::ArmCrash(int n, std::uint32_t seed)
{
    // A value of 0 or less arms no crash but still restarts the counters and the random sequence.
    m_crashAt = n;
    m_syncPoints = 0;
    m_renames = 0;
    m_random.seed(seed);
}

void MemoryFileSystem::Recover()
{
    if (!m_crashed)
        Crash();   // a power cut now
    m_crashed = false;
    m_crashAt = 0;
    ++m_epoch;
    for (auto& [name, inode] : m_names) {
        inode->sharedLocks = 0;
        inode->exclusiveLock = false;
    }
}

bool MemoryFileSystem::Refuse(bool reading, HRESULT* hr)
{
    if (m_crashed) {
        *hr = reading ? STG_E_READFAULT : STG_E_WRITEFAULT;
        return true;
    }
    if (m_faults.ShouldFail()) {
        *hr = reading ? STG_E_READFAULT : m_faultResult;
        return true;
    }
    return false;
}

bool MemoryFileSystem::CrashHere()
{
    // Counted whether or not a crash is armed, and before Rename looks up its names, so a rename
    // that finds no file counts too. After ArmCrash(2) the first sync point passes and the second
    // crashes.
    ++m_syncPoints;
    if (m_crashAt <= 0 || m_syncPoints != m_crashAt)
        return false;
    Crash();
    return true;
}

void MemoryFileSystem::Crash()
{
    std::set<Inode*> inodes;
    for (const auto& [name, inode] : m_names)
        inodes.insert(inode.get());
    for (const auto& [name, inode] : m_durableNames)
        inodes.insert(inode.get());
    // A queued change may hold the last reference to a file that the kept prefix brings back under
    // a name, so its contents have to be settled too.
    for (const NameOp& op : m_pendingNames)
        inodes.insert(op.inode.get());
    for (Inode* inode : inodes) {
        for (const Inode::Write& write : inode->pending) {
            const std::uint32_t choice = m_random() % 3;
            if (choice == 1)
                continue;   // dropped
            std::vector<std::uint8_t>& bytes = inode->durable;
            // Growing fills with zeros: if a write to bytes 0-3 of an empty file is dropped and
            // one to bytes 4-7 is kept, 8 bytes remain, the first four zero.
            if (bytes.size() < write.offset + write.bytes.size())
                bytes.resize(static_cast<std::size_t>(write.offset + write.bytes.size()));
            for (std::size_t i = 0; i < write.bytes.size(); ++i)
                bytes[write.offset + i] = choice == 0 ? write.bytes[i] : static_cast<std::uint8_t>(m_random());
        }
        inode->pending.clear();
        inode->current = inode->durable;
    }
    // The + 1 lets the whole queue survive: 3 changes give 0 to 3 kept. With a creation and then a
    // rename queued, the rename can't survive without the creation.
    const std::size_t kept = m_random() % (m_pendingNames.size() + 1);
    for (std::size_t i = 0; i < kept; ++i)
        ApplyNameOp(m_durableNames, m_pendingNames[i]);
    m_pendingNames.clear();
    m_names = m_durableNames;
    m_crashed = true;
}

void MemoryFileSystem::ApplyNameOp(std::map<std::string, std::shared_ptr<Inode>>& names, const NameOp& op)
{
    if (!op.from.empty())
        names.erase(op.from);
    if (!op.to.empty())
        names[op.to] = op.inode;
}

HRESULT MemoryFileSystem::Open(const std::string& path, FileAccess access, FileLock lock,
                               std::unique_ptr<OleFile>* out)
{
    out->reset();
    HRESULT hr = S_OK;
    if (Refuse(true, &hr))
        return hr;
    const auto it = m_names.find(path);
    if (it == m_names.end())
        return STG_E_FILENOTFOUND;
    Inode& inode = *it->second;
    if (access == FileAccess::ReadWrite && inode.readOnly)
        return STG_E_ACCESSDENIED;
    if (lock != FileLock::None && inode.exclusiveLock)
        return STG_E_SHAREVIOLATION;
    if (lock == FileLock::Exclusive && inode.sharedLocks > 0)
        return STG_E_SHAREVIOLATION;
    // The lock is counted only once the File exists, as its destructor is what gives the lock
    // back.
    std::unique_ptr<OleFile> file(new (std::nothrow) File(*this, it->second, lock));
    if (!file)
        return STG_E_INSUFFICIENTMEMORY;
    if (lock == FileLock::Exclusive)
        inode.exclusiveLock = true;
    else if (lock == FileLock::Shared)
        ++inode.sharedLocks;
    *out = std::move(file);
    return S_OK;
}

HRESULT MemoryFileSystem::CreateBeside(const std::string& target, FileLock lock,
                                       std::unique_ptr<OleFile>* out, std::string* tempPath)
{
    out->reset();
    tempPath->clear();
    HRESULT hr = S_OK;
    if (Refuse(false, &hr))
        return hr;
    return RefuseOutOfMemory([&] {
        std::string path;
        do {
            // For target "a.doc" and counter 1 this gives "a.doc.~1"; names in use are skipped.
            path = target + ".~" + std::to_string(m_nextTemp++);
        } while (m_names.count(path) != 0);
        auto inode = std::make_shared<Inode>();
        if (lock == FileLock::Exclusive)
            inode->exclusiveLock = true;
        else if (lock == FileLock::Shared)
            ++inode->sharedLocks;
        auto file = std::make_unique<File>(*this, inode, lock);
        std::string name = path;
        MakeRoomForOne(m_pendingNames);
        m_names[path] = inode;   // the last step that allocates
        m_pendingNames.push_back(NameOp{"", std::move(name), inode});
        *out = std::move(file);
        *tempPath = std::move(path);
        return S_OK;
    });
}

HRESULT MemoryFileSystem::Rename(const std::string& from, const std::string& to, RenameMode mode)
{
    HRESULT hr = S_OK;
    if (Refuse(false, &hr))
        return hr;
    if (CrashHere())
        return STG_E_WRITEFAULT;
    const auto it = m_names.find(from);
    if (it == m_names.end())
        return STG_E_FILENOTFOUND;
    if (mode == RenameMode::NoReplace && m_names.count(to) != 0)
        return STG_E_FILEALREADYEXISTS;
    return RefuseOutOfMemory([&] {
        // op takes its own reference to the inode, because ApplyNameOp erases the entry that it
        // points to.
        NameOp op{from, to, it->second};
        MakeRoomForOne(m_pendingNames);
        ApplyNameOp(m_names, op);
        m_pendingNames.push_back(std::move(op));
        ++m_renames;
        return S_OK;
    });
}

HRESULT MemoryFileSystem::SyncFolder(const std::string& /*path*/)
{
    HRESULT hr = S_OK;
    if (Refuse(false, &hr))
        return hr;
    if (CrashHere())
        return STG_E_WRITEFAULT;
    return RefuseOutOfMemory([&] {
        // The path is ignored: queued changes of all folders become durable. File contents aren't,
        // so a renamed file that was not synced can still lose writes in a crash.
        for (const NameOp& op : m_pendingNames)
            ApplyNameOp(m_durableNames, op);
        m_pendingNames.clear();
        return S_OK;
    });
}

HRESULT MemoryFileSystem::Remove(const std::string& path)
{
    HRESULT hr = S_OK;
    if (Refuse(false, &hr))
        return hr;
    const auto it = m_names.find(path);
    if (it == m_names.end())
        return STG_E_FILENOTFOUND;
    return RefuseOutOfMemory([&] {
        // Locks and the read-only flag aren't consulted, and open Files go on working on the
        // inode. Until SyncFolder a crash may bring the name back.
        NameOp op{path, "", it->second};
        MakeRoomForOne(m_pendingNames);
        ApplyNameOp(m_names, op);
        m_pendingNames.push_back(std::move(op));
        return S_OK;
    });
}

HRESULT MemoryFileSystem::Exists(const std::string& path, bool* exists)
{
    *exists = false;
    HRESULT hr = S_OK;
    if (Refuse(true, &hr))
        return hr;
    *exists = m_names.count(path) != 0;
    return S_OK;
}

}  // namespace lc::ole
