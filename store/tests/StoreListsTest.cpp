/*
 * Exercises creating, deleting, opening and closing store lists through NewStoreList,
 * DeleteStoreList, OpenStoreList and CloseStoreList. Each test gets a store of its own from the
 * fixture, whose helpers fill and read a list mostly through the lower FS calls, so that a result
 * is looked at from outside the helpers under test. The thread through the tests is what the
 * caller's variable holds afterwards: an id that names no list any more is -1, a closed handle is
 * 0, and a failed delete leaves the id as it was.
 */
#include "store/StoreLists.h"

#include "store/StoreDescription.h"

#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint8_t kObjectListType = 25;

class StoreListsTest : public testing::Test {
protected:
    // A failed assertion here skips the test body, but TearDown still runs, so m_store may be 0
    // there.
    void SetUp() override
    {
        ASSERT_EQ(InitStoreDesc(&m_desc, false, true), lc::kNoErr);
        ASSERT_EQ(FSCreateStore(&m_desc, &m_store), lc::kNoErr);
    }

    void TearDown() override
    {
        // The reverse of SetUp: the store goes before the descriptor it was created from. The
        // answer of the close is dropped, so it decides no test.
        lc::IgnoreCode(FSCloseStore(m_store, 1), "a store in memory");
        FreeStoreDesc(&m_desc);
    }

    // A new object list holding one record whose first byte is `mark`.
    std::int16_t ListWithOneRecord(std::uint8_t mark)
    {
        std::int16_t id = -1;
        EXPECT_EQ(NewStoreList(m_store, kObjectListType, &id), lc::kNoErr);
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(m_store, id, 1, &list), lc::kNoErr);
        std::uint8_t* record = nullptr;
        // The -2 stands where an index would go and puts the record at the end, which in this new
        // list is index 0, where FirstByte looks. The pointer is written through before the close
        // and not used after it.
        EXPECT_EQ(FSInsertElements(list, -2, 1, 1, &record), lc::kNoErr);
        if (record)
            record[0] = mark;
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        return id;
    }

    // Reads through a new handle in mode 0, so the byte seen comes from the store and not from a
    // pointer the test still holds.
    std::uint8_t FirstByte(std::int16_t id)
    {
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(m_store, id, 0, &list), lc::kNoErr);
        // No test writes 0xEE, so a record that would not lock makes the comparison with 1 or 9
        // fail instead of passing by chance.
        std::uint8_t byte = 0xEE;
        // The element is not released by hand; the close below has to succeed with the lock still
        // held.
        if (const std::uint8_t* record = FSLockElement(list, 0, 0))
            byte = record[0];
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        return byte;
    }

    STOREDESC m_desc{};
    HSTORE m_store = 0;
};

// ---- New -----------------------------------------------------------------------------------

TEST_F(StoreListsTest, NewMakesAnEmptyListOfTheType)
{
    // Starts at 0 so that the check for a positive id proves it was written.
    std::int16_t id = 0;
    ASSERT_EQ(NewStoreList(m_store, kObjectListType, &id), lc::kNoErr);
    EXPECT_GT(id, 0);
    HSTORELIST list = 0;
    ASSERT_EQ(FSOpenList(m_store, id, 0, &list), lc::kNoErr);
    EXPECT_EQ(FSGetListType(list), kObjectListType);
    EXPECT_EQ(FSGetListElementCount(list), 0u);
    EXPECT_EQ(FSCloseList(list), lc::kNoErr);
}

TEST_F(StoreListsTest, NewOfAnUnknownTypeLeavesTheIdAtMinusOne)
{
    // The 5 is a leftover value. A creation that fails must overwrite it, or the caller could go
    // on to use or delete list 5, which it never made.
    std::int16_t id = 5;
    EXPECT_EQ(NewStoreList(m_store, 200, &id), kErrStoreWrongType);
    EXPECT_EQ(id, -1);
    id = 5;
    EXPECT_EQ(NewStoreList(0, kObjectListType, &id), lc::kErrBadHandle);
    EXPECT_EQ(id, -1);
}

// ---- Delete --------------------------------------------------------------------------------

TEST_F(StoreListsTest, IdsThatNameNoListDeleteNothing)
{
    const std::int16_t other = ListWithOneRecord(1);
    // Both values mean that there is no list, and each comes back unchanged: 0 is not turned into
    // -1.
    for (const std::int16_t none : {std::int16_t{-1}, std::int16_t{0}}) {
        SCOPED_TRACE(none);
        std::int16_t id = none;
        EXPECT_EQ(DeleteStoreList(m_store, &id), lc::kNoErr);
        EXPECT_EQ(id, none);
        // Store 0 gives no error here, though NewStoreList answers kErrBadHandle for it: the id is
        // judged before the store is needed.
        EXPECT_EQ(DeleteStoreList(0, &id), lc::kNoErr) << "no store is asked";
    }
    EXPECT_EQ(FirstByte(other), 1) << "the store's lists are untouched";
}

TEST_F(StoreListsTest, ASuccessfulDeleteLeavesTheIdAtMinusOne)
{
    std::int16_t id = ListWithOneRecord(1);
    // The delete overwrites id, so the old number is kept to ask the store for it afterwards.
    const std::int16_t deleted = id;
    ASSERT_EQ(DeleteStoreList(m_store, &id), lc::kNoErr);
    EXPECT_EQ(id, -1);
    HSTORELIST list = 0;
    EXPECT_EQ(FSOpenList(m_store, deleted, 0, &list), kErrStoreNoList);
    EXPECT_EQ(DeleteStoreList(m_store, &id), lc::kNoErr) << "a second delete does nothing";
}

TEST_F(StoreListsTest, AFailedDeleteKeepsTheId)
{
    std::int16_t id = ListWithOneRecord(1);
    const std::int16_t kept = id;
    HSTORELIST list = 0;
    // One open handle is enough to block the delete, even a read-only one. Once it is closed,
    // FirstByte shows at the end that the list and its record survived.
    ASSERT_EQ(FSOpenList(m_store, id, 0, &list), lc::kNoErr);
    EXPECT_EQ(DeleteStoreList(m_store, &id), kErrStoreBusy);
    EXPECT_EQ(id, kept);
    ASSERT_EQ(FSCloseList(list), lc::kNoErr);

    // Unlike -1 and 0, an id that looks real but is not in the store is an error, and it stays in
    // the variable.
    std::int16_t unknown = 321;
    EXPECT_EQ(DeleteStoreList(m_store, &unknown), kErrStoreNoList);
    EXPECT_EQ(unknown, 321);
    EXPECT_EQ(DeleteStoreList(m_store, nullptr), lc::kErrRefused);
    EXPECT_EQ(FirstByte(kept), 1);
}

// ---- Open ----------------------------------------------------------------------------------

TEST_F(StoreListsTest, OpenClearsTheHandleFirst)
{
    const std::int16_t id = ListWithOneRecord(1);
    // One open that has to fail: the id and mode passed and the error expected.
    struct Case {
        std::int16_t id;
        std::int16_t mode;
        lc::ErrCode err;
        const char* what;
    };
    const Case cases[] = {
        {321, 0, kErrStoreNoList, "a list the store does not have"},
        {-1, 1, kErrStoreNoList, "no list"},
        {id, 2, kErrStoreBadArgument, "a mode that is neither 0 nor 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HSTORELIST list = 0x12345;   // a stale value the caller left there
        EXPECT_EQ(OpenStoreList(m_store, c.id, c.mode, &list), c.err);
        EXPECT_EQ(list, 0u);
    }
    EXPECT_EQ(OpenStoreList(m_store, id, 0, nullptr), lc::kErrRefused);
}

TEST_F(StoreListsTest, OpenModesAreWritableAndReadOnly)
{
    const std::int16_t id = ListWithOneRecord(1);
    HSTORELIST reader = 0;
    ASSERT_EQ(OpenStoreList(m_store, id, 0, &reader), lc::kNoErr);
    // Mode 0 refuses the insertion, and the count still being 1 shows that nothing was added
    // before the refusal.
    EXPECT_EQ(FSInsertElements(reader, -2, 1, 1, nullptr), kErrStoreReadOnly);
    EXPECT_EQ(FSGetListElementCount(reader), 1u);
    ASSERT_EQ(CloseStoreList(&reader), lc::kNoErr);

    HSTORELIST writer = 0;
    ASSERT_EQ(OpenStoreList(m_store, id, 1, &writer), lc::kNoErr);
    EXPECT_EQ(FSInsertElements(writer, -2, 1, 1, nullptr), lc::kNoErr);
    EXPECT_EQ(FSGetListElementCount(writer), 2u);
    ASSERT_EQ(CloseStoreList(&writer), lc::kNoErr);
}

// ---- Close ---------------------------------------------------------------------------------

// A handle holding a locked element is closed whole: the handle is 0, nothing keeps the list
// open (it can be deleted), and what was written through the element is kept.
TEST_F(StoreListsTest, CloseReleasesALockedElementAndTheHandle)
{
    std::int16_t id = ListWithOneRecord(1);
    HSTORELIST list = 0;
    ASSERT_EQ(OpenStoreList(m_store, id, 1, &list), lc::kNoErr);
    std::uint8_t* record = FSLockElement(list, 0, 0);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(FSGetListFlags(list) & kListLocked, 0);
    // No call marks the list as changed after this write, so it is the close that has to keep the
    // 9.
    record[0] = 9;

    // CloseStoreList sets list to 0, so the old value is copied first to show that the store no
    // longer knows it.
    const HSTORELIST closed = list;
    ASSERT_EQ(CloseStoreList(&list), lc::kNoErr);
    EXPECT_EQ(list, 0u);
    EXPECT_EQ(FSGetListFields(closed), nullptr) << "the handle is gone";
    EXPECT_EQ(FirstByte(id), 9);
    EXPECT_EQ(DeleteStoreList(m_store, &id), lc::kNoErr);
}

TEST_F(StoreListsTest, CloseOfAHandleWithoutALock)
{
    const std::int16_t id = ListWithOneRecord(1);
    HSTORELIST list = 0;
    ASSERT_EQ(OpenStoreList(m_store, id, 0, &list), lc::kNoErr);
    ASSERT_EQ(FSGetListFlags(list) & kListLocked, 0);
    EXPECT_EQ(CloseStoreList(&list), lc::kNoErr);
    EXPECT_EQ(list, 0u);
}

TEST_F(StoreListsTest, CloseOfNoHandleOrAStaleOne)
{
    // A handle of 0 is nothing to close and succeeds; a null pointer to the handle is refused.
    HSTORELIST none = 0;
    EXPECT_EQ(CloseStoreList(&none), lc::kNoErr);
    EXPECT_EQ(none, 0u);
    EXPECT_EQ(CloseStoreList(nullptr), lc::kErrRefused);

    const std::int16_t id = ListWithOneRecord(1);
    HSTORELIST list = 0;
    ASSERT_EQ(OpenStoreList(m_store, id, 0, &list), lc::kNoErr);
    // A second copy of the handle, as another owner might hold it. Closing the first leaves this
    // one naming nothing, so its own close fails.
    HSTORELIST stale = list;
    ASSERT_EQ(CloseStoreList(&list), lc::kNoErr);
    EXPECT_EQ(CloseStoreList(&stale), lc::kErrBadHandle);
    EXPECT_EQ(stale, 0u) << "a handle that would not close is cleared all the same";
}

}  // namespace
