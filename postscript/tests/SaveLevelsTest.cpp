/*
 * Exercises the bookkeeping of nested PostScript save levels: the memory budget, the limit on
 * depth, and the lines written as levels open and close. The fixture directs the PostScript
 * channel into a string, so a test can compare the counters with the text sent. InitSaveLevels
 * comes first in each test because it sets both the budget and the depth.
 */
#include "postscript/SaveLevels.h"

#include "postscript/PSChannel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Collect {
    std::string text;
    // Reports the whole block as taken, so the channel has nothing left to send again.
    static lc::ErrCode Send(void* context, const std::uint8_t* data, std::uint16_t count,
                            std::uint16_t* taken)
    {
        static_cast<Collect*>(context)->text.append(reinterpret_cast<const char*>(data), count);
        *taken = count;
        return lc::kNoErr;
    }
};

class SaveLevels : public testing::Test {
protected:
    void SetUp() override
    {
        SetPSSink({&Collect::Send, &out});
        ASSERT_EQ(OpenPSChannel(), lc::kNoErr);
    }
    void TearDown() override
    {
        // Closing a level writes a line, so levels are unwound while the channel is open. The sink
        // is removed last, before the string it points to is destroyed.
        UnwindSaveLevels();
        ClosePSChannel();
        SetPSSink({});
    }
    // Flushes first, since text may still be in the channel's buffer, then empties the string so
    // that the next call returns only newer text.
    std::string Written()
    {
        EXPECT_EQ(FlushPSBuffer(), lc::kNoErr);
        std::string text = out.text;
        out.text.clear();
        return text;
    }
    Collect out;
};

TEST_F(SaveLevels, TheBudgetKeepsAReserveButNeverFallsBelowItsFloor)
{
    struct Case {
        std::uint32_t memory;
        bool fileMode4;
        std::uint32_t budget;
    };
    // 125,000 is held back, and 20,000 more in file mode 4: 1,000,000 leaves 875,000 or 855,000.
    // 180,000 would leave 55,000, so the floor of 75,000 applies; memory below the reserve must
    // not wrap round.
    const Case cases[] = {
        {180000, false, 75000}, {1000000, false, 875000}, {1000000, true, 855000},
        {0, false, 75000},      {100000, true, 75000},
    };
    for (const Case& c : cases) {
        InitSaveLevels(c.memory, kSaveDepthJob, c.fileMode4);
        EXPECT_EQ(GetFreeVM(), c.budget) << c.memory;
    }
}

// A job of depth d holds d - 1 levels: one place is kept for the save around the job itself.
TEST_F(SaveLevels, AnEpsFileHoldsAtMostFourLevelsAndAJobSeven)
{
    for (const std::uint8_t depth : {kSaveDepthEps, kSaveDepthJob}) {
        SCOPED_TRACE(depth);
        InitSaveLevels(500000, depth, false);
        std::vector<std::uint32_t> ids;
        std::uint32_t id = 0;
        while (OpenSaveLevel(&id, kSaveKindFont) == lc::kNoErr)
            ids.push_back(id);
        EXPECT_EQ(ids.size(), depth - 1u);
        // The refused open sets id to 0 instead of leaving the last level's id in it.
        EXPECT_EQ(id, 0u);
        EXPECT_EQ(LevelsLeft(), 0);
        const std::string text = Written();
        // Levels are named from $0 upwards: a depth of 5 writes $0 to $3 and never $4.
        EXPECT_EQ(text.find("/$0 bmt^65\n"), 0u);
        EXPECT_NE(text.find("/$" + std::to_string(depth - 2) + " bmt^65\n"), std::string::npos);
        EXPECT_EQ(text.find("/$" + std::to_string(depth - 1) + " "), std::string::npos);
        UnwindSaveLevels();
        EXPECT_EQ(GetSaveDepth(), 0);
        EXPECT_EQ(LevelsLeft(), depth - 1);
    }
}

TEST_F(SaveLevels, ClosingALevelClosesTheLevelsInsideAndGivesTheirMemoryBack)
{
    InitSaveLevels(1125000, kSaveDepthJob, false);   // a budget of 1,000,000
    std::uint32_t page = 0, objects = 0, font = 0;
    ASSERT_EQ(OpenSaveLevel(&page, kSaveKindPage), lc::kNoErr);
    ChargeVM(1000);
    ASSERT_EQ(OpenSaveLevel(&objects, kSaveKindObjects), lc::kNoErr);
    ASSERT_EQ(OpenSaveLevel(&font, kSaveKindFont), lc::kNoErr);
    ChargeVM(5000);
    EXPECT_EQ(GetFreeVM(), 994000u);
    Written();
    EXPECT_EQ(CloseSaveLevel(objects), lc::kNoErr);
    // One line for the outer level is enough; the font level inside it gets none of its own. Its
    // 5,000 comes back, while the 1,000 charged to the page level stays spent.
    EXPECT_EQ(Written(), "$1 tsi^65\n");
    EXPECT_FALSE(SaveLevelExists(font));
    EXPECT_EQ(GetFreeVM(), 999000u);
    EXPECT_EQ(CloseSaveLevel(font), kErrSaveLevel);
    EXPECT_EQ(CloseSaveLevelOfKind(kSaveKindPage), lc::kNoErr);
    EXPECT_EQ(Written(), "$0 seni^65\n");
    EXPECT_EQ(GetFreeVM(), 1000000u);
    EXPECT_EQ(CloseSaveLevelOfKind(kSaveKindPage), kErrSaveLevel);
    // More than is free is charged as all that is left.
    ChargeVM(2000000);
    EXPECT_EQ(GetFreeVM(), 0u);
    EXPECT_FALSE(HasFreeVM(1));
}

}  // namespace
