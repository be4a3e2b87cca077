// URL composition over arbitrary texts: the URL and its base split at the first zero byte, the
// part flags from the first byte. Never a crash, and the result is made only of the two texts'
// parts and at most the separators ComposeUrl adds.
#include "hyperlinks/online/WebUrl.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned flags = data[0] & 0x1F;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t zero = text.find('\0');
    const std::string_view url = text.substr(0, zero);
    const std::string_view base = zero == std::string_view::npos ? std::string_view()
                                                                 : text.substr(zero + 1);
    const std::string composed = ComposeUrl(url, base, flags);
    // ":" "//" "/" "#" and a resolved "/" at most.
    if (composed.size() > url.size() + base.size() + 6)
        std::abort();
    static_cast<void>(ParseUrl(composed));
    if (ComposeUrl(url, "", kUrlScheme).empty())
        std::abort();   // the resolved path is always written
    return 0;
}
