// The registered tables live in one function-local record: registration copies a table in,
// and every caller reads the copy, so a folder's table may be a temporary.
#include "store/Services.h"

#include <type_traits>
#include <utility>

namespace {

// One entry of a table by name, and its function (null when the table does not hold it).
struct Entry {
    // Points at one of the string literals in the lists below, so it stays valid after the vector
    // that held the Entry is gone.
    const char* name;
    // Kept for null tests and for comparing addresses. The real signature is lost here, so the
    // function must not be called through this type.
    void (*function)();
    [[nodiscard]] bool Present() const { return function != nullptr; }
};

// An entry's function as a plain pointer, to compare with the same entry of another table.
template <typename Function>
void (*Raw(Function* function))()
{
    // The language allows a cast between function pointer types and keeps a null pointer null,
    // which Present relies on. A call would first need a cast back to the function's real type.
    return reinterpret_cast<void (*)()>(function);
}

// The entries of each table, in the order of its struct. Each size check fails to compile when
// an entry is added to a struct and not to its list.
template <typename Table>
constexpr bool HoldsEntries(std::size_t count)
{
    // Works because the tables are made of function pointers, which have one size here whatever
    // their signatures, so the struct's size divided by that of a pointer is the number of
    // entries.
    return sizeof(Table) == count * sizeof(void (*)());
}

// This overload and the ones after it flatten a table into pairs of name and function, so that one
// generic Register and the listing functions can walk tables of different types. The type of the
// table chooses the overload. The result is a snapshot: it copies the pointers, and a later change
// to the table does not show in a vector already made.
std::vector<Entry> EntriesOf(const TextServices& t)
{
    // With 8-byte function pointers the six entries take 48 bytes. A seventh makes the struct 56
    // bytes and stops the build here until the number is raised. The new line in the list belongs
    // to the same change, because the comparison is between the struct and this number.
    static_assert(HoldsEntries<TextServices>(6));
    return {
        {"initDefaultSpecs", Raw(t.initDefaultSpecs)},
        {"findStyleByName", Raw(t.findStyleByName)},
        {"clearNewStyleFlags", Raw(t.clearNewStyleFlags)},
        {"addNewStylesToNameList", Raw(t.addNewStylesToNameList)},
        {"rebindStyleNameList", Raw(t.rebindStyleNameList)},
        {"restyleTypeRun", Raw(t.restyleTypeRun)},
    };
}

// The name isPrinting also stands in the list of PrintServices, so a name identifies an entry only
// within its table. Code that searches the combined listings has to match the provider, here
// "view", together with the name.
std::vector<Entry> EntriesOf(const ViewServices& t)
{
    static_assert(HoldsEntries<ViewServices>(37));
    return {
        {"viewHalfScale", Raw(t.viewHalfScale)},
        {"isPrinting", Raw(t.isPrinting)},
        {"drawSegment", Raw(t.drawSegment)},
        {"drawLine", Raw(t.drawLine)},
        {"pushClipRect", Raw(t.pushClipRect)},
        {"popClip", Raw(t.popClip)},
        {"drawThreadMarks", Raw(t.drawThreadMarks)},
        {"beginOffscreen", Raw(t.beginOffscreen)},
        {"endOffscreen", Raw(t.endOffscreen)},
        {"setViewSize", Raw(t.setViewSize)},
        {"refreshPageIconBar", Raw(t.refreshPageIconBar)},
        {"pushWindowDC", Raw(t.pushWindowDC)},
        {"popWindowDC", Raw(t.popWindowDC)},
        {"updatePubWindow", Raw(t.updatePubWindow)},
        {"openDisplayDevice", Raw(t.openDisplayDevice)},
        {"closeTargetDevice", Raw(t.closeTargetDevice)},
        {"placePageIconBar", Raw(t.placePageIconBar)},
        {"updateSelectionCenter", Raw(t.updateSelectionCenter)},
        {"setPaintSuppressed", Raw(t.setPaintSuppressed)},
        {"relayoutPageRange", Raw(t.relayoutPageRange)},
        {"newPageViewWords", Raw(t.newPageViewWords)},
        {"isLayoutViewFront", Raw(t.isLayoutViewFront)},
        {"applyViewOptions", Raw(t.applyViewOptions)},
        {"setRulerUnits", Raw(t.setRulerUnits)},
        {"getDeviceIC", Raw(t.getDeviceIC)},
        {"releaseDeviceIC", Raw(t.releaseDeviceIC)},
        {"getViewScale", Raw(t.getViewScale)},
        {"centerViewOnPagePoint", Raw(t.centerViewOnPagePoint)},
        {"segDrawProc", Raw(t.segDrawProc)},
        {"checkRedrawInterrupt", Raw(t.checkRedrawInterrupt)},
        {"invalidateDeviceRect", Raw(t.invalidateDeviceRect)},
        {"pageToDevicePoint", Raw(t.pageToDevicePoint)},
        {"deviceToPagePoint", Raw(t.deviceToPagePoint)},
        {"pageToDeviceLengthY", Raw(t.pageToDeviceLengthY)},
        {"deviceToPageLengthX", Raw(t.deviceToPageLengthX)},
        {"deviceToPageLengthY", Raw(t.deviceToPageLengthY)},
        {"enumSegmentPath", Raw(t.enumSegmentPath)},
    };
}

// Registration asks for the whole table: with 91 of these 92 functions set, Register refuses it
// and the shell slot stays as it was. A provider that has nothing to do for some entry must still
// supply a function for it, for example one with an empty body.
std::vector<Entry> EntriesOf(const ShellServices& t)
{
    // Removing an entry trips the check as well as adding one: 92 pointers of 8 bytes make 736
    // bytes, and 91 make 728, which no longer equals the expected size.
    static_assert(HoldsEntries<ShellServices>(92));
    return {
        {"errorAlert", Raw(t.errorAlert)},
        {"errorAlertWithReason", Raw(t.errorAlertWithReason)},
        {"errorAlertText", Raw(t.errorAlertText)},
        {"errorAlertReasonTexts", Raw(t.errorAlertReasonTexts)},
        {"beginProgress", Raw(t.beginProgress)},
        {"stepProgress", Raw(t.stepProgress)},
        {"setProgressLine1", Raw(t.setProgressLine1)},
        {"setProgressLine2", Raw(t.setProgressLine2)},
        {"endProgress", Raw(t.endProgress)},
        {"setProgressChunk", Raw(t.setProgressChunk)},
        {"pollProgressCancel", Raw(t.pollProgressCancel)},
        {"isProgressShown", Raw(t.isProgressShown)},
        {"runDialog", Raw(t.runDialog)},
        {"runLayerDialog", Raw(t.runLayerDialog)},
        {"runGoToPageDialog", Raw(t.runGoToPageDialog)},
        {"setWaitCursor", Raw(t.setWaitCursor)},
        {"countOpenPubs", Raw(t.countOpenPubs)},
        {"findPubWindowByFile", Raw(t.findPubWindowByFile)},
        {"pubStateBlock", Raw(t.pubStateBlock)},
        {"allocWindowMenuId", Raw(t.allocWindowMenuId)},
        {"freeWindowMenuId", Raw(t.freeWindowMenuId)},
        {"windowMenuRecordHolds", Raw(t.windowMenuRecordHolds)},
        {"notifyWindowMenuItem", Raw(t.notifyWindowMenuItem)},
        {"getPrintTilingWords", Raw(t.getPrintTilingWords)},
        {"queryAlert", Raw(t.queryAlert)},
        {"runSaveAsDialog", Raw(t.runSaveAsDialog)},
        {"noteOpenedFile", Raw(t.noteOpenedFile)},
        {"closePubWindow", Raw(t.closePubWindow)},
        {"activatePreviousWindow", Raw(t.activatePreviousWindow)},
        {"refreshPubWindowTitle", Raw(t.refreshPubWindowTitle)},
        {"bringMainWindowToTop", Raw(t.bringMainWindowToTop)},
        {"activatePubWindow", Raw(t.activatePubWindow)},
        {"runDocSetupDialog", Raw(t.runDocSetupDialog)},
        {"runOpenDialog", Raw(t.runOpenDialog)},
        {"askYesNo", Raw(t.askYesNo)},
        {"openPubWindow", Raw(t.openPubWindow)},
        {"addWindowMenuItem", Raw(t.addWindowMenuItem)},
        {"removeWindowMenuItem", Raw(t.removeWindowMenuItem)},
        {"storyWindowMadeCurrent", Raw(t.storyWindowMadeCurrent)},
        {"placeWindowBehind", Raw(t.placeWindowBehind)},
        {"formatTenths", Raw(t.formatTenths)},
        {"formatMeasureText", Raw(t.formatMeasureText)},
        {"setDlgText", Raw(t.setDlgText)},
        {"messageBeep", Raw(t.messageBeep)},
        {"dlgListInsert", Raw(t.dlgListInsert)},
        {"dlgListDelete", Raw(t.dlgListDelete)},
        {"dlgListReset", Raw(t.dlgListReset)},
        {"dlgListGetSel", Raw(t.dlgListGetSel)},
        {"dlgListSetSel", Raw(t.dlgListSetSel)},
        {"setDlgItemRedraw", Raw(t.setDlgItemRedraw)},
        {"insertStyleMenuItem", Raw(t.insertStyleMenuItem)},
        {"renameStyleMenuItem", Raw(t.renameStyleMenuItem)},
        {"removeStyleMenuItem", Raw(t.removeStyleMenuItem)},
        {"clearStyleMenu", Raw(t.clearStyleMenu)},
        {"checkStyleMenuItem", Raw(t.checkStyleMenuItem)},
        {"styleMenu", Raw(t.styleMenu)},
        {"runStyleDialog", Raw(t.runStyleDialog)},
        {"getMenuItemText", Raw(t.getMenuItemText)},
        {"runBookDialog", Raw(t.runBookDialog)},
        {"runBookLocateDialog", Raw(t.runBookLocateDialog)},
        {"bookFileAlert", Raw(t.bookFileAlert)},
        {"runIndexOptionsDialog", Raw(t.runIndexOptionsDialog)},
        {"runIndexEntryDialog", Raw(t.runIndexEntryDialog)},
        {"runIndexReviewDialog", Raw(t.runIndexReviewDialog)},
        {"showHelpCursor", Raw(t.showHelpCursor)},
        {"leaveHelpMode", Raw(t.leaveHelpMode)},
        {"showHelp", Raw(t.showHelp)},
        {"closeHelp", Raw(t.closeHelp)},
        {"swapCurrentPub", Raw(t.swapCurrentPub)},
        {"restoreCurrentPub", Raw(t.restoreCurrentPub)},
        {"showLayoutContextMenu", Raw(t.showLayoutContextMenu)},
        {"showRulerMenu", Raw(t.showRulerMenu)},
        {"showPageIconMenu", Raw(t.showPageIconMenu)},
        {"layoutMenusShown", Raw(t.layoutMenusShown)},
        {"layoutViewOwnsPointer", Raw(t.layoutViewOwnsPointer)},
        {"rightButtonZooms", Raw(t.rightButtonZooms)},
        {"attachPageTurner", Raw(t.attachPageTurner)},
        {"detachPageTurner", Raw(t.detachPageTurner)},
        {"translateFontCommand", Raw(t.translateFontCommand)},
        {"translateSizeCommand", Raw(t.translateSizeCommand)},
        {"translateLeadingCommand", Raw(t.translateLeadingCommand)},
        {"translateSetWidthOther", Raw(t.translateSetWidthOther)},
        {"stepTypeSize", Raw(t.stepTypeSize)},
        {"runTypeSpecsDialog", Raw(t.runTypeSpecsDialog)},
        {"runParaSpecsDialog", Raw(t.runParaSpecsDialog)},
        {"runParaRulesDialog", Raw(t.runParaRulesDialog)},
        {"runTextAttrDialog", Raw(t.runTextAttrDialog)},
        {"runRangeAttrDialog", Raw(t.runRangeAttrDialog)},
        {"showProgramCursor", Raw(t.showProgramCursor)},
        {"runAboutBox", Raw(t.runAboutBox)},
        {"activateWindowByTitle", Raw(t.activateWindowByTitle)},
        {"arrangeWindows", Raw(t.arrangeWindows)},
    };
}

// ClampSegSize and SetFrameTextVertical in store/SegmentAccess.cpp call invalSegment, and the
// first also resizePolygonBase, straight from this table without a null test. That holds because
// Register takes the table only when each entry listed here is set. An entry has to be in this
// list to get that guarantee.
std::vector<Entry> EntriesOf(const ToolsServices& t)
{
    static_assert(HoldsEntries<ToolsServices>(31));
    return {
        {"toolState", Raw(t.toolState)},
        {"invalSegment", Raw(t.invalSegment)},
        {"invalLayerSegs", Raw(t.invalLayerSegs)},
        {"invalPubView", Raw(t.invalPubView)},
        {"drawSegHandles", Raw(t.drawSegHandles)},
        {"markWrapAffectedBlocks", Raw(t.markWrapAffectedBlocks)},
        {"recomputePageTextWrap", Raw(t.recomputePageTextWrap)},
        {"recomputePendingTextWrap", Raw(t.recomputePendingTextWrap)},
        {"applyMasterWraps", Raw(t.applyMasterWraps)},
        {"getSegBounds", Raw(t.getSegBounds)},
        {"resizePolygonBase", Raw(t.resizePolygonBase)},
        {"limitMoveToPasteboard", Raw(t.limitMoveToPasteboard)},
        {"setUndo", Raw(t.setUndo)},
        {"clearUndo", Raw(t.clearUndo)},
        {"commitUndo", Raw(t.commitUndo)},
        {"commitContext", Raw(t.commitContext)},
        {"setGuidesUndo", Raw(t.setGuidesUndo)},
        {"frameInteriorOutline", Raw(t.frameInteriorOutline)},
        {"setToolState", Raw(t.setToolState)},
        {"exitToolMode", Raw(t.exitToolMode)},
        {"computeMaxViewScale", Raw(t.computeMaxViewScale)},
        {"toolboxButtonOfState", Raw(t.toolboxButtonOfState)},
        {"setColumnGuides", Raw(t.setColumnGuides)},
        {"getSelectionFeatureWords", Raw(t.getSelectionFeatureWords)},
        {"autoflowNextBlock", Raw(t.autoflowNextBlock)},
        {"flowIntoNextFrame", Raw(t.flowIntoNextFrame)},
        {"nextAutoflowColumn", Raw(t.nextAutoflowColumn)},
        {"wrapTextAroundSeg", Raw(t.wrapTextAroundSeg)},
        {"fitWrapBoundary", Raw(t.fitWrapBoundary)},
        {"adjustLayoutToMaster", Raw(t.adjustLayoutToMaster)},
        {"updateToolCursor", Raw(t.updateToolCursor)},
    };
}

// clipboardContentList names the list in which the content of a frame on the internal clipboard is
// looked up. A table is accepted whole or not at all, so a first registration with any other of
// these entries null leaves that lookup without its service too.
std::vector<Entry> EntriesOf(const EditServices& t)
{
    static_assert(HoldsEntries<EditServices>(53));
    return {
        {"deselectLayerObjects", Raw(t.deselectLayerObjects)},
        {"selectLayerObjects", Raw(t.selectLayerObjects)},
        {"clipboardObjectList", Raw(t.clipboardObjectList)},
        {"clipboardContentList", Raw(t.clipboardContentList)},
        {"deselectAll", Raw(t.deselectAll)},
        {"selectSegment", Raw(t.selectSegment)},
        {"closeSelectionStory", Raw(t.closeSelectionStory)},
        {"leaveTextEdit", Raw(t.leaveTextEdit)},
        {"deselectSegments", Raw(t.deselectSegments)},
        {"returnToPointerTool", Raw(t.returnToPointerTool)},
        {"invalStoryRange", Raw(t.invalStoryRange)},
        {"invalOpenStoryRange", Raw(t.invalOpenStoryRange)},
        {"insertMarkerChar", Raw(t.insertMarkerChar)},
        {"copySelectionToClipboard", Raw(t.copySelectionToClipboard)},
        {"pasteClipboard", Raw(t.pasteClipboard)},
        {"pasteIntoPub", Raw(t.pasteIntoPub)},
        {"copyItemsBetweenPages", Raw(t.copyItemsBetweenPages)},
        {"insertInlineGraphic", Raw(t.insertInlineGraphic)},
        {"inlineExtentFits", Raw(t.inlineExtentFits)},
        {"getTextSelRange", Raw(t.getTextSelRange)},
        {"openSelectionStory", Raw(t.openSelectionStory)},
        {"getTypingSpecs", Raw(t.getTypingSpecs)},
        {"setTypingSpecs", Raw(t.setTypingSpecs)},
        {"refreshTypingSpecs", Raw(t.refreshTypingSpecs)},
        {"locateTextSelection", Raw(t.locateTextSelection)},
        {"startCaret", Raw(t.startCaret)},
        {"prepareCaretGeometry", Raw(t.prepareCaretGeometry)},
        {"holdCaret", Raw(t.holdCaret)},
        {"resumeCaret", Raw(t.resumeCaret)},
        {"expandToParagraphs", Raw(t.expandToParagraphs)},
        {"removeMarkerChars", Raw(t.removeMarkerChars)},
        {"recomposeSpecRange", Raw(t.recomposeSpecRange)},
        {"removeTextSelMark", Raw(t.removeTextSelMark)},
        {"forgetTextSelStory", Raw(t.forgetTextSelStory)},
        {"caretAroundPaint", Raw(t.caretAroundPaint)},
        {"redrawTextHighlight", Raw(t.redrawTextHighlight)},
        {"collectTypeAhead", Raw(t.collectTypeAhead)},
        {"advanceCaret", Raw(t.advanceCaret)},
        {"adjustSelectionForEdit", Raw(t.adjustSelectionForEdit)},
        {"findPageOfTextPos", Raw(t.findPageOfTextPos)},
        {"setTextSelEnds", Raw(t.setTextSelEnds)},
        {"loadTypeSpecsAt", Raw(t.loadTypeSpecsAt)},
        {"anyStyleChanged", Raw(t.anyStyleChanged)},
        {"getStyleChange", Raw(t.getStyleChange)},
        {"reformatAfterStyleChange", Raw(t.reformatAfterStyleChange)},
        {"mapColourInks", Raw(t.mapColourInks)},
        {"selectByClick", Raw(t.selectByClick)},
        {"deselectByClick", Raw(t.deselectByClick)},
        {"selectByMarquee", Raw(t.selectByMarquee)},
        {"deleteSelectedSegments", Raw(t.deleteSelectedSegments)},
        {"clearInlineGraphicSelection", Raw(t.clearInlineGraphicSelection)},
        {"singleCroppableSelected", Raw(t.singleCroppableSelected)},
        {"deleteEmptiedStory", Raw(t.deleteEmptiedStory)},
    };
}

// Some names differ by a single letter, such as hidePalette and hidePalettes or showPalette and
// showPalettes. Raw strips the signatures, so the compiler accepts a name beside the wrong member;
// the string and the member on each line have to be kept equal by hand.
std::vector<Entry> EntriesOf(const PaletteServices& t)
{
    static_assert(HoldsEntries<PaletteServices>(34));
    return {
        {"layerRowChanged", Raw(t.layerRowChanged)},
        {"layerRowInserted", Raw(t.layerRowInserted)},
        {"layerRowRemoved", Raw(t.layerRowRemoved)},
        {"selectLayerRow", Raw(t.selectLayerRow)},
        {"refreshControlPalette", Raw(t.refreshControlPalette)},
        {"redrawColorsPalette", Raw(t.redrawColorsPalette)},
        {"hideColorsPalette", Raw(t.hideColorsPalette)},
        {"showColorsPalette", Raw(t.showColorsPalette)},
        {"hidePalettes", Raw(t.hidePalettes)},
        {"showPalettes", Raw(t.showPalettes)},
        {"syncMasterPaletteToPage", Raw(t.syncMasterPaletteToPage)},
        {"updateMasterPartner", Raw(t.updateMasterPartner)},
        {"switchDocumentState", Raw(t.switchDocumentState)},
        {"selectedStyleKey", Raw(t.selectedStyleKey)},
        {"selectNameInList", Raw(t.selectNameInList)},
        {"selectNoneInNameList", Raw(t.selectNoneInNameList)},
        {"setNameListFlags", Raw(t.setNameListFlags)},
        {"refreshSpecPalette", Raw(t.refreshSpecPalette)},
        {"refreshPalettes", Raw(t.refreshPalettes)},
        {"setControlPaletteUnits", Raw(t.setControlPaletteUnits)},
        {"isPaletteShown", Raw(t.isPaletteShown)},
        {"insertPaletteRow", Raw(t.insertPaletteRow)},
        {"deletePaletteRow", Raw(t.deletePaletteRow)},
        {"renamePaletteRow", Raw(t.renamePaletteRow)},
        {"clearPaletteRows", Raw(t.clearPaletteRows)},
        {"selectPaletteRow", Raw(t.selectPaletteRow)},
        {"getPaletteSelection", Raw(t.getPaletteSelection)},
        {"setPaletteRedraw", Raw(t.setPaletteRedraw)},
        {"hidePalette", Raw(t.hidePalette)},
        {"showPalette", Raw(t.showPalette)},
        {"toolboxButton", Raw(t.toolboxButton)},
        {"setToolboxButton", Raw(t.setToolboxButton)},
        {"setToolboxVariant", Raw(t.setToolboxVariant)},
        {"setControlPaletteHandle", Raw(t.setControlPaletteHandle)},
    };
}

// Present looks for null and nothing else. Two entries of the same signature may therefore share
// one function: Register accepts the table, and the listings show the same address under both
// names.
std::vector<Entry> EntriesOf(const ColorServices& t)
{
    static_assert(HoldsEntries<ColorServices>(26));
    return {
        {"rgbTo8Bit", Raw(t.rgbTo8Bit)},
        {"releaseGraphicColors", Raw(t.releaseGraphicColors)},
        {"addGraphicColors", Raw(t.addGraphicColors)},
        {"releaseEngineHandle", Raw(t.releaseEngineHandle)},
        {"checkColorEngine", Raw(t.checkColorEngine)},
        {"adoptEngineSettings", Raw(t.adoptEngineSettings)},
        {"flattenColorSettings", Raw(t.flattenColorSettings)},
        {"installColorSettings", Raw(t.installColorSettings)},
        {"mergeEngineInks", Raw(t.mergeEngineInks)},
        {"setColorEngineValue", Raw(t.setColorEngineValue)},
        {"duplicateColorArray", Raw(t.duplicateColorArray)},
        {"reloadColorList", Raw(t.reloadColorList)},
        {"bindLayersPalette", Raw(t.bindLayersPalette)},
        {"releaseCmsProfile", Raw(t.releaseCmsProfile)},
        {"setCmsProfile", Raw(t.setCmsProfile)},
        {"cmsDataSize", Raw(t.cmsDataSize)},
        {"readCmsData", Raw(t.readCmsData)},
        {"writeCmsData", Raw(t.writeCmsData)},
        {"releaseCmsData", Raw(t.releaseCmsData)},
        {"getColorRGB", Raw(t.getColorRGB)},
        {"isColorOnOutput", Raw(t.isColorOnOutput)},
        {"inkSetupTrapLimit", Raw(t.inkSetupTrapLimit)},
        {"loadOutputColor", Raw(t.loadOutputColor)},
        {"getCmsState", Raw(t.getCmsState)},
        {"setCmsState", Raw(t.setCmsState)},
        {"checkColorName", Raw(t.checkColorName)},
    };
}

// The position of a line decides only where its entry appears in the listings, since callers reach
// a function through the struct's member. Keeping the struct's order lets the two be compared line
// by line when an entry is added.
std::vector<Entry> EntriesOf(const DialogsServices& t)
{
    static_assert(HoldsEntries<DialogsServices>(9));
    return {
        {"convertPrintFields", Raw(t.convertPrintFields)},
        {"getTargetDeviceNames", Raw(t.getTargetDeviceNames)},
        {"insertPopupItem", Raw(t.insertPopupItem)},
        {"setPopupSel", Raw(t.setPopupSel)},
        {"getPopupSel", Raw(t.getPopupSel)},
        {"openDefaultsFile", Raw(t.openDefaultsFile)},
        {"createDefaultsFile", Raw(t.createDefaultsFile)},
        {"runCommonFileDialog", Raw(t.runCommonFileDialog)},
        {"runAddWordDialog", Raw(t.runAddWordDialog)},
    };
}

// With a single entry both pairs of braces are needed: the inner pair builds the Entry, the outer
// one the vector's list of one. The table passes through the same steps as the large ones, so a
// null getProcessInkDefaults is refused too.
std::vector<Entry> EntriesOf(const PostScriptServices& t)
{
    static_assert(HoldsEntries<PostScriptServices>(1));
    return {{"getProcessInkDefaults", Raw(t.getProcessInkDefaults)}};
}

// The functions for linked files are mostly in a table of their own, LinkServices, listed under
// "exchange/links". Registering this table leaves that slot as it is, and a caller that needs both
// has to ask for both.
std::vector<Entry> EntriesOf(const ExchangeServices& t)
{
    static_assert(HoldsEntries<ExchangeServices>(19));
    return {
        {"convertImageFields", Raw(t.convertImageFields)},
        {"setLinkConvertMode", Raw(t.setLinkConvertMode)},
        {"convertLinkFields", Raw(t.convertLinkFields)},
        {"copyObjectPool", Raw(t.copyObjectPool)},
        {"closeObjectPool", Raw(t.closeObjectPool)},
        {"finishPoolCopy", Raw(t.finishPoolCopy)},
        {"copyObjectData", Raw(t.copyObjectData)},
        {"writeTransferPool", Raw(t.writeTransferPool)},
        {"readTransferPool", Raw(t.readTransferPool)},
        {"initSegDrawProcs", Raw(t.initSegDrawProcs)},
        {"setDrawArea", Raw(t.setDrawArea)},
        {"redrawSelectionFeedback", Raw(t.redrawSelectionFeedback)},
        {"readObjectPicture", Raw(t.readObjectPicture)},
        {"placeFileByCommand", Raw(t.placeFileByCommand)},
        {"fetchUrlByCommand", Raw(t.fetchUrlByCommand)},
        {"isOleServerMissing", Raw(t.isOleServerMissing)},
        {"oleUserType", Raw(t.oleUserType)},
        {"oleObjectDataSize", Raw(t.oleObjectDataSize)},
        {"changeOleLinkSource", Raw(t.changeOleLinkSource)},
    };
}

// The table is stored in one assignment after the null test. A caller that obtained it while it is
// registered therefore finds both halves of a pair, such as createLinkList and deleteLinkList, and
// need not test the second before using the first.
std::vector<Entry> EntriesOf(const HyperlinkServices& t)
{
    static_assert(HoldsEntries<HyperlinkServices>(39));
    return {
        {"deleteObjectHyperlink", Raw(t.deleteObjectHyperlink)},
        {"restoreObjectHyperlink", Raw(t.restoreObjectHyperlink)},
        {"hasHyperlink", Raw(t.hasHyperlink)},
        {"updateObjectHyperlinks", Raw(t.updateObjectHyperlinks)},
        {"hyperContentConsent", Raw(t.hyperContentConsent)},
        {"hyperContentRemoveItem", Raw(t.hyperContentRemoveItem)},
        {"deleteStoryHyperlinks", Raw(t.deleteStoryHyperlinks)},
        {"prepareGroupHyperlinks", Raw(t.prepareGroupHyperlinks)},
        {"resetHyperlinkMarks", Raw(t.resetHyperlinkMarks)},
        {"mergeGroupHyperlinks", Raw(t.mergeGroupHyperlinks)},
        {"copyObjectHyperlink", Raw(t.copyObjectHyperlink)},
        {"resetHyperlinkPending", Raw(t.resetHyperlinkPending)},
        {"updateStoryLinksOnBlockDelete", Raw(t.updateStoryLinksOnBlockDelete)},
        {"refreshHyperlinkState", Raw(t.refreshHyperlinkState)},
        {"setLinkIdTracking", Raw(t.setLinkIdTracking)},
        {"setHyperContentHold", Raw(t.setHyperContentHold)},
        {"setHyperlinkRefreshSuppressed", Raw(t.setHyperlinkRefreshSuppressed)},
        {"pushHistoryPosition", Raw(t.pushHistoryPosition)},
        {"snapshotNavigationHistory", Raw(t.snapshotNavigationHistory)},
        {"saveHyperContent", Raw(t.saveHyperContent)},
        {"rebindPublicationHyperlinks", Raw(t.rebindPublicationHyperlinks)},
        {"openHyperContentPools", Raw(t.openHyperContentPools)},
        {"selectHyperContentPub", Raw(t.selectHyperContentPub)},
        {"closeHyperContentPub", Raw(t.closeHyperContentPub)},
        {"createNavigationHistory", Raw(t.createNavigationHistory)},
        {"deleteNavigationHistory", Raw(t.deleteNavigationHistory)},
        {"createLinkList", Raw(t.createLinkList)},
        {"deleteLinkList", Raw(t.deleteLinkList)},
        {"isSourceMarkerAt", Raw(t.isSourceMarkerAt)},
        {"isAnchorMarkerAt", Raw(t.isAnchorMarkerAt)},
        {"deleteRangeHyperlinks", Raw(t.deleteRangeHyperlinks)},
        {"rangeHasLinkMarkers", Raw(t.rangeHasLinkMarkers)},
        {"deleteTextLinks", Raw(t.deleteTextLinks)},
        {"restoreTextLinks", Raw(t.restoreTextLinks)},
        {"markDeadLinkMarkers", Raw(t.markDeadLinkMarkers)},
        {"notifyStoryEditorOpened", Raw(t.notifyStoryEditorOpened)},
        {"drawLinkFrames", Raw(t.drawLinkFrames)},
        {"objectHyperlinkTarget", Raw(t.objectHyperlinkTarget)},
        {"linkObjectToNamed", Raw(t.linkObjectToNamed)},
    };
}

// StoryServices and StoryEditorServices are separate types with separate slots, "text/stories" and
// "storyeditor". One can be registered while the other is missing, so code that uses both calls
// GetServices twice and handles each code.
std::vector<Entry> EntriesOf(const StoryServices& t)
{
    static_assert(HoldsEntries<StoryServices>(19));
    return {
        {"deleteStory", Raw(t.deleteStory)},
        {"storyBlockCount", Raw(t.storyBlockCount)},
        {"hasBlockEntry", Raw(t.hasBlockEntry)},
        {"removeBlockEntry", Raw(t.removeBlockEntry)},
        {"removeBlockText", Raw(t.removeBlockText)},
        {"markBlockForRecompose", Raw(t.markBlockForRecompose)},
        {"currentStoryId", Raw(t.currentStoryId)},
        {"closeCurrentStory", Raw(t.closeCurrentStory)},
        {"reopenCurrentStory", Raw(t.reopenCurrentStory)},
        {"dropPubStories", Raw(t.dropPubStories)},
        {"rebindPubStories", Raw(t.rebindPubStories)},
        {"clearStorySessionBits", Raw(t.clearStorySessionBits)},
        {"getLayoutTypeSpec", Raw(t.getLayoutTypeSpec)},
        {"getLayoutParaSpec", Raw(t.getLayoutParaSpec)},
        {"getStoryEdSelection", Raw(t.getStoryEdSelection)},
        {"getCurrentStoryStorage", Raw(t.getCurrentStoryStorage)},
        {"getRangeTypeSpec", Raw(t.getRangeTypeSpec)},
        {"getRangeParaSpec", Raw(t.getRangeParaSpec)},
        {"selectionDiffersFromStyle", Raw(t.selectionDiffersFromStyle)},
    };
}

// The two comments inside the list only group the lines for the reader. The vector is flat, and
// the groups do not show in the listings.
std::vector<Entry> EntriesOf(const StoryEditorServices& t)
{
    // The terms add up to 47, and only the total takes part in the comparison. A new entry can be
    // a further + 1 or be folded into a term; what matters is that a struct of 48 function
    // pointers meets a sum of 48.
    static_assert(HoldsEntries<StoryEditorServices>(25 + 1 + 7 + 1 + 5 + 2 + 2 + 1 + 2 + 1));
    return {
        // The story windows.
        {"makeStoryWindow", Raw(t.makeStoryWindow)},
        {"adoptStoryWindow", Raw(t.adoptStoryWindow)},
        {"destroyStoryWindow", Raw(t.destroyStoryWindow)},
        {"bringStoryWindowForward", Raw(t.bringStoryWindowForward)},
        {"setStoryWindowTitle", Raw(t.setStoryWindowTitle)},
        {"getStoryWindowPlacement", Raw(t.getStoryWindowPlacement)},
        {"setStoryWindowPlacement", Raw(t.setStoryWindowPlacement)},
        {"storyWindowTypingSpec", Raw(t.storyWindowTypingSpec)},
        {"unlockStoryWindowTypingSpec", Raw(t.unlockStoryWindowTypingSpec)},
        {"dropStoryWindowTypingSpec", Raw(t.dropStoryWindowTypingSpec)},
        {"setStoryWindowTypingSpec", Raw(t.setStoryWindowTypingSpec)},
        {"storyWindowSelection", Raw(t.storyWindowSelection)},
        {"setStoryWindowSelection", Raw(t.setStoryWindowSelection)},
        {"redrawStoryWindow", Raw(t.redrawStoryWindow)},
        {"redrawStoryWindowSelection", Raw(t.redrawStoryWindowSelection)},
        {"runStoryWindowCommand", Raw(t.runStoryWindowCommand)},
        {"typeInStoryWindow", Raw(t.typeInStoryWindow)},
        {"clearStoryWindowSelection", Raw(t.clearStoryWindowSelection)},
        {"applyStoryWindowColor", Raw(t.applyStoryWindowColor)},
        {"applyStoryWindowTint", Raw(t.applyStoryWindowTint)},
        {"copyStoryWindowSelection", Raw(t.copyStoryWindowSelection)},
        {"cutStoryWindowSelection", Raw(t.cutStoryWindowSelection)},
        {"pasteIntoStoryWindow", Raw(t.pasteIntoStoryWindow)},
        {"forgetStoryEdUndo", Raw(t.forgetStoryEdUndo)},
        {"storyWindowUndoState", Raw(t.storyWindowUndoState)},
        {"storyWindowCanPaste", Raw(t.storyWindowCanPaste)},
        {"isStoryEditorActive", Raw(t.isStoryEditorActive)},
        // The linguistic modules.
        {"getLanguageCode", Raw(t.getLanguageCode)},
        {"defaultLingLanguage", Raw(t.defaultLingLanguage)},
        {"selectLingLanguage", Raw(t.selectLingLanguage)},
        {"lingNotice", Raw(t.lingNotice)},
        {"lingWordScan", Raw(t.lingWordScan)},
        {"lingAlternatives", Raw(t.lingAlternatives)},
        {"lingWordOp", Raw(t.lingWordOp)},
        {"openHeldStory", Raw(t.openHeldStory)},
        {"lingManagerRunning", Raw(t.lingManagerRunning)},
        {"loadHyphenator", Raw(t.loadHyphenator)},
        {"releaseHyphenator", Raw(t.releaseHyphenator)},
        {"hyphenationPoints", Raw(t.hyphenationPoints)},
        {"languageName", Raw(t.languageName)},
        {"languageList", Raw(t.languageList)},
        {"findLanguageByName", Raw(t.findLanguageByName)},
        {"releaseShownStory", Raw(t.releaseShownStory)},
        {"refreshShownStory", Raw(t.refreshShownStory)},
        {"keepStoryWindows", Raw(t.keepStoryWindows)},
        {"reopenStoryWindows", Raw(t.reopenStoryWindows)},
        {"setStoryWindowCaretSuspended", Raw(t.setStoryWindowCaretSuspended)},
    };
}

// The table is only read, so the same overload serves a caller's table before registration, the
// copy kept in a slot and the empty table of an unregistered slot. In the last case the names are
// still produced, each with a null function.
std::vector<Entry> EntriesOf(const ComposeServices& t)
{
    static_assert(HoldsEntries<ComposeServices>(10));
    return {
        {"recomposeTextBlock", Raw(t.recomposeTextBlock)},
        {"recomposeStoryFrom", Raw(t.recomposeStoryFrom)},
        {"removeInlineObjectAt", Raw(t.removeInlineObjectAt)},
        {"recomposeStories", Raw(t.recomposeStories)},
        {"checkFontList", Raw(t.checkFontList)},
        {"addStyleRecord", Raw(t.addStyleRecord)},
        {"releaseFont", Raw(t.releaseFont)},
        {"getRuleSetEntry", Raw(t.getRuleSetEntry)},
        {"charClassFlags", Raw(t.charClassFlags)},
        {"cjkFoldChar", Raw(t.cjkFoldChar)},
    };
}

// Renaming a member breaks the build on its line here, but the string beside it goes on compiling
// with the old name. Both have to change together, or the listings report a name that the struct
// no longer has.
std::vector<Entry> EntriesOf(const LinkServices& t)
{
    static_assert(HoldsEntries<LinkServices>(15));
    return {
        {"createLink", Raw(t.createLink)},
        {"deleteLink", Raw(t.deleteLink)},
        {"releaseImageData", Raw(t.releaseImageData)},
        {"copyImageSegRecord", Raw(t.copyImageSegRecord)},
        {"copyImageSettings", Raw(t.copyImageSettings)},
        {"refreshLinkRecords", Raw(t.refreshLinkRecords)},
        {"getSpecFileState", Raw(t.getSpecFileState)},
        {"notifyLinksManager", Raw(t.notifyLinksManager)},
        {"checkPubLinks", Raw(t.checkPubLinks)},
        {"checkBookPubLinks", Raw(t.checkBookPubLinks)},
        {"checkLinksBeforePrint", Raw(t.checkLinksBeforePrint)},
        {"linkedFilePath", Raw(t.linkedFilePath)},
        {"carryLinkFilter", Raw(t.carryLinkFilter)},
        {"prepareSaveAsLinks", Raw(t.prepareSaveAsLinks)},
        {"finishSaveAsLinks", Raw(t.finishSaveAsLinks)},
    };
}

// Each call builds a new vector. That cost falls on registration and on the listing functions;
// GetServices never comes here, so code that fetches a table often does not pay for it.
std::vector<Entry> EntriesOf(const PluginServices& t)
{
    static_assert(HoldsEntries<PluginServices>(7));
    return {
        {"notifyObjectGone", Raw(t.notifyObjectGone)},
        {"suspendScriptRecording", Raw(t.suspendScriptRecording)},
        {"resumeScriptRecording", Raw(t.resumeScriptRecording)},
        {"runInstalledReopen", Raw(t.runInstalledReopen)},
        {"recordPendingCommand", Raw(t.recordPendingCommand)},
        {"sendPostScriptSection", Raw(t.sendPostScriptSection)},
        {"nextPostScriptResourceName", Raw(t.nextPostScriptResourceName)},
    };
}

// This overload stands after the larger ones, yet its entries are listed between those of
// "hyperlinks" and "text/stories". The order of the listings comes from Registry::ForEach and not
// from the order of these overloads.
std::vector<Entry> EntriesOf(const ConvertServices& t)
{
    static_assert(HoldsEntries<ConvertServices>(2));
    return {{"convertFile", Raw(t.convertFile)}, {"saveAsOlderForm", Raw(t.saveAsOlderForm)}};
}

// The slot of this table is visited last. With all tables registered, the listing starts with
// initDefaultSpecs of "text" and ends with closeContext from this list.
std::vector<Entry> EntriesOf(const FontMapServices& t)
{
    static_assert(HoldsEntries<FontMapServices>(5));
    return {
        {"openContext", Raw(t.openContext)},
        {"addFont", Raw(t.addFont)},
        {"mapFonts", Raw(t.mapFonts)},
        {"getMappedName", Raw(t.getMappedName)},
        {"closeContext", Raw(t.closeContext)},
    };
}

// isPrinting here and isPrinting in ViewServices are separate members. A caller chooses between
// them by the table it asks for, and registering one table does not fill in the other.
std::vector<Entry> EntriesOf(const PrintServices& t)
{
    static_assert(HoldsEntries<PrintServices>(4));
    return {
        {"getPrinterList", Raw(t.getPrinterList)},
        {"buildPrinterMenuList", Raw(t.buildPrinterMenuList)},
        {"isPrinting", Raw(t.isPrinting)},
        {"chooseDefaultPrinter", Raw(t.chooseDefaultPrinter)},
    };
}

// One table with its state. The flag, not the content of the table, decides whether Get hands the
// table out. The provider's name is given where the slot is declared, and the other two members
// start from the defaults written here.
template <typename Table>
struct Slot {
    // A label for the listings; registration and lookup go by the table's type. It stays in place
    // when the table is unregistered, so a missing service can still be reported with its
    // provider.
    const char* provider;
    // True only after Register has found each listed entry set, and false again after
    // UnregisterAllServices.
    bool registered = false;
    // The registry's own copy, independent of the caller's table. Get gives out the address of
    // this member, so the copy is overwritten in place and not moved.
    Table table{};
};

// In the order store/Services.h includes the tables.
struct Registry {
    Slot<TextServices> text{"text"};
    Slot<ViewServices> view{"view"};
    // The label need not resemble the member's name: shell is listed as "app", links as
    // "exchange/links" and fontMap as "platform/fontmap". A search in the listings has to use the
    // label.
    Slot<ShellServices> shell{"app"};
    Slot<ToolsServices> tools{"tools"};
    Slot<EditServices> edit{"edit"};
    Slot<PaletteServices> palettes{"palettes"};
    Slot<ColorServices> color{"color"};
    Slot<DialogsServices> dialogs{"dialogs"};
    Slot<PostScriptServices> postscript{"postscript"};
    Slot<ExchangeServices> exchange{"exchange"};
    Slot<HyperlinkServices> hyperlinks{"hyperlinks"};
    Slot<ConvertServices> convert{"convert"};
    Slot<StoryServices> stories{"text/stories"};
    Slot<StoryEditorServices> storyEditor{"storyeditor"};
    Slot<ComposeServices> compose{"compose"};
    Slot<LinkServices> links{"exchange/links"};
    Slot<PluginServices> plugins{"plugins"};
    Slot<PrintServices> print{"print"};
    Slot<FontMapServices> fontMap{"platform/fontmap"};

    // The slots have different types, so they cannot sit in an array and be looped over. The
    // visitor must be a generic callable, whose body is compiled for each slot type. The 19 calls
    // have to match the 19 members above: a slot without a call would be passed over by
    // UnregisterAllServices, by both listings and by the search for the provider in
    // ServiceEntriesOf.
    template <typename Visit>
    void ForEach(Visit&& visit)
    {
        // visit is called many times, so it is used as a plain name and not forwarded, which could
        // let the first call consume it. The sequence of these calls is the order of tables in the
        // listings.
        visit(text);
        visit(view);
        visit(shell);
        visit(tools);
        visit(edit);
        visit(palettes);
        visit(color);
        visit(dialogs);
        visit(postscript);
        visit(exchange);
        visit(hyperlinks);
        visit(convert);
        visit(stories);
        visit(storyEditor);
        visit(compose);
        visit(links);
        visit(plugins);
        visit(print);
        visit(fontMap);
    }
};

Registry& TheRegistry()
{
    // Built on the first call. A table registered from a static initialiser in another file
    // therefore finds the registry ready, whatever order the files are initialised in, and the
    // language makes the construction happen once even when several threads arrive together.
    static Registry registry;
    return registry;
}

// Takes a table whole or leaves the slot alone. A PrintServices table with only
// chooseDefaultPrinter null passes three entries, fails on the fourth and is refused before
// anything is written, so a table registered earlier stays in service. A complete table replaces
// an earlier one entirely; entries of the two are never mixed.
template <typename Table>
lc::ErrCode Register(Slot<Table>& slot, const Table& table)
{
    // Finds the list through the overload for Table. The overloads must be declared above this
    // template: they live in the unnamed namespace, and the call finds them by ordinary lookup
    // from this point.
    for (const Entry& entry : EntriesOf(table))
        if (!entry.Present())
            return lc::Fail(lc::kErrRefused);
    // Written in place, so a pointer that Get handed out before now shows the new functions.
    // Registering the same type again is allowed and is not reported as an error.
    slot.table = table;
    slot.registered = true;
    return lc::kNoErr;
}

// Answers with a pointer to the stored table, not a copy, so the cost does not grow with the
// table's size. The two failures have different codes: kErrRefused for a null argument,
// kErrServiceMissing for a table that is not registered.
template <typename Table>
lc::ErrCode Get(const Slot<Table>& slot, const Table** table)
{
    // Tested before the flag, because the branch for a missing table writes through this pointer.
    if (!table)
        return lc::Fail(lc::kErrRefused);
    // The flag has to be asked, since the address of slot.table is never null and an empty table
    // would lead the caller to call null functions. Clearing the caller's pointer first means that
    // a value left from an earlier lookup does not survive a failed one.
    if (!slot.registered) {
        *table = nullptr;
        // The refusal is not remembered: once the table has been registered, the next call for it
        // succeeds.
        return lc::Fail(kErrServiceMissing);
    }
    *table = &slot.table;
    return lc::kNoErr;
}

}  // namespace

// Each overload ties a table type to its slot at compile time, so a table cannot land in another's
// slot. A new table type needs an EntriesOf overload, a Slot in Registry, a call in ForEach, an
// overload here and one of GetServices, and an instantiation of ServiceEntriesOf below.
lc::ErrCode RegisterServices(const TextServices& t) { return Register(TheRegistry().text, t); }
lc::ErrCode RegisterServices(const ViewServices& t) { return Register(TheRegistry().view, t); }
lc::ErrCode RegisterServices(const ShellServices& t) { return Register(TheRegistry().shell, t); }
// Until this has succeeded, ClampSegSize answers kErrServiceMissing for an object above the size
// limit, and SetFrameTextVertical does so for any frame. An object within the limit does not need
// the table.
lc::ErrCode RegisterServices(const ToolsServices& t) { return Register(TheRegistry().tools, t); }
lc::ErrCode RegisterServices(const EditServices& t) { return Register(TheRegistry().edit, t); }
// No slot looks at another, so the tables can be registered in any order. What has to come first
// is the registration of a table before the first operation that uses it.
lc::ErrCode RegisterServices(const PaletteServices& t)
{
    return Register(TheRegistry().palettes, t);
}
lc::ErrCode RegisterServices(const ColorServices& t) { return Register(TheRegistry().color, t); }
lc::ErrCode RegisterServices(const DialogsServices& t)
{
    return Register(TheRegistry().dialogs, t);
}
lc::ErrCode RegisterServices(const PostScriptServices& t)
{
    return Register(TheRegistry().postscript, t);
}
lc::ErrCode RegisterServices(const ExchangeServices& t)
{
    return Register(TheRegistry().exchange, t);
}
lc::ErrCode RegisterServices(const HyperlinkServices& t)
{
    return Register(TheRegistry().hyperlinks, t);
}
// Both entries have to be set, so a provider that offers only convertFile is refused and
// convertFile stays unavailable as well.
lc::ErrCode RegisterServices(const ConvertServices& t)
{
    return Register(TheRegistry().convert, t);
}
lc::ErrCode RegisterServices(const StoryServices& t) { return Register(TheRegistry().stories, t); }
lc::ErrCode RegisterServices(const StoryEditorServices& t)
{
    return Register(TheRegistry().storyEditor, t);
}
lc::ErrCode RegisterServices(const ComposeServices& t)
{
    return Register(TheRegistry().compose, t);
}
lc::ErrCode RegisterServices(const LinkServices& t) { return Register(TheRegistry().links, t); }
lc::ErrCode RegisterServices(const PluginServices& t)
{
    return Register(TheRegistry().plugins, t);
}
lc::ErrCode RegisterServices(const PrintServices& t) { return Register(TheRegistry().print, t); }
// The code has to be looked at by the provider: after a refusal the slot keeps its former state,
// and the result says that an entry was null but not which one. ServiceEntriesOf on the same table
// shows the entry with a null function.
lc::ErrCode RegisterServices(const FontMapServices& t)
{
    return Register(TheRegistry().fontMap, t);
}

// The type of the caller's pointer selects the table: with a variable of type const
// ToolsServices*, GetServices(&tools) reads the tools slot. No name is compared and no list is
// searched, only one flag is tested.
lc::ErrCode GetServices(const TextServices** t) { return Get(TheRegistry().text, t); }
lc::ErrCode GetServices(const ViewServices** t) { return Get(TheRegistry().view, t); }
lc::ErrCode GetServices(const ShellServices** t) { return Get(TheRegistry().shell, t); }
// SegmentAccess.cpp calls this before it changes a record and returns the code as it is, which is
// how a missing table ends an operation with nothing half done.
lc::ErrCode GetServices(const ToolsServices** t) { return Get(TheRegistry().tools, t); }
lc::ErrCode GetServices(const EditServices** t) { return Get(TheRegistry().edit, t); }
lc::ErrCode GetServices(const PaletteServices** t) { return Get(TheRegistry().palettes, t); }
lc::ErrCode GetServices(const ColorServices** t) { return Get(TheRegistry().color, t); }
lc::ErrCode GetServices(const DialogsServices** t) { return Get(TheRegistry().dialogs, t); }
lc::ErrCode GetServices(const PostScriptServices** t) { return Get(TheRegistry().postscript, t); }
lc::ErrCode GetServices(const ExchangeServices** t) { return Get(TheRegistry().exchange, t); }
lc::ErrCode GetServices(const HyperlinkServices** t) { return Get(TheRegistry().hyperlinks, t); }
lc::ErrCode GetServices(const ConvertServices** t) { return Get(TheRegistry().convert, t); }
lc::ErrCode GetServices(const StoryServices** t) { return Get(TheRegistry().stories, t); }
// The functions are reached through a pointer to const, so a caller can call the entries but
// cannot replace one; changing a function takes a new registration of the whole table.
lc::ErrCode GetServices(const StoryEditorServices** t)
{
    return Get(TheRegistry().storyEditor, t);
}
lc::ErrCode GetServices(const ComposeServices** t) { return Get(TheRegistry().compose, t); }
lc::ErrCode GetServices(const LinkServices** t) { return Get(TheRegistry().links, t); }
lc::ErrCode GetServices(const PluginServices** t) { return Get(TheRegistry().plugins, t); }
lc::ErrCode GetServices(const PrintServices** t) { return Get(TheRegistry().print, t); }
lc::ErrCode GetServices(const FontMapServices** t) { return Get(TheRegistry().fontMap, t); }

// Returns each slot to its starting state but keeps its provider name, so ListUnregisteredServices
// can still say whose services are missing. Calling it twice, or with nothing registered, changes
// nothing further.
void UnregisterAllServices()
{
    TheRegistry().ForEach([](auto& slot) {
        // Stops new lookups: from here Get answers kErrServiceMissing for this table.
        slot.registered = false;
        // Pointers handed out earlier still point at this member and now read the emptied table.
        // Callers therefore have to fetch the table again after this call and not keep a pointer
        // across it.
        slot.table = {};
    });
}

// Gives one flat list, table by table in the order of ForEach and then in the order of each
// EntriesOf list. With only ConvertServices and PrintServices registered it has six entries: the
// two of "convert" first, then the four of "print". With nothing registered it is empty.
std::vector<ServiceEntry> ListRegisteredServices()
{
    std::vector<ServiceEntry> entries;
    TheRegistry().ForEach([&entries](const auto& slot) {
        // Leaves the lambda and not the function, so the walk goes on with the next slot.
        if (!slot.registered)
            return;
        // The provider is stored with each entry because names can repeat between tables. The
        // functions here are not null, since Register checked them before it set the flag.
        for (const Entry& entry : EntriesOf(slot.table))
            entries.push_back(ServiceEntry{slot.provider, entry.name, entry.function});
    });
    return entries;
}

// Lists a caller's own table in the form that ListRegisteredServices uses, so the two can be
// compared entry by entry, for instance to see whether the registered functions are still those of
// this table. The table does not have to be registered and is not checked: a null entry appears
// with a null function.
template <typename Table>
std::vector<ServiceEntry> ServiceEntriesOf(const Table& table)
{
    // Filled in by the one slot that holds a Table. The slot serves only for its label; its flag
    // and its stored functions play no part in the result.
    const char* provider = nullptr;
    TheRegistry().ForEach([&provider](const auto& slot) {
        // Decided at compile time for each slot type: for 18 of the 19 slots the assignment is
        // left out, and for the remaining one it runs without a test.
        if constexpr (std::is_same_v<std::decay_t<decltype(slot.table)>, Table>)
            provider = slot.provider;
    });
    std::vector<ServiceEntry> entries;
    // The functions come from the argument, not from the registry, so the result describes the
    // caller's table even while a different one of the same type is registered.
    for (const Entry& entry : EntriesOf(table))
        entries.push_back(ServiceEntry{provider, entry.name, entry.function});
    return entries;
}

// The template's body is in this source file, so other files can link only to the versions
// instantiated here. A table type without its line in this group would compile where the template
// is declared and used, and then fail to link.
template std::vector<ServiceEntry> ServiceEntriesOf(const TextServices&);
template std::vector<ServiceEntry> ServiceEntriesOf(const ViewServices&);
template std::vector<ServiceEntry> ServiceEntriesOf(const ShellServices&);
template std::vector<ServiceEntry> ServiceEntriesOf(const ToolsServices&);
template std::vector<ServiceEntry> ServiceEntriesOf(const EditServices&);
template std::vector<ServiceEntry> ServiceEntriesOf(const PaletteServices&);
template std::vector<ServiceEntry> ServiceEntriesOf(const ColorServices&);
template std::vector<ServiceEntry> ServiceEntriesOf(const DialogsServices&);
template std::vector<ServiceEntry> ServiceEntriesOf(const PostScriptServices&);
template std::vector<ServiceEntry> ServiceEntriesOf(const ExchangeServices&);
template std::vector<ServiceEntry> ServiceEntriesOf(const HyperlinkServices&);
template std::vector<ServiceEntry> ServiceEntriesOf(const ConvertServices&);
template std::vector<ServiceEntry> ServiceEntriesOf(const StoryServices&);
template std::vector<ServiceEntry> ServiceEntriesOf(const StoryEditorServices&);
template std::vector<ServiceEntry> ServiceEntriesOf(const ComposeServices&);
template std::vector<ServiceEntry> ServiceEntriesOf(const LinkServices&);
template std::vector<ServiceEntry> ServiceEntriesOf(const PluginServices&);
template std::vector<ServiceEntry> ServiceEntriesOf(const PrintServices&);
template std::vector<ServiceEntry> ServiceEntriesOf(const FontMapServices&);

// The counterpart of ListRegisteredServices: each table appears in exactly one of the two lists.
// With nothing registered this one holds all 456 entries of the 19 tables; registering
// TextServices moves its six over and leaves 450.
std::vector<MissingService> ListUnregisteredServices()
{
    std::vector<MissingService> missing;
    TheRegistry().ForEach([&missing](const auto& slot) {
        // A table is never half registered, so one test covers all its entries: either all of them
        // are missing or none is.
        if (slot.registered)
            return;
        // The table in this slot is empty, but EntriesOf takes the names from its own list and not
        // from the table. Only the names are copied, as there is no function to report.
        for (const Entry& entry : EntriesOf(slot.table))
            missing.push_back(MissingService{slot.provider, entry.name});
    });
    return missing;
}
