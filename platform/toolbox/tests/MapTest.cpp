/*
 * Exercises Map, which keeps its entries in key order and matches keys through their Compare
 * method. The fixture owns the keys and values, and the maps, local to each test, are handed their
 * addresses and go away first. KeysOf lists the keys in entry order, so one comparison after a
 * change checks both the order and the contents.
 */
#include "platform/toolbox/Map.h"

#include "platform/memory/Memory.h"

#include <gtest/gtest.h>

#include <vector>

namespace lc::toolbox {
namespace {

class IntKey : public ComparableObject {
public:
    explicit IntKey(int value) : m_value(value) {}
    std::int32_t Compare(const ComparableObject& other) const override
    {
        // The cast holds only because every key put into these maps, and every probe, is an
        // IntKey.
        const int theirs = static_cast<const IntKey&>(other).m_value;
        // Compares instead of subtracting, so values far apart cannot overflow and turn the sign
        // around.
        return m_value < theirs ? -1 : (m_value > theirs ? 1 : 0);
    }
    int Value() const { return m_value; }

private:
    int m_value;
};

class Record : public Object {};

std::vector<int> KeysOf(Map& map)
{
    std::vector<int> keys;
    for (std::int32_t i = 0; i < map.Count(); ++i)
        keys.push_back(static_cast<IntKey*>(map.EntryAt(i)->key)->Value());
    return keys;
}

class MapTest : public testing::Test {
protected:
    IntKey k1{1}, k3{3}, k5{5}, k7{7};
    Record r1, r3, r5, r7;
};

TEST_F(MapTest, LookupFindsTheValueOfAnEqualKey)
{
    Map map(2);
    ASSERT_TRUE(map.IsConstructed());
    ASSERT_EQ(map.Insert(&k5, &r5), kNoErr);
    ASSERT_EQ(map.Insert(&k1, &r1), kNoErr);
    ASSERT_EQ(map.Insert(&k7, &r7), kNoErr);   // past the initial capacity
    ASSERT_EQ(map.Insert(&k3, &r3), kNoErr);
    EXPECT_EQ(KeysOf(map), (std::vector<int>{1, 3, 5, 7}));

    const struct {
        // The misses lie below, between and above the stored keys: 0, 4 and 8.
        int key;
        Object* value;
    } lookups[] = {{1, &r1},      {3, &r3},      {5, &r5},      {7, &r7},
                   {0, nullptr}, {4, nullptr}, {8, nullptr}};
    for (const auto& lookup : lookups) {
        SCOPED_TRACE(lookup.key);
        const IntKey probe(lookup.key);   // a key on the stack finds the stored one
        MapEntry* entry = map.Lookup(probe);
        EXPECT_EQ(entry ? entry->value : nullptr, lookup.value);
        if (entry) {
            EXPECT_EQ(static_cast<IntKey*>(entry->key)->Value(), lookup.key);
        }
    }
}

TEST_F(MapTest, InsertAnswersNonzeroAndChangesNothingOnFailure)
{
    Map map(1);
    ASSERT_EQ(map.Insert(&k3, &r3), kNoErr);
    IntKey again(3);
    // Another object with an equal key is a duplicate. It is refused, and key 3 keeps r3.
    EXPECT_EQ(map.Insert(&again, &r5), kErrRefused);
    EXPECT_EQ(map.Insert(nullptr, &r5), kErrRefused);
    // The map has room for one entry and is full, so the next Insert must allocate and meets the
    // fault.
    VMAllocationFaults().Arm(1, FaultRepeat::Once);
    EXPECT_EQ(map.Insert(&k1, &r1), kErrNoMemory);
    EXPECT_EQ(VMAllocationFaults().Disarm(), 1);
    EXPECT_EQ(KeysOf(map), (std::vector<int>{3}));
    EXPECT_EQ(map.Lookup(k3)->value, &r3);
}

TEST_F(MapTest, RemoveTakesOnlyItsOwnEntries)
{
    Map map(4);
    Map other(4);
    ASSERT_EQ(map.Insert(&k1, &r1), kNoErr);
    ASSERT_EQ(map.Insert(&k3, &r3), kNoErr);
    ASSERT_EQ(map.Insert(&k5, &r5), kNoErr);
    ASSERT_EQ(other.Insert(&k7, &r7), kNoErr);

    // Has the same key and value as an entry of the map but lives outside it, which shows that
    // Remove goes by the entry's address and not by what it holds.
    MapEntry stray{&k1, &r1};
    MapEntry* entry = map.Lookup(k3);
    EXPECT_EQ(map.Remove(nullptr), kErrRefused);
    EXPECT_EQ(map.Remove(&stray), kErrRefused);
    EXPECT_EQ(map.Remove(other.Lookup(k7)), kErrRefused);
    // An address one byte into a real entry lies within the map's storage but is not the start of
    // an entry.
    EXPECT_EQ(map.Remove(reinterpret_cast<MapEntry*>(reinterpret_cast<char*>(entry) + 1)),
              kErrRefused);
    EXPECT_EQ(map.Remove(map.EntryAt(3)), kErrRefused);   // past the end: null
    EXPECT_EQ(KeysOf(map), (std::vector<int>{1, 3, 5}));

    // Looked up before the refused calls and still good, since none of them changed the map.
    EXPECT_EQ(map.Remove(entry), kNoErr);
    EXPECT_EQ(KeysOf(map), (std::vector<int>{1, 5}));
    EXPECT_EQ(map.Lookup(k3), nullptr);
    // Each entry is looked up just before it is removed, so no pointer from before an earlier
    // removal is used.
    EXPECT_EQ(map.Remove(map.Lookup(k5)), kNoErr);
    EXPECT_EQ(map.Remove(map.Lookup(k1)), kNoErr);
    EXPECT_EQ(map.Count(), 0);
    EXPECT_EQ(other.Lookup(k7)->value, &r7);
}

}  // namespace
}  // namespace lc::toolbox
