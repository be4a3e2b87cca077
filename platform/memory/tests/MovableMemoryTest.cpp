/*
 * Tests the movable memory blocks behind the VM handle calls: allocation, nested locks, resizing,
 * disposal and the refusal of bad handles. The fixture notes the live handle count before a test;
 * tests get blocks through NewBlock, which records them, and TearDown releases what is left and
 * compares the count again. FillCounting and Contents write and read block bytes under a lock of
 * their own, so they leave the lock count as they found it. The fault injectors and the
 * move-on-lock switch live outside the fixture, so they have to be reset before the next test
 * starts.
 */
#include "platform/memory/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

class MovableMemoryTest : public testing::Test {
protected:
    void SetUp() override { m_before = VMGetHandleCount(); }

    void TearDown() override
    {
        // A test can end with a fault still armed, for example after a failed ASSERT; left alone,
        // it would strike in the next test.
        VMAllocationFaults().Disarm();
        VMLockFaults().Disarm();
        for (const HGLOBAL h : m_handles) {
            while (VMGetLockCount(h) > 0) {
                EXPECT_EQ(VMUnlockHandle(h), lc::kNoErr);
            }
            // A block the test disposed of itself reports -1, so it passes neither the loop above
            // nor this check and is not disposed twice.
            if (VMGetLockCount(h) == 0) {
                EXPECT_EQ(VMDisposeHandle(h), lc::kNoErr);
            }
        }
        // Compared with the count from SetUp rather than with 0, so blocks that were alive before
        // the test do not matter.
        EXPECT_EQ(VMGetHandleCount(), m_before) << "a block leaked";
    }

    HGLOBAL NewBlock(std::uint32_t size)
    {
        HGLOBAL h = 0;
        EXPECT_EQ(VMNewHandle(size, &h), lc::kNoErr);
        EXPECT_NE(h, kNullHandle);
        m_handles.push_back(h);
        return h;
    }

    // Fills the block with 1, 2, 3, ... while it is locked once.
    static void FillCounting(HGLOBAL h)
    {
        // The ASSERT macros return from this helper alone, not from the calling test, and they
        // need a function returning void.
        void* data = nullptr;
        ASSERT_EQ(VMLockHandle(h, &data), lc::kNoErr);
        auto* bytes = static_cast<std::uint8_t*>(data);
        for (std::uint32_t i = 0; i < VMGetHandleSize(h); ++i)
            bytes[i] = static_cast<std::uint8_t>(i + 1);
        ASSERT_EQ(VMUnlockHandle(h), lc::kNoErr);
    }

    static std::vector<std::uint8_t> Contents(HGLOBAL h)
    {
        void* data = nullptr;
        EXPECT_EQ(VMLockHandle(h, &data), lc::kNoErr);
        // EXPECT does not stop the function, so a failed lock has to be caught here before the
        // pointer is read.
        if (!data)
            return {};
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        // The copy is made before the unlock, because the block may move once nothing holds it.
        std::vector<std::uint8_t> copy(bytes, bytes + VMGetHandleSize(h));
        EXPECT_EQ(VMUnlockHandle(h), lc::kNoErr);
        return copy;
    }

    std::vector<HGLOBAL> m_handles;
    std::size_t m_before = 0;
};

TEST_F(MovableMemoryTest, NewBlockIsUnlockedAndZeroFilled)
{
    const HGLOBAL h = NewBlock(40);
    EXPECT_EQ(VMGetHandleSize(h), 40u);
    EXPECT_EQ(VMGetLockCount(h), 0);
    EXPECT_EQ(VMGetHandleCount(), m_before + 1);
    EXPECT_EQ(Contents(h), std::vector<std::uint8_t>(40, 0));

    const HGLOBAL empty = NewBlock(0);
    void* data = nullptr;
    EXPECT_EQ(VMLockHandle(empty, &data), lc::kNoErr);
    EXPECT_NE(data, nullptr) << "a locked block always has an address";
    EXPECT_EQ(VMUnlockHandle(empty), lc::kNoErr);

    // With nowhere to store the handle the call must not create a block: the count below still
    // covers just the 40-byte block and the empty one.
    EXPECT_EQ(VMNewHandle(8, nullptr), lc::kErrRefused);
    EXPECT_EQ(VMGetHandleCount(), m_before + 2);
}

TEST_F(MovableMemoryTest, LocksNestAndNeverGoBelowZero)
{
    const HGLOBAL h = NewBlock(16);
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(VMLockHandle(h, &first), lc::kNoErr);
    ASSERT_EQ(VMLockHandle(h, &second), lc::kNoErr);
    EXPECT_EQ(first, second) << "a locked block does not move";
    EXPECT_EQ(VMGetLockCount(h), 2);

    EXPECT_EQ(VMUnlockHandle(h), lc::kNoErr);
    EXPECT_EQ(VMGetLockCount(h), 1);
    EXPECT_EQ(VMUnlockHandle(h), lc::kNoErr);
    EXPECT_EQ(VMGetLockCount(h), 0);
    // Two locks were taken and two released, so this third unlock is one too many: it is refused
    // and the count stays at 0 instead of going to -1, the value for a bad handle.
    EXPECT_EQ(VMUnlockHandle(h), lc::kErrRefused);
    EXPECT_EQ(VMGetLockCount(h), 0);

    EXPECT_EQ(VMLockHandle(h, nullptr), lc::kErrRefused);
    EXPECT_EQ(VMGetLockCount(h), 0);
}

TEST_F(MovableMemoryTest, InjectedLockFaultLeavesTheCountAlone)
{
    const HGLOBAL h = NewBlock(16);
    void* held = nullptr;
    ASSERT_EQ(VMLockHandle(h, &held), lc::kNoErr);

    VMLockFaults().Arm(1, lc::FaultRepeat::Once);
    // A non-null start value shows that the failing lock itself writes null, so a caller cannot go
    // on with an old pointer.
    void* data = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(VMLockHandle(h, &data), lc::kErrLockFailed);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(VMGetLockCount(h), 1);
    EXPECT_EQ(VMLockFaults().Disarm(), 1);

    // The fault was armed for one failure, so this lock works again; being nested, it gives the
    // address already held. Both locks are left for TearDown to release.
    EXPECT_EQ(VMLockHandle(h, &data), lc::kNoErr);
    EXPECT_EQ(data, held);
    EXPECT_EQ(VMGetLockCount(h), 2);
}

TEST_F(MovableMemoryTest, InjectedAllocationFaultsGiveNoMemory)
{
    VMAllocationFaults().Arm(1, lc::FaultRepeat::Once);
    // Any value but the null handle will do here; it proves that the failed call overwrites the
    // output.
    HGLOBAL h = 77;
    EXPECT_EQ(VMNewHandle(32, &h), lc::kErrNoMemory);
    EXPECT_EQ(h, kNullHandle);
    EXPECT_EQ(VMGetHandleCount(), m_before);

    const HGLOBAL block = NewBlock(32);
    FillCounting(block);
    const std::vector<std::uint8_t> before = Contents(block);
    // Armed after NewBlock, FillCounting and Contents, so that the resize is the call that meets
    // the fault. The old size and bytes must survive it.
    VMAllocationFaults().Arm(1, lc::FaultRepeat::Once);
    EXPECT_EQ(VMSetHandleSize(block, 64), lc::kErrNoMemory);
    EXPECT_EQ(VMGetHandleSize(block), 32u);
    EXPECT_EQ(Contents(block), before);
    EXPECT_EQ(VMAllocationFaults().Disarm(), 1);
}

TEST_F(MovableMemoryTest, ALockedBlockCannotBeResizedOrDisposed)
{
    const HGLOBAL h = NewBlock(8);
    FillCounting(h);
    void* data = nullptr;
    ASSERT_EQ(VMLockHandle(h, &data), lc::kNoErr);

    EXPECT_EQ(VMSetHandleSize(h, 16), lc::kErrLockFailed);
    EXPECT_EQ(VMDisposeHandle(h), lc::kErrLockFailed);
    EXPECT_EQ(VMGetHandleSize(h), 8u);
    EXPECT_EQ(VMGetLockCount(h), 1);
    // FillCounting wrote 1 to 8, so index 7 holds 8; reading it through the old pointer shows that
    // the refused calls left the block in place.
    EXPECT_EQ(static_cast<std::uint8_t*>(data)[7], 8) << "the block stayed where it was";

    ASSERT_EQ(VMUnlockHandle(h), lc::kNoErr);
    EXPECT_EQ(VMSetHandleSize(h, 16), lc::kNoErr);
    EXPECT_EQ(VMDisposeHandle(h), lc::kNoErr);
    EXPECT_EQ(VMGetLockCount(h), -1);
}

TEST_F(MovableMemoryTest, ResizeKeepsContentsAndZeroFillsGrowth)
{
    struct Case {
        std::uint32_t from;
        std::uint32_t to;
    };
    // Growth, shrinking, shrinking to nothing, growth from nothing, and an unchanged size.
    const Case cases[] = {{8, 20}, {20, 5}, {5, 0}, {0, 3}, {12, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        const HGLOBAL h = NewBlock(c.from);
        FillCounting(h);
        ASSERT_EQ(VMSetHandleSize(h, c.to), lc::kNoErr);
        EXPECT_EQ(VMGetHandleSize(h), c.to);
        std::vector<std::uint8_t> expected(c.to, 0);
        // The kept part is the smaller of the two sizes: 8 -> 20 expects 1 to 8 and then twelve
        // zeros, 20 -> 5 expects just 1 to 5.
        for (std::uint32_t i = 0; i < c.to && i < c.from; ++i)
            expected[i] = static_cast<std::uint8_t>(i + 1);
        EXPECT_EQ(Contents(h), expected);
    }
}

TEST_F(MovableMemoryTest, AnUnlockedBlockMoves)
{
    // The switch takes no handle and so applies beyond this block; the earlier value is kept and
    // put back at the end.
    const bool previous = VMSetMoveOnLock(false);
    const HGLOBAL h = NewBlock(24);
    FillCounting(h);
    void* before = nullptr;
    ASSERT_EQ(VMLockHandle(h, &before), lc::kNoErr);
    ASSERT_EQ(VMUnlockHandle(h), lc::kNoErr);

    void* again = nullptr;
    ASSERT_EQ(VMLockHandle(h, &again), lc::kNoErr);
    EXPECT_EQ(again, before) << "without move-on-lock only a resize moves the block";
    ASSERT_EQ(VMUnlockHandle(h), lc::kNoErr);

    ASSERT_EQ(VMSetHandleSize(h, 24), lc::kNoErr);
    void* resized = nullptr;
    ASSERT_EQ(VMLockHandle(h, &resized), lc::kNoErr);
    EXPECT_NE(resized, before) << "a resize moves the block, even to the same size";
    ASSERT_EQ(VMUnlockHandle(h), lc::kNoErr);

    VMSetMoveOnLock(true);
    void* first = nullptr;
    void* nested = nullptr;
    ASSERT_EQ(VMLockHandle(h, &first), lc::kNoErr);
    ASSERT_EQ(VMLockHandle(h, &nested), lc::kNoErr);
    EXPECT_NE(first, resized) << "the first lock moves the block";
    EXPECT_EQ(nested, first) << "a nested lock does not";
    ASSERT_EQ(VMUnlockHandle(h), lc::kNoErr);
    ASSERT_EQ(VMUnlockHandle(h), lc::kNoErr);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer marks freed memory as poisoned, so this shows that the old addresses were
    // really given up and not merely left unused.
    EXPECT_TRUE(__asan_address_is_poisoned(before)) << "a stale pointer reads freed memory";
    EXPECT_TRUE(__asan_address_is_poisoned(resized));
#endif

    std::vector<std::uint8_t> expected(24);
    for (std::uint32_t i = 0; i < 24; ++i)
        expected[i] = static_cast<std::uint8_t>(i + 1);
    EXPECT_EQ(Contents(h), expected) << "moving keeps the contents";
    VMSetMoveOnLock(previous);
}

TEST_F(MovableMemoryTest, StaleAndUnknownHandlesAreRefused)
{
    HGLOBAL disposed = 0;
    // Allocated directly, not through NewBlock: the block is gone again on the next line, so
    // TearDown has nothing to release.
    ASSERT_EQ(VMNewHandle(8, &disposed), lc::kNoErr);
    ASSERT_EQ(VMDisposeHandle(disposed), lc::kNoErr);
    HGLOBAL live = NewBlock(8);  // may reuse the disposed block's slot

    // A disposed handle, zero, an arbitrary number and the value next to a live handle. The first
    // must stay refused even if its slot now belongs to the live block.
    for (const HGLOBAL h : {disposed, HGLOBAL{0}, HGLOBAL{0xDEADBEEF}, live + 1}) {
        SCOPED_TRACE(h);
        void* data = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(VMLockHandle(h, &data), lc::kErrBadHandle);
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(VMUnlockHandle(h), lc::kErrBadHandle);
        EXPECT_EQ(VMSetHandleSize(h, 4), lc::kErrBadHandle);
        EXPECT_EQ(VMDisposeHandle(h), lc::kErrBadHandle);
        EXPECT_EQ(VMGetHandleSize(h), 0u);
        EXPECT_EQ(VMGetLockCount(h), -1);
    }
    EXPECT_EQ(VMGetHandleSize(live), 8u) << "refusals touched no live block";
    EXPECT_EQ(VMGetLockCount(live), 0);
}

}  // namespace
