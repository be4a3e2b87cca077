#include "compose/DigestTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <utility>

namespace {

// Keys whose first words fall on few home slots (the low bits alike), and pairs sharing a first
// word: the probe runs grow long and wrap, and erasing from the middle of a run must keep every
// later key in it reachable.
DigestKey Crowded(std::uint64_t i)
{
    return DigestKey{(i % 7) * 64 + (i % 3 == 0 ? 63 : 0) + ((i / 97) << 40), i};
}

TEST(DigestTableTest, FollowsAnOrderedMapThroughInsertsAndErasesOnCrowdedSlots)
{
    std::mt19937_64 random(7);
    DigestTable<std::uint64_t> table;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t> model;
    for (int step = 0; step < 40000; ++step) {
        const DigestKey key = Crowded(random() % 3000);
        const auto at = std::make_pair(key.a, key.b);
        if (random() % 3 != 0) {
            if (table.Find(key) == nullptr) {
                ASSERT_EQ(model.count(at), 0u) << step;
                table.Insert(key, key.b * 3);
                model[at] = key.b * 3;
            }
        } else {
            ASSERT_EQ(table.Erase(key), model.erase(at) == 1) << step;
        }
        if (step % 1000 == 0) {
            ASSERT_EQ(table.Size(), model.size());
            for (const auto& [k, v] : model) {
                const std::uint64_t* found = table.Find(DigestKey{k.first, k.second});
                ASSERT_NE(found, nullptr) << step;
                EXPECT_EQ(*found, v);
            }
        }
    }
    for (const auto& [k, v] : model)
        EXPECT_TRUE(table.Erase(DigestKey{k.first, k.second}));
    EXPECT_EQ(table.Size(), 0u);
    EXPECT_EQ(table.Find(Crowded(1)), nullptr);
}

TEST(DigestTableTest, KeysDifferingInTheSecondWordAloneAreApart)
{
    DigestTable<int> table;
    table.Insert(DigestKey{5, 1}, 1);
    table.Insert(DigestKey{5, 2}, 2);
    EXPECT_EQ(*table.Find(DigestKey{5, 2}), 2);
    EXPECT_TRUE(table.Erase(DigestKey{5, 1}));
    EXPECT_EQ(table.Find(DigestKey{5, 1}), nullptr);
    EXPECT_EQ(*table.Find(DigestKey{5, 2}), 2);
    EXPECT_FALSE(table.Erase(DigestKey{5, 1}));
    table.Clear();
    EXPECT_EQ(table.Find(DigestKey{5, 2}), nullptr);
}

}  // namespace
