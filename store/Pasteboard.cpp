#include "store/Pasteboard.h"

#include "store/DefaultsRecord.h"
#include "store/FrameContent.h"
#include "store/FrameMaintenance.h"
#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/Predicates.h"
#include "store/PubContext.h"
#include "store/Scopes.h"
#include "store/Segment.h"
#include "store/SpreadMasters.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/StoryServices.h"
#include "store/services/ToolsServices.h"

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <vector>

// Where the pasteboard objects are:
//
//   page open:     pasteboard list empty; its objects in the page's list among the others
//   between pages: pasteboard list holds every object that lies on the pasteboard
//
//   leaving (SavePageRecord)  MovePasteboardObjects(word 12, page, IsSegOnPasteBdInPlace)
//   entering (OpenPageLists)  FitPasteboardObjects(word 12), then
//                             TakePasteboardObjects(word 12, page)
//
// The records a move hands to its predicate are the store library's own and readable, so the
// leaving takes the pasteboard test without the exported predicate's probe of the memory (a
// system call per record, most of a move's time).
//
// A counterpart moves with its page's objects while its content stays in the frame-content
// list; after each move the content's counterpart link is set to the list that now holds the
// counterpart, so the two keep naming each other in either state. The objects moved are
// located by key again before each write: the frame code they go through may lock other
// records of the same list.

namespace {

constexpr std::int32_t kMargin = kPasteboardMargin;
// The tool states of the hand tools, whose hyperlink state follows the page on show.
constexpr std::int16_t kHandToolStates[] = {28, 36, 37};

std::int32_t CountOf(HSTORELIST list)
{
    return static_cast<std::int32_t>(FSGetListElementCount(list));
}

bool IsCounterpart(const SEGMENT& seg)
{
    return (seg.frameFlags & kFrameIsContent) != 0;
}
bool IsDeleted(const SEGMENT& seg)
{
    return (seg.flags & kSegDeleted) != 0;
}
bool IsGroupRecord(const SEGMENT& seg)
{
    return GetSegKind(seg) == kSegKindGroup;
}
bool IsGroupHeader(const SEGMENT& seg)
{
    return IsGroupRecord(seg) && seg.group.hiddenFromKeySearch == kGroupHeaderWord &&
           !IsDeleted(seg);
}
bool IsGroupEnd(const SEGMENT& seg)
{
    return IsGroupRecord(seg) && seg.group.hiddenFromKeySearch == kGroupEndWord;
}

// The page rectangle a shown-side word names: 0 the left page, anything else the right.
ShortRect ShownPage(const DocumentState& g, std::int16_t word)
{
    return word == 0 ? g.settings.leftPage : g.settings.rightPage;
}

// Copies of every record of `list`, in order.
lc::ErrCode ReadAll(HSTORELIST list, std::vector<SEGMENT>* out)
{
    if (FSGetListElementSize(list) != sizeof(SEGMENT))
        return lc::Fail(FSGetListFields(list) ? kErrStoreWrongType : lc::kErrBadHandle);
    const std::int32_t count = CountOf(list);
    try {
        out->resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        return lc::Fail(lc::kErrNoMemory);
    }
    return count > 0 ? FSReadBytes(list, 0, static_cast<std::uint32_t>(count), out->data())
                     : lc::kNoErr;
}

// Gives every counterpart in `objects` (whose id is `listId`) a content that names it back
// and the list that holds it: the content's counterpart link gets `listId`. Only contents whose
// link changes are written.
lc::ErrCode LinkCounterpartsTo(HSTORELIST objects, std::int16_t listId)
{
    std::vector<SEGMENT> records;
    if (lc::ErrCode err = ReadAll(objects, &records); err != lc::kNoErr)
        return err;
    const DocumentState& g = CurrentPub();
    HSTORELIST contents = 0;
    ListCloser closer;
    for (const SEGMENT& seg : records) {
        if (!IsCounterpart(seg) || GetSegKind(seg) != kSegKindText)
            continue;
        if (contents == 0) {
            if (g.settings.frameContentListId == -1)
                return lc::kNoErr;   // no contents: nothing names a counterpart
            if (lc::ErrCode err = FSOpenList(g.store, g.settings.frameContentListId, 1, &contents);
                err != lc::kNoErr)
                return err;
            closer.Own(contents);
        }
        const std::int32_t at = FSIndexOfId(contents, seg.text.counterpartKey);
        auto* content =
            at >= 0 ? reinterpret_cast<SEGMENT*>(FSLockElement(contents, at, 0)) : nullptr;
        if (!content || GetSegKind(*content) != kSegKindText ||
            content->text.counterpartKey != seg.key || content->text.counterpartListId == listId)
            continue;
        content->text.counterpartListId = listId;
        if (lc::ErrCode err = MarkListDirty(contents); err != lc::kNoErr)
            return err;
    }
    if (contents)
        lc::IgnoreCode(FSReleaseElement(contents), "the last content read");
    return lc::kNoErr;
}

// A move, in 32 bits until it is applied.
struct Delta {
    std::int32_t h = 0;
    std::int32_t v = 0;
};

// Limits a move so that the moved edges stay 16-bit coordinates.
std::int32_t FitMove(std::int32_t move, std::int32_t low, std::int32_t high)
{
    return std::clamp(move, -32768 - low, 32767 - high);
}

// The pull of one axis inside [limitLow, limitHigh]: an edge beyond a limit goes 360 inside
// it, but the far edge comes no nearer than 360 to [pageLow, pageHigh] (the smaller move wins,
// and a pull never turns into a push the other way).
std::int32_t PullInside(std::int32_t low, std::int32_t high, std::int32_t limitLow,
                        std::int32_t limitHigh, std::int32_t pageLow, std::int32_t pageHigh)
{
    if (low < limitLow) {
        const std::int32_t pull = limitLow + kMargin - low;
        const std::int32_t keep = pageLow - kMargin - high;
        return std::max(0, std::min(pull, keep));
    }
    if (high > limitHigh) {
        const std::int32_t pull = limitHigh - kMargin - high;
        const std::int32_t keep = pageHigh + kMargin - low;
        return std::min(0, std::max(pull, keep));
    }
    return 0;
}

// FitPasteboardObjects' rule for one pasteboard object.
Delta FitMoveOf(const ShortRect& b, const DocumentState& g)
{
    const ShortRect first = ShownPage(g, g.leftPageAbsent);
    const ShortRect second = ShownPage(g, g.rightPagePresent);
    Delta d;
    if (RectsOverlap(b, first) != 0 || RectsOverlap(b, second) != 0) {
        // Off the pages on the side of the spine where the object mostly lies.
        const std::int32_t left = b.left;
        const std::int32_t right = b.right;
        if (right < 0 || (left < 0 && right < -left))
            d.h = first.left - kMargin - right;
        else
            d.h = second.right + kMargin - left;
        return d;
    }
    const ShortRect limit = g.settings.pasteboardLimit;
    d.h = PullInside(b.left, b.right, limit.left, limit.right, first.left, second.right);
    d.v = PullInside(b.top, b.bottom, limit.top, limit.bottom, std::min(first.top, second.top),
                     std::max(first.bottom, second.bottom));
    return d;
}

// The push back inside [limitLow, limitHigh] of one axis; none for an object that reaches to
// within `tolerance` of both limits.
std::int32_t KeepInside(std::int32_t low, std::int32_t high, std::int32_t limitLow,
                        std::int32_t limitHigh, std::int32_t tolerance)
{
    if (low >= limitLow && high <= limitHigh)
        return 0;
    if (low - limitLow <= tolerance && limitHigh - high <= tolerance)
        return 0;   // too large to fit
    return low < limitLow ? limitLow + kMargin - low : limitHigh - kMargin - high;
}

// KeepObjectsInsidePasteboard's rule for one page object.
Delta KeepMoveOf(const ShortRect& b, const DocumentState& g)
{
    const ShortRect limit = g.settings.pasteboardLimit;
    Delta d;
    // A publication whose setup left its limit empty (files of earlier builds) has no limit to
    // keep objects in: pulling them inside nothing would move every object of the page.
    if (limit.right <= limit.left || limit.bottom <= limit.top)
        return d;
    d.h = KeepInside(b.left, b.right, limit.left, limit.right, g.pasteboardToleranceH);
    d.v = KeepInside(b.top, b.bottom, limit.top, limit.bottom, g.pasteboardToleranceV);
    return d;
}

// Moves the object `key` of ctx's page list (which is `list`) by `delta`, with what it owns.
lc::ErrCode MoveObjectByKey(PUBCONTEXT* ctx, HSTORELIST list, std::int32_t key, ShortPoint delta)
{
    const std::int32_t at = FSIndexOfId(list, key);
    SEGMENT* seg = at >= 0 ? reinterpret_cast<SEGMENT*>(FSLockElement(list, at, 0)) : nullptr;
    if (!seg)
        return lc::Fail(kErrStoreNoId);
    if (lc::ErrCode err = MoveFrameWithContent(&seg, delta, ctx, false); err != lc::kNoErr) {
        lc::IgnoreCode(FSReleaseElement(list), "failing already");
        return err;
    }
    // Located again: the frame code may have locked other records through this list.
    const std::int32_t again = FSIndexOfId(list, key);
    if (again < 0 || !FSLockElement(list, again, 0))
        return lc::Fail(kErrStoreNoId);
    const lc::ErrCode err = MarkListDirty(list);
    lc::IgnoreCode(FSReleaseElement(list), "marked just above");
    return err;
}

// Moves the objects of `list` (ctx's page list) by what `rule` says of their bounds. A group
// header decides for its run (the records after it that carry its key, up to its end record);
// counterparts follow their contents, deleted records and group records outside a run stay.
lc::ErrCode MoveObjectsByRule(PUBCONTEXT* ctx, HSTORELIST list,
                              Delta (*rule)(const ShortRect&, const DocumentState&))
{
    std::vector<SEGMENT> records;
    if (lc::ErrCode err = ReadAll(list, &records); err != lc::kNoErr)
        return err;
    const DocumentState& g = CurrentPub();
    const std::size_t count = records.size();
    for (std::size_t i = 0; i < count; ++i) {
        const SEGMENT& seg = records[i];
        if (IsDeleted(seg) || IsCounterpart(seg))
            continue;
        std::size_t runEnd = i + 1;   // one past the last record that moves with seg
        if (IsGroupHeader(seg)) {
            const std::int32_t group = seg.key;
            while (runEnd < count && records[runEnd].groupKey == group) {
                const bool end = IsGroupEnd(records[runEnd]);
                ++runEnd;
                if (end)
                    break;
            }
        } else if (IsGroupRecord(seg)) {
            continue;   // an end record, or one of no known role, travels only with a header
        }
        const ShortRect b = seg.bounds;
        Delta d = rule(b, g);
        d.h = FitMove(d.h, b.left, b.right);
        d.v = FitMove(d.v, b.top, b.bottom);
        if (d.h != 0 || d.v != 0) {
            const ShortPoint delta(static_cast<std::int16_t>(d.h), static_cast<std::int16_t>(d.v));
            for (std::size_t j = i; j < runEnd; ++j) {
                const SEGMENT& r = records[j];
                if (j != i && (IsDeleted(r) || IsCounterpart(r)))
                    continue;
                if (lc::ErrCode err = MoveObjectByKey(ctx, list, r.key, delta); err != lc::kNoErr)
                    return err;
            }
        }
        i = runEnd - 1;
    }
    return lc::kNoErr;
}

// A list handle opened for the operation and closed with it; id -1 names no list.
lc::ErrCode OpenPasteboard(std::int16_t id, HSTORELIST* list)
{
    *list = 0;
    return FSOpenList(CurrentPub().store, id, 1, list);
}

// Filters the records ExpIsSegNullDeleted accepts out of `list`, or out of the list `id` of
// `store` when no handle is open.
lc::ErrCode RemoveNullDeleted(HSTORE store, HSTORELIST list, std::int16_t id)
{
    if (list)
        return FSFilterList(list, nullptr, &AsStorePredicate<ExpIsSegNullDeleted>, nullptr);
    HSTORELIST own = 0;
    if (lc::ErrCode err = FSOpenList(store, id, 1, &own); err != lc::kNoErr)
        return err;
    ListCloser closer(own);
    return FSFilterList(own, nullptr, &AsStorePredicate<ExpIsSegNullDeleted>, nullptr);
}

}  // namespace

lc::ErrCode MovePasteboardObjects(std::int16_t pasteboardListId, HSTORELIST objects,
                                  StorePredicate predicate)
{
    if (!predicate)
        return lc::Fail(lc::kErrRefused);
    if (!FSGetListFields(objects))
        return lc::Fail(lc::kErrBadHandle);
    if (pasteboardListId == -1 || CountOf(objects) == 0)
        return lc::kNoErr;
    const HSTORE store = CurrentPub().store;
    const bool pendingBefore = FSHasChanges(store) != 0 || FSIsReadOnly(store) != 0;
    HSTORELIST pasteboard = 0;
    if (lc::ErrCode err = OpenPasteboard(pasteboardListId, &pasteboard); err != lc::kNoErr)
        return err;
    ListCloser closer(pasteboard);
    if (lc::ErrCode err = FSMoveByPredicate(objects, predicate, pasteboard, -2, nullptr);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = LinkCounterpartsTo(pasteboard, pasteboardListId); err != lc::kNoErr)
        return err;
    if (!pendingBefore && FSHasChanges(store) != 0)
        return FSCommit(store);
    return lc::kNoErr;
}

lc::ErrCode TakePasteboardObjects(std::int16_t pasteboardListId, HSTORELIST pageObjects)
{
    if (!FSGetListFields(pageObjects))
        return lc::Fail(lc::kErrBadHandle);
    if (pasteboardListId == -1)
        return lc::kNoErr;
    HSTORELIST pasteboard = 0;
    if (lc::ErrCode err = OpenPasteboard(pasteboardListId, &pasteboard); err != lc::kNoErr)
        return err;
    ListCloser closer(pasteboard);
    while (CountOf(pasteboard) > 0) {
        const auto* first = reinterpret_cast<const SEGMENT*>(FSLockElement(pasteboard, 0, 0));
        if (!first)
            return FSIterStatus(pasteboard);
        const std::int32_t layer = first->layerKey;
        lc::IgnoreCode(FSReleaseElement(pasteboard), "read into a copy");
        std::int32_t at = LayerInsertIndex(pageObjects, layer);
        if (at == -1)
            at = -2;   // a layer the layer list does not know: at the end
        const std::int32_t before = CountOf(pasteboard);
        lc::ErrCode err = SetSegLayer(pasteboard, layer, kMovingLayerKey, 0, 0, 0);
        if (err == lc::kNoErr)
            err = FSMoveByPredicate(pasteboard, &MoveSegmentPredicate, pageObjects, at, nullptr);
        if (err != lc::kNoErr) {
            lc::IgnoreCode(SetSegLayer(pasteboard, kMovingLayerKey, layer, 0, 0, 0),
                           "failing already; puts back what the marking changed");
            return err;
        }
        if (lc::ErrCode back = SetSegLayer(pageObjects, kMovingLayerKey, layer, 0, 0, 0);
            back != lc::kNoErr)
            return back;
        // The first object was marked, so each round moves at least it.
        if (CountOf(pasteboard) >= before)
            return lc::Fail(kErrStoreFailed);
    }
    return LinkCounterpartsTo(pageObjects, FSGetListId(pageObjects));
}

lc::ErrCode FitPasteboardObjects(std::int16_t pasteboardListId)
{
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    if (pasteboardListId != -1) {
        HSTORELIST pasteboard = 0;
        if (lc::ErrCode err = OpenPasteboard(pasteboardListId, &pasteboard); err != lc::kNoErr)
            return err;
        ListCloser closer(pasteboard);
        // The frame code works on a context's page list: here the pasteboard's.
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        ctx.pageObjects = pasteboard;
        ctx.pageListId = pasteboardListId;
        if (lc::ErrCode err = MoveObjectsByRule(&ctx, pasteboard, &FitMoveOf); err != lc::kNoErr)
            return err;
    }
    return KeepObjectsInsidePasteboard();
}

lc::ErrCode KeepObjectsInsidePasteboard()
{
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    const HSTORELIST page = CurrentPub().pageObjects;
    if (!page)
        return lc::kNoErr;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    return MoveObjectsByRule(&ctx, page, &KeepMoveOf);
}

lc::ErrCode RepairPageFrames()
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (lc::ErrCode err = PurgeDeletedProxies(&ctx); err != lc::kNoErr)
        return err;
    return RepairFrameContents(&ctx);
}

lc::ErrCode RepairFrameContents(PUBCONTEXT* ctx)
{
    const StoryServices* stories = nullptr;
    if (lc::ErrCode err = GetServices(&stories); err != lc::kNoErr)
        return err;
    const HyperlinkServices* hyperlinks = nullptr;
    if (lc::ErrCode err = GetServices(&hyperlinks); err != lc::kNoErr)
        return err;
    PUBCONTEXT local{};
    if (!ctx) {
        GetPubContext(&local);
        ctx = &local;
    }
    bool contentsTurned = false;
    bool linksDeleted = false;
    {
        SEGITER it;
        SegWalkEnder ender(&it);
        for (SEGMENT* seg = FirstSegment(&it, ctx, kWalkObjects | kWalkFrameContent, 0, 1); seg;
             seg = NextSegment(&it, 1)) {
            const std::uint8_t kind = GetSegKind(*seg);
            // A text block whose story is gone, or whose entry left its story's block list.
            const bool broken =
                kind == kSegKindNone ||
                (kind == kSegKindText && !stories->hasBlockEntry(ctx->store, seg->text.storyId,
                                                                 seg->text.blockEntryId));
            if (!broken)
                continue;
            if (hyperlinks->hasHyperlink(seg)) {
                hyperlinks->deleteObjectHyperlink(seg);
                linksDeleted = true;
            }
            SetSegKind(seg, kSegKindNone);
            seg->flags = static_cast<std::uint16_t>(seg->flags | kSegDeleted);
            DirtyCurSegment(&it);
            if ((it.state & kIterContent) == 0)
                continue;
            // A frame's content: the frame (the walk's current object, after its content)
            // is left empty rather than naming a record that goes.
            contentsTurned = true;
            const HSTORELIST page = it.firstList;
            if (SEGMENT* frame = LockContentFrame(seg, page)) {
                if (frame->contentKey == seg->key) {
                    frame->contentKey = -1;
                    if (lc::ErrCode err = MarkListDirty(page); err != lc::kNoErr)
                        return err;
                }
            }
        }
        if (it.error != lc::kNoErr)
            return it.error;
    }
    if (lc::ErrCode err = RemoveNullDeleted(ctx->store, ctx->pageObjects, ctx->pageListId);
        err != lc::kNoErr)
        return err;
    if (contentsTurned)
        if (lc::ErrCode err = RemoveNullDeleted(ctx->store, ctx->frameContents, ctx->contentListId);
            err != lc::kNoErr)
            return err;
    if (linksDeleted)
        hyperlinks->resetHyperlinkPending();
    return lc::kNoErr;
}

std::int16_t ToggleMasterItemsDisplay()
{
    const DocumentState& g = CurrentPub();
    if ((g.settings.options916 & kDefaultsOnMasterPage) != 0)
        return 1;
    const ToolsServices* tools = nullptr;
    const HyperlinkServices* hyperlinks = nullptr;
    if (GetServices(&tools) != lc::kNoErr || GetServices(&hyperlinks) != lc::kNoErr)
        return 1;   // recorded by GetServices; nothing changed
    std::vector<SEGMENT> masterObjects;
    if (g.masterObjects != 0 && g.masterObjects != g.pageObjects)
        if (ReadAll(g.masterObjects, &masterObjects) != lc::kNoErr)
            masterObjects.clear();   // recorded; the wrap is recomputed from the page alone

    CurrentPubChange()->page.flags ^= kPageMasterItemsShown;
    tools->invalPubView();
    const std::int16_t tool = tools->toolState();
    if (std::find(std::begin(kHandToolStates), std::end(kHandToolStates), tool) !=
        std::end(kHandToolStates))
        lc::IgnoreCode(hyperlinks->refreshHyperlinkState(),
                       "the hand tool reads the state again at its next move");
    for (const SEGMENT& seg : masterObjects)
        if (GetSegKind(seg) != kSegKindText)
            tools->markWrapAffectedBlocks(&seg);
    tools->recomputePageTextWrap();
    return 1;
}

lc::ErrCode CopyMasterGuidesCommand()
{
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    tools->setGuidesUndo(kCopyMasterGuidesUndoString);
    {
        CurrentPubChange change;
        const PageRecord master = change->master.page;
        PageRecord page = change->page;
        CopyMasterGuidesBySide(change->settings.currentPage, &page, master);
        for (int side = 0; side < 2; ++side) {
            lc::IgnoreCode(CopyPageInfoEntry(&page, side, master, side), "sides 0 and 1");
            SetPageOwnLayout(&page, side, 0);
        }
        page.flags = static_cast<std::uint16_t>(page.flags & ~kPageOwnGuides);
        change->page = page;
    }
    tools->invalPubView();
    return lc::kNoErr;
}
