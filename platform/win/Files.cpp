/*
 * Implements Windows-style file, folder and volume calls on top of POSIX calls, translating errno
 * into Windows error numbers kept per thread. A call checks its arguments, asks the kernel, and on
 * failure usually leaves through one helper that records the error and returns the failure value.
 * A search reads its folder completely at the first call and parks the sorted matches in a handle
 * table; later calls step through that snapshot under a mutex until the handle is closed. Calls
 * that answer text share one length rule, so callers compare the answer with their buffer size.
 */
#include "platform/win/Files.h"

#include "platform/win/ProcessStateInternal.h"

#include "platform/base/HandleSeeds.h"
#include "platform/base/HandleTable.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

// One value per thread, so a failure on one thread cannot overwrite the error another is about to
// read. Successful calls here do not reset it, so it means something only right after a failure.
thread_local DWORD t_lastError = 0;

// Turns errno into the customary number.
DWORD ErrorOfErrno(int error)
{
    // ENOENT gives the plain "file not found" here. Callers that must tell a missing file from a
    // missing folder test for ENOENT first and use MissingError instead.
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_ACCESS_DENIED;
    }
}

// A missing name inside a missing folder is "path not found", as customary.
DWORD MissingError(const std::string& path)
{
    // Without a slash the parent is the current folder, and with the only slash in front it is the
    // root; neither needs a look at the disk. For "/tmp/no/f" the folder checked is "/tmp/no".
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return ERROR_FILE_NOT_FOUND;
    struct stat info {};
    const std::string folder = path.substr(0, slash);
    return (stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) ? ERROR_FILE_NOT_FOUND
                                                                       : ERROR_PATH_NOT_FOUND;
}

// Lets a failing call record its error and return in one statement. The arguments are evaluated
// before the body runs, so an errno read in them is still that of the call that failed.
template <typename T>
T FailWith(DWORD error, T result)
{
    SetLastError(error);
    return result;
}

// Copies `text` as the length-answering calls do: the length without the NUL when it fits,
// else the size needed with the NUL and nothing copied.
DWORD AnswerText(const std::string& text, char* buffer, DWORD size)
{
    // The comparison leaves room for the NUL. For the five bytes of "/tmp/", a size of 5 answers 6
    // and copies nothing, while a size of 6 copies the text and answers 5.
    if (!buffer || size <= text.size())
        return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return static_cast<DWORD>(text.size());
}

// Answers an empty string on failure, which cannot be mistaken for a folder since getcwd never
// succeeds with an empty path.
std::string CurrentFolder()
{
    std::vector<char> buffer(4096);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()))
            return buffer.data();
        // Only ERANGE, a buffer that is too small, is worth another try. The size limit ends the
        // doubling: the last attempt is made with 2 MiB.
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

// Works on the text alone, keeping a stack of names that ".." pops. "/a/./b//../c/" pushes a and
// b, pops b, pushes c and gives "/a/c/". `name` must not be empty, because its first byte is read
// at once.
std::string NormalizePath(std::string_view name)
{
    std::string joined = name.front() == '/' ? std::string(name)
                                            : CurrentFolder() + "/" + std::string(name);
    const bool endsInSlash = joined.back() == '/';
    // These views point into `joined`, which must therefore stay alive and unchanged until `out`
    // has been built.
    std::vector<std::string_view> parts;
    std::string_view rest(joined);
    while (!rest.empty()) {
        const std::size_t cut = std::min(rest.find('/'), rest.size());
        const std::string_view part = rest.substr(0, cut);
        // The last part has no slash after it, so the step past the slash is limited to what is
        // left.
        rest.remove_prefix(std::min(cut + 1, rest.size()));
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // A ".." at the root has nothing to remove and is dropped: "/../x" becomes "/x".
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (std::string_view part : parts) {
        out.push_back('/');
        out.append(part);
    }
    // The loop writes a slash before each name and none after, so the root and a path given with a
    // final slash get theirs here.
    if (out.empty() || endsInSlash)
        out.push_back('/');
    return out;
}

void FileTimeOf(const timespec& time, FILETIME* out)
{
    // 100 ns ticks between 1601-01-01 and 1970-01-01.
    constexpr std::uint64_t kEpochTicks = 116444736000000000ull;
    // A second is 10,000,000 ticks. The sum is signed because times before 1970 have negative
    // seconds; one second and 500 ns after 1970 gives 116444736010000005.
    const std::int64_t ticks = static_cast<std::int64_t>(time.tv_sec) * 10000000 +
                               time.tv_nsec / 100 + static_cast<std::int64_t>(kEpochTicks);
    // Times before 1601 cannot be expressed in the unsigned result and become 0.
    const std::uint64_t value = ticks < 0 ? 0 : static_cast<std::uint64_t>(ticks);
    out->dwLowDateTime = static_cast<DWORD>(value);
    out->dwHighDateTime = static_cast<DWORD>(value >> 32);
}

DWORD AttributesOf(const std::string& path, std::string_view name, const struct stat& info)
{
    DWORD attributes = 0;
    if (S_ISDIR(info.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    // Asks the kernel instead of reading the mode bits, so ownership and a read-only mount count
    // too. The check follows links, so a link whose target is gone comes out as read-only.
    if (access(path.c_str(), W_OK) != 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    if (!name.empty() && name.front() == '.')
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    // FILE_ATTRIBUTE_NORMAL stands only by itself, when no other attribute applies.
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

std::string_view LastName(std::string_view path)
{
    // Final slashes are dropped so that "/a/.b/" still yields ".b". The root keeps its one slash
    // here and then yields an empty name, which AttributesOf allows for.
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// "*" any run, "?" any one byte; "*.*" is every name.
bool MatchesPattern(std::string_view pattern, std::string_view name)
{
    if (pattern == "*.*")
        return true;
    // `starP` and `starN` remember the latest star and where its run ends in the name. On a
    // mismatch that star takes one more byte and matching resumes behind it. With "*.dll" and
    // "a.b.dll" the first dot matches, "b" fails against "d", and the star grows until it covers
    // "a.b". Going back to the latest star is enough, so no recursion is needed.
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left at the end match an empty run, so "abc*" accepts "abc".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

struct FoundFile {
    std::string name;
    WIN32_FIND_DATAA data;
};

// One open search: a snapshot of the matches, unaffected by later changes in the folder.
struct FindState {
    std::vector<FoundFile> files;
    // Index of the entry the next FindNextFileA reports. Equal to files.size() once the search is
    // exhausted.
    std::size_t next = 0;
};

// Kept by the reset: the kernel's, and a search of another library may be open.
struct FilesState : lc::win::StatePart {
    static constexpr lc::win::PartId kPart = lc::win::PartId::Files;
    // Guards `finds` and the searches inside it. The two atomics below are used without it.
    std::mutex mutex;
    lc::HandleTable<FindState> finds{lc::kFileFindSeed};
    std::atomic<std::uint32_t> tempCounter{0};
    std::atomic<UINT> errorMode{0};
};

FilesState& Files()
{
    return lc::win::State().Part<FilesState>();
}

// Answers false when the entry can no longer be examined, for instance because it was deleted
// after the folder was read. `name` must be shorter than MAX_PATH, since it is copied without a
// check.
bool FillFound(const std::string& folder, const std::string& name, WIN32_FIND_DATAA* out)
{
    const std::string path = folder + "/" + name;
    struct stat info {};
    // The lstat fallback keeps a link with a missing target in the listing, described by the link
    // itself.
    if (stat(path.c_str(), &info) != 0 && lstat(path.c_str(), &info) != 0)
        return false;
    // The zeroing also supplies the NUL behind cFileName, as the copy below takes only the bytes
    // of the name.
    std::memset(out, 0, sizeof *out);
    out->dwFileAttributes = AttributesOf(path, name, info);
    FileTimeOf(info.st_ctim, &out->ftCreationTime);
    FileTimeOf(info.st_atim, &out->ftLastAccessTime);
    FileTimeOf(info.st_mtim, &out->ftLastWriteTime);
    // Folders report size 0. A file of 5 GiB is split into high 1 and low 1073741824.
    const std::uint64_t size = S_ISDIR(info.st_mode) ? 0 : static_cast<std::uint64_t>(info.st_size);
    out->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    out->nFileSizeLow = static_cast<DWORD>(size);
    std::memcpy(out->cFileName, name.data(), name.size());
    return true;
}

}  // namespace

DWORD GetLastError()
{
    return t_lastError;
}

void SetLastError(DWORD error)
{
    t_lastError = error;
}

DWORD GetFullPathNameA(const char* fileName, DWORD size, char* buffer, char** filePart)
{
    // Cleared first, so that every path that does not set it below leaves it null.
    if (filePart)
        *filePart = nullptr;
    if (!fileName || !*fileName)
        return FailWith(ERROR_INVALID_NAME, DWORD{0});
    const std::string full = NormalizePath(fileName);
    const DWORD answer = AnswerText(full, buffer, size);
    // An answer equal to the length means the text was copied; otherwise it is one larger. Only
    // then does `buffer` hold the path to point into. For "/a/b.txt" the pointer is buffer + 3.
    if (answer == full.size() && filePart && full.back() != '/')
        *filePart = buffer + full.rfind('/') + 1;
    return answer;
}

DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size)
{
    if (module != kNullHandle)
        return FailWith(ERROR_INVALID_HANDLE, DWORD{0});
    if (!buffer || size == 0)
        return FailWith(ERROR_INSUFFICIENT_BUFFER, DWORD{0});
    std::vector<char> path(4096);
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    // readlink adds no NUL and cuts silently, so a result that fills the whole buffer may be
    // incomplete and counts as a failure.
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
        return FailWith(ERROR_FILE_NOT_FOUND, DWORD{0});
    const auto have = static_cast<DWORD>(length);
    // A path as long as the buffer leaves no room for the NUL. With 20 bytes and a size of 20, 19
    // bytes are copied and the answer is 20.
    if (have >= size) {
        std::memcpy(buffer, path.data(), size - 1);
        buffer[size - 1] = '\0';
        return FailWith(ERROR_INSUFFICIENT_BUFFER, size);
    }
    std::memcpy(buffer, path.data(), have);
    buffer[have] = '\0';
    return have;
}

HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* found)
{
    if (!pattern || !*pattern || !found)
        return FailWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    const std::string_view text(pattern);
    if (text.back() == '/')
        return FailWith(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    const std::size_t slash = text.rfind('/');
    const std::string folder = slash == std::string_view::npos ? std::string(".")
                               : slash == 0                    ? std::string("/")
                                                               : std::string(text.substr(0, slash));
    const std::string_view namePattern =
        slash == std::string_view::npos ? text : text.substr(slash + 1);

    auto state = std::make_unique<FindState>();
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return FailWith(errno == ENOENT || errno == ENOTDIR ? DWORD{ERROR_PATH_NOT_FOUND}
                                                            : ErrorOfErrno(errno),
                        INVALID_HANDLE_VALUE);
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        // The length limit is what makes the unchecked copy in FillFound fit: 259 bytes and a NUL
        // fill cFileName.
        if (name == "." || name == ".." || name.size() >= MAX_PATH)
            continue;
        // The name is copied because the next readdir may overwrite the entry the view points
        // into.
        if (MatchesPattern(namePattern, name))
            names.emplace_back(name);
    }
    closedir(dir);
    // readdir promises no order; sorting makes a search repeatable.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        FoundFile file;
        file.name = name;
        if (FillFound(folder, name, &file.data))
            state->files.push_back(std::move(file));
    }
    if (state->files.empty())
        return FailWith(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    *found = state->files[0].data;
    // Entry 0 has just been handed out through `found`.
    state->next = 1;
    FilesState& files = Files();
    // Taken only now, so reading a slow folder does not hold up other searches.
    std::lock_guard lock(files.mutex);
    const HANDLE handle = files.finds.Add(std::move(state));
    return handle ? handle : FailWith(ERROR_NOT_ENOUGH_MEMORY, INVALID_HANDLE_VALUE);
}

BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* found)
{
    if (!found)
        return FailWith(ERROR_INVALID_PARAMETER, BOOL{0});
    FilesState& files = Files();
    std::lock_guard lock(files.mutex);
    // The pointer is used only while the lock is held, so a FindClose on another thread cannot
    // remove the search in the middle of this call.
    FindState* state = files.finds.Lookup(find);
    if (!state)
        return FailWith(ERROR_INVALID_HANDLE, BOOL{0});
    // `next` stays put at the end, so further calls fail the same way. The handle remains open
    // until FindClose.
    if (state->next >= state->files.size())
        return FailWith(ERROR_NO_MORE_FILES, BOOL{0});
    *found = state->files[state->next++].data;
    return 1;
}

BOOL FindClose(HANDLE find)
{
    FilesState& files = Files();
    std::lock_guard lock(files.mutex);
    if (files.finds.Remove(find) != lc::kNoErr)
        return FailWith(ERROR_INVALID_HANDLE, BOOL{0});
    return 1;
}

DWORD GetTempPathA(DWORD size, char* buffer)
{
    std::string folder = "/tmp/";
    // A relative or empty TMPDIR is passed over, as is one that does not name an existing folder.
    if (const char* tmp = std::getenv("TMPDIR"); tmp && tmp[0] == '/') {
        struct stat info {};
        if (stat(tmp, &info) == 0 && S_ISDIR(info.st_mode)) {
            folder = tmp;
            if (folder.back() != '/')
                folder.push_back('/');
        }
    }
    return AnswerText(folder, buffer, size);
}

UINT GetTempFileNameA(const char* folder, const char* prefix, UINT unique, char* buffer)
{
    if (!folder || !*folder || !buffer)
        return FailWith(ERROR_INVALID_PARAMETER, UINT{0});
    std::string base(folder);
    if (base.back() != '/')
        base.push_back('/');
    base.append(prefix ? std::string_view(prefix).substr(0, 3) : std::string_view());
    auto nameOf = [&](UINT number) {
        // Four digits and the NUL fit, as the mask keeps the number within 16 bits.
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04X", number & 0xFFFFu);
        return base + digits + ".tmp";
    };
    // The 8 bytes are the four digits and ".tmp". A base of 251 bytes gives a name of 259, which
    // fits with its NUL; 252 is refused.
    if (base.size() + 8 >= MAX_PATH)
        return FailWith(ERROR_FILENAME_EXCED_RANGE, UINT{0});
    if (unique != 0) {
        const std::string name = nameOf(unique);
        std::memcpy(buffer, name.c_str(), name.size() + 1);
        return unique;
    }
    // Start where the last call stopped, shifted by the process id, so that processes that
    // share a folder rarely try the same names; O_EXCL settles any race.
    FilesState& files = Files();
    // The unsigned arithmetic may wrap without harm, since only the low 16 bits are used below.
    const std::uint32_t start =
        files.tempCounter.fetch_add(1) + static_cast<std::uint32_t>(getpid()) * 7919u;
    for (std::uint32_t tried = 0; tried < 0xFFFFu; ++tried) {
        UINT number = (start + tried) & 0xFFFFu;
        // 0 is the failure answer, so it cannot be given out as a number.
        if (number == 0)
            continue;
        const std::string name = nameOf(number);
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            0600);
        if (fd >= 0) {
            close(fd);
            // Moves the counter past the names found taken. If it stood at 5 and two names were
            // taken, it goes to 8: one from the first step and two here.
            files.tempCounter.fetch_add(tried);
            std::memcpy(buffer, name.c_str(), name.size() + 1);
            return number;
        }
        // Only a taken name justifies trying the next number. Other errors, such as a missing
        // folder, end the search at once.
        if (errno != EEXIST)
            return FailWith(errno == ENOENT ? DWORD{ERROR_PATH_NOT_FOUND} : ErrorOfErrno(errno),
                            UINT{0});
    }
    return FailWith(ERROR_FILE_EXISTS, UINT{0});
}

BOOL DeleteFileA(const char* path)
{
    if (!path || !*path)
        return FailWith(ERROR_INVALID_NAME, BOOL{0});
    struct stat info {};
    // lstat looks at the link itself, so a link to a folder is not refused below and unlink
    // removes the link, leaving its target alone.
    if (lstat(path, &info) != 0)
        return FailWith(errno == ENOENT ? MissingError(path) : ErrorOfErrno(errno), BOOL{0});
    if (S_ISDIR(info.st_mode))
        return FailWith(ERROR_ACCESS_DENIED, BOOL{0});
    if (unlink(path) != 0)
        return FailWith(ErrorOfErrno(errno), BOOL{0});
    return 1;
}

DWORD GetFileAttributesA(const char* path)
{
    if (!path || !*path)
        return FailWith(ERROR_INVALID_NAME, INVALID_FILE_ATTRIBUTES);
    struct stat info {};
    // Follows links: a link to a folder is reported as a folder, and one without a target as
    // missing.
    if (stat(path, &info) != 0)
        return FailWith(errno == ENOENT || errno == ENOTDIR ? MissingError(path)
                                                            : ErrorOfErrno(errno),
                        INVALID_FILE_ATTRIBUTES);
    return AttributesOf(path, LastName(path), info);
}

BOOL CreateDirectoryA(const char* path, const void* /*security*/)
{
    if (!path || !*path)
        return FailWith(ERROR_INVALID_NAME, BOOL{0});
    // The process umask reduces these permissions. mkdir creates no parents, so ENOENT points to a
    // missing one.
    if (mkdir(path, 0777) != 0)
        return FailWith(errno == ENOENT ? DWORD{ERROR_PATH_NOT_FOUND} : ErrorOfErrno(errno),
                        BOOL{0});
    return 1;
}

BOOL RemoveDirectoryA(const char* path)
{
    if (!path || !*path)
        return FailWith(ERROR_INVALID_NAME, BOOL{0});
    if (rmdir(path) != 0)
        return FailWith(errno == EEXIST ? DWORD{ERROR_DIR_NOT_EMPTY}
                        : errno == ENOENT ? MissingError(path)
                                          : ErrorOfErrno(errno),
                        BOOL{0});
    return 1;
}

DWORD GetCurrentDirectoryA(DWORD size, char* buffer)
{
    const std::string folder = CurrentFolder();
    if (folder.empty())
        return FailWith(ERROR_PATH_NOT_FOUND, DWORD{0});
    return AnswerText(folder, buffer, size);
}

DWORD GetShortPathNameA(const char* longPath, char* buffer, DWORD size)
{
    if (!longPath || !*longPath)
        return FailWith(ERROR_INVALID_PARAMETER, DWORD{0});
    struct stat info {};
    if (stat(longPath, &info) != 0)
        return FailWith(errno == ENOENT ? MissingError(longPath) : ErrorOfErrno(errno),
                        DWORD{0});
    // The path is returned as given, so a relative one stays relative.
    return AnswerText(longPath, buffer, size);
}

BOOL GetUserNameA(char* buffer, DWORD* size)
{
    if (!size)
        return FailWith(ERROR_INVALID_PARAMETER, BOOL{0});
    // Holds the strings that `entry` points to, so it must outlive the use of pw_name.
    std::vector<char> scratch(16384);
    passwd entry {};
    passwd* result = nullptr;
    // A user without an entry is no error to getpwuid_r: it returns 0 and leaves `result` null,
    // hence both tests.
    if (getpwuid_r(getuid(), &entry, scratch.data(), scratch.size(), &result) != 0 || !result ||
        !result->pw_name)
        return FailWith(ERROR_FILE_NOT_FOUND, BOOL{0});
    const std::string name(result->pw_name);
    // The size must cover the NUL: for a name of 4 bytes, 4 is refused and *size becomes 5.
    if (!buffer || *size <= name.size()) {
        *size = static_cast<DWORD>(name.size() + 1);
        return FailWith(ERROR_INSUFFICIENT_BUFFER, BOOL{0});
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = static_cast<DWORD>(name.size() + 1);
    return 1;
}

namespace {

bool IsNetworkFileSystem(const struct statfs& info)
{
    // Magic numbers of the network file systems: NFS, SMB, CIFS, SMB2, AFS, Coda, NCP, 9P.
    constexpr std::uint32_t kRemote[] = {0x6969u,     0x517Bu, 0xFF534D42u, 0xFE534D42u,
                                         0x5346414Fu, 0x73757245u, 0x564Cu, 0x01021997u};
    // The width and sign of f_type depend on the platform; reducing it to 32 unsigned bits lets
    // values with the top bit set compare equal.
    const auto type = static_cast<std::uint32_t>(info.f_type);
    return std::find(std::begin(kRemote), std::end(kRemote), type) != std::end(kRemote);
}

}  // namespace

UINT GetDriveTypeA(const char* path)
{
    struct statfs info {};
    // Any statfs failure gives this answer, and the last error is left as it was.
    if (statfs(path && *path ? path : ".", &info) != 0)
        return DRIVE_NO_ROOT_DIR;
    return IsNetworkFileSystem(info) ? DRIVE_REMOTE : DRIVE_FIXED;
}

BOOL GetVolumeInformationA(const char* root, char* volumeName, DWORD volumeNameSize,
                           DWORD* serialNumber, DWORD* maxNameLength, DWORD* flags,
                           char* fileSystemName, DWORD fileSystemNameSize)
{
    struct statfs info {};
    const char* path = root && *root ? root : ".";
    // Checked before any output is written, so a failure leaves the caller's variables untouched.
    if (statfs(path, &info) != 0)
        return FailWith(errno == ENOENT ? MissingError(path) : ErrorOfErrno(errno), BOOL{0});
    if (volumeName && volumeNameSize > 0)
        volumeName[0] = '\0';
    if (fileSystemName && fileSystemNameSize > 0)
        fileSystemName[0] = '\0';
    if (serialNumber) {
        std::uint32_t words[2] = {};
        static_assert(sizeof info.f_fsid <= sizeof words);
        // f_fsid is an opaque type, so its bytes are copied out and the two halves folded into one
        // number: 0x12340000 and 0x00005678 give 0x12345678.
        std::memcpy(words, &info.f_fsid, sizeof info.f_fsid);
        *serialNumber = words[0] ^ words[1];
    }
    if (maxNameLength)
        *maxNameLength = static_cast<DWORD>(info.f_namelen);
    if (flags)
        *flags = FILE_CASE_SENSITIVE_SEARCH | FILE_CASE_PRESERVED_NAMES;
    return 1;
}

UINT SetErrorMode(UINT mode)
{
    // The exchange is one atomic step, so of two simultaneous callers neither loses the mode it
    // replaced.
    return Files().errorMode.exchange(mode);
}

HFILE OpenFile(const char* path, OFSTRUCT* info, UINT style)
{
    if (!info)
        return FailWith(ERROR_INVALID_PARAMETER, HFILE_ERROR);
    std::memset(info, 0, sizeof *info);
    info->cBytes = sizeof *info;
    info->fFixedDisk = 1;
    // Failures from here on go through this, keeping nErrCode and the last error equal.
    auto fail = [info](DWORD error) {
        info->nErrCode = static_cast<WORD>(error);
        return FailWith(error, HFILE_ERROR);
    };
    if (!path || !*path)
        return fail(ERROR_INVALID_NAME);
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
    // A length of at least the buffer size is the size needed, meaning nothing was copied into
    // `full`.
    if (length == 0 || length >= sizeof full)
        return fail(ERROR_FILENAME_EXCED_RANGE);
    // The cut affects only the record; the calls below work with `path` as given. The record is
    // filled before the mode is examined, so later failures carry the path too.
    const std::size_t kept = std::min<std::size_t>(length, sizeof info->szPathName - 1);
    std::memcpy(info->szPathName, full, kept);
    info->szPathName[kept] = '\0';
    // The whole value is compared, so OF_DELETE or OF_EXIST combined with other bits is refused at
    // the end.
    if (style == OF_DELETE) {
        if (!DeleteFileA(path))
            return fail(GetLastError());
        return 1;
    }
    if (style == OF_EXIST) {
        struct stat status {};
        if (stat(path, &status) != 0)
            return fail(errno == ENOENT || errno == ENOTDIR ? MissingError(path)
                                                            : ErrorOfErrno(errno));
        // A folder does not count as an existing file here.
        if (S_ISDIR(status.st_mode))
            return fail(ERROR_ACCESS_DENIED);
        return 1;
    }
    return fail(ERROR_INVALID_PARAMETER);
}

namespace lc::win {

// `name` is matched as a whole and not split at slashes, so a "*" also runs across a "/".
bool NameMatchesPattern(std::string_view pattern, std::string_view name)
{
    return MatchesPattern(pattern, name);
}

}  // namespace lc::win
