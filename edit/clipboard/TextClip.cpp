/*
 * Moves text between stories and a clipboard slot. Copying makes a new story in the slot, fills it
 * through a ScratchStory and only then sets the two flags by which SlotHoldsText knows a text
 * slot. Pasting reads the slot's story ids and inserts the stories one after another inside a
 * single text change. The slot must hold no earlier content when a copy starts.
 */
#include "edit/clipboard/TextClip.h"

#include "edit/TextSelection.h"
#include "edit/TextTyping.h"
#include "edit/TextUndo.h"
#include "edit/clipboard/EditOps.h"
#include "platform/store/Store.h"
#include "text/ScratchStory.h"
#include "text/Story.h"
#include "tools/Undo.h"

#include <algorithm>

lc::ErrCode MakeStoryHolder(const PUBCONTEXT* ctx, std::unique_ptr<ScratchStory>* out)
{
    StoryStorage* storage = nullptr;
    if (lc::ErrCode err = CreateStoryOfKind(ctx, 1, &storage); err != lc::kNoErr)
        return err;
    const std::int32_t id = storage->storyId;
    // The storage is closed before ScratchStory opens the same story by its id. Until that
    // succeeds the story has no owner, so both failure paths delete it.
    if (lc::ErrCode err = CloseStoryStorage(storage); err != lc::kNoErr) {
        lc::IgnoreCode(DeleteStory(ctx, id), "not handed out");
        return err;
    }
    if (lc::ErrCode err = ScratchStory::Create(ctx, id, true, out); err != lc::kNoErr) {
        lc::IgnoreCode(DeleteStory(ctx, id), "not handed out");
        return err;
    }
    return lc::kNoErr;
}

lc::ErrCode CopyStoryRangeIntoSlot(StoryStorage* source, std::uint32_t start, std::uint32_t end,
                                   PUBCONTEXT* slot)
{
    if (!source || !slot)
        return lc::Fail(lc::kErrRefused);
    // An empty or reversed range returns before a story is made, leaving the slot and its flags
    // untouched.
    if (end <= start)
        return lc::kNoErr;
    std::unique_ptr<ScratchStory> holder;
    lc::ErrCode err = MakeStoryHolder(slot, &holder);
    if (err == lc::kNoErr)
        err = holder->CopyIn(source, static_cast<std::int32_t>(start),
                             static_cast<std::int32_t>(end), true);
    // Lets go of the story before the slot may be cleared, so that it is not deleted while held
    // open.
    holder.reset();
    if (err != lc::kNoErr) {
        lc::IgnoreCode(ClearClipboardSlot(slot), "the slot is left empty either way");
        return err;
    }
    slot->flags |= kSlotHasSelectedText | kSlotHasTextBlocks;
    return lc::kNoErr;
}

bool SlotHoldsText(const PUBCONTEXT* slot)
{
    // Both bits are needed: kSlotHasTextBlocks alone also stands for copied page objects that are
    // text blocks.
    return slot && (slot->flags & kSlotHasSelectedText) != 0 &&
           (slot->flags & kSlotHasTextBlocks) != 0;
}

std::vector<std::int32_t> SlotStories(const PUBCONTEXT* slot)
{
    std::vector<std::int32_t> ids;
    if (!slot || slot->store == 0 || slot->storyListId <= 0)
        return ids;
    HSTORELIST list = 0;
    // A list that cannot be opened looks the same to the caller as a slot without stories.
    if (FSOpenList(slot->store, slot->storyListId, 0, &list) != lc::kNoErr)
        return ids;
    const std::uint32_t count = FSGetListElementCount(list);
    for (std::uint32_t i = 0; i < count; ++i)
        ids.push_back(FSIdAtIndex(list, static_cast<std::int32_t>(i)));
    lc::IgnoreCode(FSCloseList(list), "opened read-only");
    return ids;
}

bool SlotHasTextToPaste(const PUBCONTEXT* slot)
{
    return SlotHoldsText(slot) && !SlotStories(slot).empty();
}

lc::ErrCode CopyTextToClipboardStory(PUBCONTEXT* slot)
{
    std::uint32_t start = 0;
    std::uint32_t length = 0;
    GetTextSelRange(&start, &length, nullptr);
    if (length == 0)
        return lc::kNoErr;
    if (lc::ErrCode err = OpenSelectionStory(); err != lc::kNoErr)
        return err;
    StoryStorage* story = TextEdit().selStory;
    // The selection may reach past the story's end: start 10, length 50 in a story of 40
    // characters ends at 40. A start beyond the end then gives an empty range, and nothing is
    // copied.
    const std::uint32_t end = std::min(start + length, StoryCharCount(story));
    return CopyStoryRangeIntoSlot(story, start, end, slot);
}

lc::ErrCode InsertStoryAtSelection(const PUBCONTEXT& slot, std::int16_t* state)
{
    if (!state || !SlotHoldsText(&slot))
        return lc::Fail(lc::kErrRefused);
    const std::vector<std::int32_t> ids = SlotStories(&slot);
    if (ids.empty())
        return lc::kNoErr;
    TextEditChange change{};
    lc::ErrCode err = BeginTextChange(&change, true, state);
    // This code is a status, not a failure, and must not stop the paste.
    if (err == kStatusTypingContinues)
        err = lc::kNoErr;
    if (err != lc::kNoErr)
        return err;
    for (const std::int32_t id : ids) {
        StoryStorage* source = nullptr;
        err = OpenStoryStorage(&slot, id, 1, &source);
        if (err != lc::kNoErr)
            break;
        err = InsertTextOfStory(&change, source, false);
        // The source is closed whether or not the insertion worked.
        err = FirstFailure(err, CloseStoryStorage(source));
        if (err == kStatusTypingContinues)
            err = lc::kNoErr;
        if (err != lc::kNoErr)
            break;
    }
    if (err == lc::kNoErr) {
        CurrentUndo().undoString = kUndoStringInsertText;
        TypingUndo().oppositeString = kRedoStringInsertText;
    }
    // Once BeginTextChange has succeeded, the change is ended on failure too; the loop therefore
    // breaks instead of returning.
    err = FirstFailure(err, EndTextChange(&change, state));
    RefreshUndoItem();
    return err;
}
