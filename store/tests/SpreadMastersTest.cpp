/*
 * Checks how the guides, layout entries and objects of two masters are joined into the master of a
 * spread. The first tests work on PageRecords in memory, filled by the helpers below and read back
 * through the guide accessors or as raw bytes. The fixture tests run against a publication built
 * by PubFixture and a second store for defaults: a test sets the page options, adds masters or
 * pages, edits them through lists held open for writing, and then makes the call.
 * ComposeSpreadMaster leaves its result in the current publication's master record, while
 * BuildSpreadMasterList makes a new list in the defaults store and hands back its id. Options,
 * layers and object lists have to be in place before either call.
 */
#include "store/SpreadMasters.h"

#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/Predicates.h"
#include "store/Segment.h"
#include "store/StoreDescription.h"
#include "store/services/ToolsServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/base/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Guides = std::vector<std::int16_t>;

// A page with no objects, guides or master. The two ids are set by hand after the clearing,
// because "none" is -1 for the object list and kNoMasterPageId for the master.
PageRecord BlankPage()
{
    PageRecord page;
    // Clears the whole record at once, so the tests that compare entire records with memcmp
    // compare defined bytes.
    std::memset(&page, 0, sizeof page);
    page.objectListId = -1;
    page.masterId = kNoMasterPageId;
    return page;
}

// Both axes share one array of 120 slots, so the two vectors together may hold at most 120
// positions. Slots beyond the new counts keep what they held before; a shorter set of guides hides
// the old ones but does not erase them.
void SetGuides(PageRecord* page, const Guides& vertical, const Guides& horizontal)
{
    for (std::size_t i = 0; i < vertical.size(); ++i)
        SetPageGuide(page, GuideAxis::Vertical, i, vertical[i]);
    for (std::size_t i = 0; i < horizontal.size(); ++i)
        SetPageGuide(page, GuideAxis::Horizontal, i, horizontal[i]);
    // Setting a guide does not move the count, so the counts are stored separately. Without these
    // two lines the new positions would be in the record but GuidesOf would not return them.
    SetPageGuideCount(page, GuideAxis::Vertical, static_cast<std::int16_t>(vertical.size()));
    SetPageGuideCount(page, GuideAxis::Horizontal, static_cast<std::int16_t>(horizontal.size()));
}

// Returns the guides in slot order, which lets a test check the order as well as the content. The
// stored count decides the length: zero or a negative count gives an empty vector.
Guides GuidesOf(const PageRecord& page, GuideAxis axis)
{
    Guides out;
    const std::int16_t count = GetPageGuideCount(page, axis);
    for (std::int16_t i = 0; i < count; ++i)
        out.push_back(GetPageGuide(page, axis, static_cast<std::size_t>(i)));
    return out;
}

// A layout entry of side `side` filled with `seed` (both words and the 84 bytes), and the
// side's two values.
void FillLayoutEntry(PageRecord* page, int side, std::uint8_t seed)
{
    std::uint8_t* p = PageBytes(page);
    const std::size_t s = static_cast<std::size_t>(side);
    // Multiplying by 257 repeats the seed in both bytes: 10 gives 2570, which is 0x0A0A. The
    // largest seed used here, 220, gives 56540 and still fits 16 bits.
    lc::StoreLE16(p + kPageLayoutWord1At + 2 * s, static_cast<std::uint16_t>(seed * 257));
    lc::StoreLE16(p + kPageLayoutWord2At + 2 * s, static_cast<std::uint16_t>(seed + 1));
    // The bytes count up from the seed and wrap at 256: seed 200 reaches 255 after 56 steps and
    // goes on from 0. Two different seeds therefore differ at every position, and an entry copied
    // from the wrong side is noticed at once.
    for (std::size_t i = 0; i < kPageLayoutBodySize; ++i)
        p[kPageLayoutBodyAt + kPageLayoutBodySize * s + i] = static_cast<std::uint8_t>(seed + i);
    for (std::size_t i = 0; i < kPageSideValuesSize; ++i)
        p[kPageSideValuesAt + kPageSideValuesSize * s + i] = static_cast<std::uint8_t>(seed ^ i);
}

// Compares the two words and the body, but not the side values. Those have their own check in
// SameSideValues, because CopyPageInfoEntry leaves them behind while ComposeSpreadMaster brings
// them along.
bool SameLayoutEntry(const PageRecord& a, int sideA, const PageRecord& b, int sideB)
{
    const std::uint8_t* p = PageBytes(a);
    const std::uint8_t* q = PageBytes(b);
    const std::size_t sa = static_cast<std::size_t>(sideA);
    const std::size_t sb = static_cast<std::size_t>(sideB);
    return std::memcmp(p + kPageLayoutWord1At + 2 * sa, q + kPageLayoutWord1At + 2 * sb, 2) == 0 &&
           std::memcmp(p + kPageLayoutWord2At + 2 * sa, q + kPageLayoutWord2At + 2 * sb, 2) == 0 &&
           std::memcmp(p + kPageLayoutBodyAt + kPageLayoutBodySize * sa,
                       q + kPageLayoutBodyAt + kPageLayoutBodySize * sb, kPageLayoutBodySize) == 0;
}

// Changes the page part of the current master record.
void EditCurrentMaster(void (*edit)(PageRecord*))
{
    // The edit runs on a local copy that is written back whole, so the callback never holds a
    // pointer into the publication's state. As `edit` is a plain function pointer, the lambdas
    // passed here cannot capture anything.
    CurrentPubChange change;
    PageRecord master = change->master.page;
    edit(&master);
    change->master.page = master;
}

// Takes one side number for both records, unlike SameLayoutEntry, since side values are compared
// here between equal sides only.
bool SameSideValues(const PageRecord& a, const PageRecord& b, int side)
{
    const std::size_t at = kPageSideValuesAt + kPageSideValuesSize * static_cast<std::size_t>(side);
    return std::memcmp(PageBytes(a) + at, PageBytes(b) + at, kPageSideValuesSize) == 0;
}

// ---- Layout entries and guides, on records in memory ------------------------------------------

TEST(PageLayoutEntry, CopiesTheThreePartsOfOneSideOnly)
{
    PageRecord src = BlankPage();
    // The two sides get different seeds, so taking side 1 where side 0 was asked for changes every
    // body byte.
    FillLayoutEntry(&src, 0, 10);
    FillLayoutEntry(&src, 1, 90);
    struct Case {
        int destSide, srcSide;
    } cases[] = {{0, 0}, {1, 1}, {0, 1}, {1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.destSide << " from " << c.srcSide);
        PageRecord dest = BlankPage();
        FillLayoutEntry(&dest, 0, 200);
        FillLayoutEntry(&dest, 1, 220);
        // Kept from before the call: the side that was not addressed, and the side values of both
        // sides, must still equal this copy.
        const PageRecord before = dest;
        ASSERT_EQ(CopyPageInfoEntry(&dest, c.destSide, src, c.srcSide), lc::kNoErr);
        EXPECT_TRUE(SameLayoutEntry(dest, c.destSide, src, c.srcSide));
        EXPECT_TRUE(SameLayoutEntry(dest, 1 - c.destSide, before, 1 - c.destSide));
        // The side values do not travel with the entry.
        EXPECT_TRUE(SameSideValues(dest, before, 0));
        EXPECT_TRUE(SameSideValues(dest, before, 1));
    }
    PageRecord dest = BlankPage();
    const PageRecord before = dest;
    // Sides are 0 and 1. A side outside that range, in the destination or the source, and a null
    // destination are all refused, and the memcmp below shows that a refused call wrote nothing.
    EXPECT_EQ(CopyPageInfoEntry(&dest, 2, src, 0), lc::kErrRefused);
    EXPECT_EQ(CopyPageInfoEntry(&dest, 0, src, -1), lc::kErrRefused);
    EXPECT_EQ(CopyPageInfoEntry(nullptr, 0, src, 0), lc::kErrRefused);
    EXPECT_EQ(std::memcmp(&dest, &before, sizeof dest), 0);
}

// The array starts at byte 200 with two bytes to a slot. Vertical slot i lies at 200 + 2 * i and
// horizontal slot i at 438 - 2 * i, so the axes grow towards each other and horizontal slot 0 is
// the last slot, number 119.
TEST(PageGuides, AccessorsAddressTheSharedArrayFromBothEnds)
{
    PageRecord page = BlankPage();
    SetGuides(&page, {-720, 1440}, {300});
    const std::uint8_t* p = PageBytes(page);
    EXPECT_EQ(static_cast<std::int16_t>(lc::LoadLE16(p + 200)), -720);
    EXPECT_EQ(static_cast<std::int16_t>(lc::LoadLE16(p + 202)), 1440);
    EXPECT_EQ(static_cast<std::int16_t>(lc::LoadLE16(p + 438)), 300);
    // The counts sit apart from the array, vertical at byte 20 and horizontal at byte 22, 16 bits
    // each.
    EXPECT_EQ(lc::LoadLE16(p + 20), 2);
    EXPECT_EQ(lc::LoadLE16(p + 22), 1);
    // Slot 120 is outside the array: read as 0, never written.
    SetPageGuide(&page, GuideAxis::Horizontal, 120, 99);
    EXPECT_EQ(GetPageGuide(page, GuideAxis::Vertical, 120), 0);
    EXPECT_EQ(std::int32_t{page.masterId}, kNoMasterPageId);
}

// A position at or below the given one belongs to the left, a higher one to the right. The
// vertical guides come out in the reverse of their source order, whichever sides are taken, and
// the horizontal guides are copied in their own order in every case.
TEST(PageGuides, CopySideGuidesEmptiesAndReversesTheVerticalGuidesItTakes)
{
    PageRecord src = BlankPage();
    SetGuides(&src, {-3000, -100, 0, 200, 5000}, {720, 1440});
    const struct {
        bool left, right;
        std::int16_t position;
        Guides vertical;
        const char* what;
    } cases[] = {
        {false, true, 0, {5000, 200}, "right of the spine"},
        {true, false, 0, {0, -100, -3000}, "at or left of the spine"},
        {true, true, 0, {5000, 200, 0, -100, -3000}, "both sides, all reversed"},
        {false, false, 0, {}, "no side: only the horizontal guides"},
        {true, false, 200, {200, 0, -100, -3000}, "at or left of another position"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PageRecord dest = BlankPage();
        // The destination starts with six vertical guides, more than any case yields, so a call
        // that appended or left the old count in place would show up.
        SetGuides(&dest, {1, 2, 3, 4, 5, 6}, {7, 8, 9});
        CopySideGuides(&dest, src, c.left, c.right, c.position);
        EXPECT_EQ(GuidesOf(dest, GuideAxis::Vertical), c.vertical);
        EXPECT_EQ(GuidesOf(dest, GuideAxis::Horizontal), (Guides{720, 1440}));
    }
    CopySideGuides(nullptr, src, true, true, 0);   // nothing to write into
}

// Unlike CopySideGuides, this copy neither chooses nor reverses: the 240 bytes of the array and
// the two counts go over unchanged, and what else the page holds stays as it was.
TEST(PageGuides, CopyAllGuidesTakesBytesAndCountsAsTheyStand)
{
    PageRecord src = BlankPage();
    SetGuides(&src, {-3000, 0, 5000}, {720});
    SetPageGuide(&src, GuideAxis::Vertical, 10, 1234);   // beyond the count: copied too
    PageRecord dest = BlankPage();
    SetGuides(&dest, {1, 2}, {3, 4, 5});
    FillLayoutEntry(&dest, 1, 40);
    const PageRecord before = dest;
    CopyAllGuides(&dest, src);
    // 240 bytes are the 120 slots of two bytes, including slot 10, which no count covers.
    EXPECT_EQ(std::memcmp(PageBytes(dest) + 200, PageBytes(src) + 200, 240), 0);
    EXPECT_EQ(GuidesOf(dest, GuideAxis::Vertical), (Guides{-3000, 0, 5000}));
    EXPECT_EQ(GuidesOf(dest, GuideAxis::Horizontal), (Guides{720}));
    EXPECT_TRUE(SameLayoutEntry(dest, 1, before, 1));
}

TEST(PageGuides, DamagedCountsStayInsideTheSlots)
{
    PageRecord src = BlankPage();
    // Fills all 120 slots with 1 to 120. Each value is right of the spine, so the copy below takes
    // every slot it looks at.
    for (std::size_t i = 0; i < kPageGuideSlots; ++i)
        SetPageGuide(&src, GuideAxis::Vertical, i, static_cast<std::int16_t>(i + 1));
    // Counts that no array of 120 slots can have. They are read as the nearest possible ones, 300
    // as 120 and -4 as 0, which keeps the copy from running past the array.
    SetPageGuideCount(&src, GuideAxis::Vertical, 300);
    SetPageGuideCount(&src, GuideAxis::Horizontal, -4);
    PageRecord dest = BlankPage();
    CopySideGuides(&dest, src, false, true, 0);
    EXPECT_EQ(GetPageGuideCount(dest, GuideAxis::Vertical), 120);
    EXPECT_EQ(GetPageGuideCount(dest, GuideAxis::Horizontal), 0);
    // The reversal puts the value of the last slot, 120, first.
    EXPECT_EQ(GetPageGuide(dest, GuideAxis::Vertical, 0), 120);
    EXPECT_EQ(std::int32_t{dest.masterId}, kNoMasterPageId);   // byte 444 untouched

    PageRecord full = BlankPage();
    SetGuides(&full, {-10}, {});
    // One vertical guide and a horizontal count of 500 leave no room by the count, so the merge
    // answers 0 but adds nothing, and the vertical count stays 1.
    SetPageGuideCount(&full, GuideAxis::Horizontal, 500);
    EXPECT_EQ(MergeGuides(&src, &full, true, true, true), 0);
    EXPECT_EQ(GetPageGuideCount(full, GuideAxis::Vertical), 1);
    EXPECT_EQ(std::int32_t{full.masterId}, kNoMasterPageId);
}

// The merge appends in source order, without the reversal of CopySideGuides. For the left side,
// -3000 is new and goes in, 0 belongs to neither side, -100 goes in, 200 is on the right, and -500
// is held already; {-500, 300} becomes {-500, 300, -3000, -100}. Horizontal guides are added by
// the same test for duplicates, but only when they are asked for.
TEST(PageGuides, MergeGuidesAddsWhatTheDestinationLacksWhileThereIsRoom)
{
    PageRecord src = BlankPage();
    SetGuides(&src, {-3000, 0, -100, 200, -500}, {720, 100, 1440});
    const struct {
        bool left, right, horizontal;
        Guides vertical, horizontalOut;
        const char* what;
    } cases[] = {
        {true, false, true, {-500, 300, -3000, -100}, {100, 720, 1440}, "left side; x = 0 never"},
        {false, true, false, {-500, 300, 200}, {100}, "right side, no horizontal guides"},
        {true, true, true, {-500, 300, -3000, -100, 200}, {100, 720, 1440}, "both sides"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PageRecord dest = BlankPage();
        SetGuides(&dest, {-500, 300}, {100});
        EXPECT_EQ(MergeGuides(&src, &dest, c.left, c.right, c.horizontal), 0);
        EXPECT_EQ(GuidesOf(dest, GuideAxis::Vertical), c.vertical);
        EXPECT_EQ(GuidesOf(dest, GuideAxis::Horizontal), c.horizontalOut);
    }
    PageRecord dest = BlankPage();
    // With neither side chosen the answer is -1, even though horizontal guides were asked for, and
    // a null source or destination gives -1 too. An answer of 0 says the merge ran, not that it
    // added something.
    EXPECT_EQ(MergeGuides(&src, &dest, false, false, true), -1);
    EXPECT_EQ(MergeGuides(nullptr, &dest, true, false, true), -1);
    EXPECT_EQ(MergeGuides(&src, nullptr, true, false, true), -1);
    EXPECT_EQ(GetPageGuideCount(dest, GuideAxis::Vertical), 0);
}

// The limit is on both axes together, because they share the array. A merge that runs out of room
// still answers 0, so a caller cannot tell from the answer that guides were dropped.
TEST(PageGuides, MergeGuidesStopsAtOneHundredTwentyPositions)
{
    PageRecord src = BlankPage();
    SetGuides(&src, {-1, -2, -3}, {5, 6});
    for (const int held : {120, 119}) {
        SCOPED_TRACE(held);
        PageRecord dest = BlankPage();
        Guides vertical;
        Guides horizontal;
        // Even numbers go to the vertical axis and odd ones to the horizontal: 120 positions split
        // 60 and 60, 119 split 60 and 59. They start at 1000 so that none equals a guide of the
        // source.
        for (int i = 0; i < held; ++i)
            (i % 2 ? horizontal : vertical).push_back(static_cast<std::int16_t>(1000 + i));
        SetGuides(&dest, vertical, horizontal);
        const PageRecord before = dest;
        EXPECT_EQ(MergeGuides(&src, &dest, true, false, true), 0);
        const int total = GetPageGuideCount(dest, GuideAxis::Vertical) +
                          GetPageGuideCount(dest, GuideAxis::Horizontal);
        EXPECT_EQ(total, 120);
        if (held == 120) {
            EXPECT_EQ(std::memcmp(&dest, &before, sizeof dest), 0) << "nothing added";
        } else {
            // Vertical guides are merged before horizontal ones, so -1 takes the last slot, and
            // -2, -3, 5 and 6 find none.
            Guides expected = vertical;
            expected.push_back(-1);   // the one position left takes the first vertical guide
            EXPECT_EQ(GuidesOf(dest, GuideAxis::Vertical), expected);
            EXPECT_EQ(GuidesOf(dest, GuideAxis::Horizontal), horizontal);
        }
    }
}

// The count bounds the search: with a count of 4 the fifth entry, 30000, is not seen. A zero or
// negative count, or a null array, finds nothing.
TEST(PageGuides, ContainsGuideIsALinearSearchOfTheCount)
{
    const std::int16_t guides[] = {-5, 0, 7, 7, 30000};
    EXPECT_TRUE(ContainsGuide(guides, 5, 30000));
    EXPECT_TRUE(ContainsGuide(guides, 1, -5));
    EXPECT_FALSE(ContainsGuide(guides, 4, 30000)) << "past the count";
    EXPECT_FALSE(ContainsGuide(guides, 0, -5));
    EXPECT_FALSE(ContainsGuide(guides, -3, -5));
    EXPECT_FALSE(ContainsGuide(nullptr, 5, 0));
}

TEST(CurrentPubState, NoScratchMasterListUntilOneIsBuilt)
{
    // Value-initialising would leave a zero where the type gives no default, so the -1 has to come
    // from DocumentState itself. The same -1 is what BuildSpreadMasterList stores as the list id
    // when it fails.
    const DocumentState state{};
    EXPECT_EQ(state.scratchMasterListId, -1);
    EXPECT_EQ(state.pasteboardToleranceH, 0);
    EXPECT_EQ(state.pasteboardToleranceV, 0);
}

// ---- Guides by the page's side, against the current publication ------------------------------

class SpreadMasterTest : public testing::Test {
protected:
    // The publication has to be built first, since the ids of the two lists opened at the end come
    // from its settings. Those lists are opened for writing (mode 1), because the tests edit
    // masters and pages through them.
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        STOREDESC desc;
        ASSERT_EQ(InitStoreDesc(&desc, false, true), lc::kNoErr);
        // The result is kept in a local so that the descriptor is freed before the ASSERT, which
        // would leave the function on failure.
        const lc::ErrCode created = FSCreateStore(&desc, &m_defaults);
        FreeStoreDesc(&desc);
        ASSERT_EQ(created, lc::kNoErr);
        CurrentPubChange()->defaultsStore = m_defaults;
        ASSERT_EQ(FSOpenList(m_pub.Store(), CurrentPub().settings.masterListId, 1, &m_masters),
                  lc::kNoErr);
        ASSERT_EQ(FSOpenList(m_pub.Store(), CurrentPub().settings.pageListId, 1, &m_pages),
                  lc::kNoErr);
    }
    // Lists are closed before the defaults store. The publication's own store is still there at
    // this point, because m_pub is a member and is destroyed only after TearDown has returned.
    void TearDown() override
    {
        for (HSTORELIST list : m_opened)
            lc::IgnoreCode(FSCloseList(list), "test teardown");
        lc::IgnoreCode(FSCloseList(m_masters), "test teardown");
        lc::IgnoreCode(FSCloseList(m_pages), "test teardown");
        lc::IgnoreCode(FSCloseStore(m_defaults, 1), "test teardown");
    }

    // Both option words are written whole, not combined with what they held, so a loop over cases
    // can call this again without carrying bits over from the case before.
    void SetPublication(bool facing, bool doubleSided, bool rtl, std::int16_t first,
                        std::int16_t count)
    {
        CurrentPubChange change;
        DEFAULTSREC& s = change->settings;
        s.options = static_cast<std::uint16_t>((facing ? kDefaultsFacingPages : 0) |
                                               (doubleSided ? kDefaultsDoubleSided : 0));
        s.pageSideBits = rtl ? kDefaultsRightToLeftPages : 0;
        s.firstPageNumber = first;
        s.pageCount = count;
    }

    // A new object list of the publication, kept open for writing.
    HSTORELIST NewObjectList(std::int16_t* id)
    {
        HSTORELIST list = 0;
        // EXPECT is used because ASSERT returns without a value and so compiles only in void
        // functions.
        EXPECT_EQ(FSNewList(m_pub.Store(), kSegmentRecordType, id), lc::kNoErr);
        EXPECT_EQ(FSOpenList(m_pub.Store(), *id, 1, &list), lc::kNoErr);
        m_opened.push_back(list);
        return list;
    }

    // The layer list [key 7 (top), key 1 (bottom)].
    void AddLayers()
    {
        std::int16_t id = -1;
        ASSERT_EQ(FSNewList(m_pub.Store(), kLayerRecordType, &id), lc::kNoErr);
        HSTORELIST layers = 0;
        ASSERT_EQ(FSOpenList(m_pub.Store(), id, 1, &layers), lc::kNoErr);
        // Key 7 is inserted first and so becomes the top layer. Object lists run the other way,
        // with the bottom layer first.
        for (const std::int32_t key : {7, 1}) {
            LAYERREC layer;
            std::memset(&layer, 0, sizeof layer);
            layer.flags = kLayerShown;
            layer.key = key;
            ASSERT_EQ(FSInsertBytes(layers, -2, 1, 0, &layer), lc::kNoErr);
        }
        ASSERT_EQ(FSCloseList(layers), lc::kNoErr);
        CurrentPubChange change;
        change->settings.layerListId = id;
        change->settings.currentLayerKey = kDefaultLayerKey;
        // The layer list was replaced through the settings, so whatever the layer code remembers
        // of the earlier list has to be dropped before the next lookup.
        InvalidateLayerCache();
    }

    // Finds the record by id, locks it, edits it in place, and then marks the list dirty and
    // releases the element. The pointer given to `edit` is good only during that call. A failed
    // ASSERT leaves just this helper, and the calling test goes on.
    template <typename Edit>
    void EditRecord(HSTORELIST list, std::int32_t id, Edit edit)
    {
        std::uint8_t* p = FSLockElement(list, FSIndexOfId(list, id), 0);
        ASSERT_NE(p, nullptr);
        edit(p);
        ASSERT_EQ(MarkListDirty(list), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(list), lc::kNoErr);
    }
    // Takes a plain function pointer, which serves edits that need no values from the test; edits
    // that capture something, as in SetMasterObjects, call EditRecord directly.
    void EditMaster(std::int32_t id, void (*edit)(MasterPageRecord*))
    {
        EditRecord(m_masters, id,
                   [&](std::uint8_t* p) { edit(reinterpret_cast<MasterPageRecord*>(p)); });
    }
    // The list id is stored without a check, which is what lets a test point a master at a list
    // that does not exist.
    void SetMasterObjects(std::int32_t id, std::int16_t listId)
    {
        EditRecord(m_masters, id, [&](std::uint8_t* p) {
            reinterpret_cast<MasterPageRecord*>(p)->page.objectListId = listId;
        });
    }
    // Appends a box with `bounds` and `layer` to `list`; its key.
    std::int32_t AddBox(HSTORELIST list, ShortRect bounds, std::int32_t layer)
    {
        // The record is made first and then found again by its key to receive its bounds and
        // layer, so the boxes stand in the list in the order of the calls.
        const std::int32_t key = m_pub.AddObject(list, kSegKindBox);
        EditRecord(list, key, [&](std::uint8_t* p) {
            auto* seg = reinterpret_cast<SEGMENT*>(p);
            seg->bounds = bounds;
            seg->layerKey = layer;
        });
        return key;
    }
    // The bounds' left edges and layers of the records of `list`, in order.
    std::vector<std::pair<std::int16_t, std::int32_t>> LeftsAndLayers(HSTORELIST list)
    {
        std::vector<std::pair<std::int16_t, std::int32_t>> out;
        const std::int32_t count = static_cast<std::int32_t>(FSGetListElementCount(list));
        for (std::int32_t i = 0; i < count; ++i) {
            const auto* seg = reinterpret_cast<const SEGMENT*>(FSLockElement(list, i, 0));
            // A lock that fails ends the walk, and the result is then shorter than the list, so a
            // comparison with the expected entries fails.
            if (!seg)
                break;
            // The values are copied out before the next element is locked, and the list is
            // released once, after the loop.
            const std::int16_t left = seg->bounds.left;   // out of the packed record
            const std::int32_t layer = seg->layerKey;
            out.emplace_back(left, layer);
        }
        lc::IgnoreCode(FSReleaseElement(list), "read only");
        return out;
    }

    PubFixture m_pub;
    // The store where the scratch lists are built. It is also the current publication's defaults
    // store, and starts without lists, which AFailedBuildLeavesNoListBehind relies on.
    HSTORE m_defaults = 0;
    HSTORELIST m_masters = 0;
    HSTORELIST m_pages = 0;
    // Handles given out by NewObjectList; TearDown closes them, so a test must not close them
    // itself.
    std::vector<HSTORELIST> m_opened;
};

// With facing pages read left to right, odd pages lie on the right and even ones on the left;
// right to left swaps this. A page without a partner takes its own side's guides, in reverse
// order, while a page of a spread takes all of them as they stand. With pages 1 to 4, page 1 and
// page 4 stand alone; with pages 1 to 3, page 3 shares a spread with page 2.
TEST_F(SpreadMasterTest, PagesStandingAloneTakeOnlyTheGuidesOfTheirSide)
{
    PageRecord master = BlankPage();
    SetGuides(&master, {-3000, -100, 0, 200, 5000}, {720, 1440});
    const Guides all{-3000, -100, 0, 200, 5000};
    const Guides right{5000, 200};
    const Guides left{0, -100, -3000};   // the spine counts as left
    const struct {
        bool facing, rtl;
        std::int16_t first, count;
        std::int32_t n;
        Guides vertical;
        const char* what;
    } cases[] = {
        {true, false, 1, 4, 1, right, "odd first page, left to right: right of the spine"},
        {true, false, 1, 4, 4, left, "even last page, left to right: left of the spine"},
        {true, true, 1, 4, 1, left, "odd first page, right to left: left of the spine"},
        {true, true, 1, 4, 4, right, "even last page, right to left: right of the spine"},
        {true, false, 1, 4, 2, all, "a page of a spread"},
        {true, false, 1, 3, 3, all, "an odd last page has a partner"},
        {true, false, 2, 4, 2, all, "an even first page has a partner"},
        {true, false, 1, 1, 1, right, "a single page"},
        {false, false, 1, 4, 1, all, "no facing pages"},
        {false, true, 1, 4, 4, all, "no facing pages, right to left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetPublication(c.facing, true, c.rtl, c.first, c.count);
        PageRecord page = BlankPage();
        // Guides the page held before must be gone afterwards, on both axes.
        SetGuides(&page, {11, 12}, {13});
        CopyMasterGuidesBySide(c.n, &page, master);
        EXPECT_EQ(GuidesOf(page, GuideAxis::Vertical), c.vertical);
        EXPECT_EQ(GuidesOf(page, GuideAxis::Horizontal), (Guides{720, 1440}));
    }
    CopyMasterGuidesBySide(1, nullptr, master);
}

// The current master keeps its guides right of the spine and gets the other master's guides left
// of it; the horizontal guides of both are joined. In {-500, 0, 700}, removing -500 moves 700 into
// its slot, removing 0 leaves {700}, and the merge then appends -2000 and -500.
TEST_F(SpreadMasterTest, ComposeTakesTheOtherMastersLeftSide)
{
    SetPublication(true, true, false, 1, 4);
    const std::vector<std::int32_t> masters = m_pub.AddMasters({0, 0});
    EditMaster(masters[1], [](MasterPageRecord* m) {
        PageRecord page = m->page;
        SetGuides(&page, {-2000, -500, 0, 3000}, {100, 200});
        FillLayoutEntry(&page, 0, 30);
        FillLayoutEntry(&page, 1, 60);
        m->page = page;
    });
    // The flag chooses which side's layout entry and side values come from the other master. It
    // has no effect on the guides, which are expected to be the same in both rounds.
    for (const bool rightSide : {false, true}) {
        SCOPED_TRACE(rightSide);
        m_pub.MakeCurrent(0, true);
        // The master is filled afresh in each round, because the call rewrites it in place.
        EditCurrentMaster([](PageRecord* master) {
            SetGuides(master, {-500, 0, 700}, {200});
            FillLayoutEntry(master, 0, 120);
            FillLayoutEntry(master, 1, 150);
        });
        const MasterPageRecord before = CurrentPub().master;
        ASSERT_EQ(ComposeSpreadMaster(CurrentPub().page.id, masters[1], rightSide), lc::kNoErr);
        const PageRecord composed = CurrentPub().master.page;
        // -500 and 0 went (each replaced by the last one), -2000 and -500 came in; 3000 and 0
        // of the other master stayed out.
        EXPECT_EQ(GuidesOf(composed, GuideAxis::Vertical), (Guides{700, -2000, -500}));
        EXPECT_EQ(GuidesOf(composed, GuideAxis::Horizontal), (Guides{200, 100}));
        // The other master is read back from the store, where element 1 is the second one added,
        // and not from a copy made in the test.
        MasterPageRecord other;
        ASSERT_EQ(FSReadBytes(m_masters, 1, 1, &other), lc::kNoErr);
        const int side = rightSide ? 1 : 0;
        EXPECT_TRUE(SameLayoutEntry(composed, side, other.page, side));
        EXPECT_TRUE(SameSideValues(composed, other.page, side));
        EXPECT_TRUE(SameLayoutEntry(composed, 1 - side, before.page, 1 - side));
        EXPECT_TRUE(SameSideValues(composed, before.page, 1 - side));
        // Only the page part of the master record is rewritten; its 34 header bytes stay.
        EXPECT_EQ(std::memcmp(CurrentPub().master.header, before.header, 34), 0);
    }
}

TEST_F(SpreadMasterTest, ComposeWithoutAMasterTakesThePageBefore)
{
    SetPublication(true, true, false, 1, 4);
    const std::vector<std::int32_t> pages = m_pub.AddPages(3, kNoMasterPageId);
    // The middle page plays the part of the other master. Its -800 is left of the spine and is
    // taken, while 900 is on the right and stays out.
    EditRecord(m_pages, pages[1], [](std::uint8_t* p) {
        auto* page = reinterpret_cast<PageRecord*>(p);
        SetGuides(page, {-800, 900}, {});
        FillLayoutEntry(page, 0, 77);
    });
    EditCurrentMaster([](PageRecord* master) {
        *master = BlankPage();
        SetGuides(master, {100}, {});
    });
    // Without a master id, the page before the given one in the page list supplies the left guides
    // and the layout entry, so pages[2] draws on pages[1].
    ASSERT_EQ(ComposeSpreadMaster(pages[2], kNoMasterPageId, false), lc::kNoErr);
    const PageRecord composed = CurrentPub().master.page;
    EXPECT_EQ(GuidesOf(composed, GuideAxis::Vertical), (Guides{100, -800}));
    PageRecord before;
    ASSERT_EQ(FSReadBytes(m_pages, 1, 1, &before), lc::kNoErr);
    EXPECT_TRUE(SameLayoutEntry(composed, 0, before, 0));
}

TEST_F(SpreadMasterTest, ComposeRefusesWhatIsNotThereAndChangesNothing)
{
    const std::vector<std::int32_t> pages = m_pub.AddPages(2, kNoMasterPageId);
    // The master gets a guide on the left, which a composition that had begun would remove, so the
    // final memcmp also catches a call that fails halfway.
    EditCurrentMaster([](PageRecord* master) { SetGuides(master, {-100, 100}, {5}); });
    const MasterPageRecord before = CurrentPub().master;
    // An unknown master id, a first page with no page before it, and an unknown page id each have
    // to be found out before the master record is touched.
    EXPECT_EQ(ComposeSpreadMaster(pages[0], 999999, false), kErrStoreNoId);
    EXPECT_EQ(ComposeSpreadMaster(pages[0], kNoMasterPageId, false), kErrStoreNoElement)
        << "no page before the first";
    EXPECT_EQ(ComposeSpreadMaster(999999, kNoMasterPageId, false), kErrStoreNoId);
    EXPECT_EQ(std::memcmp(&CurrentPub().master, &before, sizeof before), 0);
}

TEST_F(SpreadMasterTest, CompositeOfTwoMastersTakesEachSideLayerByLayer)
{
    SetPublication(true, true, false, 1, 4);
    AddLayers();
    const std::vector<std::int32_t> masters = m_pub.AddMasters({0, 0});
    std::int16_t leftListId = -1;
    std::int16_t rightListId = -1;
    HSTORELIST left = NewObjectList(&leftListId);
    HSTORELIST right = NewObjectList(&rightListId);
    SetMasterObjects(masters[0], leftListId);
    SetMasterObjects(masters[1], rightListId);
    // Each list in layer order, the bottom layer (1) first.
    AddBox(left, ShortRect{-5000, 100, -4000, 200}, 1);     // left page: taken
    AddBox(left, ShortRect{1000, 100, 2000, 200}, 1);       // right page: not taken
    AddBox(left, ShortRect{-20000, 100, -19000, 200}, 1);   // pasteboard: not taken
    AddBox(left, ShortRect{-6000, 100, -5500, 200}, 7);     // left page, top layer: taken
    AddBox(right, ShortRect{-3000, 100, -2000, 200}, 1);    // left page: not taken
    AddBox(right, ShortRect{3000, 100, 4000, 200}, 1);      // right page: taken
    AddBox(right, ShortRect{0, 100, 500, 200}, 1);          // touches the left page only at x = 0
    AddBox(right, ShortRect{6000, 100, 7000, 200}, 7);      // right page, top layer: taken
    AddBox(right, ShortRect{20000, 100, 21000, 200}, 7);    // pasteboard: taken
    // Choosing objects marks records for a while, so the right list is noted with its layers and
    // compared again after the build.
    const auto rightBefore = LeftsAndLayers(right);

    std::int32_t leftId = masters[0];
    std::int16_t listId = -1;
    // From the left master come the objects that lie on the left page; from the right master come
    // those that do not, which takes in its pasteboard and the box that only touches the spine.
    // Within a layer the left master's objects go first: layer 1 gives -5000, then 3000 and 0, and
    // layer 7 gives -6000, then 6000 and 20000.
    ASSERT_EQ(BuildSpreadMasterList(m_defaults, &leftId, masters[1], &listId), lc::kNoErr);
    EXPECT_EQ(leftId, masters[0]);
    ASSERT_NE(listId, -1);
    HSTORELIST scratch = 0;
    ASSERT_EQ(FSOpenList(m_defaults, listId, 0, &scratch), lc::kNoErr);
    const std::vector<std::pair<std::int16_t, std::int32_t>> expected{
        {-5000, 1}, {3000, 1}, {0, 1}, {-6000, 7}, {6000, 7}, {20000, 7}};
    EXPECT_EQ(LeftsAndLayers(scratch), expected);
    EXPECT_EQ(LeftsAndLayers(right), rightBefore) << "the marks are put back";
    ASSERT_EQ(FSCloseList(scratch), lc::kNoErr);
}

TEST_F(SpreadMasterTest, TheLeftMasterStandsForTheRecordItsKindNames)
{
    // M0 kind 0, M1 kind 1 (stands for M0), M2 kind 2 and M3 kind 3 (a pair).
    const std::vector<std::int32_t> masters = m_pub.AddMasters({0, 1, 2, 3});
    const struct {
        bool facing, doubleSided;
        int left, source;
        const char* what;
    } cases[] = {
        {true, true, 1, 0, "facing: kind 1 stands for the record before it"},
        {true, true, 2, 3, "facing: the left master of a pair for its right master"},
        {true, true, 3, 3, "facing: the right master of a pair for itself"},
        {true, true, 0, 0, "facing: kind 0 for itself"},
        {false, true, 1, 0, "double-sided: kind 1 stands for the record before it"},
        {false, true, 2, 2, "double-sided: a pair's master for itself"},
        {false, false, 1, 1, "single-sided: kind 1 for itself"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetPublication(c.facing, c.doubleSided, false, 1, 4);
        // The id goes in and comes out: the call replaces it with the id of the record whose
        // objects it really used, so each case starts from its own copy.
        std::int32_t leftId = masters[static_cast<std::size_t>(c.left)];
        std::int16_t listId = -1;
        ASSERT_EQ(BuildSpreadMasterList(m_defaults, &leftId, kNoMasterPageId, &listId),
                  lc::kNoErr);
        EXPECT_EQ(leftId, masters[static_cast<std::size_t>(c.source)]);
        // Each round removes the list it made, so the defaults store does not fill up with scratch
        // lists.
        ASSERT_EQ(FSDeleteList(m_defaults, listId), lc::kNoErr);
    }
}

// No master at all is not an error. The caller still gets the id of a real segment list, one with
// no elements, and so need not treat this case apart.
TEST_F(SpreadMasterTest, NoMasterOnEitherSideGivesAnEmptyList)
{
    std::int32_t leftId = kNoMasterPageId;
    std::int16_t listId = -1;
    ASSERT_EQ(BuildSpreadMasterList(m_defaults, &leftId, kNoMasterPageId, &listId), lc::kNoErr);
    HSTORELIST scratch = 0;
    ASSERT_EQ(FSOpenList(m_defaults, listId, 0, &scratch), lc::kNoErr);
    EXPECT_EQ(FSGetListType(scratch), kSegmentRecordType);
    EXPECT_EQ(FSGetListElementCount(scratch), 0u);
    ASSERT_EQ(FSCloseList(scratch), lc::kNoErr);
    EXPECT_EQ(leftId, kNoMasterPageId);
}

TEST_F(SpreadMasterTest, AFailedBuildLeavesNoListBehind)
{
    const std::vector<std::int32_t> masters = m_pub.AddMasters({0, 0});
    SetMasterObjects(masters[0], 3333);   // names no list
    const struct {
        std::int32_t left, right;
        lc::ErrCode code;
    } cases[] = {
        {masters[0], kNoMasterPageId, kErrStoreNoList},
        {999999, kNoMasterPageId, kErrStoreNoId},
        {kNoMasterPageId, 999999, kErrStoreNoId},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        std::int32_t leftId = c.left;
        // Starts at 5 so that the -1 checked below must have been written by the failing call. The
        // left id, in contrast, has to keep its value on failure.
        std::int16_t listId = 5;
        EXPECT_EQ(BuildSpreadMasterList(m_defaults, &leftId, c.right, &listId), c.code);
        EXPECT_EQ(listId, -1);
        EXPECT_EQ(leftId, c.left);
        // The defaults store is fresh: the list it made first would be its root list.
        EXPECT_EQ(FSRootListId(m_defaults), -1);
    }
    std::int32_t leftId = kNoMasterPageId;
    // Without a place to return the list id the call is refused, whether or not the store is
    // given.
    EXPECT_EQ(BuildSpreadMasterList(m_defaults, &leftId, kNoMasterPageId, nullptr),
              lc::kErrRefused);
    EXPECT_EQ(BuildSpreadMasterList(0, &leftId, kNoMasterPageId, nullptr), lc::kErrRefused);
}

// Only objects on kMovingLayerKey are considered. A group member answers by its stored left-page
// bit and its bounds are ignored; other objects answer 1 when they do not reach left of x = 0.
// Touching the spine is not enough to be on the left page: a box from 0 to 500 is taken, one from
// -1 to 500 is not.
TEST_F(SpreadMasterTest, MarkedObjectsOffTheLeftPageAreTaken)
{
    ToolsServices tools = servicetest::QuietTools();
    // Stands in for the service that gives the bounds of a turned object. It answers just for
    // records whose left edge is 2000; for the others it returns false and the stored bounds
    // decide. The text case has the same left edge and is still taken, so text does not go by this
    // answer.
    tools.getSegBounds = [](const SEGMENT* seg, ShortRect* out) {
        if (seg->bounds.left != 2000)
            return false;
        *out = ShortRect{-100, 100, 2500, 200};   // a rotation that reaches onto the left page
        return true;
    };
    ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
    const struct {
        std::uint8_t kind;
        std::int32_t layer;
        std::uint16_t flags2;
        ShortRect bounds;
        int answer;
        const char* what;
    } cases[] = {
        {kSegKindBox, 1, 0, {3000, 100, 4000, 200}, 0, "not marked"},
        {kSegKindBox, kMovingLayerKey, 0, {3000, 100, 4000, 200}, 1, "right page"},
        {kSegKindBox, kMovingLayerKey, 0, {-3000, 100, -2000, 200}, 0, "left page"},
        {kSegKindBox, kMovingLayerKey, 0, {0, 100, 500, 200}, 1, "touching only at the spine"},
        {kSegKindLine, kMovingLayerKey, 0, {0, 100, 0, 200}, 1, "a vertical line on the spine"},
        {kSegKindBox, kMovingLayerKey, 0, {-1, 100, 500, 200}, 0, "one unit over the spine"},
        {kSegKindBox, kMovingLayerKey, 0, {2000, 100, 2400, 200}, 0, "turned onto the left page"},
        {kSegKindText, kMovingLayerKey, 0, {2000, 100, 2400, 200}, 1, "text: bounds only"},
        {kSegKindBox, kMovingLayerKey, kSeg2GroupMember, {-3000, 100, -2000, 200}, 1,
         "member: its stored bit (clear)"},
        {kSegKindBox, kMovingLayerKey, kSeg2GroupMember | kSeg2LeftPage, {3000, 100, 4000, 200},
         0, "member: its stored bit (set)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SEGMENT seg;
        std::memset(&seg, 0, sizeof seg);
        SetSegKind(&seg, c.kind);
        seg.layerKey = c.layer;
        seg.flags2 = c.flags2;
        seg.bounds = c.bounds;
        EXPECT_EQ(IsMarkedObjectInPageArea(&seg), c.answer);
    }
    // A null record counts as not marked.
    EXPECT_EQ(IsMarkedObjectInPageArea(nullptr), 0);
}

}  // namespace
