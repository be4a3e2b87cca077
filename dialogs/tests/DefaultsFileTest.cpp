/*
 * Checks how the path of the defaults file is chosen from the settings, and that the store then
 * writes and reads its defaults there. Each test works in a temporary folder of its own, with the
 * settings path pointed into it, the setting's names served from a resource module built in
 * memory, and a shell that records alerts. The user's value is tried first, then the machine's,
 * then a default path beside the settings file. The read side leaves the disk and the settings
 * untouched, while the write side makes the folder and replaces a missing or unusable value if the
 * settings key exists. Tests that call both sides therefore read first.
 */
#include "dialogs/DefaultsFile.h"

#include "dialogs/DialogsServices.h"
#include "dialogs/tests/SettingsKeys.h"

#include "store/AppDefaults.h"
#include "store/PageRecords.h"
#include "store/services/DialogsServices.h"
#include "store/services/ShellServices.h"
#include "store/tests/ServiceDoubles.h"

#include "foundation/ResourceStrings.h"
#include "platform/resources/ResourceFormat.h"
#include "platform/resources/Resources.h"
#include "platform/store/Store.h"
#include "platform/win/Settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

using settingstest::MakeKeys;
constexpr const char* kLanguageKey = settingstest::kValuesKey;

// The shell callback that fills this list captures nothing, so the list is a static reached
// through a function. It outlives each test and is emptied in SetUp.
std::vector<std::pair<std::int16_t, std::int16_t>>& Alerts()
{
    static std::vector<std::pair<std::int16_t, std::int16_t>> alerts;
    return alerts;
}

// Builds the string table with either name left out on request. String 10028 names the settings
// section and 10029 the value in it, and the lookup needs both.
lc::ResContent Strings(bool settingsName, bool valueName)
{
    lc::ResContent content;
    if (settingsName)
        content.strings.push_back({0, 10028, "Preferences"});
    if (valueName)
        content.strings.push_back({0, 10029, "DefaultsFile"});
    return content;
}

class DefaultsFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        Alerts().clear();
        servicetest::RegisterQuietServices();
        // Starts from the quiet shell and replaces only the entries these tests need, then
        // registers the result over the one set up just before.
        ShellServices shell = servicetest::QuietShell();
        shell.errorAlertWithReason = [](std::int16_t alert, std::int16_t reason) {
            Alerts().emplace_back(alert, reason);
        };
        shell.countOpenPubs = [] { return std::int16_t{0}; };
        ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
        // The test's name makes the folder unique within the suite. Anything left there by an
        // earlier run that broke off is removed before the folder is made again.
        m_folder = fs::temp_directory_path() /
                   ("lc-defaultsfile-" +
                    std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        // The settings folder itself does not exist yet.
        lc::win::SetSettingsPath((m_folder / "config" / "lc65k" / "settings").string());
        LoadStrings(true, true);
    }

    void TearDown() override
    {
        // The module is taken out of use before it is freed, so no string lookup can reach a freed
        // module.
        lc::SetResourceModules(0, 0);
        if (m_module) {
            EXPECT_EQ(ResFreeModule(m_module), lc::kNoErr);
        }
        lc::win::SetSettingsPath("");
        UnregisterAllServices();
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    void LoadStrings(bool settingsName, bool valueName)
    {
        lc::SetResourceModules(0, 0);
        if (m_module) {
            ASSERT_EQ(ResFreeModule(m_module), lc::kNoErr);
        }
        // Cleared before the new image is built. If the build or the load fails, TearDown finds 0
        // and does not free the old module a second time.
        m_module = 0;
        std::vector<std::uint8_t> image;
        ASSERT_EQ(lc::BuildResImage(Strings(settingsName, valueName), &image), lc::kNoErr);
        ASSERT_EQ(ResLoadModuleMemory(image.data(), image.size(), &m_module), lc::kNoErr);
        lc::SetResourceModules(m_module, 0);
    }

    // The key is opened, not created, so MakeKeys must have run for this root. With withNul false
    // the stored size leaves out the terminator: "abcd" is then written as 4 bytes instead of 5. A
    // failed ASSERT here leaves only this helper, and the calling test goes on.
    static void SetValue(HKEY root, DWORD type, const std::string& text, bool withNul = true)
    {
        HKEY key = 0;
        ASSERT_EQ(RegOpenKeyExA(root, kLanguageKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key, "DefaultsFile", 0, type,
                                 reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>(text.size() + (withNul ? 1 : 0))),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }

    // Returns the stored text, or a marker that tells a missing key from a value that could not be
    // read. The tests rely on the difference, since the write side fills in a value only where the
    // key exists.
    static std::string Value(HKEY root)
    {
        HKEY key = 0;
        if (RegOpenKeyExA(root, kLanguageKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return "(no key)";
        char buffer[300] = {};
        DWORD type = 0;
        // One byte is held back from the query. As the buffer starts zeroed, a value stored
        // without its NUL still ends in one.
        DWORD size = sizeof buffer - 1;
        const LONG err = RegQueryValueExA(key, "DefaultsFile", nullptr, &type,
                                          reinterpret_cast<BYTE*>(buffer), &size);
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        return err == ERROR_SUCCESS ? std::string(buffer) : "(no value)";
    }

    std::string DefaultPath() const
    {
        return (m_folder / "config" / "lc65k" / "defaults").string();
    }

    // Open and Create expect success, so the tests of refused calls use the two functions
    // directly.
    static std::string Open()
    {
        char path[kDefaultsPathSize];
        EXPECT_EQ(OpenDefaultsFileForRead(path, sizeof path), lc::kNoErr);
        return path;
    }
    static std::string Create()
    {
        char path[kDefaultsPathSize];
        EXPECT_EQ(CreateDefaultsFileForWrite(path, sizeof path), lc::kNoErr);
        return path;
    }

    fs::path m_folder;
    HMODULE m_module = 0;
};

TEST_F(DefaultsFileTest, WithoutTheSettingsKeyBothSidesUseTheDefaultPathBesideTheSettings)
{
    // Reading comes first: once Create has made the folder, the check that reading makes nothing
    // could no longer hold.
    EXPECT_EQ(Open(), DefaultPath());
    EXPECT_FALSE(fs::exists(m_folder / "config")) << "reading makes nothing";
    EXPECT_EQ(Create(), DefaultPath());
    EXPECT_TRUE(fs::is_directory(m_folder / "config" / "lc65k")) << "writing makes the folder";
    // With no settings key the write side uses the default path but does not make the key to
    // record it.
    EXPECT_EQ(Value(HKEY_CURRENT_USER), "(no key)");
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(DefaultsFileTest, AMissingValueGetsTheDefaultPathWrittenByTheWriteSide)
{
    // Here the key exists and only the value is missing, which is the case in which the write side
    // records the path.
    MakeKeys(HKEY_CURRENT_USER);
    EXPECT_EQ(Open(), DefaultPath());
    EXPECT_EQ(Value(HKEY_CURRENT_USER), "(no value)") << "reading writes nothing";
    EXPECT_EQ(Create(), DefaultPath());
    EXPECT_EQ(Value(HKEY_CURRENT_USER), DefaultPath());
    lc::win::DropSettingsCache();   // as the next run would read it
    EXPECT_EQ(Value(HKEY_CURRENT_USER), DefaultPath());
}

// One stored value and whether it counts. If it does, both sides return its text; if not, both
// fall back to the default path.
struct ValueCase {
    DWORD type;
    std::string text;
    bool withNul;
    bool counts;
    const char* what;
};

// The text and its NUL must fit in kDefaultsPathSize bytes, whether or not the NUL was stored.
// With N for that size, N - 1 characters without a NUL still leave room for one and count, while N
// characters fill the buffer and do not.
TEST_F(DefaultsFileTest, OnlyAStringValueThatFitsCounts)
{
    const ValueCase cases[] = {
        {REG_SZ, "/data/my.defaults", true, true, "a path"},
        {REG_SZ, "/data/no-nul", false, true, "a path without its NUL"},
        {REG_SZ, "", true, false, "empty"},
        {REG_DWORD, "abcd", false, false, "not a string"},
        {REG_SZ, "/" + std::string(kDefaultsPathSize, 'x'), true, false, "too long"},
        {REG_SZ, std::string(kDefaultsPathSize - 1, 'y'), false, true,
         "the longest that fits, without its NUL"},
        {REG_SZ, std::string(kDefaultsPathSize, 'z'), false, false,
         "filling the room without its NUL"},
    };
    MakeKeys(HKEY_CURRENT_USER);
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetValue(HKEY_CURRENT_USER, c.type, c.text, c.withNul);
        // The order matters: Create writes the default path over a value that does not count, and
        // an Open after it would find a good value.
        EXPECT_EQ(Open(), c.counts ? c.text : DefaultPath());
        EXPECT_EQ(Create(), c.counts ? c.text : DefaultPath());
        if (!c.counts) {
            EXPECT_EQ(Value(HKEY_CURRENT_USER), DefaultPath()) << "written back";
        }
    }
}

TEST_F(DefaultsFileTest, TheMachineSettingsStandInForTheUsers)
{
    MakeKeys(HKEY_LOCAL_MACHINE);
    SetValue(HKEY_LOCAL_MACHINE, REG_SZ, "/shared/defaults");
    // Read while the user has no key at all, so the machine's value is the one found.
    EXPECT_EQ(Open(), "/shared/defaults");
    MakeKeys(HKEY_CURRENT_USER);
    SetValue(HKEY_CURRENT_USER, REG_SZ, "/home/own/defaults");
    // The machine's value is still there, so this shows that the user's own value takes
    // precedence.
    EXPECT_EQ(Open(), "/home/own/defaults");
}

TEST_F(DefaultsFileTest, MissingSettingsNamesAlertWithTheirSide)
{
    struct Case {
        bool settingsName, valueName;
        const char* what;
    };
    for (const Case& c : {Case{false, true, "no 10028"}, Case{true, false, "no 10029"}}) {
        SCOPED_TRACE(c.what);
        LoadStrings(c.settingsName, c.valueName);
        Alerts().clear();
        // Filled beforehand, so that the check below shows a refused call clearing the buffer and
        // not leaving an old path in it.
        char path[kDefaultsPathSize] = "old";
        EXPECT_EQ(OpenDefaultsFileForRead(path, sizeof path), lc::kErrRefused);
        EXPECT_STREQ(path, "");
        EXPECT_EQ(CreateDefaultsFileForWrite(path, sizeof path), lc::kErrRefused);
        // The alert tells the sides apart, 8020 for reading and 8021 for writing, and both give
        // the reason -1.
        EXPECT_EQ(Alerts(), (std::vector<std::pair<std::int16_t, std::int16_t>>{{8020, -1},
                                                                               {8021, -1}}));
    }
}

TEST_F(DefaultsFileTest, NoDefaultPathWithoutASettingsFolder)
{
    // A relative settings path gives no folder to put the defaults in, so no default path can be
    // built.
    lc::win::SetSettingsPath("relative/settings");
    char path[kDefaultsPathSize];
    EXPECT_FALSE(BuildDefaultFilePath(path, sizeof path));
    EXPECT_EQ(OpenDefaultsFileForRead(path, sizeof path), lc::kErrRefused);
    // There is a single alert after two failed calls: building the path reports nothing itself,
    // and the alert comes from the read side.
    EXPECT_EQ(Alerts(), (std::vector<std::pair<std::int16_t, std::int16_t>>{{8020, -1}}));
    char small[8];
    lc::win::SetSettingsPath((m_folder / "settings").string());
    // The settings path is absolute again, so only the room is short: 8 bytes cannot hold even the
    // final "/defaults" with its NUL.
    EXPECT_FALSE(BuildDefaultFilePath(small, sizeof small)) << "does not fit";
}

// The store writes the defaults where the settings say and reads them back from there.
TEST_F(DefaultsFileTest, TheStoreKeepsTheDefaultsAtThePathOfTheSettings)
{
    ASSERT_EQ(RegisterDialogsServices(), lc::kNoErr);
    const DialogsServices* dialogs = nullptr;
    ASSERT_EQ(GetServices(&dialogs), lc::kNoErr);
    EXPECT_EQ(dialogs->openDefaultsFile, &OpenDefaultsFileForRead);
    EXPECT_EQ(dialogs->createDefaultsFile, &CreateDefaultsFileForWrite);
    HSTORE store = 0;
    ASSERT_EQ(CreateDefaultsStore(&store), lc::kNoErr);
    *CurrentPubChange() = DocumentState{};
    // Set after the state has been reset, since the reset would wipe the handle.
    CurrentPubChange()->defaultsStore = store;

    DEFAULTSREC record;
    DefaultsLoadReport report;
    ASSERT_EQ(LoadAppDefaults(&record, &report), lc::kNoErr);
    // Nothing has been written to the path yet, so the first load falls back on the built-in
    // values.
    EXPECT_EQ(report.source, DefaultsSource::BuiltIn);
    EXPECT_EQ(SetAppDefaults(&record), 1);
    EXPECT_TRUE(fs::is_regular_file(DefaultPath()));
    lc::win::DropSettingsCache();   // as the next run would read the settings
    EXPECT_EQ(Value(HKEY_CURRENT_USER), "(no key)") << "no settings key: no value written";
    // Drops the defaults held in memory, so that the next load has to go to the file just written.
    DiscardAppDefaults();
    ASSERT_EQ(LoadAppDefaults(&record, &report), lc::kNoErr);
    EXPECT_EQ(report.source, DefaultsSource::File);
    DiscardAppDefaults();

    EXPECT_EQ(FSCloseStore(store, 1), lc::kNoErr);
    *CurrentPubChange() = DocumentState{};
}

}  // namespace
