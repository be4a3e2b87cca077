/*
 * Keeps two levels of data: the durable bytes per path in m_files, and for an open handle a
 * private working copy with a queue of pending operations. The static callbacks reach this state
 * through the one Instance and find their handle by the stream number in the spec. Write and
 * SetEOF change the working copy and queue the same change; Flush hands both to Commit, which
 * copies the working bytes to the file or, in an armed crash, replays the queue damaged. Closing
 * without a flush drops the changes.
 */
#include "platform/store/tests/MemoryStorage.h"

#include <algorithm>
#include <cstring>

namespace storetest {

namespace {

constexpr std::int16_t kRefused = -1;

// A path with no terminator inside its field gives an empty string, which OpenCreate and SameFile
// treat as no path at all.
std::string PathOf(const _FILESPEC* spec)
{
    if (!std::memchr(spec->path, 0, kFileSpecPathSize))
        return {};
    return spec->path;
}

// Grows the vector with zeros when the write ends past it: 4 bytes at offset 10 of a 6-byte vector
// make it 14 long, with bytes 6 to 9 zero. It never shrinks it.
void Apply(std::vector<std::uint8_t>& bytes, std::uint32_t offset, const std::uint8_t* data,
           std::size_t count)
{
    if (bytes.size() < offset + count)
        bytes.resize(offset + count);
    std::memcpy(bytes.data() + offset, data, count);
}

}  // namespace

MemoryStorage& MemoryStorage::Instance()
{
    static MemoryStorage storage;
    return storage;
}

void MemoryStorage::Install()
{
    // The entries are matched by position, so their order must follow the members of
    // StorageCallbacks.
    const StorageCallbacks table{&CreateSpec, &OpenCreate, &Open,  &Delete, &Close, &Read,
                                 &Write,      &Flush,      &SetEOF, &GetEOF, &SameFile};
    std::int16_t version = kStorageCallbacksVersion;
    lc::IgnoreCode(VMRegisterStorageCallbacks(&table, &version), "a complete table");
}

void MemoryStorage::Uninstall()
{
    lc::IgnoreCode(VMUnregisterStorageCallbacks(kStorageCallbacksVersion), "may be unregistered");
}

// m_nextHandle keeps counting, so a spec left over from before the reset can't match a file opened
// after it. The random generator isn't reseeded here; ArmCrash does that.
void MemoryStorage::Reset()
{
    m_files.clear();
    m_open.clear();
    DisarmAll();
    m_shortWrites = false;
    m_crashAt = 0;
    m_crashed = false;
    m_flushes = 0;
    m_bytesWritten = 0;
}

void MemoryStorage::DisarmAll()
{
    m_readFaults.Disarm();
    m_writeFaults.Disarm();
    m_flushFaults.Disarm();
    m_sizeFaults.Disarm();
    m_openFaults.Disarm();
}

// Replaces only the bytes; the flags of an existing file stay. A handle already open keeps its own
// working copy.
void MemoryStorage::PutFile(const std::string& path, std::vector<std::uint8_t> bytes)
{
    m_files[path].bytes = std::move(bytes);
}

bool MemoryStorage::HasFile(const std::string& path) const
{
    return m_files.count(path) != 0;
}

// A missing file and an empty one both give an empty vector; HasFile tells them apart.
std::vector<std::uint8_t> MemoryStorage::FileBytes(const std::string& path) const
{
    const auto it = m_files.find(path);
    return it == m_files.end() ? std::vector<std::uint8_t>{} : it->second.bytes;
}

void MemoryStorage::RemoveFile(const std::string& path)
{
    m_files.erase(path);
}

// Like the other two flag setters, this creates an empty file when the path is new.
void MemoryStorage::SetReadOnly(const std::string& path, bool on)
{
    m_files[path].readOnly = on;
}

void MemoryStorage::SetBusy(const std::string& path, bool on)
{
    m_files[path].busy = on;
}

void MemoryStorage::SetNotCompound(const std::string& path, bool on)
{
    m_files[path].notCompound = on;
}

void MemoryStorage::ArmCrash(int k, std::uint32_t seed)
{
    m_crashAt = k;
    m_rng.seed(seed);
}

// m_files is left alone, so what the crashed flush managed to write, torn parts included, is what
// the next open sees.
void MemoryStorage::Recover()
{
    m_open.clear();
    m_crashed = false;
    m_crashAt = 0;
}

MemoryStorage::OpenFile* MemoryStorage::Find(const _FILESPEC* spec)
{
    if (!spec || spec->stream == 0)
        return nullptr;
    const auto it = m_open.find(spec->stream);
    return it == m_open.end() ? nullptr : &it->second;
}

bool MemoryStorage::IsOpen(const std::string& path) const
{
    return std::any_of(m_open.begin(), m_open.end(),
                       [&](const auto& entry) { return entry.second.path == path; });
}

// Both handles must be zero before Open or OpenCreate accepts the spec; the path and mark are left
// as they are.
std::int16_t MemoryStorage::CreateSpec(_FILESPEC* spec, std::int32_t)
{
    if (!spec)
        return kRefused;
    spec->storage = 0;
    spec->stream = 0;
    spec->pool = 0;
    return 0;
}

std::int16_t MemoryStorage::OpenCreate(_FILESPEC* spec)
{
    MemoryStorage& self = Instance();
    if (!spec || self.m_crashed)
        return kRefused;
    if (spec->mark != kFileSpecMark)
        return kErrSpecNotMarked;
    if (spec->storage || spec->stream)
        return kRefused;
    const std::string path = PathOf(spec);
    // The fault injector is asked last, so a create refused for its path or an open handle doesn't
    // use up an armed fault.
    if (path.empty() || self.IsOpen(path) || self.m_openFaults.ShouldFail())
        return kErrCreateFailed;
    if (const auto it = self.m_files.find(path);
        it != self.m_files.end() && (it->second.busy || it->second.readOnly))
        return kErrCreateFailed;
    // As the real callbacks do, the new empty file takes the name at once.
    self.m_files[path] = File{};
    const std::uint32_t h = self.m_nextHandle++;
    self.m_open[h] = OpenFile{path, true, {}, {}};
    spec->storage = h;
    spec->stream = h;
    return 0;
}

std::int16_t MemoryStorage::Open(_FILESPEC* spec, std::int16_t mode)
{
    MemoryStorage& self = Instance();
    if (!spec || self.m_crashed)
        return kRefused;
    if (mode != 0 && mode != 1)
        return kErrBadOpenMode;
    if (spec->storage || spec->stream)
        return kRefused;
    const std::string path = PathOf(spec);
    const auto it = self.m_files.find(path);
    if (it == self.m_files.end() || self.m_openFaults.ShouldFail())
        return kErrNotOpened;
    const File& file = it->second;
    if (file.notCompound)
        return kErrNotCompoundFile;
    // A taken file answers differently by mode: in use for mode 0, the plain open failure for mode
    // 1.
    if (file.busy || self.IsOpen(path))
        return mode == 0 ? kErrFileInUse : kErrNotOpened;
    if (mode == 1 && file.readOnly)
        return kErrNotOpened;
    const std::uint32_t h = self.m_nextHandle++;
    // The working copy is taken here.
    self.m_open[h] = OpenFile{path, mode == 1, file.bytes, {}};
    spec->storage = h;
    spec->stream = h;
    return 0;
}

std::int16_t MemoryStorage::Delete(_FILESPEC* spec)
{
    MemoryStorage& self = Instance();
    if (!spec || self.m_crashed)
        return kRefused;
    return self.m_files.erase(PathOf(spec)) ? 0 : kErrNotOpened;
}

// A spec without a stream closes successfully, while an unknown stream is refused; both leave the
// spec zeroed and ready for another open. Unlike Read or Write, it also works after a crash.
std::int16_t MemoryStorage::Close(_FILESPEC* spec)
{
    MemoryStorage& self = Instance();
    if (!spec)
        return kRefused;
    std::int16_t result = 0;
    if (spec->stream && !self.m_open.erase(spec->stream))
        result = kRefused;
    spec->storage = 0;
    spec->stream = 0;
    return result;
}

std::int16_t MemoryStorage::Read(_FILESPEC* spec, std::uint32_t offset, std::uint32_t count,
                                 void* buffer)
{
    MemoryStorage& self = Instance();
    OpenFile* open = self.Find(spec);
    if (!open || self.m_crashed || count > 0xFFFF || (count && !buffer))
        return kRefused;
    if (self.m_readFaults.ShouldFail())
        return kRefused;
    // The sum is taken in 64 bits because in 32 it could wrap: 0xFFFFFFF0 + 0x20 would become 0x10
    // and pass.
    if (std::uint64_t{offset} + count > open->working.size())
        return kRefused;
    std::memcpy(buffer, open->working.data() + offset, count);
    return 0;
}

std::int16_t MemoryStorage::Write(_FILESPEC* spec, std::uint32_t offset, std::uint32_t count,
                                  const void* buffer)
{
    MemoryStorage& self = Instance();
    OpenFile* open = self.Find(spec);
    if (!open || self.m_crashed || !open->writable || count > 0xFFFF || (count && !buffer))
        return kRefused;
    const auto* data = static_cast<const std::uint8_t*>(buffer);
    if (self.m_writeFaults.ShouldFail()) {
        // The half rounds down, so 5 bytes put 2 and a single byte puts nothing. The half is
        // queued too, so a later flush or crash carries it, but m_bytesWritten doesn't count it.
        if (self.m_shortWrites && count > 1) {
            Apply(open->working, offset, data, count / 2);
            open->pending.push_back(Op{false, offset, {data, data + count / 2}});
        }
        return kRefused;
    }
    Apply(open->working, offset, data, count);
    open->pending.push_back(Op{false, offset, {data, data + count}});
    self.m_bytesWritten += count;
    return 0;
}

std::int16_t MemoryStorage::Commit(OpenFile& open)
{
    File& file = m_files[open.path];
    ++m_flushes;
    // With k = 2 the first flush lowers the counter to 1 and commits; the second reaches 0 and
    // crashes.
    if (m_crashAt > 0 && --m_crashAt == 0) {
        // The process dies inside this flush: some queued writes reach the disk whole, some
        // not at all, some torn part-way with garbage after the tear.
        std::vector<std::uint8_t>& bytes = file.bytes;
        // The replay starts from the last committed bytes and keeps the queue's order, so later
        // writes still land over earlier ones. Fate 1 drops an operation, 2 tears a write, and 0
        // applies it whole; a resize is either applied or dropped.
        for (const Op& op : open.pending) {
            const std::uint32_t fate = m_rng() % 3;
            if (op.resize) {
                if (fate != 1)
                    bytes.resize(op.offset);
                continue;
            }
            if (fate == 1)
                continue;
            std::vector<std::uint8_t> data = op.bytes;
            if (fate == 2 && !data.empty()) {
                // The tear lies between 0 and size - 1, so at least the last byte is replaced by a
                // random one, and a tear at 0 replaces them all.
                const std::size_t tear = m_rng() % data.size();
                for (std::size_t i = tear; i < data.size(); ++i)
                    data[i] = static_cast<std::uint8_t>(m_rng());
            }
            Apply(bytes, op.offset, data.data(), data.size());
        }
        m_crashed = true;
        return kRefused;
    }
    // The working copy already holds every queued change, so the queue is needed only for a crash
    // and starts afresh after each commit.
    file.bytes = open.working;
    open.pending.clear();
    return 0;
}

std::int16_t MemoryStorage::Flush(_FILESPEC* spec)
{
    MemoryStorage& self = Instance();
    OpenFile* open = self.Find(spec);
    if (!open || self.m_crashed)
        return kRefused;
    if (!open->writable)
        return kRefused;
    // An injected failure returns before Commit: the queue and working copy survive for a later
    // flush, and neither the flush count nor the crash countdown moves.
    if (self.m_flushFaults.ShouldFail())
        return kErrDiskFull;
    return self.Commit(*open);
}

std::int16_t MemoryStorage::SetEOF(_FILESPEC* spec, std::uint32_t length)
{
    MemoryStorage& self = Instance();
    OpenFile* open = self.Find(spec);
    if (!open || self.m_crashed || !open->writable)
        return kRefused;
    if (self.m_sizeFaults.ShouldFail())
        return kErrDiskFull;
    // Rounds down to a multiple of 1024 and adds 1024, so the size is always above the length
    // asked for: 0 and 1000 give 1024, while 1024 gives 2048. Lengths from 0xFFFFFC00 up would
    // need 2^32 bytes and fail as a full disk.
    const std::uint64_t size = (std::uint64_t{length} & ~std::uint64_t{1023}) + 1024;
    if (size > 0xFFFFFFFFull)
        return kErrDiskFull;
    open->working.resize(size);
    open->pending.push_back(Op{true, static_cast<std::uint32_t>(size), {}});
    return 0;
}

std::int16_t MemoryStorage::GetEOF(_FILESPEC* spec, std::uint32_t* length)
{
    MemoryStorage& self = Instance();
    // Cleared first so that a failed call leaves 0; on success the size is that of the working
    // copy, unflushed changes included.
    if (length)
        *length = 0;
    OpenFile* open = self.Find(spec);
    if (!open || !length || self.m_crashed)
        return kRefused;
    *length = static_cast<std::uint32_t>(open->working.size());
    return 0;
}

std::int16_t MemoryStorage::SameFile(const _FILESPEC* a, const _FILESPEC* b)
{
    if (!a || !b)
        return 0;
    const std::string pa = PathOf(a);
    // Two specs with empty or unterminated paths don't count as the same file.
    return !pa.empty() && pa == PathOf(b) ? 1 : 0;
}

_FILESPEC MakeSpec(const std::string& path, const char* fileType)
{
    // Zeroing the spec leaves its handles free for an open and keeps the path terminated, since at
    // most kFileSpecPathSize - 1 characters are copied; a longer path is cut.
    _FILESPEC spec{};
    spec.mark = kFileSpecMark;
    std::memcpy(spec.fileType, fileType, std::min<std::size_t>(std::strlen(fileType), 3));
    std::memcpy(spec.path, path.c_str(), std::min(path.size(), kFileSpecPathSize - 1));
    return spec;
}

}  // namespace storetest
