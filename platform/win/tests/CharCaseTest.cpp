// Lead bytes and case by code page, against iconv's tables of the four double-byte code pages:
// every byte that starts a two-byte character is a lead byte and no single character's byte
// is; case changes letters, including the full-width, Greek and Cyrillic ones the code pages
// spell, and never a trail byte that happens to have a letter's value.
#include "platform/win/CharCase.h"

#include "platform/win/tests/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>
#include <vector>

namespace {

using lc::win::testing::CodePageScope;

// Decodes `bytes` of the code page as exactly one character; false when iconv does not.
bool DecodesAsOne(iconv_t cd, const std::string& bytes)
{
    char32_t out[2] = {};
    char* src = const_cast<char*>(bytes.data());
    std::size_t srcLeft = bytes.size();
    char* dst = reinterpret_cast<char*>(out);
    std::size_t dstLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1) &&
           srcLeft == 0 && sizeof out - dstLeft == sizeof(char32_t);
}

// The two-byte characters of a code page, as iconv knows them.
std::vector<std::string> DoubleByteCharacters(UINT codePage)
{
    std::vector<std::string> out;
    const iconv_t cd = iconv_open("UTF-32LE", ("CP" + std::to_string(codePage)).c_str());
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
            if (DecodesAsOne(cd, std::string(1, bytes[0])))
                break;
            if (DecodesAsOne(cd, bytes))
                out.push_back(bytes);
        }
    iconv_close(cd);
    return out;
}

TEST(CharCase, LeadBytesAreThoseIconvStartsTwoByteCharactersWith)
{
    for (UINT codePage : {949u, 932u, 936u, 950u}) {
        SCOPED_TRACE(codePage);
        const iconv_t cd = iconv_open("UTF-32LE", ("CP" + std::to_string(codePage)).c_str());
        ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
        int leads = 0;
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            const bool single = DecodesAsOne(cd, std::string(1, byte));
            bool starts = false;
            for (int trail = 0x40; trail <= 0xFE && !starts; ++trail)
                starts = !single && DecodesAsOne(cd, std::string{byte, static_cast<char>(trail)});
            const BOOL lead = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(b));
            EXPECT_TRUE(!single || !lead) << b << " is a character of its own";
            EXPECT_TRUE(!starts || lead) << b << " starts two-byte characters";
            leads += lead ? 1 : 0;
        }
        iconv_close(cd);
        EXPECT_GE(leads, 60);
    }
    for (int b = 0; b < 256; ++b)
        EXPECT_FALSE(IsDBCSLeadByteEx(1252, static_cast<BYTE>(b)));
    CodePageScope japanese(932);
    EXPECT_TRUE(IsDBCSLeadByteEx(0, 0x81)) << "0: the system code page";
    EXPECT_FALSE(IsDBCSLeadByteEx(0, 0xA1)) << "a half-width katakana";
}

TEST(CharCase, TrailBytesAndCharactersWithoutACaseStayAsTheyAre)
{
    for (UINT codePage : {949u, 932u, 936u, 950u}) {
        SCOPED_TRACE(codePage);
        CodePageScope scope(codePage);
        int letterTrails = 0;
        for (const std::string& c : DoubleByteCharacters(codePage)) {
            std::string up = c;
            std::string down = c;
            ASSERT_EQ(CharUpperBuffA(up.data(), 2), 2u);
            ASSERT_EQ(CharLowerBuffA(down.data(), 2), 2u);
            EXPECT_TRUE(IsDBCSLeadByteEx(0, static_cast<BYTE>(up[0]))) << "a character still";
            const auto trail = static_cast<unsigned char>(c[1]);
            if ((trail >= 'a' && trail <= 'z') || (trail >= 'A' && trail <= 'Z')) {
                ++letterTrails;
                // Only a character with a case of its own may change, never by its trail.
                EXPECT_TRUE(up == c || up[1] != static_cast<char>(trail & ~0x20));
            }
            // Upper then lower gives back a lower-case character (spelt the code page's
            // way where it has two spellings).
            std::string again = down;
            CharUpperBuffA(again.data(), 2);
            CharLowerBuffA(again.data(), 2);
            std::string a;
            std::string b;
            ASSERT_EQ(lc::CodePageToUtf8(again, codePage, &a), lc::kNoErr);
            ASSERT_EQ(lc::CodePageToUtf8(down, codePage, &b), lc::kNoErr);
            EXPECT_EQ(a, b);
        }
        EXPECT_GT(letterTrails, 100);
    }
}

TEST(CharCase, LettersChangeCaseInTheirCodePage)
{
    struct Case {
        UINT codePage;
        const char* lowerUtf8;
        const char* upperUtf8;
    };
    const Case cases[] = {
        {1252, "abc xyz 09 é ö ÿ", "ABC XYZ 09 É Ö Ÿ"},
        {1252, "ß µ", "ß µ"},  // no single upper case in the code page
        {949, "abc 한글 ａｂ αβ абв", "ABC 한글 ＡＢ ΑΒ АБВ"},
        {932, "ab かな ａ αω", "AB かな Ａ ΑΩ"},
        {936, "qz 中文 ｑ", "QZ 中文 Ｑ"},
        {950, "mn 中文 ｍ", "MN 中文 Ｍ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lowerUtf8);
        CodePageScope scope(c.codePage);
        const std::string lower = lc::win::testing::InCodePage(c.lowerUtf8);
        const std::string upper = lc::win::testing::InCodePage(c.upperUtf8);
        std::string text = lower;
        EXPECT_EQ(CharUpperBuffA(text.data(), static_cast<DWORD>(text.size())), text.size());
        EXPECT_EQ(text, upper);
        std::string back = upper;
        CharLowerBuffA(back.data(), static_cast<DWORD>(back.size()));
        EXPECT_EQ(back, lower);
        std::string nul = lower;
        EXPECT_EQ(CharUpperA(nul.data()), nul.data());
        EXPECT_EQ(nul, upper);
    }
}

TEST(CharCase, EdgesOfTheCalls)
{
    CodePageScope korean(949);
    // A lead byte cut off by the end of the buffer stays, and so does what follows the count.
    std::string text = "ab\xC7";
    EXPECT_EQ(CharUpperBuffA(text.data(), 3), 3u);
    EXPECT_EQ(text, "AB\xC7");
    text = "abc";
    CharUpperBuffA(text.data(), 2);
    EXPECT_EQ(text, "ABc");
    EXPECT_EQ(CharUpperBuffA(nullptr, 4), 0u);
    EXPECT_EQ(CharLowerBuffA(nullptr, 4), 0u);
    // One character in place of a pointer.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(CharUpperA(reinterpret_cast<char*>(std::uintptr_t{'q'}))),
              std::uintptr_t{'Q'});
    EXPECT_EQ(CharUpperA(nullptr), nullptr);
    // Another code page than the system's.
    char e[] = "\xE9";
    lc::win::ConvertCaseInCodePage(1252, true, e, 1);
    EXPECT_EQ(e[0], '\xC9');
}

}  // namespace
