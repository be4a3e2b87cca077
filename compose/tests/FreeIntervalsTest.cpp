/*
 * Checks the arithmetic that finds the free horizontal parts of a text band beside wrap obstacles.
 * The first tests pass literal lists to IntersectIntervals, FindInterval and NextFreePart; the
 * BandIntervalsTest cases build a wrap region, store it and read it back through GetBandIntervals.
 * Input lists are flat arrays of start and end values, whereas a FreeIntervals result keeps starts
 * and ends in separate arrays with a count and a band limit.
 */
#include "compose/FreeIntervals.h"

#include "compose/WrapContours.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

using Spans = std::vector<std::pair<int, int>>;

// Reads just the first count entries; whatever the arrays hold beyond them is not part of the set.
Spans Of(const FreeIntervals& set)
{
    Spans out;
    for (int i = 0; i < set.count; ++i)
        out.push_back({set.starts[i], set.ends[i]});
    return out;
}

std::vector<std::int16_t> Flat(const Spans& spans)
{
    std::vector<std::int16_t> out;
    for (const auto& s : spans) {
        out.push_back(static_cast<std::int16_t>(s.first));
        out.push_back(static_cast<std::int16_t>(s.second));
    }
    return out;
}

FreeIntervals Intersect(const Spans& a, const Spans& b, std::int16_t limit = 77)
{
    const std::vector<std::int16_t> fa = Flat(a);
    const std::vector<std::int16_t> fb = Flat(b);
    FreeIntervals out{};
    // The counts are in intervals, half the number of values in the flat arrays. The limit is
    // passed in so that the caller can check that it arrives in the result's bandLimit.
    IntersectIntervals(static_cast<std::int16_t>(a.size()), fa.data(),
                       static_cast<std::int16_t>(b.size()), fb.data(), limit, &out);
    return out;
}

StoryBlockRecord BlockRecord(std::int16_t width, std::int16_t height, std::int16_t listId)
{
    StoryBlockRecord r{};
    r.width = width;
    r.height = height;
    r.blockListId = listId;
    return r;
}

}  // namespace

TEST(FreeIntervals, IntersectionOfTwoLists)
{
    struct Case {
        Spans a, b, want;
        const char* what;
    };
    // The width test applies to the common part, not to the inputs: 1000 - 800 = 200 is dropped
    // and 1000 - 760 = 240 stays. The negative case would share -500 to 400, but the result starts
    // at 0.
    const Case cases[] = {
        {{{0, 1000}}, {{800, 2000}}, {}, "an overlap of 200 is too narrow"},
        {{{0, 1000}}, {{760, 2000}}, {{760, 1000}}, "an overlap of exactly 240 is kept"},
        {{{0, 1000}, {1000, 2000}}, {{0, 3000}}, {{0, 2000}}, "touching parts merge"},
        {{{0, 1000}, {1100, 3000}}, {{500, 2000}}, {{500, 1000}, {1100, 2000}}, "two parts"},
        {{{0, 1000}}, {}, {}, "one list empty"},
        {{{-500, 400}}, {{-900, 1000}}, {{0, 400}}, "walked from x = 0"},
        {{{0, 500}, {600, 1500}}, {{0, 1500}}, {{0, 500}, {600, 1500}}, "a gap stays a gap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FreeIntervals got = Intersect(c.a, c.b);
        EXPECT_EQ(Of(got), c.want);
        EXPECT_EQ(+got.bandLimit, 77);
    }
}

TEST(FreeIntervals, ANinthCommonPartIsNotAdded)
{
    Spans many;
    for (int i = 0; i < 10; ++i)
        many.push_back({i * 1000, i * 1000 + 500});
    // Ten separate parts are offered and eight fit. The last one kept is 7000 to 7500, and those
    // starting at 8000 and 9000 are left out.
    const FreeIntervals got = Intersect(many, {{0, 20000}});
    ASSERT_EQ(+got.count, kMaxFreeIntervals);
    EXPECT_EQ(+got.starts[7], 7000);
    EXPECT_EQ(+got.ends[7], 7500);
    // A part touching the eighth still extends it.
    Spans touching = many;
    // Keeps eight parts and adds a ninth that begins where the eighth ends, at 7500. It merges
    // into the last slot and needs no new one, so the full set still takes it.
    touching.resize(8);
    touching.push_back({7500, 7900});
    const FreeIntervals extended = Intersect(touching, {{0, 20000}});
    ASSERT_EQ(+extended.count, kMaxFreeIntervals);
    EXPECT_EQ(+extended.ends[7], 7900);
}

TEST(FreeIntervals, FindIntervalAndNextFreePart)
{
    FreeIntervals set{};
    set.count = 2;
    set.starts[0] = 100;
    set.ends[0] = 500;
    set.starts[1] = 800;
    set.ends[1] = 1200;
    struct Case {
        std::int16_t x, result, index;
    };
    // The index is that of the first interval whose end is not below x, so 0 gives the first
    // interval though it starts at 100, and 501 in the gap gives the second. Past the last end the
    // result is -1 and the index stays on the last interval.
    const Case cases[] = {{0, 0, 0}, {100, 0, 0}, {500, 0, 0}, {501, 0, 1}, {1200, 0, 1},
                          {1201, -1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        std::int16_t index = -5;
        EXPECT_EQ(FindInterval(set, c.x, &index), c.result);
        EXPECT_EQ(index, c.index);
    }
    FreeIntervals empty{};
    std::int16_t index = -5;
    EXPECT_EQ(FindInterval(empty, 0, &index), -1);
    EXPECT_EQ(index, 0);

    const std::int16_t list[] = {100, 500, 800, 1200};
    std::int16_t s = 0, e = 0;
    // The part found is cut to begin at x, so 300 inside 100 to 500 gives 300 to 500.
    EXPECT_EQ(NextFreePart(2, list, 300, &s, &e), 1);
    EXPECT_EQ(s, 300);
    EXPECT_EQ(e, 500);
    EXPECT_EQ(NextFreePart(2, list, 500, &s, &e), 1) << "ending at x is not after x";
    EXPECT_EQ(s, 800);
    EXPECT_EQ(NextFreePart(2, list, 1200, &s, &e), 0);
}

TEST(FreeIntervals, BandWithoutWrapList)
{
    const StoryBlockRecord block = BlockRecord(4000, 3000, -1);
    FreeIntervals set{};
    // With a list id of -1 the whole block width is free, and neither a context nor a list handle
    // is needed.
    ASSERT_EQ(GetBandIntervals(nullptr, 100, 400, 0, block, 0, &set), lc::kNoErr);
    EXPECT_EQ(Of(set), (Spans{{0, 4000}}));
    // Without a wrap list the limit is the band's top, here 100; the empty results below report
    // the block's height of 3000 instead.
    EXPECT_EQ(+set.bandLimit, 100);

    struct Case {
        std::int16_t top, bottom;
        const char* what;
    };
    const Case empty[] = {{400, 400, "an empty band"},
                          {500, 400, "a band upside down"},
                          {2800, 3001, "reaching below the block"}};
    for (const Case& c : empty) {
        SCOPED_TRACE(c.what);
        // A stale count shows that the call clears the set itself in the cases that leave no free
        // part.
        set.count = 3;
        ASSERT_EQ(GetBandIntervals(nullptr, c.top, c.bottom, 0, block, 0, &set), lc::kNoErr);
        EXPECT_EQ(+set.count, 0);
        EXPECT_EQ(+set.bandLimit, 3000);
    }
    ASSERT_EQ(GetBandIntervals(nullptr, 2700, 3000, 0, block, 0, &set), lc::kNoErr)
        << "the last band reaches the bottom exactly";
    EXPECT_EQ(+set.count, 1);
}

class BandIntervalsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        GetPubContext(&m_ctx);
    }
    void TearDown() override
    {
        if (m_list != 0)
            lc::IgnoreCode(FSCloseList(m_list), "the fixture drops the store");
    }
    // Stores the area of a 4000 x 3000 block around `obstacles`.
    std::int16_t Store(const std::vector<WrapObstacle>& obstacles)
    {
        // The order matters: the work record starts as the whole block, each obstacle is then cut
        // out of it, and only the finished region is written to the store under a new id.
        WrapWorkRecord work;
        InitWrapWork(&work, 4000, 3000);
        for (const WrapObstacle& o : obstacles)
            EXPECT_EQ(ClipWrapRegionAround(&work, o, 4), lc::kNoErr);
        std::int16_t id = -1;
        EXPECT_EQ(FinishWrapRegion(&work, m_pub.Store(), &id), lc::kNoErr);
        // The one handle kept here is closed by TearDown, so a test calls Store once.
        EXPECT_EQ(FSOpenList(m_pub.Store(), id, 0, &m_list), lc::kNoErr);
        return id;
    }
    Spans Band(std::int16_t id, std::int16_t top, std::int16_t bottom, std::int16_t step = 0,
               bool passList = true)
    {
        FreeIntervals set{};
        // Passing 0 for the list makes GetBandIntervals open it from the id in the block record.
        EXPECT_EQ(GetBandIntervals(&m_ctx, top, bottom, step, BlockRecord(4000, 3000, id),
                                   passList ? m_list : 0, &set),
                  lc::kNoErr);
        EXPECT_EQ(+set.bandLimit, 3000);
        return Of(set);
    }

    PubFixture m_pub;
    PUBCONTEXT m_ctx{};
    HSTORELIST m_list = 0;
};

TEST_F(BandIntervalsTest, RowsBesideABoxAreSplit)
{
    const std::int16_t id = Store({WrapObstacleFromRect(1500, 1000, 2500, 2000)});
    // A band ending at row 1000 does not include that row, so it clears a box whose top is 1000;
    // likewise a band starting at 2000 clears the box's bottom.
    EXPECT_EQ(Band(id, 700, 1000), (Spans{{0, 4000}})) << "touching the box's top";
    EXPECT_EQ(Band(id, 800, 1100), (Spans{{0, 1500}, {2500, 4000}})) << "reaching into it";
    EXPECT_EQ(Band(id, 1000, 2000), (Spans{{0, 1500}, {2500, 4000}})) << "lying over it";
    EXPECT_EQ(Band(id, 2000, 2300), (Spans{{0, 4000}})) << "under it";
    EXPECT_EQ(Band(id, 1000, 1300, 0, false), (Spans{{0, 1500}, {2500, 4000}}))
        << "the list opened from the record";
}

TEST_F(BandIntervalsTest, ASlantedEdgeGivesTheNarrowerOfItsTwoEnds)
{
    // A triangle whose left side leans: at the band's top it starts at 2000, at its bottom at
    // 1800; the free part on the left ends at the smaller.
    const std::int16_t id = Store({WrapObstacleFromOutline({{2200, 0}, {4200, 0}, {4200, 2200}})});
    // Edge x = 2200 + y * 2000 / 2200 for y = 0..2200: y 200 gives 2382, y 499 gives 2654.
    EXPECT_EQ(Band(id, 200, 500), (Spans{{0, 2382}}));
}

TEST_F(BandIntervalsTest, StepsCatchWhatTheEdgesOfTheBandMiss)
{
    // A thin box inside the band [0, 600]: neither the top row nor the bottom row meets it.
    const std::int16_t id = Store({WrapObstacleFromRect(1000, 250, 3000, 350)});
    EXPECT_EQ(Band(id, 0, 600), (Spans{{0, 4000}}));
    // A step of 100 also looks at rows between the band's edges, and row 300 falls within the
    // box's 250 to 350.
    EXPECT_EQ(Band(id, 0, 600, 100), (Spans{{0, 1000}, {3000, 4000}}));
}

TEST_F(BandIntervalsTest, AStoredListThatIsNotAPointListIsRefused)
{
    FreeIntervals set{};
    EXPECT_EQ(GetBandIntervals(&m_ctx, 0, 300, 0, BlockRecord(4000, 3000, m_pub.PageObjectsId()),
                               m_pub.PageObjects(), &set),
              kErrStoreWrongType);
    EXPECT_EQ(+set.count, 0);
}
