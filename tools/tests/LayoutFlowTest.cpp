// Layout adjustment of a page that holds a threaded story: the rules call a text block with
// text left over "dangling" when its side gains columns, and the adjustment flows that text
// into the new columns. Composed for real with the compose fixture's font.
#include "tools/adjust/LayoutAdjust.h"
#include "tools/adjust/LayoutApply.h"
#include "tools/adjust/LayoutDescribe.h"
#include "tools/adjust/LayoutFacts.h"
#include "tools/adjust/LayoutRules.h"

#include "compose/ComposedRecords.h"
#include "compose/tests/ComposeFixture.h"
#include "store/services/ToolsServices.h"
#include "store/tests/ServiceDoubles.h"
#include "tools/Autoflow.h"
#include "tools/Guides.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Words(std::size_t length)
{
    static const char* const kWords[] = {"columns", "take", "the", "text", "left", "over"};
    std::string out;
    for (std::size_t i = 0; out.size() < length; ++i) {
        out += kWords[i % std::size(kWords)];
        out += i % 30 == 29 ? '\r' : ' ';
    }
    out.resize(length);
    out.back() = '\r';
    return out;
}

// ---- The verdict of the rules ------------------------------------------------------------------

// One right page whose columns go from `before` to `after` (720-11520 shared out, 240 gutter).
SpreadFacts RightPage(int before, int after, std::vector<ObjectFact> objects)
{
    DEFAULTSREC s{};
    s.leftPage = ShortRect{-12240, 0, 0, 15840};
    s.rightPage = ShortRect{0, 0, 12240, 15840};
    SaveOldPageRects(s);
    SaveNewPageRects(s);
    SpreadFacts spread(s);
    PageFacts& p = spread.right;
    SetPageFactsSide(&p, 1, 0);
    p.ownSide = 1;
    p.oldMargins = {720, 11520, 720, 15120, 0, 1};
    p.newMargins = {720, 11520, 720, 15120, 1, 1};
    const auto columns = [](int n, std::int32_t isNew, std::vector<TextColumnFact>* out) {
        const std::int32_t width = (10800 - 240 * (n - 1)) / n;
        for (int i = 0; i < n; ++i) {
            const std::int32_t l = 720 + i * (width + 240);
            out->push_back({l, l + width, static_cast<std::uint16_t>(i + 1), isNew, 1});
        }
    };
    p.oldColumns = {static_cast<std::uint16_t>(before), 240, 0, 1};
    p.newColumns = {static_cast<std::uint16_t>(after), 240, 1, 1};
    columns(before, 0, &p.oldTextColumns);
    columns(after, 1, &p.newTextColumns);
    spread.objects = std::move(objects);
    return spread;
}

ObjectFact Fact(std::int32_t id, std::uint16_t kind, std::uint8_t thread)
{
    ObjectFact f;
    f.id = id, f.kind = kind;
    f.left = 6000, f.top = 2000, f.right = 11000, f.bottom = 9000;
    if (kind == kSegKindText)
        f.storyId = 7, f.topType = 1, f.bottomType = thread;
    return f;
}

class RulesFolder {
public:
    RulesFolder()
        : m_path(fs::temp_directory_path() / ("lc_rules_flow_" + std::to_string(::getpid())))
    {
        fs::create_directories(m_path);
        std::ofstream(m_path / kLayoutRulesFile) << kLayoutRulesSignature << "\n";
        SetLayoutRulesFolder(m_path.string());
    }
    ~RulesFolder()
    {
        SetLayoutRulesFolder("");
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }

private:
    fs::path m_path;
};

TEST(LayoutRules, OnlyATextBlockWithTextLeftOverDanglesIntoAddedColumns)
{
    RulesFolder folder;
    struct Case {
        const char* what;
        int before, after;
        std::uint16_t kind;
        std::uint8_t thread;
        std::int32_t dangling;
    } cases[] = {
        {"text left over, a column more", 2, 3, kSegKindText, kThreadOverset, 1},
        {"text left over, one column becomes two", 1, 2, kSegKindText, kThreadOverset, 1},
        {"all text placed", 2, 3, kSegKindText, kThreadEndsHere, 0},
        {"the thread goes on in another block", 2, 3, kSegKindText, kThreadContinues, 0},
        {"no column added", 3, 3, kSegKindText, kThreadOverset, 0},
        {"columns taken away", 3, 2, kSegKindText, kThreadOverset, 0},
        {"a box", 2, 3, kSegKindBox, kThreadOverset, 0},
    };
    for (const Case& c : cases) {
        SpreadFacts spread = RightPage(c.before, c.after, {Fact(1, c.kind, c.thread)});
        OwnLayoutRules rules;
        ASSERT_EQ(rules.Consult(spread, kLayoutRulesFile), lc::kNoErr) << c.what;
        EXPECT_EQ(spread.objects.at(0).dangling, c.dangling) << c.what;
        EXPECT_EQ(spread.objects.at(0).lost, 0) << c.what;
    }
}

// ---- On a composed page --------------------------------------------------------------------

class LayoutFlowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(f.Build(1), lc::kNoErr);
        // Objects on the default layer, which is not locked.
        ASSERT_EQ(f.Fonts().Pub().AddLayerAndTransformLists(), lc::kNoErr);
        ToolsServices tools = servicetest::QuietTools();
        SetAutoflowEntries(&tools);
        ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
        {
            CurrentPubChange g;
            g->settings.pasteboardLimit = ShortRect{-30000, -20000, 30000, 20000};
            g->settings.rightPage = ShortRect{0, 0, 12240, 15840};
            g->settings.leftPage = ShortRect{-12240, 0, 0, 15840};
            g->settings.rightMargins = ShortRect{720, 720, 11520, 15120};
            g->settings.leftMargins = ShortRect{-11520, 720, -720, 15120};
            ASSERT_TRUE(SpreadColumnGuides(&g->page, 1, 2, 240, 720, 11520));
            SetPageOwnLayout(&g->page, 1, 1);
        }
        m_side = GetPageSide(CurrentPub().settings.currentPage);
        ASSERT_EQ(m_side, 1) << "a single right page";
    }

    // Two blocks, one in each of the two columns, threaded; the text given.
    void TwoColumnStory(std::size_t length)
    {
        ASSERT_EQ(f.Append(Words(length)), lc::kNoErr);
        f.AddBlock(0, {720, 1440, 6000, 6000});
        f.AddBlock(0, {6240, 1440, 11520, 6000});
        ASSERT_EQ(f.ComposeAll(), lc::kNoErr) << f.Dump();
        m_box = f.Fonts().Pub().AddObject(f.PageList(0), kSegKindBox, [](SEGMENT* s) {
            s->bounds = ShortRect{6500, 8000, 11000, 9000};
            s->transformRef = -1;
        });
    }

    // The page's columns changed to `columns` and the page adjusted by the program's rules.
    lc::ErrCode Adjust(std::uint16_t columns)
    {
        PageSnapshot z;
        if (lc::ErrCode err = TakePageSnapshot(&z); err != lc::kNoErr)
            return err;
        SnapshotCurrentPage(&z);
        SaveOldPageRects(CurrentPub().settings);
        {
            CurrentPubChange g;
            if (!SpreadColumnGuides(&g->page, 1, columns, 240, 720, 11520))
                return lc::kErrRefused;
        }
        SaveNewPageRects(CurrentPub().settings);
        OwnLayoutRules rules;
        SpreadFacts spread(CurrentPub().settings);
        const lc::ErrCode err = AdjustPageLayout(&spread, CurrentPub().settings.currentPage, z, rules);
        rules.Close();
        return err;
    }

    SEGMENT Object(std::int32_t key)
    {
        SEGMENT s{};
        const HSTORELIST list = f.PageList(0);
        EXPECT_EQ(FSReadBytes(list, FSIndexOfId(list, key), 1, &s), lc::kNoErr);
        return s;
    }
    std::int32_t PlacedChars()
    {
        std::int32_t n = 0;
        for (const StoryBlockRecord& b : f.Blocks())
            n += b.charCount;
        return n;
    }

    ComposeFixture f;
    RulesFolder m_rules;
    std::int16_t m_side = -1;
    std::int32_t m_box = 0;
};

// Two columns become three: both blocks and the box follow their columns, and the text the
// second block could not hold goes on in a third block in the new third column, from the
// block's top to the bottom margin.
TEST_F(LayoutFlowTest, TextLeftOverFlowsIntoTheAddedColumn)
{
    TwoColumnStory(6000);
    ASSERT_EQ(f.Blocks().size(), 2u);
    ASSERT_EQ(f.BlockObject(1).text.option41, kThreadOverset) << f.Dump();
    const std::int32_t placed = PlacedChars();

    ASSERT_EQ(Adjust(3), lc::kNoErr) << f.Dump();

    const std::vector<StoryBlockRecord> blocks = f.Blocks();
    ASSERT_EQ(blocks.size(), 3u) << f.Dump();
    EXPECT_GT(PlacedChars(), placed);
    EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
    std::int16_t l = 0, r = 0;
    GetPageColumn(CurrentPub().page, 1, 2, &l, &r);
    const ShortRect third = f.BlockObject(2).bounds;
    EXPECT_EQ(third.left, l);
    EXPECT_EQ(third.right, r);
    EXPECT_EQ(third.top, f.BlockObject(1).bounds.top);
    EXPECT_LE(third.bottom, 15120);
    // The first two blocks lie in the new first and second columns.
    GetPageColumn(CurrentPub().page, 1, 0, &l, &r);
    EXPECT_GE(f.BlockObject(0).bounds.left, l);
    EXPECT_LE(f.BlockObject(0).bounds.right, r);
    GetPageColumn(CurrentPub().page, 1, 1, &l, &r);
    EXPECT_GE(f.BlockObject(1).bounds.left, l);
    EXPECT_LE(f.BlockObject(1).bounds.right, r);
    // The narrower blocks were composed again: every line fits the block it lies in.
    for (std::int32_t b = 0; b < 3; ++b) {
        const ShortRect r = f.BlockObject(b).bounds;
        EXPECT_EQ(blocks[static_cast<std::size_t>(b)].width, r.right - r.left) << "block " << b;
        for (const LineRecord& line : f.BlockLines(b))
            EXPECT_LE(line.x + line.width, r.right - r.left) << "block " << b << "\n" << f.Dump();
    }
    // The box in the old second column goes into the new second one.
    const ShortRect box = Object(m_box).bounds;
    EXPECT_GE(box.left, l);
    EXPECT_LE(box.right, r);
    EXPECT_EQ(box.top, 8000);
}

// A story that the two blocks hold whole gains no block; nor does an overset story when the
// page keeps its number of columns.
TEST_F(LayoutFlowTest, NothingFlowsWithoutTextLeftOverOrAddedColumns)
{
    TwoColumnStory(800);
    ASSERT_EQ(f.BlockObject(1).text.option41, kThreadEndsHere) << f.Dump();
    ASSERT_EQ(Adjust(3), lc::kNoErr);
    EXPECT_EQ(f.Blocks().size(), 2u) << f.Dump();
}

TEST_F(LayoutFlowTest, AnOversetStoryKeepsItsBlocksWhenNoColumnIsAdded)
{
    TwoColumnStory(6000);
    const std::int32_t placed = PlacedChars();
    ASSERT_EQ(Adjust(2), lc::kNoErr);
    EXPECT_EQ(f.Blocks().size(), 2u) << f.Dump();
    EXPECT_EQ(PlacedChars(), placed);
}

// A block the rules call dangling that no longer ends its thread takes nothing.
TEST_F(LayoutFlowTest, ABlockThatDoesNotEndItsThreadTakesNothing)
{
    TwoColumnStory(6000);
    {
        CurrentPubChange g;
        ASSERT_TRUE(SpreadColumnGuides(&g->page, 1, 3, 240, 720, 11520));
    }
    SpreadFacts spread(CurrentPub().settings);
    SetPageFactsSide(&spread.right, 1, 0);
    spread.right.oldColumns = {2, 240, 0, 1};
    spread.right.newColumns = {3, 240, 1, 1};
    ObjectFact first;
    first.id = f.BlockObject(0).key;
    first.kind = kSegKindText;
    first.dangling = 1;
    spread.objects = {first};
    ASSERT_EQ(FlowDanglingText(spread), lc::kNoErr);
    EXPECT_EQ(f.Blocks().size(), 2u) << f.Dump();
}

}  // namespace
