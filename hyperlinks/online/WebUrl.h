// URL texts as the web code reads them: the scheme of a URL (a leading "URL:" dropped), the
// test that lets a text stand as a URL destination, and the stricter test of what may be handed
// to a web browser.
//
//   if (!IsBrowserUrl(url)) return kErrUrlRefused;   // "-x", "javascript:x", "page.htm" ...
#pragma once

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
