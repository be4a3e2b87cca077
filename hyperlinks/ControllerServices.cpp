#include "hyperlinks/ControllerServices.h"

#include "hyperlinks/HyperlinkController.h"
#include "hyperlinks/TextLinkMarkers.h"
#include "hyperlinks/links/LinkList.h"
#include "hyperlinks/ui/QuestionDialogs.h"

#include "foundation/ResourceStrings.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/Scopes.h"
#include "store/Segment.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/ToolsServices.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

struct ControllerState {
    std::int32_t hold = 0;
    bool linkIdTracking = true;
    bool askedOnce = false;
    // Grouping: the one selected group whose hyperlinks the new group takes over.
    bool groupPending = false;
    std::int32_t groupKey = -1;
};

ControllerState& State()
{
    static ControllerState state;
    return state;
}

// The questions before the content's item of a class is dropped for the frame's.
constexpr std::uint32_t kAskDropHyperlink = 13031;
constexpr std::uint32_t kAskDropDestination = 13030;
constexpr std::uint32_t kAskDropStor = 13056;
// The question before several groups that carry hyperlinks are grouped.
constexpr std::uint32_t kAskGroupHyperlinks = 13042;

LinkRef ObjectRef(const SEGMENT& seg)
{
    return {GetSegKind(seg), seg.key, -1};
}

bool& MovedFlag(HcmItem* item)
{
    if (IsHyperlinkKind(item->kind))
        return item->movedLink;
    if (IsStorKind(item->kind))
        return item->movedStor;
    return item->movedDest;
}

// The item of each class on the source: hyperlink, destination, STOR (0: none).
struct ClassIds {
    std::uint32_t ids[3] = {};
};

ClassIds IdsOn(const HcmContext& context, const LinkRef& source)
{
    std::uint32_t destination = 0, hyperlink = 0, stor = 0;
    ClassIds out;
    if (context.ClassifySource(source, &destination, &hyperlink, &stor) == lc::kNoErr) {
        out.ids[0] = hyperlink;
        out.ids[1] = destination;
        out.ids[2] = stor;
    }
    return out;
}

bool TypingText()
{
    const ToolsServices* tools = nullptr;
    if (GetServices(&tools) != lc::kNoErr)
        return false;
    const std::int16_t state = tools->toolState();
    return state == 3 || state == 5;
}

lc::ErrCode HyperContentConsent(const SEGMENT* object, const SEGMENT* frame, std::int16_t moving,
                                bool quiet)
{
    HcmContext* context = object && frame ? CurrentContext() : nullptr;
    if (!context)
        return lc::kNoErr;
    return HandFrameItems(context, ObjectRef(*object), ObjectRef(*frame), moving == 0, quiet);
}

// A frame's content record goes: the items it had handed to the frame stay the frame's (their
// moved flags cleared, nothing comes back to a content that is no more), except its STOR item,
// which goes with it.
lc::ErrCode HyperContentRemoveItem(const SEGMENT* content)
{
    HcmContext* context = content ? CurrentContext() : nullptr;
    if (!context || content->frameKey == -1)
        return lc::kNoErr;
    // The frame's items are those on its key (keys name one object of any kind).
    std::vector<std::uint32_t> handed;
    for (std::size_t i = 0; i < context->Count(); ++i) {
        HcmItem* item = context->At(i);
        if (item->source.kind != kHcmTextSource && item->source.key == content->frameKey &&
            item->source.id == -1 && MovedFlag(item)) {
            MovedFlag(item) = false;
            if (IsStorKind(item->kind))
                handed.push_back(item->id);
        }
    }
    for (std::uint32_t id : handed)
        if (const lc::ErrCode err = context->Remove(id); err != lc::kNoErr)
            return err;
    return lc::kNoErr;
}

std::uint32_t CreateLinkList(std::uint16_t, std::uint16_t)
{
    return CreatePubLinkList();
}

// The text block's frames are no longer where they were: the hand follows none of the current
// list's frames until the list is built again.
void UpdateStoryLinksOnBlockDelete(HSTORE store, std::int32_t, std::int32_t)
{
    if (store != CurrentPub().store)
        return;
    if (PubLinkList* list = CurrentLinkList())
        list->Reset();
}

// The story editor covers the page: its frames are not followed while it is in front.
lc::ErrCode NotifyStoryEditorOpened()
{
    if (PubLinkList* list = CurrentLinkList())
        list->Reset();
    return lc::kNoErr;
}

lc::ErrCode RebindPublicationHyperlinks()
{
    if (IsHyperContentHeld())
        return lc::kNoErr;
    if (HcmContext* context = CurrentContext())
        VerifyItems(context);
    return lc::kNoErr;
}

// Grouping: the selected groups of the page that carry a destination or a hyperlink; more than
// one is asked about first (any answer but OK gives 25003), exactly one hands its items to the
// new group.
lc::ErrCode PrepareGroupHyperlinks(std::uint32_t* data)
{
    if (data)
        *data = 0;
    State().groupPending = false;
    HcmContext* context = CurrentContext();
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (!context || ctx.pageObjects == 0 || context->Count() == 0)
        return lc::kNoErr;
    std::vector<std::int32_t> groups;
    {
        SEGITER it;
        InitSegIter(&it, ctx.store);
        SegWalkEnder scope(&it);
        for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkGroups | kWalkReadOnly, 0, 1); seg;
             seg = NextSegment(&it, 1)) {
            if (GetSegKind(*seg) != kSegKindGroup || (seg->flags & kSegSelected) == 0 ||
                (seg->flags & kSegDeleted) != 0)
                continue;
            const ClassIds ids = IdsOn(*context, ObjectRef(*seg));
            if (ids.ids[0] != 0 || ids.ids[1] != 0)
                groups.push_back(std::int32_t{seg->key});
        }
    }
    if (groups.size() > 1 && !AskHyperlinksQuestion(lc::ResText(kAskGroupHyperlinks)))
        return kErrHyperContentRefused;
    if (groups.size() == 1) {
        State().groupPending = true;
        State().groupKey = groups.front();
        if (data)
            *data = 1;
    }
    return lc::kNoErr;
}

lc::ErrCode MergeGroupHyperlinks(std::uint32_t data, std::int32_t groupKey)
{
    ControllerState& s = State();
    const bool pending = s.groupPending && data != 0;
    s.groupPending = false;
    HcmContext* context = pending ? CurrentContext() : nullptr;
    if (!context)
        return lc::kNoErr;
    const LinkRef to{kSegKindGroup, groupKey, -1};
    for (std::uint32_t id : ItemsOn(*context, {kSegKindGroup, s.groupKey, -1})) {
        HcmItem* item = nullptr;
        if (context->FindById(id, &item) == lc::kNoErr)
            context->SetSource(item, to);
    }
    return lc::kNoErr;
}

// The marks the selection of objects gave the items cleared; the palette shows them at its
// next refresh.
void ResetHyperlinkMarks()
{
    HcmContext* context = CurrentContext();
    if (!context)
        return;
    for (std::size_t i = 0; i < context->Count(); ++i)
        context->At(i)->marked = false;
}

}  // namespace

lc::ErrCode HandFrameItems(HcmContext* context, const LinkRef& content, const LinkRef& frame,
                           bool intoFrame, bool noAsk)
{
    if (!context)
        return lc::kNoErr;
    static constexpr std::uint32_t kQuestions[3] = {kAskDropHyperlink, kAskDropDestination,
                                                    kAskDropStor};
    const ClassIds onContent = IdsOn(*context, content);
    const ClassIds onFrame = IdsOn(*context, frame);
    for (int slot = 0; slot < 3; ++slot) {
        const std::uint32_t from = intoFrame ? onContent.ids[slot] : onFrame.ids[slot];
        HcmItem* item = nullptr;
        if (from == 0 || context->FindById(from, &item) != lc::kNoErr)
            continue;
        if (!intoFrame) {
            if (!MovedFlag(item))
                continue;
            MovedFlag(item) = false;
            context->SetSource(item, content);
            continue;
        }
        if (onFrame.ids[slot] != 0) {
            if (!noAsk && !AskHyperlinksQuestion(lc::ResText(kQuestions[slot])))
                return kErrHyperContentRefused;
            if (const lc::ErrCode err = context->Remove(from); err != lc::kNoErr)
                return err;
            continue;
        }
        context->SetSource(item, frame);
        MovedFlag(item) = true;
    }
    return lc::kNoErr;
}

std::uint32_t VerifyItems(HcmContext* context)
{
    if (!context || TypingText())
        return 0;
    // The bound markers of each story that holds text-anchored items, read once.
    std::unordered_map<std::int32_t, std::unordered_set<std::int32_t>> markers;
    std::unordered_set<std::int32_t> unreadable;
    std::vector<std::uint32_t> gone;
    const HSTORE store = static_cast<HSTORE>(context->Publication());
    for (std::size_t i = 0; i < context->Count(); ++i) {
        const HcmItem* item = context->At(i);
        if (item->source.kind != kHcmTextSource || item->source.id == -1)
            continue;
        const std::int32_t story = item->source.key;
        if (unreadable.count(story) != 0)
            continue;
        auto found = markers.find(story);
        if (found == markers.end()) {
            std::vector<LinkRef> bound;
            if (!StoryBoundMarkers(store, story, &bound)) {
                unreadable.insert(story);
                continue;
            }
            std::unordered_set<std::int32_t> ids;
            for (const LinkRef& ref : bound)
                ids.insert(ref.id);
            found = markers.emplace(story, std::move(ids)).first;
        }
        if (found->second.count(item->source.id) == 0)
            gone.push_back(item->id);
    }
    std::uint32_t removed = 0;
    for (std::uint32_t id : gone)
        if (context->Remove(id) == lc::kNoErr)
            ++removed;
    return removed;
}

bool IsLinkIdTrackingOn()
{
    return State().linkIdTracking;
}

bool IsHyperContentHeld()
{
    return State().hold != 0;
}

bool WasDeletionAsked()
{
    return State().askedOnce;
}

void SetDeletionAsked()
{
    State().askedOnce = true;
}

void InstallControllerServices(HyperlinkServices* t)
{
    t->hyperContentConsent = &HyperContentConsent;
    t->hyperContentRemoveItem = &HyperContentRemoveItem;
    t->resetHyperlinkPending = [] { State().askedOnce = false; };
    t->setLinkIdTracking = [](std::int16_t on) { State().linkIdTracking = on != 0; };
    t->setHyperContentHold = [](std::int16_t on) { State().hold = on; };
    t->rebindPublicationHyperlinks = &RebindPublicationHyperlinks;
    // The current publication's hyper-content is there for the work done while it is current;
    // every context stays until its publication closes.
    t->selectHyperContentPub = [](std::int16_t on) {
        if (on)
            static_cast<void>(CurrentContext());
    };
    t->prepareGroupHyperlinks = &PrepareGroupHyperlinks;
    t->resetHyperlinkMarks = &ResetHyperlinkMarks;
    t->mergeGroupHyperlinks = &MergeGroupHyperlinks;
    t->createLinkList = &CreateLinkList;
    t->deleteLinkList = &DeletePubLinkList;
    t->updateStoryLinksOnBlockDelete = &UpdateStoryLinksOnBlockDelete;
    t->notifyStoryEditorOpened = &NotifyStoryEditorOpened;
}
