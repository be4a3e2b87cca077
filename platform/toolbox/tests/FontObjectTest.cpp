#include "platform/toolbox/FontObject.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace lc::toolbox {
namespace {

TEST(FontObjectTest, TwipsBecomePixelsAtThePortsResolution)
{
    const std::vector<std::pair<std::pair<std::int32_t, std::int32_t>, std::int16_t>> lengths = {
        {{1440, 96}, 96}, {{2160, 96}, 144}, {{230, 96}, 15}, {{-720, 96}, -48},
        {{1440, 120}, 120}, {{100, 72}, 5}};
    for (const auto& [in, out] : lengths)
        EXPECT_EQ(TwipsToPixels(in.first, in.second), out) << in.first << " at " << in.second;
    // The bits of 1440 / pixels per inch: a shift right by them turns twips into pixels.
    const std::vector<std::pair<std::int32_t, std::int16_t>> shifts = {
        {96, 4}, {120, 4}, {72, 5}, {144, 4}, {1440, 1}, {0, 0}};
    for (const auto& [ppi, bits] : shifts)
        EXPECT_EQ(TwipsShift(ppi), bits) << ppi;
}

// A size in points is the em at the port's resolution, and a change of face, size or style
// realises the font again.
TEST(FontObjectTest, APortsFontHasTheEmAndWeightAskedFor)
{
    Port port;
    ASSERT_EQ(OpenMemoryPort(&port), kNoErr);
    ASSERT_EQ(port.pixelsPerInchY, 96);
    FontObject font;
    const std::vector<std::pair<std::int16_t, LONG>> sizes = {{6, 8}, {12, 16}, {72, 96}};
    for (const auto& [points, em] : sizes) {
        font.SetFont("Liberation Serif", points, 0);
        TEXTMETRICA metrics{};
        ASSERT_TRUE(font.Metrics(&port, &metrics));
        EXPECT_EQ(metrics.tmHeight - metrics.tmInternalLeading, em) << points;
        EXPECT_EQ(metrics.tmWeight, FW_NORMAL);
        EXPECT_EQ(port.font, &font);
    }
    font.SetStyle(kFontStyleBold | kFontStyleItalic);
    TEXTMETRICA bold{};
    ASSERT_TRUE(font.Metrics(&port, &bold));
    EXPECT_EQ(bold.tmWeight, FW_BOLD);
    EXPECT_NE(bold.tmItalic, 0);
    FontObject copy;
    copy.CopyFont(font);
    EXPECT_STREQ(copy.Face(), "Liberation Serif");
    EXPECT_EQ(copy.Size(), 72);
    EXPECT_EQ(copy.Style(), kFontStyleBold | kFontStyleItalic);
    ClosePort(&port);
    EXPECT_EQ(port.dc, 0u);
}

}  // namespace
}  // namespace lc::toolbox
