#include "storyeditor/LingModules.h"

#include "platform/linguistic/Hyphenator.h"
#include "store/NeutralServices.h"
#include "store/services/StoryEditorServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// The pattern loader of the system's hyphenation library loses a few hundred bytes on the
// patterns with replacements of the German file, in allocations it never hands back; the leak
// checker of the sanitizer builds is told to pass over that library's allocations.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libhyphen.so\n";
}

namespace {

class HyphenationModulesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetLingModules();
        lc::SetHyphenationFolder("");
        if (!lc::HasHyphenationPatterns("de_DE") || !lc::HasHyphenationPatterns("en_US"))
            GTEST_SKIP() << "no German or English patterns in " << lc::HyphenationFolder()
                         << " (scripts/setup installs hyphen-de and hyphen-en-us)";
        ASSERT_EQ(RegisterServices(NeutralStoryEditor()), lc::kNoErr);
        ASSERT_EQ(RegisterStoryEditorServices(), lc::kNoErr);
        ASSERT_EQ(GetServices(&m_ling), lc::kNoErr);
    }
    void TearDown() override
    {
        ResetLingModules();
        lc::SetHyphenationFolder("");
        EXPECT_EQ(RegisterServices(NeutralStoryEditor()), lc::kNoErr);
    }
    // The word with a '-' after each character that has a point; "!" when none are given.
    std::string Marked(std::int16_t language, const std::string& word)
    {
        std::vector<std::uint8_t> points(word.size(), 0xEE);
        if (!m_ling->hyphenationPoints(language, 0x6000, word.data(),
                                       static_cast<std::int32_t>(word.size()), points.data()))
            return "!";
        std::string out;
        for (std::size_t i = 0; i < word.size(); ++i) {
            out.push_back(word[i]);
            if (points[i] != 0) {
                EXPECT_EQ(points[i], kHyphenPointDictionary) << word;
                out.push_back('-');
            }
        }
        return out;
    }
    const StoryEditorServices* m_ling = nullptr;
};

// English and both Germans hyphenate, Korean does not; without the pattern files no language
// does, while the spelling side of the code stays as it was.
TEST_F(HyphenationModulesTest, LanguageCodeTellsWhichLanguagesHyphenate)
{
    struct Case {
        std::int16_t language;
        bool hyphenates;
    };
    for (const Case& c : {Case{kLingLanguageEnglish, true}, Case{kLingLanguageGerman, true},
                          Case{kLingLanguageSwissGerman, true}, Case{kLingLanguageKorean, false},
                          Case{7, false}, Case{0, false}}) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ((m_ling->getLanguageCode(c.language) & kLingCodeHyphenation) != 0,
                  c.hyphenates);
    }
    EXPECT_NE(m_ling->getLanguageCode(kLingLanguageGerman) & kLingCodeModule, 0);

    const std::filesystem::path empty =
        std::filesystem::temp_directory_path() / "lc_ling_no_patterns";
    std::filesystem::create_directories(empty);
    lc::SetHyphenationFolder(empty.string());
    const std::uint16_t english = m_ling->getLanguageCode(kLingLanguageEnglish);
    EXPECT_EQ(english & kLingCodeHyphenation, 0);
    EXPECT_NE(english & kLingCodeModule, 0);
    EXPECT_EQ(m_ling->loadHyphenator(kLingLanguageEnglish), lc::kErrLingNoPatterns);
}

// A word is hyphenated only between the load and the release of its language's module; the
// module stays open for the next word, and a language without patterns cannot be loaded.
TEST_F(HyphenationModulesTest, PointsComeFromTheLoadedModule)
{
    EXPECT_TRUE(m_ling->lingManagerRunning());
    EXPECT_EQ(Marked(kLingLanguageGerman, "Silbentrennung"), "!") << "not loaded";

    ASSERT_EQ(m_ling->loadHyphenator(kLingLanguageGerman), lc::kNoErr);
    EXPECT_EQ(Marked(kLingLanguageGerman, "Silbentrennung"), "Sil-ben-tren-nung");
    EXPECT_EQ(Marked(kLingLanguageGerman, "Donaudampfschifffahrt"), "Do-nau-dampf-schiff-fahrt");
    EXPECT_EQ(Marked(kLingLanguageEnglish, "hyphenation"), "!") << "English is not loaded";
    EXPECT_EQ(Marked(kLingLanguageGerman, std::string(lc::kMaxHyphenationWord + 1, 'a')), "!");
    m_ling->releaseHyphenator(kLingLanguageGerman);
    EXPECT_EQ(Marked(kLingLanguageGerman, "Silbentrennung"), "!") << "released";

    // Loading again finds the module open.
    ASSERT_EQ(m_ling->loadHyphenator(kLingLanguageGerman), lc::kNoErr);
    ASSERT_EQ(m_ling->loadHyphenator(kLingLanguageGerman), lc::kNoErr);
    m_ling->releaseHyphenator(kLingLanguageGerman);
    EXPECT_EQ(Marked(kLingLanguageGerman, "Haust\xFCr"), "Haus-t\xFCr");   // code page 1252
    m_ling->releaseHyphenator(kLingLanguageGerman);
    m_ling->releaseHyphenator(kLingLanguageGerman);   // one too many changes nothing

    EXPECT_EQ(m_ling->loadHyphenator(kLingLanguageKorean), lc::kErrLingNoPatterns);
    EXPECT_EQ(m_ling->loadHyphenator(7), lc::kErrLingNoPatterns);
    EXPECT_EQ(m_ling->loadHyphenator(kLingLanguageEnglish), lc::kNoErr);
    EXPECT_EQ(Marked(kLingLanguageEnglish, "hyphenation"), "hy-phen-ation");
    m_ling->releaseHyphenator(kLingLanguageEnglish);
}

TEST_F(HyphenationModulesTest, NamesTheLanguagesOfTheModules)
{
    char name[32] = "x";
    EXPECT_TRUE(m_ling->languageName(kLingLanguageGerman, name, sizeof name));
    EXPECT_STREQ(name, "German");
    EXPECT_TRUE(m_ling->languageName(kLingLanguageSwissGerman, name, 6));
    EXPECT_STREQ(name, "Swiss") << "cut to the buffer";
    EXPECT_FALSE(m_ling->languageName(7, name, sizeof name));
    EXPECT_STREQ(name, "");
}

TEST_F(HyphenationModulesTest, ListsTheLanguagesAndFindsThemByName)
{
    EXPECT_EQ(m_ling->languageList(nullptr, 0), 4) << "the count alone";
    LingLanguageListEntry list[8]{};
    ASSERT_EQ(m_ling->languageList(list, 2), 4);
    EXPECT_EQ(list[1].language, kLingLanguageGerman);
    EXPECT_STREQ(list[1].name, "German");
    EXPECT_NE(list[1].services, 0u);
    EXPECT_EQ(list[2].language, 0) << "past the room given";
    std::int16_t language = -1;
    EXPECT_TRUE(m_ling->findLanguageByName("Swiss German", &language));
    EXPECT_EQ(language, kLingLanguageSwissGerman);
    EXPECT_FALSE(m_ling->findLanguageByName("german", &language)) << "case counts";
    EXPECT_EQ(language, 0);
}

}  // namespace
