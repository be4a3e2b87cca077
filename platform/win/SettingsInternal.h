// The settings file's reader and writer on their own, for the fuzz target and the tests.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace lc::win {

// The largest settings file that is read or written.
inline constexpr std::size_t kMaxSettingsFileBytes = 8u << 20;

// Reads `text` as a settings file into a tree of its own, touching neither the settings of
// the process nor any file, and writes that tree out again into *written as a save would.
// kErrSettingsDamaged (and *written empty) for text the settings file must not hold: not in
// the format, larger than kMaxSettingsFileBytes, or nested deeper than keys go.
[[nodiscard]] ErrCode RewriteSettingsText(std::string_view text, std::string* written);

}  // namespace lc::win
