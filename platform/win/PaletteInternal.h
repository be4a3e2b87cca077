// What the rest of the drawing side asks of the palette table. Internal to platform/win.
#pragma once

#include "platform/base/PlatformTypes.h"

namespace lc::win {

// Deletes `handle` when it names a live palette and answers true; false (nothing changed)
// when it names no palette. Used by DeleteObject.
bool DeletePaletteObject(std::uint32_t handle);

}  // namespace lc::win
