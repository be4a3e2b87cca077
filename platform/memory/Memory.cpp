// Plain allocation, the fault injectors and the string loader.
//
// Plain blocks are raw pointers (callers hand them to C-style code), so the only way to
// refuse a foreign or doubly freed pointer instead of corrupting the heap is to remember
// every live block. The set also gives the leak count the tests check.
#include "platform/memory/Memory.h"

#include "platform/resources/Resources.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_set>

namespace {

struct PlainBlocks {
    std::mutex mutex;
    std::unordered_set<void*> live;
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

void* VMAllocate(std::uint32_t size)
{
    if (VMAllocationFaults().ShouldFail())
        return nullptr;
    // calloc of 0 bytes may answer null; one byte keeps every block distinct and non-null.
    void* block = std::calloc(size == 0 ? 1 : size, 1);
    if (!block)
        return nullptr;
    PlainBlocks& plain = Plain();
    std::lock_guard lock(plain.mutex);
    try {
        plain.live.insert(block);
    } catch (const std::bad_alloc&) {
        std::free(block);
        return nullptr;
    }
    return block;
}

void VMFree(void* block)
{
    if (!block)
        return;
    PlainBlocks& plain = Plain();
    {
        std::lock_guard lock(plain.mutex);
        if (plain.live.erase(block) == 0) {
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
    return plain.live.size();
}

std::int32_t VMLoadString(HMODULE module, std::uint16_t group, std::uint32_t id, char* buffer,
                          std::int32_t maxLength)
{
    return ResLoadString(module, group, id, buffer, maxLength);
}
