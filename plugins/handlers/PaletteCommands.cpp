/*
 * Turns script arguments into calls on palettes, tools and document windows, and answers state
 * queries through the reply block. Handlers check the blocks and arguments they need before they
 * act, so a refused command changes nothing. CmdShowPalette and QueryStateFlag serve several
 * command rows and tell them apart by c->row.id, through PaneOfShowCommand, PaletteState and
 * PubState. Slots given to ShortArg, StringArg and PutParm count from 0, while positions given to
 * ReportBadArg count from 1.
 */
#include "plugins/handlers/PaletteCommands.h"

#include "plugins/commands/HandlerFrame.h"

#include "palettes/PaletteManager.h"
#include "palettes/PaletteWindows.h"
#include "store/LayoutEvent.h"
#include "store/PageRecords.h"
#include "store/services/ShellServices.h"
#include "storyeditor/StoryWindow.h"
#include "tools/ToolDispatch.h"
#include "tools/ToolState.h"

namespace {

// Type numbers for IsPaletteShown and SetPaletteShown. The palette codes of PaletteCodeOfScript
// and the pane ids are separate numberings and cannot be passed in their place.
constexpr std::int16_t kToolboxPalette = 1;
constexpr std::int16_t kControlPalette = 2;

// Shows or hides palette type `number` when it is not so already.
lc::ErrCode ShowPaletteType(CMDCONTEXT* c, std::int16_t number)
{
    if (!c->params)
        return kErrNoParamBlock;
    std::int16_t show = 0;
    if (lc::ErrCode err = ShortArg(c, 0, &show); err != lc::kNoErr)
        return err;
    const bool shown = IsPaletteShown(number) != 0;
    // Both sides are reduced to a bool first, so any nonzero argument means show: 5 on a palette
    // already shown does nothing and succeeds.
    if (shown != (show != 0))
        return SetPaletteShown(number, show != 0 ? 1 : 0);
    return lc::kNoErr;
}

// The states QueryStateFlag answers about the palettes, by command id; false for an id that
// is not one of them.
bool PaletteState(std::int16_t id, bool* on)
{
    // Pane ids go to IsPaletteVisible and type numbers to IsPaletteShown. The case values are the
    // query commands' ids, not the show commands' ids that PaneOfShowCommand maps.
    switch (id) {
    case 2204: *on = IsPaletteVisible(kColorsPane); return true;
    case 2206: *on = IsPaletteShown(kControlPalette) != 0; return true;
    case 2702: *on = IsPaletteVisible(kHyperlinksPane); return true;
    case 3117: *on = IsPaletteVisible(kLayersPane); return true;
    case 3204: *on = IsPaletteVisible(kMastersPane); return true;
    case 3812: *on = IsPaletteVisible(kStylesPane); return true;
    case 3905: *on = IsPaletteShown(kToolboxPalette) != 0; return true;
    default: return false;
    }
}

// The states QueryStateFlag answers about the publication, by command id: bits of its state
// word and of the current page record's flags; false for an id that is not one of them.
bool PubState(std::int16_t id, bool* on)
{
    // The options word serves every id but 3200, which switches to the page flags. Bit 0x0008 is
    // tested for both 3705 and 3200, so word and bit must be chosen together.
    std::uint16_t word = CurrentPub().settings.options;
    std::uint16_t bit = 0;
    switch (id) {
    case 2600: bit = 0x0100; break;
    case 3110: bit = 0x0080; break;
    case 3705: bit = 0x0008; break;
    case 3801: bit = 0x1000; break;
    case 3804: bit = 0x0020; break;
    case 3805: bit = 0x0040; break;
    case 4501: bit = 0x0010; break;
    case 3200:
        word = CurrentPub().page.flags;
        bit = 0x0008;
        break;
    // FIXME(state queries): 2002 and 3301 wait for the state word and the layout word they
    // read to be named in the publication state.
    default: return false;
    }
    *on = (word & bit) != 0;
    return true;
}

}  // namespace

std::int16_t PaletteCodeOfScript(std::int16_t script)
{
    static const std::int16_t kCodes[] = {-2, -1, 2, -3, -4, -5};
    // The range test guards the index: script 4 reads kCodes[3], which is -3. No entry is 0, so 0
    // can stand for an unknown number.
    return script >= 1 && script <= 6 ? kCodes[script - 1] : 0;
}

std::int16_t PaneOfShowCommand(std::int16_t commandId)
{
    switch (commandId) {
    case 602: return kStylesPane;
    case 603: return kColorsPane;
    case 1346: return kHyperlinksPane;
    case 1490: return kLayersPane;
    case 1527: return kMastersPane;
    default: return 0;
    }
}

lc::ErrCode CmdShowPalette(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    std::int16_t show = 0;
    if (lc::ErrCode err = ShortArg(c, 0, &show); err != lc::kNoErr)
        return err;
    std::int16_t id = PaneOfShowCommand(c->row.id);
    // A command id with no fixed pane takes its argument as the pane id. The same value still
    // serves as the show flag below, so a nonzero pane id shows that pane.
    if (id == 0)
        id = show;
    PaletteManager* manager = ThePaletteManager();
    PalettePane* pane = manager ? manager->FindPalettePane(id) : nullptr;
    if (!pane || !pane->owner)
        return kErrCmdFailed;
    PaletteGroupWindow* group = pane->owner;
    // The tab is selected before the window is shown, so the group appears with the wanted pane in
    // front; a group already visible only changes its tab. Hiding works on the whole group,
    // including its other panes, even when this pane is not the front one.
    if (show != 0) {
        if (group->FrontPane() != pane)
            group->SelectPaneTab(pane);
        if (!group->IsVisible())
            return SetPaletteShown(group->Kind(), 1);
    } else if (group->IsVisible()) {
        return SetPaletteShown(group->Kind(), 0);
    }
    return lc::kNoErr;
}

lc::ErrCode CmdShowToolbox(CMDCONTEXT* c) { return ShowPaletteType(c, kToolboxPalette); }

lc::ErrCode CmdShowControlPalette(CMDCONTEXT* c) { return ShowPaletteType(c, kControlPalette); }

lc::ErrCode CmdShowPaletteByType(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    std::int16_t palette = 0;
    std::int16_t hide = 0;
    if (lc::ErrCode err = ShortArg(c, 0, &palette); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = ShortArg(c, 1, &hide); err != lc::kNoErr)
        return err;
    // The flag runs opposite to the one in CmdShowPalette: here 1 hides. It is checked before the
    // palette number, so a call with both wrong reports argument 2.
    if (hide != 0 && hide != 1)
        return ReportBadArg(2);
    const std::int16_t code = PaletteCodeOfScript(palette);
    if (code == 0)
        return ReportBadArg(1);
    if (hide == 1) {
        HidePalette(code);
    } else {
        ShowPalette(code);
        InvalPalette(code);
    }
    return lc::kNoErr;
}

lc::ErrCode QueryStateFlag(CMDCONTEXT* c)
{
    if (!c->reply)
        return kErrNoReplyBlock;
    bool on = false;
    // PubState is asked only when PaletteState does not know the id; the two sets of ids do not
    // overlap, so the order decides nothing.
    if (!PaletteState(c->row.id, &on) && !PubState(c->row.id, &on))
        return kErrCmdFailed;
    const std::int16_t value = on ? 1 : 0;
    return c->reply->PutParm(0, kXBool, &value, 0);
}

lc::ErrCode CmdSelectTool(CMDCONTEXT* c)
{
    // Tool state 1 and the story editor are refused before the arguments are looked at, so their
    // codes win over a missing parameter block.
    if (CurrentToolState() == 1)
        return kErrNotAvailable;
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    if (!c->params)
        return kErrNoParamBlock;
    std::int16_t tool = 0;
    if (lc::ErrCode err = ShortArg(c, 0, &tool); err != lc::kNoErr)
        return err;
    if (tool < 1 || tool > 14)
        return kErrOutOfRange;
    // Value initialisation zeroes the fields not set here. The range check above keeps the tool
    // within 1 to 14, so the unsigned cast cannot change it.
    LayoutEvent choice{};
    choice.kind = kLayoutEventToolbox;
    choice.part = static_cast<std::uint16_t>(tool);
    SelectToolboxTool(&choice, &CurrentToolState());
    return lc::kNoErr;
}

lc::ErrCode CmdActivateWindow(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    if (CurrentToolState() == 1)
        return kErrNotAvailable;
    const char* title = StringArg(c, 0);
    // A missing title and an empty one are the same error, found before the shell services are
    // requested.
    if (!title || title[0] == '\0')
        return ReportBadArg(1);
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;
    return shell->activateWindowByTitle(title) ? lc::kNoErr : kErrCmdFailed;
}

lc::ErrCode GetToolboxButtonCode(CMDCONTEXT* c)
{
    if (!c->reply)
        return kErrNoReplyBlock;
    const std::int16_t button = ToolboxButtonOfState(CurrentToolState());
    // A button below 1 means that the toolbox has none for this state, which is answered as an
    // error and not as a value.
    if (button < 1)
        return kErrNotAvailable;
    return c->reply->PutParm(0, kXShort, &button, 0);
}
