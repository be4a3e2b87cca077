// The late start-up services: their order and splash steps, the clean-up of a failing step,
// the language directory kept across the defaults' load, the defaults written at the end and
// read by the next start, the font list compacted before the defaults are written, the
// linguistic modules' directories and passing settings copy, and the registry copy. The
// program runs from a program folder of the test's own, with its settings and defaults file
// beside it; the built steps fail at the platform edge.
#include "app/AppServices.h"
#include "app/Application.h"

#include "app/ResourceLibrary.h"
#include "app/Splash.h"
#include "app/StartupResources.h"
#include "app/tests/StartupTestSupport.h"
#include "compose/RuleSets.h"
#include "compose/tests/FontFixture.h"
#include "compose/tests/RuleFileBuilder.h"
#include "foundation/EngineLoader.h"
#include "foundation/ResourceStrings.h"
#include "foundation/Scripts.h"
#include "platform/memory/FileSpec.h"
#include "platform/resources/Resources.h"
#include "platform/store/Store.h"
#include "platform/win/Clipboard.h"
#include "platform/win/Input.h"
#include "platform/win/Window.h"
#include "platform/win/Settings.h"
#include "services/BuiltFolders.h"
#include "store/AppDefaults.h"
#include "store/PageRecords.h"
#include "store/StorageCallbacks.h"
#include "store/services/ServiceRegistry.h"
#include "view/EngineSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the late start-up and shutdown calls against a program folder the test installs itself,
// with Korean ("ko") as its language. Services not built here are replaced by hooks that write
// their names to m_calls, while the start-up log is collected line by line in m_log; the tests
// call an entry point and then compare these two lists and the global state. The hooks, the log
// sink and the armed faults live outside the fixture, so TearDown has to take them all back before
// the next test starts.
class AppServicesTest : public ::testing::Test {
protected:
    // The program folder is set before the resource library is loaded, and the check on the
    // language directory proves that the load used this folder and no other installed one. The log
    // sink comes last, so lines logged during the set-up do not land in m_log.
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        UnregisterAllServices();
        m_program = m_settings.Install("program", "ko");
        SetProgramFileFolder((m_program / "bin").string());
        ASSERT_TRUE(LoadResourceLibrary());
        m_languageDir = GetLanguageDir();
        ASSERT_TRUE(fs::equivalent(m_languageDir, m_program / "lang" / "ko"));
        ASSERT_EQ(RegisterBuiltFolderServices(), lc::kNoErr);
        SetStartupLogSink([this](std::string_view line) { m_log.emplace_back(line); });
    }
    // Faults are disarmed first, so that the clean-up below does not run into a failure a test
    // left armed. ReleaseAppLibraries still calls the release hook, which writes to m_calls, so
    // the hooks are replaced only after it. Both the hooks and the sink hold a pointer to this
    // fixture and must be gone before it is destroyed.
    void TearDown() override
    {
        lc::EngineLoadFaults().Disarm();
        RuleSetFileFaults().Disarm();
        DefaultsFileFaults().Disarm();
        FSFaults().Disarm();
        EndEngineSession();
        ReleaseAppLibraries();
        FreeRuleSets();
        SetStartupLogSink({});
        SetAppServiceHooks(AppServiceHooks{});
        UnregisterAllServices();
        *CurrentPubChange() = DocumentState{};
    }
    // The rule-set folder of the program's language folder, with `count` rule-set files.
    void WriteRuleSets(int count) const
    {
        // The folder's name is a resource string, so the resource library has to be loaded by now.
        // A failed assertion here leaves only this helper, not the test that called it.
        char sub[64] = {};
        ASSERT_GT(lc::GetResString(0, kRuleSetFolderString, sub, sizeof sub), 0);
        const fs::path folder = m_program / "lang" / "ko" / sub;
        fs::create_directories(folder);
        for (int i = 0; i < count; ++i) {
            // A count of 2 gives Set0.KEX and Set1.KEX, each carrying its own name inside the file
            // too.
            const std::string name = "Set" + std::to_string(i);
            const std::vector<std::uint8_t> bytes =
                RuleFileBuilder(name.c_str(), lc::kScriptJapanese).Build();
            std::ofstream(folder / (name + ".KEX"), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        }
    }
    // The settings from here on a file without any key, as on a machine never set up.
    void UseEmptySettings()
    {
        lc::win::SetSettingsPath((m_settings.Folder() / "empty-settings").string());
    }
    // The colors handle stands for the whole set of defaults; the other handles are not looked at.
    static bool DefaultsLoaded() { return GetDefaultsHandles().colors != 0; }
    // Hooks of the services not built here that record their names into m_calls, with what
    // the built steps before them left: the engine session, the defaults, the rule sets.
    AppServiceHooks Recording()
    {
        AppServiceHooks hooks;
        // Makes a hook that records its name and succeeds. The inner lambda keeps the pointer and
        // not a copy of the text, so the names passed must be literals.
        auto step = [this](const char* name) {
            return [this, name] {
                m_calls.emplace_back(name);
                return lc::kNoErr;
            };
        };
        // The same for hooks that return nothing.
        auto note = [this](const char* name) { return [this, name] { m_calls.emplace_back(name); }; };
        // The recorded text tells whether the engine session was already up. In the right order
        // this hook runs before the engine and records "image"; if the engine came first it would
        // record "image, engine" and the comparison would fail.
        hooks.openImageLibrary = [this] {
            m_calls.emplace_back(EnginePort() ? "image, engine" : "image");
            return lc::kNoErr;
        };
        hooks.registerClipboardFormats = [this] {
            m_calls.emplace_back(EnginePort() ? "clipboard, engine" : "clipboard");
            return lc::kNoErr;
        };
        hooks.releaseClipboardFormats = note("release clipboard");
        // Setting up the palettes after the defaults gives the longer text, so a swapped order
        // shows up in m_calls.
        hooks.setUpPalettes = [this] {
            m_calls.emplace_back(DefaultsLoaded() ? "palettes, defaults" : "palettes");
        };
        hooks.initFilterManager = step("filters");
        hooks.startLinguisticManager = [this](const LinguisticStartup&) {
            m_calls.emplace_back(LoadedRuleSetCount() ? "linguistic, rule sets" : "linguistic");
            return lc::kNoErr;
        };
        return hooks;
    }
    // Compares whole lines, so "alert 8205:77" is not found in a longer line that merely starts
    // the same way.
    bool Logged(const std::string& line) const
    {
        for (const std::string& entry : m_log)
            if (entry == line)
                return true;
        return false;
    }
    // The buffer starts zeroed, so an id for which nothing is copied gives an empty string.
    static std::string String(std::uint16_t id)
    {
        char text[257] = {};
        lc::GetResString(0, id, text, sizeof text);
        return text;
    }
    // Creates the settings key when it is missing, so a call with HKEY_CURRENT_USER also makes
    // UserKeyExists true. The stored size counts the terminating zero, as REG_SZ expects; an empty
    // value is thus one byte long.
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
    // Opens the key without creating it, so asking does not change the answer.
    static bool UserKeyExists()
    {
        HKEY key = kNullHandle;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kAppSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        lc::IgnoreCode(static_cast<lc::ErrCode>(RegCloseKey(key)), "opened");
        return true;
    }

    StartupSettings m_settings;
    fs::path m_program;
    // Kept without a trailing slash; tests that expect one add it themselves.
    std::string m_languageDir;
    std::vector<std::string> m_log;
    // Hook names in the order they were called, clean-up hooks included.
    std::vector<std::string> m_calls;
};

// All hooks succeed, so the start runs to its end. Both lists are compared whole: a step that is
// missing, extra or out of place fails the test.
TEST_F(AppServicesTest, ServicesStartInOrderWithTheSplashSteps)
{
    WriteRuleSets(2);
    SetAppServiceHooks(Recording());
    ASSERT_EQ(InitAppServices(), lc::kNoErr);
    EXPECT_EQ(m_calls, (std::vector<std::string>{"image", "clipboard, engine", "palettes, defaults",
                                                 "filters", "linguistic"}));
    EXPECT_NE(EnginePort(), nullptr);
    EXPECT_TRUE(DefaultsLoaded());
    // The hook recorded plain "linguistic", so no rule set was loaded when the modules started;
    // the two counted now came later.
    EXPECT_EQ(LoadedRuleSetCount(), 2u) << "the language folder's rule sets, after the modules";
    std::vector<std::string> steps;
    // Searching backwards from position 0 can match only at the start of the line, which makes
    // this a prefix test.
    for (const std::string& line : m_log)
        if (line.rfind("splash step ", 0) == 0)
            steps.push_back(line);
    std::vector<std::string> expected;
    // Each step's text is the resource string numbered step + 119, so step 15 shows string 134 and
    // step 25 shows string 144. The numbers jump from 22 to 25.
    for (int step : {15, 16, 17, 18, 19, 20, 21, 22, 25})
        expected.push_back("splash step " + std::to_string(step) + ": " + String(step + 119));
    EXPECT_EQ(steps, expected);
}

// Runs the whole start once per case in the same fixture, so whatever one round leaves behind has
// to be cleared before the next.
TEST_F(AppServicesTest, AFailingStepEndsWithItsCodeAndItsCleanUp)
{
    struct Case {
        const char* failing;
        // A value equal to kNoErr means that the exact code is not fixed and the start need only
        // fail.
        lc::ErrCode code;
        std::vector<std::string> calls;   // every recorded call, the clean-up included
        // Null leaves the alert unchecked; it does not claim that none was shown.
        const char* alert;
        bool defaultsLeft;
    };
    // The clean-up follows how far the start got. An engine failure comes before any clipboard
    // formats are registered, so only "image" is recorded; each later failure ends its list with
    // "release clipboard".
    const Case cases[] = {
        {"engine", lc::kErrEngineLoad, {"image"}, "alert 8027:6626", false},
        {"defaults", lc::ErrCode{}, {"image", "clipboard, engine", "release clipboard"}, nullptr,
         false},
        {"filters", 1234, {"image", "clipboard, engine", "palettes, defaults", "release clipboard"},
         nullptr, false},
        {"linguistic", 1234,
         {"image", "clipboard, engine", "palettes, defaults", "filters", "release clipboard"},
         "alert 8208:8031", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        m_calls.clear();
        m_log.clear();
        // Built anew each round, so a hook replaced for one case does not carry over into the
        // next.
        AppServiceHooks hooks = Recording();
        const std::string failing = c.failing;
        if (failing == "engine") {
            // Every load from the first on fails, so a second attempt within the same start could
            // not succeed.
            lc::EngineLoadFaults().Arm(1, lc::FaultRepeat::FromThenOn);
        } else if (failing == "defaults") {
            // The defaults store refuses every change from the clipboard step on, until the
            // clean-up gives the clipboard formats back.
            hooks.registerClipboardFormats = [this] {
                m_calls.emplace_back("clipboard, engine");
                FSFaults().Arm(1, lc::FaultRepeat::FromThenOn);
                return lc::kNoErr;
            };
            hooks.releaseClipboardFormats = [this] {
                FSFaults().Disarm();
                m_calls.emplace_back("release clipboard");
            };
        } else if (failing == "filters") {
            // The failing replacement records nothing, which is why "filters" is absent from this
            // case's expected calls. The linguistic replacement below behaves the same way.
            hooks.initFilterManager = [] { return lc::ErrCode{1234}; };
        } else {
            hooks.startLinguisticManager = [](const LinguisticStartup&) {
                return lc::ErrCode{1234};
            };
        }
        SetAppServiceHooks(std::move(hooks));
        const lc::ErrCode err = InitAppServices();
        // Disarmed at once, because the following cases need the engine to load.
        lc::EngineLoadFaults().Disarm();
        if (c.code != lc::kNoErr)
            EXPECT_EQ(err, c.code);
        else
            EXPECT_NE(err, lc::kNoErr);
        EXPECT_EQ(m_calls, c.calls);
        if (c.alert) {
            EXPECT_TRUE(Logged(c.alert));
        }
        EXPECT_EQ(DefaultsLoaded(), c.defaultsLeft) << "a failure flushes the defaults";
        // Step 25 is the last splash step of a complete start, and 144 is its string (25 + 119).
        // Its absence shows that the start stopped early.
        EXPECT_FALSE(Logged("splash step 25: " + String(144)));
        // A session left open would make the next round's first hook record "image, engine"
        // instead of "image".
        EndEngineSession();
    }
}

// A defaults file or a rule-set file that cannot be read does not stop the start: the
// built-in defaults stand in, the file is kept aside for the user, the other rule sets load.
TEST_F(AppServicesTest, UnreadableFilesOfTheProgramAreLeftOutAndTheStartGoesOn)
{
    WriteRuleSets(2);
    // The defaults file's name is itself a resource string.
    const fs::path defaults = m_settings.Folder() / String(10027);
    std::ofstream(defaults) << "the user's defaults";
    SetAppServiceHooks(Recording());
    DefaultsFileFaults().Arm(2, lc::FaultRepeat::Once);   // it opens, its read fails
    // Only the first rule-set file access fails, so of the two files written one still loads.
    RuleSetFileFaults().Arm(1, lc::FaultRepeat::Once);
    ASSERT_EQ(InitAppServices(), lc::kNoErr);
    DefaultsFileFaults().Disarm();
    EXPECT_TRUE(DefaultsLoaded());
    std::ifstream kept(defaults.string() + kDamagedDefaultsSuffix);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the user's defaults");
    EXPECT_EQ(LoadedRuleSetCount(), 1u);
}

// The defaults loaded replace the state record; its language directory stays the one this
// installation set, whatever the defaults held.
TEST_F(AppServicesTest, TheLanguageDirectoryOutlastsTheDefaultsLoad)
{
    // This path differs from the folder the test installed, so a directory taken from there or
    // from the loaded defaults would be noticed.
    std::strcpy(CurrentPubChange()->settings.languageDirectory, "/opt/lc65k/lang/ko/");
    SetAppServiceHooks(Recording());
    ASSERT_EQ(InitAppServices(), lc::kNoErr);
    EXPECT_STREQ(CurrentPub().settings.languageDirectory, "/opt/lc65k/lang/ko/");
}

// At the end the fonts no longer used leave the list before the defaults are written.
TEST_F(AppServicesTest, TheEndCompactsTheFontListBeforeTheDefaultsAreWritten)
{
    FontFixture fonts;
    ASSERT_EQ(fonts.Build(), lc::kNoErr);
    fonts.AddFont("Kept");   // font 0: the defaults' character format names it
    // Nothing names this font, so compacting the list should take the count from 2 to 1.
    fonts.AddFont("Dropped", 0, 0x22, kFontInstalled);
    ASSERT_EQ(CountFontRecords(), 2);
    // Static because the window procedure below must be a plain function pointer, and a lambda
    // that captures cannot become one.
    static std::int32_t beforeWrite = -1;
    // The initializer above runs only once per process, so the value is set again in case the test
    // is repeated.
    beforeWrite = -1;
    SetAppServiceHooks(Recording());
    // The main window owns the clipboard with a format promised: it is asked to render it
    // just before the defaults are written.
    WNDCLASSA wc{};
    wc.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        constexpr UINT kRenderAllFormats = 0x0306;
        if (message == kRenderAllFormats)
            beforeWrite = CountFontRecords();
        return DefWindowProcA(window, message, wParam, lParam);
    };
    wc.lpszClassName = "AppServicesTestMain";
    ASSERT_NE(RegisterClassA(&wc), 0);
    g_mainWindowHandle = CreateWindowExA(0, wc.lpszClassName, "main", WS_OVERLAPPEDWINDOW, 0, 0,
                                         100, 100, 0, 0, 0, nullptr);
    ASSERT_NE(g_mainWindowHandle, 0u);
    // EmptyClipboard makes the window that opened the clipboard its owner, and setting a format
    // with a null handle promises the data for later. The calls need this order: only the owner is
    // asked to render what was promised.
    ASSERT_TRUE(lc::win::OpenClipboard(g_mainWindowHandle));
    ASSERT_TRUE(lc::win::EmptyClipboard());
    lc::win::SetClipboardData(lc::win::RegisterClipboardFormatA("AppServicesTestPromise"), 0);
    ASSERT_TRUE(lc::win::CloseClipboard());
    CloseAppServices();
    DestroyWindow(g_mainWindowHandle);
    // The global must not go on naming a destroyed window.
    g_mainWindowHandle = 0;
    // -1 would mean that the window was never asked to render, and 2 that it was asked while the
    // unused font was still listed.
    EXPECT_EQ(beforeWrite, 1) << "rendered after the font list was compacted";
    char name[kFontNameSize] = {};
    // The kept font must stay number 0, because the defaults refer to it by that number.
    EXPECT_STREQ(GetFontName(0, name), "Kept");
}

// Calls the release without a start before it; the clipboard hook is still called exactly once.
// TearDown calls ReleaseAppLibraries again, so it has to bear a second call.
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
    UseEmptySettings();
    SetString(HKEY_LOCAL_MACHINE, "LC65DBCSLangDir", "KOR");
    ASSERT_FALSE(UserKeyExists());
    std::string seen;
    bool existed = false;
    AppServiceHooks hooks;
    // The hook looks at the user's key while the modules are starting, the one moment at which the
    // passing copy should exist. It writes to this test's locals by reference, so it must not run
    // after the test returns.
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
        // Cuts after the last slash: a language directory ".../lang/ko" gives the program
        // directory ".../lang/".
        EXPECT_EQ(start.programDirectory, m_languageDir.substr(0, m_languageDir.rfind('/') + 1));
        EXPECT_EQ(start.languageDirectory, m_languageDir + "/");
        EXPECT_EQ(start.errorReporter, &LingErrorReporter);
        return lc::kNoErr;
    };
    SetAppServiceHooks(std::move(hooks));
    ASSERT_EQ(InitLinguisticServices(), lc::kNoErr);
    // The three checks together show the copy's life: present during the call, holding the
    // machine's value, and gone afterwards.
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
    // A real directory ends in exactly one slash: "/srv/lc" gains one and "/srv/lc/" stays as it
    // is. An empty value gets no slash and means the same as "none".
    const Case cases[] = {{"none", ""}, {"NONE", ""}, {"NoNe", ""}, {"", ""},
                          {"/srv/lc", "/srv/lc/"}, {"/srv/lc/", "/srv/lc/"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SetString(HKEY_CURRENT_USER, "NetVelmoDirectory", c.value);
        // A starting value that no case expects tells a hook that was never called from one given
        // an empty directory.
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
    // The texts are length-prefixed: the first byte, 5, counts the characters that follow, and
    // there is no terminating zero. A lone 0 is an empty text.
    const std::uint8_t message[] = {5, 'b', 'r', 'o', 'k', 'e'};
    const std::uint8_t empty[] = {0};
    LingErrorReporter(message, nullptr, 77);
    // With a reason text the alert's second number is 5410, and the code 77 does not appear in it.
    EXPECT_TRUE(Logged("alert 8205:5410"));
    // An empty text counts as no reason, so the code itself becomes the second number, just as
    // with null pointers below.
    LingErrorReporter(empty, empty, 77);
    EXPECT_TRUE(Logged("alert 8205:77"));
    // The log is not cleared between the calls, so a new code, 78, is needed to tell this alert
    // from the one before.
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
    // With its terminating zero this value takes 401 bytes, more than the copy accepts for one
    // value.
    const std::string big(400, 'x');
    ASSERT_EQ(RegSetValueExA(from, "text", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 4),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(from, "big", 0, REG_SZ, reinterpret_cast<const BYTE*>(big.c_str()),
                             static_cast<DWORD>(big.size() + 1)),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(from, "number", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&number), sizeof number),
              ERROR_SUCCESS);
    // Leaving out the oversized value is not an error: the result is still 0 and the other values
    // arrive.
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
    // The query overwrites the size with the length it found, so it has to be set to the new
    // buffer's size before each use.
    size = sizeof text;
    EXPECT_EQ(RegQueryValueExA(to, "text", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(text, "abc");
    // Without any buffers the query only asks whether the value exists.
    EXPECT_EQ(RegQueryValueExA(to, "big", nullptr, nullptr, nullptr, nullptr),
              ERROR_FILE_NOT_FOUND);
    // A null source key is reported as a failure, unlike a value that is merely too large.
    EXPECT_NE(CopyRegValues(kNullHandle, to), 0);
    EXPECT_EQ(RegCloseKey(from), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(to), ERROR_SUCCESS);
}

}  // namespace
