#include "app/StartupHooks.h"

#include "app/AppFrame.h"
#include "app/Application.h"

#include "color/ColorServices.h"
#include "dialogs/DialogsServices.h"
#include "exchange/ExchangeServices.h"
#include "palettes/DocumentSwitch.h"
#include "platform/base/CodePage.h"
#include "platform/toolbox/EventChain.h"
#include "platform/win/Controls.h"
#include "postscript/PostScriptServices.h"
#include "print/PrintServices.h"
#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "store/PubDocument.h"
#include "text/TextServices.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// An event-chain object that takes nothing: the default sub-object of a subsystem not built.
class InertChainObject : public lc::toolbox::EventChainObject {};

lc::toolbox::EventChainObject* MakeInert()
{
    return new InertChainObject;   // null when memory is short
}

// ---- Publication windows until the view floor exists ---------------------------------------

// The plain window of each open publication object.
std::vector<std::pair<PubDocument*, HWND>>& PlainPubWindows()
{
    static std::vector<std::pair<PubDocument*, HWND>> windows;
    return windows;
}

// The file name of the current publication, or "Untitled" for one without a file.
std::string CurrentPubName()
{
    const HSTORE store = CurrentPub().store;
    const _FILESPEC* spec = store ? FSGetFileSpec(store) : nullptr;
    if (!spec || spec->path[0] == '\0')
        return "Untitled";
    const std::string path(spec->path, strnlen(spec->path, sizeof spec->path));
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The current publication gets a record of the frame, its entry in the open-publication list
// and a plain child window of the main window, each one cascaded below the one before.
lc::ErrCode OpenPlainPubWindow()
{
    if (!g_mainWindowHandle || !lc::win::EnsureControlClasses())
        return lc::Fail(kErrServiceMissing);
    PubDocument* document = CallCreatePublication();
    if (!document)
        return lc::Fail(lc::kErrNoMemory);
    if (!OpenPubEntryForStore(CurrentPub().store, true)) {
        CloseCurrentPubRecord();
        return lc::Fail(lc::kErrNoMemory);
    }
    RECT client{};
    GetClientRect(g_mainWindowHandle, &client);
    const int step = 24 * static_cast<int>(PlainPubWindows().size() % 8);
    const std::string title = CurrentPubName();
    const HWND window =
        CreateWindowExA(0, "STATIC", title.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | SS_CENTER,
                        16 + step, 16 + step, (client.right - client.left) * 2 / 3,
                        (client.bottom - client.top) * 2 / 3, g_mainWindowHandle, 0, 0, nullptr);
    if (!window) {
        lc::IgnoreCode(ClosePubEntry(CurrentPub().store), "the entry goes with the window");
        CloseCurrentPubRecord();
        return lc::Fail(lc::kErrNoMemory);
    }
    PlainPubWindows().emplace_back(document, window);
    TraceStartup("publication window \"%s\"", title.c_str());
    return lc::kNoErr;
}

// The current publication's window and record go; the record in front becomes current.
void ClosePlainPubWindow()
{
    PubDocument* document = CurrentPubDocument();
    auto& windows = PlainPubWindows();
    for (auto it = windows.begin(); it != windows.end(); ++it)
        if (it->first == document) {
            DestroyWindow(it->second);
            windows.erase(it);
            CloseCurrentPubRecord();
            return;
        }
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
    shell.closePubWindow = &ClosePlainPubWindow;
    shell.activatePreviousWindow = [] {};
    shell.refreshPubWindowTitle = [] {};
    shell.bringMainWindowToTop = [] {};
    shell.activatePubWindow = [](HSTORE) { return false; };
    shell.runDocSetupDialog = [](DOCSETUP*) { return false; };
    shell.runOpenDialog = [](OpenDialogRecord*) { return false; };
    shell.askYesNo = [](const char*) { return false; };
    shell.openPubWindow = &OpenPlainPubWindow;
    return shell;
}

// Nothing is drawn: no view, no layout view in front, no rulers.
ViewServices DefaultView()
{
    ViewServices view{};
    view.viewHalfScale = [] { return std::int16_t{0}; };
    view.isPrinting = [] { return false; };
    view.drawSegment = [](const SEGMENT*) {};
    view.drawLine = [](ShortPoint, ShortPoint) {};
    view.pushClipRect = [](const ShortRect*) {};
    view.popClip = [] {};
    view.drawThreadMarks = [](const SEGMENT*, std::int16_t) {};
    view.beginOffscreen = [](const ShortRect*) {};
    view.endOffscreen = [] {};
    view.setViewSize = [](std::int16_t, std::int16_t, std::int16_t) {};
    view.refreshPageIconBar = [](std::int16_t) {};
    view.pushWindowDC = [] {};
    view.popWindowDC = [] {};
    view.updatePubWindow = [] {};
    view.openDisplayDevice = [] {};
    view.closeTargetDevice = [] {};
    view.placePageIconBar = [](std::int16_t) {};
    view.updateSelectionCenter = [] {};
    view.setPaintSuppressed = [](std::int32_t) {};
    view.relayoutPageRange = [](std::int16_t, std::int16_t, std::int16_t, std::int16_t,
                                std::int16_t, std::int16_t, std::int16_t,
                                std::int16_t) { return lc::kNoErr; };
    view.newPageViewWords = [](std::int16_t* word12, std::int16_t* word14) {
        *word12 = 0;
        *word14 = 0;
    };
    view.isLayoutViewFront = [] { return false; };
    view.applyViewOptions = [](std::int16_t, std::int16_t) {};
    view.setRulerUnits = [](std::uint16_t, std::uint16_t) {};
    return view;
}

// The tool state is the hooks' (toolState); nothing is redrawn, wrapped or undone, objects
// keep their stored bounds, and no column guides are fitted.
ToolsServices DefaultTools()
{
    ToolsServices tools{};
    tools.toolState = [] { return AppStartupHooks().toolState(); };
    tools.invalSegment = [](const SEGMENT*) {};
    tools.invalLayerSegs = [](HSTORELIST, std::int32_t) {};
    tools.invalPubView = [] {};
    tools.drawSegHandles = [](const SEGMENT*, std::int16_t) {};
    tools.markWrapAffectedBlocks = [](const SEGMENT*) {};
    tools.recomputePageTextWrap = [] {};
    tools.applyMasterWraps = [](std::int32_t, std::int32_t, std::uint16_t, const ShortRect*) {};
    tools.getSegBounds = [](const SEGMENT*, ShortRect*) { return false; };
    tools.resizePolygonBase = [](SEGMENT*, const ShortRect*) {};
    tools.limitMoveToPasteboard = [](const SEGMENT*, std::int32_t*) {};
    tools.setUndo = [](std::int16_t, std::int16_t, void (*)(), void (*)()) {};
    tools.clearUndo = [] {};
    tools.setGuidesUndo = [](std::int16_t) {};
    tools.frameInteriorOutline = [](const SEGMENT*, ShortPoint*, std::int32_t,
                                    std::int32_t* count) {
        *count = 0;
        return lc::kNoErr;
    };
    tools.setToolState = [](std::int16_t) {};
    tools.exitToolMode = [](std::int16_t) {};
    tools.computeMaxViewScale = [] {};
    tools.setColumnGuides = [](const DEFAULTSREC*, std::uint16_t, std::uint16_t,
                               MasterPageRecord*, MasterPageRecord*) {};
    return tools;
}

// No links manager: nothing is linked, every file can be reached, every step is let pass.
LinkServices DefaultLinks()
{
    LinkServices links{};
    links.createLink = [](std::int16_t, std::int32_t, std::uint8_t, std::int32_t* linkId) {
        *linkId = -1;
        return lc::kNoErr;
    };
    links.deleteLink = [](PUBCONTEXT*, std::int32_t) { return lc::kNoErr; };
    links.releaseImageData = [](PUBCONTEXT*, SEGMENT* image) {
        image->graphic.imageRef = -1;
        return lc::kNoErr;
    };
    links.copyImageSegRecord = [](const SEGMENT*, SEGMENT*) { return lc::kNoErr; };
    links.copyImageSettings = [](const SEGMENT*, SEGMENT*) {};
    links.refreshLinkRecords = [](std::int16_t, const _FILESPEC*) { return lc::kNoErr; };
    links.getSpecFileState = [](const _FILESPEC*, std::int16_t* state) {
        *state = 0;
        return lc::kNoErr;
    };
    links.notifyLinksManager = [](std::int16_t, const _FILESPEC*) { return lc::kNoErr; };
    links.checkPubLinks = [](std::int16_t, std::int16_t, std::int16_t) { return std::int16_t{1}; };
    return links;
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
    // Every story of the open publications is composed: the stand-in story table has none.
    compose.recomposeStories = [](std::int16_t) { return lc::kNoErr; };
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

// Publications without stories: every story has one block, and dropping and rebinding the
// stories of a publication has nothing to do. No story is open, and no text selection has
// specifications to read.
StoryServices DefaultStories()
{
    StoryServices t{};
    t.deleteStory = [](HSTORE, std::int32_t) { return lc::kNoErr; };
    t.storyBlockCount = [](HSTORE, std::int32_t) { return std::int32_t{1}; };
    t.hasBlockEntry = [](HSTORE, std::int32_t, std::int32_t) { return true; };
    t.removeBlockEntry = [](HSTORE, std::int32_t, std::int32_t) { return lc::kNoErr; };
    t.removeBlockText = [](HSTORE, std::int32_t, std::int32_t, std::int16_t* wasLast) {
        *wasLast = 1;
        return lc::kNoErr;
    };
    t.markBlockForRecompose = [](HSTORE, std::int32_t, std::int32_t) { return lc::kNoErr; };
    t.currentStoryId = [] { return std::int32_t{-1}; };
    t.closeCurrentStory = [] { return lc::Fail(kErrServiceMissing); };
    t.reopenCurrentStory = [](std::int32_t) { return lc::Fail(kErrServiceMissing); };
    t.dropPubStories = [](HSTORE) { return lc::kNoErr; };
    t.rebindPubStories = [](HSTORE, HSTORE) { return lc::kNoErr; };
    t.getLayoutTypeSpec = [](std::int16_t, std::uint8_t*, std::uint8_t*) {
        return lc::Fail(kErrServiceMissing);
    };
    t.getLayoutParaSpec = [](std::int16_t, std::uint8_t*, std::uint8_t*) {
        return lc::Fail(kErrServiceMissing);
    };
    t.getStoryEdSelection = [](std::int32_t*, std::int32_t*) {
        return lc::Fail(kErrServiceMissing);
    };
    t.getCurrentStoryStorage = [](std::uint32_t*) { return lc::Fail(kErrServiceMissing); };
    t.getRangeTypeSpec = [](std::uint32_t, std::int32_t, std::int32_t, std::uint8_t*,
                            std::uint8_t*) { return lc::Fail(kErrServiceMissing); };
    t.getRangeParaSpec = [](std::uint32_t, std::int32_t, std::int32_t, std::uint8_t*,
                            std::uint8_t*) { return lc::Fail(kErrServiceMissing); };
    t.selectionDiffersFromStyle = [](std::int32_t, const std::uint8_t*, const std::uint8_t*,
                                     const std::uint8_t*, const std::uint8_t*,
                                     bool) { return false; };
    return t;
}

// No plug-in interface and no script recorder; the store's own reopen runs.
PluginServices DefaultPlugins()
{
    PluginServices t{};
    t.notifyObjectGone = [](PUBCONTEXT*, std::int32_t) {};
    t.suspendScriptRecording = [] {};
    t.resumeScriptRecording = [] {};
    t.runInstalledReopen = [](std::int16_t*, lc::ErrCode*) { return false; };
    return t;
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
    h.view = DefaultView();
    h.tools = DefaultTools();
    h.links = DefaultLinks();
    h.stories = DefaultStories();
    h.plugins = DefaultPlugins();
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
    if (lc::ErrCode err = RegisterServices(hooks.view); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RegisterServices(hooks.tools); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RegisterServices(hooks.links); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RegisterServices(hooks.stories); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RegisterServices(hooks.plugins); err != lc::kNoErr)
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
