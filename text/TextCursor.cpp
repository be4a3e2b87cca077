/*
 * Walks a story's composed text over two store lists, the block entries and the line runs, linked
 * here only by the run and character counts in each block entry. A block's first run and start
 * position are therefore running sums kept in the cursor, adjusted by one block's counts at each
 * move. Entering a block sets its counts and its first line, loading a line's first run sets
 * height, length and flags, and stepping uses the flags of the run being left to tell whether a
 * new line begins. Steps to another block or run put the cursor back when they fail or find
 * nothing.
 */
#include "text/TextCursor.h"

namespace {

HSTORELIST LinesOf(const TextCursor* cursor)
{
    return cursor->storage->lists[kSlotLineRuns];
}

HSTORELIST BlocksOf(const TextCursor* cursor)
{
    return cursor->storage->lists[kSlotBlocks];
}

// Signed, so that counts compare directly with the cursor's signed indexes, where -1 stands for no
// run or past the last block.
std::int32_t CountOf(HSTORELIST list)
{
    return static_cast<std::int32_t>(FSGetListElementCount(list));
}

// The code of a lock that answered null: the list's own, or damaged when it has none.
lc::ErrCode LockFailure(HSTORELIST list)
{
    const lc::ErrCode err = FSIterStatus(list);
    return err != lc::kNoErr ? err : kErrStoreDamaged;
}

// Locks line run `index`; an index outside the list means counts that do not fit it.
lc::ErrCode LockRun(const TextCursor* cursor, std::int32_t index, LineRun** run)
{
    const HSTORELIST lines = LinesOf(cursor);
    if (index < 0 || index >= CountOf(lines))
        return kErrStoreDamaged;
    std::uint8_t* element = FSLockElement(lines, index, 0);
    if (element == nullptr)
        return LockFailure(lines);
    *run = reinterpret_cast<LineRun*>(element);
    return lc::kNoErr;
}

// An index outside the list answers kErrCursorBadBlock, and kPastLastBlock is -1, so callers
// handle a cursor past the blocks before they come here.
lc::ErrCode LockBlock(const TextCursor* cursor, std::int32_t index, BlockEntry** entry)
{
    const HSTORELIST blocks = BlocksOf(cursor);
    if (index < 0 || index >= CountOf(blocks))
        return kErrCursorBadBlock;
    std::uint8_t* element = FSLockElement(blocks, index, 0);
    if (element == nullptr)
        return LockFailure(blocks);
    *entry = reinterpret_cast<BlockEntry*>(element);
    return lc::kNoErr;
}

// The entry points check this before anything else, because LinesOf and BlocksOf follow
// cursor->storage without a test.
bool UsableStorage(const StoryStorage* storage)
{
    return storage != nullptr && storage->plain == 0 && storage->lists[kSlotBlocks] != 0 &&
           storage->lists[kSlotLineRuns] != 0;
}

// Whether the cursor names a run of the line runs (not a block without runs, not past the
// last run).
bool HasCurrentRun(const TextCursor* cursor)
{
    if (cursor->run < 0)
        return false;
    return cursor->block == kPastLastBlock || cursor->blockRuns != 0;
}

// sameLine and joinKind describe the step from this run to the next. The last run of a block ends
// its line whatever its kind: with blockFirstRun 10 and blockRuns 3, run 12 gets 0 in both. Past
// the last block there is no such last run and the kind alone decides.
void SetRunFlags(TextCursor* cursor, const LineRun& run, std::int32_t index)
{
    const bool lastOfBlock = cursor->block != kPastLastBlock &&
                             index == cursor->blockFirstRun + cursor->blockRuns - 1;
    if (lastOfBlock) {
        cursor->sameLine = 0;
        cursor->joinKind = 0;
    } else {
        cursor->sameLine = LineRunContinues(run) ? 1 : 0;
        cursor->joinKind = (run.kind & kLineRunKindMask) == kLineRunKindJoin ? 1 : 0;
    }
}

// The line and run at the block's first run, nothing read (a move by counts only).
void ResetToBlockStart(TextCursor* cursor)
{
    cursor->blockFirstReal = cursor->blockFirstRun;
    cursor->leadingHeight = 0;
    cursor->lineFirstRun = cursor->blockFirstRun;
    cursor->lineStart = cursor->blockStart;
    cursor->lineHeight = 0;
    cursor->lineY = 0;
    cursor->run = cursor->blockFirstRun;
    cursor->runStart = cursor->blockStart;
    cursor->sameLine = 0;
    cursor->joinKind = 0;
    // With a length of 0 a step from here would not advance runStart, so the block or run has to
    // be loaded before the cursor is walked run by run.
    cursor->runLength = 0;
}

// Reads the counts of the cursor's block and checks that its runs lie inside the line runs.
lc::ErrCode ReadBlockCounts(TextCursor* cursor, BlockEntry** entry)
{
    if (lc::ErrCode err = LockBlock(cursor, cursor->block, entry); err != lc::kNoErr)
        return err;
    cursor->blockRuns = (*entry)->lineRunCount;
    cursor->blockChars = (*entry)->charCount;
    // The sum may equal the list's count: a block with first run 5 and 3 runs fits a list of 8.
    if (cursor->blockFirstRun < 0 ||
        cursor->blockFirstRun + cursor->blockRuns > CountOf(LinesOf(cursor)))
        return kErrStoreDamaged;
    return lc::kNoErr;
}

// Gives the cursor's current run to *run (locked), or releases the line runs when the caller
// asked for none.
lc::ErrCode GiveRun(const TextCursor* cursor, LineRun** run)
{
    if (run == nullptr) {
        static_cast<void>(FSReleaseElement(LinesOf(cursor)));
        return lc::kNoErr;
    }
    *run = nullptr;
    // The run is locked afresh, so the pointer comes from the latest use of the list; a block
    // without runs leaves it null with no error.
    return HasCurrentRun(cursor) ? LockRun(cursor, cursor->run, run) : lc::kNoErr;
}

lc::ErrCode GiveBlock(const TextCursor* cursor, BlockEntry** entry)
{
    if (entry == nullptr) {
        static_cast<void>(FSReleaseElement(BlocksOf(cursor)));
        return lc::kNoErr;
    }
    *entry = nullptr;
    // A cursor past the last block has no entry, which is a null answer here and not the bad-block
    // error LockBlock would give for -1.
    return cursor->block == kPastLastBlock ? lc::kNoErr
                                           : LockBlock(cursor, cursor->block, entry);
}

// Loads the block the cursor's block fields name (a new block: the line starts afresh).
lc::ErrCode EnterBlock(TextCursor* cursor, std::int16_t load, BlockEntry** entry)
{
    if (load != 0)
        return LoadCursorBlock(cursor, entry, 0);
    BlockEntry* e = nullptr;
    if (lc::ErrCode err = ReadBlockCounts(cursor, &e); err != lc::kNoErr)
        return err;
    ResetToBlockStart(cursor);
    return GiveBlock(cursor, entry);
}

// NextCursorBlock's move: *moved false when there is no next block.
lc::ErrCode MoveToNextBlock(TextCursor* cursor, std::int16_t load, std::int16_t pastEnd,
                            BlockEntry** entry, bool* moved)
{
    *moved = false;
    if (entry)
        *entry = nullptr;
    if (cursor->block == kPastLastBlock)
        return lc::kNoErr;
    // The block fields change before the new block is read, so a failed read needs this copy to
    // undo the move.
    const TextCursor saved = *cursor;
    lc::ErrCode err = lc::kNoErr;
    if (cursor->block + 1 < CursorBlockCount(cursor)) {
        // The sums use the counts of the block being left, so they come before EnterBlock
        // overwrites blockRuns and blockChars. From start 100 with 40 characters and first run 5
        // with 3 runs, the next block starts at 140 with run 8.
        cursor->blockStart += cursor->blockChars;
        cursor->blockFirstRun += cursor->blockRuns;
        cursor->block += 1;
        err = EnterBlock(cursor, load, entry);
    } else if (pastEnd != 0) {
        // The text no block holds: it starts where the last block's runs end.
        std::int32_t position = cursor->blockStart;
        // The position is summed from the run lengths and not taken from blockChars, so lineStart
        // and runStart can differ from blockStart after this move.
        for (std::int32_t i = 0; i < cursor->blockRuns && err == lc::kNoErr; ++i) {
            LineRun* run = nullptr;
            err = LockRun(cursor, cursor->blockFirstRun + i, &run);
            if (err == lc::kNoErr)
                position += run->length;
        }
        if (err == lc::kNoErr) {
            // Both sums need the last block's counts, which are zeroed just below.
            cursor->blockStart += cursor->blockChars;
            cursor->blockFirstRun += cursor->blockRuns;
            cursor->block = kPastLastBlock;
            cursor->blockRuns = 0;
            cursor->blockChars = 0;
            // Sets the line and run from the block fields first; the lines after it then replace
            // run, lineFirstRun and the two positions with the values for the text after the
            // blocks.
            ResetToBlockStart(cursor);
            const bool after = cursor->blockFirstRun < CountOf(LinesOf(cursor));
            cursor->run = after ? cursor->blockFirstRun : -1;
            cursor->lineFirstRun = cursor->run;
            cursor->lineStart = position;
            cursor->runStart = position;
            // LoadCursorRun keeps the summed lineStart, while LoadCursorBlock without keep would
            // set it back to blockStart.
            err = load != 0 ? LoadCursorRun(cursor, nullptr) : lc::kNoErr;
            static_cast<void>(FSReleaseElement(BlocksOf(cursor)));
        }
    } else {
        return lc::kNoErr;
    }
    if (err != lc::kNoErr) {
        *cursor = saved;
        if (entry)
            *entry = nullptr;
        return err;
    }
    *moved = true;
    return lc::kNoErr;
}

lc::ErrCode MoveToPrevBlock(TextCursor* cursor, std::int16_t load, BlockEntry** entry,
                            bool* moved)
{
    *moved = false;
    if (entry)
        *entry = nullptr;
    std::int32_t target = cursor->block - 1;
    // Past the end, blockStart and blockFirstRun already include the last block's counts, so
    // subtracting them below leads back to its start.
    if (cursor->block == kPastLastBlock)
        target = CursorBlockCount(cursor) - 1;
    if (target < 0)
        return lc::kNoErr;
    const TextCursor saved = *cursor;
    BlockEntry* e = nullptr;
    lc::ErrCode err = LockBlock(cursor, target, &e);
    if (err == lc::kNoErr) {
        // The target block's own counts are subtracted: from start 140, a previous block of 40
        // characters starts at 100. They are read before EnterBlock, which locks in the same list
        // again.
        cursor->blockStart -= e->charCount;
        cursor->blockFirstRun -= e->lineRunCount;
        cursor->block = target;
        err = EnterBlock(cursor, load, entry);
    }
    if (err != lc::kNoErr) {
        *cursor = saved;
        if (entry)
            *entry = nullptr;
        return err;
    }
    *moved = true;
    return lc::kNoErr;
}

// StepCursorRun with the run always given (locked) or null.
lc::ErrCode StepRun(TextCursor* cursor, LineRun** run, std::int16_t pastEnd)
{
    *run = nullptr;
    if (cursor->run < 0)
        return lc::kNoErr;
    const std::int32_t next = cursor->run + 1;
    // This also holds with pastEnd: when no run follows, the cursor stays in its block and does
    // not move to kPastLastBlock.
    if (next >= CountOf(LinesOf(cursor)))
        return lc::kNoErr;

    if (cursor->block == kPastLastBlock ||
        (cursor->blockRuns != 0 && next < cursor->blockFirstRun + cursor->blockRuns)) {
        LineRun* r = nullptr;
        // The next run is locked before any field changes, so an error leaves the cursor as it
        // was.
        if (lc::ErrCode err = LockRun(cursor, next, &r); err != lc::kNoErr)
            return err;
        // The order matters from here on: runLength, sameLine and lineHeight still belong to the
        // run being left and are used before the new run's values replace them.
        cursor->runStart += cursor->runLength;
        // A new line starts below the old one: lineY 12 and lineHeight 14 give 26. Further runs on
        // the same line leave lineHeight as its first run set it.
        if (cursor->sameLine == 0) {
            cursor->lineY = static_cast<std::int16_t>(cursor->lineY + cursor->lineHeight);
            cursor->lineHeight = r->height;
            cursor->lineFirstRun = next;
            cursor->lineStart = cursor->runStart;
        }
        cursor->run = next;
        SetRunFlags(cursor, *r, next);
        cursor->runLength = r->length;
        *run = r;
        return lc::kNoErr;
    }

    // The first run of the next block; blocks without runs are passed over.
    const TextCursor saved = *cursor;
    // MoveToNextBlock undoes only its own failed move, so the copy above is what takes the cursor
    // back over several blocks without runs.
    for (;;) {
        bool moved = false;
        if (lc::ErrCode err = MoveToNextBlock(cursor, 1, pastEnd, nullptr, &moved);
            err != lc::kNoErr || !moved) {
            *cursor = saved;
            return err;
        }
        if (HasCurrentRun(cursor))
            break;
        if (cursor->block == kPastLastBlock) {
            *cursor = saved;
            return lc::kNoErr;
        }
    }
    // The move was asked for no run and released the line runs, so the run is locked again for the
    // caller.
    return LockRun(cursor, cursor->run, run);
}

}  // namespace

// Unlike the cursor moves, this needs a non-null `run`, which is cleared before the cursor is
// checked.
lc::ErrCode LockCursorLineRun(const TextCursor* cursor, std::int32_t index, LineRun** run)
{
    *run = nullptr;
    if (cursor == nullptr || !UsableStorage(cursor->storage))
        return kErrCursorNoText;
    return LockRun(cursor, index, run);
}

// A null cursor or unusable storage counts as 0 blocks, so loops bounded by this number do
// nothing.
std::int32_t CursorBlockCount(const TextCursor* cursor)
{
    if (cursor == nullptr || !UsableStorage(cursor->storage))
        return 0;
    return CountOf(BlocksOf(cursor));
}

lc::ErrCode InitTextCursor(StoryStorage* storage, TextCursor* cursor, std::int32_t block)
{
    if (cursor == nullptr || !UsableStorage(storage))
        return kErrCursorNoText;
    const HSTORELIST blocks = storage->lists[kSlotBlocks];
    if (block < 0 || block >= CountOf(blocks))
        return kErrCursorBadBlock;
    *cursor = TextCursor{};
    cursor->storage = storage;
    std::int32_t start = 0, firstRun = 0;
    // Adds up the counts of the blocks before the wanted one, so the cost grows with the block
    // index. After blocks of 40 and 25 characters with 3 and 2 runs, block 2 starts at 65 with run
    // 5.
    for (std::int32_t i = 0; i < block; ++i) {
        BlockEntry* e = nullptr;
        if (lc::ErrCode err = LockBlock(cursor, i, &e); err != lc::kNoErr)
            return err;
        start += e->charCount;
        firstRun += e->lineRunCount;
    }
    cursor->block = block;
    cursor->blockStart = start;
    cursor->blockFirstRun = firstRun;
    return LoadCursorBlock(cursor, nullptr, 0);
}

lc::ErrCode LoadCursorBlock(TextCursor* cursor, BlockEntry** entry, std::int16_t keep)
{
    if (entry)
        *entry = nullptr;
    if (cursor == nullptr || !UsableStorage(cursor->storage))
        return kErrCursorNoText;
    if (cursor->block == kPastLastBlock) {
        if (keep == 0) {
            // When no run follows the blocks the line gets -1, which LoadCursorRun turns into a
            // cursor without a run.
            const bool after = cursor->blockFirstRun >= 0 &&
                               cursor->blockFirstRun < CountOf(LinesOf(cursor));
            cursor->lineFirstRun = after ? cursor->blockFirstRun : -1;
            cursor->lineStart = cursor->blockStart;
            cursor->lineY = 0;
        }
        return LoadCursorRun(cursor, nullptr);
    }

    BlockEntry* e = nullptr;
    if (lc::ErrCode err = ReadBlockCounts(cursor, &e); err != lc::kNoErr)
        return err;

    // Leading empty runs: anchored objects standing above the first line.
    const std::int32_t end = cursor->blockFirstRun + cursor->blockRuns;
    std::int32_t i = cursor->blockFirstRun;
    std::int32_t height = 0;
    for (; i < end; ++i) {
        LineRun* r = nullptr;
        if (lc::ErrCode err = LockRun(cursor, i, &r); err != lc::kNoErr)
            return err;
        // The whole kind word is compared, not the masked kind, so any bit from bit 5 up counts as
        // 32 or more.
        if (r->length != 0 || (r->flags & kLineRunEmpty) != 0 || r->kind < 32)
            break;
        height += r->height;
    }
    // Reached by a block without runs and by one made up of such empty runs alone. The line then
    // starts at the block's first run, since an index of `end` would lie outside the block.
    if (i == end) {
        cursor->blockFirstReal = cursor->blockFirstRun;
        cursor->leadingHeight = 0;
    } else {
        // Two leading runs of heights 20 and 30 from run 10 give blockFirstReal 12 and
        // leadingHeight 50. Their length is 0, so the first line still starts at blockStart.
        cursor->blockFirstReal = i;
        cursor->leadingHeight = static_cast<std::int16_t>(height);
    }
    // With keep the line stays where it was, but the run does not: LoadCursorRun below goes back
    // to that line's first run.
    if (keep == 0) {
        cursor->lineFirstRun = cursor->blockFirstReal;
        cursor->lineStart = cursor->blockStart;
        cursor->lineY = cursor->leadingHeight;
    }
    if (lc::ErrCode err = GiveBlock(cursor, entry); err != lc::kNoErr)
        return err;
    // This uses only the line runs, so the entry just locked in the block list stays valid for the
    // caller.
    return LoadCursorRun(cursor, nullptr);
}

lc::ErrCode LoadCursorRun(TextCursor* cursor, LineRun** run)
{
    if (run)
        *run = nullptr;
    if (cursor == nullptr || !UsableStorage(cursor->storage))
        return kErrCursorNoText;
    // The cursor goes back to the start of its line, so any steps already made inside the line are
    // lost.
    cursor->run = cursor->lineFirstRun;
    cursor->runStart = cursor->lineStart;
    if (!HasCurrentRun(cursor) ||
        (cursor->block == kPastLastBlock && cursor->run >= CountOf(LinesOf(cursor)))) {
        // In a block without runs the index is left at 0 or above on purpose: StepRun stops at a
        // negative run, and with this index it can go on to the next block.
        if (cursor->block == kPastLastBlock)
            cursor->run = -1;
        cursor->lineHeight = 0;
        cursor->sameLine = 0;
        cursor->joinKind = 0;
        cursor->runLength = 0;
        return lc::kNoErr;
    }
    LineRun* r = nullptr;
    if (lc::ErrCode err = LockRun(cursor, cursor->run, &r); err != lc::kNoErr)
        return err;
    cursor->lineHeight = r->height;
    SetRunFlags(cursor, *r, cursor->run);
    cursor->runLength = r->length;
    return GiveRun(cursor, run);
}

lc::ErrCode StepCursorRun(TextCursor* cursor, LineRun** run, std::int16_t pastEnd)
{
    if (run)
        *run = nullptr;
    if (cursor == nullptr || !UsableStorage(cursor->storage))
        return kErrCursorNoText;
    // StepRun needs somewhere to put the run, so a local takes it and the element is released when
    // the caller wants none.
    LineRun* r = nullptr;
    if (lc::ErrCode err = StepRun(cursor, &r, pastEnd); err != lc::kNoErr)
        return err;
    if (run)
        *run = r;
    else
        static_cast<void>(FSReleaseElement(LinesOf(cursor)));
    return lc::kNoErr;
}

lc::ErrCode NextCursorRun(TextCursor* cursor, LineRun** run, std::int16_t pastEnd)
{
    if (run)
        *run = nullptr;
    if (cursor == nullptr || !UsableStorage(cursor->storage))
        return kErrCursorNoText;
    // Several runs of length 0 may be passed before the end is found, and StepRun undoes only its
    // own step.
    const TextCursor saved = *cursor;
    for (;;) {
        LineRun* r = nullptr;
        const lc::ErrCode err = StepRun(cursor, &r, pastEnd);
        if (err != lc::kNoErr || r == nullptr) {
            *cursor = saved;
            // The cursor's values are back, but a run handed out earlier is no longer locked and
            // must be asked for again.
            static_cast<void>(FSReleaseElement(LinesOf(cursor)));
            return err;
        }
        if (r->length != 0) {
            if (run)
                *run = r;
            else
                static_cast<void>(FSReleaseElement(LinesOf(cursor)));
            return lc::kNoErr;
        }
    }
}

lc::ErrCode NextCursorBlock(TextCursor* cursor, BlockEntry** entry, std::int16_t load,
                            std::int16_t pastEnd)
{
    if (entry)
        *entry = nullptr;
    if (cursor == nullptr || !UsableStorage(cursor->storage))
        return kErrCursorNoText;
    // Whether the cursor moved is not passed on. A null entry can mean no next block or a move
    // past the last one, so a caller using pastEnd tells them apart by cursor->block.
    bool moved = false;
    return MoveToNextBlock(cursor, load, pastEnd, entry, &moved);
}

lc::ErrCode PrevCursorBlock(TextCursor* cursor, BlockEntry** entry, std::int16_t load)
{
    if (entry)
        *entry = nullptr;
    if (cursor == nullptr || !UsableStorage(cursor->storage))
        return kErrCursorNoText;
    // At block 0 the answer is 0 with a null entry, and that null is what ends a backward loop.
    bool moved = false;
    return MoveToPrevBlock(cursor, load, entry, &moved);
}

lc::ErrCode SeekTextCursor(TextCursor* cursor, std::int32_t position, std::int16_t atEnd,
                           LineRun** run)
{
    if (run)
        *run = nullptr;
    if (cursor == nullptr || !UsableStorage(cursor->storage))
        return kErrCursorNoText;

    // The strict comparison keeps a position at a block's end in that block: with 40 characters
    // from 0, position 40 does not move on. pastEnd is 0, so a position beyond the text stops at
    // the last block.
    while (cursor->block != kPastLastBlock && cursor->blockStart + cursor->blockChars < position) {
        bool moved = false;
        if (lc::ErrCode err = MoveToNextBlock(cursor, 1, 0, nullptr, &moved); err != lc::kNoErr)
            return err;
        if (!moved)
            break;
    }
    // The other half of the boundary rule: a block starting exactly at the position is left for
    // the one before, also over blocks without characters. Position 0 ends at block 0.
    while ((cursor->block == kPastLastBlock || cursor->blockStart >= position) &&
           cursor->block != 0) {
        bool moved = false;
        if (lc::ErrCode err = MoveToPrevBlock(cursor, 1, nullptr, &moved); err != lc::kNoErr)
            return err;
        if (!moved)
            break;
    }
    // A line starting at or after the position is too late, so the search restarts at the block's
    // first line. Otherwise it goes on from the current line, which saves reading the earlier
    // ones.
    if (cursor->lineStart >= position) {
        if (lc::ErrCode err = LoadCursorBlock(cursor, nullptr, 0); err != lc::kNoErr)
            return err;
    }
    // Goes back to the line's first run, as the current run may already lie beyond the position.
    if (lc::ErrCode err = LoadCursorRun(cursor, nullptr); err != lc::kNoErr)
        return err;
    // A run ending exactly at the position is accepted. When no further run exists the cursor
    // stays on the last one reached, and no error is given.
    while (cursor->runStart + cursor->runLength < position) {
        LineRun* r = nullptr;
        if (lc::ErrCode err = NextCursorRun(cursor, &r, 0); err != lc::kNoErr)
            return err;
        if (r == nullptr)
            break;
    }
    // A run of length 5 from 20 ends at 25, so position 25 moves on to the next run with
    // characters. If there is none, the cursor stays at the end of this run.
    if (atEnd != 0 && position == cursor->runStart + cursor->runLength) {
        LineRun* r = nullptr;
        if (lc::ErrCode err = NextCursorRun(cursor, &r, 0); err != lc::kNoErr)
            return err;
    }
    // The run is locked here and not taken from the loops, because a search that found no further
    // run has released the list.
    return GiveRun(cursor, run);
}
