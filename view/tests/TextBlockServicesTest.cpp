// The page display's entries of text block drawing: what the grey bar, the highlight and the
// placeholder put into the current drawing DC.
#include "view/TextBlockServices.h"

#include "view/DrawDC.h"
#include "view/ScreenText.h"
#include "view/ViewTransform.h"

#include "store/Segment.h"
#include "store/services/ViewServices.h"
#include "view/tests/CurrentDcScope.h"

#include "platform/win/Gdi.h"
#include "platform/win/tests/GdiTestSupport.h"

#include <gtest/gtest.h>

namespace {

using lc::win::testing::MemoryDc;

bool IsWhite(COLORREF c)
{
    return c == RGB(255, 255, 255);
}

TEST(TextBlockServices, EveryTextEntryOfTheViewTableIsSet)
{
    ViewServices table{};
    // The table starts zeroed, so a non-null entry below can only have been set by
    // FillTextBlockViewServices.
    FillTextBlockViewServices(table);
    EXPECT_NE(table.checkRedrawInterrupt, nullptr);
    EXPECT_NE(table.invalidateDeviceRect, nullptr);
    EXPECT_NE(table.pageToDevicePoint, nullptr);
    EXPECT_NE(table.deviceToPagePoint, nullptr);
    EXPECT_NE(table.pageToDeviceLengthY, nullptr);
    EXPECT_NE(table.deviceToPageLengthX, nullptr);
    EXPECT_NE(table.deviceToPageLengthY, nullptr);
}

TEST(TextBlockServices, TheScreenDeviceDrawsWithTheScreenDrawers)
{
    const TextDrawDevice device = ScreenTextDevice();
    EXPECT_EQ(device.drawRun, &DrawScreenRun);
    EXPECT_EQ(device.drawObject, &DrawScreenAnchoredObject);
    EXPECT_NE(device.drawGreekBar, nullptr);
    EXPECT_NE(device.highlightDeviceRect, nullptr);
    EXPECT_NE(device.drawTextPlaceholder, nullptr);
    EXPECT_NE(device.prepareTextOutput, nullptr);
    EXPECT_NE(device.resetTextDrawState, nullptr);
}

TEST(TextBlockServices, TheGreyBarRestsOnTheBaselineAThirdOfTheLineHigh)
{
    // The line is 30 high, so the bar takes 10 rows and ends on the baseline: 124 - 10 = 114. In
    // the second case a third of 2 is 0, which is raised to one row: 101 - 1 = 100.
    EXPECT_EQ(GreekBarRect({10, 100, 200, 130}, 124), (ShortRect{10, 114, 200, 124}));
    EXPECT_EQ(GreekBarRect({10, 100, 200, 102}, 101), (ShortRect{10, 100, 200, 101}))
        << "at least a pixel";

    const TextDrawDevice table = ScreenTextDevice();
    MemoryDc dc(40, 40);
    dc.Fill(RGB(255, 255, 255));
    // The device's entries take no DC. They draw into the current drawing DC, so the memory DC
    // must be made current before the first call.
    CurrentDcScope scope(dc.dc());
    const ShortRect line{5, 10, 35, 40};
    // The line runs from 10 to 40 with its baseline at 30, so the bar covers rows 20 to 29. The
    // probes at rows 25, 15 and 32 lie inside, above and below it.
    table.drawGreekBar(&line, 30);
    EXPECT_FALSE(IsWhite(GetPixel(dc.dc(), 20, 25))) << "inside the bar";
    EXPECT_TRUE(IsWhite(GetPixel(dc.dc(), 20, 15))) << "above it";
    EXPECT_TRUE(IsWhite(GetPixel(dc.dc(), 20, 32))) << "below the baseline";
    EXPECT_TRUE(IsWhite(GetPixel(dc.dc(), 2, 25))) << "left of the line";
}

TEST(TextBlockServices, TheHighlightInvertsAndThePlaceholderCoversTheBlock)
{
    const TextDrawDevice table = ScreenTextDevice();
    MemoryDc dc(40, 40);
    dc.Fill(RGB(255, 255, 255));
    CurrentDcScope scope(dc.dc());
    const ShortRect rect{0, 0, 10, 10};
    table.highlightDeviceRect(&rect);
    EXPECT_EQ(GetPixel(dc.dc(), 5, 5), RGB(0, 0, 0));
    table.highlightDeviceRect(&rect);
    EXPECT_TRUE(IsWhite(GetPixel(dc.dc(), 5, 5))) << "a second highlight takes it off";

    // With one pixel to the page unit and no offset, the block's page bounds are also its device
    // pixels: (25, 25) is inside and (35, 35) outside.
    SetPlainViewTransform(1, 1, 0, 0);
    SEGMENT block{};
    block.flags = kSegKindText;
    block.bounds = ShortRect{20, 20, 30, 30};
    table.drawTextPlaceholder(&block);
    EXPECT_FALSE(IsWhite(GetPixel(dc.dc(), 25, 25)));
    EXPECT_TRUE(IsWhite(GetPixel(dc.dc(), 35, 35)));
}

}  // namespace
