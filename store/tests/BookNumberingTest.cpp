// Book page numbering over a publication on a page, with a pair of masters, object lists for
// every page and master, a shared pasteboard list and a defaults store for scratch master
// lists; the view's relayouts, the page icon bar, the page-number markers and the master text
// wrap are recorded.
#include "store/BookNumbering.h"

#include "store/DefaultsRecord.h"
#include "store/PageNumberMarkers.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/Predicates.h"
#include "store/services/StoryServices.h"
#include "store/services/ToolsServices.h"
#include "store/services/ViewServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kDoubleSided = 0x0001;
constexpr std::uint16_t kFacing = 0x0002;
constexpr std::int16_t kMasters = 0x7FF0;   // the relayout's first master number

// {first, last, parity changed, old double-sided, old facing, new double-sided, new facing,
// flag} of one relayoutPageRange call.
using Relayout = std::array<std::int16_t, 8>;

// What the recording service functions saw since the last reset. SetUp, Rebuild and the end of
// Make each replace it with a fresh value, so a test counts just what happens after its own
// set-up.
struct Seen {
    std::vector<Relayout> relayouts;
    // Returned by the recorded relayoutPageRange. Make resets the log, so a test that wants a
    // failing relayout has to set this after Make.
    lc::ErrCode relayoutAnswer = lc::kNoErr;
    int iconBarPlaced = 0;
    int markersRefreshed = 0;
    std::vector<std::array<std::int32_t, 3>> wraps;   // {first, last, kind}
};
// The recording lambdas capture nothing, so they reach the log through this function instead of
// through the fixture object.
Seen& Log()
{
    static Seen seen;
    return seen;
}

class BookNumberingTest : public testing::Test {
protected:
    void SetUp() override { Log() = Seen{}; }

    // Drops the publication (its fixture closes what was left open) and starts again from an
    // empty fixture.
    void Rebuild()
    {
        // The old fixture is destroyed before the new one is built. Assigning the new pointer
        // alone would construct the second fixture while the first was still alive.
        m_pub.reset();
        m_pub = std::make_unique<PubFixture>();
        Log() = Seen{};
    }

    // `pages` pages numbered from `first`, options word `options`, on its first page with a
    // clean store.
    void Make(std::uint16_t options, int pages, std::int16_t first = 1)
    {
        // An ASSERT in a helper returns from the helper, not from the test that called it: after a
        // failure here the test body still runs on, against a half-built publication.
        ASSERT_EQ(m_pub->BuildPaged({.options = options, .pages = pages}), lc::kNoErr);
        WatchServices();
        m_masters = m_pub->MasterIds();
        m_pages = m_pub->PageIds();
        {
            // The inner scope ends the change object before the commit that follows.
            CurrentPubChange change;
            DocumentState& g = *change;
            g.settings.firstPageNumber = first;
            g.settings.currentPage = first;
            // The two pages meet at x = 0: the left one spans -12240 to 0, the right one 0 to
            // 12240, both from -7920 to 7920. The margins mirror each other, 1440 on the side
            // where the pages meet and 1080 on the other three.
            g.settings.leftPage = ShortRect{-12240, -7920, 0, 7920};
            g.settings.rightPage = ShortRect{0, -7920, 12240, 7920};
            g.settings.leftMargins = ShortRect{-11160, -6840, -1440, 6840};
            g.settings.rightMargins = ShortRect{1440, -6840, 11160, 6840};
        }
        // Committing here gives the tests a store without changes, so a later FSHasChanges answer
        // of 1 comes from the call under test. The lists are opened after the commit, and the
        // check after that proves that opening them changes nothing.
        ASSERT_EQ(FSCommit(m_pub->Store()), lc::kNoErr);
        ASSERT_EQ(OpenPageLists(first, 0, 0, 0, 0), lc::kNoErr);
        ASSERT_EQ(FSHasChanges(m_pub->Store()), 0);
        // Drops whatever the set-up itself made the services record.
        Log() = Seen{};
    }

    // Each table starts as the quiet double and has just the watched entries replaced before it is
    // registered.
    static void WatchServices()
    {
        ViewServices view = servicetest::QuietView();
        // All eight arguments are kept, so a test can compare whole calls and their order. The
        // answer comes from the log, which lets a test make the relayout fail.
        view.relayoutPageRange = [](std::int16_t first, std::int16_t last, std::int16_t parity,
                                    std::int16_t oldDouble, std::int16_t oldFacing,
                                    std::int16_t newDouble, std::int16_t newFacing,
                                    std::int16_t flag) {
            Log().relayouts.push_back(
                {first, last, parity, oldDouble, oldFacing, newDouble, newFacing, flag});
            return Log().relayoutAnswer;
        };
        view.placePageIconBar = [](std::int16_t) { ++Log().iconBarPlaced; };
        ASSERT_EQ(RegisterServices(view), lc::kNoErr);
        // The marker refresh asks first for the story open as the current one.
        StoryServices stories = servicetest::QuietStories();
        // The count rises with each question for the current story, so it stands for marker
        // refreshes just as long as the tested path asks for no other reason.
        stories.currentStoryId = [] {
            ++Log().markersRefreshed;
            return std::int32_t{-1};
        };
        ASSERT_EQ(RegisterServices(stories), lc::kNoErr);
        ToolsServices tools = servicetest::QuietTools();
        tools.applyMasterWraps = [](std::int32_t first, std::int32_t last, std::uint16_t kind,
                                    const ShortRect*) {
            Log().wraps.push_back({first, last, kind});
        };
        ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
    }

    // Reads the page records back from the store, not from the current document state, so a test
    // can hold the two against each other. If the list can't be opened the result is empty, which
    // then shows up as a wrong page count.
    std::vector<PageRecord> Pages() const
    {
        std::vector<PageRecord> out;
        HSTORELIST list = 0;
        if (FSOpenList(m_pub->Store(), CurrentPub().settings.pageListId, 0, &list) != lc::kNoErr)
            return out;
        for (std::uint32_t i = 0; i < FSGetListElementCount(list); ++i) {
            PageRecord page{};
            // The record is copied out, so it stays valid after the list is closed. An element
            // that can't be locked stays as a zeroed record, and the size of the result still
            // equals the element count.
            if (const std::uint8_t* p = FSLockElement(list, static_cast<std::int32_t>(i), 0))
                std::memcpy(&page, p, sizeof page);
            out.push_back(page);
        }
        lc::IgnoreCode(FSCloseList(list), "test");
        return out;
    }

    // A nonzero object list handle in the document state is taken as the sign that a page is open.
    static bool OnAPage() { return CurrentPub().pageObjects != 0; }

    std::unique_ptr<PubFixture> m_pub = std::make_unique<PubFixture>();
    // Ids in list order. In the tests below index 0 is the master a left page gets and index 1 the
    // one for a right page.
    std::vector<std::int32_t> m_masters;
    // Ids in page order as they were built: page number n is at index n minus the first page
    // number. Make fills this once, so a page added later is not in it.
    std::vector<std::int32_t> m_pages;
};

// ---- The start page -----------------------------------------------------------------------

struct StartCase {
    const char* what;
    std::uint16_t flags;
    std::int16_t start;
    std::uint16_t ownOptions;   // the publication's own book options word
    int pages;
    std::int16_t first;         // expected first page number afterwards
};

class StartPageTest : public BookNumberingTest, public testing::WithParamInterface<StartCase> {};

// The publication starts at page 3, so an expected first page of 3 means that its own number was
// kept. The next start handed back is the first page plus the page count: 12 with 4 pages gives
// 16.
TEST_P(StartPageTest, NumbersThePublicationAndHandsOnTheNextStart)
{
    const StartCase c = GetParam();
    Make(0, c.pages, 3);
    // The option is set and committed before the call, so that the change seen afterwards is the
    // numbering's own.
    CurrentPubChange()->settings.bookIndexOptions = c.ownOptions;
    ASSERT_EQ(FSCommit(m_pub->Store()), lc::kNoErr);
    const std::int32_t currentId = CurrentPub().page.id;
    std::int16_t start = c.start;
    ASSERT_EQ(NextBookStartPage(c.flags, &start, 0, 1), lc::kNoErr);
    // The unary plus turns the record's field into a plain value, so the EXPECT macro binds its
    // reference to a temporary and not to the field itself.
    EXPECT_EQ(+CurrentPub().settings.firstPageNumber, c.first);
    EXPECT_EQ(start, c.first + c.pages);
    EXPECT_EQ(+CurrentPub().settings.pageCount, c.pages);
    EXPECT_EQ(FSHasChanges(m_pub->Store()), 1);
    // Still on the same page, under its new number.
    EXPECT_TRUE(OnAPage());
    EXPECT_EQ(+CurrentPub().page.id, currentId);
    EXPECT_EQ(+CurrentPub().settings.currentPage, c.first);
    EXPECT_TRUE(Log().relayouts.empty());   // a single-sided publication changes no sides
}

// With both parity flags the start goes 12, 13, 14: odd is applied first, since even first would
// end on 13. The restart depends on the next start, not on the last page: 9996 with 3 pages hands
// on 9999 and stands, while 9997 with 3 pages ends on 9999 but would hand on 10000, so it goes
// back to 1. For the even flag the restart is at 2.
INSTANTIATE_TEST_SUITE_P(
    Book, StartPageTest,
    testing::Values(
        StartCase{"start 0 keeps the own first page", kBookNextPage, 0, 0, 4, 3},
        StartCase{"the next page", kBookNextPage, 12, 0, 4, 12},
        StartCase{"the own first page asked for", kBookNextPage, 12, kBookOwnFirstPage, 4, 3},
        StartCase{"odd from even", kBookNextOddPage, 12, 0, 4, 13},
        StartCase{"odd stays odd", kBookNextOddPage, 13, 0, 4, 13},
        StartCase{"even from odd", kBookNextEvenPage, 13, 0, 4, 14},
        StartCase{"even stays even", kBookNextEvenPage, 14, 0, 4, 14},
        StartCase{"odd then even", kBookNextOddPage | kBookNextEvenPage, 12, 0, 4, 14},
        StartCase{"the last page at 9998", kBookNextPage, 9996, 0, 3, 9996},
        StartCase{"past 9999 restarts at 1", kBookNextPage, 9997, 0, 3, 1},
        StartCase{"past 9999 restarts at 1 for odd", kBookNextOddPage, 9998, 0, 4, 1},
        StartCase{"past 9999 restarts at 2 for even", kBookNextEvenPage, 9997, 0, 4, 2}),
    [](const testing::TestParamInfo<StartCase>& info) {
        // A test name suffix may hold letters, digits and underscores, so the index is used and
        // not the text in `what`, which has spaces. Inserting a case in the middle renames those
        // after it.
        return "Case" + std::to_string(info.index);
    });

// The other flags are passed on purpose. Without the keep flag, 17 would become 18 and the three
// pages 18 to 20 would call for a blank page 21; the keep flag has to win over both.
TEST_F(BookNumberingTest, KeepingThePageNumbersChangesNothing)
{
    Make(kDoubleSided | kFacing, 3);
    // A copy, not a reference: the comparison below needs the state from before the call.
    const DocumentState before = CurrentPub();
    std::int16_t start = 17;
    ASSERT_EQ(NextBookStartPage(kBookKeepPageNumbers | kBookNextEvenPage | kBookAddBlankPage,
                                &start, 1, 1),
              lc::kNoErr);
    EXPECT_EQ(start, 17);
    EXPECT_EQ(std::memcmp(&before, &CurrentPub(), sizeof before), 0);
    EXPECT_EQ(FSHasChanges(m_pub->Store()), 0);
    EXPECT_EQ(Pages().size(), 3u);
}

// The start equals the publication's own first number, so no page is renumbered, yet the store
// counts as changed and the next start is still handed on as 1 + 2 = 3.
TEST_F(BookNumberingTest, TheStoreIsMarkedChangedEvenWhenTheNumbersStay)
{
    Make(0, 2);
    std::int16_t start = 1;
    ASSERT_EQ(NextBookStartPage(kBookNextPage, &start, 0, 1), lc::kNoErr);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(FSHasChanges(m_pub->Store()), 1);
    EXPECT_EQ(Log().markersRefreshed, 0);   // not renumbered
}

// Both a negative start and a null pointer are refused before anything is written, and the
// caller's value stays as it was.
TEST_F(BookNumberingTest, RefusesABadStart)
{
    Make(0, 2);
    std::int16_t start = -1;
    EXPECT_EQ(NextBookStartPage(kBookNextPage, &start, 0, 1), lc::kErrRefused);
    EXPECT_EQ(start, -1);
    EXPECT_EQ(NextBookStartPage(kBookNextPage, nullptr, 0, 1), lc::kErrRefused);
    EXPECT_EQ(FSHasChanges(m_pub->Store()), 0);
}

// ---- The blank page -------------------------------------------------------------------------

struct BlankCase {
    const char* what;
    std::uint16_t flags;
    int pages;
    bool added;
};

class BlankPageTest : public BookNumberingTest, public testing::WithParamInterface<BlankCase> {};

// The publication starts at 1. With 3 pages the next start would be 4; if the next publication
// must begin on an odd page, a blank page 4 moves it to 5. With the even flag the start 1 first
// becomes 2, so 5 pages end on 6 and a blank page 7 makes the next start 8. Four pages from 1
// already lead to 5 and need nothing.
TEST_P(BlankPageTest, ABlankPageWhereTheNextPublicationNeedsIt)
{
    const BlankCase c = GetParam();
    Make(0, c.pages);
    std::int16_t start = 1;
    // At 999 pages the call still succeeds and leaves the blank page out, whereas
    // AddBlankLastPage, asked directly at that count, refuses.
    ASSERT_EQ(NextBookStartPage(c.flags, &start, 1, 1), lc::kNoErr);
    const int count = c.pages + (c.added ? 1 : 0);
    EXPECT_EQ(+CurrentPub().settings.pageCount, count);
    EXPECT_EQ(static_cast<int>(Pages().size()), count);
    // The blank page counts towards the number handed to the next publication.
    EXPECT_EQ(start, CurrentPub().settings.firstPageNumber + count);
    // The icon bar is placed once for an added page because the third argument is 1; the lone page
    // test below passes 0 and expects none.
    EXPECT_EQ(Log().iconBarPlaced, c.added ? 1 : 0);
    EXPECT_TRUE(OnAPage());
    if (c.added) {
        // The first master pair; a single-sided page takes the right one.
        EXPECT_EQ(+Pages().back().masterId, m_masters[1]);
        EXPECT_NE(+Pages().back().objectListId, -1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Book, BlankPageTest,
    testing::Values(BlankCase{"next odd, odd count", kBookNextOddPage | kBookAddBlankPage, 3,
                              true},
                    BlankCase{"next even, odd count", kBookNextEvenPage | kBookAddBlankPage, 5,
                              true},
                    BlankCase{"next page only", kBookNextPage | kBookAddBlankPage, 3, false},
                    BlankCase{"even count", kBookNextOddPage | kBookAddBlankPage, 4, false},
                    BlankCase{"no blank page asked", kBookNextOddPage, 3, false},
                    BlankCase{"999 pages", kBookNextOddPage | kBookAddBlankPage, 999, false}),
    [](const testing::TestParamInfo<BlankCase>& info) {
        return "Case" + std::to_string(info.index);
    });

// Pages 2, 3, 4 of a facing publication: page 4 stands alone on the left until page 5 joins it.
TEST_F(BookNumberingTest, ALonePageIsLaidOutAroundTheBlankPage)
{
    Make(kDoubleSided | kFacing, 3, 2);
    std::int16_t start = 2;
    ASSERT_EQ(NextBookStartPage(kBookNextEvenPage | kBookAddBlankPage, &start, 0, 1), lc::kNoErr);
    EXPECT_EQ(start, 6);
    // Page 4 is first taken from double-sided and facing to single, then pages 4 and 5 are laid
    // out together with both settings on again. The parity field stays 0, since no page changes
    // its number.
    EXPECT_EQ(Log().relayouts, (std::vector<Relayout>{{4, 4, 0, 1, 1, 0, 0, 1},
                                                      {4, 5, 0, 0, 0, 1, 1, 1}}));
    EXPECT_EQ(Log().iconBarPlaced, 0);
    // The new page 5 is a right page.
    EXPECT_EQ(+Pages().back().masterId, m_masters[1]);
}

// Pages 1-4 leave page 4 alone on the left just as pages 2-4 do: the even count does not
// spare it the layout around the new page 5.
TEST_F(BookNumberingTest, ALonePageAfterAnEvenCountIsLaidOutToo)
{
    // Page 1 stands alone on the right, 2 and 3 form a spread, and 4 is left alone, so the same
    // two relayouts are expected as for pages 2 to 4.
    Make(kDoubleSided | kFacing, 4);
    ASSERT_EQ(AddBlankLastPage(0), lc::kNoErr);
    EXPECT_EQ(Log().relayouts, (std::vector<Relayout>{{4, 4, 0, 1, 1, 0, 0, 1},
                                                      {4, 5, 0, 0, 0, 1, 1, 1}}));
    EXPECT_EQ(Pages().size(), 5u);
    EXPECT_EQ(+Pages().back().masterId, m_masters[1]);   // page 5 is a right page
}

// Pages 1, 2, 3: the new page 4 starts a spread of its own, nothing to lay out.
TEST_F(BookNumberingTest, APageStartingASpreadNeedsNoLayout)
{
    Make(kDoubleSided | kFacing, 3);
    ASSERT_EQ(AddBlankLastPage(1), lc::kNoErr);
    EXPECT_TRUE(Log().relayouts.empty());
    EXPECT_EQ(Log().iconBarPlaced, 1);
    EXPECT_EQ(Pages().size(), 4u);
    EXPECT_EQ(+Pages().back().masterId, m_masters[0]);   // page 4 is a left page
    EXPECT_TRUE(OnAPage());
    // The page on show is left for the insertion and entered again, so the publication ends where
    // it was.
    EXPECT_EQ(+CurrentPub().settings.currentPage, 1);
}

// Fail the n-th store call until none fails: the page count always matches the page list,
// a lone page laid out as a single page is always laid out again, as a spread when the page
// went in and alone when it did not.
TEST_F(BookNumberingTest, AFailedBlankPageLaysTheLonePageOutAgain)
{
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        Rebuild();
        // Each round starts from a new publication, because a failed round may already have
        // inserted the page. The failure is armed after Make, so n counts the store calls of
        // AddBlankLastPage and not those of the set-up.
        Make(kDoubleSided | kFacing, 3, 2);
        FSFaults().Arm(n, lc::FaultRepeat::Once);
        const lc::ErrCode err = AddBlankLastPage(0);
        // Disarmed before the checks, because Pages() makes store calls of its own that must not
        // fail. The answer tells whether the n-th call was reached at all.
        const int injected = FSFaults().Disarm();
        const std::int16_t count = CurrentPub().settings.pageCount;
        EXPECT_EQ(static_cast<std::size_t>(count), Pages().size());
        const std::vector<Relayout>& seen = Log().relayouts;
        // The log is empty when the call failed before the first relayout. Once the page has been
        // laid out as a single one, the second relayout must follow whatever else fails.
        if (!seen.empty()) {
            ASSERT_EQ(seen.size(), 2u);
            EXPECT_EQ(seen[0], (Relayout{4, 4, 0, 1, 1, 0, 0, 1}));
            // Decided by the page count and not by the error: a failure after the insertion still
            // leaves 4 pages, and then the spread 4 to 5 is what has to be laid out.
            const std::int16_t last = count == 4 ? 5 : 4;
            EXPECT_EQ(seen[1], (Relayout{4, last, 0, 0, 0, 1, 1, 1}));
        }
        if (err == lc::kNoErr) {
            EXPECT_EQ(count, 4);
            EXPECT_TRUE(OnAPage());
            // Success alone doesn't end the loop, since a failed store call may be tolerated. A
            // round in which nothing was injected means that n has passed the last store call.
            if (injected == 0) {
                EXPECT_GT(n, 10);   // the page left, inserted and entered again
                break;
            }
        } else {
            // An error must come from the injected failure; one without it would be a failure of
            // its own.
            EXPECT_EQ(injected, 1);
        }
    }
}

TEST_F(BookNumberingTest, ABlankPageNeedsTheFirstMasterPairAndRoomForIt)
{
    Make(0, 3);
    // Just the count in the document state is raised, which is enough to reach the limit without
    // building 999 pages. The list in the store keeps its 3 pages, as the check at the end
    // confirms.
    CurrentPubChange()->settings.pageCount = 999;
    EXPECT_EQ(AddBlankLastPage(0), lc::kErrRefused);
    CurrentPubChange()->settings.pageCount = 3;
    CurrentPubChange()->settings.firstPageNumber = 9997;   // the new page would be 10000
    EXPECT_EQ(AddBlankLastPage(0), lc::kErrRefused);
    EXPECT_EQ(Pages().size(), 3u);
    EXPECT_TRUE(OnAPage());
}

// ---- Renumbering ----------------------------------------------------------------------------

TEST_F(BookNumberingTest, AParityChangeLaysTheSidesOutAgain)
{
    Make(kDoubleSided | kFacing, 4);
    ASSERT_EQ(RenumberPubPages(2, 5), lc::kNoErr);
    // Going from 1 to 2 swaps left and right, so it takes two rounds: both sides off with the old
    // parity, then on again with the parity flag at 1. In each round the masters come before the
    // pages. The range stays 1 to 4, the old numbers, in both rounds, and the 5 is the second
    // argument of RenumberPubPages passed through.
    EXPECT_EQ(Log().relayouts, (std::vector<Relayout>{
                                   {kMasters, kMasters + 1, 0, 1, 1, 0, 0, 5},
                                   {1, 4, 0, 1, 1, 0, 0, 5},
                                   {kMasters, kMasters + 1, 1, 0, 0, 1, 1, 5},
                                   {1, 4, 1, 0, 0, 1, 1, 5},
                               }));
    const DEFAULTSREC& s = CurrentPub().settings;
    EXPECT_EQ(+s.firstPageNumber, 2);
    // The relayouts switch both settings off for a while; afterwards they must be on again.
    EXPECT_EQ(s.options & (kDoubleSided | kFacing), kDoubleSided | kFacing);
    EXPECT_EQ(Log().wraps, (std::vector<std::array<std::int32_t, 3>>{{0, 3, 3}}));
    EXPECT_EQ(Log().markersRefreshed, 1);
    // The casts match the unsigned words: a top of -7920, for example, is held as 57616.
    EXPECT_EQ(+s.viewWord2346, static_cast<std::uint16_t>(s.rightPage.left));
    EXPECT_EQ(+s.viewWord2348, static_cast<std::uint16_t>(s.rightPage.top));
    EXPECT_TRUE(OnAPage());
    // The first page is number 2 now, so subtracting 2 gives the index of the page on show. The
    // page ids themselves don't change with the numbers.
    EXPECT_EQ(+CurrentPub().page.id, m_pages[static_cast<std::size_t>(s.currentPage - 2)]);
}

TEST_F(BookNumberingTest, WithoutAParityChangeNothingIsLaidOut)
{
    Make(kDoubleSided | kFacing, 4);
    // From 1 to 7 the parity stays odd, so each page keeps its side. The markers are refreshed all
    // the same, since the printed numbers differ.
    ASSERT_EQ(RenumberPubPages(7, 1), lc::kNoErr);
    EXPECT_TRUE(Log().relayouts.empty());
    EXPECT_TRUE(Log().wraps.empty());
    EXPECT_EQ(Log().markersRefreshed, 1);
    EXPECT_EQ(+CurrentPub().settings.firstPageNumber, 7);
    EXPECT_EQ(+CurrentPub().settings.currentPage, 7);
    EXPECT_EQ(+CurrentPub().page.id, m_pages[0]);
}

TEST_F(BookNumberingTest, RenumberingKeepsTheChangesOfThePageOnShow)
{
    Make(0, 3);
    {
        // The guide is set in the open page's working record alone. Renumbering leaves and enters
        // the page again, so the guide has to be written to the stored record first; that is why
        // both the list and the current page are checked.
        CurrentPubChange change;
        SetPageGuide(&change->page, GuideAxis::Horizontal, 0, 1234);
        SetPageGuideCount(&change->page, GuideAxis::Horizontal, 1);
        change->page.flags |= kPageOwnGuides;
    }
    ASSERT_EQ(RenumberPubPages(20, 1), lc::kNoErr);
    EXPECT_EQ(GetPageGuide(Pages()[0], GuideAxis::Horizontal, 0), 1234);
    EXPECT_EQ(GetPageGuide(CurrentPub().page, GuideAxis::Horizontal, 0), 1234);
    EXPECT_EQ(+CurrentPub().settings.currentPage, 20);
}

TEST_F(BookNumberingTest, RenumberingRefusesNumbersBeyondTheRange)
{
    Make(kDoubleSided, 4);
    ASSERT_EQ(FSCommit(m_pub->Store()), lc::kNoErr);
    const DocumentState before = CurrentPub();
    // With 4 pages the last number is the start plus 3: 9997 would reach 10000 and is refused,
    // 9996 ends on 9999 and passes. The accepted call comes last because it changes the state that
    // the refusals are compared with.
    for (const std::int16_t n : {std::int16_t{0}, std::int16_t{-3}, std::int16_t{10000},
                                 std::int16_t{9997}}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(RenumberPubPages(n, 1), lc::kErrRefused);
        EXPECT_EQ(std::memcmp(&before, &CurrentPub(), sizeof before), 0);
    }
    EXPECT_TRUE(Log().relayouts.empty());
    EXPECT_EQ(FSHasChanges(m_pub->Store()), 0);
    EXPECT_EQ(RenumberPubPages(9996, 1), lc::kNoErr);   // pages 9996-9999
}

TEST_F(BookNumberingTest, AFailedRelayoutEndsOnThePageWithItsError)
{
    Make(kDoubleSided | kFacing, 4);
    // Set after Make, which clears the log. The start of 2 changes the parity of a publication
    // numbered from 1, and that is what brings the relayout in.
    Log().relayoutAnswer = 1234;
    std::int16_t start = 2;
    // The service's error comes back unchanged. The first failing relayout ends the work: no
    // second call, the old first number, and the caller's start untouched.
    EXPECT_EQ(NextBookStartPage(kBookNextPage, &start, 0, 1), 1234);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(+CurrentPub().settings.firstPageNumber, 1);
    EXPECT_EQ(Log().relayouts.size(), 1u);
    EXPECT_TRUE(OnAPage());
}

TEST_F(BookNumberingTest, AMissingTableChangesNothing)
{
    Make(kDoubleSided | kFacing, 3);
    // Every table the numbering asks for but the stories'.
    UnregisterAllServices();
    ViewServices view = servicetest::QuietView();
    // This relayout would succeed and leaves an empty entry if called, so an empty log proves that
    // the missing table is noticed before any layout begins.
    view.relayoutPageRange = [](std::int16_t, std::int16_t, std::int16_t, std::int16_t,
                                std::int16_t, std::int16_t, std::int16_t, std::int16_t) {
        Log().relayouts.push_back({});
        return lc::kNoErr;
    };
    ASSERT_EQ(RegisterServices(view), lc::kNoErr);
    ASSERT_EQ(RegisterServices(servicetest::QuietTools()), lc::kNoErr);
    ASSERT_EQ(RegisterServices(servicetest::QuietEdit()), lc::kNoErr);
    ASSERT_EQ(RegisterServices(servicetest::QuietCompose()), lc::kNoErr);
    ASSERT_EQ(RegisterServices(servicetest::QuietPalettes()), lc::kNoErr);
    ASSERT_EQ(RegisterServices(servicetest::QuietPlugins()), lc::kNoErr);
    const DocumentState before = CurrentPub();
    std::int16_t start = 2;
    EXPECT_EQ(NextBookStartPage(kBookNextOddPage | kBookAddBlankPage, &start, 0, 1),
              kErrServiceMissing);
    // The change from 1 to 2 would lay the sides out again if it went ahead, which makes this the
    // call that tests the order of check and layout.
    EXPECT_EQ(RenumberPubPages(2, 1), kErrServiceMissing);
    EXPECT_EQ(AddBlankLastPage(0), kErrServiceMissing);
    EXPECT_TRUE(Log().relayouts.empty());
    EXPECT_EQ(std::memcmp(&before, &CurrentPub(), sizeof before), 0);
    EXPECT_EQ(Pages().size(), 3u);
    // The caller's start is not moved to the odd page 3 either: it is written back on success
    // alone.
    EXPECT_EQ(start, 2);
}

}  // namespace
