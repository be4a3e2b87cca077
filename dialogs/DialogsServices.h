// The dialogs folder's table of the services the publication store asks of it (the dialogs
// table of store/Services.h): the print and page settings of a state record read from the
// other byte order, the target device of the built-in defaults, the pop-up lists of dialogs,
// and where the application defaults file lives (DefaultsFile.h).
#pragma once

#include "platform/base/ErrCode.h"

// Registers the table. Called once at start-up; answers the registration's code.
[[nodiscard]] lc::ErrCode RegisterDialogsServices();
