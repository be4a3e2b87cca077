// The ink list's row records: made by name from the class registry, grown row by row, read
// and written within the rows ensured and refused outside them.
#include "dialogs/InkListPane.h"

#include "platform/base/FaultInjector.h"
#include "platform/toolbox/ClassRegistry.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(InkListPane, IsMadeByNameAsAListPane)
{
    // The second name is the base class, so this checks the registered ancestry as well as the
    // name.
    EXPECT_TRUE(lc::toolbox::IsClassDerivedFrom("InkListPane", "ListPane"));
    std::unique_ptr<lc::toolbox::Pane> pane(lc::toolbox::CreatePaneByName("InkListPane"));
    ASSERT_NE(pane, nullptr);
    EXPECT_STREQ(pane->ClassName(), "InkListPane");
}

TEST(InkListPane, RowsGrowKeepTheirValuesAndStartWithoutExtra)
{
    InkListPane inks;
    std::int16_t id = 0;
    std::int32_t value = 0, extra = 0;
    EXPECT_EQ(inks.GetInkRow(0, &id, &value), -1) << "no row yet";
    // The argument is a row index, not a count: ensuring row 2 of an empty list makes rows 0, 1
    // and 2, hence a count of 3.
    ASSERT_EQ(inks.EnsureInkRow(2), 0);
    EXPECT_EQ(inks.InkRowCount(), 3);
    // 70000 does not fit in 16 bits, so a value cut to the width of the id would come back
    // changed.
    ASSERT_EQ(inks.SetInkRow(0, 7, 70000), 0);
    ASSERT_EQ(inks.SetInkRow(2, -3, -1), 0);
    EXPECT_EQ(inks.GetInkRowExtra(2, &extra), 0);
    EXPECT_EQ(extra, -1);
    ASSERT_EQ(inks.SetInkRowExtra(2, 450), 0);
    ASSERT_EQ(inks.EnsureInkRow(40), 0);
    EXPECT_EQ(inks.InkRowCount(), 41);
    ASSERT_EQ(inks.EnsureInkRow(1), 0) << "never shrinks";
    EXPECT_EQ(inks.InkRowCount(), 41);
    EXPECT_EQ(inks.GetInkRow(0, &id, &value), 0);
    EXPECT_EQ(id, 7);
    EXPECT_EQ(value, 70000);
    EXPECT_EQ(inks.GetInkRow(2, &id, &value), 0);
    EXPECT_EQ(id, -3);
    EXPECT_EQ(inks.GetInkRowExtra(2, &extra), 0);
    EXPECT_EQ(extra, 450) << "growing keeps the rows";
    // Row 2 already exists, so the count stays at 41, yet its extra value goes from 450 back to
    // -1. A caller must therefore ensure a row first and set its extra afterwards.
    ASSERT_EQ(inks.EnsureInkRow(2), 0);
    EXPECT_EQ(inks.GetInkRowExtra(2, &extra), 0);
    EXPECT_EQ(extra, -1) << "ensuring a row clears its extra value";
    // With 41 rows the last valid index is 40, which makes 41 the first one past the end.
    for (const int row : {-1, 41, 1000}) {
        EXPECT_EQ(inks.GetInkRow(row, &id, &value), -1) << row;
        EXPECT_EQ(inks.SetInkRowExtra(row, 1), -1) << row;
    }
    EXPECT_EQ(inks.EnsureInkRow(-1), -1);
    ASSERT_EQ(inks.ResetInkRows(), 0);
    EXPECT_EQ(inks.InkRowCount(), 0);
    EXPECT_EQ(inks.GetInkRow(0, &id, &value), -1);
}

TEST(InkListPane, AGrowthThatFailsKeepsTheRows)
{
    InkListPane inks;
    ASSERT_EQ(inks.EnsureInkRow(0), 0);
    ASSERT_EQ(inks.SetInkRow(0, 5, 50), 0);
    // Armed after row 0 is made and filled, so that the growth to row 10 is what meets the failing
    // allocation.
    lc::win::GlobalAllocFaults().Arm(1, lc::FaultRepeat::Once);
    EXPECT_EQ(inks.EnsureInkRow(10), -1);
    EXPECT_EQ(lc::win::GlobalAllocFaults().Disarm(), 1);
    // The count must not move before the memory is there: a count of 11 would open rows 1 to 10 to
    // reads without storage behind them.
    EXPECT_EQ(inks.InkRowCount(), 1);
    std::int16_t id = 0;
    std::int32_t value = 0;
    EXPECT_EQ(inks.GetInkRow(0, &id, &value), 0);
    EXPECT_EQ(value, 50);
}

}  // namespace
