// The program's engine module under the manager, in the build's installation (lang/), with
// the system's English and Korean dictionaries and the German pattern files (scripts/setup).
#include "storyeditor/LingManager.h"
#include "storyeditor/LingModules.h"
#include "storyeditor/SpellSession.h"

#include "platform/base/tests/TestPaths.h"
#include "store/OpenPubList.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class LingEngineTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_config = fs::temp_directory_path() /
                   ("ling_engine_" + std::to_string(getpid()) + "_" +
                    testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_config);
        fs::create_directories(m_config);
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            m_oldConfig = old;
        setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
        ASSERT_EQ(Start(), 0) << GetLingError();
    }
    void TearDown() override
    {
        LingShutdown();
        setenv("XDG_CONFIG_HOME", m_oldConfig.c_str(), 1);
        fs::remove_all(m_config);
    }
    static std::int16_t Start()
    {
        const std::string install = lc::testpaths::BuildPath("lang");
        const std::string language = lc::testpaths::BuildPath("lang/ko");
        return LingInit(nullptr, 7, '~', install.c_str(), nullptr, language.c_str(), nullptr);
    }
    fs::path UserDictionary() const { return m_config / "lc65k/userdict/en_US.txt"; }

    fs::path m_config;
    std::string m_oldConfig;
};

TEST_F(LingEngineTest, ListsTheInstalledLanguagesWithTheirServices)
{
    std::vector<LingLanguageInfo> list;
    ASSERT_EQ(GetLanguageList(&list), 0);
    std::vector<std::string> seen;
    for (const auto& l : list)
        seen.push_back(std::string(l.name) + " " + std::to_string(l.id) + " " +
                       std::to_string(l.services));
    // English spells and hyphenates; German and Swiss German only hyphenate (no German
    // dictionary is installed); Korean only spells. Each keeps a user dictionary.
    EXPECT_EQ(seen, (std::vector<std::string>{"English 1 7", "German 4 3", "Swiss German 5 3",
                                              "\xC7\xD1\xB1\xB9\xBE\xEE 20 5"}));
    std::int16_t id = 0;
    EXPECT_TRUE(FindLanguageByName("German", &id));
    EXPECT_EQ(id, 4);
}

TEST_F(LingEngineTest, VerifiesTextAndSuggests)
{
    ASSERT_EQ(BeginSpelling(), 0);
    ASSERT_EQ(SetSpellingLanguage(1, GetLanguageCodeOf(1)), 0);
    const char* text = "Teh cat sat sat on the mat";
    std::int16_t offset = -1, length = -1;
    EXPECT_EQ(VerifyWordText(text, &offset, &length), 10);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(VerifyWordText(text + 4, &offset, &length), 5);
    EXPECT_EQ(offset, 8);
    EXPECT_EQ(length, 3);
    char buffer[1024];
    bool sure = true;
    ASSERT_GT(GetSuggestions("exmaple", buffer, sizeof buffer, &sure), 0);
    EXPECT_STREQ(buffer, "example");
    // An ignored word is right for the rest of the session.
    EXPECT_EQ(IgnoreWord("Zorblax"), 0);
    EXPECT_EQ(ResetCheckContext(3), 0);
    EXPECT_EQ(VerifyWordText("Zorblax", &offset, &length), 0);
    EXPECT_EQ(EndSpelling(), 0);
}

TEST_F(LingEngineTest, AUserWordKeepsItsPointAfterARestart)
{
    EXPECT_EQ(AddUserWord(1, 1, "exam~ple", 8), 0) << std::hex << GetLingError();
    ASSERT_EQ(LingShutdown(), 0);
    ASSERT_EQ(Start(), 0);
    char word[32] = "example";
    EXPECT_EQ(GetHyphenationMarks(1, 7, sizeof word, word), 0);
    EXPECT_STREQ(word, "exam~ple");
    // Hyphenation gives the user's point (best choice, kind 5) and no other.
    ASSERT_EQ(BeginHyphenation(), 0);
    ASSERT_EQ(SetHyphenationLanguage(1, GetLanguageCodeOf(1), nullptr), 0);
    std::uint8_t points[7] = {};
    EXPECT_EQ(HyphenateWord(0, "example", 7, points), 0);
    const std::vector<std::uint8_t> expected{0, 0, 0, 5, 0, 0, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(points, points + 7), expected);
    ASSERT_EQ(EndHyphenation(), 0);
    EXPECT_EQ(RemoveUserWord(1, 1, "exam~ple", 8), 0);
    std::ifstream in(UserDictionary());
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(kept.str(), "");
}

TEST_F(LingEngineTest, ADamagedUserDictionaryIsRefusedAndLeftAsItIs)
{
    fs::create_directories(UserDictionary().parent_path());
    const std::string damaged = "good 2:192\nbad 99:192\n\x01\x02\n";
    std::ofstream(UserDictionary(), std::ios::binary) << damaged;
    EXPECT_EQ(AddUserWord(1, 1, "exam~ple", 8), -1);
    EXPECT_EQ(GetLingError(), 0x7050);
    std::ifstream in(UserDictionary(), std::ios::binary);
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(kept.str(), damaged);
    // Spelling still works, without the file's words.
    ASSERT_EQ(BeginSpelling(), 0);
    EXPECT_EQ(SetSpellingLanguage(1, GetLanguageCodeOf(1)), 0);
    std::int16_t offset = -1, length = -1;
    EXPECT_EQ(VerifyWordText("Teh", &offset, &length), 10);
}

TEST_F(LingEngineTest, FourKilobytesWithoutASpaceAreCheckedWithoutOverrun)
{
    ASSERT_EQ(BeginSpelling(), 0);
    ASSERT_EQ(SetSpellingLanguage(1, GetLanguageCodeOf(1)), 0);
    const std::string block(4096, 'q');
    std::int16_t offset = -1, length = -1;
    // One word longer than any the speller takes: not checked.
    EXPECT_EQ(VerifyWord(block.data(), block.data() + block.size() - 1, &offset, &length), 0);
    char word[200];
    std::memset(word, 'a', sizeof word);
    EXPECT_EQ(GetHyphenationMarks(1, 150, sizeof word, word), -1);
    EXPECT_EQ(GetLingError(), kLingErrTooLong);
}

// The two user dictionaries: a word added in any case matches every case of it, one kept as
// typed only that case; a word there already, or not there, is said so (and nothing written).
TEST_F(LingEngineTest, TheUserDictionariesKeepCaseAsChosenAndSayWhatIsThere)
{
    ASSERT_EQ(AddUserWord(1, kLingDictionaryAnyCase, "Zorblax", 7), 0) << std::hex << GetLingError();
    ASSERT_EQ(AddUserWord(1, kLingDictionaryExactCase, "QuuxCorp", 8), 0);
    EXPECT_EQ(AddUserWord(1, kLingDictionaryAnyCase, "ZORBLAX", 7), -1);
    EXPECT_EQ(GetLingError(), kLingErrWordExists);
    EXPECT_EQ(RemoveUserWord(1, kLingDictionaryAnyCase, "Frobnitz", 8), -1);
    EXPECT_EQ(GetLingError(), kLingErrWordMissing);
    ASSERT_EQ(BeginSpelling(), 0);
    ASSERT_EQ(SetSpellingLanguage(1, GetLanguageCodeOf(1)), 0);
    struct Case {
        const char* text;
        std::int32_t verdict;
    };
    for (const Case& c : {Case{"zorblax", 0}, Case{"ZORBLAX", 0}, Case{"Zorblax", 0},
                          Case{"QuuxCorp", 0}, Case{"quuxcorp", 10}}) {
        std::int16_t offset = -1, length = -1;
        ASSERT_EQ(ResetCheckContext(3), 0);
        EXPECT_EQ(VerifyWordText(c.text, &offset, &length), c.verdict) << c.text;
    }
    ASSERT_EQ(EndSpelling(), 0);
    std::ifstream in(UserDictionary());
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(kept.str(), "QuuxCorp\nzorblax\n");
}

// The spelling window's Add and Remove: each failure brings its alert, a word there already
// is replaced only when the alert is answered yes, a removal is told.
TEST_F(LingEngineTest, AddAndRemoveFromTheSpellingWindowAlertAsTheyGo)
{
    SpellingSession session;
    std::vector<std::int16_t> alerts;
    int answer = 0;
    session.SetAlertHook([&](std::int16_t alert) {
        alerts.push_back(alert);
        return answer;
    });
    const auto points = [] {
        char word[32] = "example";
        return GetHyphenationMarks(1, 7, sizeof word, word) == 0 ? std::string(word)
                                                                  : std::string("<none>");
    };
    EXPECT_EQ(session.EditUserWord(1, false, "exam~ple", kUserWordAdd), 0);
    EXPECT_EQ(points(), "exam~ple");
    // Again with other points: asked; no keeps the first, yes puts the new one in.
    EXPECT_EQ(session.EditUserWord(1, false, "ex~ample", kUserWordAdd), kLingErrWordExists);
    EXPECT_EQ(points(), "exam~ple");
    answer = 1;
    EXPECT_EQ(session.EditUserWord(1, false, "ex~ample", kUserWordAdd), 0);
    EXPECT_EQ(points(), "ex~ample");
    EXPECT_EQ(session.EditUserWord(1, false, "ex~ample", kUserWordRemove), 0);
    EXPECT_EQ(session.EditUserWord(1, false, "example", kUserWordRemove), kLingErrWordMissing);
    EXPECT_EQ(session.EditUserWord(1, false, "example", kUserWordCancel), 0);
    EXPECT_EQ(alerts, (std::vector<std::int16_t>{kSpellAlertWordExists, kSpellAlertWordExists,
                                                 kSpellAlertWordRemoved,
                                                 kSpellAlertWordMissing}));
    // With alerts suppressed the same work shows none: the removal is not told, a word there
    // already stays as it was (nobody said yes), and a failure is only answered.
    alerts.clear();
    const std::uint32_t before = SetAlertsSuppressed(1);
    EXPECT_EQ(session.EditUserWord(1, false, "exam~ple", kUserWordAdd), 0);
    EXPECT_EQ(session.EditUserWord(1, false, "ex~ample", kUserWordAdd), kLingErrWordExists);
    EXPECT_EQ(points(), "exam~ple");
    EXPECT_EQ(session.EditUserWord(1, false, "exam~ple", kUserWordRemove), 0);
    EXPECT_EQ(session.EditUserWord(1, false, "example", kUserWordRemove), kLingErrWordMissing);
    SetAlertsSuppressed(before);
    EXPECT_TRUE(alerts.empty());
    // The marked word the dialog proposes; a word of no language's width stays plain.
    EXPECT_EQ(SpellingSession::MarkedWord(1, "example"), "ex~am~ple");
    EXPECT_EQ(SpellingSession::MarkedWord(99, "wordy"), "wordy");
    EXPECT_EQ(SpellingSession::MarkedWord(1, std::string(300, 'a')).size(), kUserWordSize - 1);
    // A damaged dictionary: alert 304, the file as it was.
    alerts.clear();
    ASSERT_EQ(LingShutdown(), 0);
    ASSERT_EQ(Start(), 0);
    std::ofstream(UserDictionary(), std::ios::binary) << "bad 99:192\n";
    EXPECT_EQ(session.EditUserWord(1, true, "Zorblax", kUserWordAdd), 0x7050);
    EXPECT_EQ(alerts, (std::vector<std::int16_t>{kSpellAlertDictionaryFile}));
}

// Before any check the spelling window works in the program's default language, or in
// English when that has no spelling (German hyphenates only; 0 is none).
TEST_F(LingEngineTest, TheSpellingLanguageIsTheDefaultWhenItSpells)
{
    const std::int16_t kept = DefaultLingLanguage();
    SpellingSession session;
    for (const auto& [language, expected] :
         {std::pair<std::int16_t, std::int16_t>{20, 20}, {1, 1}, {4, 1}, {0, 1}}) {
        SetDefaultLingLanguage(language);
        EXPECT_EQ(session.Language(), expected) << language;
    }
    SetDefaultLingLanguage(kept);
}

// The spelling window's session holds the module manager's spelling session from its
// beginning to its end: a language can be checked in between, not after.
TEST_F(LingEngineTest, TheSpellingSessionBeginsAndEndsTheManagersSession)
{
    ResetLingModules();
    SpellingSession session;
    const char text[] = "Teh cat";
    std::int16_t at = 0, length = 0;
    ASSERT_EQ(session.BeginSpellingSession(), 0);
    EXPECT_TRUE(session.SpellingSessionBegun());
    EXPECT_EQ(session.BeginSpellingSession(), 0) << "a second begin changes nothing";
    ASSERT_TRUE(SelectLingLanguage(kLingLanguageEnglish));
    EXPECT_GT(VerifyWord(text, text + sizeof text - 2, &at, &length), 0);
    EXPECT_EQ(length, 3);
    session.EndSpellingSession();
    EXPECT_FALSE(session.SpellingSessionBegun());
    EXPECT_EQ(SelectedLingLanguage(), 0);
    EXPECT_EQ(VerifyWord(text, text + sizeof text - 2, &at, &length), -1);
    EXPECT_EQ(GetLingError(), kLingErrNoCurrentLanguage);
    // Begun again, the walk checks as before.
    ASSERT_EQ(session.BeginSpellingSession(), 0);
    ASSERT_TRUE(SelectLingLanguage(kLingLanguageEnglish));
    EXPECT_GT(VerifyWord(text, text + sizeof text - 2, &at, &length), 0);
    session.EndSpellingSession();
    ResetLingModules();
}

TEST(SpellAlertTest, EachManagerErrorHasItsAlert)
{
    const std::vector<std::pair<std::int16_t, std::int16_t>> table{
        {0x7002, 315}, {0x7003, 305}, {0x7025, 305}, {0x7020, 308}, {0x7023, 307},
        {0x7024, 306}, {0x7050, 304}, {0x705F, 304}, {0x7060, 309}, {0x7004, 309}, {-1, 309}};
    for (const auto& [error, alert] : table)
        EXPECT_EQ(SpellAlertForError(error), alert) << std::hex << error;
}

}  // namespace
