/*
 * Tests conversion between UTF-8 and numbered code pages, UTF-8 validation and the system code
 * page setting. Characters are spelled as byte escapes, so the expected bytes don't depend on the
 * encoding of the source.
 */
#include "platform/base/CodePage.h"

#include <gtest/gtest.h>

namespace lc {
namespace {

TEST(CodePage, ConvertsKoreanBothWays)
{
    // "한글" in CP949 (the same bytes as EUC-KR for these two syllables).
    const std::string utf8 = "\xED\x95\x9C\xEA\xB8\x80";
    const std::string cp949 = "\xC7\xD1\xB1\xDB";
    std::string out;
    ASSERT_EQ(Utf8ToCodePage(utf8, 949, &out), kNoErr);
    EXPECT_EQ(out, cp949);
    ASSERT_EQ(CodePageToUtf8(cp949, 949, &out), kNoErr);
    EXPECT_EQ(out, utf8);
}

TEST(CodePage, SubstitutesWhatTheCodePageLacks)
{
    std::string out;
    // U+00E9 is in 1252; U+0100 is not.
    ASSERT_EQ(Utf8ToCodePage("a\xC3\xA9z", 1252, &out), kNoErr);
    EXPECT_EQ(out, "a\xE9z");
    // C4 80 is U+0100: its two bytes give a single "?", one per character and not one per byte.
    ASSERT_EQ(Utf8ToCodePage("a\xC4\x80z", 1252, &out), kNoErr);
    EXPECT_EQ(out, "a?z");
    // A trailing lone lead byte of 949 becomes U+FFFD.
    ASSERT_EQ(CodePageToUtf8("A\xC7", 949, &out), kNoErr);
    EXPECT_EQ(out, "A\xEF\xBF\xBD");
}

TEST(CodePage, RefusesBadUtf8AndUnknownCodePages)
{
    // Starts filled, so that the emptiness check below proves a refusal clears the output.
    std::string out = "stale";
    EXPECT_EQ(Utf8ToCodePage("\xC0\xAF", 949, &out), kErrRefused) << "overlong slash";
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(Utf8ToCodePage("abc", 12345, &out), kErrRefused);
    EXPECT_EQ(CodePageToUtf8("abc", 12345, &out), kErrRefused);
}

TEST(CodePage, ValidatesUtf8)
{
    struct Case { const char* text; bool valid; const char* what; };
    // The refused sequences sit just past the limits: ED A0 80 would decode to U+D800, the first
    // surrogate, and F4 90 80 80 to U+110000.
    const Case cases[] = {
        {"", true, "empty"},
        {"plain", true, "ascii"},
        {"\xF0\x9F\x98\x80", true, "four bytes"},
        {"\xED\xA0\x80", false, "surrogate"},
        {"\xF4\x90\x80\x80", false, "past U+10FFFF"},
        {"\xE2\x82", false, "truncated"},
        {"\x80", false, "lone continuation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IsValidUtf8(c.text), c.valid);
    }
}

TEST(CodePage, SystemCodePageIsASetting)
{
    const std::uint32_t before = GetSystemCodePage();
    SetSystemCodePage(932);
    EXPECT_EQ(GetSystemCodePage(), 932u);
    // The setting outlasts this test, so the earlier value goes back for whatever runs next.
    SetSystemCodePage(before);
}

}  // namespace
}  // namespace lc
