// Shows the window manager's top-level windows on an X display. A process that never calls
// StartPresenter stays headless: windows live off screen, the clock is virtual and a waiting
// loop gives up when its idle driver has nothing more (Clock.h).
//
// While presenting, every top-level window is an X window of its size and place (pop-up
// menus, lists and other caption-less pop-ups as override-redirect windows; an owned window
// with a caption is transient for its owner's), its title follows the window text, and what
// is drawn into its surface reaches the screen. X input becomes injected input (Input.h), the
// clock follows real time, and a loop with nothing to do waits on the display for the next
// event or the next due timer. A lost display ends the program's loop through WM_QUIT, and
// every modal loop running then ends with its cancel answer and posts the quit again.
//
// Modal calls are the user's while presenting, unless a scripted responder waits for them
// (ModalResponder.h): message boxes and dialogs show and wait (MessageBox.h, Dialog.h), as
// pop-up menus do.
//
// What a window says can be read from the display without looking at its pixels: each X
// window of a top-level window has the property _LC_TEXT (type UTF8_STRING), the window's
// text on the first line, then the texts of a tracked menu's items (separators left out, a
// shortcut after a tab), then the non-empty texts of its visible descendants (depth first, in
// the order of the children lists), one a line, converted from the system code page; a text
// that holds a line break spans lines, and "&" marks stay as the window holds them. It is
// rewritten at the flush after a text changes or a child shows, hides or goes
// (`xprop -id <window> _LC_TEXT` reads it).
#pragma once

#include "platform/base/PlatformTypes.h"

#include <cstdint>
#include <string>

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
// Text committed by the input method for the top-level window `top`, as UTF-8: to the focus
// window when it is inside `top`, `top` otherwise. More than one character goes first as
// WM_IME_REPORT (Messages.h); what the receiver did not take comes as WM_IME_CHAR messages.
// The presenter calls it for each commit; tests and drivers call it as a commit would.
void DeliverImeText(HWND top, const std::string& utf8);

}  // namespace lc::win
