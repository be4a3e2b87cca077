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
// The switches of the publication's state word (its options; the application defaults while
// no publication is open): argument 0 is the state wanted, and only a bit not in that state
// yet is flipped, the store marked changed and its follow-up run. 0x08 the rulers (shown and
// laid out), 0x10 the ruler zero point box redrawn, 0x20 and 0x80 only marked, 0x40 not even
// marked, 0x100 the page view redrawn.
lc::ErrCode CmdSetPubFlag08(CMDCONTEXT* c);
lc::ErrCode CmdSetPubFlag10(CMDCONTEXT* c);
lc::ErrCode CmdSetPubFlag20(CMDCONTEXT* c);
lc::ErrCode CmdSetPubFlag40(CMDCONTEXT* c);
lc::ErrCode CmdSetPubFlag80(CMDCONTEXT* c);
lc::ErrCode CmdSetPubFlag100(CMDCONTEXT* c);

// Whether a reload of the Additions waits for the running Addition to return.
[[nodiscard]] bool AdditionReloadPending();
// Runs the waiting reload once no Addition runs any more; called after every Addition call.
void RunPendingAdditionReload();
