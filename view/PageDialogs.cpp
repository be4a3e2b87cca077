/*
 * Supplies the procedures behind the insert, remove and go-to-page dialogs, the functions that run
 * them, and the start-up call that hooks both into the framework and the shell. Each run function
 * hands RunDialog a pointer, which returns as `data` on every call of the matching procedure, so
 * the pointer type and the cast must agree. A procedure fills its items when the event is 0 and
 * afterwards reacts to single commands. The caller's record is written only once all answers on OK
 * have passed, so Cancel or a rejected answer leaves it as it was.
 */
#include "view/PageDialogs.h"

#include "app/framework/DialogItems.h"
#include "foundation/ResourceStrings.h"
#include "platform/win/Dialog.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Window.h"
#include "store/PageRecords.h"
#include "store/services/ShellServices.h"

#include <algorithm>
#include <vector>

namespace {

// Event 0 is the set-up call, so it is excluded before the words are unpacked: the low word holds
// the item and the high word its notification code.
bool IsCommand(std::uintptr_t event, int item, WORD code)
{
    return event != 0 && LOWORD(event) == item && HIWORD(event) == code;
}

// The master pop-up `item` filled with the masters' names, entry `selected` selected.
void FillMasterPopup(DialogContext* context, int item, const std::vector<MasterEntry>& masters,
                     int selected)
{
    DlgPopupReset(context, item);
    for (const MasterEntry& m : masters)
        DlgPopupAdd(context, item, m.name);
    // With no masters the upper bound would be -1, below the lower bound 0, which std::clamp does
    // not allow; the empty pop-up is then left without a selection.
    if (!masters.empty())
        DlgPopupSetSel(context, item,
                       std::clamp(selected, 0, static_cast<int>(masters.size()) - 1));
}

std::vector<MasterEntry> Masters()
{
    std::vector<MasterEntry> masters;
    // A failed listing gives an empty list, never a partly filled one, so callers need only handle
    // "no masters".
    if (ListMasters(&masters) != lc::kNoErr)
        masters.clear();
    return masters;
}

// ---- 6: insert pages ---------------------------------------------------------------------------

// What dialog 6 works on: the command's record and the positions its pop-up offers.
struct InsertRun {
    // Belongs to the caller of RunInsertPagesDialog; it only has to outlive the dialog.
    InsertPagesRecord* record;
    // Kept in the same order as the pop-up's entries, because OK turns the selected index back
    // into a position through this list.
    std::vector<InsertPosition> positions;
    std::vector<MasterEntry> masters;
};

// Sets the right-master items from the publication's sides and the current state of the check box,
// so it has to run after that box has been set or clicked.
void ShowRightMasterControls(DialogContext* context, bool doubleSided)
{
    if (!doubleSided) {
        SetDlgItemState(context, kInsertItemRightMaster, kItemDisable);
        // Covers items 13 to 18, which includes the note and the check box itself: a single-sided
        // publication offers no choice here.
        SetDlgItemRangeState(context, kInsertItemRightLabel, kInsertItemSeparateRight,
                             kItemDisable);
        return;
    }
    const bool separate = IsDlgBoxChecked(context, kInsertItemSeparateRight);
    const std::int16_t own = separate ? kItemEnable : kItemDisable;
    SetDlgItemState(context, kInsertItemRightMaster, own);
    // Items 13 to 16 follow the check box; the note (17) gets the opposite state below, so either
    // the right-master controls or the note is enabled.
    SetDlgItemRangeState(context, kInsertItemRightLabel, kInsertItemBothSidesNote - 1, own);
    SetDlgItemState(context, kInsertItemBothSidesNote, separate ? kItemDisable : kItemEnable);
    SetDlgItemState(context, kInsertItemSeparateRight, kItemEnable);
}

// Whether masters `left` and `right` are the two masters of one pair.
bool IsPair(const std::vector<MasterEntry>& masters, int left, int right)
{
    // The test on `right` also covers `left`, which is one smaller, so both lookups stay inside
    // the list. Entries 2 and 3 are a pair when 2 is of the left kind and 3 of the right kind; 3
    // and 2 are not.
    return left >= 0 && right == left + 1 && static_cast<std::size_t>(right) < masters.size() &&
           masters[static_cast<std::size_t>(left)].kind == kMasterKindLeft &&
           masters[static_cast<std::size_t>(right)].kind == kMasterKindRight;
}

}  // namespace

std::int16_t InsertPagesDialogProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* run = static_cast<InsertRun*>(data);
    InsertPagesRecord* record = run->record;
    const DEFAULTSREC& s = CurrentPub().settings;
    if (event == 0) {
        run->masters = Masters();
        FillMasterPopup(context, kInsertItemLeftMaster, run->masters, record->leftMasterIndex);
        FillMasterPopup(context, kInsertItemRightMaster, run->masters, record->rightMasterIndex);
        // Differing indexes alone do not check the box. Left 2 and right 3 forming one pair count
        // as one choice, while left 2 and right 5 count as separate masters.
        const bool separate = record->leftMasterIndex != record->rightMasterIndex &&
                              !IsPair(run->masters, record->leftMasterIndex,
                                      record->rightMasterIndex);
        CheckDlgBox(context, kInsertItemSeparateRight, separate ? 1 : 0);
        // The list depends on where the command starts: at the start it is After, Between;
        // otherwise Before, After, with Between added for a two-page spread.
        run->positions.clear();
        if (!record->atStart)
            run->positions.push_back(InsertPosition::Before);
        run->positions.push_back(InsertPosition::After);
        if (record->atStart || record->twoPageSpread)
            run->positions.push_back(InsertPosition::Between);
        DlgPopupReset(context, kInsertItemPosition);
        int selected = 0;
        for (std::size_t i = 0; i < run->positions.size(); ++i) {
            // Zeroed for each entry, so a string lookup that writes nothing adds an empty entry
            // and the pop-up's indexes still match `positions`.
            char text[128] = {};
            const auto id = static_cast<std::uint32_t>(
                kInsertPositionStrings + static_cast<std::uint16_t>(run->positions[i]));
            static_cast<void>(lc::GetResString(0, id, text, sizeof text));
            DlgPopupAdd(context, kInsertItemPosition, text);
            if (run->positions[i] == InsertPosition::After)
                selected = static_cast<int>(i);
        }
        // After is in both forms of the list, at index 0 at the start and at index 1 otherwise, so
        // there is always a default to select.
        DlgPopupSetSel(context, kInsertItemPosition, selected);
        SetDlgInt(context, kInsertItemCount, record->count, true);
        // Must come after the check box is set above, since the enabled states are read from it.
        ShowRightMasterControls(context, IsDoubleSided(s));
        SelectDlgText(context, kInsertItemCount, 0, 32767);
        return kDlgFocusSet;
    }
    if (IsCommand(event, kInsertItemSeparateRight, BN_CLICKED)) {
        ShowRightMasterControls(context, IsDoubleSided(s));
        return kDlgHandled;
    }
    if (IsCommand(event, IDOK, BN_CLICKED)) {
        bool translated = false;
        const std::int32_t count = GetDlgInt(context, kInsertItemCount, &translated, true);
        // Text that is no number gets its own reason and never reaches CheckInsertCount; a reason
        // of 0 means the count is accepted.
        std::int16_t reason = translated ? CheckInsertCount(s, count) : kReasonNotANumber;
        if (reason != 0) {
            DlgFieldAlert(context, kInsertItemCount, kAlertInsertPagesField, reason);
            return kDlgHandled;
        }
        const int picked = DlgPopupGetSel(context, kInsertItemPosition);
        // A missing or out-of-range selection falls back to After, the same default the dialog
        // opens with.
        const InsertPosition position =
            picked >= 0 && static_cast<std::size_t>(picked) < run->positions.size()
                ? run->positions[static_cast<std::size_t>(picked)]
                : InsertPosition::After;
        // Turns the chosen position into a page number. With currentPage 7 in a two-page spread,
        // Before gives 6, Between 7 and After 8; outside a spread, Before keeps 7. At the start
        // the first page number is used whatever was picked.
        std::int32_t where = record->currentPage;
        if (record->atStart)
            where = s.firstPageNumber;
        else if (position == InsertPosition::After)
            where = record->currentPage + 1;
        else if (position == InsertPosition::Before && record->twoPageSpread)
            where = record->currentPage - 1;
        // The upper bound is one past the last page, which allows adding at the end: with first
        // page 1 and 10 pages the range is 1 to 11.
        if (CheckInsertPosition(s, where) != 0)
            where = std::clamp<std::int32_t>(where, s.firstPageNumber,
                                             std::int32_t{s.firstPageNumber} + s.pageCount);
        const int left = DlgPopupGetSel(context, kInsertItemLeftMaster);
        // Without a separate right master both sides get the left pop-up's choice, whatever the
        // disabled right pop-up still shows.
        int right = left;
        if (IsDoubleSided(s) && IsDlgBoxChecked(context, kInsertItemSeparateRight))
            right = DlgPopupGetSel(context, kInsertItemRightMaster);
        // Maps a pop-up index to a master id; a negative or too large index, as with an empty
        // list, gives kNoMasterPageId.
        const auto idOf = [&](int index) {
            return index >= 0 && static_cast<std::size_t>(index) < run->masters.size()
                       ? run->masters[static_cast<std::size_t>(index)].id
                       : kNoMasterPageId;
        };
        record->where = static_cast<std::int16_t>(where);
        record->count = static_cast<std::int16_t>(count);
        record->position = static_cast<std::int32_t>(position);
        record->leftMasterIndex = static_cast<std::int16_t>(left);
        record->rightMasterIndex = static_cast<std::int16_t>(right);
        record->leftMasterId = idOf(left);
        record->rightMasterId = idOf(right);
        return kDlgEndOk;
    }
    if (IsCommand(event, IDCANCEL, BN_CLICKED))
        return kDlgEndCancel;
    return kDlgNotHandled;
}

namespace {

// ---- 7: remove pages ---------------------------------------------------------------------------

}  // namespace

// Takes the range as first and last page on screen but as first page and count in the record,
// converting in both directions.
std::int16_t RemovePagesDialogProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* record = static_cast<RemovePagesRecord*>(data);
    if (event == 0) {
        SetDlgInt(context, kRemoveItemFrom, record->from, false);
        // The last page is inclusive: from 3 with count 4 shows 3 to 6.
        SetDlgInt(context, kRemoveItemTo, record->from + record->count - 1, false);
        SelectDlgText(context, kRemoveItemFrom, 0, 32767);
        return kDlgFocusSet;
    }
    if (IsCommand(event, IDOK, BN_CLICKED)) {
        // The range check works on unsigned numbers, so a negative first page is raised to 0
        // before the cast instead of wrapping to a huge value.
        const auto first = static_cast<std::uint32_t>(std::max<std::int16_t>(record->firstPage, 0));
        const std::int32_t lastNumber = std::int32_t{record->firstPage} + record->pageCount - 1;
        const auto last = static_cast<std::uint32_t>(std::max<std::int32_t>(lastNumber, 0));
        std::uint32_t from = 0;
        std::uint32_t to = 0;
        if (!GetDlgIntRange(context, kRemoveItemFrom, first, last, &from))
            return kDlgHandled;
        // The lower bound is the `from` just accepted, so `to` cannot be smaller and the unsigned
        // subtraction below cannot wrap; the count is at least 1.
        if (!GetDlgIntRange(context, kRemoveItemTo, from, last, &to))
            return kDlgHandled;
        const auto count = static_cast<std::int32_t>(to - from + 1);
        // At least one page has to remain: of 10 pages, 9 can be removed in one go but not 10.
        if (count >= record->pageCount) {
            DlgFieldAlert(context, kRemoveItemTo, kAlertRemovePagesField, kReasonRemovesAllPages);
            return kDlgHandled;
        }
        record->from = static_cast<std::int16_t>(from);
        record->count = static_cast<std::int16_t>(count);
        return kDlgEndOk;
    }
    if (IsCommand(event, IDCANCEL, BN_CLICKED))
        return kDlgEndCancel;
    return kDlgNotHandled;
}

namespace {

// ---- 14: go to page ----------------------------------------------------------------------------

struct GoToRun {
    GoToPageDialogRecord* record;
    std::vector<MasterEntry> masters;
};

// The left and right radios: only double-sided publications without facing pages, and while a
// master is chosen only for a master that is not a spread master.
void ShowSideRadios(DialogContext* context, const GoToRun& run)
{
    const DEFAULTSREC& s = CurrentPub().settings;
    // Stays on when no valid master is selected in the list; only a chosen left or right master of
    // a pair turns the radios off.
    bool on = IsDoubleSided(s) && !IsFacing(s);
    if (on && IsDlgBoxChecked(context, kGoToItemMaster)) {
        const int picked = DlgPopupGetSel(context, kGoToItemMasterList);
        if (picked >= 0 && static_cast<std::size_t>(picked) < run.masters.size()) {
            const std::uint16_t kind = run.masters[static_cast<std::size_t>(picked)].kind;
            on = kind != kMasterKindLeft && kind != kMasterKindRight;
        }
    }
    SetDlgItemState(context, kGoToItemLeft, on ? kItemEnable : kItemDisable);
    SetDlgItemState(context, kGoToItemRight, on ? kItemEnable : kItemDisable);
}

}  // namespace

std::int16_t GoToPageDialogProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* run = static_cast<GoToRun*>(data);
    GoToPageDialogRecord* record = run->record;
    const DEFAULTSREC& s = CurrentPub().settings;
    if (event == 0) {
        run->masters = Masters();
        // The record may name a master by plain index or by kFirstMasterPageNumber plus the index;
        // both 2 and kFirstMasterPageNumber + 2 select entry 2.
        int selected = 0;
        if (record->master)
            selected = record->pageNumber >= kFirstMasterPageNumber
                           ? record->pageNumber - kFirstMasterPageNumber
                           : record->pageNumber;
        FillMasterPopup(context, kGoToItemMasterList, run->masters, selected);
        // While a master is showing, pageNumber does not hold a page, so the number item shows the
        // page to return to.
        const std::int32_t shown = record->master ? record->returnPage : record->pageNumber;
        SetDlgInt(context, kGoToItemNumber, shown, false);
        // The page choice is preselected even when a master is showing, to match the number item
        // that gets the focus.
        CheckDlgRadio(context, kGoToItemMaster, kGoToItemPage, kGoToItemPage);
        CheckDlgRadio(context, kGoToItemLeft, kGoToItemRight, kGoToItemRight);
        ShowSideRadios(context, *run);
        SelectDlgText(context, kGoToItemNumber, 0, 32767);
        return kDlgFocusSet;
    }
    if (IsCommand(event, kGoToItemMaster, BN_CLICKED) ||
        IsCommand(event, kGoToItemPage, BN_CLICKED)) {
        ShowSideRadios(context, *run);
        return kDlgHandled;
    }
    // Picking from the list implies the master choice, so that radio is set first; ShowSideRadios
    // reads it.
    if (IsCommand(event, kGoToItemMasterList, CBN_SELCHANGE)) {
        CheckDlgRadio(context, kGoToItemMaster, kGoToItemPage, kGoToItemMaster);
        ShowSideRadios(context, *run);
        return kDlgHandled;
    }
    if (IsCommand(event, IDOK, BN_CLICKED)) {
        if (IsDlgBoxChecked(context, kGoToItemMaster)) {
            // Without a valid selection the dialog simply stays open, with no alert.
            const int picked = DlgPopupGetSel(context, kGoToItemMasterList);
            if (picked < 0 || static_cast<std::size_t>(picked) >= run->masters.size())
                return kDlgHandled;
            // A pair is entered on its right master, or its left one when asked for.
            const auto at = static_cast<std::size_t>(picked);
            // The enabled test matters because a left radio that was checked earlier keeps its
            // check while disabled, and must not count then.
            const bool wantLeft = IsDoubleSided(s) && !IsFacing(s) &&
                                  IsDlgItemEnabled(context, kGoToItemLeft) &&
                                  IsDlgBoxChecked(context, kGoToItemLeft);
            // Stays on the picked entry unless its neighbour is the other half of a pair. Picking
            // left master 2 with right master 3 after it gives 3; a left master with no right one
            // following stays at 2.
            std::size_t index = at;
            if (run->masters[at].kind == kMasterKindLeft && !wantLeft &&
                at + 1 < run->masters.size() && run->masters[at + 1].kind == kMasterKindRight)
                index = at + 1;
            else if (run->masters[at].kind == kMasterKindRight && wantLeft && at > 0 &&
                     run->masters[at - 1].kind == kMasterKindLeft)
                index = at - 1;
            // Masters are entered by their index in the master list.
            record->pageNumber = static_cast<std::int32_t>(index);
            record->master = 1;
            return kDlgEndOk;
        }
        bool translated = false;
        const std::int32_t number = GetDlgInt(context, kGoToItemNumber, &translated, true);
        if (!translated) {
            DlgFieldAlert(context, kGoToItemNumber, kAlertGoToPageField, kReasonOutOfRange);
            return kDlgHandled;
        }
        // First page 5 with 10 pages gives 14 as the last valid number; the sum is made in 32
        // bits.
        const std::int32_t last = std::int32_t{record->firstPage} + record->pageCount - 1;
        if (number < record->firstPage || number > last) {
            DlgFieldAlert(context, kGoToItemNumber, kAlertGoToPageField, kReasonNoSuchPage);
            return kDlgHandled;
        }
        record->pageNumber = number;
        // A page jump also becomes the new return page, whereas choosing a master above leaves the
        // old one in place.
        record->returnPage = static_cast<std::int16_t>(number);
        record->master = 0;
        return kDlgEndOk;
    }
    if (IsCommand(event, IDCANCEL, BN_CLICKED))
        return kDlgEndCancel;
    return kDlgNotHandled;
}


bool RunInsertPagesDialog(InsertPagesRecord* record)
{
    if (!record)
        return false;
    // The run lives on this stack frame and its lists start empty; the set-up event fills them.
    InsertRun run{record, {}, {}};
    // RunDialog finds the procedure by dialog number, so InstallPageDialogs has to have run
    // before.
    return RunDialog(&run, kInsertPagesDialog) == 1;
}

bool RunRemovePagesDialog(RemovePagesRecord* record)
{
    // Passes the record itself with no run wrapper, since RemovePagesDialogProc casts `data`
    // straight to RemovePagesRecord.
    return record && RunDialog(record, kRemovePagesDialog) == 1;
}

bool RunGoToPageDialog(GoToPageDialogRecord* record)
{
    if (!record)
        return false;
    GoToRun run{record, {}};
    return RunDialog(&run, kGoToPageDialog) == 1;
}

void InstallPageDialogs(ShellServices& shell)
{
    SetDialogProc(kInsertPagesDialog, InsertPagesDialogProc);
    SetDialogProc(kRemovePagesDialog, RemovePagesDialogProc);
    SetDialogProc(kGoToPageDialog, GoToPageDialogProc);
    // Only the insert and remove dialogs go through the page commands' runners; go to page is
    // reached through the shell's table.
    PageDialogRunners runners;
    runners.insertPages = &RunInsertPagesDialog;
    runners.removePages = &RunRemovePagesDialog;
    SetPageDialogRunners(runners);
    shell.runGoToPageDialog = &RunGoToPageDialog;
}
