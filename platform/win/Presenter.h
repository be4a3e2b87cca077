// Shows the window manager's top-level windows on an X display. A process that never calls
// StartPresenter stays headless: windows live off screen, the clock is virtual and a waiting
// loop gives up when its idle driver has nothing more (Clock.h).
//
// While presenting, every top-level window is an X window of its size and place (pop-up
// menus, lists and other caption-less pop-ups as override-redirect windows), its title
// follows the window text, and what is drawn into its surface reaches the screen. X input
// becomes injected input (Input.h), the clock follows real time, and a loop with nothing to
// do waits on the display for the next event or the next due timer. A lost display ends the
// program's loop through WM_QUIT.
#pragma once

#include "platform/base/PlatformTypes.h"

#include <cstdint>

namespace lc::win {

// Connects to `display` (DISPLAY when null). False, and everything stays headless, when there
// is no display, it cannot be opened, or its screen is not a 24-bit true-colour one.
bool StartPresenter(const char* display = nullptr);
bool IsPresenting();
// Destroys the X windows and closes the connection; the clock stays where real time took it.
void StopPresenter();
// The X window of a top-level window (0 headless, for a child, or before it was first shown
// to the display).
std::uint32_t PresenterWindowId(HWND window);
// Sends every pending change (windows, titles, damaged pixels) to the display and handles
// the events that have arrived, without waiting. Loops do it on their own before they wait.
void PresenterFlush();

}  // namespace lc::win
