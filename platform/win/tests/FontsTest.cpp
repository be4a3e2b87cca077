// Font objects and metrics: which installed face a face name finds, heights in both senses,
// metrics and extents, dialog base units, the object rules of fonts and refusal of stale ones.
#include "platform/win/Fonts.h"

#include "platform/win/Gdi.h"
#include "platform/win/tests/FontTestSupport.h"
#include "platform/win/tests/GdiTestSupport.h"

#include "platform/base/ByteOrder.h"
#include "platform/base/CodePage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace lc::win::testing;

// The name comes from the installed face that the font resolves to, not from the face name it was
// created with. A failed match is recorded with EXPECT, so the calling test goes on and compares
// whatever the string then holds.
std::string FamilyOf(HFONT font)
{
    std::string family;
    std::string file;
    EXPECT_EQ(lc::win::GetFontMatch(font, &family, &file), lc::kNoErr);
    EXPECT_FALSE(file.empty());
    return family;
}

// Each row makes a font from a face name, character set and code page and compares the family it
// resolves to. The rows cover native and Latin spellings, lower case, names with a leading @,
// which find the same family as the plain name, and empty names.
TEST(Fonts, FaceNamesFindTheirInstalledStandIns)
{
    struct Case {
        std::uint32_t codePage;
        const char* face;
        BYTE charSet;
        const char* family;
    };
    // With an empty name and DEFAULT_CHARSET nothing in the description tells the language, so the
    // code page decides: 949 gives NanumGothic and 936 gives Noto Sans CJK SC. A Latin name such
    // as SimSun finds its Chinese family under 949 too.
    const Case cases[] = {
        {949, "굴림", HANGUL_CHARSET, "NanumGothic"},
        {949, "돋움", HANGUL_CHARSET, "NanumGothic"},
        {949, "바탕", HANGUL_CHARSET, "NanumMyeongjo"},
        {949, "Gulim", HANGUL_CHARSET, "NanumGothic"},
        {949, "dotum", DEFAULT_CHARSET, "NanumGothic"},
        {949, "Batang", ANSI_CHARSET, "NanumMyeongjo"},
        {949, "", HANGUL_CHARSET, "NanumGothic"},
        {949, "", DEFAULT_CHARSET, "NanumGothic"},
        {949, "Helv", DEFAULT_CHARSET, "NanumGothic"},
        {936, "MS Sans Serif", DEFAULT_CHARSET, "Noto Sans CJK SC"},
        {936, "宋体", GB2312_CHARSET, "Noto Serif CJK SC"},
        {949, "SimSun", GB2312_CHARSET, "Noto Serif CJK SC"},
        {949, "MS Song", GB2312_CHARSET, "Noto Serif CJK SC"},
        {936, "", DEFAULT_CHARSET, "Noto Sans CJK SC"},
        {949, "DejaVu Serif", ANSI_CHARSET, "DejaVu Serif"},
        {949, "@굴림", HANGUL_CHARSET, "NanumGothic"},
        {949, "@DejaVu Sans", ANSI_CHARSET, "DejaVu Sans"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " in code page " + std::to_string(c.codePage));
        // The code page has to be set before Describe, which turns the UTF-8 name into bytes of
        // the page in force. The font is made inside the same scope, so those bytes are read under
        // the page they were written in.
        CodePageScope codePage(c.codePage);
        const LOGFONTA lf = Describe(c.face, -12, c.charSet);
        const HFONT font = CreateFontIndirectA(&lf);
        ASSERT_NE(font, 0u);
        EXPECT_EQ(FamilyOf(font), c.family);
        EXPECT_TRUE(DeleteObject(font));
    }
}

TEST(Fonts, AMissingFaceFallsBackToARealFontOfItsLanguage)
{
    // The bitmap's size plays no part here, since the test only measures text and draws nothing.
    MemoryDc target(8, 8);
    struct Case {
        BYTE charSet;
        const char* sample;  // a character the fallback must have a glyph for
    };
    // No code page is set in this test, so all three samples are spelt in the page already in
    // force, and the Chinese one has to exist there as well.
    const Case cases[] = {{HANGUL_CHARSET, "한"}, {GB2312_CHARSET, "中"}, {ANSI_CHARSET, "A"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.charSet));
        const LOGFONTA lf = Describe("No Such Face 7", -16, c.charSet);
        SelectedFont font(target.dc(), lf);
        EXPECT_FALSE(FamilyOf(font.font()).empty());
        // A face without the character would give it the advance of the missing-glyph box
        // or nothing; a real one gives it a width close to its script's.
        const std::string sample = InCodePage(c.sample);
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32A(target.dc(), sample.data(),
                                          static_cast<int>(sample.size()), &size));
        EXPECT_GT(size.cx, 0);
    }
}

TEST(Fonts, HeightsAreEmHeightWhenNegativeAndCellHeightWhenPositive)
{
    MemoryDc target(8, 8);
    const char* faces[] = {"굴림", "SimSun", "DejaVu Sans", ""};
    // Runs parallel to faces: entry f is the character set asked for together with faces[f], so
    // the two arrays must keep the same length and order.
    const BYTE charSets[] = {HANGUL_CHARSET, GB2312_CHARSET, ANSI_CHARSET, DEFAULT_CHARSET};
    for (int f = 0; f < 4; ++f)
        for (LONG height : {-12, -16, -40, 12, 16, 40}) {
            SCOPED_TRACE(std::string(faces[f]) + " at " + std::to_string(height));
            SelectedFont font(target.dc(), Describe(faces[f], height, charSets[f]));
            TEXTMETRICA tm{};
            ASSERT_TRUE(GetTextMetricsA(target.dc(), &tm));
            EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
            EXPECT_GT(tm.tmAscent, tm.tmDescent);
            EXPECT_GE(tm.tmDescent, 1);
            // A negative height asks for the em: -16 must give tmHeight - tmInternalLeading == 16,
            // however tall the cell becomes. A positive one asks for the whole cell: 16 must give
            // tmHeight == 16, and the em is what remains after the internal leading.
            if (height < 0)
                EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -height) << "em height";
            else
                EXPECT_EQ(tm.tmHeight, height) << "cell height";
            EXPECT_GT(tm.tmAveCharWidth, 0);
            EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
        }
}

TEST(Fonts, NinePointSimSunAndTwelvePixelGulimHavePlausibleMetrics)
{
    MemoryDc target(8, 8);
    struct Case {
        const char* face;
        BYTE charSet;
        LONG height;
        const char* wide;  // one full-width character
    };
    // 9 points at 96 dpi is a 12-pixel em.
    const Case cases[] = {{"SimSun", GB2312_CHARSET, -12, "中"},
                          {"Gulim", HANGUL_CHARSET, -12, "가"},
                          {"굴림", HANGUL_CHARSET, 12, "가"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        // Picks the page that can spell the row's native text. It must stay in force for both
        // conversions below, the face name in Describe and the sample character in InCodePage.
        CodePageScope codePage(c.charSet == GB2312_CHARSET ? 936 : 949);
        SelectedFont font(target.dc(), Describe(c.face, c.height, c.charSet));
        TEXTMETRICA tm{};
        ASSERT_TRUE(GetTextMetricsA(target.dc(), &tm));
        EXPECT_GE(tm.tmHeight, 12);
        EXPECT_LE(tm.tmHeight, 20);
        EXPECT_GE(tm.tmAveCharWidth, 4);
        EXPECT_LE(tm.tmAveCharWidth, 9);
        EXPECT_EQ(tm.tmCharSet, c.charSet);
        const std::string wide = InCodePage(c.wide);
        SIZE size{};
        // The length is in bytes: each sample is one character of two bytes in its code page.
        ASSERT_TRUE(GetTextExtentPoint32A(target.dc(), wide.data(), 2, &size));
        const LONG em = tm.tmHeight - tm.tmInternalLeading;
        EXPECT_NEAR(size.cx, em, 2) << "a full-width character is about an em wide";
        // This bound matters for the row with a positive height. There 12 is the cell, so the em
        // loses the internal leading and may be smaller than 12, but not below 9. The rows at -12
        // have an em of 12.
        EXPECT_GE(em, 9);
        EXPECT_EQ(size.cy, tm.tmHeight);
    }
}

TEST(Fonts, ExtentsGrowWithTheTextAndTheHeight)
{
    MemoryDc target(8, 8);
    int previousWidth = 0;
    // The heights run from small to large because each full-text width is compared with that of
    // the previous round through previousWidth.
    for (LONG height : {-10, -14, -20, -30}) {
        SCOPED_TRACE(height);
        SelectedFont font(target.dc(), Describe("굴림", height, HANGUL_CHARSET));
        const std::string text = InCodePage("가나다 abc");
        // Starts below zero so that the empty prefix, whose width may be 0, still passes the
        // strictly greater check.
        int previous = -1;
        for (int count = 0; count <= static_cast<int>(text.size()); ++count) {
            // The text is three double-byte characters followed by four single bytes, ten bytes in
            // all. Counts 1, 3 and 5 would end after a lead byte and are skipped, so the prefixes
            // measured are 0, 2, 4, 6, 7, 8, 9 and 10 bytes long.
            if (count > 0 && static_cast<unsigned char>(text[count - 1]) >= 0x81 &&
                count < 6 && count % 2 == 1)
                continue;  // half a double-byte character
            SIZE size{};
            ASSERT_TRUE(GetTextExtentPoint32A(target.dc(), text.data(), count, &size));
            EXPECT_GT(size.cx, previous) << count << " bytes";
            previous = size.cx;
            TEXTMETRICA tm{};
            ASSERT_TRUE(GetTextMetricsA(target.dc(), &tm));
            EXPECT_EQ(size.cy, tm.tmHeight);
        }
        EXPECT_GT(previous, previousWidth) << "a taller font is wider";
        previousWidth = previous;
    }
}

TEST(Fonts, ADoubleByteCharacterMeasuresOnceAndCharWidthsAgreeWithExtents)
{
    MemoryDc target(8, 8);
    SelectedFont font(target.dc(), Describe("굴림", -16, HANGUL_CHARSET));
    const std::string one = InCodePage("한");
    const std::string two = InCodePage("한한");
    SIZE a{}, b{};
    ASSERT_TRUE(GetTextExtentPoint32A(target.dc(), one.data(), 2, &a));
    ASSERT_TRUE(GetTextExtentPoint32A(target.dc(), two.data(), 4, &b));
    EXPECT_EQ(b.cx, 2 * a.cx);

    // GetCharWidthA takes an inclusive range and writes one width per code, so 'A' to 'Z' needs 26
    // entries, with widths[i] belonging to 'A' + i.
    int widths[26] = {};
    ASSERT_TRUE(GetCharWidthA(target.dc(), 'A', 'Z', widths));
    for (int i = 0; i < 26; ++i) {
        const char letter = static_cast<char>('A' + i);
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32A(target.dc(), &letter, 1, &size));
        EXPECT_EQ(widths[i], size.cx) << letter;
    }
    EXPECT_FALSE(GetCharWidthA(target.dc(), 'Z', 'A', widths)) << "a reversed range";
    EXPECT_FALSE(GetCharWidthA(target.dc(), 0, 1, nullptr));
}

TEST(Fonts, LeadBytesFollowTheSystemCodePage)
{
    struct Case {
        std::uint32_t codePage;
        BYTE byte;
        BOOL lead;
    };
    // The rows sit on the edges of the lead-byte ranges. Code page 949 has one range, 0x81 to
    // 0xFE. Code page 932 has two, and 0xA0 lies in the gap after 0x9F and before 0xE0. Code page
    // 1252 is single-byte, so even a high byte such as 0xC4 leads nothing.
    const Case cases[] = {
        {949, 0x80, FALSE}, {949, 0x81, TRUE},  {949, 0xB0, TRUE},  {949, 0xFE, TRUE},
        {949, 0xFF, FALSE}, {949, 'A', FALSE},  {936, 0x81, TRUE},  {950, 0xA4, TRUE},
        {932, 0x9F, TRUE},  {932, 0xA0, FALSE}, {932, 0xE0, TRUE},  {1252, 0xC4, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.codePage) + " " + std::to_string(c.byte));
        CodePageScope codePage(c.codePage);
        EXPECT_EQ(IsDBCSLeadByte(c.byte), c.lead);
    }
}

TEST(Fonts, DoubleByteCodesHaveCharWidthsToo)
{
    MemoryDc target(8, 8);
    SelectedFont font(target.dc(), Describe("굴림", -16, HANGUL_CHARSET));
    const std::string han = InCodePage("한");
    // GetCharWidthA takes a double-byte character as one number with the lead byte on top. The
    // sample's bytes C7 D1 in code page 949 become 0xC7D1, whereas the extent call below takes the
    // same two bytes in string order.
    const UINT code = lc::LoadBE16(han.data());   // lead byte high
    int widths[2] = {};
    ASSERT_TRUE(GetCharWidthA(target.dc(), code, code, widths));
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(target.dc(), han.data(), 2, &size));
    EXPECT_EQ(widths[0], size.cx);
    // 0xA1A1 is the full-width space of the Korean code page: an em wide.
    ASSERT_TRUE(GetCharWidthA(target.dc(), 0xA1A1, 0xA1A2, widths));
    EXPECT_NEAR(widths[0], 16, 1);
    EXPECT_GT(widths[1], 0);
    // The range ends one past the largest 16-bit code and must be refused as a whole. The array
    // holds only two widths, so the refusal has to come before anything is written.
    EXPECT_FALSE(GetCharWidthA(target.dc(), 0, 0x10000, widths));
}

TEST(Fonts, AWidthAskedForSetsTheAverageAndScalesTheAdvances)
{
    MemoryDc target(8, 8);
    const char text[] = "Scaled horizontally";
    SIZE natural{};
    LONG naturalAverage = 0;
    {
        SelectedFont font(target.dc(), Describe("DejaVu Sans", -20, ANSI_CHARSET));
        ASSERT_TRUE(GetTextExtentPoint32A(target.dc(), text, 19, &natural));
        TEXTMETRICA tm{};
        ASSERT_TRUE(GetTextMetricsA(target.dc(), &tm));
        naturalAverage = tm.tmAveCharWidth;
    }
    // The halves and doubles are whole numbers, so an average of 11 gives widths 5 and 22. That is
    // why the expected extent below uses the real ratio, 5/11 in that case, and not one half.
    for (LONG width : {naturalAverage / 2, naturalAverage * 2}) {
        SCOPED_TRACE(width);
        LOGFONTA lf = Describe("DejaVu Sans", -20, ANSI_CHARSET);
        lf.lfWidth = width;
        SelectedFont font(target.dc(), lf);
        TEXTMETRICA tm{};
        ASSERT_TRUE(GetTextMetricsA(target.dc(), &tm));
        EXPECT_EQ(tm.tmAveCharWidth, width);
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20) << "the height stays";
        SIZE scaled{};
        ASSERT_TRUE(GetTextExtentPoint32A(target.dc(), text, 19, &scaled));
        // The cast makes the whole product floating-point, so the ratio is not cut to an integer.
        // The tolerance of 15 percent plus 3 units leaves room for averages and advances that are
        // whole numbers.
        const double expected = natural.cx * static_cast<double>(width) / naturalAverage;
        EXPECT_NEAR(scaled.cx, expected, expected * 0.15 + 3);
    }
}

TEST(Fonts, KerningPairsComeFromTheFacesKerningTable)
{
    MemoryDc target(8, 8);
    {
        SelectedFont font(target.dc(), Describe("DejaVu Sans", -20, ANSI_CHARSET));
        // With no buffer the call returns the number of pairs, which sizes the vector. The second
        // call must then fill exactly that many.
        const DWORD n = GetKerningPairsA(target.dc(), 0, nullptr);
        ASSERT_GT(n, 0u);
        std::vector<KERNINGPAIR> pairs(n);
        ASSERT_EQ(GetKerningPairsA(target.dc(), n, pairs.data()), n);
        bool av = false;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            EXPECT_NE(pairs[i].iKernAmount, 0);
            if (i > 0) {
                // Orders pairs by first code, then second: A and V give 65 * 256 + 86 = 16726, and
                // A and W give 16727. The strict comparison also rules out a pair listed twice.
                // The key keeps this order as long as the second code is below 256.
                const auto key = [](const KERNINGPAIR& p) { return p.wFirst * 256 + p.wSecond; };
                EXPECT_LT(key(pairs[i - 1]), key(pairs[i]));
            }
            if (pairs[i].wFirst == 'A' && pairs[i].wSecond == 'V') {
                av = true;
                EXPECT_LT(pairs[i].iKernAmount, 0) << "A and V move closer";
            }
        }
        EXPECT_TRUE(av);
        KERNINGPAIR two[2] = {};
        // The array has room for two pairs although the face has more, so the count passed in must
        // limit what is written. The return value is then the number copied, not the total.
        EXPECT_EQ(GetKerningPairsA(target.dc(), 2, two), 2u) << "at most as many as asked";
        EXPECT_EQ(two[0].wFirst, pairs[0].wFirst);
    }
    SelectedFont coding(target.dc(), Describe("NanumGothicCoding", -20, HANGUL_CHARSET));
    EXPECT_EQ(GetKerningPairsA(target.dc(), 0, nullptr), 0u) << "a face that does not kern";
    EXPECT_EQ(GetKerningPairsA(0, 0, nullptr), 0u);
}

TEST(Fonts, ExtentEdgeCases)
{
    MemoryDc target(8, 8);
    // Starting from -1 shows that the call really writes a zero width and does not just leave the
    // structure alone.
    SIZE size{-1, -1};
    ASSERT_TRUE(GetTextExtentPoint32A(target.dc(), nullptr, 0, &size));
    EXPECT_EQ(size.cx, 0);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(target.dc(), &tm));
    EXPECT_EQ(size.cy, tm.tmHeight) << "an empty string is one line high";
    EXPECT_EQ(tm.tmHeight, 16) << "a new DC has the system font, a 16-pixel cell";
    // A negative count is an error here and does not mean "measure up to the NUL". A null string
    // is accepted above only because its count is 0; with a count of 2 it is refused.
    EXPECT_FALSE(GetTextExtentPoint32A(target.dc(), "abc", -1, &size));
    EXPECT_FALSE(GetTextExtentPoint32A(target.dc(), nullptr, 2, &size));
    EXPECT_FALSE(GetTextExtentPoint32A(target.dc(), "abc", 3, nullptr));
    // A lead byte cut off by the end of the string still measures as a character.
    const std::string cut = InCodePage("한").substr(0, 1);
    ASSERT_TRUE(GetTextExtentPoint32A(target.dc(), cut.data(), 1, &size));
    EXPECT_GT(size.cx, 0);
}

TEST(Fonts, MetricsAndExtentsFollowTheMapMode)
{
    MemoryDc target(8, 8);
    const char text[] = "Leading lines";
    SIZE pixels{};
    {
        SelectedFont font(target.dc(), Describe("DejaVu Sans", -16, ANSI_CHARSET));
        ASSERT_TRUE(GetTextExtentPoint32A(target.dc(), text, 13, &pixels));
    }
    // 16 pixels at 96 dpi are 240 twips: the same face at the same device size.
    ASSERT_EQ(SetMapMode(target.dc(), MM_TWIPS), MM_TEXT);
    SelectedFont font(target.dc(), Describe("DejaVu Sans", -240, ANSI_CHARSET));
    SIZE twips{};
    ASSERT_TRUE(GetTextExtentPoint32A(target.dc(), text, 13, &twips));
    // There are 1440 twips to the inch, so one pixel at 96 dpi is 15 twips and the 240-twip em is
    // 16 pixels. The extents must be exact multiples, which means the text is measured in device
    // pixels and then converted. Both stay positive although the y axis of MM_TWIPS points up.
    EXPECT_EQ(twips.cx, pixels.cx * 15);
    EXPECT_EQ(twips.cy, pixels.cy * 15);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(target.dc(), &tm));
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 240);
}

TEST(Fonts, TheFaceNameIsReportedInTheCodePage)
{
    MemoryDc target(8, 8);
    {
        SelectedFont font(target.dc(), Describe("굴림", -12, HANGUL_CHARSET));
        char name[32] = {};
        const std::string expected = InCodePage("굴림");
        // Without a buffer the result is the size needed, NUL included; with one it is the number
        // of bytes copied, NUL excluded. For this name of four bytes the answers are 5 and 4.
        EXPECT_EQ(GetTextFaceA(target.dc(), 0, nullptr), static_cast<int>(expected.size() + 1));
        EXPECT_EQ(GetTextFaceA(target.dc(), sizeof name, name), static_cast<int>(expected.size()));
        EXPECT_EQ(std::string(name), expected) << "the stand-in answers to the face asked for";
        // A buffer with room for one and a half characters gets the whole first one only.
        char small[4] = {'x', 'x', 'x', 'x'};
        // Of the four bytes one is kept for the NUL, which leaves three. The second character
        // would be split, so only two bytes are copied. The x filling shows that the NUL is really
        // written after them, since the string read back must end there.
        EXPECT_EQ(GetTextFaceA(target.dc(), 4, small), 2);
        EXPECT_EQ(std::string(small), expected.substr(0, 2));
        EXPECT_EQ(GetTextFaceA(target.dc(), 0, name), 0) << "no room for the NUL";
    }
    {
        SelectedFont font(target.dc(), Describe("@바탕", -12, HANGUL_CHARSET));
        char name[32] = {};
        ASSERT_GT(GetTextFaceA(target.dc(), sizeof name, name), 0);
        EXPECT_EQ(std::string(name), InCodePage("@바탕")) << "a vertical variant keeps its mark";
    }
    SelectedFont font(target.dc(), Describe("DejaVu Sans Mono", -12, ANSI_CHARSET));
    char name[32] = {};
    ASSERT_GT(GetTextFaceA(target.dc(), sizeof name, name), 0);
    EXPECT_STREQ(name, "DejaVu Sans Mono");
}

TEST(Fonts, DialogBaseUnitsComeFromTheFont)
{
    SIZE system{};
    ASSERT_EQ(lc::win::GetFontBaseUnits(0, &system), lc::kNoErr);
    const LONG packed = GetDialogBaseUnits();
    // GetDialogBaseUnits packs the width in the low word and the height in the high word. Both
    // must equal what GetFontBaseUnits reports for a zero font handle.
    EXPECT_EQ(packed & 0xFFFF, system.cx);
    EXPECT_EQ((packed >> 16) & 0xFFFF, system.cy);
    EXPECT_EQ(system.cy, 16);
    EXPECT_GE(system.cx, 5);
    EXPECT_LE(system.cx, 10);

    // The base width is the average advance of the 52 Latin letters.
    MemoryDc target(8, 8);
    const LOGFONTA lf = Describe("굴림", -12, HANGUL_CHARSET);
    SelectedFont font(target.dc(), lf);
    SIZE units{};
    ASSERT_EQ(lc::win::GetFontBaseUnits(font.font(), &units), lc::kNoErr);
    const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE all{};
    ASSERT_TRUE(GetTextExtentPoint32A(target.dc(), letters, 52, &all));
    // Adding 26, half of 52, rounds the average to the nearest unit: a total of 338 gives 364 / 52
    // = 7, while 337 gives 363 / 52, which is cut to 6.
    EXPECT_EQ(units.cx, (all.cx + 26) / 52);
    EXPECT_EQ(units.cy, all.cy);

    LOGFONTA bigger = lf;
    bigger.lfHeight = -24;
    const HFONT big = CreateFontIndirectA(&bigger);
    SIZE bigUnits{};
    // This font is never selected into a DC, so the base units must be obtainable from the font
    // handle alone.
    ASSERT_EQ(lc::win::GetFontBaseUnits(big, &bigUnits), lc::kNoErr);
    EXPECT_GT(bigUnits.cx, units.cx);
    EXPECT_GT(bigUnits.cy, units.cy);
    EXPECT_TRUE(DeleteObject(big));
    EXPECT_EQ(lc::win::GetFontBaseUnits(font.font(), nullptr), lc::kErrRefused);
}

TEST(Fonts, FontObjectsFollowTheDrawingObjectRules)
{
    const LOGFONTA lf = Describe("돋움", -13, HANGUL_CHARSET, FW_BOLD);
    const HFONT font = CreateFontIndirectA(&lf);
    ASSERT_NE(font, 0u);
    EXPECT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));
    EXPECT_EQ(GetObjectA(font, 0, nullptr), static_cast<int>(sizeof(LOGFONTA)));
    LOGFONTA back{};
    EXPECT_EQ(GetObjectA(font, sizeof back, &back), static_cast<int>(sizeof(LOGFONTA)));
    // Comparing whole structures is meaningful because Describe starts from a zeroed LOGFONTA, so
    // the bytes after the face name are zero and must come back as zero too.
    EXPECT_EQ(std::memcmp(&back, &lf, sizeof lf), 0);
    EXPECT_EQ(GetObjectA(font, sizeof back - 1, &back), 0) << "a short buffer";

    MemoryDc target(8, 8);
    const HGDIOBJ first = SelectObject(target.dc(), font);
    EXPECT_EQ(first, GetStockObject(SYSTEM_FONT)) << "a new DC's font is the system font";
    // A font cannot be deleted while a DC has it selected. Selecting the old font back returns
    // this one and releases it, and only then does the deletion succeed.
    EXPECT_FALSE(DeleteObject(font)) << "selected";
    EXPECT_EQ(SelectObject(target.dc(), first), font);
    EXPECT_TRUE(DeleteObject(font));

    // Stock fonts exist and are never deleted.
    for (int index : {SYSTEM_FONT, DEFAULT_GUI_FONT, ANSI_VAR_FONT, ANSI_FIXED_FONT,
                      OEM_FIXED_FONT, SYSTEM_FIXED_FONT, DEVICE_DEFAULT_FONT}) {
        SCOPED_TRACE(index);
        const HGDIOBJ stock = GetStockObject(index);
        ASSERT_NE(stock, 0u);
        EXPECT_EQ(GetObjectType(stock), static_cast<DWORD>(OBJ_FONT));
        // Deleting a stock object reports success but has no effect: the same index must still
        // give the same handle afterwards.
        EXPECT_TRUE(DeleteObject(stock));
        EXPECT_EQ(GetStockObject(index), stock);
    }
    EXPECT_EQ(GetStockObject(9), 0u) << "an index without a stock object";
    EXPECT_EQ(GetStockObject(15), 0u);
    EXPECT_EQ(CreateFontIndirectA(nullptr), 0u);

    // CreateFontA makes the same description.
    const HFONT same = CreateFontA(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, HANGUL_CHARSET, 0, 0, 0, 0,
                                   lf.lfFaceName);
    LOGFONTA made{};
    ASSERT_EQ(GetObjectA(same, sizeof made, &made), static_cast<int>(sizeof made));
    // The zeros given to CreateFontA stand for the fields that Describe left at zero, so the two
    // descriptions must match byte for byte.
    EXPECT_EQ(std::memcmp(&made, &lf, sizeof lf), 0);
    EXPECT_TRUE(DeleteObject(same));
}

TEST(Fonts, AStaleFontIsRefused)
{
    const LOGFONTA lf = Describe("Gulim", -12, HANGUL_CHARSET);
    const HFONT font = CreateFontIndirectA(&lf);
    ASSERT_TRUE(DeleteObject(font));
    // The DC is made after the deletion, so the objects created with it must not answer to the old
    // font handle either.
    MemoryDc target(8, 8);
    EXPECT_EQ(SelectObject(target.dc(), font), 0u);
    EXPECT_FALSE(DeleteObject(font));
    LOGFONTA back{};
    EXPECT_EQ(GetObjectA(font, sizeof back, &back), 0);
    EXPECT_EQ(GetObjectType(font), 0u);
    SIZE units{};
    EXPECT_EQ(lc::win::GetFontBaseUnits(font, &units), lc::kErrBadHandle);
    // Null outputs do not hide the bad handle: the error reported is still that of the handle.
    EXPECT_EQ(lc::win::GetFontMatch(font, nullptr, nullptr), lc::kErrBadHandle);
    // The DC still has its own font.
    TEXTMETRICA tm{};
    EXPECT_TRUE(GetTextMetricsA(target.dc(), &tm));
    // A brush is not a font.
    const HGDIOBJ brush = GetStockObject(WHITE_BRUSH);
    // The brush handle is valid, so this checks the object's type and not just its existence; the
    // error is the same as for a stale handle.
    EXPECT_EQ(lc::win::GetFontBaseUnits(brush, &units), lc::kErrBadHandle);
}

TEST(Fonts, MetricsOfAStaleDcOrAnInformationContext)
{
    const HDC dc = CreateCompatibleDC(0);
    ASSERT_TRUE(DeleteDC(dc));
    TEXTMETRICA tm{};
    EXPECT_FALSE(GetTextMetricsA(dc, &tm));
    char name[8];
    EXPECT_EQ(GetTextFaceA(dc, sizeof name, name), 0);
    SIZE size{};
    EXPECT_FALSE(GetTextExtentPoint32A(dc, "a", 1, &size));

    const HDC ic = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_TRUE(GetTextMetricsA(ic, &tm));
    EXPECT_EQ(tm.tmHeight, 16);
    EXPECT_TRUE(GetTextExtentPoint32A(ic, "abc", 3, &size));
    EXPECT_GT(size.cx, 0);
    EXPECT_TRUE(DeleteDC(ic));
}

}  // namespace

namespace {

// One enumerated face, copied out of the structures the callback receives so that the tests can
// look at it after the enumeration has ended.
struct Listed {
    std::string face;  // code-page bytes
    BYTE charSet;
    LONG weight;
    bool italic;
    DWORD type;
    LONG height;
    UINT sizeEm;
};

// Receives the faces through the callback's LPARAM. The default of -1 never equals a number of
// faces, so the enumeration runs to its end unless a test sets a limit.
struct Collector {
    std::vector<Listed> faces;
    int stopAfter = -1;
};

// Each call appends one face and returns 0 to stop or 1 to go on. With stopAfter at 3, the third
// call stores its face first and then returns 0, so exactly three are kept.
int Collect(const LOGFONTA* lf, const TEXTMETRICA* tm, DWORD type, LPARAM data)
{
    auto* collector = reinterpret_cast<Collector*>(data);
    // The downcast is valid only if the enumeration passes a NEWTEXTMETRICA behind the TEXTMETRICA
    // pointer; the em size is read from that larger structure.
    const auto* ntm = static_cast<const NEWTEXTMETRICA*>(tm);
    collector->faces.push_back(Listed{lf->lfFaceName, lf->lfCharSet, lf->lfWeight,
                                      lf->lfItalic != 0, type, tm->tmHeight, ntm->ntmSizeEM});
    return static_cast<int>(collector->faces.size()) == collector->stopAfter ? 0 : 1;
}

// Compares names byte for byte, so the face must be spelt in the code page that was in force
// during the enumeration. The pointer returned refers into the collector's vector and holds only
// until another face is added.
const Listed* FindListed(const Collector& c, const std::string& face, BYTE charSet)
{
    for (const Listed& l : c.faces)
        if (l.face == face && l.charSet == charSet)
            return &l;
    return nullptr;
}

TEST(FontEnumeration, ListsInstalledFamiliesAndTheStandInsByCharacterSet)
{
    MemoryDc target(8, 8);
    Collector all;
    EXPECT_EQ(EnumFontFamiliesA(target.dc(), nullptr, &Collect, reinterpret_cast<LPARAM>(&all)), 1);
    struct Case {
        const char* face;
        BYTE charSet;
        const char* family;  // what the description selects back
    };
    const Case cases[] = {
        {"NanumGothic", HANGUL_CHARSET, "NanumGothic"},
        {"NanumMyeongjo", HANGUL_CHARSET, "NanumMyeongjo"},
        {"DejaVu Sans", ANSI_CHARSET, "DejaVu Sans"},
        {"Noto Serif CJK SC", GB2312_CHARSET, "Noto Serif CJK SC"},
        {"굴림", HANGUL_CHARSET, "NanumGothic"},
        {"바탕", HANGUL_CHARSET, "NanumMyeongjo"},
        {"SimSun", GB2312_CHARSET, "Noto Serif CJK SC"},  // 宋体 is not in code page 949
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        const Listed* listed = FindListed(all, InCodePage(c.face), c.charSet);
        ASSERT_NE(listed, nullptr);
        EXPECT_EQ(listed->type, TRUETYPE_FONTTYPE);
        EXPECT_EQ(listed->height, 16);
        EXPECT_GT(listed->sizeEm, 0u);
        EXPECT_EQ(listed->weight, FW_NORMAL);
        EXPECT_FALSE(listed->italic);
        // Builds a new description from nothing but the listed name, character set and height.
        // Creating a font from it must lead back to the expected family, so every listed name
        // tested here is also one that can be asked for.
        LOGFONTA lf{};
        std::memcpy(lf.lfFaceName, listed->face.data(), listed->face.size());
        lf.lfCharSet = listed->charSet;
        lf.lfHeight = listed->height;
        const HFONT font = CreateFontIndirectA(&lf);
        EXPECT_EQ(FamilyOf(font), c.family);
        EXPECT_TRUE(DeleteObject(font));
    }
    EXPECT_EQ(FindListed(all, InCodePage("Gulim"), HANGUL_CHARSET), nullptr)
        << "a stand-in is listed once, under its own script's name";

    // Where the code page spells the native name, that is the one listed.
    CodePageScope chinese(936);
    // The scope opened above lasts to the end of the test, so the name searched for below is
    // converted in the same code page as the names listed here.
    Collector inChinese;
    EnumFontFamiliesA(target.dc(), nullptr, &Collect, reinterpret_cast<LPARAM>(&inChinese));
    EXPECT_NE(FindListed(inChinese, InCodePage("宋体"), GB2312_CHARSET), nullptr);
}

TEST(FontEnumeration, OneFamilyListsItsStylesAndTheCallbackCanStop)
{
    MemoryDc target(8, 8);
    Collector styles;
    EXPECT_EQ(EnumFontFamiliesA(target.dc(), "DejaVu Sans", &Collect,
                                reinterpret_cast<LPARAM>(&styles)),
              1);
    ASSERT_GE(styles.faces.size(), 4u);
    EXPECT_EQ(styles.faces[0].weight, FW_NORMAL) << "the regular style first";
    EXPECT_FALSE(styles.faces[0].italic);
    bool bold = false, italic = false;
    for (const Listed& l : styles.faces) {
        EXPECT_EQ(l.face, "DejaVu Sans");
        bold = bold || l.weight == FW_BOLD;
        italic = italic || l.italic;
    }
    EXPECT_TRUE(bold);
    EXPECT_TRUE(italic);

    // A stand-in's styles are listed under the name asked for.
    Collector standIn;
    const std::string gulim = InCodePage("굴림");
    EnumFontsA(target.dc(), gulim.c_str(), &Collect, reinterpret_cast<LPARAM>(&standIn));
    ASSERT_FALSE(standIn.faces.empty());
    EXPECT_EQ(standIn.faces[0].face, gulim);

    Collector none;
    // Finding nothing is not an error: the callback is never called and the result is still 1. A
    // result of 0 comes from a callback that stops, a null callback or a stale DC, as the calls
    // below show.
    EXPECT_EQ(EnumFontFamiliesA(target.dc(), "No Such Family", &Collect,
                                reinterpret_cast<LPARAM>(&none)),
              1);
    EXPECT_TRUE(none.faces.empty());

    Collector stopping;
    stopping.stopAfter = 3;
    EXPECT_EQ(EnumFontFamiliesA(target.dc(), nullptr, &Collect,
                                reinterpret_cast<LPARAM>(&stopping)),
              0);
    EXPECT_EQ(stopping.faces.size(), 3u);

    EXPECT_EQ(EnumFontFamiliesA(target.dc(), nullptr, nullptr, 0), 0);
    const HDC gone = CreateCompatibleDC(0);
    DeleteDC(gone);
    // Uses the collector that is still empty from the unknown family, so the check after it proves
    // that a stale DC leads to no callback at all.
    EXPECT_EQ(EnumFontFamiliesA(gone, nullptr, &Collect, reinterpret_cast<LPARAM>(&none)), 0);
    EXPECT_TRUE(none.faces.empty());
}

}  // namespace
