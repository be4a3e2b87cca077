/*
 * Checks the reduction of 16-bit colour components to bytes three ways: called directly, through a
 * layer record translated from foreign byte order, and as an entry of the registered colour table.
 * The last two tests clear the service registry before registering and again at the end, because
 * it is shared by the whole process.
 */
#include "color/ColorComponents.h"

#include "color/ColorServices.h"

#include "store/TranslateRecord.h"
#include "store/services/ColorServices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct ReduceCase {
    std::uint16_t in;
    std::uint8_t out;
    const char* what;
};

TEST(ColorComponentsTest, RgbTo8BitRoundsEachComponent)
{
    // The expected byte is the input divided by 257, rounded to nearest: 0x0080 is 128 / 257 =
    // 0.498 and gives 0, while 0x0081 is 0.502 and gives 1.
    const ReduceCase cases[] = {
        {0x0000, 0, "black"},
        {0x0080, 0, "just below the first step"},
        {0x0081, 1, "rounds up to the first step"},
        {0x7FFF, 127, "just below half"},
        {0x8000, 128, "half rounds up"},
        {0xFEFE, 254, "one step below white"},
        {0xFF7E, 254, "just below the last rounding point"},
        {0xFF7F, 255, "the last rounding point"},
        {0xFFFF, 255, "white"},
    };
    for (const ReduceCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Filled with 9 so that a byte left unwritten shows, the fourth included.
        std::uint8_t out[4] = {9, 9, 9, 9};
        RgbTo8Bit(out, c.in, 0xFFFF, 0);
        EXPECT_EQ(out[0], c.out);
        EXPECT_EQ(out[1], 255);
        EXPECT_EQ(out[2], 0);
        EXPECT_EQ(out[3], 0);
    }
    RgbTo8Bit(nullptr, 1, 2, 3);
}

TEST(ColorComponentsTest, ForeignCustomLayerColoursComeInAsBytes)
{
    UnregisterAllServices();
    ASSERT_EQ(RegisterColorServices(), lc::kNoErr);
    // A layer with custom colour (kind 27) and 16-bit components, high byte first.
    std::vector<std::uint8_t> layer(46, 0);
    // The last component, 0x0100, is 256 / 257 and so becomes 1.
    const std::uint8_t foreign[] = {0x00, 27, 0xFF, 0xFF, 0x80, 0x00, 0x01, 0x00};
    std::memcpy(&layer[34], foreign, sizeof foreign);
    EXPECT_EQ(TranslateRecord(49, layer.data(), 1), 0);
    const std::uint8_t native[] = {27, 0, 255, 0, 128, 0, 1, 0};
    EXPECT_EQ(std::memcmp(&layer[34], native, sizeof native), 0);
    UnregisterAllServices();
}

TEST(ColorComponentsTest, TheColourTableHoldsTheColourCode)
{
    UnregisterAllServices();
    ASSERT_EQ(RegisterColorServices(), lc::kNoErr);
    const ColorServices* color = nullptr;
    ASSERT_EQ(GetServices(&color), lc::kNoErr);
    EXPECT_EQ(color->rgbTo8Bit, &RgbTo8Bit);
    color->releaseGraphicColors(nullptr);   // no object, no colour interface: nothing to do
    UnregisterAllServices();
}

}  // namespace
