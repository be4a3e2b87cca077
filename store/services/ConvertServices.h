// The service table of convert/: publication conversion. How a table is registered and asked for is
// the convention of store/Services.h.
#pragma once

#include "platform/store/Store.h"
#include "store/services/ServiceRegistry.h"

#include <cstdint>

struct ConvertServices {
    // Converts an older store into the current record layout: `target` was created from the
    // current description and is filled from `source`. 0, or the code of the failed step.
    std::int16_t (*convertFile)(HSTORE source, HSTORE target);
};

[[nodiscard]] lc::ErrCode RegisterServices(const ConvertServices& table);
[[nodiscard]] lc::ErrCode GetServices(const ConvertServices** table);
