// The one narrow file interface under compound files: open with a lock, read at, write at,
// sync, create beside, rename, sync the folder, remove. The POSIX implementation is the
// default; tests put another in place (see MemoryFileSystem.h) to inject I/O failures and
// crashes at every sync.
// Every call answers a code and none throws: running out of memory is
// STG_E_INSUFFICIENTMEMORY, and a call refused for it has created, renamed or removed nothing.
#pragma once

#include "platform/ole/Storage.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace lc::ole {

enum class FileAccess { Read, ReadWrite };
// Exclusive keeps every other locker out, Shared keeps exclusive lockers out, None takes no lock.
enum class FileLock { None, Shared, Exclusive };
enum class RenameMode { Replace, NoReplace };

// An open file. Destroying it closes the file and releases its lock; that never fails.
class OleFile {
public:
    virtual ~OleFile() = default;
    // Reads up to count bytes at offset; *done < count only at the end of the file.
    [[nodiscard]] virtual HRESULT ReadAt(std::uint64_t offset, void* buffer, std::size_t count,
                                         std::size_t* done) = 0;
    // Writes all count bytes at offset, or fails (STG_E_WRITEFAULT, STG_E_MEDIUMFULL, ...).
    [[nodiscard]] virtual HRESULT WriteAt(std::uint64_t offset, const void* buffer,
                                          std::size_t count) = 0;
    [[nodiscard]] virtual HRESULT GetSize(std::uint64_t* size) = 0;
    // Returns once everything written so far is durable.
    [[nodiscard]] virtual HRESULT Sync() = 0;
};

class OleFileSystem {
public:
    virtual ~OleFileSystem() = default;
    // Opens an existing regular file and takes the lock without waiting: a conflicting lock
    // gives STG_E_SHAREVIOLATION, a missing file STG_E_FILENOTFOUND. The lock is on the file the
    // path names when the call returns (a rename over it meanwhile is noticed).
    [[nodiscard]] virtual HRESULT Open(const std::string& path, FileAccess access, FileLock lock,
                                       std::unique_ptr<OleFile>* out) = 0;
    // Creates a new, empty, read-write file with a fresh name in the folder of `target`, locked
    // as asked, with the permissions of `target` when it exists. *tempPath names it.
    [[nodiscard]] virtual HRESULT CreateBeside(const std::string& target, FileLock lock,
                                               std::unique_ptr<OleFile>* out,
                                               std::string* tempPath) = 0;
    // NoReplace fails with STG_E_FILEALREADYEXISTS when `to` exists, atomically.
    [[nodiscard]] virtual HRESULT Rename(const std::string& from, const std::string& to,
                                         RenameMode mode) = 0;
    // Makes the names in the folder of `path` durable (a rename into it, a removal).
    [[nodiscard]] virtual HRESULT SyncFolder(const std::string& path) = 0;
    [[nodiscard]] virtual HRESULT Remove(const std::string& path) = 0;
    // *exists is true when `path` names anything at all.
    [[nodiscard]] virtual HRESULT Exists(const std::string& path, bool* exists) = 0;
};

// The POSIX files of this machine; lives as long as the process. Its Open for writing under an
// exclusive lock also removes the new files that commits killed before their rename left
// beside the file, when nobody holds them locked.
OleFileSystem& PosixFileSystem();

// The file system that later opens and creates use; open files keep the one they were opened
// with. Passing null puts the POSIX one back. Answers the one that was in place.
OleFileSystem* SetOleFileSystem(OleFileSystem* fileSystem);
// The file system that opens and creates use now.
OleFileSystem& CurrentOleFileSystem();

}  // namespace lc::ole
