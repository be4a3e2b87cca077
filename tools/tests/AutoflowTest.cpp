// Autoflow over a publication of pages entered as the program enters them: two masters whose
// sides carry the column guides and margins below, page turns and pages inserted at the end.
#include "tools/Autoflow.h"

#include "compose/ComposeState.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/Predicates.h"
#include "store/PubContext.h"
#include "store/services/ToolsServices.h"
#include "store/services/ViewServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr std::uint16_t kDoubleSided = 0x0001;
constexpr std::uint16_t kFacing = 0x0002;

// The spread: the left page left of the spine, the right one right of it; two columns a side.
const ShortRect kLeftMargins{-11160, -6840, -1440, 6840};
const ShortRect kRightMargins{1440, -6840, 11160, 6840};
constexpr std::int16_t kLeftColumns[2][2] = {{-11160, -6600}, {-6000, -1440}};
constexpr std::int16_t kRightColumns[2][2] = {{1440, 6000}, {6600, 11160}};

// The rectangle of a column running between the margins, reaching 20 units below them.
ShortRect Column(const std::int16_t (&edges)[2], const ShortRect& margins)
{
    ShortRect r{};
    r.left = edges[0];
    r.top = margins.top;
    r.right = edges[1];
    r.bottom = static_cast<std::int16_t>(margins.bottom + kFlowColumnOverhang);
    return r;
}

bool Same(const ShortRect& a, const ShortRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string Show(const ShortRect& r)
{
    return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + "}";
}

// The column guides and margins every master's two sides get.
struct Geometry {
    const std::int16_t (*left)[2] = kLeftColumns;
    int leftCount = 2;
    const std::int16_t (*right)[2] = kRightColumns;
    int rightCount = 2;
    ShortRect leftMargins = kLeftMargins;
    ShortRect rightMargins = kRightMargins;
    bool runDown = false;
};

class AutoflowTest : public testing::Test {
protected:

    // `pages` pages numbered from `first`, on page `current`, every master's sides given
    // `geometry`.
    void Make(std::uint16_t options, int pages, std::int16_t current, std::int16_t first = 1,
              const Geometry& geometry = {})
    {
        ASSERT_EQ(m_pub->BuildPaged({.options = options, .pages = pages}), lc::kNoErr);
        ToolsServices tools = servicetest::QuietTools();
        SetAutoflowEntries(&tools);
        ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
        {
            CurrentPubChange change;
            DocumentState& g = *change;
            g.settings.firstPageNumber = first;
            g.settings.currentPage = first;
            g.settings.leftPage = ShortRect{-12240, -7920, 0, 7920};
            g.settings.rightPage = ShortRect{0, -7920, 12240, 7920};
            g.settings.leftMargins = geometry.leftMargins;
            g.settings.rightMargins = geometry.rightMargins;
        }
        HSTORELIST masters = 0;
        ASSERT_EQ(FSOpenList(m_pub->Store(), CurrentPub().settings.masterListId, 1, &masters),
                  lc::kNoErr);
        for (std::uint32_t i = 0; i < FSGetListElementCount(masters); ++i) {
            auto* m = reinterpret_cast<MasterPageRecord*>(
                FSLockElement(masters, static_cast<std::int32_t>(i), 0));
            ASSERT_NE(m, nullptr);
            SetPageColumns(&m->page, 0, geometry.left, geometry.leftCount, geometry.runDown);
            SetPageColumns(&m->page, 1, geometry.right, geometry.rightCount, geometry.runDown);
            SetMasterSideMargins(m, 0, geometry.leftMargins);
            SetMasterSideMargins(m, 1, geometry.rightMargins);
            ASSERT_EQ(MarkListDirty(masters), lc::kNoErr);
            ASSERT_EQ(FSReleaseElement(masters), lc::kNoErr);
        }
        ASSERT_EQ(FSCloseList(masters), lc::kNoErr);
        ASSERT_EQ(OpenPageLists(current, 0, 0, 0, 0), lc::kNoErr);
    }

    // A text block of no story on the current page.
    std::int32_t AddTextBlock(const ShortRect& bounds)
    {
        static ShortRect s_bounds;
        s_bounds = bounds;
        return m_pub->AddObject(CurrentPub().pageObjects, kSegKindText,
                               [](SEGMENT* seg) { seg->bounds = s_bounds; });
    }

    static std::int16_t Page() { return CurrentPub().settings.currentPage; }
    static std::int16_t Count() { return CurrentPub().settings.pageCount; }

    std::unique_ptr<PubFixture> m_pub = std::make_unique<PubFixture>();
};

// ---- The column search ------------------------------------------------------------------------

// A facing spread: the left side's columns, then the right side's, then nothing.
TEST_F(AutoflowTest, ColumnsRunThroughTheSpreadInOrder)
{
    Make(kDoubleSided | kFacing, 3, 2);
    ASSERT_EQ(Page(), 3);   // a facing spread is entered through its right-hand page
    const ShortRect expected[] = {
        Column(kLeftColumns[0], kLeftMargins), Column(kLeftColumns[1], kLeftMargins),
        Column(kRightColumns[0], kRightMargins), Column(kRightColumns[1], kRightMargins)};
    ShortRect rect{};
    ASSERT_EQ(FindNextFlowColumn(&rect, true, false), 0);
    for (const ShortRect& want : expected) {
        EXPECT_TRUE(Same(rect, want)) << Show(rect) << " want " << Show(want);
        if (&want != &expected[3]) {
            ASSERT_EQ(FindNextFlowColumn(&rect, false, false), 0) << Show(want);
        }
    }
    EXPECT_EQ(FindNextFlowColumn(&rect, false, false), kFlowNoColumn);

    // From the other side of the spread: the right side's first column.
    ASSERT_EQ(FindNextFlowColumn(&rect, false, true), 0);
    EXPECT_TRUE(Same(rect, expected[2])) << Show(rect);
    // A rectangle outside every column leads nowhere.
    ShortRect gutter{-6300, 0, -6200, 100};
    EXPECT_EQ(FindNextFlowColumn(&gutter, false, false), kFlowNoColumn);

    // The column step names the page of the side it moves to.
    std::int32_t page = 2;
    std::int16_t side = 0;
    EXPECT_EQ(NextFlowColumnIndex(CurrentPub().page, &page, &side, 1), 0);
    EXPECT_EQ(page, 3);
    EXPECT_EQ(side, 1);
    EXPECT_EQ(NextFlowColumnIndex(CurrentPub().page, &page, &side, 1), kFlowColumnStart);
}

// The first page of a facing publication stands alone on the right: its spread has one side.
TEST_F(AutoflowTest, ALonePageOffersOnlyItsOwnSide)
{
    Make(kDoubleSided | kFacing, 3, 1);
    ShortRect rect{};
    ASSERT_EQ(FindNextFlowColumn(&rect, true, false), 0);
    EXPECT_TRUE(Same(rect, Column(kRightColumns[0], kRightMargins))) << Show(rect);
    ASSERT_EQ(FindNextFlowColumn(&rect, false, false), 0);
    EXPECT_EQ(FindNextFlowColumn(&rect, false, false), kFlowNoColumn);
}

// Vertical text fills side-by-side columns from the right; the column reaches 20 units past
// its left margin instead of its bottom.
TEST_F(AutoflowTest, VerticalTextFillsTheColumnsOfASideFromTheRight)
{
    constexpr std::int16_t kThree[3][2] = {{1440, 4000}, {4500, 7000}, {7500, 11160}};
    Geometry geometry;
    geometry.right = kThree;
    geometry.rightCount = 3;
    Make(0, 2, 1, 1, geometry);
    CurrentPubChange()->flow.verticalText = true;
    ShortRect rect{};
    ASSERT_EQ(FindNextFlowColumn(&rect, true, false), 0);
    for (int c = 2; c >= 0; --c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(rect.right, kThree[c][1]);
        EXPECT_EQ(rect.left, kThree[c][0] - kFlowColumnOverhang);
        EXPECT_EQ(rect.top, kRightMargins.top);
        EXPECT_EQ(rect.bottom, kRightMargins.bottom);
        const std::int16_t found = FindNextFlowColumn(&rect, false, false);
        EXPECT_EQ(found, c > 0 ? 0 : kFlowNoColumn);
    }
}

// A column longer than 30240 units is cut to 30240 when the master's extent is as long;
// otherwise it keeps its length and reaches 20 units further.
TEST_F(AutoflowTest, AColumnLongerThanTheLimitIsCut)
{
    const ShortRect kTall{1440, -16000, 11160, 16000};   // 32000 units
    struct Case {
        const char* what;
        ShortRect leftMargins;
        ShortRect rightMargins;
        int side;
        std::int16_t bottom;
    };
    const Case cases[] = {
        {"the master's extent is as long", kLeftMargins, kTall, 1, -16000 + 30240},
        {"the master's extent is shorter", ShortRect{-11160, -16000, -1440, 16000},
         kRightMargins, 0, 16000 + 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_pub = std::make_unique<PubFixture>();
        Geometry geometry;
        geometry.leftMargins = c.leftMargins;
        geometry.rightMargins = c.rightMargins;
        Make(kDoubleSided | kFacing, 3, 2, 1, geometry);
        const ShortRect r = FlowColumnRect(c.side, 0);
        EXPECT_EQ(r.top, -16000);
        EXPECT_EQ(r.bottom, c.bottom);
    }
}

// Text blocks already in a column: one over its top moves the top below it, one reaching
// its bottom takes the column, one further down ends it; what is left must be 720 deep.
TEST_F(AutoflowTest, AColumnIsFreeBelowTheTextAlreadyInIt)
{
    Make(0, 2, 1);
    const ShortRect column = Column(kRightColumns[0], kRightMargins);
    struct Case {
        const char* what;
        std::vector<ShortRect> blocks;
        std::uint16_t answer;
        std::int16_t top;
        std::int16_t bottom;
    };
    const Case cases[] = {
        {"no block", {}, 0, column.top, column.bottom},
        {"a block over the top", {{1440, -7000, 6000, 0}}, 0, 0, column.bottom},
        {"two blocks one under the other", {{1440, 0, 6000, 2000}, {1440, -7000, 6000, 0}}, 0,
         2000, column.bottom},
        {"a block further down", {{2000, 3000, 5000, 4000}}, 0, column.top, 3000},
        {"a block in the other column", {{6600, -6840, 11160, 6860}}, 0, column.top,
         column.bottom},
        {"a block over the whole column", {{1440, -6840, 6000, 6860}}, 0xFFFF, column.top,
         column.top},
        {"too little left", {{1440, -6840, 6000, 6400}}, 0xFFFF, 6400, column.bottom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::int32_t> keys;
        for (const ShortRect& b : c.blocks)
            keys.push_back(AddTextBlock(b));
        ShortRect r = column;
        EXPECT_EQ(FitColumnAmongTextBlocks(&r), c.answer);
        EXPECT_EQ(r.top, c.top);
        EXPECT_EQ(r.bottom, c.bottom);
        const auto placed =
            static_cast<std::int32_t>(FSGetListElementCount(CurrentPub().pageObjects));
        if (placed > 0) {
            ASSERT_EQ(FSChangeElements(CurrentPub().pageObjects, 1, 0, placed, 0, 0),
                      lc::kNoErr);
        }
    }
    // A full column is passed over by the search.
    AddTextBlock({1440, -6840, 6000, 6860});
    ShortRect rect{};
    ASSERT_EQ(FindNextFlowColumn(&rect, true, false), 0);
    EXPECT_TRUE(Same(rect, Column(kRightColumns[1], kRightMargins))) << Show(rect);
}

// ---- Page turns and new pages -------------------------------------------------------------------

struct AdvanceCase {
    const char* what;
    std::uint16_t options;
    int pages;
    std::int16_t current;
    lc::ErrCode answer;
    bool turned;
    std::int16_t countAfter;
    std::int16_t pageAfter;
};

class AdvanceFlowPageTest : public AutoflowTest,
                            public testing::WithParamInterface<AdvanceCase> {};

TEST_P(AdvanceFlowPageTest, TurnsOrInsertsAsThePagesStand)
{
    const AdvanceCase& c = GetParam();
    Make(c.options, c.pages, c.current);
    bool turned = false;
    bool inserted = false;
    EXPECT_EQ(AdvanceFlowPage(&turned, &inserted, false), c.answer);
    EXPECT_EQ(turned, c.turned);
    EXPECT_EQ(inserted, c.countAfter != c.pages);
    EXPECT_EQ(Count(), c.countAfter);
    EXPECT_EQ(Page(), c.pageAfter);
    EXPECT_NE(CurrentPub().pageObjects, 0u);   // on a page, whatever happened
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdvanceFlowPageTest,
    testing::Values(
        AdvanceCase{"single pages: the next one", 0, 3, 1, lc::kNoErr, true, 3, 2},
        AdvanceCase{"single pages: one new page", 0, 3, 3, lc::kNoErr, true, 4, 4},
        AdvanceCase{"facing: the next spread", kDoubleSided | kFacing, 5, 3, lc::kNoErr, true,
                    5, 5},
        AdvanceCase{"facing: a new spread of two pages", kDoubleSided | kFacing, 3, 3,
                    lc::kNoErr, true, 5, 5},
        // Pages 1 | 2: one page completes the spread of page 2, which stays on show.
        AdvanceCase{"facing, odd count and first page: one page", kDoubleSided | kFacing, 2, 2,
                    lc::kNoErr, false, 3, 3},
        AdvanceCase{"facing, odd: the lone last page", kDoubleSided | kFacing, 4, 3,
                    lc::kNoErr, true, 4, 4}),
    [](const testing::TestParamInfo<AdvanceCase>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p)))
                name += *p;
        return name;
    });

TEST_F(AutoflowTest, NoPageBeyondTheLimits)
{
    // Page 9999 is the last page number there can be.
    Make(0, 2, 9999, 9998);
    bool turned = true;
    bool inserted = true;
    EXPECT_EQ(AdvanceFlowPage(&turned, &inserted, false), kErrFlowPageNumber);
    EXPECT_FALSE(turned);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(Page(), 9999);
}

// With the option asking for it, each page turned to is drawn at once: flag bit 3 cleared
// for the drawing unless the flow keeps it, and as it was afterwards either way; without the
// option nothing is drawn.
std::vector<bool> g_updatesWithBit3;

TEST_F(AutoflowTest, TheOptionDrawsEachPageAtOnce)
{
    struct Case {
        bool option;
        bool keep;
        std::vector<bool> updates;
    };
    for (const Case& c : {Case{false, false, {}}, Case{true, false, {false}},
                          Case{true, true, {true}}}) {
        SCOPED_TRACE(testing::Message() << c.option << c.keep);
        Make(0, 3, 1);
        const ViewServices* now = nullptr;
        ASSERT_EQ(GetServices(&now), lc::kNoErr);
        ViewServices view = *now;
        view.updatePubWindow = [] {
            g_updatesWithBit3.push_back((CurrentPub().settings.options & 0x0008) != 0);
        };
        ASSERT_EQ(RegisterServices(view), lc::kNoErr);
        {
            CurrentPubChange change;
            change->settings.options |= 0x0008;
            if (c.option)
                change->settings.options958 |= kDefaultsFlowUpdatesAtOnce;
        }
        g_updatesWithBit3.clear();
        bool turned = false;
        EXPECT_EQ(AdvanceFlowPage(&turned, nullptr, c.keep), lc::kNoErr);
        EXPECT_TRUE(turned);
        EXPECT_EQ(g_updatesWithBit3, c.updates);
        EXPECT_NE(CurrentPub().settings.options & 0x0008, 0);
    }
}

// A block that filled the page's last column has no block after it: the page's text blocks
// (and only they) are drawn again, and the flow stops.
TEST_F(AutoflowTest, AFlowThatFindsNoNextColumnRedrawsThePagesTextBlocks)
{
    Make(0, 2, 2);
    const ShortRect last = Column(kRightColumns[1], kRightMargins);
    AddTextBlock(last);
    AddTextBlock(Column(kRightColumns[0], kRightMargins));
    m_pub->AddObject(CurrentPub().pageObjects, kSegKindBox,
                     [](SEGMENT* seg) { seg->bounds = ShortRect{100, 100, 900, 900}; });
    {
        CurrentPubChange change;
        change->invalCount = 0;
    }
    int storage = 0;
    ComposeState state{};
    state.storage = reinterpret_cast<StoryStorage*>(&storage);
    state.blockIndex = 0;
    state.blockPageId = CurrentPub().page.id;
    state.bounds = last;
    EXPECT_FALSE(ContinueFlowBlock(&state));
    EXPECT_EQ(CurrentPub().invalCount, 2);
    EXPECT_EQ(state.error, lc::kNoErr);
}

// A flow that reaches the last column of page 999 adds no page: 5203.
TEST_F(AutoflowTest, TheLastColumnOfPage999EndsTheFlowWithTooManyPages)
{
    Make(0, 999, 999);
    ShortRect rect = Column(kRightColumns[1], kRightMargins);
    EXPECT_EQ(FlowToNextColumn(&rect, true, false), kErrFlowTooManyPages);
    EXPECT_EQ(Count(), 999);
    EXPECT_EQ(Page(), 999);
}

// Resuming on the last page flows into the first column of a new page; on a page in the
// middle, into the next page's first free column.
TEST_F(AutoflowTest, ResumingGoesOnToTheNextPage)
{
    Make(0, 2, 1);
    // Page 1 full; page 2 holds a block over its first column.
    std::int16_t toolState = 6;
    ASSERT_EQ(SwitchPage(&toolState, 2, 0, 0, 0, 0), lc::kNoErr);
    AddTextBlock({1440, -6840, 6000, 6860});
    ASSERT_EQ(SwitchPage(&toolState, 1, 0, 0, 0, 0), lc::kNoErr);
    ShortRect rect{};
    ASSERT_EQ(FlowToNextColumn(&rect, true, false), 0);
    EXPECT_EQ(Page(), 2);
    EXPECT_TRUE(Same(rect, Column(kRightColumns[1], kRightMargins))) << Show(rect);

    ASSERT_EQ(FlowToNextColumn(&rect, true, false), 0);
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(Page(), 3);
    EXPECT_TRUE(Same(rect, Column(kRightColumns[0], kRightMargins))) << Show(rect);
}

// Sides without column guides are one column each between their margins: the spread's left
// side, its right side, then the next spread, which the flow adds at the end.
TEST_F(AutoflowTest, SidesWithoutGuidesAreOneColumnEach)
{
    Geometry geometry;
    geometry.leftCount = 0;
    geometry.rightCount = 0;
    Make(kDoubleSided | kFacing, 3, 2, 1, geometry);
    const std::int16_t leftEdges[2] = {kLeftMargins.left, kLeftMargins.right};
    const std::int16_t rightEdges[2] = {kRightMargins.left, kRightMargins.right};
    const ShortRect left = Column(leftEdges, kLeftMargins);
    const ShortRect right = Column(rightEdges, kRightMargins);
    ShortRect rect{};
    ASSERT_EQ(FindNextFlowColumn(&rect, true, false), 0);
    EXPECT_TRUE(Same(rect, left)) << Show(rect);
    ASSERT_EQ(FlowToNextColumn(&rect, false, false), 0);
    EXPECT_TRUE(Same(rect, right)) << Show(rect);
    EXPECT_EQ(Page(), 3);
    // A text block placed anywhere on a side lies in its one column.
    ShortRect placed{2000, 0, 3000, 500};
    ASSERT_EQ(FindNextFlowColumn(&placed, false, false), kFlowNoColumn);
    ASSERT_EQ(FlowToNextColumn(&rect, false, false), 0);
    EXPECT_EQ(Count(), 5);
    EXPECT_EQ(Page(), 5);
    EXPECT_TRUE(Same(rect, left)) << Show(rect);
}

// A single page without guides and with no margins of its master takes the publication's
// margins of its side.
TEST_F(AutoflowTest, AMasterWithoutMarginsTakesThePublicationsMargins)
{
    Geometry geometry;
    geometry.leftCount = 0;
    geometry.rightCount = 0;
    geometry.leftMargins = ShortRect{};
    geometry.rightMargins = ShortRect{};
    Make(0, 1, 1, 1, geometry);
    const ShortRect margins{1440, -6000, 10800, 6000};
    CurrentPubChange()->settings.rightMargins = margins;
    ShortRect rect{};
    ASSERT_EQ(FlowToNextColumn(&rect, true, false), 0);
    EXPECT_EQ(Page(), 2);
    const std::int16_t edges[2] = {margins.left, margins.right};
    EXPECT_TRUE(Same(rect, Column(edges, margins))) << Show(rect);
}

// A new page that offers no column (its one column is too shallow for a line) ends the flow
// at once instead of adding pages up to the limit.
TEST_F(AutoflowTest, ANewPageWithoutColumnsEndsTheFlow)
{
    Geometry geometry;
    geometry.leftCount = 0;
    geometry.rightCount = 0;
    geometry.leftMargins = ShortRect{-11160, -300, -1440, 300};
    geometry.rightMargins = ShortRect{1440, -300, 11160, 300};
    Make(0, 1, 1, 1, geometry);
    ShortRect rect{};
    EXPECT_EQ(FlowToNextColumn(&rect, true, false), kFlowNoColumn);
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(Page(), 2);
}

// The page's objects lose their selection marks before a page turn; newly stored objects
// outside frames get their second mark.
TEST_F(AutoflowTest, ClearingThePageMarks)
{
    Make(0, 1, 1);
    const std::int32_t box = m_pub->AddObject(CurrentPub().pageObjects, kSegKindBox, [](SEGMENT* s) {
        s->flags |= kSegSelected | kSegHandlesShown | kSegShown;
        s->flags2 |= kSeg2GroupSelected;
        s->frameFlags |= kFrameHolderSelected;
    });
    CurrentPubChange()->page.flags |= 0x0002;
    ASSERT_EQ(ClearPageMarks(), lc::kNoErr);
    SEGMENT seg{};
    const HSTORELIST list = CurrentPub().pageObjects;
    ASSERT_EQ(FSReadBytes(list, FSIndexOfId(list, box), 1, &seg), lc::kNoErr);
    EXPECT_EQ(seg.flags & (kSegSelected | kSegHandlesShown), 0);
    EXPECT_NE(seg.flags & kSegMarqueeSelectable, 0);
    EXPECT_EQ(seg.flags2 & kSeg2GroupSelected, 0);
    EXPECT_EQ(seg.frameFlags & kFrameHolderSelected, 0);
    EXPECT_EQ(CurrentPub().page.flags & 0x0002, 0);
}

}  // namespace
