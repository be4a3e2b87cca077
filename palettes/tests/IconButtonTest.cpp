#include "palettes/ControlPaletteModel.h"
#include "palettes/IconButton.h"

#include "platform/base/tests/TestPaths.h"
#include "platform/win/FontMetrics.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/tests/GdiTestSupport.h"
#include "platform/win/tests/WmTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace {

// A label's picture is 600 + its character as a signed byte: "A" is 665, and the lead byte of
// a Hangul label gives a number below 600.
TEST(IconButtonTest, ThePictureNumberIsTheLabelAsASignedByte)
{
    EXPECT_EQ(IconPictureNumber('A'), 665);
    EXPECT_EQ(IconPictureNumber('m'), 709);
    EXPECT_EQ(IconPictureNumber('\xB0'), 520);
    EXPECT_EQ(IconPictureNumber('\xFF'), 599);
}

// Strip buttons share the strip's extent (one more when the remainder is exactly 1) and are
// spread with the slack; a strip without enough labels, buttons or room is refused.
TEST(IconButtonTest, StripsShareTheirExtent)
{
    LONG w = 0;
    ASSERT_TRUE(GetStripButtonExtent(101, 5, &w));
    EXPECT_EQ(w, 21);
    ASSERT_TRUE(GetStripButtonExtent(102, 5, &w));
    EXPECT_EQ(w, 20);
    EXPECT_FALSE(GetStripButtonExtent(0, 5, &w));
    EXPECT_FALSE(GetStripButtonExtent(100, 0, &w));

    PaletteButtonStrip strip("ABCDE", 5, false);
    ASSERT_TRUE(strip.Layout(RECT{0, 0, 102, 20}));
    // 2 pixels of slack: no whole gap between five buttons, so they are centred.
    EXPECT_EQ(strip.ButtonRect(0).left, 1);
    EXPECT_EQ(strip.ButtonRect(4).right, 101);
    PaletteButtonStrip spread("ABC", 3, false);
    ASSERT_TRUE(spread.Layout(RECT{0, 0, 32, 20}));
    EXPECT_EQ(spread.ButtonRect(1).left, 11) << "the slack goes between the buttons";
    EXPECT_EQ(spread.ButtonRect(2).right, 32);
    EXPECT_EQ(strip.Label(2), "C");
    EXPECT_EQ(strip.ButtonAt(POINT{50, 10}), 2);
    EXPECT_EQ(strip.ButtonAt(POINT{50, 30}), -1);
    EXPECT_FALSE(PaletteButtonStrip("AB", 3, false).Layout(RECT{0, 0, 90, 20}));
    PaletteButtonStrip stacked("\xA2\xC6\xA2\xC7", 2, true);
    ASSERT_TRUE(stacked.Layout(RECT{0, 0, 24, 40}));
    EXPECT_EQ(stacked.ButtonRect(1).top, 20);
    EXPECT_EQ(stacked.Label(1), "\xA2\xC7") << "a double-byte label keeps both bytes";

    EXPECT_TRUE(strip.SelectStripButton(3));
    EXPECT_FALSE(strip.SelectStripButton(5));
    EXPECT_EQ(strip.Selected(), 3);
    EXPECT_EQ(strip.PreviouslySelected(), 0);
}

class IconButtonDrawTest : public lc::win::testing::WmTest {};

// In the palette font a label without its picture draws nothing; in another font its text.
// Every text the control palette gives a button in the palette font (the apply button's icons
// of every mode, tool and kind, the strips' and toggles' labels) draws a picture of its own
// from the icon font; a label without a picture, such as a Hangul character's lead byte,
// draws none: the button stays as it is without a label. A text label draws as text.
TEST_F(IconButtonDrawTest, EachButtonTextDrawsAPictureOfItsOwn)
{
    ASSERT_GT(AddFontResourceA(lc::testpaths::IconFontFile().c_str()), 0);
    std::set<char> texts;
    for (int mode = 2; mode <= 11; ++mode)
        for (std::int16_t tool = 0; tool <= 50; ++tool)
            for (std::uint8_t kind = 0; kind <= 15; ++kind)
                for (int flags = 0; flags < 16; ++flags) {
                    CpIconInput in;
                    in.mode = mode;
                    in.toolState = tool;
                    in.kind = kind;
                    in.toolboxButton = static_cast<std::int16_t>(flags & 1 ? 7 + (tool - 14) : 0);
                    in.secondFlagBit8 = (flags & 2) != 0;
                    in.byte218Bit0 = (flags & 4) != 0;
                    in.slantedLine = (flags & 8) != 0;
                    in.imageSubtype = static_cast<std::int16_t>(flags & 1 ? 2 : 0);
                    if (const char c = ApplyButtonIcon(in); c != '\0')
                        texts.insert(c);
                }
    const std::pair<int, std::size_t> strips[] = {{10, 2}, {17, 2}, {19, 10}, {27, 5}, {35, 2}};
    for (const auto& [field, count] : strips)
        EXPECT_EQ(std::strlen(CpButtonLabels(field)), count) << "one character a button: " << field;
    for (int field = 0; field < kCpFieldCount; ++field)
        for (const char* p = CpButtonLabels(field); *p != '\0'; ++p)
            texts.insert(*p);

    lc::win::testing::MemoryDc mem(24, 24);
    const RECT r{0, 0, 24, 24};
    IconButtonLook look;
    look.paletteFont = true;
    const auto drawn = [&](const char* label) {
        mem.Fill(RGB(255, 255, 255));
        DrawIconButton(mem.dc(), r, label, look);
        return mem.Pixels();
    };
    const auto blank = drawn("");
    EXPECT_EQ(drawn("\xA2\xD2"), blank) << "no picture below 600";
    std::map<std::vector<COLORREF>, char> seen;
    for (char c : texts) {
        const char label[2] = {c, '\0'};
        const auto pixels = drawn(label);
        EXPECT_NE(pixels, blank) << "no picture for '" << c << "'";
        const auto [at, added] = seen.emplace(pixels, c);
        EXPECT_TRUE(added) << "'" << c << "' draws as '" << at->second << "'";
    }

    look.paletteFont = false;
    EXPECT_NE(drawn("\xA1\xE1"), blank) << "the text label is drawn";
    RemoveFontResourceA(lc::testpaths::IconFontFile().c_str());
}

// The apply button's icon by mode, tool and kind.
TEST(IconButtonTest, TheApplyButtonShowsWhatIsSelected)
{
    struct Case {
        CpIconInput in;
        char icon;
    };
    const auto with = [](int mode, std::int16_t tool, std::uint8_t kind) {
        CpIconInput in;
        in.mode = mode;
        in.toolState = tool;
        in.kind = kind;
        return in;
    };
    CpIconInput slanted = with(7, 6, 3);
    slanted.slantedLine = true;
    CpIconInput frame = with(6, 6, 4);
    frame.byte218Bit0 = true;
    CpIconInput boxTool = with(4, 14, 0);
    boxTool.toolboxButton = 7;
    const Case cases[] = {
        {with(2, 1, 0), 'A'}, {with(3, 6, 0), 'Q'}, {with(9, 3, 0), 'm'}, {with(4, 26, 0), 'L'},
        {with(4, 14, 0), '>'}, {boxTool, 'D'},     {with(4, 99, 0), 'A'}, {with(6, 6, 4), 'D'},
        {frame, '>'},         {with(7, 6, 3), 'B'}, {slanted, 'J'},       {with(11, 6, 14), '<'},
        {with(8, 6, 6), 'H'}, {with(6, 6, 13), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplyButtonIcon(c.in), c.icon) << "mode " << c.in.mode << " tool " << c.in.toolState;
}

}  // namespace
