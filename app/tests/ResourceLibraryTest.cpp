/*
 * Checks how start-up finds, loads and frees the library of texts for the chosen language.
 * FindResourceLibDir is tried alone with program folders, language values and buffer sizes, and
 * LoadResourceLibrary is run as a whole against installations built in a scratch folder. The
 * program folder, the settings file, the settings reader and the queue of message box answers are
 * global state, so a test sets what it depends on before it loads. Message boxes are answered by
 * responders queued beforehand, and their texts and styles are what the failure tests compare. A
 * second load within one test follows a FreeResourceLibrary.
 */
#include "app/ResourceLibrary.h"

#include "app/tests/StartupTestSupport.h"
#include "foundation/ResourceStrings.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lc::win::ModalCall;
using lc::win::ModalKind;

// The texts of every message box shown, each answered `answer`.
struct Boxes {
    // Queues count answers in advance. Each responder holds a pointer to this object, so the
    // object must stay in place and outlive any responder that can still be called. With the
    // default of 4, a box too many is recorded and shows up in the comparison of texts.
    explicit Boxes(int answer = IDOK, int count = 4)
    {
        for (int i = 0; i < count; ++i)
            lc::win::PushModalResponder(ModalKind::MessageBox, [this, answer](const ModalCall& c) {
                // A std::string cannot be built from a null pointer, so a box without text is
                // recorded as an empty one.
                texts.emplace_back(c.text ? c.text : "");
                styles.push_back(c.style);
                return static_cast<LRESULT>(answer);
            });
    }
    std::vector<std::string> texts;
    std::vector<UINT> styles;
};

// Counts calls of the settings reader. The reader is a plain function without a context argument,
// so the count is global and SetUp sets it back to 0.
int g_settingsRead = 0;
void CountSettingsRead()
{
    ++g_settingsRead;
}

class ResourceLibraryTest : public testing::Test {
protected:
    void SetUp() override { g_settingsRead = 0; }
    // Takes the counting reader out again, so that it does not run in a later test that loads the
    // library without setting one.
    void TearDown() override { SetAppSettingsReader(nullptr); }

    fs::path Install(const char* root, const char* language, const char* bytes = nullptr)
    {
        return m_settings.Install(root, language, bytes);
    }

    StartupSettings m_settings;
};

TEST_F(ResourceLibraryTest, TheBuildsKoreanLibraryLoadsBesideTheProgram)
{
    SetAppSettingsReader(&CountSettingsRead);
    // No program folder is set here, so the search starts from the folder of the test program
    // itself.
    ASSERT_TRUE(LoadResourceLibrary());
    const HMODULE library = GetResourceLibraryInstance();
    ASSERT_NE(library, 0u);
    EXPECT_EQ(lc::GetResourceLibrary(), library) << "every lookup asks it first";
    const fs::path expected = fs::path(lc::testpaths::KoResourceLibrary()).parent_path();
    EXPECT_TRUE(fs::equivalent(GetLanguageDir(), expected)) << GetLanguageDir();
    EXPECT_EQ(GetLocaleRecord().metric, 1) << "Korea measures in millimetres";
    EXPECT_EQ(g_settingsRead, 1);
    char text[8] = {};
    // A real text must come back through the general lookup, which shows that the library is
    // usable and not merely open.
    EXPECT_GT(lc::GetResString(0, 10026, text, sizeof text), 0);
    EXPECT_TRUE(lc::win::ModalLog().empty());

    // Freeing undoes all three results of the load: the handle, the library the lookups ask, and
    // the language folder.
    FreeResourceLibrary();
    EXPECT_EQ(GetResourceLibraryInstance(), 0u);
    EXPECT_EQ(lc::GetResourceLibrary(), 0u);
    EXPECT_STREQ(GetLanguageDir(), "");
}

TEST_F(ResourceLibraryTest, TheProgramFolderIsTheProgramsOwnOrItsParentNeverTheCurrentOne)
{
    const fs::path installed = Install("flat", "ko");
    const fs::path tree = Install("tree", "ko");
    // Holds a complete installation, so a search that used the current folder would find it and
    // the third case would fail.
    const fs::path planted = Install("planted", "ko");
    const fs::path before = fs::current_path();
    struct Case {
        const char* what;
        fs::path programFolder;
        fs::path expected;  // empty: not found
    };
    // The search goes up one level at most. In the third case the program folder is flat/lang/ko:
    // neither it nor its parent flat/lang contains a lang folder, and the one in flat, two levels
    // up, must not be found.
    const Case cases[] = {
        {"the program beside lang/", installed, installed / "lang" / "ko"},
        {"the program in bin/ below it", tree / "bin", tree / "lang" / "ko"},
        {"a program folder without lang/ anywhere near", m_settings.Folder() / "flat" / "lang" / "ko",
         {}},
    };
    fs::current_path(planted);  // a current folder that holds a library is never looked at
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetProgramFileFolder(c.programFolder.string());
        char dir[kLanguageDirSize] = {};
        const int result = FindResourceLibDir(kLanguageValueName, dir, sizeof dir);
        if (c.expected.empty()) {
            EXPECT_NE(result, 0);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(std::string(dir), c.expected.string());
        }
    }
    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow.
    fs::current_path(before);
}

TEST_F(ResourceLibraryTest, TheLanguageValueChoosesAPlainFolderOnly)
{
    // Both languages go into one root, so the value alone decides between them.
    const fs::path root = Install("lang-choice", kDefaultLanguage);
    Install("lang-choice", "usenglsh");
    SetProgramFileFolder((root / "bin").string());
    struct Case {
        const char* value;  // null: no value at all
        const char* expected;  // null: refused
    };
    // No value and an empty value both mean the default language. A value that is not a plain
    // folder name, or that names a folder which is not there, such as fr, is refused and not
    // replaced by the default.
    const Case cases[] = {
        {"ko", "ko"},
        {"usenglsh", "usenglsh"},
        {nullptr, kDefaultLanguage},
        {"", kDefaultLanguage},
        {"..", nullptr},
        {"../lang-choice/lang/ko", nullptr},
        {"fr", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(none)");
        HKEY key = 0;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKeyPath, 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // Removes what the previous case stored. Without it the case with no value, which comes
        // after usenglsh, would still read usenglsh. On the first pass there may be nothing to
        // delete, so the code is ignored.
        lc::IgnoreCode(static_cast<lc::ErrCode>(RegDeleteValueA(key, kLanguageValueName)),
                       "may be absent");
        ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        if (c.value)
            StartupSettings::SetValue(kLanguageValueName, c.value);
        char dir[kLanguageDirSize] = {};
        const int result = FindResourceLibDir(kLanguageValueName, dir, sizeof dir);
        if (c.expected) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(std::string(dir), (root / "lang" / c.expected).string());
        } else {
            EXPECT_NE(result, 0);
            // A refusal leaves an empty string in the buffer, so a caller that uses it does not
            // pick up a half-built path.
            EXPECT_STREQ(dir, "");
        }
    }
}

TEST_F(ResourceLibraryTest, ADirectoryThatWouldNotFitIsRefused)
{
    const fs::path root = Install("fit", "ko");
    SetProgramFileFolder(root.string());
    const std::string dir = (root / "lang" / "ko").string();
    // The size must have room for the path of the library file, not only for the folder that is
    // written: folder, separator, file name and 2 more. One byte less is refused although the
    // folder alone would fit.
    const std::size_t needed = dir.size() + 1 + std::strlen(kResourceLibraryName) + 2;
    char buffer[kLanguageDirSize] = {};
    // The buffer itself is larger than the size passed, so it is the size argument that is tested.
    // The language value is not set here and the default folder is found.
    EXPECT_NE(FindResourceLibDir(kLanguageValueName, buffer, needed - 1), 0);
    EXPECT_EQ(FindResourceLibDir(kLanguageValueName, buffer, needed), 0);
    EXPECT_EQ(std::string(buffer), dir);
}

TEST_F(ResourceLibraryTest, ALocalFolderWithoutTheLibraryLoadsItFromTheNetworkInstallation)
{
    const fs::path local = m_settings.Folder() / "local";
    // The language folder exists locally but holds no library, which is the situation that sends
    // the load to the network installation.
    fs::create_directories(local / "lang" / "ko");
    fs::create_directories(local / "bin");
    const fs::path net = Install("net", "ko");
    SetProgramFileFolder((local / "bin").string());
    StartupSettings::SetValue(kInstallDirValueName, local.string());
    StartupSettings::SetValue(kNetInstallDirValueName, net.string());
    ASSERT_TRUE(LoadResourceLibrary());
    EXPECT_NE(GetResourceLibraryInstance(), 0u);
    // Only the library comes from the network. The language folder that is reported stays the
    // local one.
    EXPECT_EQ(std::string(GetLanguageDir()), (local / "lang" / "ko").string());
}

TEST_F(ResourceLibraryTest, AMissingOrDamagedLibraryShowsTextOneAndWritesNothing)
{
    const fs::path empty = m_settings.Folder() / "empty";
    // A language folder without a library in it separates the missing file from the missing
    // folder, which have different texts.
    fs::create_directories(empty / "lang" / "ko");
    fs::create_directories(empty / "bin");
    const fs::path damaged = Install("damaged", "ko", "not a resource file");
    const std::string settingsFile = lc::win::GetSettingsPath();
    struct Case {
        const char* what;
        fs::path programFolder;
        fs::path installDir;  // the configured installation; empty: none
        const char* text;
    };
    // The text depends on how far the search came: once a language folder is found the complaint
    // is about the file, damaged or absent; without one it is about the directory. A configured
    // installation is judged the same way as the program's own folder.
    const Case cases[] = {
        {"no library in the configured installation", m_settings.Folder() / "nowhere", empty,
         "Cannot find Leafcraft's resource file lc65.rsl."},
        {"a damaged library", damaged / "bin", {}, "Cannot find Leafcraft's resource file lc65.rsl."},
        {"no library beside the program and nothing configured", empty / "bin", {},
         "Cannot find Leafcraft's resource file lc65.rsl."},
        {"no resource folder beside the program and nothing configured",
         m_settings.Folder() / "nowhere", {}, "Cannot find Leafcraft's resource directory."},
        {"a configured installation without the language folder", m_settings.Folder() / "nowhere",
         m_settings.Folder() / "nowhere", "Cannot find Leafcraft's resource directory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One box uses one of the four responders. The other three still point at the Boxes of the
        // previous round, which no longer exists, so they are dropped before the next load.
        lc::win::ResetModalResponders();
        SetProgramFileFolder(c.programFolder.string());
        StartupSettings::SetValue(kInstallDirValueName, c.installDir.string());
        // Taken after the test's own write to the settings, so a later time could only come from
        // LoadResourceLibrary.
        const auto stamp = fs::last_write_time(settingsFile);
        Boxes boxes;
        EXPECT_FALSE(LoadResourceLibrary());
        // Exactly one box with this text: comparing the whole list also catches a second message.
        EXPECT_EQ(boxes.texts, std::vector<std::string>{c.text});
        EXPECT_EQ(GetResourceLibraryInstance(), 0u);
        EXPECT_EQ(fs::last_write_time(settingsFile), stamp) << "nothing written";
    }
}

TEST_F(ResourceLibraryTest, MissingSettingsAskWhetherToGoOn)
{
    // Without the settings key the language is the default one.
    const fs::path root = Install("nosettings", kDefaultLanguage);
    SetProgramFileFolder((root / "bin").string());
    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\velmo", 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    // Only the program's own key goes; the settings file and the parent key remain. That makes
    // this a case of missing settings and not a first start, which asks nothing.
    ASSERT_EQ(RegDeleteKeyA(key, "Leafcraft65"), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    SetAppSettingsReader(&CountSettingsRead);
    {
        // The single responder is used up by the load inside this block, so none is left pointing
        // at the object when the block ends.
        Boxes no(IDNO, 1);
        EXPECT_FALSE(LoadResourceLibrary());
        ASSERT_EQ(no.texts.size(), 1u);
        EXPECT_NE(no.styles[0] & MB_YESNO, 0u);
        EXPECT_NE(no.styles[0] & MB_DEFBUTTON2, 0u) << "No is the default";
        EXPECT_NE(GetResourceLibraryInstance(), 0u) << "kept for the destructor to free";
        // After No the settings reader is not called, although the library has been loaded by
        // then.
        EXPECT_EQ(g_settingsRead, 0);
    }
    // The declined load still holds its library, so it is freed before the load is tried again.
    FreeResourceLibrary();
    Boxes yes(IDYES, 1);
    EXPECT_TRUE(LoadResourceLibrary());
    EXPECT_EQ(yes.texts.size(), 1u);
    EXPECT_EQ(g_settingsRead, 1);
}

TEST_F(ResourceLibraryTest, AFirstStartWithoutASettingsFileSetsUpTheInstallation)
{
    const fs::path root = Install("fresh", kDefaultLanguage);
    SetProgramFileFolder((root / "bin").string());
    const fs::path settings = m_settings.Folder() / "new" / "lc65k" / "settings";
    // Neither the file nor its folders exist yet; the first start has to create both.
    lc::win::SetSettingsPath(settings.string());
    SetAppSettingsReader(&CountSettingsRead);
    // Queued but not expected to be used by the first two loads. If one of them did ask, the No
    // would also make it fail. The responder stays in the queue and answers the third load, after
    // the settings are damaged.
    Boxes none(IDNO, 1);
    ASSERT_TRUE(LoadResourceLibrary());
    EXPECT_TRUE(none.texts.empty()) << "nothing asked on a first start";
    EXPECT_EQ(g_settingsRead, 1);
    HKEY key = 0;
    // The first start has created the key and stored the default language in it.
    ASSERT_TRUE(OpenSettingsKey(&key));
    char language[16] = {};
    DWORD size = sizeof language;
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExA(key, kLanguageValueName, nullptr, &type,
                               reinterpret_cast<BYTE*>(language), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_STREQ(language, kDefaultLanguage);
    // Written through: a new process finds the installation and asks nothing.
    FreeResourceLibrary();
    // The cached settings would hide a missing write, so they are dropped and the next load has to
    // read the file from disk.
    lc::win::DropSettingsCache();
    ASSERT_TRUE(fs::exists(settings));
    EXPECT_TRUE(LoadResourceLibrary());
    EXPECT_TRUE(none.texts.empty());

    // A settings file that is there but cannot be read is no first start: it is kept, and
    // the user is asked.
    FreeResourceLibrary();
    // The stream is a temporary that closes at the end of this statement, so the text is in the
    // file before the cache is dropped.
    std::ofstream(settings, std::ios::trunc) << "not settings\n";
    lc::win::DropSettingsCache();
    EXPECT_FALSE(LoadResourceLibrary());
    EXPECT_EQ(none.texts.size(), 1u);
    std::ifstream in(settings);
    // The unreadable file is compared byte for byte: asking the user must not replace its contents
    // with new settings.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not settings\n");
}

TEST_F(ResourceLibraryTest, TheLanguageKeyJoinsTheLanguageValueAndTheSettingsName)
{
    ASSERT_TRUE(LoadResourceLibrary());
    HKEY settings = 0;
    ASSERT_TRUE(OpenSettingsKey(&settings));
    HKEY language = 0;
    // A missing subkey is reported and not created, and the handle stays 0, so there is nothing to
    // close.
    EXPECT_FALSE(OpenLanguageKey(settings, &language)) << "no subkey yet";
    EXPECT_EQ(language, 0u);
    // The subkey is made of the language value ko and the name Preferences. Creating it by storing
    // a value is enough for the next call to open it.
    StartupSettings::SetValue("Window", "1", "ko\\Preferences");
    ASSERT_TRUE(OpenLanguageKey(settings, &language)) << "the language value is ko";
    char text[4] = {};
    DWORD type = 0;
    DWORD size = sizeof text;
    EXPECT_EQ(RegQueryValueExA(language, "Window", nullptr, &type, reinterpret_cast<BYTE*>(text),
                               &size),
              ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(language), ERROR_SUCCESS);
    // Without the value named by string 10044 the language name is that value's name.
    ASSERT_EQ(RegDeleteValueA(settings, kLanguageValueName), ERROR_SUCCESS);
    // With the value gone, the ko subkey created above no longer matches, so the call fails until
    // a subkey with the fallback name exists.
    EXPECT_FALSE(OpenLanguageKey(settings, &language));
    StartupSettings::SetValue("Window", "1", "LC65DBCSLangDir\\Preferences");
    ASSERT_TRUE(OpenLanguageKey(settings, &language));
    // The key that OpenLanguageKey hands out is separate from the settings key, and the caller
    // closes both.
    EXPECT_EQ(RegCloseKey(language), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(settings), ERROR_SUCCESS);
}

TEST_F(ResourceLibraryTest, SettingsKeysAndSmallHelpers)
{
    HKEY key = 0;
    ASSERT_TRUE(OpenSettingsKey(&key));
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A null place for the key is answered with false.
    EXPECT_FALSE(OpenSettingsKey(nullptr));
    // Filled beforehand, so that the check below can see the buffer being emptied when no private
    // ini is found.
    char path[8] = "stale";
    EXPECT_FALSE(HasPrivateIni(path));
    EXPECT_STREQ(path, "");
    // Counts from 0 and accepts a forward slash in spite of the name: in /opt/lc65k/bin the
    // slashes are at 0, 4 and 10. Without a separator, or for null, the answer is 0.
    EXPECT_EQ(LastBackslash("/opt/lc65k/bin"), 10u);
    EXPECT_EQ(LastBackslash("name"), 0u);
    EXPECT_EQ(LastBackslash(nullptr), 0u);
    EXPECT_FALSE(IsProgramDir(nullptr));
    // A path of 301 characters, whose only component is longer than file systems usually allow, is
    // answered with false like null.
    EXPECT_FALSE(IsProgramDir(("/" + std::string(300, 'a')).c_str()));
}

}  // namespace
