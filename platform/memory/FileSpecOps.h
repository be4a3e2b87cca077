// The memory library's file spec operations: making a _FILESPEC from a path,
// comparing and deleting the files specs name, the folder of a path, the check before a file
// is created, and the platform, disk-space and volume queries the storage callbacks ask.
// Paths are UTF-8 POSIX paths of at most 259 bytes; nothing here cuts a path short.
#pragma once

#include "platform/base/ByteOrder.h"

#include "platform/base/ErrCode.h"
#include "platform/memory/FileSpec.h"

#include <cstddef>
#include <cstdint>

// A path that is null, longer than 259 bytes, or (in a spec) not terminated in its field.
inline constexpr lc::ErrCode kErrSpecBadPath = -211;
// The file or folder a path names does not exist (or a component of the path is no folder).
inline constexpr lc::ErrCode kErrSpecNoFile = -212;
// The system refused the operation: permissions, a read-only file system, a busy file.
inline constexpr lc::ErrCode kErrSpecRefused = -213;

// The four bytes of a file-type code as the 32-bit value _FILESPEC keeps at offset 8
// (little-endian, so the letters stay in reading order): VMMakeFileType("G65").
constexpr std::uint32_t VMMakeFileType(const char (&letters)[4])
{
    return lc::CharCodeLE(letters);
}

// Fills *spec afresh from `path` and `fileType`: every field zero (no mark, no flags, no open
// storage) but the path, kept byte for byte as given, and the type code. An empty path is
// allowed: it makes the file spec of a store that has no file yet. kErrRefused for a null spec;
// kErrSpecBadPath for a null path or one of 260 bytes or more. On failure *spec is unchanged.
[[nodiscard]] lc::ErrCode VMMakeFileSpec(_FILESPEC* spec, const char* path, std::uint32_t fileType);

// 1 when both specs name the same file, else 0. When both files exist they are compared by
// device and inode (hard links and symbolic links compare equal); otherwise by their absolute,
// lexically normalised paths ("a/./b/../c" names "a/c"), case-sensitively. A null spec, an
// empty path or a path not terminated in its field names no file and gives 0.
std::int16_t VMSameFile(const _FILESPEC* a, const _FILESPEC* b);

// Deletes the file the file spec names. A folder is not deleted. kErrRefused for a null spec,
// kErrSpecBadPath for an empty or unterminated path, kErrSpecNoFile when there is no such
// file, kErrSpecRefused when the system refuses (permissions, read-only file system, folder).
[[nodiscard]] lc::ErrCode VMDeleteFile(const _FILESPEC* spec);

// The folder part of `path` into `folder` (NUL-terminated, no trailing '/'): "/a/b/c.g65"
// gives "/a/b", "c.g65" and "" give ".", "/c.g65" gives "/", trailing slashes of the path are
// ignored ("a/b/" gives "a"). kErrSpecBadPath for a null or too long path, kErrRefused for a
// null folder or a folderSize too small for the answer and its NUL; on failure *folder is an
// empty string when folderSize > 0.
[[nodiscard]] lc::ErrCode VMGetPathFolder(const char* path, char* folder, std::size_t folderSize);

// Gets a file ready to be created from the file spec. On Linux nothing needs making beforehand, so
// this only checks what creation will need: the file spec's folder exists and is a folder, and
// the path is not itself a folder. kErrRefused for a null spec, kErrSpecBadPath for an empty
// or unterminated path, kErrSpecNoFile when the folder is missing, kErrSpecRefused when the
// path names a folder. Changes nothing on disk.
[[nodiscard]] lc::ErrCode VMPrepareFileSpec(const _FILESPEC* spec);

// The kind of platform the program runs on. Linux is always the 32-bit kind; the
// 16-bit-hosted kind, whose settings and file probes differ, never occurs here.
inline constexpr std::int16_t kPlatformKind32Bit = 1;
inline constexpr std::int16_t kPlatformKind16BitHosted = 2;
std::int16_t VMGetPlatformKind();

// The free space of the file system that holds `path` (an existing file or folder), as the
// three factors whose product is the bytes an unprivileged user may still write. Factors
// that would not fit 32 bits are clamped; the product is meant to be taken in 64 bits.
struct DiskSpace {
    std::uint32_t sectorsPerCluster;
    std::uint32_t bytesPerSector;
    std::uint32_t freeClusters;
};
// kErrRefused for null arguments, kErrSpecNoFile when the path does not exist, kErrSpecRefused
// when the system answers nothing; on failure *space is all zero.
[[nodiscard]] lc::ErrCode VMGetDiskFreeSpace(const char* path, DiskSpace* space);

// Volume flags of the file system that holds `path`.
//   kVolumeCompressed  0x8000      the volume compresses files; Linux file systems that do so
//                                  still report the true free space, so it is never set
//   kVolumeRemote      0x40000000  our own bit: the file system is reached over a network or
//                                  through a user-space driver (nfs, smb/cifs, fuse, 9p, afs,
//                                  coda, ceph, ncp), whose free space may run out between a
//                                  size change and the writes that fill it
// Other bits are 0. kErrRefused for null arguments, kErrSpecNoFile when the path does not
// exist, kErrSpecRefused when the system answers nothing; on failure *flags is 0.
inline constexpr std::uint32_t kVolumeCompressed = 0x8000;
inline constexpr std::uint32_t kVolumeRemote = 0x40000000;
[[nodiscard]] lc::ErrCode VMGetVolumeFlags(const char* path, std::uint32_t* flags);
