// The text folder's table of the services the publication store asks of it (the text table
// of store/Services.h): the program's default formatting for the built-in defaults, and the
// style name list rebound (nothing yet: the palettes that show it are not built).
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>

// Fills the default type spec (kTypeSpecSize bytes), paragraph spec and tab spec in place
// (InitDefaultTypeSpec, InitDefaultParaSpec with the program's language setting and the
// metric switch, ClearTabSpec). Null areas are left alone.
void InitDefaultSpecs(std::uint8_t* typeSpec, std::uint8_t* paraSpec, std::uint8_t* tabSpec,
                      bool metric);

// Registers the text folder's tables: this one and the story storage's. Called once at
// start-up; answers the first registration's code that failed.
[[nodiscard]] lc::ErrCode RegisterTextServices();
