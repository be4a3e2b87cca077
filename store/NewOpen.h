// New and open: an untitled publication built from the application defaults in a fresh store,
// and a publication or template file opened, each becoming the current publication in a
// window of its own.
//
//   std::int16_t toolState = 1;
//   if (NewPub(&toolState, 0, 3) == lc::kNoErr) ... three pages, the first one entered ...
//   _FILESPEC spec{};
//   MakeFileSpec(&spec, path, 0);
//   OpenDialogRecord record{};
//   record.spec = spec;
//   lc::ErrCode err = OpenPub(&toolState, &record, 0);
//
// Both work on the current state (CurrentPub()): the state that was current is saved whole
// into a block first, the new publication is built in the current state, and every failure
// closes what was opened (window, open-publication entry, store) and brings the saved state
// back byte for byte. Failures show their alert here, with the code as the reason, except the
// user's cancel (kErrUserCancelled), which is silent.
// After a success the publication that was current keeps the state it was left in, in its
// publication object's state copy (CurrentPubDocument() at the start).
//
// The open-publication limit is checked before anything is touched: with 75 publications open
// a further New or Open answers kErrTooManyPubs (alert 8026) and leaves every file and the
// state as they were. A file already open in a window is not opened twice: its window is
// activated and the open ends.
//
// Opening a file that answers a retry code: with the progress indicator (the interactive open)
// a file that cannot be written (20510) or is in use elsewhere (20511) asks AskOpenReadOnly:
// Yes opens it read-only (retry mode 2), No tries it writable once more (retry mode 1). A file
// that holds an intermediate commit newer than its last save (20509: a session ended without
// closing) is not a read-only case and asks nothing: it opens at the newest commit (retry
// mode 2), so the work of that session is back, and the open does not commit it, so that the
// publication counts as changed until the user saves it or closes it without saving. Without
// the indicator (revert) 20509 opens at the last save (retry mode 1), the others read-only.
// A publication opened read-only, at a recovered commit or as a copy is not committed at the
// end of the open.
//
// The code page: a file whose code-page and script bytes (state bytes 2448 and 2449) do not
// match the program's asks question 54; Cancel ends the open (kErrUserCancelled). Going on
// keeps the two bytes as the file has them: no conversion of the text is made, and relabelling
// text of another code page as the program's would change what a later save stores.
//
// A template (a path whose extension is ".T65") always opens as an untitled copy: its spec gets
// the type "T65", and a save asks for a name, so a template is never written over by a save.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/memory/FileSpec.h"
#include "platform/store/Store.h"
#include "store/PubStoreFile.h"

#include <cstddef>
#include <cstdint>

struct DEFAULTSREC;

// ---- Codes, alerts and events ----------------------------------------------------------------

inline constexpr lc::ErrCode kErrTooManyPubs = 6616;        // 75 publications are open
inline constexpr lc::ErrCode kErrOwnPubFile = 6604;         // the current publication's file
inline constexpr lc::ErrCode kErrCmsSettingsMemory = 30480; // no room for the colour settings
inline constexpr lc::ErrCode kErrCmsSettingsEngine = 30484; // the colour engine refused them
inline constexpr lc::ErrCode kErrCmsFellBack = 6692;        // damaged settings: defaults taken
inline constexpr lc::ErrCode kHyperContentNothingToOpen = 25407;  // counts as success
inline constexpr lc::ErrCode kErrHyperContentOpen = 25603;

inline constexpr std::int16_t kAlertNewStore = 8001;        // the new store could not be made
inline constexpr std::int16_t kAlertInsertPages = 8002;     // pages could not be inserted
inline constexpr std::int16_t kAlertOpenPage = 8003;        // the page could not be opened
inline constexpr std::int16_t kAlertOpenStore = 8009;       // the store could not be opened
inline constexpr std::int16_t kAlertPubNotReady = 8026;     // limit, memory, settings, prepare
inline constexpr std::int16_t kAlertCmsFellBack = 8029;     // shown with kErrCmsFellBack

inline constexpr std::int16_t kQuestionCodePage = 54;       // the file's code page differs
inline constexpr std::int16_t kQuestionRuleSet = 51;        // a rule set is not installed

// Plug-in events: after a New made through the setup dialog (no data); before an open (data:
// OpenEventData; a nonzero answer ends the command); after an open (no data).
inline constexpr std::int32_t kEventAfterNew = 4;
inline constexpr std::int32_t kEventBeforeOpen = 5;
inline constexpr std::int32_t kEventAfterOpen = 6;

// The links manager's event for a publication file just opened.
inline constexpr std::int16_t kLinksEventPubOpened = 1;
// The link check after an open is asked with these.
inline constexpr std::int16_t kLinkCheckMode = 1;
inline constexpr std::int16_t kLinkCheckString = 16811;
inline constexpr std::int16_t kLinkCheckFlag = 1;

// The most publications open at once.
inline constexpr std::int16_t kMaxOpenPubs = 75;

// Resource strings: the progress titles of an open and of an open as copy, the names the
// standard records take, the lines of the read-only question; the two-byte code-page table
// (resource data 301/144: code-page byte, script byte).
inline constexpr std::uint16_t kStringOpenTitle = 10764;
inline constexpr std::uint16_t kStringOpenCopyTitle = 10782;
inline constexpr std::uint16_t kStringOpenLine = 10765;
inline constexpr std::uint16_t kFirstReadOnlyString = 50098;
inline constexpr std::uint16_t kLastReadOnlyString = 50103;
inline constexpr std::size_t kReadOnlyQuestionSize = 2048;
inline constexpr std::uint16_t kCodePageTableType = 301;
inline constexpr std::uint16_t kCodePageTableId = 144;

// The master page entered when a publication has no pages.
inline constexpr std::int16_t kRightMasterPageNumber = 0x7FF1;

// The tool state of a publication open with the pointer tool.
inline constexpr std::int16_t kToolStatePubOpen = 6;

// ---- The open dialog's record ----------------------------------------------------------------

inline constexpr std::size_t kOpenTypeCount = 8;

#pragma pack(push, 1)

// What the open dialog is handed and hands back, 1,680 bytes, cleared before use:
//   offset  size  meaning
//   0       16    0
//   16      292   the chosen file spec
//   308     2     number of file types offered (8)
//   310     32    the type codes "G65", "T65", "LC6", "GT6", "LC5", "GT5", "LC4", "GT4"
//   342     2     option word, 1
//   344     2     open as copy: 0 before, the dialog's answer after (0/1)
//   346     1334  0
struct OpenDialogRecord {
    std::uint8_t reserved0[16];
    _FILESPEC spec;
    std::uint16_t typeCount;
    std::uint8_t types[kOpenTypeCount][4];
    std::uint16_t option;
    std::uint16_t asCopy;
    std::uint8_t reserved346[1334];
};

#pragma pack(pop)

static_assert(sizeof(OpenDialogRecord) == 1680);
static_assert(offsetof(OpenDialogRecord, spec) == 16);
static_assert(offsetof(OpenDialogRecord, typeCount) == 308);
static_assert(offsetof(OpenDialogRecord, types) == 310);
static_assert(offsetof(OpenDialogRecord, option) == 342);
static_assert(offsetof(OpenDialogRecord, asCopy) == 344);

// The data of event 5: where the chosen spec is, and the open-as-copy answer.
struct OpenEventData {
    _FILESPEC** spec;
    std::int16_t asCopy;
};

// Clears *record and fills the type count, the eight type codes and the option word.
void InitOpenDialogRecord(OpenDialogRecord* record);

// The bytes of another file's root record that OpenPubOrTemplate copies out.
inline constexpr std::size_t kPubRootRecordCopySize = 104;

// ---- The commands ----------------------------------------------------------------------------

// Too many publications open: 75 or more (the shell's count) show alert 8026 with
// kErrTooManyPubs and answer it; else kNoErr. kErrServiceMissing without the shell's table.
[[nodiscard]] lc::ErrCode CheckPubWindowLimit();

// A new untitled publication from the application defaults, with `pageCount` pages (0 or more
// than 999 make 1) or, with fromDialog, the pages and page setup the Document Setup dialog
// answers (Cancel: the state as it was, kNoErr). The first page is entered and *toolState
// becomes 6. Event 4 follows a New made through the dialog. Failures show their alert and
// answer the code with the state that was current back: kErrTooManyPubs, 16385 / 16386 for the
// saved state's block (8026), the new store (8001), the preparation (8026), the window (8026),
// the first page (8003). Pages that cannot be inserted show 8002 and the publication is made
// with the pages inserted until then. kErrServiceMissing, with nothing changed and nothing
// shown, without the shell, tools, palettes, hyperlinks, links or colour table.
//
// The new store takes the defaults' lists at the defaults' page geometry, and the setup is
// applied to it afterwards (ApplyDocSetup moves the master records of the current store to the
// new geometry), so that the application defaults' own masters are never moved.
[[nodiscard]] lc::ErrCode NewPub(std::int16_t* toolState, std::int16_t fromDialog,
                                 std::int16_t pageCount);

// The File menu's Open: the open dialog (OpenDialogRecord), event 5 (a nonzero answer ends the
// command with kNoErr), OpenPub, event 6. Before each event the current store's state is
// read; when it had nothing pending, the store is committed after the event, so that what a
// listener did counts as unchanged. A cancelled dialog recomputes a pending text wrap and
// answers kNoErr.
[[nodiscard]] lc::ErrCode OpenPubCommand(std::int16_t* toolState);

// Dispatches plug-in `event` with `data` around an open: when the current store had nothing
// pending before, what a listener changed in it is committed afterwards, so that it still
// counts as unchanged. Answers the event's answer.
std::int32_t DispatchStoreGuarded(std::int32_t event, void* data);

// Opens the file record->spec names (a copy of it: the record is not changed) as the current
// publication, as a copy with asCopy. See the notes at the top for the order of things; any
// failure answers its code, shown with its step's alert (8009 the store, 8026 the colour
// settings, the preparation or the links manager, 8003 the page) unless it is the user's
// cancel, with nothing left open and the state that was current back. kErrServiceMissing, with
// nothing changed and nothing shown, without the tables NewPub needs.
[[nodiscard]] lc::ErrCode OpenPub(std::int16_t* toolState, const OpenDialogRecord* record,
                                  std::int16_t asCopy);

// Opens the store of `spec` and makes it the current store, its state record loaded
// (LoadPubStateRecord). *readOnlyUsed is 1 when the open had to retry (the file read-only, in
// use elsewhere or holding a recovered commit). With withProgress a progress level of its own
// and the read-only question; withCallbacks the description's conversion and byte-order
// callbacks. On failure no store is open and the current store is 0.
[[nodiscard]] lc::ErrCode OpenPubStore(std::int16_t toolState, _FILESPEC* spec,
                                       std::int16_t asCopy, std::int16_t* readOnlyUsed,
                                       std::int16_t withProgress, std::int16_t withCallbacks);

// The read-only question: the text of strings 50098-50103 (at most 2,048 bytes) asked Yes/No
// over the main window. 1 for Yes (also when the shell's table is missing), 0 for No.
[[nodiscard]] std::int16_t AskOpenReadOnly();

// The store library's open as OpenPubStore calls it (FSOpenStore's signature). Tests set
// another to script the store's answers; null puts FSOpenStore back. Answers the one set
// before.
PubStoreOpenProc SetOpenPubStoreProc(PubStoreOpenProc open);

// The store of a new publication (extended description, no callbacks) and its lists, made in
// the order the file format keeps, their ids written into the current state record; the
// defaults store's lists copied in; the master pages (CreateMasterPages); the state record
// written. The store becomes the current store. On failure the store is closed and the
// current store is 0.
[[nodiscard]] lc::ErrCode CreatePubStore();

// The master-page list of the current store: the defaults' masters copied, the first record
// read into the current master copy (view kind 7), and each of the first two records given an
// object list of its own. On failure the lists made are deleted again.
[[nodiscard]] lc::ErrCode CreateMasterPages();

// A new name list (type 23) in `target` naming the styles of list `styleListId` of `store`
// that are not removed, in name order; *id its id (-1 for a style list id of -1 or 0).
// Nothing is left made on failure.
[[nodiscard]] lc::ErrCode BuildStyleNameList(HSTORE store, std::int16_t styleListId,
                                             HSTORE target, std::int16_t* id);

// Copies every element of list `sourceId` of `source` to the end of list `targetId` of
// `target`, flushing the target with `flush`. Both lists are closed again.
[[nodiscard]] lc::ErrCode CopyStoreList(HSTORE source, std::int16_t sourceId, HSTORE target,
                                        std::int16_t targetId, std::int16_t flush);

// Gets the lists of the current publication ready after an open, New, revert or reopen:
//  - the standard records renamed in the program's language: the first two master pages
//    (string 11309), the default layer (11351) and the first four colours (no colour 10385,
//    registration 10372, paper 10370, black 10371); a name is written only when it differs,
//    and a missing string leaves the name as it is. A store that had no changes before is
//    committed, so that the renaming does not count as a change; one that had keeps them;
//  - the three temporary lists made in the defaults store (any the state held are released
//    first): a colour array of the colours (the colour table's duplicateColorArray), the name
//    list of the styles ({flag 0x0001 of the style, its key, its name} of every style not
//    removed) and that of the named frame options ({0, record id, name}), both type-23 lists
//    sorted by name (byte order), each open writable in tempListHandles (PageRecords.h); a
//    publication without the list gets none in that slot;
//  - the font list checked, the display opened as its device, the standing list handles
//    opened writable (colours, inks, frame contents, the type-19 list, the rule sets).
// With checkRuleSets every rule set of the publication that is not installed asks question 51
// (Cancel: kErrUserCancelled), and every installed rule set the publication lacks is
// appended. Inside a shown progress indicator it runs as a level of 6 steps. A failure leaves
// the temporary lists made until then in the state, for the caller's ReleaseTempPubLists.
[[nodiscard]] lc::ErrCode PreparePubForUse(std::int16_t checkRuleSets);

// The publication's flattened colour-management settings: `size` bytes of list `listId` of
// `store` installed as the current publication's (nothing for size 0). kErrCmsSettingsMemory
// and kErrCmsSettingsEngine pass up as they are; any other failure installs the default
// settings, recomputes the colour values and, when that succeeds, shows alert 8029 with
// kErrCmsFellBack and answers kNoErr. kErrServiceMissing, with nothing read, without the shell
// or colour table.
[[nodiscard]] lc::ErrCode ReadPubCmsSettings(std::uint32_t owner, HSTORE store,
                                             std::int16_t listId, std::uint32_t size);

// The colour settings of the publication whose state record was just loaded (open, revert,
// reopen): ReadPubCmsSettings of its own settings list (state word 20, its length the 32 bits
// at word 22) when the state names one, else of the application defaults' settings list in
// the defaults store. Answers as ReadPubCmsSettings.
[[nodiscard]] lc::ErrCode ReadOpenedCmsSettings(HSTORE store);

// Every colour record of the current publication without flag 0x0004 (word 32) gets its colour
// engine value again for its model (word 36: 0 gives model code 2, 3 gives 3, 4 gives 4, any
// other 1). kErrServiceMissing, with nothing changed, without the colour table.
[[nodiscard]] lc::ErrCode RefreshColourValues();

// The store of an open publication whose file is the one `spec` names (0: none).
[[nodiscard]] HSTORE FindPubWindowByFile(const _FILESPEC* spec);

// Another publication file opened read-only to take settings from: the open dialog for "G65"
// and "T65"; the store (without callbacks), its root list and the first root record (104
// bytes copied into `record`, *rootRecord the record read in place while the list is open).
// kErrOwnPubFile for the current publication's own file; kErrUserCancelled when the dialog is
// cancelled. On failure nothing stays open.
[[nodiscard]] lc::ErrCode OpenPubOrTemplate(std::uint32_t owner, HSTORE* store,
                                            HSTORELIST* rootList, std::uint8_t** rootRecord,
                                            std::uint8_t* record);

// The code-page byte that the program's code page (the system code page) is recorded under
// in a publication, as the state's byte 2448 keeps it.
[[nodiscard]] std::uint8_t ProgramCodePageByte();
