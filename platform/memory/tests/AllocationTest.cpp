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

TEST_F(AllocationTest, EmptyBlocksAreDistinct)
{
    void* first = VMAllocate(0);
    void* second = VMAllocate(0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    VMFree(first);
    VMFree(second);
}

TEST_F(AllocationTest, FreeRefusesPointersItDidNotGiveOut)
{
    VMFree(nullptr);

    void* foreign = std::malloc(8);
    VMFree(foreign);
    EXPECT_EQ(lc::LastFailure().code, lc::kErrBadHandle);
    std::free(foreign);  // still ours to free: VMFree left it alone

    void* block = VMAllocate(8);
    ASSERT_NE(block, nullptr);
    VMFree(block);
    lc::IgnoreCode(lc::Fail(lc::kNoErr), "clears the last failure");
    VMFree(block);  // a second free is refused, not a heap corruption
    EXPECT_EQ(lc::LastFailure().code, lc::kErrBadHandle);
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
        for (const bool expected : c.expectSuccess) {
            void* block = VMAllocate(16);
            EXPECT_EQ(block != nullptr, expected);
            failures += block ? 0 : 1;
            VMFree(block);
        }
        EXPECT_EQ(VMAllocationFaults().Disarm(), failures);
    }
    EXPECT_EQ(VMGetAllocationCount(), m_before);
}

}  // namespace
