// Toolbox lists of fixed-size elements, kept in one movable memory block of the memory
// library that is locked while the elements are used.
//
//   List entries(sizeof(Entry), 8);              // grows 8 elements at a time
//   if (!entries.IsConstructed()) return entries.ConstructionError();
//   ListLock lock(entries);                      // element pointers need the lock
//   if (!lock.IsLocked()) return lock.Error();
//   auto* entry = static_cast<Entry*>(entries.Append(1));
//   if (!entry) return kErrNoMemory;             // the list is as it was
//
// Counts and indexes are 16-bit: a list holds at most kMaxListCount elements. An element
// pointer stays valid while the list stays locked and until the next Append, Insert or
// Remove; growing may move the block. The list holds the only lock of its block, so the
// block is never handed out.
#pragma once

#include "platform/toolbox/Object.h"

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>

namespace lc::toolbox {

inline constexpr std::int16_t kMaxListCount = 32767;
// Elements added to the capacity each time it runs out, when the creator names none.
inline constexpr std::int16_t kDefaultListGrowth = 8;

enum class Shrink { Keep, ToFit };

class List : public Object {
public:
    // Elements of elementSize bytes (0 fails construction with kErrRefused). growth is the
    // number of elements the capacity grows by; 0 or less means kDefaultListGrowth. The
    // block for the first `growth` elements is made now; when it cannot be, construction
    // fails with kErrNoMemory and every later call is refused.
    explicit List(std::uint16_t elementSize, std::int16_t growth = kDefaultListGrowth);
    // Frees the block, locked or not.
    ~List() override;

    [[nodiscard]] std::int16_t Count() const { return m_count; }
    [[nodiscard]] std::uint16_t ElementSize() const { return m_elementSize; }

    // Locks nest: the block stays locked until the last Unlock. A failed Lock
    // (kErrLockFailed, or kErrRefused for a list that failed construction) leaves the lock
    // depth as it was. Unlock without a lock is refused with kErrRefused.
    [[nodiscard]] ErrCode Lock();
    [[nodiscard]] ErrCode Unlock();
    [[nodiscard]] bool IsLocked() const { return m_lockDepth > 0; }

    // Adds n zero-filled elements at the end and answers the first of them. Null, with the
    // list unchanged, when the list is not locked, n < 1, the count would pass
    // kMaxListCount, or the block cannot grow.
    [[nodiscard]] void* Append(std::int16_t n);

    // Adds n zero-filled elements before element `index` (index == Count() appends) and
    // answers the first of them. Null, with the list unchanged, for an index outside
    // 0..Count() and in every case where Append answers null.
    [[nodiscard]] void* Insert(std::int16_t n, std::int16_t index);

    // Removes elements first..last, both included. With Shrink::ToFit the block is then cut
    // down to the growth step that holds what is left; when that cannot be done the block
    // simply stays larger. kErrRefused, with the list unchanged, unless
    // 0 <= first <= last < Count(); kErrLockFailed when an unlocked list cannot be locked
    // to move its elements.
    [[nodiscard]] ErrCode Remove(std::int16_t first, std::int16_t last, Shrink shrink);

    // The element at index while the list is locked; null when it is not locked or the
    // index is outside 0..Count()-1.
    [[nodiscard]] void* ElementAt(std::int16_t index);
    [[nodiscard]] const void* ElementAt(std::int16_t index) const;

    // Elements the block holds before it must grow (for tests of the growth policy).
    [[nodiscard]] std::int16_t Capacity() const { return m_capacity; }

private:
    [[nodiscard]] ErrCode MakeRoom(std::int32_t newCount);
    [[nodiscard]] ErrCode Reallocate(std::int16_t newCapacity);
    [[nodiscard]] std::int16_t RoundToGrowth(std::int32_t count) const;

    HGLOBAL m_block = 0;
    std::uint8_t* m_data = nullptr;   // valid while m_lockDepth > 0
    std::int32_t m_lockDepth = 0;
    std::uint16_t m_elementSize;
    std::int16_t m_growth;
    std::int16_t m_count = 0;
    std::int16_t m_capacity = 0;
};

// Holds a lock on a list for one scope; every return path unlocks it.
class ListLock {
public:
    explicit ListLock(List& list);
    ~ListLock();
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;

    [[nodiscard]] bool IsLocked() const { return m_error == kNoErr; }
    // kNoErr when locked, else why the lock failed.
    [[nodiscard]] ErrCode Error() const { return m_error; }
    [[nodiscard]] void* ElementAt(std::int16_t index) { return m_list.ElementAt(index); }

private:
    List& m_list;
    ErrCode m_error;
};

}  // namespace lc::toolbox
