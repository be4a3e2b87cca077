/*
 * Finds the link markers in a story's text and keeps the hyperlink items bound to them in step
 * when text is deleted, put back or pasted. Marker positions are not stored: PlacedMarkers sums
 * them from the run lengths, and the marker range functions build on it. PlanLinkPieceDeletion
 * writes the markers' ids into their runs and moves items to the context's removed list;
 * RestoreTextLinks later reads those ids to fetch the items back. The table entries at the end
 * wrap these functions, mostly with a StoryFor that holds the story's storage for one call.
 */
#include "hyperlinks/TextLinkMarkers.h"

#include "hyperlinks/HyperlinkController.h"
#include "hyperlinks/ui/HyperlinksSelection.h"

#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/Segment.h"
#include "store/services/EditServices.h"
#include "store/services/HyperlinkServices.h"
#include "text/IndexRefs.h"
#include "text/OpenStoryList.h"
#include "text/Paragraphs.h"
#include "text/RunLists.h"
#include "text/Story.h"
#include "text/StoryObject.h"

#include "platform/base/ByteOrder.h"
#include "platform/store/Store.h"

#include <cstddef>
#include <cstring>

namespace {

// A marker of the story's text: where it stands, its subtype and id.
struct PlacedMarker {
    std::uint32_t at = 0;
    std::uint8_t subtype = 0;
    std::int32_t id = -1;
    std::int32_t index = 0;   // of its run in the marker-run list
};

// A bound marker's run keeps, while its text is away, the id it had when its text was deleted:
// the word at 20 (0 for a hyperlink marker otherwise) travels with copies of the run, which
// get ids of their own.
constexpr std::size_t kMarkerHomeIdAt = 20;

bool IsLinkSubtype(std::uint8_t subtype)
{
    return subtype >= kMarkerLinkEnd && subtype <= kMarkerLinkLast;
}

// The markers of the story in the order of its text.
std::vector<PlacedMarker> PlacedMarkers(StoryStorage* storage)
{
    std::vector<PlacedMarker> out;
    std::uint32_t end = 0;
    std::int32_t index = 0;
    for (const MarkerRunView& run : ReadMarkerRuns(storage)) {
        // A marker is the last character of its run, so it stands at the sum of the lengths
        // through its run, less one. Runs of 5 (marker), 3 (plain) and 1 (marker) give positions 4
        // and 8 with indexes 0 and 2. Positions come out ascending, which lets callers stop at the
        // first one past their range.
        end += static_cast<std::uint32_t>(run.length);
        if (run.marker && end > 0)
            out.push_back({end - 1, run.subtype, run.id, index});
        ++index;
    }
    return out;
}

// Leaves out the link end, which IsLinkSubtype accepts: items hang on the start marker of a link,
// so an end has no id worth noting or restoring.
bool IsBoundSubtype(std::uint8_t subtype)
{
    return subtype >= kMarkerLinkStart && subtype <= kMarkerLinkLast;
}

// The home id word of marker run `index`: read (write null) or written.
lc::ErrCode MarkerHomeId(StoryStorage* storage, std::int32_t index, std::int32_t* read,
                         std::int32_t write)
{
    const HSTORELIST markers = storage->lists[kSlotLinkMarkers];
    // With `read` set the element is locked for reading and `write` is ignored. Otherwise it is
    // locked for writing, and the list and its block are marked changed before the release.
    std::uint8_t* run = FSLockElement(markers, index, read ? 0 : 1);
    if (!run)
        return lc::Fail(kErrStoreNoElement);
    if (read) {
        *read = static_cast<std::int32_t>(lc::LoadLE32(run + kMarkerHomeIdAt));
        return FSReleaseElement(markers);
    }
    lc::StoreLE32(run + kMarkerHomeIdAt, static_cast<std::uint32_t>(write));
    FSSetListChanged(markers);
    const lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(markers));
    lc::IgnoreCode(FSReleaseElement(markers), "written");
    return err;
}

// The bound markers of [first, last) told their own ids before their text goes.
lc::ErrCode NoteHomeIds(StoryStorage* storage, std::uint32_t first, std::uint32_t last)
{
    // PlacedMarkers returns a list of its own, so writing into the runs does not disturb the walk.
    // On a failure the ids noted so far stay in their runs.
    for (const PlacedMarker& m : PlacedMarkers(storage)) {
        if (m.at >= last)
            break;
        if (m.at >= first && IsBoundSubtype(m.subtype))
            if (const lc::ErrCode err = MarkerHomeId(storage, m.index, nullptr, m.id);
                err != lc::kNoErr)
                return err;
    }
    return lc::kNoErr;
}

// The storage of the story as the editing code holds it: the layout's text selection when it
// is that story, a story window's, else opened for the caller (*opened: close it afterwards).
StoryStorage* StorageOf(HSTORE store, std::int32_t storyId, bool* opened)
{
    *opened = false;
    if (store == 0 || storyId < 0)
        return nullptr;
    const EditServices* edit = nullptr;
    std::int32_t start = 0, length = 0, selId = -1;
    StoryStorage* storage = nullptr;
    // Every condition must hold, the selection's story being the one asked for included; if one
    // fails, the search goes on to the story windows.
    if (CurrentPub().store == store && GetServices(&edit) == lc::kNoErr &&
        edit->getTextSelRange(&start, &length, &selId) && selId == storyId &&
        edit->openSelectionStory(&storage) == lc::kNoErr && storage != nullptr)
        return storage;
    if (Story* story = FindOpenStory(store, storyId, false, nullptr))
        if (story->OpenStorage() == lc::kNoErr)
            if (StoryStorage* open = story->Storage())
                return open;
    // GetPubContext is not told a store, it answers for the current publication, so a story of
    // another store that is not already open yields null.
    if (CurrentPub().store != store)
        return nullptr;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (OpenStoryStorage(&ctx, storyId, 1, &storage) != lc::kNoErr)
        return nullptr;
    *opened = true;
    return storage;
}

// The story's storage for the length of one call.
class StoryFor {
public:
    StoryFor(HSTORE store, std::int32_t storyId) : m_storage(StorageOf(store, storyId, &m_opened)) {}
    ~StoryFor()
    {
        // Storage borrowed from the selection or a story window still belongs to its holder;
        // closing it here would take it away from the editing code.
        if (m_opened)
            lc::IgnoreCode(CloseStoryStorage(m_storage), "only read, or its changes written");
    }
    // A copy would close the same storage a second time.
    StoryFor(const StoryFor&) = delete;
    StoryFor& operator=(const StoryFor&) = delete;
    StoryStorage* get() const { return m_storage; }

private:
    // Must stay declared before m_storage. Members are initialised in this order, and StorageOf
    // sets the flag through its pointer while m_storage is being initialised; the other way round,
    // the default false would wipe out a true and the storage would stay open.
    bool m_opened = false;
    StoryStorage* m_storage;
};

void RemoveItemsOf(HcmContext* context, const LinkRef& source)
{
    if (!context)
        return;
    // ItemsOn returns a vector of its own, so removing items from the context does not upset the
    // loop.
    for (std::uint32_t id : ItemsOn(*context, source))
        lc::IgnoreCode(context->Remove(id), "found just now");
}

bool MarkerOfSubtypeAt(HSTORE store, std::int32_t storyId, std::uint32_t offset,
                       std::uint8_t wanted)
{
    const StoryFor story(store, storyId);
    std::uint8_t subtype = 0;
    std::int32_t id = -1;
    return FindMarkerAt(story.get(), offset, &subtype, &id) && subtype == wanted;
}

}  // namespace

bool FindMarkerAt(StoryStorage* storage, std::uint32_t position, std::uint8_t* subtype,
                  std::int32_t* id)
{
    *subtype = 0;
    *id = -1;
    if (!storage || !storage->lists[kSlotLinkMarkers] || !storage->lists[kSlotChars] ||
        position >= StoryCharCount(storage))
        return false;
    const HSTORELIST chars = storage->lists[kSlotChars];
    const std::uint8_t* character = FSLockElement(chars, static_cast<std::int32_t>(position), 0);
    if (!character)
        return false;
    const bool markerChar = *character == kMarkerChar;
    lc::IgnoreCode(FSReleaseElement(chars), "read only");
    if (!markerChar)
        return false;
    const HSTORELIST markers = storage->lists[kSlotLinkMarkers];
    // The run is copied below as a whole INDEXMARKER, so a list with shorter elements is refused
    // rather than read past its end.
    if (FSGetListElementSize(markers) < sizeof(INDEXMARKER))
        return false;
    std::int32_t index = 0;
    std::int32_t offset = 0;
    std::uint8_t* run = nullptr;
    if (FindRunAt(markers, CacheOfSlot(storage, kSlotLinkMarkers),
                  static_cast<std::int32_t>(position), &index, &offset, &run) != lc::kNoErr ||
        !run)
        return false;
    INDEXMARKER marker;
    std::memcpy(&marker, run, sizeof marker);
    lc::IgnoreCode(FSReleaseElement(markers), "copied");
    const std::uint16_t length = marker.length;
    // The run covers plain text too, and its marker is the last character. In a run of 5 starting
    // at 10, position 14 has offset 4 and 4 + 1 = 5 matches; position 12 has offset 2 and is
    // refused, even if a marker character stands there.
    if (marker.kind != kMarkerKindPresent || offset + 1 != static_cast<std::int32_t>(length))
        return false;
    *subtype = marker.subtype;
    *id = marker.key;
    return true;
}

bool RangeHoldsLinkMarkers(StoryStorage* storage, std::uint32_t first, std::uint32_t last)
{
    for (const PlacedMarker& m : PlacedMarkers(storage)) {
        if (m.at >= last)
            break;
        if (m.at >= first && IsLinkSubtype(m.subtype))
            return true;
    }
    return false;
}

lc::ErrCode PlanLinkPieceDeletion(StoryStorage* storage, HcmContext* context, std::uint32_t first,
                                  std::uint32_t last, std::uint32_t* pieceStart,
                                  std::int16_t* open)
{
    *pieceStart = first;
    *open = 0;
    if (!storage)
        return lc::kNoErr;
    // Kept in a local for the whole call, since last_ and startBefore point into it.
    const std::vector<PlacedMarker> markers = PlacedMarkers(storage);
    // The last link marker of the range, and the nearest link start before it.
    const PlacedMarker* last_ = nullptr;
    const PlacedMarker* startBefore = nullptr;
    for (const PlacedMarker& m : markers) {
        if (m.at >= last)
            break;
        if (!IsLinkSubtype(m.subtype))
            continue;
        if (m.at >= first) {
            // A further marker makes the previous one a candidate partner if it was a start. In
            // start, anchor, end the anchor promotes the start, and the end leaves startBefore as
            // it is.
            if (last_ && last_->subtype == kMarkerLinkStart)
                startBefore = last_;
            last_ = &m;
        } else if (m.subtype == kMarkerLinkStart) {
            startBefore = &m;
        } else if (m.subtype == kMarkerLinkEnd) {
            // A link that ended before the range is complete, so its start must not be paired with
            // an end inside the range.
            startBefore = nullptr;
        }
    }
    if (!last_)
        return lc::kNoErr;
    const std::int32_t storyId = storage->storyId;
    const std::uint32_t from = last_->subtype == kMarkerLinkEnd && startBefore &&
                                       startBefore->at >= first
                                   ? startBefore->at
                                   : last_->at;
    // Ids are noted before items are removed: if a write fails, the context is untouched and the
    // outputs still name the whole range.
    if (const lc::ErrCode err = NoteHomeIds(storage, from, last); err != lc::kNoErr)
        return err;
    // For the range [10, 30) with a start at 12 and its end at 20, the piece is [12, 30) and *open
    // stays 0. Had the start been at 5, the piece would begin at 20 with *open 1, and the items of
    // the marker at 5 would go.
    if (last_->subtype == kMarkerLinkEnd && startBefore && startBefore->at >= first) {
        // The whole link lies in the range: it goes with its text.
        RemoveItemsOf(context, {kHcmTextSource, storyId, startBefore->id});
        *pieceStart = startBefore->at;
        return lc::kNoErr;
    }
    // A marker whose partner stays outside: it goes on its own, and with it what it binds (a
    // link end takes its start's link: no link is left with one marker).
    if (last_->subtype == kMarkerLinkEnd) {
        if (startBefore)
            RemoveItemsOf(context, {kHcmTextSource, storyId, startBefore->id});
    } else {
        RemoveItemsOf(context, {kHcmTextSource, storyId, last_->id});
    }
    *pieceStart = last_->at;
    *open = 1;
    return lc::kNoErr;
}

bool DeleteInlineGraphicHyperlinks(StoryStorage* storage, HcmContext* context,
                                   std::uint32_t first, std::uint32_t last)
{
    const HSTORELIST list = storage ? storage->lists[kSlotInlineObjects] : 0;
    // The element size is checked once here, so the reads at fixed offsets in the loop stay inside
    // each run.
    if (!list || !context || FSGetListElementSize(list) < kInlineRunSize)
        return false;
    bool deleted = false;
    std::uint32_t end = 0;
    const std::uint32_t count = FSGetListElementCount(list);
    for (std::uint32_t i = 0; i < count && end < last; ++i) {
        const std::uint8_t* run = FSLockElement(list, static_cast<std::int32_t>(i), 0);
        // Later positions depend on this run's length, so the walk cannot skip a run it cannot
        // lock. The result still tells of items already removed.
        if (!run)
            break;
        end += lc::LoadLE16(run);
        const bool anchored = run[kInlineRunPresentAt] == 1;
        SEGMENT seg;
        std::memcpy(&seg, run + kInlineRunSegmentAt, sizeof seg);
        lc::IgnoreCode(FSReleaseElement(list), "copied");
        // As with markers, a graphic stands on the last character of its run. The test for end 0
        // comes first because end - 1 would wrap round to a huge unsigned number.
        if (!anchored || end == 0 || end - 1 < first || end - 1 >= last)
            continue;
        // The graphic itself is the source, by its segment kind and key; -1 fills the marker id,
        // as no text marker is involved.
        const LinkRef source{GetSegKind(seg), seg.key, -1};
        if (ItemsOn(*context, source).empty())
            continue;
        RemoveItemsOf(context, source);
        deleted = true;
    }
    return deleted;
}

lc::ErrCode RestoreTextLinks(StoryStorage* storage, HcmContext* context, std::uint32_t first,
                             std::uint32_t last)
{
    if (!storage)
        return lc::kNoErr;
    for (const PlacedMarker& m : PlacedMarkers(storage)) {
        if (m.at >= last)
            break;
        if (m.at < first || !IsBoundSubtype(m.subtype))
            continue;
        std::int32_t home = 0;
        if (const lc::ErrCode err = MarkerHomeId(storage, m.index, &home, 0); err != lc::kNoErr)
            return err;
        if (home == 0)
            continue;
        // The note is cleared before it is used, and even without a context, so a second call over
        // the same text finds 0 and restores nothing twice.
        if (const lc::ErrCode err = MarkerHomeId(storage, m.index, nullptr, 0); err != lc::kNoErr)
            return err;
        if (!context)
            continue;
        const LinkRef now{kHcmTextSource, storage->storyId, m.id};
        // A marker deleted with id 7 may come back with id 12. Its items are looked up in the
        // removed list under 7, restored, and then bound to 12 by SetSource. An item that cannot
        // be restored is passed over and the others go on.
        for (std::uint32_t id : context->RemovedOn({kHcmTextSource, storage->storyId, home})) {
            if (context->RestoreRemoved(id) != lc::kNoErr)
                continue;
            HcmItem* item = nullptr;
            if (context->FindById(id, &item) == lc::kNoErr)
                context->SetSource(item, now);
        }
    }
    return lc::kNoErr;
}

std::uint32_t MarkDeadLinkMarkers(StoryStorage* storage, std::uint32_t first, std::uint32_t last)
{
    std::uint32_t changed = 0;
    for (const PlacedMarker& m : PlacedMarkers(storage)) {
        if (m.at >= last)
            break;
        if (m.at < first || !IsLinkSubtype(m.subtype))
            continue;
        const HSTORELIST markers = storage->lists[kSlotLinkMarkers];
        std::uint8_t* run = FSLockElement(markers, m.index, 1);
        if (!run)
            break;
        // Only the subtype byte changes. The run keeps its length, so the positions and indexes in
        // the list being walked remain right.
        run[offsetof(INDEXMARKER, subtype)] = kMarkerDead;
        FSSetListChanged(markers);
        const lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(markers));
        lc::IgnoreCode(FSReleaseElement(markers), "written");
        // A marker whose block could not be marked modified is not counted, and the walk ends
        // there; the result is the number changed before it.
        if (err != lc::kNoErr)
            break;
        ++changed;
    }
    return changed;
}

std::vector<LinkRef> BoundMarkersInRange(StoryStorage* storage, std::uint32_t first,
                                         std::uint32_t last)
{
    std::vector<LinkRef> out;
    for (const PlacedMarker& m : PlacedMarkers(storage)) {
        if (m.at >= last)
            break;
        if (m.at >= first && IsBoundSubtype(m.subtype))
            out.push_back({kHcmTextSource, storage->storyId, m.id});
    }
    return out;
}

bool StoryBoundMarkers(HSTORE store, std::int32_t storyId, std::vector<LinkRef>* out)
{
    const StoryFor story(store, storyId);
    // On false *out is left as it was; on true it is replaced, not added to.
    if (!story.get() || !out)
        return false;
    *out = BoundMarkersInRange(story.get(), 0, 0xFFFFFFFFu);
    return true;
}

bool FindMarkerPosition(HSTORE store, std::int32_t storyId, std::int32_t markerId,
                        std::uint32_t* position)
{
    const StoryFor story(store, storyId);
    // -1 stands for no id, so it is refused instead of matching a marker that has none. For an id
    // found twice, the first in the text is taken.
    if (!story.get() || !position || markerId == -1)
        return false;
    for (const PlacedMarker& m : PlacedMarkers(story.get()))
        if (m.id == markerId) {
            *position = m.at;
            return true;
        }
    return false;
}

void InstallTextLinkMarkers(HyperlinkServices* t)
{
    t->isSourceMarkerAt = [](HSTORE store, std::int32_t storyId, std::uint32_t offset) {
        return MarkerOfSubtypeAt(store, storyId, offset, kMarkerLinkStart);
    };
    t->isAnchorMarkerAt = [](HSTORE store, std::int32_t storyId, std::uint32_t offset) {
        return MarkerOfSubtypeAt(store, storyId, offset, kMarkerTextAnchor);
    };
    t->rangeHasLinkMarkers = [](HSTORE store, std::int32_t storyId, std::uint32_t start,
                                std::uint32_t end) {
        const StoryFor story(store, storyId);
        return RangeHoldsLinkMarkers(story.get(), start, end);
    };
    t->deleteTextLinks = [](HSTORE store, std::int32_t storyId, std::uint32_t start,
                            std::uint32_t end, std::uint32_t* pieceStart, std::int16_t* open) {
        const StoryFor story(store, storyId);
        // ContextOf is asked not to create: deleting text in a publication without hyper-content
        // must not give it a context. The plan takes the null and still notes the marker ids.
        return PlanLinkPieceDeletion(story.get(), ContextOf(store, false), start, end,
                                     pieceStart, open);
    };
    // The caller passes its own open storage, so no StoryFor is needed and nothing is closed here;
    // the store comes from the storage's context.
    t->restoreTextLinks = [](StoryStorage* story, std::uint32_t first, std::uint32_t last) {
        return RestoreTextLinks(story, story ? ContextOf(story->context.store, false) : nullptr,
                                first, last);
    };
    t->markDeadLinkMarkers = &MarkDeadLinkMarkers;
    t->deleteRangeHyperlinks = [](HSTORE store, std::int32_t storyId, std::uint32_t start,
                                  std::uint32_t end) {
        // Takes the items of in-line graphics alone. Links on text markers are left to
        // deleteTextLinks.
        const StoryFor story(store, storyId);
        lc::IgnoreCode(static_cast<lc::ErrCode>(DeleteInlineGraphicHyperlinks(
                           story.get(), ContextOf(store, false), start, end)),
                       "the removed items wait in the removed list");
    };
}
