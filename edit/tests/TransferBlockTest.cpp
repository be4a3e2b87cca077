// The object transfer block: a clipboard context flattened and rebuilt in another store with
// every list its records name made anew there, the per-stream limits, and blocks that lie about
// their own layout refused before the destination changes.
#include "edit/clipboard/TransferBlock.h"

#include "edit/clipboard/EditOps.h"
#include "platform/base/ByteOrder.h"
#include "platform/memory/FileSpec.h"
#include "store/PageRecords.h"
#include "store/StoreDescription.h"
#include "store/StoreLists.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// The list type given to a polygon's point list when AddPolygon makes one.
constexpr std::uint8_t kPointType = 17;
// Byte offset in a polygon's SEGMENT of the 16-bit reference to its point list. In a store it
// holds a list id. In a transfer block it holds the index of a table entry, so the read has to
// turn it back into a list id of the destination store.
constexpr std::size_t kPolygonPointsAt = 46;

// Reads a signed little-endian word at a byte offset, so a record can be looked into without a
// struct for its kind and without regard to alignment.
std::int16_t Word(const void* rec, std::size_t at)
{
    return static_cast<std::int16_t>(lc::LoadLE16(static_cast<const std::uint8_t*>(rec) + at));
}

// Pairs a publication built by PubFixture with a second, separate store. The two contexts name
// lists in different stores, so a list id carried over unchanged would point at the wrong list or
// at none.
class TransferBlockTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetEditOps();
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        GetPubContext(&m_source);
        STOREDESC desc;
        // The result of the creation is kept in a variable and checked after FreeStoreDesc,
        // because a failing ASSERT returns from SetUp at once and would skip the release.
        ASSERT_EQ(InitStoreDesc(&desc, false, true), lc::kNoErr);
        const lc::ErrCode made = FSCreateStore(&desc, &m_destStore);
        FreeStoreDesc(&desc);
        ASSERT_EQ(made, lc::kNoErr);
        m_dest = PUBCONTEXT{};
        m_dest.store = m_destStore;
        // The destination gets a list of the same type for every list the source has.
        for (std::int16_t PUBCONTEXT::*slot :
             {&PUBCONTEXT::pageListId, &PUBCONTEXT::contentListId, &PUBCONTEXT::storyListId}) {
            m_dest.*slot = -1;
            // Both -1 and 0 count as "no list" here. The destination slot then keeps the -1 set
            // just above.
            if (m_source.*slot == -1 || m_source.*slot == 0)
                continue;
            HSTORELIST list = 0;
            ASSERT_EQ(FSOpenList(m_source.store, m_source.*slot, 0, &list), lc::kNoErr);
            // The type has to be read while the list is open. It is what makes the new destination
            // list able to take the same records.
            const std::uint8_t type = FSGetListType(list);
            ASSERT_EQ(FSCloseList(list), lc::kNoErr);
            ASSERT_EQ(NewStoreList(m_destStore, type, &(m_dest.*slot)), lc::kNoErr);
        }
        // The remaining slots are cleared on both sides, which leaves the page, content and story
        // lists in play. A derived fixture that needs one of these must set it after this SetUp
        // has run.
        for (std::int16_t PUBCONTEXT::*slot :
             {&PUBCONTEXT::fontListId, &PUBCONTEXT::linkListId, &PUBCONTEXT::styleListId,
              &PUBCONTEXT::colorListId, &PUBCONTEXT::inkListId, &PUBCONTEXT::word16ListId,
              &PUBCONTEXT::layerListId, &PUBCONTEXT::type37ListId, &PUBCONTEXT::transformListId,
              &PUBCONTEXT::type7ListId, &PUBCONTEXT::ruleSetListId})
            m_source.*slot = m_dest.*slot = -1;
    }
    void TearDown() override
    {
        // The handle is still 0 when SetUp stopped before the store was made, and then there is
        // nothing to close.
        if (m_destStore) {
            EXPECT_EQ(FSCloseStore(m_destStore, 1), lc::kNoErr);
        }
        ResetEditOps();
    }

    // A polygon whose point list holds `points` points; its key.
    std::int32_t AddPolygon(int points)
    {
        std::int16_t id = -1;
        EXPECT_EQ(NewStoreList(m_pub.Store(), kPointType, &id), lc::kNoErr);
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(m_pub.Store(), id, 1, &list), lc::kNoErr);
        for (int i = 0; i < points; ++i) {
            // Each point is two 16-bit words, so the values tell both the point and the axis:
            // point 2 is (20, 40).
            const std::int16_t xy[2] = {static_cast<std::int16_t>(i * 10),
                                        static_cast<std::int16_t>(i * 20)};
            // Position -2 appends, so the points stand in the list in the order of the loop.
            EXPECT_EQ(FSInsertBytes(list, -2, 1, 0, xy), lc::kNoErr);
        }
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        // The callback below captures nothing, so the id reaches it through this static member. It
        // must be set before AddObject is called.
        s_points = id;
        return m_pub.AddObject(m_pub.PageObjects(), kSegKindPolygon, [](SEGMENT* seg) {
            lc::StoreLE16(reinterpret_cast<std::uint8_t*>(seg) + kPolygonPointsAt,
                          static_cast<std::uint16_t>(s_points));
        });
    }

    // Copies a whole destination list out as raw bytes, element size times count. An empty list
    // gives an empty vector and skips the read, which lets tests compare contents before and after
    // with a plain ==.
    std::vector<std::uint8_t> Records(std::int16_t listId) const
    {
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(m_destStore, listId, 0, &list), lc::kNoErr);
        std::vector<std::uint8_t> out(std::size_t{FSGetListElementSize(list)} *
                                      FSGetListElementCount(list));
        if (!out.empty()) {
            EXPECT_EQ(FSReadBytes(list, 0, FSGetListElementCount(list), out.data()), lc::kNoErr);
        }
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        return out;
    }

    static inline std::int16_t s_points = -1;
    PubFixture m_pub;
    PUBCONTEXT m_source{};
    PUBCONTEXT m_dest{};
    HSTORE m_destStore = 0;
};

TEST_F(TransferBlockTest, ObjectsComeBackWithTheirPointListsInTheDestinationStore)
{
    const std::int32_t box = m_pub.AddObject(m_pub.PageObjects(), kSegKindBox);
    const std::int32_t polygon = AddPolygon(3);
    // The extra bit 0x0100 is there to be dropped: the flags expected in the destination below are
    // kSlotHasObjects alone.
    m_source.flags = kSlotHasObjects | 0x0100;
    std::vector<std::uint8_t> block;
    ASSERT_EQ(WriteTransferBlock(m_source, &block), lc::kNoErr);
    ASSERT_EQ(ReadTransferBlock(block.data(), block.size(), &m_dest), lc::kNoErr);
    EXPECT_EQ(m_dest.flags, kSlotHasObjects);

    const std::vector<std::uint8_t> objects = Records(m_dest.pageListId);
    ASSERT_EQ(objects.size(), 2 * sizeof(SEGMENT));
    SEGMENT first{}, second{};
    std::memcpy(&first, objects.data(), sizeof first);
    std::memcpy(&second, objects.data() + sizeof first, sizeof second);
    EXPECT_EQ(std::int32_t{first.key}, box);
    EXPECT_EQ(std::int32_t{second.key}, polygon);
    // The value must be a usable list id in the destination store, since Records opens it there. A
    // leftover table index or source id would fail here or give other bytes.
    const std::int16_t points = Word(&second, kPolygonPointsAt);
    ASSERT_GT(points, 0);
    const std::vector<std::uint8_t> pts = Records(points);
    // Three points of two 16-bit words each make 12 bytes.
    ASSERT_EQ(pts.size(), 12u);
    // The third point starts at byte 2 * 4 = 8, with x = 2 * 10 = 20 there and y = 2 * 20 = 40 at
    // byte 10.
    EXPECT_EQ(Word(pts.data(), 8), 20);
    EXPECT_EQ(Word(pts.data(), 10), 40);
}

TEST_F(TransferBlockTest, EachStreamStopsAtItsLimit)
{
    // 254 objects are the most that one stream takes; the write below succeeds with them and fails
    // once a 255th is added.
    for (int i = 0; i < 254; ++i)
        m_pub.AddObject(m_pub.PageObjects(), kSegKindBox);
    std::vector<std::uint8_t> block;
    EXPECT_EQ(WriteTransferBlock(m_source, &block), lc::kNoErr);
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBox);
    EXPECT_EQ(WriteTransferBlock(m_source, &block), kErrTransferBlock);
    // The vector held the block of the successful write. A failed write must empty it, so that a
    // caller cannot put an outdated block on the clipboard.
    EXPECT_TRUE(block.empty());
}

// A block made from a good one by one change, and whether the read must refuse it.
struct Damage {
    // Names the case in the trace, so a failure in the loop tells which damage slipped through.
    const char* what;
    // Changes the copy in place and may also shorten it.
    std::function<void(std::vector<std::uint8_t>*)> apply;
};

TEST_F(TransferBlockTest, ADamagedBlockIsRefusedAndTheDestinationKeepsWhatItHad)
{
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBox);
    AddPolygon(2);
    std::vector<std::uint8_t> good;
    ASSERT_EQ(WriteTransferBlock(m_source, &good), lc::kNoErr);
    // The block starts with the table's offset in four bytes and its entry count in two. Both are
    // taken from the good block, since the damages need to find the table even where they
    // overwrite these fields.
    const std::uint32_t tableAt = lc::LoadLE32(good.data());
    const std::uint16_t count = lc::LoadLE16(good.data() + 4);
    // The cases below touch entries 0 and 1 and the polygon's reference to its point list, so the
    // table must have at least three entries for them to mean anything.
    ASSERT_GE(count, 3u);
    // Finds entry e in the copy being damaged. Within an entry the cases use the record size at
    // byte 1, the offset of the records at 3, their count at 7 and a word at 11 that marks it as
    // placed.
    auto entry = [tableAt](std::vector<std::uint8_t>* b, int e) {
        return b->data() + tableAt + std::size_t(e) * kTransferEntrySize;
    };
    // Each case breaks one rule of the layout and leaves the rest as written, so a refusal can be
    // put down to that rule. The signature is touched at byte 6, the version at byte 9, and two
    // list slots of the header at 10 + 6 and 10 + 84.
    const Damage damages[] = {
        {"short header", [](auto* b) { b->resize(100); }},
        {"no table", [tableAt](auto* b) { b->resize(tableAt + 5); }},
        {"wrong signature", [](auto* b) { (*b)[6] ^= 1; }},
        {"other version", [](auto* b) { (*b)[9] ^= 0x40; }},
        {"table inside the header", [](auto* b) { lc::StoreLE32(b->data(), 393); }},
        {"table past the end", [](auto* b) { lc::StoreLE32(b->data(), 0xFFFFFFF0u); }},
        {"more entries than the table holds", [](auto* b) { lc::StoreLE16(b->data() + 4, 0xFFFF); }},
        {"entry 0 changed", [&](auto* b) { entry(b, 0)[0] = 25; }},
        {"records past the data",
         [&](auto* b) { lc::StoreLE32(entry(b, 1) + 7, 0x7FFFFFFFu); }},
        {"records inside the header", [&](auto* b) { lc::StoreLE32(entry(b, 1) + 3, 10); }},
        {"offset and count wrap in 32 bits",
         [&](auto* b) {
             // The offset lies 256 bytes short of 2^32, so an end computed in 32 bits can wrap to
             // a small number that looks in range: 0xFFFFFF00 + 0x100 gives 0. The bounds check
             // has to hold without that wrap.
             lc::StoreLE32(entry(b, 1) + 3, 0xFFFFFF00u);
             lc::StoreLE32(entry(b, 1) + 7, 0x01000001u);
         }},
        {"entry already placed", [&](auto* b) { lc::StoreLE16(entry(b, 1) + 11, 3); }},
        {"wrong record size", [&](auto* b) { lc::StoreLE16(entry(b, 1) + 1, 200); }},
        {"objects placed twice",
         [](auto* b) { lc::StoreLE16(b->data() + 10 + 84, lc::LoadLE16(b->data() + 10 + 6)); }},
        {"reference to the header",
         [&](auto* b) {
             // Entry 1 holds the objects in the order they were added, the box and then the
             // polygon. Skipping one SEGMENT therefore lands on the polygon.
             const std::uint32_t at = lc::LoadLE32(entry(b, 1) + 3) + sizeof(SEGMENT);
             // Clearing both bytes first makes the little-endian word exactly 1 after the next
             // line, whatever index was there.
             lc::StoreLE16(b->data() + at + kPolygonPointsAt, 0);
             (*b)[at + kPolygonPointsAt] = 1;   // entry 1: the object list itself
         }},
        {"reference past the table",
         [&](auto* b) {
             const std::uint32_t at = lc::LoadLE32(entry(b, 1) + 3) + sizeof(SEGMENT);
             // 900 is far beyond the few entries this block has, so the index must be checked
             // before the table is read with it.
             lc::StoreLE16(b->data() + at + kPolygonPointsAt, 900);
         }},
    };
    // Something the destination held before stays as it was.
    HSTORELIST objects = 0;
    ASSERT_EQ(FSOpenList(m_destStore, m_dest.pageListId, 1, &objects), lc::kNoErr);
    SEGMENT held{};
    held.flags = kSegKindBox;
    ASSERT_EQ(FSInsertBytes(objects, -2, 1, 0, &held), lc::kNoErr);
    ASSERT_EQ(FSCloseList(objects), lc::kNoErr);
    const std::vector<std::uint8_t> before = Records(m_dest.pageListId);
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        // Each case starts from a fresh copy, so damages do not add up.
        std::vector<std::uint8_t> bad = good;
        d.apply(&bad);
        // Reset for each case, so that a flag set by one wrongly accepted block does not also fail
        // the cases after it.
        m_dest.flags = 0;
        EXPECT_NE(ReadTransferBlock(bad.data(), bad.size(), &m_dest), lc::kNoErr);
        // Compares the bytes and not just the count, so a record changed in place would show as
        // well.
        EXPECT_EQ(Records(m_dest.pageListId), before);
        EXPECT_EQ(m_dest.flags, 0);
    }
    // The untouched block still reads into the same destination, which shows that the refusals
    // came from the damage. The size is the one held record plus the two that were transferred.
    ASSERT_EQ(ReadTransferBlock(good.data(), good.size(), &m_dest), lc::kNoErr);
    EXPECT_EQ(Records(m_dest.pageListId).size(), 3 * sizeof(SEGMENT));
}

TEST_F(TransferBlockTest, OnlyOurOwnPoolFilesAreAccepted)
{
    std::string folder;
    ASSERT_EQ(ClipboardPoolFolder(&folder), lc::kNoErr);
    struct stat st {};
    // lstat reports on the name itself, so a link standing in for the folder would not pass with
    // the mode of its target. The mode must be 0700: access for the owner and nobody else.
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::string a, b;
    ASSERT_EQ(MakeClipboardPoolFile(&a), lc::kNoErr);
    ASSERT_EQ(MakeClipboardPoolFile(&b), lc::kNoErr);
    EXPECT_NE(a, b);
    EXPECT_TRUE(IsClipboardPoolFile(a));
    // The file name resembles a pool file's, but the place is wrong; the folder has to count, not
    // the name alone.
    const std::string elsewhere = testing::TempDir() + "/LCClip.tmp";
    std::ofstream(elsewhere) << "x";
    EXPECT_FALSE(IsClipboardPoolFile(elsewhere));
    // With a folder /t/x and a file /t/x/f this spells /t/x/../x/f. It leads to the genuine file
    // a, yet it is refused because of the way it is written.
    EXPECT_FALSE(IsClipboardPoolFile(folder + "/../" + folder.substr(folder.rfind('/') + 1) +
                                     a.substr(a.rfind('/'))));
    // A link inside the right folder with a fitting name, but leading to the file outside. The
    // check must look at the link itself and not follow it. Any leftover is unlinked first, since
    // symlink fails on an existing name.
    const std::string link = folder + "/LCClip-abcdef.tmp";
    ::unlink(link.c_str());
    ASSERT_EQ(::symlink(elsewhere.c_str(), link.c_str()), 0);
    EXPECT_FALSE(IsClipboardPoolFile(link));
    ::unlink(link.c_str());
    ::unlink(a.c_str());
    ::unlink(b.c_str());
    ::unlink(elsewhere.c_str());
}

}  // namespace

namespace {

// Paths the readPool hook was called with. The hook captures nothing and reaches this through a
// function; the list lives on between tests, so it is cleared before a read whose calls are
// counted.
std::vector<std::string>& PoolsRead()
{
    static std::vector<std::string> paths;
    return paths;
}

// The id pairs given to the latest readPool call; the hook replaces them each time instead of
// adding to them.
std::vector<TransferObjectId>& IdsRead()
{
    static std::vector<TransferObjectId> ids;
    return ids;
}

// The source holds one embedded object (a box and its link record kept in the object pool).
class EmbeddedTransferTest : public TransferBlockTest {
protected:
    static constexpr std::int32_t kCarriedId = 4242;
    void SetUp() override
    {
        // Must come first: the base SetUp creates the stores and sets both linkListId slots to -1,
        // which would undo the lists made below.
        TransferBlockTest::SetUp();
        constexpr std::uint8_t kLinkType = 16;
        ASSERT_EQ(NewStoreList(m_pub.Store(), kLinkType, &m_source.linkListId), lc::kNoErr);
        ASSERT_EQ(NewStoreList(m_destStore, kLinkType, &m_dest.linkListId), lc::kNoErr);
        HSTORELIST links = 0;
        ASSERT_EQ(FSOpenList(m_pub.Store(), m_source.linkListId, 1, &links), lc::kNoErr);
        std::uint8_t link[332] = {};
        link[318] = 2;                       // kept in the publication's object pool
        // A nonzero value, so the test can see that the read sets this field to 0 in the placed
        // record.
        lc::StoreLE32(link + 322, 77);
        // The id at byte 328 ties the record to its object in the pool. It is kept on transfer
        // unless the destination list already has it.
        lc::StoreLE32(link + 328, kCarriedId);
        for (std::size_t at : {312, 314, 316, 326})
            lc::StoreLE16(link + at, 0xFFFF);
        ASSERT_EQ(FSInsertBytes(links, -2, 1, 0, link), lc::kNoErr);
        ASSERT_EQ(FSCloseList(links), lc::kNoErr);
        m_pub.AddObject(m_pub.PageObjects(), kSegKindBox);
    }
};

TEST_F(EmbeddedTransferTest, AnEmbeddedObjectBringsItsPoolFileFromOurFolderOnly)
{
    TransferPoolHooks pool;
    pool.writePool = [](const PUBCONTEXT&, const char* path) {
        std::ofstream(path) << "pool";
        return lc::kNoErr;
    };
    pool.readPool = [](const char* path, PUBCONTEXT*, const TransferObjectId* ids, std::size_t count) {
        PoolsRead().push_back(path);
        IdsRead().assign(ids, ids + count);
        return lc::kNoErr;
    };
    // A missing output vector is reported as an error even when the hooks are complete.
    EXPECT_NE(WriteTransferBlock(m_source, nullptr, pool), lc::kNoErr);
    std::vector<std::uint8_t> block;
    // An embedded object cannot be written without a hook to store its pool, so the write is
    // refused and not made without the pool.
    EXPECT_EQ(WriteTransferBlock(m_source, &block, TransferPoolHooks{}), lc::kErrRefused);
    ASSERT_EQ(WriteTransferBlock(m_source, &block, pool), lc::kNoErr);
    _FILESPEC spec{};
    // Copied out with memcpy because the spec lies at a byte offset in the block that need not
    // suit the struct's alignment.
    std::memcpy(&spec, block.data() + kTransferPoolSpecAt, sizeof spec);
    const std::string written = spec.path;
    EXPECT_TRUE(IsClipboardPoolFile(written));

    // A block naming a file elsewhere is refused, and what it placed goes again.
    std::vector<std::uint8_t> forged = block;
    const std::string elsewhere = testing::TempDir() + "/LCClip.tmp";
    std::ofstream(elsewhere) << "not ours";
    // The path starts 16 bytes into the spec. The whole field is zeroed first, so the new path is
    // terminated and no tail of a longer old one remains.
    std::memset(forged.data() + kTransferPoolSpecAt + 16, 0, kFileSpecPathSize);
    std::memcpy(forged.data() + kTransferPoolSpecAt + 16, elsewhere.c_str(), elsewhere.size());
    PoolsRead().clear();
    EXPECT_EQ(ReadTransferBlock(forged.data(), forged.size(), &m_dest, pool), lc::kErrRefused);
    // The refusal must come before the hook runs, so the foreign file is never handed to the code
    // that reads pools.
    EXPECT_TRUE(PoolsRead().empty());
    EXPECT_TRUE(Records(m_dest.pageListId).empty());
    EXPECT_TRUE(Records(m_dest.linkListId).empty());

    ASSERT_EQ(ReadTransferBlock(block.data(), block.size(), &m_dest, pool), lc::kNoErr);
    ASSERT_EQ(PoolsRead().size(), 1u);
    EXPECT_EQ(PoolsRead()[0], written);
    const std::vector<std::uint8_t> placed = Records(m_dest.linkListId);
    ASSERT_EQ(placed.size(), 332u);
    EXPECT_EQ(lc::LoadLE32(placed.data() + 322), 0u);
    ASSERT_EQ(IdsRead().size(), 1u);
    EXPECT_EQ(IdsRead()[0].carried, kCarriedId);
    // The destination list was empty, so 4242 was free and the carried and placed ids are equal.
    EXPECT_EQ(IdsRead()[0].placed, kCarriedId);

    // Read again into the same list, which now holds the carried id: the second record gets
    // another, and the pool read is told which.
    PoolsRead().clear();
    ASSERT_EQ(ReadTransferBlock(block.data(), block.size(), &m_dest, pool), lc::kNoErr);
    ASSERT_EQ(PoolsRead().size(), 1u);
    const std::vector<std::uint8_t> both = Records(m_dest.linkListId);
    ASSERT_EQ(both.size(), 2 * 332u);
    // The newly read record stands ahead of the one already there: record 0 has the new id, and
    // record 1, starting at byte 332, still has 4242.
    const auto again = static_cast<std::int32_t>(lc::LoadLE32(both.data() + 328));
    EXPECT_NE(again, kCarriedId);
    EXPECT_EQ(static_cast<std::int32_t>(lc::LoadLE32(both.data() + 332 + 328)), kCarriedId);
    ASSERT_EQ(IdsRead().size(), 1u);
    EXPECT_EQ(IdsRead()[0].carried, kCarriedId);
    EXPECT_EQ(IdsRead()[0].placed, again);
    ::unlink(written.c_str());
    ::unlink(elsewhere.c_str());
}

}  // namespace

namespace {

// Uses lstat, so a link counts as existing even if its target is gone.
bool Exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Sets access and modification time 3600 seconds back, making a file look old enough for the sweep
// without waiting.
void Backdate(const std::string& path)
{
    const timeval hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimes(path.c_str(), hourAgo), 0);
}

// The clipboard folder under a temporary folder of this test's own, so that other programs'
// pool files are not swept.
class PoolFolderTest : public EmbeddedTransferTest {
protected:
    void SetUp() override
    {
        const char* was = std::getenv("TMPDIR");
        // Copied into a string because the pointer from getenv may not outlive the setenv below.
        // An unset variable is kept as an empty string.
        m_oldTmp = was ? was : "";
        m_tmp = testing::TempDir() + "/pool-sweep-" + std::to_string(::getpid());
        ::mkdir(m_tmp.c_str(), 0700);
        ::setenv("TMPDIR", m_tmp.c_str(), 1);
        // Runs after TMPDIR is changed, so that whatever looks up the clipboard folder from here
        // on finds the test's own.
        EmbeddedTransferTest::SetUp();
    }
    void TearDown() override
    {
        // Has to run while TMPDIR still names the test's folder, before the old value is put back
        // below.
        ReleaseClipboardPoolFiles();
        EmbeddedTransferTest::TearDown();
        if (m_oldTmp.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", m_oldTmp.c_str(), 1);
    }
    std::string m_oldTmp;
    std::string m_tmp;
};

TEST_F(PoolFolderTest, PoolFilesGoWhenNoClipboardHoldsThem)
{
    TransferPoolHooks pool;
    pool.writePool = [](const PUBCONTEXT&, const char* path) {
        std::ofstream(path) << "pool";
        return lc::kNoErr;
    };
    std::vector<std::uint8_t> block;
    ASSERT_EQ(WriteTransferBlock(m_source, &block, pool), lc::kNoErr);
    _FILESPEC spec{};
    std::memcpy(&spec, block.data() + kTransferPoolSpecAt, sizeof spec);
    // Made by the write itself, which is why this process counts as holding it until the release.
    const std::string held = spec.path;
    ASSERT_TRUE(IsClipboardPoolFile(held));

    std::string folder, ended, fresh;
    ASSERT_EQ(ClipboardPoolFolder(&folder), lc::kNoErr);
    ASSERT_EQ(MakeClipboardPoolFile(&ended), lc::kNoErr);   // left by a program that ended
    ASSERT_EQ(MakeClipboardPoolFile(&fresh), lc::kNoErr);   // another program is writing it
    const std::string other = folder + "/notes.txt";
    std::ofstream(other) << "not a pool file";
    // Three files become an hour old and fresh keeps its present time, so age alone cannot explain
    // which of them survive the sweep.
    for (const std::string& path : {held, ended, other})
        Backdate(path);

    // Old pool files that nobody here holds are removed. The held one stays despite its age, fresh
    // stays because it is recent, and notes.txt stays because its name is not a pool file's.
    SweepClipboardPoolFiles();
    EXPECT_TRUE(Exists(held));
    EXPECT_FALSE(Exists(ended));
    EXPECT_TRUE(Exists(fresh));
    EXPECT_TRUE(Exists(other));

    // Gives up what this process wrote to a clipboard. The file fresh came straight from
    // MakeClipboardPoolFile and not from a block write, so it is not among them and remains.
    ReleaseClipboardPoolFiles();
    EXPECT_FALSE(Exists(held));
    EXPECT_TRUE(Exists(fresh));
    ::unlink(fresh.c_str());
    ::unlink(other.c_str());
}

}  // namespace
