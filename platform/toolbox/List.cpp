// Lists of fixed-size elements in one movable block.
//
// Invariants:
//   1. 0 <= m_count <= m_capacity <= kMaxListCount, and the block holds m_capacity
//      elements (m_block is 0 only when construction failed).
//   2. The block is locked in the memory library exactly while m_lockDepth > 0, and then
//      m_data points at it; the list never takes more than one lock of its own block.
//   3. Every operation that can fail does its fallible step (new block, lock) before it
//      changes anything, so a refused or failed call leaves count, capacity and contents
//      as they were.
// Growth while locked cannot resize in place (the memory library refuses to resize a
// locked block), so it builds the larger block beside the old one, copies, and frees the
// old one only once the new one is locked.
#include "platform/toolbox/List.h"

#include "platform/memory/Memory.h"

#include <algorithm>
#include <cstring>

namespace lc::toolbox {

List::List(std::uint16_t elementSize, std::int16_t growth)
    : m_elementSize(elementSize), m_growth(growth > 0 ? growth : kDefaultListGrowth)
{
    if (elementSize == 0) {
        FailConstruction(kErrRefused);
        return;
    }
    const std::int16_t capacity = RoundToGrowth(1);
    if (VMNewHandle(static_cast<std::uint32_t>(capacity) * m_elementSize, &m_block) != kNoErr) {
        m_block = 0;
        FailConstruction(kErrNoMemory);
        return;
    }
    m_capacity = capacity;
}

List::~List()
{
    if (m_block == 0)
        return;
    if (m_lockDepth > 0)
        IgnoreCode(VMUnlockHandle(m_block), "the block is freed next");
    IgnoreCode(VMDisposeHandle(m_block), "nothing is left to keep");
}

ErrCode List::Lock()
{
    if (m_block == 0)
        return Fail(kErrRefused);
    if (m_lockDepth == 0) {
        void* data = nullptr;
        if (const ErrCode err = VMLockHandle(m_block, &data); err != kNoErr)
            return Fail(err);
        m_data = static_cast<std::uint8_t*>(data);
    }
    ++m_lockDepth;
    return kNoErr;
}

ErrCode List::Unlock()
{
    if (m_lockDepth == 0)
        return Fail(kErrRefused);
    if (--m_lockDepth == 0) {
        m_data = nullptr;
        IgnoreCode(VMUnlockHandle(m_block), "the list holds the block's only lock");
    }
    return kNoErr;
}

void* List::Append(std::int16_t n)
{
    return Insert(n, m_count);
}

void* List::Insert(std::int16_t n, std::int16_t index)
{
    if (m_lockDepth == 0 || n < 1 || index < 0 || index > m_count)
        return nullptr;
    const std::int32_t newCount = std::int32_t{m_count} + n;
    if (newCount > kMaxListCount)
        return nullptr;
    if (MakeRoom(newCount) != kNoErr)
        return nullptr;
    std::uint8_t* at = m_data + static_cast<std::size_t>(index) * m_elementSize;
    const std::size_t gap = static_cast<std::size_t>(n) * m_elementSize;
    std::memmove(at + gap, at, static_cast<std::size_t>(m_count - index) * m_elementSize);
    std::memset(at, 0, gap);
    m_count = static_cast<std::int16_t>(newCount);
    return at;
}

ErrCode List::Remove(std::int16_t first, std::int16_t last, Shrink shrink)
{
    if (m_block == 0 || first < 0 || first > last || last >= m_count)
        return Fail(kErrRefused);
    if (const ErrCode err = Lock(); err != kNoErr)
        return err;
    std::uint8_t* from = m_data + static_cast<std::size_t>(first) * m_elementSize;
    const std::size_t removed = static_cast<std::size_t>(last - first + 1) * m_elementSize;
    const std::size_t after = static_cast<std::size_t>(m_count - last - 1) * m_elementSize;
    std::memmove(from, from + removed, after);
    m_count = static_cast<std::int16_t>(m_count - (last - first + 1));
    IgnoreCode(Unlock(), "locked just above");
    if (shrink == Shrink::ToFit) {
        const std::int16_t fit = RoundToGrowth(std::max<std::int32_t>(m_count, 1));
        if (fit < m_capacity)
            IgnoreCode(Reallocate(fit), "a larger block holds the same elements");
    }
    return kNoErr;
}

void* List::ElementAt(std::int16_t index)
{
    if (m_lockDepth == 0 || index < 0 || index >= m_count)
        return nullptr;
    return m_data + static_cast<std::size_t>(index) * m_elementSize;
}

const void* List::ElementAt(std::int16_t index) const
{
    return const_cast<List*>(this)->ElementAt(index);
}

ErrCode List::MakeRoom(std::int32_t newCount)
{
    if (newCount <= m_capacity)
        return kNoErr;
    return Reallocate(RoundToGrowth(newCount));
}

ErrCode List::Reallocate(std::int16_t newCapacity)
{
    const std::uint32_t bytes = static_cast<std::uint32_t>(newCapacity) * m_elementSize;
    if (m_lockDepth == 0) {
        if (const ErrCode err = VMSetHandleSize(m_block, bytes); err != kNoErr)
            return Fail(err);
        m_capacity = newCapacity;
        return kNoErr;
    }
    HGLOBAL block = 0;
    if (const ErrCode err = VMNewHandle(bytes, &block); err != kNoErr)
        return Fail(err);
    void* data = nullptr;
    if (const ErrCode err = VMLockHandle(block, &data); err != kNoErr) {
        IgnoreCode(VMDisposeHandle(block), "the new block was never used");
        return Fail(err);
    }
    std::memcpy(data, m_data, static_cast<std::size_t>(m_count) * m_elementSize);
    IgnoreCode(VMUnlockHandle(m_block), "the old block is freed next");
    IgnoreCode(VMDisposeHandle(m_block), "its elements live in the new block");
    m_block = block;
    m_data = static_cast<std::uint8_t*>(data);
    m_capacity = newCapacity;
    return kNoErr;
}

std::int16_t List::RoundToGrowth(std::int32_t count) const
{
    const std::int32_t steps = (count + m_growth - 1) / m_growth;
    return static_cast<std::int16_t>(std::min<std::int32_t>(steps * m_growth, kMaxListCount));
}

ListLock::ListLock(List& list) : m_list(list), m_error(list.Lock()) {}

ListLock::~ListLock()
{
    if (m_error == kNoErr)
        IgnoreCode(m_list.Unlock(), "locked by the constructor");
}

}  // namespace lc::toolbox
