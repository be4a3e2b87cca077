/*
 * Runs the language manager against copies of a small fake engine module, so start-up, language
 * opening, spelling, hyphenation and user words can be tested without real dictionaries. A test
 * writes its modules and their settings into a fresh folder, starts the manager on it, then checks
 * return values together with GetLingError. What the manager reports arrives through a callback in
 * a global list, and what the modules saw is read from their log file or from the loaded library
 * itself. Modules have to be added before the manager starts, because it looks for them at
 * start-up.
 */
#include "storyeditor/LingManager.h"

#include "platform/base/tests/TestPaths.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Global because the callback's signature has no argument that could lead back to the fixture.
// SetUp empties it for each test.
std::vector<std::string> g_reports;
// Both strings carry their length in the first byte. The code is written in decimal, so 0x7015
// shows up in a report as 28693.
void Reporter(const std::uint8_t* message, const std::uint8_t* detail, std::int16_t code)
{
    g_reports.push_back(std::string(reinterpret_cast<const char*>(message + 1), message[0]) +
                        " | " + std::string(reinterpret_cast<const char*>(detail + 1), detail[0]) +
                        " | " + std::to_string(code));
}

// A test installation in a fresh folder: <root>/lingmods/<module>/<file> (copies of the
// fake module, each with its settings file) and <root>/ko/inlng1.rsl.
class LingManagerTest : public testing::Test {
protected:
    // The process id and the test's name make the folder unique, so tests running side by side do
    // not share files. The log variable has to be set before a module loads, since the module
    // reads it then.
    void SetUp() override
    {
        m_root = fs::temp_directory_path() / ("ling_manager_" + std::to_string(getpid()) + "_" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root / "ko");
        fs::copy_file(lc::testpaths::BuildPath("lang/ko/inlng1.rsl"), m_root / "ko" / kLingResourceFile);
        m_log = (m_root / "fake.log").string();
        setenv("LC_LING_FAKE_LOG", m_log.c_str(), 1);
        g_reports.clear();
    }
    void TearDown() override
    {
        // Shutting down comes first, while the modules' files and the log still exist.
        LingShutdown();
        unsetenv("LC_LING_FAKE_LOG");
        fs::remove_all(m_root);
    }

    // Takes the installation folder unless another root is given, as for a network folder. The
    // name must be new under that root, because copy_file throws when the target exists.
    void AddModule(const std::string& name, const std::string& settings,
                   const fs::path& under = {})
    {
        const fs::path folder = (under.empty() ? m_root : under) / "lingmods" / name;
        fs::create_directories(folder);
        // The file name is the same in all modules, and the folder tells them apart. Each is a
        // real copy, so the loader treats it as a separate library with its own globals.
        const fs::path file = folder / ("fake.lcling");
        fs::copy_file(lc::testpaths::BuildPath("storyeditor/lingfake/liblc_ling_fake.so"), file);
        // The module looks for its own path with ".conf" added. The stream is a temporary, so the
        // settings are on disk when this statement ends.
        std::ofstream(file.string() + ".conf") << settings;
    }

    std::int16_t Init(const char* network = nullptr, const char* networkLanguage = nullptr)
    {
        return LingInit(&Reporter, 7, '~', m_root.c_str(), network, (m_root / "ko").c_str(),
                        networkLanguage);
    }

    // The words the fake module of `name` holds in its user dictionary.
    std::string FakeWords(const std::string& name)
    {
        const fs::path file = m_root / "lingmods" / name / "fake.lcling";
        // RTLD_NOLOAD gives a handle only if the library is loaded already, so asking does not
        // load a module the manager left out. The handle still counts as a reference and has to be
        // closed.
        void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!library)
            return "<not loaded>";
        auto* words = reinterpret_cast<const char* (*)()>(dlsym(library, "LingFakeWords"));
        // Copied before dlclose, because the text lives in the library.
        std::string all = words ? words() : "<no words>";
        dlclose(library);
        return all;
    }

    // Gives an empty string when no module has written a line, as the file does not exist then.
    std::string Log()
    {
        std::ifstream in(m_log);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    fs::path m_root;
    std::string m_log;
};

TEST_F(LingManagerTest, NoResourceFileNamesTheFileItLookedFor)
{
    // A usable module is present, so the missing resource file is the only thing that can stop the
    // start.
    AddModule("a", "languages 30 1\n");
    fs::remove(m_root / "ko" / kLingResourceFile);
    EXPECT_EQ(Init(), -1);
    EXPECT_EQ(GetLingError(), kLingErrNoResourceFile);
    EXPECT_FALSE(IsLingRunning());
    // Stops the test here if the count is wrong, as the next line reads the first report.
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_NE(g_reports[0].find((m_root / "ko" / kLingResourceFile).string()), std::string::npos);
    char text[80];
    GetLingErrorText(sizeof text, text, kLingErrNoResourceFile);
    EXPECT_STREQ(text, "The file inlng1.rsl was not found");
}

TEST_F(LingManagerTest, StartUpFindsTheModulesAndListsTheirLanguagesInOrder)
{
    AddModule("a", "languages 30 2\n");
    // Offers 31 with code 0x5000 + 31 and 32 with 0x5000 + 32, so language 31 is claimed by both
    // modules.
    AddModule("b", "languages 31 2 0x5000\nservices 0x0007\n");   // 31 with another code
    // The hidden folder and the empty one below must not count: two modules are expected, and no
    // language 40.
    AddModule(".hidden", "languages 40 1\n");
    fs::create_directories(m_root / "lingmods" / "empty");
    ASSERT_EQ(Init(), 0);
    std::vector<LingLanguageInfo> list;
    ASSERT_EQ(GetLanguageList(&list), 0);
    std::vector<std::int16_t> ids;
    for (const auto& l : list)
        ids.push_back(l.id);
    // 31 stays with module a (its code); 32 comes from b. Ids past the order table: the
    // later first.
    EXPECT_EQ(ids, (std::vector<std::int16_t>{32, 31, 30}));
    // Module b would have given 0x5000 + 31, so the code shows whose language 31 was kept.
    EXPECT_EQ(GetLanguageCodeOf(31), 0x4000 + 31);
    std::int16_t loaded = 0;
    EXPECT_EQ(LingModuleCount(&loaded), 2);
    EXPECT_EQ(loaded, 2);
    EXPECT_EQ(GetLanguageServices(99), 0);
    EXPECT_EQ(OpenLanguageService(99, 2), -1);
    EXPECT_EQ(GetLingError(), kLingErrUnknownLanguage);
}

// One module has a table version the manager does not take, the other offers no service among the
// three that the value 7 stands for. Only the first is reported; the second and the failed start
// add no report.
TEST_F(LingManagerTest, BadModulesAreSkippedAndNoneLeftFailsStartUp)
{
    AddModule("old", "languages 30 1\nversion 2\n");
    AddModule("none", "languages 30 1\nservices 0x0008\n");
    EXPECT_EQ(Init(), -1);
    EXPECT_EQ(GetLingError(), kLingErrNoModules);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_NE(g_reports[0].find("old/fake.lcling | 28693"), std::string::npos) << g_reports[0];
}

TEST_F(LingManagerTest, ModulesLoadOnlyByFullPath)
{
    AddModule("a", "languages 30 1\n");
    // A relative installation folder: no module file is looked up by a relative name.
    const fs::path here = fs::current_path();
    // From here the relative name does lead to the installation, so the refusal is due to the form
    // of the path and not to a missing folder.
    fs::current_path(m_root.parent_path());
    const std::string relative = m_root.filename().string();
    EXPECT_EQ(LingInit(&Reporter, 7, '~', relative.c_str(), nullptr,
                       (m_root / "ko").c_str(), nullptr),
              -1);
    // Restored before the checks, since the working folder belongs to the whole process and later
    // tests depend on it.
    fs::current_path(here);
    EXPECT_EQ(GetLingError(), kLingErrNoModules);
    // The fake logs each load from its entry point, so an empty log shows that no module was
    // entered.
    EXPECT_EQ(Log(), "");
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_NE(g_reports[0].find("| 28695"), std::string::npos);
}

TEST_F(LingManagerTest, AFailedSecondPassUnloadsTheFirstPassModules)
{
    AddModule("a", "languages 30 1\n");
    const fs::path network = m_root / "net";
    // The same module name under a second root. It loads, but its enumeration fails with 0x7040,
    // and that status comes back as the manager's error.
    AddModule("a", "languages 40 1\nenumfail\n", network);
    EXPECT_EQ(Init(network.c_str()), -1);
    EXPECT_EQ(GetLingError(), 0x7040);
    // Read before TearDown shuts the manager down, so a terminate line here was written by the
    // failed start itself.
    const std::string log = Log();
    EXPECT_NE(log.find("load " + (m_root / "lingmods/a/fake.lcling").string()), std::string::npos);
    EXPECT_NE(log.find("terminate " + (m_root / "lingmods/a/fake.lcling").string()),
              std::string::npos)
        << log;
}

TEST_F(LingManagerTest, ASeventhLanguageClosesTheLeastRecentlyUsed)
{
    AddModule("a", "languages 30 7\nneed 10 0 0 0\n");
    ASSERT_EQ(Init(), 0);
    LingLimits limits;
    GetLingLimits(&limits);
    EXPECT_EQ(limits.maxOpenLanguages, 6);
    // Fills the six places in the order 30 to 35. Without the second opening of 30 below, 30 would
    // be the one to close.
    for (std::int16_t id = 30; id < 36; ++id)
        ASSERT_EQ(OpenLanguageService(id, 2), 0) << id;
    ASSERT_EQ(OpenLanguageService(30, 2), 0);   // 30 used again: 31 is the least used now
    ASSERT_EQ(OpenLanguageService(36, 2), 0);
    EXPECT_EQ(OpenLanguageCount(), 6);
    EXPECT_TRUE(IsLanguageOpen(30));
    EXPECT_FALSE(IsLanguageOpen(31));
    EXPECT_TRUE(IsLanguageOpen(36));
}

TEST_F(LingManagerTest, SpellingSessionVerifiesAndSuggests)
{
    AddModule("a", "languages 30 1\n");
    ASSERT_EQ(Init(), 0);
    std::int16_t offset = 0, length = 0;
    // The manager runs but no spelling session has begun, so there is no current language to check
    // with.
    EXPECT_EQ(VerifyWordText("Teh", &offset, &length), -1);
    EXPECT_EQ(GetLingError(), kLingErrNoCurrentLanguage);
    ASSERT_EQ(BeginSpelling(), 0);
    EXPECT_EQ(SetSpellingLanguage(30, 0x4000 + 30), 0);
    EXPECT_EQ(VerifyWordText("Teh cat sat sat on the mat", &offset, &length), 10);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(length, 3);
    // The text above from its second word on, as a check stops at its first finding. The repeated
    // "sat" starts at 8, counted from this shorter text.
    EXPECT_EQ(VerifyWordText("cat sat sat on", &offset, &length), 5);
    EXPECT_EQ(offset, 8);
    char buffer[64];
    bool sure = false;
    EXPECT_EQ(GetSuggestions("Teh", buffer, sizeof buffer, &sure), 1);
    EXPECT_STREQ(buffer, "The");
    EXPECT_TRUE(sure);
    // Codes: compatible is made current but reported; incompatible is refused.
    EXPECT_EQ(SetSpellingLanguage(30, 0x4000 + 31), 0);   // already current
    ASSERT_EQ(EndSpelling(), 0);
    EXPECT_EQ(VerifyWordText("Teh", &offset, &length), -1);
    EXPECT_EQ(GetLingError(), kLingErrNoCurrentLanguage);
    // A new session has no current language, so the code is compared this time. The same call
    // passed above because 30 was already current.
    ASSERT_EQ(BeginSpelling(), 0);
    EXPECT_EQ(SetSpellingLanguage(30, 0x4000 + 31), -1);
    EXPECT_EQ(GetLingError(), kLingErrCompatibleCode);
    ASSERT_EQ(EndSpelling(), 0);
    ASSERT_EQ(BeginSpelling(), 0);
    EXPECT_EQ(SetSpellingLanguage(30, 0x2000), -1);
    EXPECT_EQ(GetLingError(), kLingErrIncompatibleCode);
    // The refused language did not become current, so checking fails as it does without a session.
    EXPECT_EQ(VerifyWordText("Teh", &offset, &length), -1);
    EXPECT_EQ(GetLingError(), kLingErrNoCurrentLanguage);
}

TEST_F(LingManagerTest, HyphenationPointsOutsideTheWordAreDropped)
{
    // Points at 0 and far past the end come from the engine as well as the real ones.
    AddModule("a", "languages 30 1\npoints 0 2 4 5 200\n");
    ASSERT_EQ(Init(), 0);
    ASSERT_EQ(BeginHyphenation(), 0);
    std::uint32_t extra = 0;
    // The extra value is the one the fake's activation hands out.
    ASSERT_EQ(SetHyphenationLanguage(30, 0x4000 + 30, &extra), 0);
    EXPECT_EQ(extra, 77u);
    // The result buffer is exactly the word's length, with guards on both sides.
    std::vector<std::uint8_t> result(5 + 16, 0xEE);
    // The word's five bytes start at index 8, with eight guard bytes on either side. A point at n
    // is stored at n - 1: 2, 4 and 5 fill the second, fourth and fifth byte. A point at 0 would
    // land on the guard before the word, and 200 beyond the whole buffer.
    EXPECT_EQ(HyphenateWord(0, "abcde", 5, result.data() + 8), 0);
    const std::vector<std::uint8_t> expected{0xEE, 0, 0x8D, 0, 0x8D, 0x8D, 0xEE};
    EXPECT_EQ(std::vector<std::uint8_t>(result.begin() + 7, result.begin() + 14), expected);
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(result[i], 0xEE);
    for (std::size_t i = 13; i < result.size(); ++i)
        EXPECT_EQ(result[i], 0xEE);
    // A length of 0 writes nothing.
    std::uint8_t untouched = 0xEE;
    EXPECT_EQ(HyphenateWord(0, "", 0, &untouched), 0);
    EXPECT_EQ(untouched, 0xEE);
    ASSERT_EQ(EndHyphenation(), 0);
    // The buffer is large enough, so the failure comes from the ended session alone.
    EXPECT_EQ(HyphenateWord(0, "abc", 3, result.data()), -1);
    EXPECT_EQ(GetLingError(), kLingErrNoCurrentLanguage);
}

TEST_F(LingManagerTest, UserWordsKeepTheirMarkedPointsAndRefuseWhatTheyCannotRead)
{
    // 30: bytes; 31: 16-bit characters; 32: a width no word can be read in.
    AddModule("a", "languages 30 1 0x4000\n");
    AddModule("b", "languages 31 1 0x4800\n");
    AddModule("c", "languages 32 1 0x5000\n");
    ASSERT_EQ(Init(), 0);
    // The length counts the markers too: 8 for the seven letters of "example". The fake lists its
    // words sorted as text, which puts "word|4:192" before "word|4:64" in the comparison below.
    EXPECT_EQ(AddUserWord(30, 1, "exam~ple", 8), 0);
    EXPECT_EQ(AddUserWord(30, 1, "ex~~am~ple", 10), 0);
    EXPECT_EQ(AddUserWord(30, 1, "word~", 5), 0);
    EXPECT_EQ(AddUserWord(30, 1, "word~~", 6), 0);
    // The length of this word is given in characters, 5, and not in its 10 bytes.
    const std::u16string wide = u"ab~cd";
    EXPECT_EQ(AddUserWord(31, 1, wide.data(), 5), 0);
    // The engine gets the plain word and {position, class} pairs: exam~ple a best point at
    // 4, ex~~am~ple a second choice at 2 as well; one marker at the end a third choice, two
    // a best one.
    EXPECT_EQ(FakeWords("a"), "example|2:128|4:192\nexample|4:192\nword|4:192\nword|4:64\n");

    // Too long for the plain buffer, 64 characters or more, or more than 29 points.
    const std::string longWord(200, 'a');
    EXPECT_EQ(RemoveUserWord(30, 1, longWord.data(), 200), -1);
    EXPECT_EQ(GetLingError(), kLingErrTooLong);
    // Exactly 64 characters, the shortest length that is refused.
    EXPECT_EQ(AddUserWord(30, 1, longWord.data(), 64), -1);
    EXPECT_EQ(GetLingError(), kLingErrTooLong);
    std::string manyPoints;
    // 31 letters with a marker after each make 62 characters, below the length limit, so the
    // number of points is what gets this word refused.
    for (int i = 0; i < 31; ++i)
        manyPoints += "a~";
    EXPECT_EQ(AddUserWord(30, 1, manyPoints.data(), static_cast<std::int16_t>(manyPoints.size())),
              -1);
    EXPECT_EQ(GetLingError(), kLingErrTooLong);
    // Another width: refused without reading the word (a 1-byte buffer under ASan).
    const char one = 'x';
    // Only one byte stands behind the stated length of 40, so any attempt to read the word would
    // run past it.
    EXPECT_EQ(AddUserWord(32, 1, &one, 40), -1);
    EXPECT_EQ(GetLingError(), kLingErrTooLong);
    EXPECT_EQ(RemoveUserWord(32, 1, &one, 40), -1);
    EXPECT_EQ(GetLingError(), kLingErrTooLong);
    char marks[16] = "abc";
    // The same refusal holds for looking up a word's points, here with a buffer that is large
    // enough.
    EXPECT_EQ(GetHyphenationMarks(32, 3, 16, marks), -1);
    EXPECT_EQ(GetLingError(), kLingErrTooLong);
}

}  // namespace
