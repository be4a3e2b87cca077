// The modules the toolbox loads its own resources from (strings by group and id): the
// resource library first, then the program's own module.
//
// The shell sets them once both are loaded; until then both are 0 and a lookup finds
// nothing. The pair is process-wide.
#pragma once

#include "platform/base/PlatformTypes.h"

namespace lc::toolbox {

// Either handle may be 0 for "none".
void SetResourceModules(HMODULE library, HMODULE program);
void GetResourceModules(HMODULE* library, HMODULE* program);

}  // namespace lc::toolbox
