// Test support: files in memory behind the compound files' file interface, with I/O failures
// on the Nth call and crashes at the Nth sync point.
//
//   MemoryFileSystem fs;
//   OleFileSystem* before = SetOleFileSystem(&fs);
//   fs.ArmCrash(2, seed);               // the 2nd Sync / Rename / SyncFolder from now crashes
//   HRESULT hr = StorageCommit(root, STGC_DEFAULT);   // fails once the crash happened
//   ... release the handles ...
//   fs.Recover();                       // only what was durable survives
//   SetOleFileSystem(before);
//
// Crash model: writes since a file's last Sync are kept in order; at the crash each one is
// written, dropped or garbled (random bytes), chosen by the seed. Names created, renamed or
// removed since the last SyncFolder become durable as a prefix of their order, of a length
// chosen by the seed. After the crash every call fails until Recover.
// Out of memory, a call answers STG_E_INSUFFICIENTMEMORY; the crash model is not promised to
// survive refused allocations (the allocation fault loops run over real files).
// Not thread-safe; one test at a time.
#pragma once

#include "platform/base/FaultInjector.h"
#include "platform/ole/OleFile.h"

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace lc::ole {

class MemoryFileSystem final : public OleFileSystem {
public:
    MemoryFileSystem();
    ~MemoryFileSystem() override;

    // A file that is durable at once.
    void PutFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
    // The current bytes of the file the path names; false when there is none.
    bool GetFile(const std::string& path, std::vector<std::uint8_t>* bytes) const;
    // Names in use now, sorted.
    std::vector<std::string> ListFiles() const;
    // Refuses read-write opens of the file (STG_E_ACCESSDENIED).
    void SetReadOnly(const std::string& path, bool readOnly);
    // Forgets every file and lock, and ends a crash.
    void Clear();

    // Each call of the interface asks this once; an injected failure answers `faultResult`
    // for writes, syncs, renames and removals and STG_E_READFAULT for the rest.
    FaultInjector& IoFaults() { return m_faults; }
    void SetFaultResult(HRESULT faultResult) { m_faultResult = faultResult; }

    // The nth sync point (Sync, SyncFolder or Rename) from now crashes instead of happening.
    void ArmCrash(int n, std::uint32_t seed);
    bool Crashed() const { return m_crashed; }
    // Sync points passed since ArmCrash (or since the start).
    int SyncPoints() const { return m_syncPoints; }
    // Renames done since ArmCrash (or since the start).
    int Renames() const { return m_renames; }
    // Ends the crashed state: what was durable becomes the current state, pending writes and
    // names are gone, every lock is dropped and files opened before fail from now on.
    void Recover();

    HRESULT Open(const std::string& path, FileAccess access, FileLock lock,
                 std::unique_ptr<OleFile>* out) override;
    HRESULT CreateBeside(const std::string& target, FileLock lock, std::unique_ptr<OleFile>* out,
                         std::string* tempPath) override;
    HRESULT Rename(const std::string& from, const std::string& to, RenameMode mode) override;
    HRESULT SyncFolder(const std::string& path) override;
    HRESULT Remove(const std::string& path) override;
    HRESULT Exists(const std::string& path, bool* exists) override;

    struct Inode;
    class File;

private:
    struct NameOp {
        std::string from;   // empty: `to` is created
        std::string to;     // empty: `from` is removed
        std::shared_ptr<Inode> inode;
    };

    // True when this call must fail (an injected fault or after a crash).
    bool Refuse(bool reading, HRESULT* hr);
    // True when this sync point is the one that crashes (and crashes).
    bool CrashHere();
    void Crash();
    static void ApplyNameOp(std::map<std::string, std::shared_ptr<Inode>>& names, const NameOp& op);

    std::map<std::string, std::shared_ptr<Inode>> m_names;
    std::map<std::string, std::shared_ptr<Inode>> m_durableNames;
    std::vector<NameOp> m_pendingNames;
    FaultInjector m_faults;
    HRESULT m_faultResult = STG_E_WRITEFAULT;
    int m_crashAt = 0;
    int m_syncPoints = 0;
    int m_renames = 0;
    bool m_crashed = false;
    std::mt19937 m_random;
    std::uint32_t m_epoch = 1;   // files opened in an earlier epoch belong to a dead process
    std::uint32_t m_nextTemp = 1;
};

}  // namespace lc::ole
