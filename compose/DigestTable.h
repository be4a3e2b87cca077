// Values kept under a two-word digest, looked up with one probe in the common case: the
// values lie side by side in one array and an open table of slots, each holding the digest's
// first word and the value's place, finds them (linear probing, half full at most). A lookup
// touches one slot and the value it names, where a node-based map walks a bucket and a chain of
// nodes spread over the heap: the line-image cache looks up every piece it draws.
//
//   DigestTable<Entry> table;
//   Entry* e = table.Find(key);              // null when absent
//   table.Insert(key, Entry{...});           // the key must be absent
//   table.Erase(key);                        // values move: pointers from Find go stale
//
// Erasing moves the last value into the erased one's place and shifts the probe run back, so
// the table never holds tombstones and a lookup stops at the first empty slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

struct DigestKey {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    bool operator==(const DigestKey&) const = default;
};

template <typename V>
class DigestTable {
public:
    struct Item {
        DigestKey key;
        V value;
    };

    [[nodiscard]] std::size_t Size() const { return m_items.size(); }
    [[nodiscard]] const std::vector<Item>& Items() const { return m_items; }

    [[nodiscard]] V* Find(const DigestKey& key)
    {
        const std::size_t slot = SlotOf(key);
        return slot == kNone ? nullptr : &m_items[m_slots[slot].place - 1].value;
    }

    // Adds `value` under `key`, which is not in the table.
    V* Insert(const DigestKey& key, V value)
    {
        if ((m_items.size() + 1) * 2 > m_slots.size())
            Grow();
        m_items.push_back(Item{key, std::move(value)});
        Place(key.a, static_cast<std::uint32_t>(m_items.size()));
        return &m_items.back().value;
    }

    // Takes `key` out; false when it was not in the table.
    bool Erase(const DigestKey& key)
    {
        const std::size_t slot = SlotOf(key);
        if (slot == kNone)
            return false;
        const std::uint32_t place = m_slots[slot].place;
        RemoveSlot(slot);
        const auto last = static_cast<std::uint32_t>(m_items.size());
        if (place != last) {
            // The last value moves into the erased one's place; its slot follows it.
            m_items[place - 1] = std::move(m_items.back());
            m_slots[SlotOfPlace(m_items[place - 1].key.a, last)].place = place;
        }
        m_items.pop_back();
        return true;
    }

    void Clear()
    {
        m_items.clear();
        m_slots.clear();
    }

private:
    struct Slot {
        std::uint64_t tag = 0;      // the key's first word
        std::uint32_t place = 0;    // 1 + the value's index; 0 for an empty slot
    };
    static constexpr std::size_t kNone = ~std::size_t{0};

    [[nodiscard]] std::size_t Mask() const { return m_slots.size() - 1; }

    [[nodiscard]] std::size_t SlotOf(const DigestKey& key) const
    {
        if (m_slots.empty())
            return kNone;
        for (std::size_t i = key.a & Mask();; i = (i + 1) & Mask()) {
            const Slot& s = m_slots[i];
            if (s.place == 0)
                return kNone;
            if (s.tag == key.a && m_items[s.place - 1].key == key)
                return i;
        }
    }

    // The slot that names `place` (which is in the table).
    [[nodiscard]] std::size_t SlotOfPlace(std::uint64_t tag, std::uint32_t place) const
    {
        std::size_t i = tag & Mask();
        while (m_slots[i].place != place)
            i = (i + 1) & Mask();
        return i;
    }

    void Place(std::uint64_t tag, std::uint32_t place)
    {
        std::size_t i = tag & Mask();
        while (m_slots[i].place != 0)
            i = (i + 1) & Mask();
        m_slots[i] = Slot{tag, place};
    }

    // Empties slot `hole` and moves back the slots after it whose home lies at or before the
    // hole, so that every probe run stays unbroken.
    void RemoveSlot(std::size_t hole)
    {
        std::size_t i = hole;
        for (;;) {
            i = (i + 1) & Mask();
            const Slot& s = m_slots[i];
            if (s.place == 0)
                break;
            const std::size_t home = s.tag & Mask();
            // Distance from home to i against the distance from the hole to i, both cyclic.
            if (((i - home) & Mask()) >= ((i - hole) & Mask())) {
                m_slots[hole] = s;
                hole = i;
            }
        }
        m_slots[hole] = Slot{};
    }

    void Grow()
    {
        const std::size_t size = m_slots.empty() ? 64 : m_slots.size() * 2;
        m_slots.assign(size, Slot{});
        for (std::size_t k = 0; k < m_items.size(); ++k)
            Place(m_items[k].key.a, static_cast<std::uint32_t>(k + 1));
    }

    std::vector<Item> m_items;
    std::vector<Slot> m_slots;
};
