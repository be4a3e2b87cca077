// Pages inserted into a publication with a left and a right master, each master's page part
// marked by one vertical guide (100 left, 200 right) so that a new page shows which template it
// came from.
#include "store/PageInsertion.h"

#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "store/Segment.h"
#include "store/services/ViewServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/base/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// These bits belong to the options word of the settings, while kRightToLeft goes into
// pageSideBits. kFacing and kRightToLeft share the value 0x0002, so putting one in the other's
// word would compile and quietly change the page sides.
constexpr std::uint16_t kDoubleSided = 0x0001;
constexpr std::uint16_t kFacing = 0x0002;
constexpr std::uint16_t kRightToLeft = 0x0002;   // page-side word 2452
constexpr std::int16_t kLeftGuide = 100;
constexpr std::int16_t kRightGuide = 200;
constexpr std::int16_t kViewWord12 = 111;
constexpr std::int16_t kViewWord14 = 222;

// The offset counts bytes, not words: Word(page, 4) reads bytes 4 and 5, low byte first. The
// caller must keep at + 1 inside the record.
std::uint16_t Word(const PageRecord& page, std::size_t at)
{
    return lc::LoadLE16(PageBytes(page) + at);
}

// The publication: masters {left, right}, `pages` pages of its own, options and page order.
class Pub {
public:
    // Masters come before pages because AddPages is given the last master's id, and EditMaster
    // runs last because it needs the master list to exist. Masters must be 1 or 2: with 0, back()
    // would run on an empty vector, and above 2 the range would run past the end of kinds. With 1
    // only the left master exists.
    lc::ErrCode Make(std::uint16_t options, int pages, bool rtl = false, int masters = 2)
    {
        if (lc::ErrCode err = m_fixture.Build(); err != lc::kNoErr)
            return err;
        ViewServices view = servicetest::QuietView();
        // 111 and 222 differ from the other values the fixture writes, so finding them in words 12
        // and 14 of a new page shows that they came from this service.
        view.newPageViewWords = [](std::int16_t* word12, std::int16_t* word14) {
            *word12 = kViewWord12;
            *word14 = kViewWord14;
        };
        if (lc::ErrCode err = RegisterServices(view); err != lc::kNoErr)
            return err;
        const std::vector<std::uint16_t> kinds = {kMasterKindLeft, kMasterKindRight};
        m_masters = m_fixture.AddMasters(
            std::vector<std::uint16_t>(kinds.begin(), kinds.begin() + masters));
        m_pages = m_fixture.AddPages(pages, m_masters.back());
        {
            // The braces end the change object, and with it the reference s, before the masters
            // are edited.
            CurrentPubChange change;
            DEFAULTSREC& s = change->settings;
            s.options = options;
            s.pageSideBits = rtl ? kRightToLeft : 0;
            s.firstPageNumber = 1;
            s.currentPage = 1;
        }
        for (int i = 0; i < masters; ++i)
            if (lc::ErrCode err = EditMaster(i); err != lc::kNoErr)
                return err;
        return lc::kNoErr;
    }

    // Master i gets one vertical guide, 100 on the left master and 200 on the right one, and a
    // view kind of its own.
    lc::ErrCode EditMaster(int i) const
    {
        HSTORELIST list = 0;
        if (lc::ErrCode err = FSOpenList(Store(), CurrentPub().settings.masterListId, 1, &list);
            err != lc::kNoErr)
            return err;
        // A null element is not an early return: control still reaches the close below, and the
        // caller gets kErrRefused.
        auto* master = reinterpret_cast<MasterPageRecord*>(FSLockElement(list, i, 0));
        if (master) {
            SetPageGuide(&master->page, GuideAxis::Vertical, 0, i == 0 ? kLeftGuide : kRightGuide);
            SetPageGuideCount(&master->page, GuideAxis::Vertical, 1);
            master->page.flags |= kPageOwnGuides;   // cleared in the template of a master id
            // Words 4 and 8 get 3 and 9 because new pages are expected to hold 7 and 0 there; a
            // plain copy of the master would show up at once.
            lc::StoreLE16(PageBytes(&master->page) + 4, 3);
            lc::StoreLE16(PageBytes(&master->page) + 8, 9);
            lc::IgnoreCode(MarkListDirty(list), "test");
        }
        lc::IgnoreCode(FSCloseList(list), "test");
        // The list is closed by now, so the pointer is only tested for null and not followed.
        return master ? lc::kNoErr : lc::kErrRefused;
    }

    // Returns copies, so the result outlives the list handle and still shows the old state after a
    // later insert. A list that won't open gives an empty vector, which the callers' size checks
    // catch.
    std::vector<PageRecord> Pages() const
    {
        std::vector<PageRecord> out;
        HSTORELIST list = 0;
        if (FSOpenList(Store(), CurrentPub().settings.pageListId, 0, &list) != lc::kNoErr)
            return out;
        const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
        for (std::int32_t i = 0; i < count; ++i) {
            PageRecord page{};
            // An element that can't be locked still adds a zeroed record, so the vector's size
            // stays equal to the element count and indexes keep their meaning.
            if (const std::uint8_t* p = FSLockElement(list, i, 0))
                std::memcpy(&page, p, sizeof page);
            out.push_back(page);
        }
        lc::IgnoreCode(FSCloseList(list), "test");
        return out;
    }

    // The number of lists of SEGMENT records the store holds (ids 1..400 looked at).
    int ObjectListCount() const
    {
        int count = 0;
        for (std::int16_t id = 1; id <= 400; ++id) {
            HSTORELIST list = 0;
            // An id that doesn't open is simply skipped, so gaps in the numbering do no harm.
            if (FSOpenList(Store(), id, 0, &list) != lc::kNoErr)
                continue;
            if (FSGetListType(list) == kSegmentRecordType)
                ++count;
            lc::IgnoreCode(FSCloseList(list), "test");
        }
        return count;
    }

    // Opening the list is the whole test, and any failure to open counts as absent. The handle is
    // closed again at once.
    bool ListExists(std::int16_t id) const
    {
        HSTORELIST list = 0;
        if (FSOpenList(Store(), id, 0, &list) != lc::kNoErr)
            return false;
        lc::IgnoreCode(FSCloseList(list), "test");
        return true;
    }

    HSTORE Store() const { return m_fixture.Store(); }
    const std::vector<std::int32_t>& Masters() const { return m_masters; }
    const std::vector<std::int32_t>& PageIds() const { return m_pages; }

private:
    PubFixture m_fixture;
    std::vector<std::int32_t> m_masters;
    // Ids of the pages Make added. Pages from InsertPages are not entered here, so a test can find
    // the old records again after an insert.
    std::vector<std::int32_t> m_pages;
};

std::int16_t FirstGuide(const PageRecord& page)
{
    return GetPageGuide(page, GuideAxis::Vertical, 0);
}

TEST(PageInsertionTest, NoMasterTakesMastersOneAndTwoAsThePagesOwn)
{
    Pub pub;
    ASSERT_EQ(pub.Make(kDoubleSided | kFacing, 0), lc::kNoErr);
    // Taken after Make, so lists the fixture itself created are part of the baseline.
    const int listsBefore = pub.ObjectListCount();
    ASSERT_EQ(InsertPages(1, 4, kNoMasterPageId, kNoMasterPageId), lc::kNoErr);
    // The unary plus hands the macro a promoted copy of the field instead of a reference into the
    // record.
    EXPECT_EQ(+CurrentPub().settings.pageCount, 4);
    const std::vector<PageRecord> pages = pub.Pages();
    ASSERT_EQ(pages.size(), 4u);
    std::vector<std::int16_t> lists;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        const PageRecord& page = pages[i];
        // Page 1 is a right page: master 2; page 2 a left page: master 1.
        EXPECT_EQ(FirstGuide(page), i % 2 == 0 ? kRightGuide : kLeftGuide);
        EXPECT_EQ(page.flags & kPageIsMaster, 0);
        EXPECT_NE(page.flags & kPageMasterItemsShown, 0);
        EXPECT_NE(page.flags & kPageOwnGuides, 0);
        EXPECT_TRUE(PageKeepsOwnLayout(page, 0));
        EXPECT_TRUE(PageKeepsOwnLayout(page, 1));
        EXPECT_EQ(+page.masterId, kNoMasterPageId);
        // The master held 3 and 9 in words 4 and 8, so 7 and 0 show that insertion sets these
        // words itself.
        EXPECT_EQ(Word(page, 4), 7);
        EXPECT_EQ(Word(page, 8), 0);
        EXPECT_EQ(Word(page, 10), 0);
        EXPECT_EQ(Word(page, 12), kViewWord12);
        EXPECT_EQ(Word(page, 14), kViewWord14);
        EXPECT_TRUE(pub.ListExists(page.objectListId));
        // The page is built from a master's content but must not inherit that master's id.
        EXPECT_NE(+page.id, pub.Masters()[0]);
        EXPECT_NE(+page.id, pub.Masters()[1]);
        lists.push_back(page.objectListId);
    }
    // Each pair is compared once, six pairs for four pages. Two pages naming the same list would
    // share their objects.
    for (std::size_t i = 0; i < lists.size(); ++i)
        for (std::size_t j = i + 1; j < lists.size(); ++j)
            EXPECT_NE(lists[i], lists[j]);
    EXPECT_EQ(pub.ObjectListCount(), listsBefore + 4);
}

TEST(PageInsertionTest, GivenMastersAreAppliedAndTheirGuidesFollowOnEntry)
{
    Pub pub;
    ASSERT_EQ(pub.Make(kDoubleSided | kFacing, 0), lc::kNoErr);
    const std::int32_t left = pub.Masters()[0];
    const std::int32_t right = pub.Masters()[1];
    ASSERT_EQ(InsertPages(1, 2, left, right), lc::kNoErr);
    const std::vector<PageRecord> pages = pub.Pages();
    ASSERT_EQ(pages.size(), 2u);
    // The arguments run left, then right, but page 1 is a right page, so the first record names
    // the second argument.
    EXPECT_EQ(+pages[0].masterId, right);
    EXPECT_EQ(+pages[1].masterId, left);
    for (const PageRecord& page : pages) {
        // EditMaster set this flag on both masters, so a zero here means it was cleared and not
        // merely never set.
        EXPECT_EQ(page.flags & kPageOwnGuides, 0);
        EXPECT_FALSE(PageKeepsOwnLayout(page, 0));
        EXPECT_FALSE(PageKeepsOwnLayout(page, 1));
    }
    // Only the side given as -5 keeps the master's layout as its own.
    ASSERT_EQ(InsertPages(3, 2, kNoMasterPageId, right), lc::kNoErr);
    // The new pages are numbers 3 and 4, at indexes 2 and 3. Page 3 is a right page and takes the
    // given master; page 4 is a left page, the side passed without one.
    const std::vector<PageRecord> more = pub.Pages();
    EXPECT_EQ(+more[2].masterId, right);
    EXPECT_EQ(+more[3].masterId, kNoMasterPageId);
    EXPECT_NE(more[3].flags & kPageOwnGuides, 0);
    EXPECT_EQ(FirstGuide(more[3]), kLeftGuide);
}

// Which master's template each new page takes, by the page sides of the publication.
struct SideCase {
    const char* what;
    std::uint16_t options;
    bool rtl;
    std::vector<std::int16_t> guides;   // the first guide of pages 1, 2, 3, 4
};

TEST(PageInsertionTest, EachPageTakesTheTemplateOfItsSide)
{
    // Double-sided pages alternate starting with the right master, with or without facing pages.
    // Single-sided ones all take the right master. Right to left swaps the two, so 200, 100, 200,
    // 100 becomes 100, 200, 100, 200.
    const SideCase cases[] = {
        {"facing", kDoubleSided | kFacing, false, {200, 100, 200, 100}},
        {"double-sided", kDoubleSided, false, {200, 100, 200, 100}},
        {"single-sided", 0, false, {200, 200, 200, 200}},
        {"double-sided right to left", kDoubleSided | kFacing, true, {100, 200, 100, 200}},
        {"single-sided right to left", 0, true, {100, 100, 100, 100}},
    };
    for (const SideCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new publication for each case, so page numbers start at 1 again and no pages carry
        // over.
        Pub pub;
        ASSERT_EQ(pub.Make(c.options, 0, c.rtl), lc::kNoErr);
        ASSERT_EQ(InsertPages(1, 4, kNoMasterPageId, kNoMasterPageId), lc::kNoErr);
        std::vector<std::int16_t> guides;
        for (const PageRecord& page : pub.Pages())
            guides.push_back(FirstGuide(page));
        EXPECT_EQ(guides, c.guides);
    }
}

TEST(PageInsertionTest, PagesGoInAtTheirNumberAndTheCurrentPageKeepsItsRecord)
{
    Pub pub;
    ASSERT_EQ(pub.Make(kDoubleSided, 3), lc::kNoErr);
    {
        CurrentPubChange change;
        change->settings.firstPageNumber = 5;   // pages 5, 6, 7
        change->settings.currentPage = 6;
    }
    ASSERT_EQ(InsertPages(6, 2, kNoMasterPageId, kNoMasterPageId), lc::kNoErr);
    const std::vector<PageRecord> pages = pub.Pages();
    ASSERT_EQ(pages.size(), 5u);
    // Old pages 5, 6 and 7 sat at indexes 0, 1 and 2. Two pages inserted at number 6 take indexes
    // 1 and 2, which pushes the old second and third records to 3 and 4.
    EXPECT_EQ(+pages[0].id, pub.PageIds()[0]);
    EXPECT_EQ(+pages[3].id, pub.PageIds()[1]);
    EXPECT_EQ(+pages[4].id, pub.PageIds()[2]);
    EXPECT_EQ(FirstGuide(pages[1]), kLeftGuide);    // page 6
    EXPECT_EQ(FirstGuide(pages[2]), kRightGuide);   // page 7
    EXPECT_EQ(+CurrentPub().settings.pageCount, 5);
    // Page 6 is now page 8.
    EXPECT_EQ(+CurrentPub().settings.currentPage, 8);

    // Pages after the current one, or a master page on show, leave the number alone.
    ASSERT_EQ(InsertPages(10, 1, kNoMasterPageId, kNoMasterPageId), lc::kNoErr);
    EXPECT_EQ(+CurrentPub().settings.currentPage, 8);
    {
        CurrentPubChange change;
        change->settings.currentPage = 1;
        change->settings.options916 |= kDefaultsOnMasterPage;
    }
    ASSERT_EQ(InsertPages(5, 1, kNoMasterPageId, kNoMasterPageId), lc::kNoErr);
    EXPECT_EQ(+CurrentPub().settings.currentPage, 1);
    // 3 pages at the start, then 2, 1 and 1 inserted.
    EXPECT_EQ(+CurrentPub().settings.pageCount, 7);
}

TEST(PageInsertionTest, RefusalsChangeNothing)
{
    struct Bad {
        const char* what;
        std::int16_t first;
        std::int16_t count;
        // Passed as the left master; the right one is always kNoMasterPageId. The unknown id is
        // refused even though the single page asked for, page 1, is a right page and would not use
        // it.
        std::int32_t left;
        int masters;
        lc::ErrCode code;
    };
    // The publication has pages 1 to 3, so valid insert positions are 1 to 4, and 5 would leave a
    // gap. For the limit, 3 + 997 = 1000, one too many.
    const Bad cases[] = {
        {"no page", 1, 0, kNoMasterPageId, 2, lc::kErrRefused},
        {"before the first page", 0, 1, kNoMasterPageId, 2, lc::kErrRefused},
        {"beyond the page after the last", 5, 1, kNoMasterPageId, 2, lc::kErrRefused},
        {"more than 999 pages", 4, 997, kNoMasterPageId, 2, lc::kErrRefused},
        {"a master that is not there", 1, 1, 0x7654321, 2, kErrStoreNoId},
        {"masters 1 and 2 without master 2", 1, 1, kNoMasterPageId, 1, kErrStoreNoElement},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        Pub pub;
        ASSERT_EQ(pub.Make(kDoubleSided | kFacing, 3, false, c.masters), lc::kNoErr);
        const int lists = pub.ObjectListCount();
        // This must be a copy, not a reference, or the memcmp below would compare the settings
        // with themselves.
        const DEFAULTSREC before = CurrentPub().settings;
        EXPECT_EQ(InsertPages(c.first, c.count, c.left, kNoMasterPageId), c.code);
        EXPECT_EQ(std::memcmp(&before, &CurrentPub().settings, sizeof before), 0);
        EXPECT_EQ(pub.Pages().size(), 3u);
        EXPECT_EQ(pub.ObjectListCount(), lists);
    }
    // 996 more pages make 999: allowed.
    Pub pub;
    ASSERT_EQ(pub.Make(0, 3), lc::kNoErr);
    EXPECT_EQ(InsertPages(4, 996, kNoMasterPageId, kNoMasterPageId), lc::kNoErr);
    EXPECT_EQ(+CurrentPub().settings.pageCount, 999);
}

TEST(PageInsertionTest, AListOfAnotherRecordSizeIsRefused)
{
    Pub pub;
    ASSERT_EQ(pub.Make(kDoubleSided, 1), lc::kNoErr);
    std::int16_t objects = -1;
    ASSERT_EQ(FSNewList(pub.Store(), kSegmentRecordType, &objects), lc::kNoErr);
    CurrentPubChange()->settings.pageListId = objects;
    // Counted after the spare segment list was made, so that list belongs to the baseline.
    const int lists = pub.ObjectListCount();
    EXPECT_EQ(InsertPages(1, 1, kNoMasterPageId, kNoMasterPageId), kErrStoreWrongType);
    EXPECT_EQ(pub.ObjectListCount(), lists);
    EXPECT_EQ(+CurrentPub().settings.pageCount, 1);
}

TEST(PageInsertionTest, AMissingViewTableChangesNothing)
{
    Pub pub;
    ASSERT_EQ(pub.Make(kDoubleSided, 1), lc::kNoErr);
    // Must follow Make, which registers the services. Inserting at page 2 of a one-page
    // publication is otherwise valid, so the error can only be about the missing service.
    UnregisterAllServices();
    EXPECT_EQ(InsertPages(2, 1, kNoMasterPageId, kNoMasterPageId), kErrServiceMissing);
    EXPECT_EQ(+CurrentPub().settings.pageCount, 1);
    EXPECT_EQ(pub.Pages().size(), 1u);
}

// Fail the n-th store call until none fails: the page count always equals the records in the
// page list, every page names an object list of its own, and no object list is left behind.
TEST(PageInsertionTest, AFailedInsertLeavesNoListBehind)
{
    // The loop has no upper bound; it ends at the first n larger than the number of store calls an
    // insert makes. Each round builds a new publication, so an earlier partial insert can't affect
    // the next.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        Pub pub;
        ASSERT_EQ(pub.Make(kDoubleSided | kFacing, 2), lc::kNoErr);
        const int listsBefore = pub.ObjectListCount();
        // Armed only after setup and the baseline count, and disarmed right after the insert, so
        // the fault can hit nothing but calls made by InsertPages.
        FSFaults().Arm(n, lc::FaultRepeat::Once);
        const lc::ErrCode err = InsertPages(2, 3, kNoMasterPageId, kNoMasterPageId);
        const int injected = FSFaults().Disarm();
        const std::vector<PageRecord> pages = pub.Pages();
        EXPECT_EQ(static_cast<std::size_t>(CurrentPub().settings.pageCount), pages.size());
        int made = 0;
        for (const PageRecord& page : pages)
            if (page.objectListId != -1) {
                EXPECT_TRUE(pub.ListExists(page.objectListId));
                ++made;
            }
        EXPECT_EQ(pub.ObjectListCount(), listsBefore + made);
        // A failed insert may keep the pages it finished. With one done, made is 1, the page list
        // holds 3 records and there is one more object list than before. The sum also requires
        // that Make's two pages have no object list.
        EXPECT_EQ(static_cast<int>(pages.size()), 2 + made);
        if (err == lc::kNoErr) {
            // Success with a fault injected means the insert got past that failure, so the loop
            // goes on. Only success with nothing injected shows that n is past the last call.
            if (injected == 0) {
                EXPECT_EQ(made, 3);
                EXPECT_GT(n, 10);   // every call of the three pages was failed once
                break;
            }
        } else {
            // An error must come from the injected fault; one with a count of 0 would be a failure
            // of the insert's own.
            EXPECT_EQ(injected, 1);
        }
    }
}

}  // namespace
