/*
 * Exercises the object pool, a storage inside a publication's compound file that holds one
 * sub-storage per object, named by the object's id. Most tests build source and target files
 * through the fixture, fill them with plain storage calls, run a pool operation and then compare
 * element names, sizes or error codes. The roots are transacted, so a test that reopens a file
 * first closes the pool and commits the root; otherwise the changes would be lost. Handles are
 * released from the inside out: streams, objects, pool, root.
 */
#include "exchange/ole/ObjectPool.h"

#include "store/StorageCallbacks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A transacted root holds changes back until StorageCommit; releasing it without a commit drops
// them.
constexpr std::uint32_t kRootMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED;
// Elements inside a root are opened for exclusive use, as structured storage demands, so a handle
// must be released before the same element can be opened again.
constexpr std::uint32_t kSubMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

// Publication-like compound files in a scratch folder; each spec holds its open root in the
// storage field, as the store's open callback leaves it.
class ObjectPoolTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/lc-pool-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        // The files are closed before their folder is deleted. The error_code overload keeps a
        // failed deletion from throwing out of the teardown.
        for (_FILESPEC& spec : m_specs)
            Close(&spec);
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    std::string File(const std::string& name) const { return m_dir + "/" + name; }

    // A new file under `name`, opened read-write into a spec the fixture keeps.
    _FILESPEC& Create(const std::string& name)
    {
        // The deque keeps references to earlier specs valid as more are added, so a test can hold
        // source and target at once; a growing vector would move them.
        _FILESPEC& spec = m_specs.emplace_back();
        HSTORAGE root = 0;
        // This has to be EXPECT: the ASSERT macros return without a value, which a function
        // returning a reference cannot do.
        EXPECT_EQ(StgCreateDocfile(File(name).c_str(), STGM_CREATE | kRootMode, &root), S_OK);
        spec.storage = root;
        return spec;
    }
    // Closes without committing, so what should be found again needs a Commit first. The mode
    // decides whether the reopened root takes changes.
    void Reopen(_FILESPEC* spec, const std::string& name, std::uint32_t mode)
    {
        Close(spec);
        HSTORAGE root = 0;
        ASSERT_EQ(StgOpenStorage(File(name).c_str(), mode, &root), S_OK);
        spec->storage = root;
    }
    static void Commit(_FILESPEC* spec) { ASSERT_EQ(StorageCommit(spec->storage, 0), S_OK); }
    // The pool lives inside the root and goes first. Clearing the field lets the teardown close a
    // spec again without releasing its root twice.
    static void Close(_FILESPEC* spec)
    {
        ClosePubObjectPool(spec);
        if (spec->storage)
            IgnoreResult(StorageRelease(spec->storage), "test teardown");
        spec->storage = 0;
    }

    static void AddStream(HSTORAGE parent, const char* name, std::size_t size)
    {
        HSTREAM stream = 0;
        ASSERT_EQ(StorageCreateStream(parent, name, kSubMode, &stream), S_OK);
        const std::vector<std::uint8_t> bytes(size, 0x5A);
        std::uint32_t done = 0;
        // A size of 0 still creates the stream but skips the write, which gives the size test its
        // empty stream.
        if (size) {
            ASSERT_EQ(StreamWrite(stream, bytes.data(), static_cast<std::uint32_t>(size), &done),
                      S_OK);
        }
        ASSERT_EQ(StreamRelease(stream), S_OK);
    }
    // With a null stream name the storage stays empty. The new storage is released here, so the
    // tests can open it by name afterwards.
    static void AddStorage(HSTORAGE parent, const char* name, const char* stream, std::size_t size)
    {
        HSTORAGE sub = 0;
        ASSERT_EQ(StorageCreateStorage(parent, name, kSubMode, &sub), S_OK);
        if (stream)
            AddStream(sub, stream, size);
        ASSERT_EQ(StorageRelease(sub), S_OK);
    }
    // Storages get a trailing slash so that a comparison also tells the kind of element. Sorting
    // makes the result independent of the enumeration order.
    static std::vector<std::string> Names(HSTORAGE storage)
    {
        std::vector<StorageElementInfo> elements;
        EXPECT_EQ(StorageEnumElements(storage, &elements), S_OK);
        std::vector<std::string> names;
        for (const StorageElementInfo& e : elements)
            names.push_back(e.name + (e.type == STGTY_STORAGE ? "/" : ""));
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string m_dir;
    std::deque<_FILESPEC> m_specs{};
};

TEST(ObjectPoolNames, MapStorageErrorFollowsTheTable)
{
    struct Case {
        std::uint32_t failure;
        lc::ErrCode code;
    };
    const Case cases[] = {
        {0x80030002u, 2},     {0x80030004u, 4},     {0x80030005u, 7251},
        {0x80030008u, 16385}, {0x80030019u, 7249},  {0x80030050u, 7237},
        {0x80030070u, 99},    {0x80030100u, 7252},  {0xE0030002u, 2},   // masked bits
        {0x80030003u, -1},    {0x80004005u, -1},    {0x80030102u, -1},
    };
    // Failures outside the table give -1. 0xE0030002 differs from 0x80030002 only in bits 29 and
    // 30, and both must give 2.
    for (const Case& c : cases)
        EXPECT_EQ(MapStorageError(static_cast<HRESULT>(c.failure)), c.code) << std::hex
                                                                             << c.failure;
}

TEST(ObjectPoolNames, FormatStorageNameNeedsRoomForThirtyTwoCharacters)
{
    char name[40] = "untouched";
    // The size is checked before the digits are known: "12" would fit easily, but 32 bytes are
    // refused and the buffer is left alone. 33 bytes hold 32 characters and the terminator.
    EXPECT_EQ(FormatStorageName(12, name, 32), -1);
    EXPECT_STREQ(name, "untouched");
    // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit an int
    // before the minus sign is applied.
    ASSERT_EQ(FormatStorageName(-2147483647 - 1, name, 33), 0);
    EXPECT_STREQ(name, "-2147483648");
    ASSERT_EQ(FormatStorageName(7, name, 33), 0);
    EXPECT_STREQ(name, "7");
}

TEST_F(ObjectPoolTest, OpenCreateAndReopenFollowTheCallersPattern)
{
    _FILESPEC& spec = Create("pub.g65");
    EXPECT_EQ(OpenPubObjectPool(&spec), kPoolMissing);
    EXPECT_EQ(GetPubObjectPool(&spec), 0u);
    EXPECT_EQ(CommitPubObjectPool(&spec), -1);
    ASSERT_EQ(CreatePubObjectPool(&spec), 0);
    const HSTORAGE pool = GetPubObjectPool(&spec);
    ASSERT_NE(pool, 0u);
    EXPECT_EQ(OpenPubObjectPool(&spec), 0);
    EXPECT_EQ(GetPubObjectPool(&spec), pool) << "a second open keeps the one holder";
    // Creating over an open pool gives -1, while a closed pool already in the file gives
    // kPoolExists further down, so a caller can tell the two apart.
    EXPECT_EQ(CreatePubObjectPool(&spec), -1);

    HSTORAGE object = 0;
    for (std::int32_t id : {1, 7}) {
        ASSERT_EQ(CreateObjectStorage(pool, id, &object), 0);
        AddStream(object, "\x01Ole10Native", 100);
        ASSERT_EQ(ReleaseSubStorage(pool, object), 0);
    }
    EXPECT_EQ(DestroyObjectStorage(pool, 99), 0) << "an object without data is already gone";
    // 7237 is what the table gives for 0x80030050, the name being taken. The handle still holds
    // the value from the loop, so the 0 expected next shows that a failed create clears it.
    EXPECT_EQ(CreateObjectStorage(pool, 7, &object), 7237);
    EXPECT_EQ(object, 0u);
    // The pool is committed and closed first, then the root; the reopened file shows the objects
    // only because both steps ran.
    ASSERT_EQ(CommitPubObjectPool(&spec), 0);
    ClosePubObjectPool(&spec);
    EXPECT_EQ(CreatePubObjectPool(&spec), kPoolExists) << "the file holds a closed pool";
    Commit(&spec);

    Reopen(&spec, "pub.g65", STGM_READ | STGM_SHARE_EXCLUSIVE);
    ASSERT_EQ(OpenPubObjectPool(&spec), 0);
    EXPECT_EQ(Names(GetPubObjectPool(&spec)), (std::vector<std::string>{"1/", "7/"}));
    ASSERT_EQ(OpenObjectStorage(GetPubObjectPool(&spec), 7, &object), 0);
    std::uint32_t bytes = 0;
    EXPECT_EQ(GetStorageSize(object, &bytes), 0);
    EXPECT_EQ(bytes, 100u);
    ASSERT_EQ(ReleaseSubStorage(GetPubObjectPool(&spec), object), 0);
    // 7251 is the table's code for 0x80030005, access denied: the pool opens from a read-only
    // root, but creating in it fails.
    EXPECT_EQ(CreateObjectStorage(GetPubObjectPool(&spec), 8, &object), 7251)
        << "a pool read from a file opened for reading takes no new object";
    EXPECT_EQ(ReleaseSubStorage(0, 0), -1);
    EXPECT_EQ(OpenObjectStorage(0, 1, &object), -1);
}

// A copy into a file that already holds a pool (closed) adds the objects to it; before, such a
// target refused the copy and the objects were lost.
TEST_F(ObjectPoolTest, CopyIntoAFileWithAClosedPoolKeepsBothSetsOfObjects)
{
    _FILESPEC& source = Create("source.g65");
    _FILESPEC& target = Create("target.g65");
    ASSERT_EQ(OpenOrCreatePubObjectPool(&source), 0);
    AddStorage(GetPubObjectPool(&source), "3", "\x02OlePres000", 40);
    // This name is no object id, so finding it in the target shows that the copy takes the pool's
    // other storages along too.
    AddStorage(GetPubObjectPool(&source), "HyperContent", "ObjectList", 8);
    ClosePubObjectPool(&source);
    ASSERT_EQ(OpenOrCreatePubObjectPool(&target), 0);
    AddStorage(GetPubObjectPool(&target), "9", "\x01Ole10Native", 12);
    ClosePubObjectPool(&target);

    ASSERT_EQ(CopyPubObjectPool(&source, &target), 0);
    EXPECT_EQ(GetPubObjectPool(&source), 0u) << "opened for the copy, closed after it";
    // The copy leaves the target's pool open, unlike the source's, so the caller has to close it
    // before committing the root.
    ASSERT_NE(GetPubObjectPool(&target), 0u);
    ClosePubObjectPool(&target);
    Commit(&target);
    Reopen(&target, "target.g65", STGM_READ | STGM_SHARE_EXCLUSIVE);
    ASSERT_EQ(OpenPubObjectPool(&target), 0);
    EXPECT_EQ(Names(GetPubObjectPool(&target)),
              (std::vector<std::string>{"3/", "9/", "HyperContent/"}));

    // The hyper-content code opens the pool on its own once the pool is closed.
    ClosePubObjectPool(&target);
    HSTORAGE pool = 0;
    // An exclusive open would fail if the pool's handle were still held, so this also proves that
    // ClosePubObjectPool released it.
    ASSERT_EQ(StorageOpenStorage(target.storage, kObjectPoolName, STGM_READ | STGM_SHARE_EXCLUSIVE,
                                 &pool),
              S_OK);
    IgnoreResult(StorageRelease(pool), "looked");

    // A source without a pool counts as success, even with a target that is open just for reading.
    // A zero pool handle, in contrast, is an error.
    _FILESPEC& empty = Create("empty.g65");
    EXPECT_EQ(CopyPubObjectPool(&empty, &target), 0) << "no pool, nothing to copy";
    EXPECT_EQ(CopyPoolStorage(0, &target), -1);
}

TEST_F(ObjectPoolTest, CopyObjectStorageTakesTheNewIdInTheTarget)
{
    _FILESPEC& source = Create("a.g65");
    _FILESPEC& target = Create("b.g65");
    ASSERT_EQ(OpenOrCreatePubObjectPool(&source), 0);
    AddStorage(GetPubObjectPool(&source), "5", "\x01Ole10Native", 3000);
    // The target has no pool yet; the copy creates it and leaves it open, as the next lines use it
    // without opening it.
    ASSERT_EQ(CopyObjectStorage(GetPubObjectPool(&source), 5, &target, 21), 0);
    EXPECT_EQ(Names(GetPubObjectPool(&target)), (std::vector<std::string>{"21/"}));
    HSTORAGE copied = 0;
    ASSERT_EQ(OpenObjectStorage(GetPubObjectPool(&target), 21, &copied), 0);
    std::uint32_t bytes = 0;
    EXPECT_EQ(GetStorageSize(copied, &bytes), 0);
    EXPECT_EQ(bytes, 3000u);
    ASSERT_EQ(ReleaseSubStorage(GetPubObjectPool(&target), copied), 0);
    EXPECT_EQ(CopyObjectStorage(GetPubObjectPool(&source), 6, &target, 22), 2)
        << "a missing source object";
    // Id 21 was filled by the first copy, so a second copy to it is refused with the code for a
    // taken name.
    EXPECT_EQ(CopyObjectStorage(GetPubObjectPool(&source), 5, &target, 21), 7237);
}

TEST_F(ObjectPoolTest, CopyRootElementsLeavesOutJustThePoolAndTheMainStream)
{
    _FILESPEC& source = Create("s.g65");
    _FILESPEC& target = Create("t.g65");
    AddStream(source.storage, kMainStreamName, 10);
    AddStorage(source.storage, kObjectPoolName, "x", 1);
    AddStream(source.storage, "Other", 2000);
    AddStorage(source.storage, "Extra", "inner", 5);
    ASSERT_EQ(CopyRootElements(&source, &target), 0);
    // No commit is needed here, since the names are read through the same open root that received
    // the copies.
    EXPECT_EQ(Names(target.storage), (std::vector<std::string>{"Extra/", "Other"}));

    // Same names with the other element kind are copied.
    _FILESPEC& odd = Create("odd.g65");
    _FILESPEC& oddTarget = Create("oddt.g65");
    // The kinds are swapped: a storage under the main stream's name and a stream under the pool's.
    // Elements are left out by name and kind together, so both must arrive.
    AddStorage(odd.storage, kMainStreamName, "y", 3);
    AddStream(odd.storage, kObjectPoolName, 4);
    ASSERT_EQ(CopyRootElements(&odd, &oddTarget), 0);
    EXPECT_EQ(Names(oddTarget.storage), (std::vector<std::string>{"Leafcraft/", "ObjectPool"}));

    _FILESPEC closed{};
    EXPECT_EQ(CopyRootElements(&closed, &target), -1);
}

TEST_F(ObjectPoolTest, StorageSizeAddsNestedStreams)
{
    _FILESPEC& spec = Create("size.g65");
    ASSERT_EQ(OpenOrCreatePubObjectPool(&spec), 0);
    const HSTORAGE pool = GetPubObjectPool(&spec);
    HSTORAGE object = 0;
    ASSERT_EQ(CreateObjectStorage(pool, 4, &object), 0);
    AddStream(object, "a", 700);
    AddStorage(object, "inner", "b", 5000);
    AddStream(object, "empty", 0);
    // Starting at 1 shows that the size is set and not added to: 700 + 5000 + 0 must give 5700,
    // not 5701.
    std::uint32_t bytes = 1;
    ASSERT_EQ(GetStorageSize(object, &bytes), 0);
    EXPECT_EQ(bytes, 5700u);
    ASSERT_EQ(ReleaseSubStorage(pool, object), 0);
    EXPECT_EQ(GetStorageSize(0, &bytes), -1);
}

}  // namespace

namespace {

// A publication without a file keeps its objects in a pool of its own until the store's copy
// at its first save carries them into the new file.
TEST_F(ObjectPoolTest, APublicationWithoutAFileKeepsItsPoolUntilItsFirstSave)
{
    // An empty spec has no root storage, which is what marks a publication without a file here.
    // Opening finds no pool, but OpenOrCreate makes a private one.
    _FILESPEC untitled{};
    EXPECT_EQ(OpenPubObjectPool(&untitled), kPoolMissing);
    ASSERT_EQ(OpenOrCreatePubObjectPool(&untitled), 0);
    const HSTORAGE pool = GetPubObjectPool(&untitled);
    ASSERT_NE(pool, 0u);
    AddStorage(pool, "4", "\x01Ole10Native", 64);
    // For a pool inside a file this call clears the handle; for the private pool it must not,
    // because no file holds the objects yet.
    ClosePubObjectPool(&untitled);
    EXPECT_EQ(GetPubObjectPool(&untitled), pool) << "kept while the publication lives";

    _FILESPEC& saved = Create("first-save.g65");
    _FILESPEC copy = untitled;   // the store hands the callback a copy of its spec
    // The copied spec carries the same pool handle, so the objects are reached through it just as
    // through the original.
    ASSERT_EQ(CopyPubObjectPool(&copy, &saved), 0);
    ClosePubObjectPool(&saved);
    Commit(&saved);
    Reopen(&saved, "first-save.g65", STGM_READ | STGM_SHARE_EXCLUSIVE);
    ASSERT_EQ(OpenPubObjectPool(&saved), 0);
    EXPECT_EQ(Names(GetPubObjectPool(&saved)), (std::vector<std::string>{"4/"}));

    _FILESPEC nothing{};
    EXPECT_EQ(CopyPubObjectPool(&nothing, &saved), 0) << "no file and no objects";
}

}  // namespace
