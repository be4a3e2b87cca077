// Feeds arbitrary bytes to the three template parsers; whatever one accepts must come back
// unchanged from its writer.
#include "platform/resources/Templates.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// T needs ==, because the round trip compares decoded values, not the input bytes with the rebuilt
// ones.
template <typename T, typename Parse, typename Build>
void Check(const std::uint8_t* data, std::size_t size, Parse parse, Build build)
{
    T parsed;
    // Refusal is a normal answer to arbitrary bytes, so such input ends here without a failure.
    if (parse(data, size, &parsed) != lc::kNoErr)
        return;
    std::vector<std::uint8_t> bytes;
    T again;
    // The order matters: each step uses the result of the one before, and a failure at any of them
    // aborts, which the fuzzer reports as a crash.
    if (build(parsed, &bytes) != lc::kNoErr || parse(bytes.data(), bytes.size(), &again) != lc::kNoErr ||
        !(again == parsed))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Check<lc::MenuTemplate>(data, size, lc::ParseMenuTemplate, lc::BuildMenuTemplate);
    Check<lc::AcceleratorTemplate>(data, size, lc::ParseAcceleratorTemplate,
                                   lc::BuildAcceleratorTemplate);
    Check<lc::DialogTemplate>(data, size, lc::ParseDialogTemplate, lc::BuildDialogTemplate);
    return 0;
}
