// The start-up splash: a modeless dialog (template 127 of the resource library, run by
// DlgAboutLC, AboutBox.h) shown over the main window while start-up runs, with the start-up
// steps as status text. Every step is also written to the start-up log, which goes to stderr
// when the environment has LC65K_TRACE=1 (or to a sink a test or the driver installs), so a
// headless start shows its steps too.
//
//   ShowSplash(mainWindow);          // once the main window exists
//   SetSplashStatus(15, nullptr);    // string 134: "opening the image library" ...
//   CloseSplash();                   // a menu command, a key, the first publication window
#pragma once

#include "app/StartupHooks.h"
#include "platform/base/PlatformTypes.h"

#include <functional>
#include <string>
#include <string_view>

inline constexpr int kSplashTemplateId = 127;
// SetSplashStatus shows string step + kSplashStringBase.
inline constexpr int kSplashStringBase = 119;
inline constexpr int kSplashStatusItem = 27;


// Creates and shows the splash over `mainWindow` (which keeps the focus), when that window
// exists and no splash is up. Any failure shows nothing.
void ShowSplash(HWND mainWindow);
// Destroys the splash; nothing when none is up.
void CloseSplash();
// The splash window, 0 when none is up.
HWND SplashWindow();

// Shows string step + 119 (followed by `suffix` when the whole fits in 256 bytes) in the
// splash's status item and logs it. Answers 1 when it was shown; 0 when no splash is up or
// the string is missing or empty (the step is still logged when the string exists).
int SetSplashStatus(int step, const char* suffix);
// Clears the left three fifths of `item` (one pixel taller) to white and draws `text` in the
// status font, on one line, centred vertically.
void DrawSplashStatus(HWND item, const char* text);
