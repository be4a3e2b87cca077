// Lists and elements: every operation against a plain model of the records, the id rules, the
// walk fields, and the refusals.
#include "platform/store/Store.h"

#include "platform/memory/Memory.h"
#include "platform/store/tests/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <set>

using namespace storetest;

namespace {

// Types listed here carry an id in the last four bytes of their records, which is where
// RandomRecord writes it and the id checks rewrite it. A type left out has its whole record
// treated as plain content, and Check stops after comparing bytes.
bool TypeHasIds(std::uint8_t type)
{
    return type == kSmallIds || type == kSegments || type == kStateRecord;
}

// The table starts at kFirstRecordType, so its entry zero describes that type. A smaller type
// would index before the table's start.
std::uint16_t SizeOf(std::uint8_t type)
{
    return TestTypes()[type - kFirstRecordType].recordSize;
}

// The predicate's choice and its side effect: it bumps byte 1 of every record it sees, so
// that changes a predicate makes are seen to persist.
int g_modulus = 3;
// Choose and Chosen both read these globals, because the predicate is handed nothing but the
// record. The model test draws the remainder from 0 to 2 before a walk.
int g_remainder = 0;
// Set to the record size before a walk that uses Choose. From six bytes on, an id in the last four
// starts at byte 2 or later, so bumping byte 1 cannot touch it; in a five-byte record the id would
// cover bytes 1 to 4.
std::uint16_t g_size = 0;
// Reset before a filter and compared with the record count after it, so a record skipped or
// visited twice shows.
int g_seen = 0;

// Takes a record when byte 0 leaves the wanted remainder: with modulus 3 and remainder 1, a byte
// of 7 is taken and 8 is not. The answer 1 makes a filter remove the record, and a move or copy
// carry it to the target.
int Choose(void* record)
{
    auto* r = static_cast<std::uint8_t*>(record);
    ++g_seen;
    const bool take = r[0] % g_modulus == g_remainder;
    if (g_size >= 6)
        ++r[1];
    return take ? 1 : 0;
}

// Repeats on the model what Choose does to the store's records. The byte wraps from 255 to 0 on
// both sides, so a long run keeps them equal.
void BumpLikePredicate(std::vector<Record>& list)
{
    if (g_size >= 6)
        for (Record& r : list)
            ++r[1];
}

// Reads byte 0 alone, which neither Choose nor BumpLikePredicate alters, so the answer is the same
// before and after the bump.
bool Chosen(const Record& r)
{
    return r[0] % g_modulus == g_remainder;
}

class ListModelTest : public StoreTest, public ::testing::WithParamInterface<std::uint8_t> {
protected:
    // Builds three writable, empty lists of the tested type: 0 and 1 share m_store, 2 lives in
    // m_other. m_model uses the same numbers, so m_list[i] and m_model[i] must describe the same
    // records after every step.
    void SetUp() override
    {
        StoreTest::SetUp();
        m_type = GetParam();
        m_size = SizeOf(m_type);
        m_ids = TypeHasIds(m_type);
        ASSERT_EQ(FSCreateStore(&m_desc, &m_store), lc::kNoErr);
        ASSERT_EQ(FSCreateStore(&m_desc, &m_other), lc::kNoErr);
        std::int16_t idA = -1, idB = -1, idC = -1;
        ASSERT_EQ(FSNewList(m_store, m_type, &idA), lc::kNoErr);
        ASSERT_EQ(FSNewList(m_store, m_type, &idB), lc::kNoErr);
        ASSERT_EQ(FSNewList(m_other, m_type, &idC), lc::kNoErr);
        ASSERT_EQ(FSOpenList(m_store, idA, 1, &m_list[0]), lc::kNoErr);
        ASSERT_EQ(FSOpenList(m_store, idB, 1, &m_list[1]), lc::kNoErr);
        ASSERT_EQ(FSOpenList(m_other, idC, 1, &m_list[2]), lc::kNoErr);
    }

    void TearDown() override
    {
        // The lists are still open at this point; closing the store has to succeed all the same.
        EXPECT_EQ(FSCloseStore(m_store, 1), lc::kNoErr);
        EXPECT_EQ(FSCloseStore(m_other, 1), lc::kNoErr);
        StoreTest::TearDown();
    }

    // For types with ids the random tail is overwritten by the given id; for the others the id is
    // ignored and every byte is random. The id is copied with memcpy because its offset in the
    // record need not be aligned.
    Record RandomRecord(std::int32_t id)
    {
        Record r(m_size);
        for (auto& b : r)
            b = static_cast<std::uint8_t>(m_rng());
        if (m_ids)
            std::memcpy(r.data() + m_size - 4, &id, 4);
        return r;
    }

    // Checks the store against the model and records the ids seen.
    void Check(int which)
    {
        SCOPED_TRACE(which);
        // The contents are read by walking the list, while the id checks below go by index, so the
        // two ways of reaching a record are held against one model.
        const std::vector<Record> actual = ReadByWalk(m_list[which]);
        ASSERT_EQ(actual.size(), m_model[which].size());
        for (std::size_t i = 0; i < actual.size(); ++i)
            ASSERT_EQ(actual[i], m_model[which][i]) << "record " << i;
        if (!m_ids)
            return;
        // Ids must be unique within one list, not within the store: a copy in the sibling list may
        // carry the same id. The set therefore starts empty for each list.
        std::set<std::int32_t> unique;
        for (std::size_t i = 0; i < actual.size(); ++i) {
            const std::int32_t id = IdOf(actual[i]);
            // Issuable ids leave out -15 to 0, so -16 and 1 pass while -15 and 0 fail.
            EXPECT_TRUE(id < -15 || id > 0) << id;
            EXPECT_TRUE(unique.insert(id).second) << "duplicate id " << id;
            // Looks the id up in both directions. A stale entry for a record that has shifted
            // would give the wrong index here even though the bytes compared equal.
            EXPECT_EQ(FSIndexOfId(m_list[which], id), static_cast<std::int32_t>(i));
            EXPECT_EQ(FSIdAtIndex(m_list[which], static_cast<std::int32_t>(i)), id);
        }
    }

    // The new records the store gave ids must have fresh ones, above every id seen.
    void TakeFreshIds(int which, std::size_t from, std::size_t n, HSTORE store)
    {
        // Each id read becomes the new maximum before the next is checked, so the ids of one
        // insert must rise strictly: after a maximum of 40, the ids 41, 42, 43 pass and 41, 41
        // fails. The store's choice is then written into the model, which cannot predict it.
        for (std::size_t i = from; i < from + n; ++i) {
            const std::int32_t id = FSIdAtIndex(m_list[which], static_cast<std::int32_t>(i));
            EXPECT_GT(id, m_maxSeen[store == m_store ? 0 : 1]);
            m_maxSeen[store == m_store ? 0 : 1] = id;
            std::memcpy(m_model[which][i].data() + m_size - 4, &id, 4);
        }
    }

    std::set<std::int32_t> IdsOf(int which) const
    {
        // Callers take this snapshot before the store call, since the rule for copies depends on
        // the ids the target held before anything arrived.
        std::set<std::int32_t> ids;
        for (const Record& r : m_model[which])
            ids.insert(IdOf(r));
        return ids;
    }

    // Copies arriving in `which`: each keeps its id unless the list has it (or it is no
    // issuable id); then the store's fresh id must be new.
    void ExpectIdsOfCopies(int which, std::size_t at, std::vector<Record> incoming,
                           const std::set<std::int32_t>& targetIds, HSTORE store)
    {
        // Starts with the target's ids and grows with each copy. If 7 arrives twice in a list
        // without it, the first copy keeps 7 and the second must get an id above the maximum.
        std::set<std::int32_t> taken = targetIds;
        // The maximum belongs to the store, not the list, because lists 0 and 1 draw fresh ids
        // from one counter.
        int& maxSeen = m_maxSeen[store == m_store ? 0 : 1];
        for (std::size_t k = 0; k < incoming.size(); ++k) {
            const std::int32_t wanted = IdOf(incoming[k]);
            const std::int32_t got = FSIdAtIndex(m_list[which], static_cast<std::int32_t>(at + k));
            if (m_ids) {
                // Both conditions must hold for an id to survive: it is issuable, and neither the
                // list nor an earlier copy has it.
                if ((wanted < -15 || wanted > 0) && !taken.count(wanted)) {
                    EXPECT_EQ(got, wanted);
                    // A kept id may lie below the maximum, so it can raise it but never lower it:
                    // with a maximum of 40, keeping 1040 gives 1040 and keeping 12 leaves 40.
                    maxSeen = std::max(maxSeen, wanted);
                } else {
                    EXPECT_GT(got, maxSeen);
                    maxSeen = got;
                    std::memcpy(incoming[k].data() + m_size - 4, &got, 4);
                }
                taken.insert(IdOf(incoming[k]));
            }
        }
        // The records go into the model after their ids are settled. The parameter is taken by
        // value, so the caller's own vector keeps the ids that were asked for.
        m_model[which].insert(m_model[which].begin() + static_cast<std::ptrdiff_t>(at),
                              incoming.begin(), incoming.end());
    }

    TestDesc m_desc;
    HSTORE m_store = 0;
    HSTORE m_other = 0;
    HSTORELIST m_list[3] = {};
    std::vector<Record> m_model[3];
    // One entry for m_store and one for m_other. Starting from 0 means the first id a store issues
    // must be positive.
    int m_maxSeen[2] = {0, 0};
    std::uint8_t m_type = 0;
    std::uint16_t m_size = 0;
    bool m_ids = false;
    // The fixed seed gives every run the same sequence of operations, so a failure at a traced
    // step can be reproduced. Adding or removing a draw changes all the steps after it.
    std::mt19937 m_rng{12345};
};

TEST_P(ListModelTest, EveryOperationKeepsOrderAndKeys)
{
    g_size = m_size;
    // Lets a target list's number pick the store whose id maximum applies.
    const HSTORE storeOf[3] = {m_store, m_store, m_other};
    // Each step picks one operation, applies it to the store and to the model, then compares all
    // three lists. Lists 0 and 1 act as sources; list 2 is changed as a target of copies and
    // moves.
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        const int which = static_cast<int>(m_rng() % 2);   // list A or B of the first store
        auto& model = m_model[which];
        const HSTORELIST list = m_list[which];
        const std::size_t count = model.size();
        const std::uint32_t op = m_rng() % 9;
        // An empty list is always sent here, because the other branches take a random number
        // modulo count and would divide by zero. Two of the nine draws also land here, which helps
        // the lists outgrow the deletes.
        if (op <= 1 || count == 0) {
            // Insert zeroed records and fill them through the returned pointers.
            const std::uint32_t at = static_cast<std::uint32_t>(m_rng() % (count + 1));
            const std::uint32_t n = 1 + m_rng() % 9;
            std::uint8_t* first = nullptr;
            // Index -2 means the end of the list. It is used only when the drawn position is
            // already the end, so the expected position is the same either way.
            ASSERT_EQ(FSInsertElements(list, m_rng() % 4 == 0 && at == count ? -2 : std::int32_t(at),
                                       n, 1, &first),
                      lc::kNoErr);
            ASSERT_EQ(first, FSGetListCurrentElement(list));
            ASSERT_EQ(FSCurrentIndex(list), static_cast<std::int32_t>(at));
            ASSERT_EQ(FSGetListFlags(list) & kListLocked, kListLocked);
            // The model first gets zeroed records; the store's ids are copied into them before the
            // content is filled in.
            model.insert(model.begin() + at, n, Record(m_size, 0));
            if (m_ids)
                TakeFreshIds(which, at, n, m_store);
            for (std::uint32_t k = 0; k < n; ++k) {
                // Every record is locked by its own index rather than reached by stepping from the
                // first pointer, because up to nine records may lie in several blocks.
                std::uint8_t* p = FSLockElement(list, static_cast<std::int32_t>(at + k), 0);
                ASSERT_NE(p, nullptr);
                // The random content is built around the id the store has just given, so writing
                // through the pointer leaves the id unchanged.
                Record r = RandomRecord(IdOf(model[at + k]));
                std::memcpy(p, r.data(), m_size);
                model[at + k] = r;
                // A write through a pointer is reported twice, for the list and for its current
                // block. The lock above made the written record's block the current one, so the
                // marking must come before the next lock.
                FSSetListChanged(list);
                ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(list)), lc::kNoErr);
            }
        } else if (op == 2) {
            // Insert copies of bytes; ids from this list, the other list, new or impossible.
            const std::uint32_t at = static_cast<std::uint32_t>(m_rng() % (count + 1));
            const std::uint32_t n = 1 + m_rng() % 5;
            std::vector<Record> incoming;
            for (std::uint32_t k = 0; k < n; ++k) {
                std::int32_t id = 0;
                // Picks where a copy's id comes from: this list (must be replaced), the sibling
                // list (kept if this list lacks it), far above the maximum, or 0 to -15 (never
                // kept). The maximum is not updated while the batch is built, so with a maximum of
                // 40 two copies can both ask for 1040, and only the first may keep it.
                switch (m_rng() % 4) {
                case 0: id = count ? IdOf(model[m_rng() % count]) : 7; break;
                case 1: id = m_model[1 - which].empty() ? -3 : IdOf(m_model[1 - which][0]); break;
                case 2: id = m_maxSeen[0] + 1000; break;
                default: id = -static_cast<std::int32_t>(m_rng() % 16); break;
                }
                incoming.push_back(RandomRecord(id));
            }
            std::vector<std::uint8_t> flat;
            for (const Record& r : incoming)
                flat.insert(flat.end(), r.begin(), r.end());
            const std::set<std::int32_t> before = IdsOf(which);
            ASSERT_EQ(FSInsertBytes(list, static_cast<std::int32_t>(at), n, 0, flat.data()),
                      lc::kNoErr);
            ExpectIdsOfCopies(which, at, incoming, before, m_store);
        } else if (op == 3) {
            const std::uint32_t at = static_cast<std::uint32_t>(m_rng() % count);
            // The length runs from 1 to the number of records left after the start, so the range
            // never passes the end.
            const std::uint32_t n = 1 + static_cast<std::uint32_t>(m_rng() % (count - at));
            // Operation 1 deletes. It needs no target, so the last two arguments are zero.
            ASSERT_EQ(FSChangeElements(list, 1, static_cast<std::int32_t>(at), n, 0, 0),
                      lc::kNoErr);
            model.erase(model.begin() + at, model.begin() + at + n);
        } else if (op == 4) {
            // Copy a range into the other list of this store or into the other store.
            const int to = m_rng() % 3 == 0 ? 2 : 1 - which;
            const std::uint32_t at = static_cast<std::uint32_t>(m_rng() % count);
            const std::uint32_t n = 1 + static_cast<std::uint32_t>(m_rng() % std::min<std::size_t>(count - at, 6));
            const std::uint32_t dest = static_cast<std::uint32_t>(m_rng() % (m_model[to].size() + 1));
            // The range is copied from the model before the call; these ids are what the target is
            // then expected to keep or replace. The source's model stays as it is, since operation
            // 2 copies.
            std::vector<Record> incoming(model.begin() + at, model.begin() + at + n);
            const std::set<std::int32_t> before = IdsOf(to);
            ASSERT_EQ(FSChangeElements(list, 2, static_cast<std::int32_t>(at), n, m_list[to],
                                       static_cast<std::int32_t>(dest)),
                      lc::kNoErr);
            ExpectIdsOfCopies(to, dest, incoming, before, storeOf[to]);
        } else if (op == 5) {
            // Move a range inside the list; the destination counts the records as they were.
            const std::uint32_t at = static_cast<std::uint32_t>(m_rng() % count);
            const std::uint32_t n = 1 + static_cast<std::uint32_t>(m_rng() % (count - at));
            const std::uint32_t dest = static_cast<std::uint32_t>(m_rng() % (count + 1));
            ASSERT_EQ(FSChangeElements(list, 3, static_cast<std::int32_t>(at), n, 0,
                                       static_cast<std::int32_t>(dest)),
                      lc::kNoErr);
            // A destination from the start to the end of the range leaves the order as it was.
            // With a range at 2 of length 3, destinations 2 to 5 change nothing.
            if (dest < at || dest > at + n) {
                std::vector<Record> moved(model.begin() + at, model.begin() + at + n);
                model.erase(model.begin() + at, model.begin() + at + n);
                // The destination was counted before the range was taken out, so one behind the
                // range shifts down by its length. Moving 3 records from 2 to 7 inserts them at 4
                // once they are erased, just before the record that was at 7.
                const std::size_t where = dest < at ? dest : dest - n;
                model.insert(model.begin() + static_cast<std::ptrdiff_t>(where), moved.begin(),
                             moved.end());
            }
        } else if (op == 6) {
            // Move a range to the other list of the store: the ids travel.
            const int to = 1 - which;
            const std::uint32_t at = static_cast<std::uint32_t>(m_rng() % count);
            const std::uint32_t n = 1 + static_cast<std::uint32_t>(m_rng() % (count - at));
            const std::uint32_t dest = static_cast<std::uint32_t>(m_rng() % (m_model[to].size() + 1));
            // The records must be saved before the erase below. A moved record follows the same id
            // rule as a copy: it keeps its id unless the target list already has it.
            std::vector<Record> incoming(model.begin() + at, model.begin() + at + n);
            const std::set<std::int32_t> before = IdsOf(to);
            ASSERT_EQ(FSChangeElements(list, 3, static_cast<std::int32_t>(at), n, m_list[to],
                                       static_cast<std::int32_t>(dest)),
                      lc::kNoErr);
            model.erase(model.begin() + at, model.begin() + at + n);
            ExpectIdsOfCopies(to, dest, incoming, before, m_store);
        } else if (op == 7) {
            g_remainder = static_cast<int>(m_rng() % 3);
            g_seen = 0;
            ASSERT_EQ(FSFilterList(list, nullptr, &Choose, nullptr), lc::kNoErr);
            EXPECT_EQ(g_seen, static_cast<int>(count));
            std::vector<Record> kept;
            // The filter removes what the predicate chose and keeps the rest in order. The
            // survivors were visited too, so they get the bump afterwards.
            for (const Record& r : model)
                if (!Chosen(r))
                    kept.push_back(r);
            model = kept;
            BumpLikePredicate(model);
        } else {
            // Move or copy by predicate, to the other list, the other store or the same list.
            const std::uint32_t kind = m_rng() % 4;
            // Kind 0 moves within the list, 1 moves to the other store, 2 moves to the sibling
            // list and 3 copies to the sibling list.
            const int to = kind == 0 ? which : kind == 1 ? 2 : 1 - which;
            const bool move = kind != 3;
            g_remainder = static_cast<int>(m_rng() % 3);
            const std::uint32_t dest = static_cast<std::uint32_t>(m_rng() % (m_model[to].size() + 1));
            const std::int32_t index = dest == m_model[to].size() && m_rng() % 2 ? -2 : std::int32_t(dest);
            // Holds the source as the walk leaves it, with every record bumped, chosen or not. The
            // choice is made on the unbumped model but the bumped records are sorted into the two
            // groups.
            std::vector<Record> walked = model;
            BumpLikePredicate(walked);
            std::vector<Record> chosen, rest;
            for (std::size_t i = 0; i < model.size(); ++i)
                (Chosen(model[i]) ? chosen : rest).push_back(walked[i]);
            const std::set<std::int32_t> before = IdsOf(to);
            const lc::ErrCode err = move ? FSMoveByPredicate(list, &Choose, m_list[to], index, nullptr)
                                         : FSCopyByPredicate(list, &Choose, m_list[to], index, nullptr);
            ASSERT_EQ(err, lc::kNoErr);
            // Within one list the chosen records gather at the destination, which counts the
            // records as they were. With records 0 to 5, 1 and 4 chosen and destination 3, the
            // order becomes 0, 2, 1, 4, 3, 5. No id can clash here, so none is expected to change.
            if (to == which && move) {
                std::vector<Record> order;
                for (std::size_t i = 0; i < model.size(); ++i)
                    if (!Chosen(model[i]) && i < dest)
                        order.push_back(walked[i]);
                order.insert(order.end(), chosen.begin(), chosen.end());
                for (std::size_t i = 0; i < model.size(); ++i)
                    if (!Chosen(model[i]) && i >= dest)
                        order.push_back(walked[i]);
                model = order;
            } else {
                // A move leaves the source with the records not chosen, a copy leaves it whole; in
                // both cases the bumps remain.
                model = move ? rest : walked;
                ExpectIdsOfCopies(to, dest, chosen, before, storeOf[to]);
            }
        }
        // Lists the step did not aim at are compared as well, so a change that spills into a
        // neighbour is caught at the step that made it.
        for (int w = 0; w < 3; ++w)
            Check(w);
        ASSERT_TRUE(IsIntact(m_store));
        ASSERT_TRUE(IsIntact(m_other));
        // A failed ASSERT in a helper returns from that helper alone. Without this check the loop
        // would go on with a model that no longer matches and bury the first failure.
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ(FSListChanged(m_list[0]), 1);
    EXPECT_EQ(FSHasChanges(m_store), 1);
}

INSTANTIATE_TEST_SUITE_P(EveryType, ListModelTest, ::testing::ValuesIn(kTestTypes));

// ---- Ids -----------------------------------------------------------------------------------

class StoreIdTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        ASSERT_EQ(FSCreateStore(&m_desc, &m_store), lc::kNoErr);
        // Records of this type are 8 bytes here: four of content, then the id at byte 4.
        ASSERT_EQ(FSNewList(m_store, kSmallIds, &m_id), lc::kNoErr);
        ASSERT_EQ(FSOpenList(m_store, m_id, 1, &m_list), lc::kNoErr);
    }
    void TearDown() override
    {
        EXPECT_EQ(FSCloseStore(m_store, 1), lc::kNoErr);
        StoreTest::TearDown();
    }
    TestDesc m_desc;
    HSTORE m_store = 0;
    std::int16_t m_id = -1;
    HSTORELIST m_list = 0;
};

TEST_F(StoreIdTest, CounterStaysAboveEveryIdACopyBringsIn)
{
    struct Case {
        std::int32_t incoming;
        bool kept;
        const char* what;
    };
    // The cases run in order on one list and depend on it: the second 5000 is refused because the
    // first was kept. That one also shows that keeping -16 while the counter is still positive
    // does not use the counter up, since a fresh id is found afterwards.
    const Case cases[] = {
        {0, false, "zero is never an id"},
        {-1, false, "marker -1"},
        {-15, false, "the lowest page special"},
        {-16, true, "the first negative id"},
        {5000, true, "a high id from another store"},
        {5000, false, "the same id again: the list has it"},
        {0x7FFFFFF0, true, "near the top of the positive ids"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint8_t record[8] = {1, 2, 3, 4};
        std::memcpy(record + 4, &c.incoming, 4);
        ASSERT_EQ(FSInsertBytes(m_list, -2, 1, 0, record), lc::kNoErr);
        // The insert went to the end, so the last record is the one to look at.
        const std::int32_t got = FSIdAtIndex(m_list, FSGetListElementCount(m_list) - 1);
        if (c.kept)
            EXPECT_EQ(got, c.incoming);
        else
            EXPECT_NE(got, c.incoming);
        EXPECT_TRUE(got < -15 || got > 0);
    }
    // The next fresh id lies above 0x7FFFFFF0 in the counter's order.
    std::uint8_t* p = nullptr;
    ASSERT_EQ(FSInsertElements(m_list, -2, 1, 1, &p), lc::kNoErr);
    // The comparison is signed and leaves room for fifteen more ids, up to 0x7FFFFFFF, before the
    // counter would turn negative.
    EXPECT_GT(FSIdAtIndex(m_list, FSCurrentIndex(m_list)), 0x7FFFFFF0);
    // The key is asked for another record type and still lies above, because the counter is shared
    // by the whole store.
    EXPECT_GT(FSNewObjectKey(m_store, kSegments), 0x7FFFFFF0);
}

TEST_F(StoreIdTest, IdsIssuedAfterTheTopRunThroughNegativesAndSkipTheSpecials)
{
    std::uint8_t record[8] = {};
    const std::int32_t top = 0x7FFFFFFF;
    std::memcpy(record + 4, &top, 4);
    ASSERT_EQ(FSInsertBytes(m_list, -2, 1, 0, record), lc::kNoErr);
    // The counter's order is 1 to 0x7FFFFFFF, then INT32_MIN up to -16. Keeping the highest
    // positive id therefore makes the lowest negative one next.
    EXPECT_EQ(FSNewObjectKey(m_store, kSmallIds), INT32_MIN);
    // Keeping -17 jumps over almost the whole negative range, so that a single id, -16, is left to
    // issue.
    const std::int32_t nearEnd = -17;
    std::memcpy(record + 4, &nearEnd, 4);
    ASSERT_EQ(FSInsertBytes(m_list, -2, 1, 0, record), lc::kNoErr);
    EXPECT_EQ(FSNewObjectKey(m_store, kSmallIds), -16);
    // -15..0 are never issued: the counter is used up.
    EXPECT_EQ(FSNewObjectKey(m_store, kSmallIds), 0);
    // A key of 0 signals failure, as 0 is never an id; the reason is read from the store's status.
    EXPECT_EQ(FSIterStatus(m_store), kErrStoreTooLarge);
    EXPECT_EQ(FSInsertElements(m_list, -2, 1, 0, nullptr), kErrStoreTooLarge);
    // Only the two inserted copies are in the list: asking for a key adds no record, and the
    // refused insert left none behind.
    EXPECT_EQ(FSGetListElementCount(m_list), 2u);
}

// One insert of many copies: each id is checked against the list and the copies before it,
// and an id the list gave up (its record removed) is free again.
TEST_F(StoreIdTest, CopiesOfOneInsertKeepOnlyIdsNoOtherRecordHolds)
{
    AppendRecords(m_store, m_id, 10, 0x40);   // blocks of 4: the batch below spans several
    // Both ids are read before the delete, which removes record 7 and frees its id. Record 3
    // stays, so its id remains taken.
    const std::int32_t held = FSIdAtIndex(m_list, 3);
    const std::int32_t given = FSIdAtIndex(m_list, 7);
    ASSERT_EQ(FSChangeElements(m_list, 1, 7, 1, 0, 0), lc::kNoErr);
    struct Case {
        std::int32_t incoming;
        bool kept;
        const char* what;
    };
    // The order matters, because each expectation counts the copies before it: the removed
    // record's id is free for the first copy that asks and taken for the second.
    const Case cases[] = {
        {5000, true, "a new id"},
        {5000, false, "the same id earlier in the batch"},
        {held, false, "an id the list holds"},
        {given, true, "the id of a removed record"},
        {given, false, "that id again"},
        {0, false, "zero"},
        {6000, true, "another new id"},
        {-16, true, "a negative id"},
        {-16, false, "the negative id again"},
    };
    std::vector<std::uint8_t> flat;
    for (const Case& c : cases) {
        std::uint8_t record[8] = {9, 9, 9, 9};
        std::memcpy(record + 4, &c.incoming, 4);
        flat.insert(flat.end(), record, record + 8);
    }
    const std::uint32_t n = static_cast<std::uint32_t>(std::size(cases));
    ASSERT_EQ(FSInsertBytes(m_list, 2, n, 0, flat.data()), lc::kNoErr);
    std::set<std::int32_t> seen;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(FSGetListElementCount(m_list)); ++i) {
        const std::int32_t id = FSIdAtIndex(m_list, i);
        EXPECT_TRUE(seen.insert(id).second) << "id " << id << " twice";
        EXPECT_EQ(FSIndexOfId(m_list, id), i);
    }
    for (std::uint32_t k = 0; k < n; ++k) {
        SCOPED_TRACE(cases[k].what);
        // The batch went in at index 2, so copy k is now record 2 + k.
        const std::int32_t got = FSIdAtIndex(m_list, static_cast<std::int32_t>(2 + k));
        if (cases[k].kept)
            EXPECT_EQ(got, cases[k].incoming);
        else
            EXPECT_NE(got, cases[k].incoming);
    }
    // The record stood at 3, behind the insert position, and moves back by the nine copies to 12.
    // Its id must still lead to it.
    EXPECT_EQ(FSIndexOfId(m_list, held), 3 + static_cast<std::int32_t>(n));
    EXPECT_TRUE(IsIntact(m_store));
}

// Kept ids can move the counter past what the insert was checked for: the records after them
// then find no id, and the insert is taken back whole, in each of its three ways (into a block
// with room, a list's first block, across new blocks).
TEST_F(StoreIdTest, AnInsertWhoseIdsRunOutLeavesTheListAsItWas)
{
    // Returns all records, ids included, as one run of bytes, so that two states of a list can be
    // compared at once. An empty list is answered without a read.
    const auto contents = [](HSTORELIST list) {
        std::vector<std::uint8_t> bytes(std::size_t{FSGetListElementCount(list)} * 8);
        if (!bytes.empty()) {
            EXPECT_EQ(FSReadBytes(list, 0, FSGetListElementCount(list), bytes.data()), lc::kNoErr);
        }
        return bytes;
    };
    constexpr std::int32_t kHeld = 0;   // stands for the id of the list's fourth record
    struct Case {
        std::int32_t records;   // in the list before, in blocks of 4
        std::int32_t index;
        std::vector<std::int32_t> incoming;
        const char* what;
    };
    // With the counter wrapped, a kept -16 uses it up; a copy of an id the list holds then
    // needs a fresh one.
    const Case cases[] = {
        {10, 10, {-16, kHeld}, "into the last block's room"},
        {0, 0, {-16, -16}, "the first records of a list"},
        {10, 2, {-20, -16, kHeld, -21, -22, kHeld}, "across new blocks"},
    };
    // Each case needs a store of its own, because it leaves the id counter moved to the wrapped
    // range. In the third case -20 is kept and moves the counter on, -16 is kept and uses it up,
    // and the copy of the held id then finds nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HSTORE store = 0;
        ASSERT_EQ(FSCreateStore(&m_desc, &store), lc::kNoErr);
        std::int16_t id = -1;
        std::int16_t topId = -1;
        ASSERT_EQ(FSNewList(store, kSmallIds, &id), lc::kNoErr);
        ASSERT_EQ(FSNewList(store, kSmallIds, &topId), lc::kNoErr);
        AppendRecords(store, id, c.records, 0x40);
        HSTORELIST list = 0;
        HSTORELIST top = 0;
        ASSERT_EQ(FSOpenList(store, id, 1, &list), lc::kNoErr);
        ASSERT_EQ(FSOpenList(store, topId, 1, &top), lc::kNoErr);
        // The counter wraps past the top of the positive ids.
        std::uint8_t record[8] = {1, 1, 1, 1};
        const std::int32_t highest = 0x7FFFFFFF;
        std::memcpy(record + 4, &highest, 4);
        // The highest id goes into a second list. The counter belongs to the store, so it wraps,
        // while the list being tested keeps its contents and its ids.
        ASSERT_EQ(FSInsertBytes(top, -2, 1, 0, record), lc::kNoErr);
        // A list without a fourth record has no held id; its case does not use the placeholder.
        const std::int32_t held = c.records > 3 ? FSIdAtIndex(list, 3) : 0;
        const std::vector<std::uint8_t> before = contents(list);
        std::vector<std::uint8_t> flat;
        for (std::int32_t incoming : c.incoming) {
            const std::int32_t value = incoming == kHeld ? held : incoming;
            std::memcpy(record + 4, &value, 4);
            flat.insert(flat.end(), record, record + 8);
        }
        EXPECT_EQ(FSInsertBytes(list, c.index, static_cast<std::uint32_t>(c.incoming.size()), 0,
                                flat.data()),
                  kErrStoreTooLarge);
        EXPECT_EQ(contents(list), before);
        // Equal bytes alone would not show an id lookup left pointing at withdrawn or shifted
        // records, so every id is looked up again.
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(FSGetListElementCount(list)); ++i)
            EXPECT_EQ(FSIndexOfId(list, FSIdAtIndex(list, i)), i);
        if (c.records > 3) {
            EXPECT_EQ(FSIndexOfId(list, held), 3);
        }
        EXPECT_TRUE(IsIntact(store));
        EXPECT_EQ(FSCloseList(top), lc::kNoErr);
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        EXPECT_EQ(FSCloseStore(store, 1), lc::kNoErr);
    }
}

TEST_F(StoreIdTest, AnIdWrittenThroughAPointerIsFoundOnceItsBlockIsMarked)
{
    AppendRecords(m_store, m_id, 10, 0x40);
    std::uint8_t* p = FSLockElement(m_list, 6, 0);
    ASSERT_NE(p, nullptr);
    // The store still reports the id it knew, or the one just read from the record; either way it
    // must be read before the bytes are overwritten.
    const std::int32_t old = FSIdAtIndex(m_list, 6);
    const std::int32_t renumbered = 900000;
    std::memcpy(p + 4, &renumbered, 4);
    FSSetListChanged(m_list);
    ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(m_list)), lc::kNoErr);
    EXPECT_EQ(FSIndexOfId(m_list, renumbered), 6);
    // The lookup must forget the old id as well as learn the new one. A miss answers -1 and leaves
    // its reason in the handle's status.
    EXPECT_EQ(FSIndexOfId(m_list, old), -1);
    EXPECT_EQ(FSIterStatus(m_list), kErrStoreNoId);
    // A duplicate written the same way is replaced by a fresh id; the first holder keeps it.
    p = FSLockElement(m_list, 9, 0);
    const std::int32_t taken = FSIdAtIndex(m_list, 2);
    std::memcpy(p + 4, &taken, 4);
    // Record 9 lies in another block than record 2, so the clash is with a record outside the
    // marked block.
    ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(m_list)), lc::kNoErr);
    EXPECT_EQ(FSIndexOfId(m_list, taken), 2);
    EXPECT_NE(FSIdAtIndex(m_list, 9), taken);
    // The replacement lies above 900000, so marking the earlier block also moved the counter past
    // the id written there by hand.
    EXPECT_GT(FSIdAtIndex(m_list, 9), renumbered);
}

// A handle closed while another writable handle keeps the list open leaves the ids written
// through its pointers into changed blocks to the flush, the save or the last writable close;
// none of them loses one.
TEST_F(StoreIdTest, IdsWrittenThroughAClosedHandleAreFoundByTheFlushOrTheLastClose)
{
    AppendRecords(m_store, m_id, 10, 0x40);
    // Writes an id through a second writable handle and closes it without marking the block. While
    // m_list is open for writing, that close is not the last writable one, so the id is still left
    // to be found.
    const auto writeThroughOwnHandle = [&](std::int32_t index, std::int32_t id) {
        HSTORELIST walker = 0;
        ASSERT_EQ(FSOpenList(m_store, m_id, 1, &walker), lc::kNoErr);
        std::uint8_t* p = FSLockElement(walker, index, 0);
        ASSERT_NE(p, nullptr);
        std::memcpy(p + 4, &id, 4);
        ASSERT_EQ(FSCloseList(walker), lc::kNoErr);
    };
    writeThroughOwnHandle(6, 900000);
    ASSERT_EQ(FSFlushList(m_list), lc::kNoErr);
    EXPECT_EQ(FSIndexOfId(m_list, 900000), 6);

    // A duplicate written the same way gets a fresh id when the last writable handle closes.
    const std::int32_t taken = FSIdAtIndex(m_list, 2);
    writeThroughOwnHandle(8, 900001);
    writeThroughOwnHandle(9, taken);
    // This is now the last writable handle, so its close has to settle both the new id and the
    // duplicate.
    ASSERT_EQ(FSCloseList(m_list), lc::kNoErr);
    // Reopened for reading, so the lookups below rely on what the close has settled.
    ASSERT_EQ(FSOpenList(m_store, m_id, 0, &m_list), lc::kNoErr);
    EXPECT_EQ(FSIndexOfId(m_list, 900001), 8);
    EXPECT_EQ(FSIndexOfId(m_list, taken), 2);
    EXPECT_NE(FSIdAtIndex(m_list, 9), taken);
    EXPECT_EQ(FSIndexOfId(m_list, FSIdAtIndex(m_list, 9)), 9);
}

// ---- Walks -----------------------------------------------------------------------------------

class StoreWalkTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        ASSERT_EQ(FSCreateStore(&m_desc, &m_store), lc::kNoErr);
        ASSERT_EQ(FSNewList(m_store, kPlain, &m_id), lc::kNoErr);
        AppendRecords(m_store, m_id, 23, 0);   // 5 per block: blocks of 5, 5, 5, 5, 3
        // The shared handle is read-only; tests that change the list open a writer beside it. Byte
        // 0 of each record holds its index, which lets a test recognise a record after it has
        // moved.
        ASSERT_EQ(FSOpenList(m_store, m_id, 0, &m_list), lc::kNoErr);
    }
    void TearDown() override
    {
        EXPECT_EQ(FSCloseStore(m_store, 1), lc::kNoErr);
        StoreTest::TearDown();
    }
    TestDesc m_desc;
    HSTORE m_store = 0;
    std::int16_t m_id = -1;
    HSTORELIST m_list = 0;
};

// Locks by index answer their record whichever way they step: along a block, over its edges,
// back, far, and after another handle's inserts and deletes split and merged the blocks.
TEST_F(StoreWalkTest, ElementsByIndexAnswerTheirRecordInAnyOrder)
{
    HSTORELIST writer = 0;
    ASSERT_EQ(FSOpenList(m_store, m_id, 1, &writer), lc::kNoErr);
    std::vector<int> model;
    for (int i = 0; i < 23; ++i)
        model.push_back(i);
    // Checks the record's content and the handle's own index, since either could be wrong while
    // the other is right. It reads the model by reference and so follows later edits to it.
    auto expectAll = [&](const std::vector<int>& order) {
        for (int index : order) {
            SCOPED_TRACE(index);
            const std::uint8_t* p = FSLockElement(m_list, index, 0);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p[0], model[static_cast<std::size_t>(index)]);
            EXPECT_EQ(FSCurrentIndex(m_list), index);
        }
    };
    // The orders are built from the model's present size, so it must be called again after the
    // list changes. For 23 records the jumps run 0, 22, 1, 21 and so on, ending at 11.
    auto orders = [&] {
        const int n = static_cast<int>(model.size());
        std::vector<int> forward, backward, jumps;
        for (int i = 0; i < n; ++i) {
            forward.push_back(i);
            backward.push_back(n - 1 - i);
            jumps.push_back(i % 2 == 0 ? i / 2 : n - 1 - i / 2);
        }
        return std::vector<std::vector<int>>{forward, backward, jumps};
    };
    for (const auto& order : orders())
        expectAll(order);
    // The reader holds element 7 while the writer changes the blocks around it.
    ASSERT_NE(FSLockElement(m_list, 7, 0), nullptr);
    const std::uint8_t fresh[3][16] = {{100}, {101}, {102}};
    // Blocks hold five records, so three more in the middle of a full one force a split. The
    // reader's record 7 is pushed to index 10.
    ASSERT_EQ(FSInsertBytes(writer, 6, 3, 0, fresh), lc::kNoErr);
    model.insert(model.begin() + 6, {100, 101, 102});
    expectAll({8, 9, 10, 11, 5, 6, 7});
    ASSERT_NE(FSLockElement(m_list, 12, 0), nullptr);
    // Removes indexes 2 to 10 just before the reader's record, which drops from 12 to 3. Seventeen
    // records are left.
    ASSERT_EQ(FSChangeElements(writer, 1, 2, 9, 0, 0), lc::kNoErr);
    model.erase(model.begin() + 2, model.begin() + 11);
    for (const auto& order : orders())
        expectAll(order);
    // An index equal to the count is one past the last record and gives null.
    EXPECT_EQ(FSLockElement(m_list, static_cast<std::int32_t>(model.size()), 0), nullptr);
    EXPECT_EQ(FSCloseList(writer), lc::kNoErr);
}

// The stamp names the records as they are: every change the library sees gives a new one,
// reads and walks keep it, and no two lists share one.
TEST_F(StoreWalkTest, TheStampChangesWithEveryChangeAndOnlyThen)
{
    HSTORELIST writer = 0;
    ASSERT_EQ(FSOpenList(m_store, m_id, 1, &writer), lc::kNoErr);
    std::int16_t otherId = -1;
    ASSERT_EQ(FSNewList(m_store, kPlain, &otherId), lc::kNoErr);
    HSTORELIST other = 0;
    ASSERT_EQ(FSOpenList(m_store, otherId, 0, &other), lc::kNoErr);
    EXPECT_NE(FSListStamp(other), FSListStamp(m_list));
    // The stamp belongs to the list, not the handle, so the reader sees a change made through the
    // writer.
    EXPECT_EQ(FSListStamp(writer), FSListStamp(m_list));
    EXPECT_EQ(FSListStamp(0), 0u);

    const std::uint8_t record[16] = {77};
    const std::uint8_t records[2][16] = {{78}, {79}};
    // The insert fields default to -1 and 0, which stand for a step that FSListInsertedSince must
    // not report as an insert.
    struct Step {
        const char* what;
        bool changes;
        std::function<void()> run;
        // An insert of copied records FSListInsertedSince reports: where and how many.
        std::int32_t insertedAt = -1;
        std::int32_t insertedCount = 0;
    };
    // The steps share one list and run in order. The pointer write must come directly before the
    // flush, because the flush's expected change is the one that step left unreported.
    const std::vector<Step> steps = {
        {"a lock and a walk", false,
         [&] {
             ASSERT_NE(FSLockElement(writer, 4, 0), nullptr);
             for (std::uint8_t* p = FSFirstElement(m_list, 0); p; p = FSNextElement(m_list)) {
             }
             std::uint8_t copy[16];
             ASSERT_EQ(FSReadBytes(m_list, 3, 1, copy), lc::kNoErr);
         }},
        {"an insert", true, [&] { ASSERT_EQ(FSInsertBytes(writer, 2, 1, 0, record), lc::kNoErr); },
         2, 1},
        {"two more", true,
         [&] { ASSERT_EQ(FSInsertBytes(writer, 3, 2, 0, records), lc::kNoErr); }, 3, 2},
        {"zeroed records for the caller to fill", true,
         [&] {
             // Zeroed records change the stamp but are not reported as an insert of copies, so the
             // insert fields stay at their defaults.
             std::uint8_t* p = nullptr;
             ASSERT_EQ(FSInsertElements(writer, 1, 1, 1, &p), lc::kNoErr);
         }},
        {"a delete", true, [&] { ASSERT_EQ(FSChangeElements(writer, 1, 0, 1, 0, 0), lc::kNoErr); }},
        {"a move inside the list", true,
         [&] { ASSERT_EQ(FSChangeElements(writer, 3, 0, 2, 0, 9), lc::kNoErr); }},
        {"a write through a pointer, not yet marked", false,
         [&] {
             std::uint8_t* p = FSLockElement(writer, 5, 0);
             ASSERT_NE(p, nullptr);
             ++p[1];
         }},
        {"the flush that finds it", true, [&] { ASSERT_EQ(FSFlushList(writer), lc::kNoErr); }},
        {"a block marked modified", true,
         [&] {
             // Marking the block is enough for a new stamp, even though no byte of it was written.
             ASSERT_NE(FSLockElement(writer, 1, 0), nullptr);
             ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(writer)), lc::kNoErr);
         }},
        {"a filter", true,
         [&] {
             // With these settings Choose takes records whose byte 0 is even, and at 16 bytes it
             // also bumps byte 1.
             g_modulus = 2;
             g_remainder = 0;
             g_size = 16;
             ASSERT_EQ(FSFilterList(writer, nullptr, Choose, nullptr), lc::kNoErr);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Both stamps are taken just before the step, as the expectations compare against this
        // state and no older one.
        const std::uint64_t before = FSListStamp(m_list);
        const std::uint64_t otherBefore = FSListStamp(other);
        step.run();
        EXPECT_EQ(FSListStamp(m_list) != before, step.changes);
        std::int32_t at = -1;
        std::int32_t count = 0;
        EXPECT_EQ(FSListInsertedSince(m_list, before, &at, &count), step.insertedAt >= 0);
        // When nothing is reported, both outputs must keep the values they were given, -1 and 0.
        EXPECT_EQ(at, step.insertedAt);
        EXPECT_EQ(count, step.insertedCount);
        // Only from the state just before it, and only until the next change.
        EXPECT_FALSE(FSListInsertedSince(other, before, nullptr, nullptr));
        EXPECT_FALSE(FSListInsertedSince(m_list, FSListStamp(m_list), nullptr, nullptr));
        EXPECT_EQ(FSListStamp(writer), FSListStamp(m_list));
        EXPECT_EQ(FSListStamp(other), otherBefore);
    }
    EXPECT_EQ(FSCloseList(other), lc::kNoErr);
    EXPECT_EQ(FSCloseList(writer), lc::kNoErr);
}

TEST_F(StoreWalkTest, BackwardWalkVisitsEveryRecordInReverse)
{
    std::vector<int> seen;
    // Starts at the last record. The inner loop covers one block down to its first record, so
    // FSPrevElement must go on to the last record of the block before; stepping back by a single
    // record would report some twice.
    for (std::uint8_t* p = FSFirstElement(m_list, -2); p; p = FSPrevElement(m_list)) {
        std::uint8_t* start = FSGetListBlockStart(m_list);
        for (; p >= start; p -= 16)
            seen.push_back(p[0]);
    }
    ASSERT_EQ(seen.size(), 23u);
    for (int i = 0; i < 23; ++i)
        EXPECT_EQ(seen[i], 22 - i);
    // The walk ends with null, as a failure would; the status tells the two apart.
    EXPECT_EQ(FSIterStatus(m_list), lc::kNoErr);
}

TEST_F(StoreWalkTest, FieldsDescribeTheLockedElementAndItsBlock)
{
    std::uint8_t* end = nullptr;
    std::uint8_t* p = nullptr;
    ASSERT_EQ(FSReadElement(m_list, 7, &p, &end), lc::kNoErr);
    const StoreListFields* f = FSGetListFields(m_list);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->current, p);
    EXPECT_EQ(f->blockEnd, end);
    EXPECT_EQ(f->listId, m_id);
    EXPECT_EQ(f->type, kPlain);
    EXPECT_EQ(f->elementSize, 16);
    EXPECT_EQ(f->elementCount, 23u);
    EXPECT_EQ(f->flags & kListLocked, kListLocked);
    EXPECT_NE(f->currentBlock, 0u);
    // Record 7 sits in the second block, records 5 to 9. The end pointer is past the block's last
    // record, so five records of 16 bytes lie between.
    EXPECT_EQ((end - f->blockStart) / 16, 5);
    EXPECT_EQ(p[0], 7);
    ASSERT_EQ(FSReleaseElement(m_list), lc::kNoErr);
    // Releasing the element clears the locked flag that the read had set.
    EXPECT_EQ(FSGetListFlags(m_list) & kListLocked, 0);
}

TEST_F(StoreWalkTest, RangesAreCheckedAndCopied)
{
    struct Case {
        std::int32_t index;
        std::uint32_t count;
        lc::ErrCode expected;
        const char* what;
    };
    // A start equal to the count is accepted as long as nothing is read. The last case starts
    // inside the list but needs 20 + 4 = 24 records of 23, and is refused whole rather than cut
    // short.
    const Case cases[] = {
        {0, 23, lc::kNoErr, "the whole list"},
        {22, 1, lc::kNoErr, "the last record"},
        {23, 0, lc::kNoErr, "nothing at the end"},
        {23, 1, kErrStoreNoElement, "one past the end"},
        {-1, 1, kErrStoreNoElement, "a negative index"},
        {20, 4, kErrStoreNoElement, "a range over the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> buffer(16 * 24);
        EXPECT_EQ(FSReadBytes(m_list, c.index, c.count, buffer.data()), c.expected);
        HGLOBAL block = 0;
        // The two ways of reading a range must agree on every case. On failure the handle stays 0,
        // so there is nothing to dispose of.
        EXPECT_EQ(FSReadRangeToHandle(m_list, c.index, c.count, &block), c.expected);
        if (c.expected == lc::kNoErr) {
            EXPECT_EQ(VMGetHandleSize(block), 16 * c.count);
            void* data = nullptr;
            ASSERT_EQ(VMLockHandle(block, &data), lc::kNoErr);
            EXPECT_EQ(0, std::memcmp(data, buffer.data(), 16 * c.count));
            // An empty range gives a block of size zero, which has no first byte to look at.
            if (c.count > 0) {
                EXPECT_EQ(static_cast<std::uint8_t*>(data)[0], c.index);
            }
            EXPECT_EQ(VMUnlockHandle(block), lc::kNoErr);
            // The block returned belongs to the caller, who unlocks it and then disposes of it.
            EXPECT_EQ(VMDisposeHandle(block), lc::kNoErr);
        } else {
            EXPECT_EQ(block, 0u);
        }
    }
}

// ---- Refusals ------------------------------------------------------------------------------

int InsertIntoWalkedList(void* record);
// The predicate receives a record and nothing else, so the list to change and the result travel
// through these two globals.
HSTORELIST g_walked = 0;
lc::ErrCode g_insideResult = lc::kNoErr;

int InsertIntoWalkedList(void*)
{
    // Tries to insert into the list that is being walked. Returning 0 keeps every record, so the
    // count afterwards shows whether an insert got through.
    g_insideResult = FSInsertElements(g_walked, 0, 1, 0, nullptr);
    return 0;
}

TEST_F(StoreWalkTest, ChangesAreRefusedWhereTheyMayNotHappen)
{
    HSTORELIST writer = 0;
    ASSERT_EQ(FSOpenList(m_store, m_id, 1, &writer), lc::kNoErr);
    EXPECT_EQ(FSInsertElements(m_list, 0, 1, 0, nullptr), kErrStoreReadOnly) << "read-only handle";
    EXPECT_EQ(FSChangeElements(m_list, 1, 0, 1, 0, 0), kErrStoreReadOnly);
    EXPECT_EQ(FSDeleteList(m_store, m_id), kErrStoreBusy) << "open list";
    EXPECT_EQ(FSChangeElements(writer, 4, 0, 1, 0, 0), kErrStoreBadArgument) << "unknown op";
    // Index 23 would still be valid, as it appends; 24 is the first one refused.
    EXPECT_EQ(FSInsertElements(writer, 24, 1, 0, nullptr), kErrStoreNoElement) << "past the end";

    std::int16_t otherType = -1;
    ASSERT_EQ(FSNewList(m_store, kSmallIds, &otherType), lc::kNoErr);
    HSTORELIST other = 0;
    ASSERT_EQ(FSOpenList(m_store, otherType, 1, &other), lc::kNoErr);
    // Both lists are open and writable, so the differing record types are what stops the copy.
    EXPECT_EQ(FSChangeElements(writer, 2, 0, 1, other, 0), kErrStoreWrongType);

    g_walked = writer;
    ASSERT_EQ(FSFilterList(writer, nullptr, &InsertIntoWalkedList, nullptr), lc::kNoErr);
    EXPECT_EQ(g_insideResult, kErrStoreBusy) << "a predicate changing its own list";
    EXPECT_EQ(FSGetListElementCount(writer), 23u);

    // Keeps the handle's value past the close, to show that every later use of it is refused.
    const HSTORELIST stale = other;
    ASSERT_EQ(FSCloseList(other), lc::kNoErr);
    EXPECT_EQ(FSCloseList(stale), lc::kErrBadHandle);
    EXPECT_EQ(FSLockElement(stale, 0, 0), nullptr);
    EXPECT_EQ(FSGetListFields(stale), nullptr);
    EXPECT_EQ(FSIterStatus(0xDEADBEEF), lc::kErrBadHandle);
    EXPECT_EQ(FSNewList(m_store, 3, &otherType), kErrStoreWrongType) << "types start at 4";
    EXPECT_EQ(FSNewList(m_store, 9, &otherType), kErrStoreWrongType) << "beyond the table";
    // The variable held a valid list id before, so -1 shows that a refused creation overwrites it.
    // The failed open below resets its handle to 0 in the same way.
    EXPECT_EQ(otherType, -1);
    EXPECT_EQ(FSOpenList(m_store, 999, 0, &other), kErrStoreNoList);
    EXPECT_EQ(other, 0u);
    ASSERT_EQ(FSCloseList(writer), lc::kNoErr);
}

TEST_F(StoreWalkTest, HandlesOfOneListFollowTheirRecordThroughOtherChanges)
{
    HSTORELIST writer = 0;
    ASSERT_EQ(FSOpenList(m_store, m_id, 1, &writer), lc::kNoErr);
    ASSERT_NE(FSLockElement(m_list, 10, 0), nullptr);
    ASSERT_EQ(FSInsertElements(writer, 2, 3, 0, nullptr), lc::kNoErr);
    // Three records inserted in front of the reader's record push it from index 10 to 13; the
    // reader still stands on the same content.
    EXPECT_EQ(FSCurrentIndex(m_list), 13);
    EXPECT_EQ(FSGetListCurrentElement(m_list)[0], 10);
    EXPECT_EQ(FSGetListElementCount(m_list), 26u);
    // Deletes indexes 12 and 13, the second being the reader's record, so the handle is left
    // without a position.
    ASSERT_EQ(FSChangeElements(writer, 1, 12, 2, 0, 0), lc::kNoErr);
    EXPECT_EQ(FSCurrentIndex(m_list), -1) << "its record was deleted";
    ASSERT_EQ(FSCloseList(writer), lc::kNoErr);
}

TEST_F(StoreTest, StaleAndForeignHandlesAreRefused)
{
    TestDesc desc;
    HSTORE store = 0;
    ASSERT_EQ(FSCreateStore(&desc, &store), lc::kNoErr);
    ASSERT_EQ(FSCloseStore(store, 1), lc::kNoErr);
    EXPECT_EQ(FSCloseStore(store, 1), lc::kErrBadHandle);
    EXPECT_EQ(FSSaveStore(store, 1, 0), lc::kErrBadHandle);
    // Functions that return no error code answer a closed handle with their own empty value: 0,
    // null or -1.
    EXPECT_EQ(FSHasChanges(store), 0);
    EXPECT_EQ(FSGetFileSpec(store), nullptr);
    EXPECT_EQ(FSRootListId(store), -1);
    EXPECT_EQ(FSMarkModified(store), lc::kErrBadHandle);
    std::int16_t id = 0;
    EXPECT_EQ(FSNewList(store, kPlain, &id), lc::kErrBadHandle);

    STOREDESC bad = desc.Get();
    bad.signature = 0x1234;
    EXPECT_EQ(FSCreateStore(&bad, &store), kErrStoreBadDescription);
    // The variable still held the closed store's handle, so 0 shows that a failed creation clears
    // it.
    EXPECT_EQ(store, 0u);
    std::vector<STORETYPEENTRY> types = TestTypes();
    types[1].recordsPerBlock = 0;
    TestDesc zeroBlocks(kTestFormat, types);
    EXPECT_EQ(FSCreateStore(&zeroBlocks, &store), kErrStoreBadDescription);
    types = TestTypes();
    types[0].recordSize = 2;   // an id needs four bytes
    TestDesc shortIds(kTestFormat, types);
    EXPECT_EQ(FSCreateStore(&shortIds, &store), kErrStoreBadDescription);
    EXPECT_EQ(FSCreateStore(nullptr, &store), kErrStoreBadArgument);
}

TEST_F(StoreTest, TheFirstListIsTheRootAndIdsAreNotReusedAtOnce)
{
    TestDesc desc;
    HSTORE store = 0;
    ASSERT_EQ(FSCreateStore(&desc, &store), lc::kNoErr);
    EXPECT_EQ(FSRootListId(store), -1);
    std::int16_t a = -1, b = -1, c = -1;
    ASSERT_EQ(FSNewList(store, kStateRecord, &a), lc::kNoErr);
    ASSERT_EQ(FSNewList(store, kPlain, &b), lc::kNoErr);
    // The root stays with the first list created, even after a second one exists.
    EXPECT_EQ(FSRootListId(store), a);
    ASSERT_EQ(FSDeleteList(store, b), lc::kNoErr);
    ASSERT_EQ(FSNewList(store, kPlain, &c), lc::kNoErr);
    // The id of a deleted list is not handed to the next one, so a leftover id leads to an error
    // below and not to an unrelated list.
    EXPECT_NE(c, b);
    EXPECT_EQ(FSDeleteList(store, b), kErrStoreNoList);
    EXPECT_EQ(FSFileVersion(store), kTestFormat);
    EXPECT_EQ(FSHasFile(store), 0);
    EXPECT_EQ(FSGetFileSpec(store)->flags & kSpecNoOwnFile, kSpecNoOwnFile) << "no file of its own";
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
}

}  // namespace
