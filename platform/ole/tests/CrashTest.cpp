// A commit never leaves a mix: crashes at every sync point with writes dropped or garbled,
// I/O failures at every call, allocations refused at every point, and a real process killed
// in the middle of its saves.
#include "platform/ole/MemoryFileSystem.h"

#include "platform/ole/tests/AllocationFaults.h"
#include "platform/ole/tests/OleTestSupport.h"
#include "platform/base/ByteOrder.h"
#include "platform/ole/OleFile.h"
#include "platform/ole/Storage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace oletest;
using lc::FaultRepeat;
using lc::ole::MemoryFileSystem;

// Transacted mode keeps edits inside the open storage until StorageCommit. The tests rely on that:
// they make the changes first and then aim faults at the commit alone.
constexpr std::uint32_t kEdit = STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED;
// Without STGM_TRANSACTED this is direct mode. It opens streams, and together with STGM_CREATE it
// makes a storage that needs no commit.
constexpr std::uint32_t kElement = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr const char* kPath = "/docs/pub.lc";

// A parent comes before its child, as with Pool and Pool/Object. The sizes fall on both sides of
// the compound file's 4096-byte cutoff: 30000 bytes go into ordinary sectors, 500 and 40 into the
// mini stream.
const Tree& OldTree()
{
    static const Tree tree{
        {"Leafcraft", false, Pattern(30000, 1), 0},
        {"Pool", true, {}, 0},
        {"Pool/Object", false, Pattern(500, 2), 0},
        {"small", false, Pattern(40, 3), 0},
    };
    return tree;
}

// Against OldTree one stream grows from 30000 to 45000 bytes, a storage and its child are gone, a
// stream is added and "small" stays the same. Keep this in step with ChangeToNew, which has to
// produce exactly this tree, and keep it different from OldTree, or WhatIsThere can't tell them
// apart.
const Tree& NewTree()
{
    static const Tree tree{
        {"Leafcraft", false, Pattern(45000, 4), 0},
        {"New", false, Pattern(9000, 5), 0},
        {"small", false, Pattern(40, 3), 0},
    };
    return tree;
}

// Turns an open file holding OldTree into NewTree.
void ChangeToNew(HSTORAGE root)
{
    // Takes Pool/Object away along with the storage. ASSERT_EQ returns from the enclosing function
    // without a value, so this helper has to be void.
    ASSERT_EQ(StorageDestroyElement(root, "Pool"), S_OK);
    HSTREAM stream = 0;
    ASSERT_EQ(StorageOpenStream(root, "Leafcraft", kElement, &stream), S_OK);
    const std::vector<std::uint8_t> bytes = Pattern(45000, 4);
    // The write starts at the beginning of the freshly opened stream, so 45000 bytes cover the old
    // 30000 and extend it. A new pattern shorter than the old one would leave the old tail behind.
    ASSERT_EQ(StreamWrite(stream, bytes.data(), static_cast<std::uint32_t>(bytes.size()), nullptr), S_OK);
    ASSERT_EQ(StreamRelease(stream), S_OK);
    // "small" is not touched here, so it reaches the new file only if the commit carries unchanged
    // elements over.
    ASSERT_EQ(WriteTree(root, Tree{{"New", false, Pattern(9000, 5), 0}}), S_OK);
}

// Puts an in-memory file system under the storage calls for the length of one test, so that
// crashes and I/O errors can be placed at a chosen call.
class CrashTest : public testing::Test {
protected:
    // The setting is global to the storage code. The call hands back the previous file system, and
    // TearDown restores it before m_fs is destroyed, so no pointer to a dead object stays behind.
    void SetUp() override { m_before = lc::ole::SetOleFileSystem(&m_fs); }
    void TearDown() override { lc::ole::SetOleFileSystem(m_before); }

    // Neither stands for any other content, a mix of the two trees included.
    enum class Found { Old, New, Neither };

    // Reads the file back through the storage calls, has its structure checked strictly, and
    // compares whole trees. Both sides must be in the same order, hence Sorted. The checks are
    // EXPECT because ASSERT can't be used in a function that returns a value.
    Found WhatIsThere()
    {
        Tree tree;
        const HRESULT hr = ReadFile(kPath, &tree);
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(CheckStrict(m_fs, kPath), S_OK);
        if (tree == Sorted(OldTree()))
            return Found::Old;
        if (tree == Sorted(NewTree()))
            return Found::New;
        return Found::Neither;
    }

    MemoryFileSystem m_fs;
    lc::ole::OleFileSystem* m_before = nullptr;
};

// Each seed walks k upward from the first sync point until a commit gets through without crashing.
// If a commit had three sync points, k = 1, 2 and 3 would crash and k = 4 would end the walk, so
// the test needs no count of its own.
TEST_F(CrashTest, CrashAtEverySyncPointLeavesTheOldFileOrTheNew)
{
    int newAfterCrash = 0;
    int oldAfterCrash = 0;
    for (std::uint32_t seed = 1; seed <= 25; ++seed) {
        for (int k = 1;; ++k) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", sync point " << k);
            // Every round starts from an empty file system and a fresh old file, so nothing a
            // former crash left can influence this one.
            m_fs.Clear();
            ASSERT_EQ(MakeFile(kPath, OldTree()), S_OK);
            HSTORAGE root = 0;
            ASSERT_EQ(StgOpenStorage(kPath, kEdit, &root), S_OK);
            ChangeToNew(root);
            // Armed only after the edits, so that the k-th sync point is counted within the commit
            // and not in the setup.
            m_fs.ArmCrash(k, seed);
            const HRESULT hr = StorageCommit(root, STGC_DEFAULT);
            // Read before the release and the recovery, so that it tells about the commit only.
            const bool crashed = m_fs.Crashed();
            EXPECT_EQ(StorageRelease(root), S_OK);
            m_fs.Recover();   // after a crash, or a power cut right after a commit
            const Found found = WhatIsThere();
            EXPECT_NE(found, Found::Neither);
            // Here k is past the commit's last sync point. Recover has run all the same, so
            // finding the new tree shows that the commit had reached the disk before it returned.
            if (!crashed) {
                EXPECT_EQ(hr, S_OK);
                EXPECT_EQ(found, Found::New) << "a commit that succeeded is durable";
                break;
            }
            // An interrupted commit reports failure even when the new file turns out to be in
            // place. Both outcomes are therefore legal after an error, and they are counted
            // separately.
            EXPECT_NE(hr, S_OK);
            (found == Found::New ? newAfterCrash : oldAfterCrash) += 1;
        }
    }
    // The two counters keep the test from passing emptily: over all seeds, crashes must have
    // landed on both sides of the point where the new file takes over.
    EXPECT_GT(newAfterCrash, 0) << "some crashes came after the rename was durable";
    EXPECT_GT(oldAfterCrash, 0);
}

// Same walk over the sync points, for a create instead of a commit, once with no file at the path
// and once over an old file.
TEST_F(CrashTest, CrashWhileCreatingLeavesNoFileOrTheOldOneOrTheNew)
{
    for (const bool existing : {false, true}) {
        for (std::uint32_t seed = 1; seed <= 10; ++seed) {
            for (int k = 1;; ++k) {
                SCOPED_TRACE(testing::Message() << existing << " seed " << seed << ", sync point " << k);
                m_fs.Clear();
                if (existing) {
                    ASSERT_EQ(MakeFile(kPath, OldTree()), S_OK);
                }
                m_fs.ArmCrash(k, seed);
                HSTORAGE root = 0;
                const HRESULT hr = StgCreateDocfile(kPath, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &root);
                const bool crashed = m_fs.Crashed();
                // The handle stays 0 unless the create gave one out, and only then is there
                // something to release.
                if (root)
                    IgnoreResult(StorageRelease(root), "nothing written");
                m_fs.Recover();
                Tree tree;
                const HRESULT open = ReadFile(kPath, &tree);
                // No file at all is a legal outcome only when there was none before.
                if (open == STG_E_FILENOTFOUND) {
                    EXPECT_FALSE(existing) << "the old file is never lost";
                } else {
                    ASSERT_EQ(open, S_OK);
                    EXPECT_EQ(CheckStrict(m_fs, kPath), S_OK);
                    // An empty tree is the newly created file. The old tree is accepted only where
                    // an old file existed.
                    EXPECT_TRUE(tree.empty() || (existing && tree == Sorted(OldTree())));
                }
                // A create that returned without a crash must survive the recovery, so "not found"
                // is no longer acceptable here.
                if (!crashed) {
                    EXPECT_EQ(hr, S_OK);
                    EXPECT_TRUE(open == S_OK && tree.empty());
                    break;
                }
            }
        }
    }
}

// Walks n over the I/O calls of a commit, for two error codes, each with a single failure and with
// a disk that keeps failing. The round in which no fault was injected has passed the last call and
// ends the walk.
TEST_F(CrashTest, FailedCallAnywhereInACommitLeavesTheOldFileAndCanBeRetried)
{
    for (const HRESULT fault : {STG_E_WRITEFAULT, STG_E_MEDIUMFULL}) {
        for (const FaultRepeat repeat : {FaultRepeat::Once, FaultRepeat::FromThenOn}) {
            for (int n = 1;; ++n) {
                SCOPED_TRACE(testing::Message() << std::hex << fault << std::dec << " call " << n
                                                << (repeat == FaultRepeat::Once ? " once" : " on"));
                m_fs.Clear();
                m_fs.SetFaultResult(fault);
                ASSERT_EQ(MakeFile(kPath, OldTree()), S_OK);
                std::vector<std::uint8_t> oldBytes;
                // Kept as raw bytes, a stricter measure than equal trees: a commit that fails
                // before the rename may not alter a single byte of the file.
                ASSERT_TRUE(m_fs.GetFile(kPath, &oldBytes));
                HSTORAGE root = 0;
                ASSERT_EQ(StgOpenStorage(kPath, kEdit, &root), S_OK);
                ChangeToNew(root);
                m_fs.ArmCrash(0, 0);   // only to count the renames
                m_fs.IoFaults().Arm(n, repeat);
                const HRESULT hr = StorageCommit(root, STGC_DEFAULT);
                // Disarming returns how many faults were injected, and it has to happen before the
                // retry below, which needs a working disk.
                const int injected = m_fs.IoFaults().Disarm();
                // Taken before the retry, whose own rename would otherwise be counted too.
                const bool renamed = m_fs.Renames() > 0;
                if (injected == 0) {
                    EXPECT_EQ(hr, S_OK);
                    EXPECT_EQ(StorageRelease(root), S_OK);
                    EXPECT_EQ(WhatIsThere(), Found::New);
                    break;
                }
                EXPECT_TRUE(hr == fault || hr == STG_E_READFAULT) << std::hex << hr;
                // With a lasting failure the removal of the new file can fail as well, so a clean
                // folder is demanded only after a single fault.
                if (repeat == FaultRepeat::Once) {
                    EXPECT_EQ(m_fs.ListFiles(), std::vector<std::string>{kPath}) << "the new file was removed";
                }
                // Once the rename has happened the path already names the new file, even though
                // the commit returned an error, so the old bytes can be expected only without a
                // rename.
                if (!renamed) {
                    std::vector<std::uint8_t> bytes;
                    EXPECT_TRUE(m_fs.GetFile(kPath, &bytes));
                    EXPECT_TRUE(bytes == oldBytes) << "a failed commit leaves the old file";
                }
                // Nothing was lost: the same handle commits once the disk works again.
                EXPECT_EQ(StorageCommit(root, STGC_DEFAULT), S_OK);
                EXPECT_EQ(StorageRelease(root), S_OK);
                // Recovering after the retry checks that the second commit is durable and not
                // merely visible.
                m_fs.Recover();
                EXPECT_EQ(WhatIsThere(), Found::New);
                EXPECT_EQ(m_fs.ListFiles().front(), kPath);
            }
        }
    }
}

// A direct create has no later commit, so the create itself replaces the old file. An error must
// mean that the old file is untouched, and a success that the path names an empty new one.
TEST_F(CrashTest, FailedCallAnywhereInADirectCreateLeavesTheOldFileOrHandsOutTheNew)
{
    int flushFailed = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        m_fs.Clear();
        ASSERT_EQ(MakeFile(kPath, OldTree()), S_OK);
        std::vector<std::uint8_t> oldBytes;
        ASSERT_TRUE(m_fs.GetFile(kPath, &oldBytes));
        m_fs.IoFaults().Arm(n, FaultRepeat::Once);
        HSTORAGE root = 0;
        const HRESULT hr = StgCreateDocfile(kPath, STGM_CREATE | kElement, &root);
        const int injected = m_fs.IoFaults().Disarm();
        std::vector<std::uint8_t> bytes;
        // Whatever call failed, some file must still be at the path.
        ASSERT_TRUE(m_fs.GetFile(kPath, &bytes));
        EXPECT_EQ(m_fs.ListFiles(), std::vector<std::string>{kPath}) << "no new file is left beside";
        if (FAILED(hr)) {
            EXPECT_EQ(root, 0u);
            EXPECT_TRUE(bytes == oldBytes) << "a failed create leaves the old file";
        } else if (bytes != oldBytes && injected > 0) {
            // The new file is in place and only the folder's flush failed: the handle is handed
            // out, and the release flushes again and says how that went.
            flushFailed += 1;
            // Makes the very next I/O call fail, which is the flush in the release. The count of 1
            // from Disarm proves that the release did try it.
            m_fs.IoFaults().Arm(1, FaultRepeat::Once);
            EXPECT_NE(StorageRelease(root), S_OK);
            EXPECT_EQ(m_fs.IoFaults().Disarm(), 1);
            // The handle is used up even though its release reported an error, so clearing it
            // prevents a second release below.
            root = 0;
        }
        if (root) {
            EXPECT_EQ(StorageRelease(root), S_OK);
        }
        if (SUCCEEDED(hr)) {
            Tree tree;
            ASSERT_EQ(ReadFile(kPath, &tree), S_OK);
            EXPECT_TRUE(tree.empty());
        }
        // No fault was injected, so n is past the create's last call and the walk is complete.
        if (injected == 0) {
            EXPECT_EQ(hr, S_OK);
            break;
        }
    }
    // Only one value of n may reach the branch above. Another I/O call added after the rename
    // would change this number.
    EXPECT_EQ(flushFailed, 1) << "one call comes after the rename";
}

TEST_F(CrashTest, FailedCallAnywhereInAnOpenIsAnErrorAndHoldsNothing)
{
    // Made once, before the loop, because the rounds only open and read the file.
    ASSERT_EQ(MakeFile(kPath, OldTree()), S_OK);
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        m_fs.IoFaults().Arm(n, FaultRepeat::Once);
        Tree tree;
        const HRESULT hr = ReadFile(kPath, &tree);
        const int injected = m_fs.IoFaults().Disarm();
        if (injected == 0) {
            EXPECT_EQ(hr, S_OK);
            EXPECT_EQ(tree, Sorted(OldTree()));
            break;
        }
        // Each I/O call counts: an error that the reading code ignored would show up here as S_OK.
        EXPECT_NE(hr, S_OK);
        // The failed open let go of the file.
        HSTORAGE root = 0;
        // An exclusive open for writing would be refused if the failed read still held the file.
        ASSERT_EQ(StgOpenStorage(kPath, kEdit, &root), S_OK);
        EXPECT_EQ(StorageRelease(root), S_OK);
    }
}

// What the path names now, read without a lock, so that it can look while a writer holds one.
Tree PeekAtFile(const std::string& path)
{
    Tree tree;
    HSTORAGE root = 0;
    EXPECT_EQ(StgOpenStorage(path.c_str(), STGM_READ | STGM_SHARE_DENY_NONE, &root), S_OK);
    EXPECT_EQ(ReadTree(root, &tree), S_OK);
    EXPECT_EQ(StorageRelease(root), S_OK);
    EXPECT_EQ(CheckStrict(path), S_OK);
    return tree;
}

TEST(OutOfMemory, RefusedAllocationAnywhereInACommitLeavesTheOldFileOrTheNew)
{
    // With no file system set, the storage calls work on the real disk, where ScratchDir has its
    // files.
    lc::ole::SetOleFileSystem(nullptr);
    ScratchDir dir;
    const std::string path = dir.File("pub.lc");
    ASSERT_EQ(MakeFile(path, OldTree()), S_OK);
    const std::vector<std::uint8_t> oldBytes = ReadBytes(path);
    int refused = 0;
    for (const FaultRepeat repeat : {FaultRepeat::Once, FaultRepeat::FromThenOn}) {
        for (int n = 1;; ++n) {
            SCOPED_TRACE(testing::Message() << "allocation " << n << (repeat == FaultRepeat::Once ? " once" : " on"));
            // Puts the old file back for each round, since the round before ended with the new
            // tree committed.
            WriteBytes(path, oldBytes);
            HSTORAGE root = 0;
            ASSERT_EQ(StgOpenStorage(path.c_str(), kEdit, &root), S_OK);
            ChangeToNew(root);
            // Only the commit runs between arming and disarming. Wider bounds would let the
            // refusals hit the edits, the test's own strings or gtest.
            ArmAllocationFault(n, repeat);
            const HRESULT hr = StorageCommit(root, STGC_DEFAULT);
            const int injected = DisarmAllocationFault();
            // Looks while root is still open, so it sees what the commit left and not what the
            // release might tidy up.
            const Tree found = PeekAtFile(path);
            EXPECT_TRUE(found == Sorted(OldTree()) || found == Sorted(NewTree())) << "the old file or the new";
            EXPECT_EQ(dir.Names(), std::vector<std::string>{"pub.lc"}) << "no new file is left beside it";
            // A refusal the code can do without (a sort's scratch buffer) lets the commit succeed.
            if (hr == S_OK) {
                EXPECT_EQ(found, Sorted(NewTree())) << "a commit that succeeded is in place";
            } else {
                EXPECT_EQ(hr, STG_E_INSUFFICIENTMEMORY) << std::hex << hr;
                refused += 1;
                // Nothing was lost: the same handle commits once memory is there again.
                EXPECT_EQ(StorageCommit(root, STGC_DEFAULT), S_OK);
                EXPECT_EQ(PeekAtFile(path), Sorted(NewTree()));
            }
            EXPECT_EQ(StorageRelease(root), S_OK);
            // The end of the walk is the round without a refusal, not the first S_OK, because a
            // commit may also succeed in spite of one.
            if (injected == 0) {
                EXPECT_EQ(hr, S_OK);
                // If round 41 is the first without a refusal, the commit made 40 allocations,
                // hence n - 1.
                testing::Test::RecordProperty(repeat == FaultRepeat::Once ? "allocations_once" : "allocations_on", n - 1);
                break;
            }
        }
    }
    testing::Test::RecordProperty("refused_commits", refused);
    EXPECT_GT(refused, 0) << "the commit allocates, so some refusals must reach the caller";
}

TEST_F(CrashTest, ReadOnlyFileIsNotOpenedForWriting)
{
    ASSERT_EQ(MakeFile(kPath, OldTree()), S_OK);
    // Marked after the file is made, as creating or replacing it is what must now be denied.
    // Reading has to go on working.
    m_fs.SetReadOnly(kPath, true);
    HSTORAGE root = 0;
    EXPECT_EQ(StgOpenStorage(kPath, kEdit, &root), STG_E_ACCESSDENIED);
    EXPECT_EQ(StgCreateDocfile(kPath, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &root), STG_E_ACCESSDENIED)
        << "nor replaced";
    Tree tree;
    EXPECT_EQ(ReadFile(kPath, &tree), S_OK);
    EXPECT_EQ(tree, Sorted(OldTree()));
}

// The child saves version after version of a small publication until it is killed.
Tree VersionTree(std::uint32_t version)
{
    std::vector<std::uint8_t> tag(4);
    // Stores the version in the file itself, so that whoever reads it can rebuild the tree that
    // belongs to it.
    lc::StoreLE32(tag.data(), version);
    // Every element but the bare storage depends on the version. Version 53 has 100000 + 3 * 997 =
    // 102991 bytes and an object of 300 + 1 = 301. Sizes also drop, from 148853 at version 49 to
    // 100000 at version 50, so the saves shrink the file as well as grow it.
    return Tree{
        {"Leafcraft", false, Pattern(100000 + (version % 50) * 997, version), 0},
        {"Pool", true, {}, 0},
        {"Pool/Object", false, Pattern(300 + version % 13, version + 7), 0},
        {"Version", false, tag, 0},
    };
}

// Runs in the forked child and never returns into the test body. It leaves through _exit, which
// skips the exit handlers and buffered output inherited from the parent, and the codes 2, 3 and 4
// tell which step failed.
[[noreturn]] void SaveForever(const std::string& path)
{
    HSTORAGE root = 0;
    if (FAILED(StgOpenStorage(path.c_str(), kEdit, &root)))
        _exit(2);
    for (std::uint32_t version = 1;; ++version) {
        // These are the top-level names of every version, and Pool takes its object along. They
        // must all exist on each pass, which holds because the file starts as version 0 and each
        // save writes them again.
        for (const char* name : {"Leafcraft", "Pool", "Version"}) {
            if (FAILED(StorageDestroyElement(root, name)))
                _exit(3);
        }
        if (FAILED(WriteTree(root, VersionTree(version))) || FAILED(StorageCommit(root, STGC_DEFAULT)))
            _exit(4);
    }
}

TEST(KilledSave, LeavesOneWholeVersion)
{
    lc::ole::SetOleFileSystem(nullptr);
    ScratchDir dir;
    const std::string path = dir.File("pub.lc");
    ASSERT_EQ(MakeFile(path, VersionTree(0)), S_OK);
    // A fixed seed gives the same delays in every run, from 2000 to 41999 microseconds between
    // fork and kill.
    std::mt19937 random(99);
    std::uint32_t newest = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            SaveForever(path);
        ::usleep(2000 + random() % 40000);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child that ended through _exit was not killed by the signal, so the save failed by
        // itself and the round proves nothing.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own: " << WEXITSTATUS(status);
        Tree tree;
        ASSERT_EQ(ReadFile(path, &tree), S_OK);
        ASSERT_EQ(CheckStrict(path), S_OK);
        ASSERT_EQ(tree.size(), 4u);
        // In sorted order the four elements are Leafcraft, Pool, Pool/Object and Version, so the
        // tag is at index 3.
        ASSERT_EQ(tree[3].bytes.size(), 4u);
        const std::uint32_t version = lc::LoadLE32(tree[3].bytes.data());
        // The tag picks the tree to compare with, so a mix shows: a tag of 8 beside version 7's
        // Leafcraft would give 106979 bytes where 107976 are expected.
        EXPECT_TRUE(tree == Sorted(VersionTree(version))) << "version " << version << " whole";
        // Each child counts from 1 again, so the highest version over all rounds is kept, not the
        // last one.
        newest = std::max(newest, version);
    }
    EXPECT_GT(newest, 0u) << "the children got some saves done";
    // Each child's open for writing removed what the kill before it left: one new file at most
    // is beside the file, the last kill's.
    EXPECT_LE(dir.Names().size(), 2u);
    testing::Test::RecordProperty("interrupted_saves", static_cast<int>(dir.Names().size()) - 1);
}

// Which files beside a file an open for writing removes: the new files of its own killed
// commits that nobody holds locked, nothing else, and a read-only open nothing at all.
TEST(KilledSave, NewFilesLeftBesideGoAtTheNextOpenForWriting)
{
    lc::ole::SetOleFileSystem(nullptr);
    ScratchDir dir;
    ASSERT_EQ(MakeFile(dir.File("pub.lc"), OldTree()), S_OK);
    const std::vector<std::uint8_t> bytes = Pattern(5000, 9);
    // The names that go have a dot, the full file name, eight lowercase hex digits and ".new".
    // Each of the other rows breaks one condition: a lock, another file, capitals, seven digits, a
    // further ending or no leading dot.
    const struct {
        const char* name;
        bool locked;   // held by a commit in progress
        bool goes;
    } cases[] = {
        {".pub.lc.0123abcd.new", false, true},
        {".pub.lc.89abcdef.new", true, false},
        {".other.lc.0123abcd.new", false, false},   // another file's
        {".pub.lc.0123ABCD.new", false, false},     // not a name a commit makes
        {".pub.lc.0123abc.new", false, false},
        {".pub.lc.0123abcd.new.old", false, false},
        {"pub.lc.0123abcd.new", false, false},
    };
    std::vector<int> held;
    for (const auto& c : cases) {
        WriteBytes(dir.File(c.name), bytes);
        if (c.locked) {
            const int fd = ::open(dir.File(c.name).c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            // A flock lock belongs to the open file description, so it also shuts out the storage
            // code in this same process. It lasts until the descriptor is closed, which is why
            // held keeps it until the checks are done.
            ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
            held.push_back(fd);
        }
    }
    const std::vector<std::string> before = dir.Names();

    HSTORAGE root = 0;
    ASSERT_EQ(StgOpenStorage(dir.File("pub.lc").c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, &root), S_OK);
    EXPECT_EQ(StorageRelease(root), S_OK);
    EXPECT_EQ(dir.Names(), before) << "a read-only open removes nothing";

    ASSERT_EQ(StgOpenStorage(dir.File("pub.lc").c_str(), kEdit, &root), S_OK);
    // Checked before the release, so that the removal is pinned on the open.
    for (const auto& c : cases) {
        const std::vector<std::string> names = dir.Names();
        EXPECT_EQ(std::find(names.begin(), names.end(), c.name) == names.end(), c.goes) << c.name;
    }
    EXPECT_EQ(StorageRelease(root), S_OK);
    for (int fd : held)
        ::close(fd);
    Tree tree;
    EXPECT_EQ(ReadFile(dir.File("pub.lc"), &tree), S_OK);
    EXPECT_EQ(tree, Sorted(OldTree()));
}

}  // namespace
