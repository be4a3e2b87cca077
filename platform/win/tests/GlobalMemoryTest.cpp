/*
 * Checks the global-memory calls over a block's whole life: allocation, nested locks, resizing,
 * freeing, and what stale handles and injected failures give. The fixture notes the number of live
 * blocks before each test and compares it afterwards, so a test has to free all it allocates. The
 * bytes are reached through GlobalLock, and each lock has to be undone before GlobalFree will take
 * the block.
 */
#include "platform/win/GlobalMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

class GlobalMemoryTest : public ::testing::Test {
protected:
    void SetUp() override { m_before = lc::win::GlobalBlockCount(); }
    void TearDown() override { EXPECT_EQ(lc::win::GlobalBlockCount(), m_before); }

private:
    std::size_t m_before = 0;
};

TEST_F(GlobalMemoryTest, BlocksAreZeroFilledHandlesWithNestedLocks)
{
    for (UINT flags : {GMEM_FIXED, GMEM_MOVEABLE, GHND, GPTR}) {
        HGLOBAL block = GlobalAlloc(flags, 64);
        ASSERT_NE(block, 0u) << flags;
        EXPECT_EQ(GlobalSize(block), 64u);
        auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
        ASSERT_NE(bytes, nullptr);
        // GMEM_FIXED and GMEM_MOVEABLE do not ask for zeroed memory, yet the test demands it of
        // all four flag sets.
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(bytes[i], 0) << i;
        EXPECT_EQ(GlobalLock(block), bytes);
        EXPECT_EQ(GlobalUnlock(block), 1);  // still locked once
        EXPECT_EQ(GlobalUnlock(block), 0);
        EXPECT_EQ(GlobalUnlock(block), 0);  // never below zero
        EXPECT_EQ(GlobalFree(block), 0u);
    }
}

TEST_F(GlobalMemoryTest, StaleAndLockedBlocksAreRefused)
{
    HGLOBAL block = GlobalAlloc(GHND, 8);
    ASSERT_NE(GlobalLock(block), nullptr);
    // GlobalFree answers 0 on success and the handle itself on failure, the reverse of most calls.
    EXPECT_EQ(GlobalFree(block), block);  // locked: refused
    EXPECT_EQ(GlobalReAlloc(block, 16, GMEM_MOVEABLE), 0u);
    EXPECT_EQ(GlobalSize(block), 8u);
    EXPECT_EQ(GlobalUnlock(block), 0);
    EXPECT_EQ(GlobalFree(block), 0u);
    // Now stale.
    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_EQ(GlobalSize(block), 0u);
    EXPECT_EQ(GlobalFree(block), block);
    EXPECT_EQ(GlobalUnlock(block), 0);
    EXPECT_EQ(GlobalLock(0), nullptr);
}

TEST_F(GlobalMemoryTest, ReAllocKeepsTheContentsAndZeroFillsGrowth)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(block), "abcd", 4);
    GlobalUnlock(block);
    EXPECT_EQ(GlobalReAlloc(block, 8, GMEM_MOVEABLE), block);
    auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
    EXPECT_EQ(std::memcmp(bytes, "abcd\0\0\0\0", 8), 0);
    GlobalUnlock(block);
    EXPECT_EQ(GlobalReAlloc(block, 2, GMEM_MOVEABLE), block);
    EXPECT_EQ(GlobalSize(block), 2u);
    // Locked afresh after each resize, since a pointer from before GlobalReAlloc may no longer be
    // valid.
    EXPECT_EQ(std::memcmp(GlobalLock(block), "ab", 2), 0);
    GlobalUnlock(block);
    EXPECT_EQ(GlobalFree(block), 0u);
}

TEST_F(GlobalMemoryTest, FaultsAndHugeSizesGiveNullHandles)
{
    lc::win::GlobalAllocFaults().Arm(1, lc::FaultRepeat::Once);
    EXPECT_EQ(GlobalAlloc(GHND, 16), 0u);
    EXPECT_EQ(lc::win::GlobalAllocFaults().Disarm(), 1);
    // 0x80000000 is 2 GiB, which must be refused with no fault armed.
    EXPECT_EQ(GlobalAlloc(GHND, std::size_t{0x80000000u}), 0u);

    // A size of 0 still gives a real handle, which has to be freed.
    HGLOBAL block = GlobalAlloc(GHND, 0);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(GlobalSize(block), 0u);
    lc::win::GlobalLockFaults().Arm(1, lc::FaultRepeat::Once);
    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_EQ(lc::win::GlobalLockFaults().Disarm(), 1);
    EXPECT_EQ(GlobalFree(block), 0u);  // the failed lock left it unlocked
}

}  // namespace
