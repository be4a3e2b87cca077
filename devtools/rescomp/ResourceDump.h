// The listing resdump prints of a compiled resource file.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace lc {

// Lists the strings and data resources of the compiled file `bytes` into *out, in script
// syntax: at most `limit` of each kind (0 lists all), then how many were left out. Strings
// are shown in UTF-8 as stored; data as its size and first 16 bytes. A file the reader
// refuses gives its code and *out says why.
[[nodiscard]] ErrCode DumpResImage(std::span<const std::uint8_t> bytes, std::size_t limit,
                                   std::string* out);

}  // namespace lc
