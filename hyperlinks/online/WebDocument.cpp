/*
 * Fetches a URL into a newly created file and tells the user when that fails. DownloadUrl checks
 * the URL and the folder, builds a free name with LocalNameOfUrl and MakeUniqueFileName, creates
 * the file, and lets Fetch push the bytes into it through WriteChunk. The outcome is judged only
 * after the file is closed, and every result but success deletes it.
 */
#include "hyperlinks/online/WebDocument.h"

#include "hyperlinks/online/WebUrl.h"

#include "store/services/ShellServices.h"

#include "platform/inet/Inet.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Null is accepted because getenv gives it for an unset variable. A relative path is refused,
// while a link to a folder counts, since stat follows links.
bool IsFolder(const char* path)
{
    struct stat info {};
    return path && path[0] == '/' && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// lstat does not follow links, so a link whose target is gone still counts as a taken name.
bool FileExists(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// The context Fetch hands back to WriteChunk. The failed flag keeps a write error for DownloadUrl
// to test after the fetch.
struct Output {
    int fd;
    bool failed = false;
};

bool WriteChunk(const void* data, std::size_t size, void* context)
{
    auto* out = static_cast<Output*>(context);
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // write may take fewer bytes than asked, so the loop moves on by what was taken and asks
        // again for the rest.
        const ssize_t done = ::write(out->fd, p, size);
        if (done < 0) {
            // A signal interrupted the call before anything was written; the same bytes are tried
            // again.
            if (errno == EINTR)
                continue;
            out->failed = true;
            return false;
        }
        p += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

constexpr StatusAlert kReadFailedAlert{7560, -1};

}  // namespace

void ShowWebAlert(StatusAlert alert)
{
    const ShellServices* shell = nullptr;
    // Without a shell the alert is dropped, but the caller still returns its error code.
    if (GetServices(&shell) != lc::kNoErr)
        return;
    if (alert.reason < 0)
        shell->errorAlert(alert.context);
    else
        shell->errorAlertWithReason(alert.context, alert.reason);
}

StatusAlert StatusAlertOf(long status)
{
    struct Row {
        long status;
        StatusAlert alert;
    };
    static constexpr Row kTable[] = {
        {204, {7577, 7578}}, {301, {7579, 7580}}, {302, {7581, 7582}}, {400, {7583, 7584}},
        {401, {7585, 7586}}, {403, {7587, 7588}}, {404, {7589, 7590}}, {500, {7591, 7592}},
        {501, {7593, 7594}}, {502, {7595, 7596}}, {503, {7597, 7597}}};
    // For example, 404 gives alert 7589 with reason 7590, while 418 has no row and falls back to
    // 7560 without a reason.
    for (const Row& row : kTable)
        if (row.status == status)
            return row.alert;
    return kReadFailedAlert;
}

std::string DownloadFolder(const std::string& preference)
{
    if (IsFolder(preference.c_str()))
        return preference;
    if (const char* xdg = std::getenv("XDG_DOWNLOAD_DIR"); IsFolder(xdg))
        return xdg;
    if (const char* home = std::getenv("HOME"); IsFolder(home))
        return home;
    return {};
}

std::string LocalNameOfUrl(std::string_view url)
{
    std::string_view rest;
    static_cast<void>(UrlScheme(url, &rest));
    // The path: after "//host", up to a query or a fragment.
    if (rest.substr(0, 2) == "//") {
        const std::size_t slash = rest.find('/', 2);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    const std::string_view path = rest.substr(0, rest.find('#'));
    const std::size_t last = path.rfind('/');
    std::string_view candidate = last == std::string_view::npos ? path : path.substr(last + 1);
    if (candidate.find('?') != std::string_view::npos)
        return "index.htm";
    const std::size_t dot = candidate.rfind('.');
    // A segment without an extension, such as "docs" or "docs.", is not taken as a file name.
    if (candidate.empty() || dot == std::string_view::npos || dot + 1 == candidate.size())
        return "index.htm";
    // A name that would hide the file or step out of the folder is not taken.
    if (candidate.front() == '.' || candidate.find('\\') != std::string_view::npos)
        return "index.htm";
    return std::string(candidate);
}

std::string MakeUniqueFileName(const std::string& path)
{
    if (path.empty())
        return {};
    if (!FileExists(path))
        return path;
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // An extension is at most five characters with its dot, and its dot must follow the last
    // slash. "a.html" is numbered "a0.html", but "a.backup" becomes "a.backup0", and a dot in a
    // folder's name is ignored.
    const bool hasExtension = dot != std::string::npos &&
                              (slash == std::string::npos || dot > slash) &&
                              path.size() - dot <= 5;
    const std::string base = hasExtension ? path.substr(0, dot) : path;
    const std::string extension = hasExtension ? path.substr(dot) : std::string();
    for (std::uint32_t n = 0; n < 100000; ++n) {
        std::string candidate = base + std::to_string(n) + extension;
        if (!FileExists(candidate))
            return candidate;
    }
    // After 100000 taken names the answer is empty, which DownloadUrl reports as a file it could
    // not create.
    return {};
}

bool IsDownloadableUrl(std::string_view url)
{
    const std::string scheme = UrlScheme(url);
    // Gopher counts as fetchable elsewhere but is refused here. IsBrowserUrl adds the demand for a
    // host and for no blanks.
    return IsFetchableScheme(scheme) && !SameTextNoCase(scheme, "gopher") && IsBrowserUrl(url);
}

lc::ErrCode DownloadUrl(std::string_view url, const std::string& folder, std::string* path,
                        const DownloadLimits& limits)
{
    if (path)
        path->clear();
    if (url.empty()) {
        ShowWebAlert({7558, -1});
        return kErrDownloadFailed;
    }
    const std::string scheme = UrlScheme(url);
    if (!IsDownloadableUrl(url)) {
        ShowWebAlert({7558, 7559});
        return kErrDownloadFailed;
    }
    if (folder.empty() || !IsFolder(folder.c_str())) {
        ShowWebAlert({7563, 7608});
        return kErrDownloadFailed;
    }
    const std::string target =
        MakeUniqueFileName(folder + (folder.back() == '/' ? "" : "/") + LocalNameOfUrl(url));
    // O_EXCL makes the open fail if another program took the name after it was found free, so an
    // existing file is not overwritten. Mode 0600 gives access to the owner alone.
    const int fd = target.empty() ? -1
                                  : ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                           0600);
    if (fd < 0) {
        ShowWebAlert({7563, 7608});
        return kErrDownloadFailed;
    }
    Output out{fd};
    lc::inet::FetchOptions options;
    options.maxBytes = limits.maxBytes;
    options.cancel = limits.cancel;
    options.cancelContext = limits.cancelContext;
    options.proxy = limits.proxy;
    options.noProxy = limits.noProxy;
    long status = 0;
    const int fetched = lc::inet::Fetch(std::string(url), options, &WriteChunk, &out, &status);
    // Closing can report a write error that the earlier writes did not, so its result counts
    // towards success.
    const bool closed = ::close(fd) == 0;
    lc::ErrCode result = lc::kNoErr;
    const bool http = SameTextNoCase(scheme, "http");
    // The order matters: a cancel shows no alert, and a bad HTTP status is reported by its own
    // alert before the general read failure is considered. A status of 0 leaves the verdict to
    // Fetch's result.
    if (fetched == lc::inet::kCancelled) {
        result = kErrDownloadCancelled;
    } else if (http && status != 0 && (status < 200 || status > 299)) {
        ShowWebAlert(StatusAlertOf(status));
        result = kErrDownloadFailed;
    } else if (fetched != lc::inet::kFetched || !closed || out.failed) {
        ShowWebAlert(fetched == lc::inet::kOpenFailed ? StatusAlert{7561, -1} : kReadFailedAlert);
        result = kErrDownloadFailed;
    }
    if (result != lc::kNoErr) {
        ::unlink(target.c_str());
        return result;
    }
    // The path was emptied at the start, so the caller sees a name only after a complete download.
    if (path)
        *path = target;
    return lc::kNoErr;
}
