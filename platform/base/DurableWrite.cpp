/*
 * Replaces a file by writing a temporary in the same folder, syncing it and renaming it over the
 * target, so the target's name refers to either the old content or the complete new one. The order
 * is Open, any number of Writes, then Commit. A step that fails on an open file goes through
 * Failed, which records the errno and discards the temporary. A separate function moves a damaged
 * file to another name.
 */
#include "platform/base/DurableWrite.h"

#include "platform/base/FaultInjector.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace lc {

// "a.txt" gives ".", "/a" gives "/" and "/x/y" gives "/x".
std::string FolderOfPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// O_EXCL makes open refuse a name that exists, so no other file is ever overwritten; only that
// refusal leads to another try. On success the caller owns both the descriptor and the file at
// *path; on failure *path is untouched and errno tells why.
int CreateUniqueFileIn(const std::string& folder, const std::string& stem, unsigned mode,
                       std::string* path)
{
    // Names stay well below NAME_MAX whatever the stem.
    const std::string base = folder + "/." + stem.substr(0, 160) + ".";
    std::random_device entropy;
    for (int attempt = 0; attempt < 64; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(entropy()));
        std::string candidate = base + suffix + ".new";
        const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
                              static_cast<mode_t>(mode));
        if (fd >= 0) {
            *path = std::move(candidate);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

bool SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    // close may change errno, so the value left by fsync is put back for the caller.
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

ErrCode SetDamagedFileAside(const std::string& path, const std::string& keptAs, AsideMode mode)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return Fail(errno == ENOENT ? kErrAsideNoFile : kErrAsideRename);
    bool kept = false;
    // A hard link lets the file keep its old name as well. link does not replace an existing name,
    // hence the unlink first. Where linking fails, the rename below takes over and the old name
    // goes.
    if (mode == AsideMode::KeepName) {
        ::unlink(keptAs.c_str());
        kept = ::link(path.c_str(), keptAs.c_str()) == 0;
    }
    if (!kept && ::rename(path.c_str(), keptAs.c_str()) != 0)
        return Fail(kErrAsideRename);
    IgnoreCode(SyncFolder(FolderOfPath(keptAs)) ? kNoErr : kErrAsideRename,
               "the file is set aside all the same");
    return kNoErr;
}

// The error comes in as an argument because Abandon's close and unlink may overwrite errno.
ErrCode DurableFile::Failed(ErrCode code, int error)
{
    m_errno = error;
    Abandon();
    return Fail(code);
}

ErrCode DurableFile::Open(const std::string& target, unsigned mode)
{
    // Reopening discards an unfinished earlier write.
    Abandon();
    m_errno = 0;
    m_target = target;
    const std::size_t slash = target.rfind('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return Failed(kErrDurableCreate, EISDIR);
    if (m_faults && m_faults->ShouldFail())
        return Failed(kErrDurableCreate, EIO);
    struct stat existing {};
    // lstat does not follow a symbolic link, so only a regular file at the target itself passes on
    // its permissions; the later rename replaces a link, not the file it points to.
    const bool keepMode = ::lstat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    m_fd = CreateUniqueFileIn(FolderOfPath(target), name, mode, &m_temporary);
    if (m_fd < 0)
        return Failed(kErrDurableCreate, errno);
    // Should this fail, the new file keeps the default permissions: no reason to fail a save.
    if (keepMode)
        IgnoreCode(::fchmod(m_fd, existing.st_mode & 07777) == 0 ? kNoErr : kErrRefused,
                   "the default permissions will do");
    return kNoErr;
}

ErrCode DurableFile::Write(const void* data, std::size_t size)
{
    if (m_fd < 0)
        return Fail(kErrDurableWrite);
    if (m_faults && m_faults->ShouldFail())
        return Failed(kErrDurableWrite, EIO);
    const auto* bytes = static_cast<const char*>(data);
    // write may take fewer bytes than asked, so the rest is offered again; an interrupted call is
    // simply repeated.
    while (size > 0) {
        const ssize_t put = ::write(m_fd, bytes, size);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return Failed(kErrDurableWrite, errno);
        }
        // Without this, a write that takes nothing would loop forever.
        if (put == 0)
            return Failed(kErrDurableWrite, ENOSPC);
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return kNoErr;
}

ErrCode DurableFile::Commit()
{
    if (m_fd < 0)
        return Fail(kErrDurableWrite);
    if (m_faults && m_faults->ShouldFail())
        return Failed(kErrDurableWrite, EIO);
    // The data must reach the disk before the rename; otherwise a power cut could leave the
    // target's name on an incomplete file.
    if (::fsync(m_fd) != 0)
        return Failed(kErrDurableWrite, errno);
    const int fd = m_fd;
    // Cleared before close, since a descriptor must not be closed twice even when close fails;
    // Abandon then has only the temporary to remove.
    m_fd = -1;
    if (::close(fd) != 0)
        return Failed(kErrDurableWrite, errno);
    if (m_faults && m_faults->ShouldFail())
        return Failed(kErrDurableRename, EIO);
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        return Failed(kErrDurableRename, errno);
    // The temporary name no longer exists, so a later Abandon must not unlink it.
    m_temporary.clear();
    IgnoreCode(SyncFolder(FolderOfPath(m_target)) ? kNoErr : kErrDurableWrite,
               "the new file is complete under its name either way");
    return kNoErr;
}

// Can be called in any state, repeatedly: each part runs only if there is something to release.
// Afterwards Write and Commit refuse until the next Open.
void DurableFile::Abandon()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

// A failing step has already removed its temporary, so returning its code is enough. faults may be
// null.
ErrCode WriteFileDurably(const std::string& target, const void* data, std::size_t size,
                         unsigned mode, FaultInjector* faults)
{
    DurableFile file;
    file.SetFaults(faults);
    if (ErrCode err = file.Open(target, mode); err != kNoErr)
        return err;
    if (ErrCode err = file.Write(data, size); err != kNoErr)
        return err;
    return file.Commit();
}

}  // namespace lc
