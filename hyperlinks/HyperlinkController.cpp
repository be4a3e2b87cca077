/*
 * Keeps one hyper-content context for each store and carries out the program's hyperlink services
 * on it. A context is read from the file when the publication is opened or when first asked for,
 * changed in memory, written by SaveCurrentHyperContent and dropped by ForgetContext; the map
 * behind Contexts() is the state that these share. Navigation history is kept apart from it and
 * reached through the current document, and StepHistory moves it together with the page shown.
 * RegisterHyperlinkServices ties everything together by filling one service table and registering
 * it.
 */
#include "hyperlinks/HyperlinkController.h"

#include "hyperlinks/ControllerServices.h"
#include "hyperlinks/HyperContentManager.h"
#include "hyperlinks/HyperContentStorage.h"
#include "hyperlinks/TextLinkMarkers.h"
#include "hyperlinks/links/LinkList.h"
#include "hyperlinks/ui/HyperlinksPane.h"

#include "store/NeutralServices.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/Predicates.h"
#include "store/Scopes.h"
#include "store/PubDocument.h"
#include "store/Segment.h"
#include "store/StorageCallbacks.h"
#include "store/services/HyperlinkServices.h"

#include "platform/plugmgr/EventDispatch.h"

#include <cstring>
#include <memory>
#include <unordered_map>

namespace {

// The map owns the contexts through unique_ptr, so a context keeps its address when the map grows;
// pointers to it end when its entry is erased.
std::unordered_map<HSTORE, std::unique_ptr<HcmContext>>& Contexts()
{
    static std::unordered_map<HSTORE, std::unique_ptr<HcmContext>> contexts;
    return contexts;
}

HSTORAGE RootStorageOf(HSTORE store)
{
    // With no store the root is 0, which SaveContext takes as nothing to write and LoadContext as
    // no hyper-content.
    return store ? GetSpecStorage(FSGetFileSpec(store)) : 0;
}

LinkRef ObjectSource(const SEGMENT& seg)
{
    // An object is named by its kind and key, with -1 in the id place. CopyObjectHyperlink and
    // LinkObjectToNamed build the same triple, and must go on doing so for their items to be found
    // here.
    return {GetSegKind(seg), seg.key, -1};
}


void DeleteObjectHyperlink(SEGMENT* seg)
{
    HcmContext* context = seg ? CurrentContext() : nullptr;
    if (!context)
        return;
    // ItemsOn gives a list of its own, so removing items does not disturb the loop.
    for (std::uint32_t id : ItemsOn(*context, ObjectSource(*seg)))
        lc::IgnoreCode(context->Remove(id), "found just now");
}

// The items the object's deletion took out, back in their places with their links: the
// destinations first, so that each hyperlink finds its destination there.
void RestoreObjectHyperlink(const SEGMENT* seg)
{
    HcmContext* context = seg ? CurrentContext() : nullptr;
    if (!context)
        return;
    for (std::uint32_t id : context->RemovedOn(ObjectSource(*seg)))
        lc::IgnoreCode(context->RestoreRemoved(id), "its id is kept free while it is removed");
}

bool HasHyperlink(const SEGMENT* seg)
{
    HcmContext* context = seg ? CurrentContext() : nullptr;
    HcmItem* item = nullptr;
    // No kind is passed, so this is not limited to hyperlinks, unlike the search in
    // ObjectHyperlinkTarget.
    return context && context->FindBySource(ObjectSource(*seg), &item) == lc::kNoErr;
}

// Object sources are ids that do not move with the object: nothing to bring up to date.
lc::ErrCode UpdateObjectHyperlinks(SEGMENT*)
{
    return lc::kNoErr;
}

void DeleteStoryHyperlinks(HSTORE store, std::int32_t storyId)
{
    // Takes the context of the given store, which need not be the current one, and only if it is
    // in memory; nothing is loaded for a deletion.
    HcmContext* context = ContextOf(store, false);
    if (!context)
        return;
    for (std::uint32_t id : context->ItemsOfStory(storyId))
        lc::IgnoreCode(context->Remove(id), "found just now");
}

// Makes no second item: each item found on the old kind is itself given the new kind, with the key
// unchanged.
lc::ErrCode CopyObjectHyperlink(std::uint8_t kind, std::int32_t key, std::uint8_t newKind)
{
    HcmContext* context = CurrentContext();
    if (!context)
        return lc::kNoErr;
    const LinkRef from{kind, key, -1};
    // The ids are collected before any source changes, so the search is not affected by the items
    // already moved.
    for (std::uint32_t id : ItemsOn(*context, from)) {
        HcmItem* item = nullptr;
        if (context->FindById(id, &item) == lc::kNoErr)
            context->SetSource(item, {newKind, key, -1});
    }
    return lc::kNoErr;
}

bool ObjectHyperlinkTarget(const SEGMENT* seg, char* name, std::size_t size)
{
    HcmContext* context = seg && name && size > 0 ? CurrentContext() : nullptr;
    HcmItem* link = nullptr;
    if (!context ||
        context->FindBySourceAndKind(ObjectSource(*seg), kHcmKindHyperlink, true, &link) !=
            lc::kNoErr)
        return false;
    // The first partner on the destination side decides. If its name is empty or does not fit, the
    // answer is false and the caller's buffer is untouched; names are not cut. A buffer of 32
    // takes up to 31 characters and the NUL.
    for (const HcmItem* partner : link->Refs()) {
        if (!IsDestinationSide(partner->kind))
            continue;
        if (partner->name.empty() || partner->name.size() >= size)
            return false;
        std::memcpy(name, partner->name.c_str(), partner->name.size() + 1);
        return true;
    }
    return false;
}

lc::ErrCode LinkObjectToNamed(const SEGMENT* seg, const char* name, bool* linked)
{
    if (!seg || !name || !linked)
        return lc::Fail(kErrHcmBadArgument);
    *linked = false;
    HcmContext* context = CurrentContext();
    if (!context)
        return kErrHcmNoContext;
    LCItemRequest request{};
    request.kind = kHcmKindHyperlink;
    request.source = {GetSegKind(*seg), seg->key, -1};
    request.targetMode = kLCTargetByName;
    request.target = name;
    std::uint32_t id = 0;
    const lc::ErrCode err = CreateItemIn(context, request, &id);
    // No destination of that name is not an error: the call succeeds with *linked still false, so
    // callers must look at *linked as well as at the code.
    if (err == kErrHcmNotFound)
        return lc::kNoErr;
    *linked = err == lc::kNoErr;
    return err;
}

void PushHistoryPosition()
{
    if (NavigationHistory* history = CurrentHistory())
        history->PushPosition(CurrentHistoryPosition());
}

void SnapshotNavigationHistory()
{
    if (NavigationHistory* history = CurrentHistory())
        history->SaveHistory();
}

lc::ErrCode SaveHyperContent()
{
    return SaveCurrentHyperContent();
}

// The current publication's hyper-content read when it has none in memory yet (a publication
// made current for a while keeps what it has). A damaged stream is answered once, at the
// load, so that its alert is shown once; no hyper-content at all is no error.
std::int16_t OpenHyperContentPools()
{
    const HSTORE store = CurrentPub().store;
    // With a context already in memory the file is not read again, since LoadCurrentHyperContent
    // would discard the unsaved changes in it.
    if (!store || ContextOf(store, false))
        return 0;
    const lc::ErrCode err = LoadCurrentHyperContent();
    // Items whose text markers did not come with the file are gone with them; what a damaged
    // stream left unread stays as the file holds it.
    if (err == lc::kNoErr)
        if (HcmContext* context = ContextOf(store, false))
            VerifyItems(context);
    return err == kErrHcmNoHyperContent ? std::int16_t{0} : static_cast<std::int16_t>(err);
}

std::int16_t CloseHyperContentPub(std::int16_t saveChanges)
{
    lc::ErrCode err = lc::kNoErr;
    // Saving comes first because it needs the context in memory. The context is then forgotten
    // whatever the save answered, and a failure reaches the caller only through the code returned.
    if (saveChanges)
        err = SaveCurrentHyperContent();
    ForgetContext(CurrentPub().store);
    return err;
}

std::uint32_t CreateNavigationHistory()
{
    return CreateHistory();
}

void DeleteNavigationHistory(std::uint32_t history)
{
    DeleteHistory(history);
}

}  // namespace

HcmContext* ContextOf(HSTORE store, bool create)
{
    // Without a store the answer is null, and without `create` it is null for a store that has no
    // context yet. The pointer belongs to the map, so callers must not delete it or keep it past
    // ForgetContext.
    if (!store)
        return nullptr;
    auto& contexts = Contexts();
    if (const auto found = contexts.find(store); found != contexts.end())
        return found->second.get();
    if (!create)
        return nullptr;
    // The contexts of stores closed without their hyper-content being closed go first.
    std::erase_if(contexts,
                  [](const auto& entry) { return FSGetFileSpec(entry.first) == nullptr; });
    // Added only after the sweep, which could otherwise meet the new entry too.
    return contexts.emplace(store, std::make_unique<HcmContext>(store)).first->second.get();
}

HcmContext* CurrentContext()
{
    const HSTORE store = CurrentPub().store;
    if (HcmContext* context = ContextOf(store, false))
        return context;
    // The load creates the context before it reads, so even a failed read leaves one for the call
    // below to find. Null is left for the case of no current store.
    lc::IgnoreCode(LoadCurrentHyperContent(), "a damaged stream is kept as it is; an empty "
                                              "context stands for what could not be read");
    return ContextOf(store, false);
}

void ForgetContext(HSTORE store)
{
    // The link list kept for the store goes together with its context, so that the list does not
    // outlast the items.
    ForgetLinkList(static_cast<std::uint32_t>(store));
    Contexts().erase(store);
}

lc::ErrCode LoadCurrentHyperContent()
{
    const HSTORE store = CurrentPub().store;
    if (!store)
        return kErrHcmNoContext;
    // Reading appends to the context, and DecodeObjectList refuses an id that is already there; a
    // reload into the old context would fail on its first repeated item.
    ForgetContext(store);
    HcmContext* context = ContextOf(store, true);
    if (!context)
        return lc::Fail(kErrHcmNoMemory);
    const lc::ErrCode err = LoadContext(RootStorageOf(store), context, kHcmObjectListName);
    // Switched on only once the items are in, so that filling the context from the file is over
    // before changes count. It is done after a failed load too, as the context stays in use.
    context->TellStoreOfChanges(true);
    return err;
}

lc::ErrCode SaveCurrentHyperContent()
{
    const HSTORE store = CurrentPub().store;
    HcmContext* context = ContextOf(store, false);
    // A context that was never loaded cannot have changed, so the file already holds what it
    // should.
    if (!context)
        return lc::kNoErr;
    const HSTORAGE root = RootStorageOf(store);
    lc::ErrCode err = SaveContext(root, *context, kHcmObjectListName);
    // A store with nothing unsaved (the file was just written whole by a copy) commits no more
    // of its own, so the file is committed here; otherwise the store's save that follows
    // commits the hyper-content with everything else.
    if (err == lc::kNoErr && root != 0 && FSHasChanges(store) == 0 && FSIsReadOnly(store) == 0 &&
        !SUCCEEDED(StorageCommit(root, 0)))
        err = lc::Fail(kErrHcmStorageOpen);
    // The mark is cleared only when both the write and any commit succeeded; after a failure the
    // context still counts as modified.
    if (err == lc::kNoErr) {
        context->SetModified(false);
    }
    return err;
}

NavigationHistory* CurrentHistory()
{
    const PubDocument* document = CurrentPubDocument();
    return document ? FindHistory(document->NavigationHistory()) : nullptr;
}

std::int32_t CurrentHistoryPosition()
{
    const DocumentState& g = CurrentPub();
    if (!g.store)
        return kNoPosition;
    const bool master = IsOnMasterPage(g.settings);
    // A position holds a page id and whether it is a master, not a page number. StepHistory looks
    // the number up when it goes there, so pages may be reordered in between.
    const std::int32_t id = master ? g.master.page.id : g.page.id;
    return EncodePosition(id, master);
}

bool CanStepHistory(bool forward)
{
    const NavigationHistory* history = CurrentHistory();
    return history && (forward ? history->CanGoForward() : history->CanGoBack());
}

void ClearCurrentHistory()
{
    if (NavigationHistory* history = CurrentHistory())
        history->ClearAll();
}

// Steps the history first, to learn where it leads, then finds the page, asks through the event
// and switches. With no history or no step that way it succeeds and does nothing.
lc::ErrCode StepHistory(bool forward, std::int16_t* toolState)
{
    NavigationHistory* history = CurrentHistory();
    if (!history || !CanStepHistory(forward))
        return lc::kNoErr;
    const std::int32_t here = CurrentHistoryPosition();
    const std::int32_t to = forward ? history->Forward(here) : history->Back(here);
    const bool master = PositionIsMaster(to);
    std::int32_t index = -1;
    {
        const DocumentState& g = CurrentPub();
        HSTORELIST pages = 0;
        if (FSOpenList(g.store, master ? g.settings.masterListId : g.settings.pageListId, 0,
                       &pages) == lc::kNoErr) {
            // The closer gives the list back at the end of this block, before the event and the
            // page switch run.
            ListCloser closer(pages);
            index = PageIdToIndex(pages, PositionPageId(to), master);
        }
    }
    if (index < 0) {
        // A page that is no longer there: nothing leads to it any more.
        history->ClearAll();
        return lc::kNoErr;
    }
    // PageIdToIndex answers a page number, or a master's index in the master list.
    const std::int16_t number =
        static_cast<std::int16_t>(master ? kFirstMasterPageNumber + index : index);
    PageTurnEvent block{number, static_cast<std::int16_t>(master ? 1 : 0)};
    // Busy covers the event and the switch. Each return from here on has to clear it first, as the
    // veto branch does.
    history->SetBusy(true);
    if (LCEventVetoed(LCSetupAndDispatchEvent(kEventBeforePageTurn, &block))) {
        history->SetBusy(false);
        // The history has already moved, so a veto takes the opposite step from `to`; otherwise it
        // would point at a page that is not shown.
        lc::IgnoreCode(static_cast<lc::ErrCode>(forward ? history->Back(to) : history->Forward(to)),
                       "undoes the move");
        return lc::kNoErr;
    }
    const lc::ErrCode err = SwitchPage(toolState, number, 1, 0, 1, master ? 1 : 0);
    // Sent only after a switch that succeeded, so listeners do not hear of a turn that did not
    // happen.
    if (err == lc::kNoErr)
        LCSetupAndDispatchEvent(kEventAfterPageTurn, nullptr);
    history->SetBusy(false);
    return err;
}

std::vector<std::uint32_t> ItemsOn(const HcmContext& context, const LinkRef& source)
{
    std::uint32_t ids[3] = {};
    std::vector<std::uint32_t> out;
    // ClassifySource fills up to three places and leaves 0 where there is no item: 7, 0, 9 gives
    // the list 7, 9. A source it cannot classify gives an empty list.
    if (context.ClassifySource(source, &ids[0], &ids[1], &ids[2]) == lc::kNoErr)
        for (std::uint32_t id : ids)
            if (id != 0)
                out.push_back(id);
    return out;
}

lc::ErrCode RegisterHyperlinkServices()
{
    // Starts from the neutral table, so a service that is not set below keeps its neutral
    // function.
    HyperlinkServices t = NeutralHyperlinks();
    t.deleteObjectHyperlink = &DeleteObjectHyperlink;
    t.restoreObjectHyperlink = &RestoreObjectHyperlink;
    t.hasHyperlink = &HasHyperlink;
    t.updateObjectHyperlinks = &UpdateObjectHyperlinks;
    t.deleteStoryHyperlinks = &DeleteStoryHyperlinks;
    t.copyObjectHyperlink = &CopyObjectHyperlink;
    t.pushHistoryPosition = &PushHistoryPosition;
    t.snapshotNavigationHistory = &SnapshotNavigationHistory;
    t.saveHyperContent = &SaveHyperContent;
    t.openHyperContentPools = &OpenHyperContentPools;
    t.closeHyperContentPub = &CloseHyperContentPub;
    t.createNavigationHistory = &CreateNavigationHistory;
    t.deleteNavigationHistory = &DeleteNavigationHistory;
    t.refreshHyperlinkState = &RefreshHyperlinkState;
    t.drawLinkFrames = &DrawLinkFrames;
    t.objectHyperlinkTarget = &ObjectHyperlinkTarget;
    t.linkObjectToNamed = &LinkObjectToNamed;
    // The table's entry takes a 16-bit flag and the function a bool; a lambda without captures
    // converts to the plain function pointer needed here.
    t.setHyperlinkRefreshSuppressed = [](std::int16_t on) { SetHyperlinkRefreshSuppressed(on != 0); };
    // Both installers write into the same local table, so they must run before it is registered.
    InstallTextLinkMarkers(&t);
    InstallControllerServices(&t);
    // When the table cannot be registered, neither the manager nor the pane is.
    if (lc::ErrCode err = RegisterServices(t); err != lc::kNoErr)
        return err;
    RegisterHyperContentManager();
    return RegisterHyperlinksPane();
}
