// The program's side of fonts and text rules at start-up and shutdown: the track table, the
// line-composition rule sets, the composite fonts and the font caches, set into the
// application-service hooks (InstallProgramHooks calls this).
//
//   InstallFontStartupHooks(GetAppServiceHooks());
#pragma once

struct AppServiceHooks;

void InstallFontStartupHooks(AppServiceHooks& services);
