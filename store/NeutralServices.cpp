/*
 * Supplies inert callback tables for the service groups that code in other directories provides,
 * so callers can run when a provider is absent. RegisterNeutralServices asks which providers have
 * no registered table and registers the inert one for just those, so real tables must be
 * registered before it runs if they are to be left alone. ListNeutralEntries rebuilds the same
 * tables and compares their function addresses with the registered ones to find which entries are
 * still inert. ListServicesNotProvided joins that list with the unregistered entries and drops
 * those named in AwaitedServices. The tool state is the one value the callbacks themselves keep
 * between calls.
 */
#include "store/NeutralServices.h"

#include "foundation/Geometry.h"
#include "store/PageRecords.h"
#include "store/PubDocument.h"
#include "store/Segment.h"
#include "store/StoreDescription.h"

#include "platform/plugmgr/EventDispatch.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

// Gives the application window's side of the services: alerts, dialogs, progress, menus and
// cursors. Actions return at once, and questions get a fixed answer that keeps a caller from
// waiting for a user. Where a callback answers false, its output record is left unwritten, so
// callers must test the answer before reading the record.
ShellServices NeutralShell()
{
    // The empty braces value-initialise the table, so a function pointer added to the struct later
    // but not set here is null instead of holding garbage. The lambdas capture nothing, which is
    // what lets them convert to plain function pointers.
    ShellServices t{};
    t.errorAlert = [](std::int16_t) {};
    t.errorAlertWithReason = [](std::int16_t, std::int16_t) {};
    t.errorAlertText = [](std::int16_t, const char*) {};
    t.errorAlertReasonTexts = [](std::int16_t, std::int16_t, const char*, const char*) {};
    // Starting progress succeeds although no window appears, because an error here would stop the
    // long operation that asked for it. isProgressShown below answers false to match.
    t.beginProgress = [](std::int16_t, std::int16_t, std::int32_t) { return lc::kNoErr; };
    t.stepProgress = [](std::int32_t) { return true; };
    t.setProgressLine1 = [](std::uint16_t, const char*, const char*) { return true; };
    t.setProgressLine2 = [](std::uint16_t, const char*, const char*) { return true; };
    t.endProgress = [] { return true; };
    t.setProgressChunk = [](std::int32_t) {};
    t.pollProgressCancel = [] { return true; };
    t.isProgressShown = [] { return false; };
    // The answer pointer may be null for callers that do not care about the outcome. When it is
    // given it is always written, so the caller never reads an uninitialised item number.
    t.runDialog = [](std::int16_t, std::int16_t* answer) {
        if (answer)
            *answer = 2;
    };
    // The return type is spelled out because a lambda converts only to a function pointer with
    // exactly the same return type. A bare 2 would be deduced as int and would not fit an entry
    // that returns std::int16_t. The other typed constants in these tables are there for the same
    // reason.
    t.runLayerDialog = [](std::int16_t, void*) { return std::int16_t{2}; };
    t.runGoToPageDialog = [](GoToPageDialogRecord*) { return false; };
    t.setWaitCursor = [](std::int16_t) {};
    t.countOpenPubs = [] { return std::int16_t{0}; };
    // The window value behind the second pointer is not touched. False is the only sign that there
    // is nothing to read there.
    t.findPubWindowByFile = [](const _FILESPEC*, std::uint32_t*) { return false; };
    // The explicit return type is needed: from a bare nullptr the compiler would deduce
    // std::nullptr_t, and the lambda would not convert to a function returning a byte pointer.
    // Callers get null for every window and must test it before reading the block.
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
    t.addWindowMenuItem = [](HWND, const char*) {};
    t.removeWindowMenuItem = [](HWND) {};
    t.storyWindowMadeCurrent = [](HWND) {};
    t.placeWindowBehind = [](HWND, HWND) {};
    t.messageBeep = [](std::uint16_t) {};
    t.dlgListInsert = [](DialogContext*, int, int, const char*) { return false; };
    t.dlgListDelete = [](DialogContext*, int, int) { return false; };
    t.dlgListReset = [](DialogContext*, int) {};
    t.dlgListGetSel = [](DialogContext*, int) { return -1; };
    t.dlgListSetSel = [](DialogContext*, int, int) { return false; };
    t.setDlgItemRedraw = [](DialogContext*, int, bool) {};
    t.insertStyleMenuItem = [](std::int16_t, const char*) {};
    t.renameStyleMenuItem = [](std::int16_t, const char*) {};
    t.removeStyleMenuItem = [](std::int16_t) {};
    t.clearStyleMenu = [] {};
    t.checkStyleMenuItem = [](std::int16_t) {};
    t.styleMenu = [] { return HMENU{0}; };
    t.runStyleDialog = [](std::int16_t, void*) { return std::int16_t{2}; };
    t.runBookDialog = [](void*) { return std::int16_t{0}; };
    t.runBookLocateDialog = [](const _FILESPEC*, _FILESPEC*) { return std::int16_t{1430}; };
    t.bookFileAlert = [](std::int16_t, const char*) {};
    t.runIndexOptionsDialog = [](void*) { return std::int16_t{0}; };
    t.runIndexEntryDialog = [](void*) { return std::int16_t{2}; };
    t.runIndexReviewDialog = [](void*) { return std::int16_t{2}; };
    t.showHelpCursor = [] { return false; };
    t.leaveHelpMode = [] { return false; };
    t.showHelp = [](std::uint32_t) {};
    t.closeHelp = [] {};
    // Answers the current publication without making the passed one current, and restoreCurrentPub
    // below does nothing with what it is handed. A caller that swaps, works and restores thus
    // works on the publication that was current all along, and the pair stays balanced.
    t.swapCurrentPub = [](PubDocument*) { return CurrentPubDocument(); };
    t.restoreCurrentPub = [](PubDocument*) {};
    t.showLayoutContextMenu = [](const LayoutEvent*) {};
    t.showRulerMenu = [](const LayoutEvent*) {};
    t.showPageIconMenu = [](std::int32_t, std::int32_t, bool, std::int16_t) {};
    t.layoutMenusShown = [] { return true; };
    t.layoutViewOwnsPointer = [] { return false; };
    t.rightButtonZooms = [] { return std::int16_t{0}; };
    // Nothing to attach to: whoever drives the turner calls its idle check itself.
    t.attachPageTurner = [](void (*)(), std::int32_t (*)()) { return true; };
    t.detachPageTurner = [] {};
    // The Type menu: no translator (the commands answer kErrServiceMissing), the size as it
    // is, every dialog cancelled.
    t.translateFontCommand = [](std::uint16_t, lc::TypeSpec*, lc::TypeSpec*) {
        return lc::Fail(kErrServiceMissing);
    };
    t.translateSizeCommand = [](std::uint16_t, lc::TypeSpec*, lc::TypeSpec*) {
        return lc::Fail(kErrServiceMissing);
    };
    t.translateLeadingCommand = [](std::uint16_t, std::int16_t, lc::TypeSpec*, lc::TypeSpec*) {
        return lc::Fail(kErrServiceMissing);
    };
    t.translateSetWidthOther = [](lc::TypeSpec*, lc::TypeSpec*) {
        return lc::Fail(kErrServiceMissing);
    };
    t.stepTypeSize = [](std::uint16_t size, bool, bool) { return size; };
    t.runTypeSpecsDialog = [](std::int16_t, lc::TypeSpec*, lc::TypeSpec*) { return std::int16_t{0}; };
    t.runParaSpecsDialog = [](std::int16_t, lc::ParaSpec*, lc::ParaSpec*) { return std::int16_t{0}; };
    t.runParaRulesDialog = [](lc::ParaSpec*, lc::ParaSpec*) { return std::int16_t{0}; };
    t.runTextAttrDialog = [](std::uint8_t*) { return std::int16_t{0}; };
    t.runRangeAttrDialog = [](std::int16_t, std::uint8_t*) { return std::int16_t{0}; };
    t.showProgramCursor = [](std::int16_t) {};
    t.runAboutBox = [](const LayoutEvent*) {};
    t.activateWindowByTitle = [](const char*) { return false; };
    t.arrangeWindows = [](bool, bool) {};
    // An empty string is stored as well as false being answered, so a caller that shows the text
    // without testing the result prints nothing. The size test matters because with a size of 0
    // there is no byte to hold the terminator.
    t.getMenuItemText = [](std::uint16_t, char* text, std::size_t size) {
        if (text && size > 0)
            text[0] = '\0';
        return false;
    };
    // Writes tenths as decimal text and drops a zero fraction: 125 gives "12.5", 120 gives "12"
    // and 5 gives "0.5". The buffer size is not passed in, so the caller must provide the 8 bytes
    // that the snprintf calls assume. A null buffer is ignored.
    t.formatTenths = [](char* text, std::uint16_t tenths) {
        if (!text)
            return;
        // A 16-bit count of tenths has a whole part of at most 6553, so the modulo never changes
        // the value. It fixes the whole part at four digits, and the longest possible text, such
        // as "6553.5", takes 7 bytes with its terminator and fits the 8.
        const unsigned whole = (tenths / 10u) % 10000u;
        if (tenths % 10u == 0)
            std::snprintf(text, 8, "%u", whole);
        else
            std::snprintf(text, 8, "%u.%u", whole, tenths % 10u);
    };
    // The length is not formatted at all. The buffer only becomes an empty string, so a caller
    // that appends or displays it still has terminated text.
    t.formatMeasureText = [](std::int32_t, char* text, std::size_t size) {
        if (text && size > 0)
            text[0] = '\0';
    };
    t.setDlgText = [](DialogContext*, int, const char*) {};
    return t;
}

// Gives the layout view's services for a program with no page display. Drawing, clipping and the
// push and pop calls do nothing, so pairs of them stay balanced without any state being kept.
// Conversions and queries answer values that calculations can go on with, such as a scale ratio of
// one to one.
ViewServices NeutralView()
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
    // Reports success without laying out any page, so an edit that ends by refreshing a range of
    // pages is not turned into a failure.
    t.relayoutPageRange = [](std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t,
                             std::int16_t, std::int16_t, std::int16_t) { return lc::kNoErr; };
    // Both words are written without a null test, so the caller must pass two valid pointers.
    // Writing them matters because there is no result that could warn the caller off uninitialised
    // words.
    t.newPageViewWords = [](std::int16_t* word12, std::int16_t* word14) {
        *word12 = 0;
        *word14 = 0;
    };
    t.isLayoutViewFront = [] { return false; };
    t.applyViewOptions = [](std::int16_t, std::int16_t) {};
    t.setRulerUnits = [](std::uint16_t, std::uint16_t) {};
    // A null device context means that no device information can be had, so callers must test it
    // before asking for device metrics. releaseDeviceIC accepts whatever it is given and does
    // nothing, which keeps the get and release pair usable.
    t.getDeviceIC = [](const char*, const char*, const char*) { return HDC{0}; };
    t.releaseDeviceIC = [](HDC) {};
    // The vertical ratio is 1/1, so a length of 300 scaled by numY and denY stays 300, and the
    // denominator is never zero for a caller that divides by it. All three outputs are written
    // without a null test.
    t.getViewScale = [](std::int16_t* zoom, std::int16_t* numY, std::int16_t* denY) {
        *zoom = 256;
        *numY = 1;
        *denY = 1;
    };
    t.centerViewOnPagePoint = [](std::int16_t, std::int16_t) {};
    // Answers a null procedure whatever the two arguments are. The caller has to test it before
    // calling through it.
    t.segDrawProc = [](std::int16_t, std::int16_t) { return SegDrawProc{nullptr}; };
    // Text block drawing: nothing interrupts, nothing is shown, page and device units are
    // the same.
    t.checkRedrawInterrupt = [] { return std::int16_t{0}; };
    t.invalidateDeviceRect = [](const ShortRect*) {};
    // The point is copied unchanged, so converting to device units and back returns the starting
    // point: (10, 20) stays (10, 20) both ways. The length conversions below keep the same rule,
    // so points and lengths agree with each other.
    t.pageToDevicePoint = [](const ShortPoint* page, ShortPoint* device) { *device = *page; };
    t.deviceToPagePoint = [](const ShortPoint* device, ShortPoint* page) { *page = *device; };
    t.pageToDeviceLengthY = [](std::int32_t length) { return length; };
    t.deviceToPageLengthX = [](std::int32_t length) { return length; };
    t.deviceToPageLengthY = [](std::int32_t length) { return length; };
    t.enumSegmentPath = [](const SEGMENT*, SegPathPointProc, void*) {
        return lc::Fail(lc::kErrRefused);   // no outlines without the page display
    };
    return t;
}

// Holds the tool state that setToolState writes and toolState reads. Lambdas without captures
// cannot carry data, so the value lives in a function-local static, made on first use with the
// value 1. It is one value for the whole process: every table NeutralTools returns shares it, and
// building a new table does not reset it.
std::int16_t& NeutralToolState()
{
    static std::int16_t state = 1;
    return state;
}

// Gives the layout tools' services without any tools. Redraw, wrap and undo requests are dropped,
// and geometry questions answer that there is nothing to work with. Unlike the rest of this table,
// the tool state is really kept, so code that sets a tool and reads it back gets the same number.
ToolsServices NeutralTools()
{
    ToolsServices t{};
    // The lambda's deduced return type drops the reference, so callers receive a copy and can
    // change the state only through setToolState.
    t.toolState = [] { return NeutralToolState(); };
    t.invalSegment = [](const SEGMENT*) {};
    t.invalLayerSegs = [](HSTORELIST, std::int32_t) {};
    t.invalPubView = [] {};
    t.drawSegHandles = [](const SEGMENT*, std::int16_t) {};
    t.markWrapAffectedBlocks = [](const SEGMENT*) {};
    t.recomputePageTextWrap = [] {};
    t.recomputePendingTextWrap = [] {};
    t.applyMasterWraps = [](std::int32_t, std::int32_t, std::uint16_t, const ShortRect*) {};
    // The rectangle is not written when the answer is false, so a caller must not go on to use it
    // as bounds.
    t.getSegBounds = [](const SEGMENT*, ShortRect*) { return false; };
    t.resizePolygonBase = [](SEGMENT*, const ShortRect*) {};
    t.limitMoveToPasteboard = [](const SEGMENT*, std::int32_t*) {};
    // The two procedures handed in are dropped, not stored. Neither will be called later, and
    // clearUndo and commitUndo have nothing to act on.
    t.setUndo = [](std::int16_t, std::int16_t, void (*)(), void (*)()) {};
    t.clearUndo = [] {};
    t.commitUndo = [] {};
    t.commitContext = []() -> void* { return nullptr; };
    t.setGuidesUndo = [](std::int16_t) {};
    // Succeeds with no points: the count becomes 0 and the point buffer is left alone. A caller
    // must therefore go by the count, since the success code alone does not mean that there is an
    // outline.
    t.frameInteriorOutline = [](const SEGMENT*, ShortPoint*, std::int32_t, std::int32_t* count) {
        *count = 0;
        return lc::kNoErr;
    };
    t.setToolState = [](std::int16_t state) { NeutralToolState() = state; };
    t.exitToolMode = [](std::int16_t) {};
    t.computeMaxViewScale = [] {};
    t.toolboxButtonOfState = [](std::int16_t) { return std::int16_t{0}; };
    t.setColumnGuides = [](const DEFAULTSREC*, std::uint16_t, std::uint16_t, MasterPageRecord*,
                           MasterPageRecord*) {};
    // The array bound in the parameter is only a notation, since the function receives a pointer.
    // The caller must really own four words, and all four are written.
    t.getSelectionFeatureWords = [](std::int16_t, std::uint16_t words[4]) {
        words[0] = 0;
        words[1] = 0;
        words[2] = 100;
        words[3] = 100;
    };
    // No autoflow and no threads: text left over stays unplaced; nothing pushes text.
    t.autoflowNextBlock = [](ComposeState*) { return std::int16_t{0}; };
    t.flowIntoNextFrame = [](ComposeState*, const SEGMENT*, std::int16_t) {
        return lc::Fail(kErrServiceMissing);
    };
    // The column rectangle is not written. The negative answer is the only result, so a caller
    // must look at it before placing text in the rectangle.
    t.nextAutoflowColumn = [](ShortRect*, std::int16_t, std::int16_t, std::int32_t,
                              std::int32_t) { return std::int16_t{-1}; };
    t.wrapTextAroundSeg = [](std::int32_t, SEGMENT*, HSTORELIST, std::int16_t) {
        return lc::kNoErr;
    };
    t.fitWrapBoundary = [](const SEGMENT*, const ShortRect*) { return lc::kNoErr; };
    // Still runs the caller's change, because skipping it would lose the edit itself and not just
    // the layout adjustment around it. The change's own error is passed back unaltered, and a null
    // change counts as success. The context goes through untouched and may be null if the change
    // allows it.
    t.adjustLayoutToMaster = [](std::int16_t, std::int32_t, std::int32_t,
                                lc::ErrCode (*change)(void*), void* context) {
        return change ? change(context) : lc::kNoErr;
    };
    t.updateToolCursor = [] {};
    return t;
}

// Gives the editing services without a selection or a text cursor. Display and selection requests
// are quiet, while operations that would alter stories, the clipboard or placed objects fail with
// kErrServiceMissing, so a caller cannot take a change that never happened for a finished one.
EditServices NeutralEdit()
{
    EditServices t{};
    t.selectByClick = [](LayoutEvent*, std::int16_t*) { return std::int16_t{0}; };
    t.deselectByClick = [](LayoutEvent*, std::int16_t*) {};
    t.selectByMarquee = [](LayoutEvent*, std::int16_t*) {};
    t.deleteSelectedSegments = [](std::int16_t*) {};
    t.clearInlineGraphicSelection = [] {};
    t.singleCroppableSelected = [] { return false; };
    t.deleteEmptiedStory = [](PUBCONTEXT*, std::int32_t) { return lc::Fail(kErrServiceMissing); };
    t.deselectLayerObjects = [](std::int32_t) {};
    t.selectLayerObjects = [](std::int32_t, std::int16_t) {};
    // A zero list handle stands for no clipboard list. Callers must test it before counting or
    // reading records.
    t.clipboardObjectList = [] { return HSTORELIST{0}; };
    t.clipboardContentList = [] { return HSTORELIST{0}; };
    t.deselectAll = [] {};
    t.selectSegment = [](const SEGREF*, PUBCONTEXT*) {};
    t.closeSelectionStory = [] {};
    t.leaveTextEdit = [] {};
    t.deselectSegments = [](std::int16_t*, std::int16_t, std::int32_t) {};
    t.returnToPointerTool = [] {};
    t.invalStoryRange = [](HSTORE, std::int32_t, std::int32_t, std::int32_t) {
        return lc::Fail(kErrServiceMissing);
    };
    t.invalOpenStoryRange = [](StoryStorage*, std::int32_t, std::int32_t) {
        return lc::Fail(kErrServiceMissing);
    };
    t.insertMarkerChar = [](StoryStorage*, std::int32_t, std::uint8_t) {
        return lc::Fail(kErrServiceMissing);
    };
    t.copySelectionToClipboard = [] { return lc::Fail(kErrServiceMissing); };
    t.pasteClipboard = [] { return lc::Fail(kErrServiceMissing); };
    t.pasteIntoPub = [](std::int32_t, std::int32_t) { return lc::Fail(kErrServiceMissing); };
    t.copyItemsBetweenPages = [](const PageObjectsPlace*, const PageObjectsPlace*, std::int32_t) {
        return lc::Fail(kErrServiceMissing);
    };
    t.insertInlineGraphic = [](const SEGMENT*, std::int16_t*) {
        return lc::Fail(kErrServiceMissing);
    };
    // True for any width and height, so no size limit is applied here to an inline object.
    t.inlineExtentFits = [](std::int32_t, std::int32_t) { return true; };
    t.getTextSelRange = [](std::int32_t*, std::int32_t*, std::int32_t*) { return false; };
    // The pointer is cleared before the error is returned, so a cleanup path that closes whatever
    // was opened finds null and not a stale address. The address of the caller's pointer itself
    // must be valid.
    t.openSelectionStory = [](StoryStorage** storage) {
        *storage = nullptr;
        return lc::Fail(kErrServiceMissing);
    };
    // The three buffers keep what the caller had in them, and there is no result to say so.
    // Callers must fill them with usable values before asking.
    t.getTypingSpecs = [](std::uint8_t*, std::uint8_t*, std::uint8_t*) {};
    t.setTypingSpecs = [](const std::uint8_t*, const std::uint8_t*, const std::uint8_t*) {};
    t.refreshTypingSpecs = [] {};
    t.locateTextSelection = [] { return lc::kNoErr; };
    t.startCaret = [] {};
    t.prepareCaretGeometry = [] {};
    t.holdCaret = [] {};
    t.resumeCaret = [] {};
    t.expandToParagraphs = [](StoryStorage*, std::int32_t*, std::int32_t*) {
        return lc::Fail(kErrServiceMissing);
    };
    // The count is set to 0 along with the error, so a caller that adjusts text positions by the
    // number removed moves nothing even if it looks at the count first.
    t.removeMarkerChars = [](StoryStorage*, std::int32_t, std::int32_t, std::int32_t* removed) {
        *removed = 0;
        return lc::Fail(kErrServiceMissing);
    };
    t.recomposeSpecRange = [](std::int32_t, std::int32_t, std::int16_t) {
        return lc::Fail(kErrServiceMissing);
    };
    t.removeTextSelMark = [](std::int16_t) {};
    t.forgetTextSelStory = [] {};
    t.caretAroundPaint = [](std::int16_t) {};
    t.redrawTextHighlight = [] {};
    t.collectTypeAhead = [] {};
    t.advanceCaret = [](StoryStorage*, std::int32_t) {};
    t.adjustSelectionForEdit = [](StoryStorage*, std::int32_t, std::int32_t) {};
    // Every text position is answered as not placed, without looking at the story, so a caller
    // finds no page to turn to.
    t.findPageOfTextPos = [](std::int32_t, std::int32_t) { return kPageOfTextNotPlaced; };
    t.setTextSelEnds = [](std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
        return lc::Fail(kErrServiceMissing);
    };
    t.loadTypeSpecsAt = [](std::int32_t, std::int32_t) {};
    // The flag is cleared when the pointer is given, but false does not mean here that the styles
    // were compared and found equal. The error code has to be tested first.
    t.anyStyleChanged = [](HSTORELIST, bool* changed) {
        if (changed)
            *changed = false;
        return lc::Fail(kErrServiceMissing);
    };
    // Both flags are optional and are cleared independently, so passing null for one does not keep
    // the other from being set. The two spec buffers are not written, which makes the error the
    // only safe thing to act on.
    t.getStyleChange = [](HSTORELIST, HSTORELIST, std::int32_t, std::uint8_t*, std::uint8_t*,
                          bool* removed, bool* changed) {
        if (removed)
            *removed = false;
        if (changed)
            *changed = false;
        return lc::Fail(kErrServiceMissing);
    };
    t.reformatAfterStyleChange = [](PUBCONTEXT*, HSTORELIST, HSTORELIST, std::int16_t) {
        return lc::Fail(kErrServiceMissing);
    };
    // Fails instead of quietly succeeding, since a success would let the caller go on with ink ids
    // that nothing has remapped for the target publication.
    t.mapColourInks = [](ListTransfer*, HSTORELIST, std::int16_t) {
        return lc::Fail(kErrServiceMissing);
    };
    return t;
}

// Gives the palettes' services when no palette exists. Row changes, selections and redraws are
// ignored, and every palette is reported as not shown. The list calls that return a code report
// success, so changing a list behind a palette does not fail for want of the palette.
PaletteServices NeutralPalettes()
{
    PaletteServices t{};
    t.layerRowChanged = [](std::int32_t) {};
    t.layerRowInserted = [](std::int32_t) {};
    t.layerRowRemoved = [](std::int32_t) {};
    t.selectLayerRow = [](std::int32_t) {};
    t.refreshControlPalette = [] {};
    t.redrawColorsPalette = [] {};
    t.hideColorsPalette = [] {};
    t.showColorsPalette = [] {};
    t.hidePalettes = [] {};
    t.showPalettes = [] {};
    t.syncMasterPaletteToPage = [] {};
    t.updateMasterPartner = [](std::int16_t) {};
    // This entry does real work: it hands the block being left and the block being entered to
    // MoveDocumentState, so switching between documents still moves their state with no palettes
    // present. The two 16-bit arguments are not used. An empty body here would break the switch.
    t.switchDocumentState = [](std::int16_t, std::uint8_t* leave, const std::uint8_t* enter,
                               std::int16_t) { MoveDocumentState(leave, enter); };
    t.selectedStyleKey = [] { return std::int32_t{-6}; };
    t.selectNameInList = [](std::int32_t) { return lc::kNoErr; };
    t.selectNoneInNameList = [] { return lc::kNoErr; };
    t.setNameListFlags = [](std::int32_t, std::uint16_t, bool) { return lc::kNoErr; };
    t.refreshSpecPalette = [] {};
    t.refreshPalettes = [] {};
    t.setControlPaletteUnits = [](std::uint16_t, std::uint16_t) {};
    t.isPaletteShown = [](std::int16_t) { return false; };
    t.insertPaletteRow = [](std::int16_t, std::int32_t, const char*) {};
    t.deletePaletteRow = [](std::int16_t, std::int32_t) {};
    t.renamePaletteRow = [](std::int16_t, std::int32_t, const char*) {};
    t.clearPaletteRows = [](std::int16_t) {};
    t.selectPaletteRow = [](std::int16_t, std::int32_t) {};
    t.getPaletteSelection = [](std::int16_t) { return std::int32_t{-1}; };
    t.setPaletteRedraw = [](std::int16_t, bool) {};
    t.hidePalette = [](std::int16_t) {};
    t.showPalette = [](std::int16_t) {};
    t.toolboxButton = [] { return std::int16_t{0}; };
    t.setToolboxButton = [](std::int16_t) {};
    t.setToolboxVariant = [](std::int16_t) {};
    t.setControlPaletteHandle = [](std::int16_t) {};
    return t;
}

// Gives the hyperlink services for a program that holds no links. Every object and text range is
// reported as free of links, and operations that delete, restore, copy or save them succeed
// because there is nothing to do. Deleting or copying page objects thus does not fail over links.
HyperlinkServices NeutralHyperlinks()
{
    HyperlinkServices t{};
    t.deleteObjectHyperlink = [](SEGMENT*) {};
    t.restoreObjectHyperlink = [](const SEGMENT*) {};
    t.hasHyperlink = [](const SEGMENT*) { return false; };
    t.updateObjectHyperlinks = [](SEGMENT*) { return lc::kNoErr; };
    t.hyperContentConsent = [](const SEGMENT*, const SEGMENT*, std::int16_t, bool) {
        return lc::kNoErr;
    };
    t.hyperContentRemoveItem = [](const SEGMENT*) { return lc::kNoErr; };
    t.deleteStoryHyperlinks = [](HSTORE, std::int32_t) {};
    // Stores 0 when a pointer is given, so the caller's variable is defined whatever it held
    // before. mergeGroupHyperlinks ignores its arguments and accepts that 0 like any other value.
    t.prepareGroupHyperlinks = [](std::uint32_t* data) {
        if (data)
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
    // Answers 0 instead of a handle, and deleteNavigationHistory ignores what it gets, so the 0
    // can be handed back without a test. The link list pair below works the same way.
    t.createNavigationHistory = [] { return std::uint32_t{0}; };
    t.deleteNavigationHistory = [](std::uint32_t) {};
    t.createLinkList = [](std::uint16_t, std::uint16_t) { return std::uint32_t{0}; };
    t.deleteLinkList = [](std::uint32_t) {};
    t.isSourceMarkerAt = [](HSTORE, std::int32_t, std::uint32_t) { return false; };
    t.isAnchorMarkerAt = [](HSTORE, std::int32_t, std::uint32_t) { return false; };
    t.deleteRangeHyperlinks = [](HSTORE, std::int32_t, std::uint32_t, std::uint32_t) {};
    t.rangeHasLinkMarkers = [](HSTORE, std::int32_t, std::uint32_t, std::uint32_t) {
        return false;
    };
    // With no links removed, the start of the remaining piece is the start that was passed in, and
    // no link is left open: a range starting at 40 gives 40 and 0. Both outputs must be valid
    // pointers, since they are written without a test.
    t.deleteTextLinks = [](HSTORE, std::int32_t, std::uint32_t start, std::uint32_t,
                           std::uint32_t* pieceStart, std::int16_t* open) {
        *pieceStart = start;
        *open = 0;
        return lc::kNoErr;
    };
    t.restoreTextLinks = [](StoryStorage*, std::uint32_t, std::uint32_t) { return lc::kNoErr; };
    t.markDeadLinkMarkers = [](StoryStorage*, std::uint32_t, std::uint32_t) { return 0u; };
    t.notifyStoryEditorOpened = [] { return lc::kNoErr; };
    t.objectHyperlinkTarget = [](const SEGMENT*, char*, std::size_t) { return false; };
    // Success here means only that nothing went wrong. The flag says whether a link was made, and
    // it is always false, so callers must check both.
    t.linkObjectToNamed = [](const SEGMENT*, const char*, bool* linked) {
        if (linked)
            *linked = false;
        return lc::kNoErr;
    };
    t.drawLinkFrames = [] {};
    return t;
}

// Both conversions return an error, so no caller takes a file for converted or saved when nothing
// was written. The codes differ: kErrCallbackInert for converting a file and kErrServiceMissing
// for saving in the older form.
ConvertServices NeutralConvert()
{
    ConvertServices t{};
    t.convertFile = [](HSTORE, HSTORE) { return kErrCallbackInert; };
    t.saveAsOlderForm = [](std::uint16_t, _FILESPEC*) { return kErrServiceMissing; };
    return t;
}

// Gives the story services in a way that fits deleting text blocks: each story is said to have one
// block, every block has an entry, and removing a block's text reports it as the last. These
// answers must be changed together, because a count of 1 beside a last-block answer of 0 would
// contradict itself.
StoryServices NeutralStories()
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
    // No story is current, which is answered as -1. Closing or reopening the current story fails
    // to match, so callers should compare the id with -1 before trying either.
    t.currentStoryId = [] { return std::int32_t{-1}; };
    t.closeCurrentStory = [] { return lc::Fail(kErrServiceMissing); };
    t.reopenCurrentStory = [](std::int32_t) { return lc::Fail(kErrServiceMissing); };
    t.dropPubStories = [](HSTORE) { return lc::kNoErr; };
    t.rebindPubStories = [](HSTORE, HSTORE) { return lc::kNoErr; };
    t.clearStorySessionBits = [](HSTORE) { return lc::kNoErr; };
    // The two buffers stay unwritten on this failure, as they do for the other spec getters below.
    // A caller must not apply them after an error.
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

// Gives the services of the story editor windows and of the language engines. A story window
// cannot be created, so the calls that take a window handle normally have no window to name. They
// still answer in full, with null pointers, empty texts and refusals, in case they are called
// anyway.
StoryEditorServices NeutralStoryEditor()
{
    StoryEditorServices t{};
    // No story window can be made, and none is ever shown.
    t.makeStoryWindow = [](TextSelection*) { return HWND{0}; };
    t.adoptStoryWindow = [](HWND) { return false; };
    t.destroyStoryWindow = [](HWND) {};
    t.bringStoryWindowForward = [](HWND) {};
    t.setStoryWindowTitle = [](HWND, const char*) {};
    // There is no result code, so all six numbers are set to zero and the caller never stores
    // uninitialised values as a window position. The rectangle needs room for four values, and
    // none of the pointers may be null.
    t.getStoryWindowPlacement = [](HWND, std::int32_t rect[4], std::int32_t* value1,
                                   std::int32_t* value2) {
        rect[0] = rect[1] = rect[2] = rect[3] = 0;
        *value1 = 0;
        *value2 = 0;
    };
    t.setStoryWindowPlacement = [](HWND, const std::int32_t*, std::int32_t, std::int32_t) {};
    // The cast gives the lambda the pointer return type that the entry needs. Callers receive null
    // and must test it, while unlockStoryWindowTypingSpec may be called regardless because it does
    // nothing.
    t.storyWindowTypingSpec = [](HWND) { return static_cast<std::uint8_t*>(nullptr); };
    t.unlockStoryWindowTypingSpec = [](HWND) {};
    t.dropStoryWindowTypingSpec = [](HWND) {};
    t.setStoryWindowTypingSpec = [](HWND, const std::uint8_t*, const std::uint8_t*) {
        return lc::Fail(lc::kErrRefused);
    };
    t.storyWindowSelection = [](HWND) { return static_cast<TextSelection*>(nullptr); };
    t.setStoryWindowSelection = [](HWND, std::int32_t, std::int32_t, std::int16_t) {
        return lc::Fail(lc::kErrRefused);
    };
    t.redrawStoryWindow = [](HWND) {};
    t.redrawStoryWindowSelection = [](HWND) {};
    t.runStoryWindowCommand = [](HWND, std::uint16_t) {};
    t.typeInStoryWindow = [](HWND, std::uint16_t) {};
    t.clearStoryWindowSelection = [](HWND) { return lc::Fail(lc::kErrRefused); };
    t.applyStoryWindowColor = [](HWND, std::int16_t) { return lc::Fail(lc::kErrRefused); };
    // The flag is cleared before refusing, so a caller that redraws only when something changed
    // does not redraw after this failure.
    t.applyStoryWindowTint = [](HWND, std::int16_t, bool* changed) {
        *changed = false;
        return lc::Fail(lc::kErrRefused);
    };
    t.copyStoryWindowSelection = [](HWND) {};
    t.cutStoryWindowSelection = [](HWND) {};
    t.pasteIntoStoryWindow = [](HWND) {};
    t.forgetStoryEdUndo = [] {};
    t.storyWindowUndoState = [](HWND, std::uint16_t* label) {
        *label = 0;
        return false;
    };
    t.storyWindowCanPaste = [] { return false; };
    t.isStoryEditorActive = [] { return false; };
    // No linguistic module is loaded: no language has an engine.
    t.getLanguageCode = [](std::int16_t) { return std::uint16_t{0}; };
    t.defaultLingLanguage = [] { return std::int16_t{0}; };
    t.selectLingLanguage = [](std::int16_t) { return false; };
    t.lingNotice = [](std::int16_t) {};
    // Offset and length are set to 0 as well as the negative answer being given, so a caller that
    // ignores the answer selects an empty word at the start instead of a random range. Both
    // pointers must be valid.
    t.lingWordScan = [](const char*, std::int32_t, std::int32_t* offset, std::int32_t* length) {
        *offset = 0;
        *length = 0;
        return std::int16_t{-1};
    };
    // The terminator is written only if the buffer has room for at least one byte, so size 0 or a
    // negative size leaves the buffer alone. The pointer itself is not tested and must be valid
    // whenever the size is positive.
    t.lingAlternatives = [](const char*, char* buffer, std::int32_t size) {
        if (size > 0)
            buffer[0] = '\0';
        return std::int16_t{-1};
    };
    t.lingWordOp = [](std::int16_t, std::int16_t, const char*, std::int32_t, std::int16_t) {
        return std::int16_t{-1};
    };
    t.openHeldStory = [] {};
    t.lingManagerRunning = [] { return false; };
    t.loadHyphenator = [](std::int16_t) { return lc::Fail(kErrServiceMissing); };
    t.releaseHyphenator = [](std::int16_t) {};
    // The byte buffer for the points is not cleared. After false its contents mean nothing, and
    // the caller must treat the word as having no break points.
    t.hyphenationPoints = [](std::int16_t, std::uint16_t, const char*, std::int32_t,
                             std::uint8_t*) { return false; };
    t.languageName = [](std::int16_t, char* name, std::int32_t size) {
        if (size > 0)
            name[0] = '\0';
        return false;
    };
    t.languageList = [](LingLanguageListEntry*, std::int32_t) { return std::int32_t{-1}; };
    // The language number is set to 0 when a pointer is given, but 0 here does not say that a
    // language was found. Only the false answer tells that the name is unknown.
    t.findLanguageByName = [](const char*, std::int16_t* language) {
        if (language)
            *language = 0;
        return false;
    };
    // No story editor window shows a story.
    t.releaseShownStory = [](HSTORE, std::int32_t) {};
    t.refreshShownStory = [](HSTORE, std::int32_t) { return lc::kNoErr; };
    t.keepStoryWindows = [](HSTORE) {};
    t.reopenStoryWindows = [](HSTORE) { return lc::kNoErr; };
    t.setStoryWindowCaretSuspended = [](HWND, bool) {};
    return t;
}

// Gives the text composition services without a composer. Requests aimed at one block, story or
// inline object fail with kErrServiceMissing, while the general recomposeStories succeeds with
// nothing done. Character folding is the exception, since it computes a real result for a small
// range.
ComposeServices NeutralCompose()
{
    ComposeServices t{};
    t.recomposeTextBlock = [](std::int32_t, std::int16_t, std::int16_t) {
        return lc::Fail(kErrServiceMissing);
    };
    t.recomposeStoryFrom = [](std::int32_t, std::int32_t, PUBCONTEXT*) {
        return lc::Fail(kErrServiceMissing);
    };
    t.removeInlineObjectAt = [](const SEGPOS*, PUBCONTEXT*) {
        return lc::Fail(kErrServiceMissing);
    };
    t.recomposeStories = [](std::int16_t) { return lc::kNoErr; };
    t.checkFontList = [](std::int16_t) {};
    // The new id is set to -1 together with the error, so a caller that keeps the id cannot point
    // at an existing style by accident. The pointer may be null.
    t.addStyleRecord = [](HSTORELIST, std::int32_t, const char*, const std::uint8_t*,
                          const std::uint8_t*, const std::uint8_t*, std::int32_t* newId) {
        if (newId)
            *newId = -1;
        return lc::Fail(kErrServiceMissing);
    };
    t.releaseFont = [](std::uint32_t) {};
    t.getRuleSetEntry = [](std::int32_t, std::uint8_t*) { return false; };
    t.charClassFlags = [](std::uint8_t) { return std::uint16_t{0}; };
    // Without the code-page tables only code page 949's full-width ASCII row (0xA3A1-0xA3FE)
    // folds: to its ASCII byte, letters to capitals. Everything else is left as it is.
    t.cjkFoldChar = [](std::int16_t script, std::uint16_t code, std::int16_t foldClass,
                       std::uint16_t) -> std::uint16_t {
        // Anything outside script 3, fold class 3 and the stated code range returns unchanged, so
        // callers may pass every character through without checking it first.
        if (script != 3 || foldClass != 3 || code < 0xA3A1 || code > 0xA3FE)
            return code;
        // The row runs parallel to printable ASCII, 0xA380 above it: 0xA3B1 becomes 0x31, the
        // digit 1. 0xA3E1 becomes 0x61, a small a, and the next line takes off 32 to give 0x41, a
        // capital A. The casts are needed because the arithmetic is done in int.
        const auto ascii = static_cast<std::uint16_t>(code - 0xA380);
        return ascii >= 'a' && ascii <= 'z' ? static_cast<std::uint16_t>(ascii - 32) : ascii;
    };
    return t;
}

// Gives the services for links to external files when no link is kept. Creating, deleting and
// refreshing links succeed, so placing or removing an object does not fail for want of a link
// record. Asking for a linked file's path is refused, as there is no path to give.
LinkServices NeutralLinks()
{
    LinkServices t{};
    // Success comes with the link id -1, meaning that no link was made. Callers must store that id
    // as it is and not take the success code as proof of a link.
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
    t.checkBookPubLinks = [] { return std::int16_t{0}; };
    t.checkLinksBeforePrint = [](const char*, std::int16_t) { return std::int16_t{9}; };
    // The path is emptied before the refusal if there is room for a terminator, so a message built
    // from the buffer shows nothing instead of stray characters.
    t.linkedFilePath = [](const PUBCONTEXT*, std::int32_t, char* out, std::size_t size) {
        if (size > 0)
            out[0] = '\0';
        return lc::kErrRefused;
    };
    // Without the links code no publication holds filter records: a filter's format (above
    // 500) names none.
    t.carryLinkFilter = [](const PUBCONTEXT*, PUBCONTEXT*, std::uint16_t format,
                           std::uint16_t* carried) {
        *carried = format > 500 ? std::uint16_t{0} : format;
        // Format 500 is carried over as 500, while 501 becomes 0. Both cases are a success and the
        // output is always written, so the caller must recognise a dropped filter by the 0 and not
        // by an error.
        return lc::kNoErr;
    };
    t.prepareSaveAsLinks = [](const _FILESPEC*, std::int16_t) { return std::int16_t{1}; };
    t.finishSaveAsLinks = [](std::int16_t) {};
    return t;
}

// Gives the plug-in services. Notices and script recording requests are ignored, but PostScript
// events are still dispatched, so this table is not wholly inert.
PluginServices NeutralPlugins()
{
    PluginServices t{};
    t.notifyObjectGone = [](PUBCONTEXT*, std::int32_t) {};
    t.suspendScriptRecording = [] {};
    t.resumeScriptRecording = [] {};
    // False tells the caller that no plug-in took over the reopening. Neither the number nor the
    // error code is written, so both are worth reading only after true.
    t.runInstalledReopen = [](std::int16_t*, lc::ErrCode*) { return false; };
    t.recordPendingCommand = [](std::uint16_t) {};
    // Passes the event and its data straight to the platform's dispatcher and returns the
    // dispatcher's result. The channel argument is not used here, so a caller must not expect this
    // function to write anything to it.
    t.sendPostScriptSection = [](std::int32_t event, void* data, PostScriptChannel*) {
        return LCSetupAndDispatchEvent(event, data);
    };
    t.nextPostScriptResourceName = []() -> const char* { return nullptr; };
    return t;
}

// Gives the font mapping services, all of which refuse. openContext fails first and does not write
// its handle, so a caller that stops at that error never needs the other calls. closeContext does
// nothing, which keeps an unconditional close on a cleanup path harmless.
FontMapServices NeutralFontMap()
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

namespace {

// Visits every neutral table, in the order of store/Services.h.
template <typename Visit>
void ForEachNeutralTable(Visit&& visit)
{
    // Each table has its own struct type, so the visitor must be a generic callable that accepts
    // them all. The tables are temporaries that die when each visit returns, so a visitor must
    // copy what it wants to keep. A table left out of this list would be neither registered by
    // RegisterNeutralServices nor recognised by ListNeutralEntries.
    visit(NeutralShell());
    visit(NeutralView());
    visit(NeutralTools());
    visit(NeutralEdit());
    visit(NeutralPalettes());
    visit(NeutralHyperlinks());
    visit(NeutralConvert());
    visit(NeutralStories());
    visit(NeutralStoryEditor());
    visit(NeutralCompose());
    visit(NeutralLinks());
    visit(NeutralPlugins());
    visit(NeutralFontMap());
}

}  // namespace

// Registers the inert table of each provider that has nothing registered yet and returns the first
// error met, or kNoErr. Work is done by whole tables: the provider name decides, not the single
// entry. Once every provider has a table, calling it again registers nothing.
lc::ErrCode RegisterNeutralServices()
{
    // A table not registered lists every one of its entries under its provider's name.
    std::set<std::string> missing;
    // Many entries share one provider name, and the set reduces them to one each. It holds strings
    // and not pointers, so names are compared by their characters and not by address.
    for (const MissingService& entry : ListUnregisteredServices())
        missing.insert(entry.provider);
    lc::ErrCode first = lc::kNoErr;
    ForEachNeutralTable([&missing, &first](const auto& table) {
        // The first entry's provider name stands for the whole table, which relies on each table
        // having at least one entry and using a single provider name throughout.
        if (missing.count(ServiceEntriesOf(table).front().provider) == 0)
            return;
        // The registration sits in the initialiser of the if, so it runs for every missing table
        // even after an earlier one has failed. Only the assignment depends on the condition:
        // results of success, error A and error B return A, with the third table still attempted.
        if (const lc::ErrCode err = RegisterServices(table); first == lc::kNoErr)
            first = err;
    });
    return first;
}

// Lists the registered entries that still run an inert function. It works by comparing addresses,
// which is possible because building a table again yields the same function for the same lambda.
std::vector<MissingService> ListNeutralEntries()
{
    std::vector<ServiceEntry> neutral;
    ForEachNeutralTable([&neutral](const auto& table) {
        for (const ServiceEntry& entry : ServiceEntriesOf(table))
            neutral.push_back(entry);
    });
    std::vector<MissingService> still;
    // Null functions are skipped, since an unset entry is not an inert one. The names are compared
    // as well as the address because a linker may fold functions with identical bodies into one.
    // Many empty callbacks here could then share an address, and an entry would match under
    // another entry's name.
    for (const ServiceEntry& entry : ListRegisteredServices())
        for (const ServiceEntry& standIn : neutral)
            if (entry.function != nullptr && entry.function == standIn.function &&
                std::strcmp(entry.provider, standIn.provider) == 0 &&
                std::strcmp(entry.entry, standIn.entry) == 0)
                still.push_back(MissingService{entry.provider, entry.entry});
    return still;
}

// Names the entries that are expected to have no provider yet, so that ListServicesNotProvided
// does not report them. The list is built on the first call and lives until the program ends, so
// the returned reference stays valid.
const std::vector<AwaitedService>& AwaitedServices()
{
    static const std::vector<AwaitedService> awaited = {
        // FIXME(print dialog tiling record): the print and tiling words of the print dialog's
        // record that a publication's link list is built from.
        {"app", "getPrintTilingWords", "print dialog tiling record"},
        // FIXME(story removal of a text block's text): the characters and runs of one block
        // cut out of its story's text.
        {"text/stories", "removeBlockText", "story removal of a text block's text"},
        // FIXME(publication drop and rebind of the open stories): the open story list's
        // stories, windows and references of a closing publication, and their store handle
        // after Save as.
        {"text/stories", "dropPubStories", "publication drop and rebind of the open stories"},
        {"text/stories", "rebindPubStories", "publication drop and rebind of the open stories"},
        // FIXME(tool switching below the palettes): the pointer tool taken back with its
        // toolbox button, which edit/ cannot reach.
        {"edit", "returnToPointerTool", "tool switching below the palettes"},
        // FIXME(inline graphic selection): an inline graphic selected in the text as an object.
        {"edit", "clearInlineGraphicSelection", "inline graphic selection"},
        // FIXME(object transforms): the bounds of a page object with its rotation and skew.
        {"tools", "getSegBounds", "object transforms"},
        // FIXME(frame inset outline): a frame's shape moved in by its four frame insets.
        {"tools", "frameInteriorOutline", "frame inset outline"},
        // FIXME(inline graphic removal): an object placed in a story's text taken out with its
        // character.
        {"compose", "removeInlineObjectAt", "inline graphic removal"},
        // FIXME(code-page folding): the folding of double-byte characters by the code-page tables.
        {"compose", "cjkFoldChar", "code-page folding"},
        // FIXME(text threads): the marks of a text block's threads.
        {"view", "drawThreadMarks", "text threads"},
        // FIXME(view words of a new page): page record words 12 and 14 as the view sets them.
        {"view", "newPageViewWords", "view words of a new page"},
        // FIXME(view tools reset and the second view option): what the second option of the
        // publication state switches in the view, beside the rulers.
        {"view", "applyViewOptions", "view tools reset and the second view option"},
        // FIXME(the layers, master pages and styles palettes): the master partner, the style
        // name list's selection and flags.
        {"palettes", "updateMasterPartner", "the layers, master pages and styles palettes"},
        {"palettes", "selectNoneInNameList", "the layers, master pages and styles palettes"},
        {"palettes", "setNameListFlags", "the layers, master pages and styles palettes"},
        // FIXME(the formats palette): the selection's formats shown again.
        {"palettes", "refreshSpecPalette", "the formats palette"},
        // FIXME(image records of placed graphics): the image data record a placed image names,
        // released and copied with its settings.
        {"exchange/links", "releaseImageData", "image records of placed graphics"},
        {"exchange/links", "copyImageSegRecord", "image records of placed graphics"},
        {"exchange/links", "copyImageSettings", "image records of placed graphics"},
        // FIXME(links across push, pop and books): the link records after a push or before a
        // pop, and the link check of a book's publication.
        {"exchange/links", "refreshLinkRecords", "links across push, pop and books"},
        {"exchange/links", "checkBookPubLinks", "links across push, pop and books"},
    };
    return awaited;
}

// Tells whether an entry is on the awaited list. A row with a null entry name covers every entry
// of its provider. Both arguments go straight to strcmp and must not be null.
bool IsAwaitedService(const char* provider, const char* entry)
{
    for (const AwaitedService& awaited : AwaitedServices())
        if (std::strcmp(awaited.provider, provider) == 0 &&
            (awaited.entry == nullptr || std::strcmp(awaited.entry, entry) == 0))
            return true;
    return false;
}

// Lists what still lacks a real provider and is not excused by AwaitedServices. It can be called
// before or after RegisterNeutralServices: a missing entry turns up among the unregistered ones
// before, and among the inert ones after. For example, getPrintTilingWords of "app" is left out in
// both cases, while an inert runSaveAsDialog is reported. An empty result means that nothing
// unexpected is missing.
std::vector<MissingService> ListServicesNotProvided()
{
    std::vector<MissingService> missing;
    for (const MissingService& entry : ListUnregisteredServices())
        if (!IsAwaitedService(entry.provider, entry.entry))
            missing.push_back(entry);
    // Registering an inert table takes its entries off the unregistered list, so this second pass
    // is needed to keep them from passing as provided.
    for (const MissingService& entry : ListNeutralEntries())
        if (!IsAwaitedService(entry.provider, entry.entry))
            missing.push_back(entry);
    return missing;
}
