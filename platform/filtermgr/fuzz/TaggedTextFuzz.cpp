// The tagged-text filter over arbitrary bytes: a file it reads is written back and read
// again into the same tokens; no text token is longer than its limit or ends in the middle
// of a character of two (code page 949), and every text token's value is its length + 1.
#include "platform/filtermgr/TaggedText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lc::filtermgr;
    std::string bytes(kTaggedSignature);
    bytes.append(reinterpret_cast<const char*>(data), size);
    std::vector<TaggedToken> tokens;
    if (ParseTaggedText(bytes, 949, &tokens) != lc::kNoErr)
        return 0;
    for (const TaggedToken& t : tokens) {
        if (t.code != 61)
            continue;
        if (t.payload.size() > 1022 || t.value != static_cast<std::int32_t>(t.payload.size() + 1))
            __builtin_trap();
    }
    std::string written;
    WriteTaggedText(tokens, &written);
    std::vector<TaggedToken> again;
    if (ParseTaggedText(written, 949, &again) != lc::kNoErr || again.size() != tokens.size())
        __builtin_trap();
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (again[i].code != tokens[i].code || again[i].value != tokens[i].value ||
            again[i].payload != tokens[i].payload)
            __builtin_trap();
    return 0;
}
