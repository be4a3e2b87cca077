// Icons from a module's PNG resources: loading, copying and destroying handles, and drawing
// blended through the alpha channel at the system size, a given size and mirrored.
#include "platform/win/Gdi.h"

#include "platform/win/Window.h"
#include "platform/win/tests/GdiTestSupport.h"
#include "platform/win/tests/IconTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lc::win::testing::MemoryDc;

constexpr WORD kQuarters = 16;
constexpr WORD kFrame = 17;
// The last three ids hold data that must not load: another format's signature, a picture one pixel
// over the width limit of 256, and a PNG that stops halfway.
constexpr WORD kNotPng = 18;
constexpr WORD kTooLarge = 19;
constexpr WORD kCutShort = 20;

// Red, and blue at alpha 128 over white.
constexpr COLORREF kRed = RGB(255, 0, 0);
// At alpha 128 the white page keeps 127 parts of 255, so red and green become 255 * 127 / 255 =
// 127 while blue stays 255.
constexpr COLORREF kHalfBlueOnWhite = RGB(127, 127, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Edges as one string, so that a single comparison covers all four and a failure prints the whole
// box. Right and bottom are exclusive, as BoundsOf gives them.
std::string Box(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// Each test gets a module of its own with two good icons and three bad ones, and must destroy the
// icons it loads or copies.
class IconsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<std::uint8_t> cut = lc::win::testing::QuartersIconPng();
        cut.resize(cut.size() / 2);
        m_module = lc::win::testing::MakeIconModule({
            {kQuarters, lc::win::testing::QuartersIconPng()},
            {kFrame, lc::win::testing::FrameIconPng()},
            {kNotPng, {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}},
            {kTooLarge, lc::win::testing::MakePng(257, 1, [](int, int) { return 0xFF000000u; })},
            {kCutShort, cut},
        });
        ASSERT_NE(m_module, 0u);
        // Counted after the module is built, so the comparison in TearDown covers just the handles
        // made by the test body.
        m_icons = lc::win::CountIcons();
    }
    void TearDown() override
    {
        EXPECT_EQ(lc::win::CountIcons(), m_icons) << "every icon made was destroyed";
        EXPECT_EQ(ResFreeModule(m_module), lc::kNoErr);
    }
    HMODULE m_module = 0;
    int m_icons = 0;
};

TEST_F(IconsTest, LoadsThePngIconsOfAModuleAndRefusesTheRest)
{
    const HICON icon = LoadIconA(m_module, kQuarters);
    ASSERT_NE(icon, 0u);
    const HICON again = LoadIconA(m_module, kQuarters);
    EXPECT_NE(again, 0u);
    EXPECT_NE(again, icon) << "each load is an icon of its own";
    struct Case {
        HMODULE module;
        WORD id;
        const char* why;
    };
    // Each case must give 0 rather than a partly usable icon. The last one passes a good id with
    // no module.
    for (const Case& c : {Case{m_module, 99, "missing"}, Case{m_module, kNotPng, "not a PNG"},
                          Case{m_module, kTooLarge, "wider than 256"},
                          Case{m_module, kCutShort, "cut short"}, Case{0, kQuarters, "no module"}})
        EXPECT_EQ(LoadIconA(c.module, c.id), 0u) << c.why;
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_TRUE(DestroyIcon(again));
}

TEST_F(IconsTest, DrawIconBlendsThroughAlphaAtItsCorner)
{
    MemoryDc target(64, 64);
    target.Fill(kWhite);
    const HICON icon = LoadIconA(m_module, kQuarters);
    ASSERT_NE(icon, 0u);
    ASSERT_TRUE(DrawIcon(target.dc(), 10, 20, icon));
    // The red quarter is 16 pixels square, so from the corner (10, 20) it covers x 10 to 26 and y
    // 20 to 36. The blue quarter starts 16 further on both axes.
    EXPECT_EQ(Box(target.BoundsOf(kRed)), "10,20,26,36");
    EXPECT_EQ(Box(target.BoundsOf(kHalfBlueOnWhite)), "26,36,42,52");
    // Target pixel (30, 22) is icon pixel (20, 2), in the clear top-right quarter.
    EXPECT_EQ(GetPixel(target.dc(), 30, 22), kWhite) << "a clear pixel leaves the page";
    EXPECT_EQ(GetPixel(target.dc(), 9, 19), kWhite);

    // Drawn again over itself: the opaque part stays, the half-clear part darkens.
    ASSERT_TRUE(DrawIcon(target.dc(), 10, 20, icon));
    EXPECT_EQ(GetPixel(target.dc(), 12, 22), kRed);
    // Blending starts from the result of the first drawing: 127 * 127 / 255 is 63 when rounded,
    // and blue stays at 255.
    EXPECT_EQ(GetPixel(target.dc(), 30, 40), RGB(63, 63, 255));
    EXPECT_TRUE(DestroyIcon(icon));
}

TEST_F(IconsTest, DrawIconExStretchesMirrorsAndRefusesWhatItDoesNotDraw)
{
    const HICON icon = LoadIconA(m_module, kQuarters);
    ASSERT_NE(icon, 0u);
    MemoryDc target(64, 64);
    target.Fill(kWhite);
    ASSERT_TRUE(DrawIconEx(target.dc(), 0, 0, icon, 64, 64, 0, 0, DI_NORMAL));
    // Twice the size, so the quarters are 32 wide. BoundsOf matches exact colours, so a stretch
    // that mixed neighbouring pixels along the edges would shrink these boxes.
    EXPECT_EQ(Box(target.BoundsOf(kRed)), "0,0,32,32");
    EXPECT_EQ(Box(target.BoundsOf(kHalfBlueOnWhite)), "32,32,64,64");

    // A negative width runs left from x and mirrors: red lands on the right.
    target.Fill(kWhite);
    // The icon covers x 8 to 40. Its source columns 0 to 16 are laid leftwards from 40, which puts
    // red at 24 to 40.
    ASSERT_TRUE(DrawIconEx(target.dc(), 40, 0, icon, -32, 32, 0, 0, DI_IMAGE));
    EXPECT_EQ(Box(target.BoundsOf(kRed)), "24,0,40,16");

    // Monochrome targets keep black and white: the red passes as black.
    MemoryDc mono(32, 32, true);
    mono.Fill(kWhite);
    // Zero width and height do not mean an empty drawing: the icon is still painted.
    ASSERT_TRUE(DrawIconEx(mono.dc(), 0, 0, icon, 0, 0, 0, 0, DI_NORMAL));
    EXPECT_EQ(GetPixel(mono.dc(), 2, 2), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(mono.dc(), 20, 2), kWhite);

    target.Fill(kWhite);
    // Refused in turn: the mask alone, an animation step other than 0, a flag bit that is not
    // known, and a null DC. The page is filled with white first so that the check for red below
    // can show that none of them drew.
    EXPECT_FALSE(DrawIconEx(target.dc(), 0, 0, icon, 0, 0, 0, 0, DI_MASK));
    EXPECT_FALSE(DrawIconEx(target.dc(), 0, 0, icon, 0, 0, 1, 0, DI_NORMAL));
    EXPECT_FALSE(DrawIconEx(target.dc(), 0, 0, icon, 0, 0, 0, 0, DI_NORMAL | 0x10));
    EXPECT_FALSE(DrawIconEx(0, 0, 0, icon, 0, 0, 0, 0, DI_NORMAL));
    EXPECT_EQ(Box(target.BoundsOf(kRed)), "0,0,0,0") << "nothing drawn";
    EXPECT_TRUE(DestroyIcon(icon));
}

TEST_F(IconsTest, ACopyOutlivesItsOriginalAndStaleHandlesAreRefused)
{
    const HICON icon = LoadIconA(m_module, kFrame);
    ASSERT_NE(icon, 0u);
    // The copy has a handle of its own, so both have to be destroyed for the count in TearDown to
    // match.
    const HICON copy = CopyIcon(icon);
    ASSERT_NE(copy, 0u);
    EXPECT_NE(copy, icon);
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_FALSE(DestroyIcon(icon)) << "destroyed already";
    EXPECT_FALSE(DestroyIcon(0));
    EXPECT_EQ(CopyIcon(icon), 0u);

    MemoryDc target(32, 32);
    target.Fill(kWhite);
    EXPECT_FALSE(DrawIcon(target.dc(), 0, 0, icon));
    EXPECT_EQ(Box(target.BoundsOf(RGB(0, 0, 0))), "0,0,0,0");
    // The copy draws the image it shares with the destroyed original.
    ASSERT_TRUE(DrawIcon(target.dc(), 0, 0, copy));
    // The frame touches all four sides, so its box is the full 32 x 32. The pixel at (16, 16) lies
    // in the clear middle and keeps the page colour.
    EXPECT_EQ(Box(target.BoundsOf(RGB(0, 0, 0))), "0,0,32,32");
    EXPECT_EQ(GetPixel(target.dc(), 16, 16), kWhite);
    EXPECT_TRUE(DestroyIcon(copy));
}

}  // namespace
