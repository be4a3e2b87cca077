// Used only inside platform/gengine and by its tests: the engine's own constructors behind
// the library's entries, and the fault injector of its allocations.
#pragma once

#include "GEngine.h"

#include "platform/base/FaultInjector.h"

namespace lc::gengine {

// A new session, or null with kErrNoMemory in *error (error may be null).
[[nodiscard]] GSession* NewSession(ErrCode* error);

// A new drawing context in *context; kErrRefused for a null context, kErrNoMemory.
[[nodiscard]] ErrCode NewDrawContext(GDrawContext** context);

// Every allocation of the engine (sessions, paths, iterators, a path's growth, drawing
// contexts, ports, saved port states) asks it.
[[nodiscard]] FaultInjector& AllocationFaults();

}  // namespace lc::gengine
