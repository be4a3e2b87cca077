// Feeds arbitrary bytes to the settings file's reader: it must answer, never crash, hang or
// grow without bound. What it accepts, the writer writes, and that reads back to the same
// text, so a setting survives any number of saves.
#include "platform/win/SettingsInternal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string written;
    if (lc::win::RewriteSettingsText(text, &written) != lc::kNoErr)
        return 0;
    // Escapes and the full path on each key's line can make the written text longer than the
    // read one; one above the limit is never saved, so there is nothing to read back.
    if (written.size() > lc::win::kMaxSettingsFileBytes)
        return 0;
    std::string again;
    if (lc::win::RewriteSettingsText(written, &again) != lc::kNoErr || again != written)
        std::abort();
    return 0;
}
