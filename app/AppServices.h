// The late start-up services and their shutdown. InitAppServices runs inside FinishAppInit
// (StartupResources.h) while the splash shows its steps; CloseAppServices and
// ReleaseAppLibraries run when the main window closes.
//
// The built services are called directly: the rulers' marker brushes, the graphics-engine
// session, the application defaults (loaded from the defaults file beside the settings,
// written back at the end), the language folder, the composite fonts, the text selection
// cleared and the rule-set files.
// The other steps are entries of AppServiceHooks; an empty entry is skipped and counts as
// success, so the program starts with what is built. The order, the splash steps, the alerts
// and the clean-up on failure are fixed here. Tests fail the built steps at the platform edge:
// lc::EngineLoadFaults() (foundation/EngineLoader.h), DefaultsFileFaults()
// (store/AppDefaults.h) and RuleSetFileFaults() (compose/RuleSets.h).
//
//   if (InitAppServices() != lc::kNoErr) ...   // the failing step's code; alerts shown
#pragma once

#include "store/SettingsKeys.h"
#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>
#include <functional>
#include <string>

// What the linguistic module manager is started with. Directories end with '/'; an empty
// one means none.
struct LinguisticStartup {
    void (*errorReporter)(const std::uint8_t* message, const std::uint8_t* detail,
                          std::int16_t code) = nullptr;
    std::int16_t number = 7;
    char discretionaryChar = '~';
    std::string sectionName;         // string 10102
    std::string programDirectory;    // the language directory up to its last '/'
    std::string networkDirectory;
    std::string languageDirectory;
    std::string networkLanguageDirectory;
    HMODULE resourceInstance = 0;
};

// The linguistic module manager started with `start` (storyeditor/LingManager); kNoErr, or
// the manager's own error answer when it cannot start. CloseLinguisticModules closes it.
[[nodiscard]] lc::ErrCode StartLinguisticModules(const LinguisticStartup& start);
void CloseLinguisticModules();

struct AppServiceHooks {
    // FIXME(image library session)
    std::function<lc::ErrCode()> openImageLibrary;
    std::function<void()> closeImageLibrary;
    // FIXME(clipboard format fault switch): the formats register themselves on first use
    // (exchange/clipboard/ClipFormats) and the promised ones are rendered by the frame; the
    // start-up tests fail the defaults step through these entries until the clipboard's
    // platform edge takes a fault switch.
    std::function<lc::ErrCode()> registerClipboardFormats;
    std::function<void()> releaseClipboardFormats;
    // FIXME(palette set-up): the palettes set up with the two stored palette words; the
    // palette manager has no such step yet (it shows the palettes after start-up).
    std::function<void()> setUpPalettes;
    // FIXME(colour engine: the defaults' colour-management settings, CreateDefaultsCmsSettings)
    std::function<lc::ErrCode()> createDefaultsCmsSettings;
    // FIXME(view services: the display device set-up of page drawing)
    std::function<lc::ErrCode()> initViewServices;
    // FIXME(filter manager fault switch): filled by the program with exchange/filters'
    // InitFilterManager and CloseFilterManager (app/PlaceHooks); a direct call once the
    // filter manager's platform edge can be made to fail for the start-up tests.
    std::function<lc::ErrCode()> initFilterManager;
    std::function<void()> closeFilterManager;
    // FIXME(linguistic manager fault switch): the manager itself unless a test puts its own
    // start here to see what it is started with or to fail it; a direct call once the
    // manager's platform edge can be watched and made to fail.
    // Answers kNoErr or the manager's own error.
    std::function<lc::ErrCode(const LinguisticStartup&)> startLinguisticManager =
        &StartLinguisticModules;
    std::function<void()> closeLinguisticModules = &CloseLinguisticModules;
    // FIXME(international settings)
    std::function<void()> saveInternationalSettings;
};
void SetAppServiceHooks(AppServiceHooks hooks);
AppServiceHooks& GetAppServiceHooks();

// The start-up error alert: message `context` with `reason`, through the shell's alert
// service when one is registered (store/Services.h); logged to the start-up log otherwise.
void ShowStartupAlert(std::int16_t context, std::int16_t reason);

// The services in order, with splash steps 15 to 22 and 25; 0 or the failing step's code.
[[nodiscard]] lc::ErrCode InitAppServices();
void CloseAppServices();
void ReleaseAppLibraries();

// Works out the directories, makes a passing current-user copy of the settings key when the
// user has none, and starts the linguistic module manager. 0 or an error code.
[[nodiscard]] lc::ErrCode InitLinguisticServices();
// The error callback of the linguistic modules: message and detail are length-prefixed (a
// count byte first); either may be null.
void LingErrorReporter(const std::uint8_t* message, const std::uint8_t* detail,
                       std::int16_t code);
// Copies every value (names and data of up to 300 bytes) of one open key into another.
// 0 at the end of the values, else the registry error that stopped it.
LONG CopyRegValues(HKEY from, HKEY to);

// The settings key of the program below HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE.
inline constexpr const char* kAppSettingsKey = kProgramSettingsKey;
