// A table of owned objects reached by 32-bit handle ids; a stale or foreign id is refused.
//
//   HandleTable<Block> blocks(kBlockTableSeed);
//   std::uint32_t id = blocks.Add(std::make_unique<Block>());
//   Block* block = nullptr;
//   if (ErrCode err = blocks.Find(id, &block); err != kNoErr) return err;
//
// An id holds the slot index + 1 in its low 20 bits and the slot's generation in the high
// 12 bits. Removing an object bumps its slot's generation, so an old id no longer matches;
// after 4,096 uses a slot is retired, so no id is ever issued again.
// Each table starts its generations at its own seed, so that an id of one table is very
// unlikely to name a live object of another. Id 0 is never issued.
#pragma once

#include "platform/base/ErrCode.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace lc {

template <typename T>
class HandleTable {
public:
    static constexpr std::uint32_t kIndexBits = 20;
    static constexpr std::uint32_t kIndexMask = (1u << kIndexBits) - 1;
    static constexpr std::uint32_t kGenerationMask = 0xFFFu;

    explicit HandleTable(std::uint32_t seed = 1) : m_seed(seed & kGenerationMask) {}

    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // Takes ownership; answers the new id, or 0 when the table is full or object is null.
    [[nodiscard]] std::uint32_t Add(std::unique_ptr<T> object)
    {
        if (!object)
            return 0;
        std::uint32_t index;
        if (!m_free.empty()) {
            index = m_free.back();
            m_free.pop_back();
        } else {
            if (m_slots.size() >= kIndexMask)
                return 0;
            index = static_cast<std::uint32_t>(m_slots.size());
            // Room for every slot on the free list now, so that Take never allocates: a
            // handle can always be retired, even when memory has run out. The room grows by
            // half, like the slots, so that a run of new slots does not move the list each time.
            if (m_free.capacity() < m_slots.size() + 1)
                m_free.reserve(std::max(m_slots.size() + 1, m_free.capacity() * 3 / 2));
            m_slots.push_back(Slot{nullptr, m_seed});
        }
        m_slots[index].object = std::move(object);
        ++m_count;
        return MakeId(index, m_slots[index].generation);
    }

    // Unknown, removed or foreign ids give kErrBadHandle and leave *out null.
    [[nodiscard]] ErrCode Find(std::uint32_t id, T** out) const
    {
        *out = Lookup(id);
        return *out ? kNoErr : Fail(kErrBadHandle);
    }

    // The object of a live id, or null.
    [[nodiscard]] T* Lookup(std::uint32_t id) const
    {
        const Slot* slot = SlotOf(id);
        return slot ? slot->object.get() : nullptr;
    }

    // Destroys the object; later uses of the id are refused.
    [[nodiscard]] ErrCode Remove(std::uint32_t id)
    {
        std::unique_ptr<T> object = Take(id);
        return object ? kNoErr : Fail(kErrBadHandle);
    }

    // Hands the object back to the caller and retires the id; null for a bad id. Never
    // allocates and never throws.
    [[nodiscard]] std::unique_ptr<T> Take(std::uint32_t id)
    {
        Slot* slot = const_cast<Slot*>(SlotOf(id));
        if (!slot)
            return nullptr;
        std::unique_ptr<T> object = std::move(slot->object);
        slot->generation = NextGeneration(slot->generation);
        // A slot whose generations have come full circle is retired rather than reused, so
        // that no id is ever issued twice and a stale one stays refused for good.
        if (slot->generation != m_seed)
            m_free.push_back((id & kIndexMask) - 1);
        --m_count;
        return object;
    }

    [[nodiscard]] std::size_t Count() const { return m_count; }

    // Destroys every object, in slot order; their ids stay refused. An object's destructor
    // may add or remove entries of the same table.
    void RemoveAll()
    {
        for (std::uint32_t i = 0; i < m_slots.size(); ++i)
            if (m_slots[i].object)
                IgnoreCode(Remove(MakeId(i, m_slots[i].generation)), "a live entry");
    }

    // Calls fn(id, object) for every live entry, in slot order.
    template <typename Fn>
    void ForEach(Fn&& fn) const
    {
        for (std::uint32_t i = 0; i < m_slots.size(); ++i)
            if (m_slots[i].object)
                fn(MakeId(i, m_slots[i].generation), *m_slots[i].object);
    }

private:
    struct Slot {
        std::unique_ptr<T> object;
        std::uint32_t generation;
    };

    static std::uint32_t MakeId(std::uint32_t index, std::uint32_t generation)
    {
        return (generation << kIndexBits) | (index + 1);
    }

    static std::uint32_t NextGeneration(std::uint32_t generation)
    {
        return (generation + 1) & kGenerationMask;
    }

    const Slot* SlotOf(std::uint32_t id) const
    {
        const std::uint32_t indexPlusOne = id & kIndexMask;
        if (indexPlusOne == 0 || indexPlusOne > m_slots.size())
            return nullptr;
        const Slot& slot = m_slots[indexPlusOne - 1];
        if (!slot.object || slot.generation != (id >> kIndexBits))
            return nullptr;
        return &slot;
    }

    std::vector<Slot> m_slots;
    std::vector<std::uint32_t> m_free;
    std::size_t m_count = 0;
    std::uint32_t m_seed;
};

}  // namespace lc
