// The document setup read from and written into the state record of a publication with a pair
// of masters and three pages on a letter-size spread, and the ruler guides of its records moved
// to a new page size.
#include "store/DocSetup.h"

#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "store/Predicates.h"
#include "store/Segment.h"
#include "store/services/ToolsServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Guides = std::vector<std::int16_t>;

constexpr std::uint16_t kSpreadOptions = 0x312F;   // double-sided, facing, portrait and more

// The count lives in a function-local static so that the capture-free lambda registered in SetUp
// can raise it and the tests can read it. It outlives a single test, which is why SetUp sets it
// back to 0.
int& ViewScaleLimits()
{
    static int count = 0;
    return count;
}

// Writes the guides in the order given, then both counts. Entries past a count keep their old
// bytes, so an empty vector just sets that count to 0, and GuidesOf stops at the count.
void SetGuides(PageRecord* page, const Guides& vertical, const Guides& horizontal)
{
    for (std::size_t i = 0; i < vertical.size(); ++i)
        SetPageGuide(page, GuideAxis::Vertical, i, vertical[i]);
    for (std::size_t i = 0; i < horizontal.size(); ++i)
        SetPageGuide(page, GuideAxis::Horizontal, i, horizontal[i]);
    SetPageGuideCount(page, GuideAxis::Vertical, static_cast<std::int16_t>(vertical.size()));
    SetPageGuideCount(page, GuideAxis::Horizontal, static_cast<std::int16_t>(horizontal.size()));
}

Guides GuidesOf(const PageRecord& page, GuideAxis axis)
{
    Guides out;
    const std::int16_t count = GetPageGuideCount(page, axis);
    for (std::int16_t i = 0; i < count; ++i)
        out.push_back(GetPageGuide(page, axis, static_cast<std::size_t>(i)));
    return out;
}

// Each test starts from a fresh publication whose current settings and stored lists agree on a
// 12240 x 15840 spread. Tests change the stored records through EditStoredPart, the state through
// CurrentPubChange, and then compare both after ApplyDocSetup.
class DocSetupTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        ViewScaleLimits() = 0;
        ToolsServices tools = servicetest::QuietTools();
        tools.computeMaxViewScale = [] { ++ViewScaleLimits(); };
        ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
        m_masters = m_pub.AddMasters({kMasterKindLeft, kMasterKindRight});
        m_pages = m_pub.AddPages(3, m_masters[1]);
        CurrentPubChange change;
        DEFAULTSREC& s = change->settings;
        s.options = kSpreadOptions;
        s.firstPageNumber = 1;
        // Must equal the number of pages added above: GetDocSetup reports the pages that exist and
        // ApplyDocSetup writes its page count into this word. With another value, applying the
        // setup just read would alter the settings.
        s.setupWord54 = 3;
        // The two pages meet at x = 0 and mirror each other. The inside margin of 1440 lies next
        // to that line and the outside margin of 1080 at the far edge, so the right text area ends
        // at 12240 - 1080 = 11160. Heights are split around 0, giving a text top of -7920 + 1080 =
        // -6840.
        s.leftPage = ShortRect{-12240, -7920, 0, 7920};
        s.rightPage = ShortRect{0, -7920, 12240, 7920};
        s.leftMargins = ShortRect{-11160, -6840, -1440, 6840};
        s.rightMargins = ShortRect{1440, -6840, 11160, 6840};
        // Same rectangle that ApplyDocSetup writes, so applying an unchanged setup leaves the
        // settings byte for byte equal.
        s.pasteboardLimit = ShortRect{-32766, -32766, 32766, 32766};
        std::strcpy(s.targetDevice, "Office printer");
        std::strcpy(s.targetDriver, "PSCRIPT");
        std::strcpy(s.targetPort, "LPT1:");
    }

    // The stored page part of record `index` of the master list (master) or the page list.
    PageRecord StoredPart(bool master, std::int32_t index) const
    {
        const DEFAULTSREC& s = CurrentPub().settings;
        HSTORELIST list = 0;
        // Stays zeroed when the list cannot be opened or the element cannot be locked. The
        // function returns a value, so the ASSERT macros, which return void, cannot be used here.
        PageRecord part{};
        if (FSOpenList(m_pub.Store(), master ? s.masterListId : s.pageListId, 0, &list) !=
            lc::kNoErr)
            return part;
        // A page list element begins with its PageRecord, while a master element holds it at the
        // offset of its page member. The bytes are copied before the list is closed, so the result
        // does not depend on the locked pointer.
        if (const std::uint8_t* p = FSLockElement(list, index, 0))
            std::memcpy(&part, p + (master ? offsetof(MasterPageRecord, page) : 0), sizeof part);
        lc::IgnoreCode(FSCloseList(list), "test");
        return part;
    }

    void EditStoredPart(bool master, std::int32_t index, const Guides& vertical,
                        const Guides& horizontal)
    {
        const DEFAULTSREC& s = CurrentPub().settings;
        HSTORELIST list = 0;
        ASSERT_EQ(FSOpenList(m_pub.Store(), master ? s.masterListId : s.pageListId, 1, &list),
                  lc::kNoErr);
        std::uint8_t* p = FSLockElement(list, index, 0);
        // A failed ASSERT returns from this helper alone; the calling test goes on with the
        // failure recorded.
        ASSERT_NE(p, nullptr);
        auto* part = reinterpret_cast<PageRecord*>(p + (master ? offsetof(MasterPageRecord, page)
                                                                : 0));
        SetGuides(part, vertical, horizontal);
        // The guides were written through the raw pointer, so the list has to be marked for the
        // store to learn of the change.
        ASSERT_EQ(MarkListDirty(list), lc::kNoErr);
        lc::IgnoreCode(FSCloseList(list), "test");
    }

    // Starts from the setup of the current state and replaces the page size alone. Margins, sides,
    // page numbers and printer names are therefore valid unless the test changes them. The
    // orientation field also stays as read, even if the new size has another shape.
    static DOCSETUP Setup(std::uint16_t width, std::uint16_t height)
    {
        DOCSETUP setup;
        EXPECT_EQ(GetDocSetup(&setup), lc::kNoErr);
        setup.width = width;
        setup.height = height;
        return setup;
    }

    PubFixture m_pub;
    std::vector<std::int32_t> m_masters;
    std::vector<std::int32_t> m_pages;
};

TEST_F(DocSetupTest, ReadsThePageFieldsOfTheStateRecord)
{
    // Differs from the 3 pages on purpose: the expected page count of 3 below shows that it is not
    // taken from this word.
    CurrentPubChange()->settings.setupWord54 = 7;   // the count asked for; 3 pages exist
    DOCSETUP setup;
    // Filled with a non-zero pattern so that a field GetDocSetup leaves unwritten fails its check
    // instead of passing by chance.
    std::memset(&setup, 0xA5, sizeof setup);
    ASSERT_EQ(GetDocSetup(&setup), lc::kNoErr);
    // The unary plus makes a temporary of the field, so the macro binds its reference to that and
    // not to a member inside the record.
    EXPECT_EQ(+setup.width, 12240);
    EXPECT_EQ(+setup.height, 15840);
    EXPECT_EQ(+setup.orientation, kSetupPortrait);
    EXPECT_EQ(+setup.firstPage, 1);
    EXPECT_EQ(+setup.pageCount, 3);
    EXPECT_EQ(+setup.topMargin, 1080);
    EXPECT_EQ(+setup.bottomMargin, 1080);
    EXPECT_EQ(+setup.insideMargin, 1440);
    EXPECT_EQ(+setup.outsideMargin, 1080);
    EXPECT_EQ(+setup.doubleSided, 1);
    EXPECT_EQ(+setup.facingPages, 1);
    EXPECT_STREQ(setup.targetDevice, "Office printer");
    EXPECT_STREQ(setup.targetDriver, "PSCRIPT");
    EXPECT_STREQ(setup.targetPort, "LPT1:");
    // The fields it does not know are cleared.
    EXPECT_EQ(+setup.dialogWord, 0);
    EXPECT_EQ(+setup.numberingWord, 0);
    for (const std::uint8_t b : setup.reserved30)
        EXPECT_EQ(b, 0);
    for (const std::uint8_t b : setup.reserved832)
        EXPECT_EQ(b, 0);
    EXPECT_EQ(GetDocSetup(nullptr), lc::kErrRefused);
}

// An unchanged setup must leave every guide where it is and the store without pending changes, yet
// the view scale limit is still computed once.
TEST_F(DocSetupTest, TheSetupReadBackChangesNothing)
{
    EditStoredPart(true, 1, {1000, 6300, -1000}, {-7000, 0});
    // Commits the guide edit first; otherwise FSHasChanges below would report the test's own
    // change.
    ASSERT_EQ(FSCommit(m_pub.Store()), lc::kNoErr);
    const DEFAULTSREC before = CurrentPub().settings;
    DOCSETUP setup;
    ASSERT_EQ(GetDocSetup(&setup), lc::kNoErr);
    ASSERT_EQ(ApplyDocSetup(&setup), lc::kNoErr);
    EXPECT_EQ(std::memcmp(&before, &CurrentPub().settings, sizeof before), 0);
    EXPECT_EQ(FSHasChanges(m_pub.Store()), 0);
    EXPECT_EQ(ViewScaleLimits(), 1);
}

TEST_F(DocSetupTest, ThePageCountAskedForIsKeptApartFromThePages)
{
    DOCSETUP setup;
    ASSERT_EQ(GetDocSetup(&setup), lc::kNoErr);
    setup.pageCount = 12;
    ASSERT_EQ(ApplyDocSetup(&setup), lc::kNoErr);
    // The number asked for goes into setupWord54, while pageCount keeps counting the 3 pages that
    // exist: applying a setup adds no pages.
    EXPECT_EQ(+CurrentPub().settings.setupWord54, 12);
    EXPECT_EQ(+CurrentPub().settings.pageCount, 3);
}

// The page rectangles and the option bits a setup gives. The spine stays at x = 0 with and
// without facing pages; vertically the pages are centred with unsigned halving.
struct RectCase {
    std::uint16_t width;
    std::uint16_t height;
    std::int32_t doubleSided;
    std::int32_t facing;
    ShortRect right;
    ShortRect left;
    std::uint16_t sideBits;   // double-sided, facing and portrait bits expected
};

TEST_F(DocSetupTest, PageRectanglesAndOptionBits)
{
    // Halving rounds down and the top takes the remainder: 15841 / 2 = 7920, so the page runs from
    // 7920 - 15841 = -7921 to 7920. A height of 65535 would be negative as a signed 16-bit value;
    // unsigned it gives -32768 to 32767, the full range of a coordinate.
    const RectCase cases[] = {
        {12240, 15840, 1, 1, {0, -7920, 12240, 7920}, {-12240, -7920, 0, 7920}, 0x0007},
        {12240, 15841, 1, 0, {0, -7921, 12240, 7920}, {-12240, -7921, 0, 7920}, 0x0005},
        {20000, 40001, 0, 0, {0, -20001, 20000, 20000}, {-20000, -20001, 0, 20000}, 0x0004},
        {1000, 65535, 0, 0, {0, -32768, 1000, 32767}, {-1000, -32768, 0, 32767}, 0x0004},
        {32767, 1000, 1, 1, {0, -500, 32767, 500}, {-32767, -500, 0, 500}, 0x0003},
        // Facing pages need double-sided; a square page is portrait.
        {5000, 5000, 0, 1, {0, -2500, 5000, 2500}, {-5000, -2500, 0, 2500}, 0x0004},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        DOCSETUP setup = Setup(c.width, c.height);
        // Small enough to leave a text area in every case, the shortest side being 1000.
        setup.insideMargin = setup.outsideMargin = setup.topMargin = setup.bottomMargin = 100;
        setup.doubleSided = c.doubleSided;
        setup.facingPages = c.facing;
        // Emptied before each case so that the check of the limit below proves that ApplyDocSetup
        // writes it.
        CurrentPubChange()->settings.pasteboardLimit = ShortRect{0, 0, 0, 0};
        ASSERT_EQ(ApplyDocSetup(&setup), lc::kNoErr);
        const DEFAULTSREC& s = CurrentPub().settings;
        EXPECT_TRUE(SameShortRect(s.rightPage, c.right));
        EXPECT_TRUE(SameShortRect(s.leftPage, c.left));
        // Bit 1 is double-sided, 2 facing and 4 portrait. The portrait bit follows the size and
        // not the orientation field: the 32767 x 1000 case is handed the portrait value read after
        // the tall page before it, and still expects 0x0003.
        EXPECT_EQ(s.options & 0x0007, c.sideBits);
        EXPECT_EQ(s.options & ~0x0007, kSpreadOptions & ~0x0007);   // the other bits stay
        EXPECT_EQ(+s.rightMargins.left, 100);
        EXPECT_EQ(+s.rightMargins.top, c.right.top + 100);
        EXPECT_EQ(+s.rightMargins.right, c.right.right - 100);
        EXPECT_EQ(+s.rightMargins.bottom, c.right.bottom - 100);
        EXPECT_EQ(+s.leftMargins.left, c.left.left + 100);
        EXPECT_EQ(+s.leftMargins.right, -100);
        // A state made from the defaults holds no limit; after the setup objects may lie
        // anywhere in the 16-bit plane short of its last unit.
        EXPECT_TRUE(SameShortRect(s.pasteboardLimit, ShortRect{-32766, -32766, 32766, 32766}));
        DOCSETUP back;
        ASSERT_EQ(GetDocSetup(&back), lc::kNoErr);
        EXPECT_EQ(+back.width, +c.width);
        EXPECT_EQ(+back.height, +c.height);
        EXPECT_EQ(+back.facingPages, c.sideBits & 0x0002 ? 1 : 0);
        EXPECT_EQ(+back.orientation, c.height >= c.width ? kSetupPortrait : kSetupLandscape);
    }
}

// With a 12240 wide page, the first box spans x 200 to 1200, inside the left edge, and the second
// 12440 to 13440, wholly past the right edge. Just the second may count as lying on the
// pasteboard.
TEST_F(DocSetupTest, ObjectsOnTheLeftOfASingleSidedPageStayOnThePage)
{
    DOCSETUP setup = Setup(12240, 15840);
    setup.doubleSided = 0;
    setup.facingPages = 0;
    ASSERT_EQ(ApplyDocSetup(&setup), lc::kNoErr);
    static_cast<void>(SetCurrentPageNumber(1, false));
    const ShortRect page = CurrentPub().settings.rightPage;
    SEGMENT seg{};
    SetSegKind(&seg, kSegKindBox);
    seg.bounds = ShortRect{static_cast<std::int16_t>(page.left + 200), -100,
                           static_cast<std::int16_t>(page.left + 1200), 100};
    EXPECT_FALSE(IsSegOnPasteboard(&seg));
    seg.bounds = ShortRect{static_cast<std::int16_t>(page.right + 200), -100,
                           static_cast<std::int16_t>(page.right + 1200), 100};
    EXPECT_TRUE(IsSegOnPasteboard(&seg));
}

TEST_F(DocSetupTest, RefusesASetupThatCannotBeLaidOutAndChangesNothing)
{
    struct Bad {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*spoil)(DOCSETUP*);
    };
    // Each entry spoils one rule of an otherwise usable setup. The margin cases sit right on the
    // limit: 4000 + 6000 equals the width of 10000, and 12000 + 0 equals the height, leaving no
    // text area. Width 32768 is one more than the largest width accepted by the rectangle test.
    const Bad cases[] = {
        {"width 0", [](DOCSETUP* s) { s->width = 0; }},
        {"width beyond the spread", [](DOCSETUP* s) { s->width = 32768; }},
        {"height 0", [](DOCSETUP* s) { s->height = 0; }},
        {"side margins fill the width",
         [](DOCSETUP* s) {
             s->insideMargin = 4000;
             s->outsideMargin = 6000;
         }},
        {"top and bottom fill the height",
         [](DOCSETUP* s) {
             s->topMargin = 12000;
             s->bottomMargin = 0;
         }},
        {"first page 0", [](DOCSETUP* s) { s->firstPage = 0; }},
        {"first page 10000", [](DOCSETUP* s) { s->firstPage = 10000; }},
        {"page count -1", [](DOCSETUP* s) { s->pageCount = -1; }},
        {"page count 1000", [](DOCSETUP* s) { s->pageCount = 1000; }},
    };
    // These guides would move at the new size, 11000 to 8797 and -7000 to -5080, so a setup
    // applied in part before being refused would show up as a change in the store.
    EditStoredPart(false, 0, {11000}, {-7000});
    ASSERT_EQ(FSCommit(m_pub.Store()), lc::kNoErr);
    const DocumentState before = CurrentPub();
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so one spoiled field cannot carry over into the next.
        DOCSETUP setup = Setup(10000, 12000);
        c.spoil(&setup);
        EXPECT_EQ(ApplyDocSetup(&setup), lc::kErrRefused);
        EXPECT_FALSE(IsDocSetupUsable(setup));
        EXPECT_EQ(std::memcmp(&before, &CurrentPub(), sizeof before), 0);
        EXPECT_EQ(FSHasChanges(m_pub.Store()), 0);
    }
    EXPECT_EQ(ApplyDocSetup(nullptr), lc::kErrRefused);
    // A refusal comes before the view scale limit is computed.
    EXPECT_EQ(ViewScaleLimits(), 0);
    // One twip of text area is enough.
    DOCSETUP narrow = Setup(10000, 12000);
    narrow.insideMargin = 4000;
    narrow.outsideMargin = 5999;
    narrow.topMargin = 11999;
    narrow.bottomMargin = 0;
    EXPECT_EQ(ApplyDocSetup(&narrow), lc::kNoErr);
}

TEST_F(DocSetupTest, UnterminatedPrinterNamesAreCut)
{
    DOCSETUP setup = Setup(12240, 15840);
    // Fills the whole field and leaves no terminator, so the copy has to stop at the field's size
    // and end the string itself.
    std::memset(setup.targetDevice, 'D', sizeof setup.targetDevice);
    std::memset(setup.targetPort, 'P', sizeof setup.targetPort);
    std::strcpy(setup.targetDriver, "short");
    ASSERT_EQ(ApplyDocSetup(&setup), lc::kNoErr);
    const DEFAULTSREC& s = CurrentPub().settings;
    EXPECT_EQ(std::strlen(s.targetDevice), 255u);
    EXPECT_EQ(std::strlen(s.targetPort), 255u);
    EXPECT_STREQ(s.targetDriver, "short");
    // Index 6 held the T of "PSCRIPT", both in the state and in the setup read from it, since
    // "short" and its terminator cover indexes 0 to 5. Copying either the string or the raw field
    // would leave that T behind.
    EXPECT_EQ(s.targetDriver[6], '\0');   // the rest of the field is cleared
}

// Guides keep their place relative to the page edges and margins: 12240 x 15840 with margins
// 1440 inside, 1080 outside, top and bottom becomes 10000 x 12000 with the same margins.
TEST_F(DocSetupTest, GuidesKeepTheirPlaceBetweenEdgesAndMargins)
{
    // Covers every zone on both pages: between spine and inside margin, on a margin, inside the
    // text area, between outside margin and edge, and beyond the edge.
    const Guides vertical = {1000, 1440, 6300, 11000, 11160, 11700, 13000,
                             0,    -1000, -11700, -12740};
    const Guides horizontal = {0, -7000, 6840, 3420};
    // Inside the text area guides scale: 6300 is halfway across the old 9720, so it goes halfway
    // across the new 7480, to 1440 + 3740 = 5180. For 11000 the result is 8796.87, rounded to
    // 8797. Outside it they keep their distance: 11700 stays 540 past the margin (8920 + 540 =
    // 9460), and 13000 stays 760 past the edge.
    const Guides movedVertical = {1000, 1440, 5180, 8797, 8920, 9460, 10760,
                                  0,    -1000, -9460, -10500};
    // The same rule on y: -7000 lies 920 below the top edge, giving -6000 + 920 = -5080, and 3420,
    // half of 6840, becomes half of 4920.
    const Guides movedHorizontal = {0, -5080, 4920, 2460};
    EditStoredPart(true, 0, vertical, horizontal);
    EditStoredPart(false, 2, vertical, horizontal);
    const PageRecord layoutBefore = StoredPart(false, 2);
    {
        // The state holds its own copies of a page and a master, which must move along with the
        // stored records. The braces end the change object before ApplyDocSetup runs.
        CurrentPubChange change;
        SetGuides(&change->page, vertical, horizontal);
        SetGuides(&change->master.page, vertical, horizontal);
    }
    const DOCSETUP setup = Setup(10000, 12000);
    ASSERT_EQ(ApplyDocSetup(&setup), lc::kNoErr);

    for (const PageRecord& part : {StoredPart(true, 0), StoredPart(false, 2), CurrentPub().page,
                                   CurrentPub().master.page}) {
        EXPECT_EQ(GuidesOf(part, GuideAxis::Vertical), movedVertical);
        EXPECT_EQ(GuidesOf(part, GuideAxis::Horizontal), movedHorizontal);
    }
    // Layout entries, side values and the rest of the record are carried.
    const PageRecord after = StoredPart(false, 2);
    // The two comparisons skip the bytes from kPageGuidesAt up to masterId, where the moved guides
    // lie.
    EXPECT_EQ(std::memcmp(PageBytes(layoutBefore), PageBytes(after), kPageGuidesAt), 0);
    EXPECT_EQ(std::memcmp(PageBytes(layoutBefore) + offsetof(PageRecord, masterId),
                          PageBytes(after) + offsetof(PageRecord, masterId),
                          sizeof(PageRecord) - offsetof(PageRecord, masterId)),
              0);
    EXPECT_EQ(ViewScaleLimits(), 1);
}

// The page size stays the same, so just the guides tied to a changed margin move: 1440 follows the
// inside margin to 2000, 11160 stays, and -6840 goes to -7920 + 500 = -7420.
TEST_F(DocSetupTest, MarginsAloneMoveTheGuidesToo)
{
    EditStoredPart(false, 0, {1440, 11160}, {-6840});
    DOCSETUP setup = Setup(12240, 15840);
    setup.insideMargin = 2000;
    setup.topMargin = 500;
    ASSERT_EQ(ApplyDocSetup(&setup), lc::kNoErr);
    const PageRecord part = StoredPart(false, 0);
    EXPECT_EQ(GuidesOf(part, GuideAxis::Vertical), (Guides{2000, 11160}));
    EXPECT_EQ(GuidesOf(part, GuideAxis::Horizontal), (Guides{-7420}));
}

// Fail the n-th store call until none fails: a failed setup leaves the state and every record
// as they were; one whose failure came in a call it may lose (a close) is applied whole.
TEST_F(DocSetupTest, AFailedMovePutsTheRecordsBack)
{
    EditStoredPart(true, 1, {11000}, {-7000});
    EditStoredPart(false, 0, {-11700}, {6840});
    EditStoredPart(false, 2, {13000}, {});
    const DocumentState before = CurrentPub();
    const PageRecord master = StoredPart(true, 1);
    const PageRecord page0 = StoredPart(false, 0);
    const PageRecord page2 = StoredPart(false, 2);
    const DOCSETUP setup = Setup(10000, 12000);
    auto same = [](const PageRecord& a, const PageRecord& b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    };
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        *CurrentPubChange() = before;
        // Set up again on every round, because a round whose failure was lost in a close has moved
        // the guides for good.
        EditStoredPart(true, 1, {11000}, {-7000});
        EditStoredPart(false, 0, {-11700}, {6840});
        EditStoredPart(false, 2, {13000}, {});
        // Armed after the edits and disarmed before the records are read back, so the calls
        // counted are those of ApplyDocSetup.
        FSFaults().Arm(n, lc::FaultRepeat::Once);
        const lc::ErrCode err = ApplyDocSetup(&setup);
        const int injected = FSFaults().Disarm();
        if (err != lc::kNoErr) {
            EXPECT_EQ(injected, 1);
            EXPECT_EQ(std::memcmp(&before, &CurrentPub(), sizeof before), 0);
            EXPECT_TRUE(same(master, StoredPart(true, 1)));
            EXPECT_TRUE(same(page0, StoredPart(false, 0)));
            EXPECT_TRUE(same(page2, StoredPart(false, 2)));
            continue;
        }
        EXPECT_EQ(GuidesOf(StoredPart(true, 1), GuideAxis::Vertical), (Guides{8797}));
        EXPECT_EQ(GuidesOf(StoredPart(false, 0), GuideAxis::Vertical), (Guides{-9460}));
        EXPECT_EQ(GuidesOf(StoredPart(false, 2), GuideAxis::Vertical), (Guides{10760}));
        EXPECT_EQ(+CurrentPub().settings.rightPage.right, 10000);
        // No failure injected means that n is past the last store call of a full run, so every
        // earlier call has had its turn. The loop ends here and nowhere else.
        if (injected == 0) {
            EXPECT_GT(n, 10);   // every list open, read and mark was failed once
            break;
        }
    }
}

TEST_F(DocSetupTest, AMasterListOfAnotherRecordSizeIsRefused)
{
    std::int16_t objects = -1;
    // A list of segment records takes the place of the master list. The setup must report the
    // wrong type and leave the settings as they were, though the setup itself is usable.
    ASSERT_EQ(FSNewList(m_pub.Store(), kSegmentRecordType, &objects), lc::kNoErr);
    CurrentPubChange()->settings.masterListId = objects;
    const DEFAULTSREC before = CurrentPub().settings;
    const DOCSETUP setup = Setup(10000, 12000);
    EXPECT_EQ(ApplyDocSetup(&setup), kErrStoreWrongType);
    EXPECT_EQ(std::memcmp(&before, &CurrentPub().settings, sizeof before), 0);
}

// With a store handle of 0 there are no lists to move, and the setup still succeeds on the state
// alone.
TEST_F(DocSetupTest, WithoutAStoreOnlyTheStateChanges)
{
    const DOCSETUP setup = Setup(10000, 12000);
    CurrentPubChange()->store = 0;
    ASSERT_EQ(ApplyDocSetup(&setup), lc::kNoErr);
    EXPECT_EQ(+CurrentPub().settings.rightPage.right, 10000);
    // Puts the handle back so that the state and the fixture name the same store again before
    // teardown.
    CurrentPubChange()->store = m_pub.Store();
}

TEST_F(DocSetupTest, AMissingToolsTableChangesNothing)
{
    const DOCSETUP setup = Setup(10000, 12000);
    // Comes after Setup has read the current values, so the missing table can affect ApplyDocSetup
    // alone. Its error must leave the settings untouched, although the page size would change
    // them.
    UnregisterAllServices();
    const DEFAULTSREC before = CurrentPub().settings;
    EXPECT_EQ(ApplyDocSetup(&setup), kErrServiceMissing);
    EXPECT_EQ(std::memcmp(&before, &CurrentPub().settings, sizeof before), 0);
}

}  // namespace
