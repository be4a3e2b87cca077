// The colour folder's table of the services the publication store asks of it (the colour
// table of store/Services.h): custom layer colours reduced to bytes by the byte-order
// translation, the colours a deleted placed graphic releases, and what the application
// defaults ask of the colour engine and the colour lists. The engine calls go through the
// program's engine session (color/ColorEngine.h): colour settings are the engine's, flattened
// into the publication or the defaults file, and a colour-management handle of a colour record
// is its engine entry id.
#pragma once

#include "platform/base/ErrCode.h"

// Registers the table. Called once at start-up; answers the registration's code.
[[nodiscard]] lc::ErrCode RegisterColorServices();
