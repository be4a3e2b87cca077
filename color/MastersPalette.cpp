/*
 * Carries a master command from the palette to the master records and brings the list back in step
 * afterwards. MasterPaletteCommand flips the two stored options itself and hands the other
 * commands to RunCommand, which collects a MasterInfo, runs the dialog where there is one and
 * calls the record operation. The entries, the selection and the current spread's ids stand in one
 * shared state, which the pane reads and partly writes directly. RegisterMastersPalette loads the
 * stored options and gives the page icon bar and the palettes table their entry points, so it has
 * to run before either can reach this code.
 */
#include "color/MastersPalette.h"

#include "color/ColoursPalette.h"
#include "color/ListPaletteOptions.h"
#include "color/MasterDialogs.h"

#include "app/framework/Alerts.h"
#include "app/framework/DialogRunner.h"
#include "palettes/PaletteRefresh.h"
#include "store/NeutralServices.h"
#include "store/PageSwitching.h"
#include "store/Predicates.h"
#include "store/services/PaletteServices.h"
#include "store/services/PluginServices.h"
#include "store/services/ToolsServices.h"
#include "view/PageIconBar.h"

#include "platform/win/Input.h"
#include "platform/win/Menu.h"

#include <cstdio>
#include <cstring>

namespace {

MastersPaletteState g_state;
void (*g_listener)() = nullptr;
HSTORE g_listStore = 0;   // the publication whose masters the entries are

constexpr int kQueryDeleteMaster = 66;
constexpr std::int16_t kAlertMasterCommandFailed = 6072;

void Changed()
{
    if (g_listener)
        g_listener();
}

bool InRange(std::int32_t index)
{
    // The size is cast to a signed type so that -1, meaning no entry, compares as smaller; against
    // an unsigned size it would count as a huge number.
    return index >= 0 && index < static_cast<std::int32_t>(g_state.entries.size());
}

void SuspendRecording()
{
    // Without a plugins table, or with the slot empty, nothing happens and the command goes on.
    const PluginServices* plugins = nullptr;
    if (GetServices(&plugins) == lc::kNoErr && plugins->suspendScriptRecording)
        plugins->suspendScriptRecording();
}

// The page shown again with the masters its record names now.
void ShowPageAgain()
{
    lc::IgnoreCode(ReloadCurPage(), "the page stays as it was drawn");
    const ToolsServices* tools = nullptr;
    if (GetServices(&tools) == lc::kNoErr && tools->invalPubView)
        tools->invalPubView();
}

// A master's description for command `command` on entry `index`.
lc::ErrCode CollectInfo(std::int32_t index, MasterInfo* info)
{
    // The cleared leftName matters: GetMasterInfo goes by leftId only while the name is empty.
    std::memset(info, 0, sizeof *info);
    // An index of -1 falls back to the selection. With entry 2 selected it becomes 2; with nothing
    // selected it stays -1 and the current spread's master is taken below.
    std::int32_t at = index;
    if (at < 0)
        at = g_state.selected;
    // The spread's right id is used only when it is a record id; -1 (none) and -5 ("None") both
    // give way to the id in the current page's record.
    if (!InRange(at)) {
        // The current spread's master.
        info->leftId = g_state.rightId >= 0 ? g_state.rightId : CurrentPub().page.masterId;
    } else if (at == 1) {
        // The document master's entry holds no record ids of its own: it goes by its name.
        CopyMasterName(info->leftName, g_state.entries[1].name.c_str());
    } else {
        info->leftId = g_state.entries[static_cast<std::size_t>(at)].rightId;
    }
    // "None" has no record to read, so besides the name and ids its description stays zero. The
    // zero leftIndex is what later makes the delete command pass it over.
    if (info->leftId == kNoneMasterId) {
        CopyMasterName(info->leftName, g_state.entries.empty() ? ""
                                                               : g_state.entries[0].name.c_str());
        info->leftId = info->rightId = kNoneMasterId;
    } else if (lc::ErrCode err = GetMasterInfo(info); err != lc::kNoErr) {
        // Only the current spread's master may stand in for itself: a chosen entry that cannot
        // be read ends the command rather than acting on another master.
        if (InRange(at))
            return err;
        if (lc::ErrCode again = GetCurrentMasterInfo(info); again != lc::kNoErr)
            return again;
    }
    // The range is the current page's whichever master was chosen. Pages 4 and 5 give "4-5"; the
    // longest text two 32-bit numbers can make is 23 characters, well within the field.
    CurrentMasterRange(&info->firstPage, &info->lastPage);
    std::snprintf(info->rangeText, sizeof info->rangeText, "%d-%d",
                  static_cast<int>(info->firstPage), static_cast<int>(info->lastPage));
    info->adjustLayout = g_state.adjustLayout ? 1 : 0;
    return lc::kNoErr;
}

// Margins of the page coordinates turned into distances from the page edges, and back.
void ToDistances(MasterInfo* info)
{
    // GetMasterInfo delivers page coordinates, while CreateMasterFromInfo and ChangeMasterOptions
    // expect distances, so a description goes through here exactly once on its way to them. On a
    // page running from 0 to 1000, a right margin at 940 becomes 60.
    const ShortRect& page = CurrentPub().settings.rightPage;
    info->margins[0] = static_cast<std::int16_t>(info->margins[0] - page.left);
    info->margins[1] = static_cast<std::int16_t>(info->margins[1] - page.top);
    info->margins[2] = static_cast<std::int16_t>(page.right - info->margins[2]);
    info->margins[3] = static_cast<std::int16_t>(page.bottom - info->margins[3]);
}

// Copies master `sourceName` to a new one named info->leftName. `source` keeps its own indexes for
// CopyMasterObjects, while CreateMasterFromInfo fills in those of `copy`, so the objects can only
// be copied after the creation. *info is written on success alone.
lc::ErrCode Duplicate(MasterInfo* info, const char* sourceName)
{
    MasterInfo source{};
    CopyMasterName(source.leftName, sourceName);
    if (lc::ErrCode err = GetMasterInfo(&source); err != lc::kNoErr)
        return err;
    MasterInfo copy = source;
    ToDistances(&copy);
    CopyMasterName(copy.leftName, info->leftName);
    if (lc::ErrCode err = CreateMasterFromInfo(&copy); err != lc::kNoErr)
        return err;
    // The copy shows what the master shows: its objects and their text.
    if (lc::ErrCode err = CopyMasterObjects(source, copy); err != lc::kNoErr) {
        // DeleteMasterByInfo goes by leftName, which in `copy` is already the new name, so the
        // half-made copy is removed and the source stays.
        lc::IgnoreCode(DeleteMasterByInfo(copy), "the copy's failure is the answer");
        return err;
    }
    *info = copy;
    return lc::kNoErr;
}

// A master change with the layout adjusted to it (the tools' adjustLayoutToMaster; the change
// alone while no tools table is registered).
lc::ErrCode AdjustLayoutAround(std::int16_t kind, std::int32_t a, std::int32_t b, void* context,
                               lc::ErrCode (*change)(void*))
{
    // `kind` 0 comes with the master's two record ids in a and b, `kind` 1 with the first and last
    // page. `context` points at the caller's locals, which is why `change` takes its data through
    // it instead of capturing.
    const ToolsServices* tools = nullptr;
    if (GetServices(&tools) != lc::kNoErr || !tools->adjustLayoutToMaster)
        return change(context);
    return tools->adjustLayoutToMaster(kind, a, b, change, context);
}

// Answers kNoErr for a cancelled dialog as well as for a finished command. `info` keeps the master
// as stored, `shown` is the dialog's version with the margins as distances.
lc::ErrCode RunCommand(std::int16_t command, std::int32_t index, bool silent)
{
    MasterInfo info{};
    if (lc::ErrCode err = CollectInfo(index, &info); err != lc::kNoErr)
        return err;
    // Indexed by the command number; 0 means no dialog, as for delete and the separators 3 and 5.
    // MasterPaletteCommand lets only numbers up to 7 through, which keeps the index within these
    // eight elements.
    const std::int16_t dialogs[] = {kNewMasterDialog, 0, kDuplicateMasterDialog, 0,
                                    kMasterOptionsDialog, 0, kApplyMasterDialog,
                                    kNameMasterDialog};
    MasterInfo shown = info;
    ToDistances(&shown);
    // A new master starts without a name but keeps the collected master's margins, columns and
    // gutters as the dialog's first values.
    if (command == kMastersMenuNew)
        std::memset(shown.leftName, 0, sizeof shown.leftName);
    const std::int16_t dialog = dialogs[command];
    const bool silentDuplicate = command == kMastersMenuDuplicate && silent;
    if (dialog != 0 && !silentDuplicate) {
        const MasterInfo before = shown;
        if (RunDialog(&shown, dialog) != kDlgEndOk)
            return lc::kNoErr;
        // MasterInfo is packed and has no padding, so comparing bytes compares exactly the fields.
        // Options confirmed unchanged end here, before anything is written.
        if (command == kMastersMenuOptions && std::memcmp(&before, &shown, sizeof shown) == 0)
            return lc::kNoErr;
        // A dialog answered without its OK check (a driver's answer) names no usable master.
        if (command != kMastersMenuApply) {
            // A new or duplicated master may share its name with no other, so -1 leaves none out.
            // Options and rename leave out the master itself, which may therefore keep its name.
            const std::int32_t except = command == kMastersMenuNew || command == kMastersMenuDuplicate
                                            ? -1
                                            : info.leftId;
            char name[kMasterNameField];
            // CheckMasterName writes the cleaned name back into its argument, so it works on a
            // copy here.
            std::memcpy(name, shown.leftName, sizeof name);
            const lc::ErrCode err = CheckMasterName(name, except, false, nullptr);
            if (err != lc::kNoErr && !(err == kErrMasterNameInUse && shown.replaceExisting))
                return err;
        }
    }
    // The user agreed to replace the master of that name.
    if ((command == kMastersMenuNew || command == kMastersMenuDuplicate) &&
        shown.replaceExisting)
        if (lc::ErrCode err = DeleteMasterByInfo(shown); err != lc::kNoErr)
            return err;
    switch (command) {
    case kMastersMenuNew: return CreateMasterFromInfo(&shown);
    case kMastersMenuDelete: {
        // Indexes 0 and 1 are the document master's records, and "None" arrives with 0, so neither
        // is deleted; the first master that can be has index 2.
        if (info.leftIndex < 2)
            return lc::kNoErr;
        // An answer other than 6 leaves the master alone and counts as success.
        if (!silent && QueryAlert(0, kQueryDeleteMaster, {AlertArg(info.leftName)}) != 6)
            return lc::kNoErr;
        const lc::ErrCode err = DeleteMasterByInfo(info);
        // Runs after a failed delete too; the code is already held in `err`, so redrawing cannot
        // change the answer.
        ShowPageAgain();
        return err;
    }
    case kMastersMenuDuplicate: {
        // One byte longer than the field, because a name may fill all 32 bytes without a NUL.
        char source[kMasterNameField + 1] = {};
        if (silentDuplicate) {
            std::memcpy(source, info.leftName, kMasterNameField);
            // The new name goes straight into shown.leftName, where Duplicate looks for it. With
            // the dialog, leftName holds the new name and rightName the source's.
            if (!MakeUniqueMasterName(source, shown.leftName))
                return lc::Fail(kErrMasterNameInUse);
        } else {
            std::memcpy(source, shown.rightName, kMasterNameField);
        }
        return Duplicate(&shown, source);
    }
    case kMastersMenuOptions:
    case kMastersMenuRename:
        SuspendRecording();
        if (command == kMastersMenuRename) {
            // Only the name changes: the layout as it is stored.
            MasterInfo stored = info;
            // ChangeMasterOptions writes margins as well as the name, so the stored ones are
            // turned into distances first; passing `info` as it is would move the margins.
            ToDistances(&stored);
            CopyMasterName(stored.leftName, shown.leftName);
            CopyMasterName(stored.rightName, shown.rightName);
            return ChangeMasterOptions(stored);
        }
        // `shown` serves as the context and lives until the call returns; the lambda captures
        // nothing, so that it converts to a plain function pointer.
        if (shown.adjustLayout != 0)
            return AdjustLayoutAround(0, info.leftId, info.rightId, &shown, [](void* c) {
                return ChangeMasterOptions(*static_cast<const MasterInfo*>(c));
            });
        return ChangeMasterOptions(shown);
    case kMastersMenuApply: {
        MasterInfo apply{};
        std::int32_t left = -1, right = -1;
        if (lc::ErrCode err = FindMasterByName(shown.leftName, &left, nullptr, nullptr, nullptr);
            err != lc::kNoErr)
            return err;
        if (lc::ErrCode err =
                FindMasterByName(shown.rightName, nullptr, &right, nullptr, nullptr);
            err != lc::kNoErr)
            return err;
        // The test is for -1 alone: "None" has the negative id -5 and is a valid choice.
        if (left == -1 || right == -1)
            return lc::Fail(kErrMasterNotFound);
        // A pair's left master on left pages and its right master on right pages; a one-page
        // master on both.
        apply.leftId = left == kNoneMasterId ? kNoneMasterId : left;
        apply.rightId = right;
        // For a one-page master with ids 7 and 8, left pages get 8 as well. If the list cannot be
        // opened it holds just the two fixed entries, and the id stays as found.
        if (left != kNoneMasterId) {
            std::vector<MasterListEntry> list;
            lc::IgnoreCode(BuildMasterList(0, -1, &list), "the ids as found");
            for (const MasterListEntry& e : list)
                if (e.leftId == left && e.onePage)
                    apply.leftId = e.rightId;
        }
        // The prompt option reads false during the change and is put back below. A return added
        // between the two places would leave it off.
        const bool prompt = g_state.prompt;
        g_state.prompt = false;
        SuspendRecording();
        // Bundles the range and the ids, since `change` receives a single pointer.
        struct Applied {
            std::int32_t first, last;
            const MasterInfo* apply;
        } applied{shown.firstPage, shown.lastPage, &apply};
        const auto change = [](void* c) {
            const auto* a = static_cast<const Applied*>(c);
            return ApplyMastersToPages(a->first, a->last, *a->apply);
        };
        const lc::ErrCode err = shown.adjustLayout != 0
                                    ? AdjustLayoutAround(1, shown.firstPage, shown.lastPage, &applied, change)
                                    : change(&applied);
        g_state.prompt = prompt;
        ShowPageAgain();
        return err;
    }
    default: return lc::kNoErr;
    }
}

// The page icon of master-list entry `i`: the document master's entry stands for the first
// two records of the list, a pair for its left page.
std::int16_t EntryIcon(const std::vector<MasterListEntry>& list, std::size_t i)
{
    // 0 stands for no icon: "None" has no page to show, and a position past the end is treated the
    // same way.
    if (i == 0 || i >= list.size())
        return 0;
    if (i == 1)
        return kFirstMasterPageNumber;
    return MasterIconOf(list[i].onePage ? list[i].rightId : list[i].leftId);
}

}  // namespace

MastersPaletteState& MastersPalette() { return g_state; }

void SetMastersPaletteListener(void (*listener)()) { g_listener = listener; }

lc::ErrCode ReloadMasterPalette(HSTORE store, std::int16_t listId)
{
    // Cleared first, because the selection is a position and a rebuilt list may hold another
    // master there.
    g_state.selected = -1;
    const lc::ErrCode err = BuildMasterList(store, listId, &g_state.entries);
    // Set before the sync, which would otherwise take the store for a newly switched one and build
    // the list again.
    g_listStore = store ? store : CurrentPub().store;
    SyncMasterPaletteToPage();
    Changed();
    return err;
}

void SyncMasterPaletteToPage()
{
    const DocumentState& g = CurrentPub();
    // Without a publication the marks go and mode 0 is set, but the entries are left as they are.
    if (!g.store) {
        g_state.displayMode = 0;
        g_state.leftId = g_state.rightId = -1;
        Changed();
        return;
    }
    // The current publication was switched since the list was built, so the entries and the
    // selected position belong to the former one.
    if (g.store != g_listStore) {
        g_state.selected = -1;
        lc::IgnoreCode(BuildMasterList(0, -1, &g_state.entries), "the fixed entries");
        g_listStore = g.store;
    }
    g_state.displayMode = IsOnMasterPage(g.settings) ? 2 : 1;
    std::int32_t left = -1, right = -1;
    if (IsOnMasterPage(g.settings)) {
        // Both sides get the id of the page being edited, and a row's icon is marked where its own
        // id matches. For a pair 7 and 8, editing 8 marks the right icon only.
        left = right = g.master.page.id;
    } else {
        GetSpreadMasterIds(g.page.id, false, &left, &right);
    }
    g_state.leftId = left;
    g_state.rightId = right;
    Changed();
}

lc::ErrCode MasterPaletteCommand(std::int16_t command, std::int32_t index, bool silent)
{
    // The toggles need no publication and leave the list alone. The stored options are loaded
    // first so that saving keeps those not set here.
    if (command == kMastersMenuPrompt || command == kMastersMenuAdjust) {
        bool& flag = command == kMastersMenuPrompt ? g_state.prompt : g_state.adjustLayout;
        flag = !flag;
        ListPaletteOptions options = LoadListPaletteOptions();
        options.masterPrompt = g_state.prompt;
        options.masterAdjustLayout = g_state.adjustLayout;
        SaveListPaletteOptions(options);
        return lc::kNoErr;
    }
    // Numbers outside 0 to 7 and the separators 3 and 5 end here, as RunCommand's dialog table
    // relies on.
    if (command < 0 || command > kMastersMenuRename || command == 3 || command == 5 ||
        !CurrentPub().store)
        return lc::kNoErr;
    const lc::ErrCode err = RunCommand(command, index, silent);
    // The reload clears the selection, so it is kept by position and put back if that still
    // exists. Deleting the last of four entries, at position 3, leaves three and so no selection.
    const std::int32_t selected = g_state.selected;
    lc::IgnoreCode(ReloadMasterPalette(0, -1), "the list as far as it could be read");
    g_state.selected = InRange(selected) ? selected : -1;
    RefreshPalettes();
    return err;
}

lc::ErrCode ShowMasterFailure(lc::ErrCode err)
{
    if (err != lc::kNoErr)
        ErrorAlert(0, kAlertMasterCommandFailed, static_cast<std::int16_t>(err));
    return err;
}

lc::ErrCode DropMasterRow(std::int32_t row, int button, bool silent)
{
    if (!InRange(row))
        return lc::kNoErr;
    // Selected before the command runs, so that MasterPaletteCommand finds this row to restore
    // after its reload.
    g_state.selected = row;
    return ShowMasterFailure(MasterPaletteCommand(
        button == 0 ? kMastersMenuDelete : kMastersMenuDuplicate, row, silent));
}

lc::ErrCode ApplyMasterToCurrentSide(std::int32_t index, int side)
{
    if (!InRange(index) || !CurrentPub().store || IsOnMasterPage(CurrentPub().settings))
        return lc::kNoErr;
    // `e` refers into the entries, which the sync at the end may rebuild; the ids are copied out
    // before that.
    const MasterListEntry& e = g_state.entries[static_cast<std::size_t>(index)];
    MasterInfo apply{};
    const std::int32_t id = e.onePage ? e.rightId : (side == 0 ? e.leftId : e.rightId);
    // -1 leaves the other side's master as it is. Side 1 of a pair 7 and 8 gives leftId -1 and
    // rightId 8.
    apply.leftId = side == 0 ? id : -1;
    apply.rightId = side == 1 ? id : -1;
    std::int32_t first = 0, last = 0;
    CurrentMasterRange(&first, &last);
    const lc::ErrCode err = ApplyMastersToPages(first, last, apply);
    ShowPageAgain();
    SyncMasterPaletteToPage();
    return err;
}

// `masterId` may be either record of a master. Both outputs may be null, and both stay untouched
// for "None" or a failed lookup, so a caller sets its defaults beforehand.
void GetMasterSpreadIds(std::int32_t masterId, std::int32_t* left, std::int32_t* right)
{
    MasterInfo info{};
    info.leftId = masterId;
    if (masterId == kNoneMasterId || GetMasterInfo(&info) != lc::kNoErr)
        return;
    if (left)
        *left = info.onePage ? info.rightId : info.leftId;
    if (right)
        *right = info.rightId;
}

std::int16_t MasterIconOf(std::int32_t masterRecordId)
{
    if (masterRecordId == kNoneMasterId || masterRecordId < 0)
        return 0;
    MasterInfo info{};
    info.leftId = masterRecordId;
    if (GetMasterInfo(&info) != lc::kNoErr)
        return 0;
    // GetMasterInfo answers with both ids of the master, whichever was asked for. Asking for 8 of
    // a pair 7 and 8 at indexes 4 and 5 brings leftId back as 7, so index 5 is taken and the icon
    // is kFirstMasterPageNumber + 5.
    const std::int32_t index = info.leftId == masterRecordId ? info.leftIndex : info.rightIndex;
    // The upper bound keeps the sum within 16 bits.
    if (index < 0 || index > 0x7FFF - kFirstMasterPageNumber)
        return 0;
    return static_cast<std::int16_t>(kFirstMasterPageNumber + index);
}

std::int16_t MasterIconOfCommand(std::uint16_t commandId)
{
    // A list of its own, so the answer does not depend on the palette having loaded its entries.
    std::vector<MasterListEntry> list;
    if (BuildMasterList(0, -1, &list) != lc::kNoErr)
        return 0;
    for (std::size_t i = 1; i < list.size(); ++i)
        if (static_cast<std::uint16_t>(list[i].rightId) == commandId)
            return EntryIcon(list, i);
    return 0;
}

void ShowMasterPopupMenu(HWND bar, POINT screen)
{
    std::int32_t checked = -1;
    HMENU menu = BuildMasterPopupMenu(&checked);
    if (!menu)
        return;
    // TrackPopupMenu returns once the menu has closed, so it can be destroyed right after. With
    // flags 0 the choice reaches `bar` as a WM_COMMAND, and the return value carries nothing
    // needed here.
    static_cast<void>(TrackPopupMenu(menu, 0, screen.x, screen.y, 0, bar, nullptr));
    static_cast<void>(DestroyMenu(menu));
}

lc::ErrCode TurnToMasterEntry(std::int32_t index)
{
    const DocumentState& g = CurrentPub();
    // Stays 0 for whatever rules the turn out, so all refusals end in the one beep below.
    std::int16_t icon = 0;
    if (InRange(index) && index > 0 && g.store && IsOnMasterPage(g.settings)) {
        icon = EntryIcon(g_state.entries, static_cast<std::size_t>(index));
    }
    if (icon == 0) {
        static_cast<void>(MessageBeep(0));
        return lc::kNoErr;
    }
    // Pending undo is committed before the page turns, while the page it belongs to is still the
    // current one.
    const ToolsServices* tools = nullptr;
    if (GetServices(&tools) == lc::kNoErr && tools->commitUndo)
        tools->commitUndo();
    PageCommand command;
    command.sourceKind = kSourcePageIcon;
    command.item = icon;
    std::int16_t toolState = 0;
    static_cast<void>(GoToPageCmd(command, &toolState, 1));
    SyncMasterPaletteToPage();
    return lc::kNoErr;
}

lc::ErrCode RegisterMastersPalette()
{
    const ListPaletteOptions options = LoadListPaletteOptions();
    g_state.prompt = options.masterPrompt;
    g_state.adjustLayout = options.masterAdjustLayout;
    PageIconBarHooks bar;
    bar.spreadMasters = &GetMasterSpreadIds;
    bar.masterIconOf = &MasterIconOf;
    bar.masterIconOfCommand = &MasterIconOfCommand;
    bar.masterMenu = &ShowMasterPopupMenu;
    SetPageIconBarHooks(bar);
    const PaletteServices* current = nullptr;
    // The table already registered is copied and one entry replaced, so the entries others filled
    // in survive; the neutral table serves when there is none.
    PaletteServices table = GetServices(&current) == lc::kNoErr ? *current : NeutralPalettes();
    table.syncMasterPaletteToPage = &SyncMasterPaletteToPage;
    if (lc::ErrCode err = RegisterServices(table); err != lc::kNoErr)
        return err;
    // Reached only after the table was accepted; when that fails, the icon bar's hooks are already
    // set but the dialogs are not registered.
    return RegisterMasterDialogs();
}
