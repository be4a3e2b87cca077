#include "app/StartupHooks.h"

#include "app/AppFrame.h"

#include "color/ColorServices.h"
#include "dialogs/DialogsServices.h"
#include "exchange/ExchangeServices.h"
#include "palettes/DocumentSwitch.h"
#include "platform/base/CodePage.h"
#include "platform/toolbox/EventChain.h"
#include "postscript/PostScriptServices.h"
#include "print/PrintServices.h"
#include "text/TextServices.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// An event-chain object that takes nothing: the default sub-object of a subsystem not built.
class InertChainObject : public lc::toolbox::EventChainObject {};

lc::toolbox::EventChainObject* MakeInert()
{
    return new InertChainObject;   // null when memory is short
}

// The shell's own entries as far as the shell answers them now: alerts go to the start-up
// log, no progress is shown, dialogs and questions are cancelled, and publication windows are
// the application frame's.
ShellServices DefaultShell()
{
    ShellServices shell{};
    shell.errorAlert = [](std::int16_t message) { TraceStartup("alert %d", message); };
    shell.errorAlertWithReason = [](std::int16_t message, std::int16_t reason) {
        TraceStartup("alert %d (%d)", message, reason);
    };
    shell.beginProgress = [](std::int16_t, std::int16_t, std::int32_t) { return lc::kNoErr; };
    shell.stepProgress = [](std::int32_t) { return true; };
    shell.setProgressLine1 = [](std::uint16_t, const char*, const char*) { return true; };
    shell.setProgressLine2 = [](std::uint16_t, const char*, const char*) { return true; };
    shell.endProgress = [] { return true; };
    shell.setProgressChunk = [](std::int32_t) {};
    shell.pollProgressCancel = [] { return true; };
    shell.isProgressShown = [] { return false; };
    shell.runDialog = [](std::int16_t, std::int16_t* answer) { *answer = 2; };
    shell.runGoToPageDialog = [](GoToPageDialogRecord*) { return false; };
    shell.setWaitCursor = [](std::int16_t) {};
    shell.countOpenPubs = [] {
        const AppFrame* frame = TheAppFrame();
        return static_cast<std::int16_t>(frame ? frame->CountOpenPubs() : 0);
    };
    shell.findPubWindowByFile = [](const _FILESPEC*, std::uint32_t*) { return false; };
    shell.pubStateBlock = [](std::uint32_t) -> std::uint8_t* { return nullptr; };
    shell.allocWindowMenuId = [] { return std::uint16_t{0}; };
    shell.freeWindowMenuId = [](std::uint16_t) {};
    shell.windowMenuRecordHolds = [](std::uint16_t) { return false; };
    shell.notifyWindowMenuItem = [](std::uint16_t) {};
    shell.getPrintTilingWords = [](std::uint16_t*, std::uint16_t*) { return false; };
    shell.queryAlert = [](std::int16_t question, const char*) {
        TraceStartup("question %d", question);
        return std::int16_t{2};
    };
    shell.runSaveAsDialog = [](SaveAsDialogRecord*) { return false; };
    shell.noteOpenedFile = [](const _FILESPEC*) {};
    shell.closePubWindow = [] {};
    shell.activatePreviousWindow = [] {};
    shell.refreshPubWindowTitle = [] {};
    shell.bringMainWindowToTop = [] {};
    shell.activatePubWindow = [](HSTORE) { return false; };
    shell.runDocSetupDialog = [](DOCSETUP*) { return false; };
    shell.runOpenDialog = [](OpenDialogRecord*) { return false; };
    shell.askYesNo = [](const char*) { return false; };
    shell.openPubWindow = [] { return kErrServiceMissing; };
    return shell;
}

// No palette shows anything yet; the document state moves between publications as the
// palettes folder moves it.
PaletteServices DefaultPalettes()
{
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
    palettes.selectedStyleKey = [] { return std::int32_t{-6}; };
    palettes.selectNameInList = [](std::int32_t) { return lc::kNoErr; };
    palettes.selectNoneInNameList = [] { return lc::kNoErr; };
    palettes.setNameListFlags = [](std::int32_t, std::uint16_t, bool) { return lc::kNoErr; };
    palettes.refreshSpecPalette = [] {};
    palettes.refreshPalettesAfterOpen = [] {};
    palettes.setControlPaletteUnits = [](std::uint16_t, std::uint16_t) {};
    return palettes;
}

// Without composition nothing can be recomposed (kErrServiceMissing), no font object is
// held and no rule set is installed.
ComposeServices DefaultCompose()
{
    ComposeServices compose{};
    compose.recomposeTextBlock = [](std::int32_t, std::int16_t, std::int16_t) {
        return kErrServiceMissing;
    };
    compose.recomposeStoryFrom = [](std::int32_t, std::int32_t, PUBCONTEXT*) {
        return kErrServiceMissing;
    };
    compose.removeInlineObjectAt = [](const SEGPOS*, PUBCONTEXT*) { return kErrServiceMissing; };
    compose.recomposeStories = [](std::int16_t) { return kErrServiceMissing; };
    compose.checkFontList = [](std::int16_t) {};
    compose.addStyleRecord = [](HSTORELIST, std::int32_t, const char*, const std::uint8_t*,
                                const std::uint8_t*, const std::uint8_t*, std::int32_t* newId) {
        if (newId)
            *newId = -1;
        return kErrServiceMissing;
    };
    compose.releaseFont = [](std::uint32_t) {};
    compose.getRuleSetEntry = [](std::int32_t, std::uint8_t*) { return false; };
    return compose;
}

// No hyperlinks exist yet: objects have none, every consent is given, and a publication has
// no navigation history and no link list.
HyperlinkServices DefaultHyperlinks()
{
    HyperlinkServices links{};
    links.deleteObjectHyperlink = [](SEGMENT*) {};
    links.hasHyperlink = [](const SEGMENT*) { return false; };
    links.updateObjectHyperlinks = [](SEGMENT*) { return lc::kNoErr; };
    links.hyperContentConsent = [](const SEGMENT*, const SEGMENT*, std::int16_t, bool) {
        return lc::kNoErr;
    };
    links.hyperContentRemoveItem = [](const SEGMENT*) { return lc::kNoErr; };
    links.deleteStoryHyperlinks = [](HSTORE, std::int32_t) {};
    links.prepareGroupHyperlinks = [](std::uint32_t* data) {
        if (data)
            *data = 0;
        return lc::kNoErr;
    };
    links.resetHyperlinkMarks = [] {};
    links.mergeGroupHyperlinks = [](std::uint32_t, std::int32_t) { return lc::kNoErr; };
    links.copyObjectHyperlink = [](std::uint8_t, std::int32_t, std::uint8_t) { return lc::kNoErr; };
    links.resetHyperlinkPending = [] {};
    links.updateStoryLinksOnBlockDelete = [](HSTORE, std::int32_t, std::int32_t) {};
    links.refreshHyperlinkState = [] { return lc::kNoErr; };
    links.setLinkIdTracking = [](std::int16_t) {};
    links.setHyperContentHold = [](std::int16_t) {};
    links.setHyperlinkRefreshSuppressed = [](std::int16_t) {};
    links.pushHistoryPosition = [] {};
    links.snapshotNavigationHistory = [] {};
    links.saveHyperContent = [] { return lc::kNoErr; };
    links.rebindPublicationHyperlinks = [] { return lc::kNoErr; };
    links.openHyperContentPools = [] { return std::int16_t{0}; };
    links.selectHyperContentPub = [](std::int16_t) {};
    links.closeHyperContentPub = [](std::int16_t) { return std::int16_t{0}; };
    links.createNavigationHistory = [] { return std::uint32_t{0}; };
    links.deleteNavigationHistory = [](std::uint32_t) {};
    links.createLinkList = [](std::uint16_t, std::uint16_t) { return std::uint32_t{0}; };
    links.deleteLinkList = [](std::uint32_t) {};
    return links;
}

StartupHooks Defaults()
{
    StartupHooks h{};
    h.checkStartupConditions = [](HINSTANCE, HINSTANCE) { return std::int16_t{0}; };
    h.loadResourceLibrary = [] { return BOOL{1}; };
    h.resourceLibrary = [] { return HMODULE{0}; };
    h.freeResourceLibrary = [] {};
    h.openCommandLineFiles = [](std::int16_t, const char* path) {
        TraceStartup("open %s", path);
    };
    h.showStartupError = [](std::int16_t) {};
    h.publishMainWindow = [](HWND) {};
    h.readAppSetting = [](std::uint16_t, std::int32_t fallback) { return fallback; };

    h.readDisplayCaps = [] {};
    h.loadPaletteFontName = [] {};
    h.installIconFont = [] { return std::int16_t{0}; };
    h.registerAppClasses = [](HINSTANCE, HINSTANCE) { return BOOL{1}; };
    h.finishAppInit = [](HINSTANCE, HINSTANCE) { return BOOL{1}; };
    h.layoutAccelerators = [] { return HACCEL{0}; };
    h.showSplash = [] {};
    h.closeSplash = [] {};
    h.closeAppServices = [] {};
    h.releaseAppLibraries = [] {};

    h.translateAppKey = [](MSG*) { return BOOL{0}; };
    h.restoreWindowPlacement = [](WINDOWPLACEMENT*) { return false; };

    h.initCodePageTables = [] { return std::int16_t{0}; };
    h.linksStartup = [] { return std::int16_t{1}; };
    h.startOle = [] { return std::int16_t{0}; };
    h.endOle = [] {};
    h.oleSwitchedOff = [] { return false; };
    h.reportOleStartError = [](std::int16_t code) { TraceStartup("OLE start failed (%d)", code); };
    h.createStoryList = &MakeInert;
    h.createColorSession = &MakeInert;
    h.createFindChangeHolder = &MakeInert;
    h.createSpellingHolder = &MakeInert;
    h.createPluginManager = &MakeInert;
    h.loadAppSettings = [](std::uint8_t*) {};
    h.storePalettePositions = [](std::uint8_t*) {};
    h.createHyperContentManager = [](std::int16_t) { return std::int16_t{0}; };
    h.readWindowMetrics = [] {};
    h.initPluginManagers = [] { return BOOL{1}; };
    h.loadAdditions = [] { return false; };
    h.releaseAdditions = [] {};
    h.createQuickTimeGlue = [] {};
    h.endQuickTimeGlue = [] {};
    h.showPalettes = [] {};
    h.registerDropTarget = [](HWND) { return false; };
    h.revokeDropTarget = [](HWND) {};
    h.loadMailLibrary = [] {};
    h.freeMailLibrary = [] {};
    h.loadStoryEditorDefaults = [] { return BOOL{1}; };
    h.selfRegisterFilters = [] {};
    h.rebuildAppPalette = [](HWND) {};
    h.syncColorsPaletteToSelection = [] {};
    h.refreshCurrentSpecs = [] {};
    h.toolState = [] { return std::int16_t{0}; };
    h.refreshFonts = [] {};
    h.rebuildFontNameMenu = [] {};
    h.refreshHyperlinkState = [] {};
    h.reapplyDefaults = [] {};

    h.shell = DefaultShell();
    h.palettes = DefaultPalettes();
    h.compose = DefaultCompose();
    h.hyperlinks = DefaultHyperlinks();
    return h;
}

struct TraceState {
    bool decided = false;
    bool on = false;
};

TraceState& Trace()
{
    static TraceState state;
    return state;
}

}  // namespace

StartupHooks& AppStartupHooks()
{
    static StartupHooks hooks = Defaults();
    return hooks;
}

void ResetStartupHooks()
{
    AppStartupHooks() = Defaults();
}

lc::ErrCode RegisterProgramServices()
{
    using Registration = lc::ErrCode (*)();
    const Registration folders[] = {&RegisterTextServices,       &RegisterColorServices,
                                    &RegisterDialogsServices,    &RegisterPostScriptServices,
                                    &RegisterExchangeServices,   &RegisterPrintServices};
    for (const Registration registration : folders)
        if (lc::ErrCode err = registration(); err != lc::kNoErr)
            return err;
    const StartupHooks& hooks = AppStartupHooks();
    if (lc::ErrCode err = RegisterServices(hooks.shell); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RegisterServices(hooks.palettes); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RegisterServices(hooks.compose); err != lc::kNoErr)
        return err;
    return RegisterServices(hooks.hyperlinks);
}

void SetStartupTrace(bool on)
{
    Trace().decided = true;
    Trace().on = on;
}

bool IsStartupTraceOn()
{
    TraceState& state = Trace();
    if (!state.decided) {
        const char* value = std::getenv("LC65K_TRACE");
        state.on = value && *value && std::strcmp(value, "0") != 0;
        state.decided = true;
    }
    return state.on;
}

namespace {
std::function<void(std::string_view)>& LogSink()
{
    static std::function<void(std::string_view)> sink;
    return sink;
}
}  // namespace

void SetStartupLogSink(std::function<void(std::string_view)> sink)
{
    LogSink() = std::move(sink);
}

void WriteStartupLog(std::string_view line)
{
    if (LogSink()) {
        LogSink()(line);
        return;
    }
    if (!IsStartupTraceOn())
        return;
    // The log's texts are in the system code page; the terminal reads UTF-8.
    std::string text;
    if (lc::CodePageToUtf8(line, lc::GetSystemCodePage(), &text) != lc::kNoErr)
        text.assign(line);
    std::fprintf(stderr, "lc65k: %s\n", text.c_str());
}

void TraceStartup(const char* format, ...)
{
    if (!LogSink() && !IsStartupTraceOn())
        return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    WriteStartupLog(line);
}
