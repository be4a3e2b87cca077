/*
 * Makes the last clipboard copy undoable by switching between two slots, without moving any data.
 * RecordCopyUndo puts two hooks into the shared undo state: one turns to the other slot and flips
 * the item text, so that running it again is the redo, and the other empties the slot that is not
 * current. The record must be made after the copy has made its slot current.
 */
#include "edit/clipboard/ClipboardUndo.h"

#include "edit/clipboard/EditOps.h"
#include "edit/clipboard/SystemClipboard.h"
#include "tools/Undo.h"

namespace {

void SetRecord(UndoHook undo, CommitHook commit, std::uint16_t text)
{
    UndoState& u = CurrentUndo();
    u.undoA = undo;
    u.commitA = commit;
    // The second pair of hooks is emptied so that none of an earlier operation runs with this
    // record.
    u.undoB = nullptr;
    u.commitB = nullptr;
    u.undoString = text;
    RefreshUndoItem();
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
    // Another operation's record stays untouched.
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
    // Slots 0 and 1 are each other's partner: 1 - 0 is 1 and 1 - 1 is 0. After an undo the partner
    // is the copy that was undone.
    const std::int16_t other = current == kDragSlot ? kDragSlot : static_cast<std::int16_t>(1 - current);
    if (PUBCONTEXT* slot = ClipboardSlotAt(other))
        lc::IgnoreCode(ClearClipboardSlot(slot), "an emptying that fails is tried again by the next copy");
}
