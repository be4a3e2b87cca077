/*
 * Keeps zero-filled byte blocks in a handle table and gives out their ids, with a lock count per
 * block that decides when its bytes may be freed or replaced. The table, its mutex and the fault
 * injectors share one GlobalState, fetched through Memory(). The block calls take the mutex first
 * and then look the handle up afresh, so no block pointer is carried from one call to the next. A
 * caller allocates, locks to get the address, unlocks, and can free or resize only once the count
 * is back at 0.
 */
#include "platform/win/GlobalMemory.h"

#include "platform/win/ProcessStateInternal.h"

#include "platform/base/HandleSeeds.h"
#include "platform/base/HandleTable.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace {

constexpr std::size_t kMaxBlockBytes = 0x7FFFFFFF;
constexpr std::uint32_t kMaxLocks = 0xFF;  // the lock count the kernel keeps in one byte

struct GlobalBlock {
    std::unique_ptr<std::uint8_t[]> bytes;
    // The size asked for, so 0 for an empty block even though bytes then holds one byte.
    std::size_t size = 0;
    std::uint32_t locks = 0;
};

// Kept by the reset: a library loaded across tests may hold a block.
struct GlobalState : lc::win::StatePart {
    static constexpr lc::win::PartId kPart = lc::win::PartId::GlobalMemory;
    std::mutex lock;
    lc::HandleTable<GlobalBlock> blocks{lc::kGlobalBlockSeed};
    lc::FaultInjector allocFaults;
    lc::FaultInjector lockFaults;
};

GlobalState& Memory()
{
    return lc::win::State().Part<GlobalState>();
}

// Zero-filled bytes; at least one byte so that an empty block still has an address.
std::unique_ptr<std::uint8_t[]> NewBytes(std::size_t size)
{
    // The trailing () is what zeroes the array. nothrow turns a lack of memory into a null
    // pointer, which both callers test.
    return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[size == 0 ? 1 : size]());
}

}  // namespace

HGLOBAL GlobalAlloc(UINT /*uFlags*/, std::size_t dwBytes)
{
    GlobalState& state = Memory();
    std::lock_guard<std::mutex> guard(state.lock);
    if (dwBytes > kMaxBlockBytes || state.allocFaults.ShouldFail()) {
        lc::IgnoreCode(lc::Fail(lc::kErrNoMemory), "answered as a null handle");
        return 0;
    }
    auto block = std::make_unique<GlobalBlock>();
    block->bytes = NewBytes(dwBytes);
    if (!block->bytes) {
        lc::IgnoreCode(lc::Fail(lc::kErrNoMemory), "answered as a null handle");
        return 0;
    }
    block->size = dwBytes;
    return state.blocks.Add(std::move(block));
}

void* GlobalLock(HGLOBAL hMem)
{
    GlobalState& state = Memory();
    std::lock_guard<std::mutex> guard(state.lock);
    GlobalBlock* block = state.blocks.Lookup(hMem);
    if (!block) {
        lc::IgnoreCode(lc::Fail(lc::kErrBadHandle), "answered as a null pointer");
        return nullptr;
    }
    // The limit is tested before the increment, so 255 locks can be held and the next one is
    // refused.
    if (block->locks >= kMaxLocks || state.lockFaults.ShouldFail()) {
        lc::IgnoreCode(lc::Fail(lc::kErrLockFailed), "answered as a null pointer");
        return nullptr;
    }
    ++block->locks;
    // The address holds until the matching unlock, because GlobalFree and GlobalReAlloc refuse a
    // block with locks. The mutex guards the table only: threads that share the bytes must order
    // their own access.
    return block->bytes.get();
}

BOOL GlobalUnlock(HGLOBAL hMem)
{
    GlobalState& state = Memory();
    std::lock_guard<std::mutex> guard(state.lock);
    GlobalBlock* block = state.blocks.Lookup(hMem);
    if (!block) {
        lc::IgnoreCode(lc::Fail(lc::kErrBadHandle), "answered as FALSE");
        return 0;
    }
    // Without this test a surplus unlock would wrap the unsigned count, and the block could then
    // be neither locked, freed nor resized.
    if (block->locks == 0)
        return 0;
    --block->locks;
    return block->locks > 0 ? 1 : 0;
}

HGLOBAL GlobalFree(HGLOBAL hMem)
{
    GlobalState& state = Memory();
    std::lock_guard<std::mutex> guard(state.lock);
    GlobalBlock* block = state.blocks.Lookup(hMem);
    if (!block) {
        lc::IgnoreCode(lc::Fail(lc::kErrBadHandle), "answered as the handle");
        return hMem;
    }
    // A pointer from GlobalLock must never outlive its block.
    if (block->locks > 0) {
        lc::IgnoreCode(lc::Fail(lc::kErrLockFailed), "answered as the handle");
        return hMem;
    }
    lc::IgnoreCode(state.blocks.Remove(hMem), "found above");
    return 0;
}

std::size_t GlobalSize(HGLOBAL hMem)
{
    GlobalState& state = Memory();
    std::lock_guard<std::mutex> guard(state.lock);
    const GlobalBlock* block = state.blocks.Lookup(hMem);
    // An empty live block answers 0 too, so 0 alone does not show that a handle is stale.
    return block ? block->size : 0;
}

HGLOBAL GlobalReAlloc(HGLOBAL hMem, std::size_t dwBytes, UINT /*uFlags*/)
{
    GlobalState& state = Memory();
    std::lock_guard<std::mutex> guard(state.lock);
    GlobalBlock* block = state.blocks.Lookup(hMem);
    if (!block) {
        lc::IgnoreCode(lc::Fail(lc::kErrBadHandle), "answered as a null handle");
        return 0;
    }
    if (block->locks > 0) {
        lc::IgnoreCode(lc::Fail(lc::kErrLockFailed), "answered as a null handle");
        return 0;
    }
    if (dwBytes > kMaxBlockBytes || state.allocFaults.ShouldFail()) {
        lc::IgnoreCode(lc::Fail(lc::kErrNoMemory), "answered as a null handle");
        return 0;
    }
    // The new buffer is made before the old one is touched, so a failure leaves the block as it
    // was.
    std::unique_ptr<std::uint8_t[]> bytes = NewBytes(dwBytes);
    if (!bytes) {
        lc::IgnoreCode(lc::Fail(lc::kErrNoMemory), "answered as a null handle");
        return 0;
    }
    // Growing from 10 to 16 bytes copies 10 and leaves the last 6 at the zeroes from NewBytes;
    // shrinking from 16 to 10 copies 10.
    std::memcpy(bytes.get(), block->bytes.get(), dwBytes < block->size ? dwBytes : block->size);
    block->bytes = std::move(bytes);
    block->size = dwBytes;
    return hMem;
}

namespace lc::win {

std::size_t GlobalBlockCount()
{
    GlobalState& state = Memory();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.blocks.Count();
}

lc::FaultInjector& GlobalAllocFaults()
{
    return Memory().allocFaults;
}

lc::FaultInjector& GlobalLockFaults()
{
    return Memory().lockFaults;
}

}  // namespace lc::win
