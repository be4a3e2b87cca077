// The default neutral densities of the four process inks, which output, trapping and the
// built-in defaults start from.
//
//   std::uint16_t c = 0, m = 0, y = 0, k = 0;
//   if (GetProcessInkDefaults(&c, &m, &y, &k) != lc::kNoErr) { ... keep your own values ... }
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>

// The table resource of the defaults: four 16-bit densities in thousandths, in the order
// cyan, magenta, yellow, black.
inline constexpr std::uint16_t kProcessInkTableType = 301;
inline constexpr std::uint16_t kProcessInkTableId = 122;

// Reads the four densities from table 301/122 of the resource library (or the program).
// kNoErr with the four outputs set; on failure the outputs are unchanged and the answer is
// the load's code (kErrRefused when no module has the table), kErrRefused for a table of
// fewer than four words or a null output.
[[nodiscard]] lc::ErrCode GetProcessInkDefaults(std::uint16_t* cyan, std::uint16_t* magenta,
                                                std::uint16_t* yellow, std::uint16_t* black);
