// The screen run drawer: glyphs at the advances of the line image (justification included),
// turned runs through a rotated font, glyph bitmaps and run bitmaps, vertical text, rules,
// and the runs it must skip.
#include "view/ScreenText.h"

#include "view/DrawDC.h"
#include "view/ScreenServices.h"

#include "compose/FontCache.h"
#include "compose/FontObjects.h"
#include "compose/LineImage.h"
#include "compose/tests/FontFixture.h"

#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 320;

// One run of a hand-made line image: its spec, its bytes and the advance of every slot; a
// double-byte run has two bytes a character, its full width in `fullWidth` and its slot
// values (the spacing before and after each character) in `advances`.
struct TestRun {
    lc::TypeSpec spec{};
    std::string bytes;
    std::vector<std::int32_t> advances;
    bool doubleByte = false;
    std::int32_t fullWidth = 0;
    std::uint16_t flags = 0;
    std::int32_t charExtra = 0;      // 16.16, handed to every counted character
    std::int32_t extraCount = 0;
};

HGLOBAL MakeImage(const std::vector<TestRun>& runs, std::uint16_t imageFlags = 0)
{
    std::int32_t slots = 0;
    for (const TestRun& r : runs)
        slots += static_cast<std::int32_t>(r.bytes.size());
    const HGLOBAL image = AllocLineImage(0, slots + kLineImageSpareSlots, kLineImageRuns, 1);
    if (image == 0)
        return 0;
    LineImageHeader* h = LockLineImage(image);
    std::int32_t s = 0;
    std::int32_t c = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const TestRun& r = runs[i];
        LineImageRun& run = h->runs[i];
        run.spec = r.spec;
        run.spec.runLength = static_cast<std::uint16_t>(r.bytes.size());
        run.flags = static_cast<std::uint16_t>(r.flags | (r.doubleByte ? kRunDoubleByte : 0));
        run.spaceWidth = r.fullWidth;
        if (r.doubleByte) {
            run.spaceExtra = r.charExtra;
            lc::InitSpreadStep(&run.spaceStep, 0, r.extraCount);
        } else {
            run.charExtra = r.charExtra;
            lc::InitSpreadStep(&run.charStep, 0, r.extraCount);
        }
        const int step = r.doubleByte ? 2 : 1;
        for (std::size_t b = 0; b < r.bytes.size(); b += step) {
            h->slotCounts[c++] = static_cast<std::uint8_t>(step);
            for (int k = 0; k < step; ++k) {
                h->bytes[s] = static_cast<std::uint8_t>(r.bytes[b + k]);
                h->advances[s] = r.advances[b + k];
                ++s;
            }
        }
    }
    h->slotCounts[c] = kSlotCountEnd;
    h->slotCount = s;
    h->runCount = static_cast<std::int32_t>(runs.size());
    h->flags = imageFlags;
    UnlockLineImage(image);
    return image;
}

// The ink (non-white pixels) of a rectangle of the canvas.
struct Ink {
    int left = kWidth, top = kHeight, right = -1, bottom = -1;
    int count = 0;
    bool Any() const { return count > 0; }
};

class ScreenTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_fonts.Build(), lc::kNoErr);
        m_latin = m_fonts.AddFont("DejaVu Sans");
        m_korean = m_fonts.AddFont("NanumGothic", HANGUL_CHARSET);
        m_screen = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
        m_dc = CreateCompatibleDC(m_screen);
        m_bitmap = CreateCompatibleBitmap(m_screen, kWidth, kHeight);
        m_oldBitmap = SelectObject(m_dc, m_bitmap);
        ASSERT_NE(m_oldBitmap, 0u);
        Clear();
        m_previousDC = SetCurrentDrawDC(m_dc);
        ForgetScreenTextColor();
    }

    void TearDown() override
    {
        EndScreenText();
        ResetScreenRunFonts();
        ForgetScreenTextColor();
        SetCurrentDrawDC(m_previousDC);
        SelectObject(m_dc, m_oldBitmap);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
        DeleteDC(m_screen);
        for (HGLOBAL image : m_images)
            FreeLineImage(image);
    }

    void Clear() { PatBlt(m_dc, 0, 0, kWidth, kHeight, WHITENESS); }


    lc::TypeSpec Spec(std::int16_t font, std::uint16_t tenths, std::uint16_t style = 0) const
    {
        lc::TypeSpec spec = FontFixture::Spec(font, tenths);
        spec.color = lc::kColorBlack;
        spec.tint = 100;
        spec.styleBits = style;
        return spec;
    }

    LineImageHeader* Lock(const std::vector<TestRun>& runs, std::uint16_t imageFlags = 0)
    {
        const HGLOBAL image = MakeImage(runs, imageFlags);
        EXPECT_NE(image, 0u);
        if (image == 0)
            return nullptr;
        m_images.push_back(image);
        return LockLineImage(image);
    }

    Ink InkIn(int left, int top, int right, int bottom) const
    {
        Ink ink;
        for (int y = std::max(top, 0); y < std::min(bottom, kHeight); ++y) {
            for (int x = std::max(left, 0); x < std::min(right, kWidth); ++x) {
                if ((GetPixel(m_dc, x, y) & 0x00FFFFFF) == RGB(255, 255, 255))
                    continue;
                ++ink.count;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
        return ink;
    }

    // Where the ink of `bytes` drawn alone with the display font of `spec` at (100, 100)
    // starts, relative to the origin: the glyph's own left bearing.
    Ink ReferenceInk(const lc::TypeSpec& spec, const std::string& bytes)
    {
        FontObject* font = GetDisplayFont(spec);
        EXPECT_NE(font, nullptr);
        Ink ink;
        if (font == nullptr)
            return ink;
        Clear();
        const HGDIOBJ old = SelectObject(m_dc, font->Font());
        SetBkMode(m_dc, TRANSPARENT);
        SetTextAlign(m_dc, TA_BASELINE);
        TextOutA(m_dc, 100, 100, bytes.data(), static_cast<int>(bytes.size()));
        SelectObject(m_dc, old);
        font->ReleaseUse();
        ink = InkIn(0, 0, kWidth, kHeight);
        ink.left -= 100;
        ink.right -= 100;
        ink.top -= 100;
        ink.bottom -= 100;
        Clear();
        return ink;
    }

    FontFixture m_fonts;
    std::int16_t m_latin = -1;
    std::int16_t m_korean = -1;
    HDC m_screen = 0;
    HDC m_dc = 0;
    HBITMAP m_bitmap = 0;
    HGDIOBJ m_oldBitmap = 0;
    HDC m_previousDC = 0;
    std::vector<HGLOBAL> m_images;
};

// A Latin run, justified, and a Korean run (one character with spacing kept before it): every
// glyph's ink starts at the advance sum plus its own bearing, within a device pixel.
TEST_F(ScreenTextTest, GlyphsStandAtTheAdvancesOfTheImage)
{
    TestRun latin;
    latin.spec = Spec(m_latin, 120);
    latin.bytes = "HIMWO";
    latin.advances = {26, 31, 24, 35, 28};
    latin.charExtra = 3 << 16;   // three pixels after each character but the line's last
    latin.extraCount = 5;
    TestRun korean;
    korean.spec = Spec(m_korean, 120);
    korean.bytes = "\xB0\xA1\xB3\xAA\xB4\xD9";   // 가나다
    korean.doubleByte = true;
    korean.fullWidth = 30;
    korean.advances = {0, 0, 5, 2, 0, 0};        // 나 has 5 pixels before it, 2 after
    korean.charExtra = 4 << 16;
    korean.extraCount = 2;

    // Where each glyph's origin must fall from the run's start.
    struct Expected {
        int run;
        std::string glyph;
        int origin;
    };
    const std::vector<Expected> expected = {
        {0, "H", 0}, {0, "I", 29}, {0, "M", 63}, {0, "W", 90}, {0, "O", 128},
        {1, "\xB0\xA1", 0}, {1, "\xB3\xAA", 34 + 5}, {1, "\xB4\xD9", 34 + 37 + 4},
    };
    std::vector<Ink> reference;
    for (const Expected& e : expected)
        reference.push_back(ReferenceInk(e.run == 0 ? latin.spec : korean.spec, e.glyph));

    LineImageHeader* h = Lock({latin, korean});
    ASSERT_NE(h, nullptr);
    const int x0 = 20;
    const int y = 80;
    EXPECT_EQ(DrawScreenRun(h, 0, 0, x0, y, nullptr), 5);
    const int x1 = 250;
    EXPECT_EQ(DrawScreenRun(h, 1, 5, x1, y, nullptr), 6);

    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(i);
        const int origin = (e.run == 0 ? x0 : x1) + e.origin;
        // The glyph's own band: from its origin to the next glyph's (or 40 pixels on).
        const int bandEnd = i + 1 < expected.size() && expected[i + 1].run == e.run
                                ? (e.run == 0 ? x0 : x1) + expected[i + 1].origin
                                : origin + 40;
        const Ink ink = InkIn(origin + reference[i].left - 1, 0, bandEnd + reference[i].left - 1,
                              kHeight);
        ASSERT_TRUE(ink.Any());
        EXPECT_NEAR(ink.left, origin + reference[i].left, 1);
        EXPECT_NEAR(ink.bottom, y + reference[i].bottom, 1);
    }
}

// A run drawn from a slot inside it starts there; a fixed-space run draws nothing; a run
// whose font cannot be had is skipped; each answers the slots it covered.
TEST_F(ScreenTextTest, AnswersTheSlotsItCoveredAndSkipsWhatItCannotDraw)
{
    TestRun text;
    text.spec = Spec(m_latin, 120);
    text.bytes = "ABCD";
    text.advances = {20, 20, 20, 20};
    TestRun fixed = text;
    fixed.flags = kRunFixedSpace;
    TestRun noFont = text;
    noFont.spec.font = 77;   // no such face in the font list
    LineImageHeader* h = Lock({text, fixed, noFont});
    ASSERT_NE(h, nullptr);

    const Ink c = ReferenceInk(text.spec, "C");
    EXPECT_EQ(DrawScreenRun(h, 0, 2, 100, 100, nullptr), 2);
    const Ink drawn = InkIn(0, 0, kWidth, kHeight);
    ASSERT_TRUE(drawn.Any());
    EXPECT_NEAR(drawn.left, 100 + c.left, 1) << "the first glyph drawn is C, at x";
    EXPECT_LT(drawn.right, 100 + 40 + 2);

    Clear();
    EXPECT_EQ(DrawScreenRun(h, 1, 4, 100, 100, nullptr), 4);
    EXPECT_EQ(DrawScreenRun(h, 2, 8, 100, 100, nullptr), 4);
    EXPECT_FALSE(InkIn(0, 0, kWidth, kHeight).Any());
    EXPECT_EQ(DrawScreenRun(h, 5, 0, 100, 100, nullptr), 0) << "no such run";
}

// Underline and strike-through: rectangles across the whole run (justification included),
// below and above the baseline.
TEST_F(ScreenTextTest, UnderlineAndStrikeRunAcrossTheRun)
{
    struct Case {
        std::uint16_t style;
        bool below;
        const char* what;
    };
    const Case cases[] = {{kFontStyleUnderline, true, "underline"},
                          {kFontStyleStrikeout, false, "strike-through"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        TestRun run;
        run.spec = Spec(m_latin, 180, c.style);
        run.bytes = "i i i";   // mostly white, so the rule shows between the glyphs
        run.advances = {20, 20, 20, 20, 20};
        LineImageHeader* h = Lock({run});
        ASSERT_NE(h, nullptr);
        const int x0 = 50;
        const int y = 150;
        DrawScreenRun(h, 0, 0, x0, y, nullptr);
        // A row on the right side of the baseline that is ink all across the run.
        int fullRow = -1;
        for (int row = y - 30; row <= y + 8; ++row) {
            bool full = true;
            for (int x = x0 + 1; x < x0 + 99 && full; ++x)
                full = (GetPixel(m_dc, x, row) & 0x00FFFFFF) != RGB(255, 255, 255);
            if (full) {
                fullRow = row;
                break;
            }
        }
        ASSERT_NE(fullRow, -1);
        if (c.below)
            EXPECT_GE(fullRow, y);
        else
            EXPECT_LT(fullRow, y - 2);
        EXPECT_FALSE(InkIn(x0 + 102, fullRow, x0 + 140, fullRow + 1).Any())
            << "the rule ends with the run";
    }
}

// A block turned a quarter anticlockwise about (200, 200): through a rotated font (method 1)
// the glyphs stand along the baseline running up from the start, their tops to its left;
// mirrored as well (method 2: glyph bitmaps through the matrix), their tops to its right.
TEST_F(ScreenTextTest, TurnedRunsLieAlongTheTurnedBaseline)
{
    struct Case {
        bool flip;
        ScreenRunMethod method;
        const char* what;
    };
    const Case cases[] = {{false, ScreenRunMethod::RotatedFont, "rotated font"},
                          {true, ScreenRunMethod::GlyphBitmaps, "glyph bitmaps"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        TestRun run;
        run.spec = Spec(m_latin, 240);   // 32 pixels: tall enough for glyph bitmaps
        run.bytes = "HHHH";
        run.advances = {40, 40, 40, 40};
        LineImageHeader* h = Lock({run});
        ASSERT_NE(h, nullptr);
        const double px = 200;
        const double py = 200;
        ScreenRunTransform m;
        m.rotation = 90000;
        m.flip = c.flip;
        // Rotation: (x, y) -> (y, -x) about the point; mirrored first: (x, y) -> (-y, -x).
        m.a = 0;
        m.b = -1;
        m.c = c.flip ? -1 : 1;
        m.d = 0;
        m.tx = px - (m.a * px + m.c * py);
        m.ty = py - (m.b * px + m.d * py);
        ScreenRunMethod used = ScreenRunMethod::Plain;
        EXPECT_EQ(DrawScreenRunWith(h, 0, 0, 200, 200, &m, &used), 4);
        EXPECT_EQ(used, c.method);
        const Ink all = InkIn(0, 0, kWidth, kHeight);
        ASSERT_TRUE(all.Any());
        // Along the baseline, upwards from the start point, 160 pixels long.
        EXPECT_GE(all.top, 200 - 160 - 2);
        EXPECT_LE(all.bottom, 200 + 2);
        if (c.flip) {
            EXPECT_GE(all.left, 200 - 2);
            EXPECT_LE(all.right, 200 + 36);
        } else {
            EXPECT_GE(all.left, 200 - 36);
            EXPECT_LE(all.right, 200 + 2);
        }
        // Each 40-pixel step of the baseline holds one H.
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            EXPECT_TRUE(InkIn(all.left, 200 - 40 * (k + 1), all.right + 1, 200 - 40 * k).Any());
        }
    }
}

// Skewed and turned, or underlined on a skewed block: the run goes through a bitmap of its
// own (method 3); its ink is sheared, not only moved.
TEST_F(ScreenTextTest, SkewedRunsGoThroughARunBitmap)
{
    TestRun run;
    run.spec = Spec(m_latin, 240);
    run.bytes = "IIII";
    run.advances = {30, 30, 30, 30};
    LineImageHeader* h = Lock({run});
    ASSERT_NE(h, nullptr);
    // Skew about the baseline y = 200: x moves right by half a pixel per pixel upwards.
    ScreenRunTransform m;
    m.skew = 26565;
    m.rotation = 1;   // a token rotation as well: both together take the run bitmap
    m.a = 1;
    m.b = 0;
    m.c = -0.5;
    m.d = 1;
    m.tx = 100;      // -c * 200
    m.ty = 0;
    ScreenRunMethod used = ScreenRunMethod::Plain;
    EXPECT_EQ(DrawScreenRunWith(h, 0, 0, 100, 200, &m, &used), 4);
    EXPECT_EQ(used, ScreenRunMethod::RunBitmap);
    const Ink first = InkIn(90, 150, 126, 205);
    ASSERT_TRUE(first.Any());
    // The first I's ink near its top lies about half its height right of its ink near the
    // baseline.
    const Ink top = InkIn(90, first.top, 126, first.top + 2);
    const Ink bottom = InkIn(90, first.bottom - 1, 126, first.bottom + 1);
    ASSERT_TRUE(top.Any() && bottom.Any());
    const double expected = (first.bottom - first.top) * 0.5;
    EXPECT_NEAR(top.left - bottom.left, expected, 3.0);
}

// Vertical text: a Korean run set vertically stands upright, one character per advance
// downwards from the start, drawn with the turned font at once (no transform) or one unit at
// a time (a skewed block); the tall narrow vowel stays tall and narrow.
TEST_F(ScreenTextTest, VerticalRunsStandUprightOneUnitPerStepDownwards)
{
    TestRun run;
    run.spec = Spec(m_korean, 180);
    run.bytes = "\xA4\xD3\xA4\xD3\xA4\xD3";   // ㅣㅣㅣ
    run.doubleByte = true;
    run.fullWidth = 40;
    run.advances = {0, 0, 0, 0, 0, 0};
    const Ink upright = ReferenceInk(run.spec, "\xA4\xD3");
    ASSERT_GT(upright.bottom - upright.top, 2 * (upright.right - upright.left));

    struct Case {
        bool skewed;
        ScreenRunMethod method;
        const char* what;
    };
    const Case cases[] = {{false, ScreenRunMethod::RotatedFont, "turned font"},
                          {true, ScreenRunMethod::UnitBitmaps, "one unit at a time"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        LineImageHeader* h = Lock({run}, kLineImageVertical);
        ASSERT_NE(h, nullptr);
        ScreenRunTransform m;
        // The block turned a quarter clockwise about (240, 60), skewed slightly as well.
        m.rotation = 270000;
        m.skew = c.skewed ? 1000 : 0;
        m.a = 0;
        m.b = 1;
        m.c = -1;
        m.d = 0;
        m.tx = 240 - (m.a * 240 + m.c * 60);
        m.ty = 60 - (m.b * 240 + m.d * 60);
        ScreenRunMethod used = ScreenRunMethod::Plain;
        EXPECT_EQ(DrawScreenRunWith(h, 0, 0, 240, 60, c.skewed ? &m : nullptr, &used), 6);
        EXPECT_EQ(used, c.method);
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            const Ink unit = InkIn(180, 60 + 40 * k, 300, 60 + 40 * (k + 1));
            ASSERT_TRUE(unit.Any());
            EXPECT_GT(unit.bottom - unit.top, 2 * (unit.right - unit.left)) << "upright";
        }
        EXPECT_FALSE(InkIn(0, 60 + 120 + 2, kWidth, kHeight).Any()) << "three steps only";
        EXPECT_FALSE(InkIn(0, 0, kWidth, 58).Any());
    }
}

// The method table, first match.
TEST(ScreenRunMethodChoice, TakesTheFirstMethodThatFits)
{
    struct Case {
        std::int32_t rotation, skew;
        bool flip, outline, rules;
        std::int32_t height;
        bool vertical, printing, rasteriser;
        ScreenRunMethod method;
        const char* what;
    };
    using M = ScreenRunMethod;
    const Case cases[] = {
        {9000, 0, false, true, false, 20, false, false, true, M::Rasteriser, "rasteriser"},
        {9000, 0, false, true, false, 20, true, false, true, M::UnitBitmaps, "raster, vertical"},
        {9000, 0, false, false, false, 20, false, false, false, M::RunBitmap, "bitmap font"},
        {9000, 0, false, false, false, 20, false, true, false, M::UnitBitmaps, "bitmap, printing"},
        {9000, 500, false, true, false, 40, false, false, false, M::RunBitmap, "skewed and turned"},
        {9000, 0, false, true, true, 40, false, false, false, M::RotatedFont, "turned, underlined"},
        {270000, 0, false, true, false, 20, true, false, false, M::RotatedFont, "vertical, turned"},
        {0, 500, false, true, true, 40, false, false, false, M::RunBitmap, "skewed, underlined"},
        {0, 500, false, true, false, 40, false, false, false, M::GlyphBitmaps, "skewed, large"},
        {9000, 0, true, true, false, 25, false, false, false, M::GlyphBitmaps, "mirrored, 25 px"},
        {9000, 0, true, true, false, 24, false, false, false, M::RunBitmap, "mirrored, 24 px"},
        {0, 500, false, true, false, 40, true, false, false, M::UnitBitmaps, "skewed, vertical"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenRunTransform t;
        t.rotation = c.rotation;
        t.skew = c.skew;
        t.flip = c.flip;
        ScreenRunFontTraits f;
        f.outline = c.outline;
        f.underlineOrStrike = c.rules;
        f.pixelHeight = c.height;
        EXPECT_EQ(ChooseScreenRunMethod(t, f, c.vertical, c.printing, c.rasteriser), c.method);
    }
}

// A drawer kept across runs selects each run's font once and is restored at the end.
TEST_F(ScreenTextTest, ScreenTextContextKeepsTheRunFontBetweenRuns)
{
    ScreenTextDrawer* drawer = BeginScreenText(m_dc);
    ASSERT_NE(drawer, nullptr);
    EXPECT_EQ(GetScreenTextDrawer(), drawer);
    EXPECT_EQ(GetBkMode(m_dc), TRANSPARENT);
    TestRun run;
    run.spec = Spec(m_latin, 120);
    run.bytes = "ab";
    run.advances = {10, 10};
    LineImageRun r{};
    r.spec = run.spec;
    ASSERT_EQ(SelectScreenRunFont(drawer, r), lc::kNoErr);
    FontObject* first = drawer->font;
    r.spec.color = 5;   // another colour: the same font
    ASSERT_EQ(SelectScreenRunFont(drawer, r), lc::kNoErr);
    EXPECT_EQ(drawer->font, first);
    EndScreenText();
    EXPECT_EQ(GetScreenTextDrawer(), nullptr);
    EXPECT_NE(GetBkMode(m_dc), TRANSPARENT) << "the DC's state is back";
}

// An ANSI font outside the Japanese script goes out one character at a time: two high bytes
// are two characters of the font, not one double-byte character of the system code page.
TEST_F(ScreenTextTest, AnsiFontHighBytesAreSingleCharacters)
{
    TestRun run;
    run.spec = Spec(m_latin, 180);
    run.bytes = "A\xB0\xA1Z";
    run.advances = {40, 40, 40, 40};
    LineImageHeader* h = Lock({run});
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(DrawScreenRun(h, 0, 0, 20, 100, nullptr), 4);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(InkIn(20 + 40 * k, 60, 20 + 40 * (k + 1), 110).Any());
    }
}

// Measurement, run by hand (--gtest_also_run_disabled_tests): a dense text block, one full
// line of 80 characters drawn 300 times.
TEST_F(ScreenTextTest, DISABLED_MeasureDenseBlock)
{
    TestRun run;
    run.spec = Spec(m_latin, 90);
    for (int i = 0; i < 80; ++i) {
        run.bytes.push_back(static_cast<char>(i % 7 == 6 ? ' ' : 'a' + i % 26));
        run.advances.push_back(6);
    }
    run.charExtra = 1 << 15;
    run.extraCount = 79;
    LineImageHeader* h = Lock({run});
    ASSERT_NE(h, nullptr);
    for (const bool context : {false, true}) {
        if (context)
            BeginScreenText(m_dc);
        const auto start = std::chrono::steady_clock::now();
        for (int line = 0; line < 300; ++line)
            DrawScreenRun(h, 0, 0, 0, 12 + line % 300, nullptr);
        const auto ms = std::chrono::duration<double, std::milli>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        if (context)
            EndScreenText();
        std::cout << "300 lines of 80 characters" << (context ? " in one text context" : "")
                  << ": " << ms << " ms\n";
    }
}

}  // namespace
