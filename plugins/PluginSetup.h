// The plug-in and script interface at start-up: its service table registered with the
// publication store, the interface manager handed to the plug-in manager with the command
// manager filled from the command table, and a script file run through it.
//
//   if (lc::ErrCode err = RegisterPluginServices(); err) ... start-up ends ...
//   if (!InitPluginManagers()) ... start-up ends ...
//   ScriptRun run;
//   lc::ErrCode err = RunScriptFile("make.lcs", &PrintReply, nullptr, &run);
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/ScriptRunner.h"

namespace lc::toolbox {
class EventChainObject;
}

[[nodiscard]] lc::ErrCode RegisterPluginServices();
// The plug-in manager's object in the application's event chain (null when memory is short).
[[nodiscard]] lc::toolbox::EventChainObject* CreatePluginManager();
// Hands the interface manager over and fills the command manager from the command table and
// the letters of resource 301/402 (none without the table). False (start-up ends) when the
// plug-in manager refuses the hand-over. The Additions loader keeps its journal beside the
// settings file.
[[nodiscard]] bool InitPluginManagers();
// The alerts of a plug-in call go to the plug-in manager's error unless it asks for them.
void InstallPluginAlertRouting();
