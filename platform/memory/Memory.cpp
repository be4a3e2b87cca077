// Plain allocation, the fault injectors and the string loader.
//
// Plain blocks are raw pointers (callers hand them to C-style code), so the only way to
// refuse a foreign or doubly freed pointer instead of corrupting the heap is to remember
// every live block. The set also gives the leak count the tests check.
#include "platform/memory/Memory.h"

#include "platform/resources/Resources.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace {

// The live blocks: an open-addressed set of addresses, so that keeping a block in it costs
// no allocation of its own. A slot holds 0 (empty), 1 (a block freed: the probe goes on) or
// an address; addresses from calloc are aligned, so neither marker is one.
class LiveSet {
public:
    // False when the set cannot grow; the block is then not in it.
    bool Insert(void* block)
    {
        if ((m_used + 1) * 4 > m_capacity * 3 && !Rehash())
            return false;
        const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(block);
        std::size_t at = Home(key);
        while (m_slots[at] > kGone)
            at = (at + 1) & (m_capacity - 1);
        m_used += m_slots[at] == kEmpty ? 1 : 0;
        m_slots[at] = key;
        ++m_live;
        return true;
    }

    // False when the block is not in the set.
    bool Erase(void* block)
    {
        if (m_capacity == 0)
            return false;
        const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(block);
        for (std::size_t at = Home(key); m_slots[at] != kEmpty; at = (at + 1) & (m_capacity - 1)) {
            if (m_slots[at] == key) {
                m_slots[at] = kGone;
                --m_live;
                return true;
            }
        }
        return false;
    }

    std::size_t Size() const { return m_live; }

private:
    static constexpr std::uintptr_t kEmpty = 0;
    static constexpr std::uintptr_t kGone = 1;
    static constexpr std::size_t kFirstCapacity = 1024;

    std::size_t Home(std::uintptr_t key) const
    {
        // Fibonacci hashing of the address without its alignment bits.
        return static_cast<std::size_t>(((key >> 4) * 0x9E3779B97F4A7C15ull) >> (64 - m_bits));
    }

    // Doubles the table when it is half full of live blocks, else rebuilds it at its size to
    // drop the freed markers.
    bool Rehash()
    {
        std::size_t capacity = m_capacity == 0 ? kFirstCapacity : m_capacity;
        unsigned bits = m_capacity == 0 ? 10 : m_bits;
        if ((m_live + 1) * 2 > capacity) {
            capacity *= 2;
            ++bits;
        }
        std::unique_ptr<std::uintptr_t[]> slots(new (std::nothrow) std::uintptr_t[capacity]);
        if (!slots)
            return false;
        std::memset(slots.get(), 0, capacity * sizeof(std::uintptr_t));
        std::unique_ptr<std::uintptr_t[]> old = std::move(m_slots);
        const std::size_t oldCapacity = m_capacity;
        m_slots = std::move(slots);
        m_capacity = capacity;
        m_bits = bits;
        m_used = m_live;
        for (std::size_t i = 0; i < oldCapacity; ++i) {
            if (old[i] <= kGone)
                continue;
            std::size_t at = Home(old[i]);
            while (m_slots[at] != kEmpty)
                at = (at + 1) & (m_capacity - 1);
            m_slots[at] = old[i];
        }
        return true;
    }

    std::unique_ptr<std::uintptr_t[]> m_slots;
    std::size_t m_capacity = 0;   // a power of two, or 0
    unsigned m_bits = 0;          // log2 of m_capacity
    std::size_t m_live = 0;
    std::size_t m_used = 0;       // live blocks and freed markers
};

struct PlainBlocks {
    std::mutex mutex;
    LiveSet live;
};

PlainBlocks& Plain()
{
    static PlainBlocks blocks;
    return blocks;
}

}  // namespace

lc::FaultInjector& VMAllocationFaults()
{
    static lc::FaultInjector faults;
    return faults;
}

lc::FaultInjector& VMLockFaults()
{
    static lc::FaultInjector faults;
    return faults;
}

namespace {

void* Allocate(std::uint32_t size, bool zeroed)
{
    if (VMAllocationFaults().ShouldFail())
        return nullptr;
    // Allocating 0 bytes may answer null; one byte keeps every block distinct and non-null.
    const std::size_t bytes = size == 0 ? 1 : size;
    void* block = zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
    if (!block)
        return nullptr;
    PlainBlocks& plain = Plain();
    std::lock_guard lock(plain.mutex);
    if (!plain.live.Insert(block)) {
        std::free(block);
        return nullptr;
    }
    return block;
}

}  // namespace

void* VMAllocate(std::uint32_t size)
{
    return Allocate(size, true);
}

void* VMAllocateUnfilled(std::uint32_t size)
{
    return Allocate(size, false);
}

void VMFree(void* block)
{
    if (!block)
        return;
    PlainBlocks& plain = Plain();
    {
        std::lock_guard lock(plain.mutex);
        if (!plain.live.Erase(block)) {
            lc::IgnoreCode(lc::Fail(lc::kErrBadHandle), "VMFree reports nothing to its caller");
            return;
        }
    }
    std::free(block);
}

std::size_t VMGetAllocationCount()
{
    PlainBlocks& plain = Plain();
    std::lock_guard lock(plain.mutex);
    return plain.live.Size();
}

std::int32_t VMLoadString(HMODULE module, std::uint16_t group, std::uint32_t id, char* buffer,
                          std::int32_t maxLength)
{
    return ResLoadString(module, group, id, buffer, maxLength);
}
