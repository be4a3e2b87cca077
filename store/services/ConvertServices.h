// The service table of convert/: publication conversion. How a table is registered and asked for is
// the convention of store/Services.h.
#pragma once

#include "platform/memory/FileSpec.h"
#include "platform/store/Store.h"
#include "store/services/ServiceRegistry.h"

#include <cstdint>

// The request bits of the save-as dialog record's option word that choose an older form of the file: 6.0 with the
// variant flag (the third entry, or a spec of type "LC6"), plain 6.0 (the fifth entry), the
// plain current layout (the fourth entry).
inline constexpr std::uint16_t kSaveAsRequestVariant60 = 0x0010;
inline constexpr std::uint16_t kSaveAsRequestPlain60 = 0x0020;
inline constexpr std::uint16_t kSaveAsRequestPlainCurrent = 0x0040;
inline constexpr std::uint16_t kSaveAsRequestBits = 0x0070;

struct ConvertServices {
    // Converts an older store into the current record layout: `target` was created from the
    // current description and is filled from `source`. 0, or the code of the failed step.
    std::int16_t (*convertFile)(HSTORE source, HSTORE target);
    // Writes the current publication into `file` in the older form the save-as request bits
    // choose (0x10 6.0 with the variant flag, 0x20 plain 6.0, 0x40 the plain current
    // layout); the publication keeps its file, name and state. 0 when the file was written,
    // else the code of the failure, already shown (nothing written then).
    std::int16_t (*saveAsOlderForm)(std::uint16_t requestBits, _FILESPEC* file);
};

[[nodiscard]] lc::ErrCode RegisterServices(const ConvertServices& table);
[[nodiscard]] lc::ErrCode GetServices(const ConvertServices** table);
