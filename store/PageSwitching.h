// Entering and leaving pages of the current publication, and committing it.
//
// Only one page of the current publication is open at a time: its page record and the record
// of the master behind it are copied into CurrentPub(), and the lists the page needs stay open
// there until another page is entered or the publication is committed.
//
//   between pages --OpenPageLists--> on a page --SavePageRecord--> between pages
//   on a page --SwitchPage--> on another page (back on the old one when the entry fails)
//   on a page --CommitPub--> between pages (on the page again when a later step fails)
//
// Between pages every list handle of CurrentPub() is 0 and no scratch master list exists. A
// store left clean by entering a page stays clean: OpenPageLists commits what its upkeep
// changed, and SavePageRecord writes the page record only when its bytes differ.
//
// Every operation asks for the tables of services it uses before it changes anything; store
// errors pass up unchanged.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>

// Plug-in events around a page turn: 41 before (data: the page number and the master flag,
// two 16-bit words; a nonzero answer vetoes the turn), 42 after (no data; its answer is the
// command's).
inline constexpr std::int32_t kEventBeforePageTurn = 41;
inline constexpr std::int32_t kEventAfterPageTurn = 42;
// The block event 41 carries: the page number turned to, and 1 for a master page.
struct PageTurnEvent {
    std::int16_t page;
    std::int16_t master;
};
static_assert(sizeof(PageTurnEvent) == 4);

// The menu commands and the page-icon source kind GoToPageCmd answers.
inline constexpr std::int16_t kCmdGoToPage = 0x401;
inline constexpr std::int16_t kCmdNextPage = 0x412;
inline constexpr std::int16_t kCmdPreviousPage = 0x413;
inline constexpr std::int16_t kSourcePageIcon = 19;
inline constexpr std::uint16_t kCommandShiftHeld = 0x0020;

// The alert shown for a failed page turn, with the error as its reason.
inline constexpr std::int16_t kPageTurnAlert = 8012;

// A command as the toolbox hands it over: where it came from, its flags and its item (the
// command id, or for kSourcePageIcon the page number clicked).
struct PageCommand {
    std::int16_t sourceKind = 0;
    std::uint16_t flags = 0;
    std::int16_t item = 0;
};

// The go-to-page dialog's record (dialog 14), in the order the dialog reads it.
struct GoToPageDialogRecord {
    std::int32_t pageNumber;     // in and out
    std::int16_t firstPage;
    std::int16_t pageCount;
    std::int32_t doubleSided;
    std::int16_t returnPage;     // in and out, within first..last
    std::int32_t master;         // in and out
    std::int32_t rightToLeft;
};

// The page-turning command: go to page (0x401; with Shift, or while pages turn by themselves,
// automatic page turning), next (0x412) and previous page (0x413), a click on a page icon
// (source kind 19). *toolState is the tool state (1: no publication; then only automatic page
// turning is stopped). The answer is event 42's, or a veto of event 41, or the dialog's cancel
// (0); a failed switch shows alert 8012 and leaves the page to return to as it was.
std::int32_t GoToPageCmd(const PageCommand& command, std::int16_t* toolState,
                         std::int16_t master);

// Leaves the current page and enters page `page` (a master index with `master`). With
// `commitFirst` the publication is committed on the way. On a failed entry the old page is
// entered again (not after kErrStoreFailed, the store's own failure) and the entry's error is
// answered.
[[nodiscard]] lc::ErrCode SwitchPage(std::int16_t* toolState, std::int16_t page,
                                     std::int16_t newPlace, std::int16_t commitFirst,
                                     std::int16_t refreshIcons, std::int16_t master);

// Enters the current page again; nothing (kNoErr) while the open-publication list is busy or
// page reloads are suppressed.
[[nodiscard]] lc::ErrCode ReloadCurPage();

// Writes every pending state of the publication into its store and saves it: the page is left
// (SavePageRecord), the state record written, the private data released, the store saved. The
// publication is between pages after success, on its page again after a failure of the steps
// after the page was left.
[[nodiscard]] lc::ErrCode CommitPub(std::int16_t* toolState);
// A checkpoint: CommitPub, then the current page (or master page) entered again, so that the
// operation that follows works on the page and its undo can reopen the store at this commit
// (ReopenPubStore). After the commit `revert` (when given) is remembered: reverting to this
// checkpoint (RevertToCheckpoint) runs it in place of the plain reopen. The first failure's
// code.
[[nodiscard]] lc::ErrCode CommitPubCheckpoint(std::int16_t* toolState,
                                              void (*revert)(std::int16_t* toolState) = nullptr);
// CommitPub; on success `marker` becomes the last-commit marker.
[[nodiscard]] lc::ErrCode CommitPubMarked(std::int16_t* toolState, std::uint32_t marker);

// Ends what the tool was doing before its page is left: the selection's story closed, text
// editing ended (tool state 4), every object deselected (odd tool states 7 to 29, and 39).
[[nodiscard]] lc::ErrCode EndToolActionForPageSwitch(std::int16_t* toolState);

// Leaves the current page: its record written back when it changed, the pasteboard objects
// moved back to the shared list, every list handle closed and cleared, the scratch master list
// deleted, a pending master wrap applied (on a master page).
[[nodiscard]] lc::ErrCode SavePageRecord(std::int16_t* toolState);

// Enters page n (a master index with `master`): the page and master records copied in, the
// lists opened, guides and layout entries taken from the master, the pasteboard objects handed
// to the page. On failure every list handle is closed and cleared (between pages).
// `unused` has no effect.
[[nodiscard]] lc::ErrCode OpenPageLists(std::int16_t n, std::int16_t newPlace,
                                        std::int16_t refreshIcons, std::int16_t master,
                                        std::int16_t unused);

// Writes the state record into element 0 of the store's root list (created when the list is
// empty), only when its bytes differ from it.
[[nodiscard]] lc::ErrCode WriteDocumentRecord();

// Reads the state record, element 0 of the current store's root list, into the current state.
// kErrStoreWrongType when the root list holds no state records.
[[nodiscard]] lc::ErrCode LoadPubStateRecord();
