// Publication, view and program setting commands of scripts and plug-ins.
//
//   reloadservices 4      -- the Additions unloaded and loaded again (after the Addition that
//                            asked for it has returned)
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstdint>

// The events around a reload of the Additions.
inline constexpr std::int32_t kEventAdditionsReloaded = 134;
inline constexpr std::int32_t kEventAdditionsUnloading = 135;

// flags 1: the composition rules loaded again and every story marked for recomposition;
// 2 (without 1): the rules alone; 4: the Additions reloaded. Sent while an Addition runs, the
// Additions' reload waits until the outermost Addition call has returned (its code would be
// unloaded under it).
lc::ErrCode CmdReloadServices(CMDCONTEXT* c);
// Whether a reload of the Additions waits for the running Addition to return.
[[nodiscard]] bool AdditionReloadPending();
// Runs the waiting reload once no Addition runs any more; called after every Addition call.
void RunPendingAdditionReload();
