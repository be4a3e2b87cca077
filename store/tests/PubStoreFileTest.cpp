// The store entry of an open publication: construction from a store handle and from a file
// (the retry loop over the store's answers, its bound, real files left with an intermediate
// commit or held by another store, injected failures), the broadcasts of a flush and a close,
// the modified test and the listing of callbacks and dependents.
#include "store/PubStoreFile.h"

#include "store/DefaultsRecord.h"
#include "store/StorageCallbacks.h"
#include "store/StoreDescription.h"

#include "platform/memory/FileSpecOps.h"
#include "platform/memory/Memory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// ---- A scripted store open -----------------------------------------------------------------

struct OpenCall {
    // Mode 0 is the first attempt; a later call carries 1 or 2, picked by the store's answer to
    // the call before it.
    std::int16_t retryMode;
    std::int16_t asCopy;
};

// The open procedure is a plain function with no context argument, so the test and ScriptedOpen
// meet in this one shared object. A test fills in the answers before it makes an entry and reads
// the calls and the description afterwards.
struct Script {
    std::vector<lc::ErrCode> answers;   // one per call; the last one repeats
    std::vector<OpenCall> calls;
    STOREDESC desc{};                   // the description of the last call
    bool callThrough = false;           // the real open runs and its answer is recorded
};
Script& TheScript()
{
    static Script script;
    return script;
}

// No store stands behind this handle. It may be compared with what an entry reports, but must not
// be passed to a store function.
constexpr HSTORE kScriptedStore = 0x5150;

// Stands in for the program's open while a test runs. It records the call first and then either
// passes it on to the real open or answers from the script, so the calls are recorded in both
// cases.
lc::ErrCode ScriptedOpen(const _FILESPEC* spec, std::int16_t retryMode, std::int16_t asCopy,
                         const STOREDESC* desc, HSTORE* store, std::uint16_t* formatWord)
{
    Script& s = TheScript();
    s.calls.push_back({retryMode, asCopy});
    // Copied because the description belongs to the caller and may be gone when the test looks at
    // it. The copy is shallow: pointers inside it are good only for comparing with null.
    s.desc = *desc;
    if (s.callThrough)
        return FSOpenStore(spec, retryMode, asCopy, desc, store, formatWord);
    // This call is already in the list, so its index is size - 1. With two answers, call 1 takes
    // answer 0, call 2 takes answer 1, and call 3 takes min(2, 1) = 1 again. The script needs at
    // least one answer unless callThrough is set, because size() - 1 of an empty vector wraps
    // round.
    const std::size_t at = std::min(s.calls.size() - 1, s.answers.size() - 1);
    const lc::ErrCode answer = s.answers[at];
    *store = answer == lc::kNoErr ? kScriptedStore : 0;
    return answer;
}

// The retry modes in call order. Comparing this list checks the number of attempts as well as the
// mode of each.
std::vector<std::int16_t> ModesAsked()
{
    std::vector<std::int16_t> modes;
    for (const OpenCall& c : TheScript().calls)
        modes.push_back(c.retryMode);
    return modes;
}

class PubStoreFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The script is a function-local static and outlives a test, so each test has to start
        // from an empty one.
        TheScript() = Script{};
        SetPubStoreOpenProc(&ScriptedOpen);
        m_spec.mark = kFileSpecMark;
        // The scripted open never looks at the path. Only tests with callThrough set reach the
        // disk, and those use a spec of their own.
        std::snprintf(m_spec.path, sizeof m_spec.path, "/nowhere/scripted.pub");
    }
    void TearDown() override { SetPubStoreOpenProc(nullptr); }

    _FILESPEC m_spec{};
};

// ---- Construction from a store handle --------------------------------------------------------

TEST_F(PubStoreFileTest, AStoreOfZeroMakesAnInvalidEntry)
{
    struct Case {
        HSTORE store;
        bool valid;
        lc::ErrCode error;
        const char* what;
    };
    // Zero is the one value refused. The largest handle is here because a signed reading of it
    // would be negative, and it still has to count as valid.
    constexpr Case kCases[] = {
        {0, false, kErrPubStoreNoHandle, "no store handle"},
        {1, true, lc::kNoErr, "the smallest handle"},
        {0xFFFFFFFF, true, lc::kNoErr, "the largest handle"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        auto* entry = new PubStoreFile(c.store);
        ASSERT_NE(entry, nullptr);
        // Validity is asked through the pointer here, the form that also takes null, as
        // AnEntryThatCannotBeAllocatedIsNull shows. The error word and the construction error
        // agree at this point because nothing has happened since construction.
        EXPECT_EQ(lc::toolbox::IsObjectConstructed(entry), c.valid);
        EXPECT_EQ(entry->ErrorWord(), c.error);
        EXPECT_EQ(entry->ConstructionError(), c.error);
        EXPECT_EQ(entry->Store(), c.store);
        EXPECT_EQ(entry->UseCount(), 0);
        EXPECT_NE(entry->Id(), 0u);
        delete entry;
    }
}

TEST_F(PubStoreFileTest, EveryEntryHasAnIdOfItsOwn)
{
    // Both entries name the same store, so an id derived from the handle would fail here. The
    // invalid entry uses up an id as well.
    PubStoreFile a(1);
    PubStoreFile b(1);
    PubStoreFile invalid(0);
    EXPECT_NE(a.Id(), b.Id());
    EXPECT_NE(a.Id(), invalid.Id());
    EXPECT_NE(b.Id(), invalid.Id());
}

TEST_F(PubStoreFileTest, AnEntryThatCannotBeAllocatedIsNull)
{
    // Arms the very next allocation, which is the entry's own. Disarm answers how many failures
    // were injected, so the 1 proves that the entry was allocated through this allocator and that
    // the null does not come from elsewhere.
    VMAllocationFaults().Arm(1, lc::FaultRepeat::Once);
    auto* entry = new PubStoreFile(7);
    EXPECT_EQ(VMAllocationFaults().Disarm(), 1);
    EXPECT_EQ(entry, nullptr);
    EXPECT_FALSE(lc::toolbox::IsObjectConstructed(entry));
}

// ---- Construction from a file: the retry loop --------------------------------------------------

TEST_F(PubStoreFileTest, TheOpenRetriesAsTheStoreAnswers)
{
    struct Case {
        std::vector<lc::ErrCode> answers;
        std::vector<std::int16_t> modes;
        lc::ErrCode error;
        const char* what;
    };
    // In each row the modes follow from the answers: a pending checkpoint leads to mode 1,
    // read-only or in use leads to mode 2, and any other code ends the loop as the result. For
    // {pending, in use, no error} the calls are 0, then 1, then 2, and the third one opens the
    // store.
    const Case kCases[] = {
        {{lc::kNoErr}, {0}, lc::kNoErr, "opened at once"},
        {{kErrStoreCheckpointPending, lc::kNoErr}, {0, 1}, lc::kNoErr,
         "an intermediate commit: again in mode 1"},
        {{kErrStoreFileReadOnly, lc::kNoErr}, {0, 2}, lc::kNoErr, "read-only: again in mode 2"},
        {{kErrStoreFileInUse, lc::kNoErr}, {0, 2}, lc::kNoErr, "in use: again in mode 2"},
        {{kErrStoreFileReadOnly, kErrFileInUse}, {0, 2}, kErrFileInUse,
         "the second answer fails the open"},
        {{kErrStoreCheckpointPending, kErrStoreNotWritable}, {0, 1}, kErrStoreNotWritable,
         "mode 1 still not writable"},
        {{kErrStoreCheckpointPending, kErrStoreFileInUse, lc::kNoErr}, {0, 1, 2}, lc::kNoErr,
         "a retry answered with another retry code"},
        {{kErrNotCompoundFile}, {0}, kErrNotCompoundFile, "not a store file: no retry"},
        {{kErrStoreDamaged}, {0}, kErrStoreDamaged, "damaged: no retry"},
        {{kErrStoreNotWritable}, {0}, kErrStoreNotWritable, "20512 is no retry code"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // A fresh script per row, or ModesAsked would also list the calls of the rows before it.
        TheScript() = Script{};
        TheScript().answers = c.answers;
        PubStoreFile entry(m_spec, 0);
        EXPECT_EQ(ModesAsked(), c.modes);
        EXPECT_EQ(entry.ErrorWord(), c.error);
        EXPECT_EQ(entry.IsConstructed(), c.error == lc::kNoErr);
        // The scripted open answers a handle only together with kNoErr, so a failed entry must
        // report 0.
        EXPECT_EQ(entry.Store(), c.error == lc::kNoErr ? kScriptedStore : 0u);
    }
}

TEST_F(PubStoreFileTest, AStoreThatAnswersEveryRetryWithARetryCodeEndsTheLoopAtTheBound)
{
    for (lc::ErrCode forever :
         {kErrStoreCheckpointPending, kErrStoreFileReadOnly, kErrStoreFileInUse}) {
        SCOPED_TRACE(forever);
        TheScript() = Script{};
        TheScript().answers = {forever};
        PubStoreFile entry(m_spec, 0);
        // The bound counts every call, the first one in mode 0 included. Without a bound these
        // three answers would keep the constructor in its loop for good.
        EXPECT_EQ(TheScript().calls.size(), static_cast<std::size_t>(kPubStoreOpenAttempts));
        EXPECT_FALSE(entry.IsConstructed());
        EXPECT_EQ(entry.ErrorWord(), forever) << "the last answer is the error word";
        EXPECT_EQ(entry.Store(), 0u);
    }
}

TEST_F(PubStoreFileTest, TheFileIsOpenedWithTheGenericDescriptionAndTheModeFlag)
{
    struct Case {
        std::int16_t modeFlag;
        std::int16_t asCopy;
    };
    // Any non-zero flag reaches the store as exactly 1: both 5 and -1 give asCopy 1, and only 0
    // gives 0.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{5, 1}, Case{-1, 1}}) {
        SCOPED_TRACE(c.modeFlag);
        TheScript() = Script{};
        // The first answer forces a second call, so the loop below checks that a retry carries the
        // same asCopy as the first attempt.
        TheScript().answers = {kErrStoreFileInUse, lc::kNoErr};
        PubStoreFile entry(m_spec, c.modeFlag);
        ASSERT_EQ(TheScript().calls.size(), 2u);
        for (const OpenCall& call : TheScript().calls)
            EXPECT_EQ(call.asCopy, c.asCopy);
        const STOREDESC& d = TheScript().desc;
        EXPECT_EQ(d.signature, kStoreSignature);
        EXPECT_EQ(d.formatWord, kGenericStoreFormatWord);
        EXPECT_EQ(d.typeCount, 0);
        EXPECT_EQ(d.types, nullptr);
        EXPECT_EQ(d.convert, nullptr);
        EXPECT_EQ(d.translate, nullptr);
        EXPECT_EQ(d.copy, nullptr);
        EXPECT_EQ(d.kind, 0);
    }
}

TEST_F(PubStoreFileTest, TheGenericDescriptionIsZeroButForItsSignatureAndFormatWord)
{
    STOREDESC desc;
    // Filled with a non-zero pattern first, so a field or padding byte that the function leaves
    // alone shows up in the comparison of the whole structure.
    std::memset(&desc, 0xAB, sizeof desc);
    InitGenericStoreDesc(&desc);
    STOREDESC expected;
    std::memset(&expected, 0, sizeof expected);
    // Written as numbers and not through the named constants, so a changed constant fails here
    // too. These values are matched against the store's own, so they must not drift.
    expected.signature = 0x4C43;
    expected.formatWord = 0x0400;
    EXPECT_EQ(std::memcmp(&desc, &expected, sizeof desc), 0);
    InitGenericStoreDesc(nullptr);   // nothing to fill
}

// ---- Construction from real files --------------------------------------------------------------

class PubStoreFileOnDiskTest : public PubStoreFileTest {
protected:
    void SetUp() override
    {
        // The base class empties the script, so callThrough can be set only after this call.
        PubStoreFileTest::SetUp();
        TheScript().callThrough = true;
        ASSERT_EQ(RegisterStorageCallbacks(), lc::kNoErr);
        // The process id keeps test processes running at the same time off each other's file.
        m_path = (std::filesystem::temp_directory_path() /
                  ("pubstorefile_" + std::to_string(::getpid()) + ".pub"))
                     .string();
        std::filesystem::remove(m_path);
        ASSERT_EQ(MakeFileSpec(&m_file, m_path.c_str(), VMMakeFileType("G65")), 1);
    }
    void TearDown() override
    {
        // Entries do not close their store, so a test lists here each handle that it leaves open.
        // They are closed before the file is removed and while the storage callbacks are still
        // registered.
        for (HSTORE store : m_toClose)
            lc::IgnoreCode(FSCloseStore(store, 1), "test teardown");
        std::filesystem::remove(m_path);
        lc::IgnoreCode(UnregisterStorageCallbacks(), "registered in SetUp");
        PubStoreFileTest::TearDown();
    }

    // A publication store on the file with one list of state records (its root list) and
    // `lists` further lists; the store stays open on the file.
    HSTORE WriteStore(int lists)
    {
        STOREDESC desc;
        // EXPECT is used throughout because this function returns a value, and the ASSERT macros
        // compile only in functions returning void.
        EXPECT_EQ(InitStoreDesc(&desc, false, true), lc::kNoErr);
        HSTORE store = 0;
        EXPECT_EQ(FSCreateStore(&desc, &store), lc::kNoErr);
        // The description is needed only for the creation, so it is freed at once, whether or not
        // the store was made.
        FreeStoreDesc(&desc);
        std::int16_t id = -1;
        EXPECT_EQ(FSNewList(store, kDefaultsRecordType, &id), lc::kNoErr);
        for (int i = 0; i < lists; ++i)
            EXPECT_EQ(FSNewList(store, kDefaultsRecordType, &id), lc::kNoErr);
        EXPECT_EQ(FSCopyStoreTo(store, nullptr, &m_file, m_path.c_str()), lc::kNoErr);
        return store;
    }

    // The number of lists of the store: the ids 1.. that open.
    static int ListCount(HSTORE store)
    {
        int count = 0;
        // Tries the ids 1 to 19, so a store in these tests must stay below 20 lists; the largest
        // one here has three. Each list that opens is closed again, so counting leaves no list
        // handle behind.
        for (std::int16_t id = 1; id < 20; ++id) {
            HSTORELIST list = 0;
            if (FSOpenList(store, id, 0, &list) == lc::kNoErr) {
                ++count;
                lc::IgnoreCode(FSCloseList(list), "counted");
            }
        }
        return count;
    }

    std::string m_path;
    _FILESPEC m_file{};
    std::vector<HSTORE> m_toClose;
};

TEST_F(PubStoreFileOnDiskTest, OpensAFileOfThePublicationFormatAsItStands)
{
    const HSTORE writer = WriteStore(2);
    // The writer has to let go of the file first; otherwise the open would be answered as for a
    // file in use and the modes would be 0 and 2.
    ASSERT_EQ(FSCloseStore(writer, 0), lc::kNoErr);
    const _FILESPEC before = m_file;
    PubStoreFile entry(m_file, 0);
    ASSERT_TRUE(entry.IsConstructed()) << entry.ErrorWord();
    // Noted only after the entry is known to be constructed, so the teardown never gets a handle
    // of 0.
    m_toClose.push_back(entry.Store());
    EXPECT_EQ(ModesAsked(), (std::vector<std::int16_t>{0}));
    // The root list and the two further ones from WriteStore(2).
    EXPECT_EQ(ListCount(entry.Store()), 3);
    EXPECT_EQ(FSFileVersion(entry.Store()), kFormatWordExtended) << "the file's own format";
    EXPECT_EQ(FSHasFile(entry.Store()), 1);
    EXPECT_EQ(std::memcmp(&before, &m_file, sizeof before), 0) << "the caller's spec unchanged";
}

TEST_F(PubStoreFileOnDiskTest, AFileWithAnIntermediateCommitOpensAsOfItsLastRealSave)
{
    const HSTORE writer = WriteStore(1);
    std::int16_t later = -1;
    // This third list exists only in the intermediate commit. The open in mode 1 goes back to the
    // last real save, which has the root list and one more, so the count below is 2.
    ASSERT_EQ(FSNewList(writer, kDefaultsRecordType, &later), lc::kNoErr);
    ASSERT_EQ(FSSaveStore(writer, 0, 0), lc::kNoErr);   // the intermediate commit
    ASSERT_EQ(FSCloseStore(writer, 1), lc::kNoErr);     // kept in the file
    PubStoreFile entry(m_file, 0);
    ASSERT_TRUE(entry.IsConstructed()) << entry.ErrorWord();
    m_toClose.push_back(entry.Store());
    EXPECT_EQ(ModesAsked(), (std::vector<std::int16_t>{0, 1}));
    EXPECT_EQ(ListCount(entry.Store()), 2) << "the list of the intermediate commit is not there";
    EXPECT_EQ(FSIsReadOnly(entry.Store()), 0);
}

TEST_F(PubStoreFileOnDiskTest, AFileAnotherStoreHoldsFailsWithTheReadOnlyOpensAnswer)
{
    const HSTORE writer = WriteStore(0);
    // The writer stays open on purpose and holds the file. Mode 0 is then answered with a code
    // that asks for mode 2, and mode 2 answers kErrFileInUse, which is no retry code and so
    // becomes the entry's error.
    m_toClose.push_back(writer);
    PubStoreFile entry(m_file, 0);
    EXPECT_EQ(ModesAsked(), (std::vector<std::int16_t>{0, 2}));
    EXPECT_FALSE(entry.IsConstructed());
    EXPECT_EQ(entry.ErrorWord(), kErrFileInUse);
    EXPECT_EQ(entry.Store(), 0u);
}

TEST_F(PubStoreFileOnDiskTest, AMissingFileFailsWithoutARetry)
{
    PubStoreFile entry(m_file, 0);
    EXPECT_EQ(ModesAsked(), (std::vector<std::int16_t>{0}));
    EXPECT_FALSE(entry.IsConstructed());
    EXPECT_NE(entry.ErrorWord(), lc::kNoErr);
    EXPECT_FALSE(std::filesystem::exists(m_path)) << "no file was made";
}

TEST_F(PubStoreFileOnDiskTest, AnInjectedStoreFailureLeavesNoStoreHoldingTheFile)
{
    const HSTORE writer = WriteStore(1);
    ASSERT_EQ(FSCloseStore(writer, 0), lc::kNoErr);
    // Each round makes the n-th store call of the constructor fail, until a round ends with
    // nothing injected. That means n has passed the last call, and the entry of that round must be
    // sound. No count of calls is written down, so the test follows the constructor when it
    // changes.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        FSFaults().Arm(n, lc::FaultRepeat::Once);
        auto* entry = new PubStoreFile(m_file, 0);
        // Disarmed straight after the constructor, so that the probe's own store calls below
        // cannot be hit.
        const int injected = FSFaults().Disarm();
        ASSERT_NE(entry, nullptr);
        if (injected == 0) {
            EXPECT_TRUE(entry->IsConstructed());
            m_toClose.push_back(entry->Store());
            delete entry;
            break;
        }
        EXPECT_FALSE(entry->IsConstructed());
        // An injected failure shows as this code whichever call it hits. It is no retry code, so
        // the constructor gives up at once and has to close whatever it had opened.
        EXPECT_EQ(entry->ErrorWord(), kErrSeekFailed);
        EXPECT_EQ(entry->Store(), 0u);
        delete entry;
        // Nothing holds the file: a store opens it for writing at once.
        HSTORE probe = 0;
        STOREDESC desc;
        InitGenericStoreDesc(&desc);
        EXPECT_EQ(FSOpenStore(&m_file, 0, 0, &desc, &probe, nullptr), lc::kNoErr);
        // Closed in each round, since a probe left open would make the next round fail for a
        // reason of its own.
        lc::IgnoreCode(FSCloseStore(probe, 1), "a probe");
    }
}

// ---- Flushes, the close and the modified test --------------------------------------------------

struct Heard : lc::toolbox::Dependent {
    int messages = 0;
    // A start value that is neither 0 nor a handle used by these tests, so a message never heard
    // cannot pass for one that saw a store.
    HSTORE storeSeen = 0xDEAD;
    const PubStoreFile* entry = nullptr;
};

void OnMessage(lc::toolbox::Dependent& listener, const lc::toolbox::DependentMessage& m)
{
    // The cast holds because this function is only ever listed together with a Heard.
    auto& heard = static_cast<Heard&>(listener);
    ++heard.messages;
    // The entry is read while the message is being delivered. That is how the tests can tell
    // whether a close forgets its store before or after it tells the dependents.
    heard.storeSeen = heard.entry ? heard.entry->Store() : 0;
    EXPECT_EQ(m.kind, 0u);
    EXPECT_EQ(m.count, 0u);
    EXPECT_EQ(m.detail, 0u);
}

// Serves both as the counter and, through its address, as the context given to the callback. A
// callback heard with another context fails the check in OnCallback.
int g_callbackMessages = 0;
void OnCallback(void* context, const lc::toolbox::DependentMessage&)
{
    ++g_callbackMessages;
    EXPECT_EQ(context, &g_callbackMessages);
}

TEST_F(PubStoreFileTest, FlushAndCloseTellTheDependentsWhileTheEntryIsSound)
{
    struct Case {
        HSTORE store;
        bool poisoned;   // a callback could not be listed: the error word is set
        int flushHeard;
        int closeHeard;
        HSTORE storeAfterClose;
        const char* what;
    };
    constexpr Case kCases[] = {
        {9, false, 1, 1, 0, "a sound entry"},
        {9, true, 0, 0, 9, "an error word: neither broadcasts nor forgets"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        PubStoreFile entry(c.store);
        Heard heard;
        heard.entry = &entry;
        ASSERT_EQ(entry.AddStoreDependent(&heard, &OnMessage), lc::kNoErr);
        if (c.poisoned) {
            // A refused listing stays behind as the entry's error word. This is the simplest way
            // to poison an entry that was constructed without error.
            EXPECT_EQ(entry.AddStoreCallback(nullptr, nullptr), lc::kErrRefused);
        }
        entry.FlushPubStoreFile();
        EXPECT_EQ(heard.messages, c.flushHeard);
        if (c.flushHeard) {
            EXPECT_EQ(heard.storeSeen, c.store) << "a flush keeps the store";
        }
        heard.messages = 0;
        entry.ClosePubStoreFile();
        EXPECT_EQ(heard.messages, c.closeHeard);
        EXPECT_EQ(entry.Store(), c.storeAfterClose);
        if (c.closeHeard) {
            EXPECT_EQ(heard.storeSeen, c.store) << "told before the store is forgotten";
        }
        heard.messages = 0;
        // The sound entry is silent now because its store is 0, the poisoned one because its error
        // word is still set.
        entry.ClosePubStoreFile();
        entry.FlushPubStoreFile();
        EXPECT_EQ(heard.messages, 0) << "nothing more once the store is gone, or while poisoned";
    }
}

TEST_F(PubStoreFileTest, CallbacksAreListedOnlyWhileTheErrorWordIsClear)
{
    g_callbackMessages = 0;
    PubStoreFile entry(3);
    EXPECT_EQ(entry.AddStoreCallback(&g_callbackMessages, &OnCallback), lc::kNoErr);
    EXPECT_EQ(entry.AddStoreCallback(&g_callbackMessages, &OnCallback), lc::kNoErr)
        << "the same pair again changes nothing";
    EXPECT_EQ(entry.DependentCount(), 1);
    // One message for two listings confirms that the repeated pair was not added a second time.
    entry.FlushPubStoreFile();
    EXPECT_EQ(g_callbackMessages, 1);

    VMAllocationFaults().Arm(1, lc::FaultRepeat::Once);
    int other = 0;
    EXPECT_EQ(entry.AddStoreCallback(&other, &OnCallback), lc::kErrNoMemory);
    EXPECT_EQ(VMAllocationFaults().Disarm(), 1);
    EXPECT_EQ(entry.ErrorWord(), lc::kErrNoMemory) << "the failure becomes the error word";
    // The fault is disarmed by now, so an allocation would succeed. The same code again can only
    // come from the error word, which is checked before anything is allocated.
    EXPECT_EQ(entry.AddStoreCallback(&other, &OnCallback), lc::kErrNoMemory)
        << "answered at once";
    EXPECT_EQ(entry.DependentCount(), 1);
    // The two states are separate: a later failure sets the error word but does not turn a
    // constructed entry into an invalid one.
    EXPECT_TRUE(entry.IsConstructed()) << "construction itself succeeded";
}

TEST_F(PubStoreFileTest, AnInvalidEntryListsNoCallback)
{
    PubStoreFile entry(0);
    // The constructor's error is already in the error word, so it is answered here as well and
    // nothing is listed.
    EXPECT_EQ(entry.AddStoreCallback(&g_callbackMessages, &OnCallback), kErrPubStoreNoHandle);
    EXPECT_EQ(entry.DependentCount(), 0);
}

TEST_F(PubStoreFileTest, DependentsAndEntriesMayGoInEitherOrder)
{
    auto* entry = new PubStoreFile(4);
    {
        Heard early;
        ASSERT_EQ(entry->AddStoreDependent(&early, &OnMessage), lc::kNoErr);
    }   // a dependent that dies first leaves the notifier
    EXPECT_EQ(entry->DependentCount(), 0);
    // On the heap so that it can outlive the entry, the opposite order to the block above.
    auto* late = new Heard;
    ASSERT_EQ(entry->AddStoreDependent(late, &OnMessage), lc::kNoErr);
    EXPECT_EQ(entry->AddStoreDependent(nullptr, &OnMessage), lc::kErrRefused);
    EXPECT_EQ(entry->AddStoreDependent(late, nullptr), lc::kErrRefused);
    delete entry;   // the entry first: the dependent is let go
    // The entry is gone here. Had it not let go of the dependent, this destructor would reach into
    // a deleted notifier.
    delete late;
}

TEST_F(PubStoreFileTest, TheModifiedTestFollowsTheStore)
{
    STOREDESC desc;
    ASSERT_EQ(InitStoreDesc(&desc, false, true), lc::kNoErr);
    HSTORE store = 0;
    ASSERT_EQ(FSCreateStore(&desc, &store), lc::kNoErr);
    FreeStoreDesc(&desc);
    // A store just created may count as changed. The commit gives the entry a starting point
    // without changes, so the 1 further down comes from the new list alone.
    ASSERT_EQ(FSCommit(store), lc::kNoErr);

    PubStoreFile entry(store);
    EXPECT_EQ(entry.IsPubStoreModified(), 0);
    std::int16_t id = -1;
    ASSERT_EQ(FSNewList(store, kDefaultsRecordType, &id), lc::kNoErr);
    EXPECT_EQ(entry.IsPubStoreModified(), 1);

    // A second entry on the same store, which does have changes at this point. The 0 therefore
    // comes from the entry's error word and not from the store.
    PubStoreFile poisoned(store);
    EXPECT_EQ(poisoned.AddStoreCallback(nullptr, nullptr), lc::kErrRefused);
    EXPECT_EQ(poisoned.IsPubStoreModified(), 0) << "an entry with an error word";
    entry.ClosePubStoreFile();
    EXPECT_EQ(entry.IsPubStoreModified(), 0) << "no store any more";
    EXPECT_EQ(FSHasChanges(store), 1) << "the close leaves the store to its opener";
    ASSERT_EQ(FSCloseStore(store, 1), lc::kNoErr);
}

TEST_F(PubStoreFileTest, TheUseCountStaysWithinItsRange)
{
    PubStoreFile entry(5);
    entry.LowerUseCount();
    EXPECT_EQ(entry.UseCount(), 0) << "never below 0";
    // The count is a signed 16-bit number. 32767 raises succeed, the next one is refused without
    // changing the count, and one lowering then gives 32766, so nothing wraps.
    for (int i = 0; i < INT16_MAX; ++i)
        ASSERT_TRUE(entry.RaiseUseCount());
    EXPECT_FALSE(entry.RaiseUseCount());
    EXPECT_EQ(entry.UseCount(), INT16_MAX);
    entry.LowerUseCount();
    EXPECT_EQ(entry.UseCount(), INT16_MAX - 1);
}

}  // namespace
