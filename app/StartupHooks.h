// The start-up hooks: the operations that Application::Initialize, Terminate and the frame
// call in subsystems that are not built yet, in one table. Every entry has a default that
// succeeds and does nothing (or answers the neutral value its comment gives); the code of a
// subsystem, once built, puts its own function into the entry at start-up or in a test.
//
//   AppStartupHooks().installIconFont = &InstallIconFont;
//
// The same table carries the service tables that the shell registers with the publication
// store for itself and for the folders not built yet (RegisterProgramServices), so that those
// too are filled in one place.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "platform/win/Messages.h"
#include "platform/win/Window.h"
#include "store/Services.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace lc::toolbox {
class EventChainObject;
}

// Bytes of the application settings record (print and tiling settings, palette positions,
// the browser path and more).
inline constexpr std::uint32_t kAppSettingsSize = 5608;

struct StartupHooks {
    // ---- Start-up checks, resource library, command-line files ----------------------------
    // 0 to go on; nonzero ends start-up (the check has shown its message).
    std::int16_t (*checkStartupConditions)(HINSTANCE instance, HINSTANCE previousInstance);
    // 1 when the resource library is loaded (or start-up may go on without it); 0 ends
    // start-up. The loaded library, 0 for none.
    BOOL (*loadResourceLibrary)();
    HMODULE (*resourceLibrary)();
    void (*freeResourceLibrary)();
    // Opens the publication or template a path names; failures show their own alerts.
    void (*openCommandLineFiles)(std::int16_t toolState, const char* path);
    // One of the built-in start-up texts (1 to 3) in a message box.
    void (*showStartupError)(std::int16_t index);
    // Writes the main window's handle where a second instance finds it.
    void (*publishMainWindow)(HWND mainWindow);
    // A setting of the program's settings key named by string `stringId`, or `fallback`.
    std::int32_t (*readAppSetting)(std::uint16_t stringId, std::int32_t fallback);

    // ---- Start-up resources, services, splash -------------------------------------------
    void (*readDisplayCaps)();
    void (*loadPaletteFontName)();
    // 0, or nonzero after its alert when the icon font cannot be installed.
    std::int16_t (*installIconFont)();
    // 1, or 0 when start-up must end.
    BOOL (*registerAppClasses)(HINSTANCE previousInstance, HINSTANCE instance);
    BOOL (*finishAppInit)(HINSTANCE instance, HINSTANCE previousInstance);
    // The layout view's accelerator table that finishAppInit loaded (0: none).
    HACCEL (*layoutAccelerators)();
    void (*showSplash)();
    void (*closeSplash)();
    // The main window closing: the application services closed and libraries released.
    void (*closeAppServices)();
    void (*releaseAppLibraries)();

    // ---- Key routing --------------------------------------------------------------------
    // The pre-translate hook of the message loop (see lc::toolbox::PreTranslateProc).
    BOOL (*translateAppKey)(MSG* message);

    // ---- Main window --------------------------------------------------------------------
    // True with the saved placement of the main window, false when none is saved.
    bool (*restoreWindowPlacement)(WINDOWPLACEMENT* placement);

    // ---- Other subsystems ---------------------------------------------------------------
    // Code-page tables: 0, or nonzero to end start-up.
    std::int16_t (*initCodePageTables)();
    // The links manager's start-up check: 1 to go on.
    std::int16_t (*linksStartup)();
    // OLE: the start's code (0: started), the end, whether OLE is switched off in the
    // settings, and the alert of a failed start.
    std::int16_t (*startOle)();
    void (*endOle)();
    bool (*oleSwitchedOff)();
    void (*reportOleStartError)(std::int16_t code);
    // The sub-objects chained into the toolbox's event chain: each made through the toolbox
    // allocator (null, or one whose construction failed, ends start-up).
    lc::toolbox::EventChainObject* (*createStoryList)();
    lc::toolbox::EventChainObject* (*createColorSession)();
    lc::toolbox::EventChainObject* (*createFindChangeHolder)();
    lc::toolbox::EventChainObject* (*createSpellingHolder)();
    lc::toolbox::EventChainObject* (*createPluginManager)();
    // The settings record: loaded after it is made, and given the palette positions at the end.
    void (*loadAppSettings)(std::uint8_t* settings);
    void (*storePalettePositions)(std::uint8_t* settings);
    // 0, or nonzero to end start-up.
    std::int16_t (*createHyperContentManager)(std::int16_t oleCode);
    void (*readWindowMetrics)();
    // The plug-in library's interface set-up: 0 ends start-up.
    BOOL (*initPluginManagers)();
    // The Additions loaded (true when any were), and released again.
    bool (*loadAdditions)();
    void (*releaseAdditions)();
    void (*createQuickTimeGlue)();
    void (*endQuickTimeGlue)();
    void (*showPalettes)();
    // The drop target on the main window: true when registered; revoked at the end.
    bool (*registerDropTarget)(HWND mainWindow);
    void (*revokeDropTarget)(HWND mainWindow);
    void (*loadMailLibrary)();
    void (*freeMailLibrary)();
    // The story list's story-editor defaults: 0 ends start-up.
    BOOL (*loadStoryEditorDefaults)();
    void (*selfRegisterFilters)();
    void (*rebuildAppPalette)(HWND mainWindow);
    void (*syncColorsPaletteToSelection)();
    void (*refreshCurrentSpecs)();
    // The tool state that command-line files are opened in.
    std::int16_t (*toolState)();
    // After the current publication changed: the font state and the font-name menu, the
    // hyperlink state (tool states 28, 36 and 37), the application defaults reapplied when
    // only the application record is left.
    void (*refreshFonts)();
    void (*rebuildFontNameMenu)();
    void (*refreshHyperlinkState)();
    void (*reapplyDefaults)();

    // ---- Service tables the shell registers (RegisterProgramServices) --------------------
    // The shell's own table; the least form of the palettes, compose and hyperlinks tables,
    // whose folders are not built yet (a publication object needs compose and hyperlinks).
    ShellServices shell;
    PaletteServices palettes;
    ComposeServices compose;
    HyperlinkServices hyperlinks;
    // Until the view, tools, links, story and plug-in floors exist, an opened publication
    // shows in a plain child window of the main window titled with its name
    // (shell.openPubWindow), nothing is drawn, the tool state is toolState's, nothing is
    // linked, a publication has no stories and no plug-in is told anything.
    ViewServices view;
    ToolsServices tools;
    LinkServices links;
    StoryServices stories;
    PluginServices plugins;
};

// The process's table, filled with the defaults on first use.
[[nodiscard]] StartupHooks& AppStartupHooks();
// Puts every entry back to its default (tests).
void ResetStartupHooks();

// Registers every service table the lower folders declare (text, colour, dialogs,
// PostScript, exchange, print) and the four tables of the hooks above. The first failure's
// code; the tables before it stay registered.
[[nodiscard]] lc::ErrCode RegisterProgramServices();

// The start-up log: when LC65K_TRACE is set to a value other than "0" at the first call (or
// after SetStartupTrace), each line goes to stderr as "lc65k: <text>". A sink (tests, the
// driver) takes every line in place of stderr, traced or not; an empty function restores the
// default. TraceStartup formats our own texts only.
void SetStartupLogSink(std::function<void(std::string_view)> sink);
void WriteStartupLog(std::string_view line);
void TraceStartup(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SetStartupTrace(bool on);
[[nodiscard]] bool IsStartupTraceOn();
