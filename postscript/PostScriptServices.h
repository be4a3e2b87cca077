// The PostScript folder's table of the services the publication store asks of it (the
// postscript table of store/Services.h): the process-ink defaults of the built-in defaults. It
// also registers the job writers that print/ calls (print/PostScriptJob.h).
#pragma once

#include "platform/base/ErrCode.h"

// Registers the table. Called once at start-up; answers the registration's code.
[[nodiscard]] lc::ErrCode RegisterPostScriptServices();
