/*
 * Checks how page numbers turn into text and how wide that text can become. The plain tests call
 * the single formatters and the width functions directly, while the fixture tests go through
 * FormatPageNumber, which also depends on the system code page and on the loaded resource modules.
 * The fixture therefore sets code page 949 and loads both modules before a test, and undoes this
 * after it. Most checks are tables of cases run through one small helper, with the expected text
 * given in code-page bytes. The width tests use a made-up width table instead of a font, so that
 * each expected sum can be worked out by hand.
 */
#include "foundation/PageNumbers.h"

#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/Resources.h"
#include "resblob/FoundationTestProgram.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace lc {
namespace {

// The special page names come from tests/data/library.lcr (strings 50023-50028).
class PageNumbersTest : public testing::Test {
protected:
    // The old code page is read before 949 replaces it, so that TearDown can put it back. The
    // program module is loaded first because the library's Load takes its handle. A failed
    // ASSERT_EQ leaves SetUp and skips the test body, but TearDown still runs.
    void SetUp() override
    {
        m_codePageBefore = GetSystemCodePage();
        SetSystemCodePage(949);
        const ResBlob blob = FoundationTestProgram();
        ASSERT_EQ(ResLoadModuleMemory(blob.bytes, blob.size, &m_program), kNoErr);
        ASSERT_EQ(m_resources.Load(lc::testpaths::BuildPath("fixtures/foundation/library.rsl"),
                                   m_program),
                  kNoErr);
        m_library = m_resources.Module();
    }

    // Undoes SetUp in reverse: the resources loaded with m_program go before that module itself.
    // EXPECT_EQ does not return on failure, so the code page is restored even when a release goes
    // wrong.
    void TearDown() override
    {
        EXPECT_EQ(m_resources.Release(), kNoErr);
        EXPECT_EQ(ResFreeModule(m_program), kNoErr);
        SetSystemCodePage(m_codePageBefore);
    }

    // Runs FormatPageNumber in a 64-byte buffer and returns the text up to its NUL. The function's
    // own answer goes to result when the caller wants it; its meaning differs between ordinary
    // numbers and named pages, so the tests check it themselves.
    static std::string Format(std::int32_t number, std::int16_t style, bool master = false,
                              const char* prefix = nullptr, std::int32_t* result = nullptr)
    {
        char text[64];
        // Filling the buffer with 'x' keeps leftover zeroes from standing in for a NUL that the
        // function should have written.
        std::memset(text, 'x', sizeof text);
        const std::int32_t answer =
            FormatPageNumber(number, style, prefix, text, sizeof text, master);
        if (result)
            *result = answer;
        return text;
    }

    lc::testres::ScopedResourceModule m_resources;
    HMODULE m_library = kNullHandle;
    HMODULE m_program = kNullHandle;
    std::uint32_t m_codePageBefore = 0;
};

// UTF-8 of a sequence of code points.
std::string Utf8(std::initializer_list<char32_t> codePoints)
{
    std::string text;
    for (const char32_t c : codePoints) {
        // One byte below 0x80, two below 0x800 and three for the rest: U+4E00 becomes E4 B8 80.
        // Code points from 0x10000 up would need four bytes, so they must not be passed.
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

// Lets the tests state double-byte results as code points. A failed conversion is recorded, but
// the test goes on with whatever utf8 then holds.
std::string Decoded(const std::string& bytes, std::uint32_t codePage)
{
    std::string utf8;
    EXPECT_EQ(CodePageToUtf8(bytes, codePage, &utf8), kNoErr);
    return utf8;
}

// Roman numerals by the subtractive pairs, as a check on the digit tables.
std::string RomanBySubtraction(int n)
{
    struct Step { int value; const char* text; };
    // The order must fall, with the subtractive pairs in between, because the loop takes the
    // largest value that still fits. 1994 gives up 1000, 900, 90 and 4 in turn, which makes M, CM,
    // XC and IV. Zero or a negative n matches no step and gives an empty text, so callers add the
    // sign themselves.
    constexpr Step kSteps[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"},
                               {90, "XC"},  {50, "L"},   {40, "XL"}, {10, "X"},   {9, "IX"},
                               {5, "V"},    {4, "IV"},   {1, "I"}};
    std::string text;
    for (const Step& step : kSteps) {
        for (; n >= step.value; n -= step.value)
            text += step.text;
    }
    return text;
}

// Gives a formatter the full kPageNumberTextSize and holds its answer against strlen. A number
// outside the formatter's range must therefore answer 0 together with an empty text.
std::string Formatted(std::int32_t (*format)(std::int32_t, char*, std::size_t), std::int32_t n)
{
    char text[kPageNumberTextSize];
    const std::int32_t length = format(n, text, sizeof text);
    EXPECT_EQ(length, static_cast<std::int32_t>(std::strlen(text)));
    return text;
}

TEST(PageNumberFormatters, RomanMatchesTheSubtractiveRule)
{
    // Thousands are repeated up to four times, so the range runs to 4999, MMMMCMXCIX. ASSERT_EQ
    // stops at the first mismatch instead of reporting thousands of them.
    for (int n = 1; n <= 4999; ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(Formatted(FormatRoman, n), RomanBySubtraction(n));
        ASSERT_EQ(Formatted(FormatRoman, -n), "-" + RomanBySubtraction(n));
    }
    EXPECT_EQ(Formatted(FormatRoman, 1994), "MCMXCIV");
    EXPECT_EQ(Formatted(FormatRoman, 0), "0");
    // Past the range the formatter itself gives nothing; the change to arabic digits is seen one
    // level up, when FormatPageNumber gets 5000.
    EXPECT_EQ(Formatted(FormatRoman, 5000), "");
    EXPECT_EQ(Formatted(FormatRoman, -5000), "");
}

TEST(PageNumberFormatters, LettersArabicAndTheirEdges)
{
    struct Case {
        std::int32_t (*format)(std::int32_t, char*, std::size_t);
        std::int32_t n;
        const char* text;
    };
    // Letters are repeated, not counted in base 26: 27 is AA, 28 is BB and 52 is the last, ZZ. The
    // lowest 32-bit number is written as a subtraction because 2147483648 does not fit an int. It
    // is an edge for the formatter too, since negating it to get its digits would overflow.
    const Case cases[] = {
        {FormatLetters, 1, "A"},       {FormatLetters, 26, "Z"},
        {FormatLetters, 27, "AA"},     {FormatLetters, 28, "BB"},
        {FormatLetters, 52, "ZZ"},     {FormatLetters, 53, ""},
        {FormatLetters, -27, "-AA"},   {FormatLetters, -52, "-ZZ"},
        {FormatLetters, -53, ""},      {FormatLetters, 0, "0"},
        {FormatArabic, 0, "0"},        {FormatArabic, 7, "7"},
        {FormatArabic, -9, "-9"},      {FormatArabic, 32767, "32767"},
        {FormatArabic, -2147483647 - 1, "-2147483648"},
        {FormatArabic, 2147483647, "2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(Formatted(c.format, c.n), c.text);
    }
    // One byte less than kPageNumberTextSize is refused although "7" and its NUL would fit, so the
    // room needed does not depend on the number. The refusal still writes a NUL at the start,
    // which leaves the caller an empty text.
    char small[kPageNumberTextSize - 1];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(FormatArabic(7, small, sizeof small), 0) << "below the documented room";
    EXPECT_EQ(small[0], '\0');
    EXPECT_EQ(FormatRoman(7, nullptr, 64), 0);
}

TEST_F(PageNumbersTest, FormatsEachSingleByteStyle)
{
    struct Case { std::int32_t number; std::int16_t style; const char* text; const char* what; };
    // Lower-casing has to leave everything but letters alone. Adding 0x20 to each byte would turn
    // '5' (0x35) into 'U', '0' into 'P' and '-' (0x2D) into 'M', which is where the wrong texts
    // named in the cases come from.
    const Case cases[] = {
        {12, kPageStyleArabic, "12", "arabic"},
        {12, 7, "12", "an unknown style is arabic"},
        {12, -1, "12", "and a negative one"},
        {1994, kPageStyleUpperRoman, "MCMXCIV", "upper roman"},
        {1994, kPageStyleLowerRoman, "mcmxciv", "lower roman"},
        {5000, kPageStyleUpperRoman, "5000", "beyond roman: arabic"},
        {5000, kPageStyleLowerRoman, "5000", "lower-casing leaves digits (not UPPP)"},
        {-9, kPageStyleLowerRoman, "-ix", "and the sign (not Mix)"},
        {0, kPageStyleLowerRoman, "0", "zero"},
        {1, kPageStyleUpperLetters, "A", "letters"},
        {26, kPageStyleUpperLetters, "Z", "Z"},
        {27, kPageStyleUpperLetters, "AA", "AA"},
        {53, kPageStyleUpperLetters, "53", "beyond letters: arabic"},
        {28, kPageStyleLowerLetters, "bb", "lower letters"},
        {53, kPageStyleLowerLetters, "53", "lower-casing leaves digits (not US)"},
        {-2, kPageStyleLowerLetters, "-b", "negative lower letters"},
        {0x7FF6, kPageStyleArabic, "32758", "past the special numbers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::int32_t result = -5;
        EXPECT_EQ(Format(c.number, c.style, false, nullptr, &result), c.text);
        // For an ordinary number the answer is the offset at which the number starts, that is, the
        // length of the prefix: 0 without one and 3 after "p. ".
        EXPECT_EQ(result, 0) << "no prefix";
        EXPECT_EQ(Format(c.number, c.style, false, "p. ", &result), std::string("p. ") + c.text);
        EXPECT_EQ(result, 3) << "the prefix's length";
    }
}

// The double-byte styles, decoded by iconv: every digit becomes the full-width digit or the
// ideographic numeral of the system code page's script.
TEST_F(PageNumbersTest, DoubleByteDigitsDecodeToNumerals)
{
    // Slots 0 and 6 are left at 0 because these two digits differ between the code pages; each
    // case below supplies its own.
    const char32_t kCjkNumerals[10] = {0, 0x4E00, 0x4E8C, 0x4E09, 0x56DB,
                                       0x4E94, 0, 0x4E03, 0x516B, 0x4E5D};
    // Japanese writes the ideographic zero, the others the full-width digit zero. The
    // Korean code page files its ideographs by reading: six is the one read "yuk", which
    // decodes to U+F9D1, a compatibility ideograph canonically equal to U+516D.
    struct Case { std::uint32_t codePage; char32_t ideographicZero; char32_t six; };
    const Case cases[] = {
        {932, 0x3007, 0x516D},
        {950, 0xFF10, 0x516D},
        {949, 0xFF10, 0xF9D1},
        {936, 0xFF10, 0x516D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        // The style follows the code page in force at the call, so the loop switches it for each
        // case. TearDown restores the earlier one.
        SetSystemCodePage(c.codePage);
        for (int digit = 0; digit <= 9; ++digit) {
            SCOPED_TRACE(digit);
            const std::string fullWidth = Format(digit, kPageStyleDoubleByteDigits);
            // A digit left as a single byte stops the test here, before the decoded text is
            // compared.
            ASSERT_EQ(fullWidth.size(), 2u);
            EXPECT_EQ(Decoded(fullWidth, c.codePage),
                      Utf8({static_cast<char32_t>(0xFF10 + digit)}));
            const std::string numeral = Format(digit, kPageStyleIdeographic);
            ASSERT_EQ(numeral.size(), 2u);
            const char32_t expected = digit == 0   ? c.ideographicZero
                                      : digit == 6 ? c.six
                                                   : kCjkNumerals[digit];
            EXPECT_EQ(Decoded(numeral, c.codePage), Utf8({expected}));
        }
        // Numbers are turned digit by digit, without a numeral for hundreds or tens: 105 reads
        // one, zero, five. The sign and the prefix stay single-byte.
        EXPECT_EQ(Decoded(Format(105, kPageStyleIdeographic), c.codePage),
                  Utf8({0x4E00, c.ideographicZero, 0x4E94}));
        EXPECT_EQ(Decoded(Format(-12, kPageStyleDoubleByteDigits), c.codePage),
                  Utf8({'-', 0xFF11, 0xFF12}));
        EXPECT_EQ(Decoded(Format(7, kPageStyleIdeographic, false, "p"), c.codePage),
                  Utf8({'p', 0x4E03}));
    }
    // Style 6 in Japanese, 105: three numerals, six bytes.
    SetSystemCodePage(932);
    // Compared as raw bytes, so that this case does not lean on the converter behind Decoded.
    EXPECT_EQ(Format(105, kPageStyleIdeographic), "\x88\xEA\x81\x5A\x8C\xDC");
    // A single-byte code page keeps arabic digits.
    SetSystemCodePage(1252);
    EXPECT_EQ(Format(105, kPageStyleIdeographic), "105");
    EXPECT_EQ(Format(105, kPageStyleDoubleByteDigits), "105");
}

TEST(PageNumberFormatters, DigitsToDoubleByteNeedsRoom)
{
    char text[8] = "1-2";
    // The text is converted in place. "1-2" grows to 2 + 1 + 2 bytes and a NUL, 6 in all, and the
    // room has to be checked before the first byte changes.
    EXPECT_EQ(DigitsToDoubleByte(3, text, 5, false), kErrRefused) << "5 bytes and a NUL";
    EXPECT_STREQ(text, "1-2") << "unchanged";
    ASSERT_EQ(DigitsToDoubleByte(3, text, 6, false), kNoErr);
    // In this script a digit becomes 0xA3 and the digit plus 0x80, so '1' (0x31) ends in 0xB1.
    EXPECT_STREQ(text, "\xA3\xB1-\xA3\xB2");
    // There is no NUL in these two bytes, so the search for the end of the text must stop at the
    // given size.
    char unterminated[2] = {'1', '2'};
    EXPECT_EQ(DigitsToDoubleByte(3, unterminated, sizeof unterminated, false), kErrRefused);
    EXPECT_EQ(DigitsToDoubleByte(3, nullptr, 8, false), kErrRefused);
    char roman[8] = "12";
    EXPECT_EQ(DigitsToDoubleByte(0, roman, sizeof roman, true), kNoErr);
    EXPECT_STREQ(roman, "12") << "script 0 has no double-byte digits";
}

TEST_F(PageNumbersTest, SpecialNumbersShowTheirNames)
{
    const std::string rightMaster = "\xBF\xC0\xB8\xA5\xC2\xCA";   // 오른쪽 in code page 949
    struct Case { std::int32_t number; bool master; std::string text; const char* what; };
    // On a master the parity picks the side, even for left and odd for right, but 0x7FF0 to 0x7FF4
    // are looked at first. In C++ the remainder of -3 by 2 is -1, so a comparison with 1 would
    // miss it. 0x7FF5 is 32757 and odd, hence the right master's name there and "Hidden layer"
    // elsewhere.
    const Case cases[] = {
        {0x7FF0, false, "Left", "left master"},
        {0x7FF1, false, rightMaster, "right master"},
        {0x7FF2, false, "Pasteboard", "pasteboard"},
        {0x7FF3, false, "Overset", "0x7FF3 is string 50027"},
        {0x7FF4, false, "Unplaced", "0x7FF4 is string 50026"},
        {0x7FF5, false, "Hidden layer", "hidden layer"},
        {12, true, "Left", "an even page on a master"},
        {13, true, rightMaster, "an odd page on a master"},
        {-3, true, rightMaster, "odd below zero"},
        {0x7FF3, true, "Overset", "0x7FF0-0x7FF4 keep their names on a master"},
        {0x7FF5, true, rightMaster, "0x7FF5 on a master is odd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::int32_t result = 0;
        EXPECT_EQ(Format(c.number, kPageStyleUpperRoman, c.master, nullptr, &result), c.text);
        // With a name the answer is the length of the name in bytes, not the offset: the right
        // master gives 6 with or without "pg " in front.
        EXPECT_EQ(result, static_cast<std::int32_t>(c.text.size())) << "the name's length";
        EXPECT_EQ(Format(c.number, kPageStyleUpperRoman, c.master, "pg ", &result),
                  "pg " + c.text);
        EXPECT_EQ(result, static_cast<std::int32_t>(c.text.size()));
    }
}

TEST_F(PageNumbersTest, CutsToTheBufferOnCharacterBoundaries)
{
    struct Case {
        std::int32_t number;
        std::int16_t style;
        const char* prefix;
        std::int32_t size;
        std::string text;
        std::int32_t result;
        const char* what;
    };
    // The size counts the NUL, so 4 leaves three bytes for text. Of a prefix with two double-byte
    // characters the first takes two; the third byte could hold only half a character and stays
    // unused. The answer is then 2, the prefix bytes written, and the number is not squeezed into
    // the gap.
    const Case cases[] = {
        {12, kPageStyleArabic, "abcdef", 4, "abc", 3, "a long prefix fills the buffer"},
        {12, kPageStyleArabic, "abc", 4, "abc", 3, "an exact prefix leaves no room"},
        {12, kPageStyleArabic, "", 1, "", 0, "room for the NUL only"},
        {12345, kPageStyleArabic, "p", 6, "p1234", 1, "the number is cut"},
        {12, kPageStyleArabic, "\xB0\xA1\xB3\xAA", 4, "\xB0\xA1", 2,
         "a double-byte prefix character is kept whole, and nothing follows a cut prefix"},
        {0x7FF0, kPageStyleArabic, "\xB0\xA1\xB3\xAA", 4, "\xB0\xA1", 0,
         "nor a name"},
        {12, kPageStyleDoubleByteDigits, "", 4, "\xA3\xB1", 0, "so is a full-width digit"},
        {12, kPageStyleDoubleByteDigits, "p", 5, "p\xA3\xB1", 1, "with a prefix"},
        {0x7FF2, kPageStyleArabic, "", 5, "Past", 4, "a name is cut"},
        {0x7FF1, kPageStyleArabic, "", 5, "\xBF\xC0\xB8\xA5", 4, "a Korean name whole"},
        {0x7FF2, kPageStyleArabic, "abcd", 5, "abcd", 0, "no room for the name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char text[16];
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(FormatPageNumber(c.number, c.style, c.prefix, text, c.size, false), c.result);
        EXPECT_EQ(std::string(text), c.text);
        // The largest size in the table is 6, so this index lies inside the 16-byte array and its
        // 'x' must survive.
        EXPECT_EQ(text[c.size], 'x') << "nothing past the buffer";
    }
    char text[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(FormatPageNumber(12, kPageStyleArabic, "p", text, 0, false), 0);
    EXPECT_EQ(text[0], 'x') << "a size of 0 writes nothing";
    EXPECT_EQ(FormatPageNumber(12, kPageStyleArabic, "p", nullptr, 4, false), 0);
}

TEST(PageNumberWidths, HintOnlyForDigitStyles)
{
    struct Case { std::int32_t number; std::int16_t style; std::int32_t hint; };
    // The hint is the number itself from 1 to 9999 in the digit styles, and 0 means there is none.
    // Roman numerals get none, as their length does not rise with the number: VIII is longer than
    // X.
    const Case cases[] = {
        {120, kPageStyleArabic, 120},           {120, kPageStyleDoubleByteDigits, 120},
        {120, kPageStyleIdeographic, 120},      {9999, kPageStyleArabic, 9999},
        {10000, kPageStyleArabic, 0},           {-1, kPageStyleArabic, 0},
        {0, kPageStyleArabic, 0},               {120, kPageStyleUpperRoman, 0},
        {120, kPageStyleLowerRoman, 0},         {20, kPageStyleUpperLetters, 0},
        {20, kPageStyleLowerLetters, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.number << " style " << c.style);
        EXPECT_EQ(PageNumberWidthHint(c.number, c.style), c.hint);
    }
}

// Widths: 1 for every byte, except the digits, a few letters and the double-byte entry.
std::array<std::int16_t, 256> SampleWidths()
{
    std::array<std::int16_t, 256> widths;
    widths.fill(1);
    // The digits differ so much that the longest number need not be the widest: 99 measures 50 +
    // 50 = 100, but 100 only 5 + 10 + 10 = 25.
    widths['0'] = 10;
    widths['1'] = 5;
    widths['8'] = 40;
    widths['9'] = 50;
    widths['I'] = 2;
    widths['V'] = 7;
    widths['X'] = 9;
    widths['L'] = 3;
    // Entry 20 holds the width of a whole double-byte character, which is added once for the pair
    // in place of the widths of its two bytes.
    widths[20] = 100;
    return widths;
}

TEST(PageNumberWidths, MeasuresSingleAndDoubleByteCharacters)
{
    const std::array<std::int16_t, 256> widths = SampleWidths();
    struct Case { std::string text; std::int16_t script; std::int32_t width; const char* what; };
    // The script decides which bytes lead a pair: B0 A1 is one character of 100 in script 3, but 1
    // + 1 in script 0. The literal before "1" is split because a hex escape would otherwise take
    // the digit in as well.
    const Case cases[] = {
        {"19", 0, 55, "single bytes"},
        {"", 3, 0, "empty"},
        {"\xB0\xA1" "1", 3, 105, "a Korean character and a digit"},
        {"\xB0\xA1", 0, 2, "script 0 has no double-byte characters"},
        {"\xB1", 1, 1, "a Japanese half-width katakana is single"},
        {"\x82\xA0", 1, 100, "a Japanese double-byte character"},
        {"\xE0\x40", 1, 100, "the second Japanese lead-byte range"},
        {"\xFD\x40", 1, 2, "0xFD leads nothing in Japanese"},
        {"\xFD\xA1", 2, 100, "but does in Traditional Chinese"},
        {"1\xB0", 3, 6, "a lead byte without its trail byte counts once"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TextWidthFromTable(c.text.c_str(), widths, c.script), c.width);
    }
    EXPECT_EQ(TextWidthFromTable(nullptr, widths, 0), 0);

    // One ideograph, encoded by iconv in each double-byte code page, is one character.
    struct Script { std::uint32_t codePage; std::int16_t script; };
    for (const Script s : {Script{932, 1}, Script{950, 2}, Script{949, 3}, Script{936, 25}}) {
        SCOPED_TRACE(s.codePage);
        std::string bytes;
        ASSERT_EQ(Utf8ToCodePage(Utf8({0x4E00, '1', 0x4E94}), s.codePage, &bytes), kNoErr);
        // Two characters of 100 and the digit '1' of 5 make 205 in each of the four encodings.
        EXPECT_EQ(TextWidthFromTable(bytes.c_str(), widths, s.script), 205);
    }
}

TEST_F(PageNumbersTest, WidestWidthCoversPagesAndMasterNames)
{
    std::array<std::int16_t, 256> widths = SampleWidths();
    widths[0xA3] = 20;                          // lead byte of the full-width digits
    // "Left" is 3 + 1 + 1 + 1, and the other name is six bytes of 1 when read singly, so both come
    // to 6.
    constexpr std::int32_t kNames = 6;          // "Left", and the right master's six bytes
    constexpr std::int32_t kNamesKorean = 300;  // the right master's three characters
    struct Case {
        PageNumbering numbering;
        std::int16_t script;
        std::int32_t width;
        const char* what;
    };
    // A numbering is a first page, a count and a style. Twelve pages from 9990 end at 10001, which
    // has no hint, so earlier pages count too and 9999 wins with 4 x 50 = 200. VIII is 7 + 2 + 2 +
    // 2 = 13. Read as single bytes, 11 in full-width digits is 20 + 1 + 20 + 1 = 42. The master
    // names are the least the answer can be, even with no pages.
    const Case cases[] = {
        {{1, 100, kPageStyleArabic}, 0, 25, "the last page measured: 100, not the wider 99"},
        {{1, 9, kPageStyleArabic}, 0, 50, "9 is wider than the names"},
        {{1, 3, kPageStyleArabic}, 0, kNames, "the names are widest"},
        {{1, 3, kPageStyleArabic}, 3, kNamesKorean, "and wider still in Korean"},
        {{9990, 12, kPageStyleArabic}, 0, 200, "10001 is past the hint: 9999 is widest"},
        {{1, 10, kPageStyleUpperRoman}, 0, 13, "each page measured: VIII"},
        {{1, 4, kPageStyleUpperRoman}, 0, 9, "I to IV"},
        {{1, 10, kPageStyleLowerRoman}, 0, kNames, "lower-case roman, all narrow"},
        {{5, 0, kPageStyleArabic}, 0, kNames, "no pages: the names"},
        {{10, 2, kPageStyleDoubleByteDigits}, 0, 42, "11 in full-width digits, single bytes"},
        {{1, 9999, kPageStyleDoubleByteDigits}, 3, 400, "9999: four double-byte digits"},
        {{1, 1000, kPageStyleIdeographic}, 3, 400, "1000: four ideographic numerals"},
        {{1, 9, kPageStyleIdeographic}, 3, kNamesKorean, "one numeral is narrower"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WidestPageNumberWidth(c.numbering, widths, c.script), c.width);
    }
}

}  // namespace
}  // namespace lc
