// The HTML anchor scanner over any bytes: never a crash or a hang, every value it hands over
// non-empty and within the kept length, and the URL tests answer for each of them.
#include "hyperlinks/online/WebUrl.h"
#include "hyperlinks/ui/HtmlAnchorScanner.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    HtmlAnchorScanner scanner(
        [](std::string_view href, void*) {
            if (href.empty() || href.size() > HtmlAnchorScanner::kBufferLimit)
                std::abort();
            // A value the browser may take is always one a destination may hold.
            if (IsBrowserUrl(href) && !IsAcceptableUrl(href))
                std::abort();
            static_cast<void>(UrlScheme(href));
        },
        nullptr);
    for (std::size_t i = 0; i < size; ++i)
        scanner.Put(static_cast<char>(data[i]));
    return 0;
}
