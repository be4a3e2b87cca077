/*
 * Serves outside clients that work on a publication's hyperlinks, anchors and STOR items through a
 * table of plain functions. A client is registered under a class code and a name, then calls the
 * slots, which find the publication with CurrentContext() at each call and ignore the client
 * passed in, so clients share the same items. The slots check their arguments, convert sources
 * between the two link structures and leave the work to the context or the item. Creation runs
 * through CreateItemIn, which may first make the item to link to and takes it away again on
 * failure. Registering hands out the table; ending withdraws it before the clients are released.
 */
#include "hyperlinks/HyperContentManager.h"

#include "hyperlinks/HyperlinkController.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// A registered client. The pair of class code and name identifies it, and the release callback,
// which may be null, runs when the client is deleted or the manager ends.
struct LCHcmClient {
    std::uint32_t classCode = kHcmKindUnset;
    std::string name;
    LCHcmReleaseCallback release = nullptr;
};

namespace {

// Built on first use and shared by the client functions. The vector owns each client through a
// pointer, so an address given out by CreateClient stays good when the vector grows.
std::vector<std::unique_ptr<LCHcmClient>>& Clients()
{
    static std::vector<std::unique_ptr<LCHcmClient>> clients;
    return clients;
}

LinkRef FromPlugin(const LCLinkRef& r)
{
    return {r.kind, r.key, r.id};
}

LCLinkRef ToPlugin(const LinkRef& r)
{
    return {r.kind, r.key, r.id};
}

// STOR items and URLs need no real source, so they pass with whatever they carry. For other kinds
// a source that is all 0 or all -1 counts as none; a partly zero one such as {0, 5, 0} passes,
// because only the full triple is tested.
bool ValidSourceFor(std::uint32_t kind, const LinkRef& source)
{
    if (IsStorKind(kind) || kind == kHcmKindUrl)
        return true;
    if (source.kind == 0 && source.key == 0 && source.id == 0)
        return false;
    if (source.kind == -1 && source.key == -1 && source.id == -1)
        return false;
    return true;
}

// A block handed out by the interface: {count, id[count]}, freed with freeBlock.
std::uint32_t* IdBlock(const std::vector<HcmItem*>& items)
{
    // One leading slot for the count, then four bytes an id: three items take 16 bytes and read
    // {3, id, id, id}. It must come from malloc because SlotFreeBlock releases it with free.
    auto* block = static_cast<std::uint32_t*>(std::malloc((items.size() + 1) * 4));
    if (!block)
        return nullptr;
    block[0] = static_cast<std::uint32_t>(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        block[i + 1] = items[i]->id;
    return block;
}

// Shared lookup of the slots that take an id: 25100 without a current context, otherwise the
// result of FindById, which is 25508 for an unknown id. After success CurrentContext() is known to
// be non-null, which the callers rely on.
lc::ErrCode Item(std::uint32_t id, HcmItem** out)
{
    HcmContext* context = CurrentContext();
    if (!context)
        return kErrHcmNoContext;
    return context->FindById(id, out);
}

// The target of a request with a target mode; *made when it was created here.
lc::ErrCode FindLinkTarget(HcmContext* context, const LCItemRequest& request, HcmItem** out,
                           bool* made)
{
    *out = nullptr;
    *made = false;
    if (!request.target)
        return lc::Fail(kErrHcmBadArgument);
    // The mode decides how the untyped target pointer is read: as an id, a source or a C string. A
    // mode that does not fit the pointer would read the wrong type.
    switch (request.targetMode) {
    case kLCTargetById: {
        const std::uint32_t id = *static_cast<const std::uint32_t*>(request.target);
        if (id == 0)
            return lc::Fail(kErrHcmBadArgument);
        // An id can only name an item that exists, so this mode makes nothing and passes 25508 on.
        return context->FindById(id, out);
    }
    case kLCTargetBySource: {
        const LinkRef source = FromPlugin(*static_cast<const LCLinkRef*>(request.target));
        if (context->FindBySource(source, out) == lc::kNoErr)
            return lc::kNoErr;
        // An existing item was accepted above; a new one needs a real source. The anchor kind
        // stands in for both kinds that can be made below, since hyperlinks and anchors follow the
        // same source rule.
        if (!ValidSourceFor(kHcmKindAnchor, source))
            return lc::Fail(kErrHcmBadArgument);
        auto item = std::make_unique<HcmItem>();
        // The target is made for the opposite side of the link: a request for a destination or
        // STOR item gets a hyperlink, any other request gets an anchor.
        item->kind = IsDestinationSide(request.kind) ? kHcmKindHyperlink : kHcmKindAnchor;
        item->source = source;
        if (lc::ErrCode err = context->MakeDefaultName(item->kind, &item->name);
            err != lc::kNoErr)
            return err;
        // The id is set before Append, which takes only a nonzero, free id and raises the next one
        // past it. The item being created by the caller therefore gets a different id.
        item->id = context->NextFreeId();
        *out = context->Append(std::move(item));
        *made = true;
        return lc::kNoErr;
    }
    case kLCTargetByName: {
        const char* name = static_cast<const char*>(request.target);
        if (!*name)
            return lc::Fail(kErrHcmBadArgument);
        if (context->FindByName(name, out) == lc::kNoErr)
            return lc::kNoErr;
        // An unknown name can only become a URL below, and a URL is itself a destination, so it
        // cannot serve as the link of another destination or STOR item.
        if (IsDestinationSide(request.kind))
            return kErrHcmBadKind;
        // Only a name that starts like a URL makes a new item. The match is case-sensitive:
        // "mailto:x" makes one, while "Mailto:x" or "chapter 2" gives 25508.
        if (std::strncmp(name, "http://", 7) != 0 && std::strncmp(name, "https://", 8) != 0 &&
            std::strncmp(name, "mailto:", 7) != 0 && std::strncmp(name, "ftp://", 6) != 0)
            return kErrHcmNotFound;
        auto item = std::make_unique<HcmItem>();
        item->kind = kHcmKindUrl;
        // A URL stands for nothing on a page, so its source is the all -1 triple that
        // ValidSourceFor treats as none.
        item->source = {-1, -1, -1};
        item->name = name;
        item->id = context->NextFreeId();
        *out = context->Append(std::move(item));
        *made = true;
        return lc::kNoErr;
    }
    default:
        return lc::Fail(kErrHcmBadArgument);
    }
}

// ---- The client's slots ------------------------------------------------------------------------

lc::ErrCode SlotFreeFrames(LCHcmClient*, void* frames)
{
    std::free(frames);
    return lc::kNoErr;
}

lc::ErrCode SlotCreateItem(LCHcmClient*, const LCItemRequest* request, std::uint32_t* id)
{
    HcmContext* context = CurrentContext();
    if (!context)
        return kErrHcmNoContext;
    if (!request || !id)
        return lc::Fail(kErrHcmBadArgument);
    return CreateItemIn(context, *request, id);
}

// The search is exact, so with an anchor and a hyperlink on the same source only the one of the
// given kind goes. Remove keeps it in the context's removed list, from which it can be restored.
lc::ErrCode SlotDeleteItemAt(LCHcmClient*, const LCLinkRef* source, std::uint32_t kind)
{
    HcmContext* context = CurrentContext();
    if (!context)
        return kErrHcmNoContext;
    if (!source)
        return lc::Fail(kErrHcmBadArgument);
    HcmItem* item = nullptr;
    if (lc::ErrCode err = context->FindBySourceAndKind(FromPlugin(*source), kind, true, &item);
        err != lc::kNoErr)
        return err;
    return context->Remove(item->id);
}

lc::ErrCode SlotDeleteItem(LCHcmClient*, std::uint32_t id)
{
    HcmContext* context = CurrentContext();
    if (!context)
        return kErrHcmNoContext;
    return context->Remove(id);
}

// Releases the blocks and name texts the slots allocate. Null is refused with 25000 here, unlike
// in SlotFreeFrames, where free simply accepts it.
lc::ErrCode SlotFreeBlock(LCHcmClient*, void* block)
{
    if (!block)
        return lc::Fail(kErrHcmBadArgument);
    std::free(block);
    return lc::kNoErr;
}

// Hands the caller its own copy of the name, ended by a zero byte, to be released with
// SlotFreeBlock. The pointer is cleared before the lookup, so it is null after a failed lookup or
// allocation.
lc::ErrCode SlotGetName(LCHcmClient*, std::uint32_t id, char** text)
{
    HcmItem* item = nullptr;
    if (!text)
        return lc::Fail(kErrHcmBadArgument);
    *text = nullptr;
    if (lc::ErrCode err = Item(id, &item); err != lc::kNoErr)
        return err;
    *text = static_cast<char*>(std::malloc(item->name.size() + 1));
    if (!*text)
        return lc::Fail(kErrHcmNoMemory);
    std::memcpy(*text, item->name.c_str(), item->name.size() + 1);
    return lc::kNoErr;
}

lc::ErrCode SlotRename(LCHcmClient*, std::uint32_t id, const char* name)
{
    HcmItem* item = nullptr;
    if (!name)
        return lc::Fail(kErrHcmBadArgument);
    if (lc::ErrCode err = Item(id, &item); err != lc::kNoErr)
        return err;
    // Must come before the search below, which would find the item itself and report its own name
    // as taken. It also lets a locked item be "renamed" to the name it has.
    if (SameItemName(item->name, name))
        return lc::kNoErr;
    HcmItem* other = nullptr;
    if (CurrentContext()->FindByName(name, &other) == lc::kNoErr)
        return kErrHcmNameTaken;
    // Tested after the search, so a locked item given a name in use reports 25500 rather than
    // 25501.
    if (item->nameLocked)
        return kErrHcmNameLocked;
    item->name = name;
    CurrentContext()->SetModified(true);
    return lc::kNoErr;
}

lc::ErrCode SlotFindName(LCHcmClient*, const char* name, std::uint32_t* id)
{
    HcmContext* context = CurrentContext();
    if (!context)
        return kErrHcmNoContext;
    if (!name || !id)
        return lc::Fail(kErrHcmBadArgument);
    *id = 0;
    HcmItem* item = nullptr;
    if (lc::ErrCode err = context->FindByName(name, &item); err != lc::kNoErr)
        return err;
    *id = item->id;
    return lc::kNoErr;
}

lc::ErrCode SlotClassify(LCHcmClient*, const LCLinkRef* source, std::uint32_t* destination,
                         std::uint32_t* hyperlink, std::uint32_t* stor)
{
    HcmContext* context = CurrentContext();
    if (!context)
        return kErrHcmNoContext;
    if (!source)
        return lc::Fail(kErrHcmBadArgument);
    return context->ClassifySource(FromPlugin(*source), destination, hyperlink, stor);
}

lc::ErrCode SlotGetKind(LCHcmClient*, std::uint32_t id, std::uint32_t* kind)
{
    HcmItem* item = nullptr;
    if (!kind)
        return lc::Fail(kErrHcmBadArgument);
    if (lc::ErrCode err = Item(id, &item); err != lc::kNoErr)
        return err;
    *kind = item->kind;
    return lc::kNoErr;
}

// Only the returned code matters: 0 when the item exists. The last argument is not written.
lc::ErrCode SlotCheckItem(LCHcmClient*, std::uint32_t id, std::uint32_t*)
{
    HcmItem* item = nullptr;
    return Item(id, &item);
}

bool SlotIsDestination(LCHcmClient*, std::uint32_t kind) { return IsDestinationKind(kind); }
bool SlotIsHyperlink(LCHcmClient*, std::uint32_t kind) { return IsHyperlinkKind(kind); }
bool SlotIsStor(LCHcmClient*, std::uint32_t kind) { return IsStorKind(kind); }

lc::ErrCode SlotGetSource(LCHcmClient*, std::uint32_t id, LCLinkRef* source)
{
    HcmItem* item = nullptr;
    if (!source)
        return lc::Fail(kErrHcmBadArgument);
    if (lc::ErrCode err = Item(id, &item); err != lc::kNoErr)
        return err;
    *source = ToPlugin(item->source);
    return lc::kNoErr;
}

lc::ErrCode SlotSetSource(LCHcmClient*, std::uint32_t id, const LCLinkRef* source)
{
    HcmItem* item = nullptr;
    if (!source)
        return lc::Fail(kErrHcmBadArgument);
    if (lc::ErrCode err = Item(id, &item); err != lc::kNoErr)
        return err;
    // The source has to change through the context, which indexes items by source. Writing the
    // field directly would leave the item filed under its old source.
    CurrentContext()->SetSource(item, FromPlugin(*source));
    return lc::kNoErr;
}

// The places of sources on pages come with the hyperlinks' page frames, not built yet.
lc::ErrCode SlotGetFrames(LCHcmClient*, std::uint32_t, void** frames)
{
    if (frames)
        *frames = nullptr;
    return kErrHcmBadKind;
}

lc::ErrCode SlotGetPlace(LCHcmClient*, std::uint32_t, std::int16_t*, std::int32_t*, std::int32_t*)
{
    return kErrHcmBadKind;
}

lc::ErrCode SlotGetPage(LCHcmClient*, std::uint32_t, std::int16_t*)
{
    return kErrHcmBadKind;
}

// Shared test of the SlotHas functions. The predicate is never called; its address only selects
// which id from ClassifySource to look at, and null asks for an item of whatever class. A missing
// context or source answers false, since these slots have no error code to return.
bool HasAt(const LCLinkRef* source, bool (*of)(std::uint32_t))
{
    HcmContext* context = CurrentContext();
    if (!context || !source)
        return false;
    // The order is destination, hyperlink, STOR, matching both the arguments of ClassifySource and
    // the tests below.
    std::uint32_t ids[3] = {};
    if (context->ClassifySource(FromPlugin(*source), &ids[0], &ids[1], &ids[2]) != lc::kNoErr)
        return false;
    if (!of)
        return true;
    if (of == &IsDestinationKind)
        return ids[0] != 0;
    if (of == &IsHyperlinkKind)
        return ids[1] != 0;
    return ids[2] != 0;
}

bool SlotHasDestination(LCHcmClient*, const LCLinkRef* s) { return HasAt(s, &IsDestinationKind); }
bool SlotHasHyperlink(LCHcmClient*, const LCLinkRef* s) { return HasAt(s, &IsHyperlinkKind); }
bool SlotHasStor(LCHcmClient*, const LCLinkRef* s) { return HasAt(s, &IsStorKind); }
bool SlotHasItem(LCHcmClient*, const LCLinkRef* s) { return HasAt(s, nullptr); }

// Private blocks and preferences are kept with the publication file's hyper-content; they
// come with the clients that store them.
lc::ErrCode SlotNoData(LCHcmClient*, std::uint32_t* size)
{
    if (!size)
        return lc::Fail(kErrHcmBadArgument);
    *size = 0;
    return lc::kNoErr;
}
lc::ErrCode SlotReadItemData(LCHcmClient*, std::uint32_t id, void*, std::uint32_t* size)
{
    HcmItem* item = nullptr;
    // The size is both input and output: the caller passes its buffer size, which must not be 0,
    // and gets back 0 bytes read. The buffer is not touched.
    if (!size || *size == 0)
        return lc::Fail(kErrHcmBadArgument);
    if (lc::ErrCode err = Item(id, &item); err != lc::kNoErr)
        return err;
    *size = 0;
    return lc::kNoErr;
}
lc::ErrCode SlotItemDataSize(LCHcmClient* c, std::uint32_t id, std::uint32_t* size)
{
    HcmItem* item = nullptr;
    // The item is looked up first, so an unknown id gives 25508 even when the size pointer is
    // null.
    if (lc::ErrCode err = Item(id, &item); err != lc::kNoErr)
        return err;
    return SlotNoData(c, size);
}
lc::ErrCode SlotWriteItemData(LCHcmClient*, std::uint32_t, const void*, std::uint32_t*)
{
    return kErrHcmBadKind;
}
lc::ErrCode SlotReadPrefs(LCHcmClient* c, void*, std::uint32_t* size)
{
    return SlotNoData(c, size);
}
lc::ErrCode SlotPrefsSize(LCHcmClient* c, std::uint32_t* size) { return SlotNoData(c, size); }
lc::ErrCode SlotWritePrefs(LCHcmClient*, const void*, std::uint32_t*) { return kErrHcmBadKind; }

lc::ErrCode SlotUnlinkAll(LCHcmClient*, std::uint32_t id)
{
    HcmItem* item = nullptr;
    if (lc::ErrCode err = Item(id, &item); err != lc::kNoErr)
        return err;
    // Items hold no pointer to their context, so the change is marked here; SlotUnlinkPair and
    // SlotLinkPair do the same.
    CurrentContext()->SetModified(true);
    // Forced, so locked links do not stop a client: neither this item's lock nor a partner's keeps
    // a link.
    return item->UnlinkAll(true);
}

lc::ErrCode SlotUnlinkPair(LCHcmClient*, std::uint32_t id, std::uint32_t partner)
{
    HcmItem* item = nullptr;
    if (lc::ErrCode err = Item(id, &item); err != lc::kNoErr)
        return err;
    CurrentContext()->SetModified(true);
    return item->Unlink(partner, true);
}

lc::ErrCode SlotAnchorRefIds(LCHcmClient*, const LCLinkRef* source, std::uint32_t** block)
{
    HcmContext* context = CurrentContext();
    if (!context)
        return kErrHcmNoContext;
    if (!source || !block)
        return lc::Fail(kErrHcmBadArgument);
    *block = nullptr;
    HcmItem* item = nullptr;
    // The search is not exact, so another item on the destination side can answer when the source
    // bears no anchor.
    if (lc::ErrCode err =
            context->FindBySourceAndKind(FromPlugin(*source), kHcmKindAnchor, false, &item);
        err != lc::kNoErr)
        return err;
    // An item without links is reported as 25506 and the block stays null, so a client never
    // receives a block with a count of 0.
    if (item->Refs().empty())
        return kErrHcmNoLinks;
    *block = IdBlock(item->Refs());
    return *block ? lc::kNoErr : lc::Fail(kErrHcmNoMemory);
}

lc::ErrCode SlotRefIds(LCHcmClient*, std::uint32_t id, std::uint32_t** block)
{
    HcmItem* item = nullptr;
    if (!block)
        return lc::Fail(kErrHcmBadArgument);
    *block = nullptr;
    if (lc::ErrCode err = Item(id, &item); err != lc::kNoErr)
        return err;
    if (item->Refs().empty())
        return kErrHcmNoLinks;
    *block = IdBlock(item->Refs());
    return *block ? lc::kNoErr : lc::Fail(kErrHcmNoMemory);
}

lc::ErrCode SlotLinkPair(LCHcmClient*, std::uint32_t id, std::uint32_t partner)
{
    HcmItem* item = nullptr;
    HcmItem* other = nullptr;
    if (lc::ErrCode err = Item(id, &item); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = Item(partner, &other); err != lc::kNoErr)
        return err;
    CurrentContext()->SetModified(true);
    return item->LinkTo(other);
}

// Filled by position, so the order must match the members of LCHcmClientInterface. Neighbours such
// as SlotIsDestination and SlotIsHyperlink have the same signature, and swapping them would
// compile without complaint. SlotFreeBlock stands in two places on purpose of the layout: both
// entries free the same kind of block.
constexpr LCHcmClientInterface kClientInterface = {
    &SlotFreeFrames,     &SlotCreateItem,     &SlotDeleteItemAt,  &SlotDeleteItem,
    &SlotFreeBlock,      &SlotGetName,        &SlotRename,        &SlotFindName,
    &SlotClassify,       &SlotGetKind,        &SlotCheckItem,     &SlotIsDestination,
    &SlotIsHyperlink,    &SlotIsStor,         &SlotGetSource,     &SlotSetSource,
    &SlotGetFrames,      &SlotGetPlace,       &SlotGetPage,       &SlotHasDestination,
    &SlotHasHyperlink,   &SlotHasStor,        &SlotHasItem,       &SlotReadItemData,
    &SlotItemDataSize,   &SlotWriteItemData,  &SlotReadPrefs,     &SlotPrefsSize,
    &SlotWritePrefs,     &SlotUnlinkAll,      &SlotUnlinkPair,    &SlotFreeBlock,
    &SlotAnchorRefIds,   &SlotRefIds,         &SlotLinkPair,
};

constexpr LCHyperContentManager kManager = {&CreateClient, &DeleteClient, &kClientInterface};

}  // namespace

const LCHcmClientInterface& ClientInterface()
{
    return kClientInterface;
}

// Registers a client and returns its handle, which stays owned by the list here. The unset kind is
// refused as a class code, and *out is null when the client exists already.
lc::ErrCode CreateClient(std::uint32_t classCode, const char* name, LCHcmReleaseCallback release,
                         LCHcmClient** out)
{
    if (classCode == kHcmKindUnset || !name || !out)
        return lc::Fail(kErrHcmBadArgument);
    *out = nullptr;
    // Class code and name must both match to collide. Names compare with case, so "Web" and "web"
    // under one class code are two clients.
    for (const auto& client : Clients())
        if (client->classCode == classCode && SameItemName(client->name, name))
            return kErrHcmClientExists;
    auto client = std::make_unique<LCHcmClient>();
    client->classCode = classCode;
    client->name = name;
    client->release = release;
    *out = client.get();
    Clients().push_back(std::move(client));
    return lc::kNoErr;
}

lc::ErrCode DeleteClient(std::uint32_t classCode, const char* name)
{
    if (classCode == kHcmKindUnset || !name)
        return kErrHcmNoClient;
    auto& clients = Clients();
    for (auto it = clients.begin(); it != clients.end(); ++it)
        if ((*it)->classCode == classCode && SameItemName((*it)->name, name)) {
            // The client leaves the list before its callback runs, so a callback that creates or
            // deletes clients neither finds it nor upsets this loop. The local pointer keeps it
            // alive until the callback has returned.
            std::unique_ptr<LCHcmClient> client = std::move(*it);
            clients.erase(it);
            if (client->release)
                client->release(client.get());
            return lc::kNoErr;
        }
    return kErrHcmNoClient;
}

// Creates an item, with a link when a target is given, and returns its id; *id is 0 on failure
// once the arguments are accepted. The target is settled first, so its id and default name are
// already taken when the new item gets its own.
lc::ErrCode CreateItemIn(HcmContext* context, const LCItemRequest& request, std::uint32_t* id)
{
    if (!context || !id)
        return lc::Fail(kErrHcmBadArgument);
    *id = 0;
    if (request.kind == kHcmKindUnset || request.kind == 0)
        return kErrHcmBadKind;
    const LinkRef source = FromPlugin(request.source);
    // One hyperlink a source: a second one is refused before any target is made for it.
    if (IsHyperlinkKind(request.kind)) {
        HcmItem* existing = nullptr;
        if (context->FindBySourceAndKind(source, kHcmKindHyperlink, true, &existing) ==
            lc::kNoErr)
            return kErrHcmSourceTaken;
    }
    HcmItem* target = nullptr;
    bool targetMade = false;
    if (request.targetMode != kLCTargetNone)
        if (lc::ErrCode err = FindLinkTarget(context, request, &target, &targetMade);
            err != lc::kNoErr)
            return err;
    // Whatever fails from here takes a target made for this item away again.
    auto dropMade = [&](lc::ErrCode err) {
        // Take, not Remove: the item must not land in the removed list, where it could be
        // restored. The returned pointer is temporary, so the item is destroyed at once. A target
        // that existed before is left alone.
        if (targetMade)
            lc::IgnoreCode(static_cast<lc::ErrCode>(context->Take(target->id) ? 0 : 1),
                           "made just now");
        return err;
    };
    if (!ValidSourceFor(request.kind, source))
        return dropMade(kErrHcmBadSource);
    // A hyperlink must lead somewhere, so a request for one with kLCTargetNone ends here with
    // 25503.
    if (IsHyperlinkKind(request.kind) && !target)
        return dropMade(kErrHcmBadKind);
    auto item = std::make_unique<HcmItem>();
    item->kind = request.kind;
    item->source = source;
    // STOR items are kept in the context but not marked as listed.
    item->listed = !IsStorKind(request.kind);
    const std::size_t nameLength = strnlen(request.name, sizeof request.name);
    // No terminator within the field means the name is not a proper string, so it is refused
    // rather than cut. The longest usable name is one byte shorter than the field.
    if (nameLength == sizeof request.name)
        return dropMade(lc::Fail(kErrHcmBadArgument));
    if (nameLength != 0) {
        item->name.assign(request.name, nameLength);
        HcmItem* taken = nullptr;
        if (context->FindByName(item->name, &taken) == lc::kNoErr)
            return dropMade(kErrHcmNameTaken);
    } else if (lc::ErrCode err = context->MakeDefaultName(request.kind, &item->name);
               err != lc::kNoErr) {
        // This can fail for a URL without a name: they share one default, so a second gives 25500
        // while the first still bears it.
        return dropMade(err);
    }
    item->id = context->NextFreeId();
    HcmItem* made = nullptr;
    if (IsDestinationSide(request.kind)) {
        // A new destination goes to the end, and its hyperlink is then moved behind it. With items
        // 3, 4, 5 and hyperlink 4 as the target, new destination 9 gives 3, 5, 9, 4.
        made = context->Append(std::move(item));
        if (target) {
            // The hyperlink follows its new destination in the list.
            std::unique_ptr<HcmItem> link = context->Take(target->id);
            if (link) {
                HcmItem* placed = context->InsertAfter(std::move(link), made->id);
                lc::IgnoreCode(placed->LinkTo(made), "both are in the list");
            }
        }
    } else {
        // After the target's first partner, or after the target when it has none.
        const std::uint32_t after =
            target->Refs().empty() ? target->id : target->Refs().front()->id;
        // For target 5 without partners the new hyperlink goes right after 5. If the first partner
        // of 5 is 6, it goes right after 6, ahead of whatever followed. The position is read
        // before LinkTo, which would add the new item to the partners.
        made = context->InsertAfter(std::move(item), after);
        lc::IgnoreCode(made->LinkTo(target), "both are in the list");
    }
    context->SetModified(true);
    *id = made->id;
    return lc::kNoErr;
}

void RegisterHyperContentManager()
{
    // Hands out the address of a constant with static lifetime, so it stays valid until
    // EndHyperContentManager withdraws it.
    LCSetHyperContentManager(&kManager);
}

void EndHyperContentManager()
{
    // Withdrawn first, so the manager can no longer be fetched while the clients are being
    // released.
    LCSetHyperContentManager(nullptr);
    // The list is moved to a local and emptied before the callbacks run. A callback that calls
    // DeleteClient then finds nothing and gets 25201, so no client is released twice and this loop
    // is not disturbed. The clients are destroyed on return, after the last callback.
    std::vector<std::unique_ptr<LCHcmClient>> clients = std::move(Clients());
    Clients().clear();
    for (const auto& client : clients)
        if (client->release)
            client->release(client.get());
}
