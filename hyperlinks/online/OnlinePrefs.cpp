/*
 * Reaches the live preferences through two replaceable function pointers and turns typed text into
 * values the downloader can use. Until a source is set, reading gives a default OnlinePrefs, and
 * until a sink is set, storing does nothing. DownloadLimitsOf carries the proxy settings over to
 * DownloadUrl.
 */
#include "hyperlinks/online/OnlinePrefs.h"

#include <charconv>
#include <filesystem>
#include <system_error>

namespace {

OnlinePrefsSource g_source = nullptr;
OnlinePrefsSink g_sink = nullptr;

bool IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

void SetOnlinePrefsSource(OnlinePrefsSource source)
{
    g_source = source;
}

OnlinePrefs OnlinePrefsNow()
{
    return g_source ? g_source() : OnlinePrefs{};
}

void SetOnlinePrefsSink(OnlinePrefsSink sink)
{
    g_sink = sink;
}

void StoreOnlinePrefs(const OnlinePrefs& prefs)
{
    if (g_sink)
        g_sink(prefs);
}

std::string EnteredUrl(std::string_view typed)
{
    // The cut comes before the trimming, so leading blanks use up part of the limit.
    typed = typed.substr(0, kEnteredUrlLimit);
    while (!typed.empty() && IsWhite(typed.front()))
        typed.remove_prefix(1);
    const bool hasScheme =
        typed.starts_with("http:") || typed.starts_with("ftp:") || typed.starts_with("gopher:");
    std::string url = hasScheme ? std::string() : std::string("http://");
    url += typed;
    return url.substr(0, kEnteredUrlLimit);
}

std::uint16_t ProxyPortOfText(std::string_view text)
{
    while (!text.empty() && IsWhite(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsWhite(text.back()))
        text.remove_suffix(1);
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits: "80x" stops early, "70000" is over the range and
    // "99999999999" overflows, so all three give 80.
    if (ec != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535)
        return kDefaultProxyPort;
    return static_cast<std::uint16_t>(value);
}

bool IsProxyHostAcceptable(std::string_view host)
{
    return host.find(' ') == std::string_view::npos;
}

DownloadLimits DownloadLimitsOf(const OnlinePrefs& prefs)
{
    DownloadLimits limits;
    if (!prefs.proxyHost.empty() && IsProxyHostAcceptable(prefs.proxyHost)) {
        limits.proxy = "http://" + prefs.proxyHost.substr(0, kProxyHostLimit) + ":" +
                       std::to_string(prefs.proxyPort == 0 ? kDefaultProxyPort : prefs.proxyPort);
        limits.noProxy = prefs.proxyBypass;
    }
    return limits;
}

bool CreateFolderWithParents(const std::string& folder)
{
    if (folder.empty())
        return false;
    std::error_code ec;
    // The call's own answer is false for a folder that already exists, so the folder is looked up
    // afterwards instead.
    std::filesystem::create_directories(folder, ec);
    return std::filesystem::is_directory(folder, ec);
}
