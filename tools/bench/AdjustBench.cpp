// Document Setup with adjustment on, on a 200-page facing publication of 20 boxes a page: a
// wider inside margin moves and resizes every box through the rules. Timed against the same
// moves and resizes made directly (each page entered, its objects given the bounds the rules
// chose), from the same publication reopened at the checkpoint. Prints both; fails when the
// adjustment takes more than twice as long (not judged in sanitized and debug builds).
#include "tools/Undo.h"
#include "tools/adjust/LayoutAdjust.h"
#include "tools/adjust/LayoutApply.h"
#include "tools/adjust/LayoutDescribe.h"
#include "tools/adjust/LayoutRules.h"

#include "store/DocSetup.h"
#include "store/StoreLists.h"
#include "store/tests/SaveCloseFixture.h"
#include "view/PageManagement.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

#ifndef LC_ADJUST_GOAL
// The largest ratio of adjusted to direct time that passes; the build may define its own, and 0
// leaves the times printed but not judged.
#define LC_ADJUST_GOAL 2
#endif

namespace {

namespace fs = std::filesystem;

constexpr int kPages = 200;
constexpr int kBoxes = 20;
std::int16_t g_tool = 6;
// PlaceBox is handed over as a plain function and gets only the segment, so the box number and the
// page side reach it through these globals.
int g_box = 0;
bool g_left = false;

// Lays boxes of 2000 by 2000 in four columns and five rows. Box 7 is column 3, row 1, counted from
// 0: x runs 8800..10800 and y 3800..5800. On a left page x is mirrored to -10800..-8800.
void PlaceBox(SEGMENT* s)
{
    const int col = g_box % 4, row = g_box / 4;
    const std::int16_t x = static_cast<std::int16_t>(1000 + col * 2600);
    const std::int16_t y = static_cast<std::int16_t>(1000 + row * 2800);
    s->bounds = g_left ? ShortRect(static_cast<std::int16_t>(-x - 2000), y, static_cast<std::int16_t>(-x), static_cast<std::int16_t>(y + 2000))
                       : ShortRect(x, y, static_cast<std::int16_t>(x + 2000), static_cast<std::int16_t>(y + 2000));
    s->transformRef = -1;
}

class AdjustBench : public ::testing::Test {
protected:
    void SetUp() override
    {
        savetest::Log() = savetest::Seen{};
        m_path = savetest::TempPath("adjust_bench");
        fs::remove(m_path);
        ASSERT_EQ(m_pub.BuildPaged({.options = savetest::kDoubleSided | savetest::kFacing,
                                    .pages = kPages, .path = m_path}),
                  lc::kNoErr);
        {
            CurrentPubChange g;
            g->settings.rightMargins = ShortRect{720, 720, 11520, 15120};
            g->settings.leftMargins = ShortRect{-11520, 720, -720, 15120};
            g->settings.guideOptions |= kGuideOptionAdjustOnSetup;
        }
        for (int p = 0; p < kPages; ++p) {
            HSTORELIST list = 0;
            ASSERT_EQ(OpenStoreList(m_pub.Store(), m_pub.PageObjectListIds()[static_cast<std::size_t>(p)], 1, &list),
                      lc::kNoErr);
            // Page numbers start at 1, so index 0 is a right page and index 1 a left one, whose
            // boxes have negative x.
            g_left = (p + 1) % 2 == 0;
            for (g_box = 0; g_box < kBoxes; ++g_box)
                m_pub.AddObject(list, kSegKindBox, &PlaceBox);
            lc::IgnoreCode(FSCloseList(list), "written");
        }
        ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
        ASSERT_EQ(m_pub.SaveToFile(), lc::kNoErr);
        ASSERT_EQ(FSCommit(m_pub.Store()), lc::kNoErr);
        savetest::RegisterWatchingServices();
        ToolsServices tools = servicetest::QuietTools();
        tools.toolState = [] { return g_tool; };
        tools.setToolState = [](std::int16_t state) { g_tool = state; };
        ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
        ViewServices view = servicetest::QuietView();
        ASSERT_EQ(RegisterServices(view), lc::kNoErr);
        ASSERT_NE(OpenPubEntryForStore(m_pub.Store(), true), nullptr);
        // The process id keeps benches running side by side from removing each other's rules
        // folder.
        m_rules = fs::temp_directory_path() / ("adjust_bench_rules_" + std::to_string(::getpid()));
        fs::create_directories(m_rules);
        // LoadRules compares only the first line, so the signature alone is enough of a rules file
        // here.
        std::ofstream(m_rules / kLayoutRulesFile) << kLayoutRulesSignature << "\n";
        SetLayoutRulesFolder(m_rules.string());
    }
    void TearDown() override
    {
        // The test may have left a store current that the fixture did not open. It is closed here,
        // unless it is the defaults store, and the fixture's store is made current again before
        // the lists are released.
        const HSTORE now = CurrentPub().store;
        if (now != 0 && now != m_pub.Store() && now != CurrentPub().defaultsStore) {
            lc::IgnoreCode(ClosePubEntry(now), "teardown");
            lc::IgnoreCode(FSCloseStore(now, 1), "teardown");
            CurrentPubChange()->store = m_pub.Store();
        }
        DestroyOpenPubList();
        ReleaseTempPubLists();
        // The folder is process-wide; emptying it keeps later tests from using the one removed
        // below.
        SetLayoutRulesFolder("");
        fs::remove(m_path);
        fs::remove_all(m_rules);
    }
    // Every object of every page by key, with its bounds.
    std::map<std::int32_t, ShortRect> AllBounds()
    {
        // Keyed by object, so one met again on the facing page is stored once. The walk leaves the
        // last page on show, which is why the test goes back to page 1 before it starts an
        // adjustment.
        std::map<std::int32_t, ShortRect> out;
        for (int p = 0; p < kPages; ++p) {
            EXPECT_EQ(SwitchPage(&m_toolState, static_cast<std::int16_t>(1 + p), 0, 0, 1, 0), lc::kNoErr);
            const HSTORELIST list = CurrentPub().pageObjects;
            for (std::int32_t i = 0; i < static_cast<std::int32_t>(FSGetListElementCount(list)); ++i) {
                SEGMENT s{};
                if (FSReadBytes(list, i, 1, &s) == lc::kNoErr)
                    out[std::int32_t{s.key}] = s.bounds;
            }
        }
        return out;
    }

    PubFixture m_pub;
    std::string m_path;
    fs::path m_rules;
    std::int16_t m_toolState = 6;
};

// Three passes: an untimed adjustment records the expected bounds, a timed one must reach them
// again, and a timed loop applies them directly. The undo hooks and a comparison with the first
// bounds come between passes, so each begins from the same bounds.
TEST_F(AdjustBench, DocumentSetupOnTwoHundredPages)
{
    const std::map<std::int32_t, ShortRect> before = AllBounds();
    ASSERT_EQ(SwitchPage(&m_toolState, 1, 0, 0, 1, 0), lc::kNoErr);
    DOCSETUP setup{};
    ASSERT_EQ(GetDocSetup(&setup), lc::kNoErr);
    setup.insideMargin = static_cast<std::uint16_t>(setup.insideMargin + 720);
    const std::int32_t adjust = 1;
    std::memcpy(reinterpret_cast<std::uint8_t*>(&setup) + 60, &adjust, sizeof adjust);
    // A first run gives the bounds the rules choose; both timed runs start from the checkpoint
    // reopened.
    AdjustLayoutToSetup(&m_toolState, &setup, kSetupKindAll);
    const std::map<std::int32_t, ShortRect> after = AllBounds();
    RunUndoHooks(&m_toolState);
    ASSERT_EQ(AllBounds(), before);
    ASSERT_EQ(SwitchPage(&m_toolState, 1, 0, 0, 1, 0), lc::kNoErr);
    // The switch to page 1 and the comparison of bounds stay outside the clock.
    const auto t0 = std::chrono::steady_clock::now();
    AdjustLayoutToSetup(&m_toolState, &setup, kSetupKindAll);
    const auto t1 = std::chrono::steady_clock::now();
    ASSERT_EQ(AllBounds(), after);
    std::size_t moved = 0;
    for (const auto& [key, r] : after)
        if (!(before.at(key) == r))
            ++moved;
    // A spread's pages show one object list: half the lists made are the ones on show.
    EXPECT_GE(after.size(), static_cast<std::size_t>(kPages * kBoxes / 2));
    // The wider margin must move or resize every object; a single one left in place fails the
    // test.
    EXPECT_EQ(moved, after.size());

    // The same bounds given directly, page by page, from the checkpoint.
    RunUndoHooks(&m_toolState);
    ASSERT_EQ(AllBounds(), before);
    const auto t2 = std::chrono::steady_clock::now();
    // A page whose side is 2 is taken together with the next one, as both show one object list:
    // pages 1, 2, 4, 6 and so on when the even pages are side 2. Steps of 1 throughout would apply
    // such a spread's bounds twice.
    for (int p = 1; p <= kPages; p += GetPageSide(p) == 2 ? 2 : 1) {
        ASSERT_EQ(SwitchPage(&m_toolState, static_cast<std::int16_t>(p), 0, 0, 1, 0), lc::kNoErr);
        // Page switches, reads and the building of facts count towards the direct time, since t2
        // is taken before the loop.
        SpreadFacts spread(CurrentPub().settings);
        const HSTORELIST list = CurrentPub().pageObjects;
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(FSGetListElementCount(list)); ++i) {
            SEGMENT s{};
            if (FSReadBytes(list, i, 1, &s) != lc::kNoErr)
                continue;
            const ShortRect r = after.at(std::int32_t{s.key});
            ObjectFact f;
            f.id = s.key, f.kind = kSegKindBox;
            f.left = r.left, f.top = r.top, f.right = r.right, f.bottom = r.bottom;
            spread.objects.push_back(f);
        }
        ASSERT_EQ(ApplyObjectFacts(spread), lc::kNoErr);
    }
    const auto t3 = std::chrono::steady_clock::now();
    const double adjusted = std::chrono::duration<double, std::milli>(t1 - t0).count();
    const double direct = std::chrono::duration<double, std::milli>(t3 - t2).count();
    std::printf("Document Setup adjusting %d pages of %d boxes: %.1f ms; the same moves and resizes "
                "made directly: %.1f ms (%.2fx)\n",
                kPages, kBoxes, adjusted, direct, adjusted / direct);
    if (LC_ADJUST_GOAL > 0) {
        // With the goal at 2, a direct time of 100 ms lets the adjustment take up to 200 ms.
        EXPECT_LE(adjusted, LC_ADJUST_GOAL * direct);
    }
}

}  // namespace
