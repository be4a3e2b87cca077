/*
 * Keeps pointers to keys and values in one array, sorted by the keys' own Compare. Lookup and
 * Insert find their place by binary search in LowerBound, so the array must stay sorted; Insert
 * and Remove shift the tail to keep it without gaps. A full array is replaced by a larger one,
 * which leaves earlier entry pointers stale.
 */
#include "platform/toolbox/Map.h"

#include "platform/toolbox/Allocator.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace lc::toolbox {
namespace {

// Up to this limit the array's byte size fits the 32-bit size given to Allocate, and doubling a
// smaller capacity cannot overflow.
constexpr std::int32_t kMaxMapCount = std::numeric_limits<std::int32_t>::max() / 32;

MapEntry* AllocateEntries(std::int32_t capacity)
{
    return static_cast<MapEntry*>(Allocate(static_cast<std::uint32_t>(capacity) *
                                           static_cast<std::uint32_t>(sizeof(MapEntry))));
}

}  // namespace

Map::Map(std::int32_t capacity)
{
    const std::int32_t initial = std::clamp<std::int32_t>(capacity, 1, kMaxMapCount);
    m_entries = AllocateEntries(initial);
    if (!m_entries) {
        FailConstruction(kErrNoMemory);
        return;
    }
    m_capacity = initial;
}

Map::~Map()
{
    Free(m_entries);
}

MapEntry* Map::Lookup(const ComparableObject& key)
{
    const std::int32_t at = LowerBound(key);
    if (at < m_count && m_entries[at].key->Compare(key) == 0)
        return &m_entries[at];
    return nullptr;
}

ErrCode Map::Insert(ComparableObject* key, Object* value)
{
    if (!key)
        return Fail(kErrRefused);
    if (!m_entries)
        return Fail(kErrNoMemory);
    const std::int32_t at = LowerBound(*key);
    if (at < m_count && m_entries[at].key->Compare(*key) == 0)
        return Fail(kErrRefused);
    // Growing comes before the shift, so a failure leaves the entries as they were. The position
    // stays usable because it is an index, not a pointer into the replaced array.
    if (m_count == m_capacity) {
        if (const ErrCode err = Grow(); err != kNoErr)
            return err;
    }
    std::memmove(m_entries + at + 1, m_entries + at,
                 static_cast<std::size_t>(m_count - at) * sizeof(MapEntry));
    m_entries[at] = MapEntry{key, value};
    ++m_count;
    return kNoErr;
}

ErrCode Map::Remove(MapEntry* entry)
{
    // Compare addresses as integers: a pointer from elsewhere must be refused, not compared
    // with relational operators across unrelated objects.
    const auto address = reinterpret_cast<std::uintptr_t>(entry);
    const auto begin = reinterpret_cast<std::uintptr_t>(m_entries);
    // With 16-byte entries, offset 32 is entry 2, while offset 40 falls inside an entry and is
    // refused.
    if (!entry || !m_entries || address < begin ||
        address >= begin + static_cast<std::uintptr_t>(m_count) * sizeof(MapEntry) ||
        (address - begin) % sizeof(MapEntry) != 0)
        return Fail(kErrRefused);
    const std::int32_t at = static_cast<std::int32_t>((address - begin) / sizeof(MapEntry));
    std::memmove(m_entries + at, m_entries + at + 1,
                 static_cast<std::size_t>(m_count - at - 1) * sizeof(MapEntry));
    --m_count;
    return kNoErr;
}

MapEntry* Map::EntryAt(std::int32_t index)
{
    if (index < 0 || index >= m_count)
        return nullptr;
    return &m_entries[index];
}

// For keys 10, 20, 30, 40 and a search for 25, the probes at 2 and 1 narrow the range to position
// 2. A search for 45 ends at m_count, so callers check the position before reading an entry.
std::int32_t Map::LowerBound(const ComparableObject& key) const
{
    std::int32_t low = 0;
    std::int32_t high = m_count;
    while (low < high) {
        const std::int32_t mid = low + (high - low) / 2;
        if (m_entries[mid].key->Compare(key) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

ErrCode Map::Grow()
{
    if (m_capacity >= kMaxMapCount)
        return Fail(kErrNoMemory);
    const std::int32_t capacity = std::min(m_capacity * 2, kMaxMapCount);
    MapEntry* entries = AllocateEntries(capacity);
    if (!entries)
        return Fail(kErrNoMemory);
    std::memcpy(entries, m_entries, static_cast<std::size_t>(m_count) * sizeof(MapEntry));
    Free(m_entries);
    m_entries = entries;
    m_capacity = capacity;
    return kNoErr;
}

}  // namespace lc::toolbox
