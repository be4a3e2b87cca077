#include "platform/linguistic/Hyphenator.h"

#include "platform/base/CodePage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// The pattern loader of the system's hyphenation library loses a few hundred bytes on the
// patterns with replacements of the German file, in allocations it never hands back; the leak
// checker of the sanitizer builds is told to pass over that library's allocations.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libhyphen.so\n";
}

namespace lc {
namespace {

std::string TestData()
{
    const char* data = std::getenv("LC_TEST_DATA");
    return data ? data : "tests/data";
}

std::string InCodePage(const char* utf8, std::uint32_t codePage)
{
    std::string out;
    EXPECT_EQ(Utf8ToCodePage(utf8, codePage, &out), kNoErr);
    return out;
}

// The word with a '-' after every character that has a point, back in UTF-8.
std::string Marked(const std::string& word, const std::uint8_t* points)
{
    std::string out;
    for (std::size_t i = 0; i < word.size(); ++i) {
        out.push_back(word[i]);
        if (points[i] != 0)
            out.push_back('-');
    }
    std::string utf8;
    EXPECT_EQ(CodePageToUtf8(out, 1252, &utf8), kNoErr);
    return utf8;
}

// Uses the system pattern files unless a test names its own folder.
class HyphenatorTest : public ::testing::Test {
protected:
    void SetUp() override { SetHyphenationFolder(""); }
    void TearDown() override
    {
        for (std::uint32_t id : m_open)
            EXPECT_EQ(CloseHyphenator(id), kNoErr);
        SetHyphenationFolder("");
    }
    std::uint32_t Open(const char* language)
    {
        std::uint32_t id = 0;
        EXPECT_EQ(OpenHyphenator(language, 1252, &id), kNoErr) << language;
        if (id != 0)
            m_open.push_back(id);
        return id;
    }
    std::string Hyphenate(std::uint32_t id, const char* utf8)
    {
        const std::string word = InCodePage(utf8, 1252);
        std::vector<std::uint8_t> points(word.size() + 1, 0xEE);
        std::size_t count = 99;
        EXPECT_EQ(HyphenationPoints(id, word.data(), word.size(), points.data(), &count), kNoErr)
            << utf8;
        EXPECT_EQ(points[word.size()], 0xEE) << "written past the word";
        std::size_t nonzero = 0;
        for (std::size_t i = 0; i < word.size(); ++i) {
            EXPECT_TRUE(points[i] == 0 || points[i] == kHyphenPointPlain);
            nonzero += points[i] != 0;
        }
        EXPECT_EQ(count, nonzero);
        return Marked(word, points.data());
    }
    std::vector<std::uint32_t> m_open;
};

// The German patterns are Latin-1, the English ones UTF-8: the words go in as code-page 1252
// bytes either way, in any case, and the points land after the right characters.
TEST_F(HyphenatorTest, GivesThePointsOfWordsInTheTextsCodePage)
{
    struct Case {
        const char* language;
        const char* word;
        const char* marked;
    };
    const Case cases[] = {
        {"de_DE", "Silbentrennung", "Sil-ben-tren-nung"},
        {"de_DE", "SILBENTRENNUNG", "SIL-BEN-TREN-NUNG"},
        {"de_DE", "Donaudampfschifffahrt", "Do-nau-dampf-schiff-fahrt"},
        {"de_DE", "Übergrößenträger", "Über-grö-ßen-trä-ger"},
        {"de_DE", "Haus", "Haus"},
        {"en_US", "hyphenation", "hy-phen-ation"},
        {"en_US", "Example", "Ex-am-ple"},
    };
    // The German patterns take a while to load: each file is opened once.
    const std::uint32_t german = Open("de_DE");
    const std::uint32_t english = Open("en_US");
    ASSERT_NE(german, 0u);
    ASSERT_NE(english, 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(Hyphenate(c.language[0] == 'd' ? german : english, c.word), c.marked);
    }
}

// In a UTF-8 pattern file a letter of two bytes still counts as one character: the point the
// patterns put after "é" is given after that character, and the first and last two characters
// stay whole whatever the file allows.
TEST_F(HyphenatorTest, PointsFollowCharactersOfSeveralBytesInThePatterns)
{
    SetHyphenationFolder(TestData());
    const std::uint32_t id = Open("xx_TEST");
    ASSERT_NE(id, 0u);
    EXPECT_EQ(Hyphenate(id, "aébébaa"), "aé-bé-baa");
    EXPECT_EQ(Hyphenate(id, "AÉBÉB"), "AÉ-BÉB");
    EXPECT_EQ(Hyphenate(id, "ébab"), "ébab");
}

TEST_F(HyphenatorTest, RefusesWhatItCannotUse)
{
    std::uint32_t id = 7;
    EXPECT_EQ(OpenHyphenator("xx_NONE", 1252, &id), kErrLingNoPatterns);
    EXPECT_EQ(id, 0u);
    for (const char* code : {"", "../hyphen/hyph_de_DE", "de/DE", "a_very_long_language_x"}) {
        EXPECT_FALSE(HasHyphenationPatterns(code)) << code;
        EXPECT_EQ(OpenHyphenator(code, 1252, &id), kErrLingNoPatterns) << code;
    }
    EXPECT_EQ(OpenHyphenator("de_DE", 99999, &id), kErrRefused);
    SetHyphenationFolder(TestData());
    EXPECT_EQ(OpenHyphenator("xx_BAD", 1252, &id), kErrLingBadPatterns);
    EXPECT_EQ(id, 0u);

    const std::uint32_t de = Open("xx_LATIN");
    ASSERT_NE(de, 0u);
    std::uint8_t points[kMaxHyphenationWord + 1];
    const std::string longWord(kMaxHyphenationWord + 1, 'a');
    const std::string euro = InCodePage("Ab€ba", 1252);   // Latin-1 has no euro sign
    const std::string nul("Ab\0ba", 5);
    for (const std::string& word : {std::string(), longWord, euro, nul}) {
        std::size_t count = 5;
        points[0] = 9;
        EXPECT_EQ(HyphenationPoints(de, word.data(), word.size(), points, &count),
                  kErrLingBadWord)
            << word.size();
        EXPECT_EQ(count, 0u);
        if (!word.empty() && word.size() <= kMaxHyphenationWord) {
            EXPECT_EQ(points[0], 0);
        }
    }
    const std::string full(kMaxHyphenationWord, 'a');
    EXPECT_EQ(HyphenationPoints(de, full.data(), full.size(), points, nullptr), kNoErr);

    EXPECT_EQ(CloseHyphenator(de), kNoErr);
    m_open.clear();
    EXPECT_EQ(CloseHyphenator(de), kErrBadHandle);
    EXPECT_EQ(HyphenationPoints(de, "Haus", 4, points, nullptr), kErrBadHandle);
}

}  // namespace
}  // namespace lc
