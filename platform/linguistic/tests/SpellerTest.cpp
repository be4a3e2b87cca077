/*
 * Runs the speller functions against installed dictionaries and small ones from the test data
 * folder. Words are written here as UTF-8, turned into the speller's code page by InCodePage and
 * passed in as bytes. The dictionary folder is a setting of the whole process, so the fixture
 * restores the default around each test and closes the spellers that Open recorded.
 */
#include "platform/linguistic/Speller.h"

#include "platform/base/CodePage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace lc {
namespace {

// Checks with EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
// function that returns one. Every literal used must be writable in the code page, or the test
// fails here.
std::string InCodePage(const char* utf8, std::uint32_t codePage)
{
    std::string out;
    EXPECT_EQ(Utf8ToCodePage(utf8, codePage, &out), kNoErr);
    return out;
}

// The fallback is a relative path, so it depends on the directory the tests are started from.
std::string TestData()
{
    const char* data = std::getenv("LC_TEST_DATA");
    return data ? data : "tests/data";
}

// Uses the system dictionaries unless a test names its own folder.
class SpellerTest : public ::testing::Test {
protected:
    void SetUp() override { SetDictionaryFolder(""); }
    void TearDown() override
    {
        for (std::uint32_t id : m_open)
            EXPECT_EQ(CloseSpeller(id), kNoErr);
        SetDictionaryFolder("");
    }
    // A failed open is reported but does not stop the test, which goes on with the id it got. Zero
    // is not recorded, so TearDown has nothing to close for it.
    std::uint32_t Open(const char* language, std::uint32_t codePage)
    {
        std::uint32_t id = 0;
        EXPECT_EQ(OpenSpeller(language, codePage, &id), kNoErr) << language;
        if (id != 0)
            m_open.push_back(id);
        return id;
    }
    // Closed by TearDown, which expects success: a test that closes a speller itself opens it with
    // OpenSpeller, not with Open.
    std::vector<std::uint32_t> m_open;
};

struct WordCase {
    const char* language;
    std::uint32_t codePage;
    const char* utf8;
    bool correct;
};

TEST_F(SpellerTest, ChecksWordsInTheTextsCodePage)
{
    const WordCase cases[] = {
        {"en_US", 1252, "house", true},
        {"en_US", 1252, "houze", false},
        {"en_US", 1252, "café", false},  // é is one byte in 1252, two in the dictionary
        {"ko_KR", 949, "사람", true},
        {"ko_KR", 949, "학교", true},
        {"ko_KR", 949, "핛교", false},
    };
    for (const WordCase& c : cases) {
        const std::uint32_t id = Open(c.language, c.codePage);
        // Starts as the opposite of the expected answer, so a call that never wrote it would fail
        // the next check.
        bool correct = !c.correct;
        EXPECT_EQ(CheckWord(id, InCodePage(c.utf8, c.codePage), &correct), kNoErr) << c.utf8;
        EXPECT_EQ(correct, c.correct) << c.utf8;
    }
}

TEST_F(SpellerTest, RefusesWordsThatAreNotTextOfTheCodePage)
{
    const std::uint32_t id = Open("ko_KR", 949);
    bool correct = true;
    // A lead byte with no trail byte, an empty word, and one longer than any word can be.
    EXPECT_EQ(CheckWord(id, "\xb0", &correct), kErrLingBadWord);
    // It was true before the call, so this shows that a refused word also sets the answer to
    // false.
    EXPECT_FALSE(correct);
    EXPECT_EQ(CheckWord(id, "", &correct), kErrLingBadWord);
    EXPECT_EQ(CheckWord(id, std::string(kMaxWordBytes + 1, 'a'), &correct), kErrLingBadWord);
}

TEST_F(SpellerTest, GivesAlternativesInTheTextsCodePage)
{
    struct Case {
        const char* language;
        std::uint32_t codePage;
        const char* wrong;
        const char* expected;
    } const cases[] = {
        {"en_US", 1252, "houze", "house"},
        {"en_US", 1252, "café", "cafe"},
        {"ko_KR", 949, "핛교", "학교"},
    };
    for (const Case& c : cases) {
        const std::uint32_t id = Open(c.language, c.codePage);
        char buffer[kAlternativesBytes];
        std::uint16_t count = 0;
        ASSERT_EQ(GetAlternatives(id, InCodePage(c.wrong, c.codePage), buffer, sizeof buffer,
                                  &count),
                  kNoErr);
        ASSERT_GT(count, 0) << c.wrong;
        const std::string expected = InCodePage(c.expected, c.codePage);
        // The expected word may stand at any place in the list; its rank is left to the
        // dictionary.
        bool found = false;
        for (std::uint16_t n = 1; n <= count; ++n)
            found = found || NthAlternative(buffer, sizeof buffer, count, n) == expected;
        EXPECT_TRUE(found) << c.wrong;
        // Numbers just outside the range at both ends, 0 and count + 1, give null.
        EXPECT_EQ(NthAlternative(buffer, sizeof buffer, count, 0), nullptr);
        EXPECT_EQ(NthAlternative(buffer, sizeof buffer, count, count + 1), nullptr);
    }
}

TEST_F(SpellerTest, AlternativesFillTheWholeBufferAndStayWhole)
{
    const std::uint32_t id = Open("en_US", 1252);
    char large[kAlternativesBytes];
    std::uint16_t all = 0;
    ASSERT_EQ(GetAlternatives(id, "tha", large, sizeof large, &all), kNoErr);
    ASSERT_GE(all, 3);
    for (std::uint16_t n = 1; n <= all; ++n) {
        const char* alternative = NthAlternative(large, sizeof large, all, n);
        ASSERT_NE(alternative, nullptr) << n;
        EXPECT_LE(std::strlen(alternative), kMaxWordBytes);
    }
    // A small buffer takes the first ones whole, never a cut one.
    char small[12];
    // Twelve bytes hold at most three alternatives of three letters with their NULs (3 x 4), so
    // the full list has to be longer than that for the next count to be smaller.
    std::uint16_t some = 0;
    ASSERT_EQ(GetAlternatives(id, "tha", small, sizeof small, &some), kNoErr);
    EXPECT_LT(some, all);
    for (std::uint16_t n = 1; n <= some; ++n)
        EXPECT_STREQ(NthAlternative(small, sizeof small, some, n),
                     NthAlternative(large, sizeof large, all, n));
}

TEST_F(SpellerTest, AlternativesPastTheFirst256BytesAreReached)
{
    // A buffer laid out as GetAlternatives lays it out: 40 words of 9 bytes each.
    char buffer[kAlternativesBytes] = {};
    std::size_t at = 0;
    for (int i = 0; i < 40; ++i) {
        // Eight characters and a NUL make 9 bytes, the step to the next word. The 40th starts at
        // 39 x 9 = 351, well past 256, and reads "word0039" because i counts from 0.
        std::snprintf(buffer + at, 10, "word%04d", i);
        at += 9;
    }
    EXPECT_STREQ(NthAlternative(buffer, sizeof buffer, 40, 40), "word0039");
    // A count that claims more than the buffer holds ends at the buffer's end.
    char tight[9];
    // Copies exactly 9 bytes and so leaves out the literal's own NUL: "ab" is ended, "cdefgh" runs
    // to the edge of the buffer and does not count as an alternative.
    std::memcpy(tight, "ab\0cdefgh", 9);
    EXPECT_STREQ(NthAlternative(tight, sizeof tight, 2, 1), "ab");
    EXPECT_EQ(NthAlternative(tight, sizeof tight, 2, 2), nullptr);
}

TEST_F(SpellerTest, MissingLanguageIsAnAnswerNotAFailure)
{
    // Not 0, so that the check below proves a failed open clears it.
    std::uint32_t id = 7;
    EXPECT_FALSE(HasDictionary("xx_XX"));
    EXPECT_EQ(OpenSpeller("xx_XX", 1252, &id), kErrLingNoDictionary);
    EXPECT_EQ(id, 0u);
    // A code that would name a file outside the dictionary folder is no language.
    for (const char* code : {"../hunspell/en_US", "en_US/", "", "en US"}) {
        EXPECT_FALSE(HasDictionary(code)) << code;
        EXPECT_EQ(OpenSpeller(code, 1252, &id), kErrLingNoDictionary) << code;
    }
    bool correct = true;
    EXPECT_EQ(CheckWord(0x12345, "cat", &correct), kErrBadHandle);
}

// HasDictionary asks just for the presence of both files, so it says yes here; the damage shows
// when the speller is opened. OpenSpeller is called directly because Open expects success.
TEST_F(SpellerTest, DamagedDictionaryIsRefused)
{
    SetDictionaryFolder(TestData());
    std::uint32_t id = 0;
    EXPECT_TRUE(HasDictionary("damaged"));
    EXPECT_EQ(OpenSpeller("damaged", 1252, &id), kErrLingBadDictionary);
    EXPECT_EQ(id, 0u);
}

// Opens one dictionary for two code pages: words with accents must be found through 1252, and the
// plain ASCII "cat" through 949 as well.
TEST_F(SpellerTest, DictionaryInItsOwnEncoding)
{
    SetDictionaryFolder(TestData());
    const std::uint32_t western = Open("latin", 1252);
    for (const char* word : {"café", "naïve", "cat"}) {
        bool correct = false;
        ASSERT_EQ(CheckWord(western, InCodePage(word, 1252), &correct), kNoErr) << word;
        EXPECT_TRUE(correct) << word;
    }

    const std::uint32_t id = Open("latin", 949);
    bool correct = false;
    ASSERT_EQ(CheckWord(id, "cat", &correct), kNoErr);
    EXPECT_TRUE(correct);
    // é exists in the dictionary but not in code page 949's single bytes: its alternatives
    // are left out rather than shown as '?'.
    char buffer[64];
    std::uint16_t count = 0;
    ASSERT_EQ(GetAlternatives(id, "cafe", buffer, sizeof buffer, &count), kNoErr);
    // Asks for no particular alternative: an empty list passes too, since the rule is only that
    // none holds a '?'.
    for (std::uint16_t n = 1; n <= count; ++n)
        EXPECT_EQ(std::strchr(NthAlternative(buffer, sizeof buffer, count, n), '?'), nullptr);
}

TEST_F(SpellerTest, ClosedSpellerIsRefused)
{
    // Opened without the fixture's Open, as TearDown would otherwise close the id a second time
    // and fail.
    std::uint32_t id = 0;
    ASSERT_EQ(OpenSpeller("en_US", 1252, &id), kNoErr);
    ASSERT_EQ(CloseSpeller(id), kNoErr);
    bool correct = true;
    EXPECT_EQ(CheckWord(id, "cat", &correct), kErrBadHandle);
    EXPECT_EQ(CloseSpeller(id), kErrBadHandle);
}

}  // namespace
}  // namespace lc
