// The service table of platform/fontmap: the font-mapping library (not built yet). How a table is
// registered and asked for is the convention of store/Services.h.
#pragma once

#include "store/services/ServiceRegistry.h"

#include <cstddef>
#include <cstdint>

// A font name as the mapping sees it: at most 63 bytes and a NUL, as a font record holds it.
inline constexpr std::size_t kFontMapNameSize = 64;

// One mapping pass over the names of a run of font records: open a context, add every name in
// record order, map, read each mapped name back by the index it was added at, close. Every
// operation but the close answers 0 or a failure's code. The library sits on the platform
// floor; until it exists the program registers it here at start-up.
struct FontMapServices {
    lc::ErrCode (*openContext)(std::uint32_t* context);
    // `attributes` are the four bytes of the record after its name: character set, pitch and
    // family, and the 16-bit script of a vertical variant.
    lc::ErrCode (*addFont)(std::uint32_t context, const char* name,
                           const std::uint8_t* attributes);
    lc::ErrCode (*mapFonts)(std::uint32_t context);
    // Writes the mapped name of font `index` into name[0..kFontMapNameSize).
    lc::ErrCode (*getMappedName)(std::uint32_t context, std::uint16_t index, char* name);
    void (*closeContext)(std::uint32_t context);
};

[[nodiscard]] lc::ErrCode RegisterServices(const FontMapServices& table);
[[nodiscard]] lc::ErrCode GetServices(const FontMapServices** table);
