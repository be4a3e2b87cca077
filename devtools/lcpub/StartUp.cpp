#include "devtools/lcpub/StartUp.h"

#include "devtools/lcpub/PubWindows.h"

#include "color/ColorServices.h"
#include "dialogs/DialogsServices.h"
#include "exchange/ExchangeServices.h"
#include "palettes/DocumentSwitch.h"
#include "postscript/PostScriptServices.h"
#include "print/PrintServices.h"
#include "store/DocSetup.h"
#include "store/NewOpen.h"
#include "store/ObjectRecords.h"
#include "store/SaveClose.h"
#include "store/Segment.h"
#include "store/Services.h"
#include "store/StorageCallbacks.h"
#include "store/StoreDescription.h"
#include "text/TextServices.h"

#include "platform/memory/FileSpecOps.h"

#include <cstring>
#include <filesystem>
#include <ostream>
#include <system_error>

namespace {

struct Trace {
    std::ostream* out = nullptr;
    bool events = false;
};

Trace& TheTrace()
{
    static Trace trace;
    return trace;
}

std::string& TheDefaultsFilePath()
{
    static std::string path;
    return path;
}

// One line of what the user sees, indented under the command that brought it up.
void Tell(const std::string& line)
{
    if (std::ostream* out = TheTrace().out)
        *out << "  " << line << '\n' << std::flush;
}

const char* AnswerName(std::int16_t answer)
{
    switch (answer) {
    case kAnswerYes: return "yes";
    case kAnswerNo: return "no";
    default: return "cancel";
    }
}

std::string QuestionText(std::int16_t question, const char* text)
{
    const std::string about = text && text[0] != '\0' ? text : "";
    switch (question) {
    case kQuestionRevert:
        return "revert to the last save?";
    case kQuestionSaveChanges:
        return "save changes" + (about.empty() ? std::string() : " to " + about) + "?";
    case kQuestionRevertToCheckpoint:
        return "revert to the intermediate commit?";
    case kQuestionRuleSet:
        return "the rule set " + about + " is not installed: go on?";
    case kQuestionCodePage:
        return "the code page of " + about + " differs: go on?";
    default:
        return "question " + std::to_string(question) + (about.empty() ? "" : " (" + about + ")");
    }
}

// A dialog or question the script gives no answer to: cancelled, and the command fails.
void Unanswered(const std::string& what)
{
    TheScriptedUser().unanswered.push_back(what);
    Tell(what + ": the script gives no answer; cancelled");
}

// ---- The shell -------------------------------------------------------------------------------

void ShowAlert(std::int16_t message)
{
    TheScriptedUser().alerts.emplace_back(message, 0);
    Tell("alert " + std::to_string(message));
}

void ShowAlertWithReason(std::int16_t message, std::int16_t reason)
{
    TheScriptedUser().alerts.emplace_back(message, reason);
    Tell("alert " + std::to_string(message) + " (code " + std::to_string(reason) + ")");
}

std::int16_t QueryAlert(std::int16_t question, const char* text)
{
    ScriptedUser& user = TheScriptedUser();
    user.questionAsked = true;
    const std::string asked = QuestionText(question, text);
    if (user.answer == 0) {
        Unanswered("the question \"" + asked + "\"");
        return kAnswerCancel;
    }
    Tell("question: " + asked + " " + AnswerName(user.answer));
    return user.answer;
}

// The read-only question of an open: a Yes/No question.
bool AskYesNo(const char*)
{
    ScriptedUser& user = TheScriptedUser();
    user.questionAsked = true;
    const std::string asked = "open the file read-only?";
    if (user.answer != kAnswerYes && user.answer != kAnswerNo) {
        Unanswered("the question \"" + asked + "\"");
        return false;
    }
    Tell("question: " + asked + " " + AnswerName(user.answer));
    return user.answer == kAnswerYes;
}

bool RunDocSetupDialog(DOCSETUP* setup)
{
    const std::int16_t pages = TheScriptedUser().setupPages;
    if (pages > 0)
        setup->pageCount = pages;
    Tell("document setup: " + std::to_string(setup->pageCount) +
         (setup->pageCount == 1 ? " page" : " pages"));
    return true;
}

bool RunOpenDialog(OpenDialogRecord* record)
{
    const ScriptedUser& user = TheScriptedUser();
    if (user.openPath.empty()) {
        Unanswered("the open dialog");
        return false;
    }
    if (MakeFileSpec(&record->spec, user.openPath.c_str(), VMMakeFileType("G65")) != 1) {
        Tell("open dialog: " + user.openPath + " cannot be named by a file spec; cancelled");
        return false;
    }
    record->asCopy = user.openAsCopy ? 1 : 0;
    Tell("open dialog: " + user.openPath + (user.openAsCopy ? " (as a copy)" : ""));
    return true;
}

bool RunSaveAsDialog(SaveAsDialogRecord* record)
{
    ScriptedUser& user = TheScriptedUser();
    user.saveAsAsked = true;
    if (user.saveAsPath.empty()) {
        Unanswered("the save-as dialog");
        return false;
    }
    const bool asTemplate = user.saveAsType == kSaveAsTypeTemplate;
    if (MakeFileSpec(&record->spec, user.saveAsPath.c_str(),
                     asTemplate ? VMMakeFileType("T65") : VMMakeFileType("G65")) != 1) {
        Tell("save-as dialog: " + user.saveAsPath + " cannot be named by a file spec; cancelled");
        return false;
    }
    record->chosenType = user.saveAsType;
    Tell("save-as dialog: " + user.saveAsPath + (asTemplate ? " (template)" : ""));
    return true;
}

ShellServices Shell()
{
    ShellServices t{};
    t.errorAlert = &ShowAlert;
    t.errorAlertWithReason = &ShowAlertWithReason;
    // A command-line tool shows no progress indicator, and nothing is cancelled through one.
    t.beginProgress = [](std::int16_t, std::int16_t, std::int32_t) { return lc::kNoErr; };
    t.stepProgress = [](std::int32_t) { return true; };
    t.setProgressLine1 = [](std::uint16_t, const char*, const char*) { return true; };
    t.setProgressLine2 = [](std::uint16_t, const char*, const char*) { return true; };
    t.endProgress = [] { return true; };
    t.setProgressChunk = [](std::int32_t) {};
    t.pollProgressCancel = [] { return true; };
    t.isProgressShown = [] { return false; };
    // No other dialog is part of the life cycle: any is cancelled.
    t.runDialog = [](std::int16_t id, std::int16_t* answer) {
        Tell("dialog " + std::to_string(id) + ": cancelled");
        *answer = 2;
    };
    t.runGoToPageDialog = [](GoToPageDialogRecord*) { return false; };
    t.setWaitCursor = [](std::int16_t) {};
    t.countOpenPubs = &CountPubWindows;
    t.findPubWindowByFile = &FindPubWindowByFileSpec;
    t.pubStateBlock = &PubWindowStateBlock;
    // No Window menu: no command id is handed out, so none comes back.
    t.allocWindowMenuId = [] { return std::uint16_t{0}; };
    t.freeWindowMenuId = [](std::uint16_t) {};
    t.windowMenuRecordHolds = [](std::uint16_t) { return false; };
    t.notifyWindowMenuItem = [](std::uint16_t) {};
    // No print and tiling settings: a publication's link list is built from 1 and 1.
    t.getPrintTilingWords = [](std::uint16_t*, std::uint16_t*) { return false; };
    t.queryAlert = &QueryAlert;
    t.runSaveAsDialog = &RunSaveAsDialog;
    t.noteOpenedFile = [](const _FILESPEC*) {};   // no main window with a list of files
    t.closePubWindow = &CloseCurrentPubWindow;
    t.activatePreviousWindow = &ActivatePreviousPubWindow;
    t.refreshPubWindowTitle = [] {};
    t.bringMainWindowToTop = [] {};
    t.activatePubWindow = &ActivatePubWindowOf;
    t.runDocSetupDialog = &RunDocSetupDialog;
    t.runOpenDialog = &RunOpenDialog;
    t.askYesNo = &AskYesNo;
    t.openPubWindow = &OpenPubWindow;
    return t;
}

// ---- The folders that do not exist yet ---------------------------------------------------------

// Nothing is drawn: no view, no layout view in front, no rulers.
ViewServices View()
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

// The tool state is kept (TheToolState); nothing is redrawn, wrapped or undone, objects keep
// their stored bounds, and no column guides are fitted.
ToolsServices Tools()
{
    ToolsServices t{};
    t.toolState = [] { return TheToolState(); };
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
    t.setToolState = [](std::int16_t state) { TheToolState() = state; };
    t.exitToolMode = [](std::int16_t) {};
    t.computeMaxViewScale = [] {};
    t.setColumnGuides = [](const DEFAULTSREC*, std::uint16_t, std::uint16_t, MasterPageRecord*,
                           MasterPageRecord*) {};
    return t;
}

// Nothing is selected and there is no clipboard; no text is edited.
EditServices Edit()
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

// No palette is shown; the publication's state moves between publications as the palettes
// folder moves it, and no style list has a selection.
PaletteServices Palettes()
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
    t.switchDocumentState = &SwitchDocumentState;
    t.selectedStyleKey = [] { return std::int32_t{-6}; };
    t.selectNameInList = [](std::int32_t) { return lc::kNoErr; };
    t.selectNoneInNameList = [] { return lc::kNoErr; };
    t.setNameListFlags = [](std::int32_t, std::uint16_t, bool) { return lc::kNoErr; };
    t.refreshSpecPalette = [] {};
    t.refreshPalettesAfterOpen = [] {};
    t.setControlPaletteUnits = [](std::uint16_t, std::uint16_t) {};
    return t;
}

// No hyperlinks, no hyper content to keep, no navigation history and no link list.
HyperlinkServices Hyperlinks()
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

// No converter of older versions is built: such a file cannot be opened.
ConvertServices Convert()
{
    ConvertServices t{};
    t.convertFile = [](HSTORE, HSTORE) { return kErrCallbackInert; };
    return t;
}

// Publications without stories: every story has one block, and dropping and rebinding the
// stories of a publication has nothing to do. No story is open, and no text selection has
// specifications to read.
StoryServices Stories()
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

StoryEditorServices StoryEditor()
{
    StoryEditorServices t{};
    t.isStoryEditorActive = [] { return false; };
    return t;
}

// Nothing to compose, no fonts, no rule set installed.
ComposeServices Compose()
{
    ComposeServices t{};
    t.recomposeTextBlock = [](std::int32_t, std::int16_t, std::int16_t) { return lc::kNoErr; };
    t.recomposeStoryFrom = [](std::int32_t, std::int32_t, PUBCONTEXT*) { return lc::kNoErr; };
    t.removeInlineObjectAt = [](const SEGPOS*, PUBCONTEXT*) { return lc::kNoErr; };
    t.recomposeStories = [](std::int16_t) { return lc::kNoErr; };
    t.checkFontList = [](std::int16_t) {};
    t.addStyleRecord = [](HSTORELIST, std::int32_t, const char*, const std::uint8_t*,
                          const std::uint8_t*, const std::uint8_t*,
                          std::int32_t*) { return lc::Fail(kErrServiceMissing); };
    t.releaseFont = [](std::uint32_t) {};
    t.getRuleSetEntry = [](std::int32_t, std::uint8_t*) { return false; };
    return t;
}

// No links manager: nothing is linked, every file can be reached, every step is let pass.
LinkServices Links()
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

// No plug-in interface and no script recorder; the store's own reopen runs.
PluginServices Plugins()
{
    PluginServices t{};
    t.notifyObjectGone = [](PUBCONTEXT*, std::int32_t) {};
    t.suspendScriptRecording = [] {};
    t.resumeScriptRecording = [] {};
    t.runInstalledReopen = [](std::int16_t*, lc::ErrCode*) { return false; };
    return t;
}

// A mapping that cannot open its context: font names stay as they are.
FontMapServices FontMap()
{
    FontMapServices t{};
    t.openContext = [](std::uint32_t*) { return lc::Fail(lc::kErrRefused); };
    t.addFont = [](std::uint32_t, const char*, const std::uint8_t*) {
        return lc::Fail(lc::kErrRefused);
    };
    t.mapFonts = [](std::uint32_t) { return lc::Fail(lc::kErrRefused); };
    t.getMappedName = [](std::uint32_t, std::uint16_t, char*) {
        return lc::Fail(lc::kErrRefused);
    };
    t.closeContext = [](std::uint32_t) {};
    return t;
}

// ---- The defaults file -------------------------------------------------------------------------

lc::ErrCode CopyDefaultsPath(char* path, std::size_t size)
{
    const std::string& own = TheDefaultsFilePath();
    if (!path || size == 0 || own.empty() || own.size() >= size)
        return lc::Fail(lc::kErrRefused);
    std::memcpy(path, own.c_str(), own.size() + 1);
    return lc::kNoErr;
}

lc::ErrCode CreateDefaultsPath(char* path, std::size_t size)
{
    if (lc::ErrCode err = CopyDefaultsPath(path, size); err != lc::kNoErr)
        return err;
    // The folder is made as the program makes its settings folder; when it cannot be, the
    // write fails and says so.
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    return lc::kNoErr;
}

lc::ErrCode RegisterDialogs()
{
    if (lc::ErrCode err = RegisterDialogsServices(); err != lc::kNoErr)
        return err;
    const DialogsServices* registered = nullptr;
    if (lc::ErrCode err = GetServices(&registered); err != lc::kNoErr)
        return err;
    DialogsServices dialogs = *registered;
    dialogs.openDefaultsFile = &CopyDefaultsPath;
    dialogs.createDefaultsFile = &CreateDefaultsPath;
    return RegisterServices(dialogs);
}

}  // namespace

ScriptedUser& TheScriptedUser()
{
    static ScriptedUser user;
    return user;
}

std::int16_t& TheToolState()
{
    static std::int16_t state = 1;
    return state;
}

void SetTraceStream(std::ostream* out, bool events)
{
    TheTrace() = Trace{out, events};
}

const char* EventName(std::int32_t event)
{
    switch (event) {
    case kEventAfterNew: return "after new";
    case kEventBeforeOpen: return "before open";
    case kEventAfterOpen: return "after open";
    case kEventBeforeClose: return "before close";
    case kEventAfterClose: return "after close";
    case kEventBeforeSaveAs: return "before save as";
    case kEventAfterSave: return "after save";
    case kEventBeforeRevert: return "before revert";
    case kEventAfterRevert: return "after revert";
    case kEventBeforeCheckpointRevert: return "before revert to the intermediate commit";
    case kEventAfterCheckpointRevert: return "after revert to the intermediate commit";
    case kEventBeforeSave: return "before save";
    case kEventObjectStored: return "object stored";
    default: return "";
    }
}

void TraceEvent(std::int32_t event)
{
    if (!TheTrace().events)
        return;
    const std::string name = EventName(event);
    Tell("event " + std::to_string(event) + (name.empty() ? "" : " " + name));
}

void SetDefaultsFilePath(std::string path)
{
    TheDefaultsFilePath() = std::move(path);
}

const std::string& DefaultsFilePath()
{
    return TheDefaultsFilePath();
}

lc::ErrCode RegisterLcPubServices()
{
    using Registration = lc::ErrCode (*)();
    const Registration folders[] = {&RegisterTextServices,       &RegisterColorServices,
                                    &RegisterDialogs,            &RegisterPostScriptServices,
                                    &RegisterExchangeServices,   &RegisterPrintServices};
    for (const Registration registration : folders)
        if (lc::ErrCode err = registration(); err != lc::kNoErr)
            return err;
    if (lc::ErrCode err = RegisterServices(Shell()); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RegisterServices(Palettes()); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RegisterServices(View()); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RegisterServices(Tools()); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RegisterServices(Edit()); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RegisterServices(Hyperlinks()); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RegisterServices(Convert()); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RegisterServices(Stories()); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RegisterServices(StoryEditor()); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RegisterServices(Compose()); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RegisterServices(Links()); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RegisterServices(Plugins()); err != lc::kNoErr)
        return err;
    return RegisterServices(FontMap());
}
