// The records of a list in memory: blocks of at most `perBlock` records, the id index, and
// the moves every element operation is made of.
//
// A list is a sequence of blocks; block i holds records firsts[i] .. firsts[i] + count - 1.
// An insertion fills the block it lands in; when that block has no room, the records after
// the insertion point move to a block of their own and the new records fill the block and
// as many new blocks as they need, so repeated insertions at one place do not split again.
// Neighbouring blocks that fit into one are merged after removals and splits. Every change
// allocates what it needs first, so a failure leaves the list as it was.
#include "platform/store/StoreInternal.h"

#include "platform/base/ByteOrder.h"
#include "platform/memory/Memory.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <iterator>
#include <new>

namespace lc::store {

namespace {

constexpr std::int32_t kEmptyId = 0;
constexpr std::int32_t kRemovedId = -1;

std::size_t HashId(std::int32_t id)
{
    std::uint64_t h = static_cast<std::uint32_t>(id) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

// Stamps are never reused, across lists and stores alike.
std::uint64_t NextListStamp()
{
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

Registry& TheRegistry()
{
    // Never destroyed: blocks of stores still open at exit unregister themselves from it.
    static Registry* registry = new Registry;
    return *registry;
}

Block* FindBlock(std::uint32_t handle)
{
    BlockRef* ref = TheRegistry().blocks.Lookup(handle);
    return ref ? ref->block : nullptr;
}

Block::~Block()
{
    VMFree(data);
    if (handle != 0)
        IgnoreCode(TheRegistry().blocks.Remove(handle), "registered at creation");
}

TypeInfo MakeTypeInfo(const STORETYPEENTRY& entry)
{
    TypeInfo info;
    info.recordSize = entry.recordSize;
    info.perBlock = entry.recordsPerBlock;
    info.growth = entry.growth == 0 ? 1 : entry.growth;
    info.hasIds = (entry.flags & kTypeHasRecordId) != 0;
    return info;
}

// ---- IdIndex -----------------------------------------------------------------------------

IdIndex::Entry* IdIndex::Find(std::int32_t id)
{
    if (m_table.empty() || id == kEmptyId || id == kRemovedId)
        return nullptr;
    const std::size_t mask = m_table.size() - 1;
    for (std::size_t i = HashId(id) & mask;; i = (i + 1) & mask) {
        Entry& e = m_table[i];
        if (e.id == id)
            return &e;
        if (e.id == kEmptyId)
            return nullptr;
    }
}

bool IdIndex::Grow(std::size_t capacity)
{
    std::vector<Entry> old;
    try {
        std::vector<Entry> fresh(capacity, Entry{kEmptyId, 0, 0});
        old.swap(m_table);
        m_table.swap(fresh);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_used = 0;
    m_live = 0;
    const std::size_t mask = m_table.size() - 1;
    for (const Entry& e : old) {
        if (e.id == kEmptyId || e.id == kRemovedId)
            continue;
        std::size_t i = HashId(e.id) & mask;
        while (m_table[i].id != kEmptyId)
            i = (i + 1) & mask;
        m_table[i] = e;
        ++m_used;
        ++m_live;
    }
    return true;
}

bool IdIndex::Reserve(std::size_t more)
{
    if (more == 0)
        return true;
    const std::size_t need = m_used + more;
    if (!m_table.empty() && need * 4 <= m_table.size() * 3)
        return true;
    std::size_t capacity = m_table.empty() ? 16 : m_table.size();
    // Removed entries are dropped by the rehash, so only live ones count toward the size.
    while ((m_live + more) * 2 > capacity)
        capacity *= 2;
    return Grow(capacity);
}

bool IdIndex::Put(std::int32_t id, std::uint32_t block, std::uint32_t slot)
{
    if (id == kEmptyId || id == kRemovedId)
        return true;   // never indexed: such records get fresh ids before they are put
    if (Entry* e = Find(id)) {
        e->block = block;
        e->slot = slot;
        return true;
    }
    if (!Reserve(1))
        return false;
    const std::size_t mask = m_table.size() - 1;
    std::size_t i = HashId(id) & mask;
    while (m_table[i].id != kEmptyId && m_table[i].id != kRemovedId)
        i = (i + 1) & mask;
    if (m_table[i].id == kEmptyId)
        ++m_used;
    m_table[i] = Entry{id, block, slot};
    ++m_live;
    return true;
}

IdIndex::Entry* IdIndex::Claim(std::int32_t id, std::uint32_t block, std::uint32_t slot)
{
    const std::size_t mask = m_table.size() - 1;
    Entry* reuse = nullptr;   // the first removed entry on the way, taken before an empty one
    for (std::size_t i = HashId(id) & mask;; i = (i + 1) & mask) {
        Entry& e = m_table[i];
        if (e.id == id)
            return &e;
        if (e.id == kRemovedId && !reuse)
            reuse = &e;
        if (e.id == kEmptyId) {
            if (!reuse) {
                reuse = &e;
                ++m_used;
            }
            *reuse = Entry{id, block, slot};
            ++m_live;
            return nullptr;
        }
    }
}

void IdIndex::Erase(std::int32_t id)
{
    if (Entry* e = Find(id)) {
        e->id = kRemovedId;
        --m_live;
    }
}

void IdIndex::Clear()
{
    m_table.clear();
    m_used = 0;
    m_live = 0;
}

// ---- Store -------------------------------------------------------------------------------

Store::~Store() = default;

const TypeInfo* Store::Type(std::uint8_t type) const
{
    if (type < kFirstRecordType || std::size_t(type - kFirstRecordType) >= types.size())
        return nullptr;
    return &types[type - kFirstRecordType];
}

StoreList* Store::FindList(std::int16_t id) const
{
    if (id >= 0)
        return static_cast<std::size_t>(id) < m_byId.size() ? m_byId[static_cast<std::size_t>(id)]
                                                             : nullptr;
    const auto it = lists.find(id);
    return it == lists.end() ? nullptr : it->second.get();
}

bool Store::AddList(std::unique_ptr<StoreList> list)
{
    const std::int16_t id = list->id;
    try {
        if (id >= 0 && static_cast<std::size_t>(id) >= m_byId.size())
            m_byId.resize(std::max<std::size_t>(static_cast<std::size_t>(id) + 1,
                                                m_byId.size() + m_byId.size() / 2),
                          nullptr);
        const auto [it, added] = lists.emplace(id, std::move(list));
        if (added && id >= 0)
            m_byId[static_cast<std::size_t>(id)] = it->second.get();
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void Store::RemoveList(std::int16_t id)
{
    lists.erase(id);
    if (id >= 0 && static_cast<std::size_t>(id) < m_byId.size())
        m_byId[static_cast<std::size_t>(id)] = nullptr;
}

void Store::ClearLists()
{
    lists.clear();
    m_byId.clear();
}

// Ids run 1 .. INT32_MAX, then INT32_MIN .. -16: in that order they are the unsigned values
// 1 .. 0xFFFFFFF0, so one unsigned comparison keeps the counter above every id seen.
std::int32_t Store::IssueId()
{
    if (!IsIssuableId(nextId))
        return 0;
    const std::int32_t id = nextId;
    nextId = id == INT32_MAX ? INT32_MIN : id + 1;
    return id;
}

bool Store::CanIssue(std::uint32_t n) const
{
    if (!IsIssuableId(nextId))
        return n == 0;
    const std::uint64_t left = 0xFFFFFFF1ull - static_cast<std::uint32_t>(nextId);
    return left >= n;
}

void Store::NoteId(std::int32_t id)
{
    if (!IsIssuableId(id) || !IsIssuableId(nextId))
        return;   // used up: nothing is above
    // A negative id moves only a counter that has already wrapped: one odd record must not
    // use up the two thousand million positive ids.
    if ((id < 0) != (nextId < 0))
        return;
    if (id >= nextId)
        nextId = id == INT32_MAX ? INT32_MIN : id + 1;
}

// ---- ListHandle --------------------------------------------------------------------------

void ListHandle::SetCurrent(const Place& place, bool lock)
{
    Block& b = *list->blocks[place.block];
    const std::size_t size = list->info.recordSize;
    fields.currentBlock = b.handle;
    blockHandle = b.handle;
    fields.blockStart = b.data;
    fields.blockEnd = b.data + b.count * size;
    fields.current = b.data + place.slot * size;
    index = static_cast<std::int64_t>(list->firsts[place.block]) + place.slot;
    if (lock)
        fields.flags |= kListLocked;
    else
        fields.flags &= static_cast<std::uint8_t>(~kListLocked);
    if (writable)
        list->exposed = true;
    list->store.lastBlock = b.handle;
}

void ListHandle::ClearCurrent()
{
    fields.currentBlock = 0;
    blockHandle = 0;
    fields.current = nullptr;
    fields.blockStart = nullptr;
    fields.blockEnd = nullptr;
    fields.flags &= static_cast<std::uint8_t>(~kListLocked);
    index = -1;
}

bool ListHandle::GetCurrentPlace(Place* place) const
{
    const std::size_t size = list->info.recordSize;
    if (const Block* b = FindBlock(blockHandle); b && b->list == list && fields.current) {
        const std::uint8_t* start = b->data;
        const std::uint8_t* end = b->data + b->count * size;
        if (fields.current >= start && fields.current < end &&
            static_cast<std::size_t>(fields.current - start) % size == 0) {
            place->block = b->position;
            place->slot = static_cast<std::uint32_t>((fields.current - start) / size);
            return true;
        }
    }
    if (index >= 0 && index < list->count) {
        *place = list->Locate(static_cast<std::uint32_t>(index));
        return true;
    }
    return false;
}

// ---- StoreList ---------------------------------------------------------------------------

StoreList::StoreList(Store& owner, std::int16_t listId, std::uint8_t recordType,
                     const TypeInfo& typeInfo)
    : store(owner), id(listId), type(recordType), info(typeInfo), stamp(NextListStamp())
{
}

void StoreList::Touch()
{
    stamp = NextListStamp();
    insertFrom = 0;
}

StoreList::~StoreList()
{
    ClearBlocks();
}

void StoreList::ClearBlocks()
{
    Touch();
    blocks.clear();
    firsts.clear();
    ids.Clear();
    count = 0;
}

Place StoreList::Locate(std::uint32_t index) const
{
    const auto it = std::upper_bound(firsts.begin(), firsts.end(), index);
    Place p;
    p.block = static_cast<std::size_t>(it - firsts.begin()) - 1;
    p.slot = index - firsts[p.block];
    return p;
}

std::int32_t StoreList::ReadId(const Block& b, std::uint32_t slot) const
{
    return static_cast<std::int32_t>(
        LoadLE32(b.data + (std::size_t{slot} + 1) * info.recordSize - 4));
}

void StoreList::WriteId(Block& b, std::uint32_t slot, std::int32_t value) const
{
    StoreLE32(b.data + (std::size_t{slot} + 1) * info.recordSize - 4,
              static_cast<std::uint32_t>(value));
}

bool StoreList::FindId(std::int32_t value, Place* place)
{
    IdIndex::Entry* e = ids.Find(value);
    if (!e)
        return false;
    Block* b = FindBlock(e->block);
    if (b && b->list == this) {
        std::uint32_t slot = e->slot;
        bool found = slot < b->count && ReadId(*b, slot) == value;
        for (std::uint32_t s = 0; !found && s < b->count; ++s) {
            if (ReadId(*b, s) == value) {
                slot = s;
                found = true;
            }
        }
        if (found) {
            e->slot = slot;
            if (place) {
                place->block = b->position;
                place->slot = slot;
            }
            return true;
        }
    }
    ids.Erase(value);
    return false;
}

ErrCode StoreList::NewBlock(std::uint32_t capacity, std::unique_ptr<Block>* out)
{
    if (capacity == 0)
        capacity = 1;
    auto block = std::unique_ptr<Block>(new (std::nothrow) Block);
    if (!block)
        return Fail(kErrNoMemory);
    // Every caller fills the whole block with records at once.
    block->data = static_cast<std::uint8_t*>(VMAllocateUnfilled(capacity * info.recordSize));
    if (!block->data)
        return Fail(kErrNoMemory);
    block->capacity = capacity;
    block->list = this;
    std::unique_ptr<BlockRef> ref(new (std::nothrow) BlockRef{block.get()});
    if (!ref)
        return Fail(kErrNoMemory);
    block->handle = TheRegistry().blocks.Add(std::move(ref));
    if (block->handle == 0)
        return Fail(kErrStoreTooLarge);
    *out = std::move(block);
    return kNoErr;
}

ErrCode StoreList::GrowBlock(Block& b, std::uint32_t needed)
{
    if (needed <= b.capacity)
        return kNoErr;
    const std::uint32_t step = std::max<std::uint32_t>(info.growth, b.capacity / 2);
    const std::uint32_t capacity =
        std::min<std::uint32_t>(info.perBlock, std::max(needed, b.capacity + step));
    auto* data = static_cast<std::uint8_t*>(VMAllocateUnfilled(capacity * info.recordSize));
    if (!data)
        return Fail(kErrNoMemory);
    const std::size_t kept = std::size_t{b.count} * info.recordSize;
    std::memcpy(data, b.data, kept);
    std::memset(data + kept, 0, std::size_t{capacity} * info.recordSize - kept);
    VMFree(b.data);
    b.data = data;
    b.capacity = capacity;
    return kNoErr;
}

void StoreList::Renumber(std::size_t fromBlock)
{
    firsts.resize(blocks.size());
    for (std::size_t i = fromBlock; i < blocks.size(); ++i) {
        blocks[i]->position = i;
        firsts[i] = i == 0 ? 0 : firsts[i - 1] + blocks[i - 1]->count;
    }
}

ErrCode StoreList::AssignIds(Block& b, std::uint32_t slot, std::uint32_t n, IdRule rule)
{
    if (!info.hasIds)
        return kNoErr;
    // Room for n entries was reserved before the change began, so every id is indexed in
    // the probe that looks for it; an entry found is checked against its record, since it
    // may be stale, and only then does the record need another id.
    auto claim = [&](std::int32_t value, std::uint32_t s) {
        if (!ids.Claim(value, b.handle, s))
            return true;
        if (FindId(value, nullptr))
            return false;
        return ids.Put(value, b.handle, s);   // the stale entry is gone: the id is free
    };
    for (std::uint32_t s = slot; s < slot + n; ++s) {
        const std::int32_t kept = ReadId(b, s);
        if (rule == IdRule::KeepUnique && IsIssuableId(kept) && claim(kept, s)) {
            store.NoteId(kept);
            continue;
        }
        // Kept ids of copies may lie ahead of a wrapped counter: skip those.
        std::int32_t value = 0;
        do {
            value = store.IssueId();
        } while (value != 0 && !claim(value, s));
        if (value == 0) {
            // Kept ids moved the counter past what was checked before the change began. The
            // records from here on get no id, so that taking the insert back touches no
            // other record's entry in the index.
            for (std::uint32_t z = s; z < slot + n; ++z)
                WriteId(b, z, 0);
            return Fail(kErrStoreTooLarge);
        }
        WriteId(b, s, value);
    }
    return kNoErr;
}

void StoreList::ReindexMoved(Block& b, std::uint32_t fromSlot)
{
    if (!info.hasIds)
        return;
    for (std::uint32_t s = fromSlot; s < b.count; ++s) {
        const std::int32_t value = ReadId(b, s);
        if (IdIndex::Entry* e = ids.Find(value))
            *e = IdIndex::Entry{value, b.handle, s};
    }
}

void RecordSource::CopyTo(std::uint8_t* out, std::uint32_t at, std::uint32_t k,
                          std::size_t size) const
{
    if (bytes)
        std::memcpy(out, bytes + std::size_t{at} * size, std::size_t{k} * size);
    else if (list)
        list->CopyOut(from + at, k, out);
    else
        std::memset(out, 0, std::size_t{k} * size);
}

ErrCode StoreList::Insert(std::uint32_t index, std::uint32_t n, const std::uint8_t* data,
                          IdRule rule, Place* first)
{
    RecordSource source;
    source.bytes = data;
    return Insert(index, n, source, rule, first);
}

ErrCode StoreList::Insert(std::uint32_t index, std::uint32_t n, const RecordSource& source,
                          IdRule rule, Place* first)
{
    const std::uint64_t before = stamp;
    const ErrCode err = InsertRecords(index, n, source, rule, first);
    if (err == kNoErr && !source.Zeroed() && n > 0) {
        insertFrom = before;
        insertAt = index;
        insertCount = n;
    }
    return err;
}

ErrCode StoreList::InsertRecords(std::uint32_t index, std::uint32_t n,
                                 const RecordSource& source, IdRule rule, Place* first)
{
    Touch();
    const std::uint32_t per = info.perBlock;
    const std::size_t size = info.recordSize;
    if (n == 0)
        return kNoErr;
    if (std::uint64_t{count} + n > static_cast<std::uint64_t>(INT32_MAX))
        return Fail(kErrStoreTooLarge);
    if (info.hasIds && !store.CanIssue(n))
        return Fail(kErrStoreTooLarge);

    // Where the records go: block `at.block` (none yet when the list is empty) at `at.slot`.
    Place at;
    bool haveBlock = !blocks.empty();
    if (haveBlock)
        at = index == count ? Place{blocks.size() - 1, blocks.back()->count} : Locate(index);
    Block* target = haveBlock ? blocks[at.block].get() : nullptr;

    try {
        if (!ids.Reserve(info.hasIds ? n : 0))
            return Fail(kErrNoMemory);
        if (target && target->count + n <= per) {
            // Room in the block: shift its tail up.
            if (ErrCode err = GrowBlock(*target, target->count + n); err != kNoErr)
                return err;
            std::uint8_t* p = target->data + at.slot * size;
            std::memmove(p + n * size, p, (target->count - at.slot) * size);
            source.CopyTo(p, 0, n, size);
            target->count += n;
            target->dirty = true;
            count += n;
            const ErrCode err = AssignIds(*target, at.slot, n, rule);
            Renumber(at.block);
            if (err != kNoErr) {
                Remove(index, n);
                return err;
            }
            *first = at;
            return kNoErr;
        }
        if (!target && n <= per) {
            // The first records of the list: one block of their own.
            std::unique_ptr<Block> b;
            if (ErrCode err = NewBlock(n, &b); err != kNoErr)
                return err;
            blocks.reserve(1);
            firsts.reserve(1);
            source.CopyTo(b->data, 0, n, size);
            b->count = n;
            Block& only = *b;
            blocks.push_back(std::move(b));
            count = n;
            Renumber(0);
            *first = Place{0, 0};
            const ErrCode err = AssignIds(only, 0, n, rule);
            if (err != kNoErr)
                Remove(0, n);
            return err;
        }

        // No room: the tail after the insertion point moves to a block of its own, the new
        // records fill the block and then new ones.
        const std::uint32_t tail = target ? target->count - at.slot : 0;
        const std::uint32_t inTarget = target ? std::min(n, per - at.slot) : 0;
        const std::uint32_t rest = n - inTarget;
        std::vector<std::unique_ptr<Block>> fresh;
        fresh.reserve(rest / per + 2);
        for (std::uint32_t left = rest; left > 0;) {
            const std::uint32_t take = std::min(left, per);
            std::unique_ptr<Block> b;
            if (ErrCode err = NewBlock(take, &b); err != kNoErr)
                return err;
            b->count = take;
            fresh.push_back(std::move(b));
            left -= take;
        }
        std::unique_ptr<Block> tailBlock;
        if (tail > 0) {
            if (ErrCode err = NewBlock(tail, &tailBlock); err != kNoErr)
                return err;
        }
        if (info.hasIds && !ids.Reserve(n + tail))
            return Fail(kErrNoMemory);
        // Grown by half at least, so that a list built by appends does not move its block
        // table for every block it gains.
        const std::size_t wanted = blocks.size() + fresh.size() + 1;
        if (wanted > blocks.capacity())
            blocks.reserve(std::max(wanted, blocks.capacity() + blocks.capacity() / 2));
        if (wanted > firsts.capacity())
            firsts.reserve(std::max(wanted, firsts.capacity() + firsts.capacity() / 2));
        // Last, since growing may move the block's records: a failure before it has moved
        // nothing that a handle points into.
        if (target) {
            if (ErrCode err = GrowBlock(*target, at.slot + inTarget); err != kNoErr)
                return err;
        }

        // Everything is allocated: from here on nothing fails.
        const std::size_t insertAt = target ? at.block + 1 : 0;
        if (tailBlock) {
            std::memcpy(tailBlock->data, target->data + at.slot * size, tail * size);
            tailBlock->count = tail;
        }
        std::uint32_t done = 0;
        auto fill = [&](Block& b, std::uint32_t slot, std::uint32_t k) {
            source.CopyTo(b.data + slot * size, done, k, size);
            done += k;
        };
        if (target) {
            target->count = at.slot;
            fill(*target, at.slot, inTarget);
            target->count += inTarget;
            target->dirty = true;
        }
        for (auto& b : fresh)
            fill(*b, 0, b->count);
        const std::size_t freshCount = fresh.size();
        blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(insertAt),
                      std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
        std::size_t pos = insertAt + freshCount;
        Block* movedTail = tailBlock.get();
        if (tailBlock)
            blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(pos++), std::move(tailBlock));
        count += n;
        Renumber(target ? at.block : 0);
        // The moved tail first: the index must know where its ids went before the new
        // records are checked against it.
        if (movedTail)
            ReindexMoved(*movedTail, 0);

        ErrCode err = kNoErr;
        if (target && inTarget > 0)
            err = AssignIds(*target, at.slot, inTarget, rule);
        std::size_t i = insertAt;
        for (; i < insertAt + freshCount && err == kNoErr; ++i)
            err = AssignIds(*blocks[i], 0, blocks[i]->count, rule);
        // A failed assignment leaves the blocks not reached without ids too (see AssignIds).
        for (; err != kNoErr && i < insertAt + freshCount; ++i)
            for (std::uint32_t z = 0; info.hasIds && z < blocks[i]->count; ++z)
                WriteId(*blocks[i], z, 0);
        if (movedTail)
            MergeAround(movedTail->position);
        if (err != kNoErr) {
            // Taken back whole: the list holds what it held before.
            Remove(index, n);
            return err;
        }
        // The merge may have moved the first new record; find it by its index again.
        *first = Locate(index);
        return err;
    } catch (const std::bad_alloc&) {
        return Fail(kErrNoMemory);
    }
}

void StoreList::MergeAround(std::size_t block)
{
    // Merge block with its successor and then with its predecessor, when they fit in one.
    for (int round = 0; round < 2; ++round) {
        const std::size_t a = round == 0 ? block : (block == 0 ? blocks.size() : block - 1);
        if (a + 1 >= blocks.size())
            continue;
        Block& left = *blocks[a];
        Block& right = *blocks[a + 1];
        if (left.count + right.count > info.perBlock)
            continue;
        if (GrowBlock(left, left.count + right.count) != kNoErr)
            continue;   // a merge is only tidier: without memory the blocks stay apart
        const std::uint32_t from = left.count;
        std::memcpy(left.data + std::size_t{from} * info.recordSize, right.data,
                    std::size_t{right.count} * info.recordSize);
        left.count += right.count;
        left.dirty = true;
        ReindexMoved(left, from);
        blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(a + 1));
        Renumber(a);
        block = a;
    }
}

void StoreList::Remove(std::uint32_t index, std::uint32_t n)
{
    Touch();
    if (n == 0)
        return;
    const std::size_t size = info.recordSize;
    const Place start = Locate(index);
    std::size_t bi = start.block;
    std::uint32_t slot = start.slot;
    std::uint32_t remaining = n;
    while (remaining > 0 && bi < blocks.size()) {
        Block& b = *blocks[bi];
        const std::uint32_t take = std::min(remaining, b.count - slot);
        if (info.hasIds) {
            for (std::uint32_t s = slot; s < slot + take; ++s) {
                const std::int32_t value = ReadId(b, s);
                if (IdIndex::Entry* e = ids.Find(value); e && e->block == b.handle)
                    ids.Erase(value);
            }
        }
        std::memmove(b.data + slot * size, b.data + (slot + take) * size,
                     (b.count - slot - take) * size);
        b.count -= take;
        b.dirty = true;
        remaining -= take;
        if (b.count == 0)
            blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(bi));
        else
            ++bi;
        slot = 0;
    }
    count -= n;
    Renumber(start.block);
    if (!blocks.empty())
        MergeAround(std::min(start.block, blocks.size() - 1));
}

void StoreList::RemoveMarked(const std::vector<bool>& marked)
{
    Touch();
    const std::size_t size = info.recordSize;
    std::size_t global = 0;
    std::uint32_t removed = 0;
    for (auto& bp : blocks) {
        Block& b = *bp;
        std::uint32_t kept = 0;
        for (std::uint32_t s = 0; s < b.count; ++s, ++global) {
            if (marked[global]) {
                if (info.hasIds) {
                    const std::int32_t value = ReadId(b, s);
                    if (IdIndex::Entry* e = ids.Find(value); e && e->block == b.handle)
                        ids.Erase(value);
                }
                ++removed;
                continue;
            }
            if (kept != s)
                std::memmove(b.data + kept * size, b.data + s * size, size);
            ++kept;
        }
        if (kept != b.count) {
            b.count = kept;
            b.dirty = true;
        }
    }
    blocks.erase(std::remove_if(blocks.begin(), blocks.end(),
                                [](const std::unique_ptr<Block>& b) { return b->count == 0; }),
                 blocks.end());
    count -= removed;
    Renumber(0);
    for (std::size_t i = 0; i + 1 < blocks.size();) {
        const std::size_t before = blocks.size();
        MergeAround(i);
        if (blocks.size() == before)
            ++i;
    }
}

void StoreList::CopyOut(std::uint32_t index, std::uint32_t n, std::uint8_t* out) const
{
    if (n == 0)
        return;
    const std::size_t size = info.recordSize;
    Place p = Locate(index);
    while (n > 0) {
        const Block& b = *blocks[p.block];
        const std::uint32_t take = std::min(n, b.count - p.slot);
        std::memcpy(out, b.data + p.slot * size, take * size);
        out += take * size;
        n -= take;
        ++p.block;
        p.slot = 0;
    }
}

void StoreList::Overwrite(std::uint32_t index, std::uint32_t n, const std::uint8_t* data)
{
    Touch();
    if (n == 0)
        return;
    const std::size_t size = info.recordSize;
    Place p = Locate(index);
    while (n > 0) {
        Block& b = *blocks[p.block];
        const std::uint32_t take = std::min(n, b.count - p.slot);
        std::memcpy(b.data + p.slot * size, data, take * size);
        b.dirty = true;
        ReindexMoved(b, p.slot);
        data += take * size;
        n -= take;
        ++p.block;
        p.slot = 0;
    }
}

ErrCode StoreList::ReindexBlock(Block& b)
{
    Touch();
    if (!info.hasIds)
        return kNoErr;
    if (!ids.Reserve(b.count))
        return Fail(kErrNoMemory);
    for (std::uint32_t s = 0; s < b.count; ++s) {
        std::int32_t value = ReadId(b, s);
        // Most records of a marked block keep their ids: one probe tells.
        if (const IdIndex::Entry* e = ids.Find(value); e && e->block == b.handle && e->slot == s)
            continue;
        Place holder;
        bool mine = false;
        if (IsIssuableId(value)) {
            if (!FindId(value, &holder)) {
                mine = true;
            } else if (blocks[holder.block].get() == &b) {
                // The first holder inside this block keeps it.
                mine = holder.slot >= s;
            }
        }
        if (mine) {
            store.NoteId(value);
        } else {
            value = store.IssueId();
            if (value == 0)
                return Fail(kErrStoreTooLarge);
            WriteId(b, s, value);
            b.dirty = true;
        }
        if (!ids.Put(value, b.handle, s))
            return Fail(kErrNoMemory);
    }
    return kNoErr;
}

ErrCode StoreList::FindPointerWrites(bool* changed, bool indexChanged)
{
    *changed = false;
    for (auto& bp : blocks) {
        Block& b = *bp;
        if (b.dirty ? !indexChanged
                    : Checksum64(b.data, std::size_t{b.count} * info.recordSize) == b.recordsHash)
            continue;
        if (!b.dirty)
            *changed = true;
        b.dirty = true;
        if (ErrCode err = ReindexBlock(b); err != kNoErr)
            return err;
    }
    return kNoErr;
}

ErrCode StoreList::RebuildIds()
{
    if (!info.hasIds)
        return kNoErr;
    ids.Clear();
    for (auto& bp : blocks) {
        if (ErrCode err = ReindexBlock(*bp); err != kNoErr)
            return err;
    }
    return kNoErr;
}

void StoreList::RefreshHandles()
{
    for (ListHandle* h : handles) {
        h->fields.elementCount = count;
        if (h->index >= 0 && h->index < count) {
            const bool locked = (h->fields.flags & kListLocked) != 0;
            h->SetCurrent(Locate(static_cast<std::uint32_t>(h->index)), locked);
        } else {
            const bool pastEnd = h->index >= count;
            h->ClearCurrent();
            if (pastEnd)
                h->index = count;   // a walk that ended stays ended
        }
    }
}

}  // namespace lc::store
