// Changing the page structure of the current publication: inserting and removing pages, from
// the Layout menu's dialogs or from the command records of plug-ins and scripts, re-laying the
// spreads out when pages change sides, and applying a changed document setup.
//
//   // Insert three pages after page 4 with the publication's first pair of masters:
//   if (lc::ErrCode err = InsertPageRecords(5, 3, leftMasterId, rightMasterId); ...)
//   // Or as a script does:
//   const InsertPagesCommand command{5, 3, leftMasterId, rightMasterId};
//   lc::ErrCode err = DoInsertPages(&command, kCommandInsertPages);
//
// The limits of a publication (at most 999 pages, the last page number at most 9999, a
// removal that stays inside the publication and leaves a page) are kept on every road in:
// the dialogs check them on their items, and the command records are checked with the same
// functions (CheckInsertCount, CheckRemoveRange) before anything changes.
//
// Page sides and coordinates: a page stands on the right (from the spine at x = 0 to the page
// width) or on the left (from minus the width to the spine), as IsRightPageNum says for its
// number and the publication's sides. A page whose side changes has its objects and its
// vertical ruler guides moved across by the page width. In a facing publication the two pages
// of a spread hold the guides of the whole spread (vertical guides at or left of the spine
// belong to the left page); when pages stop facing each other their guides are split along
// the spine, and when they come to face each other the guides of the two are merged.
#pragma once

#include "platform/base/ErrCode.h"
#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "store/NewOpen.h"
#include "store/SaveClose.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// ---- Numbers ---------------------------------------------------------------------------------

// The dialogs and the command kinds.
inline constexpr std::int16_t kInsertPagesDialog = 6;
inline constexpr std::int16_t kRemovePagesDialog = 7;
inline constexpr std::int16_t kGoToPageDialog = 14;
inline constexpr std::int16_t kCommandInsertPages = 303;
inline constexpr std::int16_t kCommandRemovePages = 304;

// Plug-in events: before (43: InsertPagesEvent; a nonzero answer cancels) and after (44) an
// insertion; before (45: RemovePagesEvent, a nonzero answer cancels) and after (46) a removal
// run from its dialog.
inline constexpr std::int32_t kEventBeforeInsertPages = 43;
inline constexpr std::int32_t kEventAfterInsertPages = 44;
inline constexpr std::int32_t kEventBeforeRemovePages = 45;
inline constexpr std::int32_t kEventAfterRemovePages = 46;

// Alerts shown after a failed change, with the error code as the reason.
inline constexpr std::int16_t kAlertResidePagesFailed = 8003;
inline constexpr std::int16_t kAlertPageCountFailed = 8005;
inline constexpr std::int16_t kAlertRelayoutMastersFailed = 8006;
inline constexpr std::int16_t kAlertRelayoutPagesFailed = 8007;
inline constexpr std::int16_t kAlertInsertPagesFailed = 8010;
inline constexpr std::int16_t kAlertRemovePagesFailed = 8011;
// The field alerts of the dialogs (contexts).
inline constexpr std::int16_t kAlertInsertPagesField = 8504;
inline constexpr std::int16_t kAlertRemovePagesField = 8505;
inline constexpr std::int16_t kAlertGoToPageField = 8506;
// Their reasons.
inline constexpr std::int16_t kReasonTooManyPages = 5203;       // more than 999 pages
inline constexpr std::int16_t kReasonNoSuchPage = 5206;         // a page outside the publication
inline constexpr std::int16_t kReasonRemovesAllPages = 5214;
inline constexpr std::int16_t kReasonNumberTooHigh = 5224;      // a page number above 9999
inline constexpr std::int16_t kReasonCountNotPositive = 5240;
// The question asked before pages are removed from the dialog (answered kAnswerYes to go on).
inline constexpr std::int16_t kQueryRemovePages = 2;
// Undo texts of the changes, which cannot be undone.
inline constexpr std::int16_t kUndoStringInsertPages = 10232;
inline constexpr std::int16_t kUndoStringRemovePages = 10233;
inline constexpr std::int16_t kUndoStringDocSetup = 10234;
// The position pop-up of the insert dialog: before, after, between (two-page spread only).
inline constexpr std::uint16_t kInsertPositionStrings = 11320;

// The master page numbers of the masters view.
inline constexpr std::int16_t kLeftMasterPageNumber = kFirstMasterPageNumber;
// kRightMasterPageNumber (0x7FF1) comes with store/NewOpen.h.

// ---- Records ---------------------------------------------------------------------------------

#pragma pack(push, 1)

// The record of the insert-pages dialog (6), 30 bytes:
//   0  2  current page (a left-master number is taken as the right master, 0x7FF1)
//   2  4  two-page spread: nonzero when the current spread shows two pages
//   6  2  where: the page number before which the new pages go (result)
//   8  2  count
//   10 2  left master: index in the master list; 12 the right master's
//   14 4  left master id; 18 the right master's (results; -5 none)
//   22 4  at start: the insertion is relative to the masters view
//   26 4  the position chosen in the pop-up (InsertPosition)
struct InsertPagesRecord {
    std::int16_t currentPage;
    std::int32_t twoPageSpread;
    std::int16_t where;
    std::int16_t count;
    std::int16_t leftMasterIndex;
    std::int16_t rightMasterIndex;
    std::int32_t leftMasterId;
    std::int32_t rightMasterId;
    std::int32_t atStart;
    std::int32_t position;
};

// The record of the remove-pages dialog (7), 8 bytes: the first page number and the page
// count of the publication, and from (a page number) and count of the pages to remove.
struct RemovePagesRecord {
    std::int16_t firstPage;
    std::int16_t pageCount;
    std::int16_t from;
    std::int16_t count;
};

// The command record of kind 303, 12 bytes: where (the page number of the first new page),
// count, and the master ids of the left and right pages (-5: none, the first pair's layout).
struct InsertPagesCommand {
    std::int16_t where;
    std::int16_t count;
    std::int32_t leftMasterId;
    std::int32_t rightMasterId;
};

// The command record of kind 304, 4 bytes: from (a page number) and count.
struct RemovePagesCommand {
    std::int16_t from;
    std::int16_t count;
};

// Event 43's data: where, count and both master ids. Event 45's: from and count.
struct InsertPagesEvent {
    std::int16_t where;
    std::int16_t count;
    std::int32_t leftMasterId;
    std::int32_t rightMasterId;
};
struct RemovePagesEvent {
    std::int16_t from;
    std::int16_t count;
};

#pragma pack(pop)

static_assert(sizeof(InsertPagesRecord) == 30);
static_assert(offsetof(InsertPagesRecord, twoPageSpread) == 2);
static_assert(offsetof(InsertPagesRecord, where) == 6);
static_assert(offsetof(InsertPagesRecord, count) == 8);
static_assert(offsetof(InsertPagesRecord, leftMasterIndex) == 10);
static_assert(offsetof(InsertPagesRecord, leftMasterId) == 14);
static_assert(offsetof(InsertPagesRecord, rightMasterId) == 18);
static_assert(offsetof(InsertPagesRecord, atStart) == 22);
static_assert(offsetof(InsertPagesRecord, position) == 26);
static_assert(sizeof(RemovePagesRecord) == 8);
static_assert(sizeof(InsertPagesCommand) == 12);
static_assert(offsetof(InsertPagesCommand, leftMasterId) == 4);
static_assert(sizeof(RemovePagesCommand) == 4);
static_assert(sizeof(InsertPagesEvent) == 12);
static_assert(sizeof(RemovePagesEvent) == 4);

// The choices of the insert dialog's position pop-up.
enum class InsertPosition : std::int32_t { Before = 0, After = 1, Between = 2 };

// ---- Limits ----------------------------------------------------------------------------------

// Whether `count` pages may be added to the publication `s`: 0, or the reason it may not:
// kReasonCountNotPositive (count below 1), kReasonTooManyPages (999 pages passed),
// kReasonNumberTooHigh (the last page number would pass 9999).
[[nodiscard]] std::int16_t CheckInsertCount(const DEFAULTSREC& s, std::int32_t count);
// Whether new pages may go in before page number `where` (first page number .. last + 1):
// 0 or kReasonNoSuchPage.
[[nodiscard]] std::int16_t CheckInsertPosition(const DEFAULTSREC& s, std::int32_t where);
// Whether pages from..from + count - 1 may be removed: 0, kReasonNoSuchPage (a page outside
// the publication, or a count below 1), kReasonRemovesAllPages (every page).
[[nodiscard]] std::int16_t CheckRemoveRange(const DEFAULTSREC& s, std::int32_t from,
                                            std::int32_t count);

// The defaults of the dialogs for the current publication: where = the current page + 1 (the
// first page number from the masters view, with atStart set), count 2 with facing pages and
// at most 997 pages, else 1; the masters of the current page (the first pair when it has
// none). The remove range: the current page, or both pages of its spread with facing pages.
void DefaultInsertPagesRecord(InsertPagesRecord* record);
void DefaultRemovePagesRecord(RemovePagesRecord* record);

// ---- Masters ---------------------------------------------------------------------------------

// The master ids of the two sides of new pages put in page order: a master of a pair (kinds
// 2 left and 3 right) stands on its own side, so a pair's master given for either side gives
// the left side the pair's left master and the right side its right master; other ids (single
// masters, -5) stay where they are given. kNoErr, or the master list's code.
[[nodiscard]] lc::ErrCode MapSpreadMasters(std::int32_t* left, std::int32_t* right);

// One master record of the current publication: its id, kind and name (the first 32 bytes of
// its header, NUL-terminated here).
struct MasterEntry {
    std::int32_t id;
    std::uint16_t kind;
    char name[33];
};
// The masters of the current publication in list order. kErrStoreWrongType for a master list
// of other records; the store's codes.
[[nodiscard]] lc::ErrCode ListMasters(std::vector<MasterEntry>* out);

// Whether the master called `name` (the name in the first 32 bytes of its record's header)
// is a spread master, one of a left and right pair (kinds 2 and 3); false when there is none.
[[nodiscard]] bool IsSpreadMaster(const char* name);

// ---- Guides and objects ----------------------------------------------------------------------

// Moves every vertical (`vertical`) and/or horizontal guide of *page by `offset`; a guide that
// would pass the 16-bit range is dropped.
void ShiftPageGuides(PageRecord* page, std::int16_t offset, bool vertical, bool horizontal);
// Keeps of *page's vertical guides those of one side of the spine: the left side (x <= 0) or
// the right side (x > 0), in their order; the horizontal guides stay.
void KeepGuidesOfSide(PageRecord* page, bool rightSide);
// Moves the objects of the object list `listId` by (dx, dy) in the current publication.
[[nodiscard]] lc::ErrCode MovePageObjects(std::int16_t listId, std::int16_t dx, std::int16_t dy);

// Lays the pages first..last out again after their sides changed from the old double-sided
// and facing bits to the new ones (the masters 0x7FF0-0x7FF1 for first = 0x7FF0);
// `parityChanged`: the numbers of the pages moved by an odd amount since their old sides were
// computed. Each page whose side changes has its objects and vertical guides moved across by
// the page width; a page that faced its partner keeps only the guides of its own side, and a
// page that faces its partner after the change takes the partner's guides of the partner's
// side too (MergeGuides); a page that changes sides on a pair's master takes the pair's master
// of its new side. `flag` is carried for the callers of the view table and changes nothing
// here. Call it between pages. kErrRefused for a range outside the
// publication; the store's codes (the pages laid out until then stay laid out).
[[nodiscard]] lc::ErrCode RelayoutSpreads(std::int16_t first, std::int16_t last,
                                          std::int16_t parityChanged, std::int16_t oldDoubleSided,
                                          std::int16_t oldFacing, std::int16_t newDoubleSided,
                                          std::int16_t newFacing, std::int16_t flag);

// ---- Page records ----------------------------------------------------------------------------

// Inserts `count` pages so that the first has number `where`, each with the master of its
// side (MapSpreadMasters; -5 none). 0xFFFF (kErrRefused) for a position past the end; event
// 43 first (a nonzero answer cancels, kNoErr); the undo state reset with string 10232; the
// page left, the pages after the insertion point laid out as single pages, the pages inserted
// (InsertPages, which renumbers the pages after them), the spreads from the insertion point
// on laid out to the publication's sides again; event 44; the icon bar placed again and the
// current page entered. The limits (CheckInsertCount) are the caller's; InsertPages refuses
// more than 999 pages in any case.
[[nodiscard]] lc::ErrCode InsertPageRecords(std::int16_t where, std::int16_t count,
                                            std::int32_t leftMasterId,
                                            std::int32_t rightMasterId);

// Removes pages from..from + count - 1 with their objects (DeletePageObjectList: a threaded
// frame leaves its thread, the frames before and after it joined, so that every story and
// thread stays whole). Refused with kErrRefused, nothing changed, for a range CheckRemoveRange
// refuses. The undo state is reset with string 10233; the page left; the pages after the range
// laid out as single pages, the records removed, the following pages renumbered and laid out
// to the publication's sides again. The current page then is: unchanged on the masters view
// or before the range; its number less the count after it; inside the range the page after
// the gap, or the one before it when the range reached the end. The view turns to it and the
// icon bar is placed again.
[[nodiscard]] lc::ErrCode RemovePageRecords(std::int16_t from, std::int16_t count);

// ---- Commands ----------------------------------------------------------------------------------

// What the commands run through the shell: the insert and remove dialogs (true for OK, the
// record written back). Installed by the page dialogs (view/PageDialogs.h); without them kind 0
// does nothing.
struct PageDialogRunners {
    bool (*insertPages)(InsertPagesRecord* record) = nullptr;
    bool (*removePages)(RemovePagesRecord* record) = nullptr;
};
void SetPageDialogRunners(const PageDialogRunners& runners);

// Insert pages: kind 0 runs dialog 6 on the defaults (Cancel: kNoErr, nothing done); kind 303
// takes where, count and masters from `command`, which must pass CheckInsertPosition and
// CheckInsertCount (else alert 8010 with the reason, kErrRefused, nothing changed). Then the
// wait cursor, script recording suspended, InsertPageRecords (a failure shown as alert 8010
// with its code and answered), recording resumed and the cursor restored. kErrRefused for
// another kind or a null record with kind 303.
[[nodiscard]] lc::ErrCode DoInsertPages(const InsertPagesCommand* command, std::int16_t kind);

// Remove pages: kind 0 runs dialog 7 on the default range and asks question 2 (only Yes goes
// on), then event 45 (a nonzero answer cancels); kind 304 takes from and count from
// `command`, which must pass CheckRemoveRange (else alert 8011 with the reason, kErrRefused).
// Then RemovePageRecords (a failure shown as alert 8011 and answered); event 46 after a
// dialog run.
[[nodiscard]] lc::ErrCode DoRemovePages(const RemovePagesCommand* command, std::int16_t kind);

// ---- Document setup ----------------------------------------------------------------------------

// The setup kinds: 0 the dialog, 11 page size, 12 margins, 13 sides, 14 numbering and page
// count, 51 and 1630 a word of the setup, 8000 all of it.
inline constexpr std::int16_t kSetupKindDialog = 0;
inline constexpr std::int16_t kSetupKindPageSize = 11;
inline constexpr std::int16_t kSetupKindMargins = 12;
inline constexpr std::int16_t kSetupKindSides = 13;
inline constexpr std::int16_t kSetupKindNumbering = 14;
inline constexpr std::int16_t kSetupKindPageOption = 51;
inline constexpr std::int16_t kSetupKindSetupWord = 1630;
inline constexpr std::int16_t kSetupKindAll = 8000;

struct DOCSETUP;
// Applies a change of the document setup to the current publication. Kind 0 runs the setup
// dialog (the shell's runDocSetupDialog) on the present setup; the command kinds take their
// fields from `values` (a whole 840-byte setup; kind 11 the size, its orientation following
// from the larger side; 12 the margins; 13 the sides; 14 the first page number, the page count
// and the numbering word; 51 and 1630 the dialog word; 8000 everything); kinds 1-10 and 15-50
// do nothing. An equal setup changes nothing. Otherwise: the undo state reset (10234); when the
// sides change the masters and then all pages laid out again (alerts 8006, 8007); the setup
// written (ApplyDocSetup, which moves guides to the new geometry); the current page moved
// with the start number; the page count brought to the one asked for by inserting or
// removing pages at the end (alert 8005; from the dialog a removal is confirmed with question
// 2 first); the view invalidated and the publication marked changed. A setup that
// IsDocSetupUsable refuses, or a page count that would break the limits, is refused with
// kErrRefused and nothing changed.
// `flag` is carried for the command callers and changes nothing here.
[[nodiscard]] lc::ErrCode ApplyDocumentSetup(const DOCSETUP* values, std::int16_t kind,
                                             std::int16_t flag);
