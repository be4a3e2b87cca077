// Integer resource types of data that a library reads from its own resource module, beside
// the customary RT_RCDATA (Resources.h) and the template types (Templates.h).
#pragma once

#include <cstdint>

namespace lc {

// A TIFF file kept whole as one data resource: the built-in textures of a filter library,
// compiled from a script's TIFF statement. The number follows the filter interface's own
// types (2000..2004), so that one module can hold both without a clash.
inline constexpr std::uint16_t kResTypeTiff = 2005;

}  // namespace lc
