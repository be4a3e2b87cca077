/*
 * Moves between a story's text in the page layout and the same text in a story editor, and tidies
 * a story's blocks after an edit. Positions are character offsets into the story, matched to text
 * blocks by walking the block list and adding up character counts. EditStoryCommand picks a story
 * and range from the tool state and brings up an editor; GoToStoryPosInLayout goes the other way,
 * switching page where needed before selecting. TidyStoryAfterEdit recomposes or invalidates, then
 * drops the block of a story left without text. Story storage is closed before calls that take the
 * same story by id.
 */
#include "text/EditStory.h"

#include "platform/base/ByteOrder.h"
#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/Predicates.h"
#include "store/PubContext.h"
#include "store/Segment.h"
#include "store/services/ComposeServices.h"
#include "store/services/EditServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/ShellServices.h"
#include "store/services/StoryEditorServices.h"
#include "store/services/ToolsServices.h"
#include "store/services/ViewServices.h"
#include "text/OpenStoryList.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "text/StoryObject.h"

#include <algorithm>
#include <vector>

namespace {

// Brings the story's front window forward with [start, end) selected, or opens a story editor
// on the story with that range.
lc::ErrCode ShowStoryRange(HSTORE store, std::int32_t storyId, std::int32_t start,
                           std::int32_t end)
{
    // The list and the story are both tested before a window is asked for, so a missing list, a
    // story that is not open and a story without a window all come out as window 0 and take the
    // path that opens a new editor.
    OpenStoryList* list = TheOpenStoryList();
    const StoryEditorServices* editor = nullptr;
    Story* story = FindOpenStory(store, storyId, false, nullptr);
    const HWND window = list && story ? list->NthWindowOfStory(story, 0) : 0;
    if (window == 0 || GetServices(&editor) != lc::kNoErr)
        return OpenStoryEditorAt(store, storyId, start, end);
    if (lc::ErrCode err = list->MoveOpenStoryToFront(window); err != lc::kNoErr)
        return err;
    // The window has to be the current story window before the selection is set, because
    // SetStoryEdSelection is given a range but no story or window.
    list->SetCurrentStoryWindow(window, true);
    editor->bringStoryWindowForward(window);
    return SetStoryEdSelection(start, end, 0);
}

// Visits every object record of `list` (0: none) until `visit` answers false.
template <typename Visit>
void ForEachObject(HSTORELIST list, Visit&& visit)
{
    if (list == 0)
        return;
    // The count is taken once, so a visitor must not add or remove elements of the list it is
    // walking.
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    for (std::int32_t i = 0; i < count; ++i) {
        const auto* seg = reinterpret_cast<const SEGMENT*>(FSLockElement(list, i, 0));
        // A failed lock ends the walk silently. Callers get no error and cannot tell a shortened
        // walk from a complete one.
        if (!seg)
            break;
        // The record is copied and its lock released before the visitor runs, so the visitor holds
        // no lock while it calls services or reads other lists. It also means that changes made to
        // the copy would not reach the store.
        SEGMENT copy = *seg;
        lc::IgnoreCode(FSReleaseElement(list), "read only");
        if (!visit(copy))
            return;
    }
}

// The kind is a field inside flags, so it is masked out and compared as a whole; the other flag
// bits may have any value.
bool IsTextBlock(const SEGMENT& seg) { return (seg.flags & kSegKindMask) == kSegKindText; }

// The character counts and entry ids of a story's block list.
struct BlockSpan {
    // The same id that a text block on a page carries as text.blockEntryId, which is how an entry
    // is matched to its block.
    std::int32_t id;
    std::int32_t chars;
};

// Fills `blocks` in story order and sets `length` from the story's own character count, not from
// the sum of the entries. A story without a block list gives an empty vector and kNoErr. After a
// failure the vector may hold the entries read so far, so callers must check the code before using
// it.
lc::ErrCode ReadBlocks(std::int32_t storyId, std::vector<BlockSpan>* blocks,
                       std::uint32_t* length)
{
    blocks->clear();
    *length = 0;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* storage = nullptr;
    if (lc::ErrCode err = OpenStoryStorage(&ctx, storyId, 0, &storage); err != lc::kNoErr)
        return err;
    *length = StoryCharCount(storage);
    const HSTORELIST list = storage->lists[kSlotBlocks];
    const auto count = list != 0 ? static_cast<std::int32_t>(FSGetListElementCount(list)) : 0;
    lc::ErrCode err = lc::kNoErr;
    for (std::int32_t i = 0; i < count; ++i) {
        const auto* entry = reinterpret_cast<const BlockEntry*>(FSLockElement(list, i, 0));
        if (!entry) {
            // A null entry without an error from the list itself is reported as a damaged store,
            // so that a short read cannot pass for a complete block list.
            err = FSIterStatus(list) != lc::kNoErr ? FSIterStatus(list)
                                                    : lc::Fail(kErrStoreDamaged);
            break;
        }
        blocks->push_back({entry->id, entry->charCount});
        lc::IgnoreCode(FSReleaseElement(list), "read only");
    }
    // The storage is closed on the failure path too, and an error from the loop takes precedence
    // over one from closing.
    const lc::ErrCode closed = CloseStoryStorage(storage);
    return err != lc::kNoErr ? err : closed;
}

}  // namespace

// Ends the layout's text selection in the story and hands back its range. The result is -1 when
// the services are unavailable or the tool is in neither text state. It is 0 with a zero range
// when there is no selection range or it belongs to another story, which is then left alone; 0
// with the real range means the selection has been closed.
std::int16_t LeaveLayoutTextSelection(std::int32_t storyId, std::int32_t* start,
                                      std::int32_t* length)
{
    *start = 0;
    *length = 0;
    const ToolsServices* tools = nullptr;
    const EditServices* edit = nullptr;
    const ViewServices* view = nullptr;
    if (GetServices(&tools, &edit, &view) != lc::kNoErr)
        return -1;
    const std::int16_t state = tools->toolState();
    if (state != kToolStateTextCaret && state != kToolStateTextRange)
        return -1;
    std::int32_t selStart = 0;
    std::int32_t selLength = 0;
    std::int32_t selStory = -1;
    if (!edit->getTextSelRange(&selStart, &selLength, &selStory) || selStory != storyId)
        return 0;
    *start = selStart;
    *length = selLength;
    view->pushWindowDC();
    // The mark is removed while the window DC is pushed and before the selection story is closed
    // and forgotten. It is given the state read at the start, since the tool state is reset last.
    edit->removeTextSelMark(state);
    view->popWindowDC();
    edit->closeSelectionStory();
    edit->forgetTextSelStory();
    tools->setToolState(kToolStateNoSelection);
    return 0;
}

// Adds up the characters of the entries before the one with this key. With entries of 12, 8 and 20
// characters, the third starts at 12 + 8 = 20 and the first at 0. A key that no entry has gives -1
// together with kNoErr, so the caller has to test the offset as well as the code; on an error the
// offset stays 0.
lc::ErrCode TextBlockStartOffset(std::int32_t storyId, std::int32_t blockKey,
                                 std::int32_t* offset)
{
    *offset = 0;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* storage = nullptr;
    if (lc::ErrCode err = OpenStoryStorage(&ctx, storyId, 0, &storage); err != lc::kNoErr)
        return err;
    const HSTORELIST blocks = storage->lists[kSlotBlocks];
    const auto count = blocks != 0 ? static_cast<std::int32_t>(FSGetListElementCount(blocks)) : 0;
    std::int32_t sum = 0;
    lc::ErrCode err = lc::kNoErr;
    bool found = false;
    for (std::int32_t i = 0; i < count && !found; ++i) {
        const auto* entry = reinterpret_cast<const BlockEntry*>(FSLockElement(blocks, i, 0));
        if (!entry) {
            err = FSIterStatus(blocks) != lc::kNoErr ? FSIterStatus(blocks)
                                                      : lc::Fail(kErrStoreDamaged);
            break;
        }
        if (entry->id == blockKey)
            found = true;
        else
            sum += entry->charCount;
        lc::IgnoreCode(FSReleaseElement(blocks), "read only");
    }
    const lc::ErrCode closed = CloseStoryStorage(storage);
    if (err == lc::kNoErr)
        err = closed;
    if (err == lc::kNoErr)
        *offset = found ? sum : -1;
    return err;
}

void InvalStoryTextBlocks(std::int32_t storyId)
{
    const ToolsServices* tools = nullptr;
    if (GetServices(&tools) != lc::kNoErr)
        return;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    // Objects of the page and of its master are both searched, and the visitor returns true
    // throughout because a story can have several text blocks, each needing to be invalidated.
    for (const HSTORELIST list : {ctx.pageObjects, ctx.masterObjects})
        ForEachObject(list, [&](const SEGMENT& seg) {
            if (IsTextBlock(seg) && seg.text.storyId == storyId)
                tools->invalSegment(&seg);
            return true;
        });
}

namespace {

// The offset at which composition starts again: the characters of the block entries before
// the first one marked changed (0 when none is).
lc::ErrCode FirstChangedBlockOffset(StoryStorage* storage, std::int32_t* position)
{
    *position = 0;
    const HSTORELIST blocks = storage->lists[kSlotBlocks];
    const auto count = blocks != 0 ? static_cast<std::int32_t>(FSGetListElementCount(blocks)) : 0;
    std::int32_t sum = 0;
    // With entries of 40, 25 and 30 characters and the third marked, the answer is 40 + 25 = 65.
    // The marked entry's own characters are not counted, so composition starts again at the
    // beginning of that block.
    for (std::int32_t i = 0; i < count; ++i) {
        BlockEntry entry{};
        if (lc::ErrCode err = FSReadBytes(blocks, i, 1, &entry); err != lc::kNoErr)
            return err;
        if (entry.flags & kBlockEntryRecompose) {
            *position = sum;
            return lc::kNoErr;
        }
        sum += entry.charCount;
    }
    return lc::kNoErr;
}

// For a story with no text and at most one run: its one empty text block goes from its page
// with the block entry and the line runs, and the placed flag is cleared (*emptied true).
// A story with text, more runs or more blocks is left alone.
lc::ErrCode DropEmptyBlock(StoryStorage* storage, bool* emptied)
{
    *emptied = false;
    // Plain storage is left alone whatever its length, and `emptied` stays false, so
    // TidyStoryAfterEdit will not go on to delete such a story.
    if (storage->plain || StoryCharCount(storage) != 0)
        return lc::kNoErr;
    const HSTORELIST runs = storage->lists[kSlotTypeSpecs];
    const HSTORELIST blocks = storage->lists[kSlotBlocks];
    const HSTORELIST lines = storage->lists[kSlotLineRuns];
    const std::uint32_t blockCount = blocks != 0 ? FSGetListElementCount(blocks) : 0;
    if ((runs != 0 && FSGetListElementCount(runs) > 1) || blockCount > 1)
        return lc::kNoErr;
    // A story with no text and no block skips the removal but still counts as emptied below, so it
    // too can be unplaced or deleted by the caller.
    if (blockCount == 1) {
        // The text block first: an entry is never left without its block, nor the reverse.
        if (lc::ErrCode err = UpdateStoryTextBlocks(storage, kBlocksDelete); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = FSChangeElements(blocks, 1, 0, 1, 0, 0); err != lc::kNoErr)
            return err;
        if (const std::uint32_t n = lines != 0 ? FSGetListElementCount(lines) : 0; n != 0)
            if (lc::ErrCode err = FSChangeElements(lines, 1, 0, n, 0, 0); err != lc::kNoErr)
                return err;
    }
    *emptied = true;
    if (!(storage->flags & kStoryPlaced))
        return lc::kNoErr;
    // The text-edit and kept-for-editor bits are passed at their present values, so that clearing
    // the placed state does not disturb them.
    return SetStoryStateBits(storage, 0, (storage->flags & kStoryInTextEdit) ? 1 : 0,
                             (storage->flags & kStoryKeptForEditor) ? 1 : 0);
}

}  // namespace

// Works in two passes with the storage closed in between: the first finds out whether and from
// where to compose, the second drops an empty block. With `deleteIfEmpty` the story itself may be
// gone on return, so a caller that goes on using the id must pass false. An error in any step ends
// the work there, leaving the later steps undone.
lc::ErrCode TidyStoryAfterEdit(std::int32_t storyId, bool deleteIfEmpty)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    // This has to come before the flags are read; otherwise the compose flag and the block entries
    // could predate the edits still held by the open Story.
    ReleaseStoryStorage(ctx.store, storyId);   // an open Story's edits written back
    StoryStorage* storage = nullptr;
    if (lc::ErrCode err = OpenStoryStorage(&ctx, storyId, 1, &storage); err != lc::kNoErr)
        return err;
    const bool compose = (storage->flags & kStoryNeedsCompose) != 0;
    std::int32_t position = 0;
    lc::ErrCode err = compose ? FirstChangedBlockOffset(storage, &position) : lc::kNoErr;
    // The close sits in the initializer of the if, so it runs whatever `err` is; its result counts
    // when nothing failed earlier.
    if (lc::ErrCode closed = CloseStoryStorage(storage); err == lc::kNoErr)
        err = closed;
    if (err != lc::kNoErr)
        return err;
    if (compose) {
        const ComposeServices* composer = nullptr;
        // Composition goes by story id and the story's storage has been closed by now, so the two
        // do not hold it open at the same time.
        if (err = GetServices(&composer); err == lc::kNoErr)
            err = composer->recomposeStoryFrom(storyId, position, &ctx);
        if (err != lc::kNoErr)
            return err;
    } else {
        InvalStoryTextBlocks(storyId);
    }

    // The context is fetched again rather than reused, since it was handed to the composer, and
    // the storage is reopened to see the block list as composition left it.
    GetPubContext(&ctx);
    if (err = OpenStoryStorage(&ctx, storyId, 1, &storage); err != lc::kNoErr)
        return err;
    bool emptied = false;
    err = DropEmptyBlock(storage, &emptied);
    if (lc::ErrCode closed = CloseStoryStorage(storage); err == lc::kNoErr)
        err = closed;
    if (err != lc::kNoErr || !emptied)
        return err;
    GetPubContext(&ctx);
    // A story on show in a story editor outlives its layout block: it is marked as not placed and
    // kept, even when `deleteIfEmpty` is true, because the editor is still working on it.
    if (IsStoryInStoryEditor(ctx.store, storyId)) {
        SetStoryPlacedFlag(ctx.store, storyId, false);
        return lc::kNoErr;
    }
    return deleteIfEmpty ? DeleteStory(&ctx, storyId) : lc::kNoErr;
}

// A story that is not placed has no blocks to refresh, so it returns success at once. `force` runs
// the tidying even when the flag read here is clear; TidyStoryAfterEdit reads the flag again after
// writing back open edits, and that second reading decides between composing and invalidating.
lc::ErrCode RecomposeRefStory(const StoryRef* ref, bool force)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (!ref || ref->Publication().store != ctx.store)
        return lc::Fail(lc::kErrRefused);   // the story's ids mean nothing in another publication
    const std::uint16_t flags = ref->GetStoryFlags();
    if (!(flags & kStoryPlaced))
        return lc::kNoErr;
    lc::ErrCode err = lc::kNoErr;
    if ((flags & kStoryNeedsCompose) || force) {
        const ViewServices* view = nullptr;
        if (err = GetServices(&view); err == lc::kNoErr) {
            view->pushWindowDC();
            err = TidyStoryAfterEdit(ref->StoryId(), false);
            view->popWindowDC();
        }
    }
    // Runs after a failed composition as well, so the blocks are redrawn in whatever state they
    // were left.
    InvalStoryTextBlocks(ref->StoryId());
    return err;
}

void RefreshStoryBlocks(const StoryRef* ref, bool recompose)
{
    if (!ref)
        return;
    // Composition is tried when the caller asks for it and the story bit is set. Success returns
    // early because RecomposeRefStory has already invalidated the blocks of a placed story; a
    // failure falls through to plain invalidation.
    if (recompose && ref->IsStoryBit2Set() && RecomposeRefStory(ref, false) == lc::kNoErr)
        return;
    InvalStoryTextBlocks(ref->StoryId());
}

lc::ErrCode OpenStoryAtObject(const SEGMENT* block)
{
    if (!block || !IsTextBlock(*block))
        return lc::Fail(lc::kErrRefused);
    std::int32_t offset = 0;
    if (lc::ErrCode err = TextBlockStartOffset(block->text.storyId, block->text.blockEntryId,
                                               &offset);
        err != lc::kNoErr)
        return err;
    // An offset of -1, for a block whose entry is not in the story, becomes 0, so the story opens
    // at its beginning instead of being refused.
    offset = std::max<std::int32_t>(offset, 0);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    return ShowStoryRange(ctx.store, block->text.storyId, offset, offset);
}

namespace {

// Whether a command's object position names an object to open: a place in a list, from a
// walk state that is usable and not that of a frame.
bool IsObjectPosition(const SEGPOS* pos)
{
    // The state is tested for zero as well as for the frame bit, because a zero state would pass
    // the frame test on its own.
    return pos && pos->listId != -1 && pos->index != -1 && pos->state != 0 &&
           (pos->state & kIterFrame) == 0;
}

// The object record at `pos` of the current publication.
lc::ErrCode ReadObjectAt(const SEGPOS& pos, SEGMENT* seg)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(ctx.store, pos.listId, 0, &list); err != lc::kNoErr)
        return err;
    // The index comes from a command's position and may no longer fit the list, so it is checked
    // against the current count. Both outcomes go on to the close below.
    lc::ErrCode err = pos.index >= 0 &&
                              pos.index < static_cast<std::int32_t>(FSGetListElementCount(list))
                          ? FSReadBytes(list, pos.index, 1, seg)
                          : lc::Fail(lc::kErrRefused);
    if (lc::ErrCode closed = FSCloseList(list); err == lc::kNoErr)
        err = closed;
    return err;
}

// The text block that a selected object stands for: itself, or the text inside a selected
// frame. False for any other object.
bool SelectedTextOf(const SEGMENT& seg, HSTORELIST contents, SEGMENT* text)
{
    if (!IsSegmentSelected(seg))
        return false;
    if (IsTextBlock(seg)) {
        *text = seg;
        return true;
    }
    // For a frame, contentKey is an id looked up in the contents list, not an index. A frame
    // without content, an id that is not found and content of another kind, such as a picture, all
    // yield false; `text` may have been overwritten by then, so it is meaningful after true alone.
    if ((seg.frameFlags & kFrameIsFrame) == 0 || seg.contentKey == -1 || contents == 0)
        return false;
    const std::int32_t at = FSIndexOfId(contents, seg.contentKey);
    return at >= 0 && FSReadBytes(contents, at, 1, text) == lc::kNoErr && IsTextBlock(*text);
}

// Tool state 7 without an object position: the stories of the selected text blocks.
lc::ErrCode OpenSelectedStories(const PUBCONTEXT& ctx)
{
    std::vector<std::int32_t> stories;
    SEGMENT first{};
    bool haveFirst = false;
    ForEachObject(ctx.pageObjects, [&](const SEGMENT& seg) {
        SEGMENT text{};
        if (!SelectedTextOf(seg, ctx.frameContents, &text))
            return true;
        // The first block is kept besides the story ids because a single story opens at that
        // block's text, not at offset 0.
        if (!haveFirst) {
            first = text;
            haveFirst = true;
        }
        // Several selected blocks of one story count once. Selecting two blocks of story 5 and one
        // of story 9 gives the list 5, 9, so two editors are brought up rather than three.
        if (std::find(stories.begin(), stories.end(), text.text.storyId) == stories.end())
            stories.push_back(text.text.storyId);
        // Returning false stops the walk once the limit is reached; stories selected beyond it are
        // left out without a message.
        return static_cast<std::int32_t>(stories.size()) < kMaxStoriesOpenedAtOnce;
    });
    // Two or more stories each open with the caret at 0, and the first failure stops the rest. One
    // story goes through OpenStoryAtObject, and an empty selection opens the editor with story id
    // -1.
    if (stories.size() >= 2) {
        for (const std::int32_t storyId : stories)
            if (lc::ErrCode err = ShowStoryRange(ctx.store, storyId, 0, 0); err != lc::kNoErr)
                return err;
        return lc::kNoErr;
    }
    if (haveFirst)
        return OpenStoryAtObject(&first);
    return OpenStoryEditorAt(ctx.store, -1, 0, 0);
}

}  // namespace

// Works backwards from the object: the story is the one whose record names this inline list, and
// the place is the sum of the run lengths up to and including the object's run.
lc::ErrCode OpenStoryAtInlineObject(std::int16_t inlineListId, std::int32_t runIndex)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    // The story whose inline-object list it is.
    HSTORELIST stories = 0;
    if (lc::ErrCode err = FSOpenList(ctx.store, ctx.storyListId, 0, &stories); err != lc::kNoErr)
        return err;
    std::int32_t storyId = -1;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(stories));
    lc::ErrCode err = lc::kNoErr;
    for (std::int32_t i = 0; i < count && storyId == -1; ++i) {
        StoryRecord record{};
        if (err = FSReadBytes(stories, i, 1, &record); err != lc::kNoErr)
            break;
        if (record.listIds[kSlotInlineObjects] == inlineListId)
            storyId = record.id;
    }
    if (lc::ErrCode closed = FSCloseList(stories); err == lc::kNoErr)
        err = closed;
    if (err != lc::kNoErr)
        return err;
    // An id of -1 is refused even if the search found a story, since a record holding -1 in that
    // slot would have matched it.
    if (storyId == -1 || inlineListId == -1)
        return lc::Fail(lc::kErrRefused);
    // The object is anchored at the last character of its run.
    HSTORELIST runs = 0;
    if (err = FSOpenList(ctx.store, inlineListId, 0, &runs); err != lc::kNoErr)
        return err;
    std::int32_t end = 0;
    if (runIndex < 0 || runIndex >= static_cast<std::int32_t>(FSGetListElementCount(runs)))
        err = lc::Fail(lc::kErrRefused);
    // With run lengths 5, 3 and 1 and runIndex 1, `end` becomes 5 + 3 = 8 and the range selected
    // is [7, 8), the last character of that run. An index out of range has already set `err`, so
    // the loop body does not run.
    for (std::int32_t i = 0; err == lc::kNoErr && i <= runIndex; ++i) {
        std::uint8_t run[kInlineRunSize];
        // Runs are read as raw bytes and the length is loaded explicitly as a little-endian 16-bit
        // value, which keeps it independent of struct layout and host byte order.
        if (err = FSReadBytes(runs, i, 1, run); err == lc::kNoErr)
            end += lc::LoadLE16(run + kInlineRunLengthAt);
    }
    if (lc::ErrCode closed = FSCloseList(runs); err == lc::kNoErr)
        err = closed;
    if (err != lc::kNoErr)
        return err;
    if (end <= 0)
        return lc::Fail(lc::kErrRefused);
    return ShowStoryRange(ctx.store, storyId, end - 1, end);
}

// The tool state decides what is opened: the story under a text selection, a given or selected
// object, a held story, or the editor without a story. `objectPos` matters in the pointer state
// alone and may be null there, in which case the selection is used.
void EditStoryCommand(std::int16_t toolState, const SEGPOS* objectPos)
{
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) != lc::kNoErr)
        return;
    // The limit is checked before the wait cursor is set, so this early return has no cursor to
    // restore. Past this point the code must run down to the final setWaitCursor(0).
    if (CountOpenPubs() >= kMaxPubsForStoryEditor) {
        static_cast<void>(shell->queryAlert(3, nullptr));
        return;
    }
    shell->setWaitCursor(1);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    lc::ErrCode err = lc::kNoErr;   // the story editor reports its own failures
    if (toolState == kToolStateTextCaret || toolState == kToolStateTextRange) {
        const EditServices* edit = nullptr;
        std::int32_t start = 0;
        std::int32_t length = 0;
        std::int32_t storyId = -1;
        // The order matters: getTextSelRange supplies the story id that LeaveLayoutTextSelection
        // compares with, and the latter then closes the layout selection before the editor takes
        // over the same text.
        if (GetServices(&edit) == lc::kNoErr && edit->getTextSelRange(&start, &length, &storyId) &&
            LeaveLayoutTextSelection(storyId, &start, &length) == 0) {
            std::vector<BlockSpan> blocks;
            std::uint32_t storyLength = 0;
            // A story without blocks is tidied first, with deletion turned off because it is about
            // to be opened by id. A failure here does not keep it from opening.
            if (ReadBlocks(storyId, &blocks, &storyLength) == lc::kNoErr && blocks.empty())
                lc::IgnoreCode(TidyStoryAfterEdit(storyId, false), "the story opens as it is");
            err = ShowStoryRange(ctx.store, storyId, start, start + length);
        }
    } else if (toolState == kToolStatePointerObjects) {
        if (IsObjectPosition(objectPos)) {
            // In an inline position, listId is an inline-object list and index a run, so it must
            // not be read as an object record; other positions are read as one and opened if they
            // are text.
            SEGMENT seg{};
            if ((objectPos->state & kIterInline) != 0)
                err = OpenStoryAtInlineObject(objectPos->listId, objectPos->index);
            else if (ReadObjectAt(*objectPos, &seg) == lc::kNoErr && IsTextBlock(seg))
                err = OpenStoryAtObject(&seg);
            // Any other object ends the command.
        } else {
            err = OpenSelectedStories(ctx);
        }
    } else if (toolState == kToolStateHoldsStory || toolState == kToolStateHoldsStory2) {
        if (const StoryEditorServices* editor = nullptr; GetServices(&editor) == lc::kNoErr)
            editor->openHeldStory();
    } else {
        err = OpenStoryEditorAt(ctx.store, -1, 0, 0);
    }
    lc::IgnoreCode(err, "the story editor reports its own failures");
    // The notification is sent whether or not an editor came up, since `err` has already been
    // dropped.
    if (const HyperlinkServices* hyperlinks = nullptr; GetServices(&hyperlinks) == lc::kNoErr)
        lc::IgnoreCode(hyperlinks->notifyStoryEditorOpened(), "without a manager nobody listens");
    shell->setWaitCursor(0);
}

namespace {

// Whether page `page` is on show: the current page, or the other page of the spread shown.
bool PageIsShown(std::int16_t page)
{
    const DocumentState& pub = CurrentPub();
    const std::int16_t current = pub.settings.currentPage;
    if (page == current)
        return true;
    if (pub.leftPageAbsent == pub.rightPagePresent)
        return false;   // one page on show
    const std::int16_t low = std::min(page, current);
    const std::int16_t high = std::max(page, current);
    // The neighbours must form one spread, left page first. With odd pages on the right, current
    // page 4 and page 5 pass, while 5 and 6 fail: they are adjacent but lie on different spreads.
    return high - low == 1 && IsRightPageNum(&pub.settings, high) &&
           !IsRightPageNum(&pub.settings, low);
}

}  // namespace

// Looks for the block by its entry id among the page's objects first, then the master's, and
// selects it as an object, not as text. The previous selection is dropped once a match is found,
// so a failed search leaves it as it was.
lc::ErrCode SelectTextBlockOfStory(std::int32_t blockKey)
{
    const EditServices* edit = nullptr;
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&edit, &tools); err != lc::kNoErr)
        return err;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    for (const HSTORELIST list : {ctx.pageObjects, ctx.masterObjects}) {
        if (list == 0)
            continue;
        const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
        for (std::int32_t i = 0; i < count; ++i) {
            const auto* seg = reinterpret_cast<const SEGMENT*>(FSLockElement(list, i, 0));
            if (!seg)
                break;
            // The match and the key are copied out while the element is locked, because `seg` must
            // not be used after the release below.
            const bool match = IsTextBlock(*seg) && seg->text.blockEntryId == blockKey;
            const std::int32_t key = seg->key;
            lc::IgnoreCode(FSReleaseElement(list), "read only");
            if (!match)
                continue;
            const SEGREF ref{{FSGetListId(list), i, 1}, key};
            edit->deselectAll();
            edit->selectSegment(&ref, &ctx);
            tools->setToolState(kToolStatePointerObjects);
            return lc::kNoErr;
        }
    }
    return lc::Fail(kErrNoTextBlockForPos);
}

// Needs the page with the text to be on show already; GoToStoryPosInLayout sees to that. A
// negative length counts as 0, and the end is computed in 64 bits so that a huge length cannot
// overflow. With blocks of 10 and 5 characters, start 12 and length 10, the end is cut from 22 to
// 15 and both ends fall in the second block.
lc::ErrCode SelectLayoutRange(std::int32_t storyId, std::int32_t start, std::int32_t length)
{
    const EditServices* edit = nullptr;
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&edit, &tools); err != lc::kNoErr)
        return err;
    std::vector<BlockSpan> blocks;
    std::uint32_t storyLength = 0;
    lc::ErrCode err = ReadBlocks(storyId, &blocks, &storyLength);
    // An end beyond the text stands at the story's end, in its last block.
    const std::int32_t end =
        std::min<std::int64_t>(static_cast<std::int64_t>(start) + std::max<std::int32_t>(length, 0),
                               std::max<std::int64_t>(storyLength, start));
    std::int32_t startBlock = -1;
    std::int32_t endBlock = -1;
    if (err == lc::kNoErr && !blocks.empty() && start >= 0) {
        std::int32_t at = 0;
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(blocks.size()); ++i) {
            const std::int32_t next = at + blocks[static_cast<std::size_t>(i)].chars;
            // Ranges are half-open, so an offset on a boundary belongs to the later block: with
            // blocks of 10 and 5 characters, offset 10 is in the second. A block with no
            // characters is passed over here.
            if (startBlock < 0 && start >= at && start < next)
                startBlock = i;
            if (endBlock < 0 && end >= at && end < next)
                endBlock = i;
            at = next;
        }
        const auto last = static_cast<std::int32_t>(blocks.size() - 1);
        if (startBlock < 0 && start == static_cast<std::int32_t>(storyLength))
            startBlock = last;   // the story's end belongs to its last block
        if (endBlock < 0)
            endBlock = last;
    }
    // Covers a story without blocks, a negative start and a start beyond the text; the loop leaves
    // startBlock at -1 for each of them.
    if (err == lc::kNoErr && startBlock < 0)
        err = lc::Fail(kErrNoTextBlockForPos);
    if (err == lc::kNoErr)
        err = edit->setTextSelEnds(storyId, startBlock, start, endBlock, end);
    if (err == lc::kNoErr)
        err = edit->locateTextSelection();
    // Any failure, including a position that was not found, closes the selection story and resets
    // the tool state, so no half-made selection remains behind a text tool.
    if (err != lc::kNoErr) {
        edit->closeSelectionStory();
        tools->setToolState(kToolStateNoSelection);
        return err;
    }
    // Type specs are loaded for the start of the range before the tool state changes. Only an
    // empty range gets a running caret.
    edit->loadTypeSpecsAt(storyId, start);
    if (end > start) {
        tools->setToolState(kToolStateTextRange);
    } else {
        tools->setToolState(kToolStateTextCaret);
        edit->startCaret();
    }
    return lc::kNoErr;
}

lc::ErrCode GoToStoryPosInLayout(std::int32_t storyId, std::int32_t start, std::int32_t length)
{
    const EditServices* edit = nullptr;
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&edit, &tools); err != lc::kNoErr)
        return err;
    // The old selection goes before anything is looked up, so the error returns below leave the
    // layout with nothing selected.
    edit->deselectAll();
    std::vector<BlockSpan> blocks;
    std::uint32_t storyLength = 0;
    if (lc::ErrCode err = ReadBlocks(storyId, &blocks, &storyLength); err != lc::kNoErr)
        return err;
    if (blocks.empty())
        return lc::Fail(kErrStoryHasNoBlocks);
    const std::int16_t page = edit->findPageOfTextPos(storyId, start);
    // Text that is not placed on a page is not an error: the call succeeds with nothing selected.
    if (page == kPageOfTextNotPlaced)
        return lc::kNoErr;
    // Text inside an inline has no page to switch to, so the story's last block is selected as an
    // object and the character range is ignored.
    if (page == kPageOfTextInInline)
        return SelectTextBlockOfStory(blocks.back().id);
    if (page != kPageOfTextShown && !PageIsShown(page)) {
        const std::int16_t before = tools->toolState();
        std::int16_t toolState = before;
        // Master pages share the page number range from kFirstMasterPageNumber up. The base is
        // subtracted and the kind passed separately, so kFirstMasterPageNumber + 1 becomes number
        // 1 with the master argument set.
        const bool master = page >= kFirstMasterPageNumber;
        const auto number =
            master ? static_cast<std::int16_t>(page - kFirstMasterPageNumber) : page;
        const lc::ErrCode err = SwitchPage(&toolState, number, 0, 0, 1, master ? 1 : 0);
        // SwitchPage can change the state through its pointer, and the change is applied even when
        // the switch failed, ahead of the error return.
        if (toolState != before)
            tools->setToolState(toolState);
        if (err != lc::kNoErr)
            return err;
    }
    return SelectLayoutRange(storyId, start, length);
}
