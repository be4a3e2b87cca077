#include "edit/clipboard/ClipboardUndo.h"

#include "edit/Select.h"
#include "edit/clipboard/EditOps.h"
#include "edit/clipboard/SystemClipboard.h"
#include "store/Groups.h"
#include "store/PageRecords.h"
#include "store/StoreLists.h"
#include "tools/Undo.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

// The copies of each publication's last paste, by the publication's store (the undo record
// itself lives in the publication's state).
std::map<HSTORE, std::vector<std::int32_t>>& PastedKeys()
{
    static std::map<HSTORE, std::vector<std::int32_t>> keys;
    return keys;
}

// What the delete of an undone paste left to bring its copies back.
UndoHook& PasteRestorer()
{
    static UndoHook restore = nullptr;
    return restore;
}

void SetRecord(UndoHook undo, CommitHook commit, std::uint16_t text)
{
    UndoState& u = CurrentUndo();
    u.undoA = undo;
    u.commitA = commit;
    u.undoB = nullptr;
    u.commitB = nullptr;
    u.undoString = text;
    RefreshUndoItem();
}

// Only the copies of the paste are selected on the page; how many there are.
std::int32_t SelectOnly(HSTORELIST page, const std::vector<std::int32_t>& keys,
                        std::int16_t* toolState)
{
    lc::IgnoreCode(DeselectSegments(toolState, 0, -1), "nothing selected stays as it was");
    std::int32_t selected = 0;
    for (const std::int32_t key : keys) {
        const std::int32_t at = FSIndexOfId(page, key);
        if (at < 0)
            continue;
        auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(page, at, 1));
        if (!seg)
            continue;
        const bool live = (seg->flags & kSegDeleted) == 0 && GetSegKind(*seg) != kSegKindNone;
        const bool group = live && GetSegKind(*seg) == kSegKindGroup;
        if (live && !group) {
            SelectSegment(seg, page);
            lc::IgnoreCode(FSMarkModified(FSGetListCurrentBlock(page)),
                           "an unmarked block is written with the next change");
        }
        lc::IgnoreCode(FSReleaseElement(page), "released after its change");
        if (group) {
            // A group is selected whole, its members with it.
            PUBCONTEXT ctx{};
            GetPubContext(&ctx);
            SEGITER it;
            InitSegIter(&it, ctx.store);
            if (SelectGroup(&ctx, &it, key) != lc::kNoErr)
                continue;
        }
        if (live)
            ++selected;
    }
    return selected;
}

}  // namespace

void RecordCopyUndo()
{
    if (ClipboardSlotIndex() == kDragSlot)
        return;
    SetRecord(&UndoClipboardCopy, &FinishClipboardCopy, kUndoStringClipboard);
}

void DropCopyUndo()
{
    if (CurrentUndo().undoA != &UndoClipboardCopy)
        return;
    lc::IgnoreCode(ClearUndo(), "a clear answers kNoErr");
    RefreshUndoItem();
}

void UndoClipboardCopy(std::int16_t*)
{
    // The slot before the copy (or after its undo) is current again.
    static_cast<void>(GetClipboardSlot());
    lc::IgnoreCode(AnnounceClipboardSlot(), "the internal clipboard has switched either way");
    UndoState& u = CurrentUndo();
    u.undoString =
        u.undoString == kUndoStringClipboard ? kRedoStringClipboard : kUndoStringClipboard;
    RefreshUndoItem();
}

void FinishClipboardCopy(void*)
{
    const std::int16_t current = ClipboardSlotIndex();
    const std::int16_t other = current == kDragSlot ? kDragSlot : static_cast<std::int16_t>(1 - current);
    if (PUBCONTEXT* slot = ClipboardSlotAt(other))
        lc::IgnoreCode(ClearClipboardSlot(slot), "an emptying that fails is tried again by the next copy");
}

void RecordPasteUndo(HSTORE store, std::vector<std::int32_t> keys)
{
    PastedKeys()[store] = std::move(keys);
    SetRecord(&UndoPaste, nullptr, kUndoStringClipboard);
}

void UndoPaste(std::int16_t* toolState)
{
    const auto found = PastedKeys().find(CurrentPub().store);
    if (found == PastedKeys().end() || !toolState || CurrentPub().pageObjects == 0)
        return;
    if (SelectOnly(CurrentPub().pageObjects, found->second, toolState) == 0)
        return;
    *toolState = 7;
    // The copies go as Clear deletes them, with the delete's own way back.
    if (DeleteSelectedSegments(toolState) != lc::kNoErr || CurrentUndo().undoA == &UndoPaste)
        return;
    PasteRestorer() = CurrentUndo().undoA;
    UndoState& u = CurrentUndo();
    u.undoA = &RedoPaste;
    u.undoString = kRedoStringClipboard;
    RefreshUndoItem();
}

void RedoPaste(std::int16_t* toolState)
{
    const UndoHook restore = std::exchange(PasteRestorer(), nullptr);
    if (!restore)
        return;
    restore(toolState);
    SetRecord(&UndoPaste, nullptr, kUndoStringClipboard);
}
