/*
 * Follows one print job's status from creation to end. The functions share one current status, so
 * each call builds on those before it and their order matters.
 */
#include "print/PrintStatus.h"

#include <gtest/gtest.h>

namespace {

TEST(PrintStatusTest, TheLineAndShareFollowPagesTilesPlatesAndCopies)
{
    EXPECT_EQ(CurrentPrintStatus(), nullptr);
    SetStatusPage(3);   // without a job: nothing
    // A cancel without a job must leave no trace: the job created next is not aborted.
    RequestPrintCancel();
    EXPECT_FALSE(AbortPrinting());
    CreatePrintStatus(4);
    BeginStatusPass(2, 2);
    NextStatusCopy();
    SetStatusPage(3);
    const PrintStatus& s = *CurrentPrintStatus();
    EXPECT_EQ(StatusPageLine(s), "Page 3, copy 1 of 2");
    // Page 0 keeps page 3 and counts its next tile.
    SetStatusPage(0);
    SetStatusPlate("Cyan");
    EXPECT_EQ(StatusPageLine(s), "Page 3, tile 1, plate Cyan, copy 1 of 2");
    SetStatusPage(5);   // a new page clears the tile and plate
    EXPECT_EQ(StatusPageLine(s), "Page 5, copy 1 of 2");
    EndStatusPage();
    // One of the four pages is done.
    EXPECT_EQ(StatusPercentDone(s), 25u);
    EndStatusPage();
    EndStatusPage();
    EndStatusPage();
    EndStatusPage();   // more than the job: never past 100
    EXPECT_EQ(StatusPercentDone(s), 100u);
    EXPECT_FALSE(AbortPrinting());
    RequestPrintCancel();
    EXPECT_TRUE(AbortPrinting());
    EndPrintStatus();
    EXPECT_EQ(CurrentPrintStatus(), nullptr);
    EXPECT_FALSE(AbortPrinting());
}

}  // namespace
