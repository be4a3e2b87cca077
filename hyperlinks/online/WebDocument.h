// Downloading the document of a URL into a file of the download folder: the local name from
// the URL's path, made unique there; the HTTP status decides, and a download that fails for
// any reason leaves no file behind.
//
//   std::string path;
//   lc::ErrCode err = DownloadUrl(url, DownloadFolder(preference), &path);   // alert shown
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr lc::ErrCode kErrDownloadFailed = -1;
inline constexpr lc::ErrCode kErrDownloadCancelled = 6603;

// The alert of a server status outside 200-299: the status table's pair, else 7560.
struct StatusAlert {
    std::int16_t context;
    std::int16_t reason;   // -1: none
};
[[nodiscard]] StatusAlert StatusAlertOf(long status);
// Shows the alert through the shell (nothing without one).
void ShowWebAlert(StatusAlert alert);

// Where downloads go: the preference when it names a folder, else XDG_DOWNLOAD_DIR, else the
// home folder; "" when none is an absolute path (never the root by an empty name).
[[nodiscard]] std::string DownloadFolder(const std::string& preference);

// The file name a URL's document is kept under: the path's last segment when it names a file
// (not a query), else "index.htm".
[[nodiscard]] std::string LocalNameOfUrl(std::string_view url);

// `path` when no file has it, else the first of base0.ext, base1.ext, ... that is free; "" for
// an empty path.
[[nodiscard]] std::string MakeUniqueFileName(const std::string& path);

// What a download may be asked to stop by, and how large it may grow.
struct DownloadLimits {
    std::uint64_t maxBytes = 256ull << 20;
    bool (*cancel)(void* context) = nullptr;
    void* cancelContext = nullptr;
    std::string proxy;
    std::string noProxy;
};

// True for an absolute URL of http, ftp or file: what DownloadUrl fetches.
[[nodiscard]] bool IsDownloadableUrl(std::string_view url);

// Downloads `url` (http, ftp or file) into a new file of `folder`; *path gets its path. The
// failures show their alert (7558 a URL that cannot be fetched, the status table, 7560 a read
// that failed or was cut off, 7563 no local file) and answer -1; a cancel answers 6603; no
// file is left by any of them.
lc::ErrCode DownloadUrl(std::string_view url, const std::string& folder, std::string* path,
                        const DownloadLimits& limits = {});
