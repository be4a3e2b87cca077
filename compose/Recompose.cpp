/*
 * Finds which blocks of a story hold stale lines and runs ComposeStory over them, for the stories
 * of a publication, one story, one text block, or a story being poured into new columns. An entry
 * point typically opens the story's storage from the current publication context, works out a
 * start block, a must-reach block and a limit from the block flags and the spread on show,
 * composes, and closes the storage. Edits such as a resize first mark text as stale and close the
 * story, then let RecomposeStories find the work through those flags. Two function-local statics
 * carry state between calls: the hold count that silences RecomposeTextBlock, and the record of
 * the last placed story, which FlowPlacedStory fills and UndoPlacedStory consumes. The passes that
 * other modules need are published through the compose service table at the end.
 */
#include "compose/Recompose.h"

#include "compose/ComposeState.h"
#include "compose/ComposedRecords.h"
#include "compose/ParaSettings.h"
#include "store/NeutralServices.h"
#include "store/OpenPubList.h"
#include "store/PageObjectLists.h"
#include "store/SaveClose.h"
#include "store/PageRecords.h"
#include "store/Predicates.h"
#include "store/Scopes.h"
#include "store/SegXformStore.h"
#include "store/services/ComposeServices.h"
#include "store/services/EditServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/ShellServices.h"
#include "store/services/ToolsServices.h"
#include "store/FrameContent.h"
#include "store/Threads.h"
#include "text/OpenStoryList.h"
#include "text/RunLists.h"
#include "text/StoryEdit.h"
#include "text/TextCursor.h"
#include "text/TextSpecs.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// ---- small helpers ---------------------------------------------------------------------------

// The page ids of the spread on show (the current page's, with its master flag).
void CurrentSpread(std::int32_t* left, std::int32_t* right)
{
    const DocumentState& g = CurrentPub();
    GetSpreadPageIdsOrCurrent(g.page.id, (g.page.flags & kPageIsMaster) != 0, left, right);
}

bool BlockInRange(const StoryBlockRecord& block, std::int32_t left, std::int32_t right)
{
    // kAllPages must stand on both sides to match everything; on one side alone it is compared
    // like an ordinary page id.
    if (left == kAllPages && right == kAllPages)
        return true;
    // Pasteboard blocks and blocks flagged as on a master match whichever spread is asked for, so
    // a pass over one spread takes them in as well.
    return block.pageId == left || block.pageId == right || block.pageId == kPasteboardPageId ||
           (block.flags & kBlockOnMaster) != 0;
}

// The stories list of the context, read-only; 0 with the code when it cannot be opened.
lc::ErrCode OpenStories(const PUBCONTEXT* ctx, std::int16_t writable, HSTORELIST* list)
{
    *list = 0;
    // A context without a store or stories list is refused, not treated as an empty list.
    // CountStoriesToRecompose turns the refusal into 0; the other callers pass a code on.
    if (!ctx || ctx->store == 0 || ctx->storyListId == -1)
        return lc::Fail(lc::kErrRefused);
    return FSOpenList(ctx->store, ctx->storyListId, writable, list);
}

// Whether the story record may be composed now.
bool StoryWantsCompose(const PUBCONTEXT* ctx, const StoryRecord& story)
{
    if ((story.flags & kStoryNeedsCompose) == 0)
        return false;
    // A story kept for an editor is held back only while its storage is open. A caller that wants
    // such a story composed by RecomposeStories must therefore close it first.
    if ((story.flags & kStoryKeptForEditor) == 0)
        return true;
    return !IsStoryStorageOpen(ctx->store, story.id);
}

// The block holding text position `position`: the first whose end lies beyond it (a position
// on a boundary belongs to the later block), the last block for a position at or past the end.
lc::ErrCode BlockOfPosition(StoryStorage* storage, std::int32_t position, std::int32_t* block)
{
    *block = 0;
    const std::int32_t count = BlockRecordCount(storage);
    // With blocks of 10, 5 and 0 characters, position 9 gives block 0, position 10 gives block 1,
    // and position 15, the end of the text, gives block 2. A story without blocks leaves the
    // answer at 0.
    std::int32_t end = 0;
    for (std::int32_t b = 0; b < count; ++b) {
        StoryBlockRecord record{};
        if (lc::ErrCode err = ReadBlockRecord(storage, b, &record); err != lc::kNoErr)
            return err;
        end += record.charCount;
        *block = b;
        if (position < end)
            break;
    }
    return lc::kNoErr;
}

// Must-reach and limit of a pass from block `from` over the spread on show: must-reach the
// block itself when nothing in range is flagged.
lc::ErrCode SpreadBounds(StoryStorage* storage, std::int32_t from, std::int32_t* mustReach,
                         std::int32_t* limit)
{
    std::int32_t left = 0;
    std::int32_t right = 0;
    CurrentSpread(&left, &right);
    // The search goes no lower than `from`, so neither answer can name an earlier block. The limit
    // stays -1 when no block from there on lies on the spread.
    if (lc::ErrCode err = FindBlocksInPageRange(storage, left, right, from, kFromLastBlock,
                                                mustReach, limit);
        err != lc::kNoErr)
        return err;
    if (*mustReach == -1)
        *mustReach = from;
    return lc::kNoErr;
}

// The leading in twips of the text at `position` (its type run's leading and size, its
// paragraph's automatic-leading percent).
lc::ErrCode LeadingAt(StoryStorage* storage, std::int32_t position, std::int16_t* twips)
{
    *twips = 0;
    const std::int32_t length = static_cast<std::int32_t>(StoryCharCount(storage));
    // A position at the end of the text reads the specs of the last character, and an empty story
    // reads position 0, so the run lookup is not asked for a character beyond the text.
    const std::int32_t at = std::clamp(position, 0, std::max(length - 1, 0));
    StoryRunRecords records{};
    std::uint32_t piece = 0;
    if (lc::ErrCode err = GetRunSpecsAt(storage, at, 1, &records, &piece); err != lc::kNoErr)
        return err;
    lc::TypeSpec type{};
    lc::ParaSpec para{};
    std::memcpy(&type, records.typeSpec, sizeof type);
    std::memcpy(&para, records.paraSpec, sizeof para);
    // The record's marker for automatic leading is handed on as -1; any other leading goes through
    // unchanged. The type size and the paragraph's percent go along in both cases.
    const std::int32_t leading = type.leading == lc::kLeadingAuto ? -1 : type.leading;
    *twips = LeadingTwips(leading, type.size, para.spacingPercent);
    return lc::kNoErr;
}

// The geometry of a block's lines from its first line record: the bottom of its last row and
// the height of that row. The space left at the bottom of a block because the next row did not
// fit is no row of the block: it ends nothing (the text would end at the block's bottom).
struct BlockLines {
    std::int32_t bottom = 0;
    std::int16_t lastRowHeight = 0;
};
lc::ErrCode MeasureBlockLines(StoryStorage* storage, std::int32_t firstLine,
                              std::int32_t lineCount, BlockLines* out)
{
    *out = BlockLines{};
    for (std::int32_t i = 0; i < lineCount; ++i) {
        LineRecord line{};
        if (lc::ErrCode err = ReadLineRecord(storage, firstLine + i, &line); err != lc::kNoErr)
            return err;
        // Records without height neither add to the bottom nor replace the last row's height.
        // Heights of 240, 0 and 300 followed by a bottom space of 120 give a bottom of 540 and a
        // last row of 300.
        if (line.height != 0 && LineRecordKind(line) != kRecordBottomSpace) {
            out->bottom += line.height;
            out->lastRowHeight = line.height;
        }
    }
    return lc::kNoErr;
}

// A cursor on block `block` moved on to the row whose first line record is `lineIndex`.
lc::ErrCode CursorAtLine(StoryStorage* storage, std::int32_t block, std::int32_t lineIndex,
                         TextCursor* cursor)
{
    if (lc::ErrCode err = InitTextCursor(storage, cursor, block); err != lc::kNoErr)
        return err;
    // A row can be made of several line records, so the cursor moves piece by piece until its row
    // starts at or after `lineIndex`.
    while (cursor->lineFirstRun < lineIndex && cursor->block == block) {
        // The step is tried on a copy and taken over only when it stays in the block. When the
        // block runs out first, the cursor is left on the last place reached inside it.
        TextCursor next = *cursor;
        LineRun* run = nullptr;
        if (lc::ErrCode err = StepCursorRun(&next, &run, 0); err != lc::kNoErr)
            return err;
        if (!run || next.block != block)
            break;
        *cursor = next;
    }
    return lc::kNoErr;
}

// Progress of RecomposeStories: one level opened for the first story that has work.
class RecomposeProgress {
public:
    // Opens nothing yet: a pass in which no story has work on the spread shows no progress at all.
    // The shell table must outlive this object, since only its pointer is kept.
    explicit RecomposeProgress(const ShellServices* shell) : m_shell(shell) {}
    ~RecomposeProgress()
    {
        if (m_open)
            m_shell->endProgress();
    }
    // A copy would end the same progress level a second time in its destructor.
    RecomposeProgress(const RecomposeProgress&) = delete;
    RecomposeProgress& operator=(const RecomposeProgress&) = delete;

    // Called just before a story is composed, with `i` its number counted from 1 and `n` the count
    // taken before the pass. The first call also opens the level.
    lc::ErrCode Story(std::int32_t i, std::int32_t n)
    {
        if (!m_open) {
            // When the level cannot be opened, m_open stays false and the destructor does not end
            // a level that was never begun.
            if (lc::ErrCode err = m_shell->beginProgress(1, 3, n); err != lc::kNoErr)
                return err;
            m_open = true;
            m_shell->setProgressLine1(kRecomposeOneStoryString, nullptr, nullptr);
            // Step does nothing while the level is closed, so stories passed over earlier are made
            // up for here. If stories 1 and 2 had no work, the first step reported is 3.
            m_shell->stepProgress(i);
        }
        if (n < 2) {
            m_shell->setProgressLine1(kRecomposeOneStoryString, nullptr, nullptr);
        } else {
            // The largest 32-bit value, 4294967295, takes ten digits and the terminator, eleven
            // characters in all, so twelve are enough for FormatUnsigned.
            char first[12];
            char count[12];
            FormatUnsigned(static_cast<std::uint32_t>(i), first);
            FormatUnsigned(static_cast<std::uint32_t>(n), count);
            m_shell->setProgressLine1(kRecomposeStoryOfString, first, count);
        }
        m_shell->setProgressChunk(1);
        return lc::kNoErr;
    }
    // Called for stories without work too, so that the bar counts stories looked at and not just
    // those composed.
    void Step(std::int32_t i)
    {
        if (m_open)
            m_shell->stepProgress(i);
    }

private:
    const ShellServices* m_shell;
    bool m_open = false;
};

// Closes a storage on every way out; the close's code is kept for the caller that asks.
class StorageCloser {
public:
    // Null is accepted and makes both Close and the destructor do nothing; RecomposeStoryToPos
    // uses this when the storage belongs to its caller.
    explicit StorageCloser(StoryStorage* storage) : m_storage(storage) {}
    ~StorageCloser() { lc::IgnoreCode(Close(), "an earlier failure is the answer"); }
    StorageCloser(const StorageCloser&) = delete;
    StorageCloser& operator=(const StorageCloser&) = delete;
    lc::ErrCode Close()
    {
        StoryStorage* storage = m_storage;
        // Forgotten before the close is tried, so the destructor after an explicit Close does not
        // close the storage twice, even when that close failed.
        m_storage = nullptr;
        return storage ? CloseStoryStorage(storage) : lc::kNoErr;
    }

private:
    StoryStorage* m_storage;
};

// The first error of two.
lc::ErrCode FirstOf(lc::ErrCode first, lc::ErrCode second)
{
    return first != lc::kNoErr ? first : second;
}

// Whether an empty frame of the current page continues a thread whose first frame holds this
// story's text.
lc::ErrCode EmptyFrameContinuesStory(std::int32_t storyId, bool* found)
{
    *found = false;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.pageObjects == 0)
        return lc::kNoErr;
    // The links are gathered in one walk and followed only after it has ended, so FindThreadStart
    // works with an iterator of its own and not in the middle of the page walk.
    std::vector<SEGREF> candidates;
    {
        SEGITER it;
        SegWalkEnder ender(&it);
        for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects | kWalkReadOnly, 0, 1); seg;
             seg = NextSegment(&it, 1)) {
            SEGREF prev = kClearedSegRef;
            // An empty frame, one with content key -1, counts only when it has a link back to an
            // earlier frame. An empty frame outside a thread could take no overflow of this story.
            if ((seg->frameFlags & kFrameIsFrame) != 0 && seg->contentKey == -1 &&
                GetFrameLinkRef(seg, &prev, false))
                candidates.push_back(prev);
        }
        // A null segment ends the loop both at the end of the list and after a failure; the
        // iterator's error tells the two apart.
        if (it.error != lc::kNoErr)
            return it.error;
    }
    for (SEGREF ref : candidates) {
        SEGITER it;
        InitSegIter(&it, ctx.store);
        SegWalkEnder ender(&it);
        SEGMENT* first = FindThreadStart(&ref, &it);
        // A thread whose first frame is itself empty holds no story yet and cannot be waiting for
        // more of this one.
        if (!first || first->contentKey == -1 || ctx.frameContents == 0)
            continue;
        // The key is copied out first because `first` was reached through the iterator that the
        // next line ends.
        const std::int32_t contentKey = first->contentKey;
        EndSegIter(&it);
        const std::int32_t index = FSIndexOfId(ctx.frameContents, contentKey);
        if (index < 0)
            continue;
        SEGMENT content{};
        if (lc::ErrCode err = FSReadBytes(ctx.frameContents, index, 1, &content);
            err != lc::kNoErr)
            return err;
        // The frame content must be text and must name this very story; other kinds of content are
        // passed over before the story id is read.
        if (GetSegKind(content) == kSegKindText && content.text.storyId == storyId) {
            *found = true;
            return lc::kNoErr;
        }
    }
    return lc::kNoErr;
}

}  // namespace

// ---- story selection ---------------------------------------------------------------------------

std::int32_t CountStoriesToRecompose(const PUBCONTEXT* ctx)
{
    HSTORELIST list = 0;
    // A failure to open or read the list answers 0, the same as no work, because the function has
    // no way to return a code.
    if (OpenStories(ctx, 0, &list) != lc::kNoErr)
        return 0;
    ListCloser closer(list);
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        StoryRecord story{};
        if (FSReadBytes(list, i, 1, &story) != lc::kNoErr)
            return 0;
        if (StoryWantsCompose(ctx, story))
            ++n;
    }
    return n;
}

lc::ErrCode FindNextStoryToRecompose(const PUBCONTEXT* ctx, std::int32_t* index,
                                     std::int32_t* storyId)
{
    // `index` is both input and output: the caller starts it at 0 and hands it back unchanged to
    // resume the search. A story id of -1 with kNoErr means the list is finished.
    if (!index || !storyId)
        return lc::Fail(lc::kErrRefused);
    *storyId = -1;
    HSTORELIST list = 0;
    if (lc::ErrCode err = OpenStories(ctx, 0, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    while (*index >= 0 && *index < count) {
        StoryRecord story{};
        if (lc::ErrCode err = FSReadBytes(list, *index, 1, &story); err != lc::kNoErr)
            return err;
        // Moved on before the story is judged, so the next call starts after the story returned
        // here and cannot return it again.
        ++*index;
        if (StoryWantsCompose(ctx, story)) {
            *storyId = story.id;
            return lc::kNoErr;
        }
    }
    return lc::kNoErr;
}

// ---- ranges ----------------------------------------------------------------------------------

lc::ErrCode FindFirstDirtyBlock(StoryStorage* storage, std::int32_t* index,
                                std::int32_t* charsBefore, std::int32_t* linesBefore)
{
    if (!storage || !index || !charsBefore || !linesBefore)
        return lc::Fail(lc::kErrRefused);
    *index = -1;
    *charsBefore = 0;
    *linesBefore = 0;
    const std::int32_t count = BlockRecordCount(storage);
    for (std::int32_t b = 0; b < count; ++b) {
        StoryBlockRecord block{};
        if (lc::ErrCode err = ReadBlockRecord(storage, b, &block); err != lc::kNoErr)
            return err;
        // The sums cover only the blocks before the flagged one. With blocks of 100, 80 and 60
        // characters and the third flagged, the index is 2 and charsBefore is 180. When no block
        // is flagged, the index stays -1 and both sums go back to 0.
        if (block.flags & kBlockRecompose) {
            *index = b;
            return lc::kNoErr;
        }
        *charsBefore += block.charCount;
        *linesBefore += block.lineCount;
    }
    *charsBefore = 0;
    *linesBefore = 0;
    return lc::kNoErr;
}

lc::ErrCode FindBlocksInPageRange(StoryStorage* storage, std::int32_t left, std::int32_t right,
                                  std::int32_t lowest, std::int32_t start,
                                  std::int32_t* mustReach, std::int32_t* last)
{
    if (!storage || !mustReach || !last)
        return lc::Fail(lc::kErrRefused);
    *mustReach = -1;
    *last = -1;
    const std::int32_t count = BlockRecordCount(storage);
    // A story without blocks starts at -1, so the loop does not run and both answers stay -1. A
    // start beyond the last block is pulled back to it.
    std::int32_t b = start == kFromLastBlock ? count - 1 : std::min(start, count - 1);
    lowest = std::max(lowest, 0);
    for (; b >= lowest; --b) {
        StoryBlockRecord block{};
        if (lc::ErrCode err = ReadBlockRecord(storage, b, &block); err != lc::kNoErr)
            return err;
        // Going backwards, the first block in range met is the last one on the spread. Flagged
        // blocks behind it are passed over, and blocks before it are looked at whether or not they
        // are in range, because their text flows into it.
        if (*last == -1) {
            if (!BlockInRange(block, left, right))
                continue;
            *last = b;
        }
        // The first flagged block going back from `last` settles the must-reach. With `last` at 4
        // and block 2 flagged, it is 2; when block 2 also carries kBlockRecomposeToEnd, it is 4.
        if (block.flags & kBlockRecompose) {
            *mustReach = (block.flags & kBlockRecomposeToEnd) ? *last : b;
            return lc::kNoErr;
        }
    }
    return lc::kNoErr;
}

lc::ErrCode FindRecomposeRange(StoryStorage* storage, std::int32_t left, std::int32_t right,
                               std::int32_t* start, std::int32_t* mustReach, std::int32_t* limit,
                               std::int32_t* charsBefore, std::int32_t* linesBefore, bool* work)
{
    if (!storage || !start || !mustReach || !limit || !charsBefore || !linesBefore || !work)
        return lc::Fail(lc::kErrRefused);
    *work = false;
    *mustReach = -1;
    *limit = -1;
    if (lc::ErrCode err = FindFirstDirtyBlock(storage, start, charsBefore, linesBefore);
        err != lc::kNoErr)
        return err;
    // No block carries the work that the story's flag announces, so the flag is dropped from the
    // open storage and the caller has nothing to compose.
    if (*start == -1) {
        storage->flags = static_cast<std::int16_t>(storage->flags & ~kStoryNeedsCompose);
        return lc::kNoErr;
    }
    if (lc::ErrCode err =
            FindBlocksInPageRange(storage, left, right, *start, kFromLastBlock, mustReach, limit);
        err != lc::kNoErr)
        return err;
    // The stale blocks all lie beyond the spread, or the story has none on it. There is still work
    // when an empty frame of the current page is waiting for the story's overflow.
    if (*mustReach == -1) {
        bool found = false;
        if (lc::ErrCode err = EmptyFrameContinuesStory(storage->storyId, &found);
            err != lc::kNoErr)
            return err;
        // The count is one past the last block index, so the pass is asked to go on beyond the
        // blocks that exist now and into the empty frame.
        if (found)
            *mustReach = BlockRecordCount(storage);
    }
    *work = *mustReach != -1;
    // The story's flag is left standing here, so stale blocks off the spread stay marked for a
    // later pass. charsBefore and linesBefore keep their values, so callers must look at `work`
    // before using them.
    if (!*work)
        *start = -1;
    return lc::kNoErr;
}

// ---- passes ------------------------------------------------------------------------------------

lc::ErrCode RecomposeStories(std::int16_t whole)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    // The count serves the early return and the "story i of n" texts; the loop below finds its
    // stories by itself.
    const std::int32_t n = CountStoriesToRecompose(&ctx);
    if (n == 0)
        return lc::kNoErr;
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;
    // kAllPages on both sides puts each block in range, so a whole pass reaches stale text
    // anywhere in the publication.
    std::int32_t left = kAllPages;
    std::int32_t right = kAllPages;
    if (!whole)
        CurrentSpread(&left, &right);

    // Declared outside the loop so that one level spans all the stories and is ended on each way
    // out, errors included.
    RecomposeProgress progress(shell);
    // `index` is the resume place in the stories list, while `i` counts the stories that wanted
    // composing. They drift apart as soon as a story without work is skipped.
    std::int32_t index = 0;
    std::int32_t i = 0;
    for (;;) {
        std::int32_t storyId = -1;
        if (lc::ErrCode err = FindNextStoryToRecompose(&ctx, &index, &storyId); err != lc::kNoErr)
            return err;
        if (storyId == -1)
            return lc::kNoErr;
        ++i;
        StoryStorage* storage = nullptr;
        if (lc::ErrCode err = OpenStoryStorage(&ctx, storyId, 1, &storage); err != lc::kNoErr)
            return err;
        // Scoped to one turn of the loop, so a story is closed before the next is opened, also
        // when an error leaves the function.
        StorageCloser closer(storage);
        std::int32_t start = -1;
        std::int32_t mustReach = -1;
        std::int32_t limit = -1;
        std::int32_t charsBefore = 0;
        std::int32_t linesBefore = 0;
        bool work = false;
        if (lc::ErrCode err = FindRecomposeRange(storage, left, right, &start, &mustReach,
                                                 &limit, &charsBefore, &linesBefore, &work);
            err != lc::kNoErr)
            return err;
        if (work) {
            if (lc::ErrCode err = progress.Story(i, n); err != lc::kNoErr)
                return err;
            // The cursor stands at the start of the first stale block; the text before it keeps
            // its lines.
            TextCursor cursor{};
            if (lc::ErrCode err = InitTextCursor(storage, &cursor, start); err != lc::kNoErr)
                return err;
            std::int32_t stopped = -1;
            if (lc::ErrCode err = ComposeStory(
                    storage,
                    kComposeFitLast | kComposeStepPerBlock | kComposeOwnProgress |
                        kComposeKeepProgressTexts,
                    mustReach, limit, -1, kReasonCompose, nullptr,
                    ComposeStart{.block = start, .cursor = &cursor}, &stopped, 0);
                err != lc::kNoErr)
                return err;
        }
        // Closed by hand so that a failed close ends the pass with its code; the destructor would
        // drop it.
        if (lc::ErrCode err = closer.Close(); err != lc::kNoErr)
            return err;
        progress.Step(i);
    }
}

lc::ErrCode RecomposeStoryToPos(StoryStorage* storage, std::int32_t position,
                                std::int32_t storyId)
{
    // `own` stays null when the caller's storage already holds the wanted story. The closer then
    // does nothing and the storage stays open for the caller.
    StoryStorage* own = nullptr;
    if (!storage || storage->storyId != storyId) {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        if (lc::ErrCode err = OpenStoryStorage(&ctx, storyId, 1, &own); err != lc::kNoErr)
            return err;
        storage = own;
    }
    StorageCloser closer(own);
    std::int32_t start = -1;
    std::int32_t charsBefore = 0;
    std::int32_t linesBefore = 0;
    if (lc::ErrCode err = FindFirstDirtyBlock(storage, &start, &charsBefore, &linesBefore);
        err != lc::kNoErr)
        return err;
    // Text before the first stale block is already composed. With charsBefore at 180, position 179
    // returns at once and position 180 starts a pass.
    if (start == -1 || position < charsBefore)
        return closer.Close();
    TextCursor cursor{};
    if (lc::ErrCode err = InitTextCursor(storage, &cursor, start); err != lc::kNoErr)
        return err;
    std::int32_t stopped = -1;
    // No must-reach or limit block is given; the position is the only target handed to the pass.
    if (lc::ErrCode err = ComposeStory(storage, kComposeFitLast, -1, -1, position, kReasonCompose,
                                       nullptr, ComposeStart{.block = start, .cursor = &cursor},
                                       &stopped, 0);
        err != lc::kNoErr)
        return err;
    return closer.Close();
}

lc::ErrCode RecomposeStoryFrom(std::int32_t storyId, std::int32_t block, const ShortRect* rect)
{
    if (block < 0)
        return lc::Fail(lc::kErrRefused);
    const DocumentState& g = CurrentPub();
    const bool intoFrames = g.flow.composeIntoFrames;
    // Copied to a local because `rect` may point at it until the end of the function, while the
    // flow state belongs to the publication and may change under the composition.
    const ShortRect frameRect = g.flow.templateSeg.bounds;
    if (!rect && intoFrames)
        rect = &frameRect;
    // From here on a rectangle, the caller's or the template frame's, means that a new block is
    // made at `block`; without one the existing block is composed again.
    const bool placing = rect != nullptr;

    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* storage = nullptr;
    if (lc::ErrCode err = OpenStoryStorage(&ctx, storyId, 1, &storage); err != lc::kNoErr)
        return err;
    StorageCloser closer(storage);
    // Only a pass that makes a new block may drop the story's empty ones: without one the
    // story would be left with no text block at all.
    if (placing && block == 0 && BlockRecordCount(storage) > 0) {
        if (lc::ErrCode err = RemoveEmptyTextBlocks(storage, ctx.pageObjects, 0, -1);
            err != lc::kNoErr)
            return err;
    }
    // Without a rectangle there must be a block to compose, so an index at or past the end is
    // quietly nothing to do. When placing, the index may equal the count and adds a block at the
    // end.
    if (!placing && block >= BlockRecordCount(storage))
        return closer.Close();
    std::int32_t left = 0;
    std::int32_t right = 0;
    CurrentSpread(&left, &right);
    std::int32_t mustReach = -1;
    std::int32_t limit = -1;
    if (lc::ErrCode err =
            FindBlocksInPageRange(storage, left, right, block, kFromLastBlock, &mustReach, &limit);
        err != lc::kNoErr)
        return err;
    // The new block goes in at `block`, so what was found moves one on.
    if (mustReach == -1)
        mustReach = block;
    else if (placing && mustReach >= block)
        mustReach += 1;
    // Placing at block 2 with a must-reach of 4 and a limit of 5 gives 5 and 6. A limit of -1
    // means none was found and is not shifted.
    if (placing && limit != -1 && limit >= block)
        limit += 1;

    std::int32_t stopped = -1;
    lc::ErrCode err = ComposeStory(storage, kComposeStartExactly, mustReach, limit, -1,
                                   placing ? kReasonPlaceText : kReasonCompose, rect,
                                   ComposeStart{.block = block, .cursor = nullptr}, &stopped, 0);
    // The storage is closed even after a failed pass, and the composition's code wins over the
    // close's.
    return FirstOf(err, closer.Close());
}

lc::ErrCode RecomposeStoryFromPos(std::int32_t storyId, std::int32_t position)
{
    const DocumentState& g = CurrentPub();
    // While this story is the one being composed into frames, the flow state already names its
    // block and the position is not used. A negative pending index becomes 0, since
    // RecomposeStoryFrom refuses negative blocks.
    if (g.flow.composeIntoFrames && g.flow.pendingStoryId == storyId)
        return RecomposeStoryFrom(storyId, std::max(g.flow.pendingBlockIndex, 0), nullptr);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* storage = nullptr;
    // Opened just to look up the block and closed again before RecomposeStoryFrom opens the same
    // story for writing.
    if (lc::ErrCode err = OpenStoryStorage(&ctx, storyId, 0, &storage); err != lc::kNoErr)
        return err;
    std::int32_t block = 0;
    lc::ErrCode err = BlockOfPosition(storage, position, &block);
    err = FirstOf(err, CloseStoryStorage(storage));
    if (err != lc::kNoErr)
        return err;
    return RecomposeStoryFrom(storyId, block, nullptr);
}

// ---- text block geometry -------------------------------------------------------------------

lc::ErrCode GrowTextBlockBottom(SEGMENT* seg, const PUBCONTEXT* ctx, std::int16_t delta)
{
    if (!seg || !ctx)
        return lc::Fail(lc::kErrRefused);
    // Without a transform record the bounds are the block's own rectangle and can be moved
    // directly.
    if (seg->transformRef == -1 || seg->transformRef == 0) {
        seg->bounds.bottom = static_cast<std::int16_t>(seg->bounds.bottom + delta);
        return lc::kNoErr;
    }
    const SegXformContext xctx = SegXformContextOf(*ctx);
    SEGXFORM x{};
    if (lc::ErrCode err = GetSegXform(xctx, &x, seg); err != lc::kNoErr)
        return err;
    // A transformed block grows along its own untransformed rectangle. The record is stored first
    // and the bounds on the page are then worked out from it; moving the bounds alone would leave
    // the two in disagreement.
    x.baseRect.bottom = static_cast<std::int16_t>(x.baseRect.bottom + delta);
    if (lc::ErrCode err = SetSegXform(xctx, &x, seg); err != lc::kNoErr)
        return err;
    const PasteboardLimits limits{CurrentPub().settings.pasteboardLimit, 0, 0};
    lc::IgnoreCode(SetSegBoundsFromXform(seg, x, limits) == 0 ? lc::kErrRefused : lc::kNoErr,
                   "bounds that would leave the pasteboard stay as they were");
    return lc::kNoErr;
}

namespace {

int& RecomposeHolds()
{
    // A count and not a flag, so that holds can nest: recomposing resumes when the last one is
    // gone.
    static int holds = 0;
    return holds;
}

}  // namespace

// Keeps RecomposeTextBlock from doing anything while an object of this type lives. Blocks skipped
// meanwhile are not remembered, so the holder must see to their composition.
TextBlockRecomposeHold::TextBlockRecomposeHold()
{
    ++RecomposeHolds();
}

TextBlockRecomposeHold::~TextBlockRecomposeHold()
{
    --RecomposeHolds();
}

lc::ErrCode RecomposeTextBlock(std::int32_t segIndex, std::int16_t fit, std::int16_t linesChanged)
{
    // Held calls report success, so callers cannot tell a held block from a composed one.
    if (RecomposeHolds() > 0)
        return lc::kNoErr;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    const HSTORELIST objects = ctx.pageObjects;
    if (objects == 0 || segIndex < 0 ||
        segIndex >= static_cast<std::int32_t>(FSGetListElementCount(objects)))
        return lc::Fail(lc::kErrRefused);
    SEGMENT seg{};
    if (lc::ErrCode err = FSReadBytes(objects, segIndex, 1, &seg); err != lc::kNoErr)
        return err;
    if (GetSegKind(seg) != kSegKindText)
        return lc::Fail(lc::kErrRefused);
    // Taken before the block may grow, so that the composition is given the bounds the block had
    // on entry.
    const ShortRect savedBounds = seg.bounds;

    StoryStorage* storage = nullptr;
    if (lc::ErrCode err = OpenStoryStorage(&ctx, seg.text.storyId, 1, &storage); err != lc::kNoErr)
        return err;
    StorageCloser closer(storage);
    const HSTORELIST blocks = storage->lists[kSlotBlocks];
    // The segment knows its block by id, not by place; the index has to be looked up because
    // blocks before it may have been added or removed.
    const std::int32_t b = blocks != 0 ? FSIndexOfId(blocks, seg.text.blockEntryId) : -1;
    if (b < 0)
        return lc::Fail(kErrStoreNoId);
    ShortRect base{};
    if (lc::ErrCode err = GetSegBaseBounds(SegXformContextOf(ctx), &seg, &base);
        err != lc::kNoErr)
        return err;
    // Width and height come from the untransformed rectangle, since text is set in the block's own
    // frame and not in its bounds on the page.
    const std::int16_t width = static_cast<std::int16_t>(std::max(base.right - base.left, 0));
    const std::int16_t oldHeight = static_cast<std::int16_t>(base.bottom - base.top);
    // The depth available between the block's top and the bottom of the pasteboard; the growth
    // below is capped by it.
    const std::int32_t limit = CurrentPub().settings.pasteboardLimit.bottom - base.top;

    TextCursor cursor{};
    if (lc::ErrCode err = InitTextCursor(storage, &cursor, b); err != lc::kNoErr)
        return err;
    StoryBlockRecord block{};
    if (lc::ErrCode err = ReadBlockRecord(storage, b, &block); err != lc::kNoErr)
        return err;
    if (linesChanged) {
        if (lc::ErrCode err = MarkBlockLinesDirty(storage, cursor.blockFirstRun, block.lineCount);
            err != lc::kNoErr)
            return err;
    }
    // Kept before the record is overwritten, because the test for growing compares the new width
    // with it.
    const std::int16_t oldWidth = block.width;
    block.width = width;
    block.height = oldHeight;
    if (lc::ErrCode err = WriteBlockRecord(storage, b, block); err != lc::kNoErr)
        return err;

    std::int16_t newHeight = oldHeight;
    // The block may grow only when its width is unchanged: the line records describe the rows at
    // the old width and would give a wrong depth for a new one. A block whose text already fills
    // its height is not grown either.
    if (fit && width == oldWidth && block.usedDepth < oldHeight) {
        BlockLines lines;
        if (lc::ErrCode err =
                MeasureBlockLines(storage, cursor.blockFirstRun, block.lineCount, &lines);
            err != lc::kNoErr)
            return err;
        std::int32_t extra = 0;
        const std::int32_t after = cursor.blockFirstRun + block.lineCount;
        // When no line follows the block, or the next one is stale, more text may be due to come
        // into this block, so room for one further row is added. A current next line means the
        // break between the blocks still holds.
        bool nextStale = after >= LineRecordCount(storage);
        if (!nextStale) {
            LineRecord next{};
            if (lc::ErrCode err = ReadLineRecord(storage, after, &next); err != lc::kNoErr)
                return err;
            nextStale = (next.flagsB & kLineBRecompose) != 0;
        }
        if (nextStale) {
            std::int16_t leading = 0;
            if (lc::ErrCode err =
                    LeadingAt(storage, cursor.blockStart + cursor.blockChars, &leading);
                err != lc::kNoErr)
                return err;
            // The larger of the two leaves room for the coming text by its leading and for a row
            // as high as the last one.
            extra = std::max<std::int32_t>(leading, lines.lastRowHeight);
        }
        // With a used depth and row bottom of 900, an extra of 240 and an old height of 1000, 1140
        // is needed and becomes the new height. If just 1100 remains to the pasteboard's bottom,
        // the block stops at 1100.
        const std::int32_t needed = std::max<std::int32_t>(block.usedDepth, lines.bottom) + extra;
        // A block that is the content of a frame takes its size from the frame and is not grown
        // here.
        const bool framed = seg.frameKey != -1 || (seg.frameFlags & kFrameIsContent) != 0;
        const std::uint16_t depthLimit = seg.text.reserved52;
        // A depth limit of 0 means none. A limit smaller than the needed depth prevents the growth
        // altogether instead of allowing part of it. The inner maximum keeps the block from
        // shrinking when the pasteboard leaves less room than its old height.
        if (needed > oldHeight && !framed && (depthLimit == 0 || depthLimit >= needed))
            newHeight = static_cast<std::int16_t>(std::clamp<std::int32_t>(
                std::max<std::int32_t>(std::min(needed, limit), oldHeight), 0, 32767));
    }

    if (newHeight != oldHeight) {
        block.height = newHeight;
        if (lc::ErrCode err = WriteBlockRecord(storage, b, block); err != lc::kNoErr)
            return err;
        if (newHeight > oldHeight) {
            const ToolsServices* tools = nullptr;
            if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
                return err;
            auto* locked = reinterpret_cast<SEGMENT*>(FSLockElement(objects, segIndex, 0));
            if (!locked)
                return lc::Fail(FSIterStatus(objects) != lc::kNoErr ? FSIterStatus(objects)
                                                                    : lc::kErrRefused);
            // Works on the locked element in place, so the segment in the list changes and not the
            // copy read at the start.
            lc::ErrCode err = GrowTextBlockBottom(
                locked, &ctx, static_cast<std::int16_t>(newHeight - oldHeight));
            // The wrap service runs after the element is released, when `locked` may no longer be
            // used, so it is given this copy with the new bounds.
            SEGMENT copy = *locked;
            // Marked while the element is still held; the release then lets go of a list already
            // known to have changed.
            err = FirstOf(err, MarkListDirty(objects));
            lc::IgnoreCode(FSReleaseElement(objects), "written");
            if (err != lc::kNoErr)
                return err;
            const std::int16_t masterItems =
                (CurrentPub().page.flags & kPageMasterItemsShown) != 0 ? 1 : 0;
            if (err = tools->wrapTextAroundSeg(segIndex, &copy, objects, masterItems);
                err != lc::kNoErr)
                return err;
        }
    }

    std::int32_t mustReach = -1;
    std::int32_t last = -1;
    if (lc::ErrCode err = SpreadBounds(storage, b, &mustReach, &last); err != lc::kNoErr)
        return err;
    // The last block is composed without kComposeFitLast; a block with others after it gets that
    // bit.
    const bool lastBlock = b == BlockRecordCount(storage) - 1;
    std::int32_t stopped = -1;
    lc::ErrCode err = ComposeStory(
        storage,
        lastBlock ? kComposeStartExactly
                  : static_cast<std::uint16_t>(kComposeStartExactly | kComposeFitLast),
        mustReach, last, -1, kReasonRecomposeBlock, &savedBounds,
        ComposeStart{.block = b, .cursor = &cursor}, &stopped, 0);
    // Done after a failed pass as well, so that no list stays locked when the storage is closed.
    ReleaseStoryLocks(storage);
    return FirstOf(err, closer.Close());
}

// ---- edits -----------------------------------------------------------------------------------

lc::ErrCode FindStoryByBlockList(const PUBCONTEXT* ctx, std::int16_t blockListId,
                                 std::int32_t* storyId)
{
    if (!storyId)
        return lc::Fail(lc::kErrRefused);
    *storyId = -1;
    HSTORELIST list = 0;
    if (lc::ErrCode err = OpenStories(ctx, 0, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    for (std::int32_t i = 0; i < count; ++i) {
        StoryRecord story{};
        if (lc::ErrCode err = FSReadBytes(list, i, 1, &story); err != lc::kNoErr)
            return err;
        // A block list id of -1 matches no story and ends in kErrNoStoryForBlocks, so stories
        // without a block list cannot be mistaken for the one sought.
        if (blockListId != -1 && story.listIds[kSlotBlocks] == blockListId) {
            *storyId = story.id;
            return lc::kNoErr;
        }
    }
    return lc::Fail(kErrNoStoryForBlocks);
}

lc::ErrCode GetTextBlockEndPos(const TextBlockRef& ref, const PUBCONTEXT* ctx,
                               std::int32_t* position, std::int32_t* storyId)
{
    if (!position || !storyId)
        return lc::Fail(lc::kErrRefused);
    *position = -1;
    if (lc::ErrCode err = FindStoryByBlockList(ctx, ref.blockListId, storyId); err != lc::kNoErr)
        return err;
    StoryStorage* storage = nullptr;
    if (lc::ErrCode err = OpenStoryStorage(ctx, *storyId, 0, &storage); err != lc::kNoErr)
        return err;
    StorageCloser closer(storage);
    if (ref.blockIndex < 0 || ref.blockIndex >= BlockRecordCount(storage))
        return lc::Fail(kErrNoSuchTextBlock);
    // The block's own characters are included in the sum, and one is taken off at the end. For
    // blocks of 100 and 80 characters, index 1 gives 179. An empty first block gives -1, which
    // callers have to expect.
    std::int32_t sum = 0;
    for (std::int32_t b = 0; b <= ref.blockIndex; ++b) {
        StoryBlockRecord block{};
        if (lc::ErrCode err = ReadBlockRecord(storage, b, &block); err != lc::kNoErr)
            return err;
        sum += block.charCount;
    }
    *position = sum - 1;
    return closer.Close();
}

namespace {

// The story and the position of the last character of a text block, with the context the
// caller gave or, without one, the current publication's.
lc::ErrCode BlockEndOf(const TextBlockRef& ref, PUBCONTEXT** ctx, PUBCONTEXT* local,
                       std::int32_t* position, std::int32_t* storyId)
{
    // The context is built in storage the caller owns, so the pointer handed back remains valid
    // after this function returns.
    if (!*ctx) {
        GetPubContext(local);
        *ctx = local;
    }
    *position = -1;
    *storyId = -1;
    return GetTextBlockEndPos(ref, *ctx, position, storyId);
}

}  // namespace

lc::ErrCode RecomposeAfterResize(const TextBlockRef& ref, PUBCONTEXT* ctx)
{
    PUBCONTEXT local{};
    std::int32_t position = -1;
    std::int32_t storyId = -1;
    if (lc::ErrCode err = BlockEndOf(ref, &ctx, &local, &position, &storyId); err != lc::kNoErr)
        return err;
    const EditServices* edit = nullptr;
    if (lc::ErrCode err = GetServices(&edit); err != lc::kNoErr)
        return err;
    StoryStorage* storage = nullptr;
    if (lc::ErrCode err = OpenStoryStorage(ctx, storyId, 1, &storage); err != lc::kNoErr)
        return err;
    // A range without characters at the block's end is enough to mark the place as stale. The
    // lower bound covers the -1 of an empty first block.
    lc::ErrCode err = edit->invalOpenStoryRange(storage, std::max(position, 0), 0);
    // The story must be closed before the pass: RecomposeStories opens it again by itself and
    // skips a story kept for an editor while its storage is open.
    err = FirstOf(err, CloseStoryStorage(storage));
    if (err != lc::kNoErr)
        return err;
    return RecomposeStories(0);
}

lc::ErrCode RemoveTextBlockEnd(const TextBlockRef& ref, PUBCONTEXT* ctx)
{
    PUBCONTEXT local{};
    std::int32_t position = -1;
    std::int32_t storyId = -1;
    if (lc::ErrCode err = BlockEndOf(ref, &ctx, &local, &position, &storyId); err != lc::kNoErr)
        return err;
    StoryStorage* storage = nullptr;
    if (lc::ErrCode err = OpenStoryStorage(ctx, storyId, 1, &storage); err != lc::kNoErr)
        return err;
    StorageCloser closer(storage);
    // A block holding no characters has no last character to take.
    if (position >= 0 && position < static_cast<std::int32_t>(StoryCharCount(storage))) {
        // The runs give up the character and then the text does, both at the same position.
        // Leaving out either would make the run lengths and the text length disagree.
        if (lc::ErrCode err = ShrinkRunsForDelete(storage, position, 1); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = DeleteStoryText(storage, position, 1); err != lc::kNoErr)
            return err;
    }
    // Read before the close, because the storage cannot be asked afterwards.
    const bool emptied = StoryCharCount(storage) == 0;
    if (lc::ErrCode err = closer.Close(); err != lc::kNoErr || !emptied)
        return err;
    // A story left without characters goes, with its text block.
    const EditServices* edit = nullptr;
    if (lc::ErrCode err = GetServices(&edit); err != lc::kNoErr)
        return err;
    // Called with the story closed, by id; the service opens what it needs.
    return edit->deleteEmptiedStory(ctx, storyId);
}

lc::ErrCode RecomposeAtPos(StoryStorage* storage, std::int32_t position, std::int16_t,
                           std::uint16_t add, std::uint16_t remove)
{
    // The storage stays the caller's: this function neither opens nor closes it.
    if (!storage || position < 0)
        return lc::Fail(lc::kErrRefused);
    const std::int32_t blocks = BlockRecordCount(storage);
    if (blocks == 0)
        return lc::kNoErr;
    // The block: on while the position lies at or past its end, it is not flagged and it is
    // not the last.
    std::int32_t b = 0;
    std::int32_t blockStart = 0;
    std::int32_t firstLine = 0;
    StoryBlockRecord block{};
    for (;;) {
        if (lc::ErrCode err = ReadBlockRecord(storage, b, &block); err != lc::kNoErr)
            return err;
        // Stopping at a flagged block, even one before the position, makes the pass start no later
        // than the first stale text it meets; otherwise the lines in between would stay stale.
        if (position < blockStart + block.charCount || (block.flags & kBlockRecompose) ||
            b == blocks - 1)
            break;
        blockStart += block.charCount;
        firstLine += block.lineCount;
        ++b;
    }
    // The row: on while the position lies at or past its end, no piece of it is marked and it
    // is not the block's last.
    const std::int32_t lineEnd = firstLine + block.lineCount;
    std::int32_t row = firstLine;
    std::int32_t rowStart = blockStart;
    std::int32_t rowChars = 0;
    // Starts as a paragraph end so that a last block without any lines is treated below like one
    // whose final row is closed.
    std::uint16_t rowEnd = kEndParagraph;
    for (;;) {
        // One turn gathers one row, which may span several records. If the first record, of 20
        // characters, continues into one of 15 and a third of 30 follows, the first row has 35
        // characters, and position 35 belongs to the row at record 2.
        std::int32_t i = row;
        rowChars = 0;
        bool marked = false;
        for (; i < lineEnd; ++i) {
            // Read as they stand: the sweep of obsolete records belongs to the composition,
            // which keeps the block's line count in step with it.
            LineRecord line{};
            if (lc::ErrCode err = FSReadBytes(storage->lists[kSlotLineRuns], i, 1, &line);
                err != lc::kNoErr)
                return err;
            rowChars += line.charCount;
            marked = marked || (line.flagsB & kLineBRecompose) != 0;
            rowEnd = LineEndKind(line);
            if (!LineContinuesRow(line) || i == lineEnd - 1)
                break;
        }
        // For a block without lines the inner loop does not run, and `i` already lies past lineEnd
        // - 1, so the search ends here too.
        const bool lastRow = i >= lineEnd - 1;
        if (position < rowStart + rowChars || marked || lastRow)
            break;
        rowStart += rowChars;
        row = i + 1;
    }
    // At the very end of the story, after a line that a line break or paragraph end closed:
    // the text goes onto the empty line after it.
    TextCursor cursor{};
    if (lc::ErrCode err = CursorAtLine(storage, b, row, &cursor); err != lc::kNoErr)
        return err;
    if (b == blocks - 1 && position >= rowStart + rowChars &&
        (rowEnd == kEndForced || rowEnd == kEndParagraph)) {
        TextCursor next = cursor;
        LineRun* run = nullptr;
        // Steps until the cursor stands on another line. If the runs end first, the cursor keeps
        // the row found above.
        while (true) {
            if (lc::ErrCode err = StepCursorRun(&next, &run, 1); err != lc::kNoErr)
                return err;
            if (!run)
                break;
            if (next.lineFirstRun != cursor.lineFirstRun) {
                cursor = next;
                break;
            }
        }
    }
    std::int32_t mustReach = -1;
    std::int32_t last = -1;
    // The cursor may have moved past the last block; the range search needs the index of a real
    // one, so the block found above stands in.
    const std::int32_t from = cursor.block == kPastLastBlock ? b : cursor.block;
    if (lc::ErrCode err = SpreadBounds(storage, from, &mustReach, &last); err != lc::kNoErr)
        return err;
    // An `add` of 0 means the usual kComposeFitLast. `remove` is applied last and can take away
    // that default too: 0 with kComposeFitLast to remove gives a mode of 0.
    const std::uint16_t mode =
        static_cast<std::uint16_t>((add != 0 ? add : kComposeFitLast) & ~remove);
    std::int32_t stopped = -1;
    return ComposeStory(storage, mode, mustReach, last, -1, kReasonCompose, nullptr,
                        ComposeStart{.block = from, .cursor = &cursor}, &stopped, 0);
}

lc::ErrCode MarkStoriesForRecompose(std::int16_t toolState)
{
    (void)toolState;
    const EditServices* edit = nullptr;
    if (lc::ErrCode err = GetServices(&edit); err != lc::kNoErr)
        return err;
    // The selection's story is closed and the open files are flushed before the stories are read,
    // so the records read below carry pending changes and the story does not count as held open.
    edit->closeSelectionStory();
    // From here on the first failure is kept and the work goes on, so one story that cannot be
    // read does not keep the others from being marked.
    lc::ErrCode first = FlushOpenPubFiles();
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    // The ids are collected and the list is closed before any story is opened for writing, so the
    // walk does not depend on a list that those changes may touch.
    std::vector<std::int32_t> ids;
    {
        HSTORELIST list = 0;
        if (lc::ErrCode err = OpenStories(&ctx, 0, &list); err != lc::kNoErr)
            return FirstOf(first, err);
        ListCloser closer(list);
        const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
        for (std::int32_t i = 0; i < count; ++i) {
            StoryRecord story{};
            if (lc::ErrCode err = FSReadBytes(list, i, 1, &story); err != lc::kNoErr) {
                first = FirstOf(first, err);
                continue;
            }
            ids.push_back(story.id);
        }
    }
    for (std::int32_t id : ids) {
        StoryStorage* storage = nullptr;
        if (lc::ErrCode err = OpenStoryStorage(&ctx, id, 1, &storage); err != lc::kNoErr) {
            first = FirstOf(first, err);
            continue;
        }
        // A story without blocks or lines has nothing composed that could be stale. For the others
        // the range covers the whole text.
        if (BlockRecordCount(storage) > 0 && LineRecordCount(storage) > 0)
            first = FirstOf(first, edit->invalOpenStoryRange(
                                       storage, 0,
                                       static_cast<std::int32_t>(StoryCharCount(storage))));
        ReleaseStoryLocks(storage);
        first = FirstOf(first, CloseStoryStorage(storage));
    }
    // Runs even after a failure, for the stories that could be marked. It composes the spread on
    // show; the remaining marked text waits for later passes.
    const lc::ErrCode result = RecomposeStories(0);
    return FirstOf(first, result);
}

lc::ErrCode RemoveEmptyTextBlocks(StoryStorage* storage, HSTORELIST list, std::int32_t first,
                                  std::int32_t last)
{
    if (!storage)
        return lc::Fail(lc::kErrRefused);
    if (list == 0)
        return lc::kNoErr;
    PUBCONTEXT ctx = storage->context;
    GetPubContext(&ctx);
    std::vector<std::int32_t> removed;
    // As an unsigned number -1 is the largest value, so a `last` of -1 runs through to the final
    // block.
    const std::uint32_t end = static_cast<std::uint32_t>(last);
    bool anyDeleted = false;
    const ToolsServices* tools = nullptr;
    const HyperlinkServices* links = nullptr;
    for (std::int32_t b = std::max(first, 0);
         static_cast<std::uint32_t>(b) <= end && b < BlockRecordCount(storage); ++b) {
        StoryBlockRecord block{};
        if (lc::ErrCode err = ReadBlockRecord(storage, b, &block); err != lc::kNoErr)
            return err;
        // Both counts must be zero: a block that still has line records is kept even without
        // characters.
        if (block.charCount != 0 || block.lineCount != 0)
            continue;
        std::int32_t index = -1;
        SEGMENT copy{};
        const lc::ErrCode found =
            FindStoryTextBlock(storage->storyId, block.key, list, &index, &copy);
        // A block record with no segment in this list is left alone, record included.
        if (found == kErrStoreNoId || index < 0)
            continue;
        if (found != lc::kNoErr)
            return found;
        // The services are fetched at the first block to be removed, so a call that finds nothing
        // empty does not need them.
        if (!tools) {
            if (lc::ErrCode err = GetServices(&tools, &links); err != lc::kNoErr)
                return err;
        }
        const bool framed = (copy.frameFlags & kFrameIsContent) != 0;
        // The screen area and the hyperlink are dealt with before the segment leaves the list,
        // from the copy that describes it.
        tools->invalSegment(&copy);
        links->deleteObjectHyperlink(&copy);
        // A deletion counts as a change of the list by itself (and leaves no current element
        // to mark).
        if (lc::ErrCode err = FSChangeElements(list, 1, index, 1, 0, 0); err != lc::kNoErr)
            return err;
        anyDeleted = true;
        // The frame around the block outlives it and must lose its content record, or it would go
        // on naming a text block that is gone.
        if (framed) {
            if (SEGMENT* frame = LockTextBlockFrame(&copy, list)) {
                lc::ErrCode err = DeleteFrameContentRec(&ctx, frame, false);
                const SEGMENT frameCopy = *frame;
                err = FirstOf(err, MarkListDirty(list));
                lc::IgnoreCode(FSReleaseElement(list), "written");
                if (err != lc::kNoErr)
                    return err;
                tools->invalSegment(&frameCopy);
            }
        }
        // Only noted here. Deleting the block record now would shift the later ones down, and the
        // loop would skip the block after it.
        removed.push_back(b);
    }
    const HSTORELIST blocks = storage->lists[kSlotBlocks];
    // From the back, so that the noted indices stay right. For blocks 1 and 3, removing 1 first
    // would turn the old block 4 into block 3 and delete the wrong one.
    for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
        if (lc::ErrCode err = FSChangeElements(blocks, 1, *it, 1, 0, 0); err != lc::kNoErr)
            return err;
    }
    // `links` is set whenever something was deleted, since both services are fetched before the
    // first deletion.
    if (anyDeleted)
        links->resetHyperlinkPending();
    return lc::kNoErr;
}

// ---- flowing a placed story ----------------------------------------------------------------------

namespace {

// Whether the story of the last flow had no blocks before it (its undo deletes the story).
struct PlacedStoryUndo {
    std::int32_t storyId = -1;
    bool hadNoBlocks = false;
};
PlacedStoryUndo& LastPlacedStory()
{
    // There is one record for the whole program, so it describes the latest flow and a new flow
    // replaces it.
    static PlacedStoryUndo undo;
    return undo;
}

}  // namespace

lc::ErrCode MarkStoryPlaced(std::int32_t storyId)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* storage = nullptr;
    if (lc::ErrCode err = OpenStoryStorage(&ctx, storyId, 1, &storage); err != lc::kNoErr)
        return err;
    lc::ErrCode err = lc::kNoErr;
    // The call sets all three state bits together, so the two that should not change are passed
    // back as they stand. A story already placed is left untouched.
    if ((storage->flags & kStoryPlaced) == 0)
        err = SetStoryStateBits(storage, 1, (storage->flags & kStoryInTextEdit) != 0,
                                (storage->flags & kStoryKeptForEditor) != 0);
    return FirstOf(err, CloseStoryStorage(storage));
}

lc::ErrCode FlowPlacedStory(std::int32_t storyId, std::int16_t placed, const ShortRect* rect,
                            void* undoRecord)
{
    (void)undoRecord;
    if (!rect)
        return lc::Fail(lc::kErrRefused);
    const ShellServices* shell = nullptr;
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&shell, &tools); err != lc::kNoErr)
        return err;
    if (!placed) {
        if (lc::ErrCode err = MarkStoryPlaced(storyId); err != lc::kNoErr)
            return err;
    }
    // Cleared at the start so that a flow failing before its first pass leaves no older story for
    // the undo to delete.
    LastPlacedStory() = PlacedStoryUndo{};
    // Bit 4 of the byte at 1421: every pass composes with progress only, and no full
    // recomposition follows the flow.
    const bool quickFlow = (CurrentPub().settings.options1420 & 0x1000) != 0;

    std::int32_t left = 0;
    std::int32_t right = 0;
    CurrentSpread(&left, &right);

    // The caller's rectangle gives the first column only; nextAutoflowColumn moves this copy on
    // after each pass.
    ShortRect area = *rect;
    bool progressOpen = false;
    lc::ErrCode err = lc::kNoErr;
    std::int32_t composed = 0;
    // One turn fills one column: open the story, compose a new last block into `area`, close, and
    // ask for the next column. Failures leave through `err` and break, so that the progress level
    // is ended below.
    for (bool firstPass = true;; firstPass = false) {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        StoryStorage* storage = nullptr;
        if (err = OpenStoryStorage(&ctx, storyId, 1, &storage); err != lc::kNoErr)
            break;
        StorageCloser closer(storage);
        const std::int32_t length = static_cast<std::int32_t>(StoryCharCount(storage));
        if (firstPass) {
            LastPlacedStory().storyId = storyId;
            // Noted before the empty blocks are removed: a story that had nothing but empty blocks
            // still counts as having had blocks, and the undo will not delete it.
            LastPlacedStory().hadNoBlocks = BlockRecordCount(storage) == 0;
            if (err = RemoveEmptyTextBlocks(storage, ctx.pageObjects, 0, -1); err != lc::kNoErr)
                break;
            // Characters in the blocks that remain are already placed, so the flow starts behind
            // them and the progress covers the rest. For 5000 characters with 1200 placed, its
            // range is 3800.
            for (std::int32_t b = 0; b < BlockRecordCount(storage); ++b) {
                StoryBlockRecord block{};
                if (err = ReadBlockRecord(storage, b, &block); err != lc::kNoErr)
                    break;
                composed += block.charCount;
            }
            // The break above leaves just the counting loop; this one leaves the flow.
            if (err != lc::kNoErr)
                break;
            // A progress display that cannot be opened does not stop the flow; it just goes
            // without one.
            if (shell->beginProgress(0, 3, std::max(length - composed, 0)) == lc::kNoErr) {
                progressOpen = true;
                shell->setProgressLine1(kRecomposeOneStoryString, nullptr, nullptr);
            }
        }
        // The first column is drawn as it is composed. Later ones get kComposeDrawNothing unless
        // the quick flow is on, since a normal flow ends with a pass over the spread on show.
        const std::uint16_t mode = static_cast<std::uint16_t>(
            kComposeAutoflow | kComposeProgressFlagClear | kComposeProgressChars |
            kComposeStartExactly | (firstPass || quickFlow ? 0 : kComposeDrawNothing));
        // The count is the index one past the last block, so each pass adds a new block at the end
        // of the story.
        const std::int32_t block = BlockRecordCount(storage);
        std::int32_t stopped = -1;
        err = ComposeStory(storage, mode, -1, -1, -1, kReasonPlaceText, &area,
                           ComposeStart{.block = block, .cursor = nullptr}, &stopped, composed);
        // The story is closed before the next column is looked for, and the next turn opens it
        // again with a fresh context.
        err = FirstOf(err, closer.Close());
        if (err != lc::kNoErr)
            break;
        // The text is used up when the pass names no stopping place or stops at the story's
        // length.
        if (stopped == -1 || stopped >= length)
            break;
        composed = stopped;
        const std::int16_t next = tools->nextAutoflowColumn(&area, 1, firstPass ? 1 : 0, left,
                                                            right);
        // 0 means `area` now holds another column, and -1 ends the flow without an error. Any
        // other value becomes the flow's error code.
        if (next != 0) {
            if (next != -1)
                err = lc::Fail(next);
            break;
        }
        // Read again because the new column may lie on another spread than the last one.
        CurrentSpread(&left, &right);
    }
    // Skipped after a failure and for a quick flow. The progress level is still open while it runs
    // and is ended just after.
    if (err == lc::kNoErr && !quickFlow)
        err = MarkStoriesForRecompose(0);
    if (progressOpen)
        shell->endProgress();
    // The undo is offered only for a flow that succeeded; it takes no argument and relies on the
    // record of the last placed story.
    if (err == lc::kNoErr)
        tools->setUndo(0, static_cast<std::int16_t>(kUndoPlaceStoryString),
                       [] { lc::IgnoreCode(UndoPlacedStory(0), "the undo has no answer"); },
                       nullptr);
    return err;
}

lc::ErrCode UndoPlacedStory(std::int16_t)
{
    // Copied and cleared before anything can fail, so a second undo cannot delete a story on the
    // strength of an old record.
    const PlacedStoryUndo undo = LastPlacedStory();
    LastPlacedStory() = PlacedStoryUndo{};
    std::int16_t toolState = 0;
    if (lc::ErrCode err = ReopenPubStore(&toolState); err != lc::kNoErr)
        return err;
    // A story that had blocks before the flow stays; one that came in with this flow is deleted as
    // well.
    if (undo.storyId == -1 || !undo.hadNoBlocks)
        return lc::kNoErr;
    // Taken after the store is reopened, so that it describes the store as it is now.
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    return DeleteStory(&ctx, undo.storyId);
}

// ---- small operations --------------------------------------------------------------------------

lc::ErrCode TextBlockNudgeStep(const SEGMENT* seg, std::int16_t* distance, std::int16_t n)
{
    // An `n` below 1 asks about the bottom of the block, and an `n` of 1 or more about the height
    // of that row counted from the top.
    if (!seg || !distance || GetSegKind(*seg) != kSegKindText)
        return lc::Fail(lc::kErrRefused);
    *distance = 0;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* storage = nullptr;
    if (lc::ErrCode err = OpenStoryStorage(&ctx, seg->text.storyId, 0, &storage);
        err != lc::kNoErr)
        return err;
    StorageCloser closer(storage);
    const HSTORELIST blocks = storage->lists[kSlotBlocks];
    const std::int32_t b = blocks != 0 ? FSIndexOfId(blocks, seg->text.blockEntryId) : -1;
    if (b < 0)
        return lc::Fail(kErrStoreNoId);
    TextCursor cursor{};
    if (lc::ErrCode err = InitTextCursor(storage, &cursor, b); err != lc::kNoErr)
        return err;
    StoryBlockRecord block{};
    if (lc::ErrCode err = ReadBlockRecord(storage, b, &block); err != lc::kNoErr)
        return err;
    std::int32_t bottom = 0;
    std::int16_t rowHeight = cursor.lineHeight;
    std::int32_t at = cursor.blockStart;
    if (n < 1) {
        BlockLines lines;
        if (lc::ErrCode err =
                MeasureBlockLines(storage, cursor.blockFirstRun, block.lineCount, &lines);
            err != lc::kNoErr)
            return err;
        bottom = lines.bottom;
        rowHeight = lines.lastRowHeight;
        // The last character of the block, so that the leading matches the last row. An empty
        // block uses its start.
        at = cursor.blockStart + std::max<std::int32_t>(cursor.blockChars - 1, 0);
    } else {
        // An answer of -1, with kNoErr, stands for no step: the block holds text and its thread
        // ends here.
        if (block.usedDepth > 0 && seg->text.option41 == kThreadEndsHere) {
            *distance = -1;
            return closer.Close();
        }
        // Row `n` is reached by moving on n - 1 times: 3 means two moves. A block with fewer rows
        // stops on its last one.
        for (std::int16_t i = 1; i < n; ++i) {
            TextCursor next = cursor;
            LineRun* run = nullptr;
            const std::int32_t line = cursor.lineFirstRun;
            // A row may hold several runs, so stepping goes on until the line changes or the block
            // is left.
            while (next.lineFirstRun == line) {
                if (lc::ErrCode err = StepCursorRun(&next, &run, 0); err != lc::kNoErr)
                    return err;
                if (!run || next.block != b)
                    break;
            }
            if (!run || next.block != b)
                break;
            cursor = next;
        }
        rowHeight = cursor.lineHeight;
        at = cursor.lineStart;
    }
    std::int16_t leading = 0;
    if (lc::ErrCode err = LeadingAt(storage, at, &leading); err != lc::kNoErr)
        return err;
    std::int32_t d = std::max<std::int32_t>(leading, rowHeight);
    if (n < 1) {
        ShortRect base{};
        if (lc::ErrCode err = GetSegBaseBounds(SegXformContextOf(ctx), seg, &base);
            err != lc::kNoErr)
            return err;
        // The empty depth below the last row. In a block 1000 high whose rows end at 700, with a
        // step of 240, the gap of 300 is larger and the distance becomes 540. With a gap of 200 it
        // stays 240.
        const std::int32_t gap = (base.bottom - base.top) - bottom;
        if (d < gap)
            d = gap + d;
    }
    *distance = static_cast<std::int16_t>(std::clamp<std::int32_t>(d, -32768, 32767));
    return closer.Close();
}

lc::ErrCode MarkBlockLinesDirty(StoryStorage* storage, std::int32_t first, std::int32_t count)
{
    if (!storage || first < 0 || count < 0)
        return lc::Fail(lc::kErrRefused);
    // A count reaching past the last record is cut off there, and a `first` at or beyond the end
    // marks nothing.
    const std::int32_t end = std::min(first + count, LineRecordCount(storage));
    for (std::int32_t i = first; i < end; ++i) {
        LineRecord line{};
        if (lc::ErrCode err = ReadLineRecord(storage, i, &line); err != lc::kNoErr)
            return err;
        // Only this bit is added; the record's other flags are written back as read.
        line.flagsB |= kLineBRecompose;
        if (lc::ErrCode err = WriteLineRecord(storage, i, line); err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

void FormatUnsigned(std::uint32_t value, char* buffer)
{
    // Ten digits are the most a 32-bit value needs, so `buffer` must hold eleven characters with
    // the terminator.
    char digits[11];
    int n = 0;
    // The loop runs at least once so that 0 gives "0". The digits come out last first: 305 is
    // stored as 5, 0, 3 and turned round below.
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = 0; i < n; ++i)
        buffer[i] = digits[n - 1 - i];
    buffer[n] = '\0';
}

void ResetInsertRecord(std::uint8_t* record)
{
    if (record) {
        // The two bytes together read as -1 in a 16-bit field, whatever the byte order. The record
        // must be at least eight bytes long; null is accepted and ignored.
        record[6] = 0xFF;
        record[7] = 0xFF;
    }
}

std::int16_t ClampCountToRange(std::int32_t* count, const ShortRect& rect)
{
    // A negative count gives 0 in both places, the count and the answer, without regard to the
    // rectangle's top.
    if (*count < 0) {
        *count = 0;
        return 0;
    }
    const std::int32_t height = rect.bottom - rect.top;
    // For a rectangle from 100 to 400, a count of 500 is cut to 300 and the answer is 100. A
    // height of 32767 or more sets no limit.
    if (height < 32767 && *count > height)
        *count = height;
    return rect.top;
}

// ---- registration ------------------------------------------------------------------------------

lc::ErrCode RegisterRecomposeServices()
{
    ComposeServices table{};
    const ComposeServices* registered = nullptr;
    // Starts from the table already registered, so that entries set by other modules survive; the
    // neutral table fills in when there is none.
    table = GetServices(&registered) == lc::kNoErr ? *registered : NeutralCompose();
    table.recomposeTextBlock = [](std::int32_t segIndex, std::int16_t fit,
                                  std::int16_t linesChanged) {
        return RecomposeTextBlock(segIndex, fit, linesChanged);
    };
    // The context argument is not used: RecomposeStoryFromPos works on the current publication.
    table.recomposeStoryFrom = [](std::int32_t storyId, std::int32_t position, PUBCONTEXT*) {
        return RecomposeStoryFromPos(storyId, position);
    };
    table.recomposeStories = [](std::int16_t whole) { return RecomposeStories(whole); };
    return RegisterServices(table);
}
