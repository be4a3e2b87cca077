/*
 * Moves a text cursor forward to the next line start, or backward run by run, working the line
 * fields out again on the way back. PrevCursorRunLoaded builds on PrevCursorRun, which repeats
 * StepCursorRunBack, which picks one of two helpers by whether the run before lies in the current
 * block. The helpers write the cursor in place and may stop halfway, so their callers keep a copy
 * and put it back on failure.
 */
#include "text/CursorStep.h"

namespace {

HSTORELIST LinesOf(const TextCursor* cursor)
{
    return cursor->storage->lists[kSlotLineRuns];
}

// Gives `r` to *run, or releases the line runs when the caller asked for none.
void Give(const TextCursor* cursor, LineRun* r, LineRun** run)
{
    if (run)
        *run = r;
    else
        static_cast<void>(FSReleaseElement(LinesOf(cursor)));
}

// The last run of the previous block (the target) becomes current; its line is found by
// walking the block from its first line. A line's height is that of its first run, and each
// line lies below the ones before it by their heights, as a forward walk counts them.
lc::ErrCode EnterPreviousBlockAt(TextCursor* cursor, std::int32_t target, bool* none)
{
    while (target < cursor->blockFirstRun) {
        const std::int32_t before = cursor->block;
        if (lc::ErrCode err = PrevCursorBlock(cursor, nullptr, 1); err != lc::kNoErr)
            return err;
        if (cursor->block == before) {
            *none = true;   // no block before: nothing to land on
            return lc::kNoErr;
        }
    }
    if (target >= cursor->blockFirstRun + cursor->blockRuns)
        return kErrStoreDamaged;

    std::int32_t position = cursor->blockStart;
    std::int16_t y = cursor->leadingHeight;
    std::int16_t firstHeight = 0;
    cursor->lineFirstRun = cursor->blockFirstReal;
    cursor->lineStart = position;
    for (std::int32_t i = cursor->blockFirstReal; i < target; ++i) {
        LineRun* r = nullptr;
        if (lc::ErrCode err = LockCursorLineRun(cursor, i, &r); err != lc::kNoErr)
            return err;
        if (i == cursor->lineFirstRun)
            firstHeight = r->height;
        position += r->length;
        // Take a block at 100 with leading height 2 and runs of lengths 5 (continuing), 3 (ending
        // the line) and 4, the first of them 12 high. When the loop reaches the third run,
        // position is 108 and y is 14, and its line starts there.
        if (!LineRunContinues(*r)) {
            y = static_cast<std::int16_t>(y + firstHeight);
            cursor->lineStart = position;
            cursor->lineFirstRun = i + 1;
        }
    }
    LineRun* r = nullptr;
    if (lc::ErrCode err = LockCursorLineRun(cursor, target, &r); err != lc::kNoErr)
        return err;
    cursor->lineY = y;
    // When the target opens its line the loop has not read its height, and firstHeight still
    // belongs to the line before.
    cursor->lineHeight = cursor->lineFirstRun == target ? r->height : firstHeight;
    cursor->run = target;
    cursor->runLength = r->length;
    // Counted back from the block's end, which holds only because the target is the block's last
    // run.
    cursor->runStart = cursor->blockStart + cursor->blockChars - r->length;
    cursor->sameLine = 0;
    cursor->joinKind = 0;
    return lc::kNoErr;
}

// The run before the current one in the same block becomes current. When it ends its line,
// that line is found by walking back over the runs that continue into it.
lc::ErrCode StepBackInBlock(TextCursor* cursor, std::int32_t target)
{
    LineRun* r = nullptr;
    if (lc::ErrCode err = LockCursorLineRun(cursor, target, &r); err != lc::kNoErr)
        return err;
    const std::uint16_t length = r->length;
    const bool continues = LineRunContinues(*r);
    const bool join = (r->kind & kLineRunKindMask) == kLineRunKindJoin;
    std::int16_t firstHeight = r->height;
    cursor->run = target;
    cursor->runStart -= length;
    cursor->runLength = length;
    cursor->sameLine = continues ? 1 : 0;
    cursor->joinKind = join ? 1 : 0;
    if (continues)
        return lc::kNoErr;   // on the line of the run the cursor came from

    // The walk back must not pull runs ahead of blockFirstReal into a line that starts at or after
    // it. Only a target below that mark, or a cursor past the last block, may go down to
    // blockFirstRun.
    std::int32_t lower = cursor->blockFirstRun;
    if (cursor->block != kPastLastBlock && target >= cursor->blockFirstReal)
        lower = cursor->blockFirstReal;
    std::int32_t first = target;
    std::int32_t before = 0;
    for (std::int32_t i = target - 1; i >= lower; --i) {
        LineRun* p = nullptr;
        if (lc::ErrCode err = LockCursorLineRun(cursor, i, &p); err != lc::kNoErr)
            return err;
        if (!LineRunContinues(*p))
            break;
        before += p->length;
        firstHeight = p->height;
        first = i;
    }
    // Say the cursor leaves run 6 at 110 with lineY 40, run 5 has length 4 and ends its line, and
    // run 4 has length 6, height 12 and continues into it. Then runStart is 106, the line starts
    // at 100 with run 4, and lineY becomes 28.
    cursor->lineFirstRun = first;
    cursor->lineStart = cursor->runStart - before;
    cursor->lineY = static_cast<std::int16_t>(cursor->lineY - firstHeight);
    cursor->lineHeight = firstHeight;
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode AdvanceCursorRuns(TextCursor* cursor, LineRun** run, std::int16_t pastEnd)
{
    if (run)
        *run = nullptr;
    LineRun* r = nullptr;
    lc::ErrCode err = lc::kNoErr;
    // The step comes before the test, so a cursor already at a line start still moves on to the
    // next line instead of staying.
    do {
        err = NextCursorRun(cursor, &r, pastEnd);
    } while (err == lc::kNoErr && r != nullptr && cursor->run > cursor->lineFirstRun);
    if (err == lc::kNoErr)
        Give(cursor, r, run);
    return err;
}

lc::ErrCode StepCursorRunBack(TextCursor* cursor, LineRun** run)
{
    if (run)
        *run = nullptr;
    if (cursor == nullptr || cursor->storage == nullptr ||
        cursor->storage->lists[kSlotLineRuns] == 0 || cursor->storage->lists[kSlotBlocks] == 0)
        return kErrCursorNoText;
    if (cursor->run == 0)
        return lc::kNoErr;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(LinesOf(cursor)));
    // A negative run index is taken as past the end, so the run before it is the last in the list;
    // an empty list gives -1 and ends the call.
    const std::int32_t target = cursor->run < 0 ? count - 1 : cursor->run - 1;
    if (target < 0)
        return lc::kNoErr;

    const TextCursor saved = *cursor;
    bool none = false;
    lc::ErrCode err = target < cursor->blockFirstRun
                          ? EnterPreviousBlockAt(cursor, target, &none)
                          : StepBackInBlock(cursor, target);
    if (err == lc::kNoErr && none) {
        *cursor = saved;
        return lc::kNoErr;
    }
    LineRun* r = nullptr;
    if (err == lc::kNoErr)
        err = LockCursorLineRun(cursor, target, &r);
    if (err != lc::kNoErr) {
        *cursor = saved;
        static_cast<void>(FSReleaseElement(LinesOf(cursor)));
        return err;
    }
    Give(cursor, r, run);
    return lc::kNoErr;
}

lc::ErrCode PrevCursorRun(TextCursor* cursor, LineRun** run)
{
    if (run)
        *run = nullptr;
    if (cursor == nullptr)
        return kErrCursorNoText;
    // Taken once, before the loop, so a failure after several zero-length runs undoes all of the
    // steps and not just the last.
    const TextCursor saved = *cursor;
    for (;;) {
        LineRun* r = nullptr;
        const lc::ErrCode err = StepCursorRunBack(cursor, &r);
        if (err != lc::kNoErr || r == nullptr) {
            *cursor = saved;
            if (cursor->storage && cursor->storage->lists[kSlotLineRuns])
                static_cast<void>(FSReleaseElement(LinesOf(cursor)));
            return err;
        }
        if (r->length != 0) {
            Give(cursor, r, run);
            return lc::kNoErr;
        }
    }
}

lc::ErrCode PrevCursorRunLoaded(TextCursor* cursor, LineRun** run)
{
    if (run)
        *run = nullptr;
    // Without this first load, a cursor in the middle of a line would step to an earlier run of
    // that same line rather than to the line before.
    if (lc::ErrCode err = LoadCursorRun(cursor, nullptr); err != lc::kNoErr)
        return err;
    LineRun* r = nullptr;
    if (lc::ErrCode err = PrevCursorRun(cursor, &r); err != lc::kNoErr || r == nullptr)
        return err;
    return LoadCursorRun(cursor, run);
}
