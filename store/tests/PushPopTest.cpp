// Making a second publication current and the first one current again: a publication open in
// a window (its saved state swapped in and out) and one opened from its file by the push
// (closed by the pop), the release into the store and the return by store that a book walk
// makes, and every failure of a push or pop leaving nothing open and the first state intact.
#include "store/PushPop.h"

#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/Segment.h"
#include "store/StorageCallbacks.h"
#include "store/StoreDescription.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/LinkServices.h"
#include "store/services/ShellServices.h"
#include "store/services/ToolsServices.h"
#include "store/services/ViewServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/memory/FileSpecOps.h"
#include "platform/memory/Memory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kDoubleSided = 0x0001;
constexpr std::uint16_t kFacing = 0x0002;
// The two window services in WatchServices have to agree on this value: one hands it out for a
// file, the other answers a state block for it alone.
constexpr std::uint32_t kWindowPub = 7;

// What the registered services answer and what they were asked. The service functions carry no
// context, so the tests steer and observe them through this one object, which SetUp resets.
struct Seen {
    std::int16_t openPubs = 1;
    bool inWindow = false;
    // Must hold kDocumentStateSize bytes before a test sets inWindow, because the push and the pop
    // swap a whole state with it.
    std::vector<std::uint8_t> windowState;    // the window publication's saved state
    std::int16_t hyperOpenAnswer = 0;
    std::int16_t hyperCloseAnswer = 0;
    lc::ErrCode fileStateAnswer = lc::kNoErr;
    lc::ErrCode refreshAnswer = lc::kNoErr;
    std::vector<std::int16_t> refreshModes;
    // Stays at -1 until the service is called, which tells "never called" from a call with 0.
    std::int32_t paintSuppressed = -1;
    std::int16_t toolState = 6;
    int viewSizes = 0;
    int selectionCentred = 0;
};
Seen& Log()
{
    static Seen seen;
    return seen;
}

std::string TempPath(const char* name)
{
    return (std::filesystem::temp_directory_path() /
            (std::string(name) + "_" + std::to_string(::getpid()) + ".pub"))
        .string();
}

// A copy of the whole state as raw bytes. Comparing two of these covers every field, handles
// included, and needs no upkeep when the state gains a field.
std::vector<std::uint8_t> StateBytes()
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&CurrentPub());
    return {bytes, bytes + kDocumentStateSize};
}

// Builds a facing publication of `pages` pages on a pair of masters in the file `path`, enters
// page 1 and leaves the state current; the fixture owns the store.
void BuildPublication(PubFixture& pub, const std::string& path, int pages, HSTORE defaults)
{
    std::filesystem::remove(path);
    // One page fewer is asked for because a publication on a file already has its page 1. For
    // pages = 5 the fixture adds four, and the state record counts five.
    ASSERT_EQ(pub.BuildPaged({.options = kDoubleSided | kFacing,
                              .pages = pages - 1,
                              .path = path,
                              .defaults = defaults}),
              lc::kNoErr);
    // BuildPaged ends between pages, so page 1 has to be entered before there are open lists to
    // work with. The save after it leaves the store without pending changes, as the next check
    // confirms.
    ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
    ASSERT_EQ(pub.SaveToFile(), lc::kNoErr);
    ASSERT_EQ(FSHasChanges(pub.Store()), 0);
}

// Starts each table from its quiet version and replaces only the functions a test steers or
// watches. They read Log() when they are called, so a test can change an answer at any time after
// SetUp.
void WatchServices()
{
    ShellServices shell = servicetest::QuietShell();
    shell.countOpenPubs = [] { return Log().openPubs; };
    shell.findPubWindowByFile = [](const _FILESPEC*, std::uint32_t* pub) {
        *pub = kWindowPub;
        return Log().inWindow;
    };
    // Answers a pointer into the vector itself, so what the pop writes lands in Log().windowState.
    // The vector must not be resized between a push and its pop.
    shell.pubStateBlock = [](std::uint32_t pub) -> std::uint8_t* {
        return pub == kWindowPub ? Log().windowState.data() : nullptr;
    };
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
    HyperlinkServices hyper = servicetest::QuietHyperlinks();
    hyper.openHyperContentPools = [] { return Log().hyperOpenAnswer; };
    hyper.closeHyperContentPub = [](std::int16_t) { return Log().hyperCloseAnswer; };
    ASSERT_EQ(RegisterServices(hyper), lc::kNoErr);
    LinkServices links = servicetest::QuietLinks();
    links.getSpecFileState = [](const _FILESPEC*, std::int16_t* state) {
        *state = 0;
        return Log().fileStateAnswer;
    };
    // The mode is noted before the answer is given, so a refresh that fails is recorded too.
    links.refreshLinkRecords = [](std::int16_t mode, const _FILESPEC*) {
        Log().refreshModes.push_back(mode);
        return Log().refreshAnswer;
    };
    ASSERT_EQ(RegisterServices(links), lc::kNoErr);
    ViewServices view = servicetest::QuietView();
    view.setPaintSuppressed = [](std::int32_t on) { Log().paintSuppressed = on; };
    view.setViewSize = [](std::int16_t, std::int16_t, std::int16_t) { ++Log().viewSizes; };
    view.updateSelectionCenter = [] { ++Log().selectionCentred; };
    ASSERT_EQ(RegisterServices(view), lc::kNoErr);
    ToolsServices tools = servicetest::QuietTools();
    tools.toolState = [] { return Log().toolState; };
    tools.setToolState = [](std::int16_t state) { Log().toolState = state; };
    ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
}

class PushPopTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Reset before anything else, as the object is static and keeps the answers of the test
        // before.
        Log() = Seen{};
        m_secondPath = TempPath("pushpop_second");
        m_firstPath = TempPath("pushpop_first");
        // The application's defaults store, shared by both publications.
        STOREDESC desc;
        ASSERT_EQ(InitStoreDesc(&desc, false, true), lc::kNoErr);
        const lc::ErrCode created = FSCreateStore(&desc, &m_defaults);
        // Freed before the result is checked, because a failed ASSERT leaves the function at once.
        FreeStoreDesc(&desc);
        ASSERT_EQ(created, lc::kNoErr);
        // The second publication: three pages, saved and closed.
        {
            // The second publication must be built, saved and destroyed before the first is built.
            // There is only one current state, and the fixture's destructor clears it and drops
            // every registered service table.
            auto second = std::make_unique<PubFixture>();
            ASSERT_NO_FATAL_FAILURE(BuildPublication(*second, m_secondPath, 3, m_defaults));
            std::int16_t state = 6;
            // Leaves the page while the store is still open; the destructor at the end of the
            // block then closes the store and frees the file for the pushes.
            ASSERT_EQ(SavePageRecord(&state), lc::kNoErr);
        }
        // The first: five pages, current on page 1.
        ASSERT_NO_FATAL_FAILURE(BuildPublication(m_first, m_firstPath, 5, m_defaults));
        // Comes after both builds, since a build registers the quiet tables and the destructor of
        // the second fixture drops whatever is registered.
        WatchServices();
        ASSERT_EQ(MakeFileSpec(&m_secondSpec, m_secondPath.c_str(), VMMakeFileType("G65")), 1);
        // The baseline for the handle checks, taken last so that it includes all that the fixtures
        // hold. A block of saved state that is not freed shows as a higher count.
        m_handles = VMGetHandleCount();
    }
    void TearDown() override
    {
        std::int16_t state = 6;
        // A test that failed half way may have left another publication current, or none. The page
        // is left only when it belongs to the first one.
        if (CurrentPub().store == m_first.Store())
            lc::IgnoreCode(SavePageRecord(&state), "test teardown");
        // The fixtures share this store without owning it, so it is closed here. It stays 0 when
        // SetUp failed before making it.
        if (m_defaults)
            lc::IgnoreCode(FSCloseStore(m_defaults, 1), "test teardown");
        std::filesystem::remove(m_firstPath);
        std::filesystem::remove(m_secondPath);
    }

    // The second file is closed: it opens for writing and holds `pages` pages.
    void ExpectSecondClosed(std::int16_t pages) { EXPECT_EQ(SecondPageCount(), pages); }
    // The page count of the second file, which must open for writing (-1 when it does not).
    std::int16_t SecondPageCount()
    {
        // Remains -1 when the reading stops early at a failed ASSERT, a value that matches no
        // expected page count.
        std::int16_t pages = -1;
        ReadSecondPageCount(&pages);
        return pages;
    }
    // Split from SecondPageCount because the ASSERT macros need a function returning void; the
    // result goes out through the pointer.
    void ReadSecondPageCount(std::int16_t* pages)
    {
        STOREDESC desc;
        ASSERT_EQ(InitStoreDesc(&desc, true, true), lc::kNoErr);
        HSTORE store = 0;
        // An open in mode 0 asks for writing and fails while a store still holds the file. Reading
        // the page count therefore also checks that the push or pop closed its store.
        const lc::ErrCode opened = FSOpenStore(&m_secondSpec, 0, 0, &desc, &store, nullptr);
        FreeStoreDesc(&desc);
        ASSERT_EQ(opened, lc::kNoErr) << "the file is still held by someone";
        HSTORELIST root = 0;
        ASSERT_EQ(FSOpenList(store, FSRootListId(store), 0, &root), lc::kNoErr);
        DEFAULTSREC record{};
        // The state record is the first record of the root list, so this reads what was saved and
        // not the state in memory.
        ASSERT_EQ(FSReadBytes(root, 0, 1, &record), lc::kNoErr);
        *pages = record.pageCount;
        lc::IgnoreCode(FSCloseList(root), "test");
        // Closed again each time, as several tests push the same file right after this check.
        EXPECT_EQ(FSCloseStore(store, 1), lc::kNoErr);
    }

    HSTORE m_defaults = 0;
    PubFixture m_first;
    std::string m_firstPath;
    std::string m_secondPath;
    _FILESPEC m_secondSpec{};
    std::size_t m_handles = 0;
};

TEST_F(PushPopTest, APublicationOpenedByThePushIsClosedByThePopAndTheFirstStateReturnsExactly)
{
    ASSERT_EQ(SwitchPage(&Log().toolState, 3, 0, 1, 0, 0), lc::kNoErr);
    // The test puts values of its own into the state before the snapshot is taken, so the byte
    // comparison after the pop covers them as well.
    CurrentPubChange()->returnPage = 2;
    SetCmsProfile(&*CurrentPubChange(), 0x5151);
    const std::vector<std::uint8_t> before = StateBytes();
    const HSTORE first = CurrentPub().store;

    HGLOBAL saved = 0;
    ASSERT_EQ(PushCurrentPub(0, 0, 0, &m_secondSpec, 6, 1, &saved, 0), lc::kNoErr);
    EXPECT_NE(saved, 0u);
    EXPECT_EQ(Log().paintSuppressed, 1);
    const HSTORE second = CurrentPub().store;
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    EXPECT_EQ(CurrentPub().settings.pageCount, 3);
    EXPECT_EQ(CurrentPub().settings.currentPage, 1);
    EXPECT_NE(CurrentPub().pageObjects, 0u) << "the second publication's page is entered";
    // Four bytes, so that the terminating zero is compared too.
    EXPECT_EQ(std::memcmp(m_secondSpec.fileType, "G65", 4), 0);
    // Work on it: one more page in its state record, saved by the pop.
    CurrentPubChange()->settings.pageCount = 4;

    ASSERT_EQ(PopCurrentPub(0, second, 1, 0, &saved, 0), lc::kNoErr);
    EXPECT_EQ(saved, 0u);
    EXPECT_EQ(Log().refreshModes, (std::vector<std::int16_t>{1, 2}));
    EXPECT_TRUE(StateBytes() == before) << "every byte of the first publication's state is back";
    EXPECT_EQ(VMGetHandleCount(), m_handles) << "the saved block is freed";
    ExpectSecondClosed(4);

    // The first publication still works on its own lists.
    ASSERT_EQ(SwitchPage(&Log().toolState, 1, 0, 1, 0, 0), lc::kNoErr);
    EXPECT_EQ(CurrentPub().settings.currentPage, 1);
    EXPECT_NE(CurrentPub().pageObjects, 0u);
}

TEST_F(PushPopTest, APopWithoutSavingLeavesTheFileAsItWas)
{
    HGLOBAL saved = 0;
    ASSERT_EQ(PushCurrentPub(0, 0, 0, &m_secondSpec, 6, 0, &saved, 0), lc::kNoErr);
    const HSTORE second = CurrentPub().store;
    CurrentPubChange()->settings.pageCount = 9;
    // The third argument is 0 here, where the test above passes 1. The page count of 9 is dropped
    // with the state, and the file keeps its 3.
    ASSERT_EQ(PopCurrentPub(0, second, 0, 0, &saved, 0), lc::kNoErr);
    ExpectSecondClosed(3);
}

TEST_F(PushPopTest, APublicationInAWindowHasItsStateSwappedInAndOut)
{
    Log().openPubs = 2;
    Log().inWindow = true;
    Log().windowState.assign(kDocumentStateSize, 0);
    // Neighbouring bytes differ (0, 13, 26, up to 247, then 4), so a state copied only in part or
    // shifted cannot compare equal. The handles in such a state mean nothing, so between the push
    // and the pop the test touches a plain number only.
    for (std::size_t i = 0; i < kDocumentStateSize; ++i)
        Log().windowState[i] = static_cast<std::uint8_t>(i * 13);
    // Copied now because the pop overwrites the window's block with the state as it was worked on.
    const std::vector<std::uint8_t> window = Log().windowState;
    const std::vector<std::uint8_t> before = StateBytes();

    HGLOBAL saved = 0;
    ASSERT_EQ(PushCurrentPub(0, 0, 0, &m_secondSpec, 6, 1, &saved, 0), lc::kNoErr);
    EXPECT_TRUE(StateBytes() == window);
    EXPECT_TRUE(Log().refreshModes.empty()) << "an open publication's links are not refreshed";
    CurrentPubChange()->returnPage = 42;
    const std::vector<std::uint8_t> worked = StateBytes();

    // No store is named, since the window keeps its publication open and the pop has only states
    // to swap. The block in `saved` tells this call from the refused one in
    // PushByFileNeedsASpecAndABlock.
    ASSERT_EQ(PopCurrentPub(0, 0, 1, 0, &saved, 0), lc::kNoErr);
    EXPECT_TRUE(StateBytes() == before);
    EXPECT_TRUE(Log().windowState == worked) << "the window keeps the state it was left in";
    EXPECT_EQ(saved, 0u);
    EXPECT_EQ(VMGetHandleCount(), m_handles);
}

TEST_F(PushPopTest, AWalkReleasesTheFirstIntoItsStoreAndReturnsToItByStore)
{
    ASSERT_EQ(SwitchPage(&Log().toolState, 2, 0, 1, 0, 0), lc::kNoErr);
    const DocumentState start = CurrentPub();
    const HSTORE first = CurrentPub().store;
    // The ids are read while the lists are open. The release closes them, and after that the
    // handles copied into `start` are of no use, whereas an id still names the same list.
    const std::int16_t pageListId = FSGetListId(start.pageObjects);
    const std::int16_t masterListId = FSGetListId(start.masterObjects);
    ASSERT_NE(pageListId, -1);

    // Releases the current publication without keeping a block. Its store stays open, and the
    // handle in `first` is all that is needed to come back to it.
    ASSERT_EQ(PopCurrentPub(1, 0, 0, 0, nullptr, 0), lc::kNoErr);
    EXPECT_EQ(CurrentPub().store, 0u);
    EXPECT_EQ(CurrentPub().pageObjects, 0u);

    HGLOBAL saved = 0;
    // Nothing is current at this point, so the block holds an empty state, and that is what the
    // pop puts back.
    ASSERT_EQ(PushCurrentPub(0, 0, 0, &m_secondSpec, 6, 1, &saved, 0), lc::kNoErr);
    ASSERT_EQ(PopCurrentPub(0, CurrentPub().store, 1, 0, &saved, 0), lc::kNoErr);
    EXPECT_EQ(CurrentPub().store, 0u) << "between the pop and the next push nothing is current";

    // Set to another value first, so the 6 below shows that the push itself changed the tool.
    Log().toolState = 1;
    ASSERT_EQ(PushCurrentPub(1, 1, first, nullptr, 0, 0, nullptr, 0), lc::kNoErr);
    EXPECT_EQ(Log().toolState, 6);
    EXPECT_EQ(Log().selectionCentred, 1);
    EXPECT_EQ(Log().paintSuppressed, 0);
    const DocumentState& g = CurrentPub();
    EXPECT_EQ(g.store, first);
    // The records are compared one by one and not as a whole state, because the lists were opened
    // anew and their handles may differ from the ones in `start`.
    EXPECT_EQ(std::memcmp(&g.settings, &start.settings, sizeof(DEFAULTSREC)), 0);
    EXPECT_EQ(std::memcmp(&g.page, &start.page, sizeof(PageRecord)), 0);
    EXPECT_EQ(std::memcmp(&g.master, &start.master, sizeof(MasterPageRecord)), 0);
    EXPECT_EQ(FSGetListId(g.pageObjects), pageListId);
    // A composite master of the spread is built again in a scratch list of its own.
    EXPECT_EQ(g.scratchMasterListId != -1, start.scratchMasterListId != -1);
    if (start.scratchMasterListId == -1) {
        EXPECT_EQ(FSGetListId(g.masterObjects), masterListId);
    }
    EXPECT_EQ(g.returnPage, start.returnPage);
    ExpectSecondClosed(3);
}

TEST_F(PushPopTest, AFailedPushLeavesNothingOpenAndTheFirstStateCurrent)
{
    struct Case {
        const char* what;
        void (*arm)();
        lc::ErrCode expected;
    };
    // Two of these answers are turned into the push's own codes, while the 30001 of the link
    // refresh is passed on as it is. The last two fail the first allocation and the first lock of
    // the push, which shows in the memory codes.
    const Case cases[] = {
        {"the file cannot be reached", [] { Log().fileStateAnswer = -212; },
         kErrPushFileUnreachable},
        {"the hyper-content pools refuse", [] { Log().hyperOpenAnswer = 1; },
         kErrPushHyperContent},
        {"the links cannot be refreshed", [] { Log().refreshAnswer = 30001; }, 30001},
        {"no memory for the saved state", [] { VMAllocationFaults().Arm(1, lc::FaultRepeat::Once); },
         lc::kErrNoMemory},
        {"the saved state cannot be locked",
         [] { VMLockFaults().Arm(1, lc::FaultRepeat::Once); }, lc::kErrLockFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> before = StateBytes();
        // Kept before the case changes an answer and put back after the push, so that each case
        // fails for its own reason only.
        const auto seen = Log();
        c.arm();
        HGLOBAL saved = 0;
        EXPECT_EQ(PushCurrentPub(0, 0, 0, &m_secondSpec, 6, 1, &saved, 0), c.expected);
        // Disarmed before the checks, which open stores themselves and must not run into a fault
        // that was not used up.
        VMAllocationFaults().Disarm();
        VMLockFaults().Disarm();
        Log() = seen;
        EXPECT_EQ(saved, 0u);
        EXPECT_TRUE(StateBytes() == before);
        EXPECT_EQ(VMGetHandleCount(), m_handles);
        ExpectSecondClosed(3);
    }
}

TEST_F(PushPopTest, AFailedPopClosesThePushedStoreUnsavedAndRestoresTheFirstState)
{
    const std::vector<std::uint8_t> before = StateBytes();
    HGLOBAL saved = 0;
    ASSERT_EQ(PushCurrentPub(0, 0, 0, &m_secondSpec, 6, 1, &saved, 0), lc::kNoErr);
    CurrentPubChange()->settings.pageCount = 8;
    // Set only after the push, so that it is the pop that fails. The pop was asked to save, yet
    // the page count of 8 must not reach the file, which still says 3.
    Log().hyperCloseAnswer = 1;
    EXPECT_EQ(PopCurrentPub(0, CurrentPub().store, 1, 0, &saved, 0), kErrPushHyperContent);
    EXPECT_EQ(saved, 0u);
    EXPECT_TRUE(StateBytes() == before);
    EXPECT_EQ(VMGetHandleCount(), m_handles);
    ExpectSecondClosed(3);
}

TEST_F(PushPopTest, PushByFileNeedsASpecAndABlock)
{
    HGLOBAL saved = 0;
    EXPECT_EQ(PushCurrentPub(0, 0, 0, nullptr, 6, 1, &saved, 0), lc::kErrRefused);
    EXPECT_EQ(PushCurrentPub(0, 0, 0, &m_secondSpec, 6, 1, nullptr, 0), lc::kErrRefused);
    // Nothing was pushed, so `saved` is 0 and there is no state to return to.
    EXPECT_EQ(PopCurrentPub(0, 0, 0, 0, &saved, 0), lc::kErrRefused);
}

}  // namespace

// ---- Every store call of a page turn and of a push made to fail in turn ----------------------

namespace {

// Page 1 gets three objects and page 3 gets two. The counts differ, so the number of objects alone
// shows whose list is open.
class StoreFaultsTest : public PushPopTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PushPopTest::SetUp());
        for (int i = 0; i < 3; ++i)
            m_first.AddObject(CurrentPub().pageObjects, kSegKindBox);
        ASSERT_EQ(SwitchPage(&Log().toolState, 3, 0, 1, 0, 0), lc::kNoErr);
        for (int i = 0; i < 2; ++i)
            m_first.AddObject(CurrentPub().pageObjects, kSegKindBox);
        ASSERT_EQ(SwitchPage(&Log().toolState, 1, 0, 1, 0, 0), lc::kNoErr);
    }
    void TearDown() override
    {
        // A test that stopped early may leave a fault armed, and it would then hit the store calls
        // of the teardown.
        FSFaults().Disarm();
        PushPopTest::TearDown();
    }

    static std::uint32_t ObjectCount() { return FSGetListElementCount(CurrentPub().pageObjects); }

    // The publication is on page `page` with `objects` objects, and its pages turn both ways
    // with all their objects.
    void ExpectIntactOn(std::int16_t page, std::uint32_t objects)
    {
        EXPECT_EQ(CurrentPub().settings.currentPage, page);
        ASSERT_NE(CurrentPub().pageObjects, 0u) << "the page's lists are open";
        EXPECT_EQ(ObjectCount(), objects);
        // Works for pages 1 and 3 only, the two that hold objects. For page 1 with 3 objects it
        // turns to page 3, finds 2, turns back and finds 3 again, so both lists are opened anew
        // from the store.
        const std::int16_t other = page == 1 ? 3 : 1;
        ASSERT_EQ(SwitchPage(&Log().toolState, other, 0, 1, 0, 0), lc::kNoErr);
        EXPECT_EQ(ObjectCount(), other == 1 ? 3u : 2u);
        ASSERT_EQ(SwitchPage(&Log().toolState, page, 0, 1, 0, 0), lc::kNoErr);
        EXPECT_EQ(ObjectCount(), objects);
    }
};

TEST_F(StoreFaultsTest, AFailedStoreCallOfAPageTurnLeavesThePublicationOnAPageWithNothingLost)
{
    int failures = 0;
    // Each round lets one later store call fail and ends once a turn runs through with nothing
    // injected. The limit of 500 only keeps the test from running on without end.
    for (int n = 1; n < 500; ++n) {
        SCOPED_TRACE("store call " + std::to_string(n));
        FSFaults().Arm(n, lc::FaultRepeat::Once);
        const lc::ErrCode err = SwitchPage(&Log().toolState, 3, 0, 1, 0, 0);
        if (FSFaults().Disarm() == 0) {
            EXPECT_EQ(err, lc::kNoErr);
            EXPECT_GT(n, 10) << "a page turn makes more store calls than that";
            break;
        }
        // The answer has to match the page: an error means still on page 1, success means on page
        // 3 even though a call failed on the way. After a success the test goes back to page 1,
        // where each round has to start.
        if (err != lc::kNoErr) {
            ++failures;
            ExpectIntactOn(1, 3);
        } else {
            ExpectIntactOn(3, 2);
            ASSERT_EQ(SwitchPage(&Log().toolState, 1, 0, 1, 0, 0), lc::kNoErr);
        }
        EXPECT_EQ(VMGetHandleCount(), m_handles);
    }
    // Guards against a loop in which every injected failure was swallowed and the error branch
    // never ran.
    EXPECT_GT(failures, 0);
}

TEST_F(StoreFaultsTest, AFailedStoreCallOfAPushOrPopLeavesNothingOpenAndTheFirstStateCurrent)
{
    const std::vector<std::uint8_t> before = StateBytes();
    bool pushed = false;
    for (int n = 1; n < 500 && !pushed; ++n) {
        SCOPED_TRACE("push, store call " + std::to_string(n));
        HGLOBAL saved = 0;
        FSFaults().Arm(n, lc::FaultRepeat::Once);
        const lc::ErrCode err = PushCurrentPub(0, 0, 0, &m_secondSpec, 6, 1, &saved, 0);
        // True once a push has made fewer than n store calls, so no fault was reached and all of
        // its calls have been tried.
        pushed = FSFaults().Disarm() == 0;
        if (err == lc::kNoErr) {
            // Popped without saving, so the second file keeps its three pages for the next round.
            ASSERT_EQ(PopCurrentPub(0, CurrentPub().store, 0, 0, &saved, 0), lc::kNoErr);
        } else {
            EXPECT_EQ(saved, 0u);
        }
        EXPECT_TRUE(StateBytes() == before);
        EXPECT_EQ(VMGetHandleCount(), m_handles);
        ExpectSecondClosed(3);
    }
    EXPECT_TRUE(pushed);

    bool popped = false;
    for (int n = 1; n < 500 && !popped; ++n) {
        SCOPED_TRACE("pop, store call " + std::to_string(n));
        HGLOBAL saved = 0;
        // Pushed afresh in each round with no fault armed, so the counting starts at the first
        // store call of the pop.
        ASSERT_EQ(PushCurrentPub(0, 0, 0, &m_secondSpec, 6, 1, &saved, 0), lc::kNoErr);
        CurrentPubChange()->settings.pageCount = 4;
        FSFaults().Arm(n, lc::FaultRepeat::Once);
        const lc::ErrCode err = PopCurrentPub(0, CurrentPub().store, 1, 0, &saved, 0);
        popped = FSFaults().Disarm() == 0;
        EXPECT_EQ(saved, 0u);
        EXPECT_TRUE(StateBytes() == before);
        EXPECT_EQ(VMGetHandleCount(), m_handles);
        // Saved whole or not at all: a failure after the save (the close) keeps it.
        const std::int16_t pages = SecondPageCount();
        // Four pages are accepted with or without an error, three only together with an error. A
        // pop that reports success but did not save fails here, and so does the -1 of a file that
        // is still held.
        EXPECT_TRUE(pages == 4 || (err != lc::kNoErr && pages == 3)) << pages;
        if (pages == 4) {
            // Back to three pages for the next round.
            ASSERT_EQ(PushCurrentPub(0, 0, 0, &m_secondSpec, 6, 1, &saved, 0), lc::kNoErr);
            CurrentPubChange()->settings.pageCount = 3;
            ASSERT_EQ(PopCurrentPub(0, CurrentPub().store, 1, 0, &saved, 0), lc::kNoErr);
        }
    }
    EXPECT_TRUE(popped);
    // After all those rounds the first publication must still turn its pages and find all of its
    // objects.
    ExpectIntactOn(1, 3);
}

}  // namespace
