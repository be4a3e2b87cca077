// The application's list of open publications: adding, closing (with the current index kept
// on the same publication), replacing an entry's store with the list busy, flushing, the
// lookups and walks, the two flags as page switching reads them, failures of the list's own
// memory; and publication references: the state record read from another publication's
// store, the documents flags, the context, references that outlive their entry, damaged root
// lists, and injected store failures leaving no list open.
#include "store/OpenPubList.h"

#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/PubContext.h"
#include "store/PubDocument.h"
#include "store/PubStoreFile.h"
#include "store/StoreDescription.h"
#include "store/services/StoryServices.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/memory/Memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Seen {
    std::vector<HSTORE> dropped;
    std::vector<std::pair<HSTORE, HSTORE>> rebound;
    lc::ErrCode dropAnswer = lc::kNoErr;
    lc::ErrCode rebindAnswer = lc::kNoErr;
    bool busyWhileRebinding = false;
    PubStoreFile* foundByNewStore = nullptr;
    bool storeFoundWhileDropping = true;
    lc::ErrCode reloadWhileBusy = -99;
};
// The lambdas of the story table capture nothing, so they reach their record through this one
// static object. SetUp assigns a new Seen to it, which keeps one test's calls and answers out of
// the next.
Seen& Log()
{
    static Seen seen;
    return seen;
}

// The story table recording what the list asks of the open story list. It is the one table
// registered: nothing else of the folders above is reached.
void RegisterRecordingStories()
{
    // Only the two calls the list makes are replaced here; the rest keep what QuietStories put in
    // the table.
    StoryServices h = servicetest::QuietStories();
    h.dropPubStories = [](HSTORE store) {
        Log().dropped.push_back(store);
        // Looked up during the call, not after it: this shows whether the entry still holds the
        // store at the moment its stories are dropped.
        Log().storeFoundWhileDropping = FindOpenPub(store) != nullptr;
        return Log().dropAnswer;
    };
    h.rebindPubStories = [](HSTORE oldStore, HSTORE newStore) {
        Log().rebound.emplace_back(oldStore, newStore);
        // These three are sampled inside the rebind call because the state they show, busy and
        // already on the new store, exists only while ReplacePubEntryStore is running.
        Log().busyWhileRebinding = IsOpenPubListBusy();
        Log().foundByNewStore = FindOpenPub(newStore);
        Log().reloadWhileBusy = ReloadCurPage();
        return Log().rebindAnswer;
    };
    ASSERT_EQ(RegisterServices(h), lc::kNoErr);
}

class OpenPubListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Log() = Seen{};
        DestroyOpenPubList();
        UnregisterAllServices();
        RegisterRecordingStories();
        *CurrentPubChange() = DocumentState{};
    }
    void TearDown() override
    {
        // The list goes while the story table is still registered, since closing its entries asks
        // that table to drop stories. The stores are closed last, when no entry refers to them any
        // more.
        DestroyOpenPubList();
        UnregisterAllServices();
        *CurrentPubChange() = DocumentState{};
        for (HSTORE store : m_stores)
            lc::IgnoreCode(FSCloseStore(store, 1), "test teardown");
    }

    // Entries for the stores 1..n (no real stores: the list never opens them), in order.
    std::vector<PubStoreFile*> AddEntries(int n)
    {
        // Store i lies at index i - 1, so e[0] is the entry of store 1. The list owns the entries:
        // a pointer in the vector is dead once its entry has been closed.
        std::vector<PubStoreFile*> entries;
        for (int i = 1; i <= n; ++i) {
            PubStoreFile* entry = OpenPubEntryForStore(static_cast<HSTORE>(i), false);
            // EXPECT and not ASSERT, because a gtest ASSERT can only be used in a function
            // returning void.
            EXPECT_NE(entry, nullptr);
            entries.push_back(entry);
        }
        return entries;
    }

    // Filled by MakeStore of the derived fixture. The tests of the list alone use bare store
    // numbers and leave it empty.
    std::vector<HSTORE> m_stores;
};

// ---- Adding ------------------------------------------------------------------------------

TEST_F(OpenPubListTest, AddingAppendsAndMakesCurrentOnlyWhenAsked)
{
    EXPECT_EQ(TheOpenPubList(), nullptr) << "made on first use";
    PubStoreFile* a = OpenPubEntryForStore(1, false);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(TheOpenPubList(), nullptr);
    EXPECT_EQ(CurrentOpenPub(), nullptr);
    PubStoreFile* b = OpenPubEntryForStore(2, true);
    EXPECT_EQ(CurrentOpenPub(), b);
    // On success the list takes over the entry, so it is not deleted here. After a refusal it
    // stays the caller's, as the out-of-memory test below relies on.
    auto* c = new PubStoreFile(3);
    ASSERT_EQ(AddOpenPub(c, false), lc::kNoErr);
    EXPECT_EQ(CurrentOpenPub(), b);
    EXPECT_EQ(CountOpenPubs(), 3);
    EXPECT_EQ(FirstOpenPub(), a);
    EXPECT_EQ(NextOpenPub(a), b);
    EXPECT_EQ(NextOpenPub(b), c);
    EXPECT_EQ(NextOpenPub(c), nullptr);
    EXPECT_EQ(a->Store(), 1u);
}

TEST_F(OpenPubListTest, AddingAnEntryThatIsListedChangesNothing)
{
    const std::vector<PubStoreFile*> e = AddEntries(2);
    // The two ways of adding treat a duplicate differently: AddOpenPub answers kNoErr for an entry
    // already listed, while OpenPubEntryForStore answers null for a store already listed. In both
    // cases the request to make it current is ignored.
    ASSERT_EQ(AddOpenPub(e[0], true), lc::kNoErr);
    EXPECT_EQ(CountOpenPubs(), 2);
    EXPECT_EQ(CurrentOpenPub(), nullptr) << "not even made current";
    EXPECT_EQ(OpenPubEntryForStore(2, true), nullptr) << "the store has an entry";
    EXPECT_EQ(CountOpenPubs(), 2);
    EXPECT_EQ(CurrentOpenPub(), nullptr);
}

TEST_F(OpenPubListTest, EntriesThatAreNotSoundAreNotAdded)
{
    EXPECT_EQ(AddOpenPub(nullptr, true), lc::kErrRefused);
    // An entry on the stack can be passed only because a refusal takes no ownership; a listed
    // entry would later be deleted by the list.
    PubStoreFile invalid(0);
    EXPECT_EQ(AddOpenPub(&invalid, true), lc::kErrRefused);
    EXPECT_EQ(OpenPubEntryForStore(0, true), nullptr) << "a store of 0 makes no sound entry";
    EXPECT_EQ(CountOpenPubs(), 0);
}

TEST_F(OpenPubListTest, AListThatCannotBeMadeIsAnswered10302AndLeavesNothing)
{
    // Round n makes the n-th allocation fail, so each allocation in the making of the list fails
    // once. If making it took two allocations, rounds 1 and 2 would fail and round 3 would succeed
    // and end the loop.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        // Both counts are taken before the failure is armed, so whatever a half-made list left
        // behind would show as a difference.
        const std::size_t before = VMGetAllocationCount();
        const std::size_t handlesBefore = VMGetHandleCount();
        VMAllocationFaults().Arm(n, lc::FaultRepeat::Once);
        const lc::ErrCode err = CreateOpenPubList();
        const int injected = VMAllocationFaults().Disarm();
        // Disarm tells how many failures were really injected. Zero means that the list was made
        // in fewer than n allocations, so every failing position has been tried.
        if (injected == 0) {
            EXPECT_EQ(err, lc::kNoErr);
            EXPECT_NE(TheOpenPubList(), nullptr);
            break;
        }
        EXPECT_EQ(err, kErrOpenPubListNotMade);
        EXPECT_EQ(TheOpenPubList(), nullptr);
        EXPECT_EQ(VMGetAllocationCount(), before);
        EXPECT_EQ(VMGetHandleCount(), handlesBefore);
        // The same failure is met again by way of AddOpenPub, which makes the list on first use.
        // The entry is made before arming, so that its own allocations are not the ones counted.
        auto* entry = new PubStoreFile(1);
        VMAllocationFaults().Arm(n, lc::FaultRepeat::Once);
        EXPECT_EQ(AddOpenPub(entry, false), kErrOpenPubListNotMade);
        VMAllocationFaults().Disarm();
        EXPECT_EQ(CountOpenPubs(), 0);
        delete entry;   // still the caller's
        DestroyOpenPubList();
    }
}

TEST_F(OpenPubListTest, AListThatCannotGrowOrBeLockedRefusesTheEntryAndIsUnchanged)
{
    // Exactly one growth step of entries fills the list, so that the next one needs more memory.
    const std::vector<PubStoreFile*> e = AddEntries(lc::toolbox::kDefaultListGrowth);
    auto* extra = new PubStoreFile(99);
    // Every allocation from the first on fails, so a second attempt inside the list cannot succeed
    // either.
    VMAllocationFaults().Arm(1, lc::FaultRepeat::FromThenOn);
    EXPECT_EQ(AddOpenPub(extra, true), kErrOpenPubListFull);
    VMAllocationFaults().Disarm();
    // Here memory could be had but the list's block cannot be locked. The caller gets the same
    // code for both.
    VMLockFaults().Arm(1, lc::FaultRepeat::Once);
    EXPECT_EQ(AddOpenPub(extra, true), kErrOpenPubListFull);
    VMLockFaults().Disarm();
    EXPECT_EQ(CountOpenPubs(), lc::toolbox::kDefaultListGrowth);
    EXPECT_EQ(CurrentOpenPub(), nullptr);
    EXPECT_EQ(FindOpenPub(99), nullptr);
    // The same pointer is offered a third time, which is allowed because the two refusals neither
    // listed nor deleted it.
    ASSERT_EQ(AddOpenPub(extra, true), lc::kNoErr) << "once memory is there again";
    EXPECT_EQ(CurrentOpenPub(), extra);

    // This time the entry itself has to be allocated by OpenPubEntryForStore. That function has no
    // error code to give, so a failure can be told only by the null.
    VMAllocationFaults().Arm(1, lc::FaultRepeat::FromThenOn);
    EXPECT_EQ(OpenPubEntryForStore(100, false), nullptr) << "no entry can be made";
    VMAllocationFaults().Disarm();
    EXPECT_EQ(FindOpenPub(100), nullptr);
}

// ---- Closing -----------------------------------------------------------------------------

TEST_F(OpenPubListTest, ClosingKeepsTheSamePublicationCurrent)
{
    struct Case {
        // An index, not a store: -1 means that no publication is current.
        std::int16_t current;
        HSTORE closed;          // stores 1..3 lie at indexes 0..2
        HSTORE currentAfter;    // 0: none current
        const char* what;
    };
    constexpr Case kCases[] = {
        {2, 1, 3, "the entry before the current one: index minus one"},
        {1, 2, 0, "the current entry: none current"},
        {0, 3, 1, "an entry after the current one"},
        {-1, 1, 0, "none current stays none"},
        {2, 3, 0, "the last entry, current"},
    };
    // First case traced: stores 1, 2, 3 with index 2 current. Closing store 1 moves store 3 from
    // index 2 to index 1, so the current index must drop to 1. Left at 2, it would point past the
    // end of the two remaining entries.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        DestroyOpenPubList();
        const std::vector<PubStoreFile*> e = AddEntries(3);
        // Set directly on the list, so that each case starts from its index without depending on
        // how entries are made current.
        TheOpenPubList()->SetCurrentIndex(c.current);
        ASSERT_EQ(ClosePubEntry(c.closed), lc::kNoErr);
        EXPECT_EQ(CountOpenPubs(), 2);
        EXPECT_EQ(FindOpenPub(c.closed), nullptr);
        PubStoreFile* current = CurrentOpenPub();
        // Null is mapped to 0, which stands for "none current" in the table; no listed entry can
        // have store 0.
        EXPECT_EQ(current ? current->Store() : 0u, c.currentAfter);
    }
}

TEST_F(OpenPubListTest, ClosingAStoreWithoutEntryIs10312)
{
    AddEntries(1);
    EXPECT_EQ(ClosePubEntry(7), kErrOpenPubNoCloseEntry);
    EXPECT_EQ(ClosePubEntry(0), kErrOpenPubNoCloseEntry);
    // The entry is looked for first, so the story list is not asked about a store that has none.
    EXPECT_TRUE(Log().dropped.empty());
    EXPECT_EQ(CountOpenPubs(), 1);
    DestroyOpenPubList();
    EXPECT_EQ(ClosePubEntry(1), kErrOpenPubNoCloseEntry) << "no list at all";
}

// A dependent that notes when it is told and what store the entry had then. The entry keeps a
// pointer to it, so a listener must outlive its entry or the entry must be closed first.
struct Listener : lc::toolbox::Dependent {
    PubStoreFile* entry = nullptr;
    HSTORE storeWhenTold = 0;
    int told = 0;
    HSTORE alsoClose = 0;   // a store whose entry this listener closes when told
};

void OnStoreMessage(lc::toolbox::Dependent& d, const lc::toolbox::DependentMessage&)
{
    // Valid only because each dependent registered with this function is a Listener.
    auto& l = static_cast<Listener&>(d);
    ++l.told;
    // Reads through the entry, so this also needs the entry to be alive during the broadcast.
    l.storeWhenTold = l.entry->Store();
    if (l.alsoClose) {
        const HSTORE other = l.alsoClose;
        // Cleared before the nested close, so that being told again does not close the store a
        // second time.
        l.alsoClose = 0;
        EXPECT_EQ(ClosePubEntry(other), lc::kNoErr);
    }
}

TEST_F(OpenPubListTest, ClosingTellsTheDependentsThenTheStoryListThenDeletes)
{
    const std::vector<PubStoreFile*> e = AddEntries(2);
    Listener listener;
    listener.entry = e[1];
    ASSERT_EQ(e[1]->AddStoreDependent(&listener, &OnStoreMessage), lc::kNoErr);
    // An arbitrary code, to show that the answer of the story list is handed back unchanged and
    // does not stop the entry from being removed.
    Log().dropAnswer = 4242;
    EXPECT_EQ(ClosePubEntry(2), 4242) << "the story list's code";
    EXPECT_EQ(listener.told, 1);
    // The order being fixed: the broadcast goes out while the entry still answers store 2, the
    // entry then forgets the store, the stories of store 2 are dropped, and the entry is deleted.
    EXPECT_EQ(listener.storeWhenTold, 2u) << "told while it still has the store";
    EXPECT_EQ(Log().dropped, (std::vector<HSTORE>{2}));
    EXPECT_FALSE(Log().storeFoundWhileDropping) << "the entry forgot its store before";
    EXPECT_EQ(CountOpenPubs(), 1) << "gone all the same";
    EXPECT_EQ(FirstOpenPub(), e[0]);
}

TEST_F(OpenPubListTest, AnEntryWithAnErrorWordIsRemovedWithoutABroadcast)
{
    const std::vector<PubStoreFile*> e = AddEntries(1);
    Listener listener;
    listener.entry = e[0];
    ASSERT_EQ(e[0]->AddStoreDependent(&listener, &OnStoreMessage), lc::kNoErr);
    // This refused call is what leaves the error word in the entry. From then on closing skips the
    // dependents, though the stories are dropped and the entry is removed as usual.
    EXPECT_EQ(e[0]->AddStoreCallback(nullptr, nullptr), lc::kErrRefused);
    EXPECT_EQ(ClosePubEntry(1), lc::kNoErr);
    EXPECT_EQ(listener.told, 0);
    EXPECT_EQ(Log().dropped, (std::vector<HSTORE>{1}));
    EXPECT_EQ(CountOpenPubs(), 0);
}

// Trace: stores 1, 2, 3 with index 2 current. Closing store 2 tells the listener, which closes
// store 1; the list is now 2, 3 with index 1 current. Store 2 has moved from index 1 to 0, so an
// index taken before the broadcast would now remove store 3. Removing index 0 leaves store 3 at
// index 0, still current.
TEST_F(OpenPubListTest, ADependentThatClosesAnotherEntryWhileToldLeavesAConsistentList)
{
    const std::vector<PubStoreFile*> e = AddEntries(3);
    TheOpenPubList()->SetCurrentIndex(2);
    Listener listener;
    listener.entry = e[1];
    listener.alsoClose = 1;
    ASSERT_EQ(e[1]->AddStoreDependent(&listener, &OnStoreMessage), lc::kNoErr);
    EXPECT_EQ(ClosePubEntry(2), lc::kNoErr);
    EXPECT_EQ(CountOpenPubs(), 1);
    EXPECT_EQ(FirstOpenPub(), e[2]);
    EXPECT_EQ(CurrentOpenPub(), e[2]) << "the current publication stays current";
    // Store 1 is dropped first although the close of store 2 began earlier, because the nested
    // close runs to its end inside the broadcast.
    EXPECT_EQ(Log().dropped, (std::vector<HSTORE>{1, 2}));
}

TEST_F(OpenPubListTest, DestroyingTheListClosesEveryEntryFromTheFront)
{
    AddEntries(3);
    DestroyOpenPubList();
    // The entries are dropped in list order, which is the order of adding.
    EXPECT_EQ(Log().dropped, (std::vector<HSTORE>{1, 2, 3}));
    EXPECT_EQ(TheOpenPubList(), nullptr);
    EXPECT_EQ(FirstOpenPub(), nullptr);
    DestroyOpenPubList();   // nothing to destroy
}

TEST_F(OpenPubListTest, WithoutTheStoryTableNothingIsClosedButTheListStillGoes)
{
    const std::vector<PubStoreFile*> e = AddEntries(2);
    TheOpenPubList()->SetCurrentIndex(1);
    Listener listener;
    listener.entry = e[1];
    ASSERT_EQ(e[1]->AddStoreDependent(&listener, &OnStoreMessage), lc::kNoErr);
    // Takes away the story table while the list holds entries; the checks below show which step of
    // each operation asks for it.
    UnregisterAllServices();
    // The table is asked for before the broadcast and before the store is forgotten, so a failed
    // close leaves the entry, its store and the current index as they were.
    EXPECT_EQ(ClosePubEntry(2), kErrServiceMissing);
    EXPECT_EQ(listener.told, 0) << "asked before anything changed";
    EXPECT_EQ(e[1]->Store(), 2u);
    EXPECT_EQ(CountOpenPubs(), 2);
    EXPECT_EQ(CurrentOpenPub(), e[1]);
    EXPECT_EQ(ReplacePubEntryStore(2, 20), kErrServiceMissing);
    EXPECT_EQ(e[1]->Store(), 2u);
    // The refused replacement must not leave the busy flag set, or page reloads would go on being
    // skipped.
    EXPECT_FALSE(IsOpenPubListBusy());
    // The lookup of the entry comes before the request for the table, so an unknown store gets its
    // own code even now.
    EXPECT_EQ(ClosePubEntry(9), kErrOpenPubNoCloseEntry) << "no entry is told first";

    // The application going away: every entry goes, told but with no stories dropped.
    DestroyOpenPubList();
    // This one telling comes from the destruction, as the count was still 0 after the refused
    // close. Unlike ClosePubEntry, destroying goes on without the story table.
    EXPECT_EQ(listener.told, 1);
    EXPECT_EQ(TheOpenPubList(), nullptr);
    EXPECT_TRUE(Log().dropped.empty());
    EXPECT_TRUE(Log().rebound.empty());
}

// ---- Replacing a store -------------------------------------------------------------------

TEST_F(OpenPubListTest, ReplacingAStoreRebindsTheStoriesWithTheListBusy)
{
    const std::vector<PubStoreFile*> e = AddEntries(2);
    // A non-zero answer, to show that it is passed on but does not undo the replacement: the
    // checks below still find the entry under store 20.
    Log().rebindAnswer = 31;
    EXPECT_FALSE(IsOpenPubListBusy());
    EXPECT_EQ(ReplacePubEntryStore(2, 20), 31) << "the story list's code";
    EXPECT_FALSE(IsOpenPubListBusy()) << "cleared again";
    EXPECT_TRUE(Log().busyWhileRebinding);
    EXPECT_EQ(Log().foundByNewStore, e[1]) << "the entry holds the new store meanwhile";
    // With the tools not registered, a reload that was really tried would answer
    // kErrServiceMissing, as in PageReloadsWaitWhileSuppressed. kNoErr therefore shows that it was
    // skipped.
    EXPECT_EQ(Log().reloadWhileBusy, lc::kNoErr) << "page reloads wait while the list is busy";
    EXPECT_EQ((Log().rebound), (std::vector<std::pair<HSTORE, HSTORE>>{{2, 20}}));
    EXPECT_EQ(FindOpenPub(20), e[1]);
    EXPECT_EQ(FindOpenPub(2), nullptr);
    EXPECT_EQ(e[1]->Store(), 20u);
}

TEST_F(OpenPubListTest, ReplacingIsRefusedWithoutEntryOrForAStoreThatCannotBeTheEntrys)
{
    const std::vector<PubStoreFile*> e = AddEntries(2);
    struct Case {
        HSTORE oldStore;
        HSTORE newStore;
        lc::ErrCode code;
        const char* what;
    };
    constexpr Case kCases[] = {
        {5, 50, kErrOpenPubNoReplaceEntry, "no entry has the old store"},
        {0, 50, kErrOpenPubNoReplaceEntry, "store 0 names no entry"},
        {1, 0, lc::kErrRefused, "the new store is 0"},
        {1, 2, lc::kErrRefused, "another entry holds the new store"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // A refused replacement changes neither entry. In the last case store 2 belongs to e[1],
        // and accepting it would give two entries the same store.
        EXPECT_EQ(ReplacePubEntryStore(c.oldStore, c.newStore), c.code);
        EXPECT_EQ(e[0]->Store(), 1u);
        EXPECT_EQ(e[1]->Store(), 2u);
        EXPECT_FALSE(IsOpenPubListBusy());
    }
    EXPECT_TRUE(Log().rebound.empty());
    // The check for a store already taken has to leave out the entry itself, or this call would be
    // refused as well.
    EXPECT_EQ(ReplacePubEntryStore(1, 1), lc::kNoErr) << "the same store: rebound in place";
}

// ---- Flushing ----------------------------------------------------------------------------

TEST_F(OpenPubListTest, FlushingReachesTheEntriesOfTheStoreOrAll)
{
    struct Case {
        bool list;
        int entries;
        // 0 means every entry. That request succeeds even when there is nothing to flush, while a
        // given store must have an entry.
        HSTORE store;
        lc::ErrCode code;
        std::vector<int> told;   // per entry
        const char* what;
    };
    const Case kCases[] = {
        {false, 0, 0, lc::kNoErr, {}, "no list, every entry"},
        {false, 0, 4, kErrOpenPubNoFlushEntry, {}, "no list, one store"},
        {true, 0, 0, lc::kNoErr, {}, "an empty list, every entry"},
        {true, 3, 0, lc::kNoErr, {1, 1, 1}, "every entry"},
        {true, 3, 2, lc::kNoErr, {0, 1, 0}, "the entry of store 2"},
        {true, 3, 9, kErrOpenPubNoFlushEntry, {0, 0, 0}, "a store without entry"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        DestroyOpenPubList();
        if (c.list) {
            ASSERT_EQ(CreateOpenPubList(), lc::kNoErr);
        }
        const std::vector<PubStoreFile*> e = AddEntries(c.entries);
        // Made at its full size at once: the entries keep the addresses of these elements, and a
        // vector that grew later would move them.
        std::vector<Listener> listeners(e.size());
        for (std::size_t i = 0; i < e.size(); ++i) {
            listeners[i].entry = e[i];
            ASSERT_EQ(e[i]->AddStoreDependent(&listeners[i], &OnStoreMessage), lc::kNoErr);
        }
        EXPECT_EQ(FlushOpenPubEntries(c.store), c.code);
        // Counted before the list is destroyed, because destroying it tells the dependents once
        // more.
        std::vector<int> told;
        for (const Listener& l : listeners)
            told.push_back(l.told);
        EXPECT_EQ(told, c.told);
        for (PubStoreFile* entry : e)
            EXPECT_NE(entry->Store(), 0u) << "a flush keeps the store";
        // The listeners end with this round of the loop, and the entries would otherwise still
        // point to them when the next round destroys the list.
        DestroyOpenPubList();   // before the listeners go
    }
}

TEST_F(OpenPubListTest, FlushingFilesFlushesEveryEntryIncludingTwoOfOneStore)
{
    AddEntries(1);
    // AddOpenPub looks for the same entry, not for the same store, so a second entry for store 1
    // is accepted. OpenPubEntryForStore would have answered null.
    auto* twin = new PubStoreFile(1);
    ASSERT_EQ(AddOpenPub(twin, false), lc::kNoErr);
    Listener first, second;
    first.entry = FirstOpenPub();
    second.entry = twin;
    ASSERT_EQ(first.entry->AddStoreDependent(&first, &OnStoreMessage), lc::kNoErr);
    ASSERT_EQ(twin->AddStoreDependent(&second, &OnStoreMessage), lc::kNoErr);
    // Reaches both entries of the store and does not stop at the first match.
    EXPECT_EQ(FlushOpenPubEntries(1), lc::kNoErr);
    EXPECT_EQ(FlushOpenPubFiles(), lc::kNoErr);
    // One telling from FlushOpenPubEntries(1) and one from FlushOpenPubFiles.
    EXPECT_EQ(first.told, 2);
    EXPECT_EQ(second.told, 2);
    DestroyOpenPubList();
}

// ---- Lookups and flags -------------------------------------------------------------------

TEST_F(OpenPubListTest, LookupsAnswerNullOr0xffffForWhatIsNotListed)
{
    EXPECT_EQ(FindOpenPubIndex(1), kNoOpenPubIndex) << "no list";
    EXPECT_EQ(CurrentOpenPub(), nullptr);
    const std::vector<PubStoreFile*> e = AddEntries(3);
    // A sound entry that was never added, so the lookups below fail only because it is not in the
    // list.
    PubStoreFile unlisted(8);
    struct Case {
        HSTORE store;
        std::uint16_t index;
    };
    for (const Case c : {Case{1, 0}, Case{3, 2}, Case{4, kNoOpenPubIndex},
                         Case{0, kNoOpenPubIndex}}) {
        SCOPED_TRACE(c.store);
        EXPECT_EQ(FindOpenPubIndex(c.store), c.index);
        EXPECT_EQ(FindOpenPub(c.store), c.index == kNoOpenPubIndex ? nullptr : e[c.index]);
    }
    EXPECT_EQ(IndexOfOpenPub(e[1]), 1);
    EXPECT_EQ(IndexOfOpenPub(&unlisted), kNoOpenPubIndex);
    EXPECT_EQ(IndexOfOpenPub(nullptr), kNoOpenPubIndex);
    // Null is also the answer after the last entry, so a walk that starts from an entry not listed
    // simply ends.
    EXPECT_EQ(NextOpenPub(&unlisted), nullptr);
    EXPECT_EQ(NextOpenPub(nullptr), nullptr);
    // A caller cannot tell a list that could not be locked from a store that is not listed. The
    // failure is for one lock only, and the same lookup works again below.
    VMLockFaults().Arm(1, lc::FaultRepeat::Once);
    EXPECT_EQ(FindOpenPub(1), nullptr) << "an unreadable list finds nothing";
    VMLockFaults().Disarm();
    EXPECT_EQ(FindOpenPub(1), e[0]);
}

TEST_F(OpenPubListTest, PageReloadsWaitWhileSuppressed)
{
    EXPECT_FALSE(IsPageReloadSuppressed()) << "no list";
    // Only the story table is registered, so this code stands for a reload that was really tried.
    // It is what tells a tried reload from a skipped one in this test.
    EXPECT_EQ(ReloadCurPage(), kErrServiceMissing) << "a reload asks for the tools";
    // Called with no list made yet, and the flag still holds. The return value is the former flag,
    // so that nested users can restore it.
    EXPECT_EQ(SetPageReloadSuppressed(1), 0u);
    EXPECT_TRUE(IsPageReloadSuppressed());
    EXPECT_EQ(ReloadCurPage(), lc::kNoErr) << "suppressed: nothing is done";
    EXPECT_EQ(SetPageReloadSuppressed(0), 1u) << "the flag before, to put back";
    EXPECT_FALSE(IsPageReloadSuppressed());
    EXPECT_EQ(ReloadCurPage(), kErrServiceMissing);
}

// ---- Publication references --------------------------------------------------------------

// A state record with distinct values in every field a reference reads.
DEFAULTSREC StateRecord()
{
    DEFAULTSREC s{};
    // Has to match the id MakeStore gets for its stories list, which it checks.
    s.storyListId = 2;   // the stories list made below
    s.fontListId = 108;
    s.linkListId = 110;
    s.styleListId = 114;
    s.colorListId = 116;
    s.inkListId = 118;
    s.type37ListId = 126;
    s.indexTopicListId = 132;
    s.transformListId = 144;
    s.type7ListId = 146;
    s.ruleSetListId = 128;
    // Gives 442; the fields below follow the same pattern, 444, 458, 460 and 462, which are the
    // numbers the context test compares with.
    s.pdataListId = 2442 - 2000;
    s.layerListId = 2444 - 2000;
    s.frameContentListId = 2458 - 2000;
    s.frameOptionsListId = 2460 - 2000;
    s.contextListId = 2462 - 2000;
    // Negative, so that widening to 32 bits without the sign would show as 65533.
    s.prefFontNumber = -3;
    // In tenths of a point: 125 is 12.5 points.
    s.prefTypeSize = 125;
    // 0x0200 is bit 9 alone, and 0x0010 in the next field is bit 4 alone; GetPubRefDocFlags
    // reports each as 0 or 1.
    s.options1420 = 0x0200;
    s.options1422 = 0x0010;
    return s;
}

class PubRefTest : public OpenPubListTest {
protected:
    // A store whose first list (its root list) has records of `rootType` (`rootRecords` of
    // them, the first the state record above), and a stories list of `stories` records.
    // `extended` false: the plain record table, whose state records are shorter.
    HSTORE MakeStore(std::uint8_t rootType = kDefaultsRecordType, int rootRecords = 1,
                     int stories = 3, bool extended = true)
    {
        STOREDESC desc;
        EXPECT_EQ(InitStoreDesc(&desc, false, extended), lc::kNoErr);
        HSTORE store = 0;
        EXPECT_EQ(FSCreateStore(&desc, &store), lc::kNoErr);
        FreeStoreDesc(&desc);
        // Noted right after creation, so that TearDown closes the store whatever the checks that
        // follow find.
        m_stores.push_back(store);
        std::int16_t root = -1;
        // Must stay the first list made: being first is what makes it the root list of the store.
        EXPECT_EQ(FSNewList(store, rootType, &root), lc::kNoErr);
        const DEFAULTSREC s = StateRecord();
        // The root type can be one whose records differ in size from the state record, so the
        // buffer has at least 512 bytes, zero after the state.
        std::vector<std::uint8_t> record(std::max<std::size_t>(sizeof s, 512), 0);
        std::memcpy(record.data(), &s, sizeof s);
        Append(store, root, rootRecords, record.data());
        std::int16_t storiesId = -1;
        EXPECT_EQ(FSNewList(store, 26, &storiesId), lc::kNoErr);
        // Ties the store to StateRecord: were this id another one, the counting queries would look
        // for a list that is not there.
        EXPECT_EQ(storiesId, 2);
        const std::vector<std::uint8_t> story(64, 0);
        for (int i = 0; i < stories; ++i)
            Append(store, storiesId, 1, story.data());
        return store;
    }

    static void Append(HSTORE store, std::int16_t id, int count, const std::uint8_t* record)
    {
        HSTORELIST list = 0;
        // The list is opened and closed again within the helper, because one left open would make
        // NoListOpen fail for a reason that has nothing to do with the references.
        ASSERT_EQ(FSOpenList(store, id, 1, &list), lc::kNoErr);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(FSInsertBytes(list, -2, 1, 0, record), lc::kNoErr);
        ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    }

    // No handle holds a list of the store open: each list can be deleted.
    static bool NoListOpen(HSTORE store)
    {
        // This check destroys what it looks at: the root list and the stories list are deleted, so
        // it can only be the last use of a store.
        for (std::int16_t id : {FSRootListId(store), std::int16_t{2}})
            if (FSDeleteList(store, id) != lc::kNoErr)
                return false;
        return true;
    }
};

TEST_F(PubRefTest, AReferenceRaisesTheUseCountUntilItIsClosed)
{
    PubStoreFile* entry = OpenPubEntryForStore(MakeStore(), false);
    ASSERT_NE(entry, nullptr);
    PUBREF a{}, b{};
    ASSERT_EQ(OpenPubRef(&a, entry, nullptr), lc::kNoErr);
    ASSERT_EQ(OpenPubRef(&b, entry, nullptr), lc::kNoErr);
    EXPECT_EQ(entry->UseCount(), 2);
    // The reference keeps the id of the entry and not its address, which is how it can later find
    // out that the entry has gone.
    EXPECT_EQ(a.entry, entry->Id());
    EXPECT_EQ(a.root, nullptr);
    EXPECT_EQ(a.rootList, 0u);
    ClosePubRef(&a);
    EXPECT_EQ(entry->UseCount(), 1);
    // The first close must have cleared the reference; otherwise this one would take away the
    // count that belongs to b.
    ClosePubRef(&a);
    EXPECT_EQ(entry->UseCount(), 1) << "a second close does nothing";
    ClosePubRef(&b);
    EXPECT_EQ(entry->UseCount(), 0);
    ClosePubRef(nullptr);
}

TEST_F(PubRefTest, AReferenceNeedsAListedEntry)
{
    // Its store is a real one, so being absent from the list is the only reason for the refusal.
    PubStoreFile unlisted(MakeStore());
    // Filled with junk to show that a refused open clears the reference. The pointer made from 1
    // is only overwritten, never followed.
    PUBREF ref{reinterpret_cast<const DEFAULTSREC*>(1), 5, 6};
    EXPECT_EQ(OpenPubRef(&ref, &unlisted, nullptr), lc::kErrRefused);
    EXPECT_EQ(ref.root, nullptr) << "cleared";
    EXPECT_EQ(ref.entry, 0u);
    EXPECT_EQ(ref.rootList, 0u);
    EXPECT_EQ(unlisted.UseCount(), 0);
    EXPECT_EQ(OpenPubRef(&ref, nullptr, nullptr), lc::kErrRefused);
    EXPECT_EQ(OpenPubRef(nullptr, &unlisted, nullptr), lc::kErrRefused);
}

TEST_F(PubRefTest, TheRootIsReadFromTheStoreOnceAndReleased)
{
    const HSTORE store = MakeStore();
    PUBREF ref{};
    ASSERT_EQ(OpenPubRef(&ref, OpenPubEntryForStore(store, false), nullptr), lc::kNoErr);
    // Locking opens the root list, keeps its handle in ref.rootList and gives the address of the
    // first record. The address is to be used only until ReleasePubRefRoot.
    const DEFAULTSREC* root = LockPubRefRoot(&ref);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(+root->fontListId, 108);
    const HSTORELIST list = ref.rootList;
    EXPECT_NE(list, 0u);
    EXPECT_NE(LockPubRefRoot(&ref), nullptr);
    EXPECT_EQ(ref.rootList, list) << "opened once";
    ReleasePubRefRoot(&ref);
    EXPECT_EQ(ref.rootList, 0u);
    ReleasePubRefRoot(&ref);   // nothing open: nothing to do
    ClosePubRef(&ref);
    // Deleting the lists would fail if the lock, the second lock or the release had left a handle
    // behind.
    EXPECT_TRUE(NoListOpen(store));
}

TEST_F(PubRefTest, ARootGivenByTheOpenerIsUsedWithoutTheStore)
{
    const HSTORE store = MakeStore();
    DEFAULTSREC given = StateRecord();
    // 77 and 78 differ from the 2 and 108 in the store, so an answer read from the store would be
    // noticed.
    given.storyListId = 77;
    given.fontListId = 78;
    PUBREF ref{};
    ASSERT_EQ(OpenPubRef(&ref, OpenPubEntryForStore(store, false), &given), lc::kNoErr);
    // The address of the caller's own record comes back, not of a copy, so that record must live
    // as long as the reference.
    EXPECT_EQ(LockPubRefRoot(&ref), &given);
    EXPECT_EQ(ref.rootList, 0u);
    EXPECT_EQ(GetPubRefStoryListId(&ref), 77);
    EXPECT_EQ(GetPubRefWord8(&ref), 78);
    ClosePubRef(&ref);
}

TEST_F(PubRefTest, TheQueriesReadTheStateRecordAndLeaveTheRootClosed)
{
    const HSTORE store = MakeStore();
    PUBREF ref{};
    ASSERT_EQ(OpenPubRef(&ref, OpenPubEntryForStore(store, false), nullptr), lc::kNoErr);
    EXPECT_EQ(GetPubRefStoryListId(&ref), 2);
    // Each query opens the root list by itself and closes it before returning; the caller neither
    // locks nor releases.
    EXPECT_EQ(ref.rootList, 0u);
    EXPECT_EQ(GetPubRefWord8(&ref), 108);
    EXPECT_EQ(ref.rootList, 0u);
    std::int32_t count = -1;
    EXPECT_EQ(CountPubRefRootList(&ref, &count), lc::kNoErr);
    EXPECT_EQ(count, 3) << "the records of the list at byte 6";
    EXPECT_EQ(ref.rootList, 0u);
    ClosePubRef(&ref);
    EXPECT_TRUE(NoListOpen(store));
}

TEST_F(PubRefTest, CountingAListThatIsNotThereAnswersTheOpensCode)
{
    DEFAULTSREC given = StateRecord();
    // No list has this id, so the root is found but the open of the list it names fails.
    given.storyListId = 999;
    PUBREF ref{};
    ASSERT_EQ(OpenPubRef(&ref, OpenPubEntryForStore(MakeStore(), false), &given), lc::kNoErr);
    std::int32_t count = -1;
    EXPECT_EQ(CountPubRefRootList(&ref, &count), kErrStoreNoList);
    // The count is set to 0 on failure too; it does not keep the -1 it came with.
    EXPECT_EQ(count, 0);
    ClosePubRef(&ref);
}

TEST_F(PubRefTest, TheDocumentFlagsComeFromTheStateRecord)
{
    struct Case {
        std::uint16_t typeSize;
        std::uint16_t word1420;
        std::uint16_t word1422;
        std::int32_t points, bit9, bit8, bit4;
        const char* what;
    };
    // Sizes are tenths of a point rounded to the nearest: 125 gives 13 and 124 gives 12. The last
    // size, 6553.5, gives 6554, and adding the 5 for rounding in 16 bits would wrap around. In the
    // third case 0xFCFF has bits 8 and 9 clear and 0xFFEF has bit 4 clear, so neighbouring bits
    // must not leak into the flags.
    constexpr Case kCases[] = {
        {125, 0x0200, 0x0010, 13, 1, 0, 1, "12.5 points round up; bit 9; bit 4"},
        {124, 0x0100, 0x0000, 12, 0, 1, 0, "12.4 points; bit 8 alone"},
        {120, 0xFCFF, 0xFFEF, 12, 0, 0, 0, "every other bit set"},
        {0, 0x0300, 0xFFFF, 0, 1, 1, 1, "both bits of 1420"},
        {65535, 0, 0, 6554, 0, 0, 0, "the largest size"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        DEFAULTSREC given = StateRecord();
        given.prefTypeSize = c.typeSize;
        given.options1420 = c.word1420;
        given.options1422 = c.word1422;
        // Each round needs a fresh list, because a second OpenPubEntryForStore(1) would answer
        // null. Store 1 is no real store here; the given root makes that possible.
        DestroyOpenPubList();
        PUBREF ref{};
        ASSERT_EQ(OpenPubRef(&ref, OpenPubEntryForStore(1, false), &given), lc::kNoErr);
        std::int32_t font = 0, points = 0, bit9 = -1, bit8 = -1, bit4 = -1;
        GetPubRefDocFlags(&ref, &font, &points, &bit9, &bit8, &bit4);
        EXPECT_EQ(font, -3) << "the 16-bit font number widened";
        EXPECT_EQ(points, c.points);
        EXPECT_EQ(bit9, c.bit9);
        EXPECT_EQ(bit8, c.bit8);
        EXPECT_EQ(bit4, c.bit4);
        GetPubRefDocFlags(&ref, nullptr, nullptr, nullptr, nullptr, nullptr);   // all skipped
        ClosePubRef(&ref);
    }
}

TEST_F(PubRefTest, TheContextNamesTheReferencedPublication)
{
    const HSTORE store = MakeStore();
    // A value put into the current publication, to show that this one field of the context does
    // not come from the referenced publication.
    SetCurrentPubCmsProfile(0x0C0FFEE0);
    PUBREF ref{};
    ASSERT_EQ(OpenPubRef(&ref, OpenPubEntryForStore(store, false), nullptr), lc::kNoErr);
    PUBCONTEXT ctx;
    // The pattern tells the fields the call writes from those it leaves alone: an untouched 16-bit
    // field reads 0x5A5A.
    std::memset(&ctx, 0x5A, sizeof ctx);   // what the caller left in it
    ASSERT_EQ(GetPubRefContext(&ref, &ctx), lc::kNoErr);
    EXPECT_EQ(ref.rootList, 0u);
    // Only the lowest three bits are cleared: 0x5A5A becomes 0x5A58. The unary plus makes a plain
    // value of the field, since EXPECT_EQ takes references and a field of a packed record cannot
    // be bound to one.
    EXPECT_EQ(+ctx.flags, 0x5A5A & ~0x0007);
    EXPECT_EQ(+ctx.store, store);
    EXPECT_EQ(+ctx.pageListId, -1);
    EXPECT_EQ(+ctx.storyListId, 2);
    EXPECT_EQ(+ctx.fontListId, 108);
    EXPECT_EQ(+ctx.linkListId, 110);
    EXPECT_EQ(+ctx.styleListId, 114);
    EXPECT_EQ(+ctx.colorListId, 116);
    EXPECT_EQ(+ctx.inkListId, 118);
    EXPECT_EQ(+ctx.word16ListId, 132) << "the state record's byte 32";
    EXPECT_EQ(+ctx.layerListId, 444);
    for (HSTORELIST h : {ctx.pageObjects, ctx.frameContents, ctx.fontList, ctx.colors, ctx.inks,
                         ctx.nullSlot44, ctx.masterObjects, ctx.nullSlot52})
        EXPECT_EQ(h, 0u) << "no list of another publication is open";
    EXPECT_EQ(+ctx.defaultsStore, 0u);
    EXPECT_EQ(+ctx.defaultsWord, 0xffff);
    EXPECT_EQ(+ctx.type37ListId, 126);
    EXPECT_EQ(+ctx.transformListId, 144);
    EXPECT_EQ(+ctx.cmsProfile, 0x0C0FFEE0u) << "the current publication's profile";
    EXPECT_EQ(+ctx.contentListId, 458);
    EXPECT_EQ(+ctx.frameOptionsListId, 460);
    EXPECT_EQ(+ctx.contextListId, 462);
    // What no publication state names is left as the caller put it.
    EXPECT_EQ(static_cast<std::uint16_t>(ctx.type7ListId), 0x5A5A);
    EXPECT_EQ(static_cast<std::uint16_t>(ctx.ruleSetListId), 0x5A5A);
    EXPECT_EQ(+ctx.ruleSets, 0x5A5A5A5Au);
    EXPECT_EQ(static_cast<std::uint16_t>(ctx.pdataListId), 0x5A5A);
    std::uint16_t unfilled[3];
    std::memcpy(unfilled, ctx.unfilled, sizeof unfilled);   // copied out of the packed record
    for (std::uint16_t w : unfilled)
        EXPECT_EQ(w, 0x5A5A);
    // A null context is refused, and the reference can still be closed normally afterwards.
    EXPECT_EQ(GetPubRefContext(&ref, nullptr), lc::kErrRefused);
    ClosePubRef(&ref);
    EXPECT_TRUE(NoListOpen(store));
}

TEST_F(PubRefTest, WithoutAStateRecordEveryQueryAnswersSoAndNothingStaysOpen)
{
    struct Case {
        std::uint8_t rootType;
        int rootRecords;
        bool extended;
        const char* what;
    };
    constexpr Case kCases[] = {
        {kDefaultsRecordType, 0, true, "an empty root list"},
        {25, 1, true, "a root list of page objects: records too small"},
        {7, 1, true, "a root list of records of another size"},
        {kDefaultsRecordType, 1, false, "the shorter state records of the plain table"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const HSTORE store = MakeStore(c.rootType, c.rootRecords, 3, c.extended);
        PUBREF ref{};
        ASSERT_EQ(OpenPubRef(&ref, OpenPubEntryForStore(store, false), nullptr), lc::kNoErr);
        EXPECT_EQ(LockPubRefRoot(&ref), nullptr);
        EXPECT_EQ(ref.rootList, 0u);
        // 0xffff is the answer of the two 16-bit queries when no state record can be read; they
        // have no error code to return.
        EXPECT_EQ(GetPubRefStoryListId(&ref), 0xffff);
        EXPECT_EQ(GetPubRefWord8(&ref), 0xffff);
        std::int32_t count = -1;
        EXPECT_EQ(CountPubRefRootList(&ref, &count), kErrPubRefNoRoot);
        EXPECT_EQ(count, 0);
        // Recognisable values, because GetPubRefDocFlags returns nothing: without a root it leaves
        // its outputs alone, whereas the count above is set to 0. A caller has to initialise them.
        std::int32_t flags[5] = {-7, -7, -7, -7, -7};
        GetPubRefDocFlags(&ref, &flags[0], &flags[1], &flags[2], &flags[3], &flags[4]);
        for (std::int32_t f : flags)
            EXPECT_EQ(f, -7) << "nothing written";
        PUBCONTEXT ctx{};
        ctx.store = 0x1234;
        EXPECT_EQ(GetPubRefContext(&ref, &ctx), kErrPubRefNoRoot);
        EXPECT_EQ(+ctx.store, 0x1234u) << "the context unchanged";
        ClosePubRef(&ref);
        // The root list was opened in order to look for its first record, so finding none must
        // also close it.
        EXPECT_TRUE(NoListOpen(store));
    }
}

TEST_F(PubRefTest, AReferenceThatOutlivesItsEntryFindsNothing)
{
    const HSTORE store = MakeStore();
    DEFAULTSREC given = StateRecord();
    PUBREF ref{}, givenRef{};
    PubStoreFile* entry = OpenPubEntryForStore(store, false);
    ASSERT_EQ(OpenPubRef(&ref, entry, nullptr), lc::kNoErr);
    ASSERT_EQ(OpenPubRef(&givenRef, entry, &given), lc::kNoErr);
    // The root can be read while the entry lives, so the null answers below come from the closing
    // and not from a store that was unreadable all along.
    ASSERT_NE(LockPubRefRoot(&ref), nullptr);   // left open on purpose
    ReleasePubRefRoot(&ref);
    // The two open references do not hold the entry back: their use count does not prevent it from
    // being closed.
    EXPECT_EQ(ClosePubEntry(store), lc::kNoErr);
    PubStoreFile* later = OpenPubEntryForStore(store, false);   // a new entry, same store
    ASSERT_NE(later, nullptr);
    // Both kinds find nothing, although the store is listed again and one reference was given its
    // root. The entry id decides, and the new entry has another one.
    for (PUBREF* r : {&ref, &givenRef}) {
        EXPECT_EQ(LockPubRefRoot(r), nullptr);
        EXPECT_EQ(GetPubRefStoryListId(r), 0xffff);
        PUBCONTEXT ctx{};
        EXPECT_EQ(GetPubRefContext(r, &ctx), kErrPubRefNoRoot);
        ClosePubRef(r);
    }
    // Closing an outdated reference must not lower the count of an entry that merely has the same
    // store.
    EXPECT_EQ(later->UseCount(), 0) << "the new entry is not the old one's references'";
}

TEST_F(PubRefTest, InjectedStoreFailuresLeaveNoListOpen)
{
    // Round n makes the n-th request to the store fail, wherever in the queries below it falls.
    // The loop ends with the first round in which nothing was left to fail.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        DestroyOpenPubList();
        // A new store for each round, since NoListOpen deletes the lists of the one it checks.
        const HSTORE store = MakeStore();
        PubStoreFile* entry = OpenPubEntryForStore(store, false);
        ASSERT_NE(entry, nullptr);
        // Armed only after the store and the entry exist, so that the failures fall in the
        // reference calls and not in the preparation.
        FSFaults().Arm(n, lc::FaultRepeat::Once);
        PUBREF ref{};
        const lc::ErrCode opened = OpenPubRef(&ref, entry, nullptr);
        const DEFAULTSREC* root = LockPubRefRoot(&ref);
        const bool locked = root != nullptr;
        // Copied out before the release, since the record may be read only while the root is
        // locked.
        const std::int16_t fonts = locked ? root->fontListId : -1;
        ReleasePubRefRoot(&ref);
        PUBCONTEXT ctx{};
        const lc::ErrCode context = GetPubRefContext(&ref, &ctx);
        const std::uint16_t stories = GetPubRefStoryListId(&ref);
        std::int32_t count = -1;
        const lc::ErrCode counted = CountPubRefRootList(&ref, &count);
        ClosePubRef(&ref);
        // Disarmed before the checks, because NoListOpen asks the store too and would otherwise
        // meet the failure itself.
        const int injected = FSFaults().Disarm();

        EXPECT_EQ(opened, lc::kNoErr) << "a reference asks nothing of the store";
        if (locked) {
            EXPECT_EQ(fonts, 108);
        }
        // A failure may cost one query its answer, but what it then gives must be the plain "no
        // root" answer and not half a result. As only one request fails, the other queries of the
        // round can still succeed.
        EXPECT_TRUE(context == lc::kNoErr || context == kErrPubRefNoRoot) << context;
        if (context == lc::kNoErr) {
            EXPECT_EQ(+ctx.fontListId, 108);
        }
        EXPECT_TRUE(stories == 2 || stories == 0xffff) << stories;
        EXPECT_TRUE((counted == lc::kNoErr && count == 3) ||
                    (counted != lc::kNoErr && count == 0))
            << counted;
        EXPECT_EQ(ref.rootList, 0u);
        EXPECT_EQ(entry->UseCount(), 0);
        EXPECT_TRUE(NoListOpen(store));
        if (injected == 0) {
            EXPECT_TRUE(locked && context == lc::kNoErr && stories == 2 && counted == lc::kNoErr);
            // Guards the test itself: the loop must have gone through at least ten injected
            // failures. Had the queries stopped asking the store, it would have ended early with
            // every check passed.
            EXPECT_GT(n, 10) << "every query asked the store";
            break;
        }
    }
}

}  // namespace
