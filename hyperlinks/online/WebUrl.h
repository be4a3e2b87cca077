// URL texts as the web code reads them: the scheme of a URL (a leading "URL:" dropped), the
// test that lets a text stand as a URL destination, and the stricter test of what may be handed
// to a web browser.
//
//   if (!IsBrowserUrl(url)) return kErrUrlRefused;   // "-x", "javascript:x", "page.htm" ...
#pragma once

#include <optional>
#include <string>
#include <string_view>

// ASCII letters compared without case: schemes, tag and attribute names.
[[nodiscard]] bool SameTextNoCase(std::string_view a, std::string_view b);

// The URL's scheme in lower case ("" when it has none: a "/", a "#" or the end comes before
// any ":"); *rest, when given, gets the text after the scheme's colon (the whole text, or the
// text after a dropped "URL:", when there is no scheme).
[[nodiscard]] std::string UrlScheme(std::string_view url, std::string_view* rest = nullptr);

// The schemes the web code knows: http, ftp, gopher, file, mailto, news, telnet, smtp.
[[nodiscard]] bool IsListedScheme(std::string_view scheme);
// http, ftp, gopher and file: the ones a document can be fetched by.
[[nodiscard]] bool IsFetchableScheme(std::string_view scheme);

// A text that may stand as a URL destination: a URL of a listed scheme, or a relative URL
// (RFC 1808: "//" and a path character, ";" or "?"; "/" and a path character or nothing; a
// path character). A text with any other scheme ("javascript:x") is refused, and so is one
// that begins with "-", which a program would take for an option.
[[nodiscard]] bool IsAcceptableUrl(std::string_view url);

// What may be handed to a web browser: an absolute URL of a listed scheme, without control
// characters or spaces; a fetchable scheme with "//" and a host, the others with something
// after the colon.
[[nodiscard]] bool IsBrowserUrl(std::string_view url);

// A URL taken apart, each part a view into the parsed text (absent when the URL has none):
// the scheme (a leading "URL:" dropped), the network location after "//" (user, password and
// port included), the path after the host or after a leading "/" (without that "/"), a path
// that does not begin with "/", and the text after the first "#".
struct UrlParts {
    std::optional<std::string_view> scheme;
    std::optional<std::string_view> host;
    std::optional<std::string_view> absPath;
    std::optional<std::string_view> relPath;
    std::optional<std::string_view> fragment;
};
[[nodiscard]] UrlParts ParseUrl(std::string_view url);

// The parts ComposeUrl writes: separators (":", "//", "/" and "#"), the fragment, the path as
// the URL gives it (without: resolved against the base), the host, the scheme.
inline constexpr unsigned kUrlSeparators = 1;
inline constexpr unsigned kUrlFragment = 2;
inline constexpr unsigned kUrlPathAsGiven = 4;
inline constexpr unsigned kUrlHost = 8;
inline constexpr unsigned kUrlScheme = 16;

// The URL rebuilt from the parts `flags` asks for, each part the URL's or else the base's (an
// empty base: none). A scheme that differs from the base's forgets the base's host, paths and
// fragment; a host that differs forgets the base's paths and fragment. Without
// kUrlPathAsGiven the path is always resolved and written: the base's path cut after its last
// "/" (before any "?") with the URL's relative path appended, else the URL's relative path,
// else the base's, else "/"; so ComposeUrl("http://h/a", "", kUrlScheme) is "http/" and
// ComposeUrl("http://h/a", "", kUrlHost) is "h/".
[[nodiscard]] std::string ComposeUrl(std::string_view url, std::string_view base, unsigned flags);
