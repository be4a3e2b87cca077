#include "platform/linguistic/Hyphenator.h"

#include "platform/base/CodePage.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

// The compiled copy in the cache folder is read when it is a sound copy of the pattern file as
// it is; a copy cut short, damaged, grown, or made from another state of the file is built
// again from the patterns, and the copy written then is read the next time.
TEST_F(HyphenatorTest, CompiledCopiesAreReadAndUnsoundOnesBuiltAgain)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("lc-hyphen-cache-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "patterns");
    const fs::path patterns = root / "patterns" / "hyph_en_US.dic";
    const fs::path copy = root / "cache" / "hyph_en_US.lcpat";
    fs::copy_file(fs::path(HyphenationFolder()) / "hyph_en_US.dic", patterns);
    SetHyphenationFolder((root / "patterns").string());
    SetHyphenationCacheFolder((root / "cache").string());

    // Opens English and answers which way its patterns came; the points are right either way.
    auto openedFrom = [&] {
        const PatternLoads before = HyphenationPatternLoads("en_US");
        std::uint32_t id = 0;
        EXPECT_EQ(OpenHyphenator("en_US", 1252, &id), kNoErr);
        EXPECT_EQ(Hyphenate(id, "hyphenation"), "hy-phen-ation");
        EXPECT_EQ(Hyphenate(id, "Example"), "Ex-am-ple");
        EXPECT_EQ(CloseHyphenator(id), kNoErr);
        const PatternLoads after = HyphenationPatternLoads("en_US");
        EXPECT_EQ(after.fromPatternFile + after.fromCompiledCopy,
                  before.fromPatternFile + before.fromCompiledCopy + 1);
        return after.fromCompiledCopy > before.fromCompiledCopy ? "copy" : "patterns";
    };
    EXPECT_STREQ(openedFrom(), "patterns");
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_STREQ(openedFrom(), "copy");

    auto resize = [&](std::uintmax_t size) { fs::resize_file(copy, size); };
    auto flipByteAt = [&](std::uintmax_t at) {
        std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(static_cast<std::streamoff>(at));
        const char c = static_cast<char>(file.get());
        file.seekp(static_cast<std::streamoff>(at));
        file.put(static_cast<char>(c ^ 0x20));
    };
    struct Damage {
        const char* what;
        std::function<void(std::uintmax_t)> apply;   // given the copy's size
    };
    const std::vector<Damage> damages = {
        {"cut in half", [&](std::uintmax_t size) { resize(size / 2); }},
        {"its last byte gone", [&](std::uintmax_t size) { resize(size - 1); }},
        {"empty", [&](std::uintmax_t) { resize(0); }},
        {"a byte grown on", [&](std::uintmax_t size) { resize(size + 1); }},
        {"a byte of the states changed", [&](std::uintmax_t size) { flipByteAt(size * 3 / 4); }},
        {"a byte of the strings changed", [&](std::uintmax_t size) { flipByteAt(size - 2); }},
        {"the stamp's size changed", [&](std::uintmax_t) { flipByteAt(16); }},
        {"the pattern file touched since",
         [&](std::uintmax_t) {
             fs::last_write_time(patterns, fs::last_write_time(patterns) + std::chrono::seconds(5));
         }},
        {"the pattern file grown since",
         [&](std::uintmax_t) { std::ofstream(patterns, std::ios::app) << "\n"; }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        damage.apply(fs::file_size(copy));
        EXPECT_STREQ(openedFrom(), "patterns");
        EXPECT_STREQ(openedFrom(), "copy");
    }
    SetHyphenationCacheFolder("");
    fs::remove_all(root);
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
