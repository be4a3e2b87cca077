// Pages inserted and removed in publications built through the store: the page list, the
// numbering, the masters of new pages, objects and guides of pages that change sides, threads
// across removed pages kept whole (the store's integrity pass after every step), and the limits
// kept for command records as strictly as for the dialogs.
#include "view/PageManagement.h"

#include "platform/plugmgr/EventDispatch.h"
#include "store/DefaultsRecord.h"
#include "store/DocSetup.h"
#include "store/Integrity.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/Segment.h"
#include "store/Threads.h"
#include "store/services/ShellServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr std::uint16_t kDouble = kDefaultsDoubleSided;
// Holds both bits, so the facing-page tests also run with separate left and right pages; kDouble
// tests sides without spreads.
constexpr std::uint16_t kFacing = kDefaultsDoubleSided | kDefaultsFacingPages;
// The spine is x = 0, so pages on its left have negative coordinates. An item that changes sides
// moves by one width: x = 2000 on a right page becomes 2000 - 12240 = -10240 on a left one.
constexpr std::int16_t kWidth = 12240;   // the fixture's page width

// The gtest macros take their operands by reference. Passing a record's field through this copy
// hands them a temporary, not a reference into the record.
template <typename T>
T Val(T value)
{
    return value;
}

struct Alert {
    std::int16_t message;
    std::int16_t reason;
};
// The log is a function-level static because the service lambdas in Make capture nothing and need
// a place they can reach. It outlives a single test, so Make empties it.
std::vector<Alert>& Alerts()
{
    static std::vector<Alert> alerts;
    return alerts;
}
// Returned by reference so that a test can set another answer after Make, which puts it back to
// yes.
std::int16_t& QueryAnswer()
{
    static std::int16_t answer = kAnswerYes;
    return answer;
}

// Gives the vertical guides in slot order, unsorted, so a comparison with the result also checks
// that an edit kept their order.
std::vector<std::int16_t> Guides(const PageRecord& page)
{
    std::vector<std::int16_t> out;
    for (std::int16_t i = 0; i < GetPageGuideCount(page, GuideAxis::Vertical); ++i)
        out.push_back(GetPageGuide(page, GuideAxis::Vertical, static_cast<std::size_t>(i)));
    return out;
}

// Tests build a publication with Make, act on it through the functions under test and then read
// the lists back from the store. The helpers take a zero-based record index, not a page number: in
// a publication numbered from 1, page 4 is index 3.
class PageManagementTest : public ::testing::Test {
protected:
    // A publication of `pages` pages on the second master, numbered from `first`, entered on
    // page `current`; `before` runs while the publication is between pages.
    void Make(std::uint16_t options, int pages, std::int16_t first = 1, std::int16_t current = 0,
              const std::function<void()>& before = {})
    {
        ASSERT_EQ(m_pub.BuildPaged({.options = options, .pages = pages}), lc::kNoErr);
        // These two outlast a test, so they are reset here or an alert from an earlier test would
        // be counted in this one.
        Alerts().clear();
        QueryAnswer() = kAnswerYes;
        // Starts from the quiet table so that the shell calls not replaced below keep their test
        // doubles.
        ShellServices shell = servicetest::QuietShell();
        shell.errorAlertWithReason = [](std::int16_t message, std::int16_t reason) {
            Alerts().push_back({message, reason});
        };
        shell.queryAlert = [](std::int16_t, const char*) { return QueryAnswer(); };
        ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
        {
            // The inner block ends the life of the change object before the callback runs and the
            // page is entered.
            CurrentPubChange change;
            change->settings.firstPageNumber = first;
            // Zero stands for "the first page": Make(kFacing, 5, 3) numbers the pages 3 to 7 and
            // enters page 3.
            change->settings.currentPage = current ? current : first;
        }
        // No page has been entered by this call yet, so the callback can edit page records and
        // object lists in the store, and entering the page below starts from the edited state.
        if (before)
            before();
        ASSERT_EQ(OpenPageLists(CurrentPub().settings.currentPage, 0, 0, 0, 0), lc::kNoErr);
    }

    // Gives a reference to the settings of the current publication, whichever fixture built it.
    // Copy a value first if it must be compared across a command.
    const DEFAULTSREC& S() const { return CurrentPub().settings; }

    // Returns copies in list order, so they stay usable after the list is closed, but they do not
    // follow later changes. Call it again after each edit.
    std::vector<PageRecord> Pages() const
    {
        std::vector<PageRecord> out;
        HSTORELIST list = 0;
        // The ASSERT macros return without a value and so cannot be used in a function with a
        // result. A failure here is recorded and the helper goes on.
        EXPECT_EQ(FSOpenList(m_pub.Store(), S().pageListId, 0, &list), lc::kNoErr);
        const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
        for (std::int32_t i = 0; i < count; ++i) {
            PageRecord page{};
            EXPECT_EQ(FSReadBytes(list, i, 1, &page), lc::kNoErr);
            out.push_back(page);
        }
        lc::IgnoreCode(FSCloseList(list), "test");
        return out;
    }
    // The order is that of the page list, so comparing two results shows a page added, lost or
    // moved, even where the page count is the same.
    std::vector<std::int32_t> PageIds() const
    {
        std::vector<std::int32_t> ids;
        for (const PageRecord& p : Pages())
            ids.push_back(p.id);
        return ids;
    }

    // Runs `f` on the object list of page record `index` (as the list stands now).
    void WithObjects(std::size_t index, const std::function<void(HSTORELIST)>& f) const
    {
        // Looks the record up again on each call, because insertions and removals change which
        // page an index means. An index past the end throws instead of reading beyond the vector.
        const PageRecord page = Pages().at(index);
        HSTORELIST list = 0;
        ASSERT_EQ(FSOpenList(m_pub.Store(), page.objectListId, 1, &list), lc::kNoErr);
        f(list);
        // The list is closed here and not by the callback. A failed ASSERT inside a callback
        // leaves only that callback, so this line is still reached.
        ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    }
    // A box at x = left on page record `index` (between pages); its key.
    std::int32_t AddBox(std::size_t index, std::int16_t left)
    {
        std::int32_t key = 0;
        WithObjects(index, [&](HSTORELIST list) {
            key = m_pub.AddObject(list, kSegKindBox);
            // The key, not a position, identifies an object, so its index is looked up just before
            // the element is locked.
            auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(list, FSIndexOfId(list, key), 0));
            ASSERT_NE(seg, nullptr);
            // Boxes are 500 units wide and high, so left = 2000 gives right = 2500. The sum is an
            // int, and brace initialization would reject it without the cast.
            seg->bounds = ShortRect{left, 100, static_cast<std::int16_t>(left + 500), 600};
            ASSERT_EQ(MarkListDirty(list), lc::kNoErr);
            ASSERT_EQ(FSReleaseElement(list), lc::kNoErr);
        });
        return key;
    }
    // The segments are copied out while the list is open, so callers can inspect them after
    // WithObjects has closed it.
    std::vector<SEGMENT> Objects(std::size_t index) const
    {
        std::vector<SEGMENT> out;
        WithObjects(index, [&](HSTORELIST list) {
            const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
            for (std::int32_t i = 0; i < count; ++i) {
                SEGMENT seg{};
                EXPECT_EQ(FSReadBytes(list, i, 1, &seg), lc::kNoErr);
                out.push_back(seg);
            }
        });
        return out;
    }
    // Gives page record `index` its own vertical guides.
    void SetGuides(std::size_t index, const std::vector<std::int16_t>& guides)
    {
        HSTORELIST list = 0;
        ASSERT_EQ(FSOpenList(m_pub.Store(), S().pageListId, 1, &list), lc::kNoErr);
        auto* page = reinterpret_cast<PageRecord*>(FSLockElement(list, static_cast<std::int32_t>(index), 0));
        ASSERT_NE(page, nullptr);
        // Fills the slots first and sets the count afterwards, so the count never covers a slot
        // that has not been written.
        for (std::size_t i = 0; i < guides.size(); ++i)
            SetPageGuide(page, GuideAxis::Vertical, i, guides[i]);
        SetPageGuideCount(page, GuideAxis::Vertical, static_cast<std::int16_t>(guides.size()));
        // Marks the guides as the page's own; writing the slots and the count alone does not set
        // this flag.
        page->flags |= kPageOwnGuides;
        ASSERT_EQ(MarkListDirty(list), lc::kNoErr);
        ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    }

    // Checks the store's structure as it stands now, with list ids fetched afresh. Whether the
    // check could run and what it found are tested separately, and each fault becomes its own
    // failure, so one run reports them together.
    void ExpectIntact() const
    {
        PubListIds lists;
        GetCurrentPubLists(&lists);
        std::vector<IntegrityFault> faults;
        ASSERT_EQ(CheckPubIntegrity(m_pub.Store(), lists, &faults, nullptr), lc::kNoErr);
        for (const IntegrityFault& f : faults)
            ADD_FAILURE() << IntegrityFaultName(f.kind) << ": " << f.text;
        // The page count is held in the settings as well as implied by the length of the page
        // list; inserting and removing must change both by the same amount.
        EXPECT_EQ(static_cast<std::int32_t>(Pages().size()), Val(S().pageCount));
    }

    // Leaves the current page, for a test that edits page records and objects directly.
    void Leave()
    {
        // The tool state is an output the call requires; the tests have no use for it.
        std::int16_t toolState = 0;
        ASSERT_EQ(SavePageRecord(&toolState), lc::kNoErr);
    }
    // Counterpart of Leave. It enters the page the settings name now, which may have another
    // number than before if pages were inserted or removed.
    void Enter() { ASSERT_EQ(OpenPageLists(S().currentPage, 0, 0, 0, 0), lc::kNoErr); }

    // gtest makes a new fixture object for each test, so no publication is carried from one test
    // to the next.
    PubFixture m_pub;
};

// ---- Limits ---------------------------------------------------------------------------------

TEST(PageLimitsTest, InsertAndRemoveRequestsAreCheckedAgainstThePublication)
{
    struct Insert {
        std::int16_t first, pages;
        std::int32_t count;
        std::int16_t reason;
    };
    // The first two rows sit on either side of the page limit: 998 + 1 = 999 passes, 998 + 2 =
    // 1000 does not. The third does the same for numbers: 9990 + 5 + 5 - 1 = 9999 is the last one
    // allowed. In the last row, pages plus count would not fit in 32 bits, and the request must
    // still be refused.
    const Insert inserts[] = {
        {1, 998, 1, 0},
        {1, 998, 2, kReasonTooManyPages},
        {9990, 5, 5, 0},
        {9990, 5, 6, kReasonNumberTooHigh},   // 9990 + 5 + 6 - 1 = 10000
        {1, 5, 0, kReasonCountNotPositive},
        {1, 5, -3, kReasonCountNotPositive},
        {1, 5, 32767, kReasonTooManyPages},
        {1, 5, 0x7FFFFFFF, kReasonTooManyPages},
    };
    for (const Insert& c : inserts) {
        // The checks depend only on the settings passed in, so two filled fields are enough and no
        // publication has to be built.
        DEFAULTSREC s{};
        s.firstPageNumber = c.first;
        s.pageCount = c.pages;
        EXPECT_EQ(CheckInsertCount(s, c.count), c.reason) << c.first << "+" << c.pages << "+" << c.count;
    }
    struct Remove {
        std::int16_t first, pages;
        std::int32_t from, count;
        std::int16_t reason;
    };
    // At least one page must remain: taking 3 to 6 out of 3..7 leaves page 7 and passes. The range
    // must lie wholly inside the publication, so 4 + 3 in 1..5 is refused rather than cut short at
    // page 5.
    const Remove removes[] = {
        {3, 5, 3, 4, 0},
        {3, 5, 3, 5, kReasonRemovesAllPages},   // pages 3 to 7 of 3..7
        {1, 5, 2, 4, 0},
        {1, 5, 0, 1, kReasonNoSuchPage},
        {1, 5, 6, 1, kReasonNoSuchPage},
        {1, 5, 4, 3, kReasonNoSuchPage},          // runs past the last page
        {1, 5, 2, 0, kReasonNoSuchPage},
        {1, 5, 2, -1, kReasonNoSuchPage},
        {1, 5, 2, 0x7FFFFFFF, kReasonNoSuchPage},
        {1, 5, -32768, 2, kReasonNoSuchPage},
    };
    for (const Remove& c : removes) {
        DEFAULTSREC s{};
        s.firstPageNumber = c.first;
        s.pageCount = c.pages;
        EXPECT_EQ(CheckRemoveRange(s, c.from, c.count), c.reason)
            << c.first << ".." << c.first + c.pages - 1 << " remove " << c.from << "+" << c.count;
    }
    DEFAULTSREC s{};
    s.firstPageNumber = 1;
    s.pageCount = 5;
    // An insertion position names the page the new ones go in front of, so one past the last is
    // valid here, while a removal from page 6 is not.
    EXPECT_EQ(CheckInsertPosition(s, 6), 0) << "after the last page";
    EXPECT_EQ(CheckInsertPosition(s, 7), kReasonNoSuchPage);
    EXPECT_EQ(CheckInsertPosition(s, 0), kReasonNoSuchPage);
}

TEST_F(PageManagementTest, HostileCommandRecordsAreRefusedAndChangeNothing)
{
    // Numbering starts at 3 so that a page number mistaken for an index or a count would show:
    // page 1 does not exist here although there are five pages.
    Make(kFacing, 5, 3);
    const std::vector<std::int32_t> before = PageIds();
    const InsertPagesCommand inserts[] = {
        {4, -2, kNoMasterPageId, kNoMasterPageId},
        {4, 0, kNoMasterPageId, kNoMasterPageId},
        {4, 32767, kNoMasterPageId, kNoMasterPageId},
        {4, 995, kNoMasterPageId, kNoMasterPageId},   // 1000 pages
        {-5, 1, kNoMasterPageId, kNoMasterPageId},
        {9, 1, kNoMasterPageId, kNoMasterPageId},     // past the end (3..7, 8 is the end)
    };
    // The log is emptied for each record, so the size check proves one alert per refusal, not a
    // total.
    for (const InsertPagesCommand& c : inserts) {
        SCOPED_TRACE(testing::Message() << "insert " << Val(c.count) << " at " << Val(c.where));
        Alerts().clear();
        EXPECT_EQ(DoInsertPages(&c, kCommandInsertPages), lc::kErrRefused);
        ASSERT_EQ(Alerts().size(), 1u);
        EXPECT_EQ(Alerts()[0].message, kAlertInsertPagesFailed);
    }
    // Page numbers run from 3 to 7: {3, 5} would remove them all, {6, 3} would reach page 8, and
    // {1, 1} and {8, 1} start just outside.
    const RemovePagesCommand removes[] = {
        {3, 5}, {1, 1}, {8, 1}, {6, 3}, {4, -1}, {4, 0}, {4, 32767}, {-32768, 32767},
    };
    for (const RemovePagesCommand& c : removes) {
        SCOPED_TRACE(testing::Message() << "remove " << Val(c.count) << " from " << Val(c.from));
        Alerts().clear();
        EXPECT_EQ(DoRemovePages(&c, kCommandRemovePages), lc::kErrRefused);
        ASSERT_EQ(Alerts().size(), 1u);
        EXPECT_EQ(Alerts()[0].message, kAlertRemovePagesFailed);
    }
    // A missing record must be refused as well, before any field is read.
    EXPECT_EQ(DoInsertPages(nullptr, kCommandInsertPages), lc::kErrRefused);
    EXPECT_EQ(DoRemovePages(nullptr, 77), lc::kErrRefused);
    // A refusal has to come before the first change: ids, count and structure are the same after
    // all these commands.
    EXPECT_EQ(PageIds(), before);
    EXPECT_EQ(Val(S().pageCount), 5);
    ExpectIntact();
}

// ---- Inserting ------------------------------------------------------------------------------

TEST_F(PageManagementTest, InsertedPagesTakeTheirMastersAndLaterPagesRenumber)
{
    std::int32_t onFour = 0;
    Make(kDouble, 5, 1, 4, [&] { onFour = AddBox(3, -5000); /* page 4 stands on the left */ });
    const std::vector<std::int32_t> before = PageIds();
    const std::vector<std::int32_t> masters = m_pub.MasterIds();
    // Two pages go in front of page 3, so old pages 3 to 5 become 5 to 7.
    const InsertPagesCommand command{3, 2, masters[0], masters[0]};
    ASSERT_EQ(DoInsertPages(&command, kCommandInsertPages), lc::kNoErr);
    EXPECT_TRUE(Alerts().empty());
    EXPECT_EQ(Val(S().pageCount), 7);
    const std::vector<PageRecord> pages = Pages();
    ASSERT_EQ(pages.size(), 7u);
    EXPECT_EQ(Val(pages[0].id), before[0]);
    EXPECT_EQ(Val(pages[1].id), before[1]);
    EXPECT_EQ(Val(pages[4].id), before[2]) << "old page 3 is page 5";
    EXPECT_EQ(Val(pages[6].id), before[4]);
    // A pair's left master given for both sides: each new page takes the master of its side.
    EXPECT_EQ(Val(pages[2].masterId), masters[1]) << "page 3 stands on the right";
    EXPECT_EQ(Val(pages[3].masterId), masters[0]) << "page 4 stands on the left";
    // The number moves from 4 to 4 + 2 = 6 because the insertion lies before it; the id on the
    // next line proves that it is still the same page.
    EXPECT_EQ(Val(S().currentPage), 6) << "the current page keeps naming its record";
    EXPECT_EQ(Val(CurrentPub().page.id), before[3]);
    ExpectIntact();
    // An even count moves no page across: the object of old page 4 stays where it was.
    Leave();
    // Index 5 is page 6, the current page itself, which is why it was left before its object list
    // is read.
    const std::vector<SEGMENT> objects = Objects(5);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(Val(objects[0].key), onFour);
    EXPECT_EQ(Val(objects[0].bounds.left), -5000);
    Enter();
}

TEST_F(PageManagementTest, AnOddInsertionMovesTheFollowingPagesAcrossTheSpine)
{
    std::int32_t onThree = 0;
    Make(kFacing, 4, 1, 1, [&] {
        onThree = AddBox(2, 2000);           // page 3 stands on the right
        SetGuides(1, {-3000, 4000});         // spread 2-3: 2 holds both sides' guides
        SetGuides(2, {-3000, 4000});
    });
    // Calls the record-level function directly, without the command's alert. One page in front of
    // page 2 changes the side of old pages 2, 3 and 4.
    ASSERT_EQ(InsertPageRecords(2, 1, kNoMasterPageId, kNoMasterPageId), lc::kNoErr);
    ExpectIntact();
    Leave();
    const std::vector<PageRecord> pages = Pages();
    ASSERT_EQ(pages.size(), 5u);
    // Old page 2 is page 3 (right), old page 3 is page 4 (left).
    const std::vector<SEGMENT> objects = Objects(3);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(Val(objects[0].key), onThree);
    // The box goes from 2000..2500 to -10240..-9740, so both edges move and the width stays 500.
    EXPECT_EQ(Val(objects[0].bounds.left), 2000 - kWidth);
    EXPECT_EQ(Val(objects[0].bounds.right), 2500 - kWidth);
    // Page 3 (once the left page of 2-3) took its left guide to the right, and spread 2-3 of
    // the new page 2 (no guides of its own side) joins it.
    EXPECT_EQ(Guides(pages[2]), (std::vector<std::int16_t>{-3000 + kWidth}));
    // Page 4 (once the right page) took its right guide to the left; it faces page 5.
    EXPECT_EQ(Guides(pages[3]), (std::vector<std::int16_t>{4000 - kWidth}));
    Enter();
}

TEST_F(PageManagementTest, AVetoOfEvent43InsertsNothing)
{
    Make(kDouble, 3);
    std::uint32_t id = 0;
    ASSERT_EQ(LCAddEventListenerFor(
                  kEventBeforeInsertPages,
                  [](std::int32_t, void*, void*) -> std::int32_t { return 1; }, nullptr, &id),
              lc::kNoErr);
    // A veto is not an error: the result is kNoErr and no page is added. A caller that needs to
    // know whether pages came in has to look at the page count.
    EXPECT_EQ(InsertPageRecords(2, 2, kNoMasterPageId, kNoMasterPageId), lc::kNoErr);
    EXPECT_EQ(Val(S().pageCount), 3);
    // The listener is taken out again by its id so that it cannot veto insertions in later tests.
    ASSERT_EQ(LCRemoveEventListener(id), lc::kNoErr);
}

TEST_F(PageManagementTest, AFrameMovingAcrossTheSpineTakesItsContent)
{
    std::int32_t frame = 0;
    std::int32_t content = 0;
    Make(kDouble, 3, 1, 1, [&] {
        WithObjects(1, [&](HSTORELIST list) {   // page 2, on the left
            // Gives two keys, the frame's in this page's object list and the content's in the
            // publication's list of frame contents. Moving the frame alone would leave its content
            // on the other side of the spine.
            const auto keys = m_pub.AddFrame(list, kSegKindBox);
            frame = keys.first;
            content = keys.second;
            auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(list, FSIndexOfId(list, frame), 0));
            ASSERT_NE(seg, nullptr);
            seg->bounds = ShortRect{-6000, 100, -5000, 600};
            ASSERT_EQ(MarkListDirty(list), lc::kNoErr);
            ASSERT_EQ(FSReleaseElement(list), lc::kNoErr);
        });
        HSTORELIST contents = m_pub.FrameContents();
        auto* seg = reinterpret_cast<SEGMENT*>(
            FSLockElement(contents, FSIndexOfId(contents, content), 0));
        ASSERT_NE(seg, nullptr);
        // The content starts inside the frame, 100 units in from its left and right edges and 50
        // from top and bottom.
        seg->bounds = ShortRect{-5900, 150, -5100, 550};
        ASSERT_EQ(MarkListDirty(contents), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(contents), lc::kNoErr);
    });
    ASSERT_EQ(InsertPageRecords(2, 1, kNoMasterPageId, kNoMasterPageId), lc::kNoErr);
    ExpectIntact();
    Leave();
    const std::vector<SEGMENT> objects = Objects(2);   // old page 2 is page 3, on the right
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(Val(objects[0].key), frame);
    EXPECT_EQ(Val(objects[0].bounds.left), -6000 + kWidth);
    HSTORELIST contents = 0;
    // The contents of frames are not stored with a page, so this list is opened by the id in the
    // settings.
    ASSERT_EQ(FSOpenList(m_pub.Store(), S().frameContentListId, 0, &contents), lc::kNoErr);
    SEGMENT moved{};
    ASSERT_EQ(FSReadBytes(contents, FSIndexOfId(contents, content), 1, &moved), lc::kNoErr);
    ASSERT_EQ(FSCloseList(contents), lc::kNoErr);
    // Only containment is required: the content must lie between 6240 and 7240, the frame's new
    // edges. Its exact place within the frame is left open.
    EXPECT_GE(Val(moved.bounds.left), -6000 + kWidth) << "the content moved into its frame";
    EXPECT_LE(Val(moved.bounds.right), -5000 + kWidth);
    Enter();
}

// ---- Removing -------------------------------------------------------------------------------

TEST_F(PageManagementTest, RemovingPagesTakesTheirObjectsAndMovesTheCurrentPage)
{
    struct Case {
        std::int16_t current, from, count, expected;
        const char* what;
    };
    const Case cases[] = {
        {1, 2, 2, 1, "before the range: unchanged"},
        {5, 2, 2, 3, "after the range: less the count"},
        {3, 2, 2, 2, "inside: the page after the gap"},
        {5, 4, 2, 3, "inside, the range reaching the end: the page before the gap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case removes pages and so needs a fresh publication. S() still works because it
        // reads the current one, but helpers such as Pages() and Objects() use m_pub and must not
        // be called here.
        PubFixture pub;
        ASSERT_EQ(pub.BuildPaged({.options = kDouble, .pages = 5}), lc::kNoErr);
        CurrentPubChange()->settings.currentPage = c.current;
        ASSERT_EQ(OpenPageLists(c.current, 0, 0, 0, 0), lc::kNoErr);
        std::vector<std::int32_t> ids = pub.PageIds();
        // Taken before the removal, since afterwards there are no page records left to read these
        // ids from.
        const std::vector<std::int16_t> lists = pub.PageObjectListIds();
        // Turns the expected number, which counts pages after the removal, into an index before
        // it. Numbers at or past the gap skip the removed pages: for current 5, expected 3 gives 3
        // - 1 + 2 = 4, old page 5. In the last case 3 lies before the gap and gives index 2, old
        // page 3.
        const std::int32_t expectedId = ids[static_cast<std::size_t>(
            c.expected - 1 + (c.expected >= c.from ? c.count : 0))];
        ASSERT_EQ(RemovePageRecords(c.from, c.count), lc::kNoErr);
        ids.erase(ids.begin() + (c.from - 1), ids.begin() + (c.from - 1 + c.count));
        EXPECT_EQ(Val(S().pageCount), 3);
        EXPECT_EQ(Val(S().currentPage), c.expected);
        EXPECT_EQ(Val(CurrentPub().page.id), expectedId);
        for (std::int16_t k = 0; k < c.count; ++k) {
            HSTORELIST gone = 0;
            EXPECT_NE(FSOpenList(pub.Store(), lists[static_cast<std::size_t>(c.from - 1 + k)], 0,
                                 &gone),
                      lc::kNoErr)
                << "the removed page's object list is deleted";
        }
    }
}

TEST_F(PageManagementTest, RemovingPagesKeepsThreadsAcrossThemWhole)
{
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
    std::int32_t d = 0;
    Make(kFacing, 6, 1, 1, [&] {
        // Makes a frame with no links, so the chain consists only of what the link lambda writes.
        const auto frame = [&](std::size_t index) {
            std::int32_t key = 0;
            WithObjects(index, [&](HSTORELIST list) {
                key = m_pub.AddObject(list, kSegKindBox, [](SEGMENT* s) {
                    s->frameFlags = kFrameIsFrame;
                    ClearFrameLinks(s);
                });
            });
            return key;
        };
        a = frame(1);
        b = frame(2);
        c = frame(3);
        d = frame(4);
    });
    // The chain a (page 2) -> b (3) -> c (4) -> d (5).
    const auto link = [&](std::size_t fromIndex, std::int32_t from, std::size_t toIndex,
                          std::int32_t to) {
        SEGREF refFrom{};
        SEGREF refTo{};
        ASSERT_EQ(FindSegByKey(from, &refFrom), 0);
        ASSERT_EQ(FindSegByKey(to, &refTo), 0);
        WithObjects(fromIndex, [&](HSTORELIST list) {
            auto* s = reinterpret_cast<SEGMENT*>(FSLockElement(list, FSIndexOfId(list, from), 0));
            SetFrameLink(s, &refTo, nullptr, true);
            ASSERT_EQ(MarkListDirty(list), lc::kNoErr);
        });
        WithObjects(toIndex, [&](HSTORELIST list) {
            auto* s = reinterpret_cast<SEGMENT*>(FSLockElement(list, FSIndexOfId(list, to), 0));
            SetFrameLink(s, &refFrom, nullptr, false);
            ASSERT_EQ(MarkListDirty(list), lc::kNoErr);
        });
    };
    link(1, a, 2, b);
    link(2, b, 3, c);
    link(3, c, 4, d);
    // The hand-made chain must pass first, so that a fault found later comes from the removal.
    ExpectIntact();

    // Both middle frames go at once, so the ends have to be joined across two missing links, not
    // just one.
    ASSERT_EQ(RemovePageRecords(3, 2), lc::kNoErr);   // pages 3 and 4: b and c
    ExpectIntact();
    const std::vector<SEGMENT> second = Objects(1);
    const std::vector<SEGMENT> third = Objects(2);   // old page 5
    ASSERT_EQ(second.size(), 1u);
    ASSERT_EQ(third.size(), 1u);
    // Start from cleared references, so that a key found below can only have come from the frame.
    SEGREF next = kClearedSegRef;
    SEGREF prev = kClearedSegRef;
    ASSERT_TRUE(GetFrameLinkRef(&second[0], &next, true));
    ASSERT_TRUE(GetFrameLinkRef(&third[0], &prev, false));
    EXPECT_EQ(Val(next.key), d) << "a is followed by d";
    EXPECT_EQ(Val(prev.key), a) << "d follows a";

    // The rest of the chain goes with a later removal too.
    ASSERT_EQ(RemovePageRecords(2, 1), lc::kNoErr);
    ExpectIntact();
}

// ---- Dialog defaults ------------------------------------------------------------------------

TEST_F(PageManagementTest, TheDialogsProposeTheCurrentSpread)
{
    Make(kFacing, 6, 1, 4);
    InsertPagesRecord insert{};
    DefaultInsertPagesRecord(&insert);
    // Page 4 stands on the left and faces page 5, so the proposal is a whole spread, placed in
    // front of page 6 to keep 4 and 5 together.
    EXPECT_EQ(Val(insert.count), 2);
    EXPECT_EQ(Val(insert.twoPageSpread), 1);
    EXPECT_EQ(Val(insert.currentPage), 5) << "relative to the spread's second page";
    EXPECT_EQ(Val(insert.where), 6);
    EXPECT_EQ(Val(insert.leftMasterId), m_pub.MasterIds()[0]);
    EXPECT_EQ(Val(insert.rightMasterId), m_pub.MasterIds()[1]);
    RemovePagesRecord remove{};
    DefaultRemovePagesRecord(&remove);
    // Removal starts at the spread's left page, 4, and takes page 5 with it.
    EXPECT_EQ(Val(remove.from), 4);
    EXPECT_EQ(Val(remove.count), 2);
}

TEST_F(PageManagementTest, NineHundredNinetyEightFacingPagesProposeOnePageAndRefuseTwo)
{
    Make(kFacing, 998);
    InsertPagesRecord insert{};
    DefaultInsertPagesRecord(&insert);
    // A spread would make 998 + 2 = 1000 pages, so the proposal drops to one. The command below
    // applies the limit on its own, whatever the dialog proposed.
    EXPECT_EQ(Val(insert.count), 1);
    const InsertPagesCommand two{2, 2, kNoMasterPageId, kNoMasterPageId};
    EXPECT_EQ(DoInsertPages(&two, kCommandInsertPages), lc::kErrRefused);
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0].reason, kReasonTooManyPages);
    const InsertPagesCommand one{2, 1, kNoMasterPageId, kNoMasterPageId};
    EXPECT_EQ(DoInsertPages(&one, kCommandInsertPages), lc::kNoErr);
    EXPECT_EQ(Val(S().pageCount), 999);
}

// ---- Document setup -------------------------------------------------------------------------

TEST_F(PageManagementTest, SetupCommandsChangeThePageCountAndTheSides)
{
    std::int32_t onTwo = 0;
    Make(0, 5, 1, 1, [&] {
        onTwo = AddBox(1, 2000);
        CurrentPubChange change;
        // The left margins are the right ones moved by a page width: 1000 - 12240 = -11240 and
        // 11240 - 12240 = -1000.
        change->settings.rightMargins = ShortRect{1000, 1000, 11240, 14840};
        change->settings.leftMargins = ShortRect{-11240, 1000, -1000, 14840};
    });
    DOCSETUP setup{};
    // The setup in force is the base for the variants below, so each differs from it only in the
    // fields the test sets.
    ASSERT_EQ(GetDocSetup(&setup), lc::kNoErr);

    // Kinds 1-10 and 15-50 do nothing; an equal setup changes nothing.
    for (std::int16_t kind : {1, 10, 15, 50})
        EXPECT_EQ(ApplyDocumentSetup(&setup, kind, 0), lc::kNoErr);
    EXPECT_EQ(ApplyDocumentSetup(&setup, kSetupKindAll, 0), lc::kNoErr);
    EXPECT_EQ(Val(S().pageCount), 5);

    // A count beyond the limits is refused, whoever asks.
    DOCSETUP bad = setup;
    for (std::int16_t count : {0, 1000, -4}) {
        bad.pageCount = count;
        EXPECT_EQ(ApplyDocumentSetup(&bad, kSetupKindNumbering, 0), lc::kErrRefused) << count;
    }
    // Starts again from the valid setup, so that only the first page number can cause the refusal.
    bad = setup;
    bad.firstPage = 9997;   // 9997 + 5 - 1 passes 9999
    EXPECT_EQ(ApplyDocumentSetup(&bad, kSetupKindNumbering, 0), lc::kErrRefused);
    EXPECT_EQ(ApplyDocumentSetup(nullptr, kSetupKindNumbering, 0), lc::kErrRefused);
    EXPECT_EQ(Val(S().pageCount), 5);

    DOCSETUP more = setup;
    more.pageCount = 8;
    ASSERT_EQ(ApplyDocumentSetup(&more, kSetupKindNumbering, 0), lc::kNoErr);
    EXPECT_EQ(Val(S().pageCount), 8);
    ExpectIntact();
    // The same command also shrinks the publication: from 8 pages to 4, fewer than it began with.
    more.pageCount = 4;
    ASSERT_EQ(ApplyDocumentSetup(&more, kSetupKindNumbering, 0), lc::kNoErr);
    EXPECT_EQ(Val(S().pageCount), 4);
    ExpectIntact();

    // Double-sided: page 2 goes to the left of the spine with its object.
    DOCSETUP sides = setup;
    sides.doubleSided = 1;
    sides.facingPages = 1;
    ASSERT_EQ(ApplyDocumentSetup(&sides, kSetupKindSides, 0), lc::kNoErr);
    EXPECT_TRUE(IsFacing(S()));
    ExpectIntact();
    Leave();
    const std::vector<SEGMENT> objects = Objects(1);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(Val(objects[0].key), onTwo);
    // Changing the sides moves objects just as an odd insertion does: 2000 becomes -10240.
    EXPECT_EQ(Val(objects[0].bounds.left), 2000 - kWidth);
    Enter();
}

// ---- Guides ---------------------------------------------------------------------------------

TEST(PageGuidesShiftTest, GuidesMoveAndSplitInTheirOrder)
{
    PageRecord page{};
    // The values test the edges: 0 lies on the spine, and 32000 is close to the largest 16-bit
    // value, 32767.
    const std::int16_t guides[] = {-5000, 0, 300, 32000};
    for (std::size_t i = 0; i < 4; ++i)
        SetPageGuide(&page, GuideAxis::Vertical, i, guides[i]);
    SetPageGuideCount(&page, GuideAxis::Vertical, 4);
    SetPageGuide(&page, GuideAxis::Horizontal, 0, 700);
    SetPageGuideCount(&page, GuideAxis::Horizontal, 1);

    PageRecord left = page;
    // Edits the record in place, hence the copies. A guide on the spine counts as left: false
    // keeps -5000 and 0, true keeps 300 and 32000.
    KeepGuidesOfSide(&left, false);
    EXPECT_EQ(Guides(left), (std::vector<std::int16_t>{-5000, 0}));
    PageRecord right = page;
    KeepGuidesOfSide(&right, true);
    EXPECT_EQ(Guides(right), (std::vector<std::int16_t>{300, 32000}));
    EXPECT_EQ(GetPageGuideCount(right, GuideAxis::Horizontal), 1) << "horizontal guides stay";

    PageRecord moved = page;
    // 32000 + 1000 = 33000 does not fit in 16 bits, so that guide is dropped instead of wrapping
    // round to a negative position. The others move and keep their order.
    ShiftPageGuides(&moved, 1000, true, false);
    EXPECT_EQ(Guides(moved), (std::vector<std::int16_t>{-4000, 1000, 1300}))
        << "a guide pushed out of range is dropped";
    EXPECT_EQ(GetPageGuide(moved, GuideAxis::Horizontal, 0), 700);

    // A damaged count reads no further than the slots.
    PageRecord damaged = page;
    // The count comes from the record and may be far above the 120 slots; it has to be limited
    // before it is used as a loop bound.
    SetPageGuideCount(&damaged, GuideAxis::Vertical, 30000);
    ShiftPageGuides(&damaged, 1, true, true);
    EXPECT_LE(GetPageGuideCount(damaged, GuideAxis::Vertical), 120);
}

// ---- Benchmark -------------------------------------------------------------------------------

// 500 pages more would pass the 999-page limit; 499 fill the publication.
TEST_F(PageManagementTest, InsertingFourHundredNinetyNinePagesIntoFiveHundred)
{
    Make(kFacing, 500);
    const auto start = std::chrono::steady_clock::now();
    // Inserting in front of page 251 leaves 250 pages to renumber, and since 499 is odd they also
    // change sides, so the measured time includes that work.
    ASSERT_EQ(InsertPageRecords(251, 499, m_pub.MasterIds()[0], m_pub.MasterIds()[1]),
              lc::kNoErr);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    // The time is only printed: no limit is tested, so a slow machine cannot fail this test. The
    // clock was read before the integrity check, which is therefore not included.
    std::printf("insert 499 pages into 500: %lld ms\n", static_cast<long long>(ms));
    EXPECT_EQ(Val(S().pageCount), 999);
    ExpectIntact();
}

}  // namespace
