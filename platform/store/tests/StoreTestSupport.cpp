/*
 * Builds descriptors for test stores, fills their lists with predictable records and reads them
 * back for comparison. Reading goes through one walk that steps block by block and record by
 * record, then checks the result against a single bulk read, so the two access paths vouch for
 * each other. Another helper looks inside the store's own structures to confirm that record ids
 * are unique and can be found. The fixture puts simulated storage around each test and compares
 * allocation counts before and after.
 */
#include "platform/store/tests/StoreTestSupport.h"

#include "platform/base/ByteOrder.h"
#include "platform/memory/Memory.h"
#include "platform/store/StoreInternal.h"

#include <set>

namespace storetest {

std::vector<STORETYPEENTRY> TestTypes()
{
    return {
        STORETYPEENTRY{0x000B, 5, 8, 8, 4, 1, 0, 0},      // 4
        STORETYPEENTRY{0x000B, 5, 8, 258, 31, 7, 0, 0},   // 5
        STORETYPEENTRY{0x000A, 5, 8, 16, 5, 2, 0, 0},     // 6
        STORETYPEENTRY{0x0002, 5, 8, 1, 64, 16, 0, 0},    // 7
        STORETYPEENTRY{0x000B, 5, 8, 24, 3, 0, 0, 0},     // 8
    };
}

// The descriptor points into m_types, not the moved-from parameter, so that vector must keep its
// size and outlive any use of the descriptor. The row count is narrowed to eight bits, which
// limits the table to 255 rows.
TestDesc::TestDesc(std::uint16_t formatWord, std::vector<STORETYPEENTRY> types)
    : m_types(std::move(types))
{
    m_desc.signature = kStoreSignature;
    m_desc.formatWord = formatWord;
    m_desc.typeCount = static_cast<std::uint8_t>(m_types.size());
    m_desc.types = m_types.data();
    m_desc.word24 = 0x10000;
    m_desc.spec.mark = kFileSpecMark;
    std::memcpy(m_desc.spec.fileType, "G65", 3);
}

// An id occupies the last four bytes, little-endian: bytes 4 to 7 of an 8-byte record. Shorter
// records yield 0.
std::int32_t IdOf(const Record& r)
{
    return r.size() >= 4 ? static_cast<std::int32_t>(lc::LoadLE32(r.data() + r.size() - 4)) : 0;
}

std::vector<Record> ReadByWalk(HSTORELIST list)
{
    std::vector<Record> out;
    const std::uint16_t size = FSGetListElementSize(list);
    const std::uint32_t count = FSGetListElementCount(list);
    for (std::uint8_t* p = FSFirstElement(list, 0); p; p = FSNextElement(list)) {
        std::uint8_t* end = FSGetListBlockEnd(list);
        EXPECT_LT(p, end);
        for (; p < end; p += size) {
            // Keeps the list's position in step with p, since the index check reads it, and leaves
            // it on the block's last record when FSNextElement is called.
            FSSetListCurrentElement(list, p);
            EXPECT_EQ(FSCurrentIndex(list), static_cast<std::int32_t>(out.size()));
            out.emplace_back(p, p + size);
        }
    }
    EXPECT_EQ(FSIterStatus(list), lc::kNoErr);
    EXPECT_EQ(out.size(), count);
    // Widening count first avoids 32-bit overflow; the extra byte gives an empty list a real
    // buffer.
    std::vector<std::uint8_t> flat(std::size_t{count} * size + 1);
    EXPECT_EQ(FSReadBytes(list, 0, count, flat.data()), lc::kNoErr);
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(0, std::memcmp(out[i].data(), flat.data() + i * size, size)) << "record " << i;
    EXPECT_EQ(FSReleaseElement(list), lc::kNoErr);
    return out;
}

std::vector<Record> ReadList(HSTORE store, std::int16_t id)
{
    HSTORELIST list = 0;
    EXPECT_EQ(FSOpenList(store, id, 0, &list), lc::kNoErr);
    std::vector<Record> out = ReadByWalk(list);
    EXPECT_EQ(FSCloseList(list), lc::kNoErr);
    return out;
}

std::vector<ListContent> ReadStore(HSTORE store, const std::vector<std::int16_t>& ids)
{
    std::vector<ListContent> out;
    for (std::int16_t id : ids) {
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(store, id, 0, &list), lc::kNoErr) << "list " << id;
        // Braced initialisers run left to right, so the type is read before the walk moves the
        // position.
        out.push_back(ListContent{id, FSGetListType(list), ReadByWalk(list)});
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
    }
    return out;
}

void AppendRecords(HSTORE store, std::int16_t id, int count, std::uint8_t fill)
{
    HSTORELIST list = 0;
    ASSERT_EQ(FSOpenList(store, id, 1, &list), lc::kNoErr);
    const std::uint16_t size = FSGetListElementSize(list);
    for (int i = 0; i < count; ++i) {
        std::uint8_t* p = nullptr;
        ASSERT_EQ(FSInsertElements(list, -2, 1, 1, &p), lc::kNoErr);
        const std::int32_t key = FSIdAtIndex(list, FSCurrentIndex(list));   // 0: no ids
        // The fill wraps at 256, so 250 with i = 6 writes 0. It also overwrites the id, hence the
        // earlier read and the restore below.
        std::memset(p, static_cast<std::uint8_t>(fill + i), size);
        if (key != 0)
            lc::StoreLE32(p + size - 4, static_cast<std::uint32_t>(key));
        FSSetListChanged(list);
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(list)), lc::kNoErr);
    }
    ASSERT_EQ(FSCloseList(list), lc::kNoErr);
}

bool IsIntact(HSTORE store)
{
    lc::store::Store* s = lc::store::TheRegistry().stores.Lookup(store);
    if (!s || !lc::store::CheckStoreIntegrity(*s))
        return false;
    for (auto& [id, list] : s->lists) {
        if (!list->info.hasIds)
            continue;
        std::set<std::int32_t> seen;
        for (std::size_t b = 0; b < list->blocks.size(); ++b) {
            for (std::uint32_t slot = 0; slot < list->blocks[b]->count; ++slot) {
                const std::int32_t key = list->ReadId(*list->blocks[b], slot);
                lc::store::Place place;
                // Looking up an id must lead back to the very slot it was read from; a repeated id
                // already fails at the insert.
                if (!lc::store::IsIssuableId(key) || !seen.insert(key).second ||
                    !list->FindId(key, &place) || place.block != b || place.slot != slot)
                    return false;
            }
        }
    }
    return true;
}

void StoreTest::SetUp()
{
    Storage().Reset();
    Storage().Install();
    // Counted after Install, and compared in TearDown before Uninstall, so the storage's own setup
    // doesn't register as a leak.
    m_allocationsBefore = VMGetAllocationCount();
}

void StoreTest::TearDown()
{
    VMAllocationFaults().Disarm();
    Storage().DisarmAll();
    EXPECT_EQ(VMGetAllocationCount(), m_allocationsBefore) << "a store or block leaked";
    Storage().Uninstall();
    Storage().Reset();
}

}  // namespace storetest
