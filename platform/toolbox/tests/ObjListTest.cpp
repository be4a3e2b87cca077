/*
 * Exercises ObjList, an ordered list of object pointers that grows on demand. The fixture owns the
 * items and the lists only refer to them, so the same item can be listed twice and outlives its
 * removal. Contents copies the pointers out in order, which lets one comparison check both places
 * and membership.
 */
#include "platform/toolbox/ObjList.h"

#include "platform/memory/Memory.h"

#include <gtest/gtest.h>

#include <vector>

namespace lc::toolbox {
namespace {

class Item : public Object {};

std::vector<Object*> Contents(const ObjList& list)
{
    std::vector<Object*> items;
    for (std::int32_t i = 0; i < list.Count(); ++i)
        items.push_back(list.At(i));
    return items;
}

class ObjListTest : public testing::Test {
protected:
    Item a, b, c, d;
};

TEST_F(ObjListTest, InsertionsKeepTheirPlaces)
{
    ObjList list(2);
    ASSERT_TRUE(list.IsConstructed());
    EXPECT_EQ(list.First(), nullptr);
    ASSERT_EQ(list.InsertFirst(&a), kNoErr);
    ASSERT_EQ(list.InsertFirst(&b), kNoErr);
    ASSERT_EQ(list.Append(&c), kNoErr);       // past the initial capacity
    // The list goes from b, a, c to b, d, a, c: the items from index 1 on move up by one.
    ASSERT_EQ(list.InsertAt(1, &d), kNoErr);
    EXPECT_EQ(Contents(list), (std::vector<Object*>{&b, &d, &a, &c}));
    EXPECT_EQ(list.First(), &b);
    EXPECT_EQ(list.IndexOf(&a), 2);
    EXPECT_EQ(list.At(4), nullptr);
    EXPECT_EQ(list.At(-1), nullptr);

    // Four items are in the list, so 5 lies beyond the end; neither this nor the other refusals
    // change the count.
    EXPECT_EQ(list.InsertAt(5, &a), kErrRefused);
    EXPECT_EQ(list.InsertAt(-1, &a), kErrRefused);
    EXPECT_EQ(list.InsertFirst(nullptr), kErrRefused);
    EXPECT_EQ(list.Count(), 4);
}

TEST_F(ObjListTest, RemoveAnswersWhetherTheObjectWasThere)
{
    ObjList list(4);
    ASSERT_EQ(list.Append(&a), kNoErr);
    ASSERT_EQ(list.Append(&b), kNoErr);
    ASSERT_EQ(list.Append(&a), kNoErr);   // listed twice
    // Removes the first match only: a, b, a becomes b, a.
    EXPECT_TRUE(list.Remove(&a));
    EXPECT_EQ(Contents(list), (std::vector<Object*>{&b, &a}));
    EXPECT_FALSE(list.Remove(&c));
    EXPECT_FALSE(list.Remove(nullptr));
    EXPECT_EQ(list.IndexOf(&c), -1);
    EXPECT_TRUE(list.Remove(&a));
    EXPECT_TRUE(list.Remove(&b));
    EXPECT_FALSE(list.Remove(&b));
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(ObjListTest, FailedGrowthLeavesTheListUnchanged)
{
    ObjList list(1);
    ASSERT_EQ(list.Append(&a), kNoErr);
    // The single place is taken, so InsertFirst has to grow and meets the fault. The same call
    // succeeds below, once the fault is spent.
    VMAllocationFaults().Arm(1, FaultRepeat::Once);
    EXPECT_EQ(list.InsertFirst(&b), kErrNoMemory);
    EXPECT_EQ(VMAllocationFaults().Disarm(), 1);
    EXPECT_EQ(Contents(list), (std::vector<Object*>{&a}));
    ASSERT_EQ(list.InsertFirst(&b), kNoErr);
    EXPECT_EQ(Contents(list), (std::vector<Object*>{&b, &a}));

    // Armed before the constructor runs, so it is the list's initial allocation that fails.
    VMAllocationFaults().Arm(1, FaultRepeat::Once);
    ObjList failed(30);
    EXPECT_EQ(VMAllocationFaults().Disarm(), 1);
    EXPECT_FALSE(failed.IsConstructed());
    // A list without storage goes on answering the out-of-memory code, though no fault is armed
    // any more.
    EXPECT_EQ(failed.Append(&a), kErrNoMemory);
    EXPECT_EQ(failed.Count(), 0);
}

}  // namespace
}  // namespace lc::toolbox
