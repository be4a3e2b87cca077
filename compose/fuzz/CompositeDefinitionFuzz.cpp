// Parses composite-font definition text made of the fuzzed bytes. The parser reads only the
// bytes it is given (the input sits in a block of exactly its size), and every definition it
// keeps has a terminated name and between one and the most components, each with a
// terminated face name.
//
// Input: the text of a definition file.
#include "compose/CompositeFonts.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::unique_ptr<char[]> text(new char[size == 0 ? 1 : size]);
    if (size != 0)
        std::memcpy(text.get(), data, size);
    std::vector<CompositeDefinition> definitions;
    const std::int32_t added = ParseCompositeDefinitions(text.get(), size, &definitions);
    Check(added >= 0 && static_cast<std::size_t>(added) == definitions.size());
    for (const CompositeDefinition& d : definitions) {
        Check(std::memchr(d.name, 0, sizeof d.name) != nullptr);
        Check(d.componentCount >= 1 && d.componentCount <= kMaxCompositeComponents);
        for (int i = 0; i < d.componentCount; ++i)
            Check(std::memchr(d.components[i].faceName, 0, sizeof d.components[i].faceName) !=
                  nullptr);
    }
    // A second pass over the same text adds nothing: every name is defined already.
    Check(ParseCompositeDefinitions(text.get(), size, &definitions) == 0);
    return 0;
}
