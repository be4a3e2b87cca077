// Where a click of the loaded text cursor puts the story: the column under the click down to
// 20 units past the bottom margin, less where a text block lies below; a click that leaves too
// little room is refused and the cursor stays loaded.
#include "exchange/place/LoadedCursor.h"

#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/services/ToolsServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"
#include "tools/Autoflow.h"
#include "tools/ToolState.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const ShortRect kRightMargins{1440, -6840, 11160, 6840};

class LoadedCursorTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.BuildPaged({.options = 0, .pages = 2}), lc::kNoErr);
        ToolsServices tools = servicetest::QuietTools();
        SetAutoflowEntries(&tools);
        ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
        {
            CurrentPubChange change;
            DocumentState& g = *change;
            g.settings.firstPageNumber = 1;
            g.settings.currentPage = 1;
            g.settings.leftPage = ShortRect{-12240, -7920, 0, 7920};
            g.settings.rightPage = ShortRect{0, -7920, 12240, 7920};
            g.settings.leftMargins = ShortRect{-11160, -6840, -1440, 6840};
            g.settings.rightMargins = kRightMargins;
        }
        ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
    }
    void TearDown() override { ThePendingPlace() = PendingPlace{}; }

    void AddTextBlock(const ShortRect& bounds)
    {
        static ShortRect s_bounds;
        s_bounds = bounds;
        m_pub.AddObject(CurrentPub().pageObjects, kSegKindText,
                        [](SEGMENT* seg) { seg->bounds = s_bounds; });
    }

    PubFixture m_pub;
};

TEST_F(LoadedCursorTest, AClickInAColumnTakesTheColumn)
{
    ShortRect rect{};
    bool inColumn = false;
    ASSERT_EQ(ComputeTextPlaceRect(ShortPoint(5000, -2000), &rect, &inColumn), lc::kNoErr);
    EXPECT_TRUE(inColumn);
    EXPECT_EQ(rect.left, 1440);
    EXPECT_EQ(rect.right, 11160);
    EXPECT_EQ(rect.top, -2000);
    EXPECT_EQ(rect.bottom, 6840 + 20);
    // A text block further down ends the block where it begins.
    AddTextBlock({1440, 3000, 11160, 4000});
    ASSERT_EQ(ComputeTextPlaceRect(ShortPoint(5000, -2000), &rect, &inColumn), lc::kNoErr);
    EXPECT_EQ(rect.bottom, 3000);
    // Off the pages the block is at least 720 units tall.
    ASSERT_EQ(ComputeTextPlaceRect(ShortPoint(14000, -7000), &rect, &inColumn), lc::kNoErr);
    EXPECT_FALSE(inColumn);
    EXPECT_GE(rect.bottom - rect.top, 720);
}

// Vertical text: the block runs left of the click across the lines; a column gives its
// height and the block reaches 20 units past the column's far edge.
TEST_F(LoadedCursorTest, VerticalTextRunsLeftOfTheClick)
{
    CurrentPubChange()->flow.verticalText = true;
    ShortRect rect{};
    bool inColumn = false;
    ASSERT_EQ(ComputeTextPlaceRect(ShortPoint(5000, -2000), &rect, &inColumn), lc::kNoErr);
    EXPECT_TRUE(inColumn);
    EXPECT_EQ(rect.right, 5000);
    EXPECT_EQ(rect.left, 1440 - 20);
    EXPECT_EQ(rect.top, -6840);
    EXPECT_EQ(rect.bottom, 6840);
    // Off the pages: from the click down, at least 720 units across the lines.
    ASSERT_EQ(ComputeTextPlaceRect(ShortPoint(14000, -7000), &rect, &inColumn), lc::kNoErr);
    EXPECT_FALSE(inColumn);
    EXPECT_EQ(rect.right, 14000);
    EXPECT_EQ(rect.top, -7000);
    EXPECT_GE(rect.right - rect.left, 720);
    EXPECT_GE(rect.bottom - rect.top, 240);
    CurrentPubChange()->flow.verticalText = false;
    // The direction a place takes is the publication's.
    EXPECT_EQ(PlaceDirectionOfPub(), 0);
    CurrentPubChange()->settings.pageSideBits |= kDefaultsVerticalText;
    EXPECT_EQ(PlaceDirectionOfPub(), 1);
}

TEST_F(LoadedCursorTest, AClickWithTooLittleRoomIsRefusedAndTheCursorStaysLoaded)
{
    // A block 300 units below the click leaves less than 720 across the lines.
    AddTextBlock({1440, -1700, 11160, 4000});
    ShortRect rect{};
    bool inColumn = false;
    EXPECT_EQ(ComputeTextPlaceRect(ShortPoint(5000, -2000), &rect, &inColumn), lc::kErrRefused);
    ThePendingPlace().store = CurrentPub().store;
    ThePendingPlace().storyId = 77;
    std::int16_t tool = kToolTextPlace;
    PlaceLoadedTextAt(ShortPoint(5000, -2000), nullptr, &tool);
    EXPECT_EQ(tool, kToolTextPlace);
    EXPECT_EQ(ThePendingPlace().storyId, 77);
    EXPECT_TRUE(PlaceCursorLoaded());
    // Another publication made current sees nothing loaded.
    ThePendingPlace().store = CurrentPub().store + 1;
    EXPECT_FALSE(PlaceCursorLoaded());
}

TEST(Autoflow, TheMenuCommandFlipsThePreference)
{
    const std::int16_t before = AutoflowWord();
    ToggleAutoflow();
    EXPECT_NE(AutoflowWord(), before);
    ToggleAutoflow();
    EXPECT_EQ(AutoflowWord(), before);
}

}  // namespace
