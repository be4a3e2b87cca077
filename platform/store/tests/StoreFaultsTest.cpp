// The fault hook: every asking operation fails once when armed, answers the I/O code and
// leaves every store, handle and file as it was; the call after it succeeds; and a scripted
// run meets one ask per call, so arming n = 1, 2, ... reaches each call in turn.
#include "platform/store/Store.h"

#include "platform/base/FaultInjector.h"
#include "platform/store/StoreInternal.h"
#include "platform/store/tests/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace storetest;

namespace {

constexpr lc::ErrCode kInjected = kErrSeekFailed;

const std::string kPath = "/pubs/faults.g65";
const std::string kOtherPath = "/pubs/other.g65";
const std::string kCopyPath = "/pubs/copy.g65";

// Everything the library holds, read from its tables without calling an asking operation.
struct HandleState {
    std::uint32_t handle;
    std::uint8_t flags;
    std::uintptr_t current;
    std::uintptr_t blockEnd;
    std::uint32_t elementCount;
    bool operator==(const HandleState&) const = default;
};
struct ListState {
    std::int16_t id;
    std::uint8_t type;
    std::uint32_t count;
    std::vector<std::uint8_t> records;
    std::vector<HandleState> handles;
    bool operator==(const ListState&) const = default;
};
struct StoreState {
    std::uint32_t handle;
    std::uint16_t state;   // FSQueryState
    std::int16_t saved;    // FSIsSaved
    std::int16_t hasFile;
    std::int32_t nextId;
    std::vector<ListState> lists;
    bool operator==(const StoreState&) const = default;
};
struct LibraryState {
    std::vector<StoreState> stores;
    std::size_t listHandles;
    int openFiles;
    std::vector<std::vector<std::uint8_t>> files;   // kPath, kOtherPath, kCopyPath
    std::vector<bool> present;
    bool operator==(const LibraryState&) const = default;
};

LibraryState Capture()
{
    using namespace lc::store;
    LibraryState out;
    TheRegistry().stores.ForEach([&](std::uint32_t id, const Store& s) {
        StoreState st{id, FSQueryState(id), FSIsSaved(id), FSHasFile(id), s.nextId, {}};
        for (const auto& [listId, list] : s.lists) {
            ListState ls{listId, list->type, list->count, {}, {}};
            ls.records.resize(std::size_t{list->count} * list->info.recordSize);
            list->CopyOut(0, list->count, ls.records.data());
            for (const ListHandle* h : list->handles)
                ls.handles.push_back(HandleState{
                    h->handle, h->fields.flags, reinterpret_cast<std::uintptr_t>(h->fields.current),
                    reinterpret_cast<std::uintptr_t>(h->fields.blockEnd), h->fields.elementCount});
            st.lists.push_back(std::move(ls));
        }
        out.stores.push_back(std::move(st));
    });
    out.listHandles = TheRegistry().lists.Count();
    MemoryStorage& storage = MemoryStorage::Instance();
    out.openFiles = storage.OpenCount();
    for (const std::string& path : {kPath, kOtherPath, kCopyPath}) {
        out.present.push_back(storage.HasFile(path));
        out.files.push_back(storage.FileBytes(path));
    }
    return out;
}

// A predicate that takes records whose first byte is odd.
int TakeOdd(void* record)
{
    return static_cast<std::uint8_t*>(record)[0] % 2;
}

struct FaultCase {
    const char* what;
    // Runs before the state is taken (the hook disarmed); may be empty.
    std::function<void()> prepare;
    std::function<lc::ErrCode()> call;
    bool elementStatus;   // the handle's status tells the failure
};

// A pointer answer as a code: null is the failure the handle's status tells.
lc::ErrCode ByPointer(std::uint8_t* p, HSTORELIST list)
{
    if (p)
        return lc::kNoErr;
    const lc::ErrCode status = FSIterStatus(list);
    return status == lc::kNoErr ? lc::kErrRefused : status;
}

// The publication-like state every case starts from: a store opened from its file with one
// unsaved change, two lists of id-carrying records over several blocks, a plain list and an
// empty one, a writable handle on each of the first two with an element locked, and a copy
// of the file under another name.
class FSFaultsTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        FSFaults().Disarm();
    }

    void TearDown() override
    {
        EXPECT_EQ(FSFaults().Disarm(), 0) << "a test left the hook armed";
        CloseAll();
        StoreTest::TearDown();
    }

    void Build()
    {
        HSTORE made = 0;
        ASSERT_EQ(FSCreateStore(&m_desc, &made), lc::kNoErr);
        for (std::uint8_t type : {kSmallIds, kSmallIds, kPlain, kSegments}) {
            std::int16_t id = -1;
            ASSERT_EQ(FSNewList(made, type, &id), lc::kNoErr);
            m_ids.push_back(id);
        }
        AppendRecords(made, m_ids[0], 10, 0x11);   // three blocks of at most four
        AppendRecords(made, m_ids[1], 3, 0x40);
        AppendRecords(made, m_ids[2], 7, 0x20);
        const _FILESPEC spec = MakeSpec(kPath);
        ASSERT_EQ(FSCopyStoreTo(made, nullptr, &spec, "save"), lc::kNoErr);
        ASSERT_EQ(FSCloseStore(made, 0), lc::kNoErr);
        Storage().PutFile(kOtherPath, Storage().FileBytes(kPath));

        ASSERT_EQ(FSOpenStore(&spec, 0, 0, &m_desc, &m_store, nullptr), lc::kNoErr);
        AppendRecords(m_store, m_ids[2], 1, 0x30);   // the unsaved change
        ASSERT_EQ(FSOpenList(m_store, m_ids[0], 1, &m_list), lc::kNoErr);
        ASSERT_EQ(FSOpenList(m_store, m_ids[1], 1, &m_target), lc::kNoErr);
        ASSERT_NE(FSLockElement(m_list, 0, 0), nullptr);
        ASSERT_NE(FSLockElement(m_target, 0, 0), nullptr);
    }

    // Closes every store the library holds, the ones a case opened included.
    void CloseAll()
    {
        std::vector<std::uint32_t> stores;
        lc::store::TheRegistry().stores.ForEach(
            [&](std::uint32_t id, const lc::store::Store&) { stores.push_back(id); });
        for (std::uint32_t id : stores)
            EXPECT_EQ(FSCloseStore(id, 1), lc::kNoErr);
        m_store = 0;
        m_list = m_target = 0;
        m_ids.clear();
    }

    TestDesc m_desc;
    HSTORE m_store = 0;
    HSTORELIST m_list = 0;     // list 0, element 0 locked
    HSTORELIST m_target = 0;   // list 1, same record type, element 0 locked
    std::vector<std::int16_t> m_ids;

    // The table of asking calls, each with what it needs set up first.
    std::vector<FaultCase> Cases();
    // Out-parameters of the cases' calls; CloseAll closes what they opened.
    HSTORE m_made = 0;
    HSTORELIST m_opened = 0;
    std::int16_t m_newId = -1;
    std::uint8_t* m_element = nullptr;
    std::uint8_t* m_blockEnd = nullptr;
    std::uint8_t m_data[8] = {};
};

std::vector<FaultCase> FSFaultsTest::Cases()
{
    std::memset(m_data, 0x55, sizeof m_data);
    auto commitThenWriteThroughPointer = [this] {
        ASSERT_EQ(FSCommit(m_store), lc::kNoErr);
        std::uint8_t* p = FSGetListCurrentElement(m_list);
        ASSERT_NE(p, nullptr);
        p[0] = 0x77;   // written, not yet marked
    };
    return {
        {"FSCreateStore", {}, [this] { return FSCreateStore(&m_desc, &m_made); }, false},
        {"FSOpenStore", {},
         [this] {
             const _FILESPEC spec = MakeSpec(kOtherPath);
             return FSOpenStore(&spec, 0, 0, &m_desc, &m_made, nullptr);
         },
         false},
        {"FSSaveStore, a real save", {}, [this] { return FSSaveStore(m_store, 1, 0); }, false},
        {"FSSaveStore, an intermediate commit", {},
         [this] { return FSSaveStore(m_store, 0, 0); }, false},
        {"FSCopyStoreTo", {},
         [this] {
             const _FILESPEC spec = MakeSpec(kCopyPath);
             return FSCopyStoreTo(m_store, nullptr, &spec, "copy");
         },
         false},
        {"FSCommit", {}, [this] { return FSCommit(m_store); }, false},
        {"FSNewList", {}, [this] { return FSNewList(m_store, kPlain, &m_newId); }, false},
        {"FSDeleteList", {}, [this] { return FSDeleteList(m_store, m_ids[3]); }, false},
        {"FSOpenList", {}, [this] { return FSOpenList(m_store, m_ids[3], 1, &m_opened); }, false},
        {"FSFlushList", commitThenWriteThroughPointer, [this] { return FSFlushList(m_list); },
         false},
        {"FSLockElement", {}, [this] { return ByPointer(FSLockElement(m_list, 5, 0), m_list); },
         true},
        {"FSReadElement", {},
         [this] { return FSReadElement(m_list, 6, &m_element, &m_blockEnd); }, true},
        {"FSFirstElement, the last", {},
         [this] { return ByPointer(FSFirstElement(m_list, -2), m_list); }, true},
        {"FSNextElement", {}, [this] { return ByPointer(FSNextElement(m_list), m_list); },
         true},
        {"FSPrevElement",
         [this] { ASSERT_NE(FSLockElement(m_list, 9, 0), nullptr); },
         [this] { return ByPointer(FSPrevElement(m_list), m_list); }, true},
        {"FSInsertElements", {},
         [this] { return FSInsertElements(m_list, -2, 2, 1, &m_element); }, true},
        {"FSInsertBytes", {}, [this] { return FSInsertBytes(m_list, 0, 1, 0, m_data); }, true},
        {"FSChangeElements, delete", {},
         [this] { return FSChangeElements(m_list, 1, 0, 2, 0, 0); }, true},
        {"FSChangeElements, copy", {},
         [this] { return FSChangeElements(m_list, 2, 0, 2, m_target, -2); }, true},
        {"FSChangeElements, move within the list", {},
         [this] { return FSChangeElements(m_list, 3, 0, 2, 0, 8); }, true},
        {"FSMarkModified", commitThenWriteThroughPointer,
         [this] { return FSMarkModified(FSGetListCurrentBlock(m_list)); }, false},
        {"FSFilterList", {}, [this] { return FSFilterList(m_list, nullptr, TakeOdd, nullptr); },
         true},
        {"FSMoveByPredicate", {},
         [this] { return FSMoveByPredicate(m_list, TakeOdd, m_target, -2, nullptr); }, true},
        {"FSCopyByPredicate", {},
         [this] { return FSCopyByPredicate(m_list, TakeOdd, m_target, 0, nullptr); }, true},
    };
}

TEST_F(FSFaultsTest, AnInjectedFailureChangesNothingAndTheNextCallSucceeds)
{
    for (const FaultCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Build());
        if (c.prepare) {
            ASSERT_NO_FATAL_FAILURE(c.prepare());
        }
        const LibraryState before = Capture();

        FSFaults().Arm(1, lc::FaultRepeat::Once);
        EXPECT_EQ(c.call(), kInjected);
        EXPECT_EQ(Capture(), before) << "the failed call changed the library's state";
        if (c.elementStatus) {
            EXPECT_EQ(FSIterStatus(m_list), kInjected);
            EXPECT_EQ(FSIterStatus(m_store), kInjected);
        }
        EXPECT_EQ(c.call(), lc::kNoErr) << "the call after the injected one";
        EXPECT_EQ(FSFaults().Disarm(), 1);
        // The same call without the fault did change something, so the comparison above
        // would have seen a failed call that did.
        EXPECT_NE(Capture(), before);
        CloseAll();
    }
}

TEST_F(FSFaultsTest, ClosingAListFailsButTheHandleGoesAndItsWritesAreKept)
{
    ASSERT_NO_FATAL_FAILURE(Build());
    ASSERT_EQ(FSSaveStore(m_store, 1, 0), lc::kNoErr);
    std::uint8_t* p = FSGetListCurrentElement(m_list);
    ASSERT_NE(p, nullptr);
    p[0] = 0xEE;   // written through the pointer, never marked
    const HSTORELIST closed = m_list;

    FSFaults().Arm(1, lc::FaultRepeat::Once);
    EXPECT_EQ(FSCloseList(closed), kInjected);
    EXPECT_EQ(FSFaults().Disarm(), 1);
    EXPECT_EQ(FSGetListFields(closed), nullptr) << "the handle must not outlive a failed close";
    EXPECT_EQ(FSHasChanges(m_store), 0) << "the write was not yet found";
    EXPECT_TRUE(IsIntact(m_store));

    // The next real save still finds the write, so the failed close lost nothing.
    ASSERT_EQ(FSSaveStore(m_store, 1, 0), lc::kNoErr);
    const std::int16_t id = m_ids[0];
    CloseAll();
    const _FILESPEC spec = MakeSpec(kPath);
    HSTORE reopened = 0;
    ASSERT_EQ(FSOpenStore(&spec, 0, 0, &m_desc, &reopened, nullptr), lc::kNoErr);
    const std::vector<Record> records = ReadList(reopened, id);
    ASSERT_EQ(records.size(), 10u);
    EXPECT_EQ(records[0][0], 0xEE);
    EXPECT_EQ(FSCloseStore(reopened, 1), lc::kNoErr);
}

TEST_F(FSFaultsTest, ClosingAStoreFailsButTheStoreGoesAndItsFileStaysAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(Build());
    ASSERT_EQ(FSSaveStore(m_store, 0, 0), lc::kNoErr);   // an intermediate commit in the file
    const std::vector<std::uint8_t> file = Storage().FileBytes(kPath);

    // A close with 0 would drop the intermediate commit from the file; the failed one does not.
    FSFaults().Arm(1, lc::FaultRepeat::Once);
    EXPECT_EQ(FSCloseStore(m_store, 0), kInjected);
    EXPECT_EQ(FSFaults().Disarm(), 1);
    EXPECT_EQ(FSGetFileSpec(m_store), nullptr) << "the store must not outlive a failed close";
    EXPECT_EQ(lc::store::TheRegistry().lists.Count(), 0u);
    EXPECT_EQ(Storage().OpenCount(), 0);
    EXPECT_EQ(Storage().FileBytes(kPath), file);

    const _FILESPEC spec = MakeSpec(kPath);
    HSTORE reopened = 0;
    EXPECT_EQ(FSOpenStore(&spec, 0, 0, &m_desc, &reopened, nullptr), kErrStoreCheckpointPending);
    EXPECT_EQ(reopened, 0u);
}

// Calls made from inside a callback are calls of their own: with the second ask armed, the
// predicate's call fails, not the walk around it, and a store being walked stays open even
// when its close is the call that fails.
HSTORE g_walked = 0;
HSTORELIST g_other = 0;
lc::ErrCode g_innerLock = lc::kNoErr;
lc::ErrCode g_innerClose = lc::kNoErr;
int g_calls = 0;

int LockAndCloseInside(void* record)
{
    if (g_calls++ == 0) {
        g_innerLock = ByPointer(FSLockElement(g_other, 1, 0), g_other);
        g_innerClose = FSCloseStore(g_walked, 1);
    }
    return TakeOdd(record);
}

TEST_F(FSFaultsTest, CallsFromInsideACallbackAskForThemselves)
{
    struct Inner {
        int arm;
        lc::ErrCode lock, close;
        const char* what;
    };
    const Inner kInner[] = {
        {2, kInjected, kErrStoreBusy, "the predicate's lock fails"},
        {3, lc::kNoErr, kInjected, "the predicate's close of the walked store fails"},
    };
    for (const Inner& c : kInner) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Build());
        g_walked = m_store;
        g_other = m_target;
        g_calls = 0;
        FSFaults().Arm(c.arm, lc::FaultRepeat::Once);
        EXPECT_EQ(FSFilterList(m_list, nullptr, LockAndCloseInside, nullptr), lc::kNoErr);
        EXPECT_EQ(FSFaults().Disarm(), 1);
        EXPECT_EQ(g_innerLock, c.lock);
        EXPECT_EQ(g_innerClose, c.close);
        EXPECT_NE(FSGetFileSpec(m_store), nullptr) << "a walked store stays open";
        EXPECT_EQ(FSGetListElementCount(m_list), 5u) << "the walk removed the odd records";
        EXPECT_TRUE(IsIntact(m_store));
        CloseAll();
    }
}

// One scripted run over asking and non-asking calls. Arming n makes exactly the nth asking
// call answer the injected code, so each call is one ask and no call asks for another (the
// reads and first-element calls lock through the same path as FSLockElement, the saves and
// the copy write through the same file layer).
TEST_F(FSFaultsTest, EachCallOfAScriptIsOneAsk)
{
    std::vector<lc::ErrCode> answers;
    std::vector<const char*> names;
    std::vector<bool> asking;
    auto run = [&] {
        answers.clear();
        names.clear();
        asking.clear();
        auto step = [&](bool asks, const char* what, lc::ErrCode err) {
            answers.push_back(err);
            names.push_back(what);
            asking.push_back(asks);
        };
        HSTORE store = 0;
        const _FILESPEC spec = MakeSpec(kOtherPath);
        step(true, "FSOpenStore", FSOpenStore(&spec, 0, 0, &m_desc, &store, nullptr));
        step(false, "FSHasChanges", FSHasChanges(store) == 0 ? lc::kNoErr : lc::kErrRefused);
        HSTORELIST list = 0;
        step(true, "FSOpenList", FSOpenList(store, FSRootListId(store), 1, &list));
        std::uint8_t* p = nullptr;
        step(true, "FSReadElement", FSReadElement(list, 4, &p, nullptr));
        step(true, "FSFirstElement", ByPointer(FSFirstElement(list, 0), list));
        step(false, "FSReleaseElement", FSReleaseElement(list));
        std::uint8_t buffer[8 * 2];
        step(false, "FSReadBytes", FSReadBytes(list, 0, 2, buffer));
        step(true, "FSInsertElements", FSInsertElements(list, -2, 3, 1, &p));
        step(true, "FSMarkModified", FSMarkModified(FSGetListCurrentBlock(list)));
        step(true, "FSSaveStore 0", FSSaveStore(store, 0, 0));
        step(true, "FSSaveStore 1", FSSaveStore(store, 1, 0));
        step(false, "FSAfterSave", FSAfterSave(store));
        const _FILESPEC copy = MakeSpec(kCopyPath);
        step(true, "FSCopyStoreTo", FSCopyStoreTo(store, nullptr, &copy, "copy"));
        step(true, "FSCloseList", FSCloseList(list));
        step(true, "FSCloseStore", FSCloseStore(store, 0));
    };

    ASSERT_NO_FATAL_FAILURE(Build());
    run();   // disarmed: every step succeeds
    for (std::size_t i = 0; i < answers.size(); ++i)
        EXPECT_EQ(answers[i], lc::kNoErr) << names[i];
    CloseAll();
    int askingCalls = 0;
    for (bool a : asking)
        askingCalls += a ? 1 : 0;

    for (int n = 1; n <= askingCalls + 1; ++n) {
        SCOPED_TRACE(n);
        ASSERT_NO_FATAL_FAILURE(Build());
        Storage().RemoveFile(kCopyPath);
        FSFaults().Arm(n, lc::FaultRepeat::Once);
        run();
        const int injected = FSFaults().Disarm();
        EXPECT_EQ(injected, n <= askingCalls ? 1 : 0);
        // Exactly the nth asking call answered the injected code.
        int seen = 0;
        for (std::size_t i = 0; i < answers.size(); ++i) {
            if (!asking[i])
                continue;
            ++seen;
            if (seen == n)
                EXPECT_EQ(answers[i], kInjected) << names[i];
            else
                EXPECT_NE(answers[i], kInjected) << names[i];
        }
        CloseAll();
    }
}

}  // namespace
