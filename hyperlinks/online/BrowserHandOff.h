// Handing a URL to the user's web browser: the browser the settings name is started with the
// URL as its one argument (never through a shell), and only an absolute URL of a known scheme
// is handed over (IsBrowserUrl); anything else, or a browser that cannot be started, gives
// the link-jump alert 7555.
//
//   SetBrowserPathSource(&ConfiguredBrowserPath);    // once, by the shell
//   lc::ErrCode err = OpenUrlInBrowser(url);          // the alert already shown
#pragma once

#include "platform/base/ErrCode.h"

#include <string>
#include <string_view>

inline constexpr lc::ErrCode kErrUrlNotHandedOver = 7555;
inline constexpr std::int16_t kUrlNotHandedOverReason = 7556;

// Where the browser's path comes from (the shell's settings); without one there is none.
using BrowserPathSource = std::string (*)();
void SetBrowserPathSource(BrowserPathSource source);
[[nodiscard]] std::string BrowserPath();

// Starts `browser` with `url` as its one argument: 7555 when the URL is not a browser URL or
// the browser cannot be started (an empty path included). Shows nothing.
[[nodiscard]] lc::ErrCode HandUrlToBrowser(const std::string& browser, std::string_view url);

// HandUrlToBrowser with the configured browser; a failure is shown as alert 7555 and answered.
lc::ErrCode OpenUrlInBrowser(std::string_view url);
