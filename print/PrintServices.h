// The print folder's table of the services the publication store asks of it (the print table
// of store/Services.h): the installed printers and their display texts.
#pragma once

#include "platform/base/ErrCode.h"

// Registers the table. Called once at start-up; answers the registration's code.
[[nodiscard]] lc::ErrCode RegisterPrintServices();
