#include "filters/shell/EffectFrame.h"

#include "filters/shell/Shell.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace lc::shell {
namespace {

class EffectFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetShellForTesting();
        SetWorkingRect(lc::filter::FilterRect{10, 0, 15, 4});  // rows 10..14, 4 pixels wide
    }
    void TearDown() override { ResetShellForTesting(); }
};

TEST_F(EffectFrameTest, RowOfKeepsTheColumnsAndStopRequestsEndsTheRun)
{
    const lc::filter::FilterRect area{10, 3, 20, 9};
    const lc::filter::FilterRect row = RowOf(area, 12);
    EXPECT_EQ(row.top, 12);
    EXPECT_EQ(row.bottom, 13);
    EXPECT_EQ(row.left, 3);
    EXPECT_EQ(row.right, 9);

    lc::filter::FilterRecord record{};
    record.inRect = area;
    record.outRect = row;
    StopRequests(&record);
    EXPECT_EQ(record.inRect.bottom - record.inRect.top, 0);
    EXPECT_EQ(record.outRect.bottom - record.outRect.top, 0);
    StopRequests(nullptr);  // no record: nothing to do, no crash
}

// Three-row windows over five rows: one window per row, the first when the second row is
// in, the last from the mirrored bottom edge; the centre row of each is the row made ready.
TEST_F(EffectFrameTest, WindowReadiesOneWindowPerRowWithItsOwnCounters)
{
    RowWindow window;
    ASSERT_TRUE(window.Allocate(3, 1, 4, 1));
    EXPECT_EQ(window.in, 10);
    std::vector<int32_t> readyCentres;
    for (int32_t r = 10; r < 15; ++r) {
        const std::vector<uint8_t> row(4, static_cast<uint8_t>(r));
        if (window.Feed(4, row.data(), true))
            readyCentres.push_back(window.Row(window.out - 1)[1]);  // pixel 0 after the pad
    }
    while (window.Feed(4, nullptr, false))
        readyCentres.push_back(window.Row(window.out - 1)[1]);
    EXPECT_EQ(readyCentres, (std::vector<int32_t>{10, 11, 12, 13, 14}));
    window.Free();
    window.Free();  // twice is safe
    EXPECT_EQ(window.rows[0], nullptr);

    RowWindow tooDeep;
    EXPECT_FALSE(tooDeep.Allocate(kMaxRingRows + 1, 1, 4, 1));
}

TEST_F(EffectFrameTest, DelayEmitsEachRowTwoCallsLaterAndFlushesToTheBottom)
{
    RowDelay delay;
    ASSERT_TRUE(delay.Allocate(2, 4));
    std::vector<int32_t> emitted;
    uint8_t out[4] = {};
    for (int32_t r = 10; r < 15; ++r) {
        const std::vector<uint8_t> row(4, static_cast<uint8_t>(r));
        if (delay.Pass(4, row.data(), out, true))
            emitted.push_back(out[0]);
    }
    EXPECT_EQ(emitted, (std::vector<int32_t>{10, 11, 12}));
    while (delay.Pass(4, nullptr, out, false))
        emitted.push_back(out[0]);
    EXPECT_EQ(emitted, (std::vector<int32_t>{10, 11, 12, 13, 14}));
    delay.Free();

    RowDelay straight;
    ASSERT_TRUE(straight.Allocate(0, 4));  // no ring needed
    const uint8_t row[4] = {7, 7, 7, 7};
    ASSERT_TRUE(straight.Pass(4, row, out, true));
    EXPECT_EQ(out[0], 7);
}

}  // namespace
}  // namespace lc::shell
