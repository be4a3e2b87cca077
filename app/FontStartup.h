// The program's side of fonts and text rules at start-up and shutdown: the code-page tables,
// the track table, the line-composition rule sets, the composite fonts and the font caches,
// set into the start-up and application-service hooks (InstallProgramHooks calls this).
//
//   InstallFontStartupHooks(AppStartupHooks(), GetAppServiceHooks());
#pragma once

struct StartupHooks;
struct AppServiceHooks;

void InstallFontStartupHooks(StartupHooks& startup, AppServiceHooks& services);
