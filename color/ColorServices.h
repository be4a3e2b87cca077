// The colour folder's table of the services the publication store asks of it (the colour
// table of store/Services.h): custom layer colours reduced to bytes by the byte-order
// translation, and the colours a deleted placed graphic releases.
#pragma once

#include "platform/base/ErrCode.h"

// Registers the table. Called once at start-up; answers the registration's code.
[[nodiscard]] lc::ErrCode RegisterColorServices();
