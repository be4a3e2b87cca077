/*
 * Walks the objects of a publication kept in store lists, and reads a story's block entries.
 * GetPubContext copies the current publication's list ids and open handles into a context;
 * FirstSegment sets up an iterator from it and NextSegment carries on, through page and master
 * objects with their inline objects and frame contents, or through inline objects story by story.
 * State bits in the iterator tell which list holds the current segment, and the calls that read,
 * save or delete it go by them. Handles are borrowed from the context or owned by the iterator, so
 * a walk left early must go through EndSegIter.
 */
#include "store/PubContext.h"

#include "store/PageRecords.h"

#include "platform/base/ByteOrder.h"

#include <cstring>

// How a walk stands between calls.
//
// The object index stays on the object that owns whatever is current: while an inline object
// (kIterInline) or a frame content (kIterContent) is current the index does not move, and the
// next call re-reads the owner to decide what follows (more inline objects, then the block;
// the frame after its content). Every list handle holds at most one locked element; stepping
// inside a store block moves the handle's current-element pointer, and the library is asked
// only at block ends, for lookups by index and for status.

namespace {

// Signed, so that the index -1 (no element) compares as below the count instead of as a huge
// unsigned number.
std::int32_t CountOf(HSTORELIST list)
{
    return static_cast<std::int32_t>(FSGetListElementCount(list));
}

// Locks element `index` of `list`; a step to a neighbour inside the block the handle holds
// moves its pointer instead of asking the library.
std::uint8_t* LockAt(HSTORELIST list, std::int32_t index)
{
    StoreListFields* f = FSGetListFields(list);
    if (!f)
        return nullptr;
    // The handle's pointer may be moved only while its element is locked and the target lies in
    // the list; otherwise the library has to find the element.
    if (f->current && (f->flags & kListLocked) != 0 && index >= 0 &&
        index < static_cast<std::int32_t>(f->elementCount)) {
        const std::int32_t at = FSCurrentIndex(list);
        const std::size_t size = f->elementSize;
        if (index == at)
            return f->current;
        // The neighbour must fit whole before the block's end. With elements of 20 bytes, a
        // current element starting 40 bytes before blockEnd can step forward; one starting 20
        // bytes before it is the last of its block, and the library takes over below.
        if (index == at + 1 && f->current + 2 * size <= f->blockEnd) {
            f->current += size;
            return f->current;
        }
        if (index == at - 1 && f->current >= f->blockStart + size) {
            f->current -= size;
            return f->current;
        }
    }
    return FSLockElement(list, index, 0);
}

// The codes of a normal end or a failed lookup are not store errors: a walk goes on.
lc::ErrCode StoreErrorOf(HSTORELIST list)
{
    // The status belongs to the handle, so it has to be read before the handle is closed; the
    // walks below store it in the iterator first and close afterwards.
    const lc::ErrCode status = FSIterStatus(list);
    if (status == kErrStoreNoElement || status == kErrStoreNoId)
        return lc::kNoErr;
    return status;
}

// The writable argument for the lists a walk opens itself: 0 under kWalkReadOnly, else 1. Handles
// borrowed from the context keep the mode they were opened with.
std::int16_t Writable(const SEGITER* it)
{
    return (it->flags & kWalkReadOnly) != 0 ? 0 : 1;
}

// The list that it->index counts in. It can be 0, when the walk has no such list or has ended, so
// callers test it before use.
HSTORELIST WalkedList(const SEGITER* it)
{
    return (it->state & kIterInSecondList) != 0 ? it->secondList : it->firstList;
}

// Closes the handle when there is one; answers 0 for the field that held it. (The iterator's
// fields are packed: they are assigned, never reached through pointers.)
HSTORELIST Closed(HSTORELIST list)
{
    if (list != 0)
        lc::IgnoreCode(FSCloseList(list), "the iterator's own handle; a walk's end");
    return 0;
}

// Opens a list; 0 on failure, with the code in *err.
HSTORELIST Opened(HSTORE store, std::int16_t id, std::int16_t writable, lc::ErrCode* err)
{
    HSTORELIST list = 0;
    *err = FSOpenList(store, id, writable, &list);
    return *err == lc::kNoErr ? list : 0;
}

// Counterpart of Closed for borrowed handles: gives up the locked element but leaves the handle
// open for the context.
void ReleaseIfOpen(HSTORELIST list)
{
    if (list != 0)
        lc::IgnoreCode(FSReleaseElement(list), "a handle the context owns");
}

// Closes the inline list and forgets everything of the inline object that was current.
void LeaveInlineList(SEGITER* it)
{
    // With kIterInline cleared below, the next NextSegment no longer stays on the text block but
    // steps on from it.
    it->inlineList = Closed(it->inlineList);
    it->inlineIndex = -1;
    it->textOffset = 0;
    it->storyId = -1;
    it->inlineListId = -1;
    it->curRun = 0;
    it->state &= static_cast<std::uint16_t>(~kIterInline);
}

// The inline objects composed in the text block whose block-entry id is `blockId`: answers
// the next one, or null. *clearStaleId is set when the block's inline list holds nothing for
// the block at all (a fresh search that no overset run ended).
std::uint8_t* InlineStep(SEGITER* it, std::int32_t blockId, bool reread, bool* clearStaleId)
{
    *clearStaleId = false;
    bool continuation = false;
    // A set kIterInline means the list is still open from the previous call and inlineIndex stands
    // one past the run last answered, so the search resumes there.
    if ((it->state & kIterInline) != 0) {
        continuation = true;
        // Takes the last answered run back so that the loop answers it again. With inlineIndex 3,
        // textOffset 40 and a run of length 5, this goes to index 2 and offset 35; the loop then
        // adds the 5 and returns to 3 and 40.
        if (reread && it->inlineIndex > 0) {
            if (const std::uint8_t* run = LockAt(it->inlineList, it->inlineIndex - 1))
                it->textOffset -= lc::LoadLE16(run + kInlineRunLengthAt);
            --it->inlineIndex;
        }
    } else {
        lc::ErrCode err = lc::kNoErr;
        it->inlineList = Opened(it->store, it->inlineListId, Writable(it), &err);
        if (err != lc::kNoErr) {
            it->error = err;
            return nullptr;
        }
        // The loop reads fields at fixed offsets of a run, so a list with elements of another size
        // is refused before any is touched.
        if (FSGetListElementSize(it->inlineList) != kInlineRunSize) {
            it->error = lc::Fail(kErrStoreWrongType);
            LeaveInlineList(it);
            return nullptr;
        }
        it->inlineIndex = 0;
        it->textOffset = 0;
    }
    bool overset = false;
    const std::int32_t count = CountOf(it->inlineList);
    for (std::int32_t i = it->inlineIndex; i < count; ++i) {
        std::uint8_t* run = LockAt(it->inlineList, i);
        if (!run)
            break;
        // Lengths are added before any test, so absent and unplaced runs count too; at a return
        // textOffset is the sum of the lengths up to and including the answered run.
        it->textOffset += lc::LoadLE16(run + kInlineRunLengthAt);
        if (run[kInlineRunPresentAt] == 0)
            continue;
        const std::uint16_t placement = lc::LoadLE16(run + kInlineRunPlacementAt);
        // An overset run ends the search whatever block is asked for. Remembering it keeps the
        // block's list id from being taken for stale: the runs behind it were not looked at.
        if (placement == kInlineOverset) {
            overset = true;
            break;
        }
        if (placement == kInlineNotPlaced)
            continue;
        if (static_cast<std::int32_t>(lc::LoadLE32(run + kInlineRunBlockAt)) == blockId) {
            it->inlineIndex = i + 1;
            it->state = static_cast<std::uint16_t>((it->state & ~kIterObject) | kIterInline);
            it->curRun = 1;
            return run;
        }
        // A fresh search passes over the runs of other blocks until it meets its own. Once runs of
        // this block have been answered, the first one placed elsewhere ends the block, so the
        // runs of a block are expected next to each other.
        if (continuation)
            break;
    }
    // Must come before LeaveInlineList, which closes the handle that carries the status.
    if (const lc::ErrCode err = StoreErrorOf(it->inlineList); err != lc::kNoErr)
        it->error = err;
    LeaveInlineList(it);
    *clearStaleId = !continuation && !overset && it->error == lc::kNoErr;
    return nullptr;
}

// The next inline object of a story walk.
SEGMENT* NextStoryElement(SEGITER* it)
{
    for (;;) {
        if ((it->state & kIterInline) == 0 || it->inlineList == 0) {
            // The next story with an inline list that opens.
            ++it->index;
            if (it->index >= CountOf(it->storyList)) {
                if (const lc::ErrCode err = StoreErrorOf(it->storyList); err != lc::kNoErr)
                    it->error = err;
                // EndSegIter leaves it->error alone, so the caller can still tell a store error
                // from the normal end.
                EndSegIter(it);
                return nullptr;
            }
            const std::uint8_t* story = LockAt(it->storyList, it->index);
            if (!story) {
                it->error = StoreErrorOf(it->storyList);
                EndSegIter(it);
                return nullptr;
            }
            const auto listId = static_cast<std::int16_t>(lc::LoadLE16(story + kStoryInlineListAt));
            if (listId == -1)
                continue;
            HSTORELIST list = 0;
            // A story whose inline list does not open is passed over without an error, like a
            // story that has none (id -1).
            if (FSOpenList(it->store, listId, Writable(it), &list) != lc::kNoErr)
                continue;
            if (FSGetListElementSize(list) != kInlineRunSize) {
                lc::IgnoreCode(FSCloseList(list), "a list of another record type, passed over");
                continue;
            }
            it->inlineList = list;
            it->inlineListId = listId;
            it->storyId = static_cast<std::int32_t>(lc::LoadLE32(story + kStoryIdAt));
            it->inlineIndex = 0;
            it->textOffset = 0;
            // Assigned, not or-ed: kIterPassedOverset of the previous story must not carry over
            // into this one.
            it->state = kIterInline;
        }
        // Locked anew on each pass because a call can resume in the middle of a story. When the
        // story cannot be read its flags count as 0, that is, not hidden.
        const std::uint8_t* story = LockAt(it->storyList, it->index);
        const std::uint16_t storyFlags = story ? lc::LoadLE16(story + kStoryFlagsAt) : 0;
        const std::int32_t count = CountOf(it->inlineList);
        while (it->inlineIndex >= 0 && it->inlineIndex < count) {
            std::uint8_t* run = LockAt(it->inlineList, it->inlineIndex);
            if (!run)
                break;
            ++it->inlineIndex;
            it->textOffset += lc::LoadLE16(run + kInlineRunLengthAt);
            const bool present = run[kInlineRunPresentAt] != 0;
            const std::uint16_t placement = lc::LoadLE16(run + kInlineRunPlacementAt);
            // Stays set for the rest of the story. With present runs placed, overset, placed, the
            // first is answered without kIterInlineUnplaced and the other two with it, although
            // the third is itself marked as placed.
            if (present && placement == kInlineOverset)
                it->state |= kIterPassedOverset;
            if ((it->state & kIterPassedOverset) != 0 || placement != kInlinePlaced)
                it->state |= kIterInlineUnplaced;
            else
                it->state &= static_cast<std::uint16_t>(~kIterInlineUnplaced);
            it->state |= kIterInline;
            // What is left out is a run that is not present, and a placed run of a story marked
            // kStoryInlineHidden unless the walk asked for kWalkInline. Unplaced runs of such a
            // story are still answered.
            if (present && ((it->flags & kWalkInline) != 0 ||
                            (it->state & kIterInlineUnplaced) != 0 ||
                            (storyFlags & kStoryInlineHidden) == 0)) {
                it->curRun = 1;
                return reinterpret_cast<SEGMENT*>(run + kInlineRunSegmentAt);
            }
        }
        if (const lc::ErrCode err = StoreErrorOf(it->inlineList); err != lc::kNoErr) {
            it->error = err;
            EndSegIter(it);
            return nullptr;
        }
        it->inlineList = Closed(it->inlineList);
        it->inlineListId = -1;
        it->inlineIndex = -1;
        it->curRun = 0;
        // With kIterInline gone, the top of the loop goes on to the next story.
        it->state = 0;
    }
}

}  // namespace

// ---- Context -----------------------------------------------------------------------------

void GetPubContext(PUBCONTEXT* ctx)
{
    if (!ctx)
        return;
    // The values are taken as they stand now and no list is opened here, so a context has to be
    // filled again after the current publication or its lists change. The handles stay the
    // publication's; walks only borrow them.
    const DocumentState& g = CurrentPub();
    const DEFAULTSREC& s = g.settings;
    // Drops the lowest three flag bits and keeps the rest, so 0x000F becomes 0x0008. The caller
    // must therefore have set ctx->flags before the call.
    ctx->flags = static_cast<std::uint16_t>(ctx->flags & ~0x0007u);
    ctx->store = g.store;
    ctx->pageListId = g.page.objectListId;
    ctx->storyListId = s.storyListId;
    ctx->fontListId = s.fontListId;
    ctx->linkListId = s.linkListId;
    ctx->styleListId = s.styleListId;
    ctx->colorListId = s.colorListId;
    ctx->inkListId = s.inkListId;
    ctx->word16ListId = s.colorListId;   // the state record's word 16
    ctx->layerListId = s.layerListId;
    ctx->pageObjects = g.pageObjects;
    ctx->frameContents = g.frameContents;
    ctx->fontList = g.fontList;
    ctx->colors = g.colors;
    ctx->inks = g.inks;
    ctx->nullSlot44 = 0;
    ctx->masterObjects = g.masterObjects;
    ctx->nullSlot52 = 0;
    ctx->defaultsStore = g.defaultsStore;
    ctx->defaultsWord = g.defaultsWord;
    ctx->type37ListId = s.type37ListId;
    ctx->transformListId = s.transformListId;
    ctx->type7ListId = s.type7ListId;
    ctx->cmsProfile = CmsProfileOf(g);
    ctx->ruleSetListId = s.ruleSetListId;
    ctx->ruleSets = g.ruleSets;
    ctx->contentListId = s.frameContentListId;
    ctx->frameOptionsListId = s.frameOptionsListId;
    ctx->contextListId = s.contextListId;
    ctx->pdataListId = s.pdataListId;
}

// ---- Walks ------------------------------------------------------------------------------

void InitSegIter(SEGITER* it, HSTORE store)
{
    if (!it)
        return;
    // Forgets handles without closing them, so an iterator still in a walk must go through
    // EndSegIter first. FirstSegment and SegmentAtPos start here and carry the same condition.
    std::memset(it, 0, sizeof *it);
    // 0 is a valid index or id, so "none" needs -1 in these fields.
    it->inlineListId = -1;
    it->inlineIndex = -1;
    it->index = -1;
    it->storyId = -1;
    it->contentIndex = -1;
    it->store = store;
}

// Accepts two ways of walking: start 0 with step 1 goes forward, start -2 with step -1 goes
// backward from the last object. Anything else is refused, with the iterator initialised and
// holding no handles. A null answer can mean an empty walk or a failure; it->error tells which.
SEGMENT* FirstSegment(SEGITER* it, PUBCONTEXT* ctx, std::uint16_t flags, std::int32_t start,
                      std::int32_t step)
{
    if (!it)
        return nullptr;
    if (!ctx || !((start == 0 && step == 1) || (start == -2 && step == -1))) {
        InitSegIter(it, ctx ? ctx->store : 0);
        it->error = lc::Fail(lc::kErrRefused);
        return nullptr;
    }
    InitSegIter(it, ctx->store);
    it->flags = flags;
    it->index = start;
    it->step = step;

    // Under kWalkNoContextLists firstList stays 0 and no page list is opened further down either,
    // which leaves the master objects as the only list to walk.
    if ((flags & kWalkNoContextLists) == 0) {
        it->firstList = ctx->pageObjects;
        it->contentList = ctx->frameContents;
    }
    // A context standing on the master page can have the same handle in both places; without the
    // comparison its objects would come twice. An empty master list is left out, so entering the
    // second list always finds an element there.
    if ((flags & kWalkMaster) != 0 && ctx->masterObjects != 0 &&
        ctx->masterObjects != it->firstList && CountOf(ctx->masterObjects) > 0)
        it->secondList = ctx->masterObjects;

    if ((flags & kWalkStories) != 0) {
        lc::ErrCode err = lc::kNoErr;
        it->storyList = Opened(ctx->store, ctx->storyListId, 0, &err);
        if (err != lc::kNoErr) {
            it->error = err;
            return nullptr;
        }
        // NextStoryElement raises the index before it reads, so -1 makes it begin with story 0. A
        // story walk goes forward whatever step was given.
        it->index = -1;
        return NextStoryElement(it);
    }

    if ((flags & kWalkNoContextLists) == 0) {
        if (it->firstList == 0) {
            lc::ErrCode err = lc::kNoErr;
            it->firstList = Opened(ctx->store, ctx->pageListId, Writable(it), &err);
            if (err != lc::kNoErr) {
                it->error = err;
                return nullptr;
            }
            // Marks the handle as the iterator's own, so that EndSegIter closes it instead of only
            // releasing its element.
            it->ownsFirst = 1;
        }
        // An id of -1 means the publication has no content list; contentList then stays 0 and
        // frames come without a content.
        if ((flags & kWalkFrameContent) != 0 && it->contentList == 0 && ctx->contentListId != -1) {
            lc::ErrCode err = lc::kNoErr;
            it->contentList = Opened(ctx->store, ctx->contentListId, Writable(it), &err);
            if (err != lc::kNoErr) {
                it->error = err;
                EndSegIter(it);
                return nullptr;
            }
            it->ownsContent = 1;
        }
    }

    // The two lists are walked as one row, page objects first. With 3 page and 2 master objects, a
    // forward walk gives page 0, 1, 2 and master 0, 1; a backward walk begins in the master list
    // and gives master 1, 0 and page 2, 1, 0.
    if (it->firstList == 0 ||
        (it->secondList != 0 && (CountOf(it->firstList) == 0 || start == -2)))
        it->state |= kIterInSecondList;
    if (start == -2)
        it->index = CountOf(WalkedList(it)) - 1;
    return NextSegment(it, 0);
}

// Moves by `step` and answers the first object from there that the walk's flags admit; passing 0
// starts at the present index without moving, as FirstSegment does. The answer points into the
// list's locked element, so it holds only until the walk moves on or unlocks it.
SEGMENT* NextSegment(SEGITER* it, std::int32_t step)
{
    // An error is final: each later call answers null until the iterator is set up again. Nothing
    // is closed here, so the caller still has to call EndSegIter.
    if (!it || it->error != lc::kNoErr)
        return nullptr;
    if ((it->flags & kWalkStories) != 0) {
        it->curRun = 0;
        return NextStoryElement(it);
    }
    for (;;) {
        if ((it->state & (kIterInline | kIterContent)) == 0)
            StepSegIter(it, step);
        const HSTORELIST list = WalkedList(it);
        if (list == 0 || it->index < 0 || it->index >= CountOf(list)) {
            EndSegIter(it);
            return nullptr;
        }
        auto* seg = reinterpret_cast<SEGMENT*>(LockAt(list, it->index));
        it->error = StoreErrorOf(list);
        if (it->error != lc::kNoErr || !seg) {
            // The index was just checked against the count, so a missing element is a failure here
            // and not the end of the walk, although StoreErrorOf lets that code pass.
            if (it->error == lc::kNoErr)
                it->error = lc::Fail(kErrStoreNoElement);
            if (!seg)
                EndSegIter(it);
            return seg;
        }
        const std::uint8_t kind = GetSegKind(*seg);

        // Inline objects composed in a text block come before the block.
        if ((it->state & kIterInline) != 0 ||
            ((it->flags & kWalkInline) != 0 && kind == kSegKindText &&
             seg->text.inlineListId != -1)) {
            if ((it->state & kIterInline) == 0)
                it->inlineListId = seg->text.inlineListId;
            bool clearStaleId = false;
            std::uint8_t* run = InlineStep(it, seg->text.blockEntryId, step == 0, &clearStaleId);
            if (run) {
                // InlineStep sees only the runs; the story is known from the text block that owns
                // them.
                it->storyId = seg->text.storyId;
                return reinterpret_cast<SEGMENT*>(run + kInlineRunSegmentAt);
            }
            if (it->error != lc::kNoErr) {
                EndSegIter(it);
                return nullptr;
            }
            // Forgetting the id spares later walks from opening the list for nothing. This writes
            // into the object, so a read-only walk leaves it as it is.
            if (clearStaleId && (it->flags & kWalkReadOnly) == 0) {
                seg->text.inlineListId = -1;
                lc::IgnoreCode(MarkListDirty(list), "the handle was just used to lock seg");
            }
        }

        // A step of 0 is good for one read. If the object is passed over below, the loop has to
        // move in the walk's own direction, or it would read the same element for ever.
        if (step == 0)
            step = it->step;
        // kWalkObjects alone answers all but groups, kWalkGroups alone only groups, both together
        // everything. With neither, the list's own objects are passed over and only the inline
        // objects answered above come out.
        if ((it->flags & kWalkObjects) != 0) {
            if (kind == kSegKindGroup) {
                if ((it->flags & kWalkGroups) == 0)
                    continue;
                it->state |= kIterGroupSeen;
            }
        } else if ((it->flags & kWalkGroups) != 0 && kind == kSegKindGroup) {
            it->state |= kIterGroupSeen | kIterObject;
        } else {
            continue;
        }

        // Frames, and their content just before them.
        const bool isFrame = (seg->frameFlags & kFrameIsFrame) != 0;
        if (isFrame)
            it->state |= kIterFrame;
        else
            it->state &= static_cast<std::uint16_t>(~kIterFrame);
        if ((it->flags & kWalkFrameContent) != 0 && isFrame) {
            // The second visit to the frame: its content was answered by the previous call, which
            // left the index here. Clearing kIterContent lets the frame itself be answered now and
            // the next call step on.
            if ((it->state & kIterContent) != 0) {
                ReleaseIterContent(it);
            } else if (seg->contentKey != -1 && it->contentList != 0) {
                const std::int32_t at = FSIndexOfId(it->contentList, seg->contentKey);
                std::uint8_t* content = at >= 0 ? FSLockElement(it->contentList, at, 0) : nullptr;
                if (content) {
                    it->contentIndex = at;
                    it->state = static_cast<std::uint16_t>(
                        (it->state & ~kIterFrame) | kIterContent | kIterObject);
                    return reinterpret_cast<SEGMENT*>(content);
                }
                // A content that cannot be found leaves the frame without one; only a real
                // store error ends the walk (after this frame).
                it->error = StoreErrorOf(it->contentList);
            }
        }
        it->state |= kIterObject;
        return seg;
    }
}

// Can be called more than once, since handles and owner marks are zeroed. It keeps it->error,
// flags, step and index, so the reason for the end can be read afterwards.
void EndSegIter(SEGITER* it)
{
    if (!it)
        return;
    it->inlineList = Closed(it->inlineList);
    it->storyList = Closed(it->storyList);
    if (it->ownsFirst)
        it->firstList = Closed(it->firstList);
    else
        ReleaseIfOpen(it->firstList);
    if (it->ownsSecond)
        it->secondList = Closed(it->secondList);
    else
        ReleaseIfOpen(it->secondList);
    if (it->ownsContent)
        it->contentList = Closed(it->contentList);
    else
        ReleaseIfOpen(it->contentList);
    it->ownsFirst = it->ownsSecond = it->ownsContent = 0;
    it->firstList = it->secondList = it->contentList = 0;
    it->inlineListId = -1;
    it->inlineIndex = -1;
    it->state = 0;
    it->curRun = 0;
    it->storyId = -1;
    it->contentIndex = -1;
}

// Answers the list that holds the current segment, or 0 when there is none or the walk has failed.
HSTORELIST CurSegList(SEGITER* it)
{
    if (!it || it->error != lc::kNoErr)
        return 0;
    // The order matters: while a frame content is current kIterObject is set as well, so testing
    // the object first would give the frame's list instead of the content's.
    if ((it->state & kIterInline) != 0)
        return it->inlineList;
    if ((it->state & kIterContent) != 0)
        return it->contentList;
    if ((it->state & kIterObject) != 0)
        return WalkedList(it);
    return 0;
}

// Reads the current segment again by list and index, so it also works after UnlockCurSegment.
SEGMENT* CurSegment(SEGITER* it)
{
    const HSTORELIST list = CurSegList(it);
    if (list == 0)
        return nullptr;
    std::int32_t index = it->index;
    std::size_t skip = 0;
    if ((it->state & kIterInline) != 0) {
        // inlineIndex already stands on the run to look at next, and the segment lies inside the
        // run record, kInlineRunSegmentAt bytes from its start.
        index = it->inlineIndex - 1;
        skip = kInlineRunSegmentAt;
    } else if ((it->state & kIterContent) != 0) {
        index = it->contentIndex;
    }
    std::uint8_t* element = nullptr;
    if (FSReadElement(list, index, &element, nullptr) != lc::kNoErr || !element)
        return nullptr;
    return reinterpret_cast<SEGMENT*>(element + skip);
}

// Gives up the lock but keeps the position. Clearing curRun makes CurInlineObjectRun answer null
// until the walk locks another run.
void UnlockCurSegment(SEGITER* it)
{
    if (const HSTORELIST list = CurSegList(it))
        lc::IgnoreCode(FSReleaseElement(list), "the handle is the iterator's");
    if (it)
        it->curRun = 0;
}

void DirtyCurSegment(SEGITER* it)
{
    if (!it || (it->flags & kWalkReadOnly) != 0)
        return;
    if (const HSTORELIST list = CurSegList(it))
        lc::IgnoreCode(MarkListDirty(list), "a handle of the walk, its block current");
}

// Answers the state bits, 0 after an error, and writes the current segment's list id and index in
// a form that outlives the iterator. With nothing current the position is {-1, -1, 0}, which
// SegmentAtPos answers with null.
std::uint16_t GetSegIterPos(SEGITER* it, SEGPOS* out)
{
    if (!it || it->error != lc::kNoErr)
        return 0;
    if (!out)
        return it->state;
    *out = SEGPOS{-1, -1, 0};
    if ((it->state & kIterInline) != 0 && it->inlineList != 0)
        *out = SEGPOS{it->inlineListId, it->inlineIndex - 1, it->state};
    else if ((it->state & kIterContent) != 0 && it->contentList != 0)
        *out = SEGPOS{FSGetListId(it->contentList), it->contentIndex, it->state};
    else if ((it->state & kIterObject) != 0 && WalkedList(it) != 0)
        *out = SEGPOS{FSGetListId(WalkedList(it)), it->index, it->state};
    return it->state;
}

// Sets the iterator up on a saved position with handles of its own, opened writable; the caller
// ends it with EndSegIter. Only an object position leaves a page or master list open, so
// NextSegment can go on from there; after an inline or content position the next call ends the
// walk.
SEGMENT* SegmentAtPos(SEGITER* it, PUBCONTEXT* ctx, const SEGPOS* pos)
{
    if (!it || !ctx || !pos)
        return nullptr;
    InitSegIter(it, ctx->store);
    it->flags = kWalkObjects | kWalkInline;
    it->state = pos->state;
    it->step = 1;
    if (pos->state == 0 || pos->listId == -1 || pos->index < 0) {
        EndSegIter(it);
        return nullptr;
    }
    // Opens the position's list writable and reads the element there; the handle (0 when
    // the list did not open) goes to *list.
    auto openAt = [&](HSTORELIST* list) -> std::uint8_t* {
        lc::ErrCode err = lc::kNoErr;
        *list = Opened(ctx->store, pos->listId, 1, &err);
        std::uint8_t* element = nullptr;
        if (*list == 0 || FSReadElement(*list, pos->index, &element, nullptr) != lc::kNoErr)
            return nullptr;
        return element;
    };
    HSTORELIST list = 0;
    if ((pos->state & kIterContent) != 0) {
        std::uint8_t* e = openAt(&list);
        it->contentList = list;
        it->ownsContent = list != 0 ? 1 : 0;
        if (e) {
            it->contentIndex = pos->index;
            return reinterpret_cast<SEGMENT*>(e);
        }
        it->contentList = Closed(it->contentList);
        it->ownsContent = 0;
        it->state &= static_cast<std::uint16_t>(~kIterContent);
    }
    if ((pos->state & kIterInline) != 0) {
        std::uint8_t* e = openAt(&list);
        it->inlineList = list;
        if (e && FSGetListElementSize(list) == kInlineRunSize) {
            it->inlineListId = pos->listId;
            it->inlineIndex = pos->index + 1;
            it->curRun = 1;
            return reinterpret_cast<SEGMENT*>(e + kInlineRunSegmentAt);
        }
        it->inlineList = Closed(it->inlineList);
        it->state &= static_cast<std::uint16_t>(~kIterInline);
    }
    if ((pos->state & kIterObject) != 0) {
        std::uint8_t* e = openAt(&list);
        // The list goes into the field that the saved state points to, because WalkedList chooses
        // by that same bit. The owner mark is set before the element is checked, so EndSegIter
        // closes the list on the failing path too.
        if ((pos->state & kIterInSecondList) != 0) {
            it->secondList = list;
            it->ownsSecond = list != 0 ? 1 : 0;
        } else {
            it->firstList = list;
            it->ownsFirst = list != 0 ? 1 : 0;
        }
        if (e && FSGetListElementSize(list) == sizeof(SEGMENT)) {
            it->index = pos->index;
            return reinterpret_cast<SEGMENT*>(e);
        }
    }
    EndSegIter(it);
    return nullptr;
}

// Removes the current segment and sets the index so that the next step of the walk reaches the
// neighbour that followed it.
lc::ErrCode DeleteCurSegment(SEGITER* it)
{
    if (!it)
        return lc::Fail(lc::kErrRefused);
    if (it->error != lc::kNoErr)
        return it->error;
    const HSTORELIST list = CurSegList(it);
    SEGPOS pos{};
    // The position is taken while the state still describes the segment, and the element is
    // unlocked before the list is changed under it.
    GetSegIterPos(it, &pos);
    if (list == 0 || pos.index < 0)
        return lc::Fail(lc::kErrRefused);
    lc::IgnoreCode(FSReleaseElement(list), "the handle is the walk's");
    it->error = FSChangeElements(list, 1, pos.index, 1, 0, 0);
    if (it->error != lc::kNoErr)
        return it->error;
    if ((it->state & kIterInline) != 0) {
        // The later runs have moved down by one. After run 2 is removed, inlineIndex goes from 3
        // to 2, where the former run 3 now stands.
        --it->inlineIndex;
        it->curRun = 0;
    } else if ((it->state & kIterContent) != 0) {
        // The frame owning the content is still to come: step back onto the element before
        // it so that the next step re-reads the frame, now without content.
        it->contentIndex = -1;
        it->state &= static_cast<std::uint16_t>(~kIterContent);
        if (it->step >= 0)
            StepSegIter(it, -1);
        else
            StepSegIter(it, 1);
    } else if (it->step >= 0) {
        // Going forward, removing object 4 puts the former 5 in its place, so the index goes back
        // to 3 and the next step lands on 4 again. Going backward, object 3 has not moved and the
        // index can stay.
        StepSegIter(it, -1);
    }
    return lc::kNoErr;
}

// Moves the index by n across both lists and answers the list it ends in. Crossing over lands on
// the near end of the other list however far n reached: from index 4 of 5, a step of 3 gives
// master object 0. An index of -1 means the move left the lists, and NextSegment takes it as the
// end.
HSTORELIST StepSegIter(SEGITER* it, std::int32_t n)
{
    if (!it)
        return 0;
    std::int32_t index = it->index + n;
    const bool inSecond = (it->state & kIterInSecondList) != 0;
    if (n > 0 && !inSecond && it->secondList != 0 &&
        (it->firstList == 0 || index >= CountOf(it->firstList))) {
        it->state |= kIterInSecondList;
        index = 0;
    } else if (n < 0 && inSecond && index < 0 && it->firstList != 0) {
        it->state &= static_cast<std::uint16_t>(~kIterInSecondList);
        index = CountOf(it->firstList) - 1;
    }
    const HSTORELIST list = WalkedList(it);
    if (list == 0 || index < 0 || index >= CountOf(list))
        index = -1;
    it->index = index;
    return list;
}

// Answers the start of the whole run record, where NextSegment answers the segment within it. Null
// unless an inline object is current and its element is still locked.
std::uint8_t* CurInlineObjectRun(SEGITER* it)
{
    if (!it || it->curRun == 0 || it->inlineList == 0)
        return nullptr;
    const StoreListFields* f = FSGetListFields(it->inlineList);
    if (!f || (f->flags & kListLocked) == 0)
        return nullptr;
    return f->current;
}

// Looks only in the list the walk stands in, page or master, and does not move the walk.
bool SegPosOfKey(std::int32_t key, SEGITER* it, SEGPOS* out)
{
    if (!it || !out)
        return false;
    const HSTORELIST list = WalkedList(it);
    if (list == 0)
        return false;
    const std::int32_t index = FSIndexOfId(list, key);
    if (index < 0)
        return false;
    *out = SEGPOS{FSGetListId(list), index, static_cast<std::uint16_t>(it->state | kIterGroupSeen)};
    return true;
}

std::uint8_t* CurStoryOfSegIter(SEGITER* it)
{
    // Only in a story walk does it->index count stories; in the other walks it counts objects and
    // would pick an unrelated story.
    if (!it || (it->flags & kWalkStories) == 0 || it->storyList == 0 || it->index < 0)
        return nullptr;
    return LockAt(it->storyList, it->index);
}

// Unlocks the content but keeps the list open for the next frame of the walk.
void ReleaseIterContent(SEGITER* it)
{
    if (!it)
        return;
    if (it->contentList != 0 && it->contentIndex >= 0)
        lc::IgnoreCode(FSReleaseElement(it->contentList), "the walk's content handle");
    it->contentIndex = -1;
    it->state &= static_cast<std::uint16_t>(~kIterContent);
}

// Copies a story's block entries into *out and, when asked, the element count of its character
// list into *storyChars. Both are reset first; an error while reading the blocks leaves the
// entries read so far in *out.
lc::ErrCode ReadStoryBlockEntries(const PUBCONTEXT* ctx, std::int32_t storyId,
                                  std::vector<StoryBlockEntryInfo>* out, std::int32_t* storyChars)
{
    if (!ctx || !out)
        return lc::Fail(lc::kErrRefused);
    out->clear();
    if (storyChars)
        *storyChars = 0;
    HSTORELIST stories = 0;
    if (lc::ErrCode err = FSOpenList(ctx->store, ctx->storyListId, 0, &stories); err != lc::kNoErr)
        return err;
    std::uint8_t record[kStoryIdAt + 4] = {};
    const std::int32_t at = FSIndexOfId(stories, storyId);
    lc::ErrCode err = at < 0 ? lc::Fail(kErrStoreNoId)
                      : FSGetListElementSize(stories) < sizeof record
                          ? lc::Fail(kErrStoreWrongType)
                          : FSReadBytes(stories, at, 1, record);
    // Closed before the error is looked at, so both paths give the handle back; the ids below come
    // from the local copy.
    lc::IgnoreCode(FSCloseList(stories), "opened read-only");
    if (err != lc::kNoErr)
        return err;
    const auto blocksId = static_cast<std::int16_t>(lc::LoadLE16(record + kStoryBlockListAt));
    const auto charsId = static_cast<std::int16_t>(lc::LoadLE16(record + 4));
    if (storyChars && charsId != -1) {
        HSTORELIST chars = 0;
        if (err = FSOpenList(ctx->store, charsId, 0, &chars); err != lc::kNoErr)
            return err;
        *storyChars = CountOf(chars);
        lc::IgnoreCode(FSCloseList(chars), "opened read-only");
    }
    // A story without a block list is no error: the answer is kNoErr with *out empty.
    if (blocksId == -1)
        return lc::kNoErr;
    HSTORELIST blocks = 0;
    if (err = FSOpenList(ctx->store, blocksId, 0, &blocks); err != lc::kNoErr)
        return err;
    constexpr std::uint32_t kEntrySize = 24;
    if (FSGetListElementSize(blocks) != kEntrySize)
        err = lc::Fail(kErrStoreWrongType);
    // The loop tests err first, so a list with another element size is not read at all and still
    // reaches the close below.
    for (std::int32_t i = 0, n = CountOf(blocks); err == lc::kNoErr && i < n; ++i) {
        std::uint8_t entry[kEntrySize] = {};
        if (err = FSReadBytes(blocks, i, 1, entry); err != lc::kNoErr)
            break;
        out->push_back({static_cast<std::int32_t>(lc::LoadLE32(entry + 20)),
                        lc::LoadLE16(entry + 0), lc::LoadLE16(entry + 4)});
    }
    lc::IgnoreCode(FSCloseList(blocks), "opened read-only");
    return err;
}
