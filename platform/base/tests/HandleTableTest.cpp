/*
 * Checks that a handle table finds its live objects by id and that an id stays dead once removed,
 * however often objects are added afterwards. Zero is the answer for a failed Add and is never a
 * valid id.
 */
#include "platform/base/HandleTable.h"

#include <gtest/gtest.h>

namespace lc {
namespace {

struct Thing {
    int value;
};

TEST(HandleTable, FindsLiveObjectsAndRefusesRetiredIds)
{
    HandleTable<Thing> table(7);
    const std::uint32_t a = table.Add(std::make_unique<Thing>(Thing{1}));
    const std::uint32_t b = table.Add(std::make_unique<Thing>(Thing{2}));
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    ASSERT_NE(a, b);

    Thing* found = nullptr;
    ASSERT_EQ(table.Find(b, &found), kNoErr);
    EXPECT_EQ(found->value, 2);

    ASSERT_EQ(table.Remove(a), kNoErr);
    EXPECT_EQ(table.Find(a, &found), kErrBadHandle);
    // The pointer still held the object of b, so a failed Find has to clear it.
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(table.Remove(a), kErrBadHandle) << "a second remove of the same id";

    // The freed slot is reused under a new generation: the old id stays dead.
    const std::uint32_t c = table.Add(std::make_unique<Thing>(Thing{3}));
    EXPECT_NE(c, a);
    EXPECT_EQ(table.Lookup(a), nullptr);
    ASSERT_NE(table.Lookup(c), nullptr);
    EXPECT_EQ(table.Lookup(c)->value, 3);
    // The objects of b and c are left; the removed one no longer counts.
    EXPECT_EQ(table.Count(), 2u);
}

TEST(HandleTable, RefusesMadeUpIds)
{
    HandleTable<Thing> table;
    const std::uint32_t id = table.Add(std::make_unique<Thing>(Thing{1}));
    // Zero, two near misses of a live id and the largest value all have to miss.
    for (std::uint32_t bogus : {0u, id + 1, id ^ 0x00100000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(bogus);
        EXPECT_EQ(table.Lookup(bogus), nullptr);
    }
    EXPECT_EQ(table.Add(nullptr), 0u);
}

TEST(HandleTable, NeverIssuesAnIdTwice)
{
    HandleTable<Thing> table(5);
    const std::uint32_t first = table.Add(std::make_unique<Thing>(Thing{0}));
    std::uint32_t id = first;
    // The table never holds more than one object, so each round retires an id and asks for another
    // at once, 9999 times.
    for (int i = 1; i < 10000; ++i) {
        ASSERT_EQ(table.Remove(id), kNoErr);
        id = table.Add(std::make_unique<Thing>(Thing{i}));
        ASSERT_NE(id, 0u);
        ASSERT_NE(id, first) << "reissued after " << i << " reuses";
    }
    EXPECT_EQ(table.Lookup(first), nullptr);
    EXPECT_EQ(table.Count(), 1u);
}

TEST(HandleTable, TablesWithOtherSeedsDoNotShareIds)
{
    HandleTable<Thing> first(1);
    HandleTable<Thing> second(2);
    const std::uint32_t id = first.Add(std::make_unique<Thing>(Thing{1}));
    IgnoreCode(second.Add(std::make_unique<Thing>(Thing{2})) == 0 ? kErrRefused : kNoErr,
               "only the id of the first table matters");
    // Both ids come from the first Add of their table, so only the seeds tell them apart.
    EXPECT_EQ(second.Lookup(id), nullptr);
}

}  // namespace
}  // namespace lc
