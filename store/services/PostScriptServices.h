// The service table of postscript/: PostScript generation. How a table is registered and asked for
// is the convention of store/Services.h.
#pragma once

#include "store/services/ServiceRegistry.h"

#include <cstdint>

struct PostScriptServices {
    // The four process-ink defaults (cyan, magenta, yellow, black); kNoErr, or a code with
    // the outputs unchanged.
    lc::ErrCode (*getProcessInkDefaults)(std::uint16_t* cyan, std::uint16_t* magenta,
                                         std::uint16_t* yellow, std::uint16_t* black);
};

[[nodiscard]] lc::ErrCode RegisterServices(const PostScriptServices& table);
[[nodiscard]] lc::ErrCode GetServices(const PostScriptServices** table);
