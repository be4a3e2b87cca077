#include "store/tests/ServiceDoubles.h"

#include "foundation/Geometry.h"
#include "store/AppDefaults.h"
#include "store/PageRecords.h"
#include "store/Segment.h"
#include "store/StoreDescription.h"
#include "store/TextSpecSizes.h"

#include "platform/memory/Memory.h"

#include <cstring>
#include <vector>

namespace servicetest {

namespace {

// The application's colour settings as the quiet colour table keeps them: the last flattened
// block installed.
std::vector<std::uint8_t>& KeptColorSettings()
{
    static std::vector<std::uint8_t> kept;
    return kept;
}

lc::ErrCode FlattenKeptColorSettings(HGLOBAL* block)
{
    if (!block)
        return lc::Fail(lc::kErrRefused);
    *block = 0;
    const std::vector<std::uint8_t>& kept = KeptColorSettings();
    HGLOBAL copy = 0;
    if (lc::ErrCode err = VMNewHandle(static_cast<std::uint32_t>(kept.size()), &copy);
        err != lc::kNoErr)
        return err;
    if (!kept.empty()) {
        void* to = nullptr;
        if (lc::ErrCode err = VMLockHandle(copy, &to); err != lc::kNoErr) {
            lc::IgnoreCode(VMDisposeHandle(copy), "never handed out");
            return err;
        }
        std::memcpy(to, kept.data(), kept.size());
        lc::IgnoreCode(VMUnlockHandle(copy), "locked above");
    }
    *block = copy;
    return lc::kNoErr;
}

lc::ErrCode KeepColorSettings(const std::uint8_t* data, std::uint32_t size)
{
    if (!data && size != 0)
        return lc::Fail(lc::kErrRefused);
    KeptColorSettings().assign(data, data + size);
    return lc::kNoErr;
}

}  // namespace

TextServices QuietText()
{
    TextServices t{};
    t.initDefaultSpecs = [](std::uint8_t* type, std::uint8_t* para, std::uint8_t* tab, bool) {
        std::memset(type, 0, kTypeSpecSize);
        std::memset(para, 0, kParaSpecSize);
        std::memset(tab, 0, kTabSpecSize);
    };
    t.findStyleByName = [](HSTORELIST, const char*, std::int32_t* index) {
        *index = -1;
        return lc::kNoErr;
    };
    t.clearNewStyleFlags = [](HSTORELIST) { return lc::kNoErr; };
    t.rebindStyleNameList = [](HSTORELIST) {};
    t.addNewStylesToNameList = [](HSTORELIST, HSTORELIST, std::uint16_t) { return lc::kNoErr; };
    return t;
}

ViewServices QuietView()
{
    ViewServices t{};
    t.viewHalfScale = [] { return std::int16_t{0}; };
    t.isPrinting = [] { return false; };
    t.drawSegment = [](const SEGMENT*) {};
    t.drawLine = [](ShortPoint, ShortPoint) {};
    t.pushClipRect = [](const ShortRect*) {};
    t.popClip = [] {};
    t.drawThreadMarks = [](const SEGMENT*, std::int16_t) {};
    t.beginOffscreen = [](const ShortRect*) {};
    t.endOffscreen = [] {};
    t.setViewSize = [](std::int16_t, std::int16_t, std::int16_t) {};
    t.refreshPageIconBar = [](std::int16_t) {};
    t.pushWindowDC = [] {};
    t.popWindowDC = [] {};
    t.updatePubWindow = [] {};
    t.openDisplayDevice = [] {};
    t.closeTargetDevice = [] {};
    t.placePageIconBar = [](std::int16_t) {};
    t.updateSelectionCenter = [] {};
    t.setPaintSuppressed = [](std::int32_t) {};
    t.relayoutPageRange = [](std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t,
                             std::int16_t, std::int16_t, std::int16_t) { return lc::kNoErr; };
    t.newPageViewWords = [](std::int16_t* word12, std::int16_t* word14) {
        *word12 = 0;
        *word14 = 0;
    };
    t.isLayoutViewFront = [] { return false; };
    t.applyViewOptions = [](std::int16_t, std::int16_t) {};
    t.setRulerUnits = [](std::uint16_t, std::uint16_t) {};
    return t;
}

ShellServices QuietShell()
{
    ShellServices t{};
    t.errorAlert = [](std::int16_t) {};
    t.errorAlertWithReason = [](std::int16_t, std::int16_t) {};
    t.beginProgress = [](std::int16_t, std::int16_t, std::int32_t) { return lc::kNoErr; };
    t.stepProgress = [](std::int32_t) { return true; };
    t.setProgressLine1 = [](std::uint16_t, const char*, const char*) { return true; };
    t.setProgressLine2 = [](std::uint16_t, const char*, const char*) { return true; };
    t.endProgress = [] { return true; };
    t.setProgressChunk = [](std::int32_t) {};
    t.pollProgressCancel = [] { return true; };
    t.isProgressShown = [] { return false; };
    t.runDialog = [](std::int16_t, std::int16_t*) {};
    t.runGoToPageDialog = [](GoToPageDialogRecord*) { return false; };
    t.setWaitCursor = [](std::int16_t) {};
    t.countOpenPubs = [] { return std::int16_t{1}; };
    t.findPubWindowByFile = [](const _FILESPEC*, std::uint32_t*) { return false; };
    t.pubStateBlock = [](std::uint32_t) -> std::uint8_t* { return nullptr; };
    t.allocWindowMenuId = [] { return std::uint16_t{0}; };
    t.freeWindowMenuId = [](std::uint16_t) {};
    t.windowMenuRecordHolds = [](std::uint16_t) { return false; };
    t.notifyWindowMenuItem = [](std::uint16_t) {};
    t.getPrintTilingWords = [](std::uint16_t*, std::uint16_t*) { return false; };
    t.queryAlert = [](std::int16_t, const char*) { return std::int16_t{2}; };
    t.runSaveAsDialog = [](SaveAsDialogRecord*) { return false; };
    t.noteOpenedFile = [](const _FILESPEC*) {};
    t.closePubWindow = [] {};
    t.activatePreviousWindow = [] {};
    t.refreshPubWindowTitle = [] {};
    t.bringMainWindowToTop = [] {};
    t.activatePubWindow = [](HSTORE) { return false; };
    t.runDocSetupDialog = [](DOCSETUP*) { return false; };
    t.runOpenDialog = [](OpenDialogRecord*) { return false; };
    t.askYesNo = [](const char*) { return false; };
    t.openPubWindow = [] { return lc::kNoErr; };
    return t;
}

ToolsServices QuietTools()
{
    ToolsServices t{};
    t.toolState = [] { return std::int16_t{6}; };
    t.invalSegment = [](const SEGMENT*) {};
    t.invalLayerSegs = [](HSTORELIST, std::int32_t) {};
    t.invalPubView = [] {};
    t.drawSegHandles = [](const SEGMENT*, std::int16_t) {};
    t.markWrapAffectedBlocks = [](const SEGMENT*) {};
    t.recomputePageTextWrap = [] {};
    t.applyMasterWraps = [](std::int32_t, std::int32_t, std::uint16_t, const ShortRect*) {};
    t.getSegBounds = [](const SEGMENT*, ShortRect*) { return false; };
    t.resizePolygonBase = [](SEGMENT*, const ShortRect*) {};
    t.limitMoveToPasteboard = [](const SEGMENT*, std::int32_t*) {};
    t.setUndo = [](std::int16_t, std::int16_t, void (*)(), void (*)()) {};
    t.clearUndo = [] {};
    t.setGuidesUndo = [](std::int16_t) {};
    t.frameInteriorOutline = [](const SEGMENT*, ShortPoint*, std::int32_t, std::int32_t* count) {
        *count = 0;
        return lc::kNoErr;
    };
    t.setToolState = [](std::int16_t) {};
    t.exitToolMode = [](std::int16_t) {};
    t.computeMaxViewScale = [] {};
    t.setColumnGuides = [](const DEFAULTSREC*, std::uint16_t, std::uint16_t, MasterPageRecord*,
                           MasterPageRecord*) {};
    return t;
}

EditServices QuietEdit()
{
    EditServices t{};
    t.deselectLayerObjects = [](std::int32_t) {};
    t.selectLayerObjects = [](std::int32_t, std::int16_t) {};
    t.clipboardObjectList = [] { return HSTORELIST{0}; };
    t.clipboardContentList = [] { return HSTORELIST{0}; };
    t.deselectAll = [] {};
    t.selectSegment = [](const SEGREF*, PUBCONTEXT*) {};
    t.closeSelectionStory = [] {};
    t.leaveTextEdit = [] {};
    t.deselectSegments = [](std::int16_t, std::int16_t, std::int32_t) {};
    t.returnToPointerTool = [] {};
    t.invalStoryRange = [](HSTORE, std::int32_t, std::int32_t, std::int32_t) {
        return lc::Fail(kErrServiceMissing);
    };
    return t;
}

PaletteServices QuietPalettes()
{
    PaletteServices t{};
    t.layerRowChanged = [](std::int32_t) {};
    t.layerRowInserted = [](std::int32_t) {};
    t.refreshControlPalette = [] {};
    t.redrawColorsPalette = [] {};
    t.hidePalettes = [] {};
    t.showPalettes = [] {};
    t.syncMasterPaletteToPage = [] {};
    t.updateMasterPartner = [](std::int16_t) {};
    t.switchDocumentState = [](std::int16_t, std::uint8_t* leave, const std::uint8_t* enter,
                               std::int16_t) {
        if (leave)
            SaveDocumentState(leave);
        if (enter)
            LoadDocumentState(enter);
    };
    t.selectedStyleKey = [] { return std::int32_t{-6}; };
    t.selectNameInList = [](std::int32_t) { return lc::Fail(kErrServiceMissing); };
    t.selectNoneInNameList = [] { return lc::Fail(kErrServiceMissing); };
    t.setNameListFlags = [](std::int32_t, std::uint16_t, bool) {
        return lc::Fail(kErrServiceMissing);
    };
    t.refreshSpecPalette = [] {};
    t.refreshPalettesAfterOpen = [] {};
    t.setControlPaletteUnits = [](std::uint16_t, std::uint16_t) {};
    return t;
}

ColorServices QuietColor()
{
    ColorServices t{};
    t.rgbTo8Bit = [](std::uint8_t* out, std::uint16_t, std::uint16_t, std::uint16_t) {
        std::memset(out, 0, 4);
    };
    t.releaseGraphicColors = [](SEGMENT*) {};
    t.releaseEngineHandle = [](std::uint32_t, std::uint32_t) {};
    t.checkColorEngine = [] { return lc::kNoErr; };
    t.adoptEngineSettings = [] { return lc::kNoErr; };
    t.flattenColorSettings = &FlattenKeptColorSettings;
    t.installColorSettings = &KeepColorSettings;
    t.mergeEngineInks = [](HSTORELIST) { return lc::kNoErr; };
    t.setColorEngineValue = [](std::uint8_t*, std::int16_t) { return lc::kNoErr; };
    t.duplicateColorArray = &BuildColorNameArray;
    t.reloadColorList = [](HSTORELIST) { return lc::kNoErr; };
    t.bindLayersPalette = [](HSTORE, std::int16_t) {};
    t.releaseCmsProfile = [](std::uint32_t) {};
    t.setCmsProfile = [](std::uint32_t) {};
    return t;
}

DialogsServices QuietDialogs()
{
    DialogsServices t{};
    t.convertPrintFields = [](std::uint8_t*) {};
    t.getTargetDeviceNames = [](DEFAULTSREC*) {};
    t.insertPopupItem = [](std::uint32_t, std::int16_t, std::int16_t, const char*) {};
    t.setPopupSel = [](std::uint32_t, std::int16_t, std::int16_t, std::int16_t) {};
    t.getPopupSel = [](std::uint32_t, std::int16_t) { return std::int16_t{0}; };
    t.openDefaultsFile = [](char*, std::size_t) { return lc::Fail(lc::kErrRefused); };
    t.createDefaultsFile = [](char*, std::size_t) { return lc::Fail(lc::kErrRefused); };
    return t;
}

PostScriptServices QuietPostScript()
{
    PostScriptServices t{};
    t.getProcessInkDefaults = [](std::uint16_t* c, std::uint16_t* m, std::uint16_t* y,
                                 std::uint16_t* k) {
        *c = *m = *y = *k = 0;
        return lc::kNoErr;
    };
    return t;
}

ExchangeServices QuietExchange()
{
    ExchangeServices t{};
    t.convertImageFields = [](std::uint8_t*) {};
    t.setLinkConvertMode = [](std::uint16_t) {};
    t.convertLinkFields = [](std::uint8_t*) {};
    t.copyObjectPool = [](_FILESPEC*, _FILESPEC*) { return lc::kNoErr; };
    t.closeObjectPool = [](_FILESPEC*) { return lc::kNoErr; };
    t.finishPoolCopy = [](_FILESPEC*, _FILESPEC*) { return lc::kNoErr; };
    return t;
}

HyperlinkServices QuietHyperlinks()
{
    HyperlinkServices t{};
    t.deleteObjectHyperlink = [](SEGMENT*) {};
    t.hasHyperlink = [](const SEGMENT*) { return false; };
    t.updateObjectHyperlinks = [](SEGMENT*) { return lc::kNoErr; };
    t.hyperContentConsent = [](const SEGMENT*, const SEGMENT*, std::int16_t, bool) {
        return lc::kNoErr;
    };
    t.hyperContentRemoveItem = [](const SEGMENT*) { return lc::kNoErr; };
    t.deleteStoryHyperlinks = [](HSTORE, std::int32_t) {};
    t.prepareGroupHyperlinks = [](std::uint32_t* data) {
        *data = 0;
        return lc::kNoErr;
    };
    t.resetHyperlinkMarks = [] {};
    t.mergeGroupHyperlinks = [](std::uint32_t, std::int32_t) { return lc::kNoErr; };
    t.copyObjectHyperlink = [](std::uint8_t, std::int32_t, std::uint8_t) { return lc::kNoErr; };
    t.resetHyperlinkPending = [] {};
    t.updateStoryLinksOnBlockDelete = [](HSTORE, std::int32_t, std::int32_t) {};
    t.refreshHyperlinkState = [] { return lc::kNoErr; };
    t.setLinkIdTracking = [](std::int16_t) {};
    t.setHyperContentHold = [](std::int16_t) {};
    t.setHyperlinkRefreshSuppressed = [](std::int16_t) {};
    t.pushHistoryPosition = [] {};
    t.snapshotNavigationHistory = [] {};
    t.saveHyperContent = [] { return lc::kNoErr; };
    t.rebindPublicationHyperlinks = [] { return lc::kNoErr; };
    t.openHyperContentPools = [] { return std::int16_t{0}; };
    t.selectHyperContentPub = [](std::int16_t) {};
    t.closeHyperContentPub = [](std::int16_t) { return std::int16_t{0}; };
    t.createNavigationHistory = [] { return std::uint32_t{0}; };
    t.deleteNavigationHistory = [](std::uint32_t) {};
    t.createLinkList = [](std::uint16_t, std::uint16_t) { return std::uint32_t{0}; };
    t.deleteLinkList = [](std::uint32_t) {};
    return t;
}

StoryServices QuietStories()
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

StoryEditorServices QuietStoryEditor()
{
    StoryEditorServices t{};
    t.isStoryEditorActive = [] { return false; };
    return t;
}

ComposeServices QuietCompose()
{
    ComposeServices t{};
    t.recomposeTextBlock = [](std::int32_t, std::int16_t, std::int16_t) { return lc::kNoErr; };
    t.recomposeStoryFrom = [](std::int32_t, std::int32_t, PUBCONTEXT*) { return lc::kNoErr; };
    t.removeInlineObjectAt = [](const SEGPOS*, PUBCONTEXT*) { return lc::kNoErr; };
    t.recomposeStories = [](std::int16_t) { return lc::kNoErr; };
    t.checkFontList = [](std::int16_t) {};
    t.addStyleRecord = [](HSTORELIST, std::int32_t, const char*, const std::uint8_t*,
                          const std::uint8_t*, const std::uint8_t*,
                          std::int32_t*) { return lc::kErrRefused; };
    t.releaseFont = [](std::uint32_t) {};
    t.getRuleSetEntry = [](std::int32_t, std::uint8_t*) { return false; };
    return t;
}

LinkServices QuietLinks()
{
    LinkServices t{};
    t.createLink = [](std::int16_t, std::int32_t, std::uint8_t, std::int32_t* linkId) {
        *linkId = -1;
        return lc::kNoErr;
    };
    t.deleteLink = [](PUBCONTEXT*, std::int32_t) { return lc::kNoErr; };
    t.releaseImageData = [](PUBCONTEXT*, SEGMENT* image) {
        image->graphic.imageRef = -1;
        return lc::kNoErr;
    };
    t.copyImageSegRecord = [](const SEGMENT*, SEGMENT*) { return lc::kNoErr; };
    t.copyImageSettings = [](const SEGMENT*, SEGMENT*) {};
    t.refreshLinkRecords = [](std::int16_t, const _FILESPEC*) { return lc::kNoErr; };
    t.getSpecFileState = [](const _FILESPEC*, std::int16_t* state) {
        *state = 0;
        return lc::kNoErr;
    };
    t.notifyLinksManager = [](std::int16_t, const _FILESPEC*) { return lc::kNoErr; };
    t.checkPubLinks = [](std::int16_t, std::int16_t, std::int16_t) { return std::int16_t{1}; };
    return t;
}

PluginServices QuietPlugins()
{
    PluginServices t{};
    t.notifyObjectGone = [](PUBCONTEXT*, std::int32_t) {};
    t.suspendScriptRecording = [] {};
    t.resumeScriptRecording = [] {};
    t.runInstalledReopen = [](std::int16_t*, lc::ErrCode*) { return false; };
    return t;
}

PrintServices QuietPrint()
{
    PrintServices t{};
    t.getPrinterList = [](std::uint32_t* list, std::int32_t) {
        *list = 0;
        return lc::kErrNoMemory;
    };
    t.buildPrinterMenuList = [](std::uint32_t, const PRINTERDEV*, std::uint32_t* strings,
                                std::int16_t* index) {
        *strings = 0;
        *index = 0;
        return lc::kErrNoMemory;
    };
    return t;
}

ConvertServices QuietConvert()
{
    ConvertServices t{};
    t.convertFile = [](HSTORE, HSTORE) { return kErrCallbackInert; };
    return t;
}

FontMapServices QuietFontMap()
{
    FontMapServices t{};
    t.openContext = [](std::uint32_t*) { return lc::kErrRefused; };
    t.addFont = [](std::uint32_t, const char*, const std::uint8_t*) { return lc::kErrRefused; };
    t.mapFonts = [](std::uint32_t) { return lc::kErrRefused; };
    t.getMappedName = [](std::uint32_t, std::uint16_t, char*) { return lc::kErrRefused; };
    t.closeContext = [](std::uint32_t) {};
    return t;
}

void RegisterQuietServices()
{
    UnregisterAllServices();
    KeptColorSettings().clear();
    // Every table is complete, so none of these can be refused.
    lc::IgnoreCode(RegisterServices(QuietText()), "complete");
    lc::IgnoreCode(RegisterServices(QuietView()), "complete");
    lc::IgnoreCode(RegisterServices(QuietShell()), "complete");
    lc::IgnoreCode(RegisterServices(QuietTools()), "complete");
    lc::IgnoreCode(RegisterServices(QuietEdit()), "complete");
    lc::IgnoreCode(RegisterServices(QuietPalettes()), "complete");
    lc::IgnoreCode(RegisterServices(QuietColor()), "complete");
    lc::IgnoreCode(RegisterServices(QuietDialogs()), "complete");
    lc::IgnoreCode(RegisterServices(QuietPostScript()), "complete");
    lc::IgnoreCode(RegisterServices(QuietExchange()), "complete");
    lc::IgnoreCode(RegisterServices(QuietHyperlinks()), "complete");
    lc::IgnoreCode(RegisterServices(QuietConvert()), "complete");
    lc::IgnoreCode(RegisterServices(QuietStories()), "complete");
    lc::IgnoreCode(RegisterServices(QuietStoryEditor()), "complete");
    lc::IgnoreCode(RegisterServices(QuietCompose()), "complete");
    lc::IgnoreCode(RegisterServices(QuietLinks()), "complete");
    lc::IgnoreCode(RegisterServices(QuietPlugins()), "complete");
    lc::IgnoreCode(RegisterServices(QuietPrint()), "complete");
    lc::IgnoreCode(RegisterServices(QuietFontMap()), "complete");
}

}  // namespace servicetest
