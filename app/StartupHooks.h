// The start-up hooks: the operations that Application::Initialize and Terminate call in
// subsystems that are not built yet, in one table. Every entry has a default that
// succeeds and does nothing (or answers the neutral value its comment gives); the code of a
// subsystem, once built, puts its own function into the entry at start-up or in a test.
//
//   AppStartupHooks().loadMailLibrary = &LoadMailLibrary;
//
// The same table carries the shell's own service table, which RegisterProgramServices
// registers with the publication store beside those of the folders built and the neutral
// tables (store/NeutralServices.h) of the folders not built yet.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "platform/win/Messages.h"
#include "platform/win/Window.h"
#include "store/services/ShellServices.h"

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
    // ---- Other subsystems ---------------------------------------------------------------
    // The sub-objects chained into the toolbox's event chain after the open story list and the
    // colour session: each made through the toolbox allocator (null, or one whose
    // construction failed, ends start-up); the plug-in manager's object follows them
    // (plugins/PluginSetup, called directly). FIXME(find and change and spelling window
    // holders): the holders of those windows; inert objects until they come.
    lc::toolbox::EventChainObject* (*createFindChangeHolder)();
    lc::toolbox::EventChainObject* (*createSpellingHolder)();
    // FIXME(movies): the movie library's glue.
    void (*createQuickTimeGlue)();
    void (*endQuickTimeGlue)();
    // FIXME(mail)
    void (*loadMailLibrary)();
    void (*freeMailLibrary)();
    // FIXME(filter library self-registration): the libraries of the program's filters folder
    // whose version block asks for it register themselves, before the files of the command
    // line open. OLE's own start and end are the toolbox's (called directly), the drop target
    // and the Additions are called directly too.
    void (*selfRegisterFilters)();
};

// How start-up registers the service tables (RegisterProgramServices): configuration of the
// run, not entries that wait for a subsystem.
struct StartupConfig {
    // The tables of the folders this build has (RegisterBuiltFolderServices,
    // services/BuiltFolders.h). The first failure's code.
    lc::ErrCode (*registerFolderServices)();
    // The shell's own table: the neutral shell whose alerts and questions go to the start-up
    // log, whose open publications are the application frame's, and where an opened
    // publication shows in a plain child window of the main window titled with its name.
    ShellServices shell;
    // Whether the start-up check holds the shell's table to it too (InstallProgramHooks: the
    // program's shell provides every entry but those of subsystems not built). The defaults
    // leave it off: their shell is the neutral one, which tests start the program with.
    bool checkShellEntries;
};

// The process's table, filled with the defaults on first use.
[[nodiscard]] StartupHooks& AppStartupHooks();
// The process's start-up configuration, filled with the defaults on first use.
[[nodiscard]] StartupConfig& AppStartupConfig();
// Puts every entry and the configuration back to their defaults (tests).
void ResetStartupHooks();

// Registers the service tables of the start-up configuration: the folders'
// (registerFolderServices) and the shell's (shell).
// Then, before any neutral table stands in, the start-up check (ListServicesNotProvided,
// store/NeutralServices.h): every entry of a folder built that is not registered or still
// neutral, but for those of subsystems not built yet (and the shell's while checkShellEntries
// is off), is named in the start-up log and on stderr, and the answer is kErrServiceMissing.
// Otherwise the neutral table of every folder not built yet is registered. The first failure's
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
