/*
 * Keeps a list of link frames for each publication and carries a press on a frame through to its
 * destination. Build walks the page's objects into frames, HitTest records the index of the frame
 * hit, and TrackLinkPress and FollowHitLink work from that index, so a hit test has to come before
 * them. The lists live in two maps, one by the handle a publication object holds and one by store,
 * and the first is preferred. The GoTo functions only return a code; FollowHitLink turns it into
 * an alert.
 */
#include "hyperlinks/links/LinkList.h"

#include "hyperlinks/HyperlinkController.h"
#include "hyperlinks/online/BrowserHandOff.h"
#include "hyperlinks/online/OnlinePrefs.h"
#include "hyperlinks/ui/HyperlinksSelection.h"

#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/PubDocument.h"
#include "store/Scopes.h"
#include "store/Threads.h"
#include "store/services/EditServices.h"
#include "store/services/ShellServices.h"
#include "store/services/ToolsServices.h"
#include "store/services/ViewServices.h"
#include "text/EditStory.h"
#include "text/Story.h"

#include "platform/plugmgr/EventDispatch.h"

#include <cstring>
#include <unordered_map>

namespace {

bool g_refreshSuppressed = false;

// The lists by store, used when the publication's object has no owned list under its handle.
std::unordered_map<std::uint32_t, std::unique_ptr<PubLinkList>>& Lists()
{
    static std::unordered_map<std::uint32_t, std::unique_ptr<PubLinkList>> lists;
    return lists;
}

// The lists that publication objects own, by the handle each keeps.
std::unordered_map<std::uint32_t, std::unique_ptr<PubLinkList>>& OwnedLists()
{
    static std::unordered_map<std::uint32_t, std::unique_ptr<PubLinkList>> lists;
    return lists;
}

std::unique_ptr<PubLinkList> MakeLinkList()
{
    auto list = std::make_unique<PubLinkList>();
    list->showFrames = OnlinePrefsNow().showSourceFrames;
    return list;
}

// The first destination a link source item leads to, when it is an anchor or a URL.
bool FollowableDestination(const HcmItem& hyperlink, const HcmItem** destination)
{
    if (!IsHyperlinkKind(hyperlink.kind) || hyperlink.Refs().empty())
        return false;
    // Only the first reference counts: an item whose first reference is of another kind is not
    // followable, even if a later one is a URL.
    const HcmItem* first = hyperlink.Refs().front();
    if (first->kind != kHcmKindAnchor && first->kind != kHcmKindUrl)
        return false;
    *destination = first;
    return true;
}

// The object at a found place; false when it cannot be read or is another object.
bool ReadObjectAt(const SEGREF& ref, SEGMENT* seg)
{
    HSTORELIST list = 0;
    if (FSOpenList(CurrentPub().store, ref.pos.listId, 0, &list) != lc::kNoErr)
        return false;
    ListCloser closer(list);
    std::uint8_t* element = nullptr;
    if (FSReadElement(list, ref.pos.index, &element, nullptr) != lc::kNoErr || !element)
        return false;
    // Copied out before the element is released, so the caller's record does not depend on the
    // open list.
    std::memcpy(seg, element, sizeof *seg);
    lc::IgnoreCode(FSReleaseElement(list), "read only");
    return seg->key == ref.key;
}

// The layer key of the object at a found place; -1 (shown) when it cannot be read.
std::int32_t LayerOfObjectAt(const SEGREF& ref)
{
    SEGMENT seg{};
    return ReadObjectAt(ref, &seg) ? seg.layerKey : -1;
}

// After a jump: the object of `key` on the page now in view selected alone and the view
// centred on it.
void SelectJumpTarget(std::int32_t key)
{
    SEGREF ref{};
    SEGMENT seg{};
    const EditServices* edit = nullptr;
    const ViewServices* view = nullptr;
    // Everything that can fail comes before the deselection, so a failure leaves the user's
    // selection as it was.
    if (FindSegByKey(key, &ref) == 0xFFFF || !ReadObjectAt(ref, &seg) ||
        GetServices(&edit) != lc::kNoErr || GetServices(&view) != lc::kNoErr)
        return;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    edit->deselectAll();
    edit->selectSegment(&ref, &ctx);
    const ShortRect bounds = seg.bounds;
    // The sum is formed as int and only the half is narrowed: edges at 20000 and 30000 add up to
    // 50000, too much for 16 bits, but give 25000.
    view->centerViewOnPagePoint(static_cast<std::int16_t>((bounds.left + bounds.right) / 2),
                                static_cast<std::int16_t>((bounds.top + bounds.bottom) / 2));
}

}  // namespace

lc::ErrCode ShowLinkJumpError(lc::ErrCode code)
{
    struct Alert {
        lc::ErrCode code;
        std::int16_t first, second;
    };
    static constexpr Alert kAlerts[] = {{kJumpNotFound, 7504, 7505},
                                        {kJumpLayerHidden, 7501, 7502},
                                        {kJumpOnMaster, 7507, 7508},
                                        {7, 7510, 7511},
                                        {8, 7513, 7514}};
    if (code == kJumpOpenFailed)
        return code;
    // The pair for a code without a row in the table, such as kJumpNoMemory or kJumpNoTextBlock. A
    // matching row replaces both ids.
    std::int16_t first = static_cast<std::int16_t>(kErrUrlNotHandedOver);
    std::int16_t second = kUrlNotHandedOverReason;
    for (const Alert& a : kAlerts)
        if (a.code == code) {
            first = a.first;
            second = a.second;
        }
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) == lc::kNoErr)
        shell->errorAlertWithReason(first, second);
    // The answer is the alert's string id, not the code passed in: kJumpNotFound (4) comes back as
    // 7504, even when the shell service is absent and nothing was shown.
    return first;
}

lc::ErrCode PubLinkList::Build()
{
    // Set by FollowHitLink during a jump. A refresh in that time keeps the old frames and the
    // current index.
    if (suppressed)
        return lc::kNoErr;
    // Emptied before the checks below, so a publication without a context or page objects ends
    // with no frames instead of those of the page before.
    Reset();
    HcmContext* context = CurrentContext();
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (!context || ctx.pageObjects == 0)
        return lc::kNoErr;
    const std::int16_t page = CurrentPub().settings.currentPage;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    SegWalkEnder scope(&it);
    for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects | kWalkReadOnly, 0, 1); seg;
         seg = NextSegment(&it, 1)) {
        const SEGMENT s = *seg;
        if ((s.flags & kSegDeleted) != 0)
            continue;
        // The -1 asks about the object itself rather than a marker in its text. Of the three ids
        // only the second is used, the hyperlink's, and 0 there means the object is no link
        // source.
        std::uint32_t ids[3] = {};
        if (context->ClassifySource({GetSegKind(s), s.key, -1}, &ids[0], &ids[1], &ids[2]) !=
                lc::kNoErr ||
            ids[1] == 0)
            continue;
        HcmItem* hyperlink = nullptr;
        const HcmItem* destination = nullptr;
        if (context->FindById(ids[1], &hyperlink) != lc::kNoErr ||
            !FollowableDestination(*hyperlink, &destination))
            continue;
        auto frame = std::make_unique<LinkFrame>();
        frame->kind = destination->kind == kHcmKindUrl ? kFrameToUrl : kFrameToAnchor;
        frame->key = s.key;
        frame->layer = s.layerKey;
        // The frame keeps ids instead of item pointers; FollowHitLink looks the destination up
        // again when it needs it.
        frame->itemId = hyperlink->id;
        frame->destinationId = destination->id;
        frame->destinationKind = destination->kind;
        AddObjectFrameRect(frame.get(), s, page);
        m_frames.push_back(std::move(frame));
    }
    return lc::kNoErr;
}

bool PubLinkList::HitTest(ShortPoint point)
{
    // Backwards, so the frame added last wins where frames overlap: if frames 1 and 2 both hold
    // the point, the current one becomes 2.
    for (std::size_t i = m_frames.size(); i-- > 0;)
        if (m_frames[i]->HitTest(point)) {
            m_current = static_cast<std::int32_t>(i);
            return true;
        }
    // A miss also clears the current frame, so a press or follow after it finds nothing to act on.
    m_current = -1;
    return false;
}

const LinkFrame* PubLinkList::Current() const
{
    return m_current >= 0 && static_cast<std::size_t>(m_current) < m_frames.size()
               ? m_frames[static_cast<std::size_t>(m_current)].get()
               : nullptr;
}

PubLinkList* CurrentLinkList()
{
    const HSTORE store = CurrentPub().store;
    if (!store)
        return nullptr;
    if (const PubDocument* document = CurrentPubDocument())
        if (const auto owned = OwnedLists().find(document->LinkList());
            owned != OwnedLists().end())
            return owned->second.get();
    // The lookup inserts an empty slot for a store seen for the first time, which is filled just
    // below.
    std::unique_ptr<PubLinkList>& list = Lists()[static_cast<std::uint32_t>(store)];
    if (!list)
        list = MakeLinkList();
    return list.get();
}

std::uint32_t CreatePubLinkList()
{
    static std::uint32_t last = 0;
    std::uint32_t handle = ++last;
    // 0 is kept to mean no list, so when the counter wraps from 0xFFFFFFFF to 0 the next number,
    // 1, is taken.
    if (handle == 0)
        handle = ++last;
    OwnedLists()[handle] = MakeLinkList();
    return handle;
}

void DeletePubLinkList(std::uint32_t handle)
{
    // Destroys the list and its frames, so pointers to them must not be kept past this call. An
    // unknown handle is ignored.
    OwnedLists().erase(handle);
}

void ForgetLinkList(std::uint32_t store)
{
    Lists().erase(store);
}

void SetHyperlinkRefreshSuppressed(bool on)
{
    g_refreshSuppressed = on;
}

lc::ErrCode RefreshHyperlinkState()
{
    PubLinkList* list = g_refreshSuppressed ? nullptr : CurrentLinkList();
    if (!list)
        return lc::kNoErr;
    // Read again at each refresh, so a changed preference reaches a list that already exists.
    list->showFrames = OnlinePrefsNow().showSourceFrames;
    const lc::ErrCode err = list->Build();
    if (err != lc::kNoErr) {
        ShowLinkJumpError(err);
        return err;
    }
    // Under the hand tool the frames are drawn by the paint that follows.
    const ToolsServices* tools = nullptr;
    if (list->showFrames && list->Count() > 0 && GetServices(&tools) == lc::kNoErr) {
        const std::int16_t state = tools->toolState();
        if (state == 28 || state == 36 || state == 37)
            tools->invalPubView();
    }
    return lc::kNoErr;
}

void DrawLinkFrames()
{
    const PubLinkList* list = CurrentLinkList();
    const ViewServices* view = nullptr;
    if (!list || list->suppressed || !list->showFrames || GetServices(&view) != lc::kNoErr ||
        view->isPrinting())
        return;
    for (std::size_t i = 0; i < list->Count(); ++i)
        for (const Quad& q : list->At(i).OutlineQuads())
            for (int corner = 0; corner < 4; ++corner)
                view->drawLine(q.points[corner], q.points[(corner + 1) % 4]);
}

bool HitLinkFrame(ShortPoint point)
{
    PubLinkList* list = CurrentLinkList();
    return list && list->HitTest(point);
}

bool TrackPressOnFrame(const LinkFrame& frame, LinkPressPoll poll, LinkFrameInvert invert,
                       void* context)
{
    bool inverted = false;
    // Starts as true, so without any poll the press counts as released inside.
    bool inside = true;
    ShortPoint point{};
    while (poll && poll(&point, context)) {
        inside = frame.HitTest(point);
        // Inverts only when the pointer crosses the edge. For polls inside, inside, outside,
        // inside it inverts at the first, third and fourth, and the call after the loop makes
        // four, an even number that restores the screen.
        if (inside != inverted && invert) {
            invert(frame, context);
            inverted = inside;
        }
    }
    if (inverted && invert)
        invert(frame, context);
    return inside;
}

bool TrackLinkPress(LinkPressPoll poll, LinkFrameInvert invert, void* context)
{
    PubLinkList* list = CurrentLinkList();
    const LinkFrame* frame = list ? list->Current() : nullptr;
    return frame && TrackPressOnFrame(*frame, poll, invert, context);
}

lc::ErrCode GoToObjectDestination(std::int32_t key)
{
    SEGREF ref{};
    if (FindSegByKey(key, &ref) == 0xFFFF)
        return kJumpNotFound;
    // The layer is tested before the master page, so an object that is on a hidden layer and on a
    // master gives kJumpLayerHidden.
    if (const std::int32_t layer = LayerOfObjectAt(ref); layer != -1 && IsLayerShown(layer) == 0)
        return kJumpLayerHidden;
    if (ref.pos.state == kRefStateMasterList)
        return kJumpOnMaster;
    const lc::ErrCode err = GoToObjectPage(&ref);
    // A listener of event 41 that keeps the page is no failure of the jump.
    if (err == lc::kErrRefused)
        return lc::kNoErr;
    // A refused page turn has already returned above, so the selection changes only when the jump
    // went through.
    if (err == lc::kNoErr && OnlinePrefsNow().selectDestination)
        SelectJumpTarget(key);
    return err;
}

lc::ErrCode GoToTextDestination(std::int32_t storyId, std::int32_t markerId)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* story = nullptr;
    if (ctx.store == 0 || OpenStoryStorage(&ctx, storyId, 0, &story) != lc::kNoErr || !story)
        return kJumpNotFound;
    std::int32_t end = 0;
    std::int32_t at = -1;
    for (const MarkerRunView& run : ReadMarkerRuns(story)) {
        end += run.length;
        if (run.marker && run.id == markerId) {
            // The marker is the last character of its run. With runs of 5 and 3 characters and the
            // marker in the second, end is 8, the marker is at 7 and the caret goes to 8.
            at = end - 1;
            break;
        }
    }
    lc::IgnoreCode(CloseStoryStorage(story), "opened read-only");
    if (at < 0)
        return kJumpNotFound;
    const EditServices* edit = nullptr;
    if (const lc::ErrCode err = GetServices(&edit); err != lc::kNoErr)
        return err;
    // Text on no page is not found either (its alert names the destination).
    if (edit->findPageOfTextPos(storyId, at) == kPageOfTextNotPlaced)
        return kJumpNotFound;
    // The caret just after the anchor's marker, where its text begins.
    const lc::ErrCode err = GoToStoryPosInLayout(storyId, at + 1, 0);
    if (err == kErrStoryHasNoBlocks)
        return kJumpNotFound;
    // A listener of event 41 that keeps the page is no failure of the jump.
    return err == lc::kErrRefused ? lc::kNoErr : err;
}

lc::ErrCode GoToDestinationOf(const LinkRef& target)
{
    if (target.kind == kHcmTextSource)
        return GoToTextDestination(target.key, target.id);
    // An object target must carry the id -1; any other id names something inside the object, which
    // cannot be gone to here.
    return target.id == -1 ? GoToObjectDestination(target.key) : kJumpNotFound;
}

lc::ErrCode FollowHitLink()
{
    PubLinkList* list = CurrentLinkList();
    const LinkFrame* frame = list ? list->Current() : nullptr;
    HcmContext* context = CurrentContext();
    if (!frame || !context)
        return lc::kNoErr;
    // The page turn rebuilds the lists: nothing of the frame is read after it.
    std::uint32_t itemId = frame->itemId;
    const std::uint32_t destinationId = frame->destinationId;
    if (LCEventVetoed(LCSetupAndDispatchEvent(kEventFollowHyperlink, &itemId)))
        return lc::kNoErr;
    HcmItem* destination = nullptr;
    // Looked up only after the event, so a destination that is gone by then ends in the not-found
    // alert instead of a stale pointer.
    if (context->FindById(destinationId, &destination) != lc::kNoErr) {
        ShowLinkJumpError(kJumpNotFound);
        return kJumpNotFound;
    }
    if (destination->kind == kHcmKindUrl)
        return OpenUrlInBrowser(destination->name);   // shows its own alert
    // Copied, so that the jump does not read from the item while the page changes.
    const LinkRef target = destination->source;
    // Keeps Build and DrawLinkFrames from working on this list during the jump. It has to be
    // cleared before the Build at the end, which would otherwise return early with the old page's
    // frames.
    list->suppressed = true;
    const lc::ErrCode err = GoToDestinationOf(target);
    list->suppressed = false;
    if (err != lc::kNoErr) {
        ShowLinkJumpError(err);
        return err;
    }
    // The frames of the page now in view (the publication may have changed with the jump).
    if (PubLinkList* now = CurrentLinkList())
        return now->Build();
    return lc::kNoErr;
}
