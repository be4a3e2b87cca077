// Dropped files: HTML files go last, and a drop with nowhere to go places nothing and still
// releases its handle.
#include "exchange/clipboard/DroppedFiles.h"

#include "platform/win/DropFiles.h"
#include "platform/win/GlobalMemory.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DroppedFiles, HtmlFilesArePlacedAfterAllOthersInDropOrder)
{
    const std::vector<std::string> dropped = {"/d/page.HTML", "/d/python.tiff", "/d/b.shtm",
                                              "/d/GPL-3", "/d/notes.txt"};
    EXPECT_EQ(DropPlaceOrder(dropped),
              (std::vector<std::string>{"/d/python.tiff", "/d/GPL-3", "/d/notes.txt",
                                        "/d/page.HTML", "/d/b.shtm"}));
    EXPECT_TRUE(DropPlaceOrder({}).empty());
}

TEST(DroppedFiles, WithoutAPublicationWindowNothingIsPlacedAndTheDropIsReleased)
{
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    const lc::win::HDROP drop = lc::win::MakeDropHandle({"/tmp/GPL-3"}, POINT{10, 10});
    ASSERT_NE(drop, 0u);
    EXPECT_EQ(DropFilesOnPub(0, drop, false), lc::kErrRefused);
    EXPECT_EQ(GlobalSize(drop), 0u);   // freed
}

}  // namespace
