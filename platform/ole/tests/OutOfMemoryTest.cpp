// Running out of memory in any call: every allocation of the call is refused in turn, and the
// call answers STG_E_INSUFFICIENTMEMORY (or copes and succeeds), changes nothing it cannot
// keep, hands out no handle, and leaves the handles it was given usable.
#include "platform/ole/Storage.h"

#include "platform/ole/tests/AllocationFaults.h"
#include "platform/ole/tests/OleTestSupport.h"
#include "platform/ole/OleFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace oletest;
using lc::FaultRepeat;

// Changes under a kEdit root reach the file only through StorageCommit, while a kDirect root
// writes them out when it is released. The tests rely on this difference.
constexpr std::uint32_t kEdit = STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED;
constexpr std::uint32_t kDirect = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr std::uint32_t kElement = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr std::uint32_t kUnset = 0xDEADBEEF;   // an out-parameter the call did not touch

Tree Sample()
{
    // The large stream lies above the format's 4096-byte cutoff and the other two below it, so
    // calls meet both kinds of storage. Capitals sort before small letters, which puts "Leafcraft"
    // first; the write case counts on that.
    return Sorted(Tree{
        {"Leafcraft", false, Pattern(30000, 1), 0},
        {"Pool", true, {}, 0},
        {"Pool/Object", false, Pattern(500, 2), 0},
        {"small", false, Pattern(40, 3), 0},
    });
}

Tree With(Tree tree, const Tree& more)
{
    // Sorted again after the append, so the result can be compared directly with what ReadTree
    // returns.
    tree.insert(tree.end(), more.begin(), more.end());
    return Sorted(std::move(tree));
}

Tree Without(Tree tree, const std::string& top)
{
    // The slash in the prefix keeps a sibling such as "Pool2" when "Pool" is removed. Order is
    // preserved, so no new sort is needed.
    std::erase_if(tree, [&](const Element& e) { return e.path == top || e.path.starts_with(top + "/"); });
    return tree;
}

// The handles and buffers of one case. Prepare opens what the call needs; the call itself is
// the only thing that runs while allocations are refused.
struct Scene {
    std::string path;
    // The test owns the root and releases it itself; ReleaseAll leaves it open so that the tree
    // can still be read through it.
    HSTORAGE root = 0;
    // In this and the next three handles zero means not opened. A call that releases one of them
    // must set it back to zero, or ReleaseAll would release it a second time.
    HSTORAGE storage = 0;
    HSTORAGE other = 0;
    HSTREAM stream = 0;
    HSTREAM inner = 0;
    std::uint32_t madeStorage = kUnset;   // out-parameters of the call
    std::uint32_t madeStream = kUnset;
    std::uint32_t done = kUnset;
    std::vector<StorageElementInfo> listed;
    std::vector<std::uint8_t> bytes;
};

void Open(HSTORAGE storage, const char* name, HSTREAM* stream)
{
    // A failed ASSERT returns only from this helper, and needs it to return void. The case that
    // called it goes on.
    ASSERT_EQ(StorageOpenStream(storage, name, kElement, stream), S_OK);
}

void OpenStorage(HSTORAGE storage, const char* name, HSTORAGE* out)
{
    ASSERT_EQ(StorageOpenStorage(storage, name, kElement, out), S_OK);
}

// Releases what the case opened and what the call handed out, children first.
void ReleaseAll(Scene& s)
{
    // Both zero and kUnset mean there is nothing to release, as a refused call may leave either in
    // its out-parameter.
    for (std::uint32_t* stream : {&s.madeStream, &s.inner, &s.stream}) {
        if (*stream != 0 && *stream != kUnset) {
            EXPECT_EQ(StreamRelease(*stream), S_OK);
        }
        *stream = 0;
    }
    for (std::uint32_t* storage : {&s.madeStorage, &s.other, &s.storage}) {
        if (*storage != 0 && *storage != kUnset) {
            EXPECT_EQ(StorageRelease(*storage), S_OK);
        }
        *storage = 0;
    }
    // Puts the out-parameters back to their marker so that the same scene can be prepared and
    // called again. The bytes stay, as each case that uses them fills them anew.
    s.madeStream = s.madeStorage = s.done = kUnset;
    s.listed.clear();
}

// One call under test with the trees expected after it. These are plain function pointers, so the
// lambdas capture nothing and share state through the Scene alone. After a refusal, prepare runs a
// second time on the same root, so it must cope with what its first run left behind.
struct CallCase {
    const char* what;
    void (*prepare)(Scene&);
    HRESULT (*call)(Scene&);
    Tree (*afterRefusal)();   // null: a refusal may leave part of the work done
    Tree (*afterSuccess)();
    bool neverRefused;        // calls that need no memory, releases above all
};

// For calls that need only the root or the path.
void Nothing(Scene&) {}

const CallCase kCallCases[] = {
    {"create a stream", Nothing,
     [](Scene& s) { return StorageCreateStream(s.root, "Added", kElement, &s.madeStream); },
     Sample, [] { return With(Sample(), {{"Added", false, {}, 0}}); }, false},
    {"replace a storage by a stream", Nothing,
     [](Scene& s) { return StorageCreateStream(s.root, "Pool", kElement | STGM_CREATE, &s.madeStream); },
     Sample, [] { return With(Without(Sample(), "Pool"), {{"Pool", false, {}, 0}}); }, false},
    {"create a storage inside a storage", [](Scene& s) { OpenStorage(s.root, "Pool", &s.storage); },
     [](Scene& s) { return StorageCreateStorage(s.storage, "Inner", kElement, &s.madeStorage); },
     Sample, [] { return With(Sample(), {{"Pool/Inner", true, {}, 0}}); }, false},
    {"open a stream", Nothing,
     [](Scene& s) { return StorageOpenStream(s.root, "Leafcraft", kElement, &s.madeStream); },
     Sample, Sample, false},
    {"open a storage", Nothing,
     [](Scene& s) { return StorageOpenStorage(s.root, "Pool", kElement, &s.madeStorage); },
     Sample, Sample, false},
    {"write across pages and past the end",
     [](Scene& s) {
         // The stream holds 30000 bytes. Writing 20000 from offset 25000 replaces the last 5000
         // and adds 15000, so one call both overwrites and grows, ending at 45000.
         Open(s.root, "Leafcraft", &s.stream);
         ASSERT_EQ(StreamSeek(s.stream, 25000, STREAM_SEEK_SET, nullptr), S_OK);
         s.bytes = Pattern(20000, 9);
     },
     [](Scene& s) { return StreamWrite(s.stream, s.bytes.data(), static_cast<std::uint32_t>(s.bytes.size()), &s.done); },
     Sample,
     [] {
         Tree tree = Sample();
         // Index 0 is "Leafcraft", because Sample is sorted.
         std::vector<std::uint8_t>& bytes = tree[0].bytes;
         const std::vector<std::uint8_t> written = Pattern(20000, 9);
         bytes.resize(25000);
         bytes.insert(bytes.end(), written.begin(), written.end());
         return tree;
     },
     false},
    {"destroy a storage", Nothing, [](Scene& s) { return StorageDestroyElement(s.root, "Pool"); },
     Sample, [] { return Without(Sample(), "Pool"); }, false},
    {"enumerate", Nothing, [](Scene& s) { return StorageEnumElements(s.root, &s.listed); },
     Sample, Sample, false},
    {"revert",
     [](Scene& s) {
         // Again after a refused revert, which kept these changes.
         IgnoreResult(StorageDestroyElement(s.root, "Pool"), "gone already the second time");
         // STGM_CREATE lets the second preparation replace the "Scratch" that a refused revert has
         // kept.
         ASSERT_EQ(StorageCreateStream(s.root, "Scratch", kElement | STGM_CREATE, &s.stream), S_OK);
         s.bytes = Pattern(6000, 4);
         ASSERT_EQ(StreamWrite(s.stream, s.bytes.data(), 6000, nullptr), S_OK);
         ASSERT_EQ(StreamRelease(s.stream), S_OK);
         // Already released above, so ReleaseAll must not see the handle.
         s.stream = 0;
     },
     [](Scene& s) { return StorageRevert(s.root); },
     [] { return With(Without(Sample(), "Pool"), {{"Scratch", false, Pattern(6000, 4), 0}}); }, Sample, false},
    {"copy a storage into another",
     [](Scene& s) {
         OpenStorage(s.root, "Pool", &s.storage);
         // On the second preparation STGM_CREATE replaces whatever a refused copy left, so the
         // retry begins with an empty target.
         ASSERT_EQ(StorageCreateStorage(s.root, "Copy", kElement | STGM_CREATE, &s.other), S_OK);
     },
     [](Scene& s) { return StorageCopyTo(s.storage, s.other); }, nullptr,
     [] { return With(Sample(), {{"Copy", true, {}, 0}, {"Copy/Object", false, Pattern(500, 2), 0}}); }, false},
    {"read a stream",
     [](Scene& s) {
         Open(s.root, "Leafcraft", &s.stream);
         // The buffer is allocated here, before faults are armed, so that the call itself has only
         // the read to do.
         s.bytes.assign(30000, 0);
     },
     [](Scene& s) { return StreamRead(s.stream, s.bytes.data(), static_cast<std::uint32_t>(s.bytes.size()), &s.done); },
     Sample, Sample, true},
    {"look at the file's header", Nothing, [](Scene& s) { return StgIsStorageFile(s.path.c_str()); },
     Sample, Sample, false},
    {"release a stream", [](Scene& s) { Open(s.root, "Leafcraft", &s.stream); },
     [](Scene& s) {
         const HRESULT hr = StreamRelease(s.stream);
         s.stream = 0;
         return hr;
     },
     Sample, Sample, true},
    {"release a storage with a stream open inside",
     [](Scene& s) {
         OpenStorage(s.root, "Pool", &s.storage);
         // The stream outlives its storage: the call releases the storage first, and ReleaseAll
         // then expects releasing this handle to succeed as well.
         Open(s.storage, "Object", &s.inner);
     },
     [](Scene& s) {
         const HRESULT hr = StorageRelease(s.storage);
         s.storage = 0;
         return hr;
     },
     Sample, Sample, true},
};

// Keeps one sample file as raw bytes and puts it back before each round, so that a round cannot
// inherit changes or leftover files from the one before.
class OutOfMemoryTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The previous file system is kept so that TearDown can restore it for tests that run
        // later in the same process.
        m_before = lc::ole::SetOleFileSystem(nullptr);
        ASSERT_EQ(MakeFile(m_path, Sample()), S_OK);
        m_sampleBytes = ReadBytes(m_path);
    }
    void TearDown() override { lc::ole::SetOleFileSystem(m_before); }

    // The sample file as it was, with nothing else in the folder.
    void PutSample()
    {
        WriteBytes(m_path, m_sampleBytes);
        for (const std::string& name : m_dir.Names())
            if (m_dir.File(name) != m_path)
                std::remove(m_dir.File(name).c_str());
    }

    // Must be declared before m_path, whose initialiser asks it for the file name.
    ScratchDir m_dir;
    std::string m_path = m_dir.File("pub.lc");
    std::vector<std::uint8_t> m_sampleBytes;
    lc::ole::OleFileSystem* m_before = nullptr;
};

// Runs each case with its first allocation refused, then its second, and so on, until a round ends
// with no refusal injected. A call that allocates three times is therefore run four times for each
// repeat mode, the last time undisturbed. What a successful first call leaves and what a retry
// leaves must be the same tree, both through the open root and in the committed file.
TEST_F(OutOfMemoryTest, RefusedAllocationInAnyCallChangesNothingAndHandsOutNothing)
{
    for (const CallCase& c : kCallCases) {
        int refused = 0;
        // With Once, memory is back right after the refusal, so the call may recover. With
        // FromThenOn, its clean-up has to manage without memory as well.
        for (const FaultRepeat repeat : {FaultRepeat::Once, FaultRepeat::FromThenOn}) {
            for (int n = 1;; ++n) {
                SCOPED_TRACE(testing::Message() << c.what << ", allocation " << n
                                                << (repeat == FaultRepeat::Once ? " once" : " on"));
                PutSample();
                Scene s;
                s.path = m_path;
                ASSERT_EQ(StgOpenStorage(m_path.c_str(), kEdit, &s.root), S_OK);
                c.prepare(s);
                // Armed right before the call and disarmed right after it. Otherwise the
                // allocations of the test's own checks would be counted and refused too.
                ArmAllocationFault(n, repeat);
                const HRESULT hr = c.call(s);
                const int injected = DisarmAllocationFault();
                if (c.neverRefused) {
                    EXPECT_EQ(hr, S_OK);
                } else if (hr != S_OK) {
                    // A call may also succeed despite a refusal; such a round is held to the
                    // success tree and does not count as refused.
                    EXPECT_EQ(hr, STG_E_INSUFFICIENTMEMORY) << std::hex << hr;
                    refused += 1;
                }
                if (hr != S_OK) {
                    EXPECT_TRUE(s.madeStream == kUnset || s.madeStream == 0) << "no handle is handed out";
                    EXPECT_TRUE(s.madeStorage == kUnset || s.madeStorage == 0) << "no handle is handed out";
                    EXPECT_TRUE(s.done == kUnset || s.done == 0) << "nothing was written";
                    EXPECT_TRUE(s.listed.empty());
                }
                // Releasing also tests that the handles opened before the call are still valid
                // after a refusal.
                ReleaseAll(s);
                Tree tree;
                // Read through the transacted root, so this sees changes that are not yet
                // committed.
                ASSERT_EQ(ReadTree(s.root, &tree), S_OK) << "the file stays usable";
                if (hr == S_OK) {
                    EXPECT_EQ(tree, c.afterSuccess());
                } else {
                    if (c.afterRefusal) {
                        EXPECT_EQ(tree, c.afterRefusal()) << "a refused call changes nothing";
                    }
                    // The same handles do the work once memory is there again.
                    c.prepare(s);
                    EXPECT_EQ(c.call(s), S_OK);
                    ReleaseAll(s);
                    ASSERT_EQ(ReadTree(s.root, &tree), S_OK);
                    EXPECT_EQ(tree, c.afterSuccess());
                }
                // Whether the first call or the retry did the work, the root now holds the
                // finished tree, so the checks on the file are the same for both.
                EXPECT_EQ(StorageCommit(s.root, STGC_DEFAULT), S_OK);
                EXPECT_EQ(StorageRelease(s.root), S_OK);
                EXPECT_EQ(CheckStrict(m_path), S_OK);
                ASSERT_EQ(ReadFile(m_path, &tree), S_OK);
                EXPECT_EQ(tree, c.afterSuccess());
                // No refusal happened, so n has passed the last allocation of the call. Such a
                // round has no excuse to fail, and it ends the loop.
                if (injected == 0) {
                    EXPECT_EQ(hr, S_OK);
                    break;
                }
            }
        }
        if (!c.neverRefused) {
            // Without this, a fault hook that never fires would let every case pass untested.
            EXPECT_GT(refused, 0) << c.what << " allocates, so some refusals must reach the caller";
        }
    }
}

// One way of opening or creating a root, with the state of the file before and after.
struct RootCase {
    const char* what;
    bool create;
    std::uint32_t mode;
    bool fileThere;
    bool emptyAfterRelease;   // the file holds an empty root once the handle is released
};

const RootCase kRootCases[] = {
    {"open to edit", false, kEdit, true, false},
    {"open to read, denying writers", false, STGM_READ | STGM_SHARE_DENY_WRITE, true, false},
    {"create over a file, direct", true, STGM_CREATE | kDirect, true, true},
    {"create over a file, transacted", true, STGM_CREATE | kEdit, true, false},
    {"create a new file, direct", true, kDirect, false, true},
};

// Counts through the allocations as the test above does, but the refused call is the one that
// makes the root, so the checks look at the file and folder instead of at open handles.
TEST_F(OutOfMemoryTest, RefusedAllocationInAnOpenOrCreateLeavesTheFileAndHoldsNothing)
{
    for (const RootCase& c : kRootCases) {
        const std::string path = c.fileThere ? m_path : m_dir.File("new.lc");
        int refused = 0;
        for (const FaultRepeat repeat : {FaultRepeat::Once, FaultRepeat::FromThenOn}) {
            for (int n = 1;; ++n) {
                SCOPED_TRACE(testing::Message() << c.what << ", allocation " << n
                                                << (repeat == FaultRepeat::Once ? " once" : " on"));
                PutSample();
                // Starts as a marker rather than zero, so that the check for 0 after a refusal
                // proves the call cleared it.
                HSTORAGE root = kUnset;
                ArmAllocationFault(n, repeat);
                const HRESULT hr = c.create ? StgCreateDocfile(path.c_str(), c.mode, &root)
                                            : StgOpenStorage(path.c_str(), c.mode, &root);
                const int injected = DisarmAllocationFault();
                Tree tree;
                if (hr == S_OK) {
                    EXPECT_EQ(StorageRelease(root), S_OK);
                    ASSERT_EQ(ReadFile(path, &tree), S_OK);
                    EXPECT_EQ(tree, c.emptyAfterRelease ? Tree{} : Sample());
                } else {
                    EXPECT_EQ(hr, STG_E_INSUFFICIENTMEMORY) << std::hex << hr;
                    refused += 1;
                    EXPECT_EQ(root, 0u) << "no handle is handed out";
                    // Holds for the create cases too: a refused create must not have emptied the
                    // file it was to replace.
                    EXPECT_EQ(ReadBytes(m_path), m_sampleBytes) << "the file is untouched";
                    HSTORAGE again = 0;
                    if (c.fileThere) {
                        // Nothing holds the file: an exclusive open gets it.
                        EXPECT_EQ(StgOpenStorage(path.c_str(), kEdit, &again), S_OK);
                        EXPECT_EQ(StorageRelease(again), S_OK);
                    } else {
                        // A refused create must not leave a new file behind, not even an empty
                        // one.
                        EXPECT_EQ(StgOpenStorage(path.c_str(), kEdit, &again), STG_E_FILENOTFOUND);
                    }
                }
                // The second name appears only when a new file was created successfully. PutSample
                // removes it before the next round, so each create starts without it.
                const std::vector<std::string> expected = c.fileThere || hr != S_OK
                    ? std::vector<std::string>{"pub.lc"} : std::vector<std::string>{"new.lc", "pub.lc"};
                EXPECT_EQ(m_dir.Names(), expected) << "no new file is left beside";
                if (injected == 0) {
                    EXPECT_EQ(hr, S_OK);
                    break;
                }
            }
        }
        EXPECT_GT(refused, 0) << c.what;
    }
}

// A direct root commits while it is being released, so the release itself can run out of memory.
// It must then report the error and still give up the handle and the file, as the caller has no
// handle left to try again with.
TEST_F(OutOfMemoryTest, ReleaseOfADirectRootCommitsOrSaysWhyAndLetsGoEitherWay)
{
    const Tree changed = Without(Sample(), "Pool");
    int refused = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        PutSample();
        HSTORAGE root = 0;
        ASSERT_EQ(StgOpenStorage(m_path.c_str(), kDirect, &root), S_OK);
        ASSERT_EQ(StorageDestroyElement(root, "Pool"), S_OK);
        // Armed after the element is destroyed, so that only the release and the commit inside it
        // meet the fault.
        ArmAllocationFault(n, FaultRepeat::Once);
        const HRESULT hr = StorageRelease(root);
        const int injected = DisarmAllocationFault();
        EXPECT_TRUE(hr == S_OK || hr == STG_E_INSUFFICIENTMEMORY) << std::hex << hr;
        refused += hr != S_OK;
        EXPECT_EQ(StorageRelease(root), STG_E_INVALIDHANDLE) << "the handle is gone either way";
        Tree tree;
        // Opens with exclusive sharing, so it would fail if the released root still held the file.
        ASSERT_EQ(ReadFile(m_path, &tree), S_OK) << "and the file is not held";
        EXPECT_EQ(CheckStrict(m_path), S_OK);
        // A refused release may leave either tree, but not a mixture. Only a release that reports
        // S_OK promises the change.
        EXPECT_TRUE(tree == Sample() || tree == changed) << "the old file or the new";
        if (hr == S_OK) {
            EXPECT_EQ(tree, changed);
        }
        // A commit that fails must not leave a temporary file in the folder either.
        EXPECT_EQ(m_dir.Names(), std::vector<std::string>{"pub.lc"});
        if (injected == 0) {
            EXPECT_EQ(hr, S_OK);
            break;
        }
    }
    EXPECT_GT(refused, 0);
}

}  // namespace
