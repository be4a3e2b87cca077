/*
 * Decides which edit operation may run in which state, and manages the clipboard slots that copies
 * are written to and pasted from. An operation is first checked against a state table and, once
 * done, reported back, and only that report moves the state on. All of this lives in one static
 * object, so every caller shares the same current slot, state and format masks. Clearing a slot
 * deletes the lists its records name before the records themselves, since the ids would otherwise
 * be lost. The publication-wide lists, such as fonts and colours, are replaced whole from one
 * context to another.
 */
#include "edit/clipboard/EditOps.h"

#include "edit/clipboard/TransferBlock.h"
#include "store/Scopes.h"
#include "store/StoreLists.h"
#include "store/services/ShellServices.h"
#include "text/Story.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// Next state by state and op (op - 8701); kSilent refuses quietly, kAlert with the alert.
constexpr std::int16_t kSilent = 16;
constexpr std::int16_t kAlert = 17;
// Entries 0 to 3 are states to move to; 16 and 17 lie outside that range, so a refusal cannot be
// mistaken for a state. For example, state 1 with op 8704 (column 3) gives 2, while the same op in
// state 0 gives kSilent.
constexpr std::int16_t kOpTable[4][7] = {
    {1, kSilent, kSilent, kSilent, kSilent, kSilent, kSilent},
    {kAlert, 0, 1, 2, kSilent, kSilent, kSilent},
    {kAlert, 0, 2, 2, 1, 2, 3},
    {kAlert, 0, kAlert, kAlert, kSilent, kSilent, kSilent},
};

// The slots are held by value, so a pointer handed out keeps its address when another slot becomes
// current; after ResetEditOps it points to a blank context.
struct EditOpsState {
    std::int16_t state = kEditStateOff;
    std::int16_t slot = 0;
    // Both masks describe the current slot only. They are zeroed when another slot is taken and
    // put back by RestoreClipboardSlot.
    std::uint16_t offered = 0;
    std::uint16_t rendered = 0;
    std::uint32_t answered = 0;
    std::array<PUBCONTEXT, kClipboardSlotCount> slots{};
};

EditOpsState& Ops()
{
    static EditOpsState ops;
    return ops;
}

// Both indexes are checked before the table is read, because SetEditOpState stores any value it is
// given. Anything out of range counts as a quiet refusal.
std::int16_t TableEntry(std::int16_t op)
{
    const std::int16_t state = Ops().state;
    if (op < kEditOpStartup || op > kEditOpRenderAll || state < 0 || state > 3)
        return kSilent;
    return kOpTable[state][op - kEditOpStartup];
}

// Without shell services the alert is dropped, and the caller still returns or keeps its own
// result.
void Alert(std::int16_t op, lc::ErrCode reason)
{
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) == lc::kNoErr)
        shell->errorAlertWithReason(op, static_cast<std::int16_t>(reason));
}

// Deletes every record of list `id` of the slot's store (the open handle when the slot has
// one). Ids -1 and 0 name no list.
lc::ErrCode EmptyList(const PUBCONTEXT& slot, std::int16_t id, HSTORELIST open)
{
    if (open == 0 && (id == -1 || id == 0))
        return lc::kNoErr;
    // Closes only a list opened here; a handle passed in stays open for its owner.
    ListCloser own;
    HSTORELIST list = open;
    if (list == 0) {
        if (lc::ErrCode err = FSOpenList(slot.store, id, 1, &list); err != lc::kNoErr)
            return err;
        own.Own(list);
    }
    lc::IgnoreCode(FSReleaseElement(list), "nothing may be locked");
    const std::uint32_t count = FSGetListElementCount(list);
    if (count == 0)
        return lc::kNoErr;
    return FSChangeElements(list, 1, 0, count, 0, 0);
}

// Deletes the lists each object of list `id` owns in the slot's store: its text-wrap
// boundary, a polygon's points, a graphic's lists. The slot's transforms go as one list.
// (The publication-side release, FreeSegmentContents, would also drop the plug-in data the
// current publication keeps under the same keys.)
lc::ErrCode FreeListContents(PUBCONTEXT* slot, std::int16_t id)
{
    // The object records stay in the list and still name the deleted lists, so the caller has to
    // empty the list straight afterwards.
    if (id == -1 || id == 0)
        return lc::kNoErr;
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(slot->store, id, 0, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    const std::int32_t count = static_cast<std::int32_t>(FSGetListElementCount(list));
    for (std::int32_t i = 0; i < count; ++i) {
        SEGMENT seg{};
        if (lc::ErrCode err = FSReadBytes(list, i, 1, &seg); err != lc::kNoErr)
            return err;
        std::vector<std::int16_t> owned = {seg.wrapListId};
        const std::uint8_t kind = GetSegKind(seg);
        if (kind == kSegKindPolygon)
            owned.push_back(seg.polygon.pointListId);
        // These kinds keep their data list id in the graphic part of the record; reading it for
        // another kind would take unrelated bytes for a list id.
        if (kind == 2 || (kind >= 6 && kind <= 11) || kind == 15)
            owned.push_back(seg.graphic.dataListId);
        if (kind == 11) {
            std::int16_t second = -1;
            // The offset 60 counts from the start of the record, while kindBytes begins at
            // kSegKindPartOffset, hence the subtraction.
            std::memcpy(&second, seg.kindBytes + 60 - kSegKindPartOffset, sizeof second);
            owned.push_back(second);
        }
        for (std::int16_t listId : owned)
            if (listId != -1 && listId != 0)
                if (lc::ErrCode err = DeleteStoreList(slot->store, &listId); err != lc::kNoErr)
                    return err;
    }
    return lc::kNoErr;
}

// Deletes the lists the link records of the slot name (a link's stored copy of its file).
lc::ErrCode FreeLinkContents(PUBCONTEXT* slot)
{
    if (slot->linkListId == -1 || slot->linkListId == 0)
        return lc::kNoErr;
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(slot->store, slot->linkListId, 0, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    const std::uint32_t size = FSGetListElementSize(list);
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    std::vector<std::uint8_t> rec(size);
    for (std::int32_t i = 0; i < count; ++i) {
        if (lc::ErrCode err = FSReadBytes(list, i, 1, rec.data()); err != lc::kNoErr)
            return err;
        // The field offsets used below hold only for records of this size, so a list with any
        // other record size is left alone.
        if (rec.size() != kTransferLinkRecordSize)
            return lc::kNoErr;
        for (const std::size_t field : TransferListFields(kTransferLinkType, rec.data())) {
            std::int16_t listId = -1;
            std::memcpy(&listId, rec.data() + field, sizeof listId);
            if (lc::ErrCode err = DeleteStoreList(slot->store, &listId); err != lc::kNoErr)
                return err;
        }
    }
    return lc::kNoErr;
}

// Takes the first story again and again until the list is empty, which relies on DeleteStory
// removing the story's record. The inner block closes the story list before DeleteStory works on
// it.
lc::ErrCode DeleteSlotStories(PUBCONTEXT* slot)
{
    if (slot->storyListId == -1 || slot->storyListId == 0)
        return lc::kNoErr;
    for (;;) {
        std::int32_t storyId = -1;
        {
            HSTORELIST stories = 0;
            if (lc::ErrCode err = FSOpenList(slot->store, slot->storyListId, 0, &stories);
                err != lc::kNoErr)
                return err;
            ListCloser closer(stories);
            if (FSGetListElementCount(stories) == 0)
                return lc::kNoErr;
            storyId = FSIdAtIndex(stories, 0);
        }
        if (lc::ErrCode err = DeleteStory(slot, storyId); err != lc::kNoErr)
            return err;
    }
}

// A pointer to member lets one table serve both the source and the destination context, and the
// clearing of a slot. The layers mark singles out the list that CopyPubListsTo can leave out.
struct PubListSlot {
    std::int16_t PUBCONTEXT::*id;
    bool layers;
};
constexpr PubListSlot kPubLists[] = {
    {&PUBCONTEXT::fontListId, false},   {&PUBCONTEXT::colorListId, false},
    {&PUBCONTEXT::inkListId, false},    {&PUBCONTEXT::styleListId, false},
    {&PUBCONTEXT::ruleSetListId, false}, {&PUBCONTEXT::layerListId, true},
};

constexpr std::size_t kColorReplaceByteAt = 34;
constexpr std::uint8_t kColorReplacesMark = 0x40;
constexpr std::uint8_t kColorType = 21;

// Every record of `dest` replaced by a copy of `source`'s records.
lc::ErrCode ReplaceListRecords(const PUBCONTEXT& source, std::int16_t sourceId,
                               const PUBCONTEXT& dest, std::int16_t destId)
{
    // When either side has no such list there is nothing to replace, and the destination keeps
    // what it has.
    if (sourceId == -1 || sourceId == 0 || destId == -1 || destId == 0)
        return lc::kNoErr;
    // The replacing mark is cleared in the source as well, so the source opens writable.
    HSTORELIST fromList = 0;
    if (lc::ErrCode err = FSOpenList(source.store, sourceId, 1, &fromList); err != lc::kNoErr)
        return err;
    ListCloser fromCloser(fromList);
    HSTORELIST toList = 0;
    if (lc::ErrCode err = FSOpenList(dest.store, destId, 1, &toList); err != lc::kNoErr)
        return err;
    ListCloser toCloser(toList);
    // Compared before the destination is emptied, so a mismatch leaves its records untouched.
    if (FSGetListType(fromList) != FSGetListType(toList))
        return lc::Fail(kErrStoreWrongType);
    if (lc::ErrCode err = EmptyList(dest, destId, toList); err != lc::kNoErr)
        return err;
    const std::uint32_t count = FSGetListElementCount(fromList);
    const std::uint16_t size = FSGetListElementSize(fromList);
    const bool colours = FSGetListType(fromList) == kColorType;
    std::vector<std::uint8_t> record(size);
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto index = static_cast<std::int32_t>(i);
        if (lc::ErrCode err = FSReadBytes(fromList, index, 1, record.data()); err != lc::kNoErr)
            return err;
        // The size test keeps shorter records from being read past their end. Only bit 0x40 is
        // cleared: a byte of 0x41 becomes 0x01, both in the copy and in the source record.
        if (colours && size > kColorReplaceByteAt &&
            (record[kColorReplaceByteAt] & kColorReplacesMark) != 0) {
            record[kColorReplaceByteAt] &= static_cast<std::uint8_t>(~kColorReplacesMark);
            std::uint8_t* held = FSLockElement(fromList, index, 0);
            if (!held)
                return lc::Fail(lc::kErrLockFailed);
            held[kColorReplaceByteAt] = record[kColorReplaceByteAt];
            FSSetListChanged(fromList);
            lc::IgnoreCode(FSMarkModified(FSGetListCurrentBlock(fromList)), "marked changed");
            lc::IgnoreCode(FSReleaseElement(fromList), "it was locked just now");
        }
        if (lc::ErrCode err = FSInsertBytes(toList, -2, 1, 0, record.data()); err != lc::kNoErr)
            return err;
    }
    FSSetListChanged(toList);
    return lc::kNoErr;
}

}  // namespace

// Only asks; the state does not change until FinishEditOp. Both kinds of refusal return the same
// code and count as answered, and differ only in the alert.
lc::ErrCode CheckEditOp(std::int16_t op)
{
    const std::int16_t next = TableEntry(op);
    if (next == kAlert) {
        ++Ops().answered;
        Alert(op, kErrEditOpRefused);
        return kErrEditOpRefused;
    }
    if (next == kSilent) {
        ++Ops().answered;
        return kErrEditOpRefused;
    }
    return lc::kNoErr;
}

// A failed operation raises the alert and leaves the state as it was. On success the table is read
// again with the state of this moment: op 8704 finished in state 1 moves to state 2, and a
// refusing entry changes nothing.
void FinishEditOp(std::int16_t op, lc::ErrCode err)
{
    ++Ops().answered;
    if (err != lc::kNoErr) {
        Alert(op, err);
        return;
    }
    const std::int16_t next = TableEntry(op);
    if (next != kSilent && next != kAlert)
        Ops().state = next;
}

// Counts refusals and finished operations alike; one that passed the check but has not been
// finished is not yet in it.
std::uint32_t EditOpsAnswered()
{
    return Ops().answered;
}

std::int16_t GetEditOpState()
{
    return Ops().state;
}

void SetEditOpState(std::int16_t state)
{
    Ops().state = state;
}

// Each call moves on to the other of slots 0 and 1, so use CurrentClipboardSlot to look without
// switching. Any other current index stays. The slot returned is not cleared and may still hold an
// earlier copy.
PUBCONTEXT* GetClipboardSlot()
{
    EditOpsState& ops = Ops();
    if (ops.slot == 0)
        ops.slot = 1;
    else if (ops.slot == 1)
        ops.slot = 0;
    ops.offered = 0;
    ops.rendered = 0;
    return &ops.slots[static_cast<std::size_t>(ops.slot)];
}

PUBCONTEXT* CurrentClipboardSlot()
{
    return &Ops().slots[static_cast<std::size_t>(Ops().slot)];
}

PUBCONTEXT* ClipboardSlotAt(std::int16_t index)
{
    if (index < 0 || index >= kClipboardSlotCount)
        return nullptr;
    return &Ops().slots[static_cast<std::size_t>(index)];
}

std::int16_t ClipboardSlotIndex()
{
    return Ops().slot;
}

// Makes the drag slot current without clearing it. Pair it with RestoreClipboardSlot, which needs
// the saved values to return to the earlier slot and its masks.
PUBCONTEXT* SaveClipboardSlot(SavedClipboardSlot* saved)
{
    EditOpsState& ops = Ops();
    if (saved)
        *saved = {ops.slot, ops.offered, ops.rendered};
    ops.slot = kDragSlot;
    ops.offered = 0;
    ops.rendered = 0;
    return &ops.slots[kDragSlot];
}

lc::ErrCode RestoreClipboardSlot(const SavedClipboardSlot& saved)
{
    EditOpsState& ops = Ops();
    // Must come before the index is put back, or the saved slot's content would be cleared
    // instead. The index and masks are restored even when clearing fails.
    const lc::ErrCode err = ClearClipboardSlot(CurrentClipboardSlot());
    ops.slot = (saved.index >= 0 && saved.index < kClipboardSlotCount) ? saved.index : 0;
    ops.offered = saved.offered;
    ops.rendered = saved.rendered;
    return err;
}

std::uint16_t OfferedClipboardFormats()
{
    return Ops().offered;
}

std::uint16_t RenderedClipboardFormats()
{
    return Ops().rendered;
}

void SetOfferedClipboardFormats(std::uint16_t formats)
{
    Ops().offered = formats;
}

void SetRenderedClipboardFormats(std::uint16_t formats)
{
    Ops().rendered = formats;
}

// Goes on after a failure, so one bad list does not keep the others from being released, and
// returns the first error. A slot without content or without a store only loses its content flags.
lc::ErrCode ClearClipboardSlot(PUBCONTEXT* slot)
{
    if (!slot)
        return lc::Fail(lc::kErrRefused);
    const bool text = (slot->flags & kSlotHasSelectedText) != 0;
    const std::uint16_t held = text ? kSlotHasTextBlocks
                                    : (kSlotHasTextBlocks | kSlotHasObjects | kSlotHasGroup);
    if ((slot->flags & held) == 0 || slot->store == 0) {
        slot->flags &= static_cast<std::uint16_t>(~kSlotContentFlags);
        return lc::kNoErr;
    }
    lc::ErrCode first = lc::kNoErr;
    auto step = [&first](lc::ErrCode err) {
        if (first == lc::kNoErr)
            first = err;
    };
    if (text) {
        step(DeleteSlotStories(slot));
    } else {
        // The lists owned by the objects go first, while the records naming them can still be
        // read; the link records below follow the same order.
        step(FreeListContents(slot, slot->pageListId));
        step(FreeListContents(slot, slot->contentListId));
        step(EmptyList(*slot, slot->pageListId, 0));
        step(EmptyList(*slot, slot->contentListId, 0));
        step(EmptyList(*slot, slot->transformListId, 0));
        step(FreeLinkContents(slot));
        step(EmptyList(*slot, slot->linkListId, 0));
        step(EmptyList(*slot, slot->type37ListId, 0));
        // Text blocks carried their stories along.
        step(DeleteSlotStories(slot));
    }
    for (const PubListSlot& list : kPubLists)
        step(EmptyList(*slot, slot->*list.id, 0));
    if (slot->pdataListId != 0 && slot->pdataListId != -1)
        step(DeleteStoreList(slot->store, &slot->pdataListId));
    // The id and the content flags are reset even after a failed step, so the slot then counts as
    // empty and a second call returns early.
    slot->pdataListId = 0;
    slot->flags &= static_cast<std::uint16_t>(~kSlotContentFlags);
    return first;
}

// Stops at the first failure, with the lists before it already replaced. The source's colour list
// can be written to as well, although the context is const.
lc::ErrCode CopyPubListsTo(const PUBCONTEXT& source, PUBCONTEXT* dest, bool skipLayers)
{
    if (!dest)
        return lc::Fail(lc::kErrRefused);
    for (const PubListSlot& list : kPubLists) {
        if (list.layers && skipLayers)
            continue;
        if (lc::ErrCode err = ReplaceListRecords(source, source.*list.id, *dest, dest->*list.id);
            err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

// Overwrites the contexts without closing or deleting anything in their stores.
void ResetEditOps()
{
    Ops() = EditOpsState{};
}
