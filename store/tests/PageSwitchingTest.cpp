// Entering, leaving and turning pages of a five-page publication with a pair of masters, each
// page and master with its own object list, a shared pasteboard list and a defaults store for
// scratch master lists.
#include "store/PageSwitching.h"

#include "store/AutoPageTurner.h"
#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "store/Progress.h"
#include "store/services/ComposeServices.h"
#include "store/services/EditServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/ShellServices.h"
#include "store/services/ViewServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/plugmgr/EventDispatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

// This bit and kFacing below belong to the publication's options word. kRightToLeft has the same
// value as kFacing but goes into a different word, pageSideBits, so the two must not be mixed in
// one argument.
constexpr std::uint16_t kDoubleSided = 0x0001;
constexpr std::uint16_t kFacing = 0x0002;
constexpr std::uint16_t kRightToLeft = 0x0002;   // page-side word 2452

// What the watched services and listeners saw.
struct Seen {
    std::vector<std::int16_t> iconBar;          // refreshPageIconBar numbers
    std::vector<std::pair<std::int32_t, std::int32_t>> events;   // {event, page} (42: page -1)
    std::vector<std::int16_t> alerts;           // reasons of alert 8012
    std::int32_t vetoEvent41 = 0;               // answer to event 41
    int holdOn = 0;
};
// One static record serves the whole process, because the service lambdas capture nothing and the
// listeners are registered with a null context. It therefore outlives each test, and SetUp and
// Make replace it with a fresh Seen.
Seen& Log()
{
    static Seen seen;
    return seen;
}

// Answers both page-turn events. Event 41 is logged before its answer is returned, so a vetoed
// turn still leaves its entry in the log; the page logged is the one carried in the event data.
// Event 42 is logged with -1 in place of a page.
std::int32_t OnPageEvent(std::int32_t event, void* data, void*)
{
    if (event == kEventBeforePageTurn) {
        std::int16_t page = 0;
        // The event data arrives as an untyped pointer to a 16-bit page number. Copying two bytes
        // reads it without assuming anything about its alignment.
        std::memcpy(&page, data, 2);
        Log().events.push_back({event, page});
        return Log().vetoEvent41;
    }
    if (event == kEventAfterPageTurn)
        Log().events.push_back({event, -1});
    return 0;
}

class PageSwitchingTest : public testing::Test {
protected:
    void SetUp() override { Log() = Seen{}; }
    void TearDown() override
    {
        // The ids stay 0 in tests that don't call Listen, so there is nothing to remove there. A
        // listener left registered would go on logging into the tests that follow.
        if (m_listener41)
            lc::IgnoreCode(LCRemoveEventListener(m_listener41), "test teardown");
        if (m_listener42)
            lc::IgnoreCode(LCRemoveEventListener(m_listener42), "test teardown");
        // Automatic turning is held outside the fixture, so a test that ends early, before its own
        // stop, must not leave it running for the next one.
        StopAutoPageTurnIfActive();
        if (!m_path.empty())
            std::filesystem::remove(m_path);
    }

    // Builds the publication (on a file with `onFile`), `pages` pages applying the right
    // master, options word `options`, and enters page 1 with a clean store.
    void Make(std::uint16_t options, int pages = 5, bool onFile = false, bool rtl = false)
    {
        // With `pages` 0 the publication has masters only, and the entry of page 1 further down
        // then lands on a master page; NoPagesTest relies on this.
        PubFixture::Paged paged{.options = options, .pages = pages};
        if (onFile) {
            // The process id keeps test processes running at the same time apart. Tests within one
            // process share the name, which is why a file left there is removed before the store
            // is built.
            m_path = (std::filesystem::temp_directory_path() /
                      ("pageswitch_" + std::to_string(::getpid()) + ".pub"))
                         .string();
            std::filesystem::remove(m_path);
            paged.path = m_path;
        }
        ASSERT_EQ(m_pub.BuildPaged(paged), lc::kNoErr);
        WatchServices();
        m_masters = m_pub.MasterIds();
        m_pages = m_pub.PageIds();
        // The page-side word is set before the first entry, because it decides which master opens
        // when there are no pages. The commit after it takes this change out of the store's
        // pending changes.
        CurrentPubChange()->settings.pageSideBits = rtl ? kRightToLeft : 0;
        ASSERT_EQ(FSCommit(m_pub.Store()), lc::kNoErr);
        ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
        // Entering a page must not change the store by itself. Tests that later expect
        // FSHasChanges to be 0 or nonzero start from this baseline.
        ASSERT_EQ(FSHasChanges(m_pub.Store()), 0);
        // Drops whatever the first entry reported, so a test's log begins with its own actions.
        Log() = Seen{};
    }

    // Starts from the quiet doubles and replaces just the entries that the tests watch. A test
    // that registers a set of its own starts from the quiet double again, and so loses the watch
    // installed here for that set.
    void WatchServices()
    {
        ViewServices view = servicetest::QuietView();
        view.refreshPageIconBar = [](std::int16_t n) { Log().iconBar.push_back(n); };
        ASSERT_EQ(RegisterServices(view), lc::kNoErr);
        ShellServices shell = servicetest::QuietShell();
        shell.errorAlertWithReason = [](std::int16_t message, std::int16_t reason) {
            if (message == kPageTurnAlert)
                Log().alerts.push_back(reason);
        };
        ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
        HyperlinkServices links = servicetest::QuietHyperlinks();
        // Counts the hold as a balance: each call with a nonzero argument adds 1 and each call
        // with 0 takes 1 away. A final 0 means that holds and releases match.
        links.setHyperContentHold = [](std::int16_t on) { Log().holdOn += on ? 1 : -1; };
        ASSERT_EQ(RegisterServices(links), lc::kNoErr);
    }

    // Kept apart from Make so that a test can build and enter its first page unheard. The ids are
    // stored for TearDown.
    void Listen()
    {
        ASSERT_EQ(LCAddEventListenerFor(kEventBeforePageTurn, &OnPageEvent, nullptr,
                                        &m_listener41),
                  lc::kNoErr);
        ASSERT_EQ(LCAddEventListenerFor(kEventAfterPageTurn, &OnPageEvent, nullptr,
                                        &m_listener42),
                  lc::kNoErr);
    }

    // Sends one page command as the user interface would. With source kind 0 the item is a command
    // such as next page; with kSourcePageIcon it is a page number, or a master index when `master`
    // is 1. The result is the veto's answer if event 41 was refused; a turn whose entry fails
    // still gives 0, so failures must be checked through the alerts and the current page.
    static std::int32_t Turn(std::int16_t item, std::int16_t sourceKind = 0, std::int16_t master = 0)
    {
        PageCommand command;
        command.sourceKind = sourceKind;
        command.item = item;
        std::int16_t state = 6;
        return GoToPageCmd(command, &state, master);
    }

    // While this bit is set, settings.currentPage holds a zero-based master index instead of a
    // page number, so the two have to be read together.
    static bool OnMasterPage()
    {
        return (CurrentPub().settings.options916 & kDefaultsOnMasterPage) != 0;
    }
    // True when nothing of a page is held: the three list handles are 0 and there is no scratch
    // master list. The handles use 0 for none, the list id uses -1.
    static bool BetweenPages()
    {
        const DocumentState& g = CurrentPub();
        return !g.pageObjects && !g.masterObjects && !g.frameContents &&
               g.scratchMasterListId == -1;
    }

    PubFixture m_pub;
    std::vector<std::int32_t> m_masters;
    std::vector<std::int32_t> m_pages;
    std::uint32_t m_listener41 = 0;
    std::uint32_t m_listener42 = 0;
    std::string m_path;
};

TEST_F(PageSwitchingTest, EntersThePageWithItsListsOpenAndTheStoreClean)
{
    Make(kDoubleSided | kFacing);
    const DocumentState& g = CurrentPub();
    // The unary plus hands the macro a promoted copy of the field, so the macro's reference
    // parameter binds to a temporary instead of to the record's own member.
    EXPECT_EQ(+g.settings.currentPage, 1);
    EXPECT_FALSE(OnMasterPage());
    EXPECT_NE(g.pageObjects, 0u);
    EXPECT_NE(g.masterObjects, 0u);
    EXPECT_EQ(+g.page.id, m_pages[0]);
    // The masters are a left and right pair at index 0 and 1, and the pages that Make builds apply
    // the right one.
    EXPECT_EQ(+g.master.page.id, m_masters[1]);
}

// A publication without pages opens its right master; the left one in right-to-left order of a
// single-sided publication.
struct NoPagesCase {
    std::uint16_t options;
    bool rtl;
    std::int16_t masterIndex;
};

class NoPagesTest : public PageSwitchingTest, public testing::WithParamInterface<NoPagesCase> {};

TEST_P(NoPagesTest, OpensTheRightMasterOrTheLeftInRightToLeftOrder)
{
    const NoPagesCase c = GetParam();
    // The entry under test happens inside Make, which asks for page 1 of a publication that has
    // none.
    Make(c.options, 0, false, c.rtl);
    EXPECT_TRUE(OnMasterPage());
    EXPECT_EQ(+CurrentPub().settings.currentPage, c.masterIndex);
    // For the right-to-left case masterIndex is 0, so both the current page number and the master
    // record must be those of m_masters[0]; the other two cases expect index 1.
    EXPECT_EQ(+CurrentPub().master.page.id, m_masters[static_cast<std::size_t>(c.masterIndex)]);
    EXPECT_NE(CurrentPub().pageObjects, 0u);
}

INSTANTIATE_TEST_SUITE_P(Publications, NoPagesTest,
                         testing::Values(NoPagesCase{kDoubleSided | kFacing, false, 1},
                                         NoPagesCase{0, false, 1}, NoPagesCase{0, true, 0}));

TEST_F(PageSwitchingTest, AnEvenPageWithFacingPagesOpensTheOddPageAfterIt)
{
    Make(kDoubleSided | kFacing);
    std::int16_t state = 6;
    ASSERT_EQ(SwitchPage(&state, 2, 1, 0, 0, 0), lc::kNoErr);
    // With facing pages, 2 and 3 form a spread that is entered through its odd page. Asking for 2
    // therefore gives current page 3, whose id is m_pages[2] because the vector counts from zero.
    EXPECT_EQ(+CurrentPub().settings.currentPage, 3);
    EXPECT_EQ(+CurrentPub().page.id, m_pages[2]);
    // Not so in a single-sided publication.
    {
        // Clears both the double-sided and the facing bit. The same request for page 2, now made
        // from page 3, then opens page 2 itself.
        CurrentPubChange()->settings.options = 0;
    }
    ASSERT_EQ(SwitchPage(&state, 2, 1, 0, 0, 0), lc::kNoErr);
    EXPECT_EQ(+CurrentPub().settings.currentPage, 2);
}

TEST_F(PageSwitchingTest, LeavingAnUnchangedPageWritesNothing)
{
    Make(kDoubleSided | kFacing);
    std::int16_t state = 6;
    // Leaving a page closes its lists whether or not the record is written. Here nothing was
    // changed, so the store must stay without changes while BetweenPages becomes true.
    ASSERT_EQ(SavePageRecord(&state), lc::kNoErr);
    EXPECT_EQ(FSHasChanges(m_pub.Store()), 0);
    EXPECT_TRUE(BetweenPages());

    // A changed page record is written back.
    ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
    // Checked again after the new entry, so that the change found after the next save can come
    // only from the flag set below.
    ASSERT_EQ(FSHasChanges(m_pub.Store()), 0);
    // Changes the page record held in the document state, not the one in the store. SavePageRecord
    // has to notice the difference and carry it over.
    CurrentPubChange()->page.flags |= kPageMasterItemsShown;
    ASSERT_EQ(SavePageRecord(&state), lc::kNoErr);
    EXPECT_NE(FSHasChanges(m_pub.Store()), 0);
    HSTORELIST pages = 0;
    ASSERT_EQ(FSOpenList(m_pub.Store(), CurrentPub().settings.pageListId, 0, &pages), lc::kNoErr);
    std::uint8_t* element = nullptr;
    // Element 0 is the record of page 1. The element is released before the list is closed, and
    // reading it from the list shows that the flag reached the store and not just the state in
    // memory.
    ASSERT_EQ(FSReadElement(pages, 0, &element, nullptr), lc::kNoErr);
    EXPECT_NE(reinterpret_cast<PageRecord*>(element)->flags & kPageMasterItemsShown, 0);
    lc::IgnoreCode(FSReleaseElement(pages), "test");
    lc::IgnoreCode(FSCloseList(pages), "test");
}

// A page without a master is shown over a composite master view of its own; turning to it
// leaves the master list alone instead of reopening a list the page does not have.
TEST_F(PageSwitchingTest, TurningToAPageWithoutAMasterSortsOnlyItsOwnList)
{
    Make(kDoubleSided | kFacing, 5, true);
    std::int16_t state = 6;
    // Page 1 is left first, so its record can be edited directly in the page list while no page is
    // open. The list is opened with 1 for this edit, where plain reads pass 0.
    ASSERT_EQ(SavePageRecord(&state), lc::kNoErr);
    HSTORELIST pages = 0;
    ASSERT_EQ(FSOpenList(m_pub.Store(), CurrentPub().settings.pageListId, 1, &pages), lc::kNoErr);
    std::uint8_t* element = nullptr;
    ASSERT_EQ(FSReadElement(pages, 0, &element, nullptr), lc::kNoErr);
    reinterpret_cast<PageRecord*>(element)->masterId = kNoMasterPageId;
    reinterpret_cast<PageRecord*>(element)->flags |= kPageResortByLayer;
    // The list is marked dirty while the element is still held, after both fields are set and
    // before the release.
    ASSERT_EQ(MarkListDirty(pages), lc::kNoErr);
    lc::IgnoreCode(FSReleaseElement(pages), "test");
    lc::IgnoreCode(FSCloseList(pages), "test");
    ASSERT_EQ(OpenPageLists(3, 0, 0, 0, 0), lc::kNoErr);

    // Page 3 was entered in between, so this is a real turn to page 1. The resort flag set above
    // must be gone afterwards, which shows that the missing master did not stop the page's own
    // list from being sorted.
    ASSERT_EQ(SwitchPage(&state, 1, 0, 1, 0, 0), lc::kNoErr);
    EXPECT_EQ(CurrentPub().settings.currentPage, 1);
    EXPECT_NE(CurrentPub().scratchMasterListId, -1) << "the page is shown over a composite";
    EXPECT_EQ(CurrentPub().page.flags & kPageResortByLayer, 0) << "its own list was sorted";
    // Turning away again must also succeed with the composite in place, although page 1 has no
    // master list of its own to go back to.
    ASSERT_EQ(SwitchPage(&state, 3, 0, 1, 0, 0), lc::kNoErr);
}

// Inside a long operation's indicator, a page entered at a new place shows its steps on a
// level of its own, and a cancel there ends the entry with 6506 and nothing open.
struct EntryProgress {
    bool shown = true;
    int cancelAtStep = 0;      // 0: never
    int steps = 0;
    std::int32_t total = 0;
    // Balance of begun and ended levels; it is 0 when each begin has had its end.
    int levels = 0;
};
EntryProgress& Progress()
{
    static EntryProgress progress;
    return progress;
}

TEST_F(PageSwitchingTest, AnEntryInsideAnIndicatorStepsItAndACancelLeavesNothingOpen)
{
    Make(kDoubleSided | kFacing);
    ShellServices shell = servicetest::QuietShell();
    shell.isProgressShown = [] { return Progress().shown; };
    shell.beginProgress = [](std::int16_t, std::int16_t, std::int32_t total) {
        Progress().total = total;
        ++Progress().levels;
        return lc::kNoErr;
    };
    shell.stepProgress = [](std::int32_t) {
        // Steps are counted from 1, and the call that reaches cancelAtStep returns false, which
        // means cancel. With cancelAtStep 0 the comparison is never equal in these runs, so every
        // step says go on.
        return ++Progress().steps != Progress().cancelAtStep;
    };
    shell.endProgress = [] {
        --Progress().levels;
        return true;
    };
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
    std::int16_t state = 6;

    Progress() = EntryProgress{};
    ASSERT_EQ(SavePageRecord(&state), lc::kNoErr);
    // The second argument is 1 here, where Make enters pages with 0; this is the entry that
    // reports its steps.
    ASSERT_EQ(OpenPageLists(3, 1, 0, 0, 0), lc::kNoErr);
    EXPECT_EQ(Progress().total, 15 * 32);
    // This lower bound also carries the cancel loop below: it cancels at steps 1 to 8, and each of
    // those steps has to be reached for the entry to be cut short there.
    EXPECT_GE(Progress().steps, 8);
    EXPECT_EQ(Progress().levels, 0) << "the level is closed again";

    Progress() = EntryProgress{};
    Progress().shown = false;
    ASSERT_EQ(SavePageRecord(&state), lc::kNoErr);
    ASSERT_EQ(OpenPageLists(1, 1, 0, 0, 0), lc::kNoErr);
    // The counter was reset before the entry, so a 0 here means that stepProgress was not called
    // at all while no indicator is shown.
    EXPECT_EQ(Progress().steps, 0) << "no indicator, no steps";

    // Each round leaves the open page, enters page 3 and cancels at one more step, so that the
    // cleanup is checked from each of these eight points of the entry.
    for (int cancel = 1; cancel <= 8; ++cancel) {
        SCOPED_TRACE("cancelled at step " + std::to_string(cancel));
        Progress() = EntryProgress{};
        Progress().cancelAtStep = cancel;
        ASSERT_EQ(SavePageRecord(&state), lc::kNoErr);
        EXPECT_EQ(OpenPageLists(3, 1, 0, 0, 0), kErrUserCancelled);
        EXPECT_TRUE(BetweenPages());
        // The level opened for the entry must be closed on the cancelled path as well, or the
        // surrounding indicator would be left with one level too many.
        EXPECT_EQ(Progress().levels, 0);
        Progress() = EntryProgress{};
        Progress().shown = false;
        // Enters page 1 with the indicator off, so that it can't be cancelled and the next round's
        // SavePageRecord has an open page to leave.
        ASSERT_EQ(OpenPageLists(1, 1, 0, 0, 0), lc::kNoErr);
    }
}

// A store whose root list holds no state records is neither read nor written as one.
TEST_F(PageSwitchingTest, TheStateRecordNeedsARootListOfStateRecords)
{
    // The store built in memory here has a root list of another kind, hence the wrong-type codes.
    // The commit test uses a file-backed store, whose root list does hold the state record.
    Make(kDoubleSided | kFacing);
    const DEFAULTSREC before = CurrentPub().settings;
    EXPECT_EQ(WriteDocumentRecord(), kErrStoreWrongType);
    EXPECT_EQ(LoadPubStateRecord(), kErrStoreWrongType);
    // The whole record is compared byte by byte: a refused load must not have overwritten even
    // part of the settings.
    EXPECT_EQ(std::memcmp(&CurrentPub().settings, &before, sizeof before), 0);
}

// Next on the last page and previous on the first send event 41 with the current page and
// re-enter nothing; events 41 and 42 come in pairs.
TEST_F(PageSwitchingTest, NextOnTheLastPageAndPreviousOnTheFirstReenterNothing)
{
    Make(kDoubleSided | kFacing);
    Listen();
    std::int16_t state = 6;
    ASSERT_EQ(SwitchPage(&state, 5, 1, 0, 0, 0), lc::kNoErr);
    // The switch to page 5 happened with the listeners on, so the log is cleared to leave just
    // what the command itself causes.
    Log() = Seen{};
    EXPECT_EQ(Turn(kCmdNextPage), 0);
    EXPECT_EQ(+CurrentPub().settings.currentPage, 5);
    // The icon bar is refreshed on a switch, so an empty log shows that page 5 was not closed and
    // entered again.
    EXPECT_TRUE(Log().iconBar.empty());
    // Event 41 carries page 5, the page on show, because there is no page 6 to turn to. Event 42
    // still follows, so listeners that pair the two stay in step.
    const std::vector<std::pair<std::int32_t, std::int32_t>> pair5{{41, 5}, {42, -1}};
    EXPECT_EQ(Log().events, pair5);

    ASSERT_EQ(SwitchPage(&state, 1, 1, 0, 0, 0), lc::kNoErr);
    Log() = Seen{};
    EXPECT_EQ(Turn(kCmdPreviousPage), 0);
    EXPECT_EQ(+CurrentPub().settings.currentPage, 1);
    EXPECT_TRUE(Log().iconBar.empty());
    const std::vector<std::pair<std::int32_t, std::int32_t>> pair1{{41, 1}, {42, -1}};
    EXPECT_EQ(Log().events, pair1);
}

TEST_F(PageSwitchingTest, NextAndPreviousStepBySpreadsWithFacingPages)
{
    Make(kDoubleSided | kFacing);
    Listen();
    EXPECT_EQ(Turn(kCmdNextPage), 0);
    EXPECT_EQ(+CurrentPub().settings.currentPage, 3);   // page 2 opens its spread's key page 3
    EXPECT_EQ(Log().iconBar, std::vector<std::int16_t>{3});
    EXPECT_EQ(Turn(kCmdNextPage), 0);
    // From page 3 the next page is 4, which belongs to the spread 4 and 5 and so opens as 5.
    // Previous from there goes back to 3.
    EXPECT_EQ(+CurrentPub().settings.currentPage, 5);
    EXPECT_EQ(Turn(kCmdPreviousPage), 0);
    EXPECT_EQ(+CurrentPub().settings.currentPage, 3);
    // Three turns with two events each make six. Even positions hold event 41 and odd ones event
    // 42, so no turn starts before the one before it has ended.
    EXPECT_EQ(Log().events.size(), 6u);
    for (std::size_t i = 0; i < Log().events.size(); ++i)
        EXPECT_EQ(Log().events[i].first, i % 2 == 0 ? 41 : 42);
    EXPECT_EQ(Log().holdOn, 0);   // the hyper-content hold is released after every switch
}

TEST_F(PageSwitchingTest, AVetoOfEvent41ChangesNothing)
{
    Make(kDoubleSided | kFacing);
    Listen();
    Log().vetoEvent41 = 7;
    // The listener's nonzero answer comes back as the command's own result, for the next-page
    // command as well as for a page icon.
    EXPECT_EQ(Turn(kCmdNextPage), 7);
    EXPECT_EQ(Turn(4, kSourcePageIcon), 7);
    EXPECT_EQ(+CurrentPub().settings.currentPage, 1);
    EXPECT_TRUE(Log().iconBar.empty());
    // A refused turn sends no event 42, so the log holds event 41 alone.
    for (const auto& e : Log().events)
        EXPECT_EQ(e.first, kEventBeforePageTurn);
    EXPECT_EQ(FSHasChanges(m_pub.Store()), 0);
}

TEST_F(PageSwitchingTest, GoingToTheLeftPageOfTheSpreadOnShowDoesNotSwitch)
{
    Make(kDoubleSided | kFacing);
    std::int16_t state = 6;
    ASSERT_EQ(SwitchPage(&state, 3, 1, 0, 0, 0), lc::kNoErr);
    Log() = Seen{};
    // Page 2 is already visible beside page 3, so the command succeeds without a switch and the
    // current page stays 3.
    EXPECT_EQ(Turn(2, kSourcePageIcon), 0);
    EXPECT_TRUE(Log().iconBar.empty());
    EXPECT_EQ(+CurrentPub().settings.currentPage, 3);
    // The right page of the next spread does.
    EXPECT_EQ(Turn(5, kSourcePageIcon), 0);
    EXPECT_EQ(Log().iconBar, std::vector<std::int16_t>{5});
}

TEST_F(PageSwitchingTest, PageOfTheFirstMasterInASingleSidedPublicationGoesToPage1)
{
    Make(0);
    std::int16_t state = 6;
    ASSERT_EQ(SwitchPage(&state, 3, 1, 0, 0, 0), lc::kNoErr);
    // The master number is passed with `master` 0, so it is a request for a page and not for a
    // master. It ends on page 1 instead of opening a master page.
    EXPECT_EQ(Turn(kFirstMasterPageNumber, kSourcePageIcon), 0);
    EXPECT_EQ(+CurrentPub().settings.currentPage, 1);
    EXPECT_FALSE(OnMasterPage());
}

TEST_F(PageSwitchingTest, NextOrPreviousOnAMasterPageReturnsToTheRememberedPage)
{
    Make(kDoubleSided | kFacing);
    std::int16_t state = 6;
    ASSERT_EQ(SwitchPage(&state, 3, 1, 0, 0, 0), lc::kNoErr);
    // To the right master by its icon: page 3 is remembered.
    EXPECT_EQ(Turn(1, kSourcePageIcon, 1), 0);
    ASSERT_TRUE(OnMasterPage());
    EXPECT_EQ(CurrentPub().returnPage, 3);
    // In the icon bar a master is shown as kFirstMasterPageNumber plus its index, so index 1 gives
    // the first master's number plus one.
    EXPECT_EQ(Log().iconBar.back(), kFirstMasterPageNumber + 1);
    for (const std::int16_t command : {kCmdNextPage, kCmdPreviousPage}) {
        EXPECT_EQ(Turn(command), 0);
        EXPECT_FALSE(OnMasterPage());
        EXPECT_EQ(+CurrentPub().settings.currentPage, 3);
        // Goes back to the master page so that the second command starts from the same place as
        // the first.
        EXPECT_EQ(Turn(1, kSourcePageIcon, 1), 0);
        EXPECT_EQ(CurrentPub().returnPage, 3);   // a master index is never remembered
    }
}

// What makes the entry of page 5 fail.
enum class EntryFault { PageObjectsMissing, UnknownMaster, RecomposeFails };

class FailedEntryTest : public PageSwitchingTest, public testing::WithParamInterface<EntryFault> {
protected:
    // Sets the object list id of page record `index`, or the id of the master it applies.
    void SetPageField(std::int32_t index, std::int16_t objects, std::int32_t masterId)
    {
        // The index counts from zero, so 4 is page 5. A value of -1 leaves the field it stands for
        // unchanged, which lets each fault spoil one field only.
        const std::int16_t listId = CurrentPub().settings.pageListId;
        HSTORELIST list = 0;
        ASSERT_EQ(FSOpenList(m_pub.Store(), listId, 1, &list), lc::kNoErr);
        std::uint8_t* element = nullptr;
        ASSERT_EQ(FSReadElement(list, index, &element, nullptr), lc::kNoErr);
        auto* page = reinterpret_cast<PageRecord*>(element);
        if (objects != -1)
            page->objectListId = objects;
        if (masterId != -1)
            page->masterId = masterId;
        ASSERT_EQ(MarkListDirty(list), lc::kNoErr);
        lc::IgnoreCode(FSReleaseElement(list), "test");
        lc::IgnoreCode(FSCloseList(list), "test");
    }
};

TEST_P(FailedEntryTest, ReturnsToTheOldPageAndTheCommandShowsTheAlert)
{
    Make(kDoubleSided | kFacing);
    std::int16_t state = 6;
    // The old page is 3 and not the page 1 that Make entered, so a return to the first page would
    // not pass for a return to the old page.
    ASSERT_EQ(SwitchPage(&state, 3, 1, 0, 0, 0), lc::kNoErr);
    const std::int16_t scratchOnPage3 = CurrentPub().scratchMasterListId;
    constexpr std::int16_t kNoSuchList = 30000;
    switch (GetParam()) {
    case EntryFault::PageObjectsMissing:
        SetPageField(4, kNoSuchList, -1);
        break;
    case EntryFault::UnknownMaster:
        SetPageField(4, -1, 0x7FFFFF00);
        break;
    case EntryFault::RecomposeFails: {
        ComposeServices compose = servicetest::QuietCompose();
        // Fails only while page 5 is the current page. The entry has already set the page number
        // by then, and the return to page 3 can recompose without an error.
        compose.recomposeStories = [](std::int16_t) {
            return CurrentPub().settings.currentPage == 5 ? lc::ErrCode{4444} : lc::kNoErr;
        };
        ASSERT_EQ(RegisterServices(compose), lc::kNoErr);
        break;
    }
    }
    const lc::ErrCode err = SwitchPage(&state, 5, 1, 0, 1, 0);
    EXPECT_NE(err, lc::kNoErr);
    // The error is reported, yet the publication isn't left between pages: page 3 is current again
    // with its own record and with its page and master lists open.
    EXPECT_EQ(+CurrentPub().settings.currentPage, 3);
    EXPECT_EQ(+CurrentPub().page.id, m_pages[2]);
    EXPECT_NE(CurrentPub().pageObjects, 0u);
    EXPECT_NE(CurrentPub().masterObjects, 0u);
    // Nothing of the failed entry is left open: the page list can be deleted and rebuilt.
    if (GetParam() == EntryFault::RecomposeFails) {
        std::int16_t page5Objects = -1;
        HSTORELIST pages = 0;
        ASSERT_EQ(FSOpenList(m_pub.Store(), CurrentPub().settings.pageListId, 0, &pages),
                  lc::kNoErr);
        std::uint8_t* element = nullptr;
        ASSERT_EQ(FSReadElement(pages, 4, &element, nullptr), lc::kNoErr);
        page5Objects = reinterpret_cast<PageRecord*>(element)->objectListId;
        lc::IgnoreCode(FSReleaseElement(pages), "test");
        lc::IgnoreCode(FSCloseList(pages), "test");
        // Deleting the list succeeds only if the failed entry has closed its handle on it. The
        // page list read above is closed first, so the test itself holds nothing either.
        EXPECT_EQ(FSDeleteList(m_pub.Store(), page5Objects), lc::kNoErr);
    }
    // One scratch master list at most: the one of the page entered again.
    EXPECT_EQ(CurrentPub().scratchMasterListId == -1, scratchOnPage3 == -1);

    // The page-turn command shows the failure with alert 8012 and keeps the page to return to.
    CurrentPubChange()->returnPage = 1;
    Log() = Seen{};
    // Next from page 3 is page 4, which opens the spread's page 5, so the same fault strikes
    // again. The command itself returns 0 and reports the failure through the alert alone.
    EXPECT_EQ(Turn(kCmdNextPage), 0);
    ASSERT_EQ(Log().alerts.size(), 1u);
    EXPECT_NE(Log().alerts[0], 0);
    EXPECT_EQ(CurrentPub().returnPage, 1);
    EXPECT_EQ(+CurrentPub().settings.currentPage, 3);
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedEntryTest,
                         testing::Values(EntryFault::PageObjectsMissing,
                                         EntryFault::UnknownMaster,
                                         EntryFault::RecomposeFails));

TEST_F(PageSwitchingTest, CommitLeavesThePublicationBetweenPagesAndSaved)
{
    Make(kDoubleSided | kFacing, 5, true);
    CurrentPubChange()->page.flags |= kPageMasterItemsShown;
    // A marker different from the one committed below, so that finding 5 afterwards proves that
    // the commit wrote it.
    CurrentPubChange()->lastCommitMarker = 99;
    std::int16_t state = 6;
    // Committing leaves the page first, which also saves the flag changed above. A successful
    // commit doesn't enter the page again; the caller has to do that, as the later OpenPageLists
    // call does.
    ASSERT_EQ(CommitPubMarked(&state, 5), lc::kNoErr);
    EXPECT_TRUE(BetweenPages());
    // An intermediate commit: the file holds the present state beside its last real save.
    EXPECT_EQ(FSHasCheckpoint(m_pub.Store()), 1);
    EXPECT_EQ(FSIsSaved(m_pub.Store()), 1);
    EXPECT_EQ(CurrentPub().lastCommitMarker, 5u);
    EXPECT_EQ(Log().holdOn, 0);
    // The state record is in the root list as it stands.
    HSTORELIST root = 0;
    ASSERT_EQ(FSOpenList(m_pub.Store(), FSRootListId(m_pub.Store()), 0, &root), lc::kNoErr);
    std::uint8_t* element = nullptr;
    ASSERT_EQ(FSReadElement(root, 0, &element, nullptr), lc::kNoErr);
    // The stored record must equal the state in memory over its full size, so the settings may not
    // be changed after they were written to the root list.
    EXPECT_EQ(std::memcmp(element, &CurrentPub().settings, sizeof(DEFAULTSREC)), 0);
    lc::IgnoreCode(FSReleaseElement(root), "test");
    lc::IgnoreCode(FSCloseList(root), "test");
    // A commit without a marker clears it; committing again first writes nothing new.
    ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
    ASSERT_EQ(CommitPub(&state), lc::kNoErr);
    EXPECT_EQ(CurrentPub().lastCommitMarker, 0u);
    EXPECT_TRUE(BetweenPages());
}

TEST_F(PageSwitchingTest, AFailedCommitStepEntersThePageAgain)
{
    Make(kDoubleSided | kFacing, 5, true);
    HyperlinkServices links = servicetest::QuietHyperlinks();
    // Makes one step of the commit fail with a code of its own, which CommitPubMarked must hand
    // back unchanged.
    links.saveHyperContent = [] { return lc::ErrCode{4321}; };
    ASSERT_EQ(RegisterServices(links), lc::kNoErr);
    std::int16_t state = 6;
    EXPECT_EQ(CommitPubMarked(&state, 5), 4321);
    EXPECT_NE(CurrentPub().pageObjects, 0u);
    EXPECT_EQ(+CurrentPub().settings.currentPage, 1);
    // The marker is 0 and not 5: a commit that fails doesn't record the marker it was given.
    EXPECT_EQ(CurrentPub().lastCommitMarker, 0u);
}

// An object lying on the pasteboard travels with the pages: it leaves the page for the shared
// list and comes into the next page's list; one on the page stays where it is.
TEST_F(PageSwitchingTest, PasteboardObjectsGoWithThePageTurned)
{
    Make(kDoubleSided | kFacing);
    const std::int32_t onPasteboard = m_pub.AddObject(CurrentPub().pageObjects, kSegKindBox,
                                                      [](SEGMENT* seg) {
                                                          // These bounds lie far to the negative side of the
                                                          // page, while the second box below lies between 100
                                                          // and 900 both ways. The position alone decides
                                                          // which box travels.
                                                          seg->bounds = ShortRect{-25000, 100,
                                                                                  -24000, 900};
                                                      });
    const std::int32_t onPage = m_pub.AddObject(CurrentPub().pageObjects, kSegKindBox,
                                                [](SEGMENT* seg) {
                                                    seg->bounds = ShortRect{100, 100, 900, 900};
                                                });
    ASSERT_NE(onPasteboard, 0);
    std::int16_t state = 6;
    ASSERT_EQ(SwitchPage(&state, 3, 1, 0, 0, 0), lc::kNoErr);
    // Page 3 had no objects of its own, so its list now holds just the travelling box. The key is
    // the one given on page 1, so moving between lists keeps an object's key.
    EXPECT_EQ(m_pub.KeysOf(CurrentPub().pageObjects), std::vector<std::int32_t>{onPasteboard});
    ASSERT_EQ(SwitchPage(&state, 1, 1, 0, 0, 0), lc::kNoErr);
    // The page's own box stayed in place and the travelling one was added behind it on return,
    // which gives this order of keys.
    EXPECT_EQ(m_pub.KeysOf(CurrentPub().pageObjects),
              (std::vector<std::int32_t>{onPage, onPasteboard}));
}

std::uint32_t g_ticks = 0;

// Go to page with Shift starts automatic turning at the first page; each interval the turn
// command goes on to the next page; the tool state 1 stops it.
TEST_F(PageSwitchingTest, GoToPageWithShiftTurnsPagesByThemselves)
{
    Make(0);
    std::int16_t state = 6;
    ASSERT_EQ(SwitchPage(&state, 4, 1, 0, 0, 0), lc::kNoErr);
    // The clock starts 256 ticks before the 32-bit wrap. The first step of 2001 ticks takes it to
    // 1745, so the elapsed time comes out right only as an unsigned difference.
    g_ticks = 0xFFFFFF00u;
    SetAutoPageTurnClock([] { return g_ticks; });
    SetAutoPageTurnCommand(nullptr);
    SetAutoPageTurnInterval(2);
    PageCommand command;
    command.item = kCmdGoToPage;
    command.flags = kCommandShiftHeld;
    // The result 1 reports that automatic turning has started. The publication was on page 4, so
    // the current page 1 that follows shows that the command moved to the first page.
    EXPECT_EQ(GoToPageCmd(command, &state, 0), 1);
    EXPECT_TRUE(IsAutoPageTurnActive());
    EXPECT_EQ(+CurrentPub().settings.currentPage, 1);
    std::vector<std::int16_t> shown;
    for (int i = 0; i < 5; ++i) {
        g_ticks += 2001;   // across the wrap on the first turn
        AutoPageTurnIdle();
        shown.push_back(CurrentPub().settings.currentPage);
    }
    // Single-sided pages are shown one at a time, and after page 5 the turning begins again at
    // page 1 instead of stopping.
    EXPECT_EQ(shown, (std::vector<std::int16_t>{2, 3, 4, 5, 1}));
    std::int16_t closed = 1;
    // The same command with Shift held, but with tool state 1, stops the turning and returns 0
    // instead of starting it anew.
    EXPECT_EQ(GoToPageCmd(command, &closed, 0), 0);
    EXPECT_FALSE(IsAutoPageTurnActive());
    SetAutoPageTurnClock(nullptr);
}

TEST_F(PageSwitchingTest, EndingTheToolActionDeselectsForTheObjectTools)
{
    Make(kDoubleSided | kFacing);
    static std::vector<std::int16_t> deselected;
    static int left = 0;
    // The lambdas below capture nothing and so write to statics; these keep their values if the
    // test runs again in the same process and have to be reset.
    deselected.clear();
    left = 0;
    EditServices edit = servicetest::QuietEdit();
    edit.deselectSegments = [](std::int16_t* s, std::int16_t, std::int32_t) {
        // Notes the tool state at the moment of the call, so the list shows which states led to a
        // deselect and in what order.
        deselected.push_back(*s);
    };
    edit.leaveTextEdit = [] { ++left; };
    ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
    // Seven tool states are ended in turn, each in a loop variable of its own, so a state changed
    // through the pointer doesn't affect the next round. Only 7, 29 and 39 deselect, and exactly
    // one call of the whole run leaves text editing.
    for (std::int16_t s : {4, 6, 7, 8, 29, 31, 39})
        ASSERT_EQ(EndToolActionForPageSwitch(&s), lc::kNoErr);
    EXPECT_EQ(deselected, (std::vector<std::int16_t>{7, 29, 39}));
    EXPECT_EQ(left, 1);
}

}  // namespace
