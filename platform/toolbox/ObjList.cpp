/*
 * Keeps object pointers in one contiguous block, in order and without gaps. Both shorthand
 * insertions go through InsertAt, which grows the block when it is full and then shifts the tail.
 * Growing moves the block, while the objects themselves stay where they are.
 */
#include "platform/toolbox/ObjList.h"

#include "platform/toolbox/Allocator.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace lc::toolbox {
namespace {

// With 8-byte pointers this limit of 134217727 items takes 1073741816 bytes, which fits the
// allocator's 32-bit size, and doubling a smaller capacity cannot overflow.
constexpr std::int32_t kMaxObjListCount = std::numeric_limits<std::int32_t>::max() / 16;

Object** AllocateItems(std::int32_t capacity)
{
    const auto bytes = static_cast<std::uint32_t>(capacity) * sizeof(Object*);
    return static_cast<Object**>(Allocate(static_cast<std::uint32_t>(bytes)));
}

}  // namespace

ObjList::ObjList(std::int32_t capacity)
{
    // At least 1, because Grow doubles the capacity and would get nowhere from 0.
    const std::int32_t initial = std::clamp<std::int32_t>(capacity, 1, kMaxObjListCount);
    m_items = AllocateItems(initial);
    if (!m_items) {
        FailConstruction(kErrNoMemory);
        return;
    }
    m_capacity = initial;
}

ObjList::~ObjList()
{
    Free(m_items);
}

ErrCode ObjList::InsertFirst(Object* object)
{
    return InsertAt(0, object);
}

ErrCode ObjList::Append(Object* object)
{
    return InsertAt(m_count, object);
}

ErrCode ObjList::InsertAt(std::int32_t index, Object* object)
{
    if (!object || index < 0 || index > m_count)
        return Fail(kErrRefused);
    if (!m_items)
        return Fail(kErrNoMemory);
    if (m_count == m_capacity) {
        if (const ErrCode err = Grow(); err != kNoErr)
            return err;
    }
    // The ranges overlap, hence memmove. With 5 objects and index 2, the last 3 pointers move up
    // one place.
    std::memmove(m_items + index + 1, m_items + index,
                 static_cast<std::size_t>(m_count - index) * sizeof(Object*));
    m_items[index] = object;
    ++m_count;
    return kNoErr;
}

bool ObjList::Remove(Object* object)
{
    const std::int32_t index = IndexOf(object);
    if (index < 0)
        return false;
    std::memmove(m_items + index, m_items + index + 1,
                 static_cast<std::size_t>(m_count - index - 1) * sizeof(Object*));
    --m_count;
    return true;
}

std::int32_t ObjList::IndexOf(const Object* object) const
{
    if (!object)
        return -1;
    for (std::int32_t i = 0; i < m_count; ++i)
        if (m_items[i] == object)
            return i;
    return -1;
}

Object* ObjList::At(std::int32_t index) const
{
    if (index < 0 || index >= m_count)
        return nullptr;
    return m_items[index];
}

ErrCode ObjList::Grow()
{
    if (m_capacity >= kMaxObjListCount)
        return Fail(kErrNoMemory);
    const std::int32_t capacity = std::min(m_capacity * 2, kMaxObjListCount);
    Object** items = AllocateItems(capacity);
    if (!items)
        return Fail(kErrNoMemory);
    // The old block is freed only after the new one is filled, so a failed allocation leaves the
    // list as it was.
    std::memcpy(items, m_items, static_cast<std::size_t>(m_count) * sizeof(Object*));
    Free(m_items);
    m_items = items;
    m_capacity = capacity;
    return kNoErr;
}

}  // namespace lc::toolbox
