#include "tools/TextWrap.h"
#include "tools/HandleResize.h"
#include "tools/TransformUndo.h"
#include "tools/TextWrapBoundary.h"
#include "tools/ToolServices.h"
#include "tools/ToolTransformCodes.h"

#include "compose/ComposedRecords.h"
#include "compose/FreeIntervals.h"
#include "compose/WrapContours.h"
#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "store/PubContext.h"
#include "store/StoreDescription.h"
#include "store/services/ComposeServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"
#include "foundation/tests/RegionOracle.h"
#include "text/Story.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using Spans = std::vector<std::pair<int, int>>;

int& RecomposeCalls()
{
    static int calls = 0;
    return calls;
}

// A page with one text block of a story, 4000 x 3000 twips at (1000, 1000), and the objects
// a test adds around it.
class TextWrapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        ComposeServices compose = servicetest::QuietCompose();
        compose.recomposeStories = [](std::int16_t flag) -> lc::ErrCode {
            EXPECT_EQ(flag, 0);
            ++RecomposeCalls();
            return lc::kNoErr;
        };
        ASSERT_EQ(RegisterServices(compose), lc::kNoErr);
        RecomposeCalls() = 0;
        ClearWrapMarks();

        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        StoryStorage* story = nullptr;
        ASSERT_EQ(CreateStory(&ctx, &story), lc::kNoErr);
        m_storyId = story->storyId;
        StoryBlockRecord record{};
        record.width = 4000;
        record.height = 3000;
        record.blockListId = -1;
        ASSERT_EQ(FSInsertBytes(story->lists[kSlotBlocks], -2, 1, 0, &record), lc::kNoErr);
        m_blockEntryId = FSIdAtIndex(story->lists[kSlotBlocks], 0);
        ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);

        s_story = m_storyId;
        s_entry = m_blockEntryId;
        m_block = m_pub.AddObject(Page(), kSegKindText, [](SEGMENT* s) {
            s->bounds = ShortRect{1000, 1000, 5000, 4000};
            s->wrapMode = kWrapModeNone;
            s->text.storyId = s_story;
            s->text.blockEntryId = s_entry;
            s->text.frameShapeListId = -1;
            s->text.depth = 3000;
        });
        ClearStoryMarks();
    }

    HSTORELIST Page() const { return m_pub.PageObjects(); }
    std::int32_t IndexOf(std::int32_t key) const { return FSIndexOfId(Page(), key); }
    SEGMENT Read(std::int32_t key) const
    {
        SEGMENT s;
        EXPECT_EQ(FSReadBytes(Page(), IndexOf(key), 1, &s), lc::kNoErr);
        return s;
    }
    template <typename F>
    void Change(std::int32_t key, F f)
    {
        auto* s = reinterpret_cast<SEGMENT*>(FSLockElement(Page(), IndexOf(key), 0));
        ASSERT_NE(s, nullptr);
        f(s);
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(Page())), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(Page()), lc::kNoErr);
    }

    // A box at `r` whose standoff rectangle (no standoffs) pushes text with `flow`.
    std::int32_t AddBox(ShortRect r, std::uint8_t flow, std::uint8_t mode = kWrapModeRect)
    {
        const std::int32_t key = m_pub.AddObject(Page(), kSegKindBox);
        Change(key, [&](SEGMENT* s) {
            s->bounds = r;
            s->wrapMode = mode;
            s->wrapOption = flow;
            s->wrapListId = -1;
        });
        return key;
    }
    // A polygon boundary: points relative to the object's (left, top).
    std::int32_t AddPolygon(ShortRect r, const std::vector<ShortPoint>& points)
    {
        std::int16_t id = -1;
        HSTORELIST list = 0;
        EXPECT_EQ(NewPointList(m_pub.Store(), 1, &id, &list), lc::kNoErr);
        EXPECT_EQ(FSInsertBytes(list, -2, static_cast<std::uint32_t>(points.size()), 0,
                                points.data()),
                  lc::kNoErr);
        EXPECT_EQ(CloseListHandle(&list), lc::kNoErr);
        const std::int32_t key = AddBox(r, 4, kWrapModePolygon);
        Change(key, [&](SEGMENT* s) { s->wrapListId = id; });
        return key;
    }

    lc::ErrCode Wrap()
    {
        SEGMENT copy = Read(m_block);
        return WrapTextAroundSeg(IndexOf(m_block), &copy, Page(), 0);
    }

    StoryBlockRecord BlockRecord(std::int32_t index = 0)
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        StoryStorage* story = nullptr;
        StoryBlockRecord r{};
        EXPECT_EQ(OpenStoryStorage(&ctx, m_storyId, 0, &story), lc::kNoErr);
        if (story) {
            EXPECT_EQ(FSReadBytes(story->lists[kSlotBlocks], index, 1, &r), lc::kNoErr);
            m_storyFlags = story->flags;
            EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);
        }
        return r;
    }
    bool StoryMarked()
    {
        BlockRecord();
        return (m_storyFlags & kStoryNeedsCompose) != 0;
    }
    void ClearStoryMarks()
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        StoryStorage* story = nullptr;
        ASSERT_EQ(OpenStoryStorage(&ctx, m_storyId, 1, &story), lc::kNoErr);
        const HSTORELIST blocks = story->lists[kSlotBlocks];
        auto* r = reinterpret_cast<StoryBlockRecord*>(FSLockElement(blocks, 0, 0));
        ASSERT_NE(r, nullptr);
        r->flags = static_cast<std::uint16_t>(r->flags & ~kBlockRecompose);
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(blocks)), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(blocks), lc::kNoErr);
        story->flags = static_cast<std::int16_t>(story->flags & ~kStoryNeedsCompose);
        ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);
    }

    // The free intervals composition finds for a band of the block (of block record `index`).
    Spans Band(std::int16_t top, std::int16_t bottom, std::int32_t index = 0)
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        FreeIntervals set{};
        EXPECT_EQ(GetBandIntervals(&ctx, top, bottom, 0, BlockRecord(index), 0, &set), lc::kNoErr);
        Spans out;
        for (int i = 0; i < set.count; ++i)
            out.push_back({set.starts[i], set.ends[i]});
        return out;
    }

    static inline std::int32_t s_story = -1;
    static inline std::int32_t s_entry = -1;
    static inline ShortRect s_rect{};
    PubFixture m_pub;
    std::int32_t m_storyId = -1;
    std::int32_t m_blockEntryId = -1;
    std::int32_t m_block = -1;
    std::int16_t m_storyFlags = 0;
};

}  // namespace

TEST_F(TextWrapTest, TextRunsAroundABoxAndTheRecordNamesTheArea)
{
    AddBox({2500, 2000, 3500, 3000}, 4);   // block space: 1500..2500 x 1000..2000
    ASSERT_EQ(Wrap(), lc::kNoErr);
    const SEGMENT block = Read(m_block);
    const std::int16_t id = block.text.frameShapeListId;
    ASSERT_NE(id, -1);
    const StoryBlockRecord record = BlockRecord();
    EXPECT_EQ(+record.blockListId, id);
    EXPECT_NE(record.flags & kBlockRecompose, 0);
    EXPECT_TRUE(StoryMarked());
    EXPECT_FALSE(block.flags & kSegRecompose);
    EXPECT_EQ(Band(500, 800), (Spans{{0, 4000}}));
    EXPECT_EQ(Band(900, 1200), (Spans{{0, 1500}, {2500, 4000}}));
    EXPECT_EQ(Band(2000, 2300), (Spans{{0, 4000}}));
    EXPECT_EQ(WrapTopOffset(block), 0);
    EXPECT_EQ(WrapDepthLimit(block), 0);
}

TEST_F(TextWrapTest, RewrapWithTheSameGeometryKeepsTheListAndMarksNoStory)
{
    const std::int32_t box = AddPolygon({2500, 2000, 3500, 3000}, {{0, 0}, {1000, 500}, {0, 1000}});
    ASSERT_EQ(Wrap(), lc::kNoErr);
    const std::int16_t first = Read(m_block).text.frameShapeListId;
    ASSERT_NE(first, -1);
    ClearStoryMarks();
    ASSERT_EQ(Wrap(), lc::kNoErr);
    EXPECT_EQ(+Read(m_block).text.frameShapeListId, first);
    EXPECT_FALSE(StoryMarked());
    EXPECT_EQ(BlockRecord().flags & kBlockRecompose, 0);

    // Moved away: the old area is dropped and the story composed again.
    Change(box, [](SEGMENT* s) { s->bounds = ShortRect{9000, 9000, 9500, 9500}; });
    ASSERT_EQ(Wrap(), lc::kNoErr);
    EXPECT_EQ(+Read(m_block).text.frameShapeListId, -1);
    EXPECT_EQ(+BlockRecord().blockListId, -1);
    EXPECT_TRUE(StoryMarked());
    HSTORELIST gone = 0;
    EXPECT_NE(FSOpenList(m_pub.Store(), first, 0, &gone), lc::kNoErr) << "the old list deleted";
}

TEST_F(TextWrapTest, FlowModesThatClipNothing)
{
    const std::int32_t box = AddBox({2500, 2000, 3500, 3000}, 3);
    for (std::uint8_t flow : {3, 5, 6, 7, 0, 16}) {
        SCOPED_TRACE(static_cast<int>(flow));
        Change(box, [&](SEGMENT* s) { s->wrapOption = flow; });
        ASSERT_EQ(Wrap(), lc::kNoErr);
        EXPECT_EQ(+Read(m_block).text.frameShapeListId, -1);
        EXPECT_FALSE(StoryMarked());
    }
    // A box that pushes no text at all, whatever its flow mode.
    Change(box, [](SEGMENT* s) {
        s->wrapMode = kWrapModeNone;
        s->wrapOption = 4;
    });
    ASSERT_EQ(Wrap(), lc::kNoErr);
    EXPECT_EQ(+Read(m_block).text.frameShapeListId, -1);
}

TEST_F(TextWrapTest, StopAndJumpModes)
{
    // Across the block's width, text stops at the object's top.
    const std::int32_t bar = AddBox({500, 2500, 5500, 2800}, 2);
    ASSERT_EQ(Wrap(), lc::kNoErr);
    EXPECT_EQ(WrapDepthLimit(Read(m_block)), 1500);
    EXPECT_TRUE(Band(1600, 1900).empty());
    // Jumping over it instead: the rows under it are free again.
    Change(bar, [](SEGMENT* s) { s->wrapOption = 1; });
    ASSERT_EQ(Wrap(), lc::kNoErr);
    EXPECT_EQ(WrapDepthLimit(Read(m_block)), 0);
    EXPECT_TRUE(Band(1600, 1700).empty());
    EXPECT_EQ(Band(1800, 2100), (Spans{{0, 4000}}));
}

TEST_F(TextWrapTest, LayerRuleAndBlocksWithoutHeight)
{
    const std::int32_t box = AddBox({2500, 2000, 3500, 3000}, 4);
    Change(box, [](SEGMENT* s) {
        s->frameFlags |= kFrameWrapOwnLayer;
        s->layerKey = 7;
    });
    ASSERT_EQ(Wrap(), lc::kNoErr);
    EXPECT_EQ(+Read(m_block).text.frameShapeListId, -1) << "another layer";
    Change(box, [](SEGMENT* s) { s->layerKey = 1; });
    ASSERT_EQ(Wrap(), lc::kNoErr);
    ASSERT_NE(+Read(m_block).text.frameShapeListId, -1) << "the block's layer";
    // The block loses its height: its area goes.
    Change(m_block, [](SEGMENT* s) { s->bounds.bottom = s->bounds.top; });
    ASSERT_EQ(Wrap(), lc::kNoErr);
    EXPECT_EQ(+Read(m_block).text.frameShapeListId, -1);
}

TEST_F(TextWrapTest, MarkingAndRecomputation)
{
    // A box without a wrap marks nothing.
    const std::int32_t plain = AddBox({2500, 2000, 3500, 3000}, 4, kWrapModeNone);
    const SEGMENT unwrapped = Read(plain);
    MarkWrapAffectedBlocks(&unwrapped, true, true);
    EXPECT_FALSE(Read(m_block).flags & kSegRecompose);
    EXPECT_FALSE(TextWrapPending());

    // A wrapping box away from the block marks nothing either; over it, the block.
    const std::int32_t box = AddBox({9000, 9000, 9500, 9500}, 4);
    SEGMENT moved = Read(box);
    MarkWrapAffectedBlocks(&moved, true, true);
    EXPECT_FALSE(TextWrapPending());
    Change(box, [](SEGMENT* s) { s->bounds = ShortRect{2500, 2000, 3500, 3000}; });
    moved = Read(box);
    MarkWrapAffectedBlocks(&moved, true, true);
    EXPECT_TRUE(Read(m_block).flags & kSegRecompose);
    EXPECT_TRUE(TextWrapPending());

    ASSERT_EQ(RecomputePageTextWrap(), lc::kNoErr);
    EXPECT_FALSE(TextWrapPending());
    EXPECT_FALSE(Read(m_block).flags & kSegRecompose);
    EXPECT_NE(+Read(m_block).text.frameShapeListId, -1);
    EXPECT_EQ(RecomposeCalls(), 1);

    // The text block's own change: the first object pushing its text marks it; the same
    // recomputation again changes no area and recomposes nothing.
    SEGMENT block = Read(m_block);
    MarkWrapAffectedBlocks(&block, true, true);
    EXPECT_TRUE(Read(m_block).flags & kSegRecompose);
    ClearStoryMarks();
    ASSERT_EQ(RecomputePageTextWrap(), lc::kNoErr);
    EXPECT_EQ(RecomposeCalls(), 1);
    EXPECT_FALSE(StoryMarked());

    // ClearWrapMarks drops marks and the pending flag.
    MarkWrapAffectedBlocks(&block, true, true);
    ClearWrapMarks();
    EXPECT_FALSE(Read(m_block).flags & kSegRecompose);
    EXPECT_FALSE(TextWrapPending());
}

// On a master page every change of an object that pushes text widens the master rewrap area
// the page switch re-wraps the pages by: the first gives the area its bounds and the side of
// the current page, later ones grow it; off the master page, and for an object that pushes
// nothing, the area stays as it is.
TEST_F(TextWrapTest, ChangesOnAMasterPageGatherTheRewrapArea)
{
    const auto reset = [](std::uint16_t options, std::int16_t page, bool onMaster) {
        CurrentPubChange change;
        DEFAULTSREC& s = change->settings;
        s.pendingWrapKind = 0;
        s.pendingWrapRect = ShortRect{0, 0, 0, 0};
        s.options = options;
        s.currentPage = page;
        s.options916 = static_cast<std::uint16_t>(onMaster ? s.options916 | kDefaultsOnMasterPage
                                                           : s.options916 & ~kDefaultsOnMasterPage);
    };
    const std::int32_t a = AddBox({9000, 9000, 9500, 9600}, 4);
    const std::int32_t b = AddBox({2500, 2000, 3500, 3000}, 4);
    const std::int32_t none = AddBox({100, 100, 200, 200}, 4, kWrapModeNone);
    struct Row {
        std::uint16_t options;
        std::int16_t page;
        std::uint16_t side;
    } rows[] = {
        {kDefaultsDoubleSided | kDefaultsFacingPages, 3, 3},
        {kDefaultsDoubleSided, 4, 1},
        {kDefaultsDoubleSided, 5, 2},
        {0, 4, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.options * 100 + r.page);
        reset(r.options, r.page, true);
        const SEGMENT first = Read(a);
        MarkWrapAffectedBlocks(&first, true, true);
        EXPECT_EQ(+CurrentPub().settings.pendingWrapKind, r.side);
        EXPECT_EQ(ShortRect(CurrentPub().settings.pendingWrapRect),
                  (ShortRect{9000, 9000, 9500, 9600}));
        const SEGMENT second = Read(b);
        MarkWrapAffectedBlocks(&second, true, true);
        const SEGMENT unwrapped = Read(none);
        MarkWrapAffectedBlocks(&unwrapped, true, true);
        EXPECT_EQ(+CurrentPub().settings.pendingWrapKind, r.side);
        EXPECT_EQ(ShortRect(CurrentPub().settings.pendingWrapRect),
                  (ShortRect{2500, 2000, 9500, 9600}));
    }
    reset(0, 1, false);
    const SEGMENT onPage = Read(a);
    MarkWrapAffectedBlocks(&onPage, true, true);
    EXPECT_EQ(+CurrentPub().settings.pendingWrapKind, 0);
    AccumulateRewrapArea(nullptr);
    EXPECT_EQ(+CurrentPub().settings.pendingWrapKind, 0);
    ClearWrapMarks();
}

// The tools' table hands the folders below the recomputation that waits (the page icon bar
// runs it before a page turn): nothing when no mark waits, the marked blocks when one does.
TEST_F(TextWrapTest, TheTablesPendingEntryRecomputesOnlyWhatWaits)
{
    ToolsServices table = servicetest::QuietTools();
    SetToolsEntries(&table);
    table.recomputePendingTextWrap();
    EXPECT_EQ(RecomposeCalls(), 0);

    const std::int32_t box = AddBox({9000, 9000, 9500, 9500}, 4);
    Change(box, [](SEGMENT* s) { s->bounds = ShortRect{2500, 2000, 3500, 3000}; });
    const SEGMENT over = Read(box);
    MarkWrapAffectedBlocks(&over, true, true);
    ASSERT_TRUE(TextWrapPending());
    table.recomputePendingTextWrap();
    EXPECT_FALSE(TextWrapPending());
    EXPECT_FALSE(Read(m_block).flags & kSegRecompose);
    EXPECT_EQ(RecomposeCalls(), 1);
    table.recomputePendingTextWrap();
    EXPECT_EQ(RecomposeCalls(), 1);
}

TEST_F(TextWrapTest, BoundsOfWrapBoundaries)
{
    const std::int32_t box = AddBox({2500, 2000, 3500, 3000}, 4);
    Change(box, [](SEGMENT* s) {
        s->wrapStandoffs[0] = 100;   // left
        s->wrapStandoffs[1] = 200;   // right
        s->wrapStandoffs[2] = 300;   // top
        s->wrapStandoffs[3] = 400;   // bottom
    });
    ShortRect r{};
    SEGMENT seg = Read(box);
    ASSERT_EQ(GetWrapBoundaryBounds(&seg, true, 0, &r), lc::kNoErr);
    EXPECT_EQ(r, (ShortRect{2400, 1700, 3700, 3400}));
    const std::int32_t poly = AddPolygon({100, 100, 200, 200}, {{-50, 0}, {60, 10}, {0, 70}});
    seg = Read(poly);
    ASSERT_EQ(GetWrapBoundaryBounds(&seg, true, 0, &r), lc::kNoErr);
    EXPECT_EQ(r, (ShortRect{50, 100, 160, 170}));
    seg.wrapListId = -1;
    EXPECT_EQ(GetWrapBoundaryBounds(&seg, true, 0, &r), lc::kErrRefused);

    EXPECT_TRUE(RectsOverlapStrict({0, 0, 10, 10}, {5, 5, 20, 20}));
    EXPECT_FALSE(RectsOverlapStrict({0, 0, 10, 10}, {10, 0, 20, 10})) << "touching";
}

// The rewrap protocol around a change: the box's record before the change is marked first,
// its new record after it; a box moved over the text re-wraps the block (new area stored,
// story marked), the same change made again marks nothing and recomposes nothing.
TEST_F(TextWrapTest, PrepareAndRewrapAroundAChange)
{
    const std::int32_t box = AddBox({9000, 9000, 9500, 9500}, 4);
    const SEGMENT before = Read(box);
    PrepareRewrap(&before, true, false);
    EXPECT_FALSE(TextWrapPending()) << "away from the text";
    Change(box, [](SEGMENT* s) { s->bounds = ShortRect{2500, 2000, 3500, 3000}; });
    const SEGMENT after = Read(box);
    ASSERT_EQ(RewrapAfterChange(&after, true, false), lc::kNoErr);
    EXPECT_EQ(CurrentPub().rewrapPending, 0) << "the publication's flag is cleared";
    const std::int16_t area = Read(m_block).text.frameShapeListId;
    EXPECT_NE(area, -1);
    EXPECT_TRUE(StoryMarked());
    EXPECT_EQ(RecomposeCalls(), 1);

    ClearStoryMarks();
    PrepareRewrap(&after, true, false);
    EXPECT_NE(CurrentPub().rewrapPending, 0) << "the block under the box is marked";
    ASSERT_EQ(RewrapAfterChange(&after, true, false), lc::kNoErr);
    EXPECT_EQ(+Read(m_block).text.frameShapeListId, area);
    EXPECT_FALSE(StoryMarked());
    EXPECT_EQ(RecomposeCalls(), 1);
    EXPECT_EQ(RewrapAfterChange(nullptr, true, false), lc::kErrRefused);
}

// Master items push the text of the pages that show them; a rectangle limits the blocks.
TEST_F(TextWrapTest, MasterWrapsOverAPageRange)
{
    const std::int32_t item = m_pub.AddObject(m_pub.MasterObjects(), kSegKindBox, [](SEGMENT* s) {
        s->bounds = ShortRect{2500, 2000, 3500, 3000};
        s->wrapMode = kWrapModeRect;
        s->wrapOption = 4;
        s->wrapListId = -1;
    });
    ASSERT_NE(item, -1);
    // One page on one master: the page's objects are the current page's, the master's items
    // the current master list.
    const std::int32_t masterId = m_pub.AddMasters({kMasterKindLeft}).at(0);
    const std::int32_t pageId = m_pub.AddPages(1, masterId).at(0);
    const std::int16_t masterObjects = CurrentPub().master.page.objectListId;
    {
        CurrentPubChange change;
        change->page.id = pageId;
    }
    const auto setPage = [&](std::uint16_t flags) {
        HSTORELIST pages = 0;
        ASSERT_EQ(FSOpenList(m_pub.Store(), CurrentPub().settings.pageListId, 1, &pages),
                  lc::kNoErr);
        auto* record = reinterpret_cast<PageRecord*>(FSLockElement(pages, 0, 0));
        ASSERT_NE(record, nullptr);
        record->objectListId = m_pub.PageObjectsId();
        record->flags = flags;
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(pages)), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(pages), lc::kNoErr);
        ASSERT_EQ(FSCloseList(pages), lc::kNoErr);
        HSTORELIST masters = 0;
        ASSERT_EQ(FSOpenList(m_pub.Store(), CurrentPub().settings.masterListId, 1, &masters),
                  lc::kNoErr);
        auto* master = reinterpret_cast<MasterPageRecord*>(FSLockElement(masters, 0, 0));
        ASSERT_NE(master, nullptr);
        master->page.objectListId = masterObjects;
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(masters)), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(masters), lc::kNoErr);
        ASSERT_EQ(FSCloseList(masters), lc::kNoErr);
    };
    setPage(0);
    ASSERT_EQ(ApplyMasterWraps(0, 0, 3, nullptr), lc::kNoErr);
    EXPECT_EQ(+Read(m_block).text.frameShapeListId, -1) << "the page hides its master items";

    setPage(kPageMasterItemsShown);
    const ShortRect elsewhere{20000, 20000, 21000, 21000};
    ASSERT_EQ(ApplyMasterWraps(0, 0, 3, &elsewhere), lc::kNoErr);
    EXPECT_EQ(+Read(m_block).text.frameShapeListId, -1) << "the rectangle misses the block";
    ASSERT_EQ(ApplyMasterWraps(0, 0, 3, nullptr), lc::kNoErr);
    EXPECT_NE(+Read(m_block).text.frameShapeListId, -1);
    EXPECT_TRUE(StoryMarked());
    EXPECT_EQ(CurrentPub().pageObjects, Page()) << "the current lists are back";
}

// A polygon boundary keeps its place around an object whose bounds change (a group grown by
// a member): its points, relative to the bounds' corner, scale with the bounds.
TEST_F(TextWrapTest, ABoundaryFitsNewBounds)
{
    const std::int32_t poly = AddPolygon({1000, 1000, 2000, 2000}, {{0, 0}, {1000, 500}, {0, 1000}});
    SEGMENT seg = Read(poly);
    const ShortRect grown{500, 1000, 2500, 1500};
    ASSERT_EQ(FitWrapBoundaryToBounds(&seg, &grown), lc::kNoErr);
    seg.bounds = grown;
    ShortRect r{};
    ASSERT_EQ(GetWrapBoundaryBounds(&seg, true, 0, &r), lc::kNoErr);
    EXPECT_EQ(r, grown);
    EXPECT_EQ(FitWrapBoundaryToBounds(nullptr, &grown), lc::kErrRefused);
    seg.wrapListId = 12345;
    EXPECT_NE(FitWrapBoundaryToBounds(&seg, &grown), lc::kNoErr) << "a list id naming no list";
}

// A wrapping box resized by its handle re-wraps the text under it: the block gets the new
// area (a new list, named by its block record too) and its story is marked; the same resize
// again (no movement) keeps the list and marks nothing; a resize past the 16-bit range is
// refused with the box, the area and the marks as they were.
TEST_F(TextWrapTest, AResizedBoxRewrapsTheBlock)
{
    {
        CurrentPubChange change;
        change->settings.pasteboardLimit = ShortRect{-30000, -20000, 30000, 20000};
    }
    const std::int32_t box = AddBox({2500, 2000, 3500, 3000}, 4);
    ASSERT_EQ(Wrap(), lc::kNoErr);
    const std::int16_t first = Read(m_block).text.frameShapeListId;
    ASSERT_NE(first, -1);
    ClearStoryMarks();
    const int composed = RecomposeCalls();

    ASSERT_EQ(ResizeObjectByHandle(Page(), IndexOf(box), kHandleBottomRight, 500, 500, 6),
              lc::kNoErr);
    EXPECT_EQ(Read(box).bounds, (ShortRect{2500, 2000, 4000, 3500}));
    const std::int16_t resized = Read(m_block).text.frameShapeListId;
    EXPECT_NE(resized, -1);
    EXPECT_NE(resized, first);
    EXPECT_EQ(+BlockRecord().blockListId, resized);
    EXPECT_TRUE(StoryMarked());
    EXPECT_EQ(RecomposeCalls(), composed + 1);
    EXPECT_FALSE(TextWrapPending());
    EXPECT_EQ(Band(2100, 2300), (Spans{{0, 1500}, {3000, 4000}})) << "around the grown box";

    ClearStoryMarks();
    ASSERT_EQ(ResizeObjectByHandle(Page(), IndexOf(box), kHandleBottomRight, 0, 0, 6),
              lc::kNoErr);
    EXPECT_EQ(+Read(m_block).text.frameShapeListId, resized);
    EXPECT_FALSE(StoryMarked());
    EXPECT_EQ(RecomposeCalls(), composed + 1);

    const SEGMENT kept = Read(box);
    EXPECT_EQ(ResizeObjectByHandle(Page(), IndexOf(box), kHandleRight, 40000, 0, 6),
              kXformOutOfRange);
    EXPECT_EQ(Read(box).bounds, kept.bounds);
    EXPECT_EQ(+Read(m_block).text.frameShapeListId, resized);
    EXPECT_FALSE(Read(m_block).flags & kSegRecompose);
    EXPECT_FALSE(TextWrapPending());
    EXPECT_EQ(ResizeObjectByHandle(Page(), 99, kHandleRight, 10, 0, 6), lc::kErrRefused);
}

// The wrap areas of the text-flow modes, judged by GEOS (python3-shapely): the stored contours
// (the text area and the obstacles, read by the even-odd rule) are the block's rectangle less
// what each mode takes: 4 and 8 the object's outline, 1 the rows from its top to its bottom
// across the width, 2 everything from its top down. Every crossing is rounded to a whole
// twip, so the areas may differ within one twip of the object's outline.
TEST_F(TextWrapTest, WrapAreasOfTheFlowModesAreTheDifferencesGeosMakes)
{
    struct Case {
        const char* what;
        std::uint8_t flow;
        ShortRect bounds;
        std::vector<ShortPoint> points;   // a polygon boundary; none for the rectangle
    };
    const Case cases[] = {
        {"a box inside", 4, {2500, 2000, 3500, 3000}, {}},
        {"a triangle inside", 8, {2500, 2000, 3500, 3000}, {{0, 0}, {1000, 500}, {0, 1000}}},
        {"a slanted quadrangle over the left edge", 4, {300, 1600, 2300, 2900},
         {{0, 300}, {1700, 0}, {2000, 1300}, {400, 1000}}},
        {"a diamond from above to below", 8, {2000, 0, 3300, 5200},
         {{650, 0}, {1300, 2600}, {650, 5200}, {0, 2600}}},
        {"a star with a notch", 4, {3000, 1500, 4600, 3300},
         {{0, 0}, {1600, 200}, {700, 800}, {1500, 1800}, {100, 1200}}},
        {"jump over a box", 1, {2500, 2000, 3500, 2500}, {}},
        {"jump over a slanted quadrangle", 1, {300, 1600, 2300, 2900},
         {{0, 300}, {1700, 0}, {2000, 1300}, {400, 1000}}},
        {"stop at a bar across", 2, {500, 2500, 5500, 2800}, {}},
    };
    const double width = 4000, height = 3000;   // the block, at (1000, 1000)
    const OracleRing area{{0, 0}, {0, height}, {width, height}, {width, 0}};
    std::vector<RegionOracleCase> asked;
    std::vector<double> allowed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int32_t key = c.points.empty() ? AddBox(c.bounds, c.flow)
                                                  : AddPolygon(c.bounds, c.points);
        Change(key, [&](SEGMENT* s) { s->wrapOption = c.flow; });
        ASSERT_EQ(Wrap(), lc::kNoErr);
        // The outline in block coordinates, and what the mode takes from the block.
        OracleRing outline;
        if (c.points.empty())
            outline = {{c.bounds.left, c.bounds.top}, {c.bounds.right, c.bounds.top},
                       {c.bounds.right, c.bounds.bottom}, {c.bounds.left, c.bounds.bottom}};
        for (const ShortPoint& p : c.points)
            outline.emplace_back(c.bounds.left + p.h, c.bounds.top + p.v);
        double top = 1e9, bottom = -1e9, perimeter = 0;
        for (std::size_t i = 0; i < outline.size(); ++i) {
            auto& [x, y] = outline[i];
            x -= 1000;
            y -= 1000;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
        for (std::size_t i = 0; i < outline.size(); ++i) {
            const auto [x0, y0] = outline[i];
            const auto [x1, y1] = outline[(i + 1) % outline.size()];
            perimeter += std::hypot(x1 - x0, y1 - y0);
        }
        OracleRing taken = outline;
        if (c.flow == 1)
            taken = {{-10000, top}, {10000, top}, {10000, bottom}, {-10000, bottom}};
        if (c.flow == 2)
            taken = {{-10000, top}, {10000, top}, {10000, 20000}, {-10000, 20000}};
        allowed.push_back(perimeter);   // a band one twip wide along the outline

        // The stored area: its contours, or the whole block when it has no list; the text
        // stops at the depth limit.
        const SEGMENT block = Read(m_block);
        std::vector<OracleRing> result;
        const std::int16_t id = block.text.frameShapeListId;
        if (id == -1) {
            result.push_back(area);
        } else {
            HSTORELIST list = 0;
            ASSERT_EQ(FSOpenList(m_pub.Store(), id, 0, &list), lc::kNoErr);
            const auto n = static_cast<std::int32_t>(FSGetListElementCount(list));
            result.emplace_back();
            for (std::int32_t i = 0; i < n; ++i) {
                ShortPoint p{};
                ASSERT_EQ(FSReadBytes(list, i, 1, &p), lc::kNoErr);
                if (IsWrapContourEnd(p))
                    result.emplace_back();
                else
                    result.back().emplace_back(p.h, p.v);
            }
            ASSERT_EQ(CloseListHandle(&list), lc::kNoErr);
        }
        if (const std::int16_t depth = WrapDepthLimit(block); depth > 0)
            for (OracleRing& ring : result)
                for (auto& point : ring)
                    point.second = std::min<double>(point.second, depth);
        asked.push_back(RegionOracleCase{{area}, {taken}, "a-b", result});
        Change(key, [](SEGMENT* s) { s->wrapMode = kWrapModeNone; });
    }
    std::vector<RegionOracleVerdict> verdicts;
    std::string why;
    ASSERT_TRUE(RunRegionOracle(asked, &verdicts, &why)) << why;
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_LE(verdicts[i].mismatch, allowed[i]) << "of " << verdicts[i].expected;
        EXPECT_GT(verdicts[i].expected, 0.0);
    }
}

// A spread whose two pages use different masters: the right page's text is wrapped against a
// list of both masters' items, each master's on its own page, so a left block is pushed by
// the left page's master and the right block by the right page's.
TEST_F(TextWrapTest, ASpreadOfTwoMastersWrapsEachPageAgainstItsOwn)
{
    HSTORE defaults = 0;
    {
        STOREDESC desc;
        ASSERT_EQ(InitStoreDesc(&desc, false, true), lc::kNoErr);
        const lc::ErrCode created = FSCreateStore(&desc, &defaults);
        FreeStoreDesc(&desc);
        ASSERT_EQ(created, lc::kNoErr);
    }
    {
        CurrentPubChange change;
        change->defaultsStore = defaults;
        DEFAULTSREC& st = change->settings;
        st.options = static_cast<std::uint16_t>(kDefaultsFacingPages | kDefaultsDoubleSided);
        st.firstPageNumber = 1;
        st.pageCount = 3;
        st.leftPage = ShortRect{-12240, 0, 0, 15840};
        st.rightPage = ShortRect{0, 0, 12240, 15840};
        change->leftPageAbsent = 0;
        change->rightPagePresent = 1;
    }
    // A second block of the story, on the left page.
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* story = nullptr;
    ASSERT_EQ(OpenStoryStorage(&ctx, m_storyId, 1, &story), lc::kNoErr);
    StoryBlockRecord record{};
    record.width = 4000;
    record.height = 3000;
    record.blockListId = -1;
    ASSERT_EQ(FSInsertBytes(story->lists[kSlotBlocks], -2, 1, 0, &record), lc::kNoErr);
    s_entry = FSIdAtIndex(story->lists[kSlotBlocks], 1);
    ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);
    const std::int32_t leftBlock = m_pub.AddObject(Page(), kSegKindText, [](SEGMENT* s) {
        s->bounds = ShortRect{-6000, 1000, -2000, 4000};
        s->wrapMode = kWrapModeNone;
        s->text.storyId = s_story;
        s->text.blockEntryId = s_entry;
        s->text.frameShapeListId = -1;
        s->text.depth = 3000;
    });

    // Pages 2 (left) and 3 (right) of one spread on masters 0 and 1; each master has a box over
    // the block on its own page and one over the block on the other page.
    const std::vector<std::int32_t> masters = m_pub.AddMasters({0, 0});
    const std::vector<std::int32_t> pages = m_pub.AddPages(3, masters[0]);
    std::vector<std::int16_t> masterLists;
    for (const ShortRect own : {ShortRect{-4500, 2000, -3500, 3000}, ShortRect{2500, 2000, 3500, 3000}}) {
        std::int16_t id = -1;
        HSTORELIST list = 0;
        ASSERT_EQ(FSNewList(m_pub.Store(), kSegmentRecordType, &id), lc::kNoErr);
        ASSERT_EQ(FSOpenList(m_pub.Store(), id, 1, &list), lc::kNoErr);
        const ShortRect other = own.left < 0 ? ShortRect{2000, 1500, 4500, 3500}
                                              : ShortRect{-5500, 1500, -2500, 3500};
        for (const ShortRect r : {own, other}) {
            s_rect = r;
            m_pub.AddObject(list, kSegKindBox, [](SEGMENT* s) {
                s->bounds = s_rect;
                s->wrapMode = kWrapModeRect;
                s->wrapOption = 4;
                s->wrapListId = -1;
            });
        }
        ASSERT_EQ(FSCloseList(list), lc::kNoErr);
        masterLists.push_back(id);
    }
    HSTORELIST list = 0;
    ASSERT_EQ(FSOpenList(m_pub.Store(), CurrentPub().settings.masterListId, 1, &list), lc::kNoErr);
    for (std::size_t i = 0; i < masters.size(); ++i) {
        auto* master = reinterpret_cast<MasterPageRecord*>(
            FSLockElement(list, FSIndexOfId(list, masters[i]), 0));
        ASSERT_NE(master, nullptr);
        master->page.objectListId = masterLists[i];
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(list)), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(list), lc::kNoErr);
    }
    ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    ASSERT_EQ(FSOpenList(m_pub.Store(), CurrentPub().settings.pageListId, 1, &list), lc::kNoErr);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        auto* page = reinterpret_cast<PageRecord*>(FSLockElement(list, static_cast<std::int32_t>(i), 0));
        ASSERT_NE(page, nullptr);
        page->objectListId = m_pub.PageObjectsId();
        page->flags = kPageMasterItemsShown;
        page->masterId = i == 2 ? masters[1] : masters[0];
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(list)), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(list), lc::kNoErr);
    }
    ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    {
        CurrentPubChange change;
        change->page.id = pages[2];
    }

    ASSERT_EQ(ApplyMasterWraps(2, 2, 3, nullptr), lc::kNoErr);
    // Each block has an area around its own page's master box only: block space 1500..2500.
    ASSERT_NE(+Read(m_block).text.frameShapeListId, -1);
    ASSERT_NE(+Read(leftBlock).text.frameShapeListId, -1);
    EXPECT_EQ(Band(1100, 1300), (Spans{{0, 1500}, {2500, 4000}})) << "the right block";
    EXPECT_EQ(Band(1100, 1300, 1), (Spans{{0, 1500}, {2500, 4000}})) << "the left block";
    EXPECT_EQ(CurrentPub().masterObjects, m_pub.MasterObjects()) << "the current lists are back";
    {
        CurrentPubChange change;
        change->defaultsStore = 0;
    }
    ASSERT_EQ(FSCloseStore(defaults, 1), lc::kNoErr);
}

// A text block given a new place by WriteSegGeometry keeps the page it lies on in its story:
// moved onto the pasteboard, its block record says so.
TEST_F(TextWrapTest, ATextBlockWrittenOntoThePasteboardIsReassigned)
{
    {
        CurrentPubChange change;
        change->settings.leftPage = ShortRect{-12240, 0, 0, 15840};
        change->settings.rightPage = ShortRect{0, 0, 12240, 15840};
        change->leftPageAbsent = 1;
        change->rightPagePresent = 1;
    }
    SEGMENT next = Read(m_block);
    const std::int32_t pageBefore = BlockRecord().pageId;
    ASSERT_NE(pageBefore, kPasteboardPageId);
    next.bounds = ShortRect{20000, 1000, 24000, 4000};
    SEGXFORM x{};
    x.baseRect = next.bounds;
    x.refPoint = ShortPoint(20000, 1000);
    ASSERT_EQ(WriteSegGeometry(Page(), IndexOf(m_block), next, x, true), lc::kNoErr);
    EXPECT_EQ(Read(m_block).bounds, next.bounds);
    const std::int32_t pageAfter = BlockRecord().pageId;
    EXPECT_EQ(pageAfter, kPasteboardPageId);
}
