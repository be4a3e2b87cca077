#include "platform/memory/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

class AllocationTest : public testing::Test {
protected:
    void SetUp() override { m_before = VMGetAllocationCount(); }

    void TearDown() override
    {
        VMAllocationFaults().Disarm();
        EXPECT_EQ(VMGetAllocationCount(), m_before) << "a block leaked";
    }

    std::size_t m_before = 0;
};

TEST_F(AllocationTest, BlocksAreZeroFilledAndCounted)
{
    for (const std::uint32_t size : {0u, 1u, 17u, 4096u, 100000u}) {
        SCOPED_TRACE(size);
        auto* block = static_cast<unsigned char*>(VMAllocate(size));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(VMGetAllocationCount(), m_before + 1);
        for (std::uint32_t i = 0; i < size; ++i)
            ASSERT_EQ(block[i], 0) << "byte " << i;
        VMFree(block);
        EXPECT_EQ(VMGetAllocationCount(), m_before);
    }
}

// The two plain allocators, zero-filled and not: they share the live-block bookkeeping.
using Allocator = void* (*)(std::uint32_t);
const Allocator kAllocators[] = {VMAllocate, VMAllocateUnfilled};

TEST_F(AllocationTest, EmptyBlocksAreDistinct)
{
    for (const Allocator allocate : kAllocators) {
        void* first = allocate(0);
        void* second = allocate(0);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_NE(first, second);
        VMFree(first);
        VMFree(second);
    }
}

// Thousands of blocks at once, freed out of order, then freed twice: every block stays known
// while the bookkeeping grows and reuses the places of freed ones, and no freed block is
// taken for a live one.
TEST_F(AllocationTest, ManyLiveBlocksAreEachKnownUntilFreed)
{
    constexpr int kBlocks = 5000;
    std::vector<void*> blocks;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (int i = 0; i < kBlocks; ++i) {
            blocks.push_back(kAllocators[i % 2](static_cast<std::uint32_t>(8 + i % 64)));
            ASSERT_NE(blocks.back(), nullptr);
        }
        EXPECT_EQ(VMGetAllocationCount(), m_before + kBlocks);
        // Every other one first, then the rest from the back.
        for (std::size_t i = 0; i < blocks.size(); i += 2)
            VMFree(blocks[i]);
        EXPECT_EQ(VMGetAllocationCount(), m_before + kBlocks / 2);
        lc::IgnoreCode(lc::Fail(lc::kNoErr), "clears the last failure");
        VMFree(blocks[0]);
        EXPECT_EQ(lc::LastFailure().code, lc::kErrBadHandle) << "a freed block is still known";
        for (std::size_t i = blocks.size() - 1; i < blocks.size(); i -= 2) {
            lc::IgnoreCode(lc::Fail(lc::kNoErr), "clears the last failure");
            VMFree(blocks[i]);
            ASSERT_EQ(lc::LastFailure().code, lc::kNoErr) << "a live block was refused: " << i;
        }
        EXPECT_EQ(VMGetAllocationCount(), m_before);
        blocks.clear();
    }
}

TEST_F(AllocationTest, FreeRefusesPointersItDidNotGiveOut)
{
    VMFree(nullptr);

    void* foreign = std::malloc(8);
    VMFree(foreign);
    EXPECT_EQ(lc::LastFailure().code, lc::kErrBadHandle);
    std::free(foreign);  // still ours to free: VMFree left it alone

    for (const Allocator allocate : kAllocators) {
        void* block = allocate(8);
        ASSERT_NE(block, nullptr);
        VMFree(block);
        lc::IgnoreCode(lc::Fail(lc::kNoErr), "clears the last failure");
        VMFree(block);  // a second free is refused, not a heap corruption
        EXPECT_EQ(lc::LastFailure().code, lc::kErrBadHandle);
    }
    EXPECT_EQ(VMGetAllocationCount(), m_before);
}

TEST_F(AllocationTest, InjectedFaultsFailTheArmedCalls)
{
    struct Case {
        int armAt;
        lc::FaultRepeat repeat;
        std::vector<bool> expectSuccess;  // four calls in a row
    };
    const Case cases[] = {
        {1, lc::FaultRepeat::Once, {false, true, true, true}},
        {2, lc::FaultRepeat::Once, {true, false, true, true}},
        {3, lc::FaultRepeat::FromThenOn, {true, true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.armAt);
        VMAllocationFaults().Arm(c.armAt, c.repeat);
        int failures = 0;
        for (std::size_t call = 0; call < c.expectSuccess.size(); ++call) {
            const bool expected = c.expectSuccess[call];
            void* block = kAllocators[call % 2](16);
            EXPECT_EQ(block != nullptr, expected);
            failures += block ? 0 : 1;
            VMFree(block);
        }
        EXPECT_EQ(VMAllocationFaults().Disarm(), failures);
    }
    EXPECT_EQ(VMGetAllocationCount(), m_before);
}

}  // namespace
