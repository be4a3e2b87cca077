/*
 * Finds linked files that are no longer at their recorded paths and records where they are now.
 * BuildSearchFolders makes the ordered folder list once, from the publication's own path and the
 * parsed setting, and FindMissingLinkFiles passes that list to FindLinkFile for each linked
 * record. The new path goes straight into the link record, or through PointLinkedObjectAt for a
 * linked object, so later status checks see the file at its new place.
 */
#include "exchange/links/manager/LinkSearch.h"

#include "dialogs/SettingsStorage.h"
#include "exchange/links/LinkRecords.h"
#include "exchange/links/LinkStatus.h"
#include "exchange/links/manager/LinkUpdate.h"
#include "platform/store/Store.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace {

// stat follows symbolic links, so a link to a folder counts as a folder.
bool IsFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsPlainFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string WithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// The slash is added before the comparison, so "/a" and "/a/" are one folder. A duplicate keeps
// its first, earlier place in the search order.
void AddFolder(SearchFolders* out, std::string folder)
{
    folder = WithSlash(std::move(folder));
    if (std::find(out->folders.begin(), out->folders.end(), folder) == out->folders.end())
        out->folders.push_back(std::move(folder));
}

}  // namespace

std::vector<std::string> ParseSearchPath(std::string_view text)
{
    std::vector<std::string> folders;
    std::size_t kept = 0;
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    while (at < text.size()) {
        const std::size_t end = text.find_first_of(";, ", at);
        const std::string_view entry =
            text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        at = end == std::string_view::npos ? text.size() : end + 1;
        if (entry.empty())
            continue;
        // A bad entry ends the parse instead of being skipped: the folders before it are kept and
        // those after it are dropped.
        if (entry.size() > kSearchFolderMaxLength || !IsFolder(std::string(entry)))
            break;
        const std::string folder = WithSlash(std::string(entry));
        // Each folder costs its length with the slash plus one separator: "/a;/b" becomes "/a/"
        // and "/b/" and counts 4 + 4 = 8 bytes.
        if (kept + folder.size() + 1 > kSearchPathMaxBytes)
            break;
        kept += folder.size() + 1;
        folders.push_back(folder);
    }
    return folders;
}

SearchFolders BuildSearchFolders(const PUBCONTEXT* ctx)
{
    SearchFolders out;
    if (ctx && ctx->store) {
        if (const _FILESPEC* spec = FSGetFileSpec(ctx->store);
            spec && std::memchr(spec->path, 0, sizeof spec->path)) {
            const std::string path = spec->path;
            const std::size_t slash = path.find_last_of('/');
            // Only an absolute path gives a folder: "/docs/x" adds "/docs/", and "/x" adds "/".
            if (slash != std::string::npos && !path.empty() && path.front() == '/')
                AddFolder(&out, path.substr(0, slash + 1));
        }
    }
    const char* setting = TheAppSettings().list;
    for (std::string& folder :
         ParseSearchPath(std::string_view(setting, strnlen(setting, kSettingsListSize))))
        AddFolder(&out, std::move(folder));
    return out;
}

bool FindLinkFile(const PUBCONTEXT* ctx, std::int32_t linkId, const SearchFolders& folders,
                  bool* moved)
{
    if (moved)
        *moved = false;
    LINKREC rec{};
    if (GetLinkRecord(ctx, -1, linkId, &rec) != lc::kNoErr || !HasLinkSource(rec) ||
        !std::memchr(rec.spec.path, 0, sizeof rec.spec.path))
        return false;
    const std::uint16_t kind = LinkKindOf(rec);
    if (kind == kLinkKindEmbeddedObject)
        return false;
    // True with *moved still false means that the file is at its recorded path and nothing was
    // written.
    if (GetSpecFileState(rec.spec, nullptr, nullptr, nullptr))
        return true;
    const std::string path = rec.spec.path;
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty())
        return false;
    for (const std::string& folder : folders.folders) {
        const std::string candidate = folder + name;
        // A candidate as long as the path array is passed over, since it would leave no room for
        // the closing NUL.
        if (candidate.size() >= sizeof rec.spec.path || !IsPlainFile(candidate))
            continue;
        if (kind == kLinkKindLinkedObject) {
            // The object is pointed at the file first; a failing re-point counts as not found.
            _FILESPEC spec{};
            std::memcpy(spec.path, candidate.data(), candidate.size());
            if (PointLinkedObjectAt(ctx, linkId, spec, false) != lc::kNoErr)
                return false;
            if (moved)
                *moved = true;
            return true;
        }
        // The whole array is cleared first, so a shorter new path leaves no tail of the old one
        // and is NUL-ended. If the write fails, no later folder is tried.
        std::memset(rec.spec.path, 0, sizeof rec.spec.path);
        std::memcpy(rec.spec.path, candidate.data(), candidate.size());
        if (WriteLinkRecord(ctx, linkId, rec) != lc::kNoErr)
            return false;
        if (moved)
            *moved = true;
        return true;
    }
    return false;
}

lc::ErrCode FindMissingLinkFiles(const PUBCONTEXT* ctx, const SearchFolders& folders,
                                 std::int32_t* found)
{
    if (found)
        *found = 0;
    for (const std::int32_t id : CollectLinkIds(ctx)) {
        LINKREC rec{};
        if (lc::ErrCode err = GetLinkRecord(ctx, -1, id, &rec); err != lc::kNoErr)
            return err;
        if (!IsLinkLinked(rec))
            continue;
        bool moved = false;
        // FindLinkFile stands first in the condition, so the search runs even when found is null.
        // A file that stays missing is no error here; only an unreadable link record stops the
        // loop.
        if (FindLinkFile(ctx, id, folders, &moved) && moved && found)
            ++*found;
    }
    return lc::kNoErr;
}
