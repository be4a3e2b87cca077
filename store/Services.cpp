// The registered tables live in one function-local record: registration copies a table in,
// and every caller reads the copy, so a folder's table may be a temporary.
#include "store/Services.h"

#include <utility>

namespace {

// One entry of a table by name, and whether the table holds it.
struct Entry {
    const char* name;
    bool present;
};

// The entries of each table, in the order of its struct. Each size check fails to compile when
// an entry is added to a struct and not to its list.
template <typename Table>
constexpr bool HoldsEntries(std::size_t count)
{
    return sizeof(Table) == count * sizeof(void (*)());
}

std::vector<Entry> EntriesOf(const TextServices& t)
{
    static_assert(HoldsEntries<TextServices>(6));
    return {
        {"initDefaultSpecs", t.initDefaultSpecs != nullptr},
        {"findStyleByName", t.findStyleByName != nullptr},
        {"clearNewStyleFlags", t.clearNewStyleFlags != nullptr},
        {"addNewStylesToNameList", t.addNewStylesToNameList != nullptr},
        {"rebindStyleNameList", t.rebindStyleNameList != nullptr},
        {"restyleTypeRun", t.restyleTypeRun != nullptr},
    };
}

std::vector<Entry> EntriesOf(const ViewServices& t)
{
    static_assert(HoldsEntries<ViewServices>(41));
    return {
        {"viewHalfScale", t.viewHalfScale != nullptr},
        {"isPrinting", t.isPrinting != nullptr},
        {"drawSegment", t.drawSegment != nullptr},
        {"drawLine", t.drawLine != nullptr},
        {"pushClipRect", t.pushClipRect != nullptr},
        {"popClip", t.popClip != nullptr},
        {"drawThreadMarks", t.drawThreadMarks != nullptr},
        {"beginOffscreen", t.beginOffscreen != nullptr},
        {"endOffscreen", t.endOffscreen != nullptr},
        {"setViewSize", t.setViewSize != nullptr},
        {"refreshPageIconBar", t.refreshPageIconBar != nullptr},
        {"pushWindowDC", t.pushWindowDC != nullptr},
        {"popWindowDC", t.popWindowDC != nullptr},
        {"updatePubWindow", t.updatePubWindow != nullptr},
        {"openDisplayDevice", t.openDisplayDevice != nullptr},
        {"closeTargetDevice", t.closeTargetDevice != nullptr},
        {"placePageIconBar", t.placePageIconBar != nullptr},
        {"updateSelectionCenter", t.updateSelectionCenter != nullptr},
        {"setPaintSuppressed", t.setPaintSuppressed != nullptr},
        {"relayoutPageRange", t.relayoutPageRange != nullptr},
        {"newPageViewWords", t.newPageViewWords != nullptr},
        {"isLayoutViewFront", t.isLayoutViewFront != nullptr},
        {"applyViewOptions", t.applyViewOptions != nullptr},
        {"setRulerUnits", t.setRulerUnits != nullptr},
        {"getDeviceIC", t.getDeviceIC != nullptr},
        {"releaseDeviceIC", t.releaseDeviceIC != nullptr},
        {"getViewScale", t.getViewScale != nullptr},
        {"centerViewOnPagePoint", t.centerViewOnPagePoint != nullptr},
        {"segDrawProc", t.segDrawProc != nullptr},
        {"checkRedrawInterrupt", t.checkRedrawInterrupt != nullptr},
        {"invalidateDeviceRect", t.invalidateDeviceRect != nullptr},
        {"pageToDevicePoint", t.pageToDevicePoint != nullptr},
        {"deviceToPagePoint", t.deviceToPagePoint != nullptr},
        {"pageToDeviceLengthY", t.pageToDeviceLengthY != nullptr},
        {"deviceToPageLengthX", t.deviceToPageLengthX != nullptr},
        {"deviceToPageLengthY", t.deviceToPageLengthY != nullptr},
        {"drawGreekBar", t.drawGreekBar != nullptr},
        {"highlightDeviceRect", t.highlightDeviceRect != nullptr},
        {"drawTextPlaceholder", t.drawTextPlaceholder != nullptr},
        {"prepareTextOutput", t.prepareTextOutput != nullptr},
        {"resetTextDrawState", t.resetTextDrawState != nullptr},
    };
}

std::vector<Entry> EntriesOf(const ShellServices& t)
{
    static_assert(HoldsEntries<ShellServices>(61));
    return {
        {"errorAlert", t.errorAlert != nullptr},
        {"errorAlertWithReason", t.errorAlertWithReason != nullptr},
        {"errorAlertText", t.errorAlertText != nullptr},
        {"beginProgress", t.beginProgress != nullptr},
        {"stepProgress", t.stepProgress != nullptr},
        {"setProgressLine1", t.setProgressLine1 != nullptr},
        {"setProgressLine2", t.setProgressLine2 != nullptr},
        {"endProgress", t.endProgress != nullptr},
        {"setProgressChunk", t.setProgressChunk != nullptr},
        {"pollProgressCancel", t.pollProgressCancel != nullptr},
        {"isProgressShown", t.isProgressShown != nullptr},
        {"runDialog", t.runDialog != nullptr},
        {"runLayerDialog", t.runLayerDialog != nullptr},
        {"runGoToPageDialog", t.runGoToPageDialog != nullptr},
        {"setWaitCursor", t.setWaitCursor != nullptr},
        {"countOpenPubs", t.countOpenPubs != nullptr},
        {"findPubWindowByFile", t.findPubWindowByFile != nullptr},
        {"pubStateBlock", t.pubStateBlock != nullptr},
        {"allocWindowMenuId", t.allocWindowMenuId != nullptr},
        {"freeWindowMenuId", t.freeWindowMenuId != nullptr},
        {"windowMenuRecordHolds", t.windowMenuRecordHolds != nullptr},
        {"notifyWindowMenuItem", t.notifyWindowMenuItem != nullptr},
        {"getPrintTilingWords", t.getPrintTilingWords != nullptr},
        {"queryAlert", t.queryAlert != nullptr},
        {"runSaveAsDialog", t.runSaveAsDialog != nullptr},
        {"noteOpenedFile", t.noteOpenedFile != nullptr},
        {"closePubWindow", t.closePubWindow != nullptr},
        {"activatePreviousWindow", t.activatePreviousWindow != nullptr},
        {"refreshPubWindowTitle", t.refreshPubWindowTitle != nullptr},
        {"bringMainWindowToTop", t.bringMainWindowToTop != nullptr},
        {"activatePubWindow", t.activatePubWindow != nullptr},
        {"runDocSetupDialog", t.runDocSetupDialog != nullptr},
        {"runOpenDialog", t.runOpenDialog != nullptr},
        {"askYesNo", t.askYesNo != nullptr},
        {"openPubWindow", t.openPubWindow != nullptr},
        {"removeWindowMenuItem", t.removeWindowMenuItem != nullptr},
        {"storyWindowMadeCurrent", t.storyWindowMadeCurrent != nullptr},
        {"placeWindowBehind", t.placeWindowBehind != nullptr},
        {"formatTenths", t.formatTenths != nullptr},
        {"formatMeasureText", t.formatMeasureText != nullptr},
        {"setDlgText", t.setDlgText != nullptr},
        {"messageBeep", t.messageBeep != nullptr},
        {"dlgListInsert", t.dlgListInsert != nullptr},
        {"dlgListDelete", t.dlgListDelete != nullptr},
        {"dlgListReset", t.dlgListReset != nullptr},
        {"dlgListGetSel", t.dlgListGetSel != nullptr},
        {"dlgListSetSel", t.dlgListSetSel != nullptr},
        {"setDlgItemRedraw", t.setDlgItemRedraw != nullptr},
        {"insertStyleMenuItem", t.insertStyleMenuItem != nullptr},
        {"renameStyleMenuItem", t.renameStyleMenuItem != nullptr},
        {"removeStyleMenuItem", t.removeStyleMenuItem != nullptr},
        {"clearStyleMenu", t.clearStyleMenu != nullptr},
        {"checkStyleMenuItem", t.checkStyleMenuItem != nullptr},
        {"runStyleDialog", t.runStyleDialog != nullptr},
        {"getMenuItemText", t.getMenuItemText != nullptr},
        {"runBookDialog", t.runBookDialog != nullptr},
        {"runBookLocateDialog", t.runBookLocateDialog != nullptr},
        {"bookFileAlert", t.bookFileAlert != nullptr},
        {"runIndexOptionsDialog", t.runIndexOptionsDialog != nullptr},
        {"runIndexEntryDialog", t.runIndexEntryDialog != nullptr},
        {"runIndexReviewDialog", t.runIndexReviewDialog != nullptr},
    };
}

std::vector<Entry> EntriesOf(const ToolsServices& t)
{
    static_assert(HoldsEntries<ToolsServices>(24));
    return {
        {"toolState", t.toolState != nullptr},
        {"invalSegment", t.invalSegment != nullptr},
        {"invalLayerSegs", t.invalLayerSegs != nullptr},
        {"invalPubView", t.invalPubView != nullptr},
        {"drawSegHandles", t.drawSegHandles != nullptr},
        {"markWrapAffectedBlocks", t.markWrapAffectedBlocks != nullptr},
        {"recomputePageTextWrap", t.recomputePageTextWrap != nullptr},
        {"applyMasterWraps", t.applyMasterWraps != nullptr},
        {"getSegBounds", t.getSegBounds != nullptr},
        {"resizePolygonBase", t.resizePolygonBase != nullptr},
        {"limitMoveToPasteboard", t.limitMoveToPasteboard != nullptr},
        {"setUndo", t.setUndo != nullptr},
        {"clearUndo", t.clearUndo != nullptr},
        {"setGuidesUndo", t.setGuidesUndo != nullptr},
        {"frameInteriorOutline", t.frameInteriorOutline != nullptr},
        {"setToolState", t.setToolState != nullptr},
        {"exitToolMode", t.exitToolMode != nullptr},
        {"computeMaxViewScale", t.computeMaxViewScale != nullptr},
        {"setColumnGuides", t.setColumnGuides != nullptr},
        {"getSelectionFeatureWords", t.getSelectionFeatureWords != nullptr},
        {"autoflowNextBlock", t.autoflowNextBlock != nullptr},
        {"flowIntoNextFrame", t.flowIntoNextFrame != nullptr},
        {"nextAutoflowColumn", t.nextAutoflowColumn != nullptr},
        {"wrapTextAroundSeg", t.wrapTextAroundSeg != nullptr},
    };
}

std::vector<Entry> EntriesOf(const EditServices& t)
{
    static_assert(HoldsEntries<EditServices>(37));
    return {
        {"deselectLayerObjects", t.deselectLayerObjects != nullptr},
        {"selectLayerObjects", t.selectLayerObjects != nullptr},
        {"clipboardObjectList", t.clipboardObjectList != nullptr},
        {"clipboardContentList", t.clipboardContentList != nullptr},
        {"deselectAll", t.deselectAll != nullptr},
        {"selectSegment", t.selectSegment != nullptr},
        {"closeSelectionStory", t.closeSelectionStory != nullptr},
        {"leaveTextEdit", t.leaveTextEdit != nullptr},
        {"deselectSegments", t.deselectSegments != nullptr},
        {"returnToPointerTool", t.returnToPointerTool != nullptr},
        {"invalStoryRange", t.invalStoryRange != nullptr},
        {"invalOpenStoryRange", t.invalOpenStoryRange != nullptr},
        {"insertMarkerChar", t.insertMarkerChar != nullptr},
        {"copySelectionToClipboard", t.copySelectionToClipboard != nullptr},
        {"pasteClipboard", t.pasteClipboard != nullptr},
        {"pasteIntoPub", t.pasteIntoPub != nullptr},
        {"getTextSelRange", t.getTextSelRange != nullptr},
        {"openSelectionStory", t.openSelectionStory != nullptr},
        {"getTypingSpecs", t.getTypingSpecs != nullptr},
        {"setTypingSpecs", t.setTypingSpecs != nullptr},
        {"refreshTypingSpecs", t.refreshTypingSpecs != nullptr},
        {"locateTextSelection", t.locateTextSelection != nullptr},
        {"startCaret", t.startCaret != nullptr},
        {"prepareCaretGeometry", t.prepareCaretGeometry != nullptr},
        {"expandToParagraphs", t.expandToParagraphs != nullptr},
        {"removeMarkerChars", t.removeMarkerChars != nullptr},
        {"removeTextSelMark", t.removeTextSelMark != nullptr},
        {"forgetTextSelStory", t.forgetTextSelStory != nullptr},
        {"advanceCaret", t.advanceCaret != nullptr},
        {"adjustSelectionForEdit", t.adjustSelectionForEdit != nullptr},
        {"findPageOfTextPos", t.findPageOfTextPos != nullptr},
        {"setTextSelEnds", t.setTextSelEnds != nullptr},
        {"loadTypeSpecsAt", t.loadTypeSpecsAt != nullptr},
        {"anyStyleChanged", t.anyStyleChanged != nullptr},
        {"getStyleChange", t.getStyleChange != nullptr},
        {"reformatAfterStyleChange", t.reformatAfterStyleChange != nullptr},
        {"mapColourInks", t.mapColourInks != nullptr},
    };
}

std::vector<Entry> EntriesOf(const PaletteServices& t)
{
    static_assert(HoldsEntries<PaletteServices>(30));
    return {
        {"layerRowChanged", t.layerRowChanged != nullptr},
        {"layerRowInserted", t.layerRowInserted != nullptr},
        {"layerRowRemoved", t.layerRowRemoved != nullptr},
        {"selectLayerRow", t.selectLayerRow != nullptr},
        {"refreshControlPalette", t.refreshControlPalette != nullptr},
        {"redrawColorsPalette", t.redrawColorsPalette != nullptr},
        {"hideColorsPalette", t.hideColorsPalette != nullptr},
        {"showColorsPalette", t.showColorsPalette != nullptr},
        {"hidePalettes", t.hidePalettes != nullptr},
        {"showPalettes", t.showPalettes != nullptr},
        {"syncMasterPaletteToPage", t.syncMasterPaletteToPage != nullptr},
        {"updateMasterPartner", t.updateMasterPartner != nullptr},
        {"switchDocumentState", t.switchDocumentState != nullptr},
        {"selectedStyleKey", t.selectedStyleKey != nullptr},
        {"selectNameInList", t.selectNameInList != nullptr},
        {"selectNoneInNameList", t.selectNoneInNameList != nullptr},
        {"setNameListFlags", t.setNameListFlags != nullptr},
        {"refreshSpecPalette", t.refreshSpecPalette != nullptr},
        {"refreshPalettesAfterOpen", t.refreshPalettesAfterOpen != nullptr},
        {"setControlPaletteUnits", t.setControlPaletteUnits != nullptr},
        {"isPaletteShown", t.isPaletteShown != nullptr},
        {"insertPaletteRow", t.insertPaletteRow != nullptr},
        {"deletePaletteRow", t.deletePaletteRow != nullptr},
        {"renamePaletteRow", t.renamePaletteRow != nullptr},
        {"clearPaletteRows", t.clearPaletteRows != nullptr},
        {"selectPaletteRow", t.selectPaletteRow != nullptr},
        {"getPaletteSelection", t.getPaletteSelection != nullptr},
        {"setPaletteRedraw", t.setPaletteRedraw != nullptr},
        {"hidePalette", t.hidePalette != nullptr},
        {"showPalette", t.showPalette != nullptr},
    };
}

std::vector<Entry> EntriesOf(const ColorServices& t)
{
    static_assert(HoldsEntries<ColorServices>(21));
    return {
        {"rgbTo8Bit", t.rgbTo8Bit != nullptr},
        {"releaseGraphicColors", t.releaseGraphicColors != nullptr},
        {"releaseEngineHandle", t.releaseEngineHandle != nullptr},
        {"checkColorEngine", t.checkColorEngine != nullptr},
        {"adoptEngineSettings", t.adoptEngineSettings != nullptr},
        {"flattenColorSettings", t.flattenColorSettings != nullptr},
        {"installColorSettings", t.installColorSettings != nullptr},
        {"mergeEngineInks", t.mergeEngineInks != nullptr},
        {"setColorEngineValue", t.setColorEngineValue != nullptr},
        {"duplicateColorArray", t.duplicateColorArray != nullptr},
        {"reloadColorList", t.reloadColorList != nullptr},
        {"bindLayersPalette", t.bindLayersPalette != nullptr},
        {"releaseCmsProfile", t.releaseCmsProfile != nullptr},
        {"setCmsProfile", t.setCmsProfile != nullptr},
        {"cmsDataSize", t.cmsDataSize != nullptr},
        {"readCmsData", t.readCmsData != nullptr},
        {"writeCmsData", t.writeCmsData != nullptr},
        {"releaseCmsData", t.releaseCmsData != nullptr},
        {"getColorRGB", t.getColorRGB != nullptr},
        {"isColorOnOutput", t.isColorOnOutput != nullptr},
        {"inkSetupTrapLimit", t.inkSetupTrapLimit != nullptr},
    };
}

std::vector<Entry> EntriesOf(const DialogsServices& t)
{
    static_assert(HoldsEntries<DialogsServices>(7));
    return {
        {"convertPrintFields", t.convertPrintFields != nullptr},
        {"getTargetDeviceNames", t.getTargetDeviceNames != nullptr},
        {"insertPopupItem", t.insertPopupItem != nullptr},
        {"setPopupSel", t.setPopupSel != nullptr},
        {"getPopupSel", t.getPopupSel != nullptr},
        {"openDefaultsFile", t.openDefaultsFile != nullptr},
        {"createDefaultsFile", t.createDefaultsFile != nullptr},
    };
}

std::vector<Entry> EntriesOf(const PostScriptServices& t)
{
    static_assert(HoldsEntries<PostScriptServices>(1));
    return {{"getProcessInkDefaults", t.getProcessInkDefaults != nullptr}};
}

std::vector<Entry> EntriesOf(const ExchangeServices& t)
{
    static_assert(HoldsEntries<ExchangeServices>(9));
    return {
        {"convertImageFields", t.convertImageFields != nullptr},
        {"setLinkConvertMode", t.setLinkConvertMode != nullptr},
        {"convertLinkFields", t.convertLinkFields != nullptr},
        {"copyObjectPool", t.copyObjectPool != nullptr},
        {"closeObjectPool", t.closeObjectPool != nullptr},
        {"finishPoolCopy", t.finishPoolCopy != nullptr},
        {"initSegDrawProcs", t.initSegDrawProcs != nullptr},
        {"setDrawArea", t.setDrawArea != nullptr},
        {"redrawSelectionFeedback", t.redrawSelectionFeedback != nullptr},
    };
}

std::vector<Entry> EntriesOf(const HyperlinkServices& t)
{
    static_assert(HoldsEntries<HyperlinkServices>(33));
    return {
        {"deleteObjectHyperlink", t.deleteObjectHyperlink != nullptr},
        {"hasHyperlink", t.hasHyperlink != nullptr},
        {"updateObjectHyperlinks", t.updateObjectHyperlinks != nullptr},
        {"hyperContentConsent", t.hyperContentConsent != nullptr},
        {"hyperContentRemoveItem", t.hyperContentRemoveItem != nullptr},
        {"deleteStoryHyperlinks", t.deleteStoryHyperlinks != nullptr},
        {"prepareGroupHyperlinks", t.prepareGroupHyperlinks != nullptr},
        {"resetHyperlinkMarks", t.resetHyperlinkMarks != nullptr},
        {"mergeGroupHyperlinks", t.mergeGroupHyperlinks != nullptr},
        {"copyObjectHyperlink", t.copyObjectHyperlink != nullptr},
        {"resetHyperlinkPending", t.resetHyperlinkPending != nullptr},
        {"updateStoryLinksOnBlockDelete", t.updateStoryLinksOnBlockDelete != nullptr},
        {"refreshHyperlinkState", t.refreshHyperlinkState != nullptr},
        {"setLinkIdTracking", t.setLinkIdTracking != nullptr},
        {"setHyperContentHold", t.setHyperContentHold != nullptr},
        {"setHyperlinkRefreshSuppressed", t.setHyperlinkRefreshSuppressed != nullptr},
        {"pushHistoryPosition", t.pushHistoryPosition != nullptr},
        {"snapshotNavigationHistory", t.snapshotNavigationHistory != nullptr},
        {"saveHyperContent", t.saveHyperContent != nullptr},
        {"rebindPublicationHyperlinks", t.rebindPublicationHyperlinks != nullptr},
        {"openHyperContentPools", t.openHyperContentPools != nullptr},
        {"selectHyperContentPub", t.selectHyperContentPub != nullptr},
        {"closeHyperContentPub", t.closeHyperContentPub != nullptr},
        {"createNavigationHistory", t.createNavigationHistory != nullptr},
        {"deleteNavigationHistory", t.deleteNavigationHistory != nullptr},
        {"createLinkList", t.createLinkList != nullptr},
        {"deleteLinkList", t.deleteLinkList != nullptr},
        {"isSourceMarkerAt", t.isSourceMarkerAt != nullptr},
        {"isAnchorMarkerAt", t.isAnchorMarkerAt != nullptr},
        {"deleteRangeHyperlinks", t.deleteRangeHyperlinks != nullptr},
        {"rangeHasLinkMarkers", t.rangeHasLinkMarkers != nullptr},
        {"deleteTextLinks", t.deleteTextLinks != nullptr},
        {"notifyStoryEditorOpened", t.notifyStoryEditorOpened != nullptr},
    };
}

std::vector<Entry> EntriesOf(const StoryServices& t)
{
    static_assert(HoldsEntries<StoryServices>(18));
    return {
        {"deleteStory", t.deleteStory != nullptr},
        {"storyBlockCount", t.storyBlockCount != nullptr},
        {"hasBlockEntry", t.hasBlockEntry != nullptr},
        {"removeBlockEntry", t.removeBlockEntry != nullptr},
        {"removeBlockText", t.removeBlockText != nullptr},
        {"markBlockForRecompose", t.markBlockForRecompose != nullptr},
        {"currentStoryId", t.currentStoryId != nullptr},
        {"closeCurrentStory", t.closeCurrentStory != nullptr},
        {"reopenCurrentStory", t.reopenCurrentStory != nullptr},
        {"dropPubStories", t.dropPubStories != nullptr},
        {"rebindPubStories", t.rebindPubStories != nullptr},
        {"getLayoutTypeSpec", t.getLayoutTypeSpec != nullptr},
        {"getLayoutParaSpec", t.getLayoutParaSpec != nullptr},
        {"getStoryEdSelection", t.getStoryEdSelection != nullptr},
        {"getCurrentStoryStorage", t.getCurrentStoryStorage != nullptr},
        {"getRangeTypeSpec", t.getRangeTypeSpec != nullptr},
        {"getRangeParaSpec", t.getRangeParaSpec != nullptr},
        {"selectionDiffersFromStyle", t.selectionDiffersFromStyle != nullptr},
    };
}

std::vector<Entry> EntriesOf(const StoryEditorServices& t)
{
    static_assert(HoldsEntries<StoryEditorServices>(24 + 1 + 7 + 1 + 5));
    return {
        // The story windows.
        {"makeStoryWindow", t.makeStoryWindow != nullptr},
        {"adoptStoryWindow", t.adoptStoryWindow != nullptr},
        {"destroyStoryWindow", t.destroyStoryWindow != nullptr},
        {"bringStoryWindowForward", t.bringStoryWindowForward != nullptr},
        {"setStoryWindowTitle", t.setStoryWindowTitle != nullptr},
        {"getStoryWindowPlacement", t.getStoryWindowPlacement != nullptr},
        {"setStoryWindowPlacement", t.setStoryWindowPlacement != nullptr},
        {"storyWindowTypingSpec", t.storyWindowTypingSpec != nullptr},
        {"unlockStoryWindowTypingSpec", t.unlockStoryWindowTypingSpec != nullptr},
        {"dropStoryWindowTypingSpec", t.dropStoryWindowTypingSpec != nullptr},
        {"setStoryWindowTypingSpec", t.setStoryWindowTypingSpec != nullptr},
        {"storyWindowSelection", t.storyWindowSelection != nullptr},
        {"setStoryWindowSelection", t.setStoryWindowSelection != nullptr},
        {"redrawStoryWindow", t.redrawStoryWindow != nullptr},
        {"redrawStoryWindowSelection", t.redrawStoryWindowSelection != nullptr},
        {"runStoryWindowCommand", t.runStoryWindowCommand != nullptr},
        {"typeInStoryWindow", t.typeInStoryWindow != nullptr},
        {"clearStoryWindowSelection", t.clearStoryWindowSelection != nullptr},
        {"applyStoryWindowColor", t.applyStoryWindowColor != nullptr},
        {"applyStoryWindowTint", t.applyStoryWindowTint != nullptr},
        {"copyStoryWindowSelection", t.copyStoryWindowSelection != nullptr},
        {"cutStoryWindowSelection", t.cutStoryWindowSelection != nullptr},
        {"pasteIntoStoryWindow", t.pasteIntoStoryWindow != nullptr},
        {"forgetStoryEdUndo", t.forgetStoryEdUndo != nullptr},
        {"isStoryEditorActive", t.isStoryEditorActive != nullptr},
        // The linguistic modules.
        {"getLanguageCode", t.getLanguageCode != nullptr},
        {"defaultLingLanguage", t.defaultLingLanguage != nullptr},
        {"selectLingLanguage", t.selectLingLanguage != nullptr},
        {"lingNotice", t.lingNotice != nullptr},
        {"lingWordScan", t.lingWordScan != nullptr},
        {"lingAlternatives", t.lingAlternatives != nullptr},
        {"lingWordOp", t.lingWordOp != nullptr},
        {"openHeldStory", t.openHeldStory != nullptr},
        {"lingManagerRunning", t.lingManagerRunning != nullptr},
        {"loadHyphenator", t.loadHyphenator != nullptr},
        {"releaseHyphenator", t.releaseHyphenator != nullptr},
        {"hyphenationPoints", t.hyphenationPoints != nullptr},
        {"languageName", t.languageName != nullptr},
    };
}

std::vector<Entry> EntriesOf(const ComposeServices& t)
{
    static_assert(HoldsEntries<ComposeServices>(10));
    return {
        {"recomposeTextBlock", t.recomposeTextBlock != nullptr},
        {"recomposeStoryFrom", t.recomposeStoryFrom != nullptr},
        {"removeInlineObjectAt", t.removeInlineObjectAt != nullptr},
        {"recomposeStories", t.recomposeStories != nullptr},
        {"checkFontList", t.checkFontList != nullptr},
        {"addStyleRecord", t.addStyleRecord != nullptr},
        {"releaseFont", t.releaseFont != nullptr},
        {"getRuleSetEntry", t.getRuleSetEntry != nullptr},
        {"charClassFlags", t.charClassFlags != nullptr},
        {"cjkFoldChar", t.cjkFoldChar != nullptr},
    };
}

std::vector<Entry> EntriesOf(const LinkServices& t)
{
    static_assert(HoldsEntries<LinkServices>(10));
    return {
        {"createLink", t.createLink != nullptr},
        {"deleteLink", t.deleteLink != nullptr},
        {"releaseImageData", t.releaseImageData != nullptr},
        {"copyImageSegRecord", t.copyImageSegRecord != nullptr},
        {"copyImageSettings", t.copyImageSettings != nullptr},
        {"refreshLinkRecords", t.refreshLinkRecords != nullptr},
        {"getSpecFileState", t.getSpecFileState != nullptr},
        {"notifyLinksManager", t.notifyLinksManager != nullptr},
        {"checkPubLinks", t.checkPubLinks != nullptr},
        {"checkBookPubLinks", t.checkBookPubLinks != nullptr},
    };
}

std::vector<Entry> EntriesOf(const PluginServices& t)
{
    static_assert(HoldsEntries<PluginServices>(5));
    return {
        {"notifyObjectGone", t.notifyObjectGone != nullptr},
        {"suspendScriptRecording", t.suspendScriptRecording != nullptr},
        {"resumeScriptRecording", t.resumeScriptRecording != nullptr},
        {"runInstalledReopen", t.runInstalledReopen != nullptr},
        {"recordPendingCommand", t.recordPendingCommand != nullptr},
    };
}

std::vector<Entry> EntriesOf(const ConvertServices& t)
{
    static_assert(HoldsEntries<ConvertServices>(1));
    return {{"convertFile", t.convertFile != nullptr}};
}

std::vector<Entry> EntriesOf(const FontMapServices& t)
{
    static_assert(HoldsEntries<FontMapServices>(5));
    return {
        {"openContext", t.openContext != nullptr},
        {"addFont", t.addFont != nullptr},
        {"mapFonts", t.mapFonts != nullptr},
        {"getMappedName", t.getMappedName != nullptr},
        {"closeContext", t.closeContext != nullptr},
    };
}

std::vector<Entry> EntriesOf(const PrintServices& t)
{
    static_assert(HoldsEntries<PrintServices>(2));
    return {
        {"getPrinterList", t.getPrinterList != nullptr},
        {"buildPrinterMenuList", t.buildPrinterMenuList != nullptr},
    };
}

template <typename Table>
struct Slot {
    const char* provider;
    bool registered = false;
    Table table{};
};

// In the order of the header.
struct Registry {
    Slot<TextServices> text{"text"};
    Slot<ViewServices> view{"view"};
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

    template <typename Visit>
    void ForEach(Visit&& visit)
    {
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
    static Registry registry;
    return registry;
}

template <typename Table>
lc::ErrCode Register(Slot<Table>& slot, const Table& table)
{
    for (const Entry& entry : EntriesOf(table))
        if (!entry.present)
            return lc::Fail(lc::kErrRefused);
    slot.table = table;
    slot.registered = true;
    return lc::kNoErr;
}

template <typename Table>
lc::ErrCode Get(const Slot<Table>& slot, const Table** table)
{
    if (!table)
        return lc::Fail(lc::kErrRefused);
    if (!slot.registered) {
        *table = nullptr;
        return lc::Fail(kErrServiceMissing);
    }
    *table = &slot.table;
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode RegisterServices(const TextServices& t) { return Register(TheRegistry().text, t); }
lc::ErrCode RegisterServices(const ViewServices& t) { return Register(TheRegistry().view, t); }
lc::ErrCode RegisterServices(const ShellServices& t) { return Register(TheRegistry().shell, t); }
lc::ErrCode RegisterServices(const ToolsServices& t) { return Register(TheRegistry().tools, t); }
lc::ErrCode RegisterServices(const EditServices& t) { return Register(TheRegistry().edit, t); }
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
lc::ErrCode RegisterServices(const FontMapServices& t)
{
    return Register(TheRegistry().fontMap, t);
}

lc::ErrCode GetServices(const TextServices** t) { return Get(TheRegistry().text, t); }
lc::ErrCode GetServices(const ViewServices** t) { return Get(TheRegistry().view, t); }
lc::ErrCode GetServices(const ShellServices** t) { return Get(TheRegistry().shell, t); }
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
lc::ErrCode GetServices(const StoryEditorServices** t)
{
    return Get(TheRegistry().storyEditor, t);
}
lc::ErrCode GetServices(const ComposeServices** t) { return Get(TheRegistry().compose, t); }
lc::ErrCode GetServices(const LinkServices** t) { return Get(TheRegistry().links, t); }
lc::ErrCode GetServices(const PluginServices** t) { return Get(TheRegistry().plugins, t); }
lc::ErrCode GetServices(const PrintServices** t) { return Get(TheRegistry().print, t); }
lc::ErrCode GetServices(const FontMapServices** t) { return Get(TheRegistry().fontMap, t); }

void UnregisterAllServices()
{
    TheRegistry().ForEach([](auto& slot) {
        slot.registered = false;
        slot.table = {};
    });
}

std::vector<MissingService> ListUnregisteredServices()
{
    std::vector<MissingService> missing;
    TheRegistry().ForEach([&missing](const auto& slot) {
        if (slot.registered)
            return;
        for (const Entry& entry : EntriesOf(slot.table))
            missing.push_back(MissingService{slot.provider, entry.name});
    });
    return missing;
}
