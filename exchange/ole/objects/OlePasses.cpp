/*
 * Holds back the destruction of a deleted object's sub-storage until its publication is saved, and
 * clears up when the publication closes. Removing a link record first notes its id on a list kept
 * by store in one static state; a save pass works through that list and a close pass drops it. Two
 * entries of the link services table are replaced by wrappers that call the entries they replaced,
 * so the passes run along with the links manager's steps. A close is followed through two events:
 * the first notes the store, its pool and its file spec, and the second uses them.
 */
#include "exchange/ole/objects/OlePasses.h"

#include "exchange/links/LinkRecords.h"
#include "exchange/ole/ObjectPool.h"
#include "exchange/ole/PrivateFolder.h"
#include "exchange/ole/objects/OleObjects.h"
#include "platform/plugmgr/EventDispatch.h"
#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "store/SaveClose.h"
#include "store/services/LinkServices.h"

#include <algorithm>
#include <map>

namespace {

struct PassState {
    // Ids in the order of their release, without duplicates; a store has no entry until its first
    // release.
    std::map<HSTORE, std::vector<std::int32_t>> deferred;
    // Set by a release and cleared only by TakePoolChanged(false); a save pass leaves it as it is.
    bool poolChanged = false;
    // The links manager's entries the passes are chained after.
    lc::ErrCode (*notifyLinks)(std::int16_t, const _FILESPEC*) = nullptr;
    lc::ErrCode (*deleteLink)(PUBCONTEXT*, std::int32_t) = nullptr;
    // The publication being closed, between its before and after events.
    HSTORE closing = 0;
    HSTORAGE closingPool = 0;
    const _FILESPEC* closingSpec = nullptr;
    bool listening = false;
};

// The state is made on the first call, so it is ready even for a caller that runs during static
// initialization.
PassState& State()
{
    static PassState state;
    return state;
}

// Whether an OLE object's link record with `id` is in ctx's publication.
bool NamedByOleLink(const PUBCONTEXT& ctx, std::int32_t id)
{
    LINKREC link{};
    return GetLinkRecord(&ctx, -1, id, &link) == lc::kNoErr && link.id == id &&
           OleLinkKind(link) != 0;
}

lc::ErrCode DestroyDeferred(HSTORE store, std::vector<std::int32_t>* ids)
{
    _FILESPEC* own = FSGetFileSpec(store);
    if (!own)
        return lc::Fail(lc::kErrBadHandle);
    lc::ErrCode err = OpenPubObjectPool(own);
    if (err == kPoolMissing) {
        ids->clear();   // no pool: nothing of them is stored
        return lc::kNoErr;
    }
    if (err != lc::kNoErr)
        return err;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    const HSTORAGE pool = GetPubObjectPool(own);
    std::size_t done = 0;
    for (; done < ids->size(); ++done) {
        const std::int32_t id = (*ids)[done];
        // The skipped id still counts as done, so it leaves the list while the live object's
        // sub-storage stays untouched.
        if (ctx.store == store && NamedByOleLink(ctx, id))
            continue;   // the id is a live object's again
        if (err = DestroyObjectStorage(pool, id); err != lc::kNoErr)
            break;
    }
    // Drops the ids dealt with and keeps the one that failed with those after it: for {5, 9, 12}
    // and a failure at 9, done is 1 and {9, 12} waits for the next save.
    ids->erase(ids->begin(), ids->begin() + static_cast<std::ptrdiff_t>(done));
    if (err == lc::kNoErr)
        err = CommitPubObjectPool(own);
    ClosePubObjectPool(own);
    return err;
}

lc::ErrCode NotifyLinksAndObjects(std::int16_t event, const _FILESPEC* spec)
{
    lc::ErrCode err = State().notifyLinks ? State().notifyLinks(event, spec) : lc::kNoErr;
    const lc::ErrCode passed =
        ProcessOleObjectsForPub(CurrentPub().store, static_cast<std::uint16_t>(event));
    // Both steps have run by now; when both fail, the links manager's code is the one answered.
    return err != lc::kNoErr ? err : passed;
}

lc::ErrCode DeleteLinkAndObjectData(PUBCONTEXT* ctx, std::int32_t linkId)
{
    PUBCONTEXT current{};
    if (!ctx) {
        GetPubContext(&current);
        ctx = &current;
    }
    // This must come before the record is removed: the release reads the link record to see that
    // it is an OLE object's, and would refuse an id whose record is gone.
    if (linkId != -1)
        lc::IgnoreCode(ReleaseOleObjectData(ctx, linkId), "not an object's record");
    return State().deleteLink ? State().deleteLink(ctx, linkId) : lc::kNoErr;
}

std::int32_t OnCloseEvent(std::int32_t event, void* /*data*/, void* /*context*/)
{
    PassState& state = State();
    if (event == kEventBeforeClose) {
        state.closing = CurrentPub().store;
        state.closingSpec = FSGetFileSpec(state.closing);
        state.closingPool = GetPubObjectPool(state.closingSpec);
    } else if (event == kEventAfterClose && state.closing != 0) {
        // A publication still on the open list was not closed after all, so its deferred ids and
        // private files stay.
        if (!FindOpenPub(state.closing)) {
            ForgetOleObjectsOfPub(state.closing, state.closingPool);
            // The private pool a first save left behind, when no later use let it go.
            DiscardScratchPoolOf(state.closingSpec);
        }
        state.closing = 0;
        state.closingPool = 0;
        state.closingSpec = nullptr;
    }
    return 0;
}

}  // namespace

lc::ErrCode ReleaseOleObjectData(const PUBCONTEXT* ctx, std::int32_t linkId)
{
    if (!ctx || !ctx->store || !NamedByOleLink(*ctx, linkId))
        return lc::Fail(lc::kErrRefused);
    const HSTORE store = ctx->store;   // a packed field: copied before it keys the map
    std::vector<std::int32_t>& ids = State().deferred[store];
    if (std::find(ids.begin(), ids.end(), linkId) == ids.end())
        ids.push_back(linkId);
    State().poolChanged = true;
    return lc::kNoErr;
}

std::vector<std::int32_t> DeferredOleObjects(HSTORE store)
{
    const auto found = State().deferred.find(store);
    return found == State().deferred.end() ? std::vector<std::int32_t>{} : found->second;
}

lc::ErrCode TakeDeferredOleObject(HSTORE store, std::int32_t linkId)
{
    const auto found = State().deferred.find(store);
    if (found == State().deferred.end())
        return lc::kNoErr;
    std::vector<std::int32_t>& ids = found->second;
    const auto at = std::find(ids.begin(), ids.end(), linkId);
    if (at == ids.end())
        return lc::kNoErr;
    // The id goes before the pool is opened, so even when that fails a later save pass cannot take
    // the new object's sub-storage for the deleted one's.
    ids.erase(at);
    _FILESPEC* own = FSGetFileSpec(store);
    if (own && OpenPubObjectPool(own) == lc::kNoErr) {
        lc::IgnoreCode(DestroyObjectStorage(GetPubObjectPool(own), linkId),
                       "the new object's creation reports what it cannot write");
        ClosePubObjectPool(own);
    }
    return lc::kNoErr;
}

lc::ErrCode ProcessOleObjectsForPub(HSTORE store, std::uint16_t flags)
{
    if (!store)
        return lc::kNoErr;
    PassState& state = State();
    lc::ErrCode err = lc::kNoErr;
    // Saving is tested first: 0x42 destroys the deferred sub-storages and then closes the pool,
    // while 0x02 alone forgets the ids and closes it.
    if (flags & kOlePassSave) {
        if (const auto found = state.deferred.find(store); found != state.deferred.end()) {
            err = DestroyDeferred(store, &found->second);
            if (found->second.empty())
                state.deferred.erase(found);
        }
    } else if (flags & (kOlePassClose | kOlePassCloseCopy)) {
        state.deferred.erase(store);
    }
    if (flags & (kOlePassClose | kOlePassCloseCopy))
        ClosePubObjectPool(FSGetFileSpec(store));
    return err;
}

bool TakePoolChanged(bool keep)
{
    if (!keep)
        State().poolChanged = false;
    return State().poolChanged;
}

void ForgetOleObjectsOfPub(HSTORE store, HSTORAGE pool)
{
    DiscardScratchPool(pool);
    RemovePrivateFolders(store);
    State().deferred.erase(store);
}

lc::ErrCode RegisterOleObjectPasses()
{
    PassState& state = State();
    const LinkServices* registered = nullptr;
    // Without the second test a repeated registration would store the wrapper as its own
    // predecessor, and the next notification would call itself without end.
    if (GetServices(&registered) == lc::kNoErr &&
        registered->notifyLinksManager != &NotifyLinksAndObjects) {
        LinkServices table = *registered;
        state.notifyLinks = table.notifyLinksManager;
        state.deleteLink = table.deleteLink;
        table.notifyLinksManager = &NotifyLinksAndObjects;
        table.deleteLink = &DeleteLinkAndObjectData;
        lc::IgnoreCode(RegisterServices(table), "every entry is set");
    }
    if (!state.listening) {
        std::uint32_t before = 0;
        std::uint32_t after = 0;
        state.listening =
            LCAddEventListenerFor(kEventBeforeClose, &OnCloseEvent, nullptr, &before) == lc::kNoErr &&
            LCAddEventListenerFor(kEventAfterClose, &OnCloseEvent, nullptr, &after) == lc::kNoErr;
    }
    return lc::kNoErr;
}
