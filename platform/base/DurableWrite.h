// Files published whole: the new content is written to a temporary file beside the target
// (a unique name, created exclusively), flushed, and renamed over the target; the folder is
// flushed after the rename. A crash or a failure at any step leaves either the old file or
// the new one under the target's name, never a mix, and two programs saving one file at once
// each publish a complete file.
//
//   lc::DurableFile file;
//   if (lc::ErrCode err = file.Open(path); err != lc::kNoErr) return err;
//   ... file.Write(bytes, size) ... or write to file.Descriptor() ...
//   return file.Commit();        // or let it go out of scope to abandon the new file
//
//   lc::WriteFileDurably(path, text.data(), text.size());   // the same in one call
//
// Failures pass lc::Fail with the codes below; SystemError() keeps the errno of the step that
// failed, for callers that report their own codes.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstddef>
#include <string>

namespace lc {

class FaultInjector;

inline constexpr ErrCode kErrDurableCreate = -40;  // no temporary file beside the target
inline constexpr ErrCode kErrDurableWrite = -41;   // writing or flushing the temporary file
inline constexpr ErrCode kErrDurableRename = -42;  // publishing it under the target's name

class DurableFile {
public:
    DurableFile() = default;
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;
    ~DurableFile() { Abandon(); }

    // Creates the temporary file in the target's folder. An existing target's permission
    // bits carry over to the new file; otherwise `mode` (less the umask) applies. A target
    // that is a symbolic link is replaced by the new file, not followed.
    [[nodiscard]] ErrCode Open(const std::string& target, unsigned mode = 0666);
    // Appends all `size` bytes, retrying short writes and interrupted calls.
    [[nodiscard]] ErrCode Write(const void* data, std::size_t size);
    // Flushes the file, renames it over the target and flushes the folder. After a failure
    // the temporary file is gone and the target is as it was.
    [[nodiscard]] ErrCode Commit();
    // Closes and removes the temporary file; the target is untouched. Safe to call twice.
    void Abandon();

    [[nodiscard]] bool IsOpen() const { return m_fd >= 0; }
    [[nodiscard]] int Descriptor() const { return m_fd; }
    [[nodiscard]] const std::string& TemporaryPath() const { return m_temporary; }
    [[nodiscard]] const std::string& Target() const { return m_target; }
    [[nodiscard]] int SystemError() const { return m_errno; }

    // Makes the steps fail on demand in tests: asked once before each of create, write,
    // flush and rename.
    void SetFaults(FaultInjector* faults) { m_faults = faults; }

private:
    ErrCode Failed(ErrCode code, int error);

    int m_fd = -1;
    int m_errno = 0;
    std::string m_target;
    std::string m_temporary;
    FaultInjector* m_faults = nullptr;
};

// The whole file in one call: Open, Write, Commit.
[[nodiscard]] ErrCode WriteFileDurably(const std::string& target, const void* data,
                                       std::size_t size, unsigned mode = 0666,
                                       FaultInjector* faults = nullptr);

// Opens a new, uniquely named file in `folder` whose name starts with `stem` (O_EXCL, mode
// `mode` less the umask) and answers its descriptor and path, or -1 with errno set. The
// building block of DurableFile for callers that own their descriptors.
int CreateUniqueFileIn(const std::string& folder, const std::string& stem, unsigned mode,
                       std::string* path);
// The folder part of a path ("." for a bare name, "/" for a file in the root).
std::string FolderOfPath(const std::string& path);
// Flushes a folder's entries after a rename; answers false with errno set when it cannot.
bool SyncFolder(const std::string& folder);

// ---- Damaged files --------------------------------------------------------------------------

inline constexpr ErrCode kErrAsideNoFile = -43;   // no file under the name to set aside
inline constexpr ErrCode kErrAsideRename = -44;   // the file could not be renamed or linked

// What becomes of the damaged file's own name.
enum class AsideMode {
    Move,       // the file is renamed: nothing is left under its name
    KeepName,   // a hard link keeps it under its name too, until a new file is renamed over
                // it; where links are refused the file is renamed instead
};

// Sets the damaged file at `path` aside for the user under the name `keptAs`, replacing an
// older file of that name, and flushes the folder (a folder that cannot be flushed leaves the
// file set aside all the same). Answers kErrAsideNoFile when nothing is at `path` and
// kErrAsideRename when it cannot be kept; the file is then where it was.
[[nodiscard]] ErrCode SetDamagedFileAside(const std::string& path, const std::string& keptAs,
                                          AsideMode mode = AsideMode::Move);

}  // namespace lc
