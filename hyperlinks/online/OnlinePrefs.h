// The online preferences (File > Preferences > Online): the proxy server and the hosts that
// bypass it, the download folder, the browser and the hyperlink display flags, as the
// program's settings hold them; the rules the Online Preferences and URL entry dialogs apply
// to what is typed; and the download through the proxy the preferences name.
//
//   SetOnlinePrefsSource(&ReadOnlinePrefs);        // once, by the shell
//   std::string path;
//   lc::ErrCode err = DownloadWithPrefs(EnteredUrl(typed), OnlinePrefsNow(), folder, &path);
#pragma once

#include "hyperlinks/online/WebDocument.h"

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::uint16_t kDefaultProxyPort = 80;
// A proxy host may hold at most this many characters; a longer one is cut.
inline constexpr std::size_t kProxyHostLimit = 255;
// The URL entry holds at most this many characters.
inline constexpr std::size_t kEnteredUrlLimit = 2057;
// The proxy host holds a space: alert 7566 with reason 7567.
inline constexpr std::int16_t kAlertProxyHostSpace = 7566;
inline constexpr std::int16_t kReasonProxyHostSpace = 7567;
// The download folder cannot be made: alert 7607 with reason 7608.
inline constexpr std::int16_t kAlertFolderNotMade = 7607;
inline constexpr std::int16_t kReasonFolderNotMade = 7608;

struct OnlinePrefs {
    bool showSourceFrames = true;
    bool selectDestination = true;   // after a jump the target is selected and scrolled to
    std::uint16_t proxyPort = kDefaultProxyPort;
    std::string proxyHost;
    std::string proxyBypass;         // host names separated by commas
    std::string downloadFolder;      // empty: DownloadFolder's fallback
    std::string browserPath;
    bool skipDownloadNotice = false;
    bool browserProxyRead = false;
};

// Where the live preferences come from (the shell's settings); without one the defaults.
using OnlinePrefsSource = OnlinePrefs (*)();
void SetOnlinePrefsSource(OnlinePrefsSource source);
[[nodiscard]] OnlinePrefs OnlinePrefsNow();
// Where changed preferences go back to (the shell's settings); without one nothing is kept.
using OnlinePrefsSink = void (*)(const OnlinePrefs& prefs);
void SetOnlinePrefsSink(OnlinePrefsSink sink);
void StoreOnlinePrefs(const OnlinePrefs& prefs);

// What the URL entry makes of a typed text: leading white space dropped, cut to
// kEnteredUrlLimit, and "http://" put in front unless it begins with "http:", "ftp:" or
// "gopher:" (compared with case, so "HTTP:" gets a second scheme in front).
[[nodiscard]] std::string EnteredUrl(std::string_view typed);
// The proxy port of a typed text: a number 1-65535; empty, 0 or anything else gives 80.
[[nodiscard]] std::uint16_t ProxyPortOfText(std::string_view text);
// A proxy host is taken only while it holds no space.
[[nodiscard]] bool IsProxyHostAcceptable(std::string_view host);

// The limits of a download through the preferences' proxy: "http://host:port" and the bypass
// list, none without a proxy host.
[[nodiscard]] DownloadLimits DownloadLimitsOf(const OnlinePrefs& prefs);

// Makes `folder` and every missing folder above it; true when it exists afterwards.
[[nodiscard]] bool CreateFolderWithParents(const std::string& folder);
