/*
 * Takes URL texts apart, judges what they may be used for and puts them together again. UrlScheme
 * and ParseUrl scan alike: a colon ends a scheme only when no slash or "#" comes before it. The
 * acceptance tests build on UrlScheme, while ComposeUrl merges two ParseUrl results. Those results
 * are views, so the parsed text must outlive them.
 */
#include "hyperlinks/online/WebUrl.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

bool IsHexDigit(char c)
{
    // The cast matters because the ctype functions are undefined for negative values, which a
    // plain char may hold.
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// A path character of RFC 1808 at text[at]: a letter, a digit, one of $-_.+!*'(),:@&= or an
// escape ("%" and two hex digits).
bool PathCharAt(std::string_view text, std::size_t at)
{
    if (at >= text.size())
        return false;
    const char c = text[at];
    if (std::isalnum(static_cast<unsigned char>(c)) != 0)
        return true;
    // Both digits must lie inside the text, so a trailing "%4" is refused.
    if (c == '%')
        return at + 2 < text.size() && IsHexDigit(text[at + 1]) && IsHexDigit(text[at + 2]);
    return std::string_view("$-_.+!*'(),:@&=").find(c) != std::string_view::npos;
}

}  // namespace

bool SameTextNoCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string UrlScheme(std::string_view url, std::string_view* rest)
{
    std::string_view text = url;
    for (;;) {
        const std::size_t stop = text.find_first_of(":/#");
        // In "page/a:b" the slash comes first, so the colon belongs to the path and there is no
        // scheme.
        if (stop == std::string_view::npos || text[stop] != ':') {
            if (rest)
                *rest = text;
            return {};
        }
        const std::string_view scheme = text.substr(0, stop);
        text.remove_prefix(stop + 1);
        if (SameTextNoCase(scheme, "URL"))
            continue;
        if (rest)
            *rest = text;
        // Lower case lets callers compare the result with ==, as IsBrowserUrl does for "telnet"
        // and "file".
        std::string lower(scheme);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return lower;
    }
}

bool IsListedScheme(std::string_view scheme)
{
    // https beside the older schemes: most addresses a user types or pastes today are secure.
    static constexpr std::array<std::string_view, 9> kListed = {
        "http", "https", "ftp", "gopher", "file", "mailto", "news", "telnet", "smtp"};
    return std::any_of(kListed.begin(), kListed.end(),
                       [scheme](std::string_view s) { return SameTextNoCase(s, scheme); });
}

bool IsFetchableScheme(std::string_view scheme)
{
    return SameTextNoCase(scheme, "http") || SameTextNoCase(scheme, "https") ||
           SameTextNoCase(scheme, "ftp") ||
           SameTextNoCase(scheme, "gopher") || SameTextNoCase(scheme, "file");
}

bool IsAcceptableUrl(std::string_view url)
{
    if (url.empty() || url.front() == '-')
        return false;
    std::string_view rest;
    const std::string scheme = UrlScheme(url, &rest);
    if (!scheme.empty())
        return IsListedScheme(scheme);
    // The dash is tested again because dropping the prefix can expose one, as in "URL:-x".
    if (rest.empty() || rest.front() == '-')
        return false;
    if (rest.substr(0, 2) == "//")
        return rest.size() > 2 && (PathCharAt(rest, 2) || rest[2] == ';' || rest[2] == '?');
    if (rest.front() == '/')
        return rest.size() == 1 || PathCharAt(rest, 1);
    return PathCharAt(rest, 0);
}

bool IsBrowserUrl(std::string_view url)
{
    if (url.empty() || url.front() == '-')
        return false;
    // Comparing as unsigned keeps bytes from 0x80 up out of the control range; as signed
    // characters they would be negative and refused.
    if (std::any_of(url.begin(), url.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7F; }))
        return false;
    std::string_view rest;
    const std::string scheme = UrlScheme(url, &rest);
    if (scheme.empty() || !IsListedScheme(scheme))
        return false;
    // Telnet cannot be fetched but still needs a host. The remaining listed schemes, such as
    // mailto, only need some text after the colon.
    if (IsFetchableScheme(scheme) || scheme == "telnet") {
        if (rest.substr(0, 2) != "//")
            return false;
        const std::string_view host = rest.substr(2, rest.substr(2).find_first_of("/?#"));
        // file:///path names the local host by leaving it empty.
        return !host.empty() || (scheme == "file" && rest.size() > 3 && rest[2] == '/');
    }
    return !rest.empty();
}

UrlParts ParseUrl(std::string_view url)
{
    UrlParts parts;
    std::string_view rest;
    std::string_view text = url;
    for (;;) {
        const std::size_t stop = text.find_first_of(":/#");
        if (stop == std::string_view::npos || text[stop] != ':') {
            rest = text;
            break;
        }
        const std::string_view scheme = text.substr(0, stop);
        text.remove_prefix(stop + 1);
        if (SameTextNoCase(scheme, "URL"))
            continue;
        // Unlike UrlScheme, this keeps the letters as typed, so ComposeUrl writes the scheme in
        // its original case.
        parts.scheme = scheme;
        rest = text;
        break;
    }
    // The fragment is taken off first, so that a slash inside it cannot be mistaken for the start
    // of the path.
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        parts.fragment = rest.substr(hash + 1);
        rest = rest.substr(0, hash);
    }
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        parts.host = rest.substr(0, slash);
        if (slash != std::string_view::npos)
            parts.absPath = rest.substr(slash + 1);
    } else if (!rest.empty() && rest.front() == '/') {
        parts.absPath = rest.substr(1);
    } else if (!rest.empty()) {
        parts.relPath = rest;
    }
    return parts;
}

std::string ComposeUrl(std::string_view url, std::string_view base, unsigned flags)
{
    const UrlParts u = ParseUrl(url);
    UrlParts b = base.empty() ? UrlParts{} : ParseUrl(base);
    const bool separators = (flags & kUrlSeparators) != 0;
    std::string out;
    const auto forgetBasePaths = [&b] {
        b.absPath.reset();
        b.relPath.reset();
        b.fragment.reset();
    };

    if (const auto scheme = u.scheme ? u.scheme : b.scheme; (flags & kUrlScheme) && scheme) {
        out += *scheme;
        if (separators)
            out += ':';
    }
    // This must come before the host is written, or a URL of another scheme would borrow the
    // base's host.
    if (u.scheme && b.scheme && !SameTextNoCase(*u.scheme, *b.scheme)) {
        b.host.reset();
        forgetBasePaths();
    }

    if ((flags & kUrlHost) && (u.host || b.host)) {
        if (separators)
            out += "//";
        out += u.host ? *u.host : *b.host;
    }
    // Only a host named by the URL itself can differ; a URL without one keeps the base's paths to
    // resolve against.
    if (u.host && b.host && !SameTextNoCase(*u.host, *b.host))
        forgetBasePaths();

    if (flags & kUrlPathAsGiven) {
        if (u.absPath) {
            if (separators)
                out += '/';
            out += *u.absPath;
        }
    } else if (b.absPath) {
        std::string path = "/" + std::string(*b.absPath);
        if (u.relPath) {
            // The slash is looked for before the query, so slashes inside the query do not count.
            // With the base path "/docs/a.htm?x=1/2" and the relative path "b.htm", the text is
            // cut to "/docs/" and becomes "/docs/b.htm". The "/" put in front ensures that a slash
            // is found.
            const std::size_t query = path.find('?');
            const std::size_t slash = path.rfind('/', query);
            path.resize(slash + 1);
            path += *u.relPath;
        }
        out += path;
    } else if (u.relPath) {
        // Without an absolute path in the base there is nothing to resolve against, so the
        // relative path is written unchanged.
        out += *u.relPath;
    } else {
        out += b.relPath ? std::string(*b.relPath) : std::string("/");
    }

    if ((flags & kUrlFragment) && (u.fragment || b.fragment)) {
        if (separators)
            out += '#';
        if (u.fragment)
            out += *u.fragment;
        else if (u.absPath)
            out += *b.fragment;
    }
    return out;
}
