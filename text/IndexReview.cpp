// The index review: its command, the operations of dialog 37's buttons on the work list, and
// the writing of the work list's changes into the publications.
//
// The work list is the one record of what the user did: each item carries its change in its
// flags until the changes are applied, and applying clears them. Applying over a book walks
// the book's publications in the order their items first appear, each made current once.
#include "text/IndexReview.h"

#include "text/BookList.h"
#include "text/IndexEntry.h"
#include "text/IndexInternal.h"
#include "text/IndexTopics.h"
#include "text/OpenStoryList.h"
#include "text/Story.h"

#include "foundation/DoubleByte.h"
#include "foundation/PageNumbers.h"
#include "foundation/ResourceStrings.h"
#include "platform/plugmgr/EventDispatch.h"
#include "store/PageRecords.h"
#include "store/Progress.h"
#include "store/PubContext.h"
#include "store/PushPop.h"
#include "store/StoreLists.h"
#include "store/services/ComposeServices.h"
#include "store/services/ShellServices.h"
#include "store/services/ToolsServices.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Headers, directory lines and items whose removal has been applied carry neither bit, so testing
// against this mask tells real index entries from the rest.
constexpr std::uint16_t kItemKinds = kItemPageRef | kItemXref;
constexpr std::uint16_t kItemStyleBits = kItemBold | kItemItalic | kItemUnderline;
// The three marks that make an item worth applying. kItemCapitalised is left out because a
// capitalisation is written into the topic list at once and leaves nothing to write into markers
// or cross-references.
constexpr std::uint16_t kItemReviewChanges = kItemAdded | kItemRemoved | kItemChanged;
// An item's last page when the end of its range is not known.
constexpr std::uint16_t kOpenRangeEnd = 0x7FFF;
// Cross-reference words of these kinds stand after the target (not in the Chinese scripts).
constexpr std::int16_t kXrefWordAfterFirst = 13;
constexpr std::int16_t kXrefWordAfterLast = 15;

lc::ErrCode ReadItem(HSTORELIST work, std::int32_t index, INDEXITEM* item)
{
    return FSReadBytes(work, index, 1, item);
}

// Writes the whole record back over the element, so the caller must have read the item first and
// altered that copy; any flag left out of the copy is lost.
lc::ErrCode WriteItem(HSTORELIST work, std::int32_t index, const INDEXITEM& item)
{
    return RewriteElementBytes(work, index, 0, &item, sizeof item);
}

// True for items marked as removed as well, which is what lets a restore find them again. Once a
// removal has been applied, ApplyItemChange strips the kind bits and the item fails this test from
// then on.
bool IsEntryItem(const INDEXITEM& item)
{
    return (item.flags & kItemKinds) != 0 &&
           (item.flags & (kItemDirectory | kItemSectionHeader)) == 0;
}

// What the user sees in the list: an entry not marked as removed. Removal during the review is
// just a flag, so the element stays in place and the indices of its neighbours hold.
bool IsLive(const INDEXITEM& item)
{
    return IsEntryItem(item) && (item.flags & kItemRemoved) == 0;
}

// Without the page reference bit the item is read as a cross-reference, so callers check first
// that it is an entry. The number answered is the publication's position in the collected
// publication list.
std::int16_t PubOfItem(const INDEXITEM& item)
{
    return (item.flags & kItemPageRef) != 0 ? static_cast<std::int16_t>(item.page.pubNumber)
                                            : item.xref.pubNumber;
}

std::int32_t TopicOfItem(const INDEXITEM& item)
{
    return (item.flags & kItemPageRef) != 0 ? item.page.topicId : item.xref.topicId;
}

// Has to choose the same half of the item as TopicOfItem does, since callers read the topic with
// one and write it back with the other.
void SetTopicOfItem(INDEXITEM* item, std::int32_t topic)
{
    if ((item->flags & kItemPageRef) != 0)
        item->page.topicId = topic;
    else
        item->xref.topicId = topic;
}

std::uint16_t StyleBitsOf(std::int16_t bold, std::int16_t italic, std::int16_t underline)
{
    return static_cast<std::uint16_t>((bold ? kItemBold : 0) | (italic ? kItemItalic : 0) |
                                      (underline ? kItemUnderline : 0));
}

// The kinds whose end depends on the text that follows, so their last page cannot be worked out
// from the marker alone. FormatReviewLine and FinishReviewEdit both rely on this test to decide
// when an end page is meaningful.
bool IsRangeKind(std::int16_t kind)
{
    return kind == kRefNextParas || kind == kRefNextStyleUse || kind == kRefNextStyleChange;
}

// The result is dropped on purpose: by the time this is sent the changes have been written, and a
// listener's failure does not undo them.
void SendIndexChanged()
{
    static_cast<void>(LCSetupAndDispatchEvent(kEventIndexChanged, nullptr));
}

// The section the work list keeps item `index` in (its header before it).
lc::ErrCode SectionOfIndex(HSTORELIST work, std::int32_t index, std::int16_t* section)
{
    std::int16_t sections = 0;
    if (lc::ErrCode err = CountItemSections(&sections); err != lc::kNoErr)
        return err;
    // Section numbers start at 1. The ranges are asked for afresh on each call, because adding or
    // re-sorting items shifts where the sections begin.
    for (std::int16_t s = 1; s <= sections; ++s) {
        std::int32_t first = 0, end = 0;
        if (lc::ErrCode err = ItemSectionRange(work, s, &first, &end); err != lc::kNoErr)
            return err;
        // The range is half open: with first 10 and end 14, items 10 to 13 belong to the section
        // and 14 is looked for in the next one.
        if (index >= first && index < end) {
            *section = s;
            return lc::kNoErr;
        }
    }
    // Every item has to lie in some section, so falling through means the list itself is
    // inconsistent, not that the item was merely not found.
    return lc::Fail(kErrIndexListMalformed);
}

// The entry record's topic texts from topic `id` of the list (empty texts when it is gone).
void ReadEntryTopic(HSTORELIST topics, std::int32_t id, INDEXENTRYREC* entry)
{
    entry->topicId = id;
    entry->textsChanged = 0;
    if (ReadTopic(topics, id, entry->texts[0], entry->texts[1], entry->texts[2], entry->texts[3],
                  entry->texts[4], entry->texts[5]) != lc::kNoErr) {
        // The texts may have been partly filled before the read failed, so they are wiped. With
        // topicId at -1, FinishReviewXref and FinishReviewEdit refuse the entry until a topic has
        // been made for it.
        std::memset(entry->texts, 0, sizeof entry->texts);
        entry->topicId = -1;
        entry->textsChanged = 1;
    }
}

// ---- Applying --------------------------------------------------------------------------------

// The cross-reference list of the current publication opened into collect (made when it has
// none); CloseApplyLists deletes it again when it holds no record.
lc::ErrCode OpenApplyLists(INDEXCOLLECT* collect, bool book)
{
    // The collection is pointed at whichever publication is current now; over a book this happens
    // once for each publication, and ApplyBookItems points it back at the end.
    collect->store = CurrentPub().store;
    GetPubContext(&collect->pubContext);
    std::int16_t xrefId = CurrentPub().settings.indexXrefListId;
    // The id goes in by address because opening may create the list and answer a new id, which
    // then has to be stored in the settings or the new list could not be found again.
    if (lc::ErrCode err = OpenXrefList(collect->store, &xrefId, &collect->xrefList);
        err != lc::kNoErr)
        return err;
    if (xrefId != CurrentPub().settings.indexXrefListId)
        CurrentPubChange()->settings.indexXrefListId = xrefId;
    // In a single publication the items already name topics of its own list, so no topic has to be
    // copied and the list is not opened here.
    if (!book)
        return lc::kNoErr;
    std::int16_t topicId = CurrentPub().settings.indexTopicListId;
    if (lc::ErrCode err = OpenTopicList(collect->store, &topicId, &collect->topicList);
        err != lc::kNoErr)
        return err;
    if (topicId != CurrentPub().settings.indexTopicListId)
        CurrentPubChange()->settings.indexTopicListId = topicId;
    return lc::kNoErr;
}

// Also called after OpenApplyLists has failed part way. An xrefList that was never opened is null,
// which makes `empty` false, so nothing is deleted in that case.
lc::ErrCode CloseApplyLists(INDEXCOLLECT* collect)
{
    lc::IgnoreCode(CloseStoreList(&collect->topicList), "its changes were marked");
    // The count has to be taken before the list is closed, and the list has to be closed before it
    // can be deleted; hence the flag that carries the answer across.
    const bool empty = collect->xrefList && FSGetListElementCount(collect->xrefList) == 0;
    lc::ErrCode err = CloseStoreList(&collect->xrefList);
    if (err == lc::kNoErr && empty) {
        std::int16_t id = CurrentPub().settings.indexXrefListId;
        err = DeleteStoreList(collect->store, &id);
        // The settings give up the id only after the deletion has succeeded, so they do not lose
        // track of a list that still exists.
        if (err == lc::kNoErr)
            CurrentPubChange()->settings.indexXrefListId = -1;
    }
    return err;
}

// Keeps finished work from being done twice. A removed item that was applied still has
// kItemRemoved but has lost its kind and capitalised bits, so the second condition rejects it on
// the next apply.
bool NeedsApplying(const INDEXITEM& item)
{
    return (item.flags & kItemReviewChanges) != 0 &&
           (item.flags & (kItemKinds | kItemCapitalised)) != 0 &&
           (item.flags & (kItemDirectory | kItemSectionHeader)) == 0;
}

// Applies items `indices` to the current publication; in a book their merged topics are
// copied into its own topic list first, and the items keep the merged ids.
lc::ErrCode ApplyPubItems(INDEXCOLLECT* collect, const std::vector<std::int32_t>& indices,
                          bool book, PROGRESSREC* progress)
{
    // Even a failed open may have opened the first of the two lists, so the lists are closed
    // before the error is answered.
    if (lc::ErrCode err = OpenApplyLists(collect, book); err != lc::kNoErr) {
        lc::IgnoreCode(CloseApplyLists(collect), "the first failure is answered");
        return err;
    }
    lc::ErrCode err = lc::kNoErr;
    for (const std::int32_t index : indices) {
        INDEXITEM item;
        if ((err = ReadItem(collect->workList, index, &item)) != lc::kNoErr)
            break;
        // `item` keeps the ids of the merged list while `local` takes those of the publication.
        // Both are needed until the item is written back.
        INDEXITEM local = item;
        // Removing needs just the marker key or the cross-reference's id, so a removed item's
        // topics are not copied; copying them would add topics to the publication that nothing
        // there uses.
        const bool translate = book && (item.flags & kItemRemoved) == 0;
        if (translate) {
            std::int32_t topic = -1;
            if ((err = CopyTopic(collect->mergedTopics, TopicOfItem(item), collect->topicList,
                                 &topic)) != lc::kNoErr)
                break;
            SetTopicOfItem(&local, topic);
            // A cross-reference names two topics, its own and its target, and both must exist in
            // the publication's list before the record is written.
            if ((item.flags & kItemXref) != 0) {
                std::int32_t target = -1;
                if ((err = CopyTopic(collect->mergedTopics, item.xref.targetId, collect->topicList,
                                     &target)) != lc::kNoErr)
                    break;
                local.xref.targetId = target;
            }
        }
        if ((err = ApplyItemChange(collect, 1, &local)) != lc::kNoErr)
            break;
        // The merged ids are put back before the item is stored, since the review reads topics
        // from the merged list. If merged topic 40 became topic 7 in the publication, the marker
        // gets 7 and the work list keeps 40. The cleared flags and a new xrefId stay in `local`
        // and are stored with it.
        if (translate) {
            SetTopicOfItem(&local, TopicOfItem(item));
            if ((item.flags & kItemXref) != 0)
                local.xref.targetId = item.xref.targetId;
        }
        // Each item is stored right after its own change, so if a later one fails, those already
        // written no longer ask to be applied.
        if ((err = WriteItem(collect->workList, index, local)) != lc::kNoErr)
            break;
        if ((err = StepProgressRec(progress, 0, 1, 0)) != lc::kNoErr)
            break;
    }
    // The lists are closed whether or not the loop succeeded, and the loop's error takes
    // precedence over one from closing.
    const lc::ErrCode closed = CloseApplyLists(collect);
    if (err == lc::kNoErr)
        err = closed;
    if (err != lc::kNoErr)
        return err;
    // The story windows show the markers as they now are; the stories marked for it compose.
    if ((err = RefreshOpenStories(collect->store, -1)) != lc::kNoErr)
        return err;
    const ComposeServices* compose = nullptr;
    if ((err = GetServices(&compose)) != lc::kNoErr)
        return err;
    if ((err = SetProgressRatio(320, 100)) != lc::kNoErr)
        return err;
    return compose->recomposeStories(0);
}

// Expects the start publication to be current. From the pop below onwards each publication is
// pushed, written and popped in turn, and at the end the start publication is pushed again, after
// a failure too.
lc::ErrCode ApplyBookItems(INDEXCOLLECT* collect, HSTORE start,
                           const std::vector<std::int32_t>& indices, PROGRESSREC* progress)
{
    // The publications in the order their items first appear.
    std::vector<std::int16_t> order;
    // Grouping means a publication is opened once however its items are scattered. Items from
    // publications 2, 0, 2 give the order 2, 0, and the first and third items are applied
    // together.
    std::map<std::int16_t, std::vector<std::int32_t>> byPub;
    for (const std::int32_t index : indices) {
        INDEXITEM item;
        if (lc::ErrCode err = ReadItem(collect->workList, index, &item); err != lc::kNoErr)
            return err;
        const std::int16_t pub = PubOfItem(item);
        if (byPub.find(pub) == byPub.end())
            order.push_back(pub);
        byPub[pub].push_back(index);
    }
    // Leaving here, before the pop, keeps the start publication current without any switching when
    // there is nothing to apply.
    if (order.empty())
        return lc::kNoErr;
    if (lc::ErrCode err = PopCurrentPub(1, 0, 0, 0, nullptr, 0); err != lc::kNoErr)
        return err;
    lc::ErrCode err = lc::kNoErr;
    for (const std::int16_t pub : order) {
        INDEXPUB record{};
        // The number comes from the item and is used as an index into the publication list, so it
        // is checked at both ends first; the unsigned comparison is reached only for numbers of
        // zero or more.
        if (pub < 0 || static_cast<std::uint32_t>(pub) >= FSGetListElementCount(collect->pubList)) {
            err = lc::Fail(kErrIndexListMalformed);
            break;
        }
        if ((err = FSReadBytes(collect->pubList, pub, 1, &record)) != lc::kNoErr)
            break;
        // The start publication is already open and is pushed by its store handle. The others are
        // opened from their file specification, and `saved` carries what the matching pop needs.
        const bool isStart = pub == collect->currentPubIndex;
        HGLOBAL saved = 0;
        _FILESPEC spec = record.spec;
        spec.mark = kFileSpecMark;
        err = isStart ? PushCurrentPub(1, 0, start, nullptr, 0, 0, nullptr, 0)
                      : PushCurrentPub(0, 0, 0, &spec, 0, 1, &saved, 0);
        if (err != lc::kNoErr)
            break;
        // Taken while the publication is current, because the pop below has to name the store to
        // be closed and by then an error may already be pending.
        const HSTORE pubStore = CurrentPub().store;
        // The progress text shows just the file name: a path ending in /book/ch2 gives "ch2", and
        // a path without a slash is shown whole.
        const char* slash = std::strrchr(spec.path, '/');
        err = SetProgressRecText(progress, 0, nullptr, kCollectProgressPub,
                                 slash ? slash + 1 : spec.path);
        if (err == lc::kNoErr)
            err = ApplyPubItems(collect, byPub[pub], true, progress);
        if (err == lc::kNoErr)
            err = StepProgressRec(progress, 1, 0, 0);
        // A publication opened for this is saved only when all of it was written.
        const lc::ErrCode popped = isStart
                                       ? PopCurrentPub(1, 0, 0, 0, nullptr, 0)
                                       : PopCurrentPub(0, pubStore, err == lc::kNoErr ? 1 : 0, 0,
                                                       &saved, 0);
        // The pop runs in any case to keep pushes and pops paired; its own error counts only when
        // the work before it succeeded.
        if (err == lc::kNoErr)
            err = popped;
        if (err != lc::kNoErr)
            break;
    }
    const lc::ErrCode back = PushCurrentPub(1, 1, start, nullptr, 0, 0, nullptr, 0);
    // ApplyPubItems left the store and context describing the last publication visited. Without
    // this reset, later use of the collection would address a publication that may have been
    // closed.
    collect->store = start;
    GetPubContext(&collect->pubContext);
    return err != lc::kNoErr ? err : back;
}

// The topic a merged-away topic's references go to (following merges of merges).
std::int32_t MergedInto(const std::vector<TopicMerge>& merges, std::int32_t id)
{
    // With merges 5 to 3 and 3 to 2, topic 5 goes to 3, then to 2, and the third pass finds
    // nothing more and answers 2. Chains arise because a topic kept by one merge can be merged
    // away by a later one. The step limit ends the walk even if the merges formed a circle.
    for (std::size_t step = 0; step <= merges.size(); ++step) {
        const auto found = std::find_if(merges.begin(), merges.end(),
                                        [&](const TopicMerge& m) { return m.from == id; });
        if (found == merges.end())
            return id;
        id = found->into;
    }
    return id;
}

// The merges written into the current publication: its cross-references and index markers name
// the topics kept, and the topics merged away leave the topic list.
lc::ErrCode ApplyTopicMerges(SHOWINDEXREC* rec)
{
    // Clearing the merges is the last step, so a failure on the way leaves them for another
    // attempt. References already rewritten map to themselves then and are passed over.
    if (rec->merges.empty())
        return lc::kNoErr;
    const DEFAULTSREC& settings = CurrentPub().settings;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    const auto mapped = [&](std::int32_t id) { return MergedInto(rec->merges, id); };
    if (settings.indexXrefListId > 0) {
        HSTORELIST xrefs = 0;
        if (lc::ErrCode err = OpenStoreList(rec->store, settings.indexXrefListId, 1, &xrefs);
            err != lc::kNoErr)
            return err;
        lc::ErrCode err = lc::kNoErr;
        for (std::uint32_t i = 0; i < FSGetListElementCount(xrefs) && err == lc::kNoErr; ++i) {
            INDEXXREF x;
            if ((err = FSReadBytes(xrefs, static_cast<std::int32_t>(i), 1, &x)) != lc::kNoErr)
                break;
            // Both ends are mapped, since a merged topic may be the source of one cross-reference
            // and the target of another.
            const std::int32_t from = mapped(x.fromId), to = mapped(x.toId);
            if (from == x.fromId && to == x.toId)
                continue;
            const std::uint16_t flags = x.flags;
            // ChangeXref takes the full set of attributes, so style and kind are read from the old
            // record and handed back unchanged; only the topics differ.
            err = ChangeXref(xrefs, x.id, from, to, (flags & kXrefBold) != 0,
                             (flags & kXrefItalic) != 0, (flags & kXrefUnderline) != 0,
                             XrefKindOfFlags(x));
        }
        const lc::ErrCode closed = CloseStoreList(&xrefs);
        if (err != lc::kNoErr || closed != lc::kNoErr)
            return err != lc::kNoErr ? err : closed;
    }
    if (settings.storyListId > 0) {
        HSTORELIST stories = 0;
        if (lc::ErrCode err = OpenStoreList(rec->store, settings.storyListId, 0, &stories);
            err != lc::kNoErr)
            return err;
        // The ids are gathered first and the story list closed before any story's storage is
        // opened for writing, so the two are not open together.
        std::vector<std::int32_t> ids;
        for (std::uint32_t i = 0; i < FSGetListElementCount(stories); ++i) {
            StoryRecord story;
            if (lc::ErrCode err = FSReadBytes(stories, static_cast<std::int32_t>(i), 1, &story);
                err != lc::kNoErr) {
                lc::IgnoreCode(CloseStoreList(&stories), "read only");
                return err;
            }
            // A story without a link marker list cannot hold an index marker, so its storage is
            // not opened at all.
            if (story.listIds[kSlotLinkMarkers] != -1)
                ids.push_back(story.id);
        }
        lc::IgnoreCode(CloseStoreList(&stories), "read only");
        for (const std::int32_t id : ids) {
            ReleaseStoryStorage(ctx.store, id);
            StoryStorage* storage = nullptr;
            if (lc::ErrCode err = OpenStoryStorage(&ctx, id, 1, &storage); err != lc::kNoErr)
                return err;
            const HSTORELIST markers = storage->lists[kSlotLinkMarkers];
            lc::ErrCode err = lc::kNoErr;
            for (std::uint32_t i = 0; markers && i < FSGetListElementCount(markers); ++i) {
                INDEXMARKER run;
                if ((err = FSReadBytes(markers, static_cast<std::int32_t>(i), 1, &run)) !=
                    lc::kNoErr)
                    break;
                // The same list holds other kinds of marker, whose bytes must not be read as topic
                // ids; only index references that are present are considered.
                if (run.kind != kMarkerKindPresent || run.subtype != kMarkerIndexRef)
                    continue;
                const std::int32_t topic = mapped(run.topicId);
                if (topic == run.topicId)
                    continue;
                // Just the topic id is overwritten, in place. The marker keeps its position and
                // its other fields, so the loop index stays valid.
                if ((err = RewriteElementBytes(markers, static_cast<std::int32_t>(i),
                                               offsetof(INDEXMARKER, topicId), &topic,
                                               sizeof topic)) != lc::kNoErr)
                    break;
            }
            // The storage is closed after an error too, and the first error is the one answered.
            const lc::ErrCode closed = CloseStoryStorage(storage);
            if (err != lc::kNoErr || closed != lc::kNoErr)
                return err != lc::kNoErr ? err : closed;
        }
    }
    // Every topic but the ones merged away is marked, and the unmarked ones are swept.
    HSTORELIST topics = rec->topicList;
    if (lc::ErrCode err = ClearTopicMarks(topics, 0, 1); err != lc::kNoErr)
        return err;
    // Section 1 supplies the starting position only. The walk then runs through all later sections
    // to the end of the list, which is why firstEnd is not used.
    std::int32_t index = 0, firstEnd = 0;
    if (lc::ErrCode err = SectionRange(topics, 1, &index, &firstEnd); err != lc::kNoErr)
        return err;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(topics));
    while (index < count) {
        std::int32_t id = -1;
        std::int16_t elements = 0;
        if (lc::ErrCode err = ReadTopicAt(topics, 0, &index, &id, &elements, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
            err != lc::kNoErr)
            return err;
        // A topic that maps to itself was not merged away and gets the mark that spares it.
        // Cross-references and markers were redirected above, so that the topics about to go are
        // no longer named by them.
        if (mapped(id) == id)
            if (lc::ErrCode err = MarkTopicReferenced(topics, index); err != lc::kNoErr)
                return err;
        // A topic may take several list elements, so the walk steps by the number just read;
        // adding 1 could land inside a topic.
        index += elements;
    }
    if (lc::ErrCode err = RemoveMarkedTopics(topics, 0, 1); err != lc::kNoErr)
        return err;
    // The marks served this sweep alone and are taken off again, so that a later sweep starts from
    // a clean state.
    if (lc::ErrCode err = ClearTopicMarks(topics, 0, 1); err != lc::kNoErr)
        return err;
    rec->merges.clear();
    return lc::kNoErr;
}

}  // namespace

// Writes one item's change into the markers or cross-reference list that `collect` has open,
// removal being tested first. A page reference can be removed or changed here but not created.
// With `clear` set the item's flags are settled afterwards; the caller still has to store the
// item.
lc::ErrCode ApplyItemChange(INDEXCOLLECT* collect, std::int16_t clear, INDEXITEM* item)
{
    if (!collect || !item)
        return lc::Fail(lc::kErrRefused);
    const std::uint16_t flags = item->flags;
    // An item both added and removed during the review was never written to the publication, so
    // there is nothing to undo there. Its flags are left alone, and a restore would make it a
    // plain added item again.
    if ((flags & kItemAdded) != 0 && (flags & kItemRemoved) != 0)
        return lc::kNoErr;
    const bool bold = (flags & kItemBold) != 0;
    const bool italic = (flags & kItemItalic) != 0;
    const bool underline = (flags & kItemUnderline) != 0;
    lc::ErrCode err = lc::kNoErr;
    if ((flags & kItemPageRef) != 0) {
        if ((flags & kItemRemoved) != 0)
            err = DeleteIndexMarker(&collect->pubContext, item->page.storyId, item->page.markerKey);
        else if ((flags & kItemChanged) != 0)
            err = UpdateIndexMarker(&collect->pubContext, item);
    } else if ((flags & kItemXref) != 0) {
        const auto& x = item->xref;
        const auto kind = static_cast<std::int16_t>(x.kind);
        if ((flags & kItemRemoved) != 0) {
            // An id of -1 means no record exists yet for this cross-reference, so there is none to
            // delete.
            if (x.xrefId != -1)
                err = DeleteXref(collect->xrefList, x.xrefId);
        } else if ((flags & kItemAdded) != 0) {
            // Added is tested before changed: an item that was added and then edited has both
            // flags but still has no record, so it needs a new one holding its latest values.
            std::int32_t id = -1;
            err = AddXref(collect->xrefList, x.topicId, x.targetId, bold, italic, underline, kind,
                          &id);
            // The new record's id goes back into the item, so that a change or removal made after
            // an apply within the same review reaches this record.
            if (err == lc::kNoErr)
                item->xref.xrefId = id;
        } else if ((flags & kItemChanged) != 0) {
            err = ChangeXref(collect->xrefList, x.xrefId, x.topicId, x.targetId, bold, italic,
                             underline, kind);
        }
    }
    // After a failure the flags are kept, so the change remains pending and can be applied again.
    if (err != lc::kNoErr || !clear)
        return err;
    std::uint16_t cleared = item->flags;
    // Dropping the kind bits retires the item for good: it is no longer an entry, a live line or
    // something to restore, although its element stays in the list.
    if ((cleared & kItemRemoved) != 0)
        cleared = static_cast<std::uint16_t>(cleared & ~kItemKinds);
    item->flags = static_cast<std::uint16_t>(cleared & ~(kItemAdded | kItemChanged | kItemCapitalised));
    return lc::kNoErr;
}

lc::ErrCode ApplyShowIndexChanges(INDEXCOLLECT* collect, HSTORE store, std::int16_t book)
{
    if (!collect || !collect->workList)
        return lc::Fail(lc::kErrRefused);
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(collect->workList));
    std::vector<std::int32_t> indices;
    // The indices are collected before anything is written. Applying rewrites items in place
    // without moving them, so the positions gathered here hold throughout.
    for (std::int32_t i = 0; i < count; ++i) {
        INDEXITEM item;
        if (lc::ErrCode err = ReadItem(collect->workList, i, &item); err != lc::kNoErr)
            return err;
        if (NeedsApplying(item))
            indices.push_back(i);
    }
    PROGRESSREC progress;
    if (lc::ErrCode err = StartProgressRec(3, count, 0, 0, &progress); err != lc::kNoErr)
        return err;
    lc::ErrCode err = SetProgressRecText(&progress, kReviewApplyProgressString, nullptr, 0, nullptr);
    if (err == lc::kNoErr)
        err = book ? ApplyBookItems(collect, store, indices, &progress)
                   : ApplyPubItems(collect, indices, false, &progress);
    // The progress record is ended on failure as well, and its own error is answered only if the
    // work succeeded.
    const lc::ErrCode ended = EndProgressRec(&progress);
    return err != lc::kNoErr ? err : ended;
}

lc::ErrCode ApplyReviewChanges(SHOWINDEXREC* rec)
{
    if (!rec)
        return lc::Fail(lc::kErrRefused);
    // The items go first, so cross-references added in the review already exist when
    // ApplyTopicMerges looks for references to redirect. Over a book the merges are not written
    // separately: the items already name the topics kept, and those are the ones copied into each
    // publication.
    if (lc::ErrCode err = ApplyShowIndexChanges(&rec->collect, rec->store, rec->book);
        err != lc::kNoErr)
        return err;
    return rec->book ? lc::kNoErr : ApplyTopicMerges(rec);
}

// ---- The list --------------------------------------------------------------------------------

lc::ErrCode ReviewFirstSection(SHOWINDEXREC* rec)
{
    if (!rec)
        return lc::Fail(lc::kErrRefused);
    std::int16_t section = 1;
    std::int32_t header = -1;
    if (lc::ErrCode err = NextLiveSection(rec->workList, &section, &header); err != lc::kNoErr)
        return err;
    // A header of -1 means no section has a live item. Section 1 is then used, so that
    // rec->section is always a valid number for ItemSectionRange.
    rec->section = header == -1 ? 1 : section;
    return lc::kNoErr;
}

lc::ErrCode ReviewNextSection(SHOWINDEXREC* rec)
{
    if (!rec)
        return lc::Fail(lc::kErrRefused);
    std::int16_t sections = 0;
    if (lc::ErrCode err = CountItemSections(&sections); err != lc::kNoErr)
        return err;
    std::int16_t section = static_cast<std::int16_t>(rec->section + 1);
    std::int32_t header = -1;
    // From the last section there is nothing further to search, so header stays -1 and the search
    // starts again from section 1, making the step circular.
    if (section <= sections)
        if (lc::ErrCode err = NextLiveSection(rec->workList, &section, &header); err != lc::kNoErr)
            return err;
    if (header == -1) {
        section = 1;
        if (lc::ErrCode err = NextLiveSection(rec->workList, &section, &header); err != lc::kNoErr)
            return err;
    }
    // When the only live section is the present one the search comes back to it, and the selection
    // is kept. Otherwise the selection is dropped and GetReviewLines picks the first line of the
    // new section.
    if (header != -1 && section != rec->section) {
        rec->section = section;
        rec->selectedItem = -1;
        rec->selectedLine = -1;
    }
    return lc::kNoErr;
}

// Builds the text of one line: three topic levels, each closed by a \7, then either the pages or
// the cross-reference words with the target. A lost topic or publication record does not fail the
// line; replacement text or an empty prefix is used so the item can still be seen and removed.
lc::ErrCode FormatReviewLine(const SHOWINDEXREC& rec, const INDEXITEM& item, std::string* line)
{
    if (!line)
        return lc::Fail(lc::kErrRefused);
    line->clear();
    char l1[kTopicTextSize] = {}, l2[kTopicTextSize] = {}, l3[kTopicTextSize] = {};
    if (ReadTopic(rec.topicList, TopicOfItem(item), l1, l2, l3, nullptr, nullptr, nullptr) !=
        lc::kNoErr) {
        std::memset(l1, 0, sizeof l1);
        lc::GetResString(0, kReviewLostTopicString, l1, sizeof l1);
        l2[0] = l3[0] = '\0';
    }
    // All three separators are written even for empty levels, so what follows is always the fourth
    // field. Topic "Fruit" with "Apple" below it gives "Fruit\7Apple\7\7" and then the page.
    std::string out = std::string(l1) + '\7' + l2 + '\7' + l3 + '\7';
    if ((item.flags & kItemPageRef) != 0) {
        INDEXPUB pub{};
        if (FSReadBytes(rec.pubList, item.page.pubNumber, 1, &pub) != lc::kNoErr)
            pub = INDEXPUB{};
        // The prefix comes from a stored record and may fill its field completely, so its end is
        // forced before it is used as a string.
        pub.prefix[sizeof pub.prefix - 1] = '\0';
        // An item marked as having no page number is still shown with its page, but in brackets:
        // "(12)" instead of "12".
        const bool noPage = (item.flags & kItemNoPageNumber) != 0;
        char number[64] = {};
        if (noPage)
            out += '(';
        lc::FormatPageNumber(item.page.firstPage, lc::kPageStyleArabic, pub.prefix, number,
                         sizeof number, false);
        out += number;
        const bool changed = (item.flags & kItemChanged) != 0;
        const std::uint16_t last = item.page.lastPage;
        // An unchanged range from 4 to 7 shows as "4-7", and one that begins and ends on page 4 as
        // plain "4". A changed item always gets the dash and the open end text, because its stored
        // last page does not yet reflect the edit.
        if (IsRangeKind(ItemKind(item)) && (changed || last != item.page.firstPage)) {
            out += '-';
            if (changed || last == kOpenRangeEnd) {
                out += lc::ResText(kReviewOpenEndString);
            } else {
                lc::FormatPageNumber(last, lc::kPageStyleArabic, pub.prefix, number, sizeof number,
                                 false);
                out += number;
            }
        }
        if (noPage)
            out += ')';
    } else {
        const auto kind = static_cast<std::int16_t>(item.xref.kind);
        // Indexed by kind minus 8, as the cross-reference kinds start at 8: kind 8 takes 10598 and
        // kind 13 takes 10601. IsXrefKind guards the index, and other values fall back to the
        // first word. A new kind needs its word added at the matching place.
        static constexpr std::uint16_t kWords[kXrefKindCount] = {10598, 10571, 10572, 10573, 10574,
                                                                 10601, 10603, 10605, 10607, 10609};
        const std::string word = lc::ResText(IsXrefKind(kind) ? kWords[kind - 8] : 10598);
        char t1[kTopicTextSize] = {}, t2[kTopicTextSize] = {};
        if (ReadTopic(rec.topicList, item.xref.targetId, t1, t2, nullptr, nullptr, nullptr,
                      nullptr) != lc::kNoErr) {
            std::memset(t1, 0, sizeof t1);
            lc::GetResString(0, kReviewLostTopicString, t1, sizeof t1);
            t2[0] = '\0';
        }
        std::string target = t1;
        // The target's second level is added only when the first is under 26 bytes, which keeps
        // long targets short in the list; an empty second level adds no joining text.
        if (std::strlen(t1) < 26 && t2[0] != '\0')
            target += lc::ResText(kReviewTargetJoinString) + t2;
        const std::int16_t script = lc::GetCurCodePage();
        // Kinds 13 to 15 give "target word" and the others "word target". In code pages 2 and 25
        // the word always comes first.
        const bool after = kind >= kXrefWordAfterFirst && kind <= kXrefWordAfterLast &&
                           script != 2 && script != 25;
        out += after ? target + ' ' + word : word + ' ' + target;
    }
    // The result must leave room for a terminator, so at most kReviewLineSize - 1 bytes remain.
    // The cut is moved to the start of a character, because cutting at a fixed byte could split a
    // double-byte character in two.
    if (out.size() >= kReviewLineSize) {
        const auto cut = lc::CharStartAt(lc::GetCurCodePage(), out.data(),
                                         static_cast<std::int32_t>(out.size()),
                                         static_cast<std::int32_t>(kReviewLineSize - 1));
        out.resize(static_cast<std::size_t>(cut));
    }
    *line = std::move(out);
    return lc::kNoErr;
}

// Lists the live items of rec->section and brings selectedItem and selectedLine into agreement.
// The item is the lasting choice, an index into the work list; the line is worked out anew on
// every call, since removals and re-sorting change it.
lc::ErrCode GetReviewLines(SHOWINDEXREC* rec, std::vector<ReviewLine>* lines)
{
    if (!rec || !lines)
        return lc::Fail(lc::kErrRefused);
    lines->clear();
    std::int32_t first = 0, end = 0;
    if (lc::ErrCode err = ItemSectionRange(rec->workList, rec->section, &first, &end);
        err != lc::kNoErr)
        return err;
    rec->selectedLine = -1;
    for (std::int32_t i = first; i < end; ++i) {
        INDEXITEM item;
        if (lc::ErrCode err = ReadItem(rec->workList, i, &item); err != lc::kNoErr)
            return err;
        if (!IsLive(item))
            continue;
        // Each line keeps its item's index, because headers and removed items are skipped and a
        // line's number therefore says nothing about its place in the work list.
        ReviewLine line{i, {}};
        if (lc::ErrCode err = FormatReviewLine(*rec, item, &line.text); err != lc::kNoErr)
            return err;
        if (i == rec->selectedItem)
            rec->selectedLine = static_cast<std::int32_t>(lines->size());
        lines->push_back(std::move(line));
    }
    // If the selected item was not met in this section, being removed, elsewhere or -1, the first
    // line takes over, or -1 in an empty section. ReviewRemove compares the item before and after
    // the call to notice this.
    if (rec->selectedLine == -1) {
        rec->selectedItem = lines->empty() ? -1 : lines->front().index;
        rec->selectedLine = lines->empty() ? -1 : 0;
    }
    return lc::kNoErr;
}

void SelectReviewItem(SHOWINDEXREC* rec, std::int32_t index)
{
    if (!rec)
        return;
    // The item is recorded even if its section cannot be found; rec->section then stays as it was,
    // and the next GetReviewLines settles the selection.
    rec->selectedItem = index;
    std::int16_t section = 0;
    if (index >= 0 && SectionOfIndex(rec->workList, index, &section) == lc::kNoErr)
        rec->section = section;
}

// ---- The buttons -----------------------------------------------------------------------------

lc::ErrCode BeginReviewXref(SHOWINDEXREC* rec, INDEXENTRYREC* entry)
{
    if (!rec || !entry)
        return lc::Fail(lc::kErrRefused);
    constexpr std::int16_t kNoTextSelection = 6;
    // The entry is first set up blank, so returning early below, with nothing selected or a header
    // selected, still leaves it usable.
    if (lc::ErrCode err = InitEntryRec(kNoTextSelection, rec->store, rec->bookListId,
                                       rec->topicList, rec->styleList, nullptr, 0, 0, entry);
        err != lc::kNoErr)
        return err;
    entry->mode = kEntryModeReview;
    entry->book = rec->book;
    entry->changed = 0;
    if (rec->selectedItem == -1)
        return lc::kNoErr;
    INDEXITEM item;
    if (lc::ErrCode err = ReadItem(rec->workList, rec->selectedItem, &item); err != lc::kNoErr)
        return err;
    if (!IsEntryItem(item))
        return lc::kNoErr;
    // The selected item's topic is offered as a start. A target and style are taken over only from
    // another cross-reference, as a page reference has no target to offer.
    ReadEntryTopic(rec->topicList, TopicOfItem(item), entry);
    if ((item.flags & kItemXref) != 0) {
        entry->targetId = item.xref.targetId;
        entry->bold = (item.flags & kItemBold) != 0 ? 1 : 0;
        entry->italic = (item.flags & kItemItalic) != 0 ? 1 : 0;
        entry->underline = (item.flags & kItemUnderline) != 0 ? 1 : 0;
    }
    return lc::kNoErr;
}

lc::ErrCode FinishReviewXref(SHOWINDEXREC* rec, const INDEXENTRYREC& entry)
{
    // All three parts must be settled before the list is touched: a cross-reference kind, a topic
    // and a target. An id of -1 means the dialog has not yet made the topic.
    if (!rec || !IsXrefKind(entry.kind) || entry.topicId == -1 || entry.targetId == -1)
        return lc::Fail(lc::kErrRefused);
    std::int32_t index = -1;
    std::int16_t section = 0;
    // The -1 passed as the record id marks the item as not yet written; ApplyItemChange puts in
    // the real id when it adds the record. The item belongs to the current publication, even in a
    // book.
    if (lc::ErrCode err = AddXrefItem(rec->workList, rec->topicList, entry.topicId,
                                      entry.targetId, -1, entry.bold, entry.italic,
                                      entry.underline, entry.kind, rec->currentPub, 1, 1, &index,
                                      &section);
        err != lc::kNoErr)
        return err;
    rec->selectedItem = index;
    rec->section = section;
    rec->changed = 1;
    return lc::kNoErr;
}

// Takes back items added in the review by setting the removed flag next to the added one, a pair
// that ApplyItemChange passes over. Items added and already applied have lost the added flag and
// are untouched.
lc::ErrCode RemoveAddedReviewItems(SHOWINDEXREC* rec)
{
    if (!rec)
        return lc::Fail(lc::kErrRefused);
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(rec->workList));
    for (std::int32_t i = 0; i < count; ++i) {
        INDEXITEM item;
        if (lc::ErrCode err = ReadItem(rec->workList, i, &item); err != lc::kNoErr)
            return err;
        if (!IsLive(item) || (item.flags & kItemAdded) == 0)
            continue;
        item.flags = static_cast<std::uint16_t>(item.flags | kItemRemoved);
        if (lc::ErrCode err = WriteItem(rec->workList, i, item); err != lc::kNoErr)
            return err;
        rec->changed = 1;
    }
    return lc::kNoErr;
}

lc::ErrCode BeginReviewEdit(SHOWINDEXREC* rec, INDEXENTRYREC* entry)
{
    if (!rec || !entry || rec->selectedItem == -1)
        return lc::Fail(lc::kErrRefused);
    INDEXITEM item;
    if (lc::ErrCode err = ReadItem(rec->workList, rec->selectedItem, &item); err != lc::kNoErr)
        return err;
    if (!IsEntryItem(item))
        return lc::Fail(lc::kErrRefused);
    const bool page = (item.flags & kItemPageRef) != 0;
    // The style list at hand is that of the current publication. An item from another publication
    // of a book gets none, as its style key refers to styles that are not in this list.
    const HSTORELIST styles = PubOfItem(item) == rec->currentPub ? rec->styleList : 0;
    if (lc::ErrCode err = InitEntryRec(page ? kEntrySelCaret : 0, rec->store, rec->bookListId,
                                       rec->topicList, styles, nullptr, 0, 0, entry);
        err != lc::kNoErr)
        return err;
    entry->mode = kEntryModeEdit;
    entry->book = rec->book;
    entry->changed = 0;
    ReadEntryTopic(rec->topicList, TopicOfItem(item), entry);
    entry->bold = (item.flags & kItemBold) != 0 ? 1 : 0;
    entry->italic = (item.flags & kItemItalic) != 0 ? 1 : 0;
    entry->underline = (item.flags & kItemUnderline) != 0 ? 1 : 0;
    if (page) {
        const std::int16_t kind = ItemKind(item);
        // An item without a stored kind or paragraph count is shown with usable values, the
        // current page and 1, so the dialog does not open on a zero.
        entry->kind = kind != 0 ? kind : kRefCurrentPage;
        entry->paraCount = item.page.paraCount != 0 ? item.page.paraCount : 1;
        entry->styleKey = item.page.styleKey;
    } else {
        entry->kind = static_cast<std::int16_t>(item.xref.kind);
        entry->targetId = item.xref.targetId;
    }
    return lc::kNoErr;
}

// Takes the edited entry back into the selected item. A page reference turned into a
// cross-reference is replaced by a new item; any other edit is made in place, and the item is
// moved if its topic, kind or target has changed. `item` is a copy, so a refusal before WriteItem
// leaves the list as it was.
lc::ErrCode FinishReviewEdit(SHOWINDEXREC* rec, const INDEXENTRYREC& entry)
{
    if (!rec || rec->selectedItem == -1 || entry.topicId == -1)
        return lc::Fail(lc::kErrRefused);
    const std::int32_t index = rec->selectedItem;
    INDEXITEM item;
    if (lc::ErrCode err = ReadItem(rec->workList, index, &item); err != lc::kNoErr)
        return err;
    if (!IsEntryItem(item))
        return lc::Fail(lc::kErrRefused);
    const bool page = (item.flags & kItemPageRef) != 0;
    if (page && IsXrefKind(entry.kind)) {
        if (entry.targetId == -1)
            return lc::Fail(lc::kErrRefused);
        // The two kinds live in different places, a marker in the text and a record in a list, so
        // the item cannot simply be converted. The removal is stored before the addition, because
        // inserting an item can shift this one away from `index`.
        item.flags = static_cast<std::uint16_t>(item.flags | kItemRemoved);
        if (lc::ErrCode err = WriteItem(rec->workList, index, item); err != lc::kNoErr)
            return err;
        std::int32_t added = -1;
        std::int16_t section = 0;
        if (lc::ErrCode err = AddXrefItem(rec->workList, rec->topicList, entry.topicId,
                                          entry.targetId, -1, entry.bold, entry.italic,
                                          entry.underline, entry.kind,
                                          static_cast<std::int16_t>(item.page.pubNumber), 1, 1,
                                          &added, &section);
            err != lc::kNoErr)
            return err;
        rec->selectedItem = added;
        rec->section = section;
        rec->changed = 1;
        return lc::kNoErr;
    }
    // The old values must be read now, since the lines below overwrite the item; they decide later
    // whether it has to move.
    const std::int16_t oldKind = ItemKind(item);
    const std::int32_t oldTopic = TopicOfItem(item);
    const std::int32_t oldTarget = page ? -1 : item.xref.targetId;
    // The style bits are cleared before the entry's are put in, otherwise a bold that was switched
    // off would survive. The capitalised mark goes too, because the item may now name a different
    // topic.
    item.flags = static_cast<std::uint16_t>(
        ((item.flags | kItemChanged) & ~(kItemCapitalised | kItemStyleBits)) |
        StyleBitsOf(entry.bold, entry.italic, entry.underline));
    if (!SetItemKind(&item, entry.kind))
        return lc::Fail(lc::kErrRefused);
    SetTopicOfItem(&item, entry.topicId);
    if (page) {
        // The count is stored in one byte, so it is limited first: 0 becomes 1 and 300 becomes
        // 255, where a bare cast would turn 300 into 44.
        item.page.paraCount = static_cast<std::uint8_t>(std::clamp<std::int16_t>(entry.paraCount, 1, 255));
        // A style key means something only to a range that runs to the next use of that style;
        // other kinds store -1 so that no old key lingers.
        item.page.styleKey = entry.kind == kRefNextStyleUse ? entry.styleKey : -1;
        // Where a changed range ends is known only once the text is composed again.
        if (IsRangeKind(entry.kind))
            item.page.lastPage = kOpenRangeEnd;
        else
            item.page.lastPage = item.page.firstPage;
    } else {
        item.xref.targetId = entry.targetId;
    }
    if (lc::ErrCode err = WriteItem(rec->workList, index, item); err != lc::kNoErr)
        return err;
    rec->changed = 1;
    const bool moved = entry.topicId != oldTopic || entry.kind != oldKind ||
                       (!page && entry.targetId != oldTarget);
    // A change of style bits or paragraph count alone does not affect the item's place, so
    // re-sorting is skipped.
    if (!moved)
        return lc::kNoErr;
    // The section is looked up from the index instead of being taken from rec, since
    // ResortIndexItem must be told where the item lies now. It answers the new index and section,
    // which the selection then follows.
    std::int16_t section = rec->section;
    if (lc::ErrCode err = SectionOfIndex(rec->workList, index, &section); err != lc::kNoErr)
        return err;
    std::int32_t at = index;
    std::int16_t newSection = section;
    if (lc::ErrCode err = ResortIndexItem(rec->workList, rec->topicList, section, &at, &newSection);
        err != lc::kNoErr)
        return err;
    rec->selectedItem = at;
    rec->section = newSection;
    return lc::kNoErr;
}

lc::ErrCode ReviewRemove(SHOWINDEXREC* rec, ReviewRemoval what)
{
    if (!rec)
        return lc::Fail(lc::kErrRefused);
    if (what == ReviewRemoval::Selected) {
        const std::int32_t wanted = rec->selectedItem;
        if (wanted == -1)
            return lc::kNoErr;
        // The section is set from the item first, so that the lines fetched next are those of the
        // section the item is in and its neighbours are the right ones.
        SelectReviewItem(rec, wanted);
        std::vector<ReviewLine> lines;
        if (lc::ErrCode err = GetReviewLines(rec, &lines); err != lc::kNoErr)
            return err;
        const std::int32_t at = rec->selectedLine;
        // Only a live item of its section can be removed; nothing else is taken instead.
        if (at < 0 || rec->selectedItem != wanted)
            return lc::kNoErr;
        INDEXITEM item;
        const std::int32_t index = lines[static_cast<std::size_t>(at)].index;
        if (lc::ErrCode err = ReadItem(rec->workList, index, &item); err != lc::kNoErr)
            return err;
        item.flags = static_cast<std::uint16_t>(item.flags | kItemRemoved);
        if (lc::ErrCode err = WriteItem(rec->workList, index, item); err != lc::kNoErr)
            return err;
        rec->changed = 1;
        // The lines were read before the removal and their indices still hold, as the item was
        // only flagged. Of lines A, B, C, removing B selects C; removing C, the last, selects B;
        // removing a sole line leaves -1.
        const auto next = static_cast<std::size_t>(at) + 1;
        if (next < lines.size())
            rec->selectedItem = lines[next].index;
        else
            rec->selectedItem = at > 0 ? lines[static_cast<std::size_t>(at) - 1].index : -1;
        return lc::kNoErr;
    }
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(rec->workList));
    for (std::int32_t i = 0; i < count; ++i) {
        INDEXITEM item;
        if (lc::ErrCode err = ReadItem(rec->workList, i, &item); err != lc::kNoErr)
            return err;
        // Removed items have to pass here, because a restore works on exactly those; testing with
        // IsLive would skip them.
        if (!IsEntryItem(item))
            continue;
        std::uint16_t flags = item.flags;
        switch (what) {
        case ReviewRemoval::AllPageRefs:
            if ((flags & kItemPageRef) != 0)
                flags = static_cast<std::uint16_t>(flags | kItemRemoved);
            break;
        case ReviewRemoval::AllXrefs:
            if ((flags & kItemXref) != 0)
                flags = static_cast<std::uint16_t>(flags | kItemRemoved);
            break;
        default:
            // Restoring clears just the removed flag, so an item edited before its removal comes
            // back with its edit still pending.
            flags = static_cast<std::uint16_t>(flags & ~kItemRemoved);
            break;
        }
        // Items already in the wanted state are not rewritten and do not set rec->changed, so a
        // command that alters nothing causes no applying later.
        if (flags == item.flags)
            continue;
        item.flags = flags;
        if (lc::ErrCode err = WriteItem(rec->workList, i, item); err != lc::kNoErr)
            return err;
        rec->changed = 1;
    }
    // The selected item may have been among those removed, so the selection is dropped and
    // GetReviewLines chooses again. A restore removes nothing and can keep it.
    if (what != ReviewRemoval::RestoreAll)
        rec->selectedItem = -1;
    return lc::kNoErr;
}

lc::ErrCode ReviewApplyNow(SHOWINDEXREC* rec)
{
    if (!rec)
        return lc::Fail(lc::kErrRefused);
    // Over a book this is turned down with a reason code before anything is written; a book's
    // changes are applied when the dialog is confirmed.
    if (rec->book)
        return kReasonReviewOverBook;
    if (!rec->changed)
        return lc::kNoErr;
    if (lc::ErrCode err = ApplyReviewChanges(rec); err != lc::kNoErr)
        return err;
    // RunReview sweeps topics by their marks when the dialog is cancelled. Clearing the marks here
    // protects topics that applied items now depend on from a later cancel.
    if (lc::ErrCode err = ClearTopicMarks(rec->topicList, 1, 1); err != lc::kNoErr)
        return err;
    // Reset only after everything has succeeded; confirming the dialog without further edits then
    // applies nothing a second time.
    rec->changed = 0;
    return lc::kNoErr;
}

// Finds topics of a section that have become identical in all their texts, keeps the first and
// redirects the work list's items to it. The duplicates stay in the topic list and are noted in
// rec->merges, so that cancelling can still restore them and ApplyTopicMerges can later redirect
// the stored references.
lc::ErrCode MergeEqualTopics(SHOWINDEXREC* rec)
{
    if (!rec)
        return lc::Fail(lc::kErrRefused);
    const HSTORELIST topics = rec->topicList;
    std::int16_t sections = 0;
    if (lc::ErrCode err = CountIndexSections(&sections); err != lc::kNoErr)
        return err;
    std::vector<TopicMerge> found;
    for (std::int16_t s = 1; s <= sections; ++s) {
        std::int32_t index = 0, end = 0;
        if (lc::ErrCode err = SectionRange(topics, s, &index, &end); err != lc::kNoErr)
            return err;
        // A fresh map for each section, so topics are compared within their section only.
        std::map<std::string, std::int32_t> seen;
        while (index < end) {
            char t[kEntryTextCount][kTopicTextSize];
            std::int32_t id = -1;
            std::int16_t elements = 0;
            if (lc::ErrCode err = ReadTopicAt(topics, 0, &index, &id, &elements, t[0], t[1], t[2],
                                              t[3], t[4], t[5]);
                err != lc::kNoErr)
                return err;
            index += elements;
            // Topics merged earlier are still in the list and would match again, so they are
            // passed over here; otherwise the same merge would be recorded twice.
            const bool gone = std::any_of(rec->merges.begin(), rec->merges.end(),
                                          [&](const TopicMerge& m) { return m.from == id; });
            if (gone)
                continue;
            // The element count and a zero byte after every text keep different topics apart: "ab"
            // followed by "c" gives another key than "a" followed by "bc".
            std::string key(1, static_cast<char>('0' + elements));
            for (const auto& text : t)
                key.append(text).push_back('\0');
            const auto [at, added] = seen.emplace(key, id);
            // emplace leaves an existing entry alone, so the first topic seen remains the one kept
            // and each later equal one is merged into it.
            if (!added)
                found.push_back({id, at->second, false});
        }
    }
    if (found.empty())
        return lc::kNoErr;

    // The items of a topic merged away name the topic kept and move to its place.
    std::int16_t itemSections = 0;
    if (lc::ErrCode err = CountItemSections(&itemSections); err != lc::kNoErr)
        return err;
    // One lookup is enough here: the topic kept is the first of its kind in this scan and so is
    // not itself merged away by it. Chains appear only across several calls, and MergedInto
    // follows those.
    const auto into = [&](std::int32_t id) {
        for (const TopicMerge& m : found)
            if (m.from == id)
                return m.into;
        return id;
    };
    for (std::int16_t s = 1; s <= itemSections; ++s) {
        // Re-sorting an item shifts others, which makes the positions of the running scan
        // unreliable, so the section is scanned afresh after each move. This ends, because a
        // rewritten item names only topics that are kept and is not picked again.
        for (bool again = true; again;) {
            again = false;
            std::int32_t first = 0, end = 0;
            if (lc::ErrCode err = ItemSectionRange(rec->workList, s, &first, &end);
                err != lc::kNoErr)
                return err;
            for (std::int32_t i = first; i < end; ++i) {
                INDEXITEM item;
                if (lc::ErrCode err = ReadItem(rec->workList, i, &item); err != lc::kNoErr)
                    return err;
                if (!IsEntryItem(item))
                    continue;
                const std::int32_t topic = TopicOfItem(item);
                const bool xref = (item.flags & kItemXref) != 0;
                const std::int32_t target = xref ? item.xref.targetId : -1;
                if (into(topic) == topic && (!xref || into(target) == target))
                    continue;
                // Noted on the merge before the item is redirected. Afterwards no item names the
                // old topic, and UndoReviewCapitalisations would have no other way of knowing that
                // its texts were capitalised.
                if ((item.flags & kItemCapitalised) != 0)
                    for (TopicMerge& m : found)
                        if (m.from == topic)
                            m.capitalised = true;
                SetTopicOfItem(&item, into(topic));
                if (xref)
                    item.xref.targetId = into(target);
                if (lc::ErrCode err = WriteItem(rec->workList, i, item); err != lc::kNoErr)
                    return err;
                std::int32_t at = i;
                if (lc::ErrCode err = ResortIndexItem(rec->workList, topics, s, &at, nullptr);
                    err != lc::kNoErr)
                    return err;
                if (rec->selectedItem == i)
                    rec->selectedItem = at;
                again = true;
                break;
            }
        }
    }
    // Appended, not replaced: earlier merges are still waiting to be applied, and a topic they
    // kept may be merged away by one found now.
    rec->merges.insert(rec->merges.end(), found.begin(), found.end());
    return lc::kNoErr;
}

lc::ErrCode ReviewCapitalise(SHOWINDEXREC* rec, std::uint16_t flags)
{
    if (!rec)
        return lc::Fail(lc::kErrRefused);
    if ((flags & kCapitaliseNothing) != 0 || (flags & kCapitaliseLevels) == 0)
        return lc::kNoErr;
    // `levels` goes in as the levels asked for and comes back as what was done; kCapitaliseNothing
    // on return means no text was altered, and then nothing is marked as changed.
    std::uint16_t levels = static_cast<std::uint16_t>(flags & kCapitaliseLevels);
    if ((flags & (kCapitaliseAllFlag | kCapitaliseAllLevelsFlag)) != 0) {
        if (lc::ErrCode err = CapitaliseAllTopics(rec->workList, rec->topicList, &levels);
            err != lc::kNoErr)
            return err;
        if (levels != kCapitaliseNothing)
            rec->changed = 1;
    } else {
        if (rec->selectedItem == -1)
            return lc::kNoErr;
        INDEXITEM item;
        if (lc::ErrCode err = ReadItem(rec->workList, rec->selectedItem, &item); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = CapitaliseTopic(rec->topicList, &item, &levels); err != lc::kNoErr)
            return err;
        if (levels != kCapitaliseNothing) {
            // The flag records on the item that its topic's text was altered, and must be stored
            // before re-sorting moves the item to another index.
            item.flags = static_cast<std::uint16_t>(item.flags | kItemCapitalised);
            if (lc::ErrCode err = WriteItem(rec->workList, rec->selectedItem, item);
                err != lc::kNoErr)
                return err;
            // Capitalising changes the text the list is ordered by, so the item is sorted in again
            // and the selection follows it.
            std::int32_t at = rec->selectedItem;
            std::int16_t section = rec->section;
            if (lc::ErrCode err = SectionOfIndex(rec->workList, at, &section); err != lc::kNoErr)
                return err;
            if (lc::ErrCode err = ResortIndexItem(rec->workList, rec->topicList, section, &at,
                                                  &section);
                err != lc::kNoErr)
                return err;
            rec->selectedItem = at;
            rec->section = section;
            rec->changed = 1;
        }
    }
    // Capitalising can make two topics alike: with "apple" and "Apple" in one section, the first
    // becomes "Apple" too, and the two must now become one topic.
    return MergeEqualTopics(rec);
}

lc::ErrCode UndoReviewCapitalisations(SHOWINDEXREC* rec)
{
    if (!rec)
        return lc::Fail(lc::kErrRefused);
    // This works through the work list's items, so it misses topics merged away, which no item
    // names any more. The loop below deals with those.
    if (lc::ErrCode err = UncapitaliseAllTopics(rec->workList, rec->topicList); err != lc::kNoErr)
        return err;
    for (const TopicMerge& m : rec->merges) {
        if (!m.capitalised)
            continue;
        // UncapitaliseTopic takes an item, so a temporary one is made that carries just the topic
        // id. The page reference flag matters: it says that the id is to be read from the page
        // half.
        INDEXITEM named{};
        named.flags = kItemPageRef;
        named.page.topicId = m.from;
        if (lc::ErrCode err = UncapitaliseTopic(rec->topicList, &named); err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

// ---- The command -------------------------------------------------------------------------------

namespace {

// Collects the index, runs the dialog, then applies or takes back what was done. It may return at
// any step without closing the lists; ShowIndexCommand does that, and *ownTopics tells it whether
// the topic list was opened here.
lc::ErrCode RunReview(SHOWINDEXREC* rec, std::uint16_t commandFlags, std::int16_t toolState,
                      bool* ownTopics)
{
    const ShellServices* shell = nullptr;
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&shell, &tools); err != lc::kNoErr)
        return err;
    const DocumentState& pub = CurrentPub();
    const std::int16_t bookListId = pub.settings.bookListId;
    // A book is reviewed when the publication has a book list, unless the command asks for the
    // single publication.
    const bool book = (commandFlags & kShowIndexSinglePub) == 0 && bookListId != -1;
    std::int16_t count = 1;
    if (book) {
        if (lc::ErrCode err = VerifyBookList(pub.store, bookListId, &count, 0); err != lc::kNoErr)
            return err;
        // The count sets the length of the progress display, so a list that yields no publication
        // still counts as one.
        count = std::max<std::int16_t>(count, 1);
    }
    tools->exitToolMode(toolState);

    PROGRESSREC progress;
    if (lc::ErrCode err = StartProgressRec(count, 5, 0, 0, &progress); err != lc::kNoErr)
        return err;
    lc::ErrCode err = InitIndexCollect(0, book ? 1 : 0, 1, 1, &rec->collect);
    if (err == lc::kNoErr)
        err = CollectIndex(&progress, &rec->collect);
    // Ended before the error is looked at, so the progress display is closed on failure too. A
    // cancelled collection returns below, before any dialog opens.
    const lc::ErrCode ended = EndProgressRec(&progress);
    if (err == lc::kNoErr)
        err = ended;
    if (err != lc::kNoErr)
        return err;

    rec->store = CurrentPub().store;
    rec->book = book ? 1 : 0;
    rec->bookListId = book ? -1 : CurrentPub().settings.bookListId;
    rec->styleList = CurrentPub().tempListHandles[kTempStyleNames];
    // These handles are borrowed from the collection, which remains their owner; they must not be
    // used once CloseCollectLists has run.
    rec->workList = rec->collect.workList;
    rec->pubList = rec->collect.pubList;
    rec->currentPub = rec->collect.currentPubIndex;
    rec->changed = 0;
    rec->selectedItem = -1;
    rec->selectedLine = -1;
    rec->capitaliseFlags = kCapitaliseNothing;
    if (book) {
        // The merged list belongs to the collection, so ownTopics stays false and the list is not
        // closed a second time.
        rec->topicList = rec->collect.mergedTopics;
    } else {
        std::int16_t id = CurrentPub().settings.indexTopicListId;
        if ((err = OpenTopicList(rec->store, &id, &rec->topicList)) != lc::kNoErr)
            return err;
        *ownTopics = true;
        // Opening may have made a new list; its id is stored only when it differs, so merely
        // looking at an index does not touch the settings.
        if (id != CurrentPub().settings.indexTopicListId)
            CurrentPubChange()->settings.indexTopicListId = id;
        // All marks are cleared before the dialog starts, so that marks found after a cancel come
        // from this review alone.
        if ((err = ClearTopicMarks(rec->topicList, 1, 1)) != lc::kNoErr)
            return err;
    }
    if ((err = ReviewFirstSection(rec)) != lc::kNoErr)
        return err;

    const bool ok = shell->runIndexReviewDialog(rec) == 1;
    // Unlike the work list, the topic list is the publication's own and was altered directly, so
    // cancelling has to reverse it: texts are restored first, then the topics marked during the
    // review are removed. A book's merged list is simply discarded with the collection.
    if (!book && !ok) {
        if ((err = UndoReviewCapitalisations(rec)) != lc::kNoErr)
            return err;
        if ((err = RemoveMarkedTopics(rec->topicList, 1, 0)) != lc::kNoErr)
            return err;
    }
    // A list left with no topics is deleted instead of being kept empty. It must be closed first,
    // and the settings drop the id once the deletion has succeeded.
    if (!book && !ok && TopicListIsEmpty(rec->topicList)) {
        if ((err = CloseStoreList(&rec->topicList)) != lc::kNoErr)
            return err;
        std::int16_t id = CurrentPub().settings.indexTopicListId;
        if ((err = DeleteStoreList(rec->store, &id)) != lc::kNoErr)
            return err;
        CurrentPubChange()->settings.indexTopicListId = -1;
    }
    // Applying is skipped if nothing was changed or if an earlier apply has already written it
    // all. The event is sent only after success, when the stored index matches what listeners will
    // read.
    if (ok && rec->changed) {
        if ((err = ApplyReviewChanges(rec)) != lc::kNoErr)
            return err;
        SendIndexChanged();
    }
    return lc::kNoErr;
}

}  // namespace

// The outer frame of the command: it owns the cleanup, so RunReview can return from anywhere. With
// no publication open it does nothing and reports no error.
lc::ErrCode ShowIndexCommand(std::uint16_t commandFlags, std::int16_t toolState)
{
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;
    if (CurrentPub().store == 0)
        return lc::kNoErr;
    // Zeroed so that the cleanup below finds null handles for lists RunReview never reached.
    SHOWINDEXREC rec{};
    bool ownTopics = false;
    const lc::ErrCode err = RunReview(&rec, commandFlags, toolState, &ownTopics);
    if (ownTopics)
        lc::IgnoreCode(CloseStoreList(&rec.topicList), "its changes were marked");
    CloseCollectLists(&rec.collect);
    // A cancel by the user is no failure and raises no alert, but its code is still answered, so
    // callers can tell it from success.
    if (err != lc::kNoErr && err != kErrUserCancelled)
        shell->errorAlertWithReason(kAlertIndexReview, static_cast<std::int16_t>(err));
    return err;
}
