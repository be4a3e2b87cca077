// The store library's contract: argument checks, handles and the state of each store.
// StoreLists.cpp moves records; StoreFile.cpp reads and writes the stream.
//
// Promises (tests check the states, not only the results):
//  1. Every handle a caller holds is an id into one of three tables (stores, list handles,
//     blocks); a stale or foreign id finds nothing and is refused.
//  2. A list's blocks hold 1..perBlock records each, block i starting at element firsts[i];
//     the counts add up to the list's count (CheckStoreIntegrity, run before every write).
//  3. In a list of an id-carrying type every record ends in an id that is issuable (not
//     -15..0) and unique in the list, and the store's counter lies above every id it holds
//     (ids ordered 1 .. INT32_MAX, INT32_MIN .. -16). Ids a caller writes through a pointer are
//     taken in, or replaced by fresh ones when they break the rule, when the block is marked
//     and when the list is flushed, closed or its store saved.
//  4. The id index maps an id to its block and a slot hint; every hit is checked against the
//     record, so a stale entry costs a scan of one block and is then dropped, never answered.
//  5. The file's two header slots alternate; the one with the higher sequence whose roots all
//     check out is the file's state. A save writes blocks and directory only where no root of
//     the header on disk lies, then the other header slot, then flushes once: a save cut
//     short at any point leaves that header and all it names as they were, and the torn new
//     one fails its checks at the next open.
//  6. A header names root 1, the last real save, and maybe root 2, an intermediate commit of
//     a later state. Retry modes 0 and 1 open root 1, mode 2 the newest root.
//  7. A failed save or copy changes neither the file's state nor the store in memory.
//  8. An open reads and checks the whole stream before the store exists and writes nothing;
//     a file that fails a check opens nothing.
//  9. A file of the other byte order is translated at open; its first real save writes every
//     block again, and until then it gets no intermediate commit (a header speaks one order).
// 10. A store that failed its state check (FSIsDamaged) refuses every change and every save.
// 11. While a predicate runs over a list, that list refuses changes and its store refuses to
//     close, so the walk never loses its records.
// 12. Each call of an operation that Store.h lists as asking asks the fault hook (FSFaults)
//     once, before anything else; an injected failure changes no store, handle or file, except
//     that the two closes still close (as they do when their own write fails).
//
// States of a store, M the state in memory, S and C the file's roots 1 and 2:
//
//   FSCreateStore, open asCopy, converted          FSCopyStoreTo (new file)
//   +--------------+ ------------------------------------------------------------+
//   |   DETACHED   |  no file: FSSaveStore 0 only counts as written,             |
//   +--------------+  FSSaveStore 1 answers 20513                                v
//                                                                          +-----------+
//   open mode 0/1 -------------------------------------------------------->|   SAVED   |
//                                                   FSSaveStore 1 /        |  M = S    |
//                      +----------------+           FSCopyStoreTo          +-----------+
//   open mode 2 (C) -->|   COMMITTED    |---------------------------------->   |
//                      |   M = C        |<---------+                           | change
//                      +----------------+          | FSSaveStore 0             v
//                             | change             | (C := M)            +-----------+
//                             v                    +---------------------|  EDITED   |
//                      +----------------+          |                     |  M != S   |
//                      |   EDITED + C   |----------+                     +-----------+
//                      +----------------+
//   FSHasChanges:    SAVED 0, EDITED 1, COMMITTED 1, EDITED + C 1; FSCommit sets it to 0
//                    in any state, writing nothing.
//   FSHasCheckpoint: COMMITTED and EDITED + C.
//   FSIsSaved:       SAVED and COMMITTED (and DETACHED after FSSaveStore 0).
//   FSCloseStore 1:  the file stays as it is (C included, for a reopen in mode 2).
//   FSCloseStore 0:  C is dropped from the header first (when the file can be written).
//   Read-only stores (the file could not be opened for writing) move between the same
//   states in memory, but no save writes: mode 0 only counts as written, mode 1 answers 20505.
#include "platform/store/Store.h"

#include "platform/base/FaultInjector.h"
#include "platform/memory/Memory.h"
#include "platform/store/StoreInternal.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

using lc::ErrCode;
using lc::Fail;
using lc::IgnoreCode;
using lc::kNoErr;
using namespace lc::store;

namespace {

constexpr std::int32_t kAppend = -2;

// What an injected fault answers: the code a read or write of the file gives when the file
// cannot be positioned, an I/O failure that no caller takes for a refusal.
constexpr ErrCode kInjectedFault = kErrSeekFailed;

// The fault hook's one ask, made first thing by each operation Store.h lists as asking and
// by no helper, so that a scripted sequence of calls meets the same asks every run. Calls the
// program makes from inside a callback (a predicate, the convert or copy callback) are
// operations of their own and ask for themselves.
bool FaultInjectedHere()
{
    return FSFaults().ShouldFail();
}

Store* FindStore(HSTORE handle)
{
    return TheRegistry().stores.Lookup(handle);
}

ListHandle* FindHandle(HSTORELIST handle)
{
    return TheRegistry().lists.Lookup(handle);
}

bool IsTerminated(const _FILESPEC& spec)
{
    return std::memchr(spec.path, 0, kFileSpecPathSize) != nullptr;
}

ErrCode TakeDescription(Store& store, const STOREDESC& desc)
{
    if (desc.signature != kStoreSignature)
        return Fail(kErrStoreBadDescription);
    if (desc.typeCount > 0 && !desc.types)
        return Fail(kErrStoreBadDescription);
    if (!IsTerminated(desc.spec))
        return Fail(kErrStoreBadDescription);
    store.typeEntries.assign(desc.types, desc.types + desc.typeCount);
    store.types.clear();
    for (const STORETYPEENTRY& e : store.typeEntries) {
        if (!IsUsableTypeEntry(e))
            return Fail(kErrStoreBadDescription);
        store.types.push_back(MakeTypeInfo(e));
    }
    store.formatWord = desc.formatWord;
    store.kind = desc.kind;
    store.convert = desc.convert;
    store.translate = desc.translate;
    store.copy = desc.copy;
    store.spec = desc.spec;
    store.spec.storage = 0;
    store.spec.stream = 0;
    return kNoErr;
}

ErrCode RegisterStore(std::unique_ptr<Store> store, HSTORE* out)
{
    Store* raw = store.get();
    const std::uint32_t handle = TheRegistry().stores.Add(std::move(store));
    if (handle == 0)
        return Fail(kErrStoreTooLarge);
    raw->handle = handle;
    *out = handle;
    return kNoErr;
}

void DestroyHandle(ListHandle* h)
{
    StoreList* list = h->list;
    auto& hs = list->handles;
    hs.erase(std::remove(hs.begin(), hs.end(), h), hs.end());
    if (h->writable)
        --list->writableHandles;
    IgnoreCode(TheRegistry().lists.Remove(h->handle), "a live handle");
}

// Closes every list handle of the store, its file and the store itself.
void DestroyStore(Store& store)
{
    for (auto& [id, list] : store.lists) {
        const std::vector<ListHandle*> open = list->handles;
        for (ListHandle* h : open)
            DestroyHandle(h);
    }
    CloseStoreFile(store);
    IgnoreCode(TheRegistry().stores.Remove(store.handle), "a live store");
}

bool IsWalked(const Store& store)
{
    for (const auto& [id, list] : store.lists) {
        if (list->busy)
            return true;
    }
    return false;
}

// The checks every change through a handle starts with.
ErrCode CheckChange(const ListHandle& h)
{
    if (h.list->store.failure != kNoErr)
        return h.list->store.failure;
    if (!h.writable)
        return Fail(kErrStoreReadOnly);
    if (h.list->busy)
        return Fail(kErrStoreBusy);
    return kNoErr;
}

// The handle's status and its store's pending error both tell how the last step ended.
ErrCode SetStatus(ListHandle& h, ErrCode code)
{
    h.status = code;
    h.list->store.status = code;
    return code;
}

// The place of element `index` (< count): in the block the handle holds or the one after it
// without a search, so that a walk in order costs the same for every element.
Place PlaceNear(const ListHandle& h, std::uint32_t index)
{
    const StoreList& l = *h.list;
    if (const Block* b = FindBlock(h.blockHandle); b && b->list == &l) {
        for (std::size_t at = b->position; at < l.blocks.size() && at <= b->position + 1; ++at) {
            const std::uint32_t first = l.firsts[at];
            if (index >= first && index - first < l.blocks[at]->count)
                return Place{at, index - first};
        }
    }
    return l.Locate(index);
}

// Locks element `index` for FSLockElement, FSReadElement and FSFirstElement.
std::uint8_t* LockAt(ListHandle& h, std::int32_t index)
{
    if (index < 0 || static_cast<std::uint32_t>(index) >= h.list->count) {
        h.ClearCurrent();
        SetStatus(h, Fail(kErrStoreNoElement));
        return nullptr;
    }
    h.SetCurrent(PlaceNear(h, static_cast<std::uint32_t>(index)), true);
    SetStatus(h, kNoErr);
    return h.fields.current;
}

// An injected fault of an element operation: the handle's status tells it, and the handle
// keeps the element it held.
ErrCode InjectedElementFault(HSTORELIST list)
{
    const ErrCode code = Fail(kInjectedFault);
    if (ListHandle* h = FindHandle(list))
        SetStatus(*h, code);
    return code;
}

// An index for insertion: -2 is the end; 0..count.
bool ResolveInsertIndex(const StoreList& list, std::int32_t index, std::uint32_t* out)
{
    if (index == kAppend) {
        *out = list.count;
        return true;
    }
    if (index < 0 || static_cast<std::uint32_t>(index) > list.count)
        return false;
    *out = static_cast<std::uint32_t>(index);
    return true;
}

bool IsRange(const StoreList& list, std::int32_t index, std::uint32_t count)
{
    return index >= 0 && std::uint64_t(index) + count <= list.count;
}

// Keeps every handle on the record it had before n records came in at `at`.
void AfterInsert(StoreList& list, std::uint32_t at, std::uint32_t n)
{
    for (ListHandle* h : list.handles) {
        if (h->index >= at)
            h->index += n;   // a handle past the end stays past it
    }
    list.RefreshHandles();
}

// A handle whose record went loses it; the others keep theirs.
void AfterRemove(StoreList& list, std::uint32_t at, std::uint32_t n)
{
    for (ListHandle* h : list.handles) {
        if (h->index >= at && h->index < std::int64_t{at} + n)
            h->ClearCurrent();
        else if (h->index >= std::int64_t{at} + n)
            h->index -= n;
    }
    list.RefreshHandles();
}

// After a reordering no handle holds its record any more.
void ReleaseAll(StoreList& list)
{
    for (ListHandle* h : list.handles)
        h->ClearCurrent();
    list.RefreshHandles();
}

void NoteChange(ListHandle& h)
{
    h.fields.flags |= kListChanged;
    h.list->store.MarkChanged();
}

bool SameRecords(const StoreList& a, const StoreList& b)
{
    return a.type == b.type && a.info.recordSize == b.info.recordSize &&
           a.info.hasIds == b.info.hasIds;
}

// Runs the predicate over every record of the list; *accepted gets one flag per record.
// Records the predicate changed make their blocks dirty and are indexed again.
ErrCode WalkPredicate(StoreList& list, StorePredicate predicate, std::vector<bool>* accepted,
                      std::uint32_t* acceptedCount, bool* changed)
{
    *acceptedCount = 0;
    *changed = false;
    std::vector<std::uint8_t> before;
    try {
        accepted->assign(list.count, false);
        before.resize(list.info.recordSize);
    } catch (const std::bad_alloc&) {
        return Fail(lc::kErrNoMemory);
    }
    const std::size_t size = list.info.recordSize;
    std::vector<Block*> touched;
    list.busy = true;
    std::size_t i = 0;
    for (auto& bp : list.blocks) {
        Block& b = *bp;
        bool blockTouched = false;
        for (std::uint32_t s = 0; s < b.count; ++s, ++i) {
            std::uint8_t* record = b.data + s * size;
            std::memcpy(before.data(), record, size);
            if (predicate(record) != 0) {
                (*accepted)[i] = true;
                ++*acceptedCount;
            }
            if (std::memcmp(before.data(), record, size) != 0)
                blockTouched = true;
        }
        if (blockTouched) {
            b.dirty = true;
            touched.push_back(&b);
        }
    }
    list.busy = false;
    for (Block* b : touched) {
        if (ErrCode err = list.ReindexBlock(*b); err != kNoErr)
            return err;
    }
    *changed = !touched.empty();
    return kNoErr;
}

ErrCode ByPredicate(HSTORELIST source, StorePredicate predicate, HSTORELIST target,
                    std::int32_t index, bool move)
{
    if (FaultInjectedHere())
        return InjectedElementFault(source);
    ListHandle* hs = FindHandle(source);
    ListHandle* ht = FindHandle(target);
    if (!hs || !ht)
        return Fail(lc::kErrBadHandle);
    if (!predicate)
        return SetStatus(*hs, Fail(kErrStoreBadArgument));
    if (ErrCode err = move ? CheckChange(*hs) : kNoErr; err != kNoErr)
        return SetStatus(*hs, err);
    if (hs->list->busy || hs->list->store.failure != kNoErr)
        return SetStatus(*hs, hs->list->busy ? Fail(kErrStoreBusy) : hs->list->store.failure);
    if (ErrCode err = CheckChange(*ht); err != kNoErr)
        return SetStatus(*hs, err);
    StoreList& S = *hs->list;
    StoreList& T = *ht->list;
    if (!SameRecords(S, T))
        return SetStatus(*hs, Fail(kErrStoreWrongType));
    std::uint32_t at = 0;
    if (!ResolveInsertIndex(T, index, &at))
        return SetStatus(*hs, Fail(kErrStoreNoElement));

    std::vector<bool> accepted;
    std::uint32_t n = 0;
    bool changed = false;
    T.busy = true;   // the target index must still mean the same when the walk ends
    const ErrCode walked = WalkPredicate(S, predicate, &accepted, &n, &changed);
    T.busy = false;
    // The predicate may have closed either handle; the lists stay (they were busy).
    hs = FindHandle(source);
    ht = FindHandle(target);
    auto finish = [&](ErrCode code) {
        if (hs)
            SetStatus(*hs, code);
        else if (code != kNoErr)
            S.store.status = code;
        return code;
    };
    if (changed) {
        S.store.MarkChanged();
        if (hs)
            hs->fields.flags |= kListChanged;
    }
    if (walked != kNoErr || n == 0)
        return finish(walked);

    const std::size_t size = S.info.recordSize;
    try {
        std::vector<std::uint8_t> moved(std::size_t{n} * size);
        std::size_t k = 0, i = 0;
        for (auto& bp : S.blocks) {
            for (std::uint32_t s = 0; s < bp->count; ++s, ++i) {
                if (accepted[i])
                    std::memcpy(moved.data() + (k++) * size, bp->data + s * size, size);
            }
        }
        if (&S == &T && move) {
            // One list: the records not taken before `at`, the taken ones, then the rest.
            std::vector<std::uint8_t> all(std::size_t{S.count} * size);
            std::size_t w = 0;
            i = 0;
            auto putRest = [&](bool beforeAt) {
                std::size_t j = 0;
                for (auto& bp : S.blocks) {
                    for (std::uint32_t s = 0; s < bp->count; ++s, ++j) {
                        if (accepted[j] || (j < at) != beforeAt)
                            continue;
                        std::memcpy(all.data() + (w++) * size, bp->data + s * size, size);
                    }
                }
            };
            putRest(true);
            std::memcpy(all.data() + w * size, moved.data(), moved.size());
            w += n;
            putRest(false);
            S.Overwrite(0, S.count, all.data());
            ReleaseAll(S);
        } else {
            Place first;
            if (ErrCode err = T.Insert(at, n, moved.data(), IdRule::KeepUnique, &first);
                err != kNoErr)
                return finish(err);
            if (move) {
                S.RemoveMarked(accepted);
                ReleaseAll(S);
            }
            ReleaseAll(T);
        }
    } catch (const std::bad_alloc&) {
        return finish(Fail(lc::kErrNoMemory));
    }
    S.store.MarkChanged();
    T.store.MarkChanged();
    if (hs && move)
        hs->fields.flags |= kListChanged;
    if (ht)
        ht->fields.flags |= kListChanged;
    return finish(kNoErr);
}

}  // namespace

lc::FaultInjector& FSFaults()
{
    static lc::FaultInjector faults;
    return faults;
}

// ---- Stores ------------------------------------------------------------------------------

ErrCode FSCreateStore(const STOREDESC* desc, HSTORE* store)
{
    if (store)
        *store = 0;
    if (FaultInjectedHere())
        return Fail(kInjectedFault);
    if (!store || !desc)
        return Fail(kErrStoreBadArgument);
    auto s = std::unique_ptr<Store>(new (std::nothrow) Store);
    if (!s)
        return Fail(lc::kErrNoMemory);
    if (ErrCode err = TakeDescription(*s, *desc); err != kNoErr)
        return err;
    s->spec.flags |= kSpecNoOwnFile;
    return RegisterStore(std::move(s), store);
}

ErrCode FSOpenStore(const _FILESPEC* spec, std::int16_t retryMode, std::int16_t asCopy,
                    const STOREDESC* desc, HSTORE* store, std::uint16_t* formatWord)
{
    if (store)
        *store = 0;
    if (formatWord)
        *formatWord = 0;
    if (FaultInjectedHere())
        return Fail(kInjectedFault);
    if (!store || !spec || !desc || retryMode < 0 || retryMode > 2 ||
        (asCopy != 0 && asCopy != 1) || !IsTerminated(*spec) || spec->path[0] == '\0')
        return Fail(kErrStoreBadArgument);
    auto s = std::unique_ptr<Store>(new (std::nothrow) Store);
    if (!s)
        return Fail(lc::kErrNoMemory);
    if (ErrCode err = TakeDescription(*s, *desc); err != kNoErr)
        return err;
    s->spec = *spec;
    s->spec.storage = 0;
    s->spec.stream = 0;
    Store* source = s.get();
    HSTORE sourceHandle = 0;
    // Registered before the read, so that the conversion callback can reach it by handle.
    if (ErrCode err = RegisterStore(std::move(s), &sourceHandle); err != kNoErr)
        return err;
    if (ErrCode err = OpenStoreFile(*source, retryMode, asCopy != 0, formatWord); err != kNoErr) {
        DestroyStore(*source);
        return err;
    }
    if (!desc->convert || source->formatWord == desc->formatWord) {
        *store = sourceHandle;
        return kNoErr;
    }

    // Another version: the description's store is made and the callback fills it.
    auto t = std::unique_ptr<Store>(new (std::nothrow) Store);
    if (!t) {
        DestroyStore(*source);
        return Fail(lc::kErrNoMemory);
    }
    if (ErrCode err = TakeDescription(*t, *desc); err != kNoErr) {
        DestroyStore(*source);
        return err;
    }
    t->spec = source->spec;
    t->spec.storage = 0;
    t->spec.stream = 0;
    t->spec.flags |= kSpecNoOwnFile;
    Store* target = t.get();
    HSTORE targetHandle = 0;
    if (ErrCode err = RegisterStore(std::move(t), &targetHandle); err != kNoErr) {
        DestroyStore(*source);
        return err;
    }
    const ErrCode converted = desc->convert(sourceHandle, targetHandle);
    // The callback may have closed either store; close what is left of the source.
    if (Store* left = FindStore(sourceHandle))
        DestroyStore(*left);
    target = FindStore(targetHandle);
    if (converted != kNoErr || !target) {
        if (target)
            DestroyStore(*target);
        return converted != kNoErr ? converted : Fail(kErrStoreFailed);
    }
    target->MarkChanged();
    *store = targetHandle;
    return kNoErr;
}

ErrCode FSCloseStore(HSTORE store, std::int16_t dropChanges)
{
    const bool injected = FaultInjectedHere();
    Store* s = FindStore(store);
    if (!s)
        return injected ? Fail(kInjectedFault) : Fail(lc::kErrBadHandle);
    if (IsWalked(*s))
        return injected ? Fail(kInjectedFault) : Fail(kErrStoreBusy);
    if (injected) {
        // As when its write fails: the store closes all the same, and the file keeps what
        // it held, so no caller that closes on an error path is left holding a store.
        DestroyStore(*s);
        return Fail(kInjectedFault);
    }
    ErrCode result = kNoErr;
    if (dropChanges == 0 && s->hasFile && s->file.header.roots[1].present && !s->readOnly &&
        !s->file.order.swap && s->failure == kNoErr)
        result = SaveStoreFile(*s, SaveKind::DropCheckpoint);
    DestroyStore(*s);
    return result;
}

ErrCode FSSaveStore(HSTORE store, std::int16_t mode, std::int16_t saveAs)
{
    if (FaultInjectedHere())
        return Fail(kInjectedFault);
    Store* s = FindStore(store);
    if (!s)
        return Fail(lc::kErrBadHandle);
    if ((mode != 0 && mode != 1) || (saveAs != 0 && saveAs != 1))
        return Fail(kErrStoreBadArgument);
    if (s->failure != kNoErr)
        return s->failure;
    if (ErrCode err = CatchPointerWrites(*s); err != kNoErr)
        return err;
    if (mode == 1) {
        if (!s->hasFile)
            return Fail(kErrStoreNoFile);
        if (s->readOnly)
            return Fail(kErrStoreReadOnly);
        // Nothing to write when memory is the saved root and no commit stands beside it.
        if (s->unwritten || s->file.header.roots[1].present) {
            if (ErrCode err = SaveStoreFile(*s, SaveKind::Saved); err != kNoErr)
                return err;
        }
        s->changed = false;
        s->unwritten = false;
        s->checkpoint = false;
        return kNoErr;
    }
    if (!s->hasFile || s->readOnly || s->file.order.swap) {
        if (!CheckStoreIntegrity(*s)) {
            s->failure = kErrStoreFailed;
            return Fail(kErrStoreFailed);
        }
        s->unwritten = false;
        return kNoErr;
    }
    if (s->unwritten) {
        if (ErrCode err = SaveStoreFile(*s, SaveKind::Checkpoint); err != kNoErr)
            return err;
        s->checkpoint = true;
        s->unwritten = false;
    }
    return kNoErr;
}

ErrCode FSAfterSave(HSTORE store)
{
    Store* s = FindStore(store);
    if (!s)
        return Fail(lc::kErrBadHandle);
    return s->failure;
}

ErrCode FSCopyStoreTo(HSTORE store, STORECOPYPROC callback, const _FILESPEC* target,
                      const char* text)
{
    if (FaultInjectedHere())
        return Fail(kInjectedFault);
    Store* s = FindStore(store);
    if (!s)
        return Fail(lc::kErrBadHandle);
    if (!target || !IsTerminated(*target) || target->path[0] == '\0')
        return Fail(kErrStoreBadArgument);
    if (IsWalked(*s))
        return Fail(kErrStoreBusy);
    return CopyStoreToFile(*s, callback, *target, text);
}

ErrCode FSCommit(HSTORE store)
{
    if (FaultInjectedHere())
        return Fail(kInjectedFault);
    Store* s = FindStore(store);
    if (!s)
        return Fail(lc::kErrBadHandle);
    s->changed = false;
    return kNoErr;
}

std::int16_t FSHasChanges(HSTORE store)
{
    const Store* s = FindStore(store);
    return s && s->changed ? 1 : 0;
}

std::int16_t FSHasCheckpoint(HSTORE store)
{
    const Store* s = FindStore(store);
    return s && s->checkpoint ? 1 : 0;
}

std::int16_t FSIsReadOnly(HSTORE store)
{
    const Store* s = FindStore(store);
    return s && s->readOnly ? 1 : 0;
}

std::int16_t FSIsSaved(HSTORE store)
{
    const Store* s = FindStore(store);
    return s && !s->unwritten ? 1 : 0;
}

std::int16_t FSIsDamaged(HSTORE store)
{
    const Store* s = FindStore(store);
    return s && s->failure != kNoErr ? 1 : 0;
}

std::int16_t FSHasFile(HSTORE store)
{
    const Store* s = FindStore(store);
    return s && s->hasFile ? 1 : 0;
}

std::uint16_t FSQueryState(HSTORE store)
{
    const Store* s = FindStore(store);
    if (!s)
        return 0;
    std::uint16_t state = 0;
    if (s->changed)
        state |= kStoreStateChanged;
    if (s->checkpoint)
        state |= kStoreStateCheckpoint;
    if (s->readOnly)
        state |= kStoreStateReadOnly;
    if (s->failure != kNoErr)
        state |= kStoreStateDamaged;
    return state;
}

_FILESPEC* FSGetFileSpec(HSTORE store)
{
    Store* s = FindStore(store);
    return s ? &s->spec : nullptr;
}

std::int16_t FSRootListId(HSTORE store)
{
    const Store* s = FindStore(store);
    return s ? s->rootListId : -1;
}

std::uint16_t FSFileVersion(HSTORE store)
{
    const Store* s = FindStore(store);
    return s ? s->formatWord : 0;
}

std::int32_t FSNewObjectKey(HSTORE store, std::uint8_t recordType)
{
    Store* s = FindStore(store);
    if (!s)
        return 0;
    if (!s->Type(recordType)) {
        s->status = Fail(kErrStoreWrongType);
        return 0;
    }
    const std::int32_t key = s->IssueId();
    if (key == 0)
        s->status = Fail(kErrStoreTooLarge);
    return key;
}

// ---- Lists -------------------------------------------------------------------------------

ErrCode FSNewList(HSTORE store, std::uint8_t recordType, std::int16_t* id)
{
    if (id)
        *id = -1;
    if (FaultInjectedHere())
        return Fail(kInjectedFault);
    if (!id)
        return Fail(kErrStoreBadArgument);
    Store* s = FindStore(store);
    if (!s)
        return Fail(lc::kErrBadHandle);
    if (s->failure != kNoErr)
        return s->failure;
    const TypeInfo* type = s->Type(recordType);
    if (!type)
        return Fail(kErrStoreWrongType);
    if (s->lists.size() >= static_cast<std::size_t>(INT16_MAX))
        return Fail(kErrStoreTooLarge);
    // The next unused id from the counter, so a deleted list's id is not given out at once.
    std::int16_t candidate = s->nextListId > 0 ? s->nextListId : 1;
    while (s->lists.count(candidate))
        candidate = candidate == INT16_MAX ? 1 : static_cast<std::int16_t>(candidate + 1);
    auto list = std::unique_ptr<StoreList>(new (std::nothrow) StoreList(*s, candidate, recordType, *type));
    if (!list)
        return Fail(lc::kErrNoMemory);
    if (!s->AddList(std::move(list)))
        return Fail(lc::kErrNoMemory);
    if (s->rootListId == -1)
        s->rootListId = candidate;
    s->nextListId = candidate == INT16_MAX ? 1 : static_cast<std::int16_t>(candidate + 1);
    s->MarkChanged();
    *id = candidate;
    return kNoErr;
}

ErrCode FSDeleteList(HSTORE store, std::int16_t id)
{
    if (FaultInjectedHere())
        return Fail(kInjectedFault);
    Store* s = FindStore(store);
    if (!s)
        return Fail(lc::kErrBadHandle);
    if (s->failure != kNoErr)
        return s->failure;
    StoreList* list = s->FindList(id);
    if (!list)
        return Fail(kErrStoreNoList);
    if (!list->handles.empty() || list->busy)
        return Fail(kErrStoreBusy);
    s->RemoveList(id);
    if (s->rootListId == id)
        s->rootListId = -1;
    s->MarkChanged();
    return kNoErr;
}

ErrCode FSOpenList(HSTORE store, std::int16_t id, std::int16_t writable, HSTORELIST* list)
{
    if (list)
        *list = 0;
    if (FaultInjectedHere())
        return Fail(kInjectedFault);
    if (!list)
        return Fail(kErrStoreBadArgument);
    Store* s = FindStore(store);
    if (!s)
        return Fail(lc::kErrBadHandle);
    if (writable != 0 && writable != 1)
        return Fail(kErrStoreBadArgument);
    StoreList* l = s->FindList(id);
    if (!l)
        return Fail(kErrStoreNoList);
    auto h = std::unique_ptr<ListHandle>(new (std::nothrow) ListHandle);
    if (!h)
        return Fail(lc::kErrNoMemory);
    h->list = l;
    h->writable = writable == 1;
    h->fields.listId = l->id;
    h->fields.type = l->type;
    h->fields.elementSize = l->info.recordSize;
    h->fields.elementCount = l->count;
    ListHandle* raw = h.get();
    try {
        l->handles.reserve(l->handles.size() + 1);
    } catch (const std::bad_alloc&) {
        return Fail(lc::kErrNoMemory);
    }
    const std::uint32_t handle = TheRegistry().lists.Add(std::move(h));
    if (handle == 0)
        return Fail(kErrStoreTooLarge);
    raw->handle = handle;
    l->handles.push_back(raw);
    if (raw->writable)
        ++l->writableHandles;
    *list = handle;
    return kNoErr;
}

ErrCode FSCloseList(HSTORELIST list)
{
    const bool injected = FaultInjectedHere();
    ListHandle* h = FindHandle(list);
    if (!h)
        return injected ? Fail(kInjectedFault) : Fail(lc::kErrBadHandle);
    if (injected) {
        // The handle goes all the same, as it does when the search for pointer writes
        // fails, so that the scopes which close on every path never leak a handle. The
        // list stays marked as shown, and its next flush or save still finds those writes.
        DestroyHandle(h);
        return Fail(kInjectedFault);
    }
    StoreList& l = *h->list;
    ErrCode result = kNoErr;
    if (h->writable && l.exposed) {
        // While another writable handle keeps the list open, the blocks already changed since
        // the last save are not indexed again at every close (a walk of the open page through
        // a handle of its own would index the whole page each time): their pointer writes
        // are to be saved already, and their ids are indexed by the last writable close, a
        // flush, a save or FSMarkModified.
        const bool last = l.writableHandles == 1;
        bool changed = false;
        result = l.FindPointerWrites(&changed, last);
        if (changed)
            NoteChange(*h);
        if (last)
            l.exposed = false;
    }
    DestroyHandle(h);
    return result;
}

ErrCode FSFlushList(HSTORELIST list)
{
    if (FaultInjectedHere())
        return Fail(kInjectedFault);
    ListHandle* h = FindHandle(list);
    if (!h)
        return Fail(lc::kErrBadHandle);
    if (!h->list->exposed)
        return kNoErr;
    bool changed = false;
    const ErrCode err = h->list->FindPointerWrites(&changed);
    if (changed)
        NoteChange(*h);
    return err;
}

std::int16_t FSListChanged(HSTORELIST list)
{
    const ListHandle* h = FindHandle(list);
    return h && (h->fields.flags & kListChanged) ? 1 : 0;
}

std::uint64_t FSListStamp(HSTORELIST list)
{
    const ListHandle* h = FindHandle(list);
    return h ? h->list->stamp : 0;
}

bool FSListInsertedSince(HSTORELIST list, std::uint64_t since, std::int32_t* at,
                         std::int32_t* count)
{
    const ListHandle* h = FindHandle(list);
    if (!h || since == 0 || h->list->insertFrom != since)
        return false;
    if (at)
        *at = static_cast<std::int32_t>(h->list->insertAt);
    if (count)
        *count = static_cast<std::int32_t>(h->list->insertCount);
    return true;
}

// ---- Elements ----------------------------------------------------------------------------

std::uint8_t* FSLockElement(HSTORELIST list, std::int32_t index, std::int16_t /*reserved*/)
{
    if (FaultInjectedHere()) {
        IgnoreCode(InjectedElementFault(list), "the status tells it");
        return nullptr;
    }
    ListHandle* h = FindHandle(list);
    return h ? LockAt(*h, index) : nullptr;
}

ErrCode FSReadElement(HSTORELIST list, std::int32_t index, std::uint8_t** element,
                      std::uint8_t** blockEnd)
{
    if (element)
        *element = nullptr;
    if (blockEnd)
        *blockEnd = nullptr;
    if (FaultInjectedHere())
        return InjectedElementFault(list);
    ListHandle* h = FindHandle(list);
    if (!h)
        return Fail(lc::kErrBadHandle);
    std::uint8_t* p = LockAt(*h, index);
    if (!p)
        return h->status;
    if (element)
        *element = p;
    if (blockEnd)
        *blockEnd = h->fields.blockEnd;
    return kNoErr;
}

ErrCode FSReleaseElement(HSTORELIST list)
{
    ListHandle* h = FindHandle(list);
    if (!h)
        return Fail(lc::kErrBadHandle);
    h->fields.flags &= static_cast<std::uint8_t>(~kListLocked);
    return kNoErr;
}

std::uint8_t* FSFirstElement(HSTORELIST list, std::int32_t where)
{
    if (FaultInjectedHere()) {
        IgnoreCode(InjectedElementFault(list), "the status tells it");
        return nullptr;
    }
    ListHandle* h = FindHandle(list);
    if (!h)
        return nullptr;
    if (where != 0 && where != kAppend) {
        SetStatus(*h, Fail(kErrStoreBadArgument));
        return nullptr;
    }
    if (h->list->count == 0) {
        h->ClearCurrent();
        SetStatus(*h, kNoErr);
        return nullptr;
    }
    return LockAt(*h, where == 0 ? 0 : static_cast<std::int32_t>(h->list->count - 1));
}

std::uint8_t* FSNextElement(HSTORELIST list)
{
    if (FaultInjectedHere()) {
        IgnoreCode(InjectedElementFault(list), "the status tells it");
        return nullptr;
    }
    ListHandle* h = FindHandle(list);
    if (!h)
        return nullptr;
    StoreList& l = *h->list;
    std::size_t next = 0;
    if (const Block* b = FindBlock(h->blockHandle); b && b->list == &l)
        next = b->position + 1;
    else if (h->index >= 0 && h->index < l.count)
        next = l.Locate(static_cast<std::uint32_t>(h->index)).block + 1;
    else if (h->index >= l.count)
        next = l.blocks.size();   // already past the end
    SetStatus(*h, kNoErr);
    if (next >= l.blocks.size()) {
        h->ClearCurrent();
        h->index = l.count;
        return nullptr;
    }
    h->SetCurrent(Place{next, 0}, true);
    return h->fields.current;
}

std::uint8_t* FSPrevElement(HSTORELIST list)
{
    if (FaultInjectedHere()) {
        IgnoreCode(InjectedElementFault(list), "the status tells it");
        return nullptr;
    }
    ListHandle* h = FindHandle(list);
    if (!h)
        return nullptr;
    StoreList& l = *h->list;
    std::size_t at = 0;
    bool have = false;
    if (const Block* b = FindBlock(h->blockHandle); b && b->list == &l) {
        at = b->position;
        have = true;
    } else if (h->index >= 0 && h->index < l.count) {
        at = l.Locate(static_cast<std::uint32_t>(h->index)).block;
        have = true;
    } else if (h->index >= l.count && !l.blocks.empty()) {
        at = l.blocks.size();   // past the end: the last block comes next
        have = true;
    }
    SetStatus(*h, kNoErr);
    if (!have || at == 0) {
        h->ClearCurrent();
        return nullptr;
    }
    h->SetCurrent(Place{at - 1, l.blocks[at - 1]->count - 1}, true);
    return h->fields.current;
}

std::int32_t FSCurrentIndex(HSTORELIST list)
{
    const ListHandle* h = FindHandle(list);
    if (!h)
        return -1;
    Place p;
    if (!h->GetCurrentPlace(&p))
        return -1;
    return static_cast<std::int32_t>(h->list->firsts[p.block] + p.slot);
}

ErrCode FSIterStatus(std::uint32_t listOrStore)
{
    if (const ListHandle* h = FindHandle(listOrStore))
        return h->status;
    if (const Store* s = FindStore(listOrStore))
        return s->failure != kNoErr ? s->failure : s->status;
    return Fail(lc::kErrBadHandle);
}

std::int32_t FSIndexOfId(HSTORELIST list, std::int32_t id)
{
    ListHandle* h = FindHandle(list);
    if (!h)
        return -1;
    Place p;
    if (!h->list->info.hasIds || !h->list->FindId(id, &p)) {
        SetStatus(*h, Fail(kErrStoreNoId));
        return -1;
    }
    SetStatus(*h, kNoErr);
    return static_cast<std::int32_t>(h->list->firsts[p.block] + p.slot);
}

std::int32_t FSIdAtIndex(HSTORELIST list, std::int32_t index)
{
    ListHandle* h = FindHandle(list);
    if (!h)
        return 0;
    StoreList& l = *h->list;
    if (!l.info.hasIds || index < 0 || static_cast<std::uint32_t>(index) >= l.count) {
        SetStatus(*h, Fail(l.info.hasIds ? kErrStoreNoElement : kErrStoreWrongType));
        return 0;
    }
    const Place p = l.Locate(static_cast<std::uint32_t>(index));
    SetStatus(*h, kNoErr);
    return l.ReadId(*l.blocks[p.block], p.slot);
}

ErrCode FSReadBytes(HSTORELIST list, std::int32_t index, std::uint32_t count, void* buffer)
{
    ListHandle* h = FindHandle(list);
    if (!h)
        return Fail(lc::kErrBadHandle);
    if (count > 0 && !buffer)
        return SetStatus(*h, Fail(kErrStoreBadArgument));
    if (!IsRange(*h->list, index, count))
        return SetStatus(*h, Fail(kErrStoreNoElement));
    h->list->CopyOut(static_cast<std::uint32_t>(index), count, static_cast<std::uint8_t*>(buffer));
    return SetStatus(*h, kNoErr);
}

ErrCode FSReadRangeToHandle(HSTORELIST list, std::int32_t offset, std::uint32_t length,
                            HGLOBAL* block)
{
    if (!block)
        return Fail(kErrStoreBadArgument);
    *block = 0;
    ListHandle* h = FindHandle(list);
    if (!h)
        return Fail(lc::kErrBadHandle);
    if (!IsRange(*h->list, offset, length))
        return SetStatus(*h, Fail(kErrStoreNoElement));
    const std::uint64_t bytes = std::uint64_t{length} * h->list->info.recordSize;
    if (bytes > 0xFFFFFFFFull)
        return SetStatus(*h, Fail(kErrStoreTooLarge));
    HGLOBAL memory = 0;
    if (ErrCode err = VMNewHandle(static_cast<std::uint32_t>(bytes), &memory); err != kNoErr)
        return SetStatus(*h, err);
    void* p = nullptr;
    if (ErrCode err = VMLockHandle(memory, &p); err != kNoErr) {
        IgnoreCode(VMDisposeHandle(memory), "never handed out");
        return SetStatus(*h, err);
    }
    h->list->CopyOut(static_cast<std::uint32_t>(offset), length, static_cast<std::uint8_t*>(p));
    IgnoreCode(VMUnlockHandle(memory), "locked above");
    *block = memory;
    return SetStatus(*h, kNoErr);
}

ErrCode FSInsertElements(HSTORELIST list, std::int32_t index, std::uint32_t count,
                         std::int16_t lock, std::uint8_t** first)
{
    if (first)
        *first = nullptr;
    if (FaultInjectedHere())
        return InjectedElementFault(list);
    ListHandle* h = FindHandle(list);
    if (!h)
        return Fail(lc::kErrBadHandle);
    if (ErrCode err = CheckChange(*h); err != kNoErr)
        return SetStatus(*h, err);
    std::uint32_t at = 0;
    if (!ResolveInsertIndex(*h->list, index, &at))
        return SetStatus(*h, Fail(kErrStoreNoElement));
    if (count == 0)
        return SetStatus(*h, kNoErr);
    Place p;
    if (ErrCode err = h->list->Insert(at, count, nullptr, IdRule::Fresh, &p); err != kNoErr)
        return SetStatus(*h, err);
    AfterInsert(*h->list, at, count);
    NoteChange(*h);
    if (lock) {
        h->SetCurrent(p, true);
        if (first)
            *first = h->fields.current;
    }
    return SetStatus(*h, kNoErr);
}

ErrCode FSInsertBytes(HSTORELIST list, std::int32_t index, std::uint32_t count,
                      std::int16_t /*reserved*/, const void* data)
{
    if (FaultInjectedHere())
        return InjectedElementFault(list);
    ListHandle* h = FindHandle(list);
    if (!h)
        return Fail(lc::kErrBadHandle);
    if (ErrCode err = CheckChange(*h); err != kNoErr)
        return SetStatus(*h, err);
    if (count > 0 && !data)
        return SetStatus(*h, Fail(kErrStoreBadArgument));
    std::uint32_t at = 0;
    if (!ResolveInsertIndex(*h->list, index, &at))
        return SetStatus(*h, Fail(kErrStoreNoElement));
    if (count == 0)
        return SetStatus(*h, kNoErr);
    Place p;
    if (ErrCode err = h->list->Insert(at, count, static_cast<const std::uint8_t*>(data),
                                      IdRule::KeepUnique, &p);
        err != kNoErr)
        return SetStatus(*h, err);
    AfterInsert(*h->list, at, count);
    NoteChange(*h);
    return SetStatus(*h, kNoErr);
}

ErrCode FSChangeElements(HSTORELIST list, std::int16_t op, std::int32_t index,
                         std::uint32_t count, HSTORELIST other, std::int32_t otherIndex)
{
    if (FaultInjectedHere())
        return InjectedElementFault(list);
    ListHandle* h = FindHandle(list);
    if (!h)
        return Fail(lc::kErrBadHandle);
    if (op < 1 || op > 3)
        return SetStatus(*h, Fail(kErrStoreBadArgument));
    StoreList& S = *h->list;
    if (!IsRange(S, index, count))
        return SetStatus(*h, Fail(kErrStoreNoElement));
    const std::uint32_t from = static_cast<std::uint32_t>(index);
    if (op == 1) {
        if (ErrCode err = CheckChange(*h); err != kNoErr)
            return SetStatus(*h, err);
        if (count == 0)
            return SetStatus(*h, kNoErr);
        S.Remove(from, count);
        AfterRemove(S, from, count);
        NoteChange(*h);
        return SetStatus(*h, kNoErr);
    }

    ListHandle* ho = other == 0 ? h : FindHandle(other);
    if (!ho)
        return SetStatus(*h, Fail(lc::kErrBadHandle));
    StoreList& T = *ho->list;
    if (ErrCode err = CheckChange(*ho); err != kNoErr)
        return SetStatus(*h, err);
    if (op == 3) {
        if (ErrCode err = CheckChange(*h); err != kNoErr)
            return SetStatus(*h, err);
    } else if (S.busy || S.store.failure != kNoErr) {
        return SetStatus(*h, S.busy ? Fail(kErrStoreBusy) : S.store.failure);
    }
    if (!SameRecords(S, T))
        return SetStatus(*h, Fail(kErrStoreWrongType));
    std::uint32_t at = 0;
    if (!ResolveInsertIndex(T, otherIndex, &at))
        return SetStatus(*h, Fail(kErrStoreNoElement));
    if (count == 0)
        return SetStatus(*h, kNoErr);

    const std::size_t size = S.info.recordSize;
    try {
        if (op == 3 && &S == &T) {
            if (at >= from && at <= from + count)
                return SetStatus(*h, kNoErr);   // already there
            // Rotate the span between the records and their new place.
            const std::uint32_t lo = std::min(from, at);
            const std::uint32_t hi = std::max(from + count, at);
            std::vector<std::uint8_t> span(std::size_t{hi - lo} * size);
            S.CopyOut(lo, hi - lo, span.data());
            const std::size_t pivot = at < from ? std::size_t{from - lo} * size : std::size_t{count} * size;
            std::rotate(span.begin(), span.begin() + static_cast<std::ptrdiff_t>(pivot), span.end());
            S.Overwrite(lo, hi - lo, span.data());
            ReleaseAll(S);
            NoteChange(*h);
            return SetStatus(*h, kNoErr);
        }
        // Records of another list go in from where they lie; records of the list itself are
        // gathered first (into memory the copy fills, so it is not cleared), since the
        // insertion moves them.
        RecordSource source;
        std::unique_ptr<std::uint8_t[]> gathered;
        if (&S != &T) {
            source.list = &S;
            source.from = from;
        } else {
            gathered.reset(new std::uint8_t[std::size_t{count} * size]);
            S.CopyOut(from, count, gathered.get());
            source.bytes = gathered.get();
        }
        Place first;
        if (ErrCode err = T.Insert(at, count, source, IdRule::KeepUnique, &first);
            err != kNoErr)
            return SetStatus(*h, err);
        AfterInsert(T, at, count);
        // A copy into its own list shifted the source when it landed before it.
        if (op == 3) {
            S.Remove(from, count);
            AfterRemove(S, from, count);
            NoteChange(*h);
        }
    } catch (const std::bad_alloc&) {
        return SetStatus(*h, Fail(lc::kErrNoMemory));
    }
    NoteChange(*ho);
    return SetStatus(*h, kNoErr);
}

ErrCode FSMarkModified(std::uint32_t block)
{
    if (FaultInjectedHere())
        return Fail(kInjectedFault);
    Block* b = FindBlock(block);
    Store* s = b ? nullptr : FindStore(block);
    if (!b && s)
        b = FindBlock(s->lastBlock);
    if (!b && !s) {
        ListHandle* h = FindHandle(block);
        if (!h)
            return Fail(lc::kErrBadHandle);
        s = &h->list->store;
        b = FindBlock(h->blockHandle);
    }
    if (b)
        s = &b->list->store;
    if (s->failure != kNoErr)
        return s->failure;
    s->MarkChanged();
    if (!b)
        return kNoErr;
    b->dirty = true;
    return b->list->ReindexBlock(*b);
}

ErrCode FSFilterList(HSTORELIST list, void* /*context*/, StorePredicate predicate,
                     void* /*instance*/)
{
    if (FaultInjectedHere())
        return InjectedElementFault(list);
    ListHandle* h = FindHandle(list);
    if (!h)
        return Fail(lc::kErrBadHandle);
    if (!predicate)
        return SetStatus(*h, Fail(kErrStoreBadArgument));
    if (ErrCode err = CheckChange(*h); err != kNoErr)
        return SetStatus(*h, err);
    const HSTORELIST self = h->handle;
    StoreList& l = *h->list;
    std::vector<bool> accepted;
    std::uint32_t n = 0;
    bool changed = false;
    const ErrCode err = WalkPredicate(l, predicate, &accepted, &n, &changed);
    // The predicate may have closed this handle; the list stays (it was busy).
    h = FindHandle(self);
    if (changed || (err == kNoErr && n > 0))
        l.store.MarkChanged();
    if (err == kNoErr && n > 0) {
        l.RemoveMarked(accepted);
        ReleaseAll(l);
    }
    if (h) {
        if (changed || n > 0)
            h->fields.flags |= kListChanged;
        SetStatus(*h, err);
    }
    return err;
}

ErrCode FSMoveByPredicate(HSTORELIST source, StorePredicate predicate, HSTORELIST target,
                          std::int32_t index, void* /*instance*/)
{
    return ByPredicate(source, predicate, target, index, true);
}

ErrCode FSCopyByPredicate(HSTORELIST source, StorePredicate predicate, HSTORELIST target,
                          std::int32_t index, void* /*instance*/)
{
    return ByPredicate(source, predicate, target, index, false);
}

StoreListFields* FSGetListFields(HSTORELIST list)
{
    ListHandle* h = FindHandle(list);
    return h ? &h->fields : nullptr;
}
