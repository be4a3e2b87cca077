// Validates and compiles a track table made of the fuzzed bytes, then asks it for amounts.
// A table either is refused whole, or compiles into a table whose every amount is read inside
// it; a refused table compiles into nothing.
//
// Input: the table in its source form (the layout of the resource and the table file).
#include "compose/TrackTable.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

// The publication has fonts "A" (0) and "Batang" (7).
std::int16_t Fonts(const char* name)
{
    if (std::strcmp(name, "A") == 0)
        return 0;
    if (std::strcmp(name, "Batang") == 0)
        return 7;
    return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TrackTableSources sources;
    sources.findFontIndex = &Fonts;
    SetTrackTableSources(sources);
    const bool valid = ValidateTrackTable(data, size);
    std::vector<std::uint8_t> compiled{1, 2, 3};
    const bool ok = CompileTrackTable(data, size, "Proof", &compiled);
    Check(ok == valid);
    Check(ok || compiled.empty());
    if (ok) {
        for (const std::uint16_t style : {0, 1, 5, 0x80, 0x8000})
            for (const std::int16_t font : {-1, 0, 7, 3})
                for (const std::int8_t track : {-2, -1, 0, 1, 2, 127, 55})
                    for (const std::int16_t typeSize : {-32768, 0, 6, 9, 12, 30, 32767})
                        (void)TrackAmountIn(compiled, style, font, track, typeSize);
    }
    // Compiled tables given back as any bytes are read safely too.
    const std::vector<std::uint8_t> raw(data, data + size);
    for (const std::int8_t track : {0, 1, -2})
        (void)TrackAmountIn(raw, 0, 0, track, 12);
    SetTrackTableSources({});
    return 0;
}
