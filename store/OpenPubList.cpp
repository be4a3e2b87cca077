// The application's list of open publications and the publication references
// (OpenPubList.h).
//
// Invariants:
//   1. The list owns every entry in it; an entry leaves the list (its element removed) before
//      it is deleted, so no element ever names a deleted entry, whatever the dependents and
//      the story list do while an entry is closed.
//   2. The current index is -1 or the index of a listed entry.
//   3. A publication reference names its entry by id: once the entry is gone the reference
//      finds nothing, and every query answers as without a state record.
//   4. Every reference query leaves the root list closed when it returns; only
//      LockPubRefRoot leaves it open, until ReleasePubRefRoot.
#include "store/OpenPubList.h"

#include "store/DefaultsRecord.h"
#include "store/PubContext.h"
#include "store/PubDocument.h"
#include "store/PubStoreFile.h"
#include "store/services/StoryServices.h"

#include "platform/memory/Memory.h"

#include <cstring>

namespace {

OpenPubList*& ListSlot()
{
    static OpenPubList* list = nullptr;
    return list;
}

PubStoreFile* EntryAt(lc::toolbox::ListLock& lock, std::int16_t index)
{
    PubStoreFile* entry = nullptr;
    if (const void* element = lock.ElementAt(index))
        std::memcpy(&entry, element, sizeof entry);
    return entry;
}

// The index of the first entry the predicate accepts, -1 when none; the list locked by
// `lock`.
template <typename Accept>
std::int16_t FindIndex(lc::toolbox::List& entries, lc::toolbox::ListLock& lock, Accept accept)
{
    for (std::int16_t i = 0; i < entries.Count(); ++i)
        if (PubStoreFile* entry = EntryAt(lock, i); entry && accept(*entry))
            return i;
    return -1;
}

// The entry at `index` of the locked list, or null; for the lookups that need one answer.
template <typename Accept>
PubStoreFile* FindEntry(Accept accept, std::int16_t* index = nullptr)
{
    if (index)
        *index = -1;
    OpenPubList* list = ListSlot();
    if (!list)
        return nullptr;
    lc::toolbox::ListLock lock(list->Entries());
    if (!lock.IsLocked())
        return nullptr;
    const std::int16_t at = FindIndex(list->Entries(), lock, accept);
    if (index)
        *index = at;
    return at < 0 ? nullptr : EntryAt(lock, at);
}

// Removes and deletes `entry` of `list`, found for `store`: the entry tells its dependents,
// the story list drops what belongs to it (nothing is dropped without a story table), then
// the element goes and the entry is deleted. Answers the story list's code.
lc::ErrCode RemoveEntry(OpenPubList& list, PubStoreFile* entry, HSTORE store,
                        const StoryServices* stories)
{
    lc::toolbox::List& entries = list.Entries();
    // Held across the callbacks, so that removing the element at the end cannot fail for
    // want of a lock; theirs nest inside it.
    lc::toolbox::ListLock lock(entries);
    if (!lock.IsLocked())
        return lock.Error();
    if (entry->Store() != 0 && entry->ErrorWord() == lc::kNoErr)
        entry->ClosePubStoreFile();
    const lc::ErrCode dropped = stories ? stories->dropPubStories(store) : lc::kNoErr;
    // The callbacks may have changed the list: the entry is found again by identity.
    const std::int16_t index = FindIndex(entries, lock, [entry](const PubStoreFile& e) {
        return &e == entry;
    });
    if (index < 0)
        return dropped;   // someone else removed it meanwhile
    lc::IgnoreCode(entries.Remove(index, index, lc::toolbox::Shrink::Keep),
                   "the list is locked and the index is in range");
    const std::int16_t current = list.CurrentIndex();
    if (current == index)
        list.SetCurrentIndex(-1);
    else if (current > index)
        list.SetCurrentIndex(static_cast<std::int16_t>(current - 1));
    delete entry;
    return dropped;
}

PubStoreFile* EntryOfRef(const PUBREF* ref)
{
    if (!ref || ref->entry == 0)
        return nullptr;
    const std::uint32_t id = ref->entry;
    return FindEntry([id](const PubStoreFile& e) { return e.Id() == id; });
}

}  // namespace

OpenPubList::OpenPubList() : m_entries(sizeof(PubStoreFile*))
{
    if (!m_entries.IsConstructed())
        FailConstruction(kErrOpenPubListNotMade);
}

OpenPubList::~OpenPubList()
{
    const StoryServices* stories = nullptr;
    if (m_entries.Count() > 0)
        lc::IgnoreCode(GetServices(&stories), "the entries go without their stories dropped");
    while (m_entries.Count() > 0) {
        PubStoreFile* entry = nullptr;
        {
            lc::toolbox::ListLock lock(m_entries);
            if (!lock.IsLocked())
                break;   // the entries cannot be reached; the block goes with the list
            entry = EntryAt(lock, 0);
        }
        if (!entry) {
            lc::IgnoreCode(m_entries.Remove(0, 0, lc::toolbox::Shrink::Keep), "an empty slot");
            continue;
        }
        const HSTORE store = entry->Store();
        const std::int16_t before = m_entries.Count();
        lc::IgnoreCode(RemoveEntry(*this, entry, store, stories),
                       "the application is going away");
        if (m_entries.Count() >= before)
            break;   // nothing could be removed: stop rather than loop
    }
}

// ---- The application's list ------------------------------------------------------------

lc::ErrCode CreateOpenPubList()
{
    if (ListSlot())
        return lc::kNoErr;
    auto* list = new OpenPubList;
    if (!lc::toolbox::IsObjectConstructed(list)) {
        delete list;
        return lc::Fail(kErrOpenPubListNotMade);
    }
    ListSlot() = list;
    return lc::kNoErr;
}

OpenPubList* TheOpenPubList()
{
    return ListSlot();
}

void DestroyOpenPubList()
{
    OpenPubList* list = ListSlot();
    if (!list)
        return;
    delete list;
    ListSlot() = nullptr;
}

lc::ErrCode AddOpenPub(PubStoreFile* entry, bool makeCurrent)
{
    if (!lc::toolbox::IsObjectConstructed(entry))
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = CreateOpenPubList(); err != lc::kNoErr)
        return err;
    OpenPubList& list = *ListSlot();
    lc::toolbox::List& entries = list.Entries();
    lc::toolbox::ListLock lock(entries);
    if (!lock.IsLocked())
        return lc::Fail(kErrOpenPubListFull);
    if (FindIndex(entries, lock, [entry](const PubStoreFile& e) { return &e == entry; }) >= 0)
        return lc::kNoErr;
    void* element = entries.Append(1);
    if (!element)
        return lc::Fail(kErrOpenPubListFull);
    std::memcpy(element, &entry, sizeof entry);
    if (makeCurrent)
        list.SetCurrentIndex(static_cast<std::int16_t>(entries.Count() - 1));
    return lc::kNoErr;
}

PubStoreFile* OpenPubEntryForStore(HSTORE store, bool makeCurrent)
{
    if (FindOpenPub(store))
        return nullptr;
    auto* entry = new PubStoreFile(store);
    if (!lc::toolbox::IsObjectConstructed(entry) ||
        AddOpenPub(entry, makeCurrent) != lc::kNoErr) {
        delete entry;
        return nullptr;
    }
    return entry;
}

lc::ErrCode ClosePubEntry(HSTORE store)
{
    PubStoreFile* entry = FindOpenPub(store);
    if (!entry)
        return lc::Fail(kErrOpenPubNoCloseEntry);
    const StoryServices* stories = nullptr;
    if (lc::ErrCode err = GetServices(&stories); err != lc::kNoErr)
        return err;
    return RemoveEntry(*ListSlot(), entry, store, stories);
}

lc::ErrCode ReplacePubEntryStore(HSTORE oldStore, HSTORE newStore)
{
    PubStoreFile* entry = FindOpenPub(oldStore);
    if (!entry)
        return lc::Fail(kErrOpenPubNoReplaceEntry);
    if (newStore == 0)
        return lc::Fail(lc::kErrRefused);
    if (PubStoreFile* holder = FindOpenPub(newStore); holder && holder != entry)
        return lc::Fail(lc::kErrRefused);
    const StoryServices* stories = nullptr;
    if (lc::ErrCode err = GetServices(&stories); err != lc::kNoErr)
        return err;
    OpenPubList& list = *ListSlot();
    const std::uint32_t busyBefore = list.Busy();
    list.SetBusy(1);
    entry->SetStore(newStore);
    const lc::ErrCode err = stories->rebindPubStories(oldStore, newStore);
    if (OpenPubList* still = ListSlot())
        still->SetBusy(busyBefore);
    return err;
}

lc::ErrCode FlushOpenPubEntries(HSTORE store)
{
    OpenPubList* list = ListSlot();
    if (!list)
        return store == 0 ? lc::kNoErr : lc::Fail(kErrOpenPubNoFlushEntry);
    lc::toolbox::List& entries = list->Entries();
    lc::toolbox::ListLock lock(entries);
    if (!lock.IsLocked())
        return lock.Error();
    bool found = false;
    // The count is read again each turn: a dependent may close an entry while it is told.
    for (std::int16_t i = 0; i < entries.Count(); ++i) {
        PubStoreFile* entry = EntryAt(lock, i);
        if (!entry || (store != 0 && entry->Store() != store))
            continue;
        found = true;
        entry->FlushPubStoreFile();
    }
    if (store != 0 && !found)
        return lc::Fail(kErrOpenPubNoFlushEntry);
    return lc::kNoErr;
}

lc::ErrCode FlushOpenPubFiles()
{
    return FlushOpenPubEntries(0);
}

PubStoreFile* FindOpenPub(HSTORE store)
{
    if (store == 0)
        return nullptr;
    return FindEntry([store](const PubStoreFile& e) { return e.Store() == store; });
}

std::uint16_t FindOpenPubIndex(HSTORE store)
{
    if (store == 0)
        return kNoOpenPubIndex;
    std::int16_t index = -1;
    FindEntry([store](const PubStoreFile& e) { return e.Store() == store; }, &index);
    return index < 0 ? kNoOpenPubIndex : static_cast<std::uint16_t>(index);
}

std::uint16_t IndexOfOpenPub(const PubStoreFile* entry)
{
    if (!entry)
        return kNoOpenPubIndex;
    std::int16_t index = -1;
    FindEntry([entry](const PubStoreFile& e) { return &e == entry; }, &index);
    return index < 0 ? kNoOpenPubIndex : static_cast<std::uint16_t>(index);
}

PubStoreFile* FirstOpenPub()
{
    return FindEntry([](const PubStoreFile&) { return true; });
}

PubStoreFile* NextOpenPub(const PubStoreFile* entry)
{
    const std::uint16_t index = IndexOfOpenPub(entry);
    OpenPubList* list = ListSlot();
    if (index == kNoOpenPubIndex || !list)
        return nullptr;
    lc::toolbox::ListLock lock(list->Entries());
    if (!lock.IsLocked())
        return nullptr;
    return EntryAt(lock, static_cast<std::int16_t>(index + 1));
}

PubStoreFile* CurrentOpenPub()
{
    OpenPubList* list = ListSlot();
    if (!list || list->CurrentIndex() < 0)
        return nullptr;
    lc::toolbox::ListLock lock(list->Entries());
    if (!lock.IsLocked())
        return nullptr;
    return EntryAt(lock, list->CurrentIndex());
}

std::int16_t CountOpenPubs()
{
    const OpenPubList* list = ListSlot();
    return list ? list->Count() : 0;
}

bool IsOpenPubListBusy()
{
    const OpenPubList* list = ListSlot();
    return list && list->Busy() != 0;
}

bool IsPageReloadSuppressed()
{
    const OpenPubList* list = ListSlot();
    return list && list->ReloadSuppressed() != 0;
}

std::uint32_t SetPageReloadSuppressed(std::uint32_t on)
{
    if (CreateOpenPubList() != lc::kNoErr)
        return 0;
    OpenPubList& list = *ListSlot();
    const std::uint32_t before = list.ReloadSuppressed();
    list.SetReloadSuppressed(on);
    return before;
}

bool AreAlertsSuppressed()
{
    const OpenPubList* list = ListSlot();
    return list && list->AlertsSuppressed() != 0;
}

std::uint32_t SetAlertsSuppressed(std::uint32_t on)
{
    if (CreateOpenPubList() != lc::kNoErr)
        return 0;
    OpenPubList& list = *ListSlot();
    const std::uint32_t before = list.AlertsSuppressed();
    list.SetAlertsSuppressed(on);
    return before;
}

// ---- Publication references ------------------------------------------------------------

lc::ErrCode OpenPubRef(PUBREF* ref, PubStoreFile* entry, const DEFAULTSREC* root)
{
    if (!ref)
        return lc::Fail(lc::kErrRefused);
    *ref = PUBREF{nullptr, 0, 0};
    if (!entry || IndexOfOpenPub(entry) == kNoOpenPubIndex || !entry->RaiseUseCount())
        return lc::Fail(lc::kErrRefused);
    ref->root = root;
    ref->entry = entry->Id();
    return lc::kNoErr;
}

void ClosePubRef(PUBREF* ref)
{
    if (!ref)
        return;
    if (PubStoreFile* entry = EntryOfRef(ref))
        entry->LowerUseCount();
    ReleasePubRefRoot(ref);
    *ref = PUBREF{nullptr, 0, 0};
}

const DEFAULTSREC* LockPubRefRoot(PUBREF* ref)
{
    if (!ref)
        return nullptr;
    const PubStoreFile* entry = EntryOfRef(ref);
    if (!entry) {
        ReleasePubRefRoot(ref);
        return nullptr;
    }
    if (ref->root)
        return ref->root;
    const HSTORE store = entry->Store();
    if (ref->rootList == 0) {
        HSTORELIST list = 0;
        if (store == 0 || FSOpenList(store, FSRootListId(store), 0, &list) != lc::kNoErr)
            return nullptr;
        ref->rootList = list;
    }
    // A root list of other records (a store that is no publication's) holds no state record:
    // reading one out of it would run past its records.
    if (FSGetListElementSize(ref->rootList) < sizeof(DEFAULTSREC)) {
        ReleasePubRefRoot(ref);
        return nullptr;
    }
    const std::uint8_t* first = FSFirstElement(ref->rootList, 0);
    if (!first || FSIterStatus(ref->rootList) != lc::kNoErr) {
        ReleasePubRefRoot(ref);
        return nullptr;
    }
    return reinterpret_cast<const DEFAULTSREC*>(first);
}

void ReleasePubRefRoot(PUBREF* ref)
{
    if (!ref || ref->rootList == 0)
        return;
    lc::IgnoreCode(FSCloseList(ref->rootList), "opened read-only");
    ref->rootList = 0;
}

namespace {

std::uint16_t RootWord(PUBREF* ref, std::int16_t DEFAULTSREC::*field)
{
    const DEFAULTSREC* root = LockPubRefRoot(ref);
    const std::uint16_t value = root ? static_cast<std::uint16_t>(root->*field) : 0xffff;
    ReleasePubRefRoot(ref);
    return value;
}

}  // namespace

std::uint16_t GetPubRefStoryListId(PUBREF* ref)
{
    return RootWord(ref, &DEFAULTSREC::storyListId);
}

std::uint16_t GetPubRefWord8(PUBREF* ref)
{
    return RootWord(ref, &DEFAULTSREC::fontListId);
}

lc::ErrCode CountPubRefRootList(PUBREF* ref, std::int32_t* count)
{
    if (count)
        *count = 0;
    const DEFAULTSREC* root = LockPubRefRoot(ref);
    if (!root)
        return lc::Fail(kErrPubRefNoRoot);
    const std::int16_t id = root->storyListId;
    ReleasePubRefRoot(ref);
    const PubStoreFile* entry = EntryOfRef(ref);
    if (!entry)
        return lc::Fail(kErrPubRefNoRoot);
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(entry->Store(), id, 0, &list); err != lc::kNoErr)
        return err;
    if (count)
        *count = static_cast<std::int32_t>(FSGetListElementCount(list));
    lc::IgnoreCode(FSCloseList(list), "opened read-only to count");
    return lc::kNoErr;
}

void GetPubRefDocFlags(PUBREF* ref, std::int32_t* fontNumber, std::int32_t* typeSize,
                       std::int32_t* bit9Of1420, std::int32_t* bit8Of1420,
                       std::int32_t* bit4Of1422)
{
    const DEFAULTSREC* root = LockPubRefRoot(ref);
    if (!root)
        return;
    const std::int16_t font = root->prefFontNumber;
    const std::uint16_t size = root->prefTypeSize;
    const std::uint16_t word1420 = root->options1420;
    const std::uint16_t word1422 = root->options1422;
    ReleasePubRefRoot(ref);
    if (fontNumber)
        *fontNumber = font;
    if (typeSize)
        *typeSize = VMMulDivRound16(size, 1, 10, 0);
    if (bit9Of1420)
        *bit9Of1420 = (word1420 >> 9) & 1;
    if (bit8Of1420)
        *bit8Of1420 = (word1420 >> 8) & 1;
    if (bit4Of1422)
        *bit4Of1422 = (word1422 >> 4) & 1;
}

lc::ErrCode GetPubRefContext(PUBREF* ref, PUBCONTEXT* ctx)
{
    if (!ctx)
        return lc::Fail(lc::kErrRefused);
    const DEFAULTSREC* root = LockPubRefRoot(ref);
    const PubStoreFile* entry = EntryOfRef(ref);
    if (!root || !entry) {
        ReleasePubRefRoot(ref);
        return lc::Fail(kErrPubRefNoRoot);
    }
    const DEFAULTSREC s = *root;   // copied out: the record is packed and its list closes
    ReleasePubRefRoot(ref);
    ctx->flags = static_cast<std::uint16_t>(ctx->flags & ~0x0007u);
    ctx->store = entry->Store();
    ctx->pageListId = -1;
    ctx->storyListId = s.storyListId;
    ctx->fontListId = s.fontListId;
    ctx->linkListId = s.linkListId;
    ctx->styleListId = s.styleListId;
    ctx->colorListId = s.colorListId;
    ctx->inkListId = s.inkListId;
    ctx->word16ListId = s.indexTopicListId;   // the state record's byte 32
    ctx->layerListId = s.layerListId;
    ctx->pageObjects = 0;
    ctx->frameContents = 0;
    ctx->fontList = 0;
    ctx->colors = 0;
    ctx->inks = 0;
    ctx->nullSlot44 = 0;
    ctx->masterObjects = 0;
    ctx->nullSlot52 = 0;
    ctx->defaultsStore = 0;
    ctx->defaultsWord = 0xffff;
    ctx->type37ListId = s.type37ListId;
    ctx->transformListId = s.transformListId;
    ctx->cmsProfile = GetPubCmsProfile();
    ctx->contentListId = s.frameContentListId;
    ctx->frameOptionsListId = s.frameOptionsListId;
    ctx->contextListId = s.contextListId;
    return lc::kNoErr;
}
