// The service table of app/: the application shell, alerts and the progress indicator. How a table
// is registered and asked for is the convention of store/Services.h.
#pragma once

#include "platform/store/Store.h"
#include "store/services/ServiceRegistry.h"

#include <cstddef>
#include <cstdint>

struct _FILESPEC;
struct GoToPageDialogRecord;
struct SaveAsDialogRecord;
struct OpenDialogRecord;
struct DOCSETUP;
struct DialogContext;
class PubDocument;
struct LayoutEvent;   // the layout view's event record (store/LayoutEvent.h)
namespace lc {
struct TypeSpec;   // text/TextSpecs.h
struct ParaSpec;
}  // namespace lc

struct ShellServices {
    // Shows the alert with that message number; with a second message that gives the reason.
    void (*errorAlert)(std::int16_t message);
    void (*errorAlertWithReason)(std::int16_t message, std::int16_t reason);
    // The error alert of `message` with `text` as the argument of its message text.
    void (*errorAlertText)(std::int16_t message, const char* text);
    // The error alert of `message` with the reason `reason` and two texts as its arguments.
    void (*errorAlertReasonTexts)(std::int16_t message, std::int16_t reason, const char* text1,
                                  const char* text2);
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
    // Story editor windows as the application keeps them: the window, showing the story
    // titled `storyName`, titled "<publication>:<story>:n" and entered in the Window menu
    // under the current publication (nothing when the window has an item already); the
    // window's Window-menu item removed (nothing when it has none), the application told
    // which story window became current (0: none), and `window` placed right behind `after`
    // in the window order.
    void (*addWindowMenuItem)(HWND window, const char* storyName);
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
    // `position` (-1: none); the style menu itself (0: none), which the story editor's context
    // menu holds while it is shown.
    void (*insertStyleMenuItem)(std::int16_t position, const char* text);
    void (*renameStyleMenuItem)(std::int16_t position, const char* text);
    void (*removeStyleMenuItem)(std::int16_t position);
    void (*clearStyleMenu)();
    void (*checkStyleMenuItem)(std::int16_t position);
    HMENU (*styleMenu)();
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
    // Context help (app/Help.h): in help mode the help cursor shown (true; false when help mode
    // is off); help mode left (true when it was on, the click that left it is then taken); the
    // help page of `topic` shown; the help closed.
    bool (*showHelpCursor)();
    bool (*leaveHelpMode)();
    void (*showHelp)(std::uint32_t topic);
    void (*closeHelp)();
    // The current publication of the shell's frame: `document` made current without redraw
    // (null: the current one stays), the one current before it answered; and a publication it
    // answered made current again (null: nothing).
    PubDocument* (*swapCurrentPub)(PubDocument* document);
    void (*restoreCurrentPub)(PubDocument* previous);
    // The publication window's right-click menus: the layout view's context menu for a click
    // or the menu key (the event as the view made it), a ruler's units menu (the event's kind
    // the ruler, its point on the screen), and the page icon bar's page menu at screen point
    // (x, y), its insert commands kept or removed and the number of pages they add.
    void (*showLayoutContextMenu)(const LayoutEvent* event);
    void (*showRulerMenu)(const LayoutEvent* event);
    void (*showPageIconMenu)(std::int32_t x, std::int32_t y, bool insertAllowed,
                             std::int16_t pagesToAdd);
    // Whether the main window shows the layout view's menus (true while there is no main
    // window), and whether the pointer over a publication window is the view's (the program
    // active with the layout view's menus shown).
    bool (*layoutMenusShown)();
    bool (*layoutViewOwnsPointer)();
    // Nonzero: the right button toggles the view size unless Shift is held (the setting).
    std::int16_t (*rightButtonZooms)();
    // The automatic page turner on the main window (store/AutoPageTurner.h): once attached,
    // `idle` runs whenever the program is idle, a few times a second, and the user's key
    // presses and clicks go to `input` (which stops the turner) and no further;
    // false, nothing attached, without a main window. Detaching ends both; it may be called
    // from `idle` and when nothing is attached.
    bool (*attachPageTurner)(void (*idle)(), std::int32_t (*input)());
    void (*detachPageTurner)();
    // The Type menu's commands (text/TypeCommands.h). The fields of the font, size and leading
    // menus' commands and of the set-width menu's Other... dialog written into spec with their
    // masks made uniform (`frozen`: the selection is uniformly of frozen runs); kErrRefused
    // when there is nothing to write (not the translator's command, or its dialog cancelled).
    // The next standard size (byList) or whole point up or down from `size`. The type,
    // paragraph and paragraph-rules dialogs on copies (leadingTrackOnly: the dialog that edits
    // only leading and track; editingDefaults: the publication defaults are edited), and the
    // text attribute dialog on the kTextAttrSize editable bytes of a character-feature record:
    // 1 OK (written back), 0 cancelled.
    lc::ErrCode (*translateFontCommand)(std::uint16_t commandId, lc::TypeSpec* spec,
                                        lc::TypeSpec* mask);
    lc::ErrCode (*translateSizeCommand)(std::uint16_t commandId, lc::TypeSpec* spec,
                                        lc::TypeSpec* mask);
    lc::ErrCode (*translateLeadingCommand)(std::uint16_t commandId, std::int16_t frozen,
                                           lc::TypeSpec* spec, lc::TypeSpec* mask);
    lc::ErrCode (*translateSetWidthOther)(lc::TypeSpec* spec, lc::TypeSpec* mask);
    std::uint16_t (*stepTypeSize)(std::uint16_t size, bool up, bool byList);
    std::int16_t (*runTypeSpecsDialog)(std::int16_t leadingTrackOnly, lc::TypeSpec* spec,
                                       lc::TypeSpec* mask);
    std::int16_t (*runParaSpecsDialog)(std::int16_t editingDefaults, lc::ParaSpec* spec,
                                       lc::ParaSpec* mask);
    std::int16_t (*runParaRulesDialog)(lc::ParaSpec* spec, lc::ParaSpec* mask);
    std::int16_t (*runTextAttrDialog)(std::uint8_t* attributes);
    // Range-attribute dialog 118-121 on a RangeAttrSpec (text/RangeAttrs): 1 OK, 0 cancelled.
    std::int16_t (*runRangeAttrDialog)(std::int16_t dialog, std::uint8_t* spec);
    // The program cursor `index` (the tools' cursor numbers) shown; the about box run for the
    // toolbox's about button (the event as the toolbox made it).
    void (*showProgramCursor)(std::int16_t index);
    void (*runAboutBox)(const LayoutEvent* event);
    // The document windows walked front to back: the first whose title is `title` (compared
    // byte for byte) brought to the front as its Window-menu entry brings it; false when no
    // window has that title.
    bool (*activateWindowByTitle)(const char* title);
    // Tiles (or cascades) the document windows as the Window menu does: the publication
    // windows, or with `storyWindows` the current publication's story windows.
    void (*arrangeWindows)(bool tile, bool storyWindows);
};

[[nodiscard]] lc::ErrCode RegisterServices(const ShellServices& table);
[[nodiscard]] lc::ErrCode GetServices(const ShellServices** table);
