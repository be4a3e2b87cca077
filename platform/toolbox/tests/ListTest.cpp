/*
 * Exercises List, a growable array of fixed-size elements that can be reached only while its block
 * is locked. IntList fills a list with 32-bit values and reads them back, each time under a lock
 * of its own, so tests can compare whole contents. Tables cover insertion, removal and shrinking;
 * the fault injectors of the memory layer then make allocations and locks fail to show what a
 * failed call leaves behind. Handle counts taken before and after show that blocks are released.
 */
#include "platform/toolbox/List.h"

#include "platform/memory/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace lc::toolbox {
namespace {

using Values = std::vector<std::int32_t>;

// A list of 32-bit elements holding `values`, growing `growth` at a time.
class IntList {
public:
    explicit IntList(const Values& values, std::int16_t growth = 4)
        : list(sizeof(std::int32_t), growth)
    {
        // The fatal ASSERT macros return from the function and cannot be used in a constructor, so
        // the checks here are EXPECTs and the copy below needs its own null test.
        EXPECT_TRUE(list.IsConstructed());
        // Held for the whole loop, because Append answers null on an unlocked list.
        ListLock lock(list);
        EXPECT_TRUE(lock.IsLocked());
        for (const std::int32_t value : values) {
            void* element = list.Append(1);
            EXPECT_NE(element, nullptr);
            if (element)
                std::memcpy(element, &value, sizeof value);
        }
    }

    Values Read()
    {
        Values values;
        ListLock lock(list);
        EXPECT_TRUE(lock.IsLocked());
        for (std::int16_t i = 0; i < list.Count(); ++i) {
            std::int32_t value = 0;
            std::memcpy(&value, lock.ElementAt(i), sizeof value);
            values.push_back(value);
        }
        return values;
    }

    List list;
};

// Fills the n elements at `first` with 100, 101, ...
void Number(void* first, std::int16_t n)
{
    for (std::int16_t i = 0; i < n; ++i) {
        const std::int32_t value = 100 + i;
        // Works in bytes, since the slots come as an untyped pointer: for n = 3 the values 100,
        // 101 and 102 go to offsets 0, 4 and 8.
        std::memcpy(static_cast<std::uint8_t*>(first) + i * sizeof value, &value, sizeof value);
    }
}

// At a growth of 4 these five sit in a block of 8, so up to three more fit and a fourth makes the
// list grow.
const Values kFive = {10, 20, 30, 40, 50};

struct InsertCase {
    std::int16_t n;
    std::int16_t index;
    Values after;   // empty: refused, the list stays kFive
    const char* what;
};

TEST(List, InsertKeepsOrder)
{
    const InsertCase cases[] = {
        {1, 0, {100, 10, 20, 30, 40, 50}, "one at the front"},
        {1, 5, {10, 20, 30, 40, 50, 100}, "one at the end"},
        {1, 2, {10, 20, 100, 30, 40, 50}, "one in the middle"},
        {3, 4, {10, 20, 30, 40, 100, 101, 102, 50}, "three before the last"},
        {4, 0, {100, 101, 102, 103, 10, 20, 30, 40, 50}, "four at the front, across growth"},
        {1, -1, {}, "index before the front"},
        {1, 6, {}, "index past the end"},
        {0, 2, {}, "no elements"},
        {-2, 2, {}, "a negative count"},
    };
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(c.what);
        IntList ints(kFive);
        {
            ListLock lock(ints.list);
            // Insert answers the first of the new slots, which are filled while the lock is still
            // held.
            void* first = ints.list.Insert(c.n, c.index);
            EXPECT_EQ(first != nullptr, !c.after.empty());
            if (first)
                Number(first, c.n);
        }
        EXPECT_EQ(ints.Read(), c.after.empty() ? kFive : c.after);
    }
}

TEST(List, NewElementsAreZeroFilled)
{
    IntList ints(kFive);
    ListLock lock(ints.list);
    const auto* first = static_cast<const std::int32_t*>(ints.list.Insert(2, 1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(first[1], 0);
}

struct RemoveCase {
    // Both indexes are inclusive: removing 1 to 3 from the five values leaves 10 and 50.
    std::int16_t first;
    std::int16_t last;
    ErrCode result;
    Values after;
    const char* what;
};

TEST(List, RemoveTakesBothEnds)
{
    const RemoveCase cases[] = {
        {0, 0, kNoErr, {20, 30, 40, 50}, "the first"},
        {4, 4, kNoErr, {10, 20, 30, 40}, "the last"},
        {2, 2, kNoErr, {10, 20, 40, 50}, "the middle one"},
        {1, 3, kNoErr, {10, 50}, "a middle range"},
        {0, 1, kNoErr, {30, 40, 50}, "a range from the front"},
        {3, 4, kNoErr, {10, 20, 30}, "a range to the end"},
        {0, 4, kNoErr, {}, "everything"},
        {3, 2, kErrRefused, kFive, "first after last"},
        {-1, 2, kErrRefused, kFive, "first before the front"},
        {3, 5, kErrRefused, kFive, "last past the end"},
    };
    // The shrink mode may change the block but never the outcome, so each case must give the same
    // result and elements in both modes.
    for (const Shrink shrink : {Shrink::Keep, Shrink::ToFit}) {
        for (const RemoveCase& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(shrink == Shrink::Keep ? "keep" : "shrink");
            IntList ints(kFive);
            EXPECT_EQ(ints.list.Remove(c.first, c.last, shrink), c.result);
            EXPECT_EQ(ints.Read(), c.after);
        }
    }
}

TEST(List, ShrinkCutsTheBlockToTheGrowthStep)
{
    struct ShrinkCase {
        Shrink shrink;
        std::int16_t first, last;
        // The remaining count rounded up to a multiple of 4, with 4 as the least: 9 - 4 = 5
        // elements need 8, and none at all still keep 4.
        std::int16_t capacity;
        const char* what;
    };
    // Nine elements growing 4 at a time sit in a block of 12.
    const ShrinkCase cases[] = {
        {Shrink::Keep, 0, 7, 12, "keep leaves the block"},
        {Shrink::ToFit, 0, 7, 4, "one left needs one step"},
        {Shrink::ToFit, 0, 3, 8, "five left need two steps"},
        {Shrink::ToFit, 0, 8, 4, "an empty list keeps one step"},
        {Shrink::ToFit, 8, 8, 8, "eight left fill two steps exactly"},
    };
    for (const ShrinkCase& c : cases) {
        SCOPED_TRACE(c.what);
        IntList ints({1, 2, 3, 4, 5, 6, 7, 8, 9});
        ASSERT_EQ(ints.list.Capacity(), 12);
        ASSERT_EQ(ints.list.Remove(c.first, c.last, c.shrink), kNoErr);
        EXPECT_EQ(ints.list.Capacity(), c.capacity);
    }
    // Shrinking a locked list moves its elements into a smaller block intact.
    IntList ints({1, 2, 3, 4, 5, 6, 7, 8, 9});
    {
        // Indexes 1 to 7 hold the values 2 to 8, so the two outer values must survive the move,
        // and the list must stay usable under the lock.
        ListLock lock(ints.list);
        ASSERT_EQ(ints.list.Remove(1, 7, Shrink::ToFit), kNoErr);
        EXPECT_EQ(ints.list.Capacity(), 4);
    }
    EXPECT_EQ(ints.Read(), (Values{1, 9}));
}

TEST(List, ElementsNeedTheLock)
{
    IntList ints(kFive);
    EXPECT_FALSE(ints.list.IsLocked());
    EXPECT_EQ(ints.list.Append(1), nullptr);
    EXPECT_EQ(ints.list.Insert(1, 0), nullptr);
    EXPECT_EQ(ints.list.ElementAt(0), nullptr);
    // An Unlock without a matching Lock is refused and leaves the list usable.
    EXPECT_EQ(ints.list.Unlock(), kErrRefused);
    EXPECT_EQ(ints.Read(), kFive);

    // Locks nest; the block is unlocked only by the last Unlock.
    ASSERT_EQ(ints.list.Lock(), kNoErr);
    {
        // Raises the nesting to two and drops it to one at the end of the scope, so the explicit
        // Lock above still holds the block.
        ListLock inner(ints.list);
        EXPECT_TRUE(inner.IsLocked());
    }
    EXPECT_TRUE(ints.list.IsLocked());
    // Index 4 is the last of five elements; 5 and -1 fall outside and answer null even under the
    // lock.
    EXPECT_NE(ints.list.ElementAt(4), nullptr);
    EXPECT_EQ(ints.list.ElementAt(5), nullptr);
    EXPECT_EQ(ints.list.ElementAt(-1), nullptr);
    ASSERT_EQ(ints.list.Unlock(), kNoErr);
    EXPECT_FALSE(ints.list.IsLocked());
}

TEST(List, CountStopsAtTheSixteenBitLimit)
{
    // One-byte elements in steps of 1000 keep the block small and the number of growths low on the
    // way to the limit.
    List bytes(1, 1000);
    ListLock lock(bytes);
    ASSERT_NE(bytes.Append(kMaxListCount - 1), nullptr);
    // Only one more element fits, so a request for two is refused whole and the count does not
    // move.
    EXPECT_EQ(bytes.Append(2), nullptr);
    EXPECT_EQ(bytes.Count(), kMaxListCount - 1);
    EXPECT_NE(bytes.Append(1), nullptr);
    EXPECT_EQ(bytes.Count(), kMaxListCount);
    // The last growth stops at the limit itself, not at a further full step of 1000.
    EXPECT_EQ(bytes.Capacity(), kMaxListCount);
    EXPECT_EQ(bytes.Insert(1, 0), nullptr);
}

// Fail the Nth allocation until nothing fails: every growth either succeeds in full or
// leaves the list as it was.
TEST(List, FailedGrowthLeavesTheListUnchanged)
{
    int n = 1;
    for (;; ++n) {
        SCOPED_TRACE(n);
        IntList ints(kFive);   // capacity 8
        const std::int16_t capacity = ints.list.Capacity();
        void* first = nullptr;
        {
            ListLock lock(ints.list);
            // Armed after the list is built, so n counts only the allocations made by Insert. Five
            // more elements make ten, which a block of 8 cannot hold, so Insert has to grow.
            VMAllocationFaults().Arm(n, FaultRepeat::Once);
            first = ints.list.Insert(5, 2);
            const int injected = VMAllocationFaults().Disarm();
            if (first)
                Number(first, 5);
            // No fault fired, so Insert needs fewer than n allocations and every one of them has
            // been failed once; the loop can end.
            if (injected == 0) {
                ASSERT_NE(first, nullptr);
                break;
            }
        }
        // An insertion that succeeds in spite of the fault counts as well, provided that it is
        // complete.
        if (first) {
            EXPECT_EQ(ints.Read(), (Values{10, 20, 100, 101, 102, 103, 104, 30, 40, 50}));
        } else {
            EXPECT_EQ(ints.Read(), kFive);
            EXPECT_EQ(ints.list.Capacity(), capacity);
        }
    }
    EXPECT_GT(n, 1);   // at least one failure was injected
}

TEST(List, FailedLocksChangeNothing)
{
    IntList ints(kFive);
    // The lock of a growing block's replacement fails: the old block stays in use.
    {
        ListLock lock(ints.list);
        // Armed once the list is locked, so the lock that fails is the one for the new block. Five
        // and four make nine elements, one more than the block of 8 holds.
        VMLockFaults().Arm(1, FaultRepeat::Once);
        EXPECT_EQ(ints.list.Append(4), nullptr);
        EXPECT_EQ(VMLockFaults().Disarm(), 1);
    }
    EXPECT_EQ(ints.Read(), kFive);

    VMLockFaults().Arm(1, FaultRepeat::Once);
    {
        ListLock lock(ints.list);
        EXPECT_FALSE(lock.IsLocked());
        EXPECT_EQ(lock.Error(), kErrLockFailed);
        EXPECT_EQ(lock.ElementAt(0), nullptr);
    }
    // A failed lock adds nothing to the nesting, and the end of the ListLock must not undo a lock
    // it never got.
    EXPECT_FALSE(ints.list.IsLocked());
    VMLockFaults().Arm(1, FaultRepeat::Once);
    // Remove locks the unlocked list by itself; when that fails, no element has been touched.
    EXPECT_EQ(ints.list.Remove(0, 0, Shrink::Keep), kErrLockFailed);
    VMLockFaults().Disarm();
    EXPECT_EQ(ints.Read(), kFive);

    // A shrink that cannot get its smaller block still removes the elements.
    IntList nine({1, 2, 3, 4, 5, 6, 7, 8, 9});
    // Every allocation fails from here on, so no second try can succeed either. The old block of
    // 12 stays, and since it has room enough the removal still answers kNoErr.
    VMAllocationFaults().Arm(1, FaultRepeat::FromThenOn);
    EXPECT_EQ(nine.list.Remove(0, 7, Shrink::ToFit), kNoErr);
    EXPECT_GT(VMAllocationFaults().Disarm(), 0);
    EXPECT_EQ(nine.list.Capacity(), 12);
    EXPECT_EQ(nine.Read(), (Values{9}));
}

TEST(List, ConstructionFailures)
{
    const std::size_t handles = VMGetHandleCount();
    VMAllocationFaults().Arm(1, FaultRepeat::Once);
    {
        List list(8);
        EXPECT_EQ(VMAllocationFaults().Disarm(), 1);
        EXPECT_FALSE(list.IsConstructed());
        EXPECT_EQ(list.ConstructionError(), kErrNoMemory);
        // A list that failed its construction has no block; each operation refuses instead of
        // reaching for one.
        EXPECT_EQ(list.Lock(), kErrRefused);
        EXPECT_EQ(list.Append(1), nullptr);
        EXPECT_EQ(list.Remove(0, 0, Shrink::Keep), kErrRefused);
    }
    {
        // An element size of zero is refused without any allocation fault being armed.
        List list(0);
        EXPECT_FALSE(list.IsConstructed());
        EXPECT_EQ(list.ConstructionError(), kErrRefused);
    }
    EXPECT_EQ(VMGetHandleCount(), handles);
}

TEST(List, GrowthStepsAndBlockRelease)
{
    const std::size_t handles = VMGetHandleCount();
    {
        List list(6, 0);   // the default growth
        EXPECT_EQ(list.Capacity(), kDefaultListGrowth);
        ASSERT_EQ(list.Lock(), kNoErr);
        ASSERT_NE(list.Append(kDefaultListGrowth + 1), nullptr);
        EXPECT_EQ(list.Capacity(), 2 * kDefaultListGrowth);
        // Growth has given up the old block: the list owns one handle before and after it.
        EXPECT_EQ(VMGetHandleCount(), handles + 1);
        // Destroyed while locked: the block goes all the same.
    }
    EXPECT_EQ(VMGetHandleCount(), handles);
}

}  // namespace
}  // namespace lc::toolbox
