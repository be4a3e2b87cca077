// The service table of text/: the text model. How a table is registered and asked for is the
// convention of store/Services.h.
#pragma once

#include "platform/store/Store.h"
#include "store/services/ServiceRegistry.h"

#include <cstddef>
#include <cstdint>

struct TextServices {
    // Fills the program's default type spec (kTypeSpecSize bytes), paragraph spec
    // (kParaSpecSize) and tab spec (kTabSpecSize) in place, each area cleared first. `metric`
    // is the program's metric-measure switch.
    void (*initDefaultSpecs)(std::uint8_t* typeSpec, std::uint8_t* paraSpec,
                             std::uint8_t* tabSpec, bool metric);
    // The style records of a publication's style list (type 20): the index of the style whose
    // name equals `name` (*index -1 when there is none), and the new-style flag (bit 0x08 of
    // the first byte) cleared on every record. kNoErr or the list's code.
    lc::ErrCode (*findStyleByName)(HSTORELIST styles, const char* name, std::int32_t* index);
    lc::ErrCode (*clearNewStyleFlags)(HSTORELIST styles);
    // Adds the name of every style flagged new to the name list `names` (type 23, 38-byte
    // entries kept sorted by name after the fixed ones) with the entry flags `flags`.
    lc::ErrCode (*addNewStylesToNameList)(HSTORELIST styles, HSTORELIST names,
                                          std::uint16_t flags);
    // The styles palette and the style menu show the style list `styles` (0: none).
    void (*rebindStyleNameList)(HSTORELIST styles);
    // A TypeSpec (`size` bytes) whose style changes from `oldSpec` to `newSpec`: the fields it
    // shares with the old style take the new style's values, the fields set by hand stay
    // (automatic leading with a size of its own stays automatic; style bits toggled against
    // the old style stay toggled).
    void (*restyleTypeRun)(std::uint8_t* spec, std::size_t size, const void* oldSpec,
                           const void* newSpec, const void* unused);
};

[[nodiscard]] lc::ErrCode RegisterServices(const TextServices& table);
[[nodiscard]] lc::ErrCode GetServices(const TextServices** table);
