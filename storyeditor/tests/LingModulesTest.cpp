/*
 * Checks the spelling, word-list and hyphenation calls of the language modules against the
 * dictionaries and patterns installed on the machine. Each test starts from reset modules with
 * English selected, and is skipped where the English dictionary is absent. The modules keep state
 * between calls (the selected language, the word last scanned, the added words), so the tests send
 * notices or undo their additions before they rely on a fresh answer. The last test works out
 * hyphenation points twice, without and with the module manager, and compares the two byte for
 * byte.
 */
#include "storyeditor/LingModules.h"

#include "platform/base/tests/TestPaths.h"
#include "platform/linguistic/Hyphenator.h"
#include "platform/linguistic/Speller.h"
#include "storyeditor/LingManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class LingModulesTest : public testing::Test {
protected:
    // A skip or a failed assertion here keeps the test body from running, but TearDown still runs,
    // so the modules and the dictionary folder are reset in either case.
    void SetUp() override
    {
        ResetLingModules();
        lc::SetDictionaryFolder("");
        if (!lc::HasDictionary("en_US"))
            GTEST_SKIP() << "no en_US dictionary in " << lc::DictionaryFolder()
                         << " (scripts/setup installs hunspell-en-us)";
        ASSERT_TRUE(SelectLingLanguage(kLingLanguageEnglish));
    }
    void TearDown() override
    {
        ResetLingModules();
        lc::SetDictionaryFolder("");
    }
};

TEST_F(LingModulesTest, LanguageCodeTellsWhetherTheEngineIsThere)
{
    // The hyphenation bit is masked out because it depends on separately installed patterns, which
    // SetUp does not ask for.
    EXPECT_EQ(GetLanguageCode(kLingLanguageEnglish) & ~kLingCodeHyphenation,
              kLingCodeModule | kLingCodeHasEngine);
    EXPECT_EQ(GetLanguageCode(0), 0);
    EXPECT_EQ(GetLanguageCode(7), 0) << "a language without a module";

    const std::filesystem::path empty =
        std::filesystem::temp_directory_path() / "lc_ling_no_dictionaries";
    std::filesystem::create_directories(empty);
    lc::SetDictionaryFolder(empty.string());
    // With an empty dictionary folder the module bit stays and the engine bit goes; selecting the
    // language then fails and leaves the earlier selection alone.
    EXPECT_EQ(GetLanguageCode(kLingLanguageKorean), kLingCodeModule);
    EXPECT_FALSE(SelectLingLanguage(kLingLanguageKorean));
    EXPECT_EQ(SelectedLingLanguage(), kLingLanguageEnglish) << "the selection stays";
}

TEST_F(LingModulesTest, ScanFindsTheFirstWordThatNeedsAttention)
{
    // Offsets and lengths count bytes of the chunk. In "This is a tset of it." ten bytes precede
    // "tset", hence 10 and 4. A 0x12 byte inside a word does not split it but does count: "hou",
    // the marker and "zz" make length 6.
    struct Case {
        const char* chunk;
        std::int16_t code;
        std::int32_t offset;
        std::int32_t length;
    };
    const Case cases[] = {
        {"This is a tset of it.", kLingScanMisspelled, 10, 4},
        {"we saw the the house", kLingScanRepeated, 11, 3},
        {"we saw the, the house", kLingScanNone, 0, 0},
        {"It rained. then it stopped", kLingScanCapital, 11, 4},
        {"a hou\x12se with a marker", kLingScanNone, 0, 0},
        {"a hou\x12zz with a marker", kLingScanMisspelled, 2, 6},
        {"room 12b and x86 are skipped", kLingScanNone, 0, 0},
        {"don't worry", kLingScanNone, 0, 0},
        {"", kLingScanNone, 0, 0},
    };
    for (const Case& c : cases) {
        // The scanner remembers the last word across calls, so without the restart one case could
        // affect the next.
        LingNotice(kLingNoticeRestart);
        // Starting from -1 shows that a scan without a finding still writes 0 to both outputs.
        std::int32_t offset = -1;
        std::int32_t length = -1;
        EXPECT_EQ(LingWordScan(c.chunk, static_cast<std::int32_t>(std::strlen(c.chunk)), &offset,
                               &length),
                  c.code)
            << c.chunk;
        EXPECT_EQ(offset, c.offset) << c.chunk;
        EXPECT_EQ(length, c.length) << c.chunk;
    }
}

TEST_F(LingModulesTest, NoticeBreakForgetsTheWordBefore)
{
    std::int32_t offset = 0;
    std::int32_t length = 0;
    // The repetition spans two calls: the first ends in "the" and the second begins with it. After
    // the break notice the same second chunk passes.
    EXPECT_EQ(LingWordScan("the", 3, &offset, &length), kLingScanNone);
    EXPECT_EQ(LingWordScan(" the", 4, &offset, &length), kLingScanRepeated);
    LingNotice(kLingNoticeBreak);
    EXPECT_EQ(LingWordScan(" the", 4, &offset, &length), kLingScanNone);
}

TEST_F(LingModulesTest, AlternativesComeFromTheDictionary)
{
    char buffer[lc::kAlternativesBytes];
    const std::int16_t count = LingAlternatives("houze", buffer, sizeof buffer);
    ASSERT_GT(count, 0);
    bool found = false;
    // Alternatives are numbered from 1 up to and including count, and are picked out of the one
    // buffer that LingAlternatives filled.
    for (std::uint16_t n = 1; n <= count; ++n)
        if (const char* text = lc::NthAlternative(buffer, sizeof buffer, count, n))
            found = found || std::string(text) == "house";
    EXPECT_TRUE(found);
    EXPECT_EQ(LingAlternatives(std::string(200, 'a').c_str(), buffer, sizeof buffer), -1)
        << "an over-long word";
}

TEST_F(LingModulesTest, WordOperationsMakeAWordRight)
{
    const char text[] = "the zorblat said";
    std::int32_t offset = 0;
    std::int32_t length = 0;
    ASSERT_EQ(LingWordScan(text, 16, &offset, &length), kLingScanMisspelled);
    // Each pass removes the word again and sees it flagged, so the ignore list is tried without
    // help from the user dictionary.
    for (const std::int16_t op : {kLingOpUserDictionary, kLingOpIgnore}) {
        ASSERT_EQ(LingWordOp(op, kLingLanguageEnglish, "zorblat", 7, kLingModeAdd), 0);
        LingNotice(kLingNoticeRestart);
        EXPECT_EQ(LingWordScan(text, 16, &offset, &length), kLingScanNone) << op;
        ASSERT_EQ(LingWordOp(op, kLingLanguageEnglish, "zorblat", 7, kLingModeRemove), 0);
        EXPECT_EQ(LingWordScan(text, 16, &offset, &length), kLingScanMisspelled) << op;
    }
    // One argument is wrong in each call: the operation, the mode, the language, then a word
    // length of 0. Each is refused with -1.
    EXPECT_EQ(LingWordOp(3, kLingLanguageEnglish, "zorblat", 7, kLingModeAdd), -1);
    EXPECT_EQ(LingWordOp(kLingOpIgnore, kLingLanguageEnglish, "zorblat", 7, 0), -1);
    EXPECT_EQ(LingWordOp(kLingOpIgnore, 7, "zorblat", 7, kLingModeAdd), -1);
    EXPECT_EQ(LingWordOp(kLingOpIgnore, kLingLanguageEnglish, "zorblat", 0, kLingModeAdd), -1);
}

TEST_F(LingModulesTest, KoreanHasItsOwnEngine)
{
    if (!lc::HasDictionary("ko_KR"))
        GTEST_SKIP() << "no ko_KR dictionary (scripts/setup installs hunspell-ko)";
    EXPECT_EQ(GetLanguageCode(kLingLanguageKorean), kLingCodeModule | kLingCodeHasEngine);
    ASSERT_TRUE(SelectLingLanguage(kLingLanguageKorean));
    EXPECT_EQ(SelectedLingLanguage(), kLingLanguageKorean);
    std::int32_t offset = 0;
    std::int32_t length = 0;
    // Only a stop would mean that the engine did not answer; whether it flags these Latin letters
    // does not matter here.
    EXPECT_NE(LingWordScan("a b", 3, &offset, &length), kLingScanStop);
}

}  // namespace

// Composition's hyphenation goes through the module manager while it runs, and finds the
// same points of the same kind as the patterns give it without the manager.
TEST_F(LingModulesTest, HyphenationThroughTheManagerGivesThePatternsPoints)
{
    if (!lc::HasHyphenationPatterns("en_US"))
        GTEST_SKIP() << "no en_US hyphenation patterns (scripts/setup installs hyphen-en-us)";
    const std::vector<std::string> words = {"hyphenation", "composition", "publication",
                                            "example", "extraordinary", "cat",
                                            "internationalization"};
    // Each word gets its own load and release. The 0xEE fill marks bytes the call leaves
    // untouched, so comparing the two passes also covers which positions were written.
    const auto pointsOf = [](const std::string& word) {
        std::vector<std::uint8_t> points(word.size(), 0xEE);
        EXPECT_EQ(LoadHyphenator(kLingLanguageEnglish), lc::kNoErr) << word;
        static_cast<void>(LingHyphenationPoints(kLingLanguageEnglish, 0, word.data(),
                                                static_cast<std::int32_t>(word.size()),
                                                points.data()));
        ReleaseHyphenator(kLingLanguageEnglish);
        return points;
    };
    std::vector<std::vector<std::uint8_t>> plain;
    for (const std::string& word : words)
        plain.push_back(pointsOf(word));
    EXPECT_NE(plain[0], std::vector<std::uint8_t>(words[0].size(), 0)) << "no points at all";
    // The first pass ran without the manager; its module state is dropped before LingInit so that
    // the second pass loads the hyphenator anew.
    ResetLingModules();

    const std::string install = lc::testpaths::BuildPath("lang");
    const std::string korean = lc::testpaths::BuildPath("lang/ko");
    ASSERT_EQ(LingInit(nullptr, 7, '~', install.c_str(), nullptr, korean.c_str(), nullptr), 0);
    for (std::size_t i = 0; i < words.size(); ++i) {
        SCOPED_TRACE(words[i]);
        EXPECT_EQ(pointsOf(words[i]), plain[i]);
    }
    // The manager's session is over after the last release; the language stays open.
    EXPECT_TRUE(IsLanguageOpen(kLingLanguageEnglish)) << "the manager was not asked";
    EXPECT_EQ(HyphenateWord(0, "example", 7, nullptr), -1) << "a hyphenation session is left open";
    // The modules let go of the manager before it is shut down.
    ResetLingModules();
    EXPECT_EQ(LingShutdown(), 0);
}
