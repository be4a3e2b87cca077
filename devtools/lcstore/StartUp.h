// What lcstore registers at start-up, as the program will: the storage callbacks aside, the
// tables of services of every folder above the store that this build has, and lcstore's own
// stand-in for the application shell, whose alerts go to the standard error stream and whose
// progress indicator a command-line tool does not show.
#pragma once

#include "platform/base/ErrCode.h"

// Registers the tables of every built folder (RegisterBuiltFolderServices) and the shell
// stand-in; the first refusal is answered. Calling it again registers them again.
[[nodiscard]] lc::ErrCode RegisterServiceProviders();
