/*
 * Edits marker characters in a story and records which composed text has become stale. Staleness
 * is kept as flags at three levels, on line runs, block entries and the story itself, which
 * InvalStoryRange sets in that order; RecomposeSpecRange has them set and then recomposes at once.
 * Inserting or deleting a marker also shifts the layout selection, through the services table when
 * one is registered. SetTextChangeEntries publishes the functions in that table, and the style
 * reformatting calls marker removal and invalidation from there.
 */
#include "edit/TextChanges.h"

#include "compose/Recompose.h"
#include "edit/TextLocate.h"
#include "edit/TextSelection.h"
#include "store/DefaultsRecord.h"
#include "store/PubContext.h"
#include "store/services/EditServices.h"
#include "text/OpenStoryList.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "text/TextCursor.h"

#include "platform/base/ByteOrder.h"
#include "view/EditedTextCache.h"

#include <cstddef>
#include <vector>

namespace {

bool IsMarkerCode(std::uint8_t code)
{
    return code == kMarkerHyphen || code == kMarkerHyphenKind4 || code == kMarkerHyphenKind5;
}

bool HasComposedText(const StoryStorage* storage)
{
    return storage->plain == 0 && storage->lists[kSlotBlocks] != 0 &&
           storage->lists[kSlotLineRuns] != 0;
}

// Marks the element `list` has locked as written.
lc::ErrCode MarkLocked(HSTORELIST list)
{
    FSSetListChanged(list);
    return FSMarkModified(FSGetListCurrentBlock(list));
}

// Line runs from the cursor's run (`run`, locked) on until one reaches `end`.
lc::ErrCode MarkRunsUpTo(TextCursor* cursor, LineRun* run, std::int64_t end)
{
    // A run that ends exactly at `end` is the last one marked: with runs 10 to 30 and 30 to 45 and
    // an end of 30, only the first is flagged. The starting run is marked even for an empty range.
    const HSTORELIST lines = cursor->storage->lists[kSlotLineRuns];
    lc::ErrCode err = lc::kNoErr;
    while (run) {
        run->flags = static_cast<std::uint16_t>(run->flags | kLineRunChanged);
        if (err = MarkLocked(lines); err != lc::kNoErr)
            break;
        if (cursor->runStart + static_cast<std::int64_t>(cursor->runLength) >= end)
            break;
        if (err = NextCursorRun(cursor, &run, 0); err != lc::kNoErr)
            break;
    }
    lc::IgnoreCode(FSReleaseElement(lines), "written");
    return err;
}

// Block entries from `block` (which starts at character `blockStart`) on until one reaches
// `end`.
lc::ErrCode MarkBlocksUpTo(HSTORELIST blocks, std::int32_t block, std::int64_t blockStart,
                           std::int64_t end)
{
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(blocks));
    lc::ErrCode err = lc::kNoErr;
    // With a start of 100, counts of 50, 60 and 30 and an end of 155, the totals reach 150 and
    // then 210, so two entries are flagged. A block index outside the list marks nothing and is no
    // error.
    for (std::int32_t b = block; b >= 0 && b < count && err == lc::kNoErr; ++b) {
        std::uint8_t* element = FSLockElement(blocks, b, 0);
        if (!element) {
            err = FSIterStatus(blocks);
            if (err == lc::kNoErr)
                err = lc::Fail(kErrStoreDamaged);
            break;
        }
        const std::uint16_t flags = lc::LoadLE16(element + offsetof(BlockEntry, flags));
        lc::StoreLE16(element + offsetof(BlockEntry, flags),
                      static_cast<std::uint16_t>(flags | kBlockEntryRecompose));
        err = MarkLocked(blocks);
        blockStart += lc::LoadLE16(element + offsetof(BlockEntry, charCount));
        if (blockStart >= end)
            break;
    }
    lc::IgnoreCode(FSReleaseElement(blocks), "written");
    return err;
}

// The stories list of `store`: the current publication's, or the one its state record names.
lc::ErrCode ContextOfStore(HSTORE store, PUBCONTEXT* ctx)
{
    // The current publication's context is used when it belongs to this store; a store of zero
    // does not take this way out. Otherwise the story list id comes from the first element of the
    // root list, whose count and size are checked before it is read.
    GetPubContext(ctx);
    if (ctx->store == store && store != 0)
        return lc::kNoErr;
    *ctx = PUBCONTEXT{};
    ctx->store = store;
    HSTORELIST root = 0;
    if (lc::ErrCode err = FSOpenList(store, FSRootListId(store), 0, &root); err != lc::kNoErr)
        return err;
    lc::ErrCode err = lc::kNoErr;
    if (FSGetListElementCount(root) == 0 || FSGetListElementSize(root) < sizeof(DEFAULTSREC)) {
        err = lc::Fail(kErrStoreDamaged);
    } else if (const std::uint8_t* state = FSLockElement(root, 0, 0)) {
        ctx->storyListId = static_cast<std::int16_t>(
            lc::LoadLE16(state + offsetof(DEFAULTSREC, storyListId)));
        lc::IgnoreCode(FSReleaseElement(root), "read");
    } else {
        err = FSIterStatus(root) != lc::kNoErr ? FSIterStatus(root) : lc::Fail(kErrStoreDamaged);
    }
    lc::IgnoreCode(FSCloseList(root), "opened read-only");
    return err;
}

}  // namespace

// A position equal to the character count is allowed and appends. This function does not call
// InvalStoryRange, so a caller that wants the text marked for recomposition has to ask for that
// separately.
lc::ErrCode InsertMarkerChar(StoryStorage* storage, std::int32_t position, std::uint8_t code)
{
    if (!storage || position < 0 ||
        static_cast<std::uint32_t>(position) > StoryCharCount(storage) || storage->plain != 0 ||
        !IsMarkerCode(code))
        return lc::Fail(kErrMarkerRefused);
    const char text = static_cast<char>(code);
    if (lc::ErrCode err = InsertStoryText(storage, position, 1, &text, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
        err != lc::kNoErr)
        return err;
    // The layout view's selection keeps its place in the text; without the editing table
    // registered there is no selection to keep.
    const EditServices* edit = nullptr;
    if (GetServices(&edit) == lc::kNoErr)
        edit->adjustSelectionForEdit(storage, position, 1);
    return lc::kNoErr;
}

lc::ErrCode InvalStoryRange(StoryStorage* storage, std::int32_t position, std::int32_t length)
{
    if (!storage || position < 0 || length < 0)
        return lc::Fail(lc::kErrRefused);
    if (!HasComposedText(storage) || FSGetListElementCount(storage->lists[kSlotBlocks]) == 0)
        return lc::kNoErr;
    std::int32_t start = position;
    // Marking reaches back to a word start, while the end is still counted from `position`:
    // position 20, length 5 and a word start at 17 mark 17 to 25.
    if (lc::ErrCode err = FindWordStartBefore(storage->lists[kSlotChars], position, &start);
        err != lc::kNoErr)
        return err;
    const std::int64_t end = static_cast<std::int64_t>(position) + length;

    TextCursor cursor{};
    if (lc::ErrCode err = InitTextCursor(storage, &cursor, 0); err != lc::kNoErr)
        return err;
    LineRun* run = nullptr;
    // A failed seek counts as having nothing to mark, not as an error. Elements of both lists may
    // be locked by then, so both are released before success is returned.
    if (SeekTextCursor(&cursor, start, 1, &run) != lc::kNoErr) {
        lc::IgnoreCode(FSReleaseElement(storage->lists[kSlotLineRuns]), "nothing marked");
        lc::IgnoreCode(FSReleaseElement(storage->lists[kSlotBlocks]), "nothing marked");
        return lc::kNoErr;
    }
    lc::IgnoreCode(FSReleaseElement(storage->lists[kSlotBlocks]), "read by the seek");
    // Copied first because MarkRunsUpTo advances the cursor, and the block marking must begin
    // where the range begins.
    const std::int32_t block = cursor.block;
    const std::int64_t blockStart = cursor.blockStart;
    if (lc::ErrCode err = MarkRunsUpTo(&cursor, run, end); err != lc::kNoErr)
        return err;
    if (block != kPastLastBlock) {
        if (lc::ErrCode err = MarkBlocksUpTo(storage->lists[kSlotBlocks], block, blockStart, end);
            err != lc::kNoErr)
            return err;
    }
    storage->flags = static_cast<std::int16_t>(static_cast<std::uint16_t>(storage->flags) |
                                               kStoryNeedsCompose);
    return lc::kNoErr;
}

// Serves callers that have only ids: it opens the storage, marks the range, and closes the storage
// again even when marking fails. An error from marking is preferred to one from closing.
lc::ErrCode InvalStoryRangeOf(HSTORE store, std::int32_t storyId, std::int32_t start,
                              std::int32_t length)
{
    PUBCONTEXT ctx{};
    if (lc::ErrCode err = ContextOfStore(store, &ctx); err != lc::kNoErr)
        return err;
    StoryStorage* storage = nullptr;
    if (lc::ErrCode err = OpenStoryStorage(&ctx, storyId, 1, &storage); err != lc::kNoErr)
        return err;
    const lc::ErrCode marked = InvalStoryRange(storage, start, length);
    const lc::ErrCode closed = CloseStoryStorage(storage);
    return marked != lc::kNoErr ? marked : closed;
}

lc::ErrCode RemoveMarkerChars(StoryStorage* storage, std::int32_t position, std::int32_t count,
                              std::int32_t* removed)
{
    if (removed)
        *removed = 0;
    if (!storage || !removed || position < 0 || count < 0)
        return lc::Fail(lc::kErrRefused);
    // Widened to 64 bits so that a large position plus count cannot wrap round and pass the test.
    if (static_cast<std::int64_t>(position) + count > StoryCharCount(storage))
        return lc::Fail(kErrStoreBadArgument);
    if (count == 0)
        return lc::kNoErr;
    std::vector<char> text(static_cast<std::size_t>(count));
    if (lc::ErrCode err = FSReadBytes(storage->lists[kSlotChars], static_cast<std::uint32_t>(position),
                                      static_cast<std::uint32_t>(count), text.data());
        err != lc::kNoErr)
        return err;
    const bool composed = HasComposedText(storage) &&
                          FSGetListElementCount(storage->lists[kSlotBlocks]) != 0;
    const EditServices* edit = nullptr;
    if (GetServices(&edit) != lc::kNoErr)
        edit = nullptr;
    lc::ErrCode err = lc::kNoErr;
    // From the end backwards, so that the positions still to come stay where they were read.
    for (std::int32_t i = count - 1; i >= 0 && err == lc::kNoErr; --i) {
        // For position 10 and markers at offsets 1 and 4, character 14 is deleted first and then
        // 11; the other way round, the first deletion would have moved the second marker to 13.
        if (!IsMarkerCode(static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)])))
            continue;
        const std::int32_t at = position + i;
        // The line runs are shortened before the character goes, so a failure here leaves this
        // character in the text.
        if (composed && (err = ShrinkRunsForDelete(storage, at, 1)) != lc::kNoErr)
            break;
        if ((err = DeleteStoryText(storage, at, 1)) != lc::kNoErr)
            break;
        if (edit)
            edit->adjustSelectionForEdit(storage, at, -1);
        ++*removed;
    }
    // Also runs when the loop stopped on an error, as the characters deleted up to then are
    // already gone from the text. An error from the loop is kept over one from the refresh.
    if (*removed != 0 && IsStoryInStoryEditor(storage->context.store, storage->storyId)) {
        // A story window reading through this very storage has nothing to read again.
        const lc::ErrCode reread =
            RefreshStoryEdText(storage->context.store, storage->storyId, storage);
        if (err == lc::kNoErr && reread != kErrStoryTextNotReloaded)
            err = reread;
    }
    return err;
}

// With `locate` set, the block holding `start` is made the edited one and the selection is not
// located again; with zero, the selection is located last, after the recomposition. A start that
// no block holds is refused with kErrSpecRangeNotPlaced only in the first case.
lc::ErrCode RecomposeSpecRange(std::int32_t start, std::int32_t length, std::int16_t locate)
{
    if (start < 0 || length < 0)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = OpenSelectionStory(); err != lc::kNoErr)
        return err;
    StoryStorage* storage = TextEdit().selStory;
    if (locate != 0) {
        BlockEntry entry{};
        std::int32_t entryId = -1;
        if (lc::ErrCode err = FindBlockEntryOfPos(storage, start, &entry, &entryId);
            err != lc::kNoErr)
            return err;
        if (entryId == -1)
            return lc::Fail(kErrSpecRangeNotPlaced);
        SetEditedTextBlock(storage->storyId, entryId);
    }
    if (lc::ErrCode err = InvalStoryRange(storage, start, length); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RecomposeAtPos(storage, start, 0, 0, 0); err != lc::kNoErr)
        return err;
    return locate != 0 ? lc::kNoErr : LocateTextSelection();
}

// The two invalidation entries differ in what they take: invalOpenStoryRange wants a storage that
// is already open, invalStoryRange a store and a story id.
void SetTextChangeEntries(EditServices* table)
{
    table->removeMarkerChars = &RemoveMarkerChars;
    table->recomposeSpecRange = &RecomposeSpecRange;
    table->insertMarkerChar = &InsertMarkerChar;
    table->invalOpenStoryRange = &InvalStoryRange;
    table->invalStoryRange = &InvalStoryRangeOf;
}
