/*
 * Moves objects into frames and back out, and deletes what frames hold, keeping the frame in the
 * page list, the content in the frame-content list and, for text, a counterpart in the page list
 * in step. Placing tests for refusals first, then inserts a copy, names it in the frame, settles
 * the source record and fits the result. Detaching goes the other way and moves the content record
 * itself, under the same key. Deleting marks text counterparts and leaves it to
 * PurgeDeletedSegments to take marked records out of the page. The steps hand each other keys and
 * copied records, because the lists change between them.
 */
#include "store/FrameContent.h"

#include "store/FrameInternal.h"
#include "store/FrameOptions.h"
#include "store/Layers.h"
#include "store/ObjectRecords.h"
#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "store/Predicates.h"
#include "store/PubContext.h"
#include "store/Scopes.h"
#include "store/SegXformStore.h"
#include "store/Segment.h"
#include "store/SegmentAccess.h"
#include "store/Threads.h"
#include "store/services/ComposeServices.h"
#include "store/services/EditServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/ShellServices.h"
#include "store/services/StoryServices.h"
#include "store/services/ToolsServices.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

using frameinternal::Coord;
using frameinternal::ElementLock;
using frameinternal::OwnHandle;

namespace {

// What placing an object into a frame asks of the folders above, asked for together.
struct PlaceServices {
    // The pointers may be used only after GetPlaceServices has answered kNoErr; after a failure
    // some of them can still be null.
    const HyperlinkServices* hyperlinks = nullptr;
    const ShellServices* shell = nullptr;
    const ToolsServices* tools = nullptr;
    const PaletteServices* palettes = nullptr;
    const ComposeServices* compose = nullptr;
};

// Stops at the first table that cannot be had. Both callers ask before they touch a record, so a
// failure here leaves the publication unchanged.
lc::ErrCode GetPlaceServices(PlaceServices* s)
{
    if (lc::ErrCode err = GetServices(&s->hyperlinks); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = GetServices(&s->shell); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = GetServices(&s->tools); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = GetServices(&s->palettes); err != lc::kNoErr)
        return err;
    return GetServices(&s->compose);
}

// Cleared whenever a record changes its role: on the content copy, on a counterpart, on a detached
// record and on an emptied frame.
constexpr std::uint16_t kSelectionBits = kSegSelected | kSegHandlesShown;
// Bits a content takes from its frame and not from the placed object. LinkNewContent clears them
// in the copy and then adds the frame's, so an object that has kSegNoFraming loses it in a frame
// without it, and the reverse.
constexpr std::uint16_t kFromFrameFlags = kSegNoFraming | kSegCounterpart;
constexpr std::uint16_t kFromFrameFlags2 = kSeg2GroupMember | kSeg2GroupSelected;
// A detached record is marked so that the command finds it again (the first word's high bit).
constexpr std::uint16_t kDetachedMark = 0x8000;
// Given by SettleDetached to a record whose bounds end above their own top.
constexpr std::int16_t kEmptyDetachedHeight = 240;

// An object that is no frame is not an empty frame either, whatever its contentKey says.
bool IsEmptyFrame(const SEGMENT& seg)
{
    return IsFrame(&seg) && seg.contentKey == -1;
}

// The frame's thread ends in an empty frame (an unthreaded empty frame ends in itself).
bool ThreadEndsEmpty(const PUBCONTEXT& ctx, const SEGMENT& frame)
{
    // Without a thread the copied record answers by itself; only a threaded frame needs the walk
    // to the end of its chain.
    if (!IsThreaded(&frame))
        return frame.contentKey == -1;
    const SEGREF ref = frameinternal::RefOnPage(ctx, frame.key);
    return ThreadEndIsEmptyFrame(&ref);
}

// The rules of PlaceIntoFrame other than the hyper-content manager's: 0, kErrRefused or the
// alert of CanBeFrameContent.
lc::ErrCode PlacementRefusal(const PUBCONTEXT& ctx, const SEGMENT& frame, const SEGMENT& object)
{
    // This and the next refusal stay silent: PlaceCopyIntoFrame shows an alert only for codes
    // other than kErrRefused.
    if (GetFrameFit(&frame) == 1 && (frame.flags & kSegCounterpart) != 0)
        return lc::kErrRefused;
    // Text is tested against the end of the thread, not just this frame: an empty frame whose
    // thread ends in a filled one is refused.
    if (GetSegKind(object) == kSegKindText && !ThreadEndsEmpty(ctx, frame))
        return lc::kErrRefused;
    // The one answer here that can be an alert code, which is why it comes after the silent
    // refusals.
    return CanBeFrameContent(&object);
}

// Fills the new content record from the object it copies and links it to the frame.
void LinkNewContent(SEGMENT* content, const SEGMENT& frame, const SEGMENT& object,
                    std::int16_t pageListId)
{
    // Copies only the bytes that lie before the key. Whatever lies from the key on stays as the
    // insertion set it, so a SEGMENT field moved behind the key would no longer reach the content.
    std::memcpy(content, &object, offsetof(SEGMENT, key));   // the new record keeps its key
    content->contentKey = -1;
    // The link back to the frame; LinkFrame writes the opposite one, the frame's contentKey.
    content->frameKey = frame.key;
    content->wrapMode = 1;   // no text wrap inside a frame
    // The source's wrap boundary list is not shared, because SettleSource deletes that list when a
    // non-text source leaves the page.
    content->wrapListId = -1;
    content->wrapOption = CurrentPub().settings.textFlowOption;
    content->flags = static_cast<std::uint16_t>(
        (content->flags & ~(kFromFrameFlags | kSelectionBits)) | (frame.flags & kFromFrameFlags));
    content->flags2 = static_cast<std::uint16_t>((content->flags2 & ~kFromFrameFlags2) |
                                                 (frame.flags2 & kFromFrameFlags2));
    content->layerKey = frame.layerKey;
    // The copy becomes a content and can be no frame itself. kFrameHolderSelected is cleared first
    // and set again only if the frame is selected now, so a stale bit from the source cannot
    // survive.
    content->frameFlags = static_cast<std::uint16_t>(
        (content->frameFlags & ~(kFrameIsFrame | kFrameHolderSelected)) | kFrameIsContent);
    if ((frame.flags & kSegSelected) != 0)
        content->frameFlags |= kFrameHolderSelected;
    frameinternal::TakeFrameTestBits(content, frame);
    // Half of the text pair: the content names the page list and the key of the object.
    // SettleSource writes the other half into the page record, after the frame has been linked.
    if (GetSegKind(object) == kSegKindText) {
        content->text.counterpartListId = pageListId;
        content->text.counterpartKey = object.key;
    }
}

// Inserts the copy of `object` into the frame-content list; *key is its key.
lc::ErrCode InsertContentCopy(const PUBCONTEXT& ctx, const SEGMENT& frame, const SEGMENT& object,
                              std::int32_t* key)
{
    std::uint8_t* element = nullptr;
    if (lc::ErrCode err = FSInsertElements(ctx.frameContents, -2, 1, 1, &element);
        err != lc::kNoErr)
        return err;
    auto* content = reinterpret_cast<SEGMENT*>(element);
    // The id of the page list goes in for the counterpart link; LinkNewContent uses it only for
    // text.
    LinkNewContent(content, frame, object, FSGetListId(ctx.pageObjects));
    *key = content->key;
    // The code is held until the lock is released, so a failure to mark the list does not leave
    // the element locked.
    lc::ErrCode err = MarkListDirty(ctx.frameContents);
    lc::IgnoreCode(UnlockListRecord(ctx.frameContents), "the element inserted just above");
    return err;
}

// The frame names its new content.
lc::ErrCode LinkFrame(const PUBCONTEXT& ctx, std::int32_t frameKey, std::int32_t contentKey,
                      bool textContent)
{
    // The frame is found again by key, since the caller holds only a copy. A null here makes
    // PlaceCopyIntoFrame take the inserted content out again.
    SEGMENT* frame = frameinternal::LockByKey(ctx.pageObjects, frameKey);
    if (!frame)
        return lc::Fail(lc::kErrRefused);
    frame->contentKey = contentKey;
    frame->frameKey = -1;
    frame->frameFlags |= kFrameIsFrame;
    // The bit says the reverse of textContent: it is cleared for text and set for everything else.
    if (textContent)
        frame->frameFlags = static_cast<std::uint16_t>(frame->frameFlags & ~kFrameContentNotText);
    else
        frame->frameFlags |= kFrameContentNotText;
    // As in InsertContentCopy, the lock is released before the code of the marking is answered.
    lc::ErrCode err = MarkListDirty(ctx.pageObjects);
    lc::IgnoreCode(UnlockListRecord(ctx.pageObjects), "the lock taken just above");
    return err;
}

// The placed object's own record: a text block stays as the content's counterpart; any other
// record leaves the page list, its lists now the copy's (its own text-wrap boundary, which the
// copy does not take, goes with it).
lc::ErrCode SettleSource(const PUBCONTEXT& ctx, std::int32_t objectKey, std::int32_t contentKey)
{
    // Runs only after the frame names the copy. Until then the source is untouched, so undoing a
    // failed link needs no more than removing the copy.
    SEGMENT* source = frameinternal::LockByKey(ctx.pageObjects, objectKey);
    if (!source)
        return lc::Fail(lc::kErrRefused);
    if (GetSegKind(*source) == kSegKindText) {
        // The page record of a text block stays in the list, but as the unselected partner of the
        // content.
        source->flags =
            static_cast<std::uint16_t>((source->flags & ~kSelectionBits) | kSegCounterpart);
        source->frameFlags |= kFrameIsContent;
        // Closes the pair begun in LinkNewContent: each record now names the list and the key of
        // the other.
        source->text.counterpartListId = FSGetListId(ctx.frameContents);
        source->text.counterpartKey = contentKey;
        lc::ErrCode err = MarkListDirty(ctx.pageObjects);
        lc::IgnoreCode(UnlockListRecord(ctx.pageObjects), "the lock taken just above");
        return err;
    }
    // The id is copied out while the record is locked, because the pointer is not used after the
    // unlock below.
    std::int16_t wrapId = source->wrapListId;
    lc::IgnoreCode(UnlockListRecord(ctx.pageObjects), "the record goes below");
    // Only the text-wrap list is deleted here. Text blocks have returned above and keep theirs.
    if (lc::ErrCode err = DeleteListById(ctx.store, &wrapId); err != lc::kNoErr)
        return err;
    // Removed at once rather than marked deleted: a later purge that freed what it owns would
    // take the copy's lists, links and transform with it.
    const std::int32_t index = FSIndexOfId(ctx.pageObjects, objectKey);
    if (index < 0)
        return lc::Fail(lc::kErrRefused);
    return FSChangeElements(ctx.pageObjects, 1, index, 1, 0, 0);
}

// Refits (another content) or reshapes (a text content) the frame's new content.
lc::ErrCode FitNewContent(PUBCONTEXT* ctx, std::int32_t frameKey, bool textContent)
{
    // Read afresh, because LinkFrame has since written the contentKey; the caller's copy still
    // describes an empty frame, and reshaping from it would find no content.
    SEGMENT frame;
    if (!frameinternal::ReadByKey(ctx->pageObjects, frameKey, &frame))
        return lc::Fail(lc::kErrRefused);
    if (textContent) {
        if (lc::ErrCode err = ReshapeTextContent(&frame, ctx, false); err != lc::kNoErr)
            return err;
    } else {
        if (lc::ErrCode err = frameinternal::RefitFrameByKey(ctx, frameKey); err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

// Puts a copy of `object` into the empty `frame`; with `check` the placement rules apply.
// *contentKey (may be null) is the new content's key.
lc::ErrCode PlaceCopyIntoFrame(const PlaceServices& s, PUBCONTEXT* ctx, const SEGMENT& frame,
                               const SEGMENT& object, bool check, bool quiet,
                               std::int32_t* contentKey)
{
    // These tests hold with and without `check`: the frame must be empty, the object must not be a
    // frame, and the frame-content list must be open, since the copy is inserted there.
    if (!IsEmptyFrame(frame) || (object.frameFlags & kFrameIsFrame) != 0 || ctx->frameContents == 0)
        return lc::Fail(lc::kErrRefused);
    // PlaceIntoFrame asks for the rules; PlaceNewIntoFrame skips them for its new text.
    if (check) {
        if (const lc::ErrCode refusal = PlacementRefusal(*ctx, frame, object); refusal != 0) {
            // A plain refusal is answered without a word to the user; an alert code is shown
            // unless the caller asked for quiet. Both go back to the caller.
            if (refusal != lc::kErrRefused && !quiet)
                s.shell->errorAlert(refusal);
            return lc::Fail(refusal);
        }
    }
    // Asked even when `check` is false, and before the first change, so that a refusal leaves both
    // lists as they were.
    if (lc::ErrCode consent = s.hyperlinks->hyperContentConsent(&object, &frame, 0, quiet);
        consent != lc::kNoErr)
        return lc::Fail(consent);

    const bool text = GetSegKind(object) == kSegKindText;
    // The old place is invalidated while `object` still describes it; the frame's new look is
    // invalidated at the end.
    s.tools->invalSegment(&object);
    std::int32_t key = -1;
    if (lc::ErrCode err = InsertContentCopy(*ctx, frame, object, &key); err != lc::kNoErr)
        return err;
    // The order matters: the copy exists before the frame names it, and the source is settled only
    // once the frame does.
    if (lc::ErrCode err = LinkFrame(*ctx, frame.key, key, text); err != lc::kNoErr) {
        // The frame went away under us: the copy must not stay behind unnamed.
        const std::int32_t index = FSIndexOfId(ctx->frameContents, key);
        if (index >= 0)
            lc::IgnoreCode(FSChangeElements(ctx->frameContents, 1, index, 1, 0, 0),
                           "undoing the insertion; the first code wins");
        return err;
    }
    // Set before the source is settled and the content fitted, so the caller can hold a key even
    // when a later step fails.
    if (contentKey)
        *contentKey = key;
    if (lc::ErrCode err = SettleSource(*ctx, object.key, key); err != lc::kNoErr)
        return err;
    // Comes last, since it needs the frame, the content and, for text, both halves of the
    // counterpart pair in place.
    if (lc::ErrCode err = FitNewContent(ctx, frame.key, text); err != lc::kNoErr)
        return err;
    // The fit may have changed the frame, so it is read again. If it cannot be read, only the
    // redraw is dropped and the placement still counts as done.
    SEGMENT placed;
    if (frameinternal::ReadByKey(ctx->pageObjects, frame.key, &placed))
        s.tools->invalSegment(&placed);
    return lc::kNoErr;
}

// ---- Detaching ---------------------------------------------------------------------------------

// The counterpart of a detached text block is marked deleted; lists the block still names are
// taken from it, and its frame-shape list is deleted.
lc::ErrCode RetireCounterpart(const PUBCONTEXT& ctx, const SEGMENT& content,
                              std::uint16_t* vertical)
{
    OwnHandle own(ctx.store, ctx.pageObjects);
    if (own.Error() != lc::kNoErr)
        return own.Error();
    ElementLock lock(own.Get(), LockSegCounterpart(&content, own.Get()));
    SEGMENT* counterpart = lock.Get();
    // With no counterpart, *vertical keeps what the caller put there, the content's own bit.
    if (!counterpart)
        return lc::kNoErr;
    *vertical = counterpart->flags2 & kSeg2VerticalText;
    // A list that both records name is left alone here, because SettleDetached deletes it through
    // the detached block. If the counterpart names list 32 and the content 31, 32 goes here and 31
    // there; if both name 31, it is deleted once, there.
    std::int16_t shapeId = counterpart->text.frameShapeListId;
    if (shapeId != content.text.frameShapeListId)
        if (lc::ErrCode err = DeleteListById(ctx.store, &shapeId); err != lc::kNoErr)
            return err;
    counterpart->text.frameShapeListId = -1;
    // The transform now belongs to the detached block alone. If the counterpart still named it,
    // the purge, which frees what marked records own, could take it from the block.
    if (counterpart->transformRef == content.transformRef)
        counterpart->transformRef = kNoTransform;
    // The same rule for the wrap list: when shared, it stays with the detached block.
    if (counterpart->wrapListId == content.wrapListId)
        counterpart->wrapListId = -1;
    // Marked only; the record itself leaves the list when the page's deleted records are purged.
    counterpart->flags =
        static_cast<std::uint16_t>((counterpart->flags & ~kSelectionBits) | kSegDeleted);
    return MarkListDirty(own.Get());
}

// The record that left the frame is an ordinary page object now.
lc::ErrCode SettleDetached(const PUBCONTEXT& ctx, const SEGMENT& frame, std::int32_t key,
                           std::uint16_t vertical)
{
    // The record keeps its key on the way from the content list to the page list, so the content's
    // key finds it here.
    SEGMENT* moved = frameinternal::LockByKey(ctx.pageObjects, key);
    if (!moved)
        return lc::Fail(lc::kErrRefused);
    ElementLock lock(ctx.pageObjects, moved);
    // The layer must match the insertion place, which DetachContent looked up for the frame's
    // layer.
    moved->layerKey = frame.layerKey;
    moved->frameFlags =
        static_cast<std::uint16_t>(moved->frameFlags & ~(kFrameIsContent | kFrameHolderSelected |
                                                         kFrameOnPasteboard | kFrameLeftPage));
    // Drops what the record had as a content, including the bits LinkNewContent took from the
    // frame, and sets the mark that SelectDetached looks for.
    moved->flags = static_cast<std::uint16_t>(
        (moved->flags & ~(kSegCounterpart | kSegNoFraming | kSelectionBits)) | kDetachedMark);
    moved->frameKey = -1;
    // Only untransformed records are mended. Bounds with top 600 and bottom 590 become 600 to 840;
    // a height of exactly zero is not below the top and stays.
    if (!SegHasXform(*moved)) {
        ShortRect r = moved->bounds;
        if (r.bottom < r.top) {
            r.bottom = Coord(r.top + kEmptyDetachedHeight);
            moved->bounds = r;
        }
    }
    // The text direction comes from the counterpart when there was one. The shape list followed
    // the frame, so it is deleted, and both counterpart links are cut because the block stands
    // alone now.
    if (GetSegKind(*moved) == kSegKindText) {
        moved->flags2 = static_cast<std::uint16_t>((moved->flags2 & ~kSeg2VerticalText) | vertical);
        std::int16_t shapeId = moved->text.frameShapeListId;
        if (lc::ErrCode err = DeleteListById(ctx.store, &shapeId); err != lc::kNoErr)
            return err;
        moved->text.frameShapeListId = -1;
        moved->text.counterpartListId = -1;
        moved->text.counterpartKey = -1;
    }
    return MarkListDirty(ctx.pageObjects);
}

// The frame that gave up its content.
lc::ErrCode EmptyFrame(const PUBCONTEXT& ctx, const ToolsServices& tools, std::int32_t frameKey)
{
    // Called last by DetachContent: until this point the frame still names the record that has
    // already moved to the page.
    SEGMENT* frame = frameinternal::LockByKey(ctx.pageObjects, frameKey);
    if (!frame)
        return lc::Fail(lc::kErrRefused);
    ElementLock lock(ctx.pageObjects, frame);
    // The frame gives up its selection; SelectDetached selects the detached records in its place.
    frame->flags = static_cast<std::uint16_t>(frame->flags & ~kSelectionBits);
    frame->contentKey = -1;
    ClearFrameLinks(frame);
    if (lc::ErrCode err = MarkListDirty(ctx.pageObjects); err != lc::kNoErr)
        return err;
    // Runs while the lock still holds, because the tools are handed the locked element and not a
    // copy.
    tools.invalSegment(frame);
    return lc::kNoErr;
}

// Takes frames selected in their own right. A member of a selected group is left out, so its
// content cannot be detached through the group.
bool IsOwnSelectedFrame(const SEGMENT& seg)
{
    return frameinternal::IsSelectedFrame(seg) && (seg.flags & kSegSelected) != 0 &&
           (seg.flags2 & kSeg2GroupMember) == 0;
}

// The kinds a detached record is selected as.
bool IsReselectedKind(std::uint8_t kind)
{
    // The kinds listed are selected again after detaching; for the others SelectDetached neither
    // clears the mark nor selects the record.
    switch (kind) {
    case 1:
    case 2:
    case 6:
    case 8:
    case 9:
    case 10:
    case 11:
    case 15:
        return true;
    default:
        return false;
    }
}

// After the detaching: the detached records become the selection; text blocks are recomposed
// and the text wrap of the page recomputed.
lc::ErrCode SelectDetached(PUBCONTEXT* ctx, const std::vector<std::int32_t>& keys)
{
    // All three tables are fetched before deselectAll, so a failure leaves the selection as it
    // was.
    const EditServices* edit = nullptr;
    if (lc::ErrCode err = GetServices(&edit); err != lc::kNoErr)
        return err;
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    const ComposeServices* compose = nullptr;
    if (lc::ErrCode err = GetServices(&compose); err != lc::kNoErr)
        return err;
    edit->deselectAll();
    std::vector<std::int32_t> textIndexes;
    for (const std::int32_t key : keys) {
        SEGMENT* seg = frameinternal::LockByKey(ctx->pageObjects, key);
        // A key that no longer names a page record is passed over and the rest are still selected.
        if (!seg)
            continue;
        const std::uint8_t kind = GetSegKind(*seg);
        if ((seg->flags & kDetachedMark) != 0 && IsReselectedKind(kind)) {
            seg->flags = static_cast<std::uint16_t>(seg->flags & ~kDetachedMark);
            lc::IgnoreCode(MarkListDirty(ctx->pageObjects), "the handle was just used to lock");
        }
        // The lock ends before selectSegment is called, which gets a reference to the record and
        // not this pointer.
        lc::IgnoreCode(UnlockListRecord(ctx->pageObjects), "the lock taken just above");
        if (!IsReselectedKind(kind))
            continue;
        const SEGREF ref = frameinternal::RefOnPage(*ctx, key);
        edit->selectSegment(&ref, ctx);
        // Text blocks are only noted here and recomposed once the whole selection stands. The
        // noted positions hold only as long as no record enters or leaves the page list between
        // the two loops.
        if (kind == kSegKindText)
            textIndexes.push_back(std::int32_t{ref.pos.index});
    }
    for (const std::int32_t index : textIndexes)
        if (lc::ErrCode err = compose->recomposeTextBlock(index, 0, 0); err != lc::kNoErr)
            return err;
    // Once for the page, after all blocks are recomposed, since wrap depends on where every object
    // ended up.
    tools->recomputePageTextWrap();
    return lc::kNoErr;
}

// ---- Deleting ---------------------------------------------------------------------------------

// A handle of its own on the object list that holds the counterpart of a text content: the
// list its link names, which is the context's page list unless the frame lies on another page
// of its thread. 0 with kNoErr when the content names no counterpart or no list of that id
// exists (a damaged link: there is no counterpart to mark); another store error passes up.
lc::ErrCode OpenCounterpartList(const PUBCONTEXT& ctx, const SEGMENT& content, HSTORELIST* list)
{
    *list = 0;
    // The id comes from the content and not from the context, because the counterpart may lie in
    // another page's list.
    const std::int16_t id = content.text.counterpartListId;
    if (id == -1)
        return lc::kNoErr;
    // The opened handle belongs to the caller; DeleteFrameContentRec gives it to a ListCloser.
    const lc::ErrCode err = FSOpenList(ctx.store, id, 1, list);
    if (err == lc::kNoErr)
        return lc::kNoErr;
    *list = 0;
    return err == kErrStoreNoList ? lc::kNoErr : err;
}

// Removes the text of the frame's story from every frame of its thread, from the chain's end
// back to its start (ClearThreadTextFrom), and deletes the story with its hyperlinks.
lc::ErrCode ClearThreadText(PUBCONTEXT* ctx, const SEGMENT& frame)
{
    // Both tables are fetched first, so that no text is removed from the thread when its story
    // could not be deleted afterwards.
    const HyperlinkServices* hyperlinks = nullptr;
    if (lc::ErrCode err = GetServices(&hyperlinks); err != lc::kNoErr)
        return err;
    const StoryServices* stories = nullptr;
    if (lc::ErrCode err = GetServices(&stories); err != lc::kNoErr)
        return err;
    SEGMENT content;
    if (!frameinternal::ReadByKey(ctx->frameContents, frame.contentKey, &content))
        return lc::Fail(lc::kErrRefused);
    // Noted before the walk, since the content records that name the story are removed by it.
    const std::int32_t storyId = content.text.storyId;

    // Starts at the frame itself. For a threaded frame FindThreadEnd moves the reference to the
    // end of the chain, where the walk back has to begin.
    SEGREF at = frameinternal::RefOnPage(*ctx, frame.key);
    if (IsThreaded(&frame)) {
        SEGITER it;
        InitSegIter(&it, ctx->store);
        // Reduced to a bool at once: the returned pointer belongs to the iterator, which is ended
        // on the next line.
        const bool found = FindThreadEnd(&at, &it, false, 0) != nullptr;
        EndSegIter(&it);
        if (!found)
            return lc::Fail(lc::kErrRefused);
    }
    // The walk back goes through the frames' own lists, so a thread that goes on on another
    // page loses its text there too without that page being entered (its counterparts are
    // marked deleted and go when the page is next entered).
    if (lc::ErrCode err = ClearThreadTextFrom(&at, false); err != lc::kNoErr)
        return err;
    // The hyperlinks go first, while the story they are looked up by still exists.
    hyperlinks->deleteStoryHyperlinks(ctx->store, storyId);
    return stories->deleteStory(ctx->store, storyId);
}

// Releases what a non-text content owns and removes its record.
lc::ErrCode DeleteOtherContent(PUBCONTEXT* ctx, std::int32_t frameKey, const ToolsServices& tools)
{
    // The frame stays locked throughout, because DeleteFrameContentRec clears its contentKey
    // through this pointer.
    SEGMENT* frame = frameinternal::LockByKey(ctx->pageObjects, frameKey);
    if (!frame)
        return lc::Fail(lc::kErrRefused);
    ElementLock frameLock(ctx->pageObjects, frame);
    {
        // The inner scope releases the content before DeleteFrameContentRec removes that element
        // from the same list. If no record answers to the key, nothing is freed and the call below
        // merely clears the key.
        ElementLock lock(ctx->frameContents, LockFrameContent(frame, ctx->frameContents));
        if (lock.Get())
            if (lc::ErrCode err = FreeSegmentContents(ctx, lock.Get(), true, true);
                err != lc::kNoErr)
                return err;
    }
    // `false` because only text has a counterpart to retire.
    if (lc::ErrCode err = DeleteFrameContentRec(ctx, frame, false); err != lc::kNoErr)
        return err;
    // DeleteFrameContentRec changes the frame but marks no list for it, so the page list is marked
    // here.
    if (lc::ErrCode err = MarkListDirty(ctx->pageObjects); err != lc::kNoErr)
        return err;
    tools.invalSegment(frame);
    return lc::kNoErr;
}

// Wider than IsOwnSelectedFrame: it makes no test of its own for group membership or kSegSelected.
bool SelectedFrameWithContent(const SEGMENT& seg)
{
    return frameinternal::IsSelectedFrame(seg) && seg.contentKey != -1;
}

// The page's deleted records: keys of page-list records and positions of inline objects.
lc::ErrCode CollectDeleted(PUBCONTEXT* ctx, std::vector<std::int32_t>* keys,
                           std::vector<SEGPOS>* inlines)
{
    // Only gathers, in a read-only walk; PurgeDeletedSegments makes the changes after the walk has
    // ended.
    SEGITER it;
    for (SEGMENT* seg = FirstSegment(&it, ctx, kWalkObjects | kWalkInline | kWalkReadOnly, -2, -1);
         seg; seg = NextSegment(&it, -1)) {
        if ((seg->flags & kSegDeleted) == 0)
            continue;
        // Inline objects are noted by position, which is what removeInlineObjectAt takes; page
        // records by key, which survives changes to the list. Deleted records met inside frames
        // are not collected.
        if ((it.state & kIterInline) != 0) {
            SEGPOS pos;
            lc::IgnoreCode(static_cast<lc::ErrCode>(GetSegIterPos(&it, &pos)), "a state word");
            inlines->push_back(pos);
        } else if ((it.state & kIterContent) == 0) {
            keys->push_back(std::int32_t{seg->key});
        }
    }
    EndSegIter(&it);
    // Passes on the error of the walk, so that a walk cut short is not taken for a page with
    // nothing deleted.
    return it.error;
}

}   // namespace

// ---- Finding empty frames -------------------------------------------------------------------

bool GetEmptyFrameRef(SEGREF* out, const SEGPOS* pos)
{
    if (!out || !pos)
        return false;
    // The result is emptied before the lookup, so a caller that gets false for a valid pointer
    // pair finds -1 and not an old reference.
    out->pos.listId = -1;
    out->pos.index = -1;
    out->pos.state = 0xFFFF;
    out->key = -1;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    SEGITER it;
    SEGMENT* seg = SegmentAtPos(&it, &ctx, pos);
    // Both answers are taken while the iterator still holds the record; after EndSegIter the
    // pointer must not be read.
    const bool empty = seg && IsEmptyFrame(*seg);
    const std::int32_t key = seg ? std::int32_t{seg->key} : -1;
    EndSegIter(&it);
    if (!empty)
        return false;
    out->pos = *pos;
    out->key = key;
    return true;
}

// ---- Putting content into frames ---------------------------------------------------------------

lc::ErrCode PlaceIntoFrame(PUBCONTEXT* ctx, std::int32_t frameKey, std::int32_t objectKey,
                           bool quiet)
{
    PlaceServices services;
    if (lc::ErrCode err = GetPlaceServices(&services); err != lc::kNoErr)
        return err;
    // Declared in this scope because ctx may point at it until the function returns.
    PUBCONTEXT local{};
    ctx = frameinternal::ContextOr(ctx, &local);
    SEGMENT frame;
    SEGMENT object;
    // Both records must lie in the page list and must differ. They are read as copies, since the
    // placement inserts, changes and removes elements while it still needs their old values.
    if (frameKey == objectKey || !frameinternal::ReadByKey(ctx->pageObjects, frameKey, &frame) ||
        !frameinternal::ReadByKey(ctx->pageObjects, objectKey, &object))
        return lc::Fail(lc::kErrRefused);
    return PlaceCopyIntoFrame(services, ctx, frame, object, true, quiet, nullptr);
}

// Applies the rules of PlaceIntoFrame and no more. The rule that the frame has no next link is
// kept by CanAttachContent and AttachFrameContent, so a direct caller has to test it.
lc::ErrCode AttachContentToFrame(PUBCONTEXT* ctx, std::int32_t frameKey, std::int32_t objectKey,
                                 bool quiet)
{
    return PlaceIntoFrame(ctx, frameKey, objectKey, quiet);
}

// Answers without changing anything or raising an alert. The hyper-content manager is not asked
// here, so a true answer can still end in a refusal when the placing is done.
bool CanAttachContent(const SEGMENT* frame, const SEGMENT* object)
{
    if (!frame || !object || !IsEmptyFrame(*frame) || HasNextLink(frame) ||
        (object->frameFlags & kFrameIsFrame) != 0)
        return false;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    return PlacementRefusal(ctx, *frame, *object) == 0;
}

bool AttachFrameContent(bool doIt, bool quiet)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    std::vector<SEGMENT> selected;
    // Exactly two selected, undeleted page objects are needed; one, three or a failed walk answer
    // false.
    if (frameinternal::CollectPageObjects(
            &ctx,
            [](const SEGMENT& seg) {
                return (seg.flags & kSegSelected) != 0 && (seg.flags & kSegDeleted) == 0;
            },
            false, &selected) != lc::kNoErr ||
        selected.size() != 2)
        return false;
    const SEGMENT* frame = nullptr;
    const SEGMENT* object = nullptr;
    // The order of the two does not matter: a rectangle and an empty frame give the same pair
    // either way round. A record with kFrameIsFrame set cannot become the object, so with two such
    // frames `object` stays null.
    for (const SEGMENT& seg : selected) {
        if (IsEmptyFrame(seg) && !HasNextLink(&seg) && !frame)
            frame = &seg;
        else if ((seg.frameFlags & kFrameIsFrame) == 0)
            object = &seg;
    }
    if (!frame || !object)
        return false;
    // The dry run uses the same pair, so the answer concerns the objects that the real run would
    // join.
    if (!doIt)
        return CanAttachContent(frame, object);
    return AttachContentToFrame(&ctx, frame->key, object->key, quiet) == lc::kNoErr;
}

lc::ErrCode PlaceNewIntoFrame(SEGMENT* newObject, SEGREF* frame)
{
    if (!newObject || !frame)
        return lc::Fail(lc::kErrRefused);
    PlaceServices services;
    if (lc::ErrCode err = GetPlaceServices(&services); err != lc::kNoErr)
        return err;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    SEGMENT frameCopy;
    if (!frameinternal::ReadByKey(ctx.pageObjects, frame->key, &frameCopy)) {
        // The new object lies in the current page's list and stays there as the counterpart,
        // so its frame must be on that page: the flow turns to the page of the frame it
        // composes into before anything is stored (FlowTextIntoThread, for the end of the
        // chain). A frame of another page is refused with nothing placed.
        return lc::Fail(lc::kErrRefused);
    }
    // Noted now, because the record is looked up again by this key once the content has been
    // placed.
    const std::int32_t key = newObject->key;
    // Marked as a counterpart before the copy is taken. The content does not inherit that bit from
    // it: LinkNewContent replaces it with the frame's.
    newObject->flags =
        static_cast<std::uint16_t>((newObject->flags & ~kSelectionBits) | kSegCounterpart);
    newObject->frameFlags |= kFrameIsContent;
    // The placing works from this copy on the stack, so it does not depend on the list element
    // staying where it is.
    SEGMENT source;
    std::memcpy(&source, newObject, sizeof source);
    std::int32_t contentKey = -1;
    // No placement rules and no alerts, but the hyper-content manager is still asked and can
    // refuse.
    if (lc::ErrCode err =
            PlaceCopyIntoFrame(services, &ctx, frameCopy, source, false, true, &contentKey);
        err != lc::kNoErr)
        return err;

    // Read after the fit, when the content has its final bounds, depth, shape list and transform,
    // which the page record must now repeat.
    SEGMENT content;
    if (!frameinternal::ReadByKey(ctx.frameContents, contentKey, &content))
        return lc::Fail(lc::kErrRefused);
    // Locked again in the page list: the caller's pointer is this element.
    SEGMENT* page = frameinternal::LockByKey(ctx.pageObjects, key);
    if (!page)
        return lc::Fail(lc::kErrRefused);
    // The bits the page record copies from the content: each is cleared first and then set as the
    // content has it, and the other bits stay.
    constexpr std::uint16_t kTaken = kSegNoFraming | kSegShown;
    constexpr std::uint16_t kTakenFrameBits =
        kFrameHolderSelected | kFrameOnPasteboard | kFrameLeftPage;
    page->text.counterpartListId = FSGetListId(ctx.frameContents);
    page->text.counterpartKey = contentKey;
    page->text.depth = content.text.depth;
    page->bounds = content.bounds;
    // Content and counterpart now name the same list. RetireCounterpart and DeleteFrameContentRec
    // compare the two ids for this reason, so that the list is deleted only once.
    page->text.frameShapeListId = content.text.frameShapeListId;
    page->wrapMode = content.wrapMode;
    // Shared like the shape list; RetireCounterpart takes it off the counterpart again when the
    // text is detached.
    page->transformRef = content.transformRef;
    page->layerKey = content.layerKey;
    page->flags = static_cast<std::uint16_t>((page->flags & ~kTaken) | (content.flags & kTaken));
    page->frameFlags = static_cast<std::uint16_t>((page->frameFlags & ~kTakenFrameBits) |
                                                  (content.frameFlags & kTakenFrameBits));
    return MarkListDirty(ctx.pageObjects);
}

lc::ErrCode PlaceTextIntoFrameAt(SEGMENT* text, SEGREF* frame, PUBCONTEXT* ctx)
{
    if (!text || !frame)
        return lc::Fail(lc::kErrRefused);
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    PUBCONTEXT local{};
    ctx = frameinternal::ContextOr(ctx, &local);
    // A copy, so the caller's reference keeps naming the frame it gave, while `end` moves to the
    // last frame of the chain, where the new text goes.
    SEGREF end = *frame;
    SEGITER it;
    InitSegIter(&it, ctx->store);
    SEGMENT last;
    // The record is copied before EndSegIter, since the found pointer belongs to the iterator.
    const SEGMENT* found = FindThreadEnd(&end, &it, false, 0);
    if (found)
        std::memcpy(&last, found, sizeof last);
    EndSegIter(&it);
    if (!found)
        return lc::Fail(lc::kErrRefused);
    // Invalidates the last frame as it looks before the text arrives.
    tools->invalSegment(&last);
    return PlaceNewIntoFrame(text, &end);
}

// ---- Taking content out -----------------------------------------------------------------------

lc::ErrCode DetachContent(PUBCONTEXT* ctx, std::int32_t frameKey)
{
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    PUBCONTEXT local{};
    ctx = frameinternal::ContextOr(ctx, &local);
    SEGMENT frame;
    SEGMENT content;
    // The frame, its content key and the record behind that key must all exist; otherwise nothing
    // has been changed yet.
    if (!frameinternal::ReadByKey(ctx->pageObjects, frameKey, &frame) ||
        !frameinternal::HasFrameContent(frame) ||
        !frameinternal::ReadByKey(ctx->frameContents, frame.contentKey, &content))
        return lc::Fail(lc::kErrRefused);
    // Found before the move, so a layer without an insertion place (-1) leaves the content in its
    // frame. The value -2 is no error and is passed on as the position.
    const std::int32_t at = LayerInsertIndex(ctx->pageObjects, frame.layerKey);
    if (at == -1)
        return lc::Fail(lc::kErrRefused);
    const std::int32_t from = FSIndexOfId(ctx->frameContents, content.key);
    // Moves the record itself, with its key and all it owns, so unlike placing it makes no copy
    // that would need linking.
    if (lc::ErrCode err =
            FSChangeElements(ctx->frameContents, 3, from, 1, ctx->pageObjects, at == -2 ? -2 : at);
        err != lc::kNoErr)
        return err;
    // The content's own direction is the default; RetireCounterpart overwrites it if a counterpart
    // is found.
    std::uint16_t vertical = content.flags2 & kSeg2VerticalText;
    if (GetSegKind(content) == kSegKindText)
        if (lc::ErrCode err = RetireCounterpart(*ctx, content, &vertical); err != lc::kNoErr)
            return err;
    // The counterpart is retired before this, while the content copy still shows which lists the
    // two share; the call then deletes the block's own shape list.
    if (lc::ErrCode err = SettleDetached(*ctx, frame, content.key, vertical); err != lc::kNoErr)
        return err;
    return EmptyFrame(*ctx, *tools, frameKey);
}

bool DetachSelFrameContent(bool doIt, bool quiet)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    std::vector<SEGMENT> frames;
    // Works on copies of the frames, so the tests below and the later loop see them as they were
    // before any change.
    if (frameinternal::CollectPageObjects(&ctx, IsOwnSelectedFrame, false, &frames) != lc::kNoErr ||
        frames.empty())
        return false;
    // All or nothing: one empty frame among the selected ones refuses the whole command.
    for (const SEGMENT& frame : frames)
        if (frame.contentKey == -1)
            return false;
    for (const SEGMENT& frame : frames) {
        if (!IsThreaded(&frame))
            continue;
        // The alert appears only when the command is really carried out and not quiet; a mere
        // query about a threaded frame just gets false.
        if (doIt && !quiet) {
            const ShellServices* shell = nullptr;
            if (GetServices(&shell) == lc::kNoErr)
                shell->errorAlert(kAlertThreadedDetach);
        }
        return false;
    }
    if (!doIt)
        return true;
    // Everything the detaching and the new selection ask for, before the first change.
    const EditServices* edit = nullptr;
    const ToolsServices* tools = nullptr;
    const ComposeServices* compose = nullptr;
    if (GetServices(&edit) != lc::kNoErr || GetServices(&tools) != lc::kNoErr ||
        GetServices(&compose) != lc::kNoErr)
        return false;

    std::vector<std::int32_t> detached;
    for (const SEGMENT& frame : frames) {
        if (DetachContent(&ctx, frame.key) != lc::kNoErr)
            return false;
        // The copy in `frames` still holds the old contentKey although the frame is empty by now,
        // and the detached record kept that key.
        detached.push_back(std::int32_t{frame.contentKey});
    }
    return SelectDetached(&ctx, detached) == lc::kNoErr;
}

// ---- Deleting content ---------------------------------------------------------------------------

bool DeleteSelFrameContent(bool doIt)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    std::vector<SEGMENT> frames;
    if (frameinternal::CollectPageObjects(&ctx, SelectedFrameWithContent, false, &frames) !=
            lc::kNoErr ||
        frames.empty())
        return false;
    if (!doIt)
        return true;
    // Everything the deleting asks for, before the first change.
    const HyperlinkServices* hyperlinks = nullptr;
    const ToolsServices* tools = nullptr;
    const StoryServices* stories = nullptr;
    if (GetServices(&hyperlinks) != lc::kNoErr || GetServices(&tools) != lc::kNoErr ||
        GetServices(&stories) != lc::kNoErr)
        return false;

    // The hyper-content manager is asked about every text frame before anything changes.
    std::vector<bool> isText;
    // The kinds are settled in advance and kept at the same index as the frame, because clearing
    // one frame can take the content of a later one before its turn.
    for (SEGMENT& frame : frames) {
        isText.push_back(GetFrameContentKind(&frame, &ctx) == kSegKindText);
        if (!isText.back())
            continue;
        if (lc::ErrCode err = hyperlinks->updateObjectHyperlinks(&frame); err != lc::kNoErr) {
            lc::IgnoreCode(lc::Fail(err), "recorded; the command answers false");
            return false;
        }
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Each frame is read afresh. With two selected frames of one thread, the first clears the
        // text of both, so the second has no content now and is passed over; its old copy would
        // still claim one.
        SEGMENT frame;
        if (!frameinternal::ReadByKey(ctx.pageObjects, frames[i].key, &frame) ||
            !frameinternal::HasFrameContent(frame))
            continue;   // its content went with a frame of the same thread
        const lc::ErrCode err = isText[i] ? ClearThreadText(&ctx, frame)
                                          : DeleteOtherContent(&ctx, frame.key, *tools);
        if (err != lc::kNoErr)
            return false;
    }
    // Takes out the counterparts that the loop marked deleted, together with what they own.
    if (PurgeDeletedSegments(false) != lc::kNoErr)
        return false;
    // After the purge, so that the removed records no longer push text aside.
    tools->recomputePageTextWrap();
    return true;
}

// The frame is changed through the caller's pointer and its list is not marked here: the caller
// must hold the lock and mark the list dirty. An empty frame is no error, but a record that is no
// frame is refused.
lc::ErrCode DeleteFrameContentRec(PUBCONTEXT* ctx, SEGMENT* frame, bool counterpartToo)
{
    if (!IsFrame(frame))
        return lc::Fail(lc::kErrRefused);
    if (frame->contentKey == -1)
        return lc::kNoErr;
    const HyperlinkServices* hyperlinks = nullptr;
    if (lc::ErrCode err = GetServices(&hyperlinks); err != lc::kNoErr)
        return err;
    PUBCONTEXT local{};
    ctx = frameinternal::ContextOr(ctx, &local);
    HSTORELIST list = 0;
    // The list follows from the frame, so the record is read from and removed from the list that
    // really holds it.
    if (lc::ErrCode err = frameinternal::GetContentListOf(*frame, *ctx, &list); err != lc::kNoErr)
        return err;
    SEGMENT content;
    if (!frameinternal::ReadByKey(list, frame->contentKey, &content)) {
        frame->contentKey = -1;   // a key that names nothing
        return lc::kNoErr;
    }
    // Told while the record still exists; an error stops the deletion before anything is changed.
    if (lc::ErrCode err = hyperlinks->hyperContentRemoveItem(&content); err != lc::kNoErr)
        return lc::Fail(err);

    // With counterpartToo false a text content leaves its counterpart and its shape list alone, so
    // the caller has to see to both.
    if (counterpartToo && GetSegKind(content) == kSegKindText) {
        HSTORELIST counterparts = 0;
        if (lc::ErrCode err = OpenCounterpartList(*ctx, content, &counterparts);
            err != lc::kNoErr)
            return err;
        ListCloser closer(counterparts);
        ElementLock lock(counterparts, LockSegCounterpart(&content, counterparts));
        if (SEGMENT* counterpart = lock.Get()) {
            // Only marked, since the counterpart may lie in the list of another page; a purge of
            // its page removes it.
            counterpart->flags |= kSegDeleted;
            if (HasStoredTransform(*counterpart))
                if (lc::ErrCode err = RemoveSegXform(SegXformContextOf(*ctx), counterpart, 0);
                    err != lc::kNoErr)
                    return err;
            // The shared list is deleted just below through the content's id. A counterpart that
            // still named it would point at a list that is gone when the purge reaches it.
            if (counterpart->text.frameShapeListId == content.text.frameShapeListId)
                counterpart->text.frameShapeListId = -1;
            if (lc::ErrCode err = MarkListDirty(counterparts); err != lc::kNoErr)
                return err;
        }
        // Runs even when no counterpart was found, because the content owns the list as well.
        std::int16_t shapeId = content.text.frameShapeListId;
        if (lc::ErrCode err = DeleteListById(ctx->store, &shapeId); err != lc::kNoErr)
            return err;
    }
    // The position is looked up only now, right before the removal, and in the same list the
    // content was read from.
    const std::int32_t index = FSIndexOfId(list, content.key);
    if (index < 0)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = FSChangeElements(list, 1, index, 1, 0, 0); err != lc::kNoErr)
        return err;
    // Cleared only after the removal succeeded, so on a store error the frame still names its
    // record.
    frame->contentKey = -1;
    return lc::kNoErr;
}

// Takes the block's entry out of its story and no more: neither the record nor the story is
// deleted here.
lc::ErrCode RemoveTextBlockFromStory(PUBCONTEXT* ctx, const SEGMENT* text, std::int32_t* storyId)
{
    if (!text || GetSegKind(*text) != kSegKindText)
        return lc::Fail(lc::kErrRefused);
    const StoryServices* stories = nullptr;
    if (lc::ErrCode err = GetServices(&stories); err != lc::kNoErr)
        return err;
    PUBCONTEXT local{};
    ctx = frameinternal::ContextOr(ctx, &local);
    // Handed out before the removal, so the caller has the story's id even if the removal fails.
    if (storyId)
        *storyId = text->text.storyId;
    return stories->removeBlockEntry(ctx->store, text->text.storyId, text->text.blockEntryId);
}

// ---- Purging
// -------------------------------------------------------------------------------------

lc::ErrCode PurgeDeletedSegments(bool keepContents)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    std::vector<std::int32_t> keys;
    std::vector<SEGPOS> inlines;
    // Everything is collected before the first change, so no walk runs over a list that is losing
    // elements.
    if (lc::ErrCode err = CollectDeleted(&ctx, &keys, &inlines); err != lc::kNoErr)
        return err;
    const ComposeServices* compose = nullptr;
    // Only inline objects need this table, so a page without deleted ones can be purged while it
    // is not available. The pointer then stays null, and the loop that uses it does not run.
    if (!inlines.empty())
        if (lc::ErrCode err = GetServices(&compose); err != lc::kNoErr)
            return err;

    // With keepContents the records go, but what they own is left in the store.
    if (!keepContents) {
        for (const std::int32_t key : keys) {
            SEGMENT* seg = frameinternal::LockByKey(ctx.pageObjects, key);
            if (!seg)
                continue;
            ElementLock lock(ctx.pageObjects, seg);
            // Must come before the filter below: once the record is gone, nothing names the lists
            // it owned.
            if (lc::ErrCode err = FreeSegmentContents(&ctx, seg, true, true); err != lc::kNoErr)
                return err;
            lc::IgnoreCode(MarkListDirty(ctx.pageObjects), "the handle still holds the record");
        }
    }
    if (!keys.empty())
        if (lc::ErrCode err =
                FSFilterList(ctx.pageObjects, nullptr, &AsStorePredicate<ExpIsSegDeleted>, nullptr);
            err != lc::kNoErr)
            return err;
    // Later runs of an inline list first, so that the positions of the earlier ones hold.
    std::sort(inlines.begin(), inlines.end(), [](const SEGPOS& a, const SEGPOS& b) {
        // Highest list first and, within a list, highest index first. Positions (7,2), (9,1) and
        // (7,5) are handled as (9,1), (7,5), (7,2); taking out index 2 first would shift the
        // object at 5.
        return a.listId != b.listId ? a.listId > b.listId : a.index > b.index;
    });
    for (const SEGPOS& pos : inlines) {
        if (!keepContents) {
            SEGITER it;
            if (SEGMENT* seg = SegmentAtPos(&it, &ctx, &pos)) {
                // The result is kept until the record is marked and the iterator ended, so an
                // error leaves no record locked and a partly freed one is still stored.
                const lc::ErrCode err = FreeSegmentContents(&ctx, seg, true, true);
                DirtyCurSegment(&it);
                EndSegIter(&it);
                if (err != lc::kNoErr)
                    return err;
            } else {
                EndSegIter(&it);
            }
        }
        // Called after the iterator has let go of the record, because it takes that element out of
        // the list.
        if (lc::ErrCode err = compose->removeInlineObjectAt(&pos, &ctx); err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

lc::ErrCode PurgeDeletedProxies(PUBCONTEXT* ctx)
{
    PUBCONTEXT local{};
    ctx = frameinternal::ContextOr(ctx, &local);
    // An open page list is used as it is and stays open for whoever opened it.
    if (ctx->pageObjects != 0)
        return FSFilterList(ctx->pageObjects, nullptr, &AsStorePredicate<ExpIsProxyDeleted>,
                            nullptr);
    // Otherwise the list is opened by its id for this call only and closed again below.
    HSTORELIST page = 0;
    if (lc::ErrCode err = FSOpenList(ctx->store, ctx->pageListId, 1, &page); err != lc::kNoErr)
        return err;
    lc::ErrCode err = FSFilterList(page, nullptr, &AsStorePredicate<ExpIsProxyDeleted>, nullptr);
    // The list is closed whether or not the filter worked. The filter's error comes first; the
    // code of the closing counts only when the filter succeeded.
    if (lc::ErrCode closed = FSCloseList(page); err == lc::kNoErr)
        err = closed;
    return err;
}
