// File spec operations over POSIX calls.
//
// A spec's path field comes from a caller or from a stored record, so it is never trusted to
// be terminated: every reader goes through SpecPath, which refuses a field without a NUL.
#include "platform/memory/FileSpecOps.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

bool SpecPath(const _FILESPEC& spec, std::string_view* path)
{
    const void* end = std::memchr(spec.path, 0, kFileSpecPathSize);
    if (!end)
        return false;
    *path = std::string_view(spec.path, static_cast<const char*>(end) - spec.path);
    return true;
}

// The file spec's path as a terminated string, or null when the field is empty or unterminated.
const char* UsablePath(const _FILESPEC* spec)
{
    std::string_view path;
    if (!spec || !SpecPath(*spec, &path) || path.empty())
        return nullptr;
    return spec->path;
}

lc::ErrCode CodeOfErrno(int error)
{
    return (error == ENOENT || error == ENOTDIR) ? kErrSpecNoFile : kErrSpecRefused;
}

std::string_view FolderOf(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    std::string_view folder = path.substr(0, slash);
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    return folder.empty() ? std::string_view("/") : folder;
}

bool NormalisedAbsolute(const char* path, std::filesystem::path* out)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        return false;
    *out = absolute.lexically_normal();
    return true;
}

bool IsRemoteFileSystem(std::uint32_t magic)
{
    switch (magic) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case static_cast<std::uint32_t>(CIFS_SUPER_MAGIC):
    case static_cast<std::uint32_t>(SMB2_SUPER_MAGIC):
    case FUSE_SUPER_MAGIC:
    case V9FS_MAGIC:
    case AFS_SUPER_MAGIC:
    case AFS_FS_MAGIC:
    case CODA_SUPER_MAGIC:
    case CEPH_SUPER_MAGIC:
    case NCP_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

std::uint32_t ClampTo32(unsigned long long value)
{
    return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

}  // namespace

lc::ErrCode VMMakeFileSpec(_FILESPEC* spec, const char* path, std::uint32_t fileType)
{
    if (!spec)
        return lc::Fail(lc::kErrRefused);
    if (!path)
        return lc::Fail(kErrSpecBadPath);
    const std::size_t length = strnlen(path, kFileSpecPathSize);
    if (length >= kFileSpecPathSize)
        return lc::Fail(kErrSpecBadPath);   // refused whole: a cut path names another file
    _FILESPEC made{};
    std::memcpy(made.path, path, length);
    for (int i = 0; i < 4; ++i)
        made.fileType[i] = static_cast<std::uint8_t>(fileType >> (8 * i));
    *spec = made;
    return lc::kNoErr;
}

std::int16_t VMSameFile(const _FILESPEC* a, const _FILESPEC* b)
{
    const char* pathA = UsablePath(a);
    const char* pathB = UsablePath(b);
    if (!pathA || !pathB)
        return 0;
    struct stat statA {};
    struct stat statB {};
    if (stat(pathA, &statA) == 0 && stat(pathB, &statB) == 0)
        return statA.st_dev == statB.st_dev && statA.st_ino == statB.st_ino ? 1 : 0;
    std::filesystem::path normalA;
    std::filesystem::path normalB;
    if (!NormalisedAbsolute(pathA, &normalA) || !NormalisedAbsolute(pathB, &normalB))
        return 0;
    return normalA == normalB ? 1 : 0;
}

lc::ErrCode VMDeleteFile(const _FILESPEC* spec)
{
    if (!spec)
        return lc::Fail(lc::kErrRefused);
    const char* path = UsablePath(spec);
    if (!path)
        return lc::Fail(kErrSpecBadPath);
    if (unlink(path) != 0)
        return lc::Fail(CodeOfErrno(errno));
    return lc::kNoErr;
}

lc::ErrCode VMGetPathFolder(const char* path, char* folder, std::size_t folderSize)
{
    if (folder && folderSize > 0)
        folder[0] = '\0';
    if (!path)
        return lc::Fail(kErrSpecBadPath);
    const std::size_t length = strnlen(path, kFileSpecPathSize);
    if (length >= kFileSpecPathSize)
        return lc::Fail(kErrSpecBadPath);
    const std::string_view answer = FolderOf(std::string_view(path, length));
    if (!folder || folderSize <= answer.size())
        return lc::Fail(lc::kErrRefused);
    std::memcpy(folder, answer.data(), answer.size());
    folder[answer.size()] = '\0';
    return lc::kNoErr;
}

lc::ErrCode VMPrepareFileSpec(const _FILESPEC* spec)
{
    if (!spec)
        return lc::Fail(lc::kErrRefused);
    const char* path = UsablePath(spec);
    if (!path)
        return lc::Fail(kErrSpecBadPath);
    const std::string_view text(path);
    struct stat info {};
    if (text.back() == '/' || (stat(path, &info) == 0 && S_ISDIR(info.st_mode)))
        return lc::Fail(kErrSpecRefused);
    const std::string folder(FolderOf(text));
    if (stat(folder.c_str(), &info) != 0)
        return lc::Fail(CodeOfErrno(errno));
    if (!S_ISDIR(info.st_mode))
        return lc::Fail(kErrSpecNoFile);
    return lc::kNoErr;
}

std::int16_t VMGetPlatformKind()
{
    return kPlatformKind32Bit;
}

lc::ErrCode VMGetDiskFreeSpace(const char* path, DiskSpace* space)
{
    if (space)
        *space = DiskSpace{};
    if (!path || !space)
        return lc::Fail(lc::kErrRefused);
    struct statvfs info {};
    if (statvfs(path, &info) != 0)
        return lc::Fail(CodeOfErrno(errno));
    const unsigned long unit = info.f_frsize ? info.f_frsize : info.f_bsize;
    space->sectorsPerCluster = 1;
    space->bytesPerSector = ClampTo32(unit);
    // Clamping only matters beyond 2^32 units (16 TB in 4 KB units), far more than any
    // stream of 32-bit length can ask to grow by.
    space->freeClusters = ClampTo32(info.f_bavail);
    return lc::kNoErr;
}

lc::ErrCode VMGetVolumeFlags(const char* path, std::uint32_t* flags)
{
    if (flags)
        *flags = 0;
    if (!path || !flags)
        return lc::Fail(lc::kErrRefused);
    struct statfs info {};
    if (statfs(path, &info) != 0)
        return lc::Fail(CodeOfErrno(errno));
    // A local file system mistaken for a remote one (a local FUSE driver) costs one free-space
    // query per growth; a remote one missed would lose the early "disk full" answer.
    if (IsRemoteFileSystem(static_cast<std::uint32_t>(info.f_type)))
        *flags |= kVolumeRemote;
    return lc::kNoErr;
}
