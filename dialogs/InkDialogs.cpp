// The ink setup and ink list dialogs (InkDialogs.h).
#include "dialogs/InkDialogs.h"

#include "app/framework/Alerts.h"
#include "app/framework/DialogItems.h"
#include "app/framework/DialogRunner.h"
#include "color/ColorRecords.h"
#include "foundation/ResourceStrings.h"
#include "store/PageRecords.h"
#include "store/services/PaletteServices.h"

#include "platform/plugmgr/EventDispatch.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr std::int32_t kBeforeInkSetupEvent = 35;
constexpr std::int32_t kAfterInkSetupEvent = 36;
constexpr std::int32_t kMaxScreenNumber = 10000;
// The messages of a bad screen number and of a failed rebuild of the inks.
constexpr std::int16_t kAlertScreenNumber = 8541;
constexpr std::int16_t kReasonScreenNumber = 5292;
constexpr std::int16_t kAlertRebuildInks = 8521;
constexpr std::int16_t kReasonRebuildInks = 5236;

// ---- The ink table -------------------------------------------------------------------------

lc::ErrCode RebuildTable(InkSetupDialogRecord* record)
{
    // The old table goes first, and handle and count are cleared together, so the record does not
    // keep a disposed handle while the new table is built.
    if (record->table != 0)
        lc::IgnoreCode(VMDisposeHandle(record->table), "replaced");
    record->table = 0;
    record->tableCount = 0;
    return BuildInkTable(*record->working, &record->table, &record->tableCount);
}

bool EntryAt(const InkSetupDialogRecord& record, int index, InkTableEntry* out)
{
    // Takes any index, including the -1 of a list without a selection, and answers false instead
    // of reading outside the table.
    if (index < 0 || index >= record.tableCount || record.table == 0)
        return false;
    void* data = nullptr;
    if (VMLockHandle(record.table, &data) != lc::kNoErr)
        return false;
    *out = static_cast<const InkTableEntry*>(data)[index];
    // The entry has been copied out by now, so the caller holds no pointer into memory that is
    // about to be unlocked.
    lc::IgnoreCode(VMUnlockHandle(record.table), "read");
    return true;
}

// The list entry's ink: an ink of the ink list (its index), else a spot colour (its colour
// index); a process ink the ink list does not have is neither.
struct Selected {
    // At most one of the two is 0 or more, and both are -1 when there is nothing to edit. Callers
    // test ink first and rely on this to reach the colour branch.
    std::int32_t ink = -1;
    std::int32_t color = -1;
};

Selected SelectedOf(const InkTableEntry& entry)
{
    switch (entry.kind) {
    // For a process entry the second number is the ink's index in the ink list, negative when the
    // list lacks it. The first number identifies the process ink itself and is what EntryName
    // uses.
    case kInkEntryProcess: return {entry.second, -1};
    case kInkEntryInk: return {entry.first, -1};
    default: return {-1, entry.first};
    }
}

void EntryName(const InkSetupDialogRecord& record, const InkTableEntry& entry, char* name)
{
    // The name starts out empty, so a failed lookup can leave an empty string instead of old text.
    // The buffer must hold at least the 32 bytes offered to the resource call; FillInkList passes
    // 33.
    name[0] = '\0';
    if (entry.kind == kInkEntryProcess)
        static_cast<void>(lc::GetResString(
            0, kProcessInkNameFirst + static_cast<std::uint32_t>(entry.first - kProcessInkCyan),
            name, 32));
    else if (entry.kind == kInkEntryInk)
        static_cast<void>(record.working->InkName(entry.first, name));
    else
        static_cast<void>(record.working->ColorName(entry.first, name));
}

// ---- Dialog 82 -----------------------------------------------------------------------------

void FillInkList(DialogContext* context, const InkSetupDialogRecord& record)
{
    DlgListReset(context, kInkListItemList);
    // Row numbers serve as table indexes in EntryAt. An entry that cannot be read therefore still
    // gets a row with an empty name; leaving it out would shift all later rows onto the wrong ink.
    for (int i = 0; i < record.tableCount; ++i) {
        InkTableEntry entry{};
        char name[33] = {};
        if (EntryAt(record, i, &entry))
            EntryName(record, entry, name);
        DlgListInsert(context, kInkListItemList, -1, name);
    }
}

// The selected ink's plate and screen shown; nothing to edit for a process ink not listed.
void ShowSelected(DialogContext* context, const InkSetupDialogRecord& record)
{
    InkTableEntry entry{};
    const bool any = EntryAt(record, DlgListGetSel(context, kInkListItemList), &entry);
    // A missing selection and an unlisted process ink both end up with two negative indexes, which
    // clears the fields and disables the controls below.
    const Selected s = any ? SelectedOf(entry) : Selected{};
    bool prints = false;
    char angle[10] = {};
    char ruling[10] = {};
    if (s.ink >= 0) {
        static_cast<void>(record.working->InkPrints(s.ink, &prints));
        static_cast<void>(record.working->InkScreen(s.ink, angle, ruling));
    } else if (s.color >= 0) {
        static_cast<void>(record.working->SpotPrints(s.color, &prints));
        static_cast<void>(record.working->ColorScreen(s.color, angle, ruling));
    }
    // The ruling is not among the items switched here, because it is displayed and not edited.
    const std::int16_t state = s.ink >= 0 || s.color >= 0 ? kItemEnable : kItemDisable;
    for (int item : {kInkListItemPrints, kInkListItemAngle, kInkListItemApply})
        SetDlgItemState(context, item, state);
    CheckDlgBox(context, kInkListItemPrints, prints ? 1 : 0);
    SetDlgText(context, kInkListItemAngle, angle);
    SetDlgText(context, kInkListItemRuling, ruling);
}

// Asks the list afresh each time, so the edit functions do not depend on a remembered selection.
Selected CurrentSelection(DialogContext* context, const InkSetupDialogRecord& record)
{
    InkTableEntry entry{};
    return EntryAt(record, DlgListGetSel(context, kInkListItemList), &entry) ? SelectedOf(entry)
                                                                             : Selected{};
}

void SetPrints(DialogContext* context, InkSetupDialogRecord* record)
{
    const Selected s = CurrentSelection(context, *record);
    const bool on = IsDlgBoxChecked(context, kInkListItemPrints);
    // The inks and the colours have separate change marks, and a mark is set only when the setter
    // reports success. InkSetupCommand commits the working lists if either is set.
    if (s.ink >= 0 && record->working->SetInkPrints(s.ink, on))
        record->inksChanged = 1;
    else if (s.color >= 0 && record->working->SetSpotPrints(s.color, on))
        record->colorsChanged = 1;
}

void ApplyAngle(DialogContext* context, InkSetupDialogRecord* record)
{
    const Selected s = CurrentSelection(context, *record);
    std::int32_t value = 0;
    // On a refused number the function returns with the working lists unchanged, and the dialog
    // stays open.
    if (GetDlgValueChecked(context, kInkListItemAngle, &value, kDlgValueInteger, 0,
                           kMaxScreenNumber, kAlertScreenNumber, kReasonScreenNumber) != 0)
        return;
    char text[16] = {};
    // The setters take the angle as text, so the checked number is written out again; an entry
    // such as 045 is stored as 45. The null argument stands in the ruling's place, as only the
    // angle is edited here.
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    if (s.ink >= 0 && record->working->SetInkScreen(s.ink, text, nullptr))
        record->inksChanged = 1;
    else if (s.color >= 0 && record->working->SetColorScreen(s.color, text, nullptr))
        record->colorsChanged = 1;
}

void RebuildInks(DialogContext* context, InkSetupDialogRecord* record)
{
    lc::ErrCode err = RebuildInksFromColors(record->working->Colors(), record->working->Inks());
    // The table describes the ink list, so it has to be built again once the inks have been remade
    // from the colours.
    if (err == lc::kNoErr)
        err = RebuildTable(record);
    if (err != lc::kNoErr)
        ErrorAlert(context->window, kAlertRebuildInks, kReasonRebuildInks);
    record->inksChanged = 1;
    // ShowSelected asks the list for its selection, so it has to come after the refill.
    FillInkList(context, *record);
    ShowSelected(context, *record);
}

std::int16_t InkListProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* record = static_cast<InkSetupDialogRecord*>(data);
    // Both the list and the edits go through the working copies, so without them the dialog ends
    // at once.
    if (!record || !record->working)
        return kDlgEndCancel;
    if (event == 0) {
        FillInkList(context, *record);
        // Selecting the first row before ShowSelected makes the dialog open with that ink's
        // values. With an empty table the lookup fails and the controls are disabled.
        DlgListSetSel(context, kInkListItemList, 0);
        ShowSelected(context, *record);
        return kDlgHandled;
    }
    switch (LOWORD(event)) {
    // Nothing is read on OK, because each edit has already gone into the working copies. Undoing
    // them after a cancel is left to RunInkList.
    case IDOK: return kDlgEndOk;
    case IDCANCEL:
        record->cancelled = 1;
        return kDlgEndCancel;
    case kInkListItemList:
        // Other notifications of the list are taken as handled without refreshing the fields.
        if (context->subEvent == kSubListNotify)
            ShowSelected(context, *record);
        return kDlgHandled;
    case kInkListItemPrints: SetPrints(context, record); return kDlgHandled;
    case kInkListItemApply: ApplyAngle(context, record); return kDlgHandled;
    case kInkListItemRebuild: RebuildInks(context, record); return kDlgHandled;
    default: return kDlgNotHandled;
    }
}

// ---- Dialog 81 -----------------------------------------------------------------------------

void EnableValues(DialogContext* context)
{
    // The range runs from item 6 to item 11, covering the five numbers and the first option. The
    // other three options, 13, 15 and 16, keep their state.
    SetDlgItemRangeState(context, kInkSetupItemFirstValue, kInkSetupItemOptions[0],
                         IsDlgBoxChecked(context, kInkSetupItemEnable) ? kItemEnable
                                                                       : kItemDisable);
}

void ShowSettings(DialogContext* context, const InkSettings& settings)
{
    CheckDlgBox(context, kInkSetupItemEnable, settings.enabled ? 1 : 0);
    for (int i = 0; i <= kInkSetupItemLastValue - kInkSetupItemFirstValue; ++i)
        SetDlgInt(context, kInkSetupItemFirstValue + i, settings.values[i], true);
    for (int i = 0; i < 4; ++i)
        CheckDlgBox(context, kInkSetupItemOptions[i], settings.options[i] ? 1 : 0);
    // Comes after the check box has been set, because the enabled state is derived from the box.
    EnableValues(context);
}

void ReadSettings(DialogContext* context, InkSettings* settings)
{
    settings->enabled = IsDlgBoxChecked(context, kInkSetupItemEnable) ? 1 : 0;
    for (int i = 0; i <= kInkSetupItemLastValue - kInkSetupItemFirstValue; ++i) {
        bool ok = false;
        const std::int32_t v = GetDlgInt(context, kInkSetupItemFirstValue + i, &ok, true);
        // A field that does not hold a number keeps its earlier setting. The other fields are
        // still read, and OK is not refused.
        if (ok)
            settings->values[i] = v;
    }
    for (int i = 0; i < 4; ++i)
        settings->options[i] = IsDlgBoxChecked(context, kInkSetupItemOptions[i]) ? 1 : 0;
}

// Dialog 82 on the same record; when it is cancelled, what it changed is put back.
void RunInkList(InkSetupDialogRecord* record)
{
    // The snapshot is taken from the working copies, not from the publication, so a cancel also
    // keeps what an earlier visit to the ink list had changed. Without a snapshot the list is not
    // opened, since a cancel could not be undone.
    std::unique_ptr<InkSetup> kept = record->working->Clone(record->workStore);
    if (!kept)
        return;
    // The marks are saved along with the lists. If a first visit set inksChanged to 1 and a second
    // is cancelled, the mark goes back to 1 and not to 0, so the first visit's edits are still
    // committed.
    const std::int16_t inks = record->inksChanged;
    const std::int16_t colors = record->colorsChanged;
    // Cleared for each run, as an earlier cancelled visit leaves it at 1.
    record->cancelled = 0;
    if (RunDialog(record, kInkListDialog) != kDlgEndOk || record->cancelled) {
        // Committing the snapshot writes it back over the working lists. The table must be rebuilt
        // after that, or it would still describe the cancelled state.
        lc::IgnoreCode(kept->Commit(), "the working lists as they were");
        lc::IgnoreCode(RebuildTable(record), "the table of the lists as they were");
        record->inksChanged = inks;
        record->colorsChanged = colors;
    }
}

std::int16_t InkSetupProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* record = static_cast<InkSetupDialogRecord*>(data);
    if (!record)
        return kDlgEndCancel;
    if (event == 0) {
        ShowSettings(context, record->settings);
        return kDlgHandled;
    }
    switch (LOWORD(event)) {
    // The settings go into the record here, and InkSetupCommand stores them after the plug-ins
    // have agreed.
    case IDOK: ReadSettings(context, &record->settings); return kDlgEndOk;
    case IDCANCEL: return kDlgEndCancel;
    case kInkSetupItemEnable: EnableValues(context); return kDlgHandled;
    case kInkSetupItemInks:
        // Changes accepted in the ink list stay in the working copies, so cancelling this dialog
        // afterwards still drops them.
        if (record->working)
            RunInkList(record);
        return kDlgHandled;
    default: return kDlgNotHandled;
    }
}

}  // namespace

void InstallInkDialogs()
{
    SetDialogProc(kInkSetupDialog, InkSetupProc);
    SetDialogProc(kInkListDialog, InkListProc);
}

void InkSetupCommand()
{
    WritablePubColorLists lists;
    if (lists.Open() != lc::kNoErr)
        return;
    const ColorOutputHooks& output = OutputHooks();
    InkSetupDialogRecord record;
    output.loadInkSettings(&record.settings);
    // Tested before the working copies and the table are made, so this return has nothing to
    // release.
    if (output.inkSettingsFixed())
        return;
    // This object stands over the opened lists themselves. The dialogs edit its clone, and Commit
    // on the clone carries the result back.
    InkSetup own(lists.colors, lists.inks, lists.names);
    // The defaults store is preferred when there is one; otherwise the copies are placed in the
    // publication's own store.
    record.workStore = CurrentPub().defaultsStore != 0 ? CurrentPub().defaultsStore
                                                       : CurrentPub().store;
    std::unique_ptr<InkSetup> working = own.Clone(record.workStore);
    if (!working) {
        ErrorAlert(0, kAlertRebuildInks, static_cast<std::int16_t>(lc::kErrNoMemory));
        return;
    }
    // The record borrows the pointer, and the unique_ptr here keeps ownership. It therefore has to
    // outlive the dialogs and the commit below.
    record.working = working.get();
    if (lc::ErrCode err = RebuildTable(&record); err != lc::kNoErr) {
        ErrorAlert(0, kAlertRebuildInks, static_cast<std::int16_t>(err));
        return;
    }
    // The order matters: the plug-ins are asked only after OK, and before anything is stored.
    // After a cancel or a veto the working copies are dropped uncommitted.
    if (RunDialog(&record, kInkSetupDialog) == kDlgEndOk &&
        !LCEventVetoed(LCSetupAndDispatchEvent(kBeforeInkSetupEvent, nullptr))) {
        output.storeInkSettings(record.settings);
        lc::ErrCode err = lc::kNoErr;
        // With neither mark set the lists are as they were opened, so there is nothing to commit,
        // and the success path still runs.
        if (record.inksChanged || record.colorsChanged)
            err = working->Commit();
        if (err != lc::kNoErr) {
            ErrorAlert(0, kAlertRebuildInks, static_cast<std::int16_t>(err));
        } else {
            // Reached only when nothing failed, so the palette is redrawn from the committed lists
            // and the closing event announces a completed change. If the services are not
            // available, the redraw is skipped and the event is still sent.
            const PaletteServices* palettes = nullptr;
            if (GetServices(&palettes) == lc::kNoErr)
                palettes->redrawColorsPalette();
            static_cast<void>(LCSetupAndDispatchEvent(kAfterInkSetupEvent, nullptr));
        }
    }
    // The table belongs to this command and not to the working copies, so it is released here
    // after OK, cancel and veto alike.
    lc::IgnoreCode(VMDisposeHandle(record.table), "the dialog's table");
}
