/*
 * Checks colour lookup for images, the setting of those colours on a device context, and the
 * classing of devices by colour depth. The fixture builds a publication and registers a colour
 * service whose answer encodes its own arguments, so the fixture tests can read back which colour
 * id and tint were asked for. The last test uses no fixture and depends partly on the display it
 * runs on.
 */
#include "tools/ImageColors.h"

#include "platform/image/ImageLib.h"
#include "platform/win/Gdi.h"
#include "store/services/ColorServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"
#include "view/DeviceContexts.h"
#include "view/DrawDC.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The colour table's answer names what was asked: the colour id in red and green, the tint's
// low byte in blue.
lc::ErrCode EchoColor(std::int16_t index, std::int16_t tint, std::uint32_t* out)
{
    *out = (static_cast<std::uint32_t>(index) & 0xFFFF) |
           ((static_cast<std::uint32_t>(tint) & 0xFF) << 16);
    return lc::kNoErr;
}

class ImageColorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        ColorServices colors = servicetest::QuietColor();
        colors.getColorRGB = &EchoColor;
        ASSERT_EQ(RegisterServices(colors), lc::kNoErr);
    }
    PubFixture m_pub;
};

TEST_F(ImageColorsTest, ThePairValueSplitsIntoItsInkAndPaper)
{
    std::uint8_t ink[3] = {};
    std::uint8_t paper[3] = {};
    ASSERT_EQ(GetColorPairRGB(kImageColorPair, 50, ink, paper), lc::kNoErr);
    // The service masks a signed 16-bit id, so -235 and -234 come back as 65301 and 65302, split
    // low byte first over red and green.
    EXPECT_EQ(ink[0] | (ink[1] << 8), 65301);
    EXPECT_EQ(ink[2], 50);
    EXPECT_EQ(paper[0] | (paper[1] << 8), 65302);
    // 61166 is 0xEEEE, and only its low byte, 238, fits in blue.
    EXPECT_EQ(paper[2], 61166 & 0xFF) << "the paper at full strength";
    // Any other value pairs with paper colour 2; a tint above 99 is the full colour.
    ASSERT_EQ(GetColorPairRGB(7, 120, ink, paper), lc::kNoErr);
    EXPECT_EQ(ink[0], 7);
    EXPECT_EQ(ink[2], 61166 & 0xFF);
    EXPECT_EQ(paper[0], 2);
    EXPECT_NE(GetColorPairRGB(7, 0, nullptr, paper), lc::kNoErr);
}

TEST_F(ImageColorsTest, ColourZeroDrawsWithColourThree)
{
    const HDC dc = CreateCompatibleDC(0);
    ASSERT_NE(dc, 0u);
    const HDC before = SetCurrentDrawDC(dc);
    SetTextColor(dc, RGB(1, 2, 3));
    SetBkColor(dc, RGB(4, 5, 6));
    COLORREF oldText = 0;
    COLORREF oldBack = 0;
    SetImageColors(0, 100, &oldText, &oldBack);
    // Blue carries the tint, so the mask leaves just the colour id.
    EXPECT_EQ(GetTextColor(dc) & 0xFFFF, 3u);
    EXPECT_EQ(GetBkColor(dc) & 0xFFFF, 2u);
    EXPECT_EQ(oldText, RGB(1, 2, 3));
    EXPECT_EQ(oldBack, RGB(4, 5, 6));
    SetDrawColors(oldText, oldBack);
    EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
    // The earlier context goes back before the deletion, so the current one is not left naming a
    // deleted context.
    SetCurrentDrawDC(before);
    DeleteDC(dc);
}

TEST(DeviceColorClass, OutputKindsAdjustTheLibrarysPortKind)
{
    EXPECT_EQ(ImGetPortKindAndInvTable(1, false, nullptr), kImPortMonochrome);
    EXPECT_EQ(ImGetPortKindAndInvTable(8, true, nullptr), kImPortPalette);
    EXPECT_EQ(ImGetPortKindAndInvTable(24, false, nullptr), kImPortDirect);
    const HDC display = GetDisplayIC();
    if (display == 0)
        GTEST_SKIP() << "no display information context";
    const int bits = GetDeviceCaps(display, BITSPIXEL);
    // At 8 bits or fewer the answer for kind 0 is not checked.
    if (bits > 8) {
        EXPECT_EQ(GetDeviceColorClass(0, 0), 8) << "kind 0 on a display of " << bits << " bits";
    }
    EXPECT_EQ(GetDeviceColorClass(display, 6), 12);
    EXPECT_EQ(GetDeviceColorClass(display, 3), 1);
    EXPECT_EQ(GetDeviceColorClass(display, 5), 5);
}

}  // namespace
