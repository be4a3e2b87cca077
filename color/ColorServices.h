// The colour folder's table of the services the publication store asks of it (the colour
// table of store/Services.h): custom layer colours reduced to bytes by the byte-order
// translation, the colours a deleted placed graphic releases, and what the application
// defaults ask of the colour engine and the colour lists. The engine is not opened here yet:
// it counts as usable and changes nothing, and the colour settings are the block last
// installed, kept as it stands (empty at first).
#pragma once

#include "platform/base/ErrCode.h"

// Registers the table. Called once at start-up; answers the registration's code.
[[nodiscard]] lc::ErrCode RegisterColorServices();
