// Small descriptions and helpers shared by the store library's tests.
#pragma once

#include "platform/store/Store.h"
#include "platform/store/tests/MemoryStorage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace storetest {

inline constexpr std::uint16_t kTestFormat = 0x8632;

// Record types of the test description, chosen so that every list spans several blocks:
inline constexpr std::uint8_t kSmallIds = 4;    // 8 bytes with an id, 4 per block
inline constexpr std::uint8_t kSegments = 5;    // 258 bytes with an id, 31 per block
inline constexpr std::uint8_t kPlain = 6;       // 16 bytes, no id, 5 per block
inline constexpr std::uint8_t kBytes = 7;       // a byte stream, 64 per block
inline constexpr std::uint8_t kStateRecord = 8; // 24 bytes with an id, 3 per block, growth 0
inline constexpr std::uint8_t kTestTypes[] = {kSmallIds, kSegments, kPlain, kBytes, kStateRecord};

std::vector<STORETYPEENTRY> TestTypes();

// A description that owns its table. Not copyable: the description points into it.
class TestDesc {
public:
    explicit TestDesc(std::uint16_t formatWord = kTestFormat,
                      std::vector<STORETYPEENTRY> types = TestTypes());
    TestDesc(const TestDesc&) = delete;
    TestDesc& operator=(const TestDesc&) = delete;
    const STOREDESC* operator&() const { return &m_desc; }
    STOREDESC& Get() { return m_desc; }

private:
    std::vector<STORETYPEENTRY> m_types;
    STOREDESC m_desc{};
};

using Record = std::vector<std::uint8_t>;

// Every record of the open list, read by a walk over the handle's fields (first element,
// steps of the element size to the block end, FSNextElement); also checks the walk against
// FSReadBytes and the element count field.
std::vector<Record> ReadByWalk(HSTORELIST list);
// The records of list `id` of the store (opened read-only for the read).
std::vector<Record> ReadList(HSTORE store, std::int16_t id);
// The record's id: its last four bytes.
std::int32_t IdOf(const Record& r);

// Every list of a store by id, read whole; for comparing stores.
struct ListContent {
    std::int16_t id;
    std::uint8_t type;
    std::vector<Record> records;
    bool operator==(const ListContent&) const = default;
};
std::vector<ListContent> ReadStore(HSTORE store, const std::vector<std::int16_t>& ids);

// The store library's state check, and every record id found by the index where it lies.
bool IsIntact(HSTORE store);

// Appends records with the given fill byte (ids stay the store's) and marks them.
void AppendRecords(HSTORE store, std::int16_t id, int count, std::uint8_t fill);

// Registers the memory storage for the test and cleans up after it.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    MemoryStorage& Storage() { return MemoryStorage::Instance(); }
    std::size_t m_allocationsBefore = 0;
};

}  // namespace storetest
