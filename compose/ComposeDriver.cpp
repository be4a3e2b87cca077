// The composition driver: one pass composes a story's text block after block in thread
// order, from a restart point found in the stored lines, until the text is placed, the limit
// block is passed or the blocks after the must-reach block are still valid.
#include "compose/ComposeState.h"

#include "compose/ComposeRows.h"
#include "compose/FontCache.h"
#include "compose/Recompose.h"

#include "store/PageRecords.h"
#include "store/PageObjectLists.h"
#include "store/PubContext.h"
#include "store/Threads.h"
#include "store/services/EditServices.h"
#include "store/services/ShellServices.h"
#include "store/services/ToolsServices.h"
#include "text/OpenStoryList.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

ComposeCounters g_lastCounters;

constexpr lc::ErrCode kErrBlockObjectMissing = 5404;

std::int16_t Clamp16(std::int32_t v)
{
    return static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
}

// Compared unsigned: -1 never stops a pass.
bool Past(std::int32_t index, std::int32_t bound)
{
    return static_cast<std::uint32_t>(index) > static_cast<std::uint32_t>(bound);
}

// The object list holding the text blocks of page `pageId` (a master's with `onMaster`).
lc::ErrCode BlockObjectList(ComposeState* state, std::int32_t pageId, bool onMaster,
                            int beside, HSTORELIST* out)
{
    *out = 0;
    const DocumentState& g = CurrentPub();
    if (beside == 0 && !onMaster && pageId == g.page.id && state->ctx.pageObjects != 0 &&
        state->ctx.store == g.store) {
        *out = state->ctx.pageObjects;
        return lc::kNoErr;
    }
    std::int16_t listId = -1;
    const PageListIds lists{g.settings.pageListId, g.settings.masterListId,
                            g.settings.pasteboardListId};
    if (lc::ErrCode err =
            FindPageObjectListId(state->ctx.store, lists, pageId, onMaster, beside, &listId);
        err != lc::kNoErr)
        return err;
    if (listId == -1)
        return lc::Fail(kErrBlockObjectMissing);
    for (std::int32_t i = 0; i < state->openedCount; ++i)
        if (state->openedListIds[i] == listId) {
            *out = state->openedLists[i];
            return lc::kNoErr;
        }
    if (state->openedCount >= static_cast<std::int32_t>(std::size(state->openedLists))) {
        lc::IgnoreCode(FSCloseList(state->openedLists[0]), "the oldest list opened");
        std::move(state->openedLists + 1, state->openedLists + state->openedCount,
                  state->openedLists);
        std::move(state->openedListIds + 1, state->openedListIds + state->openedCount,
                  state->openedListIds);
        --state->openedCount;
    }
    HSTORELIST list = 0;
    if (lc::ErrCode err = OpenObjectList(state->ctx.store, listId, 1, &list); err != lc::kNoErr)
        return err;
    state->openedLists[state->openedCount] = list;
    state->openedListIds[state->openedCount] = listId;
    ++state->openedCount;
    *out = list;
    return lc::kNoErr;
}

// Reads / writes the text block object of the current block.
lc::ErrCode ReadBlockObject(ComposeState* state, SEGMENT* seg)
{
    return FSReadBytes(state->blockObjects, state->blockSegIndex, 1, seg);
}

lc::ErrCode WriteBlockObject(ComposeState* state, const SEGMENT& seg)
{
    auto* element = reinterpret_cast<SEGMENT*>(
        FSLockElement(state->blockObjects, state->blockSegIndex, 0));
    if (!element) {
        const lc::ErrCode err = FSIterStatus(state->blockObjects);
        return err != lc::kNoErr ? err : lc::Fail(kErrStoreDamaged);
    }
    *element = seg;
    const lc::ErrCode err = MarkListDirty(state->blockObjects);
    lc::IgnoreCode(FSReleaseElement(state->blockObjects), "written");
    return err;
}

void InvalBlock(ComposeState* state)
{
    if (!state->interactive || state->drawNothing || state->blockSegIndex < 0)
        return;
    const ToolsServices* tools = nullptr;
    if (GetServices(&tools) != lc::kNoErr || !tools)
        return;
    SEGMENT seg{};
    if (ReadBlockObject(state, &seg) == lc::kNoErr)
        tools->invalSegment(&seg);
}

// The frame holding the current block (its text block object is the counterpart of a frame's
// text content) and the frame its next thread link names.
struct BlockFrame {
    bool framed = false;
    bool nextLink = false;    // the frame has a next-frame link
    bool nextEmpty = false;   // ... to a frame that holds nothing yet
    SEGMENT frame{};
    SEGMENT object{};         // the text block object
};

lc::ErrCode ReadBlockFrame(ComposeState* state, BlockFrame* out)
{
    *out = BlockFrame{};
    if (lc::ErrCode err = ReadBlockObject(state, &out->object); err != lc::kNoErr)
        return err;
    if ((out->object.flags & kSegCounterpart) == 0 ||
        (out->object.frameFlags & kFrameIsContent) == 0)
        return lc::kNoErr;
    SEGMENT* frame = LockTextBlockFrame(&out->object, state->blockObjects);
    if (!frame)
        return lc::kNoErr;
    out->frame = *frame;
    lc::IgnoreCode(FSReleaseElement(state->blockObjects), "copied");
    out->framed = true;
    out->nextLink = HasNextLink(&out->frame);
    if (out->nextLink) {
        SEGITER it{};
        if (const SEGMENT* next = NextThreadFrame(&out->frame, &it, true))
            out->nextEmpty = (next->frameFlags & kFrameIsFrame) != 0 && next->contentKey == -1;
        EndSegIter(&it);
    }
    return lc::kNoErr;
}

// Writes the thread state into the frame content that the text block object stands for.
lc::ErrCode WriteCounterpartThreadState(ComposeState* state, const SEGMENT& object,
                                        std::uint8_t threadState)
{
    if (object.text.counterpartListId == -1 || object.text.counterpartKey == -1)
        return lc::kNoErr;
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(state->ctx.store, object.text.counterpartListId, 1, &list);
        err != lc::kNoErr)
        return err;
    lc::ErrCode err = lc::kNoErr;
    const std::int32_t at = FSIndexOfId(list, object.text.counterpartKey);
    if (at >= 0) {
        if (auto* content = reinterpret_cast<SEGMENT*>(FSLockElement(list, at, 0))) {
            if (content->text.option41 != threadState) {
                content->text.option41 = threadState;
                err = MarkListDirty(list);
            }
            lc::IgnoreCode(FSReleaseElement(list), "written");
        } else {
            err = FSIterStatus(list);
        }
    }
    const lc::ErrCode closed = FSCloseList(list);
    return err != lc::kNoErr ? err : closed;
}

// Deletes the blocks after the current one (their text block objects on the current block's
// page, their block records and their line records): they are not part of the thread.
lc::ErrCode DeleteFollowingBlocks(ComposeState* state)
{
    StoryStorage* storage = state->storage;
    if (state->blockIndex + 1 >= BlockRecordCount(storage))
        return lc::kNoErr;
    const std::int32_t extra = LineRecordCount(storage) - state->lineIndex;
    if (extra > 0)
        if (lc::ErrCode err = RemoveLineRecords(storage, state->lineIndex, extra); err != lc::kNoErr)
            return err;
    PUBCONTEXT ctx = state->ctx;
    ctx.pageListId = FSGetListId(state->blockObjects);
    return RemoveTrailingBlocks(state->storyId, state->blockIndex, &ctx);
}

// Steps the progress indicator after a block (mode bit 4: blocks, or with bit 6 characters)
// and, in autoflow, polls it for a cancel, which ends the pass after this block.
void StepComposeProgress(ComposeState* state)
{
    ++state->blocksDone;
    const bool step = (state->mode & kComposeStepPerBlock) != 0;
    if (!step && !state->autoflow)
        return;
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) != lc::kNoErr || !shell)
        return;
    bool goOn = true;
    if (step) {
        const std::int32_t at = state->position < 0 ? state->storyLength : state->position;
        const std::int32_t done = (state->mode & kComposeProgressChars) != 0
                                      ? std::max(at - state->composedBefore, 0)
                                      : state->blocksDone;
        goOn = shell->stepProgress(done);
    }
    if (state->autoflow && (!goOn || !shell->pollProgressCancel()))
        state->interrupted = true;
}

// Opens the pass's own progress level (mode bit 7): blocks from the start block to the limit
// (characters with bit 6), shown after 3 seconds. True when a level was opened.
bool BeginComposeProgress(ComposeState* state)
{
    if ((state->mode & kComposeOwnProgress) == 0)
        return false;
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) != lc::kNoErr || !shell)
        return false;
    const std::int32_t blocks = BlockRecordCount(state->storage);
    const std::int32_t last =
        state->limit < 0 || state->limit >= blocks ? blocks - 1 : state->limit;
    const std::int32_t total = (state->mode & kComposeProgressChars) != 0
                                   ? std::max(state->storyLength - state->composedBefore, 0)
                                   : std::max(last - state->startBlock + 1, 0);
    const std::int16_t noCancel = (state->mode & kComposeProgressFlagClear) != 0 ? 0 : 1;
    if (shell->beginProgress(noCancel, 3, total) != lc::kNoErr)
        return false;
    if ((state->mode & kComposeKeepProgressTexts) == 0) {
        shell->setProgressLine1(kRecomposeOneStoryString, nullptr, nullptr);
        shell->setProgressLine2(kComposeProgressLine2, nullptr, nullptr);
    }
    return true;
}

void EndComposeProgress()
{
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) == lc::kNoErr && shell)
        shell->endProgress();
}

}  // namespace

std::uint16_t& ComposeFlags()
{
    static std::uint16_t flags = 0;
    return flags;
}

std::int32_t& ComposeInsertedLines()
{
    static std::int32_t count = 0;
    return count;
}

std::int32_t& ComposeMovedChars()
{
    static std::int32_t count = 0;
    return count;
}

const ComposeCounters& LastComposeCounters()
{
    return g_lastCounters;
}

ComposeCounters& PassComposeCounters()
{
    return g_lastCounters;
}

// Opens block `index` into the state: its record, its text block object and its limits.
lc::ErrCode OpenComposeBlock(ComposeState* state, std::int32_t index)
{
    state->blockIndex = -1;
    StoryBlockRecord record{};
    if (lc::ErrCode err = ReadBlockRecord(state->storage, index, &record); err != lc::kNoErr)
        return err;
    const bool onMaster = (record.flags & kBlockOnMaster) != 0;
    // The text block lies in its page's object list, or, since the two pages of a spread keep
    // their objects in the list of the one the program enters, in that of the page beside it.
    HSTORELIST list = 0;
    std::int32_t at = -1;
    SEGMENT seg{};
    for (const int beside : {0, -1, 1}) {
        HSTORELIST candidate = 0;
        if (lc::ErrCode err = BlockObjectList(state, record.pageId, onMaster, beside, &candidate);
            err != lc::kNoErr) {
            if (beside == 0 && err != kErrBlockObjectMissing)
                return err;
            continue;
        }
        if (FindStoryTextBlock(state->storyId, record.key, candidate, &at, &seg) == lc::kNoErr &&
            at >= 0) {
            list = candidate;
            break;
        }
    }
    if (list == 0 || at < 0)
        return lc::Fail(kErrBlockObjectMissing);
    const bool samePage = state->blockPageId == record.pageId;
    state->pageHasChars = samePage && (state->pageHasChars || state->blockChars > 0);
    state->blockIndex = index;
    state->block = record;
    state->blockPageId = record.pageId;
    state->blockOnMaster = onMaster ? 1 : 0;
    state->blockObjects = list;
    state->blockSegIndex = at;
    state->bounds = seg.bounds;
    state->allowedDepth = record.height;
    state->width = record.width;
    state->wrapList = 0;
    state->oldDepth = record.usedDepth;
    // The depth limit word of the object (52, else 50), in whole default line heights.
    std::int32_t limit = seg.text.reserved52 != 0 ? seg.text.reserved52 : seg.text.reserved50;
    const std::int32_t unit = std::max<std::int32_t>(state->defaultLineHeight, 1);
    if (limit > 0 && limit < state->allowedDepth)
        limit = (limit + unit - 1) / unit * unit;
    state->depthLimit = Clamp16(limit);
    state->growLimit = state->allowedDepth;
    if (state->fitLast && index == BlockRecordCount(state->storage) - 1)
        state->growLimit = Clamp16(32767 - std::max<std::int32_t>(seg.bounds.top, 0));
    state->blockChars = 0;
    state->blockLines = 0;
    state->blockDepth = 0;
    state->blockRows = 0;
    state->blockTextRows = 0;
    state->blockFull = false;
    state->blockChanged = false;
    state->keepChainOpen = false;
    state->blockNetLines = ComposeInsertedLines();
    state->blockMovedChars = ComposeMovedChars();
    return lc::kNoErr;
}

// Writes the text block object's depth, first-block byte and thread state (2 the text ends
// here, 3 it goes on, 4 this is the last block and text is left over); the block record takes
// the object's minimum depth when it is deeper, and its page when the object moved.
lc::ErrCode UpdateTextBlockObject(ComposeState* state, std::uint8_t threadState)
{
    SEGMENT seg{};
    if (lc::ErrCode err = ReadBlockObject(state, &seg); err != lc::kNoErr)
        return err;
    const std::int16_t minimum = static_cast<std::int16_t>(seg.text.reserved50);
    if (minimum > state->block.usedDepth)
        state->block.usedDepth = minimum;
    const std::int16_t oldDepth = seg.text.depth;
    seg.text.depth = state->block.usedDepth;
    seg.text.option40 = state->blockIndex == 0 ? 1 : 0;
    seg.text.option41 = threadState;
    if (state->growLimit > state->block.height || state->block.height != state->allowedDepth) {
        // A growing block's object follows its depth.
        ShortRect r = seg.bounds;
        if (state->allowedDepth > r.bottom - r.top)
            r.bottom = Clamp16(r.top + state->allowedDepth);
        seg.bounds = r;
    }
    if (lc::ErrCode err = WriteBlockObject(state, seg); err != lc::kNoErr)
        return err;
    if (oldDepth != seg.text.depth)
        InvalBlock(state);
    return lc::kNoErr;
}

// Finishes the current block: its record and object brought up to date, the count changes
// passed on, the thread followed (frames) or extended (autoflow) when text is left after the
// story's last block, and the next block opened.
lc::ErrCode FinishTextBlock(ComposeState* state)
{
    StoryStorage* storage = state->storage;
    StoryBlockRecord& record = state->block;
    const std::int32_t oldChars = record.charCount;
    const std::int32_t oldLines = record.lineCount;
    const std::int32_t movedChars = ComposeMovedChars() - state->blockMovedChars;
    const std::int32_t netLines = ComposeInsertedLines() - state->blockNetLines;
    record.charCount = static_cast<std::uint16_t>(std::clamp(state->blockChars, 0, 0xFFFF));
    record.lineCount = static_cast<std::uint16_t>(std::clamp(state->blockLines, 0, 0xFFFF));
    record.height = state->allowedDepth;
    record.usedDepth = std::min<std::int16_t>(state->blockDepth, 32767);
    if (state->blockLines > 0 && state->lineIndex > 0) {
        // The gap left at the bottom because the next row did not fit is no depth of the text.
        LineRecord last{};
        if (FSReadBytes(storage->lists[kSlotLineRuns], state->lineIndex - 1, 1, &last) ==
                lc::kNoErr &&
            last.charCount == 0 && LineRecordKind(last) == kRecordBottomSpace)
            record.usedDepth = Clamp16(std::max(record.usedDepth - last.height, 0));
    }
    if (record.usedDepth == 0 && record.charCount > 0) {
        LineRecord line{};
        record.usedDepth = ReadLineRecord(storage, state->lineIndex, &line) == lc::kNoErr
                               ? line.baseline
                               : Clamp16(2 * state->defaultLineHeight);
        if (record.usedDepth == 0)
            record.usedDepth = Clamp16(2 * state->defaultLineHeight);
    }
    record.flags = static_cast<std::uint16_t>(record.flags & ~(kBlockRecompose | kBlockRecomposeToEnd));
    if (lc::ErrCode err = WriteBlockRecord(storage, state->blockIndex, record); err != lc::kNoErr)
        return err;
    const std::int32_t next = state->blockIndex + 1;
    if (lc::ErrCode err = ShiftBlockCounts(storage, next, state->blockChars - oldChars - movedChars,
                                           false);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = ShiftBlockCounts(storage, next, state->blockLines - oldLines - netLines,
                                           true);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = UpdateBlockMarkers(state); err != lc::kNoErr)
        return err;
    StepComposeProgress(state);

    // A block in a frame: the thread decides what follows it. Blocks after it that the thread
    // does not lead to are deleted; while the next frame is still empty the text goes there.
    const bool textLeft = state->position >= 0 && state->position < state->storyLength;
    BlockFrame frame;
    if (lc::ErrCode err = ReadBlockFrame(state, &frame); err != lc::kNoErr)
        return err;
    bool lastHere = next >= BlockRecordCount(storage);
    bool followersLeft = false;
    if (frame.framed && !lastHere) {
        if (frame.nextLink && frame.nextEmpty) {
            lastHere = true;
            followersLeft = true;
            if (!textLeft) {
                if (lc::ErrCode err = DeleteFollowingBlocks(state); err != lc::kNoErr)
                    return err;
                followersLeft = false;
            }
        } else if (!frame.nextLink) {
            if (lc::ErrCode err = DeleteFollowingBlocks(state); err != lc::kNoErr)
                return err;
            lastHere = true;
        }
    }

    std::uint8_t thread = kThreadEndsHere;
    if (textLeft)
        thread = lastHere ? kThreadOverset : kThreadContinues;
    const bool flowOn = textLeft && lastHere && !state->interrupted;
    const bool intoFrame = flowOn && frame.framed && frame.nextLink && frame.nextEmpty;
    if (intoFrame)
        thread = kThreadContinues;
    if (lc::ErrCode err = UpdateTextBlockObject(state, thread); err != lc::kNoErr)
        return err;
    if (state->blockChanged)
        InvalBlock(state);

    // Text left after the story's last block: into the thread's next frame, or (autoflow) into
    // a new text block the tools place.
    const std::int32_t blocksBefore = BlockRecordCount(storage);
    if (intoFrame) {
        if (lc::ErrCode err = WriteCounterpartThreadState(state, frame.object, kThreadContinues);
            err != lc::kNoErr)
            return err;
        const ToolsServices* tools = nullptr;
        if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = tools->flowIntoNextFrame(state, &frame.frame, 0); err != lc::kNoErr)
            return err;
    } else if (flowOn && state->autoflow && !followersLeft) {
        const ToolsServices* tools = nullptr;
        if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
            return err;
        if (tools->autoflowNextBlock(state) != 0 && BlockRecordCount(storage) > blocksBefore) {
            // The block continues in the new one.
            if (lc::ErrCode err = UpdateTextBlockObject(state, kThreadContinues); err != lc::kNoErr)
                return err;
        }
    }
    if (state->error != lc::kNoErr)
        return state->error;

    state->pageHasChars = state->pageHasChars || state->blockChars > 0;
    const bool openNext = !followersLeft && next < BlockRecordCount(storage) &&
                          (!lastHere || BlockRecordCount(storage) > blocksBefore);
    if (openNext) {
        if (lc::ErrCode err = OpenComposeBlock(state, next); err != lc::kNoErr)
            return err;
        state->block.flags |= kBlockRecompose;
        state->blockFirstLine = state->lineIndex;
        state->forceRow = true;
        return lc::kNoErr;
    }
    if (!followersLeft) {
        // Past the last block: the stored lines after the composed ones belong to no block.
        const std::int32_t extra = LineRecordCount(storage) - state->lineIndex;
        if (extra > 0) {
            if (lc::ErrCode err = RemoveLineRecords(storage, state->lineIndex, extra);
                err != lc::kNoErr)
                return err;
        }
    }
    state->blockIndex = -1;
    return lc::kNoErr;
}

// All text is placed and the current block is the first after it: the stored lines from
// here on belong to no text, and the blocks from here on hold nothing.
lc::ErrCode EmptyBlocksAfterText(ComposeState* state)
{
    StoryStorage* storage = state->storage;
    const std::int32_t extra = LineRecordCount(storage) - state->lineIndex;
    if (extra > 0)
        if (lc::ErrCode err = RemoveLineRecords(storage, state->lineIndex, extra); err != lc::kNoErr)
            return err;
    for (std::int32_t b = state->blockIndex; b < BlockRecordCount(storage); ++b) {
        StoryBlockRecord record{};
        if (lc::ErrCode err = ReadBlockRecord(storage, b, &record); err != lc::kNoErr)
            return err;
        if (record.charCount == 0 && record.lineCount == 0)
            continue;
        record.charCount = 0;
        record.lineCount = 0;
        if (lc::ErrCode err = WriteBlockRecord(storage, b, record); err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

// The pass stops for waiting input after the current row: the line record where it stopped
// is marked (line-making mode 1) so that the next pass starts there, and the block record keeps
// the block flagged with counts that take in what the pass composed into it.
lc::ErrCode SuspendComposeBlock(ComposeState* state)
{
    StoryStorage* storage = state->storage;
    if (state->lineMode == 1 && state->lineIndex < LineRecordCount(storage)) {
        LineRecord line{};
        if (lc::ErrCode err = ReadLineRecord(storage, state->lineIndex, &line); err != lc::kNoErr)
            return err;
        if (state->lineIndex < LineRecordCount(storage)) {
            line.flagsB |= kLineBRecompose;
            if (lc::ErrCode err = WriteLineRecord(storage, state->lineIndex, line);
                err != lc::kNoErr)
                return err;
        }
    }
    StoryBlockRecord& record = state->block;
    const std::int32_t ownChars =
        record.charCount + ComposeMovedChars() - state->blockMovedChars;
    const std::int32_t ownLines =
        record.lineCount + ComposeInsertedLines() - state->blockNetLines;
    // When the counts fell behind, the block took characters or lines of the blocks after it.
    const std::int32_t chars = std::max(state->blockChars, ownChars);
    const std::int32_t lines = std::max(state->blockLines, ownLines);
    record.charCount = static_cast<std::uint16_t>(std::clamp(chars, 0, 0xFFFF));
    record.lineCount = static_cast<std::uint16_t>(std::clamp(lines, 0, 0xFFFF));
    record.flags |= kBlockRecompose;
    if (lc::ErrCode err = WriteBlockRecord(storage, state->blockIndex, record); err != lc::kNoErr)
        return err;
    const std::int32_t next = state->blockIndex + 1;
    if (lc::ErrCode err = ShiftBlockCounts(storage, next, chars - ownChars, false);
        err != lc::kNoErr)
        return err;
    return ShiftBlockCounts(storage, next, lines - ownLines, true);
}

// Finds where the pass starts: the line after the last paragraph end before the start (or
// exactly the start with kComposeStartExactly), moved back to an earlier kept-together space;
// the block, counts, position and formatting there go into the state.
lc::ErrCode FindComposeStart(ComposeState* state, std::int32_t startBlock, std::int32_t startLine)
{
    StoryStorage* storage = state->storage;
    const std::int32_t blocks = BlockRecordCount(storage);
    const std::int32_t lines = LineRecordCount(storage);
    std::vector<StoryBlockRecord> records(static_cast<std::size_t>(blocks));
    if (blocks > 0) {
        if (lc::ErrCode err = FSReadBytes(storage->lists[kSlotBlocks], 0,
                                          static_cast<std::uint32_t>(blocks), records.data());
            err != lc::kNoErr)
            return err;
    }
    startBlock = std::clamp(startBlock, 0, std::max(blocks - 1, 0));
    std::int32_t firstLine = 0;
    for (std::int32_t b = 0; b < startBlock; ++b)
        firstLine += records[b].lineCount;
    if (startLine < 0)
        startLine = firstLine;
    startLine = std::clamp(startLine, 0, lines);
    firstLine = std::min(firstLine, lines);

    // The stored lines before the start: from the start of the block before the start block.
    std::int32_t scanFrom = firstLine;
    std::int32_t scanBlock = startBlock;
    if (scanBlock > 0) {
        --scanBlock;
        scanFrom -= records[scanBlock].lineCount;
        scanFrom = std::max(scanFrom, 0);
    }
    std::vector<LineRecord> before(static_cast<std::size_t>(std::max(startLine - scanFrom, 0)));
    if (!before.empty()) {
        if (lc::ErrCode err = FSReadBytes(storage->lists[kSlotLineRuns], scanFrom,
                                          static_cast<std::uint32_t>(before.size()), before.data());
            err != lc::kNoErr)
            return err;
    }
    std::int32_t restart = startLine;
    if ((state->mode & kComposeStartExactly) == 0) {
        // Back to the line after the last paragraph end (the story's start when none is near).
        std::int32_t at = startLine;
        while (at > scanFrom) {
            const LineRecord& r = before[static_cast<std::size_t>(at - 1 - scanFrom)];
            if (r.charCount > 0 && LineEndKind(r) == kEndParagraph)
                break;
            --at;
        }
        if (at == scanFrom && scanFrom > 0) {
            // No paragraph end in the two blocks: walk further back, block by block.
            std::int32_t from = scanFrom;
            std::int32_t blockOf = scanBlock;
            bool found = false;
            while (!found && blockOf > 0) {
                --blockOf;
                const std::int32_t n = records[blockOf].lineCount;
                from = std::max(from - n, 0);
                std::vector<LineRecord> more(static_cast<std::size_t>(scanFrom - from));
                if (!more.empty()) {
                    if (lc::ErrCode err = FSReadBytes(storage->lists[kSlotLineRuns], from,
                                                      static_cast<std::uint32_t>(more.size()),
                                                      more.data());
                        err != lc::kNoErr)
                        return err;
                }
                for (std::int32_t k = static_cast<std::int32_t>(more.size()); k > 0; --k) {
                    const LineRecord& r = more[static_cast<std::size_t>(k - 1)];
                    if (r.charCount > 0 && LineEndKind(r) == kEndParagraph) {
                        at = from + k;
                        found = true;
                        break;
                    }
                }
                before.insert(before.begin(), more.begin(), more.end());
                scanFrom = from;
                scanBlock = blockOf;
                if (!found)
                    at = from;
            }
        }
        restart = at;
        // An earlier kept-together space in the lines scanned: the rows after it moved on
        // together and may come back.
        for (std::int32_t k = restart; k > scanFrom; --k) {
            const LineRecord& r = before[static_cast<std::size_t>(k - 1 - scanFrom)];
            if (r.charCount == 0 && LineRecordKind(r) == kRecordKeepSpace) {
                restart = k - 1;
                break;
            }
            if (k < restart && r.charCount > 0 && LineEndKind(r) == kEndParagraph)
                break;
        }
    }

    // The block holding the restart line, and the counts before it.
    std::int32_t block = 0;
    std::int32_t lineBase = 0;
    std::int32_t charBase = 0;
    while (block < blocks - 1 && lineBase + records[block].lineCount <= restart &&
           !(lineBase + records[block].lineCount == restart && restart == lines)) {
        lineBase += records[block].lineCount;
        charBase += records[block].charCount;
        ++block;
    }
    // A restart on a block boundary belongs to the block after it, unless that is past the
    // start block.
    if (block > startBlock) {
        block = startBlock;
        lineBase = 0;
        charBase = 0;
        for (std::int32_t b = 0; b < block; ++b) {
            lineBase += records[b].lineCount;
            charBase += records[b].charCount;
        }
        restart = std::max(restart, lineBase);
    }
    std::vector<LineRecord> inBlock(static_cast<std::size_t>(std::max(restart - lineBase, 0)));
    if (!inBlock.empty()) {
        if (lc::ErrCode err = FSReadBytes(storage->lists[kSlotLineRuns], lineBase,
                                          static_cast<std::uint32_t>(inBlock.size()),
                                          inBlock.data());
            err != lc::kNoErr)
            return err;
    }
    std::int32_t chars = 0;
    std::int32_t depth = 0;
    std::int32_t textRows = 0;
    std::int32_t paraRows = 0;
    bool lastEnded = true;
    bool rowStart = true;
    for (const LineRecord& r : inBlock) {
        chars += r.charCount;
        if (rowStart)
            depth += r.height;
        const std::uint16_t kind = LineRecordKind(r);
        const bool text = kind == kRecordText || kind == kRecordEmpty;
        if (text && rowStart) {
            ++textRows;
            ++paraRows;
        }
        rowStart = !LineContinuesRow(r) || !text;
        if (text && !LineContinuesRow(r)) {
            lastEnded = LineEndKind(r) == kEndParagraph;
            if (lastEnded)
                paraRows = 0;
        }
    }
    if (inBlock.empty() && restart > 0) {
        // The first line of the block: the paragraph state from the line before.
        LineRecord prev{};
        lastEnded = true;
        for (std::int32_t k = restart - 1; k >= 0; --k) {
            if (lc::ErrCode err = FSReadBytes(storage->lists[kSlotLineRuns], k, 1, &prev);
                err != lc::kNoErr)
                return err;
            if (prev.charCount > 0 || LineRecordKind(prev) <= kRecordEmpty) {
                lastEnded = LineEndKind(prev) == kEndParagraph;
                break;
            }
        }
    }

    // Earlier blocks of the story on the same page that hold text.
    state->pageHasChars = false;
    for (std::int32_t b = block - 1; b >= 0 && records[b].pageId == records[block].pageId; --b)
        if (records[b].charCount > 0)
            state->pageHasChars = true;

    if (lc::ErrCode err = OpenComposeBlock(state, block); err != lc::kNoErr)
        return err;
    state->blockFirstLine = lineBase;
    state->lineIndex = restart;
    state->position = charBase + chars;
    state->blockChars = chars;
    state->blockLines = restart - lineBase;
    state->blockDepth = Clamp16(std::min(depth, 32767));
    state->blockTextRows = textRows;
    state->blockRows = restart - lineBase;
    state->paraStart = lastEnded;
    state->paraRows = lastEnded ? 0 : static_cast<std::int16_t>(paraRows);
    state->afterSpacePending = false;
    state->paraSpaceAfter = 0;
    if (lastEnded && state->position > 0 && restart > 0) {
        // Whether the paragraph before still has its space after to come: the records between
        // its last line and the restart are spaces.
        const HSTORELIST paras = storage->lists[kSlotParaSpecs];
        std::int32_t runIndex = 0, offset = 0;
        std::uint8_t* run = nullptr;
        if (lc::ErrCode err = FindRunAt(paras, CacheOfSlot(storage, kSlotParaSpecs),
                                        state->position - 1, &runIndex, &offset, &run);
            err != lc::kNoErr)
            return err;
        lc::ParaSpec ended{};
        if (run)
            std::memcpy(&ended, run, std::min<std::size_t>(sizeof ended, FSGetListElementSize(paras)));
        lc::IgnoreCode(FSReleaseElement(paras), "read");
        state->paraSpaceAfter = ended.spaceAfter;
        state->afterSpacePending = true;
    }
    if (!lastEnded || state->position < state->storyLength) {
        if (lc::ErrCode err = LoadComposeFormat(state, std::min(state->position, state->storyLength));
            err != lc::kNoErr)
            return err;
        state->paraOptions = state->format.para.optionBits;
        state->paraPrevKeep = state->format.prevKeep;
        if (!lastEnded)
            state->paraSpaceAfter = state->format.para.spaceAfter;
    }
    state->formatStale = false;
    state->forceRow = true;
    state->lineMode = 1;
    return lc::kNoErr;
}

// Inserts a new block record at `index` for the rectangle (page coordinates of the current
// page) and its text block object; the record is removed again when the object cannot be made.
lc::ErrCode CreateAutoflowBlock(ComposeState* state, std::int32_t index, const ShortRect& rect,
                                bool vertical)
{
    StoryStorage* storage = state->storage;
    const HSTORELIST blocks = storage->lists[kSlotBlocks];
    if (blocks == 0 || state->ctx.pageObjects == 0)
        return lc::Fail(lc::kErrRefused);
    const std::int32_t count = BlockRecordCount(storage);
    index = std::clamp(index, 0, count);
    StoryBlockRecord record{};
    const DocumentState& g = CurrentPub();
    record.pageId = g.page.id;
    if (IsOnMasterPage(g.settings))
        record.flags |= kBlockOnMaster;
    const std::int16_t w = Clamp16(rect.right - rect.left);
    const std::int16_t h = Clamp16(rect.bottom - rect.top);
    record.width = vertical ? h : w;
    record.height = vertical ? w : h;
    record.blockListId = -1;
    if (lc::ErrCode err = FSInsertBytes(blocks, index == count ? -2 : index, 1, 0, &record);
        err != lc::kNoErr)
        return err;
    const std::int32_t key = FSIdAtIndex(blocks, index);
    SEGMENT seg = NewSegment(kSegKindText);
    // Marked as a stored object, as every object added to a page is: the page is drawn with
    // it from then on.
    seg.flags = static_cast<std::uint16_t>(seg.flags | kSegShown | kSegMarqueeSelectable);
    seg.bounds = rect;
    // A new text block: no wrap of its own, the thread and option bytes of a block that starts
    // its story's text, on the current layer.
    seg.wrapMode = 2;
    seg.wrapOption = 2;
    seg.text.option40 = 1;
    seg.text.option41 = 2;
    seg.text.option42 = 1;
    seg.text.option43 = 1;
    seg.layerKey = CurrentPub().settings.currentLayerKey;
    seg.text.storyId = state->storyId;
    seg.text.blockEntryId = key;
    seg.text.frameShapeListId = -1;
    seg.text.inlineListId = -1;
    seg.text.counterpartListId = -1;
    seg.text.counterpartKey = -1;
    seg.maskKey = 0;   // no mask
    lc::ErrCode err = FSInsertBytes(state->ctx.pageObjects, -2, 1, 0, &seg);
    if (err != lc::kNoErr) {
        lc::IgnoreCode(FSChangeElements(blocks, 1, index, 1, 0, 0), "the block has no object");
        return err;
    }
    return lc::kNoErr;
}

// Brings the text selection up to date after the pass: text editing places it again with the
// counts of the pass in the block record for the moment.
void SyncSelectionAfterCompose(ComposeState* state)
{
    const EditServices* edit = nullptr;
    if (GetServices(&edit) != lc::kNoErr || !edit)
        return;
    std::int32_t start = 0, length = 0, storyId = -1;
    if (!edit->getTextSelRange(&start, &length, &storyId) || storyId != state->storyId)
        return;
    StoryBlockRecord saved{};
    const bool open = state->blockIndex >= 0 &&
                      ReadBlockRecord(state->storage, state->blockIndex, &saved) == lc::kNoErr;
    if (open) {
        StoryBlockRecord raised = saved;
        raised.charCount = static_cast<std::uint16_t>(
            std::max<std::int32_t>(saved.charCount, std::min(state->blockChars, 0xFFFF)));
        raised.lineCount = static_cast<std::uint16_t>(
            std::max<std::int32_t>(saved.lineCount, std::min(state->blockLines, 0xFFFF)));
        lc::IgnoreCode(WriteBlockRecord(state->storage, state->blockIndex, raised),
                       "put back below");
    }
    if (edit->locateTextSelection() == lc::kNoErr && length == 0)
        edit->startCaret();
    if (open)
        lc::IgnoreCode(WriteBlockRecord(state->storage, state->blockIndex, saved), "restored");
}

// Closes what the pass opened; a story-editor window that shows the story from a text buffer
// of its own (not this storage) reads the composed text again.
void CloseComposeState(ComposeState* state)
{
    const HSTORE store = state->storage->context.store;
    if (IsStoryInStoryEditor(store, state->storyId) && !IsStoryStorageOpen(store, state->storyId))
        lc::IgnoreCode(RefreshStoryEdText(store, state->storyId, state->storage),
                       "the window shows what it had");
    ReleaseStoryLocks(state->storage);
    for (std::int32_t i = 0; i < state->openedCount; ++i)
        lc::IgnoreCode(FSCloseList(state->openedLists[i]), "opened by the pass, read back");
    state->openedCount = 0;
}

// The state zeroed and filled from the context, the storage and the mode word.
lc::ErrCode InitComposeState(ComposeState* state, StoryStorage* storage, std::uint16_t mode,
                             std::int32_t mustReach, std::int32_t limit,
                             std::int32_t stopPosition, std::int16_t reason,
                             std::int32_t composedBefore)
{
    *state = ComposeState{};
    // The run font is program-wide but the state's run-font context is new: start from no run
    // font, so that the first run sets the whole context.
    ClearRunFont();
    GetPubContext(&state->ctx);
    const DocumentState& g = CurrentPub();
    state->currentPageId = g.page.id;
    state->currentPageOnMaster = IsOnMasterPage(g.settings) ? 1 : 0;
    state->defaultLineHeight = 240;
    state->storage = storage;
    state->storyId = storage->storyId;
    state->storyLength = static_cast<std::int32_t>(StoryCharCount(storage));
    state->mode = mode;
    state->interactive = (mode & kComposeInteractive) != 0;
    state->autoflow = (mode & kComposeAutoflow) != 0;
    state->typeAhead = (mode & kComposeTypeAhead) != 0;
    state->handKeysToEdit = (mode & kComposeHandKeyToEdit) != 0;
    state->fitLast = (mode & kComposeFitLast) != 0;
    state->drawNothing = (mode & kComposeDrawNothing) != 0;
    state->reason = reason;
    state->mustReach = mustReach;
    state->limit = limit;
    state->stopPosition = stopPosition;
    state->composedBefore = composedBefore;
    state->blockPageId = INT32_MIN;
    if ((ComposeFlags() & kComposeFlagSuspended) == 0) {
        ComposeInsertedLines() = 0;
        ComposeMovedChars() = 0;
    }
    PassComposeCounters() = ComposeCounters{};
    return lc::kNoErr;
}

lc::ErrCode ComposeStory(StoryStorage* storage, std::uint16_t mode, std::int32_t mustReach,
                         std::int32_t limit, std::int32_t stopPosition, std::int16_t reason,
                         const ShortRect* rect, const ComposeStart& start,
                         std::int32_t* stopOut, std::int32_t composedBefore)
{
    if (stopOut)
        *stopOut = -1;
    if (!storage || storage->lists[kSlotBlocks] == 0 || storage->lists[kSlotLineRuns] == 0)
        return lc::Fail(lc::kErrRefused);
    ComposeState state;
    if (lc::ErrCode err = InitComposeState(&state, storage, mode, mustReach, limit, stopPosition,
                                           reason, composedBefore);
        err != lc::kNoErr)
        return err;

    std::int32_t startBlock = start.block;
    std::int32_t startLine = -1;
    if (start.cursor) {
        startBlock = start.cursor->block == kPastLastBlock ? BlockRecordCount(storage) - 1
                                                           : start.cursor->block;
        startLine = start.cursor->lineFirstRun;
    }
    lc::ErrCode err = lc::kNoErr;
    if (reason == kReasonPlaceText) {
        if (!rect)
            return lc::Fail(lc::kErrRefused);
        err = CreateAutoflowBlock(&state, startBlock, *rect, CurrentPub().flow.verticalText);
        startLine = -1;
    }
    if (err == lc::kNoErr && BlockRecordCount(storage) == 0) {
        // No block to compose into: nothing is placed.
        if (stopOut)
            *stopOut = state.storyLength > 0 ? 0 : -1;
        CloseComposeState(&state);
        return lc::kNoErr;
    }
    if (err == lc::kNoErr)
        err = FindComposeStart(&state, startBlock, startLine);

    // The selection: an interactive pass on the story that holds it brings it up to date.
    ComposeFlags() = static_cast<std::uint16_t>(ComposeFlags() | kComposeFlagNoSelectionSync);
    if (err == lc::kNoErr && state.interactive) {
        const EditServices* edit = nullptr;
        std::int32_t selStart = 0, selLength = 0, selStory = -1;
        if (GetServices(&edit) == lc::kNoErr && edit &&
            edit->getTextSelRange(&selStart, &selLength, &selStory) &&
            selStory == state.storyId) {
            state.selectionEnd = selStart + selLength;
            ComposeFlags() = static_cast<std::uint16_t>(ComposeFlags() & ~kComposeFlagNoSelectionSync);
        }
    }

    state.startBlock = state.blockIndex;
    const bool ownProgress = err == lc::kNoErr && BeginComposeProgress(&state);
    while (err == lc::kNoErr) {
        if (state.interrupted || state.blockIndex < 0 || state.position < 0 ||
            Past(state.blockIndex, state.limit))
            break;
        const bool flagged = (state.block.flags & kBlockRecompose) != 0 || state.forceRow;
        if (!flagged && Past(state.blockIndex, state.mustReach))
            break;
        ++PassComposeCounters().blocksComposed;
        if (state.position < state.storyLength)
            err = ComposeBlockLines(&state);
        else
            state.position = -1;
        if (err != lc::kNoErr)
            break;
        if (state.stopPosition >= 0 &&
            (state.position < 0 || state.position > state.stopPosition))
            state.limit = state.blockIndex;
        if (state.suspended) {
            err = SuspendComposeBlock(&state);
            break;
        }
        err = FinishTextBlock(&state);
        // A block after the must-reach block whose counts came out as stored needs nothing.
        if (err == lc::kNoErr && state.blockIndex >= 0 && state.mustReach >= 0 &&
            state.blockIndex > state.mustReach) {
            StoryBlockRecord stored{};
            if (ReadBlockRecord(storage, state.blockIndex, &stored) == lc::kNoErr &&
                (stored.flags & kBlockRecompose) == 0) {
                state.forceRow = false;
                state.block.flags = stored.flags;
            }
        }
    }
    if (err == lc::kNoErr && state.error != lc::kNoErr)
        err = state.error;

    if (!state.suspended) {
        ComposeFlags() = static_cast<std::uint16_t>(ComposeFlags() & ~(kComposeFlagSuspended |
                                                                     kComposeFlagBlocksLeft));
        // Blocks the text no longer reaches go; the story is composed once all its text is
        // placed or no block is left to take it.
        if (err == lc::kNoErr && state.blockIndex >= 0 && state.position < 0 &&
            !state.interrupted)
            err = EmptyBlocksAfterText(&state);
        if (err == lc::kNoErr && state.blockIndex >= 0 && !state.interrupted) {
            err = RemoveEmptyTextBlocks(storage, state.ctx.pageObjects, state.blockIndex,
                                        state.position < 0 ? -1 : state.limit);
            if (err == lc::kNoErr) {
                if (state.blockIndex < BlockRecordCount(storage))
                    err = ReadBlockRecord(storage, state.blockIndex, &state.block);
                else
                    state.blockIndex = -1;
            }
        }
        if (err == lc::kNoErr && (state.position < 0 || state.blockIndex < 0))
            storage->flags = static_cast<std::int16_t>(storage->flags & ~kStoryNeedsCompose);
        if (err == lc::kNoErr && (ComposeFlags() & kComposeFlagNoSelectionSync) == 0)
            SyncSelectionAfterCompose(&state);
    } else {
        ComposeFlags() = static_cast<std::uint16_t>(ComposeFlags() | kComposeFlagSuspended |
                                                    kComposeFlagBlocksLeft);
    }
    if (ownProgress)
        EndComposeProgress();
    if (stopOut) {
        if (state.interrupted)
            *stopOut = state.storyLength;
        else
            *stopOut = state.position < 0 || state.position >= state.storyLength ? -1
                                                                                 : state.position;
    }
    CloseComposeState(&state);
    return err;
}
