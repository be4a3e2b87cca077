#include "devtools/lcstore/StartUp.h"

#include "color/ColorServices.h"
#include "dialogs/DialogsServices.h"
#include "exchange/ExchangeServices.h"
#include "palettes/DocumentSwitch.h"
#include "postscript/PostScriptServices.h"
#include "print/PrintServices.h"
#include "store/Services.h"
#include "text/TextServices.h"

#include <cstdint>
#include <cstdio>

namespace {

void ShowAlert(std::int16_t message)
{
    std::fprintf(stderr, "lcstore: alert %d\n", message);
}

void ShowAlertWithReason(std::int16_t message, std::int16_t reason)
{
    std::fprintf(stderr, "lcstore: alert %d (%d)\n", message, reason);
}

// A command-line tool shows no progress indicator, and nothing in it is ever cancelled.
lc::ErrCode BeginProgress(std::int16_t, std::int16_t, std::int32_t)
{
    return lc::kNoErr;
}
bool StepProgress(std::int32_t)
{
    return true;
}
bool SetProgressLine(std::uint16_t, const char*, const char*)
{
    return true;
}
bool EndProgress()
{
    return true;
}
void SetProgressChunk(std::int32_t) {}
bool PollProgressCancel()
{
    return true;
}

// Nor any dialog: every dialog is cancelled.
void RunDialog(std::int16_t, std::int16_t* answer)
{
    *answer = 2;
}

}  // namespace

lc::ErrCode RegisterServiceProviders()
{
    using Registration = lc::ErrCode (*)();
    const Registration folders[] = {&RegisterTextServices, &RegisterColorServices,
                                    &RegisterDialogsServices, &RegisterPostScriptServices,
                                    &RegisterExchangeServices, &RegisterPrintServices};
    for (const Registration registration : folders)
        if (lc::ErrCode err = registration(); err != lc::kNoErr)
            return err;
    ShellServices shell{};
    shell.errorAlert = &ShowAlert;
    shell.errorAlertWithReason = &ShowAlertWithReason;
    shell.beginProgress = &BeginProgress;
    shell.stepProgress = &StepProgress;
    shell.setProgressLine1 = &SetProgressLine;
    shell.setProgressLine2 = &SetProgressLine;
    shell.endProgress = &EndProgress;
    shell.setProgressChunk = &SetProgressChunk;
    shell.pollProgressCancel = &PollProgressCancel;
    shell.isProgressShown = [] { return false; };
    shell.runDialog = &RunDialog;
    shell.runGoToPageDialog = [](GoToPageDialogRecord*) { return false; };   // cancelled
    shell.setWaitCursor = [](std::int16_t) {};
    // One publication at a time, in no window.
    shell.countOpenPubs = [] { return std::int16_t{0}; };
    shell.findPubWindowByFile = [](const _FILESPEC*, std::uint32_t*) { return false; };
    shell.pubStateBlock = [](std::uint32_t) -> std::uint8_t* { return nullptr; };
    // No Window menu: no command id is handed out, so none comes back.
    shell.allocWindowMenuId = [] { return std::uint16_t{0}; };
    shell.freeWindowMenuId = [](std::uint16_t) {};
    shell.windowMenuRecordHolds = [](std::uint16_t) { return false; };
    shell.notifyWindowMenuItem = [](std::uint16_t) {};
    // No print and tiling settings: a publication's link list is built from 1 and 1.
    shell.getPrintTilingWords = [](std::uint16_t*, std::uint16_t*) { return false; };
    // No question is asked and no dialog shown (both cancelled), and there is no window.
    shell.queryAlert = [](std::int16_t, const char*) { return std::int16_t{2}; };
    shell.runSaveAsDialog = [](SaveAsDialogRecord*) { return false; };
    shell.noteOpenedFile = [](const _FILESPEC*) {};
    shell.closePubWindow = [] {};
    shell.activatePreviousWindow = [] {};
    shell.refreshPubWindowTitle = [] {};
    shell.bringMainWindowToTop = [] {};
    shell.activatePubWindow = [](HSTORE) { return false; };
    // New and open: the setup and open dialogs are cancelled, a question is answered No, and
    // a publication gets no window.
    shell.runDocSetupDialog = [](DOCSETUP*) { return false; };
    shell.runOpenDialog = [](OpenDialogRecord*) { return false; };
    shell.askYesNo = [](const char*) { return false; };
    shell.openPubWindow = [] { return lc::kNoErr; };
    if (lc::ErrCode err = RegisterServices(shell); err != lc::kNoErr)
        return err;
    // No palette is shown by a command-line tool; the publication's state still moves between
    // publications as the palettes folder moves it.
    PaletteServices palettes{};
    palettes.layerRowChanged = [](std::int32_t) {};
    palettes.layerRowInserted = [](std::int32_t) {};
    palettes.refreshControlPalette = [] {};
    palettes.redrawColorsPalette = [] {};
    palettes.hidePalettes = [] {};
    palettes.showPalettes = [] {};
    palettes.syncMasterPaletteToPage = [] {};
    palettes.updateMasterPartner = [](std::int16_t) {};
    palettes.switchDocumentState = &SwitchDocumentState;
    // Nor a style list: no style is selected in it, and selecting or marking one shows nothing.
    palettes.selectedStyleKey = [] { return std::int32_t{-6}; };
    palettes.selectNameInList = [](std::int32_t) { return lc::kNoErr; };
    palettes.selectNoneInNameList = [] { return lc::kNoErr; };
    palettes.setNameListFlags = [](std::int32_t, std::uint16_t, bool) { return lc::kNoErr; };
    palettes.refreshSpecPalette = [] {};
    palettes.refreshPalettesAfterOpen = [] {};
    palettes.setControlPaletteUnits = [](std::uint16_t, std::uint16_t) {};
    return RegisterServices(palettes);
}
