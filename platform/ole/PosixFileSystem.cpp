// The POSIX side of the file interface: pread/pwrite, fsync, rename, flock.
//
// Locks are flock locks: they belong to the open file, so two opens in one process exclude
// each other as two processes do. Because a commit renames a new file over the path, a lock
// taken on a file that was renamed away meanwhile is worthless; Open therefore checks, after
// locking, that the path still names the file it locked, and starts again when it does not.
//
// The new file beside the target and the flush of the folder are the durable write's
// building blocks of platform/base (one implementation for every file we publish whole);
// the compound file keeps its own sequence around them, because it must hold the new file
// open and locked from its creation on, write it at offsets, and rename without replacing.
//
// A commit killed before its rename leaves its new file beside the target. An open for
// writing under an exclusive lock removes such files of the same name that nobody holds
// locked: every writer of a file holds its exclusive lock while open, and a commit locks its
// new file from the start, so once that lock is ours an unlocked new file is nobody's.
#include "platform/ole/OleFile.h"

#include "platform/base/DurableWrite.h"
#include "platform/ole/CompoundFormatInternal.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lc::ole {
namespace {

enum class Op { Open, Read, Write };

HRESULT FromErrno(int error, Op op, lc::SourcePlace where = lc::SourcePlace::Here())
{
    HRESULT hr;
    switch (error) {
    case ENOENT: hr = STG_E_FILENOTFOUND; break;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: hr = STG_E_PATHNOTFOUND; break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: hr = STG_E_ACCESSDENIED; break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: hr = STG_E_MEDIUMFULL; break;
    case EMFILE:
    case ENFILE: hr = STG_E_TOOMANYOPENFILES; break;
    case ENOMEM: hr = STG_E_INSUFFICIENTMEMORY; break;
    case EWOULDBLOCK: hr = STG_E_SHAREVIOLATION; break;
    case EEXIST: hr = STG_E_FILEALREADYEXISTS; break;
    default: hr = op == Op::Read ? STG_E_READFAULT : op == Op::Write ? STG_E_WRITEFAULT : STG_E_ACCESSDENIED; break;
    }
    return StgFail(hr, where);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A missing file in a folder that is there is "file not found"; a missing folder is "path not
// found", as callers tell the two apart.
HRESULT MissingPath(const std::string& path)
{
    struct stat st {};
    if (::stat(lc::FolderOfPath(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return StgFail(STG_E_PATHNOTFOUND);
    return StgFail(STG_E_FILENOTFOUND);
}

class PosixFile final : public OleFile {
public:
    explicit PosixFile(int fd) : m_fd(fd) {}
    ~PosixFile() override { ::close(m_fd); }   // closing drops the flock

    HRESULT ReadAt(std::uint64_t offset, void* buffer, std::size_t count, std::size_t* done) override
    {
        *done = 0;
        auto* out = static_cast<char*>(buffer);
        while (*done < count) {
            const ssize_t n = ::pread(m_fd, out + *done, count - *done, static_cast<off_t>(offset + *done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return FromErrno(errno, Op::Read);
            }
            if (n == 0)
                break;
            *done += static_cast<std::size_t>(n);
        }
        return S_OK;
    }

    HRESULT WriteAt(std::uint64_t offset, const void* buffer, std::size_t count) override
    {
        const auto* in = static_cast<const char*>(buffer);
        std::size_t written = 0;
        while (written < count) {
            const ssize_t n = ::pwrite(m_fd, in + written, count - written, static_cast<off_t>(offset + written));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return FromErrno(errno, Op::Write);
            }
            written += static_cast<std::size_t>(n);
        }
        return S_OK;
    }

    HRESULT GetSize(std::uint64_t* size) override
    {
        struct stat st {};
        if (::fstat(m_fd, &st) != 0)
            return FromErrno(errno, Op::Read);
        *size = static_cast<std::uint64_t>(st.st_size);
        return S_OK;
    }

    HRESULT Sync() override
    {
        while (::fsync(m_fd) != 0) {
            if (errno != EINTR)
                return FromErrno(errno, Op::Write);
        }
        return S_OK;
    }

private:
    const int m_fd;
};

// Whether `name` is one CreateBeside gives for a target named `prefix` without its dot: the
// prefix, eight hex digits, ".new" (see CreateUniqueFileIn).
bool IsNewFileName(std::string_view name, std::string_view prefix)
{
    constexpr std::string_view kEnd = ".new";
    if (name.size() != prefix.size() + 8 + kEnd.size() || name.substr(0, prefix.size()) != prefix ||
        name.substr(prefix.size() + 8) != kEnd)
        return false;
    for (char c : name.substr(prefix.size(), 8))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Removes the new files beside `path` that killed commits left (see the top). Called with the
// exclusive lock of the file at `path` held. Whatever fails is left as it is: a stray file
// harms nothing, and the open it follows has succeeded.
void RemoveStaleNewFiles(const std::string& path) noexcept
{
    constexpr std::size_t kStemLimit = 160;   // CreateUniqueFileIn cuts longer names to this
    try {
        const std::string name = NameOf(path);
        if (name.empty() || name.size() > kStemLimit)
            return;   // a cut name could be another file's
        const std::string prefix = "." + name + ".";
        DIR* folder = ::opendir(lc::FolderOfPath(path).c_str());
        if (!folder)
            return;
        const int at = ::dirfd(folder);
        while (const dirent* entry = ::readdir(folder)) {
            if (!IsNewFileName(entry->d_name, prefix))
                continue;
            const int fd = ::openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                continue;
            struct stat opened {};
            struct stat named {};
            // Nobody's: no lock on it, and the name still names the file locked here.
            if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                ::fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
                lc::IgnoreCode(::unlinkat(at, entry->d_name, 0) == 0 ? lc::kNoErr : lc::kErrRefused,
                               "a stray file harms nothing");
            ::close(fd);
        }
        ::closedir(folder);
    } catch (const std::bad_alloc&) {
        // Out of memory for the names: the strays wait for the next open.
    }
}

// Hands the descriptor to its owner. Out of memory, the descriptor is closed and *out is null.
HRESULT Adopt(int fd, std::unique_ptr<PosixFile>* out)
{
    out->reset(new (std::nothrow) PosixFile(fd));
    if (*out)
        return S_OK;
    ::close(fd);
    return StgFail(STG_E_INSUFFICIENTMEMORY);
}

HRESULT LockDescriptor(int fd, FileLock lock)
{
    if (lock == FileLock::None)
        return S_OK;
    const int operation = (lock == FileLock::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    while (::flock(fd, operation) != 0) {
        if (errno == EINTR)
            continue;
        return errno == EWOULDBLOCK ? StgFail(STG_E_SHAREVIOLATION) : FromErrno(errno, Op::Open);
    }
    return S_OK;
}

class PosixFiles final : public OleFileSystem {
public:
    HRESULT Open(const std::string& path, FileAccess access, FileLock lock,
                 std::unique_ptr<OleFile>* out) override
    {
        out->reset();
        // Non-blocking, so that a FIFO under the name is refused instead of waited on; it has no
        // effect on the regular files we go on with.
        const int flags = (access == FileAccess::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK;
        // A few rounds: each one that fails the check lost a race with a commit elsewhere.
        for (int attempt = 0; attempt < 8; ++attempt) {
            const int fd = ::open(path.c_str(), flags);
            if (fd < 0)
                return errno == ENOENT ? RefuseOutOfMemory([&] { return MissingPath(path); })
                                       : FromErrno(errno, Op::Open);
            std::unique_ptr<PosixFile> file;
            if (HRESULT hr = Adopt(fd, &file); FAILED(hr))
                return hr;
            struct stat opened {};
            if (::fstat(fd, &opened) != 0)
                return FromErrno(errno, Op::Open);
            if (!S_ISREG(opened.st_mode))
                return StgFail(STG_E_ACCESSDENIED);
            if (HRESULT hr = LockDescriptor(fd, lock); FAILED(hr))
                return hr;
            struct stat named {};
            if (lock == FileLock::None ||
                (::stat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)) {
                if (access == FileAccess::ReadWrite && lock == FileLock::Exclusive)
                    RemoveStaleNewFiles(path);
                *out = std::move(file);
                return S_OK;
            }
        }
        return StgFail(STG_E_SHAREVIOLATION);
    }

    HRESULT CreateBeside(const std::string& target, FileLock lock, std::unique_ptr<OleFile>* out,
                         std::string* tempPath) override
    {
        out->reset();
        tempPath->clear();
        struct stat existing {};
        const bool keepMode = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
        // A hidden name that our own scans never take for a document (see CreateUniqueFileIn).
        std::string path;
        int fd = -1;
        if (HRESULT hr = RefuseOutOfMemory([&] {
                fd = lc::CreateUniqueFileIn(lc::FolderOfPath(target), NameOf(target), 0666, &path);
                return S_OK;
            });
            FAILED(hr))
            return hr;
        if (fd < 0)
            return errno == ENOENT ? RefuseOutOfMemory([&] { return MissingPath(target); })
                                   : FromErrno(errno, Op::Write);
        // From here on nothing allocates but Adopt, which lets go of the file when it fails.
        // Should the permissions not carry over, the new file keeps the default ones: no
        // reason to fail a save.
        if (keepMode)
            lc::IgnoreCode(::fchmod(fd, existing.st_mode & 07777) == 0 ? lc::kNoErr : lc::kErrRefused,
                           "the default permissions will do");
        std::unique_ptr<PosixFile> file;
        HRESULT hr = Adopt(fd, &file);
        if (SUCCEEDED(hr))
            hr = LockDescriptor(fd, lock);
        if (FAILED(hr)) {
            file.reset();
            ::unlink(path.c_str());
            return hr;
        }
        *out = std::move(file);
        *tempPath = std::move(path);
        return S_OK;
    }

    HRESULT Rename(const std::string& from, const std::string& to, RenameMode mode) override
    {
        if (mode == RenameMode::Replace) {
            if (::rename(from.c_str(), to.c_str()) != 0)
                return FromErrno(errno, Op::Write);
            return S_OK;
        }
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return S_OK;
        if (errno != EINVAL && errno != ENOSYS)
            return FromErrno(errno, Op::Write);
        // File systems without the flag: a hard link fails the same way when `to` exists.
        if (::link(from.c_str(), to.c_str()) != 0)
            return FromErrno(errno, Op::Write);
        ::unlink(from.c_str());
        return S_OK;
    }

    HRESULT SyncFolder(const std::string& path) override
    {
        return RefuseOutOfMemory([&] {
            const std::string folder = lc::FolderOfPath(path);
            while (!lc::SyncFolder(folder)) {
                // Some file systems cannot sync a folder; their renames are as durable as they
                // get.
                if (errno == EINVAL || errno == ENOTSUP)
                    break;
                if (errno != EINTR)
                    return FromErrno(errno, Op::Write);
            }
            return S_OK;
        });
    }

    HRESULT Remove(const std::string& path) override
    {
        if (::unlink(path.c_str()) != 0)
            return FromErrno(errno, Op::Write);
        return S_OK;
    }

    HRESULT Exists(const std::string& path, bool* exists) override
    {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0) {
            *exists = true;
            return S_OK;
        }
        *exists = false;
        if (errno == ENOENT)
            return S_OK;
        return FromErrno(errno, Op::Open);
    }
};

}  // namespace

OleFileSystem& PosixFileSystem()
{
    static PosixFiles files;
    return files;
}

}  // namespace lc::ole
