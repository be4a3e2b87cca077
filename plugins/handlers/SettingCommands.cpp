#include "plugins/handlers/SettingCommands.h"

#include "plugins/commands/HandlerFrame.h"
#include "plugins/handlers/AdditionCommands.h"

#include "compose/Recompose.h"
#include "compose/RuleSets.h"
#include "platform/plugmgr/AdditionSet.h"
#include "platform/plugmgr/EventDispatch.h"
#include "tools/ToolState.h"

namespace {

bool g_reloadPending = false;

void ReloadAdditionsNow()
{
    static_cast<void>(LCSetupAndDispatchEvent(kEventAdditionsUnloading, nullptr));
    ReleaseAdditions();
    static_cast<void>(LoadAdditions());
    static_cast<void>(LCSetupAndDispatchEvent(kEventAdditionsReloaded, nullptr));
}

}  // namespace

bool AdditionReloadPending() { return g_reloadPending; }

void RunPendingAdditionReload()
{
    if (!g_reloadPending || LCRunningAddition() != 0)
        return;
    g_reloadPending = false;
    ReloadAdditionsNow();
}

lc::ErrCode CmdReloadServices(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    std::int32_t flags = 0;
    if (lc::ErrCode err = c->params->GetParm(0, kXLong, &flags, sizeof flags); err != lc::kNoErr)
        return err;
    if (flags < 1 || flags > 7)
        return kErrBadValue;
    if (flags & 0x3) {
        if (lc::ErrCode err = LoadRuleSets(); err != lc::kNoErr)
            return err;
        if ((flags & 0x1) && CurrentToolState() > 1)
            if (lc::ErrCode err = MarkStoriesForRecompose(CurrentToolState()); err != lc::kNoErr)
                return err;
    }
    if (flags & 0x4) {
        if (LCRunningAddition() != 0)
            g_reloadPending = true;
        else
            ReloadAdditionsNow();
    }
    return lc::kNoErr;
}
