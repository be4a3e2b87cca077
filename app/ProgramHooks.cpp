#include "app/ProgramHooks.h"

#include "app/AppServices.h"
#include "app/Application.h"
#include "app/CommandLineFiles.h"
#include "app/ResourceLibrary.h"
#include "app/SingleInstance.h"
#include "app/Splash.h"
#include "app/StartupChecks.h"
#include "app/StartupHooks.h"
#include "app/StartupResources.h"
#include "platform/win/Clock.h"
#include "store/DefaultsRecord.h"

#include <utility>

namespace {

// The resource library loaded, then what start-up reads from it at once: the locale's metric
// flag and language for the unit constants, and the locale switches of the page defaults.
BOOL LoadLibraryAndLocale()
{
    if (!LoadResourceLibrary())
        return FALSE;
    const LocaleRecord& locale = GetLocaleRecord();
    StartupGlobals& globals = AppStartupGlobals();
    globals.localeMetric = locale.metric != 0;
    globals.localeLanguage = static_cast<std::int16_t>(locale.language);
    lc::IgnoreCode(InitLocaleSwitches(), "letter and inches without the table");
    return TRUE;
}

void ShowSplashOverMainWindow()
{
    ShowSplash(g_mainWindowHandle);
}

}  // namespace

std::int16_t& ProgramToolState()
{
    static std::int16_t state = 1;
    return state;
}

void InstallProgramHooks(std::vector<std::string> arguments)
{
    SetStartupArguments(std::move(arguments));

    StartupHooks& h = AppStartupHooks();
    h.checkStartupConditions = &CheckStartupConditions;
    h.loadResourceLibrary = &LoadLibraryAndLocale;
    h.resourceLibrary = &GetResourceLibraryInstance;
    h.freeResourceLibrary = [] {
        EndSingleInstance();
        FreeResourceLibrary();
    };
    h.openCommandLineFiles = [](std::int16_t, const char* path) {
        OpenCommandLineFiles(&ProgramToolState(), path);
    };
    h.showStartupError = [](std::int16_t index) { ShowStartupError(index); };
    h.publishMainWindow = &SetSingleInstanceWindow;
    h.toolState = [] { return ProgramToolState(); };

    h.readDisplayCaps = &ReadDisplayCaps;
    h.loadPaletteFontName = &LoadPaletteFontName;
    h.installIconFont = [] { return InstallIconFont() == lc::kNoErr ? std::int16_t{0} : std::int16_t{1}; };
    h.registerAppClasses = &RegisterAppClasses;
    h.finishAppInit = &FinishAppInit;
    h.layoutAccelerators = [] { return AppStartupGlobals().accelerators; };
    h.showSplash = &ShowSplashOverMainWindow;
    h.closeSplash = &CloseSplash;
    h.closeAppServices = &CloseAppServices;
    h.releaseAppLibraries = &ReleaseAppLibraries;

    AppServiceHooks& services = GetAppServiceHooks();
    services.languageDirectory = [] { return std::string(GetLanguageDir()); };

    // Second starts are served whenever the loop would wait for input.
    lc::win::SetIdleDriver([] {
        lc::IgnoreCode(PollHandOver(), "a refused hand-over is reported by the channel");
        return false;
    });
}
