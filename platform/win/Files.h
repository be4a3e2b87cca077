// Stands in for the files-and-folders calls of the system kernel that the program makes: full
// paths, the module file name, finding files by pattern, temporary files, deleting files,
// attributes, folders and the user name. Sits on POSIX.
//
// Paths are UTF-8 POSIX paths: "/" separates names, names compare with their case, and a
// backslash is an ordinary character of a name. Every call that answers BOOL, a length or a
// handle sets the last error (GetLastError) when it fails.
//
//   WIN32_FIND_DATAA found;
//   HANDLE find = FindFirstFileA("/opt/lc65k/filters/*.dll", &found);
//   if (find != INVALID_HANDLE_VALUE) {
//       do { use(found.cFileName); } while (FindNextFileA(find, &found));
//       FindClose(find);
//   }
#pragma once

#include "platform/base/PlatformTypes.h"
#include "platform/win/Settings.h"
#include "platform/win/WinError.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr DWORD MAX_PATH = 260;
inline constexpr HANDLE INVALID_HANDLE_VALUE = 0xFFFFFFFFu;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x0001;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x0002;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x0010;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x0080;

// What FindFirstFileA and FindNextFileA report of one file, in the customary layout.
//   offset  size  meaning
//   0       4     attributes (FILE_ATTRIBUTE_*)
//   4       8     creation time: the status-change time (Linux keeps no creation time)
//   12      8     last access time
//   20      8     last write time (all times in 100 ns units since 1601-01-01 UTC)
//   28      4     size, high 32 bits
//   32      4     size, low 32 bits
//   36      8     reserved, zero
//   44      260   the file's name, NUL-terminated
//   304     14    the short name: empty
//   318     2     padding
struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    char cFileName[MAX_PATH];
    char cAlternateFileName[14];
};
static_assert(sizeof(WIN32_FIND_DATAA) == 320);
static_assert(offsetof(WIN32_FIND_DATAA, ftLastWriteTime) == 20);
static_assert(offsetof(WIN32_FIND_DATAA, nFileSizeLow) == 32);
static_assert(offsetof(WIN32_FIND_DATAA, cFileName) == 44);
static_assert(offsetof(WIN32_FIND_DATAA, cAlternateFileName) == 304);

// The absolute form of `fileName`: relative to the current folder, "." and ".." and repeated
// "/" removed by the text alone (links are not followed; the file need not exist). Answers
// the length without the NUL; when `buffer` is too small (or null), the size needed with
// the NUL and nothing copied; 0 for a null or empty name (ERROR_INVALID_NAME). *filePart,
// when given, points at the last name in `buffer`, or is null when the path ends in "/".
DWORD GetFullPathNameA(const char* fileName, DWORD size, char* buffer, char** filePart);

// The path of the running program for module 0. A module handle of another module answers 0
// with ERROR_INVALID_HANDLE (the loader keeps no path we could report). A path longer than
// the buffer is cut to size - 1 bytes and a NUL, answers `size` and sets
// ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size);

// The folder part of `pattern` is listed once, at the first call; its last name may hold "*"
// (any run of bytes) and "?" (any one byte), and "*.*" matches every name, with or without
// a dot, as customary. "." and ".." are never reported, nor names longer than 259 bytes.
// Files come in byte order of their names. No match: INVALID_HANDLE_VALUE with
// ERROR_FILE_NOT_FOUND (ERROR_PATH_NOT_FOUND when the folder is missing).
[[nodiscard]] HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* found);
// The next match: 1, or 0 with ERROR_NO_MORE_FILES at the end, ERROR_INVALID_HANDLE for a
// closed or unknown handle.
BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* found);
BOOL FindClose(HANDLE find);

// The folder for temporary files with a final "/": $TMPDIR when it is an absolute path to a
// folder, else "/tmp/". Lengths answered as for GetFullPathNameA.
DWORD GetTempPathA(DWORD size, char* buffer);

// Makes the name <folder>/<up to 3 bytes of prefix><4 hex digits>.tmp in `buffer` (at least
// MAX_PATH bytes). With `unique` 0 it picks the number and creates the empty file (mode 0600,
// refusing to reuse or follow an existing name) and answers the number; with `unique`
// nonzero it only builds the name from its low 16 bits and answers `unique`. 0 on failure
// (the folder is missing or full of such names, or the name would not fit).
UINT GetTempFileNameA(const char* folder, const char* prefix, UINT unique, char* buffer);

// Removes a file (not a folder: ERROR_ACCESS_DENIED). 1, or 0 with the last error.
BOOL DeleteFileA(const char* path);

// The attributes of a file or folder, or INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND. Read-only means the program may not write it; hidden, a name that
// starts with a dot; a plain writable file is FILE_ATTRIBUTE_NORMAL.
DWORD GetFileAttributesA(const char* path);

// Makes one folder (`security` is ignored); ERROR_ALREADY_EXISTS when the name is taken,
// ERROR_PATH_NOT_FOUND when its parent is missing.
BOOL CreateDirectoryA(const char* path, const void* security);
// Removes an empty folder; ERROR_DIR_NOT_EMPTY otherwise.
BOOL RemoveDirectoryA(const char* path);

// The current folder; lengths as for GetFullPathNameA.
DWORD GetCurrentDirectoryA(DWORD size, char* buffer);

// Linux has no short names: copies the path as it is when the file exists. Lengths as for
// GetFullPathNameA; 0 with ERROR_FILE_NOT_FOUND when it does not exist.
DWORD GetShortPathNameA(const char* longPath, char* buffer, DWORD size);

// The kind of the drive holding `path` (null: the current folder): DRIVE_REMOTE for a network
// file system, DRIVE_FIXED otherwise, DRIVE_NO_ROOT_DIR when the path does not exist.
inline constexpr UINT DRIVE_NO_ROOT_DIR = 1;
inline constexpr UINT DRIVE_FIXED = 3;
inline constexpr UINT DRIVE_REMOTE = 4;
UINT GetDriveTypeA(const char* path);

// What is known of the file system holding `root` (null: the current folder); each out-
// parameter may be null. The volume and file-system names are empty; the serial number
// comes from the file system's id; the flags say names keep and compare with their case
// (FILE_CASE_SENSITIVE_SEARCH | FILE_CASE_PRESERVED_NAMES), never compressed. 1, or 0 with the
// last error when the path does not exist.
inline constexpr DWORD FILE_CASE_SENSITIVE_SEARCH = 0x0001;
inline constexpr DWORD FILE_CASE_PRESERVED_NAMES = 0x0002;
inline constexpr DWORD FILE_VOLUME_IS_COMPRESSED = 0x8000;
BOOL GetVolumeInformationA(const char* root, char* volumeName, DWORD volumeNameSize,
                           DWORD* serialNumber, DWORD* maxNameLength, DWORD* flags,
                           char* fileSystemName, DWORD fileSystemNameSize);

// Error modes only matter where a missing floppy would ask the user; here nothing asks.
// Keeps the mode and answers the previous one.
inline constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
UINT SetErrorMode(UINT mode);

// The old open call, for the two uses the program makes of it: OF_EXIST (does the file exist)
// and OF_DELETE (remove it). Both answer 1 and fill `info` (the full path, cut to 127 bytes);
// a failure answers HFILE_ERROR with the error in info->nErrCode and the last error. Any
// other mode is refused with ERROR_INVALID_PARAMETER: files are opened through the file layer.
using HFILE = std::int32_t;
inline constexpr HFILE HFILE_ERROR = -1;
inline constexpr UINT OF_DELETE = 0x0200;
inline constexpr UINT OF_EXIST = 0x4000;
//   offset  size  meaning
//   0       1     size of the record (136)
//   1       1     nonzero for a fixed drive
//   2       2     error number of a failure
//   4       4     reserved
//   8       128   the full path, NUL-terminated
struct OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    WORD nErrCode;
    WORD Reserved1;
    WORD Reserved2;
    char szPathName[128];
};
static_assert(sizeof(OFSTRUCT) == 136);
static_assert(offsetof(OFSTRUCT, szPathName) == 8);
HFILE OpenFile(const char* path, OFSTRUCT* info, UINT style);

// The login name of the user running the program. *size holds the buffer's size on entry and
// the length with the NUL on return; too small: 0, ERROR_INSUFFICIENT_BUFFER and *size the
// size needed.
BOOL GetUserNameA(char* buffer, DWORD* size);

namespace lc::win {

// The matching of FindFirstFileA: "*" any run of bytes, "?" any one byte, "*.*" every name;
// names compare with their case.
bool NameMatchesPattern(std::string_view pattern, std::string_view name);

}  // namespace lc::win
