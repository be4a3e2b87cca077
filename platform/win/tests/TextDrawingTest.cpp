// Text output: where TextOutA, ExtTextOutA and DrawTextA put their ink and background, checked
// by bounding boxes of pixels of the text and background colours, never by glyph shapes.
#include "platform/win/Fonts.h"

#include "platform/win/Gdi.h"
#include "platform/win/Region.h"
#include "platform/win/tests/GdiTestSupport.h"

#include "platform/base/CodePage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using lc::win::testing::CodePageScope;
using lc::win::testing::InCodePage;
using lc::win::testing::MemoryDc;

// Three colours far apart, so a pixel can be told by exact equality: white is untouched paper,
// black is text and blue is the text background.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kInk = RGB(0, 0, 0);
constexpr COLORREF kBack = RGB(0, 0, 255);

// A white memory DC with a font of `face` selected, drawing transparent black text.
class TextDc {
public:
    // The face name goes through InCodePage here, so a test that needs a particular code page must
    // open its CodePageScope before constructing a TextDc. A negative fontHeight asks for that em
    // height, a positive one for the height of the whole cell.
    TextDc(int width, int height, const char* faceUtf8, LONG fontHeight, BYTE charSet,
           bool mono = false, BYTE underline = 0)
        : m_target(width, height, mono)
    {
        m_target.Fill(kWhite);
        LOGFONTA lf{};
        lf.lfHeight = fontHeight;
        lf.lfCharSet = charSet;
        lf.lfUnderline = underline;
        const std::string face = InCodePage(faceUtf8);
        // lfFaceName holds 32 bytes and lf starts zeroed, so copying at most 31 keeps the
        // terminating zero whatever the length of the name.
        std::memcpy(lf.lfFaceName, face.data(), std::min<std::size_t>(face.size(), 31));
        m_font = CreateFontIndirectA(&lf);
        m_old = SelectObject(dc(), m_font);
        SetBkMode(dc(), TRANSPARENT);
        SetTextColor(dc(), kInk);
        SetBkColor(dc(), kBack);
    }
    ~TextDc()
    {
        // The old font goes back first, because a font should not be deleted while a DC has it
        // selected. m_target is a member and is destroyed after this body, so its DC is still
        // usable here.
        SelectObject(dc(), m_old);
        DeleteObject(m_font);
    }
    // A copy would restore and delete the same font a second time in its destructor.
    TextDc(const TextDc&) = delete;
    TextDc& operator=(const TextDc&) = delete;

    HDC dc() const { return m_target.dc(); }
    MemoryDc& target() { return m_target; }
    RECT Ink() const { return m_target.BoundsOf(kInk); }
    RECT Background() const { return m_target.BoundsOf(kBack); }
    TEXTMETRICA Metrics() const
    {
        // Zeroed first, so that a failed call reports through EXPECT and still returns defined
        // values. ASSERT can't be used in a function that returns something.
        TEXTMETRICA tm{};
        EXPECT_TRUE(GetTextMetricsA(dc(), &tm));
        return tm;
    }
    SIZE Extent(const std::string& text) const
    {
        SIZE size{};
        EXPECT_TRUE(GetTextExtentPoint32A(dc(), text.data(), static_cast<int>(text.size()), &size));
        return size;
    }
    // Ink pixels within rows [top, bottom).
    int InkInRows(int top, int bottom, int left = 0, int right = -1) const
    {
        // The default of -1 stands for the full width of the target, which a default argument
        // can't name.
        if (right < 0)
            right = m_target.width();
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                n += GetPixel(dc(), x, y) == kInk ? 1 : 0;
        return n;
    }

private:
    MemoryDc m_target;
    HFONT m_font = 0;
    HGDIOBJ m_old = 0;
};

// RECTs are half-open: right and bottom lie one past the last pixel, so equal edges already mean
// no pixels.
bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Ink may overhang its cell by a pixel or so at either end (bearings).
void ExpectInside(const RECT& ink, const RECT& box, int slack)
{
    EXPECT_GE(ink.left, box.left - slack);
    EXPECT_GE(ink.top, box.top - slack);
    EXPECT_LE(ink.right, box.right + slack);
    EXPECT_LE(ink.bottom, box.bottom + slack);
}

TEST(TextDrawing, KoreanChineseAndLatinTextDrawInsideTheirCell)
{
    struct Case {
        std::uint32_t codePage;
        const char* face;
        BYTE charSet;
        LONG height;
        const char* text;
    };
    const Case cases[] = {
        {949, "굴림", HANGUL_CHARSET, -16, "한글 텍스트"},
        {949, "바탕", HANGUL_CHARSET, 20, "가나다라"},
        {936, "宋体", GB2312_CHARSET, -16, "中文字体"},
        {949, "", DEFAULT_CHARSET, -12, "Hello, world"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The scope has to be open before both conversions, the face name inside TextDc and the
        // text below.
        CodePageScope codePage(c.codePage);
        TextDc t(240, 60, c.face, c.height, c.charSet);
        const std::string text = InCodePage(c.text);
        // The count is in bytes, not characters: the four Chinese characters of the third case
        // make eight bytes in their code page.
        ASSERT_TRUE(TextOutA(t.dc(), 10, 12, text.data(), static_cast<int>(text.size())));
        const SIZE size = t.Extent(text);
        const RECT ink = t.Ink();
        ASSERT_FALSE(IsEmpty(ink)) << "glyphs were drawn";
        ExpectInside(ink, RECT{10, 12, 10 + size.cx, 12 + size.cy}, 1);
        // A lower bound beside the upper one of ExpectInside: for a text measured at 64 pixels the
        // ink must be wider than 48, so glyphs piled on one spot fail although they stay inside
        // the cell.
        EXPECT_GT(ink.right - ink.left, size.cx * 3 / 4) << "the ink spans the text";
        EXPECT_GT(t.target().CountOf(kInk), 20);
    }
}

TEST(TextDrawing, CharactersTheFaceLacksAreBorrowedFromAFaceThatHasThem)
{
    // DejaVu Sans has no Hangul: each syllable must still be its own glyph, an em wide, not
    // the same missing-glyph box.
    std::vector<COLORREF> pictures[2];
    const char* syllables[] = {"한", "글"};
    for (int i = 0; i < 2; ++i) {
        // A fresh DC for each syllable, with the same size and position, so that any difference
        // between the two pictures comes from the glyphs alone.
        TextDc t(40, 30, "DejaVu Sans", -20, ANSI_CHARSET);
        const std::string text = InCodePage(syllables[i]);
        EXPECT_NEAR(t.Extent(text).cx, 20, 2);
        // Two bytes are one double-byte character here. Passing 1 would hand over only its lead
        // byte.
        ASSERT_TRUE(TextOutA(t.dc(), 5, 2, text.data(), 2));
        EXPECT_FALSE(IsEmpty(t.Ink()));
        pictures[i] = t.target().Pixels();
    }
    // Both pictures hold ink, as checked in the loop, so two equal ones would mean that the same
    // substitute box was drawn twice.
    EXPECT_NE(pictures[0], pictures[1]);
}

TEST(TextDrawing, AlignmentPlacesTheReferencePoint)
{
    struct Case {
        UINT align;
        const char* what;
    };
    const Case cases[] = {
        {TA_LEFT | TA_TOP, "left top"},
        {TA_RIGHT | TA_TOP, "right top"},
        {TA_CENTER | TA_TOP, "centre top"},
        {TA_LEFT | TA_BASELINE, "left baseline"},
        {TA_LEFT | TA_BOTTOM, "left bottom"},
    };
    // Capital H stands flat on the baseline and has no descender, which makes the bottom of the
    // ink a measure of the baseline below.
    const char text[] = "HHHH";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextDc t(200, 80, "DejaVu Sans", -20, ANSI_CHARSET);
        SetBkMode(t.dc(), OPAQUE);
        // The call returns the alignment it replaces, and a new DC starts at left and top.
        EXPECT_EQ(SetTextAlign(t.dc(), c.align), TA_LEFT | TA_TOP);
        EXPECT_EQ(GetTextAlign(t.dc()), c.align);
        ASSERT_TRUE(TextOutA(t.dc(), 100, 40, text, 4));
        const SIZE size = t.Extent(text);
        const TEXTMETRICA tm = t.Metrics();
        // The opaque cell (background and ink together) shows where the text was placed.
        RECT cell = t.Background();
        const RECT ink = t.Ink();
        // Ink covers the background where a glyph touches the edge of the cell, so neither colour
        // alone is sure to reach all four sides. The union of both bounds does.
        cell = RECT{std::min(cell.left, ink.left), std::min(cell.top, ink.top),
                    std::max(cell.right, ink.right), std::max(cell.bottom, ink.bottom)};
        LONG left = 100;
        // TA_CENTER contains the bit of TA_RIGHT, so the whole mask is compared and centre is
        // tested first; otherwise centred text would be expected at the right-aligned place. Half
        // the width is rounded down: a text 61 pixels wide starts at 100 - 30 = 70 and ends at
        // 131.
        if ((c.align & TA_CENTER) == TA_CENTER)
            left = 100 - size.cx / 2;
        else if (c.align & TA_RIGHT)
            left = 100 - size.cx;
        LONG top = 40;
        // TA_BASELINE likewise contains the bit of TA_BOTTOM and must be tested first. With an
        // ascent of 19 and a height of 24, the cell would start at 21 for the baseline and at 16
        // for the bottom.
        if ((c.align & TA_BASELINE) == TA_BASELINE)
            top = 40 - tm.tmAscent;
        else if (c.align & TA_BOTTOM)
            top = 40 - tm.tmHeight;
        EXPECT_EQ(cell.left, left);
        EXPECT_EQ(cell.right, left + size.cx);
        EXPECT_EQ(cell.top, top);
        EXPECT_EQ(cell.bottom, top + tm.tmHeight);
        if ((c.align & TA_BASELINE) == TA_BASELINE) {
            EXPECT_NEAR(ink.bottom, 40, 1) << "capitals stand on the baseline";
        }
    }
    // Without a DC there is no previous alignment to return, so the error value comes back.
    EXPECT_EQ(SetTextAlign(0, TA_LEFT), GDI_ERROR_ALIGN);
}

TEST(TextDrawing, EscapementTurnsTheBaselineAnticlockwise)
{
    struct Case {
        LONG escapement;
        const char* what;
    };
    const Case cases[] = {{900, "upwards"}, {1800, "leftwards"}, {2700, "downwards"},
                          {-900, "downwards, by a negative angle"}};
    const char text[] = "HHHHHH";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryDc target(200, 200);
        target.Fill(kWhite);
        LOGFONTA lf{};
        lf.lfHeight = -20;
        lf.lfEscapement = c.escapement;
        // Escapement turns the line and orientation turns the glyphs, both in tenths of a degree.
        // They are kept equal so that the whole cell turns as one piece.
        lf.lfOrientation = c.escapement;
        std::strcpy(lf.lfFaceName, "DejaVu Sans");
        const HFONT font = CreateFontIndirectA(&lf);
        const HGDIOBJ old = SelectObject(target.dc(), font);
        SetBkMode(target.dc(), TRANSPARENT);
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32A(target.dc(), text, 6, &size));
        ASSERT_TRUE(TextOutA(target.dc(), 100, 100, text, 6));
        const RECT ink = target.BoundsOf(kInk);
        SelectObject(target.dc(), old);
        DeleteObject(font);
        ASSERT_FALSE(IsEmpty(ink));
        // The cell, turned about the reference point (its top-left corner).
        RECT cell{};
        // Adding a full turn before the remainder makes negative angles positive: -900 becomes
        // 2700 and shares its case, while 900 becomes 4500 and then 900 again. An angle that is no
        // quarter turn needs a cell of its own, or it ends in the default.
        switch ((c.escapement + 3600) % 3600) {
        // Going up, the line runs towards smaller y and the cell's downward side points right. So
        // the width is taken off y and the height added to x: a text of 90 by 24 fills x 100 to
        // 124 and y 10 to 100.
        case 900: cell = RECT{100, 100 - size.cx, 100 + size.cy, 100}; break;
        case 1800: cell = RECT{100 - size.cx, 100 - size.cy, 100, 100}; break;
        case 2700: cell = RECT{100 - size.cy, 100, 100, 100 + size.cx}; break;
        default: FAIL();
        }
        ExpectInside(ink, cell, 1);
        // True when the line runs up or down, since only multiples of 1800 leave no remainder. It
        // picks the side of the ink box that must be compared with the text's length.
        const bool upright = c.escapement % 1800 != 0;
        EXPECT_GT(upright ? ink.bottom - ink.top : ink.right - ink.left, size.cx * 3 / 4)
            << "the ink runs along the turned baseline";
    }
}

// The ink of `target` within its bounding box, row by row.
std::vector<COLORREF> InkPicture(const MemoryDc& target)
{
    // Reading relative to the bounding box makes the result independent of where the glyph stands,
    // so the same shape drawn at two places compares equal.
    const RECT box = target.BoundsOf(kInk);
    std::vector<COLORREF> out;
    for (LONG y = box.top; y < box.bottom; ++y)
        for (LONG x = box.left; x < box.right; ++x)
            out.push_back(GetPixel(target.dc(), x, y));
    // The width is appended because the pixels alone don't fix the shape: solid boxes of 2 by 3
    // and 3 by 2 both give six ink pixels, and only the last entry, 2 or 3, tells them apart.
    out.push_back(static_cast<COLORREF>(box.right - box.left));
    return out;
}

TEST(TextDrawing, VerticalVariantsStandDoubleByteCharactersUp)
{
    const std::string ga = InCodePage("가");
    // Each call selects its own font and puts the old one back before deleting it, so the targets
    // stay usable for measuring. The name is copied without a limit, so a face given here must fit
    // in 31 bytes to keep its terminator.
    auto draw = [&](const char* face, LONG escapement, const std::string& text, MemoryDc* target) {
        LOGFONTA lf{};
        lf.lfHeight = -20;
        lf.lfEscapement = escapement;
        lf.lfCharSet = HANGUL_CHARSET;
        const std::string name = InCodePage(face);
        std::memcpy(lf.lfFaceName, name.data(), name.size());
        const HFONT font = CreateFontIndirectA(&lf);
        const HGDIOBJ old = SelectObject(target->dc(), font);
        SetBkMode(target->dc(), TRANSPARENT);
        EXPECT_TRUE(TextOutA(target->dc(), 40, 10, text.data(), static_cast<int>(text.size())));
        SelectObject(target->dc(), old);
        DeleteObject(font);
    };
    MemoryDc upright(80, 80);
    upright.Fill(kWhite);
    draw("굴림", 0, ga, &upright);
    MemoryDc vertical(80, 80);
    vertical.Fill(kWhite);
    draw("@굴림", 2700, ga, &vertical);
    // The line is turned to run down, but the face with the @ turns double-byte glyphs the other
    // way, and the two turns cancel. Comparing pictures rather than targets leaves out the
    // different placing.
    EXPECT_EQ(InkPicture(vertical), InkPicture(upright)) << "the same upright glyph";
    const RECT box = vertical.BoundsOf(kInk);
    // With the line running down from (40, 10), the cell extends from x = 40 to the left, as in
    // the 2700 case of the escapement test.
    EXPECT_LE(box.right, 40) << "on the left of a line running down";
    EXPECT_GE(box.top, 10);

    // Single-byte characters keep lying along the line.
    MemoryDc latin(80, 120);
    latin.Fill(kWhite);
    draw("@굴림", 2700, "HHHH", &latin);
    const RECT lying = latin.BoundsOf(kInk);
    // Four letters in a row are far longer than one is high. Turned with the line, that length
    // runs down the page, so the ink must be more than twice as tall as it is wide.
    EXPECT_GT(lying.bottom - lying.top, 2 * (lying.right - lying.left));
}

TEST(TextDrawing, UpdateCurrentPositionMovesPastTheText)
{
    TextDc t(200, 40, "DejaVu Sans", -14, ANSI_CHARSET);
    // From here TextOutA starts at the DC's current position and ignores its own coordinates. The
    // point 150, 30 is given only so that using it by mistake would show.
    SetTextAlign(t.dc(), TA_UPDATECP);
    MoveToEx(t.dc(), 5, 5, nullptr);
    ASSERT_TRUE(TextOutA(t.dc(), 150, 30, "ab", 2));
    ASSERT_TRUE(TextOutA(t.dc(), 150, 30, "cd", 2));
    POINT now{};
    // MoveToEx hands back the position it replaces, which is how the end of the text is read.
    MoveToEx(t.dc(), 0, 0, &now);
    // Both calls count: the second starts where the first ended. This needs the widths of "ab" and
    // "cd" to add up to that of "abcd", with no adjustment between b and c.
    EXPECT_EQ(now.x, 5 + t.Extent("abcd").cx);
    EXPECT_EQ(now.y, 5);
    EXPECT_LT(t.Ink().right, 150) << "the coordinates given were not used";
}

TEST(TextDrawing, OpaqueModeFillsExactlyTheTextCell)
{
    TextDc t(200, 50, "굴림", -16, HANGUL_CHARSET);
    const std::string text = InCodePage("배경 칠하기");
    SetBkMode(t.dc(), OPAQUE);
    ASSERT_TRUE(TextOutA(t.dc(), 20, 10, text.data(), static_cast<int>(text.size())));
    const SIZE size = t.Extent(text);
    RECT cell = t.Background();
    const RECT ink = t.Ink();
    cell = RECT{std::min(cell.left, ink.left), std::min(cell.top, ink.top),
                std::max(cell.right, ink.right), std::max(cell.bottom, ink.bottom)};
    EXPECT_EQ(cell.left, 20);
    EXPECT_EQ(cell.top, 10);
    EXPECT_EQ(cell.right, 20 + size.cx);
    EXPECT_EQ(cell.bottom, 10 + size.cy);
    // Each pixel of the cell must have one of the two colours. A gap in the fill, a pixel outside
    // the cell or a blended edge pixel would upset the sum, even where the bounds above are right.
    EXPECT_EQ(t.target().CountOf(kBack) + t.target().CountOf(kInk), size.cx * size.cy);

    TextDc clear(200, 50, "굴림", -16, HANGUL_CHARSET);
    ASSERT_TRUE(TextOutA(clear.dc(), 20, 10, text.data(), static_cast<int>(text.size())));
    EXPECT_EQ(clear.target().CountOf(kBack), 0) << "transparent mode leaves the background";
}

TEST(TextDrawing, ExtTextOutFillsClipsAndSpacesByTheAdvancesGiven)
{
    const char text[] = "WWWWWW";
    {
        TextDc t(200, 60, "DejaVu Sans", -20, ANSI_CHARSET);
        const RECT box{5, 5, 150, 50};
        // ETO_OPAQUE fills the rectangle although the DC is in transparent mode. The text starts
        // at 10, 10, so background at 5, 5 can only come from the rectangle.
        ASSERT_TRUE(ExtTextOutA(t.dc(), 10, 10, ETO_OPAQUE, &box, text, 6, nullptr));
        const RECT back = t.Background();
        EXPECT_EQ(back.left, 5);
        EXPECT_EQ(back.top, 5);
        EXPECT_EQ(back.right, 150);
        EXPECT_EQ(back.bottom, 50);
        EXPECT_FALSE(IsEmpty(t.Ink()));
        ASSERT_TRUE(ExtTextOutA(t.dc(), 0, 0, ETO_OPAQUE, &box, nullptr, 0, nullptr))
            << "a fill without text";
    }
    {
        TextDc t(200, 60, "DejaVu Sans", -20, ANSI_CHARSET);
        // The text starts at 10, 8, left of and above this box, and six wide letters run past its
        // right side. ExpectInside gets no slack here, because a clip allows no overhang.
        const RECT box{20, 10, 45, 22};
        ASSERT_TRUE(ExtTextOutA(t.dc(), 10, 8, ETO_CLIPPED, &box, text, 6, nullptr));
        const RECT ink = t.Ink();
        ASSERT_FALSE(IsEmpty(ink));
        ExpectInside(ink, box, 0);
    }
    {
        TextDc t(300, 60, "DejaVu Sans", -20, ANSI_CHARSET);
        // The sixth letter starts after five advances, at 10 + 5 * 40 = 210, so the ink spans more
        // than 200 pixels. The last advance only bounds its cell, at 250.
        const int dx[] = {40, 40, 40, 40, 40, 40};
        ASSERT_TRUE(ExtTextOutA(t.dc(), 10, 10, 0, nullptr, text, 6, dx));
        const RECT ink = t.Ink();
        EXPECT_GT(ink.right - ink.left, 5 * 40) << "spread by the advances";
        EXPECT_LE(ink.right, 10 + 6 * 40);
    }
    {
        // A double-byte character moves by the sum of its two bytes' advances.
        TextDc t(300, 60, "굴림", -20, HANGUL_CHARSET);
        const std::string two = InCodePage("가가");
        // There is one entry for each byte, not for each character. The first character moves by
        // 30 + 30 = 60, so the second starts at 70; its own zeros matter only to what would
        // follow. Its ink may reach 92, an em of 20 and 2 pixels to spare.
        const int dx[] = {30, 30, 0, 0};
        ASSERT_TRUE(ExtTextOutA(t.dc(), 10, 10, 0, nullptr, two.data(), 4, dx));
        const RECT ink = t.Ink();
        EXPECT_GE(ink.left, 10);
        EXPECT_GT(ink.right, 10 + 60) << "the second character starts 60 pixels in";
        EXPECT_LE(ink.right, 10 + 60 + 22);
    }
}

TEST(TextDrawing, TextHonoursTheClipRegionAndTheViewportOrigin)
{
    const char text[] = "Clipped text here";
    TextDc whole(200, 40, "DejaVu Sans", -16, ANSI_CHARSET);
    ASSERT_TRUE(TextOutA(whole.dc(), 10, 10, text, 17));
    const RECT all = whole.Ink();

    TextDc half(200, 40, "DejaVu Sans", -16, ANSI_CHARSET);
    const HRGN left = CreateRectRgn(0, 0, 60, 40);
    // The DC keeps a copy of the region, so the handle can be deleted at once and the clip still
    // holds.
    SelectClipRgn(half.dc(), left);
    DeleteObject(left);
    ASSERT_TRUE(TextOutA(half.dc(), 10, 10, text, 17));
    const RECT clipped = half.Ink();
    // The clip must only cut: what is left of x = 60 stays where the unclipped text has it, and
    // there is less ink in all.
    EXPECT_EQ(clipped.left, all.left);
    EXPECT_LE(clipped.right, 60);
    EXPECT_LT(half.target().CountOf(kInk), whole.target().CountOf(kInk));

    TextDc moved(200, 40, "DejaVu Sans", -16, ANSI_CHARSET);
    // The origin is added to logical coordinates, so text at 10, 10 lands at device point 40, 15.
    // The same amount of ink afterwards shows that it was moved and not cut.
    SetViewportOrgEx(moved.dc(), 30, 5, nullptr);
    ASSERT_TRUE(TextOutA(moved.dc(), 10, 10, text, 17));
    SetViewportOrgEx(moved.dc(), 0, 0, nullptr);  // pixels are read back in device units
    const RECT shifted = moved.Ink();
    EXPECT_EQ(shifted.left, all.left + 30);
    EXPECT_EQ(shifted.top, all.top + 5);
    EXPECT_EQ(moved.target().CountOf(kInk), whole.target().CountOf(kInk));
}

TEST(TextDrawing, DrawTextCalcRectAgreesWithDrawing)
{
    struct Case {
        const char* text;
        UINT format;
        int width;
        const char* what;
    };
    const Case cases[] = {
        {"One single line", DT_SINGLELINE, 300, "single line"},
        {"First line\r\nSecond, longer line\nthird", 0, 300, "hard breaks"},
        {"words that wrap around in a narrow box", DT_WORDBREAK, 90, "word break"},
        {"줄바꿈이 되는 한글 문장입니다", DT_WORDBREAK, 70, "Korean word break"},
        {"띄어쓰기없이길게이어지는한글문장", DT_WORDBREAK, 60, "Korean without spaces"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextDc t(320, 200, "굴림", -14, HANGUL_CHARSET);
        const std::string text = InCodePage(c.text);
        // The box starts without height, since measuring has to supply it. Its width matters as
        // the limit for wrapping.
        RECT calc{10, 10, 10 + c.width, 10};
        const int height = DrawTextA(t.dc(), text.data(), -1, &calc, c.format | DT_CALCRECT);
        const TEXTMETRICA tm = t.Metrics();
        EXPECT_EQ(height, calc.bottom - calc.top);
        EXPECT_EQ(height % tm.tmHeight, 0) << "whole lines";
        EXPECT_EQ(t.target().CountOf(kInk), 0) << "measuring draws nothing";
        // The case with hard breaks has no limit on its width, so only wrapped text is held to the
        // box.
        if (c.format & DT_WORDBREAK) {
            EXPECT_GT(height, tm.tmHeight) << "the text wrapped";
            EXPECT_LE(calc.right - calc.left, c.width) << "no line is wider than the box";
        }
        if (c.format & DT_SINGLELINE) {
            EXPECT_EQ(height, tm.tmHeight);
            EXPECT_EQ(calc.right - calc.left, t.Extent(text).cx);
        }

        // The measured box can be narrower than the one asked for, as it may shrink to the longest
        // line. Drawing into it must still break at the same places, or the height would differ.
        RECT draw = calc;
        // Drawn with the length in bytes where the measuring call passed -1 for terminated text;
        // both forms must give the same height.
        EXPECT_EQ(DrawTextA(t.dc(), text.data(), static_cast<int>(text.size()), &draw, c.format),
                  height);
        const RECT ink = t.Ink();
        ASSERT_FALSE(IsEmpty(ink));
        // No slack is needed, because DrawTextA clips to its rectangle unless DT_NOCLIP is given.
        ExpectInside(ink, calc, 0);
        EXPECT_GT(ink.bottom, calc.bottom - tm.tmHeight) << "the last line was drawn";
        EXPECT_LT(ink.top, calc.top + tm.tmHeight) << "the first line was drawn";
    }
}

TEST(TextDrawing, DrawTextCentresAndAlignsInTheRectangle)
{
    struct Case {
        UINT format;
        const char* what;
    };
    const Case cases[] = {
        {DT_CENTER | DT_VCENTER | DT_SINGLELINE, "centred"},
        {DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, "bottom right"},
        {DT_LEFT | DT_TOP, "top left"},
    };
    const RECT box{20, 10, 220, 90};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextDc t(240, 100, "굴림", -16, HANGUL_CHARSET);
        const std::string text = InCodePage("가운데 정렬");
        SetBkMode(t.dc(), OPAQUE);
        // DrawTextA takes a rectangle it may change, so each case works on a copy of box.
        RECT r = box;
        ASSERT_GT(DrawTextA(t.dc(), text.data(), -1, &r, c.format), 0);
        const SIZE size = t.Extent(text);
        const RECT ink = t.Ink();
        RECT cell = t.Background();
        cell = RECT{std::min(cell.left, ink.left), std::min(cell.top, ink.top),
                    std::max(cell.right, ink.right), std::max(cell.bottom, ink.bottom)};
        EXPECT_EQ(cell.right - cell.left, size.cx);
        EXPECT_EQ(cell.bottom - cell.top, size.cy);
        if (c.format & DT_CENTER) {
            // A leftover that is odd can't be split evenly: a text of 81 in the 200 wide box
            // leaves 119, so with 59 on the left its centre is 119.5 instead of 120. The ink gets
            // a wider tolerance, as its side bearings need not match.
            EXPECT_NEAR((cell.left + cell.right) / 2.0, (box.left + box.right) / 2.0, 1.0);
            EXPECT_NEAR((cell.top + cell.bottom) / 2.0, (box.top + box.bottom) / 2.0, 1.0);
            EXPECT_NEAR((ink.left + ink.right) / 2.0, (box.left + box.right) / 2.0, 2.0)
                << "the ink is centred too";
        } else if (c.format & DT_RIGHT) {
            EXPECT_EQ(cell.right, box.right);
            EXPECT_EQ(cell.bottom, box.bottom);
        } else {
            EXPECT_EQ(cell.left, box.left);
            EXPECT_EQ(cell.top, box.top);
        }
    }
}

TEST(TextDrawing, PrefixCharactersAreUnderlined)
{
    TextDc marked(200, 40, "DejaVu Sans", -16, ANSI_CHARSET);
    TextDc plain(200, 40, "DejaVu Sans", -16, ANSI_CHARSET);
    RECT a{10, 5, 190, 35};
    RECT b = a;
    ASSERT_GT(DrawTextA(marked.dc(), "&File", -1, &a, DT_SINGLELINE), 0);
    ASSERT_GT(DrawTextA(plain.dc(), "File", -1, &b, DT_SINGLELINE), 0);
    const TEXTMETRICA tm = plain.Metrics();
    const int baseline = 5 + tm.tmAscent;
    // The control for the two checks after it: with nothing below the baseline in the plain text,
    // ink found there in the marked one must be the underline.
    EXPECT_EQ(plain.InkInRows(baseline, 5 + tm.tmHeight), 0) << "no descenders in \"File\"";
    const int fWidth = plain.Extent("F").cx;
    EXPECT_GT(marked.InkInRows(baseline, 5 + tm.tmHeight, 10, 10 + fWidth), 0)
        << "the F is underlined";
    EXPECT_EQ(marked.InkInRows(baseline, 5 + tm.tmHeight, 10 + fWidth, 200), 0)
        << "only the F";

    // "&&" shows one ampersand; DT_NOPREFIX shows every one.
    struct Case {
        const char* text;
        UINT format;
        const char* same;
    };
    const Case cases[] = {{"a&&b", 0, "a&b"}, {"a&b", DT_NOPREFIX, "a&b"}, {"&ab", 0, "ab"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // With left at 0, the right edge after measuring is the width of the text, and the given
        // bottom doesn't matter.
        RECT r{0, 0, 200, 0};
        RECT s{0, 0, 200, 0};
        DrawTextA(plain.dc(), c.text, -1, &r, DT_CALCRECT | DT_SINGLELINE | c.format);
        // The expected text is measured with DT_NOPREFIX so that its ampersand counts as a
        // character. "a&&b" must then be as wide as three characters, and "&ab" as wide as two.
        DrawTextA(plain.dc(), c.same, -1, &s, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        EXPECT_EQ(r.right, s.right);
    }
}

TEST(TextDrawing, TabsExpandToEightAverageWidths)
{
    TextDc t(300, 40, "DejaVu Sans", -16, ANSI_CHARSET);
    const TEXTMETRICA tm = t.Metrics();
    RECT r{0, 0, 300, 0};
    DrawTextA(t.dc(), "a\tb", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
    // The stop is counted from the start of the line, not from the end of the a. With an average
    // width of 8, b starts at 64 however wide the a is, as long as it ends before the stop.
    EXPECT_EQ(r.right, 8 * tm.tmAveCharWidth + t.Extent("b").cx);
    RECT d{0, 0, 300, 40};
    DrawTextA(t.dc(), "\tb", -1, &d, DT_SINGLELINE | DT_EXPANDTABS);
    EXPECT_GE(t.Ink().left, 8 * tm.tmAveCharWidth) << "the tab itself shows nothing";
}

TEST(TextDrawing, EllipsisKeepsALongLineInsideItsBox)
{
    TextDc t(300, 40, "DejaVu Sans", -16, ANSI_CHARSET);
    const char text[] = "A line far too long for the little box it is given";
    RECT r{10, 5, 110, 35};
    // DT_NOCLIP switches the clip off, so ink that stays left of 110 shows that the text was
    // shortened and not merely cut.
    ASSERT_GT(DrawTextA(t.dc(), text, -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP), 0);
    const RECT ink = t.Ink();
    EXPECT_LE(ink.right, 110);
    // Shortening may waste less than one wide letter beside the dots, so dropping far too much
    // text fails as well.
    EXPECT_GT(ink.right, 110 - t.Extent("W").cx - t.Extent("...").cx) << "the box is used";

    TextDc clipped(300, 40, "DejaVu Sans", -16, ANSI_CHARSET);
    RECT s{10, 5, 110, 35};
    ASSERT_GT(DrawTextA(clipped.dc(), text, -1, &s, DT_SINGLELINE | DT_NOCLIP), 0);
    EXPECT_GT(clipped.Ink().right, 200) << "without the ellipsis the text runs on";
}

TEST(TextDrawing, UnderlinedFontsAndMonochromeBitmaps)
{
    TextDc t(200, 40, "DejaVu Sans", -16, ANSI_CHARSET, false, 1);
    ASSERT_TRUE(TextOutA(t.dc(), 10, 5, "nnnn", 4));
    const TEXTMETRICA tm = t.Metrics();
    const int width = t.Extent("nnnn").cx;
    const int below = t.InkInRows(5 + tm.tmAscent, 5 + tm.tmHeight);
    // The letter n has no descender, so ink below the baseline belongs to the underline, and a
    // full row has at least as many pixels as the text is wide.
    EXPECT_GE(below, width) << "one full row of underline at least";

    TextDc mono(100, 30, "굴림", -16, HANGUL_CHARSET, true);
    const std::string text = InCodePage("흑백");
    ASSERT_TRUE(TextOutA(mono.dc(), 5, 5, text.data(), 4));
    EXPECT_FALSE(IsEmpty(mono.Ink()));
}

TEST(TextDrawing, FarCoordinatesAndAdvancesDrawNothingAndStayDefined)
{
    TextDc t(60, 30, "DejaVu Sans", -12, ANSI_CHARSET);
    // The first two advances already add up to 4294967294, more than an int holds, and the third
    // is the smallest int. It is written as a difference because its magnitude doesn't fit an int
    // as a literal.
    const int huge[] = {0x7FFFFFFF, 0x7FFFFFFF, -0x7FFFFFFF - 1};
    const LONG far = 0x7FFFFFFF;
    EXPECT_TRUE(TextOutA(t.dc(), far, far, "abc", 3));
    EXPECT_TRUE(TextOutA(t.dc(), -far - 1, -far - 1, "abc", 3));
    EXPECT_TRUE(ExtTextOutA(t.dc(), 0, 10, 0, nullptr, "abc", 3, huge));
    // The width of this rectangle, right minus left, is 4294967295 and overflows 32 bits, and
    // centring has to work with it.
    RECT wide{-far - 1, -far - 1, far, far};
    EXPECT_GT(DrawTextA(t.dc(), "abc def", -1, &wide, DT_WORDBREAK | DT_CENTER), 0);
    SetTextAlign(t.dc(), TA_UPDATECP);
    MoveToEx(t.dc(), far, 0, nullptr);
    EXPECT_TRUE(ExtTextOutA(t.dc(), 0, 0, 0, nullptr, "abc", 3, huge));
    // Only the top ten rows are checked, because the first letter of the ExtTextOutA call at 0, 10
    // is near and may well be drawn below them.
    EXPECT_EQ(t.InkInRows(0, 10), 0) << "nothing lands on the top rows from far away";
}

TEST(TextDrawing, BadArgumentsAndStaleHandlesDrawNothing)
{
    TextDc t(100, 30, "DejaVu Sans", -12, ANSI_CHARSET);
    EXPECT_FALSE(TextOutA(t.dc(), 0, 0, nullptr, 3));
    EXPECT_FALSE(TextOutA(t.dc(), 0, 0, "abc", -1));
    RECT r{0, 0, 100, 30};
    EXPECT_EQ(DrawTextA(t.dc(), "abc", -1, nullptr, 0), 0);
    EXPECT_EQ(DrawTextA(t.dc(), nullptr, 3, &r, 0), 0);
    // Only -1 stands for terminated text; other negative counts are refused.
    EXPECT_EQ(DrawTextA(t.dc(), "abc", -2, &r, 0), 0);
    EXPECT_EQ(DrawTextA(t.dc(), "", 0, &r, 0), 0) << "no text, no lines";
    EXPECT_EQ(t.target().CountOf(kInk), 0);

    // Created and deleted at once to get a handle that was valid but no longer is, which is a
    // different case from a null handle.
    const HDC gone = CreateCompatibleDC(0);
    ASSERT_TRUE(DeleteDC(gone));
    EXPECT_FALSE(TextOutA(gone, 0, 0, "abc", 3));
    EXPECT_FALSE(ExtTextOutA(gone, 0, 0, 0, nullptr, "abc", 3, nullptr));
    EXPECT_EQ(DrawTextA(gone, "abc", -1, &r, 0), 0);
    EXPECT_EQ(GetTextAlign(gone), GDI_ERROR_ALIGN);

    // An information context measures and draws nothing, successfully.
    const HDC ic = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_TRUE(TextOutA(ic, 0, 0, "abc", 3));
    RECT calc{0, 0, 100, 0};
    // No font was selected here, so 16 is the line height of the font a new context starts with.
    EXPECT_EQ(DrawTextA(ic, "abc", -1, &calc, DT_CALCRECT | DT_SINGLELINE), 16);
    EXPECT_GT(calc.right, 0);
    EXPECT_TRUE(DeleteDC(ic));
}

// Kept ink put down at two points is, pixel for pixel, the text drawn there: fonts with and
// without borrowed glyphs, the caller's advances, alignments, underline and strike-out, a clip
// of two rectangles, a moved viewport and a monochrome bitmap.
TEST(TextDrawing, KeptInkDrawsExactlyThePixelsOfTheText)
{
    struct Case {
        const char* name;
        std::uint32_t codePage;
        const char* face;
        BYTE charSet;
        LONG height;
        const char* text;
        bool advances;
        UINT align;
        BYTE underline;
        BYTE strikeOut;
        bool clip;
        bool moved;
        bool mono;
    };
    const Case cases[] = {
        {"latin", 949, "DejaVu Sans", ANSI_CHARSET, -16, "Kept ink, fj", false, TA_BASELINE, 0,
         0, false, false, false},
        {"advances", 949, "DejaVu Sans", ANSI_CHARSET, -11, "spaced by hand", true, TA_LEFT, 0,
         0, false, false, false},
        {"korean", 949, "굴림", HANGUL_CHARSET, -15, "한글 텍스트 abc", true, TA_BASELINE, 0, 0,
         false, false, false},
        {"borrowed", 949, "DejaVu Sans", ANSI_CHARSET, -14, "a한b글", false, TA_LEFT, 0, 0,
         false, false, false},
        {"centred rules", 949, "DejaVu Sans", ANSI_CHARSET, -13, "under and through", false,
         TA_CENTER | TA_BOTTOM, 1, 1, false, false, false},
        {"right, clipped", 949, "DejaVu Sans", ANSI_CHARSET, -16, "Clipped to two boxes", true,
         TA_RIGHT, 1, 0, true, false, false},
        {"moved viewport", 936, "宋体", GB2312_CHARSET, -16, "中文字体", false, TA_BASELINE, 0,
         0, false, true, false},
        {"monochrome", 949, "굴림", HANGUL_CHARSET, -16, "흑백 ink", false, TA_LEFT, 0, 0, true,
         false, true},
    };
    // The cut is easy to follow in the "right, clipped" case: its 20 advances add up to 100, so
    // the text spans x 50 to 150 at the first point and 71 to 171 at the second. The first is cut
    // at y = 40, and of the second only the part from x = 160 on remains.
    const POINT points[] = {{150, 30}, {171, 57}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CodePageScope codePage(c.codePage);
        LOGFONTA lf{};
        lf.lfHeight = c.height;
        lf.lfCharSet = c.charSet;
        lf.lfUnderline = c.underline;
        lf.lfStrikeOut = c.strikeOut;
        const std::string face = InCodePage(c.face);
        std::memcpy(lf.lfFaceName, face.data(), std::min<std::size_t>(face.size(), 31));
        const std::string text = InCodePage(c.text);
        // One advance for each byte, running 3, 4, 5, 6, 7 and over again. Being uneven, they show
        // an advance that was skipped or applied to the wrong character.
        std::vector<int> dx;
        for (std::size_t i = 0; i < text.size(); ++i)
            dx.push_back(static_cast<int>(3 + i % 5));
        const int* advances = c.advances ? dx.data() : nullptr;
        MemoryDc drawn(320, 90, c.mono);
        MemoryDc inked(320, 90, c.mono);
        const HFONT font = CreateFontIndirectA(&lf);
        // Both targets get exactly the same state, so a difference at the end can only come from
        // the way the text was drawn.
        for (MemoryDc* target : {&drawn, &inked}) {
            target->Fill(kWhite);
            SelectObject(target->dc(), font);
            SetBkMode(target->dc(), TRANSPARENT);
            SetTextColor(target->dc(), kInk);
            SetTextAlign(target->dc(), c.align);
            if (c.clip) {
                const HRGN clip = CreateRectRgn(0, 0, 150, 40);
                const HRGN more = CreateRectRgn(160, 45, 320, 90);
                // The first region is both source and result, so it holds the two boxes afterwards
                // and more can go. The DC copies the clip, and both handles are deleted.
                CombineRgn(clip, clip, more, RGN_OR);
                SelectClipRgn(target->dc(), clip);
                DeleteObject(more);
                DeleteObject(clip);
            }
            if (c.moved)
                SetViewportOrgEx(target->dc(), -7, 4, nullptr);
        }
        std::shared_ptr<const lc::win::TextInk> ink;
        // Made once, after the font, alignment, clip and viewport are set, and without a point.
        // Drawing it twice below shows that it isn't bound to one place.
        ASSERT_EQ(lc::win::MakeTextInk(inked.dc(), text.data(), static_cast<UINT>(text.size()),
                                       advances, &ink),
                  lc::kNoErr);
        for (const POINT& at : points) {
            ASSERT_TRUE(ExtTextOutA(drawn.dc(), at.x, at.y, 0, nullptr, text.data(),
                                    static_cast<UINT>(text.size()), advances));
            ASSERT_EQ(lc::win::DrawTextInk(inked.dc(), at.x, at.y, *ink), lc::kNoErr);
        }
        for (MemoryDc* target : {&drawn, &inked}) {
            SetViewportOrgEx(target->dc(), 0, 0, nullptr);
            // A stock font takes the place of the test's own in both DCs, so that font is selected
            // nowhere when it is deleted.
            SelectObject(target->dc(), GetStockObject(SYSTEM_FONT));
        }
        DeleteObject(font);
        // Two blank bitmaps would be equal too, so the text must first be shown to be there.
        EXPECT_GT(drawn.CountOf(kInk), 20);
        EXPECT_EQ(inked.Pixels(), drawn.Pixels());
    }
}

// Ink is made only for text that moves with its reference point, and drawn only while the DC
// draws text as it did: otherwise the caller is told, and nothing is drawn.
TEST(TextDrawing, KeptInkIsRefusedWhereItWouldDrawOtherPixels)
{
    TextDc t(200, 40, "DejaVu Sans", -12, ANSI_CHARSET);
    std::shared_ptr<const lc::win::TextInk> ink;
    // Reads the DC as it stands at each call, so the same lambda serves before, during and after
    // every change of state.
    auto make = [&]() { return lc::win::MakeTextInk(t.dc(), "abc", 3, nullptr, &ink); };
    struct Change {
        const char* name;
        void (*apply)(HDC);
        void (*undo)(HDC);
    };
    // Used twice: first to show that no ink can be made in these states, then that ink made
    // earlier can't be drawn in them. Each undo must restore the state fully, or later cases would
    // be refused for the wrong reason.
    const Change unkeepable[] = {
        {"opaque background", [](HDC dc) { SetBkMode(dc, OPAQUE); },
         [](HDC dc) { SetBkMode(dc, TRANSPARENT); }},
        {"current position", [](HDC dc) { SetTextAlign(dc, TA_UPDATECP); },
         [](HDC dc) { SetTextAlign(dc, TA_LEFT); }},
        {"scaled mapping",
         [](HDC dc) {
             // The mode comes first, since extents are ignored under MM_TEXT. Two logical units
             // then cover three pixels, so 10 units become 15. Returning to MM_TEXT restores one
             // to one.
             SetMapMode(dc, MM_ANISOTROPIC);
             SetWindowExtEx(dc, 2, 2, nullptr);
             SetViewportExtEx(dc, 3, 3, nullptr);
         },
         [](HDC dc) { SetMapMode(dc, MM_TEXT); }},
    };
    for (const Change& change : unkeepable) {
        SCOPED_TRACE(change.name);
        change.apply(t.dc());
        EXPECT_EQ(make(), lc::kErrRefused);
        change.undo(t.dc());
    }
    for (const LONG escapement : {900L, 0L}) {
        LOGFONTA lf{};
        lf.lfHeight = -12;
        lf.lfEscapement = escapement;
        // Each round has a single reason to be refused: the first turns the line with a plain
        // face, the second keeps it level and asks for the vertical variant by the @.
        std::strcpy(lf.lfFaceName, escapement == 0 ? "@DejaVu Sans" : "DejaVu Sans");
        const HFONT turned = CreateFontIndirectA(&lf);
        const HGDIOBJ old = SelectObject(t.dc(), turned);
        EXPECT_EQ(make(), lc::kErrRefused) << "turned or vertical";
        SelectObject(t.dc(), old);
        DeleteObject(turned);
    }

    // Also shows that the undo steps worked. This ink belongs to left alignment and the 12 pixel
    // font, which the refusals below depart from one at a time.
    ASSERT_EQ(make(), lc::kNoErr);
    for (const Change& change : unkeepable) {
        SCOPED_TRACE(change.name);
        change.apply(t.dc());
        EXPECT_EQ(lc::win::DrawTextInk(t.dc(), 10, 20, *ink), lc::kErrRefused);
        change.undo(t.dc());
    }
    SetTextAlign(t.dc(), TA_BASELINE);
    EXPECT_EQ(lc::win::DrawTextInk(t.dc(), 10, 20, *ink), lc::kErrRefused) << "other alignment";
    SetTextAlign(t.dc(), TA_LEFT);
    LOGFONTA larger{};
    larger.lfHeight = -20;
    std::strcpy(larger.lfFaceName, "DejaVu Sans");
    const HFONT other = CreateFontIndirectA(&larger);
    const HGDIOBJ old = SelectObject(t.dc(), other);
    EXPECT_EQ(lc::win::DrawTextInk(t.dc(), 10, 20, *ink), lc::kErrRefused) << "other size";
    SelectObject(t.dc(), old);
    DeleteObject(other);
    // 1 << 28 is 268435456, which still fits a LONG, so the distance itself is refused and not an
    // overflowed argument.
    EXPECT_EQ(lc::win::DrawTextInk(t.dc(), 1 << 28, 20, *ink), lc::kErrRefused) << "far out";
    // Checked after all the refusals together: none of them may have left a part of the text
    // behind.
    EXPECT_EQ(t.target().CountOf(kInk), 0);
    // The same ink draws once the state matches again, so being refused doesn't use it up.
    EXPECT_EQ(lc::win::DrawTextInk(t.dc(), 10, 5, *ink), lc::kNoErr);
    EXPECT_GT(t.target().CountOf(kInk), 0);

    EXPECT_EQ(lc::win::MakeTextInk(t.dc(), nullptr, 3, nullptr, &ink), lc::kErrRefused);
    const HDC gone = CreateCompatibleDC(0);
    ASSERT_TRUE(DeleteDC(gone));
    EXPECT_EQ(lc::win::MakeTextInk(gone, "abc", 3, nullptr, &ink), lc::kErrBadHandle);
    // A dead handle gets its own error, apart from a refusal. The ink is still dereferenced here,
    // so the test relies on the two failed calls above leaving the pointer set.
    EXPECT_EQ(lc::win::DrawTextInk(gone, 0, 0, *ink), lc::kErrBadHandle);
}

}  // namespace
