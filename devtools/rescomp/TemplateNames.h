// The names a resource script may use for window, control and dialog styles and for
// virtual keys, with their customary values.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace lc {

// The value of a style name (WS_*, BS_*, ES_*, LBS_*, CBS_*, SS_*, SBS_*, DS_*), if known.
[[nodiscard]] std::optional<std::uint32_t> FindStyleName(std::string_view name);

// The code of a virtual-key name (VK_*), if known.
[[nodiscard]] std::optional<std::uint16_t> FindVirtualKeyName(std::string_view name);

}  // namespace lc
