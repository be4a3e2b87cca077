// A storage callback table over files kept in memory, for the store library's tests and its
// fuzz target: files are byte vectors keyed by path, with injectable failures, short writes,
// read-only and busy files, and a crash at the k-th flush.
//
//   MemoryStorage& storage = MemoryStorage::Instance();
//   storage.Install();                       // registers the table with the memory library
//   storage.PutFile("/a.g65", bytes);
//   storage.ArmCrash(1, seed);               // the next flush tears its writes and "dies"
//   ... FSSaveStore ...                      // fails; every later call fails too
//   storage.Recover();                       // the "next process": only flushed bytes remain
//   storage.Uninstall();
//
// An open for writing is transacted: its writes are seen through its own handle and reach
// the file at the flush. Opens are exclusive, as the real callbacks' are.
#pragma once

#include "platform/base/FaultInjector.h"
#include "platform/memory/FileSpec.h"

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace storetest {

class MemoryStorage {
public:
    static MemoryStorage& Instance();

    void Install();
    void Uninstall();
    // Forgets every file, open handle, fault and crash.
    void Reset();

    // The durable bytes of a file.
    void PutFile(const std::string& path, std::vector<std::uint8_t> bytes);
    bool HasFile(const std::string& path) const;
    std::vector<std::uint8_t> FileBytes(const std::string& path) const;
    void RemoveFile(const std::string& path);
    // A read-only file opens for reading only; a busy one not at all (another program has it);
    // a file that is no compound file gives 16406.
    void SetReadOnly(const std::string& path, bool on);
    void SetBusy(const std::string& path, bool on);
    void SetNotCompound(const std::string& path, bool on);

    lc::FaultInjector& ReadFaults() { return m_readFaults; }
    lc::FaultInjector& WriteFaults() { return m_writeFaults; }
    lc::FaultInjector& FlushFaults() { return m_flushFaults; }
    lc::FaultInjector& SizeFaults() { return m_sizeFaults; }
    lc::FaultInjector& OpenFaults() { return m_openFaults; }
    void DisarmAll();
    // A failing write puts the first half of its bytes before it fails.
    void SetShortWrites(bool on) { m_shortWrites = on; }

    // The k-th flush from now (1 = the next) does not commit: each write queued since the
    // last flush is written, dropped or torn (chosen by seed), and every later call fails
    // until Recover.
    void ArmCrash(int k, std::uint32_t seed);
    bool Crashed() const { return m_crashed; }
    // Ends the "crashed process": every open handle is gone, only durable bytes remain.
    void Recover();

    int FlushCount() const { return m_flushes; }
    int OpenCount() const { return static_cast<int>(m_open.size()); }
    std::uint64_t BytesWritten() const { return m_bytesWritten; }

    // The callbacks.
    static std::int16_t CreateSpec(_FILESPEC* spec, std::int32_t unused);
    static std::int16_t OpenCreate(_FILESPEC* spec);
    static std::int16_t Open(_FILESPEC* spec, std::int16_t mode);
    static std::int16_t Delete(_FILESPEC* spec);
    static std::int16_t Close(_FILESPEC* spec);
    static std::int16_t Read(_FILESPEC* spec, std::uint32_t offset, std::uint32_t count,
                             void* buffer);
    static std::int16_t Write(_FILESPEC* spec, std::uint32_t offset, std::uint32_t count,
                              const void* buffer);
    static std::int16_t Flush(_FILESPEC* spec);
    static std::int16_t SetEOF(_FILESPEC* spec, std::uint32_t length);
    static std::int16_t GetEOF(_FILESPEC* spec, std::uint32_t* length);
    static std::int16_t SameFile(const _FILESPEC* a, const _FILESPEC* b);

private:
    struct File {
        std::vector<std::uint8_t> bytes;
        bool readOnly = false;
        bool busy = false;
        bool notCompound = false;
    };
    struct Op {
        bool resize = false;
        std::uint32_t offset = 0;   // the new size for a resize
        std::vector<std::uint8_t> bytes;
    };
    struct OpenFile {
        std::string path;
        bool writable = false;
        std::vector<std::uint8_t> working;
        std::vector<Op> pending;
    };

    OpenFile* Find(const _FILESPEC* spec);
    bool IsOpen(const std::string& path) const;
    std::int16_t Commit(OpenFile& open);

    std::map<std::string, File> m_files;
    std::map<std::uint32_t, OpenFile> m_open;
    std::uint32_t m_nextHandle = 1;
    lc::FaultInjector m_readFaults, m_writeFaults, m_flushFaults, m_sizeFaults, m_openFaults;
    bool m_shortWrites = false;
    int m_crashAt = 0;
    std::mt19937 m_rng;
    bool m_crashed = false;
    int m_flushes = 0;
    std::uint64_t m_bytesWritten = 0;
};

// A path field for a spec; the file spec gets the mark and the file type.
_FILESPEC MakeSpec(const std::string& path, const char* fileType = "G65");

}  // namespace storetest
