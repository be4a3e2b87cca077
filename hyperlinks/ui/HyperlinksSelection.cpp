/*
 * Makes hyperlinks and anchors from the current selection and keeps the item list in step with the
 * marker characters in story text. ApplyToSelection chooses by tool state: under a text tool the
 * markers go in first and yield a source, under an object tool the selected segments are the
 * sources. Both paths end in ApplyToSources, which updates the item a source already carries or
 * creates a new one. An item is tied to text only through its start marker's id, so markers
 * precede items and come out again when no item results, except after a merge. The remaining
 * functions read marker runs and find the items a range touches.
 */
#include "hyperlinks/ui/HyperlinksSelection.h"

#include "hyperlinks/HyperContentManager.h"
#include "hyperlinks/online/WebUrl.h"

#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/Scopes.h"
#include "store/Segment.h"
#include "store/services/ComposeServices.h"
#include "store/services/EditServices.h"
#include "store/services/ToolsServices.h"

#include "text/GenStory.h"
#include "text/IndexRefs.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "text/TextSpecs.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// The tool states of a text selection in the layout view, and those of the object tools.
constexpr std::int16_t kFirstTextToolState = 3;
constexpr std::int16_t kLastTextToolState = 5;
constexpr std::int16_t kFirstObjectToolState = 6;
constexpr std::int16_t kLastObjectToolState = 29;

// Any kind other than a link source gives an anchor; kApplyTest never gets this far, because
// ApplyToSource answers it first.
std::uint32_t ItemKindOf(int kind)
{
    return kind == kApplyLinkSource ? kHcmKindHyperlink : kHcmKindAnchor;
}

// A hyperlink led to its destination alone, placed in the list under it: after the last of the
// destination's other hyperlinks, or right after the destination.
lc::ErrCode LeadTo(HcmContext* context, HcmItem* link, std::uint32_t destId)
{
    // The destination is looked up before the hyperlink is touched, so an unknown destId leaves
    // the old link intact.
    HcmItem* dest = nullptr;
    if (const lc::ErrCode err = context->FindById(destId, &dest); err != lc::kNoErr)
        return err;
    // A hyperlink that already leads to this destination keeps its place in the list, and the
    // context is not marked modified.
    if (!link->Refs().empty() && link->Refs().front() == dest)
        return lc::kNoErr;
    if (const lc::ErrCode err = link->UnlinkAll(false); err != lc::kNoErr)
        return err;
    // With destination 10 whose other hyperlinks are 11 and 14, `after` ends as 14; with none it
    // stays 10. The link itself is passed over because it is about to leave the list and could not
    // serve as the place to insert after.
    std::uint32_t after = dest->id;
    for (const HcmItem* partner : dest->Refs())
        if (IsHyperlinkKind(partner->kind) && partner != link)
            after = partner->id;
    // Ownership passes out of the list and back in through InsertAfter, which changes the item's
    // position but not the item; from there on the code works with `placed`.
    std::unique_ptr<HcmItem> taken = context->Take(link->id);
    if (!taken)
        return lc::Fail(kErrHcmNotFound);
    HcmItem* placed = context->InsertAfter(std::move(taken), after);
    if (const lc::ErrCode err = placed->LinkTo(dest); err != lc::kNoErr)
        return err;
    context->SetModified(true);
    return lc::kNoErr;
}

// The existing item of the class kept: renamed through the name dialog unless quiet, and a
// hyperlink led to the request's destination.
lc::ErrCode UpdateExisting(int kind, HcmContext* context, std::uint32_t id,
                           SelectionRequest* request)
{
    HcmItem* item = nullptr;
    if (context->FindById(id, &item) != lc::kNoErr)
        return kErrExistingItemLost;
    if (!request->quiet) {
        // The dialog edits a copy, so the item keeps its name until RenameItem has checked the new
        // one.
        std::string name = item->name;
        if (!request->asker.editName ||
            !request->asker.editName(*item, &name, request->asker.context))
            return kErrHcmDeclined;
        if (!SameItemName(name, item->name))
            if (const lc::ErrCode err = RenameItem(context, id, name); err != lc::kNoErr)
                return err;
    }
    // Leading comes after renaming, so a refused name returns before the hyperlink's links or
    // place change.
    if (kind == kApplyLinkSource)
        if (const lc::ErrCode err = LeadTo(context, item, request->destId); err != lc::kNoErr)
            return err;
    request->item = id;
    return lc::kNoErr;
}

// Handles one source: a test is answered at once, an existing item of the wanted class goes to
// UpdateExisting after the question, and otherwise a new item is created. Declining at any dialog
// returns kErrHcmDeclined.
lc::ErrCode ApplyToSource(int kind, HcmContext* context, const LinkRef& source,
                          SelectionRequest* request)
{
    if (kind == kApplyTest) {
        request->available = true;
        return lc::kNoErr;
    }
    std::uint32_t ids[3] = {};   // destination, hyperlink, STOR
    // Not found is the ordinary answer for a source without items and leads on to creating one;
    // other errors stop here.
    if (const lc::ErrCode err = context->ClassifySource(source, &ids[0], &ids[1], &ids[2]);
        err != lc::kNoErr && err != kErrHcmNotFound)
        return err;
    // Only an item of the same class counts as existing. With ids {12, 0, 0} a link source finds 0
    // and a new hyperlink is made beside anchor 12 without a question, while an anchor request
    // finds 12 and asks.
    const std::uint32_t existing = kind == kApplyLinkSource ? ids[1] : ids[0];
    if (existing != 0) {
        if (!request->quiet) {
            HcmItem* item = nullptr;
            lc::IgnoreCode(context->FindById(existing, &item), "UpdateExisting reports it");
            const std::uint32_t question =
                kind == kApplyLinkSource ? kHyperlinkExistsQuestion : kAnchorExistsQuestion;
            if (!request->asker.ask ||
                !request->asker.ask(question, item ? item->name : std::string(),
                                    request->asker.context))
                return kErrHcmDeclined;
        }
        return UpdateExisting(kind, context, existing, request);
    }
    auto made = std::make_unique<LCItemRequest>();
    *made = LCItemRequest{};
    made->kind = ItemKindOf(kind);
    made->source = {source.kind, source.key, source.id};
    std::string name = request->name;
    // The default name is worked out here only when a dialog is going to show it. Without a dialog
    // an empty name is handed on as it is to CreateItemIn.
    if (!request->quiet && request->asker.nameNew) {
        if (name.empty())
            if (const lc::ErrCode err = context->MakeDefaultName(made->kind, &name);
                err != lc::kNoErr)
                return err;
        if (!request->asker.nameNew(made->kind, &name, request->asker.context))
            return kErrHcmDeclined;
    }
    // The name must be shorter than the field, to leave room for the ending zero: a field of N
    // bytes takes at most N - 1 characters. The copy below does not write that zero itself but
    // relies on the record having been initialised above.
    if (name.size() >= sizeof made->name)
        return lc::Fail(kErrHcmBadArgument);
    std::memcpy(made->name, name.c_str(), name.size());
    if (kind == kApplyLinkSource) {
        // The record points into the request rather than holding the id, so the request must stay
        // alive until CreateItemIn returns.
        made->targetMode = kLCTargetById;
        made->target = &request->destId;
    }
    return CreateItemIn(context, *made, &request->item);
}

// The id of the marker run that ends at `position` + 1, or -1.
std::int32_t MarkerIdAt(StoryStorage* storage, std::int32_t position)
{
    // `end` is the position just after the current run. With runs of 5 and 3 characters the ends
    // are 5 and 8: position 4 finds the first run, while position 5 looks for 6, meets 8 and gives
    // up with -1.
    std::int32_t end = 0;
    for (const MarkerRunView& run : ReadMarkerRuns(storage)) {
        end += run.length;
        if (end == position + 1)
            return run.marker ? run.id : -1;
        if (end > position + 1)
            break;
    }
    return -1;
}

// The new marker's id is not handed back; callers read it from the story afterwards with
// MarkerIdAt at the same position.
lc::ErrCode InsertMarker(StoryStorage* storage, std::int32_t position, std::uint8_t subtype,
                         const std::uint8_t* typeSpec, const std::uint8_t* paraSpec,
                         const std::uint8_t* tabSpec)
{
    return InsertLinkSourceMarker(storage, typeSpec, paraSpec, tabSpec, position, 0xFFFF, -1, -1,
                                  -1, 0, 9, subtype);
}

// A link of the story: its start marker's position and id, its end marker's position.
struct TextLink {
    // A startAt of -1 means that no link is open while the runs are being walked.
    std::int32_t startAt = -1;
    std::int32_t startId = -1;
    std::int32_t endAt = -1;
};

// The links that a link source over [first, last) would meet, in the order of the story: a
// link with a marker inside the range, or one that holds the whole range.
std::vector<TextLink> LinksMeetingRange(const std::vector<MarkerRunView>& runs,
                                        std::int32_t first, std::int32_t last)
{
    std::vector<TextLink> met;
    std::int32_t end = 0;
    TextLink open;
    for (const MarkerRunView& run : runs) {
        end += run.length;
        // A marker is the last character of its run, hence one before the run's end.
        const std::int32_t at = end - 1;
        if (!run.marker)
            continue;
        // A start is paired with the next end. A second start before that end replaces the first,
        // and an end without an open start is ignored.
        if (run.subtype == kMarkerLinkStart) {
            open = {at, run.id, -1};
        } else if (run.subtype == kMarkerLinkEnd && open.startAt != -1) {
            open.endAt = at;
            // A link with markers at 2 and 8 meets [4, 6), since 2 < 6 and 8 >= 4. It does not
            // meet [0, 2), which stops before the start marker, nor [9, 12), which begins after
            // the end marker.
            if (open.startAt < last && at >= first)
                met.push_back(open);
            open = {};
        }
    }
    return met;
}

// The characters of [first, last) that are none of the links' markers.
std::int32_t TextLeftOf(const std::vector<TextLink>& links, std::int32_t first,
                        std::int32_t last)
{
    // For the range [2, 6) and a link with markers at 2 and 8, only the marker at 2 lies inside,
    // so 3 characters are left. Zero tells MarkTextForLink that there is no text to link.
    std::int32_t count = last - first;
    for (const TextLink& link : links)
        for (const std::int32_t at : {link.startAt, link.endAt})
            if (at >= first && at < last)
                --count;
    return count;
}

// A new link over [first, last), which the links `met` overlap or hold: one link over the
// range's text that keeps the items (and so the destination) of the first link met. The
// markers of every link met go (the further links' items are removed, kept in the removed
// list), then a start marker goes in before the text and an end marker after it, and the
// first link's items are bound to the new start. Each character put in or taken out is noted
// in *edits in the order it was done.
lc::ErrCode MergeLinksInRange(StoryStorage* storage, HcmContext* context,
                              const std::vector<TextLink>& met, std::int32_t first,
                              std::int32_t last, const std::uint8_t* typeSpec,
                              const std::uint8_t* paraSpec, const std::uint8_t* tabSpec,
                              LinkRef* made, std::vector<MarkEdit>* edits)
{
    std::vector<std::int32_t> gone;
    for (const TextLink& link : met)
        gone.insert(gone.end(), {link.startAt, link.endAt});
    // Deleting from the highest position down keeps the positions still waiting in `gone` valid,
    // since a deletion only shifts what follows it.
    std::sort(gone.begin(), gone.end(), std::greater<>());
    for (const std::int32_t at : gone) {
        if (const lc::ErrCode err = DeleteStoryText(storage, at, 1); err != lc::kNoErr)
            return err;
        if (edits)
            edits->push_back({at, -1});
        // The range follows its text. For [4, 6) and markers at 2 and 8, deleting 8 changes
        // nothing and deleting 2 gives [3, 5). A marker inside the range moves only `last`.
        if (at < first)
            --first;
        if (at < last)
            --last;
    }
    const std::int32_t storyId = storage->storyId;
    // Starts at 1 because the first link's items survive. The items are still found by the start
    // ids collected earlier, although those markers have already left the text.
    for (std::size_t i = 1; i < met.size(); ++i) {
        std::uint32_t ids[3] = {};
        if (context->ClassifySource({kHcmTextSource, storyId, met[i].startId}, &ids[0], &ids[1],
                                    &ids[2]) == lc::kNoErr)
            for (const std::uint32_t id : ids)
                if (id != 0)
                    lc::IgnoreCode(context->Remove(id), "an item already gone stays gone");
    }
    if (const lc::ErrCode err =
            InsertMarker(storage, first, kMarkerLinkStart, typeSpec, paraSpec, tabSpec);
        err != lc::kNoErr)
        return err;
    if (edits)
        edits->push_back({first, 1});
    // The start marker has pushed the text one to the right, so the end goes in at last + 1. For
    // [3, 5) the start stands at 3, the text at 4 and 5, and the end at 6.
    if (const lc::ErrCode err =
            InsertMarker(storage, last + 1, kMarkerLinkEnd, typeSpec, paraSpec, tabSpec);
        err != lc::kNoErr)
        return err;
    if (edits)
        edits->push_back({last + 1, 1});
    *made = {kHcmTextSource, storyId, MarkerIdAt(storage, first)};
    // The first link's items still name its deleted start marker. Binding them to the new start is
    // what carries its destination over to the merged link.
    std::uint32_t ids[3] = {};
    if (context->ClassifySource({kHcmTextSource, storyId, met.front().startId}, &ids[0],
                                &ids[1], &ids[2]) == lc::kNoErr)
        for (const std::uint32_t id : ids) {
            HcmItem* item = nullptr;
            if (id != 0 && context->FindById(id, &item) == lc::kNoErr)
                context->SetSource(item, *made);
        }
    context->SetModified(true);
    return lc::kNoErr;
}

// The layout text selection marked for a link: the markers put in, the selection moved with
// them and the story composed again from the range's start. *merged: other links were made
// one with the new link (their markers moved, so nothing can simply be taken out again).
lc::ErrCode MarkLayoutSelection(bool asSource, HcmContext* context, LinkRef* made,
                                StoryStorage** story, std::int32_t* first, bool* merged)
{
    // Both services are fetched before the story is touched, so a missing one cannot leave markers
    // in text that was never composed again.
    const EditServices* edit = nullptr;
    const ComposeServices* compose = nullptr;
    if (const lc::ErrCode err = GetServices(&edit, &compose); err != lc::kNoErr)
        return err;
    std::int32_t start = 0, length = 0, storyId = -1;
    StoryStorage* storage = nullptr;
    if (!edit->getTextSelRange(&start, &length, &storyId) ||
        edit->openSelectionStory(&storage) != lc::kNoErr || storage == nullptr)
        return kErrNoLinkableSelection;
    std::uint8_t type[kTypeSpecSize] = {};
    std::uint8_t para[kParaSpecSize] = {};
    std::uint8_t tab[kTabSpecSize] = {};
    // The markers are inserted with the selection's current typing formatting.
    edit->getTypingSpecs(type, para, tab);
    std::vector<MarkEdit> edits;
    const lc::ErrCode marked = MarkTextForLink(storage, asSource, start, start + length, type,
                                               para, tab, made, context, &edits);
    *merged = std::any_of(edits.begin(), edits.end(),
                          [](const MarkEdit& e) { return e.delta < 0; });
    // A failure without a merge leaves nothing for the selection to follow. Once a merge has
    // removed characters the function goes on despite the error, because the selection and the
    // layout must still follow the changed text.
    if (marked != lc::kNoErr && !*merged)
        return marked;
    *story = storage;
    *first = start;
    // The edits are replayed in the order they were made, because each position refers to the
    // story as it stood at that step.
    if (*merged) {
        for (const MarkEdit& e : edits)
            edit->adjustSelectionForEdit(storage, e.position, e.delta);
    } else if (length == 0) {
        // An empty range can only be an anchor here, as MarkTextForLink refuses a link source at a
        // caret. The caret steps over the new character.
        edit->advanceCaret(storage, 1);
    } else {
        edit->adjustSelectionForEdit(storage, start, 1);
    }
    // For a selection of [4, 6) the start marker is at 4 and the end marker at 7. After a merge
    // the replay has already accounted for the end marker.
    if (asSource && !*merged)
        edit->adjustSelectionForEdit(storage, start + length + 1, 1);
    PUBCONTEXT ctx = storage->context;
    // A merged link may have begun before the selection, so composing starts at the earliest edit:
    // a start marker removed at 2 moves it to 2 even when the selection began at 4.
    std::int32_t from = start;
    for (const MarkEdit& e : edits)
        from = std::min(from, e.position);
    const lc::ErrCode composed = compose->recomposeStoryFrom(storage->storyId, from, &ctx);
    // A marking error takes precedence over a composing error. *story is already set by now, so
    // after a failed composition ApplyToSelection can still take unmerged markers out.
    return marked != lc::kNoErr ? marked : composed;
}

// The markers MarkLayoutSelection put in taken out again, last first.
void UnmarkLayoutSelection(StoryStorage* storage, bool asSource, std::int32_t first,
                           std::int32_t length)
{
    const EditServices* edit = nullptr;
    const ComposeServices* compose = nullptr;
    if (GetServices(&edit, &compose) != lc::kNoErr)
        return;
    // `first` and `length` are those of the selection before marking. For 4 and 2 the end marker
    // is at 7 and must go first; deleting the start at 4 beforehand would shift it to 6. This does
    // not suit merged links, whose markers were placed differently.
    if (asSource) {
        lc::IgnoreCode(DeleteStoryText(storage, first + length + 1, 1), "the end goes with it");
        edit->adjustSelectionForEdit(storage, first + length + 1, -1);
    }
    lc::IgnoreCode(DeleteStoryText(storage, first, 1), "the text reads as before");
    edit->adjustSelectionForEdit(storage, first, -1);
    PUBCONTEXT ctx = storage->context;
    lc::IgnoreCode(compose->recomposeStoryFrom(storage->storyId, first, &ctx),
                   "composed again at the next change");
}

}  // namespace

std::vector<MarkerRunView> ReadMarkerRuns(StoryStorage* storage)
{
    std::vector<MarkerRunView> runs;
    // A null story or one without a marker list gives no runs, which callers treat as a story
    // without markers.
    const HSTORELIST markers = storage ? storage->lists[kSlotLinkMarkers] : 0;
    for (std::uint32_t i = 0; markers && i < FSGetListElementCount(markers); ++i) {
        INDEXMARKER run;
        // One unreadable run discards them all: positions are sums of run lengths, so a gap would
        // misplace every later marker.
        if (FSReadBytes(markers, static_cast<std::int32_t>(i), 1, &run) != lc::kNoErr)
            return {};
        const std::uint16_t length = run.length;
        const std::int32_t key = run.key;
        runs.push_back({length, run.kind == kMarkerKindPresent, run.subtype, key});
    }
    return runs;
}

lc::ErrCode MarkTextForLink(StoryStorage* storage, bool asSource, std::int32_t first,
                            std::int32_t last, const std::uint8_t* typeSpec,
                            const std::uint8_t* paraSpec, const std::uint8_t* tabSpec,
                            LinkRef* made, HcmContext* context, std::vector<MarkEdit>* edits)
{
    // `last` may equal the character count, so a range can reach the very end of the story.
    if (!storage || !made || first < 0 || last < first ||
        static_cast<std::uint32_t>(last) > StoryCharCount(storage))
        return lc::Fail(lc::kErrRefused);
    const std::vector<MarkerRunView> runs = ReadMarkerRuns(storage);
    // Looks at the whole story, not just the range, and comes before any insertion: one marker of
    // subtype 2 to 7 anywhere refuses both links and anchors.
    if (std::any_of(runs.begin(), runs.end(), [](const MarkerRunView& run) {
            return run.marker && run.subtype >= kMarkerIndexFirst && run.subtype < kMarkerLinkEnd;
        }))
        return kErrStoryCannotLink;
    if (asSource && first == last)
        return kErrNoLinkableSelection;
    if (asSource) {
        // Only link sources are merged; an anchor may go in between a link's markers without
        // affecting that link.
        const std::vector<TextLink> met = LinksMeetingRange(runs, first, last);
        if (!met.empty()) {
            // Nothing is changed for a range that holds nothing but the links' markers.
            if (!context || TextLeftOf(met, first, last) == 0)
                return kErrNoLinkableSelection;
            return MergeLinksInRange(storage, context, met, first, last, typeSpec, paraSpec,
                                     tabSpec, made, edits);
        }
    }
    const std::uint8_t subtype = asSource ? kMarkerLinkStart : kMarkerTextAnchor;
    if (const lc::ErrCode err = InsertMarker(storage, first, subtype, typeSpec, paraSpec, tabSpec);
        err != lc::kNoErr)
        return err;
    if (edits)
        edits->push_back({first, 1});
    if (asSource) {
        // The end's position allows for the start marker just inserted: for [4, 6) the text now
        // stands at 5 and 6, and the end goes in at 7.
        if (const lc::ErrCode err =
                InsertMarker(storage, last + 1, kMarkerLinkEnd, typeSpec, paraSpec, tabSpec);
            err != lc::kNoErr) {
            // A start without its end would pair with the next end marker found in the story, so
            // it is taken out again.
            lc::IgnoreCode(DeleteStoryText(storage, first, 1), "the text reads as before");
            return err;
        }
        if (edits)
            edits->push_back({last + 1, 1});
    }
    *made = {kHcmTextSource, storage->storyId, MarkerIdAt(storage, first)};
    return lc::kNoErr;
}

lc::ErrCode ApplyToSources(int kind, HcmContext* context, const std::vector<LinkRef>& sources,
                           SelectionRequest* request)
{
    if (!context || !request || kind < kApplyLinkSource || kind > kApplyTest)
        return lc::Fail(kErrHcmBadArgument);
    // Checked once for the whole call, before any source is changed, since both a new and an
    // existing hyperlink need a destination.
    if (kind == kApplyLinkSource && request->destId == 0)
        return lc::Fail(kErrHcmBadArgument);
    if (sources.empty())
        return kErrNoLinkableSelection;
    // Nothing is rolled back: when a later source fails, the items made or updated for earlier
    // ones remain, and request->item names the last of them.
    for (const LinkRef& source : sources) {
        if (const lc::ErrCode err = ApplyToSource(kind, context, source, request);
            err != lc::kNoErr)
            return err;
        if (request->firstOnly)
            break;
    }
    return lc::kNoErr;
}

lc::ErrCode SelectedObjectSources(bool firstOnly, std::vector<LinkRef>* out)
{
    // Clearing first means that a publication without a page yields an empty list together with
    // kNoErr.
    out->clear();
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.store == 0 || ctx.pageObjects == 0 || CurrentPub().page.objectListId == -1)
        return lc::kNoErr;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    // Ends the segment walk on leaving the function, including when firstOnly breaks off the loop
    // early.
    SegWalkEnder scope(&it);
    for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects | kWalkReadOnly, 0, 1); seg;
         seg = NextSegment(&it, 1)) {
        const SEGMENT s = *seg;
        const std::uint8_t kind = GetSegKind(s);
        constexpr std::uint16_t kMemberOfSelectedGroup = kSeg2GroupMember | kSeg2GroupSelected;
        // Both group bits must be set for a segment to be passed over. Members of a selected group
        // are left out this way, while a segment with only one of the bits still counts if it is
        // itself selected.
        if (kind == 0 || (s.flags & kSegDeleted) != 0 || (s.flags & kSegSelected) == 0 ||
            (s.flags2 & kMemberOfSelectedGroup) == kMemberOfSelectedGroup)
            continue;
        out->push_back({kind, s.key, -1});
        if (firstOnly)
            break;
    }
    return lc::kNoErr;
}

lc::ErrCode ApplyToSelection(int kind, HcmContext* context, SelectionRequest* request)
{
    if (!context || !request)
        return lc::Fail(kErrHcmBadArgument);
    const ToolsServices* tools = nullptr;
    if (const lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    const std::int16_t state = tools->toolState();
    if (state >= kFirstTextToolState && state <= kLastTextToolState) {
        const EditServices* edit = nullptr;
        if (const lc::ErrCode err = GetServices(&edit); err != lc::kNoErr)
            return err;
        std::int32_t start = 0, length = 0, storyId = -1;
        if (!edit->getTextSelRange(&start, &length, &storyId))
            return kErrNoLinkableSelection;
        // Answered before marking, so that a mere test never changes the story.
        if (kind == kApplyTest) {
            request->available = true;
            return lc::kNoErr;
        }
        const bool asSource = kind == kApplyLinkSource;
        LinkRef made{};
        StoryStorage* story = nullptr;
        std::int32_t first = 0;
        bool merged = false;
        lc::ErrCode err = MarkLayoutSelection(asSource, context, &made, &story, &first, &merged);
        // The item can be made only now, because its source is the id of the marker just inserted.
        // `length` still holds the selection's length before marking, which is what
        // UnmarkLayoutSelection expects.
        if (err == lc::kNoErr)
            err = ApplyToSources(kind, context, {made}, request);
        // Links made one stay so: the first link's items keep them linked as before.
        if (err != lc::kNoErr && story != nullptr && !merged)
            UnmarkLayoutSelection(story, asSource, first, length);
        return err;
    }
    if (state < kFirstObjectToolState || state > kLastObjectToolState)
        return kErrNoLinkableSelection;
    // Returning here keeps a publication without a page from being an error; a page with nothing
    // selected goes on to ApplyToSources and gets kErrNoLinkableSelection.
    if (CurrentPub().page.objectListId == -1)
        return lc::kNoErr;
    std::vector<LinkRef> sources;
    if (const lc::ErrCode err = SelectedObjectSources(request->firstOnly, &sources);
        err != lc::kNoErr)
        return err;
    return ApplyToSources(kind, context, sources, request);
}

lc::ErrCode RenameItem(HcmContext* context, std::uint32_t id, const std::string& name)
{
    if (!context)
        return lc::Fail(kErrHcmBadArgument);
    HcmItem* item = nullptr;
    if (const lc::ErrCode err = context->FindById(id, &item); err != lc::kNoErr)
        return err;
    if (name.empty() || (item->kind == kHcmKindUrl && !IsAcceptableUrl(name)))
        return kErrHcmBadArgument;
    // Comes before the lock and the name search, so confirming an unchanged name succeeds even for
    // an item whose name is locked.
    if (SameItemName(name, item->name))
        return lc::kNoErr;
    if (item->nameLocked)
        return kErrHcmNameLocked;
    HcmItem* other = nullptr;
    // The item's own unchanged name has already returned above, so a name found here counts as
    // taken.
    if (context->FindByName(name, &other) == lc::kNoErr)
        return kErrHcmNameTaken;
    item->name = name;
    context->SetModified(true);
    return lc::kNoErr;
}

std::vector<LinkRef> TextSourcesInRange(const std::vector<MarkerRunView>& runs,
                                        std::int32_t storyId, std::int32_t first,
                                        std::int32_t last)
{
    std::vector<LinkRef> out;
    // Drops a source only when it equals the one added just before it; a repeat further apart
    // stays in the list.
    const auto add = [&](std::int32_t id) {
        const LinkRef source{kHcmTextSource, storyId, id};
        if (out.empty() || !(out.back() == source))
            out.push_back(source);
    };
    std::int32_t end = 0;
    // The open link start: its position and id (-1 none).
    std::int32_t startAt = -1;
    std::int32_t startId = -1;
    for (const MarkerRunView& run : runs) {
        // An empty run has no last character; without this check `at` would point at the last
        // character of the run before it.
        if (run.length <= 0)
            continue;
        end += run.length;
        if (!run.marker)
            continue;
        const std::int32_t at = end - 1;   // the marker character ends its run
        // With a start at 4 and its end at 8, a caret at 6 touches the link, as does one at 8,
        // just before the end marker. A caret at 4 stands before the start marker and one at 9
        // after the end, so neither does.
        switch (run.subtype) {
        case kMarkerLinkStart:
            startAt = at;
            startId = run.id;
            break;
        case kMarkerLinkEnd:
            // The link from its start to this end touches the range.
            if (startId != -1 && startAt < last && at >= first)
                add(startId);
            startId = -1;
            break;
        case kMarkerTextAnchor:
            // A caret never touches an anchor, since no position is both >= first and < last when
            // the two are equal.
            if (at >= first && at < last)
                add(run.id);
            break;
        default: break;
        }
    }
    return out;
}

std::uint32_t MarkItemsOfSources(HcmContext* context, const std::vector<LinkRef>& sources)
{
    if (!context)
        return 0;
    // Old marks are cleared even when `sources` is empty, so a selection without links leaves
    // nothing marked.
    for (std::size_t i = 0; i < context->Count(); ++i)
        context->At(i)->marked = false;
    std::vector<std::uint32_t> found;
    for (const LinkRef& source : sources) {
        std::uint32_t ids[3] = {};
        if (context->ClassifySource(source, &ids[0], &ids[1], &ids[2]) != lc::kNoErr)
            continue;
        // The hyperlink of the source answers before its destination.
        for (const std::uint32_t id : {ids[1], ids[0]}) {
            HcmItem* item = nullptr;
            if (id == 0 || context->FindById(id, &item) != lc::kNoErr)
                continue;
            item->marked = true;
            found.push_back(id);
            // Each source adds at most one id, so a source with both a hyperlink and a destination
            // can still lead to a single answer.
            break;
        }
        // Marking is wider than the answer: both the destination and the hyperlink of the source
        // are marked, though only one was counted above.
        for (const std::uint32_t id : {ids[0], ids[1]}) {
            HcmItem* item = nullptr;
            if (id != 0 && context->FindById(id, &item) == lc::kNoErr)
                item->marked = true;
        }
    }
    std::erase(found, 0u);
    // Stepping back after an erase compares the same place again: {5, 5, 5} shrinks to {5, 5} and
    // then {5}. Comparing neighbours is enough, because only a list of equal ids can shrink to
    // one; {5, 7, 5} keeps three entries and answers 0.
    for (std::size_t i = 1; i < found.size(); ++i)
        if (found[i] == found[i - 1])
            found.erase(found.begin() + static_cast<std::ptrdiff_t>(i--));
    return found.size() == 1 ? found.front() : 0;
}
