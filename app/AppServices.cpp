// The late start-up services, their shutdown and the linguistic modules' start.
#include "app/AppServices.h"

#include "hyperlinks/HyperContentManager.h"

#include "app/Application.h"
#include "app/FontStartup.h"
#include "app/ResourceLibrary.h"
#include "app/Splash.h"
#include "app/StartupResources.h"
#include "compose/FontList.h"
#include "compose/RuleSets.h"
#include "compose/TrackTable.h"
#include "dialogs/SettingsStorage.h"
#include "edit/TextSelection.h"
#include "foundation/ResourceStrings.h"
#include "platform/memory/FileSpecOps.h"
#include "storyeditor/LingManager.h"
#include "platform/win/Clipboard.h"
#include "platform/win/Settings.h"
#include "platform/store/Store.h"
#include "store/AppDefaults.h"
#include "store/PageRecords.h"
#include "store/StorageCallbacks.h"
#include "store/services/ShellServices.h"
#include "view/EngineSession.h"
#include "view/Rulers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr std::int16_t kAlertStartup = 8027;
constexpr std::int16_t kReasonEngine = 6626;
constexpr std::int16_t kAlertLinguistic = 8208;
constexpr std::int16_t kReasonLinguistic = 8031;
constexpr std::int16_t kAlertLingModule = 8205;
constexpr std::int16_t kReasonLingModule = 5410;
constexpr std::uint16_t kStringDiscretionary = 10129;
constexpr std::uint16_t kStringSection = 10102;
constexpr const char* kNetDirectoryValue = "NetVelmoDirectory";
constexpr DWORD kRegValueRoom = 300;

// Runs an optional step: an empty hook has nothing to do.
lc::ErrCode Run(const std::function<lc::ErrCode()>& step)
{
    return step ? step() : lc::kNoErr;
}

void Run(const std::function<void()>& step)
{
    if (step)
        step();
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

// A string value of an open key; empty when it is missing or not a string.
std::string QueryString(HKEY key, const char* name)
{
    char buffer[kRegValueRoom + 1] = {};
    DWORD type = 0;
    DWORD size = kRegValueRoom;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return {};
    buffer[std::min<DWORD>(size, kRegValueRoom)] = '\0';
    return buffer;
}

// The network directory with its '/', or empty for none.
std::string NetworkDirectory(const std::string& section)
{
    std::string value;
    if (VMGetPlatformKind() == kPlatformKind16BitHosted) {
        char buffer[261] = {};
        GetProfileStringA(section.c_str(), kNetDirectoryValue, "", buffer, sizeof buffer);
        value = buffer;
        if (value.empty())
            return {};
    } else {
        HKEY key = kNullHandle;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kAppSettingsKey, 0, KEY_ALL_ACCESS, &key) !=
                ERROR_SUCCESS &&
            RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAppSettingsKey, 0, KEY_ALL_ACCESS, &key) !=
                ERROR_SUCCESS)
            return {};
        value = QueryString(key, kNetDirectoryValue);
        lc::IgnoreCode(static_cast<lc::ErrCode>(RegCloseKey(key)), "a key just opened");
        if (value.empty() || EqualsNoCase(value, "none"))
            return {};
    }
    if (value.back() != '/')
        value += '/';
    return value;
}

// The keys of the settings path that are missing below HKEY_CURRENT_USER, outermost first.
std::vector<std::string> MissingUserKeys()
{
    std::vector<std::string> missing;
    const std::string_view path = kAppSettingsKey;
    for (std::size_t end = 0; end != std::string_view::npos;) {
        end = path.find('\\', end + 1);
        const std::string prefix(path.substr(0, end));
        HKEY key = kNullHandle;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, prefix.c_str(), 0, KEY_READ, &key) ==
            ERROR_SUCCESS)
            lc::IgnoreCode(static_cast<lc::ErrCode>(RegCloseKey(key)), "a key just opened");
        else
            missing.push_back(prefix);
    }
    return missing;
}

HSTORE& ProgramDefaultsStore()
{
    static HSTORE store = 0;
    return store;
}

// The application defaults: the defaults store made and filled from the defaults file, or
// from the built-in defaults when the file is missing or cannot be used (a damaged file is set
// aside, never written over, and the user is told).
lc::ErrCode LoadProgramDefaults()
{
    HSTORE& store = ProgramDefaultsStore();
    if (store == 0)
        if (lc::ErrCode err = CreateDefaultsStore(&store); err != lc::kNoErr)
            return err;
    CurrentPubChange()->defaultsStore = store;
    // A run before in the same process that ended without its shutdown (as tests run the
    // program again and again) leaves its defaults: they are let go first.
    DiscardAppDefaults();
    DefaultsLoadReport report;
    if (lc::ErrCode err = LoadAppDefaults(&CurrentPubChange()->settings, &report);
        err != lc::kNoErr) {
            DiscardAppDefaults();
        return err;
    }
    if (report.source == DefaultsSource::BuiltInFileSetAside) {
        if (report.keptAs[0] != '\0')
            std::fprintf(stderr,
                         "lc65k: the defaults file cannot be used (code %d): the built-in "
                         "defaults are used and the file is kept as %s\n",
                         report.fileCode, report.keptAs);
        else
            std::fprintf(stderr,
                         "lc65k: the defaults file cannot be used (code %d): the built-in "
                         "defaults are used and the file is left as it is\n",
                         report.fileCode);
    }
    return lc::kNoErr;
}

// At the end: the defaults written, changed or not, with the settings block after them.
void WriteProgramDefaults()
{
    lc::IgnoreCode(static_cast<lc::ErrCode>(SetAppDefaults(&CurrentPubChange()->settings, true)),
                   "an unwritable file has had its alert");
}

// At the very end: the defaults let go and their store closed, so that nothing of this run's
// defaults is left for a program started again in the same process.
void ReleaseProgramDefaults()
{
    HSTORE& store = ProgramDefaultsStore();
    if (store == 0)
        return;
    DiscardAppDefaults();
    if (CurrentPub().defaultsStore == store)
        CurrentPubChange()->defaultsStore = 0;
    lc::IgnoreCode(FSCloseStore(store, 1), "the defaults were written when they changed");
    store = 0;
}

}  // namespace

AppServiceHooks& GetAppServiceHooks()
{
    static AppServiceHooks hooks;
    return hooks;
}

void SetAppServiceHooks(AppServiceHooks hooks)
{
    GetAppServiceHooks() = std::move(hooks);
}

void ShowStartupAlert(std::int16_t context, std::int16_t reason)
{
    WriteStartupLog("alert " + std::to_string(context) + ":" + std::to_string(reason));
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) == lc::kNoErr && shell && shell->errorAlertWithReason)
        shell->errorAlertWithReason(context, reason);
}

lc::ErrCode InitAppServices()
{
    const AppServiceHooks& hooks = GetAppServiceHooks();
    // The rulers' marker brushes, shared by the rulers of every publication.
    InitRulerBrushes();
    SetSplashStatus(15, nullptr);
    if (lc::ErrCode err = Run(hooks.openImageLibrary); err != lc::kNoErr)
        return err;
    SetSplashStatus(16, nullptr);
    // The page's lines, boxes, ellipses and polygons are drawn through the engine's port; the
    // program does not start without it.
    if (lc::ErrCode err = StartEngineSession(); err != lc::kNoErr) {
        ShowStartupAlert(kAlertStartup, kReasonEngine);
        return err;
    }
    SetSplashStatus(17, nullptr);
    if (lc::ErrCode err = Run(hooks.registerClipboardFormats); err != lc::kNoErr)
        return err;

    // The track table (resource type 301 id 114, or the file string 10094 names) is loaded
    // when composition first asks for it.
    MarkTrackTableUnloaded();
    // The defaults loaded replace the state record, whose language directory stays this
    // installation's.
    char languageDirectory[sizeof(DEFAULTSREC::languageDirectory)];
    std::memcpy(languageDirectory, CurrentPub().settings.languageDirectory,
                sizeof languageDirectory);
    SetSplashStatus(18, nullptr);
    if (lc::ErrCode err = LoadProgramDefaults(); err != lc::kNoErr) {
        Run(hooks.releaseClipboardFormats);
        return err;
    }
    Run(hooks.setUpPalettes);
    std::memcpy(CurrentPubChange()->settings.languageDirectory, languageDirectory,
                sizeof languageDirectory);

    // From here on every failure flushes the defaults and releases the clipboard formats.
    auto failed = [&hooks](lc::ErrCode err) {
        DiscardAppDefaults();
        Run(hooks.releaseClipboardFormats);
        return err;
    };
    SetSplashStatus(19, nullptr);
    if (lc::ErrCode err = Run(hooks.createDefaultsCmsSettings); err != lc::kNoErr)
        return failed(err);
    SetSplashStatus(20, nullptr);
    if (lc::ErrCode err = InitProgramCompositeFonts(); err != lc::kNoErr)
        return failed(err);
    if (lc::ErrCode err = Run(hooks.initViewServices); err != lc::kNoErr)
        return failed(err);
    SetSplashStatus(21, nullptr);
    if (lc::ErrCode err = Run(hooks.initFilterManager); err != lc::kNoErr)
        return failed(err);
    // No text selection yet.
    ResetTextEdit();
    SetSplashStatus(22, nullptr);
    if (lc::ErrCode err = InitLinguisticServices(); err != lc::kNoErr) {
        ShowStartupAlert(kAlertLinguistic, kReasonLinguistic);
        return failed(err);
    }
    if (lc::ErrCode err = LoadProgramRuleSets(); err != lc::kNoErr)
        return failed(err);
    SetSplashStatus(25, nullptr);
    return lc::kNoErr;
}

void CloseAppServices()
{
    const AppServiceHooks& hooks = GetAppServiceHooks();
    Run(hooks.closeLinguisticModules);
    FreeTrackTable();
    FreeRuleSets();
    FreeRulerBrushes();
    // The fonts no longer used leave the list before the defaults are written.
    lc::IgnoreCode(CheckFontList(1), "the defaults are written with the list as it stands");
    // What the clipboard holds by promise only is rendered while the program can still do it.
    lc::win::RenderClipboardBeforeExit(g_mainWindowHandle);
    WriteProgramDefaults();
    Run(hooks.saveInternationalSettings);
    // The shell's display resources, then the settings' display record.
    ReleaseDisplayServices(&ReleaseStartupResources);
    Run(hooks.closeFilterManager);
    EndEngineSession();
}

void ReleaseAppLibraries()
{
    const AppServiceHooks& hooks = GetAppServiceHooks();
    ReleaseSettingsMemory();
    Run(hooks.releaseClipboardFormats);
    EndHyperContentManager();
    lc::IgnoreCode(UnregisterStorageCallbacks(), "the end of the program");
    FreeProgramFontCaches();
    Run(hooks.closeImageLibrary);
    ReleaseProgramDefaults();
}

lc::ErrCode InitLinguisticServices()
{
    const AppServiceHooks& hooks = GetAppServiceHooks();
    LinguisticStartup start;
    start.errorReporter = LingErrorReporter;
    const std::string discretionary = lc::ResText(kStringDiscretionary);
    start.discretionaryChar = discretionary.empty() ? '~' : discretionary[0];
    start.sectionName = lc::ResText(kStringSection);

    std::string language = GetLanguageDir();
    const std::size_t slash = language.rfind('/');
    start.programDirectory = slash == std::string::npos ? std::string() : language.substr(0, slash + 1);
    if (!language.empty() && language.back() != '/')
        language += '/';
    start.languageDirectory = language;
    start.networkDirectory = NetworkDirectory(start.sectionName);
    // The installation lookup of a network language folder is not available here: none.
    start.networkLanguageDirectory.clear();
    start.resourceInstance = lc::GetResourceLibrary();

    // A user without settings of their own starts the modules on a passing copy of the
    // machine's, which is dropped again afterwards.
    std::vector<std::string> createdKeys;
    HKEY userKey = kNullHandle;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kAppSettingsKey, 0, KEY_ALL_ACCESS, &userKey) ==
        ERROR_SUCCESS) {
        lc::IgnoreCode(static_cast<lc::ErrCode>(RegCloseKey(userKey)), "a key just opened");
    } else {
        createdKeys = MissingUserKeys();
        if (RegCreateKeyExA(HKEY_CURRENT_USER, kAppSettingsKey, 0, nullptr,
                            REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &userKey,
                            nullptr) == ERROR_SUCCESS) {
            HKEY machineKey = kNullHandle;
            if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAppSettingsKey, 0, KEY_READ, &machineKey) ==
                ERROR_SUCCESS) {
                (void)CopyRegValues(machineKey, userKey);
                lc::IgnoreCode(static_cast<lc::ErrCode>(RegCloseKey(machineKey)), "opened");
            }
            lc::IgnoreCode(static_cast<lc::ErrCode>(RegCloseKey(userKey)), "created");
        } else {
            createdKeys.clear();
        }
    }

    lc::ErrCode err = hooks.startLinguisticManager ? hooks.startLinguisticManager(start)
                                                   : lc::kNoErr;

    // Innermost first: a key goes only once its subkeys are gone.
    for (auto it = createdKeys.rbegin(); it != createdKeys.rend(); ++it)
        (void)RegDeleteKeyA(HKEY_CURRENT_USER, it->c_str());
    return err;
}

lc::ErrCode StartLinguisticModules(const LinguisticStartup& start)
{
    const auto orNone = [](const std::string& folder) {
        return folder.empty() ? nullptr : folder.c_str();
    };
    if (LingInit(start.errorReporter, static_cast<std::uint16_t>(start.number),
                 static_cast<std::uint8_t>(start.discretionaryChar),
                 start.programDirectory.c_str(), orNone(start.networkDirectory),
                 start.languageDirectory.c_str(), orNone(start.networkLanguageDirectory)) == 0)
        return lc::kNoErr;
    const std::int16_t code = GetLingError();
    return code != 0 ? static_cast<lc::ErrCode>(code) : lc::kErrRefused;
}

void CloseLinguisticModules()
{
    lc::IgnoreCode(LingShutdown(), "the modules go with the program");
}

void LingErrorReporter(const std::uint8_t* message, const std::uint8_t* detail,
                       std::int16_t code)
{
    auto text = [](const std::uint8_t* counted) {
        return counted ? std::string(reinterpret_cast<const char*>(counted + 1), counted[0])
                       : std::string();
    };
    const std::string messageText = text(message);
    const std::string detailText = text(detail);
    WriteStartupLog("linguistic module: " + messageText + " " + detailText);
    ShowStartupAlert(kAlertLingModule, messageText.empty() ? code : kReasonLingModule);
}

LONG CopyRegValues(HKEY from, HKEY to)
{
    for (DWORD index = 0;; ++index) {
        char name[kRegValueRoom + 1] = {};
        BYTE data[kRegValueRoom] = {};
        DWORD nameSize = sizeof name;
        DWORD dataSize = sizeof data;
        DWORD type = 0;
        LONG err = RegEnumValueA(from, index, name, &nameSize, nullptr, &type, data, &dataSize);
        if (err == ERROR_NO_MORE_ITEMS)
            return 0;
        if (err == ERROR_MORE_DATA)
            continue;  // longer than the copy keeps
        if (err != ERROR_SUCCESS)
            return err;
        err = RegSetValueExA(to, name, 0, type, data, dataSize);
        if (err != ERROR_SUCCESS)
            return err;
    }
}
