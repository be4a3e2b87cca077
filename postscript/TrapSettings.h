// The trapping part of the publication's ink setup as one record, for the trapping dialog and
// the script commands: read from the publication's settings and written back into them.
//
//   InkSetupSettings s;
//   GetInkSetupSettings(&s);
//   s.trappingOn = 1;
//   err = SetInkSetupSettings(s);
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>

struct InkSetupSettings {
    std::int32_t trappingOn = 0;
    std::int32_t defaultWidth = 0;
    std::int32_t blackWidth = 0;
    std::int16_t stepLimit = 0;
    std::int16_t centreline = 0;
    std::int16_t textSize = 0;
    std::int32_t flag1 = 0;
    std::int16_t blackLimit = 0;
    std::int32_t blackTextOverprints = 0;
    std::int16_t secondTextSize = 0;
    std::int32_t blackStrokesOverprint = 0;
    std::int32_t blackFillsOverprint = 0;
    std::int16_t densities[4] = {};   // Cyan, Magenta, Yellow, Black, thousandths
};

void GetInkSetupSettings(InkSetupSettings* out);
// Flags count as set when not 0. 0.
[[nodiscard]] lc::ErrCode SetInkSetupSettings(const InkSetupSettings& in);
