// The word reader over a Korean and English story with the installed dictionaries.
#include "storyeditor/LingModules.h"

#include "foundation/DoubleByte.h"
#include "platform/linguistic/Speller.h"
#include "store/NeutralServices.h"
#include "store/PubContext.h"
#include "store/services/ServiceRegistry.h"
#include "text/AttrRuns.h"
#include "text/StoryObject.h"
#include "text/StoryTextBuffer.h"
#include "text/TextRange.h"
#include "text/TextSpecs.h"
#include "text/WordReader.h"
#include "text/tests/CharClassFixture.h"
#include "text/tests/OpenStoryFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr std::int16_t kKoreanFont = kKoreanTestFont;

// Hangul in code page 949.
const std::string kKorean = "\xC7\xD1\xB1\xB9\xBE\xEE \xB9\xAE\xC0\xE5\xC0\xD4\xB4\xCF\xB4\xD9.";

// Offsets in the tests count bytes: this paragraph takes 46 with its return, and the Korean one
// 19, as each Hangul syllable takes two. The order of these definitions matters, since kSecond is
// built from kKorean when the program starts.
const std::string kFirst = "The quick brown fox jumpd over the lazzy dog.\r";
const std::string kSecond = kKorean + "\r";
const std::string kThird = "A secnd paragraph.\r";

class SpellingWalkTest : public OpenStoryTest {
protected:
    void SetUp() override
    {
        lc::SetDictionaryFolder("");
        if (!lc::HasDictionary("en_US"))
            GTEST_SKIP() << "no en_US dictionary in " << lc::DictionaryFolder()
                         << " (scripts/setup installs hunspell-en-us)";
        ASSERT_TRUE(lc::HasDictionary("ko_KR")) << "scripts/setup installs hunspell-ko";
        ResetLingModules();
        BuildStory(Backing::Memory, "spelling_walk_");   // registers the quiet services first
        // Comes after BuildStory, whose quiet services would otherwise replace the story editor's.
        ASSERT_EQ(RegisterStoryEditorServices(), lc::kNoErr);
        RegisterQuietLayout();
        RegisterCharClasses();
        UseKoreanTestFonts();
        Append(kFirst, kLingLanguageEnglish, 0);
        Append(kSecond, kLingLanguageKorean, kKoreanFont);
        Append(kThird, 37, 0);   // an English variant: the English engine checks it
    }
    void TearDown() override
    {
        OpenStoryTest::TearDown();
        ResetLingModules();
        lc::SetDictionaryFolder("");
    }
};

// Looks through the alternatives of the word the reader last stopped at, numbered from 1. A null
// entry is passed over before the text is compared.
bool HasAlternative(const LingWordReader& reader, const std::string& text)
{
    for (std::int16_t n = 1; n <= reader.AlternativeCount(); ++n)
        if (const char* alternative = reader.GetLingAlternative(n); alternative && alternative == text)
            return true;
    return false;
}

TEST_F(SpellingWalkTest, ReportsEnglishMisspellingsWithAlternativesAcrossKoreanText)
{
    // Also holds what was found; there the alternative stays empty, since only word and position
    // are compared at the end.
    struct Expected {
        std::string word;
        std::uint32_t at;
        std::string alternative;
    };
    // The third paragraph starts at 46 + 19 = 65, so "secnd", after "A ", is expected at 67. A
    // reader that counted Hangul syllables as single characters would miss this position.
    const std::uint32_t third = static_cast<std::uint32_t>(kFirst.size() + kSecond.size());
    const std::vector<Expected> expected = {
        {"jumpd", 20, "jumped"},
        {"lazzy", 35, "lazy"},
        {"secnd", third + 2, "second"},
    };

    TextRange range(m_story);
    LingWordReader reader;
    const std::uint32_t end = m_story->Length();
    std::vector<Expected> found;
    // Three findings and the final answer need four rounds; the bound keeps a reader that never
    // advances from looping forever.
    for (int guard = 0; guard < 10; ++guard) {
        const std::int16_t code = reader.NextLingWord(&range);
        if (code == kLingWordNone)
            break;
        // Any other code, an error included, ends the test here with the word in the message.
        ASSERT_EQ(code, kLingScanMisspelled) << reader.CurrentWord();
        const std::uint32_t at = TextPosOffset(range.Start());
        found.push_back({reader.CurrentWord(), at, ""});
        for (const Expected& e : expected) {
            if (e.word == reader.CurrentWord()) {
                EXPECT_TRUE(HasAlternative(reader, e.alternative)) << e.word;
            }
        }
        // A finding narrows the range to the word, so the range must be widened again to go on.
        // The word's end is read first, then End moves to the story's end before Start moves up,
        // which keeps Start from passing End. After "jumpd" at 20 to 25, the next search covers 25
        // to the end.
        const std::uint32_t wordEnd = TextPosOffset(range.End());
        SetTextPosOffset(range.End(), end);
        SetTextPosOffset(range.Start(), wordEnd);
    }
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(found[i].word, expected[i].word);
        EXPECT_EQ(found[i].at, expected[i].at) << found[i].word;
    }
    // Shows that the loop stopped because the text ran out and not because of the guard.
    EXPECT_TRUE(reader.IsEndReached());
}

TEST_F(SpellingWalkTest, ALanguageWithoutItsDictionarySaysSo)
{
    const std::filesystem::path empty =
        std::filesystem::temp_directory_path() / "lc_spelling_no_dictionaries";
    std::filesystem::create_directories(empty);
    lc::SetDictionaryFolder(empty.string());
    // The modules are reset after the folder changes, so that nothing loaded under the earlier
    // folder can answer.
    ResetLingModules();

    TextRange range(m_story);
    LingWordReader reader;
    ASSERT_EQ(reader.NextLingWord(&range), kErrLingNoLanguage);
    EXPECT_EQ(TextPosOffset(range.Start()), 0u);
    // The range stops at 46, where the Korean text begins, so a caller can tell which stretch of
    // text lacks its language.
    EXPECT_EQ(TextPosOffset(range.End()), kFirst.size()) << "the range names the English text";
}

}  // namespace
