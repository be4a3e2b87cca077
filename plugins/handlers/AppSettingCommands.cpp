/*
 * Script commands that change settings of the running program: the current directory, the
 * remembered shown state of two palettes, error alerts, and the story shown in the story editor.
 * Commands with arguments first check for a parameter block, then read and test the values before
 * they change anything. The work itself is handed to the palette, plug-in and story modules or to
 * the system.
 */
#include "plugins/handlers/AppSettingCommands.h"

#include "plugins/commands/HandlerFrame.h"

#include "palettes/PaletteManager.h"
#include "platform/plugmgr/XvtMgr.h"
#include "store/PageRecords.h"
#include "storyeditor/StoryWindow.h"
#include "text/OpenStoryList.h"

#include <unistd.h>

#include <cerrno>

namespace {

// The toolbox's number among the palettes whose shown state is remembered.
constexpr std::int16_t kToolboxPalette = 3;
constexpr std::int16_t kPalette4 = 4;

// Shared by the two toolbox commands; while the story editor is active it refuses and the
// remembered state stays unchanged.
lc::ErrCode RecordToolbox(int shown)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    StorePaletteShown(shown, kToolboxPalette);
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode CmdSetCurrentDir(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    const char* folder = StringArg(c, 0);
    if (!folder)
        return kErrNoParamBlock;
    // A folder that cannot be entered leaves the current one as it was.
    if (::chdir(folder) != 0)
        return static_cast<lc::ErrCode>(errno != 0 ? errno : kErrCmdFailed);
    return lc::kNoErr;
}

lc::ErrCode CmdRecordToolboxShown(CMDCONTEXT*) { return RecordToolbox(1); }
lc::ErrCode CmdRecordToolboxHidden(CMDCONTEXT*) { return RecordToolbox(0); }

lc::ErrCode CmdSetPalette4Shown(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    std::int16_t value = 0;
    if (lc::ErrCode err = ShortArg(c, 0, &value); err != lc::kNoErr)
        return err;
    if (value != kPalette4Hidden && value != kPalette4Shown)
        return ReportBadArg(1);
    // The script's two named values are mapped to the 1 or 0 StorePaletteShown takes; any other
    // value was refused above as argument 1.
    StorePaletteShown(value == kPalette4Shown ? 1 : 0, kPalette4);
    return lc::kNoErr;
}

lc::ErrCode CmdShowErrorAlerts(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    std::int16_t show = 0;
    if (lc::ErrCode err = ShortArg(c, 0, &show); err != lc::kNoErr)
        return err;
    // Any nonzero value turns the alerts on.
    LCXvtMgr_showErrorAlert(show != 0);
    return lc::kNoErr;
}

lc::ErrCode CmdOpenStoryWindow(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    std::int32_t story = 0;
    if (lc::ErrCode err = LongArg(c, 0, &story); err != lc::kNoErr)
        return err;
    if (story == -1 || story == 0)
        return kErrBadValue;
    const HSTORE store = CurrentPub().store;
    // The store is tested first, so without an open one the editor is never called. Whatever code
    // the editor gives, the script sees kErrCmdFailed.
    if (store == 0 || ShowStoryInEditor(store, story) != lc::kNoErr)
        return kErrCmdFailed;
    return lc::kNoErr;
}
