#include "app/ProgramHooks.h"
#include "app/HyperlinkWiring.h"
#include "app/ToolWiring.h"

#include "app/AboutBox.h"
#include "plugins/interfaces/ProgramInterfaces.h"
#include "app/Application.h"
#include "text/BookDialog.h"
#include "app/ContextMenus.h"
#include "view/PageDialogs.h"
#include "app/CommandLineFiles.h"
#include "app/CommandHooks.h"
#include "app/CommandState.h"
#include "app/DocWindows.h"
#include "app/Help.h"
#include "text/IndexGenDialogs.h"
#include "text/IndexDialogs.h"
#include "app/framework/DialogRunner.h"
#include "app/framework/DialogItems.h"
#include "app/FontMenu.h"
#include "app/framework/MeasureField.h"
#include "exchange/links/manager/LinkInfo.h"
#include "exchange/links/manager/LinksDialog.h"
#include "app/MainWindow.h"
#include "app/MenuDispatch.h"
#include "app/PaletteHooks.h"
#include "app/OleHooks.h"
#include "app/PlaceHooks.h"
#include "app/PrintCommand.h"
#include "app/framework/Progress.h"
#include "color/ColorEngine.h"
#include "compose/FontList.h"
#include "exchange/clipboard/ClipText.h"
#include "exchange/clipboard/CopiedPicture.h"
#include "exchange/clipboard/PasteSpecial.h"
#include "app/RepeatPaste.h"
#include "app/framework/Alerts.h"
#include "app/KeyRouting.h"
#include "app/LayerDialogs.h"
#include "app/TypeDialogs.h"
#include "app/TypeValueDialogs.h"
#include "text/StyleDialogs.h"
#include "app/ResourceLibrary.h"
#include "app/ScriptFile.h"
#include "platform/base/DurableWrite.h"
#include "app/SingleInstance.h"
#include "app/StartupChecks.h"
#include "app/StartupHooks.h"
#include "app/StartupResources.h"
#include "app/StyleMenu.h"
#include "dialogs/AddWordDialog.h"
#include "dialogs/ColorDialogs.h"
#include "dialogs/ColorMergeDialog.h"
#include "dialogs/EditColorDialog.h"
#include "dialogs/DocSetupDialog.h"
#include "dialogs/FileDialogBase.h"
#include "dialogs/FileDialogFamily.h"
#include "dialogs/FrameOptions.h"
#include "dialogs/InkDialogs.h"
#include "dialogs/OldFileDialogs.h"
#include "dialogs/Preferences.h"
#include "dialogs/SmallSettings.h"
#include "dialogs/SettingsStorage.h"
#include "platform/win/Clock.h"
#include "store/AutoPageTurner.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Messages.h"
#include "platform/win/Presenter.h"
#include "platform/win/Window.h"
#include "print/AppSettings.h"
#include "store/AppDefaults.h"
#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "tools/ToolState.h"
#include "view/PubWindow.h"
#include "edit/Select.h"
#include "edit/TextClick.h"
#include "edit/TextTyping.h"
#include "edit/clipboard/CopyPaste.h"
#include "edit/clipboard/SystemClipboard.h"
#include "tools/Undo.h"


#include <utility>

namespace {

// Every write of the defaults file appends the application's settings block.
lc::ErrCode AppSettingsTrailer(std::vector<std::uint8_t>* out)
{
    const Application* app = TheApplication();
    if (app && app->SettingsRecord())
        AppendAppSettingsImage(reinterpret_cast<const APPSETTINGS*>(app->SettingsRecord()), out);
    return lc::kNoErr;
}

}  // namespace

void InstallProgramHooks(std::vector<std::string> arguments)
{
    SetStartupArguments(std::move(arguments));
    // Element > Link info and Link options on the selected object's link.
    AppCommandHooks().linkInfoCommand = &LinkInfoCommand;
    AppCommandHooks().linkOptionsCommand = [](std::int16_t* toolState) {
        LinkOptionsCommand(toolState ? *toolState : kToolStateNoPub);
    };

    StartupConfig& config = AppStartupConfig();
    SetAppSettingsReader(&ReadAppSettings);
    SetDefaultsTrailerSource(&AppSettingsTrailer);
    config.shell.allocWindowMenuId = &ShellAllocWindowMenuId;
    config.shell.freeWindowMenuId = &ShellFreeWindowMenuId;
    config.shell.addWindowMenuItem = [](HWND window, const char* storyName) {
        lc::IgnoreCode(TheDocWindowManager().AddWindowMenuItem(window,
                                                               CurrentPub().windowParts.window,
                                                               storyName ? storyName : ""),
                       "the window keeps the story's title, without an item");
    };
    config.shell.removeWindowMenuItem = [](HWND window) {
        lc::IgnoreCode(TheDocWindowManager().RemoveWindowMenuItem(window),
                       "a window without an item has nothing to remove");
    };

    // Alerts and questions, and the progress indicator of long operations.
    // The hooks of the dialog table's file entries, which dialogs/ runs as old-style file
    // dialogs.
    InstallOldFileDialogHooks();
    ShellServices& shell = config.shell;
    config.checkShellEntries = true;
    shell.errorAlert = [](std::int16_t message) { ErrorAlert(0, message, 0); };
    shell.errorAlertWithReason = [](std::int16_t message, std::int16_t reason) {
        ErrorAlert(0, message, reason);
    };
    shell.errorAlertText = [](std::int16_t message, const char* text) {
        ErrorAlert(0, message, 0, {text ? text : ""});
    };
    shell.errorAlertReasonTexts = [](std::int16_t message, std::int16_t reason, const char* text1,
                                     const char* text2) {
        ErrorAlert(0, message, reason, {text1 ? text1 : "", text2 ? text2 : ""});
    };
    shell.queryAlert = [](std::int16_t question, const char* text) {
        const int answer = text ? QueryAlert(0, question, {text}) : QueryAlert(0, question);
        return static_cast<std::int16_t>(answer == 0 ? IDCANCEL : answer);
    };
    shell.beginProgress = [](std::int16_t noCancel, std::int16_t delaySeconds, std::int32_t total) {
        return BeginProgress(noCancel, delaySeconds, static_cast<std::uint32_t>(total < 0 ? 0 : total));
    };
    shell.stepProgress = [](std::int32_t done) {
        return StepProgress(static_cast<std::uint32_t>(done < 0 ? 0 : done)) != 0;
    };
    shell.setProgressLine1 = [](std::uint16_t id, const char* text1, const char* text2) {
        return SetProgressLine1(id, text1, text2) != 0;
    };
    shell.setProgressLine2 = [](std::uint16_t id, const char* text1, const char* text2) {
        return SetProgressLine2(id, text1, text2) != 0;
    };
    shell.endProgress = [] { return EndProgress() != 0; };
    shell.setProgressChunk = [](std::int32_t units) {
        SetProgressChunk(static_cast<std::uint32_t>(units < 0 ? 0 : units));
    };
    shell.pollProgressCancel = [] { return PollProgressCancel() != 0; };
    shell.isProgressShown = &IsProgressShown;
    // File > Open and Save as: the explorer file dialogs, which title by the window's title.
    SetCurrentPubTitleSource(&PubWindowTitle);
    shell.runOpenDialog = [](OpenDialogRecord* record) { return RunOpenPubFileDialog(record) != 0; };
    shell.runSaveAsDialog = [](SaveAsDialogRecord* record) { return RunSaveAsFileDialog(record) != 0; };
    // The about box, and the layer dialogs.
    SetWinDialogProc(10, DlgAboutLC);
    TheAboutBoxHooks().versionText = [] {
        char text[kAboutVersionTextSize] = {};
        std::size_t length = sizeof text;
        return BuildProductInfoText(text, &length) == lc::kNoErr ? std::string(text, length)
                                                                 : std::string();
    };
    InstallLayerDialogs();
    shell.runLayerDialog = &RunLayerDialog;
    // The Type menu's commands.
    InstallTypeCommandEntries(shell);
    InstallStyleDialogs(shell);
    InstallStyleMenuEntries(shell);
    InstallBookDialogs(shell);
    // The right-click menus of the layout view, the rulers and the page icon bar.
    RegisterContextMenus(shell);
    InstallIndexGenDialogs(shell);
    InstallIndexDialogs(shell);
    InstallPageDialogs(shell);
    InstallDocSetupDialogs(shell);
    InstallAddWordDialog();
    InstallColorMergeDialog();
    InstallColorDialogs();
    // Colour pickers are looked for in the folder the settings name, else in the program
    // folder's "pickers".
    SetColorPickerFolder([]() -> std::string {
        char named[260] = {};
        if (GetPickerFolder(named, sizeof named) == lc::kNoErr && named[0] != '\0')
            return named;
        const std::string language = GetLanguageDir();
        return language.empty() ? std::string()
                                : lc::FolderOfPath(lc::FolderOfPath(language)) + "/pickers";
    });
    InstallInkDialogs();
    // Dialog texts for the folders below: the dialog framework's forms.
    shell.formatTenths = &FormatTenths;
    shell.formatMeasureText = [](std::int32_t twips, char* text, std::size_t size) {
        if (text && size > 0)
            FormatRulerLength(twips, false, text, size);
    };
    shell.setDlgText = &SetDlgText;
    shell.dlgListInsert = &DlgListInsert;
    shell.dlgListDelete = &DlgListDelete;
    shell.dlgListReset = &DlgListReset;
    shell.dlgListGetSel = &DlgListGetSel;
    shell.dlgListSetSel = &DlgListSetSel;
    shell.setDlgItemRedraw = &SetDlgItemRedraw;

    // Selecting, deleting and typing text in the layout view.
    InstallTextSelectHooks();

    // The shell's own dialog procedures.
    InstallRepeatPasteDialogs();
    InstallTypeValueDialogs();
    // The preferences, the frame options and the small settings dialogs.
    InstallPreferencesDialogs();
    InstallFrameOptionsDialogs();
    InstallSmallSettingsDialogs();

    InstallToolWiring();
    InstallHyperlinkWiring();
    // File > Print: the stored settings through the File printer until the Print dialog is built.
    InstallPrintCommand();
    // The file commands of scripts end the program and rebuild the palette as the shell does.
    InstallScriptHooks();
    // File > Place, the loaded place cursor and the filter manager.
    InstallPlaceCommand();
    // File > Links.
    InstallLinksDialog();
    // Edit > Insert Object and the verbs of the selected object.
    InstallOleCommands();

    // A page show times its turns on the clock the main window's timers run on.
    SetAutoPageTurnClock(&GetTickCount);
    // Second starts are served whenever the loop would wait for input; when nothing more
    // comes (no display, no driver), the main window is closed as the user would close it.
    lc::win::SetIdleDriver([] {
        ProgramIdleTurn();
        return CloseMainWindowWhenIdle();
    });
}

void InstallTextSelectHooks()
{
    // A copy of text blocks also offers their plain text.
    SetClipboardTextRenderer(&SlotPlainText);
    // A copy of a placed picture also offers it as a picture.
    SetClipboardPictureRenderer({&SlotPictureFormats, &RenderSlotPicture});
    // The context menu's right-click in text puts the insertion point there.
    TheContextMenuHooks().placeTextAtClick = [](const LayoutEvent* event, std::int16_t* toolState) {
        PlaceCaretAtClick(event, toolState, 1);
    };
}

bool CloseMainWindowWhenIdle()
{
    // On a display a user is there: the loop waits for them instead.
    if (lc::win::IsPresenting())
        return false;
    static HWND asked = 0;
    if (g_mainWindowHandle == 0 || !IsWindow(g_mainWindowHandle) || asked == g_mainWindowHandle)
        return false;
    asked = g_mainWindowHandle;
    return PostMessageA(g_mainWindowHandle, WM_CLOSE, 0, 0) != FALSE;
}

bool ProgramIdleTurn()
{
    lc::IgnoreCode(PollHandOver(), "a refused hand-over is reported by the channel");
    RunStartupScriptOnce();
    return false;
}
