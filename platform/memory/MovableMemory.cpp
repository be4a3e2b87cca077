// Movable blocks with lock counts.
//
// Invariants:
//   1. Every live block is one entry of the table; its handle is the entry's id, and a
//      disposed block's id is refused from then on.
//   2. 0 <= lockCount; a failed call never changes it.
//   3. A block's bytes stay at one address while lockCount > 0: nothing that moves them
//      (resize, move-on-lock) runs on a locked block, and a locked block is not freed.
//   4. While lockCount == 0 the bytes may be anywhere: resizing always moves them, and
//      with move-on-lock the transition 0 -> 1 moves them, so that stale pointers from an
//      earlier lock point into freed memory instead of quietly still working.
//
//   (new) --VMNewHandle--> unlocked --VMLockHandle--> locked (count n >= 1)
//   unlocked: VMSetHandleSize moves; VMDisposeHandle frees.
//   locked:   VMLockHandle n+1; VMUnlockHandle n-1, back to unlocked at 0;
//             VMSetHandleSize and VMDisposeHandle are refused (16386).
#include "platform/memory/Memory.h"

#include "platform/base/HandleSeeds.h"
#include "platform/base/HandleTable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>

namespace {

#ifdef NDEBUG
constexpr bool kMoveOnLockByDefault = false;
#else
constexpr bool kMoveOnLockByDefault = true;
#endif

struct FreeBytes {
    void operator()(unsigned char* bytes) const { std::free(bytes); }
};
using Bytes = std::unique_ptr<unsigned char, FreeBytes>;

struct Block {
    Bytes bytes;
    std::uint32_t size = 0;
    std::int32_t lockCount = 0;
};

struct MovableState {
    std::mutex mutex;
    lc::HandleTable<Block> blocks{lc::kMovableBlockSeed};
    bool moveOnLock = kMoveOnLockByDefault;
};

MovableState& State()
{
    static MovableState state;
    return state;
}

// Zero-filled storage; never null on success, even for 0 bytes, so that a locked block
// always has an address.
Bytes NewBytes(std::uint32_t size)
{
    return Bytes(static_cast<unsigned char*>(std::calloc(size == 0 ? 1 : size, 1)));
}

}  // namespace

lc::ErrCode VMNewHandle(std::uint32_t size, HGLOBAL* out)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
    *out = kNullHandle;
    MovableState& state = State();
    std::lock_guard lock(state.mutex);
    if (VMAllocationFaults().ShouldFail())
        return lc::Fail(lc::kErrNoMemory);
    Bytes bytes = NewBytes(size);
    std::unique_ptr<Block> block(new (std::nothrow) Block);
    if (!bytes || !block)
        return lc::Fail(lc::kErrNoMemory);
    block->bytes = std::move(bytes);
    block->size = size;
    const std::uint32_t id = state.blocks.Add(std::move(block));
    if (id == kNullHandle)
        return lc::Fail(lc::kErrNoMemory);
    *out = id;
    return lc::kNoErr;
}

lc::ErrCode VMLockHandle(HGLOBAL h, void** out)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
    *out = nullptr;
    MovableState& state = State();
    std::lock_guard lock(state.mutex);
    Block* block = nullptr;
    if (const lc::ErrCode err = state.blocks.Find(h, &block); err != lc::kNoErr)
        return err;
    if (VMLockFaults().ShouldFail() || block->lockCount == std::numeric_limits<std::int32_t>::max())
        return lc::Fail(lc::kErrLockFailed);
    if (block->lockCount == 0 && state.moveOnLock) {
        // Moving is a check, not a service: when there is no memory to move into, the
        // block simply stays where it is.
        if (Bytes moved = NewBytes(block->size)) {
            std::memcpy(moved.get(), block->bytes.get(), block->size);
            block->bytes = std::move(moved);
        }
    }
    ++block->lockCount;
    *out = block->bytes.get();
    return lc::kNoErr;
}

lc::ErrCode VMUnlockHandle(HGLOBAL h)
{
    MovableState& state = State();
    std::lock_guard lock(state.mutex);
    Block* block = nullptr;
    if (const lc::ErrCode err = state.blocks.Find(h, &block); err != lc::kNoErr)
        return err;
    if (block->lockCount == 0)
        return lc::Fail(lc::kErrRefused);
    --block->lockCount;
    return lc::kNoErr;
}

lc::ErrCode VMDisposeHandle(HGLOBAL h)
{
    MovableState& state = State();
    std::lock_guard lock(state.mutex);
    Block* block = nullptr;
    if (const lc::ErrCode err = state.blocks.Find(h, &block); err != lc::kNoErr)
        return err;
    if (block->lockCount > 0)
        return lc::Fail(lc::kErrLockFailed);
    return state.blocks.Remove(h);
}

std::uint32_t VMGetHandleSize(HGLOBAL h)
{
    MovableState& state = State();
    std::lock_guard lock(state.mutex);
    const Block* block = state.blocks.Lookup(h);
    return block ? block->size : 0;
}

lc::ErrCode VMSetHandleSize(HGLOBAL h, std::uint32_t size)
{
    MovableState& state = State();
    std::lock_guard lock(state.mutex);
    Block* block = nullptr;
    if (const lc::ErrCode err = state.blocks.Find(h, &block); err != lc::kNoErr)
        return err;
    if (block->lockCount > 0)
        return lc::Fail(lc::kErrLockFailed);
    if (VMAllocationFaults().ShouldFail())
        return lc::Fail(lc::kErrNoMemory);
    Bytes resized = NewBytes(size);
    if (!resized)
        return lc::Fail(lc::kErrNoMemory);
    std::memcpy(resized.get(), block->bytes.get(), std::min(size, block->size));
    block->bytes = std::move(resized);
    block->size = size;
    return lc::kNoErr;
}

std::int32_t VMGetLockCount(HGLOBAL h)
{
    MovableState& state = State();
    std::lock_guard lock(state.mutex);
    const Block* block = state.blocks.Lookup(h);
    return block ? block->lockCount : -1;
}

std::size_t VMGetHandleCount()
{
    MovableState& state = State();
    std::lock_guard lock(state.mutex);
    return state.blocks.Count();
}

bool VMSetMoveOnLock(bool on)
{
    MovableState& state = State();
    std::lock_guard lock(state.mutex);
    const bool previous = state.moveOnLock;
    state.moveOnLock = on;
    return previous;
}
