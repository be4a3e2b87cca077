// The late start-up services: their order and splash steps, the clean-up of a failing step,
// the language directory kept across the defaults' load, the font list compacted before the
// defaults are written, the linguistic modules' directories and passing settings copy, and
// the registry copy.
#include "app/AppServices.h"

#include "app/Splash.h"
#include "app/StartupResources.h"
#include "compose/tests/FontFixture.h"
#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/memory/FileSpec.h"
#include "platform/resources/Resources.h"
#include "platform/win/Input.h"
#include "platform/win/Settings.h"
#include "store/PageRecords.h"
#include "store/StorageCallbacks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class AppServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        m_library = m_resources.Module();
        m_settings = std::filesystem::temp_directory_path() /
                     ("lc_appservices_" + std::to_string(::testing::UnitTest::GetInstance()
                                                             ->random_seed()) +
                      "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove(m_settings);
        lc::win::SetSettingsPath(m_settings.string());
        SetStartupLogSink([this](std::string_view line) { m_log.emplace_back(line); });
    }
    void TearDown() override
    {
        SetStartupLogSink({});
        SetAppServiceHooks(AppServiceHooks{});
        lc::win::SetSettingsPath("");
        std::filesystem::remove(m_settings);
        lc::IgnoreCode(m_resources.Release(), "loaded in SetUp");
    }
    // Hooks that record their names into m_calls.
    AppServiceHooks Recording()
    {
        AppServiceHooks hooks;
        auto step = [this](const char* name) {
            return [this, name] {
                m_calls.emplace_back(name);
                return lc::kNoErr;
            };
        };
        auto note = [this](const char* name) { return [this, name] { m_calls.emplace_back(name); }; };
        hooks.openImageLibrary = step("image");
        hooks.startEngineSession = step("engine");
        hooks.registerClipboardFormats = step("clipboard");
        hooks.releaseClipboardFormats = note("release clipboard");
        hooks.loadAppDefaults = step("defaults");
        hooks.flushDefaults = note("flush defaults");
        hooks.initFilterManager = step("filters");
        hooks.loadRuleSets = step("rule sets");
        return hooks;
    }
    bool Logged(const std::string& line) const
    {
        for (const std::string& entry : m_log)
            if (entry == line)
                return true;
        return false;
    }
    static std::string String(std::uint16_t id)
    {
        char text[257] = {};
        lc::GetResString(0, id, text, sizeof text);
        return text;
    }
    static void SetString(HKEY root, const char* name, const char* value)
    {
        HKEY key = kNullHandle;
        ASSERT_EQ(RegCreateKeyExA(root, kAppSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                 static_cast<DWORD>(std::strlen(value) + 1)),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }
    static bool UserKeyExists()
    {
        HKEY key = kNullHandle;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kAppSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        lc::IgnoreCode(static_cast<lc::ErrCode>(RegCloseKey(key)), "opened");
        return true;
    }

    lc::testres::ScopedResourceModule m_resources;
    HMODULE m_library = 0;
    std::filesystem::path m_settings;
    std::vector<std::string> m_log;
    std::vector<std::string> m_calls;
};

TEST_F(AppServicesTest, ServicesStartInOrderWithTheSplashSteps)
{
    SetAppServiceHooks(Recording());
    ASSERT_EQ(InitAppServices(), lc::kNoErr);
    EXPECT_EQ(m_calls, (std::vector<std::string>{"image", "engine", "clipboard", "defaults",
                                                 "filters", "rule sets"}));
    std::vector<std::string> steps;
    for (const std::string& line : m_log)
        if (line.rfind("splash step ", 0) == 0)
            steps.push_back(line);
    std::vector<std::string> expected;
    for (int step : {15, 16, 17, 18, 19, 20, 21, 22, 25})
        expected.push_back("splash step " + std::to_string(step) + ": " + String(step + 119));
    EXPECT_EQ(steps, expected);
}

TEST_F(AppServicesTest, AFailingStepEndsWithItsCodeAndItsCleanUp)
{
    struct Case {
        const char* failing;
        std::vector<std::string> after;  // what ran once the step failed
        const char* alert;
    };
    const Case cases[] = {
        {"engine", {}, "alert 8027:6626"},
        {"defaults", {"release clipboard"}, nullptr},
        {"filters", {"flush defaults", "release clipboard"}, nullptr},
        {"linguistic", {"flush defaults", "release clipboard"}, "alert 8208:8031"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        m_calls.clear();
        m_log.clear();
        AppServiceHooks hooks = Recording();
        const std::string failing = c.failing;
        auto fail = [this, failing] {
            m_calls.push_back("failed");
            return lc::ErrCode{1234};
        };
        if (failing == "engine")
            hooks.startEngineSession = fail;
        else if (failing == "defaults")
            hooks.loadAppDefaults = fail;
        else if (failing == "filters")
            hooks.initFilterManager = fail;
        else
            hooks.startLinguisticManager = [fail](const LinguisticStartup&) { return fail(); };
        SetAppServiceHooks(std::move(hooks));
        EXPECT_EQ(InitAppServices(), 1234);
        const auto failed = std::find(m_calls.begin(), m_calls.end(), "failed");
        ASSERT_NE(failed, m_calls.end());
        EXPECT_EQ(std::vector<std::string>(failed + 1, m_calls.end()), c.after);
        if (c.alert) {
            EXPECT_TRUE(Logged(c.alert));
        }
        EXPECT_FALSE(Logged("splash step 25: " + String(144)));
    }
}

// The defaults loaded replace the state record; its language directory stays the one this
// installation set, whatever the defaults held.
TEST_F(AppServicesTest, TheLanguageDirectoryOutlastsTheDefaultsLoad)
{
    std::strcpy(CurrentPubChange()->settings.languageDirectory, "/opt/lc65k/lang/ko/");
    AppServiceHooks hooks = Recording();
    hooks.loadAppDefaults = [] {
        CurrentPubChange change;
        change->settings = DEFAULTSREC{};
        std::strcpy(change->settings.languageDirectory, "/elsewhere/lang/ko/");
        return lc::kNoErr;
    };
    SetAppServiceHooks(std::move(hooks));
    ASSERT_EQ(InitAppServices(), lc::kNoErr);
    EXPECT_STREQ(CurrentPub().settings.languageDirectory, "/opt/lc65k/lang/ko/");
    *CurrentPubChange() = DocumentState{};
}

// At the end the fonts no longer used leave the list before the defaults are written.
TEST_F(AppServicesTest, TheEndCompactsTheFontListBeforeTheDefaultsAreWritten)
{
    FontFixture fonts;
    ASSERT_EQ(fonts.Build(), lc::kNoErr);
    fonts.AddFont("Kept");   // font 0: the defaults' character format names it
    fonts.AddFont("Dropped", 0, 0x22, kFontInstalled);
    ASSERT_EQ(CountFontRecords(), 2);
    static std::int32_t written = -1;
    written = -1;
    AppServiceHooks hooks = Recording();
    hooks.writeAppDefaults = [] { written = CountFontRecords(); };
    SetAppServiceHooks(std::move(hooks));
    CloseAppServices();
    EXPECT_EQ(written, 1);
    char name[kFontNameSize] = {};
    EXPECT_STREQ(GetFontName(0, name), "Kept");
}

TEST_F(AppServicesTest, TheEndGivesBackTheStorageCallbacksStartUpRegistered)
{
    ASSERT_EQ(RegisterStorageCallbacks(), lc::kNoErr);
    ASSERT_NE(VMGetStorageCallbacks(), nullptr);
    SetAppServiceHooks(Recording());
    ReleaseAppLibraries();
    EXPECT_EQ(VMGetStorageCallbacks(), nullptr);
    EXPECT_EQ(m_calls, (std::vector<std::string>{"release clipboard"}));
}

TEST_F(AppServicesTest, MachineSettingsOnlyGiveAPassingUserCopy)
{
    SetString(HKEY_LOCAL_MACHINE, "LC65DBCSLangDir", "KOR");
    ASSERT_FALSE(UserKeyExists());
    std::string seen;
    bool existed = false;
    AppServiceHooks hooks;
    hooks.languageDirectory = [] { return std::string("/opt/lc65k/lang/ko"); };
    hooks.startLinguisticManager = [&](const LinguisticStartup& start) {
        existed = UserKeyExists();
        HKEY key = kNullHandle;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kAppSettingsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
            char buffer[32] = {};
            DWORD size = sizeof buffer;
            if (RegQueryValueExA(key, "LC65DBCSLangDir", nullptr, nullptr,
                                 reinterpret_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS)
                seen = buffer;
            lc::IgnoreCode(static_cast<lc::ErrCode>(RegCloseKey(key)), "opened");
        }
        EXPECT_EQ(start.number, 7);
        EXPECT_EQ(start.discretionaryChar, '~');
        EXPECT_EQ(start.programDirectory, "/opt/lc65k/lang/");
        EXPECT_EQ(start.languageDirectory, "/opt/lc65k/lang/ko/");
        EXPECT_EQ(start.errorReporter, &LingErrorReporter);
        return lc::kNoErr;
    };
    SetAppServiceHooks(std::move(hooks));
    ASSERT_EQ(InitLinguisticServices(), lc::kNoErr);
    EXPECT_TRUE(existed);
    EXPECT_EQ(seen, "KOR");
    EXPECT_FALSE(UserKeyExists());
    // The volatile copy never reached the file.
    lc::win::DropSettingsCache();
    HKEY key = kNullHandle;
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, "software", 0, KEY_READ, &key), ERROR_SUCCESS);
}

TEST_F(AppServicesTest, NetworkDirectoryNoneInAnyCaseMeansNone)
{
    struct Case {
        const char* value;
        const char* expected;
    };
    const Case cases[] = {{"none", ""}, {"NONE", ""}, {"NoNe", ""}, {"", ""},
                          {"/srv/lc", "/srv/lc/"}, {"/srv/lc/", "/srv/lc/"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SetString(HKEY_CURRENT_USER, "NetVelmoDirectory", c.value);
        std::string network = "unset";
        AppServiceHooks hooks;
        hooks.startLinguisticManager = [&network](const LinguisticStartup& start) {
            network = start.networkDirectory;
            return lc::kNoErr;
        };
        SetAppServiceHooks(std::move(hooks));
        ASSERT_EQ(InitLinguisticServices(), lc::kNoErr);
        EXPECT_EQ(network, c.expected);
        EXPECT_TRUE(UserKeyExists());  // the user's own key is kept
    }
}

TEST_F(AppServicesTest, LinguisticErrorsShowTheModuleReasonOrTheCode)
{
    const std::uint8_t message[] = {5, 'b', 'r', 'o', 'k', 'e'};
    const std::uint8_t empty[] = {0};
    LingErrorReporter(message, nullptr, 77);
    EXPECT_TRUE(Logged("alert 8205:5410"));
    LingErrorReporter(empty, empty, 77);
    EXPECT_TRUE(Logged("alert 8205:77"));
    LingErrorReporter(nullptr, nullptr, 78);
    EXPECT_TRUE(Logged("alert 8205:78"));
}

TEST_F(AppServicesTest, CopyRegValuesCopiesEveryValueThatFits)
{
    HKEY from = kNullHandle;
    HKEY to = kNullHandle;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "from", 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &from, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "to", 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &to, nullptr),
              ERROR_SUCCESS);
    const DWORD number = 42;
    const std::string big(400, 'x');
    ASSERT_EQ(RegSetValueExA(from, "text", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 4),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(from, "big", 0, REG_SZ, reinterpret_cast<const BYTE*>(big.c_str()),
                             static_cast<DWORD>(big.size() + 1)),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(from, "number", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&number), sizeof number),
              ERROR_SUCCESS);
    EXPECT_EQ(CopyRegValues(from, to), 0);
    DWORD copied = 0;
    DWORD size = sizeof copied;
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExA(to, "number", nullptr, &type, reinterpret_cast<BYTE*>(&copied),
                               &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(copied, 42u);
    char text[8] = {};
    size = sizeof text;
    EXPECT_EQ(RegQueryValueExA(to, "text", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(RegQueryValueExA(to, "big", nullptr, nullptr, nullptr, nullptr),
              ERROR_FILE_NOT_FOUND);
    EXPECT_NE(CopyRegValues(kNullHandle, to), 0);
    EXPECT_EQ(RegCloseKey(from), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(to), ERROR_SUCCESS);
}

}  // namespace
