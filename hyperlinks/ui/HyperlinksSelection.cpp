#include "hyperlinks/ui/HyperlinksSelection.h"

#include "hyperlinks/HyperContentManager.h"
#include "hyperlinks/online/WebUrl.h"

#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/Scopes.h"
#include "store/Segment.h"
#include "store/services/ToolsServices.h"

#include <cstring>
#include <memory>

namespace {

// The tool states of a text selection in the layout view, and those of the object tools.
constexpr std::int16_t kFirstTextToolState = 3;
constexpr std::int16_t kLastTextToolState = 5;
constexpr std::int16_t kFirstObjectToolState = 6;
constexpr std::int16_t kLastObjectToolState = 29;

std::uint32_t ItemKindOf(int kind)
{
    return kind == kApplyLinkSource ? kHcmKindHyperlink : kHcmKindAnchor;
}

// A hyperlink led to its destination alone, placed in the list under it: after the last of the
// destination's other hyperlinks, or right after the destination.
lc::ErrCode LeadTo(HcmContext* context, HcmItem* link, std::uint32_t destId)
{
    HcmItem* dest = nullptr;
    if (const lc::ErrCode err = context->FindById(destId, &dest); err != lc::kNoErr)
        return err;
    if (!link->Refs().empty() && link->Refs().front() == dest)
        return lc::kNoErr;
    if (const lc::ErrCode err = link->UnlinkAll(false); err != lc::kNoErr)
        return err;
    std::uint32_t after = dest->id;
    for (const HcmItem* partner : dest->Refs())
        if (IsHyperlinkKind(partner->kind) && partner != link)
            after = partner->id;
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
        std::string name = item->name;
        if (!request->asker.editName ||
            !request->asker.editName(*item, &name, request->asker.context))
            return kErrHcmDeclined;
        if (!SameItemName(name, item->name))
            if (const lc::ErrCode err = RenameItem(context, id, name); err != lc::kNoErr)
                return err;
    }
    if (kind == kApplyLinkSource)
        if (const lc::ErrCode err = LeadTo(context, item, request->destId); err != lc::kNoErr)
            return err;
    request->item = id;
    return lc::kNoErr;
}

lc::ErrCode ApplyToSource(int kind, HcmContext* context, const LinkRef& source,
                          SelectionRequest* request)
{
    if (kind == kApplyTest) {
        request->available = true;
        return lc::kNoErr;
    }
    std::uint32_t ids[3] = {};   // destination, hyperlink, STOR
    if (const lc::ErrCode err = context->ClassifySource(source, &ids[0], &ids[1], &ids[2]);
        err != lc::kNoErr && err != kErrHcmNotFound)
        return err;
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
    if (!request->quiet && request->asker.nameNew) {
        if (name.empty())
            if (const lc::ErrCode err = context->MakeDefaultName(made->kind, &name);
                err != lc::kNoErr)
                return err;
        if (!request->asker.nameNew(made->kind, &name, request->asker.context))
            return kErrHcmDeclined;
    }
    if (name.size() >= sizeof made->name)
        return lc::Fail(kErrHcmBadArgument);
    std::memcpy(made->name, name.c_str(), name.size());
    if (kind == kApplyLinkSource) {
        made->targetMode = kLCTargetById;
        made->target = &request->destId;
    }
    return CreateItemIn(context, *made, &request->item);
}

}  // namespace

lc::ErrCode ApplyToSources(int kind, HcmContext* context, const std::vector<LinkRef>& sources,
                           SelectionRequest* request)
{
    if (!context || !request || kind < kApplyLinkSource || kind > kApplyTest)
        return lc::Fail(kErrHcmBadArgument);
    if (kind == kApplyLinkSource && request->destId == 0)
        return lc::Fail(kErrHcmBadArgument);
    if (sources.empty())
        return kErrNoLinkableSelection;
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
    out->clear();
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.store == 0 || ctx.pageObjects == 0 || CurrentPub().page.objectListId == -1)
        return lc::kNoErr;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    SegWalkEnder scope(&it);
    for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects | kWalkReadOnly, 0, 1); seg;
         seg = NextSegment(&it, 1)) {
        const SEGMENT s = *seg;
        const std::uint8_t kind = GetSegKind(s);
        constexpr std::uint16_t kMemberOfSelectedGroup = kSeg2GroupMember | kSeg2GroupSelected;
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
    // FIXME(link markers): a text selection becomes a link source or an anchor through the
    // story's link markers; until they are made the text tools offer none.
    if (state >= kFirstTextToolState && state <= kLastTextToolState)
        return kErrNoLinkableSelection;
    if (state < kFirstObjectToolState || state > kLastObjectToolState)
        return kErrNoLinkableSelection;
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
    if (SameItemName(name, item->name))
        return lc::kNoErr;
    if (item->nameLocked)
        return kErrHcmNameLocked;
    HcmItem* other = nullptr;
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
        if (run.length <= 0)
            continue;
        end += run.length;
        if (!run.marker)
            continue;
        const std::int32_t at = end - 1;   // the marker character ends its run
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
            break;
        }
        for (const std::uint32_t id : {ids[0], ids[1]}) {
            HcmItem* item = nullptr;
            if (id != 0 && context->FindById(id, &item) == lc::kNoErr)
                item->marked = true;
        }
    }
    std::erase(found, 0u);
    for (std::size_t i = 1; i < found.size(); ++i)
        if (found[i] == found[i - 1])
            found.erase(found.begin() + static_cast<std::ptrdiff_t>(i--));
    return found.size() == 1 ? found.front() : 0;
}
