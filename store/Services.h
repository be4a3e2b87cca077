// The tables of services through which store/ reaches the folders above it, and the
// font-mapping library that is not built yet. store/ may not link any of them.
//
// The convention, the one way every service between the floors works:
//   1. One table per providing folder: a struct of function pointers named for that folder
//      (TextServices for text/, ToolsServices for tools/, ...). Each operation sits in exactly
//      one table, the one of the folder that owns it.
//   2. One registration call per table, RegisterServices(table), made by that folder at
//      start-up. It copies the table; a table with a null entry is refused with kErrRefused
//      and the registration stays as it was, so a registered table is always complete.
//   3. A caller in store/ asks for the table where it needs it, with GetServices(&table),
//      before it changes anything. A table not registered answers kErrServiceMissing (through
//      lc::Fail) and the caller hands that code back. Nothing stands in silently for a missing
//      folder; where an operation defines what happens without its service, its header says
//      so (a font mapping that cannot run leaves the names as they are).
//   4. ListUnregisteredServices() names every entry of every table not registered. Start-up
//      requires it to name nothing of a folder the program is built with.
//   5. Inside store/ calls are direct; a table is never a way round a call within one folder.
//
//   // In tools/, at start-up:
//   ToolsServices tools{};
//   tools.invalSegment = &InvalSegment;   // ... and every other entry
//   if (lc::ErrCode err = RegisterServices(tools); err != lc::kNoErr) return err;
//
//   // In store/, where the service is needed:
//   const ToolsServices* tools = nullptr;
//   if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr) return err;
//   tools->invalSegment(seg);
//
// Registration is process-wide and meant for start-up, shutdown and tests, not for concurrent
// use.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct DEFAULTSREC;
struct MasterPageRecord;
struct SEGPOS;
struct SEGMENT;
struct PUBCONTEXT;
struct SEGREF;
struct ShortPoint;
struct ShortRect;
struct _FILESPEC;
struct GoToPageDialogRecord;
struct SaveAsDialogRecord;
struct OpenDialogRecord;
struct DOCSETUP;
struct DialogContext;
struct StoryStorage;
class ListTransfer;
class TextSelection;
struct ComposeState;

// The page numbers findPageOfTextPos answers besides a page's.
inline constexpr std::int16_t kPageOfTextShown = 32754;
inline constexpr std::int16_t kPageOfTextInInline = 32755;
inline constexpr std::int16_t kPageOfTextNotPlaced = 32756;

// A table asked for that its folder has not registered.
inline constexpr lc::ErrCode kErrServiceMissing = -501;

// ---- text/: the text model ----------------------------------------------------------------

struct TextServices {
    // Fills the program's default type spec (kTypeSpecSize bytes), paragraph spec
    // (kParaSpecSize) and tab spec (kTabSpecSize) in place, each area cleared first. `metric`
    // is the program's metric-measure switch.
    void (*initDefaultSpecs)(std::uint8_t* typeSpec, std::uint8_t* paraSpec,
                             std::uint8_t* tabSpec, bool metric);
    // The style records of a publication's style list (type 20): the index of the style whose
    // name equals `name` (*index -1 when there is none), and the new-style flag (bit 0x08 of
    // the first byte) cleared on every record. kNoErr or the list's code.
    lc::ErrCode (*findStyleByName)(HSTORELIST styles, const char* name, std::int32_t* index);
    lc::ErrCode (*clearNewStyleFlags)(HSTORELIST styles);
    // Adds the name of every style flagged new to the name list `names` (type 23, 38-byte
    // entries kept sorted by name after the fixed ones) with the entry flags `flags`.
    lc::ErrCode (*addNewStylesToNameList)(HSTORELIST styles, HSTORELIST names,
                                          std::uint16_t flags);
    // The styles palette and the style menu show the style list `styles` (0: none).
    void (*rebindStyleNameList)(HSTORELIST styles);
    // A TypeSpec (`size` bytes) whose style changes from `oldSpec` to `newSpec`: the fields it
    // shares with the old style take the new style's values, the fields set by hand stay
    // (automatic leading with a size of its own stays automatic; style bits toggled against
    // the old style stay toggled).
    void (*restyleTypeRun)(std::uint8_t* spec, std::size_t size, const void* oldSpec,
                           const void* newSpec, const void* unused);
};

// ---- view/: page display and the publication window -----------------------------------------

// The drawing-procedure table of an output: one procedure per slot, each drawing one object
// (its page-space area given) and answering 0 when it drew it. The drawing pipeline sends each
// object kind to its slot; slot kSegDrawFallback draws the placeholder of an object whose own
// procedure failed. A null slot draws nothing and answers 0xFFFF.
using SegDrawProc = std::uint16_t (*)(SEGMENT* seg, const ShortRect* area);
inline constexpr int kSegDrawSlots = 18;
inline constexpr int kSegDrawFallback = 15;
struct SegDrawProcTable {
    SegDrawProc slot[kSegDrawSlots];
};
// Output kinds of the tables.
inline constexpr std::int16_t kSegDrawScreen = 1;
inline constexpr std::int16_t kSegDrawPostScript = 3;

struct ViewServices {
    // The front view's horizontal half-scale word (half of its first scale word).
    std::int16_t (*viewHalfScale)();
    // Drawing of frames on the current drawing device (the screen, a feedback bitmap or the
    // print job), in page coordinates. Whether the device prints (empty frames and frame edges
    // are then not drawn).
    bool (*isPrinting)();
    // Draws one page object as the drawing pipeline draws it.
    void (*drawSegment)(const SEGMENT* seg);
    // A thin line from `from` to `to` (the diagonals of an empty frame).
    void (*drawLine)(ShortPoint from, ShortPoint to);
    // Clips later drawing to `rect` until the matching popClip.
    void (*pushClipRect)(const ShortRect* rect);
    void (*popClip)();
    // The thread marks of a frame in pattern 1 or 2.
    void (*drawThreadMarks)(const SEGMENT* frame, std::int16_t pattern);
    // Drawing of a dragged frame's content goes to an off-screen bitmap of `rect`, shown when
    // it ends.
    void (*beginOffscreen)(const ShortRect* rect);
    void (*endOffscreen)();
    // Page switching: the view kind and percent of the page being entered (flag 0; kind 7 the
    // view that fits the window), the page icon bar showing page `number` (0x7FF0 / 0x7FF1 the
    // left / right master), the publication window's drawing context kept around a stretch of
    // work, and the window painted now.
    void (*setViewSize)(std::int16_t kind, std::int16_t percent, std::int16_t flag);
    void (*refreshPageIconBar)(std::int16_t number);
    void (*pushWindowDC)();
    void (*popWindowDC)();
    void (*updatePubWindow)();
    // Making a publication current and releasing it: the display opened as its target device
    // and its target device closed, the page icon bar and horizontal scroll bar placed, the
    // view size of the current page applied again around the selection's centre, and the
    // paint suppression (1: the publication window does not paint) set.
    void (*openDisplayDevice)();
    void (*closeTargetDevice)();
    void (*placePageIconBar)(std::int16_t flag);
    void (*updateSelectionCenter)();
    void (*setPaintSuppressed)(std::int32_t on);
    // Lays the pages first..last (or the masters 0x7FF0-0x7FF1) out again after their sides
    // changed from the old double-sided and facing bits to the new ones.
    lc::ErrCode (*relayoutPageRange)(std::int16_t first, std::int16_t last,
                                     std::int16_t parityChanged, std::int16_t oldDoubleSided,
                                     std::int16_t oldFacing, std::int16_t newDoubleSided,
                                     std::int16_t newFacing, std::int16_t flag);
    // The two view words (page record bytes 12 and 14) a newly inserted page starts with.
    void (*newPageViewWords)(std::int16_t* word12, std::int16_t* word14);
    // Whether the front window is a publication's layout view.
    bool (*isLayoutViewFront)();
    // The view tools reset and the two view options of the publication state applied: the
    // rulers shown (nonzero) or hidden, and the second view option on or off.
    void (*applyViewOptions)(std::int16_t rulers, std::int16_t secondOption);
    // The rulers measure in these units (DEFAULTSREC's horizontal and vertical unit words).
    void (*setRulerUnits)(std::uint16_t horizontal, std::uint16_t vertical);
    // The shared information contexts of devices (view/DeviceContexts.h): the one of the
    // device, driver and port (each NUL-terminated, may be null) with one more use, 0 when it
    // cannot be made; one use given back.
    HDC (*getDeviceIC)(const char* device, const char* driver, const char* port);
    void (*releaseDeviceIC)(HDC ic);
    // The front view's zoom word (256 = 100 %) and its vertical scale numY / denY (device
    // units per page unit) that the display fonts are sized by.
    void (*getViewScale)(std::int16_t* zoom, std::int16_t* numY, std::int16_t* denY);
    // The front view scrolled so that the page point (x, y), in twips of the current page,
    // stands at its centre (without drawing).
    void (*centerViewOnPagePoint)(std::int16_t x, std::int16_t y);
    // The page display's own procedure for a slot of the drawing-procedure table of an output
    // kind (kSegDrawScreen, kSegDrawPostScript, other), or null when the display has none.
    SegDrawProc (*segDrawProc)(std::int16_t slot, std::int16_t outputKind);
    // Text block drawing (compose/TextBlockDraw.h):
    // - checkRedrawInterrupt: 1 when the redraw in progress should stop for user input
    //   waiting in the queue, 0 to go on.
    // - invalidateDeviceRect: the device rectangle of the publication window is painted again
    //   later (no erase); nothing without a window.
    // - pageToDevicePoint / deviceToPagePoint: a point through the current view transform;
    //   pageToDeviceLengthY, deviceToPageLengthX / Y: lengths (no origin).
    // - drawGreekBar: the grey bar of a greeked line over its device rectangle, at the device
    //   baseline y; highlightDeviceRect: the highlight over a device rectangle.
    // - drawTextPlaceholder: what a text block shows while its story is open in a story
    //   editor window, over the block's bounds.
    // - prepareTextOutput: the current output device context (0: none) made ready for text
    //   (transparent background, baseline alignment).
    // - resetTextDrawState: the screen run drawer forgets its last colour and font, and the
    //   text colour is black at 100 % until a run sets its own.
    std::int16_t (*checkRedrawInterrupt)();
    void (*invalidateDeviceRect)(const ShortRect* deviceRect);
    void (*pageToDevicePoint)(const ShortPoint* page, ShortPoint* device);
    void (*deviceToPagePoint)(const ShortPoint* device, ShortPoint* page);
    std::int32_t (*pageToDeviceLengthY)(std::int32_t length);
    std::int32_t (*deviceToPageLengthX)(std::int32_t length);
    std::int32_t (*deviceToPageLengthY)(std::int32_t length);
    void (*drawGreekBar)(const ShortRect* deviceRect, std::int16_t baseline);
    void (*highlightDeviceRect)(const ShortRect* deviceRect);
    void (*drawTextPlaceholder)(const SEGMENT* textBlock);
    HDC (*prepareTextOutput)();
    void (*resetTextDrawState)();
};

// ---- app/: the application shell, alerts and the progress indicator -------------------------

struct ShellServices {
    // Shows the alert with that message number; with a second message that gives the reason.
    void (*errorAlert)(std::int16_t message);
    void (*errorAlertWithReason)(std::int16_t message, std::int16_t reason);
    // The error alert of `message` with `text` as the argument of its message text.
    void (*errorAlertText)(std::int16_t message, const char* text);
    // The nested progress indicator: up to four levels, each standing for a number of units
    // (counts of units are 0 or more); deeper levels share the innermost one. Once the user
    // has cancelled, every entry that answers a bool answers false until the last level
    // closes; true means go on.
    // - beginProgress opens a level of `total` units, shown after `delaySeconds` (0: at once),
    //   without a Cancel button when `noCancel` is nonzero. kNoErr, or the failure's code with
    //   no level opened.
    // - stepProgress moves the innermost level to `done` units (at most its total; never
    //   back).
    // - setProgressLine1 / setProgressLine2 set the first / second line of the innermost
    //   level to program string `stringId` (group 0) formatted with the two texts (system
    //   code page, NUL-terminated; null counts as empty).
    // - endProgress closes the innermost level.
    // - setProgressChunk: the next level opened inside the innermost one stands for `units`
    //   of its units.
    // - pollProgressCancel checks for a cancel now.
    lc::ErrCode (*beginProgress)(std::int16_t noCancel, std::int16_t delaySeconds,
                                 std::int32_t total);
    bool (*stepProgress)(std::int32_t done);
    bool (*setProgressLine1)(std::uint16_t stringId, const char* text1, const char* text2);
    bool (*setProgressLine2)(std::uint16_t stringId, const char* text1, const char* text2);
    bool (*endProgress)();
    void (*setProgressChunk)(std::int32_t units);
    bool (*pollProgressCancel)();
    // Whether a progress indicator is open now (a long operation shows one).
    bool (*isProgressShown)();
    // Runs dialog `id` with a one-word answer preset in *answer; *answer is the button or item
    // the user ended it with (2 = Cancel).
    void (*runDialog)(std::int16_t id, std::int16_t* answer);
    // Runs layer dialog `id` (102-105) on the record it works on (store/LayerCommands.h),
    // which it reads and writes back; answers the button it was ended with (1 OK, 2 Cancel;
    // dialog 105 asking: 2, 3 or 4).
    std::int16_t (*runLayerDialog)(std::int16_t id, void* record);
    // Runs the go-to-page dialog (14) on *record (store/PageSwitching.h); true for OK, with the
    // record's in-and-out fields set, false for Cancel.
    bool (*runGoToPageDialog)(GoToPageDialogRecord* record);
    // Shows the wait cursor (on nonzero) or restores the cursor it replaced.
    void (*setWaitCursor)(std::int16_t on);
    // The open publications: how many there are, the one (a publication id, never 0) whose
    // store has the file `spec` names (false: none), and the stored copy of the state of an
    // open publication that is not current (kDocumentStateSize bytes; null for an unknown id).
    std::int16_t (*countOpenPubs)();
    bool (*findPubWindowByFile)(const _FILESPEC* spec, std::uint32_t* pub);
    std::uint8_t* (*pubStateBlock)(std::uint32_t pub);
    // The document-window manager's Window-menu command ids: a free one (0: none left), one
    // given back, and whether the Window menu's global record is active and holds `id` (the
    // id is then not given back).
    std::uint16_t (*allocWindowMenuId)();
    void (*freeWindowMenuId)(std::uint16_t id);
    bool (*windowMenuRecordHolds)(std::uint16_t id);
    // The object found for Window-menu id `id` is told that its publication's font mapping
    // changed.
    void (*notifyWindowMenuItem)(std::uint16_t id);
    // The two words of the application's print and tiling settings a publication's link list
    // is built from: true with both set, false when there are none.
    bool (*getPrintTilingWords)(std::uint16_t* first, std::uint16_t* second);
    // Saving and closing (store/SaveClose.h): question `question` of the program's question
    // table asked with `text` (the publication's title; null: none), answered 6 (Yes), 7 (No)
    // or 2 (Cancel); the save-as dialog run on *record (true for OK, the chosen spec and type
    // written back); the file recorded in the main window's list of files; the current
    // publication's window closed; the window that was active before it activated again; the
    // current window's title and menu state refreshed; the main window brought to the top;
    // the window of the publication of `store` activated, its state made current (false: it
    // has none).
    std::int16_t (*queryAlert)(std::int16_t question, const char* text);
    bool (*runSaveAsDialog)(SaveAsDialogRecord* record);
    void (*noteOpenedFile)(const _FILESPEC* spec);
    void (*closePubWindow)();
    void (*activatePreviousWindow)();
    void (*refreshPubWindowTitle)();
    void (*bringMainWindowToTop)();
    bool (*activatePubWindow)(HSTORE store);
    // New and open (store/NewOpen.h): the Document Setup dialog (30) run on *setup (true for
    // OK, the record written back); the open dialog run on *record (true for OK, the chosen
    // spec and the open-as-copy answer written back); a Yes/No question with `text` over the
    // main window (true for Yes); the window of the current publication made and shown (its
    // entry in the open-publication list is there already, made current by New or open):
    // kNoErr or the code of the failed step, with nothing left made.
    bool (*runDocSetupDialog)(DOCSETUP* setup);
    bool (*runOpenDialog)(OpenDialogRecord* record);
    bool (*askYesNo)(const char* text);
    lc::ErrCode (*openPubWindow)();
    // Story editor windows as the application keeps them: the window's Window-menu item
    // removed (nothing when it has none), the application told which story window became
    // current (0: none), and `window` placed right behind `after` in the window order.
    void (*removeWindowMenuItem)(HWND window);
    void (*storyWindowMadeCurrent)(HWND window);
    void (*placeWindowBehind)(HWND window, HWND after);
    // Dialog texts as the dialog framework forms them: tenths of a point as "12" or "12.5"
    // (at most four integer digits, the locale decimal separator; `text` holds at least 8
    // bytes), a length in twips in the current publication's horizontal ruler unit
    // (NUL-terminated into text[0..size)), and the text of item `item` of a running dialog.
    void (*formatTenths)(char* text, std::uint16_t tenths);
    void (*formatMeasureText)(std::int32_t twips, char* text, std::size_t size);
    void (*setDlgText)(DialogContext* dialog, int item, const char* text);
    // The system's alert sound of kind `kind` (0: the default one).
    void (*messageBeep)(std::uint16_t kind);
    // The list control `item` of a running dialog: a row inserted at `index` with `text`, a
    // row deleted, all rows removed, the selected row (-1: none), a row selected (-1: none),
    // and its drawing switched off or on. The bools answer false when the control refuses.
    bool (*dlgListInsert)(DialogContext* dialog, int item, int index, const char* text);
    bool (*dlgListDelete)(DialogContext* dialog, int item, int index);
    void (*dlgListReset)(DialogContext* dialog, int item);
    int (*dlgListGetSel)(DialogContext* dialog, int item);
    bool (*dlgListSetSel)(DialogContext* dialog, int item, int index);
    void (*setDlgItemRedraw)(DialogContext* dialog, int item, bool on);
    // The style menu's items, one for each row of the styles palette: a style name inserted
    // at `position`, renamed, removed; every item removed; the check mark moved to item
    // `position` (-1: none).
    void (*insertStyleMenuItem)(std::int16_t position, const char* text);
    void (*renameStyleMenuItem)(std::int16_t position, const char* text);
    void (*removeStyleMenuItem)(std::int16_t position);
    void (*clearStyleMenu)();
    void (*checkStyleMenuItem)(std::int16_t position);
    // The style dialogs (text/StyleCommands.h): Define styles (22) on its DefineStylesRecord,
    // edit style (23) on its StyleEditRecord; 1 for OK, 2 for Cancel. The text of the main
    // menu's item `commandId` into text[0..size), NUL-terminated (false: no such item).
    std::int16_t (*runStyleDialog)(std::int16_t id, void* record);
    bool (*getMenuItemText)(std::uint16_t commandId, char* text, std::size_t size);
    // The book list (text/BookList.h): the Book list dialog (33) on its BookDialogRecord, 1
    // for OK, 0 for Cancel, -1 when it could not be run; the locate dialog for the book's file
    // `missing` (publications and templates offered), kLocateChosen with the file in *chosen,
    // kLocateCancel, kLocateRetry, kLocateSkip or kLocateSkipAll, and 0 or -1 when it could
    // not be run; the user told about the book's file `path` (NUL-terminated), `what` one of
    // kBookFileMissing, kBookFileDamaged, kBookFileNoDialog.
    std::int16_t (*runBookDialog)(void* record);
    std::int16_t (*runBookLocateDialog)(const _FILESPEC* missing, _FILESPEC* chosen);
    void (*bookFileAlert)(std::int16_t what, const char* path);
    // The index options dialog (38, text/IndexGen.h) on its INDEXOPTIONS, with the format
    // dialog (39) inside it: 1 for OK (the record written back), 0 for Cancel or when it could
    // not be run.
    std::int16_t (*runIndexOptionsDialog)(void* options);
    // The index entry dialog (35, text/IndexEntry.h) on its INDEXENTRYREC, with the topic
    // dialog (36) inside it, and the index review dialog (37, text/IndexReview.h) on its
    // SHOWINDEXREC, with the dialogs it opens: 1 for OK (the record written back), 2 for
    // Cancel or when it could not be run.
    std::int16_t (*runIndexEntryDialog)(void* record);
    std::int16_t (*runIndexReviewDialog)(void* record);
};

// ---- tools/: tools and object manipulation ----------------------------------------------------

struct ToolsServices {
    // The tool state; 1 means no publication is open.
    std::int16_t (*toolState)();
    // Invalidates one object's screen area (a deleted selected object is redrawn away).
    void (*invalSegment)(const SEGMENT* seg);
    // Invalidates every non-proxy object of the layer `key` in `list`.
    void (*invalLayerSegs)(HSTORELIST list, std::int32_t key);
    // Invalidates the whole publication view.
    void (*invalPubView)();
    // Draws (show 1) or erases the selection handles of a selected object.
    void (*drawSegHandles)(const SEGMENT* seg, std::int16_t show);
    // Marks the text blocks whose wrap the object affects; recomputes the marked ones.
    void (*markWrapAffectedBlocks)(const SEGMENT* seg);
    void (*recomputePageTextWrap)();
    // Re-applies master-page text wrap to the pages first..last (indexes in the page list).
    void (*applyMasterWraps)(std::int32_t first, std::int32_t last, std::uint16_t kind,
                             const ShortRect* rect);
    // The bounds of a page object including rotation and skew: true with *out set, false when
    // they cannot be computed (the callers then use the stored bounds).
    bool (*getSegBounds)(const SEGMENT* seg, ShortRect* out);
    // Sets the base rectangle of a polygon, scaling its points with it (the object
    // transformation of the tools).
    void (*resizePolygonBase)(SEGMENT* polygon, const ShortRect* rect);
    // Reduces a move (delta[0] horizontal, delta[1] vertical) so that the object stays within
    // the pasteboard limits of the publication state.
    void (*limitMoveToPasteboard)(const SEGMENT* seg, std::int32_t delta[2]);
    // The one-level undo of an object command: its kind, its menu string, the hook that undoes
    // it and the finaliser run when the undo record becomes final (either may be null).
    void (*setUndo)(std::int16_t kind, std::int16_t stringId, void (*undo)(),
                    void (*finalise)());
    // Drops the one-level undo.
    void (*clearUndo)();
    // Records the one-level undo of the current page's ruler guides under that menu string.
    void (*setGuidesUndo)(std::int16_t stringId);
    // The interior outline of a frame's shape, inset by its frame insets, as up to `capacity`
    // points; *count the number written. kNoErr or the failure's code.
    lc::ErrCode (*frameInteriorOutline)(const SEGMENT* frame, ShortPoint* points,
                                        std::int32_t capacity, std::int32_t* count);
    // Sets the tool state; ends the current tool's editing mode (the pointer tool becomes
    // current); limits the view scale of the current publication after an open.
    void (*setToolState)(std::int16_t state);
    void (*exitToolMode)(std::int16_t toolState);
    void (*computeMaxViewScale)();
    // Fits and spreads the column guides of the left and right default master pages for
    // `columns` columns `gutter` twips apart inside the margins of `settings` (null when the
    // defaults record could not be read; columns 1, gutter 0 then).
    void (*setColumnGuides)(const DEFAULTSREC* settings, std::uint16_t columns,
                            std::uint16_t gutter, MasterPageRecord* left,
                            MasterPageRecord* right);
    // The four character-feature words of the selection summary of the objects selected in
    // `toolState` (the words a text selection's character features show in 10, 12, 14, 16).
    void (*getSelectionFeatureWords)(std::int16_t toolState, std::uint16_t words[4]);
    // Composition's autoflow and threads (compose/ComposeState.h names the state):
    // - autoflowNextBlock makes the next text block of an autoflowing story (next column or
    //   page) and appends its block record; nonzero when a block was made.
    // - flowIntoNextFrame puts the story's remaining text into the empty next frame of the
    //   thread that `frame` (the frame holding the state's current block) continues in.
    // - nextAutoflowColumn moves an autoflow to the next column area and gives its rectangle
    //   (page coordinates): 0 go on, -1 nothing left (not an error), another value an error.
    std::int16_t (*autoflowNextBlock)(ComposeState* state);
    lc::ErrCode (*flowIntoNextFrame)(ComposeState* state, const SEGMENT* frame,
                                     std::int16_t flag);
    std::int16_t (*nextAutoflowColumn)(ShortRect* rect, std::int16_t one, std::int16_t firstPass,
                                       std::int32_t leftPage, std::int32_t rightPage);
    // Computes the wrap area of the text block `block` (a copy of the record at `index` of
    // `list`) against the objects that push its text, and stores it (the block's wrap list);
    // `includeMaster` lets the master items push the text too.
    lc::ErrCode (*wrapTextAroundSeg)(std::int32_t index, SEGMENT* block, HSTORELIST list,
                                     std::int16_t includeMaster);
};

// ---- edit/: text editing in the layout view, selection, copy and paste ------------------------

struct EditServices {
    // Deselects the objects of the layer `key` on the current page.
    void (*deselectLayerObjects)(std::int32_t key);
    // Selects the objects of the current page of the layer `key`, adding to the selection
    // when `add` is nonzero.
    void (*selectLayerObjects)(std::int32_t key, std::int16_t add);
    // The object list and the frame-content list of the current internal clipboard slot; 0
    // when there is none.
    HSTORELIST (*clipboardObjectList)();
    HSTORELIST (*clipboardContentList)();
    // Deselects every object of the current page; selects one object and draws its handles.
    void (*deselectAll)();
    void (*selectSegment)(const SEGREF* ref, PUBCONTEXT* ctx);
    // Before a page is left: the text selection's story is closed, text editing ends, every
    // object is deselected (the tool state, redraw 1, layer -1 for all); the pointer tool is
    // taken back from text editing.
    void (*closeSelectionStory)();
    void (*leaveTextEdit)();
    void (*deselectSegments)(std::int16_t toolState, std::int16_t redraw, std::int32_t layer);
    void (*returnToPointerTool)();
    // Opens story `storyId` of `store` writable, marks the composed lines over `length`
    // characters from `start` for recomposition and closes the story again.
    lc::ErrCode (*invalStoryRange)(HSTORE store, std::int32_t storyId, std::int32_t start,
                                   std::int32_t length);
    // The same on a story the caller holds open.
    lc::ErrCode (*invalOpenStoryRange)(StoryStorage* storage, std::int32_t position,
                                       std::int32_t length);
    // Puts the hyphenation marker character `code` (21, 22 or 23) into the story at
    // `position`, widening the runs that hold it; the selection ends beyond it move on.
    lc::ErrCode (*insertMarkerChar)(StoryStorage* storage, std::int32_t position,
                                    std::uint8_t code);
    // Copies the selection into the clipboard; pastes the clipboard onto the current page (the
    // state record's paste-remembers-layers flag decides whether its objects keep their layers
    // or go to the current layer).
    lc::ErrCode (*copySelectionToClipboard)();
    lc::ErrCode (*pasteClipboard)();
    // Pastes the clipboard onto the current page as pasteClipboard does, moved by (dx, dy)
    // twips from where a plain paste puts it (the steps of a multiple paste).
    lc::ErrCode (*pasteIntoPub)(std::int32_t dx, std::int32_t dy);
    // The layout view's text selection and its typing attributes (the publication state's
    // TypeSpec, ParaSpec and TabSpec: kTypeSpecSize, kParaSpecSize, kTabSpecSize bytes):
    // - getTextSelRange: false when there is no text selection, else its start, length and
    //   story id.
    // - openSelectionStory: the storage of the selection's story, opened when it is not
    //   (which resets the double-byte cache); kNoErr or the failure's code.
    // - getTypingSpecs / setTypingSpecs copy the typing attributes out / in; a null area is
    //   left alone. refreshTypingSpecs brings the shown current specs up to date after a set.
    // - locateTextSelection recomputes where both selection ends stand (kNoErr or a code);
    //   startCaret shows the caret and starts its blink; prepareCaretGeometry sets the caret
    //   transform and anchor again after the typing attributes changed.
    // - expandToParagraphs widens [*start, *start + *length) of a story to whole paragraphs.
    // - removeMarkerChars removes the marker characters 21-23 from [position, position +
    //   count) of a story; *removed their number.
    bool (*getTextSelRange)(std::int32_t* start, std::int32_t* length, std::int32_t* storyId);
    lc::ErrCode (*openSelectionStory)(StoryStorage** storage);
    void (*getTypingSpecs)(std::uint8_t* typeSpec, std::uint8_t* paraSpec,
                           std::uint8_t* tabSpec);
    void (*setTypingSpecs)(const std::uint8_t* typeSpec, const std::uint8_t* paraSpec,
                           const std::uint8_t* tabSpec);
    void (*refreshTypingSpecs)();
    lc::ErrCode (*locateTextSelection)();
    void (*startCaret)();
    void (*prepareCaretGeometry)();
    lc::ErrCode (*expandToParagraphs)(StoryStorage* storage, std::int32_t* start,
                                      std::int32_t* length);
    lc::ErrCode (*removeMarkerChars)(StoryStorage* storage, std::int32_t position,
                                     std::int32_t count, std::int32_t* removed);
    // Ending the layout text selection when its story moves to a story window: the caret
    // (tool state 3) or the highlight (tool state 5) taken off the screen, inside the window's
    // drawing context; the selection's story set to none (-1) once its storage is closed.
    void (*removeTextSelMark)(std::int16_t toolState);
    void (*forgetTextSelStory)();
    // After characters went into or out of the story of the layout text selection (an index
    // marker put in): advanceCaret moves an insertion point in that story on by `count`;
    // adjustSelectionForEdit moves every selection end of the story that lies beyond
    // `position` by `delta`. Nothing for another story.
    void (*advanceCaret)(StoryStorage* storage, std::int32_t count);
    void (*adjustSelectionForEdit)(StoryStorage* storage, std::int32_t position,
                                   std::int32_t delta);
    // Going from a story window to the layout: the page number showing `position` of the
    // story, composing the story up to it first (kPageOfTextNotPlaced when the text is not
    // placed, kPageOfTextInInline when the position lies in an inline graphic,
    // kPageOfTextShown when no page needs turning); the layout text selection's ends set in
    // story `storyId`, each with the index of the story's block entry that holds it; the
    // typing attributes loaded from the text at `position`.
    std::int16_t (*findPageOfTextPos)(std::int32_t storyId, std::int32_t position);
    lc::ErrCode (*setTextSelEnds)(std::int32_t storyId, std::int32_t startBlock,
                                  std::int32_t start, std::int32_t endBlock, std::int32_t end);
    void (*loadTypeSpecsAt)(std::int32_t storyId, std::int32_t position);
    // Bringing text up to date after a definition of styles (edit/StyleReformat.h). A triple
    // is the kStyleTripleSize bytes of a style body (TabSpec, ParaSpec, TypeSpec).
    // - anyStyleChanged: whether a style that existed before has a first backup or a style
    //   was removed; removed styles get their replacement keys.
    // - getStyleChange: the old and the new triple of style `key` and whether it was removed
    //   or changed (key -1: both false).
    // - reformatAfterStyleChange: every story of the publication re-styled.
    // - mapColourInks: the inks of colour `color` of `sourceColors` (the source list of an
    //   active list transfer) mapped into the target.
    lc::ErrCode (*anyStyleChanged)(HSTORELIST styles, bool* changed);
    lc::ErrCode (*getStyleChange)(HSTORELIST styles, HSTORELIST scratch, std::int32_t key,
                                  std::uint8_t* oldTriple, std::uint8_t* newTriple,
                                  bool* removed, bool* changed);
    lc::ErrCode (*reformatAfterStyleChange)(PUBCONTEXT* ctx, HSTORELIST styles,
                                            HSTORELIST scratch, std::int16_t storyEditor);
    lc::ErrCode (*mapColourInks)(ListTransfer* transfer, HSTORELIST sourceColors,
                                 std::int16_t color);
};

// ---- palettes/: the palettes ------------------------------------------------------------------

struct PaletteServices {
    // The layers palette: a row changed, a row was inserted.
    void (*layerRowChanged)(std::int32_t index);
    void (*layerRowInserted)(std::int32_t index);
    // The layers palette: a row was removed; a row becomes the selected one.
    void (*layerRowRemoved)(std::int32_t index);
    void (*selectLayerRow)(std::int32_t index);
    // The control palette shows the selection's values again, when it is shown.
    void (*refreshControlPalette)();
    // The colours palette shows the publication's colours again.
    void (*redrawColorsPalette)();
    // The colours palette hidden while colours are added to a publication's lists, and shown
    // again after (each call of the first is matched by one of the second).
    void (*hideColorsPalette)();
    void (*showColorsPalette)();
    // Hidden while pages turn by themselves, shown again after.
    void (*hidePalettes)();
    void (*showPalettes)();
    // The master-pages palette, when it is shown, marks the master of the page on show; the
    // partner of the single master page `masterIndex` left is brought up to date.
    void (*syncMasterPaletteToPage)();
    void (*updateMasterPartner)(std::int16_t masterIndex);
    // Saves the current publication's state into `leave` (kDocumentStateSize bytes; null: not
    // saved) and loads it from `enter` (null: only saved); with keepPalettes 0 the palettes
    // are rebuilt for the state entered. `flag` is carried for the palettes.
    void (*switchDocumentState)(std::int16_t flag, std::uint8_t* leave,
                                const std::uint8_t* enter, std::int16_t keepPalettes);
    // The current publication's style name list as the styles palette shows it: the key the
    // palette has selected (-6: none), a style selected or none, and entry flag bits of a
    // style set or cleared (the row shown again with them).
    std::int32_t (*selectedStyleKey)();
    lc::ErrCode (*selectNameInList)(std::int32_t key);
    lc::ErrCode (*selectNoneInNameList)();
    lc::ErrCode (*setNameListFlags)(std::int32_t key, std::uint16_t bits, bool set);
    // The formats palette shows the selection again, when it is open.
    void (*refreshSpecPalette)();
    // Every palette shows the publication made current by a new or an open.
    void (*refreshPalettesAfterOpen)();
    // The control palette measures in these units (DEFAULTSREC's horizontal and vertical unit
    // words).
    void (*setControlPaletteUnits)(std::uint16_t horizontal, std::uint16_t vertical);
    // Whether the palette of that type is shown (2: the control palette).
    bool (*isPaletteShown)(std::int16_t type);
    // The rows of a palette's list (kind 1 the styles palette, 2 the colours palette): a row
    // inserted with `text`, deleted, renamed; every row removed; a row selected (-1: none);
    // the selected row (-1: none); drawing off or on. Nothing happens to a palette that is not
    // there.
    void (*insertPaletteRow)(std::int16_t kind, std::int32_t row, const char* text);
    void (*deletePaletteRow)(std::int16_t kind, std::int32_t row);
    void (*renamePaletteRow)(std::int16_t kind, std::int32_t row, const char* text);
    void (*clearPaletteRows)(std::int16_t kind);
    void (*selectPaletteRow)(std::int16_t kind, std::int32_t row);
    std::int32_t (*getPaletteSelection)(std::int16_t kind);
    void (*setPaletteRedraw)(std::int16_t kind, bool on);
    // The palette of that id hidden while its list is rebuilt, and shown again after.
    void (*hidePalette)(std::int16_t id);
    void (*showPalette)(std::int16_t id);
};

// ---- color/: colours, inks, layers and master pages -------------------------------------------

struct ColorServices {
    // Reduces 16-bit colour components to bytes with rounding: out[0..2] red, green, blue,
    // out[3] = 0.
    void (*rgbTo8Bit)(std::uint8_t* out, std::uint16_t red, std::uint16_t green,
                      std::uint16_t blue);
    // Releases the colours a placed graphic names, before the object is deleted.
    void (*releaseGraphicColors)(SEGMENT* seg);
    // Releases one colour-engine handle an image holds (0: nothing), with the publication's
    // colour profile `profile` made current for the release.
    void (*releaseEngineHandle)(std::uint32_t handle, std::uint32_t profile);
    // The colour engine, for the application defaults (store/AppDefaults.h):
    // - checkColorEngine: kNoErr when the engine can be used, else its code.
    // - adoptEngineSettings: the engine's own settings become the application's colour
    //   settings and the current publication's.
    // - flattenColorSettings: *block a new movable block (platform/memory) of the
    //   application's colour settings, flattened (0 on failure); the caller disposes of it.
    // - installColorSettings: colour settings built from a flattened block (`size` bytes at
    //   data; size 0: empty settings) become the application's and the current
    //   publication's; kErrRefused for null data with a nonzero size.
    // - mergeEngineInks: the engine's ink table merged by name into the open, writable ink
    //   list (type 48).
    // - setColorEngineValue: one colour record (type 21, 210 bytes) given its colour-engine
    //   entry for `model` (2 process, 1 RGB) and converted components.
    lc::ErrCode (*checkColorEngine)();
    lc::ErrCode (*adoptEngineSettings)();
    lc::ErrCode (*flattenColorSettings)(HGLOBAL* block);
    lc::ErrCode (*installColorSettings)(const std::uint8_t* data, std::uint32_t size);
    lc::ErrCode (*mergeEngineInks)(HSTORELIST inks);
    lc::ErrCode (*setColorEngineValue)(std::uint8_t* color, std::int16_t model);
    // The colour lists: the colour list `colorListId` of `store` copied into a new type-23
    // colour array (38-byte name entries), *arrayId its id (-1 on failure, nothing left made);
    // the colours palette showing the colour array `colorArray` (0: none); the layers palette
    // showing the layer list `layerListId` of `store`.
    lc::ErrCode (*duplicateColorArray)(HSTORE store, std::int16_t colorListId,
                                       std::int16_t* arrayId);
    lc::ErrCode (*reloadColorList)(HSTORELIST colorArray);
    void (*bindLayersPalette)(HSTORE store, std::int16_t layerListId);
    // The engine's profile calls with the application's colour context: a publication's
    // profile released (its publication goes away), a profile made the engine's current one.
    void (*releaseCmsProfile)(std::uint32_t profile);
    void (*setCmsProfile)(std::uint32_t profile);
    // The colour-management data a colour record holds (its handle at byte 170; 0: none), all
    // with the publication's profile made current (setCmsProfile) first: *size the size of
    // the data behind `handle` (0: no data); the data read into `data` (`size` bytes); a new
    // handle of the current profile made from `size` bytes at `data` (*handle; 0 when there
    // is nothing to keep); a handle let go, with `profile` made current for the release.
    lc::ErrCode (*cmsDataSize)(std::uint32_t handle, std::uint32_t* size);
    lc::ErrCode (*readCmsData)(std::uint32_t handle, std::uint8_t* data, std::uint32_t size);
    lc::ErrCode (*writeCmsData)(const std::uint8_t* data, std::uint32_t size,
                                std::uint32_t* handle);
    void (*releaseCmsData)(std::uint32_t handle, std::uint32_t profile);
    // Drawing: *out the COLORREF to draw the colour `colorIndex` at `tint` percent with (above
    // 99: full strength; the screen colour while nothing prints); 0 on success. Whether the
    // object's colour has a share in the current output (flag 1: its stroke colour, 0: its fill
    // colour); always on the screen. The third field of the ink-setup settings, the limit frame
    // drawing reduces a frame's stroke by.
    lc::ErrCode (*getColorRGB)(std::int16_t colorIndex, std::int16_t tint, std::uint32_t* out);
    std::int16_t (*isColorOnOutput)(const SEGMENT* seg, std::int16_t flag);
    std::int32_t (*inkSetupTrapLimit)();
};

// ---- dialogs/: dialogs for files, type, paragraphs and settings -------------------------------

struct DialogsServices {
    // Converts, in place, the print and page settings inside one publication state record
    // (record type 24) read from the other byte order; it receives the record's first byte
    // after store/ has converted the fields it owns.
    void (*convertPrintFields)(std::uint8_t* record);
    // Fills the three 256-byte target device, driver and port names of the record.
    void (*getTargetDeviceNames)(DEFAULTSREC* record);
    // Pop-up list controls of a dialog: insert `text` at 1-based `position`, select the
    // 1-based `index` (force: even when it is selected already), the 1-based index chosen (0:
    // none).
    void (*insertPopupItem)(std::uint32_t dialog, std::int16_t item, std::int16_t position,
                            const char* text);
    void (*setPopupSel)(std::uint32_t dialog, std::int16_t item, std::int16_t index,
                        std::int16_t force);
    std::int16_t (*getPopupSel)(std::uint32_t dialog, std::int16_t item);
    // The path of the defaults file to read (openDefaultsFile) and to write
    // (createDefaultsFile), NUL-terminated into path[0..size). A failure answers its code and
    // has shown its alert (8020 / 8021).
    lc::ErrCode (*openDefaultsFile)(char* path, std::size_t size);
    lc::ErrCode (*createDefaultsFile)(char* path, std::size_t size);
};

// ---- postscript/: PostScript generation -------------------------------------------------------

struct PostScriptServices {
    // The four process-ink defaults (cyan, magenta, yellow, black); kNoErr, or a code with
    // the outputs unchanged.
    lc::ErrCode (*getProcessInkDefaults)(std::uint16_t* cyan, std::uint16_t* magenta,
                                         std::uint16_t* yellow, std::uint16_t* black);
};

// ---- exchange/: placed graphics, links, OLE and the clipboard ---------------------------------

// The link code's conversion mode the byte-order translation asks for.
inline constexpr std::uint16_t kLinkConvertByteOrder = 4096;

struct ExchangeServices {
    // Converts the image fields of one type-7 record read from the other byte order (it
    // receives the record's first byte).
    void (*convertImageFields)(std::uint8_t* record);
    // Puts the link code into a conversion mode before a run of link records is converted.
    void (*setLinkConvertMode)(std::uint16_t mode);
    // Converts the link code's own fields of one link record (type 16, 332 bytes).
    void (*convertLinkFields)(std::uint8_t* record);
    // The publication file's embedded-object pool while a store is copied into another file;
    // both specs are open. Copies the pool of `source`'s file into `target`'s; closes the pool
    // the copy opened in the target; the finishing step of a copy that succeeded. Each answers
    // 0 or the failure's code.
    lc::ErrCode (*copyObjectPool)(_FILESPEC* source, _FILESPEC* target);
    lc::ErrCode (*closeObjectPool)(_FILESPEC* target);
    lc::ErrCode (*finishPoolCopy)(_FILESPEC* source, _FILESPEC* target);
    // Drawing: fills the drawing-procedure table of an output kind (kSegDrawScreen,
    // kSegDrawPostScript, other); records the device rectangle being drawn for the placed-object
    // code; after a paint, redraws the selection feedback when its state word is 1.
    void (*initSegDrawProcs)(SegDrawProcTable* table, std::int16_t outputKind);
    void (*setDrawArea)(const ShortRect* deviceRect);
    void (*redrawSelectionFeedback)(std::int16_t flag);
};

// ---- hyperlinks/: hyperlinks ------------------------------------------------------------------

// The hyper-content manager's refusal: the object may not be changed now. Every command that
// meets it stops before it has changed anything.
inline constexpr lc::ErrCode kErrHyperContentRefused = 25003;

struct HyperlinkServices {
    // Drops the object's hyperlink, when it has one, before the object is deleted.
    void (*deleteObjectHyperlink)(SEGMENT* seg);
    // Whether the object has a hyperlink source or anchor.
    bool (*hasHyperlink)(const SEGMENT* seg);
    // The link sources of the object are brought up to date before it changes;
    // kErrHyperContentRefused when it may not change now.
    lc::ErrCode (*updateObjectHyperlinks)(SEGMENT* seg);
    // Whether `object` may be put into (moving 0) or taken out of (moving 1) `frame`; nonzero
    // refuses.
    lc::ErrCode (*hyperContentConsent)(const SEGMENT* object, const SEGMENT* frame,
                                       std::int16_t moving, bool quiet);
    // A frame's content record is about to be removed.
    lc::ErrCode (*hyperContentRemoveItem)(const SEGMENT* content);
    // Deletes the hyperlinks of a story's text before the story is deleted.
    void (*deleteStoryHyperlinks)(HSTORE store, std::int32_t storyId);
    // Grouping: collects the hyperlinks of the selection into *data (kErrHyperContentRefused
    // stops the grouping), clears every object's hyperlink mark, attaches the collected data
    // to the new group `groupKey`.
    lc::ErrCode (*prepareGroupHyperlinks)(std::uint32_t* data);
    void (*resetHyperlinkMarks)();
    lc::ErrCode (*mergeGroupHyperlinks)(std::uint32_t data, std::int32_t groupKey);
    // Copies the hyperlink of object {kind, key} to {newKind, key}, when the kind changes.
    lc::ErrCode (*copyObjectHyperlink)(std::uint8_t kind, std::int32_t key,
                                       std::uint8_t newKind);
    // The manager's pending state is reset after objects with hyperlinks went away.
    void (*resetHyperlinkPending)();
    // The link markers of a story's text are brought up to date for a text block that goes
    // away.
    void (*updateStoryLinksOnBlockDelete)(HSTORE store, std::int32_t storyId,
                                          std::int32_t blockId);
    // The hand tools' hyperlink state is read again from the page on show.
    lc::ErrCode (*refreshHyperlinkState)();
    // Page switching and committing: link-id tracking switched on (when it is not), the
    // hyper-content hold and the refresh suppression kept around the time the page lists are
    // closed (1 on, 0 off), the place left recorded in the navigation history, the history
    // kept before a commit, the hyper content saved and the publication's hyperlinks bound
    // again to its window parts.
    void (*setLinkIdTracking)(std::int16_t on);
    void (*setHyperContentHold)(std::int16_t on);
    void (*setHyperlinkRefreshSuppressed)(std::int16_t on);
    void (*pushHistoryPosition)();
    void (*snapshotNavigationHistory)();
    lc::ErrCode (*saveHyperContent)();
    lc::ErrCode (*rebindPublicationHyperlinks)();
    // A publication made current for a while (push and pop): its hyper-content pools opened
    // (nonzero: they could not be), the current publication selected (on 1) or deselected (0)
    // for the hyper-content manager, and its hyper content closed, saved with saveChanges
    // (nonzero: it could not be).
    std::int16_t (*openHyperContentPools)();
    void (*selectHyperContentPub)(std::int16_t on);
    std::int16_t (*closeHyperContentPub)(std::int16_t saveChanges);
    // A publication's sub-objects: its navigation history and its link list (built from the
    // two print and tiling words), each made (0: it could not be) and deleted (called for
    // nonzero handles only).
    std::uint32_t (*createNavigationHistory)();
    void (*deleteNavigationHistory)(std::uint32_t history);
    std::uint32_t (*createLinkList)(std::uint16_t first, std::uint16_t second);
    void (*deleteLinkList)(std::uint32_t links);
    // Whether the marker character at `offset` of the story opens a hyperlink source, and
    // whether it is an anchor marker (the find matcher's two link caret codes).
    bool (*isSourceMarkerAt)(HSTORE store, std::int32_t storyId, std::uint32_t offset);
    bool (*isAnchorMarkerAt)(HSTORE store, std::int32_t storyId, std::uint32_t offset);
    // Text about to be replaced, [start, end) of the story's text: the hyperlinks whose
    // sources lie in it are deleted (nothing when the story has no hyperlinks), and whether it
    // holds link markers. deleteTextLinks drops the links of the last piece of [start, end)
    // to delete: *pieceStart is the first marker of the last pair of markers it holds (the
    // piece runs to `end`), or the last marker when its partner lies outside (*open 1: it is
    // deleted on its own), or `start` when no marker is left.
    void (*deleteRangeHyperlinks)(HSTORE store, std::int32_t storyId, std::uint32_t start,
                                  std::uint32_t end);
    bool (*rangeHasLinkMarkers)(HSTORE store, std::int32_t storyId, std::uint32_t start,
                                std::uint32_t end);
    lc::ErrCode (*deleteTextLinks)(HSTORE store, std::int32_t storyId, std::uint32_t start,
                                   std::uint32_t end, std::uint32_t* pieceStart,
                                   std::int16_t* open);
    // The hyper-content manager told that a story editor was opened.
    lc::ErrCode (*notifyStoryEditorOpened)();
};

// ---- text/: story storage (registered by the story code of text/) -----------------------------

struct StoryServices {
    // Deletes a story and its storage.
    lc::ErrCode (*deleteStory)(HSTORE store, std::int32_t storyId);
    // The number of entries of a story's block list (0 when the story is not there).
    std::int32_t (*storyBlockCount)(HSTORE store, std::int32_t storyId);
    // Whether the story's block list holds the entry `blockId` (false when the story is not
    // there).
    bool (*hasBlockEntry)(HSTORE store, std::int32_t storyId, std::int32_t blockId);
    // Deletes the block entry `blockId` from the story's block list, and nothing of its text.
    lc::ErrCode (*removeBlockEntry)(HSTORE store, std::int32_t storyId, std::int32_t blockId);
    // Deletes the characters and runs of block `blockId` from the story's text, joining the
    // text around it, and its entry; *wasLast = 1 when the entry was the story's last.
    lc::ErrCode (*removeBlockText)(HSTORE store, std::int32_t storyId, std::int32_t blockId,
                                   std::int16_t* wasLast);
    // Sets the recompose bit (bit 2) of the story's flags byte and of the block's entry.
    lc::ErrCode (*markBlockForRecompose)(HSTORE store, std::int32_t storyId,
                                         std::int32_t blockId);
    // The story open as the current story: its id (-1 when none is: no story id, or no open
    // storage), its storage closed, and story `storyId` opened again, writable, as the current
    // story.
    std::int32_t (*currentStoryId)();
    lc::ErrCode (*closeCurrentStory)();
    lc::ErrCode (*reopenCurrentStory)(std::int32_t storyId);
    // The open story list: the stories, story windows and story references of the publication
    // of `store` dropped (its open-publication entry is deleted right after), and its stories
    // bound to the publication's new store handle.
    lc::ErrCode (*dropPubStories)(HSTORE store);
    lc::ErrCode (*rebindPubStories)(HSTORE oldStore, HSTORE newStore);
    // The type and paragraph formats of the text selection, kTypeSpecSize and kParaSpecSize bytes with their
    // masks (a mask field is all ones where the field is the same over the whole selection):
    // the layout selection's for the tool state (the typing attributes in the text tool
    // states); the front story window's selection and its story's open storage (an id, never
    // 0 on success); the run at `start` of a storage's text with the masks over [start, end).
    lc::ErrCode (*getLayoutTypeSpec)(std::int16_t toolState, std::uint8_t* spec,
                                     std::uint8_t* mask);
    lc::ErrCode (*getLayoutParaSpec)(std::int16_t toolState, std::uint8_t* spec,
                                     std::uint8_t* mask);
    lc::ErrCode (*getStoryEdSelection)(std::int32_t* start, std::int32_t* end);
    lc::ErrCode (*getCurrentStoryStorage)(std::uint32_t* storage);
    lc::ErrCode (*getRangeTypeSpec)(std::uint32_t storage, std::int32_t start, std::int32_t end,
                                    std::uint8_t* spec, std::uint8_t* mask);
    lc::ErrCode (*getRangeParaSpec)(std::uint32_t storage, std::int32_t start, std::int32_t end,
                                    std::uint8_t* spec, std::uint8_t* mask);
    // Whether the selection's formatting differs from style `key` (storyEditor: the story
    // window's selection, else the layout's), given the specs and masks read above.
    bool (*selectionDiffersFromStyle)(std::int32_t key, const std::uint8_t* typeSpec,
                                      const std::uint8_t* typeMask, const std::uint8_t* paraSpec,
                                      const std::uint8_t* paraMask, bool storyEditor);
};

// ---- storyeditor/: story editor windows, find/change and spelling -------------------------------

struct StoryEditorServices {
    // Story editor windows (0: none). makeStoryWindow makes a story editor window on
    // `selection` (kept by the window) inside a new
    // document frame, hidden; adoptStoryWindow hands it to the application (false: refused);
    // destroyStoryWindow closes one that was not adopted. The window's frame rectangle
    // (left, top, right, bottom) and its two display values are read and set by the placement
    // entries.
    HWND (*makeStoryWindow)(TextSelection* selection);
    bool (*adoptStoryWindow)(HWND window);
    void (*destroyStoryWindow)(HWND window);
    void (*bringStoryWindowForward)(HWND window);
    void (*setStoryWindowTitle)(HWND window, const char* title);
    void (*getStoryWindowPlacement)(HWND window, std::int32_t rect[4], std::int32_t* value1,
                                    std::int32_t* value2);
    void (*setStoryWindowPlacement)(HWND window, const std::int32_t rect[4],
                                    std::int32_t value1, std::int32_t value2);
    // A window's typing attributes (a TypeSpec, kTypeSpecSize bytes; null when it holds none).
    std::uint8_t* (*storyWindowTypingSpec)(HWND window);
    void (*unlockStoryWindowTypingSpec)(HWND window);
    void (*dropStoryWindowTypingSpec)(HWND window);
    lc::ErrCode (*setStoryWindowTypingSpec)(HWND window, const std::uint8_t* spec,
                                            const std::uint8_t* mask);
    // A window's selection, and selecting [start, end).
    TextSelection* (*storyWindowSelection)(HWND window);
    lc::ErrCode (*setStoryWindowSelection)(HWND window, std::int32_t start, std::int32_t end,
                                           std::int16_t flag);
    // Redrawing a window's text, or its selection only.
    void (*redrawStoryWindow)(HWND window);
    void (*redrawStoryWindowSelection)(HWND window);
    // A menu command, a typed key, and the clear, colour, tint, copy, cut and paste commands
    // of a window (kErrRefused when the command object cannot be made). *changed: whether the
    // tint differed or was not uniform.
    void (*runStoryWindowCommand)(HWND window, std::uint16_t command);
    void (*typeInStoryWindow)(HWND window, std::uint16_t character);
    lc::ErrCode (*clearStoryWindowSelection)(HWND window);
    lc::ErrCode (*applyStoryWindowColor)(HWND window, std::int16_t color);
    lc::ErrCode (*applyStoryWindowTint)(HWND window, std::int16_t tint, bool* changed);
    void (*copyStoryWindowSelection)(HWND window);
    void (*cutStoryWindowSelection)(HWND window);
    void (*pasteIntoStoryWindow)(HWND window);
    // Drops the pending undoable command of the story editor.
    void (*forgetStoryEdUndo)();
    // Whether a story editor window is the active window.
    bool (*isStoryEditorActive)();
    // The linguistic modules (spelling), by the language numbers of the paragraph language
    // byte. The code word of the module for `language`: 0 when none is loaded for it, bit
    // 0x0004 while its engine can check words.
    std::uint16_t (*getLanguageCode)(std::int16_t language);
    // The language the program checks text in by default (0: none).
    std::int16_t (*defaultLingLanguage)();
    // Selects `language` for the word scans that follow, against the current user dictionary;
    // false when its module refuses it (no engine).
    bool (*selectLingLanguage)(std::int16_t language);
    // Told before a chunk: 1 the chunk does not continue the text scanned before it, 3 the
    // walk starts afresh (a new language).
    void (*lingNotice)(std::int16_t notice);
    // The next word of chunk[0, length) that needs attention in the selected language, with
    // its *offset and *length in the chunk: 0 none, -1 the scan cannot go on, 1 a misspelled
    // word, 5 a word repeated, 12 a word that should begin with a capital.
    std::int16_t (*lingWordScan)(const char* chunk, std::int32_t length, std::int32_t* offset,
                                 std::int32_t* wordLength);
    // The selected engine's alternatives for the NUL-terminated `word`, each NUL-terminated,
    // into buffer[0, size); their count, negative when the engine cannot give any.
    std::int16_t (*lingAlternatives)(const char* word, char* buffer, std::int32_t size);
    // Word operation `which` (1 the user dictionary, 2 the words ignored) on word[0, length)
    // for `language`: mode 1 adds the word, mode 2 removes it. 0 when done.
    std::int16_t (*lingWordOp)(std::int16_t which, std::int16_t language, const char* word,
                               std::int32_t length, std::int16_t mode);
    // In the tool states that keep a story (30, 31): that story opened in a story window, the
    // tool state then 6; nothing when none is kept.
    void (*openHeldStory)();
    // Hyphenation through the linguistic modules (getLanguageCode bit 0x0002: the language's
    // module can hyphenate):
    // - lingManagerRunning: whether the linguistic module manager runs.
    // - loadHyphenator makes sure the module of `language` is loaded for hyphenation (kNoErr,
    //   or the failure's code); releaseHyphenator lets it go again.
    // - hyphenationPoints fills points[0, length) with one code per character of word[0,
    //   length) (0 none; the low three bits the kind); false when the module gives none.
    // - languageName copies the language's name (NUL-terminated, at most size bytes); false
    //   when it has none.
    bool (*lingManagerRunning)();
    lc::ErrCode (*loadHyphenator)(std::int16_t language);
    void (*releaseHyphenator)(std::int16_t language);
    bool (*hyphenationPoints)(std::int16_t language, std::uint16_t options, const char* word,
                              std::int32_t length, std::uint8_t* points);
    bool (*languageName)(std::int16_t language, char* name, std::int32_t size);
};

// ---- compose/: text composition ---------------------------------------------------------------

struct ComposeServices {
    // Recomposes the story text of one text block (page-list index `segIndex`) and the blocks
    // after it.
    lc::ErrCode (*recomposeTextBlock)(std::int32_t segIndex, std::int16_t flag,
                                      std::int16_t flag2);
    // Recomposes a story from the block holding `position`; while the publication's
    // compose-into-frames state is set the new text blocks go into the frames of the pending
    // thread (through StoreNewSegment).
    lc::ErrCode (*recomposeStoryFrom)(std::int32_t storyId, std::int32_t position,
                                      PUBCONTEXT* ctx);
    // Removes the inline object at `pos` from its story: its character and its inline record.
    lc::ErrCode (*removeInlineObjectAt)(const SEGPOS* pos, PUBCONTEXT* ctx);
    // Recomposes the stories of the page just entered that are marked for it (flag 0).
    lc::ErrCode (*recomposeStories)(std::int16_t flag);
    // The publication's font list brought up to date (kind 0: the used flags checked; 1: the
    // full rebuild).
    void (*checkFontList)(std::int16_t kind);
    // Appends a style named `name` with the three format records (kTypeSpecSize,
    // kParaSpecSize, kTabSpecSize bytes) at `index` (-2: at the end); *newId the new record's
    // id.
    lc::ErrCode (*addStyleRecord)(HSTORELIST styles, std::int32_t index, const char* name,
                                  const std::uint8_t* typeSpec, const std::uint8_t* paraSpec,
                                  const std::uint8_t* tabSpec, std::int32_t* newId);
    // Releases a font object (called for nonzero handles only).
    void (*releaseFont)(std::uint32_t font);
    // The installed line-breaking rule set `index` (72 bytes into entry); false past the last.
    bool (*getRuleSetEntry)(std::int32_t index, std::uint8_t* entry);
    // The flag word of a byte value's entry in the character-class table loaded with the
    // code-page tables (0x0310 a character of a word, 0x0004 one that always ends a word).
    std::uint16_t (*charClassFlags)(std::uint8_t byte);
    // The double-byte character `code` (lead byte high) of `script` folded to its equivalent
    // of `foldClass` for find and change (3 with flag 8: width and case of letters and digits;
    // 7 with 32: katakana; 5 with 128: hiragana); a folded character with a single-byte form
    // comes back as that byte. A character without an equivalent is itself.
    std::uint16_t (*cjkFoldChar)(std::int16_t script, std::uint16_t code, std::int16_t foldClass,
                                 std::uint16_t flags);
};

// ---- exchange/: links and placed graphics (registered by the links code of exchange/) ---------

struct LinkServices {
    // Creates a link record of source kind `sourceKind` for a new object of `objectKind`;
    // *linkId its id.
    lc::ErrCode (*createLink)(std::int16_t sourceKind, std::int32_t value,
                              std::uint8_t objectKind, std::int32_t* linkId);
    // Removes a link record (-1: none).
    lc::ErrCode (*deleteLink)(PUBCONTEXT* ctx, std::int32_t linkId);
    // Releases the image data record an image object names (bytes 76-79) and sets it to -1.
    lc::ErrCode (*releaseImageData)(PUBCONTEXT* ctx, SEGMENT* image);
    // Copies the image record of image `source` into `target` (target's reference -1 on
    // failure), and the image settings of a placed image.
    lc::ErrCode (*copyImageSegRecord)(const SEGMENT* source, SEGMENT* target);
    void (*copyImageSettings)(const SEGMENT* source, SEGMENT* target);
    // The publication's link records brought up to date (mode 1 after a push, 2 before a
    // pop; spec the file made current, or null), and whether a file can be reached: kNoErr
    // with *state, or the test's code, with critical-error boxes suppressed.
    lc::ErrCode (*refreshLinkRecords)(std::int16_t mode, const _FILESPEC* spec);
    lc::ErrCode (*getSpecFileState)(const _FILESPEC* spec, std::int16_t* state);
    // The links manager told of a step of a save, close, revert or reopen of the current
    // publication (`event`: the manager's event number; `spec`: the file concerned, or null).
    lc::ErrCode (*notifyLinksManager)(std::int16_t event, const _FILESPEC* spec);
    // The link check of the current publication after an open (asked with 1, 16811, 1): 0
    // when the user stopped the open, nonzero to go on.
    std::int16_t (*checkPubLinks)(std::int16_t mode, std::int16_t stringId, std::int16_t flag);
    // The link check of a publication of a book made current by the book-list verification:
    // 8 when the user stopped, 10 when the publication counts as not found, else it goes on.
    std::int16_t (*checkBookPubLinks)();
};

// ---- plugins/: the plug-in and script command interface ---------------------------------------

struct PluginServices {
    // Tells the plug-ins' program interface 2000 that the object `key` of the store whose file
    // `ctx` names goes away.
    void (*notifyObjectGone)(PUBCONTEXT* ctx, std::int32_t key);
    // Halve and double the script recorder's state, so that one command is recorded as one.
    void (*suspendScriptRecording)();
    void (*resumeScriptRecording)();
    // A reopen procedure installed by the plug-in manager, run in place of the store's own
    // reopen of the current publication: false when none is installed, else true with its
    // code in *result.
    bool (*runInstalledReopen)(std::int16_t* toolState, lc::ErrCode* result);
    // The script recorder is handed the command `command` before the dialog that completes
    // it runs.
    void (*recordPendingCommand)(std::uint16_t command);
};

// ---- print/: print jobs and printer descriptions ----------------------------------------------

// One installed printer: device, driver and port names, each NUL-terminated in 256 bytes. A
// list of them ends with an entry whose first byte is 0.
struct PRINTERDEV {
    char device[256];
    char driver[256];
    char port[256];
};
static_assert(sizeof(PRINTERDEV) == 768);

struct PrintServices {
    // *list a new movable block (platform/memory) of PRINTERDEV entries ended by an empty one:
    // kNoErr, 16385 when it cannot be allocated, 16386 when it cannot be locked.
    lc::ErrCode (*getPrinterList)(std::uint32_t* list, std::int32_t value);
    // *strings a new movable block of NUL-separated display strings, one per entry of `list`,
    // ended by an empty one; *index the 0-based entry of `current` (its device name), 0 when
    // it is not in the list.
    lc::ErrCode (*buildPrinterMenuList)(std::uint32_t list, const PRINTERDEV* current,
                                        std::uint32_t* strings, std::int16_t* index);
};

// ---- convert/: publication conversion ---------------------------------------------------------

struct ConvertServices {
    // Converts an older store into the current record layout: `target` was created from the
    // current description and is filled from `source`. 0, or the code of the failed step.
    std::int16_t (*convertFile)(HSTORE source, HSTORE target);
};

// ---- platform/fontmap: the font-mapping library (not built yet) -------------------------------

// A font name as the mapping sees it: at most 63 bytes and a NUL, as a font record holds it.
inline constexpr std::size_t kFontMapNameSize = 64;

// One mapping pass over the names of a run of font records: open a context, add every name in
// record order, map, read each mapped name back by the index it was added at, close. Every
// operation but the close answers 0 or a failure's code. The library sits on the platform
// floor; until it exists the program registers it here at start-up.
struct FontMapServices {
    lc::ErrCode (*openContext)(std::uint32_t* context);
    // `attributes` are the four bytes of the record after its name: character set, pitch and
    // family, and the 16-bit script of a vertical variant.
    lc::ErrCode (*addFont)(std::uint32_t context, const char* name,
                           const std::uint8_t* attributes);
    lc::ErrCode (*mapFonts)(std::uint32_t context);
    // Writes the mapped name of font `index` into name[0..kFontMapNameSize).
    lc::ErrCode (*getMappedName)(std::uint32_t context, std::uint16_t index, char* name);
    void (*closeContext)(std::uint32_t context);
};

// ---- Registration ------------------------------------------------------------------------------

// Copies the table in; kErrRefused, the registration unchanged, when an entry is null. A
// second registration of the same table replaces the first.
[[nodiscard]] lc::ErrCode RegisterServices(const TextServices& table);
[[nodiscard]] lc::ErrCode RegisterServices(const ViewServices& table);
[[nodiscard]] lc::ErrCode RegisterServices(const ShellServices& table);
[[nodiscard]] lc::ErrCode RegisterServices(const ToolsServices& table);
[[nodiscard]] lc::ErrCode RegisterServices(const EditServices& table);
[[nodiscard]] lc::ErrCode RegisterServices(const PaletteServices& table);
[[nodiscard]] lc::ErrCode RegisterServices(const ColorServices& table);
[[nodiscard]] lc::ErrCode RegisterServices(const DialogsServices& table);
[[nodiscard]] lc::ErrCode RegisterServices(const PostScriptServices& table);
[[nodiscard]] lc::ErrCode RegisterServices(const ExchangeServices& table);
[[nodiscard]] lc::ErrCode RegisterServices(const HyperlinkServices& table);
[[nodiscard]] lc::ErrCode RegisterServices(const ConvertServices& table);
[[nodiscard]] lc::ErrCode RegisterServices(const StoryServices& table);
[[nodiscard]] lc::ErrCode RegisterServices(const StoryEditorServices& table);
[[nodiscard]] lc::ErrCode RegisterServices(const ComposeServices& table);
[[nodiscard]] lc::ErrCode RegisterServices(const LinkServices& table);
[[nodiscard]] lc::ErrCode RegisterServices(const PluginServices& table);
[[nodiscard]] lc::ErrCode RegisterServices(const PrintServices& table);
[[nodiscard]] lc::ErrCode RegisterServices(const FontMapServices& table);

// *table the registered copy (valid until the next registration or UnregisterAllServices);
// kErrServiceMissing, through lc::Fail, and *table null while the table is not registered.
[[nodiscard]] lc::ErrCode GetServices(const TextServices** table);
[[nodiscard]] lc::ErrCode GetServices(const ViewServices** table);
[[nodiscard]] lc::ErrCode GetServices(const ShellServices** table);
[[nodiscard]] lc::ErrCode GetServices(const ToolsServices** table);
[[nodiscard]] lc::ErrCode GetServices(const EditServices** table);
[[nodiscard]] lc::ErrCode GetServices(const PaletteServices** table);
[[nodiscard]] lc::ErrCode GetServices(const ColorServices** table);
[[nodiscard]] lc::ErrCode GetServices(const DialogsServices** table);
[[nodiscard]] lc::ErrCode GetServices(const PostScriptServices** table);
[[nodiscard]] lc::ErrCode GetServices(const ExchangeServices** table);
[[nodiscard]] lc::ErrCode GetServices(const HyperlinkServices** table);
[[nodiscard]] lc::ErrCode GetServices(const ConvertServices** table);
[[nodiscard]] lc::ErrCode GetServices(const StoryServices** table);
[[nodiscard]] lc::ErrCode GetServices(const StoryEditorServices** table);
[[nodiscard]] lc::ErrCode GetServices(const ComposeServices** table);
[[nodiscard]] lc::ErrCode GetServices(const LinkServices** table);
[[nodiscard]] lc::ErrCode GetServices(const PluginServices** table);
[[nodiscard]] lc::ErrCode GetServices(const PrintServices** table);
[[nodiscard]] lc::ErrCode GetServices(const FontMapServices** table);

// Several tables at once, in the order given: the first one missing answers
// kErrServiceMissing (the tables before it are set, the rest left as they are).
//   if (lc::ErrCode err = GetServices(&tools, &shell); err != lc::kNoErr) return err;
template <typename First, typename Second, typename... Rest>
[[nodiscard]] lc::ErrCode GetServices(const First** first, const Second** second,
                                      const Rest**... rest)
{
    if (lc::ErrCode err = GetServices(first); err != lc::kNoErr)
        return err;
    return GetServices(second, rest...);
}

// Drops every registration: shutdown, and tests between cases.
void UnregisterAllServices();

// One entry of a table that is not registered: the folder that provides the table (as the
// source tree names it, "tools", "platform/fontmap") and the entry's name.
struct MissingService {
    const char* provider;
    const char* entry;
};
// Every entry of every table not registered, table by table in the order of this header.
[[nodiscard]] std::vector<MissingService> ListUnregisteredServices();

// One entry of a table: the folder that provides it, the entry's name, and its function as a
// plain pointer, to compare with the same entry of another table (null when missing).
struct ServiceEntry {
    const char* provider;
    const char* entry;
    void (*function)();
};
// Every entry of every registered table, table by table in the order of this header.
[[nodiscard]] std::vector<ServiceEntry> ListRegisteredServices();
// The entries of `table` (any table of this header) in the order of its struct; the provider
// is the folder that registers that table.
template <typename Table>
[[nodiscard]] std::vector<ServiceEntry> ServiceEntriesOf(const Table& table);
