// Plug-in private data and its manager.
//
// Who owns what:
//   - The index list (type 6) belongs to the publication; its id sits in the publication's
//     DEFAULTSREC (root list, element 0, byte 2442). Each index record names one data list.
//   - The manager owns up to ten open handles of data lists (the cache slots, filled
//     round-robin) and, during an enumeration, one index-list and one data-list handle. All of
//     them belong to the manager's store; working on another store releases them first.
//   - A data list's blocks are read only through ReadBlockHeader, which bounds every length
//     by what is left of the list, so no walk can step past the list's end whatever a file
//     holds.
//   - An index list is filtered by the store library, which calls IsPDataDeleted back for each
//     record; the manager answers from the filter state it set just before (mode, pattern).
//     A data list is closed in every slot before it is deleted: the store refuses to delete
//     an open list.
#include "store/PrivateData.h"

#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "store/PointLists.h"

#include "platform/base/ByteOrder.h"
#include "platform/memory/Memory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

constexpr std::uint32_t kHeaderSize = sizeof(PDataBlockHeader);
// Element indexes are 32-bit signed in the store's interface: no data list grows past that.
constexpr std::uint32_t kMaxListBytes = static_cast<std::uint32_t>(
    std::numeric_limits<std::int32_t>::max());

// Offsets of the records the object check reads.
constexpr std::size_t kPageObjectListAt = 2;        // page record: its object list
constexpr std::size_t kMasterObjectListAt = 38;     // master record: its page part's object list
constexpr std::size_t kStoryInlineListAt = 12;      // story record: inline-object run list
constexpr std::size_t kInlineRunPresentAt = 2;      // inline-object run: present flag byte
constexpr std::size_t kInlineRunKeyAt = 4 + 254;    // the anchored SEGMENT's key
constexpr std::uint8_t kInlineRunRecordType = 18;

bool NamesList(std::int16_t id)
{
    return id != -1 && id != 0;
}

bool SameKey(const PDataKey& a, const PDataKey& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Closes a handle this file opened; a close of a handle that is still in the table fails only
// for a stale id, which leaves nothing open either.
void CloseQuietly(HSTORELIST* list)
{
    lc::IgnoreCode(CloseListHandle(list), "closing releases the handle in every case");
}

class ListCloser {
public:
    explicit ListCloser(HSTORELIST* list) : m_list(list) {}
    ~ListCloser() { CloseQuietly(m_list); }
    ListCloser(const ListCloser&) = delete;
    ListCloser& operator=(const ListCloser&) = delete;

private:
    HSTORELIST* m_list;
};

// ---- The publication's lists -----------------------------------------------------------------

struct PubLists {
    std::int16_t page = -1;
    std::int16_t master = -1;
    std::int16_t story = -1;
    std::int16_t pasteboard = -1;
    std::int16_t frameContent = -1;
    std::int16_t pdataIndex = -1;
};

std::int16_t WordAt(const std::vector<std::uint8_t>& record, std::size_t at)
{
    // A field the record is too short for names no list.
    return static_cast<std::int16_t>(lc::LoadLE16At(record.data(), record.size(), at, 0xFFFF));
}

// The list ids the private data needs, from the store's DEFAULTSREC. kErrPDataNotFound when
// the store has no root list or no record in it; store errors pass up.
lc::ErrCode ReadPubLists(HSTORE store, PubLists* lists)
{
    const std::int16_t rootId = FSRootListId(store);
    if (rootId == -1)
        return lc::Fail(kErrPDataNotFound);
    HSTORELIST root = 0;
    if (lc::ErrCode err = FSOpenList(store, rootId, 0, &root); err != lc::kNoErr)
        return err;
    ListCloser closer(&root);
    if (FSGetListType(root) != kDefaultsRecordType || FSGetListElementCount(root) == 0)
        return lc::Fail(kErrPDataNotFound);
    std::vector<std::uint8_t> record(FSGetListElementSize(root));
    if (lc::ErrCode err = FSReadBytes(root, 0, 1, record.data()); err != lc::kNoErr)
        return err;
    lists->page = WordAt(record, offsetof(DEFAULTSREC, pageListId));
    lists->master = WordAt(record, offsetof(DEFAULTSREC, masterListId));
    lists->story = WordAt(record, offsetof(DEFAULTSREC, storyListId));
    lists->pasteboard = WordAt(record, offsetof(DEFAULTSREC, pasteboardListId));
    lists->frameContent = WordAt(record, offsetof(DEFAULTSREC, frameContentListId));
    lists->pdataIndex = WordAt(record, offsetof(DEFAULTSREC, pdataListId));
    return lc::kNoErr;
}

lc::ErrCode WriteIndexListId(HSTORE store, std::int16_t id)
{
    return WriteStateListId(store, offsetof(DEFAULTSREC, pdataListId), id);
}

bool IsIndexList(HSTORELIST list)
{
    return FSGetListType(list) == kPDataIndexRecordType &&
           FSGetListElementSize(list) == sizeof(PDATAINDEX);
}

bool IsDataList(HSTORELIST list)
{
    return FSGetListType(list) == kPDataListRecordType && FSGetListElementSize(list) == 1;
}

lc::ErrCode ReadIndexRecord(HSTORELIST index, std::int32_t position, PDATAINDEX* record)
{
    return FSReadBytes(index, position, 1, record);
}

// ---- Blocks ----------------------------------------------------------------------------------

struct Block {
    std::uint32_t offset = 0;
    PDataBlockHeader header{};   // in our byte order
};

std::uint32_t ListBytes(HSTORELIST list)
{
    return std::min(FSGetListElementCount(list), kMaxListBytes);
}

// The block whose header starts at `offset` of a data list of `total` bytes, its header in our
// order (see the byte-order rule beside PDataBlockHeader). kErrStoreDamaged when neither
// reading of the header fits in the list.
lc::ErrCode ReadBlockHeader(HSTORELIST list, std::uint32_t total, std::uint32_t offset,
                            Block* block)
{
    if (offset > total || total - offset < kHeaderSize)
        return lc::Fail(kErrStoreDamaged);
    std::uint8_t raw[kHeaderSize];
    if (lc::ErrCode err = FSReadBytes(list, static_cast<std::int32_t>(offset), kHeaderSize, raw);
        err != lc::kNoErr)
        return err;
    const std::uint32_t room = total - offset - kHeaderSize;
    PDataBlockHeader header;
    std::memcpy(&header, raw, sizeof header);
    if ((raw[4] & kPDataByteOrderMark) == 0 && header.length <= room) {
        block->offset = offset;
        block->header = header;
        return lc::kNoErr;
    }
    if ((raw[5] & kPDataByteOrderMark) != 0) {
        VMSwapLongs(raw, 4);
        VMSwapWords(raw + 4, 2);
        VMSwapLongs(raw + 6, 4);
        std::memcpy(&header, raw, sizeof header);
        if (header.length <= room) {
            block->offset = offset;
            block->header = header;
            return lc::kNoErr;
        }
    }
    return lc::Fail(kErrStoreDamaged);
}

// The block of objectId: kNoErr with *found, kErrPDataNotFound, or the walk's failure.
lc::ErrCode FindBlock(HSTORELIST list, std::int32_t objectId, Block* found)
{
    const std::uint32_t total = ListBytes(list);
    for (std::uint32_t offset = 0; offset < total;) {
        Block block;
        if (lc::ErrCode err = ReadBlockHeader(list, total, offset, &block); err != lc::kNoErr)
            return err;
        if (block.header.objectId == objectId) {
            *found = block;
            return lc::kNoErr;
        }
        offset += kHeaderSize + block.header.length;
    }
    return kErrPDataNotFound;
}

// Writes `count` bytes over the elements from `offset`, block by block, marking each block.
lc::ErrCode WriteBytesAt(HSTORELIST list, std::uint32_t offset, const void* data,
                         std::uint32_t count)
{
    const auto* from = static_cast<const std::uint8_t*>(data);
    lc::ErrCode err = lc::kNoErr;
    for (std::uint32_t done = 0; done < count && err == lc::kNoErr;) {
        std::uint8_t* at = FSLockElement(list, static_cast<std::int32_t>(offset + done), 0);
        if (!at) {
            err = FSIterStatus(list);
            break;
        }
        const std::uint8_t* end = FSGetListBlockEnd(list);
        const std::uint32_t n =
            std::min<std::uint32_t>(static_cast<std::uint32_t>(end - at), count - done);
        std::memcpy(at, from + done, n);
        FSSetListChanged(list);
        err = FSMarkModified(FSGetListCurrentBlock(list));
        done += n;
    }
    lc::IgnoreCode(FSReleaseElement(list), "releasing only clears the lock");
    return err;
}

lc::ErrCode DeleteRange(HSTORELIST list, std::uint32_t offset, std::uint32_t count)
{
    if (count == 0)
        return lc::kNoErr;
    const lc::ErrCode err =
        FSChangeElements(list, 1, static_cast<std::int32_t>(offset), count, 0, 0);
    if (err == lc::kNoErr)
        FSSetListChanged(list);
    return err;
}

// Appends a block at the end of the list; on failure nothing of it stays.
lc::ErrCode AppendBlock(HSTORELIST list, const PDataBlockHeader& header, const void* data)
{
    const std::uint32_t at = FSGetListElementCount(list);
    const std::uint32_t size = kHeaderSize + header.length;
    if (at > kMaxListBytes || size > kMaxListBytes - at)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = FSInsertElements(list, -2, size, 0, nullptr); err != lc::kNoErr)
        return err;
    lc::ErrCode err = WriteBytesAt(list, at, &header, kHeaderSize);
    if (err == lc::kNoErr && header.length > 0)
        err = WriteBytesAt(list, at + kHeaderSize, data, header.length);
    if (err != lc::kNoErr)
        lc::IgnoreCode(DeleteRange(list, at, size), "the write's failure is the one to report");
    return err;
}

// ---- Objects ---------------------------------------------------------------------------------

// kNoErr when list `listId` holds an element with that id, kErrPDataNoObject when not (or when
// there is no such list).
lc::ErrCode IdInList(HSTORE store, std::int16_t listId, std::int32_t id)
{
    if (!NamesList(listId))
        return kErrPDataNoObject;
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store, listId, 0, &list); err != lc::kNoErr)
        return err == kErrStoreNoList ? kErrPDataNoObject : err;
    ListCloser closer(&list);
    return FSIndexOfId(list, id) >= 0 ? lc::kNoErr : kErrPDataNoObject;
}

// Calls visit(record) for each record of list `listId` whose size is at least minSize; visit
// answers kErrPDataNoObject to go on. A missing list has no records.
template <typename Visit>
lc::ErrCode ForEachRecord(HSTORE store, std::int16_t listId, std::size_t minSize, Visit&& visit)
{
    if (!NamesList(listId))
        return kErrPDataNoObject;
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store, listId, 0, &list); err != lc::kNoErr)
        return err == kErrStoreNoList ? kErrPDataNoObject : err;
    ListCloser closer(&list);
    const std::size_t size = FSGetListElementSize(list);
    if (size < minSize)
        return kErrPDataNoObject;
    std::vector<std::uint8_t> record(size);
    const std::uint32_t count = std::min(FSGetListElementCount(list), kMaxListBytes);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (lc::ErrCode err = FSReadBytes(list, static_cast<std::int32_t>(i), 1, record.data());
            err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = visit(record); err != kErrPDataNoObject)
            return err;
    }
    return kErrPDataNoObject;
}

// Looks for a page object by key wherever page objects are kept. The pasteboard and the frame
// contents are searched as well: an object there exists, and a purge must not take its data.
lc::ErrCode FindPageObject(HSTORE store, const PubLists& lists, std::int32_t key)
{
    for (const std::int16_t listId : {lists.pasteboard, lists.frameContent}) {
        if (lc::ErrCode err = IdInList(store, listId, key); err != kErrPDataNoObject)
            return err;
    }
    auto inObjectList = [&](std::size_t at) {
        return [&store, key, at](const std::vector<std::uint8_t>& record) {
            return IdInList(store, WordAt(record, at), key);
        };
    };
    if (lc::ErrCode err =
            ForEachRecord(store, lists.page, kPageObjectListAt + 2, inObjectList(kPageObjectListAt));
        err != kErrPDataNoObject)
        return err;
    if (lc::ErrCode err = ForEachRecord(store, lists.master, kMasterObjectListAt + 2,
                                        inObjectList(kMasterObjectListAt));
        err != kErrPDataNoObject)
        return err;
    // Objects anchored in text live in their story's inline-object runs, which carry no ids
    // of their own: the anchored record's key is compared.
    return ForEachRecord(
        store, lists.story, kStoryInlineListAt + 2, [&](const std::vector<std::uint8_t>& story) {
            HSTORELIST runs = 0;
            const std::int16_t runsId = WordAt(story, kStoryInlineListAt);
            if (!NamesList(runsId))
                return kErrPDataNoObject;
            if (lc::ErrCode err = FSOpenList(store, runsId, 0, &runs); err != lc::kNoErr)
                return err == kErrStoreNoList ? kErrPDataNoObject : err;
            ListCloser closer(&runs);
            if (FSGetListType(runs) != kInlineRunRecordType ||
                FSGetListElementSize(runs) < kInlineRunKeyAt + 4)
                return kErrPDataNoObject;
            const std::uint16_t size = FSGetListElementSize(runs);
            for (std::uint8_t* p = FSFirstElement(runs, 0); p; p = FSNextElement(runs)) {
                for (const std::uint8_t* end = FSGetListBlockEnd(runs); p < end; p += size) {
                    const auto anchored =
                        static_cast<std::int32_t>(lc::LoadLE32(p + kInlineRunKeyAt));
                    if (p[kInlineRunPresentAt] != 0 && anchored == key)
                        return lc::kNoErr;
                }
            }
            const lc::ErrCode err = FSIterStatus(runs);
            return err != lc::kNoErr ? err : kErrPDataNoObject;
        });
}

// ---- The manager's home ----------------------------------------------------------------------

// Never destroyed by the run time: closing lists at exit could reach a store library that is
// already gone. DeletePDataManager ends it in order.
PDataManager*& ManagerPointer()
{
    static PDataManager* manager = nullptr;
    return manager;
}

}  // namespace

// The store's DEFAULTSREC and, when the store is the current one, the current publication's
// state record: that record is what is written back to the store when the publication is
// committed or saved, so without it the first save would drop a new list (ObjectModelScript,
// "give B a transform, a wrap boundary and private data").
lc::ErrCode WriteStateListId(HSTORE store, std::size_t offset, std::int16_t id)
{
    if (offset + sizeof id > sizeof(DEFAULTSREC))
        return lc::Fail(lc::kErrRefused);
    const std::int16_t rootId = FSRootListId(store);
    if (rootId == -1)
        return lc::Fail(kErrPDataNotFound);
    HSTORELIST root = 0;
    if (lc::ErrCode err = FSOpenList(store, rootId, 1, &root); err != lc::kNoErr)
        return err;
    ListCloser closer(&root);
    if (FSGetListType(root) != kDefaultsRecordType || FSGetListElementSize(root) < offset + 2)
        return lc::Fail(kErrPDataNotFound);
    std::uint8_t* record = FSLockElement(root, 0, 0);
    if (!record)
        return lc::Fail(kErrPDataNotFound);
    std::memcpy(record + offset, &id, sizeof id);
    FSSetListChanged(root);
    const lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(root));
    lc::IgnoreCode(FSReleaseElement(root), "the element was locked just above");
    if (err == lc::kNoErr && CurrentPub().store == store)
        std::memcpy(reinterpret_cast<std::uint8_t*>(&CurrentPubChange()->settings) + offset, &id,
                    sizeof id);
    return err;
}

PDataManager* GetPDataManager()
{
    PDataManager*& manager = ManagerPointer();
    if (!manager)
        manager = new (std::nothrow) PDataManager();
    return manager;
}

PDataManager* FindPDataManager()
{
    return ManagerPointer();
}

void DeletePDataManager()
{
    PDataManager*& manager = ManagerPointer();
    if (!manager)
        return;
    manager->ClosePDataManager();
    delete manager;
    manager = nullptr;
}

extern "C" int IsPDataDeleted(void* record)
{
    PDataManager* manager = FindPDataManager();
    return manager ? manager->DecideIndexRecord(static_cast<PDATAINDEX*>(record)) : 0;
}

// ---- PDataManager ----------------------------------------------------------------------------

PDataManager::PDataManager()
{
    InitPDataManager();
}

// Lists still open are left to the store library, which closes them with their store.
PDataManager::~PDataManager() = default;

void PDataManager::InitPDataManager()
{
    m_store = 0;
    m_nextSlot = 0;
    m_currentSlot = -1;
    for (Slot& slot : m_slots)
        slot = Slot{};
    m_walk = Walk{};
    m_filtering = false;
}

void PDataManager::ClosePDataManager()
{
    if (m_store != 0)
        lc::IgnoreCode(ReleasePDataLists(m_store), "the manager lets go of everything anyway");
}

lc::ErrCode PDataManager::ReleasePDataLists(HSTORE store)
{
    if (store == 0 || store != m_store)
        return lc::kNoErr;
    lc::ErrCode first = CloseWalk();
    for (Slot& slot : m_slots) {
        if (slot.list != 0) {
            const lc::ErrCode err = CloseListHandle(&slot.list);
            if (first == lc::kNoErr)
                first = err;
        }
        slot = Slot{};
    }
    m_store = 0;
    m_nextSlot = 0;
    m_currentSlot = -1;
    return first;
}

lc::ErrCode PDataManager::TakeCurrentStore(HSTORE* store)
{
    const HSTORE current = CurrentPub().store;
    if (current == 0)
        return lc::Fail(kErrPDataNotFound);
    if (current != m_store) {
        lc::IgnoreCode(ReleasePDataLists(m_store), "the other store's lists are let go anyway");
        m_store = current;
    }
    *store = current;
    return lc::kNoErr;
}

HSTORELIST PDataManager::CurrentList() const
{
    if (m_currentSlot < 0 || m_currentSlot >= kPDataCacheSlots)
        return 0;
    return m_slots[m_currentSlot].list;
}

void PDataManager::ForgetSlotsOf(std::int16_t dataListId)
{
    for (int i = 0; i < kPDataCacheSlots; ++i) {
        Slot& slot = m_slots[i];
        if (slot.list != 0 && FSGetListId(slot.list) == dataListId) {
            CloseQuietly(&slot.list);
            slot = Slot{};
            if (m_currentSlot == i)
                m_currentSlot = -1;
        }
    }
    if (m_walk.dataList != 0 && FSGetListId(m_walk.dataList) == dataListId)
        CloseQuietly(&m_walk.dataList);
}

lc::ErrCode PDataManager::SelectPData(const PDataKey* key, std::int16_t findOnly)
{
    if (!key)
        return lc::Fail(kErrPDataNotFound);
    const HSTORE current = CurrentPub().store;
    if (current == 0)
        return lc::Fail(kErrPDataNotFound);
    if (current == m_store) {
        if (CurrentList() != 0 && SameKey(m_slots[m_currentSlot].key, *key))
            return lc::kNoErr;
        for (int i = 0; i < kPDataCacheSlots; ++i) {
            if (m_slots[i].list != 0 && SameKey(m_slots[i].key, *key)) {
                m_currentSlot = static_cast<std::int16_t>(i);
                return lc::kNoErr;
            }
        }
    }
    HSTORE store = 0;
    if (lc::ErrCode err = TakeCurrentStore(&store); err != lc::kNoErr)
        return err;
    m_currentSlot = -1;

    PubLists lists;
    if (lc::ErrCode err = ReadPubLists(store, &lists); err != lc::kNoErr)
        return err;
    std::int16_t indexId = lists.pdataIndex;
    if (!NamesList(indexId)) {
        if (findOnly)
            return lc::Fail(kErrPDataNotFound);
        // A publication gets its index list with its first private data.
        if (FSNewList(store, kPDataIndexRecordType, &indexId) != lc::kNoErr)
            return lc::Fail(kErrPDataNotFound);
        if (WriteIndexListId(store, indexId) != lc::kNoErr) {
            lc::IgnoreCode(DeleteListById(store, &indexId), "the record could not name it");
            return lc::Fail(kErrPDataNotFound);
        }
    }

    HSTORELIST index = 0;
    if (lc::ErrCode err = FSOpenList(store, indexId, findOnly ? 0 : 1, &index); err != lc::kNoErr)
        return err;
    ListCloser closeIndex(&index);
    if (!IsIndexList(index))
        return lc::Fail(kErrStoreDamaged);

    std::int16_t dataId = -1;
    std::uint16_t flag = 0;
    const std::uint32_t count = std::min(FSGetListElementCount(index), kMaxListBytes);
    for (std::uint32_t i = 0; i < count; ++i) {
        PDATAINDEX record;
        if (lc::ErrCode err = ReadIndexRecord(index, static_cast<std::int32_t>(i), &record);
            err != lc::kNoErr)
            return err;
        if (SameKey(record.key, *key)) {
            dataId = record.dataListId;
            flag = record.flags & kPDataIndexCacheFlag;
            break;
        }
    }
    if (dataId == -1) {
        if (findOnly)
            return lc::Fail(kErrPDataNotFound);
        if (FSNewList(store, kPDataListRecordType, &dataId) != lc::kNoErr)
            return lc::Fail(kErrPDataNotFound);
        std::uint8_t* at = nullptr;
        if (FSInsertElements(index, -2, 1, 1, &at) != lc::kNoErr || !at) {
            lc::IgnoreCode(DeleteListById(store, &dataId), "no index record names it");
            return lc::Fail(kErrPDataNotFound);
        }
        PDATAINDEX record;
        std::memcpy(&record, at, sizeof record);   // keeps the id the store gave
        record.key = *key;
        record.dataListId = dataId;
        record.flags = 0;
        std::memcpy(at, &record, sizeof record);
        FSSetListChanged(index);
        const lc::ErrCode markErr = FSMarkModified(FSGetListCurrentBlock(index));
        lc::IgnoreCode(FSReleaseElement(index), "locked by the insertion");
        if (markErr != lc::kNoErr)
            return markErr;
    }

    Slot& slot = m_slots[m_nextSlot];
    if (slot.list != 0)
        CloseQuietly(&slot.list);
    slot = Slot{};
    if (lc::ErrCode err = FSOpenList(store, dataId, 1, &slot.list); err != lc::kNoErr) {
        slot.list = 0;
        return err;
    }
    if (!IsDataList(slot.list)) {
        CloseQuietly(&slot.list);
        return lc::Fail(kErrStoreDamaged);
    }
    slot.flag = flag;
    slot.key = *key;
    m_currentSlot = m_nextSlot;
    m_nextSlot = static_cast<std::int16_t>((m_nextSlot + 1) % kPDataCacheSlots);
    return lc::kNoErr;
}

lc::ErrCode PDataManager::ReadPData(std::int32_t objectId, HGLOBAL* data, std::uint32_t* length,
                                    std::uint16_t* flags)
{
    if (!data || !length || !flags)
        return lc::Fail(lc::kErrRefused);
    *data = 0;
    *length = 0;
    const HSTORELIST list = CurrentList();
    if (list == 0)
        return lc::Fail(kErrPDataNotFound);
    Block block;
    if (lc::ErrCode err = FindBlock(list, objectId, &block); err != lc::kNoErr)
        return lc::Fail(err);
    if (lc::ErrCode err = FSReadRangeToHandle(list,
                                              static_cast<std::int32_t>(block.offset + kHeaderSize),
                                              block.header.length, data);
        err != lc::kNoErr) {
        *data = 0;
        return err;
    }
    *length = block.header.length;
    *flags = static_cast<std::uint16_t>(block.header.flags & ~kPDataByteOrderMark);
    return lc::kNoErr;
}

lc::ErrCode PDataManager::WritePData(std::int32_t objectId, const void* data,
                                     std::uint32_t length, std::uint16_t flags,
                                     std::int16_t replace)
{
    const HSTORELIST list = CurrentList();
    if (list == 0)
        return lc::Fail(kErrPDataNoList);
    if ((length > 0 && !data) || length > kMaxListBytes - kHeaderSize)
        return lc::Fail(lc::kErrRefused);
    Block old;
    const lc::ErrCode found = FindBlock(list, objectId, &old);
    if (found != lc::kNoErr && found != kErrPDataNotFound)
        return found;
    const PDataBlockHeader header{objectId,
                                  static_cast<std::uint16_t>(flags & ~kPDataByteOrderMark), length};
    if (found == lc::kNoErr) {
        if (!replace)
            return lc::Fail(kErrPDataExists);
        if (length <= old.header.length) {
            if (lc::ErrCode err = DeleteRange(list, old.offset + kHeaderSize + length,
                                              old.header.length - length);
                err != lc::kNoErr)
                return err;
            if (lc::ErrCode err = WriteBytesAt(list, old.offset, &header, kHeaderSize);
                err != lc::kNoErr)
                return err;
            return WriteBytesAt(list, old.offset + kHeaderSize, data, length);
        }
        if (lc::ErrCode err = DeleteRange(list, old.offset, kHeaderSize + old.header.length);
            err != lc::kNoErr)
            return err;
    }
    return AppendBlock(list, header, data);
}

lc::ErrCode PDataManager::DeletePDataBlock(std::int32_t objectId)
{
    const HSTORELIST list = CurrentList();
    if (list == 0)
        return lc::Fail(kErrPDataNoList);
    Block block;
    if (lc::ErrCode err = FindBlock(list, objectId, &block); err != lc::kNoErr)
        return lc::Fail(err);
    return DeleteRange(list, block.offset, kHeaderSize + block.header.length);
}

// Match modes of the filter and the enumeration:
//   0 every record                       3 and the record type
//   1 the creator                        4 and the qualifier
//   2 the creator and the data type      5 one object's block (see DecideIndexRecord, MatchesWalk)
lc::ErrCode PDataManager::DeletePData(const PDataKey* key, std::int32_t objectId)
{
    if (!key)
        return lc::Fail(kErrPDataNotFound);
    if (objectId != kPDataAnyObject) {
        if (lc::ErrCode err = SelectPData(key, 1); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = CheckPDataObject(key->recordType, objectId); err != lc::kNoErr)
            return err;
        return DeletePDataBlock(objectId);
    }
    const std::int16_t mode = key->qualifier != kPDataAnyQualifier      ? 4
                              : key->recordType != kPDataAnyRecordType ? 3
                                                                       : 2;
    HSTORE store = 0;
    if (lc::ErrCode err = TakeCurrentStore(&store); err != lc::kNoErr)
        return err;
    return FilterIndex(store, mode, *key);
}

lc::ErrCode PDataManager::FilterIndex(HSTORE store, std::int16_t mode, const PDataKey& pattern)
{
    // The walk's positions would not survive the filter.
    lc::IgnoreCode(CloseWalk(), "a filter ends any enumeration");
    PubLists lists;
    if (lc::ErrCode err = ReadPubLists(store, &lists); err != lc::kNoErr)
        return err == kErrPDataNotFound ? lc::kNoErr : err;
    if (!NamesList(lists.pdataIndex))
        return lc::kNoErr;   // no private data: nothing matches
    HSTORELIST index = 0;
    if (lc::ErrCode err = FSOpenList(store, lists.pdataIndex, 1, &index); err != lc::kNoErr)
        return err;
    ListCloser closeIndex(&index);
    if (!IsIndexList(index))
        return lc::Fail(kErrStoreDamaged);
    m_filterMode = mode;
    m_filterPattern = pattern;
    m_filtering = true;
    const lc::ErrCode err = FSFilterList(index, nullptr, &IsPDataDeleted, nullptr);
    m_filtering = false;
    return err;
}

int PDataManager::DecideIndexRecord(PDATAINDEX* record)
{
    // Only the manager's own filter is answered: handed to any other filter the predicate
    // keeps every record.
    if (!m_filtering || !record || m_store == 0)
        return 0;
    PDATAINDEX r;
    std::memcpy(&r, record, sizeof r);
    if (m_filterMode == 5) {
        if (NamesList(r.dataListId)) {
            HSTORELIST list = 0;
            const lc::ErrCode err = FSOpenList(m_store, r.dataListId, 0, &list);
            if (err == lc::kNoErr) {
                const std::uint32_t count = FSGetListElementCount(list);
                CloseQuietly(&list);
                if (count != 0)
                    return 0;
            } else if (err != kErrStoreNoList) {
                return 0;
            }
        }
    } else {
        const PDataKey& p = m_filterPattern;
        const PDataKey& k = r.key;
        const bool matches = (m_filterMode < 1 || k.creator == p.creator) &&
                             (m_filterMode < 2 || k.dataType == p.dataType) &&
                             (m_filterMode < 3 || k.recordType == p.recordType) &&
                             (m_filterMode < 4 || k.qualifier == p.qualifier);
        if (!matches)
            return 0;
    }
    if (NamesList(r.dataListId)) {
        ForgetSlotsOf(r.dataListId);
        const lc::ErrCode err = FSDeleteList(m_store, r.dataListId);
        // A list that cannot be deleted keeps its record, so no data is left unreachable.
        if (err != lc::kNoErr && err != kErrStoreNoList)
            return 0;
    }
    return 1;
}

// ---- Enumeration ---------------------------------------------------------------------------

lc::ErrCode PDataManager::CloseWalk()
{
    lc::ErrCode first = lc::kNoErr;
    for (HSTORELIST* list : {&m_walk.dataList, &m_walk.indexList}) {
        if (*list != 0) {
            const lc::ErrCode err = CloseListHandle(list);
            if (first == lc::kNoErr)
                first = err;
        }
    }
    m_walk = Walk{};
    return first;
}

bool PDataManager::MatchesWalk(const PDATAINDEX& record) const
{
    const PDataKey& p = m_walk.pattern;
    const PDataKey& k = record.key;
    const std::int16_t mode = m_walk.mode;
    if (mode == 5) {
        // One object's blocks under every key the pattern's given fields match.
        return (p.creator == kPDataAnyCode || k.creator == p.creator) &&
               (p.dataType == kPDataAnyCode || k.dataType == p.dataType) &&
               (p.recordType == kPDataAnyRecordType || k.recordType == p.recordType) &&
               (p.qualifier == kPDataAnyQualifier || k.qualifier == p.qualifier);
    }
    return (mode < 1 || k.creator == p.creator) && (mode < 2 || k.dataType == p.dataType) &&
           (mode < 3 || k.recordType == p.recordType) && (mode < 4 || k.qualifier == p.qualifier);
}

lc::ErrCode PDataManager::EnumeratePData(const PDataKey* pattern, std::int32_t objectId,
                                         std::int16_t step, PDataEntry* entry)
{
    if (step == kPDataEnumEnd)
        return CloseWalk();
    if (!entry || (step != kPDataEnumFirst && step != kPDataEnumNext))
        return lc::Fail(lc::kErrRefused);
    if (step == kPDataEnumFirst) {
        if (!pattern)
            return lc::Fail(lc::kErrRefused);
        lc::IgnoreCode(CloseWalk(), "a walk left open is ended by the new one");
        HSTORE store = 0;
        if (lc::ErrCode err = TakeCurrentStore(&store); err != lc::kNoErr)
            return err;
        std::int16_t mode = 5;
        if (objectId == kPDataAnyObject) {
            mode = pattern->qualifier != kPDataAnyQualifier      ? 4
                   : pattern->recordType != kPDataAnyRecordType ? 3
                                                                : 2;
            if (mode == 2 && pattern->dataType == kPDataAnyCode)
                mode = pattern->creator == kPDataAnyCode ? 0 : 1;
        }
        PubLists lists;
        if (lc::ErrCode err = ReadPubLists(store, &lists); err != lc::kNoErr)
            return err;
        if (!NamesList(lists.pdataIndex))
            return kErrPDataNotFound;
        Walk walk;
        if (lc::ErrCode err = FSOpenList(store, lists.pdataIndex, 0, &walk.indexList);
            err != lc::kNoErr)
            return err;
        if (!IsIndexList(walk.indexList)) {
            CloseQuietly(&walk.indexList);
            return lc::Fail(kErrStoreDamaged);
        }
        walk.mode = mode;
        walk.pattern = *pattern;
        walk.objectId = objectId;
        m_walk = walk;
    } else if (m_walk.indexList == 0) {
        return kErrPDataNotFound;
    }
    return NextWalkEntry(entry);
}

lc::ErrCode PDataManager::NextWalkEntry(PDataEntry* entry)
{
    for (;;) {
        if (m_walk.dataList == 0) {
            const std::uint32_t count = std::min(FSGetListElementCount(m_walk.indexList),
                                                 kMaxListBytes);
            std::int32_t position = m_walk.indexPosition + 1;
            bool found = false;
            for (; static_cast<std::uint32_t>(position) < count; ++position) {
                if (lc::ErrCode err = ReadIndexRecord(m_walk.indexList, position, &m_walk.record);
                    err != lc::kNoErr)
                    return err;
                if (MatchesWalk(m_walk.record)) {
                    found = true;
                    break;
                }
            }
            m_walk.indexPosition = position;
            if (!found)
                return kErrPDataNotFound;
            if (!NamesList(m_walk.record.dataListId))
                continue;
            const lc::ErrCode err =
                FSOpenList(m_store, m_walk.record.dataListId, 0, &m_walk.dataList);
            if (err == kErrStoreNoList) {
                m_walk.dataList = 0;
                continue;   // an index record without its list holds no blocks
            }
            if (err != lc::kNoErr) {
                m_walk.dataList = 0;
                return err;
            }
            if (!IsDataList(m_walk.dataList)) {
                CloseQuietly(&m_walk.dataList);
                return lc::Fail(kErrStoreDamaged);
            }
            m_walk.offset = 0;
        }
        const std::uint32_t total = ListBytes(m_walk.dataList);
        while (m_walk.offset < total) {
            Block block;
            if (lc::ErrCode err = ReadBlockHeader(m_walk.dataList, total, m_walk.offset, &block);
                err != lc::kNoErr)
                return err;
            m_walk.offset += kHeaderSize + block.header.length;
            if (m_walk.mode == 5 && block.header.objectId != m_walk.objectId)
                continue;
            const PDataKey& key = m_walk.record.key;
            entry->creator = key.creator;
            entry->dataType = key.dataType;
            entry->recordType = key.recordType;
            entry->qualifier = key.qualifier;
            entry->objectId = block.header.objectId;
            entry->flags = static_cast<std::uint16_t>(block.header.flags & ~kPDataByteOrderMark);
            entry->length = block.header.length;
            entry->indexPosition = m_walk.indexPosition;
            entry->offset = static_cast<std::int32_t>(block.offset);
            return lc::kNoErr;
        }
        CloseQuietly(&m_walk.dataList);
    }
}

// ---- Purge and the object check --------------------------------------------------------------

lc::ErrCode PDataManager::PurgeOrphanPData()
{
    HSTORE store = 0;
    if (lc::ErrCode err = TakeCurrentStore(&store); err != lc::kNoErr)
        return err;
    lc::IgnoreCode(CloseWalk(), "a purge ends any enumeration");
    PubLists lists;
    if (lc::ErrCode err = ReadPubLists(store, &lists); err != lc::kNoErr)
        return err == kErrPDataNotFound ? lc::kNoErr : err;
    if (!NamesList(lists.pdataIndex))
        return lc::kNoErr;
    {
        HSTORELIST index = 0;
        if (lc::ErrCode err = FSOpenList(store, lists.pdataIndex, 0, &index); err != lc::kNoErr)
            return err;
        ListCloser closeIndex(&index);
        if (!IsIndexList(index))
            return lc::Fail(kErrStoreDamaged);
        const std::uint32_t count = std::min(FSGetListElementCount(index), kMaxListBytes);
        for (std::uint32_t i = 0; i < count; ++i) {
            PDATAINDEX record;
            if (lc::ErrCode err = ReadIndexRecord(index, static_cast<std::int32_t>(i), &record);
                err != lc::kNoErr)
                return err;
            if (!NamesList(record.dataListId))
                continue;
            HSTORELIST data = 0;
            if (lc::ErrCode err = FSOpenList(store, record.dataListId, 1, &data);
                err != lc::kNoErr) {
                if (err == kErrStoreNoList)
                    continue;
                return err;
            }
            ListCloser closeData(&data);
            if (!IsDataList(data))
                return lc::Fail(kErrStoreDamaged);
            std::uint32_t total = ListBytes(data);
            for (std::uint32_t offset = 0; offset < total;) {
                Block block;
                if (lc::ErrCode err = ReadBlockHeader(data, total, offset, &block);
                    err != lc::kNoErr)
                    return err;
                const std::uint32_t size = kHeaderSize + block.header.length;
                const lc::ErrCode check =
                    CheckPDataObject(record.key.recordType, block.header.objectId);
                if (check == kErrPDataNoObject) {
                    if (lc::ErrCode err = DeleteRange(data, offset, size); err != lc::kNoErr)
                        return err;
                    total -= size;
                } else if (check != lc::kNoErr) {
                    return check;
                } else {
                    offset += size;
                }
            }
        }
    }
    return FilterIndex(store, 5, PDataKey{});
}

lc::ErrCode PDataManager::CheckPDataObject(std::int16_t recordType, std::int32_t objectId)
{
    if (recordType == kPDataPublication)
        return lc::kNoErr;
    const HSTORE store = CurrentPub().store;
    if (store == 0)
        return lc::Fail(kErrPDataNoObject);
    PubLists lists;
    if (lc::ErrCode err = ReadPubLists(store, &lists); err != lc::kNoErr)
        return err == kErrPDataNotFound ? lc::Fail(kErrPDataNoObject) : err;
    lc::ErrCode err = kErrPDataNoObject;
    switch (recordType) {
    case kPDataPage:
        err = IdInList(store, lists.page, objectId);
        break;
    case kPDataStory:
        err = IdInList(store, lists.story, objectId);
        break;
    case kPDataMasterPage:
        err = IdInList(store, lists.master, objectId);
        break;
    case kPDataPageObject:
        err = FindPageObject(store, lists, objectId);
        break;
    default:
        break;
    }
    return err == kErrPDataNoObject ? lc::Fail(kErrPDataNoObject) : err;
}
