/*
 * Gathers the files a publication depends on when it is saved under another name, and copies them
 * into the new file's folder once the save has succeeded. PrepareSaveAsLinks runs before the save:
 * it builds the list through ProcessLinksForSaveAs, which asks the user about missing files, stale
 * links and lack of room, and its result says whether to save at all. The list waits in a static
 * shared by the two calls. FinishSaveAsLinks must follow the save; it copies the files or drops
 * the list, and leaves it empty either way.
 */
#include "exchange/links/manager/SaveAsLinks.h"
#include "app/framework/Alerts.h"
#include "app/framework/Progress.h"
#include "compose/CompositeFonts.h"
#include "compose/TrackTable.h"
#include "exchange/links/manager/DependentFiles.h"
#include "foundation/ResourceStrings.h"
#include "exchange/links/manager/LinkUpdate.h"
#include "exchange/links/LinkStatus.h"
#include "platform/base/DurableWrite.h"
#include "platform/win/MessageBox.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/store/Store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace {

constexpr std::uint32_t kSaturated = std::numeric_limits<std::uint32_t>::max();

// Adds in 64 bits and stops at the 32-bit maximum, so a huge set of files cannot wrap round to a
// small total that seems to fit.
void AddBytes(std::uint32_t* total, std::uint64_t bytes)
{
    const std::uint64_t sum = std::uint64_t{*total} + bytes;
    *total = sum > kSaturated ? kSaturated : static_cast<std::uint32_t>(sum);
}

// Rounds up to whole clusters, the room a file really takes: 5000 bytes in clusters of 4096 give
// 8192. A cluster size of 0 or 1 leaves the count as it is, which also keeps the division from a
// zero divisor.
std::uint64_t InClusters(std::uint64_t bytes, std::uint32_t cluster)
{
    if (cluster <= 1)
        return bytes;
    return (bytes + cluster - 1) / cluster * cluster;
}

// The length is bounded by the array, so a path that fills it without a terminating null is still
// read correctly.
std::string PathOfSpec(const _FILESPEC& spec)
{
    return std::string(spec.path, strnlen(spec.path, sizeof spec.path));
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The size of a plain file, or -1.
std::int64_t FileSize(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return st.st_size;
}

// Compares device and inode rather than text, so two spellings of a path, a symbolic link or a
// hard link to one file count as the same.
bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The whole file `from` published as `to`.
lc::ErrCode CopyFileWhole(const std::string& from, const std::string& to)
{
    // O_NONBLOCK keeps the open from hanging when the path names a pipe with no writer; the fstat
    // on the open descriptor then refuses whatever is not a plain file.
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return lc::Fail(kErrLinkFileMissing);
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return lc::Fail(kErrLinkFileMissing);
    }
    lc::DurableFile out;
    lc::ErrCode err = out.Open(to, st.st_mode & 0777);
    char buffer[1 << 16];
    while (err == lc::kNoErr) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        // A read interrupted by a signal is tried again, not treated as a failure.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            err = lc::Fail(kErrLinkFileMissing);
            break;
        }
        if (n == 0)
            break;
        err = out.Write(buffer, static_cast<std::size_t>(n));
    }
    ::close(in);
    // Commit comes after the whole source has been read and written; an error on the way skips it.
    if (err == lc::kNoErr)
        err = out.Commit();
    return err;
}

bool DiskFreeSpace(const char* folder, std::uint64_t* freeBytes, std::uint32_t* clusterSize)
{
    DiskSpace space{};
    if (VMGetDiskFreeSpace(folder, &space) != lc::kNoErr)
        return false;
    *clusterSize = std::max<std::uint32_t>(1, space.bytesPerSector * space.sectorsPerCluster);
    *freeBytes = std::uint64_t{space.freeClusters} * *clusterSize;
    return true;
}

// Returns a reference, so SetSaveAsFreeSpaceQuery can replace the function in use by assigning to
// the result.
SaveAsFreeSpaceQuery& FreeSpaceQuery()
{
    static SaveAsFreeSpaceQuery query = &DiskFreeSpace;
    return query;
}

// The one list that PrepareSaveAsLinks fills and FinishSaveAsLinks consumes.
SaveAsFileList& Pending()
{
    static SaveAsFileList list;
    return list;
}

// `path` into the list once, with the room its copy takes.
void AddFileToCopy(SaveAsFileList* list, const std::string& path)
{
    if (std::find(list->files.begin(), list->files.end(), path) != list->files.end())
        return;
    const std::int64_t size = FileSize(path);
    // A file that is gone or not plain is left out silently; an empty file has size 0 and is still
    // listed.
    if (size < 0)
        return;
    list->files.push_back(path);
    AddBytes(&list->bytesNeeded, InClusters(static_cast<std::uint64_t>(size), list->clusterSize));
}

// The file named by string `name` in the first of `folders` that holds it.
void AddSupportFile(SaveAsFileList* list, std::uint32_t name,
                    const std::vector<std::string>& folders)
{
    const std::string file = lc::ResText(name);
    // A name with a slash could lead out of the given folders, so it is refused like an empty one.
    if (file.empty() || file.find('/') != std::string::npos)
        return;
    for (const std::string& folder : folders) {
        // An empty folder would otherwise turn into "/" plus the name and look in the root
        // directory.
        if (folder.empty())
            continue;
        const std::string path = folder + (folder.back() == '/' ? "" : "/") + file;
        if (FileSize(path) >= 0) {
            AddFileToCopy(list, path);
            return;
        }
    }
}

}  // namespace

// Works on object links alone. The result of the check is ignored on purpose: whatever it found is
// listed, and a failure for one graphic does not stop the rest. Only a link record that cannot be
// read ends the walk.
lc::ErrCode CollectDependentFiles(const PUBCONTEXT* ctx, SaveAsFileList* list)
{
    const std::int32_t count = GetLinkCount(ctx);
    for (std::int32_t i = 0; i < count; ++i) {
        LINKREC rec{};
        if (lc::ErrCode err = GetLinkRecord(ctx, i, -1, &rec); err != lc::kNoErr)
            return err;
        if ((rec.flags & kLinkSourceMask) != kLinkSourceObject)
            continue;
        DependentFileCheck check;
        static_cast<void>(CheckDependentFiles(ctx, LINKINFO{rec, {}}, &check));
        for (const std::string& path : check.found)
            AddFileToCopy(list, path);
    }
    return lc::kNoErr;
}

void AddSaveAsSupportFiles(SaveAsFileList* list)
{
    // The track table beside the publication, else beside the program.
    std::vector<std::string> folders = TrackTableFileFolders();
    if (folders.size() > 2)
        folders.resize(2);
    AddSupportFile(list, kTrackFileNameString, folders);
    AddSupportFile(list, kStringCompositeFile, {CompositeFontFolder()});
}

// Copy-all takes linked files except those of embedded objects. Copy-unstored takes those whose
// copy is not stored in the publication, and no object links of either kind. Any other mode takes
// nothing.
bool SaveAsCopyTakes(const LINKREC& link, std::int16_t mode)
{
    if (!HasLinkSource(link) || !IsLinkLinked(link) || (link.flags & kLinkHasSpec) == 0)
        return false;
    const std::uint16_t kind = LinkKindOf(link);
    if (mode == kSaveAsCopyAll)
        return kind != kLinkKindEmbeddedObject;
    if (mode == kSaveAsCopyUnstored)
        return (link.flags & kLinkStoreCopy) == 0 && kind != kLinkKindLinkedObject &&
               kind != kLinkKindEmbeddedObject;
    return false;
}

// Needs list->mode and list->clusterSize set beforehand. A missing file clears *allFound but the
// walk goes on, so the total still covers the files that are there.
lc::ErrCode SumLinkedFiles(const PUBCONTEXT* ctx, SaveAsFileList* list, bool* allFound)
{
    *allFound = true;
    const std::int32_t count = GetLinkCount(ctx);
    for (std::int32_t i = 0; i < count; ++i) {
        LINKREC rec{};
        if (lc::ErrCode err = GetLinkRecord(ctx, i, -1, &rec); err != lc::kNoErr)
            return err;
        if (!HasLinkSource(rec))
            continue;
        LINKINFO info{rec, {}};
        ComputeLinkStatus(rec, &info.status);
        const bool found = (info.status.flags & kStatusFileFound) != 0;
        if (!SaveAsCopyTakes(rec, list->mode)) {
            // A link that is not copied but updates automatically is noted when its file is
            // missing or its time differs from the recorded one; the caller asks about this in
            // copy-unstored mode.
            if ((rec.flags & kLinkAutoUpdate) && IsLinkLinked(rec) &&
                (!found || info.status.fileTime != rec.fileTime))
                list->staleAutoUpdate = true;
            continue;
        }
        if (!found) {
            *allFound = false;
            continue;
        }
        const std::string path = PathOfSpec(rec.spec);
        // Several links may name one file; it is counted and copied once.
        if (std::find(list->files.begin(), list->files.end(), path) != list->files.end())
            continue;
        list->files.push_back(path);
        AddBytes(&list->bytesNeeded, InClusters(info.status.size, list->clusterSize));
    }
    return lc::kNoErr;
}

// The result says whether the save goes on, *fits whether the list is kept for copying. True with
// *fits false means saving without copies; in each such case, and whenever the user declines, the
// list has been emptied.
bool ProcessLinksForSaveAs(const PUBCONTEXT* ctx, const _FILESPEC* target, std::int16_t mode,
                           SaveAsFileList* list, bool* fits)
{
    *fits = false;
    *list = SaveAsFileList{};
    list->mode = mode;
    const std::string targetPath = PathOfSpec(*target);
    const std::size_t slash = targetPath.find_last_of('/');
    // The folder keeps its final slash because file names are appended to it directly: "/a/b"
    // gives "/a/", a bare "b" gives "./".
    list->targetFolder = slash == std::string::npos ? std::string("./")
                                                    : targetPath.substr(0, slash + 1);
    // A disk that cannot tell its free space is taken to have room.
    std::uint64_t freeBytes = std::numeric_limits<std::uint64_t>::max();
    if (!FreeSpaceQuery()(list->targetFolder.c_str(), &freeBytes, &list->clusterSize)) {
        // Both values are set again, since a failed query may have changed them; a cluster size of
        // 1 makes the sums plain bytes.
        freeBytes = std::numeric_limits<std::uint64_t>::max();
        list->clusterSize = 1;
    }
    // What the save itself needs: the publication's file as it is now, less the file it
    // replaces.
    std::uint64_t storeNeed = 0;
    if (const _FILESPEC* own = ctx && ctx->store ? FSGetFileSpec(ctx->store) : nullptr) {
        const std::int64_t size = FileSize(PathOfSpec(*own));
        storeNeed = size > 0 ? InClusters(static_cast<std::uint64_t>(size), list->clusterSize) : 0;
    }
    // The subtraction is capped at storeNeed so the unsigned value cannot go below zero. With
    // 4096-byte clusters, a 10000-byte publication needs 12288; replacing a 5000-byte file gives
    // back 8192 and leaves 4096, while replacing a 20000-byte one leaves 0.
    if (const std::int64_t existing = FileSize(targetPath); existing > 0)
        storeNeed -= std::min<std::uint64_t>(storeNeed, InClusters(static_cast<std::uint64_t>(existing),
                                                                   list->clusterSize));
    bool allFound = true;
    if (lc::ErrCode err = SumLinkedFiles(ctx, list, &allFound); err != lc::kNoErr) {
        ErrorAlert(0, 8901, static_cast<std::int16_t>(err));
        *list = SaveAsFileList{};
        return true;   // the save goes on without copies
    }
    // Dependent files are gathered when no taken link lacks its file; otherwise the user decides
    // whether to go on with what was found.
    if (allFound) {
        if (lc::ErrCode err = CollectDependentFiles(ctx, list); err != lc::kNoErr) {
            ErrorAlert(0, 8901, static_cast<std::int16_t>(err));
            *list = SaveAsFileList{};
            return true;
        }
    } else if (QueryAlert(0, kQuerySaveAsMissing) != IDYES) {
        *list = SaveAsFileList{};
        return false;
    }
    if (mode == kSaveAsCopyUnstored && list->staleAutoUpdate &&
        QueryAlert(0, kQuerySaveAsStale) != IDYES) {
        *list = SaveAsFileList{};
        return false;
    }
    if (mode == kSaveAsCopyUnstored)
        AddSaveAsSupportFiles(list);
    std::uint32_t total = list->bytesNeeded;
    AddBytes(&total, storeNeed);
    *fits = freeBytes >= total;
    if (!*fits) {
        // Cannot underflow, as total exceeds freeBytes here. The shortfall is then capped to fit
        // the signed number the alert shows.
        const std::uint64_t shortBy = total - freeBytes;
        const auto shown = static_cast<std::int32_t>(
            std::min<std::uint64_t>(shortBy, std::numeric_limits<std::int32_t>::max()));
        const bool goOn = QueryAlert(0, kQuerySaveAsNoRoom, {shown}) == IDYES;
        *list = SaveAsFileList{};
        return goOn;
    }
    return true;
}

// A skipped file also returns kNoErr, so a caller that counts copies has to look at *skipped as
// well.
lc::ErrCode CopyOneLinkedFile(const std::string& from, const std::string& to, bool* skipped)
{
    if (skipped)
        *skipped = false;
    struct stat st {};
    // lstat does not follow links, so even a symbolic link whose target is gone counts as existing
    // and leads to the replace question.
    if (::lstat(to.c_str(), &st) == 0) {
        // Tested before the question, so a file is never copied onto itself.
        if (SameFile(from, to)) {
            if (skipped)
                *skipped = true;   // saved into the file's own folder: it is there already
            return lc::kNoErr;
        }
        if (QueryAlert(0, kQuerySaveAsReplace, {NameOf(to).c_str()}) != IDYES) {
            if (skipped)
                *skipped = true;
            return lc::kNoErr;
        }
    }
    const lc::ErrCode err = CopyFileWhole(from, to);
    if (err != lc::kNoErr)
        ErrorAlert(0, kAlertLinkFileCopy, static_cast<std::int16_t>(err), {to.c_str()});
    return err;
}

void CopyLinkedFiles(SaveAsFileList* list, std::int32_t* copied)
{
    if (copied)
        *copied = 0;
    // Files and folder are taken out and the list reset before any copying, so the same list
    // cannot be copied twice.
    const std::vector<std::string> files = std::move(list->files);
    const std::string folder = list->targetFolder;
    *list = SaveAsFileList{};
    if (files.empty())
        return;
    // If the progress indicator cannot start, the copying runs without it.
    const bool progress =
        BeginProgress(0, 1, static_cast<std::uint32_t>(files.size())) == lc::kNoErr;
    if (progress)
        SetProgressLine1(10770, nullptr, nullptr);
    std::uint32_t done = 0;
    for (const std::string& from : files) {
        const std::string name = NameOf(from);
        if (progress)
            SetProgressLine2(10768, name.c_str(), nullptr);
        bool skipped = false;
        // A failed copy was already reported by CopyOneLinkedFile and does not stop the remaining
        // files.
        if (CopyOneLinkedFile(from, folder + name, &skipped) == lc::kNoErr && !skipped && copied)
            ++*copied;
        // A step result of 0 ends the loop; files copied up to then stay.
        if (progress && StepProgress(++done) == 0)
            break;
    }
    if (progress)
        EndProgress();
}

// Null brings back the built-in disk query.
void SetSaveAsFreeSpaceQuery(SaveAsFreeSpaceQuery query)
{
    FreeSpaceQuery() = query ? query : &DiskFreeSpace;
}

// Returns 0 only when the user declined the save. Any list left from an earlier call is dropped
// first, and with another mode, no open publication or no target the save simply goes on with
// nothing to copy.
std::int16_t PrepareSaveAsLinks(const _FILESPEC* target, std::int16_t mode)
{
    Pending() = SaveAsFileList{};
    if (mode != kSaveAsCopyAll && mode != kSaveAsCopyUnstored)
        return 1;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (!ctx.store || !target)
        return 1;
    // Not looked at afterwards: whenever it stays false the pending list is already empty.
    bool fits = false;
    return ProcessLinksForSaveAs(&ctx, target, mode, &Pending(), &fits) ? 1 : 0;
}

// Zero means the save did not take place, and the pending files are dropped uncopied.
void FinishSaveAsLinks(std::int16_t saved)
{
    if (saved)
        CopyLinkedFiles(&Pending());
    Pending() = SaveAsFileList{};
}
