// Fuzzed bytes read as a flattened settings block. A block that loads flattens to itself and
// converts; one that does not leaves no settings behind.
#include "platform/colorengine/ColorEngine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One session serves every input, so its id counter, which a loaded block can raise, carries
    // over from one run to the next.
    static HCMSSESSION session = [] {
        HCMSSESSION s = 0;
        if (CEOpenSession(&s) != lc::kNoErr)
            std::abort();
        return s;
    }();
    if (size > 0xFFFF)
        return 0;
    HCMSSETTINGS settings = 0;
    const lc::ErrCode err =
        CELoadSettings(session, data, static_cast<std::uint32_t>(size), &settings);
    if (err != lc::kNoErr) {
        if (settings != 0)
            std::abort();
        return 0;
    }
    std::uint32_t length = 0;
    std::vector<std::uint8_t> again(size + 1);
    // Compares everything but bytes 12 to 15, the next entry id: the session's counter may already
    // be above the block's. The length test comes first so that neither comparison reads past the
    // input.
    if (CEFlattenSettings(session, settings, again.data(), static_cast<std::uint32_t>(again.size()),
                          &length) != lc::kNoErr ||
        length > size || std::memcmp(again.data(), data, 12) != 0 ||
        std::memcmp(again.data() + 16, data + 16, length - 16) != 0)
        std::abort();
    if (CESelectSettings(session, settings) != lc::kNoErr)
        std::abort();
    std::int32_t entry = 0;
    HCMSCOLOR handle = 0;
    // Failure is allowed here, since an earlier block may have raised the counter to its end.
    if (CECreateEntry(session, kCmsModelCmyk, 2, &entry) == lc::kNoErr &&
        CEGetColorHandle(session, entry, kCmsModelCmyk, kCmsHandleScreen, &handle) == lc::kNoErr) {
        const std::uint16_t cmyk[4] = {65535, 0, 0, 0};
        std::uint8_t rgb[3];
        lc::IgnoreCode(CEConvert(handle, kCmsSpaceCmyk, cmyk, kCmsSpaceRgb, rgb), "any colour");
    }
    // The load made the only holder, so one call must end the settings and clear the selection
    // with them.
    if (CEDisposeSettings(session, settings) != lc::kNoErr || CESelectedSettings(session) != 0)
        std::abort();
    return 0;
}
