/*
 * Checks the double-byte character rules of the CJK scripts against outside references, so the
 * expected values are not copied from the code under test. The first tests walk whole code pages,
 * decode each code with iconv and compare classification and conversion results as Unicode
 * characters; the kana test also takes its compositions from the Unicode character database. The
 * later fixtures work on text: collation and sortability under a chosen system code page, then
 * movement by word over a story. The system code page and the code-page tables outlive a single
 * test, so the fixtures set them up and put them back.
 */
#include "compose/CjkChars.h"

#include "compose/CodePages.h"
#include "compose/tests/CodePageOracle.h"
#include "compose/tests/JapaneseStoryFixture.h"

#include "foundation/DoubleByte.h"
#include "foundation/ResourceStrings.h"
#include "foundation/Scripts.h"
#include "platform/base/CodePage.h"
#include "platform/resources/Resources.h"
#include "text/Paragraphs.h"
#include "text/tests/OpenStoryFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lc::kScriptJapanese;
using lc::kScriptKorean;
using lc::kScriptSimplifiedChinese;
using lc::kScriptTraditionalChinese;

// Ties a script id, as the code under test takes it, to the name iconv knows its code page by.
struct ScriptPage {
    std::int16_t script;
    const char* codePage;
};
constexpr ScriptPage kPages[] = {{kScriptJapanese, "CP932"},
                                 {kScriptKorean, "CP949"},
                                 {kScriptSimplifiedChinese, "CP936"},
                                 {kScriptTraditionalChinese, "CP950"}};

// Every double-byte code the code page reads as one character, with that character.
std::vector<std::pair<std::uint16_t, char32_t>> AllCodes(CodePageOracle& oracle)
{
    // The loops span a wider range than any one page uses. Decode returns 0 for unassigned pairs
    // and for codes that read as more than one character, and those are dropped.
    std::vector<std::pair<std::uint16_t, char32_t>> codes;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const auto code = static_cast<std::uint16_t>(lead << 8 | trail);
            if (const char32_t u = oracle.Decode(code); u != 0)
                codes.emplace_back(code, u);
        }
    return codes;
}

bool In(char32_t u, char32_t first, char32_t last) { return u >= first && u <= last; }

// Expected answers come from the decoded character, never from the code, because distances in a
// code page differ from those in Unicode: full-width A and a are 0x8260 and 0x8281 in CP932, 0x21
// apart, but U+FF21 and U+FF41, 0x20 apart.
TEST(CjkChars, PredicatesMatchEveryCodeOfTheCodePages)
{
    for (const ScriptPage page : kPages) {
        CodePageOracle oracle(page.codePage);
        ASSERT_TRUE(oracle.Ok()) << page.codePage;
        const auto codes = AllCodes(oracle);
        // Without this floor, an oracle that decoded almost nothing would let the loop below pass
        // with hardly a check made.
        ASSERT_GT(codes.size(), 7000u) << page.codePage;
        const bool japanese = page.script == kScriptJapanese;
        int digits = 0;
        for (const auto& [code, u] : codes) {
            const bool digit = In(u, 0xFF10, 0xFF19);
            digits += digit;
            // The full-width stop and comma count as numerals for Japanese alone. They are kept
            // out of the digit count, which must end at ten for each page.
            const bool stopOrComma = japanese && (u == 0xFF0E || u == 0xFF0C);
            ASSERT_EQ(IsNumeralChar(page.script, code, 0) != 0, digit || stopOrComma)
                << page.codePage << std::hex << " " << code;
            const bool upper = japanese && In(u, 0xFF21, 0xFF3A);
            const bool lower = japanese && In(u, 0xFF41, 0xFF5A);
            ASSERT_EQ(IsFullWidthUpper(page.script, code) != 0, upper) << std::hex << code;
            ASSERT_EQ(IsFullWidthLower(page.script, code) != 0, lower) << std::hex << code;
            // One request swaps case both ways. For the other scripts upper and lower are false,
            // so even their full-width letters must come back unchanged.
            const char32_t cased = oracle.Decode(ConvertCharCase(code, page.script, kConvertCase));
            ASSERT_EQ(cased, upper ? u + 0x20 : lower ? u - 0x20 : u) << std::hex << code;
            // Hiragana U+3041-3093 and katakana U+30A1-30F3 are 0x60 apart.
            const bool hiragana = japanese && In(u, 0x3041, 0x3093);
            // The range stops at U+30F3: CP932 also has U+30F4 to U+30F6, but no hiragana for
            // them, so they must convert to themselves.
            const bool katakana = japanese && In(u, 0x30A1, 0x30F3);
            ASSERT_EQ(oracle.Decode(ConvertCharCase(code, page.script, kConvertToKatakana)),
                      hiragana ? u + 0x60 : u)
                << std::hex << code;
            ASSERT_EQ(oracle.Decode(ConvertCharCase(code, page.script, kConvertToHiragana)),
                      katakana ? u - 0x60 : u)
                << std::hex << code;
        }
        EXPECT_EQ(digits, 10) << page.codePage;
        for (std::int16_t i = 0; i < 10; ++i)
            EXPECT_EQ(oracle.Decode(GetNumeralChar(page.script, i, 0)), U'０' + i);
        // The numeral forms: zero to nine, ten and hundred.
        const std::u32string han = U"一二三四五六七八九十百";
        const char32_t zero = oracle.Decode(GetNumeralChar(page.script, 0, kNumeralAlt));
        EXPECT_TRUE(zero == U'〇' || zero == U'零') << page.codePage;
        // Here the argument is an index, not a value: 10 gives the sign for ten, but 11 gives the
        // one for hundred. The string has no zero, hence i - 1.
        for (std::int16_t i = 1; i < 12; ++i) {
            const std::uint16_t form = GetNumeralChar(page.script, i, kNumeralAlt);
            EXPECT_EQ(oracle.Decode(form), han[static_cast<std::size_t>(i - 1)]) << page.codePage;
            EXPECT_EQ(IsNumeralChar(page.script, form, kNumeralAlt), 1);
            // The Han forms are numerals only when kNumeralAlt is asked for.
            EXPECT_EQ(IsNumeralChar(page.script, form, 0), 0);
        }
        // The first index past each set, 12 for the Han forms and 10 for the digits, gives 0.
        EXPECT_EQ(GetNumeralChar(page.script, 12, kNumeralAlt), 0);
        EXPECT_EQ(GetNumeralChar(page.script, 10, 0), 0);
    }
    EXPECT_EQ(GetNumeralChar(kScriptKorean, 5, 0), 0xA3B5);
    EXPECT_EQ(GetNumeralChar(0, 5, 0), 0);
}

TEST(CjkChars, HalfWidthKanaMatchTheUnicodeForms)
{
    UnicodeDatabase unicode;
    if (!unicode.Load())
        GTEST_SKIP() << "unicode-data is not installed";
    CodePageOracle cp932("CP932");
    ASSERT_TRUE(cp932.Ok());
    // The full-width forms of the marks alone are the spacing marks.
    const auto wide = [&unicode](char32_t half) {
        // U+FF9E and U+FF9F decompose to the combining marks U+3099 and U+309A, which are mapped
        // here to the spacing marks U+309B and U+309C.
        const char32_t w = unicode.WideOf(half);
        return w == 0x3099 ? char32_t{0x309B} : w == 0x309A ? char32_t{0x309C} : w;
    };
    int marked = 0;
    // 0xA1 to 0xDF are the single-byte half-width codes of CP932. Each is widened and then
    // narrowed again, which must restore the same byte.
    for (int b = 0xA1; b <= 0xDF; ++b) {
        const std::uint8_t text[1] = {static_cast<std::uint8_t>(b)};
        std::uint16_t code = 0;
        std::int16_t length = 0;
        ASSERT_EQ(HalfToFullKana(kScriptJapanese, text, 1, &code, &length), 1) << b;
        EXPECT_EQ(length, 1);
        const char32_t full = wide(cp932.Decode(static_cast<std::uint16_t>(b)));
        EXPECT_EQ(cp932.Decode(code), full) << std::hex << b;
        std::uint8_t back[2] = {};
        ASSERT_EQ(FullToHalfWidthKana(kScriptJapanese, code, back, &length), 1);
        EXPECT_EQ(length, 1);
        EXPECT_EQ(back[0], b);
        for (const std::uint8_t mark : {std::uint8_t{0xDE}, std::uint8_t{0xDF}}) {
            const std::uint8_t pair[2] = {static_cast<std::uint8_t>(b), mark};
            // For example 0xB6 with 0xDE is U+30AB plus U+3099, which composes to U+30AC, so both
            // bytes are consumed. With 0xDC the composition U+30F7 exists in Unicode but not in
            // CP932; Encode gives 0 and only the first byte may be taken.
            const char32_t composed = unicode.Compose(full, mark == 0xDE ? 0x3099 : 0x309A);
            const std::uint16_t expected = composed ? cp932.Encode(composed) : 0;
            ASSERT_EQ(HalfToFullKana(kScriptJapanese, pair, 2, &code, &length), 1);
            if (expected == 0) {
                EXPECT_EQ(length, 1) << std::hex << b << " takes no mark " << int{mark};
                continue;
            }
            ++marked;
            EXPECT_EQ(length, 2);
            EXPECT_EQ(code, expected) << std::hex << b;
            ASSERT_EQ(FullToHalfWidthKana(kScriptJapanese, code, back, &length), 1);
            EXPECT_EQ(length, 2);
            EXPECT_EQ(back[0], b);
            EXPECT_EQ(back[1], mark);
            // The hiragana of a voiced katakana takes the same two bytes, where there is one.
            const std::uint16_t hiragana = ConvertCharCase(code, kScriptJapanese, kConvertToHiragana);
            // U+30F4 has no hiragana in the page and comes back as itself; that code was already
            // checked above.
            if (hiragana != code) {
                ASSERT_EQ(FullToHalfWidthKana(kScriptJapanese, hiragana, back, &length), 1);
                EXPECT_EQ(back[0], b);
            }
        }
    }
    // The voiced ones are five each from the ka, sa, ta and ha rows, plus U+30F4. The total also
    // proves that the marked branch really ran.
    EXPECT_EQ(marked, 26);   // 21 voiced, 5 semi-voiced
    std::uint16_t code = 0;
    std::int16_t length = 0;
    const std::uint8_t ascii[1] = {'A'};
    EXPECT_EQ(HalfToFullKana(kScriptJapanese, ascii, 1, &code, &length), 0);
    EXPECT_EQ(HalfToFullKana(kScriptKorean, ascii, 1, &code, &length), 0);
    std::uint8_t out[2];
    EXPECT_EQ(FullToHalfWidthKana(kScriptJapanese, 0x889F, out, &length), 0);
    EXPECT_EQ(length, 0);
}

// CompareJapanese and IsSortableText take no script, so the code page is set around each test.
// TearDown restores the default even after a test has switched to another page.
class JapaneseTextTest : public testing::Test {
protected:
    void SetUp() override { lc::SetSystemCodePage(932); }
    void TearDown() override { lc::SetSystemCodePage(lc::kDefaultCodePage); }

    static std::string Sjis(const char* utf8)
    {
        std::string out;
        EXPECT_EQ(lc::Utf8ToCodePage(utf8, 932, &out), lc::kNoErr);
        return out;
    }
    // Lengths are passed in bytes, so a full-width kana counts as two and a half-width one as one.
    static std::int16_t Compare(const char* a, const char* b)
    {
        const std::string x = Sjis(a), y = Sjis(b);
        return CompareJapanese(reinterpret_cast<const std::uint8_t*>(x.data()),
                               reinterpret_cast<const std::uint8_t*>(y.data()),
                               static_cast<std::int32_t>(x.size()),
                               static_cast<std::int32_t>(y.size()));
    }
};

TEST_F(JapaneseTextTest, CollationLevels)
{
    struct Case {
        const char* a;
        const char* b;
        std::int16_t order;
    };
    // A level is decided over the whole strings before the next one counts. In the first case the
    // kana tie at level 1 and a before b gives -1, although the voiced kana alone sorts after the
    // plain one. The order is compared exactly, so results must be -1, 0 or 1.
    const Case cases[] = {
        {"がa", "かb", -1},       // voiced and plain kana are equal at level 1
        {"が", "か", 1},          // and differ at level 2
        {"ぱ", "ば", 1},
        {"かなa", "カナb", -1},   // hiragana and katakana are equal at levels 1 and 2
        {"かな", "カナ", -1},     // and differ at level 3 (0x82A9 < 0x834A)
        {"ァ", "ア", 1},          // small kana after large
        {"ャ", "ヤ", 1},
        {"ｶﾞ", "ガ", 1},         // half-width with its mark is the full-width kana up to level 3
        {"ｶﾞa", "ガb", -1},
        {"ab", "AC", -1},         // letters without case
        {"a", "A", 1},
        {"Ａ", "A", 1},           // a full-width letter is its half-width one until level 3
        {"ａｂ", "AC", -1},
        {"abc", "ab", 1},
        {"", "", 0},
        {"かな", "かな", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Compare(c.a, c.b), c.order) << c.a << " : " << c.b;
}

TEST_F(JapaneseTextTest, SortableText)
{
    const auto sortable = [](const std::string& s) {
        return IsSortableText(reinterpret_cast<const std::uint8_t*>(s.data()),
                              static_cast<std::int32_t>(s.size()));
    };
    EXPECT_EQ(sortable(Sjis("かなカナＡａ？abc")), 1);
    // Kanji make a text unsortable under 932.
    EXPECT_EQ(sortable(Sjis("漢字")), 0);
    lc::SetSystemCodePage(949);
    EXPECT_EQ(sortable("\xC7\xD1"), 1);
}

class TextUnitTest : public JapaneseStoryTest {
protected:
    void SetUp() override
    {
        JapaneseStoryTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // tested for here before going on.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(InitCodePageTables(), lc::kNoErr);
        ResetDbcsCache();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse, with the base fixture last.
        ResetDbcsCache();
        ResetCodePageTables();
        JapaneseStoryTest::TearDown();
    }
    std::int32_t Move(std::int32_t from, std::int16_t forward)
    {
        // Starts at -1, which is no position, so a call that fails without writing cannot look
        // like a move to 0.
        std::int32_t out = -1;
        EXPECT_EQ(MoveByTextUnit(m_story->Storage(), from, forward, &out), lc::kNoErr);
        return out;
    }
};

TEST_F(TextUnitTest, WordsSpacesAndBreaks)
{
    // Offsets: abc 0-2, space 3, def 4-6, comma 7, space 8, gh 9-10, return 11, ij 12-13, end 14.
    // A word takes its trailing space along (0 to 4), a comma starts a unit of its own (4 to 7,
    // then 7 to 9), and the return stands alone (11 to 12). At either end the position stays put.
    Append("abc def, gh\rij", 0, 0);
    struct Case {
        std::int32_t from;
        std::int16_t forward;
        std::int32_t to;
    };
    const Case cases[] = {
        {0, 1, 4},  {7, 0, 4},   {4, 1, 7},   {4, 0, 0},   {1, 1, 4},  {7, 1, 9},
        {9, 0, 7},  {9, 1, 11},  {11, 1, 12}, {12, 0, 11}, {14, 1, 14}, {14, 0, 12},
        {0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Move(c.from, c.forward), c.to) << c.from << " " << c.forward;
    // Position 14, the end of the text, is valid; 15 is the first one refused.
    std::int32_t out = 0;
    EXPECT_EQ(MoveByTextUnit(m_story->Storage(), 15, 1, &out), kErrTextUnitPosition);
    EXPECT_EQ(MoveByTextUnit(nullptr, 0, 1, &out), lc::kErrRefused);
}

TEST_F(TextUnitTest, DoubleByteKindsEndWords)
{
    // Positions are byte offsets: three kanji fill 0-5, four hiragana 6-13 and two katakana 14-17,
    // so the units meet at 6 and 14 in both directions.
    std::string text;
    ASSERT_EQ(lc::Utf8ToCodePage("漢字語ひらがなカナ", 932, &text), lc::kNoErr);
    Append(text, 0, 2);
    EXPECT_EQ(Move(0, 1), 6) << "three kanji, then hiragana";
    EXPECT_EQ(Move(6, 1), 14);
    EXPECT_EQ(Move(14, 1), 18);
    EXPECT_EQ(Move(14, 0), 6);
    EXPECT_EQ(Move(6, 0), 0);
    EXPECT_EQ(Move(18, 0), 14);
}

}  // namespace
