// The structured-storage calls on real files: modes, names, locks, transactions, handles,
// stream positions and sizes, enumeration and copies.
#include "platform/ole/Storage.h"

#include "platform/ole/tests/OleTestSupport.h"
#include "platform/ole/CompoundFormatInternal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace oletest;

// Roots and elements use separate modes. The two root modes differ in more than access: kRootEdit
// adds STGM_TRANSACTED, so changes made through it reach the file only with StorageCommit, while a
// root made with kCreateDirect writes them when it is released.
constexpr std::uint32_t kRootRead = STGM_READ | STGM_SHARE_EXCLUSIVE;
constexpr std::uint32_t kRootEdit = STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED;
constexpr std::uint32_t kCreateDirect = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
// Element modes leave out STGM_TRANSACTED, because opening an element with it gives
// STG_E_INVALIDFLAG. Both name STGM_SHARE_EXCLUSIVE, since an element mode without it is refused
// as well.
constexpr std::uint32_t kElementEdit = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr std::uint32_t kElementRead = STGM_READ | STGM_SHARE_EXCLUSIVE;

// Googletest builds a new fixture for each test, so every test starts with its own scratch
// directory and with no file at m_path until it makes one. Tests build or change that file through
// the storage calls, release their handles, and then compare what ReadBack finds with an expected
// Tree put in the same order by Sorted.
class StorageApiTest : public testing::Test {
protected:
    // The fatal assertion leaves this helper only. If the file can't be made, the failure is
    // recorded but the calling test goes on to its next line.
    void MakeSample() { ASSERT_EQ(MakeFile(m_path, m_sample), S_OK); }

    // Uses EXPECT because googletest's fatal assertions need a function that returns void. The
    // tests call it once their writing root has been released, so it sees what ended up in the
    // file and not what a handle still holds.
    Tree ReadBack() const
    {
        Tree tree;
        EXPECT_EQ(ReadFile(m_path, &tree), S_OK);
        return tree;
    }

    // Reads from offset 0 whatever the position was, and leaves the position at the end of the
    // stream. A test that reads or writes afterwards has to seek first unless it wants to go on
    // from there.
    static std::vector<std::uint8_t> ReadAll(HSTREAM stream)
    {
        std::uint64_t size = 0;
        EXPECT_EQ(StreamGetSize(stream, &size), S_OK);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        EXPECT_EQ(StreamSeek(stream, 0, STREAM_SEEK_SET, nullptr), S_OK);
        std::uint32_t done = 0;
        EXPECT_EQ(StreamRead(stream, bytes.data(), static_cast<std::uint32_t>(size), &done), S_OK);
        EXPECT_EQ(done, size);
        return bytes;
    }

    // Writes at the stream's current position, not at its start or end, so two calls in a row put
    // their bytes one after the other.
    static void Write(HSTREAM stream, const std::vector<std::uint8_t>& bytes)
    {
        std::uint32_t done = 0;
        ASSERT_EQ(StreamWrite(stream, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &done), S_OK);
        ASSERT_EQ(done, bytes.size());
    }

    // What a child process gets when it opens the file exclusively.
    HRESULT OpenInChild(std::uint32_t mode) const
    {
        // The child opens the file for itself, so the result shows what another process would get
        // while this one holds its handles.
        const pid_t pid = ::fork();
        if (pid == 0) {
            HSTORAGE root = 0;
            const HRESULT hr = StgOpenStorage(m_path.c_str(), mode, &root);
            // An HRESULT doesn't fit the eight bits of an exit status, so the outcome is sent as
            // 0, 1 or 2. _exit skips the exit handlers and the flushing of stdio buffers copied
            // from the test process. The child doesn't release its root; whatever it opened is
            // closed when the process ends, so it holds no lock after waitpid returns.
            _exit(hr == S_OK ? 0 : hr == STG_E_SHAREVIOLATION ? 1 : 2);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Code 3 stands for a child that was ended by a signal. Like code 2, it becomes E_FAIL, so
        // it can't pass for a share violation.
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 3;
        return code == 0 ? S_OK : code == 1 ? STG_E_SHAREVIOLATION : E_FAIL;
    }

    // Must stay above m_path: members are initialised in the order of declaration, and m_path asks
    // m_dir for its name.
    ScratchDir m_dir;
    std::string m_path = m_dir.File("pub.lc");
    // The sizes fall on both sides of the compound format's 4096-byte cutoff: 9000 bytes are
    // stored in ordinary sectors and 100 bytes in the mini stream. A storage comes before the
    // elements inside it, and a path uses a slash, which can't be part of an element name.
    Tree m_sample = Tree{
        {"Leafcraft", false, Pattern(9000, 1), 0},
        {"Pool", true, {}, 0},
        {"Pool/Object", false, Pattern(100, 2), 0},
    };
};

TEST_F(StorageApiTest, RoundTripsStreamsAtEveryBoundaryOfTheFormat)
{
    const Tree tree = BoundaryTree();
    ASSERT_EQ(MakeFile(m_path, tree), S_OK);
    // ReadBack returns the elements in sorted order, so the expected tree has to be sorted too
    // before the two can be equal.
    EXPECT_EQ(ReadBack(), Sorted(tree));
    EXPECT_EQ(CheckStrict(m_path), S_OK);
    EXPECT_EQ(m_dir.Names(), std::vector<std::string>{"pub.lc"}) << "no new file is left beside it";
}

TEST_F(StorageApiTest, CommitReplacesTheFileWhole)
{
    MakeSample();
    HSTORAGE root = 0;
    ASSERT_EQ(StgOpenStorage(m_path.c_str(), kRootEdit, &root), S_OK);
    HSTREAM stream = 0;
    // The stream is opened before both commits and read after them, so its handle has to follow
    // the data from the old file to the new one.
    ASSERT_EQ(StorageOpenStream(root, "Leafcraft", kElementEdit, &stream), S_OK);
    ASSERT_EQ(StreamSetSize(stream, 0), S_OK);
    Write(stream, Pattern(123456, 7));
    // Destroying a storage takes its contents along: the expected tree below has neither Pool nor
    // Pool/Object.
    ASSERT_EQ(StorageDestroyElement(root, "Pool"), S_OK);
    HSTREAM added = 0;
    ASSERT_EQ(StorageCreateStream(root, "Added", kElementEdit, &added), S_OK);
    Write(added, Pattern(10, 8));
    ASSERT_EQ(StorageCommit(root, STGC_DEFAULT), S_OK);
    // Handles stay usable across a commit, and a second commit of more changes works.
    Write(added, Pattern(5, 9));
    ASSERT_EQ(StorageCommit(root, STGC_DEFAULT), S_OK);
    EXPECT_EQ(ReadAll(stream), Pattern(123456, 7));
    EXPECT_EQ(StreamRelease(stream), S_OK);
    EXPECT_EQ(StreamRelease(added), S_OK);
    EXPECT_EQ(StorageRelease(root), S_OK);

    // The commit keeps the stream's position. The first write ends at 10, so the five bytes
    // written after the commit land at 10 to 14 and the stream is 15 bytes long. Had the position
    // gone back to 0, they would have overwritten the first five.
    std::vector<std::uint8_t> addedBytes = Pattern(10, 8);
    const std::vector<std::uint8_t> more = Pattern(5, 9);
    addedBytes.insert(addedBytes.end(), more.begin(), more.end());
    EXPECT_EQ(ReadBack(), Sorted(Tree{{"Added", false, addedBytes, 0}, {"Leafcraft", false, Pattern(123456, 7), 0}}));
    EXPECT_EQ(CheckStrict(m_path), S_OK);
    EXPECT_EQ(m_dir.Names(), std::vector<std::string>{"pub.lc"});
}

TEST_F(StorageApiTest, TransactedRootDropsUncommittedChanges)
{
    MakeSample();
    // The raw bytes are kept, not a Tree, so the last check also notices a file that was rewritten
    // with the same elements but a different layout.
    const std::vector<std::uint8_t> before = ReadBytes(m_path);
    HSTORAGE root = 0;
    ASSERT_EQ(StgOpenStorage(m_path.c_str(), kRootEdit, &root), S_OK);
    HSTREAM stream = 0;
    ASSERT_EQ(StorageCreateStream(root, "Scratch", kElementEdit, &stream), S_OK);
    Write(stream, Pattern(50000, 3));
    ASSERT_EQ(StorageDestroyElement(root, "Leafcraft"), S_OK);
    EXPECT_EQ(StorageRelease(root), S_OK);
    // A handle whose root is gone reports STG_E_REVERTED, not STG_E_INVALIDHANDLE. It still exists
    // and has to be released, which succeeds on the next line.
    EXPECT_EQ(StreamWrite(stream, "x", 1, nullptr), STG_E_REVERTED) << "the root took its elements with it";
    EXPECT_EQ(StreamRelease(stream), S_OK);
    EXPECT_EQ(ReadBytes(m_path), before);
}

TEST_F(StorageApiTest, RevertDropsChangesAndRevertsOpenElements)
{
    MakeSample();
    HSTORAGE root = 0;
    ASSERT_EQ(StgOpenStorage(m_path.c_str(), kRootEdit, &root), S_OK);
    HSTREAM stream = 0;
    ASSERT_EQ(StorageOpenStream(root, "Leafcraft", kElementEdit, &stream), S_OK);
    // The write starts at 0 and runs past the old end, so it changes both the bytes and the size,
    // from 9000 to 20000. The revert has to undo both.
    Write(stream, Pattern(20000, 4));
    HSTORAGE pool = 0;
    ASSERT_EQ(StorageOpenStorage(root, "Pool", kElementEdit, &pool), S_OK);
    // Only the elements opened below the root are cut off by the revert. The root handle itself
    // stays valid and is used again further down.
    ASSERT_EQ(StorageRevert(root), S_OK);

    std::uint64_t size = 0;
    EXPECT_EQ(StreamGetSize(stream, &size), STG_E_REVERTED);
    EXPECT_EQ(StorageDestroyElement(pool, "Object"), STG_E_REVERTED);
    EXPECT_EQ(StreamRelease(stream), S_OK);
    EXPECT_EQ(StorageRelease(pool), S_OK);
    Tree tree;
    ASSERT_EQ(ReadTree(root, &tree), S_OK) << "the reverted elements may be opened again";
    EXPECT_EQ(tree, Sorted(m_sample));
    EXPECT_EQ(StorageRelease(root), S_OK);
}

TEST_F(StorageApiTest, DirectRootCommitsWhenReleased)
{
    HSTORAGE root = 0;
    ASSERT_EQ(StgCreateDocfile(m_path.c_str(), kCreateDirect, &root), S_OK);
    EXPECT_EQ(CheckStrict(m_path), S_OK) << "the empty file is on disk at once";
    ASSERT_EQ(WriteTree(root, m_sample), S_OK);
    // The root was made without STGM_TRANSACTED, so this release writes the sample to disk with no
    // StorageCommit. The same release on a transacted root drops the changes.
    EXPECT_EQ(StorageRelease(root), S_OK);
    EXPECT_EQ(ReadBack(), Sorted(m_sample));
}

TEST_F(StorageApiTest, ReadOnlyRootRefusesEveryChange)
{
    MakeSample();
    HSTORAGE root = 0;
    ASSERT_EQ(StgOpenStorage(m_path.c_str(), kRootRead, &root), S_OK);
    HSTREAM stream = 0;
    HSTORAGE storage = 0;
    EXPECT_EQ(StorageCreateStream(root, "New", kElementEdit, &stream), STG_E_ACCESSDENIED);
    EXPECT_EQ(stream, 0u);
    EXPECT_EQ(StorageCreateStorage(root, "New", kElementEdit, &storage), STG_E_ACCESSDENIED);
    // Asking for write access under a read-only root fails at the open, not at the first write.
    // With kElementRead the same stream opens, and then refuses the write and the resize one by
    // one.
    EXPECT_EQ(StorageOpenStream(root, "Leafcraft", kElementEdit, &stream), STG_E_ACCESSDENIED);
    EXPECT_EQ(StorageOpenStorage(root, "Pool", kElementEdit, &storage), STG_E_ACCESSDENIED);
    EXPECT_EQ(StorageDestroyElement(root, "Leafcraft"), STG_E_ACCESSDENIED);
    // Commit is refused for the root's access mode alone; there are no changes waiting at this
    // point.
    EXPECT_EQ(StorageCommit(root, STGC_DEFAULT), STG_E_ACCESSDENIED);
    ASSERT_EQ(StorageOpenStream(root, "Leafcraft", kElementRead, &stream), S_OK);
    EXPECT_EQ(StreamWrite(stream, "x", 1, nullptr), STG_E_ACCESSDENIED);
    EXPECT_EQ(StreamSetSize(stream, 1), STG_E_ACCESSDENIED);
    EXPECT_EQ(ReadAll(stream), Pattern(9000, 1));
    EXPECT_EQ(StreamRelease(stream), S_OK);
    EXPECT_EQ(StorageRelease(root), S_OK);
}

TEST_F(StorageApiTest, OpenTellsWhyAFileCannotBeOpened)
{
    WriteBytes(m_dir.File("plain.txt"), {'h', 'e', 'l', 'l', 'o', '\n'});
    WriteBytes(m_dir.File("empty"), {});
    // Eight bytes are enough to be recognised by signature but leave no room for the rest of the
    // header. Open therefore calls the file corrupt, where a file without the signature has an
    // invalid header.
    std::vector<std::uint8_t> signatureOnly(lc::ole::kSignature, lc::ole::kSignature + 8);
    WriteBytes(m_dir.File("short"), signatureOnly);
    ::mkdir(m_dir.File("folder").c_str(), 0755);
    ::mkfifo(m_dir.File("fifo").c_str(), 0644);
    MakeSample();
    // The two calls need separate results. A file of another kind is an error for StgOpenStorage
    // but an ordinary answer, S_FALSE, for StgIsStorageFile. S_FALSE counts as a success code, so
    // callers have to compare with S_OK.
    struct Case {
        std::string path;
        HRESULT open;
        HRESULT isStorage;
        const char* what;
    };
    // A missing file and a missing folder on the way to it give different codes. The FIFO has no
    // writer, and a plain blocking open for reading would wait for one, so a lost check would hang
    // the test here and not just fail it.
    const Case cases[] = {
        {m_path, S_OK, S_OK, "a compound file"},
        {m_dir.File("missing"), STG_E_FILENOTFOUND, STG_E_FILENOTFOUND, "no such file"},
        {m_dir.File("no folder/pub.lc"), STG_E_PATHNOTFOUND, STG_E_PATHNOTFOUND, "no such folder"},
        {m_dir.File("plain.txt"), STG_E_INVALIDHEADER, S_FALSE, "a plain file"},
        {m_dir.File("empty"), STG_E_INVALIDHEADER, S_FALSE, "an empty file"},
        {m_dir.File("short"), STG_E_DOCFILECORRUPT, S_FALSE, "a signature and nothing else"},
        {m_dir.File("folder"), STG_E_ACCESSDENIED, STG_E_ACCESSDENIED, "a folder"},
        {m_dir.File("fifo"), STG_E_ACCESSDENIED, STG_E_ACCESSDENIED, "a FIFO, refused without waiting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts with a value that is not zero, so the check after the call proves that a failed
        // open clears the handle.
        HSTORAGE root = 123;
        EXPECT_EQ(StgOpenStorage(c.path.c_str(), kRootRead, &root), c.open);
        EXPECT_EQ(root != 0, c.open == S_OK);
        if (root) {
            EXPECT_EQ(StorageRelease(root), S_OK);
        }
        EXPECT_EQ(StgIsStorageFile(c.path.c_str()), c.isStorage);
    }
    HSTORAGE root = 0;
    EXPECT_EQ(StgOpenStorage(nullptr, kRootRead, &root), STG_E_INVALIDPOINTER);
    EXPECT_EQ(StgOpenStorage(m_path.c_str(), kRootRead, nullptr), STG_E_INVALIDPOINTER);
    EXPECT_EQ(StgIsStorageFile(nullptr), STG_E_INVALIDPOINTER);
}

TEST_F(StorageApiTest, RefusesModesItDoesNotKnow)
{
    MakeSample();
    struct Case {
        std::uint32_t mode;
        const char* what;
    };
    // Each mode has a single thing wrong with it, so a case can't pass because of some other
    // fault. Access values run from 0 to 2 and share values from 0x10 to 0x40 in steps of 0x10,
    // which makes 3 and 0x50 the first ones beyond each range.
    const Case rootCases[] = {
        {0x3 | STGM_SHARE_EXCLUSIVE, "access value 3"},
        {STGM_READ | 0x50, "share value 0x50"},
        {STGM_READ | STGM_SHARE_EXCLUSIVE | STGM_CREATE, "create on an open"},
        {STGM_READ | STGM_SHARE_EXCLUSIVE | 0x100000, "an unknown flag"},
    };
    for (const Case& c : rootCases) {
        SCOPED_TRACE(c.what);
        HSTORAGE root = 1;
        EXPECT_EQ(StgOpenStorage(m_path.c_str(), c.mode, &root), STG_E_INVALIDFLAG);
        EXPECT_EQ(root, 0u);
    }
    HSTORAGE created = 0;
    EXPECT_EQ(StgCreateDocfile(m_dir.File("new").c_str(), STGM_READ | STGM_SHARE_EXCLUSIVE, &created),
              STG_E_INVALIDFLAG)
        << "a new file is made to be written";

    HSTORAGE root = 0;
    ASSERT_EQ(StgOpenStorage(m_path.c_str(), kRootEdit, &root), S_OK);
    const Case elementCases[] = {
        {STGM_READWRITE | STGM_SHARE_DENY_NONE, "elements are opened exclusively"},
        {STGM_READWRITE, "no share value at all"},
        {STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED, "elements are direct"},
    };
    // Streams and storages go through the same cases. Both out handles start at 1, so a refusal
    // that forgot to clear one would show.
    for (const Case& c : elementCases) {
        SCOPED_TRACE(c.what);
        HSTREAM stream = 1;
        HSTORAGE storage = 1;
        EXPECT_EQ(StorageOpenStream(root, "Leafcraft", c.mode, &stream), STG_E_INVALIDFLAG);
        EXPECT_EQ(StorageOpenStorage(root, "Pool", c.mode, &storage), STG_E_INVALIDFLAG);
        EXPECT_EQ(stream, 0u);
        EXPECT_EQ(storage, 0u);
    }
    HSTREAM stream = 0;
    // Here the mode is at fault, not the root: a new element has to be opened for writing, so the
    // code is STG_E_INVALIDFLAG. A valid mode under a read-only root gives STG_E_ACCESSDENIED.
    EXPECT_EQ(StorageCreateStream(root, "New", kElementRead, &stream), STG_E_INVALIDFLAG);
    EXPECT_EQ(StorageCommit(root, 0x100), STG_E_INVALIDFLAG);
    EXPECT_EQ(StorageRelease(root), S_OK);
}

TEST_F(StorageApiTest, NamesFollowTheFormatsRules)
{
    MakeSample();
    HSTORAGE root = 0;
    ASSERT_EQ(StgOpenStorage(m_path.c_str(), kRootEdit, &root), S_OK);
    const std::string emoji = "\xF0\x9F\x98\x80";   // two UTF-16 units
    // Fifteen pairs make 30 UTF-16 units. Adding "x" gives 31, the longest name allowed, and
    // adding another emoji gives 32, one too many.
    std::string fifteenEmoji;
    for (int i = 0; i < 15; ++i)
        fifteenEmoji += emoji;
    struct Case {
        std::string name;
        HRESULT result;
        const char* what;
    };
    // Length is counted in UTF-16 units, not bytes: the 31-unit emoji name takes 61 bytes of UTF-8
    // and is accepted. A directory entry has room for 32 units, one of them for the terminating
    // zero. The last three names are malformed UTF-8: C0 80 is a two-byte form of zero, ED A0 80
    // encodes the surrogate D800, and E2 82 lacks its third byte.
    const Case cases[] = {
        {"a", S_OK, "one letter"},
        {std::string(31, 'n'), S_OK, "31 units"},
        {std::string(32, 'n'), STG_E_INVALIDNAME, "32 units"},
        {fifteenEmoji + "x", S_OK, "31 units from surrogate pairs"},
        {fifteenEmoji + emoji, STG_E_INVALIDNAME, "32 units from surrogate pairs"},
        {"\xEC\x9D\xB4\xEB\xA6\x84", S_OK, "Hangul"},
        {"", STG_E_INVALIDNAME, "empty"},
        {"a/b", STG_E_INVALIDNAME, "slash"},
        {"a\\b", STG_E_INVALIDNAME, "backslash"},
        {"a:b", STG_E_INVALIDNAME, "colon"},
        {"a!b", STG_E_INVALIDNAME, "exclamation mark"},
        {"\xC0\x80", STG_E_INVALIDNAME, "overlong UTF-8"},
        {"\xED\xA0\x80", STG_E_INVALIDNAME, "an encoded surrogate"},
        {"\xE2\x82", STG_E_INVALIDNAME, "cut-off UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HSTREAM stream = 0;
        EXPECT_EQ(StorageCreateStream(root, c.name.c_str(), kElementEdit, &stream), c.result);
        if (stream) {
            EXPECT_EQ(StreamRelease(stream), S_OK);
            // Each accepted name is removed again, so no case can fail because it clashes with an
            // earlier one. The stream is released first, since an open element can't be destroyed.
            EXPECT_EQ(StorageDestroyElement(root, c.name.c_str()), S_OK);
        }
    }
    HSTREAM stream = 0;
    EXPECT_EQ(StorageCreateStream(root, nullptr, kElementEdit, &stream), STG_E_INVALIDPOINTER);
    EXPECT_EQ(StorageDestroyElement(root, nullptr), STG_E_INVALIDPOINTER);
    EXPECT_EQ(StorageRelease(root), S_OK);
}

TEST_F(StorageApiTest, NamesCompareWithCaseFolded)
{
    MakeSample();
    HSTORAGE root = 0;
    ASSERT_EQ(StgOpenStorage(m_path.c_str(), kRootEdit, &root), S_OK);
    HSTREAM stream = 0;
    ASSERT_EQ(StorageOpenStream(root, "LEAFCRAFT", kElementRead, &stream), S_OK);
    EXPECT_EQ(ReadAll(stream), Pattern(9000, 1));
    EXPECT_EQ(StreamRelease(stream), S_OK);
    EXPECT_EQ(StorageCreateStream(root, "leafCraft", kElementEdit, &stream), STG_E_FILEALREADYEXISTS);
    // Streams and storages share one set of names, so a stream can't take the name of a storage,
    // whatever the case of its letters.
    EXPECT_EQ(StorageCreateStream(root, "POOL", kElementEdit, &stream), STG_E_FILEALREADYEXISTS);
    // STGM_CREATE turns the clash into a replacement. It works only because the handle opened
    // above has been released; while an element is open, the same call is refused.
    ASSERT_EQ(StorageCreateStream(root, "leafCraft", kElementEdit | STGM_CREATE, &stream), S_OK);
    std::uint64_t size = 1;
    EXPECT_EQ(StreamGetSize(stream, &size), S_OK);
    EXPECT_EQ(size, 0u) << "the old stream was replaced";
    EXPECT_EQ(StreamRelease(stream), S_OK);
    std::vector<StorageElementInfo> elements;
    ASSERT_EQ(StorageEnumElements(root, &elements), S_OK);
    ASSERT_EQ(elements.size(), 2u);
    // The replacement keeps the new spelling. It comes second because the directory puts shorter
    // names first: Pool has four units and leafCraft nine.
    EXPECT_EQ(elements[1].name, "leafCraft");
    EXPECT_EQ(StorageRelease(root), S_OK);
}

TEST_F(StorageApiTest, CreateKeepsOrReplacesAnExistingFileAsAsked)
{
    // The old content is no compound file. Without STGM_CREATE it has to survive byte for byte,
    // and with it the file is replaced whatever it held.
    WriteBytes(m_path, {'o', 'l', 'd'});
    HSTORAGE root = 0;
    EXPECT_EQ(StgCreateDocfile(m_path.c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &root), STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(root, 0u);
    EXPECT_EQ(ReadBytes(m_path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));

    ASSERT_EQ(StgCreateDocfile(m_path.c_str(), kCreateDirect, &root), S_OK);
    // The check works on a file that this process holds open exclusively, so it can be asked
    // without releasing the root.
    EXPECT_EQ(StgIsStorageFile(m_path.c_str()), S_OK);
    HSTORAGE second = 0;
    const std::vector<std::uint8_t> inUse = ReadBytes(m_path);
    // STGM_CREATE doesn't get past another handle's lock. The bytes are compared afterwards
    // because emptying the file before testing the lock would give the same error code and still
    // destroy the data.
    EXPECT_EQ(StgCreateDocfile(m_path.c_str(), kCreateDirect, &second), STG_E_SHAREVIOLATION);
    EXPECT_EQ(ReadBytes(m_path), inUse) << "a file in use is not replaced";
    EXPECT_EQ(StorageRelease(root), S_OK);
    EXPECT_EQ(m_dir.Names(), std::vector<std::string>{"pub.lc"});
}

TEST_F(StorageApiTest, ExclusiveOpenLocksOutThisAndOtherProcesses)
{
    MakeSample();
    HSTORAGE root = 0;
    ASSERT_EQ(StgOpenStorage(m_path.c_str(), kRootEdit, &root), S_OK);
    // An exclusive root keeps out readers as well as writers, including a reader that only asks
    // for writers to be kept away.
    for (std::uint32_t mode : {kRootRead, kRootEdit, STGM_READ | STGM_SHARE_DENY_WRITE}) {
        SCOPED_TRACE(mode);
        HSTORAGE second = 7;
        EXPECT_EQ(StgOpenStorage(m_path.c_str(), mode, &second), STG_E_SHAREVIOLATION);
        EXPECT_EQ(second, 0u);
        // Both directions are tested because a lock may work in only one. POSIX record locks, for
        // example, never conflict within a single process, so a refusal in the child says nothing
        // about a second open here.
        EXPECT_EQ(OpenInChild(mode), STG_E_SHAREVIOLATION);
    }
    // The lock moves to the new file with the commit.
    HSTREAM stream = 0;
    ASSERT_EQ(StorageCreateStream(root, "More", kElementEdit, &stream), S_OK);
    ASSERT_EQ(StreamRelease(stream), S_OK);
    ASSERT_EQ(StorageCommit(root, STGC_DEFAULT), S_OK);
    HSTORAGE second = 0;
    // After the commit the path names a different file. A lock left on the old one would let this
    // open through.
    EXPECT_EQ(StgOpenStorage(m_path.c_str(), kRootRead, &second), STG_E_SHAREVIOLATION);
    EXPECT_EQ(OpenInChild(kRootRead), STG_E_SHAREVIOLATION);
    EXPECT_EQ(StorageRelease(root), S_OK);
    // The child's exit drops the lock it took, which is why the open on the next line can succeed.
    EXPECT_EQ(OpenInChild(kRootEdit), S_OK);
    ASSERT_EQ(StgOpenStorage(m_path.c_str(), kRootRead, &second), S_OK);
    EXPECT_EQ(StorageRelease(second), S_OK);
}

TEST_F(StorageApiTest, ReadersShareAsTheirModesSay)
{
    MakeSample();
    const std::uint32_t denyWrite = STGM_READ | STGM_SHARE_DENY_WRITE;
    HSTORAGE first = 0;
    HSTORAGE second = 0;
    ASSERT_EQ(StgOpenStorage(m_path.c_str(), denyWrite, &first), S_OK);
    // Two readers that each keep writers out can hold the file together, since neither of them
    // writes. The writer below is refused until both are released.
    ASSERT_EQ(StgOpenStorage(m_path.c_str(), denyWrite, &second), S_OK);
    HSTORAGE writer = 0;
    EXPECT_EQ(StgOpenStorage(m_path.c_str(), kRootEdit, &writer), STG_E_SHAREVIOLATION);
    EXPECT_EQ(StorageRelease(first), S_OK);
    EXPECT_EQ(StorageRelease(second), S_OK);

    // A reader that denies nothing keeps reading the file it opened while a writer replaces it.
    HSTORAGE reader = 0;
    ASSERT_EQ(StgOpenStorage(m_path.c_str(), STGM_READ | STGM_SHARE_DENY_NONE, &reader), S_OK);
    ASSERT_EQ(StgOpenStorage(m_path.c_str(), kRootEdit, &writer), S_OK);
    ASSERT_EQ(StorageDestroyElement(writer, "Leafcraft"), S_OK);
    // The commit puts a new file at the path and leaves the old one to the reader. Its handle
    // still shows all three sample elements, while a new open finds two, Pool and Pool/Object.
    ASSERT_EQ(StorageCommit(writer, STGC_DEFAULT), S_OK);
    EXPECT_EQ(StorageRelease(writer), S_OK);
    Tree tree;
    ASSERT_EQ(ReadTree(reader, &tree), S_OK);
    EXPECT_EQ(tree, Sorted(m_sample));
    EXPECT_EQ(StorageRelease(reader), S_OK);
    EXPECT_EQ(ReadBack().size(), 2u);
}

TEST_F(StorageApiTest, StaleAndForeignHandlesAreRefused)
{
    MakeSample();
    HSTORAGE root = 0;
    ASSERT_EQ(StgOpenStorage(m_path.c_str(), kRootEdit, &root), S_OK);
    HSTREAM stream = 0;
    ASSERT_EQ(StorageOpenStream(root, "Leafcraft", kElementEdit, &stream), S_OK);
    HSTORAGE pool = 0;
    ASSERT_EQ(StorageOpenStorage(root, "Pool", kElementEdit, &pool), S_OK);
    // Both handles are released but their values are kept, to serve as the stale handles in the
    // loops below.
    ASSERT_EQ(StreamRelease(stream), S_OK);
    ASSERT_EQ(StorageRelease(pool), S_OK);

    std::uint8_t byte = 0;
    std::uint64_t size = 0;
    std::vector<StorageElementInfo> elements;
    // Covers a released handle, zero, a live handle of the other kind and a value that was not
    // handed out. Passing root to StreamRelease must not release the root, and
    // StorageRelease(root) at the end shows that it is still there.
    for (HSTREAM bad : {stream, HSTREAM(0), HSTREAM(root), HSTREAM(0xFFFFFFFF)}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(StreamRead(bad, &byte, 1, nullptr), STG_E_INVALIDHANDLE);
        EXPECT_EQ(StreamWrite(bad, &byte, 1, nullptr), STG_E_INVALIDHANDLE);
        EXPECT_EQ(StreamSeek(bad, 0, STREAM_SEEK_SET, nullptr), STG_E_INVALIDHANDLE);
        EXPECT_EQ(StreamSetSize(bad, 0), STG_E_INVALIDHANDLE);
        EXPECT_EQ(StreamGetSize(bad, &size), STG_E_INVALIDHANDLE);
        EXPECT_EQ(StreamCommit(bad, STGC_DEFAULT), STG_E_INVALIDHANDLE);
        EXPECT_EQ(StreamRelease(bad), STG_E_INVALIDHANDLE);
    }
    for (HSTORAGE bad : {pool, HSTORAGE(0), HSTORAGE(0x00ABCDEF)}) {
        SCOPED_TRACE(bad);
        HSTREAM out = 5;
        EXPECT_EQ(StorageOpenStream(bad, "Leafcraft", kElementRead, &out), STG_E_INVALIDHANDLE);
        EXPECT_EQ(out, 0u);
        EXPECT_EQ(StorageEnumElements(bad, &elements), STG_E_INVALIDHANDLE);
        EXPECT_EQ(StorageCommit(bad, STGC_DEFAULT), STG_E_INVALIDHANDLE);
        EXPECT_EQ(StorageRevert(bad), STG_E_INVALIDHANDLE);
        EXPECT_EQ(StorageRelease(bad), STG_E_INVALIDHANDLE);
    }
    EXPECT_EQ(StorageRelease(root), S_OK);
    EXPECT_EQ(StorageRelease(root), STG_E_INVALIDHANDLE);
}

TEST_F(StorageApiTest, ElementsAreOpenedOnceAndNotDestroyedWhileOpen)
{
    MakeSample();
    HSTORAGE root = 0;
    ASSERT_EQ(StgOpenStorage(m_path.c_str(), kRootEdit, &root), S_OK);
    HSTREAM stream = 0;
    HSTREAM again = 0;
    HSTORAGE storage = 0;
    ASSERT_EQ(StorageOpenStream(root, "Leafcraft", kElementEdit, &stream), S_OK);
    // One open handle blocks the next, even if the second only wants to read. The lower-case name
    // shows that the check finds the element itself and doesn't compare spellings.
    EXPECT_EQ(StorageOpenStream(root, "leafcraft", kElementRead, &again), STG_E_ACCESSDENIED);
    EXPECT_EQ(StorageDestroyElement(root, "Leafcraft"), STG_E_ACCESSDENIED);
    EXPECT_EQ(StorageCreateStream(root, "Leafcraft", kElementEdit | STGM_CREATE, &again), STG_E_ACCESSDENIED);
    // An element of the other kind counts as not found. Leafcraft is open at this moment, yet the
    // answer isn't STG_E_ACCESSDENIED, so its kind matters before its being in use.
    EXPECT_EQ(StorageOpenStorage(root, "Leafcraft", kElementRead, &storage), STG_E_FILENOTFOUND);
    EXPECT_EQ(StorageOpenStream(root, "Pool", kElementRead, &again), STG_E_FILENOTFOUND);
    EXPECT_EQ(StorageOpenStream(root, "Missing", kElementRead, &again), STG_E_FILENOTFOUND);
    EXPECT_EQ(StorageDestroyElement(root, "Missing"), STG_E_FILENOTFOUND);
    ASSERT_EQ(StorageOpenStorage(root, "Pool", kElementEdit, &storage), S_OK);
    HSTREAM inner = 0;
    ASSERT_EQ(StorageOpenStream(storage, "Object", kElementEdit, &inner), S_OK);
    EXPECT_EQ(StorageDestroyElement(root, "Pool"), STG_E_ACCESSDENIED);

    // Releasing the storage reverts what was opened inside it; then it may go.
    EXPECT_EQ(StorageRelease(storage), S_OK);
    EXPECT_EQ(StreamWrite(inner, "x", 1, nullptr), STG_E_REVERTED);
    EXPECT_EQ(StorageDestroyElement(root, "Pool"), S_OK);
    // The stream and the storage around it are both gone by now, but the reverted handle still has
    // to be released and the release succeeds.
    EXPECT_EQ(StreamRelease(inner), S_OK);
    EXPECT_EQ(StreamRelease(stream), S_OK);
    ASSERT_EQ(StorageOpenStream(root, "Leafcraft", kElementRead, &again), S_OK) << "released, so open again";
    EXPECT_EQ(StreamRelease(again), S_OK);
    EXPECT_EQ(StorageRelease(root), S_OK);
}

TEST_F(StorageApiTest, SeekMovesWithinTheRulesOfEachOrigin)
{
    MakeSample();
    HSTORAGE root = 0;
    ASSERT_EQ(StgOpenStorage(m_path.c_str(), kRootRead, &root), S_OK);
    HSTREAM stream = 0;
    ASSERT_EQ(StorageOpenStream(root, "Leafcraft", kElementRead, &stream), S_OK);
    struct Case {
        std::int64_t move;
        std::uint32_t origin;
        HRESULT result;
        std::uint64_t position;   // afterwards
        const char* what;
    };
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // The cases build on each other, so their order matters: 10, then 10 - 3 = 7, then the end at
    // 9000, then 9100. The refused moves have to leave 9100 alone. Moving by -9001 from the end
    // also shows that seeking past the end doesn't grow the stream: with a size of 9100 it would
    // reach 99 and be allowed.
    const Case cases[] = {
        {10, STREAM_SEEK_SET, S_OK, 10, "from the start"},
        {-3, STREAM_SEEK_CUR, S_OK, 7, "back from here"},
        {0, STREAM_SEEK_END, S_OK, 9000, "to the end"},
        {100, STREAM_SEEK_END, S_OK, 9100, "past the end"},
        {-9101, STREAM_SEEK_CUR, STG_E_INVALIDFUNCTION, 9100, "before the start from here"},
        {-9001, STREAM_SEEK_END, STG_E_INVALIDFUNCTION, 9100, "before the start from the end"},
        {-1, STREAM_SEEK_SET, STG_E_INVALIDFUNCTION, 9100, "a negative position"},
        {kMax, STREAM_SEEK_CUR, STG_E_INVALIDFUNCTION, 9100, "past what 63 bits hold"},
        {0, 3, STG_E_INVALIDFUNCTION, 9100, "no such origin"},
        {1, STREAM_SEEK_SET, S_OK, 1, "back to the start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint64_t reported = 99;
        EXPECT_EQ(StreamSeek(stream, c.move, c.origin, &reported), c.result);
        std::uint64_t position = 0;
        // Moving by zero from the current position only reports it, so this reads the true
        // position without trusting what the tested call returned.
        ASSERT_EQ(StreamSeek(stream, 0, STREAM_SEEK_CUR, &position), S_OK);
        EXPECT_EQ(position, c.position);
        if (c.result == S_OK) {
            EXPECT_EQ(reported, c.position);
        }
    }
    EXPECT_EQ(StreamRelease(stream), S_OK);
    EXPECT_EQ(StorageRelease(root), S_OK);
}

TEST_F(StorageApiTest, ReadsWritesAndSizesMeetAtTheEdges)
{
    MakeSample();
    HSTORAGE root = 0;
    ASSERT_EQ(StgOpenStorage(m_path.c_str(), kRootEdit, &root), S_OK);
    HSTREAM stream = 0;
    ASSERT_EQ(StorageOpenStream(root, "Leafcraft", kElementEdit, &stream), S_OK);
    std::vector<std::uint8_t> expected = Pattern(9000, 1);

    // Shrinking and growing again gives zeros, also over bytes that came from the file.
    ASSERT_EQ(StreamSetSize(stream, 100), S_OK);
    // The stream keeps its first 100 bytes, and offsets 100 to 4999 have to read as zeros. The
    // file underneath still has the old pattern there, so growing must not bring those bytes back.
    ASSERT_EQ(StreamSetSize(stream, 5000), S_OK);
    expected.resize(100);
    expected.resize(5000, 0);
    EXPECT_EQ(ReadAll(stream), expected);

    // A write past the end fills the gap with zeros.
    ASSERT_EQ(StreamSeek(stream, 6000, STREAM_SEEK_SET, nullptr), S_OK);
    Write(stream, {1, 2, 3});
    expected.resize(6000, 0);
    expected.insert(expected.end(), {1, 2, 3});
    EXPECT_EQ(ReadAll(stream), expected);

    // Reads stop at the end.
    std::uint8_t buffer[16];
    std::uint32_t done = 99;
    ASSERT_EQ(StreamSeek(stream, -2, STREAM_SEEK_END, nullptr), S_OK);
    EXPECT_EQ(StreamRead(stream, buffer, sizeof buffer, &done), S_OK);
    // From 6001, two bytes before the end, a request for 16 gives 2. The next read gives 0 and
    // still returns S_OK, so callers have to recognise the end by the count and not by an error.
    EXPECT_EQ(done, 2u);
    EXPECT_EQ(StreamRead(stream, buffer, sizeof buffer, &done), S_OK);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(StreamRead(stream, nullptr, 1, &done), STG_E_INVALIDPOINTER);

    // Nothing may pass 2 GiB - 1, and a refused write changes nothing.
    EXPECT_EQ(StreamSetSize(stream, lc::ole::kMaxStreamSize + 1), STG_E_MEDIUMFULL);
    ASSERT_EQ(StreamSeek(stream, static_cast<std::int64_t>(lc::ole::kMaxStreamSize) - 1, STREAM_SEEK_SET, nullptr), S_OK);
    // Starting one byte below the limit, two bytes would end one past it. The write is refused as
    // a whole: the byte that would fit isn't written, done is 0 and the size stays at 6003.
    EXPECT_EQ(StreamWrite(stream, buffer, 2, &done), STG_E_MEDIUMFULL);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(ReadAll(stream), expected);
    EXPECT_EQ(StreamGetSize(stream, nullptr), STG_E_INVALIDPOINTER);
    EXPECT_EQ(StreamCommit(stream, STGC_DEFAULT), S_OK);

    ASSERT_EQ(StorageCommit(root, STGC_DEFAULT), S_OK);
    EXPECT_EQ(ReadAll(stream), expected);
    // Shrink and grow over committed bytes once more, now that they live in the new file.
    ASSERT_EQ(StreamSetSize(stream, 10), S_OK);
    ASSERT_EQ(StreamSetSize(stream, 20), S_OK);
    expected.resize(10);
    expected.resize(20, 0);
    EXPECT_EQ(ReadAll(stream), expected);
    ASSERT_EQ(StorageCommit(root, STGC_DEFAULT), S_OK);
    EXPECT_EQ(StreamRelease(stream), S_OK);
    EXPECT_EQ(StorageRelease(root), S_OK);
    EXPECT_EQ(CheckStrict(m_path), S_OK);
    const Tree tree = ReadBack();
    ASSERT_FALSE(tree.empty());
    // Trees list elements by path, so Leafcraft comes before Pool. StorageEnumElements puts the
    // shorter name, Pool, first, so this index wouldn't fit its result.
    EXPECT_EQ(tree[0].bytes, expected);
}

TEST_F(StorageApiTest, EnumerationFollowsTheDirectoryOrder)
{
    HSTORAGE root = 0;
    ASSERT_EQ(StgCreateDocfile(m_path.c_str(), kCreateDirect, &root), S_OK);
    // Created out of order on purpose, so that an enumeration by order of creation would fail.
    for (const char* name : {"bb", "a", "C", "ab", "B"}) {
        HSTREAM stream = 0;
        ASSERT_EQ(StorageCreateStream(root, name, kElementEdit, &stream), S_OK);
        ASSERT_EQ(StreamRelease(stream), S_OK);
    }
    HSTORAGE storage = 0;
    ASSERT_EQ(StorageCreateStorage(root, "Zz", kElementEdit, &storage), S_OK);
    ASSERT_EQ(StorageRelease(storage), S_OK);
    ASSERT_EQ(StorageCommit(root, STGC_DEFAULT), S_OK);
    EXPECT_EQ(StorageRelease(root), S_OK);

    // Opened afresh, so the order below comes from the directory saved in the file and not from
    // the root that created the elements.
    ASSERT_EQ(StgOpenStorage(m_path.c_str(), kRootRead, &root), S_OK);
    std::vector<StorageElementInfo> elements;
    ASSERT_EQ(StorageEnumElements(root, &elements), S_OK);
    std::vector<std::string> names;
    for (const StorageElementInfo& e : elements)
        names.push_back(e.name + (e.type == STGTY_STORAGE ? "/" : ""));
    // Shorter names come first, and names of equal length are compared with case folded. That puts
    // "B" between "a" and "C", where plain byte order would put both capitals before "a", and puts
    // "Zz" after "bb".
    EXPECT_EQ(names, (std::vector<std::string>{"a", "B", "C", "ab", "bb", "Zz/"}));
    EXPECT_EQ(StorageEnumElements(root, nullptr), STG_E_INVALIDPOINTER);
    EXPECT_EQ(StorageRelease(root), S_OK);
}

TEST_F(StorageApiTest, CopyToReplacesStreamsAndMergesStorages)
{
    const std::string targetPath = m_dir.File("target.lc");
    MakeSample();
    // Each element stands for one outcome: Leafcraft changes from a storage to a stream, Keep and
    // Pool/Other exist only here and have to stay, and Pool/Object is replaced by shorter content,
    // 7000 bytes becoming 100.
    const Tree targetBefore{
        {"Leafcraft", true, {}, 0},   // a storage where the source has a stream
        {"Keep", false, Pattern(30, 5), 0},
        {"Pool", true, {}, 0},
        {"Pool/Object", false, Pattern(7000, 6), 0},
        {"Pool/Other", false, Pattern(40, 7), 0},
    };
    ASSERT_EQ(MakeFile(targetPath, targetBefore), S_OK);
    HSTORAGE from = 0;
    HSTORAGE to = 0;
    ASSERT_EQ(StgOpenStorage(m_path.c_str(), kRootRead, &from), S_OK);
    ASSERT_EQ(StgOpenStorage(targetPath.c_str(), kRootEdit, &to), S_OK);

    // An open element that the copy would replace stops it before anything changes.
    HSTORAGE pool = 0;
    ASSERT_EQ(StorageOpenStorage(to, "Pool", kElementEdit, &pool), S_OK);
    HSTREAM object = 0;
    ASSERT_EQ(StorageOpenStream(pool, "Object", kElementRead, &object), S_OK);
    // The obstacle sits one level down, in Pool/Object, so the copy has to look through the whole
    // tree before it writes. Stopping halfway could leave Leafcraft already replaced, which the
    // comparison with targetBefore would show.
    EXPECT_EQ(StorageCopyTo(from, to), STG_E_ACCESSDENIED);
    Tree tree;
    ASSERT_EQ(ReadTree(to, &tree), STG_E_ACCESSDENIED) << "Pool is still open";
    EXPECT_EQ(StreamRelease(object), S_OK);
    EXPECT_EQ(StorageRelease(pool), S_OK);
    ASSERT_EQ(ReadTree(to, &tree), S_OK);
    EXPECT_EQ(tree, Sorted(targetBefore));

    ASSERT_EQ(StorageCopyTo(from, to), S_OK);
    ASSERT_EQ(StorageCommit(to, STGC_DEFAULT), S_OK);
    EXPECT_EQ(StorageRelease(to), S_OK);
    EXPECT_EQ(StorageRelease(from), S_OK);
    Tree merged;
    ASSERT_EQ(ReadFile(targetPath, &merged), S_OK);
    EXPECT_EQ(merged, Sorted(Tree{
                          {"Keep", false, Pattern(30, 5), 0},
                          {"Leafcraft", false, Pattern(9000, 1), 0},
                          {"Pool", true, {}, 0},
                          {"Pool/Object", false, Pattern(100, 2), 0},
                          {"Pool/Other", false, Pattern(40, 7), 0},
                      }));
}

TEST_F(StorageApiTest, CopyToWithinOneFileRefusesToCopyIntoItself)
{
    MakeSample();
    HSTORAGE root = 0;
    ASSERT_EQ(StgOpenStorage(m_path.c_str(), kRootEdit, &root), S_OK);
    HSTORAGE pool = 0;
    HSTORAGE copy = 0;
    ASSERT_EQ(StorageOpenStorage(root, "Pool", kElementEdit, &pool), S_OK);
    ASSERT_EQ(StorageCreateStorage(pool, "Inner", kElementEdit, &copy), S_OK);
    // A copy into an element of the source would keep meeting its own output, so the target may be
    // neither the source nor anything below it.
    EXPECT_EQ(StorageCopyTo(pool, copy), STG_E_ACCESSDENIED) << "into its own element";
    EXPECT_EQ(StorageCopyTo(pool, pool), STG_E_ACCESSDENIED) << "onto itself";
    EXPECT_EQ(StorageCopyTo(root, pool), STG_E_ACCESSDENIED) << "the root into its element";
    // The handle has to go before Inner can be destroyed. Inner itself has to go so that the copy
    // below takes only Object along.
    EXPECT_EQ(StorageRelease(copy), S_OK);
    ASSERT_EQ(StorageDestroyElement(pool, "Inner"), S_OK);
    ASSERT_EQ(StorageCreateStorage(root, "Pool copy", kElementEdit, &copy), S_OK);
    // Two separate storages of one file may be copied, even while both are open through handles of
    // the same root.
    EXPECT_EQ(StorageCopyTo(pool, copy), S_OK);
    EXPECT_EQ(StorageRelease(copy), S_OK);
    EXPECT_EQ(StorageRelease(pool), S_OK);
    ASSERT_EQ(StorageCommit(root, STGC_DEFAULT), S_OK);
    EXPECT_EQ(StorageRelease(root), S_OK);
    Tree expected = m_sample;
    expected.push_back({"Pool copy", true, {}, 0});
    expected.push_back({"Pool copy/Object", false, Pattern(100, 2), 0});
    EXPECT_EQ(ReadBack(), Sorted(expected));
}

TEST_F(StorageApiTest, CommitKeepsTheFilesPermissions)
{
    MakeSample();
    // The commit puts a new file in place of the old one, so the permissions have to be carried
    // over. 0640 is unlikely to arise by itself: a usual umask of 022 gives 0644, and a temporary
    // file made by mkstemp gets 0600.
    ASSERT_EQ(::chmod(m_path.c_str(), 0640), 0);
    HSTORAGE root = 0;
    ASSERT_EQ(StgOpenStorage(m_path.c_str(), kRootEdit, &root), S_OK);
    ASSERT_EQ(StorageDestroyElement(root, "Pool"), S_OK);
    ASSERT_EQ(StorageCommit(root, STGC_DEFAULT), S_OK);
    EXPECT_EQ(StorageRelease(root), S_OK);
    struct stat st {};
    ASSERT_EQ(::stat(m_path.c_str(), &st), 0);
    // st_mode also holds the file type, so the mask leaves just the permission, set-id and sticky
    // bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

}  // namespace
