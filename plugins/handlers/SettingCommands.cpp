/*
 * Switches single bits of the publication's option word, and reloads composition rules or
 * Additions on request. The flag commands are one-line calls into SetPubFlag, which flips the bit
 * and then chooses the screen work and whether the store is marked changed. A reload of the
 * Additions asked for while one is running is just noted in g_reloadPending, and
 * RunPendingAdditionReload carries it out later.
 */
#include "plugins/handlers/SettingCommands.h"

#include "plugins/commands/HandlerFrame.h"
#include "plugins/handlers/AdditionCommands.h"

#include "compose/Recompose.h"
#include "compose/RuleSets.h"
#include "platform/plugmgr/AdditionSet.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/win/Paint.h"
#include "store/PageRecords.h"
#include "tools/Invalidate.h"
#include "tools/ToolState.h"
#include "view/Rulers.h"
#include "view/WindowChildren.h"

namespace {

bool g_reloadPending = false;

void ReloadAdditionsNow()
{
    // The first event is sent before the old Additions are released, the second after the load of
    // the new ones. Event and load results are dropped, so a failure there does not stop the next
    // step.
    static_cast<void>(LCSetupAndDispatchEvent(kEventAdditionsUnloading, nullptr));
    ReleaseAdditions();
    static_cast<void>(LoadAdditions());
    static_cast<void>(LCSetupAndDispatchEvent(kEventAdditionsReloaded, nullptr));
}

enum class FlagFollowUp : std::uint8_t { Rulers, ZeroBox, Mark, None, PageView };

// Flips `bit` of the state word when argument 0 asks for the other state, then the follow-up.
lc::ErrCode SetPubFlag(CMDCONTEXT* c, std::uint16_t bit, FlagFollowUp followUp)
{
    if (!c->params)
        return kErrNoParamBlock;
    std::int16_t wanted = 0;
    if (lc::ErrCode err = c->params->GetParm(0, kXShort, &wanted, sizeof wanted); err != lc::kNoErr)
        return err;
    // The state before the flip, so !set is the new state further down. Any non-zero argument
    // means on: with the bit set, 5 changes nothing and 0 clears it.
    const bool set = (CurrentPub().settings.options & bit) != 0;
    if (set == (wanted != 0))
        return lc::kNoErr;
    {
        CurrentPubChange change;
        change->settings.options = static_cast<std::uint16_t>(change->settings.options ^ bit);
    }
    // The bit stays flipped here, but there is no open publication to redraw or mark.
    if (CurrentToolState() <= 1 || CurrentPub().store == 0)
        return lc::kNoErr;
    switch (followUp) {
    case FlagFollowUp::Rulers:
        ShowRulers(!set);
        if (!set) {
            static_cast<void>(LayoutRulers());
            InvalRulers();
        }
        break;
    case FlagFollowUp::ZeroBox:
        // The box is redrawn just when the rulers' bit is on and its window exists.
        if (CurrentPub().settings.options & 0x0008)
            if (const HWND zeroBox = CurrentPub().windowParts.zeroBox; zeroBox != 0)
                InvalidateRect(zeroBox, nullptr, TRUE);
        break;
    case FlagFollowUp::PageView:
        InvalPubView();
        break;
    case FlagFollowUp::None:
        return lc::kNoErr;
    case FlagFollowUp::Mark:
        break;
    }
    return FSMarkModified(CurrentPub().store);
}

}  // namespace

lc::ErrCode CmdSetPubFlag08(CMDCONTEXT* c) { return SetPubFlag(c, 0x0008, FlagFollowUp::Rulers); }
lc::ErrCode CmdSetPubFlag10(CMDCONTEXT* c) { return SetPubFlag(c, 0x0010, FlagFollowUp::ZeroBox); }
lc::ErrCode CmdSetPubFlag20(CMDCONTEXT* c) { return SetPubFlag(c, 0x0020, FlagFollowUp::Mark); }
lc::ErrCode CmdSetPubFlag40(CMDCONTEXT* c) { return SetPubFlag(c, 0x0040, FlagFollowUp::None); }
lc::ErrCode CmdSetPubFlag80(CMDCONTEXT* c) { return SetPubFlag(c, 0x0080, FlagFollowUp::Mark); }
lc::ErrCode CmdSetPubFlag100(CMDCONTEXT* c) { return SetPubFlag(c, 0x0100, FlagFollowUp::PageView); }

bool AdditionReloadPending() { return g_reloadPending; }

void RunPendingAdditionReload()
{
    if (!g_reloadPending || LCRunningAddition() != 0)
        return;
    // Cleared before the reload, so that an Addition call made during it finds nothing pending and
    // does not start a second one.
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
    // The three bits may be mixed freely, giving 1 to 7. For 6 the rules are loaded, no story is
    // marked and the Additions are reloaded.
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
