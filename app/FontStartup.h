// The program's side of fonts and text rules at start-up and shutdown: the track table, the
// line-composition rule sets, the composite fonts and the font caches. The start-up services
// (AppServices.h) call them; the rule sets and the composite fonts, which read the language
// folder's files, through the application-service hooks that InstallFontStartupHooks fills.
//
//   MarkTrackTableUnloaded();                     // loaded when composition first asks
//   InstallFontStartupHooks(GetAppServiceHooks());
//   FreeProgramFontCaches();                      // at the end
#pragma once

struct AppServiceHooks;

// The track table's sources set (the target device, the font list, the language folder) and
// the table marked not loaded.
void MarkTrackTableUnloaded();
// The font caches, the target information contexts and the device cache released.
void FreeProgramFontCaches();
void InstallFontStartupHooks(AppServiceHooks& services);
