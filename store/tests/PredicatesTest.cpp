/*
 * Checks the segment predicates (selection, deletion, pasteboard, left page), the page-number and
 * spread lookups, the move of a layer selection and the update of a text block's page. A fixture
 * builds a publication and makes it current, and the functions under test read that shared
 * document state, so a test writes the settings and the half-spread fields before it calls them.
 * Page-side answers depend on those fields matching the current page, hence the pairing of
 * MakeCurrent with SetCurrentPageNumber in the later tests. Many tests run a table of rows through
 * one loop and rewrite the state they vary for each row.
 */
#include "store/Predicates.h"

#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/base/ByteOrder.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

// Builds a record that belongs to no group, content or frame (keys -1) and sits on layer 1.
// Zeroing first gives the remaining fields a known value. The kind shares the flags field with the
// selected and deleted bits, so a test that assigns flags afterwards replaces the kind set here.
SEGMENT MakeSeg(std::uint8_t kind, ShortRect bounds = ShortRect{100, 100, 200, 200})
{
    SEGMENT seg;
    std::memset(&seg, 0, sizeof seg);
    SetSegKind(&seg, kind);
    seg.bounds = bounds;
    seg.groupKey = -1;
    seg.contentKey = -1;
    seg.frameKey = -1;
    seg.layerKey = 1;
    return seg;
}

// The fixture's spread: left page -12240..0, right page 0..12240, 0..15840 high.
class PredicateTest : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works on a publication
    // that failed to build.
    void SetUp() override { ASSERT_EQ(m_pub.Build(), lc::kNoErr); }
    // The tests set the spread up as the page-switching code would.
    DocumentState& G() { return *m_change; }
    PubFixture m_pub;
    // Declared after m_pub, so it is constructed after the publication fixture and destroyed
    // before it. G() hands out a reference into the state it gives access to, so the tests' writes
    // reach the functions under test directly.
    CurrentPubChange m_change;
};

// The last column shows how the top-level answer is reached. A selected object counts if it is not
// a group member; a selected group counts even as a member; an unselected member counts when its
// group is selected, unless it has a frame key or is frame content.
TEST_F(PredicateTest, FlagPredicatesReadTheirBits)
{
    struct Case {
        std::uint16_t flags;
        std::uint16_t flags2;
        std::uint16_t frameFlags;
        std::int32_t frameKey;
        int selected, deleted, proxyDeleted, nullDeleted, top;
    };
    // The deletion columns split by what else the record carries: the deleted bit with
    // kFrameIsContent reads as a deleted proxy, and the deleted bit with kind none as
    // null-deleted. Kind none without the deleted bit is neither.
    const Case cases[] = {
        {kSegKindBox, 0, 0, -1, 0, 0, 0, 0, 0},
        {kSegKindBox | kSegSelected, 0, 0, -1, 1, 0, 0, 0, 1},
        {kSegKindBox | kSegSelected, kSeg2GroupMember, 0, -1, 1, 0, 0, 0, 0},
        {kSegKindGroup | kSegSelected, kSeg2GroupMember, 0, -1, 1, 0, 0, 0, 1},
        {kSegKindBox, kSeg2GroupMember | kSeg2GroupSelected, 0, -1, 0, 0, 0, 0, 1},
        {kSegKindBox, kSeg2GroupMember | kSeg2GroupSelected, 0, 77, 0, 0, 0, 0, 0},
        {kSegKindBox, kSeg2GroupMember | kSeg2GroupSelected, kFrameIsContent, -1, 0, 0, 0, 0, 0},
        {kSegKindBox | kSegDeleted, 0, 0, -1, 0, 1, 0, 0, 0},
        {kSegKindBox | kSegDeleted, 0, kFrameIsContent, -1, 0, 1, 1, 0, 0},
        {kSegKindNone | kSegDeleted, 0, 0, -1, 0, 1, 0, 1, 0},
        {kSegKindNone, 0, 0, -1, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The kind passed here does not matter, because the row's flags value brings its own.
        SEGMENT seg = MakeSeg(0);
        seg.flags = c.flags;
        seg.flags2 = c.flags2;
        seg.frameFlags = c.frameFlags;
        seg.frameKey = c.frameKey;
        // std::hex stays in force on the stream, so std::dec is needed before the key, or -1 would
        // print as ffffffff.
        SCOPED_TRACE(testing::Message() << std::hex << c.flags << " " << c.flags2 << " "
                                        << c.frameFlags << " " << std::dec << c.frameKey);
        EXPECT_EQ(ExpIsSegSelected(&seg), c.selected);
        EXPECT_EQ(ExpIsSegDeleted(&seg), c.deleted);
        EXPECT_EQ(ExpIsProxyDeleted(&seg), c.proxyDeleted);
        EXPECT_EQ(ExpIsSegNullDeleted(&seg), c.nullDeleted);
        EXPECT_EQ(IsTopSegSelected(&seg), c.top);
    }
    // These three take a null record and answer 0, so callers may pass the result of a failed
    // lookup.
    EXPECT_EQ(ExpIsSegSelected(nullptr), 0);
    EXPECT_EQ(IsTopSegSelected(nullptr), 0);
    EXPECT_EQ(ExpIsLayerSelSegOnPage(nullptr), 0);
}

// The page edges are inclusive: a left edge at 12240 still touches the right page, while 12241 is
// past it. With the left page absent the spread starts at 0, so a right edge of -100 is off and 0
// is on. With the right page absent it ends at 0, and an object starting at 100 is off.
TEST_F(PredicateTest, PasteboardTestTouchingIsOnThePage)
{
    const struct {
        ShortRect bounds;
        std::int16_t leftAbsent;
        std::int16_t rightPresent;
        bool onPasteboard;
    } cases[] = {
        {{100, 100, 200, 200}, 0, 1, false},
        {{12240, 100, 12300, 200}, 0, 1, false},     // touches the right edge
        {{12241, 100, 12300, 200}, 0, 1, true},
        {{-12300, 100, -12240, 200}, 0, 1, false},   // touches the left edge
        {{-12300, 100, -12241, 200}, 0, 1, true},
        {{100, -300, 200, -1}, 0, 1, true},          // above the pages
        {{100, -300, 200, 0}, 0, 1, false},
        {{-500, 100, -100, 200}, 1, 1, true},        // left page absent: spread from the spine
        {{-500, 100, 0, 200}, 1, 1, false},
        {{100, 100, 200, 200}, 0, 0, true},          // right page absent: spread ends at the spine
    };
    for (const auto& c : cases) {
        // The two fields have opposite senses: 1 means missing for the left page and shown for the
        // right. Both are written for each row, so no row inherits the halves of the one before.
        G().leftPageAbsent = c.leftAbsent;
        G().rightPagePresent = c.rightPresent;
        SEGMENT seg = MakeSeg(kSegKindBox, c.bounds);
        EXPECT_EQ(IsSegOnPasteboard(&seg), c.onPasteboard)
            << c.bounds.left << "," << c.bounds.top << "," << c.bounds.right << ","
            << c.bounds.bottom << " absent " << c.leftAbsent << " present " << c.rightPresent;
        // For an object outside groups and frames the three entry points must agree; they differ
        // in result type, bool against 0 or 1.
        EXPECT_EQ(ExpIsSegOnPasteBd(&seg), c.onPasteboard ? 1 : 0);
        EXPECT_EQ(IsSegOnPasteBdInPlace(&seg), c.onPasteboard ? 1 : 0);
    }
}

// The stored left edge, 13000, lies past the page edge at 12240, while the service's bounds start
// at 12000 and so reach the page. The answer therefore tells which rectangle was used: false for
// the transformed one, true for the stored one.
TEST_F(PredicateTest, TransformedBoundsWidenAllButTextAndUnwrappedObjects)
{
    ToolsServices tools = servicetest::QuietTools();
    tools.getSegBounds = [](const SEGMENT*, ShortRect* out) {
        *out = ShortRect{12000, 100, 12500, 200};   // a rotation that reaches onto the page
        return true;
    };
    ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
    SEGMENT box = MakeSeg(kSegKindBox, ShortRect{13000, 100, 13100, 200});
    EXPECT_FALSE(IsSegOnPasteboard(&box));
    SEGMENT text = MakeSeg(kSegKindText, ShortRect{13000, 100, 13100, 200});
    EXPECT_TRUE(IsSegOnPasteboard(&text));
    // A nonzero wrapMode alone switches the same box back to its stored bounds.
    box.wrapMode = 1;
    EXPECT_TRUE(IsSegOnPasteboard(&box));

    // Tools that cannot compute the transformed bounds leave the stored ones.
    box.wrapMode = 0;
    ASSERT_EQ(RegisterServices(servicetest::QuietTools()), lc::kNoErr);
    EXPECT_TRUE(IsSegOnPasteboard(&box));

    // Without the tools the stored bounds stand too, and the missing table is recorded.
    UnregisterAllServices();
    // The record must be empty before the call, so that the code checked below can have come from
    // this call and not from an earlier failure. The predicate still gives a usable answer while
    // it records the missing table.
    lc::IgnoreCode(lc::Fail(lc::kNoErr), "clears the record of the last failure");
    EXPECT_TRUE(IsSegOnPasteboard(&box));
    EXPECT_EQ(lc::LastFailure().code, kErrServiceMissing);
}

// Each record's bounds contradict its stored bits, which shows which source was used. The member
// lies at 100..200 on the right page yet reads as pasteboard and left page from flags2; the
// content lies at 20000 yet reads as on a page from frameFlags.
TEST_F(PredicateTest, StoredBitsAnswerForMembersAndFrameContents)
{
    SEGMENT member = MakeSeg(kSegKindBox);   // lies on the right page
    member.flags2 = kSeg2GroupMember | kSeg2OnPasteboard | kSeg2LeftPage;
    member.groupKey = 5;
    EXPECT_EQ(ExpIsSegOnPasteBd(&member), 1);
    EXPECT_EQ(IsSegOnPasteBdInPlace(&member), 1);
    EXPECT_EQ(ExpIsSegOnLeftPage(&member), 1);
    // With the two position bits gone the member is on the page and not on the left, so a stale
    // bit left on a member would give a wrong answer whatever its bounds are.
    member.flags2 = kSeg2GroupMember;
    EXPECT_EQ(ExpIsSegOnPasteBd(&member), 0);
    EXPECT_EQ(IsSegOnPasteBdInPlace(&member), 0);
    EXPECT_EQ(ExpIsSegOnLeftPage(&member), 0);

    SEGMENT content = MakeSeg(kSegKindText, ShortRect{20000, 0, 20010, 10});
    content.frameKey = 9;
    content.frameFlags = kFrameLeftPage;
    EXPECT_EQ(ExpIsSegOnPasteBd(&content), 0);
    EXPECT_EQ(IsSegOnPasteBdInPlace(&content), 0);
    EXPECT_EQ(ExpIsSegOnLeftPage(&content), 1);
    content.frameFlags = kFrameOnPasteboard;
    EXPECT_EQ(ExpIsSegOnPasteBd(&content), 1);
    EXPECT_EQ(IsSegOnPasteBdInPlace(&content), 1);
    EXPECT_EQ(ExpIsSegOnLeftPage(&content), 0);

    // An object whose left edge sits on the spine is on the right page only.
    SEGMENT onSpine = MakeSeg(kSegKindBox, ShortRect{0, 100, 300, 200});
    EXPECT_EQ(ExpIsSegOnLeftPage(&onSpine), 0);
    // The comparison with the spine is strict: a left edge of -1 counts as the left page, and 0
    // does not.
    SEGMENT across = MakeSeg(kSegKindBox, ShortRect{-1, 100, 300, 200});
    EXPECT_EQ(ExpIsSegOnLeftPage(&across), 1);
}

// Places records against the end of a readable memory page whose neighbour has no access. A record
// that ends exactly at the border is read in full and answers 1; one with 100 readable bytes must
// answer 0 without crashing the process. This relies on a record being longer than 100 bytes.
TEST_F(PredicateTest, PasteboardPredicateRefusesUnreadableRecords)
{
    const long page = sysconf(_SC_PAGESIZE);
    void* map = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    auto* bytes = static_cast<std::uint8_t*>(map);
    // mprotect works on whole pages and needs an aligned start, which holds because mmap returns a
    // page-aligned address and the offset is one page.
    ASSERT_EQ(mprotect(bytes + page, page, PROT_NONE), 0);
    // A record far off the spread, so that a full read would answer 1.
    SEGMENT far = MakeSeg(kSegKindBox, ShortRect{30000, 30000, 30100, 30100});
    std::memcpy(bytes + page - sizeof far, &far, sizeof far);
    EXPECT_EQ(ExpIsSegOnPasteBd(reinterpret_cast<SEGMENT*>(bytes + page - sizeof far)), 1);
    // Copies just the first 100 bytes, since the rest of the record would fall into the
    // inaccessible page and the copy itself would fault.
    std::memcpy(bytes + page - 100, &far, 100);
    EXPECT_EQ(ExpIsSegOnPasteBd(reinterpret_cast<SEGMENT*>(bytes + page - 100)), 0);
    EXPECT_EQ(ExpIsSegOnPasteBd(nullptr), 0);
    EXPECT_EQ(IsSegOnPasteBdInPlace(nullptr), 0);
    munmap(map, 2 * page);
}

// The rows show which layer and position tests apply. An object selected by its own bit must be on
// the moving layer and is placed by its bounds, even as a member. Frame content with a selected
// holder, also on layer 1, is placed by its stored pasteboard bit, and so are a member of a
// selected group and a selected nested group: those have off-page bounds yet answer 1 while the
// bit is clear.
TEST_F(PredicateTest, LayerSelectionPredicateAnswersWithoutChangingTheRecord)
{
    constexpr std::int32_t kMoving = kMovingLayerKey;
    const ShortRect onPage{100, 100, 200, 200};
    const ShortRect offPage{20000, 100, 20100, 200};
    const struct {
        std::int32_t layer;
        std::uint16_t flags;
        std::uint16_t flags2;
        std::uint16_t frameFlags;
        ShortRect bounds;
        int expected;
    } cases[] = {
        {1, kSegKindBox | kSegSelected, 0, 0, onPage, 0},              // another layer
        {kMoving, kSegKindBox | kSegSelected, 0, 0, onPage, 1},
        {kMoving, kSegKindBox | kSegSelected, 0, 0, offPage, 0},
        {kMoving, kSegKindBox | kSegSelected, kSeg2GroupMember, 0, onPage, 1},
        {kMoving, kSegKindBox | kSegSelected, kSeg2GroupMember, 0, offPage, 0},
        {kMoving, kSegKindBox, 0, 0, onPage, 0},                       // unselected
        {1, kSegKindBox, 0, kFrameIsContent | kFrameHolderSelected, offPage, 1},
        {1, kSegKindBox, 0, kFrameIsContent | kFrameHolderSelected | kFrameOnPasteboard, onPage, 0},
        {kMoving, kSegKindBox, kSeg2GroupMember | kSeg2GroupSelected, 0, offPage, 1},
        {kMoving, kSegKindBox, kSeg2GroupMember | kSeg2GroupSelected | kSeg2OnPasteboard, 0,
         onPage, 0},
        {kMoving, kSegKindGroup | kSegSelected, kSeg2GroupMember, 0, offPage, 1},
    };
    for (const auto& c : cases) {
        SEGMENT seg = MakeSeg(0, c.bounds);
        seg.layerKey = c.layer;
        seg.flags = c.flags;
        seg.flags2 = c.flags2;
        seg.frameFlags = c.frameFlags;
        // Keeps the key in step with the membership bit, so no row describes a member without a
        // group.
        seg.groupKey = (c.flags2 & kSeg2GroupMember) != 0 ? 44 : -1;
        const SEGMENT before = seg;
        EXPECT_EQ(ExpIsLayerSelSegOnPage(&seg), c.expected)
            << std::hex << c.flags << " " << c.flags2 << " " << c.frameFlags << std::dec << " "
            << c.layer;
        // A byte comparison covers the whole record, so a predicate that altered a field and
        // failed to put it back would show up here.
        EXPECT_EQ(std::memcmp(&seg, &before, sizeof seg), 0);
    }
}

// Moves a and c, which are selected members on the moving layer, and leaves b on layer 3. The
// first call fails and the second succeeds with the same source, so the second also depends on the
// first having left the objects as they were.
TEST_F(PredicateTest, MovingALayerSelectionUngroupsOnlyAfterTheMoveSucceeded)
{
    auto selectedMember = [](SEGMENT* seg) {
        seg->flags |= kSegSelected;
        seg->flags2 = kSeg2GroupMember | kSeg2LeftPage;
        seg->groupKey = 44;
        seg->layerKey = kMovingLayerKey;
    };
    auto other = [](SEGMENT* seg) { seg->layerKey = 3; };
    HSTORELIST source = m_pub.PageObjects();
    const std::int32_t a = m_pub.AddObject(source, kSegKindBox, selectedMember);
    const std::int32_t b = m_pub.AddObject(source, kSegKindBox, other);
    const std::int32_t c = m_pub.AddObject(source, kSegKindLine, selectedMember);

    // A failing move (the target is read-only) leaves every object grouped in its place.
    HSTORELIST readOnly = 0;
    ASSERT_EQ(FSOpenList(m_pub.Store(), CurrentPub().master.page.objectListId, 0,
                         &readOnly),
              lc::kNoErr);
    EXPECT_NE(MoveLayerSelection(source, readOnly, -2), lc::kNoErr);
    ASSERT_EQ(FSCloseList(readOnly), lc::kNoErr);
    EXPECT_EQ(m_pub.KeysOf(source), (std::vector<std::int32_t>{a, b, c}));
    // Both movable objects are checked, because ungrouping them one by one before the failure
    // could leave just the first one changed.
    for (std::int32_t key : {a, c}) {
        auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(source, FSIndexOfId(source, key), 0));
        ASSERT_NE(seg, nullptr);
        // The unary plus passes a copy of the value. EXPECT_EQ takes its arguments by reference,
        // which not every record field can be bound to.
        EXPECT_EQ(+seg->groupKey, 44);
        EXPECT_EQ(+seg->flags2 & kSeg2GroupMember, kSeg2GroupMember);
    }

    HSTORELIST target = m_pub.MasterObjects();
    ASSERT_EQ(MoveLayerSelection(source, target, -2), lc::kNoErr);
    EXPECT_EQ(m_pub.KeysOf(source), (std::vector<std::int32_t>{b}));
    // The objects keep their keys and their relative order in the new list, which is why the loop
    // below can find them by the same keys.
    EXPECT_EQ(m_pub.KeysOf(target), (std::vector<std::int32_t>{a, c}));
    for (std::int32_t key : {a, c}) {
        auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(target, FSIndexOfId(target, key), 0));
        ASSERT_NE(seg, nullptr);
        EXPECT_EQ(+seg->groupKey, -1);
        // The position bits go together with the membership bit: they hold a member's stored
        // position, and a free object is placed by its bounds.
        EXPECT_EQ(+seg->flags2 & (kSeg2GroupMember | kSeg2LeftPage | kSeg2OnPasteboard), 0);
    }
    // A move onto the source list itself is refused with an error of its own, not treated as a
    // move that changes nothing.
    EXPECT_EQ(MoveLayerSelection(source, source, -2), kErrStoreBadArgument);
}

// ---- Page numbers and spreads ------------------------------------------------------------------

TEST_F(PredicateTest, PageNumbersAndIndexes)
{
    // With three pages numbered from 5, number 7 gives index 7 - 5 = 2. Numbers from 0x7FF0 up are
    // special: the first page number is not subtracted, and 0x7FF1 gives 1.
    const std::vector<std::int32_t> pages = m_pub.AddPages(3, kNoMasterPageId);
    G().settings.firstPageNumber = 5;
    EXPECT_EQ(PageNumberToIndex(5), 0);
    EXPECT_EQ(PageNumberToIndex(7), 2);
    EXPECT_EQ(PageNumberToIndex(0x7FF0), 0);
    EXPECT_EQ(PageNumberToIndex(0x7FF1), 1);

    HSTORELIST list = 0;
    ASSERT_EQ(FSOpenList(m_pub.Store(), G().settings.pageListId, 0, &list), lc::kNoErr);
    // The last argument selects the result: false adds the first page number (2 + 5 = 7), true
    // gives the plain index. An id that is not in the list gives -1.
    EXPECT_EQ(PageIdToIndex(list, pages[2], false), 7);
    EXPECT_EQ(PageIdToIndex(list, pages[2], true), 2);
    EXPECT_EQ(PageIdToIndex(list, 123456, false), -1);
    // Running the same ids with a zero list handle shows that these special ids are answered
    // without a list. The mapping is not a plain offset: -4 gives 0x7FF4, but -6 gives 0x7FF5.
    for (HSTORELIST any : {list, HSTORELIST{0}}) {
        EXPECT_EQ(PageIdToIndex(any, -2, false), 0x7FF2);
        EXPECT_EQ(PageIdToIndex(any, -3, true), 0x7FF3);
        EXPECT_EQ(PageIdToIndex(any, -4, false), 0x7FF4);
        EXPECT_EQ(PageIdToIndex(any, -6, false), 0x7FF5);
    }
    m_pub.MakeCurrent(1, false);
    EXPECT_EQ(PageIdToIndex(list, -1, true), 1);   // another special id: the current page
    ASSERT_EQ(FSCloseList(list), lc::kNoErr);
}

// On double-sided paper odd numbers are right pages, and right-to-left order swaps the parity.
// Single-sided, the number plays no part: the page is a right page unless the order is right to
// left. Null settings give false.
TEST_F(PredicateTest, RightPageNumbers)
{
    DEFAULTSREC s{};
    const struct {
        bool twoSided;
        bool rtl;
        int n;
        bool right;
    } cases[] = {
        {true, false, 1, true}, {true, false, 2, false}, {true, true, 1, false},
        {true, true, 2, true},  {false, false, 2, true}, {false, true, 1, false},
    };
    for (const auto& c : cases) {
        s.options = c.twoSided ? kDefaultsDoubleSided : 0;
        s.pageSideBits = c.rtl ? kDefaultsRightToLeftPages : 0;
        EXPECT_EQ(IsRightPageNum(&s, c.n), c.right)
            << c.twoSided << " " << c.rtl << " " << c.n;
    }
    EXPECT_FALSE(IsRightPageNum(nullptr, 1));
}

// The call returns true when both halves are shown. With four pages, page 2 pairs with 3, while
// page 4 would need a page 5 and stands alone. Facing pages without double-sided printing make no
// spread, not even for a master of the left kind.
TEST_F(PredicateTest, SpreadStateOfTheCurrentPage)
{
    const struct {
        bool twoSided;
        bool facing;
        bool rtl;
        std::int16_t n;
        bool master;
        std::uint16_t masterKind;
        bool spread;
        bool left;    // left page shown
        bool right;   // right page shown
    } cases[] = {
        // Pages 1-4, double-sided facing, left to right: the first page alone on the right,
        // the last (even) page alone on the left.
        {true, true, false, 1, false, 0, false, false, true},
        {true, true, false, 2, false, 0, true, true, true},
        {true, true, false, 3, false, 0, true, true, true},
        {true, true, false, 4, false, 0, false, true, false},
        // Right to left: the first page alone on the left, the last alone on the right.
        {true, true, true, 1, false, 0, false, true, false},
        {true, true, true, 2, false, 0, true, true, true},
        {true, true, true, 4, false, 0, false, false, true},
        // Double-sided without facing pages: odd pages right, even pages left.
        {true, false, false, 3, false, 0, false, false, true},
        {true, false, false, 2, false, 0, false, true, false},
        // Single-sided: every page on the right, or on the left in right-to-left order.
        {false, false, false, 2, false, 0, false, false, true},
        {false, false, true, 2, false, 0, false, true, false},
        // Masters: a pair makes a spread, a single master stands on the right.
        {true, true, false, 0, true, kMasterKindLeft, true, true, true},
        {true, true, false, 1, true, kMasterKindSingle1, false, false, true},
        {false, true, false, 0, true, kMasterKindLeft, false, false, true},
        {false, false, true, 0, true, kMasterKindSingle0, false, true, false},
    };
    for (const auto& c : cases) {
        DEFAULTSREC& s = G().settings;
        // The settings and the master kind must be in place before SetCurrentPageNumber, which
        // works out the halves from them and does not get them as arguments.
        s.options = static_cast<std::uint16_t>((c.twoSided ? kDefaultsDoubleSided : 0) |
                                               (c.facing ? kDefaultsFacingPages : 0));
        s.pageSideBits = c.rtl ? kDefaultsRightToLeftPages : 0;
        s.firstPageNumber = 1;
        s.pageCount = 4;
        G().master.kind = c.masterKind;
        SCOPED_TRACE(testing::Message() << c.twoSided << c.facing << c.rtl << " n " << c.n
                                        << " master " << c.master << " kind " << c.masterKind);
        EXPECT_EQ(SetCurrentPageNumber(c.n, c.master), c.spread);
        // Expected values are turned round here, because the field records absence while the row
        // records that the page is shown.
        EXPECT_EQ(G().leftPageAbsent, c.left ? 0 : 1);
        EXPECT_EQ(G().rightPagePresent, c.right ? 1 : 0);
        EXPECT_EQ(+s.currentPage, c.n);
        EXPECT_EQ((s.options916 & kDefaultsOnMasterPage) != 0, c.master);
    }
}

// Page 1 stands alone, so indexes 1 and 2 (pages 2 and 3) form the first pair, and either member
// finds the same pair. Right-to-left order swaps the two results. A page without a partner is
// returned as both left and right.
TEST_F(PredicateTest, SpreadPageIdsPairPagesByNumber)
{
    const std::vector<std::int32_t> p = m_pub.AddPages(5, kNoMasterPageId);
    DEFAULTSREC& s = G().settings;
    s.options = kDefaultsDoubleSided | kDefaultsFacingPages;
    const struct {
        bool rtl;
        int index;
        std::int32_t left, right;
    } cases[] = {
        {false, 0, p[0], p[0]}, {false, 1, p[1], p[2]}, {false, 2, p[1], p[2]},
        {false, 4, p[3], p[4]}, {true, 0, p[0], p[0]},  {true, 1, p[2], p[1]},
        {true, 2, p[2], p[1]},
    };
    for (const auto& c : cases) {
        s.pageSideBits = c.rtl ? kDefaultsRightToLeftPages : 0;
        std::int32_t left = 0;
        std::int32_t right = 0;
        GetSpreadPageIdsOrCurrent(p[c.index], false, &left, &right);
        EXPECT_EQ(left, c.left) << c.rtl << " " << c.index;
        EXPECT_EQ(right, c.right) << c.rtl << " " << c.index;
    }
    s.pageSideBits = 0;
    m_pub.MakeCurrent(3, false);
    std::int32_t left = 0;
    std::int32_t right = 0;
    // The id -1 falls back to the current page, index 3, which is page 4 and pairs with page 5.
    // The master argument is true, yet the result follows the kind of page that is current.
    GetSpreadPageIdsOrCurrent(-1, true, &left, &right);   // the current page, not a master
    EXPECT_EQ(left, p[3]);
    EXPECT_EQ(right, p[4]);
    s.options = kDefaultsDoubleSided;   // no facing pages: every page alone
    GetSpreadPageIdsOrCurrent(p[1], false, &left, &right);
    EXPECT_EQ(left, p[1]);
    EXPECT_EQ(right, p[1]);
}

// Either master of a pair finds both, with the left one first; the single kinds 0 and 1 pair up in
// the same way as left and right. The page lookup and the master lookup agree when given a master
// id.
TEST_F(PredicateTest, MasterSpreadsPairByKind)
{
    const std::vector<std::int32_t> m =
        m_pub.AddMasters({kMasterKindSingle0, kMasterKindSingle1, kMasterKindLeft, kMasterKindRight});
    G().settings.options = kDefaultsDoubleSided | kDefaultsFacingPages;
    const struct {
        int index;
        std::int32_t left, right;
    } cases[] = {{0, m[0], m[1]}, {1, m[0], m[1]}, {2, m[2], m[3]}, {3, m[2], m[3]}};
    for (const auto& c : cases) {
        std::int32_t left = 0;
        std::int32_t right = 0;
        GetSpreadPageIdsOrCurrent(m[c.index], true, &left, &right);
        EXPECT_EQ(left, c.left) << c.index;
        EXPECT_EQ(right, c.right) << c.index;
        GetSpreadMasterIds(m[c.index], true, &left, &right);
        EXPECT_EQ(left, c.left) << c.index;
        EXPECT_EQ(right, c.right) << c.index;
    }
    std::int32_t left = 0;
    std::int32_t right = 0;
    // The id for no master comes back in both results, without falling back to the current master
    // as an unknown id does below.
    GetSpreadMasterIds(kNoMasterPageId, true, &left, &right);
    EXPECT_EQ(left, kNoMasterPageId);
    EXPECT_EQ(right, kNoMasterPageId);
    m_pub.MakeCurrent(3, true);
    GetSpreadMasterIds(123456, true, &left, &right);   // unknown: the current master's spread
    EXPECT_EQ(left, m[2]);
    EXPECT_EQ(right, m[3]);
}

TEST_F(PredicateTest, SpreadMastersComeFromThePagesOfTheSpread)
{
    const std::vector<std::int32_t> m = m_pub.AddMasters({kMasterKindLeft, kMasterKindRight});
    // Each AddPages call gives its pages one master, so two calls are needed: page 1 uses m[1],
    // pages 2 and 3 use m[0]. Appending in the order of creation keeps p[i] as page i + 1.
    std::vector<std::int32_t> p = m_pub.AddPages(1, m[1]);
    const std::vector<std::int32_t> more = m_pub.AddPages(2, m[0]);
    p.insert(p.end(), more.begin(), more.end());
    G().settings.options = kDefaultsDoubleSided | kDefaultsFacingPages;
    std::int32_t left = 0;
    std::int32_t right = 0;
    GetSpreadMasterIds(p[1], false, &left, &right);   // page 2 with page 3
    EXPECT_EQ(left, m[0]);
    EXPECT_EQ(right, m[0]);
    GetSpreadMasterIds(p[0], false, &left, &right);   // page 1 stands alone
    EXPECT_EQ(left, m[1]);
    EXPECT_EQ(right, m[1]);
    m_pub.MakeCurrent(1, false);
    GetSpreadMasterIds(-1, false, &left, &right);   // special: the current page, no partner
    EXPECT_EQ(left, m[0]);
    EXPECT_EQ(right, m[0]);
}

TEST_F(PredicateTest, PageOfSpreadAndTheTemporarySwitch)
{
    const std::vector<std::int32_t> p = m_pub.AddPages(4, kNoMasterPageId);
    DEFAULTSREC& s = G().settings;
    s.options = kDefaultsDoubleSided | kDefaultsFacingPages;
    // MakeCurrent takes an index from 0 and SetCurrentPageNumber a page number, so 0 and 1 both
    // mean the first page. The second call also sets the half-spread fields that the position
    // tests read.
    m_pub.MakeCurrent(0, false);
    SetCurrentPageNumber(1, false);   // page 1 alone on the right
    ASSERT_EQ(G().leftPageAbsent, 1);

    SEGMENT leftObject = MakeSeg(kSegKindBox, ShortRect{-500, 100, -400, 200});
    SEGMENT rightObject = MakeSeg(kSegKindBox, ShortRect{400, 100, 500, 200});
    // On the current page's own spread the left half is absent: the left object is off it.
    EXPECT_EQ(GetSegPageOfSpread(&leftObject, p[0], p[0], false), kPasteboardPageId);
    EXPECT_EQ(GetSegPageOfSpread(&rightObject, p[0], p[0], false), p[0]);
    // Another spread (pages 2 and 3) is made current for the test and left again.
    EXPECT_EQ(GetSegPageOfSpread(&leftObject, p[1], p[2], false), p[1]);
    EXPECT_EQ(GetSegPageOfSpread(&rightObject, p[1], p[2], false), p[2]);
    EXPECT_EQ(G().leftPageAbsent, 1);
    EXPECT_EQ(+s.currentPage, 1);

    SEGMENT member = MakeSeg(kSegKindBox, ShortRect{400, 100, 500, 200});
    member.flags2 = kSeg2GroupMember | kSeg2LeftPage;
    // The member's bounds lie on the right half, so getting the left page proves that its stored
    // bit was used. Null is treated as being on the pasteboard.
    EXPECT_EQ(GetSegPageOfSpread(&member, p[1], p[2], false), p[1]);
    member.flags2 = kSeg2GroupMember | kSeg2OnPasteboard;
    EXPECT_EQ(GetSegPageOfSpread(&member, p[1], p[2], false), kPasteboardPageId);
    EXPECT_EQ(GetSegPageOfSpread(nullptr, p[1], p[2], false), kPasteboardPageId);
}

TEST_F(PredicateTest, OnASingleMasterTheLeftAnswerBecomesTheRight)
{
    const std::vector<std::int32_t> m = m_pub.AddMasters({kMasterKindSingle0, kMasterKindSingle1});
    G().settings.options = kDefaultsDoubleSided | kDefaultsFacingPages;
    m_pub.MakeCurrent(0, true);
    SetCurrentPageNumber(0, true);
    // Must follow SetCurrentPageNumber, which writes this field too. With the left half present
    // the object at -500..-400 counts as on a page, so the left-to-right replacement can be seen;
    // while masters are being applied the left id is kept.
    G().leftPageAbsent = 0;
    SEGMENT leftObject = MakeSeg(kSegKindBox, ShortRect{-500, 100, -400, 200});
    EXPECT_EQ(GetSegPageOfSpread(&leftObject, m[0], m[1], true), m[1]);
    G().applyingMasters = true;
    EXPECT_EQ(GetSegPageOfSpread(&leftObject, m[0], m[1], true), m[0]);
}

// ReassignSegPage gets from the block to its entry through the story: storyId finds the story
// record, the record names the entries list, and blockEntryId finds the entry in it. The setup
// builds that chain, and the entry's page id is then followed as the block moves.
TEST_F(PredicateTest, ATextBlockMovedToAnotherPageUpdatesItsBlockEntry)
{
    const std::vector<std::int32_t> p = m_pub.AddPages(4, kNoMasterPageId);
    G().settings.options = kDefaultsDoubleSided | kDefaultsFacingPages;
    m_pub.MakeCurrent(1, false);   // pages 2 and 3 on show
    SetCurrentPageNumber(2, false);

    // A story whose block list (type 27) holds one entry, kept on page 2.
    HSTORE store = m_pub.Store();
    std::int16_t entriesId = -1;
    HSTORELIST entries = 0;
    ASSERT_EQ(FSNewList(store, 27, &entriesId), lc::kNoErr);
    ASSERT_EQ(FSOpenList(store, entriesId, 1, &entries), lc::kNoErr);
    std::uint8_t* entry = nullptr;
    ASSERT_EQ(FSInsertElements(entries, -2, 1, 1, &entry), lc::kNoErr);
    // The bytes are copied with memcpy because the records are addressed by byte offset: page id
    // at 6, flags at 18 and entry id at 20.
    std::memcpy(entry + 6, &p[1], 4);
    const auto entryId = static_cast<std::int32_t>(lc::LoadLE32(entry + 20));
    ASSERT_EQ(MarkListDirty(entries), lc::kNoErr);
    HSTORELIST stories = 0;
    ASSERT_EQ(FSOpenList(store, G().settings.storyListId, 1, &stories), lc::kNoErr);
    std::uint8_t* story = nullptr;
    ASSERT_EQ(FSInsertElements(stories, -2, 1, 1, &story), lc::kNoErr);
    // The story record starts with the 16-bit id of its entries list; without this link the entry
    // could not be reached from the block.
    std::memcpy(story, &entriesId, 2);
    const auto storyId = static_cast<std::int32_t>(lc::LoadLE32(story + 36));
    ASSERT_EQ(MarkListDirty(stories), lc::kNoErr);
    ASSERT_EQ(FSCloseList(stories), lc::kNoErr);

    SEGMENT block = MakeSeg(kSegKindText, ShortRect{-500, 100, -400, 200});   // left: page 2
    block.text.storyId = storyId;
    block.text.blockEntryId = entryId;
    // Locks the entry afresh on each call instead of keeping a pointer across calls that may
    // change the list. A failed ASSERT leaves just this lambda, and the outputs then keep their
    // earlier values.
    auto readEntry = [&](std::int32_t* page, std::uint16_t* flags) {
        const std::uint8_t* e = FSLockElement(entries, FSIndexOfId(entries, entryId), 0);
        ASSERT_NE(e, nullptr);
        std::memcpy(page, e + 6, 4);
        std::memcpy(flags, e + 18, 2);
    };
    // The block is on the left half, page 2, which the entry already names, so 0 reports that
    // nothing changed.
    EXPECT_EQ(ReassignSegPage(&block, nullptr), 0);

    block.bounds = ShortRect{400, 100, 500, 200};   // moved onto page 3
    EXPECT_EQ(ReassignSegPage(&block, nullptr), 1);
    std::int32_t page = 0;
    std::uint16_t flags = 0;
    readEntry(&page, &flags);
    EXPECT_EQ(page, p[2]);
    // The mask picks bits 0x40, 0x10 and 0x04; after the move the last two must be set and 0x40
    // clear.
    EXPECT_EQ(flags & 0x0054, 0x0014);
    EXPECT_EQ(ReassignSegPage(&block, nullptr), 0);

    // Dragged off the pasteboard onto the same page: the pasteboard test changed.
    const ShortRect off{20000, 100, 20100, 200};
    // The second argument is the earlier rectangle. The entry already names page 3, so the page
    // itself gives no reason for a change; the result is 1 because the old bounds were on the
    // pasteboard and the present ones are not.
    EXPECT_EQ(ReassignSegPage(&block, &off), 1);
    block.bounds = off;
    EXPECT_EQ(ReassignSegPage(&block, nullptr), 1);
    readEntry(&page, &flags);
    EXPECT_EQ(page, kPasteboardPageId);

    block.text.blockEntryId = 123456;   // no such entry: nothing written
    EXPECT_EQ(ReassignSegPage(&block, nullptr), 0);
    SEGMENT box = MakeSeg(kSegKindBox);
    // A box has no block entry to update, so any kind without text ends here with 0.
    EXPECT_EQ(ReassignSegPage(&box, nullptr), 0);
    ASSERT_EQ(FSCloseList(entries), lc::kNoErr);
}

}  // namespace
